/*
 * Runs the invoice tax calculations against tables of worked figures and fails on a difference of
 * one cent. Where a test has a slot ending in _data, Qt Test calls that first and then runs the
 * test once per row; the row's texts are split, parsed into Decimal fields, passed to the
 * calculation and turned back into text for comparison. The form tests all go through
 * calcularItem, which changes the form in place and returns a warning text, empty when the entry
 * is accepted. The remaining tests cover the invoice totals, the sharing of amounts among items
 * and the label of the total. Cases share no state: each run builds its own structures, though
 * pisCofins and totais reuse theirs from step to step.
 */
#include "core/notas/CalculoImpostos.h"

#include <QtTest>

#include <array>
#include <map>

using namespace CalculoImpostos;

namespace {

// Turns a literal into a Decimal. The parse result is dereferenced without a check, so the text
// must be a well-formed number with a dot as decimal separator.
Decimal d(const char *texto)
{
    return *Decimal::parseXml(QLatin1String(texto));
}
QString t2(const Decimal &v)
{
    return v.toXml(2);
}

} // namespace

// Lets QVariant carry a Campo, which addColumn and QFETCH need for the test tables. The macro has
// to stand outside any namespace, after the type is complete.
Q_DECLARE_METATYPE(CalculoImpostos::Campo)

