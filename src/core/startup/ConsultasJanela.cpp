#include "core/startup/ConsultasJanela.h"

#include "core/cadastros/BuscaCadastro.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBScript.h"
#include "platform/system/ProgramFolder.h"

#include <stdexcept>

namespace {

const char *const SqlCartaCor = "select * from EVENTO_NFE where TP_EVENTO = '110110' and cod_pedidos = :cod_pedidos";
const char *const SqlCancel = "select * from EVENTO_NFE where TP_EVENTO = '110111' and cod_pedidos = :cod_pedidos";

} // namespace

ConsultasJanela::ConsultasJanela(TDM1 *dm) : m_dm(dm)
{
    struct Definicao {
        const char *nome;
        IBQuery *consulta;
        const char *sql; // the starting text; nullptr for none
    };
    const Definicao definicoes[] = {
        {"qryEmitente", &qryEmitente, "SELECT * FROM SINTEGRA_INFO"},
        {"qryCliente", &qryCliente, "SELECT * FROM CADASTRO"},
        {"qryProdutos", &qryProdutos, "SELECT * FROM PRODUTOS"},
        {"qryEmiNfe", &qryEmiNfe, "SELECT * FROM SINTEGRA_INFO"},
        {"qryCliNfe", &qryCliNfe, "SELECT * FROM CADASTRO"},
        {"qryTransportadoraNFE", &qryTransportadoraNFE, "SELECT * FROM CADASTRO"},
        {"qryProNfe", &qryProNfe, "SELECT * FROM PRODUTOS"},
        {"qryEmitente_Inut", &qryEmitente_Inut, "SELECT * FROM SINTEGRA_INFO"},
        {"QryPedidos", &QryPedidos, "SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC"},
        {"qryCarta_Pesquisa", &qryCarta_Pesquisa, "SELECT * FROM PEDIDOS_ITENS"},
        {"qryCarta_Cor", &qryCarta_Cor, SqlCartaCor},
        {"QryCancel", &QryCancel, SqlCancel},
        {"qryCompara_Carta", &qryCompara_Carta, "SELECT * FROM EVENTO_NFE"},
        {"QryInutilizacao", &QryInutilizacao, "select * from inutilizacao_nf"},
        {"qryUF", &qryUF, "SELECT * FROM UF"},
        {"QryUFNfe", &QryUFNfe, "SELECT * FROM UF"},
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
        {"SqlPesqPedidos", &SqlPesqPedidos, nullptr},
    };
    IBTransaction *transacao = dm ? &dm->IBTransaction1 : nullptr;
    for (const Definicao &d : definicoes) {
        d.consulta->setTransaction(transacao);
        if (d.sql)
            d.consulta->setSQL(QString::fromUtf8(d.sql));
        m_todas.push_back({d.nome, d.consulta});
    }
    buscas = std::make_unique<BuscasCadastro>(transacao, true);
    apagarCopiasAntigas(programFolder());
    if (dm)
        IBScript1 = std::make_unique<IBScript>(dm->IBDatabase1);
}

IBDatabase *ConsultasJanela::banco() const
{
    return m_dm ? &m_dm->IBDatabase1 : nullptr;
}

IBTransaction *ConsultasJanela::transacao() const
{
    return m_dm ? &m_dm->IBTransaction1 : nullptr;
}

ConsultasJanela::~ConsultasJanela() = default;

const std::vector<const char *> &ConsultasJanela::ordemDeAbertura()
{
    static const std::vector<const char *> ordem = {
        "QryMun_Cli_Nota",
        "QryMun_Emi_Nota",
        "qryCarta_Pesquisa",
        "QryPedidos",
        "qryEmitente_Inut",
        "QryInutilizacao",
        "qryCarta_Cor",
        "QryCancel",
        "qryEmitente",
        "qryCliente",
        "qryEmiNfe",
        "qryCliNfe",
        "qryTransportadoraNFE",
        "qryProdutos",
        "qryProNfe",
        "QryUFNfe",
        "qryUF",
        "qryMunicipio",
        "qryPais",
        "qrySit_Trib_ICMS",
        "qrySit_Trib_IPI",
        "qrySIT_Trib_COFINS",
        "qrySit_Trib_PIS",
        "qryCFOP",
        "qryMun_Nota",
        "qryCompara_Carta",
    };
    return ordem;
}

void ConsultasJanela::abrirNaAtivacao()
{
    for (const char *nome : ordemDeAbertura()) {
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
    const bool temPedido = QryPedidos.Active() && !QryPedidos.IsEmpty();
    for (IBQuery *q : {&qryCarta_Cor, &QryCancel}) {
        q->Close();
        if (temPedido)
            q->ParamByName("cod_pedidos").AsInteger(QryPedidos.FieldByName("COD_PEDIDOS").AsLargeInt());
        else
            q->ParamByName("cod_pedidos").Clear();
        q->Open();
    }
}

IBQuery *ConsultasJanela::consulta(const QString &nome)
{
    for (const Entrada &e : m_todas)
        if (nome == QLatin1String(e.nome))
            return e.consulta;
    return nullptr;
}

IBTransaction &ConsultasJanela::transacaoDaLista() const
{
    IBTransaction *tr = QryPedidos.Transaction();
    if (!tr)
        throw std::runtime_error("Sem conexão com o banco de dados.");
    return *tr;
}
