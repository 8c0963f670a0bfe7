/*
 * Drives the XML signing entry points end to end with no window and no live user. A typical test
 * builds a temporary program folder, a store of fixture certificates and scripted dialogs, then
 * writes DefCertificado.res to name the default certificate or leaves it out so that the picker is
 * needed. It then signs a file and compares three things: the returned code or name, the dialogs
 * shown in order, and the bytes left on disk. Signed output is also checked by xmlsec1, so the
 * signer is not judged by its own code. The clock, the picker and the store are installed
 * globally, so they must be in place before the signing call and removed afterwards.
 */
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "platform/system/Clock.h"
#include "platform/xml/XmlDocument.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SeletorRoteirizado.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// The instant held by m_relogio, written as the messages print it; the two must change together.
const QString kAgora = "10/04/2026 10:00:00";
// The -1 box, with why the document was not signed on its second line.
QString menosUm(const QString &causa)
{
    // The lines of the box are separated by a bare carriage return, and the expected text has to
    // repeat that exactly.
    return "box[Atenção!] -1 - Erro na assinatura digital do XML.\rCausa: " + causa +
           "\rVerifique e tente novamente...";
}
// For rows that do not pin the cause: the "*" lands in the middle of the text, between "Causa: "
// and "\rVerifique".
const QString kMenosUm = menosUm("*");
const QString kExpirou = "msg ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.";

// Opening with WriteOnly truncates an existing file and keeps it the same file, which the
// "rewritten in place" case relies on. A failure aborts the whole run through qFatal, because a
// test on a half-made fixture would prove nothing.
void escrever(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What the dialogs showed, one line each: "msg <text>", "box[<caption>] <text>", "pwd <prompt>".
QStringList mostrados(const ScriptedDialogs &d)
{
    // Order is kept, so a test can require the notice before the box. Kinds other than the three
    // known ones come out under their own name and so make the comparison fail visibly.
    QStringList out;
    for (const auto &s : d.shown()) {
        if (s.kind == "showMessage")
            out << "msg " + s.text;
        else if (s.kind == "messageBox")
            out << "box[" + s.caption + "] " + s.text;
        else
            out << (s.kind == "askPassword" ? "pwd " : s.kind + " ") + s.text;
    }
    return out;
}

// Expected lines may hold "*" for any run of characters (at the end: a prefix match).
bool confere(const QStringList &actual, const QStringList &expected)
{
    return matchesGlobs(actual, expected);
}

// Strips what may not stand inside another document: an XML declaration is allowed at the very
// start of a text and nowhere else. For example, "<?xml version="1.0"?>\n<NFe/>\n" gives "<NFe/>".
// The bytes in between are not reparsed or changed, which keeps a signature over them comparable.
QByteArray semDeclaracao(const QByteArray &doc)
{
    QByteArray body = doc;
    if (body.startsWith("<?xml")) {
        body = body.mid(body.indexOf("?>") + 2);
        if (body.startsWith('\n'))
            body = body.mid(1);
    }
    // Trailing newlines go too, so that a caller can test how the root element ends.
    while (body.endsWith('\n'))
        body.chop(1);
    return body;
}

// A picker whose user, while it is open, does something to the document.
class SeletorDuranteAssinatura final : public SeletorCertificado {
public:
    // Must be set before the picker is shown: calling an empty std::function throws.
    std::function<void()> durante;
    EscolhaCertificado exibir(CertStore &store) override
    {
        // Runs before the choice is made, so the document changes while the signing call is still
        // waiting for its certificate.
        durante();
        SelecaoCertificado s(store);
        // From here on the user is an ordinary one who picks the first row and presses OK. The
        // steps keep the order of the other scripted picker: select, set the default flag, close,
        // finish, and then read the choice.
        s.selecionar(0);
        s.definirPadrao(false);
        s.fechar(true);
        s.encerrar();
        return s.escolha();
    }
};

} // namespace

// Qt Test calls each private slot as a test and runs it once per row of the slot with the same
// name plus "_data". init and cleanup surround each of those runs, so rows do not share an
// installed clock.
class TestAssinatura : public QObject {
    Q_OBJECT
    FixedClock m_relogio{QDateTime(QDate(2026, 4, 10), QTime(10, 0))};

private slots:
    // Fixes the date for the notices that print the time and for the expiry checks; with the real
    // clock the expected texts would change from run to run.
    void init() { installClock(&m_relogio); }
    // Qt Test calls this after a failed test too, so the installed pointer does not outlive the
    // fixture.
    void cleanup() { installClock(nullptr); }

