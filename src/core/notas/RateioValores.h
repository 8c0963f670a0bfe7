#pragma once

#include "platform/decimal/Decimal.h"

#include <vector>

// The arithmetic the tax authority checks an NF-e's amounts with, shared by
// the invoice totals of the pages and the generation of the document, over
// plain decimals only: the invoice total made of its totals, and the split of
// the invoice's accessory values over its items.

namespace CalculoImpostos {

// The parts the invoice total (vNF) is made of, each as the document carries
// it in ICMSTot.
struct ParcelasTotalNota {
    Decimal produtos;       // vProd
    Decimal desconto;       // vDesc
    Decimal icmsDesonerado; // vICMSDeson
    Decimal icmsSt;         // vST
    Decimal fcpSt;          // vFCPST
    Decimal frete;          // vFrete
    Decimal seguro;         // vSeg
    Decimal outras;         // vOutro
    Decimal ii;             // vII
    Decimal ipi;            // vIPI
    Decimal ipiDevolvido;   // vIPIDevol
};

// The invoice total as the tax authority checks it: products - discount -
// relieved ICMS + ICMS-ST + FCP-ST + freight + insurance + other expenses +
// II + IPI + returned IPI, each part in cents.
Decimal valorTotalNota(const ParcelasTotalNota &p);

// Splits `total` (brought to cents) over items in proportion to `pesos`: each
// share is rounded to cents, half away from zero, and the rounding remainder
// goes to the item of the largest weight (the first of equals), so the shares
// add up to the total exactly. When rounding up took more than that item's
// share can give back, the shares are cut down to cents instead (the
// remainder is then never against the total's sign). Weights of zero or
// below get nothing; when no weight is above zero the total is split evenly.
// Returns one share per weight (none for no weights).
std::vector<Decimal> ratear(const Decimal &total, const std::vector<Decimal> &pesos);

// What one item brings to the split of the invoice's accessory values: its
// value (the weight) and the discount and other expenses it carries itself.
struct ItemRateio {
    Decimal valorProduto; // vProd
    Decimal desconto;     // VALOR_DESCONTO
    Decimal outras;       // VALOR_OUTROS
};

// Freight, insurance, discount and other expenses, of the invoice (its
// totals) or of one item (as the document carries them in prod).
struct Acessorios {
    Decimal frete;
    Decimal seguro;
    Decimal desconto;
    Decimal outras;
};

// The accessory values each item carries in the document, so that the
// invoice's totals are the sums of its items'. Items carry no freight or
// insurance of their own: the invoice's are split whole. Each item keeps its
// own discount and other expenses (in cents), and what the invoice's total
// holds beyond the items' sum is split over them; a total below the items'
// sum takes nothing from them. Every split is ratear by item value.
std::vector<Acessorios> distribuirAcessorios(const std::vector<ItemRateio> &itens, const Acessorios &nota);

} // namespace CalculoImpostos
