/*
 * Keeps the items of an invoice: a list, a form that adds or corrects one item, and the totals
 * made from the rows. Each row of sListView1 carries its whole ItemPedido under Qt::UserRole, and
 * saving and summing read that, not the visible text. A new item goes from the form through the
 * checks of sButton1Click into a row. A double click takes the row out again and fills the form,
 * and m_original holds the item until it goes back. Each change of the list is followed by
 * CalculodeImposto or Resumo, and the window reaches gravar and carregar through the part
 * registered in the constructor.
 */
#include "ui/notas/PaginaItens.h"

#include "core/cadastros/Conferencia.h"
#include "core/cadastros/Produto.h"
#include "core/notas/CalculoImpostos.h"
#include "core/notas/ConferenciaItem.h"
#include "core/notas/ListasNota.h"
#include "core/notas/PartesNota.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/BuscasItem.h"
#include "ui/notas/PaginaCabecalho.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace CalculoImpostos;

namespace {

// Numbers in the list as the item form shows them: fixed decimals and the
// decimal comma (whatever the system's locale), no grouping.
QString numeroLista(const Decimal &v, int casas = 2)
{
    return v.toDecimalComma(casas);
}

// A unit price shows every decimal it has, two at least.
int casasPreco(const Decimal &v)
{
    // A price of 1.2345 gets four places and a price of 7 still gets two, so a price never looks
    // rounded in the list or the form.
    return std::max(2, v.significantPlaces());
}

// A rate shows the places it was typed with: two at least, CasasAliquota at most.
int casasTaxa(const Decimal &v)
{
    // Rounding comes first so that digits past CasasAliquota do not count as places. std::clamp
    // needs its lower bound not to exceed the upper one, so CasasAliquota has to stay at 2 or
    // more.
    return std::clamp(v.rounded(CasasAliquota).significantPlaces(), 2, CasasAliquota);
}

// One text per column, in column order, so a change here has to go with the list's headings. The
// reference must stay in column 0, because the questions asked before an item is altered or
// removed quote linha->text(0). Most amounts are cut to two places for display, which is why no
// item is ever rebuilt from these texts.
QStringList colunasDaLinha(const ItemPedido &i)
{
    return {i.referencia,
            i.produto,
            QString::number(i.cfop),
            i.ean,
            i.ncm,
            i.unidade,
            numeroLista(i.quantidade, CasasQuantidade),
            numeroLista(i.valorUnitario, casasPreco(i.valorUnitario)),
            numeroLista(i.valorUnitCom, casasPreco(i.valorUnitCom)),
            numeroLista(i.subtotal),
            numeroLista(i.baseIcms),
            numeroLista(i.aliquotaIcms, casasTaxa(i.aliquotaIcms)),
            numeroLista(i.valorIcms),
            numeroLista(i.baseIpi),
            numeroLista(i.aliquotaIpi, casasTaxa(i.aliquotaIpi)),
            numeroLista(i.valorIpi),
            numeroLista(i.basePis),
            numeroLista(i.aliquotaPis, casasTaxa(i.aliquotaPis)),
            numeroLista(i.valorPis),
            numeroLista(i.baseCofins),
            numeroLista(i.aliquotaCofins, casasTaxa(i.aliquotaCofins)),
            numeroLista(i.valorCofins),
            numeroLista(i.percDesconto),
            numeroLista(i.valorDesconto),
            numeroLista(i.valorTotTrib),
            QString::number(i.codProduto),
            i.sitIcms,
            i.sitIpi,
            i.sitPis,
            i.sitCofins,
            QString::number(i.origem),
            i.codEnqIpi,
            QString::number(i.modalidadeIcms),
            numeroLista(i.baseII),
            numeroLista(i.valorII),
            numeroLista(i.despesaAduaneira),
            numeroLista(i.valorIof),
            i.classeEnqIpi,
            QString::number(i.modalidadeIcmsSt),
            numeroLista(i.reducaoIcmsSt, casasTaxa(i.reducaoIcmsSt)),
            numeroLista(i.margemIcmsSt, casasTaxa(i.margemIcmsSt)),
            numeroLista(i.baseIcmsSt),
            numeroLista(i.aliquotaIcmsSt, casasTaxa(i.aliquotaIcmsSt)),
            numeroLista(i.valorIcmsSt),
            numeroLista(i.valorOutros),
            i.cest};
}

// Returns a copy, so the item outlives its row. The row must not be null; one without stored data
// would give a default ItemPedido, which is why rows are built with setData wherever they are
// made.
ItemPedido itemDaLinha(const QTreeWidgetItem *linha)
{
    return linha->data(0, Qt::UserRole).value<ItemPedido>();
}

// These three helpers write text instead of a value, so that the field shows the number of places
// chosen here.
void definirQuantidade(CurrencyEdit *e, const Decimal &v)
{
    e->setText(v.toBrazilian(CasasQuantidade));
}
void definirPreco(CurrencyEdit *e, const Decimal &v)
{
    e->setText(v.toBrazilian(casasPreco(v)));
}
// The value is rounded to the same limit casasTaxa uses, so the digits shown and the count of
// places agree.
void definirTaxa(CurrencyEdit *e, const Decimal &v)
{
    e->setText(v.rounded(CasasAliquota).toBrazilian(casasTaxa(v)));
}

// The label of an amount of the item form, as the page shows it.
QString rotuloDoValor(const CurrencyEdit *e)
{
    // Goes through the form layouts under the field's parent until one knows the field.
    // labelForField gives null for a layout that does not hold it, and the search then moves on.
    // The field must have a parent widget.
    for (const QFormLayout *form : e->parentWidget()->findChildren<QFormLayout *>()) {
        if (const auto *rotulo = qobject_cast<const QLabel *>(form->labelForField(const_cast<CurrencyEdit *>(e)))) {
            // The label may carry markup and the asterisk of a required field: "<b>Quantidade</b>
            // *" becomes "Quantidade". The text is copied first because remove works in place.
            static const QRegularExpression marcacao(QStringLiteral("<[^>]*>|\\*"));
            return QString(rotulo->text()).remove(marcacao).trimmed();
        }
    }
    // A field without a label in any of those layouts is named by its object name, so the message
    // still points at something.
    return e->objectName();
}

} // namespace

