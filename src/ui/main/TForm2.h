#pragma once

#include "core/notas/PartesNota.h"
#include "fluxo/FluxoNFe.h"
#include "ui/main/EstadoBarra.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class PaginaCadastros;
class PaginaConfiguracoes;
class PaginaEventos;
class PaginaInutilizacao;
class PaginaNFe;
class PaginaItens;
class PaginaCobranca;
class PaginaDeclaracoesImportacao;
class ComandosAtualizacao;
class ComandosNota;
class ComandoImportarXml;
class PaginaTransmissao;
class PaginaCabecalho;
class ListaNotas;

// The main window: side buttons switch its pages (issuer, customer and
// carrier, product, NF-e, settings), the bottom toolbar carries the record and
// workflow commands, and the window keeps the record mode and the state of the
// invoice being worked on. TForm2 coordinates; the page objects build and
// bind their own controls (PaginaCadastros, PaginaNFe, PaginaConfiguracoes).
// The window and its pages meet only through functions and signals: the
// pages report what the toolbar can do (estadoComandosAlterado) and the
// window asks the pages to act on their controls; neither reaches into the
// other's widgets.
//
// Every handler runs under one guard: an exception that reaches it is shown
// in the application's message box and ends only that command.
class ConsultasJanela;
class IBTransaction;