class TestCalculoImpostos : public QObject {
    Q_OBJECT
private slots:
    // The form's rules, one row per control left; every value to the cent.
    void item_data()
    {
        // Column names and types must match the QFETCH lines in item(), which look a column up by
        // its name and check its type.
        QTest::addColumn<Campo>("campo");
        // item() reads these nine parts by position, so a part added anywhere but at the end
        // shifts every row. In form fields, vp is valorUnitario, dv valorDesconto, dr percDesconto
        // and net valorUnitCom; the last part is 1 for situation 202.
        QTest::addColumn<QString>("entrada");  // vp;q;dv;dr;net;base;aliq;valor;202
        QTest::addColumn<QString>("esperado"); // dv;dr;net;subtotal;aliq;valor
        QTest::addColumn<bool>("avisa");

        // The discount is taken on the whole line: 10% of 30.00 is 3.00, and the net unit price is
        // 10.00 less 3.00 / 3, which is 9.00.
        QTest::newRow("rate left: 10% of 3 x 10.00") << Campo::PercDesconto << "10;3;0;10;0;0;0;0;0"
                                                     << "3.00;10.00;9.00;30.00;0.00;0.00" << false;
        // Here the rate is derived: 1.00 / 30.00 is 3.33%. The net price comes from the value, 10
        // - 1/3 = 9.67.
        QTest::newRow("value left: 1.00 of 3 x 10.00 gives 3.33%") << Campo::ValorDesconto << "10;3;1;0;0;0;0;0;0"
                                                                   << "1.00;3.33;9.67;30.00;0.00;0.00" << false;
        // The subtotal uses the price as typed, 12.345 x 2 = 24.69. Starting from the rounded net
        // price, 12.35 x 2 would give 24.70.
        QTest::newRow("unit price left without discount: net is the price")
            << Campo::ValorUnitario << "12.345;2;0;0;0;0;0;0;0"
            << "0.00;0.00;12.35;24.69;0.00;0.00" << false;
        // The discount in money stays at 1.00 when the price changes. The old 3.33% no longer fits
        // a line of 60.00 and becomes 1 / 60 = 1.67%, with a net price of 20 - 1/3 = 19.67.
        QTest::newRow("unit price left with a discount: rate follows the value")
            << Campo::ValorUnitario << "20;3;1;3.33;0;0;0;0;0"
            << "1.00;1.67;19.67;60.00;0.00;0.00" << false;
        // The same rule for the quantity: 2.00 of 40.00 is 5%, replacing the 3% typed, and each
        // unit bears 0.50 of it.
        QTest::newRow("quantity left with a discount") << Campo::Quantidade << "10;4;2;3;0;0;0;0;0"
                                                       << "2.00;5.00;9.50;40.00;0.00;0.00" << false;
        // The base of 100.00 is used as typed even though the subtotal is 30.00. The net price
        // stays at its input of 0.00, because leaving a tax control does not work it out again.
        QTest::newRow("icms rate left: 18% of 100.00") << Campo::AliquotaIcms << "10;3;0;0;0;100;18;0;0"
                                                       << "0.00;0.00;0.00;30.00;18.00;18.00" << false;
        // The value typed wins over the old rate: 20.00 / 100.00 replaces 18% with 20%.
        QTest::newRow("icms value left: 20.00 of 100.00 is 20%") << Campo::ValorIcms << "10;3;0;0;0;100;18;20;0"
                                                                 << "0.00;0.00;0.00;30.00;20.00;20.00" << false;
        // Under 202 the rate and the value are independent, so 18% of 100.00 does not overwrite
        // the 5.00 typed.
        QTest::newRow("icms rate left under 202: value kept") << Campo::AliquotaIcms << "10;3;0;0;0;100;18;5;1"
                                                              << "0.00;0.00;0.00;30.00;18.00;5.00" << false;
        // The other direction of the same rule: 20.00 of 100.00 would be 20%, yet the rate stays
        // at 18%.
        QTest::newRow("icms value left under 202: rate kept") << Campo::ValorIcms << "10;3;0;0;0;100;18;20;1"
                                                              << "0.00;0.00;0.00;30.00;18.00;20.00" << false;
        // A rate cannot be derived by dividing by a base of zero, so the 7% stays, the value is
        // accepted as typed and no warning is given.
        QTest::newRow("icms value left with no base: rate kept") << Campo::ValorIcms << "10;3;0;0;0;0;7;20;0"
                                                                 << "0.00;0.00;0.00;30.00;7.00;20.00" << false;
        // 0.25 x 18 / 100 is exactly 0.045, a tie. Rounding half to even would give 0.04.
        QTest::newRow("icms rate rounds half away from zero") << Campo::AliquotaIcms << "1;1;0;0;0;0.25;18;0;0"
                                                              << "0.00;0.00;0.00;1.00;18.00;0.05" << false;
        // The line is worth 0.00, so no percentage can express a discount of 1.00. The form gets a
        // warning while both the value and the old 4% stay as they were.
        QTest::newRow("discount value on a zero price is refused, rate kept")
            << Campo::ValorDesconto << "0;3;1;4;0;0;0;0;0"
            << "1.00;4.00;0.00;0.00;0.00;0.00" << true;
        // A discount of zero needs no division, so the zero price is no obstacle: the rate becomes
        // 0 and there is no warning.
        QTest::newRow("discount value 0 on a zero price clears the rate") << Campo::ValorDesconto << "0;3;0;4;0;0;0;0;0"
                                                                          << "0.00;0.00;0.00;0.00;0.00;0.00" << false;
        // With quantity 0 there is no unit to spread the 1.00 over. The net price falls back to
        // the full 10.00, and value and rate are left alone.
        QTest::newRow("quantity 0 with a discount in force is reported") << Campo::Quantidade << "10;0;1;5;0;0;0;0;0"
                                                                         << "1.00;5.00;10.00;0.00;0.00;0.00" << true;
        // Cutting the price to 0.12 before multiplying would make the subtotal 120.00 instead of
        // 123.45. The net price is the one that is shown in cents.
        QTest::newRow("price with five decimals: kept whole") << Campo::ValorUnitario << "0.12345;1000;0;0;0;0;0;0;0"
                                                              << "0.00;0.00;0.12;123.45;0.00;0.00" << false;
        // The product is 123.4567891, rounded to 123.46 only at the end, so all ten decimals of
        // the price take part.
        QTest::newRow("price with ten decimals") << Campo::ValorUnitario << "0.1234567891;1000;0;0;0;0;0;0;0"
                                                 << "0.00;0.00;0.12;123.46;0.00;0.00" << false;
        // The net price rounds to 0.13, but the subtotal still comes from 0.125; 0.13 x 1000 would
        // be 130.00.
        QTest::newRow("price with three decimals: subtotal rounded once")
            << Campo::Quantidade << "0.125;1000;0;0;0;0;0;0;0"
            << "0.00;0.00;0.13;125.00;0.00;0.00" << false;
        // 2.5 x 1.333 = 3.3325 gives 3.33. The net price of 7.00 does not match the price of 2.5
        // and is still left untouched.
        QTest::newRow("other control: only the subtotal") << Campo::Outro << "2.5;1.333;0;0;7;0;0;0;0"
                                                          << "0.00;0.00;7.00;3.33;0.00;0.00" << false;
    }
    void item()
    {
        QFETCH(Campo, campo);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QFETCH(bool, avisa);
        const QStringList e = entrada.split(QLatin1Char(';'));
        // The subtotal and the IPI, PIS and COFINS fields are not filled here, so the tax bases
        // have no earlier item value to follow in these rows.
        FormularioItem f;
        f.valorUnitario = *Decimal::parseXml(e[0]);
        f.quantidade = *Decimal::parseXml(e[1]);
        f.valorDesconto = *Decimal::parseXml(e[2]);
        f.percDesconto = *Decimal::parseXml(e[3]);
        f.valorUnitCom = *Decimal::parseXml(e[4]);
        f.baseIcms = *Decimal::parseXml(e[5]);
        f.aliquotaIcms = *Decimal::parseXml(e[6]);
        f.valorIcms = *Decimal::parseXml(e[7]);
        f.situacao202 = e[8] == QLatin1String("1");
        // Changes f in place, so the comparison below reads the results from the same object that
        // held the input.
        const QString aviso = calcularItem(f, campo);
        // Checks whether there is a warning, not its wording. The figures are compared for refused
        // entries too, since those must leave defined values behind.
        QCOMPARE(!aviso.isEmpty(), avisa);
        // The order must follow the esperado column. A single joined text shows all six figures in
        // one failure message.
        const QString obtido = QStringList{t2(f.valorDesconto), t2(f.percDesconto), t2(f.valorUnitCom),
                                           t2(f.subtotal),      t2(f.aliquotaIcms), t2(f.valorIcms)}
                                   .join(QLatin1Char(';'));
        QCOMPARE(obtido, esperado);
    }

