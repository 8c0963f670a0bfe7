// The service calls hand their post to the waiting service: the post alone
// runs there (on a thread of its own here, as under the window), named by
// its step; the certificate choice stays on the caller's thread, and a call
// that sends nothing asks for no waiting.
#include "AmbienteTransmissao.h"

#include "../transmission/signing/SeletorRoteirizado.h"
#include "support/EsperaGravada.h"
#include "transmission/soap/ServicosNFe.h"

#include <QThread>
#include <QtTest>

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";
const QByteArray PedidoStatus = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                                "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

// The scripted picker, noting the thread it was shown on.
class SeletorComThread final : public SeletorCertificado {
public:
    EscolhaCertificado exibir(CertStore &store) override
    {
        threads << QThread::currentThread();
        return roteiro.exibir(store);
    }
    SeletorRoteirizado roteiro;
    QList<QThread *> threads;
};

} // namespace

class TestEsperaPost : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // The file-to-file status query through the waiting service: its step,
    // and the reply file as it always was.
    void statusAguardado()
    {
        AmbienteTransmissao amb(*m_sefaz);
        ScopedEspera espera;
        const QString pasta = amb.pasta("StatusServico");
        QFile f(pasta + "/ConsStatServ.xml");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PedidoStatus);
        f.close();
        QCOMPARE(fncNFeStatusServicoPath(
                     {.entrada = pasta + "/ConsStatServ.xml", .saida = pasta + "/Retorno_ConsStatServ.xml"},
                     {.uf = 35, .ambiente = 2, .versao = "4.00"}),
                 ArquivoRespostaGravado);
        const QByteArray resposta = readAll(pasta + "/Retorno_ConsStatServ.xml");
        QVERIFY2(resposta.startsWith(Bom + "<?xml version=\"1.0\" encoding=\"utf-8\"?><retConsStatServ"),
                 resposta.constData());
        QVERIFY(resposta.contains("<cStat>107</cStat>"));
        QCOMPARE(espera.e.passos(), QStringList{QStringLiteral("Consultando status do serviço…")});
        QCOMPARE(m_sefaz->lastExchange()["errors"].toArray(), QJsonArray());
    }

    // The picker opens on the caller's thread, before the waiting begins; the
    // post then goes out with the certificate chosen there.
    void seletorNaThreadDoChamador()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QByteArray lote = readAll(amb.loteEventoAssinado(35, AmbienteTransmissao::chaveDeAcesso(35, 77)));
        QFile::remove(amb.programa.file("DefCertificado.res"));
        ScopedEspera espera;
        SeletorComThread seletor;
        installSeletorCertificado(&seletor);
        seletor.roteiro.acoes.push_back({0, true, false});
        const QString resposta = fncNFeRecepcaoEvento(lote, {.uf = 35, .ambiente = 2, .versao = "1.00"});
        installSeletorCertificado(nullptr);
        QCOMPARE(seletor.threads, QList<QThread *>{QThread::currentThread()});
        QCOMPARE(espera.e.passos(), QStringList{QStringLiteral("Transmitindo evento…")});
        QVERIFY2(resposta.contains("<retEnvEvento"), qPrintable(resposta.left(300)));
        QCOMPARE(m_sefaz->lastExchange()["errors"].toArray(), QJsonArray());
    }

    // Refused before anything is sent: no box for a call that never goes out.
    void nadaEnviadoNadaAguardado_data()
    {
        QTest::addColumn<int>("uf");
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("semCertificado");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("state unknown") << 99 << 2 << 0 << false << "-4 ERRO: ";
        QTest::newRow("environment unknown") << 35 << 3 << 0 << false << "-3 ERRO: ";
        QTest::newRow("no voiding address in SVC-RS") << 35 << 2 << 3 << false << "-1 ERRO: ";
        QTest::newRow("certificate choice cancelled") << 35 << 2 << 0 << true << "-1 ERRO: ";
    }
    void nadaEnviadoNadaAguardado()
    {
        QFETCH(int, uf);
        QFETCH(int, ambiente);
        QFETCH(int, modo);
        QFETCH(bool, semCertificado);
        QFETCH(QString, inicio);
        AmbienteTransmissao amb(*m_sefaz);
        ScopedEspera espera;
        ScopedSeletor seletor;
        if (semCertificado) {
            QFile::remove(amb.programa.file("DefCertificado.res"));
            seletor.s.acoes.push_back({0, false, false});
        }
        const qsizetype antes = m_sefaz->exchanges().size();
        const QString resposta = fncNFeInutilizacao(
            PedidoStatus, {.uf = uf, .ambiente = ambiente, .versao = "4.00", .modoTransmissao = modo});
        QVERIFY2(resposta.startsWith(inicio), qPrintable(resposta));
        QVERIFY(espera.e.passos().isEmpty());
        QCOMPARE(m_sefaz->exchanges().size(), antes);
    }
};

QTEST_MAIN(TestEsperaPost)
#include "tst_esperapost.moc"
