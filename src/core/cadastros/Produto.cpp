#include "core/cadastros/Produto.h"

#include "core/cadastros/Conferencia.h"
#include "core/cadastros/GravacaoCadastro.h"
#include "core/notas/CalculoImpostos.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString SelectProduto =
    QStringLiteral("Select COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS, "
                   "ALIQUOTA_COFINS, CEST from PRODUTOS where ");

const QString RotuloPreco = QStringLiteral("Valor Unit. Com.");
const QString RotuloIpi = QStringLiteral("IPI (%)");
const QString RotuloIcms = QStringLiteral("ICMS (%)");
const QString RotuloCofins = QStringLiteral("COFINS (%)");

// A readable price below zero or above what PRC_VENDA keeps; empty otherwise.
QString precoForaDosLimites(const QString &texto)
{
    const std::optional<Decimal> preco = Decimal::parseBrazilian(texto);
    if (preco && preco->isNegative())
        return QStringLiteral("O valor \"%1\" do campo \"%2\" é negativo: o preço de venda é zero ou mais.")
            .arg(texto, RotuloPreco);
    if (!preco || *preco <= CalculoImpostos::LimiteValorUnitario)
        return {};
    return QStringLiteral("O valor \"%1\" do campo \"%2\" passa do maior preço que se pode guardar (%3).")
        .arg(texto, RotuloPreco, CalculoImpostos::LimiteValorUnitario.toBrazilian(2));
}

void definirParametros(IBQuery &q, const Produto &p)
{
    using Conferencia::lerDecimal;
    q.ParamByName("NOME").AsString(p.NOME);
    q.ParamByName("REFERENCIA").AsString(p.REFERENCIA);
    q.ParamByName("EAN").AsString(p.EAN);
    // NCM and CEST as their digits, whatever dots were typed (the page checks them first).
    q.ParamByName("NCM").AsString(Conferencia::ncm(p.NCM).codigo);
    q.ParamByName("APR_UND").AsString(p.APR_UND);
    if (const QString problema = precoForaDosLimites(p.PRC_VENDA); !problema.isEmpty())
        throw std::runtime_error(problema.toStdString());
    q.ParamByName("PRC_VENDA").AsDecimal(lerDecimal(RotuloPreco, p.PRC_VENDA, false));
    q.ParamByName("ALIQUOTA_IPI").AsDecimal(lerDecimal(RotuloIpi, p.ALIQUOTA_IPI, true));
    q.ParamByName("ALIQUOTA_ICMS").AsDecimal(lerDecimal(RotuloIcms, p.ALIQUOTA_ICMS, true));
    q.ParamByName("ALIQUOTA_COFINS").AsDecimal(lerDecimal(RotuloCofins, p.ALIQUOTA_COFINS, true));
    q.ParamByName("CEST").AsString(Conferencia::cest(p.CEST).codigo);
}

void pesquisar(IBQuery &q, const char *coluna, const QString &texto)
{
    q.Close();
    q.setSQL(SelectProduto +
             QStringLiteral("COD_PRODUTOS <> 0 and UPPER(%1) LIKE UPPER(:1)").arg(QLatin1String(coluna)));
    q.addSQL(QStringLiteral(" order by COD_PRODUTOS"));
    q.ParamByName("1").AsString(QLatin1Char('%') + texto + QLatin1Char('%'));
    q.Open();
}

} // namespace

QString TextoValorProduto(const Decimal &valor)
{
    // The stored decimals that are not trailing zeros, at least two.
    return valor.toBrazilian(std::max(2, valor.significantPlaces()));
}

Produto CarregarProdutoFormulario(const IBQuery &q)
{
    Produto p;
    p.COD_PRODUTOS = q.FieldByName("COD_PRODUTOS").AsInteger();
    p.NOME = q.FieldByName("NOME").AsString();
    p.REFERENCIA = q.FieldByName("REFERENCIA").AsString();
    p.EAN = q.FieldByName("EAN").AsString();
    p.NCM = q.FieldByName("NCM").AsString();
    p.APR_UND = q.FieldByName("APR_UND").AsString();
    p.PRC_VENDA = TextoValorProduto(q.FieldByName("PRC_VENDA").AsDecimal());
    p.ALIQUOTA_ICMS = TextoValorProduto(q.FieldByName("ALIQUOTA_ICMS").AsDecimal());
    p.ALIQUOTA_COFINS = TextoValorProduto(q.FieldByName("ALIQUOTA_COFINS").AsDecimal());
    p.ALIQUOTA_IPI = TextoValorProduto(q.FieldByName("ALIQUOTA_IPI").AsDecimal());
    p.CEST = q.FieldByName("CEST").AsString();
    CodigoProdutoAtual = p.COD_PRODUTOS;
    return p;
}

