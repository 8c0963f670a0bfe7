#pragma once

#include "platform/net/HttpsPost.h"

#include <QString>
#include <optional>

// The client certificate of one web-service post: the same certificate choice
// as signing (EscolherCertificado over the default CertStore: the position in
// "DefCertificado.res", or else the picker), handed to the TLS layer in memory.
//
// When nothing can be used (picker cancelled, no row, unreadable default file
// or certificate) the user is told why, as before every post, and nullopt
// comes back with the reason in `motivo`: the caller then sends nothing. An
// expired certificate gives nullopt with the reason only (the picker has
// already warned about it; the failing step's box names it).
std::optional<CertificadoCliente> PrepararRequisicaoCertificado(QString *motivo);
