/*
 * Checks the text helpers that clean field values: trimming, cutting, folding accents, keeping
 * allowed characters, stripping punctuation and padding with zeros. Slots with a _data partner run
 * once per row of its table, while the others compare literals directly. No state passes from one
 * slot to another. Several cases pin exact edge results, such as text lengths taken modulo 256, so
 * a rewritten helper has to reproduce them.
 */
#include "core/helpers/Texto.h"

#include <QtTest>

// Qt Test pairs a slot with the one of the same name plus _data, so renaming only one of a pair
// cuts the test off from its rows.
class TestTexto : public QObject {
    Q_OBJECT
private slots:
    void normalizarCampo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("esperado");
        // The order is trim, cut, fold: the trimmed text is cut to its first 10 characters,
        // "Açúcar & C", and then loses its accents. Cutting first would count the two leading
        // blanks and leave "Acucar &".
        QTest::newRow("trim, cut, fold") << QStringLiteral("  Açúcar & Cia (ME)  ") << "C" << 10 << "Acucar & C";
        // A max of -1 means no cut, and the kind letter works in either case.
        QTest::newRow("lower-case kind c") << QStringLiteral("ação|'x") << "c" << -1 << "acaox";
        QTest::newRow("date kind D") << "1/5/2024"
                                     << "D" << -1 << "152024";
        // The filter judges single characters and does not interpret separators, so the result is
        // not a converted amount.
        QTest::newRow("amount kind N keeps dot, drops comma") << "1.234,56"
                                                              << "N" << -1 << "1.23456";
        QTest::newRow("time kind h keeps colon") << " 10:20:30 "
                                                 << "h" << -1 << "10:20:30";
        // For a kind without a filter the accents stay, and the 8 characters are counted after
        // trimming.
        QTest::newRow("other kind only trims and cuts") << "  Açúcar (X)  "
                                                        << "X" << 8 << QStringLiteral("Açúcar (");
        // The cut leaves "a|b|" and the filter then drops both bars, so 2 characters remain
        // although max allows 4. Text beyond the cut is not pulled in to fill the gap.
        QTest::newRow("cut before filter can shorten") << "a|b|c|d"
                                                       << "C" << 4 << "ab";
        QTest::newRow("control characters trimmed") << "\t\r\nabc\n"
                                                    << "C" << -1 << "abc";
        // Zero is a real limit and empties the text, unlike -1.
        QTest::newRow("max zero") << "abc"
                                  << "C" << 0 << "";
        // Texts that keep every character, and texts that drop the first or
        // the last of them.
        QTest::newRow("text kept whole") << "PARAFUSO 3/8 X 2\" (CX)"
                                         << "C" << 120 << "PARAFUSO 3/8 X 2\" (CX)";
        QTest::newRow("text drops first") << "|abc"
                                          << "C" << -1 << "abc";
        QTest::newRow("text drops last") << "abc'"
                                         << "C" << -1 << "abc";
        QTest::newRow("text only dropped") << "|'|"
                                           << "C" << -1 << "";
        QTest::newRow("digits kept whole") << "84713012"
                                           << "N" << 8 << "84713012";
        QTest::newRow("digits drop first") << "-12.5"
                                           << "N" << -1 << "12.5";
        QTest::newRow("digits drop last") << "5102/"
                                          << "N" << -1 << "5102";
        // The length wraps at 256: 300 characters leave 300 - 256 = 44 to be read. The next row
        // holds the largest length that does not wrap.
        QTest::newRow("digits past 255 read modulo 256")
            << QString(300, QLatin1Char('7')) << "N" << -1 << QString(44, QLatin1Char('7'));
        QTest::newRow("digits, 255 kept whole")
            << QString(255, QLatin1Char('7')) << "N" << -1 << QString(255, QLatin1Char('7'));
    }
    void normalizarCampo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, tipo);
        QFETCH(int, max);
        QFETCH(QString, esperado);
        // at(0) needs a non-empty tipo, so every row must give a kind letter.
        QCOMPARE(NormalizarCampo(texto, tipo.at(0), max), esperado);
    }

    void acentos()
    {
        // RemoverAcentos also drops the º and the parentheses, whereas kind C above keeps
        // parentheses.
        QCOMPARE(RemoverAcentos(QStringLiteral("Inscrição Nº 12 (matriz)")), QStringLiteral("Inscricao N 12 matriz"));
        QCOMPARE(RemoverAcentos(QStringLiteral("a|b'c")), QStringLiteral("a|bc"));
        // TrocarAcentos only swaps letters: the comma stays, and so does the case.
        QCOMPARE(TrocarAcentos(QStringLiteral("pão, maçã e ÑANDÚ")), QStringLiteral("pao, maca e NANDU"));
        QCOMPARE(TrocarAcentos(QStringLiteral("èìòäëïöü ÈÌÒÄËÏÖÜ")), QStringLiteral("eioaeiou EIOAEIOU"));
    }

    void filtros()
    {
        // The first argument is the allowed set. Matching ignores case, but the kept characters
        // come out as they stand in the text.
        QCOMPARE(FiltrarCaracteres(QStringLiteral("ABC"), QStringLiteral("abcd")), QStringLiteral("abc"));
        // The short variant reads only length modulo 256 characters, so exactly 256 reads as none.
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QString(256, QLatin1Char('x'))), QString());
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QString(300, QLatin1Char('x'))),
                 QString(44, QLatin1Char('x')));
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QString(255, QLatin1Char('x'))).size(), 255);
        // Of 10 + 1 + 289 = 300 characters the first 44 are read. The y is among them and is
        // filtered out, which leaves 43.
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QString(10, QLatin1Char('x')) + QLatin1Char('y') +
                                                                 QString(289, QLatin1Char('x'))),
                 QString(43, QLatin1Char('x')));
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QLatin1Char('y') + QString(255, QLatin1Char('x'))),
                 QString());
        QCOMPARE(FiltrarCaracteresCurto(QStringLiteral("X"), QLatin1Char('y') + QString(254, QLatin1Char('x'))),
                 QString(254, QLatin1Char('x')));
        QCOMPARE(FiltrarCaracteres(QStringLiteral("ABC"), QStringLiteral("dabc")), QStringLiteral("abc"));
        // The order of the text is kept, not that of the allowed set.
        QCOMPARE(FiltrarCaracteres(QStringLiteral("ABC"), QStringLiteral("cab")), QStringLiteral("cab"));
    }

    void remocoes_data()
    {
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Removing PP first turns "EPP" into "E", so the later search for EPP finds nothing and
        // the E stays. Swapping the two steps would change this result.
        QTest::newRow("IE: PP before EPP") << "ie"
                                           << "EPP 12.345"
                                           << "E 12345";
        QTest::newRow("IE: all markers") << "ie"
                                         << "NO-ME/EP.1"
                                         << "1";
        QTest::newRow("IE: case-sensitive") << "ie"
                                            << "isento me"
                                            << "isento me";
        QTest::newRow("documento") << "doc"
                                   << "12.345.678/0001-90"
                                   << "12345678000190";
        QTest::newRow("cep") << "cep"
                             << "12.345-678"
                             << "12345678";
        // Unlike LimparDocumento, LimparCep leaves the slash alone.
        QTest::newRow("cep keeps slash") << "cep"
                                         << "12/345"
                                         << "12/345";
        QTest::newRow("caractere") << "car"
                                   << "1/5/2024"
                                   << "152024";
        QTest::newRow("caractere of two chars removes nothing") << "car2"
                                                                << "1/5/2024"
                                                                << "1/5/2024";
        QTest::newRow("ocorrencias without overlap") << "oc"
                                                     << "aaaa"
                                                     << "";
        // Matches are taken as separate pairs: five letters hold two pairs, and the odd one stays.
        QTest::newRow("ocorrencias odd") << "oc"
                                         << "aaaaa"
                                         << "a";
        QTest::newRow("ocorrencias empty substring") << "oc0"
                                                     << "abc"
                                                     << "abc";
    }
    void remocoes()
    {
        QFETCH(QString, funcao);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The Limpar functions change their argument in place while the Remover functions return
        // the result, so both kinds work on this copy. A funcao that matches no branch, such as
        // "oc0", ends in the final else.
        QString t = texto;
        if (funcao == QLatin1String("ie"))
            LimparInscricaoEstadual(t);
        else if (funcao == QLatin1String("doc"))
            LimparDocumento(t);
        else if (funcao == QLatin1String("cep"))
            LimparCep(t);
        else if (funcao == QLatin1String("car"))
            t = RemoverCaractere(QStringLiteral("/"), t);
        else if (funcao == QLatin1String("car2"))
            t = RemoverCaractere(QStringLiteral("//"), t);
        else if (funcao == QLatin1String("oc"))
            t = RemoverOcorrenciasTexto(QStringLiteral("aa"), t);
        else
            t = RemoverOcorrencias(QString(), t);
        QCOMPARE(t, esperado);
    }

    void zeros()
    {
        QCOMPARE(PreencherZerosEsquerda(QStringLiteral("123"), 6), QStringLiteral("000123"));
        // The width is a minimum and a longer text is not shortened, except that width 0 gives an
        // empty text, as the next check shows.
        QCOMPARE(PreencherZerosEsquerda(QStringLiteral("123"), 2), QStringLiteral("123"));
        QCOMPARE(PreencherZerosEsquerda(QStringLiteral("123"), 0), QString());
        QCOMPARE(PreencherZerosEsquerda(QString(), 3), QStringLiteral("000"));
    }
};

QTEST_GUILESS_MAIN(TestTexto)
#include "tst_texto.moc"
