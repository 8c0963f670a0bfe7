// The layout of the invoice's item pages, one function per sub-page: the
// item list, "Dados do Produto", the tax pages and "Cálculo do Imposto".
#include "ui/notas/PaginaItens.h"

#include "core/cadastros/Produto.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/notas/BuscasItem.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a currency field, appends it to the form as a new row and returns it so the caller can
// keep the pointer. Later code relies on the object name given here: montarTotais uses it as the
// key of m_totais.
CurrencyEdit *valor(const char *nome, QFormLayout *form, const QString &rotulo, QWidget *pai, int tag = 4)
{
    auto *e = nomear(new CurrencyEdit(pai), nome, tag);
    Entrada::focoAqua(e);
    // An empty label still adds a row but leaves its label cell free. Quantidade and Valor_Produto
    // use this to put a required-field label there afterwards. Passing an empty string to addRow
    // would instead create a blank label that occupies the cell.
    if (rotulo.isEmpty())
        form->addRow(static_cast<QWidget *>(nullptr), e);
    else
        form->addRow(rotulo, e);
    return e;
}

// Unlike valor, takes a ready-made label, so the caller decides between a plain QLabel and one
// registered through obrigatorio.
QLineEdit *texto(const char *nome, QFormLayout *form, QLabel *rotulo, QWidget *pai, int maximo = 0)
{
    auto *e = nomear(new QLineEdit(pai), nome, 4);
    // With 0 the field keeps QLineEdit's own default limit; a limit of 0 passed on to setMaxLength
    // would let nothing be typed.
    if (maximo > 0)
        e->setMaxLength(maximo);
    Entrada::padrao(e);
    form->addRow(rotulo, e);
    return e;
}

// Puts a new form layout at the end of the page's existing layout, which takes ownership of it.
// The page must already have a QVBoxLayout: the cast is unchecked, so a page without a layout or
// with another kind would break here.
QFormLayout *formulario(QWidget *pagina)
{
    auto *form = new QFormLayout;
    static_cast<QVBoxLayout *>(pagina->layout())->addLayout(form);
    return form;
}

// Each text's position equals the digit it starts with, so combo index 3 is "3 - Nacional,
// mercadoria...". Keep the order and leave no gaps when editing, or index and code drift apart.
// The strings are UTF-8 and must be decoded with fromUtf8.
const char *const Origens[] = {
    "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8",
    "1 - Estrangeira - Importação direta, exceto a indicada no código 6",
    "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7",
    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%",
    "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos",
    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%",
    "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX",
    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX",
    "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%",
};

} // namespace

using namespace NomesPaginaItens;

QLabel *PaginaItens::obrigatorio(const QString &t, QWidget *pai)
{
    QLabel *l = Entrada::rotuloObrigatorio(t, pai);
    // The list holds plain pointers; the labels themselves belong to their page. A required field
    // whose label is created without going through this method is missing from the list that the
    // required-field marks work from.
    m_rotulosObrigatorios << l;
    return l;
}

