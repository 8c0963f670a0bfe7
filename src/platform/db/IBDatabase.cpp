#include "platform/db/IBDatabase.h"

#include "platform/db/IBPrivate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

using namespace Firebird;

namespace {

// The engine stops with the application object at the latest (its destructor
// runs Qt's post routines), before the process's exit handlers: a process
// that leaves it to the client library's own exit handler can wait there
// forever for an engine thread. Set up by the first connection.
void shutdownWithTheApplication()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(shutdownFirebird); });
}

bool looksRemote(const QString &name)
{
    static const QRegularExpression url(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (url.match(name).hasMatch())
        return true;
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 1) // no server part, or a drive letter
        return false;
    const QString server = name.left(colon);
    return !server.startsWith(QLatin1Char('/')) && !server.startsWith(QLatin1Char('.')) &&
           !server.startsWith(QLatin1Char('~')) && !server.contains(QLatin1Char('\\'));
}

struct ConnectionParams {
    QByteArray user, password, role, charset = "UTF8";
    int forcedWrites = -1; // -1: leave the database's setting
};

ConnectionParams readParams(const QStringList &lines)
{
    ConnectionParams p;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1).toUtf8();
        if (key == QLatin1String("user_name"))
            p.user = value;
        else if (key == QLatin1String("password"))
            p.password = value;
        else if (key == QLatin1String("sql_role_name"))
            p.role = value;
        else if (key == QLatin1String("lc_ctype"))
            p.charset = value.trimmed();
        else if (key == QLatin1String("force_write"))
            p.forcedWrites = value.trimmed() == "0" ? 0 : 1;
        else
            throw DbError(DbError::Kind::Usage, QStringLiteral("Parâmetro de conexão desconhecido: \"%1\".").arg(line));
    }
    return p;
}

// The parameter block of an attach or a create.
fbapi::XpbPtr parameterBlock(const IBDatabase &db, bool remote)
{
    const ConnectionParams p = readParams(db.Params());
    fbapi::Status st;
    fbapi::XpbPtr dpb(fbapi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    if (!p.user.isEmpty())
        dpb->insertString(&st, isc_dpb_user_name, p.user.constData());
    if (!p.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, p.password.constData());
    if (!p.role.isEmpty())
        dpb->insertString(&st, isc_dpb_sql_role_name, p.role.constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.constData());
    if (p.forcedWrites >= 0)
        dpb->insertInt(&st, isc_dpb_force_write, p.forcedWrites);
    // A name without a server must never reach a server through the loopback
    // provider, and a server name must never be read as a local file.
    dpb->insertString(&st, isc_dpb_config, remote ? "Providers=Remote" : "Providers=Engine12");
    return dpb;
}

} // namespace

IBDatabase::IBDatabase() : d(std::make_unique<Impl>()) {}

IBDatabase::~IBDatabase()
{
    Close();
    for (IBTransaction *t : std::vector<IBTransaction *>(d->transactions))
        IBAccess::databaseGone(*t);
}

void IBDatabase::setDatabaseName(const QString &name)
{
    d->name = name;
}

const QString &IBDatabase::DatabaseName() const
{
    return d->name;
}

QStringList &IBDatabase::Params()
{
    return d->params;
}

const QStringList &IBDatabase::Params() const
{
    return d->params;
}

bool IBDatabase::isRemote() const
{
    return looksRemote(d->name);
}

