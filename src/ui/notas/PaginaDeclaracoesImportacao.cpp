/*
 * Enters the import declarations of an invoice's items, and the additions under each declaration,
 * on three tabs of which one is visible at a time. The user picks an item on the first tab, fills
 * in a declaration on the second, and comes back; the context menu of a listed declaration opens
 * the third, where its additions are entered and listed. Each record is written and committed in
 * its own short transaction when its button is pressed, not with the invoice's save. The tabs
 * share the invoice code set by the invoice's load, the half-filled declaration begun before the
 * second tab opens, and the declaration whose additions are on show. List rows carry their whole
 * record, and the handlers take the keys for opening and deleting from there.
 */
#include "ui/notas/PaginaDeclaracoesImportacao.h"

#include "core/notas/DeclaracoesImportacao.h"
#include "core/notas/PartesNota.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaDeclaracoesImportacao.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Dates are typed day first but shown in the lists year first, so 05/03/2024 in a field appears as
// 2024-03-05 in its row.
const QString FormatoTela = QStringLiteral("dd/MM/yyyy");
const QString FormatoBanco = QStringLiteral("yyyy-MM-dd");
// QComboBox::addItem keeps its user data under Qt::UserRole, so the next role lets an item's row
// hold the product code beside the item code.
constexpr int PapelProduto = Qt::UserRole + 1;

// Returns the widget it was given, with its own type, so the constructor can create, name, place
// and assign a field in one expression.
template <typename W> W *campo(W *w, const char *nome, QFormLayout *form, const QString &rotulo)
{
    nomear(w, nome, 4);
    Entrada::padrao(w);
    form->addRow(rotulo, w);
    return w;
}

// The parent must already have a layout, because the list is added to it here. The
// ActionsContextMenu policy turns whatever acao later adds to the list into its right-click menu.
QTreeWidget *lista(const char *nome, QWidget *pai, const QStringList &colunas)
{
    auto *l = nomear(new QTreeWidget(pai), nome, 4);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(colunas);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setAllColumnsShowFocus(true);
    l->setContextMenuPolicy(Qt::ActionsContextMenu);
    pai->layout()->addWidget(l);
    return l;
}

// The list is the action's parent and so deletes it; the caller gets the pointer only to connect
// it.
QAction *acao(QTreeWidget *l, const char *nome, const QString &texto)
{
    auto *a = new QAction(texto, l);
    a->setObjectName(QLatin1String(nome));
    l->addAction(a);
    return a;
}

// An invalid date, which is what an empty field gives, becomes an empty cell.
QString dataTexto(const QDate &d)
{
    return d.isValid() ? d.toString(FormatoBanco) : QString();
}

// The order must match the column titles given to sListView4 in the constructor, 19 of each:
// eleven readable values, then eight codes. Column 0 must stay the declaration's number, since
// E5Click quotes it when asking to delete.
QStringList textos(const DeclaracaoImportacao &d)
{
    return {d.numero,
            dataTexto(d.data),
            d.codExportador,
            d.transporte,
            d.tipoImportacao,
            d.valorAfrmm.toXml(2),
            d.localAduaneiro,
            d.ufAduaneiro,
            dataTexto(d.dataAduaneiro),
            d.cnpjAdquirente,
            d.ufAdquirente,
            QString::number(d.codPedidos),
            QString::number(d.codPedidosItens),
            QString::number(d.codProdutos),
            QString::number(d.codUfAduaneiro),
            QString::number(d.codUfAdquirente),
            QString::number(d.codTransporte),
            QString::number(d.codTipoImportacao),
            QString::number(d.codImportacao)};
}

// The order follows the seven titles of sListView3. Column 0 is the number of the declaration the
// addition belongs to, and the addition's own number comes second.
QStringList textos(const AdicaoImportacao &a)
{
    return {a.numeroImportacao,
            a.numero,
            a.desconto.toXml(2),
            a.numeroDrawback,
            a.codFabricante,
            QString::number(a.codImportacao),
            QString::number(a.codAdicao)};
}

