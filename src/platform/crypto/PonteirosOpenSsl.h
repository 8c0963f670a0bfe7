#pragma once
// Owning handles of OpenSSL's objects, for every layer that talks to OpenSSL
// (the crypto layer, and the network layer's TLS set-up): one deleter that
// frees each type the way OpenSSL wants it freed.

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace ossl {

struct Libera {
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
    void operator()(X509_STORE *p) const { X509_STORE_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(SSL_CTX *p) const { SSL_CTX_free(p); }
    void operator()(SSL *p) const { SSL_free(p); }
};

using X509Ptr = std::unique_ptr<X509, Libera>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), Libera>;
using X509StorePtr = std::unique_ptr<X509_STORE, Libera>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, Libera>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Libera>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Libera>;
using BioPtr = std::unique_ptr<BIO, Libera>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, Libera>;
using SslPtr = std::unique_ptr<SSL, Libera>;

} // namespace ossl