    // A quantity or price corrected after the bases were typed: the ICMS,
    // IPI, PIS and COFINS bases go with the item's value, and each value
    // with its rate (ICMS 18%, IPI 5%, PIS 1,65%, COFINS 7,6%).
    void basesSeguemOValor_data()
    {
        QTest::addColumn<Campo>("campo");
        // The fourth part is the subtotal before the edit. Together with the bases column it
        // describes the form as it stood when the control was left.
        QTest::addColumn<QString>("entrada");  // vp;q;dv;subtotal before;202
        QTest::addColumn<QString>("bases");    // icms;ipi;pis;cofins before
        QTest::addColumn<QString>("esperado"); // subtotal | bases | values
        // The old subtotal of 60 becomes 90, so each base grows by 90 / 60. PIS is 1.65% of 90.00
        // = 1.485, rounded to 1.49.
        QTest::newRow("quantity 2 -> 3, bases of the item value")
            << Campo::Quantidade << "30;3;0;60;0"
            << "60;60;60;60"
            << "90.00|90.00;90.00;90.00;90.00|16.20;4.50;1.49;6.84";
        // PIS shows that the value is worked out from the new base: 1.65% of 60.00 is 0.99, not
        // the rounded 1.49 of the larger base scaled down.
        QTest::newRow("quantity 3 -> 2, bases back down") << Campo::Quantidade << "30;2;0;90;0"
                                                          << "90;90;90;90"
                                                          << "60.00|60.00;60.00;60.00;60.00|10.80;3.00;0.99;4.56";
        // ICMS, PIS and COFINS follow the value after discount, from 60 - 6 = 54 to 90 - 6 = 84.
        // The IPI base follows the full subtotal, from 60 to 90; scaling it by 84 / 54 would give
        // 93.33.
        QTest::newRow("bases of the value less the discount") << Campo::Quantidade << "30;3;6;60;0"
                                                              << "54;60;54;54"
                                                              << "90.00|84.00;90.00;84.00;84.00|15.12;4.50;1.39;6.38";
        // The ICMS base was 24 of 60, or 40%, and stays 40% of the new value: 36 of 90. An IPI
        // base of 0 stays 0, so an untaxed item does not become taxed.
        QTest::newRow("a reduced base keeps its share") << Campo::Quantidade << "30;3;0;60;0"
                                                        << "24;0;60;60"
                                                        << "90.00|36.00;0.00;90.00;90.00|6.48;0.00;1.49;6.84";
        // The price takes the same path as the quantity: 40 x 2 = 80 replaces 60 in all four
        // bases.
        QTest::newRow("unit price corrected") << Campo::ValorUnitario << "40;2;0;60;0"
                                              << "60;60;60;60"
                                              << "80.00|80.00;80.00;80.00;80.00|14.40;4.00;1.32;6.08";
        // Only the ICMS base keeps its 60.00 under 202; PIS and COFINS still move to 90.00 with
        // the item.
        QTest::newRow("202: the ICMS is not the item's") << Campo::Quantidade << "30;3;0;60;1"
                                                         << "60;0;60;60"
                                                         << "90.00|60.00;0.00;90.00;90.00|10.80;0.00;1.49;6.84";
        // With an old subtotal of 0 there is no proportion to apply, so the bases of 50 stay and
        // the taxes are figured on them.
        QTest::newRow("no item value before: bases as typed") << Campo::Quantidade << "30;3;0;0;0"
                                                              << "50;50;50;50"
                                                              << "90.00|50.00;50.00;50.00;50.00|9.00;2.50;0.83;3.80";
        // 30 x 2.3456 = 70.368 is rounded to 70.37, and the bases take that rounded figure. ICMS
        // is then 18% of 70.37 = 12.6666, or 12.67.
        QTest::newRow("quantity with four decimals") << Campo::Quantidade << "30;2.3456;0;60;0"
                                                     << "60;60;60;60"
                                                     << "70.37|70.37;70.37;70.37;70.37|12.67;3.52;1.16;5.35";
        // The subtotal is still brought up to 90.00, but only a change of price or quantity moves
        // the bases. Leaving a rate must not overwrite a base typed by hand.
        QTest::newRow("another field left: bases as typed") << Campo::AliquotaPis << "30;3;0;60;0"
                                                            << "60;60;60;60"
                                                            << "90.00|60.00;60.00;60.00;60.00|10.80;3.00;0.99;4.56";
    }
    void basesSeguemOValor()
    {
        QFETCH(Campo, campo);
        QFETCH(QString, entrada);
        QFETCH(QString, bases);
        QFETCH(QString, esperado);
        const QStringList e = entrada.split(QLatin1Char(';'));
        const QStringList b = bases.split(QLatin1Char(';'));
        FormularioItem f;
        f.valorUnitario = *Decimal::parseXml(e[0]);
        f.quantidade = *Decimal::parseXml(e[1]);
        f.valorDesconto = *Decimal::parseXml(e[2]);
        // Must hold the old subtotal when calcularItem runs: the call needs it to measure how far
        // the item's value moved, and then replaces it.
        f.subtotal = *Decimal::parseXml(e[3]);
        f.situacao202 = e[4] == QLatin1String("1");
        // These pointers refer to f itself, so the loop fills the object that is calculated later.
        // The order icms, ipi, pis, cofins must match both the bases column and the rates below.
        const std::array<std::pair<Decimal *, Decimal *>, 4> tributos = {{{&f.baseIcms, &f.aliquotaIcms},
                                                                          {&f.baseIpi, &f.aliquotaIpi},
                                                                          {&f.basePis, &f.aliquotaPis},
                                                                          {&f.baseCofins, &f.aliquotaCofins}}};
        const char *const aliquotas[] = {"18", "5", "1.65", "7.6"};
        for (size_t k = 0; k < tributos.size(); ++k) {
            *tributos[k].first = *Decimal::parseXml(b[qsizetype(k)]);
            *tributos[k].second = d(aliquotas[k]);
        }
        // The values as the form had them, each of its base and rate.
        f.valorIcms = valorImposto(f.baseIcms, f.aliquotaIcms);
        // Starting from values that agree with base and rate means that a row whose bases do not
        // move must come back with the same taxes.
        f.valorIpi = valorImposto(f.baseIpi, f.aliquotaIpi);
        f.valorPis = valorImposto(f.basePis, f.aliquotaPis);
        f.valorCofins = valorImposto(f.baseCofins, f.aliquotaCofins);
        // No row of this table expects a warning, so one fails the run before the figures are
        // compared.
        QVERIFY(calcularItem(f, campo).isEmpty());
        // Three groups divided by bars, in the layout of the esperado column: subtotal, then
        // bases, then values.
        const QString obtido =
            t2(f.subtotal) + QLatin1Char('|') +
            QStringList{t2(f.baseIcms), t2(f.baseIpi), t2(f.basePis), t2(f.baseCofins)}.join(QLatin1Char(';')) +
            QLatin1Char('|') +
            QStringList{t2(f.valorIcms), t2(f.valorIpi), t2(f.valorPis), t2(f.valorCofins)}.join(QLatin1Char(';'));
        QCOMPARE(obtido, esperado);
    }

