// The 990th item added through the item page of the real main window (no
// database): "Adicionar" runs the duplicate check over the list, inserts the
// row, recomputes the whole summary and writes the total labels. Reports the
// median over the runs and the peak memory.
//
//   build/bench/bin/bench_item_pagina [runs]

#include "core/startup/EstadoPrincipal.h"
#include "ui/main/TForm2.h"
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
        i.baseIcmsSt = arredondar2(*(i.subtotal * Decimal::fromInt(140)).dividedBy(Decimal::fromInt(100), 6));
        i.aliquotaIcmsSt = Decimal::fromInt(18);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;

    TForm2 w;
    PaginaItens *p = w.paginaItens();
    for (LookupComboBox *l : {p->sDBLookupComboBox14, p->sDBLookupComboBox16, p->sDBLookupComboBox17})
        l->addItem(QStringLiteral("00"), QStringLiteral("00"));
    std::vector<ItemPedido> base;
    for (int n = 0; n < 989; ++n)
        base.push_back(item(n));

    std::vector<double> tempos;
    for (int r = 0; r < rodadas; ++r) {
        p->mostrarItens(base);
        p->sButton9Click();
        CodigoProdutoAtual = 5000;
        p->sEdit22->setText(QStringLiteral("NOVO"));
        p->sEdit31->setText(QStringLiteral("Produto novo"));
        p->sEdit33->setText(QStringLiteral("96081000"));
        p->sEdit30->setText(QStringLiteral("UN"));
        p->sEdit70->setText(QStringLiteral("5102"));
        p->Quantidade->setText(QStringLiteral("2"));
        p->Valor_Produto->setText(QStringLiteral("10,00"));
        p->Subtotal->setText(QStringLiteral("20,00"));
        p->sComboBox5->setCurrentIndex(0);
        p->sComboBox19->setCurrentIndex(3); // ICMS on the operation's value
        p->Base_ICMS->setText(QStringLiteral("20,00"));
        p->Aliquota_ICMS->setText(QStringLiteral("18,00"));
        p->Valor_ICMS->setText(QStringLiteral("3,60"));
        for (LookupComboBox *l : {p->sDBLookupComboBox14, p->sDBLookupComboBox16, p->sDBLookupComboBox17})
            l->setCurrentIndex(0);
        QElapsedTimer t;
        t.start();
        p->sButton1Click();
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p->sListView1->topLevelItemCount() != 990)
            return 1;
    }
    std::sort(tempos.begin(), tempos.end());
    out << "990º item pela página (mediana de " << rodadas << "): " << tempos[tempos.size() / 2] << " ms\n"
        << "pico de memória: " << picoMemoriaKb() << " KiB\n";
    return 0;
}
