/*
 * Signs one XML document in place through libxml2 and xmlsec, or refuses it with a reason in
 * Portuguese. Loading or adopting a document sets the tree in the shared Impl and drops any
 * earlier selection. Selecting then checks the whole tree and records the element and its "#Id"
 * reference, which signing requires. Signing loads the key, puts a Signature template at the end
 * of the root and lets xmlsec fill it in. The serialising methods write the tree as it stands at
 * that moment, signed or not.
 */
#include "platform/crypto/XmlSigner.h"

#include "platform/xml/LeituraProtegida.h"

#include "platform/crypto/CryptoRuntime.h"
#include "platform/system/ArquivoRegular.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <optional>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

using namespace crypto_detail;

namespace {

// Destroying the context also destroys the key in its signKey field, which is why sign() gives up
// its own handle on the key.
struct DSigCtxFree {
    void operator()(xmlSecDSigCtx *p) const { xmlSecDSigCtxDestroy(p); }
};
struct SecKeyFree {
    void operator()(xmlSecKey *p) const { xmlSecKeyDestroy(p); }
};
struct SecKeyDataFree {
    void operator()(xmlSecKeyData *p) const { xmlSecKeyDataDestroy(p); }
};
using XmlCharPtr = libxml::CharPtr;
using XmlNodePtr = libxml::NodePtr;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DSigCtxFree>;
using SecKeyPtr = std::unique_ptr<xmlSecKey, SecKeyFree>;
using SecKeyDataPtr = std::unique_ptr<xmlSecKeyData, SecKeyDataFree>;

// Only the pointer type changes: libxml2 takes its strings as unsigned UTF-8 bytes. The text is
// not copied, so it must outlive the use.
const xmlChar *xc(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

QString fromXml(const xmlChar *s)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(s));
}

// Gives the name as the tag shows it, "p:name" or "name". Besides the messages, toBytes() builds
// the root's end tag from it, so it must stay exactly what the serialiser writes.
QString qualifiedName(const xmlNode *n)
{
    if (n->ns && n->ns->prefix)
        return fromXml(n->ns->prefix) + QLatin1Char(':') + fromXml(n->name);
    return fromXml(n->name);
}

// An element in no namespace does not match, whatever `ns` holds. The prefix plays no part.
bool isElement(const xmlNode *n, const QByteArray &name, const QByteArray &ns)
{
    return n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char *>(n->name) && n->ns &&
           ns == reinterpret_cast<const char *>(n->ns->href);
}

