#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <functional>
#include <stdexcept>

class IBTransaction;

// Several workstations share one database and transmit for the same issuer:
// the issuer's counters (invoice batches, event batches, production
// numbers) and the homologation numbering are taken under the issuer's row
// lock. A workstation that finds the row held waits for it (the
// transaction's lock time-out); when the other one commits, the statement
// fails with a conflict and is simply run again on the new value, after a
// short random pause so that two busy workstations stop colliding.

// What the user reads when the conflict does not go away: this sentence,
// then the database's own text below it.
inline const QString OutraEstacaoTransmitindo = QStringLiteral("outra estação está transmitindo: tente de novo");

// A lock conflict that the retries did not resolve (or a row still held when
// the wait ended). Nothing of the statement stayed.
class ConflitoEstacao : public std::runtime_error {
public:
    explicit ConflitoEstacao(const DbError &causa);
    // OutraEstacaoTransmitindo, a line break and the database's text.
    const QString &mensagem() const { return m_mensagem; }

private:
    explicit ConflitoEstacao(const QString &mensagem);
    QString m_mensagem;
};

// True for the database's lock conflicts (a row changed or held by another
// transaction, a deadlock).
bool conflitoEntreEstacoes(const DbError &erro);

// Runs `comando`, a statement (or a few) that locks or changes a row other
// workstations also change, again after a conflict: up to 20 attempts while
// less than five seconds have passed. A row still held when the transaction's
// wait (10 s) ran out is therefore not waited for again. An unresolved conflict throws ConflitoEstacao; any other
// error passes unchanged. `comando` must be safe to run again: a failed
// statement leaves nothing behind, and the transaction (read committed)
// sees the other workstation's commit on the next attempt.
void repetirEmConflito(const std::function<void()> &comando);

// Runs `comando` and turns a lock conflict that reaches here into
// ConflitoEstacao, so that the user never reads the database's text alone.
template <typename F> auto traduzirConflito(F &&comando) -> decltype(comando());

// Conflicts met and resolved by running the statement again, since the
// program started (diagnostics).
int conflitosResolvidos();

// The issuer's counters in SINTEGRA_INFO.
enum class ContadorEmitente {
    LoteNFe,    // COD_ENVLOTE: the last NF-e batch number used
    LoteEvento, // COD_ENVLOTE_EVENTO: the last event batch number used
};

// Advances the counter of issuer `codEmitente` by one and returns the new
// value, in one statement (UPDATE ... RETURNING), repeated on conflicts. The
// row stays locked by `transacao` until it commits or rolls back, so the
// caller commits the number together with what it numbered, or rolls both
// back. Throws ConflitoEstacao, DbError, or std::runtime_error when the
// issuer is not registered.
qint64 avancarContadorEmitente(IBTransaction &transacao, ContadorEmitente contador, int codEmitente);

// Locks the issuer's row (SELECT ... WITH LOCK) for `transacao` until it
// commits or rolls back, repeated on conflicts; what other workstations
// number for that issuer waits meanwhile. False when there is no such row.
bool travarEmitente(IBTransaction &transacao, int codEmitente);

// ---- implementation

void lancarSeConflito(const DbError &erro);

template <typename F> auto traduzirConflito(F &&comando) -> decltype(comando())
{
    try {
        return comando();
    } catch (const DbError &e) {
        lancarSeConflito(e);
        throw;
    }
}
