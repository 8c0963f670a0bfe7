/*
 * Signs fiscal XML documents and has the external xmlsec1 command check the result, so the signer
 * is not judged by its own code. Key material comes from PKCS#12 test files through CertStore. An
 * XmlSigner is then taken through loading, selecting the element, signing and serialising, in that
 * order, and the tests also check that a step refuses to work when the one before it failed. The
 * tests share one certificate, read before the first of them runs, and one temporary folder for
 * the files handed to xmlsec1.
 */
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The element kinds handed to selectElement throughout these tests; they come from the platform
// code, so the tests follow its list instead of keeping a copy.
const std::vector<SignedElementKind> &kAlvos = signedDocumentKinds();

// Reads the first certificate of a store that holds just this file. The store is declared before
// CertStore, so it exists when CertStore is built and is destroyed after it.
CertMaterial materialOf(const QString &p12)
{
    TestCertStore store({p12});
    CertStore certs;
    QString error;
    auto m = certs.material(0, &error);
    // QVERIFY returns without a value and so cannot be used in a function that returns one; a
    // missing certificate ends the whole run instead, as later tests could not work without it.
    if (!m)
        qFatal("%s", qPrintable(error));
    return *m;
}

// Turns a PEM file with a single block into its DER bytes, to compare with the certificate inside
// a signature. It drops the BEGIN line and cuts at the END line; fromBase64 by default skips the
// line breaks left between.
QByteArray derOf(const QString &pem)
{
    QByteArray text = readAll(testPem(pem));
    text = text.mid(text.indexOf('\n') + 1);
    text.truncate(text.indexOf("-----END"));
    return QByteArray::fromBase64(text);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure too, because write returns the number of bytes it took.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Loads, selects and signs `xml`; the signed bytes, or empty with a failure.
QByteArray signBytes(const QByteArray &xml, const CertMaterial &key, QString *uri = nullptr)
{
    XmlSigner s;
    // The order matters: selection needs a loaded document and signing needs a selected element.
    // The chain stops at the first failure, so error() below tells of that step.
    if (!s.loadBytes(xml) || !s.selectElement(kAlvos) || !s.sign(key)) {
        qWarning("%s", qPrintable(s.error()));
        return {};
    }
    // The reference is returned as the signer holds it, with the leading '#'.
    if (uri)
        *uri = s.referenceUri();
    return s.toBytes();
}

// Cuts the signature element out of the document, tags included, or gives an empty array when
// either tag is not found.
QByteArray signatureOf(const QByteArray &doc)
{
    // The space after the name keeps the search from stopping at SignatureMethod or
    // SignatureValue, which begin with the same letters.
    const qsizetype at = doc.indexOf("<Signature ");
    const qsizetype end = doc.indexOf("</Signature>");
    // 12 is the length of "</Signature>", so the slice ends just behind the closing tag.
    return at < 0 || end < 0 ? QByteArray() : doc.mid(at, end + 12 - at);
}

} // namespace