// The record travels in column 0 under Qt::UserRole, and the handlers read it back with
// value<T>(), so the type stored here must be the one asked for there; another type would give a
// default-constructed record. Inserting at position 0 also reverses a loaded sequence: A, B, C is
// shown as C, B, A.
template <typename T> void inserirNoTopo(QTreeWidget *l, const QStringList &t, const T &registro)
{
    auto *linha = new QTreeWidgetItem(t);
    linha->setData(0, Qt::UserRole, QVariant::fromValue(registro));
    l->insertTopLevelItem(0, linha);
}

// A date typed "dd/mm/yyyy"; an empty text is no date, anything else that is
// not a date is refused with a message.
QDate dataDigitada(const QLineEdit *e, const QString &campo)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return {};
    // The calendar is checked as well as the shape: 31/02/2024 gives an invalid date and is
    // refused. The exception leaves sButton5Click before its transaction is created, so nothing is
    // stored and the fields keep what was typed.
    const QDate d = QDate::fromString(t, FormatoTela);
    if (!d.isValid())
        throw std::runtime_error(
            QStringLiteral("%1 inválida: informe a data como dd/mm/aaaa.").arg(campo).toStdString());
    return d;
}

} // namespace

using namespace NomesPaginaDeclaracoesImportacao;

// Empties the rows on screen only; the database, the current invoice and the current declaration
// are left as they are.
void PaginaDeclaracoesImportacao::limparListas()
{
    for (QTreeWidget *l : {sListView3, sListView4})
        l->clear();
}

