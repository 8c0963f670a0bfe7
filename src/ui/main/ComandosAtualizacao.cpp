#include "ui/main/ComandosAtualizacao.h"

#include "core/startup/EstadoPrincipal.h"
#include "core/startup/TDM1.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/Guarda.h"
#include "ui/main/NomesJanela.h"
#include "ui/main/TForm2.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>

ComandosAtualizacao::ComandosAtualizacao(TForm2 *janela, PaginaConfiguracoes *config)
    : QObject(janela), m_janela(janela), m_config(config)
{
    setObjectName(QLatin1String(NomesJanela::comandos::Atualizacao));
    connect(config, &PaginaConfiguracoes::atualizar, this, [this] { protegido([&] { sBitBtn13Click(); }); });
    connect(config, &PaginaConfiguracoes::testarAtualizacao, this, [this] { protegido([&] { sBitBtn17Click(); }); });
}

void ComandosAtualizacao::verificarNaAtivacao()
{
    if (m_verificado)
        return;
    m_verificado = true;
    if (!m_config->atualizacaoAutomatica()) {
        m_atualizador.IdFTP1.Desconectar();
        return;
    }
    // Without a server in the settings there is nothing to ask.
    const ServidorFtp servidor = Atualizacao::servidorDasConfiguracoes(m_atualizador.IdFTP1.servidor());
    if (servidor.host.isEmpty())
        return;
    m_verificando = true;
    m_consulta = std::jthread([this, servidor](std::stop_token parar) {
        ClienteFtp cliente;
        cliente.configurar(servidor);
        cliente.interromper = [parar] { return parar.stop_requested(); };
        QString erro;
        Atualizacao::ConsultaVersao r;
        if (!cliente.Conectar(erro))
            r.erro = erro;
        else
            r = Atualizacao::consultarVersao(cliente);
        cliente.Desconectar();
        if (parar.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this, [this, r] { aoConsultarVersao(r.versao, r.erro); }, Qt::QueuedConnection);
    });
}

void ComandosAtualizacao::aoConsultarVersao(const std::optional<Atualizacao::NumeroVersao> &servidor,
                                            const QString &erro)
{
    m_verificando = false;
    // "Atualizar" pressed meanwhile asked the server itself.
    if (m_emAndamento)
        return;
    if (!servidor) {
        Atualizacao::informarErroAcesso(erro);
        return;
    }
    m_atualizador.VersaoAtual = VersaoAtual;
    if (!Atualizacao::versaoMaisNova(*servidor, m_atualizador.VersaoAtualNumero()))
        return;
    const Dialogs::Button resposta = dialogs().messageBox(
        QStringLiteral("Existem atualizações disponíveis. Deseja atualizar agora? Se sim, aguarde até o aplicativo "
                       "fechar sozinho."),
        QStringLiteral("Atenção!"), Dialogs::Icon::None, Dialogs::Yes | Dialogs::No, Dialogs::Yes);
    if (resposta == Dialogs::Yes)
        sBitBtn13Click();
}

void ComandosAtualizacao::sBitBtn13Click()
{
    // The download lets the window repaint; a second press meanwhile is ignored.
    if (m_emAndamento)
        return;
    QScopedValueRollback<bool> emAndamento(m_emAndamento, true);
    if (!FormSalvando)
        FormSalvando = new TFormSalvando(m_janela);
    // From the first connection on, the progress form is up and its button cancels.
    TFormSalvando *form = FormSalvando;
    form->iniciarAtualizacao();
    m_atualizador.setProgresso(form);
    const auto fim = qScopeGuard([&] {
        m_atualizador.setProgresso(nullptr);
        m_atualizador.IdFTP1.Desconectar();
        if (FormSalvando == form)
            form->encerrarAtualizacao();
    });
    executarAtualizacao();
}

void ComandosAtualizacao::executarAtualizacao()
{
    if (!m_atualizador.ConectarFtp())
        return;
    m_atualizador.VersaoAtual = VersaoAtual;
    const Atualizacao::NumeroVersao atual = m_atualizador.VersaoAtualNumero();
    const std::optional<Atualizacao::NumeroVersao> servidor = m_atualizador.VersaoFtpNumero();
    if (!servidor)
        return;
    if (!Atualizacao::versaoMaisNova(*servidor, atual)) {
        m_atualizador.IdFTP1.Desconectar();
        if (FormSalvando)
            FormSalvando->encerrarAtualizacao();
        dialogs().showMessage(QStringLiteral("O sistema já está atualizado."));
        return;
    }

    m_janela->habilitarBotoesLaterais(false);
    m_config->habilitarAtualizar(false);
    const bool baixou = m_atualizador.BaixarAtualizacao();
    m_atualizador.IdFTP1.Desconectar();
    if (!baixou) {
        // Nothing was changed: the program goes on as it was.
        m_janela->habilitarBotoesLaterais(true);
        m_config->habilitarAtualizar(true);
        return;
    }

    const Atualizacao::ResultadoScripts r = m_atualizador.ExecutarScripts(DM1->IBDatabase1, &DM1->IBTransaction1);
    if (FormSalvando)
        FormSalvando->encerrarAtualizacao();
    if (r.ok())
        dialogs().showMessage(QStringLiteral("O sistema foi atualizado com sucesso!"));
    else
        informarFalhas(r, true);
    // The new program runs from the next start.
    m_janela->close();
}

void ComandosAtualizacao::sBitBtn17Click()
{
    if (m_emAndamento)
        return;
    QScopedValueRollback<bool> emAndamento(m_emAndamento, true);
    const Atualizacao::ResultadoScripts r = m_atualizador.ExecutarScripts(DM1->IBDatabase1, &DM1->IBTransaction1);
    if (!r.ok())
        informarFalhas(r, false);
}

void ComandosAtualizacao::informarFalhas(const Atualizacao::ResultadoScripts &r, bool programaAtualizado)
{
    QString texto = programaAtualizado
                        ? QStringLiteral("O programa foi atualizado, mas estes scripts da base de dados falharam:\n")
                        : QStringLiteral("Estes scripts da base de dados falharam:\n");
    texto += r.descricaoFalhas();
    texto += QStringLiteral("\n\nOs scripts com falha foram mantidos na pasta %1 e registrados no log; os demais foram "
                            "aplicados. Informe o suporte.")
                 .arg(QLatin1String(Atualizacao::PastaScripts));
    if (programaAtualizado)
        texto += QStringLiteral("\nO programa será fechado; a nova versão abre no próximo início.");
    dialogs().messageBox(texto, QStringLiteral("Atenção!"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
}
