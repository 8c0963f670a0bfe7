/*
 * Keeps the invoice grid, the current row of QryPedidos and the invoice pages on the same invoice.
 * A change of row reaches selecaoMudou, which moves the query and, unless a record is being
 * edited, has MostrarNotas load the pages and publish the command states. Reloads pass through
 * reabrir, which ignores the selection changes caused by rebuilding the model and then handles the
 * final row once, or calls semNota when there is none. reabrir does not run the query itself, so
 * callers must reopen or filter QryPedidos first.
 */
#include "ui/notas/ListaNotas.h"

#include "core/notas/PesquisasNota.h"
#include "core/notas/SituacaoNota.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCabecalho.h"
#include "ui/notas/PaginaDeclaracoesImportacao.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/notas/TFormPesquisa.h"
#include "ui/widgets/Tag.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

ListaNotas::ListaNotas(TForm2 *janela, PaginaNFe *nfe, PaginaCabecalho *cabecalho, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_nfe(nfe), m_cabecalho(cabecalho), m_consultas(consultas)
{
    setObjectName(QStringLiteral("ListaNotas"));
    QTableView *grade = nfe->gradeNotas();
    modelo = new ModeloListaNotas(consultas.QryPedidos, this);
    // setModel gives the grid a new selection model, so it must come before the connection to
    // currentRowChanged below.
    grade->setModel(modelo);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    grade->setFont(f);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setTabKeyNavigation(true);
    grade->verticalHeader()->setVisible(false);
    // Depends on the font set above: a font height of 13 gives rows of 19.
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    grade->horizontalHeader()->setSectionsClickable(true);
    grade->horizontalHeader()->setHighlightSections(false);
    // A title wider than its column (the font of the screen may be wider
    // than the one the widths were chosen for) widens the column.
    for (int c = 0; c < ModeloListaNotas::QuantidadeColunas; ++c) {
        // A width of 0 marks a column that stays in the model but is hidden, so its title does not
        // widen it. For the others, a width of 50 with a title needing 64 becomes 64.
        const int largura = ModeloListaNotas::largura(c);
        grade->setColumnWidth(c, largura == 0 ? 0 : std::max(largura, grade->horizontalHeader()->sectionSizeHint(c)));
        grade->setColumnHidden(c, largura == 0);
    }
    // However far the invoice pages below push it, the list keeps room for
    // its titles, LinhasVisiveis rows and the horizontal scroll bar.
    grade->setMinimumHeight(grade->horizontalHeader()->sizeHint().height() +
                            LinhasVisiveis * grade->verticalHeader()->defaultSectionSize() + 2 * grade->frameWidth() +
                            grade->horizontalScrollBar()->sizeHint().height());
    // Only the default policy is replaced; one already chosen for the grid stays. With
    // ActionsContextMenu, Qt builds the menu from the grid's own actions.
    if (grade->contextMenuPolicy() == Qt::DefaultContextMenu)
        grade->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The list's own buttons, above it. They search and never edit a record,
    // so no group operation of the record commands may disable them (the
    // issuer page's group 0 used to take them along).
    auto *barra = new QHBoxLayout;
    sBitBtn11 =
        nomear(new QPushButton(QStringLiteral("Pesquisar"), grade->parentWidget()), NomesPaginaNFe::filtros::Pesquisar);
    sBitBtn11->setToolTip(QStringLiteral("Pesquisar Nota"));
    sBitBtn9 = nomear(new QPushButton(QStringLiteral("Limpar Filtros"), grade->parentWidget()),
                      NomesPaginaNFe::filtros::LimparFiltros);
    sBitBtn9->setToolTip(QStringLiteral("Limpar Filtros"));
    for (QPushButton *b : {sBitBtn11, sBitBtn9}) {
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    barra->addStretch();
    nfe->colocarAcimaDaLista(barra);

    // Tied to the row and not the cell, so moving across the columns of one invoice does not load
    // it again.
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { protegido([&] { selecaoMudou(); }); });
    // Also fires on a press over the row that is already current, which currentRowChanged does not
    // report.
    connect(grade, &QAbstractItemView::pressed, this, [this] { protegido([&] { sDBGrid1MouseDown(); }); });
    connect(sBitBtn9, &QPushButton::clicked, this, [this] { protegido([&] { sBitBtn9Click(); }); });
    connect(sBitBtn11, &QPushButton::clicked, this, [this] { protegido([&] { sBitBtn11Click(); }); });

    // Lets the header page have the list reloaded on a given invoice without knowing this class.
    cabecalho->reabrirLista = [this](int cod) { reabrirConsulta(cod); };
}

void ListaNotas::reabrirConsulta(int codPedidos)
{
    IBQuery &q = m_consultas.QryPedidos;
    // A query without a transaction cannot be opened; the grid then keeps the rows it has.
    if (!q.Transaction())
        return;
    q.Close();
    q.Open();
    reabrir(codPedidos);
}

// Defined here, where TFormPesquisa is a complete type, as the smart pointer m_pesquisa needs in
// order to delete it.
ListaNotas::~ListaNotas() = default;

int ListaNotas::codigoSelecionado() const
{
    const QModelIndex atual = m_nfe->gradeNotas()->currentIndex();
    // 0 stands for no selection, so callers can compare the result with a key without a separate
    // test.
    return atual.isValid() ? modelo->codPedidos(atual.row()) : 0;
}

void ListaNotas::reabrir(int codPedidos)
{
    // Rebuilding the model and setting the index can each raise currentRowChanged. With the flag
    // up selecaoMudou returns at once, so no passing row is loaded into the pages.
    m_recarregando = true;
    modelo->recarregar();
    // Starts at the first row and moves only if the key is found. With keys 7, 9 and 12, asking
    // for 9 gives row 1, asking for 20 or 0 gives row 0, and an empty model gives -1.
    int linha = modelo->rowCount() > 0 ? 0 : -1;
    for (int i = 0; codPedidos != 0 && i < modelo->rowCount(); ++i)
        if (modelo->codPedidos(i) == codPedidos) {
            linha = i;
            break;
        }
    QTableView *grade = m_nfe->gradeNotas();
    if (linha >= 0)
        grade->setCurrentIndex(modelo->index(linha, ModeloListaNotas::NumNf));
    // Must be lowered before selecaoMudou is called, or that call would be ignored too. The call
    // is explicit because the signal was ignored during the reload.
    m_recarregando = false;
    if (linha >= 0)
        selecaoMudou();
    else
        semNota();
}

// Reached from reabrir when the model has no rows. The empty text in notaSelecionadaMudou tells
// receivers that no invoice is selected.
void ListaNotas::semNota()
{
    // An invoice being entered stays on the pages.
    if (m_janela->editandoRegistro())
        return;
    // No row, no invoice: the pages keep nothing of the last one shown and
    // no command acts on it.
    m_nfe->esconderRetorno();
    m_cabecalho->esvaziar();
    aplicar(EstadoComandos{});
    m_nfe->esconderAbasEventos();
    emit notaSelecionadaMudou(QString());
}

void ListaNotas::mostrarNota(int codPedidos)
{
    IBQuery &q = m_consultas.QryPedidos;
    if (!q.Transaction())
        return;
    q.Close();
    q.Open();
    reabrir(codPedidos);
    // A filter in force can leave the invoice out, and reabrir has then fallen back to the first
    // row. Listing all invoices drops the filter for a second try; if the key is still not found,
    // the first row stays selected.
    if (codigoSelecionado() != codPedidos) {
        Notas::listarTodas(q);
        reabrir(codPedidos);
    }
}

void ListaNotas::selecaoMudou()
{
    if (m_recarregando)
        return;
    const QModelIndex atual = m_nfe->gradeNotas()->currentIndex();
    if (!atual.isValid())
        return;
    // The query follows the grid even while a record is being edited; only the loading of the
    // pages is held back.
    modelo->posicionar(atual.row());
    m_consultas.atualizarEventosDoPedido();
    // An invoice being entered stays on the pages.
    if (m_janela->editandoRegistro())
        return;
    MostrarNotas();
}

EstadoComandos ListaNotas::estadoDaLinha(int linha) const
{
    // Read from the given row of the model, so the answer does not depend on where the query
    // stands.
    return estadoComandosNota(modelo->inteiro(linha, "STATUS"), SqlText::toText(modelo->valor(linha, "SITUACAO_NF")),
                              modelo->inteiro(linha, "NSEQEVENTO"), SqlText::toText(modelo->valor(linha, "NUM_NF")));
}

void ListaNotas::aplicar(const EstadoComandos &e)
{
    // The toolbar gets its states by signal, the menu items directly by name.
    EstadoBarra barra;
    barra.editar = e.editar;
    barra.transmitir = e.transmitir;
    barra.imprimir = e.imprimir;
    barra.cartaCorrecao = e.cartaCorrecao;
    barra.cancelamento = e.cancelamento;
    emit estadoComandosAlterado(barra);
    // The duplicate item is not among these; ComandosNota sets it from the presence of a row.
    const std::pair<const char *, bool> itens[] = {{NomesPaginaNFe::menu::Deletar, e.deletar},
                                                   {NomesPaginaNFe::menu::EnviarEmail, e.enviarEmail},
                                                   {NomesPaginaInutilizacao::InutilizarNota, e.inutilizar},
                                                   {NomesPaginaNFe::menu::ExportarXml, e.exportarXml}};
    for (const auto &[nome, ligado] : itens)
        m_nfe->habilitarItemLista(nome, ligado);
}

void ListaNotas::MostrarNotas()
{
    const QModelIndex atual = m_nfe->gradeNotas()->currentIndex();
    if (!atual.isValid())
        return;
    const int linha = atual.row();
    // Repeated here so that the method does not depend on its caller having moved the query.
    modelo->posicionar(linha);
    m_nfe->esconderRetorno();
    // Emptied before the load, so no import declaration of the previous invoice stays in the
    // lists. The page may not exist.
    if (PaginaDeclaracoesImportacao *importacao = m_janela->paginaImportacao())
        importacao->limparListas();
    const int cod = modelo->codPedidos(linha);
    m_cabecalho->CarregarNotaFormulario(cod);
    aplicar(estadoDaLinha(linha));
    emit notaSelecionadaMudou(identificacaoNota(SqlText::toText(modelo->valor(linha, "NUM_NF")),
                                                SqlText::toText(modelo->valor(linha, "SERIE_NF")),
                                                SqlText::toText(modelo->valor(linha, "NOME_DESTINATARIO"))));

    // Event sub-pages: the correction letters sent, the cancellation.
    IBQuery &eventos = m_consultas.qryCarta_Pesquisa;
    // The query is reused for each invoice, so it is closed before its text and parameter are set
    // again.
    eventos.Close();
    eventos.setSQL(u"select COD_PEDIDOS, TP_EVENTO FROM EVENTO_NFE WHERE COD_PEDIDOS = :COD_PEDIDOS and "
                   u"TP_EVENTO = '110110'");
    eventos.ParamByName(u"COD_PEDIDOS").AsInteger(cod);
    eventos.Open();
    // One row is enough to show the correction letter's sub-page; the values read are not used.
    m_nfe->mostrarAba(9, !eventos.IsEmpty());
    // The cancellation's sub-page depends on the invoice's own situation, not on the event query
    // above.
    m_nfe->mostrarAba(10, notaCancelada(SqlText::toText(modelo->valor(linha, "SITUACAO_NF"))));
}

void ListaNotas::sDBGrid1MouseDown()
{
    const QModelIndex atual = m_nfe->gradeNotas()->currentIndex();
    // Outside Browse mode a press leaves the command states alone, so it cannot switch commands
    // back on during an edit.
    if (!atual.isValid() || m_janela->modo() != TForm2::Modo::Browse)
        return;
    aplicar(estadoDaLinha(atual.row()));
}

void ListaNotas::sBitBtn9Click()
{
    // Replaces whatever filter was in force; reabrir(0) then selects the first row and loads it.
    Notas::listarTodas(m_consultas.QryPedidos);
    reabrir(0);
}

void ListaNotas::sBitBtn11Click()
{
    // Made once; each press shows the same popup again.
    if (!m_pesquisa) {
        m_pesquisa = std::make_unique<TFormPesquisa>(
            [this](int tipo, const QString &texto, const QDate &data) { filtrar(tipo, texto, data); });
        // A plain pointer to the popup that m_pesquisa owns; it must not be deleted through this
        // name.
        FormPesquisa = m_pesquisa.get();
    }
    m_pesquisa->mostrarEm(QCursor::pos());
}

void ListaNotas::filtrar(int tipo, const QString &texto, const QDate &data)
{
    // The popup sends its choice as a number that is cast straight to FiltroNotas, so its
    // numbering must match that enumeration.
    Notas::filtrarNotas(m_consultas.QryPedidos, Notas::FiltroNotas(tipo), texto, data);
    // A filter that matches nothing leaves no rows, and reabrir then empties the pages through
    // semNota.
    reabrir(0);
}
