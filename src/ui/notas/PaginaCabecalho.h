#pragma once

#include "core/notas/CabecalhoNota.h"

#include <QHash>
#include <QObject>
#include <functional>

class ConsultasJanela;
class CurrencyEdit;
class IBQuery;
class ListaResultados;
class LookupComboBox;
class PaginaNFe;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TForm2;

// The invoice header on the sub-pages "Dados NFe", "Dados Emitente", "Dados
// Cliente", "Transportadora", "Informações Adicionais" (and the invoice
// summary of "Cobrança", the change of "Pagamento", the other totals of
// "Cálculo do Imposto"): its controls, a new invoice, the issuer, customer and
// carrier searches and picks, the required-field check, the save and the load.
//
// The page is a view of one header record (CamposNota, by PEDIDOS column):
//  - mostrarCabecalho fills the controls from a record (what a load, or an
//    imported document, brings), and lerCabecalho reads them back;
//  - escolherEmitente / escolherCliente / escolherTransportadora fill the
//    party's fields from its register row by key, as a pick from the result
//    list does, and make it the invoice's party.
// Nothing is written before "Salvar": SalvarNFe / EditarNFe check the page
// and save the header with every part of the invoice (items, payments ...)
// in one transaction (Notas::SalvarNota).
class PaginaCabecalho : public QObject {
    Q_OBJECT
public:
    PaginaCabecalho(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas);

    // ---- the page as a record
    // Every column of Notas::colunasDaPagina(), NUM_NF, END_RETIRADA_DIF,
    // END_ENTREGA_DIF and the places' columns (colunasRetirada/Entrega): texts
    // as typed, list positions as their codes, lookup keys (null when none),
    // amounts as Decimal, each date-time as "dd/mm/yyyyhh:nn:ss".
    CamposNota lerCabecalho() const;
    // Fills the controls from `campos` (the same names; a missing column
    // leaves its control as it is). Codes select their list items; a
    // date-time (text "dd/mm/yyyy hh:nn:ss" or QDateTime) fills its date and
    // time edits; the place columns fill the address groups.
    void mostrarCabecalho(const CamposNota &campos);

    // ---- picks by key (a row that is not in the register changes nothing; returns false)
    bool escolherEmitente(int codSintegraInfo);
    bool escolherCliente(int codCli);
    bool escolherTransportadora(int codCli);

    // ---- commands
    void NovoNfe();
    void HabilitaNovoNFE();
    bool TodosCamposPreenchidosNFE();
    void SalvarNFe();
    void EditarNFe();
    // Loads the stored invoice into the pages: header, PastaArquivos, the
    // current issuer and customer, and every part's list.
    void CarregarNotaFormulario(int codPedidos);
    // No invoice on the pages (the list has none to show): the header's
    // fields, searches and every part's list empty, the totals without an
    // amount, no invoice loaded.
    void esvaziar();
    // The invoice the pages hold (0 for a new one).
    int codigoCarregado() const { return m_codPedidos; }

    // Set by the invoice list: reopens it on the invoice `codPedidos` (just
    // saved) and shows that invoice.
    std::function<void(int codPedidos)> reabrirLista;

    // The header's labels marked by the check: control -> label.
    QLabel *rotuloDe(const QWidget *controle) const { return m_rotulos.value(controle); }

