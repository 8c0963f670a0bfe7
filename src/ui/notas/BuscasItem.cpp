/*
 * Turns typing in the product and CFOP edits into searches, shows the rows found in a list under
 * the edit and passes the picked row on by signal. A keystroke reaches a Change handler, which
 * runs a search; the search loads a ListaResultados and shows it only while the products sub-page
 * is in front. A pick comes back from the list, is read from its current row and ends in
 * produtoEscolhido or cfopEscolhido. The two product edits share one list and one key,
 * CodigoProdutoAtual, so typing in either drops what the other had set.
 */
#include "ui/notas/BuscasItem.h"

#include "core/cadastros/Produto.h"
#include "core/notas/PesquisasNota.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/PaginaNFe.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

// "Dados Produtos" among the invoice pages.
constexpr int SubPaginaProdutos = 3;
constexpr int LarguraProdutos = 544;
constexpr int LarguraCfop = 800;

} // namespace

BuscasItem::BuscasItem(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas, QLineEdit *edit70)
    : QObject(janela), m_janela(janela), m_nfe(nfe), m_consultas(consultas), sEdit22(nfe->sEdit22),
      sEdit31(nfe->sEdit31), sEdit70(edit70)
{
    // Both lists are built on the parent of sEdit22, so that edit must already have its parent
    // when this constructor runs.
    QWidget *pagina = sEdit22->parentWidget();
    listaProdutos = new ListaResultados(
        pagina, NomesPaginaItens::buscas::Produtos, NomesPaginaItens::buscas::GradeProdutos, QStringLiteral("Produtos"),
        {{"REFERENCIA", QStringLiteral("Referência"), 150}, {"NOME", QStringLiteral("Produto"), 0}}, "COD_PRODUTOS");
    listaCfop = new ListaResultados(
        pagina, NomesPaginaItens::buscas::Cfop, NomesPaginaItens::buscas::GradeCfop, QStringLiteral("CFOP"),
        {{"COD_CFOP_CODIGO", QStringLiteral("Código"), 100}, {"DESC_OPERACAO", QStringLiteral("Operação"), 0}},
        "COD_CFOP_CODIGO");

    // Only what the user types searches; the form's own fills and clearings do not.
    connect(sEdit22, &QLineEdit::textEdited, this, [this] { protegido([this] { sEdit22Change(); }); });
    connect(sEdit31, &QLineEdit::textEdited, this, [this] { protegido([this] { sEdit31Change(); }); });
    connect(sEdit70, &QLineEdit::textEdited, this, [this] { protegido([this] { sEdit70Change(); }); });
    // The filter sees a key press before the edit does, which is what lets Enter, Up and Down go
    // to a list instead.
    for (QLineEdit *e : {sEdit22, sEdit31, sEdit70})
        e->installEventFilter(this);
    connect(listaProdutos, &ListaResultados::escolhida, this, [this] { protegido([this] { DBGrid6DblClick(); }); });
    connect(listaCfop, &ListaResultados::escolhida, this, [this] { protegido([this] { DBGrid8DblClick(); }); });
    connect(listaProdutos, &ListaResultados::cancelada, this, [this] { listaProdutos->desistirPara(sEdit31); });
    // Searched again as the user left it, without undoing a pick (see buscarProduto).
    listaProdutos->aoReabrir([this] {
        // The searches are called directly: going through buscarProduto would zero
        // CodigoProdutoAtual and clear the other edit. If the form has filled both edits, the
        // reference is the one searched.
        protegido([this] {
            if (!ligadas())
                return;
            if (!sEdit22->text().isEmpty())
                PesquisaProdutoReferenciaNFE();
            else if (!sEdit31->text().isEmpty())
                PesquisaProdutoNFE();
            else
                listaProdutos->esconder();
        });
    });
    connect(listaCfop, &ListaResultados::cancelada, this, [this] { listaCfop->desistirPara(sEdit70); });
}

// Asked by the typing and key handlers, and again by the delayed callbacks, because the answer can
// change between a search and its result.
bool BuscasItem::ligadas() const
{
    return m_janela->buscasNotaLigadas();
}

