/*
 * Drives the application's start in-process through Aplicacao::iniciar, and in three places as a
 * separate process, then checks the result, the dialogs, the log, the settings file and the
 * database it leaves. A slot typically makes a temporary program folder, scripts the dialog
 * answers, writes the settings and only then starts the application, since the start reads the
 * settings and asks its question before it returns. After the start the slots work through shared
 * globals such as DM1, Form2 and FSplash, so one Aplicacao has to be gone before the next is made.
 * Checks on the window's queries come after ativada(), because activation finishes only while
 * events are processed.
 */
#include "ControleJanela.h"
#include "core/cadastros/GravacaoCadastro.h"
#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/db/PlanoConsulta.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/forms/TFSplash.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/NomesJanela.h"
#include "ui/main/TForm2.h"
#include "ui/startup/IniciarAplicacao.h"
#include "ui/startup/InstanciaUnica.h"
#include "ui/widgets/RadioGroup.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The match is exact down to the carriage returns, which are the line breaks of the message. A
// change of wording in the program has to be repeated in these two constants, or the slots that
// expect a failed connection stop recognising the question.
const QString InicioPergunta = QStringLiteral("Erro ao tentar acessar Base de Dados.\r");
const QString FimPergunta = QStringLiteral(
    "\rEste programa não funcionará corretamente e por isso será fechado.\r\rDeseja Verificar as Configurações?");

// The connection failure question, with its cause between the two texts.
bool ePerguntaFalha(const QString &texto)
{
    // The strict size comparison rejects a question with an empty cause. It also keeps the two
    // texts from overlapping: a message made of just the opening and the closing text passes both
    // string checks but still fails here.
    return texto.startsWith(InicioPergunta) && texto.endsWith(FimPergunta) &&
           texto.size() > InicioPergunta.size() + FimPergunta.size();
}

// Cuts by length alone and checks nothing, so it is meaningful only for a text that
// ePerguntaFalha() accepts. With an opening of 40 characters, a closing of 100 and a text of 200,
// it returns the 60 characters from position 40.
QString causaDaPergunta(const QString &texto)
{
    return texto.mid(InicioPergunta.size(), texto.size() - InicioPergunta.size() - FimPergunta.size());
}

// The real program, started on `pasta` with its own single-instance guard.
struct Programa {
    // The destructor body ends the process before the members are destroyed, so the runtime folder
    // with the child's guard in it is still there for as long as the child runs.
    QProcess processo;
    QTemporaryDir runtime;
    explicit Programa(const QString &pasta)
    {
        // The child gets a copy of this process's environment with two entries replaced. Without
        // its own XDG_RUNTIME_DIR it would inherit the one set in initTestCase() and share the
        // guard of the instances started inside this process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VO_DUV_HOME"), pasta);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        processo.setProcessEnvironment(env);
        processo.start(QStringLiteral(VO_DUV_EXE), {QStringLiteral("ns")});
    }
    // A run a failed check leaves behind ends as a user's kill ends it, never
    // by SIGKILL: a process killed while it holds the embedded engine's shared
    // lock table can leave this one waiting in its own exit.
    ~Programa()
    {
        if (processo.state() == QProcess::NotRunning)
            return;
        // A polite stop comes first and has 30 seconds to work. Only a process that outlasts it is
        // killed, and the last wait collects the ended process so that QProcess is not destroyed
        // while it is still running.
        processo.terminate();
        if (!processo.waitForFinished(30000))
            processo.kill();
        processo.waitForFinished(5000);
    }
    // Reading empties the buffer, so a second call returns only what was written since the first.
    // Callers keep the result in a variable when they need it for more than one check.
    QString erros() { return QString::fromUtf8(processo.readAllStandardError()); }
};

// Changes one key and leaves the object at once. Calls belong before Aplicacao::iniciar, which
// takes the connection settings from this file during the start.
void gravarIni(const TempProgramFolder &pasta, const QString &secao, const QString &chave, const QString &valor)
{
    IniFile(pasta.file(QStringLiteral("QmNFeConfig.ini"))).WriteString(secao, chave, valor);
}

// Reads the whole current log again on each call, so a check sees the lines written up to that
// moment.
QString log()
{
    return QString::fromUtf8(readAll(arquivoLogAtual()));
}

