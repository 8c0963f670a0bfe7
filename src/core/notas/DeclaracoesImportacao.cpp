#include "core/notas/DeclaracoesImportacao.h"

#include "platform/db/IBQuery.h"

#include <stdexcept>

namespace {

const QString FormatoData = QStringLiteral("yyyy-MM-dd");

void textoDeData(IBParam &p, const QDate &data)
{
    if (data.isValid())
        p.AsString(data.toString(FormatoData));
    else
        p.Clear();
}

QDate dataDeTexto(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), FormatoData);
}

} // namespace

QString VerificarDeclaracao(const DeclaracaoImportacao &declaracao)
{
    if (declaracao.codUfAduaneiro <= 0 || declaracao.ufAduaneiro.trimmed().isEmpty())
        return QStringLiteral("Informe a UF do desembaraço aduaneiro da declaração de importação.");
    return {};
}

void InserirDeclaracao(IBTransaction &transacao, DeclaracaoImportacao &d)
{
    const QString problema = VerificarDeclaracao(d);
    if (!problema.isEmpty())
        throw std::invalid_argument(problema.toStdString());
    IBQuery q(transacao);
    q.setSQL(u"Insert into IMPORTACAO_NFE "
             u"(COD_PEDIDOS, COD_PEDIDOS_ITENS, COD_PRODUTOS, NUMERO, DATA, COD_EXPORTADOR, VALOR_AFRMM, "
             u"TIPO_IMPORTACAO, UF_ADUANEIRO, COD_UF_ADUANEIRO, LOCAL_ADUANEIRO, DATA_ADUANEIRO, UF_ADQUIRENTE, "
             u"COD_UF_ADQUIRENTE, CNPJ_ADQUIRENTE, TRANSPORTE, COD_TRANSPORTE, COD_TIPO_IMPORTACAO) "
             u"values (:COD_PEDIDOS, :COD_PEDIDOS_ITENS, :COD_PRODUTOS, :NUMERO, :DATA, :COD_EXPORTADOR, "
             u":VALOR_AFRMM, :TIPO_IMPORTACAO, :UF_ADUANEIRO, :COD_UF_ADUANEIRO, :LOCAL_ADUANEIRO, :DATA_ADUANEIRO, "
             u":UF_ADQUIRENTE, :COD_UF_ADQUIRENTE, :CNPJ_ADQUIRENTE, :TRANSPORTE, :COD_TRANSPORTE, "
             u":COD_TIPO_IMPORTACAO) returning COD_IMPORTACAO");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(d.codPedidos);
    q.ParamByName(u"COD_PEDIDOS_ITENS").AsInteger(d.codPedidosItens);
    q.ParamByName(u"COD_PRODUTOS").AsInteger(d.codProdutos);
    q.ParamByName(u"NUMERO").AsString(d.numero);
    textoDeData(q.ParamByName(u"DATA"), d.data);
    q.ParamByName(u"COD_EXPORTADOR").AsString(d.codExportador);
    q.ParamByName(u"VALOR_AFRMM").AsDecimal(d.valorAfrmm);
    q.ParamByName(u"TIPO_IMPORTACAO").AsString(d.tipoImportacao);
    q.ParamByName(u"UF_ADUANEIRO").AsString(d.ufAduaneiro);
    q.ParamByName(u"COD_UF_ADUANEIRO").AsInteger(d.codUfAduaneiro);
    q.ParamByName(u"LOCAL_ADUANEIRO").AsString(d.localAduaneiro);
    textoDeData(q.ParamByName(u"DATA_ADUANEIRO"), d.dataAduaneiro);
    q.ParamByName(u"UF_ADQUIRENTE").AsString(d.ufAdquirente);
    q.ParamByName(u"COD_UF_ADQUIRENTE").AsInteger(d.codUfAdquirente);
    q.ParamByName(u"CNPJ_ADQUIRENTE").AsString(d.cnpjAdquirente);
    q.ParamByName(u"TRANSPORTE").AsString(d.transporte);
    q.ParamByName(u"COD_TRANSPORTE").AsInteger(d.codTransporte);
    q.ParamByName(u"COD_TIPO_IMPORTACAO").AsInteger(d.codTipoImportacao);
    q.ExecSQL();
    d.codImportacao = q.FieldByName(u"COD_IMPORTACAO").AsInteger();
}

