// Builds the main window's frame: side column, logo panel, work area with the
// page control and the bottom toolbar, and wires the commands.
#include "ui/main/TForm2.h"

#include "ui/cadastros/PaginaCadastros.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/main/ComandosAtualizacao.h"
#include "ui/main/Guarda.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ComandoImportarXml.h"
#include "ui/notas/ComandosNota.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/PaginaCabecalho.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaDeclaracoesImportacao.h"
#include "ui/notas/PaginaEventos.h"
#include "ui/notas/PaginaInutilizacao.h"
#include "ui/notas/PaginaItens.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/notas/PaginaTransmissao.h"
#include "ui/widgets/Tag.h"
#include "ui/widgets/Tela.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace NomesJanela;

namespace {

QToolButton *botaoLateral(QWidget *pai, const char *nome, const QString &texto, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolTip(dica);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(48);
    pai->layout()->addWidget(b);
    return b;
}

QPushButton *botaoBarra(QWidget *pai, QHBoxLayout *layout, const char *nome, const QString &texto, int tag,
                        bool habilitado)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    setTag(b, tag);
    b->setEnabled(habilitado);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

void TForm2::montarJanela()
{
    auto *central = new QWidget(this);
    central->setObjectName(QLatin1String(moldura::Central));
    auto *raiz = new QHBoxLayout(central);
    raiz->setContentsMargins(0, 0, 0, 0);
    sSplitter1 = new QSplitter(Qt::Horizontal, central);
    sSplitter1->setObjectName(QLatin1String(moldura::Divisor));
    raiz->addWidget(sSplitter1);

    sPanel49 = new QFrame(sSplitter1);
    sPanel49->setObjectName(QLatin1String(moldura::ColunaLateral));
    sPanel49->setFrameShape(QFrame::StyledPanel);
    auto *lateral = new QVBoxLayout(sPanel49);
    sbtnEmitente =
        botaoLateral(sPanel49, lateral::Emitente, QStringLiteral("Emitente"), QStringLiteral("Cadastro de Emitente"));
    sbtnCliente =
        botaoLateral(sPanel49, lateral::Cliente, QStringLiteral("Cliente"), QStringLiteral("Cadastro de Cliente"));
    sSpeedButton1 = botaoLateral(sPanel49, lateral::Transportadora, QStringLiteral("Transportadora"),
                                 QStringLiteral("Cadastro de Transportadora"));
    sbtnProduto =
        botaoLateral(sPanel49, lateral::Produto, QStringLiteral("Produto"), QStringLiteral("Cadastro de Produto"));
    sbtnNFe =
        botaoLateral(sPanel49, lateral::NFe, QStringLiteral("NFe"), QStringLiteral("Cadastro e Transmissão de Notas"));
    sbtnConfig = botaoLateral(sPanel49, lateral::Configuracoes, QStringLiteral("Configurações"),
                              QStringLiteral("Configurações Gerais do Aplicativo"));
    sbtnFechar = botaoLateral(sPanel49, lateral::Fechar, QStringLiteral("Fechar"), QString());
    lateral->addStretch();
    sPanel49->setMinimumWidth(100);

    // The logo panel and the work area share one cell: the logo covers the
    // work area whenever it is shown.
    auto *direita = new QWidget(sSplitter1);
    direita->setObjectName(QLatin1String(moldura::Direita));
    auto *celula = new QGridLayout(direita);
    celula->setContentsMargins(0, 0, 0, 0);

    auto *sPanel3 = new QFrame(direita);
    sPanel3->setObjectName(QLatin1String(moldura::AreaTrabalho));
    auto *trabalho = new QVBoxLayout(sPanel3);
    trabalho->setContentsMargins(0, 0, 0, 0);
    // The pages scroll when the screen is smaller than they are, so that the
    // toolbar below them stays within the window (800 x 600 screens).
    auto *rolagem = new QScrollArea(sPanel3);
    rolagem->setObjectName(QLatin1String(moldura::Rolagem));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    // The pages' controls take the focus, not the frame that scrolls them.
    rolagem->setFocusPolicy(Qt::NoFocus);
    sPageControl2 = new QTabWidget;
    sPageControl2->setObjectName(QLatin1String(moldura::Paginas));
    rolagem->setWidget(sPageControl2);
    trabalho->addWidget(rolagem, 1);

    sPanel2 = new QFrame(sPanel3);
    sPanel2->setObjectName(QLatin1String(moldura::Barra));
    sPanel2->setFrameShape(QFrame::StyledPanel);
    auto *barra = new QHBoxLayout(sPanel2);
    btnNovo = botaoBarra(sPanel2, barra, barra::Novo, QStringLiteral("Novo"), 10, true);
    btnSalvar = botaoBarra(sPanel2, barra, barra::Salvar, QStringLiteral("Salvar"), 20, false);
    btnEditar = botaoBarra(sPanel2, barra, barra::Editar, QStringLiteral("Editar"), 30, false);
    btnCancelar = botaoBarra(sPanel2, barra, barra::Cancelar, QStringLiteral("Cancelar"), 40, false);
    sBitBtn3 = botaoBarra(sPanel2, barra, barra::Transmitir, QStringLiteral("Transmitir"), 40, true);
    sBitBtn4 = botaoBarra(sPanel2, barra, barra::Imprimir, QStringLiteral("Imprimir"), 40, true);
    barra->addStretch();
    sBitBtn5 = botaoBarra(sPanel2, barra, barra::CartaCorrecao, QStringLiteral("Carta de Correção"), 40, false);
    sBitBtn6 = botaoBarra(sPanel2, barra, barra::Cancelamento, QStringLiteral("Cancelamento"), 40, false);
    btnAbrir = botaoBarra(sPanel2, barra, barra::ImportarXml, QStringLiteral("Importar XML"), 10, true);
    trabalho->addWidget(sPanel2);
    celula->addWidget(sPanel3, 0, 0);

    sPanel1 = new QFrame(direita);
    sPanel1->setObjectName(QLatin1String(moldura::Logo));
    sPanel1->setAutoFillBackground(true);
    auto *logo = new QVBoxLayout(sPanel1);
    auto *sImage1 = new QLabel(QStringLiteral("NFe - QMS Software"), sPanel1);
    sImage1->setObjectName(QLatin1String(moldura::ImagemLogo));
    sImage1->setAlignment(Qt::AlignCenter);
    QFont f = sImage1->font();
    f.setPixelSize(48);
    f.setBold(true);
    sImage1->setFont(f);
    sImage1->setStyleSheet(QStringLiteral("color: #c00000;"));
    logo->addWidget(sImage1);
    celula->addWidget(sPanel1, 0, 0);

    sSplitter1->addWidget(sPanel49);
    sSplitter1->addWidget(direita);
    sSplitter1->setStretchFactor(1, 1);
    setCentralWidget(central);

    m_cadastros = new PaginaCadastros(this, *m_consultas, sPageControl2);
    m_nfe = new PaginaNFe(this, sPageControl2);
    m_itens = new PaginaItens(this, m_nfe, *m_consultas);
    m_cobranca = new PaginaCobranca(this, m_nfe, *m_consultas);
    m_importacao = new PaginaDeclaracoesImportacao(this, m_nfe, *m_consultas);
    m_cabecalho = new PaginaCabecalho(this, m_nfe, *m_consultas);
    m_listaNotas = new ListaNotas(this, m_nfe, m_cabecalho, *m_consultas);
    m_config = new PaginaConfiguracoes(this, sPageControl2, *m_consultas);
    m_eventos = new PaginaEventos(this, *m_consultas, m_nfe);
    m_transmissao = new PaginaTransmissao(this, *m_consultas, m_nfe, m_eventos);
    new PaginaInutilizacao(this, *m_consultas, m_config, m_nfe);
    m_comandosNota = new ComandosNota(this, m_nfe, m_eventos, *m_consultas);
    m_atualizacao = new ComandosAtualizacao(this, m_config);
    m_importarXml = new ComandoImportarXml(this, *m_consultas);
    sPageControl2->tabBar()->setVisible(false);
    // A hidden tab bar taking the focus would hold Tab where it is: the
    // window would pass the focus to it, and nothing can focus it.
    sPageControl2->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Each page scrolls only as far as it reaches, and a page switched to
    // shows its top, not the place the last page was scrolled to.
    for (QTabWidget *abas : findChildren<QTabWidget *>())
        tamanhoPelaPaginaAtual(abas);
    listasEncolhiveis(this);
    connect(sPageControl2, &QTabWidget::currentChanged, rolagem, [rolagem] { rolarParaTopo(rolagem); });

    TSalva_Nota = new QTimer(this);
    TSalva_Nota->setObjectName(QLatin1String(moldura::TimerGravacao));
    TSalva_Nota->setSingleShot(true);
}

void TForm2::ligarComandos()
{
    const auto ligar = [this](QAbstractButton *b, void (TForm2::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { protegido([&] { (this->*handler)(); }); });
    };
    ligar(sbtnEmitente, &TForm2::sbtnEmitenteClick);
    ligar(sbtnCliente, &TForm2::sbtnClienteClick);
    ligar(sSpeedButton1, &TForm2::sSpeedButton1Click);
    ligar(sbtnProduto, &TForm2::sbtnProdutoClick);
    ligar(sbtnNFe, &TForm2::sbtnNFeClick);
    ligar(sbtnConfig, &TForm2::sbtnConfigClick);
    ligar(sbtnFechar, &TForm2::sbtnFecharClick);
    ligar(btnNovo, &TForm2::btnNovoClick);
    ligar(btnSalvar, &TForm2::btnSalvarClick);
    ligar(btnEditar, &TForm2::btnEditarClick);
    ligar(btnCancelar, &TForm2::btnCancelarPressionado);
    // A side button opens its page at the top, also the page already open.
    auto *rolagem = findChild<QScrollArea *>(QLatin1String(moldura::Rolagem));
    for (QToolButton *b : {sbtnEmitente, sbtnCliente, sSpeedButton1, sbtnProduto, sbtnNFe, sbtnConfig})
        connect(b, &QAbstractButton::clicked, rolagem, [rolagem] { rolarParaTopo(rolagem); });
    // The toolbar's workflow commands run in the page objects that own them.
    const auto ligarNaPagina = [](QAbstractButton *b, QObject *pagina, auto handler) {
        connect(b, &QAbstractButton::clicked, pagina, [handler] { protegido(handler); });
    };
    ligarNaPagina(sBitBtn3, m_transmissao, [this] { m_transmissao->sBitBtn3Click(); });
    ligarNaPagina(sBitBtn4, m_comandosNota, [this] { m_comandosNota->sBitBtn4Click(); });
    ligarNaPagina(sBitBtn5, m_eventos, [this] { m_eventos->sBitBtn5Click(); });
    ligarNaPagina(sBitBtn6, m_eventos, [this] { m_eventos->sBitBtn6Click(); });
    connect(btnAbrir, &QAbstractButton::clicked, m_importarXml, [this] { m_importarXml->importar(); });
    // What the pages report the toolbar can do.
    connect(m_listaNotas, &ListaNotas::estadoComandosAlterado, this, &TForm2::aplicarEstadoBarra);
    connect(m_eventos, &PaginaEventos::estadoComandosAlterado, this, &TForm2::aplicarEstadoBarra);
    connect(m_listaNotas, &ListaNotas::notaSelecionadaMudou, m_eventos, &PaginaEventos::mostrarNota);
    connect(m_cadastros, &PaginaCadastros::estadoComandosAlterado, this, &TForm2::aplicarEstadoBarra);
    connect(TSalva_Nota, &QTimer::timeout, this, [this] { TSalva_NotaTimer(); });
    connect(sPageControl2->tabBar(), &QTabBar::tabBarClicked, this,
            [this] { protegido([&] { sPageControl2Change(); }); });
    // The invoice sub-pages' "enter": the focus moves into them from elsewhere.
    m_focoSubPaginas = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *depois) {
        if (m_nfe->dentroDasSubPaginas(depois) && !m_nfe->dentroDasSubPaginas(antes))
            protegido([&] { m_nfe->sPageControl3Enter(); });
    });
    // A control reached from the keyboard comes into view (a list by its
    // current row), so nothing on a page needs the wheel; a click keeps the
    // page where it is: the user clicked on what was in view.
    connect(qApp, &QApplication::focusChanged, this, [rolagem](QWidget *, QWidget *depois) {
        if (depois && rolagem->isAncestorOf(depois) && QGuiApplication::mouseButtons() == Qt::NoButton)
            mostrarNaRolagem(depois, parteEmFoco(depois));
    });
    connect(m_nfe, &PaginaNFe::subPaginaTrocada, this, [this] {
        if (m_nfe->dentroDasSubPaginas(QApplication::focusWidget()))
            protegido([&] { m_nfe->sPageControl3Enter(); });
    });
    connect(m_nfe, &PaginaNFe::abaProdutosTrocada, this,
            [this] { protegido([&] { m_nfe->sPageControl7Change(m_modo == Modo::Novo); }); });
}
