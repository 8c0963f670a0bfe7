#pragma once

// The invoice item of the benchmarks that fill a large invoice.

#include "core/notas/ListasNota.h"
#include "platform/decimal/Decimal.h"

// Item `n` (from 0): a product of its own, quantity and price growing with
// `n`, ICMS, PIS and COFINS worked out.
inline ItemPedido itemBench(int n)
{
    ItemPedido i;
    i.referencia = QStringLiteral("REF%1").arg(n);
    i.produto = QStringLiteral("Produto de teste número %1").arg(n);
    i.cfop = 5102;
    i.ean = QStringLiteral("SEM GTIN");
    i.ncm = QStringLiteral("96081000");
    i.unidade = QStringLiteral("UN");
    i.quantidade = Decimal(1000 + n, 3);
    i.valorUnitario = Decimal(1234 + n, 2);
    i.valorUnitCom = i.valorUnitario;
    i.subtotal = arredondar2(i.quantidade * i.valorUnitario);
    i.baseIcms = i.subtotal;
    i.aliquotaIcms = Decimal::fromInt(18);
    i.valorIcms = arredondar2(*(i.subtotal * i.aliquotaIcms).dividedBy(Decimal::fromInt(100), 6));
    i.basePis = i.subtotal;
    i.aliquotaPis = Decimal(165, 2);
    i.valorPis = arredondar2(*(i.subtotal * i.aliquotaPis).dividedBy(Decimal::fromInt(100), 6));
    i.baseCofins = i.subtotal;
    i.aliquotaCofins = Decimal(76, 1);
    i.valorCofins = arredondar2(*(i.subtotal * i.aliquotaCofins).dividedBy(Decimal::fromInt(100), 6));
    i.codProduto = n + 1;
    i.sitIcms = n % 7 == 0 ? QStringLiteral("202") : QStringLiteral("102");
    i.sitPis = QStringLiteral("01");
    i.sitCofins = QStringLiteral("01");
    i.origem = 0;
    i.cest = QStringLiteral("0100300");
    return i;
}