    // One row per way through AssinarArquivoXml. The picker script is filled in even where no
    // showing is expected, so a row with 0 showings proves that the picker was skipped and not
    // merely unanswered.
    void resultsAndMessages_data()
    {
        QTest::addColumn<QStringList>("certificados");
        // Empty means that no default file is written at all, which is what sends the signing to
        // the picker.
        QTest::addColumn<QByteArray>("padrao");    // DefCertificado.res; {0}: fingerprint of position 0
        QTest::addColumn<int>("linhaSeletor");     // -2: picker answers Cancel
        QTest::addColumn<QStringList>("senhas");   // "<cancelar>" cancels the prompt
        QTest::addColumn<QByteArray>("documento"); // a fixture name, "<ausente>", or the raw text
        QTest::addColumn<bool>("assinado");
        QTest::addColumn<int>("exibicoesSeletor");
        QTest::addColumn<QStringList>("mensagens"); // {path} is the signed path
        const QStringList a{"empresa-a.pfx"};
        const QStringList nada;
        // The picker would answer Cancel here, so a signed result can come from the default file
        // alone.
        QTest::newRow("default file with fingerprint")
            << a << QByteArray("0\r\n{0}\r\n") << -2 << nada << QByteArray("nfe.xml") << true << 0 << nada;
        // A file with the position and no fingerprint line is still accepted, without the check
        // that the certificate is the same one.
        QTest::newRow("default file of older versions")
            << a << QByteArray("0\r\n") << -2 << nada << QByteArray("nfe.xml") << true << 0 << nada;
        QTest::newRow("picker, OK on a row")
            << a << QByteArray() << 0 << nada << QByteArray("nfe.xml") << true << 1 << nada;
        // The common checks expect exactly one X509Certificate in the result, so this row shows
        // that the rest of the chain is not embedded.
        QTest::newRow("certificate with its chain") << QStringList{"empresa-cadeia.pfx"} << QByteArray("0\r\n") << -2
                                                    << nada << QByteArray("nfe.xml") << true << 0 << nada;
        QTest::newRow("password asked and typed")
            << QStringList{"empresa-senha.p12"} << QByteArray("0\r\n") << -2 << QStringList{"1234"}
            << QByteArray("evento-canc.xml") << true << 0
            << QStringList{"pwd Informe a senha do certificado \"empresa-senha.p12\":"};
        QTest::newRow("legacy encryption") << QStringList{"empresa-legacy.p12"} << QByteArray("0\r\n") << -2
                                           << QStringList{"1234"} << QByteArray("inut.xml") << true << 0
                                           << QStringList{"pwd Informe a senha do certificado \"empresa-legacy.p12\":"};
        QTest::newRow("missing file")
            << a << QByteArray("0\r\n") << -2 << nada << QByteArray("<ausente>") << false << 0
            << QStringList{"msg " + kAgora + " Arquivo não existente: {path}",
                           "box[Atenção!] -3 - aminho do arquivo XML inexistente.\rCaminho do arquivo XML "
                           "inexistente. Verifique: {path} e tente novamente..."};
        // The text does not end in ".xml", so it is written as it stands instead of being looked
        // up as a fixture. The parser's complaint is shown first and the -1 box follows.
        QTest::newRow("not XML")
            << a << QByteArray("0\r\n") << -2 << nada << QByteArray("NF-e 1; R$ 10,00") << false << 0
            << QStringList{"box[Error] Error: o arquivo documento.xml não é um XML bem formado.\nStart tag expected*",
                           kMenosUm};
        QTest::newRow("truncated XML") << a << QByteArray("0\r\n") << -2 << nada
                                       << QByteArray("<NFe><infNFe Id=\"NFe1\"><ide>") << false << 0
                                       << QStringList{"box[Error] Error: *", kMenosUm};
        // The picker is ready with OK on row 0, yet 0 showings are expected: a document with
        // nothing to sign is refused before the user is asked for a certificate.
        QTest::newRow("no element to sign")
            << a << QByteArray() << 0 << nada
            << QByteArray("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                          "</tpAmb></consStatServ>")
            << false << 0 << QStringList{menosUm("Nenhum elemento a assinar*")};
        // infNFe is found but has no Id for the signature to refer to; this too is refused before
        // the picker.
        QTest::newRow("element without Id")
            << a << QByteArray() << 0 << nada << QByteArray("<NFe><infNFe versao=\"4.00\"><a>1</a></infNFe></NFe>")
            << false << 0 << QStringList{kMenosUm};
        QTest::newRow("picker cancelled") << a << QByteArray() << -2 << nada << QByteArray("nfe.xml") << false << 1
                                          << QStringList{menosUm("Nenhum certificado selecionado.")};
        // OK without a row is a different refusal from Cancel and carries its own cause, so the
        // two rows must not be merged.
        QTest::newRow("empty store, OK without a row")
            << nada << QByteArray() << -1 << nada << QByteArray("nfe.xml") << false << 1
            << QStringList{menosUm("Nenhum certificado foi selecionado na lista: escolha o certificado digital do "
                                   "emitente e pressione OK.")};
        // One prompt and then the box: a wrong password ends the attempt and is not asked again.
        QTest::newRow("wrong password") << QStringList{"empresa-senha.p12"} << QByteArray("0\r\n") << -2
                                        << QStringList{"4321"} << QByteArray("nfe.xml") << false << 0
                                        << QStringList{"pwd Informe a senha do certificado \"empresa-senha.p12\":",
                                                       kMenosUm};
        QTest::newRow("password prompt cancelled")
            << QStringList{"empresa-senha.p12"} << QByteArray("0\r\n") << -2 << QStringList{"<cancelar>"}
            << QByteArray("nfe.xml") << false << 0
            << QStringList{"pwd Informe a senha do certificado \"empresa-senha.p12\":", kMenosUm};
        QTest::newRow("certificate without private key")
            << QStringList{"sem-chave.p12"} << QByteArray("0\r\n") << -2 << nada << QByteArray("nfe.xml") << false << 0
            << QStringList{menosUm("O certificado \"sem-chave.p12\" não contém a chave privada.")};
        // Without the picker the expiry warning comes from the signing itself, and the box then
        // names the expiry as the cause.
        QTest::newRow("expired, from the default file")
            << QStringList{"vencido.pfx"} << QByteArray("0\r\n{0}\r\n") << -2 << nada << QByteArray("nfe.xml") << false
            << 0 << QStringList{kExpirou, menosUm("Certificado expirado em *.")};
        // The picker's own check on OK gives the warning here. A second kExpirou line would mean
        // that the signing repeated it.
        QTest::newRow("expired, from the picker (warned once)")
            << QStringList{"vencido.pfx"} << QByteArray() << 0 << nada << QByteArray("nfe.xml") << false << 1
            << QStringList{kExpirou, kMenosUm};
        // An unreadable position stops the signing. The waiting picker is not used as a fallback,
        // hence 0 showings.
        QTest::newRow("default position not a number")
            << a << QByteArray("primeiro\r\n") << 0 << nada << QByteArray("nfe.xml") << false << 0
            << QStringList{menosUm("DefCertificado.res: 'primeiro' não é um número inteiro válido.")};
        // With one certificate in the store the only valid position is 0, so 3 fails, again
        // without falling back to the picker.
        QTest::newRow("default position names no certificate")
            << a << QByteArray("3\r\n") << 0 << nada << QByteArray("nfe.xml") << false << 0 << QStringList{kMenosUm};
        // Position 0 exists but its fingerprint differs from the one in the file. This is the case
        // where the default is set aside and the user chooses again, with no message about it.
        QTest::newRow("default certificate replaced: picker instead")
            << a << QByteArray("0\r\n0000000000000000000000000000000000000000000000000000000000000000\r\n") << 0 << nada
            << QByteArray("nfe.xml") << true << 1 << nada;
    }
    void resultsAndMessages()
    {
        QFETCH(QStringList, certificados);
        QFETCH(QByteArray, padrao);
        QFETCH(int, linhaSeletor);
        QFETCH(QStringList, senhas);
        QFETCH(QByteArray, documento);
        QFETCH(bool, assinado);
        QFETCH(int, exibicoesSeletor);
        QFETCH(QStringList, mensagens);

        // The folder and the store come first: the default file is written into the former, and
        // the fingerprint below is read from the latter.
        TempProgramFolder pasta;
        TestCertStore store(certificados);
        ScopedDialogs sd;
        ScopedSeletor seletor;
        // The table's -2 means Cancel, while the scripted picker reads row -2 as Preselecionada.
        // It is therefore translated into row 0 closed with Cancel; the other values are passed on
        // as the row, closed with OK.
        if (linhaSeletor == -2)
            seletor.s.acoes.push_back({0, false, false});
        else
            seletor.s.acoes.push_back({linhaSeletor, true, false});
        if (!padrao.isEmpty()) {
            // The fingerprint is known once the test store is installed, so the table carries a
            // placeholder: "0\r\n{0}\r\n" becomes position 0 followed by the hash of the
            // certificate at that position.
            if (padrao.contains("{0}")) {
                CertStore certs;
                padrao.replace("{0}", certs.info(0).sha256Hex().toLatin1());
            }
            escrever(pasta.file("DefCertificado.res"), padrao);
        }
        // An empty optional stands for a cancelled prompt, which is not the same as an empty
        // password.
        for (const QString &s : senhas)
            sd.d.queuePassword(s == "<cancelar>" ? std::optional<QString>() : std::optional<QString>(s));

        // The document gets a subfolder of its own, so that the final listing is not disturbed by
        // DefCertificado.res.
        const QString docs = pasta.file("docs");
        QDir().mkpath(docs);
        const QString nome = "documento.xml";
        const QString caminho = docs + "/" + nome;
        QByteArray original;
        if (documento != "<ausente>") {
            original =
                documento.endsWith(".xml") ? readAll(signingDocument(QString::fromLatin1(documento))) : documento;
            escrever(caminho, original);
        }

        const QString resultado = AssinarArquivoXml(docs, nome, "NFe", "1");

        // Success returns the name that was passed in; a refusal returns an empty string, whatever
        // its cause.
        QCOMPARE(resultado, assinado ? nome : QString());
        QCOMPARE(seletor.s.exibicoes, exibicoesSeletor);
        for (QString &m : mensagens)
            m.replace("{path}", caminho);
        QVERIFY2(confere(mostrados(sd.d), mensagens), qPrintable(mostrados(sd.d).join("\n")));
        QVERIFY(sd.d.unexpected().isEmpty());
        // A queued password left over would mean that an expected prompt did not happen.
        QVERIFY(sd.d.allAnswersUsed());
        if (assinado) {
            keepArtifact(caminho, QStringLiteral("tst_assinatura/") + QTest::currentDataTag());
            const Xmlsec1Check check = xmlsec1Verify(caminho);
            QVERIFY2(check.ok, qPrintable(check.output));
            QCOMPARE(readAll(caminho).count("<X509Certificate>"), 1);
        } else if (documento == "<ausente>") {
            // A refusal must not create the file it was unable to find.
            QVERIFY(!QFile::exists(caminho));
        } else {
            // A refused document keeps its exact bytes, including text that is not XML.
            QCOMPARE(readAll(caminho), original);
        }
        // Also catches temporary or backup files left beside the document, after success and
        // refusal alike.
        QCOMPARE(QDir(docs).entryList(QDir::Files), documento == "<ausente>" ? QStringList() : QStringList{nome});
    }

    // Each row pairs a document with the opening and closing text of a wrapper, plus a piece of
    // signed content to spoil. That piece must occur in the document as written here, byte for
    // byte.
    void signedDocumentsVerifyAlsoInsideBatches_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QByteArray>("abre");
        QTest::addColumn<QByteArray>("fecha");
        QTest::addColumn<QByteArray>("valor"); // a signed value to change
        const QByteArray ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
        QTest::newRow("NF-e in enviNFe") << "nfe.xml"
                                         << "<enviNFe " + ns +
                                                " versao=\"4.00\"><idLote>000000000000001</idLote><indSinc>0</indSinc>"
                                         << QByteArray("</enviNFe>") << QByteArray("<vNF>10.00</vNF>");
        QTest::newRow("cancellation in envEvento")
            << "evento-canc.xml"
            << "<envEvento " + ns + " versao=\"1.00\"><idLote>1</idLote>" << QByteArray("</envEvento>")
            << QByteArray("<nProt>135260000000001</nProt>");
        QTest::newRow("correction letter in envEvento") << "evento-cce.xml"
                                                        << "<envEvento " + ns + " versao=\"1.00\"><idLote>2</idLote>"
                                                        << QByteArray("</envEvento>") << QByteArray("número 200");
        // This wrapper declares a different default namespace from the batches above, so the
        // signed element must verify although its surroundings belong to another one.
        QTest::newRow("voiding in the message body")
            << "inut.xml"
            << QByteArray("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4\">")
            << QByteArray("</nfeDadosMsg>") << QByteArray("<nNFFin>20</nNFFin>");
    }
    // Signs a file, pastes its bytes into a wrapper and verifies again, then alters one byte and
    // expects the check to fail. The last step shows that the earlier passes were real checks of
    // the content.
    void signedDocumentsVerifyAlsoInsideBatches()
    {
        QFETCH(QString, documento);
        QFETCH(QByteArray, abre);
        QFETCH(QByteArray, fecha);
        QFETCH(QByteArray, valor);
        TempProgramFolder pasta;
        TestCertStore store({"empresa-cadeia.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        const QString caminho = pasta.file(documento);
        QVERIFY(QFile::copy(signingDocument(documento), caminho));
        QCOMPARE(fncAssinarXMLPath(caminho), 1);
        keepArtifact(caminho, "tst_assinatura/lotes");

        Xmlsec1Check check = xmlsec1Verify(caminho);
        QVERIFY2(check.ok, qPrintable(check.output));
        // An empty result from the script skips this second opinion, here and for the batch; the
        // xmlsec1 result is required in any case.
        const QString script = verifySigScript(caminho);
        if (!script.isEmpty())
            QCOMPARE(script, QString("OK"));

        // Copied byte for byte into a batch text, it still verifies...
        const QByteArray assinado = readAll(caminho);
        // The wrapper brings its own declaration, so the document's must go or the batch would not
        // be well formed.
        const QByteArray lote = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + abre + semDeclaracao(assinado) + fecha;
        const QString arquivoLote = pasta.file("lote-" + documento);
        escrever(arquivoLote, lote);
        keepArtifact(arquivoLote, "tst_assinatura/lotes");
        check = xmlsec1Verify(arquivoLote);
        QVERIFY2(check.ok, qPrintable(check.output));
        if (!script.isEmpty())
            QCOMPARE(verifySigScript(arquivoLote), QString("OK"));

        // ...and fails once a signed value changes.
        QByteArray alterado = lote;
        // Without this, a missing value would give index -1 and the replacement would hit some
        // unrelated byte.
        QVERIFY(alterado.contains(valor));
        // Replaces the one byte in the middle of the value, so the length and the tags stay intact
        // and the failure comes from the content, not from broken XML. For "<vNF>10.00</vNF>", 16
        // bytes long, offset 8 is the first decimal and the amount becomes 10.90. In "número 200"
        // the ú takes two bytes, so offset 5 of 11 is the "r" and the text is still valid UTF-8.
        alterado.replace(alterado.indexOf(valor) + valor.size() / 2, 1, "9");
        escrever(arquivoLote, alterado);
        check = xmlsec1Verify(arquivoLote);
        QVERIFY2(!check.ok, qPrintable(check.output));
        QVERIFY(sd.d.shown().empty());
    }

    void realDocumentsAreSignedCleanly_data()
    {
        QTest::addColumn<QString>("amostra");
        QTest::newRow("signed before, indented") << "samples/nfe/spednfe__nfe_layout4.xml";
        QTest::newRow("unsigned, many items") << "samples/nfe/bfr__nfe_multi_page_products.xml";
        QTest::newRow("unsigned contingency") << "samples/nfe/spednfe__nfe_layout4_contingencia_sem_assinatura.xml";
    }
    void realDocumentsAreSignedCleanly()
    {
        QFETCH(QString, amostra);
        VO_SKIP_WITHOUT_SHARED(amostra);
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        const QString caminho = pasta.file(QFileInfo(amostra).fileName());
        QVERIFY(QFile::copy(sharedPath(amostra), caminho));
        // QFile::copy carries the source's permissions over, and a read-only sample would
        // otherwise give a copy that cannot be signed in place.
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(fncAssinarXMLPath(caminho), 1);
        keepArtifact(caminho, "tst_assinatura/amostras");
        const QByteArray assinado = readAll(caminho);
        // For the sample that arrives signed, this means that the old signature was replaced and
        // not joined by a second one.
        QCOMPARE(assinado.count("<Signature xmlns"), 1);
        // The signature must be the last thing in the root, with no whitespace after it, even when
        // the sample is indented.
        QVERIFY(semDeclaracao(assinado).endsWith("</Signature></NFe>"));
        const Xmlsec1Check check = xmlsec1Verify(caminho);
        QVERIFY2(check.ok, qPrintable(check.output));
        QCOMPARE(verifySigScript(caminho), QString("OK"));
    }

    void signingTwiceWithDefaultFileShowsNothing()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-senha.p12"});
        ScopedDialogs sd;
        ScopedSeletor seletor;
        // A single password is queued for two signings, so the second one has to do with what was
        // typed for the first.
        sd.d.queuePassword(QString("1234"));
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        const QString caminho = pasta.file("nfe.xml");
        QVERIFY(QFile::copy(signingDocument("nfe.xml"), caminho));
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(AssinarArquivoXml(pasta.path(), "nfe.xml", "NFe"), QString("nfe.xml"));
        const QByteArray primeira = readAll(caminho);
        // The input is now the signed file itself, so the existing signature has to be removed
        // before the new one is computed.
        QCOMPARE(AssinarArquivoXml(pasta.path(), "nfe.xml", "NFe"), QString("nfe.xml"));
        // Signed again cleanly: one signature, and the same bytes (RSA PKCS#1 v1.5 is deterministic).
        QCOMPARE(readAll(caminho), primeira);
        QCOMPARE(primeira.count("<Signature xmlns"), 1);
        QCOMPARE(seletor.s.exibicoes, 0);
        // The password was asked once for the run.
        QCOMPARE(mostrados(sd.d), QStringList{"pwd Informe a senha do certificado \"empresa-senha.p12\":"});
    }

    // The generation's document signed in memory comes out as the same file
    // signed on disk, and the signature adds exactly what signatureSize says.
    void documentInMemorySignsAsTheFile()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        const QString caminho = pasta.file("nfe.xml");
        QVERIFY(QFile::copy(signingDocument("nfe.xml"), caminho));
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);
        // Loaded before the file is signed, since signing on disk overwrites the unsigned text
        // that both paths must start from.
        const auto documento = TXMLDocument::LoadFromXML(readAll(caminho));
        // The baseline for the size check is the document as this library writes it, not the
        // fixture's bytes, so that differences in serialization are not counted as signature.
        const QByteArray semAssinatura = documento->SaveToXML();
        QCOMPARE(fncAssinarXMLPath(caminho), 1);

