// Invoice numbers: the homologation counters of each issuer and series and
// the issuer's production counter, in the database, handed out atomically.

#include "BancoGeracao.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/ProximoNumero.h"

#include <QSet>
#include <QThread>
#include <QtTest>
#include <mutex>
#include <thread>

namespace {

// Three issuers (two share a CNPJ, one written with punctuation) and invoices 1 to 120.
void semear(BancoGeracao &b)
{
    // Rows 10 and 11 hold the same CNPJ digits but start at different counters, 500 and 900, so
    // the number a test receives tells which row was used. Row 12 has no counter yet, which is the
    // case that starts at 1.
    QString sql =
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (10, '11.222.333/0001-81', 500);\n"
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (11, '11222333000181', 900);\n"
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (12, '99.888.777/0001-66', null);\n";
    // The invoices get only a key and issuer 10. A test that needs CNPJ_EMITENTE, SERIE_NF or
    // TP_AMB sets them itself, and the rows it adds use codes from 200 up so that they do not
    // collide with these.
    for (int i = 1; i <= 120; ++i)
        sql += QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE) values (%1, 10);\n").arg(i);
    b.executar(sql);
}

// Invoice `cod` of issuer 10 in homologation, as another workstation stored it.
QString notaHomologacao(int cod, const QString &numero, const QString &cnpj = "11.222.333/0001-81",
                        const QString &serie = "1", int tpAmb = 2)
{
    // The number goes in as quoted text, and an empty one becomes null instead of ''. The
    // statement ends in ";\n" so that several can be joined with + into one script; a caller that
    // runs it alone has to cut those two characters.
    return QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
                   "values (%1, 10, '%2', '%3', %4, %5);\n")
        .arg(cod)
        .arg(cnpj, serie)
        .arg(tpAmb)
        .arg(numero.isEmpty() ? QString("null") : "'" + numero + "'");
}

// Worked out again at each call, because the program folder changes during a run. A test must have
// its TempProgramFolder in place before it reads or writes the settings.
QString caminhoIni()
{
    return programFolder() + "/QmNFeConfig.ini";
}

// The default "<ausente>" keeps a key that is missing apart from one stored empty.
QString lerIni(const QString &chave)
{
    return IniFile(caminhoIni()).ReadString("NFe", chave, "<ausente>");
}

void gravarIni(const QString &chave, const QString &valor)
{
    IniFile(caminhoIni()).WriteString("NFe", chave, valor);
}

// The homologation counter of the issuer 11222333000181 and series 1, empty when it has none.
QString contadorHomologacao(BancoGeracao &b, const QString &cnpj = "11222333000181", int serie = 1)
{
    // CNPJ is looked up by digits alone, even where the issuer's row is punctuated. PROX_NF is the
    // next number to give, not the last one given: after 1, 2 and 3 it reads 4.
    return b.valor(
        QString("select PROX_NF from NUMERACAO_HOMOLOGACAO where CNPJ = '%1' and SERIE = %2").arg(cnpj).arg(serie));
}

} // namespace

