#include "core/notas/CalculoImpostos.h"

#include <QtTest>

using namespace CalculoImpostos;

namespace {

Decimal d(const char *texto) { return *Decimal::parseXml(QLatin1String(texto)); }
QString t2(const Decimal &v) { return v.toXml(2); }

} // namespace

Q_DECLARE_METATYPE(CalculoImpostos::Campo)

class TestCalculoImpostos : public QObject {
    Q_OBJECT
private slots:
    // The form's rules, one row per control left; every value to the cent.
    void item_data()
    {
        QTest::addColumn<Campo>("campo");
        QTest::addColumn<QString>("entrada");   // vp;q;dv;dr;net;base;aliq;valor;202
        QTest::addColumn<QString>("esperado");  // dv;dr;net;subtotal;aliq;valor
        QTest::addColumn<bool>("avisa");

        QTest::newRow("rate left: 10% of 3 x 10.00")
            << Campo::PercDesconto << "10;3;0;10;0;0;0;0;0" << "3.00;10.00;9.00;30.00;0.00;0.00" << false;
        QTest::newRow("value left: 1.00 of 3 x 10.00 gives 3.33%")
            << Campo::ValorDesconto << "10;3;1;0;0;0;0;0;0" << "1.00;3.33;9.67;30.00;0.00;0.00" << false;
        QTest::newRow("unit price left without discount: net is the price")
            << Campo::ValorUnitario << "12.345;2;0;0;0;0;0;0;0" << "0.00;0.00;12.35;24.69;0.00;0.00" << false;
        QTest::newRow("unit price left with a discount: rate follows the value")
            << Campo::ValorUnitario << "20;3;1;3.33;0;0;0;0;0" << "1.00;1.67;19.67;60.00;0.00;0.00" << false;
        QTest::newRow("quantity left with a discount")
            << Campo::Quantidade << "10;4;2;3;0;0;0;0;0" << "2.00;5.00;9.50;40.00;0.00;0.00" << false;
        QTest::newRow("icms rate left: 18% of 100.00")
            << Campo::AliquotaIcms << "10;3;0;0;0;100;18;0;0" << "0.00;0.00;0.00;30.00;18.00;18.00" << false;
        QTest::newRow("icms value left: 20.00 of 100.00 is 20%")
            << Campo::ValorIcms << "10;3;0;0;0;100;18;20;0" << "0.00;0.00;0.00;30.00;20.00;20.00" << false;
        QTest::newRow("icms rate left under 202: value kept")
            << Campo::AliquotaIcms << "10;3;0;0;0;100;18;5;1" << "0.00;0.00;0.00;30.00;18.00;5.00" << false;
        QTest::newRow("icms value left under 202: rate kept")
            << Campo::ValorIcms << "10;3;0;0;0;100;18;20;1" << "0.00;0.00;0.00;30.00;18.00;20.00" << false;
        QTest::newRow("icms value left with no base: rate kept")
            << Campo::ValorIcms << "10;3;0;0;0;0;7;20;0" << "0.00;0.00;0.00;30.00;7.00;20.00" << false;
        QTest::newRow("icms rate rounds half away from zero")
            << Campo::AliquotaIcms << "1;1;0;0;0;0.25;18;0;0" << "0.00;0.00;0.00;1.00;18.00;0.05" << false;
        QTest::newRow("discount value on a zero price is refused, rate kept")
            << Campo::ValorDesconto << "0;3;1;4;0;0;0;0;0" << "1.00;4.00;0.00;0.00;0.00;0.00" << true;
        QTest::newRow("discount value 0 on a zero price clears the rate")
            << Campo::ValorDesconto << "0;3;0;4;0;0;0;0;0" << "0.00;0.00;0.00;0.00;0.00;0.00" << false;
        QTest::newRow("quantity 0 with a discount in force is reported")
            << Campo::Quantidade << "10;0;1;5;0;0;0;0;0" << "1.00;5.00;10.00;0.00;0.00;0.00" << true;
        QTest::newRow("other control: only the subtotal")
            << Campo::Outro << "2.5;1.333;0;0;7;0;0;0;0" << "0.00;0.00;7.00;3.33;0.00;0.00" << false;
    }
    void item()
    {
        QFETCH(Campo, campo);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QFETCH(bool, avisa);
        const QStringList e = entrada.split(QLatin1Char(';'));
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
        const QString aviso = calcularItem(f, campo);
        QCOMPARE(!aviso.isEmpty(), avisa);
        const QString obtido = QStringList{t2(f.valorDesconto), t2(f.percDesconto), t2(f.valorUnitCom), t2(f.subtotal),
                                           t2(f.aliquotaIcms), t2(f.valorIcms)}
                                   .join(QLatin1Char(';'));
        QCOMPARE(obtido, esperado);
    }

