// The public sample NF-e documents read through the model: each opens with
// AbrirDocumentoNFe (bare or inside its distribution file), every element and
// attribute is reachable through the binding rows with the value of the file,
// the values the program's callers read come out of the named getters, and
// saving an opened document gives the same element tree.

#include "nfe/NFe.h"
#include "support/TestEnv.h"
#include "support/xml/BindingWalk.h"
#include "support/xml/ElementTree.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// Compared with the ns of parsed elements, so a root called NFe in another namespace does not
// count as an NF-e.
const QString nfeNs = QString::fromLatin1(NFeNamespace);

// Elements of later layout revisions that the model does not carry, as
// "parent/element". A sample may hold them; they stay in the document and are
// saved with it, but no row reaches them.
const QStringList foraDoModelo{
    "ide/indIntermed", "infNFe/infRespTec", "detPag/xPag",     "ide/gCompraGov", "imposto/IS",
    "imposto/IBSCBS",  "total/ISTot",       "total/IBSCBSTot", "total/vNFTot",
};

// Picks a direct child by local name, without looking at its namespace. Occurrences count from 0:
// with occurrence 1 the first match fails the test but lowers the counter to 0, and the second
// match is returned. A child of another name leaves the counter alone, because && stops before the
// decrement. The pointer refers into the parent's children, so the tree must outlive it.
const ElementTree *filho(const ElementTree *element, const QString &name, int occurrence = 0)
{
    // Null in gives null out, which lets callers nest calls and test the result once at the end.
    if (!element)
        return nullptr;
    for (const ElementTree &child : element->children) {
        if (child.name == name && occurrence-- == 0)
            return &child;
    }
    return nullptr;
}

// The value at `path` below `element`: steps "name" or "name#n" (the n-th of
// that name), then the text, or "@attribute" as the last step. Empty when a
// step is absent, as a getter reads it.
QString valorEm(const ElementTree *element, const QString &path)
{
    // For "infNFe/det#1/prod/cProd" the steps go to infNFe, its second det, that det's prod and
    // its cProd, whose text is returned. A missing step makes element null, and the remaining
    // steps carry the null along.
    for (const QString &step : path.split('/')) {
        // An attribute ends the walk whatever follows it, since both outcomes return from here.
        if (step.startsWith('@')) {
            // This branch reads the element directly instead of going through filho, so it needs
            // its own null check.
            if (!element)
                return {};
            for (const auto &[name, value] : element->attributes) {
                if (name == step.mid(1))
                    return value;
            }
            return {};
        }
        // "det#2" splits into "det" and "2"; a plain "ide" gives a single part and means
        // occurrence 0.
        const QStringList parts = step.split('#');
        element = filho(element, parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 0);
    }
    return element ? element->text : QString();
}

// Counts the direct children called name under the element at path. Steps take the same "name#n"
// form as in valorEm, but attributes are not handled. An empty path counts under element itself,
// because empty parts are skipped.
int quantos(const ElementTree *element, const QString &path, const QString &name)
{
    for (const QString &step : path.split('/', Qt::SkipEmptyParts)) {
        const QStringList parts = step.split('#');
        element = filho(element, parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 0);
    }
    // A missing parent counts as 0, which is what the model's list must report for it as well.
    if (!element)
        return 0;
    return int(std::count_if(element->children.begin(), element->children.end(),
                             [&](const ElementTree &child) { return child.name == name; }));
}

using Leituras = QList<QPair<QString, QString>>;

