/*
 * Validates an NF-e tree against a schema compiled from the program's Qt resources and turns
 * libxml2's findings into Portuguese lines. The byte overload parses its input and hands the tree
 * to the tree overload, which fetches the compiled schema, hangs a temporary signature on an
 * unsigned root, runs the validator and takes the signature off again. During that run the
 * validator calls back for its errors, and each becomes a path plus a translated reason. The
 * compiled schema is the one state shared between calls; the validation context and the list of
 * messages belong to a single call.
 */
#include "platform/xml/EsquemaNFe.h"

#include "platform/xml/LeituraProtegida.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace {

// Covers the schema types that libxml::Libera has no overload for. A std::unique_ptr does not call
// its deleter on null, so no overload has to test for it.
struct LiberaEsquema {
    void operator()(xmlSchema *p) const { xmlSchemaFree(p); }
    void operator()(xmlSchemaParserCtxt *p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchemaValidCtxt *p) const { xmlSchemaFreeValidCtxt(p); }
};

constexpr char PastaEsquemas[] = ":/esquemas/nfe/";
constexpr char EsquemaPrincipal[] = "nfe_v4.00.xsd";

// The schema files include each other by file name; while the schema is
// compiled, every name is served from the resources, never from the disk or
// the network.
xmlParserInputPtr carregarDosRecursos(const char *url, const char *, xmlParserCtxtPtr ctxt)
{
    // Keeps only what follows the last slash, since the resource folder is flat: "a/b/tipos.xsd"
    // is looked up as ":/esquemas/nfe/tipos.xsd". A null url or one ending in a slash gives an
    // empty name and is refused below.
    const QString nome = QString::fromUtf8(url ? url : "").section(QLatin1Char('/'), -1);
    QFile arquivo(QLatin1String(PastaEsquemas) + nome);
    if (nome.isEmpty() || !arquivo.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = arquivo.readAll();
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.constData(), int(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return nullptr;
    xmlParserInputPtr entrada = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!entrada) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // The stream frees its file name with xmlFree, so it needs a copy of its own. The url cannot
    // be null here, because a null one has already returned with an empty name.
    entrada->filename = reinterpret_cast<const char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(url)));
    return entrada;
}

// Compiled once per run; null when the resources are missing (a build fault).
xmlSchema *esquemaNFe()
{
    // Concurrent first callers wait until the one compilation is over. A null result is remembered
    // too, so a failed compilation is not tried again in the same run.
    static std::once_flag feito;
    static std::unique_ptr<xmlSchema, LiberaEsquema> esquema;
    std::call_once(feito, [] {
        xmlInitParser();
        // libxml2 has a single entity loader for the whole process, so the previous one is kept
        // and put back once the schema is compiled.
        const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(carregarDosRecursos);
        // This only records the name; the main file is read by xmlSchemaParse, through the loader
        // set above, like the files it includes.
        std::unique_ptr<xmlSchemaParserCtxt, LiberaEsquema> parser(xmlSchemaNewParserCtxt(EsquemaPrincipal));
        if (parser) {
            // The empty handler keeps compilation errors off the standard error output; a failure
            // shows only as a null schema.
            xmlSchemaSetParserStructuredErrors(
                parser.get(), [](void *, xmlError *) {}, nullptr);
            esquema.reset(xmlSchemaParse(parser.get()));
        }
        xmlSetExternalEntityLoader(anterior);
    });
    return esquema.get();
}

