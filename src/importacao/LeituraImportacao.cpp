/*
 * Turns an NF-e file into an ImportacaoNFe in memory, or throws an ErroImportacao.
 * LerImportacaoNFe checks size and outer form, opens the document, has the layout checked, and
 * then lets lerDocumento read issuer, recipient, header and items, in that order because the
 * header copies from the first two. Problems come in two degrees: a thrown error refuses the file,
 * while a reason returned by lerItem leaves out one item. Afterwards the file is compared with
 * what was read, to list the values the invoice drops or writes differently.
 */
#include "importacao/ImportacaoNFe.h"

#include "core/helpers/Documentos.h"
#include "core/notas/ListasNota.h"
#include "core/notas/RateioValores.h"
#include "nfe/NFe.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlDocument.h"
#include "regras/RegrasNFe.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {

using No = std::shared_ptr<IXMLNode>;

// Builds the error without throwing it, so the throw stays visible at the call. `esperado`
// completes "que não é ..." and is UTF-8 text.
ErroImportacao erroValor(const QString &caminho, const QString &valor, const char *esperado)
{
    return ErroImportacao(
        QStringLiteral("O elemento %1 do arquivo tem o valor \"%2\", que não é %3: nada foi importado.")
            .arg(caminho, valor, QString::fromUtf8(esperado)));
}

// Used for an element that is missing and for one that is there without text; the message covers
// both cases.
ErroImportacao erroAusente(const QString &caminho)
{
    return ErroImportacao(
        QStringLiteral("O elemento %1 não está no arquivo (ou está vazio): nada foi importado.").arg(caminho));
}

// Reading below one element, with its path for the messages.
class Grupo {
public:
    // A Grupo without a node is valid: texto gives an empty string, decimal gives zero and filho
    // gives another empty Grupo. The readers below rely on this to go through optional parts of
    // the file without testing every level.
    Grupo() = default;
    Grupo(No no, QString caminho) : m_no(std::move(no)), m_caminho(std::move(caminho)) {}

    bool existe() const { return m_no != nullptr; }
    // Present with child elements (an empty element is no group).
    bool preenchido() const { return m_no && m_no->ChildElementCount() > 0; }
    const QString &caminho() const { return m_caminho; }
    const No &no() const { return m_no; }

    // Does not fail when the child is missing. The result has no node but does have the path, so
    // filho("total").filho("ICMSTot").decimal("vFrete") gives zero when a level is absent, and an
    // error can still name the full path.
    Grupo filho(const char *nome) const { return Grupo(acha(nome), caminhoDe(nome)); }
    QString caminhoDe(const char *nome) const { return m_caminho + QLatin1Char('/') + QLatin1String(nome); }

    // Text as the file has it; empty when absent.
    QString texto(const char *nome) const
    {
        const No n = acha(nome);
        return n ? n->Text() : QString();
    }
    // Presence alone, even without text. texto cannot tell an empty element from an absent one,
    // and pais and inteiro depend on that difference.
    bool tem(const char *nome) const { return acha(nome) != nullptr; }
    QString obrigatorio(const char *nome) const
    {
        const QString t = texto(nome);
        if (t.isEmpty())
            throw erroAusente(caminhoDe(nome));
        return t;
    }
    // A whole number; an absent element gives `ausente` when it is allowed.
    int inteiro(const char *nome, std::optional<int> ausente = std::nullopt) const
    {
        // `ausente` applies to a missing element, not to an empty one: cPais written without
        // content throws, although a default was given. codigoOuZero is the reading that takes
        // both as zero.
        if (!tem(nome) && ausente)
            return *ausente;
        const QString t = texto(nome);
        if (t.isEmpty())
            throw erroAusente(caminhoDe(nome));
        bool ok = false;
        // The value must also fit an int. A number of ten or more digits above 2147483647 is
        // refused here, even when the layout check let it through as digits.
        const int v = t.toInt(&ok);
        if (!ok)
            throw erroValor(caminhoDe(nome), t, "um número inteiro");
        return v;
    }
    // An empty or absent value is 0.
    Decimal decimal(const char *nome) const
    {
        const QString t = texto(nome);
        if (t.isEmpty())
            return Decimal();
        // Text that cannot be converted refuses the file and is not read as zero, so a damaged
        // amount does not enter the invoice unnoticed.
        const auto v = Decimal::parseXml(t);
        if (!v)
            throw erroValor(caminhoDe(nome), t, "um número");
        return *v;
    }
    // "YYYY-MM-DDThh:mm:ss" and the time zone, as the invoice's date edit and
    // time picker take it ("dd/mm/yyyy hh:nn:ss"); the zone is dropped.
    SqlValue dataHora(const char *nome, bool obrigatoria) const
    {
        const QString t = texto(nome);
        if (t.isEmpty()) {
            if (obrigatoria)
                throw erroAusente(caminhoDe(nome));
            return SqlValue();
        }
        // The first 19 characters are the date and time: "2024-05-10T14:30:00-03:00" is cut before
        // "-03:00". No conversion between zones is made, so the invoice shows the hour as the
        // issuer wrote it.
        const QDateTime d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (t.size() < 19 || !d.isValid())
            throw erroValor(caminhoDe(nome), t, "uma data e hora");
        // Gives "10/05/2024 14:30:00" for the file's "2024-05-10T14:30:00-03:00". An optional date
        // that is absent left earlier as an empty SqlValue.
        return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }

private:
    // The child element, without making its path (only a message needs it).
    No acha(const char *nome) const { return m_no ? m_no->FindChildNode(nome) : nullptr; }

    No m_no;
    QString m_caminho;
};

// The document of the first element present, or the second.
QString documento(const Grupo &g, const char *primeiro, const char *segundo)
{
    // The order of the arguments is the preference when both elements have text. An empty result
    // means that neither has, and what that implies is left to the caller.
    const QString a = g.texto(primeiro);
    return a.isEmpty() ? g.texto(segundo) : a;
}

// Country: an absent cPais in a Brazilian address is Brazil; present, it must be a number.
void pais(const Grupo &ender, int &codigo, QString &nome)
{
    // 1058 is the layout's code for Brazil. The name follows presence and not content: an xPais
    // that is there but empty leaves the name empty, and "Brasil" is used when the element is
    // missing.
    codigo = ender.inteiro("cPais", 1058);
    nome = ender.tem("xPais") ? ender.texto("xPais") : QStringLiteral("Brasil");
}

// Fills the issuer from emit. Name, document, CRT, address group, municipality code and state are
// required and throw when missing; the other texts stay empty.
Emitente lerEmitente(const Grupo &gEmit)
{
    Emitente e;
    e.NOME_CONTRIBUINTE = gEmit.obrigatorio("xNome");
    e.NOME_FANTASIA = gEmit.texto("xFant");
    e.CGC = documento(gEmit, "CNPJ", "CPF");
    // Either document will do; the error names CNPJ, the first of the two that were looked for.
    if (e.CGC.isEmpty())
        throw erroAusente(gEmit.caminhoDe("CNPJ"));
    e.INSC_EST = gEmit.texto("IE");
    e.CNAE = gEmit.texto("CNAE");
    e.INSC_MUNICIPAL = gEmit.texto("IM");
    e.CRT = gEmit.inteiro("CRT");
    const Grupo ender = gEmit.filho("enderEmit");
    // ender has its path even without a node, which is what lets the error name the missing
    // element.
    if (!ender.existe())
        throw erroAusente(ender.caminho());
    e.LOGRADOURO = ender.texto("xLgr");
    // As the file has it: "S/N" and "01500" are address numbers too.
    e.NRO = ender.texto("nro");
    e.COMPLEMENTO = ender.texto("xCpl");
    e.BAIRRO = ender.texto("xBairro");
    e.CEP = ender.texto("CEP");
    e.TELEFONE = ender.texto("fone");
    e.MUNICIPIO = ender.texto("xMun");
    e.COD_MUNICIPIO = ender.inteiro("cMun");
    e.UF = ender.obrigatorio("UF");
    // The state's code is derived from its abbreviation and not from ide/cUF, which lerCabecalho
    // stores separately in the invoice header.
    e.COD_UF = CodigoUfIbge(e.UF);
    pais(ender, e.COD_PAIS, e.PAIS);
    // These three are not read from the file: they are the same whichever NF-e is imported. The
    // series and model of the invoice itself come from ide, in lerCabecalho.
    e.EMAIL = QStringLiteral("nfe@emitente.invalid");
    e.SERIE_NF = QStringLiteral("1");
    e.MODELO_NF = QStringLiteral("55");
    return e;
}

