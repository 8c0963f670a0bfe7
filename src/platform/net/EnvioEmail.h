#pragma once

// Mail over SMTP (libcurl): one MIME message per call, with a UTF-8 subject
// and body and files attached in base64. Attachments are read from their
// files block by block while the message travels, never held whole.
//
// Time: the connection must be made within `tempoConexao`, and the whole
// exchange (greeting, commands, the message, the server's final answer) ends
// within `tempoTotal`, failing as Falha::Conexao when it does not.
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
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

struct ServidorSmtp {
    QString host;
    int porta = 587;
    QString usuario; // empty: no authentication
    QString senha;
    bool permitirSemTls = false;
    QString arquivoRaizes; // extra trusted roots (PEM); empty or missing: the system store only
    std::chrono::milliseconds tempoConexao{std::chrono::seconds(15)};
    std::chrono::milliseconds tempoTotal{std::chrono::seconds(120)};
};

struct AnexoEmail {
    QString arquivo; // path on disk
    QString nome;    // file name in the message; empty: the file's own name
};

struct MensagemEmail {
    QString remetente;         // address
    QString nomeRemetente;     // display name
    QStringList destinatarios; // addresses
    QString assunto;
    QString corpo;            // lines separated by CR, LF or CR LF; sent with CR LF
    QList<AnexoEmail> anexos; // in this order
};

struct ResultadoEmail {
    enum class Falha {
        Nenhuma,
        Mensagem,     // refused before connecting: an address, a missing or unreadable attachment
        Conexao,      // server not found, refused, time-out, connection lost
        SemTls,       // the server offers no STARTTLS and plain SMTP is not allowed
        Tls,          // TLS failed (certificate not trusted, handshake, roots file unusable)
        Autenticacao, // user or password refused
        Recusa,       // sender, recipient or message refused by the server (its code and text in `detalhe`)
        // The whole message went to the server, which did not confirm it (it
        // went silent or dropped the connection after the final "."): it may
        // have been delivered.
        SemConfirmacao,
        Cancelado, // stopped at the caller's request before the message went whole
    };
    bool ok = false;
    Falha falha = Falha::Nenhuma;
    QString erro;    // readable Portuguese cause and what to do, set when ok is false
    QString detalhe; // curl's or the server's own text of the failure; may be empty
    // Whether the message may have reached the server: false for every
    // failure but SemConfirmacao.
    bool talvezEntregue() const { return falha == Falha::SemConfirmacao; }
};

// The addresses of an address-list text (separated by commas or semicolons),
// trimmed; empty pieces left out.
QStringList enderecosDaLista(const QString &lista);

// The message as it travels (CR LF lines), produced block by block: the
// headers and the body at once, each attachment read from its file and
// encoded as the reader asks for it.
class MensagemMime {
public:
    // Checks the addresses and opens every attachment; null and `erro` for
    // an address that is not one or an attachment missing or unreadable.
    static std::unique_ptr<MensagemMime> montar(const MensagemEmail &mensagem, QString *erro);
    ~MensagemMime();
    MensagemMime(const MensagemMime &) = delete;
    MensagemMime &operator=(const MensagemMime &) = delete;

    // The size of the whole message in bytes, known before it is read.
    qint64 tamanho() const { return m_tamanho; }
    // Copies up to `maximo` bytes of the message into `destino`: the count,
    // 0 at its end, -1 when an attachment could not be read as it was when
    // the message was made (then erro()).
    qint64 ler(char *destino, qint64 maximo);
    QString erro() const { return m_erro; }

private:
    struct Parte;
    MensagemMime() = default;
    bool encherPendente();

    std::vector<Parte> m_partes;
    size_t m_atual = 0;
    QByteArray m_pendente;
    qsizetype m_posicao = 0;
    qint64 m_tamanho = 0;
    QString m_erro;
};

// What MensagemMime::montar checks (addresses, attachments there and
// readable), without reading the attachments: true, or false and `erro`.
bool conferirMensagem(const MensagemEmail &mensagem, QString *erro);

// Checks, builds and sends; blocks until the server answers, a time-out
// fires or `cancelar` (when given, read from any thread) is set: the transfer
// then stops within about a second, as Falha::Cancelado, or as
// Falha::SemConfirmacao when the whole message had already gone.
[[nodiscard]] ResultadoEmail enviarEmail(const ServidorSmtp &servidor, const MensagemEmail &mensagem,
                                         const std::atomic<bool> *cancelar = nullptr);
