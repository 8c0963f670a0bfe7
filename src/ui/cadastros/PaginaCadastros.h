#pragma once

#include "ui/main/EstadoBarra.h"

#include <QObject>

class ConsultasJanela;
class PaginaCliente;
class PaginaEmitente;
class PaginaProduto;
class QTabWidget;
class QWidget;
class TForm2;

// Pages 0 to 2 of the main window: the issuer, customer/carrier and product
// registers (ui/cadastros). This holds the sheets; each register page lays
// out its own fields.
class PaginaCadastros : public QObject {
    Q_OBJECT
public:
    PaginaCadastros(TForm2 *janela, ConsultasJanela &consultas, QTabWidget *sPageControl2);

    // The kinds of the customer register (positions of sComboBox8).
    enum TipoCliente { Cliente = 0, Transportadora = 1 };

    // --- what the window asks of the pages ---
    // The issuer's search emptied (the issuer page opened).
    void limparBuscaEmitente();
    // The kind of the customer register chosen, and the register opened for
    // it: the kind again, its title, the search emptied.
    void escolherTipoCliente(TipoCliente tipo);
    void abrirCadastroCliente(TipoCliente tipo);
    // The issuer's files-folder chooser on (a record open) or off.
    void habilitarPastaEmitente(bool habilitar);
    // A chosen DANFE logo (sEdit77), and a chosen folder as the issuer's
    // files folder (sEdit118: the folder and the trade name).
    void definirLogoEmitente(const QString &arquivo);
    void definirPastaEmitente(const QString &pasta);

signals:
    // What a register page reports the toolbar can do ("Editar" once a record is picked).
    void estadoComandosAlterado(const EstadoBarra &estado);

private:
    QWidget *sTabEmitente; // group 0
    QWidget *sTabCliente;  // group 1
    QWidget *sTabProduto;  // group 2

    PaginaEmitente *emitente;
    PaginaCliente *cliente;
    PaginaProduto *produto;
};