// A signature the schema accepts, for a document not signed yet: the signer
// replaces nothing of the rest, so what the schema says of the rest holds.
// Added as the root's last child, where the signer puts its own; null when
// the root already holds a signature or cannot be given one.
libxml::NodePtr assinaturaProvisoria(xmlDoc *doc)
{
    xmlNode *raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        return nullptr;
    xmlNode *inf = nullptr;
    // Only the root's direct children count. The loop runs to the end even after infNFe is found,
    // because a Signature normally comes after it and must still be noticed.
    for (xmlNode *c = raiz->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>("Signature")))
            return nullptr;
        if (!inf && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>("infNFe")))
            inf = c;
    }
    // The signature's reference is "#" plus the Id of infNFe. Without a usable Id, "NFe" and 44
    // zeros stand in, 47 characters, so that a missing Id is reported on infNFe itself and not a
    // second time through the signature.
    libxml::CharPtr id(inf ? xmlGetProp(inf, reinterpret_cast<const xmlChar *>("Id")) : nullptr);
    const QByteArray referencia =
        id && *id ? QByteArray(reinterpret_cast<const char *>(id.get())) : QByteArray("NFe") + QByteArray(44, '0');
    // Schema validation looks at structure and value formats and verifies no digest or signature,
    // so fixed values are enough here.
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#" +
        referencia +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
        "</X509Data></KeyInfo></Signature>";
    const libxml::DocPtr avulsa(
        xmlReadMemory(assinatura.constData(), int(assinatura.size()), nullptr, nullptr, XML_PARSE_NONET));
    // The copy is deep and made for doc, since avulsa and its nodes are freed when this function
    // returns.
    xmlNode *copia = avulsa ? xmlDocCopyNode(xmlDocGetRootElement(avulsa.get()), doc, 1) : nullptr;
    if (!copia)
        return nullptr;
    // From here the tree points to the node while the returned handle owns it. The caller must
    // unlink it before the handle goes, as xmlFreeNode does not take a node out of its tree.
    xmlAddChild(raiz, copia);
    return libxml::NodePtr(copia);
}

// "det[2]/prod/cEAN": the element's path below infNFe, items by their nItem.
QString caminho(const xmlNode *no)
{
    // Climbs from the node to the root, prepending each name. The result is empty for a null node,
    // for one that is not an element, and for infNFe or NFe themselves.
    QStringList partes;
    for (; no && no->type == XML_ELEMENT_NODE; no = no->parent) {
        const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(no->name));
        if (nome == QLatin1String("infNFe") || nome == QLatin1String("NFe"))
            break;
        QString parte = nome;
        if (nome == QLatin1String("det")) {
            if (xmlChar *n = xmlGetProp(const_cast<xmlNode *>(no), reinterpret_cast<const xmlChar *>("nItem"))) {
                parte += QLatin1Char('[') + QString::fromUtf8(reinterpret_cast<const char *>(n)) + QLatin1Char(']');
                xmlFree(n);
            }
        }
        partes.prepend(parte);
    }
    return partes.join(QLatin1Char('/'));
}

// libxml2's sentence in Portuguese, for the forms a generated document meets.
QString motivo(QString texto)
{
    // Namespaces in braces and the leading element name go first, so that the patterns below see
    // the bare sentence. "Element '{ns}CNAE': This element is not expected. Expected is (
    // {ns}xNome )." ends as "o leiaute pede xNome antes deste elemento".
    texto.remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}")));
    texto.remove(QRegularExpression(QStringLiteral("^Element '[^']*'(, attribute '[^']*')?: ")));
    texto = texto.trimmed();
    struct Forma {
        const char *padrao;
        const char *traducao;
    };
    // Only the first group of a pattern reaches the translation, as %1. In the length facets it is
    // the actual length: a value with "a length of '61'" gives "tem 61 caracteres, mais do que o
    // leiaute admite".
    static const Forma formas[] = {
        {"^This element is not expected\\. Expected is one of \\( ?(.*?) ?\\)\\.$",
         "o leiaute pede um de %1 antes deste elemento"},
        {"^This element is not expected\\. Expected is \\( ?(.*?) ?\\)\\.$", "o leiaute pede %1 antes deste elemento"},
        {"^This element is not expected\\.$", "não é admitido nesta posição"},
        {"^Missing child element\\(s\\)\\. Expected is one of \\( ?(.*?) ?\\)\\.$", "falta um dos elementos %1"},
        {"^Missing child element\\(s\\)\\. Expected is \\( ?(.*?) ?\\)\\.$", "falta o elemento %1"},
        {"^\\[facet 'pattern'\\] The value '(.*)' is not accepted by the pattern.*$",
         "o valor \"%1\" não tem o formato que o leiaute pede"},
        {"^\\[facet 'maxLength'\\] The value (?:'.*' )?has a length of '?([0-9]+)'?.*$",
         "tem %1 caracteres, mais do que o leiaute admite"},
        {"^\\[facet 'minLength'\\] The value (?:'.*' )?has a length of '?([0-9]+)'?.*$",
         "tem %1 caracteres, menos do que o leiaute admite"},
        {"^\\[facet 'enumeration'\\] The value '(.*)' is not an element of the set.*$",
         "o valor \"%1\" não está entre os que o leiaute admite"},
        {"^'(.*)' is not a valid value of the (local )?atomic type.*$", "o valor \"%1\" não é válido para este campo"},
        {"^The attribute '(.*)' is required but missing\\.$", "falta o atributo %1"},
    };
    for (const Forma &f : formas) {
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(f.padrao)).match(texto);
        // A pattern without groups has a translation without %1, and QString::arg would warn about
        // the missing place marker.
        if (m.hasMatch())
            return m.lastCapturedIndex() >= 1 ? QString::fromUtf8(f.traducao).arg(m.captured(1))
                                              : QString::fromUtf8(f.traducao);
    }
    // An unknown sentence is kept in libxml2's own words, so nothing the validator said is lost.
    return QStringLiteral("não está conforme o leiaute da NF-e (%1)").arg(texto);
}

