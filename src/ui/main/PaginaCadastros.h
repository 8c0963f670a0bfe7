#pragma once

#include <QObject>

class PaginaCliente;
class PaginaEmitente;
class PaginaProduto;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TForm2;

// Pages 0 to 2 of the main window: the issuer, customer/carrier and product
// registers (ui/cadastros). This holds the sheets and the controls the frame
// itself works with; each register page lays out its own fields.
class PaginaCadastros : public QObject {
    Q_OBJECT
public:
    PaginaCadastros(TForm2 *janela, QTabWidget *sPageControl2);

    QWidget *sTabEmitente;   // group 0
    QWidget *sTabCliente;    // group 1
    QWidget *sTabProduto;    // group 2

    PaginaEmitente *emitente;
    PaginaCliente *cliente;
    PaginaProduto *produto;

    QLineEdit *sEdit1;        // issuer name and search
    QPushButton *sBitBtn12;   // the issuer's files folder
    QGroupBox *sGroupBox4;    // "Cadastro de Clientes" / "Cadastro de Transportadora"
    QComboBox *sComboBox8;    // register kind: "C" customer, "T" carrier
    QLineEdit *sEdit14;       // customer or carrier name and search
    QLineEdit *sEdit28;       // product name and search
    QLineEdit *sEdit26;       // product reference and search
};
