// Every failure message of the sending and signing steps tells its cause:
// the step's own text, then "Causa: " and the cause in Portuguese, then the
// library's or the server's own text, then the step's hint. One table row per
// cause, each run through every step that can meet it, against the local
// double: the authorisation, the receipt query, the event, the voiding and
// the status query (file to file and the direct way of state 35), and the
// signing step.
#include "AmbienteTransmissao.h"

#include "../transmission/signing/SeletorRoteirizado.h"
#include "platform/net/HttpsPost.h"
#include "transmission/eventos/EventosNFe.h"
#include "transmission/inutilizacao/Inutilizacao.h"
#include "transmission/lote/LoteNFe.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/status/StatusServico.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Every box check in causas() passes this as the closing line, in the direct way's boxes too, so
// the hint is compared as a whole and not as a part of the text.
const QString Verifique = "Verifique e tente novamente...";
// This text has the code -2 and no accent, the next one the code -1 and "transmissão" with its
// accent. The first line is compared exactly, so one can't stand in for the other.
const QString ErroTransmissao = "-2 - Erro durante a transmissao";
const QString ErroTransmissaoDireta = "-1 - Erro durante a transmissão";
const QString ErroAssinatura = "-1 - Erro na assinatura digital do XML.";
// The one status request serves both states of the query: causas() changes only envio.uf between
// 43 and 35, and the cUF in the file stays 35.
const QByteArray TextoPedidoStatus =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
    "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
const QByteArray TextoPedidoRecibo =
    "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
    "</tpAmb><nRec>351000000000001</nRec></consReciNFe>";

// True only when the file opened and every byte was taken; a failed write gives -1 and so never
// equals the size. The file closes when f goes out of scope, so the next step finds the whole
// content on disk.
bool escrever(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// How a cause is brought about, after the documents were signed with the
// test company's good certificate.
enum class Preparo { Desfecho, ServidorDesconhecido, CertificadoVencido, SemCertificado, DocumentoInvalido };

// The documents each step sends, signed while the certificate was good.
struct Documentos {
    // This and the two fields below stay empty when the step that makes them didn't get that far,
    // which is how causas() sees that the preparation failed.
    QString lote;         // NF-e batch in "2.1 Lote"
    QString loteEvento;   // cancellation batch, full path
    // The bare file name, unlike loteEvento; the step gets the folder separately.
    QString inutilizacao; // signed voiding request in "Inutilizacao/2. Assinadas_ATransmitir"
};

// What a box must say: its own first line, then the cause line holding
// `causa`, the detail line holding `detalhe` (when that is given), and its
// own last line (when given).
void conferirMensagem(const QString &texto, const QString &primeira, const QString &causa, const QString &detalhe,
                      const QString &ultima)
{
    // The lines of a box are parted by a lone carriage return. A full text splits into index 0 for
    // the step's own line, 1 for "Causa: ", 2 for "Detalhe: " and the hint last.
    const QStringList linhas = texto.split('\r');
    // Must come before linhas[1] is read. A text without a carriage return, the empty one
    // included, splits into a single entry and fails here, since QVERIFY2 leaves the function at
    // once.
    QVERIFY2(linhas.size() >= 2, qPrintable(texto));
    QCOMPARE(linhas.first(), primeira);
    // The prefix has to open the line, but the cause is searched within it, so rows can give a
    // part that leaves out a port, a date or a certificate's name.
    QVERIFY2(linhas[1].startsWith("Causa: ") && linhas[1].contains(causa), qPrintable(texto));
    // An empty detalhe leaves the third line unchecked. The size is tested first because a box
    // without detail may end after the hint at index 1 or 2.
    if (!detalhe.isEmpty())
        QVERIFY2(linhas.size() > 2 && linhas[2].startsWith("Detalhe: ") && linhas[2].contains(detalhe),
                 qPrintable(texto));
    if (!ultima.isEmpty())
        QCOMPARE(linhas.last(), ultima);
    // Our text in Portuguese, never the library's in its place, nor last.
    QVERIFY2(!linhas[1].contains("Operation") && !linhas[1].contains("SSL"), qPrintable(texto));
    QVERIFY2(!linhas.last().startsWith("Detalhe: "), qPrintable(texto));
    // What failed is said plainly, not as a program library's name.
    QVERIFY2(!texto.contains(".dll", Qt::CaseInsensitive), qPrintable(texto));
}

// The direct way's transport box: the same form as the others, with its own
// first line.
void conferirDireta(const QString &texto, const QString &causa, const QString &detalhe)
{
    // Only the first line differs from the file-to-file boxes; causas() comes here for state 35
    // when the row says the exchange itself failed.
    conferirMensagem(texto, ErroTransmissaoDireta, causa, detalhe, Verifique);
}

} // namespace

