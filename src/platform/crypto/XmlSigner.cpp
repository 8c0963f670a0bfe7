#include "platform/crypto/XmlSigner.h"

#include "platform/crypto/CryptoRuntime.h"
#include "platform/system/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

using namespace crypto_detail;

namespace {

struct XmlDocFree { void operator()(xmlDoc *p) const { xmlFreeDoc(p); } };
struct XmlParserFree { void operator()(xmlParserCtxt *p) const { xmlFreeParserCtxt(p); } };
struct XmlCharFree { void operator()(xmlChar *p) const { xmlFree(p); } };
struct XmlNodeFree { void operator()(xmlNode *p) const { xmlFreeNode(p); } };
struct DSigCtxFree { void operator()(xmlSecDSigCtx *p) const { xmlSecDSigCtxDestroy(p); } };
struct SecKeyFree { void operator()(xmlSecKey *p) const { xmlSecKeyDestroy(p); } };
struct SecKeyDataFree { void operator()(xmlSecKeyData *p) const { xmlSecKeyDataDestroy(p); } };
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;
using XmlParserPtr = std::unique_ptr<xmlParserCtxt, XmlParserFree>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeFree>;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DSigCtxFree>;
using SecKeyPtr = std::unique_ptr<xmlSecKey, SecKeyFree>;
using SecKeyDataPtr = std::unique_ptr<xmlSecKeyData, SecKeyDataFree>;

const xmlChar *xc(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

QString fromXml(const xmlChar *s)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(s));
}

QString qualifiedName(const xmlNode *n)
{
    if (n->ns && n->ns->prefix)
        return fromXml(n->ns->prefix) + QLatin1Char(':') + fromXml(n->name);
    return fromXml(n->name);
}

xmlNode *findElement(xmlNode *n, const QString &name)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (qualifiedName(n).compare(name, Qt::CaseInsensitive) == 0)
            return n;
        if (xmlNode *inner = findElement(n->children, name))
            return inner;
    }
    return nullptr;
}

bool isDsigSignature(const xmlNode *n)
{
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, xmlSecNodeSignature) && n->ns
        && xmlStrEqual(n->ns->href, xmlSecDSigNs);
}

// xmlsec's templates put line breaks between their elements; those would be
// signed (SignedInfo) and the authorities refuse whitespace between tags.
void removeBlankText(xmlNode *node)
{
    for (xmlNode *c = node->children; c;) {
        xmlNode *next = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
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
    if (!element)
        return;
    XmlCharPtr content(xmlNodeGetContent(element));
    const QByteArray trimmed = QByteArray(reinterpret_cast<const char *>(content.get())).trimmed();
    xmlNodeSetContent(element, xc(trimmed.constData()));
}

xmlNode *child(xmlNode *parent, const xmlChar *name)
{
    return parent ? xmlSecFindChild(parent, name, xmlSecDSigNs) : nullptr;
}

} // namespace

struct XmlSigner::Impl {
    XmlDocPtr doc;
    xmlNode *element = nullptr;
    xmlAttr *idAttr = nullptr;
    QString referenceUri;
    QString error;

    bool fail(const QString &text)
    {
        error = text;
        return false;
    }
};

XmlSigner::XmlSigner() : d(std::make_unique<Impl>()) {}
XmlSigner::~XmlSigner() = default;

QString XmlSigner::error() const
{
    return d->error;
}

bool XmlSigner::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return d->fail(QStringLiteral("Não foi possível abrir %1: %2").arg(path, file.errorString()));
    return loadBytes(file.readAll(), QFileInfo(path).fileName());
}

