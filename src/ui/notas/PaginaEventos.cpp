/*
 * Binds the correction letter and cancellation sub-pages to the routines that send those events
 * and print their PDFs. A toolbar handler records the event in the window and opens its sub-page;
 * transmitirEventoEscolhido later reads that choice back, sends the matching memo's text and ends
 * the choice unless the text was refused. Both lists come from queries keyed by the invoice
 * selected in the window, and each refill drops the letter picked for printing. The constructor
 * builds both sub-pages before connecting signals, because the connections use the controls made
 * there.
 */
#include "ui/notas/PaginaEventos.h"

#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "printing/eventos/GerarPdfEventos.h"
#include "transmission/eventos/CartaCancelamento.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaEventos.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/Tag.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString t(const char *texto)
{
    // The captions carry accents, so their bytes are decoded as UTF-8 explicitly; this source has
    // to stay in that encoding.
    return QString::fromUtf8(texto);
}

// These indices are compared with what aoTrocarSubPagina reports and passed to mostrarAba and
// mostrarSubPagina, so they must keep matching the numbering PaginaNFe uses.
constexpr int IndiceCarta = 9;
constexpr int IndiceCancelamento = 10;

// A list of events: the hidden invoice key and the titled columns.
QTableWidget *grade(const char *nome, QWidget *pai, const QList<std::pair<QString, int>> &colunas)
{
    auto *g = nomear(new QTableWidget(pai), nome);
    // Column 0 is reserved for the keys, so the title at index i lands in column i + 1. The four
    // titles of the letters' list make five columns.
    g->setColumnCount(int(colunas.size()) + 1);
    QStringList titulos{QStringLiteral("COD_PEDIDOS")};
    for (const auto &c : colunas)
        titulos << c.first;
    g->setHorizontalHeaderLabels(titulos);
    g->setColumnHidden(0, true);
    for (int i = 0; i < colunas.size(); ++i)
        g->setColumnWidth(i + 1, colunas[i].second);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

// Fields fill columns 1 onward by position, so campos must follow the order of the titles given to
// grade. A closed query leaves the grid empty.
void preencher(QTableWidget *g, IBQuery &q, std::initializer_list<const char *> campos)
{
    g->setRowCount(0);
    if (!q.Active())
        return;
    for (q.First(); !q.Eof(); q.Next()) {
        const int linha = g->rowCount();
        g->insertRow(linha);
        auto *chave = new QTableWidgetItem(q.FieldByName("COD_PEDIDOS").AsString());
        // The visible text of this hidden cell is the invoice key, while UserRole holds the
        // event's own key; sDBGrid2CellClick reads the latter to know which letter to print.
        chave->setData(Qt::UserRole, q.FieldByName("COD_EVENTO_NFE").AsInteger());
        g->setItem(linha, 0, chave);
        int coluna = 1;
        for (const char *campo : campos)
            g->setItem(linha, coluna++, new QTableWidgetItem(q.FieldByName(campo).AsString()));
    }
}

// The line naming the invoice at the top of an event sub-page.
QLabel *rotuloNota(const char *nome, QWidget *pai)
{
    auto *l = nomear(new QLabel(pai), nome);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line always: the sub-page keeps its layout with or without an invoice.
    l->setMinimumHeight(l->fontMetrics().height());
    return l;
}

} // namespace

using namespace NomesPaginaEventos;

PaginaEventos::PaginaEventos(TForm2 *janela, ConsultasJanela &consultas, PaginaNFe *nfe)
    : QObject(janela), m_janela(janela), m_consultas(consultas), m_nfe(nfe)
{
    montarCarta(nfe);
    montarCancelamento(nfe);

    const auto ligar = [this](QAbstractButton *b, void (PaginaEventos::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { protegido([&] { (this->*handler)(); }); });
    };
    ligar(sButton11, &PaginaEventos::sButton11Click);
    ligar(sButton12, &PaginaEventos::sButton12Click);
    connect(sDBGrid2, &QTableWidget::cellClicked, this, [this] { protegido([&] { sDBGrid2CellClick(); }); });
    // Entering an event sub-page shows the invoice's events and allows printing them.
    nfe->aoTrocarSubPagina(this, [this](int indice) {
        if (indice != IndiceCarta && indice != IndiceCancelamento)
            return;
        // Enabling the button does not depend on the list having rows: ImprimirCarta checks for
        // itself that a letter was chosen.
        protegido([&] {
            atualizarListas();
            (indice == IndiceCarta ? sButton11 : sButton12)->setEnabled(true);
        });
    });
}

