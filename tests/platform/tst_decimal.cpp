#include "platform/decimal/Decimal.h"

#include <QtTest>

#include <limits>

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void parseAndRound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("xml");
        QTest::newRow("half up at 5 (binary float would give 1.00)") << "1.005" << 2 << "1.01";
        QTest::newRow("half away from zero, negative") << "-1.005" << 2 << "-1.01";
        QTest::newRow("below half") << "2.6749" << 2 << "2.67";
        QTest::newRow("brazilian with thousands") << "1.234,56" << 2 << "1234.56";
        QTest::newRow("brazilian plain comma") << "1234,5" << 2 << "1234.50";
        QTest::newRow("comma rounds") << "0,125" << 2 << "0.13";
        QTest::newRow("xml form") << "1234.5678" << 4 << "1234.5678";
        QTest::newRow("grouped by dots only") << "1.234.567" << 0 << "1234567";
        QTest::newRow("blanks ignored") << "  10  " << 2 << "10.00";
        QTest::newRow("small fraction keeps zero integer") << "0.5" << 2 << "0.50";
        QTest::newRow("3 decimals for quantities") << "3,14159" << 4 << "3.1416";
        QTest::newRow("huge money") << "99999999999999,99" << 2 << "99999999999999.99";
        QTest::newRow("extra trailing zeros accepted") << "1.50000000000000" << 2 << "1.50";
    }
    void parseAndRound()
    {
        QFETCH(QString, text);
        QFETCH(int, places);
        QFETCH(QString, xml);
        const auto d = Decimal::parse(text);
        QVERIFY2(d.has_value(), qPrintable(text));
        QCOMPARE(d->toXml(places), xml);
    }

    // The document's form at the ends of the range, signs, zero and every
    // count of places the document writes.
    void xmlForm_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("xml");
        const qint64 maior = std::numeric_limits<qint64>::max();
        const qint64 menor = std::numeric_limits<qint64>::min();
        QTest::newRow("largest, no places") << maior << 0 << 0 << "9223372036854775807";
        QTest::newRow("largest, all places") << maior << 18 << 18 << "9.223372036854775807";
        QTest::newRow("largest, below one") << maior << 19 << 19 << "0.9223372036854775807";
        QTest::newRow("smallest, no places") << menor << 0 << 0 << "-9223372036854775808";
        QTest::newRow("smallest, four places") << menor << 4 << 4 << "-922337203685477.5808";
        QTest::newRow("smallest, below one") << menor << 19 << 19 << "-0.9223372036854775808";
        QTest::newRow("zero, no places") << qint64(0) << 2 << 0 << "0";
        QTest::newRow("zero, two places") << qint64(0) << 0 << 2 << "0.00";
        QTest::newRow("zero, ten places") << qint64(0) << 0 << 10 << "0.0000000000";
        QTest::newRow("negative below a cent") << qint64(-5) << 2 << 2 << "-0.05";
        QTest::newRow("negative rounded to zero") << qint64(-4) << 3 << 2 << "0.00";
        QTest::newRow("negative smallest unit") << qint64(-1) << 10 << 10 << "-0.0000000001";
        QTest::newRow("half up, no places") << qint64(25) << 1 << 0 << "3";
        QTest::newRow("half away, negative, no places") << qint64(-25) << 1 << 0 << "-3";
        QTest::newRow("more places than stored") << qint64(-12345) << 2 << 4 << "-123.4500";
        QTest::newRow("integer digits as many as places") << qint64(123456) << 3 << 3 << "123.456";
        QTest::newRow("one digit less than places") << qint64(12) << 3 << 3 << "0.012";
    }
    void xmlForm()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        QFETCH(int, places);
        QFETCH(QString, xml);
        QCOMPARE(Decimal(units, scale).toXml(places), xml);
    }

    void rejectsBadText_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"", "abc", "1,2,3", "1.23,4.5", "12a", "1.2.3", "1.23,45,6", "--1", "1e5", ","})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void rejectsBadText()
    {
        QFETCH(QString, text);
        QVERIFY(!Decimal::parse(text).has_value());
    }

    // What the invoice page's amount fields accept: the Brazilian form only.
    void brazilianForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("xml"); // empty: refused
        QTest::newRow("thousands and decimals") << "1.250,00"
                                                << "1250.00";
        QTest::newRow("decimals only") << "1250,5"
                                       << "1250.50";
        QTest::newRow("a dot groups thousands") << "1.250"
                                                << "1250.00";
        QTest::newRow("millions") << "12.345.678,9"
                                  << "12345678.90";
        QTest::newRow("negative") << "-0,5"
                                  << "-0.50";
        QTest::newRow("plain") << " 10 "
                               << "10.00";
        QTest::newRow("dot as decimal point") << "7.6"
                                              << "";
        QTest::newRow("unit after the number") << "10,5 kg"
                                               << "";
        QTest::newRow("currency sign") << "R$ 100,00"
                                       << "";
        QTest::newRow("two commas") << "9,25,0"
                                    << "";
        QTest::newRow("group of two") << "1.25,00"
                                      << "";
        QTest::newRow("first group of four") << "1250.000"
                                             << "";
        QTest::newRow("comma without decimals") << "10,"
                                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void brazilianForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, xml);
        const auto v = Decimal::parseBrazilian(text);
        QCOMPARE(v.has_value(), !xml.isEmpty());
        if (v)
            QCOMPARE(v->toXml(2), xml);
    }

    void arithmetic()
    {
        const Decimal qtd = *Decimal::parse(QStringLiteral("3"));
        const Decimal preco = *Decimal::parse(QStringLiteral("0,335"));
        QCOMPARE(arredondar2(qtd * preco).toXml(2), QStringLiteral("1.01")); // 1.005 -> 1.01
        QCOMPARE((qtd + preco).toString(), QStringLiteral("3.335"));
        QCOMPARE((preco - qtd).toXml(3), QStringLiteral("-2.665"));
        QCOMPARE(Decimal(1000, 2).dividedBy(Decimal::fromInt(3), 2)->toXml(2), QStringLiteral("3.33"));
        QCOMPARE(Decimal(2000, 2).dividedBy(Decimal::fromInt(3), 2)->toXml(2), QStringLiteral("6.67"));
        QVERIFY(!Decimal(1, 0).dividedBy(Decimal(), 2).has_value());
        // a × b ÷ c keeps the product whole (here far beyond 64 bits), rounds
        // half away from zero or cuts toward zero, on either sign.
        const Decimal grande(999999999999999, 2); // 9,999,999,999,999.99
        QCOMPARE(grande.multipliedAndDividedBy(grande, grande, 2)->toXml(2), QStringLiteral("9999999999999.99"));
        const Decimal um = Decimal::fromInt(1), tres = Decimal::fromInt(3);
        QCOMPARE(Decimal(2000, 2).multipliedAndDividedBy(um, tres, 2)->toXml(2), QStringLiteral("6.67"));
        QCOMPARE(Decimal(2000, 2).multipliedAndDividedBy(um, tres, 2, true)->toXml(2), QStringLiteral("6.66"));
        QCOMPARE(Decimal(-2000, 2).multipliedAndDividedBy(um, tres, 2)->toXml(2), QStringLiteral("-6.67"));
        QCOMPARE(Decimal(-2000, 2).multipliedAndDividedBy(um, tres, 2, true)->toXml(2), QStringLiteral("-6.66"));
        QVERIFY(!um.multipliedAndDividedBy(um, Decimal(), 2).has_value());
        QVERIFY(Decimal(150, 2) == Decimal(15, 1));
        QVERIFY(Decimal(149, 2) < Decimal(15, 1));
        QVERIFY(Decimal(50, 2) > Decimal()); // 0.50 is not zero
    }

    // A quantity (4 decimals) times a unit price (10 decimals) is rounded to
    // cents once, from the exact product; and a product too large for ten
    // decimals keeps fewer instead of failing.
    void productOfPriceAndQuantity_data()
    {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("preco");
        QTest::addColumn<QString>("centavos");
        QTest::newRow("meio centavo sobe") << "3"
                                           << "0.335"
                                           << "1.01";
        // 0.00499999999995 exactly: rounding to 10 places first would give 0.01.
        QTest::newRow("abaixo de meio centavo") << "0.0001"
                                                << "49.9999999995"
                                                << "0.00";
        QTest::newRow("dez casas") << "1000"
                                   << "0.1234567891"
                                   << "123.46";
        QTest::newRow("valor grande") << "9999.9999"
                                      << "922337203.68"
                                      << "9223371944566.28";
        QTest::newRow("negativo") << "-2"
                                  << "0.0025"
                                  << "-0.01";
    }
    void productOfPriceAndQuantity()
    {
        QFETCH(QString, quantidade);
        QFETCH(QString, preco);
        QFETCH(QString, centavos);
        const Decimal q = *Decimal::parseXml(quantidade);
        const Decimal p = *Decimal::parseXml(preco);
        QCOMPARE(q.multipliedBy(p, 2).toXml(2), centavos);
        QCOMPARE(arredondar2(q * p).toXml(0), q.multipliedBy(p, 0).toXml(0));
    }

    // The decimals a value needs, as stored (scale 4) or parsed.
    void significantPlaces()
    {
        QCOMPARE(Decimal(1250, 4).significantPlaces(), 3); // 0.1250
        QCOMPARE(Decimal(1250, 4).significantPlaces(),
                 Decimal::parseXml(QStringLiteral("0.1250"))->significantPlaces());
        QCOMPARE(Decimal(394167, 4).significantPlaces(), 4);
        QCOMPARE(Decimal(-3000, 3).significantPlaces(), 0);
        QCOMPARE(Decimal(0, 4).significantPlaces(), 0);
        QCOMPARE(Decimal::parseXml(QStringLiteral("1.1298099798"))->significantPlaces(), 10);
    }

    void brazilianDisplay()
    {
        QCOMPARE(Decimal(123456789, 2).toBrazilian(2), QStringLiteral("1.234.567,89"));
        QCOMPARE(Decimal(-5, 1).toBrazilian(2), QStringLiteral("-0,50"));
        QCOMPARE(Decimal(100, 0).toBrazilian(0), QStringLiteral("100"));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