// The three tabs must already have their layouts when this runs, as every group, list and button
// is added to them. The page is a child of the window, which deletes it.
PaginaDeclaracoesImportacao::PaginaDeclaracoesImportacao(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas)
    : QObject(janela), m_nfe(nfe), m_consultas(consultas)
{
    // The local pointer has the same name as the scope that holds the widget names. Before :: the
    // compiler looks only for namespaces and types, so tabela::Item is still found; the same holds
    // for adicao further down.
    QWidget *tabela = nfe->sTabSheet22;
    auto *grupo = new QGroupBox(QStringLiteral("Produtos"), tabela);
    auto *fg = new QFormLayout(grupo);
    sDBLookupComboBox19 = nomear(new LookupComboBox(grupo), tabela::Item, 4);
    fg->addRow(sDBLookupComboBox19);
    tabela->layout()->addWidget(grupo);
    sButton4 = nomear(new QPushButton(QStringLiteral("Incluir"), tabela), tabela::Incluir, 4);
    sButton4->setEnabled(false);
    tabela->layout()->addWidget(sButton4);
    // These titles go with textos(DeclaracaoImportacao) position by position; a column added,
    // moved or removed here needs the same change there.
    sListView4 =
        lista(tabela::Lista, tabela,
              {QString::fromUtf8("Número"), QStringLiteral("Data do Registro"), QString::fromUtf8("Código Exportador"),
               QStringLiteral("Via de Transp. Internacional"), QString::fromUtf8("Tipo de Importação"),
               QStringLiteral("Valor da AFRMM"), QStringLiteral("Local Aduaneiro"), QStringLiteral("UF Aduaneiro"),
               QStringLiteral("Data Aduaneiro"), QStringLiteral("CNPJ Adquirente"), QStringLiteral("UF Adquirente"),
               QStringLiteral("cod_pedidos"), QStringLiteral("cod_pedidos_itens"), QStringLiteral("cod_produtos"),
               QStringLiteral("COD_UF_ADUANEIRO"), QStringLiteral("COD_UF_ADQUIRENTE"),
               QStringLiteral("cod_Transp_Int"), QStringLiteral("cod_tp_import"), QStringLiteral("Cod_Importacao")});
    connect(acao(sListView4, tabela::Adicao, QString::fromUtf8("Adição")), &QAction::triggered, this,
            [this] { comando([this] { A1Click(); }); });
    connect(acao(sListView4, tabela::Excluir, QStringLiteral("Excluir Item")), &QAction::triggered, this,
            [this] { comando([this] { E5Click(); }); });
    // The items are read again whenever the combo gains focus, so items stored after the invoice
    // was loaded also appear.
    sDBLookupComboBox19->installEventFilter(this);
    // The activated signal comes from a user's choice and not from changes made in code, so
    // refilling the combo on focus does not reload the declarations.
    connect(sDBLookupComboBox19, &QComboBox::activated, this, [this] { comando([this] { MostrarImportacoes(); }); });
    connect(sButton4, &QPushButton::clicked, this, [this] { comando([this] { sButton4Click(); }); });

    QWidget *dados = nfe->sTabSheet23;
    auto *fd = new QFormLayout;
    // The cast is needed because addLayout belongs to the box layout and not to QLayout. It is
    // unchecked, so this tab and the additions tab must really have a QVBoxLayout.
    static_cast<QVBoxLayout *>(dados->layout())->addLayout(fd);
    sEdit106 = campo(new QLineEdit(dados), declaracao::Numero, fd, QStringLiteral("Número DI/DSI/DA/DRI-E"));
    sDateEdit4 = campo(new QLineEdit(dados), declaracao::Data, fd, QStringLiteral("Data do Registro"));
    sEdit107 = campo(new QLineEdit(dados), declaracao::Exportador, fd, QString::fromUtf8("Código Exportador"));
    sComboBox21 =
        campo(new QComboBox(dados), declaracao::Transporte, fd, QStringLiteral("Via de Transp. Internacional"));
    // The position in the list is the code that gets stored: the empty entry holds 0, so "4 -
    // Aérea" stands at index 4. Inserting or reordering entries would change the codes
    // sButton5Click writes.
    sComboBox21->addItems({QString(), QString::fromUtf8("1 - Marítima"), QStringLiteral("2 - Fluvial"),
                           QStringLiteral("3 - Lacustre"), QString::fromUtf8("4 - Aérea"), QStringLiteral("5 - Postal"),
                           QString::fromUtf8("6 - Ferroviária"), QString::fromUtf8("7 - Rodoviária"),
                           QString::fromUtf8("8 - Conduto / Rede Transmissão"), QString::fromUtf8("9 - Meios Próprios"),
                           QString::fromUtf8("10 - Entrada / Saída ficta"), QStringLiteral("11 - Courier"),
                           QStringLiteral("12 - Handcarry. (NT 2013/005 v 1.10)")});
    sComboBox21->view()->setMinimumWidth(200);
    sComboBox23 = campo(new QComboBox(dados), declaracao::Tipo, fd, QString::fromUtf8("Tipo de Importação"));
    // Here too the index is the stored code, with the empty entry keeping "1" at index 1.
    sComboBox23->addItems({QString(), QString::fromUtf8("1 - Importação por conta própria"),
                           QString::fromUtf8("2 - Importação por conta e ordem"),
                           QString::fromUtf8("3 - Importação por encomenda")});
    sComboBox23->view()->setMinimumWidth(250);
    sCurrencyEdit27 = campo(new CurrencyEdit(dados), declaracao::Afrmm, fd, QStringLiteral("Valor da AFRMM (R$)"));
    auto *desembaraco = new QGroupBox(QString::fromUtf8("Desembaraço Aduaneiro"), dados);
    auto *fdes = new QFormLayout(desembaraco);
    sEdit108 = campo(new QLineEdit(desembaraco), declaracao::LocalAduaneiro, fdes, QStringLiteral("Local"));
    sDBLookupComboBox13 = campo(new LookupComboBox(desembaraco), declaracao::UfAduaneiro, fdes, QStringLiteral("UF"));
    sDateEdit5 = campo(new QLineEdit(desembaraco), declaracao::DataAduaneiro, fdes, QStringLiteral("Data"));
    dados->layout()->addWidget(desembaraco);
    auto *adquirente = new QGroupBox(QStringLiteral("Adquirente"), dados);
    auto *fadq = new QFormLayout(adquirente);
    sEdit109 = campo(new QLineEdit(adquirente), declaracao::CnpjAdquirente, fadq, QStringLiteral("CNPJ"));
    // A CNPJ without punctuation has 14 characters.
    sEdit109->setMaxLength(14);
    Entrada::somenteDigitos(sEdit109);
    sDBLookupComboBox18 = campo(new LookupComboBox(adquirente), declaracao::UfAdquirente, fadq, QStringLiteral("UF"));
    dados->layout()->addWidget(adquirente);
    sButton5 = nomear(new QPushButton(QStringLiteral("Salvar"), dados), declaracao::Salvar, 4);
    sButton6 = nomear(new QPushButton(QStringLiteral("Cancelar"), dados), declaracao::Cancelar, 4);
    dados->layout()->addWidget(sButton5);
    dados->layout()->addWidget(sButton6);
    connect(sButton5, &QPushButton::clicked, this, [this] { comando([this] { sButton5Click(); }); });
    connect(sButton6, &QPushButton::clicked, this, [this] { comando([this] { sButton6Click(); }); });

    QWidget *adicao = nfe->sTabSheet24;
    auto *fa = new QFormLayout;
    static_cast<QVBoxLayout *>(adicao->layout())->addLayout(fa);
    sEdit110 = campo(new QLineEdit(adicao), adicao::Numero, fa, QString::fromUtf8("Número"));
    sCurrencyEdit30 = campo(new CurrencyEdit(adicao), adicao::Desconto, fa, QStringLiteral("Desconto"));
    sEdit112 =
        campo(new QLineEdit(adicao), adicao::Drawback, fa, QString::fromUtf8("Número do Ato Concessório de Drawback"));
    sEdit111 = campo(new QLineEdit(adicao), adicao::Fabricante, fa, QString::fromUtf8("Código do Fabricante"));
    sButton3 = nomear(new QPushButton(QStringLiteral("Incluir"), adicao), adicao::Incluir, 4);
    sButton8 = nomear(new QPushButton(QStringLiteral("Finalizar"), adicao), adicao::Finalizar, 4);
    adicao->layout()->addWidget(sButton3);
    adicao->layout()->addWidget(sButton8);
    // Titles in the order of textos(AdicaoImportacao).
    sListView3 = lista(adicao::Lista, adicao,
                       {QStringLiteral("Número DI/DSI/DA/DRI-E"), QString::fromUtf8("Número"),
                        QStringLiteral("Desconto"), QStringLiteral("Drawback"), QStringLiteral("Fabricante"),
                        QStringLiteral("cod_importacao"), QStringLiteral("Cod_Adicao_Importacao_Nfe")});
    acao(sListView3, adicao::Detalhar, QStringLiteral("Detalhar"));
    connect(acao(sListView3, adicao::Excluir, QStringLiteral("Excluir")), &QAction::triggered, this,
            [this] { comando([this] { E4Click(); }); });
    connect(sButton3, &QPushButton::clicked, this, [this] { comando([this] { sButton3Click(); }); });
    connect(sButton8, &QPushButton::clicked, this, [this] { comando([this] { sButton8Click(); }); });

    mostrarPagina(tabela);

    // Declarations are stored as they are entered; the invoice's save has
    // nothing of them to write. Its load names the invoice they belong to.
    janela->partesDaNota().registrar(ParteNota{QString::fromUtf8("declarações de importação"),
                                               [](IBTransaction &, int, bool) {},
                                               [this](IBTransaction &, int cod) {
                                                   // The combo and both lists still belong to the
                                                   // previous invoice, so they are emptied and the
                                                   // first tab is shown. The combo stays empty until it
                                                   // gets focus, when sDBLookupComboBox19Enter queries
                                                   // with this code.
                                                   m_codPedidos = cod;
                                                   sDBLookupComboBox19->clear();
                                                   sListView4->clear();
                                                   sListView3->clear();
                                                   mostrarPagina(m_nfe->sTabSheet22);
                                               }});
}

