#pragma once

#include "platform/decimal/Decimal.h"

#include <QString>
#include <QStringList>

class IBDatabase;
class IBQuery;

// A product of the register PRODUTOS as its pages show and save it: every
// field a text as the edits hold it; the price and the rates in the Brazilian
// format ("1.234,56", "1.250", "7,6").
struct Produto {
    int COD_PRODUTOS = 0; // key of a stored product; 0 for a new one
    QString NOME, REFERENCIA, EAN, NCM, APR_UND, CEST;
    QString PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS, ALIQUOTA_COFINS;
};

// The current row of `qryProdutos` as the pages show it, the price and rates
// with two decimals or as many as are stored (up to four), so that saving the
// shown text keeps the stored value. Makes it the current product
// (CodigoProdutoAtual).
Produto CarregarProdutoFormulario(const IBQuery &qryProdutos);

// The labels of the required fields that are missing, in the order the check
// marks them: "Referência", "Descrição", "NCM", "Un. Comercial", "Valor Unit.
// Com." (a price of 0; a negative one, or one that is not a number, is
// ConferirProduto's).
QStringList CamposFaltandoProduto(const Produto &p);
const QStringList &CamposObrigatoriosProduto();

// The first value that could not be stored, as a message naming its field:
// a price or rate that is not a number in the Brazilian form (Conferencia::
// decimal), a negative price, a text longer than its column, an NCM or CEST
// that is no such code (Conferencia::ncm, cest). An empty rate is 0.
// Empty when everything can be stored.
QString ConferirProduto(const Produto &p);
// The EAN's GS1 check digit (Conferencia::gtin); empty and "SEM GTIN" pass.
// The register page's check, before anything is saved; empty when it passes.
QString ConferirGtinProduto(const Produto &p);

// Prepare the insert or the update of product p.COD_PRODUTOS on `qryProdIns`;
// the caller executes it. NCM and CEST are stored as their digits
// ("0901.21.00" as "09012100"); the price and the rates as exact decimals,
// one that does not convert throws (the page checks first). The insert
// returns the new key: FieldByName("COD_PRODUTOS") after ExecSQL.
void GravarNovoProduto(IBQuery &qryProdIns, const Produto &p);
void GravarAlteracaoProduto(IBQuery &qryProdIns, const Produto &p);
// The register page's save: the same statement in a transaction of its own on
// `banco`, committed before it returns (nothing written and thrown when it
// fails). The insert returns the new key.
int GravarNovoProduto(IBDatabase &banco, const Produto &p);
void GravarAlteracaoProduto(IBDatabase &banco, const Produto &p);

// Reopen `qryProdutos` with the products whose description (reference)
// contains `texto`, ignoring case, in the order of their keys.
void PesquisaProduto(IBQuery &qryProdutos, const QString &texto);
void PesquisaProdutoReferencia(IBQuery &qryProdutos, const QString &texto);
// Reopens `qryProdutos` on the one product `codigo`: a pick positions the register by its key.
void LocalizarProduto(IBQuery &qryProdutos, int codigo);

// A stored price or rate as the edits show it: two decimals, more when the
// value has them ("7,60", "0,1234").
QString TextoValorProduto(const Decimal &valor);
