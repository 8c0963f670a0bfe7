#include "core/notas/ListasNota.h"

#include "platform/db/IBQuery.h"

#include <QHash>
#include <QSet>

namespace {

// An integer list index kept as text in MODBC_ICMS; "" reads as no choice.
int indiceDeTexto(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : -1;
}

void excluirDoPedido(IBTransaction &transacao, const char *tabela, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(QStringLiteral("delete from %1 where COD_PEDIDOS = :COD_PEDIDOS").arg(QLatin1String(tabela)));
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ExecSQL();
}

void dataOuNulo(IBParam &p, const QDate &data)
{
    if (data.isValid())
        p.AsDate(data);
    else
        p.Clear();
}

} // namespace

const QStringList &FormasPagamento()
{
    static const QStringList formas{QString::fromUtf8("0 - Pagamento à Vista"),
                                    QString::fromUtf8("1 - Pagamento à Prazo")};
    return formas;
}

const QStringList &MeiosPagamento()
{
    static const QStringList meios{QStringLiteral("01 - Dinheiro"),
                                   QStringLiteral("02 - Cheque"),
                                   QString::fromUtf8("03 - Cartão de Crédito "),
                                   QString::fromUtf8("04 - Cartão de Débito"),
                                   QStringLiteral("05 - Crédito Loja"),
                                   QString::fromUtf8("10 - Vale Alimentação"),
                                   QString::fromUtf8("11 - Vale Refeição"),
                                   QStringLiteral("12 - Vale Presente"),
                                   QString::fromUtf8("13 - Vale Combustível"),
                                   QString::fromUtf8("15 - Boleto Bancário  "),
                                   QStringLiteral("90 - Sem pagamento "),
                                   QStringLiteral("99 - Outros \t")};
    return meios;
}

bool pagamentoComCartao(const QString &meioPagamento)
{
    return meioPagamento.startsWith(QLatin1String("03 - ")) || meioPagamento.startsWith(QLatin1String("04 - "));
}