// Walks all the children because text and comments may follow the last element; a line break after
// a Signature must not hide it.
xmlNode *lastElementChild(xmlNode *parent)
{
    xmlNode *last = nullptr;
    for (xmlNode *c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            last = c;
    return last;
}

// What a hostile document may hide beside the element to sign: another
// element of its name (in any case or namespace), another attribute with the
// value of its Id, a Signature anywhere but as the root's last child.
struct Intruder {
    // A phrase that selectElement() puts after "O documento tem", so it has to read on from there.
    QString description;
};

// The two names are equal, letter case aside, as QString compares them
// (Unicode case folding); ASCII names, all of them in practice, without
// making texts of them.
bool sameNameAnyCase(const xmlChar *a, const xmlChar *b)
{
    // Both names advance together. If one is shorter, its closing zero differs from the other's
    // letter and the loop ends with false, so neither is read past its end.
    for (const xmlChar *p = a, *q = b;; ++p, ++q) {
        // One byte outside ASCII hands both whole names to Qt. Folding bytes alone would miss
        // pairs such as the Kelvin sign and "k".
        if (*p >= 0x80 || *q >= 0x80)
            return fromXml(a).compare(fromXml(b), Qt::CaseInsensitive) == 0;
        const auto lower = [](xmlChar c) { return c >= 'A' && c <= 'Z' ? xmlChar(c + ('a' - 'A')) : c; };
        if (lower(*p) != lower(*q))
            return false;
        // The bytes were just found equal, so a zero here ends both names.
        if (!*p)
            return true;
    }
}

// The attribute's value is `id` (UTF-8): a single text node is compared in
// place, anything else as the text the attribute stands for.
bool attributeValueIs(xmlAttr *a, const QByteArray &id)
{
    // A value holding entity references can be several nodes, and an empty one may have none; both
    // take the slower path below, which builds the text.
    const xmlNode *only = a->children;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return only->content && id == reinterpret_cast<const char *>(only->content);
    XmlCharPtr value(xmlNodeListGetString(a->doc, a->children, 1));
    return value && id == reinterpret_cast<const char *>(value.get());
}

// Looks at `n`, its following siblings and everything beneath them, depth first, and returns the
// first offence found. The chosen element, its Id attribute and the allowed Signature are told
// apart by address, not by name, so a copy of any of them is still caught. `id` must not be empty,
// which selectElement() has checked by then.
std::optional<Intruder> findIntruder(xmlNode *n, const xmlNode *chosen, const xmlAttr *idAttr, const QByteArray &id,
                                     const xmlNode *allowedSignature)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Only the local name counts: with "abc" chosen, an element "x:ABC" at any depth is
        // refused.
        if (n != chosen && sameNameAnyCase(n->name, chosen->name))
            return Intruder{QStringLiteral("outro elemento %1").arg(qualifiedName(n))};
        if (n != allowedSignature && sameNameAnyCase(n->name, xc("Signature")))
            return Intruder{QStringLiteral("um elemento %1 fora do lugar da assinatura (último filho da raiz)")
                                .arg(qualifiedName(n))};
        // Namespace declarations are not in this list; libxml2 keeps them apart from the
        // attributes.
        for (xmlAttr *a = n->properties; a; a = a->next) {
            if (a == idAttr)
                continue;
            // The attribute's own name is not asked: any attribute carrying the Id's value is
            // refused, whether or not it is called Id.
            if (attributeValueIs(a, id))
                return Intruder{QStringLiteral("o atributo %1 de %2 com o mesmo valor do Id")
                                    .arg(fromXml(a->name), qualifiedName(n))};
        }
        // What lies inside the old Signature is not searched, since sign() removes it whole. Its
        // own attributes were still compared above.
        if (n != allowedSignature) {
            if (std::optional<Intruder> inner = findIntruder(n->children, chosen, idAttr, id, allowedSignature))
                return inner;
        }
    }
    return std::nullopt;
}

// The compiled form of a kind's Id pattern, made once per thread.
const QRegularExpression &idForm(const QString &pattern)
{
    // One table per thread needs no lock. The reference returned points into the table, so use it
    // before asking for another pattern, which may move the entries.
    static thread_local QHash<QString, QRegularExpression> forms;
    auto it = forms.find(pattern);
    // Anchoring makes the pattern cover the whole Id: "A\d{2}" accepts "A12" but not "xA123".
    if (it == forms.end())
        it = forms.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    return *it;
}

// Exact name and namespace, with any prefix. This is stricter than the search in findIntruder(),
// so a near match is refused there instead of being replaced.
bool isDsigSignature(const xmlNode *n)
{
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, xmlSecNodeSignature) && n->ns &&
           xmlStrEqual(n->ns->href, xmlSecDSigNs);
}

// xmlsec's templates put line breaks between their elements; those would be
// signed (SignedInfo) and the authorities refuse whitespace between tags.
void removeBlankText(xmlNode *node)
{
    // The next sibling is read first, because the current node may be gone by the end of the turn.
    for (xmlNode *c = node->children; c;) {
        xmlNode *next = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            // The node must leave the tree before its owner frees it, or its neighbours would keep
            // pointers to it.
            xmlUnlinkNode(c);
            XmlNodePtr gone(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            removeBlankText(c);
        }
        c = next;
    }
}

// Base64 text outside SignedInfo, written with surrounding line breaks by
// xmlsec, trimmed to the value alone.
void trimText(xmlNode *element)
{
    // child() gives null for an element that is not there, and that is let through.
    if (!element)
        return;
    XmlCharPtr content(xmlNodeGetContent(element));
    const QByteArray trimmed = QByteArray(reinterpret_cast<const char *>(content.get())).trimmed();
    // libxml2 reads this content as XML text, where "&" would start an entity. Base64 has no such
    // character, so use this for base64 values only.
    xmlNodeSetContent(element, xc(trimmed.constData()));
}

// A null parent gives null, so lookups can be nested without a test at each level.
xmlNode *child(xmlNode *parent, const xmlChar *name)
{
    return parent ? xmlSecFindChild(parent, name, xmlSecDSigNs) : nullptr;
}

} // namespace

