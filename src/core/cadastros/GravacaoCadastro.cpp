#include "core/cadastros/GravacaoCadastro.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QLatin1String>
#include <stdexcept>

int gravarEmTransacaoPropria(IBDatabase &banco, const std::function<void(IBQuery &)> &preparar, const char *chave)
{
    IBTransaction transacao(&banco);
    TransactionGuard gravacao(transacao);
    IBQuery q(transacao);
    preparar(q);
    q.ExecSQL();
    int codigo = 0;
    if (chave) {
        codigo = q.FieldByName(QLatin1String(chave)).AsInteger();
        if (codigo == 0)
            throw std::runtime_error("O registro acabado de gravar não recebeu código: nada foi gravado.");
    }
    q.Close();
    gravacao.Commit();
    return codigo;
}
