// "Testar Status" against the local double.
#include "CenarioEventos.h"

#include "support/TestEnv.h"
#include "transmission/status/StatusServico.h"

#include <QtTest>

namespace {

// Exercises the service status query, ConsStatusServicoNFe, from the request to the result shown,
// the files under StatusServico and, on the direct route, the memo. The tests share one
// SefazDouble, and each builds a CenarioEventos of its own. An answer or a transport failure is
// queued before the call, and the files folder goes in as a variable that the call may fill when
// it is empty. The state in the request decides the route: here SP and GO go direct, BA and RS
// file to file.
PedidoStatus pedido(const QString &uf, bool detalhado = false)
{
    PedidoStatus p;
    p.versao = "4.00";
    // An index, not the environment code: 1 here comes out as tpAmb 2 in the request that
    // respostas() compares.
    p.ambienteIndice = 1;
    p.uf = uf;
    p.modoTransmissao = 0;
    p.detalhado = detalhado;
    return p;
}

} // namespace

class TestStatusServico : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        // If the double does not start, QtTest runs none of the tests below, and its error text is
        // what gets reported.
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    // Ends the double while QtTest is still running, not later when the test object is destroyed.
    void cleanupTestCase() { m_sefaz.reset(); }

    void respostas_data()
    {
        // The names and types here must match the QFETCH lines in respostas().
        QTest::addColumn<QString>("uf");
        QTest::addColumn<bool>("detalhado");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<bool>("emOperacao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("estilo"); // of the double's answer
        // Only 107 counts as in operation, and its text is shown without the code.
        QTest::newRow("BA 107") << "BA" << false << "107" << true << "Servico em Operacao"
                                << "";
        // Any other status in these rows is shown as code, dash and reason. File to file, the
        // parentheses in the reason survive.
        QTest::newRow("BA 108") << "BA" << false << "108" << false
                                << "108 - Servico Paralisado Momentaneamente (curto prazo)"
                                << "";
        QTest::newRow("RS 109") << "RS" << false << "109" << false << "109 - Servico Paralisado sem Previsao"
                                << "";
        // The detailed form of the reply must give the same result as the plain one.
        QTest::newRow("BA 107 detailed reply") << "BA" << true << "107" << true << "Servico em Operacao"
                                               << "";
        // The direct way folds the answer's texts: parentheses go.
        QTest::newRow("SP 108 direct") << "SP" << false << "108" << false
                                       << "108 - Servico Paralisado Momentaneamente curto prazo"
                                       << "";
        QTest::newRow("GO 107 direct, detailed") << "GO" << true << "107" << true << "Servico em Operacao"
                                                 << "";
        // Declaration and attributes quoted with apostrophes: the answer is
        // read as XML before any text is folded.
        QTest::newRow("BA 107, apostrophes") << "BA" << false << "107" << true << "Servico em Operacao"
                                             << "apostrophes";
        QTest::newRow("SP 107 direct, apostrophes") << "SP" << false << "107" << true << "Servico em Operacao"
                                                    << "apostrophes";
        // Combines the direct route, the detailed reply and the apostrophes, with a status whose
        // text the folding changes.
        QTest::newRow("SP 108 direct, detailed, apostrophes")
            << "SP" << true << "108" << false << "108 - Servico Paralisado Momentaneamente curto prazo"
            << "apostrophes";
        QTest::newRow("GO 107 direct, detailed, apostrophes") << "GO" << true << "107" << true << "Servico em Operacao"
                                                              << "apostrophes";
    }
    void respostas()
    {
        QFETCH(QString, uf);
        QFETCH(bool, detalhado);
        QFETCH(QString, cStat);
        QFETCH(bool, emOperacao);
        QFETCH(QString, texto);
        QFETCH(QString, estilo);
        CenarioEventos c(*m_sefaz);
        // cStat is always set, unlike in the voiding tests, so the double never falls back on its
        // default status here.
        QJsonObject desfecho{{"cStat", cStat}};
        if (!estilo.isEmpty())
            desfecho["style"] = estilo;
        m_sefaz->queue("NFeStatusServico4", desfecho);
        // A named variable, since the call takes the folder by reference and can write to it.
        QString pasta = c.pastaArquivos();
        QString memo;
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido(uf, detalhado), &memo);
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QVERIFY(r.mostrar);
        QCOMPARE(r.cStat, cStat);
        QCOMPARE(r.emOperacao, emOperacao);
        QCOMPARE(r.texto, texto);
        // Tests run one after another, so the last exchange in the shared log is the one this call
        // made.
        const QJsonObject x = m_sefaz->lastExchange();
        QCOMPARE(x["service"].toString(), "NFeStatusServico4");
        QCOMPARE(x["errors"].toArray(), QJsonArray());
        QCOMPARE(x["environment"].toString(), "2");
        QCOMPARE(x["state"].toInt(), CodigoUfDoTeste(uf));
        // The request as sent, and nothing of the draft left.
        const QString pastaStatus = c.pastaArquivos() + "/StatusServico";
        // The whole file is compared, so a declaration, a line break or a reordered element would
        // fail it. For BA the cUF is 29.
        QCOMPARE(readAll(pastaStatus + "/ConsStatServ.xml"),
                 "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>" +
                     QByteArray::number(CodigoUfDoTeste(uf)) + "</cUF><xServ>STATUS</xServ></consStatServ>");
        QVERIFY(!QFileInfo::exists(pastaStatus + "/ConsStatServ_.xml"));
        QVERIFY(QFileInfo::exists(pastaStatus + "/Retorno_ConsStatServ.xml"));
        // The memo is passed for all rows, so this proves both sides: filled for SP and GO, left
        // empty for BA and RS.
        QCOMPARE(!memo.isEmpty(), uf == "SP" || uf == "GO");
        if (!memo.isEmpty()) {
            // The direct way: the answer alone, on one line, as the reply file holds it.
            QVERIFY2(memo.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><retConsStatServ "
                                     "xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
                     qPrintable(memo));
            QVERIFY(!memo.contains('\n'));
            // The reply file is the memo in UTF-8 plus one line ending, with no byte order mark.
            QCOMPARE(readAll(pastaStatus + "/Retorno_ConsStatServ.xml"), memo.toUtf8() + "\r\n");
        }
        // Reached only when the checks above have passed, because a failing one returns from the
        // function.
        c.guardarArtefatos(QString("tst_statusservico/") + QTest::currentDataTag());
    }

    // No invoice loaded yet: the first issuer with a files folder gives it.
    void pastaDoPrimeiroEmitente()
    {
        CenarioEventos c(*m_sefaz);
        // Left empty on purpose of the case: the call has to find the folder in the database and
        // hand it back through this variable.
        QString pasta;
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido("BA"));
        QVERIFY(r.mostrar);
        QCOMPARE(pasta, c.pastaArquivos());
        QVERIFY(QFileInfo::exists(c.pastaArquivos() + "/StatusServico/Retorno_ConsStatServ.xml"));
    }

    // No issuer has one: refused, nothing written anywhere, nothing sent.
    void semPasta()
    {
        CenarioEventos c(*m_sefaz);
        // There is no where clause, so every issuer loses its folder and the fallback used in the
        // previous test finds nothing.
        c.sql("update SINTEGRA_INFO set PATH_ARQUIVOS = null;");
        const qsizetype antes = m_sefaz->exchanges().size();
        QString pasta;
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido("BA"));
        QVERIFY(!r.mostrar);
        QCOMPARE(c.amb.dialogos.d.texts().size(), 1);
        QVERIFY(c.amb.dialogos.d.texts()[0].startsWith("A pasta de arquivos da NF-e não está definida"));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        // With an empty folder, joining "/StatusServico" to it would give a path at the root of
        // the disk, so that is where a stray write would show.
        QVERIFY(!QFileInfo::exists("/StatusServico"));
    }

    // A transport failure: the box of the sending step, nothing shown.
    void falhaDeTransporte()
    {
        CenarioEventos c(*m_sefaz);
        // The server does answer, with HTTP 200, but with a web page. The content type, not the
        // HTTP status, makes it a failure.
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"transport", "html"}});
        QString pasta = c.pastaArquivos();
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido("BA"));
        QVERIFY(!r.mostrar);
        // Matched as a glob because the double's port is not fixed: the * stands for it. The path
        // after it names state, environment and service, and the page's own text is passed on as
        // the detail.
        QVERIFY2(matchesGlobs(c.amb.dialogos.d.texts(),
                              {"-2 - Erro durante a transmissao\rCausa: O servidor https://127.0.0.1:*/BA/2/"
                               "NFeStatusServico4 respondeu com conteúdo text/html em vez de uma mensagem SOAP (HTTP "
                               "200)\rDetalhe: Manutencao Em manutencao\rVerifique e tente novamente..."}),
                 qPrintable(c.amb.dialogos.d.texts().join(" | ")));
    }

public:
    // Any state other than BA, RS and SP falls through to 52, the code for GO, so a row for a new
    // state must be added here as well. It is kept out of the private slots so that QtTest does
    // not take it for a test.
    static int CodigoUfDoTeste(const QString &uf) { return uf == "BA" ? 29 : uf == "RS" ? 43 : uf == "SP" ? 35 : 52; }
};

// The test needs no GUI, so it runs without a display.
QTEST_GUILESS_MAIN(TestStatusServico)
#include "tst_statusservico.moc"