// The ICMS alternative present in the file, read through its own getter: origin and situation code.
void lerICMS(const std::shared_ptr<IXMLICMS> &icms, const QString &alternative, const QString &path, Leituras &out)
{
    // Adds two readings under the alternative's path. The code's element name is a parameter
    // because the ICMSSN groups carry CSOSN where the others carry CST.
    auto par = [&](const QString &orig, const QString &code, const QString &codeName) {
        out << qMakePair(path + "/" + alternative + "/orig", orig)
            << qMakePair(path + "/" + alternative + "/" + codeName, code);
    };
    // The getters are wrapped in functions so that building the table calls none of them: reading
    // an absent alternative would add it to the document. Just the one looked up below runs.
    const QHash<QString, std::function<void()>> alternatives{
        {"ICMS00", [&] { par(icms->Get_ICMS00()->Get_orig(), icms->Get_ICMS00()->Get_CST(), "CST"); }},
        {"ICMS10", [&] { par(icms->Get_ICMS10()->Get_orig(), icms->Get_ICMS10()->Get_CST(), "CST"); }},
        {"ICMS20", [&] { par(icms->Get_ICMS20()->Get_orig(), icms->Get_ICMS20()->Get_CST(), "CST"); }},
        {"ICMS30", [&] { par(icms->Get_ICMS30()->Get_orig(), icms->Get_ICMS30()->Get_CST(), "CST"); }},
        {"ICMS40", [&] { par(icms->Get_ICMS40()->Get_orig(), icms->Get_ICMS40()->Get_CST(), "CST"); }},
        {"ICMS51", [&] { par(icms->Get_ICMS51()->Get_orig(), icms->Get_ICMS51()->Get_CST(), "CST"); }},
        {"ICMS60", [&] { par(icms->Get_ICMS60()->Get_orig(), icms->Get_ICMS60()->Get_CST(), "CST"); }},
        {"ICMS70", [&] { par(icms->Get_ICMS70()->Get_orig(), icms->Get_ICMS70()->Get_CST(), "CST"); }},
        {"ICMS90", [&] { par(icms->Get_ICMS90()->Get_orig(), icms->Get_ICMS90()->Get_CST(), "CST"); }},
        {"ICMSPart", [&] { par(icms->Get_ICMSPart()->Get_orig(), icms->Get_ICMSPart()->Get_CST(), "CST"); }},
        {"ICMSST", [&] { par(icms->Get_ICMSST()->Get_orig(), icms->Get_ICMSST()->Get_CST(), "CST"); }},
        {"ICMSSN101", [&] { par(icms->Get_ICMSSN101()->Get_orig(), icms->Get_ICMSSN101()->Get_CSOSN(), "CSOSN"); }},
        {"ICMSSN102", [&] { par(icms->Get_ICMSSN102()->Get_orig(), icms->Get_ICMSSN102()->Get_CSOSN(), "CSOSN"); }},
        {"ICMSSN201", [&] { par(icms->Get_ICMSSN201()->Get_orig(), icms->Get_ICMSSN201()->Get_CSOSN(), "CSOSN"); }},
        {"ICMSSN202", [&] { par(icms->Get_ICMSSN202()->Get_orig(), icms->Get_ICMSSN202()->Get_CSOSN(), "CSOSN"); }},
        {"ICMSSN500", [&] { par(icms->Get_ICMSSN500()->Get_orig(), icms->Get_ICMSSN500()->Get_CSOSN(), "CSOSN"); }},
        {"ICMSSN900", [&] { par(icms->Get_ICMSSN900()->Get_orig(), icms->Get_ICMSSN900()->Get_CSOSN(), "CSOSN"); }},
    };
    // An alternative missing from the table still yields a reading, under the path of the group
    // itself. Its text in the file will not be "<no getter>", so the comparison fails and names
    // the path instead of passing over the group.
    if (auto it = alternatives.find(alternative); it != alternatives.end())
        (*it)();
    else
        out << qMakePair(path + "/" + alternative, QString("<no getter>"));
}

