/*
 * Holds the NF-e layout's limits as static tables and checks an infNFe element against them.
 * ConferirLeiauteImportacao walks the elements once, keeping the path of the open one, and uses
 * that path as the key into three lookups: value type, longest text and repetition limit. A typed
 * value goes to ProblemaTipoLeiaute, which tries the decimal types first and the code types after
 * them, and answers with an empty string or with the reason in Portuguese. The first problem found
 * is thrown as an ErroImportacao, so the walk stops there. The remaining public functions hand out
 * the tables' contents.
 */
#include "importacao/ImportacaoNFe.h"

#include "platform/xml/XmlNode.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <vector>

// The NF-e layout's limits on the values the import takes, checked in one
// pass over infNFe before anything is read into the invoice or written: the
// types of the layout (the same patterns the official schema gives them),
// the counts of the repeated groups, and the longest texts. A file that
// breaks one is refused whole, naming the element, its position and the rule.

namespace {

// A decimal type of the layout: the schema's pattern, and what it means, to
// say why a value does not fit.
struct TipoDecimal {
    // The key tiposDosElementos refers to; motivoDecimal also prints it when none of its specific
    // reasons applies.
    const char *nome;
    // The pattern has the last word on what is admitted. The numbers below serve the quick check
    // and the wording of the refusal, so a change to one must be matched in the other.
    const char *padrao;
    int inteiros;    // digits before the point, at most
    int decimaisMin; // places after the point, when there is a point
    int decimaisMax;
    bool semPonto; // a whole number without decimals fits ("1")
    // False for the types whose zero must be left out of the file. The quick check then hands a
    // value starting with 0 to the pattern, which may still take it: "0.05" fits TDec_1302Opc,
    // while "0.00" does not.
    bool aceitaZero;
    bool ateCem;
};

// In the type names used here the first two digits go with the digits before the point and the
// rest with the places after it: TDec_1302 takes "1234.50" and "1234", but not "1234.5", because
// its pattern wants exactly two places once there is a point.
const TipoDecimal TiposDecimais[] = {
    {"TDec_1302", "0|0\\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\\.[0-9]{2})?", 13, 2, 2, true, true, false},
    {"TDec_1302Opc", "0\\.[0-9]{1}[1-9]{1}|0\\.[1-9]{1}[0-9]{1}|[1-9]{1}[0-9]{0,12}(\\.[0-9]{2})?", 13, 2, 2, true,
     false, false},
    {"TDec_1104v", "0|0\\.[0-9]{1,4}|[1-9]{1}[0-9]{0,10}|[1-9]{1}[0-9]{0,10}(\\.[0-9]{1,4})?", 11, 1, 4, true, true,
     false},
    {"TDec_1110v", "0|0\\.[0-9]{1,10}|[1-9]{1}[0-9]{0,10}|[1-9]{1}[0-9]{0,10}(\\.[0-9]{1,10})?", 11, 1, 10, true, true,
     false},
    {"TDec_1203", "0|0\\.[0-9]{3}|[1-9]{1}[0-9]{0,11}(\\.[0-9]{3})?", 12, 3, 3, true, true, false},
    {"TDec_0302a04", "0|0\\.[0-9]{2,4}|[1-9]{1}[0-9]{0,2}(\\.[0-9]{2,4})?", 3, 2, 4, true, true, false},
    {"TDec_0302a04Opc", "0\\.[0-9]{2,4}|[1-9]{1}[0-9]{0,2}(\\.[0-9]{2,4})?", 3, 2, 4, true, false, false},
};

// A code or text type: the schema's pattern (enumerations written as
// alternatives) and what the file must hold, in words.
struct TipoCodigo {
    // The key for tipoCodigo. Some of these names are also element names, but the element is bound
    // to its type solely by tiposDosElementos.
    const char *nome;
    // Must point to text that lives as long as the program: casaPadrao keeps compiled expressions
    // under this address, not under the text.
    const char *padrao;
    // Completes the sentence "deve ser ..." in ProblemaTipoLeiaute, so it is written as a noun
    // phrase without a final period.
    const char *descricao;
};

// The 27 state codes as one alternation. The list has gaps (no 18, 34 or 44), which is why it is
// spelled out and not written as a range.
const char UfsIbge[] = "11|12|13|14|15|16|17|21|22|23|24|25|26|27|28|29|31|32|33|35|41|42|43|50|51|52|53";
// Without EX, since an issuer's address must be in a state. tiposCodigo adds "|EX" for the
// addresses where abroad is admitted.
const char Ufs[] = "AC|AL|AM|AP|BA|CE|DF|ES|GO|MA|MG|MS|MT|PA|PB|PE|PI|PR|RJ|RN|RO|RR|RS|SC|SE|SP|TO";
// Years 2000 to 2099, with real month lengths. The first branch takes February 29 in leap years:
// 2024 fits as an even ten followed by 0, 4 or 8, and 2023 does not. The second takes days 01 to
// 28 in every month, 31 in the months that have it, and 29 or 30 in months other than February. So
// "2023-02-29" fits neither branch and is refused.
const char PadraoData[] = "(((20(([02468][048])|([13579][26]))-02-29))|(20[0-9][0-9])-((((0[1-9])|(1[0-2]))-((0[1-9])|"
                          "(1\\d)|(2[0-8])))|((((0[13578])|(1[02]))-31)|(((0[1,3-9])|(1[0-2]))-(29|30)))))";

// Built on first use and kept, because two patterns are joined at run time from the constants
// above. The returned reference and the pointers inside it stay valid for the rest of the program.
const std::vector<TipoCodigo> &tiposCodigo()
{
    static const std::vector<TipoCodigo> t = [] {
        // Static although local to the lambda: the table stores constData() of these arrays, and a
        // plain local would be destroyed on return and leave the pointers dangling.
        static const QByteArray uf = QByteArray(Ufs) + "|EX";
        // The time zone is required and in whole hours: from 00 to 11 with either sign, or +12:00.
        // "2024-05-10T14:30:00-03:00" fits; the same text ending in "Z", or without a zone, does
        // not.
        static const QByteArray dataHora =
            QByteArray(PadraoData) +
            "T(20|21|22|23|[0-1]\\d):[0-5]\\d:[0-5]\\d([\\-,\\+](0[0-9]|10|11):00|([\\+](12):00))";
        return std::vector<TipoCodigo>{
            {"TUf", uf.constData(), "a sigla de uma UF (ou EX, exterior)"},
            {"TUfEmi", Ufs, "a sigla de uma UF"},
            {"TCodUfIBGE", UfsIbge, "o código IBGE de uma UF"},
            {"TCodMunIBGE", "[0-9]{7}", "o código IBGE de um município, com 7 dígitos"},
            {"TMod", "55|65", "55 ou 65"},
            {"TSerie", "0|[1-9]{1}[0-9]{0,2}", "uma série de 0 a 999, sem zeros à esquerda"},
            {"TFinNFe", "1|2|3|4", "1, 2, 3 ou 4"},
            {"Torig", "0|1|2|3|4|5|6|7|8", "um código de origem de 0 a 8"},
            {"TData", PadraoData, "uma data válida no formato AAAA-MM-DD"},
            {"TDateTimeUTC", dataHora.constData(),
             "uma data e hora válidas no formato AAAA-MM-DDThh:mm:ss seguido do fuso horário (-03:00)"},
            // Codes the layout declares in the element itself.
            {"CFOP", "[1,2,3,5,6,7]{1}[0-9]{3}", "um CFOP de 4 dígitos que começa por 1, 2, 3, 5, 6 ou 7"},
            {"tpNF", "0|1", "0 (entrada) ou 1 (saída)"},
            {"idDest", "1|2|3", "1, 2 ou 3"},
            {"tpImp", "0|1|2|3|4|5", "um código de 0 a 5"},
            {"tpEmis", "1|2|3|4|5|6|7|9", "1 a 7 ou 9"},
            {"zeroOuUm", "0|1", "0 ou 1"},
            {"indPres", "0|1|2|3|4|5|9", "0 a 5 ou 9"},
            {"CRT", "1|2|3|4", "1, 2, 3 ou 4"},
            {"indIEDest", "1|2|9", "1, 2 ou 9"},
            {"modFrete", "0|1|2|3|4|9", "0 a 4 ou 9"},
            {"modBC", "0|1|2|3", "0, 1, 2 ou 3"},
            {"modBCST", "0|1|2|3|4|5|6", "um código de 0 a 6"},
            {"cPaisBrasil", "1058", "1058 (Brasil)"},
            {"cPais", "[0-9]{1,4}", "um código de país de 1 a 4 dígitos"},
            {"tPag", "[0-9]{2}", "um código de 2 dígitos"},
            {"tpIntegra", "1|2", "1 ou 2"},
            {"qVol", "[0-9]{1,15}", "um número inteiro de até 15 dígitos"},
            {"NCM", "[0-9]{2}|[0-9]{8}", "um NCM de 8 dígitos (ou 2, para serviços)"},
            {"CEST", "[0-9]{7}", "um CEST de 7 dígitos"},
            {"GTIN", "SEM GTIN|[0-9]{0}|[0-9]{8}|[0-9]{12,14}", "um GTIN de 8, 12, 13 ou 14 dígitos, ou SEM GTIN"},
            {"CEP", "[0-9]{8}", "um CEP de 8 dígitos"},
        };
    }();
    return t;
}

// Texts the registers and the invoice take: the layout's longest.
struct TextoLimitado {
    // The full path under infNFe, without positions, compared as a whole with the walker's path. A
    // path that also has a type in tiposDosElementos would not get its length checked, because the
    // walker looks for the type first.
    const char *caminho;
    // Counted as QString::size() counts, in UTF-16 units and not in bytes: an accented letter such
    // as "ã" in composed form counts as one.
    int maximo;
};

// Upper limits alone. An empty text passes here, and whether an element may be missing is decided
// when the invoice is read.
const TextoLimitado Textos[] = {
    {"ide/natOp", 60},
    {"emit/xNome", 60},
    {"emit/xFant", 60},
    {"emit/enderEmit/xLgr", 60},
    {"emit/enderEmit/nro", 60},
    {"emit/enderEmit/xCpl", 60},
    {"emit/enderEmit/xBairro", 60},
    {"emit/enderEmit/xMun", 60},
    {"dest/xNome", 60},
    {"dest/email", 60},
    {"dest/enderDest/xLgr", 60},
    {"dest/enderDest/nro", 60},
    {"dest/enderDest/xCpl", 60},
    {"dest/enderDest/xBairro", 60},
    {"dest/enderDest/xMun", 60},
    {"det/prod/cProd", 60},
    {"det/prod/xProd", 120},
    {"det/prod/uCom", 6},
    {"transp/transporta/xNome", 60},
    {"transp/transporta/xEnder", 60},
    {"transp/transporta/xMun", 60},
    {"transp/vol/esp", 60},
    {"transp/vol/marca", 60},
    {"transp/vol/nVol", 60},
    {"cobr/fat/nFat", 60},
    {"cobr/dup/nDup", 60},
    {"infAdic/infAdFisco", 2000},
    {"infAdic/infCpl", 5000},
};

// The repeated groups and the most of each the layout admits, per parent.
struct Repeticao {
    const char *caminho;
    // The last occurrence admitted. With 990 for det, item 990 passes and item 991 stops the
    // import.
    int maximo;
    const char *nome; // for the message
};

// Being listed here also gives an element its position in the messages: "det[12]" is shown with a
// number because det is in this table, while an element outside it is shown by its bare name.
const Repeticao Repeticoes[] = {
    {"det", 990, "itens (det)"},
    {"ide/NFref", 999, "documentos referenciados (NFref)"},
    {"autXML", 10, "autorizados a obter o XML (autXML)"},
    {"transp/reboque", 5, "reboques (reboque)"},
    {"transp/vol", 5000, "volumes (vol)"},
    {"cobr/dup", 120, "parcelas (dup)"},
    {"pag/detPag", 100, "pagamentos (detPag)"},
};

// Element (its path under infNFe, without positions) -> its layout type.
const QHash<QString, QString> &tiposDosElementos()
{
    // Made once and shared by the walker and ElementosLeiauteImportacao. A path missing from this
    // table is not an error: its value is simply not checked against a type.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        // Gives one type to several children of the same parent. The names are split at single
        // spaces, so a doubled space would register an empty name; a path registered twice keeps
        // the later type.
        const auto grupo = [&](const QString &pai, const char *tipo, const char *filhos) {
            for (const QString &f : QString::fromLatin1(filhos).split(QLatin1Char(' ')))
                h.insert(pai + QLatin1Char('/') + f, QLatin1String(tipo));
        };
        grupo(QStringLiteral("ide"), "TCodUfIBGE", "cUF");
        grupo(QStringLiteral("ide"), "TMod", "mod");
        grupo(QStringLiteral("ide"), "TSerie", "serie");
        grupo(QStringLiteral("ide"), "TDateTimeUTC", "dhEmi dhSaiEnt");
        grupo(QStringLiteral("ide"), "tpNF", "tpNF");
        grupo(QStringLiteral("ide"), "idDest", "idDest");
        grupo(QStringLiteral("ide"), "TCodMunIBGE", "cMunFG");
        grupo(QStringLiteral("ide"), "tpImp", "tpImp");
        grupo(QStringLiteral("ide"), "tpEmis", "tpEmis");
        grupo(QStringLiteral("ide"), "TFinNFe", "finNFe");
        grupo(QStringLiteral("ide"), "zeroOuUm", "indFinal");
        grupo(QStringLiteral("ide"), "indPres", "indPres");
        grupo(QStringLiteral("ide/NFref/refNF"), "TCodUfIBGE", "cUF");
        grupo(QStringLiteral("emit"), "CRT", "CRT");
        grupo(QStringLiteral("emit/enderEmit"), "TCodMunIBGE", "cMun");
        grupo(QStringLiteral("emit/enderEmit"), "TUfEmi", "UF");
        // The issuer's country must be 1058, while the recipient's, further down, may be any code
        // of up to four digits, since a recipient can be abroad.
        grupo(QStringLiteral("emit/enderEmit"), "cPaisBrasil", "cPais");
        grupo(QStringLiteral("dest"), "indIEDest", "indIEDest");
        grupo(QStringLiteral("dest/enderDest"), "TCodMunIBGE", "cMun");
        grupo(QStringLiteral("dest/enderDest"), "TUf", "UF");
        grupo(QStringLiteral("dest/enderDest"), "cPais", "cPais");

        grupo(QStringLiteral("emit/enderEmit"), "CEP", "CEP");
        grupo(QStringLiteral("dest/enderDest"), "CEP", "CEP");
        grupo(QStringLiteral("det/prod"), "CFOP", "CFOP");
        grupo(QStringLiteral("det/prod"), "NCM", "NCM");
        grupo(QStringLiteral("det/prod"), "CEST", "CEST");
        grupo(QStringLiteral("det/prod"), "GTIN", "cEAN cEANTrib");
        // Quantities take up to 4 decimal places and unit prices up to 10. The prices alone then
        // go through limiteDoPrograma as well, because the layout admits more digits there than
        // the invoice holds.
        grupo(QStringLiteral("det/prod"), "TDec_1104v", "qCom qTrib");
        grupo(QStringLiteral("det/prod"), "TDec_1110v", "vUnCom vUnTrib");
        grupo(QStringLiteral("det/prod"), "TDec_1302", "vProd");
        // These use the type that refuses zero: a file with vDesc "0.00" in an item is refused,
        // and one that leaves the element out is accepted. The totals of the same names, under
        // ICMSTot, use TDec_1302 and may be zero.
        grupo(QStringLiteral("det/prod"), "TDec_1302Opc", "vFrete vSeg vDesc vOutro");
        grupo(QStringLiteral("det/imposto"), "TDec_1302", "vTotTrib");
        const QString icms = QStringLiteral("det/imposto/ICMS/");
        // The ICMS groups that lerItem accepts. Other groups are not checked here, and an item
        // holding one is left out with a reason when it is read.
        for (const char *g : {"ICMS00", "ICMS10", "ICMSSN101", "ICMSSN102", "ICMSSN202", "ICMSSN900"})
            grupo(icms + QLatin1String(g), "Torig", "orig");
        for (const char *g : {"ICMS00", "ICMS10", "ICMSSN900"}) {
            grupo(icms + QLatin1String(g), "modBC", "modBC");
            grupo(icms + QLatin1String(g), "TDec_1302", "vBC vICMS");
            grupo(icms + QLatin1String(g), "TDec_0302a04", "pICMS");
        }
        // The groups that carry tax by substitution. ICMS10 and ICMSSN900 are also in the loop
        // above, since they hold both the issuer's own ICMS and the substitution values.
        for (const char *g : {"ICMS10", "ICMSSN202", "ICMSSN900"}) {
            grupo(icms + QLatin1String(g), "modBCST", "modBCST");
            grupo(icms + QLatin1String(g), "TDec_0302a04Opc", "pMVAST pRedBCST");
            grupo(icms + QLatin1String(g), "TDec_1302", "vBCST vICMSST");
            grupo(icms + QLatin1String(g), "TDec_0302a04", "pICMSST");
        }
        grupo(icms + QStringLiteral("ICMSSN101"), "TDec_0302a04", "pCredSN");
        grupo(icms + QStringLiteral("ICMSSN101"), "TDec_1302", "vCredICMSSN");
        grupo(QStringLiteral("det/imposto/IPI/IPITrib"), "TDec_1302", "vBC vIPI");
        grupo(QStringLiteral("det/imposto/IPI/IPITrib"), "TDec_0302a04", "pIPI");
        for (const char *g : {"PIS/PISAliq", "PIS/PISOutr"}) {
            grupo(QStringLiteral("det/imposto/") + QLatin1String(g), "TDec_1302", "vBC vPIS");
            grupo(QStringLiteral("det/imposto/") + QLatin1String(g), "TDec_0302a04", "pPIS");
        }
        for (const char *g : {"COFINS/COFINSAliq", "COFINS/COFINSOutr"}) {
            grupo(QStringLiteral("det/imposto/") + QLatin1String(g), "TDec_1302", "vBC vCOFINS");
            grupo(QStringLiteral("det/imposto/") + QLatin1String(g), "TDec_0302a04", "pCOFINS");
        }
        grupo(QStringLiteral("det/imposto/II"), "TDec_1302", "vBC vDespAdu vII vIOF");

        // Includes totals that the invoice does not carry, such as vFCP and vICMSDeson: a
        // malformed amount refuses the file even where a good one would merely be reported as not
        // kept.
        grupo(QStringLiteral("total/ICMSTot"), "TDec_1302",
              "vBC vICMS vICMSDeson vFCP vBCST vST vFCPST vFCPSTRet vProd vFrete vSeg vDesc vII vIPI vIPIDevol vPIS "
              "vCOFINS vOutro vNF vTotTrib");
        grupo(QStringLiteral("transp"), "modFrete", "modFrete");
        grupo(QStringLiteral("transp/transporta"), "TUf", "UF");
        grupo(QStringLiteral("transp/veicTransp"), "TUf", "UF");
        grupo(QStringLiteral("transp/reboque"), "TUf", "UF");
        grupo(QStringLiteral("transp/vol"), "qVol", "qVol");
        grupo(QStringLiteral("transp/vol"), "TDec_1203", "pesoL pesoB");
        grupo(QStringLiteral("cobr/fat"), "TDec_1302", "vOrig vDesc vLiq");
        grupo(QStringLiteral("cobr/dup"), "TData", "dVenc");
        grupo(QStringLiteral("cobr/dup"), "TDec_1302Opc", "vDup");
        grupo(QStringLiteral("pag"), "TDec_1302", "vTroco");
        grupo(QStringLiteral("pag/detPag"), "zeroOuUm", "indPag");
        grupo(QStringLiteral("pag/detPag"), "tPag", "tPag");
        grupo(QStringLiteral("pag/detPag"), "TDec_1302", "vPag");
        grupo(QStringLiteral("pag/detPag/card"), "tpIntegra", "tpIntegra");
        return h;
    }();
    return t;
}

