#pragma once

#include "support/ServidorLocal.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The local SMTP sink (smtp_sink.py, Debian's python3-aiosmtpd) for one test:
// started on a free port of 127.0.0.1 by the constructor, stopped by stop()
// or the destructor, and bounded in time by itself in any case. Every message
// it receives is kept as an .eml file, and every AUTH and message is logged
// with whether the session was inside TLS at that moment.
class SmtpSink {
public:
    struct Opcoes {
        bool starttls = false; // offer STARTTLS with the test PKI's server certificate
        QString usuario;       // empty: no AUTH
        QString senha;
        bool authSemTls = false; // offer AUTH also outside TLS
        int lifetimeSeconds = 240;
        // Hostile servers (see smtp_sink.py): the answer to every message,
        // no answer to it, no greeting at all, a size limit (SIZE).
        QString respostaDados;
        bool mudoAposDados = false;
        bool mudoNaSaudacao = false;
        qint64 tamanhoMaximo = 0;
    };
    explicit SmtpSink(const Opcoes &opcoes);
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    bool started() const { return m_servidor.porta() > 0; }
    QString error() const { return m_servidor.erro(); }
    int port() const { return m_servidor.porta(); }
    void stop() { m_servidor.parar(); }

    // The events logged so far ("auth" and "message"), oldest first.
    QList<QJsonObject> events() const;
    QList<QJsonObject> messages() const;
    // The bytes of a received message (the "file" of its event).
    QByteArray message(const QJsonObject &event) const;
    // Copies every received message into $NFE_TEST_ARTIFACTS/<subfolder>/<prefix>-<n>.eml.
    void keepMessages(const QString &subfolder, const QString &prefix) const;

    // The PEM of the CA that signed the sink's certificate (the test PKI's).
    static QString caFile();

private:
    QTemporaryDir m_dir;
    ServidorLocal m_servidor;
};
