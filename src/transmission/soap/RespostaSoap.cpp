/*
 * Finds the answer element in a service's response and returns it as XML text that stands alone,
 * and also folds accents, reads SOAP faults and converts entities. ExtrairElementoXml decodes the
 * bytes and hands them to procurar, which walks the document once, cuts out candidates by their
 * offsets and accepts the result only if exactly one is left. A candidate that autonomo accepts
 * keeps its text; another is rebuilt by reescrever. Text that arrived escaped takes a second parse
 * in respostaEscapada.
 */
#include "transmission/soap/RespostaSoap.h"

#include "core/helpers/Texto.h"
#include "platform/system/TextFile.h"

#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

using Escopo = QList<QXmlStreamNamespaceDeclarations>;

// Joins the declarations of the open elements, outermost first, into the one list that reescrever
// puts on its wrapper.
QXmlStreamNamespaceDeclarations achatar(const Escopo &escopo)
{
    QXmlStreamNamespaceDeclarations todas;
    for (const QXmlStreamNamespaceDeclarations &nivel : escopo)
        todas += nivel;
    return todas;
}

QString escaparAtributo(const QString &s)
{
    // "&" goes first, or the entities made by the next two steps would be escaped again: a"b must
    // become a&quot;b, not a&amp;quot;b. Apostrophes and ">" may stay, because reescrever and
    // procurar put the value between double quotes.
    QString r = s;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

// Whether the element text parses on its own, unprefixed, in its own namespace.
bool autonomo(const QString &elemento, const QString &ns)
{
    // An element that leans on its ancestors fails in one of two ways: a prefix declared further
    // out is a parse error here, and an inherited default namespace leaves the root with an empty
    // one, which differs from `ns`.
    QXmlStreamReader r(elemento);
    bool raiz = true;
    while (!r.atEnd()) {
        // Only the first start tag is compared; descendants may use prefixes as long as they are
        // declared inside the element.
        if (r.readNext() == QXmlStreamReader::StartElement && raiz) {
            raiz = false;
            if (!r.prefix().isEmpty() || r.namespaceUri() != ns)
                return false;
        }
    }
    return !r.hasError();
}

// Writes the element out again with its namespace as the default one; the
// declarations in scope where it was found stand on a wrapper so that every
// prefix it uses resolves.
QString reescrever(const QString &elemento, const QXmlStreamNamespaceDeclarations &externos)
{
    // The text is parsed again inside an artificial <w> element that carries the outer
    // declarations. The wrapper is read but never written.
    QString envolto = QStringLiteral("<w");
    for (const QXmlStreamNamespaceDeclaration &d : externos) {
        if (d.prefix().isEmpty())
            envolto += QStringLiteral(" xmlns=\"%1\"").arg(escaparAtributo(d.namespaceUri().toString()));
        else
            envolto += QStringLiteral(" xmlns:%1=\"%2\"")
                           .arg(d.prefix().toString(), escaparAtributo(d.namespaceUri().toString()));
    }
    envolto += QLatin1Char('>') + elemento + QStringLiteral("</w>");

    QXmlStreamReader r(envolto);
    QString saida;
    QXmlStreamWriter w(&saida);
    // The wrapper's start tag raises this to -1, the element's own to 0 and its children's to 1,
    // so "level >= 0" means "belongs to the output".
    int profundidade = -2; // the wrapper is level -1
    QString nsRaiz;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++profundidade;
            if (profundidade == 0) {
                nsRaiz = r.namespaceUri().toString();
                // Must come before writeStartElement, so that the writer attaches the declaration
                // to the element about to be opened.
                if (!nsRaiz.isEmpty())
                    w.writeDefaultNamespace(nsRaiz);
            } else if (profundidade > 0) {
                // Prefixes bound to the root's namespace are left out, because that namespace is
                // already the default one and its elements need no prefix. Other declarations are
                // repeated where they stood.
                for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations()) {
                    if (d.prefix().isEmpty())
                        w.writeDefaultNamespace(d.namespaceUri().toString());
                    else if (d.namespaceUri() != nsRaiz)
                        w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
                }
            }
            if (profundidade >= 0) {
                // Names are written by namespace and local name, not by the prefix received, so
                // the writer chooses the prefix: <a:x> in the root's namespace comes out as <x>.
                w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    if (a.namespaceUri().isEmpty())
                        w.writeAttribute(a.name().toString(), a.value().toString());
                    else
                        w.writeAttribute(a.namespaceUri().toString(), a.name().toString(), a.value().toString());
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (profundidade >= 0)
                w.writeEndElement();
            --profundidade;
            break;
        case QXmlStreamReader::Characters:
            if (profundidade >= 0) {
                // CDATA sections stay CDATA; writing them as plain characters would change the
                // markup, though not the value.
                if (r.isCDATA())
                    w.writeCDATA(r.text().toString());
                else
                    w.writeCharacters(r.text().toString());
            }
            break;
        // Comments and processing instructions end up here and are not copied.
        default:
            break;
        }
    }
    // Output written before a parse error is incomplete, so it is dropped; callers take the empty
    // string as failure.
    return r.hasError() ? QString() : saida;
}

