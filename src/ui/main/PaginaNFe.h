#pragma once

#include <QObject>

class QLabel;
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

    QWidget *sTabNFe;            // group 3
    QTableView *sDBGrid1;        // the invoice list
    QFrame *sPanel30;            // return panel
    QLabel *Label182;
    QLabel *Label166;
    QPlainTextEdit *sMemo4;

    // Sub-pages: 0 "Dados NFe" ... 8 referenced documents (group 4), 9
    // "Carta de Correção" (sTabSheet18), 10 "Cancelamento" (sTabSheet19).
    QTabWidget *sPageControl3;
    QWidget *sTabSheet18, *sTabSheet19;
    // The correction letter's conditions of use, one piece per line.
    QLabel *sLabel72, *sLabel45, *sLabel71, *sLabel38, *sLabel39;
    // "Dados Produtos": 0 "Produtos", 1 "Dados do Produto", 2 "Importação".
    QTabWidget *sPageControl7;
    QWidget *sTabSheet31, *sTabSheet20, *sTabSheet21;
    QTabWidget *sPageControl5;   // item list, "Cálculo do Imposto"
    QTabWidget *sPageControl9;   // "Dados do Produto", "Tributos"
    QTabWidget *sPageControl10;  // ICMS, PIS, COFINS, IPI, import tax
    QTabWidget *sPageControl8;   // "Tabela Importação", "Dados Importação", "Adição"
    QWidget *sTabSheet22, *sTabSheet23, *sTabSheet24;

    QTreeWidget *sListView1;     // items
    QTreeWidget *sListView2;     // billing installments
    QTreeWidget *sListView5;     // payments
    QPushButton *sButton1;       // "Adicionar" of the item form
    QPushButton *sButton10;      // "Cancelar" of the item form
    // Search edits of the invoice pages: issuer, customer, two product searches, carrier.
    QLineEdit *sEdit35, *sEdit49, *sEdit22, *sEdit31, *sEdit89;

    // The sub-page whose index is `indice` of sPageControl3.
    QWidget *subPagina(int indice) const;
    // A reply of the invoice's workflow or events on the return panel.
    void mostrarRetorno(const PainelRetorno &painel);
};

// A reply on a return panel: the label and the memo in green or red, and the
// panel shown; nothing when the reply is not to be shown.
void mostrarPainelRetorno(QFrame *painel, QLabel *rotulo, QPlainTextEdit *memo, const PainelRetorno &p);
