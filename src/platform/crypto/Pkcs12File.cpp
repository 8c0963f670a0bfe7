/*
 * Opens a PKCS#12 file held in memory and yields its leaf certificate, chain, private key and a
 * description for display. readPkcs12 runs in a fixed order: runtime start-up, decoding, integrity
 * check with the password, extraction, choice of the leaf, then conversion to DER. When the
 * integrity check fails, damagedContent decides between a damaged file and a wrong password, which
 * determines whether the caller may ask for another one. describeCertificate works from the leaf's
 * DER bytes alone, so it also serves certificates that come from elsewhere.
 */
#include "platform/crypto/Pkcs12File.h"

#include "platform/crypto/CryptoRuntime.h"

#include <QCryptographicHash>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509v3.h>

namespace crypto_detail {

namespace {

QString nameEntry(const X509_NAME *name, int nid)
{
    // Starting from -1 searches from the beginning, so the first entry wins when a name repeats an
    // attribute.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0)
        return {};
    QString out = QString::fromUtf8(reinterpret_cast<const char *>(utf8), len);
    OPENSSL_free(utf8);
    return out;
}

QDateTime utcTime(const ASN1_TIME *t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 gives January
    // 2025.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

// The serialNumber INTEGER's content octets, leading zero included when DER has one.
QByteArray serialContent(const X509 *cert)
{
    unsigned char *buf = nullptr;
    const int len = i2d_ASN1_INTEGER(X509_get0_serialNumber(cert), &buf);
    if (len <= 2)
        return {};
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    // Skips the tag and length bytes. 02 03 01 E2 40 has a two-byte header and yields 01 E2 40;
    // when the length byte has its high bit set, its low seven bits count further length bytes, so
    // 81 makes the header three bytes long.
    int header = 2;
    const auto lengthByte = static_cast<unsigned char>(der.at(1));
    if (lengthByte & 0x80)
        header += lengthByte & 0x7f;
    return der.mid(header);
}

bool isCa(X509 *cert)
{
    // X509_check_ca has several non-zero answers, for weaker signs of a CA as well as explicit
    // ones; all of them count as CA here.
    return X509_check_ca(cert) != 0;
}

// After a failed integrity check: whether the file is damaged rather than the
// password wrong. Damaged when a part stored in clear cannot be read, or when
// `password` opens one of the encrypted parts (so the password is right and
// the check failed on changed bytes).
bool damagedContent(PKCS12 *p12, const QByteArray &password)
{
    STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(p12);
    if (!safes)
        return true;
    const char *pass = password.constData();
    const int passLen = static_cast<int>(password.size());
    bool opened = false;
    bool unreadable = false;
    // One piece of evidence is enough, so the loop ends at the first part that opens or cannot be
    // read.
    for (int i = 0; i < sk_PKCS7_num(safes) && !opened && !unreadable; ++i) {
        PKCS7 *p7 = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
        if (PKCS7_type_is_data(p7)) {
            bags = PKCS12_unpack_p7data(p7);
            if (!bags) {
                unreadable = true;
                continue;
            }
            for (int b = 0; b < sk_PKCS12_SAFEBAG_num(bags) && !opened; ++b) {
                const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, b);
                // Only shrouded key bags are encrypted inside a part stored in clear, so only they
                // can tell anything about the password.
                if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag)
                    continue;
                if (PKCS8_PRIV_KEY_INFO *p8 = PKCS12_decrypt_skey(bag, pass, passLen)) {
                    opened = true;
                    PKCS8_PRIV_KEY_INFO_free(p8);
                }
            }
        } else if (PKCS7_type_is_encrypted(p7)) {
            // Unpacking succeeds only if decryption gives well-formed bags, so a non-null result
            // is taken as proof of the password.
            bags = PKCS12_unpack_p7encdata(p7, pass, passLen);
            opened = bags != nullptr;
        }
        if (bags)
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    // Failed decryption attempts are expected here; their errors must not show up in a later
    // takeOpenSslError text.
    ERR_clear_error();
    return opened || unreadable;
}

// The 14 digits of a text made only of them, else an empty text.
QString quatorzeDigitos(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.size() != 14)
        return {};
    // Compares with ASCII digits, since QChar::isDigit would also accept digits of other scripts.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return t;
}

// The company's CNPJ an ICP-Brasil certificate carries: in the subject's
// alternative name, the other name 2.16.76.1.3.3 (the CNPJ itself); else the
// common name's ending after the last ":" ("EMPRESA LTDA:12345678000195"),
// as the authorities' certificates are named. Empty for any other.
QString cnpjDoCertificado(X509 *cert, const QString &commonName)
{
    // Null when the extension is absent or cannot be decoded; the common name is then the only
    // source.
    GENERAL_NAMES *nomes = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    QString cnpj;
    if (nomes) {
        ASN1_OBJECT *oidCnpj = OBJ_txt2obj("2.16.76.1.3.3", 1);
        for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.isEmpty(); ++i) {
            const GENERAL_NAME *nome = sk_GENERAL_NAME_value(nomes, i);
            // `d` is a union, so the type has to be checked before otherName is read.
            if (nome->type != GEN_OTHERNAME || !oidCnpj || OBJ_cmp(nome->d.otherName->type_id, oidCnpj) != 0)
                continue;
            const ASN1_TYPE *valor = nome->d.otherName->value;
            // The value is a union too; asn1_string is read only for these four string types.
            if (!valor || (valor->type != V_ASN1_OCTET_STRING && valor->type != V_ASN1_PRINTABLESTRING &&
                           valor->type != V_ASN1_UTF8STRING && valor->type != V_ASN1_IA5STRING))
                continue;
            const ASN1_STRING *texto = valor->value.asn1_string;
            // ASN.1 strings carry their own length and need no terminator, hence the explicit
            // size. A value that is not 14 digits leaves `cnpj` empty and the search goes on.
            cnpj = quatorzeDigitos(QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(texto)),
                                                       ASN1_STRING_length(texto)));
        }
        ASN1_OBJECT_free(oidCnpj);
        GENERAL_NAMES_free(nomes);
    }
    ERR_clear_error();
    if (cnpj.isEmpty()) {
        // The last colon counts: "A:B:12345678000195" gives the 14 digits, while "A:B:123" gives
        // nothing.
        const qsizetype doisPontos = commonName.lastIndexOf(QLatin1Char(':'));
        if (doisPontos >= 0)
            cnpj = quatorzeDigitos(commonName.mid(doisPontos + 1));
    }
    return cnpj;
}

} // namespace

