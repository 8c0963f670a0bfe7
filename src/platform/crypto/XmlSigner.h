#pragma once

#include "platform/crypto/CertMaterial.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct _xmlDoc;

// A kind of document the signer signs: the child `element` of the root `root`,
// both in namespace `ns` (names and namespace matched exactly), whose `Id`
// attribute matches `idPattern` whole.
struct SignedElementKind {
    QByteArray root;
    QByteArray element;
    QByteArray ns;
    QString idPattern;
};

// Enveloped W3C XML signature of one document, over xmlsec1:
// Canonical XML 1.0 (no comments) for SignedInfo and the reference, RSA-SHA1,
// one Reference with a SHA-1 digest to "#" + the Id of the signed element,
// transforms enveloped-signature then C14N, KeyInfo/X509Data holding the
// signing certificate only. The Signature element carries no prefix
// (default namespace xmldsig) and becomes the last child of the root; it
// holds no whitespace text between its tags and its base64 values are single
// lines. A Signature already standing as the root's last child is replaced,
// never doubled; one anywhere else makes the document refused.
//
// Use: load() -> selectElement() -> sign() -> save(). Each step returns false
// and leaves its reason in error(); nothing is written unless save() runs,
// and save() replaces the file atomically. The document is serialised once,
// without indentation, as UTF-8.
class XmlSigner {
public:
    XmlSigner();
    ~XmlSigner();
    XmlSigner(const XmlSigner &) = delete;
    XmlSigner &operator=(const XmlSigner &) = delete;

    // Reads only a regular file of at most TamanhoMaximoDocumento bytes, and
    // refuses a document with a DOCTYPE declaration (entities declared there
    // would be expanded by the signature's canonicalisation) or with bytes
    // after a NUL.
    [[nodiscard]] bool load(const QString &path);
    [[nodiscard]] bool loadBytes(const QByteArray &xml, const QString &nameForErrors = QString());
    // Signs a document this program built in memory, in place: the caller
    // keeps owning it and keeps it alive while this signer works on it. No
    // parse and no file: the checks of selectElement() still run.
    [[nodiscard]] bool useDocument(_xmlDoc *document);

    // Picks the element to sign: the one element `element` under the root of
    // the first kind whose `root` is the document's root, with its Id of the
    // kind's form. Refuses (so that what is signed is exactly what the readers
    // read) a document holding a second such element anywhere (any case, any
    // namespace), any other attribute with the same value as the Id, or a
    // Signature anywhere but as the root's last child. Loading already
    // refused a DOCTYPE.
    [[nodiscard]] bool selectElement(const std::vector<SignedElementKind> &kinds);
    QString elementName() const;  // as written in the document
    QString referenceUri() const; // "#" + the Id

    [[nodiscard]] bool sign(const CertMaterial &key);

    QByteArray toBytes() const; // the document as it would be saved
    // The same bytes made from `unsignedBytes`, the document's bytes as
    // toBytes() gave them before sign() (without a Signature): the Signature
    // element's bytes put before the root's end tag, without writing the
    // whole document again. Falls back on toBytes() when `unsignedBytes` does
    // not end with the root's end tag.
    QByteArray toBytes(const QByteArray &unsignedBytes) const;
    [[nodiscard]] bool save(const QString &path);

    QString error() const;

    // The bytes the Signature element adds to the serialised document when
    // `key` signs the element of `referenceUri`: the element described above,
    // its digest, signature value and certificate in base64 on one line each.
    // -1 when the key cannot be read.
    static qsizetype signatureSize(const QString &referenceUri, const CertMaterial &key);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
