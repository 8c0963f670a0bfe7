/*
 * Runs a Firebird transaction behind one handle, whose presence is the only record of whether the
 * transaction is active. Queries and the connection are tied to it by plain pointers, kept up
 * through the IBAccess functions at the end, so that a full commit or rollback closes the queries
 * first and a closing connection can end the transaction. The two guards undo a command's work on
 * scope exit unless their Commit() succeeded.
 */
#include "platform/db/IBTransaction.h"

#include "platform/db/IBPrivate.h"

using namespace Firebird;

namespace {

// Every query of the transaction closes before the transaction ends.
void closeQueries(IBTransaction::Impl &t)
{
    // Walks a copy, because the list itself can change under the loop: IBAccess::remove erases
    // from it.
    for (IBQuery *q : std::vector<IBQuery *>(t.queries))
        IBAccess::transactionEnded(*q);
}

void requireActive(const IBTransaction::Impl &t)
{
    if (!t.handle)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A transação não está ativa."));
}

// A commit that failed. When the connection fell under it, the server may
// have written the transaction before the answer was lost: nobody can tell
// the user that it was undone.
DbError commitFailure(IBDatabase *database, const FbException &e)
{
    DbError error =
        IBAccess::failure(database, e, DbError::Kind::Statement, QStringLiteral("Não foi possível gravar a transação"));
    // Only a lost connection gets the message about an unknown outcome; the codes and detail of
    // the translated error are carried over into it.
    if (error.kind() != DbError::Kind::ConnectionLost)
        return error;
    return DbError(DbError::Kind::ConnectionLost,
                   QStringLiteral("A gravação pode ou não ter sido feita: a conexão com o banco de dados caiu enquanto "
                                  "o banco confirmava a gravação (o servidor parou ou foi reiniciado, ou a rede "
                                  "falhou), e não há como saber se ela chegou a ser confirmada. Confira se a "
                                  "alteração foi salva antes de repeti-la; a conexão será refeita no próximo comando."),
                   error.firebirdCode(), error.sqlCode(), error.lockConflict(), error.detail());
}

} // namespace

IBTransaction::IBTransaction(IBDatabase *defaultDatabase) : d(std::make_unique<Impl>())
{
    setDefaultDatabase(defaultDatabase);
}

IBTransaction::~IBTransaction()
{
    // Queries close while the handle still exists, and are told that the transaction object itself
    // is going only after the rollback.
    closeQueries(*d);
    d->handle.reset(); // rolls back
    for (IBQuery *q : std::vector<IBQuery *>(d->queries))
        IBAccess::transactionGone(*q);
    if (d->database)
        IBAccess::remove(*d->database, this);
}

void IBTransaction::setDefaultDatabase(IBDatabase *database)
{
    if (database == d->database)
        return;
    if (d->handle)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Não se troca o banco de uma transação ativa."));
    if (d->database)
        IBAccess::remove(*d->database, this);
    d->database = database;
    if (d->database)
        IBAccess::add(*d->database, this);
}

void IBTransaction::setLockTimeout(int seconds)
{
    // Zero and negative values become 1. The timeout is read at the next StartTransaction(), and
    // only when noWait is off.
    d->lockTimeoutSeconds = seconds < 1 ? 1 : seconds;
}

void IBTransaction::setNoWait(bool noWait)
{
    d->noWait = noWait;
}

IBDatabase *IBTransaction::DefaultDatabase() const
{
    return d->database;
}

void IBTransaction::StartTransaction()
{
    if (d->handle)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A transação já está ativa."));
    if (!d->database)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A transação não tem banco de dados."));
    IAttachment *attachment = IBAccess::attachment(*d->database);
    try {
        fbapi::Status st;
        fbapi::XpbPtr tpb(fbapi::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        // Read committed with record versions: a read sees the latest committed version of a row
        // instead of waiting for another transaction's pending change. The wait options below
        // matter for conflicting writes.
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_write);
        if (d->noWait) {
            tpb->insertTag(&st, isc_tpb_nowait);
        } else {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, d->lockTimeoutSeconds);
        }
        // Assigned only on success: after a failure the handle stays empty and InTransaction() is
        // false.
        d->handle.reset(attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
    } catch (const FbException &e) {
        throw IBAccess::failure(d->database, e, DbError::Kind::Statement,
                                QStringLiteral("Não foi possível iniciar a transação"));
    }
}

