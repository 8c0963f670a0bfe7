#pragma once

// Another workstation's changes to a register's names (core/cadastros only):
// the change signature and the BUSCAS_MUDANCA / BUSCAS_CHAVE rows read from
// the database, the changed rows read again by key and applied to the names,
// and the folding away of the rows of ended transactions.

#include "core/cadastros/LinhasBusca.h"

#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class IBDatabase;
class IBQuery;

// Past this many signature rows of one register, those of ended transactions are folded away.
constexpr qint64 LimiteMudancas = 500;
// Past this many changed rows the names are loaded whole again instead of row by row.
constexpr size_t LimiteReleitura = 2000;

// The change signature: count and sum of VERSAO of the register's rows in
// BUSCAS_MUDANCA as this transaction sees them, this transaction's own count
// of changes and its number.
struct AssinaturaBusca {
    qint64 contagem = -1, soma = -1, proprias = -1, transacao = -1;
    bool operator==(const AssinaturaBusca &) const = default;
};

// What the names held were brought up to date with.
struct EstadoBusca {
    AssinaturaBusca assinatura;
    std::map<qint64, qint64> transacoes; // the committed transactions applied (TRANSACAO -> VERSAO)
    qint64 dobradas = 0;                 // the sum of VERSAO folded away, as last read
    qint64 transacaoPropria = -1;        // the transaction `chavesProprias` were read in
    std::set<int> chavesProprias;        // rows read with that transaction's own changes
};

QString sqlAssinatura();

// The signature of `definicao`'s register and `textoDigitado` upper-cased
// exactly as the database upper-cases the column.
AssinaturaBusca lerAssinatura(IBQuery &a, const DefinicaoBusca &definicao, const QString &textoDigitado,
                              QString *padrao);

// The register's rows of BUSCAS_MUDANCA: the transactions (the row of
// transaction 0 holds what was folded away) and the signature they make.
struct MudancasLidas {
    std::map<qint64, qint64> transacoes;
    qint64 dobradas = 0, contagem = 0, soma = 0;
};

QString sqlMudancas();

MudancasLidas lerMudancas(IBQuery &q, const DefinicaoBusca &definicao);

// One more key than are read again one by one is enough to know there are too many.
QString sqlChaves();

// The keys `transacao` changed in the register (past LimiteReleitura, not all of them).
void lerChaves(IBQuery &q, const DefinicaoBusca &definicao, qint64 transacao, std::set<int> &chaves);

QString sqlPorChave(const DefinicaoBusca &definicao);

// The rows of `chaves` as they now stand (the deleted ones and those without
// a name are missing).
std::vector<LinhaLida> lerPorChave(IBQuery &q, const std::set<int> &chaves);

// `velhas` with the rows of `chaves` as `lidas` hold them now: rows missing
// from `lidas` go, the others take their place in list order. Written into
// `reserva` when given (nothing else may hold it). Null when a row would move
// and the order is not known.
std::shared_ptr<LinhasBusca> aplicar(const LinhasBusca &velhas, const std::set<int> &chaves,
                                     const std::vector<LinhaLida> &lidas, std::shared_ptr<LinhasBusca> reserva);

// Names brought up to the changes read (see atualizarLinhas).
struct LinhasAtualizadas {
    std::shared_ptr<LinhasBusca> linhas; // with the changed rows; null when no row changed
    // What they now stand at: the committed transactions read (`propria`
    // left out), the sum folded, the signature's count and sum, `propria`
    // and the rows read with its changes. The signature's own count and
    // transaction are left as they were.
    EstadoBusca estado;
};

// `linhas`, brought up to `estado`, brought up to the changes `agora` lists
// (read by lerMudancas in the transaction `chaves` and `porChave` run in),
// reading only the rows changed since: the keys of every transaction listed
// and not applied yet (whatever their order of commit), those of `propria`
// (the reading transaction, -1 for none: its changes are read but not
// counted applied, so they are read again once it ended) and the rows read
// before with its own changes (estado.chavesProprias), each read again by key
// and put in place. The names are written into what `reserva` gives, when it
// gives one, and only when some row changed. Nullopt when they must be loaded
// whole: a transaction they never applied was folded away, more than
// LimiteReleitura rows changed, or a row would move and the order is not known.
std::optional<LinhasAtualizadas> atualizarLinhas(IBQuery &chaves, IBQuery &porChave, const DefinicaoBusca &definicao,
                                                 const LinhasBusca &linhas, const EstadoBusca &estado,
                                                 const MudancasLidas &agora, qint64 propria,
                                                 const std::function<std::shared_ptr<LinhasBusca>()> &reserva = {});

// Folds away the signature rows of the transactions that have ended, adding
// their VERSAO to the register's row of transaction 0, so the sum stays and a
// search that had not applied one of them sees the difference. One
// workstation folds at a time: the row of transaction 0 is locked first, and
// another workstation folding at the same moment leaves it to that one.
void dobrarMudancas(IBDatabase *db);
