// The requests the program builds, built the way its builders build them:
// element order, the saved form, and validity against the official schemas
// (the signed ones once signed with a test certificate).

#include "messages/Mensagens.h"
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/xml/XmlSchemaCheck.h"

#include <QTemporaryDir>
#include <QtTest>

// Small builders fill in one request each through the typed setters and hand back its root node,
// and the tests save that node's document and compare the bytes or run them through a schema.
// Element order comes from the order of the calls, so the builders are themselves part of what is
// tested. The data functions carry the roots as std::shared_ptr<IXMLNode>, a type Qt Test columns
// can hold once it is declared as a metatype here. The remaining tests pin the node behaviour the
// builders rely on: where a first access puts an element, and what a mere read leaves behind.
Q_DECLARE_METATYPE(std::shared_ptr<IXMLNode>)

namespace {

const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Used for both the event's Id and its chNFe. The cancellation row of savedForm_data spells these
// digits out again, so a change here must be repeated there.
const QString chave = "35240512345678000195550010000012341123456780";
// Keep the wording to the letter: the CC-e schema accepts this field only with its prescribed
// text, so an edited word would fail validation.
const QString condUso = QString::fromUtf8(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 "
    "e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

// Returns the base node type because the test column is declared with exactly that type; a row
// streamed as the concrete type would not match it.
std::shared_ptr<IXMLNode> consStatServ()
{
    auto cons = CriarDocumentoConsStatServ();
    // A new document has no encoding, and the saved form is compared with a declaration that names
    // UTF-8.
    cons->OwnerDocument()->SetEncoding("UTF-8");
    cons->Set_versao("4.00");
    cons->Set_tpAmb("2");
    cons->Set_cUF("35");
    cons->Set_xServ("STATUS");
    return cons;
}

std::shared_ptr<IXMLNode> consReciNFe()
{
    auto cons = CriarDocumentoConsReciNFe();
    cons->OwnerDocument()->SetEncoding("UTF-8");
    cons->Set_versao("4.00");
    cons->Set_tpAmb("2");
    cons->Set_nRec("351000012345678");
    return cons;
}

std::shared_ptr<IXMLNode> inutNFe()
{
    auto inut = CriarDocumentoInutNFe();
    inut->OwnerDocument()->SetEncoding("UTF-8");
    inut->Set_versao("4.00");
    auto inf = inut->Get_infInut();
    // The Id is written by hand, not derived from the fields below, so both must change together.
    // After "ID" come 35 (cUF), 24 (ano), the 14 digits of the CNPJ, 55 (mod), then serie and the
    // two numbers padded with zeros: 001, 000001234 and 000001240. The elements themselves carry
    // the unpadded values.
    inf->Set_Id("ID35241234567800019555001000001234000001240");
    inf->Set_tpAmb("2");
    inf->Set_xServ("INUTILIZAR");
    inf->Set_cUF("35");
    inf->Set_ano("24");
    inf->Set_CNPJ("12345678000195");
    inf->Set_mod("55");
    inf->Set_serie("1");
    inf->Set_nNFIni("1234");
    inf->Set_nNFFin("1240");
    inf->Set_xJust(QString::fromUtf8("Numeração pulada por falha do sistema"));
    return inut;
}

// A template because the two event factories return different root types that share these setter
// names. It stops before detEvento: the caller touches that afterwards, which places it last
// inside infEvento, after verEvento.
template <class Root> void fillEvento(const std::shared_ptr<Root> &evento, const QString &tpEvento)
{
    evento->OwnerDocument()->SetEncoding("UTF-8");
    evento->Set_versao("1.00");
    auto inf = evento->Get_infEvento();
    // "ID", the 6 digits of the event type, the 44 of the key and the sequence on two digits, 54
    // characters in all. The "01" has to agree with nSeqEvento below, which is written as plain 1.
    inf->Set_Id("ID" + tpEvento + chave + "01");
    inf->Set_cOrgao("35");
    inf->Set_tpAmb("2");
    inf->Set_CNPJ("12345678000195");
    inf->Set_chNFe(chave);
    inf->Set_dhEvento("2024-05-20T10:15:00-03:00");
    inf->Set_tpEvento(tpEvento);
    inf->Set_nSeqEvento("1");
    inf->Set_verEvento("1.00");
}

std::shared_ptr<IXMLNode> eventoCancelamento()
{
    auto evento = CriarDocumentoEventoCancNFe();
    fillEvento(evento, "110111");
    auto det = evento->Get_infEvento()->Get_detEvento();
    det->Set_versao("1.00");
    det->Set_descEvento("Cancelamento");
    det->Set_nProt("135240000012345");
    det->Set_xJust("Pedido cancelado pelo cliente antes da entrega");
    return evento;
}

std::shared_ptr<IXMLNode> eventoCCe()
{
    auto evento = CriarDocumentoEventoCCe();
    fillEvento(evento, "110110");
    auto det = evento->Get_infEvento()->Get_detEvento();
    det->Set_versao("1.00");
    det->Set_descEvento("Carta de Correcao");
    det->Set_xCorrecao(QString::fromUtf8("Onde se lê rua A, leia-se rua B"));
    det->Set_xCondUso(condUso);
    return evento;
}

// Goes through the owner document, so the bytes include the XML declaration and not just the
// element. The root is all a builder returns, so the document must stay reachable from it.
QByteArray saved(const std::shared_ptr<IXMLNode> &root)
{
    return root->OwnerDocument()->SaveToXML();
}

} // namespace

class TestPedidos : public QObject {
    Q_OBJECT

private slots:
    void savedForm_data();
    void savedForm();
    void validAgainstTheirSchemas_data();
    void validAgainstTheirSchemas();
    void orderFollowsFirstTouch();
    void untouchedRequestIsAnEmptyRoot();
    void readingAnAbsentElementWritesIt();
};

void TestPedidos::savedForm_data()
{
    // Expected values are wrapped in QByteArray because a bare literal streamed into a row becomes
    // a QString, which this column would reject.
    QTest::addColumn<std::shared_ptr<IXMLNode>>("root");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("service status")
        << consStatServ()
        << QByteArray(R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb>)"
                      "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    QTest::newRow("receipt query")
        << consReciNFe()
        << QByteArray(R"(<consReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb>)"
                      "<nRec>351000012345678</nRec></consReciNFe>");
    // The accented letters are spelled as UTF-8 bytes, C3 A7 and C3 A3, so the row checks the
    // saved encoding too. The last escape ends properly because the "o" after it is not a hex
    // digit.
    QTest::newRow("number voiding")
        << inutNFe()
        << QByteArray(R"(<inutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                      R"(<infInut Id="ID35241234567800019555001000001234000001240"><tpAmb>2</tpAmb>)"
                      "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>12345678000195</CNPJ><mod>55</mod>"
                      "<serie>1</serie><nNFIni>1234</nNFIni><nNFFin>1240</nNFFin>"
                      "<xJust>Numera\xC3\xA7\xC3\xA3o pulada por falha do sistema</xJust></infInut></inutNFe>");
    QTest::newRow("cancellation")
        << eventoCancelamento()
        << QByteArray(
               R"(<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00">)"
               R"(<infEvento Id="ID11011135240512345678000195550010000012341123456780)"
               R"(01"><cOrgao>35</cOrgao>)"
               "<tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>35240512345678000195550010000012341123456780</chNFe>"
               "<dhEvento>2024-05-20T10:15:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               R"(<verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>Cancelamento</descEvento>)"
               "<nProt>135240000012345</nProt><xJust>Pedido cancelado pelo cliente antes da entrega</xJust>"
               "</detEvento></infEvento></evento>");
}

