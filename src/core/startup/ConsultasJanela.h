#pragma once

#include "platform/db/IBQuery.h"

#include <QString>
#include <memory>
#include <vector>

class IBDatabase;
class IBScript;
class IBTransaction;
class TDM1;
struct BuscasCadastro;

// The queries of the main window: every read and write of the local database
// goes through these, on the data module's one transaction. Each carries its
// starting SQL text; most users close a query, replace its text, set its
// parameters by name and open or execute it, so the text a query holds is the
// last one written into it. Writers commit with CommitRetaining.
//
// The window owns one instance; the register, invoice, workflow and printing
// routines receive it (or single queries of it).
class ConsultasJanela {
public:
    // `dm` may be null (no connection yet): the queries then have no
    // transaction and any use of them throws DbError.
    explicit ConsultasJanela(TDM1 *dm);
    ~ConsultasJanela();
    ConsultasJanela(const ConsultasJanela &) = delete;
    ConsultasJanela &operator=(const ConsultasJanela &) = delete;

    // The data module's connection and transaction the queries run on (null without one).
    IBDatabase *banco() const;
    IBTransaction *transacao() const;

    // Registers.
    IBQuery qryEmitente, qryCliente, qryProdutos, qryEmiNfe, qryCliNfe, qryTransportadoraNFE, qryProNfe,
        qryEmitente_Inut;
    // The invoice list.
    IBQuery QryPedidos;
    // The events of an invoice and voiding.
    IBQuery qryCarta_Pesquisa, qryCarta_Cor, QryCancel, qryCompara_Carta, QryInutilizacao;
    // Reference lists.
    IBQuery qryUF, QryUFNfe, qryPais, qryMunicipio, qryMun_Nota, QryMun_Cli_Nota, QryMun_Emi_Nota, qryCFOP,
        qrySit_Trib_ICMS, qrySit_Trib_IPI, qrySit_Trib_PIS, qrySIT_Trib_COFINS;
    // Free statements.
    IBQuery SqlPesqPedidos;
    // Runs the downloaded update scripts (null without a data module).
    std::unique_ptr<IBScript> IBScript1;
    // The register searches of the pages as the user types (Pesquisa*),
    // answered from the names held in memory, loaded on a thread of their own.
    std::unique_ptr<BuscasCadastro> buscas;

    // Opens, in the window's order, the queries it opens when first shown;
    // a query already open stays as it is.
    void abrirNaAtivacao();
    // Starts loading the searches' names in the background (as the window shows).
    void carregarBuscas();
    // The names of those queries, in that order.
    static const std::vector<const char *> &ordemDeAbertura();

    // The correction letters and the cancellation follow the current row of
    // the invoice list: reopened with its COD_PEDIDOS (none when the list is empty).
    void atualizarEventosDoPedido();

    // The transaction of the invoice list's query (the window's one
    // transaction); throws when there is no connection.
    IBTransaction &transacaoDaLista() const;

    // A query by its name (nullptr for an unknown name).
    IBQuery *consulta(const QString &nome);

private:
    struct Entrada {
        const char *nome;
        IBQuery *consulta;
    };
    std::vector<Entrada> m_todas;
    TDM1 *m_dm;
};