std::vector<DeclaracaoImportacao> CarregarDeclaracoes(IBTransaction &transacao, int codPedidosItens)
{
    IBQuery q(transacao);
    q.setSQL(u"Select COD_IMPORTACAO, COD_PEDIDOS, COD_PEDIDOS_ITENS, COD_PRODUTOS, NUMERO, DATA, COD_EXPORTADOR, "
             u"VALOR_AFRMM, TIPO_IMPORTACAO, UF_ADUANEIRO, COD_UF_ADUANEIRO, LOCAL_ADUANEIRO, DATA_ADUANEIRO, "
             u"UF_ADQUIRENTE, COD_UF_ADQUIRENTE, CNPJ_ADQUIRENTE, TRANSPORTE, COD_TRANSPORTE, COD_TIPO_IMPORTACAO "
             u"from IMPORTACAO_NFE where COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS order by COD_IMPORTACAO");
    q.ParamByName(u"COD_PEDIDOS_ITENS").AsInteger(codPedidosItens);
    q.Open();
    std::vector<DeclaracaoImportacao> lista;
    for (; !q.Eof(); q.Next()) {
        auto s = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsString(); };
        auto i = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsInteger(); };
        DeclaracaoImportacao d;
        d.codImportacao = i(u"COD_IMPORTACAO");
        d.codPedidos = i(u"COD_PEDIDOS");
        d.codPedidosItens = i(u"COD_PEDIDOS_ITENS");
        d.codProdutos = i(u"COD_PRODUTOS");
        d.numero = s(u"NUMERO");
        d.data = dataDeTexto(s(u"DATA"));
        d.codExportador = s(u"COD_EXPORTADOR");
        d.valorAfrmm = q.FieldByName(u"VALOR_AFRMM").AsDecimal();
        d.tipoImportacao = s(u"TIPO_IMPORTACAO");
        d.ufAduaneiro = s(u"UF_ADUANEIRO");
        d.codUfAduaneiro = i(u"COD_UF_ADUANEIRO");
        d.localAduaneiro = s(u"LOCAL_ADUANEIRO");
        d.dataAduaneiro = dataDeTexto(s(u"DATA_ADUANEIRO"));
        d.ufAdquirente = s(u"UF_ADQUIRENTE");
        d.codUfAdquirente = i(u"COD_UF_ADQUIRENTE");
        d.cnpjAdquirente = s(u"CNPJ_ADQUIRENTE");
        d.transporte = s(u"TRANSPORTE");
        d.codTransporte = i(u"COD_TRANSPORTE");
        d.codTipoImportacao = i(u"COD_TIPO_IMPORTACAO");
        lista.push_back(std::move(d));
    }
    return lista;
}

void ExcluirDeclaracao(IBTransaction &transacao, int codImportacao)
{
    IBQuery q(transacao);
    q.setSQL(u"delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO");
    q.ParamByName(u"COD_IMPORTACAO").AsInteger(codImportacao);
    q.ExecSQL();
    q.setSQL(u"delete from IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO");
    q.ParamByName(u"COD_IMPORTACAO").AsInteger(codImportacao);
    q.ExecSQL();
}

void InserirAdicao(IBTransaction &transacao, AdicaoImportacao &a)
{
    IBQuery q(transacao);
    q.setSQL(u"Insert into ADICAO_IMPORTACAO_NFE "
             u"(COD_IMPORTACAO, NUMERO, COD_FABRICANTE, DESCONTO, NUMERO_DRAWBACK, NUMERO_IMPORTACAO) "
             u"values (:COD_IMPORTACAO, :NUMERO, :COD_FABRICANTE, :DESCONTO, :NUMERO_DRAWBACK, :NUMERO_IMPORTACAO) "
             u"returning COD_ADICAO_IMPORTACAO_NFE");
    q.ParamByName(u"COD_IMPORTACAO").AsInteger(a.codImportacao);
    q.ParamByName(u"NUMERO").AsString(a.numero);
    q.ParamByName(u"COD_FABRICANTE").AsString(a.codFabricante);
    q.ParamByName(u"DESCONTO").AsDecimal(a.desconto);
    q.ParamByName(u"NUMERO_DRAWBACK").AsString(a.numeroDrawback);
    q.ParamByName(u"NUMERO_IMPORTACAO").AsString(a.numeroImportacao);
    q.ExecSQL();
    a.codAdicao = q.FieldByName(u"COD_ADICAO_IMPORTACAO_NFE").AsInteger();
}

std::vector<AdicaoImportacao> CarregarAdicoes(IBTransaction &transacao, int codImportacao)
{
    IBQuery q(transacao);
    q.setSQL(u"Select COD_ADICAO_IMPORTACAO_NFE, COD_IMPORTACAO, NUMERO, COD_FABRICANTE, DESCONTO, NUMERO_DRAWBACK, "
             u"NUMERO_IMPORTACAO from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO "
             u"order by COD_ADICAO_IMPORTACAO_NFE");
    q.ParamByName(u"COD_IMPORTACAO").AsInteger(codImportacao);
    q.Open();
    std::vector<AdicaoImportacao> lista;
    for (; !q.Eof(); q.Next()) {
        AdicaoImportacao a;
        a.codAdicao = q.FieldByName(u"COD_ADICAO_IMPORTACAO_NFE").AsInteger();
        a.codImportacao = q.FieldByName(u"COD_IMPORTACAO").AsInteger();
        a.numero = q.FieldByName(u"NUMERO").AsString();
        a.codFabricante = q.FieldByName(u"COD_FABRICANTE").AsString();
        a.desconto = q.FieldByName(u"DESCONTO").AsDecimal();
        a.numeroDrawback = q.FieldByName(u"NUMERO_DRAWBACK").AsString();
        a.numeroImportacao = q.FieldByName(u"NUMERO_IMPORTACAO").AsString();
        lista.push_back(std::move(a));
    }
    return lista;
}

void ExcluirAdicao(IBTransaction &transacao, int codImportacao, int codAdicao)
{
    IBQuery q(transacao);
    q.setSQL(u"delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO AND "
             u"COD_ADICAO_IMPORTACAO_NFE = :COD_ADICAO_IMPORTACAO_NFE");
    q.ParamByName(u"COD_IMPORTACAO").AsInteger(codImportacao);
    q.ParamByName(u"COD_ADICAO_IMPORTACAO_NFE").AsInteger(codAdicao);
    q.ExecSQL();
}
