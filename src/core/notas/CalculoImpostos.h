#pragma once

#include "core/notas/RateioValores.h"
#include "core/notas/RegistrosNota.h"
#include "platform/decimal/Decimal.h"

#include <QLocale>
#include <QString>
#include <vector>

// The arithmetic of the item form and the invoice totals, over exact decimals
// and without widgets or database: the item page feeds it the form's values
// and writes back what it returns.
//
// Every amount is brought to cents with halves away from zero (arredondar2).
// Divisions are guarded: a divisor of zero leaves the value that would have
// been computed unchanged and reports why in `aviso`; nothing ever becomes
// infinite or throws.

namespace CalculoImpostos {

// Unit prices keep the decimals the NF-e allows and the database holds
// (PRC_VENDA, VALOR_UNTRIB and VALOR_UNIT_COM are NUMERIC(18,10)); the item
// value is computed from the price as it will be stored, so the document's
// quantity x unit price always gives the item value it carries.
inline constexpr int CasasValorUnitario = 10;
// A unit price as the columns keep it (never widened: a large price keeps
// the decimals it has).
inline Decimal valorUnitarioGuardado(const Decimal &v)
{
    return v.scale() > CasasValorUnitario ? v.rounded(CasasValorUnitario) : v;
}
// The largest unit price, in cents, those columns hold (they keep a 64-bit
// count of 10^-10).
inline constexpr Decimal LimiteValorUnitario(92233720368, 2);

// Quantities keep the four decimals of the NF-e's qCom and qTrib, as
// QUANTIDADE and QTD_TRIB hold them; the item value is computed from the
// quantity as it will be stored.
inline constexpr int CasasQuantidade = 4;
inline Decimal quantidadeGuardada(const Decimal &v)
{
    return v.rounded(CasasQuantidade);
}

// Rates (ICMS, ICMS-ST, IPI, PIS, COFINS, margins and reductions) keep the
// places they are typed with, up to the four the NF-e takes and the columns hold.
inline constexpr int CasasAliquota = 4;
inline Decimal aliquotaGuardada(const Decimal &v)
{
    return v.rounded(CasasAliquota);
}

// The ICMS situation that carries its ICMS by substitution in the ST fields
// (simple national regime, code 202); the form and the totals treat it apart.
inline bool ehSituacao202(const QString &situacaoIcms)
{
    return situacaoIcms.trimmed() == QLatin1String("202");
}

// The issuer's tax regime (CRT) issues with CSOSN codes (simple national, 1,
// and the individual micro-entrepreneur, 4); the others (2, simple national
// over the sublimit, and 3, normal regime) issue with CST codes.
inline bool regimeUsaCsosn(int crt)
{
    return crt == 1 || crt == 4;
}

// ICMS situations whose group carries the ICMS charged by substitution
// (modBCST, vBCST, pICMSST, vICMSST).
bool pedeIcmsSt(const QString &situacaoIcms);
// ICMS situations whose group has no ICMS of the operation itself (no modBC,
// vBC, pICMS, vICMS).
bool semIcmsProprio(const QString &situacaoIcms);
// ICMS situations whose item must carry its CEST: those with ST charged or
// charged before, and CST 90 / CSOSN 900 when they carry an ST value.
bool pedeCest(const QString &situacaoIcms, const Decimal &valorIcmsSt);

// The values of the item form the arithmetic reads and writes.
struct FormularioItem {
    Decimal valorUnitario;    // Valor_Produto
    Decimal quantidade;       // Quantidade
    Decimal valorDesconto;    // Valor_Desc
    Decimal percDesconto;     // Perc_Desc
    Decimal valorUnitCom;     // Valor_unit_com (net of the discount)
    Decimal subtotal;         // Subtotal (in: the value before the change; out: quantity x price)
    bool situacao202 = false; // no ICMS of its own (semIcmsProprio)
    Decimal baseIcms, aliquotaIcms, valorIcms;
    Decimal baseIpi, aliquotaIpi, valorIpi;
    Decimal basePis, aliquotaPis, valorPis;
    Decimal baseCofins, aliquotaCofins, valorCofins;
};

// The control the user has just left.
enum class Campo {
    ValorUnitario,
    Quantidade,
    PercDesconto,
    ValorDesconto,
    BaseIcms,
    ValorIcms,
    AliquotaIcms,
    BaseIpi,
    AliquotaIpi,
    ValorIpi,
    BasePis,
    AliquotaPis,
    ValorPis,
    BaseCofins,
    AliquotaCofins,
    ValorCofins,
    Outro,
};

// Recomputes the form after `campo` was left; the subtotal is always
// quantity x unit price (the price to CasasValorUnitario places), in cents. Returns an empty text, or a message for the
// user when a discount could not be converted because quantity x unit price is 0 (the discount fields are then left as
// they were).
//
// Each tax value is valorImposto(base, rate), computed when the rate is left,
// or the base with a rate in force. A value left that differs from it gives
// the rate back (valor x 100 / base, to CasasAliquota places); a value that
// agrees with the rate leaves the rate as typed.
//
// A quantity or unit price corrected after the bases were typed carries the
// ICMS, IPI, PIS and COFINS bases with the item's value: `subtotal` holds the
// item value before the change; a base equal to it (or to it less the
// discount) becomes the new one, any other keeps its share, and each value
// with a rate in force follows its base. The ICMS of a situation without its
// own ICMS (202) is left alone.
[[nodiscard]] QString calcularItem(FormularioItem &f, Campo campo);

// A tax value: base x rate / 100, brought to cents once.
Decimal valorImposto(const Decimal &base, const Decimal &aliquota);

// What the totals read of one item of the list.
struct ValoresItem {
    QString situacaoIcms;      // column 25
    int modalidadeIcms = -1;   // 31, -1 when none
    int modalidadeIcmsSt = -1; // 37, -1 when none
    Decimal subtotal;          // 8
    Decimal valorDesconto;     // 22
    Decimal baseIcms;          // 9
    Decimal valorIcms;         // 11
    Decimal baseIcmsSt;        // 40
    Decimal valorIcmsSt;       // 42
    Decimal baseIpi;           // 12
    Decimal valorIpi;          // 14
    Decimal valorPis;          // 17
    Decimal valorCofins;       // 20
    Decimal valorII;           // 33
    Decimal valorTotTrib;      // 23
    Decimal valorOutros;       // 43
};

// The values of an item of the list that the totals read.
ValoresItem valoresDoItem(const ItemPedido &item);

// The computed totals of the summary page; the invoice row stores them.
struct TotaisNota {
    Decimal valorTotalProdutos; // sCurrencyEdit11
    Decimal valorTotalDesconto; // sCurrencyEdit8
    Decimal baseIcms;           // sCurrencyEdit20
    Decimal totalIcms;          // sCurrencyEdit18
    Decimal baseIcmsSt;         // sCurrencyEdit24
    Decimal totalIcmsSt;        // sCurrencyEdit19
    Decimal baseIpi;            // sCurrencyEdit31
    Decimal totalIpi;           // sCurrencyEdit28
    Decimal totalPis;           // sCurrencyEdit5
    Decimal totalCofins;        // sCurrencyEdit6
    Decimal totalII;            // sCurrencyEdit7
    Decimal totalTributos;      // sCurrencyEdit23
    Decimal outrasDespesas;     // sCurrencyEdit48
    Decimal valorTotalNota;     // sCurrencyEdit12
};

// The invoice's own values that enter its total besides the items' sums.
struct ValoresDaNota {
    Decimal frete; // sCurrencyEdit29
    Decimal seguro;
    Decimal icmsDesonerado; // sCurrencyEdit43
    Decimal fcpSt;          // sCurrencyEdit45
    Decimal ipiDevolvido;   // sCurrencyEdit47
};

// Adds the items up. Each total is the cents of its sum; the invoice total is
// valorTotalNota of those totals and the invoice's own values, so it is the
// total the document declares. An item counts in the ICMS and ICMS-ST totals
// as its group in the document does (contaIcmsProprio, contaIcmsSt).
TotaisNota calcularTotais(const std::vector<ValoresItem> &itens, const ValoresDaNota &nota);
inline TotaisNota calcularTotais(const std::vector<ValoresItem> &itens, const Decimal &frete)
{
    return calcularTotais(itens, ValoresDaNota{frete, {}, {}, {}, {}});
}

// The item's own ICMS enters vBC and vICMS of the document: CST groups with
// an ICMS of the operation, CSOSN 900 with its base mode chosen.
bool contaIcmsProprio(const QString &situacaoIcms, int modalidadeIcms);
// The item's ST enters vBCST and vST: the groups of pedeIcmsSt, CSOSN 900
// with its ST base mode chosen.
bool contaIcmsSt(const QString &situacaoIcms, int modalidadeIcmsSt);

// "Total da Nota: R$ " and the total grouped by thousands in `locale`'s
// separators with two decimals, or "Total da Nota: R$  -  " for a zero total.
QString rotuloTotalNota(const Decimal &total, const QLocale &locale);

// The payments against the invoice's total, in cents, as the NF-e takes them:
// their sum less the change is the total. Without change, a smaller sum also
// passes when the invoice asks for no payment (`semPagamento`: an adjustment
// or a return, or a payment "90 - Sem pagamento"). Empty when they agree;
// otherwise "os pagamentos somam R$ 1.234,56 e a nota R$ 1.000,00" (with the
// change, when there is one).
QString divergenciaPagamentos(const Decimal &somaPagamentos, const Decimal &troco, const Decimal &total,
                              bool semPagamento);
// "as parcelas somam R$ 1.234,56 e a nota R$ 1.000,00" when the installments
// add up to more than the invoice's total; empty otherwise.
QString divergenciaParcelas(const Decimal &somaParcelas, const Decimal &total);

} // namespace CalculoImpostos
