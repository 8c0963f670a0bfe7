// The fiscal codes of products and items as the edits take them: NCM, CEST
// and CFOP typed plain or in their printed form with dots, stored as digits;
// anything else refused with a message that names the field.

#include "core/cadastros/Conferencia.h"

#include <QtTest>

// Runs the three field checks in two ways: codigos feeds them a table of texts, one row at a time,
// while mensagens pins the full wording and the order in which an item's codes are checked. Both
// rest on one contract: an empty problema means the text was accepted, and codigo then holds the
// digits to store.
class TestCodigosFiscais : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before codigos and pairs the two by name, so renaming one means renaming
    // the other. Each row fills the four columns in the order they are added here.
    void codigos_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("codigo"); // empty with `aceito` false: refused
        QTest::addColumn<bool>("aceito");

        QTest::newRow("ncm digits") << "NCM"
                                    << "09012100"
                                    << "09012100" << true;
        QTest::newRow("ncm printed") << "NCM"
                                     << "0901.21.00"
                                     << "09012100" << true;
        QTest::newRow("ncm printed, blanks around") << "NCM"
                                                    << " 0901.21.00 "
                                                    << "09012100" << true;
        // Two digits are a complete code here, so a check for exactly 8 would wrongly refuse this
        // row.
        QTest::newRow("ncm chapter of a service") << "NCM"
                                                  << "00"
                                                  << "00" << true;
        QTest::newRow("ncm 7 digits") << "NCM"
                                      << "0901210"
                                      << "" << false;
        QTest::newRow("ncm 9 digits") << "NCM"
                                      << "090121000"
                                      << "" << false;
        // The dots are not counted as digits: 0901.21.0 has nine characters but 7 digits.
        QTest::newRow("ncm printed, digit missing") << "NCM"
                                                    << "0901.21.0"
                                                    << "" << false;
        // Eight digits, but grouped 2-2-2-2 instead of 4-2-2. Stripping the dots before counting
        // would let this one through.
        QTest::newRow("ncm dots elsewhere") << "NCM"
                                            << "09.01.21.00"
                                            << "" << false;
        QTest::newRow("ncm dashes") << "NCM"
                                    << "0901-21-00"
                                    << "" << false;
        QTest::newRow("ncm letters") << "NCM"
                                     << "0901.2A.00"
                                     << "" << false;
        QTest::newRow("ncm letters only") << "NCM"
                                          << "ABCDEFGH"
                                          << "" << false;
        // Blanks are dropped at the ends, as in the row with blanks around, but not between
        // digits.
        QTest::newRow("ncm blank inside") << "NCM"
                                          << "0901 2100"
                                          << "" << false;
        // NCM and CFOP have to be filled in, while CEST may be left empty.
        QTest::newRow("ncm empty") << "NCM"
                                   << ""
                                   << "" << false;

        QTest::newRow("cest digits") << "CEST"
                                     << "0100300"
                                     << "0100300" << true;
        QTest::newRow("cest printed") << "CEST"
                                      << "01.003.00"
                                      << "0100300" << true;
        QTest::newRow("cest empty, optional") << "CEST"
                                              << ""
                                              << "" << true;
        // Blanks alone count as empty, and the code to store is empty too, not three blanks.
        QTest::newRow("cest blanks, optional") << "CEST"
                                               << "   "
                                               << "" << true;
        QTest::newRow("cest 6 digits") << "CEST"
                                       << "010030"
                                       << "" << false;
        QTest::newRow("cest 8 digits") << "CEST"
                                       << "01003000"
                                       << "" << false;
        QTest::newRow("cest printed, digit missing") << "CEST"
                                                     << "01.003.0"
                                                     << "" << false;
        // Seven digits with the dot in the wrong place: 4-3 instead of 2-3-2.
        QTest::newRow("cest dots elsewhere") << "CEST"
                                             << "0100.300"
                                             << "" << false;
        // The letter O sits where a zero belongs, so the text has the printed shape but only six
        // digits.
        QTest::newRow("cest letters") << "CEST"
                                      << "01.0O3.00"
                                      << "" << false;

        QTest::newRow("cfop digits") << "CFOP"
                                     << "5102"
                                     << "5102" << true;
        QTest::newRow("cfop printed") << "CFOP"
                                      << "5.102"
                                      << "5102" << true;
        QTest::newRow("cfop entry") << "CFOP"
                                    << "1.202"
                                    << "1202" << true;
        QTest::newRow("cfop abroad") << "CFOP"
                                     << "7101"
                                     << "7101" << true;
        QTest::newRow("cfop 3 digits") << "CFOP"
                                       << "510"
                                       << "" << false;
        QTest::newRow("cfop 5 digits") << "CFOP"
                                       << "51020"
                                       << "" << false;
        QTest::newRow("cfop dot elsewhere") << "CFOP"
                                            << "51.02"
                                            << "" << false;
        QTest::newRow("cfop letter") << "CFOP"
                                     << "5I02"
                                     << "" << false;
        // The right length is not enough: the first digit must be 1, 2, 3, 5, 6 or 7, so 4102
        // fails on its 4.
        QTest::newRow("cfop no operation 4") << "CFOP"
                                             << "4102"
                                             << "" << false;
        // The rule on the first digit holds for the printed form as well.
        QTest::newRow("cfop no operation 0") << "CFOP"
                                             << "0.102"
                                             << "" << false;
        QTest::newRow("cfop empty") << "CFOP"
                                    << ""
                                    << "" << false;
    }
    void codigos()
    {
        // QFETCH finds a column by this name and type, so both must match the addColumn calls.
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, codigo);
        QFETCH(bool, aceito);
        // Any name other than NCM or CEST falls through to cfop, so rows for a new field need
        // their own arm here.
        const Conferencia::CodigoFiscal c = campo == "NCM"    ? Conferencia::ncm(texto)
                                            : campo == "CEST" ? Conferencia::cest(texto)
                                                              : Conferencia::cfop(texto);
        // Acceptance is judged by problema, not by codigo: an empty CEST is accepted with an empty
        // code.
        if (aceito) {
            QCOMPARE(c.problema, QString());
            QCOMPARE(c.codigo, codigo);
            return;
        }
        // Named by its field and shown as typed; the text is kept, not half-cleaned.
        QVERIFY2(c.problema.startsWith(QStringLiteral("O campo \"%1\" aceita ").arg(campo)), qPrintable(c.problema));
        // The message quotes the raw text, so the refused "0901.21.0" ends in : "0901.21.0". with
        // its dots intact.
        QVERIFY2(c.problema.endsWith(QStringLiteral(": \"%1\".").arg(texto)), qPrintable(c.problema));
        // A refused text comes back in codigo unchanged, so a caller has to look at problema
        // before storing codigo. The codigo column of the row is not used on this path.
        QCOMPARE(c.codigo, texto);
    }

    // The messages in full, and the item's three codes checked in the order of the form.
    void mensagens()
    {
        QCOMPARE(Conferencia::ncm(QStringLiteral("0901.21.0")).problema,
                 QStringLiteral("O campo \"NCM\" aceita 8 dígitos (09012100 ou 0901.21.00), ou os 2 do capítulo (00 "
                                "para serviços): \"0901.21.0\"."));
        QCOMPARE(Conferencia::cest(QStringLiteral("123")).problema,
                 QStringLiteral("O campo \"CEST\" aceita 7 dígitos (0100300 ou 01.003.00): \"123\"."));
        // Four digits, so it is the leading 9 that gets this refused; the message gives the length
        // and the first digit as one rule.
        QCOMPARE(Conferencia::cfop(QStringLiteral("9999")).problema,
                 QStringLiteral("O campo \"CFOP\" aceita 4 dígitos, o primeiro 1, 2, 3, 5, 6 ou 7 (5102 ou 5.102): "
                                "\"9999\"."));
        // codigosDoItem returns just the message, and an empty one means that all three codes
        // passed.
        QCOMPARE(Conferencia::codigosDoItem(QStringLiteral("0901.21.00"), QStringLiteral("01.003.00"),
                                            QStringLiteral("5.102")),
                 QString());
        // A null CEST counts as left empty and does not stop the item.
        QCOMPARE(Conferencia::codigosDoItem(QStringLiteral("0901.21.00"), QString(), QStringLiteral("5102")),
                 QString());
        // All three are wrong here and the message starts with NCM. The next two checks correct
        // one field at a time, so the complaint moves on to CEST and then to CFOP.
        QVERIFY(Conferencia::codigosDoItem(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"))
                    .startsWith(QStringLiteral("O campo \"NCM\"")));
        QVERIFY(Conferencia::codigosDoItem(QStringLiteral("09012100"), QStringLiteral("2"), QStringLiteral("3"))
                    .startsWith(QStringLiteral("O campo \"CEST\"")));
        // The "3" is an allowed first digit, so CFOP is refused here for its length.
        QVERIFY(Conferencia::codigosDoItem(QStringLiteral("09012100"), QString(), QStringLiteral("3"))
                    .startsWith(QStringLiteral("O campo \"CFOP\"")));
    }
};

QTEST_GUILESS_MAIN(TestCodigosFiscais)
#include "tst_codigosfiscais.moc"
