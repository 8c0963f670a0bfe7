/*
 * Recomputes an item form when one of its fields is left, adds items up into invoice totals, and
 * compares payments and installments with the invoice total. For an item, calcularItem first
 * settles the discount or tax value tied to the field, then the subtotal; after a quantity or
 * price change it hands the previous subtotal to basesSeguemValor, so that order matters. The
 * totals read items through ValoresItem and use the ICMS situation tests to decide what is added.
 * Nothing is kept between calls: results go into the form passed in or are returned.
 */
#include "core/notas/CalculoImpostos.h"

#include <initializer_list>
#include <vector>

namespace CalculoImpostos {

namespace {

// Divisor of the percentage formulas; being nonzero, it lets their quotients be dereferenced
// without a test.
const Decimal Cem = Decimal::fromInt(100);
// A rate computed from a discount value is kept with this many places until
// the form rounds it for display, so the net unit value follows the value typed.
constexpr int CasasTaxa = 6;

Decimal cents(const Decimal &d)
{
    return arredondar2(d);
}

// VP - VP x DR / 100, in cents.
Decimal liquido(const FormularioItem &f)
{
    return cents(f.valorUnitario - *(f.valorUnitario * f.percDesconto).dividedBy(Cem, Decimal::MaxScale));
}

QString avisoDesconto()
{
    return QStringLiteral("Não foi possível calcular o desconto: informe a quantidade e o valor unitário do "
                          "produto (maiores que zero) antes do desconto.");
}

// After the unit price or the quantity changed: a rate in force follows the
// discount value, which is what the user typed.
QString recalcularTaxaPeloValor(FormularioItem &f, bool arredondarTaxa)
{
    const Decimal bruto = f.valorUnitario * f.quantidade;
    // The quotient below is dereferenced untested, so a zero gross value has to return before it.
    // Both returns leave the rate and the net unit value as they were.
    if (bruto.isZero()) {
        if (f.valorDesconto.isZero())
            return {};
        return avisoDesconto();
    }
    // A discount of 10 on 3 x 10.00 gives 33.33 when the rate is rounded and 33.333333 otherwise.
    const Decimal taxa = *(f.valorDesconto * Cem).dividedBy(bruto, arredondarTaxa ? 2 : CasasTaxa);
    f.percDesconto = taxa;
    f.valorUnitCom = liquido(f);
    return {};
}

// Surrounding spaces are ignored, but the code must otherwise match exactly: "0" is not "00".
bool umDe(const QString &situacao, std::initializer_list<const char *> codigos)
{
    const QString s = situacao.trimmed();
    for (const char *c : codigos) {
        if (s == QLatin1String(c))
            return true;
    }
    return false;
}

// The rate that gives `valor` on `base`: the rate in force when it already
// does (a value rounded to cents never brings back the rate typed), else
// valor x 100 / base. A zero base leaves the rate as it is.
Decimal aliquotaDoValor(const Decimal &valor, const Decimal &base, const Decimal &aliquota)
{
    // With base 33.33 and rate 18, the tax 5.9994 is shown as 6.00. Leaving that 6.00 untouched
    // must keep 18, while dividing back would give 18.0018.
    if (base.isZero() || valorImposto(base, aliquota) == arredondar2(valor))
        return aliquota;
    return *(valor * Cem).dividedBy(base, CasasAliquota);
}

// After the quantity or the unit price changed the item's value from
// `anterior` to f.subtotal: each base keeps its relation to that value (one
// equal to it, or to it less the discount, stays so; any other, a reduced
// base, keeps its share of it), and a tax with its rate in force follows its
// base. A base of 0, or an item that had no value yet, is left as typed.
void basesSeguemValor(FormularioItem &f, const Decimal &anterior)
{
    // The previous value is also the divisor of the proportional case below, so zero must leave
    // here.
    if (anterior.isZero() || anterior == f.subtotal)
        return;
    struct Tributo {
        Decimal *base, *aliquota, *valor;
    };
    // The entries point into the form, so writing through them updates it directly.
    std::vector<Tributo> tributos = {{&f.baseIpi, &f.aliquotaIpi, &f.valorIpi},
                                     {&f.basePis, &f.aliquotaPis, &f.valorPis},
                                     {&f.baseCofins, &f.aliquotaCofins, &f.valorCofins}};
    if (!f.situacao202)
        tributos.insert(tributos.begin(), {&f.baseIcms, &f.aliquotaIcms, &f.valorIcms});
    for (const Tributo &t : tributos) {
        Decimal &base = *t.base;
        if (base.isZero())
            continue;
        // The exact matches come before the proportion because the discount is a fixed amount.
        // When the item goes from 100 to 200 with a discount of 10, a base of 100 becomes 200 and
        // one of 90 becomes 190 (its share would give 180), while a reduced base of 60 becomes
        // 120.
        if (base == anterior)
            base = f.subtotal;
        else if (!f.valorDesconto.isZero() && base == anterior - f.valorDesconto)
            base = f.subtotal - f.valorDesconto;
        else
            base = *base.multipliedAndDividedBy(f.subtotal, anterior, 2);
        // With no rate in force the tax value was typed by itself and stays.
        if (!t.aliquota->isZero())
            *t.valor = valorImposto(base, *t.aliquota);
    }
}

} // namespace

bool pedeIcmsSt(const QString &situacaoIcms)
{
    return umDe(situacaoIcms, {"10", "30", "70", "201", "202", "203"});
}

bool semIcmsProprio(const QString &situacaoIcms)
{
    return umDe(situacaoIcms, {"30", "201", "202", "203"});
}

bool pedeCest(const QString &situacaoIcms, const Decimal &valorIcmsSt)
{
    // 60 and 500 are listed here but not in pedeIcmsSt: they need the CEST without adding ST to
    // the totals.
    if (umDe(situacaoIcms, {"10", "30", "60", "70", "201", "202", "203", "500"}))
        return true;
    return umDe(situacaoIcms, {"90", "900"}) && !valorIcmsSt.isZero();
}

bool contaIcmsProprio(const QString &situacaoIcms, int modalidadeIcms)
{
    // A mode of -1 means none chosen, so 0 is already a valid mode and counts.
    if (umDe(situacaoIcms, {"900"}))
        return modalidadeIcms >= 0;
    return umDe(situacaoIcms, {"00", "10", "20", "51", "70", "90"});
}

bool contaIcmsSt(const QString &situacaoIcms, int modalidadeIcmsSt)
{
    if (umDe(situacaoIcms, {"900"}))
        return modalidadeIcmsSt >= 0;
    return pedeIcmsSt(situacaoIcms);
}

Decimal valorImposto(const Decimal &base, const Decimal &aliquota)
{
    // The product is divided at full scale and rounded a single time; rounding in between could
    // move the last cent.
    return cents(*(base * aliquota).dividedBy(Cem, Decimal::MaxScale));
}

QString calcularItem(FormularioItem &f, Campo campo)
{
    // Read before the subtotal is overwritten below, since basesSeguemValor needs both the old and
    // the new value.
    const Decimal subtotalAnterior = f.subtotal;
    QString aviso;
    switch (campo) {
    case Campo::Quantidade:
    case Campo::ValorUnitario:
        // Stands as the net unit value when the gross value is zero, because
        // recalcularTaxaPeloValor then returns without setting it; otherwise it is overwritten
        // below.
        if (campo == Campo::Quantidade)
            f.valorUnitCom = cents(f.valorUnitario);
        // The discount amount stays and the rate moves: at price 10.00 with a discount of 2.00,
        // going from 2 to 4 units takes the rate from 10 to 5 and the net unit value to 9.50.
        if (!f.percDesconto.isZero())
            aviso = recalcularTaxaPeloValor(f, false);
        else
            f.valorUnitCom = cents(f.valorUnitario);
        break;
    case Campo::PercDesconto:
        // Here the rate rules and the amount follows: 3 x 9.99 at 10% gives 2.997, kept as 3.00.
        // The typed rate is not recomputed from that rounded amount.
        f.valorDesconto = cents(*(f.quantidade * f.valorUnitario * f.percDesconto).dividedBy(Cem, Decimal::MaxScale));
        f.valorUnitCom = liquido(f);
        break;
    case Campo::ValorDesconto:
        // Clearing the discount on an item without value must also clear the rate;
        // recalcularTaxaPeloValor would return early and keep the old one.
        if ((f.valorUnitario * f.quantidade).isZero() && f.valorDesconto.isZero()) {
            f.percDesconto = Decimal();
            f.valorUnitCom = cents(f.valorUnitario);
        } else {
            aviso = recalcularTaxaPeloValor(f, true);
        }
        break;
    case Campo::BaseIcms:
        if (!f.situacao202 && !f.aliquotaIcms.isZero())
            f.valorIcms = valorImposto(f.baseIcms, f.aliquotaIcms);
        break;
    case Campo::ValorIcms:
        if (!f.situacao202)
            f.aliquotaIcms = aliquotaDoValor(f.valorIcms, f.baseIcms, f.aliquotaIcms);
        break;
    case Campo::AliquotaIcms:
        // Unlike the base case, a zero rate is not skipped: clearing the rate brings the tax value
        // to zero.
        if (!f.situacao202)
            f.valorIcms = valorImposto(f.baseIcms, f.aliquotaIcms);
        break;
    case Campo::BaseIpi:
        if (!f.aliquotaIpi.isZero())
            f.valorIpi = valorImposto(f.baseIpi, f.aliquotaIpi);
        break;
    case Campo::AliquotaIpi:
        f.valorIpi = valorImposto(f.baseIpi, f.aliquotaIpi);
        break;
    case Campo::ValorIpi:
        f.aliquotaIpi = aliquotaDoValor(f.valorIpi, f.baseIpi, f.aliquotaIpi);
        break;
    case Campo::BasePis:
        if (!f.aliquotaPis.isZero())
            f.valorPis = valorImposto(f.basePis, f.aliquotaPis);
        break;
    case Campo::AliquotaPis:
        f.valorPis = valorImposto(f.basePis, f.aliquotaPis);
        break;
    case Campo::ValorPis:
        f.aliquotaPis = aliquotaDoValor(f.valorPis, f.basePis, f.aliquotaPis);
        break;
    case Campo::BaseCofins:
        if (!f.aliquotaCofins.isZero())
            f.valorCofins = valorImposto(f.baseCofins, f.aliquotaCofins);
        break;
    case Campo::AliquotaCofins:
        f.valorCofins = valorImposto(f.baseCofins, f.aliquotaCofins);
        break;
    case Campo::ValorCofins:
        f.aliquotaCofins = aliquotaDoValor(f.valorCofins, f.baseCofins, f.aliquotaCofins);
        break;
    case Campo::Outro:
        break;
    }
    // Runs for every field, Outro included. The discount is not taken off here; it reaches the
    // invoice total separately.
    f.subtotal = f.quantidade.multipliedBy(valorUnitarioGuardado(f.valorUnitario), 2);
    // Must follow the new subtotal. Leaving any other field does not move the bases.
    if (campo == Campo::Quantidade || campo == Campo::ValorUnitario)
        basesSeguemValor(f, subtotalAnterior);
    return aviso;
}

// Plain copy without rounding; a value that a new total needs has to be added here as well as in
// calcularTotais.
ValoresItem valoresDoItem(const ItemPedido &i)
{
    ValoresItem v;
    v.situacaoIcms = i.sitIcms;
    v.modalidadeIcms = i.modalidadeIcms;
    v.modalidadeIcmsSt = i.modalidadeIcmsSt;
    v.subtotal = i.subtotal;
    v.valorDesconto = i.valorDesconto;
    v.baseIcms = i.baseIcms;
    v.valorIcms = i.valorIcms;
    v.baseIcmsSt = i.baseIcmsSt;
    v.valorIcmsSt = i.valorIcmsSt;
    v.baseIpi = i.baseIpi;
    v.valorIpi = i.valorIpi;
    v.valorPis = i.valorPis;
    v.valorCofins = i.valorCofins;
    v.valorII = i.valorII;
    v.valorTotTrib = i.valorTotTrib;
    v.valorOutros = i.valorOutros;
    return v;
}

TotaisNota calcularTotais(const std::vector<ValoresItem> &itens, const ValoresDaNota &nota)
{
    Decimal produtos, desconto, baseIcms, icms, baseSt, st, baseIpi, ipi, pis, cofins, ii, tributos, outros;
    for (const ValoresItem &i : itens) {
        produtos = produtos + i.subtotal;
        desconto = desconto + i.valorDesconto;
        // The two ICMS tests are independent: situation 10 adds to both pairs of totals, 00 only
        // to its own ICMS and 30 only to ST. Base and value enter or stay out together.
        if (contaIcmsSt(i.situacaoIcms, i.modalidadeIcmsSt)) {
            baseSt = baseSt + i.baseIcmsSt;
            st = st + i.valorIcmsSt;
        }
        if (contaIcmsProprio(i.situacaoIcms, i.modalidadeIcms)) {
            baseIcms = baseIcms + i.baseIcms;
            icms = icms + i.valorIcms;
        }
        baseIpi = baseIpi + i.baseIpi;
        ipi = ipi + i.valorIpi;
        pis = pis + i.valorPis;
        cofins = cofins + i.valorCofins;
        ii = ii + i.valorII;
        tributos = tributos + i.valorTotTrib;
        outros = outros + i.valorOutros;
    }
    TotaisNota t;
    // Rounding comes after the sum, so two values of 0.004 total 0.01 instead of 0.00.
    t.valorTotalProdutos = cents(produtos);
    t.valorTotalDesconto = cents(desconto);
    t.baseIcms = cents(baseIcms);
    t.totalIcms = cents(icms);
    t.baseIcmsSt = cents(baseSt);
    t.totalIcmsSt = cents(st);
    t.baseIpi = cents(baseIpi);
    t.totalIpi = cents(ipi);
    t.totalPis = cents(pis);
    t.totalCofins = cents(cofins);
    t.totalII = cents(ii);
    t.totalTributos = cents(tributos);
    t.outrasDespesas = cents(outros);
    // The arguments go by position, so their order must match valorTotalNota. Own ICMS, PIS,
    // COFINS and the approximate taxes are totalled above but not passed.
    t.valorTotalNota =
        valorTotalNota({t.valorTotalProdutos, t.valorTotalDesconto, nota.icmsDesonerado, t.totalIcmsSt, nota.fcpSt,
                        nota.frete, nota.seguro, t.outrasDespesas, t.totalII, t.totalIpi, nota.ipiDevolvido});
    return t;
}

QString rotuloTotalNota(const Decimal &total, const QLocale &locale)
{
    if (total.isZero())
        return QStringLiteral("Total da Nota: R$  -  ");
    // Grouped digits from the exact text, never through floating point.
    const QString exato = total.toXml(2);
    // The sign is set aside before grouping, otherwise -123456 would get a separator right after
    // the minus.
    const bool negativo = exato.startsWith(QLatin1Char('-'));
    const QString semSinal = negativo ? exato.mid(1) : exato;
    const qsizetype ponto = semSinal.indexOf(QLatin1Char('.'));
    QString inteira = semSinal.left(ponto);
    // Inserting from right to left keeps the remaining positions valid: 1234567 becomes 1234.567,
    // then 1.234.567. Stopping above 0 avoids a leading separator on 123.
    for (qsizetype i = inteira.size() - 3; i > 0; i -= 3)
        inteira.insert(i, locale.groupSeparator());
    const QString texto = inteira + locale.decimalPoint() + semSinal.mid(ponto + 1);
    return QStringLiteral("Total da Nota: R$ ") + (negativo ? locale.negativeSign() : QString()) + texto;
}

QString divergenciaPagamentos(const Decimal &somaPagamentos, const Decimal &troco, const Decimal &total,
                              bool semPagamento)
{
    const Decimal pagos = cents(somaPagamentos), devolvido = cents(troco), nota = cents(total);
    // Payments of 110 with change of 10 settle a total of 100. The exemption for no payment covers
    // only a shortfall without change; an excess is still reported.
    if (pagos - devolvido == nota || (devolvido.isZero() && semPagamento && pagos < nota))
        return {};
    QString texto =
        QStringLiteral("os pagamentos somam R$ %1 e a nota R$ %2").arg(pagos.toBrazilian(2), nota.toBrazilian(2));
    if (!devolvido.isZero())
        texto += QStringLiteral(" (troco de R$ %1)").arg(devolvido.toBrazilian(2));
    return texto;
}

QString divergenciaParcelas(const Decimal &somaParcelas, const Decimal &total)
{
    const Decimal parcelas = cents(somaParcelas), nota = cents(total);
    // Installments may cover just part of the total: 90.00 of 100.00 passes, 100.01 is reported.
    if (parcelas <= nota)
        return {};
    return QStringLiteral("as parcelas somam R$ %1 e a nota R$ %2").arg(parcelas.toBrazilian(2), nota.toBrazilian(2));
}

} // namespace CalculoImpostos