void PaginaEventos::montarCarta(PaginaNFe *nfe)
{
    // "Carta de Correção"
    QWidget *pagina = nfe->sTabSheet18;
    // The page must already have a QVBoxLayout, since the cast is not checked at run time.
    auto *layoutCarta = static_cast<QVBoxLayout *>(pagina->layout());
    sDBGrid2 = grade(carta::Eventos, pagina,
                     {{t("Sequência Evento"), 100},
                      {t("Descrição Evento"), 200},
                      {t("Data do Evento"), 150},
                      {t("Nº Protocolo Evento"), 150}});
    layoutCarta->insertWidget(0, sDBGrid2);
    rotuloNotaCarta = rotuloNota(carta::Nota, pagina);
    // Inserting at 0 pushes the grid to position 1, which is why the memo goes in at 2 and its
    // hint at 3. From the top: invoice label, grid, memo, hint, then whatever the page already
    // held.
    layoutCarta->insertWidget(0, rotuloNotaCarta);
    sMemo3 = nomear(new QPlainTextEdit(pagina), carta::Texto, 0);
    // Only the maximum is set on the box. The minimum of 15 is judged when the text is sent, which
    // reports it through textoRecusado.
    Entrada::limitarMemo(sMemo3, 1000);
    layoutCarta->insertWidget(2, sMemo3);
    layoutCarta->insertWidget(3, new QLabel(t("Obs.: Mínimo de 15 a máximo de 1000 caracteres."), pagina));
    grupoCondicoes = new QGroupBox(t("Condições de Uso da Carta de Correção"), pagina);
    auto *layoutCondicoes = new QVBoxLayout(grupoCondicoes);
    // The labels remain members of nfe; here they merely move into the group box. Their order in
    // this list is the order on screen and must match the one in sBitBtn5Click.
    for (QLabel *l : {nfe->sLabel72, nfe->sLabel45, nfe->sLabel71, nfe->sLabel38, nfe->sLabel39}) {
        layoutCarta->removeWidget(l);
        l->setParent(grupoCondicoes);
        l->setWordWrap(true);
        layoutCondicoes->addWidget(l);
    }
    // Placeholders until sBitBtn5Click loads the real conditions from the INI file.
    nfe->sLabel72->setText(t("Linha 1"));
    nfe->sLabel45->setText(t("Linha 2"));
    nfe->sLabel71->setText(t("Linha 3"));
    nfe->sLabel38->setText(t("Linha 4"));
    nfe->sLabel39->setText(t("Linha 5"));
    layoutCarta->addWidget(grupoCondicoes);
    sButton11 = nomear(new QPushButton(t("Imprimir Carta de Correção"), pagina), carta::Imprimir, 0);
    layoutCarta->addWidget(sButton11);
}

void PaginaEventos::montarCancelamento(PaginaNFe *nfe)
{
    // "Cancelamento"
    QWidget *canc = nfe->sTabSheet19;
    auto *layoutCanc = static_cast<QVBoxLayout *>(canc->layout());
    sDBGrid3 = grade(cancelamento::Eventos, canc,
                     {{t("Descrição Evento"), 200}, {t("Data do Evento"), 150}, {t("Nº Protocolo Evento"), 150}});
    rotuloNotaCancelamento = rotuloNota(cancelamento::Nota, canc);
    // These calls append, so the controls appear in call order below anything the page already
    // holds.
    layoutCanc->addWidget(rotuloNotaCancelamento);
    layoutCanc->addWidget(sDBGrid3);
    layoutCanc->addWidget(new QLabel(t("Justificativa"), canc));
    sMemo5 = nomear(new QPlainTextEdit(canc), cancelamento::Justificativa, 0);
    Entrada::limitarMemo(sMemo5, 255);
    layoutCanc->addWidget(sMemo5);
    sButton12 = nomear(new QPushButton(t("Imprimir Cancelamento"), canc), cancelamento::Imprimir, 0);
    layoutCanc->addWidget(sButton12);
}

