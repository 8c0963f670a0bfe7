// Invoice numbers: the homologation counter of the settings file and the
// issuer's production counter in the database, handed out atomically.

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

#include <QProcess>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Three issuers (two share a CNPJ, one written with punctuation) and invoices 1 to 120.
void semear(BancoGeracao &b)
{
    QString sql =
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (10, '11.222.333/0001-81', 500);\n"
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (11, '11222333000181', 900);\n"
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, CGC, NUM_PROX_NF) values (12, '99.888.777/0001-66', null);\n";
    for (int i = 1; i <= 120; ++i)
        sql += QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE) values (%1, 10);\n").arg(i);
    b.executar(sql);
}

// Invoice `cod` of issuer 10 in homologation, as another workstation stored it.
QString notaHomologacao(int cod, const QString &numero, const QString &cnpj = "11.222.333/0001-81",
                        const QString &serie = "1", int tpAmb = 2)
{
    return QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
                   "values (%1, 10, '%2', '%3', %4, %5);\n")
        .arg(cod)
        .arg(cnpj, serie)
        .arg(tpAmb)
        .arg(numero.isEmpty() ? QString("null") : "'" + numero + "'");
}

QString caminhoIni()
{
    return programFolder() + "/QmNFeConfig.ini";
}

QString lerIni(const QString &chave)
{
    return IniFile(caminhoIni()).ReadString("NFe", chave, "<ausente>");
}

void gravarIni(const QString &chave, const QString &valor)
{
    IniFile(caminhoIni()).WriteString("NFe", chave, valor);
}

constexpr int NotasPorEstacao = 50;

