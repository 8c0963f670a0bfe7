#pragma once

#include "core/notas/RegistrosNota.h"

#include <QObject>
#include <vector>

class ConsultasJanela;
class CurrencyEdit;
class IBTransaction;
class LookupComboBox;
class PaginaNFe;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class RadioGroup;
class TForm2;

Q_DECLARE_METATYPE(Duplicata)
Q_DECLARE_METATYPE(Pagamento)
Q_DECLARE_METATYPE(NotaReferenciada)

// The sub-pages "Pagamento", "Cobrança" and "NF-e/CT-e/Nota Fiscal
// Referenciada": entry fields, "Adicionar" (a new row on top), a double
// click that takes a row back into the fields, "Excluir Item". Installments
// stand in due-date order (a new one takes its place among them); payments
// and references show the row added last on top. Each row
// carries its record; the lists reach the database only through the
// invoice's save, in list order, and load back in that order.
class PaginaCobranca : public QObject {
    Q_OBJECT
public:
    PaginaCobranca(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas);

    std::vector<Duplicata> duplicatas() const;
    // The installments against the bill's net value (FaturaNota) made of the
    // typed original value (or the invoice's total) and discount: empty when
    // they add up or there are none, else the message the save shows.
    QString conferirDuplicatas(const Decimal &original, const Decimal &desconto, const Decimal &totalNota) const;
    std::vector<Pagamento> pagamentos() const;
    std::vector<NotaReferenciada> referenciadas() const;

    void sBitBtn10Click(); // installment "Adicionar"
    void sListView2DblClick();
    void E2Click();
    void sBitBtn15Click(); // payment "Adicionar"
    void sListView5DblClick();
    void MenuItem2Click();
    // A payment's means or form chosen: the card group opens only for a card
    // payment, and while it is open a reminder beside it asks for the card
    // data. The reminder is a line of the page, never a box: the keys typed
    // next (the payment's value) go to the field that has the focus.
    void sComboBox12Click();
    void sButton7Click(); // referenced document "Adicionar"
    void sListView10DblClick();
    // The start of an invoice's entry: the referenced documents' list
    // enabled, the card group closed until a card payment is chosen.
    void abrirEdicao();
    // The end of an invoice's entry: the referenced documents' list disabled.
    void encerrarEdicao();
    void MenuItem1Click();
    // "Detalhamento do Pagamento": marked when a 4.00 invoice has no payment.
    QWidget *grupoPagamento() const { return m_detalhePagamento; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The layout, one sub-page each.
    void montarPagamento(PaginaNFe *nfe);
    void montarCobranca(PaginaNFe *nfe);
    void montarReferenciadas(PaginaNFe *nfe);

    bool perguntar(const QString &texto) const;
    bool valorLegivel(const CurrencyEdit *e, const QString &rotulo) const;
    void carregarEstados();
    void mostrar(IBTransaction &transacao, int codPedidos);

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;

    // The lists: installments ("Cobrança"), payments ("Pagamento"), referenced documents.
    QTreeWidget *sListView2, *sListView5, *sListView10;
    QLineEdit *sEdit103, *sDateEdit3; // "Número", "Data Vencimento"
    CurrencyEdit *sCurrencyEdit16;    // "Valor"
    QPushButton *sBitBtn10;           // "Adicionar" (installment)
    // "Forma de Pagamento", "Meio de Pagamento", "Tipo de Integração ", "Bandeira do Cartão"
    QComboBox *sComboBox29, *sComboBox12, *sComboBox25, *sComboBox26;
    CurrencyEdit *sCurrencyEdit38; // "Valor do Pagamento (R$)"
    QGroupBox *sGroupBox42;        // "Dados do Cartão"
    QWidget *m_detalhePagamento = nullptr;
    QLabel *sLabelCartao; // the reminder, shown while the card group is open
    // "CNPJ Credenciadora (Cartão Crédito/Débito)", "Número de autorização da operação cartão"
    QLineEdit *sEdit23, *sEdit121;
    QPushButton *sBitBtn15;   // "Adicionar" (payment)
    RadioGroup *sRadioGroup2; // "Tipo do Documento"
    // "Chave de acesso", "Série", "Número", "Modelo", "CNPJ (Somente Números)", "Ano e mês dois dígitos (AAMM)"
    QLineEdit *sEdit113, *sEdit114, *sEdit115, *sEdit116, *sEdit117, *sEdit128;
    LookupComboBox *sDBLookupComboBox20; // "UF"
    QPushButton *sButton7;               // "Adicionar" (referenced document)
};
