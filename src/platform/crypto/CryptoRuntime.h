#pragma once
// Internal to platform_crypto: process-wide start-up of OpenSSL and xmlsec,
// the owning handles of their C objects, and the translation of their errors.

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/crypto/PonteirosOpenSsl.h"

namespace crypto_detail {

// Loads OpenSSL's default and legacy providers (old PKCS#12 files use
// RC2-40/3DES) and initialises libxml2 and xmlsec once per process. Returns
// false (and `error`) when something is missing; later calls repeat the answer.
[[nodiscard]] bool ensureRuntime(QString *error = nullptr);

// The OpenSSL error queue as one readable text (emptied).
QString takeOpenSslError();
// The xmlsec/libxml2 messages gathered on this thread since the last call (emptied).
QString takeXmlSecError();

using ossl::EvpPkeyPtr;
using ossl::Pkcs12Ptr;
using ossl::Pkcs8Ptr;
using ossl::X509Ptr;
using ossl::X509StackPtr;

// DER conversions; null / empty on failure (the OpenSSL queue holds why).
QByteArray toDer(const X509 *cert);
X509Ptr certFromDer(const QByteArray &der);
QByteArray privateKeyToPkcs8Der(EVP_PKEY *key);
EvpPkeyPtr privateKeyFromPkcs8Der(const QByteArray &der);

// Overwrites the bytes when this is their only holder (a shared copy's last
// holder does it).
void wipeBytes(QByteArray &bytes);

// The signing material of one certificate decoded from its DER bytes, made
// once when the store reads the file: two copies of the leaf (the key's
// certificate and the one written into X509Data are separate objects for
// xmlsec) and the private key, with the bytes they came from, so that a user
// holding other bytes decodes them instead. Users take references
// (X509_up_ref, EVP_PKEY_up_ref); nothing here is changed after it is made.
struct DecodedKey {
    X509Ptr leaf;
    X509Ptr leafForKey;
    EvpPkeyPtr key;
    QByteArray leafDer;
    QByteArray privateKeyDer;
    ~DecodedKey() { wipeBytes(privateKeyDer); }
};

// Null when the bytes do not decode (the OpenSSL queue holds why).
std::shared_ptr<const DecodedKey> decodeKey(const QByteArray &leafDer, const QByteArray &privateKeyDer);

} // namespace crypto_detail
