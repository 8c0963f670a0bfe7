#pragma once

#include "platform/crypto/CertMaterial.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the store knows of one of its certificates (one PKCS#12 file).
struct CertInfo {
    QString fileName;      // name inside the store folder
    bool readable = false; // false: the fields below are empty and `error` says why
    QString error;

    QByteArray serial; // serialNumber content bytes as the certificate holds them (DER)
    QString subjectCommonName;
    QString subjectOrganization;
    // The company's CNPJ (14 digits) when the certificate carries one
    // (ICP-Brasil other name 2.16.76.1.3.3, else the common name's ending
    // ":<14 digits>"); empty otherwise.
    QString cnpj;
    QString issuerCommonName;
    QString issuerOrganization;
    QDateTime validFrom; // UTC
    QDateTime validTo;   // UTC (notAfter)
    bool hasPrivateKey = false;
    QByteArray sha1; // fingerprints of the leaf's DER bytes
    QByteArray sha256;

    // The CNPJ's base, its first 8 digits (the company, whatever the branch);
    // empty when the certificate carries no CNPJ.
    QString cnpjBase() const { return cnpj.left(8); }
    // Upper-case hexadecimal SHA-256 fingerprint, no separators (64 characters).
    QString sha256Hex() const { return QString::fromLatin1(sha256.toHex().toUpper()); }
    // Whether `now` lies past notAfter (both compared in UTC).
    bool expiredAt(const QDateTime &now) const { return readable && now.toUTC() > validTo; }
};

// The user's personal certificate store: a folder of PKCS#12 files (".pfx",
// ".p12", any letter case), one certificate per file.
//
// Positions: the files are enumerated when the store is constructed, ordered
// by file name (plain code-unit order, so the order never depends on the
// locale). A position is an index into that list and means the same file for
// the lifetime of the object; every CertStore over the same folder contents
// gives the same positions, so the picker, the signer and the TLS client agree.
// Files that cannot be read keep their position (with `readable` false).
//
// Passwords: the empty password is tried first; otherwise the user is asked
// once per file and object through dialogs().askPassword. A password that
// opens a file is kept in memory for the rest of the run (keyed by the file's
// contents), never written anywhere; a wrong or cancelled password is not
// asked again by the same object.
//
// A file read once is not read again in the same run while it stays the same
// file (device, inode, size and modification time): its description and its
// decoded material are kept in memory with the password, never written
// anywhere, and forgotten with the passwords.
//
// Not thread-safe per object; the run-wide password memory is.
class CertStore {
public:
    // $VO_CERT_DIR when set, else "<user data folder>/Vo-DUv/certificados".
    static QString defaultFolder();

    explicit CertStore(const QString &folder = defaultFolder());
    ~CertStore();
    CertStore(const CertStore &) = delete;
    CertStore &operator=(const CertStore &) = delete;

    QString folder() const;
    int count() const;
    QString filePath(int position) const; // empty when out of range

    // Reads the file at `position` on first use (may ask its password).
    // Out of range: a CertInfo with `readable` false.
    const CertInfo &info(int position);
    // info() of every position, in order.
    QList<CertInfo> list();

    // The leaf, its chain and its private key, for signing and TLS client
    // authentication. nullopt (and `error`) when the file cannot be read or
    // holds no private key.
    [[nodiscard]] std::optional<CertMaterial> material(int position, QString *error = nullptr);

    // Off: a file that the empty password (or one remembered in this run)
    // does not open is left unread, with its `error`, instead of asking the
    // user: for work done ahead of the user's command. On by default.
    void setAskPassword(bool ask);

    // Forgets every password, and every certificate read, kept for this run.
    static void forgetPasswords();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