// One workstation of homologacaoEntreProcessos, run as a process of its own
// on the shared program folder and a database of its own: prints the numbers
// it was given, one a line.
int estacaoDeHomologacao(const QString &pasta)
{
    try {
        setProgramFolder(pasta);
        BancoGeracao b;
        QString sql;
        for (int i = 1; i <= NotasPorEstacao; ++i)
            sql += QString("insert into PEDIDOS (COD_PEDIDOS) values (%1);\n").arg(i);
        b.executar(sql);
        QTextStream saida(stdout);
        for (int i = 1; i <= NotasPorEstacao; ++i)
            saida << ObterProximoNumero(b.tr, "", i) << '\n';
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

class TestProximoNumero : public QObject {
    Q_OBJECT
private slots:
    void homologacaoConsomeOContador()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        // No settings file yet: the counter's default gives the first number.
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), "1");
        QCOMPARE(lerIni("Prox_NF_Hom"), "2");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "1");
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 2, 10), "2");
        QCOMPARE(lerIni("Prox_NF_Hom"), "3");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 2"), "2");
        gravarIni("Prox_NF_Hom", "41");
        QCOMPARE(ObterProximoNumero(b.tr, "", 3), "41");
        QCOMPARE(lerIni("Prox_NF_Hom"), "42");
        // The production counters are not touched.
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
    }

    void homologacaoContadorInvalido_data()
    {
        QTest::addColumn<QString>("contador");
        QTest::newRow("letters") << "12a";
        QTest::newRow("decimal") << "3,5";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-4";
        QTest::newRow("ten digits") << "1000000000";
    }
    void homologacaoContadorInvalido()
    {
        QFETCH(QString, contador);
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("Prox_NF_Hom", contador);
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "11222333000181", 1, 10));
        QCOMPARE(lerIni("Prox_NF_Hom"), contador);
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "");
    }

    void homologacaoNotaInexistente()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("Prox_NF_Hom", "7");
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, ObterProximoNumero(b.tr, "11222333000181", 999, 10));
        QCOMPARE(lerIni("Prox_NF_Hom"), "7");
    }

    void producaoPorEmitente_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<int>("codEmitente");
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
        QCOMPARE(b.valor(QString("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = %1").arg(linha)),
                 QString::number(numero.toInt() + 1));
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 5"), numero);
        QCOMPARE(ObterProximoNumero(b.tr, documento, 6, codEmitente), QString::number(numero.toInt() + 1));
        QCOMPARE(lerIni("Prox_NF_Hom"), "1");
    }

    void producaoSemEmitente()
    {
        TempProgramFolder pasta;
        BancoGeracao b;
        semear(b);
        gravarIni("AmbieteDestino", "0");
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
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), "");
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), "");
        QCOMPARE(lerIni("Prox_NF_Hom"), "1");
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "500");
    }

    // Four processes share one program folder, and so the homologation
    // counter of its settings file: every number is handed out once.
    void homologacaoEntreProcessos()
    {
        TempProgramFolder pasta;
        CreateIniFile();
        gravarIni("Prox_NF_Hom", "1");
        std::vector<std::unique_ptr<QProcess>> estacoes;
        for (int e = 0; e < 4; ++e) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert("VO_ESTACAO_HOMOLOGACAO", pasta.path());
            p->setProcessEnvironment(ambiente);
            p->start(QCoreApplication::applicationFilePath(), {});
            estacoes.push_back(std::move(p));
        }
        QList<int> numeros;
        for (auto &p : estacoes) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &linha : p->readAllStandardOutput().split('\n'))
                if (!linha.isEmpty())
                    numeros << linha.toInt();
        }
        QCOMPARE(numeros.size(), 4 * NotasPorEstacao);
        const QSet<int> distintos(numeros.cbegin(), numeros.cend());
        QCOMPARE(distintos.size(), 4 * NotasPorEstacao);
        QCOMPARE(*std::min_element(numeros.cbegin(), numeros.cend()), 1);
        QCOMPARE(*std::max_element(numeros.cbegin(), numeros.cend()), 4 * NotasPorEstacao);
        QCOMPARE(lerIni("Prox_NF_Hom"), QString::number(4 * NotasPorEstacao + 1));
    }

    // Workstations with program folders of their own share the database: a
    // number another homologation invoice of the same issuer and series
    // holds is passed over; other series, issuers and environments do not count.
    void homologacaoPulaNumerosDoBanco_data()
    {
        QTest::addColumn<QString>("contador");
        QTest::addColumn<QString>("guardadas");
        QTest::addColumn<QString>("numero");
        QTest::newRow("the counter's number is free") << "1" << notaHomologacao(200, "") << "1";
        QTest::newRow("held by another workstation") << "1" << notaHomologacao(200, "1") << "2";
        QTest::newRow("a run of held numbers")
            << "4" << notaHomologacao(200, "4") + notaHomologacao(201, "6") + notaHomologacao(202, "5") << "7";
        QTest::newRow("zero padded, CNPJ without punctuation, series 001")
            << "4" << notaHomologacao(200, "000000004", "11222333000181", "001") << "5";
        QTest::newRow("held numbers below the counter") << "9" << notaHomologacao(200, "8") << "9";
        QTest::newRow("another series") << "3" << notaHomologacao(200, "3", "11222333000181", "2") << "3";
        QTest::newRow("another issuer") << "3" << notaHomologacao(200, "3", "99.888.777/0001-66") << "3";
        QTest::newRow("a production invoice") << "3" << notaHomologacao(200, "3", "11222333000181", "1", 1) << "3";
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
        gravarIni("Prox_NF_Hom", contador);
        QCOMPARE(ObterProximoNumero(b.tr, "11222333000181", 1, 10), numero);
        QCOMPARE(b.valor("select NUM_NF from PEDIDOS where COD_PEDIDOS = 1"), numero);
        QCOMPARE(lerIni("Prox_NF_Hom"), QString::number(numero.toInt() + 1));
    }

    // Two workstations, each with its own program folder and so its own
    // counter, number invoices of one issuer in turn on one database.
    void homologacaoDuasPastasUmBanco()
    {
        TempProgramFolder estacaoA;
        TempProgramFolder estacaoB; // the program folder now
        BancoGeracao b;
        semear(b);
        b.executar("update PEDIDOS set CNPJ_EMITENTE = '11.222.333/0001-81', SERIE_NF = '1', TP_AMB = 2;");
        const auto numerar = [&](const TempProgramFolder &estacao, int pedido) {
            setProgramFolder(estacao.path());
            return ObterProximoNumero(b.tr, "11222333000181", pedido, 10);
        };
        QCOMPARE(numerar(estacaoA, 1), "1");
        QCOMPARE(numerar(estacaoB, 2), "2");
        QCOMPARE(numerar(estacaoB, 3), "3");
        QCOMPARE(numerar(estacaoA, 4), "4");
        QCOMPARE(IniFile(estacaoA.file("QmNFeConfig.ini")).ReadString("NFe", "Prox_NF_Hom", ""), "5");
        QCOMPARE(IniFile(estacaoB.file("QmNFeConfig.ini")).ReadString("NFe", "Prox_NF_Hom", ""), "4");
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
        trava.Close();
        IBQuery nota(estacao);
        nota.setSQL(notaHomologacao(300, "1").chopped(2));
        nota.ExecSQL();

        std::thread confirmar([&] {
            QThread::msleep(300);
            estacao.Commit();
        });
        QString numero;
        try {
            numero = ObterProximoNumero(b.tr, "11222333000181", 1, 11);
        } catch (const std::exception &e) {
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
        q.setSQL("update SINTEGRA_INFO set NUM_PROX_NF = NUM_PROX_NF where COD_SINTEGRA_INFO = 10");
        q.ExecSQL();

        b.tr.setLockTimeout(1);
        QString motivo;
        try {
            ObterProximoNumero(b.tr, "11222333000181", 1, 10);
        } catch (const ConflitoEstacao &e) {
            motivo = e.mensagem();
        } catch (const std::exception &e) {
            motivo = "outro erro: " + QString::fromUtf8(e.what());
        }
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
            QCOMPARE(b.valor(QString("select NUM_NF from PEDIDOS where COD_PEDIDOS = %1").arg(it.key())), it.value());
        }
        QCOMPARE(distintos.size(), 100);
        QCOMPARE(*std::min_element(distintos.cbegin(), distintos.cend()), 500);
        QCOMPARE(*std::max_element(distintos.cbegin(), distintos.cend()), 599);
        QCOMPARE(b.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 10"), "600");
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString estacao = qEnvironmentVariable("VO_ESTACAO_HOMOLOGACAO");
    if (!estacao.isEmpty())
        return estacaoDeHomologacao(estacao);
    TestProximoNumero teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_proximonumero.moc"