    void pisCofins()
    {
        // One form is carried through all the steps below, so each call starts from what the one
        // before left and the order of the steps matters.
        FormularioItem f;
        f.quantidade = d("1");
        f.basePis = d("200");
        f.aliquotaPis = d("1.65");
        // Leaving the rate derives the value: 200 x 1.65 / 100 = 3.30.
        QVERIFY(calcularItem(f, Campo::AliquotaPis).isEmpty());
        QCOMPARE(t2(f.valorPis), QStringLiteral("3.30"));
        f.valorPis = d("4");
        // Leaving the value goes the other way. 4.00 does not agree with 1.65% of 200, so the rate
        // becomes 4 / 200 = 2%.
        QVERIFY(calcularItem(f, Campo::ValorPis).isEmpty());
        QCOMPARE(t2(f.aliquotaPis), QStringLiteral("2.00"));
        f.baseCofins = d("333.33");
        f.aliquotaCofins = d("7.6");
        // 333.33 x 7.6 / 100 = 25.33308, which rounds to 25.33.
        QVERIFY(calcularItem(f, Campo::AliquotaCofins).isEmpty());
        QCOMPARE(t2(f.valorCofins), QStringLiteral("25.33"));
        // Clears the base while the rate of 7.6 from the step above is still in the form; the last
        // check depends on that leftover.
        f.baseCofins = Decimal();
        f.valorCofins = d("9");
        QVERIFY(calcularItem(f, Campo::ValorCofins).isEmpty());
        QCOMPARE(t2(f.aliquotaCofins), QStringLiteral("7.60")); // no base: the rate stays
    }

    // Each tax is base x rate / 100 rounded once; a rate keeps the places it
    // was typed with, and a value that agrees with it never rounds it again.
    void aliquotas_data()
    {
        // Must be one of the four keys of the map in aliquotas(); another text makes its at()
        // throw.
        QTest::addColumn<QString>("tributo"); // icms, ipi, pis, cofins
        QTest::addColumn<Campo>("campo");
        QTest::addColumn<QString>("entrada");  // base;rate;value
        // Four places for the rate, so that a change too small to show in two places still fails
        // the row.
        QTest::addColumn<QString>("esperado"); // rate (4 places);value

        // 7.23 x 4 / 100 = 0.2892, rounded to 0.29. The next row feeds that rounded value back.
        QTest::newRow("4% of 7.23: rate left") << "icms" << Campo::AliquotaIcms << "7.23;4;0"
                                               << "4.0000;0.29";
        // Dividing back, 0.29 / 7.23 would turn the 4% into 4.0111%. The rate stays because 0.29
        // is already what 4% gives after rounding.
        QTest::newRow("4% of 7.23: its value left keeps 4%") << "icms" << Campo::ValorIcms << "7.23;4;0.29"
                                                             << "4.0000;0.29";
        // 4% of 0.10 is 0.004, shown as 0.00. Deriving the rate from that zero would wipe out the
        // 4%.
        QTest::newRow("4% of 0.10: value 0.00 left keeps 4%") << "icms" << Campo::ValorIcms << "0.10;4;0"
                                                              << "4.0000;0.00";
        QTest::newRow("4% of 12.37") << "icms" << Campo::AliquotaIcms << "12.37;4;0"
                                     << "4.0000;0.49";
        QTest::newRow("17.5% of 0.10: 0.0175 is 0.02") << "icms" << Campo::AliquotaIcms << "0.10;17.5;0"
                                                       << "17.5000;0.02";
        // 1000 x 1.6533% = 16.533 gives 16.53; a rate cut to 1.65 would give 16.50.
        QTest::newRow("four-decimal rate kept") << "icms" << Campo::AliquotaIcms << "1000;1.6533;0"
                                                << "1.6533;16.53";
        // 0.30 is not what 4% gives, so the rate is derived: 0.30 / 7.23 = 4.14937...%, kept as
        // 4.1494.
        QTest::newRow("another value gives its rate to four places") << "icms" << Campo::ValorIcms << "7.23;4;0.30"
                                                                     << "4.1494;0.30";
        // Leaving the base works like leaving the rate: the value is figured again, 250 x 12% =
        // 30.00, and the rate stays.
        QTest::newRow("base left with a rate in force") << "icms" << Campo::BaseIcms << "250;12;0"
                                                        << "12.0000;30.00";
        QTest::newRow("IPI rate left: 5% of 100") << "ipi" << Campo::AliquotaIpi << "100;5;0"
                                                  << "5.0000;5.00";
        // 33.33 x 6.5% = 2.16645 rounds up to 2.17, which as a rate would be about 6.51%; the next
        // row checks that 6.5 survives it.
        QTest::newRow("IPI base left after the rate") << "ipi" << Campo::BaseIpi << "33.33;6.5;0"
                                                      << "6.5000;2.17";
        QTest::newRow("IPI value left keeps its rate") << "ipi" << Campo::ValorIpi << "33.33;6.5;2.17"
                                                       << "6.5000;2.17";
        // The old 6.5% would give 13.00, so the typed 15.00 sets a new rate of 15 / 200 = 7.5%.
        QTest::newRow("IPI value left gives a rate") << "ipi" << Campo::ValorIpi << "200;6.5;15"
                                                     << "7.5000;15.00";
        QTest::newRow("PIS 0.65% of 123.45") << "pis" << Campo::AliquotaPis << "123.45;0.65;0"
                                             << "0.6500;0.80";
        // 0.80 / 123.45 would be about 0.648%, but 0.80 agrees with 0.65% after rounding and the
        // typed rate is kept.
        QTest::newRow("PIS value left keeps 0.65%") << "pis" << Campo::ValorPis << "123.45;0.65;0.80"
                                                    << "0.6500;0.80";
        QTest::newRow("PIS base left") << "pis" << Campo::BasePis << "99.99;1.65;0"
                                       << "1.6500;1.65";
        QTest::newRow("COFINS 7.6% of 5.55") << "cofins" << Campo::AliquotaCofins << "5.55;7.6;0"
                                             << "7.6000;0.42";
        // 3% of 2.50 is 0.075, a tie rounded up to 0.08. Taken back as a rate, 0.08 would be 3.2%.
        QTest::newRow("COFINS value left keeps 3%") << "cofins" << Campo::ValorCofins << "2.5;3;0.08"
                                                    << "3.0000;0.08";
    }
    void aliquotas()
    {
        QFETCH(QString, tributo);
        QFETCH(Campo, campo);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        const QStringList e = entrada.split(QLatin1Char(';'));
        FormularioItem f;
        f.quantidade = d("1");
        // Gives each tax its base, rate and value as pointers into f, in the order of the entrada
        // column, so one test body serves all four taxes.
        const std::map<QString, std::array<Decimal *, 3>> campos{
            {QStringLiteral("icms"), {&f.baseIcms, &f.aliquotaIcms, &f.valorIcms}},
            {QStringLiteral("ipi"), {&f.baseIpi, &f.aliquotaIpi, &f.valorIpi}},
            {QStringLiteral("pis"), {&f.basePis, &f.aliquotaPis, &f.valorPis}},
            {QStringLiteral("cofins"), {&f.baseCofins, &f.aliquotaCofins, &f.valorCofins}},
        };
        const std::array<Decimal *, 3> &c = campos.at(tributo);
        for (int i = 0; i < 3; ++i)
            *c[size_t(i)] = *Decimal::parseXml(e[i]);
        QVERIFY(calcularItem(f, campo).isEmpty());
        QCOMPARE(c[1]->toXml(4) + QLatin1Char(';') + c[2]->toXml(2), esperado);
        // The value always agrees with base x rate within the authority's cent.
        const Decimal diferenca = *c[2] - valorImposto(*c[0], *c[1]);
        // One cent either way is allowed because a rate derived from a typed value is itself
        // rounded, and multiplying back need not hit the same cent.
        QVERIFY(diferenca <= Decimal(1, 2) && diferenca >= Decimal(-1, 2));
    }

