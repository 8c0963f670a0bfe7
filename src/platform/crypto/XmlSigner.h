#pragma once

#include "platform/crypto/CertMaterial.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Enveloped W3C XML signature of one document, over xmlsec1:
// Canonical XML 1.0 (no comments) for SignedInfo and the reference, RSA-SHA1,
// one Reference with a SHA-1 digest to "#" + the Id of the signed element,
// transforms enveloped-signature then C14N, KeyInfo/X509Data holding the
// signing certificate only. The Signature element carries no prefix
// (default namespace xmldsig) and becomes the last child of the root; it
// holds no whitespace text between its tags and its base64 values are single
// lines. A Signature already present at the root is replaced, never doubled.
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

    [[nodiscard]] bool load(const QString &path);
    [[nodiscard]] bool loadBytes(const QByteArray &xml, const QString &nameForErrors = QString());

    // Picks the element to sign: for each name of `candidates` in turn, the
    // first element in document order whose name matches it ignoring letter
    // case; the first name found wins. That element must carry an Id
    // attribute (name matched ignoring case, value not empty).
    [[nodiscard]] bool selectElement(const QStringList &candidates);
    QString elementName() const;     // as written in the document
    QString referenceUri() const;    // "#" + the Id

    [[nodiscard]] bool sign(const CertMaterial &key);

    QByteArray toBytes() const;      // the document as it would be saved
    [[nodiscard]] bool save(const QString &path);

    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
