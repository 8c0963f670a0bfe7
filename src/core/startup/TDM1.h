#pragma once

#include "platform/db/IBDatabase.h"
#include "platform/db/IBTransaction.h"

#include <functional>

struct ConexaoInicio;

// The data module: the program's one database connection and its one
// transaction. Every query of the main window runs in IBTransaction1; writers
// end their work with CommitRetaining so that it stays open.
class TDM1 {
public:
    TDM1();
    ~TDM1();
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    IBDatabase IBDatabase1;
    IBTransaction IBTransaction1;

    // Points the connection at the database of the settings: the file itself
    // (created with the program's schema when nothing is there yet and the
    // connection allows it, else a missing file fails naming it) or
    // "server:path" over TCP; the parameters become exactly "user_name=" and
    // "password=". Unless connected already, connects and starts the
    // transaction. Throws DbError when the database cannot be created or
    // reached.
    void Conectar(const ConexaoInicio &conexao);

    // The connection died under a command (server stopped or restarted,
    // network dropped) and has not been made again yet.
    bool ConexaoPerdida() const { return IBDatabase1.ConnectionLost(); }
    // Before a user command, when the connection was lost (or, asked with a
    // ping, no longer answers: the server restarted meanwhile): drops the dead
    // one and connects again with the same database and parameters, starts
    // the transaction, tells the user once ("a conexão com o banco de dados
    // foi refeita") and calls aoReconectar, so the window reads its lists
    // again. Throws DbError (Kind::Connection) while the database still
    // cannot be reached: the command must not run. Nothing to do otherwise.
    void RefazerConexaoPerdida();
    // Connects again after the settings changed: closes the connection (when
    // there is one) and connects as start-up does, with `conexao`; then, as
    // after a reconnection, calls aoReconectar. Throws DbError on failure,
    // leaving the data module without a connection.
    void Reconectar(const ConexaoInicio &conexao);
    // What the user was told of the lost connection of the command running:
    // set once a message about it was shown, cleared by the next connection.
    bool perdaAvisada = false;
    // Called after a new connection was made (the window opens its queries
    // and refreshes its lists again).
    std::function<void()> aoReconectar;
};

// The data module of the running program (null before start-up creates it).
extern TDM1 *DM1;
