/*
 * Puts an invoice's header and its registered parts through one save, or the parts alone through a
 * load, skipping a part that lacks the callback needed.
 */
#include "core/notas/PartesNota.h"

#include "platform/db/IBTransaction.h"

namespace Notas {

int SalvarNota(IBDatabase &banco, const Gravacao &gravacao, const PartesNota &partes)
{
    IBTransaction transacao(&banco);
    // An exception before Commit leaves through this guard, so header and parts are undone
    // together.
    TransactionGuard comando(transacao);
    const int codPedidos = gravarCabecalho(transacao, gravacao);
    for (const ParteNota &p : partes.partes())
        if (p.gravar)
            p.gravar(transacao, codPedidos, !gravacao.nova);
    comando.Commit();
    return codPedidos;
}

void CarregarPartes(IBTransaction &transacao, int codPedidos, const PartesNota &partes)
{
    for (const ParteNota &p : partes.partes())
        if (p.carregar)
            p.carregar(transacao, codPedidos);
}

} // namespace Notas
