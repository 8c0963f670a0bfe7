#pragma once
// Internal to platform_crypto: process-wide start-up of OpenSSL and xmlsec,
// the owning handles of their C objects, and the translation of their errors.

#include <QByteArray>
#include <QString>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace crypto_detail {

// Loads OpenSSL's default and legacy providers (old PKCS#12 files use
// RC2-40/3DES) and initialises libxml2 and xmlsec once per process. Returns
// false (and `error`) when something is missing; later calls repeat the answer.
[[nodiscard]] bool ensureRuntime(QString *error = nullptr);

// The OpenSSL error queue as one readable text (emptied).
QString takeOpenSslError();
// The xmlsec/libxml2 messages gathered on this thread since the last call (emptied).
QString takeXmlSecError();

struct X509Free { void operator()(X509 *p) const { X509_free(p); } };
struct EvpPkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct Pkcs12Free { void operator()(PKCS12 *p) const { PKCS12_free(p); } };
struct X509StackFree { void operator()(STACK_OF(X509) *p) const { sk_X509_pop_free(p, X509_free); } };
struct Pkcs8Free { void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); } };
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free>;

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
