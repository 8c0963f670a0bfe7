#pragma once

// Mail over SMTP (libcurl): one MIME message per call, with a UTF-8 subject
// and body and files attached in base64.
//
// Transport security: port 465 speaks TLS from the start; any other port
// upgrades with STARTTLS whenever the server offers it. A password is never
// sent over a connection without TLS: when the server offers no STARTTLS the
// send fails, unless `permitirSemTls` is set (a local relay). The server's
// certificate is always verified, against the system's CA store plus the
// optional PEM file `arquivoRaizes` (the same trusted roots as HTTPS and FTP:
// a file that is there but cannot be read or holds no certificate fails the
// send as Falha::Tls).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

struct ServidorSmtp {
    QString host;
    int porta = 587;
    QString usuario;            // empty: no authentication
    QString senha;
    bool permitirSemTls = false;
    QString arquivoRaizes;      // extra trusted roots (PEM); empty or missing: the system store only
    std::chrono::milliseconds tempoConexao{std::chrono::seconds(15)};
    std::chrono::milliseconds tempoTotal{std::chrono::seconds(120)};
};

struct AnexoEmail {
    QString arquivo;            // path on disk
    QString nome;               // file name in the message; empty: the file's own name
};

struct MensagemEmail {
    QString remetente;          // address
    QString nomeRemetente;      // display name
    QStringList destinatarios;  // addresses
    QString assunto;
    QString corpo;              // lines separated by CR, LF or CR LF; sent with CR LF
    QList<AnexoEmail> anexos;   // in this order
};

struct ResultadoEmail {
    enum class Falha {
        Nenhuma,
        Mensagem,       // refused before connecting: an address, a missing or unreadable attachment
        Conexao,        // server not found, refused, time-out, connection lost
        SemTls,         // the server offers no STARTTLS and plain SMTP is not allowed
        Tls,            // TLS failed (certificate not trusted, handshake, roots file unusable)
        Autenticacao,   // user or password refused
        Recusa,         // sender, recipient or message refused by the server
    };
    bool ok = false;
    Falha falha = Falha::Nenhuma;
    QString erro;               // readable Portuguese cause, set when ok is false
};

// The addresses of an address-list text (separated by commas or semicolons),
// trimmed; empty pieces left out.
QStringList enderecosDaLista(const QString &lista);

// The message as it travels (CR LF lines), or an empty array and `erro` for
// an address that is not one, or an attachment that cannot be read.
QByteArray montarMensagemMime(const MensagemEmail &mensagem, QString *erro);

// Checks, builds and sends; blocks until the server answers or a time-out fires.
[[nodiscard]] ResultadoEmail enviarEmail(const ServidorSmtp &servidor, const MensagemEmail &mensagem);