// The montar methods have to run before the lists of widgets below, which copy the pointers as
// they are at that moment.
PaginaItens::PaginaItens(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_nfe(nfe), m_consultas(consultas)
{
    montarLista(nfe);
    montarDadosProduto(nfe);
    montarTributos(nfe);
    montarTotais(nfe);
    modoLista();
    // The form is walked in the order it reads, the tax pages after the
    // product's data, and "Adicionar" last: a whole item from the keyboard.
    const QList<QWidget *> dadosProduto{sEdit22,   sEdit31,      sEdit34,       sEdit33,        sEdit127, sEdit30,
                                        sEdit70,   Quantidade,   Valor_Produto, Valor_unit_com, Subtotal, Valor_Desc,
                                        Perc_Desc, Valor_Outros, Valor_TotTrib, sComboBox5};
    const QList<QWidget *> icms{sDBLookupComboBox14, sComboBox19,     Base_ICMS,       Aliquota_ICMS,
                                Valor_ICMS,          sComboBox24,     sCurrencyEdit36, sCurrencyEdit37,
                                Base_ICMSST,         Aliquota_ICMSST, Valor_ICMSST};
    const QList<QWidget *> pisCofins{sDBLookupComboBox16, Base_PIS,    Aliquota_PIS,    Valor_PIS,
                                     sDBLookupComboBox17, Base_COFINS, Aliquota_COFINS, Valor_COFINS};
    const QList<QWidget *> ipiEImportacao{sDBLookupComboBox15, sEdit120,        sEdit6,          Base_IPI,
                                          Aliquota_IPI,        Valor_IPI,       sCurrencyEdit35, sCurrencyEdit34,
                                          sCurrencyEdit32,     sCurrencyEdit33, nfe->sButton1,   nfe->sButton10};
    // The order of the concatenation is the order of the keyboard walk, so a new field has to be
    // put into its list at the place where it should be reached.
    Entrada::percurso(dadosProduto + icms + pisCofins + ipiEImportacao, this);
    Entrada::enterPressiona(sButton9);

    // The items are the first rows the invoice's save writes after its header.
    janela->partesDaNota().registrar(ParteNota{
        QStringLiteral("itens"),
        [this](IBTransaction &transacao, int codPedidos, bool edicao) { gravar(transacao, codPedidos, edicao); },
        [this](IBTransaction &transacao, int codPedidos) { carregar(transacao, codPedidos); }});
}

// ---- list and records

std::vector<ItemPedido> PaginaItens::itens() const
{
    // Rows are read from top to bottom, so the order on screen is the order handed to the save.
    std::vector<ItemPedido> lista;
    lista.reserve(size_t(sListView1->topLevelItemCount()));
    for (int i = 0; i < sListView1->topLevelItemCount(); ++i)
        lista.push_back(itemDaLinha(sListView1->topLevelItem(i)));
    return lista;
}

// The place must lie between 0 and the number of rows, the latter meaning the end; Qt does not
// insert at an index outside that range. Callers limit a remembered place with std::min for this
// reason. The totals are not touched, so the caller recomputes them.
void PaginaItens::adicionarItem(const ItemPedido &item, int posicao)
{
    auto *linha = new QTreeWidgetItem(colunasDaLinha(item));
    linha->setData(0, Qt::UserRole, QVariant::fromValue(item));
    sListView1->insertTopLevelItem(posicao, linha);
}

// Replaces the whole list. clear deletes the old rows, so no pointer to one may be kept across
// this call. The new rows are built apart and added in one go, which spares the view an update per
// row.
void PaginaItens::mostrarItens(const std::vector<ItemPedido> &lista)
{
    sListView1->clear();
    QList<QTreeWidgetItem *> linhas;
    linhas.reserve(qsizetype(lista.size()));
    for (const ItemPedido &item : lista) {
        auto *linha = new QTreeWidgetItem(colunasDaLinha(item));
        linha->setData(0, Qt::UserRole, QVariant::fromValue(item));
        linhas << linha;
    }
    sListView1->addTopLevelItems(linhas);
}

// Works inside the caller's transaction and commits nothing itself. The rows are written as they
// stand now, so an item still open in the form for correction is not among them.
void PaginaItens::gravar(IBTransaction &transacao, int codPedidos, bool edicao)
{
    // Only an invoice being edited can have import records of removed products in the database.
    // They go before the items are saved. The list of removed products is left filled, so a save
    // tried again after a failure repeats the deletions; carregar is what empties it.
    if (edicao) {
        for (int produto : std::as_const(m_produtosExcluidos))
            ExcluirImportacoesDoProduto(transacao, codPedidos, produto);
    }
    std::vector<ItemPedido> lista = itens();
    SalvarPedidosItens(transacao, codPedidos, lista);
}

void PaginaItens::carregar(IBTransaction &transacao, int codPedidos)
{
    // Both belong to the invoice shown before. A remaining list of removed products would delete
    // records of this one at its next save, and a remaining original would send the next added
    // item to an old position.
    m_produtosExcluidos.clear();
    m_temOriginal = false;
    // The totals are not recomputed here; the summary fields keep their values until Resumo or
    // CalculodeImposto runs.
    mostrarItens(CarregarPedidosItens(transacao, codPedidos));
}

// ---- summaries

void PaginaItens::resumir(bool rotulos)
{
    // The totals are built anew from all the rows and not adjusted by differences, so this can
    // follow any change of the list and may run twice without harm.
    std::vector<ValoresItem> valores;
    valores.reserve(size_t(sListView1->topLevelItemCount()));
    for (int i = 0; i < sListView1->topLevelItemCount(); ++i)
        valores.push_back(valoresDoItem(itemDaLinha(sListView1->topLevelItem(i))));
    // The invoice's own values that enter its total, as the document counts them.
    ValoresDaNota nota;
    nota.frete = sCurrencyEdit29->value();
    nota.icmsDesonerado = m_icmsDesonerado->value();
    nota.fcpSt = m_fcpSt->value();
    nota.ipiDevolvido = m_ipiDevolvido->value();
    const TotaisNota t = calcularTotais(valores, nota);
    sCurrencyEdit11->setValue(t.valorTotalProdutos);
    sCurrencyEdit8->setValue(t.valorTotalDesconto);
    sCurrencyEdit20->setValue(t.baseIcms);
    sCurrencyEdit18->setValue(t.totalIcms);
    sCurrencyEdit24->setValue(t.baseIcmsSt);
    sCurrencyEdit19->setValue(t.totalIcmsSt);
    sCurrencyEdit31->setValue(t.baseIpi);
    sCurrencyEdit28->setValue(t.totalIpi);
    sCurrencyEdit5->setValue(t.totalPis);
    sCurrencyEdit6->setValue(t.totalCofins);
    sCurrencyEdit7->setValue(t.totalII);
    sCurrencyEdit23->setValue(t.totalTributos);
    sCurrencyEdit48->setValue(t.outrasDespesas);
    sCurrencyEdit12->setValue(t.valorTotalNota);
    // Without this flag the two large total labels keep their earlier text while the summary
    // fields already show the new sums.
    if (rotulos) {
        const QString r = rotuloTotalNota(t.valorTotalNota, QLocale());
        sLabel84->setText(r);
        sLabel85->setText(r);
    }
}

CurrencyEdit *PaginaItens::campoTotal(const QString &nome) const
{
    // A name that is not in the map gives a null pointer, so the caller has to test the result.
    return m_totais.value(nome);
}

Decimal PaginaItens::totalNota() const
{
    // Reads the summary field and computes nothing, so the figure is as recent as the last Resumo
    // or CalculodeImposto.
    return sCurrencyEdit12->value();
}

// Sets the text only; the next CalculodeImposto writes over it.
void PaginaItens::mostrarTotalNota(const QString &rotulo)
{
    for (QLabel *l : {sLabel84, sLabel85})
        l->setText(rotulo);
}

// Runs once an item has entered the list or gone back to it, when the total is complete enough for
// the labels.
void PaginaItens::CalculodeImposto()
{
    resumir(true);
}
// Used after a row leaves the list. While an item is out for correction, the labels so keep the
// total that still included it.
void PaginaItens::Resumo()
{
    resumir(false);
}

// ---- the form

bool PaginaItens::perguntar(const QString &t) const
{
    // No is the preselected answer, and any result other than Yes counts as a refusal, so closing
    // the question changes nothing.
    return dialogs().messageBox(t, QStringLiteral("Atenção!"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                Dialogs::No) == Dialogs::Yes;
}

ItemPedido PaginaItens::lerFormulario() const
{
    ItemPedido i;
    i.referencia = sEdit22->text();
    i.produto = sEdit31->text();
    // The code is taken from the checked form of what was typed. Text that gives no number becomes
    // 0, which preencherFormulario shows again as an empty field.
    i.cfop = Conferencia::cfop(sEdit70->text()).codigo.toInt();
    i.ean = sEdit34->text();
    i.ncm = Conferencia::ncm(sEdit33->text()).codigo;
    i.unidade = sEdit30->text();
    i.quantidade = quantidadeGuardada(Quantidade->value());
    i.valorUnitario = valorUnitarioGuardado(Valor_Produto->value());
    i.valorUnitCom = valorUnitarioGuardado(Valor_unit_com->value());
    i.subtotal = Subtotal->value().rounded(2);
    i.baseIcms = Base_ICMS->value().rounded(2);
    i.aliquotaIcms = aliquotaGuardada(Aliquota_ICMS->value());
    i.valorIcms = Valor_ICMS->value().rounded(2);
    i.baseIpi = Base_IPI->value().rounded(2);
    i.aliquotaIpi = aliquotaGuardada(Aliquota_IPI->value());
    i.valorIpi = Valor_IPI->value().rounded(2);
    i.basePis = Base_PIS->value().rounded(2);
    i.aliquotaPis = aliquotaGuardada(Aliquota_PIS->value());
    i.valorPis = Valor_PIS->value().rounded(2);
    i.baseCofins = Base_COFINS->value().rounded(2);
    i.aliquotaCofins = aliquotaGuardada(Aliquota_COFINS->value());
    i.valorCofins = Valor_COFINS->value().rounded(2);
    i.percDesconto = Perc_Desc->value().rounded(2);
    i.valorDesconto = Valor_Desc->value().rounded(2);
    i.valorTotTrib = Valor_TotTrib->value().rounded(2);
    // The product's code has no field of its own; it travels in CodigoProdutoAtual from the pick,
    // or from the item reopened, to the item read here.
    i.codProduto = CodigoProdutoAtual;
    i.sitIcms = sDBLookupComboBox14->keyValue().toString();
    i.sitIpi = sDBLookupComboBox15->keyValue().toString();
    i.sitPis = sDBLookupComboBox16->keyValue().toString();
    i.sitCofins = sDBLookupComboBox17->keyValue().toString();
    i.origem = sComboBox5->currentIndex();
    i.codEnqIpi = sEdit6->text();
    // With nothing chosen the index is -1. It is stored like that, and preencherFormulario gives
    // it back as no choice.
    i.modalidadeIcms = sComboBox19->currentIndex();
    i.baseII = sCurrencyEdit35->value().rounded(2);
    i.valorII = sCurrencyEdit34->value().rounded(2);
    i.despesaAduaneira = sCurrencyEdit32->value().rounded(2);
    i.valorIof = sCurrencyEdit33->value().rounded(2);
    i.classeEnqIpi = sEdit120->text();
    i.modalidadeIcmsSt = sComboBox24->currentIndex();
    i.reducaoIcmsSt = aliquotaGuardada(sCurrencyEdit36->value());
    i.margemIcmsSt = aliquotaGuardada(sCurrencyEdit37->value());
    i.baseIcmsSt = Base_ICMSST->value().rounded(2);
    i.aliquotaIcmsSt = aliquotaGuardada(Aliquota_ICMSST->value());
    i.valorIcmsSt = Valor_ICMSST->value().rounded(2);
    i.valorOutros = Valor_Outros->value().rounded(2);
    i.cest = Conferencia::cest(sEdit127->text()).codigo;
    return i;
}

void PaginaItens::preencherFormulario(const ItemPedido &i)
{
    sEdit22->setText(i.referencia);
    sEdit31->setText(i.produto);
    sEdit70->setText(i.cfop ? QString::number(i.cfop) : QString());
    sEdit34->setText(i.ean);
    sEdit33->setText(i.ncm);
    sEdit30->setText(i.unidade);
    definirQuantidade(Quantidade, i.quantidade);
    // Pairs each amount field with its member in the item. lerFormulario is the reverse of this,
    // so a field added to one has to be added to the other, and to limparFormulario, or it is lost
    // when an item is corrected.
    const std::pair<CurrencyEdit *, const Decimal *> valores[] = {
        {Valor_Produto, &i.valorUnitario},
        {Valor_unit_com, &i.valorUnitCom},
        {Subtotal, &i.subtotal},
        {Base_ICMS, &i.baseIcms},
        {Aliquota_ICMS, &i.aliquotaIcms},
        {Valor_ICMS, &i.valorIcms},
        {Base_IPI, &i.baseIpi},
        {Aliquota_IPI, &i.aliquotaIpi},
        {Valor_IPI, &i.valorIpi},
        {Base_PIS, &i.basePis},
        {Aliquota_PIS, &i.aliquotaPis},
        {Valor_PIS, &i.valorPis},
        {Base_COFINS, &i.baseCofins},
        {Aliquota_COFINS, &i.aliquotaCofins},
        {Valor_COFINS, &i.valorCofins},
        {Perc_Desc, &i.percDesconto},
        {Valor_Desc, &i.valorDesconto},
        {Valor_TotTrib, &i.valorTotTrib},
        {sCurrencyEdit35, &i.baseII},
        {sCurrencyEdit34, &i.valorII},
        {sCurrencyEdit32, &i.despesaAduaneira},
        {sCurrencyEdit33, &i.valorIof},
        {sCurrencyEdit36, &i.reducaoIcmsSt},
        {sCurrencyEdit37, &i.margemIcmsSt},
        {Base_ICMSST, &i.baseIcmsSt},
        {Aliquota_ICMSST, &i.aliquotaIcmsSt},
        {Valor_ICMSST, &i.valorIcmsSt},
        {Valor_Outros, &i.valorOutros},
    };
    for (const auto &[edit, v] : valores)
        edit->setValue(*v);
    // Rates, and then unit prices, are written a second time with the places they really have.
    // This must come after the loop above, which would otherwise replace their text.
    for (const auto &[edit, v] :
         std::initializer_list<std::pair<CurrencyEdit *, const Decimal *>>{{Aliquota_ICMS, &i.aliquotaIcms},
                                                                           {Aliquota_IPI, &i.aliquotaIpi},
                                                                           {Aliquota_PIS, &i.aliquotaPis},
                                                                           {Aliquota_COFINS, &i.aliquotaCofins},
                                                                           {sCurrencyEdit36, &i.reducaoIcmsSt},
                                                                           {sCurrencyEdit37, &i.margemIcmsSt},
                                                                           {Aliquota_ICMSST, &i.aliquotaIcmsSt}})
        definirTaxa(edit, *v);
    definirPreco(Valor_Produto, i.valorUnitario);
    definirPreco(Valor_unit_com, i.valorUnitCom);
    CodigoProdutoAtual = i.codProduto;
    // The lists of tax situations must be filled before a key is chosen in them. Reloading also
    // puts back the key that was there before, so the item's own keys have to be set afterwards.
    carregarSituacoes();
    // An empty code is passed as an invalid QVariant, the same value limparFormulario uses for no
    // choice, and not as a key that happens to be empty.
    auto chave = [](LookupComboBox *l, const QString &k) { l->setKeyValue(k.isEmpty() ? QVariant() : QVariant(k)); };
    chave(sDBLookupComboBox14, i.sitIcms);
    chave(sDBLookupComboBox15, i.sitIpi);
    chave(sDBLookupComboBox16, i.sitPis);
    chave(sDBLookupComboBox17, i.sitCofins);
    sComboBox5->setCurrentIndex(i.origem);
    sEdit6->setText(i.codEnqIpi);
    sEdit120->setText(i.classeEnqIpi);
    sComboBox19->setCurrentIndex(i.modalidadeIcms);
    sComboBox24->setCurrentIndex(i.modalidadeIcmsSt);
    sEdit127->setText(i.cest);
}

// Must run before preencherFormulario and after the item has been read, since it also forgets the
// product's code and the marks on required fields.
void PaginaItens::limparFormulario()
{
    // Nothing of one item may carry into the next.
    m_buscas->esconder();
    for (QLineEdit *e : {sEdit22, sEdit31, sEdit34, sEdit33, sEdit127, sEdit30, sEdit70, sEdit6, sEdit120})
        e->clear();
    for (CurrencyEdit *e :
         {Quantidade,      Valor_Produto,   Valor_unit_com,  Subtotal,        Valor_Desc,      Perc_Desc,
          Valor_Outros,    Valor_TotTrib,   Base_ICMS,       Aliquota_ICMS,   Valor_ICMS,      Base_IPI,
          Aliquota_IPI,    Valor_IPI,       Base_PIS,        Aliquota_PIS,    Valor_PIS,       Base_COFINS,
          Aliquota_COFINS, Valor_COFINS,    sCurrencyEdit35, sCurrencyEdit34, sCurrencyEdit32, sCurrencyEdit33,
          sCurrencyEdit36, sCurrencyEdit37, Base_ICMSST,     Aliquota_ICMSST, Valor_ICMSST})
        e->setValue(Decimal());
    for (QComboBox *c : {sComboBox5, sComboBox19, sComboBox24})
        c->setCurrentIndex(-1);
    for (LookupComboBox *l : {sDBLookupComboBox14, sDBLookupComboBox15, sDBLookupComboBox16, sDBLookupComboBox17})
        l->setKeyValue(QVariant());
    for (QLabel *l : std::as_const(m_rotulosObrigatorios))
        CamposPreenchidos(l);
    // With the code at 0, sButton1Click refuses to add anything until a product is picked.
    CodigoProdutoAtual = 0;
    // The values open again with the next product picked.
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit34, sEdit33, sEdit30, Quantidade, Valor_Produto, Valor_Desc,
                                                       Perc_Desc, Valor_TotTrib})
        w->setEnabled(false);
    // Comes after the keys are emptied, so the ICMS fields and the ST group follow the state
    // without a situation and not the one of the item just closed.
    aplicarSituacaoIcms();
}

