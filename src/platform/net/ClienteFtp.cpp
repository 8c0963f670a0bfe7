/*
 * Runs logins, size queries, name listings and downloads on one libcurl easy handle, whose open
 * control connection is reused from one call to the next. An operation first has preparar build
 * its address and set the common options, then adds its own options, then lets executar run the
 * transfer; a failed run goes through traduzir, which turns the curl code into the text for the
 * user. Received bytes pass from aoReceber into a Recepcao that lives on the stack of the calling
 * method, while aoProgredir reads the same record to report progress and asks whether to cancel.
 * Both callbacks run inside curl_easy_perform, on the caller's thread.
 */
#include "platform/net/ClienteFtp.h"

#include "platform/net/CurlComum.h"
#include "platform/net/HttpsPost.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QUrl>

#include <algorithm>

using namespace curlcomum;

namespace {

// What the callbacks of one transfer share.
struct Recepcao {
    // Borrowed from the caller of Baixar; nothing here opens, closes or deletes it.
    QIODevice *destino = nullptr; // null: into `memoria`
    QByteArray memoria;
    qint64 limite = 0;
    qint64 recebidos = 0;
    // Both flags end in the same CURLE_WRITE_ERROR, so traduzir needs them to tell a file over the
    // limit from a failed write.
    bool excedeu = false;
    bool falhaGravacao = false;
    const ClienteFtp::Progresso *progresso = nullptr;
    // Starts at -1, a count that cannot occur, so that the first report goes out even while
    // recebidos is still 0.
    qint64 ultimoInformado = -1;
};

// The limit is tested before anything is stored, so a block that would cross it is refused whole.
// With limite 1000 and 900 bytes received, a block of 200 gives 1100 > 1000 and recebidos stays
// 900; a block of 100 reaches exactly 1000 and is accepted.
size_t aoReceber(char *dados, size_t tamanho, size_t quantidade, void *contexto)
{
    auto *r = static_cast<Recepcao *>(contexto);
    const size_t n = tamanho * quantidade;
    if (r->recebidos + qint64(n) > r->limite) {
        r->excedeu = true;
        return 0; // makes curl stop with CURLE_WRITE_ERROR
    }
    if (r->destino) {
        // A short write counts as a failure, not as something to retry, and recebidos then stays
        // at the end of the last block written whole.
        if (r->destino->write(dados, qint64(n)) != qint64(n)) {
            r->falhaGravacao = true;
            return 0;
        }
    } else {
        r->memoria.append(dados, qsizetype(n));
    }
    r->recebidos += qint64(n);
    return n;
}

// Answers of commands without a transfer (the headers curl makes of SIZE) go nowhere.
size_t descartar(char *, size_t tamanho, size_t quantidade, void *)
{
    // The full size must be returned: any other number makes curl end the operation with a write
    // error.
    return tamanho * quantidade;
}

// Rounds up to whole seconds and gives at least 1: 1500 ms becomes 2499 / 1000 = 2, and 0 ms
// becomes 1. Rounding down would turn a limit below one second into 0, which curl does not take as
// a very short time.
long segundosInteiros(std::chrono::milliseconds ms)
{
    return std::max(1L, long((ms.count() + 999) / 1000));
}

} // namespace

// The handle is empty until the first preparar, and again after Desconectar or after most
// failures. Curl keeps raw pointers to this object and to its error buffer, so it must stay at one
// address while the handle exists.
struct ClienteFtp::Impl {
    explicit Impl(const std::function<bool()> &i) : interromper(i) {}

    ServidorFtp servidor;
    Curl curl;
    bool conectado = false;
    bool protegido = false;
    bool cancelado = false;
    // A reference to the public member of ClienteFtp, not a copy, so a function assigned after
    // construction is seen by the next poll.
    const std::function<bool()> &interromper;
    // The transfer under way, for the progress callback; null between transfers.
    Recepcao *recepcao = nullptr;
    // Restarted by executar for each run; traduzir compares it with tempoMaximo to find out which
    // time limit ended the operation.
    QElapsedTimer relogio;
    RaizesConfiaveis raizes;
    char detalhe[CURL_ERROR_SIZE] = "";

