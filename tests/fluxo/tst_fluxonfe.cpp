// The workflow chain on a real database with the real generation, signing and
// batch, and the two service calls replaced by routines that write the reply
// files a test chooses (the forms the authority's answers come in).
#include "CenarioFluxo.h"

#include "core/settings/Configuracoes.h"
#include "fluxo/FluxoNFe.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "transmission/comum/PassosComuns.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

namespace {

const QByteArray NFe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray Wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

bool escrever(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// How the reply file holds the answer.
enum class Forma { Envelope, Detalhada, Prefixada, Escapada };

QByteArray embrulhar(const QByteArray &servico, QByteArray resposta, Forma forma)
{
    if (forma == Forma::Prefixada) {
        const qsizetype fim = resposta.indexOf(' ');
        const QByteArray nome = resposta.mid(1, fim - 1);
        resposta.replace("<" + nome + " xmlns=\"", "<ns2:" + nome + " xmlns=\"" + NFe + "\" xmlns:ns2=\"");
        resposta.replace("</" + nome + ">", "</ns2:" + nome + ">");
    } else if (forma == Forma::Escapada) {
        resposta.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    }
    QByteArray envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope "
                          "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><nfeResultMsg xmlns=\"" +
                          Wsdl + servico + "\">" + resposta + "</nfeResultMsg></env:Body></env:Envelope>";
    QByteArray arquivo = "\xEF\xBB\xBF";
    if (forma == Forma::Detalhada)
        arquivo += "<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope "
                   "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><nfeDadosMsg xmlns=\"" +
                   Wsdl + servico + "\"><consReciNFe xmlns=\"" + NFe +
                   "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000000001</nRec></consReciNFe></nfeDadosMsg>"
                   "</env:Body></env:Envelope>\r\n";
    return arquivo + envelope;
}

QByteArray retEnviNFe(const QByteArray &cStat, const QByteArray &nRec,
                      const QByteArray &dh = "2026-04-10T12:00:01-03:00")
{
    QByteArray r =
        "<retEnviNFe xmlns=\"" + NFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>" + cStat +
        "</cStat><xMotivo>" +
        (cStat == "103" ? QByteArray("Lote recebido com sucesso") : QByteArray("Rejeição: Lote não aceito")) +
        "</xMotivo><cUF>35</cUF><dhRecbto>" + dh + "</dhRecbto>";
    if (!nRec.isEmpty())
        r += "<infRec><nRec>" + nRec + "</nRec><tMed>1</tMed></infRec>";
    return r + "</retEnviNFe>";
}

QByteArray protNFe(const QByteArray &chave, const QByteArray &cStat, const QByteArray &dh,
                   const QByteArray &motivo = {})
{
    const bool protocolo = cStat == "100" || cStat == "150" || cStat.startsWith("30");
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000015\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic>"
           "<chNFe>" +
           chave + "</chNFe><dhRecbto>" + dh + "</dhRecbto>" +
           (protocolo ? QByteArray("<nProt>135260000000015</nProt>") : QByteArray()) + "<digVal>abc=</digVal><cStat>" +
           cStat + "</cStat><xMotivo>" +
           (!motivo.isEmpty() ? motivo
            : cStat == "100"  ? QByteArray("Autorizado o uso da NF-e")
            : cStat == "302"  ? QByteArray("Uso Denegado: Irregularidade fiscal do destinatário")
                              : QByteArray("Rejeição: Código do NCM inválido")) +
           "</xMotivo></infProt></protNFe>";
}

QByteArray retConsReciNFe(const QByteArray &cStat, const QByteArray &prot,
                          const QByteArray &dh = "2026-04-10T12:00:03-03:00",
                          const QByteArray &nRec = "351000000000001")
{
    return "<retConsReciNFe xmlns=\"" + NFe +
           "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic>"
           "<nRec>" +
           nRec + "</nRec><cStat>" + cStat + "</cStat><xMotivo>" +
           (cStat == "104" ? QByteArray("Lote processado") : QByteArray("Lote em processamento")) +
           "</xMotivo><cUF>35</cUF><dhRecbto>" + dh + "</dhRecbto>" + prot + "</retConsReciNFe>";
}

// The real local steps, with a failure on demand, and the two service
// calls writing the queued reply files (the routines' own names).
class PassosTeste final : public PassosNFe {
public:
    QSet<QString> falhar;           // "gerar", "assinar", "lote", "transmitir", "consultar"
    bool perdida = false;           // a failed post went out and lost its answer
    QList<QByteArray> autorizacoes; // reply files, consumed in order
    QList<QByteArray> consultas;
    QStringList chamadas;
    EnvioNFe ultimoEnvio;
    CenarioFluxo *cenario = nullptr; // the key of "@CHAVE@" in a queued reply comes from its database

    QString gerarNota(IBTransaction &t, int cod, const QString &versao, const QString &pastaMes,
                      QString &numero) override
    {
        chamadas << "gerar";
        if (falhar.contains("gerar"))
            return {};
        return passosReais().gerarNota(t, cod, versao, pastaMes, numero);
    }
    QString assinar(const QString &pasta, const QString &nome, const QString &numero) override
    {
        chamadas << "assinar";
        if (falhar.contains("assinar"))
            return {};
        return passosReais().assinar(pasta, nome, numero);
    }
    QString gerarLote(const QString &numero, int lote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &nome, const EnvioNFe &envio) override
    {
        chamadas << "lote:" + QString::number(lote);
        if (falhar.contains("lote"))
            return {};
        return passosReais().gerarLote(numero, lote, pastaAssinada, pastaLote, nome, envio);
    }
    QString transmitir(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                       const QString &numero, const EnvioNFe &envio) override
    {
        chamadas << "transmitir";
        ultimoEnvio = envio;
        if (falhar.contains("transmitir") || autorizacoes.isEmpty() ||
            !QFileInfo::exists(pastaEntrada + "/" + nome.section('\\', -1)))
            return {};
        const QString saida = "RetornoNFe_" + numero + "_10042026.xml";
        return escrever(pastaSaida + "/" + saida, autorizacoes.takeFirst()) ? saida : QString();
    }
    QString consultarRecibo(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                            const QString &numero, const EnvioNFe &envio) override
    {
        chamadas << "consultar:" + parteNomeArquivo(nome);
        ultimoEnvio = envio;
        if (falhar.contains("consultar") || consultas.isEmpty() ||
            !QFileInfo::exists(pastaEntrada + "/" + parteNomeArquivo(nome)))
            return {};
        QDir().mkpath(pastaSaida);
        const QString saida = "RetornoConsReciNFe_" + numero + "_10042026.xml";
        QByteArray resposta = consultas.takeFirst();
        resposta.replace("@CHAVE@", cenario->coluna("CHAVE_NFE").toLatin1());
        return escrever(pastaSaida + "/" + saida, resposta) ? saida : QString();
    }
    bool respostaPerdida() const override { return perdida; }
};

struct Execucao {
    CenarioFluxo c;
    PassosTeste passos;
    Seguimentos seg;
    QString numero;

    Execucao() { passos.cenario = &c; }
    int pressionar() { return pressionar(passos); }
    int pressionar(PassosNFe &com)
    {
        FluxoNFe fluxo(c.tr(), com, seg.ganchos());
        return fluxo.transmitir(101, numero);
    }
    QByteArray chave() { return c.coluna("CHAVE_NFE").toLatin1(); }
    // What ends the names of the invoice's files: its key, and the environment (homologation).
    QString marca() { return "_" + chave() + "_homologacao"; }
    // The authorisation reply with a receipt, and the receipt query's answer for this invoice.
    void autorizar(const QByteArray &cStatProt = "100", Forma forma = Forma::Envelope,
                   const QByteArray &dh = "2026-04-10T12:00:05-03:00")
    {
        passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("103", "351000000000001"), Forma::Envelope);
        passos.consultas << embrulhar("NFeRetAutorizacao4", retConsReciNFe("104", protNFe("@CHAVE@", cStatProt, dh)),
                                      forma);
    }
};

QString mes()
{
    return "042026";
}

} // namespace

