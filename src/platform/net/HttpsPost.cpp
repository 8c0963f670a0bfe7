#include "platform/net/HttpsPost.h"

#include "platform/system/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct BioDeleter {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Deleter {
    void operator()(X509 *x) const { X509_free(x); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void iniciarCurl()
{
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct StoreDeleter {
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
using Loja = std::unique_ptr<X509_STORE, StoreDeleter>;

// The trusted roots: the system's CA store (curl's default bundle and
// folder) plus the extra PEM file. Reading the system bundle costs tens of
// milliseconds, so the store is built once and kept while the extra file's
// contents stay the same; every TLS context takes a reference to it.
class LojaConfianca {
public:
    // A new reference to the store for these extra roots, or null and `erro`.
    X509_STORE *obter(const QByteArray &raizesPem, const QString &arquivo, QString &erro)
    {
        std::lock_guard<std::mutex> trava(m_trava);
        if (!m_loja || raizesPem != m_raizes) {
            Loja nova = construir(raizesPem, arquivo, erro);
            if (!nova)
                return nullptr;
            m_loja = std::move(nova);
            m_raizes = raizesPem;
        }
        X509_STORE_up_ref(m_loja.get());
        return m_loja.get();
    }

private:
    static Loja construir(const QByteArray &raizesPem, const QString &arquivo, QString &erro)
    {
        Loja loja(X509_STORE_new());
        if (!loja) {
            erro = QStringLiteral("Falha ao preparar os certificados raiz");
            return nullptr;
        }
        // The same system store curl would load by itself.
        Curl c(curl_easy_init());
        char *arquivoSistema = nullptr;
        char *pastaSistema = nullptr;
        if (c) {
            curl_easy_getinfo(c.get(), CURLINFO_CAINFO, &arquivoSistema);
            curl_easy_getinfo(c.get(), CURLINFO_CAPATH, &pastaSistema);
        }
        if (arquivoSistema && *arquivoSistema)
            X509_STORE_load_file(loja.get(), arquivoSistema);
        if (pastaSistema && *pastaSistema)
            X509_STORE_load_path(loja.get(), pastaSistema);
        if (!arquivoSistema && !pastaSistema)
            X509_STORE_set_default_paths(loja.get());
        ERR_clear_error();   // a missing system file is no error: the extra roots may do
        if (!raizesPem.isEmpty()) {
            std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(raizesPem.constData(), int(raizesPem.size())));
            int aceitos = 0;
            while (X509 *lido = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
                std::unique_ptr<X509, X509Deleter> certificado(lido);
                if (X509_STORE_add_cert(loja.get(), certificado.get()) == 1)
                    ++aceitos;
            }
            ERR_clear_error();   // the reader ends with an end-of-data error
            if (aceitos == 0) {
                erro = QStringLiteral("O arquivo de certificados raiz %1 não contém nenhum certificado PEM válido")
                           .arg(arquivo);
                return nullptr;
            }
        }
        // As curl does with its own store: an intermediate placed among the
        // roots may anchor a chain.
        X509_STORE_set_flags(loja.get(), X509_V_FLAG_PARTIAL_CHAIN);
        return loja;
    }

    std::mutex m_trava;
    Loja m_loja;
    QByteArray m_raizes;
};

LojaConfianca &lojaConfianca()
{
    static LojaConfianca loja;
    return loja;
}

// What the callbacks of one transfer share.
struct Transferencia {
    QByteArray corpo;
    qint64 limite = 0;
    bool excedeu = false;
    X509_STORE *loja = nullptr;   // a reference of our own, released after the transfer
};

size_t aoReceber(char *dados, size_t tamanho, size_t quantidade, void *contexto)
{
    auto *t = static_cast<Transferencia *>(contexto);
    const size_t n = tamanho * quantidade;
    if (t->corpo.size() + qint64(n) > t->limite) {
        t->excedeu = true;
        return 0;   // makes curl stop with CURLE_WRITE_ERROR
    }
    t->corpo.append(dados, qsizetype(n));
    return n;
}

// Gives the TLS context the trusted store (curl loads none itself).
CURLcode aoPrepararTls(CURL *, void *contextoTls, void *contexto)
{
    auto *t = static_cast<Transferencia *>(contexto);
    if (!t->loja)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(contextoTls), t->loja);
    return CURLE_OK;
}

QString segundos(std::chrono::milliseconds ms)
{
    return QString::number(double(ms.count()) / 1000.0, 'g', 6);
}

// The one place where curl's results become our messages.
QString traduzirErro(CURLcode rc, const char *detalhe, const PedidoSoap &pedido, const Transferencia &t)
{
    const QString url = pedido.url;
    QString texto;
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        texto = QStringLiteral("Tempo limite esgotado na comunicação com %1 (conexão %2 s, total %3 s)")
                    .arg(url, segundos(pedido.tempoConexao), segundos(pedido.tempoTotal));
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        texto = QStringLiteral("Servidor não encontrado: %1").arg(url);
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        texto = QStringLiteral("Proxy não encontrado: %1").arg(pedido.proxy ? pedido.proxy->endereco : QString());
        break;
    case CURLE_COULDNT_CONNECT:
        texto = QStringLiteral("Não foi possível conectar a %1").arg(url);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        texto = QStringLiteral("O certificado do servidor de %1 não é confiável (confira o arquivo %2 de certificados raiz)")
                    .arg(url, QString::fromLatin1(NomeArquivoRaizesExtras));
        break;
    case CURLE_SSL_CACERT_BADFILE:
        texto = QStringLiteral("Falha ao carregar os certificados raiz");
        break;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_INITFAILED:
        texto = QStringLiteral("O certificado do cliente não pôde ser usado");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        texto = QStringLiteral("Falha na negociação TLS com %1").arg(url);
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        texto = QStringLiteral("A conexão com %1 foi encerrada sem resposta completa").arg(url);
        break;
    case CURLE_FILESIZE_EXCEEDED:
        texto = QStringLiteral("A resposta de %1 excede o limite de %2 bytes").arg(url).arg(t.limite);
        break;
    case CURLE_WRITE_ERROR:
        texto = t.excedeu ? QStringLiteral("A resposta de %1 excede o limite de %2 bytes").arg(url).arg(t.limite)
                          : QStringLiteral("Falha ao receber a resposta de %1").arg(url);
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        texto = QStringLiteral("Endereço não permitido (somente https): %1").arg(url);
        break;
    case CURLE_URL_MALFORMAT:
        texto = QStringLiteral("Endereço inválido: %1").arg(url);
        break;
    default:
        texto = QStringLiteral("Falha na comunicação com %1").arg(url);
        break;
    }
    const QString d = QString::fromUtf8(detalhe).trimmed();
    if (!d.isEmpty())
        texto += QStringLiteral(" (%1)").arg(d);
    else
        texto += QStringLiteral(" (%1)").arg(QString::fromUtf8(curl_easy_strerror(rc)));
    return texto;
}

