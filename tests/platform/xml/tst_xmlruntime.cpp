// The binding runtime, exercised through the NF-e head classes: first-touch
// order, attributes, text, live lists, root check, safe loading and saving.

#include "nfe/NFe.h"
#include "platform/system/ArquivoRegular.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/TestEnv.h"
#include "support/xml/ElementTree.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

namespace {

// Saves the whole owning document, not just the subtree of the node given. A test may therefore
// pass a nested handle and still see the ancestors, which is why some checks compare the full text
// and others look for a fragment with contains.
QByteArray body(const std::shared_ptr<IXMLNode> &node)
{
    return node->OwnerDocument()->SaveToXML();
}

// The saved document without its declaration line.
QByteArray withoutDeclaration(const QByteArray &xml)
{
    // Needs a document that starts with a declaration: the cut is made two bytes after the first
    // "?>". The trim then takes off the line break after the declaration and the one at the end of
    // the document, so expected texts can be written without either.
    const int end = xml.indexOf("?>");
    return xml.mid(end + 2).trimmed();
}

// Gives the path back for use in the same expression. The QFile is local, so it is flushed and
// closed before the caller can open the path. A failure ends the run through qFatal, because
// QVERIFY returns without a value and cannot be used in a function that returns a QString.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Turns a thrown XmlError into its message so that a test can compare it. An empty result stands
// for "nothing was thrown", which success checks rely on. Exceptions of other types are not caught
// here and reach the test itself.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const XmlError &error) {
        return error.message();
    }
    return QString();
}

// Default namespace declaration: unprefixed elements written after it are in the NF-e namespace
// too, so the expected texts need no xmlns on infNFe, ide and the rest.
const QByteArray nfeOpen = R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)";

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows that the
// slot of the same name fetches by column name. Column names and types must agree between the two.
// The class holds no fields: each test builds or loads its own document, so tests can be added or
// moved freely. Error messages are compared in Portuguese, many of them word for word, so
// rewording one in the runtime means changing it here.
class TestXmlRuntime : public QObject {
    Q_OBJECT

private slots:
    void readingAnAbsentElementCreatesItAtTheEnd();
    void writtenOrderIsTheOrderOfFirstTouch();
    void attributesAreCreatedEmpty();
    void textOfAComplexElementFails();
    void textIsStoredRawAndEscapedOnSave();
    void builtElementsSaveAsWritten_data();
    void builtElementsSaveAsWritten();
    void walkOpensAndClosesEveryElementBelowInOrder();
    void aChildIsTheSameObjectEachTime();
    void listsAreLiveViews();
    void listIgnoresOtherElementsAndCountsOnlyItems();
    void listInsertDeleteRemoveClear();
    void listIndexOutOfBounds_data();
    void listIndexOutOfBounds();
    void choiceAlternativesAreNotGuarded();
    void rootCheck_data();
    void rootCheck();
    void loadFailuresNameTheFile();
    void loadingNeverExpandsEntitiesNorTouchesTheNetwork();
    void hostileInputIsRefused_data();
    void hostileInputIsRefused();
    void saveWritesUtf8WithoutIndentation();
    void saveGivesLibxml2sBytes_data();
    void saveGivesLibxml2sBytes();
    void saveToFileReplacesAndReportsFailure();
    void untouchedDocumentSavesTheSameTree();
    void aChildHandleKeepsTheDocumentAlive();
    void signatureBindsInTheSignatureNamespace();
    void signatureOfASignedDocumentIsFound();
    void transformsAreElementLists();
};

// The getters are not passive. Each step of the chain that finds no element appends one, so
// reading nNF from a new document leaves infNFe, ide and an empty nNF behind.
void TestXmlRuntime::readingAnAbsentElementCreatesItAtTheEnd()
{
    auto nfe = CriarDocumentoNFe();
    QCOMPARE(nfe->Get_infNFe()->Get_ide()->Get_nNF(), QString());
    QCOMPARE(withoutDeclaration(body(nfe)), nfeOpen + "<infNFe><ide><nNF/></ide></infNFe></NFe>");
    QCOMPARE(nfe->OwnerDocument()->Version(), QString("1.0"));
    // A new document declares no encoding until SetEncoding is called; see
    // saveWritesUtf8WithoutIndentation for the other case.
    QCOMPARE(nfe->OwnerDocument()->Encoding(), QString());
}

// The runtime does not reorder children to fit a schema. The caller fixes the order by what it
// touches first, so code that fills a document must touch the fields in the order it wants saved.
void TestXmlRuntime::writtenOrderIsTheOrderOfFirstTouch()
{
    auto nfe = CriarDocumentoNFe();
    auto ide = nfe->Get_infNFe()->Get_ide();
    ide->Set_natOp("VENDA");
    ide->Set_cUF("35");
    ide->Set_natOp("DEVOLUCAO"); // second write keeps the place of the first
    ide->Get_NFref()->Add()->Set_refNFe("1");
    ide->Set_mod("55"); // touched after the list item: goes after it
    QCOMPARE(withoutDeclaration(body(nfe)),
             nfeOpen + "<infNFe><ide><natOp>DEVOLUCAO</natOp><cUF>35</cUF><NFref><refNFe>1</refNFe></NFref>"
                       "<mod>55</mod></ide></infNFe></NFe>");
}