// Finds a type by name, or gives nullptr, which ProblemaTipoLeiaute takes as the sign to look
// among the codes. The pointer is into the static table, so nobody frees it.
const TipoDecimal *tipoDecimal(const QString &nome)
{
    for (const TipoDecimal &t : TiposDecimais)
        if (nome == QLatin1String(t.nome))
            return &t;
    return nullptr;
}

const TipoCodigo *tipoCodigo(const QString &nome)
{
    for (const TipoCodigo &t : tiposCodigo())
        if (nome == QLatin1String(t.nome))
            return &t;
    return nullptr;
}

// The schema's pattern as a whole-text expression.
bool casaPadrao(const char *padrao, const QString &valor)
{
    // Compiling an expression costs far more than matching it, and a large file repeats the same
    // few types for each item. The key is the pattern's address, which works because the tables'
    // patterns have static storage.
    static QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(padrao);
    if (it == cache.end())
        it = cache.insert(padrao, QRegularExpression(QStringLiteral("^(?:%1)$").arg(QString::fromUtf8(padrao))));
    return it->match(valor).hasMatch();
}

// The common forms of a decimal type, recognised without the expression:
// digits without a leading zero, within the type's digits before the point,
// and the type's places after it ("123.45"); when the type admits zero, also
// "0." and its places ("0.68"). Every pattern of TiposDecimais holds these
// forms, so a value recognised here matches the pattern; anything else is
// left to the pattern.
bool casaSemExpressao(const TipoDecimal &t, const QString &valor)
{
    const qsizetype n = valor.size();
    const QChar *c = valor.constData();
    // ASCII digits only, as in the patterns' [0-9]; QChar::isDigit would also take the digits of
    // other scripts.
    const auto digito = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    qsizetype i = 0;
    while (i < n && digito(c[i]))
        ++i;
    // False here and below does not mean the value is wrong, only that the pattern has to decide.
    // An empty text, a sign or a leading point ends up here.
    if (i == 0)
        return false;
    if (c[0] == QLatin1Char('0')) {
        if (i != 1 || !t.aceitaZero || i == n) // "0" alone, and what only the pattern says, go to it
            return false;
    } else if (i > t.inteiros) {
        return false;
    }
    if (i == n)
        return true;
    if (c[i] != QLatin1Char('.'))
        return false;
    // Places after the point: "123.45" has n = 6 and i = 3, so 6 - 3 - 1 = 2. For "12." this gives
    // 0, below every type's minimum, so a trailing point is not recognised.
    const qsizetype lugares = n - i - 1;
    if (lugares < t.decimaisMin || lugares > t.decimaisMax)
        return false;
    for (qsizetype k = i + 1; k < n; ++k)
        if (!digito(c[k]))
            return false;
    return true;
}

