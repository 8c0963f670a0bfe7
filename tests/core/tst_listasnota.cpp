#include "core/notas/DeclaracoesImportacao.h"
#include "core/notas/DuplicarNota.h"
#include "core/notas/ListasNota.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/Clock.h"
#include "support/db/TestDatabase.h"

#include <QtTest>

#include <stdexcept>

namespace {

Decimal d(const char *t)
{
    return *Decimal::parseXml(QLatin1String(t));
}

// Every column of an item, as text, for comparisons.
QStringList campos(const ItemPedido &i)
{
    QStringList c{i.referencia, i.produto, QString::number(i.cfop), i.ean, i.ncm, i.unidade};
    for (const Decimal *v :
         {&i.quantidade,   &i.valorUnitario, &i.valorUnitCom,   &i.subtotal,         &i.baseIcms,     &i.aliquotaIcms,
          &i.valorIcms,    &i.baseIpi,       &i.aliquotaIpi,    &i.valorIpi,         &i.basePis,      &i.aliquotaPis,
          &i.valorPis,     &i.baseCofins,    &i.aliquotaCofins, &i.valorCofins,      &i.percDesconto, &i.valorDesconto,
          &i.valorTotTrib, &i.baseII,        &i.valorII,        &i.despesaAduaneira, &i.valorIof,     &i.reducaoIcmsSt,
          &i.margemIcmsSt, &i.baseIcmsSt,    &i.aliquotaIcmsSt, &i.valorIcmsSt,      &i.valorOutros})
        c << v->toString();
    c << QString::number(i.codProduto) << i.sitIcms << i.sitIpi << i.sitPis << i.sitCofins << QString::number(i.origem)
      << i.codEnqIpi << QString::number(i.modalidadeIcms) << i.classeEnqIpi << QString::number(i.modalidadeIcmsSt)
      << i.cest;
    return c;
}

// An item whose every column differs from the others and from item `n`'s.
ItemPedido item(int n)
{
    ItemPedido i;
    i.referencia = QStringLiteral("REF-%1").arg(n);
    i.produto = QStringLiteral("Produto nº %1 à venda").arg(n);
    i.cfop = 5100 + n;
    i.ean = QStringLiteral("789000000000%1").arg(n);
    i.ncm = QStringLiteral("8471300%1").arg(n);
    i.unidade = QStringLiteral("UN%1").arg(n);
    i.quantidade = d("3.125");
    i.valorUnitario = *Decimal::parseXml(QStringLiteral("10.%1").arg(n, 2, 10, QLatin1Char('0')));
    i.valorUnitCom = d("9.5");
    i.subtotal = d("31.56");
    i.baseIcms = d("31.56");
    i.aliquotaIcms = d("18");
    i.valorIcms = d("5.68");
    i.baseIpi = d("31.1");
    i.aliquotaIpi = d("5");
    i.valorIpi = d("1.56");
    i.basePis = d("31.2");
    i.aliquotaPis = d("1.65");
    i.valorPis = d("0.51");
    i.baseCofins = d("31.3");
    i.aliquotaCofins = d("7.6");
    i.valorCofins = d("2.38");
    i.percDesconto = d("3.3333");
    i.valorDesconto = d("1.05");
    i.valorTotTrib = d("4.44");
    i.codProduto = 100 + n;
    i.sitIcms = QStringLiteral("202");
    i.sitIpi = QStringLiteral("50");
    i.sitPis = QStringLiteral("01");
    i.sitCofins = QStringLiteral("99");
    i.origem = n % 9;
    i.codEnqIpi = QStringLiteral("999");
    i.modalidadeIcms = 3;
    i.baseII = d("12.34");
    i.valorII = d("1.23");
    i.despesaAduaneira = d("2.22");
    i.valorIof = d("0.33");
    i.classeEnqIpi = QStringLiteral("CL%1").arg(n);
    i.modalidadeIcmsSt = 4;
    i.reducaoIcmsSt = d("33.33");
    i.margemIcmsSt = d("40");
    i.baseIcmsSt = d("44.1");
    i.aliquotaIcmsSt = d("17");
    i.valorIcmsSt = d("2.1");
    i.valorOutros = d("0.75");
    i.cest = QStringLiteral("01003%1").arg(n);
    return i;
}

DeclaracaoImportacao declaracao(int codPedidos, int codItem, int codProduto, const QString &numero)
{
    DeclaracaoImportacao di;
    di.codPedidos = codPedidos;
    di.codPedidosItens = codItem;
    di.codProdutos = codProduto;
    di.numero = numero;
    di.data = QDate(2024, 3, 5);
    di.codExportador = QStringLiteral("EXP1");
    di.valorAfrmm = d("10.5");
    di.codTransporte = 4;
    di.transporte = QStringLiteral("4 - Aérea");
    di.codTipoImportacao = 1;
    di.tipoImportacao = QStringLiteral("1 - Importação por conta própria");
    di.localAduaneiro = QStringLiteral("Santos");
    di.ufAduaneiro = QStringLiteral("SP");
    di.codUfAduaneiro = 35;
    di.dataAduaneiro = QDate(2024, 3, 9);
    return di;
}

} // namespace

