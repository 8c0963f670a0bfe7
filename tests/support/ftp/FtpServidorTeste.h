#pragma once

#include "support/ServidorLocal.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The local FTP server of the update tests (ftp_server.py over Debian's
// python3-pyftpdlib): started on a free port of 127.0.0.1 by the constructor,
// serving the folder `raiz()` to one account, stopped by the destructor and
// bounded in time by itself in any case. Given a certificate and key (PEM
// files), it requires explicit TLS on both channels.
class FtpServidorTeste {
public:
    explicit FtpServidorTeste(const QString &usuario = QStringLiteral("atualiza"),
                              const QString &senha = QStringLiteral("segredo"), int vidaSegundos = 240,
                              const QStringList &certificadoEChaveTls = {});
    ~FtpServidorTeste();
    FtpServidorTeste(const FtpServidorTeste &) = delete;
    FtpServidorTeste &operator=(const FtpServidorTeste &) = delete;

    bool iniciado() const { return m_servidor.porta() > 0; }
    bool rodando() const { return m_servidor.rodando(); }
    QString erro() const { return m_servidor.erro(); }
    int porta() const { return m_servidor.porta(); }
    QString endereco() const; // "127.0.0.1:<port>"
    QString raiz() const { return m_raiz.path(); }

    // Writes a file below the served folder (folders made as needed).
    void publicar(const QString &caminho, const QByteArray &conteudo);
    // The misbehaviour scenario (see ftp_server.py).
    void setCenario(const QJsonObject &cenario);
    // Every command received so far, oldest first, and the logins among them.
    QList<QJsonObject> comandos() const;
    int logins() const;

private:
    QTemporaryDir m_raiz;
    QTemporaryDir m_trabalho;
    ServidorLocal m_servidor;
    QString m_cenario;
    QString m_log;
};