QString casas(int n)
{
    return n == 1 ? QStringLiteral("1 casa decimal") : QStringLiteral("%1 casas decimais").arg(n);
}

// Why a value that does not match a decimal type's pattern does not fit it.
QString motivoDecimal(const TipoDecimal &t, const QString &valor)
{
    // Called once the pattern has refused the value. The checks go from the shape of the text to
    // the finer limits, and the first that applies is the reason given, so their order decides
    // which message the user reads. A comma as decimal separator, as in "1,50", already fails this
    // expression.
    static const QRegularExpression numero(QStringLiteral("^([-+]?)([0-9]+)(?:\\.([0-9]*))?$"));
    const auto m = numero.match(valor);
    if (!m.hasMatch())
        return QStringLiteral("não é um número escrito só com dígitos e ponto decimal");
    if (m.captured(1) == QLatin1String("-"))
        return QStringLiteral("é negativo, e o leiaute não admite valor negativo neste elemento");
    if (!m.captured(1).isEmpty())
        return QStringLiteral("tem sinal, e o leiaute escreve o número só com dígitos");
    const QString inteiros = m.captured(2), decimais = m.captured(3);
    if (inteiros.size() > 1 && inteiros.startsWith(QLatin1Char('0')))
        return QStringLiteral("tem zeros à esquerda");
    if (inteiros.size() > t.inteiros)
        return QStringLiteral("tem %1 dígitos antes do ponto decimal, e o leiaute admite no máximo %2")
            .arg(inteiros.size())
            .arg(t.inteiros);
    // The search for "." covers a number ending in the point: "12." captures no decimals, and it
    // must still be reported as having 0 places where the type wants some.
    const bool temPonto = m.capturedLength(3) > 0 || valor.contains(QLatin1Char('.'));
    if (temPonto && decimais.size() > t.decimaisMax)
        return QStringLiteral("tem %1, e o leiaute admite no máximo %2")
            .arg(casas(int(decimais.size())), casas(t.decimaisMax));
    // Two wordings: "1.5" in TDec_1302 is told that the layout wants 2 places, and in TDec_0302a04
    // that it wants from 2 to 4.
    if (temPonto && decimais.size() < t.decimaisMin)
        return t.decimaisMin == t.decimaisMax
                   ? QStringLiteral("tem %1, e o leiaute pede %2")
                         .arg(casas(int(decimais.size())), casas(t.decimaisMin))
                   : QStringLiteral("tem %1, e o leiaute pede de %2 a %3")
                         .arg(casas(int(decimais.size())), QString::number(t.decimaisMin), casas(t.decimaisMax));
    // Zero is judged by the absence of a digit from 1 to 9 on both sides of the point, so "0" and
    // "0.00" are treated alike without converting the text.
    const bool zero = !inteiros.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
                      !decimais.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (zero && !t.aceitaZero)
        return QStringLiteral("é zero, e o leiaute não admite zero neste elemento (o elemento deve ser omitido)");
    return QStringLiteral("não está no formato do tipo %1 do leiaute").arg(QLatin1String(t.nome));
}

