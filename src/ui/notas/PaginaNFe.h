#pragma once

#include <QObject>
#include <functional>

class QAction;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QFrame;
class QWidget;
class TForm2;
struct PainelRetorno;

// Page 3 of the main window: the invoice list and the invoice sub-pages.
// This holds the sheets, the sub-page controls and the controls the frame
// itself works with; the invoice list, entry, item and workflow code lays out
// the rest on these sheets.
class PaginaNFe : public QObject {
    Q_OBJECT
public:
    PaginaNFe(TForm2 *janela, QTabWidget *sPageControl2);

    // ---- the sheets and controls the header, item, payment, import and
    // event pages lay out and run as their own.
    // Sheets 9 "Carta de Correção" (sTabSheet18) and 10 "Cancelamento" (sTabSheet19).
    QWidget *sTabSheet18, *sTabSheet19;
    // The correction letter's conditions of use, one piece per line.
    QLabel *sLabel72, *sLabel45, *sLabel71, *sLabel38, *sLabel39;
    // "Dados Produtos": 0 "Produtos", 1 "Dados do Produto", 2 "Importação".
    QTabWidget *sPageControl7;
    QWidget *sTabSheet31, *sTabSheet20, *sTabSheet21;
    QTabWidget *sPageControl5;  // item list, "Cálculo do Imposto"
    QTabWidget *sPageControl9;  // "Dados do Produto", "Tributos"
    QTabWidget *sPageControl10; // ICMS, PIS, COFINS, IPI, import tax
    QTabWidget *sPageControl8;  // "Tabela Importação", "Dados Importação", "Adição"
    QWidget *sTabSheet22, *sTabSheet23, *sTabSheet24;

    QTreeWidget *sListView1; // items
    QTreeWidget *sListView2; // billing installments
    QTreeWidget *sListView5; // payments
    QPushButton *sButton1;   // "Adicionar" of the item form
    QPushButton *sButton10;  // "Cancelar" of the item form
    // Search edits of the invoice pages: issuer, customer, two product searches, carrier.
    QLineEdit *sEdit35, *sEdit49, *sEdit22, *sEdit31, *sEdit89;

    // The sub-page whose index is `indice` of sPageControl3: 0 "Dados NFe"
    // ... 8 referenced documents (group 4), 9 "Carta de Correção", 10 "Cancelamento".
    QWidget *subPagina(int indice) const;
    // A reply of the invoice's workflow or events on the return panel.
    void MostrarRetorno(const PainelRetorno &painel);

    // --- what the window asks of the page ---
    // The return panel hidden (any page switch or record command).
    void esconderRetorno();
    // The state of the first display: the return panel and its labels, the
    // event sub-pages and the import tabs hidden.
    void esconderNaAtivacao();
    // Every tab control of the page back on its first tab.
    void voltarAsPrimeirasAbas();
    // The sub-page shown (sPageControl3), its index, and a switch to another.
    QWidget *subPaginaAtual() const;
    int indiceSubPagina() const;
    // `reacao(indice)` at each switch of sub-page, for as long as `contexto` lives.
    void aoTrocarSubPagina(QObject *contexto, std::function<void(int indice)> reacao);
    void mostrarSubPagina(int indice);
    // A sub-page that may be hidden (the event sub-pages) shown or hidden in the tabs.
    void mostrarAba(int indice, bool visivel);
    // The return panel: its heading and lines emptied; shown or hidden as it stands.
    void limparRetorno();
    bool retornoVisivel() const;
    void definirRetornoVisivel(bool visivel);
    // The invoice list's view (the list's model and commands work on it).
    QTableView *gradeNotas() const;
    // A pop-up item of the invoice list, named `nome`.
    QAction *novoItemLista(const QString &texto, const char *nome);
    // The pop-up item `nome` of the invoice list enabled or disabled (none such: nothing).
    void habilitarItemLista(const char *nome, bool ligado);
    // A row of buttons over the invoice list.
    void colocarAcimaDaLista(QLayout *barra);
    // The invoice's entry opened: the customer and carrier searches, the item
    // form's searches and buttons and the lists of items, payments and billing enabled.
    void abrirEdicao();
    // The searches emptied and, with the lists, disabled (the list stays locked).
    void fecharBuscas();
    // The item form's reference and description: emptied; something typed in them.
    void limparBuscasProduto();
    bool produtoPorAdicionar() const;
    // The payments listed on "Pagamento".
    int quantidadePagamentos() const;
    // True for a widget inside the sub-pages (their "enter" is the focus coming from outside).
    bool dentroDasSubPaginas(const QWidget *w) const;
    // The event sub-pages "Carta de Correção" and "Cancelamento" hidden.
    void esconderAbasEventos();
    // The invoice list can take the focus (shown and enabled), takes it, has rows.
    bool listaDisponivel() const;
    void focarLista();
    bool listaTemNotas() const;
    // The list locked while an invoice is edited, and unlocked.
    void travarLista(bool travar);
    // The end of an invoice's entry: the searches emptied and, with the
    // lists and the item form's buttons, disabled; the list unlocked.
    void encerrarEdicao();
    // On entering the sub-pages: the correction letter's conditions of use
    // from the settings, when the letter's sub-page is the one shown.
    void sPageControl3Enter();
    // The "Importação" tab of "Dados Produtos" opened: refused for an invoice
    // not yet saved (`notaNova`); the item form's "Adicionar" is off on it.
    void sPageControl7Change(bool notaNova);

private:
    QWidget *sTabNFe;     // group 3
    QTableView *sDBGrid1; // the invoice list
    QFrame *sPanel30;     // return panel
    QLabel *Label182;
    QLabel *Label166;
    QPlainTextEdit *sMemo4;
    QTabWidget *sPageControl3; // the sub-pages

signals:
    // The sub-page shown changed (sPageControl3), and the tab of "Dados Produtos" (sPageControl7).
    void subPaginaTrocada();
    void abaProdutosTrocada();
};

// Lines of a reply a return panel shows without scrolling.
inline constexpr int LinhasPainelRetorno = 5;

// A return panel keeps its place in the page while hidden, at one height
// whatever it shows: the controls around it (the invoice list above it,
// the voided numbers below it) never move when a reply appears or goes, so
// the row under the mouse stays the row the user aimed at.
void reservarLugar(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo);

// A reply on a return panel: the label and the memo in green or red, and the
// panel shown; nothing when the reply is not to be shown.
void mostrarPainelRetorno(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo, const PainelRetorno &p);