bool XmlSigner::loadBytes(const QByteArray &xml, const QString &nameForErrors)
{
    d->doc.reset();
    d->element = nullptr;
    d->idAttr = nullptr;
    d->referenceUri.clear();
    QString why;
    if (!ensureRuntime(&why))
        return d->fail(why);

    XmlParserPtr parser(xmlNewParserCtxt());
    if (!parser)
        return d->fail(QStringLiteral("libxml2: sem memória"));
    // Whitespace is kept as it is: it is part of what gets digested.
    const QByteArray url = QFile::encodeName(nameForErrors);
    d->doc.reset(xmlCtxtReadMemory(parser.get(), xml.constData(), static_cast<int>(xml.size()),
                                   url.isEmpty() ? nullptr : url.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!d->doc || !xmlDocGetRootElement(d->doc.get())) {
        const xmlError *e = xmlCtxtGetLastError(parser.get());
        QString text = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("documento vazio");
        if (e && e->line > 0)
            text += QStringLiteral(" (linha %1)").arg(e->line);
        d->doc.reset();
        return d->fail(text);
    }
    return true;
}

bool XmlSigner::selectElement(const QStringList &candidates)
{
    if (!d->doc)
        return d->fail(QStringLiteral("Nenhum documento carregado."));
    d->element = nullptr;
    d->idAttr = nullptr;
    for (const QString &name : candidates) {
        d->element = findElement(xmlDocGetRootElement(d->doc.get()), name);
        if (d->element)
            break;
    }
    if (!d->element)
        return d->fail(QStringLiteral("Nenhum elemento a assinar (%1).").arg(candidates.join(QStringLiteral(", "))));

    for (xmlAttr *a = d->element->properties; a; a = a->next) {
        if (fromXml(a->name).compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0) {
            d->idAttr = a;
            break;
        }
    }
    XmlCharPtr id(d->idAttr ? xmlNodeListGetString(d->doc.get(), d->idAttr->children, 1) : nullptr);
    if (!id || !*id.get()) {
        d->idAttr = nullptr;
        return d->fail(QStringLiteral("O elemento %1 não tem o atributo Id.").arg(qualifiedName(d->element)));
    }
    // Make "#<Id>" resolvable: without a DTD nothing declares the attribute an ID.
    xmlAttr *registered = xmlGetID(d->doc.get(), id.get());
    if (!registered && !xmlAddID(nullptr, d->doc.get(), id.get(), d->idAttr))
        return d->fail(QStringLiteral("Não foi possível registrar o Id %1.").arg(fromXml(id.get())));
    if (registered && registered != d->idAttr)
        return d->fail(QStringLiteral("O Id %1 aparece em mais de um elemento.").arg(fromXml(id.get())));
    d->referenceUri = QLatin1Char('#') + fromXml(id.get());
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

bool XmlSigner::sign(const CertMaterial &key)
{
    if (!d->doc || !d->element || d->referenceUri.isEmpty())
        return d->fail(QStringLiteral("Nenhum elemento selecionado para assinar."));
    takeXmlSecError();

    X509Ptr leaf = certFromDer(key.leafDer);
    X509Ptr leafForKey = certFromDer(key.leafDer);
    EvpPkeyPtr pkey = privateKeyFromPkcs8Der(key.privateKeyDer);
    if (!leaf || !leafForKey || !pkey)
        return d->fail(QStringLiteral("Certificado ou chave privada ilegível: %1").arg(takeOpenSslError()));

    // Only the leaf goes into the key's certificate list: that list is what
    // xmlsec writes into X509Data.
    SecKeyPtr secKey(xmlSecKeyCreate());
    SecKeyDataPtr value(secKey ? xmlSecOpenSSLEvpKeyAdopt(pkey.get()) : nullptr);
    if (!value)
        return d->fail(QStringLiteral("xmlsec: chave privada recusada: %1").arg(takeXmlSecError()));
    pkey.release();   // owned by `value` now
    if (xmlSecKeySetValue(secKey.get(), value.get()) < 0)
        return d->fail(QStringLiteral("xmlsec: chave privada recusada: %1").arg(takeXmlSecError()));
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

    xmlNode *root = xmlDocGetRootElement(d->doc.get());
    // A document signed before is signed again from scratch.
    for (xmlNode *c = root->children; c;) {
        xmlNode *next = c->next;
        if (isDsigSignature(c)) {
            xmlUnlinkNode(c);
            XmlNodePtr gone(c);
        }
        c = next;
    }

    XmlNodePtr tmpl(xmlSecTmplSignatureCreate(d->doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id,
                                              nullptr));
    if (!tmpl)
        return d->fail(QStringLiteral("xmlsec: modelo da assinatura: %1").arg(takeXmlSecError()));
    const QByteArray uri = d->referenceUri.toUtf8();
    xmlNode *ref = xmlSecTmplSignatureAddReference(tmpl.get(), xmlSecTransformSha1Id, nullptr, xc(uri.constData()),
                                                   nullptr);
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(tmpl.get(), nullptr);
    xmlNode *x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId) || !x509Data
        || !xmlSecTmplX509DataAddCertificate(x509Data))
        return d->fail(QStringLiteral("xmlsec: modelo da assinatura: %1").arg(takeXmlSecError()));
    removeBlankText(tmpl.get());

    xmlNode *signature = tmpl.get();
    if (!xmlAddChild(root, signature))
        return d->fail(QStringLiteral("Erro ao inserir a assinatura no documento."));
    tmpl.release();

    DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        xmlUnlinkNode(signature);
        XmlNodePtr gone(signature);
        return d->fail(QStringLiteral("xmlsec: sem memória"));
    }
    ctx->signKey = secKey.release();   // destroyed with the context
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0) {
        xmlUnlinkNode(signature);
        XmlNodePtr gone(signature);
        return d->fail(QStringLiteral("Falha ao calcular a assinatura: %1").arg(takeXmlSecError()));
    }

    trimText(child(signature, xmlSecNodeSignatureValue));
    xmlNode *data = child(child(signature, xmlSecNodeKeyInfo), xmlSecNodeX509Data);
    for (xmlNode *c = data ? data->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            trimText(c);
    return true;
}

QByteArray XmlSigner::toBytes() const
{
    if (!d->doc)
        return {};
    xmlChar *out = nullptr;
    int len = 0;
    // Not formatted: indenting now would change what was digested.
    xmlDocDumpMemoryEnc(d->doc.get(), &out, &len, "UTF-8");
    XmlCharPtr owned(out);
    return out ? QByteArray(reinterpret_cast<const char *>(out), len) : QByteArray();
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