// The largest unit price the invoice keeps (NUMERIC(18,10)).
const Decimal MaiorValorUnitario(std::numeric_limits<std::int64_t>::max(), 10);

// Values the layout admits and the invoice cannot keep as they are: a unit
// price of 11 digits and 10 places has more digits than the invoice's 18.
QString limiteDoPrograma(const QString &tipo, const QString &valor)
{
    // The other types return at once; the unit price is the one value here whose layout range is
    // wider than the invoice's.
    if (tipo != QLatin1String("TDec_1110v"))
        return {};
    // The pattern has already matched, so the text is a well-formed number, and a failed
    // conversion is put down to its number of digits.
    const auto v = Decimal::parseXml(valor);
    if (!v)
        return QStringLiteral("tem mais de 18 dígitos, e o valor unitário que a nota guarda tem no máximo 18");
    // A value can have few digits and still be too large once it is kept with ten places:
    // "1000000000.00" fits the layout's 11 digits, yet exceeds 922337203.6854775807, the largest
    // 64-bit integer read with ten places.
    if (*v > MaiorValorUnitario)
        return QStringLiteral("passa do maior valor unitário que a nota guarda (%1)")
            .arg(MaiorValorUnitario.toBrazilian(10));
    return {};
}

ErroImportacao recusa(const QString &caminho, const QString &valor, const QString &motivo)
{
    // Returns the error for the caller to throw. The value is cut at 80 characters, since a text
    // of thousands of them would bury the rule. The three texts go into one arg() call, so a "%1"
    // inside the value is not taken for a placeholder.
    return ErroImportacao(
        QStringLiteral("O elemento %1 do arquivo tem o valor \"%2\", que o leiaute da NF-e não "
                       "admite: %3. Nada foi importado.")
            .arg(caminho, valor.size() > 80 ? valor.left(80) + QStringLiteral("...") : valor, motivo));
}

} // namespace