// Takes over the tree that PaginaNFe has already created, then adds the button and the two total
// labels around it. The tree must already sit on a page that has a layout, because that page is
// found through parentWidget().
void PaginaItens::montarLista(PaginaNFe *nfe)
{
    sListView1 = nfe->sListView1;
    // A title's place here is its column number: "Referência" is 0, "Cod_Produto" is 25 and
    // "CEST", the last of 46, is 45. Anything that fills or reads cells by number depends on this
    // order, so a title inserted in the middle shifts all the columns after it.
    QStringList cabecalhos{QStringLiteral("Referência"),
                           QStringLiteral("Produto"),
                           QStringLiteral("CFOP"),
                           QStringLiteral("EAN"),
                           QStringLiteral("NCM"),
                           QStringLiteral("Unidade"),
                           QStringLiteral("Quantidade"),
                           QStringLiteral("Valor Uni. (R$)"),
                           QStringLiteral("Valor Unit. Com."),
                           QStringLiteral("Valor Total (R$)"),
                           QStringLiteral("Base ICMS"),
                           QStringLiteral("ICMS (%)"),
                           QStringLiteral("ICMS (R$)"),
                           QStringLiteral("Base IPI"),
                           QStringLiteral("IPI (%)"),
                           QStringLiteral("IPI (R$)"),
                           QStringLiteral("Base PIS"),
                           QStringLiteral("PIS (%)"),
                           QStringLiteral("PIS (R$)"),
                           QStringLiteral("Base COFINS"),
                           QStringLiteral("COFINS (%)"),
                           QStringLiteral("COFINS (R$)"),
                           QStringLiteral("Desc. (%)"),
                           QStringLiteral("Desc. (R$)"),
                           QStringLiteral("Vlr Tot Trib"),
                           QStringLiteral("Cod_Produto"),
                           QStringLiteral("SitTribICMS"),
                           QStringLiteral("SitTribIPI"),
                           QStringLiteral("SitTribPIS"),
                           QStringLiteral("SitTribCOFINS"),
                           QStringLiteral("Origem"),
                           QStringLiteral("SitEnquad"),
                           QStringLiteral("Modalidade"),
                           QStringLiteral("Base II"),
                           QStringLiteral("Valor II"),
                           QStringLiteral("Despesa Adu."),
                           QStringLiteral("Valor IOF"),
                           QStringLiteral("ClEnq"),
                           QStringLiteral("Modalidade BC ICMSST"),
                           QStringLiteral("Redução ICMSST"),
                           QStringLiteral("Margem ICMSST"),
                           QStringLiteral("Base ICMSST"),
                           QStringLiteral("ICMSST (%)"),
                           QStringLiteral("ICMSST (R$)"),
                           QStringLiteral("Valor Outros"),
                           QStringLiteral("CEST")};
    sListView1->setHeaderLabels(cabecalhos);
    // Column 1 is "Produto", which gets double width for the long descriptions.
    for (int c = 0; c < cabecalhos.size(); ++c)
        sListView1->setColumnWidth(c, c == 1 ? 200 : 100);
    sListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sListView1->setAllColumnsShowFocus(true);
    // The list starts disabled. A disabled widget receives no mouse or keyboard input, so double
    // click, the context menu and keys have no effect until the list is enabled.
    sListView1->setEnabled(false);
    // With this policy Qt builds the right-click menu from the widget's own actions, so the
    // addAction below is all that is needed to show "Excluir Item". Any other action added to the
    // tree would appear there too.
    sListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *e1 = new QAction(QStringLiteral("Excluir Item"), sListView1);
    e1->setObjectName(QLatin1String(lista::Excluir));
    sListView1->addAction(e1);
    connect(e1, &QAction::triggered, this, [this] { protegido([this] { E1Click(); }); });
    connect(sListView1, &QTreeWidget::itemDoubleClicked, this, [this] { protegido([this] { sListView1DblClick(); }); });
    // From here on eventFilter sees the tree's events before the tree does, which lets a key press
    // be handled without subclassing the widget.
    sListView1->installEventFilter(this);

    // The item list page: "Incluir" and the invoice total.
    QWidget *listaPagina = sListView1->parentWidget();
    sButton9 = nomear(new QPushButton(QStringLiteral("Incluir"), listaPagina), lista::Incluir, 4);
    listaPagina->layout()->addWidget(sButton9);
    sLabel84 =
        nomear(new QLabel(QStringLiteral("Total da Nota: R$  -  "), listaPagina), lista::TotalNota, ForaDosGrupos);
    listaPagina->layout()->addWidget(sLabel84);
    QWidget *pagamento = nfe->subPagina(5);
    // A second label for the same total, on the payment sub-page. A widget can have only one
    // parent, so the text has to be kept equal on both labels.
    sLabel85 =
        nomear(new QLabel(QStringLiteral("Total da Nota: R$  -  "), pagamento), lista::TotalPagamento, ForaDosGrupos);
    // Index 0 places the total above whatever the payment page already holds; addWidget would put
    // it at the bottom. The cast expects a QVBoxLayout.
    static_cast<QVBoxLayout *>(pagamento->layout())->insertWidget(0, sLabel85);
    connect(sButton9, &QPushButton::clicked, this, [this] { protegido([this] { sButton9Click(); }); });
}