class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    // Pages of sPageControl2, in order.
    enum Pagina { PaginaEmitente = 0, PaginaCliente = 1, PaginaProduto = 2, PaginaNFe_ = 3, PaginaConfig = 4 };

    // The record mode: browsing, a new record, an edited record, or the settings page open.
    enum class Modo { Browse, Novo, Editar, Config };
    Q_ENUM(Modo)

    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    Modo modo() const { return m_modo; }
    // Sets the mode and tells modoAlterado when it changed; Habilita sets the buttons for it.
    void definirModo(Modo modo);
    // A new or edited record is open ("Novo" or "Editar").
    bool editandoRegistro() const { return m_modo == Modo::Novo || m_modo == Modo::Editar; }

    // The page of sPageControl2 shown, and a switch to another (nothing else changes).
    Pagina paginaAtual() const;
    void mostrarPagina(Pagina pagina);

    // --- state shared by the window's handlers and the page routines ---
    // The event chosen on its sub-page ("Carta de Correção", "Cancelamento";
    // empty: none), which "Transmitir" sends.
    const QString &eventoEscolhido() const { return m_estado.eventoEscolhido; }
    void escolherEvento(const QString &evento) { m_estado.eventoEscolhido = evento; }
    // The invoice last loaded into the pages or sent (0 before any).
    int codigoPedidoAtual() const { return m_estado.codigoPedidoAtual; }
    void definirCodigoPedidoAtual(int codPedidos) { m_estado.codigoPedidoAtual = codPedidos; }
    // The invoice on the list's current row (QryPedidos), 0 when the list has none.
    int pedidoDaLista() const;
    // The list's invoice, or codigoPedidoAtual() when the list has none.
    int pedidoSelecionado() const;
    // The transaction of the list's query (the window's one transaction);
    // throws when there is no connection.
    IBTransaction &transacaoDaLista() const;
    // An item of the invoice is open in the item form for a change.
    bool editandoItem() const { return m_estado.editandoItem; }
    void definirEditandoItem(bool editando) { m_estado.editandoItem = editando; }
    // The description of the nature of operation of the CFOP last picked for an item.
    const QString &naturezaOperacaoCfop() const { return m_estado.naturezaOperacaoCfop; }
    void definirNaturezaOperacaoCfop(const QString &descricao) { m_estado.naturezaOperacaoCfop = descricao; }
    // The documents the last press of "Transmitir" handed from step to step.
    const ArquivosDoFluxo &arquivosDoFluxo() const { return m_estado.arquivos; }
    void guardarArquivosDoFluxo(const ArquivosDoFluxo &arquivos) { m_estado.arquivos = arquivos; }

    // --- frame operations ---
    // Toolbar and side buttons, and the register searches, by the mode.
    void Habilita();
    void ControlarComponentesDeUmTab(const QWidget *MeuTab, bool MeuEnabled);
    void LimparComponentesDeUmTab(const QWidget *MeuTab);
    void RetornaIndex(const QWidget *MeuTab);
    void LimparComponentes();
    // The program version "a.b.c.d", empty when the build carries none.
    static QString VersaoExe();
    // The settings file into the settings page, and back after a question.
    void LerConfiguracoes();
    void SalvarConfiguracoes();
    // The path buttons of the issuer and settings pages; the button's group selects the chooser.
    void ChoosePath(QWidget *botao);
    // Puts the window in the state for correcting the settings after a failed connection.
    void PrepararParaConfiguracoes();

    // What the record commands do on a register or invoice page. The page
    // code sets them; an empty one does nothing.
    struct AcoesPagina {
        std::function<void()> novo;         // "Novo": NovoEmitente, NovoCliente, NovoProduto, NovoNfe
        std::function<void()> editar;       // extra steps of "Editar" (HabilitaNovoNFE on the NF-e page)
        std::function<void()> salvarNovo;   // "Salvar" in "Novo": SalvarEmitente ... SalvarNFe
        std::function<void()> salvarEdicao; // "Salvar" in "Editar": EditarEmitente ... EditarNFe
    };
    void definirAcoesPagina(Pagina pagina, AcoesPagina acoes);
    // Reads the invoice list again from the database and selects the invoice
    // given, or keeps the selected one for 0; the selected invoice is loaded
    // into the pages.
    void atualizarListaNotas(int codPedidos = 0);
    // The side column's buttons on or off (off while the program updates itself).
    void habilitarBotoesLaterais(bool habilitar);

    // The deferred save: arms TSalva_Nota with `intervaloMs` and shows the
    // "Salvando..." form modally; when the timer fires, `gravacao` (a whole
    // save in its own transaction) runs and the form closes. Returns false when
    // it threw; the failure has then been shown, and the caller must stop its save.
    [[nodiscard]] bool GravarComTSalvaNota(int intervaloMs, std::function<void()> gravacao);

    // The kinds of rows that hang on an invoice (items, payments, ...): each
    // plugs into the invoice's save and load here (core/notas/PartesNota.h).
    PartesNota &partesDaNota() { return m_estado.partes; }
    const PartesNota &partesDaNota() const { return m_estado.partes; }

    // The register name edits search as the user types only in "Browse", and
    // the invoice search edits only while an invoice is new or edited; their
    // handlers check these.
    bool buscasCadastroLigadas() const { return m_buscasCadastro; }
    bool buscasNotaLigadas() const { return m_buscasNota; }
    void ligarBuscasNota(bool ligar) { m_buscasNota = ligar; }

    // True once the one-time work of the first display has run.
    bool ativacaoConcluida() const { return m_ativado; }

    // The invoice's item pages (items, taxes, totals).
    PaginaItens *paginaItens() const { return m_itens; }
    // Payments, billing installments and referenced documents.
    PaginaCobranca *paginaCobranca() const { return m_cobranca; }
    // Import declarations and their additions.
    PaginaDeclaracoesImportacao *paginaImportacao() const { return m_importacao; }
    // The invoice header pages (fill from a header record, read back, picks by key).
    PaginaCabecalho *paginaCabecalho() const { return m_cabecalho; }
    // The settings page (the invoice pages read the XML version on it).
    PaginaConfiguracoes *paginaConfiguracoes() const { return m_config; }
    // The invoice list, its command states and the search popup.
    ListaNotas *listaNotas() const { return m_listaNotas; }
    // The window's queries over the data module's connection.
    ConsultasJanela &consultas() const { return *m_consultas; }

    // The side column's scale in percent for a screen of this height
    // (98 at 868 pixels), halves going to the even neighbour.
    static int escalaColunaLateral(int alturaTela);

signals:
    void modoAlterado(TForm2::Modo modo);

