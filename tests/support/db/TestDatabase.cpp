/*
 * Gives tests their database by copying one template file, which is built on first use and shared
 * by the rest of the process. A test opens its copy in the embedded engine or through the server
 * that testServer() describes. It can then change data with executeCommitted and look at the
 * result with firstValue; each call uses a transaction of its own, so a change is committed before
 * the next read starts.
 */
#include "support/db/TestDatabase.h"

#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <memory>

QString templateDatabasePath()
{
    // The static pointer keeps the temporary folder until the process ends. Later calls skip the
    // build and return the same path.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->filePath(QStringLiteral("modelo.fdb"));
        (void)criarBancoSeAusente(path);
    }
    return dir->filePath(QStringLiteral("modelo.fdb"));
}

TestDatabaseFile::TestDatabaseFile(const QString &folder)
{
    static std::atomic<int> counter{0};
    const QString dir = folder.isEmpty() ? m_dir.path() : folder;
    // The process id separates test processes that share the server's folder, and the counter
    // separates files within one process: the second file of process 4711 is teste-4711-2.fdb.
    m_path = dir + QStringLiteral("/teste-%1-%2.fdb").arg(QCoreApplication::applicationPid()).arg(++counter);
    // QFile::copy refuses to overwrite, so a file left under the same name would make the copy
    // below fail.
    QFile::remove(m_path);
    if (!QFile::copy(templateDatabasePath(), m_path))
        qFatal("could not copy the template database to %s", qPrintable(m_path));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

TestDatabaseFile::~TestDatabaseFile()
{
    // With a caller's folder the file lies outside m_dir, whose own clean-up would not reach it.
    QFile::remove(m_path);
}

namespace {

QString firstLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

} // namespace

TestServer testServer()
{
    TestServer s;
    s.base = qEnvironmentVariable("VO_FB_SERVER_BASE");
    s.script = qEnvironmentVariable("VO_FB_SERVER_SCRIPT");
    // Without a base folder, configured stays false and host, password and dataFolder stay empty.
    if (s.base.isEmpty())
        return s;
    s.configured = true;
    s.host = firstLine(s.base + QStringLiteral("/host"));
    s.password = firstLine(s.base + QStringLiteral("/password"));
    s.dataFolder = s.base + QStringLiteral("/data");
    return s;
}

void openEmbedded(IBDatabase &db, const QString &path)
{
    db.setDatabaseName(path);
    db.Params() << QStringLiteral("user_name=SYSDBA");
    db.Open();
}

void openRemote(IBDatabase &db, const TestServer &server, const QString &path)
{
    db.setDatabaseName(server.host + QLatin1Char(':') + path);
    db.Params() << QStringLiteral("user_name=") + server.user << QStringLiteral("password=") + server.password;
    db.Open();
}

void executeCommitted(IBDatabase &db, const QString &sql)
{
    IBTransaction t(&db);
    TransactionGuard g(t);
    IBQuery q(t);
    q.setSQL(sql);
    q.ExecSQL();
    // Reached only when ExecSQL did not throw.
    g.Commit();
}

QString firstValue(IBDatabase &db, const QString &select)
{
    IBTransaction leitura(&db);
    IBQuery q(leitura);
    q.setSQL(select);
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}
