#pragma once

#include "core/atualizacao/Atualizacao.h"

#include <QObject>

#include <thread>

class PaginaConfiguracoes;
class TForm2;

// The program update from the window: the check at the first activation
// when "Atualizar Automaticamente" is ticked, "Atualizar" (sBitBtn13) and the
// support command that runs the scripts at hand (sBitBtn17, hidden), on the
// "Sobre" sub-page of the settings. The progress shows on FormSalvando, whose
// button cancels. The check at activation asks the server on a thread of its
// own, so the window shows and works at once whatever the server does; the
// question comes when the answer arrives.
class ComandosAtualizacao : public QObject {
    Q_OBJECT
public:
    ComandosAtualizacao(TForm2 *janela, PaginaConfiguracoes *config);

    Atualizacao::Atualizador &atualizador() { return m_atualizador; }

    // Asks the server once per program start; later activations do nothing.
    void verificarNaAtivacao();
    // True while the check of the activation waits for the server.
    bool verificando() const { return m_verificando; }
    void sBitBtn13Click();
    void sBitBtn17Click();

private:
    // The scripts' outcome: the failed ones named, or nothing when all ran.
    void informarFalhas(const Atualizacao::ResultadoScripts &r, bool programaAtualizado);
    // The answer of the activation's check, on the window's thread.
    void aoConsultarVersao(const std::optional<Atualizacao::NumeroVersao> &servidor, const QString &erro);
    void executarAtualizacao();

    TForm2 *m_janela;
    PaginaConfiguracoes *m_config;
    Atualizacao::Atualizador m_atualizador;
    bool m_verificado = false;
    bool m_emAndamento = false;
    bool m_verificando = false;
    // Last, so that it ends (asked to stop, then joined) before the rest goes.
    std::jthread m_consulta;
};
