// The workflow chain end to end against the local double (client certificate,
// schema and signature checks), with the real generation, signing, batch,
// services, distribution file and DANFE.
#include "CenarioFluxo.h"

#include "core/notas/DuplicarNota.h"
#include "core/settings/Configuracoes.h"
#include "fluxo/FluxoNFe.h"
#include "messages/Mensagens.h"
#include "nfe/NFe.h"
#include "platform/crypto/XmlSigner.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "printing/distribuicao/ExportarXmlProc.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/sefaz/SefazDouble.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/lote/TamanhoLote.h"
#include "transmission/signing/EscolherCertificado.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Execucao {
    CenarioFluxo c;
    Seguimentos seg;
    QString numero;

    explicit Execucao(SefazDouble &sefaz)
    {
        sefaz.setScenario({});
        sefaz.installFor(programFolder());
        QFile::copy(sourceDir() + "/resources/reports/DANFE_Retrato.rav", programFolder() + "/DANFE_Retrato.rav");
    }
    int pressionar(int codPedidos = 101)
    {
        FluxoNFe fluxo(c.tr(), passosReais(), seg.ganchos());
        return fluxo.transmitir(codPedidos, numero);
    }
    QString distribuicao() { return c.pastaMes("6. XML_Export/" + c.coluna("CHAVE_NFE") + "-procNfe.xml"); }
};

// The distribution file: valid against the official schema, its NF-e
// signature verifying, its protocol the one stored.
void distribuicaoValida(Execucao &e)
{
    const QString proc = e.distribuicao();
    QVERIFY2(QFileInfo::exists(proc), qPrintable(proc));
    const QByteArray texto = readAll(proc);
    QVERIFY(texto.contains("<nProt>" + e.c.coluna("num_Prot").toLatin1() + "</nProt>"));
    const QString xsd = sharedPath("schemas/PL_009p_NT2024_003_v1.03/procNFe_v4.00.xsd");
    if (!xsd.isEmpty()) {
        const QStringList erros = schemaErrors(texto, xsd);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join("\n")));
    }
    const Xmlsec1Check assinatura = xmlsec1Verify(proc);
    QVERIFY2(assinatura.ok, qPrintable(assinatura.output));
}

// The files an invoice's row names, by column: every step's and its DANFE.
const char *const ColunasDeArquivos[] = {"XML",          "XML_ASSINATURA", "XML_LOTE", "XML_TRANSMISSAO",
                                         "XML_CONSULTA", "XML_RETORNO",    "PDF_PATH"};

QMap<QString, QByteArray> arquivosDaNota(CenarioFluxo &c, int codPedidos)
{
    QMap<QString, QByteArray> r;
    for (const char *coluna : ColunasDeArquivos)
        r.insert(c.coluna(coluna, codPedidos), readAll(caminhoLocal(c.pastaArquivos(), c.coluna(coluna, codPedidos))));
    return r;
}

// Each file of the invoice is there, readable, and about this invoice: its
// NF-e, batch and protocol carry its key and environment, its receipt query its receipt.
void arquivosSaoDaNota(CenarioFluxo &c, int codPedidos, int ambiente)
{
    const QString chave = c.coluna("CHAVE_NFE", codPedidos);
    const QString tpAmb = "<tpAmb>" + QString::number(ambiente) + "</tpAmb>";
    auto arquivo = [&](const char *coluna) { return caminhoLocal(c.pastaArquivos(), c.coluna(coluna, codPedidos)); };
    for (const char *coluna : {"XML", "XML_ASSINATURA"}) {
        const auto nfe = AbrirDocumentoNFe(arquivo(coluna));
        QCOMPARE(nfe->Get_infNFe()->Get_Id(), "NFe" + chave);
        QCOMPARE(nfe->Get_infNFe()->Get_ide()->Get_nNF(), c.coluna("NUM_NF", codPedidos));
        QCOMPARE(nfe->Get_infNFe()->Get_ide()->Get_tpAmb(), QString::number(ambiente));
    }
    QVERIFY(readAll(arquivo("XML_LOTE")).contains("Id=\"NFe" + chave.toLatin1() + "\""));
    QVERIFY(!AbrirDocumentoRetEnviNFe(arquivo("XML_TRANSMISSAO"))->Get_infRec()->Get_nRec().isEmpty());
    QVERIFY(
        readAll(arquivo("XML_CONSULTA")).contains("<nRec>" + c.coluna("num_Rec", codPedidos).toLatin1() + "</nRec>"));
    const auto retorno = AbrirDocumentoRetConsReciNFe(arquivo("XML_RETORNO"));
    QCOMPARE(retorno->Get_protNFe()->Get_Item(0)->Get_infProt()->Get_chNFe(), chave);
    QCOMPARE(retorno->Get_protNFe()->Get_Item(0)->Get_infProt()->Get_nProt(), c.coluna("num_Prot", codPedidos));
    QVERIFY(readAll(arquivo("XML_RETORNO")).contains(tpAmb.toLatin1()));
    QVERIFY(readAll(arquivo("PDF_PATH")).startsWith("%PDF"));
    // Its distribution file, written again from its own files.
    const PedidoExportacao pedido{c.coluna("XML", codPedidos), c.coluna("XML_RETORNO", codPedidos), chave};
    QString proc, erro;
    QVERIFY2(ExportarXmlProc(pedido, c.pastaArquivos(), &proc, &erro), qPrintable(erro));
    QVERIFY(readAll(proc).contains("<nProt>" + c.coluna("num_Prot", codPedidos).toLatin1() + "</nProt>"));
}

