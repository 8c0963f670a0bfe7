/*
 * Posts SOAP 1.2 requests over HTTPS to a local double of the service and checks both ends: the
 * answer handed to the caller and the exchange as the double logged it. One double serves the
 * whole run, so its log carries entries from earlier tests; a test that must look at its own
 * entries notes the log's length first and reads from there on. Failures start from a request that
 * would succeed, with some part of it spoiled or a bad outcome queued in the double. They are
 * judged by our sentence in erro, the foreign text in detalhe and the respostaPerdida flag.
 */
#include "platform/net/HttpsPost.h"
#include "support/TestEnv.h"
#include "support/sefaz/SefazDouble.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Also the prefix of the SOAP action. The envelope below spells the same namespace out in its own
// literal, so a change here has to be made there too.
const QString StatusNs = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

// The final CR LF belongs to the body: the first test compares the byte count the double received
// with the size of this array, so a post that trimmed or converted line ends would be noticed.
QByteArray statusEnvelope()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
           "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>\r\n";
}

// Takes the paths of two PEM files and passes on their contents, since the request carries the
// certificate and key themselves and not file names.
CertificadoCliente certificate(const QString &cert, const QString &key)
{
    return {readAll(cert), readAll(key)};
}

} // namespace

class TestHttpsPost : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_double;

    // A complete request that the double accepts. It comes back by value, so a test can change its
    // copy without touching the next one. The double must already be running, because the address
    // is asked of it.
    PedidoSoap request() const
    {
        PedidoSoap p;
        p.url = m_double->url("SP", 2, "NFeStatusServico4");
        p.acaoSoap = StatusNs + "/nfeStatusServicoNF";
        p.corpo = statusEnvelope();
        p.certificado = certificate(SefazDouble::clientCertPem(), SefazDouble::clientKeyPem());
        p.arquivoRaizes = SefazDouble::serverCa();
        p.tempoConexao = 5s;
        p.tempoTotal = 20s;
        return p;
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so none of them
        // meets a double that did not start.
        m_double = std::make_unique<SefazDouble>();
        QVERIFY2(m_double->started(), qPrintable(m_double->error()));
    }
    void cleanupTestCase() { m_double.reset(); }

    void postsWithClientCertificateAndExactHeaders()
    {
        const RespostaHttp r = postarSoap12(request());
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.statusHttp, 200L);
        QVERIFY(r.corpo.contains("<cStat>107</cStat>"));
        const QJsonObject x = m_double->lastExchange();
        QCOMPARE(x["content_type"].toString(), "application/soap+xml; charset=utf-8");
        // The action must arrive inside double quotes, and the quotes are part of the header's
        // value.
        QCOMPARE(x["soap_action"].toString(), "\"" + StatusNs + "/nfeStatusServicoNF\"");
        QCOMPARE(x["body_bytes"].toInt(), statusEnvelope().size());
        QCOMPARE(x["errors"].toArray(), QJsonArray());
        // The double reports the SHA-256 of the certificate it was shown. Hashing the DER form of
        // the same file proves that this very certificate was presented, not merely that some
        // certificate was accepted. The size check guards the index that follows.
        const QList<QSslCertificate> leaf = QSslCertificate::fromPath(SefazDouble::clientCertPem());
        QCOMPARE(leaf.size(), 1);
        QCOMPARE(x["client_cert_sha256"].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(leaf[0].toDer(), QCryptographicHash::Sha256).toHex()));
    }

    // The roots file beside the program adds to the system store: with the
    // double's root in it the post goes through, the default location included.
    void extraRootsFileBesideTheProgram()
    {
        TempProgramFolder folder;
        QVERIFY(QFile::copy(SefazDouble::serverCa(), folder.file("raizes_icp_brasil.pem")));
        PedidoSoap p = request();
        // With the path empty the post falls back on the file copied above. Left as request() sets
        // it, the path would name the double's root directly and the copy would prove nothing.
        p.arquivoRaizes.clear();
        const RespostaHttp r = postarSoap12(p);
        QVERIFY2(r.ok, qPrintable(r.erro));
    }

    void serverIsAlwaysVerified_data()
    {
        QTest::addColumn<QString>("roots");
        QTest::addColumn<QString>("expected");
        // A roots file that does not exist is no error of its own: the system store still decides,
        // and the double's certificate fails there.
        QTest::newRow("no extra roots: system store only") << "/nonexistent/raizes.pem"
                                                           << "não é confiável";
        QTest::newRow("roots of another CA") << SefazDouble::pkiDir() + "/outro/ca.crt"
                                             << "não é confiável";
        QTest::newRow("roots file without certificates") << "garbage"
                                                         << "não contém nenhum certificado";
    }
    void serverIsAlwaysVerified()
    {
        QFETCH(QString, roots);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The row holds only a marker, because the folder exists no earlier than the test itself.
        // The folder lives until the function returns, so the file is still there during the post.
        if (roots == "garbage") {
            roots = dir.filePath("raizes.pem");
            QFile f(roots);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a certificate\n");
        }
        const int before = m_double->exchanges().size();
        PedidoSoap p = request();
        p.arquivoRaizes = roots;
        const RespostaHttp r = postarSoap12(p);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.contains(expected), qPrintable(r.erro));
        QVERIFY(r.corpo.isEmpty());
        // Nothing reached the service.
        for (const QJsonObject &x : m_double->exchanges().mid(before))
            QVERIFY(!x.contains("method"));
    }

    void clientCertificateIsRequired_data()
    {
        QTest::addColumn<bool>("stranger");
        QTest::newRow("no client certificate") << false;
        QTest::newRow("certificate of an unrelated CA") << true;
    }
    void clientCertificateIsRequired()
    {
        QFETCH(bool, stranger);
        const int before = m_double->exchanges().size();
        PedidoSoap p = request();
        if (stranger)
            p.certificado = certificate(SefazDouble::strangerCertPem(), SefazDouble::strangerKeyPem());
        else
            p.certificado.reset();
        // Said as a refusal of the certificate, not as a connection closed
        // without an answer, on every try. Under TLS 1.3 the server's alert
        // comes after the handshake, and the server's close often reaches
        // the client first (a failed write of the request, or of an earlier
        // step, is what curl reports): a few tries meet both orders.
        const QString recusa = QString::fromUtf8("recusou o certificado digital do cliente");
        // Every try has to give the same cause, so one lucky order of events cannot hide a wrong
        // message for the other.
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            const RespostaHttp r = postarSoap12(p);
            QVERIFY(!r.ok);
            QVERIFY2(r.erro.contains(recusa), qPrintable(r.erro + " | " + r.detalhe));
            // curl's own text goes apart from ours, never inside it.
            QVERIFY2(!r.detalhe.isEmpty() && !r.erro.contains(r.detalhe), qPrintable(r.erro + " | " + r.detalhe));
            // A refused certificate is not a lost answer, even when what curl saw was a failed
            // write or a closed connection.
            QVERIFY(!r.respostaPerdida);
        }
        // The double writes its log line after the client has given up.
        QTRY_VERIFY_WITH_TIMEOUT(m_double->exchanges().size() > before, 5000);
        // The wait above ends at the first new entry, so this list may hold fewer than twenty;
        // those present must all be failures of the handshake.
        const QList<QJsonObject> after = m_double->exchanges().mid(before);
        for (const QJsonObject &x : after)
            QCOMPARE(x["event"].toString(), "tls_error");
    }

    void transportFailures_data()
    {
        QTest::addColumn<QJsonObject>("outcome");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<long>("status");
        QTest::addColumn<QString>("expected"); // in the error, or in the body when ok
        QTest::addColumn<QString>("detail");   // in the library's or the server's own text, apart
        QTest::addColumn<bool>("perdida");     // sent whole, no whole answer back
        // A fault is still a reply from the service, so the post counts as ok despite the 500 and
        // the caller finds the fault in the body.
        QTest::newRow("SOAP fault with status 500 is an answer")
            << QJsonObject{{"transport", "http500"}} << true << 500L << "soap:Fault"
            << "" << false;
        QTest::newRow("404") << QJsonObject{{"transport", "http404"}} << false << 404L << "status HTTP 404"
                             << "404 Not Found" << false;
        QTest::newRow("HTML page") << QJsonObject{{"transport", "html"}} << false << 200L << "text/html"
                                   << "Manutencao Em manutencao" << false;
        QTest::newRow("plain text") << QJsonObject{{"raw", "erro"}, {"contentType", "text/plain"}} << false << 200L
                                    << "text/plain"
                                    << "erro" << false;
        // Status 0 means that no status line came back.
        QTest::newRow("dropped connection")
            << QJsonObject{{"transport", "drop"}} << false << 0L << "encerrada sem resposta"
            << "" << true;
        QTest::newRow("stalled server") << QJsonObject{{"transport", "stall"}, {"seconds", 20}} << false << 0L
                                        << "Tempo limite esgotado"
                                        << "timed out" << true;
        // The status is already known when the body passes the limit, hence 200 together with a
        // failure; 3000000 bytes against 1000000 leaves the answer incomplete, so it counts as
        // lost.
        QTest::newRow("answer above the size limit")
            << QJsonObject{{"huge", 3000000}} << false << 200L << "excede o limite de 1000000 bytes"
            << "" << true;
        // Without an announced length the excess shows only while the body is arriving, so the
        // limit has to hold there as well.
        QTest::newRow("answer above the size limit, length not announced")
            << QJsonObject{{"huge", 3000000}, {"unannounced", true}} << false << 200L
            << "excede o limite de 1000000 bytes"
            << "" << true;
    }
    void transportFailures()
    {
        QFETCH(QJsonObject, outcome);
        QFETCH(bool, ok);
        QFETCH(long, status);
        QFETCH(QString, expected);
        QFETCH(QString, detail);
        QFETCH(bool, perdida);
        // Queued before the post and under the service name that request() puts in the address, so
        // that this post is the one to receive it.
        m_double->queue("NFeStatusServico4", outcome);
        PedidoSoap p = request();
        // Far below the 20 seconds of the stalled row, so the client gives up first. The 10 second
        // bound further down leaves room for a slow machine.
        p.tempoTotal = 2s;
        p.tamanhoMaximoResposta = 1000000;
        QElapsedTimer t;
        t.start();
        const RespostaHttp r = postarSoap12(p);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.statusHttp, status);
        QCOMPARE(r.respostaPerdida, perdida);
        if (ok) {
            QVERIFY(r.corpo.contains(expected.toUtf8()));
            return;
        }
        QVERIFY2(r.erro.contains(expected), qPrintable(r.erro));
        QVERIFY2(r.detalhe.contains(detail) && !r.detalhe.isEmpty(), qPrintable(r.detalhe));
        // This needs the non-empty check before it: any string contains the empty one, so an empty
        // detail would fail here with a misleading message.
        QVERIFY2(!r.erro.contains(r.detalhe), qPrintable(r.erro));
    }

    // A server that accepts the connection but never answers the TLS handshake:
    // the connect time-out ends it.
    void connectTimeoutCoversTheHandshake()
    {
        // The system completes the TCP connection for a listening socket even though nobody
        // accepts it here, so the client connects and then waits for a TLS reply that never comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        PedidoSoap p = request();
        p.url = QStringLiteral("https://127.0.0.1:%1/SP/2/NFeStatusServico4").arg(silent.serverPort());
        // The two limits lie far apart on purpose: ending in under 5 seconds can only be the work
        // of the 500 ms one, not of the 30 s total.
        p.tempoConexao = 500ms;
        p.tempoTotal = 30s;
        QElapsedTimer t;
        t.start();
        const RespostaHttp r = postarSoap12(p);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.contains("Tempo limite esgotado"), qPrintable(r.erro));
        QVERIFY(!r.respostaPerdida); // nothing went out
    }

    void addressesRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "não definido";
        QTest::newRow("plain http") << "http://127.0.0.1:1/x"
                                    << "somente https";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "somente https";
    }
    void addressesRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        PedidoSoap p = request();
        p.url = url;
        const RespostaHttp r = postarSoap12(p);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.contains(expected), qPrintable(r.erro));
    }

    // The double ends by itself when its time is up, whatever its clients do.
    void doubleStopsByItself()
    {
        SefazDouble shortLived(1);
        QVERIFY2(shortLived.started(), qPrintable(shortLived.error()));
        // Seen running first, so that the later stop is a real end and not a double that never
        // ran.
        QVERIFY(shortLived.running());
        QTRY_VERIFY_WITH_TIMEOUT(!shortLived.running(), 10000);
    }

    void proxyIsUsed()
    {
        QTcpServer closed; // a port that certainly refuses: listen, note it, close
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        PedidoSoap p = request();
        // The address itself still leads to the working double, so a post that ignored the proxy
        // would succeed. The failure to connect shows that the proxy was tried.
        p.proxy = ProxyHttp{QStringLiteral("127.0.0.1:%1").arg(port), "u", "p"};
        const RespostaHttp r = postarSoap12(p);
        QVERIFY(!r.ok);
        QVERIFY2(r.erro.contains("Não foi possível conectar"), qPrintable(r.erro));
    }
};

// Runs under a QCoreApplication, with no display needed. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpsPost)
#include "tst_httpspost.moc"
