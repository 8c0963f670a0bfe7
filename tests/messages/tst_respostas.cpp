// Reading the tax authority's replies through the message models: every public
// sample reply of a kind the program reads opens with its function, gives the
// values its callers read, and every element of it is reachable through the
// binding rows.

#include "messages/Mensagens.h"
#include "support/TestEnv.h"
#include "support/xml/BindingWalk.h"
#include "support/xml/ElementTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

const QString nfeNs = QString::fromLatin1(NFeNamespace);

// The text of the element at `path` below `element` (first match at each
// step), or an empty text when any step is absent: what a getter reads.
QString textAt(const ElementTree *element, const QStringList &path)
{
    for (const QString &step : path) {
        if (!element)
            return {};
        const ElementTree *next = nullptr;
        for (const ElementTree &child : element->children) {
            if (child.name == step) {
                next = &child;
                break;
            }
        }
        element = next;
    }
    return element ? element->text : QString();
}

QString attributeOf(const ElementTree *element, const QString &name)
{
    for (const auto &[attribute, value] : element->attributes) {
        if (attribute == name)
            return value;
    }
    return {};
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const XmlError &error) {
        return error.message();
    }
    return {};
}

QByteArray saved(const std::shared_ptr<IXMLNode> &node)
{
    const QByteArray xml = node->OwnerDocument()->SaveToXML();
    return xml.mid(xml.indexOf("?>") + 2).trimmed();
}

// Opens a reply of the given root with its function; returns the bound root.
std::shared_ptr<IXMLNode> abrir(const QString &root, const QString &file)
{
    if (root == "retConsStatServ")
        return AbrirDocumentoRetConsStatServ(file);
    if (root == "retEnviNFe")
        return AbrirDocumentoRetEnviNFe(file);
    if (root == "retConsReciNFe")
        return AbrirDocumentoRetConsReciNFe(file);
    if (root == "retInutNFe")
        return AbrirDocumentoRetInutNFe(file);
    if (root == "retEnvEvento")
        return AbrirDocumentoRetEnvEvento(file);
    qFatal("no reader for %s", qPrintable(root));
}

} // namespace

class TestRespostas : public QObject {
    Q_OBJECT

private slots:
    void everySampleReplyIsClassified();
    void sampleReplies_data();
    void sampleReplies();
    void authorisationReplyWithoutProtocol();
    void replyInsideTheResultWrapper();
    void receiptReplyLists();
    void eventReplyWithoutEvents();
    void readingAnAbsentElementAddsItToTheLoadedReplyOnly();
    void wrongRoots_data();
    void wrongRoots();
    void hostileReplies_data();
    void hostileReplies();
};

// Which reader opens each sample; a new sample must be classified here.
static const QList<QPair<QString, QString>> &sampleKinds()
{
    static const QList<QPair<QString, QString>> kinds{
        {"nfelib__response_cancela_documento.xml", "retEnvEvento"},
        {"nfelib__response_consulta_documento.xml", ""}, // retConsSitNFe: no reader
        {"nfelib__response_consulta_recibo.xml", "retConsReciNFe"},
        {"nfelib__response_envia_documento.xml", "retEnviNFe"},
        {"nfelib__response_status.xml", "retConsStatServ"},
        {"oca__retConsReciNFe_autorizada.xml", "retConsReciNFe"},
        {"oca__retConsReciNFe_uso_denegado.xml", "retConsReciNFe"},
        {"oca__retEnvEvento_nfe_cancelamento.xml", "retEnvEvento"},
        {"oca__retEnviNFe_denegada.xml", "retEnviNFe"},
        {"oca__retEnviNFe_rejeitada.xml", "retEnviNFe"},
        {"oca__retEnviNFe_servico_paralizado.xml", "retEnviNFe"},
        {"spednfe__docs_Cancelamento_block2.xml", "retEnvEvento"},
        {"spednfe__docs_CartaCorrecao_block2.xml", "retEnvEvento"},
        {"spednfe__response_inut_cnpj.xml", "retInutNFe"},
        {"spednfe__response_inut_cpf.xml", "retInutNFe"},
        {"spednfe__retEnviNFe.xml", "retEnviNFe"},
    };
    return kinds;
}

