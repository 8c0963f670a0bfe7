#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// One of the local servers the tests start (the tax-authority double, the
// SMTP sink, the FTP server): a Python script run by Debian's /usr/bin/python3
// (another python3 first on PATH may not see the Debian modules the scripts
// use) that prints "READY <port>" once it listens on 127.0.0.1. Stopped by
// parar() or the destructor.
class ServidorLocal {
public:
    ServidorLocal() = default;
    ~ServidorLocal() { parar(); }
    ServidorLocal(const ServidorLocal &) = delete;
    ServidorLocal &operator=(const ServidorLocal &) = delete;

    // Starts the script (the first of `argumentos`) and waits up to
    // `esperaMs` for its start line. On failure erro() tells why: `nome`
    // names the server in that text ("the double") and `dica` follows
    // "did not get ready" (" (is python3-pyftpdlib installed?)").
    bool iniciar(const QStringList &argumentos, const QString &nome, int esperaMs, const QString &dica = {});
    void parar();

    bool rodando() const { return m_processo.state() != QProcess::NotRunning; }
    int porta() const { return m_porta; }
    QString erro() const { return m_erro; }
    void setErro(const QString &erro) { m_erro = erro; }

private:
    QProcess m_processo;
    int m_porta = 0;
    QString m_erro;
};

// The script of a local server: $<variavel> when set, otherwise `relativo`
// below the project's source folder.
QString scriptServidor(const char *variavel, const QString &relativo);

// The objects of a file of one JSON object per line (none when the file is missing).
QList<QJsonObject> lerLinhasJson(const QString &caminho);
// Replaces `caminho` with `objeto` (compact JSON) in one step.
void gravarJson(const QString &caminho, const QJsonObject &objeto);