// Each test makes its own program folder and database and seeds it, so no counter carries over to
// the next one. The ini key AmbieteDestino picks the path under test: left unwritten the calls
// number in homologation, "0" selects the production counter in SINTEGRA_INFO, and "2" numbers
// nothing. Results are checked in three places: the value returned, NUM_NF of the invoice, and the
// counter left behind.
class TestProximoNumero : public QObject {
    Q_OBJECT
private slots:
    // Each issuer and series counts its own numbers, in the database: two
    // companies issuing in turn get no gaps in either series.
    void homologacaoPorEmitenteESerie()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        // Series '002' is text here but has to count as series 2, apart from the series '1' of
        // invoices 1 to 6.
        b.executar("update PEDIDOS set SERIE_NF = '1' where COD_PEDIDOS <= 6;"
                   "update PEDIDOS set SERIE_NF = '002' where COD_PEDIDOS = 7;");
        gravarIni("Prox_NF_Hom", "41"); // the old single counter counts for nothing
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), "1");
        // The seed ties this invoice to issuer 10, yet the document and issuer passed in are those
        // of row 12. The count follows the arguments, so it starts at 1 beside the other
        // company's.
        QCOMPARE(ObterProximoNumero(b.tr, "99888777000166", 2, 12), "1");
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 3, 10), "2");
        QCOMPARE(ObterProximoNumero(b.tr, "99888777000166", 4, 12), "2");
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 5, 10), "3");
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 7, 10), "1"); // series 2
        // Indexed by invoice code less one. The sixth entry is empty because invoice 6 has not
        // been numbered yet; it is kept for the rollback check below.
        const QStringList esperados{"1", "1", "2", "2", "3", "", "1"};
        for (int cod = 1; cod <= 7; ++cod)
            QCOMPARE(b.valor(QString("select NUM_NF from PEDIDOS where COD_PEDIDOS = %1").arg(cod)),
                     esperados[cod - 1]);
        // Three numbers were given in series 1, one in series 2 and two to the other issuer, so
        // the next ones are 4, 2 and 3.
        QCOMPARE(contadorHomologacao(b), "4");
        QCOMPARE(contadorHomologacao(b, "11222333000181", 2), "2");
        QCOMPARE(contadorHomologacao(b, "99888777000166"), "3");
        QCOMPARE(lerIni("Prox_NF_Hom"), "41");
        // A number taken and rolled back (the invoice never got it) is given again.
        {
            // ReservarProximoNumero leaves the outcome to the caller's guard. The block ends
            // without confirming it, which undoes the reservation, so the counter still reads 4
            // and the next call can give 4 again.
            RetainingGuard comando(b.tr);
            QCOMPARE(ReservarProximoNumero(b.tr, "11222333000181", 6, 10, 1), 4);
        }
        QCOMPARE(contadorHomologacao(b), "4");
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 6, 10), "4");
        // The production counters are not touched.
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
    }

    void homologacaoNotaInexistente()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        // Invoice 999 is outside the seeded 1 to 120. The failure must also undo the counter row a
        // first call would create, so the counter is expected to be absent rather than at 2.
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "11222333000181", 999, 10));
        QCOMPARE(contadorHomologacao(b), "");
    }

    void producaoPorEmitente_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<int>("codEmitente");
        // The SINTEGRA_INFO row whose counter should move. It differs from codEmitente when that
        // key belongs to another CNPJ: 12 is passed with the digits of rows 10 and 11, and row 10
        // is the one that counts.
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("numero");
        QTest::newRow("the invoice's issuer row") << "11222333000181" << 11 << 11 << "900";
        QTest::newRow("stored with punctuation") << "11222333000181" << 10 << 10 << "500";
        QTest::newRow("issuer key of another CNPJ: first matching row") << "11222333000181" << 12 << 10 << "500";
        QTest::newRow("counter never set starts at 1") << "99888777000166" << 12 << 12 << "1";
    }
    void producaoPorEmitente()
    {
        QFETCH(QString, documento);
        QFETCH(int, codEmitente);
        QFETCH(int, linha);
        QFETCH(QString, numero);
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "0");
        QCOMPARE(ObterProximoNumero(b.tr, documento, 5, codEmitente), numero);
        // The counter moves by exactly one: for row 11, 900 is given and 901 stored, and the
        // second call below must then give 901.
        QCOMPARE(b.valor(QString("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = %1").arg(linha)),
                 QString::number(numero.toInt() + 1));
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 5"), numero);
        QCOMPARE(ObterProximoNumero(b.tr, documento, 6, codEmitente), QString::number(numero.toInt() + 1));
        QCOMPARE(b.valor("select count(*) from NUMERACAO_HOMOLOGACAO"), "0");
    }

    void producaoSemEmitente()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "0");
        // Issuer key 10 exists, but no row has this CNPJ, so a valid key does not make up for an
        // unknown document. The empty document in the next call is refused in the same way.
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "12345678000195", 1, 10));
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "", 1, 10));
        // An invoice that does not exist takes no number from the counter.
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "11222333000181", 999, 10));
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "");
    }

    void outroAmbienteNaoNumera()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "2");
        // An environment that is neither of the two gives an empty string, not an exception, and
        // leaves the invoice and both kinds of counter as they were.
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), "");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "");
        QCOMPARE(b.valor("select count(*) from NUMERACAO_HOMOLOGACAO"), "0");
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
    }

    // Four workstations number 25 homologation invoices each of one issuer
    // at the same time on one database: every number is handed out once,
    // none is skipped.
    void homologacaoConcorrenteNaoRepete()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        // With issuer, series and environment filled in on every invoice, each number stored by
        // one thread is also a held number that the others have to respect.
        b.executar("update PEDIDOS set CNPJ_EMITENTE = '11222333000181', SERIE_NF = '1', TP_AMB = 2;");
        std::mutex guarda;
        QList<int> numeros;
        QStringList falhas;
        std::vector<std::thread> estacoes;
        for (int e = 0; e < 4; ++e) {
            estacoes.emplace_back([&, e] {
                try {
                    // Each thread opens a connection and transaction of its own, as a separate
                    // workstation would. Sharing b.tr would leave no competition between
                    // transactions to test.
                    IBDatabase db;
                    openEmbedded(db, b.arquivo.path());
                    IBTransaction tr(&db);
                    for (int i = 0; i < 25; ++i) {
                        // The ranges do not overlap: thread 0 takes invoices 1 to 25 and thread 3
                        // takes 76 to 100.
                        const QString n = ObterProximoNumero(tr, "11222333000181", 1 + e * 25 + i, 10);
                        // Locked only after the number has arrived. Holding the mutex during the
                        // call would put the threads in line and hide a repeated number.
                        std::lock_guard<std::mutex> l(guarda);
                        numeros << n.toInt();
                    }
                } catch (const std::exception &ex) {
                    // An exception leaving a std::thread ends the whole program, so its text is
                    // kept and reported after the join.
                    std::lock_guard<std::mutex> l(guarda);
                    falhas << QString::fromUtf8(ex.what());
                }
            });
        }
        for (auto &t : estacoes)
            t.join();
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join('\n')));
        // 100 different values with a minimum of 1 and a maximum of 100 can only be 1 to 100
        // without a gap.
        const QSet<int> distintos(numeros.cbegin(), numeros.cend());
        QCOMPARE(distintos.size(), 100);
        QCOMPARE(*std::min_element(numeros.cbegin(), numeros.cend()), 1);
        QCOMPARE(*std::max_element(numeros.cbegin(), numeros.cend()), 100);
        QCOMPARE(contadorHomologacao(b), "101");
    }

    // Workstations with program folders of their own share the database: a
    // number another homologation invoice of the same issuer and series
    // holds is passed over; other series, issuers and environments do not count.
    void homologacaoPulaNumerosDoBanco_data()
    {
        QTest::addColumn<QString>("contador"); // the issuer's series 1 counter; empty: none yet
        QTest::addColumn<QString>("guardadas");
        QTest::addColumn<QString>("numero");
        QTest::newRow("nothing counted, nothing held") << "" << notaHomologacao(200, "") << "1";
        QTest::newRow("the counter's number is free") << "1" << notaHomologacao(200, "") << "1";
        QTest::newRow("held by another workstation") << "1" << notaHomologacao(200, "1") << "2";
        // The search goes on until a free number, whatever order the rows were stored in: 4, 5 and
        // 6 are held, so 7 is given.
        QTest::newRow("a run of held numbers")
            << "4" << notaHomologacao(200, "4") + notaHomologacao(201, "6") + notaHomologacao(202, "5") << "7";
        // Numbers and series compare by value: "000000004" holds 4 and "001" is series 1.
        QTest::newRow("zero padded, CNPJ without punctuation, series 001")
            << "4" << notaHomologacao(200, "000000004", "11222333000181", "001") << "5";
        QTest::newRow("held numbers below the counter") << "9" << notaHomologacao(200, "8") << "9";
        // Without a counter the start is the largest held number plus one, 7 + 1 = 8. The free 1,
        // 2, 4, 5 and 6 stay unused.
        QTest::newRow("not counted yet: after the largest held, no hole filled")
            << "" << notaHomologacao(200, "3") + notaHomologacao(201, "7") << "8";
        QTest::newRow("another series") << "3" << notaHomologacao(200, "3", "11222333000181", "2") << "3";
        QTest::newRow("another issuer") << "3" << notaHomologacao(200, "3", "99.888.777/0001-66") << "3";
        QTest::newRow("a production invoice") << "3" << notaHomologacao(200, "3", "11222333000181", "1", 1) << "3";
        // A NUM_NF that is not a plain number neither holds 3 nor makes the call fail.
        QTest::newRow("a number that is not one") << "3" << notaHomologacao(200, "3A") << "3";
    }
    void homologacaoPulaNumerosDoBanco()
    {
        QFETCH(QString, contador);
        QFETCH(QString, guardadas);
        QFETCH(QString, numero);
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        b.executar(guardadas + "update PEDIDOS set CNPJ_EMITENTE = '11222333000181', SERIE_NF = '1', TP_AMB = 2 "
                               "where COD_PEDIDOS = 1;");
        // An empty contador inserts no row at all, which is a different case from a counter
        // standing at 1.
        if (!contador.isEmpty())
            b.executar(QString("insert into NUMERACAO_HOMOLOGACAO (CNPJ, SERIE, PROX_NF) "
                               "values ('11222333000181', 1, %1);")
                           .arg(contador));
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), numero);
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), numero);
        // The counter ends after the number given, not one step from where it stood: in the run of
        // held numbers it goes from 4 to 8.
        QCOMPARE(contadorHomologacao(b), QString::number(numero.toInt() + 1));
    }

    // Two workstations, each with its own program folder, number invoices
    // of one issuer in turn on one database: the counter is the database's.
    void homologacaoDuasPastasUmBanco()
    {
        TempProgramFolder estacaoA;
        TempProgramFolder estacaoB; // the program folder now
        BancoGeracao b;
        semear(b);
        b.executar("update PEDIDOS set CNPJ_EMITENTE = '11.222.333/0001-81', SERIE_NF = '1', TP_AMB = 2;");
        // Only the program folder changes between the calls; the connection stays the same.
        const auto numerar = [&](const TempProgramFolder &estacao, int pedido) {
            setProgramFolder(estacao.path());
            return ObterProximoNumero(b.tr, "11222333000181", pedido, 10);
        };
        // The order A, B, B, A exposes a counter kept per folder, which would give 1, 1, 2, 2.
        QCOMPARE(numerar(estacaoA, 1), "1");
        QCOMPARE(numerar(estacaoB, 2), "2");
        QCOMPARE(numerar(estacaoB, 3), "3");
        QCOMPARE(numerar(estacaoA, 4), "4");
        QCOMPARE(contadorHomologacao(b), "5");
    }

    // The number is read under the issuer's lock: while another workstation
    // holds it, the call waits, and then sees the number that one stored.
    void homologacaoEsperaAOutraEstacao()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        b.executar("update PEDIDOS set CNPJ_EMITENTE = '11222333000181', SERIE_NF = '1', TP_AMB = 2 "
                   "where COD_PEDIDOS = 1;");
        IBDatabase outra;
        openEmbedded(outra, b.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery trava(estacao);
        trava.setSQL("select COD_SINTEGRA_INFO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10 with lock");
        trava.Open();
        // Closing the query ends the cursor only. The row lock lasts until the transaction
        // finishes, which the thread below brings about.
        trava.Close();
        IBQuery nota(estacao);
        // chopped(2) removes the closing ";\n", since this runs as a single statement and not as a
        // script. The invoice stays invisible to other connections until the commit.
        nota.setSQL(notaHomologacao(300, "1").chopped(2));
        nota.ExecSQL();

        // The commit has to come from another thread because the call below blocks this one. The
        // pause gives that call time to reach the lock first.
        std::thread confirmar([&] {
            QThread::msleep(300);
            estacao.Commit();
        });
        QString numero;
        try {
            // Issuer 11 is passed while the lock is on row 10. Both share the CNPJ, so the call
            // has to wait there too; going ahead at once, it would not see the uncommitted invoice
            // 300 and would answer 1.
            numero = ObterProximoNumero(b.tr, "11222333000181", 1, 11);
        } catch (const std::exception &e) {
            // Caught so that the thread is still joined: destroying a joinable std::thread ends
            // the program. The text then shows up in the failed comparison.
            numero = QString::fromUtf8(e.what());
        }
        confirmar.join();
        QCOMPARE(numero, "2");
    }

    // Another connection holds the issuer's row and does not finish: the
    // wait ends with the lock time-out, the user reads that another
    // workstation is transmitting (the database's text below it), and no
    // number is taken.
    void producaoBloqueadaDemaisNaoConsomeNumero()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "0");
        IBDatabase outra;
        openEmbedded(outra, b.arquivo.path());
        IBTransaction trava(&outra);
        IBQuery q(trava);
        // Setting the column to itself changes no value but still locks the row until the
        // rollback.
        q.setSQL("update SINTEGRA_INFO set NUM_PROX_NF = NUM_PROX_NF where COD_SINTEGRA_INFO = 10");
        q.ExecSQL();

        // The other transaction does not finish during the call, so without a limit on the wait
        // the test would hang.
        b.tr.setLockTimeout(1);
        QString motivo;
        try {
            ObterProximoNumero(b.tr, "11222333000181", 1, 10);
        } catch (const ConflitoEstacao &e) {
            motivo = e.mensagem();
        } catch (const std::exception &e) {
            // The prefix makes any other kind of error fail the comparison of the first line, with
            // its text visible.
            motivo = "outro erro: " + QString::fromUtf8(e.what());
        }
        // Released before the checks, so that the last call of the test finds the row free.
        trava.Rollback();
        const QStringList linhas = motivo.split('\n');
        QCOMPARE(linhas.value(0), "outra estação está transmitindo: tente de novo");
        QVERIFY2(linhas.value(1).contains("em uso por outra transação"), qPrintable(motivo));
        QVERIFY2(motivo.contains("update conflicts with concurrent update"), qPrintable(motivo));
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "");
        // Once the row is free the same call numbers as usual.
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), "500");
    }

    // Four workstations number 25 invoices each at the same time: every
    // number is handed out once, none is skipped, and each invoice keeps the
    // number its workstation was given.
    void producaoConcorrenteNaoRepete()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "0");
        std::mutex guarda;
        // Keyed by invoice, so that the number each thread received can be compared with the one
        // stored on that invoice.
        QMap<int, QString> numeros;
        QStringList falhas;
        std::vector<std::thread> estacoes;
        for (int e = 0; e < 4; ++e) {
            estacoes.emplace_back([&, e] {
                try {
                    IBDatabase db;
                    openEmbedded(db, b.arquivo.path());
                    IBTransaction tr(&db);
                    for (int i = 0; i < 25; ++i) {
                        const int pedido = 1 + e * 25 + i;
                        const QString n = ObterProximoNumero(tr, "11222333000181", pedido, 10);
                        std::lock_guard<std::mutex> l(guarda);
                        numeros.insert(pedido, n);
                    }
                } catch (const std::exception &ex) {
                    std::lock_guard<std::mutex> l(guarda);
                    falhas << QString::fromUtf8(ex.what());
                }
            });
        }
        for (auto &t : estacoes)
            t.join();
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join('\n')));
        QCOMPARE(numeros.size(), 100);
        QSet<int> distintos;
        for (auto it = numeros.cbegin(); it != numeros.cend(); ++it) {
            distintos.insert(it.value().toInt());
            // Read through b's own connection, so this checks what the other connections
            // committed.
            QCOMPARE(b.valor(QString("select NUM_NF from PEDIDOS where COD_PEDIDOS = %1").arg(it.key())), it.value());
        }
        QCOMPARE(distintos.size(), 100);
        // Starting from 500, 100 different numbers ending at 599 leave no gap, and the counter
        // must stand at 600.
        QCOMPARE(*std::min_element(distintos.cbegin(), distintos.cend()), 500);
        QCOMPARE(*std::max_element(distintos.cbegin(), distintos.cend()), 599);
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "600");
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestProximoNumero teste;
    // Tells Qt Test where this source file is, which it uses when looking up test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_proximonumero.moc"