void TestXmlRuntime::attributesAreCreatedEmpty()
{
    // The root handle is a temporary that is gone after this statement. The document lives on
    // through infNFe, which aChildHandleKeepsTheDocumentAlive checks by itself.
    auto infNFe = CriarDocumentoNFe()->Get_infNFe();
    infNFe->Set_versao("");
    // Reading Id creates the attribute with an empty value, just as reading an element does. That
    // is why HasAttribute("Id") holds below without any write, and why Id is saved after versao.
    QCOMPARE(infNFe->Get_Id(), QString());
    QVERIFY(infNFe->HasAttribute("versao"));
    QVERIFY(infNFe->HasAttribute("Id"));
    QVERIFY(body(infNFe).contains(R"(<infNFe versao="" Id=""/>)"));
    infNFe->Set_Id("NFe35");
    QCOMPARE(infNFe->Get_Id(), QString("NFe35"));
    QCOMPARE(infNFe->Attribute("Id"), QString("NFe35"));
}

// Once ide has an element child, its content is no longer one text, so both reading and writing it
// as text throw. Refusing the write matters: accepting it would have to drop cUF or mix text with
// elements.
void TestXmlRuntime::textOfAComplexElementFails()
{
    auto infNFe = CriarDocumentoNFe()->Get_infNFe();
    infNFe->Get_ide()->Set_cUF("35");
    QCOMPARE(errorOf([&] { infNFe->Get_ide()->Text(); }), QString(R"(O elemento "ide" não contém um texto só)"));
    QCOMPARE(errorOf([&] { infNFe->Get_ide()->SetText("x"); }), QString(R"(O elemento "ide" não contém um texto só)"));
    // The leaf below ide still reads normally; the refusal concerns the element that has children.
    QCOMPARE(errorOf([&] { infNFe->Get_ide()->Get_cUF(); }), QString());
}

void TestXmlRuntime::textIsStoredRawAndEscapedOnSave()
{
    QTemporaryDir dir;
    auto ide = CriarDocumentoNFe()->Get_infNFe()->Get_ide();
    // The text ends in a literal "&amp;" on purpose. It must be saved as "&amp;amp;" and come back
    // as the same five characters; code that took it for an entity already escaped would give back
    // a bare "&".
    const QString text = QString::fromUtf8("Ação & <serviço> \"já\" 'x' &amp;");
    ide->Set_natOp(text);
    QCOMPARE(ide->Get_natOp(), text);
    const QString file = dir.filePath("nfe.xml");
    ide->OwnerDocument()->SaveToFile(file);
    QCOMPARE(AbrirDocumentoNFe(file)->Get_infNFe()->Get_ide()->Get_natOp(), text);
    // Non-ASCII letters are expected as UTF-8 bytes, not as character references, even though no
    // encoding was set on this document.
    QVERIFY(readAll(file).contains("A\xC3\xA7\xC3\xA3o &amp; &lt;servi\xC3\xA7o&gt;"));
}

// Elements made one after another, by the bindings' names and by names from
// texts of their own (made anew for each element, so one buffer may hold
// each of them in turn), save with their names and their texts escaped as
// libxml2 escapes them: short texts, texts past the dictionary's and past the
// stack buffer's lengths, non-ASCII and empty texts.
void TestXmlRuntime::builtElementsSaveAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("ASCII") << "VENDA" << QByteArray("VENDA");
    QTest::newRow("escapes") << "a & b < c > d \"e\" 'f' &amp;"
                             << QByteArray("a &amp; b &lt; c &gt; d \"e\" 'f' &amp;amp;");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Ação ñ € 𝄞") << QByteArray("Ação ñ € 𝄞");
    // An element given an empty text is expected as a start and an end tag, as in
    // "<natOp></natOp>", unlike the "<nNF/>" of an element that was merely read.
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("blank") << " " << QByteArray(" ");
    QTest::newRow("past the dictionary's length")
        << QString(70, QLatin1Char('x')) + "<&>" << QByteArray(70, 'x') + "&lt;&amp;&gt;";
    // Each U+00E9 takes two bytes in UTF-8, so 130 characters become 260 bytes. Code that sized a
    // buffer by characters instead of bytes would show up here.
    QTest::newRow("past the stack buffer, non-ASCII")
        << QString(130, QChar(0xE9)) + "&" << QString(130, QChar(0xE9)).toUtf8() + "&amp;";
    QTest::newRow("number") << "-123.4500" << QByteArray("-123.4500");
}

void TestXmlRuntime::builtElementsSaveAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    auto nfe = CriarDocumentoNFe();
    auto ide = nfe->Get_infNFe()->Get_ide();
    QByteArray expected;
    // The digit added to the text makes each element's content differ. With "VENDA" the first
    // round gives "<e0>VENDA0</e0>" and the second "<e1>VENDA1</e1>", so a name or text wrongly
    // kept from the round before is seen in the comparison.
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("e%1").arg(i);
        ide->ChildNode(name)->SetText(text + QString::number(i));
        expected += "<" + name.toUtf8() + ">" + saved + QByteArray::number(i) + "</" + name.toUtf8() + ">";
    }
    ide->Set_cUF(text);
    ide->Set_natOp(text);
    // Written after natOp, yet expected before it: a second write replaces the text of the
    // existing element and does not move it. The added "!" shows that the old text is gone.
    ide->Set_cUF(text + "!"); // written again in its place
    expected += "<cUF>" + saved + "!</cUF><natOp>" + saved + "</natOp>";
    QCOMPARE(withoutDeclaration(body(nfe)), nfeOpen + "<infNFe><ide>" + expected + "</ide></infNFe></NFe>");
}

