// Invoice numbers: the homologation counter of the settings file and the
// issuer's production counter in the database, handed out atomically.

#include "BancoGeracao.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/ProximoNumero.h"

#include <QProcess>
#include <QSet>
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

// A clock that runs forty seconds ahead at every reading.
class RelogioApressado final : public Clock {
public:
    QDateTime now() const override
    {
        m_agora = m_agora.addSecs(40);
        return m_agora;
    }

private:
    mutable QDateTime m_agora{QDate(2026, 4, 10), QTime(10, 0)};
};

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

    // Another connection holds the issuer's row and does not finish: the
    // wait ends after its cap with the cause named, and no number is taken.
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

        RelogioApressado relogio;
        installClock(&relogio);
        b.tr.setLockTimeout(1);
        QString motivo;
        try {
            ObterProximoNumero(b.tr, "11222333000181", 1, 10);
        } catch (const ErroGeracao &e) {
            motivo = e.motivo();
        } catch (const std::exception &e) {
            motivo = "outro erro: " + QString::fromUtf8(e.what());
        }
        installClock(nullptr);
        trava.Rollback();
        QVERIFY2(motivo.contains("bloqueado por outra estação") && motivo.contains("Nenhum número foi usado"),
                 qPrintable(motivo));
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