// An empty result means the value fits. The type is looked up by name on each call, which lets
// callers check a single value without a document.
QString ProblemaTipoLeiaute(const QString &tipo, const QString &valor)
{
    if (const TipoDecimal *d = tipoDecimal(tipo)) {
        // The expression runs only when the quick check did not recognise the value, and the
        // reason is worked out only when both failed.
        if (!casaSemExpressao(*d, valor) && !casaPadrao(d->padrao, valor))
            return motivoDecimal(*d, valor);
        return limiteDoPrograma(tipo, valor);
    }
    if (const TipoCodigo *c = tipoCodigo(tipo)) {
        if (!casaPadrao(c->padrao, valor))
            return QStringLiteral("deve ser %1").arg(QString::fromUtf8(c->descricao));
        return {};
    }
    // An unknown type is reported as a problem and not passed over, so a misspelled name in
    // tiposDosElementos shows itself as soon as such an element has a value.
    return QStringLiteral("tipo %1 desconhecido").arg(tipo);
}

QStringList TiposLeiauteImportacao()
{
    // The decimal types first, then the codes, both in table order. These are the names
    // ProblemaTipoLeiaute understands.
    QStringList t;
    for (const TipoDecimal &d : TiposDecimais)
        t << QLatin1String(d.nome);
    for (const TipoCodigo &c : tiposCodigo())
        t << QLatin1String(c.nome);
    return t;
}

