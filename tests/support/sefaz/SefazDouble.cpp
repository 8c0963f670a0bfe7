#include "support/sefaz/SefazDouble.h"

#include "support/LimiteEspera.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

SefazDouble::SefazDouble(int lifetimeSeconds)
{
    const QString pki = pkiDir();
    // Without the server certificate the constructor ends here with the reason in error().
    // m_scenario and m_log stay empty, which the destructor relies on.
    if (!QFile::exists(pki + QStringLiteral("/servidor/server.crt"))) {
        m_servidor.setErro(QStringLiteral("test certificates missing in %1 (run the sefaz_pki fixture)").arg(pki));
        return;
    }
    m_scenario = m_dir.filePath(QStringLiteral("scenario.json"));
    m_log = m_dir.filePath(QStringLiteral("exchanges.jsonl"));
    gravarJson(m_scenario, {});
    // The double ends itself after its lifetime, in case the test never stops it.
    QStringList args{scriptServidor("VO_SEFAZ_DOUBLE", QStringLiteral("tests/support/sefaz/sefaz_double.py")),
                     QStringLiteral("--certs"),
                     pki + QStringLiteral("/servidor"),
                     QStringLiteral("--scenario"),
                     m_scenario,
                     QStringLiteral("--log"),
                     m_log,
                     QStringLiteral("--lifetime"),
                     QString::number(limiteDeEspera(lifetimeSeconds * 1000) / 1000)};
    const QString schemas = sharedPath(QStringLiteral("schemas"));
    // The schemas folder is optional; when sharedPath finds none, the argument is left out.
    if (!schemas.isEmpty())
        args << QStringLiteral("--schemas") << schemas;
    m_servidor.iniciar(args, QStringLiteral("the double"), 20000);
}

SefazDouble::~SefazDouble()
{
    m_servidor.parar();
    // An empty path means the constructor returned before naming a log, so there is nothing to
    // keep.
    if (!m_log.isEmpty())
        keepArtifact(m_log, QStringLiteral("sefaz-double"));
}

QString SefazDouble::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

QString SefazDouble::url(const QString &group, int environment, const QString &service) const
{
    return QStringLiteral("%1/%2/%3/%4").arg(baseUrl(), group).arg(environment).arg(service);
}

void SefazDouble::installFor(const QString &programFolder) const
{
    // baseUrl() contains the port, so the double must have started before this call. The variable
    // is set for the whole process.
    qputenv("VO_WS_ENDERECO_BASE", baseUrl().toUtf8());
    const QString target = programFolder + QStringLiteral("/raizes_icp_brasil.pem");
    // QFile::copy does not overwrite, so an existing roots file is removed first and its content
    // is replaced, not extended.
    QFile::remove(target);
    QFile::copy(serverCa(), target);
}

void SefazDouble::setScenario(const QJsonObject &scenario)
{
    gravarJson(m_scenario, scenario);
}

void SefazDouble::queue(const QString &service, const QJsonObject &outcome)
{
    // Reads the current scenario back and adds to it, so queues of other services survive. A
    // service without a list starts with an empty one: queueing a and then b for "s" gives {"s":
    // [a, b]}.
    QJsonObject s = QJsonDocument::fromJson(readAll(m_scenario)).object();
    QJsonArray list = s.value(service).toArray();
    list.append(outcome);
    s.insert(service, list);
    gravarJson(m_scenario, s);
}

void SefazDouble::detectDuplicates(const QString &session)
{
    // Adds one key beside the queued outcomes. A later setScenario writes a whole new file and so
    // drops it.
    QJsonObject s = QJsonDocument::fromJson(readAll(m_scenario)).object();
    s.insert(QStringLiteral("duplicidade"), session);
    gravarJson(m_scenario, s);
}

QList<QJsonObject> SefazDouble::exchanges() const
{
    return lerLinhasJson(m_log);
}

QJsonObject SefazDouble::lastExchange() const
{
    const QList<QJsonObject> all = exchanges();
    // An empty log gives an empty object, since last() must not be called on an empty list.
    return all.isEmpty() ? QJsonObject() : all.last();
}

QString SefazDouble::pkiDir()
{
    const QString pki = qEnvironmentVariable("VO_SEFAZ_PKI");
    // An unset or empty variable falls back to a fixed folder under the system's temporary path.
    return pki.isEmpty() ? QDir::tempPath() + QStringLiteral("/vo-sefaz-pki") : pki;
}

QString SefazDouble::serverCa()
{
    return pkiDir() + QStringLiteral("/servidor/ca.crt");
}
QString SefazDouble::clientCertPem()
{
    return pkiDir() + QStringLiteral("/clientes/pem/a.crt");
}
QString SefazDouble::clientKeyPem()
{
    return pkiDir() + QStringLiteral("/clientes/pem/a.key");
}
QString SefazDouble::clientP12Dir()
{
    return pkiDir() + QStringLiteral("/clientes/p12");
}
QString SefazDouble::strangerCertPem()
{
    return pkiDir() + QStringLiteral("/outro/outro.crt");
}
QString SefazDouble::strangerKeyPem()
{
    return pkiDir() + QStringLiteral("/outro/outro.key");
}