// The slots connected in the constructor and the focus handler all run through here, which puts
// protegido between the exceptions they throw, such as a bad date or no connection, and Qt's event
// loop.
template <typename F> void PaginaDeclaracoesImportacao::comando(F &&f)
{
    protegido(std::forward<F>(f));
}

// The event is passed on to the base class in either case, so the combo still receives its focus
// after the refill.
bool PaginaDeclaracoesImportacao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == sDBLookupComboBox19 && evento->type() == QEvent::FocusIn)
        comando([this] { sDBLookupComboBox19Enter(); });
    return QObject::eventFilter(objeto, evento);
}

// Only a Yes gives true; any other outcome of the box counts as a refusal, and nothing is deleted.
bool PaginaDeclaracoesImportacao::perguntar(const QString &t) const
{
    return dialogs().messageBox(t, QStringLiteral("Atenção!"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                Dialogs::No) == Dialogs::Yes;
}

// Hiding the other tabs leaves the buttons and menu as the way between the steps, so the handlers
// can prepare their state before a tab appears. The page must belong to sPageControl8, otherwise
// every tab would end up hidden. The current page is set last, because hiding the current tab
// makes Qt move to another one.
void PaginaDeclaracoesImportacao::mostrarPagina(QWidget *pagina)
{
    QTabWidget *p8 = m_nfe->sPageControl8;
    for (int i = 0; i < p8->count(); ++i)
        p8->setTabVisible(i, p8->widget(i) == pagina);
    p8->setCurrentWidget(pagina);
}

// The states are read once per combo: a filled one is left alone, choice included. Without a
// transaction the combo stays empty, and the next call tries again.
void PaginaDeclaracoesImportacao::carregarEstados(LookupComboBox *lookup)
{
    if (lookup->count() > 0 || !m_consultas.transacao())
        return;
    IBQuery q(*m_consultas.transacao());
    q.setSQL(u"SELECT COD_UF_IBGE, DESC_UF FROM UF order by DESC_UF");
    q.Open();
    for (; !q.Eof(); q.Next())
        lookup->addItem(q.FieldByName(u"DESC_UF").AsString(), q.FieldByName(u"COD_UF_IBGE").AsInteger());
    // QComboBox selects the first entry added to an empty list, so the selection is removed to
    // keep the first state from counting as chosen.
    lookup->setCurrentIndex(-1);
}

// Code 0 means that no invoice is loaded, and then there are no items to offer.
void PaginaDeclaracoesImportacao::sDBLookupComboBox19Enter()
{
    if (!m_consultas.transacao() || m_codPedidos == 0)
        return;
    // Taken before clear(), which drops the selection, and put back by key after the refill, since
    // the item's position may have changed.
    const QVariant escolhido = sDBLookupComboBox19->keyValue();
    IBQuery q(*m_consultas.transacao());
    q.setSQL(u"Select COD_PRODUTOS, COD_PEDIDOS_ITENS, PRODUTO from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS "
             u"order by NUM_ITEM");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_codPedidos);
    q.Open();
    sDBLookupComboBox19->clear();
    for (; !q.Eof(); q.Next()) {
        sDBLookupComboBox19->addItem(q.FieldByName(u"PRODUTO").AsString(),
                                     q.FieldByName(u"COD_PEDIDOS_ITENS").AsInteger());
        // The row just added is the last, at count() - 1. It now holds both codes: the invoice
        // item as its key and the product under PapelProduto, from where sButton4Click reads it.
        sDBLookupComboBox19->setItemData(sDBLookupComboBox19->count() - 1, q.FieldByName(u"COD_PRODUTOS").AsInteger(),
                                         PapelProduto);
    }
    sDBLookupComboBox19->setKeyValue(escolhido);
}

