#pragma once
// Internal to platform_crypto: reading one PKCS#12 file with OpenSSL.

#include "platform/crypto/CertMaterial.h"
#include "platform/crypto/CertStore.h"

#include <QByteArray>
#include <QString>

namespace crypto_detail {

enum class Pkcs12Status { Ok, WrongPassword, Invalid };

struct Pkcs12Contents {
    CertInfo info;         // fileName left empty; readable true
    CertMaterial material; // privateKeyDer empty when the file holds no key
};

// Opens `bytes` with `password` (UTF-8; empty tries both the empty and the
// absent password). WrongPassword when the integrity check fails with it;
// Invalid (and `error`) when the bytes are not a usable PKCS#12 file.
Pkcs12Status readPkcs12(const QByteArray &bytes, const QByteArray &password, Pkcs12Contents &out, QString *error);

// What the picker shows of a certificate given as DER.
[[nodiscard]] bool describeCertificate(const QByteArray &der, CertInfo &info, QString *error);

} // namespace crypto_detail