// Namespace required of the answer element, except when the answer is nfeResultMsg itself, and of
// the child asked for in `filho`.
const QString NamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

bool namespaceSoap(QStringView ns)
{
    // SOAP 1.2 first, then 1.1. procurar remembers which one the Envelope used and expects Body in
    // the same one.
    return ns == QLatin1String("http://www.w3.org/2003/05/soap-envelope") ||
           ns == QLatin1String("http://schemas.xmlsoap.org/soap/envelope/");
}

// An answer that came as escaped text: the parser already resolved the markup
// entities once; what is left are the accented-letter entities. The text must
// be that one element (after an optional declaration) and nothing else.
std::optional<QString> respostaEscapada(const QString &conteudo, const QString &alvo)
{
    // Blanks around it are no part of the answer, and before its own XML
    // declaration they would make the text unreadable.
    const QString texto = DecodificarEntidadesXml(conteudo.trimmed(), true);
    // The accented-letter entities had to be replaced before this parse: XML does not define them,
    // so "&aacute;" would be an error.
    QXmlStreamReader r(texto);
    int profundidade = 0;
    qsizetype inicio = -1;
    qsizetype fim = -1;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            if (++profundidade == 1) {
                // The outermost element must be the one sought, in the NF-e namespace; a different
                // one ends the attempt at once.
                if (inicio >= 0 || r.name() != alvo || r.namespaceUri() != NamespaceNFe)
                    return std::nullopt;
                // For <r a="1">ok</r> the reader stands at offset 9 after the start tag, and the
                // search back from 8 finds "<" at 0. After the end tag it stands at 15, so the
                // element is the 15 characters from 0.
                inicio = texto.lastIndexOf(QLatin1Char('<'), qsizetype(r.characterOffset()) - 1);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (--profundidade == 0)
                fim = qsizetype(r.characterOffset());
            break;
        default:
            break;
        }
    }
    if (r.hasError() || inicio < 0 || fim < 0)
        return std::nullopt;
    // Cutting from the start tag also leaves out an XML declaration in front of it.
    const QString elemento = texto.mid(inicio, fim - inicio);
    if (autonomo(elemento, NamespaceNFe))
        return elemento;
    // No outer declarations are passed: the escaped text was a document of its own and inherits
    // nothing from the envelope around it.
    const QString reescrito = reescrever(elemento, {});
    return reescrito.isEmpty() ? std::nullopt : std::optional<QString>(reescrito);
}