// Undoes the closing done by limparFormulario. It is needed when a product is picked and also for
// a reopened item, whose product is already known.
void PaginaItens::abrirValores()
{
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit34, sEdit33, sEdit30, sEdit127, Quantidade, Valor_Produto,
                                                       Valor_Desc, Perc_Desc, Valor_TotTrib})
        w->setEnabled(true);
}

// Copies the product's data over what the form holds. CodigoProdutoAtual is not set here, and the
// item is refused while it is 0, so the pick has to set it as well.
void PaginaItens::mostrarProduto(const Produto &p)
{
    sEdit31->setText(p.NOME);
    sEdit22->setText(p.REFERENCIA);
    sEdit34->setText(p.EAN);
    sEdit33->setText(p.NCM);
    sEdit30->setText(p.APR_UND);
    Valor_Produto->setText(p.PRC_VENDA);
    Aliquota_ICMS->setText(p.ALIQUOTA_ICMS);
    Aliquota_COFINS->setText(p.ALIQUOTA_COFINS);
    sEdit127->setText(p.CEST);
    abrirValores();
    // A quantity already typed gives the new price its subtotal at once.
    if (!Quantidade->value().isZero())
        Calcula_TotalItem(Valor_Produto);
}

void PaginaItens::modoLista()
{
    QTabWidget *p7 = m_nfe->sPageControl7;
    // The list's tab is shown before the form's tab is hidden, so the tab widget always has a tab
    // to stand on.
    p7->setTabVisible(0, true);
    p7->setTabVisible(1, false);
    p7->setTabVisible(2, true);
    p7->setCurrentIndex(0);
}