    void pisCofins()
    {
        FormularioItem f;
        f.quantidade = d("1");
        f.basePis = d("200");
        f.aliquotaPis = d("1.65");
        QVERIFY(calcularItem(f, Campo::AliquotaPis).isEmpty());
        QCOMPARE(t2(f.valorPis), QStringLiteral("3.30"));
        f.valorPis = d("4");
        QVERIFY(calcularItem(f, Campo::ValorPis).isEmpty());
        QCOMPARE(t2(f.aliquotaPis), QStringLiteral("2.00"));
        f.baseCofins = d("333.33");
        f.aliquotaCofins = d("7.6");
        QVERIFY(calcularItem(f, Campo::AliquotaCofins).isEmpty());
        QCOMPARE(t2(f.valorCofins), QStringLiteral("25.33"));
        f.baseCofins = Decimal();
        f.valorCofins = d("9");
        QVERIFY(calcularItem(f, Campo::ValorCofins).isEmpty());
        QCOMPARE(t2(f.aliquotaCofins), QStringLiteral("7.60"));  // no base: the rate stays
    }

    // Freight 10.00 and one item of 100.00 with IPI 5.00, discount 2.00 and
    // other expenses 1.00 make 114.00; the ICMS and ST totals split by 202.
    void totais()
    {
        ValoresItem a;
        a.situacaoIcms = QStringLiteral("00");
        a.subtotal = d("100");
        a.valorIpi = d("5");
        a.baseIpi = d("100");
        a.valorDesconto = d("2");
        a.valorOutros = d("1");
        a.baseIcms = d("100");
        a.valorIcms = d("18");
        a.baseIcmsSt = d("50");   // not a 202 item: its ST is not counted
        a.valorIcmsSt = d("9");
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
        st.baseIcms = d("50");   // a 202 item's own ICMS is not counted
        st.valorIcms = d("9");
        st.baseIcmsSt = d("60.005");
        st.valorIcmsSt = d("10.804");
        st.valorII = d("3.333");
        st.valorPis = d("0.825");
        st.valorCofins = d("3.8");
        st.valorTotTrib = d("12.5");
        t = calcularTotais({a, st}, d("10"));
        QCOMPARE(t2(t.baseIcms), QStringLiteral("100.00"));
        QCOMPARE(t2(t.totalIcms), QStringLiteral("18.00"));
        QCOMPARE(t2(t.baseIcmsSt), QStringLiteral("60.01"));
        QCOMPARE(t2(t.totalIcmsSt), QStringLiteral("10.80"));
        QCOMPARE(t2(t.totalII), QStringLiteral("3.33"));
        QCOMPARE(t2(t.totalPis), QStringLiteral("0.83"));
        QCOMPARE(t2(t.totalCofins), QStringLiteral("3.80"));
        QCOMPARE(t2(t.totalTributos), QStringLiteral("12.50"));
        // 150 + 10 + 5 + 10.804 + 3.333 - 2 = 177.137 -> 177.14, + 1.00
        QCOMPARE(t2(t.valorTotalNota), QStringLiteral("178.14"));

        t = calcularTotais({}, Decimal());
        QVERIFY(t.valorTotalNota.isZero() && t.valorTotalProdutos.isZero());
        QCOMPARE(t2(calcularTotais({}, d("7.5")).valorTotalNota), QStringLiteral("7.50"));
    }

    // Sums are rounded once, not per item.
    void totaisArredondamUmaVez()
    {
        ValoresItem i;
        i.situacaoIcms = QStringLiteral("00");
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
        QTest::newRow("brazilian") << "114" << "pt_BR" << QStringLiteral("Total da Nota: R$ 114,00");
        QTest::newRow("brazilian thousands") << "1234567.891" << "pt_BR" << QStringLiteral("Total da Nota: R$ 1.234.567,89");
        QTest::newRow("english") << "1234.5" << "en_US" << QStringLiteral("Total da Nota: R$ 1,234.50");
        QTest::newRow("zero") << "0" << "pt_BR" << QStringLiteral("Total da Nota: R$  -  ");
    }
    void rotulo()
    {
        QFETCH(QString, total);
        QFETCH(QString, localidade);
        QFETCH(QString, esperado);
        QCOMPARE(rotuloTotalNota(*Decimal::parseXml(total), QLocale(localidade)), esperado);
    }
};

QTEST_GUILESS_MAIN(TestCalculoImpostos)
#include "tst_calculoimpostos.moc"
