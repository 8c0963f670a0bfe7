#include "ui/main/TForm2.h"

#include "ui/main/ComandosPendentes.h"

#include "core/settings/Configuracoes.h"
#include "core/startup/ConexaoInicio.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "core/startup/TDM1.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "ui/cadastros/PaginaCadastros.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/forms/TFSplash.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/ComandosAtualizacao.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/GruposTag.h"
#include "ui/main/Guarda.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaItens.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/Tag.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <stdexcept>

TForm2 *Form2 = nullptr;

namespace {

constexpr int LarguraColunaLateral = 163;

} // namespace

TForm2::TForm2(QWidget *parent) : QMainWindow(parent), m_consultas(std::make_unique<ConsultasJanela>(DM1))
{
    setObjectName(QLatin1String(NomesJanela::moldura::Janela));
    setWindowTitle(QStringLiteral("Sistema de Emissão de NFe - QMS Software"));
    resize(1024, 700);
    montarJanela();
    ligarComandos();
    desabilitarBotoesSemComando(this);
    FormCreate();
    // A new connection (after one was lost, or new settings) closed every
    // query: the lists are read again from it.
    if (DM1)
        DM1->aoReconectar = [this] { relerListas(); };
}

void TForm2::relerListas()
{
    if (!m_ativado)
        return; // the first activation opens them
    const int atual = m_listaNotas ? m_listaNotas->codigoSelecionado() : 0;
    m_consultas->abrirNaAtivacao();
    if (m_listaNotas)
        m_listaNotas->reabrirConsulta(atual);
}

TForm2::~TForm2()
{
    disconnect(m_focoSubPaginas);
    if (DM1)
        DM1->aoReconectar = nullptr;
    // The pages and commands watch the window's widgets (event filters,
    // connections) and reach into the window: they go first, newest first,
    // while the window is whole, so that nothing the widgets' teardown sends
    // (the focus leaving the closing window) reaches a half-destroyed window.
    QList<QPointer<QObject>> filhos;
    for (QObject *filho : children())
        if (!filho->isWidgetType() && !qobject_cast<QLayout *>(filho))
            filhos.prepend(filho);
    for (const QPointer<QObject> &filho : filhos)
        delete filho.data();
    if (Form2 == this)
        Form2 = nullptr;
}

int TForm2::escalaColunaLateral(int alturaTela)
{
    const double fator = (alturaTela - 868.0) / 868.0 * 100.0 + 98.0;
    return int(std::nearbyint(fator)); // the default rounding sends halves to the even neighbour
}

void TForm2::FormCreate()
{
    sPanel1->raise();
    sPanel2->setVisible(false);
    const QScreen *tela = QGuiApplication::primaryScreen();
    const int escala = escalaColunaLateral(tela ? tela->geometry().height() : 868);
    sPanel49->resize(LarguraColunaLateral * escala / 100, sPanel49->height());
    sSplitter1->setSizes({LarguraColunaLateral * escala / 100, width()});
    QFont f = sPanel49->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * escala / 100.0);
    sPanel49->setFont(f);
}

void TForm2::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    FormShow();
    // The searches' names load on their own thread and connection from now,
    // beside the window's first display.
    if (bancoConectado())
        protegido([&] { consultas().carregarBuscas(); });
    // The one-time work runs once the window is on screen, never again at later activations.
    QTimer::singleShot(0, this, [this] { protegido([&] { FormActivate(); }); });
}

void TForm2::FormShow()
{
    if (FSplash)
        FSplash->close();
}