// One service double lives through all rows, while each test function call builds its own
// AmbienteTransmissao. The list of exchanges therefore goes on growing from row to row, and a test
// may judge only what was added since its own start.
class TestCausasFalha : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

    // Builds everything the sending steps need while the good certificate is still in place, so it
    // has to run before causas() spoils the certificate or the trust. It reports failure only
    // through empty fields in the result.
    Documentos preparar(AmbienteTransmissao &amb)
    {
        Documentos d;
        QString chave;
        const QString assinada = amb.nfeAssinada(35, 400, &chave);
        // Without a signed NF-e there is no batch and nothing to cancel, so all three fields go
        // back empty.
        if (assinada.isEmpty())
            return d;
        // The batch's name comes back through the last argument, d.lote.
        GerarArquivoLote("400", {chave, 2}, 4, amb.pasta("2. Assinadas_ATransmitir"), amb.pasta("2.1 Lote"), assinada,
                         d.lote);
        d.loteEvento = amb.loteEventoAssinado(35, chave);
        const QString inut = amb.pasta("Inutilizacao/2. Assinadas_ATransmitir") + "/Inut_NF_10_12_.xml";
        // The request is signed in its own file, and 1 counts as success. The name is recorded
        // only if both the writing and the signing worked; a failed write skips the signing.
        if (escrever(inut, readAll(fixture("inut-modelo.xml"))) && fncAssinarXMLPath(inut) == 1)
            d.inutilizacao = "Inut_NF_10_12_.xml";
        // The two queries are written as they are, without a signature, so the certificate matters
        // to them only when they are sent.
        escrever(amb.pasta("StatusServico") + "/ConsStatServ.xml", TextoPedidoStatus);
        escrever(amb.pasta("4. Consulta") + "/ConsReciNFe_351000000000001_x.xml", TextoPedidoRecibo);
        return d;
    }

