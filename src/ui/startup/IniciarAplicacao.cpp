#include "ui/startup/IniciarAplicacao.h"

#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConexaoInicio.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "ui/forms/TFSplash.h"
#include "ui/main/TForm2.h"
#include "ui/startup/InstanciaUnica.h"
#include "ui/startup/SinalEncerramento.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

namespace {

const QString Atencao = QStringLiteral("Atenção!");

// With VO_DUV_FECHAR_APOS_ATIVACAO set (the exit tests), the main window is
// closed as "Fechar" on the logo screen closes it, as soon as its first
// activation is done: the program then ends the way a user ends it.
void fecharAposAtivacaoSePedido(TForm2 *janela)
{
    if (!qEnvironmentVariableIsSet("VO_DUV_FECHAR_APOS_ATIVACAO"))
        return;
    auto *espera = new QTimer(janela);
    espera->setInterval(1);
    QObject::connect(espera, &QTimer::timeout, janela, [espera, janela = QPointer<TForm2>(janela)] {
        if (janela && janela->ativacaoConcluida()) {
            espera->stop();
            janela->close();
        }
    });
    espera->start();
}

} // namespace

Aplicacao::Aplicacao() = default;

Aplicacao::~Aplicacao()
{
    // The window's queries go before the connection they run on.
    if (Form2 == m_janela.get())
        Form2 = nullptr;
    m_janela.reset();
    if (DM1 == m_dm.get())
        DM1 = nullptr;
    if (FSplash == m_splash.get())
        FSplash = nullptr;
}

Aplicacao::Resultado Aplicacao::iniciar(const QStringList &argumentos)
{
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    bool primeiraExecucao = false;
    const IniFile ini(CreateIniFile(&primeiraExecucao));

    m_instancia = std::make_unique<InstanciaUnica>();
    if (!m_instancia->adquirir()) {
        segundaInstancia();
        return Resultado::SegundaInstancia;
    }

    try {
        m_splash = std::make_unique<TFSplash>();
        FSplash = m_splash.get();
        if (argumentos.value(1) != QLatin1String("ns")) {
            m_splash->show();
            m_splashMostrado = true;
        }
        m_splash->repaint();
        QCoreApplication::processEvents();

        m_janela = std::make_unique<TForm2>();
        Form2 = m_janela.get();
        QObject::connect(m_instancia.get(), &InstanciaUnica::mostrarSolicitado, m_janela.get(),
                         &TForm2::mostrarNaFrente);

        const ConexaoInicio conexao = LerConexaoInicio(ini, primeiraExecucao);
        DM1->Conectar(conexao);
    } catch (const std::exception &e) {
        // The cause (the database named, the engine's or the system's reason) goes
        // into the log and the question, one line each.
        QString causa = QString::fromUtf8(e.what()).trimmed();
        causa.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList linhas = causa.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        GravarLog(QStringLiteral("Erro :: Problemas ao tentar acessar Base de Dados do Interbase"), true);
        GravarLog(QStringLiteral("Msg  :: Erro ao tentar acessar Base de Dados. Verifique sua configuração. ") +
                      linhas.join(QLatin1String(" / ")),
                  false);
        const Dialogs::Button resposta = dialogs().messageBox(
            QStringLiteral("Erro ao tentar acessar Base de Dados.\r") + linhas.join(QLatin1Char('\r')) +
                QStringLiteral("\rEste programa não funcionará corretamente e por isso será fechado.\r\r"
                               "Deseja Verificar as Configurações?"),
            Atencao, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No);
        // The message says the program closes: No ends it, and so does a
        // failure that left no main window to open the settings on.
        if (resposta != Dialogs::Yes || !m_janela)
            return Resultado::Encerrar;
        m_janela->PrepararParaConfiguracoes();
    }

    if (m_splash)
        m_splash->hide();
    m_janela->showMaximized();
    return Resultado::Executar;
}

void Aplicacao::segundaInstancia()
{
    dialogs().messageBox(QStringLiteral("QMS Software\rO Aplicativo \"Vo-DUv\" já está sendo executado.\rVerifique!"),
                         Atencao, Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
    GravarLog(QStringLiteral("Erro :: Tentativa de Abertura de mais de uma Instância \"Vo-DUv\"."), true);
    GravarLog(QStringLiteral("Msg  :: O Aplicativo \"Vo-DUv\" já está sendo executado."), false);
    InstanciaUnica::pedirParaMostrar();
}

bool instalarTraducoesQt()
{
    static QTranslator traducao;
    if (!traducao.isEmpty())
        return true;
    if (!traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&traducao);
}

int IniciarAplicacao(const QStringList &argumentos)
{
    int rc = 0;
    {
        Aplicacao aplicacao;
        switch (aplicacao.iniciar(argumentos)) {
        case Aplicacao::Resultado::SegundaInstancia:
            break;
        case Aplicacao::Resultado::Encerrar:
            rc = 1;
            break;
        case Aplicacao::Resultado::Executar:
            restaurarSinaisDeEncerramento();
            fecharAposAtivacaoSePedido(aplicacao.janela());
            rc = QApplication::exec();
            break;
        }
    }
    // Every connection is closed by now; the embedded engine's threads may stop.
    shutdownFirebird();
    return rc;
}