    // The summary counts each item's ICMS and ST as the document does, and the
    // invoice total adds every ST the document adds.
    void totaisComSt_data()
    {
        QTest::addColumn<QString>("situacao");
        // In this column and the next, -1 stands for no mode given.
        QTest::addColumn<int>("modBC");
        QTest::addColumn<int>("modBCST");
        QTest::addColumn<QString>("esperado"); // vBC;vICMS;vBCST;vST;vNF

        // Each item: 100.00, own ICMS 100.00/18.00, ST 140.00/7.20.
        QTest::newRow("CST 00: own only") << "00" << 3 << -1 << "100.00;18.00;0.00;0.00;100.00";
        // The ST is added to the invoice total, 100.00 + 7.20. The item's own ICMS of 18.00 is
        // only reported, being already within the price.
        QTest::newRow("CST 10: own and ST") << "10" << 3 << 4 << "100.00;18.00;140.00;7.20;107.20";
        // The item still carries 100.00 and 18.00 as own ICMS; under 202 they are left out of the
        // sums rather than expected to be zero.
        QTest::newRow("CSOSN 202: ST only") << "202" << -1 << 4 << "0.00;0.00;140.00;7.20;107.20";
        QTest::newRow("CSOSN 101: the credit is no ICMS") << "101" << -1 << -1 << "0.00;0.00;0.00;0.00;100.00";
        // For 900 the modes decide: this row and the next two have the same amounts, and each part
        // counts only when its mode is given.
        QTest::newRow("CSOSN 900 with both modes") << "900" << 3 << 4 << "100.00;18.00;140.00;7.20;107.20";
        QTest::newRow("CSOSN 900 without an ST mode") << "900" << 3 << -1 << "100.00;18.00;0.00;0.00;100.00";
        QTest::newRow("CSOSN 900 without modes") << "900" << -1 << -1 << "0.00;0.00;0.00;0.00;100.00";
    }
    void totaisComSt()
    {
        QFETCH(QString, situacao);
        QFETCH(int, modBC);
        QFETCH(int, modBCST);
        QFETCH(QString, esperado);
        // All rows use the same amounts, so a difference in the totals comes from the situation
        // and the modes alone.
        ValoresItem i;
        i.situacaoIcms = situacao;
        i.modalidadeIcms = modBC;
        i.modalidadeIcmsSt = modBCST;
        i.subtotal = d("100");
        i.baseIcms = d("100");
        i.valorIcms = d("18");
        i.baseIcmsSt = d("140");
        i.valorIcmsSt = d("7.2");
        const TotaisNota t = calcularTotais({i}, Decimal());
        // The list is built inside parentheses because QCOMPARE is a macro: commas within bare
        // braces would be taken as separators between its arguments.
        QCOMPARE(
            QStringList({t2(t.baseIcms), t2(t.totalIcms), t2(t.baseIcmsSt), t2(t.totalIcmsSt), t2(t.valorTotalNota)})
                .join(QLatin1Char(';')),
            esperado);
    }