Cliente lerDestinatario(const Grupo &dest)
{
    Cliente c;
    c.TIPO = QStringLiteral("C");
    // May remain empty. Unlike the issuer, a recipient without CNPJ and CPF is accepted here.
    c.CGCCPF = documento(dest, "CNPJ", "CPF");
    // Required before the name is compared below, so an empty NOME on return can only mean that
    // the homologation name was cleared. lerDocumento relies on this to set nomeDeHomologacao.
    c.NOME = dest.obrigatorio("xNome");
    // The name an NF-e issued in homologation gives every recipient is no
    // customer's name: the clerk fills it.
    if (c.NOME.trimmed().compare(QLatin1String(NomeDestinatarioHomologacao), Qt::CaseInsensitive) == 0)
        c.NOME.clear();
    c.INSCEST = dest.texto("IE");
    // The register keeps a position and not the layout's code, and lerCabecalho turns it back with
    // CodigoIndicadorIE. An absent element is read as code 9.
    c.INDIE_CLIENTE = PosicaoIndicadorIE(dest.inteiro("indIEDest", 9));
    c.EMAIL = dest.texto("email");
    const Grupo ender = dest.filho("enderDest");
    if (!ender.existe())
        throw erroAusente(ender.caminho());
    c.ENDERECO = ender.texto("xLgr");
    c.NRO = ender.texto("nro");
    c.REFERENCIA = ender.texto("xCpl");
    c.BAIRRO = ender.texto("xBairro");
    c.CEP = ender.texto("CEP");
    c.FONE = ender.texto("fone");
    c.CIDADE = ender.texto("xMun");
    c.COD_CIDADE = ender.inteiro("cMun");
    c.UF = ender.obrigatorio("UF");
    // EX is not a state, so it gets 99 directly and does not go through the table of state codes.
    c.COD_UF = c.UF == QLatin1String("EX") ? 99 : CodigoUfIbge(c.UF);
    pais(ender, c.COD_PAIS, c.PAIS);
    return c;
}

// ---- items

// The ICMS groups of layout 4.00, to name the one an item holds.
const char *const GruposIcms[] = {"ICMS00",    "ICMS02",    "ICMS10",   "ICMS15",    "ICMS20",    "ICMS30",
                                  "ICMS40",    "ICMS51",    "ICMS53",   "ICMS60",    "ICMS61",    "ICMS70",
                                  "ICMS90",    "ICMSPart",  "ICMSST",   "ICMSSN101", "ICMSSN102", "ICMSSN201",
                                  "ICMSSN202", "ICMSSN500", "ICMSSN900"};

// The first group present under `pai` among `nomes`; empty when none.
QString grupoPresente(const Grupo &pai, std::initializer_list<const char *> nomes)
{
    // The order of `nomes` is the preference. An element without children does not count as
    // present, so an empty group does not hide a later one that has data.
    for (const char *n : nomes)
        if (pai.filho(n).preenchido())
            return QLatin1String(n);
    return {};
}

QString grupoIcmsPresente(const Grupo &icms)
{
    // Covers groups lerItem does not accept as well: knowing that the item has ICMS20, for
    // instance, lets the reason name it and not say that there is no ICMS at all.
    for (const char *n : GruposIcms)
        if (icms.filho(n).preenchido())
            return QLatin1String(n);
    return {};
}

// For codes where absent and empty mean the same. inteiro(nome, 0) would not do, since it throws
// on an element that is present without text. Text that is not a number still throws.
int codigoOuZero(const Grupo &g, const char *nome)
{
    return g.texto(nome).isEmpty() ? 0 : g.inteiro(nome);
}

// The item's value, qCom x vUnCom to the cent, as its NF-e writes it in
// vProd: within the layout's 13 digits before the point.
Decimal valorDoItem(const Grupo &prod, const Decimal &quantidade, const Decimal &unitario)
{
    // 9999999999999.99, that is, 13 digits before the point and two after.
    static const Decimal maior = Decimal(999999999999999, 2);
    const auto recusa = [&] {
        return ErroImportacao(QStringLiteral("Os elementos %1 (\"%2\") e vUnCom (\"%3\") dão ao item um valor "
                                             "(qCom × vUnCom) de mais de 13 dígitos antes do ponto decimal, o que o "
                                             "leiaute da NF-e não admite em vProd. Nada foi importado.")
                                  .arg(prod.caminhoDe("qCom"), prod.texto("qCom"), prod.texto("vUnCom")));
    };
    try {
        // The exact product is brought to two places: 3 x 0.3333 = 0.9999 becomes 1.00. Factors
        // that both fit the layout can still give a product beyond what Decimal holds, which
        // arrives as an overflow_error.
        const Decimal v = quantidade.multipliedBy(unitario, 2);
        if (v > maior)
            throw recusa();
        return v;
    } catch (const std::overflow_error &) {
        // The same refusal as for a product that was calculated but is too large, so the user sees
        // one message whatever the size of the factors.
        throw recusa();
    }
}