// The form's tab is shown and made current before the other two are hidden; hiding the current tab
// would make Qt choose another by itself. With the list hidden, no second row can be opened while
// one item is in the form.
void PaginaItens::modoFormulario()
{
    QTabWidget *p7 = m_nfe->sPageControl7;
    p7->setTabVisible(1, true);
    p7->setCurrentIndex(1);
    p7->setTabVisible(0, false);
    p7->setTabVisible(2, false);
}

void PaginaItens::aplicarSituacaoIcms()
{
    // The ST fields show for the situations whose group carries them; the
    // ICMS of the operation closes for those that have none.
    const QString situacao = sDBLookupComboBox14->keyValue().toString();
    sGroupBox40->setVisible(pedeIcmsSt(situacao));
    const bool proprio = !semIcmsProprio(situacao);
    // Two conditions open these fields: the situation has ICMS of its own, and the situation list
    // itself is enabled. Only the access changes; amounts already in the fields stay as they are.
    for (QWidget *w : std::initializer_list<QWidget *>{sComboBox19, Base_ICMS, Aliquota_ICMS, Valor_ICMS})
        w->setEnabled(proprio && sDBLookupComboBox14->isEnabled());
}

void PaginaItens::carregarSituacao(LookupComboBox *lookup, IBQuery &consulta, const QString &sql)
{
    // Without a transaction the query cannot run, so the list keeps the entries it has.
    if (!consulta.Transaction())
        return;
    // Emptying the list loses the choice, so the key is kept aside and set again once the new
    // entries are in.
    const QVariant chave = lookup->keyValue();
    consulta.Close();
    consulta.setSQL(sql);
    consulta.Open();
    lookup->clear();
    for (; !consulta.Eof(); consulta.Next())
        lookup->addItem(consulta.FieldByName(u"DESCRICAO").AsString(), consulta.FieldByName(u"COD_ST").AsString());
    // The loop leaves the query at its end; this puts it back on the first row for whoever reads
    // it next.
    consulta.First();
    lookup->setKeyValue(chave);
}

