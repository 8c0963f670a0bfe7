/*
 * Computes the invoice total and splits invoice-level amounts over the items without losing a
 * cent. distribuirAcessorios weighs the items by product value and calls ratear once per accessory
 * value; ratear takes the sign off and leaves the split to ratearPositivo. Amounts are brought to
 * cents before they are added, so sums of parts match the totals exactly.
 */
#include "core/notas/RateioValores.h"

namespace CalculoImpostos {

namespace {

Decimal cents(const Decimal &d)
{
    return arredondar2(d);
}

// total × peso ÷ soma in cents, rounded half away from zero or cut toward
// zero; total >= 0, soma > 0.
Decimal parteEmCentavos(const Decimal &total, const Decimal &peso, const Decimal &soma, bool arredondar)
{
    // The flag is inverted because the last argument asks for cutting. 10.00 × 1 ÷ 3 gives 3.33
    // either way, while 0.02 × 1 ÷ 4 gives 0.01 rounded and 0.00 cut.
    return *total.multipliedAndDividedBy(peso, soma, 2, !arredondar);
}

// ratear for a total of zero or above.
std::vector<Decimal> ratearPositivo(const Decimal &total, const std::vector<Decimal> &pesos)
{
    std::vector<Decimal> w;
    w.reserve(pesos.size());
    Decimal soma;
    for (const Decimal &p : pesos) {
        w.push_back(p > Decimal() ? p : Decimal());
        soma = soma + w.back();
    }
    // Without a positive weight the division would be by zero, so every item gets weight 1: 0.05
    // over three items becomes 0.01, 0.02 and 0.02.
    if (soma.isZero()) {
        w.assign(pesos.size(), Decimal::fromInt(1));
        soma = Decimal::fromInt(qint64(pesos.size()));
    }
    size_t maior = 0;
    // The strict comparison keeps the first of equal weights, so the same list always puts the
    // remainder on the same item.
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] > w[maior])
            maior = i;
    }
    std::vector<Decimal> partes(w.size());
    // The second pass runs only when rounding took too much. With 0.02 over four equal weights,
    // three rounded shares of 0.01 leave -0.01 for the first item; cut shares are 0.00 and leave
    // it the whole 0.02.
    for (const bool arredondar : {true, false}) {
        Decimal outros;
        for (size_t i = 0; i < w.size(); ++i) {
            if (i == maior)
                continue;
            partes[i] = parteEmCentavos(total, w[i], soma, arredondar);
            outros = outros + partes[i];
        }
        partes[maior] = total - outros;
        if (!partes[maior].isNegative())
            break;
    }
    return partes;
}

} // namespace

Decimal valorTotalNota(const ParcelasTotalNota &p)
{
    return cents(p.produtos) - cents(p.desconto) - cents(p.icmsDesonerado) + cents(p.icmsSt) + cents(p.fcpSt) +
           cents(p.frete) + cents(p.seguro) + cents(p.outras) + cents(p.ii) + cents(p.ipi) + cents(p.ipiDevolvido);
}

std::vector<Decimal> ratear(const Decimal &total, const std::vector<Decimal> &pesos)
{
    if (pesos.empty())
        return {};
    const Decimal alvo = cents(total);
    if (!alvo.isNegative())
        return ratearPositivo(alvo, pesos);
    // Splitting the positive amount and flipping the signs makes -10.00 divide exactly as 10.00
    // does.
    std::vector<Decimal> partes = ratearPositivo(-alvo, pesos);
    for (Decimal &p : partes)
        p = -p;
    return partes;
}

std::vector<Acessorios> distribuirAcessorios(const std::vector<ItemRateio> &itens, const Acessorios &nota)
{
    std::vector<Decimal> pesos;
    pesos.reserve(itens.size());
    Decimal descontos, outras;
    for (const ItemRateio &i : itens) {
        pesos.push_back(cents(i.valorProduto));
        descontos = descontos + cents(i.desconto);
        outras = outras + cents(i.outras);
    }
    // Only what the invoice holds beyond its items' own values is split.
    const auto alem = [](const Decimal &total, const Decimal &dosItens) {
        // With an invoice discount of 10.00 and item discounts of 4.00, 6.00 is left to split;
        // with an invoice discount of 3.00 the result is zero and the items keep their 4.00.
        const Decimal falta = cents(total) - dosItens;
        return falta > Decimal() ? falta : Decimal();
    };
    const std::vector<Decimal> fretes = ratear(nota.frete, pesos);
    const std::vector<Decimal> seguros = ratear(nota.seguro, pesos);
    const std::vector<Decimal> maisDesconto = ratear(alem(nota.desconto, descontos), pesos);
    const std::vector<Decimal> maisOutras = ratear(alem(nota.outras, outras), pesos);
    std::vector<Acessorios> r(itens.size());
    for (size_t i = 0; i < itens.size(); ++i)
        r[i] = {fretes[i], seguros[i], cents(itens[i].desconto) + maisDesconto[i],
                cents(itens[i].outras) + maisOutras[i]};
    return r;
}

} // namespace CalculoImpostos