// The answer where the response holds it: as the document's root, as the
// child of the service's result wrapper that is the root, or in a SOAP
// envelope as the child of its Body or of that wrapper there (as an element
// or as escaped text). Anything else is no answer: a text that is not one
// well-formed document (trailing content, a DOCTYPE, a NUL), the element at
// another depth or in another namespace, or the answer twice.
std::optional<QString> procurar(const QString &texto, const QString &nome, const QString &filho,
                                const QString &nsServico)
{
    // When the wrapper itself is asked for, it is the answer: it is sought in the service's
    // namespace, and ehInvolucro then never matches.
    const bool respostaEInvolucro = nome == QLatin1String("nfeResultMsg");
    const QString nsResposta = respostaEInvolucro ? nsServico : NamespaceNFe;

    // The answer element now open, followed from its start tag to its end tag; at most one is
    // followed at a time.
    struct Captura {
        qsizetype inicio = 0;
        int profundidade = 0;
        // Declarations of the ancestors only, needed if the element has to be written again.
        QXmlStreamNamespaceDeclarations externos;
        // Set when a direct child named `filho` in the NF-e namespace is seen.
        bool temFilho = false;
        QString direto; // the element's own character data
    };
    std::optional<Captura> captura;
    QStringList candidatos;
    // Counts matching elements wherever the walk looks, not just in an accepted place, so a second
    // one nested deeper also makes the response ambiguous.
    int ocorrencias = 0;
    bool envelope = false;
    int corpos = 0;
    bool noCorpo = false;
    bool noInvolucro = false;
    int profundidadeInvolucro = 0;
    QString textoInvolucro;
    QString nsSoap;
    // One entry for each open element, pushed at its start tag and popped at its end tag, in step
    // with `profundidade`.
    Escopo escopo;
    int profundidade = 0;

    auto capturar = [&](const QXmlStreamReader &r) {
        Captura c;
        // The reader stands right after the start tag, which begins at the
        // last "<" before it ("<" cannot occur in attribute values).
        c.inicio = texto.lastIndexOf(QLatin1Char('<'), qsizetype(r.characterOffset()) - 1);
        c.profundidade = profundidade;
        // The last level is the element's own declarations, already part of its text, so it is
        // left out. This relies on the level having been pushed before capturar runs.
        c.externos = achatar(escopo.mid(0, escopo.size() - 1));
        captura = c;
    };
    auto ehInvolucro = [&](QStringView local, QStringView ns) {
        return !respostaEInvolucro && local == QLatin1String("nfeResultMsg") && ns == nsServico;
    };

    QXmlStreamReader r(texto);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            ++profundidade;
            escopo.append(r.namespaceDeclarations());
            const QStringView local = r.name();
            const QStringView ns = r.namespaceUri();
            // The root decides the form of the response: the answer itself, the result wrapper or
            // a SOAP Envelope. Any other root ends the search.
            if (profundidade == 1) {
                if (local == nome && ns == nsResposta) {
                    ++ocorrencias;
                    capturar(r);
                } else if (ehInvolucro(local, ns)) {
                    noInvolucro = true;
                    profundidadeInvolucro = 1;
                } else if (local == QLatin1String("Envelope") && namespaceSoap(ns)) {
                    envelope = true;
                    nsSoap = ns.toString();
                } else {
                    return std::nullopt;
                }
                break;
            }
            // Each child of the Envelope sets the flag anew, so a Header turns it off and a Body
            // turns it on. Bodies are counted because the final check wants exactly one.
            if (envelope && profundidade == 2) {
                noCorpo = local == QLatin1String("Body") && ns == nsSoap;
                corpos += noCorpo ? 1 : 0;
                break;
            }
            // Nothing below a Header or another non-Body child is searched or counted.
            if (envelope && !noCorpo)
                break;
            // The child must sit exactly one level below the captured element; the same name
            // further down does not count.
            if (captura && profundidade == captura->profundidade + 1 && local == filho && ns == NamespaceNFe)
                captura->temFilho = true;
            if (local == nome && ns == nsResposta) {
                ++ocorrencias;
                // In an envelope the answer sits at depth 3 (Envelope 1, Body 2) or, inside a
                // wrapper at 3, at depth 4. With the wrapper as root at 1, it sits at depth 2.
                const bool lugarDaResposta =
                    (envelope && profundidade == 3) || (noInvolucro && profundidade == profundidadeInvolucro + 1);
                if (lugarDaResposta && !captura)
                    capturar(r);
            }
            if (envelope && profundidade == 3 && ehInvolucro(local, ns)) {
                noInvolucro = true;
                profundidadeInvolucro = 3;
                // Text gathered from an earlier wrapper in the same Body must not mix with this
                // one's.
                textoInvolucro.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Only text directly inside the element is gathered, and it is appended because the
            // parser may deliver it in several pieces.
            if (captura && profundidade == captura->profundidade)
                captura->direto += r.text();
            if (noInvolucro && profundidade == profundidadeInvolucro)
                textoInvolucro += r.text();
            break;
        case QXmlStreamReader::EndElement:
            // Runs before `profundidade` is lowered, so the depth is still that of the element
            // being closed.
            if (captura && profundidade == captura->profundidade) {
                const QString elemento = texto.mid(captura->inicio, qsizetype(r.characterOffset()) - captura->inicio);
                // An element lacking the required child is not taken as it is; it counts only if
                // that child turns up escaped in its text.
                if (filho.isEmpty() || captura->temFilho) {
                    if (autonomo(elemento, nsResposta)) {
                        candidatos << elemento;
                    } else {
                        const QString reescrito = reescrever(elemento, captura->externos);
                        // A failed rewrite adds no candidate, so the final check turns it into "no
                        // answer".
                        if (!reescrito.isEmpty())
                            candidatos << reescrito;
                    }
                } else if (captura->direto.contains(QLatin1Char('<'))) {
                    // A wrapper whose child arrived escaped: the child, back in its wrapper.
                    if (const std::optional<QString> dentro = respostaEscapada(captura->direto, filho))
                        candidatos << QStringLiteral("<%1 xmlns=\"%2\">%3</%1>")
                                          .arg(nome, escaparAtributo(nsResposta), *dentro);
                }
                captura.reset();
            }
            if (noInvolucro && profundidade == profundidadeInvolucro) {
                noInvolucro = false;
                // After parsing, "<" in character data can only come from escaped markup or CDATA,
                // so its presence hints at an escaped answer.
                if (textoInvolucro.contains(QLatin1Char('<'))) {
                    if (const std::optional<QString> dentro = respostaEscapada(textoInvolucro, nome))
                        candidatos << *dentro;
                }
            }
            // Popped after the captures above are closed, together with the depth. Once the depth
            // falls below 2 the Body has ended.
            escopo.removeLast();
            --profundidade;
            if (profundidade < 2)
                noCorpo = false;
            break;
        default:
            break;
        }
    }
    // Escaped answers do not raise `ocorrencias`, so the number of candidates is checked too: one
    // answer as an element plus one as text gives two candidates and therefore nullopt. A parse
    // error late in the document also discards a candidate found earlier.
    if (r.hasError() || (envelope && corpos != 1) || ocorrencias > 1 || candidatos.size() != 1)
        return std::nullopt;
    return candidatos.first();
}

