/*
 * Runs the slow first-use steps of an HTTPS post and discards what they make, keeping only what
 * the libraries hold on to. The curl part loads the roots and applies them to a handle that never
 * transfers. The TLS part then runs client and server in turn on one thread, joined by a BIO pair.
 * Either part can fail without stopping the other, and no result is reported.
 */
#include "platform/net/PreparoHttps.h"

#include "platform/crypto/PonteirosOpenSsl.h"

#include "platform/net/CurlComum.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace {

using Bio = ossl::BioPtr;
using Cert = ossl::X509Ptr;
using Pkey = ossl::EvpPkeyPtr;
using Ctx = ossl::SslCtxPtr;
using Ssl = ossl::SslPtr;

Bio memoria(const QByteArray &pem)
{
    // The BIO reads the array's memory without copying it, so `pem` must outlive the BIO.
    return Bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
}

// Both ends hold the client's certificate and key: the server asks for the
// client's, and neither checks the other's (only the code paths matter here).
bool usar(SSL_CTX *ctx, X509 *cert, EVP_PKEY *key)
{
    // The certificate goes first: OpenSSL then checks the key against it and refuses one that does
    // not match.
    return SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
}

int aceitarTudo(int, X509_STORE_CTX *)
{
    return 1;
}

// One TLS handshake between a client and a server in this process, over
// memory buffers.
void apertoDeMaos(const CertificadoCliente &certificado)
{
    Bio bioCert = memoria(certificado.certificadoPem);
    Bio bioChave = memoria(certificado.chavePrivadaPem);
    Cert cert(bioCert ? PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr) : nullptr);
    Pkey chave(bioChave ? PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr) : nullptr);
    Ctx cliente(SSL_CTX_new(TLS_client_method()));
    Ctx servidor(SSL_CTX_new(TLS_server_method()));
    if (!cert || !chave || !cliente || !servidor || !usar(cliente.get(), cert.get(), chave.get()) ||
        !usar(servidor.get(), cert.get(), chave.get()))
        return;
    SSL_CTX_set_min_proto_version(cliente.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(cliente.get(), SSL_VERIFY_PEER, aceitarTudo);
    SSL_CTX_set_verify(servidor.get(), SSL_VERIFY_PEER, aceitarTudo);
    Ssl c(SSL_new(cliente.get()));
    Ssl s(SSL_new(servidor.get()));
    BIO *ladoCliente = nullptr;
    BIO *ladoServidor = nullptr;
    if (!c || !s || BIO_new_bio_pair(&ladoCliente, 0, &ladoServidor, 0) != 1)
        return;
    // Each SSL takes ownership of its end of the pair, so neither BIO is freed here.
    SSL_set_bio(c.get(), ladoCliente, ladoCliente);
    SSL_set_bio(s.get(), ladoServidor, ladoServidor);
    SSL_set_connect_state(c.get());
    SSL_set_accept_state(s.get());
    // With TLS 1.3, turn one carries the client's hello and the server's answer, and turn two
    // normally finishes both ends. The bound of 32 stops a handshake that makes no progress.
    for (int volta = 0; volta < 32; ++volta) {
        const int rc = SSL_do_handshake(c.get());
        const int rs = SSL_do_handshake(s.get());
        if (rc == 1 && rs == 1)
            break;
        const int ec = SSL_get_error(c.get(), rc);
        const int es = SSL_get_error(s.get(), rs);
        const auto esperando = [](int e) { return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE; };
        if ((rc != 1 && !esperando(ec)) || (rs != 1 && !esperando(es)))
            break;
    }
}

} // namespace

void prepararHttps(const CertificadoCliente *certificado, const QString &arquivoRaizes)
{
    using namespace curlcomum;
    iniciarCurl();
    RaizesConfiaveis raizes;
    QString erro;
    if (raizes.carregar(arquivoRaizes.isEmpty() ? arquivoRaizesExtras() : arquivoRaizes, erro)) {
        Curl c(curl_easy_init());
        if (c)
            raizes.aplicar(c.get());
    }
    if (certificado && !certificado->vazio())
        apertoDeMaos(*certificado);
    // The error queue belongs to the thread, and leftovers could mislead a later SSL_get_error on
    // it.
    ERR_clear_error();
}
