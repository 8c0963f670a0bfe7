// NF-e files imported into invoices on a real database: the public samples
// (every stored column against the file's own value, read with an
// independent parser; a second import registers nothing; the invoice
// generated and signed again is a valid NF-e), a small document of our own
// for the item values, the parties' matching and the product question, and
// hostile files that must leave the database as it was.

#include "importacao/ImportacaoNFe.h"
#include "platform/db/DbError.h"
#include "support/certs/TestCerts.h"
#include "support/xml/ElementTree.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/geracao/CenarioGeracao.h"
#include "transmission/geracao/GerarXmlNFe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString nfeNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Path below the shared folder, resolved by sharedPath(); the tests that need the schema skip when
// it is not there.
const QString Xsd = QStringLiteral("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");

// ---- the oracle: the file read with Qt's stream reader

const ElementTree *filho(const ElementTree *e, const QString &nome)
{
    if (!e)
        return nullptr;
    // The children are taken by reference, so the address returned points into the tree itself and
    // is good for as long as the tree lives. The first child of the name wins.
    for (const ElementTree &c : e->children)
        if (c.name == nome)
            return &c;
    return nullptr;
}

// Follows a slash-separated path from e, taking the first child of each name. filho() answers null
// for null, so a missing step makes the whole path null and callers need no checks in between:
// em(det, "imposto/IPI/IPITrib") is null for an item without IPI.
const ElementTree *em(const ElementTree *e, const QString &caminho)
{
    for (const QString &passo : caminho.split(QLatin1Char('/')))
        e = filho(e, passo);
    return e;
}

// An absent element and an empty one both give an empty text, so a caller that must tell them
// apart has to use em(). The column comparisons below rely on this: a blank column equals an
// element the file does not have.
QString valor(const ElementTree *e, const QString &caminho)
{
    const ElementTree *x = em(e, caminho);
    return x ? x->text : QString();
}

// Keeps document order, which the item comparisons depend on, and gives no elements for a null
// parent. The pointers lead into the tree, so the tree must outlive the vector.
std::vector<const ElementTree *> todos(const ElementTree *e, const QString &nome)
{
    std::vector<const ElementTree *> r;
    if (e)
        for (const ElementTree &c : e->children)
            if (c.name == nome)
                r.push_back(&c);
    return r;
}

// The one group under a tax element (its first child).
QString grupo(const ElementTree *det, const QString &imposto)
{
    // Under ICMS, PIS and COFINS the first child is the group, such as ICMS00 or PISAliq. IPI can
    // have cEnq before its group, so IPITrib and IPINT are looked up by name elsewhere and not
    // through this function.
    const ElementTree *t = em(det, QStringLiteral("imposto/") + imposto);
    return t && !t->children.empty() ? t->children.front().name : QString();
}

// An absent amount counts as zero, so a stored 0 agrees with an element the file left out. A text
// that is no number becomes -999999, far from real amounts, so that a comparison with a proper
// value fails and prints both texts.
Decimal dec(const QString &t)
{
    return t.isEmpty() ? Decimal() : Decimal::parseXml(t).value_or(Decimal::fromInt(-999999));
}

// The situation codes the item form offers, by tax (ICMS, IPI, PIS, COFINS).
using Situacoes = QHash<QString, QSet<QString>>;
// Reads from the scenario's database which codes are enabled, one query for each of the four
// taxes; the tax's name is also the name of the column that marks it. list() joins the trimmed
// codes with "|", so a result of "00|10" becomes two entries of the set.
Situacoes situacoesEmitidas(BancoGeracao &b)
{
    Situacoes s;
    for (const QString imposto : {"ICMS", "IPI", "PIS", "COFINS"})
        for (const QString &c :
             b.valor("select list(trim(COD_ST), '|') from SITUACAO_TRIBUTARIA where ENABLED = 1 and " + imposto +
                     " = 1")
                 .split('|'))
            s[imposto].insert(c);
    return s;
}

// The group's situation code (CST or CSOSN).
QString situacao(const ElementTree *det, const QString &imposto)
{
    // With no group under the tax, grupo() is empty, the path ends in an empty step and g is null,
    // which makes the code empty too. CST is the code of the normal regime and CSOSN that of the
    // simple national, so the second is read when the first is missing.
    const ElementTree *g = em(det, "imposto/" + imposto + "/" + grupo(det, imposto));
    return valor(g, "CST").isEmpty() ? valor(g, "CSOSN") : valor(g, "CST");
}

// Does the file's item carry only the groups the import takes, with codes the program emits?
bool itemAceito(const ElementTree *det, const Situacoes &emitidas)
{
    // Each of these three taxes must carry a code the program emits. The groups are looked at
    // further down, and both conditions have to hold.
    for (const QString imposto : {"ICMS", "PIS", "COFINS"})
        if (!emitidas.value(imposto).contains(situacao(det, imposto)))
            return false;
    // IPI is optional: an item without either group passes, while one that has a group needs an
    // emitted code in it.
    for (const char *ipiGrupo : {"imposto/IPI/IPITrib", "imposto/IPI/IPINT"})
        if (const ElementTree *ipi = em(det, ipiGrupo); ipi && !emitidas.value("IPI").contains(valor(ipi, "CST")))
            return false;
    // A known code is not enough; the group that carries it must also be one the import reads.
    // ICMS40, for example, is not in the set, and tests below use it to have items left out.
    static const QSet<QString> icms = {"ICMS00", "ICMS10", "ICMSSN101", "ICMSSN102", "ICMSSN900", "ICMSSN202"};
    const ElementTree *prod = filho(det, "prod");
    // Fields an item cannot do without; an empty element is treated like a missing one.
    for (const char *obrigatorio : {"cProd", "xProd", "NCM", "uCom", "CFOP"})
        if (valor(prod, obrigatorio).isEmpty())
            return false;
    // A quantity of zero, or none at all, leaves the item out.
    if (dec(valor(prod, "qCom")).isZero())
        return false;
    return icms.contains(grupo(det, "ICMS")) && QSet<QString>{"PISAliq", "PISOutr"}.contains(grupo(det, "PIS")) &&
           QSet<QString>{"COFINSAliq", "COFINSOutr"}.contains(grupo(det, "COFINS"));
}

// The access key of infNFe's Id.
QString atributoId(const ElementTree *inf)
{
    // Id is "NFe" followed by the key, so mid(3) leaves the digits that chNFe of a protocol must
    // repeat. Without an Id the answer is empty.
    for (const auto &a : inf->attributes)
        if (a.first == "Id")
            return a.second.mid(3);
    return {};
}

// dd/mm/yyyy hh:nn:ss of the file's date-time, as the database reads it back.
QString dataHoraBanco(const QString &t)
{
    // "2026-04-10T09:30:00-03:00" becomes "10/04/2026 09:30:00": the parts are cut by position and
    // the time zone is dropped, because the invoice is expected to keep the file's local time. An
    // empty text stays empty, as a blank column reads.
    return t.isEmpty() ? QString() : t.mid(8, 2) + "/" + t.mid(5, 2) + "/" + t.left(4) + " " + t.mid(11, 8);
}

// ---- the NF-e generated from an imported invoice against the file

// What the invoice does not carry, so that the NF-e generated from it
// differs from the file there: one line per element (an item's under
// "det/"), a group standing for everything under it.
const char *const NaoLevados[] = {
    // made again by the program for its own NF-e
    "ide/tpAmb",   // the settings' environment
    "ide/procEmi", // this program emits
    "ide/verProc",
    // kept neither by the invoice nor by its NF-e
    "ide/dhCont", "ide/xJust", // contingency entry: the invoice's own when it is sent
    "ide/indIntermed", "ide/gCompraGov", "emit/IEST", "dest/ISUF", "dest/IM",
    "dest/idEstrangeiro", // the document of a foreign recipient
    "retirada", "entrega", "infRespTec", "exporta", "compra", "cana", "infIntermed", "agropecuario", "det/infAdProd",
    "det/impostoDevol", "det/obsItem", "det/prod/DI", "det/prod/detExport", "det/prod/rastro", "det/prod/xPed",
    "det/prod/nItemPed", "det/prod/nFCI", "det/prod/indEscala", "det/prod/CNPJFab", "det/prod/cBenef",
    "det/prod/EXTIPI", "det/prod/NVE", "det/prod/veicProd", "det/prod/med", "det/prod/arma", "det/prod/comb",
    "det/prod/nRECOPI", "det/prod/cEANTrib", "det/prod/uTrib", "det/prod/qTrib",
    "det/prod/vUnTrib", // the invoice's are the commercial ones
    "det/imposto/ICMSUFDest", "det/imposto/II", "det/imposto/ISSQN", "det/imposto/PISST", "det/imposto/COFINSST",
    "det/imposto/IBSCBS", "det/imposto/IS", "det/imposto/ICMS/ICMS00/pFCP", "det/imposto/ICMS/ICMS00/vFCP",
    "det/imposto/ICMS/ICMS10/vBCFCP", "det/imposto/ICMS/ICMS10/pFCP", "det/imposto/ICMS/ICMS10/vFCP",
    "det/imposto/ICMS/ICMS10/vBCFCPST", "det/imposto/ICMS/ICMS10/pFCPST", "det/imposto/ICMS/ICMS10/vFCPST",
    "det/imposto/ICMS/ICMS10/vICMSSTDeson", "det/imposto/ICMS/ICMS10/motDesICMSST",
    "det/imposto/ICMS/ICMSSN202/vBCFCPST", "det/imposto/ICMS/ICMSSN202/pFCPST", "det/imposto/ICMS/ICMSSN202/vFCPST",
    "det/imposto/ICMS/ICMSSN900/pRedBC", "det/imposto/ICMS/ICMSSN900/pCredSN", "det/imposto/ICMS/ICMSSN900/vCredICMSSN",
    "det/imposto/IPI/CNPJProd", "det/imposto/IPI/cSelo", "det/imposto/IPI/qSelo", "det/imposto/IPI/IPITrib/qUnid",
    "det/imposto/IPI/IPITrib/vUnid", "det/imposto/PIS/PISOutr/qBCProd", "det/imposto/PIS/PISOutr/vAliqProd",
    "det/imposto/COFINS/COFINSOutr/qBCProd", "det/imposto/COFINS/COFINSOutr/vAliqProd", "total/ICMSTot/vFCPUFDest",
    "total/ICMSTot/vICMSUFDest", "total/ICMSTot/vICMSUFRemet", // of ICMSUFDest
    "total/ICMSTot/vII",                                       // of II
    "total/ICMSTot/vFCP", "total/ICMSTot/vFCPST", "total/ICMSTot/vFCPSTRet", "total/ICMSTot/vICMSDeson",
    "total/ICMSTot/vIPIDevol", "total/ICMSTot/qBCMono", "total/ICMSTot/vICMSMono", "total/ICMSTot/qBCMonoReten",
    "total/ICMSTot/vICMSMonoReten", "total/ICMSTot/qBCMonoRet", "total/ICMSTot/vICMSMonoRet", "total/ISSQNtot",
    "total/retTrib", "total/IBSCBSTot", "total/ISTot", "total/vNFTot", "transp/retTransp", "transp/vagao",
    "transp/balsa", "transp/veicTransp/RNTC", "transp/reboque/RNTC", "transp/vol/lacres", "transp/vol[2]",
    "transp/vol[3]", "transp/reboque[3]",
    "cobr/fat/vDesc", // billing kept; the generation writes its discount only when not zero
    "pag/detPag/xPag", "pag/detPag/dPag", "pag/detPag/CNPJPag", "pag/detPag/UFPag", "pag/detPag/card/CNPJReceb",
    "pag/detPag/card/idTermPag", "infAdic/obsCont", "infAdic/obsFisco", "infAdic/procRef", "ide/NFref/refCTe",
    "ide/NFref/refNFP", "ide/NFref/refECF", "autXML[2]", "autXML[3]",
    // kept, and written in the NF-e's own way (the import names each case)
    "det/prod/vFrete", "det/prod/vSeg", // the invoice's totals, split over the items by value
    "total/ICMSTot/vBC", "total/ICMSTot/vICMS", "total/ICMSTot/vBCST", "total/ICMSTot/vST", "total/ICMSTot/vProd",
    "total/ICMSTot/vFrete", "total/ICMSTot/vSeg", "total/ICMSTot/vDesc", "total/ICMSTot/vOutro", "total/ICMSTot/vIPI",
    "total/ICMSTot/vPIS", "total/ICMSTot/vCOFINS", "total/ICMSTot/vTotTrib",
    "total/ICMSTot/vNF",                                                      // the sums of the items the invoice has
    "cobr/dup/nDup",                                                          // installments numbered 001, 002, ...
    "transp/transporta", "transp/veicTransp", "transp/reboque", "transp/vol", // none under modFrete 9
    "dest/CNPJ", "dest/CPF",                                                  // a document by its length
};

// Totals the items make: they follow the items the invoice has.
bool totalDosItens(const QString &caminho)
{
    // Besides the totals group, the items' own freight and insurance count, since the generated
    // NF-e splits the invoice's totals again over the items it has. With an item left out, all of
    // these may differ from the file.
    return caminho.startsWith("total/ICMSTot/") || caminho.endsWith("/prod/vFrete") || caminho.endsWith("/prod/vSeg");
}

// The values of a tree as path -> text: repeated elements carry their
// position ("det[2]/prod/cProd"), the items those of `dets` (the file's items
// that were taken, in order) or all of the generated document's.
using Valores = QMap<QString, QString>;
// Depth-first walk that stores the leaves: an element with children gives entries just for what is
// below it, and one without children gives its text, even when empty. Attributes do not enter the
// map, so a difference in versao or Id is not seen here.
void achatar(const ElementTree &e, const QString &caminho, Valores &v)
{
    if (e.children.empty()) {
        v.insert(caminho, e.text);
        return;
    }
    // The positions in `vezes` are counted anew for each parent and restart at 1 there: the second
    // adi of the second DI is "DI[2]/adi[2]".
    QHash<QString, int> vezes, total;
    for (const ElementTree &c : e.children)
        ++total[c.name];
    for (const ElementTree &c : e.children) {
        const int n = ++vezes[c.name];
        // These names carry a position even when they stand alone, so a single vol is written
        // "vol[1]" on both sides. Another name has no position, and if it did recur, the last
        // value would replace the earlier one in the map.
        static const QSet<QString> repetidos = {"dup", "detPag", "vol",     "reboque",  "NFref",   "autXML",
                                                "DI",  "adi",    "obsCont", "obsFisco", "procRef", "lacres"};
        const QString nome = repetidos.contains(c.name) ? QString("%1[%2]").arg(c.name).arg(n) : c.name;
        achatar(c, caminho.isEmpty() ? nome : caminho + "/" + nome, v);
    }
}

Valores valoresDaNFe(const ElementTree *inf, const std::vector<const ElementTree *> &dets)
{
    Valores v;
    int item = 0;
    for (const ElementTree &c : inf->children) {
        // The items are passed over here and added below from `dets`, so that the caller decides
        // which ones take part.
        if (c.name == "det")
            continue;
        // achatar() gives positions just to what lies under the element it receives, and these are
        // direct children of infNFe. autXML can recur at this level, so it is numbered here, in
        // the form the table uses.
        achatar(c, c.name == "autXML" ? QString("autXML[%1]").arg(++item) : c.name, v);
    }
    // Numbered by the place in `dets` and not by nItem: when the file's items 1 and 3 were taken,
    // item 3 is "det[2]", which is also its place in the generated document.
    for (size_t k = 0; k < dets.size(); ++k)
        achatar(*dets[k], QString("det[%1]").arg(k + 1), v);
    return v;
}

// A path without positions, as the table names it ("det/prod/cProd"); the
// positions after the first stay for the repeated groups the table names
// by position ("transp/vol[2]").
QString semPosicao(const QString &caminho)
{
    // "det[2]/prod/cProd" becomes "det/prod/cProd" and "transp/vol[1]/esp" becomes
    // "transp/vol/esp", while "transp/vol[2]/esp" keeps its position. The position of det goes
    // whatever its number; elsewhere just "[1]" goes.
    QString c = caminho;
    static const QRegularExpression item("^det\\[[0-9]+\\]");
    c.replace(item, "det");
    static const QRegularExpression primeiro("\\[1\\]");
    c.replace(primeiro, QString());
    return c;
}

// True when a line of NaoLevados covers the path, either with the positions semPosicao() leaves or
// with all of them taken out: "transp/vol[2]/esp" is covered by the line "transp/vol[2]" and,
// without the number, by "transp/vol".
bool naTabela(const QString &caminho)
{
    const QString c = semPosicao(caminho);
    QString semNumero = c;
    static const QRegularExpression qualquer("\\[[0-9]+\\]");
    semNumero.replace(qualquer, QString());
    for (const char *linha : NaoLevados) {
        const QString l = QLatin1String(linha);
        // The slash in startsWith(l + "/") keeps a line from covering a longer name:
        // "det/imposto/IS" does not cover "det/imposto/ISSQN". A line that has a position itself
        // is compared with the path that kept its own.
        for (const QString &candidato : {c, semNumero})
            if (candidato == l || candidato.startsWith(l + "/") || (l.contains('[') && c.startsWith(l)))
                return true;
    }
    return false;
}

// Elements the NF-e always has, written with the layout's default when the file leaves them out.
bool padraoQuandoAusente(const QString &caminho, const QString &doArquivo, const QString &gerado)
{
    // The country fields, with the text the NF-e gets when the file has none. A generated value
    // other than this text still counts as a difference.
    static const QHash<QString, QString> padroes = {{"emit/enderEmit/cPais", "1058"},
                                                    {"emit/enderEmit/xPais", "Brasil"},
                                                    {"dest/enderDest/cPais", "1058"},
                                                    {"dest/enderDest/xPais", "Brasil"}};
    // A value the file does have is no case for a default, whatever was generated.
    if (!doArquivo.isEmpty())
        return false;
    // A product without GTIN is written "SEM GTIN"; a bill without number
    // takes the new NF-e's number.
    if (caminho.endsWith("/prod/cEAN") || caminho.endsWith("/prod/cEANTrib"))
        return gerado == "SEM GTIN";
    // The test does not know the new number at this point, so it is enough that there is one.
    if (caminho == "cobr/fat/nFat")
        return !gerado.isEmpty();
    return padroes.contains(caminho) && padroes.value(caminho) == gerado;
}

// The number, key, dates, signature and protocol are the new NF-e's own.
bool proprioDaNovaNFe(const QString &caminho)
{
    // Passed over before the table of differences is asked. tpAmb, procEmi and verProc are not
    // here: they stand in the table and are let through later, after it.
    static const QSet<QString> proprios = {"ide/cNF", "ide/nNF", "ide/cDV", "ide/dhEmi", "ide/dhSaiEnt"};
    return proprios.contains(caminho);
}

// A text as the generation writes every text of the NF-e: accents folded,
// line breaks and tabs taken out, blanks around it trimmed.
QString textoDaNFe(const QString &t)
{
    // Form D splits an accented letter into the letter and a combining mark, and the marks are
    // then dropped: "São João" becomes "Sao Joao". Line breaks, tabs and "|" are removed without a
    // blank in their place, so words on two lines are joined.
    QString r;
    for (const QChar c : t.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing && c != '\n' && c != '\r' && c != '\t' && c != '|')
            r += c;
    return r.trimmed();
}

