#pragma once

#include <QDate>
#include <QString>

class IBQuery;

// The statements of the invoice list, of its search popup and of the
// invoice pages' issuer, customer, carrier and CFOP searches. Each rewrites the
// query it is given and opens it; a query is left on its first row.
namespace Notas {

// The whole list, newest emission first ("Limpar Filtros").
void listarTodas(IBQuery &QryPedidos);

// The search popup's filters: 0 invoice number, 1 recipient name (both a
// case-insensitive "contains", the typed % and _ acting as wildcards), 2 the
// authorisation day (DATAHORA_AUTORIZACAO is "dd/mm/yyyy hh:nn:ss" text).
enum class FiltroNotas { Numero = 0, Destinatario = 1, Data = 2 };
void filtrarNotas(IBQuery &QryPedidos, FiltroNotas filtro, const QString &texto, const QDate &data = {});

// Name searches of the invoice pages ("contains", any letter case), ordered by name.
void PesquisaEmitenteNFE(IBQuery &qryEmitente, const QString &nome);
void PesquisaClienteNFE(IBQuery &qryCliente, const QString &nome);
// The same statements narrowed to one register row by its key: a loaded
// invoice's issuer and customer are found by key, never by name.
void posicionarEmitente(IBQuery &qryEmitente, int codSintegraInfo);
void posicionarCliente(IBQuery &qryCliente, int codCli);
void posicionarTransportadora(IBQuery &qryTransportadoraNFE, int codCli);

// The item form's CFOP search: the operation codes containing `texto`
// (code 0 never), in code order, with their descriptions (DESC_OPERACAO).
void PesquisaProdutoCFOP(IBQuery &qryCFOP, const QString &texto);

} // namespace Notas
