#pragma once

#include <QString>

class IBTransaction;

// The engine's plan of `sql` (named parameters as IBQuery takes them),
// prepared in `transacao` without running it ("PLAN (PEDIDOS ORDER
// IX_PEDIDOS_EMISSAO)"): tells whether a query reads through an index or
// sorts a whole table. Throws DbError.
QString planoConsulta(IBTransaction &transacao, const QString &sql);
