#pragma once

#include <QString>
#include <QTemporaryDir>

class IBDatabase;

// Database fixtures of the tests: a fresh copy of the program's database per
// test case, and the private Firebird server that ctest starts for the tests
// that need one (fixture "vo_firebird_server", see CMakeLists.txt).

// The program's database built once per test process from the project's
// schema and data (the same routine the program runs); copies are taken from it.
QString templateDatabasePath();

// A fresh database file for one test case: a copy of the template, in a
// temporary folder of its own or in `folder` (the server's data folder for
// remote tests). Removed with the object.
class TestDatabaseFile {
public:
    explicit TestDatabaseFile(const QString &folder = QString());
    ~TestDatabaseFile();
    TestDatabaseFile(const TestDatabaseFile &) = delete;
    TestDatabaseFile &operator=(const TestDatabaseFile &) = delete;
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The test server: where ctest's fixture wrote its address and password
// (environment variable VO_FB_SERVER_BASE).
struct TestServer {
    bool configured = false; // false when the test runs outside ctest's fixture
    QString base;
    QString host;       // "127.0.0.1/PORT"
    QString dataFolder; // a folder the server reads and writes
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString script; // fb-test-server.sh, to start and stop servers of its own
};
TestServer testServer();

// Opens `db` on `path` with the embedded engine.
void openEmbedded(IBDatabase &db, const QString &path);
// Opens `db` on `path` (a file in server.dataFolder) through the server.
void openRemote(IBDatabase &db, const TestServer &server, const QString &path);

// The first column of the first row of `select`, as text ("" for NULL or no
// row), read in a transaction of its own, so only committed data shows.
QString firstValue(IBDatabase &db, const QString &select);
// Runs one statement in a transaction of its own and commits it.
void executeCommitted(IBDatabase &db, const QString &sql);