    // The total of the page is the document's vNF: products - discount -
    // relieved ICMS + ST + FCP-ST + freight + insurance + other + II + IPI +
    // returned IPI.
    void totalDaPaginaComoONF()
    {
        // This item takes both the own and the ST path. Its base of 240 is 250.40 less the
        // discount of 10.40, and its own 28.80 must not appear in the total.
        ValoresItem a;
        a.situacaoIcms = QStringLiteral("10");
        a.modalidadeIcms = 3;
        a.modalidadeIcmsSt = 4;
        a.subtotal = d("250.40");
        a.valorDesconto = d("10.40");
        a.baseIcms = d("240");
        a.valorIcms = d("28.80");
        a.baseIcmsSt = d("324");
        a.valorIcmsSt = d("10.08");
        a.valorIpi = d("12.52");
        a.valorOutros = d("3");
        // The second item brings the import tax and an own ICMS of one cent, so the sums run over
        // items with different parts filled.
        ValoresItem b;
        b.situacaoIcms = QStringLiteral("00");
        b.modalidadeIcms = 3;
        b.subtotal = d("0.35");
        b.baseIcms = d("0.35");
        b.valorIcms = d("0.01"); // 4% of 0.35
        b.valorII = d("1.11");
        // Values that belong to the invoice as a whole and to no item. Other tests pass the bare
        // freight in this place instead.
        ValoresDaNota nota;
        nota.frete = d("15");
        nota.seguro = d("2");
        nota.icmsDesonerado = d("0.5");
        nota.fcpSt = d("0.2");
        nota.ipiDevolvido = d("0.3");
        const TotaisNota t = calcularTotais({a, b}, nota);
        // 250.75 - 10.40 - 0.50 + 10.08 + 0.20 + 15 + 2 + 3 + 1.11 + 12.52 + 0.30
        QCOMPARE(t2(t.valorTotalNota), QStringLiteral("284.06"));
    }

    // Freight 10.00 and one item of 100.00 with IPI 5.00, discount 2.00 and
    // other expenses 1.00 make 114.00; the ICMS and ST totals split by 202.
    void totais()
    {
        // No mode is set on this item, yet its own ICMS is expected in the totals, because
        // situation 00 counts it regardless.
        ValoresItem a;
        a.situacaoIcms = QStringLiteral("00");
        a.subtotal = d("100");
        a.valorIpi = d("5");
        a.baseIpi = d("100");
        a.valorDesconto = d("2");
        a.valorOutros = d("1");
        a.baseIcms = d("100");
        a.valorIcms = d("18");
        a.baseIcmsSt = d("50"); // not a 202 item: its ST is not counted
        a.valorIcmsSt = d("9");
        // Adds up as 100 + 10 + 5 + 1 - 2 = 114.00.
        TotaisNota t = calcularTotais({a}, d("10"));
        QCOMPARE(t2(t.valorTotalNota), QStringLiteral("114.00"));
        QCOMPARE(t2(t.valorTotalProdutos), QStringLiteral("100.00"));
        QCOMPARE(t2(t.baseIcms), QStringLiteral("100.00"));
        QCOMPARE(t2(t.totalIcms), QStringLiteral("18.00"));
        QVERIFY(t.baseIcmsSt.isZero() && t.totalIcmsSt.isZero());
        QCOMPARE(t2(t.outrasDespesas), QStringLiteral("1.00"));

        ValoresItem st;
        st.situacaoIcms = QStringLiteral("202");
        st.subtotal = d("50");
        st.baseIcms = d("50"); // a 202 item's own ICMS is not counted
        st.valorIcms = d("9");
        // The third decimals tell two ways of adding apart. ST and import tax rounded first are
        // 10.80 and 3.33 and lead to 178.13; left as 10.804 and 3.333 they would give 178.137,
        // shown as 178.14.
        st.baseIcmsSt = d("60.005");
        st.valorIcmsSt = d("10.804");
        st.valorII = d("3.333");
        st.valorPis = d("0.825");
        st.valorCofins = d("3.8");
        st.valorTotTrib = d("12.5");
        // The first item is summed again beside the 202 item. Its own ICMS totals must stay at
        // 100.00 and 18.00, and the ST totals must come from the second item alone.
        t = calcularTotais({a, st}, d("10"));
        QCOMPARE(t2(t.baseIcms), QStringLiteral("100.00"));
        QCOMPARE(t2(t.totalIcms), QStringLiteral("18.00"));
        QCOMPARE(t2(t.baseIcmsSt), QStringLiteral("60.01"));
        QCOMPARE(t2(t.totalIcmsSt), QStringLiteral("10.80"));
        QCOMPARE(t2(t.totalII), QStringLiteral("3.33"));
        QCOMPARE(t2(t.totalPis), QStringLiteral("0.83"));
        QCOMPARE(t2(t.totalCofins), QStringLiteral("3.80"));
        QCOMPARE(t2(t.totalTributos), QStringLiteral("12.50"));
        // The invoice total is made of the totals as shown (and as the
        // document declares them): 150 + 10 + 5 + 10.80 + 3.33 - 2 + 1.00.
        QCOMPARE(t2(t.valorTotalNota), QStringLiteral("178.13"));

        // An invoice without items is valid input and totals zero; the next check shows that
        // freight alone still makes a total.
        t = calcularTotais({}, Decimal());
        QVERIFY(t.valorTotalNota.isZero() && t.valorTotalProdutos.isZero());
        QCOMPARE(t2(calcularTotais({}, d("7.5")).valorTotalNota), QStringLiteral("7.50"));
    }

