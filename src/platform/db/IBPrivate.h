#pragma once

// What the connection, transaction and query classes know of each other.
// Included only by the .cpp files of this folder.

#include "platform/db/FirebirdPrivate.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/db/StatementCache.h"

#include <vector>

// A field's value read as an integer, as IBField::AsLargeInt and
// IBRow::AsLargeInt read it (`name` for the error).
qint64 fieldAsLargeInt(const QString &name, const SqlValue &v);

struct IBDatabase::Impl {
    QString name;
    QStringList params{QStringLiteral("lc_ctype=UTF8")};
    fbapi::AttachmentPtr attachment;
    StatementCache statements;                 // of this attachment
    std::vector<IBTransaction *> transactions; // registered by the transactions themselves
    bool lost = false;                         // a call found the connection dead
};

struct IBTransaction::Impl {
    IBDatabase *database = nullptr;
    fbapi::TransactionPtr handle;
    std::vector<IBQuery *> queries; // registered by the queries themselves
    int lockTimeoutSeconds = 10;
    bool noWait = false;
};

struct IBAccess {
    // The attachment of a connected database; throws DbError (Usage) otherwise.
    static Firebird::IAttachment *attachment(const IBDatabase &db);
    // The handle of the transaction, started when it is not active.
    static Firebird::ITransaction *activeHandle(IBTransaction &t);
    static IBDatabase &database(const IBTransaction &t);
    // The same, or null when the transaction has none (never throws).
    static IBDatabase *databaseOf(const IBTransaction &t);
    // The idle prepared statements of a connection.
    static StatementCache &statements(IBDatabase &db) { return db.d->statements; }
    static Firebird::IAttachment *attachmentOf(const IBDatabase &db) { return db.d->attachment.get(); }

    // A failure of a call on `db`'s connection (null: none known) as the
    // layer's error; a connection found dead is marked lost (ConnectionLost).
    static DbError failure(IBDatabase *db, const Firebird::FbException &e, DbError::Kind kind, const QString &context);

    static void add(IBDatabase &db, IBTransaction *t);
    static void remove(IBDatabase &db, IBTransaction *t);
    static void add(IBTransaction &t, IBQuery *q);
    static void remove(IBTransaction &t, IBQuery *q);

    // The connection is closing: the transaction rolls back and lets go of it.
    static void databaseClosing(IBTransaction &t);
    // The transaction is ending (or the connection closing): queries close.
    static void transactionEnded(IBQuery &q) { q.transactionEnded(); }
    static void releaseStatement(IBQuery &q) { q.releaseStatement(); }
    // The object the other one points at is being destroyed.
    static void databaseGone(IBTransaction &t);
    static void transactionGone(IBQuery &q) { q.transactionGone(); }
};
