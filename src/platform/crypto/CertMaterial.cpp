#include "platform/crypto/CertMaterial.h"

#include "platform/crypto/CryptoRuntime.h"

CertMaterial::~CertMaterial()
{
    crypto_detail::wipeBytes(privateKeyDer);
}

QByteArray derToPem(const QByteArray &der, const char *label)
{
    const QByteArray b64 = der.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 64 + 64);
    out += "-----BEGIN ";
    out += label;
    out += "-----\n";
    for (qsizetype i = 0; i < b64.size(); i += 64) {
        out += b64.mid(i, 64);
        out += '\n';
    }
    out += "-----END ";
    out += label;
    out += "-----\n";
    return out;
}

QByteArray CertMaterial::leafPem() const
{
    return derToPem(leafDer, "CERTIFICATE");
}

QByteArray CertMaterial::leafAndChainPem() const
{
    QByteArray out = leafPem();
    for (const QByteArray &c : chainDer)
        out += derToPem(c, "CERTIFICATE");
    return out;
}

QByteArray CertMaterial::privateKeyPem() const
{
    return derToPem(privateKeyDer, "PRIVATE KEY");
}
