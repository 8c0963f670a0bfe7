#pragma once

// The copy of a register's names kept on disk between runs (core/cadastros
// only): written by the loader thread after a whole load, read as the next
// load of the same register in the same database starts, and used only until
// that load ends. Used as it is when the database still stands where it
// stood when the copy was written; otherwise brought up to date from the
// change rows (BUSCAS_MUDANCA, BUSCAS_CHAVE) when they still list every
// change since, as the names a search holds are, and not used when they do
// not.
//
// The file: an 8-byte mark, the format version (32 bits), then the register's
// statement, the database's identity, the state the names were brought up to
// (EstadoBusca, without what belongs to one transaction) and the names
// (LinhasBusca) as raw little-endian arrays, the texts in UTF-16, each array
// and text at a multiple of 8 bytes from the start. The file is read mapped:
// the texts are used where they lie.

#include "core/cadastros/LinhasBusca.h"
#include "core/cadastros/MudancasBusca.h"

#include <QString>
#include <memory>
#include <optional>

class IBTransaction;

// The database a copy was made from: the connection string as the connection
// was opened and the database's creation date as the database tells it.
struct IdentidadeBanco {
    QString conexao;
    QString criacao;
    bool operator==(const IdentidadeBanco &) const = default;
};

// The identity of the database `tr` runs in, opened as `conexao` (its
// creation date asked of the connection). The creation date is empty where it
// cannot be read: no copy is then read or written.
IdentidadeBanco lerIdentidade(IBTransaction &tr, const QString &conexao);

// The folder of the copies under the program folder `pastaDoPrograma`.
QString pastaDasCopias(const QString &pastaDoPrograma);

// The file of `definicao`'s copy for the database opened as `conexao`: its
// name is a hash of both, so two databases or two registers never share one.
QString caminhoDaCopia(const QString &pasta, const QString &conexao, const DefinicaoBusca &definicao);

struct CopiaBusca {
    std::shared_ptr<LinhasBusca> linhas;
    EstadoBusca estado; // the signature's count and sum, the transactions applied and the sum folded
};

// Writes `linhas` and `estado` to `caminho` (its folder made when missing),
// atomically and readable by the owner only. False when it could not (no
// folder, no room, no identity): the next start then waits for its load.
bool gravarCopia(const QString &caminho, const DefinicaoBusca &definicao, const IdentidadeBanco &identidade,
                 const LinhasBusca &linhas, const EstadoBusca &estado);

// The copy at `caminho`, when it is of `definicao` over the database of
// `identidade`, in this format and whole; every size and offset is checked,
// so a missing, cut, damaged or foreign file only gives nullopt.
std::optional<CopiaBusca> lerCopia(const QString &caminho, const DefinicaoBusca &definicao,
                                   const IdentidadeBanco &identidade);

// Whether names brought up to `a` and to `b` are the same names: the same
// committed changes (signature and transactions), the same sum folded away.
bool mesmoEstado(const EstadoBusca &a, const EstadoBusca &b);

// Whether a copy brought up to `copia` holds the names as the database now
// has them (`agora`, read by lerMudancas).
bool copiaAtual(const EstadoBusca &copia, const MudancasLidas &agora);
