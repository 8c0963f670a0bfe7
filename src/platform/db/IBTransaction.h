#pragma once

#include <memory>

class IBDatabase;
class IBQuery;

// A transaction on one connection (IBTransaction1 and its kind): read
// committed, waiting up to ten seconds for a locked row.
//
// Commit and Rollback end the transaction and close the queries that run in it;
// CommitRetaining and RollbackRetaining keep it, and its open queries, alive.
// A query that runs while its transaction is not active starts it, as the
// component library did. Destroying an active transaction rolls it back.
// Errors throw DbError.
class IBTransaction {
public:
    explicit IBTransaction(IBDatabase *defaultDatabase = nullptr);
    ~IBTransaction();
    IBTransaction(const IBTransaction &) = delete;
    IBTransaction &operator=(const IBTransaction &) = delete;

    void setDefaultDatabase(IBDatabase *database);
    IBDatabase *DefaultDatabase() const;
    // How long a statement waits for a row locked by another transaction
    // (10 s unless set); takes effect when the transaction next starts.
    void setLockTimeout(int seconds);
    // A statement that meets a row locked by another transaction fails at
    // once (a Concurrent lock conflict) instead of waiting; takes effect when
    // the transaction next starts.
    void setNoWait(bool noWait);

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const;

    struct Impl; // defined where the layer's classes meet, never outside it

private:
    friend struct IBAccess;
    std::unique_ptr<Impl> d;
};

// One user command, one transaction: starts the (inactive) transaction it is
// given and rolls it back when it goes out of scope without Commit, so a
// failure half-way through a command that writes several rows leaves the
// database as it was.
//
//     TransactionGuard command(transaction);
//     ... statements on queries of `transaction` ...
//     command.Commit();
class TransactionGuard {
public:
    explicit TransactionGuard(IBTransaction &transaction);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void Commit();
    IBTransaction &transaction() const { return m_transaction; }

private:
    IBTransaction &m_transaction;
    bool m_done = false;
};

// One command on a long-lived transaction (the window's): what the command
// wrote is rolled back, retaining the transaction, when it goes out of scope
// without Commit, which commits retaining. The transaction stays open either
// way; a failure while rolling back is swallowed (the original one is the one
// to report).
class RetainingGuard {
public:
    explicit RetainingGuard(IBTransaction &transaction) : m_transaction(transaction) {}
    ~RetainingGuard();
    RetainingGuard(const RetainingGuard &) = delete;
    RetainingGuard &operator=(const RetainingGuard &) = delete;

    void Commit();

private:
    IBTransaction &m_transaction;
    bool m_done = false;
};