    QString base() const
    {
        // Blanks go first, or a leading one would hide the scheme from the test below. A host
        // typed as "servidor:2121//" is cut to "servidor:2121" and gets exactly one slash at the
        // end, so callers can append a relative path directly.
        QString h = servidor.host.trimmed();
        if (h.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
            h = h.mid(6);
        while (h.endsWith(QLatin1Char('/')))
            h.chop(1);
        return QStringLiteral("ftp://") + h + QLatin1Char('/');
    }

    // The address of a remote path, each segment percent-encoded.
    QByteArray url(const QString &caminho) const
    {
        QByteArray u = base().toUtf8();
        // Splitting keeps the slashes out of the encoding, while characters such as '#' or a space
        // cannot break the address: "a b/c#1.zip" becomes "a%20b/c%231.zip". Empty parts are kept,
        // so the final slash of "pasta/" survives, which ListarNomes depends on; an empty path
        // adds nothing and gives the server's address alone.
        const QStringList partes = caminho.split(QLatin1Char('/'));
        for (int i = 0; i < partes.size(); ++i) {
            if (i > 0)
                u += '/';
            u += QUrl::toPercentEncoding(partes[i]);
        }
        return u;
    }

    // The handle made ready for one operation: every option set afresh, the
    // open connection kept (curl_easy_reset leaves it alive).
    bool preparar(const QByteArray &endereco, QString &erro)
    {
        iniciarCurl();
        // Creating the handle and loading the root certificates happen together, once per handle.
        // A changed arquivoRaizes is therefore read only after the old handle has been dropped, as
        // Conectar does.
        if (!curl) {
            curl.reset(curl_easy_init());
            if (!curl) {
                erro = QStringLiteral("Falha ao iniciar a comunicação (libcurl)");
                return false;
            }
            const QString arquivo = servidor.arquivoRaizes.isEmpty() ? arquivoRaizesExtras() : servidor.arquivoRaizes;
            if (!raizes.carregar(arquivo, erro))
                return false;
            // Cleared only with a new handle. An operation on a reused connection does not prepare
            // TLS again, so clearing the mark on every call would make protegido false while the
            // connection is still encrypted.
            raizes.esquecerUso();
        }
        CURL *c = curl.get();
        // This also drops the pointer to the previous operation's Recepcao, a local variable that
        // no longer exists by now.
        curl_easy_reset(c);
        // Curl does not fill the buffer for every error, so without this traduzir could show the
        // text of an earlier failure.
        detalhe[0] = '\0';
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe);
        curl_easy_setopt(c, CURLOPT_URL, endereco.constData());
        // Without a write function curl prints received data to standard output. ListarNomes and
        // Baixar replace this one after preparar returns; setting theirs earlier would be undone
        // by the reset above.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, descartar);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, descartar);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
        // Keeps curl from using signals for its time-outs, which does not work well in a program
        // with several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        const QByteArray usuario =
            servidor.usuario.isEmpty() ? QByteArrayLiteral("anonymous") : servidor.usuario.toUtf8();
        const QByteArray senha = servidor.senha.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData()); // curl copies option strings
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
        // Passive with EPSV first, binary, TLS whenever the server offers it.
        curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);
        curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
        // With CURLUSESSL_ALL a server without TLS ends in CURLE_USE_SSL_FAILED. With
        // CURLUSESSL_TRY the session goes on unencrypted, and the caller can learn that only from
        // Protegido.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(servidor.permitirSemTls ? CURLUSESSL_TRY : CURLUSESSL_ALL));
        raizes.aplicar(c);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(servidor.tempoConexao.count()));
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, segundosInteiros(servidor.tempoLeitura));
        // Both values are kept at 1 or more because a 0 in either one switches curl's low-speed
        // check off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, servidor.velocidadeMinima));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(servidor.tempoVelocidadeMinima.count())));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(servidor.tempoMaximo.count()));
        // Every operation reports, also while nothing arrives: the progress
        // shown and the cancel asked for.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
        recepcao = nullptr;
        return true;
    }

    // Ignores curl's own counters and reports recebidos, the bytes that aoReceber really stored.
    // Curl also calls this when nothing new has arrived, so each count is passed on once: polls
    // that see 0, 16384, 16384 and 32768 give three reports.
    static int aoProgredir(void *contexto, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *d = static_cast<Impl *>(contexto);
        if (Recepcao *r = d->recepcao; r && r->progresso && *r->progresso && r->recebidos != r->ultimoInformado) {
            r->ultimoInformado = r->recebidos;
            (*r->progresso)(r->recebidos);
        }
        // Checked even when there is no Recepcao, so a login or a size query can be cancelled too.
        // The flag separates the user's cancel from any other abort when traduzir picks the
        // message.
        if (d->interromper && d->interromper()) {
            d->cancelado = true;
            return 1; // curl ends the operation with CURLE_ABORTED_BY_CALLBACK
        }
        return 0;
    }

    // Needs a successful preparar just before it. `r` may be null for operations without a body;
    // it belongs to the caller and is published to aoProgredir only while curl_easy_perform runs.
    bool executar(const QString &caminho, Recepcao *r, QString &erro)
    {
        recepcao = r;
        cancelado = false;
        relogio.start();
        const CURLcode rc = curl_easy_perform(curl.get());
        recepcao = nullptr;
        if (rc == CURLE_OK) {
            // The connection is set up once and reused: its TLS context was prepared then.
            protegido = raizes.usado();
            return true;
        }
        erro = traduzir(rc, caminho, r);
        // A connection that failed in the middle is of no further use.
        if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_REMOTE_ACCESS_DENIED) {
            // The two codes excepted above are a server's refusal of one path, after which the
            // session can still be used. After any other failure the next preparar makes a new
            // handle and curl logs in again by itself, but conectado stays false until Conectar
            // succeeds.
            curl.reset();
            conectado = false;
        }
        return false;
    }

    // Our Portuguese cause of a failed operation, saying what to do, and
    // curl's own text on a "Detalhe: " line below it.
    QString traduzir(CURLcode rc, const QString &caminho, const Recepcao *r) const
    {
        const QString servidorTexto = base();
        const QString arquivo = caminho.isEmpty() ? servidorTexto : servidorTexto + caminho;
        const auto comCurl = [&](const QString &causa) { return comDetalhe(causa, rc, detalhe); };
        switch (rc) {
        case CURLE_LOGIN_DENIED:
            return comCurl(QStringLiteral("O servidor %1 recusou o usuário ou a senha: confira UsuarioFtp e SenhaFtp "
                                          "na seção [Atualizacao] do arquivo de configurações")
                               .arg(servidorTexto));
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return comCurl(QStringLiteral("Arquivo não encontrado no servidor: %1. A atualização não está publicada "
                                          "por inteiro: tente mais tarde e, se continuar, informe o suporte")
                               .arg(arquivo));
        case CURLE_REMOTE_ACCESS_DENIED:
            return comCurl(QStringLiteral("Acesso negado pelo servidor a %1: confira a conta de atualização "
                                          "(UsuarioFtp em [Atualizacao]) e, se continuar, informe o suporte")
                               .arg(arquivo));
        case CURLE_ABORTED_BY_CALLBACK:
            // A cancel gets a plain message without curl's detail. An abort with the flag unset
            // leaves the switch and gets the general text at the end.
            if (cancelado)
                return QStringLiteral("A operação foi cancelada pelo usuário (%1)").arg(arquivo);
            break;
        case CURLE_USE_SSL_FAILED:
            return QStringLiteral("O servidor %1 não oferece conexão segura (TLS); sem ela a atualização não é feita, "
                                  "pois qualquer um no caminho poderia trocar o programa. Para um servidor da rede "
                                  "local sem TLS, informe PermitirSemTLS=1 na seção [Atualizacao] do arquivo de "
                                  "configurações")
                .arg(servidorTexto);
        case CURLE_COULDNT_RESOLVE_HOST:
            return comCurl(QStringLiteral("O servidor de atualização %1 não foi encontrado: verifique a conexão com a "
                                          "internet e o endereço em [Atualizacao] ServidorFtp do arquivo de "
                                          "configurações")
                               .arg(servidorTexto));
        case CURLE_COULDNT_CONNECT:
            return comCurl(QStringLiteral("O servidor de atualização %1 recusou a conexão ou não responde: verifique a "
                                          "conexão com a internet e o endereço e a porta em [Atualizacao] ServidorFtp, "
                                          "e tente novamente mais tarde")
                               .arg(servidorTexto));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
            return comCurl(
                QStringLiteral("A conexão segura com o servidor de atualização %1 falhou: confira o endereço "
                               "em [Atualizacao] ServidorFtp e o arquivo %2 de certificados raiz ao lado do "
                               "programa; se continuar, informe o suporte")
                    .arg(servidorTexto, QString::fromLatin1(NomeArquivoRaizesExtras)));
        case CURLE_OPERATION_TIMEDOUT:
            // Curl has one code for all its time limits, so the clock tells them apart, with 500
            // ms of tolerance. With the default 30 minutes (1800000 ms), a failure at 1799600 ms
            // counts as the total limit, and one at 45000 ms does not.
            if (relogio.isValid() && relogio.elapsed() + 500 >= servidor.tempoMaximo.count())
                return comCurl(QStringLiteral("A comunicação com %1 passou do tempo máximo de %2 s: tente novamente "
                                              "com uma conexão mais rápida, ou aumente TempoMaximo em [Atualizacao]")
                                   .arg(servidorTexto, segundos(servidor.tempoMaximo)));
            // Once data has arrived, the low-speed limit is taken as the cause. With nothing
            // received the limits cannot be told apart, so the last message lists them all.
            if (r && r->recebidos > 0)
                return comCurl(QStringLiteral("O servidor %1 está lento demais: menos de %2 bytes por segundo "
                                              "durante %3 s (foram recebidos %4 bytes de %5). Verifique a conexão "
                                              "com a internet e tente novamente mais tarde")
                                   .arg(servidorTexto)
                                   .arg(servidor.velocidadeMinima)
                                   .arg(servidor.tempoVelocidadeMinima.count())
                                   .arg(r->recebidos)
                                   .arg(arquivo));
            return comCurl(QStringLiteral("O servidor %1 não respondeu a tempo (conexão %2 s, sem resposta por %3 s, "
                                          "menos de %4 bytes por segundo durante %5 s). Verifique a conexão com a "
                                          "internet e tente novamente mais tarde")
                               .arg(servidorTexto, segundos(servidor.tempoConexao), segundos(servidor.tempoLeitura))
                               .arg(servidor.velocidadeMinima)
                               .arg(servidor.tempoVelocidadeMinima.count()));
        case CURLE_WRITE_ERROR:
            // The flags set by aoReceber name the local cause, where curl's own text would only
            // say that writing failed.
            if (r && r->excedeu)
                return QStringLiteral("O arquivo %1 excede o limite de %2 bytes").arg(arquivo).arg(r->limite);
            if (r && r->falhaGravacao && r->destino)
                return QStringLiteral("Falha ao gravar o arquivo recebido de %1: %2")
                    .arg(arquivo, r->destino->errorString());
            return comCurl(QStringLiteral("Falha ao receber %1: tente novamente").arg(arquivo));
        case CURLE_PARTIAL_FILE:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return comCurl(
                QStringLiteral("A transferência de %1 foi interrompida: verifique a conexão com a internet e "
                               "tente novamente")
                    .arg(arquivo));
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_PORT_FAILED:
        case CURLE_QUOTE_ERROR:
            return comCurl(QStringLiteral("Resposta inesperada do servidor FTP %1: tente novamente mais tarde e, se "
                                          "continuar, informe o suporte")
                               .arg(servidorTexto));
        default:
            break;
        }
        return comCurl(motivoErro(rc, servidorTexto, servidor.tempoConexao, servidor.tempoLeitura) +
                       QStringLiteral(": tente novamente mais tarde e, se continuar, informe o suporte"));
    }
};