// State shared by the steps. `element` and `idAttr` point into the tree of `doc` and own nothing,
// so whoever replaces the document must clear them too.
struct XmlSigner::Impl {
    XmlDocPtr owned;       // a document this signer parsed
    xmlDoc *doc = nullptr; // the document signed: `owned`, or one the caller keeps
    xmlNode *element = nullptr;
    xmlAttr *idAttr = nullptr;
    // Empty until a selection succeeds; sign() takes an empty one as nothing selected.
    QString referenceUri;
    QString error;

    // Always gives false, so a step can record its reason and return in one statement. A later
    // success does not clear the text: read it right after a step has failed.
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }
};

XmlSigner::XmlSigner() : d(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
XmlSigner::~XmlSigner() = default;

QString XmlSigner::error() const
{
    return d->error;
}

// Reads the file under the size limit and leaves the parsing to loadBytes(). Messages get the
// file's name without its folder.
bool XmlSigner::load(const QString &path)
{
    QString why;
    const std::optional<ArquivoLido> file = lerArquivoRegular(path, TamanhoMaximoDocumento, &why);
    if (!file)
        return d->fail(why);
    return loadBytes(file->conteudo, QFileInfo(path).fileName());
}

bool XmlSigner::loadBytes(const QByteArray &xml, const QString &nameForErrors)
{
    // Everything is cleared before anything can fail: the pointers led into the tree freed here,
    // and after a refused load there must be nothing left to sign.
    d->owned.reset();
    d->doc = nullptr;
    d->element = nullptr;
    d->idAttr = nullptr;
    d->referenceUri.clear();
    QString why;
    if (!ensureRuntime(&why))
        return d->fail(why);
    const QByteArray url = QFile::encodeName(nameForErrors);
    LeituraXml lida = lerXmlProtegido(xml, TamanhoMaximoDocumento, url);
    switch (lida.falha) {
    case LeituraXml::Falha::Nenhuma:
        break;
    case LeituraXml::Falha::GrandeDemais:
        return d->fail(QStringLiteral("O documento tem mais que o limite de %1 bytes e não foi lido.")
                           .arg(TamanhoMaximoDocumento));
    case LeituraXml::Falha::ByteNul:
        return d->fail(QStringLiteral("O documento contém um byte NUL: não é um documento XML e não foi lido."));
    case LeituraXml::Falha::SemMemoria:
        return d->fail(QStringLiteral("libxml2: sem memória"));
    case LeituraXml::Falha::Doctype:
        return d->fail(QStringLiteral("O documento traz uma declaração DOCTYPE, que nenhum documento NF-e tem; "
                                      "não foi assinado."));
    case LeituraXml::Falha::MalFormado: {
        QString text = lida.motivo.isEmpty() ? QStringLiteral("documento vazio") : lida.motivo;
        // The line is added only when the parser gave one.
        if (lida.linha > 0)
            text += QStringLiteral(" (linha %1)").arg(lida.linha);
        return d->fail(text);
    }
    }
    d->owned = std::move(lida.doc);
    d->doc = d->owned.get();
    return true;
}

// `owned` stays empty, so the caller's tree is not freed here. That tree is changed, though:
// selectElement() registers the Id in it and sign() adds the Signature to it.
bool XmlSigner::useDocument(_xmlDoc *document)
{
    d->owned.reset();
    d->doc = nullptr;
    d->element = nullptr;
    d->idAttr = nullptr;
    d->referenceUri.clear();
    QString why;
    if (!ensureRuntime(&why))
        return d->fail(why);
    // A root is demanded now because selectElement() uses it without testing it.
    if (!document || !xmlDocGetRootElement(document))
        return d->fail(QStringLiteral("Nenhum documento carregado."));
    d->doc = document;
    return true;
}

// Chooses the kind by the root, finds the element, checks its Id, searches the tree for rivals and
// registers the Id. The selection is stored only at the very end, so a refusal at any step leaves
// nothing that sign() would accept.
bool XmlSigner::selectElement(const std::vector<SignedElementKind> &kinds)
{
    if (!d->doc)
        return d->fail(QStringLiteral("Nenhum documento carregado."));
    d->element = nullptr;
    d->idAttr = nullptr;
    d->referenceUri.clear();
    xmlNode *root = xmlDocGetRootElement(d->doc);
    const SignedElementKind *kind = nullptr;
    for (const SignedElementKind &k : kinds) {
        // The first kind with this root decides. A later kind with the same root is not tried,
        // even when the first one's element is missing.
        if (isElement(root, k.root, k.ns)) {
            kind = &k;
            break;
        }
    }
    if (!kind) {
        QStringList known;
        for (const SignedElementKind &k : kinds)
            known << QString::fromUtf8(k.root + '/' + k.element);
        return d->fail(QStringLiteral("Nenhum elemento a assinar: a raiz %1 não é a de um documento que se assina "
                                      "(%2).")
                           .arg(qualifiedName(root), known.join(QStringLiteral(", "))));
    }

    xmlNode *chosen = nullptr;
    // Only direct children of the root can be chosen; one of the same name deeper down is refused
    // by findIntruder().
    for (xmlNode *c = root->children; c; c = c->next) {
        if (!isElement(c, kind->element, kind->ns))
            continue;
        if (chosen)
            return d->fail(QStringLiteral("O documento tem mais de um elemento %1; não foi assinado.")
                               .arg(QString::fromUtf8(kind->element)));
        chosen = c;
    }
    if (!chosen)
        return d->fail(QStringLiteral("Nenhum elemento a assinar (%1/%2).")
                           .arg(QString::fromUtf8(kind->root), QString::fromUtf8(kind->element)));

    // The null namespace asks for a plain `Id`; a prefixed one such as "x:Id" does not count.
    xmlAttr *idAttr = xmlHasNsProp(chosen, xc("Id"), nullptr);
    XmlCharPtr id(idAttr ? xmlNodeListGetString(d->doc, idAttr->children, 1) : nullptr);
    if (!id || !*id.get())
        return d->fail(QStringLiteral("O elemento %1 não tem o atributo Id.").arg(qualifiedName(chosen)));
    const QString idText = fromXml(id.get());
    const QRegularExpression &form = idForm(kind->idPattern);
    if (!form.match(idText).hasMatch())
        return d->fail(QStringLiteral("O Id \"%1\" de %2 não tem a forma do leiaute (%3); não foi assinado.")
                           .arg(idText, qualifiedName(chosen), kind->idPattern));

    // When the last element is not a Signature this stays null, and then every Signature in the
    // document is an intruder.
    xmlNode *last = lastElementChild(root);
    const xmlNode *oldSignature = last && isDsigSignature(last) ? last : nullptr;
    if (const std::optional<Intruder> intruder = findIntruder(root, chosen, idAttr, idText.toUtf8(), oldSignature))
        return d->fail(QStringLiteral("O documento tem %1; não foi assinado.").arg(intruder->description));

    // Make "#<Id>" resolvable: without a DTD nothing declares the attribute an ID.
    xmlAttr *registered = xmlGetID(d->doc, id.get());
    // Selecting twice finds the Id already registered for this same attribute, which is fine.
    // xmlAddID would fail on the repeat, hence the lookup first.
    if (!registered && !xmlAddID(nullptr, d->doc, id.get(), idAttr))
        return d->fail(QStringLiteral("Não foi possível registrar o Id %1.").arg(idText));
    // The registered Id belongs to another attribute, so "#Id" would lead xmlsec to a different
    // element from the one chosen.
    if (registered && registered != idAttr)
        return d->fail(QStringLiteral("O Id %1 aparece em mais de um elemento.").arg(idText));
    d->element = chosen;
    d->idAttr = idAttr;
    d->referenceUri = QLatin1Char('#') + idText;
    return true;
}

QString XmlSigner::elementName() const
{
    return d->element ? qualifiedName(d->element) : QString();
}

QString XmlSigner::referenceUri() const
{
    return d->referenceUri;
}

// Works in three stages: build the xmlsec key, insert the template, calculate. The document is not
// touched until the key is complete, so an unreadable key or certificate leaves it as it was, old
// Signature included.
bool XmlSigner::sign(const CertMaterial &key)
{
    if (!d->doc || !d->element || d->referenceUri.isEmpty())
        return d->fail(QStringLiteral("Nenhum elemento selecionado para assinar."));
    // Takes any error text still waiting from earlier work and drops it, so that the messages
    // below speak of this signature.
    takeXmlSecError();

    // Two handles on the same certificate, since xmlsec adopts it twice below, once as the key's
    // own and once for the list, and each adoption takes over one reference.
    X509Ptr leaf;
    X509Ptr leafForKey;
    EvpPkeyPtr pkey;
    // The decoded objects serve only if they came from the very bytes `key` holds now; otherwise
    // the DER is decoded again.
    if (key.decoded && key.decoded->leafDer == key.leafDer && key.decoded->privateKeyDer == key.privateKeyDer) {
        // Decoded once by the store from these bytes: xmlsec takes references.
        if (X509_up_ref(key.decoded->leaf.get()) == 1)
            leaf.reset(key.decoded->leaf.get());
        // Each handle is filled only once its reference has been counted. If that fails it stays
        // null and is refused below.
        if (X509_up_ref(key.decoded->leafForKey.get()) == 1)
            leafForKey.reset(key.decoded->leafForKey.get());
        if (EVP_PKEY_up_ref(key.decoded->key.get()) == 1)
            pkey.reset(key.decoded->key.get());
    } else {
        leaf = certFromDer(key.leafDer);
        leafForKey = certFromDer(key.leafDer);
        pkey = privateKeyFromPkcs8Der(key.privateKeyDer);
    }
    if (!leaf || !leafForKey || !pkey)
        return d->fail(QStringLiteral("Certificado ou chave privada ilegível: %1").arg(takeOpenSslError()));

    // Only the leaf goes into the key's certificate list: that list is what
    // xmlsec writes into X509Data.
    SecKeyPtr secKey(xmlSecKeyCreate());
    // A failed key creation also ends in a null `value`, so the one test below covers both.
    SecKeyDataPtr value(secKey ? xmlSecOpenSSLEvpKeyAdopt(pkey.get()) : nullptr);
    if (!value)
        return d->fail(QStringLiteral("xmlsec: chave privada recusada: %1").arg(takeXmlSecError()));
    pkey.release(); // owned by `value` now
    if (xmlSecKeySetValue(secKey.get(), value.get()) < 0)
        return d->fail(QStringLiteral("xmlsec: chave privada recusada: %1").arg(takeXmlSecError()));
    // The same rule holds for each adoption here: release only after xmlsec has accepted the
    // object. Releasing earlier would leak it on failure, and not releasing would free it twice.
    value.release();
    SecKeyDataPtr x509(xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id));
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509.get(), leafForKey.get()) < 0)
        return d->fail(QStringLiteral("xmlsec: certificado recusado: %1").arg(takeXmlSecError()));
    leafForKey.release();
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509.get(), leaf.get()) < 0)
        return d->fail(QStringLiteral("xmlsec: certificado recusado: %1").arg(takeXmlSecError()));
    leaf.release();
    if (xmlSecKeyAdoptData(secKey.get(), x509.get()) < 0)
        return d->fail(QStringLiteral("xmlsec: certificado recusado: %1").arg(takeXmlSecError()));
    x509.release();

    xmlNode *root = xmlDocGetRootElement(d->doc);
    // A document signed before is signed again from scratch; selectElement
    // refused a Signature anywhere else.
    if (xmlNode *last = lastElementChild(root); last && isDsigSignature(last)) {
        xmlUnlinkNode(last);
        XmlNodePtr gone(last);
    }

    // Canonical XML 1.0 and RSA-SHA1 are fixed here. signatureSize() spells out the resulting
    // element, so a change to the template must be made there too.
    XmlNodePtr tmpl(xmlSecTmplSignatureCreate(d->doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr));
    if (!tmpl)
        return d->fail(QStringLiteral("xmlsec: modelo da assinatura: %1").arg(takeXmlSecError()));
    const QByteArray uri = d->referenceUri.toUtf8();
    xmlNode *ref =
        xmlSecTmplSignatureAddReference(tmpl.get(), xmlSecTransformSha1Id, nullptr, xc(uri.constData()), nullptr);
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(tmpl.get(), nullptr);
    xmlNode *x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    // Transforms run in the order they are added: the first leaves the Signature out of the nodes,
    // the second turns the rest into the bytes to digest. The test of `ref` must come first, as
    // the calls after it use it.
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId) || !x509Data ||
        !xmlSecTmplX509DataAddCertificate(x509Data))
        return d->fail(QStringLiteral("xmlsec: modelo da assinatura: %1").arg(takeXmlSecError()));
    // This has to happen before the calculation: blanks removed from SignedInfo afterwards would
    // make the signature value wrong.
    removeBlankText(tmpl.get());

    xmlNode *signature = tmpl.get();
    // The template joins the tree before signing, because "#Id" is looked up in the document and
    // inclusive canonicalisation takes in the namespaces declared on the ancestors.
    if (!xmlAddChild(root, signature))
        return d->fail(QStringLiteral("Erro ao inserir a assinatura no documento."));
    tmpl.release();
    // From here the tree owns the Signature, so a failure takes it out again rather than leave a
    // half-filled one in the document.
    const auto abandon = [&](const QString &why) {
        xmlUnlinkNode(signature);
        XmlNodePtr gone(signature);
        return d->fail(why);
    };

    DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        return abandon(QStringLiteral("xmlsec: sem memória"));
    ctx->signKey = secKey.release(); // destroyed with the context
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        return abandon(QStringLiteral("Falha ao calcular a assinatura: %1").arg(takeXmlSecError()));

    // SignatureValue and KeyInfo lie outside SignedInfo, so trimming them does not alter what was
    // signed. The digest value is inside it and must not be touched here.
    trimText(child(signature, xmlSecNodeSignatureValue));
    xmlNode *data = child(child(signature, xmlSecNodeKeyInfo), xmlSecNodeX509Data);
    for (xmlNode *c = data ? data->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            trimText(c);
    return true;
}

