#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// One SOAP 1.2 post over HTTPS. The server is always verified, against the
// system's CA store plus the certificates of the optional PEM file
// `arquivoRaizesExtras()` beside the program (the ICP-Brasil roots, which the
// system store does not carry). Every post has a connect and a total time-out.
//
// Failure (connection, TLS, time-out, HTTP status 300 or above other than 500,
// an HTML or plain-text answer, an answer above the size limit) comes back as
// `ok == false` with a readable Portuguese `erro` and, apart, the library's or
// the server's own text in `detalhe`; nothing throws. A status 500 (SOAP
// fault) is an answer like any other: its body is returned.

// Client certificate and private key in memory, as PEM. The leaf certificate
// comes first; further certificates of the chain may follow it.
struct CertificadoCliente {
    QByteArray certificadoPem;
    QByteArray chavePrivadaPem;
    bool vazio() const { return certificadoPem.isEmpty() || chavePrivadaPem.isEmpty(); }
};

struct ProxyHttp {
    QString endereco; // host:port or URL
    QString usuario;  // empty: no proxy authentication
    QString senha;
};

struct PedidoSoap {
    QString url;      // https only
    QString acaoSoap; // sent in the SOAPAction header
    QByteArray corpo; // sent as it stands
    std::optional<CertificadoCliente> certificado;
    std::optional<ProxyHttp> proxy;
    std::chrono::milliseconds tempoConexao{std::chrono::seconds(20)};
    std::chrono::milliseconds tempoTotal{std::chrono::seconds(120)};
    qint64 tamanhoMaximoResposta = 32 * 1024 * 1024;
    // Extra trusted roots; empty means `arquivoRaizesExtras()` beside the
    // program. A missing file is no error: only the system store is used then.
    QString arquivoRaizes;
};

struct RespostaHttp {
    bool ok = false;
    long statusHttp = 0;     // 0 when no answer arrived
    QByteArray tipoConteudo; // Content-Type of the answer
    QByteArray corpo;        // the answer's body, bytes as received
    QString erro;            // set when ok is false: what failed, in Portuguese
    QString detalhe;         // curl's own text of the failure, or the start of the server's
                             // page for an HTTP status or content refused; may be empty
    // The request went out whole and the exchange failed before a whole
    // answer came back (time-out, connection dropped): the server may have
    // acted on it. False when nothing was sent or an answer arrived.
    bool respostaPerdida = false;
};

// Full path of the PEM file of extra trusted roots in the program folder.
QString arquivoRaizesExtras();
inline constexpr const char *NomeArquivoRaizesExtras = "raizes_icp_brasil.pem";

// Blocks until the exchange ends or a time-out fires.
[[nodiscard]] RespostaHttp postarSoap12(const PedidoSoap &pedido);