// Must run before montarTributos, which connects Quantidade, Subtotal, the discounts and other
// fields created here. Those members have no initial value, so the reverse order would connect
// through garbage pointers.
void PaginaItens::montarDadosProduto(PaginaNFe *nfe)
{
    // "Dados do Produto".
    QWidget *dados = nfe->sPageControl9->widget(0);
    QFormLayout *fd = formulario(dados);
    // The reference and description edits double as the product searches.
    sEdit22 = nfe->sEdit22;
    sEdit31 = nfe->sEdit31;
    sEdit31->setMaxLength(120);
    fd->addRow(obrigatorio(QStringLiteral("Referência"), dados), sEdit22);
    fd->addRow(obrigatorio(QStringLiteral("Descrição"), dados), sEdit31);
    // The limit is in characters, so 14 leaves room for the longest GTIN.
    sEdit34 = texto(produto::Ean, fd, new QLabel(QStringLiteral("EAN"), dados), dados, 14);
    // NCM, CEST and CFOP take their printed forms too ("0901.21.00", "01.003.00", "5.102").
    sEdit33 = texto(produto::Ncm, fd, obrigatorio(QStringLiteral("NCM"), dados), dados, 10);
    // The limits count the dots as well: "0901.21.00" is 8 digits plus 2 dots, hence 10 for NCM;
    // "01.003.00" is 7 plus 2, hence 9 here; "5.102" is 4 plus 1, hence 5 for CFOP.
    sEdit127 = texto(produto::Cest, fd, new QLabel(QStringLiteral("CEST"), dados), dados, 9);
    sEdit30 = texto(produto::Unidade, fd, obrigatorio(QStringLiteral("Un Com."), dados), dados, 6);
    sEdit70 = texto(produto::Cfop, fd, obrigatorio(QStringLiteral("CFOP"), dados), dados, 5);
    // Created only now because it is handed sEdit70, which the line above has just made.
    m_buscas = new BuscasItem(m_janela, nfe, m_consultas, sEdit70);
    // The search object only reports the choice; the form is filled here, through mostrarProduto,
    // so the search needs no knowledge of the item form's fields.
    connect(m_buscas, &BuscasItem::produtoEscolhido, this, [this](const Produto &p) { mostrarProduto(p); });
    connect(m_buscas, &BuscasItem::cfopEscolhido, this, [this](int codigo) { m_cfopEscolhido = codigo; });
    Quantidade = valor(produto::Quantidade, fd, QString(), dados);
    // rowCount() - 1 is the row just appended, so this has to follow the valor call directly.
    // Seven rows precede Quantidade (0 to 6), the count is now 8 and the label lands in row 7. A
    // row added in between would receive the label instead.
    fd->setWidget(fd->rowCount() - 1, QFormLayout::LabelRole, obrigatorio(QStringLiteral("Quantidade"), dados));
    Valor_Produto = valor(produto::ValorProduto, fd, QString(), dados);
    fd->setWidget(fd->rowCount() - 1, QFormLayout::LabelRole,
                  obrigatorio(QStringLiteral("Valor Un Produto (R$)"), dados));
    Valor_unit_com = valor(produto::ValorComercial, fd, QStringLiteral("Valor Un Com. (R$)"), dados);
    // Hides the field together with its label. The widget still exists and holds a value, so code
    // that reads or sets it keeps working.
    fd->setRowVisible(Valor_unit_com, false);
    Subtotal = valor(produto::Subtotal, fd, QStringLiteral("Subtotal Produtos"), dados);
    // valor returns only the field, so the label that addRow created from the text is fetched back
    // from the form. This works because Subtotal is given a non-empty label; without one the
    // result would be null.
    m_rotuloSubtotal = qobject_cast<QLabel *>(fd->labelForField(Subtotal));
    Valor_Desc = valor(produto::Desconto, fd, QStringLiteral("Desconto (R$)"), dados);
    Perc_Desc = valor(produto::PercentualDesconto, fd, QStringLiteral("Desconto (%)"), dados);
    Valor_Outros = valor(produto::Outras, fd, QStringLiteral("Outras Desp. Aces."), dados);
    Valor_TotTrib = valor(produto::TotalTributos, fd, QString::fromUtf8("Valor Total dos Tributos¹ (R$)"), dados);
    sComboBox5 = nomear(new QComboBox(dados), produto::Origem, 4);
    for (const char *o : Origens)
        sComboBox5->addItem(QString::fromUtf8(o));
    // Adding the first entry to an empty combo box selects it. Resetting to -1 keeps "0 -
    // Nacional" from looking like a choice the user made in this required field.
    sComboBox5->setCurrentIndex(-1);
    fd->addRow(obrigatorio(QStringLiteral("Origem"), dados), sComboBox5);
    // The two buttons leave this page's layout before joining that of sTabSheet20, since a widget
    // may be managed by only one layout. The addWidget calls below also change their parent to the
    // new page.
    dados->layout()->removeWidget(nfe->sButton1);
    dados->layout()->removeWidget(nfe->sButton10);
    nfe->sTabSheet20->layout()->addWidget(nfe->sButton1);
    nfe->sTabSheet20->layout()->addWidget(nfe->sButton10);
    connect(nfe->sButton1, &QPushButton::clicked, this, [this] { protegido([this] { sButton1Click(); }); });
    connect(nfe->sButton10, &QPushButton::clicked, this, [this] { protegido([this] { sButton10Click(); }); });
}