void IBTransaction::Commit()
{
    requireActive(*d);
    closeQueries(*d);
    try {
        fbapi::Status st;
        d->handle->commit(&st);
        d->handle.release(); // a successful commit releases the interface
    } catch (const FbException &e) {
        // The handle is kept, so the transaction still counts as active and the caller can call
        // Rollback(); its queries are closed already.
        throw commitFailure(d->database, e);
    }
}

void IBTransaction::CommitRetaining()
{
    // Queries are not closed here, unlike in Commit(): the same handle stays active after the work
    // is made permanent.
    requireActive(*d);
    try {
        fbapi::Status st;
        d->handle->commitRetaining(&st);
    } catch (const FbException &e) {
        throw commitFailure(d->database, e);
    }
}

void IBTransaction::Rollback()
{
    requireActive(*d);
    closeQueries(*d);
    try {
        fbapi::Status st;
        d->handle->rollback(&st);
        d->handle.release();
    } catch (const FbException &e) {
        // Unlike a failed Commit(), a failed rollback gives up the handle, so the transaction can
        // be started again.
        d->handle.reset();
        throw IBAccess::failure(d->database, e, DbError::Kind::Statement,
                                QStringLiteral("Não foi possível desfazer a transação"));
    }
}

void IBTransaction::RollbackRetaining()
{
    requireActive(*d);
    try {
        fbapi::Status st;
        d->handle->rollbackRetaining(&st);
    } catch (const FbException &e) {
        throw IBAccess::failure(d->database, e, DbError::Kind::Statement,
                                QStringLiteral("Não foi possível desfazer a transação"));
    }
}

bool IBTransaction::InTransaction() const
{
    return bool(d->handle);
}

// ---- the guard

TransactionGuard::TransactionGuard(IBTransaction &transaction) : m_transaction(transaction)
{
    // Refusing here keeps the destructor from rolling back work that was begun outside this guard.
    if (m_transaction.InTransaction())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("A transação do comando já está ativa: cada comando começa a sua."));
    m_transaction.StartTransaction();
}

TransactionGuard::~TransactionGuard()
{
    if (m_done || !m_transaction.InTransaction())
        return;
    try {
        m_transaction.Rollback();
    } catch (const DbError &) {
        // The handle is gone either way; a destructor must not throw.
    }
}

void TransactionGuard::Commit()
{
    m_transaction.Commit();
    // Set last: if the commit throws, m_done stays false and the destructor rolls back.
    m_done = true;
}

RetainingGuard::~RetainingGuard()
{
    if (m_done || !m_transaction.InTransaction())
        return;
    try {
        // Undoes the uncommitted work but leaves the transaction active, where TransactionGuard
        // ends it.
        m_transaction.RollbackRetaining();
    } catch (...) {
        // A destructor must not throw; the command's own failure is reported.
    }
}

void RetainingGuard::Commit()
{
    m_transaction.CommitRetaining();
    m_done = true;
}

// ---- access shared with the connection and query classes

ITransaction *IBAccess::activeHandle(IBTransaction &t)
{
    // Lets a statement run without an explicit StartTransaction(). The pointer returned still
    // belongs to the transaction and is good only until that ends.
    if (!t.d->handle)
        t.StartTransaction();
    return t.d->handle.get();
}

IBDatabase &IBAccess::database(const IBTransaction &t)
{
    if (!t.d->database)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A transação não tem banco de dados."));
    return *t.d->database;
}

IBDatabase *IBAccess::databaseOf(const IBTransaction &t)
{
    return t.d->database;
}

void IBAccess::add(IBTransaction &t, IBQuery *q)
{
    t.d->queries.push_back(q);
}

void IBAccess::remove(IBTransaction &t, IBQuery *q)
{
    std::erase(t.d->queries, q);
}

void IBAccess::databaseClosing(IBTransaction &t)
{
    // Queries close and give up their statements before the transaction is rolled back; the object
    // keeps its database and can be started again.
    closeQueries(*t.d);
    for (IBQuery *q : std::vector<IBQuery *>(t.d->queries))
        IBAccess::releaseStatement(*q);
    t.d->handle.reset(); // rolls back
}

void IBAccess::databaseGone(IBTransaction &t)
{
    // Keeps the destructor from calling remove() on a database that is gone; StartTransaction()
    // then throws until another one is set.
    t.d->database = nullptr;
}
