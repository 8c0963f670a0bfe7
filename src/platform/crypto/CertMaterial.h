#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

namespace crypto_detail {
struct DecodedKey;
}

// One certificate of the store held in memory: what the signer and the TLS
// client need of it, as plain bytes, so neither has to read the PKCS#12 file
// again nor see OpenSSL types.
//
// The private key is kept unencrypted while the object lives and its bytes are
// overwritten when it goes; do not copy it further than needed.
struct CertMaterial {
    QByteArray leafDer;         // the certificate that belongs to the key
    QList<QByteArray> chainDer; // the other certificates of the file, in file order (may be empty)
    QByteArray privateKeyDer;   // PKCS#8 PrivateKeyInfo, unencrypted
    // The leaf and the key decoded once for the signer, shared by every copy;
    // the signer uses it only while the bytes above are the ones it was
    // decoded from (else, or when null, it decodes them itself).
    std::shared_ptr<const crypto_detail::DecodedKey> decoded;

    CertMaterial() = default;
    CertMaterial(const CertMaterial &) = default;
    CertMaterial(CertMaterial &&) noexcept = default;
    CertMaterial &operator=(const CertMaterial &) = default;
    CertMaterial &operator=(CertMaterial &&) noexcept = default;
    ~CertMaterial();

    // PEM forms for libraries that take PEM blobs (libcurl's CURLOPT_SSLCERT_BLOB /
    // CURLOPT_SSLKEY_BLOB): the leaf, the leaf followed by the chain, and the key
    // ("-----BEGIN PRIVATE KEY-----").
    QByteArray leafPem() const;
    QByteArray leafAndChainPem() const;
    QByteArray privateKeyPem() const;
};

// DER bytes wrapped as PEM with 64-column lines under `label` ("CERTIFICATE", "PRIVATE KEY").
QByteArray derToPem(const QByteArray &der, const char *label);