// Builds the five tax pages and then wires the recalculation for the whole item form, including
// fields from "Dados do Produto". The connections therefore come last, once every field they name
// exists.
void PaginaItens::montarTributos(PaginaNFe *nfe)
{
    // Tax pages.
    QTabWidget *tributos = nfe->sPageControl10;
    // Pages are found by position: 0 ICMS, 1 PIS, 2 COFINS, 3 IPI, 4 II. Reordering the tabs where
    // they are created would silently put fields under the wrong tax, and a missing tab would give
    // a null page.
    QWidget *icms = tributos->widget(0);
    QFormLayout *fi = formulario(icms);
    sDBLookupComboBox14 = nomear(new LookupComboBox(icms), tributo::SituacaoIcms, 4);
    fi->addRow(obrigatorio(QString::fromUtf8("Situação Tributária"), icms), sDBLookupComboBox14);
    sComboBox19 = nomear(new QComboBox(icms), tributo::ModalidadeIcms, 4);
    // As with the origin list, the index equals the leading digit of the text.
    sComboBox19->addItems({QStringLiteral("0 - Margem Valor Agregado (%);"), QStringLiteral("1 - Pauta (R$);"),
                           QString::fromUtf8("2 - Preço Tabelado Máx. (R$);"),
                           QString::fromUtf8("3 - Valor da operação.")});
    sComboBox19->setCurrentIndex(-1);
    fi->addRow(QStringLiteral("Modalidade"), sComboBox19);
    Base_ICMS = valor(tributo::BaseIcms, fi, QStringLiteral("Base ICMS"), icms);
    Aliquota_ICMS = valor(tributo::AliquotaIcms, fi, QStringLiteral("ICMS (%)"), icms);
    Valor_ICMS = valor(tributo::ValorIcms, fi, QStringLiteral("Valor ICMS (R$)"), icms);
    sGroupBox40 = nomear(new QGroupBox(QStringLiteral("ICMS ST"), icms), tributo::GrupoIcmsSt, 4);
    // The ST fields are children of the group box and sit in its own form, so showing or hiding
    // the box affects all of them at once.
    auto *fst = new QFormLayout(sGroupBox40);
    sComboBox24 = nomear(new QComboBox(sGroupBox40), tributo::ModalidadeIcmsSt, 4);
    // These texts carry no digit, so position alone tells them apart: "Preço Tabelado ou Máximo
    // Sugerido" is index 0 and "Pauta (R$)" is 5. Reordering them changes what an index means.
    sComboBox24->addItems({QString::fromUtf8("Preço Tabelado ou Máximo Sugerido"),
                           QStringLiteral("Lista Negativa (R$)"), QStringLiteral("Lista Positiva (R$)"),
                           QStringLiteral("Lista Neutra (R$)"), QStringLiteral("Margem Valor Agregado (%)"),
                           QStringLiteral("Pauta (R$)")});
    sComboBox24->setCurrentIndex(-1);
    fst->addRow(QStringLiteral("Modalidade BC ICMS ST"), sComboBox24);
    sCurrencyEdit36 = valor(tributo::ReducaoIcmsSt, fst, QString::fromUtf8("Redução da BC ICMS ST (%)"), sGroupBox40);
    sCurrencyEdit37 =
        valor(tributo::MargemIcmsSt, fst, QStringLiteral("Margem de Valor Adic. ICMS ST (%)"), sGroupBox40);
    Base_ICMSST = valor(tributo::BaseIcmsSt, fst, QStringLiteral("Base ICMS ST (R$)"), sGroupBox40);
    Aliquota_ICMSST = valor(tributo::AliquotaIcmsSt, fst, QStringLiteral("ICMS ST (%)"), sGroupBox40);
    Valor_ICMSST = valor(tributo::ValorIcmsSt, fst, QStringLiteral("Valor ICMS ST (R$)"), sGroupBox40);
    icms->layout()->addWidget(sGroupBox40);
    sGroupBox40->setVisible(false);
    // activated fires only when the user picks an entry. Code that selects a situation, such as
    // when an item is put into the form, does not trigger it and has to call aplicarSituacaoIcms
    // itself.
    connect(sDBLookupComboBox14, &QComboBox::activated, this, [this] { aplicarSituacaoIcms(); });
    // The CST or CSOSN list follows the issuer the invoice shows when it drops down.
    connect(sDBLookupComboBox14, &LookupComboBox::listaAbrindo, this,
            [this] { protegido([this] { carregarSituacoesIcms(); }); });

    QWidget *pis = tributos->widget(1);
    QFormLayout *fp = formulario(pis);
    sDBLookupComboBox16 = nomear(new LookupComboBox(pis), tributo::SituacaoPis, 4);
    fp->addRow(obrigatorio(QString::fromUtf8("Situação Tributária"), pis), sDBLookupComboBox16);
    Base_PIS = valor(tributo::BasePis, fp, QStringLiteral("Base PIS"), pis);
    Aliquota_PIS = valor(tributo::AliquotaPis, fp, QStringLiteral("PIS (%)"), pis);
    Valor_PIS = valor(tributo::ValorPis, fp, QStringLiteral("Valor PIS (R$)"), pis);
    QWidget *cofins = tributos->widget(2);
    QFormLayout *fc = formulario(cofins);
    sDBLookupComboBox17 = nomear(new LookupComboBox(cofins), tributo::SituacaoCofins, 4);
    fc->addRow(obrigatorio(QString::fromUtf8("Situação Tributária"), cofins), sDBLookupComboBox17);
    Base_COFINS = valor(tributo::BaseCofins, fc, QStringLiteral("Base COFINS"), cofins);
    Aliquota_COFINS = valor(tributo::AliquotaCofins, fc, QStringLiteral("COFINS (%)"), cofins);
    Valor_COFINS = valor(tributo::ValorCofins, fc, QStringLiteral("Valor COFINS (R$)"), cofins);
    QWidget *ipi = tributos->widget(3);
    QFormLayout *fip = formulario(ipi);
    sDBLookupComboBox15 = nomear(new LookupComboBox(ipi), tributo::SituacaoIpi, 4);
    // The only one of the four situations with a plain label: IPI is not registered as required,
    // and clearing it is a normal state handled below.
    fip->addRow(QString::fromUtf8("Situação Tributária"), sDBLookupComboBox15);
    sEdit120 = texto(tributo::ClasseEnquadramento, fip, new QLabel(QStringLiteral("Classe Enquad."), ipi), ipi, 5);
    sEdit6 = texto(tributo::CodigoEnquadramento, fip, new QLabel(QStringLiteral("Cod. Enquad."), ipi), ipi, 3);
    Base_IPI = valor(tributo::BaseIpi, fip, QStringLiteral("Base IPI (R$)"), ipi);
    Aliquota_IPI = valor(tributo::AliquotaIpi, fip, QStringLiteral("IPI (%)"), ipi);
    Valor_IPI = valor(tributo::ValorIpi, fip, QStringLiteral("Valor IPI (R$)"), ipi);
    QWidget *ii = tributos->widget(4);
    QFormLayout *fii = formulario(ii);
    sCurrencyEdit35 = valor(tributo::BaseII, fii, QStringLiteral("Base II (R$)"), ii);
    sCurrencyEdit34 = valor(tributo::ValorII, fii, QStringLiteral("Valor II (R$)"), ii);
    sCurrencyEdit32 = valor(tributo::DespesaAduaneira, fii, QStringLiteral("Despesa Aduaneira (R$)"), ii);
    sCurrencyEdit33 = valor(tributo::ValorIof, fii, QStringLiteral("Valor IOF (R$)"), ii);
    // An IPI situation cleared: no framing, no IPI.
    connect(sDBLookupComboBox15, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // Only the change to "nothing selected" matters; picking another situation leaves the
        // framing and the values as they are. The signal comes for changes made by code as well as
        // by the user.
        if (indice >= 0)
            return;
        sEdit6->clear();
        sEdit120->clear();
        for (CurrencyEdit *e : {Base_IPI, Aliquota_IPI, Valor_IPI})
            e->setValue(Decimal());
    });
    // Delete or Backspace clears a situation; a cleared ICMS situation closes the ST group.
    for (LookupComboBox *l : {sDBLookupComboBox14, sDBLookupComboBox15, sDBLookupComboBox16, sDBLookupComboBox17})
        Entrada::apagarComDelete(l);
    // Complements the activated connection above, which stays silent when the selection is cleared
    // from code. Reacting only to a negative index avoids running aplicarSituacaoIcms twice for
    // one user pick.
    connect(sDBLookupComboBox14, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice < 0)
            aplicarSituacaoIcms();
    });

    // The arithmetic runs when a field is left.
    for (CurrencyEdit *e : {Quantidade, Valor_Produto, Valor_unit_com, Valor_Outros})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { protegido([this, e] { Calcula_TotalItem(e); }); });
    // The four fields of the loop above recalculate whenever they are left, even with a zero
    // quantity, since they are the inputs the item starts from. These depend on a quantity being
    // there. Valor_TotTrib, "Base II" and "Valor II" are in neither list, so leaving them starts
    // no calculation.
    for (CurrencyEdit *e :
         {Valor_Desc,      Perc_Desc,       Subtotal,        Base_ICMS,       Aliquota_ICMS, Valor_ICMS,
          sCurrencyEdit36, sCurrencyEdit37, Base_ICMSST,     Aliquota_ICMSST, Valor_ICMSST,  Base_PIS,
          Aliquota_PIS,    Valor_PIS,       Base_COFINS,     Aliquota_COFINS, Valor_COFINS,  Base_IPI,
          Aliquota_IPI,    Valor_IPI,       sCurrencyEdit32, sCurrencyEdit33})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // Checked when the field is left, not when connecting. With quantity 0, leaving "ICMS
            // (%)" does nothing; with quantity 2 the item is recalculated, and the field is passed
            // along so the calculation knows which one was edited.
            if (Quantidade->value() > Decimal())
                protegido([this, e] { Calcula_TotalItem(e); });
        });
}