    // What the item page reads and sets of the header: the issuer's tax
    // regime as its list position (the CRT; -1 when none), and the nature of
    // the operation (the picked CFOP's, or empty when the items disagree).
    int regimeTributario() const;
    void mostrarNaturezaOperacao(const QString &texto);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montarDadosNFe(QWidget *pagina);
    void montarEmitente(QWidget *pagina);
    void montarCliente(QWidget *pagina);
    void montarTransportadora(QWidget *pagina);
    void montarOutros(PaginaNFe *nfe);
    QLabel *campo(class QGridLayout *grade, int linha, int coluna, const QString &texto, QWidget *controle,
                  bool obrigatorio, int extensao = 1);
    void encherListas();
    void municipiosDaOcorrencia();
    void buscar(QLineEdit *edit, ListaResultados *lista, class BuscaCadastro &busca, const QString &tipo, int subPagina,
                int largura);
    void escolherDaLista(ListaResultados *lista, QLineEdit *edit, bool (PaginaCabecalho::*escolher)(int));
    void sEdit35Change();
    void sEdit49Change();
    // Width of the customer list: the name edit's, or its columns' when wider.
    int larguraClientes() const;
    void sEdit89Change();
    bool teclaDeBusca(QObject *edit, int tecla);
    void DBGrid3DblClick();
    void DBGrid4DblClick();
    void DBGrid7DblClick();
    void abrirEndereco(bool retirada);
    // The required-field marks of the header and the payment group taken off.
    void desmarcar();
    void gravar(bool nova);
    void voltarParaVisualizacao(int codPedidos);
    QString conferir() const;
    // The customer's name is the one a pick (or the load) put there; false,
    // with the field marked and a message, when it was typed instead.
    bool conferirClienteEscolhido();
    // The caption a field is known by on the pages ("Valor do Frete"), for messages.
    QString nomeDoCampo(const QWidget *controle) const;
    // The control of a column of the header's table, by its object name.
    QWidget *controle(const char *nome) const;
    QLineEdit *texto(const char *nome, QWidget *pai, int tag = 4, int maximo = 0);
    CurrencyEdit *moeda(const char *nome, QWidget *pai, int tag = 4);
    QComboBox *lista(const char *nome, QWidget *pai, const QStringList &itens, int tag = 4);
    LookupComboBox *lookup(const char *nome, QWidget *pai, int tag = 4);

    // ---- controls ("Dados NFe")
    QLineEdit *sEdit60, *sEdit61, *sEdit62, *sDateEdit1, *sTimePicker1, *sDateEdit2, *sTimePicker2, *sEdit66;
    QComboBox *sComboBox11, *sComboBox13, *sComboBox14, *sComboBox17, *sComboBox16, *sComboBox18, *sComboBox7,
        *sComboBox2;
    LookupComboBox *sDBLookupComboBox1, *sDBLookupComboBox12;
    // "Dados Emitente"
    QLineEdit *sEdit35, *sEdit36, *sEdit41, *sEdit37, *sEdit38, *sEdit40, *sEdit47, *sEdit73;
    QComboBox *sComboBox6;
    QCheckBox *sCheckBox3;
    QLineEdit *sEdit42, *sEdit43, *sEdit44, *sEdit45, *sEdit46, *sEdit125;
    LookupComboBox *sDBLookupComboBox6, *sDBLookupComboBox7, *sDBLookupComboBox8;
    // "Dados Cliente"
    QLineEdit *sEdit48, *sEdit49, *sEdit50, *sEdit51, *sEdit52;
    QComboBox *sComboBox22;
    QCheckBox *sCheckBox4;
    QLineEdit *sEdit53, *sEdit54, *sEdit55, *sEdit56, *sEdit57, *sEdit124;
    LookupComboBox *sDBLookupComboBox9, *sDBLookupComboBox10, *sDBLookupComboBox11;
    // "Transportadora"
    QLineEdit *sEdit89, *sEdit97, *sEdit102, *sEdit93, *sEdit98, *sEdit101, *sEdit94, *sEdit96, *sEdit95, *sEdit99,
        *sEdit122, *sEdit123;
    QComboBox *sComboBox3, *sComboBox4, *sComboBox28, *sComboBox27;
    CurrencyEdit *sCurrencyEdit9, *sCurrencyEdit10;
    // "Cobrança" (group "Fatura"), "Pagamento" (change), "Informações Adicionais"
    QLineEdit *sEdit100;
    CurrencyEdit *sCurrencyEdit13, *sCurrencyEdit14, *sCurrencyEdit15, *sCurrencyEdit39;
    QPlainTextEdit *sMemo1, *sMemo2;
    // Result lists of the searches: sPanel8/DBGrid3, sPanel10/DBGrid4, sPanel22/DBGrid7.
    ListaResultados *listaEmitente, *listaCliente, *listaTransportadora;

    TForm2 *m_janela;
    PaginaNFe *m_nfe;
    ConsultasJanela &m_consultas;
    QHash<const QWidget *, QLabel *> m_rotulos;
    // The header's own controls by object name (the columns' table names them).
    QHash<QString, QWidget *> m_controles;
    QWidget *m_grupoPagamento = nullptr;
    QLabel *m_rotuloPagamento = nullptr;
    int m_codPedidos = 0;
    bool m_carregando = false;
    // The customer's name as the last pick or load put it in sEdit49: a name
    // typed over it names no customer of the register.
    QString m_clienteEscolhido;
};
