/*
 * Builds the invoice page as a tree of nested tab controls under one sheet and then serves as the
 * window's handle on it. The constructor creates the controls, adds the sheet to the main tab
 * control and relays tab changes as signals, so the other methods rely on the pointers it stores.
 * Tabs are addressed by the index they received when added, and hiding one leaves the others'
 * indices as they were. Editing moves between states by enabling, disabling and clearing the same
 * set of searches and lists. The two free functions at the end size and fill a return panel from
 * the controls passed to them, so they also work without this class.
 */
#include "ui/notas/PaginaNFe.h"

#include "core/settings/Configuracoes.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "transmission/comum/PassosComuns.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/widgets/Tag.h"
#include "ui/widgets/Tela.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Appends a sheet to `pai`, so the order of calls decides each sheet's index. The sheet always
// gets a vertical layout, which callers rely on when they use `layout()->addWidget`. The object
// name is set only when one is given.
QWidget *folha(QTabWidget *pai, const QString &titulo, int tag, const char *nome = nullptr)
{
    auto *w = new QWidget;
    if (nome)
        w->setObjectName(QLatin1String(nome));
    setTag(w, tag);
    auto *layout = new QVBoxLayout(w);
    // Without this, a sheet with few controls would spread them over its whole height.
    layout->setAlignment(Qt::AlignTop);
    // The sheet is created without a parent; addTab puts it inside the tab control, which then
    // owns it.
    pai->addTab(w, titulo);
    return w;
}

// Requires that `pai` already has a layout, as every sheet made by `folha` does.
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

using namespace NomesPaginaNFe;

