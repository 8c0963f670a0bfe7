#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QIODevice;

// An FTP client over one control connection (IdFTP1 of the update): IPv4,
// passive mode with the extended commands, binary transfers, no proxy, and
// explicit TLS (AUTH TLS) required on both channels, the server verified like
// every other (system CA store plus the extra roots file beside the program).
// A server that offers no TLS is refused before the password is sent, unless
// `permitirSemTls` is set (a server of the local network).
//
// Time-outs: the connection and every answer of the server must come within
// `tempoConexao` / `tempoLeitura`; an operation that moves less than
// `velocidadeMinima` bytes a second for `tempoVelocidadeMinima` fails, and so
// does one that lasts longer than `tempoMaximo`. `interromper`, when set, is
// asked about once a second (and at every block received) during every
// operation; true ends the operation as cancelled.
//
// Every operation returns false with a readable Portuguese `erro` on failure;
// nothing throws. Remote paths are relative to the account's home folder.
struct ServidorFtp {
    QString host;    // name or address, with ":port" when not 21
    QString usuario; // empty: "anonymous"
    QString senha;
    std::chrono::milliseconds tempoConexao{std::chrono::seconds(10)};
    std::chrono::milliseconds tempoLeitura{std::chrono::seconds(10)};
    long velocidadeMinima = 1024; // bytes per second
    std::chrono::seconds tempoVelocidadeMinima{30};
    std::chrono::milliseconds tempoMaximo{std::chrono::minutes(30)};
    bool permitirSemTls = false;
    // Extra trusted roots; empty means `arquivoRaizesExtras()` beside the program.
    QString arquivoRaizes;
};

class ClienteFtp {
public:
    ClienteFtp();
    ~ClienteFtp();
    ClienteFtp(const ClienteFtp &) = delete;
    ClienteFtp &operator=(const ClienteFtp &) = delete;

    // Takes effect at the next Conectar.
    void configurar(const ServidorFtp &servidor);
    const ServidorFtp &servidor() const;

    // Connects and logs in (a connection left open is closed first).
    [[nodiscard]] bool Conectar(QString &erro);
    bool Conectado() const;
    void Desconectar();
    // True when the last connection went over TLS.
    bool Protegido() const;
    // True when the last failure was a cancel by `interromper`.
    bool Cancelado() const;

    // Asked during every operation; true cancels it (see above). It runs on
    // the thread that runs the operation.
    std::function<bool()> interromper;

    // The size in bytes the server gives for a file (SIZE).
    [[nodiscard]] bool Tamanho(const QString &caminho, qint64 &tamanho, QString &erro);
    // The names the server lists for a folder (NLST), in the server's order,
    // each as the server sends it (bare names or paths).
    [[nodiscard]] bool ListarNomes(const QString &pasta, QStringList &nomes, QString &erro);
    // Called with the bytes received so far as they arrive.
    using Progresso = std::function<void(qint64 recebidos)>;
    // Writes the file into `destino`, at most `limite` bytes (more is an
    // error). `recebidos` tells how many bytes were written, also on failure.
    [[nodiscard]] bool Baixar(const QString &caminho, QIODevice &destino, qint64 limite, const Progresso &progresso,
                              qint64 &recebidos, QString &erro);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