// `interromper` is declared before `d` in the class, so it already exists when Impl binds its
// reference and is destroyed after Impl. Changing that order would leave the reference pointing at
// a dead object.
ClienteFtp::ClienteFtp() : d(std::make_unique<Impl>(interromper)) {}
ClienteFtp::~ClienteFtp() = default;

void ClienteFtp::configurar(const ServidorFtp &servidor)
{
    d->servidor = servidor;
}

const ServidorFtp &ClienteFtp::servidor() const
{
    return d->servidor;
}

// Closing first means every login starts with a new handle, freshly loaded roots and cleared
// state, so a failed attempt leaves Conectado() and Protegido() false.
bool ClienteFtp::Conectar(QString &erro)
{
    Desconectar();
    if (d->servidor.host.trimmed().isEmpty()) {
        erro = QStringLiteral("o endereço do servidor não foi configurado");
        return false;
    }
    if (!d->preparar(d->url(QString()), erro))
        return false;
    // Log in and stop: no transfer.
    curl_easy_setopt(d->curl.get(), CURLOPT_NOBODY, 1L);
    d->conectado = d->executar(QString(), nullptr, erro);
    return d->conectado;
}

// Gives the state left by the last operations and does not ask the server: a connection the server
// has dropped since then still counts as open until an operation fails.
bool ClienteFtp::Conectado() const
{
    return d->conectado;
}