// Files in m_dir are named by the tests, and a repeated name overwrites the earlier file, so data
// rows can reuse one name as long as they verify it before the next row.
class TestXmlSigner : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Filled once in initTestCase and read by the tests afterwards. A test that needs a changed
    // certificate must alter a copy.
    CertMaterial m_a;

    QString saveTemp(const QString &name, const QByteArray &bytes)
    {
        const QString p = m_dir.filePath(name);
        if (!writeFile(p, bytes))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    // Qt Test runs this slot before the first test, so m_a is ready for all of them.
    void initTestCase() { m_a = materialOf("empresa-a.pfx"); }

    void signsEachDocumentKind_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("id");
        QTest::newRow("nfe") << "nfe.xml"
                             << "NFe"
                             << "NFe35260412345678000195550010000000011000000015";
        // The event ids contain the invoice key of the first row: "ID", then 110111 here or 110110
        // in the next row, then the 44 digits, then 01.
        QTest::newRow("cancellation event") << "evento-canc.xml"
                                            << "evento"
                                            << "ID1101113526041234567800019555001000000001100000001501";
        QTest::newRow("correction letter") << "evento-cce.xml"
                                           << "evento"
                                           << "ID1101103526041234567800019555001000000001100000001501";
        QTest::newRow("number voiding") << "inut.xml"
                                        << "inutNFe"
                                        << "ID35261234567800019555001000000010000000020";
    }
    // Checks one signature in three ways: xmlsec1 accepts it, the document around it is unchanged,
    // and the element has exactly the expected shape.
    void signsEachDocumentKind()
    {
        QFETCH(QString, document);
        QFETCH(QString, root);
        QFETCH(QString, id);
        const QByteArray input = readAll(signingDocument(document));
        QString uri;
        const QByteArray signedDoc = signBytes(input, m_a, &uri);
        QVERIFY(!signedDoc.isEmpty());
        // The reference must be the Id of the signed element with '#' in front, which makes it a
        // reference within the same document.
        QCOMPARE(uri, "#" + id);
        const QString path = saveTemp(document, signedDoc);
        keepArtifact(path, "tst_xmlsigner");

        const Xmlsec1Check check = xmlsec1Verify(path);
        QVERIFY2(check.ok, qPrintable(check.output));

        // The document itself comes out byte for byte, with the signature
        // added as the last child of the root and nothing re-indented.
        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // The closing tag marks where the signature goes: for NFe it is "</NFe>", 6 bytes, so the
        // expected text splits the body 6 bytes before its end.
        const QByteArray closing = "</" + root.toUtf8() + ">";
        // The expected text below is built by cutting off exactly this declaration, so a test
        // document with another one has to fail here and not in a confusing comparison.
        QVERIFY(input.startsWith(decl));
        const QByteArray body = input.mid(decl.size());
        const QByteArray sig = signatureOf(signedDoc);
        // The body is taken to end with the closing tag, with no newline behind it. The only other
        // differences allowed are the newline after the declaration and the one at the end of the
        // output.
        QCOMPARE(signedDoc, decl + "\n" + body.left(body.size() - closing.size()) + sig + closing + "\n");

        // The whole signature element, with no whitespace anywhere between tags.
        static const QRegularExpression shape(QStringLiteral(
            "^<Signature xmlns=\"http://www\\.w3\\.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www\\.w3\\.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www\\.w3\\.org/2000/09/xmldsig#rsa-sha1\"/>"
            "<Reference URI=\"#(?<uri>[^\"]+)\"><Transforms>"
            "<Transform Algorithm=\"http://www\\.w3\\.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www\\.w3\\.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www\\.w3\\.org/2000/09/xmldsig#sha1\"/>"
            "<DigestValue>[A-Za-z0-9+/]{27}=</DigestValue></Reference></SignedInfo>"
            "<SignatureValue>(?<value>[A-Za-z0-9+/=]+)</SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate>(?<cert>[A-Za-z0-9+/=]+)</X509Certificate></X509Data></KeyInfo>"
            "</Signature>$"));
        // The digest pattern follows from SHA-1: 20 bytes make 28 base64 characters, of which the
        // last is one '='. The character classes hold no line break, so base64 wrapped over
        // several lines would not match.
        const QRegularExpressionMatch m = shape.match(QString::fromUtf8(sig));
        QVERIFY2(m.hasMatch(), sig.constData());
        // The pattern takes the '#' outside the captured group, so this compares with the bare id.
        QCOMPARE(m.captured("uri"), id);
        QCOMPARE(QByteArray::fromBase64(m.captured("value").toLatin1()).size(), 256); // RSA-2048
        // The embedded certificate must be the signer's own, byte for byte, and not merely
        // something that decodes.
        QCOMPARE(QByteArray::fromBase64(m.captured("cert").toLatin1()), derOf("a.crt"));
    }

    // What the canonical form of the signed element must get right beyond
    // plain NF-e text: the xmlsec1 command, which canonicalises on its own,
    // accepts each signature.
    void awkwardContentStillVerifies_data()
    {
        // Inserted inside the start tag of the root, behind its xmlns, so a value that is not
        // empty must begin with a space.
        QTest::addColumn<QByteArray>("rootExtra");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("escaped text") << QByteArray() << QByteArray("<xProd>A &amp; B &lt;C&gt; \"d\" 'e'</xProd>");
        // Written as character references because a parser turns a literal tab or newline in an
        // attribute into a space. The canonical form must write them as references again, or the
        // digest would cover other characters.
        QTest::newRow("carriage return, tab and escapes in attributes")
            << QByteArray()
            << QByteArray("<xProd a=\"x&#9;y&#10;z&#13;&quot;&lt;&amp;\">um&#13;\ndois\ttr\xc3\xaas</xProd>");
        QTest::newRow("non-ASCII text") << QByteArray()
                                        << QByteArray(
                                               "<xNome>A\xc3\xa7\xc3\xa3o S\xc3\xa3o Paulo \xe2\x82\xac</xNome>");
        // Only infNFe is digested, but inclusive canonicalisation must write the x prefix declared
        // on its parent into the infNFe start tag.
        QTest::newRow("prefix declared on the root")
            << QByteArray(" xmlns:x=\"urn:x\"") << QByteArray("<x:extra x:a=\"1\">v</x:extra>");
        // Inclusive canonicalisation carries a namespace in scope even where nothing uses it; the
        // exclusive kind would leave it out and give another digest.
        QTest::newRow("unused prefix on the root") << QByteArray(" xmlns:y=\"urn:y\"") << QByteArray("<a>1</a>");
        // Canonical XML 1.0 copies xml: attributes of the ancestors to the top element of a
        // subtree, so the language set on NFe counts in the digest of infNFe.
        QTest::newRow("xml:lang on the root") << QByteArray(" xml:lang=\"pt-BR\"") << QByteArray("<a>1</a>");
        // The method named in the signature leaves comments out and turns CDATA into plain escaped
        // text, here a&lt;b &amp; c, while the processing instruction stays.
        QTest::newRow("comment, processing instruction, CDATA")
            << QByteArray() << QByteArray("<!-- nota --><?pi x?><obs><![CDATA[a<b & c]]></obs>");
        // In canonical form <vazio/> becomes a start and an end tag, and the attributes of b are
        // sorted as a, m, z.
        QTest::newRow("empty elements and attribute order")
            << QByteArray() << QByteArray("<vazio/><b z=\"1\" a=\"2\" m=\"\"/>");
        // The empty xmlns must survive canonicalisation, since it takes semNs and c out of the
        // namespace inherited from NFe.
        QTest::newRow("default namespace undone inside")
            << QByteArray() << QByteArray("<semNs xmlns=\"\"><c>t</c></semNs>");
    }
    void awkwardContentStillVerifies()
    {
        QFETCH(QByteArray, rootExtra);
        QFETCH(QByteArray, content);
        const QByteArray input = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe "
                                 "xmlns=\"http://www.portalfiscal.inf.br/nfe\"" +
                                 rootExtra +
                                 "><infNFe Id=\"NFe35260412345678000195550010000000011000000015\" versao=\"4.00\">" +
                                 content + "</infNFe></NFe>\n";
        const QByteArray signedDoc = signBytes(input, m_a);
        QVERIFY(!signedDoc.isEmpty());
        const Xmlsec1Check check = xmlsec1Verify(saveTemp(QStringLiteral("estranho.xml"), signedDoc));
        QVERIFY2(check.ok, qPrintable(check.output));
    }

    void chainInFileStillGivesOnlyTheLeaf()
    {
        const CertMaterial chain = materialOf("empresa-cadeia.pfx");
        // Makes sure that the file really gave a chain; with a lone certificate the counts of one
        // below would prove nothing.
        QCOMPARE(chain.chainDer.size(), 2);
        const QByteArray signedDoc = signBytes(readAll(signingDocument("nfe.xml")), chain);
        QCOMPARE(signedDoc.count("<X509Certificate>"), 1);
        QCOMPARE(signedDoc.count("<X509Data>"), 1);
        const QString path = saveTemp("cadeia.xml", signedDoc);
        const Xmlsec1Check check = xmlsec1Verify(path);
        QVERIFY2(check.ok, qPrintable(check.output));
    }

    // Signs with one certificate and then signs the result with another, so that the certificate
    // left in the document shows which signature remained.
    void signingAgainReplacesTheOldSignature()
    {
        const QByteArray once = signBytes(readAll(signingDocument("nfe.xml")), m_a);
        TestCertStore store({"empresa-senha.p12"});
        ScopedDialogs sd;
        // The answer has to be queued before material() opens the password-protected file, because
        // nobody is there to type it.
        sd.d.queuePassword(QString(testCertPassword()));
        CertStore certs;
        const auto b = certs.material(0);
        QVERIFY(b);
        const QByteArray twice = signBytes(once, *b);
        QCOMPARE(twice.count("<Signature "), 1);
        // The search works on the unwrapped base64 because the signer writes the certificate
        // without line breaks.
        QVERIFY(twice.contains(b->leafDer.toBase64()));
        QVERIFY(!twice.contains(m_a.leafDer.toBase64()));
        const Xmlsec1Check check = xmlsec1Verify(saveTemp("duas-vezes.xml", twice));
        QVERIFY2(check.ok, qPrintable(check.output));
    }

    void indentedInputKeepsItsWhitespace()
    {
        QByteArray input = readAll(signingDocument("nfe.xml"));
        // The whitespace goes in before signing, so it belongs to the signed content and has to
        // come out unchanged. The same indentation added after signing must break the signature,
        // as a row of the next test shows.
        input.replace("<ide>", "\n  <ide>").replace("</emit>", "</emit>\n");
        const QByteArray signedDoc = signBytes(input, m_a);
        QVERIFY(signedDoc.contains("\n  <ide>"));
        QVERIFY(signedDoc.contains("</emit>\n<dest>"));
        const Xmlsec1Check check = xmlsec1Verify(saveTemp("indentado.xml", signedDoc));
        QVERIFY2(check.ok, qPrintable(check.output));
    }

    // Each row is one replacement made in a finished signature or in the content it covers.
    void anyChangeBreaksTheSignature_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("signed value") << QByteArray("<vNF>10.00</vNF>") << QByteArray("<vNF>10.01</vNF>");
        QTest::newRow("accented text") << QByteArray("CAFÉ") << QByteArray("CAFE");
        QTest::newRow("re-indented") << QByteArray("<ide>") << QByteArray("\n  <ide>");
        // Puts one more character in front of the digest, so the stored value no longer equals the
        // one computed from the content.
        QTest::newRow("digest") << QByteArray("<DigestValue>") << QByteArray("<DigestValue>A");
        // Ids are case-sensitive, so the changed reference points at no element of the document.
        QTest::newRow("reference") << QByteArray("URI=\"#NFe") << QByteArray("URI=\"#nfe");
    }
    void anyChangeBreaksTheSignature()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray signedDoc = signBytes(readAll(signingDocument("nfe.xml")), m_a);
        // The untouched document must pass first; otherwise a rejection below could have a cause
        // other than the change.
        QVERIFY(xmlsec1Verify(saveTemp("intacto.xml", signedDoc)).ok);
        // Guards against a row whose text is not in the document, which would leave nothing
        // altered as intended.
        QVERIFY(signedDoc.contains(from));
        // Changes the first occurrence alone: a single altered place must be enough.
        signedDoc.replace(signedDoc.indexOf(from), from.size(), to);
        const Xmlsec1Check check = xmlsec1Verify(saveTemp("alterado.xml", signedDoc));
        QVERIFY2(!check.ok, qPrintable(check.output));
    }

    // The element signed is exactly the one the readers read: the root's own
    // child, exact names and namespace, an Id of the layout's form, and
    // nothing else in the document that a verifier could take for it.
    void elementAndIdSelection_data()
    {
        // A row with an empty element and uri expects a refusal; the others name the element
        // chosen and the reference it gives.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("uri");
        const QByteArray nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
        const QByteArray k = "NFe35260412345678000195550010000000011000000015";
        // This key has the same form as k, "NFe" and 44 digits, so the refusals of rows with two
        // invoices cannot be put down to a malformed Id.
        const QByteArray k2 = "NFe35260412345678000195550010000000021000000028";
        // An empty element with the right name and namespace is enough to test where an old
        // signature may stand.
        const QByteArray dsig = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>";
        QTest::newRow("invoice") << nfe + "<infNFe Id=\"" + k + "\"><a>1</a></infNFe></NFe>"
                                 << "infNFe" << QString("#" + k);
        QTest::newRow("event") << QByteArray("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento "
                                             "Id=\"ID1101113526041234567800019555001000000001100000001501\"/></evento>")
                               << "infEvento"
                               << "#ID1101113526041234567800019555001000000001100000001501";
        QTest::newRow("voiding") << QByteArray("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut "
                                               "Id=\"ID35261234567800019555001000000010000000020\"/></inutNFe>")
                                 << "infInut"
                                 << "#ID35261234567800019555001000000010000000020";
        // The Id must come from the element selected, not from the first Id attribute in document
        // order.
        QTest::newRow("an earlier Id elsewhere is not the reference")
            << nfe + "<x Id=\"outro\"/><infNFe Id=\"" + k + "\"><a>1</a></infNFe></NFe>"
            << "infNFe" << QString("#" + k);
        // The one place where an existing signature is accepted; signing replaces it, as the count
        // of one at the end of the test confirms.
        QTest::newRow("old signature as the root's last child") << nfe + "<infNFe Id=\"" + k + "\"/>" + dsig + "</NFe>"
                                                                << "infNFe" << QString("#" + k);
        // Refused.
        QTest::newRow("element name in capitals") << nfe + "<INFNFE Id=\"" + k + "\"/></NFe>"
                                                  << ""
                                                  << "";
        // The value is well formed, so the attribute's name, ID instead of Id, is what has to
        // cause the refusal.
        QTest::newRow("Id attribute in other case")
            << QByteArray("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut "
                          "ID=\"ID35261234567800019555001000000010000000020\"/></inutNFe>")
            << ""
            << "";
        QTest::newRow("no namespace") << "<NFe><infNFe Id=\"" + k + "\"/></NFe>"
                                      << ""
                                      << "";
        QTest::newRow("namespace in other case")
            << "<NFe xmlns=\"http://www.portalfiscal.inf.br/NFe\"><infNFe Id=\"" + k + "\"/></NFe>"
            << ""
            << "";
        QTest::newRow("root of another document")
            << "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"" + k + "\"/></enviNFe>"
            << ""
            << "";
        QTest::newRow("nested deeper than the root's child") << nfe + "<x><infNFe Id=\"" + k + "\"/></x></NFe>"
                                                             << ""
                                                             << "";
        // The root's own child is a good invoice, yet the document is refused: a reader that
        // searches the whole tree would find the 1.00 one first and not the 9.00 one.
        QTest::newRow("a second invoice hidden before the one read")
            << nfe + "<x><infNFe Id=\"" + k2 + "\"><vNF>1.00</vNF></infNFe></x><infNFe Id=\"" + k +
                   "\"><vNF>9.00</vNF></infNFe></NFe>"
            << ""
            << "";
        // The namespace of the second infNFe does not excuse it, since a reader that goes by the
        // local name alone could pick it.
        QTest::newRow("a second invoice after it, other namespace")
            << nfe + "<infNFe Id=\"" + k + "\"/><infNFe xmlns=\"urn:x\" Id=\"" + k2 + "\"/></NFe>"
            << ""
            << "";
        QTest::newRow("two invoices with the same Id")
            << nfe + "<infNFe Id=\"" + k + "\"/><infNFe Id=\"" + k + "\"/></NFe>"
            << ""
            << "";
        // Put behind '#', this Id would be an XPointer expression that selects the x element, so
        // the signature would cover x and not the invoice.
        QTest::newRow("xpointer Id naming an xml:id elsewhere")
            << nfe + "<infNFe Id=\"xpointer(id('B'))\"/><x xml:id=\"B\"/></NFe>"
            << ""
            << "";
        // An xml:id attribute is an ID by definition, so the reference could lead to two elements.
        QTest::newRow("xml:id with the Id's value") << nfe + "<infNFe Id=\"" + k + "\"/><x xml:id=\"" + k + "\"/></NFe>"
                                                    << ""
                                                    << "";
        // The attribute's name makes no difference: no other attribute may repeat the Id's value.
        QTest::newRow("another attribute with the Id's value")
            << nfe + "<infNFe Id=\"" + k + "\"><det nItem=\"" + k + "\"/></infNFe></NFe>"
            << ""
            << "";
        QTest::newRow("Id not of the layout's form") << nfe + "<infNFe Id=\"NFe1\"/></NFe>"
                                                     << ""
                                                     << "";
        QTest::newRow("signature inside the invoice") << nfe + "<infNFe Id=\"" + k + "\">" + dsig + "</infNFe></NFe>"
                                                      << ""
                                                      << "";
        // A signature is tolerated behind the invoice but not in front of it.
        QTest::newRow("signature before the invoice") << nfe + dsig + "<infNFe Id=\"" + k + "\"/></NFe>"
                                                      << ""
                                                      << "";
        QTest::newRow("two signatures at the root") << nfe + "<infNFe Id=\"" + k + "\"/>" + dsig + dsig + "</NFe>"
                                                    << ""
                                                    << "";
        QTest::newRow("no element to sign") << nfe + "<outro Id=\"x\"/></NFe>"
                                            << ""
                                            << "";
        QTest::newRow("element without Id") << nfe + "<infNFe versao=\"4.00\"/></NFe>"
                                            << ""
                                            << "";
        // A reference made from this Id would be a bare "#", naming no element.
        QTest::newRow("empty Id") << nfe + "<infNFe Id=\"\"/></NFe>"
                                  << ""
                                  << "";
    }
    // Runs a row through selection and, if that succeeds, through signing and verification.
    void elementAndIdSelection()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, element);
        QFETCH(QString, uri);
        XmlSigner s;
        // The rows are all well-formed XML, so loading must succeed and the refusals come from
        // selectElement.
        QVERIFY(s.loadBytes(xml));
        const bool selected = s.selectElement(kAlvos);
        QVERIFY2(selected == !uri.isEmpty(), qPrintable(s.error()));
        QCOMPARE(s.elementName(), element);
        QCOMPARE(s.referenceUri(), uri);
        if (!selected) {
            // A refusal has to give a reason and must also block signing, so a caller that ignores
            // the result of selectElement still gets no signature.
            QVERIFY(!s.error().isEmpty());
            QVERIFY(!s.sign(m_a));
            return;
        }
        QVERIFY2(s.sign(m_a), qPrintable(s.error()));
        const QByteArray signedDoc = s.toBytes();
        QVERIFY(signedDoc.contains("<Reference URI=\"" + uri.toUtf8() + "\">"));
        QCOMPARE(signedDoc.count("<Signature "), 1);
        const Xmlsec1Check check = xmlsec1Verify(saveTemp("selecionado.xml", signedDoc));
        QVERIFY2(check.ok, qPrintable(check.output));
    }

    void unreadableInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not xml") << QByteArray("isto não é XML");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("unclosed element") << QByteArray("<NFe><infNFe Id=\"a\"></NFe>");
        // Entities declared in a DOCTYPE would be expanded by canonicalisation.
        const QByteArray doc = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"&d;\" "
                               "Id=\"NFe35260412345678000195550010000000011000000015\"/></NFe>";
        // Each level repeats the one before eight times: a is 10 characters, b 80, c 640 and d
        // 5120, so a few more levels would fill the memory.
        QTest::newRow("DOCTYPE with entities")
            << "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
               "\"&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
                   doc;
        // Refused for the DOCTYPE alone, as the invoice inside has a well-formed key and the
        // declaration brings no entity of its own.
        QTest::newRow("DOCTYPE without entities")
            << QByteArray("<!DOCTYPE NFe SYSTEM \"nfe.dtd\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                          "Id=\"NFe35260412345678000195550010000000011000000015\"/></NFe>");
        // The NUL is built with a count because a plain literal would end at it. A parser that
        // stops there would see a complete document and silently drop the rest.
        QTest::newRow("bytes after a NUL")
            << QByteArray("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                          "Id=\"NFe35260412345678000195550010000000011000000015\"/></NFe>") +
                   QByteArray(1, '\0') + "<x/>";
    }
    void unreadableInputIsRefused()
    {
        QFETCH(QByteArray, bytes);
        XmlSigner s;
        QVERIFY(!s.loadBytes(bytes, "entrada.xml"));
        QVERIFY(!s.error().isEmpty());
        // After a failed load the object must act as empty: nothing can be selected and there are
        // no bytes to write out.
        QVERIFY(!s.selectElement(kAlvos));
        QVERIFY(s.toBytes().isEmpty());
    }

    void saveIsAtomicAndReportsFailure()
    {
        const QString path = saveTemp("nfe.xml", readAll(signingDocument("nfe.xml")));
        XmlSigner s;
        QVERIFY(s.load(path));
        QVERIFY(s.selectElement(kAlvos));
        QVERIFY(s.sign(m_a));
        // The folders do not exist and save does not create them. The message has to name the
        // path, so the user can see which file was not written.
        QVERIFY(!s.save(m_dir.filePath("nao/existe/nfe.xml")));
        QVERIFY(s.error().contains("nao/existe"));
        // A failed save leaves the signed document in the object, so a second attempt at another
        // path works. This one overwrites the file it was loaded from.
        QVERIFY(s.save(path));
        QCOMPARE(readAll(path), s.toBytes());
        QVERIFY(!s.load(m_dir.filePath("ausente.xml")));
    }

    void keyThatIsNotTheCertificatesIsRefused()
    {
        // A copy, so the shared m_a keeps its real key for the other tests; the certificate stays
        // valid and just the key is replaced.
        CertMaterial mixed = m_a;
        mixed.privateKeyDer = QByteArray("not a key");
        XmlSigner s;
        QVERIFY(s.loadBytes(readAll(signingDocument("nfe.xml"))));
        QVERIFY(s.selectElement(kAlvos));
        QVERIFY(!s.sign(mixed));
        QVERIFY(!s.error().isEmpty());
        // Searched without a space after the name, so parts of a half-built signature would be
        // found as well.
        QVERIFY(!s.toBytes().contains("<Signature"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestXmlSigner)
#include "tst_xmlsigner.moc"