void PaginaEventos::sBitBtn5Click()
{
    m_nfe->mostrarAba(IndiceCarta, true);
    m_nfe->mostrarSubPagina(IndiceCarta);
    m_nfe->esconderRetorno();
    m_janela->escolherEvento(EventoCarta);
    // No invoice key is remembered here: CartaCorrecao asks pedidoSelecionado at sending time, so
    // the selection must not move while the text is being written.
    m_nfe->travarLista(true);
    sMemo3->clear();
    sMemo3->setEnabled(true);
    sMemo3->setFocus();
    // The other event's command is switched off, while cartaCorrecao is not assigned and keeps the
    // default of EstadoBarra.
    EstadoBarra barra;
    barra.cancelamento = false;
    barra.cancelar = true;
    barra.transmitir = true;
    barra.imprimir = false;
    emit estadoComandosAlterado(barra);
    const IniFile ini(CreateIniFile());
    // Labels and keys are paired by position: sLabel72 gets CondUsoCCe_1 and sLabel39 gets
    // CondUsoCCe_5. Reading at each opening lets a changed INI text show without a restart.
    QLabel *linhas[] = {m_nfe->sLabel72, m_nfe->sLabel45, m_nfe->sLabel71, m_nfe->sLabel38, m_nfe->sLabel39};
    static const char *const chaves[] = {"CondUsoCCe_1", "CondUsoCCe_2", "CondUsoCCe_3", "CondUsoCCe_4",
                                         "CondUsoCCe_5"};
    for (int i = 0; i < 5; ++i)
        linhas[i]->setText(Config::lerTexto(ini, Config::EventoNFe_CCe, chaves[i]));
    atualizarListas();
}

void PaginaEventos::sBitBtn6Click()
{
    m_nfe->mostrarAba(IndiceCancelamento, true);
    m_nfe->mostrarSubPagina(IndiceCancelamento);
    m_nfe->esconderRetorno();
    m_janela->escolherEvento(EventoCancelamento);
    m_nfe->travarLista(true);
    sMemo5->clear();
    sMemo5->setEnabled(true);
    sMemo5->setFocus();
    EstadoBarra barra;
    barra.cartaCorrecao = false;
    barra.cancelar = true;
    barra.transmitir = true;
    barra.imprimir = false;
    // Unlike the letter, a cancellation also switches off editing explicitly.
    barra.editar = false;
    emit estadoComandosAlterado(barra);
    atualizarListas();
}

bool PaginaEventos::CartaCorrecao()
{
    m_nfe->limparRetorno();
    IBTransaction &tr = m_consultas.transacaoDaLista();
    // The leading :: selects the transmission function; the bare name would find this member,
    // which takes no arguments.
    const ResultadoEvento r = ::CartaCorrecao(tr, m_janela->pedidoSelecionado(), sMemo3->toPlainText(), PastaArquivos);
    m_nfe->MostrarRetorno(r.painel);
    atualizarListas();
    // The result speaks only of the text's length: an event the authority turned down still
    // returns true, with its answer on the panel.
    return !r.textoRecusado;
}

bool PaginaEventos::Cancelamento()
{
    m_nfe->limparRetorno();
    IBTransaction &tr = m_consultas.transacaoDaLista();
    // Same course as CartaCorrecao, with the justification as the text.
    const ResultadoEvento r = ::Cancelamento(tr, m_janela->pedidoSelecionado(), sMemo5->toPlainText(), PastaArquivos);
    m_nfe->MostrarRetorno(r.painel);
    atualizarListas();
    return !r.textoRecusado;
}

