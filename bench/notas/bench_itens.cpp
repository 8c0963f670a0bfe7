// Items of a large invoice (990, the most an NF-e takes): the totals of the
// summary page recomputed over the whole list as the 990th item is added,
// and the save of the 990 items (delete the old rows, insert every row with
// its key from RETURNING, commit) into an embedded database. Reports the
// median of the runs and the peak memory of the process.
//
//   build/bench/bin/bench_itens [runs]

#include "core/notas/CalculoImpostos.h"
#include "core/notas/ListasNota.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include "Medida.h"
#include "Memoria.h"

namespace {

constexpr int Itens = 990;

ItemPedido item(int n)
{
    ItemPedido i;
    i.referencia = QStringLiteral("REF%1").arg(n);
    i.produto = QStringLiteral("Produto de teste número %1").arg(n);
    i.cfop = 5102;
    i.ean = QStringLiteral("SEM GTIN");
    i.ncm = QStringLiteral("96081000");
    i.unidade = QStringLiteral("UN");
    i.quantidade = Decimal(1000 + n, 3);
    i.valorUnitario = Decimal(1234 + n, 2);
    i.valorUnitCom = i.valorUnitario;
    i.subtotal = arredondar2(i.quantidade * i.valorUnitario);
    i.baseIcms = i.subtotal;
    i.aliquotaIcms = Decimal::fromInt(18);
    i.valorIcms = arredondar2(*(i.subtotal * i.aliquotaIcms).dividedBy(Decimal::fromInt(100), 6));
    i.basePis = i.subtotal;
    i.aliquotaPis = Decimal(165, 2);
    i.valorPis = arredondar2(*(i.subtotal * i.aliquotaPis).dividedBy(Decimal::fromInt(100), 6));
    i.baseCofins = i.subtotal;
    i.aliquotaCofins = Decimal(76, 1);
    i.valorCofins = arredondar2(*(i.subtotal * i.aliquotaCofins).dividedBy(Decimal::fromInt(100), 6));
    i.codProduto = n + 1;
    i.sitIcms = n % 7 == 0 ? QStringLiteral("202") : QStringLiteral("102");
    i.sitPis = QStringLiteral("01");
    i.sitCofins = QStringLiteral("01");
    i.origem = 0;
    i.cest = QStringLiteral("0100300");
    return i;
}

CalculoImpostos::ValoresItem valores(const ItemPedido &i)
{
    return {i.sitIcms,   i.subtotal,   i.valorDesconto, i.baseIcms, i.valorIcms, i.baseIcmsSt, i.valorIcmsSt,
            i.baseIpi,   i.valorIpi,   i.valorPis,      i.valorCofins, i.valorII, i.valorTotTrib, i.valorOutros};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;

    std::vector<ItemPedido> lista;
    for (int n = 0; n < Itens; ++n)
        lista.push_back(item(n));

    // The 990th add: the list grows by one at the top and the summary adds
    // every row up again.
    std::vector<double> totais;
    for (int r = 0; r < rodadas; ++r) {
        std::vector<ItemPedido> base(lista.begin() + 1, lista.end());
        QElapsedTimer t;
        t.start();
        base.insert(base.begin(), lista.front());
        std::vector<CalculoImpostos::ValoresItem> v;
        v.reserve(base.size());
        for (const ItemPedido &i : base)
            v.push_back(valores(i));
        const auto tot = CalculoImpostos::calcularTotais(v, Decimal(1500, 2));
        totais.push_back(ms(t));
        if (tot.valorTotalNota.isZero())
            return 1;
    }

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("bench.gdb"));
    (void)criarBancoSeAusente(arquivo);
    IBDatabase db;
    db.setDatabaseName(arquivo);
    db.Open();
    int nota = 0;
    {
        IBTransaction tr(&db);
        TransactionGuard g(tr);
        IBQuery q(tr);
        q.setSQL(u"insert into PEDIDOS (NOME_EMITENTE) values ('Bench') returning COD_PEDIDOS");
        q.ExecSQL();
        nota = q.FieldByName(u"COD_PEDIDOS").AsInteger();
        g.Commit();
    }
    std::vector<double> gravacoes;
    for (int r = 0; r < rodadas; ++r) {
        std::vector<ItemPedido> itens = lista;
        QElapsedTimer t;
        t.start();
        IBTransaction tr(&db);
        TransactionGuard g(tr);
        SalvarPedidosItens(tr, nota, itens);
        g.Commit();
        gravacoes.push_back(ms(t));
    }

    out << "itens: " << Itens << ", rodadas: " << rodadas << "\n"
        << "totais ao adicionar o item " << Itens << " (mediana): " << mediana(totais) << " ms\n"
        << "gravação de " << Itens << " itens (mediana): " << mediana(gravacoes) << " ms\n"
        << "pico de memória: " << picoMemoriaKb() << " KiB\n";
    return 0;
}
