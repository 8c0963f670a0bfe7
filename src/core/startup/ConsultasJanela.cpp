/*
 * Sets up the main window's queries on one shared transaction and opens them in a fixed order. The
 * constructor's table gives each query its name and starting text and also fills m_todas, through
 * which consulta finds a query by name. abrirNaAtivacao walks the name list of ordemDeAbertura and
 * opens what is still closed, except for the two event queries, which depend on the current
 * invoice and go through atualizarEventosDoPedido.
 */
#include "core/startup/ConsultasJanela.h"

#include "core/cadastros/BuscaCadastro.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBScript.h"
#include "platform/system/ProgramFolder.h"

namespace {

// Differs from the next text only in the event type, 110110 against 110111. Both must keep the
// parameter name cod_pedidos, which atualizarEventosDoPedido fills in for the two queries alike.
const char *const SqlCartaCor = "select * from EVENTO_NFE where TP_EVENTO = '110110' and cod_pedidos = :cod_pedidos";
const char *const SqlCancel = "select * from EVENTO_NFE where TP_EVENTO = '110111' and cod_pedidos = :cod_pedidos";

} // namespace

ConsultasJanela::ConsultasJanela(TDM1 *dm)
{
    struct Definicao {
        const char *nome;
        IBQuery *consulta;
        const char *sql; // the starting text; nullptr for none
    };
    // The names are lookup keys and must match those in ordemDeAbertura letter for letter,
    // including the mixed "qry" and "Qry". A query left out of this table gets no transaction and
    // cannot be found by consulta.
    const Definicao definicoes[] = {
        {"qryEmitente", &qryEmitente, "SELECT * FROM SINTEGRA_INFO"},
        {"qryCliente", &qryCliente, "SELECT * FROM CADASTRO"},
        {"qryProdutos", &qryProdutos, "SELECT * FROM PRODUTOS"},
        {"qryEmiIns", &qryEmiIns, "SELECT * FROM SINTEGRA_INFO"},
        {"qryCliIns", &qryCliIns, "SELECT * FROM CADASTRO"},
        {"qryProdIns", &qryProdIns, "SELECT * FROM PRODUTOS"},
        {"qryEmiNfe", &qryEmiNfe, "SELECT * FROM SINTEGRA_INFO"},
        {"qryCliNfe", &qryCliNfe, "SELECT * FROM CADASTRO"},
        {"qryTransportadoraNFE", &qryTransportadoraNFE, "SELECT * FROM CADASTRO"},
        {"qryProNfe", &qryProNfe, "SELECT * FROM PRODUTOS"},
        {"qryEmitente_Inut", &qryEmitente_Inut, "SELECT * FROM SINTEGRA_INFO"},
        {"QryPedidos", &QryPedidos, "SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC"},
        {"qryPedidosIns", &qryPedidosIns, "SELECT * FROM PEDIDOS"},
        {"QryPedidos_Itens", &QryPedidos_Itens, "SELECT * FROM PEDIDOS_ITENS"},
        {"LOGNFE", &LOGNFE, nullptr},
        {"qryDeleta_Nota", &qryDeleta_Nota, "select NUM_NF from PEDIDOS"},
        {"qryCobranca", &qryCobranca, "SELECT * FROM COBRANCA_NFE ORDER BY DATA_VENC"},
        {"qryCobranca_Ins", &qryCobranca_Ins, "SELECT * FROM CADASTRO"},
        {"QryPagamento", &QryPagamento, "select * from forma_pagamento"},
        {"qryNotaReferenciada", &qryNotaReferenciada, "SELECT * FROM NOTA_REFERENCIADA"},
        {"qryCarta_Pesquisa", &qryCarta_Pesquisa, "SELECT * FROM PEDIDOS_ITENS"},
        {"QrySelect_Cod_Pedidos_Itens", &QrySelect_Cod_Pedidos_Itens, "SELECT * from pedidos_itens"},
        {"QryImportSelect", &QryImportSelect, "SELECT * FROM IMPORTACAO_NFE"},
        {"QryDeleta_Import", &QryDeleta_Import, "SELECT * from pedidos_itens"},
        {"QryDeleta_Adic", &QryDeleta_Adic, "SELECT * from pedidos_itens"},
        {"qryProdutos_Import", &qryProdutos_Import, "select * from PEDIDOS_ITENS"},
        {"qryImport_Itens", &qryImport_Itens, "select * from PEDIDOS_ITENS"},
        {"qryAdicao", &qryAdicao, "select * from PEDIDOS_ITENS"},
        {"qryMostra_adicao", &qryMostra_adicao, "select * from PEDIDOS_ITENS"},
        {"qryCarta_Cor", &qryCarta_Cor, SqlCartaCor},
        {"QryCancel", &QryCancel, SqlCancel},
        {"qryCompara_Carta", &qryCompara_Carta, "SELECT * FROM EVENTO_NFE"},
        {"qryCarta_UF", &qryCarta_UF, "SELECT * FROM UF"},
        {"QryInutilizacao", &QryInutilizacao, "select * from inutilizacao_nf"},
        {"qryUF", &qryUF, "SELECT * FROM UF"},
        {"QryUFNfe", &QryUFNfe, "SELECT * FROM UF"},
        {"qryUFEmitente", &qryUFEmitente, "SELECT * FROM UF"},
        {"qryUFCliente", &qryUFCliente, "SELECT * FROM UF"},
        {"qryUFAduaneiro", &qryUFAduaneiro, "SELECT * FROM UF"},
        {"qryUFAdquirente", &qryUFAdquirente, "SELECT * FROM UF"},
        {"qryPais", &qryPais, "SELECT * FROM PAISES"},
        {"qryMunicipio", &qryMunicipio, "SELECT * FROM MUNICIPIO ORDER BY DESC_MUN"},
        {"qryMun_Nota", &qryMun_Nota, "SELECT * FROM MUNICIPIO ORDER BY DESC_MUN"},
        {"QryMun_Cli_Nota", &QryMun_Cli_Nota, "SELECT * FROM MUNICIPIO ORDER BY DESC_MUN"},
        {"QryMun_Emi_Nota", &QryMun_Emi_Nota, "SELECT * FROM MUNICIPIO ORDER BY DESC_MUN"},
        {"qryCFOP", &qryCFOP, "SELECT * FROM CFOP_CODIGO ORDER BY COD_CFOP_CODIGO"},
        {"qrySit_Trib_ICMS", &qrySit_Trib_ICMS, "SELECT * FROM SITUACAO_TRIBUTARIA"},
        {"qrySit_Trib_IPI", &qrySit_Trib_IPI, "SELECT * FROM SITUACAO_TRIBUTARIA"},
        {"qrySit_Trib_PIS", &qrySit_Trib_PIS, "SELECT * FROM SITUACAO_TRIBUTARIA"},
        {"qrySIT_Trib_COFINS", &qrySIT_Trib_COFINS, "SELECT * FROM SITUACAO_TRIBUTARIA"},
        {"qryConsulta_Pedidos", &qryConsulta_Pedidos, "select NUM_NF, COD_EMITENTE from PEDIDOS"},
        {"qryNumNota", &qryNumNota, "SELECT * FROM PEDIDOS"},
        {"QryEmail", &QryEmail, "Select * From pedidos"},
        {"QryPesquisa", &QryPesquisa, "SELECT * FROM PEDIDOS"},
        {"qryPedidos_Import", &qryPedidos_Import, "SELECT * FROM PEDIDOS_ITENS"},
        {"SqlPesqPedidos", &SqlPesqPedidos, nullptr},
    };
    // Only the address of a member of `dm` is kept, here and in transacao(), so the data module
    // must outlive this object.
    IBTransaction *transacao = dm ? &dm->IBTransaction1 : nullptr;
    m_transacao = transacao;
    for (const Definicao &d : definicoes) {
        d.consulta->setTransaction(transacao);
        // LOGNFE and SqlPesqPedidos have no starting text and keep an empty statement until a user
        // of them sets one.
        if (d.sql)
            d.consulta->setSQL(QString::fromUtf8(d.sql));
        // Stores pointers to this object's own members. They stay valid because the class can be
        // neither copied nor moved.
        m_todas.push_back({d.nome, d.consulta});
    }
    // Created even without a transaction, which lets carregarBuscas use the pointer unchecked.
    // IBScript1 below is different: it stays null when `dm` is null.
    buscas = std::make_unique<BuscasCadastro>(transacao, true);
    apagarCopiasAntigas(programFolder());
    if (dm)
        IBScript1 = std::make_unique<IBScript>(dm->IBDatabase1);
}

