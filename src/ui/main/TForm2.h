#pragma once

#include "core/notas/PartesNota.h"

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
class PaginaImportacao;
class ComandosAtualizacao;
class PaginaCabecalho;
class ListaNotas;

// The main window: side buttons switch its pages (issuer, customer and
// carrier, product, NF-e, settings), the bottom toolbar carries the record and
// workflow commands, and the window keeps the record mode and the state of the
// invoice being worked on. TForm2 coordinates; the page objects build and
// bind their own controls (PaginaCadastros, PaginaNFe, PaginaConfiguracoes).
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

    // --- state shared by the window's handlers and the page routines ---
    QString EventoEscolhido;
    int CodigoPedidoAtual = 0;
    // The invoice on the list's current row (QryPedidos), 0 when the list has none.
    int pedidoDaLista() const;
    // The list's invoice, or CodigoPedidoAtual when the list has none.
    int pedidoSelecionado() const;
    // The transaction of the list's query (the window's one transaction);
    // throws when there is no connection.
    IBTransaction &transacaoDaLista() const;
    QString NumeroNotaHomologacao;
    bool ExclusaoImportacaoPendente = false;
    bool EditandoItem = false;
    QString NaturezaOperacaoCfop;
    // The documents one press of "Transmitir" hands from step to step.
    QString ArquivoXmlGerado, ArquivoXmlAssinado, ArquivoLote, ArquivoTransmissao, ArquivoConsulta, ArquivoRetorno;
    qint64 TamanhoDownload = 0;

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
        std::function<void()> novo;          // "Novo": NovoEmitente, NovoCliente, NovoProduto, NovoNfe
        std::function<void()> editar;        // extra steps of "Editar" (HabilitaNovoNFE on the NF-e page)
        std::function<void()> salvarNovo;    // "Salvar" in "Novo": SalvarEmitente ... SalvarNFe
        std::function<void()> salvarEdicao;  // "Salvar" in "Editar": EditarEmitente ... EditarNFe
    };
    void definirAcoesPagina(Pagina pagina, AcoesPagina acoes);
    // Loads the current row of the invoice list into the invoice pages; set by the invoice list code.
    std::function<void()> MostrarNotas;
    // Reads the invoice list again from QryPedidos (after it was opened or
    // reopened) and selects the invoice given, or keeps the selected one for
    // 0; set by the invoice list code.
    std::function<void(int codPedidos)> AtualizarListaNotas;

    // The deferred save: arms TSalva_Nota with `intervaloMs` and shows the
    // "Salvando..." form modally; when the timer fires, the statement of the
    // active page (its insert query) is executed and committed, and the form
    // closes. Returns false when the statement failed; the failure has then
    // been shown, and the caller must stop its save.
    [[nodiscard]] bool GravarComTSalvaNota(int intervaloMs);
    // The same, running `gravacao` (a whole save in its own transaction) in
    // place of the page's insert query; its exception is the failure shown.
    [[nodiscard]] bool GravarComTSalvaNota(int intervaloMs, std::function<void()> gravacao);

    // The kinds of rows that hang on an invoice (items, payments, ...): each
    // plugs into the invoice's save and load here (core/notas/PartesNota.h).
    PartesNota PartesDaNota;

    // The register name edits search as the user types only in "Browse", and
    // the invoice search edits only while an invoice is new or edited; their
    // handlers check these.
    bool buscasCadastroLigadas() const { return m_buscasCadastro; }
    bool buscasNotaLigadas() const { return m_buscasNota; }
    void ligarBuscasNota(bool ligar) { m_buscasNota = ligar; }

    // True once the one-time work of the first display has run.
    bool ativacaoConcluida() const { return m_ativado; }

    PaginaConfiguracoes *paginaConfiguracoes() const { return m_config; }
    PaginaEventos *paginaEventos() const { return m_eventos; }
    PaginaInutilizacao *paginaInutilizacao() const { return m_inutilizacao; }
    // The invoice's item pages (items, taxes, totals).
    PaginaItens *paginaItens() const { return m_itens; }
    // Payments, billing installments and referenced documents.
    PaginaCobranca *paginaCobranca() const { return m_cobranca; }
    // Import declarations and their additions.
    PaginaImportacao *paginaImportacao() const { return m_importacao; }
    // The invoice header pages (fill from a header record, read back, picks by key).
    PaginaCabecalho *paginaCabecalho() const { return m_cabecalho; }
    // The invoice list, its command states and the search popup.
    ListaNotas *listaNotas() const { return m_listaNotas; }
    // The window's queries over the data module's connection.
    ConsultasJanela &consultas() const { return *m_consultas; }

    // --- frame controls (the pages find their own by object name) ---
    QFrame *sPanel49 = nullptr;
    QSplitter *sSplitter1 = nullptr;
    QFrame *sPanel1 = nullptr;
    QLabel *sImage1 = nullptr;
    QFrame *sPanel3 = nullptr;
    QFrame *sPanel2 = nullptr;
    QTabWidget *sPageControl2 = nullptr;
    QToolButton *sbtnEmitente = nullptr, *sbtnCliente = nullptr, *sSpeedButton1 = nullptr, *sbtnProduto = nullptr,
                *sbtnNFe = nullptr, *sbtnConfig = nullptr, *sbtnFechar = nullptr;
    QPushButton *btnNovo = nullptr, *btnSalvar = nullptr, *btnEditar = nullptr, *btnCancelar = nullptr,
                *sBitBtn3 = nullptr, *sBitBtn4 = nullptr, *sBitBtn5 = nullptr, *sBitBtn6 = nullptr,
                *btnAbrir = nullptr;
    QTimer *TSalva_Nota = nullptr;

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
    void sbtnConfigClick();
    void sbtnFecharClick();
    void btnNovoClick();
    void btnSalvarClick();
    void btnEditarClick();
    void btnCancelarClick();
    // A second start asked for the window: show it normally and bring it to the front.
    void mostrarNaFrente();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void montarJanela();   // TForm2Montagem.cpp
    void ligarComandos();  // TForm2Montagem.cpp
    void FormCreate();
    void FormShow();
    void FormActivate();
    void abrirPaginaCadastro(int pagina);
    void esconderBotoesFluxo();
    void TSalva_NotaTimer();
    // Executes and commits the insert query of the page (0 to 3); page 4 has none.
    void executarGravacaoDaPagina(int pagina);
    void sPageControl2Change();
    void sPageControl3Enter();
    void sPageControl7Change();
    bool bancoConectado() const;
    QWidget *pagina(int indice) const;

    Modo m_modo = Modo::Browse;
    std::array<AcoesPagina, 4> m_acoes;
    std::unique_ptr<ConsultasJanela> m_consultas;
    PaginaCadastros *m_cadastros = nullptr;
    PaginaNFe *m_nfe = nullptr;
    PaginaItens *m_itens = nullptr;
    PaginaCobranca *m_cobranca = nullptr;
    PaginaImportacao *m_importacao = nullptr;
    PaginaCabecalho *m_cabecalho = nullptr;
    ListaNotas *m_listaNotas = nullptr;
    // The application-wide focus watch; cut when the window goes, since focus
    // still moves while its children are being destroyed.
    QMetaObject::Connection m_focoSubPaginas;
    PaginaConfiguracoes *m_config = nullptr;
    PaginaEventos *m_eventos = nullptr;
    PaginaInutilizacao *m_inutilizacao = nullptr;
    ComandosAtualizacao *m_atualizacao = nullptr;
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
