#include "support/smtp/SmtpSink.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

QString envOr(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QString pki()
{
    return envOr("VO_SEFAZ_PKI", QDir::tempPath() + QStringLiteral("/vo-sefaz-pki"));
}

} // namespace

SmtpSink::SmtpSink(const Opcoes &o)
{
    const QString script = envOr("VO_SMTP_SINK", sourceDir() + QStringLiteral("/tests/support/smtp/smtp_sink.py"));
    QStringList args{script, QStringLiteral("--out"), m_dir.filePath(QStringLiteral("caixa")),
                     QStringLiteral("--lifetime"), QString::number(o.lifetimeSeconds)};
    if (o.starttls) {
        const QString certs = pki() + QStringLiteral("/servidor");
        if (!QFile::exists(certs + QStringLiteral("/server.crt"))) {
            m_error = QStringLiteral("test certificates missing in %1 (run the sefaz_pki fixture)").arg(certs);
            return;
        }
        args << QStringLiteral("--certs") << certs;
    }
    if (!o.usuario.isEmpty())
        args << QStringLiteral("--user") << o.usuario << QStringLiteral("--password") << o.senha;
    if (o.authSemTls)
        args << QStringLiteral("--auth-plain");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: another python3 first on PATH may not see python3-aiosmtpd.
    m_process->start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("could not start the SMTP sink: %1").arg(m_process->errorString());
        return;
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!m_process->waitForReadyRead(30000)) {
            m_error = QStringLiteral("the SMTP sink did not get ready (python3-aiosmtpd installed?): %1")
                          .arg(QString::fromUtf8(out));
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

SmtpSink::~SmtpSink()
{
    stop();
}

void SmtpSink::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QList<QJsonObject> SmtpSink::events() const
{
    QList<QJsonObject> result;
    QFile f(m_dir.filePath(QStringLiteral("caixa/log.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

QList<QJsonObject> SmtpSink::messages() const
{
    QList<QJsonObject> result;
    for (const QJsonObject &e : events())
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("message"))
            result.append(e);
    return result;
}

QByteArray SmtpSink::message(const QJsonObject &event) const
{
    return readAll(m_dir.filePath(QStringLiteral("caixa/") + event.value(QStringLiteral("file")).toString()));
}

void SmtpSink::keepMessages(const QString &subfolder, const QString &prefix) const
{
    const QString destino = qEnvironmentVariable("NFE_TEST_ARTIFACTS");
    if (destino.isEmpty())
        return;
    for (const QJsonObject &e : messages()) {
        const QString origem = m_dir.filePath(QStringLiteral("caixa/") + e.value(QStringLiteral("file")).toString());
        const QString pasta = destino + QLatin1Char('/') + subfolder;
        QDir().mkpath(pasta);
        const QString alvo = pasta + QLatin1Char('/') + prefix + QLatin1Char('-') + e.value(QStringLiteral("file")).toString();
        QFile::remove(alvo);
        QFile::copy(origem, alvo);
    }
}

QString SmtpSink::caFile()
{
    return pki() + QStringLiteral("/servidor/ca.crt");
}