void SalvarPedidosItens(IBTransaction &transacao, int codPedidos, std::vector<ItemPedido> &itens)
{
    excluirDoPedido(transacao, "PEDIDOS_ITENS", codPedidos);

    IBQuery ins(transacao);
    ins.setSQL(u"Insert into PEDIDOS_ITENS "
               u"(VALOR_UNIT_COM, COD_PEDIDOS, COD_PRODUTOS, REF_PRODUTOS, PRODUTO, CEAN, NCM, APR_UND, SUBTOTAL, "
               u"QUANTIDADE, PRC_VENDA, ALIQUOTA_ICMS, ALIQUOTA_IPI, VALOR_IPI, VALOR_DESCONTO, NUM_ITEM, CFOP, "
               u"PERC_DESCONTO, BASE_ICMS, VALOR_ICMS, BASE_IPI, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, VALOR_BC_COFINS, "
               u"CEANTRIB, ALIQ_COFINS, VALOR_COFINS, S_TRIB, CST_IPI, CST_PIS, CST_COFINS, ORIGEM_MERCADORIA, "
               u"COD_ENQ_IPI, UN_TRIB, QTD_TRIB, VALOR_UNTRIB, IND_TOT, MODBC_ICMS, VTOTTRIB, BASE_II, VALOR_II, "
               u"VALOR_DESP_ADU, VALOR_IOF, CLASSE_ENQ_IPI, ICMSSN_MODBCST, ICMSSN_PREDBCST, ICMSSN_PMVAST, "
               u"ICMSSN_VBCST, ICMSSN_PICMSST, ICMSSN_VICMSST, VALOR_OUTROS, CEST) "
               u"values "
               u"(:VALOR_UNIT_COM, :COD_PEDIDOS, :COD_PRODUTOS, :REF_PRODUTOS, :PRODUTO, :CEAN, :NCM, :APR_UND, "
               u":SUBTOTAL, :QUANTIDADE, :PRC_VENDA, :ALIQUOTA_ICMS, :ALIQUOTA_IPI, :VALOR_IPI, :VALOR_DESCONTO, "
               u":NUM_ITEM, :CFOP, :PERC_DESCONTO, :BASE_ICMS, :VALOR_ICMS, :BASE_IPI, :VALOR_BC_PIS, :ALIQ_PIS, "
               u":VALOR_PIS, :VALOR_BC_COFINS, :CEANTRIB, :ALIQ_COFINS, :VALOR_COFINS, :S_TRIB, :CST_IPI, :CST_PIS, "
               u":CST_COFINS, :ORIGEM_MERCADORIA, :COD_ENQ_IPI, :UN_TRIB, :QTD_TRIB, :VALOR_UNTRIB, :IND_TOT, "
               u":MODBC_ICMS, :VTOTTRIB, :BASE_II, :VALOR_II, :VALOR_DESP_ADU, :VALOR_IOF, :CLASSE_ENQ_IPI, "
               u":ICMSSN_MODBCST, :ICMSSN_PREDBCST, :ICMSSN_PMVAST, :ICMSSN_VBCST, :ICMSSN_PICMSST, :ICMSSN_VICMSST, "
               u":VALOR_OUTROS, :CEST) "
               u"returning COD_PEDIDOS_ITENS");
    // Parameters looked up by name once, then by the address of the name
    // (the statement's text, and so its parameters, stay the same for every row).
    QHash<const char16_t *, IBParam *> parametros;
    auto p = [&](const char16_t *nome) -> IBParam & {
        IBParam *&parametro = parametros[nome];
        if (!parametro)
            parametro = &ins.ParamByName(QStringView(nome));
        return *parametro;
    };
    for (size_t i = 0; i < itens.size(); ++i) {
        ItemPedido &it = itens[i];
        p(u"COD_PEDIDOS").AsInteger(codPedidos);
        p(u"NUM_ITEM").AsInteger(qint64(i) + 1);
        p(u"IND_TOT").AsInteger(1);
        p(u"REF_PRODUTOS").AsString(it.referencia);
        p(u"PRODUTO").AsString(it.produto);
        p(u"CFOP").AsInteger(it.cfop);
        p(u"CEAN").AsString(it.ean);
        p(u"CEANTRIB").AsString(it.ean);
        p(u"NCM").AsString(it.ncm);
        p(u"APR_UND").AsString(it.unidade);
        p(u"UN_TRIB").AsString(it.unidade);
        p(u"QUANTIDADE").AsDecimal(it.quantidade);
        p(u"QTD_TRIB").AsDecimal(it.quantidade);
        p(u"PRC_VENDA").AsDecimal(it.valorUnitario);
        p(u"VALOR_UNTRIB").AsDecimal(it.valorUnitario);
        p(u"VALOR_UNIT_COM").AsDecimal(it.valorUnitCom);
        p(u"SUBTOTAL").AsDecimal(it.subtotal);
        p(u"BASE_ICMS").AsDecimal(it.baseIcms);
        p(u"ALIQUOTA_ICMS").AsDecimal(it.aliquotaIcms);
        p(u"VALOR_ICMS").AsDecimal(it.valorIcms);
        p(u"BASE_IPI").AsDecimal(it.baseIpi);
        p(u"ALIQUOTA_IPI").AsDecimal(it.aliquotaIpi);
        p(u"VALOR_IPI").AsDecimal(it.valorIpi);
        p(u"VALOR_BC_PIS").AsDecimal(it.basePis);
        p(u"ALIQ_PIS").AsDecimal(it.aliquotaPis);
        p(u"VALOR_PIS").AsDecimal(it.valorPis);
        p(u"VALOR_BC_COFINS").AsDecimal(it.baseCofins);
        p(u"ALIQ_COFINS").AsDecimal(it.aliquotaCofins);
        p(u"VALOR_COFINS").AsDecimal(it.valorCofins);
        p(u"PERC_DESCONTO").AsDecimal(it.percDesconto);
        p(u"VALOR_DESCONTO").AsDecimal(it.valorDesconto);
        p(u"VTOTTRIB").AsDecimal(it.valorTotTrib);
        p(u"COD_PRODUTOS").AsInteger(it.codProduto);
        p(u"S_TRIB").AsString(it.sitIcms);
        p(u"CST_IPI").AsString(it.sitIpi);
        p(u"CST_PIS").AsString(it.sitPis);
        p(u"CST_COFINS").AsString(it.sitCofins);
        p(u"ORIGEM_MERCADORIA").AsInteger(it.origem);
        p(u"COD_ENQ_IPI").AsString(it.codEnqIpi);
        p(u"MODBC_ICMS").AsString(QString::number(it.modalidadeIcms));
        p(u"BASE_II").AsDecimal(it.baseII);
        p(u"VALOR_II").AsDecimal(it.valorII);
        p(u"VALOR_DESP_ADU").AsDecimal(it.despesaAduaneira);
        p(u"VALOR_IOF").AsDecimal(it.valorIof);
        p(u"CLASSE_ENQ_IPI").AsString(it.classeEnqIpi);
        p(u"ICMSSN_MODBCST").AsInteger(it.modalidadeIcmsSt);
        p(u"ICMSSN_PREDBCST").AsDecimal(it.reducaoIcmsSt);
        p(u"ICMSSN_PMVAST").AsDecimal(it.margemIcmsSt);
        p(u"ICMSSN_VBCST").AsDecimal(it.baseIcmsSt);
        p(u"ICMSSN_PICMSST").AsDecimal(it.aliquotaIcmsSt);
        p(u"ICMSSN_VICMSST").AsDecimal(it.valorIcmsSt);
        p(u"VALOR_OUTROS").AsDecimal(it.valorOutros);
        p(u"CEST").AsString(it.cest);
        ins.ExecSQL();
        it.codPedidosItens = ins.FieldByName(u"COD_PEDIDOS_ITENS").AsInteger();
    }

    // Declarations are entered per invoice and product; each follows its
    // product to the item row that replaced the old one.
    IBQuery produtos(transacao);
    produtos.setSQL(u"select distinct COD_PRODUTOS from IMPORTACAO_NFE where COD_PEDIDOS = :COD_PEDIDOS");
    produtos.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    produtos.Open();
    QSet<int> comDeclaracao;
    for (; !produtos.Eof(); produtos.Next())
        comDeclaracao.insert(produtos.FieldByName(u"COD_PRODUTOS").AsInteger());
    produtos.Close();
    if (comDeclaracao.isEmpty())
        return;
    IBQuery vincular(transacao);
    vincular.setSQL(u"update IMPORTACAO_NFE set COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS "
                    u"where COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = :COD_PRODUTOS");
    for (const ItemPedido &it : itens) {
        if (!comDeclaracao.contains(it.codProduto))
            continue;
        vincular.ParamByName(u"COD_PEDIDOS_ITENS").AsInteger(it.codPedidosItens);
        vincular.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        vincular.ParamByName(u"COD_PRODUTOS").AsInteger(it.codProduto);
        vincular.ExecSQL();
    }
}