bool BuscasItem::naPaginaDeProdutos() const
{
    // Both the window's page and the invoice sub-page must match. A search that ends after the
    // user has moved elsewhere still loads its list but leaves it hidden.
    return m_janela->paginaAtual() == TForm2::PaginaNFe_ && m_nfe->indiceSubPagina() == SubPaginaProdutos;
}

void BuscasItem::posicionarProdutos()
{
    // With the focus in neither product edit the list goes under sEdit22. An edit 24 high gives a
    // vertical offset of 26, a gap of 2.
    QLineEdit *edit = sEdit31->hasFocus() ? sEdit31 : sEdit22;
    listaProdutos->posicionar(edit, LarguraProdutos, 0, edit->height() + 2);
}

// The horizontal offset is negative when the edit is narrower than the list: an edit 80 wide gives
// 80 - 800 = -720, which lines up the right edges of both.
void BuscasItem::posicionarCfop()
{
    // Wide enough for the operation's description, its right part under the edit.
    listaCfop->posicionar(sEdit70, LarguraCfop, sEdit70->width() - LarguraCfop, sEdit70->height() + 2);
}

// ---- searches

void BuscasItem::PesquisaProdutoReferenciaNFE()
{
    listaProdutos->soltar();
    // Until the names are held the list waits; the search runs again then, if the text is still the same.
    const QString texto = sEdit22->text();
    // The callback carries the text it was started for. If "AB" was searched and the edit now
    // reads "ABC", the callback for "AB" does nothing, so a late answer cannot replace a newer
    // one.
    const ResultadoBusca r = m_consultas.buscas->produtosPorReferencia.pesquisar(texto, QString(), [this, texto] {
        if (sEdit22->text() == texto && ligadas())
            protegido([&] { PesquisaProdutoReferenciaNFE(); });
    });
    listaProdutos->carregar(r);
    // A reference without a match hides the list, unlike the description search below.
    if (!r.vazio() && naPaginaDeProdutos())
        listaProdutos->mostrar();
    else
        listaProdutos->esconder();
}

void BuscasItem::PesquisaProdutoNFE()
{
    ConsultasJanela &c = m_consultas;
    listaProdutos->soltar();
    const QString texto = sEdit31->text();
    const ResultadoBusca r = c.buscas->produtosPorNome.pesquisar(texto, QString(), [this, texto] {
        if (sEdit31->text() == texto && ligadas())
            protegido([&] { PesquisaProdutoNFE(); });
    });
    listaProdutos->carregar(r);
    // While the rows are pending, an empty list would wrongly tell the user that no such product
    // exists, so it stays hidden until the callback searches again.
    if (r.pendente()) {
        listaProdutos->esconder();
        return;
    }
    // A description that matches nothing still shows the (empty) list, so the
    // user sees that the register has no such product.
    const bool registroTemProdutos = !r.vazio() || (c.qryProNfe.Active() && !c.qryProNfe.IsEmpty());
    // An empty result is shown only if qryProNfe is open and has rows; otherwise the list is
    // hidden.
    if (registroTemProdutos && naPaginaDeProdutos())
        listaProdutos->mostrar();
    else
        listaProdutos->esconder();
}

void BuscasItem::PesquisaProdutoCFOP()
{
    // This search runs at once on qryCFOP, so there is no pending state and no callback.
    IBQuery &q = m_consultas.qryCFOP;
    listaCfop->soltar();
    // The code is searched as digits: "5.10" finds 5101 to 5109 as "510" does.
    Notas::PesquisaProdutoCFOP(q, QString(sEdit70->text()).remove(QLatin1Char('.')));
    listaCfop->carregar(q);
    if (!q.IsEmpty() && naPaginaDeProdutos())
        listaCfop->mostrar();
    else
        listaCfop->esconder();
}

// ---- typing