// A pass over every value of a loaded document: each element below the one
// walked, in document order, with its namespace; a leaf's text is its text
// and CDATA joined, entities read, comments left out; nothing is created.
void TestXmlRuntime::walkOpensAndClosesEveryElementBelowInOrder()
{
    // natOp joins its parts in order: "A & ", then the CDATA "<B>", then a space and the decoded
    // é, then "!", with the comment and the processing instruction skipped. The line breaks and
    // indentation between elements must give no event.
    const QByteArray xml = nfeOpen + "<infNFe Id=\"x\">\n  <ide><cUF>35</cUF>"
                                     "<natOp>A &amp; <!-- no --><![CDATA[<B>]]> &#233;<?pi x?>!</natOp><vazio/></ide>\n"
                                     "  <o:outro xmlns:o=\"urn:outro\"><o:folha> t </o:folha></o:outro>\n"
                                     "  <det nItem=\"1\"><prod><cProd>1</cProd></prod></det></infNFe></NFe>";
    const auto document = TXMLDocument::LoadFromXML(xml, "doc.xml");
    const auto infNFe = document->DocumentElement()->FindChildNode("infNFe");
    QVERIFY(infNFe);
    // Records each call as one string, so that order, nesting, namespace and text are all checked
    // by a single list comparison.
    class Registro final : public XmlElementWalker {
    public:
        void Open(QStringView name, QStringView ns) override
        {
            events << QStringLiteral("<%1 %2>").arg(name, ns.isEmpty() ? QStringLiteral("-") : ns.toString());
        }
        void Close(bool leaf, const QString &text) override
        {
            // For an element with children the text is put after the slash. An expected bare "/"
            // therefore also checks that Close gets an empty text there, and not the indentation
            // between the children.
            events << (leaf ? QStringLiteral("leaf \"%1\"").arg(text) : QStringLiteral("/") + text);
        }
        QStringList events;
    } walk;
    infNFe->WalkElements(walk);
    const QString nfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // infNFe itself is missing from the list, since the walk reports what lies below its start.
    // The empty element vazio counts as a leaf with an empty text, and the last two entries close
    // prod and det.
    const QStringList expected = {QStringLiteral("<ide %1>").arg(nfe),
                                  QStringLiteral("<cUF %1>").arg(nfe),
                                  "leaf \"35\"",
                                  QStringLiteral("<natOp %1>").arg(nfe),
                                  QString::fromUtf8("leaf \"A & <B> \xC3\xA9!\""),
                                  QStringLiteral("<vazio %1>").arg(nfe),
                                  "leaf \"\"",
                                  "/",
                                  "<outro urn:outro>",
                                  "<folha urn:outro>",
                                  "leaf \" t \"",
                                  "/",
                                  QStringLiteral("<det %1>").arg(nfe),
                                  QStringLiteral("<prod %1>").arg(nfe),
                                  QStringLiteral("<cProd %1>").arg(nfe),
                                  "leaf \"1\"",
                                  "/",
                                  "/"};
    QCOMPARE(walk.events, expected);
    // A leaf walked gives nothing; the document is as it was.
    Registro folha;
    infNFe->FindChildNode("ide")->FindChildNode("cUF")->WalkElements(folha);
    QVERIFY(folha.events.isEmpty());
    // Compared with a fresh load of the same bytes, so an element or attribute created by either
    // walk or by the lookups before them would make the two differ.
    QCOMPARE(document->SaveToXML(), TXMLDocument::LoadFromXML(xml, "doc.xml")->SaveToXML());
}

void TestXmlRuntime::aChildIsTheSameObjectEachTime()
{
    auto nfe = CriarDocumentoNFe();
    auto first = nfe->Get_infNFe()->Get_ide();
    auto second = nfe->Get_infNFe()->Get_ide();
    // first is still held while second is fetched, so equal addresses mean one shared object and
    // not memory used again after a release.
    QCOMPARE(first.get(), second.get());
    QCOMPARE(nfe->Get_infNFe()->Get_ide()->Get_NFref().get(), first->Get_NFref().get());
    // The generic lookup returns the bound object, not a plain one.
    QVERIFY(std::dynamic_pointer_cast<IXMLIde>(nfe->Get_infNFe()->ChildNode("ide")));
    // The cast to IXMLNode comes before the comparison so that both sides are pointers of the same
    // type; the typed and the generic access must lead to one object.
    QCOMPARE(std::dynamic_pointer_cast<IXMLNode>(first).get(), nfe->Get_infNFe()->ChildNode("ide").get());
}

void TestXmlRuntime::listsAreLiveViews()
{
    auto ide = CriarDocumentoNFe()->Get_infNFe()->Get_ide();
    auto list = ide->Get_NFref();
    QCOMPARE(list->Count(), 0);
    QCOMPARE(ide->ChildElementCount(), 0); // the list getter creates nothing
    // An item made through the generic node API is seen at once, and so is its removal.
    auto generic = ide->ChildNode("NFref");
    QCOMPARE(list->Count(), 1);
    // Remove returns the position the item had in the list, here 0, or -1 when the item is not in
    // it, as listInsertDeleteRemoveClear checks.
    QCOMPARE(list->Remove(generic), 0);
    QCOMPARE(list->Count(), 0);
    auto item = list->Add();
    item->Set_refNFe("A");
    QCOMPARE(ide->Get_NFref()->Count(), 1);
    // Items added through the generic node API are items of the same list.
    ide->ChildNode("cUF")->SetText("35");
    QCOMPARE(list->Count(), 1);
    QCOMPARE(list->Get_Item(0).get(), item.get());
    QCOMPARE(list->Nodes(0).get(), std::dynamic_pointer_cast<IXMLNode>(item).get());
}

