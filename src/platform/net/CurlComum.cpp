#include "platform/net/CurlComum.h"

#include "platform/crypto/PonteirosOpenSsl.h"

#include "platform/net/HttpsPost.h"
#include "platform/system/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

namespace curlcomum {

namespace {

using Loja = ossl::X509StorePtr;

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
        ERR_clear_error(); // a missing system file is no error: the extra roots may do
        if (!raizesPem.isEmpty()) {
            ossl::BioPtr bio(BIO_new_mem_buf(raizesPem.constData(), int(raizesPem.size())));
            int aceitos = 0;
            while (X509 *lido = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
                ossl::X509Ptr certificado(lido);
                if (X509_STORE_add_cert(loja.get(), certificado.get()) == 1)
                    ++aceitos;
            }
            ERR_clear_error(); // the reader ends with an end-of-data error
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

// Gives the TLS context the trusted store (curl loads none itself).
CURLcode aoPrepararTls(CURL *, void *contextoTls, void *contexto)
{
    X509_STORE *loja = static_cast<RaizesConfiaveis *>(contexto)->loja();
    if (!loja)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(contextoTls), loja);
    return CURLE_OK;
}

} // namespace

void iniciarCurl()
{
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

RaizesConfiaveis::~RaizesConfiaveis()
{
    if (m_loja)
        X509_STORE_free(m_loja);
}

bool RaizesConfiaveis::carregar(const QString &arquivo, QString &erro)
{
    QByteArray raizesPem;
    if (QFileInfo::exists(arquivo)) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            erro = QStringLiteral("Não foi possível ler o arquivo de certificados raiz %1: %2")
                       .arg(arquivo, f.errorString());
            return false;
        }
        raizesPem = f.readAll();
        if (raizesPem.trimmed().isEmpty())
            raizesPem.clear();
    }
    X509_STORE *loja = lojaConfianca().obter(raizesPem, arquivo, erro);
    if (!loja)
        return false;
    if (m_loja)
        X509_STORE_free(m_loja);
    m_loja = loja;
    return true;
}

void RaizesConfiaveis::aplicar(CURL *c)
{
    // The server is always verified; only the trusted set grows with the extra file.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, aoPrepararTls);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, this);
}

QString segundos(std::chrono::milliseconds ms)
{
    return QString::number(double(ms.count()) / 1000.0, 'g', 6);
}

QString textoCurl(CURLcode rc, const char *detalhe)
{
    const QString d = QString::fromUtf8(detalhe ? detalhe : "").trimmed();
    return d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : d;
}

QString comDetalhe(const QString &texto, CURLcode rc, const char *detalhe)
{
    // Our sentence, then the library's own words on the line below.
    return juntarDetalhe(texto, textoCurl(rc, detalhe));
}

QString motivoErro(CURLcode rc, const QString &url, std::chrono::milliseconds tempoConexao,
                   std::chrono::milliseconds tempoTotal)
{
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo limite esgotado na comunicação com %1 (conexão %2 s, total %3 s): o servidor "
                              "não respondeu a tempo. Verifique a conexão com a internet e tente novamente em alguns "
                              "minutos.")
            .arg(url, segundos(tempoConexao), segundos(tempoTotal));
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado: %1").arg(url);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar a %1").arg(url);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral(
                   "O certificado do servidor de %1 não é confiável (confira o arquivo %2 de certificados raiz)")
            .arg(url, QString::fromLatin1(NomeArquivoRaizesExtras));
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Falha ao carregar os certificados raiz");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na negociação TLS com %1").arg(url);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("A conexão com %1 foi encerrada sem resposta completa").arg(url);
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Endereço inválido: %1").arg(url);
    default:
        return QStringLiteral("Falha na comunicação com %1").arg(url);
    }
}

} // namespace curlcomum