void TestRespostas::everySampleReplyIsClassified()
{
    VO_SKIP_WITHOUT_SHARED("samples/replies");
    const QStringList files = QDir(sharedPath("samples/replies")).entryList({"*.xml"}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const bool known = std::any_of(sampleKinds().begin(), sampleKinds().end(),
                                       [&](const auto &kind) { return kind.first == file; });
        QVERIFY2(known, qPrintable("unclassified sample reply " + file));
    }
}

void TestRespostas::sampleReplies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("root");
    // Elements of the sample that the tables do not have (a later layout's choice).
    QTest::addColumn<QStringList>("beyondTables");
    for (const auto &[file, root] : sampleKinds()) {
        if (root.isEmpty())
            continue;
        QStringList beyond;
        if (file == "spednfe__response_inut_cpf.xml")
            beyond << "retInutNFe/infInut[0]/CPF[0]: no binding row";
        QTest::newRow(qPrintable(file)) << file << root << beyond;
    }
}

void TestRespostas::sampleReplies()
{
    QFETCH(QString, file);
    QFETCH(QString, root);
    QFETCH(QStringList, beyondTables);
    VO_SKIP_WITHOUT_SHARED("samples/replies/" + file);
    const QString path = sharedPath("samples/replies/" + file);
    const ElementTree tree = parseElementTree(readAll(path));
    const ElementTree *reply = tree.find(root, nfeNs);
    QVERIFY(reply);

    // The values the callers read, through the named getters.
    if (root == "retConsStatServ") {
        auto ret = AbrirDocumentoRetConsStatServ(path);
        QCOMPARE(ret->Get_cStat(), textAt(reply, {"cStat"}));
        QCOMPARE(ret->Get_xMotivo(), textAt(reply, {"xMotivo"}));
        QVERIFY(!ret->Get_cStat().isEmpty());
    } else if (root == "retEnviNFe") {
        auto ret = AbrirDocumentoRetEnviNFe(path);
        QCOMPARE(ret->Get_tpAmb(), textAt(reply, {"tpAmb"}));
        QCOMPARE(ret->Get_cStat(), textAt(reply, {"cStat"}));
        QCOMPARE(ret->Get_xMotivo(), textAt(reply, {"xMotivo"}));
        QCOMPARE(ret->Get_dhRecbto(), textAt(reply, {"dhRecbto"}));
        QCOMPARE(ret->Get_infRec()->Get_nRec(), textAt(reply, {"infRec", "nRec"}));
        auto infProt = ret->Get_protNFe()->Get_infProt();
        QCOMPARE(infProt->Get_nProt(), textAt(reply, {"protNFe", "infProt", "nProt"}));
        QCOMPARE(infProt->Get_cStat(), textAt(reply, {"protNFe", "infProt", "cStat"}));
        QCOMPARE(infProt->Get_xMotivo(), textAt(reply, {"protNFe", "infProt", "xMotivo"}));
        QVERIFY(!ret->Get_cStat().isEmpty());
    } else if (root == "retConsReciNFe") {
        auto ret = AbrirDocumentoRetConsReciNFe(path);
        QCOMPARE(ret->Get_nRec(), textAt(reply, {"nRec"}));
        QCOMPARE(ret->Get_cStat(), textAt(reply, {"cStat"}));
        QCOMPARE(ret->Get_xMotivo(), textAt(reply, {"xMotivo"}));
        QCOMPARE(ret->Get_dhRecbto(), textAt(reply, {"dhRecbto"}));
        QVERIFY(ret->Get_protNFe()->Count() > 0);
        auto infProt = ret->Get_protNFe()->Get_Item(0)->Get_infProt();
        QCOMPARE(infProt->Get_dhRecbto(), textAt(reply, {"protNFe", "infProt", "dhRecbto"}));
        QCOMPARE(infProt->Get_nProt(), textAt(reply, {"protNFe", "infProt", "nProt"}));
        QCOMPARE(infProt->Get_cStat(), textAt(reply, {"protNFe", "infProt", "cStat"}));
        QCOMPARE(infProt->Get_xMotivo(), textAt(reply, {"protNFe", "infProt", "xMotivo"}));
        QVERIFY(!infProt->Get_cStat().isEmpty());
    } else if (root == "retInutNFe") {
        auto infInut = AbrirDocumentoRetInutNFe(path)->Get_infInut();
        QCOMPARE(infInut->Get_cStat(), textAt(reply, {"infInut", "cStat"}));
        QCOMPARE(infInut->Get_xMotivo(), textAt(reply, {"infInut", "xMotivo"}));
        QCOMPARE(infInut->Get_dhRecbto(), textAt(reply, {"infInut", "dhRecbto"}));
        QCOMPARE(infInut->Get_nProt(), textAt(reply, {"infInut", "nProt"}));
        QCOMPARE(infInut->Get_cStat(), QString("102"));
    } else if (root == "retEnvEvento") {
        auto ret = AbrirDocumentoRetEnvEvento(path);
        QCOMPARE(ret->Get_versao(), attributeOf(reply, "versao"));
        QCOMPARE(ret->Get_tpAmb(), textAt(reply, {"tpAmb"}));
        QCOMPARE(ret->Get_cStat(), textAt(reply, {"cStat"}));
        QCOMPARE(ret->Get_xMotivo(), textAt(reply, {"xMotivo"}));
        if (ret->Get_retEvento()->Count() > 0) {
            const ElementTree *event = reply->find("infEvento", nfeNs);
            auto infEvento = ret->Get_retEvento()->Get_Item(0)->Get_infEvento();
            QCOMPARE(infEvento->Get_Id(), attributeOf(event, "Id"));
            QCOMPARE(infEvento->Get_cStat(), textAt(event, {"cStat"}));
            QCOMPARE(infEvento->Get_xMotivo(), textAt(event, {"xMotivo"}));
            QCOMPARE(infEvento->Get_nSeqEvento(), textAt(event, {"nSeqEvento"}));
            QCOMPARE(infEvento->Get_dhRegEvento(), textAt(event, {"dhRegEvento"}));
            QCOMPARE(infEvento->Get_nProt(), textAt(event, {"nProt"}));
        }
    }

    // Every element and attribute of the reply through the binding rows, on a fresh copy.
    QStringList unreachable;
    const QStringList faults = walkThroughBindings(*reply, abrir(root, path), &unreachable);
    QCOMPARE(faults.join(QLatin1Char('\n')), beyondTables.join(QLatin1Char('\n')));
    QCOMPARE(unreachable, QStringList());
}