// May be called with nothing open, as the first Conectar does. The cancel flag is left alone, so
// Cancelado() still answers for the last run.
void ClienteFtp::Desconectar()
{
    d->curl.reset(); // sends QUIT on the open connection
    d->conectado = false;
    d->protegido = false;
}

bool ClienteFtp::Protegido() const
{
    return d->protegido;
}

bool ClienteFtp::Cancelado() const
{
    return d->cancelado;
}

bool ClienteFtp::Tamanho(const QString &caminho, qint64 &tamanho, QString &erro)
{
    // Set before anything can fail, so that a failure never leaves an old size in the caller's
    // variable.
    tamanho = -1;
    if (!d->preparar(d->url(caminho), erro))
        return false;
    // With no body asked for, curl queries the file's size without downloading it and hands the
    // answer over as the content length.
    curl_easy_setopt(d->curl.get(), CURLOPT_NOBODY, 1L);
    if (!d->executar(caminho, nullptr, erro))
        return false;
    curl_off_t n = -1;
    // The operation can succeed without the server giving a size, which curl reports as -1. A size
    // of 0 is a valid answer for an empty file.
    if (curl_easy_getinfo(d->curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK || n < 0) {
        erro = QStringLiteral("O servidor não informou o tamanho de %1").arg(d->base() + caminho);
        return false;
    }
    tamanho = qint64(n);
    return true;
}

bool ClienteFtp::ListarNomes(const QString &pasta, QStringList &nomes, QString &erro)
{
    nomes.clear();
    QString caminho = pasta;
    // The final slash makes curl treat the path as a folder: "atual/" is listed, while "atual"
    // would be fetched as a file.
    if (!caminho.endsWith(QLatin1Char('/')))
        caminho += QLatin1Char('/');
    if (!d->preparar(d->url(caminho), erro))
        return false;
    Recepcao r;
    // The list is held in memory, so it is capped at 4 MiB (4194304 bytes). A longer one fails as
    // a whole, and nomes stays empty because it is filled only after success.
    r.limite = 4 * 1024 * 1024;
    curl_easy_setopt(d->curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(d->curl.get(), CURLOPT_WRITEFUNCTION, aoReceber);
    curl_easy_setopt(d->curl.get(), CURLOPT_WRITEDATA, &r);
    if (!d->executar(caminho, &r, erro))
        return false;
    for (const QByteArray &linha : r.memoria.split('\n')) {
        // Trimming removes the '\r' left by CRLF line ends: "a.zip\r\nb.zip\r\n" splits into three
        // pieces, the last one empty, and gives two names. Blanks at either end of a name are lost
        // as well.
        const QString nome = QString::fromUtf8(linha).trimmed();
        if (!nome.isEmpty())
            nomes << nome;
    }
    return true;
}

// Blocks go into `destino` as they arrive, so after a failure it may hold the beginning of the
// file, and the caller must discard that. A `limite` of 0 accepts only an empty file.
bool ClienteFtp::Baixar(const QString &caminho, QIODevice &destino, qint64 limite, const Progresso &progresso,
                        qint64 &recebidos, QString &erro)
{
    recebidos = 0;
    if (!d->preparar(d->url(caminho), erro))
        return false;
    Recepcao r;
    r.destino = &destino;
    r.limite = limite;
    r.progresso = &progresso;
    CURL *c = d->curl.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoReceber);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    const bool ok = d->executar(caminho, &r, erro);
    // Copied before the result is looked at, so the caller gets the count after a failure too.
    recebidos = r.recebidos;
    // Curl's last progress call can come before the last block, so the final count is reported
    // here unless it already was.
    if (ok && progresso && r.ultimoInformado != r.recebidos)
        progresso(r.recebidos);
    return ok;
}