void PaginaItens::carregarSituacoesIcms()
{
    // The issuer's regime list holds the CRT at its index.
    const PaginaCabecalho *cabecalho = m_janela->paginaCabecalho();
    // Without a header page the list falls back to the situations outside the Simples Nacional.
    const bool csosn = cabecalho && regimeUsaCsosn(cabecalho->regimeTributario());
    carregarSituacao(sDBLookupComboBox14, m_consultas.qrySit_Trib_ICMS,
                     QStringLiteral("Select * from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1\n"
                                    "and SIMPLES_NACIONAL = %1 order by COD_ST")
                         .arg(csosn ? 1 : 0));
    aplicarSituacaoIcms();
}

// Runs each time the form opens, for a new item or a reopened one, so a change of the issuer's
// regime in the header reaches the next item without further steps.
void PaginaItens::carregarSituacoes()
{
    ConsultasJanela &c = m_consultas;
    carregarSituacoesIcms();
    carregarSituacao(sDBLookupComboBox15, c.qrySit_Trib_IPI,
                     QStringLiteral("Select * from SITUACAO_TRIBUTARIA where IPI = 1 and ENABLED = 1 order by COD_ST"));
    carregarSituacao(sDBLookupComboBox16, c.qrySit_Trib_PIS,
                     QStringLiteral("Select * from SITUACAO_TRIBUTARIA where PIS = 1 and ENABLED = 1 order by COD_ST"));
    carregarSituacao(sDBLookupComboBox17, c.qrySIT_Trib_COFINS,
                     QStringLiteral("Select * from SITUACAO_TRIBUTARIA where COFINS = 1 and ENABLED = 1 order by "
                                    "COD_ST"));
}