std::vector<ItemPedido> CarregarPedidosItens(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(u"select COD_PEDIDOS_ITENS, VALOR_UNIT_COM, REF_PRODUTOS, PRODUTO, COD_PEDIDOS, SUBTOTAL, CEAN, NCM, "
             u"APR_UND, QUANTIDADE, PRC_VENDA, ALIQUOTA_ICMS, ALIQUOTA_IPI, VALOR_IPI, VALOR_DESCONTO, CFOP, "
             u"COD_PRODUTOS, PERC_DESCONTO, BASE_ICMS, VALOR_ICMS, BASE_IPI, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, "
             u"VALOR_BC_COFINS, ALIQ_COFINS, VALOR_COFINS, S_TRIB, CST_IPI, CST_PIS, CST_COFINS, ORIGEM_MERCADORIA, "
             u"COD_ENQ_IPI, CLASSE_ENQ_IPI, MODBC_ICMS, VTOTTRIB, BASE_II, VALOR_II, VALOR_IOF, VALOR_DESP_ADU, "
             u"ICMSSN_MODBCST, ICMSSN_PREDBCST, ICMSSN_PMVAST, ICMSSN_VBCST, ICMSSN_PICMSST, ICMSSN_VICMSST, "
             u"VALOR_OUTROS, CEST "
             u"from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS order by NUM_ITEM, COD_PEDIDOS_ITENS");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    std::vector<ItemPedido> itens;
    for (; !q.Eof(); q.Next()) {
        auto s = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsString(); };
        auto d = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsDecimal(); };
        auto indice = [&q](const char16_t *c) {
            const IBField &f = q.FieldByName(QStringView(c));
            return f.IsNull() ? -1 : f.AsInteger();
        };
        ItemPedido it;
        it.codPedidosItens = q.FieldByName(u"COD_PEDIDOS_ITENS").AsInteger();
        it.referencia = s(u"REF_PRODUTOS");
        it.produto = s(u"PRODUTO");
        it.cfop = q.FieldByName(u"CFOP").AsInteger();
        it.ean = s(u"CEAN");
        it.ncm = s(u"NCM");
        it.unidade = s(u"APR_UND");
        it.quantidade = d(u"QUANTIDADE");
        it.valorUnitario = d(u"PRC_VENDA");
        it.valorUnitCom = d(u"VALOR_UNIT_COM");
        it.subtotal = d(u"SUBTOTAL");
        it.baseIcms = d(u"BASE_ICMS");
        it.aliquotaIcms = d(u"ALIQUOTA_ICMS");
        it.valorIcms = d(u"VALOR_ICMS");
        it.baseIpi = d(u"BASE_IPI");
        it.aliquotaIpi = d(u"ALIQUOTA_IPI");
        it.valorIpi = d(u"VALOR_IPI");
        it.basePis = d(u"VALOR_BC_PIS");
        it.aliquotaPis = d(u"ALIQ_PIS");
        it.valorPis = d(u"VALOR_PIS");
        it.baseCofins = d(u"VALOR_BC_COFINS");
        it.aliquotaCofins = d(u"ALIQ_COFINS");
        it.valorCofins = d(u"VALOR_COFINS");
        it.percDesconto = d(u"PERC_DESCONTO");
        it.valorDesconto = d(u"VALOR_DESCONTO");
        it.valorTotTrib = d(u"VTOTTRIB");
        it.codProduto = q.FieldByName(u"COD_PRODUTOS").AsInteger();
        it.sitIcms = s(u"S_TRIB");
        it.sitIpi = s(u"CST_IPI");
        it.sitPis = s(u"CST_PIS");
        it.sitCofins = s(u"CST_COFINS");
        it.origem = indice(u"ORIGEM_MERCADORIA");
        it.codEnqIpi = s(u"COD_ENQ_IPI");
        it.modalidadeIcms = indiceDeTexto(s(u"MODBC_ICMS"));
        it.baseII = d(u"BASE_II");
        it.valorII = d(u"VALOR_II");
        it.despesaAduaneira = d(u"VALOR_DESP_ADU");
        it.valorIof = d(u"VALOR_IOF");
        it.classeEnqIpi = s(u"CLASSE_ENQ_IPI");
        it.modalidadeIcmsSt = indice(u"ICMSSN_MODBCST");
        it.reducaoIcmsSt = d(u"ICMSSN_PREDBCST");
        it.margemIcmsSt = d(u"ICMSSN_PMVAST");
        it.baseIcmsSt = d(u"ICMSSN_VBCST");
        it.aliquotaIcmsSt = d(u"ICMSSN_PICMSST");
        it.valorIcmsSt = d(u"ICMSSN_VICMSST");
        it.valorOutros = d(u"VALOR_OUTROS");
        it.cest = s(u"CEST");
        itens.push_back(std::move(it));
    }
    return itens;
}

