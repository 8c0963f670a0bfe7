/*
 * Builds the payment, installment and referenced-document sub-pages and keeps their rows until the
 * invoice is saved. Each row carries its whole record under Qt::UserRole, and the save reads those
 * records, not the displayed text. "Adicionar" turns the input fields into a row; a double click,
 * once confirmed, puts the row back in the fields and deletes it. The constructor registers one
 * function that writes the three lists and one that reloads them, both in the caller's
 * transaction. The lists must be built before that registration is used.
 */
#include "ui/notas/PaginaCobranca.h"

#include "core/notas/FaturaNota.h"
#include "core/notas/ListasNota.h"
#include "core/notas/PartesNota.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/Tag.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used both to show and to parse due dates, so a date put back in its field for editing reads the
// same again. Capital MM is the month; in Qt mm would be minutes.
const QString FormatoData = QStringLiteral("dd/MM/yyyy");

// Amounts in the lists as the fields show them: the decimal comma, no grouping.
QString valorLista(const Decimal &v)
{
    return v.toDecimalComma(2);
}

// Reads back the record that inserirLinha stored. T must be the type stored in that list: on a
// mismatch QVariant gives a default-constructed value and no error. The row must not be null.
template <typename T> T registroDaLinha(const QTreeWidgetItem *linha)
{
    return linha->data(0, Qt::UserRole).value<T>();
}

// Collects the records from top to bottom, so the save receives them in the order shown. An empty
// list gives an empty vector.
template <typename T> std::vector<T> registros(const QTreeWidget *lista)
{
    std::vector<T> v;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        v.push_back(registroDaLinha<T>(lista->topLevelItem(i)));
    return v;
}

// Stores the record beside the texts of the row. Without a position the row goes to the top, so
// rows added one by one stand newest first.
template <typename T>
void inserirLinha(QTreeWidget *lista, const QStringList &textos, const T &registro, int posicao = 0)
{
    auto *linha = new QTreeWidgetItem(textos);
    linha->setData(0, Qt::UserRole, QVariant::fromValue(registro));
    // From here the list owns the row. The position must lie between 0 and the row count, or the
    // item is not inserted.
    lista->insertTopLevelItem(posicao, linha);
}

// Where an installment due on `vencimento` goes in the list: after those due
// the same day or before; an installment without a date goes last.
int posicaoPorVencimento(const QTreeWidget *lista, const QDate &vencimento)
{
    // Walks up from the end and stops below the first row that may stay above, which works only
    // while the list is already in order. With rows due on the 10th, the 20th and one undated, a
    // new one due on the 10th passes the undated row and the 20th, stops at the 10th and gets
    // position 1. An empty list gives 0.
    int posicao = lista->topLevelItemCount();
    while (posicao > 0) {
        const QDate anterior = registroDaLinha<Duplicata>(lista->topLevelItem(posicao - 1)).vencimento;
        if (anterior.isValid() && (!vencimento.isValid() || anterior <= vencimento))
            break;
        --posicao;
    }
    return posicao;
}

// The texts must follow the column order set in montarCobranca. An installment without a due date
// shows an empty cell.
QStringList textos(const Duplicata &d)
{
    return {d.numero, d.vencimento.isValid() ? d.vencimento.toString(FormatoData) : QString(), valorLista(d.valor)};
}

// Ten texts for the ten columns set in montarPagamento; the last three are codes in hidden
// columns.
QStringList textos(const Pagamento &p)
{
    return {p.formaPagamento, p.meioPagamento,  valorLista(p.valor), p.tipoIntegracao, p.cnpjCredenciadora,
            p.bandeira,       p.numAutorizacao, p.codPagamento,      p.codBandeira,    p.codIndPag};
}

// The invoice key comes as a parameter and just fills the last, hidden column. A state code of 0
// means no state and is shown as blank.
QStringList textos(const NotaReferenciada &n, int codPedidos)
{
    return {QString::number(n.tipoDoc),
            n.chaveAcesso,
            n.serie,
            n.numero,
            n.modelo,
            n.cnpj,
            n.uf,
            n.anoMes,
            n.codUf ? QString::number(n.codUf) : QString(),
            QString::number(codPedidos)};
}