// What the program's callers read (DANFE, XML import, signing), through the named getters.
Leituras leiturasNomeadas(const std::shared_ptr<IXMLTNFe> &nfe, const ElementTree &tree)
{
    // Each reading pairs a path, relative to the NFe element, with the value the model gave. The
    // path must be one esperado understands: a valorEm path, or "count <parent path> <child name>"
    // for the size of a list.
    Leituras out;
    auto inf = nfe->Get_infNFe();
    out << qMakePair(QString("infNFe/@Id"), inf->Get_Id()) << qMakePair(QString("infNFe/@versao"), inf->Get_versao());
    auto ide = inf->Get_ide();
    out << qMakePair(QString("infNFe/ide/cUF"), ide->Get_cUF())
        << qMakePair(QString("infNFe/ide/natOp"), ide->Get_natOp())
        << qMakePair(QString("infNFe/ide/mod"), ide->Get_mod())
        << qMakePair(QString("infNFe/ide/serie"), ide->Get_serie())
        << qMakePair(QString("infNFe/ide/nNF"), ide->Get_nNF())
        << qMakePair(QString("infNFe/ide/dhEmi"), ide->Get_dhEmi())
        << qMakePair(QString("infNFe/ide/tpNF"), ide->Get_tpNF())
        << qMakePair(QString("infNFe/ide/tpAmb"), ide->Get_tpAmb());

    // The variable cannot be called emit like the element: Qt defines emit as a macro that expands
    // to nothing.
    auto emitente = inf->Get_emit();
    out << qMakePair(QString("infNFe/emit/CNPJ"), emitente->Get_CNPJ())
        << qMakePair(QString("infNFe/emit/xNome"), emitente->Get_xNome())
        << qMakePair(QString("infNFe/emit/IE"), emitente->Get_IE())
        << qMakePair(QString("infNFe/emit/CRT"), emitente->Get_CRT())
        << qMakePair(QString("infNFe/emit/enderEmit/xLgr"), emitente->Get_enderEmit()->Get_xLgr())
        << qMakePair(QString("infNFe/emit/enderEmit/xMun"), emitente->Get_enderEmit()->Get_xMun())
        << qMakePair(QString("infNFe/emit/enderEmit/CEP"), emitente->Get_enderEmit()->Get_CEP());
    // A group or field the file lacks reads as empty on both sides, so optional parts need no
    // branch here.
    auto dest = inf->Get_dest();
    out << qMakePair(QString("infNFe/dest/xNome"), dest->Get_xNome())
        << qMakePair(QString("infNFe/dest/indIEDest"), dest->Get_indIEDest())
        << qMakePair(QString("infNFe/dest/enderDest/xLgr"), dest->Get_enderDest()->Get_xLgr())
        << qMakePair(QString("infNFe/dest/enderDest/UF"), dest->Get_enderDest()->Get_UF());

    // The tree is the whole file, so infNFe lies one level below the root in a bare NF-e and two
    // levels below it in a distribution file.
    const ElementTree *infTree = tree.find("infNFe", nfeNs);
    auto dets = inf->Get_det();
    // The loop below runs to the model's own count, so items the model lost would go unread;
    // comparing the count with the file's reveals them.
    out << qMakePair(QString("count infNFe det"), QString::number(dets->Count()));
    for (int i = 0; i < dets->Count(); ++i) {
        // The index is the position from 0, matching both Get_Item and filho. It is unrelated to
        // nItem, which is read as a plain value.
        const QString det = QStringLiteral("infNFe/det#%1").arg(i);
        auto item = dets->Get_Item(i);
        auto prod = item->Get_prod();
        out << qMakePair(det + "/@nItem", item->Get_nItem()) << qMakePair(det + "/prod/cProd", prod->Get_cProd())
            << qMakePair(det + "/prod/xProd", prod->Get_xProd()) << qMakePair(det + "/prod/NCM", prod->Get_NCM())
            << qMakePair(det + "/prod/CFOP", prod->Get_CFOP()) << qMakePair(det + "/prod/qCom", prod->Get_qCom())
            << qMakePair(det + "/prod/vUnCom", prod->Get_vUnCom()) << qMakePair(det + "/prod/vProd", prod->Get_vProd());
        // The file, not the model, tells which alternative is present, as asking the model for
        // each would add the absent ones. An item without ICMS gives null here through the nested
        // calls.
        const ElementTree *icmsTree = filho(filho(filho(infTree, "det", i), "imposto"), "ICMS");
        // The emptiness test must come before front(), which is undefined on an empty list. The
        // first child's name is taken as the alternative.
        if (icmsTree && !icmsTree->children.empty())
            lerICMS(item->Get_imposto()->Get_ICMS(), icmsTree->children.front().name, det + "/imposto/ICMS", out);
        auto dis = prod->Get_DI();
        // For the second DI of the first item the count path becomes "count infNFe/det#0/prod/DI#1
        // adi": the parent path, a space, then the name to count.
        for (int d = 0; d < dis->Count(); ++d)
            out << qMakePair(det + QStringLiteral("/prod/DI#%1/nDI").arg(d), dis->Get_Item(d)->Get_nDI())
                << qMakePair(QStringLiteral("count %1/prod/DI#%2 adi").arg(det).arg(d),
                             QString::number(dis->Get_Item(d)->Get_adi()->Count()));
    }

    auto tot = inf->Get_total()->Get_ICMSTot();
    out << qMakePair(QString("infNFe/total/ICMSTot/vBC"), tot->Get_vBC())
        << qMakePair(QString("infNFe/total/ICMSTot/vICMS"), tot->Get_vICMS())
        << qMakePair(QString("infNFe/total/ICMSTot/vST"), tot->Get_vST())
        << qMakePair(QString("infNFe/total/ICMSTot/vProd"), tot->Get_vProd())
        << qMakePair(QString("infNFe/total/ICMSTot/vIPI"), tot->Get_vIPI())
        << qMakePair(QString("infNFe/total/ICMSTot/vNF"), tot->Get_vNF());

    auto transp = inf->Get_transp();
    out << qMakePair(QString("infNFe/transp/modFrete"), transp->Get_modFrete())
        << qMakePair(QString("infNFe/transp/transporta/xNome"), transp->Get_transporta()->Get_xNome())
        << qMakePair(QString("infNFe/transp/veicTransp/placa"), transp->Get_veicTransp()->Get_placa())
        << qMakePair(QString("count infNFe/transp vol"), QString::number(transp->Get_vol()->Count()));
    // Get_Item(0) is read just when the list has an item. The paths below say "vol" without an
    // index, which valorEm takes as occurrence 0, the same volume.
    if (transp->Get_vol()->Count() > 0) {
        auto vol = transp->Get_vol()->Get_Item(0);
        out << qMakePair(QString("infNFe/transp/vol/qVol"), vol->Get_qVol())
            << qMakePair(QString("infNFe/transp/vol/esp"), vol->Get_esp())
            << qMakePair(QString("infNFe/transp/vol/pesoL"), vol->Get_pesoL())
            << qMakePair(QString("infNFe/transp/vol/pesoB"), vol->Get_pesoB());
    }

    auto cobr = inf->Get_cobr();
    out << qMakePair(QString("infNFe/cobr/fat/nFat"), cobr->Get_fat()->Get_nFat())
        << qMakePair(QString("infNFe/cobr/fat/vLiq"), cobr->Get_fat()->Get_vLiq())
        << qMakePair(QString("count infNFe/cobr dup"), QString::number(cobr->Get_dup()->Count()));
    // An invoice without installments has no dup, so the loop adds nothing and the count above is
    // compared with 0.
    for (int i = 0; i < cobr->Get_dup()->Count(); ++i)
        out << qMakePair(QStringLiteral("infNFe/cobr/dup#%1/dVenc").arg(i), cobr->Get_dup()->Get_Item(i)->Get_dVenc())
            << qMakePair(QStringLiteral("infNFe/cobr/dup#%1/vDup").arg(i), cobr->Get_dup()->Get_Item(i)->Get_vDup());
    auto pag = inf->Get_pag();
    out << qMakePair(QString("count infNFe/pag detPag"), QString::number(pag->Get_detPag()->Count()));
    if (pag->Get_detPag()->Count() > 0)
        out << qMakePair(QString("infNFe/pag/detPag/tPag"), pag->Get_detPag()->Get_Item(0)->Get_tPag())
            << qMakePair(QString("infNFe/pag/detPag/vPag"), pag->Get_detPag()->Get_Item(0)->Get_vPag());

    // infNFeSupl is a sibling of infNFe, so it is read from nfe and its path starts at its own
    // name.
    out << qMakePair(QString("infNFe/infAdic/infAdFisco"), inf->Get_infAdic()->Get_infAdFisco())
        << qMakePair(QString("infNFe/infAdic/infCpl"), inf->Get_infAdic()->Get_infCpl())
        << qMakePair(QString("infNFe/exporta/UFSaidaPais"), inf->Get_exporta()->Get_UFSaidaPais())
        << qMakePair(QString("infNFeSupl/qrCode"), nfe->Get_infNFeSupl()->Get_qrCode());
    return out;
}