RespostaHttp falha(const QString &erro)
{
    RespostaHttp r;
    r.erro = erro;
    return r;
}

} // namespace

QString arquivoRaizesExtras()
{
    return programFolder() + QLatin1Char('/') + QLatin1String(NomeArquivoRaizesExtras);
}

RespostaHttp postarSoap12(const PedidoSoap &pedido)
{
    if (pedido.url.trimmed().isEmpty())
        return falha(QStringLiteral("Endereço do serviço não definido"));
    iniciarCurl();

    Transferencia t;
    t.limite = pedido.tamanhoMaximoResposta;
    const QString arquivoRaizes = pedido.arquivoRaizes.isEmpty() ? arquivoRaizesExtras() : pedido.arquivoRaizes;
    QByteArray raizesPem;
    if (QFileInfo::exists(arquivoRaizes)) {
        QFile f(arquivoRaizes);
        if (!f.open(QIODevice::ReadOnly))
            return falha(QStringLiteral("Não foi possível ler o arquivo de certificados raiz %1: %2")
                             .arg(arquivoRaizes, f.errorString()));
        raizesPem = f.readAll();
        if (raizesPem.trimmed().isEmpty())
            raizesPem.clear();
    }
    QString erroRaizes;
    t.loja = lojaConfianca().obter(raizesPem, arquivoRaizes, erroRaizes);
    if (!t.loja)
        return falha(erroRaizes);
    const std::unique_ptr<X509_STORE, StoreDeleter> referencia(t.loja);

    Curl c(curl_easy_init());
    if (!c)
        return falha(QStringLiteral("Falha ao iniciar a comunicação (libcurl)"));
    char detalhe[CURL_ERROR_SIZE] = "";
    const QByteArray url = pedido.url.toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detalhe);
    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, pedido.corpo.constData());
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(pedido.corpo.size()));

    const QByteArray acao = "SOAPAction: \"" + pedido.acaoSoap.toUtf8() + '"';
    Slist cabecalhos;
    for (const char *linha : {"Content-Type: application/soap+xml; charset=utf-8", acao.constData(), "Expect:"}) {
        curl_slist *nova = curl_slist_append(cabecalhos.get(), linha);
        if (!nova)
            return falha(QStringLiteral("Falha ao montar os cabeçalhos da requisição"));
        (void)cabecalhos.release();
        cabecalhos.reset(nova);
    }
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cabecalhos.get());

    // The server is always verified; only the trusted set grows with the extra file.
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c.get(), CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c.get(), CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c.get(), CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c.get(), CURLOPT_SSL_CTX_FUNCTION, aoPrepararTls);
    curl_easy_setopt(c.get(), CURLOPT_SSL_CTX_DATA, &t);

    curl_blob blobCertificado{};
    curl_blob blobChave{};
    if (pedido.certificado && !pedido.certificado->vazio()) {
        blobCertificado = {const_cast<char *>(pedido.certificado->certificadoPem.constData()),
                           size_t(pedido.certificado->certificadoPem.size()), CURL_BLOB_COPY};
        blobChave = {const_cast<char *>(pedido.certificado->chavePrivadaPem.constData()),
                     size_t(pedido.certificado->chavePrivadaPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c.get(), CURLOPT_SSLCERT_BLOB, &blobCertificado);
        curl_easy_setopt(c.get(), CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(c.get(), CURLOPT_SSLKEY_BLOB, &blobChave);
        curl_easy_setopt(c.get(), CURLOPT_SSLKEYTYPE, "PEM");
    }

    QByteArray proxy, usuario, senha;
    if (pedido.proxy && !pedido.proxy->endereco.trimmed().isEmpty()) {
        proxy = pedido.proxy->endereco.trimmed().toUtf8();
        curl_easy_setopt(c.get(), CURLOPT_PROXY, proxy.constData());
        if (!pedido.proxy->usuario.isEmpty()) {
            usuario = pedido.proxy->usuario.toUtf8();
            senha = pedido.proxy->senha.toUtf8();
            curl_easy_setopt(c.get(), CURLOPT_PROXYUSERNAME, usuario.constData());
            curl_easy_setopt(c.get(), CURLOPT_PROXYPASSWORD, senha.constData());
        }
    } else {
        // Not even the environment's proxy variables: the proxy file is the only proxy setting.
        curl_easy_setopt(c.get(), CURLOPT_PROXY, "");
    }

    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, long(pedido.tempoConexao.count()));
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, long(pedido.tempoTotal.count()));
    // An announced length above the limit ends the transfer before the body
    // arrives; the write callback catches a body that did not announce one.
    curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limite));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, aoReceber);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c.get());

    RespostaHttp r;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.statusHttp);
    const char *tipo = nullptr;
    if (curl_easy_getinfo(c.get(), CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo)
        r.tipoConteudo = QByteArray(tipo);
    if (rc != CURLE_OK) {
        r.erro = traduzirErro(rc, detalhe, pedido, t);
        return r;
    }
    r.corpo = std::move(t.corpo);
    // A SOAP fault comes with status 500 and is read like any other answer.
    if (r.statusHttp >= 300 && r.statusHttp != 500) {
        r.erro = QStringLiteral("O servidor %1 respondeu com o status HTTP %2").arg(pedido.url).arg(r.statusHttp);
        return r;
    }
    const QByteArray midia = r.tipoConteudo.split(';').first().trimmed().toLower();
    if (midia == "text/html" || midia == "text/plain") {
        r.erro = QStringLiteral("O servidor %1 respondeu com conteúdo %2 em vez de uma mensagem SOAP")
                     .arg(pedido.url, QString::fromLatin1(midia));
        return r;
    }
    r.ok = true;
    return r;
}