void TestXmlRuntime::listIgnoresOtherElementsAndCountsOnlyItems()
{
    QTemporaryDir dir;
    // The two NFref are separated by mod, so the list has to gather items that are not neighbours:
    // item 1 is the fourth child of ide.
    const QString file = writeFile(dir, "nfe.xml",
                                   nfeOpen + "<infNFe><ide><cUF>35</cUF><NFref><refNFe>A</refNFe></NFref><mod>55</mod>"
                                             "<NFref><refNFe>B</refNFe></NFref></ide></infNFe></NFe>");
    auto ide = AbrirDocumentoNFe(file)->Get_infNFe()->Get_ide();
    QCOMPARE(ide->Get_NFref()->Count(), 2);
    QCOMPARE(ide->Get_NFref()->Get_Item(1)->Get_refNFe(), QString("B"));
    // New items go after every existing child; a later first touch goes after them.
    ide->Get_NFref()->Add()->Set_refNFe("C");
    ide->Get_NFref()->Add()->Set_refNFe("D");
    ide->Set_tpNF("1");
    QVERIFY(body(ide).contains("<mod>55</mod><NFref><refNFe>B</refNFe></NFref><NFref><refNFe>C</refNFe></NFref>"
                               "<NFref><refNFe>D</refNFe></NFref><tpNF>1</tpNF></ide>"));
}

void TestXmlRuntime::listInsertDeleteRemoveClear()
{
    auto ide = CriarDocumentoNFe()->Get_infNFe()->Get_ide();
    ide->Set_cUF("35");
    auto list = ide->Get_NFref();
    list->Add()->Set_refNFe("B");
    // Positions count all child nodes: 0 is before cUF, 2 (the number of nodes) is at the end.
    list->Insert(0)->Set_refNFe("A");
    // After Insert(0) ide holds three nodes, A, cUF and B, so position 3 is now the end and C goes
    // after B.
    list->Insert(3)->Set_refNFe("C");
    QCOMPARE(withoutDeclaration(body(ide)),
             nfeOpen + "<infNFe><ide><NFref><refNFe>A</refNFe></NFref><cUF>35</cUF><NFref><refNFe>B</refNFe></NFref>"
                       "<NFref><refNFe>C</refNFe></NFref></ide></infNFe></NFe>");
    // Get_Item counts the list's items, while Insert counts child nodes. B is item 1 although cUF
    // stands between A and B, which makes it node 2. Do not pass a position from one to the other
    // when ide has other children.
    QCOMPARE(list->Get_Item(1)->Get_refNFe(), QString("B"));

    auto itemB = list->Get_Item(1);
    // Delete takes an item position like Get_Item, so this removes A and leaves B and C. B then
    // becomes item 0, the value Remove returns next.
    list->Delete(0);
    QCOMPARE(list->Count(), 2);
    QCOMPARE(list->Remove(itemB), 0);
    QCOMPARE(list->Remove(itemB), -1);
    QCOMPARE(itemB->Get_refNFe(), QString("B")); // a removed item's handle stays usable
    QCOMPARE(list->Count(), 1);
    list->Add();
    // Clear takes out C and the item just added but leaves cUF, because it removes the list's
    // items and not all children of the parent.
    list->Clear();
    QCOMPARE(list->Count(), 0);
    QCOMPARE(withoutDeclaration(body(ide)), nfeOpen + "<infNFe><ide><cUF>35</cUF></ide></infNFe></NFe>");
}

void TestXmlRuntime::listIndexOutOfBounds_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");
    QTest::newRow("item past the end") << "item" << 2;
    QTest::newRow("negative item") << "item" << -1;
    QTest::newRow("delete past the end") << "delete" << 2;
    // ide holds cUF and two NFref, three nodes, so 0 to 3 are valid places to insert and 4 is the
    // first refused. The other operations count the two items, so for them 2 is already out of
    // bounds.
    QTest::newRow("insert past the child nodes") << "insert" << 4;
    QTest::newRow("node past the end") << "node" << 2;
}

void TestXmlRuntime::listIndexOutOfBounds()
{
    QFETCH(QString, operation);
    QFETCH(int, index);
    auto ide = CriarDocumentoNFe()->Get_infNFe()->Get_ide();
    ide->Set_cUF("35");
    ide->Get_NFref()->Add();
    ide->Get_NFref()->Add();
    auto list = ide->Get_NFref();
    const QString error = errorOf([&] {
        if (operation == "item")
            list->Get_Item(index);
        else if (operation == "delete")
            list->Delete(index);
        else if (operation == "insert")
            list->Insert(index);
        else
            list->Nodes(index);
    });
    QCOMPARE(error, QString("A lista não tem a posição %1").arg(index));
    // A refused operation must leave the list as it was; an Insert that added its element before
    // checking the position would give 3 here.
    QCOMPARE(list->Count(), 2);
}

// Both refNFe and refNF may be set under one NFref, and both are saved. The binding does not
// remove or refuse the other alternative, so keeping to one of them is up to the calling code.
void TestXmlRuntime::choiceAlternativesAreNotGuarded()
{
    auto ref = CriarDocumentoNFe()->Get_infNFe()->Get_ide()->Get_NFref()->Add();
    ref->Set_refNFe("35170000000000000000550010000000011000000010");
    ref->Get_refNF()->Set_cUF("35");
    QVERIFY(body(ref).contains("<NFref><refNFe>35170000000000000000550010000000011000000010</refNFe>"
                               "<refNF><cUF>35</cUF></refNF></NFref>"));
}

