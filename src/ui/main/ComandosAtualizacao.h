#pragma once

#include "core/atualizacao/Atualizacao.h"

#include <QObject>

class PaginaConfiguracoes;
class TForm2;

// The program update from the window: the check at the first activation
// when "Atualizar Automaticamente" is ticked, "Atualizar" (sBitBtn13) and the
// support command that runs the scripts at hand (sBitBtn17, hidden), on the
// "Sobre" sub-page of the settings. The progress shows on FormSalvando.
class ComandosAtualizacao : public QObject {
    Q_OBJECT
public:
    ComandosAtualizacao(TForm2 *janela, PaginaConfiguracoes *config);

    Atualizacao::Atualizador &atualizador() { return m_atualizador; }

    // Asks the server once per program start; later activations do nothing.
    void verificarNaAtivacao();
    void sBitBtn13Click();
    void sBitBtn17Click();

private:
    // The scripts' outcome: the failed ones named, or nothing when all ran.
    void informarFalhas(const Atualizacao::ResultadoScripts &r, bool programaAtualizado);

    TForm2 *m_janela;
    PaginaConfiguracoes *m_config;
    Atualizacao::Atualizador m_atualizador;
    bool m_verificado = false;
    bool m_emAndamento = false;
};
