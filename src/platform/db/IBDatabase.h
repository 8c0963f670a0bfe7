#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class IBTransaction;

// The connection to the program's database (IBDatabase1), in the terms of the
// component it replaces.
//
// DatabaseName is either the path of a database file, opened with the engine
// embedded in this process (no server, no password check), or a database on a
// server, written "server:path" where the server may carry a port
// ("127.0.0.1/3051:/dados/QmAutoIB.GDB", "inet://host:3051/path" works too),
// reached over TCP with the user and password of Params. A path never goes
// over the network by accident: embedded connections use the engine alone.
//
// Params holds "name=value" lines: "user_name=", "password=", "sql_role_name=",
// "lc_ctype=" (UTF8 unless given; the layer expects UTF8) and "force_write="
// (1 or 0: whether the database writes pages through to the disk at each
// commit; a setting kept in the database file).
//
// Errors throw DbError (Kind::Connection for attach and create failures).
// Closing, or destroying, the connection rolls back its active transactions
// and closes their queries; nothing is ever committed implicitly.
class IBDatabase {
public:
    IBDatabase();
    ~IBDatabase();
    IBDatabase(const IBDatabase &) = delete;
    IBDatabase &operator=(const IBDatabase &) = delete;

    void setDatabaseName(const QString &name);
    const QString &DatabaseName() const;
    QStringList &Params();
    const QStringList &Params() const;

    // True when DatabaseName names a server ("host:path", "host/port:path", "inet://...").
    bool isRemote() const;

    void Open();
    void Close();
    bool Connected() const;
    // Connected, and the database still answers (a server may have gone away).
    bool TestConnected();
    // A call on this connection (or TestConnected) found it dead: the server
    // stopped or restarted, or the network dropped. It stays so until Close,
    // Open or Reconnect; every call on it fails meanwhile.
    bool ConnectionLost() const;
    // Drops the connection (its transactions roll back, its queries close and
    // let go of their statements, which are freed) and connects again with
    // the same name and parameters. Throws DbError (Kind::Connection) when the
    // database cannot be reached; the connection is then closed and still lost.
    void Reconnect();
    // When the database was created, as the engine keeps it in the file's
    // header (opaque text, equal only for the same database): asked of the
    // connection, without the monitoring tables' snapshot. Empty when not
    // connected or not told.
    QString CreationStamp() const;

    // Creates the database file DatabaseName names (UTF8, dialect 3) and
    // leaves it connected. Fails when the file exists.
    void CreateDatabase(int pageSize = 16384);

private:
    friend struct IBAccess;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Stops the client library and the threads of the embedded engine. Call once
// as the program ends, after every connection is closed: no connection can be
// made afterwards.
void shutdownFirebird();
