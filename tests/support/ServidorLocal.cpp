#include "support/ServidorLocal.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

bool ServidorLocal::iniciar(const QStringList &argumentos, const QString &nome, int esperaMs, const QString &dica)
{
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo.start(QStringLiteral("/usr/bin/python3"), argumentos);
    if (!m_processo.waitForStarted(10000)) {
        m_erro = QStringLiteral("could not start %1: %2").arg(nome, m_processo.errorString());
        return false;
    }
    QByteArray saida;
    while (!saida.contains('\n')) {
        if (!m_processo.waitForReadyRead(esperaMs)) {
            m_erro = QStringLiteral("%1 did not get ready%2: %3").arg(nome, dica, QString::fromUtf8(saida));
            return false;
        }
        saida += m_processo.readAllStandardOutput();
    }
    const QByteArray linha = saida.left(saida.indexOf('\n')).trimmed();
    if (!linha.startsWith("READY ")) {
        m_erro = QStringLiteral("unexpected start line: %1").arg(QString::fromUtf8(linha));
        return false;
    }
    m_porta = linha.mid(6).toInt();
    return true;
}

void ServidorLocal::parar()
{
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.terminate();
        if (!m_processo.waitForFinished(5000)) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }
}

QString scriptServidor(const char *variavel, const QString &relativo)
{
    const QString script = qEnvironmentVariable(variavel);
    return script.isEmpty() ? sourceDir() + QLatin1Char('/') + relativo : script;
}

QList<QJsonObject> lerLinhasJson(const QString &caminho)
{
    QList<QJsonObject> lista;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return lista;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (!linha.trimmed().isEmpty())
            lista.append(QJsonDocument::fromJson(linha).object());
    return lista;
}

void gravarJson(const QString &caminho, const QJsonObject &objeto)
{
    QSaveFile f(caminho);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(objeto).toJson(QJsonDocument::Compact));
        f.commit();
    }
}
