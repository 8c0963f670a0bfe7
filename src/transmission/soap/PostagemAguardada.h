#pragma once

#include "platform/net/HttpsPost.h"
#include "transmission/webservices/SelecionarWebServices.h"

#include <QString>

// What the user is told while a service's post runs: "Transmitindo lote…",
// "Consultando recibo…", "Consultando status do serviço…", "Transmitindo
// evento…", "Transmitindo inutilização…".
QString passoDoServico(Servico servico);

// The post of `servico` through the waiting service (platform/espera): the
// exchange runs on the service's terms (on a thread of its own under the
// window) and this returns its answer once it has ended.
[[nodiscard]] RespostaHttp postarAguardando(Servico servico, const PedidoSoap &pedido);
