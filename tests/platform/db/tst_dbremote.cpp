// Connections that fail: a wrong path, a wrong password, a server that has
// stopped. Each must say plainly what went wrong. Runs against the private
// server of ctest's fixture, and starts and stops a server of its own.

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "support/db/TestDatabase.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// Turns an expected failure into a value the test can inspect. If Open() succeeds, qFail records
// the failure but does not leave the test, so a Usage error with an empty message is returned; the
// callers' check for Kind::Connection then fails and ends the test. Exceptions of other types pass
// through.
DbError openError(IBDatabase &db)
{
    try {
        db.Open();
    } catch (const DbError &e) {
        return e;
    }
    QTest::qFail("the connection should have failed", __FILE__, __LINE__);
    return DbError(DbError::Kind::Usage, QString());
}

bool runServerScript(const TestServer &server, const QString &action, const QString &base, const QString &port = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a port the script sees whatever FB_PORT this process inherited; the stop call relies
    // on the base folder alone.
    if (!port.isEmpty())
        env.insert("FB_PORT", port);
    env.insert("FB_LIFETIME", "120");
    p.setProcessEnvironment(env);
    p.start(server.script, {action, base});
    // The limit is in milliseconds, so one minute. A script that cannot be started also ends up
    // here, and neither case prints a warning.
    if (!p.waitForFinished(60000))
        return false;
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

} // namespace

class TestDbRemote : public QObject {
    Q_OBJECT
    TestServer server;

private slots:
    // Qt Test runs this before the other slots, and a skip or failure here keeps them from
    // running, so they can use the server's fields without checking them again.
    void initTestCase()
    {
        server = testServer();
        // No configuration skips the tests, while a configured server with no host counts as a
        // failure.
        if (!server.configured)
            QSKIP("needs the Firebird server of ctest's fixture vo_firebird_server (VO_FB_SERVER_BASE)");
        QVERIFY2(!server.host.isEmpty(), "the fixture did not start the server");
    }

    void connectsOverTcp()
    {
        TestDatabaseFile file(server.dataFolder);
        IBDatabase db;
        openRemote(db, server, file.path());
        QVERIFY(db.isRemote());
        IBTransaction tr(&db);
        IBQuery q(tr);
        // The filter on CURRENT_CONNECTION leaves just this connection's row, so other clients of
        // the server cannot affect the result.
        q.setSQL("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.Open();
        QCOMPARE(q.Fields(0).AsString().trimmed(), QString("TCPv4"));
        QVERIFY(db.TestConnected());
    }

    void wrongPath()
    {
        IBDatabase db;
        // The folder is the server's own data folder and the password is right, which leaves the
        // missing file as the only cause of failure.
        db.setDatabaseName(server.host + ":" + server.dataFolder + "/nao-existe.fdb");
        db.Params() << "user_name=SYSDBA"
                    << "password=" + server.password;
        const DbError e = openError(db);
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains("nao-existe.fdb") && e.message().contains("não existe"), qPrintable(e.message()));
        QVERIFY(!db.Connected());
    }

    // A folder where the database file should be is named as a folder, over
    // the server and on the embedded engine, with the engine's text only on
    // the detail line.
    void folderPath_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("server") << true;
        QTest::newRow("embedded") << false;
    }
    void folderPath()
    {
        QFETCH(bool, remote);
        QTemporaryDir local;
        // The local folder is created for both rows but used only by the embedded one. Without a
        // "host:" prefix the name is a plain local path.
        const QString folder = remote ? server.dataFolder : local.path();
        IBDatabase db;
        db.setDatabaseName(remote ? server.host + ":" + folder : folder);
        db.Params() << "user_name=SYSDBA"
                    << "password=" + server.password;
        const DbError e = openError(db);
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains("é uma pasta") && !e.message().contains("vazio"), qPrintable(e.message()));
        // The first line must be free of the engine's English words. Only the server row must also
        // have exactly one more line, starting with "Detalhe: ".
        const QStringList lines = e.message().split('\n');
        QVERIFY2(!lines.first().contains("directory") && !lines.first().contains("error"), qPrintable(e.message()));
        if (remote)
            QVERIFY2(lines.size() == 2 && lines[1].startsWith("Detalhe: "), qPrintable(e.message()));
    }

    void wrongPathEmbedded()
    {
        IBDatabase db;
        // Here the parent folder is missing too, and the message must still speak of the database
        // file.
        db.setDatabaseName(QDir::tempPath() + "/pasta-que-nao-existe/QmAutoIB.GDB");
        db.Params() << "user_name=SYSDBA";
        const DbError e = openError(db);
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains("o arquivo do banco de dados não existe."), qPrintable(e.message()));
    }

    void wrongPassword()
    {
        // The database really exists, so only the password can be refused. Declared before db, the
        // file object is destroyed after it.
        TestDatabaseFile file(server.dataFolder);
        IBDatabase db;
        db.setDatabaseName(server.host + ":" + file.path());
        db.Params() << "user_name=SYSDBA"
                    << "password=senha-errada";
        const DbError e = openError(db);
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains("usuário ou senha inválidos"), qPrintable(e.message()));
    }

    // A server that stops under an open connection, and one that is not
    // running at all.
    void stoppedServer()
    {
        QTemporaryDir base;
        const QString own = base.filePath("servidor");
        QVERIFY(runServerScript(server, "start", own, "3151"));
        // The copy keeps the remaining settings; host, password and data folder are replaced with
        // those of the new server, read from its base folder once the start script has succeeded.
        TestServer second = server;
        second.host = QString::fromUtf8(readAll(own + "/host")).trimmed();
        second.password = QString::fromUtf8(readAll(own + "/password")).trimmed();
        second.dataFolder = own + "/data";
        QVERIFY(!second.host.isEmpty());

        TestDatabaseFile file(second.dataFolder);
        IBDatabase db;
        openRemote(db, second, file.path());
        IBTransaction tr(&db);
        IBQuery q(tr);
        q.setSQL("select count(*) from UF");
        q.Open();
        // Proves the connection and query work before the stop, so the later errors come from the
        // lost server.
        QCOMPARE(q.Fields(0).AsInteger(), 28);

        QVERIFY(runServerScript(server, "stop", own));
        QVERIFY(!db.TestConnected());
        // The same query object is reopened on the dead connection. Only a non-empty message is
        // required here; the exact wording is checked on the new connection below.
        try {
            q.Open();
            QFAIL("the server is gone");
        } catch (const DbError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        // Closing after the server is gone must not throw, or the test would fail here.
        db.Close();

        // A fresh object makes a new connection attempt, which covers the server that is not
        // running at all.
        IBDatabase again;
        again.setDatabaseName(second.host + ":" + file.path());
        again.Params() << "user_name=SYSDBA"
                       << "password=" + second.password;
        const DbError e = openError(again);
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains("o servidor não responde"), qPrintable(e.message()));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDbRemote)
#include "tst_dbremote.moc"