// Leaves `info` untouched when the DER does not decode. It does not set fileName or hasPrivateKey,
// which are up to the caller.
bool describeCertificate(const QByteArray &der, CertInfo &info, QString *error)
{
    X509Ptr cert = certFromDer(der);
    if (!cert) {
        if (error)
            *error = takeOpenSslError();
        return false;
    }
    const X509_NAME *subject = X509_get_subject_name(cert.get());
    const X509_NAME *issuer = X509_get_issuer_name(cert.get());
    info.serial = serialContent(cert.get());
    info.subjectCommonName = nameEntry(subject, NID_commonName);
    info.subjectOrganization = nameEntry(subject, NID_organizationName);
    info.cnpj = cnpjDoCertificado(cert.get(), info.subjectCommonName);
    info.issuerCommonName = nameEntry(issuer, NID_commonName);
    info.issuerOrganization = nameEntry(issuer, NID_organizationName);
    info.validFrom = utcTime(X509_get0_notBefore(cert.get()));
    info.validTo = utcTime(X509_get0_notAfter(cert.get()));
    info.sha1 = QCryptographicHash::hash(der, QCryptographicHash::Sha1);
    info.sha256 = QCryptographicHash::hash(der, QCryptographicHash::Sha256);
    info.readable = true;
    return true;
}