// The list is emptied before the checks, so a combo without a choice leaves no rows of the
// previous item behind.
void PaginaDeclaracoesImportacao::MostrarImportacoes()
{
    sListView4->clear();
    if (!m_consultas.transacao() || sDBLookupComboBox19->isNull())
        return;
    // A transaction of its own, opened for this read on the same database, so that it sees what
    // the other handlers have committed by now. It only reads, hence no Commit.
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard leitura(t);
    for (const DeclaracaoImportacao &d : CarregarDeclaracoes(t, sDBLookupComboBox19->keyValue().toInt()))
        inserirNoTopo(sListView4, textos(d), d);
}

// Fixes the invoice, item and product in m_nova before the entry tab opens; sButton5Click adds the
// typed values to a copy of it. The state combos are filled here, on first use, rather than when
// the page is built.
void PaginaDeclaracoesImportacao::sButton4Click()
{
    if (sDBLookupComboBox19->isNull()) {
        dialogs().showMessage(QStringLiteral("Escolha o produto da nota."));
        return;
    }
    m_nova = DeclaracaoImportacao();
    m_nova.codPedidos = m_codPedidos;
    m_nova.codPedidosItens = sDBLookupComboBox19->keyValue().toInt();
    m_nova.codProdutos = sDBLookupComboBox19->currentData(PapelProduto).toInt();
    carregarEstados(sDBLookupComboBox13);
    carregarEstados(sDBLookupComboBox18);
    mostrarPagina(m_nfe->sTabSheet23);
}

