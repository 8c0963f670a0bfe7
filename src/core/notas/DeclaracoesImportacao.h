#pragma once

#include "core/notas/RegistrosNota.h"

#include <vector>

class IBTransaction;

// Import declarations of invoice items and their additions. Each is written
// by its own command, at once: the routines run in the transaction they are
// given and never commit. Keys come from the inserts, so two declarations of
// one product keep their own additions. Errors throw DbError.

// Empty when the declaration can be stored; otherwise the message for the
// user (the NF-e requires the state of the customs clearance).
QString VerificarDeclaracao(const DeclaracaoImportacao &declaracao);

// Stores the declaration (dates as "yyyy-mm-dd") and writes its new key into
// it. Throws std::invalid_argument with VerificarDeclaracao's message when
// the declaration cannot be stored.
void InserirDeclaracao(IBTransaction &transacao, DeclaracaoImportacao &declaracao);
// The declarations of one item row, in the order they were entered.
std::vector<DeclaracaoImportacao> CarregarDeclaracoes(IBTransaction &transacao, int codPedidosItens);
// Removes the declaration and all its additions.
void ExcluirDeclaracao(IBTransaction &transacao, int codImportacao);

void InserirAdicao(IBTransaction &transacao, AdicaoImportacao &adicao);
std::vector<AdicaoImportacao> CarregarAdicoes(IBTransaction &transacao, int codImportacao);
void ExcluirAdicao(IBTransaction &transacao, int codImportacao, int codAdicao);