// Defined here and not in the header, because the unique_ptr members need the complete types
// IBScript and BuscasCadastro for deletion, and the header only declares them.
ConsultasJanela::~ConsultasJanela() = default;

const std::vector<const char *> &ConsultasJanela::ordemDeAbertura()
{
    // QryPedidos has to come before qryCarta_Cor and QryCancel, whose parameter is taken from its
    // current row. In the reverse order both would open without an invoice, show no rows and then
    // be passed over as already open.
    static const std::vector<const char *> ordem = {
        "QryMun_Cli_Nota",
        "QryMun_Emi_Nota",
        "qryNotaReferenciada",
        "QryDeleta_Import",
        "QryDeleta_Adic",
        "qryPedidos_Import",
        "QrySelect_Cod_Pedidos_Itens",
        "qryCarta_Pesquisa",
        "QryPedidos",
        "qryEmitente_Inut",
        "QryEmail",
        "QryInutilizacao",
        "QryPesquisa",
        "qryCarta_Cor",
        "QryCancel",
        "qryEmitente",
        "qryCliente",
        "qryEmiIns",
        "qryCliIns",
        "qryEmiNfe",
        "qryCliNfe",
        "qryTransportadoraNFE",
        "qryProdutos",
        "qryProNfe",
        "QryUFNfe",
        "qryUFEmitente",
        "qryUFCliente",
        "qryPedidosIns",
        "qryUF",
        "qryMunicipio",
        "qryPais",
        "qrySit_Trib_ICMS",
        "qrySit_Trib_IPI",
        "qrySIT_Trib_COFINS",
        "qrySit_Trib_PIS",
        "qryCFOP",
        "qryConsulta_Pedidos",
        "qryDeleta_Nota",
        "qryMun_Nota",
        "qryNumNota",
        "qryCobranca_Ins",
        "qryCobranca",
        "qryUFAduaneiro",
        "qryUFAdquirente",
        "QryPagamento",
        "qryCompara_Carta",
    };
    return ordem;
}