QByteArray XmlSigner::toBytes() const
{
    // Empty bytes mean no document or a failed write; save() relies on this to refuse.
    if (!d->doc)
        return {};
    // Not formatted: indenting now would change what was digested. Written
    // straight into one growing array (the bytes of xmlDocDumpMemoryEnc).
    QByteArray out;
    if (!xmlrt::saveDocumentUtf8(d->doc, out))
        return {};
    return out;
}

QByteArray XmlSigner::toBytes(const QByteArray &unsignedBytes) const
{
    xmlNode *root = d->doc ? xmlDocGetRootElement(d->doc) : nullptr;
    xmlNode *signature = root ? lastElementChild(root) : nullptr;
    if (!signature || !isDsigSignature(signature))
        return toBytes();
    // The line break is the one that ends the serialised document. For a root "abc" the tag is
    // "</abc>\n", 7 bytes, so of 1000 unsigned bytes the first 993 are kept, then come the
    // Signature and the tag.
    const QByteArray endTag = "</" + qualifiedName(root).toUtf8() + ">\n";
    if (!unsignedBytes.endsWith(endTag))
        return toBytes();
    QByteArray out;
    // 8192 is only room set aside for the Signature; a longer one makes the array grow.
    out.reserve(unsignedBytes.size() + 8192);
    out.append(unsignedBytes.constData(), unsignedBytes.size() - endTag.size());
    // The Signature may be partly in `out` by now, so that array is given up and the whole
    // document written instead.
    if (!xmlrt::saveElementUtf8(signature, out))
        return toBytes();
    out += endTag;
    return out;
}