// `out` is meaningful only with Ok: some failures are found after its material has been filled in.
Pkcs12Status readPkcs12(const QByteArray &bytes, const QByteArray &password, Pkcs12Contents &out, QString *error)
{
    auto invalid = [&](const QString &why) {
        if (error)
            *error = why;
        return Pkcs12Status::Invalid;
    };
    QString runtimeError;
    if (!ensureRuntime(&runtimeError))
        return invalid(runtimeError);
    // Drops errors left on this thread by earlier work, so that the texts returned below concern
    // this file.
    ERR_clear_error();

    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    if (!p12)
        return invalid(takeOpenSslError());

    // WrongPassword can come only from this check; in a file without a MAC, a password that does
    // not open it surfaces as Invalid from PKCS12_parse.
    if (PKCS12_mac_present(p12.get())) {
        // PKCS#12 derives different keys from an absent password and an empty one, and programs
        // write either, so both are tried.
        const bool macOk =
            password.isEmpty()
                ? (PKCS12_verify_mac(p12.get(), nullptr, 0) == 1 || PKCS12_verify_mac(p12.get(), "", 0) == 1)
                : PKCS12_verify_mac(p12.get(), password.constData(), static_cast<int>(password.size())) == 1;
        if (!macOk) {
            ERR_clear_error();
            if (damagedContent(p12.get(), password))
                return invalid(QStringLiteral("o arquivo está danificado (seu conteúdo foi alterado ou cortado; a "
                                              "verificação de integridade falhou)"));
            return Pkcs12Status::WrongPassword;
        }
    }

    EVP_PKEY *rawKey = nullptr;
    X509 *rawCert = nullptr;
    STACK_OF(X509) *rawOthers = nullptr;
    const int parsed = PKCS12_parse(p12.get(), password.constData(), &rawKey, &rawCert, &rawOthers);
    // The handles take ownership before `parsed` is looked at, so every return below releases the
    // objects.
    EvpPkeyPtr key(rawKey);
    X509Ptr leaf(rawCert);
    X509StackPtr others(rawOthers);
    if (parsed != 1)
        return invalid(takeOpenSslError());

    // Without a key OpenSSL cannot tell the leaf apart: take the first
    // end-entity certificate, else the first certificate.
    if (!leaf && others) {
        int pick = -1;
        for (int i = 0; i < sk_X509_num(others.get()) && pick < 0; ++i)
            if (!isCa(sk_X509_value(others.get(), i)))
                pick = i;
        if (pick < 0 && sk_X509_num(others.get()) > 0)
            pick = 0;
        // Deleting the pick from the stack hands its ownership to `leaf` and keeps it out of the
        // chain: from [CA, leaf, CA] index 1 is taken and [CA, CA] remains.
        if (pick >= 0)
            leaf.reset(sk_X509_delete(others.get(), pick));
    }
    if (!leaf)
        return invalid(QStringLiteral("o arquivo não contém certificado"));

    out.material = CertMaterial();
    out.material.leafDer = toDer(leaf.get());
    if (others)
        for (int i = 0; i < sk_X509_num(others.get()); ++i)
            out.material.chainDer << toDer(sk_X509_value(others.get(), i));
    if (key) {
        // The fallback above may have picked a certificate that does not belong to the key; such a
        // pair is refused here.
        if (X509_check_private_key(leaf.get(), key.get()) != 1)
            return invalid(QStringLiteral("a chave privada não corresponde ao certificado"));
        out.material.privateKeyDer = privateKeyToPkcs8Der(key.get());
        if (out.material.privateKeyDer.isEmpty())
            return invalid(takeOpenSslError());
        // Decoded from the bytes every user of the material sees.
        out.material.decoded = decodeKey(out.material.leafDer, out.material.privateKeyDer);
        if (!out.material.decoded)
            return invalid(takeOpenSslError());
    }
    // Clears values from an earlier use of `out`, since describeCertificate does not reset the
    // fields it leaves alone.
    out.info = CertInfo();
    QString why;
    if (!describeCertificate(out.material.leafDer, out.info, &why))
        return invalid(why);
    out.info.hasPrivateKey = !out.material.privateKeyDer.isEmpty();
    return Pkcs12Status::Ok;
}

} // namespace crypto_detail