bool PaginaItens::TodosCamposPreenchidosProdutos()
{
    // Marks left by an earlier try are removed first, so that only the fields missing now stay
    // marked.
    for (QLabel *l : std::as_const(m_rotulosObrigatorios))
        CamposPreenchidos(l);
    // Tied to m_rotulosObrigatorios by position alone: entry 5 here, the quantity, marks label 5
    // there. A required field has to be added at the same place in both. A quantity or price of
    // zero counts as not filled in.
    const bool faltando[] = {
        sEdit22->text().isEmpty(),       sEdit31->text().isEmpty(),      sEdit33->text().isEmpty(),
        sEdit30->text().isEmpty(),       sEdit70->text().isEmpty(),      Quantidade->value().isZero(),
        Valor_Produto->value().isZero(), sComboBox5->currentIndex() < 0, sDBLookupComboBox14->isNull(),
        sDBLookupComboBox16->isNull(),   sDBLookupComboBox17->isNull(),
    };
    // Labels in the order they were made: reference, description, NCM, unit,
    // CFOP, quantity, unit price, origin, ICMS, PIS, COFINS.
    bool algum = false;
    // Does not stop at the first gap: all the missing fields are marked and a single message
    // follows. The double bound ends the loop at the shorter of the two lists.
    for (int i = 0; i < m_rotulosObrigatorios.size() && i < int(std::size(faltando)); ++i) {
        if (faltando[i]) {
            CamposNaoPreenchidos(m_rotulosObrigatorios[i]);
            algum = true;
        }
    }
    if (algum)
        dialogs().messageBox(
            QString::fromUtf8("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento dos "
                              "campos em vermelho, os campos de Cliente e a aba de Pagamento e então "
                              "tente novamente..."),
            QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
    return !algum;
}

// ---- commands

void PaginaItens::sButton9Click()
{
    // Clears the editing state first, so that sButton1Click puts the item at the end. The form is
    // emptied before the situations load, because the reload would otherwise carry over the keys
    // of the item before.
    m_janela->definirEditandoItem(false);
    m_temOriginal = false;
    limparFormulario();
    carregarSituacoes();
    modoFormulario();
    m_nfe->sPageControl9->setCurrentIndex(0);
    m_nfe->sPageControl10->setCurrentIndex(0);
    sEdit22->setFocus();
}

// Checks, then adds. Each refusal returns before the list is touched and leaves the form as typed,
// and sButton10Click relies on this: it learns of a refusal from the unchanged number of rows.
void PaginaItens::sButton1Click()
{
    if (CodigoProdutoAtual <= 0) {
        dialogs().showMessage(QString::fromUtf8("Escolha o produto na lista: digite a Referência ou a Descrição e "
                                                "escolha-o com Enter ou duplo clique."));
        return;
    }
    // A product may stand in the list once. An item under correction does not collide with itself,
    // because its row was deleted when it was opened.
    for (int i = 0; i < sListView1->topLevelItemCount(); ++i) {
        if (itemDaLinha(sListView1->topLevelItem(i)).codProduto == CodigoProdutoAtual) {
            dialogs().showMessage(QString::fromUtf8("Produto já adicionado."));
            return;
        }
    }
    if (!TodosCamposPreenchidosProdutos())
        return;
    // An amount that cannot be read is never taken as 0.
    for (const CurrencyEdit *e : m_nfe->sPageControl9->findChildren<CurrencyEdit *>()) {
        if (!e->legivel()) {
            dialogs().messageBox(QStringLiteral("O valor de \"%1\" não é um número: \"%2\". Digite-o como 1.250,00.")
                                     .arg(rotuloDoValor(e), e->text().trimmed()),
                                 QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
            return;
        }
    }
    // The codes are checked as typed, before lerFormulario reduces them to the form they are kept
    // in.
    if (const QString problema = Conferencia::codigosDoItem(sEdit33->text(), sEdit127->text(), sEdit70->text());
        !problema.isEmpty()) {
        dialogs().messageBox(problema, QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        return;
    }
    const ItemPedido item = lerFormulario();
    // What the document could not carry is refused now, not when the invoice takes its number.
    if (const std::vector<ProblemaItem> problemas = ConferirItemNota(item); !problemas.empty()) {
        dialogs().messageBox(QStringLiteral("O item não foi adicionado:\n") + TextoProblemas(problemas),
                             QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        return;
    }
    m_nfe->sPageControl5->setCurrentIndex(0);
    // Items stay in the order they were entered: a new one goes to the end,
    // one taken out for correction back to its place.
    const int total = sListView1->topLevelItemCount();
    // With five items, opening the third leaves four rows, and min(2, 4) puts it back at index 2.
    // Opening the last gives min(4, 4), which is the end. The limit also covers a list that has
    // become shorter in the meantime.
    const int posicao = m_temOriginal ? std::min(m_posicaoOriginal, total) : total;
    adicionarItem(item, posicao);
    sListView1->setCurrentItem(sListView1->topLevelItem(posicao));
    sListView1->scrollToItem(sListView1->topLevelItem(posicao));

    if (PaginaCabecalho *cabecalho = m_janela->paginaCabecalho()) {
        // Becomes true when some row has a CFOP other than that of the item just added. Rows with
        // 5102 and 5102 leave it false and the nature may be shown; 5102 and 5405 make it true and
        // the nature is emptied.
        bool outroCfop = false;
        for (int i = 0; i < sListView1->topLevelItemCount(); ++i)
            outroCfop = outroCfop || itemDaLinha(sListView1->topLevelItem(i)).cfop != item.cfop;
        // The nature follows the picked CFOP only while it is the item's own.
        if (sListView1->topLevelItemCount() > 1 && outroCfop)
            cabecalho->mostrarNaturezaOperacao(QString());
        else if (!m_janela->naturezaOperacaoCfop().isEmpty() && item.cfop == m_cfopEscolhido)
            cabecalho->mostrarNaturezaOperacao(m_janela->naturezaOperacaoCfop());
    }
    // Has to follow the insertion, since the totals are read from the rows.
    CalculodeImposto();
    m_janela->definirEditandoItem(false);
    m_temOriginal = false;
    limparFormulario();
    modoLista();
    // The next item starts from "Incluir".
    sButton9->setFocus();
}

// Leaves the form. A new item not yet added is dropped, while one under correction must end up in
// the list again, either with its changes or as it was.
void PaginaItens::sButton10Click()
{
    if (m_janela->editandoItem()) {
        // The item goes back with what the form now holds; a form that no
        // longer passes its check gives the item back as it was.
        const int antes = sListView1->topLevelItemCount();
        // Copied before the call because sButton1Click resets m_temOriginal when it succeeds.
        const bool original = m_temOriginal;
        const ItemPedido guardado = m_original;
        const int posicao = m_posicaoOriginal;
        sButton1Click();
        // Of five items, four remain while one is being corrected. If sButton1Click accepts it
        // there are five again; if it refuses, the count is still four and the kept original goes
        // back to its place.
        if (sListView1->topLevelItemCount() == antes && original) {
            adicionarItem(guardado, std::min(posicao, sListView1->topLevelItemCount()));
            // sButton1Click returned before its own calculation, so the totals still lack the item
            // put back here.
            CalculodeImposto();
        }
        m_janela->definirEditandoItem(false);
        m_temOriginal = false;
    }
    modoLista();
    limparFormulario();
    sButton9->setFocus();
}

void PaginaItens::sListView1DblClick()
{
    QTreeWidgetItem *linha = sListView1->currentItem();
    // A row can be current without being selected, so both are required before anything is done to
    // it.
    if (!linha || sListView1->topLevelItemCount() == 0 || !linha->isSelected())
        return;
    if (!perguntar(QStringLiteral("Deseja alterar as informações deste item de (Referência %1) ?").arg(linha->text(0))))
        return;
    // Filling the form starts no search: the searches follow only what the user types.
    limparFormulario();
    modoFormulario();
    // The item opens as a new one does: on the product's data and the ICMS page.
    m_nfe->sPageControl9->setCurrentIndex(0);
    m_nfe->sPageControl10->setCurrentIndex(0);
    // Item and position are taken while the row still exists; after the delete below neither could
    // be read from the list.
    m_original = itemDaLinha(linha);
    m_posicaoOriginal = sListView1->indexOfTopLevelItem(linha);
    m_temOriginal = true;
    preencherFormulario(m_original);
    // Deleting the row takes it out of the tree. From here the item lives only in the form and in
    // m_original, so any way out of the form has to put it back or give it up on purpose.
    delete linha;
    m_janela->definirEditandoItem(true);
    // Needed a second time: preencherFormulario loads the lists, and with them applies the
    // situation, before it has set the item's own ICMS key.
    aplicarSituacaoIcms();
    // The summary now leaves out the item being corrected, until it returns to the list.
    Resumo();
    // limparFormulario closed these fields, and no product is picked for a reopened item that
    // would open them.
    abrirValores();
    sEdit22->setFocus();
}

void PaginaItens::E1Click()
{
    QTreeWidgetItem *linha = sListView1->currentItem();
    if (linha && linha->isSelected() && sListView1->topLevelItemCount() > 0 &&
        perguntar(QStringLiteral("Deseja Remover o Produto (Referência %1) ? Ao fazer isso todas as adições serão "
                                 "deletadas também.")
                      .arg(linha->text(0)))) {
        // The code is read before the row is deleted. gravar uses it to remove the product's
        // import records when an existing invoice is saved; until then the database is unchanged.
        m_produtosExcluidos << itemDaLinha(linha).codProduto;
        delete linha;
    }
    // Also runs when the answer was no, which only repeats the same sums.
    Resumo();
}

void PaginaItens::excluirComTecla()
{
    QTreeWidgetItem *linha = sListView1->currentItem();
    if (linha && linha->isSelected() && sListView1->topLevelItemCount() > 0 &&
        perguntar(QStringLiteral("Deseja Remover o Produto (Referência %1) ?").arg(linha->text(0))))
        delete linha;
    Resumo();
}

// Gives nothing back to the list, unlike sButton10Click: an item out for correction is gone from
// the rows afterwards. Call it only where the list is dropped or loaded again too.
void PaginaItens::descartarFormulario()
{
    m_janela->definirEditandoItem(false);
    m_temOriginal = false;
    limparFormulario();
    modoLista();
}

// Recomputes the item after one field changed. The form is copied into a FormularioItem,
// calcularItem works on it knowing which field was changed, and the results go back to the fields.
// The argument is the changed widget, since the same amounts lead to different results depending
// on whether, say, the discount or its percentage was typed.
void PaginaItens::Calcula_TotalItem(QWidget *campo)
{
    // A label in red keeps its style here; any other colour is taken off, so that the blue set at
    // the end stands only for a subtotal that is not zero.
    if (m_rotuloSubtotal && m_rotuloSubtotal->palette().color(QPalette::WindowText) != Qt::red)
        m_rotuloSubtotal->setStyleSheet(QString());
    FormularioItem f;
    f.valorUnitario = Valor_Produto->value();
    // Enters with the precision it is saved with, so the subtotal matches the quantity that
    // lerFormulario will store.
    f.quantidade = quantidadeGuardada(Quantidade->value());
    f.subtotal = Subtotal->value();
    f.valorDesconto = Valor_Desc->value();
    f.percDesconto = Perc_Desc->value();
    f.valorUnitCom = Valor_unit_com->value();
    // Uses the same test that closes the ICMS fields in aplicarSituacaoIcms, so the calculation
    // and the form agree on when the operation has no ICMS of its own.
    f.situacao202 = semIcmsProprio(sDBLookupComboBox14->keyValue().toString());
    f.baseIcms = Base_ICMS->value();
    f.aliquotaIcms = Aliquota_ICMS->value();
    f.valorIcms = Valor_ICMS->value();
    f.baseIpi = Base_IPI->value();
    f.aliquotaIpi = Aliquota_IPI->value();
    f.valorIpi = Valor_IPI->value();
    f.basePis = Base_PIS->value();
    f.aliquotaPis = Aliquota_PIS->value();
    f.valorPis = Valor_PIS->value();
    f.baseCofins = Base_COFINS->value();
    f.aliquotaCofins = Aliquota_COFINS->value();
    f.valorCofins = Valor_COFINS->value();
    const std::pair<QWidget *, Campo> campos[] = {
        {Valor_Produto, Campo::ValorUnitario},
        {Quantidade, Campo::Quantidade},
        {Perc_Desc, Campo::PercDesconto},
        {Valor_Desc, Campo::ValorDesconto},
        {Base_ICMS, Campo::BaseIcms},
        {Valor_ICMS, Campo::ValorIcms},
        {Aliquota_ICMS, Campo::AliquotaIcms},
        {Base_IPI, Campo::BaseIpi},
        {Aliquota_IPI, Campo::AliquotaIpi},
        {Valor_IPI, Campo::ValorIpi},
        {Base_PIS, Campo::BasePis},
        {Aliquota_PIS, Campo::AliquotaPis},
        {Valor_PIS, Campo::ValorPis},
        {Base_COFINS, Campo::BaseCofins},
        {Aliquota_COFINS, Campo::AliquotaCofins},
        {Valor_COFINS, Campo::ValorCofins},
    };
    // A widget that is not in the table, such as Subtotal or Valor_unit_com, stays Campo::Outro.
    Campo c = Campo::Outro;
    for (const auto &[w, campoLido] : campos) {
        if (w == campo)
            c = campoLido;
    }
    // These point into f and so show the new bases after calcularItem, while basesAntes holds
    // copies of the old ones. Both have to be set up before the call.
    const std::pair<CurrencyEdit *, const Decimal *> bases[] = {
        {Base_ICMS, &f.baseIcms}, {Base_IPI, &f.baseIpi}, {Base_PIS, &f.basePis}, {Base_COFINS, &f.baseCofins}};
    const Decimal basesAntes[] = {f.baseIcms, f.baseIpi, f.basePis, f.baseCofins};
    // Changes f in place and returns a warning, empty when there is none, which is shown last,
    // once the fields hold the new values. A quantity that cannot be read keeps its typed text
    // below, so the user still sees what to correct.
    const QString aviso = calcularItem(f, c);
    // The quantity shows the decimals it is kept with.
    if (c == Campo::Quantidade && Quantidade->legivel() && !Quantidade->text().trimmed().isEmpty())
        definirQuantidade(Quantidade, f.quantidade);
    // Bases that followed a corrected quantity or price.
    for (size_t k = 0; k < std::size(bases); ++k) {
        // A base is written only when the calculation changed it: one that went from 100.00 to
        // 200.00 is replaced, and an unchanged one keeps the text the user gave it.
        if (*bases[k].second != basesAntes[k])
            bases[k].first->setValue(*bases[k].second);
    }
    Valor_Desc->setValue(f.valorDesconto);
    Perc_Desc->setValue(f.percDesconto);
    definirPreco(Valor_unit_com, f.valorUnitCom);
    Subtotal->setValue(f.subtotal);
    definirTaxa(Aliquota_ICMS, f.aliquotaIcms);
    Valor_ICMS->setValue(f.valorIcms);
    definirTaxa(Aliquota_IPI, f.aliquotaIpi);
    Valor_IPI->setValue(f.valorIpi);
    definirTaxa(Aliquota_PIS, f.aliquotaPis);
    Valor_PIS->setValue(f.valorPis);
    definirTaxa(Aliquota_COFINS, f.aliquotaCofins);
    Valor_COFINS->setValue(f.valorCofins);
    if (m_rotuloSubtotal && !f.subtotal.isZero())
        m_rotuloSubtotal->setStyleSheet(QStringLiteral("color: blue;"));
    if (!aviso.isEmpty())
        dialogs().showMessage(aviso);
}

// Takes the Delete key from the list and passes everything else on. It sees only objects on which
// this filter was installed.
bool PaginaItens::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (objeto == sListView1 && tecla == Qt::Key_Delete) {
            protegido([this] { excluirComTecla(); });
            // Returning true ends the key here, so the tree does not handle it as well.
            return true;
        }
    }
    return QObject::eventFilter(objeto, evento);
}
