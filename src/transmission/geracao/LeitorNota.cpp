#include "transmission/geracao/LeitorNota.h"

#include "platform/db/IBQuery.h"
#include "transmission/geracao/ErroGeracao.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

std::vector<Registro> lerLinhas(IBTransaction &transacao, QStringView sql, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(sql);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    return Registro::daConsulta(q);
}

// The items in their invoice order: by NUM_ITEM (no number before any
// number), then by key.
std::vector<Registro> emOrdemDeItem(std::vector<Registro> itens)
{
    using Ordem = std::tuple<bool, qint64, qint64>;
    std::vector<std::pair<Ordem, size_t>> ordem;
    ordem.reserve(itens.size());
    for (size_t i = 0; i < itens.size(); ++i) {
        const bool numerado = !std::holds_alternative<std::monostate>(itens[i].valor(u"NUM_ITEM"));
        ordem.push_back(
            {{numerado, numerado ? itens[i].inteiro(u"NUM_ITEM") : 0, itens[i].inteiro(u"COD_PEDIDOS_ITENS")}, i});
    }
    std::sort(ordem.begin(), ordem.end());
    std::vector<Registro> ordenados;
    ordenados.reserve(itens.size());
    for (const auto &[chave, i] : ordem)
        ordenados.push_back(std::move(itens[i]));
    return ordenados;
}

// The invoice's row, and whether it has import declarations, referenced
// documents and installments at all: most invoices have none, and a
// statement that finds nothing costs a round trip all the same.
constexpr char16_t SqlPedido[] =
    u"select p.*, "
    u"case when exists(select 1 from PEDIDOS_ITENS i join IMPORTACAO_NFE d "
    u"on d.COD_PEDIDOS_ITENS = i.COD_PEDIDOS_ITENS where i.COD_PEDIDOS = p.COD_PEDIDOS) "
    u"then 1 else 0 end as LEITURA_TEM_DECLARACOES, "
    u"case when exists(select 1 from NOTA_REFERENCIADA r where r.COD_PEDIDOS = p.COD_PEDIDOS) "
    u"then 1 else 0 end as LEITURA_TEM_REFERENCIADAS, "
    u"case when exists(select 1 from COBRANCA_NFE c where c.COD_PEDIDOS = p.COD_PEDIDOS) "
    u"then 1 else 0 end as LEITURA_TEM_COBRANCAS "
    u"from PEDIDOS p where p.COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlItens[] = u"select * from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlDeclaracoes[] =
    u"select * from IMPORTACAO_NFE where COD_PEDIDOS_ITENS in "
    u"(select COD_PEDIDOS_ITENS from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS) order by COD_IMPORTACAO";
constexpr char16_t SqlAdicoes[] = u"select * from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO in "
                                  u"(select COD_IMPORTACAO from IMPORTACAO_NFE where COD_PEDIDOS_ITENS in "
                                  u"(select COD_PEDIDOS_ITENS from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS)) "
                                  u"order by COD_ADICAO_IMPORTACAO_NFE";
constexpr char16_t SqlReferenciadas[] =
    u"select * from NOTA_REFERENCIADA where COD_PEDIDOS = :COD_PEDIDOS order by COD_NOTA_REFERENCIADA";
constexpr char16_t SqlCobrancas[] =
    u"select * from COBRANCA_NFE where COD_PEDIDOS = :COD_PEDIDOS order by DATA_VENC, COD_COBRANCA_NFE";
constexpr char16_t SqlPagamentos[] =
    u"select * from FORMA_PAGAMENTO where COD_PEDIDOS = :COD_PEDIDOS order by COD_FORMA_PAGAMENTO";

} // namespace

NotaGeracao LerNotaGeracao(IBTransaction &transacao, int codPedidos)
{
    NotaGeracao nota;
    std::vector<Registro> pedido = lerLinhas(transacao, SqlPedido, codPedidos);
    if (pedido.empty())
        throw ErroGeracao(QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos));
    nota.pedido = std::move(pedido.front());
    const bool temDeclaracoes = nota.pedido.inteiro(u"LEITURA_TEM_DECLARACOES") != 0;
    const bool temReferenciadas = nota.pedido.inteiro(u"LEITURA_TEM_REFERENCIADAS") != 0;
    const bool temCobrancas = nota.pedido.inteiro(u"LEITURA_TEM_COBRANCAS") != 0;

    // In item order (by NUM_ITEM, then by key; no number first), ordered here
    // rather than by the server: sorting the wide item rows there costs more
    // than reading them.
    std::vector<Registro> itens = emOrdemDeItem(lerLinhas(transacao, SqlItens, codPedidos));
    QHash<qint64, size_t> itemPorCodigo;
    nota.itens.reserve(itens.size());
    for (Registro &item : itens) {
        itemPorCodigo.insert(item.inteiro(QStringLiteral("COD_PEDIDOS_ITENS")), nota.itens.size());
        nota.itens.push_back(ItemNota{std::move(item), {}});
    }

    // The declarations and additions of every item at once, by the items'
    // keys (a declaration belongs to the item it names, whatever invoice key
    // it carries).
    const std::vector<Registro> declaracoes =
        temDeclaracoes ? lerLinhas(transacao, SqlDeclaracoes, codPedidos) : std::vector<Registro>();
    QHash<qint64, std::pair<size_t, size_t>> declaracaoPorCodigo;
    for (const Registro &d : declaracoes) {
        const auto it = itemPorCodigo.constFind(d.inteiro(QStringLiteral("COD_PEDIDOS_ITENS")));
        if (it == itemPorCodigo.cend())
            continue;
        auto &lista = nota.itens[it.value()].declaracoes;
        declaracaoPorCodigo.insert(d.inteiro(QStringLiteral("COD_IMPORTACAO")), {it.value(), lista.size()});
        lista.push_back(DeclaracaoGeracao{d, {}});
    }
    if (!declaracoes.empty()) {
        const std::vector<Registro> adicoes = lerLinhas(transacao, SqlAdicoes, codPedidos);
        for (const Registro &a : adicoes) {
            const auto it = declaracaoPorCodigo.constFind(a.inteiro(QStringLiteral("COD_IMPORTACAO")));
            if (it != declaracaoPorCodigo.cend())
                nota.itens[it.value().first].declaracoes[it.value().second].adicoes.push_back(a);
        }
    }

    if (temReferenciadas)
        nota.referenciadas = lerLinhas(transacao, SqlReferenciadas, codPedidos);
    if (temCobrancas)
        nota.cobrancas = lerLinhas(transacao, SqlCobrancas, codPedidos);
    nota.pagamentos = lerLinhas(transacao, SqlPagamentos, codPedidos);
    return nota;
}
