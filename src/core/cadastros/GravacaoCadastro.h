#pragma once

#include <functional>

class IBDatabase;
class IBQuery;

// A register row written in a transaction of its own, as the invoices are:
// `preparar` sets the statement up (a GravarNovoX/GravarAlteracaoX routine),
// the statement runs and the transaction commits; on any failure nothing is
// written and the error is thrown. With `chave`, the statement is an insert
// returning that column and the new key is returned (0 otherwise).
// Executes an insert that returns column `chave` (a GravarNovoX statement set
// up on `q`) and gives the new row's key; 0 when the database gave none.
int executarComChave(IBQuery &q, const char *chave);

int gravarEmTransacaoPropria(IBDatabase &banco, const std::function<void(IBQuery &)> &preparar,
                             const char *chave = nullptr);