class TestListasNota : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabaseFile> arquivo;
    std::unique_ptr<IBDatabase> db;

    int novaNota(IBTransaction &tr)
    {
        IBQuery q(tr);
        q.setSQL(u"insert into PEDIDOS (NOME_EMITENTE, NUM_NF, STATUS, sitNFe, SITUACAO_NF, CHAVE_NFE, COD_NF, "
                 u"COD_DV, num_Prot, XML, XML_RETORNO, nSeqEvento, COD_CLI_DESTINATARIO, NUMERO_FATURA, TP_AMB, "
                 u"VALOR_TOTALNF, COD_MUN_ENTREGA, DATAHORA_EMISSAO) values ('Emitente', '17', 1, 6, 'S', "
                 u"'35241212345678000190550010000000171123456780', 12345678, 0, '135240000000001', 'a\\NFe.xml', "
                 u"'a\\ret.xml', 2, 7, 'FAT-1', 2, 123.45, 3550308, '01/12/2024 08:00:00') returning COD_PEDIDOS");
        q.ExecSQL();
        return q.FieldByName(u"COD_PEDIDOS").AsInteger();
    }
    QString valor(const QString &sql) { return firstValue(*db, sql); }

private slots:
    void init()
    {
        arquivo = std::make_unique<TestDatabaseFile>();
        db = std::make_unique<IBDatabase>();
        openEmbedded(*db, arquivo->path());
    }
    void cleanup()
    {
        db.reset();
        arquivo.reset();
    }

    // Every column comes back, in list order, and a second save of what was
    // loaded keeps that order.
    void itensIdaEVolta()
    {
        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        const int nota = novaNota(tr);
        std::vector<ItemPedido> itens{item(3), item(1), item(2)};
        itens[1].sitIcms = QStringLiteral("102");
        itens[1].modalidadeIcms = -1;
        itens[1].modalidadeIcmsSt = -1;
        itens[2].ean.clear();
        SalvarPedidosItens(tr, nota, itens);
        for (const ItemPedido &i : itens)
            QVERIFY(i.codPedidosItens > 0);
        g.Commit();

        IBTransaction tr2(db.get());
        TransactionGuard g2(tr2);
        std::vector<ItemPedido> lidos = CarregarPedidosItens(tr2, nota);
        QCOMPARE(lidos.size(), size_t(3));
        for (size_t k = 0; k < 3; ++k) {
            QCOMPARE(campos(lidos[k]), campos(itens[k]));
            QCOMPARE(lidos[k].codPedidosItens, itens[k].codPedidosItens);
        }
        SalvarPedidosItens(tr2, nota, lidos);
        g2.Commit();
        QCOMPARE(valor(QStringLiteral("select list(REF_PRODUTOS || ':' || NUM_ITEM, ' ') from (select * from "
                                      "PEDIDOS_ITENS where COD_PEDIDOS = %1 order by NUM_ITEM)")
                           .arg(nota)),
                 QStringLiteral("REF-3:1 REF-1:2 REF-2:3"));
        QCOMPARE(valor(QStringLiteral("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1 and IND_TOT = 1 "
                                      "and CEANTRIB = CEAN and UN_TRIB = APR_UND and QTD_TRIB = QUANTIDADE and "
                                      "VALOR_UNTRIB = PRC_VENDA")
                           .arg(nota)),
                 QStringLiteral("3"));
        QCOMPARE(valor(QStringLiteral("select MODBC_ICMS || '/' || ICMSSN_MODBCST from PEDIDOS_ITENS where "
                                      "COD_PEDIDOS = %1 and NUM_ITEM = 2")
                           .arg(nota)),
                 QStringLiteral("-1/-1"));
    }

    // A new save ties the declarations (by product) to the new item rows; an
    // item removed takes every declaration of its product and their additions.
    void declaracoesSeguemOItem()
    {
        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        const int nota = novaNota(tr);
        std::vector<ItemPedido> itens{item(1), item(2)};
        SalvarPedidosItens(tr, nota, itens);
        DeclaracaoImportacao a = declaracao(nota, itens[0].codPedidosItens, itens[0].codProduto, "DI-A");
        DeclaracaoImportacao b = declaracao(nota, itens[0].codPedidosItens, itens[0].codProduto, "DI-B");
        DeclaracaoImportacao c = declaracao(nota, itens[1].codPedidosItens, itens[1].codProduto, "DI-C");
        InserirDeclaracao(tr, a);
        InserirDeclaracao(tr, b);
        InserirDeclaracao(tr, c);
        QVERIFY(a.codImportacao > 0 && b.codImportacao > a.codImportacao && c.codImportacao > b.codImportacao);
        for (DeclaracaoImportacao *di : {&a, &b, &c}) {
            AdicaoImportacao ad;
            ad.codImportacao = di->codImportacao;
            ad.numeroImportacao = di->numero;
            ad.numero = QStringLiteral("1");
            ad.desconto = d("1.5");
            ad.codFabricante = QStringLiteral("FAB");
            InserirAdicao(tr, ad);
            QVERIFY(ad.codAdicao > 0);
        }
        QCOMPARE(CarregarAdicoes(tr, b.codImportacao).size(), size_t(1));
        QCOMPARE(CarregarAdicoes(tr, b.codImportacao).front().numeroImportacao, QStringLiteral("DI-B"));

        std::vector<ItemPedido> outra = itens;
        SalvarPedidosItens(tr, nota, outra);
        QVERIFY(outra[0].codPedidosItens != itens[0].codPedidosItens);
        const auto ligadas = CarregarDeclaracoes(tr, outra[0].codPedidosItens);
        QCOMPARE(ligadas.size(), size_t(2));
        QCOMPARE(ligadas[0].numero, QStringLiteral("DI-A"));
        QCOMPARE(ligadas[1].numero, QStringLiteral("DI-B"));
        QCOMPARE(ligadas[0].data, QDate(2024, 3, 5));
        QCOMPARE(ligadas[0].dataAduaneiro, QDate(2024, 3, 9));
        QCOMPARE(ligadas[0].codTransporte, 4);
        QCOMPARE(ligadas[0].tipoImportacao, QStringLiteral("1 - Importação por conta própria"));
        QCOMPARE(CarregarDeclaracoes(tr, outra[1].codPedidosItens).size(), size_t(1));

        ExcluirImportacoesDoProduto(tr, nota, itens[0].codProduto);
        g.Commit();
        QCOMPARE(valor(QStringLiteral("select count(*) from IMPORTACAO_NFE where COD_PEDIDOS = %1").arg(nota)),
                 QStringLiteral("1"));
        QCOMPARE(valor(QStringLiteral("select list(NUMERO_IMPORTACAO) from ADICAO_IMPORTACAO_NFE")),
                 QStringLiteral("DI-C"));
        QCOMPARE(valor(QStringLiteral("select DATA || ' ' || DATA_ADUANEIRO from IMPORTACAO_NFE")),
                 QStringLiteral("2024-03-05 2024-03-09"));
    }

    void declaracaoSemUfDesembaracoRecusada()
    {
        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        DeclaracaoImportacao di = declaracao(1, 1, 1, "DI");
        di.codUfAduaneiro = 0;
        di.ufAduaneiro.clear();
        QVERIFY(!VerificarDeclaracao(di).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, InserirDeclaracao(tr, di));
        di = declaracao(1, 1, 1, "DI");
        di.data = QDate();
        InserirDeclaracao(tr, di);
        AdicaoImportacao ad;
        ad.codImportacao = di.codImportacao;
        InserirAdicao(tr, ad);
        AdicaoImportacao ad2 = ad;
        InserirAdicao(tr, ad2);
        ExcluirAdicao(tr, di.codImportacao, ad.codAdicao);
        QCOMPARE(CarregarAdicoes(tr, di.codImportacao).size(), size_t(1));
        ExcluirDeclaracao(tr, di.codImportacao);
        g.Commit();
        QCOMPARE(valor(QStringLiteral("select count(*) from ADICAO_IMPORTACAO_NFE")), QStringLiteral("0"));
        QCOMPARE(valor(QStringLiteral("select count(*) from IMPORTACAO_NFE")), QStringLiteral("0"));
    }

    void cobrancaPagamentoReferencias()
    {
        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        const int nota = novaNota(tr);
        std::vector<Duplicata> dups{{QStringLiteral("003"), QDate(2025, 3, 1), d("30.3")},
                                    {QStringLiteral("001"), QDate(2025, 1, 1), d("10.1")},
                                    {QStringLiteral("002"), QDate(), d("0")}};
        SalvarCobranca(tr, nota, dups);
        Pagamento pg;
        pg.formaPagamento = QStringLiteral("1 - Pagamento à Prazo");
        pg.meioPagamento = QStringLiteral("03 - Cartão de Crédito ");
        pg.valor = d("40.4");
        pg.tipoIntegracao = QStringLiteral("2");
        pg.cnpjCredenciadora = QStringLiteral("12345678000190");
        pg.bandeira = QStringLiteral("02 - Mastercard  ");
        pg.numAutorizacao = QStringLiteral("AUT1");
        pg.codPagamento = QStringLiteral("03");
        pg.codBandeira = QStringLiteral("02");
        pg.codIndPag = QStringLiteral("1");
        Pagamento vazio;
        SalvarPagamento(tr, nota, {pg, vazio});
        NotaReferenciada nfe;
        nfe.tipoDoc = 0;
        nfe.chaveAcesso = QStringLiteral("35241212345678000190550010000000171123456780");
        NotaReferenciada papel{2,
                               QString(),
                               QStringLiteral("1"),
                               QStringLiteral("123"),
                               QStringLiteral("01"),
                               QStringLiteral("12345678000190"),
                               QStringLiteral("SP"),
                               QStringLiteral("2401"),
                               35};
        SalvarReferenciada(tr, nota, {papel, nfe});
        g.Commit();
        QCOMPARE(valor(QStringLiteral("select count(*) from COBRANCA_NFE where DATA_VENC is null")),
                 QStringLiteral("1"));

        for (int vez = 0; vez < 2; ++vez) {
            IBTransaction t(db.get());
            TransactionGuard gt(t);
            const auto lidas = CarregarCobrancas(t, nota);
            QCOMPARE(lidas.size(), size_t(3));
            QCOMPARE(lidas[0].numero, QStringLiteral("003"));
            QCOMPARE(lidas[0].vencimento, QDate(2025, 3, 1));
            QCOMPARE(lidas[0].valor.toXml(2), QStringLiteral("30.30"));
            QCOMPARE(lidas[1].numero, QStringLiteral("001"));
            QVERIFY(!lidas[2].vencimento.isValid());
            const auto pags = CarregarPagamentos(t, nota);
            QCOMPARE(pags.size(), size_t(2));
            QCOMPARE(pags[0].meioPagamento, pg.meioPagamento);
            QCOMPARE(pags[0].bandeira, pg.bandeira);
            QCOMPARE(pags[0].codBandeira, QStringLiteral("02"));
            QCOMPARE(pags[0].codIndPag, QStringLiteral("1"));
            QCOMPARE(pags[0].tipoIntegracao, QStringLiteral("2"));
            QCOMPARE(pags[0].valor.toXml(2), QStringLiteral("40.40"));
            QVERIFY(pags[1].valor.isZero() && pags[1].meioPagamento.isEmpty());
            const auto refs = CarregarReferenciadas(t, nota);
            QCOMPARE(refs.size(), size_t(2));
            QCOMPARE(refs[0].tipoDoc, 2);
            QCOMPARE(refs[0].codUf, 35);
            QCOMPARE(refs[0].anoMes, QStringLiteral("2401"));
            QCOMPARE(refs[0].numero, QStringLiteral("123"));
            QCOMPARE(refs[1].chaveAcesso, nfe.chaveAcesso);
            QCOMPARE(refs[1].codUf, 0);
            // Saving what was loaded keeps every list as it was.
            SalvarCobranca(t, nota, lidas);
            SalvarPagamento(t, nota, pags);
            SalvarReferenciada(t, nota, refs);
            gt.Commit();
        }
        // An emptied list empties its table.
        IBTransaction t(db.get());
        TransactionGuard gt(t);
        SalvarCobranca(t, nota, {});
        SalvarPagamento(t, nota, {});
        SalvarReferenciada(t, nota, {});
        gt.Commit();
        QCOMPARE(valor(QStringLiteral("select (select count(*) from COBRANCA_NFE) + (select count(*) from "
                                      "FORMA_PAGAMENTO) + (select count(*) from NOTA_REFERENCIADA) from rdb$database")),
                 QStringLiteral("0"));
    }

    // A failure half-way through a save leaves the stored lists as they were.
    void falhaNaoDeixaMetade()
    {
        int nota = 0;
        {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            nota = novaNota(tr);
            std::vector<ItemPedido> itens{item(1), item(2)};
            SalvarPedidosItens(tr, nota, itens);
            g.Commit();
        }
        {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            std::vector<ItemPedido> itens{item(5), item(6)};
            itens[1].ncm = QString(300, QLatin1Char('9')); // longer than its column
            QVERIFY_THROWS_EXCEPTION(DbError, SalvarPedidosItens(tr, nota, itens));
        }
        QCOMPARE(valor(QStringLiteral("select list(REF_PRODUTOS) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(nota)),
                 QStringLiteral("REF-1,REF-2"));
    }

    // The copy is a saved invoice to transmit: new key, no number, key,
    // protocol or state; the customer key, the billing summary and the items
    // with all their columns (CEST included); installments and declarations.
    void duplicar()
    {
        FixedClock relogio(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30, 400)));
        installClock(&relogio);
        auto restaurar = qScopeGuard([] { installClock(nullptr); });
        int origem = 0;
        {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            origem = novaNota(tr);
            std::vector<ItemPedido> itens{item(1), item(2)};
            SalvarPedidosItens(tr, origem, itens);
            SalvarCobranca(tr, origem, {{QStringLiteral("1"), QDate(2025, 1, 1), d("1")}});
            DeclaracaoImportacao di = declaracao(origem, itens[0].codPedidosItens, itens[0].codProduto, "DI");
            InserirDeclaracao(tr, di);
            g.Commit();
        }
        int copias[2] = {0, 0};
        for (int &copia : copias) {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            copia = DuplicarNota(tr, origem);
            g.Commit();
        }
        QVERIFY(copias[0] != origem && copias[1] != copias[0]);
        const int copia = copias[0];
        QCOMPARE(valor(QStringLiteral("select coalesce(NUM_NF, '-') || coalesce(STATUS, -9) || coalesce(sitNFe, -9) "
                                      "|| coalesce(CHAVE_NFE, '-') || coalesce(num_Prot, '-') || coalesce(XML, '-') "
                                      "|| coalesce(nSeqEvento, -9) || coalesce(COD_CLI_DESTINATARIO, -9) || "
                                      "coalesce(NUMERO_FATURA, '-') || SITUACAO_NF from PEDIDOS where COD_PEDIDOS = %1")
                           .arg(copia)),
                 QStringLiteral("--9-9----97FAT-1N"));
        QCOMPARE(valor(QStringLiteral("select NOME_EMITENTE || TP_AMB || VALOR_TOTALNF || COD_MUN_ENTREGA from "
                                      "PEDIDOS where COD_PEDIDOS = %1")
                           .arg(copia)),
                 QStringLiteral("Emitente2123.4503550308"));
        QCOMPARE(valor(QStringLiteral("select DATAHORA_EMISSAO from PEDIDOS where COD_PEDIDOS = %1").arg(copia)),
                 QStringLiteral("12/12/2026 10:20:30"));

        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        const auto original = CarregarPedidosItens(tr, origem);
        const auto copiados = CarregarPedidosItens(tr, copia);
        QCOMPARE(copiados.size(), size_t(2));
        for (size_t k = 0; k < 2; ++k) {
            QCOMPARE(campos(copiados[k]), campos(original[k]));
            QVERIFY(copiados[k].codPedidosItens != original[k].codPedidosItens);
        }
        QCOMPARE(copiados[0].cest, QStringLiteral("010031"));
        QCOMPARE(copiados[0].reducaoIcmsSt.toXml(2), QStringLiteral("33.33"));
        QCOMPARE(CarregarCobrancas(tr, copia).size(), size_t(1));
        const auto declaracoes = CarregarDeclaracoes(tr, copiados[0].codPedidosItens);
        QCOMPARE(declaracoes.size(), size_t(1));
        QCOMPARE(declaracoes[0].codPedidos, copia);
        QCOMPARE(declaracoes[0].numero, QStringLiteral("DI"));
        QCOMPARE(CarregarDeclaracoes(tr, original[0].codPedidosItens).size(), size_t(1));
        QCOMPARE(CarregarPedidosItens(tr, copias[1]).size(), size_t(2));
    }

    void duplicarFalhaSemMetade()
    {
        const QString antes = valor(QStringLiteral("select count(*) from PEDIDOS"));
        {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DuplicarNota(tr, 987654));
        }
        QCOMPARE(valor(QStringLiteral("select count(*) from PEDIDOS")), antes);
        // An invoice without items gives a header and no item rows.
        int origem = 0;
        {
            IBTransaction tr(db.get());
            TransactionGuard g(tr);
            origem = novaNota(tr);
            g.Commit();
        }
        IBTransaction tr(db.get());
        TransactionGuard g(tr);
        const int copia = DuplicarNota(tr, origem);
        QVERIFY(CarregarPedidosItens(tr, copia).empty());
    }
};

QTEST_GUILESS_MAIN(TestListasNota)
#include "tst_listasnota.moc"
