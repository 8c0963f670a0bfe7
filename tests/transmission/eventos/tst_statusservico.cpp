// "Testar Status" against the local double.
#include "CenarioEventos.h"

#include "support/TestEnv.h"
#include "transmission/status/StatusServico.h"

#include <QtTest>

namespace {

PedidoStatus pedido(const QString &uf, bool detalhado = false)
{
    PedidoStatus p;
    p.versao = "4.00";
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
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    void respostas_data()
    {
        QTest::addColumn<QString>("uf");
        QTest::addColumn<bool>("detalhado");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<bool>("emOperacao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("BA 107") << "BA" << false << "107" << true << "Servico em Operacao";
        QTest::newRow("BA 108") << "BA" << false << "108" << false
                                << "108 - Servico Paralisado Momentaneamente (curto prazo)";
        QTest::newRow("RS 109") << "RS" << false << "109" << false << "109 - Servico Paralisado sem Previsao";
        QTest::newRow("BA 107 detailed reply") << "BA" << true << "107" << true << "Servico em Operacao";
        // The direct way folds the answer: parentheses go.
        QTest::newRow("SP 108 direct") << "SP" << false << "108" << false
                                       << "108 - Servico Paralisado Momentaneamente curto prazo";
        QTest::newRow("GO 107 direct, detailed") << "GO" << true << "107" << true << "Servico em Operacao";
    }
    void respostas()
    {
        QFETCH(QString, uf);
        QFETCH(bool, detalhado);
        QFETCH(QString, cStat);
        QFETCH(bool, emOperacao);
        QFETCH(QString, texto);
        CenarioEventos c(*m_sefaz);
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"cStat", cStat}});
        QString pasta = c.pastaArquivos();
        QString memo;
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido(uf, detalhado), &memo);
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QVERIFY(r.mostrar);
        QCOMPARE(r.cStat, cStat);
        QCOMPARE(r.emOperacao, emOperacao);
        QCOMPARE(r.texto, texto);
        const QJsonObject x = m_sefaz->lastExchange();
        QCOMPARE(x["service"].toString(), "NFeStatusServico4");
        QCOMPARE(x["errors"].toArray(), QJsonArray());
        QCOMPARE(x["environment"].toString(), "2");
        QCOMPARE(x["state"].toInt(), CodigoUfDoTeste(uf));
        // The request as sent, and nothing of the draft left.
        const QString pastaStatus = c.pastaArquivos() + "/StatusServico";
        QCOMPARE(readAll(pastaStatus + "/ConsStatServ.xml"),
                 "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>"
                     + QByteArray::number(CodigoUfDoTeste(uf)) + "</cUF><xServ>STATUS</xServ></consStatServ>");
        QVERIFY(!QFileInfo::exists(pastaStatus + "/ConsStatServ_.xml"));
        QVERIFY(QFileInfo::exists(pastaStatus + "/Retorno_ConsStatServ.xml"));
        QCOMPARE(!memo.isEmpty(), uf == "SP" || uf == "GO");
        c.guardarArtefatos(QString("tst_statusservico/") + QTest::currentDataTag());
    }

    // No invoice loaded yet: the first issuer with a files folder gives it.
    void pastaDoPrimeiroEmitente()
    {
        CenarioEventos c(*m_sefaz);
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
        c.sql("update SINTEGRA_INFO set PATH_ARQUIVOS = null;");
        const qsizetype antes = m_sefaz->exchanges().size();
        QString pasta;
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido("BA"));
        QVERIFY(!r.mostrar);
        QCOMPARE(c.amb.dialogos.d.texts().size(), 1);
        QVERIFY(c.amb.dialogos.d.texts()[0].startsWith("A pasta de arquivos da NF-e não está definida"));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        QVERIFY(!QFileInfo::exists("/StatusServico"));
    }

    // A transport failure: the box of the sending step, nothing shown.
    void falhaDeTransporte()
    {
        CenarioEventos c(*m_sefaz);
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"transport", "html"}});
        QString pasta = c.pastaArquivos();
        const ResultadoStatus r = ConsStatusServicoNFe(c.banco.tr, pasta, pedido("BA"));
        QVERIFY(!r.mostrar);
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{"-2 - Erro durante a transmissao\rVerifique e tente novamente..."});
    }

public:
    static int CodigoUfDoTeste(const QString &uf)
    {
        return uf == "BA" ? 29 : uf == "RS" ? 43 : uf == "SP" ? 35 : 52;
    }
};

QTEST_GUILESS_MAIN(TestStatusServico)
#include "tst_statusservico.moc"
