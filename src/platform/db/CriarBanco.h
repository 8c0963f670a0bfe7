#pragma once

#include <QString>
#include <QStringList>

// The program's database, as the program ships it: the schema
// (resources/database/schema.sql) and the reference tables UF, PAISES,
// MUNICIPIO, CFOP_CODIGO and SITUACAO_TRIBUTARIA (resources/database/data),
// both compiled into the program.

enum class CriacaoBanco { Criado, JaExistia };

// Creates the embedded database file `path` (folders included) when nothing
// is there yet; an existing file, whatever it holds, is never touched. The new
// database is built beside the target under a temporary name and takes the
// target's name only if that is still free, so a failure or a crash never
// leaves a half-built database behind. Throws DbError when creation fails.
[[nodiscard]] CriacaoBanco criarBancoSeAusente(const QString &path, const QString &userName = QStringLiteral("SYSDBA"));

// Removes the database that criarBancoSeAusente is building at this moment
// (its temporary file, and the folder it made for it when that is left
// empty); nothing when none is being built. Safe from another thread: a
// termination request ends the process after calling it.
void removerBancoEmConstrucao();

// The reference tables in loading order, and the schema script's text.
const QStringList &tabelasDeReferencia();
QString esquemaDoBanco();