void BuscasItem::buscarProduto(QLineEdit *edit, QLineEdit *outro, bool porReferencia)
{
    // With the searches off nothing is touched: the picked key and the other edit keep their
    // values.
    if (!ligadas())
        return;
    // What was picked no longer stands once the user types over it.
    CodigoProdutoAtual = 0;
    // Reference and description name one product: typing one clears the other.
    outro->clear();
    // Clearing outro raises textChanged but not textEdited, so its own handler does not run and
    // start a second search.
    if (edit->text().isEmpty()) {
        listaProdutos->esconder();
        listaProdutos->soltar();
        edit->setFocus();
    } else if (porReferencia) {
        PesquisaProdutoReferenciaNFE();
    } else {
        PesquisaProdutoNFE();
    }
    posicionarProdutos();
}

void BuscasItem::sEdit22Change()
{
    buscarProduto(sEdit22, sEdit31, true);
}

void BuscasItem::sEdit31Change()
{
    buscarProduto(sEdit31, sEdit22, false);
}

void BuscasItem::sEdit70Change()
{
    // No stored key is reset and no other edit is cleared here, unlike in buscarProduto.
    if (!ligadas())
        return;
    if (sEdit70->text().isEmpty()) {
        listaCfop->esconder();
        listaCfop->soltar();
        sEdit70->setFocus();
    } else {
        PesquisaProdutoCFOP();
    }
    posicionarCfop();
}

bool BuscasItem::teclaDeBusca(QObject *edit, int tecla)
{
    // True means the list used the key and the edit must not get it; false lets the key go on.
    if (!ligadas() || !ListaResultados::teclaDaLista(tecla))
        return false;
    // Nothing to pick or move into: the key keeps its ordinary meaning (Enter moves on).
    if (edit == sEdit70) {
        posicionarCfop();
        return listaCfop->teclaNoEdit(tecla);
    }
    posicionarProdutos();
    return listaProdutos->teclaNoEdit(tecla);
}

bool BuscasItem::eventFilter(QObject *objeto, QEvent *evento)
{
    if ((objeto == sEdit22 || objeto == sEdit31 || objeto == sEdit70) && evento->type() == QEvent::KeyPress) {
        // Stays false if teclaDeBusca throws before answering, so the key then reaches the edit as
        // usual.
        bool tratado = false;
        protegido([&] { tratado = teclaDeBusca(objeto, static_cast<QKeyEvent *>(evento)->key()); });
        return tratado;
    }
    return QObject::eventFilter(objeto, evento);
}

// ---- picks

void BuscasItem::DBGrid6DblClick()
{
    // Read before the list is hidden and let go, because the key comes from its current row; 0
    // means there is no row to pick.
    const int chave = listaProdutos->chaveAtual();
    if (chave == 0)
        return;
    listaProdutos->esconder();
    listaProdutos->soltar();
    IBQuery &q = m_consultas.qryProdutos;
    LocalizarProduto(q, chave);
    // The product may have been deleted between the search and the pick, so it is looked up again
    // by key.
    if (q.IsEmpty()) {
        dialogs().showMessage(QStringLiteral("O produto escolhido não está mais cadastrado. Pesquise-o novamente."));
        sEdit31->setFocus();
        return;
    }
    // Loaded before the signal, whose receivers count on CodigoProdutoAtual being set. The focus
    // moves last, after directly connected receivers have run.
    const Produto produto = CarregarProdutoFormulario(q);
    emit produtoEscolhido(produto);
    sEdit31->setFocus();
}

void BuscasItem::DBGrid8DblClick()
{
    const int codigo = listaCfop->chaveAtual();
    if (codigo == 0)
        return;
    // Column 1 is DESC_OPERACAO in the order given in the constructor; reordering the columns
    // there changes the text read here.
    const QString descricao = listaCfop->textoAtual(1);
    listaCfop->esconder();
    listaCfop->soltar();
    // setText does not raise textEdited, so writing the picked code starts no new search.
    sEdit70->setText(QString::number(codigo));
    m_janela->definirNaturezaOperacaoCfop(descricao);
    emit cfopEscolhido(codigo, descricao);
    sEdit70->setFocus();
}

void BuscasItem::esconder()
{
    // Only the lists are dealt with; the text in the edits is left to the caller.
    for (ListaResultados *l : {listaProdutos, listaCfop}) {
        l->esconder();
        l->soltar();
    }
}