// Reads one item; returns the reason it cannot be taken (empty when it is).
// `alterados` gets the elements the item keeps in another form.
QString lerItem(const Grupo &det, int posicao, ItemImportado &saida, QStringList &alterados)
{
    // Two kinds of failure are used below. A missing prod or a malformed number throws and refuses
    // the whole file; a gap that concerns this item alone goes to `motivos`, and the caller leaves
    // out just the item.
    const Grupo prod = det.filho("prod");
    if (!prod.existe())
        throw erroAusente(prod.caminho());
    ItemPedido &i = saida.item;
    // The file's own item number, used to name the item in messages. toInt gives 0 for text that
    // is not a number, and the test below then falls back to the position counted from 1.
    saida.numero = det.no()->HasAttribute(QStringLiteral("nItem"))
                       ? det.no()->Attribute(QStringLiteral("nItem")).toInt()
                       : posicao + 1;
    if (saida.numero <= 0)
        saida.numero = posicao + 1;
    i.referencia = prod.texto("cProd");
    i.produto = prod.texto("xProd");
    i.unidade = prod.texto("uCom");
    i.ean = prod.texto("cEAN");
    i.ncm = prod.texto("NCM");
    i.cest = prod.texto("CEST");
    const QString cfop = prod.texto("CFOP");
    // Separates two cases: an empty CFOP leaves cfopOk false and becomes a reason further down,
    // while a CFOP with other text throws here.
    bool cfopOk = false;
    i.cfop = cfop.toInt(&cfopOk);
    if (!cfop.isEmpty() && !cfopOk)
        throw erroValor(prod.caminhoDe("CFOP"), cfop, "um número inteiro");
    const Decimal quantidade = prod.decimal("qCom");
    const Decimal unitario = prod.decimal("vUnCom");
    i.quantidade = quantidade;
    i.valorUnitario = unitario;
    i.valorUnitCom = unitario;
    // Recalculated from quantity and price, not taken from vProd. A vProd total that differs is
    // reported later, by valoresAlterados.
    i.subtotal = valorDoItem(prod, quantidade, unitario);
    // Kept unrounded because it is the base of the discount percentage, where rounding to the cent
    // would distort items of very small value.
    const Decimal bruto = quantidade * unitario;
    i.valorDesconto = prod.decimal("vDesc");
    i.valorOutros = prod.decimal("vOutro");
    // The invoice keeps the discount as a percentage too: vDesc 5.00 on 2 x 50.00 gives 500 / 100
    // = 5.0000. A gross value of zero has no percentage, and the division is skipped.
    if (!bruto.isZero())
        i.percDesconto = (i.valorDesconto * Decimal::fromInt(100)).dividedBy(bruto, 4).value_or(Decimal());
    (void)prod.decimal("vProd"); // checked: the item's value is qCom x vUnCom
    // The taxable unit is the commercial one in the invoice, and every item counts in the total.
    const auto igual = [&](const char *tributavel, const char *comercial, bool numero) {
        // Compares a taxable field with its commercial counterpart. The invoice uses the
        // commercial one for both, so a difference is not an error: it is recorded in `alterados`
        // for the user to see.
        const QString a = prod.texto(tributavel), b = prod.texto(comercial);
        // The same text is the same number; different texts may be too ("2.0" and "2.00").
        const bool mesmo = a == b || (numero && prod.decimal(tributavel) == prod.decimal(comercial));
        if (!mesmo)
            alterados << QStringLiteral("prod/%1 (\"%2\"; a nota usa %3, \"%4\")")
                             .arg(QLatin1String(tributavel), a, QLatin1String(comercial), b);
    };
    igual("cEANTrib", "cEAN", false);
    igual("uTrib", "uCom", false);
    igual("qTrib", "qCom", true);
    igual("vUnTrib", "vUnCom", true);
    // An absent indTot raises nothing; another value is reported, because the invoice counts the
    // item in the total regardless.
    if (prod.tem("indTot") && prod.texto("indTot") != QLatin1String("1"))
        alterados << QStringLiteral("prod/indTot (\"%1\"; a nota usa 1)").arg(prod.texto("indTot"));

    // May be missing altogether. The values below then read as zero, and the item gets its reasons
    // from the ICMS, PIS and COFINS checks.
    const Grupo imposto = det.filho("imposto");
    i.valorTotTrib = imposto.decimal("vTotTrib");
    // Reasons are gathered and not returned at the first one, so the user learns everything that
    // is wrong with the item in one attempt.
    QStringList motivos;

    // ICMS
    const Grupo icms = imposto.filho("ICMS");
    const QString grupoIcms = grupoIcmsPresente(icms);
    // filho copies the name into its path, so the temporary bytes of toLatin1() may end with this
    // statement. With no group found gi is of no use, and grupoIcmsAceito keeps it from being read
    // further.
    const Grupo gi = icms.filho(grupoIcms.toLatin1().constData());
    const auto origem = [&] { return codigoOuZero(gi, "orig"); };
    bool grupoIcmsAceito = true;
    if (grupoIcms == QLatin1String("ICMS00") || grupoIcms == QLatin1String("ICMS10")) {
        // When CST is empty the code comes from the group's name: mid(4) of "ICMS10" is "10". The
        // simple-national groups below do the same with their own three digits.
        i.sitIcms = gi.texto("CST").isEmpty() ? grupoIcms.mid(4) : gi.texto("CST");
        i.origem = origem();
        i.modalidadeIcms = codigoOuZero(gi, "modBC");
        i.baseIcms = gi.decimal("vBC");
        i.aliquotaIcms = gi.decimal("pICMS");
        i.valorIcms = gi.decimal("vICMS");
    } else if (grupoIcms == QLatin1String("ICMSSN101")) {
        // The simple-national credit lives in the ICMS rate and value columns.
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("101") : gi.texto("CSOSN");
        i.origem = origem();
        i.modalidadeIcms = 0;
        // These columns hold a credit for this code and not the tax charged, which is why
        // somasDosItens leaves items of code 101 out of vBC and vICMS.
        i.aliquotaIcms = gi.decimal("pCredSN");
        i.valorIcms = gi.decimal("vCredICMSSN");
    } else if (grupoIcms == QLatin1String("ICMSSN102")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("102") : gi.texto("CSOSN");
        i.origem = origem();
        // This group brings just origin and code, so base, rate and value keep what the new item
        // started with.
        i.modalidadeIcms = 0;
    } else if (grupoIcms == QLatin1String("ICMSSN900")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("900") : gi.texto("CSOSN");
        i.origem = origem();
        i.modalidadeIcms = codigoOuZero(gi, "modBC");
        i.baseIcms = gi.decimal("vBC");
        i.aliquotaIcms = gi.decimal("pICMS");
        i.valorIcms = gi.decimal("vICMS");
    } else if (grupoIcms == QLatin1String("ICMSSN202")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("202") : gi.texto("CSOSN");
        i.origem = origem();
    } else {
        // Refuses the item, not the file. The remaining taxes are still read, so that their
        // problems appear in the same message.
        grupoIcmsAceito = false;
        motivos << (grupoIcms.isEmpty() ? QStringLiteral("sem grupo de ICMS")
                                        : QStringLiteral("grupo de ICMS %1 não aceito").arg(grupoIcms));
    }

    // The ICMS by substitution the groups with it carry.
    if (grupoIcmsAceito && gi.tem("modBCST")) {
        // modBCST decides whether the substitution fields are read. With the element absent, they
        // all keep their initial values.
        i.modalidadeIcmsSt = codigoOuZero(gi, "modBCST");
        i.margemIcmsSt = gi.decimal("pMVAST");
        i.reducaoIcmsSt = gi.decimal("pRedBCST");
        i.baseIcmsSt = gi.decimal("vBCST");
        i.aliquotaIcmsSt = gi.decimal("pICMSST");
        i.valorIcmsSt = gi.decimal("vICMSST");
    }

    // PIS and COFINS
    const auto contribuicao = [&](const char *tag, const char *aliq, const char *outr, QString &situacao, Decimal &base,
                                  Decimal &aliquota, Decimal &valor, const char *campoAliquota,
                                  const char *campoValor) {
        // One routine for both contributions, which differ only in element names. The results go
        // straight into the item through the references.
        const Grupo g = imposto.filho(tag);
        // The rate group is preferred to the "other" group, following the order of the list.
        const QString aceito = grupoPresente(g, {aliq, outr});
        if (aceito.isEmpty()) {
            QString nome;
            // Looks for the group that is there but not accepted, to name it in the reason: "PIS"
            // + "NT" makes "PISNT". If nothing is found, the reason says that there is no group.
            for (const char *n : {"Aliq", "Qtde", "NT", "Outr", "SN"}) {
                const QByteArray grupo = QByteArray(tag) + n;
                if (g.filho(grupo.constData()).preenchido())
                    nome = QString::fromLatin1(grupo);
            }
            motivos << (nome.isEmpty() ? QStringLiteral("sem grupo de %1").arg(QLatin1String(tag))
                                       : QStringLiteral("grupo de %1 %2 não aceito").arg(QLatin1String(tag), nome));
            // The four output fields keep their initial values; since a reason was added, the
            // caller does not take the item.
            return;
        }
        const Grupo a = g.filho(aceito.toLatin1().constData());
        situacao = a.texto("CST").isEmpty() ? QStringLiteral("0") : a.texto("CST");
        base = a.decimal("vBC");
        aliquota = a.decimal(campoAliquota);
        valor = a.decimal(campoValor);
    };
    contribuicao("PIS", "PISAliq", "PISOutr", i.sitPis, i.basePis, i.aliquotaPis, i.valorPis, "pPIS", "vPIS");
    contribuicao("COFINS", "COFINSAliq", "COFINSOutr", i.sitCofins, i.baseCofins, i.aliquotaCofins, i.valorCofins,
                 "pCOFINS", "vCOFINS");

    // IPI: the taxed group with its values, the non-taxed one by its CST.
    const Grupo ipi = imposto.filho("IPI");
    const Grupo trib = ipi.filho("IPITrib");
    const Grupo naoTributado = ipi.filho("IPINT");
    // IPI is optional, and an item with neither group gets no reason. When both are filled in, the
    // taxed group is used.
    if (trib.preenchido()) {
        i.sitIpi = trib.texto("CST").isEmpty() ? QStringLiteral("0") : trib.texto("CST");
        i.baseIpi = trib.decimal("vBC");
        i.aliquotaIpi = trib.decimal("pIPI");
        i.valorIpi = trib.decimal("vIPI");
    } else if (naoTributado.preenchido()) {
        i.sitIpi = naoTributado.texto("CST");
    }
    // The classification code goes with an IPI situation. Without one it stays empty, so an item
    // outside IPI does not appear to have the tax.
    if (!i.sitIpi.isEmpty())
        i.codEnqIpi = ipi.texto("cEnq").isEmpty() ? QStringLiteral("0") : ipi.texto("cEnq");

    // Import tax
    const Grupo ii = imposto.filho("II");
    // Import tax is optional; without the group the four fields are not touched.
    if (ii.preenchido()) {
        i.baseII = ii.decimal("vBC");
        i.despesaAduaneira = ii.decimal("vDespAdu");
        i.valorII = ii.decimal("vII");
        i.valorIof = ii.decimal("vIOF");
    }

    // What the item form requires before an item is added.
    const auto falta = [&](bool vazio, const char *elemento) {
        if (vazio)
            motivos << QStringLiteral("%1 vazio").arg(QLatin1String(elemento));
    };
    // These six are the minimum for an item. They are tested after all the reading, so their names
    // follow the tax reasons in the message.
    falta(i.referencia.isEmpty(), "cProd");
    falta(i.produto.isEmpty(), "xProd");
    falta(i.ncm.isEmpty(), "NCM");
    falta(i.unidade.isEmpty(), "uCom");
    falta(!cfopOk, "CFOP");
    // A zero quantity is reported as "qCom vazio", in the same words as a missing one, because
    // decimal reads an absent element as zero.
    falta(i.quantidade.isZero(), "qCom");
    // A zero unit price is a gift or bonus item, and imports as such.

    Produto &p = saida.produto;
    // The draft of a product for the register, filled from the item just read. It is filled even
    // when there are reasons against the item; the caller then discards both together.
    p.NOME = i.produto;
    p.REFERENCIA = i.referencia;
    p.EAN = i.ean;
    p.NCM = i.ncm;
    p.APR_UND = i.unidade;
    p.PRC_VENDA = TextoValorProduto(unitario);
    p.ALIQUOTA_IPI = TextoValorProduto(i.aliquotaIpi);
    p.ALIQUOTA_ICMS = TextoValorProduto(i.aliquotaIcms);
    p.ALIQUOTA_COFINS = TextoValorProduto(i.aliquotaCofins);
    p.CEST = i.cest;
    // With no reasons the joined text is empty, which is how the caller knows that the item can be
    // taken.
    return motivos.join(QStringLiteral(", "));
}

// The text of the payment page's list whose code is `codigo`; empty when none.
QString textoDoCodigo(const QStringList &lista, const QString &codigo)
{
    // The separator is part of the comparison, so code "1" finds "1 - ..." and not "10 - ...".
    for (const QString &t : lista)
        if (t.startsWith(codigo + QStringLiteral(" - ")))
            return t;
    return {};
}

// ---- what the invoice cannot carry

