#pragma once

#include "core/notas/RegistrosNota.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <vector>

class BuscasItem;
class ConsultasJanela;
class CurrencyEdit;
class IBQuery;
class IBTransaction;
class LookupComboBox;
class PaginaNFe;
struct Produto;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TForm2;

Q_DECLARE_METATYPE(ItemPedido)

// "Dados Produtos" of the invoice pages: the item list, the item form with its
// tax pages and the tax summary "Cálculo do Imposto". The list is the
// working copy of the invoice's items: each row shows the item's columns and
// carries the item itself, so the list is all there is (the invoice group's
// clearing empties both). The arithmetic is CalculoImpostos'; the rows reach
// the database only through the invoice's save (gravar), in list order.
class PaginaItens : public QObject {
    Q_OBJECT
public:
    PaginaItens(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas);

    // The list's items, top first.
    std::vector<ItemPedido> itens() const;
    // Replaces the list with `itens`, top first.
    void mostrarItens(const std::vector<ItemPedido> &itens);

    // The invoice save's part: the removals held since the load (their import
    // declarations and additions), then the items in list order.
    void gravar(IBTransaction &transacao, int codPedidos, bool edicao);
    // MostrarItensPedidos: the stored items in NUM_ITEM order; drops the held removals.
    void carregar(IBTransaction &transacao, int codPedidos);

    // The full summary (totals, labels) and the quick one (totals only).
    void CalculodeImposto();
    void Resumo();
    bool TodosCamposPreenchidosProdutos();

    // Commands (public so the window's handlers and tests reach them).
    void sButton9Click();  // "Incluir"
    void sButton1Click();  // "Adicionar"
    void sButton10Click(); // "Cancelar"
    void sListView1DblClick();
    void E1Click();         // "Excluir Item"
    void excluirComTecla(); // Delete key
    // Leaves the item form without putting anything back (the invoice was
    // cancelled or another one is being prepared): empty form, list mode.
    void descartarFormulario();
    void Calcula_TotalItem(QWidget *campo);

    // A total of "Cálculo do Imposto" by object name (null for a name not
    // among them): the header's load and save fill and read them.
    CurrencyEdit *campoTotal(const QString &nome) const;
    // "Valor Total Nota" as the summary left it.
    Decimal totalNota() const;
    // "Total da Nota: R$ ..." on the item list and on "Pagamento".
    void mostrarTotalNota(const QString &rotulo);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The layout, one sub-page each (PaginaItensMontagem.cpp).
    void montarLista(PaginaNFe *nfe);
    void montarDadosProduto(PaginaNFe *nfe);
    void montarTributos(PaginaNFe *nfe);
    void montarTotais(PaginaNFe *nfe);
    // A required field's label, kept for the required-field marks.
    QLabel *obrigatorio(const QString &texto, QWidget *pai);

    ItemPedido lerFormulario() const;
    void preencherFormulario(const ItemPedido &item);
    void limparFormulario();
    // The picked product into the form: its nine fields, and the values opened.
    void mostrarProduto(const Produto &produto);
    void abrirValores();
    void modoLista();
    void modoFormulario();
    void adicionarItem(const ItemPedido &item, int posicao);
    void aplicarSituacaoIcms();
    void carregarSituacoes();
    void carregarSituacoesIcms();
    void carregarSituacao(LookupComboBox *lookup, IBQuery &consulta, const QString &sql);
    void resumir(bool rotulos);
    bool perguntar(const QString &texto) const;