// One entity, with its "&" and ";", and the zero-terminated UTF-16 text that replaces it.
struct Entidade {
    const char *nome;
    const char16_t *letra;
};
// Upper and lower case are separate entries, and the replacement is case-sensitive, so their order
// does not matter.
const Entidade EntidadesAcentuadas[] = {
    {"&aacute;", u"á"}, {"&Aacute;", u"Á"}, {"&acirc;", u"â"},  {"&Acirc;", u"Â"},  {"&atilde;", u"ã"},
    {"&Atilde;", u"Ã"}, {"&agrave;", u"à"}, {"&Agrave;", u"À"}, {"&eacute;", u"é"}, {"&Eacute;", u"É"},
    {"&ecirc;", u"ê"},  {"&Ecirc;", u"Ê"},  {"&iacute;", u"í"}, {"&Iacute;", u"Í"}, {"&oacute;", u"ó"},
    {"&Oacute;", u"Ó"}, {"&otilde;", u"õ"}, {"&Otilde;", u"Õ"}, {"&ocirc;", u"ô"},  {"&Ocirc;", u"Ô"},
    {"&uacute;", u"ú"}, {"&Uacute;", u"Ú"}, {"&uuml;", u"ü"},   {"&Uuml;", u"Ü"},   {"&ccedil;", u"ç"},
    {"&Ccedil;", u"Ç"},
};

} // namespace

