#pragma once

class IBTransaction;

// "Duplicar Nota": a new invoice made from a stored one, as an invoice saved
// and not yet transmitted. The header is copied inside the database with
// fresh dates of issue and exit (`agora()`, to the second) and SITUACAO_NF
// "N"; number, key, workflow state and paths, protocol, events, customer key
// and billing summary stay empty; every item is copied with its NUM_ITEM.
// Installments, payments, references, declarations and events stay with the
// source.
//
// Runs in `transacao` and does not commit: the caller runs it under one
// TransactionGuard, so a failure leaves no half copy. Returns the new
// invoice's key; throws DbError, or std::invalid_argument when there is no
// invoice `codOrigem`.
int DuplicarNota(IBTransaction &transacao, int codOrigem);
