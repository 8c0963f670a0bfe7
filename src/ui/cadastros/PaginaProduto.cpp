/*
 * Lets the user find a product by reference or description while browsing, fills the page from the
 * picked row and writes the typed record back as a new or changed product. Typing runs from
 * textChanged through buscaMudou to one of two searches, whose result feeds the floating list; a
 * pick goes through DBGrid5DblClick to mostrar, and a save through lerPagina and the checks in
 * gravar. m_busca decides which edit searches, m_carregando silences both while code fills them,
 * and m_codigo carries the record key from mostrar to the save. The list is released with soltar
 * before qryProdutos is moved or reopened.
 */
#include "ui/cadastros/PaginaProduto.h"

#include "core/startup/ConsultasJanela.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/NomesPaginaProduto.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/Tag.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Cadastros;
using namespace NomesPaginaProduto;

// The page object is a child of the window while its widgets belong to the tab. The window also
// keeps callbacks that capture this, so the page has to live as long as those can be called.
PaginaProduto::PaginaProduto(TForm2 *janela, ConsultasJanela &consultas, QWidget *tab)
    : QObject(janela), sTabProduto(tab), m_janela(janela), m_consultas(consultas)
{
    auto *layout = new QVBoxLayout(tab);
    auto *caixa = new QGroupBox(QStringLiteral("Produto"), tab);
    auto *g = new QGridLayout(caixa);
    sEdit26 = nomear(new QLineEdit(caixa), produto::Referencia, -1);
    sEdit28 = nomear(new QLineEdit(caixa), produto::Descricao, -1);
    // The limit cuts text set by mostrar as well as typed text: a stored description of 130
    // characters shows its first 120, and lerPagina then reads those 120.
    sEdit28->setMaxLength(120);
    sEdit32 = nomear(new QLineEdit(caixa), produto::Ean, 2);
    sEdit29 = nomear(new QLineEdit(caixa), produto::Ncm, 2);
    sCurrencyEdit1 = nomear(new CurrencyEdit(caixa), produto::Icms, 2);
    sCurrencyEdit2 = nomear(new CurrencyEdit(caixa), produto::Ipi, 2);
    sCurrencyEdit3 = nomear(new CurrencyEdit(caixa), produto::Cofins, 2);
    sEdit27 = nomear(new QLineEdit(caixa), produto::Unidade, 2);
    sCurrencyEdit4 = nomear(new CurrencyEdit(caixa), produto::ValorUnitario, 2);
    sEdit126 = nomear(new QLineEdit(caixa), produto::Cest, 2);
    adicionar(g, m_rotulos,
              {.linha = 0, .coluna = 0, .texto = QStringLiteral("Referência"), .campo = sEdit26, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 0,
               .coluna = 1,
               .texto = QStringLiteral("Descrição"),
               .campo = sEdit28,
               .obrigatorio = true,
               .extensao = 2});
    adicionar(g, m_rotulos, {.linha = 1, .coluna = 0, .texto = QStringLiteral("EAN"), .campo = sEdit32});
    adicionar(g, m_rotulos,
              {.linha = 1, .coluna = 1, .texto = QStringLiteral("NCM"), .campo = sEdit29, .obrigatorio = true});
    adicionar(g, m_rotulos, {.linha = 1, .coluna = 2, .texto = QStringLiteral("CEST"), .campo = sEdit126});
    adicionar(g, m_rotulos, {.linha = 2, .coluna = 0, .texto = QStringLiteral("ICMS (%)"), .campo = sCurrencyEdit1});
    adicionar(g, m_rotulos, {.linha = 2, .coluna = 1, .texto = QStringLiteral("IPI (%)"), .campo = sCurrencyEdit2});
    adicionar(g, m_rotulos, {.linha = 2, .coluna = 2, .texto = QStringLiteral("COFINS (%)"), .campo = sCurrencyEdit3});
    adicionar(
        g, m_rotulos,
        {.linha = 3, .coluna = 0, .texto = QStringLiteral("Un. Comercial"), .campo = sEdit27, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 3,
               .coluna = 1,
               .texto = QStringLiteral("Valor Unit. Com."),
               .campo = sCurrencyEdit4,
               .obrigatorio = true});
    layout->addWidget(caixa);
    layout->addWidget(new QLabel(QStringLiteral("Campos com (*) são obrigatórios."), tab));
    layout->addStretch();

    // COD_PRODUTOS is the key column, the value DBGrid5DblClick gets back from chaveAtual to
    // locate the picked product.
    lista = new ListaResultados(
        tab, busca::Painel, busca::Grade, QStringLiteral("Produtos"),
        {{"REFERENCIA", QStringLiteral("Referência"), 150}, {"NOME", QStringLiteral("Produto"), 0}}, "COD_PRODUTOS");

    for (QWidget *w :
         std::initializer_list<QWidget *>{sEdit26, sEdit28, sEdit32, sEdit29, sCurrencyEdit1, sCurrencyEdit2,
                                          sCurrencyEdit3, sEdit27, sCurrencyEdit4, sEdit126})
        Entrada::padrao(w);
    // These start disabled, while the reference and description edits are left out of the loop
    // because they must accept a search as soon as the page opens.
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit32, sEdit29, sCurrencyEdit1, sCurrencyEdit2, sCurrencyEdit3,
                                                       sEdit27, sCurrencyEdit4, sEdit126})
        w->setEnabled(false);

    for (QLineEdit *busca : {sEdit26, sEdit28}) {
        // The pointer is captured by value, since the loop variable is gone by the time the signal
        // fires. The inner lambda may capture by reference because it is used within that call.
        connect(busca, &QLineEdit::textChanged, this, [this, busca] { protegido([&] { buscaMudou(busca); }); });
        busca->installEventFilter(this);
    }
    connect(lista, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid5DblClick(); }); });
    // Searched again by the edit that holds the text (the other one is
    // empty); both emptied meanwhile, the list just hides.
    lista->aoReabrir([this] {
        protegido([&] {
            if (!m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
                return;
            if (!sEdit28->text().isEmpty())
                PesquisaProduto();
            else if (!sEdit26->text().isEmpty())
                PesquisaProdutoReferencia();
            else
                lista->esconder();
        });
    });
    connect(lista, &ListaResultados::cancelada, this, [this] { protegido([&] { DBGrid5Esc(); }); });

    // Both save actions end in gravar and differ just in its flag, so a change to the checks or to
    // the steps after a save reaches new and edited products alike.
    TForm2::AcoesPagina acoes;
    acoes.novo = [this] { NovoProduto(); };
    acoes.salvarNovo = [this] { SalvarProduto(); };
    acoes.salvarEdicao = [this] { EditarProduto(); };
    janela->definirAcoesPagina(TForm2::PaginaProduto, acoes);
}