// Leaves both fixed lists with no entry at all (index -1), which sButton5Click stores as code 0,
// the same as the empty entry. The keys held in m_nova are not touched.
void PaginaDeclaracoesImportacao::limparDeclaracao()
{
    for (QLineEdit *e : {sEdit106, sDateEdit4, sEdit107, sEdit108, sDateEdit5, sEdit109})
        e->clear();
    sComboBox21->setCurrentIndex(-1);
    sComboBox23->setCurrentIndex(-1);
    sCurrencyEdit27->setValue(Decimal());
    sDBLookupComboBox13->setKeyValue(QVariant());
    sDBLookupComboBox18->setKeyValue(QVariant());
}

// Gathers and checks everything before the database is involved. If a date, the check or the
// insert fails, the tab stays open with its fields intact, and because d is a copy of m_nova the
// user can correct the entry and press the button again.
void PaginaDeclaracoesImportacao::sButton5Click()
{
    DeclaracaoImportacao d = m_nova;
    d.numero = sEdit106->text();
    d.data = dataDigitada(sDateEdit4, QStringLiteral("Data do registro"));
    d.codExportador = sEdit107->text();
    // The index is -1 when nothing was ever chosen, and max turns that into 0; "4 - Aérea" gives
    // 4.
    d.codTransporte = std::max(0, sComboBox21->currentIndex());
    d.transporte = sComboBox21->currentText();
    d.codTipoImportacao = std::max(0, sComboBox23->currentIndex());
    d.tipoImportacao = sComboBox23->currentText();
    // Rounded before the check and the insert, so the stored amount has the same two decimals the
    // row shows.
    d.valorAfrmm = sCurrencyEdit27->value().rounded(2);
    d.localAduaneiro = sEdit108->text();
    // The name and the code of a state come from the same combo and must agree: with no state
    // chosen the name is empty, and a null key converts to code 0.
    d.ufAduaneiro = sDBLookupComboBox13->isNull() ? QString() : sDBLookupComboBox13->currentText();
    d.codUfAduaneiro = sDBLookupComboBox13->keyValue().toInt();
    d.dataAduaneiro = dataDigitada(sDateEdit5, QStringLiteral("Data do desembaraço"));
    d.cnpjAdquirente = sEdit109->text();
    d.ufAdquirente = sDBLookupComboBox18->isNull() ? QString() : sDBLookupComboBox18->currentText();
    d.codUfAdquirente = sDBLookupComboBox18->keyValue().toInt();
    // An empty text means the declaration is accepted; otherwise the text is the message to show.
    if (const QString problema = VerificarDeclaracao(d); !problema.isEmpty()) {
        dialogs().showMessage(problema);
        return;
    }
    if (!m_consultas.transacao())
        throw std::runtime_error("Sem conexão com o banco de dados.");
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard g(t);
    InserirDeclaracao(t, d);
    g.Commit();
    // The row is added only after the commit, so a failed insert leaves none. It is built from d
    // as it stands after InserirDeclaracao, and A1Click and E5Click later use its codImportacao,
    // so the code must be in d by this point.
    inserirNoTopo(sListView4, textos(d), d);
    limparDeclaracao();
    mostrarPagina(m_nfe->sTabSheet22);
}