std::optional<QByteArray> ExtrairElementoXml(const QByteArray &resposta, const QString &nome, const QString &filho,
                                             const QString &namespaceServico)
{
    // The bytes are read as UTF-8 whatever encoding the declaration names. Parsing a QString also
    // makes the reader's offsets usable as indexes into the same text, on which procurar's cuts
    // depend.
    QString texto = QString::fromUtf8(resposta);
    // A byte-order mark is no part of the document and would stand before the declaration.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    // An empty name comes from a service without an entry in ServicosNFe's table, and matches
    // nothing.
    if (texto.trimmed().isEmpty() || nome.isEmpty())
        return std::nullopt;
    const std::optional<QString> achado = procurar(texto, nome, filho, namespaceServico);
    if (!achado)
        return std::nullopt;
    return achado->toUtf8();
}

std::optional<QByteArray> DobrarTextosXml(const QByteArray &elemento)
{
    // Copies the element event by event, folding values after the parser has resolved their
    // entities; the writer then escapes them again.
    QXmlStreamReader r(elemento);
    QString saida;
    QXmlStreamWriter w(&saida);
    int elementos = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            ++elementos;
            // Prefixed names and namespace declarations are written as plain names and attributes,
            // so the prefixes come out just as they came in.
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations()) {
                if (d.prefix().isEmpty())
                    w.writeAttribute(QStringLiteral("xmlns"), d.namespaceUri().toString());
                else
                    w.writeAttribute(QStringLiteral("xmlns:") + d.prefix().toString(), d.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute &a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(), RemoverAcentos(a.value().toString()));
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // Character data is written as ordinary escaped text, so a CDATA section does not stay
            // one.
            if (!r.isWhitespace())
                w.writeCharacters(RemoverAcentos(r.text().toString()));
            break;
        default:
            break;
        }
    }
    // Without this check, text cut off halfway would come back as a shortened element.
    if (r.hasError() || elementos == 0)
        return std::nullopt;
    return saida.toUtf8();
}

QString MotivoFalhaSoap(const QByteArray &corpo)
{
    // Elements are matched by local name alone, so one loop serves both SOAP versions and any
    // prefix.
    QXmlStreamReader r(corpo);
    QString codigo, motivo;
    bool naFalha = false;
    // Stops at the first parse error but keeps what was read until then, so a damaged fault can
    // still give its reason.
    while (!r.atEnd() && !r.hasError()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView nome = r.name();
        if (nome == QLatin1String("Fault"))
            naFalha = true;
        else if (naFalha && nome == QLatin1String("Value") && codigo.isEmpty())
            codigo = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (naFalha && nome == QLatin1String("faultcode") && codigo.isEmpty())
            codigo = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (naFalha && (nome == QLatin1String("Text") || nome == QLatin1String("faultstring")) && motivo.isEmpty())
            motivo = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    }
    if (!naFalha)
        return {};
    if (codigo.isEmpty())
        return motivo;
    // With code "soap:Receiver" and reason "Erro interno" the result is "Erro interno
    // (soap:Receiver)"; if one is missing, the other stands alone.
    return motivo.isEmpty() ? codigo : motivo + QStringLiteral(" (") + codigo + QLatin1Char(')');
}

QString DecodificarEntidadesXml(const QString &texto, bool decodificar)
{
    QString r = texto;
    if (decodificar) {
        for (const Entidade &e : EntidadesAcentuadas)
            r.replace(QLatin1String(e.nome), QString::fromUtf16(e.letra));
    } else {
        // "&" first: "a<b" becomes "a&lt;b", whereas escaping it last would give "a&amp;lt;b".
        r.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('\''), QLatin1String("&#39;"));
    }
    return r;
}

bool ConverterParaUtf8ComBom(QByteArray &texto)
{
    // A mark already present is not looked for, so this belongs once on each text.
    texto.prepend(utf8Bom());
    return true;
}
