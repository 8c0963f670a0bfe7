#include "support/ftp/FtpServidorTeste.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

FtpServidorTeste::FtpServidorTeste(const QString &usuario, const QString &senha, int vidaSegundos,
                                   const QStringList &certificadoEChaveTls)
{
    QString script = qEnvironmentVariable("VO_FTP_SERVER");
    if (script.isEmpty())
        script = sourceDir() + QStringLiteral("/tests/support/ftp/ftp_server.py");
    m_cenario = m_trabalho.filePath(QStringLiteral("cenario.json"));
    m_log = m_trabalho.filePath(QStringLiteral("comandos.jsonl"));
    setCenario({});
    m_processo = std::make_unique<QProcess>();
    m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: another python3 first on PATH may not see python3-pyftpdlib.
    QStringList argumentos{script, QStringLiteral("--root"), m_raiz.path(), QStringLiteral("--user"), usuario,
                           QStringLiteral("--password"), senha, QStringLiteral("--scenario"), m_cenario,
                           QStringLiteral("--log"), m_log, QStringLiteral("--lifetime"), QString::number(vidaSegundos)};
    if (certificadoEChaveTls.size() == 2)
        argumentos << QStringLiteral("--tls-cert") << certificadoEChaveTls[0] << QStringLiteral("--tls-key")
                   << certificadoEChaveTls[1];
    m_processo->start(QStringLiteral("/usr/bin/python3"), argumentos);
    if (!m_processo->waitForStarted(10000)) {
        m_erro = QStringLiteral("could not start the FTP server: %1").arg(m_processo->errorString());
        return;
    }
    QByteArray saida;
    while (!saida.contains('\n')) {
        if (!m_processo->waitForReadyRead(20000)) {
            m_erro = QStringLiteral("the FTP server did not get ready (is python3-pyftpdlib installed?): %1")
                         .arg(QString::fromUtf8(saida));
            return;
        }
        saida += m_processo->readAllStandardOutput();
    }
    const QByteArray linha = saida.left(saida.indexOf('\n')).trimmed();
    if (!linha.startsWith("READY ")) {
        m_erro = QStringLiteral("unexpected start line: %1").arg(QString::fromUtf8(linha));
        return;
    }
    m_porta = linha.mid(6).toInt();
}

FtpServidorTeste::~FtpServidorTeste()
{
    if (m_processo && m_processo->state() != QProcess::NotRunning) {
        m_processo->terminate();
        if (!m_processo->waitForFinished(5000)) {
            m_processo->kill();
            m_processo->waitForFinished(5000);
        }
    }
    if (QFile::exists(m_log))
        keepArtifact(m_log, QStringLiteral("ftp-server"));
}

QString FtpServidorTeste::endereco() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_porta);
}

void FtpServidorTeste::publicar(const QString &caminho, const QByteArray &conteudo)
{
    const QString destino = m_raiz.filePath(caminho);
    QDir().mkpath(QFileInfo(destino).path());
    QFile f(destino);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(conteudo);
}

void FtpServidorTeste::setCenario(const QJsonObject &cenario)
{
    QSaveFile f(m_cenario);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(cenario).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

QList<QJsonObject> FtpServidorTeste::comandos() const
{
    QList<QJsonObject> lista;
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return lista;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (!linha.trimmed().isEmpty())
            lista << QJsonDocument::fromJson(linha).object();
    return lista;
}

int FtpServidorTeste::logins() const
{
    int n = 0;
    for (const QJsonObject &o : comandos())
        n += o.contains(QStringLiteral("login")) ? 1 : 0;
    return n;
}