// The elements the invoice keeps (or makes again: number, key, environment,
// the emitting program), by their path under infNFe; an item's under "det/".
// Totals the items make are kept through them.
QSet<QString> caminhosLevados()
{
    // This list must follow the readers: a field newly read into the invoice but not added here
    // would still be reported to the user as left behind. Paths are written without positions, as
    // Busca builds them.
    QSet<QString> c;
    const auto grupo = [&](const QString &pai, const char *filhos) {
        for (const QString &f : QString::fromLatin1(filhos).split(QLatin1Char(' ')))
            c.insert(pai + QLatin1Char('/') + f);
    };
    grupo(QStringLiteral("ide"), "cUF cNF natOp mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis cDV tpAmb "
                                 "finNFe indFinal indPres indIntermed procEmi verProc");
    grupo(QStringLiteral("ide/NFref"), "refNFe");
    grupo(QStringLiteral("ide/NFref/refNF"), "cUF AAMM CNPJ mod serie nNF");
    grupo(QStringLiteral("emit"), "CNPJ CPF xNome xFant IE IM CNAE CRT");
    const char *endereco = "xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone";
    grupo(QStringLiteral("emit/enderEmit"), endereco);
    grupo(QStringLiteral("dest"), "CNPJ CPF xNome IE indIEDest email");
    grupo(QStringLiteral("dest/enderDest"), endereco);
    grupo(QStringLiteral("autXML"), "CNPJ CPF");
    grupo(QStringLiteral("det/prod"), "cProd cEAN xProd NCM CEST CFOP uCom qCom vUnCom vProd cEANTrib uTrib qTrib "
                                      "vUnTrib vFrete vSeg vDesc vOutro indTot");
    grupo(QStringLiteral("det/imposto"), "vTotTrib");
    const QString icms = QStringLiteral("det/imposto/ICMS/");
    // The substitution fields, shared by the three groups that may carry them, the same three for
    // which the layout check types these fields.
    const char *st = "modBCST pMVAST pRedBCST vBCST pICMSST vICMSST";
    grupo(icms + QStringLiteral("ICMS00"), "orig CST modBC vBC pICMS vICMS");
    grupo(icms + QStringLiteral("ICMS10"), "orig CST modBC vBC pICMS vICMS");
    grupo(icms + QStringLiteral("ICMS10"), st);
    grupo(icms + QStringLiteral("ICMSSN101"), "orig CSOSN pCredSN vCredICMSSN");
    grupo(icms + QStringLiteral("ICMSSN102"), "orig CSOSN");
    grupo(icms + QStringLiteral("ICMSSN202"), "orig CSOSN");
    grupo(icms + QStringLiteral("ICMSSN202"), st);
    grupo(icms + QStringLiteral("ICMSSN900"), "orig CSOSN modBC vBC pICMS vICMS");
    grupo(icms + QStringLiteral("ICMSSN900"), st);
    grupo(QStringLiteral("det/imposto/IPI"), "cEnq");
    grupo(QStringLiteral("det/imposto/IPI/IPITrib"), "CST vBC pIPI vIPI");
    grupo(QStringLiteral("det/imposto/IPI/IPINT"), "CST");
    grupo(QStringLiteral("det/imposto/PIS/PISAliq"), "CST vBC pPIS vPIS");
    grupo(QStringLiteral("det/imposto/PIS/PISOutr"), "CST vBC pPIS vPIS");
    grupo(QStringLiteral("det/imposto/COFINS/COFINSAliq"), "CST vBC pCOFINS vCOFINS");
    grupo(QStringLiteral("det/imposto/COFINS/COFINSOutr"), "CST vBC pCOFINS vCOFINS");
    // Shorter than the list of totals the layout check knows. Those missing here, such as vFCP and
    // vICMSDeson, are reported when the file gives them an amount other than zero.
    grupo(QStringLiteral("total/ICMSTot"), "vBC vICMS vBCST vST vProd vFrete vSeg vDesc vIPI vPIS vCOFINS vOutro vNF "
                                           "vTotTrib");
    grupo(QStringLiteral("transp"), "modFrete");
    grupo(QStringLiteral("transp/transporta"), "CNPJ CPF xNome IE xEnder xMun UF");
    grupo(QStringLiteral("transp/veicTransp"), "placa UF");
    grupo(QStringLiteral("transp/reboque"), "placa UF");
    grupo(QStringLiteral("transp/vol"), "qVol esp marca nVol pesoL pesoB");
    grupo(QStringLiteral("cobr/fat"), "nFat vOrig vDesc vLiq");
    grupo(QStringLiteral("cobr/dup"), "nDup dVenc vDup");
    grupo(QStringLiteral("pag"), "vTroco");
    grupo(QStringLiteral("pag/detPag"), "indPag tPag vPag");
    grupo(QStringLiteral("pag/detPag/card"), "tpIntegra CNPJ tBand cAut");
    grupo(QStringLiteral("infAdic"), "infAdFisco infCpl");
    return c;
}

// Every path that leads to a kept element.
QSet<QString> prefixosLevados(const QSet<QString> &levados)
{
    // For "det/prod/cProd" this inserts "det" and "det/prod". A group whose path is not in the
    // result has nothing kept under it, which lets Busca name the group once and not leaf by leaf.
    QSet<QString> p;
    for (const QString &c : levados)
        for (qsizetype k = c.indexOf(QLatin1Char('/')); k > 0; k = c.indexOf(QLatin1Char('/'), k + 1))
            p.insert(c.left(k));
    return p;
}

// A value worth naming: not empty, and not an amount of zero (a zero the
// file writes and the NF-e leaves out says the same).
bool temValor(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    // Without a point the text may be a code, where "0" has a meaning, so it is worth naming. With
    // a point it is tried as an amount: "0.00" is dropped, and "1.50" or a text that is not a
    // number is named.
    if (!t.contains(QLatin1Char('.')))
        return true;
    const auto v = Decimal::parseXml(t);
    return !v || !v->isZero();
}

// Walks infNFe of the file and names, under `nomesItens` (the name of each
// det taken, empty for a det left out whole), every value the invoice does not keep:
// the outermost group when nothing under it is kept, the element otherwise.
QStringList valoresNaoLevados(const IXMLNode &infNFe, const std::vector<QString> &nomesItens)
{
    static const QSet<QString> levados = caminhosLevados();
    static const QSet<QString> prefixos = prefixosLevados(levados);

    class Busca final : public XmlElementWalker {
    public:
        // Stores a reference, so the vector must outlive the walk. It does: it belongs to the
        // caller, and the walker is local to this function.
        explicit Busca(const std::vector<QString> &nomes) : nomesItens(nomes) {}

        void Open(QStringView nome, QStringView) override
        {
            tamanhos.push_back(caminhoAtual.size());
            if (!caminhoAtual.isEmpty())
                caminhoAtual += QLatin1Char('/');
            caminhoAtual += nome;
            // Counts the det elements directly under infNFe. The count starts at -1, so the first
            // gets index 0 and matches the position of its name in nomesItens, refused items
            // included.
            if (tamanhos.size() == 1 && nome == QLatin1String("det"))
                ++item;
            const QString &caminho = caminhoAtual;
            if (const auto it = limite.constFind(caminho); it != limite.constEnd()) {
                const int n = ++ocorrencias[caminho];
                // With a limit of 1, the second vol is named here as a whole, "transp/vol (2ª
                // ocorrência)". Its leaves are then skipped in Close, or the same loss would be
                // reported twice.
                if (n > it.value())
                    nomear(QStringLiteral("NFe/infNFe/"), QStringLiteral("%1 (%2ª ocorrência)").arg(caminho).arg(n));
            }
        }

        void Close(bool folha, const QString &texto) override
        {
            const QString &caminho = caminhoAtual;
            // Most leaves are kept: only the others are looked at further.
            if (folha && !levados.contains(caminho) && temValor(texto)) {
                // The first element of the path, and the first two.
                const QString primeiro = caminho.left(tamanhos.size() > 1 ? tamanhos[1] : caminho.size());
                // The stored lengths mark where each level ends. For "det/prod/cProd" they are 0,
                // 3 and 8, so left(3) is "det" and left(8) is "det/prod". A path with fewer levels
                // is taken whole.
                const QString primeiros = caminho.left(tamanhos.size() > 2 ? tamanhos[2] : caminho.size());
                const bool doItem = primeiro == QLatin1String("det");
                // An item's values are listed under the item's name, the others under the path of
                // infNFe. An empty name tells that the item was refused.
                const QString dono =
                    doItem ? (item >= 0 && size_t(item) < nomesItens.size() ? nomesItens[size_t(item)] : QString())
                           : QStringLiteral("NFe/infNFe/");
                const bool ignorado = doItem && dono.isEmpty(); // an item left out whole is named as such
                const auto it = limite.constFind(primeiros);
                // The count is that of the occurrence open now, because Open raised it before any
                // of its leaves closes.
                const bool alemDoLimite = it != limite.constEnd() && ocorrencias.value(it.key()) > it.value();
                // autXML sits directly under infNFe, so its two-level path would be "autXML/CNPJ"
                // and not match the limit's key. It needs this test on the first level.
                const bool alemDoPrimeiroAut = primeiro == QLatin1String("autXML") && ocorrencias.value(primeiro) > 1;
                if (!ignorado && !alemDoLimite && !alemDoPrimeiroAut) {
                    // The outermost group with nothing kept under it.
                    QString chave = caminho;
                    // Goes down the path and stops at the first level with nothing kept below it.
                    // For "det/imposto/ICMS/ICMS20/vBC" the first three levels lead to kept
                    // elements and "det/imposto/ICMS/ICMS20" does not, so that group is what gets
                    // named.
                    for (qsizetype k = caminho.indexOf(QLatin1Char('/')); k > 0;
                         k = caminho.indexOf(QLatin1Char('/'), k + 1))
                        if (!prefixos.contains(caminho.left(k))) {
                            chave = caminho.left(k);
                            break;
                        }
                    if (!prefixos.contains(primeiro))
                        chave = primeiro;
                    // mid(4) drops "det/", since the item's name already says where the value
                    // belongs: the line reads "Item 2 (...): imposto/...".
                    nomear(doItem ? dono + QStringLiteral(": ") : dono, doItem ? chave.mid(4) : chave);
                }
            }
            // Returns to the parent's path. It runs for every element, named or not, or the paths
            // of the next ones would be wrong.
            caminhoAtual.truncate(tamanhos.back());
            tamanhos.pop_back();
        }

        QStringList saida;

    private:
        void nomear(const QString &dono, const QString &caminho)
        {
            const QString linha = dono + caminho;
            // Several leaves of one group lead to the same line; the set lets it in once, while
            // `saida` keeps the order of the file.
            if (!nomeados.contains(linha)) {
                nomeados.insert(linha);
                saida << linha;
            }
        }

        const std::vector<QString> &nomesItens;
        QSet<QString> nomeados;
        QString caminhoAtual;            // of the open element, under infNFe: "det/prod/cProd"
        std::vector<qsizetype> tamanhos; // caminhoAtual's length before each open element
        int item = -1;
        // Repeated groups of which the invoice keeps the first ones.
        QHash<QString, int> ocorrencias;
        // These limits mirror what lerCabecalho reads: one volume, two trailers and one authorised
        // document. If it comes to read more, the number here must change with it.
        const QHash<QString, int> limite = {
            {QStringLiteral("transp/vol"), 1}, {QStringLiteral("transp/reboque"), 2}, {QStringLiteral("autXML"), 1}};
    } busca(nomesItens);
    infNFe.WalkElements(busca);
    return busca.saida;
}