// The page object belongs to the window, while its widgets belong to the sheet and, through it, to
// `sPageControl2`. The tab controls are filled from the outside in, because each inner one needs
// the sheet that holds it.
PaginaNFe::PaginaNFe(TForm2 *janela, QTabWidget *sPageControl2) : QObject(janela)
{
    sTabNFe = nomear(new QWidget, PaginaNotas, 3);
    auto *layout = new QVBoxLayout(sTabNFe);
    sDBGrid1 = nomear(new QTableView(sTabNFe), GradeNotas, 0);
    sDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The stretch of 1 here and 2 for the sub-pages shares spare height about one to two: of 300
    // spare pixels, roughly 100 go to the list and 200 to the sub-pages.
    layout->addWidget(sDBGrid1, 1);

    sPanel30 = nomear(new QFrame(sTabNFe), retorno::Painel, 0);
    auto *retorno = new QVBoxLayout(sPanel30);
    Label182 = nomear(new QLabel(sPanel30), retorno::Rotulo, 0);
    sMemo4 = nomear(new QPlainTextEdit(sPanel30), retorno::Texto, 4);
    sMemo4->setReadOnly(true);
    retorno->addWidget(Label182);
    retorno->addWidget(sMemo4);
    // Runs before the panel is hidden, so the layout keeps its place from the start.
    reservarLugar(sPanel30, Label182, sMemo4);
    sPanel30->setVisible(false);
    layout->addWidget(sPanel30);
    Label166 = nomear(new QLabel(sTabNFe), retorno::Aviso, 0);
    layout->addWidget(Label166);

    sPageControl3 = nomear(new QTabWidget(sTabNFe), abas::SubPaginas, 0);
    layout->addWidget(sPageControl3, 2);
    const char *const titulos[] = {"Dados NFe",      "Dados Emitente",         "Dados Cliente",
                                   "Dados Produtos", "Transportadora",         "Pagamento",
                                   "Cobrança",       "Informações Adicionais", "NF-e/CT-e/Nota Fiscal Referenciada"};
    std::vector<QWidget *> sub;
    // These nine sheets take indices 0 to 8. The two event sheets added next therefore get 9 and
    // 10, the numbers used when they are hidden; a title inserted here would shift both.
    for (const char *titulo : titulos)
        sub.push_back(folha(sPageControl3, QString::fromUtf8(titulo), 4));
    sTabSheet18 = folha(sPageControl3, QString::fromUtf8("Carta de Correção"), 0, abas::CartaCorrecao);
    sTabSheet19 = folha(sPageControl3, QStringLiteral("Cancelamento"), 0, abas::Cancelamento);
    // Pointers to the members let one loop fill them. The order (72, 45, 71, 38, 39) is the order
    // of the lines on the sheet, and `sPageControl3Enter` pairs the same order with its setting
    // keys.
    QLabel **condicoes[] = {&sLabel72, &sLabel45, &sLabel71, &sLabel38, &sLabel39};
    const char *const nomesCondicoes[] = {condicoes::Linha1, condicoes::Linha2, condicoes::Linha3, condicoes::Linha4,
                                          condicoes::Linha5};
    for (int i = 0; i < 5; ++i) {
        *condicoes[i] = nomear(new QLabel(sTabSheet18), nomesCondicoes[i], 0);
        sTabSheet18->layout()->addWidget(*condicoes[i]);
    }

    // The three search edits get a parent but no place in its layout here.
    sEdit35 = busca(buscas::Emitente, sub[1]);
    sEdit49 = busca(buscas::Cliente, sub[2]);
    sEdit89 = busca(buscas::Transportadora, sub[4]);
    sListView5 = lista(listas::Pagamentos, sub[5]);
    sListView2 = lista(listas::Parcelas, sub[6]);

    // Nested inside sheet 3. Its own sheets take indices 0 to 2, and `esconderNaAtivacao` hides 1
    // and 2 by number.
    sPageControl7 = nomear(new QTabWidget(sub[3]), abas::Produtos, 0);
    sub[3]->layout()->addWidget(sPageControl7);
    sTabSheet31 = folha(sPageControl7, QStringLiteral("Produtos"), 0, abas::ListaProdutos);
    sTabSheet20 = folha(sPageControl7, QStringLiteral("Dados do Produto"), 0, abas::DadosProduto);
    sTabSheet21 = folha(sPageControl7, QString::fromUtf8("Importação"), 0, abas::Importacao);

    sPageControl5 = nomear(new QTabWidget(sTabSheet31), abas::ItensEImposto, 0);
    sTabSheet31->layout()->addWidget(sPageControl5);
    QWidget *itens = folha(sPageControl5, QStringLiteral("Produtos da Nota"), 0);
    folha(sPageControl5, QString::fromUtf8("Cálculo do Imposto"), 0);
    sListView1 = lista(listas::Itens, itens);

    sPageControl9 = nomear(new QTabWidget(sTabSheet20), abas::ProdutoETributos, 0);
    sTabSheet20->layout()->addWidget(sPageControl9);
    QWidget *dadosProduto = folha(sPageControl9, QStringLiteral("Dados do Produto"), 0);
    QWidget *tributos = folha(sPageControl9, QStringLiteral("Tributos"), 0);
    // Reference and description of the item form (laid out with the form).
    for (QLineEdit **e : {&sEdit22, &sEdit31}) {
        *e = nomear(new QLineEdit(dadosProduto), e == &sEdit22 ? buscas::ReferenciaProduto : buscas::DescricaoProduto,
                    -1);
        Entrada::padrao(*e);
    }
    sButton1 = nomear(new QPushButton(QStringLiteral("Adicionar"), dadosProduto), botoes::AdicionarItem, 0);
    sButton10 = nomear(new QPushButton(QStringLiteral("Cancelar"), dadosProduto), botoes::CancelarItem, 0);
    dadosProduto->layout()->addWidget(sButton1);
    dadosProduto->layout()->addWidget(sButton10);
    sPageControl10 = nomear(new QTabWidget(tributos), abas::Tributos, 0);
    tributos->layout()->addWidget(sPageControl10);
    for (const char *titulo : {"ICMS", "PIS", "COFINS", "IPI", "Imposto de Importação"})
        folha(sPageControl10, QString::fromUtf8(titulo), 0);

    sPageControl8 = nomear(new QTabWidget(sTabSheet21), abas::Declaracoes, 0);
    sTabSheet21->layout()->addWidget(sPageControl8);
    sTabSheet22 = folha(sPageControl8, QString::fromUtf8("Tabela Importação"), 0, abas::TabelaImportacao);
    sTabSheet23 = folha(sPageControl8, QString::fromUtf8("Dados Importação"), 0, abas::DadosImportacao);
    sTabSheet24 = folha(sPageControl8, QString::fromUtf8("Adição"), 0, abas::Adicao);

    sPageControl2->addTab(sTabNFe, QStringLiteral("NFe"));
    // Connected last: adding the first tab moves the current index from -1 to 0 and emits
    // currentChanged, which would otherwise be relayed while the page is half built. The index is
    // dropped, as the relayed signals take no argument.
    connect(sPageControl3, &QTabWidget::currentChanged, this, &PaginaNFe::subPaginaTrocada);
    connect(sPageControl7, &QTabWidget::currentChanged, this, &PaginaNFe::abaProdutosTrocada);
}

QWidget *PaginaNFe::subPagina(int indice) const
{
    return sPageControl3->widget(indice);
}

void PaginaNFe::MostrarRetorno(const PainelRetorno &painel)
{
    mostrarPainelRetorno(sPanel30, Label182, sMemo4, painel);
}