void TestXmlRuntime::rootCheck_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error"); // empty: opens
    QTest::newRow("NFe") << QByteArray(nfeOpen + "<infNFe/></NFe>") << QString();
    // Namespaces are compared character by character, so a difference in case alone is enough to
    // refuse the file. The message quotes the namespace found as it was written, which lets the
    // user see the difference.
    QTest::newRow("namespace differs only in case")
        << QByteArray(R"(<NFe xmlns="HTTP://www.PortalFiscal.inf.br/NFE"><infNFe/></NFe>)")
        << QString(
               R"(O documento não é o esperado: o elemento raiz devia ser "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" )"
               R"(e é "NFe" do namespace "HTTP://www.PortalFiscal.inf.br/NFE". Confira se é o arquivo certo.)");
    QTest::newRow("distribution file holding two NFe")
        << QByteArray(R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)" + nfeOpen +
                      "<infNFe/></NFe>" + nfeOpen + "<infNFe/></NFe><protNFe/></nfeProc>")
        << QString(R"(O documento tem o elemento "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" mais de uma )"
                   "vez e foi recusado por ser ambíguo: um documento traz um só. Confira se é o arquivo certo.");
    // The prefix plays no part: the root is recognised by its local name and its namespace. It has
    // no infNFe, so rootCheck also makes the runtime create one below a prefixed root.
    QTest::newRow("prefixed NFe") << QByteArray(R"(<n:NFe xmlns:n="http://www.portalfiscal.inf.br/nfe"/>)")
                                  << QString();
    // An NFe wrapped in another root is accepted when there is exactly one. With two, the row
    // above expects a refusal instead of a silent choice of the first; with none, the last row
    // expects the error to name the wrapper.
    QTest::newRow("distribution file") << QByteArray(
                                              R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)" +
                                              nfeOpen + "<infNFe/></NFe><protNFe/></nfeProc>")
                                       << QString();
    QTest::newRow("no namespace")
        << QByteArray("<NFe><infNFe/></NFe>")
        << QString(
               R"(O documento não é o esperado: o elemento raiz devia ser "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" )"
               R"(e é "NFe" sem namespace. Confira se é o arquivo certo.)");
    QTest::newRow("other namespace")
        << QByteArray(R"(<NFe xmlns="http://example.com/nfe"/>)")
        << QString(
               R"(O documento não é o esperado: o elemento raiz devia ser "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" )"
               R"(e é "NFe" do namespace "http://example.com/nfe". Confira se é o arquivo certo.)");
    QTest::newRow("another document")
        << QByteArray(R"(<retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"/>)")
        << QString(
               R"(O documento não é o esperado: o elemento raiz devia ser "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" )"
               R"(e é "retEnviNFe" do namespace "http://www.portalfiscal.inf.br/nfe". Confira se é o arquivo certo.)");
    QTest::newRow("distribution file without NFe")
        << QByteArray(R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe"><protNFe/></nfeProc>)")
        << QString(
               R"(O documento não é o esperado: o elemento raiz devia ser "NFe" do namespace "http://www.portalfiscal.inf.br/nfe" )"
               R"(e é "nfeProc" do namespace "http://www.portalfiscal.inf.br/nfe". Confira se é o arquivo certo.)");
}

void TestXmlRuntime::rootCheck()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString file = writeFile(dir, "doc.xml", xml);
    std::shared_ptr<IXMLTNFe> nfe;
    // Compared for equality and not with contains, so an empty expected error requires that
    // opening did not throw, and nfe is set whenever the block below runs.
    QCOMPARE(errorOf([&] { nfe = AbrirDocumentoNFe(file); }), error);
    if (error.isEmpty()) {
        // For the wrapped document this shows that the handle is the inner NFe and not the nfeProc
        // root.
        QCOMPARE(nfe->LocalName(), QString("NFe"));
        nfe->Get_infNFe()->Set_versao("4.00");
        QVERIFY(body(nfe).contains(R"(versao="4.00")"));
    }
}

void TestXmlRuntime::loadFailuresNameTheFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.xml");
    QVERIFY(errorOf([&] { AbrirDocumentoNFe(missing); }).contains(missing));
    // infNFe is never closed, so the parser must fail. The message has to carry both the path and
    // the reason, since a user opening many files needs to know which one failed.
    const QString broken = writeFile(dir, "broken.xml", nfeOpen + "<infNFe></NFe>");
    const QString error = errorOf([&] { AbrirDocumentoNFe(broken); });
    QVERIFY2(error.contains(broken) && error.contains("não é um documento XML bem formado"), qPrintable(error));
    const QString empty = writeFile(dir, "empty.xml", QByteArray());
    QVERIFY(!errorOf([&] { AbrirDocumentoNFe(empty); }).isEmpty());
}

void TestXmlRuntime::loadingNeverExpandsEntitiesNorTouchesTheNetwork()
{
    QTcpServer server;
    // No port is given, so the system picks a free one and the URLs below are built from it. The
    // server answers nothing; a pending connection is all the test looks for.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    QTemporaryDir dir;
    const QString secret = writeFile(dir, "secret.txt", "TOP-SECRET");
    // Four separate ways to make a parser fetch something: the external DTD, an entity on a local
    // file, an entity on the server and a parameter entity used inside the DTD itself. The two
    // general entities are also referenced from element texts, so they would be expanded if they
    // were allowed.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE NFe SYSTEM \"" + url +
                           "/nfe.dtd\" [\n"
                           "<!ENTITY local SYSTEM \"file://" +
                           QFile::encodeName(secret) +
                           "\">\n"
                           "<!ENTITY remote SYSTEM \"" +
                           url +
                           "/entity\">\n"
                           "<!ENTITY % dtd SYSTEM \"" +
                           url +
                           "/param.dtd\"> %dtd;\n"
                           "]>\n" +
                           nfeOpen + "<infNFe><ide><natOp>&local;</natOp><xJust>&remote;</xJust></ide></infNFe></NFe>";
    const QString file = writeFile(dir, "xxe.xml", xml);

    // Refused as a whole: the file is never read, nothing is fetched.
    const QString error = errorOf([&] { AbrirDocumentoNFe(file); });
    QVERIFY2(error.contains("DOCTYPE") && error.contains(file), qPrintable(error));
    QVERIFY(!error.contains("TOP-SECRET"));
    // Lets the event loop run, without which the server would not notice a connection and the
    // check below would pass for the wrong reason.
    QTest::qWait(200);
    QVERIFY2(!server.hasPendingConnections(), "opening a document connected to a server");
}

// What a hostile or mistaken path may hand the reader; each is refused at
// once with a message naming the cause, instead of hanging, exhausting memory
// or reading something else than the document.
void TestXmlRuntime::hostileInputIsRefused_data()
{
    QTest::addColumn<QString>("kind"); // "bytes", "fifo", "device", "folder", "oversized"
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error"); // a part of the message
    const QByteArray nfe = nfeOpen + "<infNFe versao=\"4.00\"/></NFe>";
    // Each level multiplies by eight: the attribute would read as 10 * 8^5 characters.
    const QByteArray entities = "<!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
    // By the definitions above, b reads as 80 characters, c as 640, d as 5120, e as 40960 and f as
    // 327680, from a file of a few hundred bytes. The row expects the refusal to come from the
    // DOCTYPE, before any value is read.
    QTest::newRow("entities expanded on each attribute read")
        << "bytes" << entities + nfeOpen + "<infNFe versao=\"&f;\"/></NFe>"
        << "DOCTYPE";
    QTest::newRow("DOCTYPE without entities") << "bytes"
                                              << "<!DOCTYPE NFe SYSTEM \"nfe.dtd\">" + nfe << "DOCTYPE";
    // The NUL is added as a QByteArray of length one because a string literal would end at it. A
    // reader that treated the content as a C string would stop there, see a complete document and
    // miss what follows.
    QTest::newRow("bytes after a NUL following the root") << "bytes" << nfe + QByteArray(1, '\0') + "<NFe/>"
                                                          << "NUL";
    QTest::newRow("element after the root") << "bytes" << nfe + "<NFe/>"
                                            << "não é um documento XML bem formado";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here, so the kind of file has to be checked without waiting on it.
    QTest::newRow("FIFO") << "fifo" << QByteArray() << "não é um arquivo comum";
    // This device gives zero bytes without end, so a loop reading up to the end of the file would
    // not finish.
    QTest::newRow("/dev/zero") << "device" << QByteArray() << "não é um arquivo comum";
    QTest::newRow("folder") << "folder" << QByteArray() << "não é um arquivo comum";
    QTest::newRow("larger than any document") << "oversized" << QByteArray() << "limite";
}

void TestXmlRuntime::hostileInputIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString file = dir.filePath("doc.xml");
    if (kind == "bytes") {
        writeFile(dir, "doc.xml", xml);
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    } else if (kind == "device") {
        file = "/dev/zero";
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("doc.xml"));
    } else {
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The file starts with a well-formed document, and the resize then makes it one byte
        // larger than the limit. The expected word "limite" shows that the size caused the refusal
        // and not the zero bytes that fill the rest.
        QVERIFY(big.write(nfeOpen + "<infNFe/></NFe>") > 0);
        QVERIFY(big.resize(qint64(TamanhoMaximoDocumento) + 1)); // sparse: nothing is written
    }
    const QString nfeError = errorOf([&] { AbrirDocumentoNFe(file); });
    // Both parts are needed: the cause, so that the right check is known to have fired, and the
    // path, so that the user can find the file.
    QVERIFY2(nfeError.contains(error) && nfeError.contains(file), qPrintable(nfeError));
}

