#include "core/helpers/Documentos.h"

#include <QtTest>

class TestDocumentos : public QObject {
    Q_OBJECT
private slots:
    void cpf_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("valid formatted") << "123.456.789-09" << true;
        QTest::newRow("last digit changed") << "123.456.789-08" << false;
        QTest::newRow("repeated digits pass") << "111.111.111-11" << true;
        QTest::newRow("short is zero-filled") << "123" << false;
        QTest::newRow("zero-filled valid") << "000000000" << true; // 00000000000
        QTest::newRow("extra digits ignored") << "1234567890999" << true;
        QTest::newRow("comma among digits") << "123,456,789-09" << false;
        QTest::newRow("blanks and letters dropped") << " 123 456 789 09 x" << true;
    }
    void cpf()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(ValidarCpf(texto), valido);
    }

    void cnpj_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("empty passes") << "" << true;
        QTest::newRow("only separators passes") << "../-" << true;
        QTest::newRow("valid formatted") << "11.222.333/0001-81" << true;
        QTest::newRow("last digit changed") << "11.222.333/0001-82" << false;
        QTest::newRow("extra digits ignored") << "11222333000181999" << true;
        QTest::newRow("comma") << "11,222,333/0001-81" << false;
        QTest::newRow("placeholder document is invalid") << "99.999.999/0001-99" << false;
    }
    void cnpj()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(ValidarCnpj(texto), valido);
    }

    void digitos()
    {
        QVERIFY(EhDigito(QLatin1Char(',')));
        QVERIFY(EhDigito(QLatin1Char('7')));
        QVERIFY(!EhDigito(QLatin1Char('a')));
        QCOMPARE(SomenteDigitos(QStringLiteral("1.2,3-a")), QStringLiteral("12,3"));
        QCOMPARE(SomenteDigitos(QString(256, QLatin1Char('1'))), QString());
    }

    void uf_data()
    {
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("codigo");
        QTest::newRow("BA") << "BA" << 29;
        QTest::newRow("SP") << "SP" << 35;
        QTest::newRow("DF") << "DF" << 53;
        QTest::newRow("RO first") << "RO" << 11;
        QTest::newRow("VN") << "VN" << -2;
        QTest::newRow("VR") << "VR" << -3;
        QTest::newRow("CO") << "CO" << -1;
        QTest::newRow("lower case") << "ba" << -1;
        QTest::newRow("leading blank") << " BA" << -1;
        QTest::newRow("unknown") << "XX" << -1;
        QTest::newRow("blank") << "  " << -1;
    }
    void uf()
    {
        QFETCH(QString, uf);
        QFETCH(int, codigo);
        QCOMPARE(CodigoUfIbge(uf), codigo);
    }
};

QTEST_GUILESS_MAIN(TestDocumentos)
#include "tst_documentos.moc"
