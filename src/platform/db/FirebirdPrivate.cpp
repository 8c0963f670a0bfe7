/*
 * Starts the Firebird client library for the layer, reads its status vectors and turns failures
 * into DbError. master() points the engine at a lock folder and then loads the interface; util()
 * and dispatcher() go through it, so the folder is set whichever is called first. The helpers walk
 * the vector for a code, a system error or an I/O argument, and translate() combines their answers
 * into the Portuguese cause, the lock conflict and the detail. The deleters at the end close
 * handles without throwing, which lets the smart pointers run them while another error is on its
 * way.
 */
#include "platform/db/FirebirdPrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace fbapi {

namespace {

// The embedded engine keeps its lock files in FIREBIRD_LOCK; the packaged
// default (/run/firebird) is not writable by ordinary users. The folder must
// be set before the engine starts and must be the same for every process of
// the user, so that two processes never open one database file unawares.
void prepareLockFolder()
{
    // A folder already chosen in the environment wins, and nothing is created or checked for it.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = (!runtime.isEmpty() && QFileInfo(runtime).isDir()) ? runtime : QDir::tempPath();
    // The user id keeps users apart when the base is the shared temporary folder, while each
    // process of one user arrives at the same name.
    QString folder = base + QStringLiteral("/vo-duv-firebird-") + QString::number(::getuid());
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    // mkpath also succeeds on a folder that already exists, so its result proves nothing about the
    // owner; this test covers a failed creation and a foreign folder alike.
    if (!info.isDir() || info.ownerId() != ::getuid()) {
        // Someone else holds that name: use a private folder of our own.
        QByteArray tmpl = QFile::encodeName(base + QStringLiteral("/vo-duv-firebird-XXXXXX"));
        // mkdtemp writes the final name over the X's in tmpl, which is why the buffer is decoded
        // only after it succeeds.
        if (::mkdtemp(tmpl.data()))
            folder = QFile::decodeName(tmpl);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

} // namespace

IMaster *master()
{
    // A local static is initialized once even when threads race here, and the lambda fixes the
    // order: the environment variable must be in place before the first call into the client
    // library.
    static IMaster *m = [] {
        prepareLockFolder();
        return fb_get_master_interface();
    }();
    return m;
}

IUtil *util()
{
    static IUtil *u = master()->getUtilInterface();
    return u;
}

IProvider *dispatcher()
{
    static IProvider *p = master()->getDispatcher();
    return p;
}

// The vector is a run of tag and value pairs, and the first pair carries the main code. A vector
// without an error gives 0.
long long primaryCode(const IStatus *status)
{
    // getErrors is not a const method, hence the cast; the vector is only read.
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    if (v && v[0] == isc_arg_gds)
        return v[1];
    return 0;
}

// Looks through the whole chain, not just the primary code, because Firebird often puts the
// specific cause behind a general one.
bool hasCode(const IStatus *status, long long code)
{
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    while (v && v[0] != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_gds && v[1] == code)
            return true;
        // A counted string takes three slots and other tags two; a wrong step would read a value
        // as a tag. With gds, code, string, pointer, gds, code, end, the tags are read at 0, 2, 4
        // and 6.
        if (tag == isc_arg_cstring) // tag, length, pointer
            v += 3;
        else
            v += 2;
    }
    return false;
}

namespace {

// The system's error number the engine reported with a failed file
// operation, 0 when there is none.
int systemError(const IStatus *status)
{
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    while (v && v[0] != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_unix)
            return int(v[1]);
        v += tag == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

// The `index`th text argument of an I/O error: 0 the operation ("open",
// "read", "write", "lock" ...), 1 the file.
QByteArray ioArgument(const IStatus *status, int index)
{
    // Arguments follow the code they belong to, so counting restarts at every gds code and only
    // runs after isc_io_error. For gds isc_io_error, string "open", string "x.gdb", index 0 gives
    // "open" and index 1 gives "x.gdb". The result is empty when there is no such argument.
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    bool afterIoError = false;
    int seen = 0;
    while (v && v[0] != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_gds) {
            afterIoError = v[1] == isc_io_error;
            seen = 0;
        } else if (afterIoError && tag == isc_arg_string) {
            if (seen++ == index)
                return QByteArray(reinterpret_cast<const char *>(v[1]));
        } else if (afterIoError && tag == isc_arg_cstring) {
            if (seen++ == index)
                return QByteArray(reinterpret_cast<const char *>(v[2]), int(v[1]));
        }
        v += tag == isc_arg_cstring ? 3 : 2;
    }
    return {};
}

// A read that failed because the path is a folder: the system's error when
// the engine is in this process, its text when a server sent it.
bool isFolder(const IStatus *status)
{
    if (systemError(status) == EISDIR)
        return true;
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    while (v && v[0] != isc_arg_end) {
        const intptr_t tag = v[0];
        if ((tag == isc_arg_string || tag == isc_arg_interpreted) &&
            std::strcmp(reinterpret_cast<const char *>(v[1]), "Is a directory") == 0)
            return true;
        v += tag == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

QByteArray ioOperation(const IStatus *status)
{
    return ioArgument(status, 0);
}

// What a failed open of the database file means, from the system's error.
QString fileOpenReason(int error)
{
    // Besides the numbers from systemError, this receives EBUSY from translate for
    // isc_already_opened, so both ways of finding the file held give one text.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("o arquivo do banco de dados não existe.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("o arquivo do banco de dados não pode ser aberto: sem permissão de acesso.");
    case EISDIR:
        return QStringLiteral("o caminho do banco de dados é uma pasta, não um arquivo.");
    case EBUSY:
    case EAGAIN:
    case ETXTBSY:
        return QStringLiteral("o banco de dados está em uso por outro programa, que o mantém aberto com "
                              "exclusividade.");
    // systemError found no number in the vector, so the text leaves both possibilities open.
    case 0:
        return QStringLiteral("o arquivo do banco de dados não existe ou não pode ser aberto.");
    default:
        return QStringLiteral("o arquivo do banco de dados não pode ser aberto: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace

QString statusText(const IStatus *status)
{
    char buffer[2048];
    // The returned length bounds the conversion, so the buffer is not read as a terminated string.
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, const_cast<IStatus *>(status));
    return QString::fromUtf8(buffer, int(n)).trimmed();
}

bool connectionLost(const IStatus *status)
{
    // isc_network_error is in this list and also in translate's connect branch; the kind of the
    // failed call decides which meaning applies.
    for (const long long code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_shutdown, isc_att_shutdown,
                                 isc_conn_lost, isc_lost_db_connection})
        if (hasCode(status, code))
            return true;
    return false;
}

namespace {

// Firebird's text on one line, for the "Detalhe: " line: its lines (each
// but the first opened by "-") joined by "; ".
QString detailText(const IStatus *status)
{
    QStringList parts;
    // Only one leading dash is removed from a line: "A\n-B\n-C" becomes "A; B; C".
    for (QString line : statusText(status).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line = line.mid(1).trimmed();
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

DbError translate(const FbException &e, DbError::Kind kind, const QString &context)
{
    // The order of the tests is the logic here. The first match in the chain gives the reason, so
    // narrow I/O cases (folder, file too short) stand before the general isc_io_error one. The
    // later tests fill in a reason only where none was found, with the general refusal of a
    // statement last.
    const IStatus *st = e.getStatus();
    // On a connection that was open, these codes mean it died under the call;
    // when connecting they only say the server is not there.
    if (kind != DbError::Kind::Connection && connectionLost(st))
        kind = DbError::Kind::ConnectionLost;
    QString reason;
    if (kind == DbError::Kind::ConnectionLost)
        reason = QStringLiteral("a conexão com o banco de dados caiu (o servidor parou ou foi reiniciado, ou a rede "
                                "falhou). O comando não foi concluído e o banco desfez o que ele não chegou a "
                                "confirmar; a conexão será refeita no próximo comando: confira e repita-o.");
    else if (hasCode(st, isc_login))
        reason = QStringLiteral("usuário ou senha inválidos.");
    else if (hasCode(st, isc_network_error) || hasCode(st, isc_net_connect_err))
        reason = QStringLiteral("o servidor não responde (está parado, ou o endereço ou a porta estão errados).");
    else if (kind == DbError::Kind::Connection && hasCode(st, isc_already_opened))
        reason = fileOpenReason(EBUSY);
    else if (kind == DbError::Kind::Connection && hasCode(st, isc_io_error) && isFolder(st))
        reason = QStringLiteral("o caminho do banco de dados é uma pasta, não um arquivo; informe em Configurações o "
                                "arquivo do banco dentro dela (por exemplo QmAutoIB.GDB).");
    else if (kind == DbError::Kind::Connection && hasCode(st, isc_io_error) && ioOperation(st) == "read" &&
             systemError(st) == 0)
        reason = QStringLiteral("o arquivo não é um banco de dados Firebird (está vazio ou é menor que um banco).");
    else if (kind == DbError::Kind::Connection && hasCode(st, isc_io_error))
        reason = fileOpenReason(systemError(st));
    else if (hasCode(st, isc_bad_db_format))
        reason = QStringLiteral("o arquivo não é um banco de dados Firebird.");
    // A write the disk refused for want of space, whatever was being done.
    const int error = systemError(st);
    // This replaces a reason already chosen: a creation that fails with ENOSPC has first received
    // the general text of fileOpenReason, which would not tell the user to free space.
    if (hasCode(st, isc_io_error) && (error == ENOSPC || error == EDQUOT)) {
        const QString file = QString::fromLocal8Bit(ioArgument(st, 1));
        reason = QStringLiteral("o disco do banco de dados%1 está cheio: libere espaço nesse disco (ou peça ao "
                                "responsável pelo servidor) e tente de novo.")
                     .arg(file.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(file));
    }
    // The conflict is worked out whatever the reason says, since callers read it as a field of its
    // own. A vector holding both a time-out and a deadlock code counts as Timeout, because that is
    // tested first.
    DbError::LockConflict conflict = DbError::LockConflict::None;
    if (hasCode(st, isc_lock_timeout))
        conflict = DbError::LockConflict::Timeout;
    else if (hasCode(st, isc_update_conflict) || hasCode(st, isc_deadlock) || hasCode(st, isc_lock_conflict))
        conflict = DbError::LockConflict::Concurrent;
    if (reason.isEmpty() && conflict == DbError::LockConflict::Timeout)
        reason = QStringLiteral("o registro está bloqueado por outra transação: outra estação o mantém em "
                                "alteração. Tente de novo em instantes.");
    else if (reason.isEmpty() && conflict == DbError::LockConflict::Concurrent)
        reason = QStringLiteral("o registro está em uso por outra transação: outra estação (ou conexão) está "
                                "alterando o mesmo registro. Tente de novo.");
    else if (reason.isEmpty() && (hasCode(st, isc_unique_key_violation) || hasCode(st, isc_no_dup)))
        reason = QStringLiteral("já existe um registro com a mesma chave; confira se ele já foi gravado.");
    else if (reason.isEmpty() && hasCode(st, isc_foreign_key))
        reason = QStringLiteral("o registro está ligado a outro que não existe ou que ainda o usa.");
    else if (reason.isEmpty() && (hasCode(st, isc_dsql_relation_err) || hasCode(st, isc_dsql_table_not_found) ||
                                  hasCode(st, isc_dsql_field_err)))
        reason = QStringLiteral("o banco de dados não tem uma tabela ou coluna que o programa usa; "
                                "execute a atualização do programa (que atualiza o banco) ou chame o suporte.");
    else if (reason.isEmpty() && hasCode(st, isc_arith_except))
        reason = QStringLiteral("um valor é grande demais para o campo em que seria gravado.");
    else if (reason.isEmpty() && kind == DbError::Kind::Statement)
        reason = QStringLiteral("o banco de dados recusou o comando. Tente de novo; se a falha continuar, chame o "
                                "suporte com o detalhe abaixo.");
    // Context and reason are joined by a colon, so the context must come without a final full
    // stop. A connection failure with no known reason gets the advice to check the settings; other
    // kinds then keep the context alone.
    QString message = context;
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    else if (kind == DbError::Kind::Connection)
        message += QStringLiteral(". Confira em Configurações o servidor, o caminho do banco, o usuário e a senha.");
    const intptr_t *v = const_cast<IStatus *>(st)->getErrors();
    // The SQL code is derived from the same vector as the primary code, so both describe one
    // failure.
    const int sqlCode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v)));
    return DbError(kind, message, primaryCode(st), sqlCode, conflict, detailText(st));
}

// Sizes are worst cases: 10 characters of UTF-8 may need 40 bytes, and 10 of UNICODE_FSS 30.
unsigned bytesPerChar(unsigned charset)
{
    switch (charset) {
    case CharsetUtf8:
        return 4;
    case 3: // UNICODE_FSS
        return 3;
    default:
        return 1;
    }
}

// CheckStatusWrapper records a failure instead of throwing it, as a deleter must not throw. A
// successful detach already gives up the interface, so release() runs only after a failure;
// calling it in both cases would release the handle twice. The other deleters below follow the
// same pattern.
void DetachAttachment::operator()(IAttachment *a) const
{
    CheckStatusWrapper st(master()->getStatus());
    a->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        a->release();
    st.dispose();
}

// A transaction still held by its pointer is undone, so a commit must take the handle out of the
// pointer once it succeeds.
void RollbackTransaction::operator()(ITransaction *t) const
{
    CheckStatusWrapper st(master()->getStatus());
    t->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        t->release();
    st.dispose();
}

void FreeStatement::operator()(IStatement *s) const
{
    CheckStatusWrapper st(master()->getStatus());
    s->free(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        s->release();
    st.dispose();
}

void CloseResultSet::operator()(IResultSet *r) const
{
    CheckStatusWrapper st(master()->getStatus());
    r->close(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        r->release();
    st.dispose();
}

// Cancelling discards a blob still being written, so one that is to be kept has to be closed and
// taken out of its pointer first.
void CancelBlob::operator()(IBlob *b) const
{
    CheckStatusWrapper st(master()->getStatus());
    b->cancel(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        b->release();
    st.dispose();
}

} // namespace fbapi
