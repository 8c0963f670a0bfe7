#pragma once

#include "platform/db/IBQuery.h"

#include <QString>
#include <memory>
#include <vector>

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

    // Registers and their statements.
    IBQuery qryEmitente, qryCliente, qryProdutos, qryEmiIns, qryCliIns, qryProdIns, qryEmiNfe, qryCliNfe,
        qryTransportadoraNFE, qryProNfe, qryEmitente_Inut;
    // Invoices, their items and the workflow's updates.
    IBQuery QryPedidos, qryPedidosIns, QryPedidos_Itens, LOGNFE, qryDeleta_Nota;
    // Billing, payments, referenced documents, item keys, import declarations.
    IBQuery qryCobranca, qryCobranca_Ins, QryPagamento, qryNotaReferenciada, qryCarta_Pesquisa,
        QrySelect_Cod_Pedidos_Itens, QryImportSelect, QryDeleta_Import, QryDeleta_Adic, qryProdutos_Import,
        qryImport_Itens, qryAdicao, qryMostra_adicao;
    // Events and voiding.
    IBQuery qryCarta_Cor, QryCancel, qryCompara_Carta, qryCarta_UF, QryInutilizacao;
    // Reference lists.
    IBQuery qryUF, QryUFNfe, qryUFEmitente, qryUFCliente, qryUFAduaneiro, qryUFAdquirente, qryPais, qryMunicipio,
        qryMun_Nota, QryMun_Cli_Nota, QryMun_Emi_Nota, qryCFOP, qrySit_Trib_ICMS, qrySit_Trib_IPI, qrySit_Trib_PIS,
        qrySIT_Trib_COFINS;
    // Opened with the window; no command reads them.
    IBQuery qryConsulta_Pedidos, qryNumNota, QryEmail, QryPesquisa, qryPedidos_Import;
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

    // A query by its name (nullptr for an unknown name).
    IBQuery *consulta(const QString &nome);

    // The data module's transaction the queries run in (null without a
    // connection); its default database is the window's connection.
    IBTransaction *transacao() const { return m_transacao; }

private:
    struct Entrada {
        const char *nome;
        IBQuery *consulta;
    };
    std::vector<Entrada> m_todas;
    IBTransaction *m_transacao = nullptr;
};