// Nothing was stored yet, so clearing the fields is enough; the next sButton4Click replaces
// m_nova.
void PaginaDeclaracoesImportacao::sButton6Click()
{
    limparDeclaracao();
    mostrarPagina(m_nfe->sTabSheet22);
}

// In Qt a row can be current without being selected, hence both checks. The number and the code
// are set before MostrarAdicoes, which loads by that code, and sButton3Click copies both into each
// new addition.
void PaginaDeclaracoesImportacao::A1Click()
{
    QTreeWidgetItem *linha = sListView4->currentItem();
    if (!linha || !linha->isSelected())
        return;
    const auto d = linha->data(0, Qt::UserRole).value<DeclaracaoImportacao>();
    m_numeroImportacaoAtual = d.numero;
    m_codImportacaoAtual = d.codImportacao;
    mostrarPagina(m_nfe->sTabSheet24);
    MostrarAdicoes();
}

// Code 0 stands for no current declaration and leaves the list empty.
void PaginaDeclaracoesImportacao::MostrarAdicoes()
{
    sListView3->clear();
    if (!m_consultas.transacao() || m_codImportacaoAtual == 0)
        return;
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard g(t);
    for (const AdicaoImportacao &a : CarregarAdicoes(t, m_codImportacaoAtual))
        inserirNoTopo(sListView3, textos(a), a);
}

// Stores one addition and stays on the tab for the next. The fields are cleared only after the
// commit, so a failure keeps what was typed.
void PaginaDeclaracoesImportacao::sButton3Click()
{
    if (!m_consultas.transacao() || m_codImportacaoAtual == 0)
        return;
    AdicaoImportacao a;
    a.codImportacao = m_codImportacaoAtual;
    a.numeroImportacao = m_numeroImportacaoAtual;
    a.numero = sEdit110->text();
    a.desconto = sCurrencyEdit30->value().rounded(2);
    a.numeroDrawback = sEdit112->text();
    a.codFabricante = sEdit111->text();
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard g(t);
    InserirAdicao(t, a);
    g.Commit();
    // As with declarations, the row uses the record as it is after the insert, because E4Click
    // deletes by the codAdicao it carries.
    inserirNoTopo(sListView3, textos(a), a);
    for (QLineEdit *e : {sEdit110, sEdit112, sEdit111})
        e->clear();
    sCurrencyEdit30->setValue(Decimal());
}

// There is nothing left to save here, since sButton3Click has already committed each addition.
void PaginaDeclaracoesImportacao::sButton8Click()
{
    mostrarPagina(m_nfe->sTabSheet22);
}

// The conditions run left to right, so the question appears only when a row is selected and there
// is a connection. The row goes after the commit: if the deletion fails, the declaration stays
// listed.
void PaginaDeclaracoesImportacao::E5Click()
{
    QTreeWidgetItem *linha = sListView4->currentItem();
    if (!linha || !linha->isSelected() || !m_consultas.transacao() ||
        !perguntar(QString::fromUtf8("Deseja Remover o Item (Número %1) ?").arg(linha->text(0))))
        return;
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard g(t);
    ExcluirDeclaracao(t, linha->data(0, Qt::UserRole).value<DeclaracaoImportacao>().codImportacao);
    g.Commit();
    // Destroying a QTreeWidgetItem also takes it out of its list, so no separate removal is
    // needed.
    delete linha;
}

// Works like E5Click, but an addition is identified by two codes, its declaration's and its own,
// both read from the row and not from the current declaration.
void PaginaDeclaracoesImportacao::E4Click()
{
    QTreeWidgetItem *linha = sListView3->currentItem();
    if (!linha || !linha->isSelected() || !m_consultas.transacao() ||
        !perguntar(QString::fromUtf8("Deseja Remover o Item (Número %1) ?").arg(linha->text(0))))
        return;
    const auto a = linha->data(0, Qt::UserRole).value<AdicaoImportacao>();
    IBTransaction t(m_consultas.transacao()->DefaultDatabase());
    TransactionGuard g(t);
    ExcluirAdicao(t, a.codImportacao, a.codAdicao);
    g.Commit();
    delete linha;
}