void TestPedidos::savedForm()
{
    QFETCH(std::shared_ptr<IXMLNode>, root);
    QFETCH(QByteArray, expected);
    // The comparison is byte for byte: one line break after the declaration, one at the end, and
    // no whitespace between elements.
    QCOMPARE(saved(root), declaration + "\n" + expected + "\n");
}

void TestPedidos::validAgainstTheirSchemas_data()
{
    QTest::addColumn<std::shared_ptr<IXMLNode>>("root");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<bool>("needsSignature");
    // The flag marks requests whose schema demands a Signature; the two queries are valid as
    // built.
    QTest::newRow("consStatServ") << consStatServ() << "PL_009p_NT2024_003_v1.03/consStatServ_v4.00.xsd" << false;
    QTest::newRow("consReciNFe") << consReciNFe() << "PL_009p_NT2024_003_v1.03/consReciNFe_v4.00.xsd" << false;
    QTest::newRow("inutNFe") << inutNFe() << "PL_009p_NT2024_003_v1.03/inutNFe_v4.00.xsd" << true;
    QTest::newRow("evento cancelamento") << eventoCancelamento() << "Evento_Canc_PL_v1.01/eventoCancNFe_v1.00.xsd"
                                         << true;
    QTest::newRow("evento CC-e") << eventoCCe() << "Evento_CCe_PL_v1.01/CCe_v1.00.xsd" << true;
}