void IBDatabase::Open()
{
    if (d->attachment)
        return;
    if (d->name.trimmed().isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Nenhum banco de dados foi informado para a conexão."));
    const QString context = QStringLiteral("Não foi possível conectar ao banco de dados \"%1\"").arg(d->name);
    // The engine reads a folder like an empty file: say what it is.
    if (!isRemote() && QFileInfo(d->name).isDir())
        throw DbError(DbError::Kind::Connection,
                      context + QStringLiteral(": o caminho é uma pasta, não o arquivo do banco. Informe em "
                                               "Configurações o arquivo do banco de dados dentro dela (por exemplo "
                                               "\"%1\").")
                                    .arg(QDir(d->name).filePath(QStringLiteral("QmAutoIB.GDB"))));
    try {
        fbapi::XpbPtr dpb = parameterBlock(*this, isRemote());
        fbapi::Status st;
        const QByteArray name = d->name.toUtf8();
        d->attachment.reset(
            fbapi::dispatcher()->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
    } catch (const FbException &e) {
        throw fbapi::translate(e, DbError::Kind::Connection, context);
    }
    d->lost = false;
    shutdownWithTheApplication();
}

void IBDatabase::CreateDatabase(int pageSize)
{
    if (d->attachment)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Feche a conexão antes de criar um banco de dados."));
    const QString context = QStringLiteral("Não foi possível criar o banco de dados \"%1\"").arg(d->name);
    try {
        fbapi::XpbPtr dpb = parameterBlock(*this, isRemote());
        fbapi::Status st;
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        const QByteArray name = d->name.toUtf8();
        d->attachment.reset(
            fbapi::dispatcher()->createDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
    } catch (const FbException &e) {
        throw fbapi::translate(e, DbError::Kind::Connection, context);
    }
    shutdownWithTheApplication();
}

void IBDatabase::Close()
{
    for (IBTransaction *t : std::vector<IBTransaction *>(d->transactions))
        IBAccess::databaseClosing(*t);
    // On a dead connection each of these fails on the server's side and only
    // lets go of the client's handle (see the deleters).
    d->statements.clear();
    d->attachment.reset();
    d->lost = false;
}

bool IBDatabase::ConnectionLost() const
{
    return d->lost;
}

void IBDatabase::Reconnect()
{
    Close();
    try {
        Open();
    } catch (const DbError &) {
        d->lost = true;
        throw;
    }
}

bool IBDatabase::Connected() const
{
    return bool(d->attachment);
}

bool IBDatabase::TestConnected()
{
    if (!d->attachment)
        return false;
    try {
        fbapi::Status st;
        d->attachment->ping(&st);
        return true;
    } catch (const FbException &) {
        // A connection that does not answer a ping is of no more use.
        d->lost = true;
        return false;
    }
}

QString IBDatabase::CreationStamp() const
{
    if (!d->attachment)
        return {};
    try {
        fbapi::Status st;
        const unsigned char pedido[] = {isc_info_creation_date, isc_info_end};
        unsigned char resposta[64] = {};
        d->attachment->getInfo(&st, sizeof pedido, pedido, sizeof resposta, resposta);
        // The item, its length (two bytes, low first), then the value.
        if (resposta[0] != isc_info_creation_date)
            return {};
        const int tamanho = resposta[1] | (resposta[2] << 8);
        if (tamanho <= 0 || 3 + tamanho > int(sizeof resposta))
            return {};
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(resposta + 3), tamanho).toHex());
    } catch (const FbException &) {
        return {};
    }
}

// Closes any connection still open as well. Later calls do nothing; a
// process with an application object that made a connection has it called
// when that object goes, if it was not called before.
void shutdownFirebird()
{
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;
    try {
        fbapi::Status st;
        fbapi::dispatcher()->shutdown(&st, 0, fb_shutrsn_app_stopped);
    } catch (const FbException &) {
        // Nothing to do at exit.
    }
}

// ---- access shared with the transaction and query classes

IAttachment *IBAccess::attachment(const IBDatabase &db)
{
    if (!db.d->attachment)
        throw DbError(DbError::Kind::Usage, QStringLiteral("O banco de dados não está conectado."));
    return db.d->attachment.get();
}

DbError IBAccess::failure(IBDatabase *db, const FbException &e, DbError::Kind kind, const QString &context)
{
    DbError error = fbapi::translate(e, kind, context);
    if (db && error.kind() == DbError::Kind::ConnectionLost)
        db->d->lost = true;
    return error;
}

void IBAccess::add(IBDatabase &db, IBTransaction *t)
{
    db.d->transactions.push_back(t);
}

void IBAccess::remove(IBDatabase &db, IBTransaction *t)
{
    std::erase(db.d->transactions, t);
}
