#pragma once

#include "transmission/geracao/Registro.h"

#include <vector>

class IBTransaction;

// What the NF-e generation reads of one stored invoice, loaded at once so the
// document is built from plain records:
//  - the PEDIDOS row (header, issuer and recipient copies, places, transport,
//    totals, billing summary, additional information);
//  - its PEDIDOS_ITENS rows by NUM_ITEM, each with the import declarations
//    of IMPORTACAO_NFE that name the item (COD_PEDIDOS_ITENS) and their
//    additions of ADICAO_IMPORTACAO_NFE, both in the order they were entered;
//  - its NOTA_REFERENCIADA rows, COBRANCA_NFE rows by due date and
//    FORMA_PAGAMENTO rows, in the order they were entered.

// An import declaration as stored, with its additions (the item page keeps
// its own record of a declaration, core's DeclaracaoImportacao).
struct DeclaracaoGeracao {
    Registro dados;
    std::vector<Registro> adicoes;
};

struct ItemNota {
    Registro dados;
    std::vector<DeclaracaoGeracao> declaracoes;
};

struct NotaGeracao {
    Registro pedido;
    std::vector<ItemNota> itens;
    std::vector<Registro> referenciadas;
    std::vector<Registro> cobrancas;
    std::vector<Registro> pagamentos;
};

// Reads invoice `codPedidos` in `transacao` (at most seven statements,
// whatever the number of items: the invoice's row tells whether it has
// declarations, referenced documents and installments to read, so an
// invoice with none takes three). Throws ErroGeracao when there is no such
// invoice, DbError when the database fails.
NotaGeracao LerNotaGeracao(IBTransaction &transacao, int codPedidos);