// Same value: equal texts (as the NF-e writes texts), or equal amounts however many decimals.
bool mesmoValor(const QString &a, const QString &b)
{
    // Not symmetric: `a` is the file's text and gets the generation's treatment, `b` is the
    // generated text and is taken as it is. Swapping them would make an accented text of the file
    // count as different.
    if (a == b || textoDaNFe(a) == b)
        return true;
    // An amount of zero the one document writes and the other leaves out.
    if (a.isEmpty() || b.isEmpty()) {
        // "0.00" against nothing is the same value, but "0" against nothing is not: without a
        // decimal point the text may be a code, and a missing code matters.
        const QString v = a.isEmpty() ? b : a;
        return v.contains('.') && dec(v).isZero();
    }
    // Two texts without a point may be codes, where "01" and "1" are different things, so they are
    // not compared as numbers. With a point in at least one of them, "10.0000" equals "10.00".
    if (!a.contains('.') && !b.contains('.'))
        return false;
    const auto x = Decimal::parseXml(a), y = Decimal::parseXml(b);
    // Both must parse; a text that merely contains a point, such as a street name, fails here and
    // stays different.
    return x && y && *x == *y;
}

// ---- the database

struct Banco {
    // Refers to the scenario's database, so the scenario must live longer than this object.
    BancoGeracao &b;
    // Without a condition the whole table is counted. `onde` goes into the SQL as it is, so it
    // must be a complete condition.
    int contar(const QString &tabela, const QString &onde = QString())
    {
        return b.valor("select count(*) from " + tabela + (onde.isEmpty() ? QString() : " where " + onde)).toInt();
    }
    // Shows whether an import left something behind among the parties, products, invoices and
    // items. Taken before and after a refusal, two of these must be equal.
    struct Contagem {
        int emitentes, cadastro, produtos, pedidos, itens;
        bool operator==(const Contagem &) const = default;
    };
    Contagem contagem()
    {
        return {contar("SINTEGRA_INFO"), contar("CADASTRO"), contar("PRODUTOS"), contar("PEDIDOS"),
                contar("PEDIDOS_ITENS")};
    }
};

// The counts are compared as this text, so that a failure prints all five numbers with their names
// and not just that something differs.
QString nomeContagem(const Banco::Contagem &c)
{
    return QString("%1 emitentes, %2 cadastros, %3 produtos, %4 notas, %5 itens")
        .arg(c.emitentes)
        .arg(c.cadastro)
        .arg(c.produtos)
        .arg(c.pedidos)
        .arg(c.itens);
}

// Compares a stored decimal column with the file's value.
#define VO_COMPARE_DEC(stored, fileText)                                                                               \
    do {                                                                                                               \
        const QString s_ = (stored);                                                                                   \
        const QString f_ = (fileText);                                                                                 \
        QVERIFY2(dec(s_) == dec(f_), qPrintable(QString("%1: stored %2, file %3").arg(#stored, s_, f_)));              \
    } while (0)

// ---- a small document of our own

struct Item {
    // The default code is the same for every Item, so a document with several items gives each its
    // own; an item that repeats the code of an accepted one is not expected to be imported.
    QString cProd = "P1", xProd = "Parafuso", ncm = "73181500", cfop = "5102", uCom = "UN";
    // The figures agree with each other: 2.0000 x 10.00 = 20.00, which is also the base of the
    // three taxes below. A test that changes quantity or price sets vProd as well when it wants
    // the totals to hold. vDesc and vOutro start empty and are then not written.
    QString qCom = "2.0000", vUnCom = "10.00", vProd = "20.00", vDesc, vOutro;
    // 18.00 % of the base of 20.00 is 3.60. The whole group is one text, so a test changes the tax
    // situation by putting another group here.
    QString icms = "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>20.00</vBC><pICMS>18.00</pICMS>"
                   "<vICMS>3.60</vICMS></ICMS00>";
    // 1.65 % of 20.00 is 0.33.
    QString pis = "<PISAliq><CST>01</CST><vBC>20.00</vBC><pPIS>1.65</pPIS><vPIS>0.33</vPIS></PISAliq>";
    // 7.60 % of 20.00 is 1.52.
    QString cofins = "<COFINSAliq><CST>01</CST><vBC>20.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.52</vCOFINS>"
                     "</COFINSAliq>";
    QString vTotTrib, ipi, depoisCofins; // whole elements of imposto, in their places
    QString vFrete;                      // the item's share of the invoice's freight
};

// The document's one item carries the whole freight.
Item itemComFrete()
{
    // The first item by default, while further Items have no freight; the items' freights then add
    // up to the 5.00 of ICMSTot/vFrete. Tests that clear `frete` also clear this item's vFrete or
    // replace the whole list.
    Item i;
    i.vFrete = "5.00";
    return i;
}

// Builds the XML of one NF-e from a few fields that the tests change. The defaults agree: one item
// of 20.00 and 5.00 of freight make a vNF of 25.00, which is vPag. The products and tax totals
// follow the items through totais(), but vPag and `frete` do not and have to be set along with
// them.
struct Documento {
    QString chave = "29260411222333000181550010000000151123456780";
    // This issuer is not in the fixture, so an import registers it; tests that want a registered
    // one put 11222333000181 in its place.
    QString emitCnpj = "55666777000181", emitNome = "Fornecedor Exemplo Ltda", nro = "100",
            cPaisEmit = "<cPais>1058</cPais>";
    QString destDoc = "<CNPJ>99888777000100</CNPJ>", destNome = "Cliente Importado SA";
    QString dhEmi = "2026-04-10T09:30:00-03:00";
    QString transporta = "<transporta><CNPJ>44555666000181</CNPJ><xNome>Transportes Rapidos</xNome><IE>123456748</IE>"
                         "<xEnder>Rua A, 1</xEnder><xMun>Salvador</xMun><UF>BA</UF></transporta>";
    std::vector<Item> itens{itemComFrete()};
    QString frete = "5.00"; // ICMSTot/vFrete: the items' vFrete add up to it
    QString cobr;           // the whole billing group, when there is one
    int pagamentos = 1;     // detPag groups
    QString vPag = "25.00"; // of each detPag: one pays the item and its freight
    QString envelopeAntes, envelopeDepois;

    // The totals as the items add them up, as an issuer's program writes them.
    QString totais() const
    {
        // Adds one element over the items, reading it out of the group's text. The regular
        // expression holds the whole tag, so "<vICMS>" does not match "<vICMSST>", nor "<vBC>"
        // "<vBCST>". The first match in an item counts, and an item whose group lacks the element,
        // as ICMSSN101 lacks vBC, adds nothing.
        const auto soma = [&](auto campo, const char *elemento) {
            Decimal total;
            const QRegularExpression re(QStringLiteral("<%1>([0-9.]+)</%1>").arg(QLatin1String(elemento)));
            for (const Item &i : itens)
                if (const auto m = re.match(campo(i)); m.hasMatch())
                    total = total + dec(m.captured(1));
            return total;
        };
        const Decimal vBC = soma([](const Item &i) { return i.icms; }, "vBC");
        const Decimal vICMS = soma([](const Item &i) { return i.icms; }, "vICMS");
        // The item calls this value vICMSST, the totals group calls it vST.
        const Decimal vST = soma([](const Item &i) { return i.icms; }, "vICMSST");
        const Decimal vBCST = soma([](const Item &i) { return i.icms; }, "vBCST");
        const Decimal vIPI = soma([](const Item &i) { return i.ipi; }, "vIPI");
        const Decimal vPIS = soma([](const Item &i) { return i.pis; }, "vPIS");
        const Decimal vCOFINS = soma([](const Item &i) { return i.cofins; }, "vCOFINS");
        Decimal vProd, vDesc, vOutro, vFrete;
        for (const Item &i : itens) {
            vProd = vProd + dec(i.vProd);
            if (!i.vDesc.isEmpty())
                vDesc = vDesc + dec(i.vDesc);
            if (!i.vOutro.isEmpty())
                vOutro = vOutro + dec(i.vOutro);
        }
        // The freight comes from the document's own field and not from the items, so a test can
        // change the two apart.
        if (!frete.isEmpty())
            vFrete = dec(frete);
        // The discount is taken off; ST, freight, other expenses and IPI come on top, while ICMS,
        // PIS and COFINS are inside the price and do not enter. 20.00 - 1.00 + 5.00 + 1.50 gives
        // the 25.50 of valoresDoItem().
        const Decimal vNF = vProd - vDesc + vST + vFrete + vOutro + vIPI;
        const auto d = [](const char *nome, const Decimal &v) {
            return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), v.toXml(2));
        };
        return "<total><ICMSTot>" + d("vBC", vBC) + d("vICMS", vICMS) + d("vICMSDeson", Decimal()) +
               d("vFCP", Decimal()) + d("vBCST", vBCST) + d("vST", vST) + d("vFCPST", Decimal()) +
               d("vFCPSTRet", Decimal()) + d("vProd", vProd) + d("vFrete", vFrete) + d("vSeg", Decimal()) +
               d("vDesc", vDesc) + d("vII", Decimal()) + d("vIPI", vIPI) + d("vIPIDevol", Decimal()) + d("vPIS", vPIS) +
               d("vCOFINS", vCOFINS) + d("vOutro", vOutro) + d("vNF", vNF) + "</ICMSTot></total>";
    }

    // Field values go into the XML unescaped, which lets the tests pass whole elements. A test
    // with special characters in a name or number has to escape them itself with toHtmlEscaped().
    QByteArray xml() const
    {
        QString dets;
        int n = 0;
        for (const Item &i : itens) {
            // Marker %1 is filled first with the item's position, and the nine other values go in
            // with one call, so a "%" in a description is not taken for a marker. %6, %7 and %8
            // stand twice, which makes the taxed unit, quantity and price equal to the commercial
            // ones.
            dets += QString("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN><xProd>%3</xProd>"
                            "<NCM>%4</NCM><CFOP>%5</CFOP><uCom>%6</uCom><qCom>%7</qCom><vUnCom>%8</vUnCom>"
                            "<vProd>%9</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>%6</uTrib><qTrib>%7</qTrib>"
                            "<vUnTrib>%8</vUnTrib>%10")
                        .arg(++n)
                        .arg(i.cProd, i.xProd, i.ncm, i.cfop, i.uCom, i.qCom, i.vUnCom, i.vProd,
                             i.vFrete.isEmpty() ? QString() : "<vFrete>" + i.vFrete + "</vFrete>");
            // Written just when set, and in the layout's order, between the freight and indTot.
            if (!i.vDesc.isEmpty())
                dets += "<vDesc>" + i.vDesc + "</vDesc>";
            if (!i.vOutro.isEmpty())
                dets += "<vOutro>" + i.vOutro + "</vOutro>";
            dets += "<indTot>1</indTot></prod><imposto>" + i.vTotTrib + "<ICMS>" + i.icms + "</ICMS>" + i.ipi +
                    "<PIS>" + i.pis + "</PIS><COFINS>" + i.cofins + "</COFINS>" + i.depoisCofins + "</imposto></det>";
        }
        // The envelope texts go outside the NFe element, so a test can wrap the same document in
        // nfeProc with or without a protocol. Values that no field covers, such as tpImp or CRT,
        // are changed by replacing text in the finished XML.
        const QString s =
            envelopeAntes + "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
            chave +
            "\"><ide><cUF>29</cUF><cNF>12345678</cNF><natOp>Venda de mercadoria</natOp><mod>55</mod><serie>1</serie>"
            "<nNF>15</nNF><dhEmi>" +
            dhEmi +
            "</dhEmi><dhSaiEnt>2026-04-10T10:00:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>"
            "<cMunFG>2927408</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>1</tpAmb>"
            "<finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
            "<verProc>1</verProc></ide><emit><CNPJ>" +
            emitCnpj + "</CNPJ><xNome>" + emitNome + "</xNome><enderEmit><xLgr>Rua do Fornecedor</xLgr><nro>" + nro +
            "</nro><xBairro>Centro</xBairro><cMun>2927408</cMun><xMun>Salvador</xMun><UF>BA</UF>"
            "<CEP>40000000</CEP>" +
            cPaisEmit + "<xPais>BRASIL</xPais></enderEmit><IE>123456748</IE><CRT>3</CRT></emit><dest>" + destDoc +
            "<xNome>" + destNome +
            "</xNome><enderDest><xLgr>Av Cliente</xLgr><nro>55</nro><xBairro>Boa Vista</xBairro>"
            "<cMun>2611606</cMun><xMun>Recife</xMun><UF>PE</UF><CEP>50000000</CEP><cPais>1058</cPais>"
            "<xPais>BRASIL</xPais><fone>8133334444</fone></enderDest><indIEDest>1</indIEDest><IE>123456797</IE>"
            "<email>cliente@example.com</email></dest>" +
            dets + totais() + "<transp><modFrete>0</modFrete>" + transporta +
            "<vol><qVol>3</qVol><esp>CAIXA</esp><marca>ACME</marca><nVol>1</nVol><pesoL>10.500</pesoL>"
            "<pesoB>11.000</pesoB></vol></transp>" +
            cobr + "<pag>" +
            QString("<detPag><indPag>0</indPag><tPag>01</tPag><vPag>%1</vPag></detPag>")
                .arg(vPag)
                .repeated(pagamentos) +
            "</pag><infAdic><infCpl>Pedido 77</infCpl></infAdic></infNFe></NFe>" + envelopeDepois;
        return s.toUtf8();
    }
};

// The document with the text of one element changed: `caminho` is the
// element under infNFe, a repeated one with its position in brackets
// ("det[2]/prod/qCom"; a step without brackets is the first). Empty when the
// document has no such element.
QByteArray comValor(const QByteArray &xml, const QString &caminho, const QString &valor)
{
    // "det[2]/prod/qCom" becomes "det[2]", "prod[1]", "qCom[1]", the form in which the steps are
    // collected while reading.
    QStringList alvo;
    for (const QString &passo : caminho.split('/'))
        alvo << (passo.endsWith(']') ? passo : passo + "[1]");
    const QString texto = QString::fromUtf8(xml);
    // The reader works on the QString and not on the bytes, so that characterOffset() counts the
    // same units as left() and mid() below.
    QXmlStreamReader r(texto);
    QStringList pilha; // under infNFe, with positions
    // One table of counters per open element, the first for the children of infNFe. A table is
    // pushed at each start tag and dropped at its end tag, so that prod of the second det is again
    // "prod[1]".
    std::vector<QHash<QString, int>> vezes{{}};
    bool dentro = false;
    qint64 inicio = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (dentro) {
                const QString nome = r.name().toString();
                // The parent's counters are at the back at this moment; the element's own table is
                // pushed right after, for its children.
                pilha << QString("%1[%2]").arg(nome).arg(++vezes.back()[nome]);
                vezes.push_back({});
                if (pilha == alvo)
                    inicio = r.characterOffset(); // just after the start tag
            }
            // Set after the test above, so infNFe itself does not become a step of the path.
            dentro = dentro || r.name() == QLatin1String("infNFe");
        } else if (r.isEndElement() && !pilha.isEmpty()) {
            if (pilha == alvo) {
                // The offset is now just after the end tag. "</qCom>" has the name's 4 characters
                // and 3 more, so 7 are taken off to reach the end of the old text.
                const qint64 fim = r.characterOffset() - (r.qualifiedName().size() + 3); // before "</name>"
                // What stands outside the one value is copied as it is, so the new document
                // differs from the given one in nothing else. The value is escaped here, unlike in
                // Documento::xml().
                return (texto.left(inicio) + valor.toHtmlEscaped() + texto.mid(fim)).toUtf8();
            }
            pilha.removeLast();
            vezes.pop_back();
        }
    }
    return {};
}

// Installments, as the billing group of the small document.
QString parcelas(int quantas)
{
    // Each installment is of 25.00, whatever their number, and nDup is padded to three digits: 1
    // becomes "001".
    QString dups;
    for (int k = 1; k <= quantas; ++k)
        dups +=
            QString("<dup><nDup>%1</nDup><dVenc>2026-05-10</dVenc><vDup>25.00</vDup></dup>").arg(k, 3, 10, QChar('0'));
    return "<cobr><fat><nFat>15</nFat><vOrig>25.00</vOrig><vLiq>25.00</vLiq></fat>" + dups + "</cobr>";
}