QList<QPair<QString, int>> TextosLeiauteImportacao()
{
    QList<QPair<QString, int>> t;
    for (const TextoLimitado &l : Textos)
        t.append({QLatin1String(l.caminho), l.maximo});
    return t;
}

QList<QPair<QString, QString>> ElementosLeiauteImportacao()
{
    // Pairs of path and type name, in the hash's order, which is unspecified: callers must not
    // rely on it.
    QList<QPair<QString, QString>> e;
    const QHash<QString, QString> &tipos = tiposDosElementos();
    for (auto it = tipos.begin(); it != tipos.end(); ++it)
        e.append({it.key(), it.value()});
    return e;
}

// Returns normally when the whole element fits, and throws at the first thing that does not. It
// reads nothing into the invoice, so a refusal leaves nothing to undo.
void ConferirLeiauteImportacao(const IXMLNode &infNFe)
{
    static const QHash<QString, int> textos = [] {
        QHash<QString, int> h;
        for (const TextoLimitado &t : Textos)
            h.insert(QLatin1String(t.caminho), t.maximo);
        return h;
    }();
    // Holds pointers into the static Repeticoes. value() gives nullptr for a path that does not
    // repeat, which is the test Open makes.
    static const QHash<QString, const Repeticao *> repeticoes = [] {
        QHash<QString, const Repeticao *> h;
        for (const Repeticao &r : Repeticoes)
            h.insert(QLatin1String(r.caminho), &r);
        return h;
    }();

    // One walk over the elements below infNFe, with the path of the open one.
    class Conferencia final : public XmlElementWalker {
    public:
        void Open(QStringView nome, QStringView) override
        {
            // The lengths are stored before the name is appended, so Close can cut both texts back
            // to exactly what they were.
            pilha.push_back({caminho.size(), exibido.size(), {}});
            if (!caminho.isEmpty())
                caminho += QLatin1Char('/');
            caminho += nome;
            exibido += QLatin1Char('/');
            exibido += nome;
            if (const Repeticao *r = repeticoes.value(caminho)) {
                // Counted per parent element, as the layout counts them.
                Aberto &pai = pilha.size() > 1 ? pilha[pilha.size() - 2] : raiz;
                // The counter sits in the parent's entry and disappears with it, so a new parent
                // starts from 1. For a direct child of infNFe, such as det, the stack holds just
                // the child itself and the count goes to raiz.
                const int vez = ++pai.repetidos[nome.toString()];
                exibido += QStringLiteral("[%1]").arg(vez);
                if (vez > r->maximo)
                    throw ErroImportacao(
                        QStringLiteral("O arquivo tem mais de %1 %2 em %3; o leiaute da NF-e admite no "
                                       "máximo %1. Nada foi importado.")
                            .arg(r->maximo)
                            .arg(QString::fromUtf8(r->nome), exibido.left(exibido.lastIndexOf(QLatin1Char('[')))));
            }
        }
        void Close(bool folha, const QString &texto) override
        {
            // An empty leaf counts as absent and is not checked; the reader decides whether the
            // element is required.
            if (folha && !texto.isEmpty()) {
                if (const auto t = tipos.constFind(caminho); t != tipos.constEnd()) {
                    if (const QString motivo = ProblemaTipoLeiaute(t.value(), texto); !motivo.isEmpty())
                        throw recusa(exibido, texto, motivo);
                } else if (const auto m = textos.constFind(caminho);
                           m != textos.constEnd() && texto.size() > m.value()) {
                    throw recusa(exibido, texto,
                                 QStringLiteral("tem %1 caracteres, e o leiaute admite no máximo %2")
                                     .arg(texto.size())
                                     .arg(m.value()));
                }
            }
            // Undoes what Open appended, position included: "NFe/infNFe/det[2]/prod" goes back to
            // "NFe/infNFe/det[2]". When a refusal is thrown above, this does not run, which does
            // no harm because the walker is dropped with the call.
            caminho.truncate(pilha.back().tamanhoCaminho);
            exibido.truncate(pilha.back().tamanhoExibido);
            pilha.pop_back();
        }

    private:
        struct Aberto {
            // Lengths of the two path texts just before this element was opened.
            qsizetype tamanhoCaminho, tamanhoExibido;
            QHash<QString, int> repetidos; // occurrences of each repeated child so far
        };
        const QHash<QString, QString> &tipos = tiposDosElementos();
        Aberto raiz{0, 0, {}};                          // infNFe
        std::vector<Aberto> pilha;                      // elements open under infNFe
        QString caminho;                                // without positions: "det/prod/qCom"
        QString exibido = QStringLiteral("NFe/infNFe"); // as the message names it: "NFe/infNFe/det[12]/prod/qCom"
    } conferencia;
    infNFe.WalkElements(conferencia);
}