void TestRespostas::authorisationReplyWithoutProtocol()
{
    QTemporaryDir dir;
    const QString file =
        writeFile(dir, "ret.xml",
                  R"(<retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><cStat>103</cStat>)"
                  "<infRec><nRec>351000000000001</nRec></infRec></retEnviNFe>");
    auto ret = AbrirDocumentoRetEnviNFe(file);
    QCOMPARE(ret->Get_infRec()->Get_nRec(), QString("351000000000001"));
    QCOMPARE(ret->Get_protNFe()->Get_infProt()->Get_nProt(), QString());
    QCOMPARE(saved(ret),
             QByteArray(R"(<retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><cStat>103</cStat>)"
                        "<infRec><nRec>351000000000001</nRec></infRec><protNFe><infProt><nProt/></infProt>"
                        "</protNFe></retEnviNFe>"));
}

void TestRespostas::replyInsideTheResultWrapper()
{
    // The authorisation service's answer element as the SOAP client keeps it.
    QTemporaryDir dir;
    const QString file = writeFile(
        dir, "ret.xml",
        R"(<?xml version="1.0" encoding="utf-8"?><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4">)"
        R"(<retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><cStat>103</cStat>)"
        "<infRec><nRec>351000000000001</nRec></infRec></retEnviNFe></nfeResultMsg>");
    auto ret = AbrirDocumentoRetEnviNFe(file);
    QCOMPARE(ret->Get_cStat(), QString("103"));
    QCOMPARE(ret->Get_infRec()->Get_nRec(), QString("351000000000001"));
}