    // The invoice's own values enter its total as the authority's formula says.
    void totalComValoresDaNota()
    {
        ValoresItem i;
        i.situacaoIcms = QStringLiteral("202");
        i.subtotal = d("100");
        i.valorIcmsSt = d("4");
        i.valorDesconto = d("3");
        ValoresDaNota nota;
        nota.frete = d("10");
        nota.seguro = d("2.5");
        nota.icmsDesonerado = d("1.25");
        nota.fcpSt = d("0.5");
        nota.ipiDevolvido = d("0.75");
        // 100 - 3 - 1.25 + 4 + 0.50 + 10 + 2.50 + 0.75
        QCOMPARE(t2(calcularTotais({i}, nota).valorTotalNota), QStringLiteral("113.50"));

        // Calls the formula directly with the parts already summed. Products and discount are
        // rounded before adding, 1000.00 - 10.01, which ends in 1032.99; the raw figures would
        // come to 1032.999 and show 1033.00.
        ParcelasTotalNota p;
        p.produtos = d("1000.004");
        p.desconto = d("10.005");
        p.icmsDesonerado = d("1");
        p.icmsSt = d("2");
        p.fcpSt = d("3");
        p.frete = d("4");
        p.seguro = d("5");
        p.outras = d("6");
        p.ii = d("7");
        p.ipi = d("8");
        p.ipiDevolvido = d("9");
        // 1000.00 - 10.01 - 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9
        QCOMPARE(t2(valorTotalNota(p)), QStringLiteral("1032.99"));
    }

