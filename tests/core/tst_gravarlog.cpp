#include "core/log/GravarLog.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestGravarLog : public QObject {
    Q_OBJECT
private slots:
    void headerThenLinesThenNewMonth()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        FixedClock relogio(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9)));
        installClock(&relogio);

        GravarLog(QStringLiteral("Erro :: Tentativa de Abertura de mais de uma Instância \"Vo-DUv\"."), true);
        GravarLog(QStringLiteral("Msg  :: O Aplicativo \"Vo-DUv\" já está sendo executado."), false);
        const QString dezembro = pasta.file(QStringLiteral("QMSLog122026.log"));
        QCOMPARE(arquivoLogAtual(), dezembro);
        const QByteArray esperado =
            ".LOG\r\nQMS Software\r\nTeleFax: (11) 0000-0000\r\nE-Mail : suporte@qms.example\r\n"
            "Site   : www.qms.example\r\nArquivo de LOG - Auditoria\r\n \r\n"
            "12/12/2026 14:05:09 - Erro :: Tentativa de Abertura de mais de uma Inst\xc3\xa2ncia \"Vo-DUv\".\r\n"
            "                  - Msg  :: O Aplicativo \"Vo-DUv\" j\xc3\xa1 est\xc3\xa1 sendo executado.\r\n";
        QCOMPARE(readAll(dezembro), esperado);

        // Midnight shows the date alone; a new month starts a new file.
        relogio.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
        GravarLog(QStringLiteral("virada"), true);
        const QByteArray janeiro = readAll(pasta.file(QStringLiteral("QMSLog012027.log")));
        QVERIFY(janeiro.startsWith(".LOG\r\n"));
        QVERIFY(janeiro.endsWith("\r\n \r\n01/01/2027 - virada\r\n"));
        QCOMPARE(readAll(dezembro), esperado);
        installClock(nullptr);
        QVERIFY(sd.d.shown().empty());
    }

    void existingFileWithoutHeaderIsAppendedTo()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        FixedClock relogio(QDateTime(QDate(2026, 3, 1), QTime(8, 0, 1)));
        installClock(&relogio);
        QFile f(pasta.file(QStringLiteral("QMSLog032026.log")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("outra coisa\r\n");
        f.close();
        GravarLog(QStringLiteral("x"), true);
        QCOMPARE(readAll(f.fileName()), QByteArray("outra coisa\r\n01/03/2026 08:00:01 - x\r\n"));
        installClock(nullptr);
    }

    void unwritableFolderShowsMessageAndGoesOn()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        FixedClock relogio(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        installClock(&relogio);
        // A folder in place of the log file: nothing can be appended.
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("QMSLog122026.log")));
        GravarLog(QStringLiteral("perdida"), true);
        GravarLog(QStringLiteral("perdida também"), false);
        GravarLog(QStringLiteral("e mais uma"), true);
        // Once per start, with the system's reason after the file name.
        QCOMPARE(sd.d.shown().size(), size_t(1));
        const QString texto = sd.d.shown()[0].text;
        QVERIFY2(texto.startsWith(QStringLiteral("Erro ao tentar gravar registro de LOG no arquivo: \r") +
                                  pasta.file(QStringLiteral("QMSLog122026.log")) + QStringLiteral("\r")),
                 qPrintable(texto));
        QVERIFY2(texto.size() > texto.lastIndexOf(QLatin1Char('\r')) + 5, qPrintable(texto));
        QCOMPARE(sd.d.shown()[0].icon, Dialogs::Icon::Error);
        QCOMPARE(sd.d.busyDepth(), 0);
        installClock(nullptr);
    }

    void missingProgramFolderIsNamed()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString sumida = pasta.file(QStringLiteral("sumida"));
        setProgramFolder(sumida);
        GravarLog(QStringLiteral("x"), true);
        GravarLog(QStringLiteral("y"), false);
        QCOMPARE(sd.d.shown().size(), size_t(1));
        QVERIFY2(sd.d.shown()[0].text.endsWith(QStringLiteral("\rCausa: A pasta %1 não existe.").arg(sumida)),
                 qPrintable(sd.d.shown()[0].text));
    }
};

QTEST_GUILESS_MAIN(TestGravarLog)
#include "tst_gravarlog.moc"