const QStringList &CamposObrigatoriosProduto()
{
    static const QStringList campos = {QStringLiteral("Referência"), QStringLiteral("Descrição"), QStringLiteral("NCM"),
                                       QStringLiteral("Un. Comercial"), RotuloPreco};
    return campos;
}

QStringList CamposFaltandoProduto(const Produto &p)
{
    QStringList faltam;
    if (p.REFERENCIA.isEmpty())
        faltam << QStringLiteral("Referência");
    if (p.NOME.isEmpty())
        faltam << QStringLiteral("Descrição");
    if (p.NCM.isEmpty())
        faltam << QStringLiteral("NCM");
    if (p.APR_UND.isEmpty())
        faltam << QStringLiteral("Un. Comercial");
    const auto preco = Decimal::parseBrazilian(p.PRC_VENDA);
    if (p.PRC_VENDA.trimmed().isEmpty() || (preco && preco->isZero()))
        faltam << RotuloPreco;
    return faltam;
}

QString ConferirProduto(const Produto &p)
{
    using namespace Conferencia;
    const QString problemas[] = {
        tamanho(QStringLiteral("Referência"), p.REFERENCIA, 60),
        tamanho(QStringLiteral("Descrição"), p.NOME, 120),
        tamanho(QStringLiteral("EAN"), p.EAN, 14),
        ncm(p.NCM).problema,
        decimal(RotuloIcms, p.ALIQUOTA_ICMS, true),
        decimal(RotuloIpi, p.ALIQUOTA_IPI, true),
        decimal(RotuloCofins, p.ALIQUOTA_COFINS, true),
        tamanho(QStringLiteral("Un. Comercial"), p.APR_UND, 10),
        decimal(RotuloPreco, p.PRC_VENDA, false),
        precoForaDosLimites(p.PRC_VENDA),
        cest(p.CEST).problema,
    };
    for (const QString &m : problemas)
        if (!m.isEmpty())
            return m;
    return {};
}

QString ConferirGtinProduto(const Produto &p)
{
    return Conferencia::gtin(QStringLiteral("EAN"), p.EAN);
}

void GravarNovoProduto(IBQuery &q, const Produto &p)
{
    q.Close();
    q.setSQL(QStringLiteral("Insert into PRODUTOS"));
    q.addSQL(QStringLiteral("(NOME, REFERENCIA, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS, "
                            "ALIQUOTA_COFINS, CEST)"));
    q.addSQL(QStringLiteral(" values "));
    q.addSQL(QStringLiteral("(:NOME, :REFERENCIA, :EAN, :NCM, :APR_UND, :PRC_VENDA, :ALIQUOTA_IPI, :ALIQUOTA_ICMS, "
                            ":ALIQUOTA_COFINS, :CEST)"));
    q.addSQL(QStringLiteral("returning COD_PRODUTOS"));
    definirParametros(q, p);
}

void GravarAlteracaoProduto(IBQuery &q, const Produto &p)
{
    q.Close();
    q.setSQL(QStringLiteral("update PRODUTOS set"));
    q.addSQL(QStringLiteral("NOME = :NOME, REFERENCIA = :REFERENCIA, EAN = :EAN,"));
    q.addSQL(QStringLiteral("NCM = :NCM, APR_UND = :APR_UND, PRC_VENDA = :PRC_VENDA, ALIQUOTA_IPI = :ALIQUOTA_IPI,"));
    q.addSQL(QStringLiteral("ALIQUOTA_ICMS = :ALIQUOTA_ICMS, ALIQUOTA_COFINS = :ALIQUOTA_COFINS, CEST = :CEST"));
    q.addSQL(QStringLiteral("where COD_PRODUTOS = :COD_PRODUTOS"));
    q.ParamByName("COD_PRODUTOS").AsInteger(p.COD_PRODUTOS);
    definirParametros(q, p);
}

void PesquisaProduto(IBQuery &q, const QString &texto)
{
    pesquisar(q, "NOME", texto);
}

void PesquisaProdutoReferencia(IBQuery &q, const QString &texto)
{
    pesquisar(q, "REFERENCIA", texto);
}

void LocalizarProduto(IBQuery &q, int codigo)
{
    q.Close();
    q.setSQL(SelectProduto + QStringLiteral("COD_PRODUTOS = :COD_PRODUTOS"));
    q.ParamByName("COD_PRODUTOS").AsInteger(codigo);
    q.Open();
}

int GravarNovoProduto(IBDatabase &banco, const Produto &p)
{
    return gravarEmTransacaoPropria(
        banco, "PRODUTOS", [&](IBQuery &q) { GravarNovoProduto(q, p); }, "COD_PRODUTOS");
}

void GravarAlteracaoProduto(IBDatabase &banco, const Produto &p)
{
    gravarEmTransacaoPropria(banco, "PRODUTOS", [&](IBQuery &q) { GravarAlteracaoProduto(q, p); });
}