// ---------------------------------------------------------------- searches and pick

void PaginaProduto::buscaMudou(QLineEdit *edit)
{
    // Four cases leave the list alone: the page is being filled by code, the text changed in the
    // edit that is not searching, the register searches are off, or a record is being added or
    // edited. With m_busca still null, before either edit was entered, nothing searches.
    if (m_carregando || edit != m_busca || !m_janela->buscasCadastroLigadas() ||
        m_janela->modo() != TForm2::Modo::Browse)
        return;
    IBQuery &q = m_consultas.qryProdutos;
    if (!edit->text().isEmpty()) {
        if (edit == sEdit26)
            PesquisaProdutoReferencia();
        else
            PesquisaProduto();
    } else {
        // An emptied search hides the list and releases it before the query goes back to its first
        // row. First is called just on an open query.
        lista->esconder();
        lista->soltar();
        if (q.Active())
            q.First();
        edit->setFocus();
    }
    // Without a search text there is no picked record to rely on, so "Editar" goes off. The field
    // values and m_codigo stay as they were.
    if (edit->text().isEmpty())
        emit estadoComandosAlterado(EstadoBarra{.editar = false});
    lista->posicionar(sEdit26, 900);
    // Each search empties the other edit (whose typing does not search now).
    (edit == sEdit26 ? sEdit28 : sEdit26)->clear();
}