class TestFluxoNFe : public QObject {
    Q_OBJECT

private slots:
    // The authority's tMed is waited, bounded here to a moment.
    void initTestCase() { qputenv("VO_ESPERA_RECIBO_MAXIMA", "0.05"); }

    // One press on a new invoice: every step, its stored path and sitNFe,
    // its LOGNFE row, the protocol columns, the distribution file and the
    // follow-ups in their order.
    void umaPressaoAutoriza()
    {
        Execucao e;
        e.c.sql("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, NUM_NF, STATUS, sitNFe) values (102, 1, '15', 0, 0);");
        e.autorizar();
        e.c.dialogos().queueButton(Dialogs::No);  // print
        e.c.dialogos().queueButton(Dialogs::Yes); // mail
        FluxoNFe fluxo(e.c.tr(), e.passos, e.seg.ganchos());
        QCOMPARE(fluxo.transmitir(101, e.numero), 6);
        QCOMPARE(e.numero, "15");
        QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().unexpected().join(" | ")));
        QCOMPARE(fluxo.arquivos().ArquivoRetorno, "RetornoConsReciNFe_15_10042026.xml");

        const QString m = e.marca();
        const QString nfe = "NFe_15_10042026" + m + ".xml";
        const QString lote = "NFeLote_1_NF_15_10042026" + m + ".xml";
        const QString consulta = "ConsReciNFe_351000000000001_10042026" + m + ".xml";
        QCOMPARE(e.c.coluna("XML"), mes() + "\\1. Assinar\\" + nfe);
        QCOMPARE(e.c.coluna("XML_ASSINATURA"), mes() + "\\2. Assinadas_ATransmitir\\" + nfe);
        QCOMPARE(e.c.coluna("XML_LOTE"), mes() + "\\2.1 Lote\\" + lote);
        QCOMPARE(e.c.coluna("XML_TRANSMISSAO"), mes() + "\\3. Transmitidas\\RetornoNFe_15_10042026.xml");
        QCOMPARE(e.c.coluna("XML_CONSULTA"), mes() + "\\4. Consulta\\" + consulta);
        QCOMPARE(e.c.coluna("XML_RETORNO"), mes() + "\\5. Retorno\\RetornoConsReciNFe_15_10042026.xml");
        QCOMPARE(e.c.coluna("PATH"), e.c.coluna("XML_RETORNO"));
        QCOMPARE(e.c.coluna("sitNFe"), "6");
        QCOMPARE(e.c.coluna("STATUS"), "1");
        QCOMPARE(e.c.coluna("num_Rec"), "351000000000001");
        QCOMPARE(e.c.coluna("num_Prot"), "135260000000015");
        QCOMPARE(e.c.coluna("cStat"), "104");
        QCOMPARE(e.c.coluna("dhrecbto_envnfe"), "10/04/2026 12:00:03");
        QCOMPARE(e.c.coluna("DATAHORA_AUTORIZACAO"), "10/04/2026 12:00:05");
        // The receipt number goes to this invoice's row only.
        QCOMPARE(e.c.coluna("num_Rec", 102), "");
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "1");

        const QStringList log = e.c.log();
        const QStringList esperado{"geraNota|15|0|0||" + nfe + "|4.00",
                                   "fncAssinarXMLPath|15|0|0|" + nfe + "|" + nfe + "|4.00",
                                   "geraLote|15||0|" + nfe + "|" + lote + "|4.00",
                                   "fncNFeAutorizacaoPath|15||0|" + lote + "|RetornoNFe_15_10042026.xml|4.00",
                                   "consReciNFe|15||103|RetornoNFe_15_10042026.xml|" + consulta + "|4.00",
                                   "fncNfeRetAutorizacaoPath|15||100|" + consulta +
                                       "|RetornoConsReciNFe_15_10042026.xml|4.00"};
        QCOMPARE(log, esperado);

        for (const QString &f : QStringList{"1. Assinar/" + nfe, "2. Assinadas_ATransmitir/" + nfe, "2.1 Lote/" + lote,
                                            "3. Transmitidas/RetornoNFe_15_10042026.xml", "4. Consulta/" + consulta,
                                            "5. Retorno/RetornoConsReciNFe_15_10042026.xml"})
            QVERIFY2(QFileInfo::exists(e.c.pastaMes(f)), qPrintable(f));
        const QString proc = e.c.pastaMes("6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml");
        const QByteArray distribuicao = readAll(proc);
        QVERIFY(distribuicao.startsWith("<nfeProc versao=\"4.00\" xmlns=\"" + NFe + "\"><NFe "));
        QVERIFY(distribuicao.contains(protNFe(e.chave(), "100", "2026-04-10T12:00:05-03:00")));
        // The reply files now hold their answer element alone, as sent.
        QVERIFY(readAll(e.c.pastaMes("5. Retorno/RetornoConsReciNFe_15_10042026.xml")).startsWith("<retConsReciNFe"));
        QVERIFY(readAll(e.c.pastaMes("3. Transmitidas/RetornoNFe_15_10042026.xml")).startsWith("<retEnviNFe"));

        // Messages and questions in their order; panel first green with the receipt, then authorised.
        const QStringList textos = e.c.dialogos().texts();
        QCOMPARE(textos, (QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                      "Deseja enviar a Nota por E-Mail?"}));
        QCOMPARE(e.seg.chamadas,
                 (QStringList{"painel:Lote processado!", "painel:NFe Autorizada!", "lista", "nota", "email"}));
        QCOMPARE(e.seg.paineis[0].linhas,
                 (QStringList{"--  2026-04-10T12:00:01-03:00  --", "Nº Recibo: 351000000000001",
                              "xMotivo: Lote recebido com sucesso"}));
        QVERIFY(e.seg.paineis[1].verde);
        QCOMPARE(e.seg.paineis[1].linhas,
                 (QStringList{"--  2026-04-10T12:00:03-03:00  --", "100: Autorizado o uso da NF-e",
                              "Nº Protocolo: 135260000000015"}));
        QCOMPARE(e.passos.ultimoEnvio.ambiente, 2);
        QVERIFY(e.passos.ultimoEnvio.detalhado);
        QCOMPARE(e.passos.ultimoEnvio.uf, 35);
        // The key made by this press's generation reaches the service steps.
        QCOMPARE(e.passos.ultimoEnvio.chave, QString(e.chave()));

        // A third press on the authorised invoice does nothing.
        e.c.dialogos().clear();
        e.passos.chamadas.clear();
        QCOMPARE(fluxo.transmitir(101, e.numero), 6);
        QVERIFY(e.passos.chamadas.isEmpty());
        QVERIFY(e.c.dialogos().shown().empty());
        e.c.guardarArtefatos("fluxo/umaPressaoAutoriza");
    }

    // A failure at each step stores nothing of that step; the next press
    // retries exactly that step from the stored input and goes on to the end.
    void falhaEmCadaPassoERetomada_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<int>("sitNFe");
        QTest::newRow("generation") << "gerar" << 0;
        QTest::newRow("signing") << "assinar" << 1;
        QTest::newRow("batch") << "lote" << 2;
        QTest::newRow("transmission") << "transmitir" << 3;
        QTest::newRow("receipt query") << "consultar" << 5;
    }
    void falhaEmCadaPassoERetomada()
    {
        QFETCH(QString, passo);
        QFETCH(int, sitNFe);
        Execucao e;
        e.passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("103", "351000000000001"), Forma::Detalhada);
        e.passos.falhar << passo;
        QCOMPARE(e.pressionar(), sitNFe);
        QCOMPARE(e.c.coluna("sitNFe"), QString::number(sitNFe));
        QCOMPARE(e.c.log().size(), sitNFe == 5 ? 5 : sitNFe);
        // A batch that was not written uses no number.
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"),
                 sitNFe >= 3 ? "1" : "0");

        e.passos.falhar.clear();
        e.passos.chamadas.clear();
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        e.passos.consultas << embrulhar("NFeRetAutorizacao4",
                                        retConsReciNFe("104", protNFe("@CHAVE@", "100", "2026-04-10T12:00:05-03:00")),
                                        Forma::Detalhada);
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.c.coluna("STATUS"), "1");
        const QString primeiro = e.passos.chamadas.value(0).section(':', 0, 0);
        QCOMPARE(primeiro, passo);
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "1");
        QCOMPARE(e.c.log().size(), 6);
        QVERIFY(QFileInfo::exists(e.c.pastaMes("6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml")));
    }

    // The signed copy that cannot be written is a failed step.
    void copiaAssinadaQueFalha()
    {
        Execucao e;
        e.passos.falhar << "assinar";
        QCOMPARE(e.pressionar(), 1);
        e.passos.falhar.clear();
        e.c.dialogos().clear();
        QVERIFY(QDir().mkpath(e.c.pastaMes("2. Assinadas_ATransmitir/NFe_15_10042026" + e.marca() + ".xml")));
        QCOMPARE(e.pressionar(), 1);
        QCOMPARE(e.c.coluna("XML_ASSINATURA"), "");
        QCOMPARE(e.c.log().size(), 1);
        const QStringList textos = e.c.dialogos().texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith("Erro ao copiar a NF-e assinada"), qPrintable(textos[0]));
        QVERIFY(!e.passos.chamadas.join(',').contains("lote"));
    }

    // Signed in March, sent in April: the batch reads the stored March file,
    // every later file lies in April's folders, and the paths say so.
    void retomadaDeOutroMes()
    {
        Execucao e;
        const QDateTime marco(QDate(2026, 3, 20), QTime(9, 0));
        e.c.geracao.relogio.set(marco);
        e.passos.falhar << "lote";
        QCOMPARE(e.pressionar(), 2);
        const QString nfe = "NFe_15_20032026" + e.marca() + ".xml";
        QCOMPARE(e.c.coluna("XML_ASSINATURA"), "032026\\2. Assinadas_ATransmitir\\" + nfe);

        e.c.geracao.relogio.set(QDateTime(QDate(2026, 4, 10), QTime(12, 0)));
        e.passos.falhar.clear();
        e.autorizar();
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.c.coluna("XML"), "032026\\1. Assinar\\" + nfe);
        const QString lote = "NFeLote_1_NF_15_10042026" + e.marca() + ".xml";
        QCOMPARE(e.c.coluna("XML_LOTE"), "042026\\2.1 Lote\\" + lote);
        QVERIFY(QFileInfo::exists(e.c.pastaMes("2.1 Lote/" + lote)));
        QVERIFY(QFileInfo::exists(e.c.pastaMes(marco, "2. Assinadas_ATransmitir/" + nfe)));
        // The distribution file lies in the invoice's own month.
        QVERIFY(QFileInfo::exists(e.c.pastaMes(marco, "6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml")));
    }

    // The return step's outcomes: stored columns, panel, messages and questions.
    void desfechos_data()
    {
        QTest::addColumn<QByteArray>("cStatLote");
        QTest::addColumn<QByteArray>("cStatProt");
        QTest::addColumn<QByteArray>("dh");
        QTest::addColumn<int>("forma");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("sitNFe");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<bool>("distribuicao");
        const QByteArray dh = "2026-04-10T12:00:05-03:00";
        const QString pergunta = "Deseja enviar relatório de erro para QMS Software?";
        QTest::newRow("authorised out of time, short date")
            << QByteArray("104") << QByteArray("150") << QByteArray("2026-04") << int(Forma::Envelope) << "1" << 6
            << "104"
            << "NFe Autorizada!"
            << QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?", "Deseja enviar a Nota por E-Mail?"}
            << true;
        QTest::newRow("prefixed answer") << QByteArray("104") << QByteArray("100") << dh << int(Forma::Prefixada) << "1"
                                         << 6 << "104"
                                         << "NFe Autorizada!"
                                         << QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                                        "Deseja enviar a Nota por E-Mail?"}
                                         << true;
        QTest::newRow("escaped answer") << QByteArray("104") << QByteArray("100") << dh << int(Forma::Escapada) << "1"
                                        << 6 << "104"
                                        << "NFe Autorizada!"
                                        << QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                                       "Deseja enviar a Nota por E-Mail?"}
                                        << true;
        QTest::newRow("denied 302")
            << QByteArray("104") << QByteArray("302") << dh << int(Forma::Detalhada) << "3" << 6 << "302"
            << "Uso Denegado!"
            << QStringList{"Deseja imprimir a Nota Fiscal?",
                           "104: Lote processado\r\n\r\nNota Denegada.\r\n\r\n302: Uso Denegado: Irregularidade "
                           "fiscal do destinatario"}
            << true;
        QTest::newRow("rejected 539")
            << QByteArray("104") << QByteArray("539") << dh << int(Forma::Envelope) << "-1" << 5 << "104"
            << "Rejeição:"
            << QStringList{"104: Lote processado\r\n\r\nArquivo de NFe retornado com erros.\r\n\r\n539: Rejeicao: "
                           "Codigo do NCM invalido",
                           pergunta}
            << false;
        QTest::newRow("in processing 105")
            << QByteArray("105") << QByteArray() << dh << int(Forma::Detalhada) << "4" << 5 << "105"
            << "Atenção:"
            << QStringList{"105: Lote em processamento\r\n\r\nAguarde alguns minutos e realize a transmissão "
                           "novamente!"}
            << false;
    }
    void desfechos()
    {
        QFETCH(QByteArray, cStatLote);
        QFETCH(QByteArray, cStatProt);
        QFETCH(QByteArray, dh);
        QFETCH(int, forma);
        QFETCH(QString, status);
        QFETCH(int, sitNFe);
        QFETCH(QString, cStat);
        QFETCH(QString, rotulo);
        QFETCH(QStringList, textos);
        QFETCH(bool, distribuicao);
        Execucao e;
        e.passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("103", "351000000000001"), Forma::Envelope);
        e.passos.falhar << "consultar";
        QCOMPARE(e.pressionar(), 5);
        e.passos.falhar.clear();
        const QByteArray prot = cStatProt.isEmpty() ? QByteArray() : protNFe(e.chave(), cStatProt, dh);
        e.passos.consultas << embrulhar("NFeRetAutorizacao4", retConsReciNFe(cStatLote, prot), Forma(forma));
        // Still in processing: queried once more before the notice.
        if (cStatLote == "105")
            e.passos.consultas << e.passos.consultas.last();
        e.c.dialogos().clear();
        e.seg = {};
        for (const QString &t : textos)
            if (t.startsWith("Deseja"))
                e.c.dialogos().queueButton(t.contains("relatório") ? Dialogs::Yes : Dialogs::No);
        QCOMPARE(e.pressionar(), sitNFe);
        QCOMPARE(e.c.dialogos().texts(), textos);
        QCOMPARE(e.c.coluna("STATUS"), status);
        QCOMPARE(e.c.coluna("cStat"), cStat);
        QCOMPARE(e.seg.paineis.last().rotulo, rotulo);
        QCOMPARE(e.c.coluna("dhrecbto_envnfe"), "10/04/2026 12:00:03");
        if (dh.size() < 19 || cStatProt.isEmpty())
            QCOMPARE(e.c.coluna("DATAHORA_AUTORIZACAO"), cStatProt.isEmpty() ? "10/04/2026 12:00:03" : "");
        QCOMPARE(e.c.coluna("XML_RETORNO").isEmpty(), sitNFe != 6);
        QCOMPARE(e.c.coluna("num_Prot").isEmpty(), !(cStatProt == "100" || cStatProt == "150" || cStatProt == "302"));
        QCOMPARE(e.seg.chamadas.contains("erroRetorno"), textos.last().contains("relatório"));
        const QString proc = e.c.pastaMes("6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml");
        QCOMPARE(QFileInfo::exists(proc), distribuicao);
        if (distribuicao) {
            // The protocol exactly as the authority sent it (accents included).
            const QByteArray esperado = protNFe(e.chave(), cStatProt, dh);
            QVERIFY2(readAll(proc).contains(esperado), readAll(proc).right(600).constData());
        }
        QCOMPARE(e.c.log().last().section('|', 0, 0), "fncNfeRetAutorizacaoPath");
        QCOMPARE(e.c.log().last().section('|', 3, 3), cStatProt.isEmpty() ? QString(cStatLote) : QString(cStatProt));
    }

    // A batch the authority refused (no receipt): the panel, the report
    // offer, and the invoice back at its signed NF-e (sitNFe 2); the next
    // press packs it into a new batch, with the next number, and sends it.
    void loteRejeitado()
    {
        Execucao e;
        e.passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("225", QByteArray()), Forma::Escapada);
        e.c.dialogos().queueButton(Dialogs::Yes);
        QCOMPARE(e.pressionar(), 2);
        QCOMPARE(e.c.dialogos().texts(), QStringList{"Deseja enviar relatório de erro para QMS Software?"});
        QCOMPARE(e.c.dialogos().shown()[0].defaultButton, Dialogs::No);
        QCOMPARE(e.c.dialogos().shown()[0].caption, "Atenção!");
        QCOMPARE(e.seg.chamadas, (QStringList{"painel:Lote Rejeitado!", "erroConsulta"}));
        QCOMPARE(e.seg.paineis[0].linhas, (QStringList{"--  2026-04-10T12:00:01-03:00  --", "cStat: 225",
                                                       "xMotivo: Rejeicao: Lote nao aceito"}));
        QCOMPARE(e.c.coluna("num_Rec"), "");
        QCOMPARE(e.c.coluna("STATUS"), "0");
        QCOMPARE(e.c.log().size(), 4);

        e.passos.chamadas.clear();
        e.autorizar();
        e.c.dialogos().clear();
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.passos.chamadas.mid(0, 2), (QStringList{"lote:2", "transmitir"}));
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "2");
        QVERIFY(e.c.coluna("XML_LOTE").contains("NFeLote_2_"));
        QCOMPARE(e.c.coluna("STATUS"), "1");
    }

    // A paused service (108, 109) looked at nothing. On the batch: said so in
    // plain words (no rejection, no error report), and the next press sends a
    // new batch. On the receipt query: the invoice is "sent, answer unknown"
    // (STATUS 4, sitNFe 5, no outcome stored) and the next press queries the
    // same receipt again, sending nothing twice.
    void servicoParalisado_data()
    {
        QTest::addColumn<bool>("naConsulta");
        QTest::addColumn<QByteArray>("cStat");
        QTest::addColumn<QByteArray>("xMotivo");
        QTest::addColumn<QString>("motivo"); // as shown: accents and brackets folded away
        const QByteArray curto = "Serviço Paralisado Momentaneamente (curto prazo)";
        const QByteArray semPrevisao = "Serviço Paralisado sem Previsão";
        QTest::newRow("batch 108") << false << QByteArray("108") << curto
                                   << "Servico Paralisado Momentaneamente curto prazo";
        QTest::newRow("batch 109") << false << QByteArray("109") << semPrevisao << "Servico Paralisado sem Previsao";
        QTest::newRow("receipt query 108")
            << true << QByteArray("108") << curto << "Servico Paralisado Momentaneamente curto prazo";
        QTest::newRow("receipt query 109")
            << true << QByteArray("109") << semPrevisao << "Servico Paralisado sem Previsao";
    }
    void servicoParalisado()
    {
        QFETCH(bool, naConsulta);
        QFETCH(QByteArray, cStat);
        QFETCH(QByteArray, xMotivo);
        QFETCH(QString, motivo);
        Execucao e;
        if (naConsulta) {
            e.passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("103", "351000000000001"),
                                               Forma::Envelope);
            QByteArray consulta = retConsReciNFe(cStat, QByteArray());
            consulta.replace("Lote em processamento", xMotivo);
            e.passos.consultas << embrulhar("NFeRetAutorizacao4", consulta, Forma::Detalhada);
        } else {
            QByteArray lote = retEnviNFe(cStat, QByteArray());
            lote.replace("Rejeição: Lote não aceito", xMotivo);
            e.passos.autorizacoes << embrulhar("NFeAutorizacao4", lote, Forma::Envelope);
        }
        QCOMPARE(e.pressionar(), naConsulta ? 5 : 2);
        const QString aviso = "Serviço da SEFAZ paralisado (" + cStat + "): tente transmitir mais tarde.";
        QCOMPARE(e.c.dialogos().texts(), QStringList{cStat + ": " + motivo + "\r\n\r\n" + aviso});
        QVERIFY(e.c.dialogos().unexpected().isEmpty());
        QCOMPARE(e.seg.paineis.last().rotulo, "Atenção:");
        QVERIFY(!e.seg.paineis.last().verde);
        QCOMPARE(e.seg.paineis.last().linhas.last(), aviso);
        QVERIFY(!e.seg.chamadas.contains("erroConsulta") && !e.seg.chamadas.contains("erroRetorno"));
        QCOMPARE(e.c.coluna("STATUS"), naConsulta ? "4" : "0");
        QCOMPARE(e.c.coluna("XML_RETORNO"), "");
        QCOMPARE(e.c.coluna("cStat"), "");
        if (naConsulta) {
            QCOMPARE(e.c.log().last().section('|', 0, 0), "fncNfeRetAutorizacaoPath");
            QCOMPARE(e.c.log().last().section('|', 3, 3), QString(cStat));
        }

        e.passos.chamadas.clear();
        e.autorizar();
        if (naConsulta)
            e.passos.autorizacoes.clear();
        e.c.dialogos().clear();
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.c.coluna("STATUS"), "1");
        if (naConsulta) {
            QCOMPARE(e.passos.chamadas.size(), 1);
            QVERIFY(e.passos.chamadas[0].startsWith("consultar:ConsReciNFe_351000000000001_"));
        } else {
            QCOMPARE(e.passos.chamadas.mid(0, 2), (QStringList{"lote:2", "transmitir"}));
            QVERIFY(e.c.coluna("XML_LOTE").contains("NFeLote_2_"));
        }
    }

    // The batch went out and its answer was lost: the invoice is "sent,
    // answer unknown" (STATUS 4, not editable), keeps its batch, and the
    // next press sends that same batch again.
    void respostaPerdidaReenviaOMesmoLote()
    {
        Execucao e;
        e.passos.falhar << "transmitir";
        e.passos.perdida = true;
        QCOMPARE(e.pressionar(), 3);
        QCOMPARE(e.c.coluna("STATUS"), "4");
        QCOMPARE(e.seg.paineis.last().rotulo, "Atenção:");
        const QString lote = e.c.coluna("XML_LOTE");

        e.passos.falhar.clear();
        e.passos.perdida = false;
        e.passos.chamadas.clear();
        e.autorizar();
        e.c.dialogos().queueButton(Dialogs::No);
        e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), 6);
        QCOMPARE(e.passos.chamadas.value(0), "transmitir");
        QCOMPARE(e.c.coluna("XML_LOTE"), lote);
        QCOMPARE(e.c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "1");
        QCOMPARE(e.c.coluna("STATUS"), "1");
    }

    // A post that failed without sending anything (or with an answer) is no
    // lost answer: the invoice stays as it was.
    void falhaSemEnvioNaoMarca()
    {
        Execucao e;
        e.passos.falhar << "transmitir";
        QCOMPARE(e.pressionar(), 3);
        QCOMPARE(e.c.coluna("STATUS"), "0");
    }

    // A duplicate answer naming the receipt of the first batch: that receipt
    // is queried and its protocol for this key stored.
    void duplicidade_data()
    {
        QTest::addColumn<QByteArray>("autorizacao");      // the batch answer
        QTest::addColumn<QList<QByteArray>>("consultas"); // receipt answers, in order ("@CHAVE@" = this key)
        QTest::addColumn<QStringList>("recibos");         // the receipts queried, in order
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("numRec");
        const QByteArray dh = "2026-04-10T11:00:05-03:00";
        const QByteArray dup204 = "Rejeição: Duplicidade de NF-e [nRec:351000000000009]";
        const QByteArray dup539 = "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso "
                                  "[chNFe:35260411111111000111550010000000151000000019][nRec:351000000000009]";
        const QByteArray aceito = retEnviNFe("103", "351000000000001");
        QByteArray lote204 = retEnviNFe("204", QByteArray());
        lote204.replace("Rejeição: Lote não aceito", dup204);
        const QByteArray original = retConsReciNFe("104", protNFe("@CHAVE@", "100", dh), dh, "351000000000009");
        QTest::newRow("204 in the receipt answer")
            << aceito << QList<QByteArray>{retConsReciNFe("104", protNFe("@CHAVE@", "204", dh, dup204)), original}
            << QStringList{"351000000000001", "351000000000009"} << "1"
            << "351000000000009";
        QTest::newRow("204 in the batch answer")
            << lote204 << QList<QByteArray>{original} << QStringList{"351000000000009"} << "1"
            << "351000000000009";
        QTest::newRow("539, the receipt holding this key")
            << aceito << QList<QByteArray>{retConsReciNFe("104", protNFe("@CHAVE@", "539", dh, dup539)), original}
            << QStringList{"351000000000001", "351000000000009"} << "1"
            << "351000000000009";
        QTest::newRow("539, the receipt holding another key")
            << aceito
            << QList<QByteArray>{retConsReciNFe("104", protNFe("@CHAVE@", "539", dh, dup539)),
                                 retConsReciNFe("104",
                                                protNFe("35260411111111000111550010000000151000000019", "100", dh), dh,
                                                "351000000000009")}
            << QStringList{"351000000000001", "351000000000009"} << "-1"
            << "351000000000009";
        QTest::newRow("204 without a receipt")
            << aceito
            << QList<QByteArray>{retConsReciNFe("104", protNFe("@CHAVE@", "204", dh, "Rejeição: Duplicidade de NF-e"))}
            << QStringList{"351000000000001"} << "-1"
            << "351000000000001";
    }
    void duplicidade()
    {
        QFETCH(QByteArray, autorizacao);
        QFETCH(QList<QByteArray>, consultas);
        QFETCH(QStringList, recibos);
        QFETCH(QString, status);
        QFETCH(QString, numRec);
        Execucao e;
        e.passos.autorizacoes << embrulhar("NFeAutorizacao4", autorizacao, Forma::Envelope);
        for (const QByteArray &c : consultas)
            e.passos.consultas << embrulhar("NFeRetAutorizacao4", c, Forma::Detalhada);
        for (int i = 0; i < 3; ++i)
            e.c.dialogos().queueButton(Dialogs::No);
        QCOMPARE(e.pressionar(), status == "1" ? 6 : 5);
        QStringList consultados;
        for (const QString &ch : e.passos.chamadas)
            if (ch.startsWith("consultar:"))
                consultados << ch.section('_', 1, 1);
        QCOMPARE(consultados, recibos);
        QCOMPARE(e.c.coluna("STATUS"), status);
        QCOMPARE(e.c.coluna("num_Rec"), numRec);
        const QString proc = e.c.pastaMes("6. XML_Export/" + e.c.coluna("CHAVE_NFE") + "-procNfe.xml");
        QCOMPARE(QFileInfo::exists(proc), status == "1");
        if (status == "1") {
            QCOMPARE(e.c.coluna("num_Prot"), "135260000000015");
            QCOMPARE(e.c.coluna("DATAHORA_AUTORIZACAO"), "10/04/2026 11:00:05");
            QVERIFY(readAll(proc).contains("<nProt>135260000000015</nProt>"));
            QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().unexpected().join(" | ")));
        } else {
            QCOMPARE(e.c.coluna("num_Prot"), "");
            QVERIFY(e.c.dialogos().texts().join('|').contains("Duplicidade de NF-e"));
        }
    }

    // Without a support mailbox in the settings no error report is offered.
    void semSuporteSemRelatorio()
    {
        Execucao e;
        IniFile(programFolder() + "/QmNFeConfig.ini").WriteString("Email", "Suporte", "");
        e.passos.autorizacoes << embrulhar("NFeAutorizacao4", retEnviNFe("225", QByteArray()), Forma::Escapada);
        QCOMPARE(e.pressionar(), 2);
        QCOMPARE(e.c.dialogos().texts(), QStringList());
        QCOMPARE(e.seg.chamadas, QStringList{"painel:Lote Rejeitado!"});
    }

    // An answer that cannot be read is an error with its cause; what the
    // earlier steps committed stays.
    void respostaIlegivel()
    {
        Execucao e;
        e.passos.autorizacoes << QByteArray("\xEF\xBB\xBF<html>erro</html>");
        QVERIFY_THROWS_EXCEPTION(std::exception, e.pressionar());
        QCOMPARE(e.c.coluna("sitNFe"), "4");
        QCOMPARE(e.c.log().size(), 4);
    }

    // Invoices the command refuses or leaves alone.
    void recusas_data()
    {
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("sitNFe");
        QTest::newRow("voided") << "update PEDIDOS set STATUS = 2, NUM_NF = '15'"
                                << "Esta nota foi inutilizada" << 0;
        QTest::newRow("cancelled") << "update PEDIDOS set STATUS = 1, SITUACAO_NF = 'S '"
                                   << "Esta nota foi cancelada" << 0;
        QTest::newRow("no items") << "delete from PEDIDOS_ITENS"
                                  << "Não existem produtos cadastrados nessa nota." << 0;
        QTest::newRow("no files folder") << "update SINTEGRA_INFO set PATH_ARQUIVOS = null"
                                         << "A pasta de arquivos da NF-e não está definida" << 0;
        QTest::newRow("authorised, no event") << "update PEDIDOS set STATUS = 1" << QString() << 0;
        QTest::newRow("denied, done") << "update PEDIDOS set STATUS = 3, sitNFe = 6" << QString() << 6;
    }
    void recusas()
    {
        QFETCH(QString, ajuste);
        QFETCH(QString, mensagem);
        QFETCH(int, sitNFe);
        Execucao e;
        e.c.sql(ajuste + ";");
        QCOMPARE(e.pressionar(), sitNFe);
        QVERIFY(e.passos.chamadas.isEmpty());
        QCOMPARE(e.c.log().size(), 0);
        if (mensagem.isEmpty()) {
            QVERIFY(e.c.dialogos().shown().empty());
        } else {
            QCOMPARE(e.c.dialogos().texts().size(), 1);
            QVERIFY2(e.c.dialogos().texts()[0].startsWith(mensagem), qPrintable(e.c.dialogos().texts()[0]));
        }
    }

    // An invoice in a contingency form: a cancelled prompt or a justification
    // too short numbers nothing, sends nothing and writes no log row; the
    // first justification accepted is kept with the moment of that press, and
    // a later generation of the invoice asks nothing and carries both.
    void contingencia()
    {
        Execucao e;
        e.c.sql("update PEDIDOS set TIPO_EMIS_NFE = 2;");
        const QString estado = "coalesce(NUM_NF, '') || '/' || coalesce(CHAVE_NFE, '') || '/' || sitNFe || '/' || "
                               "coalesce(DHCONT, '') || '/' || coalesce(XJUST, '')";
        const QString antes = e.c.coluna(estado);
        QVERIFY2(antes.startsWith("//0/"), qPrintable(antes));
        const QString prompt = "Justificativa da entrada em contingência (de 15 a 256 caracteres):";

        const std::pair<std::optional<QString>, QString> recusadas[] = {
            {std::nullopt, "A nota não foi numerada nem transmitida: a emissão em contingência pede uma "
                           "justificativa."},
            {QString("  Sem internet  "), "A justificativa da contingência tem 12 caracteres; são precisos de 15 a "
                                          "256. A nota não foi numerada nem transmitida."}};
        for (const auto &[resposta, mensagem] : recusadas) {
            e.c.dialogos().clear();
            e.c.dialogos().queueTextAnswer(resposta);
            QCOMPARE(e.pressionar(), 0);
            QCOMPARE(e.c.dialogos().texts(), (QStringList{prompt, mensagem}));
            QVERIFY(e.passos.chamadas.isEmpty());
            QCOMPARE(e.c.coluna(estado), antes);
            QCOMPARE(e.c.log().size(), 0);
        }

        // Accepted: the generation runs and carries the entry; the signing fails.
        e.c.dialogos().clear();
        e.c.dialogos().queueTextAnswer(QString("  Falha de comunicação com a SEFAZ autorizadora "));
        e.passos.falhar << "assinar";
        QCOMPARE(e.pressionar(), 1);
        QVERIFY(e.c.dialogos().allAnswersUsed());
        QCOMPARE(e.passos.chamadas, (QStringList{"gerar", "assinar"}));
        QCOMPARE(e.c.coluna("DHCONT"), "10/04/2026 12:00:00");
        QCOMPARE(e.c.coluna("XJUST"), "Falha de comunicação com a SEFAZ autorizadora");
        const QByteArray entrada = "<dhCont>2026-04-10T12:00:00-03:00</dhCont>"
                                   "<xJust>Falha de comunicacao com a SEFAZ autorizadora</xJust>";
        const QString gerado = caminhoLocal(e.c.pastaArquivos(), e.c.coluna("XML"));
        QVERIFY2(readAll(gerado).contains("<tpEmis>2</tpEmis>"), qPrintable(gerado));
        QVERIFY(readAll(gerado).contains(entrada));
        QCOMPARE(e.c.log().size(), 1);

        // Generated again later (as after the invoice was edited and saved):
        // nothing is asked, the first entry time stays.
        e.c.sql("update PEDIDOS set sitNFe = 0;");
        QFile::remove(gerado);
        e.c.geracao.relogio.set(QDateTime(QDate(2026, 4, 10), QTime(15, 45, 10)));
        e.c.dialogos().clear();
        e.passos.chamadas.clear();
        QCOMPARE(e.pressionar(), 1);
        QVERIFY2(e.c.dialogos().unexpected().isEmpty(), qPrintable(e.c.dialogos().unexpected().join(" | ")));
        QCOMPARE(e.passos.chamadas, (QStringList{"gerar", "assinar"}));
        QCOMPARE(e.c.coluna("DHCONT"), "10/04/2026 12:00:00");
        QVERIFY(readAll(caminhoLocal(e.c.pastaArquivos(), e.c.coluna("XML"))).contains(entrada));
    }

    // A form the program does not issue is refused by the generation, before
    // the number, as any failed generation: no justification asked, nothing
    // stored, no log row; the message says what to choose instead.
    void formaNaoEmitida_data()
    {
        QTest::addColumn<int>("tpEmis");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("4 EPEC") << 4 << "o programa não emite em contingência EPEC (forma 4)";
        QTest::newRow("9 NFC-e off-line") << 9 << "a forma 9 (contingência off-line) é da NFC-e";
    }
    void formaNaoEmitida()
    {
        QFETCH(int, tpEmis);
        QFETCH(QString, motivo);
        Execucao e;
        e.c.sql(QString("update PEDIDOS set TIPO_EMIS_NFE = %1;").arg(tpEmis));
        QCOMPARE(e.pressionar(), 0);
        QCOMPARE(e.passos.chamadas, QStringList{"gerar"});
        QCOMPARE(e.c.coluna("coalesce(NUM_NF, '') || '/' || coalesce(CHAVE_NFE, '') || '/' || sitNFe || '/' || "
                            "coalesce(XML, '') || '/' || coalesce(DHCONT, '') || '/' || coalesce(XJUST, '')"),
                 "//0///");
        QCOMPARE(e.c.log().size(), 0);
        const QStringList textos = e.c.dialogos().texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].contains(" - Erro ao Gerar Nota Fiscal Eletrônica!\nA nota do pedido 101") &&
                     textos[0].contains("\nForma de Emissão: " + motivo) &&
                     textos[0].contains("escolha Normal, Contingência FS-IA, Contingência FS-DA, Contingência SVC-AN "
                                        "ou Contingência SVC-RS."),
                 qPrintable(textos[0]));
    }

    // An invoice the authority would refuse (its payments short of its total)
    // is refused by the real generation before it takes a number: nothing is
    // numbered, nothing written, and the log keeps the refused rule.
    void recusadaAntesDoNumero()
    {
        Execucao e;
        e.c.sql("update FORMA_PAGAMENTO set VALOR_PAGTO = 100 where COD_PEDIDOS = 101;"
                "update PEDIDOS set VALOR_TROCO = 0 where COD_PEDIDOS = 101;");
        const QString contador = IniFile(CreateIniFile()).ReadString("NFe", "Prox_NF_Hom", "");
        QCOMPARE(e.pressionar(passosReais()), 0);
        QCOMPARE(e.c.dialogos().texts().size(), 1);
        const QString texto = e.c.dialogos().texts()[0];
        QVERIFY2(texto.contains("não foi numerada nem gerada"), qPrintable(texto));
        static const QRegularExpression regra("^Regra 865, [^\\n]*$", QRegularExpression::MultilineOption);
        const QString linha = regra.match(texto).captured(0);
        QVERIFY2(!linha.isEmpty(), qPrintable(texto));

        QCOMPARE(e.c.log(), QStringList{"geraNota||0|recusada||" + linha + "|4.00"});
        QVERIFY(e.c.coluna("NUM_NF").isEmpty());
        QVERIFY(e.c.coluna("CHAVE_NFE").isEmpty());
        QCOMPARE(e.c.coluna("sitNFe"), "0");
        QCOMPARE(IniFile(CreateIniFile()).ReadString("NFe", "Prox_NF_Hom", ""), contador);
        QCOMPARE(QDir(e.c.pastaMes("1. Assinar")).entryList(QDir::Files), QStringList());
    }

    // A sitNFe below 0 counts as 0.
    void sitNFeNegativo()
    {
        Execucao e;
        e.c.sql("update PEDIDOS set sitNFe = -3;");
        e.passos.falhar << "assinar";
        QCOMPARE(e.pressionar(), 1);
        QCOMPARE(e.passos.chamadas, (QStringList{"gerar", "assinar"}));
    }

    void datas()
    {
        QCOMPARE(dataHoraServico("2018-09-04T10:20:30-03:00"), "04/09/2018 10:20:30");
        QCOMPARE(dataHoraServico("2018-09-04T10:20:30"), "04/09/2018 10:20:30");
        QCOMPARE(dataHoraServico("2018-09-04"), "");
        QCOMPARE(dataHoraServico(""), "");
        QCOMPARE(dataHoraServico("04/09/2018 10:20:30"), "");
    }
};

QTEST_GUILESS_MAIN(TestFluxoNFe)
#include "tst_fluxonfe.moc"
