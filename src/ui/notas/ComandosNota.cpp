/*
 * Runs the print, e-mail, export, duplicate and delete commands on the selected invoice and keeps
 * the list's menu items in step with its state. Opening the menu over the grid first recomputes
 * the states from the current row of QryPedidos. The commands take the invoice key and the list's
 * transaction from the window, and the menu commands do nothing for a key of 0 or less.
 * Duplicating and deleting change the rows, so the list is read again before the states are
 * recomputed.
 */
#include "ui/notas/ComandosNota.h"

#include "core/notas/DeletarNota.h"
#include "core/notas/DuplicarNota.h"
#include "core/notas/EstadoComandos.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "printing/comandos/ExportarXmlNota.h"
#include "printing/comandos/ImprimirNota.h"
#include "printing/email/EmailNota.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaEventos.h"
#include "ui/notas/PaginaNFe.h"

#include <QAction>
#include <QEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

// ListaNotas::MostrarNotas shows and hides these two sub-pages by the plain numbers 9 and 10; a
// change in the page order must be made in both places.
constexpr int IndiceCarta = 9;
constexpr int IndiceCancelamento = 10;

bool perguntar(const QString &pergunta)
{
    // No is the default button, and an answer other than Yes counts as a refusal, so a stray Enter
    // prints nothing.
    return dialogs().messageBox(pergunta, t("Atenção!"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                Dialogs::No) == Dialogs::Yes;
}

} // namespace