// Also called straight from the list's reopen handler, which skips the m_busca test in buscaMudou.
// Whatever the caller, the old result is released before the new one is loaded.
void PaginaProduto::PesquisaProduto()
{
    lista->soltar();
    // Until the names are held the list waits; the search runs again then, if the text is still the same.
    const QString texto = sEdit28->text();
    const ResultadoBusca r = m_consultas.buscas->produtosPorNome.pesquisar(texto, QString(), [this, texto] {
        if (sEdit28->text() == texto)
            protegido([&] { buscaMudou(sEdit28); });
    });
    lista->carregar(r);
    if (r.pendente())
        lista->esconder();
    // The page is tested because the answer can arrive after the user has moved to another page,
    // where the floating list must not pop up.
    if (!r.vazio() && m_janela->paginaAtual() == TForm2::PaginaProduto)
        lista->mostrar();
}

// Works as PesquisaProduto does, on the reference edit. A late answer re-enters through
// buscaMudou, so its guards apply again: if the user has since pressed "Novo", the mode test drops
// it.
void PaginaProduto::PesquisaProdutoReferencia()
{
    lista->soltar();
    const QString texto = sEdit26->text();
    const ResultadoBusca r = m_consultas.buscas->produtosPorReferencia.pesquisar(texto, QString(), [this, texto] {
        if (sEdit26->text() == texto)
            protegido([&] { buscaMudou(sEdit26); });
    });
    lista->carregar(r);
    if (r.pendente())
        lista->esconder();
    if (!r.vazio() && m_janela->paginaAtual() == TForm2::PaginaProduto)
        lista->mostrar();
}

// Returns true when the key was used up here, which makes eventFilter keep it from the edit.
// Letters, digits and the other keys return false and go on as normal typing.
bool PaginaProduto::buscaKeyDown(int tecla)
{
    if (tecla != Qt::Key_Down && tecla != Qt::Key_Up && tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    // Enter picks the row the shown list highlights.
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && lista->escolherDestacada())
        return true;
    // Reached by the arrows, and by Enter when the list had no highlighted row to pick. The list
    // is placed under the edits, shown, and given the focus, in that order, so the next arrow key
    // moves within the grid.
    lista->posicionar(sEdit26, 900);
    lista->mostrar();
    lista->focarGrade();
    return true;
}

// Sees events of the two search edits before they do. Returning false lets the edit handle the
// event itself; true is returned just for a key that buscaKeyDown consumed.
bool PaginaProduto::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *edit = qobject_cast<QLineEdit *>(objeto);
    if (!edit || (edit != sEdit26 && edit != sEdit28))
        return QObject::eventFilter(objeto, evento);
    // Only while browsing are the two edits searches; in "Novo" and "Editar" they are plain fields.
    if (!m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
        return false;
    // Entering one edit makes its typing search, and the other's not.
    if (evento->type() == QEvent::FocusIn)
        m_busca = edit;
    if (evento->type() == QEvent::KeyPress) {
        // Set here too because a FocusIn received during "Novo" or "Editar" left above without
        // being recorded. Once the page is back to browsing with the cursor still in the edit, its
        // first key makes it the searching one.
        m_busca = edit;
        bool tratado = false;
        protegido([&] { tratado = buscaKeyDown(static_cast<QKeyEvent *>(evento)->key()); });
        return tratado;
    }
    return false;
}

void PaginaProduto::DBGrid5DblClick()
{
    // The key is read before the list is hidden and released, as it comes from the list's current
    // row. Zero means no row to pick, and the page stays as it is.
    const int chave = lista->chaveAtual();
    if (chave == 0)
        return;
    IBQuery &q = m_consultas.qryProdutos;
    lista->esconder();
    lista->soltar();
    LocalizarProduto(q, chave);
    // The product may no longer be found, for example if it was deleted after the list was loaded.
    // The fields then keep their values and "Editar" is not switched on.
    if (q.IsEmpty())
        return;
    mostrar(CarregarProdutoFormulario(q));
    emit estadoComandosAlterado(EstadoBarra{.editar = true});
    sEdit28->setFocus();
}

void PaginaProduto::DBGrid5Esc()
{
    sEdit28->setFocus();
    // Must come before the clear below, or buscaMudou would ignore the resulting textChanged. It
    // is set by hand because setFocus on an edit that already has the focus sends no FocusIn.
    m_busca = sEdit28;
    lista->esconder();
    sEdit28->clear();
}

