#pragma once

// What the libcurl transfers of this folder share: the handle types, the
// one-time library set-up, the trusted roots handed to every TLS context and
// the translation of curl's results into our messages. Private to
// platform/net: nothing outside this folder includes curl.

#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <memory>

struct x509_store_st;

namespace curlcomum {

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init, once per process.
void iniciarCurl();

// The trusted roots of one transfer: the system's CA store plus the extra PEM
// file (a missing file is no error). The store is built once and shared while
// the extra file's contents stay the same; this object holds a reference to it
// for as long as the transfer runs.
class RaizesConfiaveis {
public:
    RaizesConfiaveis() = default;
    ~RaizesConfiaveis();
    RaizesConfiaveis(const RaizesConfiaveis &) = delete;
    RaizesConfiaveis &operator=(const RaizesConfiaveis &) = delete;

    // Reads `arquivo` and takes the store; false with `erro` when the file
    // cannot be read or holds no certificate.
    [[nodiscard]] bool carregar(const QString &arquivo, QString &erro);
    // Makes every TLS context of `c` verify the peer against the store.
    void aplicar(CURL *c);
    // True once a TLS context of a handle given to `aplicar` was prepared
    // (a TLS connection was set up) since the last `esquecerUso`.
    bool usado() const { return m_usado; }
    void esquecerUso() { m_usado = false; }

    // For the TLS context callback.
    x509_store_st *loja()
    {
        m_usado = true;
        return m_loja;
    }

private:
    x509_store_st *m_loja = nullptr;
    bool m_usado = false;
};

QString segundos(std::chrono::milliseconds ms);

// Our Portuguese text of a failed transfer for the results every protocol
// shares, without curl's own. Each caller handles its protocol's own results
// before falling back on this.
QString motivoErro(CURLcode rc, const QString &url, std::chrono::milliseconds tempoConexao,
                   std::chrono::milliseconds tempoTotal);
// curl's own text of a failure: its error buffer `detalhe`, or its text for
// the code when the buffer is empty.
QString textoCurl(CURLcode rc, const char *detalhe);
// A message of ours with curl's own text on the line below it, after
// "Detalhe: " (the convention of every failure the user reads).
QString comDetalhe(const QString &texto, CURLcode rc, const char *detalhe);

} // namespace curlcomum