ComandosNota::ComandosNota(TForm2 *janela, PaginaNFe *nfe, PaginaEventos *eventos, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_nfe(nfe), m_eventos(eventos), m_consultas(consultas)
{
    setObjectName(QStringLiteral("ComandosNota"));
    QTableView *grade = nfe->gradeNotas();
    // Creates one menu item and routes it to a member function. The handler is captured by value
    // because the connection outlives this constructor.
    const auto item = [this, nfe](const char *nome, const char *texto, void (ComandosNota::*handler)()) {
        QAction *a = nfe->novoItemLista(t(texto), nome);
        connect(a, &QAction::triggered, this, [this, handler] { protegido([&] { (this->*handler)(); }); });
        return a;
    };
    E3 = item(NomesPaginaNFe::menu::EnviarEmail, "Enviar por E-mail", &ComandosNota::E3Click);
    E6 = item(NomesPaginaNFe::menu::ExportarXml, "Exportar XML", &ComandosNota::E6Click);
    D1 = item(NomesPaginaNFe::menu::Duplicar, "Duplicar Nota", &ComandosNota::D1Click);
    D2 = item(NomesPaginaNFe::menu::Deletar, "Deletar Nota", &ComandosNota::D2Click);
    // The pop-up menu opens from the grid or from its viewport.
    grade->installEventFilter(this);
    grade->viewport()->installEventFilter(this);
    // Needs the four actions created above, which aplicarEstados uses without checking. The items
    // start with the default states and no invoice.
    aplicarEstados(EstadoComandos{}, false);
}

bool ComandosNota::eventFilter(QObject *objeto, QEvent *evento)
{
    // The event is not consumed: the states are set first, then the normal handling opens the menu
    // with them.
    if (evento->type() == QEvent::ContextMenu &&
        (objeto == m_nfe->gradeNotas() || objeto == m_nfe->gradeNotas()->viewport()))
        protegido([&] { atualizarEstados(); });
    return QObject::eventFilter(objeto, evento);
}

void ComandosNota::atualizarEstados()
{
    IBQuery &pedidos = m_consultas.QryPedidos;
    // The fields can be read only from an open query standing on a row; otherwise the default
    // states apply.
    if (!pedidos.Active() || pedidos.Eof() || pedidos.IsEmpty()) {
        aplicarEstados(EstadoComandos{}, false);
        return;
    }
    aplicarEstados(
        estadoComandosNota(pedidos.FieldByName("STATUS").AsInteger(), pedidos.FieldByName("SITUACAO_NF").AsString(),
                           pedidos.FieldByName("NSEQEVENTO").AsInteger(), pedidos.FieldByName("NUM_NF").AsString()),
        true);
}

void ComandosNota::aplicarEstados(const EstadoComandos &estado, bool temNota)
{
    E3->setEnabled(estado.enviarEmail);
    E6->setEnabled(estado.exportarXml);
    // Duplicating depends only on there being a row, whatever the invoice's status.
    D1->setEnabled(temNota);
    D2->setEnabled(estado.deletar);
}

void ComandosNota::recarregarLista()
{
    // The list read again selects its first row and loads that invoice with
    // its commands; an empty list leaves the pages empty and the commands off.
    m_janela->listaNotas()->reabrirConsulta(0);
    // Comes after the list, because the states are read from the row the reload leaves current.
    atualizarEstados();
}

// ---------------------------------------------------------------- print

void ComandosNota::sBitBtn4Click()
{
    // The NF-e page is refreshed whatever the answer and the outcome.
    struct AoFim {
        // A local object whose destructor does the refresh, so it runs after a refusal, a print or
        // an exception alike.
        TForm2 *janela;
        ~AoFim()
        {
            // Guarded here because an exception leaving a destructor would end the program.
            protegido([&] { janela->recarregarNota(0); });
        }
    } aoFim{m_janela};
    switch (m_nfe->indiceSubPagina()) {
    case IndiceCarta:
        if (perguntar(t("Deseja imprimir Carta de Correção?")))
            m_eventos->ImprimirCarta();
        break;
    case IndiceCancelamento:
        if (perguntar(t("Deseja imprimir Cancelamento?")))
            m_eventos->ImprimirCancelamento();
        break;
    default:
        if (perguntar(t("Deseja imprimir a Nota Fiscal?")))
            Imprimir();
        break;
    }
}

// The leading :: in the call reaches the free function; the plain name would find this member,
// which takes no arguments.
void ComandosNota::Imprimir()
{
    IBTransaction &tr = m_janela->transacaoDaLista();
    const int cod = m_janela->pedidoSelecionado();
    ::Imprimir(tr, cod, PastaArquivos);
}

// ---------------------------------------------------------------- pop-up items

void ComandosNota::E3Click()
{
    // Uses the row of the list, and a key of 0 or less means there is no invoice to send.
    const int cod = m_janela->pedidoDaLista();
    if (cod <= 0)
        return;
    EnviarEmailNota(m_janela->transacaoDaLista(), cod, PastaArquivos);
}

void ComandosNota::E6Click()
{
    const int cod = m_janela->pedidoDaLista();
    if (cod <= 0)
        return;
    ExportarXml(m_janela->transacaoDaLista(), cod, PastaArquivos);
}

void ComandosNota::D1Click()
{
    const int cod = m_janela->pedidoDaLista();
    if (cod <= 0)
        return;
    IBTransaction &janela = m_janela->transacaoDaLista();
    // Declared outside the block because the key is needed after the copy's transaction has ended.
    int copia = 0;
    {
        // The copy is one transaction of its own: a failure leaves no half copy.
        IBTransaction transacao(janela.DefaultDatabase());
        TransactionGuard comando(transacao);
        copia = DuplicarNota(transacao, cod);
        // The list reads through another transaction, which cannot see the copy before it is
        // committed.
        comando.Commit();
    }
    // The copy selected in the list and loaded into the pages, ready to be
    // checked and transmitted.
    m_janela->listaNotas()->mostrarNota(copia);
    // The copy has its own status and number, so the states of the original invoice no longer
    // apply.
    atualizarEstados();
}

void ComandosNota::D2Click()
{
    const int cod = m_janela->pedidoDaLista();
    if (cod <= 0)
        return;
    // A result other than the two tested below leaves the rows and the selection as they were.
    const ResultadoExclusao r = DeletarNota(m_janela->transacaoDaLista(), cod);
    // Gone now or already: the list and the pages must not keep showing it.
    if (r == ResultadoExclusao::Excluida || r == ResultadoExclusao::Inexistente)
        recarregarLista();
}