// The invoice's first item repeated until it holds `itens` items.
void repetirItens(CenarioFluxo &c, int codPedidos, int itens)
{
    const QString primeiro =
        c.valor(QString("select min(COD_PEDIDOS_ITENS) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(codPedidos));
    c.sql(QString("delete from PEDIDOS_ITENS where COD_PEDIDOS = %1 and COD_PEDIDOS_ITENS <> %2;")
              .arg(codPedidos)
              .arg(primeiro));
    IBQuery copia(c.tr());
    copia.setSQL(u"insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, NCM, "
                 u"CEST, CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, "
                 u"VALOR_DESCONTO, VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, "
                 u"CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, ALIQ_COFINS, "
                 u"VALOR_COFINS) select COD_PEDIDOS, :N, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, "
                 u"NCM, CEST, CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, "
                 u"VALOR_DESCONTO, VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, "
                 u"CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, ALIQ_COFINS, "
                 u"VALOR_COFINS from PEDIDOS_ITENS where COD_PEDIDOS_ITENS = :PRIMEIRO");
    copia.ParamByName(u"PRIMEIRO").AsInteger(primeiro.toInt());
    for (int n = 2; n <= itens; ++n) {
        copia.ParamByName(u"N").AsInteger(n);
        copia.ExecSQL();
    }
    c.tr().CommitRetaining();
    // The totals follow the items, and the payment covers the new total.
    c.sql(QString("update PEDIDOS p set VALOR_TOTALPRODUTO = (select sum(i.SUBTOTAL) from PEDIDOS_ITENS i where "
                  "i.COD_PEDIDOS = p.COD_PEDIDOS), VALOR_TOTAL_OUTROS = (select sum(coalesce(i.VALOR_OUTROS, 0)) "
                  "from PEDIDOS_ITENS i where i.COD_PEDIDOS = p.COD_PEDIDOS), VALOR_TOTALNF = (select "
                  "sum(i.SUBTOTAL - coalesce(i.VALOR_DESCONTO, 0) + coalesce(i.VALOR_OUTROS, 0)) from PEDIDOS_ITENS "
                  "i where i.COD_PEDIDOS = p.COD_PEDIDOS), VTOTTRIB = (select sum(i.VTOTTRIB) from PEDIDOS_ITENS i "
                  "where i.COD_PEDIDOS = p.COD_PEDIDOS), VALOR_TROCO = 0 where p.COD_PEDIDOS = %1;"
                  "update FORMA_PAGAMENTO f set VALOR_PAGTO = (select p.VALOR_TOTALNF from PEDIDOS p where "
                  "p.COD_PEDIDOS = f.COD_PEDIDOS) where f.COD_PEDIDOS = %1;")
              .arg(codPedidos));
}

// The files of one step folder of the month.
QStringList arquivosNaPasta(CenarioFluxo &c, const QString &pasta)
{
    return QDir(c.pastaMes(pasta)).entryList(QDir::Files);
}

} // namespace

class TestFluxoSefaz : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        // The double's tMed (1 s) is waited up to a moment here.
        qputenv("VO_ESPERA_RECIBO_MAXIMA", "0.1");
        m_sefaz = std::make_unique<SefazDouble>(600);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // 103, then 104 with the protocol 100: the whole road in one press.
    void autorizacaoEmUmaPressao()
    {
        Execucao e(*m_sefaz);
        const qsizetype antes = m_sefaz->exchanges().size();
        e.c.dialogos().queueButton(Dialogs::Yes); // print
        e.c.dialogos().queueButton(Dialogs::Yes); // mail
        QCOMPARE(e.pressionar(), 6);
        QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().texts().join(" | ")));
        QCOMPARE(e.c.dialogos().texts(), (QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                                      "Deseja enviar a Nota por E-Mail?"}));
        QVERIFY(e.seg.chamadas.contains("email"));

        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(antes);
        QCOMPARE(trocas.size(), 2);
        QCOMPARE(trocas[0]["service"].toString(), "NFeAutorizacao4");
        QCOMPARE(trocas[0]["errors"].toArray(), QJsonArray());
        QVERIFY(trocas[0]["signatures"].toArray()[0].toObject()["valid"].toBool());
        if (!sharedDir().isEmpty())
            QCOMPARE(trocas[0]["schema"].toString(), "valid");
        QCOMPARE(trocas[1]["service"].toString(), "NFeRetAutorizacao4");
        QCOMPARE(trocas[1]["errors"].toArray(), QJsonArray());

        QCOMPARE(e.c.coluna("STATUS"), "1");
        QCOMPARE(e.c.coluna("cStat"), "104");
        QVERIFY(!e.c.coluna("num_Prot").isEmpty());
        QVERIFY(!e.c.coluna("num_Rec").isEmpty());
        QVERIFY(!e.c.coluna("dhrecbto_envnfe").isEmpty());
        QVERIFY(!e.c.coluna("DATAHORA_AUTORIZACAO").isEmpty());
        QCOMPARE(e.c.log().size(), 6);
        for (const char *coluna :
             {"XML", "XML_ASSINATURA", "XML_LOTE", "XML_TRANSMISSAO", "XML_CONSULTA", "XML_RETORNO"}) {
            const QString relativo = e.c.coluna(coluna);
            QVERIFY2(relativo.startsWith("042026\\"), qPrintable(relativo));
            QVERIFY2(QFileInfo::exists(caminhoLocal(e.c.pastaArquivos(), relativo)), qPrintable(relativo));
        }
        distribuicaoValida(e);
        const QString pdf = e.c.coluna("PDF_PATH");
        QVERIFY2(!pdf.isEmpty() && QFileInfo::exists(caminhoLocal(e.c.pastaArquivos(), pdf)), qPrintable(pdf));
        e.c.guardarArtefatos("fluxosefaz/autorizacaoEmUmaPressao");
    }

    // The variants: what the double answers in the first press, and where
    // the invoice stands after it and after a second press.
    void variantes_data()
    {
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<int>("sitNFe1");
        QTest::addColumn<QString>("status1");
        QTest::addColumn<int>("sitNFe2");
        QTest::addColumn<QString>("status2");
        QTest::newRow("105, then authorised")
            << "NFeRetAutorizacao4" << QJsonObject{{"cStat", "105"}} << 5 << "4" << 6 << "1";
        QTest::newRow("denied 302") << "NFeRetAutorizacao4"
                                    << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"302"}}} << 6 << "3" << 6
                                    << "3";
        QTest::newRow("denied 110") << "NFeRetAutorizacao4"
                                    << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"110"}}} << 6 << "3" << 6
                                    << "3";
        QTest::newRow("rejected 539") << "NFeRetAutorizacao4"
                                      << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"539"}}} << 5 << "-1" << 5
                                      << "-1";
        // Back to the signed NF-e; the next press sends a new batch.
        QTest::newRow("batch rejected without receipt")
            << "NFeAutorizacao4" << QJsonObject{{"cStat", "225"}} << 2 << "0" << 6 << "1";
        // The batch went out whole: sent, answer unknown, until the next press.
        QTest::newRow("transmission dropped")
            << "NFeAutorizacao4" << QJsonObject{{"transport", "drop"}} << 3 << "4" << 6 << "1";
        QTest::newRow("transmission answered with HTML")
            << "NFeAutorizacao4" << QJsonObject{{"transport", "html"}} << 3 << "0" << 6 << "1";
        QTest::newRow("receipt query 404")
            << "NFeRetAutorizacao4" << QJsonObject{{"transport", "http404"}} << 5 << "4" << 6 << "1";
        QTest::newRow("receipt answer escaped")
            << "NFeRetAutorizacao4" << QJsonObject{{"style", "escaped"}} << 6 << "1" << 6 << "1";
        QTest::newRow("receipt answer prefixed")
            << "NFeRetAutorizacao4" << QJsonObject{{"style", "prefixed"}} << 6 << "1" << 6 << "1";
        QTest::newRow("authorisation answer escaped")
            << "NFeAutorizacao4" << QJsonObject{{"style", "escaped"}} << 6 << "1" << 6 << "1";
    }
    void variantes()
    {
        QFETCH(QString, servico);
        QFETCH(QJsonObject, resposta);
        QFETCH(int, sitNFe1);
        QFETCH(QString, status1);
        QFETCH(int, sitNFe2);
        QFETCH(QString, status2);
        Execucao e(*m_sefaz);
        m_sefaz->queue(servico, resposta);
        // A rejected invoice stays rejected until it is corrected: the authority answers the same again.
        // Still in processing is queried once more in the same press.
        if (resposta["prot"].toArray().contains("539") || resposta["cStat"] == "105")
            m_sefaz->queue(servico, resposta);
        // Yes to every question: print, mail, error reports.
        for (int i = 0; i < 8; ++i)
            e.c.dialogos().queueButton(Dialogs::Yes);
        QCOMPARE(e.pressionar(), sitNFe1);
        QCOMPARE(e.c.coluna("STATUS"), status1);
        QCOMPARE(e.pressionar(), sitNFe2);
        QCOMPARE(e.c.coluna("STATUS"), status2);
        if (status2 == "1" || status2 == "3")
            distribuicaoValida(e);
        else
            QVERIFY(!QFileInfo::exists(e.distribuicao()));
        if (status2 == "-1")
            QVERIFY(e.seg.chamadas.contains("erroRetorno"));
        if (resposta["cStat"] == "225")
            QVERIFY(e.seg.chamadas.contains("erroConsulta"));
        e.c.guardarArtefatos(QString("fluxosefaz/variantes/") + QTest::currentDataTag());
    }

    // A press that fails tells why in its box, and the invoice stays at the
    // step that failed: a SOAP fault on the batch, an expired certificate at
    // signing.
    void falhaComCausa_data()
    {
        QTest::addColumn<QJsonObject>("autorizacao"); // empty: the batch is never sent
        QTest::addColumn<bool>("vencido");
        QTest::addColumn<int>("sitNFe");
        QTest::addColumn<QString>("caixa");
        QTest::newRow("SOAP fault on the batch")
            << QJsonObject{{"transport", "http500"}} << false << 3
            << "-2 - Erro durante a transmissao\rCausa: O serviço NFeAutorizacao4 respondeu com uma falha SOAP (HTTP "
               "500) em vez da resposta retEnviNFe.\rDetalhe: Erro ao processar a mensagem (soap:Receiver)\r"
               "Verifique e tente novamente...";
        QTest::newRow("expired certificate at signing")
            << QJsonObject{} << true << 1
            << "-1 - Erro na assinatura digital do XML.\rCausa: Certificado expirado em "
               "31/12/2020 21:00:00.\rVerifique e tente novamente...";
    }
    void falhaComCausa()
    {
        QFETCH(QJsonObject, autorizacao);
        QFETCH(bool, vencido);
        QFETCH(int, sitNFe);
        QFETCH(QString, caixa);
        Execucao e(*m_sefaz);
        if (!autorizacao.isEmpty())
            m_sefaz->queue("NFeAutorizacao4", autorizacao);
        if (vencido) {
            // The expired certificate is of another company: the invoice is made one of its branches'.
            e.c.certificados.remove("empresa-b.pfx");
            e.c.certificados.add("vencido.pfx");
            e.c.sql("update PEDIDOS set CNPJ_EMITENTE = '99.888.777/0001-00' where COD_PEDIDOS = 101;");
        }
        const qsizetype antes = m_sefaz->exchanges().size();
        QCOMPARE(e.pressionar(), sitNFe);
        QCOMPARE(e.c.coluna("sitNFe"), QString::number(sitNFe));
        const auto &mostrados = e.c.dialogos().shown();
        QVERIFY(!mostrados.empty());
        QCOMPARE(mostrados.back().kind, "messageBox");
        QCOMPARE(mostrados.back().caption, "Atenção!");
        QCOMPARE(mostrados.back().text, caixa);
        QCOMPARE(m_sefaz->exchanges().size() > antes, !autorizacao.isEmpty());
        QVERIFY(e.c.dialogos().unexpected().isEmpty());
    }

    // Two invoices of one number sent on one day, the second after the first:
    // in production after homologation, or in another series. Neither
    // overwrites a file of the other; each keeps its own, readable.
    void mesmoNumeroNoMesmoDia_data()
    {
        QTest::addColumn<QString>("ambiente"); // [NFe] AmbieteDestino of the second: 0 production, 1 homologation
        QTest::addColumn<QString>("serie");
        QTest::newRow("homologation, then production") << "0"
                                                       << "1";
        QTest::newRow("another series") << "1"
                                        << "2";
    }
    void mesmoNumeroNoMesmoDia()
    {
        QFETCH(QString, ambiente);
        QFETCH(QString, serie);
        Execucao e(*m_sefaz);
        e.c.dialogos().queueButton(Dialogs::Yes); // print
        e.c.dialogos().queueButton(Dialogs::No);  // mail
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.c.coluna("STATUS"), "1");
        const QMap<QString, QByteArray> primeira = arquivosDaNota(e.c, 101);
        QCOMPARE(primeira.size(), 7);

        // The second: a copy of the first with its number, sent the same day.
        // (The fixture's rows were inserted with their keys: the generators move past them.)
        for (const char *gerador : {"GEN_PEDIDOS", "GEN_PEDIDOS_ITENS", "GEN_COBRANCA_NFE", "GEN_FORMA_PAGAMENTO",
                                    "GEN_NOTA_REFERENCIADA", "GEN_IMPORTACAO_NFE", "GEN_ADICAO_IMPORTACAO_NFE"})
            e.c.valor(QString("select gen_id(%1, 1000) from RDB$DATABASE").arg(gerador));
        const int segunda = DuplicarNota(e.c.tr(), 101);
        e.c.tr().CommitRetaining();
        // Saved in the environment of the settings, as the invoice page saves it.
        e.c.configurar("AmbieteDestino", ambiente);
        e.c.sql(QString("update PEDIDOS set NUM_NF = '%1', SERIE_NF = '%2', TP_AMB = %3 where COD_PEDIDOS = %4;")
                    .arg(e.c.coluna("NUM_NF"), serie)
                    .arg(ambiente.toInt() + 1)
                    .arg(segunda));
        e.c.geracao.fonte.valor = 87654321; // its own numeric code, as every draw gives
        e.c.dialogos().queueButton(Dialogs::Yes);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(segunda), 6);
        QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().texts().join(" | ")));
        QCOMPARE(e.c.coluna("STATUS", segunda), "1");
        QCOMPARE(e.c.coluna("NUM_NF", segunda), e.c.coluna("NUM_NF"));
        QCOMPARE(m_sefaz->lastExchange()["environment"].toString(), ambiente == "0" ? "1" : "2");
        QCOMPARE(m_sefaz->lastExchange()["errors"].toArray(), QJsonArray());

        // Every file of the second is its own; every file of the first is as it was.
        const QMap<QString, QByteArray> segundaArquivos = arquivosDaNota(e.c, segunda);
        QCOMPARE(segundaArquivos.size(), 7);
        for (auto it = segundaArquivos.cbegin(); it != segundaArquivos.cend(); ++it) {
            QVERIFY2(!primeira.contains(it.key()), qPrintable("shared by both invoices: " + it.key()));
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        }
        for (auto it = primeira.cbegin(); it != primeira.cend(); ++it)
            QVERIFY2(readAll(caminhoLocal(e.c.pastaArquivos(), it.key())) == it.value(), qPrintable(it.key()));
        arquivosSaoDaNota(e.c, 101, 2);
        arquivosSaoDaNota(e.c, segunda, ambiente == "0" ? 1 : 2);
        e.c.guardarArtefatos(QString("fluxosefaz/mesmoNumeroNoMesmoDia/") + QTest::currentDataTag());
    }

    // A row that stored the names of the older form (number and day only)
    // goes on from them: its batch is sent, the protocol stored, and the
    // distribution file and the DANFE are made from the stored paths.
    void linhaComNomesAntigos()
    {
        Execucao e(*m_sefaz);
        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"transport", "drop"}});
        QCOMPARE(e.pressionar(), 3);
        const QString marca = "_" + e.c.coluna("CHAVE_NFE") + "_homologacao";
        for (const char *coluna : {"XML", "XML_ASSINATURA", "XML_LOTE"}) {
            const QString atual = e.c.coluna(coluna);
            const QString antigo = QString(atual).remove(marca);
            QVERIFY2(antigo != atual, qPrintable(atual));
            QVERIFY(QFile::rename(caminhoLocal(e.c.pastaArquivos(), atual), caminhoLocal(e.c.pastaArquivos(), antigo)));
            e.c.sql(QString("update PEDIDOS set %1 = '%2' where COD_PEDIDOS = 101;").arg(coluna, antigo));
        }
        e.c.dialogos().queueButton(Dialogs::Yes); // print
        e.c.dialogos().queueButton(Dialogs::No);  // mail
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.c.coluna("STATUS"), "1");
        QVERIFY(!e.c.coluna("XML_LOTE").contains(marca));
        QVERIFY(e.c.coluna("XML_TRANSMISSAO").endsWith(marca + ".xml"));
        distribuicaoValida(e);
        QCOMPARE(e.c.coluna("PDF_PATH"),
                 "042026\\DANFE\\NFe_" + e.c.coluna("NUM_NF") + "_10042026_" + e.c.coluna("CHAVE_NFE") + ".pdf");
        QVERIFY(QFileInfo::exists(caminhoLocal(e.c.pastaArquivos(), e.c.coluna("PDF_PATH"))));
    }

    // An NF-e whose authorisation message would pass the authorities' 500 KB
    // is refused before the invoice takes a number: nothing is numbered,
    // keyed, written, logged or sent, and the message says how many items
    // fit. That many items do go through.
    void mensagemGrandeDemaisRecusadaAntesDoNumero()
    {
        Execucao e(*m_sefaz);
        repetirItens(e.c, 101, 900);
        QVERIFY(e.c.coluna("NUM_NF").isEmpty());
        const QString chave = e.c.coluna("CHAVE_NFE");
        const QString status = e.c.coluna("STATUS");
        const QString contadorHomologacao = IniFile(CreateIniFile()).ReadString("NFe", "Prox_NF_Hom", "");
        const QString contadorProducao = e.c.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1");
        const QString contadorLote = e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1");
        const qsizetype trocas = m_sefaz->exchanges().size();

        QCOMPARE(e.pressionar(), 0);
        const QStringList textos = e.c.dialogos().texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].contains(" - Erro ao Gerar Nota Fiscal Eletrônica!\nA mensagem de envio desta NF-e à SEFAZ "
                                    "teria "),
                 qPrintable(textos[0]));
        QVERIFY2(textos[0].contains("acima do limite de 500 KB"), qPrintable(textos[0]));
        static const QRegularExpression cabem("Esta nota tem 900 itens; cabem cerca de ([0-9]+) itens numa nota");
        const QRegularExpressionMatch m = cabem.match(textos[0]);
        QVERIFY2(m.hasMatch(), qPrintable(textos[0]));
        const int cabemItens = m.captured(1).toInt();
        QVERIFY2(cabemItens > 100 && cabemItens < 900, qPrintable(textos[0]));

        QVERIFY(e.c.coluna("NUM_NF").isEmpty());
        QCOMPARE(e.c.coluna("CHAVE_NFE"), chave);
        QCOMPARE(e.c.coluna("sitNFe"), "0");
        QCOMPARE(e.c.coluna("STATUS"), status);
        QCOMPARE(IniFile(CreateIniFile()).ReadString("NFe", "Prox_NF_Hom", ""), contadorHomologacao);
        QCOMPARE(e.c.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), contadorProducao);
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), contadorLote);
        // The log keeps the refusal whole, its reason first: nothing numbered.
        const QStringList log = e.c.log();
        QCOMPARE(log.size(), 1);
        const QString recusa = textos[0].section(QStringLiteral(" - Erro ao Gerar Nota Fiscal Eletrônica!\n"), 1);
        QCOMPARE(log[0], "geraNota||0|recusada||" + recusa.split('\n').join("; ").left(255) + "|4.00");
        QVERIFY2(log[0].contains("acima do limite de 500 KB") && log[0].contains("Esta nota tem 900 itens"),
                 qPrintable(log[0]));
        QCOMPARE(arquivosNaPasta(e.c, "1. Assinar"), QStringList());
        QCOMPARE(m_sefaz->exchanges().size(), trocas);

        // The estimate holds: that many items make a message within the limit.
        repetirItens(e.c, 101, cabemItens);
        e.c.dialogos().queueButton(Dialogs::No); // print
        e.c.dialogos().queueButton(Dialogs::No); // mail
        QCOMPARE(e.pressionar(), 6);
        QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().texts().join(" | ")));
        const QJsonObject envio = m_sefaz->exchanges().at(trocas);
        QCOMPARE(envio["service"].toString(), "NFeAutorizacao4");
        QVERIFY2(envio["body_bytes"].toInt() <= LimiteMensagemAutorizacao,
                 qPrintable(QString::number(envio["body_bytes"].toInt())));
    }

    // What is measured is what is sent: the body of the authorisation post,
    // byte for byte, from the signed NF-e; and before signing, from the
    // unsigned document and the size of the signature to come.
    void tamanhoMedidoEhOEnviado()
    {
        Execucao e(*m_sefaz);
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        const qsizetype trocas = m_sefaz->exchanges().size();
        QCOMPARE(e.pressionar(), 6);
        const QJsonObject envio = m_sefaz->exchanges().at(trocas);
        QCOMPARE(envio["service"].toString(), "NFeAutorizacao4");
        const QByteArray assinada = readAll(caminhoLocal(e.c.pastaArquivos(), e.c.coluna("XML_ASSINATURA")));
        const QString versao = IniFile(CreateIniFile()).ReadString("NFe", "VersaoXML", "3.10");
        QCOMPARE(tamanhoMensagemAutorizacao(medirNFe(assinada).bytesNFe, versao),
                 qsizetype(envio["body_bytes"].toInt()));

        const qsizetype inicio = assinada.indexOf("<Signature ");
        const qsizetype fim = assinada.indexOf("</Signature>") + qsizetype(strlen("</Signature>"));
        QVERIFY(inicio > 0 && fim > inicio);
        const QByteArray semAssinatura = assinada.left(inicio) + assinada.mid(fim);
        const std::optional<CertMaterial> certificado = certificadoSemPerguntar();
        QVERIFY(certificado);
        const qsizetype assinatura = XmlSigner::signatureSize("#NFe" + e.c.coluna("CHAVE_NFE"), *certificado);
        QCOMPARE(assinatura, fim - inicio);
        QCOMPARE(tamanhoMensagemAutorizacao(medirNFe(semAssinatura, assinatura).bytesNFe, versao),
                 qsizetype(envio["body_bytes"].toInt()));
    }

    // Generated and signed in March; the batch and the rest in April.
    void assinadaEmMesAnterior()
    {
        Execucao e(*m_sefaz);
        e.c.geracao.relogio.set(QDateTime(QDate(2026, 3, 31), QTime(23, 0)));
        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"transport", "drop"}});
        QCOMPARE(e.pressionar(), 3);
        e.c.geracao.relogio.set(QDateTime(QDate(2026, 4, 10), QTime(12, 0)));
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), 6);
        QVERIFY(e.c.coluna("XML").startsWith("032026\\1. Assinar\\"));
        QVERIFY(e.c.coluna("XML_LOTE").startsWith("032026\\2.1 Lote\\"));
        QVERIFY(e.c.coluna("XML_TRANSMISSAO").startsWith("042026\\3. Transmitidas\\"));
        QVERIFY(e.c.coluna("XML_RETORNO").startsWith("042026\\5. Retorno\\"));
        QVERIFY(QFileInfo::exists(e.c.pastaMes(QDateTime(QDate(2026, 3, 31), QTime(23, 0)),
                                               "6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml")));
        e.c.guardarArtefatos("fluxosefaz/assinadaEmMesAnterior");
    }
};

QTEST_MAIN(TestFluxoSefaz)
#include "tst_fluxosefaz.moc"
