// The real program started and ended right after its window shows, many times
// in a row, on an embedded database and on one behind the local test server:
// every run ends by itself, normally, with exit code 0 and nothing of its
// own on standard error, within a bound that fails the test. What this catches:
// threads left running into the exit handlers (a crash or an abort there),
// and a connection or engine left for the client library's exit handler,
// which can wait forever for an engine thread.

#include "platform/ini/IniFile.h"
#include "support/LimiteEspera.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// The instrumented build (scripts/test-sanitize) takes half a minute or more
// a run on a loaded machine: there the runs look for memory faults on the
// way out, and the plain build's 30 runs for the rare hang.
constexpr int Execucoes = buildInstrumentado() ? 5 : 30;
// One start and exit takes well under a second on an idle machine; a run
// still going after this is taken for a hang.
constexpr int LimiteExecucaoMs = limiteDeEspera(20000);

} // namespace

class TestEncerramento : public QObject {
    Q_OBJECT
private slots:
    void quitRightAfterTheWindowShows_data()
    {
        QTest::addColumn<bool>("remoto");
        QTest::newRow("embedded database") << false;
        QTest::newRow("database on the server") << true;
    }
    void quitRightAfterTheWindowShows()
    {
        QFETCH(bool, remoto);
        TempProgramFolder pasta;
        const TestServer servidor = testServer();
        if (remoto && !servidor.configured)
            QSKIP("the private Firebird server runs only under ctest's fixture");
        TestDatabaseFile banco(remoto ? servidor.dataFolder : QString());
        {
            IniFile ini(pasta.file(QStringLiteral("QmNFeConfig.ini")));
            ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), banco.path());
            ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"),
                            remoto ? QStringLiteral("1") : QStringLiteral("0"));
            if (remoto) {
                ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbServerName"), servidor.host);
                ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("UserName"), servidor.user);
                ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("Password"), servidor.password);
            }
        }
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VO_DUV_HOME"), pasta.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("VO_DUV_FECHAR_APOS_ATIVACAO"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QElapsedTimer total;
        total.start();
        for (int i = 1; i <= Execucoes; ++i) {
            QProcess programa;
            programa.setProcessEnvironment(env);
            programa.start(QStringLiteral(VO_DUV_EXE), {QStringLiteral("ns")});
            QVERIFY2(programa.waitForStarted(), qPrintable(programa.errorString()));
            if (!programa.waitForFinished(LimiteExecucaoMs)) {
                // A core dump of the hang would be the useful part; ending it is enough here.
                ::kill(pid_t(programa.processId()), SIGABRT);
                if (!programa.waitForFinished(5000))
                    programa.kill();
                programa.waitForFinished(5000);
                QFAIL(qPrintable(QStringLiteral("run %1 did not end within %2 s; standard error:\n%3")
                                     .arg(i)
                                     .arg(LimiteExecucaoMs / 1000)
                                     .arg(QString::fromUtf8(programa.readAllStandardError()))));
            }
            // The offscreen platform's own note about window sizes is all it may write.
            QStringList linhas = QString::fromUtf8(programa.readAllStandardError()).split(QLatin1Char('\n'));
            linhas.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
            linhas.removeAll(QString());
            const QString erros = linhas.join(QLatin1Char('\n'));
            QVERIFY2(programa.exitStatus() == QProcess::NormalExit,
                     qPrintable(QStringLiteral("run %1 crashed; standard error:\n%2").arg(i).arg(erros)));
            QVERIFY2(programa.exitCode() == 0, qPrintable(QStringLiteral("run %1 ended with code %2; standard "
                                                                         "error:\n%3")
                                                              .arg(i)
                                                              .arg(programa.exitCode())
                                                              .arg(erros)));
            QVERIFY2(erros.isEmpty(), qPrintable(QStringLiteral("run %1 wrote:\n%2").arg(i).arg(erros)));
        }
        // Nothing went wrong on the way that the program only wrote down.
        const QStringList logs = QDir(pasta.path()).entryList({QStringLiteral("QMSLog*.log")});
        for (const QString &l : logs)
            QVERIFY2(!readAll(pasta.file(l)).contains("Erro"), qPrintable(QString::fromUtf8(readAll(pasta.file(l)))));
        qInfo("%d starts and exits in %lld ms", Execucoes, qint64(total.elapsed()));
    }
};

QTEST_GUILESS_MAIN(TestEncerramento)
#include "tst_encerramento.moc"