void TestPedidos::validAgainstTheirSchemas()
{
    QFETCH(std::shared_ptr<IXMLNode>, root);
    QFETCH(QString, schema);
    QFETCH(bool, needsSignature);
    VO_SKIP_WITHOUT_SHARED("schemas/" + schema);
    const QString xsd = sharedPath("schemas/" + schema);
    QTemporaryDir dir;
    // Both events have the root name "evento", so the row's tag keeps their kept copies apart.
    const QString file = dir.filePath(root->LocalName() + "-" + QTest::currentDataTag() + ".xml");
    root->OwnerDocument()->SaveToFile(file);
    keepArtifact(file, "tst_pedidos");

    // Validates the bytes read back from disk, not the tree in memory. For the signed kinds
    // exactly one error is accepted here, so any other fault in the builder shows before signing.
    const QStringList errors = schemaErrors(readAll(file), xsd);
    if (!needsSignature) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        return;
    }
    // Before signing the only fault is the missing signature.
    QVERIFY2(errors.size() == 1 && errors.first().contains("Missing child element") &&
                 errors.first().contains("{http://www.w3.org/2000/09/xmldsig#}Signature"),
             qPrintable(errors.join('\n')));

    TestCertStore store({"empresa-a.pfx"});
    CertStore certs;
    QString error;
    // Index 0 is the only certificate this test puts in the store.
    const auto key = certs.material(0, &error);
    QVERIFY2(key, qPrintable(error));
    XmlSigner signer;
    // The && chain stops at the first failing step, whose message is then reported. Saving
    // overwrites the unsigned file, so the second validation below reads the signed one.
    QVERIFY2(signer.load(file) && signer.selectElement(signedDocumentKinds()) && signer.sign(*key) && signer.save(file),
             qPrintable(signer.error()));
    keepArtifact(file, "tst_pedidos/assinados");
    const QStringList signedErrors = schemaErrors(readAll(file), xsd);
    QVERIFY2(signedErrors.isEmpty(), qPrintable(signedErrors.join('\n')));
}

// An element takes its place when first set, and setting it again changes only the text: xServ
// stays ahead of tpAmb although its final value is written last. Nothing reorders elements to suit
// the schema, so a builder must call the setters in schema order.
void TestPedidos::orderFollowsFirstTouch()
{
    auto inut = CriarDocumentoInutNFe();
    auto inf = inut->Get_infInut();
    inf->Set_xServ("INUTILIZAR");
    inf->Set_tpAmb("2");
    inf->Set_xServ("INUTILIZAR NUMERACAO");
    auto evento = CriarDocumentoEventoCCe();
    evento->Get_infEvento()->Set_tpAmb("2");
    evento->Get_infEvento()->Set_cOrgao("35");
    auto cons = CriarDocumentoConsReciNFe();
    cons->Set_nRec("1");
    cons->Set_tpAmb("2");
    QVERIFY(saved(inut).contains("<infInut><xServ>INUTILIZAR NUMERACAO</xServ><tpAmb>2</tpAmb></infInut>"));
    QVERIFY(saved(evento).contains("<infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao></infEvento>"));
    QVERIFY(saved(cons).contains("<nRec>1</nRec><tpAmb>2</tpAmb>"));
}

void TestPedidos::untouchedRequestIsAnEmptyRoot()
{
    const std::vector<std::pair<std::shared_ptr<IXMLNode>, QByteArray>> requests{
        {CriarDocumentoInutNFe(), "inutNFe"},         {CriarDocumentoEventoCancNFe(), "evento"},
        {CriarDocumentoEventoCCe(), "evento"},        {CriarDocumentoConsStatServ(), "consStatServ"},
        {CriarDocumentoConsReciNFe(), "consReciNFe"},
    };
    for (const auto &[root, name] : requests) {
        // Checked before SetEncoding, as the loop changes the same document it then saves.
        QCOMPARE(root->OwnerDocument()->Encoding(), QString());
        root->OwnerDocument()->SetEncoding("UTF-8");
        QCOMPARE(saved(root), declaration + "\n<" + name + " xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>\n");
    }
}

// A getter on a missing child returns an empty string but also adds the empty element, which the
// next save writes. Code that only wants to look at a request must therefore not call getters for
// optional elements before saving it.
void TestPedidos::readingAnAbsentElementWritesIt()
{
    auto evento = CriarDocumentoEventoCancNFe();
    evento->Get_infEvento()->Set_CNPJ("12345678000195");
    QCOMPARE(evento->Get_infEvento()->Get_CPF(), QString());
    // The returned node is ignored; the call alone adds the element, with its own namespace, after
    // infEvento.
    evento->Get_Signature();
    QVERIFY(saved(evento).contains("<infEvento><CNPJ>12345678000195</CNPJ><CPF/></infEvento>"
                                   "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></evento>"));
    // The built documents themselves never touch them.
    QVERIFY(!saved(eventoCancelamento()).contains("CPF"));
    QVERIFY(!saved(eventoCCe()).contains("Signature"));
}

QTEST_GUILESS_MAIN(TestPedidos)
#include "tst_pedidos.moc"