void TestXmlRuntime::saveWritesUtf8WithoutIndentation()
{
    auto nfe = CriarDocumentoNFe();
    // Puts the encoding into the declaration, which a new document leaves out.
    nfe->OwnerDocument()->SetEncoding("UTF-8");
    auto ide = nfe->Get_infNFe()->Get_ide();
    ide->Set_cUF("35");
    ide->Set_natOp(QString::fromUtf8("Remessa de mercadoria em consignação"));
    const QByteArray xml = body(nfe);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(withoutDeclaration(xml),
             nfeOpen + "<infNFe><ide><cUF>35</cUF><natOp>Remessa de mercadoria em consigna\xC3\xA7\xC3\xA3o</natOp>"
                       "</ide></infNFe></NFe>");
    QCOMPARE(xml.count('\n'), 2); // after the declaration and at the end only
}

// The document is written by the runtime itself when it holds only elements,
// attributes and text, by libxml2 otherwise: either way the bytes are the
// ones libxml2 gives for the same tree.
void TestXmlRuntime::saveGivesLibxml2sBytes_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Line break, carriage return and tab appear as character references inside the attribute
    // because a parser turns the raw characters into spaces there. A writer that put them out raw
    // would change the value on the next load.
    QTest::newRow("escapes in text and attributes")
        << QByteArray("<r a=\"x&amp;y&lt;&gt;&quot;&#10;&#13;&#9;'\xC3\xA9\" b=\"\"><t>a&amp;b&lt;c&gt;d&#13;e\n"
                      "\xC3\xA9 ]]&gt; \"q\" 'a'</t><e/><e></e></r>");
    // Covers a default namespace replaced further down, a prefix bound again to another URI,
    // attributes with and without a prefix, and the built-in xml prefix declared explicitly.
    QTest::newRow("namespaces and prefixes")
        << QByteArray("<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><s xmlns=\"urn:b\"><t/></s><p:q p:at=\"1\" at=\"2\">"
                      "<p:w xmlns:p=\"urn:other\"/></p:q><x xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" "
                      "xml:lang=\"pt\"/></r>");
    QTest::newRow("standalone, other version") << QByteArray("<?xml version=\"1.1\" standalone=\"yes\"?><r>1</r>");
    QTest::newRow("standalone no") << QByteArray("<?xml version=\"1.0\" standalone=\"no\"?><r/>");
    // The single bytes E9 and E7 are é and ç in Latin-1. The expected bytes are dumped as UTF-8,
    // so the declared input encoding must not carry over to the saved file.
    QTest::newRow("declared Latin-1") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">\xE7</r>");
    QTest::newRow("comment") << QByteArray("<r><!-- c --><t>x</t></r>");
    QTest::newRow("comment after the root") << QByteArray("<r/><!-- c -->");
    QTest::newRow("CDATA") << QByteArray("<r><![CDATA[a<b&]]></r>");
    QTest::newRow("processing instruction") << QByteArray("<?pi x?><r/>");
    QTest::newRow("whitespace between elements") << QByteArray("<r>\n  <t> a </t>\r\n</r>");
    // Larger than the file writer's buffer, so that it is written in several parts.
    QByteArray grande = "<r>";
    // Each element takes roughly 30 to 37 bytes, so 20000 of them make about 700 kB. The number in
    // both the attribute and the text differs from one element to the next, so a part lost,
    // repeated or swapped at a buffer border cannot go unseen.
    for (int i = 0; i < 20000; ++i)
        grande += "<t n=\"" + QByteArray::number(i) + "\">texto &amp; \xC3\xA9 " + QByteArray::number(i) + "</t>";
    QTest::newRow("beyond one write buffer") << grande + "</r>";
    // The same content with one comment at the end, which sends it through libxml2, so both ways
    // of writing are tried with a large document.
    QTest::newRow("comment, beyond one write buffer") << grande + "<!-- c --></r>";
}

