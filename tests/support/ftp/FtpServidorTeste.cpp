/*
 * Runs the Python FTP server as a child process and exchanges files with it. The scenario file
 * carries instructions to the server, the log brings back one JSON object per line, and publicar
 * places content in the served folder. Scenario and log live in a second temporary folder, so FTP
 * clients do not see them among the served files.
 */
#include "support/ftp/FtpServidorTeste.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FtpServidorTeste::FtpServidorTeste(const QString &usuario, const QString &senha, int vidaSegundos,
                                   const QStringList &certificadoEChaveTls)
{
    m_cenario = m_trabalho.filePath(QStringLiteral("cenario.json"));
    m_log = m_trabalho.filePath(QStringLiteral("comandos.jsonl"));
    // Writes an empty scenario first, so the file named in the arguments exists when the server
    // starts.
    setCenario({});
    QStringList argumentos{scriptServidor("VO_FTP_SERVER", QStringLiteral("tests/support/ftp/ftp_server.py")),
                           QStringLiteral("--root"),
                           m_raiz.path(),
                           QStringLiteral("--user"),
                           usuario,
                           QStringLiteral("--password"),
                           senha,
                           QStringLiteral("--scenario"),
                           m_cenario,
                           QStringLiteral("--log"),
                           m_log,
                           QStringLiteral("--lifetime"),
                           QString::number(vidaSegundos)};
    // TLS needs exactly two entries, the certificate and then the key. With a list of another size
    // the TLS arguments are left out.
    if (certificadoEChaveTls.size() == 2)
        argumentos << QStringLiteral("--tls-cert") << certificadoEChaveTls[0] << QStringLiteral("--tls-key")
                   << certificadoEChaveTls[1];
    m_servidor.iniciar(argumentos, QStringLiteral("the FTP server"), 20000,
                       QStringLiteral(" (is python3-pyftpdlib installed?)"));
}

FtpServidorTeste::~FtpServidorTeste()
{
    // Stops the server before the log is kept, so the copy is not taken while lines are still
    // being written.
    m_servidor.parar();
    if (QFile::exists(m_log))
        keepArtifact(m_log, QStringLiteral("ftp-server"));
}

QString FtpServidorTeste::endereco() const
{
    return QStringLiteral("127.0.0.1:%1").arg(porta());
}

void FtpServidorTeste::publicar(const QString &caminho, const QByteArray &conteudo)
{
    const QString destino = m_raiz.filePath(caminho);
    // Opening a file does not create its parent folders, so publishing "a/b.txt" needs "a" made
    // first.
    QDir().mkpath(QFileInfo(destino).path());
    QFile f(destino);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(conteudo);
}

void FtpServidorTeste::setCenario(const QJsonObject &cenario)
{
    gravarJson(m_cenario, cenario);
}

QList<QJsonObject> FtpServidorTeste::comandos() const
{
    return lerLinhasJson(m_log);
}

int FtpServidorTeste::logins() const
{
    int n = 0;
    // Counts entries that have a "login" key, whatever its value.
    for (const QJsonObject &o : comandos())
        n += o.contains(QStringLiteral("login")) ? 1 : 0;
    return n;
}