struct Coleta {
    QStringList erros;
};

// Called by libxml2 during xmlSchemaValidateDoc; dados is the Coleta that was registered together
// with this function.
void coletar(void *dados, xmlError *erro)
{
    auto *c = static_cast<Coleta *>(dados);
    const QString onde = caminho(static_cast<const xmlNode *>(erro->node));
    const QString texto = motivo(QString::fromUtf8(erro->message ? erro->message : ""));
    // Path and reason go into one arg call, so a "%2" inside the first text is not taken for a
    // place marker.
    c->erros << (onde.isEmpty() ? QStringLiteral("Esquema da NF-e: %1").arg(texto)
                                : QStringLiteral("Esquema da NF-e, %1: %2").arg(onde, texto));
}

} // namespace

QStringList ErrosEsquemaNFe(const QByteArray &xml)
{
    // The document the generation measured is at most a few megabytes.
    const LeituraXml leitura = lerXmlProtegido(xml, 64 * 1024 * 1024);
    if (leitura.falha != LeituraXml::Falha::Nenhuma)
        return {QStringLiteral("O documento da NF-e não é um XML bem formado.")};
    return ErrosEsquemaNFe(leitura.doc.get());
}

QStringList ErrosEsquemaNFe(_xmlDoc *doc)
{
    xmlSchema *esquema = esquemaNFe();
    if (!esquema)
        return {QStringLiteral("O esquema da NF-e que acompanha o programa não pôde ser lido: reinstale o programa.")};
    Coleta coleta;
    // A context holds the state of one validation, so each call makes its own, while the compiled
    // schema is shared.
    std::unique_ptr<xmlSchemaValidCtxt, LiberaEsquema> validacao(xmlSchemaNewValidCtxt(esquema));
    if (!validacao)
        return {QStringLiteral("Sem memória para conferir o esquema da NF-e.")};
    xmlSchemaSetValidStructuredErrors(validacao.get(), coletar, &coleta);
    libxml::NodePtr provisoria = assinaturaProvisoria(doc);
    const int resultado = xmlSchemaValidateDoc(validacao.get(), doc);
    // Must come before provisoria is destroyed at the end of the function; otherwise the caller's
    // tree would keep a pointer to a freed node.
    if (provisoria)
        xmlUnlinkNode(provisoria.get());
    // The validator can fail without reporting anything, for instance on an internal error. The
    // general line keeps an empty list meaning a valid document.
    if (resultado != 0 && coleta.erros.isEmpty())
        coleta.erros << QStringLiteral("Esquema da NF-e: o documento não está conforme o leiaute.");
    return coleta.erros;
}