void TestRespostas::receiptReplyLists()
{
    QTemporaryDir dir;
    const QString two =
        writeFile(dir, "two.xml",
                  R"(<retConsReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><cStat>104</cStat>)"
                  "<protNFe><infProt><nProt>1</nProt><cStat>100</cStat></infProt></protNFe>"
                  "<protNFe><infProt><nProt>2</nProt><cStat>302</cStat></infProt></protNFe></retConsReciNFe>");
    auto ret = AbrirDocumentoRetConsReciNFe(two);
    QCOMPARE(ret->Get_protNFe()->Count(), 2);
    QCOMPARE(ret->Get_protNFe()->Get_Item(0)->Get_infProt()->Get_nProt(), QString("1"));
    QCOMPARE(ret->Get_protNFe()->Get_Item(1)->Get_infProt()->Get_cStat(), QString("302"));
    // cStat of the batch and of each protocol are read by their own bindings.
    QCOMPARE(ret->Get_cStat(), QString("104"));

    const QString inProcess = writeFile(dir, "none.xml",
                                        R"(<retConsReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                                        "<cStat>105</cStat></retConsReciNFe>");
    auto pending = AbrirDocumentoRetConsReciNFe(inProcess);
    QCOMPARE(pending->Get_protNFe()->Count(), 0);
    QCOMPARE(pending->ChildElementCount(), 1);
}

void TestRespostas::eventReplyWithoutEvents()
{
    VO_SKIP_WITHOUT_SHARED("samples/replies/nfelib__response_cancela_documento.xml");
    auto ret = AbrirDocumentoRetEnvEvento(sharedPath("samples/replies/nfelib__response_cancela_documento.xml"));
    QCOMPARE(ret->Get_cStat(), QString("215"));
    const int children = ret->ChildElementCount();
    QCOMPARE(ret->Get_retEvento()->Count(), 0);
    QCOMPARE(ret->ChildElementCount(), children);
    QCOMPARE(errorOf([&] { ret->Get_retEvento()->Get_Item(0); }), QString("A lista não tem a posição 0"));
}

void TestRespostas::readingAnAbsentElementAddsItToTheLoadedReplyOnly()
{
    VO_SKIP_WITHOUT_SHARED("samples/replies/oca__retEnvEvento_nfe_cancelamento.xml");
    const QString path = sharedPath("samples/replies/oca__retEnvEvento_nfe_cancelamento.xml");
    const QByteArray onDisk = readAll(path);
    auto infEvento = AbrirDocumentoRetEnvEvento(path)->Get_retEvento()->Get_Item(0)->Get_infEvento();
    const QString before = QString::fromUtf8(infEvento->XML());
    QVERIFY(!before.contains("emailDest"));
    QCOMPARE(infEvento->Get_emailDest(), QString());
    QVERIFY(QString::fromUtf8(infEvento->XML()).endsWith("<emailDest/></infEvento>"));
    QCOMPARE(readAll(path), onDisk);
}

void TestRespostas::wrongRoots_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("found");
    QTest::newRow("status reply without namespace")
        << "retConsStatServ" << QByteArray("<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>")
        << R"("retConsStatServ" sem namespace)";
    QTest::newRow("receipt reply in another namespace")
        << "retConsReciNFe" << QByteArray(R"(<retConsReciNFe xmlns="http://example.com/nfe"/>)")
        << R"("retConsReciNFe" do namespace "http://example.com/nfe")";
    QTest::newRow("voiding request given as reply")
        << "retInutNFe" << QByteArray(R"(<inutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"/>)")
        << R"("inutNFe" do namespace "http://www.portalfiscal.inf.br/nfe")";
    QTest::newRow("event reply without namespace")
        << "retEnvEvento" << QByteArray("<retEnvEvento versao=\"1.00\"/>") << R"("retEnvEvento" sem namespace)";
    QTest::newRow("envelope holding another reply")
        << "retEnviNFe"
        << QByteArray(R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body>)"
                      R"(<retConsStatServ xmlns="http://www.portalfiscal.inf.br/nfe"/></soap:Body></soap:Envelope>)")
        << R"("Envelope" do namespace "http://www.w3.org/2003/05/soap-envelope")";
    QTest::newRow("reply outside the envelope body")
        << "retEnviNFe"
        << QByteArray(R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Header>)"
                      R"(<retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe"/></soap:Header></soap:Envelope>)")
        << R"("Envelope" do namespace "http://www.w3.org/2003/05/soap-envelope")";
    QTest::newRow("request envelope followed by the response")
        << "retConsStatServ"
        << QByteArray(
               R"(<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body/></soap12:Envelope>)"
               "\r\n"
               R"(<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body>)"
               R"(<retConsStatServ xmlns="http://www.portalfiscal.inf.br/nfe"/></soap12:Body></soap12:Envelope>)")
        << QString();
}

void TestRespostas::wrongRoots()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, xml);
    QFETCH(QString, found);
    QTemporaryDir dir;
    const QString file = writeFile(dir, "reply.xml", xml);
    const QString error = errorOf([&] { abrir(root, file); });
    if (found.isEmpty()) {
        QVERIFY2(error.contains("não é um documento XML bem formado"), qPrintable(error));
        return;
    }
    QCOMPARE(error, QString(R"(O documento não é o esperado: o elemento raiz devia ser "%1" do namespace "%2" )"
                            "e é %3. Confira se é o arquivo certo.")
                        .arg(root, nfeNs, found));
}