void ExcluirImportacoesDoProduto(IBTransaction &transacao, int codPedidos, int codProduto)
{
    IBQuery q(transacao);
    q.setSQL(u"delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO in "
             u"(select COD_IMPORTACAO from IMPORTACAO_NFE where COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = "
             u":COD_PRODUTOS)");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ParamByName(u"COD_PRODUTOS").AsInteger(codProduto);
    q.ExecSQL();
    q.setSQL(u"delete from IMPORTACAO_NFE where COD_PEDIDOS = :COD_PEDIDOS AND COD_PRODUTOS = :COD_PRODUTOS");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ParamByName(u"COD_PRODUTOS").AsInteger(codProduto);
    q.ExecSQL();
}

void SalvarCobranca(IBTransaction &transacao, int codPedidos, const std::vector<Duplicata> &duplicatas)
{
    excluirDoPedido(transacao, "COBRANCA_NFE", codPedidos);
    IBQuery q(transacao);
    q.setSQL(u"Insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR, NUM_ITEM) "
             u"values (:COD_PEDIDOS, :NUM_DUPLICATA, :DATA_VENC, :VALOR, :NUM_ITEM)");
    for (size_t i = 0; i < duplicatas.size(); ++i) {
        q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        q.ParamByName(u"NUM_DUPLICATA").AsString(duplicatas[i].numero);
        dataOuNulo(q.ParamByName(u"DATA_VENC"), duplicatas[i].vencimento);
        q.ParamByName(u"VALOR").AsDecimal(duplicatas[i].valor);
        q.ParamByName(u"NUM_ITEM").AsInteger(qint64(i) + 1);
        q.ExecSQL();
    }
}

