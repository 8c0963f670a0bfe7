#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "ui/forms/TFormSalvando.h"
#include "platform/ini/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "ui/forms/TFSplash.h"
#include "ui/main/TForm2.h"
#include "ui/startup/IniciarAplicacao.h"
#include "ui/startup/InstanciaUnica.h"
#include "ui/widgets/RadioGroup.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

const QString PerguntaFalha = QStringLiteral(
    "Erro ao tentar acessar Base de Dados.\rEste programa não funcionará corretamente e por isso será fechado.\r\r"
    "Deseja Verificar as Configurações?");

void gravarIni(const TempProgramFolder &pasta, const QString &secao, const QString &chave, const QString &valor)
{
    IniFile(pasta.file(QStringLiteral("QmNFeConfig.ini"))).WriteString(secao, chave, valor);
}

QString log()
{
    return QString::fromUtf8(readAll(arquivoLogAtual()));
}

bool ativada(TForm2 *w)
{
    return w && QTest::qWaitForWindowExposed(w) && QTest::qWaitFor([w] { return w->ativacaoConcluida(); });
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The single-instance guard of this test, apart from any running program.
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void firstStartCreatesTheDatabaseAndOpensTheWindow()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Aplicacao app;
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        QVERIFY(sd.d.shown().empty());
        QVERIFY(QFileInfo::exists(pasta.file(QStringLiteral("Banco/QmAutoIB.GDB"))));
        QVERIFY(DM1 && DM1->IBDatabase1.Connected());
        QVERIFY(DM1->IBTransaction1.InTransaction());
        QCOMPARE(DM1->IBDatabase1.Params(), QStringList({"user_name=SYSDBA", "password=plumcider"}));
        QVERIFY(!app.splashMostrado());

        TForm2 *w = app.janela();
        QCOMPARE(Form2, w);
        QVERIFY(ativada(w));
        // The logo screen, every query of the first display open.
        QVERIFY(w->sPanel1->isVisible());
        QCOMPARE(w->ModoEdicao, QStringLiteral("Browse"));
        for (const char *nome : ConsultasJanela::ordemDeAbertura())
            QVERIFY2(w->consultas().consulta(QLatin1String(nome))->Active(), nome);
        QCOMPARE(int(ConsultasJanela::ordemDeAbertura().size()), 46);
        QVERIFY(!w->consultas().QryPedidos_Itens.Active());
        QCOMPARE(w->consultas().QryPedidos.SQL(),
                 QStringLiteral("SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC"));
        QVERIFY(w->consultas().qryUF.RecordCount() >= 27);
        QVERIFY(sd.d.unexpected().isEmpty());
    }

    void splashUnlessNs_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<bool>("mostrado");
        QTest::newRow("ns") << QStringList{"VO_DUv", "ns"} << false;
        QTest::newRow("upper-case NS") << QStringList{"VO_DUv", "NS"} << true;
        QTest::newRow("no argument") << QStringList{"VO_DUv"} << true;
        QTest::newRow("ns second") << QStringList{"VO_DUv", "x", "ns"} << true;
    }
    void splashUnlessNs()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(bool, mostrado);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        Aplicacao app;
        QCOMPARE(app.iniciar(argumentos), Aplicacao::Resultado::Executar);
        QCOMPARE(app.splashMostrado(), mostrado);
        QVERIFY(app.splash()->isHidden());
        QVERIFY(ativada(app.janela()));
        QVERIFY(!FSplash || !FSplash->isVisible());
    }

    void failedConnectionAsksAndYesOpensTheSettings()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // Something that is not a database where the database should be.
        QVERIFY(QDir(pasta.path()).mkpath(QStringLiteral("dados")));
        const QString errado = pasta.file(QStringLiteral("dados/QmAutoIB.GDB"));
        QFile lixo(errado);
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        lixo.write("not a database");
        lixo.close();
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), errado);

        TestDatabaseFile banco;
        {
            Aplicacao app;
            sd.d.queueButton(Dialogs::Yes);
            QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
            QCOMPARE(sd.d.shown().size(), size_t(1));
            const auto &pergunta = sd.d.shown()[0];
            QCOMPARE(pergunta.text, PerguntaFalha);
            QCOMPARE(pergunta.caption, QStringLiteral("Atenção!"));
            QCOMPARE(pergunta.icon, Dialogs::Icon::Question);
            QCOMPARE(pergunta.buttons, Dialogs::Yes | Dialogs::No);
            QCOMPARE(pergunta.defaultButton, Dialogs::No);
            QVERIFY(log().contains(" - Erro :: Problemas ao tentar acessar Base de Dados do Interbase\r\n"
                                   "                  - Msg  :: Erro ao tentar acessar Base de Dados. Verifique sua "
                                   "configuração.\r\n"));

            TForm2 *w = app.janela();
            QVERIFY(ativada(w));
            QCOMPARE(w->sPageControl2->currentIndex(), int(TForm2::PaginaConfig));
            QCOMPARE(w->ModoEdicao, QStringLiteral("Config"));
            QVERIFY(!w->consultas().QryPedidos.Active());
            auto *caminho = w->findChild<QLineEdit *>(QStringLiteral("sEdit63"));
            QCOMPARE(caminho->text(), errado);
            caminho->setText(banco.path());
            sd.d.queueButton(Dialogs::Yes);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSalvar")), Qt::LeftButton);
            QCOMPARE(sd.d.shown().back().text, QStringLiteral("Deseja Salvar as Configurações?"));
        }
        const IniFile ini(pasta.file(QStringLiteral("QmNFeConfig.ini")));
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), {}), banco.path());
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBDir"), {}),
                 QFileInfo(banco.path()).absolutePath());

        // The next start uses what was saved.
        sd.d.clear();
        Aplicacao seguinte;
        QCOMPARE(seguinte.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        QVERIFY(sd.d.shown().empty());
        QVERIFY(DM1->IBDatabase1.Connected());
        QCOMPARE(DM1->IBDatabase1.DatabaseName(), banco.path());
    }

    void answerNoEndsTheProgram()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        CreateIniFile();
        QFile lixo(pasta.file(QStringLiteral("lixo.GDB")));
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        lixo.write("x");
        lixo.close();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), lixo.fileName());
        Aplicacao app;
        sd.d.queueButton(Dialogs::No);
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Encerrar);
        QCOMPARE(sd.d.texts(), QStringList{PerguntaFalha});
        QVERIFY(log().contains("Erro :: Problemas ao tentar acessar Base de Dados do Interbase"));
    }

    void remoteConnectionGoesThroughTheServer()
    {
        const TestServer servidor = testServer();
        if (!servidor.configured)
            QSKIP("the private Firebird server runs only under ctest's fixture");
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco(servidor.dataFolder);
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), QStringLiteral("1"));
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbServerName"), servidor.host);
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("UserName"), servidor.user);
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("Password"), servidor.password);
        {
            Aplicacao app;
            QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
            QVERIFY(sd.d.shown().empty());
            QCOMPARE(DM1->IBDatabase1.DatabaseName(), servidor.host + QLatin1Char(':') + banco.path());
            QVERIFY(DM1->IBDatabase1.isRemote());
            QVERIFY(ativada(app.janela()));
            QVERIFY(app.janela()->consultas().QryPedidos.Active());
        }
        // A wrong password over TCP is a failed connection.
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("Password"), QStringLiteral("errada"));
        Aplicacao outra;
        sd.d.queueButton(Dialogs::No);
        QCOMPARE(outra.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Encerrar);
        QCOMPARE(sd.d.texts(), QStringList{PerguntaFalha});
    }

    void secondStartBringsTheRunningWindowForward()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        Aplicacao app;
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        TForm2 *w = app.janela();
        QVERIFY(ativada(w));
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        QSignalSpy pedido(app.instancia(), &InstanciaUnica::mostrarSolicitado);

        // The real program, started a second time on the same program folder.
        QProcess segundo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VO_DUV_HOME"), pasta.path());
        segundo.setProcessEnvironment(env);
        segundo.start(QStringLiteral(VO_DUV_EXE), {QStringLiteral("ns")});
        QVERIFY(segundo.waitForStarted());
        // The event loop keeps running while it waits: the running instance answers it.
        QTRY_VERIFY_WITH_TIMEOUT(segundo.state() == QProcess::NotRunning, 30000);
        QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(segundo.exitCode(), 0);
        // No screen for it in the test: its message goes to standard error.
        const QString saida = QString::fromUtf8(segundo.readAllStandardError());
        QVERIFY2(saida.contains(QStringLiteral("[Atenção!] QMS Software\rO Aplicativo \"Vo-DUv\" já está sendo "
                                               "executado.\rVerifique!")),
                 qPrintable(saida));
        QVERIFY(log().contains(" - Erro :: Tentativa de Abertura de mais de uma Instância \"Vo-DUv\".\r\n"
                               "                  - Msg  :: O Aplicativo \"Vo-DUv\" já está sendo executado.\r\n"));
        QCOMPARE(pedido.count(), 1);
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        // The first instance is untouched: still connected, still the one running.
        QVERIFY(DM1->IBDatabase1.Connected());
        QVERIFY(!InstanciaUnica().adquirir());
    }

    void deferredSaveRunsTheActivePagesStatement_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("conferencia");
        QTest::newRow("issuer") << int(TForm2::PaginaEmitente) << "qryEmiIns"
                                << "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values (:NOME)"
                                << "select count(*) N from SINTEGRA_INFO where NOME_CONTRIBUINTE = 'Gravado'";
        QTest::newRow("customer") << int(TForm2::PaginaCliente) << "qryCliIns"
                                  << "insert into CADASTRO (NOME) values (:NOME)"
                                  << "select count(*) N from CADASTRO where NOME = 'Gravado'";
        QTest::newRow("product") << int(TForm2::PaginaProduto) << "qryProdIns"
                                 << "insert into PRODUTOS (NOME) values (:NOME)"
                                 << "select count(*) N from PRODUTOS where NOME = 'Gravado'";
    }
    void deferredSaveRunsTheActivePagesStatement()
    {
        QFETCH(int, pagina);
        QFETCH(QString, consulta);
        QFETCH(QString, sql);
        QFETCH(QString, conferencia);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        Aplicacao app;
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        TForm2 *w = app.janela();
        QVERIFY(ativada(w));
        w->sPageControl2->setCurrentIndex(pagina);
        // What a register's save routine leaves prepared.
        IBQuery *q = w->consultas().consulta(consulta);
        q->Close();
        q->setSQL(sql);
        q->ParamByName("NOME").AsString(QStringLiteral("Gravado"));
        QVERIFY(w->GravarComTSalvaNota(20));
        QVERIFY(!w->TSalva_Nota->isActive());
        QVERIFY(sd.d.shown().empty());
        // Committed: another connection sees the row.
        DM1->IBTransaction1.Rollback();   // nothing of the save may depend on the open transaction
        IBDatabase outra;
        openEmbedded(outra, banco.path());
        IBTransaction t(&outra);
        IBQuery contagem(t);
        contagem.setSQL(conferencia);
        contagem.Open();
        QCOMPARE(contagem.FieldByName("N").AsInteger(), 1);
    }

    void failedDeferredSaveIsShownAndReported()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        Aplicacao app;
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        TForm2 *w = app.janela();
        QVERIFY(ativada(w));
        w->sPageControl2->setCurrentIndex(TForm2::PaginaNFe_);
        IBQuery &q = w->consultas().qryPedidosIns;
        q.Close();
        q.setSQL(QStringLiteral("insert into PEDIDOS (COLUNA_QUE_NAO_EXISTE) values (1)"));
        QVERIFY(!w->GravarComTSalvaNota(0));
        QVERIFY(!w->TSalva_Nota->isActive());
        QVERIFY(!FormSalvando->isVisible());
        QCOMPARE(sd.d.shown().size(), size_t(1));
        QCOMPARE(sd.d.shown()[0].icon, Dialogs::Icon::Error);
        QVERIFY2(sd.d.shown()[0].text.contains(QStringLiteral("COLUNA_QUE_NAO_EXISTE")),
                 qPrintable(sd.d.shown()[0].text));
        // The connection goes on working.
        QVERIFY(w->consultas().QryPedidos.Active());
        QVERIFY(DM1->IBDatabase1.TestConnected());
    }

    void guardLeftByADeadProcessIsTakenOver()
    {
        // The lock file and the socket of an instance that died without cleaning up.
        QProcess morto;
        morto.start(QStringLiteral("true"), {});
        QVERIFY(morto.waitForStarted());
        const qint64 pid = morto.processId();
        QVERIFY(morto.waitForFinished());
        QFile trava(InstanciaUnica::arquivoTrava());
        QVERIFY(trava.open(QIODevice::WriteOnly));
        trava.write(QByteArray::number(pid) + "\nVO_DUv\n\n");
        trava.close();
        QFile socket(InstanciaUnica::nomeServidor());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        InstanciaUnica primeira;
        QVERIFY(primeira.adquirir());
        QSignalSpy pedido(&primeira, &InstanciaUnica::mostrarSolicitado);
        // A second guard of the same user finds it taken.
        QVERIFY(!InstanciaUnica().adquirir());
        QVERIFY(!InstanciaUnica::pedirParaMostrar(200) || pedido.count() == 1);
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
