#include "support/certs/TestCerts.h"

#include "platform/crypto/CertStore.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>

QString testCertsDir()
{
    return QStringLiteral(VO_TEST_CERTS_DIR);
}

QString testPkcs12(const QString &name)
{
    return testCertsDir() + QStringLiteral("/p12/") + name;
}

QString signingDocument(const QString &name)
{
    return QStringLiteral(VO_TEST_DOCUMENTS_DIR "/") + name;
}

const std::vector<SignedElementKind> &signedDocumentKinds()
{
    static const QByteArray ns("http://www.portalfiscal.inf.br/nfe");
    static const std::vector<SignedElementKind> kinds{
        {QByteArray("NFe"), QByteArray("infNFe"), ns, QStringLiteral("NFe[0-9]{44}")},
        {QByteArray("evento"), QByteArray("infEvento"), ns, QStringLiteral("ID[0-9]{52}")},
        {QByteArray("inutNFe"), QByteArray("infInut"), ns, QStringLiteral("ID[0-9]{41}")},
    };
    return kinds;
}

bool signWithFirstCertificate(const QString &file, QString *error)
{
    CertStore certs;
    const auto key = certs.material(0, error);
    if (!key)
        return false;
    XmlSigner signer;
    if (signer.load(file) && signer.selectElement(signedDocumentKinds()) && signer.sign(*key) && signer.save(file))
        return true;
    *error = signer.error();
    return false;
}

QString testPem(const QString &name)
{
    return testCertsDir() + QStringLiteral("/pem/") + name;
}

TestCertStore::TestCertStore(const QStringList &files)
{
    m_hadPrevious = qEnvironmentVariableIsSet("VO_CERT_DIR");
    m_previous = qgetenv("VO_CERT_DIR");
    qputenv("VO_CERT_DIR", QFile::encodeName(m_dir.path()));
    CertStore::forgetPasswords();
    for (const QString &f : files)
        add(f);
}

TestCertStore::~TestCertStore()
{
    if (m_hadPrevious)
        qputenv("VO_CERT_DIR", m_previous);
    else
        qunsetenv("VO_CERT_DIR");
    CertStore::forgetPasswords();
}

void TestCertStore::add(const QString &source, const QString &asName)
{
    const QString target = m_dir.filePath(asName.isEmpty() ? source : asName);
    QFile::remove(target);
    if (!QFile::copy(testPkcs12(source), target))
        qFatal("test certificate %s is missing (make-test-certs.sh did not run?)", qPrintable(source));
}

void TestCertStore::remove(const QString &name)
{
    QFile::remove(m_dir.filePath(name));
}

Xmlsec1Check xmlsec1Verify(const QString &file)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe:");
    QStringList args{QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), testPem(QStringLiteral("root.crt")),
                     QStringLiteral("--untrusted-pem"), testPem(QStringLiteral("inter.crt"))};
    for (const char *e : {"infNFe", "infEvento", "infInut", "infCanc"})
        args << QStringLiteral("--id-attr:Id") << ns + QLatin1String(e);
    args << file;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), args);
    Xmlsec1Check r;
    if (!p.waitForFinished(60000)) {
        r.output = QStringLiteral("xmlsec1 did not run: ") + p.errorString();
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           r.output.split(QLatin1Char('\n')).contains(QStringLiteral("OK"));
    return r;
}

QString verifySigScript(const QString &file)
{
    const QString script = sharedPath(QStringLiteral("tools/verify_sig.sh"));
    if (script.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("sh"), {script, file});
    if (!p.waitForFinished(60000))
        return QStringLiteral("FAIL(verify_sig.sh did not run)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
