// The service calls and their file-to-file forms against the local double:
// failures, odd answers, the detailed reply, the lookup's refusals, the
// certificate choice and the proxy file; and the batch and sending steps'
// messages.
#include "AmbienteTransmissao.h"

#include "../transmission/signing/SeletorRoteirizado.h"
#include "messages/Mensagens.h"
#include "support/LimiteEspera.h"
#include "transmission/lote/LoteNFe.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/soap/EnvelopeSoap.h"
#include "transmission/soap/ServicosNFe.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";
const QByteArray Declaracao = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const QByteArray PedidoStatus = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                                "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
const QString Excecao = "-1 ERRO: Exception disparada durante transmissão. Mensagem: ";

void escrever(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestServicosNFe : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

    // Sends the status request of `amb` and returns the reply file's bytes.
    int status(AmbienteTransmissao &amb, QByteArray &resposta, int uf = 35, int ambiente = 2, int modo = 0,
               bool detalhado = false)
    {
        const QString pasta = amb.pasta("StatusServico");
        escrever(pasta + "/ConsStatServ.xml", PedidoStatus);
        const int codigo = fncNFeStatusServicoPath(
            {.entrada = pasta + "/ConsStatServ.xml", .saida = pasta + "/Retorno_ConsStatServ.xml"},
            {.uf = uf, .ambiente = ambiente, .versao = "4.00", .modoTransmissao = modo, .detalhado = detalhado});
        resposta = readAll(pasta + "/Retorno_ConsStatServ.xml");
        keepArtifact(pasta + "/Retorno_ConsStatServ.xml", QString("tst_servicosnfe/%1").arg(QTest::currentDataTag()));
        return codigo;
    }

private slots:
    void initTestCase()
    {
        qputenv("VO_WS_TEMPO_TOTAL", "3");
        qputenv("VO_WS_TEMPO_CONEXAO", "3");
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // The reply file of a failure: the error text with its cause and, on the
    // next line, the library's or the server's own text.
    void falhas_data()
    {
        QTest::addColumn<QJsonObject>("desfecho");
        QTest::addColumn<QString>("inicio");  // the reply file begins with it
        QTest::addColumn<QString>("detalhe"); // its second line; "" when there is none
        const QString semElemento = "-2 ERRO: A resposta do serviço NFeStatusServico4 não contém o elemento "
                                    "retConsStatServ";
        QTest::newRow("SOAP fault, HTTP 500")
            << QJsonObject{{"transport", "http500"}}
            << "-2 ERRO: O serviço NFeStatusServico4 respondeu com uma falha SOAP (HTTP 500) em vez da resposta "
               "retConsStatServ."
            << "Detalhe: Erro ao processar a mensagem (soap:Receiver)";
        QTest::newRow("HTTP 404") << QJsonObject{{"transport", "http404"}} << Excecao + "O servidor https://127.0.0.1:"
                                  << "Detalhe: 404 Not Found";
        QTest::newRow("HTML page") << QJsonObject{{"transport", "html"}} << Excecao + "O servidor https://127.0.0.1:"
                                   << "Detalhe: Manutencao Em manutencao";
        QTest::newRow("dropped connection") << QJsonObject{{"transport", "drop"}} << Excecao + "A conexão com"
                                            << "Detalhe: *";
        QTest::newRow("stalled server") << QJsonObject{{"transport", "stall"}, {"seconds", 30}}
                                        << Excecao + "Tempo limite esgotado"
                                        << "Detalhe: *timed out*";
        QTest::newRow("not XML") << QJsonObject{{"raw", "Servico indisponivel"}} << semElemento + " (HTTP 200)."
                                 << "";
        QTest::newRow("empty body")
            << QJsonObject{{"raw", ""}}
            << "-2 ERRO: O serviço NFeStatusServico4 respondeu sem conteúdo (resposta vazia, HTTP 200)."
            << "";
        QTest::newRow("another service's answer") << QJsonObject{{"style", "wrongservice"}} << semElemento << "";
        QTest::newRow("huge answer") << QJsonObject{{"huge", 40 * 1024 * 1024}} << Excecao + "A resposta de"
                                     << "Detalhe: *";
    }
    void falhas()
    {
        QFETCH(QJsonObject, desfecho);
        QFETCH(QString, inicio);
        QFETCH(QString, detalhe);
        AmbienteTransmissao amb(*m_sefaz);
        m_sefaz->queue("NFeStatusServico4", desfecho);
        QElapsedTimer t;
        t.start();
        QByteArray resposta;
        QCOMPARE(status(amb, resposta), ErroNaTransmissao);
        // A bound on a hang; a stalled server is given up before it would answer.
        int limite = limiteDeEspera(20000);
        if (desfecho.contains("seconds"))
            limite = std::min(limite, desfecho["seconds"].toInt() * 1000 - 1000);
        QVERIFY2(t.elapsed() < limite, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(QString::fromUtf8(resposta).startsWith(inicio), resposta.left(300).constData());
        QVERIFY(!resposta.startsWith(Bom));
        QVERIFY(resposta.endsWith("\r\n"));
        const QStringList linhas = QString::fromUtf8(resposta).split("\r\n");
        if (detalhe.isEmpty())
            QVERIFY2(!linhas[1].startsWith("Detalhe: "), qPrintable(linhas[1]));
        else
            QVERIFY2(matchesGlob(linhas[1], detalhe), qPrintable(linhas[1]));
        // What the sending steps show is read back from that text.
        const CausaFalha causa = causaDaResposta(QString::fromUtf8(resposta));
        QVERIFY(!causa.causa.isEmpty());
        QVERIFY2(linhas[0].endsWith(": " + causa.causa), qPrintable(causa.causa));
        QVERIFY(!causa.causa.startsWith("Exception"));
        QCOMPARE(causa.detalhe.isEmpty(), detalhe.isEmpty());
        QCOMPARE(m_sefaz->lastExchange()["service"].toString(), "NFeStatusServico4");
    }

    void respostasLidas_data()
    {
        QTest::addColumn<QJsonObject>("desfecho");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("SOAP 1.1 envelope") << QJsonObject{{"style", "soap11"}} << "Servico em Operacao";
        QTest::newRow("answer with a namespace prefix") << QJsonObject{{"style", "prefixed"}} << "Servico em Operacao";
        QTest::newRow("answer sent escaped")
            << QJsonObject{{"style", "escaped"}, {"xMotivo", "Servi&ccedil;o &amp; opera&ccedil;&atilde;o"}}
            << QStringLiteral("Serviço & operação");
        QTest::newRow("blank in the end tag") << QJsonObject{{"style", "endtagspace"}} << "Servico em Operacao";
        QTest::newRow("markup entities in the reason")
            << QJsonObject{{"xMotivo", "A &amp; B &lt;C&gt; &amp;lt;"}} << "A & B <C> &lt;";
    }
    void respostasLidas()
    {
        QFETCH(QJsonObject, desfecho);
        QFETCH(QString, motivo);
        AmbienteTransmissao amb(*m_sefaz);
        m_sefaz->queue("NFeStatusServico4", desfecho);
        QByteArray resposta;
        QCOMPARE(status(amb, resposta), ArquivoRespostaGravado);
        QVERIFY2(
            resposta.startsWith(Bom + Declaracao + "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
            resposta.constData());
        QVERIFY(resposta.endsWith("\r\n"));
        auto ret = AbrirDocumentoRetConsStatServ(amb.pasta("StatusServico") + "/Retorno_ConsStatServ.xml");
        QCOMPARE(ret->Get_cStat(), "107");
        QCOMPARE(ret->Get_xMotivo(), motivo);
    }

    void situacoesDoServico_data()
    {
        QTest::addColumn<QString>("cStat");
        QTest::newRow("107 in operation") << "107";
        QTest::newRow("108 paused") << "108";
        QTest::newRow("109 stopped") << "109";
    }
    void situacoesDoServico()
    {
        QFETCH(QString, cStat);
        AmbienteTransmissao amb(*m_sefaz);
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"cStat", cStat}});
        QByteArray resposta;
        QCOMPARE(status(amb, resposta), ArquivoRespostaGravado);
        QCOMPARE(AbrirDocumentoRetConsStatServ(amb.pasta("StatusServico") + "/Retorno_ConsStatServ.xml")->Get_cStat(),
                 cStat);
    }

    void respostaDetalhada()
    {
        AmbienteTransmissao amb(*m_sefaz);
        // A declaration, a byte-order mark and line breaks around the message stay out of the envelope.
        escrever(amb.pasta("StatusServico") + "/ConsStatServ.xml",
                 Bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + PedidoStatus + "\r\n");
        const QString pasta = amb.pasta("StatusServico");
        QCOMPARE(fncNFeStatusServicoPath(
                     {.entrada = pasta + "/ConsStatServ.xml", .saida = pasta + "/Retorno_ConsStatServ.xml"},
                     {.uf = 35, .ambiente = 2, .versao = "4.00", .detalhado = true}),
                 0);
        const QByteArray resposta = readAll(pasta + "/Retorno_ConsStatServ.xml");
        const QByteArray envelope =
            MontarEnvelopeSoap("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", PedidoStatus) + "\r\n";
        QCOMPARE(m_sefaz->lastExchange()["body_bytes"].toInt(), envelope.size());
        QCOMPARE(m_sefaz->lastExchange()["errors"].toArray(), QJsonArray());
        QVERIFY(resposta.startsWith(Bom + envelope + "<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope"));
        QVERIFY(resposta.endsWith("</env:Envelope>\r\n"));
        QCOMPARE(resposta.count("\r\n"), 2);
    }

    void recusasDaTabela_data()
    {
        QTest::addColumn<int>("uf");
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("inutilizacao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("unknown state") << 99 << 2 << 0 << false
                                       << "-4 ERRO: A UF de código 99 não tem serviço de NF-e da SEFAZ no ambiente 2: "
                                          "escolha a UF em que o emitente está inscrito e tente novamente.\r\n";
        QTest::newRow("unknown environment")
            << 35 << 3 << 0 << false
            << "-3 ERRO: O ambiente 3 não existe: escolha o ambiente 1 (Produção) ou 2 (Homologação) e tente "
               "novamente.\r\n";
        QTest::newRow("national environment has no status service")
            << 91 << 2 << 0 << false
            << Excecao + "O serviço NFeStatusServico4 não tem endereço para a UF 91, o ambiente 2 e o modo de "
                         "transmissão 0.\r\n";
        QTest::newRow("contingency with environment 3")
            << 35 << 3 << 3 << false
            << Excecao + "O serviço NFeStatusServico4 não tem endereço para a UF 35, o ambiente 3 e o modo de "
                         "transmissão 3.\r\n";
        QTest::newRow("no voiding in contingency")
            << 35 << 2 << 2 << true
            << Excecao + "O serviço NFeInutilizacao4 não tem endereço para a UF 35, o ambiente 2 e o modo de "
                         "transmissão 2.\r\n";
    }
    void recusasDaTabela()
    {
        QFETCH(int, uf);
        QFETCH(int, ambiente);
        QFETCH(int, modo);
        QFETCH(bool, inutilizacao);
        QFETCH(QString, texto);
        AmbienteTransmissao amb(*m_sefaz);
        const qsizetype antes = m_sefaz->exchanges().size();
        const QString pasta = amb.pasta("StatusServico");
        escrever(pasta + "/pedido.xml", PedidoStatus);
        const ArquivosServico arquivos{.entrada = pasta + "/pedido.xml", .saida = pasta + "/retorno.xml"};
        const EnvioServico envio{.uf = uf, .ambiente = ambiente, .versao = "4.00", .modoTransmissao = modo};
        const int codigo =
            inutilizacao ? fncNFeInutilizacaoPath(arquivos, envio) : fncNFeStatusServicoPath(arquivos, envio);
        QCOMPARE(codigo, ErroNaTransmissao);
        QCOMPARE(QString::fromUtf8(readAll(pasta + "/retorno.xml")), texto);
        QCOMPARE(m_sefaz->exchanges().size(), antes); // nothing was sent
        QVERIFY(amb.dialogos.d.shown().empty());
    }

    void escolhaDeCertificadoCancelada()
    {
        AmbienteTransmissao amb(*m_sefaz);
        QFile::remove(amb.programa.file("DefCertificado.res"));
        ScopedSeletor seletor;
        seletor.s.acoes.push_back({0, false, false}); // a row, then Cancel
        const qsizetype antes = m_sefaz->exchanges().size();
        QByteArray resposta;
        QCOMPARE(status(amb, resposta), ErroNaTransmissao);
        QCOMPARE(seletor.s.exibicoes, 1);
        QCOMPARE(QString::fromUtf8(resposta),
                 Excecao + "Nenhum certificado selecionado. O procedimento foi cancelado.\r\n");
        QCOMPARE(amb.dialogos.d.texts(),
                 QStringList{"ATENÇÃO: Nenhum certificado selecionado. O procedimento foi cancelado."});
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        // OK with no row, through the direct call: the picker's one reason.
        seletor.s.acoes.push_back({-1, true, false});
        QCOMPARE(fncNFeStatusServico(PedidoStatus, {.uf = 35, .ambiente = 2, .versao = "4.00"}),
                 Excecao + "Nenhum certificado foi selecionado na lista: escolha o certificado digital do emitente e "
                           "pressione OK.");
        QCOMPARE(m_sefaz->exchanges().size(), antes);
    }

    void certificadoEscolhidoNoSeletor()
    {
        AmbienteTransmissao amb(*m_sefaz);
        QFile::remove(amb.programa.file("DefCertificado.res"));
        ScopedSeletor seletor;
        seletor.s.acoes.push_back({0, true, false});
        const QString resposta = fncNFeStatusServico(PedidoStatus, {.uf = 35, .ambiente = 2, .versao = "4.00"});
        QVERIFY2(resposta.startsWith(Declaracao + "<retConsStatServ"), qPrintable(resposta));
        QCOMPARE(seletor.s.exibicoes, 1);
        QCOMPARE(m_sefaz->lastExchange()["errors"].toArray(), QJsonArray());
    }

    void arquivos()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QString pasta = amb.pasta("StatusServico");
        // Missing input: -1, and an older reply is gone.
        escrever(pasta + "/velho.xml", "antigo");
        const EnvioServico envio{.uf = 35, .ambiente = 2, .versao = "4.00"};
        QCOMPARE(fncNFeStatusServicoPath({.entrada = pasta + "/ausente.xml", .saida = pasta + "/velho.xml"}, envio),
                 ArquivoEntradaInexistente);
        QVERIFY(!QFileInfo::exists(pasta + "/velho.xml"));
        // A reply that cannot be written: -3.
        escrever(pasta + "/ConsStatServ.xml", PedidoStatus);
        QCOMPARE(fncNFeStatusServicoPath(
                     {.entrada = pasta + "/ConsStatServ.xml", .saida = pasta + "/nao/existe/retorno.xml"}, envio),
                 ExcecaoNaGravacao);
    }

    void proxyDoArquivo()
    {
        AmbienteTransmissao amb(*m_sefaz);
        QTcpServer fechado;
        QVERIFY(fechado.listen(QHostAddress::LocalHost));
        const quint16 porta = fechado.serverPort();
        fechado.close();
        escrever(amb.programa.file("proxy_config.res"),
                 QString("127.0.0.1:%1\r\nusuario\r\nsenha\r\n").arg(porta).toUtf8());
        const qsizetype antes = m_sefaz->exchanges().size();
        QByteArray resposta;
        QCOMPARE(status(amb, resposta), ErroNaTransmissao);
        QVERIFY2(resposta.startsWith((Excecao + "Não foi possível conectar").toUtf8()), resposta.constData());
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        // A blank first line is no proxy.
        escrever(amb.programa.file("proxy_config.res"), "   \r\nusuario\r\nsenha\r\n");
        QCOMPARE(status(amb, resposta), ArquivoRespostaGravado);
    }

    // The voiding answer loses its accents before it is written.
    void inutilizacaoDobraAcentos()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QString pasta = amb.pasta("Inutilizacao/2. Assinadas_ATransmitir");
        escrever(pasta + "/Inut_NF_10_12_.xml", readAll(fixture("inut-modelo.xml")));
        QCOMPARE(fncAssinarXMLPath(pasta + "/Inut_NF_10_12_.xml"), 1);
        m_sefaz->queue("NFeInutilizacao4", QJsonObject{{"xMotivo", "Inutilização de número homologado (teste)"}});
        const QString retorno = amb.pasta("Inutilizacao/3. Retorno") + "/Retorno_Inut_NF_10_12_.xml";
        QCOMPARE(fncNFeInutilizacaoPath({.entrada = pasta + "/Inut_NF_10_12_.xml", .saida = retorno},
                                        {.uf = 35, .ambiente = 2, .versao = "4.00"}),
                 0);
        const QByteArray r = readAll(retorno);
        QVERIFY(r.startsWith(Bom + Declaracao + "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
        QVERIFY(r.contains("<xMotivo>Inutilizacao de numero homologado teste</xMotivo>"));
        QCOMPARE(AbrirDocumentoRetInutNFe(retorno)->Get_infInut()->Get_cStat(), "102");
        const QJsonObject x = m_sefaz->lastExchange();
        QCOMPARE(x["errors"].toArray(), QJsonArray());
        QCOMPARE(x["signatures"].toArray().size(), 1);
    }

    void passosDoLote()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QString assinadas = amb.pasta("2. Assinadas_ATransmitir");
        const QString lotes = amb.pasta("2.1 Lote");
        QString r = "velho";
        // A signed file with a BOM and LF line breaks: BOM dropped, breaks as CR LF.
        escrever(assinadas + "/NFe_5.xml", Bom + "<?xml version=\"1.0\"?>\n<NFe xmlns=\"x\"><a>1\n2</a></NFe>\n");
        GerarArquivoLote("5", {}, 12, assinadas, lotes, "042026\\2. Assinadas_ATransmitir\\NFe_5.xml", r);
        QCOMPARE(r, "NFeLote_12_NF_5_" + amb.hoje() + ".xml");
        QCOMPARE(readAll(lotes + "/" + r), "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<idLote>000000000000012</idLote><indSinc>0</indSinc>"
                                           "<NFe xmlns=\"x\"><a>1\r\n2</a></NFe></enviNFe>");
        // No NFe element, or no file: the message, and nothing written.
        escrever(assinadas + "/vazio.xml", "<outro/>");
        GerarArquivoLote("6", {}, 13, assinadas, lotes, "vazio.xml", r);
        QVERIFY(r.isEmpty());
        GerarArquivoLote("6", {}, 13, assinadas, lotes, "ausente.xml", r);
        QVERIFY(r.isEmpty());
        QVERIFY(!QFileInfo::exists(lotes + "/NFeLote_13_NF_6_" + amb.hoje() + ".xml"));
        QCOMPARE(amb.dialogos.d.texts(),
                 QStringList({"Erro na geração do lote da NFE!", "Erro na geração do lote da NFE!"}));
        // A batch folder that does not exist: the caller's guard gets an exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 GerarArquivoLote("5", {}, 12, assinadas, lotes + "/nao/existe", "NFe_5.xml", r));
        // Also when the signed file is missing too: the folder is the first failure.
        amb.dialogos.d.clear();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 GerarArquivoLote("6", {}, 13, assinadas, lotes + "/nao/existe", "ausente.xml", r));
        QVERIFY(r.isEmpty());
        QVERIFY(amb.dialogos.d.shown().empty());

        // The batch carries the key the invoice has: a signed NF-e of another
        // key (an earlier generation left behind) is refused with both keys,
        // and no batch is written.
        const QString antiga = amb.nfeAssinada(35, 7);
        QVERIFY(!antiga.isEmpty());
        const QString chaveAntiga = AmbienteTransmissao::chaveDeAcesso(35, 7);
        const QString chaveAtual = AmbienteTransmissao::chaveDeAcesso(35, 8);
        GerarArquivoLote("7", {chaveAtual, 2}, 14, assinadas, lotes, antiga, r);
        QVERIFY(r.isEmpty());
        QCOMPARE(amb.dialogos.d.texts(), QStringList{"Erro na geração do lote da NFE!\nA NF-e assinada tem a chave \"" +
                                                     chaveAntiga + "\", e a nota, a chave \"" + chaveAtual + "\"."});
        QVERIFY(QDir(lotes).entryList({"NFeLote_14_*"}, QDir::Files).isEmpty());
        // The same file with the invoice's key: the batch is named after it.
        GerarArquivoLote("7", {chaveAntiga, 2}, 14, assinadas, lotes, antiga, r);
        QCOMPARE(r, "NFeLote_14_NF_7_" + amb.hoje() + "_" + chaveAntiga + "_homologacao.xml");
    }

    void mensagensDosPassos()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QString assinada = amb.nfeAssinada(35, 200);
        const IdentidadeDocumento nota{AmbienteTransmissao::chaveDeAcesso(35, 200), 2};
        QString lote, r;
        GerarArquivoLote("200", nota, 1, amb.pasta("2. Assinadas_ATransmitir"), amb.pasta("2.1 Lote"), assinada, lote);
        QVERIFY(!lote.isEmpty());
        amb.dialogos.d.clear();

        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"transport", "http404"}});
        const PassoServico envioLote{.arquivo = lote,
                                     .pastaEntrada = amb.pasta("2.1 Lote"),
                                     .pastaSaida = amb.pasta("3. Transmitidas"),
                                     .envio = {.uf = 35, .ambiente = 2, .versao = "4.00"}};
        TransmitirLote(envioLote, "200", nota, r);
        QVERIFY(r.isEmpty());
        QCOMPARE(amb.dialogos.d.shown().size(), size_t(1));
        QCOMPARE(amb.dialogos.d.shown()[0].kind, "messageBox");
        QCOMPARE(amb.dialogos.d.shown()[0].caption, "Atenção!");
        QVERIFY2(matchesGlob(amb.dialogos.d.shown()[0].text,
                             "-2 - Erro durante a transmissao\rCausa: O servidor https://127.0.0.1:*/SP/2/"
                             "NFeAutorizacao4 respondeu com o status HTTP 404\rDetalhe: 404 Not Found\r"
                             "Verifique e tente novamente..."),
                 qPrintable(amb.dialogos.d.shown()[0].text));
        // The reply file of the failed exchange holds its error text.
        QVERIFY(readAll(amb.pasta("3. Transmitidas") + "/RetornoNFe_200_" + amb.hoje() + "_" +
                        AmbienteTransmissao::chaveDeAcesso(35, 200) + "_homologacao.xml")
                    .startsWith(Excecao.toUtf8()));
        amb.dialogos.d.clear();

        PassoServico ausente = envioLote;
        ausente.arquivo = "ausente.xml";
        TransmitirLote(ausente, "200", nota, r);
        QVERIFY(r.isEmpty());
        // An invoice number that would leave the folder is refused.
        TransmitirLote(envioLote, "../../200", nota, r);
        QVERIFY(r.isEmpty());
        QCOMPARE(amb.dialogos.d.texts(), QStringList({"Arquivo xml inexistente!", "Erro na transmissão da NFE!"}));
        amb.dialogos.d.clear();

        // Receipt query: plain messages, the output folder created.
        const QString consultas = amb.pasta("4. Consulta");
        escrever(consultas + "/ConsReciNFe_1_x.xml", "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                     "versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000000001</nRec>"
                                                     "</consReciNFe>");
        const QString saida = amb.programa.path() + "/arquivos/novo/5. Retorno/";
        m_sefaz->queue("NFeRetAutorizacao4", QJsonObject{{"transport", "drop"}});
        const EnvioServico detalhado{.uf = 35, .ambiente = 2, .versao = "4.00", .detalhado = true};
        ConsultarRecibo(
            {.arquivo = "ConsReciNFe_1_x.xml", .pastaEntrada = consultas, .pastaSaida = saida, .envio = detalhado},
            "200", {}, r);
        QVERIFY(r.isEmpty());
        QVERIFY(QFileInfo(saida).isDir());
        ConsultarRecibo({.arquivo = "ausente.xml", .pastaEntrada = consultas, .pastaSaida = saida, .envio = detalhado},
                        "200", {}, r);
        QVERIFY2(matchesGlobs(amb.dialogos.d.texts(),
                              {"Erro durante a transmissao\rCausa: A conexão com https://127.0.0.1:*/SP/2/"
                               "NFeRetAutorizacao4 foi encerrada sem resposta completa\rDetalhe: *",
                               "Arquivo xml inexistente!"}),
                 qPrintable(amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(amb.dialogos.d.shown()[0].kind, "showMessage");
        QVERIFY(amb.dialogos.d.unexpected().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServicosNFe)
#include "tst_servicosnfe.moc"
