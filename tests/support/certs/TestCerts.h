#pragma once

#include "platform/crypto/XmlSigner.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The certificates made by make-test-certs.sh (see its header for the list).
QString testCertsDir();
QString testPkcs12(const QString &name); // <dir>/p12/<name>
QString testPem(const QString &name);    // <dir>/pem/<name>
inline const char *testCertPassword()
{
    return "1234";
}
// Small hand-written documents to sign: nfe.xml, evento-canc.xml, evento-cce.xml, inut.xml.
QString signingDocument(const QString &name);
// What the program signs: NFe/infNFe, evento/infEvento and inutNFe/infInut in
// the NF-e namespace, with the Id forms of the layout.
const std::vector<SignedElementKind> &signedDocumentKinds();
// Signs `file` in place with the first certificate of the store CertStore
// opens (a TestCertStore's); false with the reason in `error` when it cannot.
bool signWithFirstCertificate(const QString &file, QString *error);

// A certificate store folder for one test. It holds copies of chosen files of
// p12/ and is what CertStore opens by default (VO_CERT_DIR) while it lives;
// the run's password memory is cleared on both ends so tests do not see each
// other's passwords.
class TestCertStore {
public:
    explicit TestCertStore(const QStringList &files = {});
    ~TestCertStore();
    TestCertStore(const TestCertStore &) = delete;
    TestCertStore &operator=(const TestCertStore &) = delete;

    // Copies p12/<source> into the store as `asName` (default: the same name).
    void add(const QString &source, const QString &asName = QString());
    void remove(const QString &name);
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Independent checks of a signed file with the xmlsec1 command line: the test
// root as trust anchor, the intermediate as untrusted, and the Id attributes of
// the NF-e signed elements registered. `output` holds what xmlsec1 printed.
struct Xmlsec1Check {
    bool ok = false;
    QString output;
};
Xmlsec1Check xmlsec1Verify(const QString &file);
// ../shared/tools/verify_sig.sh on `file`: "OK" or "FAIL(...)"; empty when the
// script is not available.
QString verifySigScript(const QString &file);
