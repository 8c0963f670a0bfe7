#pragma once

#include <QStringList>
#include <memory>

class InstanciaUnica;
class TFSplash;
class TDM1;
class TForm2;

// The program's start-up, up to the message loop:
//  1. the data module (DM1); 2. the settings file (every missing key written);
//  3. the single-instance guard: a second start shows its message, writes two
//     audit-log lines, asks the running instance to come to the front and ends;
//  4-10. the splash window (not with the first argument "ns"), the main
//     window and the database connection named in [IBDB]; any failure there
//     is logged and asks whether to check the settings: Yes opens the main
//     window on its settings page, No ends the program;
//  12. the splash hidden and the main window shown.
class Aplicacao {
public:
    enum class Resultado {
        Executar,         // run the message loop on janela()
        SegundaInstancia, // another instance runs; end
        Encerrar,         // the user chose to end after a failure
    };

    Aplicacao();
    ~Aplicacao();
    Aplicacao(const Aplicacao &) = delete;
    Aplicacao &operator=(const Aplicacao &) = delete;

    // `argumentos` as QCoreApplication::arguments() gives them (program first).
    Resultado iniciar(const QStringList &argumentos);

    TForm2 *janela() const { return m_janela.get(); }
    TFSplash *splash() const { return m_splash.get(); }
    InstanciaUnica *instancia() const { return m_instancia.get(); }
    TDM1 *dados() const { return m_dm.get(); }
    // Whether this start showed the splash window.
    bool splashMostrado() const { return m_splashMostrado; }

private:
    void segundaInstancia();

    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<InstanciaUnica> m_instancia;
    std::unique_ptr<TFSplash> m_splash;
    std::unique_ptr<TForm2> m_janela;
    bool m_splashMostrado = false;
};

// Loads Qt's own Portuguese (Brazil) texts, so that the standard buttons
// ("Sim", "Não", "Cancelar") and the file chooser speak Portuguese; false when
// the translations are not installed (Debian's qt6-translations-l10n), in
// which case they stay in English.
bool instalarTraducoesQt();

// Starts the program and runs its message loop; returns the process's exit code.
int IniciarAplicacao(const QStringList &argumentos);