void TForm2::FormActivate()
{
    showMaximized();
    const bool conectado = bancoConectado();
    if (conectado)
        m_consultas->abrirNaAtivacao();

    m_nfe->esconderNaAtivacao();

    VersaoAtual = VersaoExe();
    m_config->mostrarVersao(VersaoAtual);

    esconderBotoesFluxo();
    m_nfe->voltarAsPrimeirasAbas();
    ligarBuscasNota(false);
    m_estado.eventoEscolhido.clear();
    m_estado.editandoItem = false;

    if (!FormSalvando)
        FormSalvando = new TFormSalvando(this);
    definirModo(Modo::Browse);
    LerConfiguracoes();
    m_ativado = true;

    // Without a connection the settings page opens so that it can be corrected
    // and saved at once (hence after the mode was set), on the tab that holds
    // the connection.
    if (!conectado) {
        sbtnConfigClick();
        m_config->abrirAba(PaginaConfiguracoes::AbaBaseDeDados);
    }

    m_atualizacao->verificarNaAtivacao();
}

void TForm2::esconderBotoesFluxo()
{
    for (QPushButton *b : {btnAbrir, sBitBtn5, sBitBtn6, sBitBtn3, sBitBtn4})
        b->setVisible(false);
}

QString TForm2::VersaoExe()
{
    const QStringList partes = QStringLiteral(VO_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (partes.isEmpty())
        return {};
    int numeros[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < partes.size(); ++i) {
        bool ok = false;
        numeros[i] = partes[i].toInt(&ok);
        if (!ok)
            return {};
    }
    return QStringLiteral("%1.%2.%3.%4").arg(numeros[0]).arg(numeros[1]).arg(numeros[2]).arg(numeros[3]);
}

void TForm2::definirModo(Modo modo)
{
    if (modo == m_modo)
        return;
    m_modo = modo;
    emit modoAlterado(modo);
}

TForm2::Pagina TForm2::paginaAtual() const
{
    return Pagina(sPageControl2->currentIndex());
}

void TForm2::mostrarPagina(Pagina p)
{
    sPageControl2->setCurrentIndex(p);
}

QWidget *TForm2::pagina(int indice) const
{
    return sPageControl2->widget(indice);
}

void TForm2::definirAcoesPagina(Pagina p, AcoesPagina acoes)
{
    if (p >= 0 && p < int(m_acoes.size()))
        m_acoes[size_t(p)] = std::move(acoes);
}

// ---------------------------------------------------------------- groups

void TForm2::ControlarComponentesDeUmTab(const QWidget *MeuTab, bool MeuEnabled)
{
    ::ControlarComponentesDeUmTab(this, MeuTab, MeuEnabled);
}

void TForm2::LimparComponentesDeUmTab(const QWidget *MeuTab)
{
    ::LimparComponentesDeUmTab(this, MeuTab);
}

void TForm2::RetornaIndex(const QWidget *MeuTab)
{
    ::RetornaIndex(this, MeuTab);
}

void TForm2::LimparComponentes()
{
    ::LimparComponentes(this);
}

void TForm2::sPageControl2Change()
{
    LimparComponentes();
    ControlarComponentesDeUmTab(sPageControl2->currentWidget(), false);
    ControlarComponentesDeUmTab(m_nfe->subPaginaAtual(), false);
}

// ---------------------------------------------------------------- modes

void TForm2::Habilita()
{
    const std::initializer_list<QToolButton *> laterais = {sbtnEmitente, sbtnCliente, sSpeedButton1,
                                                           sbtnProduto,  sbtnNFe,     sbtnConfig};
    if (editandoRegistro()) {
        btnNovo->setEnabled(false);
        btnEditar->setEnabled(false);
        btnCancelar->setEnabled(true);
        btnSalvar->setEnabled(true);
        for (QToolButton *b : laterais)
            b->setEnabled(false);
        for (QPushButton *b : {sBitBtn3, sBitBtn4, sBitBtn5, sBitBtn6})
            b->setEnabled(false);
        m_buscasCadastro = false;
    } else if (m_modo == Modo::Browse) {
        // "Editar" follows the register's own selection.
        btnNovo->setEnabled(true);
        btnSalvar->setEnabled(false);
        btnCancelar->setEnabled(false);
        for (QToolButton *b : laterais)
            b->setEnabled(true);
        m_buscasCadastro = true;
    }
}

// ---------------------------------------------------------------- side buttons

void TForm2::abrirPaginaCadastro(int indice)
{
    m_nfe->esconderRetorno();
    sPageControl2->setCurrentIndex(indice);
    sPanel1->setVisible(false);
    sPanel2->setVisible(true);
    btnEditar->setEnabled(false);
    btnNovo->setEnabled(true);
    for (QPushButton *b : {sBitBtn3, sBitBtn4, sBitBtn5, sBitBtn6}) {
        b->setEnabled(false);
        b->setVisible(false);
    }
    btnAbrir->setVisible(false);
}

void TForm2::sbtnEmitenteClick()
{
    abrirPaginaCadastro(PaginaEmitente);
    LimparComponentesDeUmTab(pagina(PaginaEmitente));
    RetornaIndex(pagina(PaginaEmitente));
    m_cadastros->limparBuscaEmitente();
}

void TForm2::sbtnClienteClick()
{
    abrirPaginaCadastro(PaginaCliente);
    m_cadastros->escolherTipoCliente(PaginaCadastros::Cliente);
    LimparComponentesDeUmTab(pagina(PaginaCliente));
    RetornaIndex(pagina(PaginaCliente));
    m_cadastros->abrirCadastroCliente(PaginaCadastros::Cliente);
}

void TForm2::sSpeedButton1Click()
{
    abrirPaginaCadastro(PaginaCliente);
    m_cadastros->escolherTipoCliente(PaginaCadastros::Transportadora);
    LimparComponentesDeUmTab(pagina(PaginaCliente));
    RetornaIndex(pagina(PaginaCliente));
    m_cadastros->abrirCadastroCliente(PaginaCadastros::Transportadora);
}

void TForm2::sbtnProdutoClick()
{
    abrirPaginaCadastro(PaginaProduto);
    LimparComponentesDeUmTab(pagina(PaginaProduto));
    RetornaIndex(pagina(PaginaProduto));
}

void TForm2::sbtnNFeClick()
{
    recarregarNota(0);
}

void TForm2::recarregarNota(int codPedidos)
{
    for (QPushButton *b : {btnAbrir, sBitBtn5, sBitBtn6, sBitBtn3, sBitBtn4})
        b->setVisible(true);
    for (QPushButton *b : {sBitBtn3, sBitBtn4, sBitBtn5, sBitBtn6, btnSalvar})
        b->setEnabled(false);
    m_nfe->esconderRetorno();
    sPageControl2->setCurrentIndex(PaginaNFe_);
    sPanel1->setVisible(false);
    sPanel2->setVisible(true);
    btnEditar->setEnabled(false);
    btnNovo->setEnabled(true);
    if (m_nfe->listaDisponivel())
        m_nfe->focarLista();
    atualizarListaNotas(codPedidos);
    if (m_nfe->listaTemNotas())
        m_listaNotas->MostrarNotas();
}

void TForm2::atualizarListaNotas(int codPedidos)
{
    m_listaNotas->reabrirConsulta(codPedidos ? codPedidos : m_listaNotas->codigoSelecionado());
}

void TForm2::habilitarBotoesLaterais(bool habilitar)
{
    for (QToolButton *b : {sbtnEmitente, sbtnCliente, sbtnProduto, sSpeedButton1, sbtnNFe, sbtnConfig, sbtnFechar})
        b->setEnabled(habilitar);
}

void TForm2::aplicarEstadoBarra(const EstadoBarra &e)
{
    const std::pair<const std::optional<bool> *, QPushButton *> comandos[] = {
        {&e.novo, btnNovo},        {&e.salvar, btnSalvar},  {&e.editar, btnEditar},       {&e.cancelar, btnCancelar},
        {&e.transmitir, sBitBtn3}, {&e.imprimir, sBitBtn4}, {&e.cartaCorrecao, sBitBtn5}, {&e.cancelamento, sBitBtn6}};
    for (const auto &[ligado, botao] : comandos)
        if (ligado->has_value())
            botao->setEnabled(**ligado);
}

void TForm2::sbtnConfigClick()
{
    m_nfe->esconderRetorno();
    sPanel1->raise();
    sPageControl2->setCurrentIndex(PaginaConfig);
    sPanel1->setVisible(false);
    sPanel2->setVisible(true);
    definirModo(Modo::Config);
    LerConfiguracoes();
    m_config->mostrarCertificados();
    m_config->voltarAsPrimeirasAbas();
    btnSalvar->setEnabled(true);
    for (QPushButton *b : {btnNovo, btnEditar, btnCancelar})
        b->setEnabled(false);
    for (QPushButton *b : {sBitBtn3, sBitBtn4, sBitBtn5, sBitBtn6}) {
        b->setEnabled(false);
        b->setVisible(false);
    }
    btnAbrir->setVisible(false);
}

void TForm2::sbtnFecharClick()
{
    m_nfe->esconderRetorno();
    if (sPanel1->isVisibleTo(this)) {
        close();
        return;
    }
    sPanel1->setVisible(true);
    sPanel1->raise();
    btnCancelarClick();
    if (sPanel2->isVisibleTo(this))
        sPanel2->setVisible(false);
}

// ---------------------------------------------------------------- toolbar

void TForm2::btnNovoClick()
{
    // The mode is a name of its own, never the button's caption (which may
    // gain a shortcut mark or another wording).
    definirModo(Modo::Novo);
    btnAbrir->setEnabled(false);
    const int p = sPageControl2->currentIndex();
    if (p >= 0 && p < int(m_acoes.size()) && m_acoes[size_t(p)].novo)
        m_acoes[size_t(p)].novo();
    Habilita();
    m_nfe->esconderRetorno();
    QWidget *atual = sPageControl2->currentWidget();
    ControlarComponentesDeUmTab(atual, true);
    LimparComponentesDeUmTab(atual);
    RetornaIndex(atual);
    if (p == PaginaNFe_)
        m_notaEmBranco = estadoDaNota();
}

QStringList TForm2::estadoDaNota() const
{
    // The entry sub-pages only: the event sub-pages follow the invoice list.
    QStringList estado;
    for (int i = 0; i <= 8; ++i)
        if (const QWidget *sub = m_nfe->subPagina(i))
            estado << EstadoDosControles(sub);
    return estado;
}

void TForm2::btnEditarClick()
{
    definirModo(Modo::Editar);
    Habilita();
    m_nfe->esconderRetorno();
    btnAbrir->setEnabled(false);
    const int p = sPageControl2->currentIndex();
    ControlarComponentesDeUmTab(sPageControl2->currentWidget(), true);
    if (p == PaginaEmitente)
        m_cadastros->habilitarPastaEmitente(true);
    if (p == PaginaNFe_) {
        if (m_acoes[PaginaNFe_].editar)
            m_acoes[PaginaNFe_].editar();
        ligarBuscasNota(true);
        m_nfe->travarLista(true);
    }
}

void TForm2::btnSalvarClick()
{
    const int p = sPageControl2->currentIndex();
    if (m_modo == Modo::Config && p == PaginaConfig) {
        SalvarConfiguracoes();
    } else if (p >= 0 && p < int(m_acoes.size())) {
        const AcoesPagina &acoes = m_acoes[size_t(p)];
        if (m_modo == Modo::Novo && acoes.salvarNovo)
            acoes.salvarNovo();
        else if (m_modo == Modo::Editar && acoes.salvarEdicao)
            acoes.salvarEdicao();
    }
    btnAbrir->setEnabled(true);
}

void TForm2::btnCancelarPressionado()
{
    const bool notaDigitada =
        m_modo == Modo::Novo && sPageControl2->currentIndex() == PaginaNFe_ && estadoDaNota() != m_notaEmBranco;
    if (notaDigitada &&
        dialogs().messageBox(QStringLiteral("Descartar a nota digitada?"), QStringLiteral("Atenção!"),
                             Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No) != Dialogs::Yes)
        return;
    btnCancelarClick();
}

void TForm2::btnCancelarClick()
{
    if (m_modo == Modo::Config) {
        sPanel1->setVisible(true);
        sPanel1->raise();
    }
    const int p = sPageControl2->currentIndex();
    if (p == PaginaEmitente)
        m_cadastros->habilitarPastaEmitente(false);
    definirModo(Modo::Browse);
    Habilita();
    // An event chosen and given up is not sent by the next "Transmitir".
    m_estado.eventoEscolhido.clear();

    QWidget *atual = sPageControl2->currentWidget();
    QWidget *sub = m_nfe->subPaginaAtual();
    ControlarComponentesDeUmTab(atual, false);
    ControlarComponentesDeUmTab(sub, false);
    LimparComponentesDeUmTab(atual);
    LimparComponentesDeUmTab(sub);
    RetornaIndex(sub);
    RetornaIndex(atual);

    if (sub) {
        m_nfe->encerrarEdicao();
        m_cobranca->encerrarEdicao();
        btnAbrir->setEnabled(true);
    }
    m_nfe->mostrarSubPagina(0);
    if (p == PaginaNFe_ && m_nfe->listaDisponivel()) {
        m_nfe->focarLista();
        m_listaNotas->MostrarNotas();
    }
    // An item left in the form goes with the cancelled invoice.
    m_itens->descartarFormulario();
    ligarBuscasNota(false);
    m_nfe->esconderAbasEventos();
    for (QLabel *rotulo : findChildren<QLabel *>())
        if (rotulo->property("obrigatorio").toBool())
            CamposPreenchidos(rotulo);
}

// ---------------------------------------------------------------- settings page

void TForm2::LerConfiguracoes()
{
    Config::ValoresPagina v = m_config->valores();
    Config::LerConfiguracoes(v);
    m_config->mostrar(v);
}

void TForm2::SalvarConfiguracoes()
{
    bool falhou = false;
    const Dialogs::Button resposta = Config::SalvarConfiguracoes(m_config->valores(), &falhou);
    if (falhou)
        return; // nothing was saved: the page stays open with what was typed
    if (resposta == Dialogs::Yes) {
        sPanel1->setVisible(true);
        sPanel1->raise();
    }
    btnSalvar->setEnabled(false);
    btnEditar->setEnabled(false);
    btnCancelar->setEnabled(false);
    btnNovo->setEnabled(true);
    if (resposta == Dialogs::Yes)
        conectarComAsConfiguracoes();
}

void TForm2::conectarComAsConfiguracoes()
{
    if (!DM1)
        return;
    const ConexaoInicio conexao = LerConexaoInicio(IniFile(CreateIniFile()));
    IBDatabase &banco = DM1->IBDatabase1;
    const bool mesma = conexao.nomeBanco() == banco.DatabaseName() && conexao.parametros() == banco.Params();
    if (mesma && banco.Connected() && !banco.ConnectionLost())
        return;
    const bool semBuscas = !banco.Connected();
    try {
        DM1->Reconectar(conexao);
    } catch (const std::exception &e) {
        dialogs().messageBox(QStringLiteral("As configurações foram salvas, mas não foi possível conectar ao banco de "
                                            "dados com elas:\n") +
                                 QString::fromUtf8(e.what()) +
                                 QStringLiteral("\nCorrija a conexão nesta página e salve de novo; não é preciso "
                                                "fechar o programa."),
                             QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        return;
    }
    if (semBuscas)
        consultas().carregarBuscas();
    dialogs().messageBox(QStringLiteral("As configurações foram salvas e a conexão com o banco de dados foi feita "
                                        "com elas."),
                         QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
}

void TForm2::PrepararParaConfiguracoes()
{
    sPanel1->setVisible(false);
    sPanel2->setVisible(true);
    for (QPushButton *b : {sBitBtn3, sBitBtn4, sBitBtn5, sBitBtn6, btnNovo, btnEditar, btnCancelar})
        b->setEnabled(false);
    btnSalvar->setEnabled(true);
    sPageControl2->setCurrentIndex(PaginaConfig);
}

void TForm2::ChoosePath(QWidget *botao)
{
    const IniFile ini(CreateIniFile());
    const QString inicio = Config::lerTexto(ini, Config::NFe, "PastaNFe");
    const auto escolherPasta = [&]() -> QString {
        const QString pasta = dialogs().chooseFolder(QStringLiteral("Selecionar Pasta"), inicio);
        if (pasta.isEmpty())
            return {};
        if (!QDir(pasta).exists()) {
            if (dialogs().messageBox(QStringLiteral("O diretório especificado não existe. Criá-lo?"),
                                     QStringLiteral("Confirmar"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                     Dialogs::Yes) != Dialogs::Yes)
                return {};
            if (!QDir().mkpath(pasta))
                throw std::runtime_error("Não foi possível criar o diretório " + pasta.toStdString());
        }
        return QDir::cleanPath(pasta) + QLatin1Char('/');
    };
    switch (tagDe(botao)) {
    case 0: {
        const QString arquivo = dialogs().chooseOpenFile(QStringLiteral("Selecionar logo DANFE..."), programFolder(),
                                                         QStringLiteral("Bitmaps (*.bmp)"));
        if (!arquivo.isEmpty())
            m_cadastros->definirLogoEmitente(arquivo);
        break;
    }
    case 10: {
        const QString arquivo = dialogs().chooseOpenFile(QStringLiteral("Base de Dados"), programFolder(),
                                                         QStringLiteral("Banco de Dados (*)"));
        if (!arquivo.isEmpty())
            m_config->definirBaseDeDados(arquivo);
        break;
    }
    case 11: {
        const QString pasta = escolherPasta();
        if (!pasta.isEmpty())
            m_config->definirPastaNFe(pasta);
        break;
    }
    case 12: {
        const QString pasta = escolherPasta();
        if (!pasta.isEmpty())
            m_cadastros->definirPastaEmitente(pasta);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- deferred save

bool TForm2::GravarComTSalvaNota(int intervaloMs, std::function<void()> gravacao)
{
    m_gravacao = std::move(gravacao);
    m_gravacaoFalhou = false;
    m_erroGravacao.clear();
    if (!FormSalvando)
        FormSalvando = new TFormSalvando(this);
    FormSalvando->modoGravacao(true);
    TSalva_Nota->start(std::max(0, intervaloMs));
    FormSalvando->exec();
    FormSalvando->modoGravacao(false);
    m_gravacao = nullptr;
    if (m_gravacaoFalhou) {
        dialogs().messageBox(m_erroGravacao, QStringLiteral("Atenção!"), Dialogs::Icon::Error, Dialogs::Ok,
                             Dialogs::Ok);
        falhaMostrada(m_erroGravacao);
        return false;
    }
    return true;
}

void TForm2::TSalva_NotaTimer()
{
    TSalva_Nota->stop();
    try {
        if (m_gravacao)
            m_gravacao();
    } catch (const std::exception &e) {
        m_gravacaoFalhou = true;
        m_erroGravacao = QString::fromUtf8(e.what());
    }
    if (FormSalvando)
        FormSalvando->accept();
}

void TForm2::mostrarNaFrente()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool TForm2::bancoConectado() const
{
    return DM1 && DM1->IBDatabase1.TestConnected();
}

int TForm2::pedidoDaLista() const
{
    IBQuery &pedidos = consultas().QryPedidos;
    if (pedidos.Active() && !pedidos.Eof() && !pedidos.IsEmpty())
        return pedidos.FieldByName("COD_PEDIDOS").AsInteger();
    return 0;
}

int TForm2::pedidoSelecionado() const
{
    const int daLista = pedidoDaLista();
    return daLista ? daLista : m_estado.codigoPedidoAtual;
}

IBTransaction &TForm2::transacaoDaLista() const
{
    return m_consultas->transacaoDaLista();
}