void TestXmlRuntime::saveGivesLibxml2sBytes()
{
    QFETCH(QByteArray, xml);
    // The expected bytes come from libxml2 called directly on the same input, not from a stored
    // text, so the comparison holds for whichever libxml2 the tests are linked with.
    xmlDoc *parsed = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    QVERIFY(parsed);
    xmlChar *dumped = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(parsed, &dumped, &size, "UTF-8");
    // Copies the bytes with their length before xmlFree releases the buffer. The buffer and the
    // parsed tree are both owned by this test and must each be freed.
    const QByteArray expected(reinterpret_cast<const char *>(dumped), size);
    xmlFree(dumped);
    xmlFreeDoc(parsed);
    const auto document = TXMLDocument::LoadFromXML(xml, "doc.xml");
    QCOMPARE(document->SaveToXML(), expected);
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.xml");
    // Saved to a file as well as to memory: the two must give the same bytes, and the large rows
    // exist mainly for this one.
    document->SaveToFile(file);
    QCOMPARE(readAll(file), expected);
}

void TestXmlRuntime::saveToFileReplacesAndReportsFailure()
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "nfe.xml", "old content that is longer than the new document ...........");
    auto nfe = CriarDocumentoNFe();
    nfe->Get_infNFe()->Set_versao("4.00");
    nfe->OwnerDocument()->SaveToFile(file);
    QCOMPARE(readAll(file), nfe->OwnerDocument()->SaveToXML());
    const QString unwritable = dir.filePath("missing-folder/nfe.xml");
    QVERIFY(errorOf([&] { nfe->OwnerDocument()->SaveToFile(unwritable); }).contains(unwritable));

    // A disk that fills up half-way through: an error naming the file, and
    // the file as it was.
    for (int i = 0; i < 5000; ++i)
        nfe->Get_infNFe()->Get_det()->Add()->Get_prod()->Set_xProd(QString("Produto %1").arg(i));
    // The file still has the short document saved earlier, since the products exist just in memory
    // so far. That is the content which must survive the failed save.
    const QByteArray before = readAll(file);
    QString error;
    {
        LimiteTamanhoArquivo limite(100 * 1024);
        error = errorOf([&] { nfe->OwnerDocument()->SaveToFile(file); });
    }
    QVERIFY2(error.contains(file), qPrintable(error));
    QCOMPARE(readAll(file), before);
    // Nothing besides the document may remain in the folder, so a partly written helper file has
    // to be cleaned up when the save fails.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"nfe.xml"}));
}

