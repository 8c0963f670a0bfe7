#pragma once

#include "core/notas/EstadoComandos.h"
#include "ui/main/EstadoBarra.h"

#include <QObject>
#include <memory>

class ConsultasJanela;
class ModeloListaNotas;
class PaginaCabecalho;
class PaginaNFe;
class QPushButton;
class TFormPesquisa;
class TForm2;

// The invoice list of the NF-e page (sDBGrid1 over QryPedidos): each row
// drawn by its state, the selected row loaded into the invoice pages
// (MostrarNotas), the workflow commands set by the one command rule
// (estadoComandosNota) from the selected row, "Limpar Filtros" and the
// search popup (FormPesquisa, created once and reused).
class ListaNotas : public QObject {
    Q_OBJECT
public:
    ListaNotas(TForm2 *janela, PaginaNFe *nfe, PaginaCabecalho *cabecalho, ConsultasJanela &consultas);
    // Rows the list always has room for, however small the screen.
    static constexpr int LinhasVisiveis = 8;
    ~ListaNotas() override;

    ModeloListaNotas *modelo;
    // The search popup, once it has been opened (null before).
    TFormPesquisa *formPesquisa() const { return FormPesquisa; }

    // Reads QryPedidos again (after it was opened or reopened) and selects
    // the invoice `codPedidos` when the list shows it, else the first row;
    // the selected invoice is then loaded into the pages. An empty list
    // empties the pages and turns the invoice commands off.
    void reabrir(int codPedidos = 0);
    // The list again from the database (what other commands or machines
    // changed meanwhile), under the filter it has, then reabrir(codPedidos).
    void reabrirConsulta(int codPedidos);
    // Reads the list again from the database and selects the invoice
    // `codPedidos` (loading it into the pages), lifting the list's filter
    // when the filter hides it: for an invoice a command has just made.
    void mostrarNota(int codPedidos);
    // The selected row's invoice into the pages, and the commands by its state.
    void MostrarNotas();
    // The commands of the selected row (a mouse press on the list).
    void sDBGrid1MouseDown();
    void sBitBtn9Click();
    void sBitBtn11Click();
    // The key of the selected invoice (0 when none).
    int codigoSelecionado() const;

signals:
    // The toolbar's commands for the selected invoice, by its state.
    void estadoComandosAlterado(const EstadoBarra &estado);
    // The invoice the commands act on, named for the pages that show it
    // (identificacaoNota); empty when the list has none.
    void notaSelecionadaMudou(const QString &identificacao);

private:
    void selecaoMudou();
    void semNota();
    void aplicar(const EstadoComandos &e);
    EstadoComandos estadoDaLinha(int linha) const;
    void filtrar(int tipo, const QString &texto, const QDate &data);

    QPushButton *sBitBtn9;  // "Limpar Filtros"
    QPushButton *sBitBtn11; // "Pesquisar Nota"
    TFormPesquisa *FormPesquisa = nullptr;
    TForm2 *m_janela;
    PaginaNFe *m_nfe;
    PaginaCabecalho *m_cabecalho;
    ConsultasJanela &m_consultas;
    bool m_recarregando = false;
    std::unique_ptr<TFormPesquisa> m_pesquisa;
};
