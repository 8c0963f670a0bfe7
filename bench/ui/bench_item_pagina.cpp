// The 990th item added through the item page of the real main window (no
// database): "Adicionar" runs the duplicate check over the list, inserts the
// row, recomputes the whole summary and writes the total labels. Reports the
// median over the runs and the peak memory.
//
//   build/bench/bin/bench_item_pagina [runs]

#include "core/startup/EstadoPrincipal.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaItens.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>

#include "Memoria.h"

namespace {

// A control of the window by its object name.
template <typename T> T *controle(QObject &janela, const char *nome)
{
    // The class must match as well as the name: findChild yields null otherwise, so pass the
    // control's real type.
    return janela.findChild<T *>(QLatin1String(nome));
}

ItemPedido item(int n)
{
    ItemPedido i;
    i.referencia = QStringLiteral("REF%1").arg(n);
    i.produto = QStringLiteral("Produto %1").arg(n);
    i.cfop = 5102;
    i.ncm = QStringLiteral("96081000");
    i.unidade = QStringLiteral("UN");
    i.quantidade = Decimal(1000 + n, 3);
    i.valorUnitario = Decimal(1234 + n, 2);
    i.subtotal = arredondar2(i.quantidade * i.valorUnitario);
    i.baseIcms = i.subtotal;
    i.aliquotaIcms = Decimal::fromInt(18);
    i.valorIcms = arredondar2(*(i.subtotal * i.aliquotaIcms).dividedBy(Decimal::fromInt(100), 6));
    i.modalidadeIcms = 3; // the operation's value
    // Codes run from 1 to 989 over the base list, which leaves 5000 free for the item added in
    // main.
    i.codProduto = n + 1;
    i.sitIcms = QStringLiteral("00");
    if (n % 7 == 0) {
        // Every seventh a product under ICMS ST (chocolate), its ST worked out
        // by the added value margin.
        i.ncm = QStringLiteral("18063210");
        i.cest = QStringLiteral("1700300");
        i.sitIcms = QStringLiteral("10");
        i.modalidadeIcmsSt = 4;
        i.margemIcmsSt = Decimal::fromInt(40);
        // The 140 is 100 plus the margin of 40 set above, so the two must change together: 12.34 x
        // 1.40 = 17.276, rounded to 17.28.
        i.baseIcmsSt = arredondar2(*(i.subtotal * Decimal::fromInt(140)).dividedBy(Decimal::fromInt(100), 6));
        i.aliquotaIcmsSt = Decimal::fromInt(18);
        // The ST amount is the tax on the enlarged base less the item's own ICMS. For n = 0: 18%
        // of 17.28 rounds to 3.11, less 2.22 leaves 0.89.
        i.valorIcmsSt =
            arredondar2(*(i.baseIcmsSt * i.aliquotaIcmsSt).dividedBy(Decimal::fromInt(100), 6)) - i.valorIcms;
    }
    i.sitPis = i.sitCofins = QStringLiteral("01");
    i.origem = 0;
    return i;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Text that is no number converts to 0 and is raised to 1, so at least one time exists when
    // the median is taken.
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;

    TForm2 w;
    PaginaItens *p = w.paginaItens();
    // No database fills these lists here; one entry each gives the setCurrentIndex(0) calls below
    // something to select.
    for (LookupComboBox *l : {controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoIcms),
                              controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoPis),
                              controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoCofins)})
        l->addItem(QStringLiteral("00"), QStringLiteral("00"));
    std::vector<ItemPedido> base;
    for (int n = 0; n < 989; ++n)
        base.push_back(item(n));

    std::vector<double> tempos;
    for (int r = 0; r < rodadas; ++r) {
        // Puts the 989 base items back, so that each run adds the 990th item again and not one
        // more on top of the last run.
        p->mostrarItens(base);
        p->sButton9Click();
        // Neither this code nor the reference NOVO occurs in the base items, so the added item
        // repeats none of them.
        CodigoProdutoAtual = 5000;
        controle<QLineEdit>(w, NomesPaginaNFe::buscas::ReferenciaProduto)->setText(QStringLiteral("NOVO"));
        controle<QLineEdit>(w, NomesPaginaNFe::buscas::DescricaoProduto)->setText(QStringLiteral("Produto novo"));
        controle<QLineEdit>(w, NomesPaginaItens::produto::Ncm)->setText(QStringLiteral("96081000"));
        controle<QLineEdit>(w, NomesPaginaItens::produto::Unidade)->setText(QStringLiteral("UN"));
        controle<QLineEdit>(w, NomesPaginaItens::produto::Cfop)->setText(QStringLiteral("5102"));
        // The amounts go in already worked out and with a decimal comma: 2 x 10,00 = 20,00, and
        // 18% of that is 3,60.
        controle<CurrencyEdit>(w, NomesPaginaItens::produto::Quantidade)->setText(QStringLiteral("2"));
        controle<CurrencyEdit>(w, NomesPaginaItens::produto::ValorProduto)->setText(QStringLiteral("10,00"));
        controle<CurrencyEdit>(w, NomesPaginaItens::produto::Subtotal)->setText(QStringLiteral("20,00"));
        controle<QComboBox>(w, NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        controle<QComboBox>(w, NomesPaginaItens::tributo::ModalidadeIcms)
            ->setCurrentIndex(3); // ICMS on the operation's value
        controle<CurrencyEdit>(w, NomesPaginaItens::tributo::BaseIcms)->setText(QStringLiteral("20,00"));
        controle<CurrencyEdit>(w, NomesPaginaItens::tributo::AliquotaIcms)->setText(QStringLiteral("18,00"));
        controle<CurrencyEdit>(w, NomesPaginaItens::tributo::ValorIcms)->setText(QStringLiteral("3,60"));
        for (LookupComboBox *l : {controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoIcms),
                                  controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoPis),
                                  controle<LookupComboBox>(w, NomesPaginaItens::tributo::SituacaoCofins)})
            l->setCurrentIndex(0);
        // The clock starts after the list and the fields are filled, so the click alone is timed.
        QElapsedTimer t;
        t.start();
        p->sButton1Click();
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        // A refused item would leave 989 rows and a time that measures something else, so the
        // benchmark ends without a result.
        if (controle<QTreeWidget>(w, NomesPaginaNFe::listas::Itens)->topLevelItemCount() != 990)
            return 1;
    }
    // The middle element is the median for an odd count (index 5 of 11); an even count takes the
    // upper of the two middle times.
    std::sort(tempos.begin(), tempos.end());
    out << "990º item pela página (mediana de " << rodadas << "): " << tempos[tempos.size() / 2] << " ms\n"
        << "pico de memória: " << picoMemoriaKb() << " KiB\n";
    return 0;
}
