// The access key, its check digit and the numeric code.

#include "transmission/geracao/ChaveAcesso.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/NumeroAleatorio.h"

#include <QSet>
#include <QtTest>

namespace {

// Ignores the bound it is asked for, so a test can make it answer out of range by changing
// m_valor.
class FonteFixa final : public FonteAleatoria {
public:
    explicit FonteFixa(int valor) : m_valor(valor) {}
    int abaixoDe(int) const override { return m_valor; }
    int m_valor;
};

} // namespace

class TestChaveAcesso : public QObject {
    Q_OBJECT
private slots:
    void digito_data()
    {
        // Weights run from 2 to 9 starting at the rightmost digit: "123" gives 3×2 + 2×3 + 1×4 =
        // 16, remainder 5 by 11, and 11 - 5 = 6.
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("digito");
        QTest::newRow("123: sum 16, remainder 5") << "123"
                                                  << "6";
        // Eight ones weigh 2 + ... + 9 = 44 and the ninth weighs 2 again: 46 leaves 2, hence 9. A
        // weight of 10 would give 54 and the digit 1.
        QTest::newRow("nine ones: weights restart at 2 after 9") << "111111111"
                                                                 << "9";
        // 6×2 = 12 leaves 1, and 11 - 1 = 10 does not fit one digit, so it becomes 0.
        QTest::newRow("single 6: remainder 1 gives 0") << "6"
                                                       << "0";
        QTest::newRow("remainder 0 gives 0") << "5206049999999900019955001000000123100012345"
                                             << "0";
        QTest::newRow("empty text: sum 0") << ""
                                           << "0";
        // A published key (its last digit is the check digit of the other 43).
        QTest::newRow("published key") << "4117070611747300015055001000046320161275652"
                                       << "7";
    }
    void digito()
    {
        QFETCH(QString, digitos);
        QFETCH(QString, digito);
        QCOMPARE(CalcularDigitoChave(digitos), digito);
    }

    void digitoRecusaOQueNaoEDigito_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("letter") << "12a4";
        QTest::newRow("blank") << "12 4";
        QTest::newRow("minus") << "-124";
        // QChar::isDigit accepts this character, so a check resting on it would let the text
        // through.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("12\u0663");
    }
    void digitoRecusaOQueNaoEDigito()
    {
        QFETCH(QString, texto);
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, CalcularDigitoChave(texto));
    }

    void montar()
    {
        // The field widths 2, 4, 14, 2, 3, 9, 1 and 8 add up to these 43 digits, whose check digit
        // 0 is already pinned in digito_data.
        const QString semDigito = "5206049999999900019955001000000123100012345";
        const CamposChave campos{.codigoUf = "52",
                                 .anoMes = "0604",
                                 .cnpj = "99999999000199",
                                 .modelo = "55",
                                 .serie = "001",
                                 .numero = "000000123",
                                 .tipoEmissao = "1",
                                 .codigoNumerico = "00012345"};
        QCOMPARE(MontarChaveAcesso(campos, true), semDigito + "0");
        QCOMPARE(MontarChaveAcesso(campos, false), semDigito);
        // The fields are joined as given: widths are the caller's business.
        QCOMPARE(MontarChaveAcesso({.codigoUf = "5", .cnpj = "1"}, false), "51");
    }

    void aleatorioNoIntervalo()
    {
        QCOMPARE(NumeroAleatorio(1), 0);
        QCOMPARE(NumeroAleatorio(0), 0);
        QCOMPARE(NumeroAleatorio(-5), 0);
        QSet<int> vistos;
        // Among 99999999 values, 2000 draws are expected to repeat about 0.02 times, so the limit
        // of 1990 distinct numbers leaves ample room for chance.
        for (int i = 0; i < 2000; ++i) {
            const int n = NumeroAleatorio(99999999);
            QVERIFY(n >= 0 && n < 99999999);
            vistos.insert(n);
        }
        // A source reseeded from a coarse clock repeats itself within a burst.
        QVERIFY2(vistos.size() > 1990, qPrintable(QString::number(vistos.size())));
        // With a bound this small, a range that wrongly included 3 would show within a few draws.
        for (int i = 0; i < 200; ++i) {
            const int n = NumeroAleatorio(3);
            QVERIFY(n >= 0 && n < 3);
        }
    }

    void fonteInstalada()
    {
        FonteFixa fixa(42);
        instalarFonteAleatoria(&fixa);
        QCOMPARE(NumeroAleatorio(99999999), 42);
        // A source that answers out of range never leaks it.
        fixa.m_valor = 99999999;
        // The bound is exclusive, so an answer equal to it is already out of range and comes back
        // as 0.
        QCOMPARE(NumeroAleatorio(99999999), 0);
        // Brings the default source back before the local one goes out of scope.
        instalarFonteAleatoria(nullptr);
        QVERIFY(NumeroAleatorio(99999999) < 99999999);
    }
};

QTEST_GUILESS_MAIN(TestChaveAcesso)
#include "tst_chaveacesso.moc"
