#include "support/sefaz/SefazDouble.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

QString envOr(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void writeJson(const QString &path, const QJsonObject &o)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

} // namespace

SefazDouble::SefazDouble(int lifetimeSeconds)
{
    const QString script = envOr("VO_SEFAZ_DOUBLE", sourceDir() + QStringLiteral("/tests/support/sefaz/sefaz_double.py"));
    const QString pki = pkiDir();
    if (!QFile::exists(pki + QStringLiteral("/servidor/server.crt"))) {
        m_error = QStringLiteral("test certificates missing in %1 (run the sefaz_pki fixture)").arg(pki);
        return;
    }
    m_scenario = m_dir.filePath(QStringLiteral("scenario.json"));
    m_log = m_dir.filePath(QStringLiteral("exchanges.jsonl"));
    writeJson(m_scenario, {});
    QStringList args{script,
                     QStringLiteral("--certs"), pki + QStringLiteral("/servidor"),
                     QStringLiteral("--scenario"), m_scenario,
                     QStringLiteral("--log"), m_log,
                     QStringLiteral("--lifetime"), QString::number(lifetimeSeconds)};
    const QString schemas = sharedPath(QStringLiteral("schemas"));
    if (!schemas.isEmpty())
        args << QStringLiteral("--schemas") << schemas;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: another python3 first on PATH may not see python3-lxml/xmlsec.
    m_process->start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("could not start the double: %1").arg(m_process->errorString());
        return;
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!m_process->waitForReadyRead(20000)) {
            m_error = QStringLiteral("the double did not get ready: %1").arg(QString::fromUtf8(out));
            return;
        }
        out += m_process->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("READY ")) {
        m_error = QStringLiteral("unexpected start line: %1").arg(QString::fromUtf8(line));
        return;
    }
    m_port = line.mid(6).toInt();
}

SefazDouble::~SefazDouble()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    if (!m_log.isEmpty())
        keepArtifact(m_log, QStringLiteral("sefaz-double"));
}

QString SefazDouble::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString SefazDouble::url(const QString &group, int environment, const QString &service) const
{
    return QStringLiteral("%1/%2/%3/%4").arg(baseUrl(), group).arg(environment).arg(service);
}

void SefazDouble::installFor(const QString &programFolder) const
{
    qputenv("VO_WS_ENDERECO_BASE", baseUrl().toUtf8());
    const QString target = programFolder + QStringLiteral("/raizes_icp_brasil.pem");
    QFile::remove(target);
    QFile::copy(serverCa(), target);
}

void SefazDouble::setScenario(const QJsonObject &scenario)
{
    writeJson(m_scenario, scenario);
}

void SefazDouble::queue(const QString &service, const QJsonObject &outcome)
{
    QJsonObject s = readJson(m_scenario);
    QJsonArray list = s.value(service).toArray();
    list.append(outcome);
    s.insert(service, list);
    writeJson(m_scenario, s);
}

QList<QJsonObject> SefazDouble::exchanges() const
{
    QList<QJsonObject> result;
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

QJsonObject SefazDouble::lastExchange() const
{
    const QList<QJsonObject> all = exchanges();
    return all.isEmpty() ? QJsonObject() : all.last();
}

QString SefazDouble::pkiDir()
{
    return envOr("VO_SEFAZ_PKI", QDir::tempPath() + QStringLiteral("/vo-sefaz-pki"));
}

QString SefazDouble::serverCa() { return pkiDir() + QStringLiteral("/servidor/ca.crt"); }
QString SefazDouble::clientCertPem() { return pkiDir() + QStringLiteral("/clientes/pem/a.crt"); }
QString SefazDouble::clientKeyPem() { return pkiDir() + QStringLiteral("/clientes/pem/a.key"); }
QString SefazDouble::clientP12Dir() { return pkiDir() + QStringLiteral("/clientes/p12"); }
QString SefazDouble::strangerCertPem() { return pkiDir() + QStringLiteral("/outro/outro.crt"); }
QString SefazDouble::strangerKeyPem() { return pkiDir() + QStringLiteral("/outro/outro.key"); }
