#pragma once

#include "core/cadastros/Cliente.h"
#include "ui/cadastros/ComumCadastros.h"

#include "ui/main/EstadoBarra.h"

#include <QObject>

class ConsultasJanela;
class ListaResultados;
class LookupComboBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TForm2;

// Page 1, the customer and carrier register: one page for both, the kind
// ("C" or "T") set by the side button into the hidden list sComboBox8. The
// record work is core/cadastros/Cliente's.
class PaginaCliente : public QObject {
    Q_OBJECT
public:
    PaginaCliente(TForm2 *janela, ConsultasJanela &consultas, QWidget *sTabCliente);

    // The kinds of the register (positions of sComboBox8).
    enum class TipoCadastro { Cliente = 0, Transportadora = 1 };

    void NovoCliente();
    bool TodosCamposPreenchidosCli(const Cliente &c);
    void SalvarCliente();
    void EditarCliente();
    void PesquisaCliente();

    Cliente lerPagina() const;
    void mostrar(const Cliente &c);

    // --- what the window asks of the page ---
    // The kind chosen, and the register opened for it: the kind again, its
    // title, the search emptied.
    void escolherTipo(TipoCadastro tipo);
    void abrirCadastro(TipoCadastro tipo);

signals:
    // "Editar" on once a record is picked, off when the search empties.
    void estadoComandosAlterado(const EstadoBarra &estado);

private:
    QWidget *sTabCliente;
    QGroupBox *sGroupBox4; // "Cadastro de Clientes" / "Cadastro de Transportadora"
    QComboBox *sComboBox8; // register kind: "C", "T" (hidden, group -1)
    QLineEdit *sEdit14;    // "Nome/Razão Social", also the search (group -1)
    QLineEdit *sEdit10, *sEdit24, *sEdit16, *sEdit15, *sEdit17, *sEdit18, *sEdit19, *sEdit20, *sEdit21;
    QComboBox *sComboBox20;                                                       // "Indicador da IE do Destinatário"
    LookupComboBox *sDBLookupComboBox4, *sDBLookupComboBox2, *sDBLookupComboBox3; // UF, Município, País
    ListaResultados *lista;                                                       // sPanel6 with DBGrid2

    void sEdit14Change();
    bool sEdit14KeyDown(int tecla);
    void DBGrid2DblClick();
    void DBGrid2Esc();
    void sDBLookupComboBox4Click();
    void gravar(bool novo);
    void encherListas();
    void municipiosDaUf(int codUf);
    QString tipo() const;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    Cadastros::Rotulos m_rotulos;
    bool m_carregando = false;
    int m_codigo = 0; // CODCLI of the row on the page
};