// The order matters: a null window stops the chain before it is used, exposure is awaited next,
// and only then the window's own report that activation is complete. Both waits process events and
// give up after Qt's default timeout, so a window that never activates gives false instead of
// hanging.
bool ativada(TForm2 *w)
{
    return w && QTest::qWaitForWindowExposed(w) && QTest::qWaitFor([w] { return w->ativacaoConcluida(); });
}

} // namespace

// Qt Test runs the private slots in order of declaration and repeats a slot for each row of its
// _data partner. A failed check returns from the slot at once, so clean-up rests on destructors.
// Locals are therefore declared folder first, dialogs next and Aplicacao last: the application is
// torn down while its folder and the scripted answers still exist.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The single-instance guard of this test, apart from any running program.
        QVERIFY(m_runtime.isValid());
        // Has to come before the first InstanciaUnica is used. Child processes that copy the
        // system environment inherit this value, which is how the second start in
        // secondStartBringsTheRunningWindowForward() meets the guard held here.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void firstStartCreatesTheDatabaseAndOpensTheWindow()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Aplicacao app;
        // No settings file and no queued answer: the empty dialog list below shows that creating
        // the database on a first start asks nothing.
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        QVERIFY(sd.d.shown().empty());
        QVERIFY(QFileInfo::exists(pasta.file(QStringLiteral("Banco/QmAutoIB.GDB"))));
        QVERIFY(DM1 && DM1->IBDatabase1.Connected());
        QVERIFY(DM1->IBTransaction1.InTransaction());
        // List comparison is ordered, so the user name has to stay in front of the password.
        QCOMPARE(DM1->IBDatabase1.Params(), QStringList({"user_name=SYSDBA", "password=plumcider"}));
        QVERIFY(!app.splashMostrado());

        TForm2 *w = app.janela();
        QCOMPARE(Form2, w);
        QVERIFY(ativada(w));
        // The logo screen, every query of the first display open.
        QVERIFY(controle<QFrame>(&*w, NomesJanela::moldura::Logo)->isVisible());
        QCOMPARE(w->modo(), TForm2::Modo::Browse);
        for (const char *nome : ConsultasJanela::ordemDeAbertura())
            QVERIFY2(w->consultas().consulta(QLatin1String(nome))->Active(), nome);
        // Pins the length of the opening list. Adding a query to the start or taking one away
        // means changing this number, and brings the new query under the plan check below.
        QCOMPARE(int(ConsultasJanela::ordemDeAbertura().size()), 26);
        // No query of the start sorts a whole table: each reads its first rows
        // in table order or through an index, however many rows are stored.
        for (const char *nome : ConsultasJanela::ordemDeAbertura()) {
            const QString plano =
                planoConsulta(DM1->IBTransaction1, w->consultas().consulta(QLatin1String(nome))->SQL());
            // Requiring the text to begin with PLAN keeps an empty or failed plan from passing,
            // since such a text would not contain SORT either.
            QVERIFY2(plano.startsWith(QLatin1String("PLAN")) && !plano.contains(QLatin1String("SORT")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nome), plano)));
        }
        // Compared character by character, including the double spaces, so reformatting the
        // statement in the program fails here.
        QCOMPARE(w->consultas().QryPedidos.SQL(),
                 QStringLiteral("SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC"));
        QVERIFY(w->consultas().qryUF.RecordCount() >= 27);
        QVERIFY(sd.d.unexpected().isEmpty());
    }

    // The rows fix the rule for the argument: only a lower-case "ns" directly after the program
    // name suppresses the splash. "NS" fails on case, and in {"VO_DUv", "x", "ns"} the word sits
    // at index 2 instead of 1, so both still show it.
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
        // splash() is dereferenced in the "ns" row too, so the object has to exist even when it
        // was never shown. Whatever the row, it must be hidden by the time iniciar() returns.
        QVERIFY(app.splash()->isHidden());
        QVERIFY(ativada(app.janela()));
        // Once the window is active the global may have been cleared or may still point to a
        // hidden form; both are accepted.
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
        // Closing writes the buffered bytes out and releases the file before the start tries to
        // open it as a database.
        lixo.close();
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), errado);

        TestDatabaseFile banco;
        {
            // The inner block ends this application before the settings are read back and before
            // the next one starts. While it lived it would hold the single-instance guard, and the
            // second start would be turned away.
            Aplicacao app;
            // The answer has to be queued before iniciar(), because the question opens and is
            // answered inside that call. Yes lets the start go on without a connection, so the
            // result is still Executar; answerNoEndsTheProgram() covers the other branch.
            sd.d.queueButton(Dialogs::Yes);
            QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
            QCOMPARE(sd.d.shown().size(), size_t(1));
            const auto &pergunta = sd.d.shown()[0];
            QVERIFY2(ePerguntaFalha(pergunta.text), qPrintable(pergunta.text));
            QVERIFY2(causaDaPergunta(pergunta.text).contains(errado), qPrintable(pergunta.text));
            QCOMPARE(pergunta.caption, QStringLiteral("Atenção!"));
            QCOMPARE(pergunta.icon, Dialogs::Icon::Question);
            QCOMPARE(pergunta.buttons, Dialogs::Yes | Dialogs::No);
            QCOMPARE(pergunta.defaultButton, Dialogs::No);
            // The log's message line holds the cause too.
            QVERIFY(log().contains(" - Erro :: Problemas ao tentar acessar Base de Dados do Interbase\r\n"
                                   "                  - Msg  :: Erro ao tentar acessar Base de Dados. Verifique sua "
                                   "configuração. Não foi possível conectar ao banco de dados \"" +
                                   errado + "\""));

            TForm2 *w = app.janela();
            QVERIFY(ativada(w));
            QCOMPARE(controle<QTabWidget>(&*w, NomesJanela::moldura::Paginas)->currentIndex(),
                     int(TForm2::PaginaConfig));
            // On the tab that holds the database path.
            QCOMPARE(w->findChild<QTabWidget *>(QString::fromLatin1(NomesPaginaConfiguracoes::Abas))->currentIndex(),
                     3);
            QCOMPARE(w->modo(), TForm2::Modo::Config);
            // With no connection the lists stay closed. The same query is checked again after the
            // save, where it has to be open.
            QVERIFY(!w->consultas().QryPedidos.Active());
            auto *caminho = w->findChild<QLineEdit *>(QString::fromLatin1(NomesPaginaConfiguracoes::base::Caminho));
            QCOMPARE(caminho->text(), errado);
            caminho->setText(banco.path());
            // One answer is queued although two dialogs follow: it goes to the save question, and
            // the second dialog only informs.
            sd.d.queueButton(Dialogs::Yes);
            const size_t antes = sd.d.shown().size();
            QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(NomesJanela::barra::Salvar)),
                              Qt::LeftButton);
            // The count is relative to what was shown before the click. With only the start's
            // question recorded, antes is 1, the total becomes 3, the save question is at index 1
            // and the closing message is the last one.
            QCOMPARE(sd.d.shown().size(), antes + 2);
            QCOMPARE(sd.d.shown()[antes].text, QStringLiteral("Deseja Salvar as Configurações?"));
            // Saved settings connect at once: no restart, and the lists are read.
            QCOMPARE(
                sd.d.shown().back().text,
                QStringLiteral("As configurações foram salvas e a conexão com o banco de dados foi feita com elas."));
            QVERIFY(DM1->IBDatabase1.TestConnected());
            QCOMPARE(DM1->IBDatabase1.DatabaseName(), banco.path());
            QVERIFY(w->consultas().QryPedidos.Active());
        }
        const IniFile ini(pasta.file(QStringLiteral("QmNFeConfig.ini")));
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), {}), banco.path());
        // Only the path was typed, yet the folder key has to follow it: for a path of
        // /x/dados/a.gdb the saved folder is /x/dados.
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBDir"), {}),
                 QFileInfo(banco.path()).absolutePath());

        // The next start uses what was saved.
        sd.d.clear();
        // The recorded dialogs were cleared just before, so the empty list below speaks of this
        // start alone.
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
        // Exactly one dialog: after No the program ends without a further message.
        QCOMPARE(sd.d.texts().size(), 1);
        QVERIFY(ePerguntaFalha(sd.d.texts()[0]));
        QVERIFY(log().contains("Erro :: Problemas ao tentar acessar Base de Dados do Interbase"));
    }

    void remoteConnectionGoesThroughTheServer()
    {
        const TestServer servidor = testServer();
        if (!servidor.configured)
            QSKIP("the private Firebird server runs only under ctest's fixture");
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // The database is made in the server's own data folder, because over TCP it is the server
        // process that opens the path, not this one.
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
            // The remote form is host, colon, path: host "localhost" and path "/d/a.gdb" give
            // "localhost:/d/a.gdb". isRemote() is checked as well, since the embedded engine could
            // open the same file directly.
            QCOMPARE(DM1->IBDatabase1.DatabaseName(), servidor.host + QLatin1Char(':') + banco.path());
            QVERIFY(DM1->IBDatabase1.isRemote());
            QVERIFY(ativada(app.janela()));
            QVERIFY(app.janela()->consultas().QryPedidos.Active());
        }
        // A wrong password over TCP is a failed connection.
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("Password"), QStringLiteral("errada"));
        // Only the password differs from the start that has just succeeded, so the refusal can be
        // put down to it. The first application ended with its block, which leaves the guard and
        // the globals free for this one.
        Aplicacao outra;
        sd.d.queueButton(Dialogs::No);
        QCOMPARE(outra.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Encerrar);
        QCOMPARE(sd.d.texts().size(), 1);
        QVERIFY(ePerguntaFalha(sd.d.texts()[0]));
        QVERIFY2(causaDaPergunta(sd.d.texts()[0]).contains(QStringLiteral("usuário ou senha inválidos")),
                 qPrintable(sd.d.texts()[0]));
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
        // Minimised first so that coming forward is a visible change. The window system applies it
        // later, hence the retrying check before the second program starts.
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        // The spy is connected before the second program exists, so a request that arrives early
        // is counted.
        QSignalSpy pedido(app.instancia(), &InstanciaUnica::mostrarSolicitado);

        // The real program, started a second time on the same program folder.
        QProcess segundo;
        // XDG_RUNTIME_DIR is left as inherited, unlike in Programa, so both programs compete for
        // the same guard. Only the program folder is set, which puts the second program's log line
        // where log() reads it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VO_DUV_HOME"), pasta.path());
        segundo.setProcessEnvironment(env);
        segundo.start(QStringLiteral(VO_DUV_EXE), {QStringLiteral("ns")});
        QVERIFY(segundo.waitForStarted());
        // The event loop keeps running while it waits: the running instance answers it.
        QTRY_VERIFY_WITH_TIMEOUT(segundo.state() == QProcess::NotRunning, 30000);
        QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
        // Being turned away by a running instance counts as a normal end: exit code 0, not the 1
        // that a refused database question gives.
        QCOMPARE(segundo.exitCode(), 0);
        // No screen for it in the test: its message goes to standard error.
        const QString saida = QString::fromUtf8(segundo.readAllStandardError());
        // Each carriage return of the message is a line break there, so no line overwrites another.
        QVERIFY2(saida.contains(QStringLiteral("[Atenção!] QMS Software\nO Aplicativo \"Vo-DUv\" já está sendo "
                                               "executado.\nVerifique!")),
                 qPrintable(saida));
        QVERIFY(!saida.contains(QLatin1Char('\r')));
        QVERIFY(log().contains(" - Erro :: Tentativa de Abertura de mais de uma Instância \"Vo-DUv\".\r\n"
                               "                  - Msg  :: O Aplicativo \"Vo-DUv\" já está sendo executado.\r\n"));
        QCOMPARE(pedido.count(), 1);
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        // The first instance is untouched: still connected, still the one running.
        QVERIFY(DM1->IBDatabase1.Connected());
        // The temporary guard has to fail to acquire, which shows that the running application
        // still holds its own after answering the second start.
        QVERIFY(!InstanciaUnica().adquirir());
    }

    // The third column does double duty: it names the register passed to the save and completes
    // the generator name read at the end, as in GEN_BUSCAS_CADASTRO.
    void deferredSaveRunsItsOwnTransaction_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("conferencia");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("issuer") << "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values (:NOME)"
                                << "select count(*) N from SINTEGRA_INFO where NOME_CONTRIBUINTE = 'Gravado'"
                                << "SINTEGRA_INFO";
        QTest::newRow("customer") << "insert into CADASTRO (NOME) values (:NOME)"
                                  << "select count(*) N from CADASTRO where NOME = 'Gravado'"
                                  << "CADASTRO";
        QTest::newRow("product") << "insert into PRODUTOS (NOME) values (:NOME)"
                                 << "select count(*) N from PRODUTOS where NOME = 'Gravado'"
                                 << "PRODUTOS";
    }
    // A register's save as the pages run it: the statement in a transaction of
    // its own under the "Salvando..." form, committed when the form closes.
    void deferredSaveRunsItsOwnTransaction()
    {
        QFETCH(QString, sql);
        QFETCH(QString, conferencia);
        QFETCH(QString, tabela);
        // Held in a variable because constData() only points into it; the bytes have to outlive
        // the lambdas that pass the pointer on.
        const QByteArray registro = tabela.toLatin1();
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        Aplicacao app;
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Executar);
        TForm2 *w = app.janela();
        QVERIFY(ativada(w));
        // Two callbacks are nested. The outer one runs as the deferred save, and the inner one
        // only fills in the statement and its parameter; running and committing it is left to
        // gravarEmTransacaoPropria().
        QVERIFY(w->GravarComTSalvaNota(20, [&] {
            gravarEmTransacaoPropria(DM1->IBDatabase1, registro.constData(), [&](IBQuery &q) {
                q.setSQL(sql);
                q.ParamByName("NOME").AsString(QStringLiteral("Gravado"));
            });
        }));
        // An idle timer and an empty dialog list show that the save ended before the call returned
        // and reported nothing.
        QVERIFY(!controle<QTimer>(&*w, NomesJanela::moldura::TimerGravacao)->isActive());
        QVERIFY(sd.d.shown().empty());
        // Committed: another connection sees the row.
        DM1->IBTransaction1.Rollback(); // nothing of the save may depend on the open transaction
        IBDatabase outra;
        openEmbedded(outra, banco.path());
        IBTransaction t(&outra);
        IBQuery contagem(t);
        contagem.setSQL(conferencia);
        contagem.Open();
        // The database is new to this row, so exactly one match is expected; a save that ran twice
        // would give 2.
        QCOMPARE(contagem.FieldByName("N").AsInteger(), 1);
        // Counted once committed: the searches load that register again.
        QCOMPARE(firstValue(outra, QStringLiteral("select gen_id(GEN_BUSCAS_%1, 0) from RDB$DATABASE").arg(tabela)),
                 QStringLiteral("1"));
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
        // The statement names a column that the table does not have, so the engine refuses it. The
        // failure has to come back as false and as one error dialog, not as an exception that
        // leaves this call.
        QVERIFY(!w->GravarComTSalvaNota(0, [] {
            gravarEmTransacaoPropria(DM1->IBDatabase1, "PRODUTOS", [](IBQuery &q) {
                q.setSQL(QStringLiteral("insert into PEDIDOS (COLUNA_QUE_NAO_EXISTE) values (1)"));
            });
        }));
        QVERIFY(!controle<QTimer>(&*w, NomesJanela::moldura::TimerGravacao)->isActive());
        // The form must not stay up after a failure, where it would cover the window with nothing
        // left to close it.
        QVERIFY(!FormSalvando->isVisible());
        QCOMPARE(sd.d.shown().size(), size_t(1));
        QCOMPARE(sd.d.shown()[0].icon, Dialogs::Icon::Error);
        QVERIFY2(sd.d.shown()[0].text.contains(QStringLiteral("COLUNA_QUE_NAO_EXISTE")),
                 qPrintable(sd.d.shown()[0].text));
        // The connection goes on working.
        QVERIFY(w->consultas().QryPedidos.Active());
        QVERIFY(DM1->IBDatabase1.TestConnected());
    }

    // tipo chooses what is put at the database path and causa is the part of the message to look
    // for. The last causa stops inside an open bracket because the name of the folder follows it.
    void databaseFailuresNameTheirCause_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("causa");
        QTest::addColumn<bool>("detalhe"); // the engine's own text comes on a "Detalhe:" line
        QTest::newRow("folder") << "pasta"
                                << "é uma pasta, não o arquivo do banco" << false;
        QTest::newRow("text file") << "texto"
                                   << "não é um banco de dados Firebird" << true;
        QTest::newRow("empty file") << "vazio"
                                    << "não é um banco de dados Firebird" << true;
        QTest::newRow("typed path that does not exist") << "ausente"
                                                        << "não existe (nem a pasta " << false;
    }
    void databaseFailuresNameTheirCause()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, causa);
        QFETCH(bool, detalhe);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        CreateIniFile();
        const QString caminho = pasta.file(QStringLiteral("dados/QmAutoIB.GDB"));
        if (tipo != QLatin1String("ausente"))
            QVERIFY(QDir(pasta.path()).mkpath(QStringLiteral("dados")));
        if (tipo == QLatin1String("pasta")) {
            // The path itself is made as a folder, so something exists under the database's name
            // but cannot be opened as a file.
            QVERIFY(QDir().mkpath(caminho));
        } else if (tipo != QLatin1String("ausente")) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // For "vazio" nothing is written: opening for writing has already left a file of zero
            // bytes.
            if (tipo == QLatin1String("texto"))
                f.write("[IBDB]\nisto não é um banco\n");
        }
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), caminho);
        Aplicacao app;
        sd.d.queueButton(Dialogs::No);
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Encerrar);
        QCOMPARE(sd.d.texts().size(), 1);
        const QString pergunta = sd.d.texts()[0];
        QVERIFY2(ePerguntaFalha(pergunta), qPrintable(pergunta));
        QVERIFY2(causaDaPergunta(pergunta).contains(caminho), qPrintable(pergunta));
        QVERIFY2(causaDaPergunta(pergunta).contains(causa), qPrintable(pergunta));
        QVERIFY2(log().contains(causa), qPrintable(log()));
        // Every line is ours, in Portuguese, but the one that carries the engine's words.
        const QStringList linhas = causaDaPergunta(pergunta).split(QLatin1Char('\r'));
        // The anchored pattern counts only lines that begin with the label and have text after it,
        // so an empty detail line would not satisfy a row that expects one.
        QCOMPARE(linhas.filter(QRegularExpression("^Detalhe: .+")).size(), detalhe ? 1 : 0);
        for (const QString &linha : linhas)
            if (!linha.startsWith(QLatin1String("Detalhe: ")))
                QVERIFY2(!linha.contains(QRegularExpression("\\b(error|file|database|not|is)\\b")), qPrintable(linha));
        if (tipo == QLatin1String("pasta"))
            QVERIFY2(!pergunta.contains("vazio"), qPrintable(pergunta));
        if (detalhe)
            QVERIFY2(log().contains("Detalhe: "), qPrintable(log()));
        // A missing database is never made in its place, nor its folders.
        if (tipo == QLatin1String("ausente"))
            QVERIFY(!QFileInfo::exists(pasta.file(QStringLiteral("dados"))));
    }

    // The rows separate the conditions. Without a settings file the database is created, and with
    // one it is still created as long as its default folder is absent. Once that folder exists, a
    // missing database is reported and not replaced by an empty one, and a remote connection never
    // leads to a local file being created.
    void missingDatabaseIsCreatedOnlyAtTheDefaultPlaceOnTheFirstStart_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("criado");
        QTest::newRow("first start") << "primeira" << true;
        QTest::newRow("default folder not made yet") << "semPasta" << true;
        QTest::newRow("default folder there, its database gone") << "semBanco" << false;
        QTest::newRow("default path over a server") << "remota" << false;
    }
    void missingDatabaseIsCreatedOnlyAtTheDefaultPlaceOnTheFirstStart()
    {
        QFETCH(QString, caso);
        QFETCH(bool, criado);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString padrao = pasta.file(QStringLiteral("Banco/QmAutoIB.GDB"));
        // No row writes a database path, so the default one applies throughout. The first row
        // alone goes without a settings file, which is what makes it a first start.
        if (caso != QLatin1String("primeira"))
            CreateIniFile();
        if (caso == QLatin1String("semBanco"))
            QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("Banco")));
        if (caso == QLatin1String("remota")) {
            gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), QStringLiteral("1"));
            gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbServerName"), QStringLiteral("127.0.0.1/1"));
        }
        Aplicacao app;
        // Only the rows that end in the question get an answer; the others have to finish without
        // any dialog.
        if (!criado)
            sd.d.queueButton(Dialogs::No);
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}),
                 criado ? Aplicacao::Resultado::Executar : Aplicacao::Resultado::Encerrar);
        QCOMPARE(QFileInfo::exists(padrao), criado);
        if (criado) {
            QVERIFY(sd.d.shown().empty());
            QVERIFY(DM1->IBDatabase1.Connected());
        } else {
            QCOMPARE(sd.d.texts().size(), 1);
            QVERIFY2(causaDaPergunta(sd.d.texts()[0]).contains(padrao), qPrintable(sd.d.texts()[0]));
        }
    }

    void unwritableProgramFolderIsToldOnceWithItsCause()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // A program folder that is not there: nothing can be written in it.
        const QString sumida = pasta.file(QStringLiteral("sumida"));
        // Replaces the folder set up just above with one that was never made, so the settings file
        // and the log both fail to be written.
        setProgramFolder(sumida);
        Aplicacao app;
        sd.d.queueButton(Dialogs::No);
        QCOMPARE(app.iniciar({"VO_DUv", "ns"}), Aplicacao::Resultado::Encerrar);
        // The settings file, the log (once, for all its lines) and the question.
        const QStringList textos = sd.d.texts();
        // Three texts in a fixed order, with one answer queued for the last: the first two only
        // inform. The log fails for more than one line, yet it may be reported only once.
        QCOMPARE(textos.size(), 3);
        const QString pastaSumida = QStringLiteral("A pasta %1 não existe.").arg(sumida);
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro no processo de criação de arquivo INI")),
                 qPrintable(textos[0]));
        QVERIFY2(textos[0].contains(pastaSumida), qPrintable(textos[0]));
        QVERIFY2(textos[1].startsWith(QStringLiteral("Erro ao tentar gravar registro de LOG no arquivo: \r")),
                 qPrintable(textos[1]));
        QVERIFY2(textos[1].endsWith(pastaSumida), qPrintable(textos[1]));
        QVERIFY2(ePerguntaFalha(textos[2]), qPrintable(textos[2]));
        // The path expected here lies under BancoIB, while the starts that can write their
        // settings file use Banco.
        QVERIFY2(causaDaPergunta(textos[2]).contains(sumida + QStringLiteral("/BancoIB/QmAutoIB.GDB")),
                 qPrintable(textos[2]));
    }

    void databaseInUseByAnotherProgramIsNamed()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestDatabaseFile banco;
        CreateIniFile();
        gravarIni(pasta, QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
        // This process keeps the database open; the program is another process.
        IBDatabase aberto;
        openEmbedded(aberto, banco.path());
        // Has its own guard folder and is declared after the open connection, so it is ended first
        // and the database stays in use for its whole run.
        Programa programa(pasta.path());
        QVERIFY(programa.processo.waitForStarted());
        // Blocking here is fine, unlike in the second-start slot: nothing in this process has to
        // answer the child.
        QVERIFY(programa.processo.waitForFinished(60000));
        const QString saida = programa.erros();
        // Without a screen the question goes to standard error and is answered No.
        QCOMPARE(programa.processo.exitCode(), 1);
        QVERIFY2(saida.contains(QStringLiteral("em uso por outro programa")), qPrintable(saida));
        // The general message for a file that cannot be opened must not stand in for the precise
        // one.
        QVERIFY2(!saida.contains(QStringLiteral("não existe ou não pode ser aberto")), qPrintable(saida));
    }

    void terminationEndsTheProgramAtAnyMoment_data()
    {
        QTest::addColumn<int>("espera"); // ms after the start; -1: while the database is being built
        QTest::newRow("at once") << 0;
        QTest::newRow("after 100 ms") << 100;
        QTest::newRow("after 300 ms") << 300;
        QTest::newRow("while the database is built") << -1;
        // A second marker beside -1: wait until the finished database exists, then one more
        // second.
        QTest::newRow("once running") << -2;
    }
    void terminationEndsTheProgramAtAnyMoment()
    {
        QFETCH(int, espera);
        TempProgramFolder pasta;
        const QString banco = pasta.file(QStringLiteral("Banco/QmAutoIB.GDB"));
        Programa programa(pasta.path());
        QVERIFY(programa.processo.waitForStarted());
        if (espera == -1) {
            // The first start builds the database under a temporary name.
            QElapsedTimer relogio;
            relogio.start();
            bool construindo = false;
            // Looks every 2 ms and stops on the first of three events: the temporary file is seen,
            // the finished database is there, or 60 seconds have passed. The pause is short
            // because the file may exist only briefly.
            while (!construindo && !QFileInfo::exists(banco) && relogio.elapsed() < 60000) {
                construindo = !QDir(pasta.file(QStringLiteral("Banco")))
                                   .entryList({QStringLiteral("*.criando-*")}, QDir::Files)
                                   .isEmpty();
                if (!construindo)
                    QThread::msleep(2);
            }
            if (!construindo)
                QSKIP("the database was built before the test could see it being built");
        } else if (espera == -2) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(banco), 120000);
            QTest::qWait(1000);
        } else {
            QTest::qWait(espera);
        }
        ::kill(pid_t(programa.processo.processId()), SIGTERM);
        QVERIFY2(programa.processo.waitForFinished(10000), "SIGTERM did not end the program");
        // QProcess reports death by a signal as CrashExit. A program that caught SIGTERM and
        // exited by itself would give NormalExit and fail this check.
        QCOMPARE(programa.processo.exitStatus(), QProcess::CrashExit);
        // No database error that did not happen, and no half-made database.
        const QString saida = programa.erros();
        QVERIFY2(!saida.contains(QStringLiteral("Base de Dados")), qPrintable(saida));
        // With one match the join gives the plain file name that is read below. With none it is
        // empty and the check is passed over, since an early stop may come before any log line.
        const QString logs = QDir(pasta.path()).entryList({QStringLiteral("QMSLog*.log")}).join(QLatin1Char(','));
        if (!logs.isEmpty())
            QVERIFY2(!QString::fromUtf8(readAll(pasta.file(logs))).contains(QStringLiteral("Base de Dados")),
                     qPrintable(logs));
        QVERIFY(QDir(pasta.file(QStringLiteral("Banco")))
                    .entryList({QStringLiteral("*.criando-*")}, QDir::Files)
                    .isEmpty());
        // A stop may come before the database exists, so its absence is accepted here. If the
        // final name is there, the content has to be complete: it opens, and the UF table is
        // filled.
        if (QFileInfo::exists(banco)) {
            IBDatabase db;
            openEmbedded(db, banco);
            IBTransaction t(&db);
            IBQuery uf(t);
            uf.setSQL(QStringLiteral("select count(*) N from UF"));
            uf.Open();
            QVERIFY(uf.FieldByName("N").AsInteger() >= 27);
        }
        // This row waited for the file before the signal, so here it must have survived the stop.
        if (espera == -2)
            QVERIFY(QFileInfo::exists(banco));
    }

    void standardDialogsSpeakPortuguese()
    {
        // Installed before the widgets below are built, because their standard texts are looked up
        // through the translators when they are created.
        QVERIFY(instalarTraducoesQt());
        QMessageBox caixa(QMessageBox::Question, QStringLiteral("Atenção!"), QStringLiteral("?"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(caixa.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
        QCOMPARE(caixa.button(QMessageBox::No)->text(), QStringLiteral("&Não"));
        QCOMPARE(caixa.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QFileDialog escolha;
        // Keeps the platform's own dialog out, whose labels do not come from Qt's translations.
        escolha.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(escolha.labelText(QFileDialog::Reject), QStringLiteral("Cancelar"));
    }

    void guardLeftByADeadProcessIsTakenOver()
    {
        // The lock file and the socket of an instance that died without cleaning up.
        QProcess morto;
        morto.start(QStringLiteral("true"), {});
        QVERIFY(morto.waitForStarted());
        // Read while the process still counts as running: after waitForFinished() QProcess gives
        // 0. The process has been collected by the time the number is used, so it belongs to a
        // dead one.
        const qint64 pid = morto.processId();
        QVERIFY(morto.waitForFinished());
        QFile trava(InstanciaUnica::arquivoTrava());
        QVERIFY(trava.open(QIODevice::WriteOnly));
        trava.write(QByteArray::number(pid) + "\nVO_DUv\n\n");
        trava.close();
        // A plain file stands in for the leftover socket. It occupies the path the new instance
        // has to listen on, so adquirir() succeeds only if both leftovers are cleared away.
        QFile socket(InstanciaUnica::nomeServidor());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        InstanciaUnica primeira;
        QVERIFY(primeira.adquirir());
        QSignalSpy pedido(&primeira, &InstanciaUnica::mostrarSolicitado);
        // A second guard of the same user finds it taken.
        QVERIFY(!InstanciaUnica().adquirir());
        // The asking side and primeira share one thread, so the request may end without an answer,
        // and false is accepted. If it reports success, the signal must have arrived exactly once.
        QVERIFY(!InstanciaUnica::pedirParaMostrar(200) || pedido.count() == 1);
    }

private:
    // Lives as long as the test object, so the guard folder outlasts the slots that use it and is
    // removed after the last one.
    QTemporaryDir m_runtime;
};

// Provides main() with the application object that the widgets need before the first slot runs.
// The moc include after it is required because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
