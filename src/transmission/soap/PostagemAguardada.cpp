#include "transmission/soap/PostagemAguardada.h"

#include "platform/espera/Espera.h"

QString passoDoServico(Servico servico)
{
    switch (servico) {
    case Servico::Autorizacao:
        return QStringLiteral("Transmitindo lote…");
    case Servico::RetAutorizacao:
        return QStringLiteral("Consultando recibo…");
    case Servico::StatusServico:
        return QStringLiteral("Consultando status do serviço…");
    case Servico::RecepcaoEvento:
        return QStringLiteral("Transmitindo evento…");
    case Servico::Inutilizacao:
        return QStringLiteral("Transmitindo inutilização…");
    }
    return QStringLiteral("Aguardando o serviço…");
}

RespostaHttp postarAguardando(Servico servico, const PedidoSoap &pedido)
{
    // The caller waits inside `aguardar`, so the request stays as it is while
    // the post reads it, and the answer is written only by the post. What the
    // post would look up in program-wide state (the roots file beside the
    // program) is looked up here, on the caller's thread.
    PedidoSoap completo = pedido;
    if (completo.arquivoRaizes.isEmpty())
        completo.arquivoRaizes = arquivoRaizesExtras();
    RespostaHttp resposta;
    espera().aguardar(passoDoServico(servico), [&completo, &resposta] { resposta = postarSoap12(completo); });
    return resposta;
}
