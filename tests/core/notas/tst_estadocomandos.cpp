/*
 * Checks, row by row, which commands a nota offers and how its status is shown, against tables of
 * expected results. Each case passes plain values to the free functions estadoComandosNota,
 * aparenciaSituacao and textoTipoDocumento, so the rows share no state. The nine command flags
 * travel as a string of 0 and 1 in one fixed order: bits() writes it from a result and e() reads
 * it back into one. A new flag has to enter both helpers, the key above the rows and each expected
 * string at the same position.
 */
#include "core/notas/EstadoComandos.h"
#include "core/notas/SituacaoNota.h"

#include <QtTest>

Q_DECLARE_METATYPE(EstadoComandos)

namespace {

// Columns: editar transmitir imprimir carta cancelamento deletar email inutilizar exportar.
EstadoComandos e(const char *bits)
{
    // Anything other than '1' counts as off. The string must hold at least nine characters, since
    // positions 0 to 8 are read.
    const auto b = [&](int i) { return bits[i] == '1'; };
    EstadoComandos r;
    r.editar = b(0);
    r.transmitir = b(1);
    r.imprimir = b(2);
    r.cartaCorrecao = b(3);
    r.cancelamento = b(4);
    r.deletar = b(5);
    r.enviarEmail = b(6);
    r.inutilizar = b(7);
    r.exportarXml = b(8);
    return r;
}

QString bits(const EstadoComandos &x)
{
    QString s;
    // The order must match the positions that e() reads, or regra() would compare different
    // commands. An autorizada nota gives "001110101": imprimir, cartaCorrecao, cancelamento,
    // enviarEmail and exportarXml on, the rest off.
    for (bool v : {x.editar, x.transmitir, x.imprimir, x.cartaCorrecao, x.cancelamento, x.deletar, x.enviarEmail,
                   x.inutilizar, x.exportarXml})
        s += v ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class TestEstadoComandos : public QObject {
    Q_OBJECT
private slots:
    void regra_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("cartas");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("esperado");
        //                                                                            ETICXDMIE
        QTest::newRow("a transmitir, sem número") << 0 << "N" << 0 << ""
                                                  << "110001000";
        // A number swaps deletar for inutilizar: the sixth flag falls to 0 and the eighth rises to
        // 1, while editar and transmitir stay on.
        QTest::newRow("a transmitir, numerada") << 0 << "N" << 0 << "12"
                                                << "110000010";
        QTest::newRow("a transmitir, situação nula") << 0 << "" << 0 << ""
                                                     << "110001000";
        QTest::newRow("rejeitada, numerada") << -1 << "N " << 0 << "12"
                                             << "110000010";
        // A number made of blanks counts as no number, so deletar is offered and inutilizar is
        // not.
        QTest::newRow("rejeitada, sem número") << -1 << "N" << 0 << " "
                                               << "110001000";
        QTest::newRow("em processamento") << 4 << "N" << 0 << "12"
                                          << "010000000";
        QTest::newRow("autorizada") << 1 << "N" << 0 << "12"
                                    << "001110101";
        QTest::newRow("autorizada, 19 cartas") << 1 << "N" << 19 << "12"
                                               << "001110101";
        // The limit on cartas lies between this row and the one before: 19 still allow another, 20
        // do not, and the fourth flag is the one that changes.
        QTest::newRow("autorizada, 20 cartas") << 1 << "N" << 20 << "12"
                                               << "001010101";
        QTest::newRow("cancelada S") << 1 << "S" << 0 << "12"
                                     << "001000101";
        QTest::newRow("cancelada S com branco") << 1 << "S " << 0 << "12"
                                                << "001000101";
        // An S in situacao outranks the status: 0 and -1 would otherwise give editar and
        // transmitir, yet both rows keep the three flags of a cancelled nota.
        QTest::newRow("cancelada sem STATUS 1") << 0 << "S" << 0 << "12"
                                                << "001000101";
        QTest::newRow("cancelada rejeitada") << -1 << "S" << 0 << ""
                                             << "001000101";
        QTest::newRow("inutilizada") << 2 << "N" << 0 << "12"
                                     << "000000000";
        QTest::newRow("inutilizada sem número") << 2 << "N" << 0 << ""
                                                << "000000000";
        QTest::newRow("denegada") << 3 << "N" << 0 << "12"
                                  << "000000000";
        QTest::newRow("estado desconhecido") << 7 << "N" << 0 << "12"
                                             << "000000000";
    }
    void regra()
    {
        QFETCH(int, status);
        QFETCH(QString, situacao);
        QFETCH(int, cartas);
        QFETCH(QString, numero);
        QFETCH(QString, esperado);
        QCOMPARE(bits(estadoComandosNota(status, situacao, cartas, numero)), esperado);
        // The comparison above fails with two readable strings; this one uses the type's own
        // equality on the whole struct.
        QCOMPARE(estadoComandosNota(status, situacao, cartas, numero), e(qPrintable(esperado)));
    }

    void aparencia_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("fundo"); // -1: none
        QTest::addColumn<int>("fonte"); // -1: none
        QTest::addColumn<bool>("linha");
        QTest::newRow("autorizada") << 1 << "N"
                                    << " - Nota Autorizada - " << 0xC0DCC0 << -1 << true;
        QTest::newRow("autorizada N com branco") << 1 << "N "
                                                 << " - Nota Autorizada - " << 0xC0DCC0 << -1 << true;
        QTest::newRow("cancelada") << 1 << "S"
                                   << " - Cancelada - " << 0xFF0000 << -1 << true;
        QTest::newRow("cancelada S com branco") << 1 << "S "
                                                << " - Cancelada - " << 0xFF0000 << -1 << true;
        // Status 1 with an empty situacao gives no text, no colour and no whole-line mark, the
        // same result as an unknown status.
        QTest::newRow("autorizada sem situação") << 1 << ""
                                                 << "" << -1 << -1 << false;
        QTest::newRow("a transmitir") << 0 << "N"
                                      << " - Nota a Transmitir - " << -1 << -1 << false;
        // Texts are compared exactly, so the two blanks that close this one are part of the
        // expected value.
        QTest::newRow("rejeitada") << -1 << "N"
                                   << " - Nota Rejeitada -  " << -1 << 0xFF0000 << false;
        QTest::newRow("inutilizada") << 2 << "N"
                                     << " - Nota Inutilizada -  " << 0xC0C0C0 << -1 << true;
        QTest::newRow("processamento") << 4 << "N"
                                       << " - Nota em Processamento -  " << -1 << 0x0000FF << true;
        QTest::newRow("denegada") << 3 << "N"
                                  << " - Nota Denegada -  " << 0xA6CAF0 << -1 << true;
        QTest::newRow("outro") << 9 << "N"
                               << "" << -1 << -1 << false;
    }
    void aparencia()
    {
        QFETCH(int, status);
        QFETCH(QString, situacao);
        QFETCH(QString, texto);
        QFETCH(int, fundo);
        QFETCH(int, fonte);
        QFETCH(bool, linha);
        const AparenciaSituacao a = aparenciaSituacao(status, situacao);
        QCOMPARE(a.texto, texto);
        // An absent colour is turned into -1, which cannot be mistaken for one of the table's
        // colours because none of them is negative.
        QCOMPARE(a.fundo ? int(*a.fundo) : -1, fundo);
        QCOMPARE(a.fonte ? int(*a.fonte) : -1, fonte);
        QCOMPARE(a.linhaInteira, linha);
        // No column carries this flag: it is expected to be true for status 0 and false for the
        // other statuses.
        QCOMPARE(a.fonteDoSistema, status == 0);
    }

    void textos()
    {
        QCOMPARE(textoTipoDocumento(0), QStringLiteral(" Entrada  "));
        QCOMPARE(textoTipoDocumento(1), QString::fromUtf8(" Saída  "));
    }
};

QTEST_GUILESS_MAIN(TestEstadoComandos)
#include "tst_estadocomandos.moc"
