#pragma once

#include "platform/db/IBDatabase.h"
#include "platform/db/IBTransaction.h"
#include "support/db/TestDatabase.h"

#include <QString>

// A fresh embedded copy of the program's database, connected, with the one
// transaction the generation works in (as the data module's IBTransaction1).
struct BancoGeracao {
    TestDatabaseFile arquivo;
    IBDatabase db;
    IBTransaction tr{&db};

    BancoGeracao();
    // Runs an SQL script (statements ending in ";") and commits it.
    void executar(const QString &script);
    void executarArquivo(const QString &caminho);
    // The first column of the first row of `select`, as text ("" for NULL or
    // no row), read in a transaction of its own, so only committed data shows.
    QString valor(const QString &select);
};

// tests/transmission/geracao/fixtures/<relativo> in the source tree.
QString arquivoFixture(const QString &relativo);