// ---- the whole document

// The abbreviation of a state's IBGE code; empty for none.
QString SiglaUf(int codigo)
{
    // The reverse of CodigoUfIbge, found by trying each abbreviation, so the codes themselves are
    // not repeated here. A code that matches no state gives an empty text.
    static const char *const siglas[] = {"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI",
                                         "CE", "RN", "PB", "PE", "AL", "SE", "BA", "MG", "ES",
                                         "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
    for (const char *s : siglas)
        if (CodigoUfIbge(QLatin1String(s)) == codigo)
            return QLatin1String(s);
    return {};
}

// Referenced NF-e keys and paper invoices (the kinds the invoice keeps).
void lerReferenciadas(const Grupo &ide, ImportacaoNFe &r)
{
    // Without a list of that type the loop does not run, and the invoice has no references; this
    // is not an error.
    auto lista = std::dynamic_pointer_cast<IXMLIde>(ide.no());
    for (int k = 0; lista && k < lista->Get_NFref()->Count(); ++k) {
        const Grupo ref(lista->Get_NFref()->Get_Item(k), ide.caminhoDe("NFref"));
        NotaReferenciada n;
        if (ref.tem("refNFe")) {
            // The stored kind tells the two forms apart: 0 goes with an access key, 2 with the
            // separate fields of a paper invoice.
            n.tipoDoc = 0;
            n.chaveAcesso = ref.texto("refNFe");
        } else if (const Grupo nf = ref.filho("refNF"); nf.preenchido()) {
            n.tipoDoc = 2;
            // Required once the refNF group has content: a paper invoice without cUF refuses the
            // file. The other fields may be empty.
            n.codUf = nf.inteiro("cUF");
            n.uf = SiglaUf(n.codUf);
            n.anoMes = nf.texto("AAMM");
            n.cnpj = nf.texto("CNPJ");
            n.modelo = nf.texto("mod");
            n.serie = nf.texto("serie");
            n.numero = nf.texto("nNF");
        } else {
            continue; // named among what the invoice does not keep
        }
        r.referenciadas.push_back(n);
    }
}

// Needs r.emitente and r.destinatario already filled, because it copies their data into the header
// fields. It also fills the references, installments, payments, carrier, freight and insurance of
// r.
void lerCabecalho(const Grupo &inf, ImportacaoNFe &r)
{
    CamposNota &c = r.cabecalho;
    const Grupo ide = inf.filho("ide");
    if (!ide.existe())
        throw erroAusente(ide.caminho());
    c.insert(QStringLiteral("UF_EMITENTE_NFE"), qint64(ide.inteiro("cUF")));
    c.insert(QStringLiteral("NATUREZA_OP"), ide.texto("natOp"));
    c.insert(QStringLiteral("MODELO_NF"), qint64(ide.inteiro("mod")));
    c.insert(QStringLiteral("SERIE_NF"), qint64(ide.inteiro("serie")));
    // The issue date is required and throws when missing; the date of departure or entry, next,
    // may be absent and is then stored empty.
    c.insert(QStringLiteral("DATAHORA_EMISSAO"), ide.dataHora("dhEmi", true));
    c.insert(QStringLiteral("DATAHORA_SAIDAENTRADA"), ide.dataHora("dhSaiEnt", false));
    c.insert(QStringLiteral("TP_NF"), qint64(ide.inteiro("tpNF")));
    r.idDest = ide.inteiro("idDest");
    c.insert(QStringLiteral("IDDEST"), qint64(r.idDest));
    c.insert(QStringLiteral("TIPO_EMIS_NFE"), qint64(ide.inteiro("tpEmis")));
    r.municipioFatoGerador = ide.inteiro("cMunFG");
    c.insert(QStringLiteral("COD_MUNFG"), qint64(r.municipioFatoGerador));
    // These have a default for an absent element: purpose 1, final consumer 0 and buyer's presence
    // 9. The codes read above without a default are required.
    c.insert(QStringLiteral("FIN_NFE"), qint64(ide.inteiro("finNFe", 1)));
    c.insert(QStringLiteral("INDFINAL"), qint64(ide.inteiro("indFinal", 0)));
    c.insert(QStringLiteral("INDPRESS"), qint64(ide.inteiro("indPres", 9)));
    r.tipoImpressao = ide.inteiro("tpImp", 1);
    // A notice and not a refusal: the invoice is imported and the user is told what its NF-e will
    // not say. Values other than 1 are dealt with in valoresAlterados.
    if (ide.texto("indIntermed") == QLatin1String("1"))
        r.avisos << QStringLiteral("O arquivo é de uma venda pela plataforma de um intermediador (NFe/infNFe/ide/"
                                   "indIntermed 1), que este programa não emite: a NF-e desta nota sai como venda "
                                   "sem intermediador. Confira a operação antes de emiti-la.");
    lerReferenciadas(ide, r);
    // The one document authorised to read the XML that the invoice keeps.
    c.insert(QStringLiteral("AUTXML_CNPJCPF"), documento(inf.filho("autXML"), "CNPJ", "CPF"));

    // Copied into the invoice, which then has its own text of the issuer's and recipient's data
    // beside the register records in r.
    const Emitente &e = r.emitente;
    c.insert(QStringLiteral("NOME_EMITENTE"), e.NOME_CONTRIBUINTE);
    c.insert(QStringLiteral("NOME_FANTASIA_EMITENTE"), e.NOME_FANTASIA);
    c.insert(QStringLiteral("CNPJ_EMITENTE"), e.CGC);
    c.insert(QStringLiteral("IE_EMITENTE"), e.INSC_EST);
    c.insert(QStringLiteral("IM_EMITENTE"), e.INSC_MUNICIPAL);
    c.insert(QStringLiteral("CNAE_EMITENTE"), e.CNAE);
    c.insert(QStringLiteral("FONE_EMITENTE"), e.TELEFONE);
    c.insert(QStringLiteral("CRT_EMITENTE"), qint64(e.CRT));
    const Cliente &d = r.destinatario;
    c.insert(QStringLiteral("NOME_DESTINATARIO"), d.NOME);
    c.insert(QStringLiteral("CNPJ_DESTINATARIO"), d.CGCCPF);
    c.insert(QStringLiteral("IE_DESTINATARIO"), d.INSCEST);
    c.insert(QStringLiteral("FONE_DESTINATARIO"), d.FONE);
    c.insert(QStringLiteral("EMAIL_DESTINATARIO"), d.EMAIL);
    // Undoes the PosicaoIndicadorIE of lerDestinatario: the header takes the layout's code, the
    // customer record its position in the list.
    c.insert(QStringLiteral("INDIE_DESTINATARIO"), qint64(CodigoIndicadorIE(d.INDIE_CLIENTE)));

    // Transport
    const Grupo transp = inf.filho("transp");
    const Grupo transporta = transp.filho("transporta");
    const Grupo veiculo = transp.filho("veicTransp");
    // Without modFrete, or without transp at all, the invoice gets 9, the code valoresAlterados
    // treats as no transport.
    c.insert(QStringLiteral("TRANSP_FRETE_CONTA"), qint64(transp.inteiro("modFrete", 9)));
    c.insert(QStringLiteral("TRANSP_NOME"), transporta.texto("xNome"));
    c.insert(QStringLiteral("TRANSP_CNPJ_CPF"), documento(transporta, "CPF", "CNPJ"));
    c.insert(QStringLiteral("TRANSP_IE"), transporta.texto("IE"));
    c.insert(QStringLiteral("TRANSP_ENDER"), transporta.texto("xEnder"));
    c.insert(QStringLiteral("TRANSP_MUNICIPIO"), transporta.texto("xMun"));
    c.insert(QStringLiteral("TRANSP_UF"), transporta.texto("UF"));
    c.insert(QStringLiteral("TRANSP_PLACA_VEICULO"), veiculo.texto("placa"));
    c.insert(QStringLiteral("TRANSP_UF_VEICULO"), veiculo.texto("UF"));
    if (auto lista = std::dynamic_pointer_cast<IXMLTransp>(transp.no())) {
        // The invoice keeps two trailers.
        const char *const placas[][2] = {{"TRANSP_REBOQUE_P1", "TRANSP_UF_P1"}, {"TRANSP_REBOQUE_P2", "TRANSP_UF_P2"}};
        // Stops at two or at the end of the list, whichever comes first. Further trailers are
        // reported by valoresNaoLevados, and the fields of a missing one are not inserted.
        for (int k = 0; k < 2 && k < lista->Get_reboque()->Count(); ++k) {
            const Grupo reboque(lista->Get_reboque()->Get_Item(k), transp.caminhoDe("reboque"));
            c.insert(QLatin1String(placas[k][0]), reboque.texto("placa"));
            c.insert(QLatin1String(placas[k][1]), reboque.texto("UF"));
        }
    }
    const Grupo vol = transp.filho("vol"); // the first volume
    // Whole numbers in the invoice; absent, nothing.
    const auto inteiroOuNada = [](const Grupo &g, const char *nome) -> SqlValue {
        // An absent quantity must stay empty and not become 0, which would read as a statement
        // that there are no volumes.
        return g.texto(nome).isEmpty() ? SqlValue() : SqlValue(qint64(g.inteiro(nome)));
    };
    c.insert(QStringLiteral("TRANSP_QNT"), inteiroOuNada(vol, "qVol"));
    c.insert(QStringLiteral("TRANSP_ESPECIE"), vol.texto("esp"));
    c.insert(QStringLiteral("TRANSP_MARCA"), vol.texto("marca"));
    c.insert(QStringLiteral("TRANSP_NRO"), vol.texto("nVol"));
    c.insert(QStringLiteral("TRANSP_PESO_B"), vol.decimal("pesoB"));
    c.insert(QStringLiteral("TRANSP_PESO_L"), vol.decimal("pesoL"));
    const QString docTransp = documento(transporta, "CNPJ", "CPF");
    // A carrier goes to the register only when it has a document. Without one, its name and
    // address remain just in the invoice's transport fields.
    if (!docTransp.isEmpty()) {
        r.temTransportadora = true;
        Cliente &t = r.transportadora;
        t.TIPO = QStringLiteral("T");
        t.NOME = transporta.texto("xNome");
        t.CGCCPF = docTransp;
        t.INSCEST = transporta.texto("IE");
        t.ENDERECO = transporta.texto("xEnder");
        t.CIDADE = transporta.texto("xMun");
        t.UF = transporta.texto("UF");
        // The state is optional for a carrier. An empty one, and one whose code comes back
        // negative, both end as 0.
        t.COD_UF = t.UF.isEmpty() ? 0 : CodigoUfIbge(t.UF);
        if (t.COD_UF < 0)
            t.COD_UF = 0;
    }

    // Billing
    const Grupo cobr = inf.filho("cobr");
    const Grupo fat = cobr.filho("fat");
    c.insert(QStringLiteral("NUMERO_FATURA"), fat.texto("nFat"));
    c.insert(QStringLiteral("VALOR_ORIGINAL_FATURA"), fat.decimal("vOrig"));
    c.insert(QStringLiteral("VALOR_DESCONTO_FATURA"), fat.decimal("vDesc"));
    c.insert(QStringLiteral("VALOR_LIQUIDO_FATURA"), fat.decimal("vLiq"));
    // Each dup becomes one installment, in the order of the file. A cobr without dup leaves the
    // list empty.
    if (cobr.existe()) {
        auto lista = std::dynamic_pointer_cast<IXMLCobr>(cobr.no());
        for (int k = 0; lista && k < lista->Get_dup()->Count(); ++k) {
            const Grupo dup(lista->Get_dup()->Get_Item(k), cobr.caminhoDe("dup"));
            Duplicata parcela;
            parcela.numero = dup.texto("nDup");
            const QString venc = dup.texto("dVenc");
            if (!venc.isEmpty()) {
                // An absent due date is accepted and leaves the date unset; a date that does not
                // exist in the calendar refuses the file.
                parcela.vencimento = QDate::fromString(venc, QStringLiteral("yyyy-MM-dd"));
                if (!parcela.vencimento.isValid())
                    throw erroValor(dup.caminhoDe("dVenc"), venc, "uma data");
            }
            parcela.valor = dup.decimal("vDup");
            r.duplicatas.push_back(parcela);
        }
    }

    // Payment
    const Grupo pag = inf.filho("pag");
    c.insert(QStringLiteral("VALOR_TROCO"), pag.decimal("vTroco"));
    if (auto p = std::dynamic_pointer_cast<IXMLPag>(pag.no())) {
        for (int k = 0; k < p->Get_detPag()->Count(); ++k) {
            const Grupo det(p->Get_detPag()->Get_Item(k), pag.caminhoDe("detPag"));
            const Grupo card = det.filho("card");
            Pagamento g;
            g.codIndPag = det.texto("indPag");
            g.formaPagamento = textoDoCodigo(FormasPagamento(), g.codIndPag);
            // The payment code is the one required field of a payment; a detPag without it refuses
            // the file.
            g.codPagamento = det.obrigatorio("tPag");
            g.meioPagamento = textoDoCodigo(MeiosPagamento(), g.codPagamento);
            // A code missing from the program's list is kept as its own text, so the payment still
            // shows how it was made.
            if (g.meioPagamento.isEmpty())
                g.meioPagamento = g.codPagamento;
            g.valor = det.decimal("vPag");
            if (card.existe()) {
                g.tipoIntegracao = card.texto("tpIntegra");
                g.cnpjCredenciadora = card.texto("CNPJ");
                g.codBandeira = card.texto("tBand");
                g.numAutorizacao = card.texto("cAut");
            }
            r.pagamentos.push_back(g);
        }
    }

    // Totals the items do not give
    r.frete = inf.filho("total").filho("ICMSTot").decimal("vFrete");
    // Freight and insurance are taken as totals and later split over the items; the items' own
    // vFrete and vSeg serve for comparison in valoresAlterados.
    r.seguro = inf.filho("total").filho("ICMSTot").decimal("vSeg");

    const Grupo adic = inf.filho("infAdic");
    c.insert(QStringLiteral("INFADFISCO"), adic.texto("infAdFisco"));
    c.insert(QStringLiteral("INFO_COMPLEMENTAR"), adic.texto("infCpl"));
}

// The totals of ICMSTot the invoice makes from its items, by element name.
std::vector<std::pair<const char *, Decimal>> somasDosItens(const std::vector<ItemImportado> &itens)
{
    Decimal vBC, vICMS, vBCST, vST, vProd, vDesc, vOutro, vIPI, vPIS, vCOFINS, vTotTrib;
    for (const ItemImportado &i : itens) {
        const ItemPedido &t = i.item;
        // For code 101 the ICMS rate and value columns hold the simple-national credit (see
        // lerItem). Adding them would declare as tax due what is a credit.
        if (t.sitIcms.trimmed() != QLatin1String("101")) {
            // Rounded item by item before adding, since the total must equal the sum of the
            // amounts as written: two bases of 10.004 count as 10.00 each and give 20.00, while
            // adding first would give 20.01.
            vBC = vBC + t.baseIcms.rounded(2);
            vICMS = vICMS + t.valorIcms.rounded(2);
        }
        vBCST = vBCST + t.baseIcmsSt.rounded(2);
        vST = vST + t.valorIcmsSt.rounded(2);
        vProd = vProd + t.subtotal.rounded(2);
        vDesc = vDesc + t.valorDesconto.rounded(2);
        vOutro = vOutro + t.valorOutros.rounded(2);
        vIPI = vIPI + t.valorIpi.rounded(2);
        vPIS = vPIS + t.valorPis.rounded(2);
        vCOFINS = vCOFINS + t.valorCofins.rounded(2);
        vTotTrib = vTotTrib + t.valorTotTrib.rounded(2);
    }
    // The names are the element names under ICMSTot: both callers use them to read or name the
    // element, and conferirSomas picks the parts of vNF by them.
    return {{"vBC", vBC},     {"vICMS", vICMS},     {"vBCST", vBCST},      {"vST", vST},
            {"vProd", vProd}, {"vDesc", vDesc},     {"vOutro", vOutro},    {"vIPI", vIPI},
            {"vPIS", vPIS},   {"vCOFINS", vCOFINS}, {"vTotTrib", vTotTrib}};
}

// The invoice's totals are the sums of its items, and its NF-e writes them
// with the layout's 13 digits before the point: refused when one is larger.
void conferirSomas(const std::vector<ItemImportado> &itens, const Decimal &frete, const Decimal &seguro)
{
    static const Decimal maior(999999999999999, 2);
    const auto recusa = [](const char *elemento, const Decimal &soma) {
        return ErroImportacao(
            QStringLiteral("A soma dos itens para NFe/infNFe/total/ICMSTot/%1 é %2, mais do que os 13 "
                           "dígitos antes do ponto decimal que o leiaute da NF-e admite. Nada foi "
                           "importado.")
                .arg(QLatin1String(elemento), soma.toXml(2)));
    };
    // The invoice total: products, substitution ICMS, other expenses, IPI, freight and insurance,
    // less discounts. With vProd 100.00, vDesc 10.00, vIPI 5.00 and freight 8.00 it is 103.00. The
    // remaining sums are checked against the limit but do not enter it.
    Decimal vNF = frete + seguro;
    for (const auto &[elemento, soma] : somasDosItens(itens)) {
        if (soma > maior)
            throw recusa(elemento, soma);
        const QLatin1String e(elemento);
        if (e == QLatin1String("vDesc"))
            vNF = vNF - soma;
        else if (e == QLatin1String("vProd") || e == QLatin1String("vST") || e == QLatin1String("vOutro") ||
                 e == QLatin1String("vIPI"))
            vNF = vNF + soma;
    }
    // Checked separately because parts that each fit within 13 digits can exceed them when added
    // together.
    if (vNF > maior)
        throw recusa("vNF", vNF);
}

// Values the file has and the invoice keeps, that its NF-e writes in its own
// way: the freight and insurance split over the items by value, totals that
// are the sums of the items, installments numbered 001, 002..., no transport
// group under modFrete 9, a carrier's municipality and state only with its
// address, a recipient's document by its length.
QStringList valoresAlterados(const Grupo &inf, const std::vector<ItemImportado> &itens,
                             const std::vector<Grupo> &detsLevados, bool todosOsItens)
{
    // itens and detsLevados must run in parallel: entry k of one is the file's element for entry k
    // of the other. lerDocumento adds to both together, and only for items that were taken.
    QStringList saida;
    const QString raiz = QStringLiteral("NFe/infNFe/");
    // Compares to the cent, the precision the amounts are written with, so "10" and "10.00" are
    // not reported as a change.
    const auto diferente = [](const Decimal &a, const Decimal &b) { return a.rounded(2) != b.rounded(2); };

    // Freight and insurance of each item.
    std::vector<CalculoImpostos::ItemRateio> rateio;
    for (const ItemImportado &i : itens)
        rateio.push_back({i.item.subtotal, i.item.valorDesconto, i.item.valorOutros});
    const Grupo tot = inf.filho("total").filho("ICMSTot");
    // The split uses the totals of the file over the items taken. When an item was left out, its
    // share falls on the others, and the differences show in the lines below.
    const auto partes = CalculoImpostos::distribuirAcessorios(
        rateio, {tot.decimal("vFrete"), tot.decimal("vSeg"), tot.decimal("vDesc"), tot.decimal("vOutro")});
    for (size_t k = 0; k < itens.size() && k < partes.size(); ++k) {
        const Grupo prod = detsLevados[k].filho("prod");
        const std::pair<const char *, Decimal> valores[] = {{"vFrete", partes[k].frete}, {"vSeg", partes[k].seguro}};
        for (const auto &[elemento, nota] : valores)
            if (diferente(prod.decimal(elemento), nota))
                saida << QStringLiteral("%1: prod/%2 (\"%3\"; a nota reparte o total pelos itens e leva %4)")
                             .arg(NomeItemImportado(itens[k]), QLatin1String(elemento), prod.texto(elemento),
                                  nota.toXml(2));
    }

    // Totals the items make, when every item of the file was taken.
    if (todosOsItens) {
        // Runs when no item was refused. With one left out the sums would differ for that reason
        // alone, and the lines would only repeat what the list of refused items says.
        for (const auto &[elemento, soma] : somasDosItens(itens))
            if (tot.tem(elemento) && diferente(tot.decimal(elemento), soma))
                saida << raiz + QStringLiteral("total/ICMSTot/%1 (o arquivo declara \"%2\"; a nota leva a soma dos "
                                               "itens, %3)")
                                    .arg(QLatin1String(elemento), tot.texto(elemento), soma.toXml(2));
    }

    // Installments.
    if (auto cobr = std::dynamic_pointer_cast<IXMLCobr>(inf.filho("cobr").no())) {
        for (int k = 0; k < cobr->Get_dup()->Count(); ++k) {
            const Grupo dup(cobr->Get_dup()->Get_Item(k), inf.caminhoDe("cobr"));
            // Three digits padded with zeros, counted from 1: the first installment is "001". A
            // file that writes "1" is reported, since the comparison is between texts.
            const QString numero = QStringLiteral("%1").arg(k + 1, 3, 10, QLatin1Char('0'));
            if (dup.texto("nDup") != numero)
                saida << raiz + QStringLiteral("cobr/dup/nDup (\"%1\"; a NF-e numera as parcelas em sequência: %2)")
                                    .arg(dup.texto("nDup"), numero);
        }
    }

    // The intermediary indicator: the NF-e writes 0 itself, and only when the
    // buyer's presence asks for one (1, a sale through an intermediary, is
    // among the notices).
    const Grupo ide = inf.filho("ide");
    // An empty or absent indicator says nothing and is not reported. The value 1 was turned into a
    // notice by lerCabecalho.
    if (const QString indicador = ide.texto("indIntermed"); !indicador.isEmpty() && indicador != QLatin1String("1")) {
        static const QStringList comIndicador = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                                 QStringLiteral("9")};
        if (!comIndicador.contains(ide.texto("indPres")))
            saida << raiz + QStringLiteral("ide/indIntermed (\"%1\"; a NF-e só o leva com indPres 2, 3, 4 ou 9)")
                                .arg(indicador);
    }

    // Transport.
    const Grupo transp = inf.filho("transp");
    // The data stays in the invoice, but its NF-e will not contain these groups, so each one that
    // has content is named.
    if (transp.texto("modFrete") == QLatin1String("9")) {
        for (const char *g : {"transporta", "veicTransp", "reboque", "vol"})
            if (transp.filho(g).preenchido())
                saida << raiz + QStringLiteral("transp/%1 (modFrete 9, sem transporte: a NF-e não leva o grupo)")
                                    .arg(QLatin1String(g));
    } else if (const Grupo t = transp.filho("transporta"); t.texto("xEnder").isEmpty()) {
        // Reached with transport and no carrier address. If there is no carrier group either, both
        // texts are empty and nothing is added.
        for (const char *e : {"xMun", "UF"})
            if (!t.texto(e).isEmpty())
                saida << raiz + QStringLiteral("transp/transporta/%1 (sem xEnder, a NF-e não o leva)")
                                    .arg(QLatin1String(e));
    }

    // The recipient's document: 14 digits a CNPJ, 11 a CPF.
    const Grupo dest = inf.filho("dest");
    // Judged by length alone: a CPF of 10 digits is reported here, and its check digits are not
    // looked at. An empty document is passed over.
    for (const auto &[elemento, tamanho] : {std::pair{"CNPJ", 14}, std::pair{"CPF", 11}}) {
        const QString doc = dest.texto(elemento);
        if (!doc.isEmpty() && doc.size() != tamanho)
            saida << raiz + QStringLiteral("dest/%1 (\"%2\" não tem %3 dígitos; a NF-e não o leva como está)")
                                .arg(QLatin1String(elemento), doc)
                                .arg(tamanho);
    }
    return saida;
}

