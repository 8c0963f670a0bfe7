#pragma once

#include <QString>

class IBTransaction;

// The next number of an invoice that has none, by the environment of the
// settings ([NFe] AmbieteDestino):
//  - 1 (homologation): the next number of the issuer (by document) and
//    series in NUMERACAO_HOMOLOGACAO, which then holds the number plus 1,
//    read and advanced under the issuer's row lock (the first SINTEGRA_INFO
//    row with that document, else the invoice's issuer row), so workstations
//    sharing the database take the numbers in turn; a number another
//    homologation invoice (TP_AMB 2) of the same document and series already
//    holds is passed over. A series without a counter starts after the
//    largest number its invoices hold (1 when none);
//  - 0 (production): the issuer's next number, NUM_PROX_NF of SINTEGRA_INFO,
//    advanced by one in the same statement that reads it, so two workstations
//    on one database never get the same number (the second waits for the
//    first, and runs the statement again when the first commits);
//  - anything else: no number, an empty text.
//
// The issuer is the SINTEGRA_INFO row whose CGC, without punctuation, is
// `documentoEmitente`: the invoice's own issuer row `codEmitente` when it
// matches, else the first such row.
//
// The number is stored in NUM_NF of the PEDIDOS row `codPedidos` and
// committed (CommitRetaining) with the counter's advance, so a number handed
// out always belongs to an invoice. On any failure nothing of this call stays:
// its statements are rolled back (RollbackRetaining) and the counters keep
// their values. `transacao` should hold no uncommitted work of the caller.
//
// Throws ErroGeracao (a counter that is not a valid number, no issuer with that
// document, no such invoice), ConflitoEstacao (the issuer's row stayed taken
// by another workstation: see ConflitoEstacoes.h), DbError or IniFileError
// (the environment setting).
QString ObterProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos,
                           int codEmitente = 0);

// The number ObterProximoNumero gives, taken as it takes it for `ambiente`
// (the [NFe] AmbieteDestino the caller read: 0 or 1, else 0 is returned and
// nothing is taken), without writing it to the invoice and without
// committing: the caller writes NUM_NF with whatever else belongs to it and
// commits once, or rolls back. A rollback gives the number back (the
// counter's advance is undone with it), in either environment. The issuer's row stays locked until the caller
// ends the work. Throws as ObterProximoNumero.
qint64 ReservarProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos,
                             int codEmitente, int ambiente);