// Sets up an existing list and returns it, so the call can sit in an assignment. A width of 0
// hides its column, as {0, 250, ...} does with the first column of the references. The headings,
// the widths and the matching textos() must agree in order.
QTreeWidget *lista(QTreeWidget *l, const QStringList &colunas, const QList<int> &larguras)
{
    l->setHeaderLabels(colunas);
    for (int i = 0; i < larguras.size(); ++i) {
        l->setColumnWidth(i, larguras[i]);
        l->setColumnHidden(i, larguras[i] == 0);
    }
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setAllColumnsShowFocus(true);
    // With this policy a right click shows the actions added to the list, which is how the one
    // from excluir() reaches the user.
    l->setContextMenuPolicy(Qt::ActionsContextMenu);
    return l;
}

// Creates the delete action and leaves it without effect; the caller connects it. The list is its
// parent and deletes it.
QAction *excluir(QTreeWidget *l, const char *nome)
{
    auto *a = new QAction(QStringLiteral("Excluir Item"), l);
    a->setObjectName(QLatin1String(nome));
    l->addAction(a);
    return a;
}

// Names the widget, applies the input conventions and adds it to the form with its caption. It
// returns the pointer in its own type, so creating a field and keeping it in a member take one
// statement.
template <typename W> W *campo(W *w, const char *nome, QFormLayout *form, const QString &rotulo)
{
    nomear(w, nome, 4);
    Entrada::padrao(w);
    form->addRow(rotulo, w);
    return w;
}

// The item of `combo` whose text starts with `codigo` and " - "; -1 when none.
int itemDoCodigo(const QComboBox *combo, const QString &codigo)
{
    // The separator is part of the comparison so that a short code cannot match a longer one: "1"
    // does not find "10 - ...". Searching is needed because position and code can differ: in the
    // card brand list "99" is item 10.
    if (codigo.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(codigo + QStringLiteral(" - ")))
            return i;
    return -1;
}

} // namespace

using namespace NomesPaginaCobranca;