// Replies come from outside: every reader refuses, with a message naming the
// cause, what no authority sends and what would let it read another element
// than the one the authority answered.
void TestRespostas::hostileReplies_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error"); // a part of the message
    const QByteArray soap12 = R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body>)";
    const QByteArray soapEnd = "</env:Body></env:Envelope>";
    const QByteArray entities = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>";
    const char *const roots[] = {"retConsStatServ", "retEnviNFe", "retConsReciNFe", "retInutNFe", "retEnvEvento"};
    for (const char *root : roots) {
        QTest::newRow(qPrintable(QString("DOCTYPE, %1").arg(root)))
            << QString(root)
            << entities + "<" + root +
                   " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"&d;\"><cStat>107</cStat></" + root + ">"
            << "DOCTYPE";
    }
    const QByteArray status = R"(<retConsStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                              "<cStat>107</cStat></retConsStatServ>";
    const QByteArray other = R"(<retConsStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                             "<cStat>108</cStat></retConsStatServ>";
    const QByteArray wrapper = R"(<nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">)";
    const QString notSupported = "O documento não é o esperado";
    QTest::newRow("namespace differing in letter case")
        << "retConsStatServ"
        << QByteArray(
               R"(<retConsStatServ xmlns="http://www.portalfiscal.inf.br/NFE"><cStat>107</cStat></retConsStatServ>)")
        << notSupported;
    QTest::newRow("bytes after a NUL following the root")
        << "retConsStatServ" << status + QByteArray(1, '\0') + other << "NUL";
    QTest::newRow("result wrapper of a foreign namespace")
        << "retConsStatServ"
        << "<nfeResultMsg xmlns=\"urn:outro\">" + status + "</nfeResultMsg>" << notSupported;
    QTest::newRow("result wrapper of another service in the envelope")
        << "retConsStatServ"
        << soap12 + R"(<nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4">)" + status +
               "</nfeResultMsg>" + soapEnd
        << notSupported;
    QTest::newRow("reply deeper than the wrapper")
        << "retConsStatServ" << soap12 + wrapper + "<x>" + status + "</x></nfeResultMsg>" + soapEnd << notSupported;
    QTest::newRow("reply inside an unknown element of the Body")
        << "retConsStatServ" << soap12 + "<x>" + status + "</x>" + soapEnd << notSupported;
    QTest::newRow("two replies in one Body")
        << "retConsStatServ" << soap12 + wrapper + status + "</nfeResultMsg>" + other + soapEnd << "ambíguo";
    QTest::newRow("two replies in the wrapper") << "retConsStatServ" << wrapper + status + other + "</nfeResultMsg>"
                                                << "ambíguo";
    QTest::newRow("a second reply hidden deeper")
        << "retConsStatServ" << soap12 + wrapper + status + "<x>" + other + "</x></nfeResultMsg>" + soapEnd
        << "ambíguo";
}

void TestRespostas::hostileReplies()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString file = writeFile(dir, "reply.xml", xml);
    const QString message = errorOf([&] { abrir(root, file); });
    QVERIFY2(message.contains(error), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestRespostas)
#include "tst_respostas.moc"
