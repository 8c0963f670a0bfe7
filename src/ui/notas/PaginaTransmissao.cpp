#include "ui/notas/PaginaTransmissao.h"

#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "ui/main/Guarda.h"
#include "ui/main/NomesJanela.h"
#include "ui/main/TForm2.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/PaginaEventos.h"
#include "ui/notas/PaginaNFe.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

PaginaTransmissao::PaginaTransmissao(TForm2 *janela, ConsultasJanela &consultas, PaginaNFe *nfe, PaginaEventos *eventos)
    : QObject(janela), m_janela(janela), m_consultas(consultas), m_nfe(nfe), m_eventos(eventos)
{
    setObjectName(QLatin1String(NomesJanela::comandos::Transmissao));
}

void PaginaTransmissao::sBitBtn3Click()
{
    TForm2 &w = *m_janela;
    w.guardarArquivosDoFluxo({});

    // An event chosen on its sub-page goes out as that event.
    if (!w.eventoEscolhido().isEmpty()) {
        m_eventos->transmitirEventoEscolhido();
        return;
    }
    // The invoice of the row selected and shown in the list, and no other:
    // never a row the list's query was merely left on.
    const int codPedidos = w.listaNotas() ? w.listaNotas()->codigoSelecionado() : 0;
    if (codPedidos <= 0) {
        dialogs().showMessage(QStringLiteral("Selecione uma nota na lista antes de transmitir."));
        return;
    }
    IBTransaction &tr = m_consultas.transacaoDaLista();
    w.definirCodigoPedidoAtual(codPedidos);

    SeguimentosFluxo s;
    s.mostrarPainel = [this](const PainelRetorno &p) { m_nfe->MostrarRetorno(p); };
    s.reabrirLista = [this](const NotaDoFluxo &n) {
        PastaArquivos = n.pastaArquivos;
        reabrirLista(n.codPedidos);
    };
    s.mostrarNota = [this](const NotaDoFluxo &n) { m_janela->recarregarNota(n.codPedidos); };
    s.enviarEmail = enviarEmail;
    s.relatorioErroRetorno = relatorioErroRetorno;
    s.relatorioErroConsulta = relatorioErroConsulta;
    FluxoNFe fluxo(tr, passosReais(), s);
    const auto guardarNomes = [&] { w.guardarArquivosDoFluxo(fluxo.arquivos()); };
    try {
        fluxo.transmitir(codPedidos, NumeroNotaAtual);
    } catch (...) {
        guardarNomes();
        reabrirLista(codPedidos);
        throw;
    }
    guardarNomes();
    // The list shows the invoice's new state.
    reabrirLista(codPedidos);
}

void PaginaTransmissao::reabrirLista(int codPedidos)
{
    // Selecting the row again must not take the answer off the screen.
    const bool painel = m_nfe->retornoVisivel();
    struct Painel {
        PaginaNFe *p;
        bool visivel;
        ~Painel() { p->definirRetornoVisivel(visivel); }
    } manter{m_nfe, painel};
    IBQuery &pedidos = m_consultas.QryPedidos;
    pedidos.Close();
    pedidos.Open();
    auto *modelo = qobject_cast<ModeloListaNotas *>(m_nfe->gradeNotas()->model());
    if (modelo) {
        modelo->recarregar();
        for (int linha = 0;; ++linha) {
            while (linha >= modelo->rowCount() && modelo->canFetchMore({}))
                modelo->fetchMore({});
            if (linha >= modelo->rowCount())
                break;
            if (modelo->codPedidos(linha) == codPedidos) {
                modelo->posicionar(linha);
                m_nfe->gradeNotas()->selectRow(linha);
                return;
            }
        }
        return;
    }
    while (!pedidos.Eof() && pedidos.FieldByName("COD_PEDIDOS").AsInteger() != codPedidos)
        pedidos.Next();
    if (pedidos.Eof())
        pedidos.First();
}
