/*
 * Runs one prepared register statement in its own transaction. A key of 0 throws before Commit,
 * and contarMudanca comes after it, so a save that failed is not counted as a change.
 */
#include "core/cadastros/GravacaoCadastro.h"

#include "core/cadastros/BuscaCadastro.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QLatin1String>
#include <stdexcept>

int executarComChave(IBQuery &q, const char *chave)
{
    q.ExecSQL();
    return q.FieldByName(QLatin1String(chave)).AsInteger();
}

int gravarEmTransacaoPropria(IBDatabase &banco, const char *tabela, const std::function<void(IBQuery &)> &preparar,
                             const char *chave)
{
    IBTransaction transacao(&banco);
    TransactionGuard gravacao(transacao);
    IBQuery q(transacao);
    // `preparar` must only set SQL and parameters: the statement is executed below.
    preparar(q);
    int codigo = 0;
    if (!chave)
        q.ExecSQL();
    else {
        codigo = executarComChave(q, chave);
        if (codigo == 0)
            throw std::runtime_error("O registro acabado de gravar não recebeu código: nada foi gravado.");
    }
    q.Close();
    gravacao.Commit();
    contarMudanca(banco, tabela);
    return codigo;
}