// The file's form before it is read: no DOCTYPE, and a root that is an NFe,
// or an nfeProc holding one. Reads only as far as that; `inteiro` reads to
// the end, to say where a file the document model refused is broken.
// Throws the refusal naming what the file is instead.
void conferirForma(const QString &arquivo, const QByteArray &conteudo, bool inteiro = false)
{
    // Runs up to twice on the same bytes: first as a quick test that returns at the NFe element,
    // then with `inteiro`, after the document model failed, to find the line to blame.
    static const QString NsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    const auto recusa = [&](const QString &motivo) {
        return ErroImportacao(
            QStringLiteral("O arquivo \"%1\" não é uma NF-e: %2. Nada foi importado.").arg(arquivo, motivo));
    };
    QXmlStreamReader x(conteudo);
    int nivel = 0;
    QString raiz;
    bool nfeNoProc = false;
    // What the document model refuses and this reader takes: a second NFe,
    // a nesting deeper than the model reads.
    int nfes = 0;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        // The declaration comes before the root element, so it is refused before any element is
        // read.
        if (token == QXmlStreamReader::DTD)
            throw ErroImportacao(QStringLiteral("O arquivo \"%1\" traz uma declaração DOCTYPE, que nenhuma NF-e tem: "
                                                "nada foi importado.")
                                     .arg(arquivo));
        if (token == QXmlStreamReader::StartElement) {
            ++nivel;
            const QString nome = x.name().toString();
            const bool doNFe = x.namespaceUri() == NsNFe;
            // The level includes the root as 1. The limit is the one profundidadeMaxima() gives,
            // and the message shows that same number.
            if (nivel > profundidadeMaxima())
                throw recusa(QStringLiteral("os elementos estão encaixados uns nos outros em mais de %1 níveis (linha "
                                            "%2), e o programa não lê documentos tão fundos; uma NF-e tem poucos "
                                            "níveis")
                                 .arg(profundidadeMaxima())
                                 .arg(x.lineNumber()));
            // Seen only in the full reading, because the quick one returns at the first NFe.
            // Elements of the same name in another namespace are not counted.
            if (nome == QLatin1String("NFe") && doNFe && ++nfes > 1)
                throw recusa(QStringLiteral("o elemento NFe aparece mais de uma vez (a segunda na linha %1), e um "
                                            "arquivo importado traz uma só NF-e; importe cada NF-e do seu próprio "
                                            "arquivo")
                                 .arg(x.lineNumber()));
            if (nivel == 1) {
                raiz = nome;
                // A batch gets its own message before the general test on the root, since the user
                // can act on it by choosing another file.
                if (nome == QLatin1String("enviNFe") && doNFe)
                    throw recusa(QStringLiteral("o arquivo é um lote (enviNFe), não uma NF-e; importe a NF-e "
                                                "autorizada (nfeProc) ou o arquivo da própria NF-e (NFe)"));
                if (!doNFe || (nome != QLatin1String("NFe") && nome != QLatin1String("nfeProc")))
                    throw recusa(
                        QStringLiteral("o elemento raiz é %1%2, e uma NF-e tem NFe ou nfeProc no namespace %3")
                            .arg(nome, doNFe ? QString() : QStringLiteral(" (namespace \"%1\")").arg(x.namespaceUri()),
                                 NsNFe));
                // A root NFe settles the question in the quick reading. What follows is left to
                // the document model, so an error further down does not appear yet.
                if (nome == QLatin1String("NFe") && !inteiro)
                    return;
            } else if (nivel == 2 && raiz == QLatin1String("nfeProc") && nome == QLatin1String("NFe") && doNFe) {
                nfeNoProc = true;
                if (!inteiro)
                    return;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --nivel;
        }
    }
    // The loop also ends on an error, so this must come before the conclusion about nfeProc below.
    // An empty file ends here with no root read, which selects the first message.
    if (x.hasError())
        throw recusa(raiz.isEmpty() ? QStringLiteral("não é um XML bem formado (está vazio ou truncado, ou tem um "
                                                     "erro na linha %1, coluna %2)")
                                          .arg(x.lineNumber())
                                          .arg(x.columnNumber())
                                    : QStringLiteral("não é um XML bem formado (erro na linha %1, coluna %2)")
                                          .arg(x.lineNumber())
                                          .arg(x.columnNumber()));
    // Comes after the error test: only a document read to its end proves that the element is
    // missing.
    if (raiz == QLatin1String("nfeProc") && !nfeNoProc)
        throw recusa(QStringLiteral("o nfeProc não traz o elemento NFe"));
}