private slots:
    void initTestCase()
    {
        // The limits have to be lowered before the first post. The time-out row makes the double
        // stall for 8 seconds and needs the client to give up before that.
        qputenv("VO_WS_TEMPO_TOTAL", "2");
        qputenv("VO_WS_TEMPO_CONEXAO", "2");
        m_sefaz = std::make_unique<SefazDouble>(600);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    void causas_data()
    {
        // The enum travels through the table as an int and is cast back with Preparo(preparo) in
        // causas().
        QTest::addColumn<int>("preparo");
        QTest::addColumn<QJsonObject>("desfecho");    // the double's answer to every post
        QTest::addColumn<QString>("causaEnvio");      // in the cause line of every sending step; empty: not sent
        QTest::addColumn<QString>("detalheEnvio");    // in the detail line below it
        QTest::addColumn<bool>("excecao");            // a failure of the exchange (-1): the direct way's own box
        QTest::addColumn<QString>("causaAssinatura"); // in the signing box's cause line; empty: not signed
        QTest::addColumn<bool>("enviado");            // the posts reached the service

        // An HTTP 200 without content is a completed exchange, so excecao is false and the direct
        // way too shows the -2 text. There is no library or server text to expect as detail.
        QTest::newRow("empty reply") << int(Preparo::Desfecho) << QJsonObject{{"raw", ""}}
                                     << "respondeu sem conteúdo (resposta vazia, HTTP 200)."
                                     << "" << false << "" << true;
        // The service did answer, so this is no failure of the exchange. The detail is the fault's
        // reason followed by its code in parentheses, the same form MotivoFalhaSoap gives.
        QTest::newRow("HTTP 500") << int(Preparo::Desfecho) << QJsonObject{{"transport", "http500"}}
                                  << "respondeu com uma falha SOAP (HTTP 500)"
                                  << "Erro ao processar a mensagem (soap:Receiver)" << false << "" << true;
        // The cause is cut after the colon because the port follows it. The post does reach the
        // double before the client gives up, hence enviado is true although the exchange failed.
        QTest::newRow("time-out") << int(Preparo::Desfecho) << QJsonObject{{"transport", "stall"}, {"seconds", 8}}
                                  << "Tempo limite esgotado na comunicação com https://127.0.0.1:"
                                  << "timed out" << true << "" << true;
        // The connection is refused while the server's certificate is checked, before a request is
        // sent, so no post may be counted.
        QTest::newRow("untrusted server")
            << int(Preparo::ServidorDesconhecido) << QJsonObject{} << "O certificado do servidor de https://127.0.0.1:"
            << "SSL certificate problem" << true << "" << false;
        // This cause and the next one hit sending and signing alike, so both columns are filled.
        // The texts stop where the certificate's name and the expiry date would begin.
        QTest::newRow("expired client certificate")
            << int(Preparo::CertificadoVencido) << QJsonObject{} << "O certificado digital escolhido ("
            << "" << true << "Certificado expirado em " << false;
        QTest::newRow("no certificate chosen") << int(Preparo::SemCertificado) << QJsonObject{}
                                               << "Nenhum certificado selecionado. O procedimento foi cancelado."
                                               << "" << true << "Nenhum certificado selecionado." << false;
        // An empty causaEnvio makes causas() skip all sending steps. The good certificate stays in
        // place, so the document alone is to blame.
        QTest::newRow("signing failure") << int(Preparo::DocumentoInvalido) << QJsonObject{} << ""
                                         << "" << false << "não tem a forma do leiaute" << false;
    }
    // Each row prepares good documents, brings about one cause, runs the seven sending calls and
    // then the signing where the row asks for them, and at the end compares the posts with
    // enviado. Every call is judged by its result, which must stay empty, and by the last box it
    // showed.
    void causas()
    {
        QFETCH(int, preparo);
        QFETCH(QJsonObject, desfecho);
        QFETCH(QString, causaEnvio);
        QFETCH(QString, detalheEnvio);
        QFETCH(bool, excecao);
        QFETCH(QString, causaAssinatura);
        QFETCH(bool, enviado);
        AmbienteTransmissao amb(*m_sefaz);
        const Documentos docs = preparar(amb);
        QVERIFY(!docs.lote.isEmpty() && !docs.loteEvento.isEmpty() && !docs.inutilizacao.isEmpty());
        // Boxes from the preparation have to go, because mensagemDoPasso takes the last one shown
        // as the step's own.
        amb.dialogos.d.clear();

        ScopedSeletor seletor;
        switch (Preparo(preparo)) {
        // One answer for each call to come: three services are called once, voiding and status
        // twice (states 43 and 35), so 3 + 2 × 2 = 7. When a call is added below, its answer has
        // to be queued here as well.
        case Preparo::Desfecho:
            for (const char *servico : {"NFeAutorizacao4", "NFeRetAutorizacao4", "NFeRecepcaoEvento4"})
                m_sefaz->queue(servico, desfecho);
            for (int i = 0; i < 2; ++i) {
                m_sefaz->queue("NFeInutilizacao4", desfecho);
                m_sefaz->queue("NFeStatusServico4", desfecho);
            }
            break;
        case Preparo::ServidorDesconhecido:
            // Without the extra roots file the client no longer knows the issuer of the double's
            // certificate. The removal is verified, since with the file still there the row would
            // test an ordinary connection.
            QVERIFY(QFile::remove(amb.programa.file(NomeArquivoRaizesExtras)));
            break;
        case Preparo::CertificadoVencido:
            // Swapped only after preparar(), so the documents carry valid signatures and the
            // expired certificate is first met by the connection and by the signing further down.
            amb.certificados.remove("empresa-a.pfx");
            amb.certificados.add("vencido.pfx");
            break;
        case Preparo::SemCertificado:
            // With the stored choice gone, each step has to ask the picker again.
            QVERIFY(QFile::remove(amb.programa.file("DefCertificado.res")));
            // Eight cancelled choices: one for each of the seven sending calls and one for the
            // signing.
            for (int i = 0; i < 8; ++i)
                seletor.s.acoes.push_back({0, false, false}); // a row, then Cancel
            break;
        // Nothing to set up here; the document is damaged just before it is signed, at the end of
        // causas().
        case Preparo::DocumentoInvalido:
            break;
        }
        // The double still holds the exchanges of earlier rows, so only those from this index on
        // belong to this one.
        const qsizetype antes = m_sefaz->exchanges().size();

        // The failure box of one step: the last box or message shown, after
        // the picker's own notice when it spoke.
        auto mensagemDoPasso = [&](const QString &passo) -> QString {
            const auto &mostrados = amb.dialogos.d.shown();
            // The empty text returned here makes conferirMensagem fail on its line count, and the
            // warning tells which step stayed silent.
            if (mostrados.empty()) {
                qWarning("%s: nothing was shown", qPrintable(passo));
                return {};
            }
            return mostrados.back().text;
        };

        if (!causaEnvio.isEmpty()) {
            QString r;
            const EnvioServico envio{.uf = 35, .ambiente = 2, .versao = "4.00"};
            TransmitirLote({.arquivo = docs.lote,
                            .pastaEntrada = amb.pasta("2.1 Lote"),
                            .pastaSaida = amb.pasta("3. Transmitidas"),
                            .envio = envio},
                           "400", {AmbienteTransmissao::chaveDeAcesso(35, 400), 2}, r);
            QVERIFY(r.isEmpty());
            QCOMPARE(amb.dialogos.d.shown().back().caption, "Atenção!");
            conferirMensagem(mensagemDoPasso("Transmitir"), ErroTransmissao, causaEnvio, detalheEnvio, Verifique);
            // Cleared after each step, so that the next one can't pass on the strength of this
            // box.
            amb.dialogos.d.clear();
            // The check macros inside conferirMensagem return only from that function. Without
            // this test the row would go on with the next step after a failure.
            if (QTest::currentTestFailed())
                return;

            ConsultarRecibo({.arquivo = "ConsReciNFe_351000000000001_x.xml",
                             .pastaEntrada = amb.pasta("4. Consulta"),
                             .pastaSaida = amb.pasta("5. Retorno"),
                             .envio = {.uf = 35, .ambiente = 2, .versao = "4.00", .detalhado = true}},
                            "400", {}, r);
            QVERIFY(r.isEmpty());
            // The receipt query reports through showMessage, and its first line has no "-2 - " in
            // front, so the expected line is written out here.
            QCOMPARE(amb.dialogos.d.shown().back().kind, "showMessage");
            conferirMensagem(mensagemDoPasso("ConsultarRecibo"), "Erro durante a transmissao", causaEnvio, detalheEnvio,
                             Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;

            // The event batch is kept as a full path, while the step wants name and folder apart.
            TransmitirEvento({.arquivo = QFileInfo(docs.loteEvento).fileName(),
                              .pastaEntrada = QFileInfo(docs.loteEvento).path(),
                              .pastaSaida = amb.pasta("Cancelamento/4. Retorno"),
                              .envio = {.uf = 35, .ambiente = 2, .versao = "1.00"}},
                             "400", 1, {AmbienteTransmissao::chaveDeAcesso(35, 400), 2}, r);
            QVERIFY(r.isEmpty());
            conferirMensagem(mensagemDoPasso("TransmitirEvento"), ErroTransmissao, causaEnvio, detalheEnvio, Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;

            const QString assinadas = amb.pasta("Inutilizacao/2. Assinadas_ATransmitir");
            const QString retornos = amb.pasta("Inutilizacao/3. Retorno");
            PassoServico inutilizacao{
                .arquivo = docs.inutilizacao, .pastaEntrada = assinadas, .pastaSaida = retornos, .envio = envio};
            // State 43 goes file to file, where every cause gives the -2 text, even a failed
            // exchange. The signed request is the same one used for state 35 below.
            inutilizacao.envio.uf = 43;
            TransmitirInutilizacao(inutilizacao, "10", "12", {}, r);
            QVERIFY(r.isEmpty());
            conferirMensagem(mensagemDoPasso("TransmitirInutilizacao 43"), ErroTransmissao, causaEnvio, detalheEnvio,
                             Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;

            QString memo;
            // State 35 takes the direct way, which also gets the memo.
            inutilizacao.envio.uf = 35;
            TransmitirInutilizacao(inutilizacao, "10", "12", {}, r, &memo);
            QVERIFY(r.isEmpty());
            // Only here does the kind of failure change the first line: the time-out row expects
            // "-1 - Erro durante a transmissão", the HTTP 500 row "-2 - Erro durante a
            // transmissao".
            if (excecao)
                conferirDireta(mensagemDoPasso("TransmitirInutilizacao 35"), causaEnvio, detalheEnvio);
            else
                conferirMensagem(mensagemDoPasso("TransmitirInutilizacao 35"), ErroTransmissao, causaEnvio,
                                 detalheEnvio, Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;

            const QString status = amb.pasta("StatusServico");
            // The request is read from and the reply would be written to the same folder, under
            // different names.
            PassoServico consulta{
                .arquivo = "ConsStatServ.xml", .pastaEntrada = status, .pastaSaida = status, .envio = envio};
            consulta.envio.uf = 43;
            ConsultarStatusServico(consulta, r);
            QVERIFY(r.isEmpty());
            conferirMensagem(mensagemDoPasso("ConsultarStatusServico 43"), ErroTransmissao, causaEnvio, detalheEnvio,
                             Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;

            // The same pair of ways as in the voiding: 43 above went file to file, 35 now goes
            // direct and is judged by excecao.
            consulta.envio.uf = 35;
            ConsultarStatusServico(consulta, r, &memo);
            QVERIFY(r.isEmpty());
            if (excecao)
                conferirDireta(mensagemDoPasso("ConsultarStatusServico 35"), causaEnvio, detalheEnvio);
            else
                conferirMensagem(mensagemDoPasso("ConsultarStatusServico 35"), ErroTransmissao, causaEnvio,
                                 detalheEnvio, Verifique);
            amb.dialogos.d.clear();
            if (QTest::currentTestFailed())
                return;
        }

        if (!causaAssinatura.isEmpty()) {
            const QString pasta = amb.pasta("1. Assinar");
            QByteArray documento = readAll(signingDocument("nfe.xml"));
            // Drops the first two digits of the key inside the Id: "NFe35…" becomes "NFe…", two
            // characters short, which the check of the layout refuses before signing.
            if (Preparo(preparo) == Preparo::DocumentoInvalido)
                documento.replace("Id=\"NFe35", "Id=\"NFe");
            QVERIFY(escrever(pasta + "/NFe_401.xml", documento));
            QCOMPARE(AssinarArquivoXml(pasta, "NFe_401.xml", "NFe", "401"), QString());
            QCOMPARE(amb.dialogos.d.shown().back().caption, "Atenção!");
            conferirMensagem(mensagemDoPasso("AssinarArquivoXml"), ErroAssinatura, causaAssinatura, QString(),
                             Verifique);
            // A failed signing must leave the file exactly as it was, so that it can be corrected
            // and signed again.
            QCOMPARE(readAll(pasta + "/NFe_401.xml"), documento);
        }

        // Whether anything reached the service: a refused certificate or an
        // unknown server never gets that far.
        int postagens = 0;
        // Only entries with a "method" count as posts, and mid(antes) leaves out the earlier rows.
        for (const QJsonObject &x : m_sefaz->exchanges().mid(antes))
            postagens += x.contains("method") ? 1 : 0;
        // Compares only whether there was a post, not how many.
        QCOMPARE(postagens > 0, enviado);
        QVERIFY(amb.dialogos.d.unexpected().isEmpty());
    }

    // The voiding's own failures (a number that cannot be part of a file
    // name) keep their fixed first line and say why below it; nothing is
    // written and nothing is sent.
    void causasDaInutilizacao()
    {
        AmbienteTransmissao amb(*m_sefaz);
        const int antes = int(m_sefaz->exchanges().size());
        const QString pasta = amb.pasta("Inutilizacao/1. Assinar");
        const QString causa = "O número inicial ou o final da faixa está vazio";

        // Filled beforehand, so the check for empty proves that the call cleared it.
        QString resultado = "x";
        GerarXmlInutilizacao({.id = "ID35260000000000000000550010000000100000000012",
                              .versao = "4.00",
                              .servico = "INUTILIZAR",
                              .ano = "26",
                              .cnpj = "00000000000000",
                              .modelo = "55",
                              .serie = "1",
                              .numeroInicial = "../10",
                              .numeroFinal = "12",
                              .justificativa = "Justificativa de teste",
                              .uf = "35",
                              .ambiente = "2"},
                             pasta, resultado);
        QVERIFY(resultado.isEmpty());
        QVERIFY(QDir(pasta).entryList(QDir::Files).isEmpty());
        QVERIFY(!amb.dialogos.d.shown().empty());
        QStringList linhas = amb.dialogos.d.shown().back().text.split('\r');
        QVERIFY2(linhas.size() == 2, qPrintable(linhas.join(" | ")));
        // Only the end is compared; what stands before " - " is left open.
        QVERIFY2(linhas[0].endsWith(" - Erro ao Salvar a Inutilização da(s) nota(s)!"), qPrintable(linhas[0]));
        QVERIFY2(linhas[1].startsWith("Causa: " + causa), qPrintable(linhas[1]));

        const QString entrada = amb.pasta("Inutilizacao/2. Assinadas_ATransmitir");
        // The file exists and can be read, so the empty first number in the call is the one thing
        // left to refuse.
        QVERIFY(escrever(entrada + "/Inut.xml", readAll(fixture("inut-modelo.xml"))));
        TransmitirInutilizacao({.arquivo = "Inut.xml",
                                .pastaEntrada = entrada,
                                .pastaSaida = amb.pasta("Inutilizacao/3. Retorno"),
                                .envio = {.uf = 35, .ambiente = 2, .versao = "4.00"}},
                               "", "12", {}, resultado);
        QVERIFY(resultado.isEmpty());
        // The earlier box was not cleared, but its first line differs, so it can't pass for this
        // one if the step stays silent.
        linhas = amb.dialogos.d.shown().back().text.split('\r');
        QVERIFY2(linhas.size() == 2, qPrintable(linhas.join(" | ")));
        QCOMPARE(linhas[0], "Erro no Retorno da Inutilização!");
        QVERIFY2(linhas[1].startsWith("Causa: " + causa), qPrintable(linhas[1]));

        // Stricter than in causas(): not even a connection may be recorded, let alone a post.
        QCOMPARE(int(m_sefaz->exchanges().size()), antes);
        QVERIFY(amb.dialogos.d.unexpected().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCausasFalha)
#include "tst_causasfalha.moc"