std::vector<Duplicata> CarregarCobrancas(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(u"Select * from COBRANCA_NFE where COD_PEDIDOS = :COD_PEDIDOS order by NUM_ITEM, COD_COBRANCA_NFE");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    std::vector<Duplicata> lista;
    for (; !q.Eof(); q.Next()) {
        Duplicata d;
        d.numero = q.FieldByName(u"NUM_DUPLICATA").AsString();
        d.vencimento = q.FieldByName(u"DATA_VENC").AsDate();
        d.valor = q.FieldByName(u"VALOR").AsDecimal();
        lista.push_back(std::move(d));
    }
    return lista;
}

void SalvarPagamento(IBTransaction &transacao, int codPedidos, const std::vector<Pagamento> &pagamentos)
{
    excluirDoPedido(transacao, "FORMA_PAGAMENTO", codPedidos);
    IBQuery q(transacao);
    q.setSQL(u"Insert into FORMA_PAGAMENTO "
             u"(COD_PEDIDOS, DESC_FORMA_PAGAMENTO, VALOR_PAGTO, TP_INTEGRACAO, CNPJ_CREDENCIADORA, "
             u"DESC_BANDEIRA_CARTAO, NUM_AUTORIZACAO, FORMA_PAGAMENTO, BANDEIRA_CARTAO, INDPAG, COD_INDPAG) "
             u"values (:COD_PEDIDOS, :DESC_FORMA_PAGAMENTO, :VALOR_PAGTO, :TP_INTEGRACAO, :CNPJ_CREDENCIADORA, "
             u":DESC_BANDEIRA_CARTAO, :NUM_AUTORIZACAO, :FORMA_PAGAMENTO, :BANDEIRA_CARTAO, :INDPAG, :COD_INDPAG)");
    for (const Pagamento &pg : pagamentos) {
        q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        q.ParamByName(u"DESC_FORMA_PAGAMENTO").AsString(pg.meioPagamento);
        q.ParamByName(u"VALOR_PAGTO").AsDecimal(pg.valor);
        q.ParamByName(u"TP_INTEGRACAO").AsString(pg.tipoIntegracao);
        q.ParamByName(u"CNPJ_CREDENCIADORA").AsString(pg.cnpjCredenciadora);
        q.ParamByName(u"DESC_BANDEIRA_CARTAO").AsString(pg.bandeira);
        q.ParamByName(u"NUM_AUTORIZACAO").AsString(pg.numAutorizacao);
        q.ParamByName(u"FORMA_PAGAMENTO").AsString(pg.codPagamento);
        q.ParamByName(u"BANDEIRA_CARTAO").AsString(pg.codBandeira);
        q.ParamByName(u"INDPAG").AsString(pg.formaPagamento);
        q.ParamByName(u"COD_INDPAG").AsString(pg.codIndPag);
        q.ExecSQL();
    }
}

