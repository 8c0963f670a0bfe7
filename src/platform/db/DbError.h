#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the database layer. Every Firebird status vector, every
// value that does not convert and every misuse of the layer ends up here, with a
// message fit to show to the user (in Portuguese, as the rest of the program):
// what failed and why, then, for a failure Firebird reported, a line
// "Detalhe: " with Firebird's own text (never the statement's SQL).
// Like the component library it replaces, the layer reports failures by
// throwing: a failed statement leaves its transaction to the caller, whose
// TransactionGuard rolls it back.
class DbError : public std::exception {
public:
    enum class Kind {
        Connection, // attach, create or detach failed (wrong path, login, server down)
        Conversion, // a parameter or field value that does not convert to the needed type
        Statement,  // the database refused a statement (syntax, constraint, lock, truncation)
        Usage,      // the layer was used wrongly (unknown parameter or field, no connection)
        // An open connection died under a call (server stopped or restarted,
        // network dropped): the call did not happen, the transaction is gone
        // and whatever it had not committed was undone by the server. Under
        // a commit nobody knows whether the server wrote it before the
        // connection fell, and the message says so.
        ConnectionLost,
    };

    // Another transaction holds the row a statement had to change or lock.
    // Firebird 3 reports the end of a lock wait like a change committed while
    // waiting (an update conflict), so both come as Concurrent.
    enum class LockConflict {
        None,
        Concurrent, // update conflict (committed meanwhile, or still held when the wait ended), deadlock
        Timeout,    // lock time-out reported as such
    };

    DbError(Kind kind, QString message, long long firebirdCode = 0, int sqlCode = 0,
            LockConflict lockConflict = LockConflict::None, QString detail = QString());

    Kind kind() const { return m_kind; }
    // The whole text: the cause, then "\nDetalhe: " and the detail when there is one.
    const QString &message() const { return m_message; }
    // The Portuguese sentence alone, and Firebird's text alone (empty for the layer's own errors).
    const QString &cause() const { return m_cause; }
    const QString &detail() const { return m_detail; }
    // The primary Firebird error code (isc_*), 0 when the error is the layer's own.
    long long firebirdCode() const { return m_firebirdCode; }
    int sqlCode() const { return m_sqlCode; }
    LockConflict lockConflict() const { return m_lockConflict; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_cause;
    QString m_detail;
    QString m_message;
    QByteArray m_utf8;
    long long m_firebirdCode;
    int m_sqlCode;
    LockConflict m_lockConflict;
};
