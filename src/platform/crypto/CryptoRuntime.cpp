/*
 * Starts OpenSSL, libxml2 and xmlsec once per process and turns their errors into text.
 * ensureRuntime hands out the remembered outcome of that start-up. Once it has succeeded, xmlsec
 * failures pass through a callback into a per-thread list, which takeXmlSecError empties together
 * with OpenSSL's own queue, so errors must be taken on the thread where the operation failed. The
 * DER helpers turn certificates and keys into bytes and back, and decodeKey combines them into one
 * shared object that is built completely or not at all.
 */
#include "platform/crypto/CryptoRuntime.h"

#include <QStringList>
#include <mutex>

#include <libxml/parser.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

namespace crypto_detail {

namespace {

thread_local QStringList t_xmlsecMessages;

void collectXmlSecError(const char *, int, const char *func, const char *errorObject, const char *errorSubject,
                        int reason, const char *msg)
{
    // xmlsec reports the same failure at every level it unwinds; the innermost
    // message with its reason text is the useful one, so keep them all in order.
    QString line;
    // Looks the reason code up by walking xmlsec's table until an entry has no text; a code that
    // is not found leaves `line` empty, and the message goes without it.
    for (xmlSecSize i = 0; i < XMLSEC_ERRORS_MAX_NUMBER && xmlSecErrorsGetMsg(i); ++i) {
        if (xmlSecErrorsGetCode(i) == reason) {
            line = QString::fromUtf8(xmlSecErrorsGetMsg(i));
            break;
        }
    }
    QStringList parts;
    if (errorSubject && *errorSubject)
        parts << QString::fromUtf8(errorSubject);
    else if (errorObject && *errorObject)
        parts << QString::fromUtf8(errorObject);
    else if (func)
        parts << QString::fromUtf8(func);
    if (!line.isEmpty())
        parts << line;
    if (msg && *msg)
        parts << QString::fromUtf8(msg);
    // The cap bounds the list when nobody takes the messages; the first 20 stay, which are the
    // innermost ones of the first failure.
    if (t_xmlsecMessages.size() < 20)
        t_xmlsecMessages << parts.join(QStringLiteral(": "));
}

struct Runtime {
    bool ok = false;
    QString error;
};

const Runtime &runtime()
{
    static Runtime rt;
    static std::once_flag once;
    // A normal return from the lambda counts as done even after a failure, so a failed start-up is
    // not tried again and its error stays for later callers.
    std::call_once(once, [] {
        // Loading one provider explicitly stops the implicit default one, so both are named.
        if (!OSSL_PROVIDER_load(nullptr, "default") || !OSSL_PROVIDER_load(nullptr, "legacy")) {
            rt.error = QStringLiteral("OpenSSL: não foi possível carregar os provedores default e legacy: ") +
                       takeOpenSslError();
            return;
        }
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0) {
            rt.error = QStringLiteral("xmlsec: falha na inicialização");
            return;
        }
        // Installed only after every initialisation step has succeeded, so the list holds no
        // start-up messages.
        xmlSecErrorsSetCallback(collectXmlSecError);
        // Base64 values (SignatureValue, X509Certificate) on one line: xmlsec
        // rejects 0 as "no line breaks", so the line is made longer than any value.
        xmlSecBase64SetDefaultLineSize(1 << 24);
        rt.ok = true;
    });
    return rt;
}

} // namespace

bool ensureRuntime(QString *error)
{
    const Runtime &rt = runtime();
    if (!rt.ok && error)
        *error = rt.error;
    return rt.ok;
}

QString takeOpenSslError()
{
    QStringList parts;
    const char *data = nullptr;
    int flags = 0;
    // Each call removes the oldest entry and 0 marks an empty queue, so the text runs from the
    // first error to the last.
    while (unsigned long e = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        QString text = QString::fromUtf8(buf);
        if (data && (flags & ERR_TXT_STRING) && *data)
            text += QStringLiteral(" (") + QString::fromUtf8(data) + QLatin1Char(')');
        parts << text;
    }
    return parts.join(QStringLiteral("; "));
}

QString takeXmlSecError()
{
    QString out = t_xmlsecMessages.join(QStringLiteral("; "));
    t_xmlsecMessages.clear();
    const QString ssl = takeOpenSslError();
    if (!ssl.isEmpty())
        out += (out.isEmpty() ? QString() : QStringLiteral("; ")) + ssl;
    return out;
}

QByteArray toDer(const X509 *cert)
{
    unsigned char *buf = nullptr;
    // With a null `buf` OpenSSL allocates the output itself, which is why it is copied and then
    // released with OPENSSL_free.
    const int len = i2d_X509(cert, &buf);
    if (len <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

X509Ptr certFromDer(const QByteArray &der)
{
    // The d2i call advances the pointer it is given, so it gets a local one.
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

QByteArray privateKeyToPkcs8Der(EVP_PKEY *key)
{
    Pkcs8Ptr info(EVP_PKEY2PKCS8(key));
    if (!info)
        return {};
    unsigned char *buf = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &buf);
    if (len <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    // Zeroes the temporary buffer before releasing it, because it holds the private key
    // unencrypted.
    OPENSSL_clear_free(buf, static_cast<size_t>(len));
    return out;
}

EvpPkeyPtr privateKeyFromPkcs8Der(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
    if (!info)
        return {};
    return EvpPkeyPtr(EVP_PKCS82PKEY(info.get()));
}

void wipeBytes(QByteArray &bytes)
{
    // On shared bytes data() would detach first, and the zeros would land in a fresh copy while
    // the original stayed as it was.
    if (bytes.isEmpty() || !bytes.isDetached())
        return;
    // Volatile keeps the compiler from dropping writes to memory that may never be read again.
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

std::shared_ptr<const DecodedKey> decodeKey(const QByteArray &leafDer, const QByteArray &privateKeyDer)
{
    auto decoded = std::make_shared<DecodedKey>();
    decoded->leafDer = leafDer;
    decoded->privateKeyDer = privateKeyDer;
    decoded->leaf = certFromDer(leafDer);
    decoded->leafForKey = certFromDer(leafDer);
    decoded->key = privateKeyFromPkcs8Der(privateKeyDer);
    // One failed part discards the whole object, so a non-null result has all three handles set.
    if (!decoded->leaf || !decoded->leafForKey || !decoded->key)
        return nullptr;
    return decoded;
}

} // namespace crypto_detail