void PaginaNFe::esconderRetorno()
{
    sPanel30->setVisible(false);
}

// The heading is hidden apart from the panel, so showing the panel alone does not bring it back;
// `mostrarPainelRetorno` shows both.
void PaginaNFe::esconderNaAtivacao()
{
    sPanel30->setVisible(false);
    Label182->setVisible(false);
    Label166->setVisible(false);
    sPageControl3->setTabVisible(9, false);
    sPageControl3->setTabVisible(10, false);
    sPageControl8->setTabVisible(1, false);
    sPageControl8->setTabVisible(2, false);
    sPageControl7->setTabVisible(1, false);
    sPageControl7->setTabVisible(2, false);
}

void PaginaNFe::voltarAsPrimeirasAbas()
{
    for (QTabWidget *p : {sPageControl3, sPageControl5, sPageControl8, sPageControl7})
        p->setCurrentIndex(0);
}

QWidget *PaginaNFe::subPaginaAtual() const
{
    return sPageControl3->currentWidget();
}

int PaginaNFe::indiceSubPagina() const
{
    return sPageControl3->currentIndex();
}

// Fires for switches made by code as well as by the user, but not when the index set is already
// the current one.
void PaginaNFe::aoTrocarSubPagina(QObject *contexto, std::function<void(int)> reacao)
{
    connect(sPageControl3, &QTabWidget::currentChanged, contexto, std::move(reacao));
}

void PaginaNFe::mostrarSubPagina(int indice)
{
    sPageControl3->setCurrentIndex(indice);
}

// Hiding the sheet that is current makes the tab control select another, which also emits the
// change signal.
void PaginaNFe::mostrarAba(int indice, bool visivel)
{
    sPageControl3->setTabVisible(indice, visivel);
}

void PaginaNFe::limparRetorno()
{
    sMemo4->clear();
    Label182->clear();
}

// isVisible also depends on the parents, so this is false while the invoice page itself is not on
// screen, even if the panel was not hidden.
bool PaginaNFe::retornoVisivel() const
{
    return sPanel30->isVisible();
}

void PaginaNFe::definirRetornoVisivel(bool visivel)
{
    sPanel30->setVisible(visivel);
}

QTableView *PaginaNFe::gradeNotas() const
{
    return sDBGrid1;
}

QAction *PaginaNFe::novoItemLista(const QString &texto, const char *nome)
{
    auto *a = new QAction(texto, sDBGrid1);
    a->setObjectName(QLatin1String(nome));
    sDBGrid1->addAction(a);
    // Qt builds the pop-up menu from the view's actions only under ActionsContextMenu. The policy
    // is changed only from its default, so a menu handling chosen elsewhere is kept.
    if (sDBGrid1->contextMenuPolicy() == Qt::DefaultContextMenu)
        sDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    return a;
}

void PaginaNFe::habilitarItemLista(const char *nome, bool ligado)
{
    // Goes on after a match, so all actions sharing the name are switched together.
    for (QAction *a : sDBGrid1->actions())
        if (a->objectName() == QLatin1String(nome))
            a->setEnabled(ligado);
}

// The cast relies on the constructor giving the sheet a QVBoxLayout. Index 0 is the top, so a bar
// added later lands above an earlier one.
void PaginaNFe::colocarAcimaDaLista(QLayout *barra)
{
    static_cast<QVBoxLayout *>(sTabNFe->layout())->insertLayout(0, barra);
}

// The issuer search `sEdit35` is left as it stands, although `fecharBuscas` and `encerrarEdicao`
// both disable it. The invoice list's lock is not touched either; that is `travarLista`.
void PaginaNFe::abrirEdicao()
{
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit49, sEdit89, sEdit22, sEdit31, sButton1, sButton10,
                                                       sListView1, sListView2, sListView5})
        w->setEnabled(true);
}

// Unlike `encerrarEdicao`, this leaves the item form's two buttons and the invoice list as they
// are.
void PaginaNFe::fecharBuscas()
{
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit35, sEdit49, sEdit22, sEdit31, sEdit89, sListView1,
                                                       sListView2, sListView5})
        w->setEnabled(false);
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit22, sEdit31, sEdit89})
        e->clear();
}

void PaginaNFe::limparBuscasProduto()
{
    sEdit22->clear();
    sEdit31->clear();
}

// One filled search is enough, and the text is not trimmed, so a single space counts as typed.
bool PaginaNFe::produtoPorAdicionar() const
{
    return !sEdit22->text().isEmpty() || !sEdit31->text().isEmpty();
}

int PaginaNFe::quantidadePagamentos() const
{
    return sListView5->topLevelItemCount();
}

