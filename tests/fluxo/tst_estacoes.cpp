// Workstations that share one database and transmit for the same issuer:
// every invoice number and every batch number is handed out once, a
// workstation that finds the issuer's counter taken waits for it and tries
// again, and a conflict that does not go away reaches the user in
// Portuguese. The last case runs two copies of this program as workstations
// against the test server over TCP.
#include "CenarioFluxo.h"

#include "core/notas/DuplicarNota.h"
#include "fluxo/FluxoNFe.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "support/LimiteEspera.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/comum/PassosComuns.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

// A workstation's steps: the real generation and batch, a signature that
// leaves the document as it is, and no sending, so a press ends once its
// batch is stored (sitNFe 3).
class PassosEstacao final : public PassosNFe {
public:
    QList<int> lotes;                  // every batch number the step was given
    bool falharLote = false;           // the batch file is not written
    std::function<void()> duranteLote; // runs once, inside the batch step, before the file is written

    QString gerarNota(IBTransaction &t, int cod, const QString &versao, const QString &pastaMes,
                      QString &numero) override
    {
        return passosReais().gerarNota(t, cod, versao, pastaMes, numero);
    }
    QString assinar(const QString &, const QString &nome, const QString &) override { return parteNomeArquivo(nome); }
    QString gerarLote(const QString &numero, int lote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &nome, const EnvioNFe &envio) override
    {
        lotes << lote;
        if (duranteLote)
            std::exchange(duranteLote, nullptr)();
        if (falharLote)
            return {};
        return passosReais().gerarLote(numero, lote, pastaAssinada, pastaLote, nome, envio);
    }
    QString transmitir(const QString &, const QString &, const QString &, const QString &, const EnvioNFe &) override
    {
        return {};
    }
    QString consultarRecibo(const QString &, const QString &, const QString &, const QString &,
                            const EnvioNFe &) override
    {
        return {};
    }
};

// The fixture's rows carry keys of their own: the generators start past them,
// so that copies take keys of their own.
const QString GeradoresAdiante = "alter sequence GEN_PEDIDOS restart with 10000;\n"
                                 "alter sequence GEN_PEDIDOS_ITENS restart with 100000;\n"
                                 "alter sequence GEN_COBRANCA_NFE restart with 100000;\n"
                                 "alter sequence GEN_FORMA_PAGAMENTO restart with 100000;\n"
                                 "alter sequence GEN_NOTA_REFERENCIADA restart with 100000;\n"
                                 "alter sequence GEN_IMPORTACAO_NFE restart with 100000;\n"
                                 "alter sequence GEN_ADICAO_IMPORTACAO_NFE restart with 100000;\n";

// `quantas` copies of invoice `origem` with its items, payments and
// referenced documents, keys `primeiro` on, made by the server in one block
// (copied one by one over TCP they would take most of the test's time).
QStringList copiarNota(IBDatabase &db, int origem, int primeiro, int quantas)
{
    IBTransaction tr(&db);
    const auto colunas = [&](const QString &tabela, const QStringList &fora) {
        IBQuery q(tr);
        q.setSQL("select trim(f.RDB$FIELD_NAME) as COLUNA from RDB$RELATION_FIELDS f "
                 "join RDB$FIELDS d on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
                 "where f.RDB$RELATION_NAME = :TABELA and d.RDB$COMPUTED_BLR is null order by f.RDB$FIELD_POSITION");
        q.ParamByName("TABELA").AsString(tabela);
        QStringList r;
        for (q.Open(); !q.Eof(); q.Next())
            if (!fora.contains(q.FieldByName("COLUNA").AsString()))
                r << '"' + q.FieldByName("COLUNA").AsString() + '"';
        return r.join(", ");
    };
    QString bloco = "set term ^ ;\nexecute block as declare variable i integer = 0; begin while (i < " +
                    QString::number(quantas) + ") do begin\n";
    const QString chave = QString("(%1 + :i)").arg(primeiro);
    const QString cabecalho = colunas("PEDIDOS", {"COD_PEDIDOS"});
    bloco += QString("insert into PEDIDOS (COD_PEDIDOS, %1) select %2, %1 from PEDIDOS where COD_PEDIDOS = %3;\n")
                 .arg(cabecalho, chave)
                 .arg(origem);
    for (const auto &[tabela, chaveTabela] :
         {std::pair{"PEDIDOS_ITENS", "COD_PEDIDOS_ITENS"}, std::pair{"FORMA_PAGAMENTO", "COD_FORMA_PAGAMENTO"},
          std::pair{"COBRANCA_NFE", "COD_COBRANCA_NFE"}, std::pair{"NOTA_REFERENCIADA", "COD_NOTA_REFERENCIADA"}}) {
        const QString c = colunas(tabela, {"COD_PEDIDOS", chaveTabela});
        bloco += QString("insert into %1 (COD_PEDIDOS, %2) select %3, %2 from %1 where COD_PEDIDOS = %4;\n")
                     .arg(QLatin1String(tabela), c, chave)
                     .arg(origem);
    }
    bloco += "i = i + 1; end end^\nset term ; ^\n";
    tr.Commit();
    IBScript s(db);
    s.setScript(bloco);
    s.ExecuteScript();
    QStringList chaves;
    for (int i = 0; i < quantas; ++i)
        chaves << QString::number(primeiro + i);
    return chaves;
}