        QByteArray assinado;
        const ResultadoAssinatura r = assinarDocumento(*documento, assinado);
        QCOMPARE(r.codigo, int(AssinaturaFeita));
        QCOMPARE(assinado, readAll(caminho));
        // The signature is also left in the document object, not just in the returned bytes.
        QCOMPARE(documento->SaveToXML(), assinado);
        QVERIFY(mostrados(sd.d).isEmpty());

        CertStore lista;
        const std::optional<CertMaterial> certificado = lista.material(0);
        QVERIFY(certificado);
        // Skips the four characters of Id=" and takes the 47 of the value: "NFe" and the 44 digits
        // of the access key.
        const QString id = QString::fromLatin1(assinado.mid(assinado.indexOf("Id=\"") + 4, 47));
        // The size depends on the reference, "#" plus the Id, and on the certificate, so both must
        // be the ones just used for signing.
        QCOMPARE(XmlSigner::signatureSize("#" + id, *certificado), assinado.size() - semAssinatura.size());
    }

    // Ahead of the user, the default certificate is taken only when that asks
    // nothing: a certificate with a password is left until one was typed in this run.
    void certificateWithoutAskingNeverAsks()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-senha.p12"});
        ScopedDialogs sd;
        ScopedSeletor seletor;
        QVERIFY(!certificadoSemPerguntar()); // no default file: the picker would be needed
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        // Earlier tests typed the password of this same fixture, yet here it must count as not yet
        // typed; a password remembered across test stores would break this check.
        QVERIFY(!certificadoSemPerguntar()); // the password would be asked
        QVERIFY(mostrados(sd.d).isEmpty());
        QCOMPARE(seletor.s.exibicoes, 0);

        sd.d.queuePassword(QString("1234"));
        CertStore lista;
        // Asking the store for the material brings up the prompt. The typed password then also
        // serves certificadoSemPerguntar, which does not receive this store object.
        QVERIFY(lista.material(0));
        const std::optional<CertMaterial> certificado = certificadoSemPerguntar();
        QVERIFY(certificado);
        QCOMPARE(certificado->leafDer, lista.material(0)->leafDer);
        // One prompt in total, although the certificate was read again twice after it.
        QCOMPARE(mostrados(sd.d), QStringList{"pwd Informe a senha do certificado \"empresa-senha.p12\":"});
    }

    void onlyTheNamePartIsUsed()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        QVERIFY(QFile::copy(signingDocument("nfe.xml"), pasta.file("NFe_1.xml")));
        QFile::setPermissions(pasta.file("NFe_1.xml"), QFile::ReadOwner | QFile::WriteOwner);
        // The folders in the name are separated by backslashes and do not exist under the program
        // folder. The file is looked up by its last part in the folder given, while the result
        // repeats the whole name.
        const QString nome = "042026\\1. Assinar\\NFe_1.xml";
        QCOMPARE(AssinarArquivoXml(pasta.path(), nome, "NFe"), nome);
        QVERIFY(readAll(pasta.file("NFe_1.xml")).contains("</Signature></NFe>"));
        QVERIFY(sd.d.shown().empty());
    }

    // A name that leaves a folder in place of the file is a missing file: the
    // notice, then the -3 box.
    void folderInPlaceOfTheFile_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("caminho"); // relative to the folder given
        QTest::newRow("empty name") << ""
                                    << "/";
        QTest::newRow("name part empty") << "042026\\1. Assinar\\"
                                         << "/";
        // The name matches an entry that exists, so testing for mere existence would not be
        // enough; it has to be a file.
        QTest::newRow("name of a subfolder") << "sub"
                                             << "/sub";
    }
    void folderInPlaceOfTheFile()
    {
        QFETCH(QString, nome);
        QFETCH(QString, caminho);
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        QDir().mkpath(pasta.file("docs/sub"));
        const QString docs = pasta.file("docs");
        // The column holds just the ending. For an empty name the messages must show the docs
        // folder followed by "/".
        caminho.prepend(docs);
        QCOMPARE(AssinarArquivoXml(docs, nome, "NFe"), QString());
        const QStringList esperado{"msg " + kAgora + " Arquivo não existente: " + caminho,
                                   "box[Atenção!] -3 - aminho do arquivo XML inexistente.\rCaminho do arquivo XML "
                                   "inexistente. Verifique: " +
                                       caminho + " e tente novamente..."};
        QCOMPARE(mostrados(sd.d), esperado);
    }

    void failedSaveIsNotSigned()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), "0\r\n");
        const QString caminho = pasta.file("nfe.xml");
        const QByteArray original = readAll(signingDocument("nfe.xml"));
        escrever(caminho, original);
        ResultadoAssinatura r;
        {
            // Leaves room for 100 bytes more than the original, too few for a signature with its
            // certificate, so the save fails partway. The fixtures are written before this line
            // and the block ends before the checks, because the limit would affect other writes
            // too.
            LimiteTamanhoArquivo limite(rlim_t(original.size() + 100));
            r = assinarXmlPath(caminho);
        }
        QCOMPARE(r.codigo, -1);
        QVERIFY(!r.motivo.isEmpty());
        // The original must survive a failed save, so truncating the document and writing over it
        // directly would not pass.
        QCOMPARE(readAll(caminho), original);
        // Nor may a partly written file with a similar name remain beside it.
        QCOMPARE(QDir(pasta.path()).entryList({"nfe*"}, QDir::Files), QStringList{"nfe.xml"});
        // This entry point shows the error itself but not the -1 box; its caller gets the cause
        // through the returned motivo.
        QVERIFY2(confere(mostrados(sd.d), {"box[Error] Error: Não foi possível gravar*"}),
                 qPrintable(mostrados(sd.d).join("\n")));
    }

    // The picker may stay open for long: a document deleted or replaced
    // meanwhile is neither recreated nor overwritten with what was read.
    void documentChangedWhileSigning_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<QByteArray>("depois"); // the file afterwards; "<ausente>": no file
        const QByteArray outro = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>";
        QTest::newRow("deleted") << "apagar" << QByteArray("<ausente>");
        QTest::newRow("replaced by another file") << "substituir" << outro;
        QTest::newRow("rewritten in place") << "reescrever" << outro;
        // Empty stands for the original bytes, filled in by the test. Here the modification time
        // is the one thing that tells the change.
        QTest::newRow("same bytes, written again later") << "tocar" << QByteArray();
    }
    void documentChangedWhileSigning()
    {
        QFETCH(QString, mudanca);
        QFETCH(QByteArray, depois);
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        SeletorDuranteAssinatura seletor;
        // No default file is written in this test, so the signing has to open the picker, and that
        // is when the change happens.
        installSeletorCertificado(&seletor);
        const QString caminho = pasta.file("nfe.xml");
        const QByteArray original = readAll(signingDocument("nfe.xml"));
        escrever(caminho, original);
        if (depois.isEmpty())
            depois = original;
        // A failed QVERIFY inside the lambda returns from the lambda alone; the failure is
        // recorded, but the test goes on with the signing.
        seletor.durante = [&] {
            if (mudanca == "apagar") {
                QVERIFY(QFile::remove(caminho));
            } else if (mudanca == "substituir") {
                escrever(caminho + ".novo", depois);
                // QFile::rename refuses an existing target, whereas the system call replaces it in
                // one step, leaving a different file under the same name.
                QVERIFY(::rename(QFile::encodeName(caminho + ".novo").constData(),
                                 QFile::encodeName(caminho).constData()) == 0);
            } else if (mudanca == "reescrever") {
                escrever(caminho, depois);
            } else {
                QFile f(caminho);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // Five seconds ahead of the real time, not of the fixed clock, so the new time
                // differs even where the file system stores times coarsely.
                QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
            }
        };
        const ResultadoAssinatura r = assinarXmlPath(caminho);
        // Done before the checks, because a failing QCOMPARE returns at once and would leave the
        // global pointer aimed at a destroyed local.
        installSeletorCertificado(nullptr);
        QCOMPARE(r.codigo, -1);
        QVERIFY2(r.motivo.contains("durante a assinatura"), qPrintable(r.motivo));
        if (depois == "<ausente>")
            QVERIFY(!QFile::exists(caminho));
        else
            QCOMPARE(readAll(caminho), depois);
        QVERIFY2(confere(mostrados(sd.d), {"box[Error] Error: O arquivo " + caminho + " foi alterado*"}),
                 qPrintable(mostrados(sd.d).join("\n")));
    }

    void reasonsOfRefusal_data()
    {
        QTest::addColumn<QStringList>("certificados");
        QTest::addColumn<QByteArray>("padrao");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no certificate") << QStringList() << QByteArray("0") << "Nenhum certificado selecionado.";
        QTest::newRow("no key") << QStringList{"sem-chave.p12"} << QByteArray("0")
                                << "O certificado \"sem-chave.p12\" não contém a chave privada.";
        QTest::newRow("expired") << QStringList{"vencido.pfx"} << QByteArray("0")
                                 << "Certificado expirado em 31/12/2020 21:00:00.";
        QTest::newRow("bad default file") << QStringList{"empresa-a.pfx"} << QByteArray("x")
                                          << "DefCertificado.res: 'x' não é um número inteiro válido.";
    }
    // Checks the cause as assinarXmlPath returns it, compared in full and without wildcards. The
    // default files here have no line ending after the position, which is accepted as well.
    void reasonsOfRefusal()
    {
        QFETCH(QStringList, certificados);
        QFETCH(QByteArray, padrao);
        QFETCH(QString, motivo);
        TempProgramFolder pasta;
        TestCertStore store(certificados);
        ScopedDialogs sd;
        escrever(pasta.file("DefCertificado.res"), padrao);
        const QString caminho = pasta.file("nfe.xml");
        QVERIFY(QFile::copy(signingDocument("nfe.xml"), caminho));
        const ResultadoAssinatura r = assinarXmlPath(caminho);
        QCOMPARE(r.codigo, -1);
        QCOMPARE(r.motivo, motivo);
        // A missing document gives -3 in every row, whatever is wrong with the certificate, so the
        // file is checked before the default file is read.
        QCOMPARE(assinarXmlPath(pasta.file("ausente.xml")).codigo, -3);
    }
};

// Runs with a core application and no windowing system, which is enough because the dialogs and
// the picker are scripted.
QTEST_GUILESS_MAIN(TestAssinatura)
#include "tst_assinatura.moc"