// The window becomes the parent and deletes this object. The sub-pages are built first because the
// functions registered at the end read the list pointers set there.
PaginaCobranca::PaginaCobranca(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_consultas(consultas)
{
    montarPagamento(nfe);
    montarCobranca(nfe);
    montarReferenciadas(nfe);

    // Written after the items, in the order payments, installments, references.
    janela->partesDaNota().registrar(ParteNota{QStringLiteral("pagamentos, cobrança e notas referenciadas"),
                                               [this](IBTransaction &t, int cod, bool) {
                                                   SalvarPagamento(t, cod, pagamentos());
                                                   SalvarCobranca(t, cod, duplicatas());
                                                   SalvarReferenciada(t, cod, referenciadas());
                                               },
                                               [this](IBTransaction &t, int cod) { mostrar(t, cod); }});
}

// Fills sub-page 5: the input group, the card data inside it, and the list, which the invoice page
// has already created and which is just set up here.
void PaginaCobranca::montarPagamento(PaginaNFe *nfe)
{
    // "Pagamento".
    QWidget *pag = nfe->subPagina(5);
    auto *detalhe = nomear(new QGroupBox(QStringLiteral("Detalhamento do Pagamento"), pag), pagamento::Detalhe, 4);
    m_detalhePagamento = detalhe;
    auto *fp = new QFormLayout(detalhe);
    sComboBox29 = campo(new QComboBox(detalhe), pagamento::Forma, fp, QStringLiteral("Forma de Pagamento"));
    // Item order matters: sListView5DblClick takes the leading digit of a stored form as the index
    // to select. The item that starts with "1" must therefore be item 1, counting from 0.
    sComboBox29->addItems(FormasPagamento());
    sComboBox12 = campo(new QComboBox(detalhe), pagamento::Meio, fp, QStringLiteral("Meio de Pagamento"));
    sComboBox12->addItem(QString());
    sComboBox12->addItems(MeiosPagamento());
    sCurrencyEdit38 = campo(new CurrencyEdit(detalhe), pagamento::Valor, fp, QStringLiteral("Valor do Pagamento (R$)"));
    // The reminder keeps its line when empty, so nothing below it moves.
    sLabelCartao = nomear(new QLabel(detalhe), pagamento::LembreteCartao);
    sLabelCartao->setMinimumHeight(sLabelCartao->fontMetrics().height());
    fp->addRow(sLabelCartao);
    sGroupBox42 = nomear(new QGroupBox(QString::fromUtf8("Dados do Cartão"), detalhe), pagamento::Cartao, 4);
    auto *fc = new QFormLayout(sGroupBox42);
    sComboBox25 =
        campo(new QComboBox(sGroupBox42), pagamento::TipoIntegracao, fc, QString::fromUtf8("Tipo de Integração "));
    // The blank at 0 makes the index equal to the printed code, and sBitBtn15Click stores that
    // index as the integration type.
    sComboBox25->addItems({QString(),
                           QString::fromUtf8("1 - Pagamento integrado com o sistema de automação da empresa (Ex.: "
                                             "equipamento TEF, Comércio Eletrônico); \t"),
                           QString::fromUtf8("2 - Pagamento não integrado com o sistema de automação da empresa "
                                             "(Ex.: equipamento POS); \t")});
    sEdit23 = campo(new QLineEdit(sGroupBox42), pagamento::Credenciadora, fc,
                    QString::fromUtf8("CNPJ Credenciadora (Cartão Crédito/Débito)"));
    // Room for the fourteen characters of a CNPJ without punctuation.
    sEdit23->setMaxLength(14);
    sComboBox26 = campo(new QComboBox(sGroupBox42), pagamento::Bandeira, fc, QString::fromUtf8("Bandeira do Cartão"));
    sComboBox26->addItems({QString(), QStringLiteral("01 - Visa"), QStringLiteral("02 - Mastercard  "),
                           QStringLiteral("03 - American Express"), QStringLiteral("04 - Sorocred "),
                           QStringLiteral("05 - Diners Club"), QStringLiteral("06 - Elo"),
                           QStringLiteral("07 - Hipercard"), QStringLiteral("08 - Aura"),
                           QStringLiteral("09 - Cabal  "), QStringLiteral("99 - Outros \t")});
    sEdit121 = campo(new QLineEdit(sGroupBox42), pagamento::Autorizacao, fc,
                     QString::fromUtf8("Número de autorização da operação cartão"));
    sEdit121->setMaxLength(14);
    fp->addRow(sGroupBox42);
    // Closed until a card payment is chosen. The filter installed next calls eventFilter when this
    // state changes, and that writes to sLabelCartao, so the label has to exist by then.
    sGroupBox42->setEnabled(false);
    sGroupBox42->installEventFilter(this);
    sBitBtn15 = nomear(new QPushButton(QStringLiteral("Adicionar"), detalhe), pagamento::Adicionar, 4);
    fp->addRow(sBitBtn15);
    // Places the group second in the page's layout. The cast is unchecked, so the page must have a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(pag->layout())->insertWidget(1, detalhe);
    // Filling the combos selected their first items; this clears them once all four are filled.
    for (QComboBox *c : {sComboBox29, sComboBox12, sComboBox25, sComboBox26})
        c->setCurrentIndex(-1);
    // Choosing the means or the form of a payment: card data only for a card payment.
    connect(sComboBox12, &QComboBox::activated, this, [this] { protegido([this] { sComboBox12Click(); }); });
    // Qt emits activated for a choice by the user and not for setCurrentIndex. Code that resets
    // these combos must therefore set the card group itself, as sBitBtn15Click does.
    connect(sComboBox29, &QComboBox::activated, this, [this] { protegido([this] { sComboBox12Click(); }); });
    sListView5 = lista(nfe->sListView5,
                       {QStringLiteral("Forma de Pagamento"), QStringLiteral("Meio de Pagamento"),
                        QStringLiteral("Valor do Pagamento"), QString::fromUtf8("Tipo Integração"),
                        QStringLiteral("CNPJ Credenciadora"), QString::fromUtf8("Bandeira do Cartão"),
                        QString::fromUtf8("Nº Autorização "), QStringLiteral("Cod Pagto"),
                        QStringLiteral("Cod Bandeira"), QStringLiteral("cod forma pag")},
                       {150, 150, 150, 150, 150, 150, 150, 0, 0, 0});
    connect(sBitBtn15, &QPushButton::clicked, this, [this] { protegido([this] { sBitBtn15Click(); }); });
    // The slot is not given the clicked row; it takes the list's current item.
    connect(sListView5, &QTreeWidget::itemDoubleClicked, this, [this] { protegido([this] { sListView5DblClick(); }); });
    connect(excluir(sListView5, pagamento::Excluir), &QAction::triggered, this,
            [this] { protegido([this] { MenuItem2Click(); }); });
}

// Fills sub-page 6. The limit of ten in the title is enforced by sBitBtn10Click and not by the
// list.
void PaginaCobranca::montarCobranca(PaginaNFe *nfe)
{
    // "Cobrança".
    QWidget *cob = nfe->subPagina(6);
    auto *dup = nomear(new QGroupBox(QString::fromUtf8("Duplicata (10 no máximo)"), cob), cobranca::Duplicata, 4);
    auto *fd = new QFormLayout(dup);
    sEdit103 = campo(new QLineEdit(dup), cobranca::Numero, fd, QString::fromUtf8("Número"));
    sDateEdit3 = campo(new QLineEdit(dup), cobranca::Vencimento, fd, QStringLiteral("Data Vencimento"));
    // Ten characters fit dd/mm/yyyy. There is no input mask, so an untouched field is truly empty,
    // and sBitBtn10Click relies on that to accept an installment without a due date.
    sDateEdit3->setMaxLength(10);
    sDateEdit3->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    sCurrencyEdit16 = campo(new CurrencyEdit(dup), cobranca::Valor, fd, QStringLiteral("Valor"));
    sBitBtn10 = nomear(new QPushButton(QStringLiteral("Adicionar"), dup), cobranca::Adicionar, 4);
    fd->addRow(sBitBtn10);
    // Puts the input group at the top of the page, above what its layout already holds.
    static_cast<QVBoxLayout *>(cob->layout())->insertWidget(0, dup);
    sListView2 = lista(nfe->sListView2,
                       {QString::fromUtf8("Número"), QStringLiteral("Data Vencimento"), QStringLiteral("Valor")},
                       {150, 150, 150});
    connect(sBitBtn10, &QPushButton::clicked, this, [this] { protegido([this] { sBitBtn10Click(); }); });
    connect(sListView2, &QTreeWidget::itemDoubleClicked, this, [this] { protegido([this] { sListView2DblClick(); }); });
    connect(excluir(sListView2, cobranca::Excluir), &QAction::triggered, this,
            [this] { protegido([this] { E2Click(); }); });
}

// Fills sub-page 8. Unlike the other two, its list is created here and not taken from the invoice
// page.
void PaginaCobranca::montarReferenciadas(PaginaNFe *nfe)
{
    // "NF-e/CT-e/Nota Fiscal Referenciada".
    QWidget *ref = nfe->subPagina(8);
    // The button order is also the stored document type: 0 for NF-e, 1 for CT-e and 2 for a paper
    // invoice. sButton7Click tests for values above 1, so a reordering would change both new and
    // stored references.
    sRadioGroup2 =
        nomear(new RadioGroup(QStringLiteral("Tipo do Documento"),
                              {QStringLiteral("NF-e"), QStringLiteral("CT-e"), QStringLiteral("Nota Fiscal")}, ref),
               referenciada::TipoDocumento, 4);
    ref->layout()->addWidget(sRadioGroup2);
    auto *chave = new QGroupBox(QStringLiteral(" NF-e / CT-e"), ref);
    QFormLayout *fk = new QFormLayout(chave);
    sEdit113 = campo(new QLineEdit(chave), referenciada::Chave, fk, QStringLiteral("Chave de acesso"));
    sEdit113->setMaxLength(45);
    ref->layout()->addWidget(chave);
    auto *papel = new QGroupBox(QStringLiteral("Nota Fiscal"), ref);
    QFormLayout *fn = new QFormLayout(papel);
    sEdit114 = campo(new QLineEdit(papel), referenciada::Serie, fn, QString::fromUtf8("Série"));
    sEdit115 = campo(new QLineEdit(papel), referenciada::Numero, fn, QString::fromUtf8("Número"));
    sEdit116 = campo(new QLineEdit(papel), referenciada::Modelo, fn, QStringLiteral("Modelo"));
    sEdit117 = campo(new QLineEdit(papel), referenciada::Cnpj, fn, QString::fromUtf8("CNPJ (Somente Números)"));
    sEdit117->setMaxLength(14);
    sDBLookupComboBox20 = campo(new LookupComboBox(papel), referenciada::Uf, fn, QStringLiteral("UF"));
    Entrada::apagarComDelete(sDBLookupComboBox20);
    sEdit128 =
        campo(new QLineEdit(papel), referenciada::AnoMes, fn, QString::fromUtf8("Ano e mês dois dígitos (AAMM)"));
    // Four digits, year before month: March 2024 is 2403.
    sEdit128->setMaxLength(4);
    Entrada::somenteDigitos(sEdit128);
    ref->layout()->addWidget(papel);
    sButton7 = nomear(new QPushButton(QStringLiteral("Adicionar"), ref), referenciada::Adicionar, 4);
    ref->layout()->addWidget(sButton7);
    sListView10 =
        lista(nomear(new QTreeWidget(ref), referenciada::Lista, 4),
              {QStringLiteral("Tipo Doc."), QStringLiteral("Chave de Acesso"), QString::fromUtf8("Série"),
               QString::fromUtf8("Número"), QStringLiteral("Modelo"), QStringLiteral("CNPJ"), QStringLiteral("UF"),
               QStringLiteral("Data"), QStringLiteral("Cod_UF"), QStringLiteral("cod_pedidos")},
              {0, 250, 100, 100, 100, 100, 100, 100, 0, 0});
    // The rows have no children, so the space for expand arrows is dropped.
    sListView10->setRootIsDecorated(false);
    ref->layout()->addWidget(sListView10);
    connect(sButton7, &QPushButton::clicked, this, [this] { protegido([this] { sButton7Click(); }); });
    connect(sListView10, &QTreeWidget::itemDoubleClicked, this,
            [this] { protegido([this] { sListView10DblClick(); }); });
    connect(excluir(sListView10, referenciada::Excluir), &QAction::triggered, this,
            [this] { protegido([this] { MenuItem1Click(); }); });
    // The states are there to choose from as soon as the sub-page is shown
    // (they are read once, from the window's open connection).
    nfe->aoTrocarSubPagina(this, [this, nfe, ref](int) {
        // The sub-page is recognised by its pointer, and the index passed in is ignored.
        if (nfe->subPaginaAtual() == ref)
            protegido([this] { carregarEstados(); });
    });
}

// Serves both combos but looks at the means of payment alone. If the group's state changes,
// eventFilter updates the reminder.
void PaginaCobranca::sComboBox12Click()
{
    sGroupBox42->setEnabled(pagamentoComCartao(sComboBox12->currentText()));
}

// Watches the card group without holding anything back: the event goes on to the base class, so
// the group still handles its own change.
bool PaginaCobranca::eventFilter(QObject *objeto, QEvent *evento)
{
    // Whoever opens or closes the card group (a choice of the means, a new
    // invoice, "Adicionar", the page's mode), the reminder follows it.
    if (objeto == sGroupBox42 && evento->type() == QEvent::EnabledChange)
        sLabelCartao->setText(sGroupBox42->isEnabled()
                                  ? QString::fromUtf8("Não esqueça de preencher os Dados do Cartão ao lado")
                                  : QString());
    return QObject::eventFilter(objeto, evento);
}

std::vector<Duplicata> PaginaCobranca::duplicatas() const
{
    return registros<Duplicata>(sListView2);
}
// Compares the installments with the invoice amounts worked out from the original value, the
// discount and the note's total. Just the amounts are used; numbers and due dates play no part.
// The text returned is the one FaturaNota gives.
QString PaginaCobranca::conferirDuplicatas(const Decimal &original, const Decimal &desconto,
                                           const Decimal &totalNota) const
{
    std::vector<Decimal> parcelas;
    for (const Duplicata &d : duplicatas())
        parcelas.push_back(d.valor);
    return FaturaNota::conferirDuplicatas(parcelas, FaturaNota::valores(original, desconto, totalNota));
}

std::vector<Pagamento> PaginaCobranca::pagamentos() const
{
    return registros<Pagamento>(sListView5);
}
std::vector<NotaReferenciada> PaginaCobranca::referenciadas() const
{
    return registros<NotaReferenciada>(sListView10);
}

// Replaces the three lists with what is stored for this invoice. Each list is cleared first, so
// rows not yet saved are lost. Payments and references keep the order in which they are loaded,
// while installments are placed by due date whatever order they come in.
void PaginaCobranca::mostrar(IBTransaction &transacao, int codPedidos)
{
    sListView5->clear();
    for (const Pagamento &p : CarregarPagamentos(transacao, codPedidos))
        inserirLinha(sListView5, textos(p), p, sListView5->topLevelItemCount());
    sListView2->clear();
    for (const Duplicata &d : CarregarCobrancas(transacao, codPedidos))
        inserirLinha(sListView2, textos(d), d, posicaoPorVencimento(sListView2, d.vencimento));
    sListView10->clear();
    for (const NotaReferenciada &n : CarregarReferenciadas(transacao, codPedidos))
        inserirLinha(sListView10, textos(n, codPedidos), n, sListView10->topLevelItemCount());
}

// Any answer but Yes counts as a refusal, and No is passed as the default, so a row is not given
// up by accident.
bool PaginaCobranca::perguntar(const QString &t) const
{
    return dialogs().messageBox(t, QStringLiteral("Atenção!"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                Dialogs::No) == Dialogs::Yes;
}

// ---- installments

// An amount that cannot be read is named and kept for correction, never added as 0.
bool PaginaCobranca::valorLegivel(const CurrencyEdit *e, const QString &rotulo) const
{
    // Tells the caller whether to go on. On false the typed text stays in the field.
    if (e->legivel())
        return true;
    // Both texts go into one arg() call, which fills the places together. In two chained calls a
    // "%1" or "%2" typed by the user could be taken for a place to fill.
    dialogs().showMessage(QString::fromUtf8("O valor de \"%1\" não é um número: \"%2\". Digite-o como 1.250,00.")
                              .arg(rotulo, e->text().trimmed()));
    return false;
}

// Adds an installment. The amount and the date are checked before anything is cleared, so after a
// refusal the user corrects the text and does not type it all again.
void PaginaCobranca::sBitBtn10Click()
{
    if (!valorLegivel(sCurrencyEdit16, QStringLiteral("Valor")))
        return;
    const QString data = sDateEdit3->text().trimmed();
    // An empty text and an impossible date such as 31/02/2024 both give an invalid QDate. The next
    // test tells them apart: empty means no due date and is accepted, the other is refused.
    const QDate vencimento = QDate::fromString(data, FormatoData);
    if (!data.isEmpty() && !vencimento.isValid()) {
        // A due date is stored as a date: a text that is none is refused here,
        // not turned into a guess.
        dialogs().showMessage(QString::fromUtf8("Data de vencimento inválida: informe a data como dd/mm/aaaa."));
        return;
    }
    // With nine rows the tenth still goes in; with ten the next is refused.
    if (sListView2->topLevelItemCount() >= 10) {
        dialogs().showMessage(QStringLiteral("Limite de itens atingido."));
    } else {
        // Rounding to two places makes the stored amount the one the list shows, so the sum
        // checked by conferirDuplicatas agrees with what the user sees.
        const Duplicata d{sEdit103->text(), vencimento, sCurrencyEdit16->value().rounded(2)};
        inserirLinha(sListView2, textos(d), d, posicaoPorVencimento(sListView2, vencimento));
    }
    sEdit103->clear();
    sDateEdit3->clear();
    sCurrencyEdit16->clear();
    if (sEdit103->isEnabled())
        sEdit103->setFocus();
}

// Takes an installment back for editing. From then on it exists just in the input fields, and
// duplicatas() does not return it until "Adicionar" is pressed again.
void PaginaCobranca::sListView2DblClick()
{
    QTreeWidgetItem *linha = sListView2->currentItem();
    if (!linha || !linha->isSelected() ||
        !perguntar(
            QString::fromUtf8("Deseja alterar as informações deste item de (Referência %1) ?").arg(linha->text(0))))
        return;
    // The record is read from the row and not rebuilt from its texts. It is a copy, taken before
    // the row is deleted.
    const auto d = registroDaLinha<Duplicata>(linha);
    sEdit103->setText(d.numero);
    sDateEdit3->setText(d.vencimento.isValid() ? d.vencimento.toString(FormatoData) : QString());
    sCurrencyEdit16->setValue(d.valor);
    // Deleting the item also takes it out of the list.
    delete linha;
}

// Acts on the selected row after a confirmation. The database is not touched here; the save works
// from the rows that remain.
void PaginaCobranca::E2Click()
{
    QTreeWidgetItem *linha = sListView2->currentItem();
    if (linha && linha->isSelected() &&
        perguntar(QString::fromUtf8("Deseja Remover o Item (Número %1) ?").arg(linha->text(0))))
        delete linha;
}

// ---- payments

void PaginaCobranca::sBitBtn15Click()
{
    // An unreadable amount stops here, before any field is cleared.
    if (!valorLegivel(sCurrencyEdit38, QStringLiteral("Valor do Pagamento (R$)")))
        return;
    // The limit is twelve rows here, against ten for the installments.
    if (sListView5->topLevelItemCount() >= 12) {
        dialogs().showMessage(QStringLiteral("Limite de itens atingido."));
    } else {
        Pagamento p;
        p.formaPagamento = sComboBox29->currentText();
        p.meioPagamento = sComboBox12->currentText();
        p.valor = sCurrencyEdit38->value().rounded(2);
        // The stored type is the item's index written as text: the second option gives "2". No
        // selection gives an empty text.
        p.tipoIntegracao = sComboBox25->currentIndex() < 0 ? QString() : QString::number(sComboBox25->currentIndex());
        p.cnpjCredenciadora = sEdit23->text();
        p.bandeira = sComboBox26->currentText();
        p.numAutorizacao = sEdit121->text();
        // The codes are cut from the start of the item: "01 - Visa" gives the brand "01", and the
        // form of payment gives a single digit. The cut depends on codes of fixed length, and no
        // selection gives an empty code.
        p.codPagamento = sComboBox12->currentText().left(2);
        p.codBandeira = sComboBox26->currentText().left(2);
        p.codIndPag = sComboBox29->currentText().left(1);
        // No position is given, so the new payment goes to the top.
        inserirLinha(sListView5, textos(p), p);
    }
    sEdit23->clear();
    sEdit121->clear();
    sCurrencyEdit38->clear();
    for (QComboBox *c : {sComboBox29, sComboBox12, sComboBox25, sComboBox26})
        c->setCurrentIndex(-1);
    if (sComboBox12->isEnabled())
        sComboBox12->setFocus();
    // Clearing the combos by code does not emit activated, so the card group has to be closed
    // here.
    sGroupBox42->setEnabled(false);
}

// Takes a payment back for editing in the same way as an installment: the fields are filled from
// the stored record, then the row is deleted.
void PaginaCobranca::sListView5DblClick()
{
    QTreeWidgetItem *linha = sListView5->currentItem();
    if (!linha || !linha->isSelected() ||
        !perguntar(QString::fromUtf8("Deseja alterar as informações deste item de %1?").arg(linha->text(0))))
        return;
    const auto p = registroDaLinha<Pagamento>(linha);
    bool ok = false;
    // An empty or non-numeric code leaves ok false, and no form is selected. Otherwise the digit
    // is itself the index, which is why the order of FormasPagamento() matters.
    const int forma = p.codIndPag.toInt(&ok);
    sComboBox29->setCurrentIndex(p.formaPagamento.isEmpty() || !ok ? -1 : forma);
    if (p.meioPagamento.isEmpty())
        sComboBox12->setCurrentIndex(-1);
    else if (const int i = itemDoCodigo(sComboBox12, p.codPagamento); i >= 0)
        sComboBox12->setCurrentIndex(i);
    sCurrencyEdit38->setValue(p.valor);
    // Reverses what the add did: "2" selects item 2.
    sComboBox25->setCurrentIndex(p.tipoIntegracao.isEmpty() ? -1 : p.tipoIntegracao.toInt());
    sEdit23->setText(p.cnpjCredenciadora);
    // The brand is found by code, since "99" is item 10 and not item 99.
    sComboBox26->setCurrentIndex(p.bandeira.isEmpty() ? -1 : itemDoCodigo(sComboBox26, p.codBandeira));
    sEdit121->setText(p.numAutorizacao);
    delete linha;
}

void PaginaCobranca::MenuItem2Click()
{
    QTreeWidgetItem *linha = sListView5->currentItem();
    if (linha && linha->isSelected() && perguntar(QString::fromUtf8("Deseja Remover o Item %1?").arg(linha->text(0))))
        delete linha;
}

// ---- referenced documents

void PaginaCobranca::carregarEstados()
{
    // Runs the query until the list has rows; after that every call returns at once. Without a
    // transaction it leaves the list empty and a later call tries again, which is why the
    // sub-page, the add and the edit all call it.
    IBQuery &q = m_consultas.QryUFNfe;
    if (sDBLookupComboBox20->count() > 0 || !q.Transaction())
        return;
    // The query belongs to the window's shared set, so it is closed before its SQL is replaced.
    q.Close();
    q.setSQL(u"SELECT * FROM UF order by DESC_UF");
    q.Open();
    // The name is what the user sees and the IBGE code is the key; São Paulo, for example, is 35
    // in the IBGE table.
    for (; !q.Eof(); q.Next())
        sDBLookupComboBox20->addItem(q.FieldByName(u"DESC_UF").AsString(), q.FieldByName(u"COD_UF_IBGE").AsInteger());
    // Adding the first state selected it; this leaves the choice to the user.
    sDBLookupComboBox20->setCurrentIndex(-1);
}

// Adds a referenced document.
void PaginaCobranca::sButton7Click()
{
    carregarEstados();
    NotaReferenciada n;
    n.tipoDoc = sRadioGroup2->itemIndex();
    n.chaveAcesso = sEdit113->text();
    // Just the paper invoice, type 2, takes the fields of the second group. For an NF-e or CT-e
    // the text typed there is not copied into the record.
    if (n.tipoDoc > 1) {
        if (sDBLookupComboBox20->isNull()) {
            // The paper invoice's state code is part of its reference.
            dialogs().showMessage(QStringLiteral("Informe a UF da nota fiscal referenciada."));
            return;
        }
        n.serie = sEdit114->text();
        n.numero = sEdit115->text();
        n.modelo = sEdit116->text();
        n.cnpj = sEdit117->text();
        n.uf = sDBLookupComboBox20->currentText();
        n.anoMes = sEdit128->text();
        // The key is the state's IBGE code, kept next to its name so the edit can find the state
        // again.
        n.codUf = sDBLookupComboBox20->keyValue().toInt();
    }
    // The invoice key is the one the save gives the rows, whatever it is.
    inserirLinha(sListView10, textos(n, m_janela->codigoPedidoAtual()), n);
    for (QLineEdit *e : {sEdit113, sEdit114, sEdit115, sEdit116, sEdit117, sEdit128})
        e->clear();
    // An empty key leaves no state selected, so the next paper invoice has to name its own.
    sDBLookupComboBox20->setKeyValue(QVariant());
    sRadioGroup2->setItemIndex(-1);
}

void PaginaCobranca::sListView10DblClick()
{
    QTreeWidgetItem *linha = sListView10->currentItem();
    if (!linha || !linha->isSelected() ||
        !perguntar(
            QString::fromUtf8("Deseja alterar as informações deste item de (Referência %1) ?").arg(linha->text(0))))
        return;
    // The states must be loaded before setKeyValue below, or there would be no row to match the
    // stored code.
    carregarEstados();
    const auto n = registroDaLinha<NotaReferenciada>(linha);
    if (n.tipoDoc >= 0)
        sRadioGroup2->setItemIndex(n.tipoDoc);
    sEdit113->setText(n.chaveAcesso);
    sEdit114->setText(n.serie);
    sEdit115->setText(n.numero);
    sEdit116->setText(n.modelo);
    sEdit117->setText(n.cnpj);
    // A code of 0 means no state, so it becomes an empty key and not a search for 0.
    sDBLookupComboBox20->setKeyValue(n.codUf ? QVariant(n.codUf) : QVariant());
    sEdit128->setText(n.anoMes);
    delete linha;
}

// Removes the selected reference from the list once confirmed.
void PaginaCobranca::MenuItem1Click()
{
    QTreeWidgetItem *linha = sListView10->currentItem();
    if (linha && linha->isSelected() && perguntar(QStringLiteral("Deseja Remover o Item?")))
        delete linha;
}

// Opens the references list for editing. The card group starts closed, because it depends on a
// means of payment that has not been chosen yet.
void PaginaCobranca::abrirEdicao()
{
    sListView10->setEnabled(true);
    sGroupBox42->setEnabled(false);
}

// Closes what abrirEdicao opened. The rows stay in the list and referenciadas() still returns
// them.
void PaginaCobranca::encerrarEdicao()
{
    sListView10->setEnabled(false);
}