// The folders and files under a folder (none when it does not exist).
QStringList conteudoDaPasta(const QString &pasta)
{
    // Hidden entries count too and the walk goes into subfolders, so a comparison before and after
    // shows a folder made for an issuer as well as a file.
    QStringList r;
    QDirIterator it(pasta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

// ---- the official schema as the referee of the layout's types

// A simple type's facets as the schema writes them: patterns (any one
// matches) and enumerations (the value is one of them, when there are any).
struct Facetas {
    QStringList padroes, valores;
    // Both kinds of facet must agree: the value is in the enumeration, when there is one, and
    // matches at least one pattern, when there are patterns. With neither, the answer is yes;
    // length limits are not judged here.
    bool aceita(const QString &v) const
    {
        if (!valores.isEmpty() && !valores.contains(v))
            return false;
        if (padroes.isEmpty())
            return true;
        // A schema pattern covers the whole value, so it is anchored at both ends; the group in
        // between keeps an alternative like "a|b" inside the anchors.
        for (const QString &p : padroes)
            if (QRegularExpression("^(?:" + p + ")$").match(v).hasMatch())
                return true;
        return false;
    }
};

// The named simple types of the schema files, and the inline types of its
// elements by element name (an element name may be declared more than once).
struct TiposDoEsquema {
    QHash<QString, Facetas> nomeados;
    QMultiHash<QString, Facetas> dosElementos;
};

// One pass per file with a little state: the open elements, the simple type being read and the
// facets gathered so far. A type with a name is stored under that name at its end tag. The files
// share one table, so a name declared in two of them keeps the later declaration.
TiposDoEsquema lerEsquema(const QStringList &arquivos)
{
    TiposDoEsquema t;
    for (const QString &arquivo : arquivos) {
        QXmlStreamReader r(readAll(arquivo));
        QStringList elementos; // names of the xs:element open
        QString tipoNomeado;
        Facetas atual;
        bool emTipo = false;
        while (!r.atEnd()) {
            r.readNext();
            // name() is the local name, without the schema's prefix, so "xs:element" is compared
            // as "element".
            const QString nome = r.name().toString();
            if (r.isStartElement()) {
                if (nome == "element")
                    elementos << r.attributes().value("name").toString();
                else if (nome == "simpleType") {
                    emTipo = true;
                    // The facets start empty at each simpleType, so those of the type before are
                    // not carried over.
                    atual = {};
                    tipoNomeado = r.attributes().value("name").toString();
                } else if (emTipo && nome == "pattern")
                    atual.padroes << r.attributes().value("value").toString();
                else if (emTipo && nome == "enumeration")
                    atual.valores << r.attributes().value("value").toString();
            } else if (r.isEndElement()) {
                if (nome == "element" && !elementos.isEmpty())
                    elementos.removeLast();
                else if (nome == "simpleType") {
                    emTipo = false;
                    if (!tipoNomeado.isEmpty())
                        t.nomeados.insert(tipoNomeado, atual);
                    else if (!elementos.isEmpty())
                        t.dosElementos.insert(elementos.last(), atual);
                }
            }
        }
    }
    return t;
}

// The declarations of the layout's elements by their path under infNFe
// ("det/prod/qCom"): the named type, or the facets declared in the element.
struct Declaracao {
    QString tipo; // "TDec_1302"; empty for a type declared in the element
    Facetas facetas;
    int tamanhoMaximo = 0; // maxLength, when declared
};

QString atributo(const ElementTree &e, const QString &nome)
{
    for (const auto &a : e.attributes)
        if (a.first == nome)
            return a.second;
    return {};
}

// Walks the schema file as a tree and builds the paths the document will have. Grouping nodes such
// as sequence and choice add no step; an element adds its name and goes on into its complex type,
// inline or named. An element without a complex type is a leaf and is recorded. `complexos` holds
// pointers into the tree, which must therefore outlive the walk.
void percorrerLeiaute(const ElementTree &no, const QString &caminho,
                      const QHash<QString, const ElementTree *> &complexos, QHash<QString, QList<Declaracao>> &saida)
{
    static const QSet<QString> agrupadores = {"sequence", "choice", "all", "complexContent", "extension"};
    for (const ElementTree &c : no.children) {
        if (agrupadores.contains(c.name)) {
            percorrerLeiaute(c, caminho, complexos, saida);
            continue;
        }
        // Annotations, attributes and other nodes of the schema lead to no element of the
        // document.
        if (c.name != "element")
            continue;
        const QString nome = atributo(c, "name"), tipo = atributo(c, "type");
        const QString p = caminho.isEmpty() ? nome : caminho + "/" + nome;
        if (const ElementTree *ct = filho(&c, "complexType")) {
            percorrerLeiaute(*ct, p, complexos, saida);
        } else if (complexos.contains(tipo)) {
            // A named complex type is walked again at each place that uses it, under that place's
            // path.
            percorrerLeiaute(*complexos.value(tipo), p, complexos, saida);
        } else {
            Declaracao d;
            d.tipo = tipo;
            // An element that refers to a named simple type has no restriction of its own; its
            // facets stay empty and `tipo` says where to find them.
            if (const ElementTree *restricao = em(&c, "simpleType/restriction"))
                for (const ElementTree &f : restricao->children) {
                    if (f.name == "pattern")
                        d.facetas.padroes << atributo(f, "value");
                    else if (f.name == "enumeration")
                        d.facetas.valores << atributo(f, "value");
                    else if (f.name == "maxLength")
                        d.tamanhoMaximo = atributo(f, "value").toInt();
                }
            // The walk starts inside TNFe, so the item paths begin with "infNFe/"; cutting those 7
            // characters turns "infNFe/det/prod/qCom" into "det/prod/qCom". The list is there
            // because alternative branches can declare the same path more than once.
            saida[p.mid(QString("infNFe/").size())] << d;
        }
    }
}

QHash<QString, QList<Declaracao>> declaracoesDoLeiaute(const QString &arquivo)
{
    // The tree stays in this function: the pointers in `complexos` lead into it, and what is
    // returned holds copies of the texts.
    const ElementTree raiz = parseElementTree(readAll(arquivo));
    QHash<QString, const ElementTree *> complexos;
    for (const ElementTree &c : raiz.children)
        if (c.name == "complexType")
            complexos.insert(atributo(c, "name"), &c);
    QHash<QString, QList<Declaracao>> saida;
    percorrerLeiaute(*complexos.value("TNFe"), QString(), complexos, saida);
    return saida;
}

// Values on both sides of every limit of the layout's types.
QStringList candidatos()
{
    QStringList c;
    // The two lists are combined, 25 integer parts with 21 endings, 525 texts in all. Among them
    // are the empty text, a lone point, signs and leading zeros, so that a check a little too wide
    // or too narrow meets a value that shows it.
    const QStringList inteiros = {"",
                                  "0",
                                  "00",
                                  "1",
                                  "01",
                                  "9",
                                  "12",
                                  "99",
                                  "100",
                                  "101",
                                  "123",
                                  "999",
                                  "1000",
                                  "99999999",
                                  "999999999",
                                  "922337203",
                                  "922337204",
                                  "9999999999",
                                  "99999999999",
                                  "999999999999",
                                  "9999999999999",
                                  "99999999999999",
                                  "-1",
                                  "+1",
                                  "-0"};
    // Behind 922337203, the endings .6854775807 and .6854775808 give the largest number that fits
    // a signed 64-bit integer with ten decimals, and the first that does not.
    const QStringList decimais = {
        "",      ".",      ".0",  ".00",         ".000",        ".0000",       ".00000",
        ".5",    ".50",    ".05", ".01",         ".001",        ".0001",       ".123",
        ".1234", ".12345", ".99", ".6854775807", ".6854775808", ".1234567890", ".12345678901"};
    for (const QString &i : inteiros)
        for (const QString &d : decimais)
            c << i + d;
    // Texts that a lenient number parser might take: blanks around the number, an exponent, a
    // comma.
    c << " 1.00"
      << "1.00 "
      << "1e3"
      << "1,00"
      << "abc";
    // Codes, states and dates.
    for (const char *v : {"0",
                          "1",
                          "2",
                          "3",
                          "4",
                          "5",
                          "6",
                          "7",
                          "8",
                          "9",
                          "10",
                          "00",
                          "01",
                          "12",
                          "55",
                          "65",
                          "99",
                          "1058",
                          "105",
                          "10580",
                          "999",
                          "1000",
                          "11",
                          "53",
                          "54",
                          "SP",
                          "EX",
                          "XX",
                          "sp",
                          "BA ",
                          "5102",
                          "4102",
                          "8102",
                          "0102",
                          ",102",
                          "51A2",
                          "510",
                          "51020",
                          "1234567",
                          "123456",
                          "12345678",
                          "123456789012345",
                          "1234567890123456",
                          "2026-04-10",
                          "2024-02-29",
                          "2026-02-29",
                          "2026-02-31",
                          "2026-13-01",
                          "1999-12-31",
                          "2026-4-10",
                          "2026-04-10T09:30:00-03:00",
                          "2026-04-10T09:30:00",
                          "2026-04-10T09:30:00Z",
                          "2026-04-10T24:00:00-03:00",
                          "2026-04-10T23:59:59+12:00",
                          "2026-04-10T09:30:00-12:00",
                          "2026-04-10T09:30:00-03:30",
                          "2026-02-30T09:30:00-03:00",
                          "73181500",
                          "7318150",
                          "731815000",
                          "SEM GTIN",
                          "sem gtin",
                          "12345678901",
                          "1234567890123",
                          "12345678901234",
                          "123456789012345",
                          "40000000",
                          "40000-000"})
        c << QString::fromLatin1(v);
    return c;
}

// Writes a test's input file and hands it to keepArtifact() under a name made of the test function
// and the data row. Runs of other characters in the row's name become "_", so "S/N" gives "S_N".
// The path returned is the one inside `dir`.
QString gravar(const QTemporaryDir &dir, const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = dir.filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(conteudo);
    // Closed before the path is used, so that what QFile still buffers is in the file.
    f.close();
    keepArtifact(caminho,
                 "tst_importacaonfe/entradas/" + QString::fromLatin1(QTest::currentTestFunction()) + "/" +
                     QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_"));
    return caminho;
}

// The fixture's issuers carry keys of their own: new rows take keys after them.
void chavesDepoisDosFixos(BancoGeracao &b)
{
    // To be called before rows are added. Keys that a test sets itself, such as the 20 to 60 of
    // cadastrosGrandes(), also stay below 100 and cannot meet the generated ones.
    b.executar("alter sequence GEN_SINTEGRA_INFO restart with 100;alter sequence GEN_CADASTRO restart with 100;"
               "alter sequence GEN_PRODUTOS restart with 100;");
}

// What this connection has read of `tabela` so far: rows read one after the
// other (the whole table, no index) and rows reached through an index.
struct Leituras {
    qint64 sequenciais = 0, indexadas = 0;
};
// The figures are running totals, so one call says little; the caller takes the difference of two.
// They come from Firebird's monitoring tables, limited to the current connection and to statistics
// of the attachment group, which is 1.
Leituras leituras(BancoGeracao &b, const char *tabela)
{
    const auto contador = [&](const char *coluna) {
        return b
            .valor(QString("select r.%1 from MON$ATTACHMENTS a "
                           "join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID "
                           "join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                           "where a.MON$ATTACHMENT_ID = current_connection and t.MON$STAT_GROUP = 1 "
                           "and trim(t.MON$TABLE_NAME) = '%2'")
                       .arg(QLatin1String(coluna), QLatin1String(tabela)))
            .toLongLong();
    };
    return {contador("MON$RECORD_SEQ_READS"), contador("MON$RECORD_IDX_READS")};
}

// One import as the window runs it: read, then apply; the settings'
// environment 1 is homologation, 0 production.
ResultadoImportacao importar(BancoGeracao &b, const QString &arquivo, const QString &pastaBase, int ambiente = 1)
{
    // The reading is an argument of the applying, so a file that is refused while being read
    // throws before the database is touched. Homologation is the default; tests that depend on
    // production pass 0.
    return AplicarImportacaoNFe(b.db, LerImportacaoNFe(arquivo), pastaBase, ambiente);
}

// What the authorities' rules find in the samples themselves: the import
// names each finding among its notices ("Regra 208, dest/CNPJ: ..."), and a
// sample not listed has none.
const QHash<QString, QStringList> RegrasDoArquivo = {
    {"bfr__nfe_mei.xml", {"564", "685"}},
    {"bfr__nfe_test_sn.xml", {"728", "851"}},
    {"nfelib__35180834128745000152550010000474281920007498-nfe.xml", {"905", "852"}},
    {"nfelib__35180834128745000152550010000476491552806942-nfe.xml", {"210"}},
    {"nfelib__35180834128745000152550010000476861118934859-nfe.xml", {"611"}},
    {"nfelib__41170706117473000150550010000463202612756525-procNFe.xml", {"883", "888"}},
    {"oca__41170706117473000150550010000463201612756527-procNFe.xml", {"883", "888"}},
    {"nfelib__nfe_reforma_tributaria.xml", {"733", "531"}},
    {"spedda__cancelada_55_new.xml", {"434"}},
    {"spedda__mod55-nfe_5.xml", {"434", "209"}},
    {"spednfe__exemplo_xml_envia_lote_modelo_55.xml", {"598", "209"}},
    {"spednfe__nfe_4.0.xml", {"434", "207"}},
};

// Samples whose invoice, once its payments agree, is still refused before it
// takes a number: a party's document or registration the authority refuses,
// an interstate sale to a final consumer that needs the destination state's
// ICMS group the program does not compose, an internal CFOP for another
// state, installments past due, a CSOSN 202 without its ST base and rate.
const QHash<QString, QStringList> RecusadasAntesDoNumero = {
    {"bfr__nfe_test_sn.xml", {"Regra 728, dest/IE", "Regra 851, vDup"}},
    {"nfelib__35180834128745000152550010000474281920007498-nfe.xml", {"Regra 694, item 1, ICMSUFDest"}},
    {"nfelib__35180834128745000152550010000476491552806942-nfe.xml", {"Regra 210, dest/IE"}},
    {"nfelib__42211275277525000178550030000276771368212013-procNFe.xml", {"Regra 694, item 1, ICMSUFDest"}},
    {"nfelib__nfe_reforma_tributaria.xml", {"Regra 733, item 1, CFOP", "Regra 900, dVenc"}},
    {"spedda__mod55-nfe_5.xml",
     {"Regra 209, emit/IE", "Regra 208, dest/CNPJ", "Regra 210, dest/IE", "Regra 542, transp/transporta/CNPJ"}},
    {"spednfe__exemplo_xml_envia_lote_modelo_55.xml", {"Regra 209, emit/IE", "Regra 210, dest/IE"}},
    {"spednfe__nfe_4.0.xml", {"Regra 207, emit/CNPJ", "Regra 209, emit/IE", "Regra 237, dest/CPF"}},
    {"spednfe__nfe_layout4.xml", {"situação tributária 202 pede a base de cálculo do ICMS ST"}},
    {"spednfe__nfe_layout4_com_prot.xml", {"situação tributária 202 pede a base de cálculo do ICMS ST"}},
    {"spednfe__nfe_layout4_contingencia_sem_assinatura.xml",
     {"situação tributária 202 pede a base de cálculo do ICMS ST"}},
};

// The rule a document whose payments do not make its total breaks: less than
// the total, more without change, or change that does not close the sum.
QString regraDosPagamentos(const Decimal &pagos, const Decimal &troco, const Decimal &total)
{
    // Asked just when the payments do not agree. Change decides first, whatever the amounts; then
    // 20.00 against 25.00 gives 865, and 2025.00 against 25.00 gives 866. Equal amounts without
    // change would also answer 866, so the caller has to rule them out.
    if (!troco.isZero())
        return QStringLiteral("Regra 869");
    return pagos < total ? QStringLiteral("Regra 865") : QStringLiteral("Regra 866");
}

} // namespace

// Tests that write to the database make a CenarioGeracao of their own, so they do not build on
// each other's rows. The usual course is to change a few fields of a Documento, write it with
// gravar(), queue the answers to the dialogs and import; the stored rows are then read back with
// SQL, and several tests go on to generate the NF-e and read that.
class TestImportacaoNFe : public QObject {
    Q_OBJECT
private slots:
    void amostras_data()
    {
        QTest::addColumn<QString>("arquivo");
        const QString pasta = sharedPath("samples/nfe");
        if (pasta.isEmpty())
            return;
        // One row per file, so a new sample is tested by being put in the folder; the rules it is
        // expected to break go into the two tables above.
        for (const QString &f : QDir(pasta).entryList({"*.xml"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << QDir(pasta).filePath(f);
    }
    void amostras()
    {
        // Has to come before QFETCH, because without the samples there is no row to fetch from.
        VO_SKIP_WITHOUT_SHARED("samples/nfe");
        QFETCH(QString, arquivo);
        const ElementTree raiz = parseElementTree(readAll(arquivo));
        // A bare NFe and an nfeProc are followed; another root leaves nfe null and, through
        // filho(), inf too, which is the first reason for refusal below.
        const ElementTree *nfe = raiz.name == "NFe" ? &raiz : raiz.name == "nfeProc" ? filho(&raiz, "NFe") : nullptr;
        const ElementTree *inf = filho(nfe, "infNFe");
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        const Situacoes emitidas = situacoesEmitidas(cenario.banco);
        std::vector<const ElementTree *> aceitos;
        QSet<QString> codigos;
        for (const ElementTree *det : todos(inf, "det")) {
            const QString cProd = valor(det, "prod/cProd");
            // Works out independently which items the import should take. An item that repeats the
            // code of an accepted one is left out; a refused item does not reserve its code, so a
            // later one with the same code can still be accepted.
            if (itemAceito(det, emitidas) && !codigos.contains(cProd)) {
                aceitos.push_back(det);
                codigos.insert(cProd);
            }
        }
        const int totalItens = int(todos(inf, "det").size());

        Banco banco{cenario.banco};
        const QString pastaBase = cenario.pasta.path() + "/NFe";
        const Banco::Contagem antes = banco.contagem();

        // Refused as a whole: a batch, no recipient, no item the import takes,
        // a protocol of another key.
        QString recusa;
        // The order matters, since a later test uses what the earlier ones have shown to exist.
        // `recusa` then holds a word that the import's message must contain, for instance the root
        // name of a batch, and stays empty when the import must succeed.
        if (!inf)
            recusa = raiz.name;
        else if (!filho(inf, "dest"))
            recusa = "dest";
        else if (raiz.name == "nfeProc" && valor(&raiz, "protNFe/infProt/chNFe") != atributoId(inf))
            recusa = "chNFe";
        else if (aceitos.empty())
            recusa = "Nenhum item";
        if (!recusa.isEmpty()) {
            // Answers lie ready for as many questions as there are items, so that a question does
            // not end the test before the refusal does.
            for (int k = 0; k < totalItens; ++k)
                cenario.dialogos.d.queueButton(Dialogs::Yes);
            try {
                importar(cenario.banco, arquivo, pastaBase);
                QFAIL("the import should have been refused");
            } catch (const ErroImportacao &e) {
                QVERIFY2(e.mensagem().contains(recusa), qPrintable(e.mensagem()));
            }
            QCOMPARE(nomeContagem(banco.contagem()), nomeContagem(antes));
            return;
        }

        // One question covers all new products, so this is more than enough answers; the check
        // further down looks for unexpected dialogs and not for answers left over.
        for (size_t k = 0; k < aceitos.size(); ++k)
            cenario.dialogos.d.queueButton(Dialogs::Yes);
        ResultadoImportacao r;
        try {
            // In production, so that the generated NF-e keeps the parties' names.
            r = importar(cenario.banco, arquivo, pastaBase, 0);
        } catch (const ErroImportacao &e) {
            QFAIL(qPrintable("refused: " + e.mensagem()));
        } catch (const DbError &e) {
            QFAIL(qPrintable("database: " + e.message()));
        }
        QVERIFY2(cenario.dialogos.d.unexpected().isEmpty(), qPrintable(cenario.dialogos.d.unexpected().join('\n')));
        const QString amostra = QFileInfo(arquivo).fileName();
        const QStringList regrasNoAviso = r.avisos.filter(QRegularExpression("^Regra [0-9]+"));
        // A sample that is not in the table must produce no finding at all. For one that is, each
        // listed code has to appear, while further findings do not fail the test.
        if (!RegrasDoArquivo.contains(amostra))
            QVERIFY2(regrasNoAviso.isEmpty(), qPrintable(regrasNoAviso.join('\n')));
        // The character after the code is part of the pattern, so that a code 85 would not be
        // satisfied by "Regra 851".
        for (const QString &codigo : RegrasDoArquivo.value(amostra))
            QVERIFY2(!regrasNoAviso.filter(QRegularExpression("^Regra " + codigo + "[,:]")).isEmpty(),
                     qPrintable(codigo + "\n" + regrasNoAviso.join('\n')));
        // Taken and left out add up to the file's items, so no item can vanish without a notice.
        QCOMPARE(r.itensImportados, int(aceitos.size()));
        QCOMPARE(r.recusados.size(), totalItens - int(aceitos.size()));
        for (const ElementTree *det : todos(inf, "det")) {
            if (std::find(aceitos.begin(), aceitos.end(), det) != aceitos.end())
                continue;
            bool nomeado = false;
            for (const QString &m : r.recusados)
                nomeado = nomeado || m.contains(valor(det, "prod/cProd"));
            QVERIFY2(nomeado, qPrintable("refused item not named: " + valor(det, "prod/cProd")));
        }

        // Registers: issuer, recipient, carrier and each product once.
        const Banco::Contagem depois = banco.contagem();
        // A carrier is expected in the register just when the file gives its document. CADASTRO
        // holds recipients and carriers alike, so an import of a new recipient adds one row or two
        // there.
        const bool temTransportadora =
            !valor(inf, "transp/transporta/CNPJ").isEmpty() || !valor(inf, "transp/transporta/CPF").isEmpty();
        QCOMPARE(depois.emitentes, antes.emitentes + 1);
        QCOMPARE(depois.cadastro, antes.cadastro + 1 + (temTransportadora ? 1 : 0));
        QCOMPARE(depois.produtos, antes.produtos + int(aceitos.size()));
        QCOMPARE(depois.pedidos, antes.pedidos + 1);

        // Header, parties, transport, billing and payment against the file.
        auto col = [&](const QString &c) {
            // Reads one column as text, whatever its type; codes are then compared as text, and
            // amounts go through VO_COMPARE_DEC.
            return cenario.banco.valor(
                QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(c).arg(r.codPedidos));
        };
        const ElementTree *ide = filho(inf, "ide");
        QCOMPARE(col("NATUREZA_OP"), valor(ide, "natOp"));
        QCOMPARE(col("MODELO_NF"), valor(ide, "mod"));
        // Compared as numbers, so that a series written with leading zeros agrees with the stored
        // one.
        QCOMPARE(col("SERIE_NF").toInt(), valor(ide, "serie").toInt());
        QCOMPARE(col("DATAHORA_EMISSAO"), dataHoraBanco(valor(ide, "dhEmi")));
        QCOMPARE(col("DATAHORA_SAIDAENTRADA"), dataHoraBanco(valor(ide, "dhSaiEnt")));
        QCOMPARE(col("TP_NF"), valor(ide, "tpNF"));
        QCOMPARE(col("IDDEST"), valor(ide, "idDest"));
        QCOMPARE(col("TIPO_EMIS_NFE"), valor(ide, "tpEmis"));
        QCOMPARE(col("COD_MUNFG"), valor(ide, "cMunFG"));
        QCOMPARE(col("UF_EMITENTE_NFE"), valor(ide, "cUF"));
        QCOMPARE(col("FIN_NFE"), valor(ide, "finNFe"));
        QCOMPARE(col("INDFINAL"), valor(ide, "indFinal"));
        QCOMPARE(col("INDPRESS"), valor(ide, "indPres"));
        QCOMPARE(col("TIPO_IMP_DANFE"), valor(ide, "tpImp"));
        // An issuer can be a company or a person: the CPF is used where there is no CNPJ. The same
        // value is checked again in the generated NF-e.
        const QString cnpjEmit = valor(inf, "emit/CNPJ").isEmpty() ? valor(inf, "emit/CPF") : valor(inf, "emit/CNPJ");
        QCOMPARE(col("CNPJ_EMITENTE"), cnpjEmit);
        QCOMPARE(col("NOME_EMITENTE"), valor(inf, "emit/xNome"));
        QCOMPARE(col("IE_EMITENTE"), valor(inf, "emit/IE"));
        QCOMPARE(col("CRT_EMITENTE"), valor(inf, "emit/CRT"));
        QCOMPARE(col("ENDERECO_EMITENTE"), valor(inf, "emit/enderEmit/xLgr"));
        QCOMPARE(col("COD_MUN_EMITENTE"), valor(inf, "emit/enderEmit/cMun"));
        QCOMPARE(col("NRO_EMITENTE"), valor(inf, "emit/enderEmit/nro"));
        QCOMPARE(col("FONE_EMITENTE"), valor(inf, "emit/enderEmit/fone"));
        QCOMPARE(col("IM_EMITENTE"), valor(inf, "emit/IM"));
        QCOMPARE(col("CNAE_EMITENTE"), valor(inf, "emit/CNAE"));
        const QString docDest = valor(inf, "dest/CNPJ").isEmpty() ? valor(inf, "dest/CPF") : valor(inf, "dest/CNPJ");
        QCOMPARE(col("CNPJ_DESTINATARIO"), docDest);
        // The name a homologation NF-e gives its recipient is left for the clerk to fill.
        const bool nomeDeHomologacao = valor(inf, "dest/xNome") == QLatin1String(NomeDestinatarioHomologacao);
        QCOMPARE(col("NOME_DESTINATARIO"), nomeDeHomologacao ? QString() : valor(inf, "dest/xNome"));
        // The register must not take the placeholder as a name either, or it would turn up in this
        // customer's later invoices.
        QVERIFY(cenario.banco.valor(QString("select NOME from CADASTRO where CODCLI = %1").arg(r.codCliente)) !=
                QLatin1String(NomeDestinatarioHomologacao));
        QCOMPARE(col("IE_DESTINATARIO"), valor(inf, "dest/IE"));
        QCOMPARE(col("ENDERECO_DESTINATARIO"), valor(inf, "dest/enderDest/xLgr"));
        QCOMPARE(col("NRO_DESTINATARIO"), valor(inf, "dest/enderDest/nro"));
        QCOMPARE(col("COD_MUN_DESTINATARIO"), valor(inf, "dest/enderDest/cMun"));
        // A foreign recipient's city is registered as "Exterior".
        QCOMPARE(col("CIDADE_DESTINATARIO"),
                 valor(inf, "dest/enderDest/UF") == "EX" ? "Exterior" : valor(inf, "dest/enderDest/xMun"));
        QCOMPARE(col("TRANSP_FRETE_CONTA"), valor(inf, "transp/modFrete"));
        QCOMPARE(col("TRANSP_NOME"), valor(inf, "transp/transporta/xNome"));
        const QString docTransp = valor(inf, "transp/transporta/CPF").isEmpty() ? valor(inf, "transp/transporta/CNPJ")
                                                                                : valor(inf, "transp/transporta/CPF");
        QCOMPARE(col("TRANSP_CNPJ_CPF"), docTransp);
        QCOMPARE(col("TRANSP_UF"), valor(inf, "transp/transporta/UF"));
        QCOMPARE(col("TRANSP_PLACA_VEICULO"), valor(inf, "transp/veicTransp/placa"));
        QCOMPARE(col("TRANSP_QNT"), valor(inf, "transp/vol/qVol"));
        QCOMPARE(col("TRANSP_ESPECIE"), valor(inf, "transp/vol/esp"));
        QCOMPARE(col("TRANSP_NRO"), valor(inf, "transp/vol/nVol")); // text, as the document has it
        VO_COMPARE_DEC(col("TRANSP_PESO_B"), valor(inf, "transp/vol/pesoB"));
        VO_COMPARE_DEC(col("TRANSP_PESO_L"), valor(inf, "transp/vol/pesoL"));
        VO_COMPARE_DEC(col("VALOR_FRETE"), valor(inf, "total/ICMSTot/vFrete"));
        QCOMPARE(col("NUMERO_FATURA"), valor(inf, "cobr/fat/nFat"));
        VO_COMPARE_DEC(col("VALOR_LIQUIDO_FATURA"), valor(inf, "cobr/fat/vLiq"));
        QCOMPARE(col("INFO_COMPLEMENTAR"), valor(inf, "infAdic/infCpl"));
        QCOMPARE(col("INFADFISCO"), valor(inf, "infAdic/infAdFisco"));
        // Summed over the accepted items, because the file's own vProd also counts the ones left
        // out.
        Decimal totalProdutos;
        for (const ElementTree *det : aceitos)
            totalProdutos = totalProdutos + dec(valor(det, "prod/vProd"));
        VO_COMPARE_DEC(col("VALOR_TOTALPRODUTO"), totalProdutos.toXml(2));

        const auto pagamentos = todos(filho(inf, "pag"), "detPag");
        QCOMPARE(banco.contar("FORMA_PAGAMENTO", QString("COD_PEDIDOS = %1").arg(r.codPedidos)),
                 int(pagamentos.size()));
        for (size_t k = 0; k < pagamentos.size(); ++k) {
            // "rows n to n" picks the n-th row in the order of the key, which is expected to be
            // the order of the file. One arg() fills both places of %2.
            const QString onde =
                QString("from FORMA_PAGAMENTO where COD_PEDIDOS = %1 order by COD_FORMA_PAGAMENTO rows %2 to %2")
                    .arg(r.codPedidos)
                    .arg(k + 1);
            QCOMPARE(cenario.banco.valor("select FORMA_PAGAMENTO " + onde), valor(pagamentos[k], "tPag"));
            VO_COMPARE_DEC(cenario.banco.valor("select VALOR_PAGTO " + onde), valor(pagamentos[k], "vPag"));
        }
        const auto duplicatas = todos(filho(inf, "cobr"), "dup");
        QCOMPARE(banco.contar("COBRANCA_NFE", QString("COD_PEDIDOS = %1").arg(r.codPedidos)), int(duplicatas.size()));
        // Payments that do not make the invoice's total (items left out, or a
        // file that did not add up) are named with both amounts.
        const Decimal totalNota = dec(col("VALOR_TOTALNF"));
        Decimal pagos;
        // The finNFe codes 3 and 4 and the tPag code 90 mark documents that may go without
        // payment; for these a paid sum below the total is no disagreement.
        bool semPagamento = valor(ide, "finNFe") == "3" || valor(ide, "finNFe") == "4";
        for (const ElementTree *p : pagamentos) {
            pagos = pagos + dec(valor(p, "vPag"));
            semPagamento = semPagamento || valor(p, "tPag") == "90";
        }
        const Decimal troco = dec(valor(inf, "pag/vTroco"));
        // Paid 30.00 with 5.00 of change makes a total of 25.00. The second half lets a document
        // that may go without payment pay less than its total, but not more, and not when there is
        // change.
        const bool pagamentosConferem =
            pagos - troco == totalNota || (troco.isZero() && semPagamento && pagos < totalNota);
        const QString divergencia =
            QString("os pagamentos somam R$ %1 e a nota R$ %2").arg(pagos.toBrazilian(2), totalNota.toBrazilian(2));
        // Checked in both directions: the notice must be there when the sums disagree and must be
        // absent when they agree.
        QVERIFY2(r.avisos.join('\n').contains(divergencia) == !pagamentosConferem,
                 qPrintable(divergencia + "\n" + r.avisos.join('\n')));

        // Items in file order with their taxes.
        for (size_t k = 0; k < aceitos.size(); ++k) {
            const ElementTree *det = aceitos[k];
            // NUM_ITEM counts the items that were taken, from 1 without gaps, and is not the
            // file's nItem: when item 2 is left out, the file's item 3 is number 2 here.
            auto it = [&](const QString &c) {
                return cenario.banco.valor(
                    QString("select %1 from PEDIDOS_ITENS where COD_PEDIDOS = %2 and NUM_ITEM = %3")
                        .arg(c)
                        .arg(r.codPedidos)
                        .arg(k + 1));
            };
            const ElementTree *prod = filho(det, "prod");
            QCOMPARE(it("REF_PRODUTOS"), valor(prod, "cProd"));
            QCOMPARE(it("PRODUTO"), valor(prod, "xProd"));
            QCOMPARE(it("NCM"), valor(prod, "NCM"));
            QCOMPARE(it("CFOP"), valor(prod, "CFOP"));
            QCOMPARE(it("APR_UND"), valor(prod, "uCom"));
            VO_COMPARE_DEC(it("QUANTIDADE"), valor(prod, "qCom"));
            VO_COMPARE_DEC(it("PRC_VENDA"), valor(prod, "vUnCom"));
            VO_COMPARE_DEC(it("SUBTOTAL"), valor(prod, "vProd"));
            VO_COMPARE_DEC(it("VALOR_DESCONTO"), valor(prod, "vDesc"));
            VO_COMPARE_DEC(it("VALOR_OUTROS"), valor(prod, "vOutro"));
            // An accepted item has one of the groups listed in itemAceito(), so this path is
            // found. For elements the group lacks, such as vBCST in ICMS00, valor() is empty and a
            // stored zero agrees.
            const ElementTree *icms = em(det, "imposto/ICMS/" + grupo(det, "ICMS"));
            const QString situacao = valor(icms, "CST").isEmpty() ? valor(icms, "CSOSN") : valor(icms, "CST");
            QCOMPARE(it("S_TRIB"), situacao);
            QCOMPARE(it("ORIGEM_MERCADORIA"), valor(icms, "orig"));
            VO_COMPARE_DEC(it("BASE_ICMS"), valor(icms, "vBC"));
            // The simple-national credit of CSOSN 101 in the ICMS rate and value.
            const bool credito = grupo(det, "ICMS") == "ICMSSN101";
            VO_COMPARE_DEC(it("ALIQUOTA_ICMS"), valor(icms, credito ? "pCredSN" : "pICMS"));
            VO_COMPARE_DEC(it("VALOR_ICMS"), valor(icms, credito ? "vCredICMSSN" : "vICMS"));
            VO_COMPARE_DEC(it("VTOTTRIB"), valor(det, "imposto/vTotTrib"));
            VO_COMPARE_DEC(it("ICMSSN_VBCST"), valor(icms, "vBCST"));
            VO_COMPARE_DEC(it("ICMSSN_VICMSST"), valor(icms, "vICMSST"));
            const ElementTree *pis = em(det, "imposto/PIS/" + grupo(det, "PIS"));
            QCOMPARE(it("CST_PIS"), valor(pis, "CST"));
            VO_COMPARE_DEC(it("VALOR_BC_PIS"), valor(pis, "vBC"));
            VO_COMPARE_DEC(it("VALOR_PIS"), valor(pis, "vPIS"));
            const ElementTree *cofins = em(det, "imposto/COFINS/" + grupo(det, "COFINS"));
            QCOMPARE(it("CST_COFINS"), valor(cofins, "CST"));
            VO_COMPARE_DEC(it("VALOR_COFINS"), valor(cofins, "vCOFINS"));
            const ElementTree *ipi = em(det, "imposto/IPI/IPITrib");
            VO_COMPARE_DEC(it("VALOR_IPI"), valor(ipi, "vIPI"));
            const ElementTree *ipiNt = em(det, "imposto/IPI/IPINT");
            // The code comes from whichever of the two groups is there. An item without IPI
            // expects an empty column, because valor() of null is empty.
            QCOMPARE(it("CST_IPI"), ipi ? valor(ipi, "CST") : valor(ipiNt, "CST"));
            QCOMPARE(it("COD_ENQ_IPI"), valor(det, "imposto/IPI/cEnq"));
        }

        // A second import of the same file registers nothing and asks nothing.
        cenario.dialogos.d.clear();
        // The record of dialogs was just cleared, so the check below counts this run alone, and no
        // answer is queued for it.
        const ResultadoImportacao segunda = importar(cenario.banco, arquivo, pastaBase);
        QCOMPARE(cenario.dialogos.d.shown().size(), size_t(0));
        QCOMPARE(segunda.codEmitente, r.codEmitente);
        QCOMPARE(segunda.codCliente, r.codCliente);
        const Banco::Contagem terceira = banco.contagem();
        QCOMPARE(terceira.emitentes, depois.emitentes);
        QCOMPARE(terceira.cadastro, depois.cadastro);
        QCOMPARE(terceira.produtos, depois.produtos);
        // The same key again is a second, whole invoice: every item, the payments.
        QVERIFY(segunda.codPedidos != r.codPedidos);
        QCOMPARE(terceira.pedidos, depois.pedidos + 1);
        QCOMPARE(banco.contar("PEDIDOS_ITENS", QString("COD_PEDIDOS = %1").arg(segunda.codPedidos)), r.itensImportados);
        QCOMPARE(banco.contar("FORMA_PAGAMENTO", QString("COD_PEDIDOS = %1").arg(segunda.codPedidos)),
                 int(todos(filho(inf, "pag"), "detPag").size()));
        // The issuer was new in the first run and is found in the register now; the invoice then
        // uses the register's data, which the notice has to say.
        QVERIFY(segunda.emitenteDoCadastro);
        QVERIFY2(AvisoImportacao(segunda).contains("já está cadastrado"), qPrintable(AvisoImportacao(segunda)));

        // Generated and signed again: a valid NF-e of the same issuer and items.
        VO_SKIP_WITHOUT_SHARED(Xsd);
        // An invoice without exit date is completed by the user before it is generated.
        if (valor(ide, "dhSaiEnt").isEmpty())
            cenario.banco.executar(QString("update PEDIDOS set DATAHORA_SAIDAENTRADA = DATAHORA_EMISSAO where "
                                           "COD_PEDIDOS = %1;")
                                       .arg(r.codPedidos));
        // The recipient the clerk names.
        if (nomeDeHomologacao)
            cenario.banco.executar(
                QString("update PEDIDOS set NOME_DESTINATARIO = 'Cliente Nomeado' where COD_PEDIDOS = %1;")
                    .arg(r.codPedidos));
        // An invoice in a contingency form gets its own entry when "Transmitir" asks for it.
        if (valor(ide, "tpEmis") != "1")
            cenario.banco.executar(QString("update PEDIDOS set DHCONT = '2026-04-10 10:00:00', XJUST = 'Sem acesso ao "
                                           "servico de autorizacao' where COD_PEDIDOS = %1;")
                                       .arg(r.codPedidos));
        // The generation goes by this setting and not by the argument given to the import, so both
        // have to be production for the names to be comparable.
        cenario.configurar("AmbieteDestino", "0");
        const QString pastaMes = cenario.pastaMes();
        QString numero;
        if (!pagamentosConferem) {
            // Refused before it takes a number, until the clerk makes the payments agree.
            QVERIFY(GerarXmlNFe(cenario.banco.tr, r.codPedidos, "4.00", pastaMes, numero).isEmpty());
            const QString mensagens = cenario.mensagens().join('\n');
            QVERIFY2(mensagens.contains(regraDosPagamentos(pagos, troco, totalNota) + ", ") &&
                         mensagens.contains("R$ " + pagos.toBrazilian(2)) &&
                         mensagens.contains("R$ " + totalNota.toBrazilian(2)),
                     qPrintable(mensagens));
            // A number taken by a refused invoice would leave a gap in the series, so the column
            // has to be empty still.
            QCOMPARE(col("NUM_NF"), QString());
            // All payments go to zero and the one with the lowest key receives the total plus the
            // change, so the sum less the change is the total again: 25.00 with 5.00 of change
            // makes one payment of 30.00. The number of payments stays as imported.
            cenario.banco.executar(
                QString("update FORMA_PAGAMENTO set VALOR_PAGTO = 0 where COD_PEDIDOS = %1;"
                        "update FORMA_PAGAMENTO set VALOR_PAGTO = %2 where COD_FORMA_PAGAMENTO = (select min("
                        "COD_FORMA_PAGAMENTO) from FORMA_PAGAMENTO where COD_PEDIDOS = %1);")
                    .arg(r.codPedidos)
                    .arg((totalNota + troco).toXml(2)));
        }
        // The payments agree by now, so a refusal at this point must come from one of the reasons
        // listed in RecusadasAntesDoNumero.
        const QString nome = GerarXmlNFe(cenario.banco.tr, r.codPedidos, "4.00", pastaMes, numero);
        if (RecusadasAntesDoNumero.contains(amostra)) {
            // What the authority would refuse: nothing numbered, every reason named.
            QVERIFY(nome.isEmpty());
            const QString mensagens = cenario.mensagens().join('\n');
            for (const QString &motivo : RecusadasAntesDoNumero.value(amostra))
                QVERIFY2(mensagens.contains(motivo), qPrintable(motivo + "\n" + mensagens));
            QCOMPARE(col("NUM_NF"), QString());
            // There is no generated file to compare, so these samples end here.
            return;
        }
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const QString gerado = cenario.arquivoGerado(nome);
        // The certificate store has to exist while the file is signed. The schema check comes
        // after the signing, because the schema requires the Signature element.
        TestCertStore loja({"empresa-a.pfx"});
        QString erro;
        QVERIFY2(signWithFirstCertificate(gerado, &erro), qPrintable(erro));
        const QString caso = QFileInfo(arquivo).completeBaseName();
        keepArtifact(gerado, "tst_importacaonfe/" + caso);
        const QStringList erros = schemaErrors(readAll(gerado), sharedPath(Xsd));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
        const ElementTree novo = parseElementTree(readAll(gerado));
        const ElementTree *novoInf = filho(&novo, "infNFe");
        QCOMPARE(valor(novoInf, "emit/CNPJ").isEmpty() ? valor(novoInf, "emit/CPF") : valor(novoInf, "emit/CNPJ"),
                 cnpjEmit);
        const auto novosDets = todos(novoInf, "det");
        // Checked first, since the loops below read both lists by the same index.
        QCOMPARE(novosDets.size(), aceitos.size());
        for (size_t k = 0; k < aceitos.size(); ++k) {
            QCOMPARE(valor(novosDets[k], "prod/cProd"), valor(aceitos[k], "prod/cProd"));
            QVERIFY(dec(valor(novosDets[k], "prod/qCom")) == dec(valor(aceitos[k], "prod/qCom")));
        }
        VO_COMPARE_DEC(valor(novoInf, "total/ICMSTot/vProd"), totalProdutos.toXml(2));

        // Element by element: every difference is the new NF-e's own or a
        // value the invoice does not carry, and the import named it.
        const Valores doArquivo = valoresDaNFe(inf, aceitos);
        const Valores daNova = valoresDaNFe(novoInf, novosDets);
        QSet<QString> caminhos;
        // The union of both sides, so that an element that just one of the documents has is
        // compared too, against an empty text.
        for (const QString &c : doArquivo.keys() + daNova.keys())
            caminhos.insert(c);
        // Two kinds of failure: a path that differs without standing in NaoLevados, and one that
        // stands there but that the import did not tell the user about.
        QStringList inesperadas, naoNomeadas;
        const QString nomeados = (r.recusados + r.naoLevados).join('\n');
        for (const QString &c : caminhos) {
            if (mesmoValor(doArquivo.value(c), daNova.value(c)) || proprioDaNovaNFe(c) ||
                padraoQuandoAusente(c, doArquivo.value(c), daNova.value(c)))
                continue;
            // The program writes indIntermed 0 itself where the buyer's presence asks for it.
            if (semPosicao(c) == "ide/indIntermed" && doArquivo.value(c) == "0")
                continue;
            // What the clerk corrected: the recipient's name, the payments.
            if ((c == "dest/xNome" && nomeDeHomologacao) ||
                (!pagamentosConferem && c.startsWith("pag/detPag") && c.endsWith("/vPag")))
                continue;
            const QString linha =
                QString("%1: file \"%2\", generated \"%3\"").arg(c, doArquivo.value(c), daNova.value(c));
            if (!naTabela(c)) {
                inesperadas << linha;
                continue;
            }
            // The program's own values are no loss; a total follows its items.
            const QString sem = semPosicao(c);
            if (sem.startsWith("ide/tpAmb") || sem.startsWith("ide/procEmi") || sem.startsWith("ide/verProc"))
                continue;
            // With items left out the totals may differ, and the notice of the refused item
            // already explains it.
            if (totalDosItens(c) && !r.recusados.isEmpty())
                continue;
            const bool doItem = sem.startsWith("det/");
            // The notices name an item's value after ": " and a value of the document after
            // "NFe/infNFe/", so an item's path is cut down to what follows "det/".
            const QStringList partes = QString(sem).remove(QRegularExpression("^det/")).split('/');
            QString semIndice = partes.join('/');
            semIndice.remove(QRegularExpression("\\[[0-9]+\\]"));
            const QStringList partesSemIndice = semIndice.split('/');
            bool nomeado = false;
            // The prefixes are tried from the shortest on, with positions and without, because a
            // notice names a group once for all that is in it: one on "imposto/ICMSUFDest" speaks
            // for vBCUFDest and the others below it.
            for (int k = 1; k <= partes.size() && !nomeado; ++k)
                for (const QStringList &p : {partes, partesSemIndice}) {
                    const QString prefixo = p.mid(0, k).join('/');
                    nomeado = nomeado || nomeados.contains((doItem ? QString(": ") : QString("NFe/infNFe/")) + prefixo);
                }
            // A value that just the generated NF-e has is no loss from the file, so it needs no
            // notice, unless it is one of the totals.
            if (!nomeado && !(doArquivo.value(c).isEmpty() && !totalDosItens(c)))
                naoNomeadas << linha;
        }
        QVERIFY2(inesperadas.isEmpty(),
                 qPrintable("differences the invoice should not have:\n" + inesperadas.join('\n')));
        QVERIFY2(naoNomeadas.isEmpty(), qPrintable("differences the import did not name:\n" + naoNomeadas.join('\n') +
                                                   "\nnamed:\n" + nomeados));
        // An NF-e that will differ from the file says so.
        if (!r.recusados.isEmpty() || !r.naoLevados.isEmpty())
            QVERIFY2(AvisoImportacao(r).contains("diferente do arquivo"), qPrintable(AvisoImportacao(r)));

        // The simple-national credit comes back out as the file has it.
        for (size_t k = 0; k < aceitos.size(); ++k) {
            if (grupo(aceitos[k], "ICMS") != "ICMSSN101")
                continue;
            for (const char *e : {"pCredSN", "vCredICMSSN"}) {
                const QString caminho = QString("imposto/ICMS/ICMSSN101/") + e;
                // Needed before the comparison, because two missing elements would count as the
                // same value.
                QVERIFY2(!valor(novosDets[k], caminho).isEmpty(), e);
                QVERIFY2(mesmoValor(valor(novosDets[k], caminho), valor(aceitos[k], caminho)),
                         qPrintable(
                             QString("%1: %2 / %3").arg(e, valor(novosDets[k], caminho), valor(aceitos[k], caminho))));
            }
        }
    }

    // Item values: the unit price is vUnCom, the subtotal qCom x vUnCom, the
    // discount rate over that subtotal (0 when it is 0); other expenses are
    // kept apart and added once by the totals.
    void valoresDoItem()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        d.itens[0].qCom = "2.0000";
        d.itens[0].vUnCom = "10.00";
        d.itens[0].vProd = "20.00";
        // 1.00 off a subtotal of 20.00 is the discount rate of 5 expected below.
        d.itens[0].vDesc = "1.00";
        d.itens[0].vOutro = "1.50";
        // 20.00 - 1.00 + 5.00 + 1.50. A vPag that did not make the total would add a notice, and
        // the last check wants none.
        d.vPag = "25.50";
        // Reading and applying are called apart here, so that the values can be checked as read,
        // before the database has a part in them.
        const ImportacaoNFe lido = LerImportacaoNFe(gravar(dir, "nfe.xml", d.xml()));
        QCOMPARE(lido.itens.size(), size_t(1));
        const ItemPedido &i = lido.itens[0].item;
        QCOMPARE(i.valorUnitario, Decimal::fromInt(10));
        QCOMPARE(i.subtotal, Decimal::fromInt(20));
        QCOMPARE(i.percDesconto, Decimal::fromInt(5));
        // Decimal(150, 2) is 150 with two decimal places, that is 1.50.
        QCOMPARE(i.valorOutros, Decimal(150, 2));
        QCOMPARE(i.sitIcms, QString("00"));
        QCOMPARE(i.modalidadeIcms, 3);

        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r = AplicarImportacaoNFe(cenario.banco.db, lido, cenario.pasta.path() + "/NFe", 1);
        auto col = [&](const char *c) {
            return cenario.banco.valor(
                QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(c).arg(r.codPedidos));
        };
        // 20.00 - 1.00 + 5.00 freight, then the other expenses once.
        QCOMPARE(dec(col("VALOR_TOTALNF")), Decimal(2550, 2));
        QCOMPARE(dec(col("VALOR_TOTALPRODUTO")), Decimal::fromInt(20));

        // A file the invoice carries whole names nothing left out.
        QVERIFY2(r.naoLevados.isEmpty(), qPrintable(r.naoLevados.join('\n')));
        QVERIFY2(r.recusados.isEmpty(), qPrintable(r.recusados.join('\n')));
        // An import with nothing to tell gives an empty text, not a heading without entries.
        QCOMPARE(AvisoImportacao(r), QString());
    }

    // Freight of billions split over items of billions: the shares are
    // computed whole, so the file reads with its values as they stand.
    void freteSobreItensGrandes()
    {
        Documento d;
        Item segundo;
        segundo.cProd = "P2";
        segundo.xProd = "Porca";
        d.itens.push_back(segundo);
        // The innermost call changes the first value and each outer one works on its result. An
        // item of 3 x 900000000 is worth 2700000000; multiplied by the freight of 5000000000 that
        // is 1.35e19, more than a signed 64-bit number holds, so a share worked out through such a
        // product needs a wider type.
        const QByteArray xml = comValor(
            comValor(comValor(comValor(comValor(d.xml(), "det[1]/prod/qCom", "3"), "det[1]/prod/vUnCom", "900000000"),
                              "det[2]/prod/qCom", "3"),
                     "det[2]/prod/vUnCom", "900000000"),
            "total/ICMSTot/vFrete", "5000000000.00");
        QTemporaryDir dir;
        const ImportacaoNFe lido = LerImportacaoNFe(gravar(dir, "nfe.xml", xml));
        QCOMPARE(lido.itens.size(), size_t(2));
        // 500000000000 hundredths are 5000000000.00.
        QCOMPARE(lido.frete, Decimal(500000000000, 2));
        QCOMPARE(lido.itens[1].item.valorUnitario, Decimal::fromInt(900000000));
    }

    // A bonus item (unit price 0.00) imports, is stored and generated with its zero price.
    void itemBonificado()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        Item brinde;
        brinde.cProd = "B1";
        brinde.xProd = "Brinde";
        // A price of zero makes a subtotal of zero, over which no discount rate can be computed;
        // percDesconto is expected to be 0 below.
        brinde.vUnCom = "0.00";
        brinde.vProd = "0.00";
        // A CST like the other item's: the issuer is of the normal regime.
        brinde.icms = "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
                      "<vICMS>0.00</vICMS></ICMS00>";
        d.itens.push_back(brinde);
        const ImportacaoNFe lido = LerImportacaoNFe(gravar(dir, "bonus.xml", d.xml()));
        QVERIFY2(lido.recusados.isEmpty(), qPrintable(lido.recusados.join('\n')));
        QCOMPARE(lido.itens.size(), size_t(2));
        QCOMPARE(lido.itens[1].item.percDesconto, Decimal());
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r = AplicarImportacaoNFe(cenario.banco.db, lido, cenario.pasta.path() + "/NFe", 0);
        QCOMPARE(r.itensImportados, 2);
        // A blank column also reads as 0 through dec(); that the price is really written shows in
        // the generated NF-e below.
        QCOMPARE(dec(cenario.banco.valor(QString("select PRC_VENDA from PEDIDOS_ITENS where COD_PEDIDOS = %1 and "
                                                 "NUM_ITEM = 2")
                                             .arg(r.codPedidos))),
                 Decimal());
        const QString nome = cenario.gerar(r.codPedidos);
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const ElementTree novo = parseElementTree(readAll(cenario.arquivoGerado(nome)));
        const auto dets = todos(filho(&novo, "infNFe"), "det");
        QCOMPARE(dets.size(), size_t(2));
        // The text itself is compared, since dec() would take a missing element for zero.
        QCOMPARE(valor(dets[1], "prod/vUnCom"), QString("0.00"));
        QCOMPARE(valor(dets[1], "prod/vProd"), QString("0.00"));
    }

    // Address numbers are text: kept in the register, on the invoice and in its NF-e as the file has them.
    void numeroDoEndereco_data()
    {
        QTest::addColumn<QString>("nro");
        QTest::newRow("S/N") << "S/N";
        // Stored as a number, this would come back as 1500.
        QTest::newRow("leading zero") << "01500";
        QTest::newRow("road and km") << "KM 12, LOTE 3";
    }
    void numeroDoEndereco()
    {
        QFETCH(QString, nro);
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        // xml() puts the text in as it is, so it is escaped here, while the columns and the
        // generated file are compared with the unescaped text.
        d.nro = nro.toHtmlEscaped();
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), cenario.pasta.path() + "/NFe");
        // The issuer is new, so both its register row and the invoice take the number from the
        // file.
        QVERIFY(!r.emitenteDoCadastro);
        QCOMPARE(cenario.banco.valor(
                     QString("select NRO from SINTEGRA_INFO where COD_SINTEGRA_INFO = %1").arg(r.codEmitente)),
                 nro);
        QCOMPARE(
            cenario.banco.valor(QString("select NRO_EMITENTE from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)),
            nro);
        const QString nome = cenario.gerar(r.codPedidos);
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const ElementTree novo = parseElementTree(readAll(cenario.arquivoGerado(nome)));
        QCOMPARE(valor(filho(&novo, "infNFe"), "emit/enderEmit/nro"), nro);
    }

    // Values the invoice cannot carry are named, item by item, and the
    // import says its NF-e will differ from the file; the values it carries
    // (the simple-national credit, non-taxed IPI, vTotTrib, tpImp, ten
    // decimals of the unit price) are stored as the file has them.
    void valoresNaoLevados()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        // Freight is removed from the total and from the item together, so that the two keep
        // agreeing.
        d.frete.clear();
        d.itens[0].vFrete.clear();
        // 2.0000 x 10.1234567891 = 20.2469135782, which rounds to the vProd of 20.25.
        d.itens[0].vUnCom = "10.1234567891";
        d.itens[0].vProd = "20.25";
        // This group has no vBC or vICMS: its rate and value are the credit, and the checks below
        // expect them in the ICMS rate and value of the item.
        d.itens[0].icms = "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.4199</pCredSN>"
                          "<vCredICMSSN>2.05</vCredICMSSN></ICMSSN101>";
        d.itens[0].vTotTrib = "<vTotTrib>4.56</vTotTrib>";
        Item segundo;
        segundo.cProd = "P2";
        segundo.xProd = "Porca";
        segundo.vTotTrib = "<vTotTrib>4.56</vTotTrib>";
        // IPINT has a code and no amounts, so the code and cEnq are what can be checked.
        segundo.ipi = "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>";
        // The one group of this document that the invoice has no place for.
        segundo.depoisCofins = "<ICMSUFDest><vBCUFDest>20.00</vBCUFDest><pFCPUFDest>2.00</pFCPUFDest>"
                               "<pICMSUFDest>18.00</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.00"
                               "</pICMSInterPart><vFCPUFDest>0.40</vFCPUFDest><vICMSUFDest>1.20</vICMSUFDest>"
                               "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>";
        // A simple-national issuer: both items carry CSOSN, the second its own ICMS.
        segundo.icms = "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>20.00</vBC>"
                       "<pICMS>18.00</pICMS><vICMS>3.60</vICMS></ICMSSN900>";
        d.itens.push_back(segundo);
        d.vPag = "40.25"; // the two items, without freight
        QByteArray xml = d.xml();
        // Neither tpImp nor CRT is a field of Documento, so they are replaced in the finished
        // text. CRT becomes 1 because the items carry CSOSN instead of CST.
        xml.replace("<tpImp>1</tpImp>", "<tpImp>4</tpImp>");
        xml.replace("<CRT>3</CRT>", "<CRT>1</CRT>");
        const ImportacaoNFe lido = LerImportacaoNFe(gravar(dir, "nfe.xml", xml));
        QVERIFY2(lido.recusados.isEmpty(), qPrintable(lido.recusados.join('\n')));
        QCOMPARE(lido.itens.size(), size_t(2));
        // A notice consists of the item's number, its code and description, and the path below
        // det. The group is named once for all of its eight values, which the count of 1 below
        // confirms.
        QVERIFY2(lido.naoLevados.contains("Item 2 (P2 - Porca): imposto/ICMSUFDest"),
                 qPrintable(lido.naoLevados.join('\n')));
        QCOMPARE(lido.naoLevados.size(), 1);
        const ItemPedido &credito = lido.itens[0].item;
        QCOMPARE(credito.sitIcms, QString("101"));
        // The four decimals of the rate survive: Decimal(24199, 4) is 2.4199.
        QCOMPARE(credito.aliquotaIcms, Decimal(24199, 4));
        QCOMPARE(credito.valorIcms, Decimal(205, 2));
        QCOMPARE(lido.itens[1].item.sitIpi, QString("53"));
        QCOMPARE(lido.itens[1].item.codEnqIpi, QString("999"));
        QCOMPARE(lido.itens[0].item.valorTotTrib, Decimal(456, 2));

        cenario.dialogos.d.queueButton(Dialogs::Yes);
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r = AplicarImportacaoNFe(cenario.banco.db, lido, cenario.pasta.path() + "/NFe", 0);
        // Applying adds nothing to the list here and loses nothing from it.
        QCOMPARE(r.naoLevados, lido.naoLevados);
        QVERIFY2(AvisoImportacao(r).contains("A NF-e gerada desta nota será diferente do arquivo"),
                 qPrintable(AvisoImportacao(r)));
        QVERIFY(ItensAvisoImportacao(r).contains("Valor não levado: Item 2 (P2 - Porca): imposto/ICMSUFDest"));
        auto col = [&](const char *c) {
            return cenario.banco.valor(
                QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(c).arg(r.codPedidos));
        };
        QCOMPARE(col("TIPO_IMP_DANFE"), QString("4"));
        // The credit is no ICMS of the invoice.
        QCOMPARE(dec(col("VALOR_ICMS")), Decimal(360, 2));
        // Both items have 4.56, which makes 9.12. The 3.60 above is the second item's ICMS alone,
        // without the 2.05 of credit.
        QCOMPARE(dec(col("VTOTTRIB")), Decimal(912, 2));

        const QString nome = cenario.gerar(r.codPedidos);
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const ElementTree novo = parseElementTree(readAll(cenario.arquivoGerado(nome)));
        const ElementTree *inf = filho(&novo, "infNFe");
        const auto dets = todos(inf, "det");
        QCOMPARE(valor(inf, "ide/tpImp"), QString("4"));
        QCOMPARE(valor(dets[0], "prod/vUnCom"), QString("10.1234567891"));
        QCOMPARE(valor(dets[0], "imposto/ICMS/ICMSSN101/pCredSN"), QString("2.4199"));
        QCOMPARE(valor(dets[0], "imposto/ICMS/ICMSSN101/vCredICMSSN"), QString("2.05"));
        QCOMPARE(valor(dets[0], "imposto/vTotTrib"), QString("4.56"));
        QCOMPARE(valor(dets[1], "imposto/IPI/IPINT/CST"), QString("53"));
        QCOMPARE(valor(dets[1], "imposto/IPI/cEnq"), QString("999"));
        // The generated totals leave the credit out as well: 3.60 and not 5.65.
        QCOMPARE(valor(inf, "total/ICMSTot/vICMS"), QString("3.60"));
    }

    // Parties by their documents' digits; the recipient only among customers;
    // a registered product is taken as it is, a declined one refuses its own
    // item, naming it.
    void partesEProdutos()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Banco banco{cenario.banco};
        // The fixture's issuer is registered with punctuation; a carrier holds the recipient's CNPJ.
        cenario.banco.executar(
            "insert into CADASTRO (TIPO, NOME, CGCCPF) values ('T', 'Transportadora Homonima', '99888777000100');");
        const int emitente =
            cenario.banco.valor("select COD_SINTEGRA_INFO from SINTEGRA_INFO where CGC = '11.222.333/0001-81'").toInt();
        // Zero would mean that the fixture has no such issuer, and the test would then show
        // nothing about matching.
        QVERIFY(emitente > 0);
        Documento d;
        // The same CNPJ without punctuation, so a match shows that the digits are what is
        // compared.
        d.emitCnpj = "11222333000181";
        Item segundo;
        segundo.cProd = "P2";
        segundo.xProd = "Porca";
        d.itens.push_back(segundo);
        // P1 is registered before the counts are taken, so the number of products must not change
        // at all when P2 is declined.
        cenario.banco.executar("insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                               "('Parafuso', 'P1', '73181500', 'UN', 10);");
        const Banco::Contagem antes = banco.contagem();
        cenario.dialogos.d.queueButton(Dialogs::No); // P2
        // The register's issuer has a phone, registrations and activity the file does not have.
        cenario.banco.executar(QString("update SINTEGRA_INFO set TELEFONE = '7132221111', INSC_MUNICIPAL = '998877', "
                                       "CNAE = '4744099' where COD_SINTEGRA_INFO = %1;")
                                   .arg(emitente));
        QByteArray xml = d.xml();
        // The file gets registrations and a phone that differ from the register's, so that each of
        // these columns shows which of the two sources it came from.
        xml.replace("<IE>123456748</IE><CRT>3</CRT>", "<IE>123456748</IE><IM>111</IM><CNAE>1111111</CNAE><CRT>3</CRT>");
        xml.replace("<xPais>BRASIL</xPais></enderEmit>", "<xPais>BRASIL</xPais><fone>7100000000</fone></enderEmit>");
        const ResultadoImportacao r = importar(cenario.banco, gravar(dir, "nfe.xml", xml), cenario.pasta.path());
        QCOMPARE(r.codEmitente, emitente);
        QCOMPARE(r.emitentesNovos, 0);
        // The issuer block is the register's row, whole, and the user is told so.
        QVERIFY(r.emitenteDoCadastro);
        QVERIFY2(AvisoImportacao(r).contains("já está cadastrado: a nota usa os dados do cadastro"),
                 qPrintable(AvisoImportacao(r)));
        // Pairs of a column of the invoice and the register's column it must equal.
        for (const auto &[nota, cadastro] : {std::pair{"NOME_EMITENTE", "NOME_CONTRIBUINTE"},
                                             {"FONE_EMITENTE", "TELEFONE"},
                                             {"IM_EMITENTE", "INSC_MUNICIPAL"},
                                             {"CNAE_EMITENTE", "CNAE"},
                                             {"IE_EMITENTE", "INSC_EST"},
                                             {"ENDERECO_EMITENTE", "LOGRADOURO"},
                                             {"NRO_EMITENTE", "NRO"},
                                             {"EMAIL_EMITENTE", "EMAIL"}})
            QCOMPARE(
                cenario.banco.valor(
                    QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(nota).arg(r.codPedidos)),
                cenario.banco.valor(
                    QString("select %1 from SINTEGRA_INFO where COD_SINTEGRA_INFO = %2").arg(cadastro).arg(emitente)));
        // The loop above would also pass if both sides were blank; this compares with the phone
        // itself.
        QCOMPARE(
            cenario.banco.valor(QString("select FONE_EMITENTE from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)),
            QString("7132221111"));
        // One new customer, although a row with the same CNPJ exists: that row is of type T, a
        // carrier.
        QCOMPARE(r.clientesNovos, 1);
        QCOMPARE(cenario.banco.valor(QString("select TIPO from CADASTRO where CODCLI = %1").arg(r.codCliente)), "C");
        QCOMPARE(r.recusados.size(), 1);
        QVERIFY2(r.recusados[0].contains("Item 2 (P2 - Porca)"), qPrintable(r.recusados[0]));
        QCOMPARE(r.itensImportados, 1);
        QCOMPARE(banco.contagem().produtos, antes.produtos);
        QCOMPARE(cenario.banco.valor(
                     QString("select REF_PRODUTOS from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(r.codPedidos)),
                 "P1");
        // The question names the one product it asks about.
        const auto &perguntas = cenario.dialogos.d.shown();
        QCOMPARE(perguntas.size(), size_t(1));
        QCOMPARE(perguntas[0].caption, "Atenção!");
        QVERIFY(perguntas[0].text.contains("Item 2 (P2 - Porca)"));
        // P1 is registered, so it must not turn up in a question about missing products.
        QVERIFY(!perguntas[0].text.contains("P1"));
        QVERIFY(perguntas[0].text.contains("Produto não cadastrado, gostaria de cadastrar automaticamente?"));
    }

    // A registered recipient: the invoice's recipient block is its register
    // row, whole (name, document, registration, phone, e-mail and address,
    // none of the file's), and the user is told so; a new one is the file's.
    void destinatarioDoCadastro()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        // The row shares the CNPJ's digits with the file and differs from it in name,
        // registration, phone, e-mail and street, so a value taken from the file would show.
        cenario.banco.executar(
            "insert into CADASTRO (TIPO, NOME, CGCCPF, INSCEST, INDIE_CLIENTE, FONE, EMAIL, ENDERECO, NRO, BAIRRO, "
            "CEP, CIDADE, UF, COD_UF, COD_CIDADE, PAIS, COD_PAIS) values ('C', 'Cliente do Cadastro Ltda', "
            "'99.888.777/0001-00', '', 9, '8140040000', 'compras@cadastro.example', 'Rua do Cadastro', '7', "
            "'Derby', '52010000', 'Recife', 'PE', 26, 2611606, 'BRASIL', 1058);");
        const QString codigo =
            cenario.banco.valor("select CODCLI from CADASTRO where NOME = 'Cliente do Cadastro Ltda'");
        Documento d;
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r = importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), cenario.pasta.path());
        QCOMPARE(QString::number(r.codCliente), codigo);
        QCOMPARE(r.clientesNovos, 0);
        QVERIFY(r.clienteDoCadastro);
        QVERIFY2(AvisoImportacao(r).contains(
                     "O destinatário \"Cliente do Cadastro Ltda\" já está cadastrado: a nota usa os dados do cadastro"),
                 qPrintable(AvisoImportacao(r)));
        const auto nota = [&](const char *coluna) {
            return cenario.banco.valor(
                QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(coluna).arg(r.codPedidos));
        };
        // The registration is blank in the register and 123456797 in the file: the blank is kept,
        // so the field is not filled up from the file. The document comes out as digits although
        // the register has punctuation.
        const std::pair<const char *, const char *> esperados[] = {
            {"NOME_DESTINATARIO", "Cliente do Cadastro Ltda"},
            {"CNPJ_DESTINATARIO", "99888777000100"},
            {"IE_DESTINATARIO", ""},
            {"INDIE_DESTINATARIO", "9"},
            {"FONE_DESTINATARIO", "8140040000"},
            {"EMAIL_DESTINATARIO", "compras@cadastro.example"},
            {"ENDERECO_DESTINATARIO", "Rua do Cadastro"},
            {"NRO_DESTINATARIO", "7"},
            {"BAIRRO_DESTINATARIO", "Derby"},
        };
        for (const auto &[coluna, valor] : esperados)
            QVERIFY2(nota(coluna) == QString::fromUtf8(valor), qPrintable(QString("%1: %2").arg(coluna, nota(coluna))));
        QCOMPARE(nota("COD_CLI_DESTINATARIO"), codigo);

        // Another recipient, new: its block is the file's, and nothing is said of it.
        Documento outro;
        outro.destDoc = "<CNPJ>12345678000195</CNPJ>";
        outro.chave = "29260411222333000181550010000000161123456781";
        // No answer is queued: product P1 was registered by the first import, so nothing is left
        // to ask.
        const ResultadoImportacao n =
            importar(cenario.banco, gravar(dir, "outro.xml", outro.xml()), cenario.pasta.path());
        QCOMPARE(n.clientesNovos, 1);
        QVERIFY(!n.clienteDoCadastro);
        QVERIFY2(!AvisoImportacao(n).contains("O destinatário"), qPrintable(AvisoImportacao(n)));
        QCOMPARE(cenario.banco.valor(
                     QString("select NOME_DESTINATARIO from PEDIDOS where COD_PEDIDOS = %1").arg(n.codPedidos)),
                 QString("Cliente Importado SA"));
        QCOMPARE(cenario.banco.valor(
                     QString("select FONE_DESTINATARIO from PEDIDOS where COD_PEDIDOS = %1").arg(n.codPedidos)),
                 QString("8133334444"));
    }

    // Registers of thousands of rows: the parties are found by their
    // documents' digits and the products by their codes through indexes,
    // without reading any register row by row; the matches are the ones
    // small registers give (punctuation ignored, the first registered
    // product of a code, a code with a trailing blank being another code).
    void cadastrosGrandes()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        // Fills both registers with 3000 rows, every tenth one of CADASTRO being a carrier, with
        // documents that are the counter padded to 14 digits. Three products look like P1: key 20
        // has a trailing blank, 40 and 30 have the code itself. As 40 is inserted before 30,
        // expecting 30 means that the lowest key decides and not the order of insertion.
        cenario.banco.executar(
            "set term ^ ;"
            "execute block as declare i integer = 0; begin while (i < 3000) do begin "
            "insert into CADASTRO (TIPO, NOME, CGCCPF) values (iif(mod(:i, 10) = 0, 'T', 'C'), 'Cliente ' || :i, "
            "lpad(:i, 14, '0')); "
            "insert into PRODUTOS (NOME, REFERENCIA) values ('Produto ' || :i, 'CAD' || :i); "
            "i = i + 1; end end^"
            "set term ; ^"
            "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA) values (20, 'Parafuso com espaço', 'P1 ');"
            "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA) values (40, 'Parafuso', 'P1');"
            "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA) values (30, 'Parafuso repetido', 'P1');"
            "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF) values (50, 'C', 'Cliente Importado SA', "
            "'99.888.777/0001-00');"
            "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF) values (60, 'T', 'Transportes Rapidos', "
            "'44 555 666/0001-81');");
        const int emitente =
            cenario.banco.valor("select COD_SINTEGRA_INFO from SINTEGRA_INFO where CGC = '11.222.333/0001-81'").toInt();
        QVERIFY(emitente > 0);
        Documento d;
        d.emitCnpj = "11222333000181";
        Item segundo;
        segundo.cProd = "P2";
        segundo.xProd = "Porca";
        d.itens.push_back(segundo);
        cenario.dialogos.d.queueButton(Dialogs::Yes); // P2
        const char *const tabelas[] = {"SINTEGRA_INFO", "CADASTRO", "PRODUTOS"};
        // Taken after the setup, so that the reads of the setup are not counted as the import's.
        std::vector<Leituras> antes;
        for (const char *t : tabelas)
            antes.push_back(leituras(cenario.banco, t));

        const ResultadoImportacao r = importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), cenario.pasta.path());

        for (size_t k = 0; k < std::size(tabelas); ++k) {
            const Leituras depois = leituras(cenario.banco, tabelas[k]);
            // No row at all may be read without an index, since the cost of such a search grows
            // with the register.
            QVERIFY2(depois.sequenciais == antes[k].sequenciais,
                     qPrintable(QString("%1: %2 rows read without an index")
                                    .arg(tabelas[k])
                                    .arg(depois.sequenciais - antes[k].sequenciais)));
            // Leaves room for a few lookups by key, code or document; a search that walked an
            // index over many rows would exceed it.
            QVERIFY2(depois.indexadas - antes[k].indexadas <= 10,
                     qPrintable(QString("%1: %2 rows read through indexes")
                                    .arg(tabelas[k])
                                    .arg(depois.indexadas - antes[k].indexadas)));
        }
        QCOMPARE(r.codEmitente, emitente);
        QCOMPARE(r.emitentesNovos, 0);
        // Key 50 is stored as "99.888.777/0001-00" and key 60 with blanks in its document; both
        // are found by the digits the file has.
        QCOMPARE(r.codCliente, 50);
        QCOMPARE(r.clientesNovos, 0);
        QCOMPARE(r.transportadorasNovas, 0);
        QCOMPARE(r.produtosNovos, 1);
        QCOMPARE(r.itensImportados, 2);
        const auto produtoDoItem = [&](int numero) {
            return cenario.banco.valor(QString("select COD_PRODUTOS from PEDIDOS_ITENS where COD_PEDIDOS = %1 and "
                                               "NUM_ITEM = %2")
                                           .arg(r.codPedidos)
                                           .arg(numero));
        };
        // Firebird ignores trailing blanks when it compares strings with "=", so key 20 would
        // answer to 'P1' as well. The expected 30 shows that it is told apart and that 30 goes
        // before 40.
        QCOMPARE(produtoDoItem(1), QString("30"));
        // The new product: registered once, and its item carries the key its row got.
        QCOMPARE(cenario.banco.valor("select count(*) from PRODUTOS where REFERENCIA = 'P2'"), QString("1"));
        QCOMPARE(produtoDoItem(2), cenario.banco.valor("select COD_PRODUTOS from PRODUTOS where REFERENCIA = 'P2'"));
    }

    // A new issuer's files folder stays inside the files-folder setting,
    // whatever its name holds.
    void pastaDoEmitente_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("plain") << "Fornecedor Exemplo Ltda"
                               << "Fornecedor Exemplo Ltda";
        // Without its dots and slashes the name is a single folder name and cannot lead out of the
        // base folder.
        QTest::newRow("dots and slashes") << "../../etc/passwd"
                                          << "etcpasswd";
        QTest::newRow("backslashes, absolute") << "C:\\Windows\\..\\x"
                                               << "CWindowsx";
        // Nothing is left of the name once dots and slashes are gone, so the folder takes the
        // digits of the issuer's CNPJ.
        QTest::newRow("only punctuation") << "../.."
                                          << "11222333000181";
        QTest::newRow("accents kept") << "Comércio São João S/A"
                                      << "Comércio São João SA";
    }
    void pastaDoEmitente()
    {
        QFETCH(QString, nome);
        QFETCH(QString, pasta);
        Emitente e;
        e.NOME_CONTRIBUINTE = nome;
        e.CGC = "11.222.333/0001-81";
        // The base has a closing slash here and none in the import below; both must give exactly
        // one between base and folder.
        QCOMPARE(PastaArquivosImportada("/dados/NFe/", e), "/dados/NFe/" + pasta + "/");

        // And it is the folder the import makes and stores.
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        d.emitNome = nome.toHtmlEscaped();
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const QString base = cenario.pasta.path() + "/NFe";
        const ResultadoImportacao r = importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), base);
        // The data row holds the CNPJ of the Emitente above, while the imported document has
        // another one, so emitCnpj takes its place when the folder is named by the document.
        QCOMPARE(
            cenario.banco.valor(
                QString("select PATH_ARQUIVOS from SINTEGRA_INFO where COD_SINTEGRA_INFO = %1").arg(r.codEmitente)),
            base + "/" + (pasta == "11222333000181" ? d.emitCnpj : pasta) + "/");
        QVERIFY(QFileInfo(base + "/" + (pasta == "11222333000181" ? d.emitCnpj : pasta)).isDir());
    }

    // Hostile and broken files: a clear message, and nothing written.
    void arquivosHostis_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("mensagem");
        const QByteArray nfe = Documento().xml();
        // The refusal is for the declaration itself, so it makes no difference whether the
        // entities are used; here they are not.
        QTest::newRow("DOCTYPE with entities")
            << QByteArray(
                   "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>") +
                   nfe
            << "DOCTYPE";
        // Here the entity is used, inside infCpl; were it resolved, the content of a local file
        // would end up in the invoice.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") +
                   QByteArray(nfe).replace("Pedido 77", "&x;")
            << "DOCTYPE";
        // The bytes 0xFF and 0xFE do not occur in UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray(nfe).replace("Parafuso", "Para\xff\xfeuso") << "não é uma NF-e";
        QTest::newRow("wrong root") << QByteArray("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>")
                                    << "não é uma NF-e";
        QTest::newRow("enviNFe batch")
            << QByteArray("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                          "<indSinc>0</indSinc>") +
                   nfe + "</enviNFe>"
            << "o arquivo é um lote (enviNFe), não uma NF-e";
        // Cut in the middle, the document has elements left open and is not well formed.
        QTest::newRow("truncated") << nfe.left(nfe.size() / 2) << "não é uma NF-e";
        QTest::newRow("empty file") << QByteArray() << "não é uma NF-e";
        // The protocol's chNFe differs from the Id in the number part, so it belongs to another
        // document.
        Documento outroProtocolo;
        outroProtocolo.envelopeAntes = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
        outroProtocolo.envelopeDepois =
            "<protNFe versao=\"4.00\"><infProt><chNFe>"
            "29260411222333000181550010000000991123456780</chNFe></infProt></protNFe></nfeProc>";
        QTest::newRow("protocol of another key") << outroProtocolo.xml() << "chNFe";
        // Keeps the opening nfeProc of the case before and drops the protocol; chNFe is then
        // missing, and that is what the message names.
        Documento semProtocolo = outroProtocolo;
        semProtocolo.envelopeDepois = "</nfeProc>";
        QTest::newRow("nfeProc without protocol") << semProtocolo.xml() << "chNFe";
        Documento cPaisVazio;
        cPaisVazio.cPaisEmit = "<cPais></cPais>";
        QTest::newRow("empty cPais") << cPaisVazio.xml() << "NFe/infNFe/emit/enderEmit/cPais";
        Documento semData;
        // dhEmi stays in the file as an empty element, which is reported like a missing one.
        semData.dhEmi = "";
        QTest::newRow("missing dhEmi") << semData.xml() << "NFe/infNFe/ide/dhEmi";
        Documento dataRuim;
        dataRuim.dhEmi = "2026-13-45T99:00:00-03:00";
        QTest::newRow("impossible date") << dataRuim.xml() << "NFe/infNFe/ide/dhEmi";
        Documento qtdRuim;
        qtdRuim.itens[0].qCom = "dois";
        QTest::newRow("quantity not a number") << qtdRuim.xml() << "qCom";
        Documento semDest;
        semDest.destDoc = "";
        QByteArray semDestXml = semDest.xml();
        // Cuts from "<dest>" through "</dest>"; the 7 is the length of the end tag.
        semDestXml.replace(semDestXml.indexOf("<dest>"),
                           semDestXml.indexOf("</dest>") + 7 - semDestXml.indexOf("<dest>"), "");
        QTest::newRow("no recipient") << semDestXml << "dest";
        Documento soRecusados;
        // The document has one item, and its group is not one the import takes, so nothing is left
        // to import; the message names the group.
        soRecusados.itens[0].icms = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
        QTest::newRow("no item the import takes") << soRecusados.xml() << "ICMS40";
    }
    void arquivosHostis()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, mensagem);
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        Banco banco{cenario.banco};
        QTemporaryDir dir;
        const QString arquivo = gravar(dir, "hostil.xml", conteudo);
        const Banco::Contagem antes = banco.contagem();
        // A Yes lies ready, so that a file let through by mistake could register its product and
        // show in the counts.
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        try {
            importar(cenario.banco, arquivo, cenario.pasta.path() + "/NFe");
            QFAIL("the file was imported");
        } catch (const ErroImportacao &e) {
            QVERIFY2(e.mensagem().contains(mensagem), qPrintable(e.mensagem()));
            // In Portuguese: none of the document model's own words.
            for (const char *ingles : {"Interface", "supported", "expected", "well-formed", "not "})
                QVERIFY2(!e.mensagem().contains(QLatin1String(ingles)), qPrintable(e.mensagem()));
        }
        QCOMPARE(nomeContagem(banco.contagem()), nomeContagem(antes));
        // Rows are not the one trace an import leaves: a new issuer also gets a folder.
        QVERIFY(!QFileInfo::exists(cenario.pasta.path() + "/NFe/Fornecedor Exemplo Ltda"));
    }

    // A file larger than any NF-e is refused before it is read, from one
    // byte over the limit on.
    void arquivoGrande_data()
    {
        QTest::addColumn<qint64>("excesso");
        QTest::newRow("one byte over") << qint64(1);
        QTest::newRow("50 MB over") << qint64(50) * 1024 * 1024;
    }
    void arquivoGrande()
    {
        QFETCH(qint64, excesso);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath("grande.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray nfe = Documento().xml();
        // The document without its filler is nfe.size() less the 9 characters of "Pedido 77"; what
        // is missing up to the limit plus the excess is made up with x.
        const qint64 enchimento = TamanhoMaximoImportacao + excesso - nfe.size() + 9; // "Pedido 77" replaced
        // The file stays well formed, so the refusal cannot come from the XML reader finding
        // broken markup.
        f.write(QByteArray(nfe).replace("Pedido 77", QByteArray(enchimento, 'x')));
        f.close();
        // Guards the arithmetic above: with one byte less, the first row would test a file that is
        // within the limit.
        QCOMPARE(QFileInfo(arquivo).size(), TamanhoMaximoImportacao + excesso);
        try {
            // Just the reading is called; no database is needed for this refusal.
            LerImportacaoNFe(arquivo);
            QFAIL("the file was read");
        } catch (const ErroImportacao &e) {
            QVERIFY2(e.mensagem().contains("no máximo 16 MB"), qPrintable(e.mensagem()));
        }
    }

    // The most an NF-e holds: 990 items, all stored in file order.
    void novecentosENoventaItens()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        // Without freight the total is the items' alone; the default item, which has one, goes
        // with the clear() of the list.
        d.frete.clear();
        d.itens.clear();
        for (int k = 1; k <= 990; ++k) {
            Item i;
            // Each item gets a code of its own, as a repeated one would not be taken again.
            i.cProd = QString("R%1").arg(k);
            i.xProd = QString("Produto %1").arg(k);
            d.itens.push_back(i);
        }
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "990.xml", d.xml()), cenario.pasta.path() + "/NFe");
        // One question for the 990 new products.
        QCOMPARE(cenario.dialogos.d.shown().size(), size_t(1));
        QVERIFY(cenario.dialogos.d.shown()[0].text.contains("os 990 produtos?"));
        QCOMPARE(r.itensImportados, 990);
        QVERIFY(r.recusados.isEmpty() && r.naoLevados.isEmpty());
        QCOMPARE(
            cenario.banco.valor(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(r.codPedidos)),
            QString("990"));
        // The last number still carries the last code, so no item was lost or moved on the way.
        QCOMPARE(cenario.banco.valor(QString("select REF_PRODUTOS from PEDIDOS_ITENS where COD_PEDIDOS = %1 and "
                                             "NUM_ITEM = 990")
                                         .arg(r.codPedidos)),
                 QString("R990"));
        // 990 items of 20.00 make 19800.00.
        QCOMPARE(dec(cenario.banco.valor(
                     QString("select VALOR_TOTALPRODUTO from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos))),
                 Decimal::fromInt(990 * 20));
    }

    // 500 items the invoice cannot take: each named once in the list the
    // user sees, the others imported whole.
    void quinhentosItensDeixados()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        Documento d;
        d.frete.clear();
        d.itens.clear();
        // Items 1 to 10 keep the default ICMS00 and are taken; 11 to 510 get ICMS40 and are left
        // out.
        for (int k = 1; k <= 510; ++k) {
            Item i;
            i.cProd = QString("R%1").arg(k);
            if (k > 10)
                i.icms = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
            d.itens.push_back(i);
        }
        // 510 items of 20.00 each.
        d.vPag = "10200.00"; // the file pays its whole total
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "500.xml", d.xml()), cenario.pasta.path() + "/NFe");
        QCOMPARE(r.itensImportados, 10);
        QCOMPARE(r.recusados.size(), 500);
        QVERIFY2(r.recusados.last().startsWith("Item 510 (R510 - Parafuso): grupo de ICMS ICMS40"),
                 qPrintable(r.recusados.last()));
        QVERIFY(r.naoLevados.isEmpty()); // an item left out whole is named once, not by its values
        const QStringList linhas = ItensAvisoImportacao(r);
        // Each item left out, and the payments that no longer agree with the ten taken.
        QCOMPARE(linhas.filter(QRegularExpression("^Item não importado")).size(), 500);
        // Counted as a set, so a line that appeared twice would make the number smaller: 500 items
        // and the one notice of the payments.
        QCOMPARE(QSet<QString>(linhas.begin(), linhas.end()).size(), 500 + 1);
        // 510 x 20.00 paid against 10 x 20.00 on the invoice.
        QVERIFY2(linhas.filter("os pagamentos somam R$ 10.200,00 e a nota R$ 200,00").size() == 1,
                 qPrintable(linhas.filter(QRegularExpression("^(?!Item não importado)")).join(QLatin1Char('\n'))));
        QVERIFY(AvisoImportacao(r).contains("diferente do arquivo"));
        QCOMPARE(
            cenario.banco.valor(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(r.codPedidos)),
            QString("10"));
    }

    // A product the clerk declines leaves its item out: the file's payments
    // and installments, kept as they are, no longer make the invoice's total.
    // The notices name both amounts, and the invoice is refused before it
    // takes a number until its payments agree with it.
    void itensDeixadosPagamentosEParcelas()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        QTemporaryDir dir;
        cenario.banco.executar("insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                               "('Parafuso', 'P1', '73181500', 'UN', 10);");
        Documento d;
        Item caro;
        caro.cProd = "P2";
        caro.xProd = "Porca";
        // 2 x 1000.00 is 2000.00; with P1's 20.00 and the freight of 5.00 the file's total is
        // 2025.00, paid whole and split into two installments of 1012.50.
        caro.vUnCom = "1000.00";
        caro.vProd = "2000.00";
        d.itens.push_back(caro);
        d.vPag = "2025.00";
        d.cobr = "<cobr><fat><nFat>15</nFat><vOrig>2025.00</vOrig><vLiq>2025.00</vLiq></fat><dup><nDup>001</nDup>"
                 "<dVenc>2026-05-10</dVenc><vDup>1012.50</vDup></dup><dup><nDup>002</nDup><dVenc>2026-06-10</dVenc>"
                 "<vDup>1012.50</vDup></dup></cobr>";
        cenario.dialogos.d.queueButton(Dialogs::No); // P2
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), cenario.pasta.path() + "/NFe", 0);
        QCOMPARE(r.itensImportados, 1);
        const QStringList linhas = ItensAvisoImportacao(r);
        // With P2 gone, 20.00 + 5.00 remain, so the payments and the installments are both 2000.00
        // too high, and each gets a line of its own.
        QVERIFY2(linhas.contains("Corrigir: Na aba Pagamento, os pagamentos somam R$ 2.025,00 e a nota R$ 25,00: "
                                 "corrija os pagamentos antes de emitir a nota."),
                 qPrintable(linhas.join('\n')));
        QVERIFY2(linhas.contains("Corrigir: Na cobrança, as parcelas somam R$ 2.025,00 e a nota R$ 25,00: corrija as "
                                 "parcelas e a fatura antes de emitir a nota."),
                 qPrintable(linhas.join('\n')));
        QVERIFY2(AvisoImportacao(r).contains("Corrigir"), qPrintable(AvisoImportacao(r)));
        // Stored as the file has them.
        QCOMPARE(dec(cenario.banco.valor(
                     QString("select sum(VALOR_PAGTO) from FORMA_PAGAMENTO where COD_PEDIDOS = %1").arg(r.codPedidos))),
                 Decimal(202500, 2));
        QCOMPARE(dec(cenario.banco.valor(
                     QString("select sum(VALOR) from COBRANCA_NFE where COD_PEDIDOS = %1").arg(r.codPedidos))),
                 Decimal(202500, 2));

        cenario.configurar("AmbieteDestino", "0");
        QVERIFY(cenario.gerar(r.codPedidos).isEmpty());
        QVERIFY2(cenario.mensagens().join('\n').contains(
                     "Regra 866, vTroco: Os pagamentos somam R$ 2.025,00, mais que o valor da nota "
                     "(R$ 25,00)"),
                 qPrintable(cenario.mensagens().join('\n')));
        QCOMPARE(cenario.banco.valor(QString("select NUM_NF from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)),
                 QString());
        // Paid in part, still refused; paid in full, generated.
        cenario.banco.executar(
            QString("update FORMA_PAGAMENTO set VALOR_PAGTO = 20 where COD_PEDIDOS = %1;").arg(r.codPedidos));
        // 20.00 paid of 25.00 moves the same invoice to rule 865, as in regraDosPagamentos().
        QVERIFY(cenario.gerar(r.codPedidos).isEmpty());
        QVERIFY2(cenario.mensagens().join('\n').contains(
                     "Regra 865, vPag: Os pagamentos somam R$ 20,00, menos que o valor da nota "
                     "(R$ 25,00)"),
                 qPrintable(cenario.mensagens().join('\n')));
        // The payments alone are corrected; the installments still add up to 2025.00 and do not
        // stop the generation.
        cenario.banco.executar(
            QString("update FORMA_PAGAMENTO set VALOR_PAGTO = 25 where COD_PEDIDOS = %1;").arg(r.codPedidos));
        const QString nome = cenario.gerar(r.codPedidos);
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const ElementTree novo = parseElementTree(readAll(cenario.arquivoGerado(nome)));
        QCOMPARE(valor(filho(&novo, "infNFe"), "pag/detPag/vPag"), QString("25.00"));
        QCOMPARE(valor(filho(&novo, "infNFe"), "total/ICMSTot/vNF"), QString("25.00"));
    }

    // The same with a public sample: two of its three items taken.
    void itensDeixadosNaAmostra()
    {
        VO_SKIP_WITHOUT_SHARED("samples/nfe/bfr__nfe_mei.xml");
        const QString arquivo = sharedPath("samples/nfe/bfr__nfe_mei.xml");
        const ElementTree raiz = parseElementTree(readAll(arquivo));
        // The root of this sample is NFe itself, so the path begins at infNFe.
        const QString vPag = valor(&raiz, "infNFe/pag/detPag/vPag");
        // Pins the sample: the amounts expected further down are written for this value.
        QCOMPARE(vPag, QString("3267.60"));
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        // The products of items 1 and 3 are registered; item 2's is declined.
        cenario.banco.executar("insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                               "('Capa Factor', '5', '94012000', 'UN', 10);"
                               "insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                               "('Capa Titan 150', '7', '94012000', 'UN', 10);");
        // One answer is enough: item 2 alone is asked about, since the products of the other two
        // are registered.
        cenario.dialogos.d.queueButton(Dialogs::No);
        const ResultadoImportacao r = importar(cenario.banco, arquivo, cenario.pasta.path() + "/NFe", 0);
        QCOMPARE(r.itensImportados, 2);
        const Decimal total = dec(
            cenario.banco.valor(QString("select VALOR_TOTALNF from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)));
        // The exact total is not fixed here; that it is below the amount paid is what makes rule
        // 866 the one to expect.
        QVERIFY(total < *Decimal::parseXml(vPag));
        const QString divergencia = "os pagamentos somam R$ 3.267,60 e a nota R$ " + total.toBrazilian(2);
        QVERIFY2(r.avisos.join('\n').contains(divergencia), qPrintable(divergencia + "\n" + r.avisos.join('\n')));

        // Gives the invoice an exit date before it is generated, as the clerk would.
        cenario.banco.executar(QString("update PEDIDOS set DATAHORA_SAIDAENTRADA = DATAHORA_EMISSAO where "
                                       "COD_PEDIDOS = %1;")
                                   .arg(r.codPedidos));
        cenario.configurar("AmbieteDestino", "0");
        // Refused before it takes a number: more paid than the invoice, no change.
        QVERIFY(cenario.gerar(r.codPedidos).isEmpty());
        QVERIFY2(
            cenario.mensagens().join('\n').contains("Regra 866, vTroco: Os pagamentos somam R$ 3.267,60, mais que o "
                                                    "valor da nota (R$ " +
                                                    total.toBrazilian(2) + ")"),
            qPrintable(cenario.mensagens().join('\n')));
        QCOMPARE(cenario.banco.valor(QString("select NUM_NF from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)),
                 QString());
        // arg() fills the lowest marker first, so the invoice's key goes to %1 although %2 stands
        // before it in the text.
        cenario.banco.executar(QString("update FORMA_PAGAMENTO set VALOR_PAGTO = %2 where COD_PEDIDOS = %1;")
                                   .arg(r.codPedidos)
                                   .arg(total.toXml(2)));
        const QString nome = cenario.gerar(r.codPedidos);
        QVERIFY2(!nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
    }

    // What the file says of the invoice's header that the clerk must see:
    // a sale through an intermediary, the homologation placeholder for the
    // recipient's name, a place of the taxable event in another state than
    // the issuer's. `coluna` of the stored invoice must then hold `valor`.
    void avisosDoCabecalho_data()
    {
        QTest::addColumn<QString>("antes");      // SQL run before the import
        QTest::addColumn<QStringList>("trocas"); // pairs: text of the document, its replacement
        QTest::addColumn<QString>("aviso");      // the one "Corrigir" line besides the rules' findings; empty: none
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("valor");
        const QString homologacao = QLatin1String(NomeDestinatarioHomologacao);
        QTest::newRow("sale through an intermediary")
            << QString() << QStringList{"<indPres>1</indPres>", "<indPres>2</indPres><indIntermed>1</indIntermed>"}
            << "venda pela plataforma de um intermediador"
            << "INDPRESS"
            << "2";
        // The counterpart: an explicit statement that there is no intermediary brings no notice,
        // and the presence code is stored all the same.
        QTest::newRow("sale without intermediary")
            << QString() << QStringList{"<indPres>1</indPres>", "<indPres>9</indPres><indIntermed>0</indIntermed>"}
            << QString() << "INDPRESS"
            << "9";
        // The name is left blank and the clerk is told, since the placeholder must not pass for a
        // customer's name.
        QTest::newRow("homologation recipient, new")
            << QString() << QStringList{"<xNome>Cliente Importado SA</xNome>", "<xNome>" + homologacao + "</xNome>"}
            << "nome de uma NF-e de homologação"
            << "NOME_DESTINATARIO"
            << "";
        // A registered customer has a name already, so the placeholder is ignored without a
        // notice.
        QTest::newRow("homologation recipient, registered")
            << "insert into CADASTRO (TIPO, NOME, CGCCPF) values ('C', 'Cliente Antigo', '99888777000100');"
            << QStringList{"<xNome>Cliente Importado SA</xNome>", "<xNome>" + homologacao + "</xNome>"} << QString()
            << "NOME_DESTINATARIO"
            << "Cliente Antigo";
        QTest::newRow("issuer of the file") << QString() << QStringList() << QString() << "COD_MUNFG"
                                            << "2927408";
        // The issuer's data come from the register, in another state than the file's place of the
        // taxable event; another municipality than the file's 2927408 is then stored, and the
        // clerk is told.
        QTest::newRow("registered issuer in another state")
            << QString() << QStringList{"<CNPJ>55666777000181</CNPJ>", "<CNPJ>11222333000181</CNPJ>"}
            << "município do fato gerador"
            << "COD_MUNFG"
            << "3550308";
        // The register's municipality is 2910800, but it lies in the same state as the file's, so
        // the file's 2927408 is kept.
        QTest::newRow("registered issuer in the same state")
            << "update SINTEGRA_INFO set UF = 'BA', COD_UF = 29, COD_MUNICIPIO = 2910800 where CGC = "
               "'11.222.333/0001-81';"
            << QStringList{"<CNPJ>55666777000181</CNPJ>", "<CNPJ>11222333000181</CNPJ>"} << QString() << "COD_MUNFG"
            << "2927408";
    }
    void avisosDoCabecalho()
    {
        QFETCH(QString, antes);
        QFETCH(QStringList, trocas);
        QFETCH(QString, aviso);
        QFETCH(QString, coluna);
        QFETCH(QString, valor);
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        if (!antes.isEmpty())
            cenario.banco.executar(antes);
        QTemporaryDir dir;
        QByteArray xml = Documento().xml();
        // The list is read in pairs. Each text must occur exactly once, because replace() changes
        // all occurrences and does nothing when there is none.
        for (qsizetype k = 0; k + 1 < trocas.size(); k += 2) {
            QCOMPARE(xml.count(trocas[k].toUtf8()), qsizetype(1));
            xml.replace(trocas[k].toUtf8(), trocas[k + 1].toUtf8());
        }
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "nfe.xml", xml), cenario.pasta.path() + "/NFe", 0);
        // The lookahead leaves out the lines that begin with "Corrigir: Regra", which report the
        // rules' findings and not the header.
        const QStringList corrigir = ItensAvisoImportacao(r).filter(QRegularExpression("^Corrigir: (?!Regra )"));
        if (aviso.isEmpty())
            QVERIFY2(corrigir.isEmpty(), qPrintable(corrigir.join('\n')));
        else
            QVERIFY2(corrigir.size() == 1 && corrigir[0].contains(aviso), qPrintable(corrigir.join('\n')));
        // What the invoice carries is never named as left out.
        QVERIFY2(r.naoLevados.isEmpty(), qPrintable(r.naoLevados.join('\n')));
        QCOMPARE(
            cenario.banco.valor(QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(coluna).arg(r.codPedidos)),
            valor);
        // The placeholder is nobody's name.
        QVERIFY(cenario.banco.valor(QString("select count(*) from CADASTRO where NOME = '%1'")
                                        .arg(QLatin1String(NomeDestinatarioHomologacao))) == "0");
        QVERIFY(cenario.banco.valor(
                    QString("select NOME_DESTINATARIO from PEDIDOS where COD_PEDIDOS = %1").arg(r.codPedidos)) !=
                QLatin1String(NomeDestinatarioHomologacao));
    }

    // The layout's types as the import checks them give, value by value, the
    // verdicts of the official schema's patterns and enumerations (the
    // invoice's own limit on unit prices aside); the types the layout
    // declares in an element itself are those of the element that has them.
    void tiposDoLeiaute()
    {
        VO_SKIP_WITHOUT_SHARED(Xsd);
        const QString pasta = QFileInfo(sharedPath(Xsd)).absolutePath();
        const TiposDoEsquema esquema = lerEsquema({pasta + "/tiposBasico_v4.00.xsd", pasta + "/leiauteNFe_v4.00.xsd"});
        // If the schema files were not read, the table would be empty, and the first loop below
        // would compare nothing.
        QVERIFY(esquema.nomeados.contains("TDec_1302"));
        const auto declaracoes = declaracoesDoLeiaute(pasta + "/leiauteNFe_v4.00.xsd");
        const QStringList valores = candidatos();
        // The first value on which the import and the facets disagree; empty when none.
        const auto divergencia = [&](const QString &tipo, const Facetas &f) -> QString {
            for (const QString &v : valores) {
                // The import's check answers with the text of the problem, and an empty text means
                // that the value is accepted.
                const QString problema = ProblemaTipoLeiaute(tipo, v);
                const bool doPrograma = problema.contains("valor unitário que a nota guarda");
                // The verdicts must be the same, with one exception: where the schema accepts, the
                // import may still refuse for the invoice's own limit on unit prices. A value the
                // schema refuses and the import accepts counts as a difference.
                if (f.aceita(v) != problema.isEmpty() && !(doPrograma && f.aceita(v)))
                    return QString("\"%1\": schema %2, import %3")
                        .arg(v, f.aceita(v) ? "accepts" : "refuses", problema.isEmpty() ? "accepts" : problema);
            }
            return {};
        };
        // Types the schema does not name are skipped here; they are compared with what the
        // elements declare, in the next loop.
        for (const QString &tipo : TiposLeiauteImportacao())
            if (esquema.nomeados.contains(tipo)) {
                const QString d = divergencia(tipo, esquema.nomeados.value(tipo));
                QVERIFY2(d.isEmpty(), qPrintable(tipo + ": " + d));
            }
        // Each element checked has the type the layout gives it.
        const auto elementos = ElementosLeiauteImportacao();
        // Keeps the loop below from passing because the list came back short.
        QVERIFY(elementos.size() > 100);
        for (const auto &[caminho, tipo] : elementos) {
            const QList<Declaracao> ds = declaracoes.value(caminho);
            QVERIFY2(!ds.isEmpty(), qPrintable("not an element of the layout: " + caminho));
            QStringList diferencas;
            for (const Declaracao &d : ds) {
                // Three cases. A type the schema names must be the very type the layout gives the
                // element. A type of the import's own is compared value by value, with the facets
                // written in the element or, when the element refers to a named type, with that
                // type's.
                const QString diferenca = esquema.nomeados.contains(tipo)
                                              ? (d.tipo == tipo ? QString() : "the layout's type is " + d.tipo)
                                          : d.tipo.isEmpty() ? divergencia(tipo, d.facetas)
                                                             : divergencia(tipo, esquema.nomeados.value(d.tipo));
                // A path can be declared in several branches of the layout; agreement with one of
                // them is enough and clears the differences noted before it.
                if (diferenca.isEmpty()) {
                    diferencas.clear();
                    break;
                }
                diferencas << diferenca;
            }
            QVERIFY2(diferencas.isEmpty(), qPrintable(caminho + " (" + tipo + "): " + diferencas.join("; ")));
        }
        // Each text checked by length has the layout's longest.
        for (const auto &[caminho, maximo] : TextosLeiauteImportacao()) {
            // Here too one declaration with the same maxLength is enough; an element declared
            // without one has 0.
            bool igual = false;
            for (const Declaracao &d : declaracoes.value(caminho))
                igual = igual || d.tamanhoMaximo == maximo;
            QVERIFY2(igual, qPrintable(QString("%1: %2 characters").arg(caminho).arg(maximo)));
        }
        // The invoice keeps unit prices up to its column's limit, and says so past it.
        QVERIFY(ProblemaTipoLeiaute("TDec_1110v", "922337203.685477580").isEmpty());
        // 8 digits before the point and 10 after make 18, as do the 9 and 9 of the value above.
        // The next value has 19 digits and is refused for their number, and 922337204 is refused
        // for its size.
        QVERIFY(ProblemaTipoLeiaute("TDec_1110v", "99999999.9999999999").isEmpty());
        QVERIFY(ProblemaTipoLeiaute("TDec_1110v", "922337203.6854775808").contains("no máximo 18"));
        QVERIFY(ProblemaTipoLeiaute("TDec_1110v", "922337204").contains("maior valor unitário"));
    }

    // A file with one value the layout refuses: refused before anything is
    // asked, written or made, the message naming the element (with its
    // position) and the rule, in Portuguese.
    void leiaute_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("elemento");
        QTest::addColumn<QString>("regra");
        Documento base;
        Item segundo;
        segundo.cProd = "P2";
        segundo.xProd = "Porca";
        base.itens.push_back(segundo);
        const QByteArray nfe = base.xml();
        // Makes a row out of the base document by changing one element. `caminho` says where to
        // write and `elemento` how the message must name the place; they differ where the import
        // adds a position, as in "transp/vol[1]/pesoL".
        const auto linha = [&](const char *nome, const QString &caminho, const QString &valor, const QString &elemento,
                               const QString &regra) {
            QTest::newRow(nome) << comValor(nfe, caminho, valor) << "NFe/infNFe/" + elemento << regra;
        };
        // For items the two are the same, since the path already has the position of det.
        const auto noItem = [&](const char *nome, const QString &caminho, const QString &valor, const QString &regra) {
            linha(nome, caminho, valor, caminho, regra);
        };
        noItem("negative quantity", "det[2]/prod/qCom", "-2.0000", "é negativo");
        noItem("negative unit price", "det[1]/prod/vUnCom", "-10.00", "é negativo");
        noItem("quantity of five decimals", "det[1]/prod/qCom", "0.00001",
               "tem 5 casas decimais, e o leiaute admite no máximo 4");
        noItem("item value of three decimals", "det[1]/prod/vProd", "20.001", "tem 3 casas decimais");
        // The layout wants exactly two decimals here, so too many and too few are both refused,
        // whereas a quantity may have fewer than its four.
        noItem("item value of one decimal", "det[2]/prod/vProd", "20.5",
               "tem 1 casa decimal, e o leiaute pede 2 casas decimais");
        noItem("item value with leading zero", "det[1]/prod/vProd", "020.00", "zeros à esquerda");
        noItem("item value with a comma", "det[1]/prod/vProd", "20,00", "não é um número");
        noItem("ICMS rate of four digits", "det[1]/imposto/ICMS/ICMS00/pICMS", "1000.00",
               "tem 4 dígitos antes do ponto decimal, e o leiaute admite no máximo 3");
        noItem("negative ICMS value", "det[1]/imposto/ICMS/ICMS00/vICMS", "-3.60", "é negativo");
        noItem("negative COFINS base", "det[2]/imposto/COFINS/COFINSAliq/vBC", "-20.00", "é negativo");
        // An item without freight leaves the element out; one that is written must be above zero.
        noItem("item freight of zero", "det[1]/prod/vFrete", "0.00", "é zero");
        noItem("CFOP beginning with 4", "det[1]/prod/CFOP", "4102",
               "CFOP de 4 dígitos que começa por 1, 2, 3, 5, 6 ou 7");
        noItem("CFOP with a letter", "det[2]/prod/CFOP", "51A2", "CFOP");
        noItem("origin 9", "det[1]/imposto/ICMS/ICMS00/orig", "9", "código de origem de 0 a 8");
        noItem("NCM of 7 digits", "det[2]/prod/NCM", "7318150", "NCM de 8 dígitos");
        noItem("EAN of 9 digits", "det[1]/prod/cEAN", "789123456", "GTIN de 8, 12, 13 ou 14 dígitos");
        noItem("unit of 7 characters", "det[1]/prod/uCom", "UNIDADE",
               "tem 7 caracteres, e o leiaute admite no máximo 6");
        noItem("description of 121 characters", "det[1]/prod/xProd", QString(121, 'X'),
               "tem 121 caracteres, e o leiaute admite no máximo 120");
        // Eleven digits before the point are within the layout's type; it is the invoice that
        // cannot keep the value.
        noItem("unit price the invoice cannot keep", "det[1]/prod/vUnCom", "99999999999.5",
               "maior valor unitário que a nota guarda");
        linha("freight of 14 digits", "total/ICMSTot/vFrete", "99999999999999.99", "total/ICMSTot/vFrete",
              "tem 14 dígitos antes do ponto decimal, e o leiaute admite no máximo 13");
        linha("weight of four decimals", "transp/vol/pesoL", "10.5000", "transp/vol[1]/pesoL", "tem 4 casas decimais");
        linha("negative payment", "pag/detPag/vPag", "-25.00", "pag/detPag[1]/vPag", "é negativo");
        linha("recipient's state XX", "dest/enderDest/UF", "XX", "dest/enderDest/UF", "sigla de uma UF");
        // EX stands for abroad, which is admitted for a recipient but not for an issuer.
        linha("issuer's state EX", "emit/enderEmit/UF", "EX", "emit/enderEmit/UF", "sigla de uma UF");
        linha("carrier's state XX", "transp/transporta/UF", "XX", "transp/transporta/UF", "sigla de uma UF");
        linha("31 February", "ide/dhEmi", "2026-02-31T09:30:00-03:00", "ide/dhEmi", "data e hora válidas");
        // The layout asks for the offset from UTC as part of the date-time.
        linha("issue date without time zone", "ide/dhEmi", "2026-04-10T09:30:00", "ide/dhEmi", "fuso horário");
        linha("exit date in month 13", "ide/dhSaiEnt", "2026-13-10T10:00:00-03:00", "ide/dhSaiEnt",
              "data e hora válidas");
        linha("tpNF 2", "ide/tpNF", "2", "ide/tpNF", "0 (entrada) ou 1 (saída)");
        linha("idDest 4", "ide/idDest", "4", "ide/idDest", "1, 2 ou 3");
        linha("state code 99", "ide/cUF", "99", "ide/cUF", "código IBGE de uma UF");
        linha("municipality of 6 digits", "ide/cMunFG", "292740", "ide/cMunFG", "7 dígitos");
        linha("CRT 5", "emit/CRT", "5", "emit/CRT", "1, 2, 3 ou 4");
        linha("modFrete 5", "transp/modFrete", "5", "transp/modFrete", "0 a 4 ou 9");
        // A value the layout admits in each element, and not in the item's value they make.
        QTest::newRow("item value of 14 digits")
            << comValor(comValor(nfe, "det[1]/prod/qCom", "99999999999"), "det[1]/prod/vUnCom", "999.00")
            << "NFe/infNFe/det[1]/prod/qCom"
            << "mais de 13 dígitos antes do ponto decimal";
        // 6000000000 x 1000 = 6000000000000.00 for each item, still 13 digits; the two together
        // are 12000000000000.00, which has 14.
        QTest::newRow("products total of 14 digits")
            << comValor(
                   comValor(comValor(comValor(nfe, "det[1]/prod/qCom", "6000000000"), "det[1]/prod/vUnCom", "1000"),
                            "det[2]/prod/qCom", "6000000000"),
                   "det[2]/prod/vUnCom", "1000")
            << "NFe/infNFe/total/ICMSTot/vProd"
            << "mais do que os 13 dígitos";
        // Each value of 9000000000000.00 is allowed by itself; the two make 18000000000000.00.
        QTest::newRow("ICMS total of 14 digits")
            << comValor(comValor(nfe, "det[1]/imposto/ICMS/ICMS00/vICMS", "9000000000000.00"),
                        "det[2]/imposto/ICMS/ICMS00/vICMS", "9000000000000.00")
            << "NFe/infNFe/total/ICMSTot/vICMS"
            << "mais do que os 13 dígitos";
        // The first item makes 9000000000000.00 and the second adds 20.00; the freight of
        // 1000000000000.00 brings the invoice to 10000000000020.00. Products and freight stay
        // within 13 digits, and just their sum has 14.
        QTest::newRow("invoice total of 14 digits")
            << comValor(comValor(comValor(nfe, "det[1]/prod/qCom", "9000000000"), "det[1]/prod/vUnCom", "1000"),
                        "total/ICMSTot/vFrete", "1000000000000.00")
            << "NFe/infNFe/total/ICMSTot/vNF"
            << "mais do que os 13 dígitos";

        // Installments.
        Documento cobrado = base;
        cobrado.cobr = parcelas(2);
        const QByteArray comParcelas = cobrado.xml();
        QTest::newRow("due date in month 13")
            << comValor(comParcelas, "cobr/dup[1]/dVenc", "2026-13-01") << "NFe/infNFe/cobr/dup[1]/dVenc"
            << "data válida";
        QTest::newRow("installment of zero")
            << comValor(comParcelas, "cobr/dup[2]/vDup", "0.00") << "NFe/infNFe/cobr/dup[2]/vDup"
            << "é zero";

        // Counts.
        Documento itens = base;
        // The items are replaced by 991 plain ones, one more than allowed. Their codes differ, so
        // that the number of items is what the message has to speak of.
        itens.frete.clear();
        itens.itens.clear();
        for (int k = 1; k <= 991; ++k) {
            Item i;
            i.cProd = QString("R%1").arg(k);
            itens.itens.push_back(i);
        }
        QTest::newRow("991 items") << itens.xml() << "NFe/infNFe/det"
                                   << "no máximo 990";
        Documento muitasParcelas = base;
        muitasParcelas.cobr = parcelas(121);
        QTest::newRow("121 installments") << muitasParcelas.xml() << "NFe/infNFe/cobr/dup"
                                          << "no máximo 120";
        Documento muitosPagamentos = base;
        // xml() repeats the same detPag 101 times.
        muitosPagamentos.pagamentos = 101;
        QTest::newRow("101 payments") << muitosPagamentos.xml() << "NFe/infNFe/pag/detPag"
                                      << "no máximo 100";
    }
    void leiaute()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, elemento);
        QFETCH(QString, regra);
        // comValor() answers an empty text when the path is not found; without this check the
        // failure would speak of an empty file and not of the wrong path in the row.
        QVERIFY2(!xml.isEmpty(), "the element to change is not in the document");
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        Banco banco{cenario.banco};
        QTemporaryDir dir;
        const QString pastaBase = cenario.pasta.path() + "/NFe";
        // The input file is written to `dir`, outside this folder, so the listing shows just what
        // the import makes.
        const QStringList pastaAntes = conteudoDaPasta(cenario.pasta.path());
        const Banco::Contagem antes = banco.contagem();
        // No answer is queued, because the refusal has to come before the product question.
        cenario.dialogos.d.clear();
        try {
            importar(cenario.banco, gravar(dir, "fora.xml", xml), pastaBase);
            QFAIL("the file was imported");
        } catch (const ErroImportacao &e) {
            QVERIFY2(e.mensagem().contains(elemento), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(regra), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains("Nada foi importado"), qPrintable(e.mensagem()));
            for (const char *ingles : {"range", "decimal value", "overflow", "expected", "not "})
                QVERIFY2(!e.mensagem().contains(QLatin1String(ingles)), qPrintable(e.mensagem()));
        }
        QVERIFY2(cenario.dialogos.d.shown().empty(), qPrintable(cenario.dialogos.d.texts().join('\n')));
        QCOMPARE(nomeContagem(banco.contagem()), nomeContagem(antes));
        QCOMPARE(conteudoDaPasta(cenario.pasta.path()), pastaAntes);
    }

    // A write that fails after the new parties and products are written
    // leaves none of them, and no folder for the new issuer.
    void falhaAoGravar()
    {
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        // The trigger refuses the first item row, at a point where other rows of the same import
        // are already written. Position 99 makes it fire after the table's before-insert triggers
        // with lower positions.
        cenario.banco.executar("create exception E_FALHA_TESTE 'falha de teste';\n"
                               "set term ^ ;\n"
                               "create trigger T_FALHA_TESTE for PEDIDOS_ITENS active before insert position 99 as\n"
                               "begin exception E_FALHA_TESTE; end^\n"
                               "set term ; ^\n");
        Banco banco{cenario.banco};
        QTemporaryDir dir;
        const QStringList pastaAntes = conteudoDaPasta(cenario.pasta.path());
        const Banco::Contagem antes = banco.contagem();
        // The Yes is needed: if the product were declined there would be no item to insert, and
        // the trigger would not fire.
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        QVERIFY_THROWS_EXCEPTION(
            DbError, importar(cenario.banco, gravar(dir, "nfe.xml", Documento().xml()), cenario.pasta.path() + "/NFe"));
        QCOMPARE(cenario.dialogos.d.shown().size(), size_t(1)); // the product question came first
        QCOMPARE(nomeContagem(banco.contagem()), nomeContagem(antes));
        // A rollback takes back rows but not a folder, so the import has to see to the folder by
        // itself when a write fails.
        QCOMPARE(conteudoDaPasta(cenario.pasta.path()), pastaAntes);
    }

    // The products the register does not have are offered in one question,
    // with their count, naming the first ten; the answer holds for all.
    void perguntaDosProdutos_data()
    {
        QTest::addColumn<int>("novos");
        QTest::addColumn<bool>("sim");
        QTest::newRow("three, yes") << 3 << true;
        QTest::newRow("three, no") << 3 << false;
        QTest::newRow("twelve, yes") << 12 << true;
    }
    void perguntaDosProdutos()
    {
        QFETCH(int, novos);
        QFETCH(bool, sim);
        CenarioGeracao cenario;
        chavesDepoisDosFixos(cenario.banco);
        Banco banco{cenario.banco};
        QTemporaryDir dir;
        // R0 is registered and is the document's first item, so it must not be asked about and is
        // imported whatever the answer.
        cenario.banco.executar("insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                               "('Parafuso', 'R0', '73181500', 'UN', 10);");
        Documento d;
        d.frete.clear();
        d.itens.clear();
        // From 0 to novos, that is novos + 1 items, of which the first is known.
        for (int k = 0; k <= novos; ++k) {
            Item i;
            i.cProd = QString("R%1").arg(k);
            i.xProd = QString("Produto %1").arg(k);
            d.itens.push_back(i);
        }
        const Banco::Contagem antes = banco.contagem();
        cenario.dialogos.d.queueButton(sim ? Dialogs::Yes : Dialogs::No);
        const ResultadoImportacao r =
            importar(cenario.banco, gravar(dir, "nfe.xml", d.xml()), cenario.pasta.path() + "/NFe");
        const auto &vistos = cenario.dialogos.d.shown();
        QCOMPARE(vistos.size(), size_t(1));
        QCOMPARE(vistos[0].caption, QString("Atenção!"));
        QCOMPARE(vistos[0].defaultButton, Dialogs::Yes);
        QVERIFY2(
            vistos[0].text.endsWith(
                QString("Produtos não cadastrados, gostaria de cadastrar automaticamente os %1 produtos?").arg(novos)),
            qPrintable(vistos[0].text));
        QVERIFY(!vistos[0].text.contains("(R0 -"));
        // Item k + 1 has the code Rk because R0 comes first: "Item 2 (R1 - Produto 1)". Of twelve
        // new products the first ten are named and R11 and R12 are not, which the question sums up
        // as "... e mais 2.".
        for (int k = 1; k <= novos; ++k)
            QCOMPARE(vistos[0].text.contains(QString("Item %1 (R%2 - Produto %2)").arg(k + 1).arg(k)), k <= 10);
        if (novos > 10)
            QVERIFY2(vistos[0].text.contains(QString("... e mais %1.").arg(novos - 10)), qPrintable(vistos[0].text));
        const Banco::Contagem depois = banco.contagem();
        QCOMPARE(depois.produtos, antes.produtos + (sim ? novos : 0));
        // With a No, the registered R0 still makes an invoice of one item.
        QCOMPARE(r.itensImportados, sim ? novos + 1 : 1);
        QCOMPARE(r.recusados.size(), sim ? 0 : novos);
        for (const QString &m : r.recusados)
            QVERIFY2(m.contains("produto não cadastrado"), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TestImportacaoNFe)
#include "tst_importacaonfe.moc"
