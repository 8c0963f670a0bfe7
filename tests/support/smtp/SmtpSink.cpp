/*
 * Turns the chosen options into command-line arguments for the Python SMTP sink and starts it as a
 * child process. The sink writes its mail and a log of JSON lines into the folder "caixa". events
 * reads that log, messages filters it, and message and keepMessages use the "file" entry of an
 * event to find the stored mail.
 */
#include "support/smtp/SmtpSink.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

namespace {

// Uses the same variable and fallback folder as SefazDouble::pkiDir; the two must agree, because
// both look for the certificates made by one fixture.
QString pki()
{
    const QString pasta = qEnvironmentVariable("VO_SEFAZ_PKI");
    return pasta.isEmpty() ? QDir::tempPath() + QStringLiteral("/vo-sefaz-pki") : pasta;
}

} // namespace

SmtpSink::SmtpSink(const Opcoes &o)
{
    QStringList args{scriptServidor("VO_SMTP_SINK", QStringLiteral("tests/support/smtp/smtp_sink.py")),
                     QStringLiteral("--out"), m_dir.filePath(QStringLiteral("caixa")), QStringLiteral("--lifetime"),
                     QString::number(o.lifetimeSeconds)};
    if (o.starttls) {
        const QString certs = pki() + QStringLiteral("/servidor");
        // The certificate matters only for STARTTLS. If it is missing, the sink is not started and
        // error() holds the reason.
        if (!QFile::exists(certs + QStringLiteral("/server.crt"))) {
            m_servidor.setErro(
                QStringLiteral("test certificates missing in %1 (run the sefaz_pki fixture)").arg(certs));
            return;
        }
        args << QStringLiteral("--certs") << certs;
    }
    // The password is passed only together with a user name; alone it has no effect.
    if (!o.usuario.isEmpty())
        args << QStringLiteral("--user") << o.usuario << QStringLiteral("--password") << o.senha;
    if (o.authSemTls)
        args << QStringLiteral("--auth-plain");
    if (!o.respostaDados.isEmpty())
        args << QStringLiteral("--reply-data") << o.respostaDados;
    if (o.mudoAposDados)
        args << QStringLiteral("--silent-after-data");
    if (o.mudoNaSaudacao)
        args << QStringLiteral("--silent-greeting");
    // Zero, the default, leaves the size limit out of the arguments.
    if (o.tamanhoMaximo > 0)
        args << QStringLiteral("--size-limit") << QString::number(o.tamanhoMaximo);
    m_servidor.iniciar(args, QStringLiteral("the SMTP sink"), 30000, QStringLiteral(" (python3-aiosmtpd installed?)"));
}

QList<QJsonObject> SmtpSink::events() const
{
    // Reads the log again on each call, so a later call also sees events written in the meantime.
    return lerLinhasJson(m_dir.filePath(QStringLiteral("caixa/log.jsonl")));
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
    // Without an artifacts folder in the environment, nothing is copied.
    if (destino.isEmpty())
        return;
    for (const QJsonObject &e : messages()) {
        const QString origem = m_dir.filePath(QStringLiteral("caixa/") + e.value(QStringLiteral("file")).toString());
        const QString pasta = destino + QLatin1Char('/') + subfolder;
        QDir().mkpath(pasta);
        const QString alvo =
            pasta + QLatin1Char('/') + prefix + QLatin1Char('-') + e.value(QStringLiteral("file")).toString();
        // QFile::copy does not overwrite, so a file from an earlier run is removed first. With
        // subfolder "s", prefix "p" and the event file "1.eml", the target is s/p-1.eml below the
        // artifacts folder.
        QFile::remove(alvo);
        QFile::copy(origem, alvo);
    }
}

// Static, so a client can be given the CA before a sink exists.
QString SmtpSink::caFile()
{
    return pki() + QStringLiteral("/servidor/ca.crt");
}