    // Shares by weight, exact to the cent, the remainder on the largest weight.
    void ratear_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("esperado");
        // The weights add up to 175: 10 x 100 / 175 = 5.714, then 2.857 and 1.429. The rounded
        // shares already make 10.00.
        QTest::newRow("by weight, nothing left") << "10"
                                                 << "100;50;25"
                                                 << "5.71;2.86;1.43";
        // Each share is 0.0333, so three times 0.03 leaves one cent. With equal weights the first
        // item counts as the largest and takes it.
        QTest::newRow("a cent left goes to the largest") << "0.10"
                                                         << "10;10;10"
                                                         << "0.04;0.03;0.03";
        // 0.02 / 3 rounds up to 0.01 for each. The other two items use up the total, and the first
        // is left with 0.00.
        QTest::newRow("a cent too many is given back by the largest") << "0.02"
                                                                      << "10;10;10"
                                                                      << "0.00;0.01;0.01";
        QTest::newRow("largest not first") << "1"
                                           << "1;2;1"
                                           << "0.25;0.50;0.25";
        QTest::newRow("first of equal largest") << "1"
                                                << "3;1;3"
                                                << "0.43;0.14;0.43";
        QTest::newRow("weight 0 gets nothing") << "5"
                                               << "50;0"
                                               << "5.00;0.00";
        // A weight sum of zero cannot be divided by, so the items count as equal: 0.33 each, and
        // the cent left goes to the first.
        QTest::newRow("no weight: split evenly") << "1"
                                                 << "0;0;0"
                                                 << "0.34;0.33;0.33";
        // The weights are summed after the negative one is set to 0. Summing them raw would give 0
        // and lead to an even split.
        QTest::newRow("negative weight counts as 0") << "3"
                                                     << "-10;10"
                                                     << "0.00;3.00";
        // 0.015 becomes 0.02 before it is shared, so the shares add up to a whole number of cents.
        QTest::newRow("total rounded to cents first") << "0.015"
                                                      << "1;1"
                                                      << "0.01;0.01";
        QTest::newRow("zero total") << "0"
                                    << "3;4"
                                    << "0.00;0.00";
        // Same figures as the first row with the sign turned, so the rounding is symmetric about
        // zero.
        QTest::newRow("negative total mirrored") << "-10"
                                                 << "100;50;25"
                                                 << "-5.71;-2.86;-1.43";
        QTest::newRow("one item takes all") << "12.34"
                                            << "0.01"
                                            << "12.34";
        // The total of 5 has nowhere to go and the result is an empty list; the sum check in
        // ratear() is skipped for this case.
        QTest::newRow("no items") << "5"
                                  << ""
                                  << "";
        // 0.07 / 10 rounds to 0.01 for each of the nine others, 0.09 in all:
        // the shares are cut down to 0.00 and the largest keeps the total.
        QTest::newRow("rounding up passing the total: cut down instead")
            << "0.07"
            << "1;1;1;1;1;1;1;1;1;1"
            << "0.07;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00";
        // 0.25 / 26 rounds to 0.01 for each of the 24 others: the largest
        // keeps the one cent left, less than its own share.
        QTest::newRow("the largest gives back what rounding up took")
            << "0.25"
            << "2" + QString(";1").repeated(24) << "0.01" + QString(";0.01").repeated(24);
        // The largest freight and item values the layout allows: total x weight
        // is far beyond 64 bits and must not overflow on the way to each share.
        QTest::newRow("largest amounts of the layout") << "9999999999999.99"
                                                       << "9999999999999.99;3333333333333.33;0.01"
                                                       << "7499999999999.98;2500000000000.00;0.01";
    }
    void ratear()
    {
        QFETCH(QString, total);
        QFETCH(QString, pesos);
        QFETCH(QString, esperado);
        std::vector<Decimal> w;
        // Skipping empty parts makes an empty text mean no weights. Without it the split would
        // yield one empty string to parse.
        for (const QString &p : pesos.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            w.push_back(*Decimal::parseXml(p));
        // The namespace must be written out, because inside this class the plain name finds the
        // test slot instead.
        const std::vector<Decimal> partes = CalculoImpostos::ratear(*Decimal::parseXml(total), w);
        QStringList obtido;
        Decimal soma;
        for (const Decimal &p : partes) {
            obtido << t2(p);
            soma = soma + p;
        }
        QCOMPARE(obtido.join(QLatin1Char(';')), esperado);
        // Besides the single shares, their sum must equal the total rounded to cents, so no cent
        // is lost or invented.
        if (!w.empty())
            QCOMPARE(t2(soma), t2(arredondar2(*Decimal::parseXml(total))));
    }

    // The invoice's accessory values over its items: "value/discount/other"
    // per item in, "freight/insurance/discount/other" per item out.
    void distribuirAcessorios_data()
    {
        QTest::addColumn<QString>("itens");
        QTest::addColumn<QString>("nota"); // freight/insurance/discount/other
        QTest::addColumn<QString>("esperado");
        // All four amounts use the weights 100, 50 and 25 but are rounded separately: 0.10 gives
        // 0.057, 0.029 and 0.014, shown as 0.06, 0.03 and 0.01.
        QTest::newRow("all four over unequal items") << "100/0/0;50/0/0;25/0/0"
                                                     << "10/1/7/0.1"
                                                     << "5.71/0.57/4.00/0.06;2.86/0.29/2.00/0.03;1.43/0.14/1.00/0.01";
        // Of the discount of 7, the first item already has 2. The other 5 are split 60 to 40 as 3
        // and 2, making 5.00 and 2.00. The other expenses of 1.50 are all the first item's own, so
        // nothing is left to split.
        QTest::newRow("own discount and other kept, the rest split") << "60/2/1.5;40/0/0"
                                                                     << "0/0/7/1.5"
                                                                     << "0.00/0.00/5.00/1.50;0.00/0.00/2.00/0.00";
        // The items' own discounts add up to 3, more than the 1 given for the invoice. The
        // difference is not taken back from them.
        QTest::newRow("a total below the items' own changes nothing") << "60/2/1;40/1/0"
                                                                      << "0/0/1/0"
                                                                      << "0.00/0.00/2.00/1.00;0.00/0.00/1.00/0.00";
        // Own values are rounded to cents on the way out: 0.004 drops to 0.00 and 0.005 rises to
        // 0.01.
        QTest::newRow("own values in cents") << "10/0.004/0.005;10/0/0"
                                             << "0/0/0/0"
                                             << "0.00/0.00/0.00/0.01;0.00/0.00/0.00/0.00";
        // An even split would give the second item 10.00, twice its value. By weight it gets 20 x
        // 5 / 105 = 0.95.
        QTest::newRow("discount larger than one item") << "100/0/0;5/0/0"
                                                       << "0/0/20/0"
                                                       << "0.00/0.00/19.05/0.00;0.00/0.00/0.95/0.00";
        QTest::newRow("bonus item of value 0") << "50/0/0;0/0/0"
                                               << "5/5/0/0"
                                               << "5.00/5.00/0.00/0.00;0.00/0.00/0.00/0.00";
        QTest::newRow("no items") << ""
                                  << "5/5/5/5"
                                  << "";
    }
    void distribuirAcessorios()
    {
        QFETCH(QString, itens);
        QFETCH(QString, nota);
        QFETCH(QString, esperado);
        std::vector<ItemRateio> entrada;
        for (const QString &i : itens.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList v = i.split(QLatin1Char('/'));
            // Filled by position as value, discount, other, so the order in the text must follow
            // the order of the struct's members.
            entrada.push_back({*Decimal::parseXml(v[0]), *Decimal::parseXml(v[1]), *Decimal::parseXml(v[2])});
        }
        const QStringList n = nota.split(QLatin1Char('/'));
        // The four parts are also positional: freight, insurance, discount, other, the same order
        // in which the results are written out below.
        const Acessorios totais{*Decimal::parseXml(n[0]), *Decimal::parseXml(n[1]), *Decimal::parseXml(n[2]),
                                *Decimal::parseXml(n[3])};
        QStringList obtido;
        for (const Acessorios &a : CalculoImpostos::distribuirAcessorios(entrada, totais))
            obtido << QStringList{t2(a.frete), t2(a.seguro), t2(a.desconto), t2(a.outras)}.join(QLatin1Char('/'));
        QCOMPARE(obtido.join(QLatin1Char(';')), esperado);
    }

    // Sums are rounded once, not per item.
    void totaisArredondamUmaVez()
    {
        ValoresItem i;
        i.situacaoIcms = QStringLiteral("00");
        // Three times 0.005 is 0.015, which rounds to 0.02. Rounding each item first would give
        // three cents.
        i.subtotal = d("0.005");
        const TotaisNota t = calcularTotais({i, i, i}, Decimal());
        QCOMPARE(t2(t.valorTotalProdutos), QStringLiteral("0.02"));
        QCOMPARE(t2(t.valorTotalNota), QStringLiteral("0.02"));
    }

    void rotulo_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("localidade");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("brazilian") << "114"
                                   << "pt_BR" << QStringLiteral("Total da Nota: R$ 114,00");
        // The third decimal is rounded away, 1234567.891 to 1.234.567,89, with dots between
        // thousands and a comma before the cents.
        QTest::newRow("brazilian thousands") << "1234567.891"
                                             << "pt_BR" << QStringLiteral("Total da Nota: R$ 1.234.567,89");
        // The locale changes the separators only; the wording and the R$ sign stay the same.
        QTest::newRow("english") << "1234.5"
                                 << "en_US" << QStringLiteral("Total da Nota: R$ 1,234.50");
        // Zero is shown as a dash instead of 0,00. The two spaces on either side are part of the
        // text compared.
        QTest::newRow("zero") << "0"
                              << "pt_BR" << QStringLiteral("Total da Nota: R$  -  ");
    }
    void rotulo()
    {
        QFETCH(QString, total);
        QFETCH(QString, localidade);
        QFETCH(QString, esperado);
        QCOMPARE(rotuloTotalNota(*Decimal::parseXml(total), QLocale(localidade)), esperado);
    }
};

// Starts the tests with a core application and no GUI, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestCalculoImpostos)
#include "tst_calculoimpostos.moc"