bool XmlSigner::save(const QString &path)
{
    const QByteArray bytes = toBytes();
    if (bytes.isEmpty())
        return d->fail(QStringLiteral("Nada a gravar."));
    QString why;
    if (!writeFileAtomically(path, bytes, &why))
        return d->fail(QStringLiteral("Não foi possível gravar %1: %2").arg(path, why));
    return true;
}

qsizetype XmlSigner::signatureSize(const QString &referenceUri, const CertMaterial &key)
{
    int signatureBytes = 0;
    // Only the private key has to match here: the certificate enters the sum by the length of its
    // DER alone.
    if (key.decoded && key.decoded->privateKeyDer == key.privateKeyDer) {
        signatureBytes = EVP_PKEY_get_size(key.decoded->key.get());
    } else {
        const EvpPkeyPtr pkey = privateKeyFromPkcs8Der(key.privateKeyDer);
        signatureBytes = pkey ? EVP_PKEY_get_size(pkey.get()) : 0;
    }
    if (signatureBytes <= 0 || key.leafDer.isEmpty())
        return -1;
    // Base64 writes 4 characters for every 3 bytes begun: 20 bytes give 4 * (22 / 3) = 28, and 256
    // bytes give 4 * (258 / 3) = 344.
    const auto base64 = [](qsizetype bytes) { return 4 * ((bytes + 2) / 3); };
    // What sign() leaves in the document, values aside.
    static const qsizetype fixed =
        qsizetype(sizeof("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                         "<Reference URI=\"\"><Transforms>"
                         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
                         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>"
                         "</DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data>"
                         "<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>") -
                  1);
    constexpr qsizetype sha1Bytes = 20;
    // The fixed text has an empty URI and empty values, so their lengths are added here. With a
    // 2048-bit RSA key the digest adds 28 and the signature value 344.
    return fixed + referenceUri.toUtf8().size() + base64(sha1Bytes) + base64(signatureBytes) +
           base64(key.leafDer.size());
}
