#pragma once

#include <functional>

class IBDatabase;
class IBQuery;

// Executes an insert that returns column `chave` (a GravarNovoX statement set
// up on `q`) and gives the new row's key; 0 when the database gave none.
int executarComChave(IBQuery &q, const char *chave);

// A row of register `tabela` written in a transaction of its own, as the
// invoices are: `preparar` sets the statement up (a GravarNovoX/GravarAlteracaoX
// routine), the statement runs, the transaction commits and then the change is
// counted (contarMudanca), so the searches of every workstation load the
// register anew; on any failure nothing is written and the error is thrown.
// With `chave`, the statement is an insert returning that column and the new
// key is returned (0 otherwise).
int gravarEmTransacaoPropria(IBDatabase &banco, const char *tabela, const std::function<void(IBQuery &)> &preparar,
                             const char *chave = nullptr);