void TestXmlRuntime::untouchedDocumentSavesTheSameTree()
{
    const QString sample = "samples/nfe/nfelib__26180875335849000115550010000016871192213331-nfe.xml";
    VO_SKIP_WITHOUT_SHARED(sample);
    const QByteArray original = readAll(sharedPath(sample));
    auto nfe = AbrirDocumentoNFe(sharedPath(sample));
    // The list getter creates no element, so asking for references in a document that has none is
    // harmless; a plain element getter would have added one and the trees would differ.
    QCOMPARE(nfe->Get_infNFe()->Get_ide()->Get_NFref()->Count(), 0);
    // Trees are compared instead of bytes, so differences in how the markup is written do not
    // count.
    const QString difference = treeDifference(parseElementTree(original), parseElementTree(body(nfe)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestXmlRuntime::aChildHandleKeepsTheDocumentAlive()
{
    std::shared_ptr<IXMLIde> ide;
    {
        auto nfe = CriarDocumentoNFe();
        ide = nfe->Get_infNFe()->Get_ide();
    }
    ide->Set_cUF("35");
    auto root = ide->OwnerDocument()->DocumentElement();
    // Going up through the generic API must give the bound classes too, both for the root here and
    // for infNFe below.
    QVERIFY(std::dynamic_pointer_cast<IXMLTNFe>(root));
    QCOMPARE(ide->ParentNode()->LocalName(), QString("infNFe"));
    QVERIFY(std::dynamic_pointer_cast<IXMLInfNFe>(ide->ParentNode()));
    // The root reports a null parent instead of the document, which gives loops that climb through
    // ParentNode a place to stop.
    QVERIFY(!root->ParentNode());
}

void TestXmlRuntime::signatureBindsInTheSignatureNamespace()
{
    auto nfe = CriarDocumentoNFe();
    nfe->Get_infNFe()->Set_Id("NFe1");
    auto reference = nfe->Get_Signature()->Get_SignedInfo()->Get_Reference();
    reference->Set_URI("#NFe1");
    reference->Set_DigestValue("abc=");
    // Signature carries its own xmlns, and SignedInfo, Reference and DigestValue inherit it, so
    // the declaration must appear once. Signature comes after infNFe because infNFe was touched
    // first.
    QCOMPARE(withoutDeclaration(body(nfe)),
             nfeOpen +
                 "<infNFe Id=\"NFe1\"/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                 "<Reference URI=\"#NFe1\"><DigestValue>abc=</DigestValue></Reference></SignedInfo></Signature></NFe>");
    QCOMPARE(nfe->Get_Signature()->NamespaceURI(), QString(XmlDsigNamespace));
    QCOMPARE(reference->NamespaceURI(), QString(XmlDsigNamespace));
}

void TestXmlRuntime::signatureOfASignedDocumentIsFound()
{
    const QString sample = "samples/nfe/oca__41170706117473000150550010000463201612756527-procNFe.xml";
    VO_SKIP_WITHOUT_SHARED(sample);
    auto nfe = AbrirDocumentoNFe(sharedPath(sample));
    const int children = nfe->ChildElementCount();
    auto signature = nfe->Get_Signature();
    // The count is taken before and after the getter: had the lookup missed the existing
    // Signature, for instance by searching in the NF-e namespace, it would have created a second
    // one and the count would have grown.
    QCOMPARE(nfe->ChildElementCount(), children);
    const QString id = nfe->Get_infNFe()->Get_Id();
    // The reference points to the signed element by "#" followed by its Id, so this checks that
    // both values were read from the right places.
    QCOMPARE(signature->Get_SignedInfo()->Get_Reference()->Get_URI(), "#" + id);
    QCOMPARE(signature->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Count(), 2);
    QCOMPARE(signature->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Get_Item(0)->Get_Algorithm(),
             QString("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    QVERIFY(!signature->Get_SignatureValue()->Text().isEmpty());
    QVERIFY(!signature->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate().isEmpty());
    // Reading changed nothing that a save would show.
    const QString difference =
        treeDifference(parseElementTree(readAll(sharedPath(sample))), parseElementTree(body(nfe)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestXmlRuntime::transformsAreElementLists()
{
    // Transforms is an element and a list in one: its items are its own Transform children, unlike
    // NFref, whose items sit among the other children of ide.
    auto transforms = CriarDocumentoNFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms();
    QCOMPARE(transforms->Count(), 0);
    transforms->Add()->Set_Algorithm("first");
    transforms->Add()->Set_Algorithm("second");
    QCOMPARE(transforms->Count(), 2);
    QCOMPARE(transforms->Get_Item(1)->Get_Algorithm(), QString("second"));
    auto transform = transforms->Get_Item(0);
    // Transform is in turn a list, here of plain texts. Adding "abc" creates an XPath child with
    // that text, and Get_Item returns the text itself instead of a node.
    transform->Add("abc");
    QCOMPARE(transform->Count(), 1);
    QCOMPARE(transform->Get_Item(0), QString("abc"));
    QCOMPARE(transform->Get_Algorithm(), QString("first"));
    transform->Set_Algorithm("changed");
    // Algorithm is an attribute, so changing it does not affect the items that Count reports.
    QCOMPARE(transform->Count(), 1);
    QVERIFY(body(transform).contains(
        R"(<Transforms><Transform Algorithm="changed"><XPath>abc</XPath></Transform><Transform Algorithm="second"/></Transforms>)"));
    QCOMPARE(errorOf([&] { transforms->Get_Item(2); }), QString("A lista não tem a posição 2"));
}

// Starts a QCoreApplication without a GUI, which the event loop in the network test needs. The moc
// output is included below because a Q_OBJECT class defined in a .cpp file has no header for moc
// to process.
QTEST_GUILESS_MAIN(TestXmlRuntime)
#include "tst_xmlruntime.moc"