// Looks up in the file what a reading should have given, as text, so that counts and values
// compare alike.
QString esperado(const ElementTree &nfeTree, const QString &path)
{
    if (path.startsWith("count ")) {
        // The prefix "count " is six characters long. "count infNFe/pag detPag" leaves
        // "infNFe/pag" and "detPag"; this split relies on paths holding no spaces.
        const QStringList parts = path.mid(6).split(' ');
        return QString::number(quantos(&nfeTree, parts.at(0), parts.at(1)));
    }
    return valorEm(&nfeTree, path);
}

} // namespace

// Runs one test per sample file. Qt Test calls amostras_data first to build the rows, then
// amostras once for each row.
class TestNFeAmostras : public QObject {
    Q_OBJECT

private slots:
    void amostras_data();
    void amostras();
};

void TestNFeAmostras::amostras_data()
{
    QTest::addColumn<QString>("arquivo");
    const QString folder = sharedPath("samples/nfe");
    // Without the samples folder a single row with no file name is added, and amostras passes it
    // to the skip macro, so the run shows a named entry.
    if (folder.isEmpty()) {
        QTest::newRow("sem amostras") << QString();
        return;
    }
    // Sorting by name keeps the row order stable, and using the file name as the row's tag lets
    // one sample be run or found by name.
    for (const QString &file : QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(file)) << file;
}