// Null gives false. The tab control itself counts as inside, which isAncestorOf alone would not
// report.
bool PaginaNFe::dentroDasSubPaginas(const QWidget *w) const
{
    return w && (w == sPageControl3 || sPageControl3->isAncestorOf(w));
}

void PaginaNFe::esconderAbasEventos()
{
    sPageControl3->setTabVisible(10, false);
    sPageControl3->setTabVisible(9, false);
}

bool PaginaNFe::listaDisponivel() const
{
    return sDBGrid1->isVisible() && sDBGrid1->isEnabled();
}

void PaginaNFe::focarLista()
{
    sDBGrid1->setFocus();
}

// A view has no model until one is set, so a null model counts as an empty list.
bool PaginaNFe::listaTemNotas() const
{
    const QAbstractItemModel *lista = sDBGrid1->model();
    return lista && lista->rowCount() > 0;
}

void PaginaNFe::travarLista(bool travar)
{
    sDBGrid1->setEnabled(!travar);
}

// Reverses both `abrirEdicao` and `travarLista(true)` in one call.
void PaginaNFe::encerrarEdicao()
{
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit35, sEdit49, sEdit31, sEdit22, sEdit89, sListView1,
                                                       sListView2, sListView5, sButton1, sButton10})
        w->setEnabled(false);
    sDBGrid1->setEnabled(true);
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit31, sEdit22, sEdit89})
        e->clear();
}

void PaginaNFe::sPageControl3Enter()
{
    if (sPageControl3->currentWidget() != sTabSheet18)
        return;
    // Read anew at each entry, so changed settings appear without rebuilding the page.
    const IniFile ini(CreateIniFile());
    QLabel *const linhas[] = {sLabel72, sLabel45, sLabel71, sLabel38, sLabel39};
    const char *const chaves[] = {"CondUsoCCe_1", "CondUsoCCe_2", "CondUsoCCe_3", "CondUsoCCe_4", "CondUsoCCe_5"};
    // The index joins label and key: i = 1 puts `CondUsoCCe_2` into `sLabel45`, the second line.
    for (int i = 0; i < 5; ++i)
        linhas[i]->setText(Config::lerTexto(ini, Config::EventoNFe_CCe, chaves[i]));
}

void PaginaNFe::sPageControl7Change(bool notaNova)
{
    // Import declarations hang on saved items.
    if (notaNova && sPageControl7->currentWidget() == sTabSheet21) {
        dialogs().showMessage(QStringLiteral("Salve a nota antes de realizar importação."));
        // Returning to the first tab emits currentChanged again, so `abaProdutosTrocada` is raised
        // once more from within this call.
        sPageControl7->setCurrentIndex(0);
    }
    // Reads the current tab again instead of reusing the test above: after a refusal the first tab
    // is current, so the button ends up enabled.
    sButton1->setEnabled(sPageControl7->currentWidget() != sTabSheet21);
}

void reservarLugar(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo)
{
    // The reply's lines in a memo of a fixed height (it scrolls), under its
    // heading; the heading keeps its line while hidden.
    memo->setFixedHeight(LinhasPainelRetorno * memo->fontMetrics().lineSpacing() + 2 * memo->frameWidth() +
                         int(2 * memo->document()->documentMargin()));
    memo->setSizePolicy(memo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    for (QWidget *w : std::initializer_list<QWidget *>{painel, rotulo}) {
        // sizePolicy returns a copy, so the changed policy has to be set back to take effect.
        QSizePolicy p = w->sizePolicy();
        p.setVerticalPolicy(QSizePolicy::Fixed);
        // A layout normally gives a hidden widget's space to its neighbours; this flag keeps it
        // reserved.
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
}

void mostrarPainelRetorno(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo, const PainelRetorno &p)
{
    // Leaves the panel untouched, so an earlier reply stays as it was, shown or hidden.
    if (!p.mostrar)
        return;
    const QString cor = p.verde ? QStringLiteral("green") : QStringLiteral("red");
    memo->setStyleSheet(QStringLiteral("color: %1; font-size: 11pt;").arg(cor));
    // Replaces the previous reply instead of adding to it, one entry of `linhas` per line; as
    // plain text, any markup in a reply is shown literally.
    memo->setPlainText(p.linhas.join(QLatin1Char('\n')));
    rotulo->setStyleSheet(QStringLiteral("color: %1;").arg(cor));
    rotulo->setText(p.rotulo);
    // Needed apart from the panel, because `esconderNaAtivacao` hides the heading explicitly and
    // showing its parent would not undo that.
    rotulo->setVisible(true);
    painel->setVisible(true);
    // The page may be scrolled to a sub-page far below the panel.
    mostrarNaRolagem(painel);
}