void lerDocumento(const std::shared_ptr<IXMLTNFe> &nfe, ImportacaoNFe &r)
{
    const Grupo raiz(nfe, QStringLiteral("NFe"));
    const Grupo inf = raiz.filho("infNFe");
    if (!inf.existe())
        throw erroAusente(inf.caminho());
    // A missing Id becomes an empty text, which fails the form below and is refused in the same
    // way as a wrong one.
    const QString id =
        inf.no()->HasAttribute(QStringLiteral("Id")) ? inf.no()->Attribute(QStringLiteral("Id")) : QString();
    static const QRegularExpression formaId(QStringLiteral("^NFe[0-9]{44}$"));
    if (!formaId.match(id).hasMatch())
        throw erroValor(inf.caminho() + QStringLiteral("/@Id"), id, "\"NFe\" seguido dos 44 dígitos da chave");
    // Drops the "NFe" prefix and leaves the 44 digits.
    r.chave = id.mid(3);

    // A distribution file's protocol must be this NF-e's.
    const No documentoRaiz = nfe->OwnerDocument()->DocumentElement();
    // A file whose root is NFe has no protocol and skips this. For nfeProc an absent protocol
    // gives an empty key, which differs from the NF-e's and is refused too.
    if (documentoRaiz && documentoRaiz->LocalName() == QLatin1String("nfeProc")) {
        const Grupo proc(documentoRaiz, QStringLiteral("nfeProc"));
        const QString chaveProtocolo = proc.filho("protNFe").filho("infProt").texto("chNFe");
        if (chaveProtocolo != r.chave)
            throw ErroImportacao(
                QStringLiteral("O protocolo do arquivo (nfeProc/protNFe/infProt/chNFe \"%1\") não é o da NF-e de chave "
                               "%2: nada foi importado.")
                    .arg(chaveProtocolo, r.chave));
    }

    const Grupo gEmit = inf.filho("emit");
    if (!gEmit.existe())
        throw erroAusente(gEmit.caminho());
    // Issuer and recipient come before lerCabecalho, which copies from both.
    r.emitente = lerEmitente(gEmit);
    const Grupo dest = inf.filho("dest");
    if (!dest.existe())
        throw ErroImportacao(QStringLiteral("O arquivo não tem destinatário (NFe/infNFe/dest): nada foi importado."));
    r.destinatario = lerDestinatario(dest);
    // lerDestinatario requires a name and clears just the homologation one, so an empty name here
    // identifies that case.
    r.nomeDeHomologacao = r.destinatario.NOME.isEmpty();
    lerCabecalho(inf, r);

    auto lista = std::dynamic_pointer_cast<IXMLInfNFe>(inf.no());
    const int total = lista->Get_det()->Count();
    if (total == 0)
        throw erroAusente(inf.caminhoDe("det"));
    // The codes of the items taken so far; the invoice accepts a product once.
    QSet<QString> codigos;
    r.itens.reserve(total);
    // One entry per det in the file, refused ones included, so that the index is the same one
    // Busca counts. An empty entry marks an item left out, whose values are then not listed one by
    // one.
    std::vector<QString> nomes(static_cast<size_t>(total), QString());
    QStringList alterados;
    std::vector<Grupo> detsLevados;
    for (int k = 0; k < total; ++k) {
        // The position goes into the path by hand, counting from 1, so errors inside the item read
        // "det[3]/prod/...".
        const Grupo det(lista->Get_det()->Get_Item(k), inf.caminhoDe("det") + QStringLiteral("[%1]").arg(k + 1));
        ItemImportado item;
        QStringList mudancas;
        QString motivo = lerItem(det, k, item, mudancas);
        // The first item with a code is kept and later ones are refused. The test runs only for
        // items without another reason, so the first problem is not replaced.
        if (motivo.isEmpty() && codigos.contains(item.item.referencia))
            motivo = QStringLiteral("produto já adicionado em outro item");
        if (!motivo.isEmpty()) {
            // A refused item does not stop the import. If all are refused, the result simply has
            // no items, and `recusados` tells why for each.
            r.recusados << QStringLiteral("%1: %2.").arg(NomeItemImportado(item), motivo);
            continue;
        }
        nomes[size_t(k)] = NomeItemImportado(item);
        for (const QString &m : std::as_const(mudancas))
            alterados << nomes[size_t(k)] + QStringLiteral(": ") + m;
        // Recorded only for items taken: a refused item does not block a later valid one with the
        // same code.
        codigos.insert(item.item.referencia);
        r.itens.push_back(std::move(item));
        detsLevados.push_back(det);
    }
    // Before the comparisons below, so that a total too large for the layout refuses the import
    // instead of being listed as a difference.
    conferirSomas(r.itens, r.frete, r.seguro);
    // Three sources in one list for the user: values dropped, item fields kept in another form,
    // and amounts the NF-e will write differently. An empty list of refused items is what allows
    // the totals to be compared.
    r.naoLevados = valoresNaoLevados(*inf.no(), nomes) + alterados +
                   valoresAlterados(inf, r.itens, detsLevados, r.recusados.isEmpty());
}

} // namespace