public slots:
    void sbtnEmitenteClick();
    void sbtnClienteClick();
    void sSpeedButton1Click();
    void sbtnProdutoClick();
    void sbtnNFeClick();
    // The NF-e page shown again after a command changed an invoice: the list
    // read again from the database, the invoice `codPedidos` selected (the
    // selected one for 0) and loaded into the pages, the workflow commands by
    // its state.
    void recarregarNota(int codPedidos);
    // What a page reports the toolbar can do; the commands it leaves unset keep their state.
    void aplicarEstadoBarra(const EstadoBarra &estado);
    void sbtnConfigClick();
    void sbtnFecharClick();
    void btnNovoClick();
    void btnSalvarClick();
    void btnEditarClick();
    void btnCancelarClick();
    // "Cancelar" pressed: on a new invoice with something typed or picked,
    // asks "Descartar a nota digitada?" first; No keeps the page as it is.
    void btnCancelarPressionado();
    // A second start asked for the window: show it normally and bring it to the front.
    void mostrarNaFrente();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // --- frame controls (tests reach them by object name, NomesJanela.h) ---
    QFrame *sPanel49 = nullptr;          // the side column
    QSplitter *sSplitter1 = nullptr;     // side column | work area
    QFrame *sPanel1 = nullptr;           // the logo panel, over the work area
    QTabWidget *sPageControl2 = nullptr; // the pages (Pagina), tabs hidden
    // Side buttons: "Emitente", "Cliente", "Transportadora" (sSpeedButton1),
    // "Produto", "NFe", "Configurações", "Fechar".
    QToolButton *sbtnEmitente = nullptr, *sbtnCliente = nullptr, *sSpeedButton1 = nullptr, *sbtnProduto = nullptr,
                *sbtnNFe = nullptr, *sbtnConfig = nullptr, *sbtnFechar = nullptr;
    // Toolbar: "Novo", "Salvar", "Editar", "Cancelar", "Transmitir" (sBitBtn3),
    // "Imprimir" (sBitBtn4), "Carta de Correção" (sBitBtn5), "Cancelamento"
    // (sBitBtn6), "Importar XML" (btnAbrir).
    QPushButton *btnNovo = nullptr, *btnSalvar = nullptr, *btnEditar = nullptr, *btnCancelar = nullptr,
                *sBitBtn3 = nullptr, *sBitBtn4 = nullptr, *sBitBtn5 = nullptr, *sBitBtn6 = nullptr, *btnAbrir = nullptr;
    QFrame *sPanel2 = nullptr;     // the toolbar
    QTimer *TSalva_Nota = nullptr; // the deferred save's timer

    // What the window's handlers and the pages share about the invoice being worked on.
    struct EstadoJanela {
        QString eventoEscolhido;
        int codigoPedidoAtual = 0;
        bool editandoItem = false;
        QString naturezaOperacaoCfop;
        ArquivosDoFluxo arquivos;
        PartesNota partes;
    };
    EstadoJanela m_estado;

    void montarJanela();  // TForm2Montagem.cpp
    void ligarComandos(); // TForm2Montagem.cpp
    void FormCreate();
    void FormShow();
    void FormActivate();
    // After a new connection: the queries opened again, the invoice list read again.
    void relerListas();
    // After the settings were saved: a new connection when the database
    // settings changed or there is none; the outcome is told either way.
    void conectarComAsConfiguracoes();
    void abrirPaginaCadastro(int pagina);
    void esconderBotoesFluxo();
    void TSalva_NotaTimer();
    void sPageControl2Change();
    bool bancoConectado() const;
    QWidget *pagina(int indice) const;

    Modo m_modo = Modo::Browse;
    // The invoice pages as "Novo" left them (EstadoDosControles), to tell
    // whether anything was typed since.
    QStringList m_notaEmBranco;
    QStringList estadoDaNota() const;
    std::array<AcoesPagina, 4> m_acoes;
    std::unique_ptr<ConsultasJanela> m_consultas;
    PaginaCadastros *m_cadastros = nullptr;
    PaginaNFe *m_nfe = nullptr;
    PaginaItens *m_itens = nullptr;
    PaginaCobranca *m_cobranca = nullptr;
    PaginaDeclaracoesImportacao *m_importacao = nullptr;
    PaginaCabecalho *m_cabecalho = nullptr;
    ListaNotas *m_listaNotas = nullptr;
    // The application-wide focus watch; cut when the window goes, since focus
    // still moves while its children are being destroyed.
    QMetaObject::Connection m_focoSubPaginas;
    PaginaConfiguracoes *m_config = nullptr;
    PaginaEventos *m_eventos = nullptr;
    ComandosAtualizacao *m_atualizacao = nullptr;
    PaginaTransmissao *m_transmissao = nullptr;
    ComandosNota *m_comandosNota = nullptr;
    ComandoImportarXml *m_importarXml = nullptr;
    bool m_buscasCadastro = true;
    bool m_buscasNota = false;
    bool m_ativado = false;
    bool m_mostrado = false;
    QString m_erroGravacao;
    std::function<void()> m_gravacao;
    bool m_gravacaoFalhou = false;
};

// The main window of the running program (null before start-up creates it).
extern TForm2 *Form2;
