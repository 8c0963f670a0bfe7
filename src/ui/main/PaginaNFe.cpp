#include "ui/main/PaginaNFe.h"

#include "transmission/comum/PassosComuns.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/Tag.h"
#include "ui/widgets/Tela.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QWidget *folha(QTabWidget *pai, const QString &titulo, int tag, const char *nome = nullptr)
{
    auto *w = new QWidget;
    if (nome)
        w->setObjectName(QLatin1String(nome));
    setTag(w, tag);
    auto *layout = new QVBoxLayout(w);
    layout->setAlignment(Qt::AlignTop);
    pai->addTab(w, titulo);
    return w;
}

QTreeWidget *lista(const char *nome, QWidget *pai)
{
    auto *l = nomear(new QTreeWidget(pai), nome, 4);
    l->setRootIsDecorated(false);
    pai->layout()->addWidget(l);
    return l;
}

// A search edit of the invoice pages; the header page lays it out with its fields.
QLineEdit *busca(const char *nome, QWidget *pai)
{
    auto *e = nomear(new QLineEdit(pai), nome, -1);
    Entrada::padrao(e);
    return e;
}

} // namespace

PaginaNFe::PaginaNFe(TForm2 *janela, QTabWidget *sPageControl2)
    : QObject(janela)
{
    sTabNFe = nomear(new QWidget, "sTabNFe", 3);
    auto *layout = new QVBoxLayout(sTabNFe);
    sDBGrid1 = nomear(new QTableView(sTabNFe), "sDBGrid1", 0);
    sDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sDBGrid1, 1);

    sPanel30 = nomear(new QFrame(sTabNFe), "sPanel30", 0);
    auto *retorno = new QVBoxLayout(sPanel30);
    Label182 = nomear(new QLabel(sPanel30), "Label182", 0);
    sMemo4 = nomear(new QPlainTextEdit(sPanel30), "sMemo4", 4);
    sMemo4->setReadOnly(true);
    retorno->addWidget(Label182);
    retorno->addWidget(sMemo4);
    sPanel30->setVisible(false);
    layout->addWidget(sPanel30);
    Label166 = nomear(new QLabel(sTabNFe), "Label166", 0);
    layout->addWidget(Label166);

    sPageControl3 = nomear(new QTabWidget(sTabNFe), "sPageControl3", 0);
    layout->addWidget(sPageControl3, 2);
    const char *const titulos[] = {"Dados NFe", "Dados Emitente", "Dados Cliente", "Dados Produtos", "Transportadora",
                                   "Pagamento", "Cobrança", "Informações Adicionais",
                                   "NF-e/CT-e/Nota Fiscal Referenciada"};
    std::vector<QWidget *> sub;
    for (const char *titulo : titulos)
        sub.push_back(folha(sPageControl3, QString::fromUtf8(titulo), 4));
    sTabSheet18 = folha(sPageControl3, QString::fromUtf8("Carta de Correção"), 0, "sTabSheet18");
    sTabSheet19 = folha(sPageControl3, QStringLiteral("Cancelamento"), 0, "sTabSheet19");
    QLabel **condicoes[] = {&sLabel72, &sLabel45, &sLabel71, &sLabel38, &sLabel39};
    const char *const nomesCondicoes[] = {"sLabel72", "sLabel45", "sLabel71", "sLabel38", "sLabel39"};
    for (int i = 0; i < 5; ++i) {
        *condicoes[i] = nomear(new QLabel(sTabSheet18), nomesCondicoes[i], 0);
        sTabSheet18->layout()->addWidget(*condicoes[i]);
    }

    sEdit35 = busca("sEdit35", sub[1]);
    sEdit49 = busca("sEdit49", sub[2]);
    sEdit89 = busca("sEdit89", sub[4]);
    sListView5 = lista("sListView5", sub[5]);
    sListView2 = lista("sListView2", sub[6]);

    sPageControl7 = nomear(new QTabWidget(sub[3]), "sPageControl7", 0);
    sub[3]->layout()->addWidget(sPageControl7);
    sTabSheet31 = folha(sPageControl7, QStringLiteral("Produtos"), 0, "sTabSheet31");
    sTabSheet20 = folha(sPageControl7, QStringLiteral("Dados do Produto"), 0, "sTabSheet20");
    sTabSheet21 = folha(sPageControl7, QString::fromUtf8("Importação"), 0, "sTabSheet21");

    sPageControl5 = nomear(new QTabWidget(sTabSheet31), "sPageControl5", 0);
    sTabSheet31->layout()->addWidget(sPageControl5);
    QWidget *itens = folha(sPageControl5, QStringLiteral("Produtos da Nota"), 0);
    folha(sPageControl5, QString::fromUtf8("Cálculo do Imposto"), 0);
    sListView1 = lista("sListView1", itens);

    sPageControl9 = nomear(new QTabWidget(sTabSheet20), "sPageControl9", 0);
    sTabSheet20->layout()->addWidget(sPageControl9);
    QWidget *dadosProduto = folha(sPageControl9, QStringLiteral("Dados do Produto"), 0);
    QWidget *tributos = folha(sPageControl9, QStringLiteral("Tributos"), 0);
    // Reference and description of the item form (laid out with the form).
    for (QLineEdit **e : {&sEdit22, &sEdit31}) {
        *e = nomear(new QLineEdit(dadosProduto), e == &sEdit22 ? "sEdit22" : "sEdit31", -1);
        Entrada::padrao(*e);
    }
    sButton1 = nomear(new QPushButton(QStringLiteral("Adicionar"), dadosProduto), "sButton1", 0);
    sButton10 = nomear(new QPushButton(QStringLiteral("Cancelar"), dadosProduto), "sButton10", 0);
    dadosProduto->layout()->addWidget(sButton1);
    dadosProduto->layout()->addWidget(sButton10);
    sPageControl10 = nomear(new QTabWidget(tributos), "sPageControl10", 0);
    tributos->layout()->addWidget(sPageControl10);
    for (const char *titulo : {"ICMS", "PIS", "COFINS", "IPI", "Imposto de Importação"})
        folha(sPageControl10, QString::fromUtf8(titulo), 0);

    sPageControl8 = nomear(new QTabWidget(sTabSheet21), "sPageControl8", 0);
    sTabSheet21->layout()->addWidget(sPageControl8);
    sTabSheet22 = folha(sPageControl8, QString::fromUtf8("Tabela Importação"), 0, "sTabSheet22");
    sTabSheet23 = folha(sPageControl8, QString::fromUtf8("Dados Importação"), 0, "sTabSheet23");
    sTabSheet24 = folha(sPageControl8, QString::fromUtf8("Adição"), 0, "sTabSheet24");

    sPageControl2->addTab(sTabNFe, QStringLiteral("NFe"));
}

QWidget *PaginaNFe::subPagina(int indice) const
{
    return sPageControl3->widget(indice);
}

void PaginaNFe::mostrarRetorno(const PainelRetorno &painel)
{
    mostrarPainelRetorno(sPanel30, Label182, sMemo4, painel);
}

void mostrarPainelRetorno(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo, const PainelRetorno &p)
{
    if (!p.mostrar)
        return;
    const QString cor = p.verde ? QStringLiteral("green") : QStringLiteral("red");
    memo->setStyleSheet(QStringLiteral("color: %1; font-size: 11pt;").arg(cor));
    memo->setPlainText(p.linhas.join(QLatin1Char('\n')));
    rotulo->setStyleSheet(QStringLiteral("color: %1;").arg(cor));
    rotulo->setText(p.rotulo);
    rotulo->setVisible(true);
    painel->setVisible(true);
    // The page may be scrolled to a sub-page far below the panel.
    mostrarNaRolagem(painel);
}
