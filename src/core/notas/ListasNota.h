#pragma once

#include "core/notas/RegistrosNota.h"

#include <QStringList>
#include <vector>

class IBTransaction;

// The child lists of an invoice between its pages and the database. Every
// routine runs in the transaction it is given and never commits: the
// invoice save runs them all in its one transaction, so a failure anywhere
// leaves the invoice and its lists as they were. Errors throw DbError.
//
// A list is saved in its order, first row first: the saves delete the
// invoice's old rows and insert one row per entry; the loads read the rows
// back in that same order, so the order never changes between saves.

// Items: NUM_ITEM is the position from 1, IND_TOT 1, the keys come from the
// inserts (returned in list order, and written into the records' key). The
// import declarations of the invoice, kept by product, are tied to the
// new item rows of their products.
void SalvarPedidosItens(IBTransaction &transacao, int codPedidos, std::vector<ItemPedido> &itens);
// By NUM_ITEM (then by key, for rows written without a number).
std::vector<ItemPedido> CarregarPedidosItens(IBTransaction &transacao, int codPedidos);

// An item removed from the invoice takes its import declarations and their
// additions with it (all declarations of that product on the invoice).
void ExcluirImportacoesDoProduto(IBTransaction &transacao, int codPedidos, int codProduto);

// Installments keep their position in NUM_ITEM; an empty due date is NULL.
void SalvarCobranca(IBTransaction &transacao, int codPedidos, const std::vector<Duplicata> &duplicatas);
std::vector<Duplicata> CarregarCobrancas(IBTransaction &transacao, int codPedidos);

void SalvarPagamento(IBTransaction &transacao, int codPedidos, const std::vector<Pagamento> &pagamentos);
// The payment page's lists as a payment stores their texts: the forms
// ("0 - Pagamento à Vista") and the means ("01 - Dinheiro"), code first.
const QStringList &FormasPagamento();
const QStringList &MeiosPagamento();
// A card payment ("03 - Cartão de Crédito ", "04 - Cartão de Débito") takes
// the card's data (integration, acquirer, brand, authorisation).
bool pagamentoComCartao(const QString &meioPagamento);
std::vector<Pagamento> CarregarPagamentos(IBTransaction &transacao, int codPedidos);

// Every referenced document is written with `codPedidos`, the invoice saved.
void SalvarReferenciada(IBTransaction &transacao, int codPedidos, const std::vector<NotaReferenciada> &notas);
std::vector<NotaReferenciada> CarregarReferenciadas(IBTransaction &transacao, int codPedidos);