// Gives "Item 3 (ABC - Caneta)". It serves both the refusals and the lists of differences, so the
// user sees an item under one name throughout.
QString NomeItemImportado(const ItemImportado &i)
{
    return QStringLiteral("Item %1 (%2 - %3)").arg(i.numero).arg(i.item.referencia, i.item.produto);
}

// Returns a complete import or throws; nothing is stored here. The steps go from cheap to costly,
// and each relies on the one before: size, outer form, document, layout and, last, the reading.
ImportacaoNFe LerImportacaoNFe(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    // Refuses a missing path and a directory alike, before anything is opened.
    if (!info.isFile())
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" não existe ou não é um arquivo comum.").arg(arquivo));
    if (info.size() > TamanhoMaximoImportacao)
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" tem %2 MB; uma NF-e importada tem no máximo %3 MB.")
                                 .arg(arquivo)
                                 .arg(info.size() / (1024 * 1024))
                                 .arg(TamanhoMaximoImportacao / (1024 * 1024)));
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" não pôde ser lido: nada foi importado.").arg(arquivo));
    // The read is bounded on its own, so no more than one byte over the limit enters memory, even
    // if the file grew after its size was checked.
    const QByteArray conteudo = f.read(TamanhoMaximoImportacao + 1);
    conferirForma(arquivo, conteudo);
    ImportacaoNFe r;
    std::shared_ptr<IXMLTNFe> nfe;
    try {
        // The document model opens the file by its path, while the form check and the rules at the
        // end work on the bytes read above.
        nfe = AbrirDocumentoNFe(arquivo);
    } catch (const XmlError &e) {
        // Where the file is broken, when the stream reader sees it; else what
        // only the document model refuses: bytes that are not UTF-8, a NUL,
        // with the parser's own text below.
        conferirForma(arquivo, conteudo, true);
        // Reached when the full form check found nothing to refuse; the parser's own detail is
        // then all there is to show, and it goes below the readable sentence.
        const QString detalhe = separarDetalhe(e.message()).second;
        throw ErroImportacao(juntarDetalhe(
            QStringLiteral("O arquivo \"%1\" não é uma NF-e: não é um XML válido em UTF-8. Nada foi importado.")
                .arg(arquivo),
            detalhe));
    }
    // The layout is checked over the whole element before any value is taken, so a bad value late
    // in the file is found before the reading starts. A missing infNFe is passed over here because
    // lerDocumento refuses it by name.
    if (const auto inf = nfe->FindChildNode(QStringLiteral("infNFe")))
        ConferirLeiauteImportacao(*inf);
    try {
        // Fills r step by step. When it throws, r is discarded with the call, so the caller does
        // not see a half-read import.
        lerDocumento(nfe, r);
    } catch (const std::overflow_error &) {
        // Values within the layout whose products the invoice's sums cannot
        // hold: the freight, insurance, discounts and other expenses of
        // ICMSTot split over large items.
        throw ErroImportacao(
            QStringLiteral("Os valores de NFe/infNFe/total/ICMSTot (frete, seguro, descontos e outras "
                           "despesas) repartidos pelos valores dos itens passam do que a nota consegue "
                           "calcular. Nada foi importado."));
    }
    // What the authorities would refuse in the file itself.
    for (const ViolacaoRegra &v : ConferirRegrasNFe(conteudo))
        r.avisos << v.texto();
    return r;
}
