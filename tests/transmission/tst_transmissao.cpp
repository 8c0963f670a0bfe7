// A signed NF-e through batch, authorisation and receipt query against the
// local double, for the states whose services name their operations apart.
#include "AmbienteTransmissao.h"

#include "messages/Mensagens.h"
#include "platform/crypto/CertStore.h"
#include "transmission/lote/LoteNFe.h"
#include "transmission/soap/EnvelopeSoap.h"
#include "transmission/soap/ServicosNFe.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSslCertificate>
#include <QtTest>

namespace {

// Ends in a slash, so a service name can be appended directly and an operation after a further
// slash: Wsdl + "NFeAutorizacao4" is the namespace of that service, and adding
// "/nfeAutorizacaoLote" gives its SOAP action.
const QString Wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";
// The three bytes of the UTF-8 byte order mark, which the saved replies must carry before anything
// else.
const QByteArray Bom = "\xEF\xBB\xBF";
// No line break at the end: the tests expect the root element to follow immediately.
const QByteArray Declaracao = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Hashes the binary DER form, because the PEM text of the same certificate would give another
// digest. toHex() yields 64 lower-case digits, and the result is compared as an exact string with
// what the double reports.
QString sha256Hex(const QByteArray &der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

// Every check the double runs on a request passed.
void verificarTroca(const QJsonObject &x, const QString &servico, const QString &acao, const QString &certificado)
{
    // A failing check returns from this helper only. QtTest has then marked the test as failed,
    // but the calling test function still goes on with its next statement.
    QCOMPARE(x["service"].toString(), servico);
    QCOMPARE(x["errors"].toArray(), QJsonArray());
    // The header value as sent must include the double quotes around the action, while
    // expected_action holds the bare name the double has for that service.
    QCOMPARE(x["soap_action"].toString(), "\"" + acao + "\"");
    QCOMPARE(x["expected_action"].toString(), acao);
    QCOMPARE(x["client_cert_sha256"].toString(), certificado);
    // The schema result is compared only when sharedDir() names a folder; without one this check
    // is left out.
    if (!sharedDir().isEmpty())
        QCOMPARE(x["schema"].toString(), "valid");
    // The loop also passes when there are no signatures, as for status and receipt queries. Where
    // a signature is required, the caller has to check the size of the array itself.
    for (const QJsonValue &s : x["signatures"].toArray()) {
        QVERIFY2(s["valid"].toBool(), qPrintable(s["error"].toString()));
        QVERIFY(s["cert_is_tls_client"].toBool());
        // Exactly one certificate per signature, so a whole chain embedded in the document would
        // fail here.
        QCOMPARE(s["certificates"].toInt(), 1);
    }
}

} // namespace

// One double serves every test function and data row, while each run builds its own
// AmbienteTransmissao with its own folders. Recorded exchanges therefore pile up across runs, and
// a test must look only at those made since it began. Answers are queued per service before the
// call that is meant to receive them.
class TestTransmissao : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;
    QString m_certificado; // SHA-256 of the test company's certificate

private slots:
    // QtTest runs this before the test functions and skips them all if a check here fails, so they
    // can rely on a running double and a known certificate digest.
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
        const QList<QSslCertificate> c = QSslCertificate::fromPath(testPem("a.crt"));
        // Must come before c[0] is read: fromPath() returns an empty list when it finds no
        // certificate.
        QCOMPARE(c.size(), 1);
        m_certificado = sha256Hex(c[0].toDer());
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // Each row pairs a state code with the path group its requests must go to and the SOAP action
    // expected for each of the four services. Values are streamed in the order of the columns
    // below, while the test fetches them by column name.
    void cadeiaCompleta_data()
    {
        QTest::addColumn<int>("uf");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("acaoStatus");
        QTest::addColumn<QString>("acaoAutorizacao");
        QTest::addColumn<QString>("acaoConsulta");
        QTest::addColumn<QString>("acaoEvento");
        QTest::newRow("35 SP, default actions")
            << 35 << "SP" << Wsdl + "NFeStatusServico4/nfeStatusServicoNF"
            << Wsdl + "NFeAutorizacao4/nfeAutorizacaoLote" << Wsdl + "NFeRetAutorizacao4/nfeRetAutorizacaoLote"
            << Wsdl + "NFeRecepcaoEvento4/nfeRecepcaoEvento";
        // Differs from the first row only in the event action, which ends in nfeRecepcaoEventoNF.
        QTest::newRow("29 BA") << 29 << "BA" << Wsdl + "NFeStatusServico4/nfeStatusServicoNF"
                               << Wsdl + "NFeAutorizacao4/nfeAutorizacaoLote"
                               << Wsdl + "NFeRetAutorizacao4/nfeRetAutorizacaoLote"
                               << Wsdl + "NFeRecepcaoEvento4/nfeRecepcaoEventoNF";
        // All four actions differ from the first row, and the event action is the bare service
        // namespace with no operation after it.
        QTest::newRow("31 MG") << 31 << "MG" << Wsdl + "NFeStatusServico4/nfeStatusServico4"
                               << Wsdl + "NFeAutorizacao4/NFeAutorizacao4Lote"
                               << Wsdl + "NFeRetAutorizacao4/NFeRetAutorizacao4" << Wsdl + "NFeRecepcaoEvento4";
        QTest::newRow("41 PR") << 41 << "PR" << Wsdl + "NFeStatusServico4/nfeStatusServicoNF"
                               << Wsdl + "NFeAutorizacao4/nfeAutorizacaoLote"
                               << Wsdl + "NFeRetAutorizacao4/nfeRetAutorizacaoLote"
                               << Wsdl + "NFeRecepcaoEvento4/nfeRecepcaoEventoNF";
        // Here it is the receipt query that differs: its operation has no "Lote" at the end.
        QTest::newRow("50 MS") << 50 << "MS" << Wsdl + "NFeStatusServico4/nfeStatusServicoNF"
                               << Wsdl + "NFeAutorizacao4/nfeAutorizacaoLote"
                               << Wsdl + "NFeRetAutorizacao4/nfeRetAutorizacao"
                               << Wsdl + "NFeRecepcaoEvento4/nfeRecepcaoEvento";
        // The actions equal those of the first row, but the group is not the state's own. The
        // documents still carry code 33, so this row tells apart the state of the invoice and the
        // place it is sent to.
        QTest::newRow("33 RJ in SVRS") << 33 << "SVRS" << Wsdl + "NFeStatusServico4/nfeStatusServicoNF"
                                       << Wsdl + "NFeAutorizacao4/nfeAutorizacaoLote"
                                       << Wsdl + "NFeRetAutorizacao4/nfeRetAutorizacaoLote"
                                       << Wsdl + "NFeRecepcaoEvento4/nfeRecepcaoEvento";
    }
    // Runs the steps in the order a real invoice takes, each fed by what the last one left: the
    // signed file goes into the batch, the batch reply gives the receipt number, the receipt names
    // the query, and the key goes into the cancellation. The requests seen by the double are
    // checked together at the end, so adding or moving a call changes the indexes used there.
    void cadeiaCompleta()
    {
        QFETCH(int, uf);
        QFETCH(QString, grupo);
        QFETCH(QString, acaoStatus);
        QFETCH(QString, acaoAutorizacao);
        QFETCH(QString, acaoConsulta);
        QFETCH(QString, acaoEvento);
        AmbienteTransmissao amb(*m_sefaz);
        const QString artefatos = QString("tst_transmissao/%1").arg(uf);
        // Taken before the first call of this row, since the double still holds the exchanges of
        // earlier rows.
        const qsizetype antes = m_sefaz->exchanges().size();

        // Status.
        const QString status = amb.programa.path() + "/arquivos/StatusServico";
        QDir().mkpath(status);
        QFile pedidoStatus(status + "/ConsStatServ.xml");
        QVERIFY(pedidoStatus.open(QIODevice::WriteOnly));
        pedidoStatus.write(QString("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                                   "</tpAmb><cUF>%1</cUF><xServ>STATUS</xServ></consStatServ>")
                               .arg(uf)
                               .toUtf8());
        // Closing flushes the buffered text to disk; the status call below opens the file by its
        // path and needs it complete.
        pedidoStatus.close();
        // A return value of 0 is the success case; the reply itself is read from the output file.
        QCOMPARE(fncNFeStatusServicoPath(
                     {.entrada = status + "/ConsStatServ.xml", .saida = status + "/Retorno_ConsStatServ.xml"},
                     {.uf = uf, .ambiente = 2, .versao = "4.00"}),
                 0);
        QCOMPARE(AbrirDocumentoRetConsStatServ(status + "/Retorno_ConsStatServ.xml")->Get_cStat(), "107");

        // Batch.
        QString chave;
        // Returns a file name within the signed folder, not a full path, and fills chave with the
        // access key used in all later names.
        const QString assinada = amb.nfeAssinada(uf, 123, &chave);
        QVERIFY(!assinada.isEmpty());
        keepArtifact(amb.pasta("2. Assinadas_ATransmitir") + "/" + assinada, artefatos);
        QString lote;
        // The output folder is passed with a trailing slash here and without one in desfechos(),
        // so both forms have to work. The name of the written file comes back in lote.
        GerarArquivoLote("123", {chave, 2}, 7, amb.pasta("2. Assinadas_ATransmitir"), amb.pasta("2.1 Lote") + "/",
                         assinada, lote);
        // Every name of the invoice carries its key and environment.
        const QString marca = "_" + chave + "_homologacao";
        QCOMPARE(lote, "NFeLote_7_NF_123_" + amb.hoje() + marca + ".xml");
        const QByteArray textoLote = readAll(amb.pasta("2.1 Lote") + "/" + lote);
        const QByteArray textoAssinado = readAll(amb.pasta("2. Assinadas_ATransmitir") + "/" + assinada);
        // The signed document byte for byte (it has no line breaks).
        const qsizetype inicioNFe = textoAssinado.indexOf("<NFe");
        const QByteArray nfe = textoAssinado.mid(inicioNFe, textoAssinado.indexOf("</NFe>") + 6 - inicioNFe);
        QVERIFY(!nfe.contains('\n'));
        // The comparison is on bytes, because any rewriting of the signed element could invalidate
        // its signature. Batch number 7 must come out padded with zeros to 15 digits.
        QCOMPARE(textoLote, "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>"
                            "000000000000007</idLote><indSinc>0</indSinc>" +
                                nfe + "</enviNFe>");
        keepArtifact(amb.pasta("2.1 Lote") + "/" + lote, artefatos);

        // Authorisation: 103 with nRec.
        const IdentidadeDocumento nota{chave, 2};
        const EnvioServico envio{.uf = uf, .ambiente = 2, .versao = "4.00"};
        QString retorno;
        // Reads the batch from the input folder, stores the reply in the output folder and hands
        // back the reply's file name in retorno.
        TransmitirLote({.arquivo = lote,
                        .pastaEntrada = amb.pasta("2.1 Lote"),
                        .pastaSaida = amb.pasta("3. Transmitidas") + "/",
                        .envio = envio},
                       "123", nota, retorno);
        QCOMPARE(retorno, "RetornoNFe_123_" + amb.hoje() + marca + ".xml");
        const QString arquivoRetorno = amb.pasta("3. Transmitidas") + "/" + retorno;
        keepArtifact(arquivoRetorno, artefatos);
        const QByteArray bytesRetorno = readAll(arquivoRetorno);
        QVERIFY(bytesRetorno.startsWith(Bom + Declaracao + "<nfeResultMsg xmlns=\"" + Wsdl.toUtf8() +
                                        "NFeAutorizacao4\"><retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
        QVERIFY(bytesRetorno.endsWith("</retEnviNFe></nfeResultMsg>\r\n"));
        // With the endsWith check above, this proves that the only CRLF in the file is the one
        // closing it.
        QCOMPARE(bytesRetorno.count("\r\n"), 1);
        // The file's root is nfeResultMsg, so opening it has to find retEnviNFe inside that
        // wrapper.
        auto ret = AbrirDocumentoRetEnviNFe(arquivoRetorno);
        QCOMPARE(ret->Get_cStat(), "103");
        const QString nRec = ret->Get_infRec()->Get_nRec();
        QVERIFY(nRecValido(nRec));
        // A receipt starts with the code of the state: for the first row its first two digits must
        // read 35.
        QCOMPARE(nRec.left(2).toInt(), uf);

        // Receipt query request, as the return step builds it.
        const QString nomeConsulta = NomeArquivoConsultaRecibo(nRec, amb.relogio.now().date(), nota);
        QCOMPARE(nomeConsulta, "ConsReciNFe_" + nRec + "_" + amb.hoje() + marca + ".xml");
        auto cons = CriarDocumentoConsReciNFe();
        cons->OwnerDocument()->SetEncoding("UTF-8");
        cons->Set_versao("4.00");
        cons->Set_tpAmb("2");
        cons->Set_nRec(nRec);
        cons->OwnerDocument()->SaveToFile(amb.pasta("4. Consulta") + "/" + nomeConsulta);

        // 105 first, then 104 with protocol 100; the return step asks for the detailed reply.
        m_sefaz->queue("NFeRetAutorizacao4", QJsonObject{{"cStat", "105"}});
        m_sefaz->queue("NFeRetAutorizacao4", QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"100"}}});
        const QString saida = amb.pasta("5. Retorno") + "/";
        QString consulta;
        // A copy, so that envio keeps the flag unset for the short reply requested further down.
        EnvioServico envioDetalhado = envio;
        envioDetalhado.detalhado = true;
        const PassoServico passoConsulta{.arquivo = nomeConsulta,
                                         .pastaEntrada = amb.pasta("4. Consulta"),
                                         .pastaSaida = saida,
                                         .envio = envioDetalhado};
        // Each query for this invoice on the same day writes to the same output name, so the reply
        // must be read before the next call replaces it.
        ConsultarRecibo(passoConsulta, "123", nota, consulta);
        QCOMPARE(consulta, "RetornoConsReciNFe_123_" + amb.hoje() + marca + ".xml");
        // A detailed reply file is the byte order mark, the request envelope, a CRLF and then the
        // raw answer. The request is rebuilt here by hand, without an XML declaration inside the
        // envelope, to compare that first part byte for byte.
        const QByteArray envelope =
            MontarEnvelopeSoap(Wsdl + "NFeRetAutorizacao4",
                               "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                               "</tpAmb><nRec>" +
                                   nRec.toUtf8() + "</nRec></consReciNFe>") +
            "\r\n";
        QByteArray detalhado = readAll(saida + consulta);
        QVERIFY(detalhado.startsWith(Bom + envelope + "<?xml"));
        QVERIFY(detalhado.endsWith("</env:Envelope>\r\n"));
        QVERIFY(detalhado.contains("<cStat>105</cStat>"));

        ConsultarRecibo(passoConsulta, "123", nota, consulta);
        QCOMPARE(consulta, "RetornoConsReciNFe_123_" + amb.hoje() + marca + ".xml");
        detalhado = readAll(saida + consulta);
        keepArtifact(saida + consulta, artefatos);
        QVERIFY(detalhado.startsWith(Bom + envelope));
        // Drops the echoed request, whose expected length already includes its CRLF, so that the
        // search below sees the answer only.
        const QByteArray resposta = detalhado.mid(Bom.size() + envelope.size());
        // Cuts the answer out of its SOAP wrapping. The 17 is the length of "</retConsReciNFe>":
        // with the start at 100 and the closing tag at 900, mid(100, 817) ends just after the tag.
        // If either tag is absent the result is empty and the QVERIFY below stops the test,
        // instead of slicing from position -1.
        const std::optional<QByteArray> corte = [&] {
            const qsizetype i = resposta.indexOf("<retConsReciNFe");
            const qsizetype f = resposta.indexOf("</retConsReciNFe>");
            return i < 0 || f < 0 ? std::optional<QByteArray>() : resposta.mid(i, f + 17 - i);
        }();
        QVERIFY(corte);
        QVERIFY(corte->contains("<cStat>104</cStat>"));
        QVERIFY(corte->contains("<chNFe>" + chave.toUtf8() + "</chNFe>"));
        // Two levels of status are involved: 104 belongs to the batch, 100 to the protocol of the
        // one invoice in it.
        QVERIFY(corte->contains("<cStat>100</cStat>"));

        // Without the detailed flag the reply is the answer alone and opens as a document.
        m_sefaz->queue("NFeRetAutorizacao4", QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"100"}}});
        ConsultarRecibo(
            {.arquivo = nomeConsulta, .pastaEntrada = amb.pasta("4. Consulta"), .pastaSaida = saida, .envio = envio},
            "123", nota, consulta);
        const QByteArray curto = readAll(saida + consulta);
        // Neither the request nor the SOAP envelope may precede the answer in this form, or the
        // document could not be opened as below.
        QVERIFY(curto.startsWith(Bom + Declaracao + "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
        auto rec = AbrirDocumentoRetConsReciNFe(saida + consulta);
        QCOMPARE(rec->Get_cStat(), "104");
        auto prot = rec->Get_protNFe()->Get_Item(0)->Get_infProt();
        QCOMPARE(prot->Get_cStat(), "100");
        QCOMPARE(prot->Get_chNFe(), chave);
        QVERIFY(QRegularExpression("^[0-9]{15}$").match(prot->Get_nProt()).hasMatch());

        // Cancellation event.
        const QString loteEvento = amb.loteEventoAssinado(uf, chave);
        QVERIFY(!loteEvento.isEmpty());
        keepArtifact(loteEvento, artefatos);
        const QString retornoEvento = amb.pasta("Cancelamento/4. Retorno") + "/CCe_NF_123_" + amb.hoje() + "_.xml";
        // The caller chooses the output name for this call, and the event layout has its own
        // version, 1.00 instead of 4.00.
        QCOMPARE(fncNFeRecepcaoEventoPath({.entrada = loteEvento, .saida = retornoEvento},
                                          {.uf = uf, .ambiente = 2, .versao = "1.00"}),
                 0);
        keepArtifact(retornoEvento, artefatos);
        auto ev = AbrirDocumentoRetEnvEvento(retornoEvento);
        QCOMPARE(ev->Get_cStat(), "128");
        // The event batch and the single event in it have separate status codes, so 128 alone
        // would not show that the cancellation was registered.
        QCOMPARE(ev->Get_retEvento()->Get_Item(0)->Get_infEvento()->Get_cStat(), "135");

        // What the double saw: the right action for each service, valid schema
        // and signatures, the signing certificate equal to the TLS client certificate.
        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(antes);
        // One status request, one batch, three receipt queries and one event, in that order. The
        // fixed indexes below depend on this count.
        QCOMPARE(trocas.size(), 6);
        // The path starts with a slash, so section 0 is empty and sections 1 to 2 are the group
        // and the environment: a path beginning "/SP/2/" gives "SP/2".
        for (const QJsonObject &x : trocas)
            QCOMPARE(x["path"].toString().section('/', 1, 2), grupo + "/2");
        verificarTroca(trocas[0], "NFeStatusServico4", acaoStatus, m_certificado);
        verificarTroca(trocas[1], "NFeAutorizacao4", acaoAutorizacao, m_certificado);
        // Needed because verificarTroca() accepts an empty signature list.
        QCOMPARE(trocas[1]["signatures"].toArray().size(), 1);
        for (int i = 2; i < 5; ++i)
            verificarTroca(trocas[i], "NFeRetAutorizacao4", acaoConsulta, m_certificado);
        verificarTroca(trocas[5], "NFeRecepcaoEvento4", acaoEvento, m_certificado);
        QCOMPARE(trocas[5]["signatures"].toArray().size(), 1);
        QCOMPARE(trocas[1]["outcome"].toString(), "retEnviNFe 103");
        QCOMPARE(trocas[2]["outcome"].toString(), "retConsReciNFe 105");
        QCOMPARE(trocas[3]["outcome"].toString(), "retConsReciNFe 104");

        // The whole chain has to run without a dialog; if one was shown, its text appears in the
        // failure message.
        QVERIFY2(amb.dialogos.d.shown().empty(), qPrintable(amb.dialogos.d.texts().join(" | ")));
        QVERIFY(amb.dialogos.d.unexpected().isEmpty());
    }

    // The outcomes the return step tells apart, as the double gives them.
    void desfechos_data()
    {
        QTest::addColumn<QJsonObject>("autorizacao");
        QTest::addColumn<QJsonObject>("recibo");
        QTest::addColumn<QString>("cStatLote");
        QTest::addColumn<QString>("cStatProtocolo"); // empty: no receipt query
        QTest::addColumn<bool>("comProtocolo");
        QTest::newRow("authorised") << QJsonObject{} << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"100"}}}
                                    << "104"
                                    << "100" << true;
        QTest::newRow("denied 301") << QJsonObject{} << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"301"}}}
                                    << "104"
                                    << "301" << true;
        QTest::newRow("denied 302") << QJsonObject{} << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"302"}}}
                                    << "104"
                                    << "302" << true;
        QTest::newRow("denied 303") << QJsonObject{} << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"303"}}}
                                    << "104"
                                    << "303" << true;
        // The batch still counts as processed with 104; only the invoice fails, and its protocol
        // entry comes without a protocol number. The denied rows above do have one.
        QTest::newRow("rejected 539") << QJsonObject{} << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"539"}}}
                                      << "104"
                                      << "539" << false;
        // Refused at the first step, so there is no receipt and the empty recibo object is never
        // queued.
        QTest::newRow("batch refused 225")
            << QJsonObject{{"cStat", "225"}, {"xMotivo", "Rejeicao: Falha no Schema XML"}} << QJsonObject{} << "225"
            << "" << false;
    }
    // Takes one invoice of state 35 as far as its row allows: up to the batch reply when the batch
    // is refused, otherwise on through the receipt query to the protocol.
    void desfechos()
    {
        QFETCH(QJsonObject, autorizacao);
        QFETCH(QJsonObject, recibo);
        QFETCH(QString, cStatLote);
        QFETCH(QString, cStatProtocolo);
        QFETCH(bool, comProtocolo);
        AmbienteTransmissao amb(*m_sefaz);
        QString chave;
        const QString assinada = amb.nfeAssinada(35, 300, &chave);
        QString lote, retorno;
        GerarArquivoLote("300", {chave, 2}, 3, amb.pasta("2. Assinadas_ATransmitir"), amb.pasta("2.1 Lote"), assinada,
                         lote);
        // Must precede the transmission, which is what uses up the queued answer.
        if (!autorizacao.isEmpty())
            m_sefaz->queue("NFeAutorizacao4", autorizacao);
        const IdentidadeDocumento nota{chave, 2};
        const EnvioServico envio{.uf = 35, .ambiente = 2, .versao = "4.00"};
        TransmitirLote({.arquivo = lote,
                        .pastaEntrada = amb.pasta("2.1 Lote"),
                        .pastaSaida = amb.pasta("3. Transmitidas"),
                        .envio = envio},
                       "300", nota, retorno);
        QVERIFY(!retorno.isEmpty());
        auto ret = AbrirDocumentoRetEnviNFe(amb.pasta("3. Transmitidas") + "/" + retorno);
        // A refused batch must give an empty receipt number, and without one there is no query to
        // name or send, so the test ends here.
        if (cStatProtocolo.isEmpty()) {
            QCOMPARE(ret->Get_cStat(), cStatLote);
            QCOMPARE(ret->Get_infRec()->Get_nRec(), QString());
            return;
        }
        const QString nRec = ret->Get_infRec()->Get_nRec();
        const QString nome = NomeArquivoConsultaRecibo(nRec, amb.relogio.now().date(), nota);
        // The name comes back empty when the receipt number is not acceptable, and saving below
        // would then have no file name to use.
        QVERIFY(!nome.isEmpty());
        auto cons = CriarDocumentoConsReciNFe();
        cons->Set_versao("4.00");
        cons->Set_tpAmb("2");
        cons->Set_nRec(nRec);
        cons->OwnerDocument()->SaveToFile(amb.pasta("4. Consulta") + "/" + nome);
        m_sefaz->queue("NFeRetAutorizacao4", recibo);
        QString consulta;
        ConsultarRecibo({.arquivo = nome,
                         .pastaEntrada = amb.pasta("4. Consulta"),
                         .pastaSaida = amb.pasta("5. Retorno"),
                         .envio = envio},
                        "300", nota, consulta);
        QVERIFY(!consulta.isEmpty());
        auto rec = AbrirDocumentoRetConsReciNFe(amb.pasta("5. Retorno") + "/" + consulta);
        QCOMPARE(rec->Get_cStat(), cStatLote);
        auto prot = rec->Get_protNFe()->Get_Item(0)->Get_infProt();
        QCOMPARE(prot->Get_cStat(), cStatProtocolo);
        // Checks both directions: a number must be present where the row expects one and absent
        // where it does not.
        QCOMPARE(!prot->Get_nProt().isEmpty(), comProtocolo);
        // Relies on the receipt query being the latest exchange; another request added before this
        // line would be examined in its place. Without a shared folder the double reports
        // "skipped" instead of validating its answer.
        QCOMPARE(m_sefaz->lastExchange()["answer_schema"].toString(), sharedDir().isEmpty() ? "skipped" : "valid");
    }

    // A receipt number that is not digits never becomes a file name.
    void nRecQueNaoEDigitos()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const QString assinada = amb.nfeAssinada(35, 124);
        QVERIFY(!assinada.isEmpty());
        QString lote;
        // The call above was made without the key argument, so the key is computed again from the
        // same state and number.
        const IdentidadeDocumento nota{AmbienteTransmissao::chaveDeAcesso(35, 124), 2};
        GerarArquivoLote("124", nota, 8, amb.pasta("2. Assinadas_ATransmitir"), amb.pasta("2.1 Lote"), assinada, lote);
        QVERIFY(!lote.isEmpty());
        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"cStat", "103"}, {"nRec", "../../../../evil"}});
        QString retorno;
        TransmitirLote({.arquivo = lote,
                        .pastaEntrada = amb.pasta("2.1 Lote"),
                        .pastaSaida = amb.pasta("3. Transmitidas"),
                        .envio = {.uf = 35, .ambiente = 2, .versao = "4.00"}},
                       "124", nota, retorno);
        // The reply is still saved under a normal name, since that name does not depend on the
        // receipt number. The value is turned down later, when the query file is to be named.
        QVERIFY(!retorno.isEmpty());
        const QString nRec =
            AbrirDocumentoRetEnviNFe(amb.pasta("3. Transmitidas") + "/" + retorno)->Get_infRec()->Get_nRec();
        // Confirms that reading the reply hands the text on unchanged, so the refusal below comes
        // from nRecValido() and not from some earlier clean-up.
        QCOMPARE(nRec, "../../../../evil");
        QVERIFY(!nRecValido(nRec));
        QCOMPARE(NomeArquivoConsultaRecibo(nRec, amb.relogio.now().date(), nota), QString());
        // Fourteen digits and a letter: the length of 15 is right, so only a check of each
        // character rejects it.
        QCOMPARE(NomeArquivoConsultaRecibo("35100000000001x", amb.relogio.now().date(), nota), QString());
        // A line break after the digits is no digit either.
        QVERIFY(!nRecValido("351000000000001\n"));
        QCOMPARE(NomeArquivoConsultaRecibo("351000000000001\n", amb.relogio.now().date(), nota), QString());
        // The accepted counterpart: 15 digits give a name. The fixed date shows the day, month,
        // year order, 5 March 2019 becoming 05032019, and that the date is taken from the argument
        // and not from the clock.
        QCOMPARE(NomeArquivoConsultaRecibo("351000000000001", QDate(2019, 3, 5), nota),
                 "ConsReciNFe_351000000000001_05032019_" + nota.chave + "_homologacao.xml");
        // Nothing appeared outside the program folder's own tree.
        QVERIFY(!QFileInfo::exists(amb.programa.path() + "/../evil"));
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTransmissao)
#include "tst_transmissao.moc"