void TestNFeAmostras::amostras()
{
    QFETCH(QString, arquivo);
    VO_SKIP_WITHOUT_SHARED("samples/nfe/" + arquivo);
    const QString path = sharedPath("samples/nfe/" + arquivo);
    // Parsed straight from the file's bytes without the model, this tree is the reference for the
    // comparisons below.
    const ElementTree file = parseElementTree(readAll(path));

    // Only a bare NF-e or a distribution file opens; a batch (enviNFe) is refused by name.
    if (file.ns != nfeNs || (file.name != "NFe" && file.name != "nfeProc")) {
        // If the call throws nothing, error stays empty and the check below fails, so a wrongly
        // accepted document is caught too.
        QString error;
        try {
            AbrirDocumentoNFe(path);
        } catch (const XmlError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains("O documento não é o esperado") && error.contains('"' + file.name + '"'),
                 qPrintable(error));
        return;
    }
    // Points into file, which must stay alive and unchanged while nfeTree is used.
    const ElementTree *nfeTree = file.find("NFe", nfeNs);
    QVERIFY(nfeTree);

    // Saving an opened, untouched document gives the file's element tree (wrapper included).
    auto untouched = AbrirDocumentoNFe(path);
    // Even from a distribution file the handle returned is the NFe element; the wrapper is reached
    // through OwnerDocument, which is what gets saved and compared.
    QCOMPARE(untouched->LocalName(), QString("NFe"));
    QCOMPARE(treeDifference(file, parseElementTree(untouched->OwnerDocument()->SaveToXML())), QString());

    // Every element and attribute is reachable through the rows, with the file's value.
    QStringList unreachable;
    const QStringList faults = walkThroughBindings(*nfeTree, untouched, &unreachable);
    QStringList unexpected;
    // Matches item positions such as "[2]", which are removed so that one entry of foraDoModelo
    // covers every item.
    static const QRegularExpression index(QStringLiteral("\\[\\d+\\]"));
    for (const QString &fault : faults) {
        // A fault "infNFe/det[2]/imposto/IBSCBS: no binding row" is cut at its first colon and
        // loses its index, giving "infNFe/det/imposto/IBSCBS". That ends with "/imposto/IBSCBS", a
        // listed element, so it is tolerated.
        const QString plain = fault.section(':', 0, 0).remove(index);
        // Both conditions are needed: a listed element with any other kind of fault is still
        // reported. The slash put before the entry keeps it from matching the tail of a longer
        // parent name.
        const bool beyond = fault.endsWith(": no binding row") &&
                            std::any_of(foraDoModelo.begin(), foraDoModelo.end(),
                                        [&](const QString &known) { return plain.endsWith('/' + known); });
        if (!beyond)
            unexpected << fault;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    // Reading what is there adds nothing.
    QCOMPARE(treeDifference(file, parseElementTree(untouched->OwnerDocument()->SaveToXML())), QString());

    // The values the callers read, through the named getters (on a copy of its own:
    // reading an absent element adds it).
    for (const auto &[where, read] : leiturasNomeadas(AbrirDocumentoNFe(path), file))
        QVERIFY2(
            read == esperado(*nfeTree, where),
            qPrintable(QStringLiteral("%1: read \"%2\", file has \"%3\"").arg(where, read, esperado(*nfeTree, where))));

    // A saved copy opens again with the same tree.
    QTemporaryDir dir;
    // The copy lives in a temporary directory that is removed when dir goes out of scope, so the
    // shared samples are not written to.
    const QString copy = dir.filePath("copia.xml");
    untouched->OwnerDocument()->SaveToFile(copy);
    QCOMPARE(treeDifference(file, parseElementTree(AbrirDocumentoNFe(copy)->OwnerDocument()->SaveToXML())), QString());
}

// Supplies a main with a core application and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestNFeAmostras)
#include "tst_nfeamostras.moc"