int duplicar(IBTransaction &tr, int origem)
{
    TransactionGuard g(tr);
    const int cod = DuplicarNota(tr, origem);
    g.Commit();
    return cod;
}

// Waits until another connection runs a statement whose text contains
// `trecho` and that has not ended: one that waits for a row this connection's
// workstation holds. False when none came within the bound.
bool outraEsperaPor(IBDatabase &db, const QString &trecho)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limiteDeEspera(120000)) {
        IBTransaction tr(&db);
        IBQuery q(tr);
        q.setSQL("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                 "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT containing :TRECHO");
        q.ParamByName("TRECHO").AsString(trecho);
        q.Open();
        if (q.Fields(0).AsLargeInt() > 0)
            return true;
        q.Close();
        tr.Commit();
        QThread::msleep(10);
    }
    return false;
}

// Firebird's own English texts, which never stand alone before the user.
const QRegularExpression TextoDoBanco(QStringLiteral("deadlock|update conflicts|concurrent transaction|lock time-out|"
                                                     "lock conflict"),
                                      QRegularExpression::CaseInsensitiveOption);

// ---- the workstation run as a process of its own (duasEstacoesPeloServidor)

// Presses "Transmitir" on each invoice of VO_ESTACAO_NOTAS over the server
// and, after each, takes an event batch number as the events do. Prints
// what it was given and every text it showed, one item a line.
int estacao(const QString &pasta)
{
    try {
        setProgramFolder(pasta);
        ScopedDialogs dialogos;
        IBDatabase db;
        openRemote(db, testServer(), qEnvironmentVariable("VO_ESTACAO_BANCO"));
        IBTransaction tr(&db);
        PassosEstacao passos;
        QTextStream saida(stdout);
        const QStringList notas = qEnvironmentVariable("VO_ESTACAO_NOTAS").split(',');
        for (const QString &nota : notas) {
            try {
                QString numero;
                FluxoNFe fluxo(tr, passos);
                saida << "NOTA " << nota << ' ' << fluxo.transmitir(nota.toInt(), numero) << '\n';
                RetainingGuard evento(tr);
                saida << "EVENTO " << avancarContadorEmitente(tr, ContadorEmitente::LoteEvento, 1) << '\n';
                evento.Commit();
            } catch (const std::exception &e) {
                saida << "ERRO " << nota << ' ' << QString::fromUtf8(e.what()).replace('\n', " / ") << '\n';
            }
        }
        for (int lote : passos.lotes)
            saida << "LOTE " << lote << '\n';
        for (QString texto : dialogos.d.texts())
            saida << "TEXTO " << texto.replace('\n', " / ") << '\n';
        saida << "CONFLITOS " << conflitosResolvidos() << '\n';
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

constexpr int Rodadas = 200;

} // namespace

class TestEstacoes : public QObject {
    Q_OBJECT

private slots:
    // Workstation B presses "Transmitir" on its invoice while A is writing
    // its batch: B waits for the issuer's batch counter and takes the next
    // number once A commits. A batch that was not written gives its number back.
    void lotesEntreEstacoes()
    {
        CenarioFluxo c;
        c.sql(GeradoresAdiante);
        const int outra = duplicar(c.tr(), 101);
        {
            // B's invoice is generated and signed; its first batch is not written.
            PassosEstacao b;
            b.falharLote = true;
            QString numero;
            QCOMPARE(FluxoNFe(c.tr(), b).transmitir(outra, numero), 2);
            QCOMPARE(b.lotes, QList<int>{1});
            QCOMPARE(c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "0");
        }

        const int antes = conflitosResolvidos();
        PassosEstacao a, b;
        QString erroB;
        std::thread estacaoB;
        bool bEsperou = false;
        a.duranteLote = [&] {
            estacaoB = std::thread([&] {
                try {
                    IBDatabase db;
                    openEmbedded(db, c.geracao.banco.arquivo.path());
                    IBTransaction tr(&db);
                    QString numero;
                    FluxoNFe(tr, b).transmitir(outra, numero);
                } catch (const std::exception &e) {
                    erroB = QString::fromUtf8(e.what());
                }
            });
            // A goes on once B waits for the counter A holds.
            bEsperou = outraEsperaPor(c.geracao.banco.db, "update SINTEGRA_INFO set COD_ENVLOTE");
        };
        QString numero;
        QCOMPARE(FluxoNFe(c.tr(), a).transmitir(101, numero), 3);
        estacaoB.join();
        QVERIFY(bEsperou);
        QVERIFY2(erroB.isEmpty(), qPrintable(erroB));
        QCOMPARE(a.lotes, QList<int>{1});
        QCOMPARE(b.lotes, QList<int>{2});
        QVERIFY(conflitosResolvidos() > antes);
        QCOMPARE(c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "2");
        QCOMPARE(c.coluna("sitNFe", outra), "3");
        QVERIFY(c.coluna("XML_LOTE", 101).contains("NFeLote_1_NF_"));
        QVERIFY(c.coluna("XML_LOTE", outra).contains("NFeLote_2_NF_"));
        QVERIFY2(c.dialogos().texts().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
    }

    // Another workstation keeps a row the batch step changes (the issuer's
    // counter, or the invoice itself, pressed there too) and does not
    // finish: the press ends with "outra estação está transmitindo: tente de
    // novo", the database's text below it, and stores nothing of the batch.
    void conflitoQueNaoPassa_data()
    {
        QTest::addColumn<QString>("trava");
        QTest::newRow("the issuer's row")
            << "select COD_SINTEGRA_INFO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1 with lock";
        QTest::newRow("the invoice's row") << "update PEDIDOS set sitNFe = sitNFe where COD_PEDIDOS = 101";
    }
    void conflitoQueNaoPassa()
    {
        QFETCH(QString, trava);
        CenarioFluxo c;
        {
            PassosEstacao p;
            p.falharLote = true;
            QString numero;
            QCOMPARE(FluxoNFe(c.tr(), p).transmitir(101, numero), 2);
        }
        c.tr().Commit();
        c.tr().setLockTimeout(1);
        IBDatabase outra;
        openEmbedded(outra, c.geracao.banco.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery q(estacao);
        q.setSQL(trava);
        q.ExecSQL();

        PassosEstacao p;
        QString numero, texto;
        try {
            FluxoNFe(c.tr(), p).transmitir(101, numero);
        } catch (const std::exception &e) {
            texto = QString::fromUtf8(e.what());
        }
        estacao.Rollback();
        const QStringList linhas = texto.split('\n');
        QCOMPARE(linhas.value(0), "outra estação está transmitindo: tente de novo");
        QVERIFY2(linhas.value(1).contains("em uso por outra transação"), qPrintable(texto));
        QVERIFY2(!TextoDoBanco.match(linhas.value(1)).hasMatch(), qPrintable(texto));
        QCOMPARE(c.coluna("sitNFe"), "2");
        QCOMPARE(c.coluna("XML_LOTE"), "");
        QCOMPARE(c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "0");
        QVERIFY(!c.log().join('\n').contains("geraLote"));
    }

    // Two workstations generate invoice 101 at the same moment: the other one
    // writes its number first. This one waits for the row; when the other
    // commits, it is told the other workstation numbered the invoice (and
    // which number), and when the other keeps the row, that the other is
    // acting on it now; Firebird's text only on the detail line. The invoice
    // keeps the other's number alone.
    void outraEstacaoNumerou_data()
    {
        QTest::addColumn<bool>("outraConfirma");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("the other commits") << true
                                           << "A nota foi numerada por outra estação (Nº 777) enquanto esta a gerava: "
                                              "nada foi gravado por esta estação.";
        QTest::newRow("the other keeps the row")
            << false
            << "Outra estação está gerando ou transmitindo esta nota agora: nada foi gravado por esta estação.";
    }
    void outraEstacaoNumerou()
    {
        QFETCH(bool, outraConfirma);
        QFETCH(QString, motivo);
        CenarioFluxo c;
        QCOMPARE(c.coluna("NUM_NF"), "");
        IBDatabase outra;
        openEmbedded(outra, c.geracao.banco.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery q(estacao);
        q.setSQL("update PEDIDOS set NUM_NF = '777' where COD_PEDIDOS = 101");
        q.ExecSQL();
        if (!outraConfirma)
            c.tr().setLockTimeout(1);
        bool esperou = !outraConfirma;
        std::thread confirmar([&] {
            // The other commits once this one waits for the row.
            if (outraConfirma && (esperou = outraEsperaPor(outra, "update PEDIDOS set NUM_NF")))
                estacao.Commit();
        });
        const QString nome = c.geracao.gerar(101);
        confirmar.join();
        QVERIFY(esperou);
        if (estacao.InTransaction())
            estacao.Rollback();
        QVERIFY(nome.isEmpty());
        const QStringList textos = c.dialogos().texts();
        QCOMPARE(textos.size(), 1);
        const QStringList linhas = textos[0].split('\n');
        QVERIFY2(linhas.value(0).endsWith(" - Erro ao Gerar Nota Fiscal Eletrônica!"), qPrintable(textos[0]));
        QVERIFY2(linhas.value(1).startsWith(motivo), qPrintable(textos[0]));
        QVERIFY2(!TextoDoBanco.match(linhas.value(1)).hasMatch(), qPrintable(textos[0]));
        QVERIFY2(linhas.value(2).startsWith("Detalhe: ") && TextoDoBanco.match(linhas.value(2)).hasMatch(),
                 qPrintable(textos[0]));
        QCOMPARE(c.coluna("NUM_NF"), outraConfirma ? "777" : "");
        QCOMPARE(c.coluna("CHAVE_NFE"), "");
        c.dialogos().clear();
    }

    // Two workstations, each with its program folder (and so its own
    // homologation counter, both at 15), press "Transmitir" on 200 invoices
    // each of one issuer over the server at the same time, taking an event
    // batch number after each: no number, batch number or event batch
    // number is used twice, every press reaches its batch, and nothing is
    // shown: each conflict was resolved by trying again.
    void duasEstacoesPeloServidor_data()
    {
        QTest::addColumn<int>("ambiente");
        QTest::newRow("homologação") << 1;
        QTest::newRow("produção") << 0;
    }
    void duasEstacoesPeloServidor()
    {
        QFETCH(int, ambiente);
        const TestServer server = testServer();
        if (!server.configured || server.host.isEmpty())
            QSKIP("needs the Firebird test server of ctest's fixture vo_firebird_server");
        TempProgramFolder pasta;
        TestDatabaseFile arquivo(server.dataFolder);
        IBDatabase db;
        openRemote(db, server, arquivo.path());
        {
            QString script = QString::fromUtf8(readAll(arquivoFixture("emitentes.sql"))) +
                             QString::fromUtf8(readAll(arquivoFixture("simples-homologacao/nota.sql"))) +
                             GeradoresAdiante;
            script += QString("\nupdate SINTEGRA_INFO set PATH_ARQUIVOS = '%1' where COD_SINTEGRA_INFO = 1;\n"
                              "update PEDIDOS set TP_AMB = %2 where COD_PEDIDOS = 101;\n")
                          .arg(pasta.path() + "/arquivos")
                          .arg(ambiente + 1);
            IBScript s(db);
            s.setScript(script);
            s.ExecuteScript();
        }
        const QStringList notas[2] = {copiarNota(db, 101, 20000, Rodadas), copiarNota(db, 101, 30000, Rodadas)};

        QElapsedTimer relogio;
        relogio.start();
        std::unique_ptr<QProcess> estacoes[2];
        for (int e = 0; e < 2; ++e) {
            const QString pastaEstacao = pasta.path() + QString("/estacao%1").arg(e);
            QDir().mkpath(pastaEstacao);
            QFile::copy(arquivoFixture("simples-homologacao/QmNFeConfig.ini"), pastaEstacao + "/QmNFeConfig.ini");
            IniFile(pastaEstacao + "/QmNFeConfig.ini").WriteString("NFe", "AmbieteDestino", QString::number(ambiente));
            QProcessEnvironment ambienteProcesso = QProcessEnvironment::systemEnvironment();
            ambienteProcesso.insert("VO_ESTACAO_FLUXO", pastaEstacao);
            ambienteProcesso.insert("VO_ESTACAO_BANCO", arquivo.path());
            ambienteProcesso.insert("VO_ESTACAO_NOTAS", notas[e].join(','));
            estacoes[e] = std::make_unique<QProcess>();
            estacoes[e]->setProcessEnvironment(ambienteProcesso);
            estacoes[e]->start(QCoreApplication::applicationFilePath(), {});
        }
        QStringList linhas;
        for (auto &p : estacoes) {
            QVERIFY(p->waitForFinished(limiteDeEspera(240000)));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &linha : p->readAllStandardOutput().split('\n'))
                if (!linha.isEmpty())
                    linhas << QString::fromUtf8(linha);
        }
        const auto itens = [&](const QString &tipo) {
            QStringList r;
            for (const QString &l : linhas)
                if (l.startsWith(tipo + ' '))
                    r << l.mid(tipo.size() + 1);
            return r;
        };
        int conflitos = 0;
        for (const QString &n : itens("CONFLITOS"))
            conflitos += n.toInt();
        qInfo("%d presses in %lld ms; %d conflicts resolved by trying again", 2 * Rodadas, relogio.elapsed(),
              conflitos);

        QVERIFY2(itens("ERRO").isEmpty(), qPrintable(itens("ERRO").join('\n')));
        const QStringList textos = itens("TEXTO");
        QVERIFY2(textos.filter(TextoDoBanco).isEmpty(), qPrintable(textos.join('\n')));
        QVERIFY2(textos.isEmpty(), qPrintable(textos.join('\n')));
        QCOMPARE(itens("NOTA").size(), 2 * Rodadas);
        for (const QString &n : itens("NOTA"))
            QVERIFY2(n.endsWith(" 3"), qPrintable(n));

        const QString todas = notas[0].join(',') + ',' + notas[1].join(',');
        QCOMPARE(firstValue(db, "select count(*) from PEDIDOS where sitNFe = 3 and COD_PEDIDOS in (" + todas + ")"),
                 QString::number(2 * Rodadas));
        QCOMPARE(firstValue(db, "select count(distinct NUM_NF) from PEDIDOS where COD_PEDIDOS in (" + todas + ")"),
                 QString::number(2 * Rodadas));
        QCOMPARE(firstValue(db, "select count(distinct XML_LOTE) from PEDIDOS where COD_PEDIDOS in (" + todas + ")"),
                 QString::number(2 * Rodadas));
        for (const char *tipo : {"LOTE", "EVENTO"}) {
            const QStringList numeros = itens(tipo);
            QCOMPARE(numeros.size(), 2 * Rodadas);
            QCOMPARE(QSet<QString>(numeros.cbegin(), numeros.cend()).size(), 2 * Rodadas);
        }
        QCOMPARE(firstValue(db, "select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"),
                 QString::number(2 * Rodadas));
        QCOMPARE(firstValue(db, "select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"),
                 QString::number(2 * Rodadas));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString pasta = qEnvironmentVariable("VO_ESTACAO_FLUXO");
    if (!pasta.isEmpty())
        return estacao(pasta);
    TestEstacoes teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_estacoes.moc"
