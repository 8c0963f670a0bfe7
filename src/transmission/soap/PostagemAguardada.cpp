#include "transmission/soap/PostagemAguardada.h"

#include "platform/espera/Espera.h"

QString passoDoServico(Servico servico)
{
    switch (servico) {
    case Servico::Autorizacao: return QStringLiteral("Transmitindo lote…");
    case Servico::RetAutorizacao: return QStringLiteral("Consultando recibo…");
    case Servico::StatusServico: return QStringLiteral("Consultando status do serviço…");
    case Servico::RecepcaoEvento: return QStringLiteral("Transmitindo evento…");
    case Servico::Inutilizacao: return QStringLiteral("Transmitindo inutilização…");
    }
    return QStringLiteral("Aguardando o serviço…");
}

RespostaHttp postarAguardando(Servico servico, const PedidoSoap &pedido)
{
    // The caller waits inside `aguardar`, so the request stays as it is while
    // the post reads it; the answer is written only by the post.
    RespostaHttp resposta;
    espera().aguardar(passoDoServico(servico), [&pedido, &resposta] { resposta = postarSoap12(pedido); });
    return resposta;
}