bool PaginaEventos::transmitirEventoEscolhido()
{
    const QString evento = m_janela->eventoEscolhido();
    const bool carta = evento == EventoCarta;
    if (!carta && evento != EventoCancelamento)
        return false;
    // Shared by the normal end and the exception path, so that the choice is closed in the same
    // way in both.
    const auto encerrar = [this] {
        m_janela->escolherEvento({});
        EstadoBarra barra;
        barra.cartaCorrecao = true;
        barra.cancelamento = true;
        emit estadoComandosAlterado(barra);
        // Taken before "Cancelar" and the list reload, and restored as the last step, so that the
        // answer just shown is still visible afterwards.
        const bool painel = m_nfe->retornoVisivel();
        m_janela->btnCancelarClick();
        // Then the list is read again, so that the row shows what the event
        // changed (one more letter, a cancelled invoice) and the invoice is
        // loaded with the commands and event tabs its new state allows. Not
        // before "Cancelar": hiding the event tab on a reload would move the
        // sub-pages off it, and "Cancelar" would then empty the invoice's
        // group, the return panel among it.
        m_janela->atualizarListaNotas(0);
        m_nfe->definirRetornoVisivel(painel);
    };
    bool textoAceito = true;
    try {
        textoAceito = carta ? CartaCorrecao() : Cancelamento();
    } catch (...) {
        // Without this, a failure would leave the window holding the event as chosen. The
        // exception then goes on to the caller.
        encerrar();
        throw;
    }
    if (!textoAceito) {
        // Nothing went out: the text stays for the user to complete and send again.
        QPlainTextEdit *memo = carta ? sMemo3 : sMemo5;
        memo->setEnabled(true);
        memo->setFocus();
        // True says that an event was chosen, not that it was sent.
        return true;
    }
    encerrar();
    return true;
}

void PaginaEventos::atualizarListas()
{
    ConsultasJanela &c = m_consultas;
    const int pedido = m_janela->pedidoSelecionado();
    // Each query is closed before its parameter changes, so that Open runs again for the invoice
    // selected now.
    for (IBQuery *q : {&c.qryCarta_Cor, &c.QryCancel}) {
        q->Close();
        q->ParamByName("cod_pedidos").AsInteger(pedido);
        q->Open();
    }
    preencher(sDBGrid2, c.qryCarta_Cor, {"NSEQEVENTO", "DESC_EVENTO", "DATAHORA_EVENTO", "NUM_PROT_RET_EVENTO"});
    preencher(sDBGrid3, c.QryCancel, {"DESC_EVENTO", "DATAHORA_EVENTO", "NUM_PROT_RET_EVENTO"});
    // The rows were rebuilt and may belong to another invoice, so a letter has to be clicked again
    // before it can be printed.
    cartaSelecionada = 0;
}

void PaginaEventos::sDBGrid2CellClick()
{
    const int linha = sDBGrid2->currentRow();
    QTableWidgetItem *item = linha >= 0 ? sDBGrid2->item(linha, 0) : nullptr;
    // Without a current row the key becomes 0, which ImprimirCarta takes as no letter chosen.
    cartaSelecionada = item ? item->data(Qt::UserRole).toInt() : 0;
    IBQuery &q = m_consultas.qryCompara_Carta;
    q.Close();
    q.setSQL("SELECT * FROM EVENTO_NFE WHERE COD_EVENTO_NFE = :COD_EVENTO_NFE");
    q.ParamByName("COD_EVENTO_NFE").AsInteger(cartaSelecionada);
    q.Open();
}

void PaginaEventos::ImprimirCarta()
{
    IBTransaction &tr = m_consultas.transacaoDaLista();
    // Also reached when a letter was clicked but the lists have been reloaded since, because
    // atualizarListas resets the key to 0.
    if (cartaSelecionada <= 0) {
        dialogs().showMessage(t("Selecione na lista a Carta de Correção a imprimir."));
        return;
    }
    ::ImprimirCarta(tr, cartaSelecionada, PastaArquivos);
}

void PaginaEventos::ImprimirCancelamento()
{
    IBTransaction &tr = m_consultas.transacaoDaLista();
    ::ImprimirCancelamento(tr, m_janela->pedidoSelecionado(), PastaArquivos);
}

void PaginaEventos::mostrarNota(const QString &identificacao)
{
    rotuloNotaCarta->setText(identificacao);
    rotuloNotaCancelamento->setText(identificacao);
}

void PaginaEventos::sButton11Click()
{
    ImprimirCarta();
    m_janela->recarregarNota(0);
}

void PaginaEventos::sButton12Click()
{
    ImprimirCancelamento();
    m_janela->recarregarNota(0);
}
