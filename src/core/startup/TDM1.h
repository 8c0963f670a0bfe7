#pragma once

#include "platform/db/IBDatabase.h"
#include "platform/db/IBTransaction.h"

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
};

// The data module of the running program (null before start-up creates it).
extern TDM1 *DM1;