void ConsultasJanela::abrirNaAtivacao()
{
    for (const char *nome : ordemDeAbertura()) {
        // The result is used without a null check, so each name in the opening list must exist in
        // the constructor's table.
        IBQuery *q = consulta(QLatin1String(nome));
        if (q == &qryCarta_Cor || q == &QryCancel) {
            // Detail queries: their parameter comes from the invoice list's current row.
            if (!q->Active())
                atualizarEventosDoPedido();
            continue;
        }
        if (!q->Active())
            q->Open();
    }
}

void ConsultasJanela::carregarBuscas()
{
    buscas->carregarTodas();
}

void ConsultasJanela::atualizarEventosDoPedido()
{
    // Active is tested first, so IsEmpty is asked only of an open list, and the row's field is
    // read only when there is a row.
    const bool temPedido = QryPedidos.Active() && !QryPedidos.IsEmpty();
    // Both queries are reopened in one go. During abrirNaAtivacao the turn of qryCarta_Cor
    // therefore opens QryCancel too, and the later turn of QryCancel finds it active and does
    // nothing.
    for (IBQuery *q : {&qryCarta_Cor, &QryCancel}) {
        // Closed before the parameter changes, so that the Open below runs the statement again for
        // the new invoice instead of leaving the previous invoice's rows.
        q->Close();
        if (temPedido)
            q->ParamByName("cod_pedidos").AsInteger(QryPedidos.FieldByName("COD_PEDIDOS").AsLargeInt());
        else
            q->ParamByName("cod_pedidos").Clear();
        // Also opened without an invoice: the cleared parameter is null, and a comparison with
        // null matches no row, so the queries are open and empty rather than closed.
        q->Open();
    }
}

IBQuery *ConsultasJanela::consulta(const QString &nome)
{
    // A linear search with a case-sensitive comparison: "qryPedidos" does not find "QryPedidos".
    // The pointer returned still belongs to this object and must not be deleted.
    for (const Entrada &e : m_todas)
        if (nome == QLatin1String(e.nome))
            return e.consulta;
    return nullptr;
}
