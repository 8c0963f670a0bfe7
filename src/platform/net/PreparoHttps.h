#pragma once

#include "platform/net/HttpsPost.h"

#include <QString>

// Makes ahead what the first post of a run would otherwise make while the
// user waits: curl's start-up and first handle, the trusted roots (the
// system's CA store and `arquivoRaizes`, by default arquivoRaizesExtras()),
// and OpenSSL's TLS client and server code and tables, by one TLS handshake
// held in memory in which `certificado` (when given) authenticates the
// client. Nothing goes on the network and nothing is shown; a failure only
// leaves that part for the first post. Safe on any thread.
void prepararHttps(const CertificadoCliente *certificado, const QString &arquivoRaizes = QString());