void PaginaItens::montarTotais(PaginaNFe *nfe)
{
    // "Cálculo do Imposto".
    QWidget *resumo = nfe->sPageControl5->widget(1);
    QFormLayout *fr = formulario(resumo);
    // edit is the address of the member pointer, not of a widget, so the loop below can both
    // create the field and store it in the right member.
    struct Total {
        CurrencyEdit **edit;
        const char *nome;
        const char *rotulo;
    };
    // Row order is the order on screen. The names are also the keys by which campoTotal finds a
    // field, so changing one affects whoever looks it up.
    const Total totais[] = {
        {&sCurrencyEdit29, totais::Frete, "Valor do Frete"},
        {&sCurrencyEdit11, totais::Produtos, "Valor Total Produtos"},
        {&sCurrencyEdit8, totais::Desconto, "Valor Total Desconto"},
        {&sCurrencyEdit20, totais::BaseIcms, "Base Cálculo ICMS"},
        {&sCurrencyEdit18, totais::Icms, "Total ICMS"},
        {&sCurrencyEdit24, totais::BaseIcmsSt, "Base ICMS Substituto"},
        {&sCurrencyEdit19, totais::IcmsSt, "Valor Total ICMS ST"},
        {&sCurrencyEdit31, totais::BaseIpi, "Base Cálculo IPI"},
        {&sCurrencyEdit28, totais::Ipi, "Total do IPI"},
        {&sCurrencyEdit5, totais::Pis, "Total PIS"},
        {&sCurrencyEdit6, totais::Cofins, "Total COFINS"},
        {&sCurrencyEdit7, totais::ImpostoImportacao, "Valor Total II"},
        {&sCurrencyEdit23, totais::Tributos, "Total dos Tributos²"},
        {&sCurrencyEdit48, totais::Outras, "Outras Despesas Acessórias"},
        {&sCurrencyEdit12, totais::Nota, "Valor Total Nota"},
    };
    // Sets the member, then makes every field but the freight read-only. That test compares member
    // addresses, so it holds whatever the object names are.
    for (const Total &t : totais) {
        *t.edit = valor(t.nome, fr, QString::fromUtf8(t.rotulo), resumo);
        (*t.edit)->setReadOnly(t.edit != &sCurrencyEdit29);
        m_totais.insert((*t.edit)->objectName(), *t.edit);
    }
    // Kept as the loader or the user leaves them; the save stores them.
    const char *const livres[][2] = {
        {totais::IsentoIcms, "Valor Isento ICMS"},
        {totais::OutrosIcms, "Valor Outros ICMS"},
        {totais::IcmsDesonerado, "Total ICMS Desonerado"},
        {totais::IcmsAntecipado, "ICMS Antecipado"},
        {totais::IcmsUfDestino, "Total ICMS Int. UF Destino "},
        {totais::IcmsUfRemetente, "Total ICMS Int. UF Remetente"},
        {totais::FcpUfDestino, "Total ICMS FCP da UF Destino "},
        {totais::IpiDevolvido, "Total IPI Devolvido"},
        {totais::IsentoIpi, "Isento IPI"},
        {totais::OutrosIpi, "Valor Outros IPI"},
        {totais::Fcp, "Total FCP¹"},
        {totais::FcpSt, "Total FCP por Subst. Tributária"},
        {totais::FcpStRetido, "Total FCP Retido Anterior por S.T."},
    };
    // These fields stay editable and, apart from the three picked out below, are reachable only
    // through m_totais.
    for (const auto &l : livres) {
        // The comparisons below match pointers, not text. They work because the table holds the
        // very constants they are compared with; a literal with the same letters typed into the
        // table could fail to match and leave the member null.
        CurrencyEdit *e = valor(l[0], fr, QString::fromUtf8(l[1]), resumo);
        m_totais.insert(e->objectName(), e);
        // The ones the invoice's total counts.
        if (l[0] == totais::IcmsDesonerado)
            m_icmsDesonerado = e;
        else if (l[0] == totais::FcpSt)
            m_fcpSt = e;
        else if (l[0] == totais::IpiDevolvido)
            m_ipiDevolvido = e;
    }
    // The marks belong to "Total FCP¹" and "Total dos Tributos²" above; renumber labels and notes
    // together.
    resumo->layout()->addWidget(new QLabel(QStringLiteral("¹ Fundo de Combate a Pobreza"), resumo));
    resumo->layout()->addWidget(new QLabel(
        QString::fromUtf8("² Valor aproximado total de tributos federais, estaduais e municipais conforme disposto na "
                          "Lei nº 12.741/12."),
        resumo));
    // Only a freight typed by the user moves the totals: a load fills the
    // freight while the previous invoice's items may still be listed.
    connect(sCurrencyEdit29, &QLineEdit::textEdited, this, [this] { protegido([this] { CalculodeImposto(); }); });
}