// ---------------------------------------------------------------- fields

Produto PaginaProduto::lerPagina() const
{
    Produto p;
    // Zero after NovoProduto, otherwise the key of the product last shown by mostrar.
    p.COD_PRODUTOS = m_codigo;
    p.NOME = sEdit28->text();
    p.REFERENCIA = sEdit26->text();
    p.EAN = sEdit32->text();
    p.NCM = sEdit29->text();
    p.APR_UND = sEdit27->text();
    p.PRC_VENDA = sCurrencyEdit4->text();
    p.ALIQUOTA_IPI = sCurrencyEdit2->text();
    p.ALIQUOTA_ICMS = sCurrencyEdit1->text();
    p.ALIQUOTA_COFINS = sCurrencyEdit3->text();
    p.CEST = sEdit126->text();
    return p;
}

void PaginaProduto::mostrar(const Produto &p)
{
    // Without this flag, filling the searching edit would start a search and then clear the other
    // edit, losing half of the record being shown.
    m_carregando = true;
    m_codigo = p.COD_PRODUTOS;
    sEdit28->setText(p.NOME);
    sEdit26->setText(p.REFERENCIA);
    sEdit32->setText(p.EAN);
    sEdit29->setText(p.NCM);
    sEdit27->setText(p.APR_UND);
    sCurrencyEdit4->setText(p.PRC_VENDA);
    sCurrencyEdit1->setText(p.ALIQUOTA_ICMS);
    sCurrencyEdit3->setText(p.ALIQUOTA_COFINS);
    sEdit126->setText(p.CEST);
    sCurrencyEdit2->setText(p.ALIQUOTA_IPI);
    m_carregando = false;
}

// Judges the record rather than the edits, so gravar checks the same values it goes on to write. A
// false result stops the save with the page as typed.
bool PaginaProduto::TodosCamposPreenchidosPro(const Produto &p)
{
    return marcarObrigatorios(m_rotulos, CamposObrigatoriosProduto(), CamposFaltandoProduto(p),
                              QStringLiteral("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento "
                                             "dos campos em negrito e tente novamente..."));
}

// ---------------------------------------------------------------- commands

void PaginaProduto::NovoProduto()
{
    // Silences the two clears, which would otherwise count as an emptied search if the window is
    // still browsing. The key is reset as well, so the new record does not carry that of the
    // product shown before.
    m_carregando = true;
    sEdit26->clear();
    sEdit28->clear();
    m_carregando = false;
    lista->esconder();
    m_codigo = 0;
    sEdit26->setFocus();
}

void PaginaProduto::SalvarProduto()
{
    gravar(true);
}

void PaginaProduto::EditarProduto()
{
    gravar(false);
}

// Checks run from missing fields to field contents to the GTIN, and the first that fails ends the
// save, so one message shows at a time. The record is read once, and both the checks and the write
// use that copy.
void PaginaProduto::gravar(bool novo)
{
    const Produto p = lerPagina();
    if (!TodosCamposPreenchidosPro(p))
        return;
    if (const QString problema = ConferirProduto(p); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    if (const QString problema = ConferirGtinProduto(p); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    // A transaction of its own, as the invoices: a refused statement is shown
    // by the deferred save, wrote nothing and keeps the page as typed.
    if (!m_janela->GravarComTSalvaNota(NumeroAleatorio(9999) / 2, [&] {
            if (novo)
                GravarNovoProduto(conexao(m_consultas.qryProdutos), p);
            else
                GravarAlteracaoProduto(conexao(m_consultas.qryProdutos), p);
        }))
        return;
    // Reached just after a successful save. From here on the two edits are searches again instead
    // of plain fields.
    m_janela->definirModo(TForm2::Modo::Browse);
    IBQuery &q = m_consultas.qryProdutos;
    if (q.Active()) {
        // Closing and opening again makes the query read the saved row. The list lets go first,
        // and a query that was not open stays closed.
        lista->soltar();
        q.Close();
        q.Open();
    }
    m_janela->Habilita();
    m_janela->ControlarComponentesDeUmTab(sTabProduto, false);
}