    TForm2 *m_janela;
    PaginaNFe *m_nfe;
    ConsultasJanela &m_consultas;
    BuscasItem *m_buscas = nullptr;
    // The CFOP whose description NaturezaOperacaoCfop holds (0 before any pick).
    int m_cfopEscolhido = 0;
    // Names by role: NomesPaginaItens.h.
    QTreeWidget *sListView1;                 // "Produtos da Nota"
    QPushButton *sButton9;                   // "Incluir"
    QLabel *sLabel84, *sLabel85;             // "Total da Nota: R$ ..." on the item list and on "Pagamento"
    QHash<QString, CurrencyEdit *> m_totais; // "Cálculo do Imposto" by object name
    // "Referência", "Descrição", "EAN", "NCM", "CEST", "Un Com.", "CFOP",
    // "Cod. Enquad.", "Classe Enquad."
    QLineEdit *sEdit22, *sEdit31, *sEdit34, *sEdit33, *sEdit127, *sEdit30, *sEdit70, *sEdit6, *sEdit120;
    CurrencyEdit *Quantidade, *Valor_Produto, *Valor_unit_com, *Subtotal, *Valor_Desc, *Perc_Desc, *Valor_Outros,
        *Valor_TotTrib;
    // "Origem", ICMS "Modalidade", "Modalidade BC ICMS ST"
    QComboBox *sComboBox5, *sComboBox19, *sComboBox24;
    // "Situação Tributária" of ICMS, IPI, PIS and COFINS
    LookupComboBox *sDBLookupComboBox14, *sDBLookupComboBox15, *sDBLookupComboBox16, *sDBLookupComboBox17;
    CurrencyEdit *Base_ICMS, *Aliquota_ICMS, *Valor_ICMS, *Base_IPI, *Aliquota_IPI, *Valor_IPI, *Base_PIS,
        *Aliquota_PIS, *Valor_PIS, *Base_COFINS, *Aliquota_COFINS, *Valor_COFINS;
    QGroupBox *sGroupBox40; // "ICMS ST"
    // "Redução da BC ICMS ST (%)", "Margem de Valor Adic. ICMS ST (%)", and the ST values
    CurrencyEdit *sCurrencyEdit36, *sCurrencyEdit37, *Base_ICMSST, *Aliquota_ICMSST, *Valor_ICMSST;
    // "Base II (R$)", "Valor II (R$)", "Despesa Aduaneira (R$)", "Valor IOF (R$)"
    CurrencyEdit *sCurrencyEdit35, *sCurrencyEdit34, *sCurrencyEdit32, *sCurrencyEdit33;
    // Summary page ("Cálculo do Imposto"): "Valor do Frete", "Valor Total
    // Produtos", "Valor Total Desconto", "Base Cálculo ICMS", "Total ICMS",
    // "Base ICMS Substituto", "Valor Total ICMS ST", "Base Cálculo IPI", "Total
    // do IPI", "Total PIS", "Total COFINS", "Valor Total II", "Total dos
    // Tributos²", "Outras Despesas Acessórias", "Valor Total Nota".
    CurrencyEdit *sCurrencyEdit29, *sCurrencyEdit11, *sCurrencyEdit8, *sCurrencyEdit20, *sCurrencyEdit18,
        *sCurrencyEdit24, *sCurrencyEdit19, *sCurrencyEdit31, *sCurrencyEdit28, *sCurrencyEdit5, *sCurrencyEdit6,
        *sCurrencyEdit7, *sCurrencyEdit23, *sCurrencyEdit48, *sCurrencyEdit12;
    // Of the totals kept as loaded or typed, the ones the invoice's total counts:
    // "Total ICMS Desonerado", "Total FCP por Subst. Tributária", "Total IPI Devolvido".
    CurrencyEdit *m_icmsDesonerado = nullptr, *m_fcpSt = nullptr, *m_ipiDevolvido = nullptr;

    QList<QLabel *> m_rotulosObrigatorios;
    QLabel *m_rotuloSubtotal = nullptr;
    // Products whose items were removed with "Excluir Item" since the load;
    // their declarations go with the next save.
    QList<int> m_produtosExcluidos;
    // The item taken out for editing, as it was, and its row.
    bool m_temOriginal = false;
    ItemPedido m_original;
    int m_posicaoOriginal = 0;
};