std::vector<Pagamento> CarregarPagamentos(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(u"Select * from FORMA_PAGAMENTO where COD_PEDIDOS = :COD_PEDIDOS order by COD_FORMA_PAGAMENTO");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    std::vector<Pagamento> lista;
    for (; !q.Eof(); q.Next()) {
        auto s = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsString(); };
        Pagamento pg;
        pg.formaPagamento = s(u"INDPAG");
        pg.meioPagamento = s(u"DESC_FORMA_PAGAMENTO");
        pg.valor = q.FieldByName(u"VALOR_PAGTO").AsDecimal();
        pg.tipoIntegracao = s(u"TP_INTEGRACAO");
        pg.cnpjCredenciadora = s(u"CNPJ_CREDENCIADORA");
        pg.bandeira = s(u"DESC_BANDEIRA_CARTAO");
        pg.numAutorizacao = s(u"NUM_AUTORIZACAO");
        pg.codPagamento = s(u"FORMA_PAGAMENTO");
        pg.codBandeira = s(u"BANDEIRA_CARTAO");
        pg.codIndPag = s(u"COD_INDPAG");
        lista.push_back(std::move(pg));
    }
    return lista;
}

void SalvarReferenciada(IBTransaction &transacao, int codPedidos, const std::vector<NotaReferenciada> &notas)
{
    excluirDoPedido(transacao, "NOTA_REFERENCIADA", codPedidos);
    IBQuery q(transacao);
    q.setSQL(u"Insert into NOTA_REFERENCIADA "
             u"(COD_PEDIDOS, TIPO_DOC, CHAVE_ACESSO, UF, COD_UF, ANO_MES, CNPJ, MODELO_DOC, SERIE, NUM_NF) "
             u"values (:COD_PEDIDOS, :TIPO_DOC, :CHAVE_ACESSO, :UF, :COD_UF, :ANO_MES, :CNPJ, :MODELO_DOC, :SERIE, "
             u":NUM_NF)");
    for (const NotaReferenciada &n : notas) {
        q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        q.ParamByName(u"TIPO_DOC").AsInteger(n.tipoDoc);
        q.ParamByName(u"CHAVE_ACESSO").AsString(n.chaveAcesso);
        q.ParamByName(u"UF").AsString(n.uf);
        q.ParamByName(u"COD_UF").AsInteger(n.codUf);
        q.ParamByName(u"ANO_MES").AsString(n.anoMes);
        q.ParamByName(u"CNPJ").AsString(n.cnpj);
        q.ParamByName(u"MODELO_DOC").AsString(n.modelo);
        q.ParamByName(u"SERIE").AsString(n.serie);
        q.ParamByName(u"NUM_NF").AsString(n.numero);
        q.ExecSQL();
    }
}

std::vector<NotaReferenciada> CarregarReferenciadas(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(u"Select * from NOTA_REFERENCIADA where COD_PEDIDOS = :COD_PEDIDOS order by COD_NOTA_REFERENCIADA");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    std::vector<NotaReferenciada> lista;
    for (; !q.Eof(); q.Next()) {
        auto s = [&q](const char16_t *c) { return q.FieldByName(QStringView(c)).AsString(); };
        NotaReferenciada n;
        n.tipoDoc = q.FieldByName(u"TIPO_DOC").IsNull() ? -1 : q.FieldByName(u"TIPO_DOC").AsInteger();
        n.chaveAcesso = s(u"CHAVE_ACESSO");
        n.serie = s(u"SERIE");
        n.numero = s(u"NUM_NF");
        n.modelo = s(u"MODELO_DOC");
        n.cnpj = s(u"CNPJ");
        n.uf = s(u"UF");
        n.anoMes = s(u"ANO_MES");
        n.codUf = q.FieldByName(u"COD_UF").AsInteger();
        lista.push_back(std::move(n));
    }
    return lista;
}
