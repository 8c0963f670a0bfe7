/*
 * Drives the real main window through simulated clicks, key presses and focus changes, then checks
 * what a user would see and what reached the INI file. Each window test builds its own Janela and
 * calls pronta() before acting on controls, so pages, modes and settings start fresh. Prompts are
 * answered from queues filled before the click that raises them, and the recorded texts are
 * compared afterwards. Controls are found by object name, so a renamed control shows up as a
 * failed lookup. The process environment, set once at the start, and the global progress form
 * FormSalvando are shared between tests.
 */
#include "ControleJanela.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/ini/IniFile.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "ui/cadastros/NomesPaginaCliente.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/forms/NomesFormularios.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/ComandosPendentes.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/NomesJanela.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/Tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A shown main window whose one-time start work has run, in a fresh program
// folder, every prompt answered from a script.
struct Janela {
    // Members are built in this order and destroyed in reverse: the folder and the scripted
    // dialogs are there before the window is constructed, and outlive it. Moving w up would let
    // the window start without them.
    TempProgramFolder pasta;
    ScopedDialogs sd;
    TForm2 w;

    // Showing the window does not wait for anything. A test may still write to the INI file
    // between this constructor and pronta(), and the start work will read those values.
    Janela() { w.show(); }
    // Waits in two steps, first for the window to be exposed and then for its start work to report
    // completion. Both waits run the event loop and give up after Qt's default timeout, so callers
    // wrap the result in QVERIFY instead of going on with a half-started window.
    bool pronta()
    {
        return QTest::qWaitForWindowExposed(&w) && QTest::qWaitFor([&] { return w.ativacaoConcluida(); });
    }
    // Finds a descendant of the window at any depth by object name and type. A wrong name or a
    // wrong type gives null after a warning; most callers dereference the result at once, so the
    // warning is what tells which name was at fault before a crash.
    template <typename T = QWidget> T *c(const char *nome)
    {
        T *x = w.findChild<T *>(QLatin1String(nome));
        if (!x)
            qWarning("no control %s", nome);
        return x;
    }
    // Clicks like a user, through a mouse event, so a disabled button counts as a failure and not
    // as a silent no-op. QVERIFY2 returns from this helper alone: the calling test is marked
    // failed but runs on to its next line.
    void clicar(const char *nome)
    {
        QAbstractButton *b = c<QAbstractButton>(nome);
        QVERIFY2(b && b->isEnabled(), nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Opens the file anew on each call, so the answer comes from what was written and not from
    // what the window holds. The default "<ausente>" keeps a missing key distinct from one stored
    // empty.
    QString ini(const char *secao, const char *chave)
    {
        return IniFile(pasta.file(QStringLiteral("QmNFeConfig.ini")))
            .ReadString(QLatin1String(secao), QLatin1String(chave), QStringLiteral("<ausente>"));
    }
};

// Filters nomes down to the controls that exist and are enabled, keeping the order given.
// Comparisons therefore depend on that order: with Salvar and Cancelar enabled, Registro gives
// {Salvar, Cancelar}, never the reverse. A name that is not found is dropped just like a disabled
// control, and a hidden control can still count as enabled.
QStringList habilitados(TForm2 &w, const QStringList &nomes)
{
    QStringList out;
    for (const QString &n : nomes)
        if (QWidget *x = w.findChild<QWidget *>(n); x && x->isEnabled())
            out << n;
    return out;
}

// The four record buttons, in the order that expected lists have to follow.
const QStringList Registro = {NomesJanela::barra::Novo, NomesJanela::barra::Salvar, NomesJanela::barra::Editar,
                              NomesJanela::barra::Cancelar};
// The side column. In "Novo" all but Fechar are disabled, which is why tests must leave that mode
// before clicking another page.
const QStringList Laterais = {
    NomesJanela::lateral::Emitente, NomesJanela::lateral::Cliente, NomesJanela::lateral::Transportadora,
    NomesJanela::lateral::Produto,  NomesJanela::lateral::NFe,     NomesJanela::lateral::Configuracoes,
    NomesJanela::lateral::Fechar};
// Commands whose work is under way elsewhere: not disabled, not checked here.
const QStringList ComandosAChegar = {NomesJanela::barra::ImportarXml, NomesPaginaConfiguracoes::sobre::Atualizar};

// The connections of a button's signals (QObject::receivers is protected; a
// pointer to it taken through a derived class may be used on any object).
struct Ligacoes : QObject {
    // Adds up the listeners of five signals, since a button may be wired to a press, a release or
    // a toggle instead of a click. The caller just compares the sum with 0, so counting one
    // connection under two signatures would do no harm.
    static int de(const QObject *o)
    {
        // Naming receivers through Ligacoes satisfies the protected access check, while the
        // pointer obtained has the type of a QObject member. That is why it can be applied to o,
        // which is no Ligacoes.
        const auto receptores = &Ligacoes::receivers;
        return (o->*receptores)(SIGNAL(clicked(bool))) + (o->*receptores)(SIGNAL(clicked())) +
               (o->*receptores)(SIGNAL(pressed())) + (o->*receptores)(SIGNAL(released())) +
               (o->*receptores)(SIGNAL(toggled(bool)));
    }
};

// The buttons expected to be visible on the invoice page and hidden on the other pages. Being
// visible does not mean being enabled: Transmitir is checked as disabled even there.
const QStringList Fluxo = {NomesJanela::barra::Transmitir, NomesJanela::barra::Imprimir,
                           NomesJanela::barra::CartaCorrecao, NomesJanela::barra::Cancelamento,
                           NomesJanela::barra::ImportarXml};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The single-instance guard and the runtime files stay inside the test.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // With no database to connect to, start-up must end on the settings page in Config mode, with
    // Salvar as the one enabled record button, so that the user can correct the connection and
    // store it.
    void firstDisplayWithoutDatabaseOpensTheSettings()
    {
        Janela j;
        QVERIFY(j.pronta());
        QCOMPARE(j.w.windowTitle(), QStringLiteral("Sistema de Emissão de NFe - QMS Software"));
        // The page enumerator is cast because QCOMPARE needs both sides to have the same type.
        QCOMPARE(controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->currentIndex(), int(TForm2::PaginaConfig));
        QCOMPARE(j.w.modo(), TForm2::Modo::Config);
        QVERIFY(!controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(controle<QFrame>(&j.w, NomesJanela::moldura::Barra)->isVisible());
        QCOMPARE(habilitados(j.w, Registro), QStringList{NomesJanela::barra::Salvar});
        // On the tab that holds the connection, which is what needs correcting.
        QCOMPARE(j.c<QTabWidget>(NomesPaginaConfiguracoes::Abas)->currentIndex(), 3);
        QCOMPARE(j.c<QTabWidget>(NomesPaginaConfiguracoes::Abas)->tabText(3), QStringLiteral("Base de Dados"));
        for (const QString &n : Fluxo)
            QVERIFY2(!j.w.findChild<QWidget *>(n)->isVisible(), qPrintable(n));
        // The version of the build, on the "Sobre" page and for the update check.
        QCOMPARE(j.c<QLabel>(NomesPaginaConfiguracoes::sobre::Versao)->text(), QStringLiteral(VO_VERSION));
        QCOMPARE(VersaoAtual, QStringLiteral(VO_VERSION));
        // The progress form is a global created along with the start work; the deferred-save tests
        // use it without creating it.
        QVERIFY(FormSalvando);
        // No prompt may have appeared that the script had no answer for.
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // Cliente and Transportadora both lead to page 1, so the page index cannot tell them apart;
    // the test looks at the type box and the group title for these two rows.
    void sideButtonsSwitchPages_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("fluxoVisivel");
        QTest::newRow("Emitente") << NomesJanela::lateral::Emitente << 0 << false;
        QTest::newRow("Cliente") << NomesJanela::lateral::Cliente << 1 << false;
        QTest::newRow("Transportadora") << NomesJanela::lateral::Transportadora << 1 << false;
        QTest::newRow("Produto") << NomesJanela::lateral::Produto << 2 << false;
        QTest::newRow("NFe") << NomesJanela::lateral::NFe << 3 << true;
        QTest::newRow("Configurações") << NomesJanela::lateral::Configuracoes << 4 << false;
    }
    void sideButtonsSwitchPages()
    {
        QFETCH(QString, botao);
        QFETCH(int, pagina);
        QFETCH(bool, fluxoVisivel);
        Janela j;
        QVERIFY(j.pronta());
        // The window starts on the settings page in Config mode. One click on Fechar leaves that
        // page, which gives each row the same starting point; a second click here would close the
        // window.
        j.clicar(NomesJanela::lateral::Fechar); // back to the logo screen
        QVERIFY(controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(!controle<QFrame>(&j.w, NomesJanela::moldura::Barra)->isVisible());
        j.clicar(qPrintable(botao));
        QCOMPARE(controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->currentIndex(), pagina);
        QVERIFY(!controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(controle<QFrame>(&j.w, NomesJanela::moldura::Barra)->isVisible());
        // The tab bar stays hidden, so the pages are not offered as tabs and the side column does
        // the switching.
        QVERIFY(!controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->tabBar()->isVisible());
        for (const QString &n : Fluxo)
            QCOMPARE(j.w.findChild<QWidget *>(n)->isVisible(), fluxoVisivel);
        QVERIFY(!j.c(NomesJanela::barra::Transmitir)->isEnabled());
        // The same form serves both kinds of record: the type box holds "C" or "T" and the title
        // follows it.
        if (botao == QString::fromLatin1(NomesJanela::lateral::Cliente) ||
            botao == QString::fromLatin1(NomesJanela::lateral::Transportadora)) {
            const bool cliente = botao == QString::fromLatin1(NomesJanela::lateral::Cliente);
            QCOMPARE(j.c<QComboBox>(NomesPaginaCliente::cliente::Tipo)->currentText(), QString(cliente ? "C" : "T"));
            QCOMPARE(j.c<QGroupBox>(NomesPaginaCliente::cliente::Cadastro)->title(),
                     QString(cliente ? "Cadastro de Clientes" : "Cadastro de Transportadora"));
        }
        // Page 4 is the settings page, which has its own mode and its own enabled buttons, so the
        // checks for record pages stop at page 3.
        if (pagina < 4) {
            QCOMPARE(habilitados(j.w, Registro), QStringList{NomesJanela::barra::Novo});
            QCOMPARE(j.w.modo(), TForm2::Modo::Browse); // a page switch keeps the mode
        }
    }

    // Walks one page through Browse, Novo, Browse, Editar and back, checking at each step the
    // mode, the enabled buttons and whether the register searches are connected. The steps build
    // on one another, so inserting or reordering clicks changes what the later checks see.
    void recordModesFollowTheTable()
    {
        Janela j;
        QVERIFY(j.pronta());
        j.clicar(NomesJanela::lateral::Produto);
        j.clicar(NomesJanela::barra::Novo);
        QCOMPARE(j.w.modo(), TForm2::Modo::Novo);
        QCOMPARE(habilitados(j.w, Registro), QStringList({NomesJanela::barra::Salvar, NomesJanela::barra::Cancelar}));
        // While a record is open the other pages are locked, so it cannot be left half-entered by
        // switching page. Fechar stays available as the way out.
        QCOMPARE(habilitados(j.w, Laterais), QStringList{NomesJanela::lateral::Fechar});
        // Searches are disconnected while a record is being typed in, and Cancelar connects them
        // again further down.
        QVERIFY(!j.w.buscasCadastroLigadas());
        QVERIFY(!j.c(NomesJanela::barra::ImportarXml)->isEnabled());

        // "Salvar" in "Novo" on a page whose save is not set does nothing and keeps the mode.
        j.clicar(NomesJanela::barra::Salvar);
        QCOMPARE(j.w.modo(), TForm2::Modo::Novo);
        // The click on Salvar does have this one effect although no save ran: the import button,
        // disabled by Novo, is enabled again.
        QVERIFY(j.c(NomesJanela::barra::ImportarXml)->isEnabled());

        j.clicar(NomesJanela::barra::Cancelar);
        QCOMPARE(j.w.modo(), TForm2::Modo::Browse);
        QCOMPARE(habilitados(j.w, Registro), QStringList{NomesJanela::barra::Novo});
        // Comparing the list with itself means that each side button is back in use, not just some
        // of them.
        QCOMPARE(habilitados(j.w, Laterais), Laterais);
        QVERIFY(j.w.buscasCadastroLigadas());

        controle<QPushButton>(&j.w, NomesJanela::barra::Editar)
            ->setEnabled(true); // as a pick in the register's grid does
        // Editar is disabled in Browse until a record is picked, and clicar() would fail on it; no
        // record exists here, so the line above stands in for the pick.
        j.clicar(NomesJanela::barra::Editar);
        QCOMPARE(j.w.modo(), TForm2::Modo::Editar);
        QCOMPARE(habilitados(j.w, Registro), QStringList({NomesJanela::barra::Salvar, NomesJanela::barra::Cancelar}));

        // "Fechar" on a page abandons the record and returns to the logo; on the logo it closes.
        j.clicar(NomesJanela::lateral::Fechar);
        QCOMPARE(j.w.modo(), TForm2::Modo::Browse);
        QVERIFY(controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(!controle<QFrame>(&j.w, NomesJanela::moldura::Barra)->isVisible());
        // The same button now has its second meaning: the logo is showing and no page is open, so
        // this click closes the window.
        j.clicar(NomesJanela::lateral::Fechar);
        QVERIFY(!j.w.isVisible());
    }

    // Registers callbacks for the invoice page and records their names as they run. Salvar has two
    // of them, and the mode decides which: salvarNovo after Novo, salvarEdicao after Editar.
    void pageActionsRunForTheirModeAndPage()
    {
        Janela j;
        QVERIFY(j.pronta());
        // The callbacks hold this list by reference, so it has to stay in scope as long as clicks
        // can still reach them.
        QStringList chamadas;
        TForm2::AcoesPagina acoes;
        acoes.novo = [&] { chamadas << "novo"; };
        acoes.salvarNovo = [&] { chamadas << "salvarNovo"; };
        acoes.salvarEdicao = [&] { chamadas << "salvarEdicao"; };
        acoes.editar = [&] { chamadas << "editar"; };
        j.w.definirAcoesPagina(TForm2::PaginaNFe_, acoes);
        // Captions with a shortcut mark (or another wording) change no mode.
        controle<QPushButton>(&j.w, NomesJanela::barra::Novo)->setText(QStringLiteral("&Novo"));
        controle<QPushButton>(&j.w, NomesJanela::barra::Editar)->setText(QStringLiteral("&Editar"));
        j.clicar(NomesJanela::lateral::NFe);
        j.clicar(NomesJanela::barra::Novo);
        j.clicar(NomesJanela::barra::Salvar);
        // Salvar did not leave the mode by itself: the callback merely noted its name. Cancelar
        // returns to Browse so that Editar can be tried next.
        j.clicar(NomesJanela::barra::Cancelar);
        controle<QPushButton>(&j.w, NomesJanela::barra::Editar)->setEnabled(true);
        j.clicar(NomesJanela::barra::Editar);
        // Editing an invoice connects the note searches and locks the grid of notes, so that
        // another note cannot be picked under the open one. Cancelar must undo both, as the last
        // two checks confirm.
        QVERIFY(j.w.buscasNotaLigadas());
        QVERIFY(!j.c(NomesPaginaNFe::GradeNotas)->isEnabled());
        j.clicar(NomesJanela::barra::Salvar);
        // One comparison covers order, count and choice: a callback run twice, skipped or swapped
        // for its neighbour would change the list. Cancelar adds no entry.
        QCOMPARE(chamadas, QStringList({"novo", "salvarNovo", "editar", "salvarEdicao"}));
        j.clicar(NomesJanela::barra::Cancelar);
        QVERIFY(!j.w.buscasNotaLigadas());
        QVERIFY(j.c(NomesPaginaNFe::GradeNotas)->isEnabled());
    }

    // An exception thrown by a page action must not leave the click handler, since Qt does not
    // support exceptions passing through its event delivery. The window turns it into an error
    // dialog carrying the exception's own text and stays open.
    void aFailingCommandShowsItsMessageAndEndsThere()
    {
        Janela j;
        QVERIFY(j.pronta());
        TForm2::AcoesPagina acoes;
        acoes.novo = [] { throw std::runtime_error("Campo inválido"); };
        j.w.definirAcoesPagina(TForm2::PaginaEmitente, acoes);
        j.clicar(NomesJanela::lateral::Emitente);
        j.clicar(NomesJanela::barra::Novo);
        // Exactly one dialog is expected, so a second report of the same failure would also be
        // caught here.
        QCOMPARE(j.sd.d.texts(), QStringList{"Campo inválido"});
        QCOMPARE(j.sd.d.shown()[0].icon, Dialogs::Icon::Error);
        // The command stopped where it failed: the mode was already set, the rest did not run.
        QCOMPARE(j.w.modo(), TForm2::Modo::Novo);
        QVERIFY(controle<QPushButton>(&j.w, NomesJanela::barra::Editar)->isEnabled() == false);
        QVERIFY(j.w.isVisible());
    }

    // Covers two handlers of the invoice page that run on entering a sub-page: one refuses the
    // import for an unsaved note, the other fills the conditions of the correction letter.
    void invoiceSubPageHandlers()
    {
        Janela j;
        QVERIFY(j.pronta());
        j.clicar(NomesJanela::lateral::NFe);
        auto *produtos = j.c<QTabWidget>(NomesPaginaNFe::abas::Produtos);
        auto *adicionar = j.c<QPushButton>(NomesPaginaNFe::botoes::AdicionarItem);
        // Viewing: the import sub-page is open to look at, "Adicionar" is not.
        produtos->setTabVisible(2, true);
        produtos->setCurrentIndex(2);
        QVERIFY(!adicionar->isEnabled());
        // Going back to the first sub-page must enable the button again; otherwise a look at the
        // import would block adding items.
        produtos->setCurrentIndex(0);
        QVERIFY(adicionar->isEnabled());
        // A new invoice has no saved items to import for.
        j.clicar(NomesJanela::barra::Novo);
        // The handler answers the switch with a message and moves the tab back to 0, so by the
        // time this call returns the selection is no longer 2.
        produtos->setCurrentIndex(2);
        QCOMPARE(j.sd.d.texts(), QStringList{"Salve a nota antes de realizar importação."});
        QCOMPARE(j.sd.d.shown()[0].kind, QStringLiteral("showMessage"));
        QCOMPARE(produtos->currentIndex(), 0);

        // Entering the correction letter's sub-page shows the conditions of use from the file.
        j.w.activateWindow();
        // Focus events are delivered to the active window; without this wait the focus changes
        // below might have no effect.
        QVERIFY(QTest::qWaitForWindowActive(&j.w));
        auto *notas = j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        notas->setTabVisible(9, true);
        notas->setCurrentIndex(9);
        // Setting the focus on a widget that already has it raises no event. The focus is sent to
        // the grid first so that the next line can count as an entry.
        j.c(NomesPaginaNFe::GradeNotas)->setFocus();
        notas->setFocus();
        // Waits for the fifth line, the last of those looked at, so that the comparisons after it
        // do not read a half-filled page.
        QTRY_VERIFY(!j.c<QLabel>(NomesPaginaNFe::condicoes::Linha5)->text().isEmpty());
        QCOMPARE(j.c<QLabel>(NomesPaginaNFe::condicoes::Linha1)->text(),
                 QStringLiteral("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, "
                                "de 15 de dezembro de 1970"));
        QVERIFY(j.c<QLabel>(NomesPaginaNFe::condicoes::Linha5)
                    ->text()
                    .endsWith(QStringLiteral("a data de emissao ou de saida.")));
    }

    // ChoosePath gets the button as its argument and works out from it which edit to fill and
    // whether to ask for a file or a folder. The test calls it directly with each button, which
    // spares opening the tabs they lie on.
    void pathButtons()
    {
        Janela j;
        QVERIFY(j.pronta());
        auto *caminho = j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Caminho);
        auto *pastaNFe = j.c<QLineEdit>(NomesPaginaConfiguracoes::notaFiscal::PastaNFe);
        const QString antes = caminho->text();
        // A cancelled chooser changes nothing.
        j.sd.d.queueText(QString());
        j.w.ChoosePath(j.c(NomesPaginaConfiguracoes::base::EscolherCaminho));
        QCOMPARE(caminho->text(), antes);
        j.sd.d.queueText(QStringLiteral("/dados/QmAutoIB.GDB"));
        j.w.ChoosePath(j.c(NomesPaginaConfiguracoes::base::EscolherCaminho));
        QCOMPARE(caminho->text(), QStringLiteral("/dados/QmAutoIB.GDB"));
        // The chooser's caption is checked on the latest dialog, because the cancelled one before
        // it was recorded too.
        QCOMPARE(j.sd.d.shown().back().caption, QStringLiteral("Base de Dados"));
        // A folder that does not exist is created after a question; the edit gets it with a separator.
        const QString nova = j.pasta.file(QStringLiteral("notas/novas"));
        j.sd.d.queueText(nova);
        j.sd.d.queueButton(Dialogs::Yes);
        j.w.ChoosePath(j.c(NomesPaginaConfiguracoes::notaFiscal::EscolherPastaNFe));
        QVERIFY(QFileInfo(nova).isDir());
        QCOMPARE(pastaNFe->text(), nova + QLatin1Char('/'));
        j.sd.d.queueText(j.pasta.file(QStringLiteral("outra")));
        // Refusing must leave both sides alone: the edit keeps the folder accepted before, and
        // nothing is created on disk.
        j.sd.d.queueButton(Dialogs::No);
        j.w.ChoosePath(j.c(NomesPaginaConfiguracoes::notaFiscal::EscolherPastaNFe));
        QCOMPARE(pastaNFe->text(), nova + QLatin1Char('/'));
        QVERIFY(!QFileInfo::exists(j.pasta.file(QStringLiteral("outra"))));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // Checks the controls in two states: after Fechar has left the settings page, and again with a
    // new issuer record open. They must stay enabled in both, because disabling a group has to
    // pass over controls that belong to none.
    void groupZeroFollowsTheIssuerPage()
    {
        // "Cancelar" on the settings page disables group 0; the update
        // controls ("Atualizar", "Atualizar Automaticamente") and "Testar
        // Status" are in no group.
        Janela j;
        QVERIFY(j.pronta());
        j.clicar(NomesJanela::lateral::Fechar);
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::Atualizar)->isEnabled());
        QVERIFY(j.c(NomesPaginaConfiguracoes::notaFiscal::TestarStatus)->isEnabled());
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)->isEnabled());
        // A tag of -1 means no group. Giving one of these controls the tag 0 would tie it to the
        // issuer page and its modes.
        QCOMPARE(tagDe(j.c(NomesPaginaConfiguracoes::sobre::Atualizar)), -1);
        QCOMPARE(tagDe(j.c(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)), -1);
        j.clicar(NomesJanela::lateral::Emitente);
        j.clicar(NomesJanela::barra::Novo);
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::Atualizar)->isEnabled());
        QVERIFY(j.c(NomesPaginaConfiguracoes::notaFiscal::TestarStatus)->isEnabled());
        // Settings controls, the voiding service text among them, are in no group.
        QVERIFY(j.c(NomesPaginaConfiguracoes::base::Usuario)->isEnabled());
        QCOMPARE(tagDe(j.c(NomesPaginaConfiguracoes::inutilizacao::Servico)), -1);
        QCOMPARE(tagDe(j.c(NomesPaginaConfiguracoes::inutilizacao::VersaoXml)), -1);
    }

    // A page stands for the group whose number is its index: passing the product page, index 2,
    // acts on controls tagged 2 wherever they lie in the main window. One control of each kind is
    // set up, since the operations treat kinds differently.
    void groupOperationsTouchOnlyTheirGroup()
    {
        Janela j;
        QVERIFY(j.pronta());
        QWidget *produto = controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->widget(TForm2::PaginaProduto);
        QWidget *cliente = controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->widget(TForm2::PaginaCliente);
        // Members of group 2 placed on other pages too: groups ignore where a control lies.
        auto *edit = new QLineEdit(QStringLiteral("texto"), cliente);
        setTag(edit, 2);
        auto *moeda = new CurrencyEdit(cliente);
        // Decimal takes the digits and the number of decimals: 12345 with 2 is 123.45. A value
        // other than zero is needed to see the clearing work.
        moeda->setValue(Decimal(12345, 2));
        setTag(moeda, 2);
        auto *memo = new QPlainTextEdit(QStringLiteral("memo"), produto);
        setTag(memo, 2);
        auto *lista = new QTreeWidget(produto);
        new QTreeWidgetItem(lista, {QStringLiteral("linha")});
        setTag(lista, 2);
        auto *combo = new QComboBox(produto);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        combo->setCurrentIndex(1);
        setTag(combo, 2);
        auto *editavel = new QComboBox(produto);
        editavel->setEditable(true);
        editavel->addItems({QStringLiteral("x"), QStringLiteral("y")});
        editavel->setCurrentIndex(1);
        setTag(editavel, 2);
        auto *busca = new LookupComboBox(produto);
        // The item is kept under the key 29 and selected by key, not by position; isNull() later
        // tells that no key is chosen.
        busca->addItem(QStringLiteral("BA"), 29);
        busca->setKeyValue(29);
        setTag(busca, 2);
        auto *outroGrupo = new QLineEdit(QStringLiteral("fica"), produto);
        setTag(outroGrupo, 1);
        // Another top-level window of the program is never touched.
        auto *popup = new QWidget(&j.w, Qt::Window);
        auto *doPopup = new QLineEdit(QStringLiteral("popup"), popup);
        setTag(doPopup, 2);

        j.w.ControlarComponentesDeUmTab(produto, false);
        // The first two lie on the client page and are disabled all the same, which shows that the
        // tag decides and not the page.
        for (QWidget *x : std::initializer_list<QWidget *>{edit, moeda, memo, combo, editavel, busca})
            QVERIFY(!x->isEnabled());
        QVERIFY(lista->isEnabled()); // not in the enabling list
        QVERIFY(outroGrupo->isEnabled());
        QVERIFY(doPopup->isEnabled());

        j.w.LimparComponentesDeUmTab(produto);
        QCOMPARE(edit->text(), QString());
        // Clearing by group leaves a currency edit blank, unlike LimparComponentes further down,
        // which gives it the value 0 and the text "0,00".
        QCOMPARE(moeda->text(), QString());
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(lista->topLevelItemCount(), 0);
        QCOMPARE(combo->currentIndex(), 1); // lists keep their choice until RetornaIndex
        QCOMPARE(editavel->currentText(), QStringLiteral("y"));
        QCOMPARE(outroGrupo->text(), QStringLiteral("fica"));
        QCOMPARE(doPopup->text(), QStringLiteral("popup"));

        // Second half of emptying a group: it takes away the choice in combo boxes, which the
        // clearing above leaves alone. A form that must come up blank needs both calls.
        j.w.RetornaIndex(produto);
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(editavel->currentIndex(), -1);
        QVERIFY(busca->isNull());

        // LimparComponentes ignores groups: currency edits become 0.
        outroGrupo->setText(QStringLiteral("x"));
        moeda->setValue(Decimal(5, 0));
        j.w.LimparComponentes();
        QCOMPARE(outroGrupo->text(), QString());
        QCOMPARE(moeda->value(), Decimal());
        QCOMPARE(moeda->text(), QStringLiteral("0,00"));
        QCOMPARE(doPopup->text(), QStringLiteral("popup"));
    }

    void settingsPageShowsTheFile()
    {
        Janela j;
        // Written before pronta(), while the start work has not yet read the file. The value 7
        // lies beyond the choices of the access group and must come out as index 1 instead of
        // leaving nothing selected.
        IniFile(CreateIniFile())
            .WriteString(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), QStringLiteral("7"));
        QVERIFY(j.pronta());
        // From here on the expected values are the defaults of a new settings file, except for the
        // access choice set above.
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario)->text(), QStringLiteral("SYSDBA"));
        // The database password is masked.
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Senha)->text(), QStringLiteral("plumcider"));
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Senha)->echoMode(), QLineEdit::Password);
        QCOMPARE(j.c<RadioGroup>(NomesPaginaConfiguracoes::base::Acesso)->itemIndex(), 1); // limited to the items
        QCOMPARE(j.c<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::Ambiente)->currentText(),
                 QStringLiteral("2. Homologação"));
        QCOMPARE(j.c<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::ModoTransmissao)->currentIndex(), 0);
        QCOMPARE(j.c<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->currentText(), QStringLiteral("BA"));
        QCOMPARE(j.c<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->count(), 28);
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::eventos::CodigoCarta)->text(), QStringLiteral("110110"));
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::inutilizacao::VersaoXml)->text(), QStringLiteral("4.00"));
        QVERIFY(j.c<QCheckBox>(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)->isChecked());
        QVERIFY(!j.c<QCheckBox>(NomesPaginaConfiguracoes::notaFiscal::RetornoDetalhado)->isChecked());
        const auto *abas = j.c<QTabWidget>(NomesPaginaConfiguracoes::Abas);
        QStringList titulos;
        for (int i = 0; i < abas->count(); ++i)
            titulos << abas->tabText(i);
        // Other tests select these tabs by number, such as 3 for "Base de Dados", so the order
        // matters as much as the titles.
        QCOMPARE(titulos, QStringList({"Nota Fiscal", "Eventos NFe", "Inutilização de NFe", "Base de Dados",
                                       "Certificado Digital", "Sobre"}));
        // The files-folder group is kept hidden.
        QVERIFY(!j.c(NomesPaginaConfiguracoes::notaFiscal::PastaNFe)->isVisibleTo(&j.w));
    }

    void savingTheSettingsPage_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::newRow("Yes") << int(Dialogs::Yes);
        QTest::newRow("No") << int(Dialogs::No);
        QTest::newRow("Cancel") << int(Dialogs::Cancel);
    }
    // Changes five settings of different kinds, answers the question and reads the file back.
    // After Yes the new values must be there; after No or Cancel, the ones from before.
    void savingTheSettingsPage()
    {
        QFETCH(int, resposta);
        Janela j;
        QVERIFY(j.pronta());
        j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario)->setText(QStringLiteral("OPERADOR"));
        j.c<RadioGroup>(NomesPaginaConfiguracoes::base::Acesso)->setItemIndex(1);
        j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Servidor)->setText(QStringLiteral("servidor"));
        j.c<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::ModoTransmissao)->setCurrentIndex(3);
        j.c<QCheckBox>(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)->setChecked(false);
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        j.sd.d.queueButton(Dialogs::Button(resposta));
        j.clicar(NomesJanela::barra::Salvar);
        QCOMPARE(j.sd.d.texts(), QStringList{"Deseja Salvar as Configurações?"});
        const bool sim = resposta == Dialogs::Yes;
        QCOMPARE(j.ini("IBDB", "UserName"), QString(sim ? "OPERADOR" : "SYSDBA"));
        QCOMPARE(j.ini("IBDB", "ConexaoRemota"), QString(sim ? "1" : "0"));
        // Without a save this key still holds the program folder, which differs on each run, so
        // the expected value is taken from the fixture.
        QCOMPARE(j.ini("IBDB", "QmFcIbServerName"), sim ? QStringLiteral("servidor") : j.pasta.path());
        QCOMPARE(j.ini("NFe", "ModoTransmissao"), QString(sim ? "3" : "0"));
        QCOMPARE(j.ini("Atualizacao", "AtualizacaoAuto"), QString(sim ? "0" : "1"));
        // Every answer leaves only "Novo" enabled; only Yes brings the logo back.
        QCOMPARE(habilitados(j.w, Registro), QStringList{NomesJanela::barra::Novo});
        QCOMPARE(controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible(), sim);
        // The mode stays Config even when the logo is back: saving closes the page but does not
        // switch to Browse.
        QCOMPARE(j.w.modo(), TForm2::Modo::Config);
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // A save that cannot be completed must lose neither side: the old file stays as it was byte
    // for byte, and the typed values stay on the page for another try.
    void failedSaveStaysOnThePageWithWhatWasTyped()
    {
        Janela j;
        QVERIFY(j.pronta());
        const QString arquivo = j.pasta.file(QStringLiteral("QmNFeConfig.ini"));
        // Taken as raw bytes before anything is typed, so that even a change of key order or line
        // ending would be noticed.
        const QByteArray antes = readAll(arquivo);
        j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario)->setText(QStringLiteral("OPERADOR"));
        j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Caminho)->setText(QStringLiteral("/dados/outro.GDB"));
        j.sd.d.queueButton(Dialogs::Yes);
        {
            // A disk with no room for the new file.
            LimiteTamanhoArquivo limite(64);
            j.clicar(NomesJanela::barra::Salvar);
        }
        QCOMPARE(readAll(arquivo), antes);
        const QStringList textos = j.sd.d.texts();
        // The question comes first and the error second, which is why the checks below look at
        // index 1.
        QCOMPARE(textos.size(), 2);
        // Just the beginning is compared: what follows the carriage return is left open, so the
        // test does not depend on its wording.
        QVERIFY2(textos[1].startsWith(QStringLiteral("As Configurações não foram salvas: o arquivo ") + arquivo +
                                      QStringLiteral(" ficou como estava.\r")),
                 qPrintable(textos[1]));
        QCOMPARE(j.sd.d.shown()[1].icon, Dialogs::Icon::Error);
        // Still on the page, still saving, what was typed still there.
        QCOMPARE(controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->currentIndex(), int(TForm2::PaginaConfig));
        QVERIFY(!controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(controle<QPushButton>(&j.w, NomesJanela::barra::Salvar)->isEnabled());
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario)->text(), QStringLiteral("OPERADOR"));
        QCOMPARE(j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Caminho)->text(), QStringLiteral("/dados/outro.GDB"));
        // Once the disk has room, the same click saves.
        j.sd.d.queueButton(Dialogs::Yes);
        j.clicar(NomesJanela::barra::Salvar);
        // The typed values were not entered again, so finding them in the file shows that the page
        // had kept them through the failure.
        QCOMPARE(j.ini("IBDB", "UserName"), QStringLiteral("OPERADOR"));
        QCOMPARE(j.ini("IBDB", "QmFcIbDBPath"), QStringLiteral("/dados/outro.GDB"));
        QVERIFY(controle<QFrame>(&j.w, NomesJanela::moldura::Logo)->isVisible());
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    void toolbarStaysReachableOnASmallScreen()
    {
        Janela j;
        QVERIFY(j.pronta());
        // A maximized window would not take on the size asked for, so it is put back to normal
        // first.
        j.w.setWindowState(Qt::WindowNoState);
        j.w.resize(800, 600);
        // The window system may apply a resize later, so the size is waited for; positions read
        // too early would belong to the old layout.
        QTRY_COMPARE(j.w.size(), QSize(800, 600));
        // The settings page, the tallest, is open; its toolbar is within the window.
        QCOMPARE(controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->currentIndex(), int(TForm2::PaginaConfig));
        for (QWidget *b : {static_cast<QWidget *>(controle<QPushButton>(&j.w, NomesJanela::barra::Salvar)),
                           static_cast<QWidget *>(controle<QPushButton>(&j.w, NomesJanela::barra::Cancelar))}) {
            QVERIFY(b->isVisible());
            // Puts the button's rectangle into window coordinates. In a window 600 high, a button
            // 40 high may start at 560 at the latest, where its last row is 599; from 561 on it
            // would be cut off.
            const QRect r(b->mapTo(&j.w, QPoint(0, 0)), b->size());
            QVERIFY2(j.w.rect().contains(r),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        }
        // A minimum height above 600 would stop the window from shrinking to this size at all.
        QVERIFY(j.w.minimumSizeHint().height() <= 600);
    }

    // Looks for dead buttons in two passes. The first opens pages and records to see that no mode
    // enables a button listed as having no command; the second goes through all buttons of the
    // window and collects the enabled kinds that nothing listens to.
    void everyButtonDoesSomethingOrIsDisabled()
    {
        Janela j;
        QVERIFY(j.pronta());
        // Through the pages and modes that enable buttons.
        for (const char *pagina : {NomesJanela::lateral::Emitente, NomesJanela::lateral::Cliente,
                                   NomesJanela::lateral::Produto, NomesJanela::lateral::NFe}) {
            j.clicar(pagina);
            // Opening a record enables more buttons, which is the state in which a listed one
            // could be enabled by mistake.
            if (controle<QPushButton>(&j.w, NomesJanela::barra::Novo)->isEnabled())
                QTest::mouseClick(controle<QPushButton>(&j.w, NomesJanela::barra::Novo), Qt::LeftButton);
            for (const QString &nome : botoesSemComando())
                if (auto *b = j.w.findChild<QAbstractButton *>(nome))
                    QVERIFY2(!b->isEnabled(), qPrintable(nome));
            // Needed before the next round: with a record open the side buttons are disabled, and
            // clicar() would fail on the next page.
            if (controle<QPushButton>(&j.w, NomesJanela::barra::Cancelar)->isEnabled())
                QTest::mouseClick(controle<QPushButton>(&j.w, NomesJanela::barra::Cancelar), Qt::LeftButton);
        }
        QStringList mudos;
        for (QAbstractButton *b : j.w.findChildren<QAbstractButton *>()) {
            const QString nome = b->objectName();
            // Leaves out buttons that need no command of their own: unnamed ones, those Qt names
            // with "qt_", checkable ones, whose state can be read later, and the scroll buttons
            // inside a tab bar.
            if (nome.isEmpty() || nome.startsWith(QLatin1String("qt_")) || b->isCheckable() ||
                qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || qobject_cast<QTabBar *>(b->parent()))
                continue;
            if (botoesSemComando().contains(nome)) {
                QVERIFY2(!b->isEnabled(), qPrintable(nome));
                // A disabled button without a command must at least explain itself through a
                // tooltip.
                QVERIFY(!b->toolTip().isEmpty());
                continue;
            }
            // A button with a menu opens it without any connection of its own. The casts are sound
            // because qobject_cast has confirmed the type just before.
            const bool menu = (qobject_cast<QPushButton *>(b) && static_cast<QPushButton *>(b)->menu()) ||
                              (qobject_cast<QToolButton *>(b) && static_cast<QToolButton *>(b)->menu());
            if (!menu && Ligacoes::de(b) == 0 && !ComandosAChegar.contains(nome))
                mudos << nome;
        }
        // Names are gathered first and reported together, so one run shows all silent buttons and
        // not just the first.
        QVERIFY2(mudos.isEmpty(), qPrintable(mudos.join(QLatin1String(", "))));
    }

    // The text of 1200 characters is 240 over the limit. A cut on loading would show in the memo,
    // and a cut on saving in the file, so both are compared with the full text.
    void longStoredMemoIsShownAndSavedWhole()
    {
        // The 960-character limit is for typing and pasting; a longer text
        // already in the file is shown whole and not cut by saving other keys.
        Janela j;
        const QString longo(1200, QLatin1Char('y'));
        // Must come before pronta(), so that the page is filled from this value.
        IniFile(CreateIniFile()).WriteString(QStringLiteral("NFe"), QStringLiteral("Fisco"), longo);
        QVERIFY(j.pronta());
        QCOMPARE(j.c<QPlainTextEdit>(NomesPaginaConfiguracoes::notaFiscal::Fisco)->toPlainText(), longo);
        j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario)->setText(QStringLiteral("OPERADOR"));
        j.sd.d.queueButton(Dialogs::Yes);
        j.clicar(NomesJanela::barra::Salvar);
        QCOMPARE(j.ini("IBDB", "UserName"), QStringLiteral("OPERADOR"));
        QCOMPARE(j.ini("NFe", "Fisco"), longo);
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // Salvar is enabled on the settings page, and changing the mode directly does not disable it,
    // so the click does arrive. The mode alone keeps the handler from asking whether to save.
    void salvarOutsideTheSettingsModeDoesNothing()
    {
        Janela j;
        QVERIFY(j.pronta());
        j.w.definirModo(TForm2::Modo::Browse);
        j.clicar(NomesJanela::barra::Salvar);
        QVERIFY(j.sd.d.shown().empty());
    }

    // Runs the conventions for keys and focus on real controls: colour of the focused edit, Enter
    // forward and Esc back, digits only, and the memo limit. All of it depends on focus, hence the
    // active window and the switch to the right tab before each part, since a control on a hidden
    // tab cannot take the focus.
    void dataEntryConventions()
    {
        Janela j;
        QVERIFY(j.pronta());
        j.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&j.w));
        controle<QTabWidget>(&j.w, NomesJanela::moldura::Paginas)->setCurrentIndex(TForm2::PaginaConfig);
        j.c<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(3); // "Base de Dados"
        auto *usuario = j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Usuario);
        auto *senha = j.c<QLineEdit>(NomesPaginaConfiguracoes::base::Senha);
        // Read before the focus arrives and turns the background cyan; it is what the colour must
        // return to.
        const QColor normal = usuario->palette().color(QPalette::Base);
        usuario->setFocus();
        QTRY_VERIFY(usuario->hasFocus());
        QCOMPARE(usuario->palette().color(QPalette::Base), QColor(Qt::cyan));
        // Enter moves to the next control and the colour moves along: the edit left behind gets
        // its normal background back, the new one turns cyan.
        QTest::keyClick(usuario, Qt::Key_Return);
        QTRY_VERIFY(senha->hasFocus());
        QCOMPARE(usuario->palette().color(QPalette::Base), normal);
        QCOMPARE(senha->palette().color(QPalette::Base), QColor(Qt::cyan));
        QTest::keyClick(senha, Qt::Key_Escape);
        QTRY_VERIFY(usuario->hasFocus());
        QCOMPARE(usuario->text(), QStringLiteral("SYSDBA")); // the keys themselves are swallowed

        // Digits only: other characters are dropped, editing keys pass.
        j.c<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(0);
        auto *numero = j.c<QLineEdit>(NomesPaginaConfiguracoes::notaFiscal::NumeroHomologacao);
        numero->setFocus();
        numero->clear();
        // The letter and the hyphen are dropped one by one while the digits around them stay, so
        // "12a-3" ends as "123" and is not refused as a whole.
        QTest::keyClicks(numero, "12a-3");
        QCOMPARE(numero->text(), QStringLiteral("123"));
        QTest::keyClick(numero, Qt::Key_Backspace);
        QCOMPARE(numero->text(), QStringLiteral("12"));
        // Delete is no character: it edits, as it does where the window system gives it a DEL text.
        numero->setText(QStringLiteral("123"));
        numero->setCursorPosition(0);
        QTest::keyClick(numero, Qt::Key_Delete);
        QCOMPARE(numero->text(), QStringLiteral("23"));
        // Builds the variant where Delete carries the character 0x7f as text. A filter that looks
        // at the text alone would drop it as a non-digit. The cursor is still at 0, so "23"
        // becomes "3".
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(numero, &del);
        QCOMPARE(numero->text(), QStringLiteral("3"));

        // Memos move on Enter instead of breaking the line, and keep at most 960 characters.
        auto *memo = j.c<QPlainTextEdit>(NomesPaginaConfiguracoes::notaFiscal::Complementares);
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
        // Text set on a page already in use is cut to the limit, here by 40 characters, in
        // contrast to a longer text loaded from the file.
        memo->setPlainText(QString(1000, QLatin1Char('x')));
        QCOMPARE(memo->toPlainText().size(), 960);
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(!memo->toPlainText().contains(QLatin1Char('\n')));
        QTRY_VERIFY(!memo->hasFocus());
    }

    // Uses the label helpers on a plain parent widget, without a main window. The normal colour is
    // compared with the parent's palette, so the test holds under any colour scheme.
    void requiredLabelsTurnRedAndBack()
    {
        QWidget pai;
        QLabel *rotulo = Entrada::rotuloObrigatorio(QStringLiteral("Nome"), &pai);
        QVERIFY(rotulo->text().contains(QStringLiteral("<font color=\"red\">*</font>")));
        CamposNaoPreenchidos(rotulo);
        QCOMPARE(rotulo->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(rotulo->font().bold());
        CamposPreenchidos(rotulo);
        QCOMPARE(rotulo->palette().color(QPalette::WindowText), pai.palette().color(QPalette::WindowText));
        QVERIFY(!rotulo->font().bold());
    }

    // Start work hangs on the window's first activation, and the window is activated again each
    // time the focus returns. Running it twice would throw the user out of an open record, so a
    // new record is left open here and must survive.
    void oneTimeWorkDoesNotRunAgainOnActivation()
    {
        Janela j;
        QVERIFY(j.pronta());
        j.clicar(NomesJanela::lateral::Emitente);
        j.clicar(NomesJanela::barra::Novo);
        // Another window of the program takes the focus and gives it back.
        QWidget outra(nullptr, Qt::Window);
        outra.show();
        outra.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&outra));
        outra.close();
        j.w.activateWindow();
        // There is no event to wait for when nothing should happen; the pause lets a repeated
        // start show itself before the checks.
        QTest::qWait(50);
        QCOMPARE(j.w.modo(), TForm2::Modo::Novo);
        QVERIFY(controle<QPushButton>(&j.w, NomesJanela::barra::Salvar)->isEnabled());
    }

    // GravarComTSalvaNota takes a delay in milliseconds and a callback, and returns after the
    // delayed work is over. On return the form must be hidden and its timer stopped, or a later
    // tick could start the work again.
    void deferredSaveClosesTheProgressForm()
    {
        Janela j;
        QVERIFY(j.pronta());
        // Nothing to write; the form still opens and closes.
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(j.w.GravarComTSalvaNota(0, [] {}));
        QVERIFY(!FormSalvando->isVisible());
        QVERIFY(!controle<QTimer>(&j.w, NomesJanela::moldura::TimerGravacao)->isActive());
        // The form is closed by now, so isVisible() would be false for both bars; isVisibleTo asks
        // which of them shows whenever the form does.
        QVERIFY(controle<QProgressBar>(FormSalvando, NomesFormularios::salvando::Progresso)->isVisibleTo(FormSalvando));
        QVERIFY(!controle<QProgressBar>(FormSalvando, NomesFormularios::salvando::Ocupado)->isVisibleTo(FormSalvando));
        QVERIFY(j.w.GravarComTSalvaNota(30, [] {}));
        // The clock has run since before the first call, but the second alone accounts for the 30
        // milliseconds, as it may not return earlier.
        QVERIFY(relogio.elapsed() >= 30);
    }

    void progressFormIgnoresEscWhileSaving()
    {
        Janela j;
        QVERIFY(j.pronta());
        bool fechouAntes = false;
        // Queued before the blocking call and run by the event loop inside it, so the key press
        // arrives while the form is open. The 100 milliseconds below leave time for that, and the
        // captured local is still in scope.
        QTimer::singleShot(0, [&] {
            QTest::keyClick(FormSalvando, Qt::Key_Escape);
            fechouAntes = !FormSalvando->isVisible();
        });
        QVERIFY(j.w.GravarComTSalvaNota(100, [] {}));
        QVERIFY(!fechouAntes);
    }

    void sideColumnScale_data()
    {
        QTest::addColumn<int>("altura");
        QTest::addColumn<int>("escala");
        QTest::newRow("868") << 868 << 98;
        QTest::newRow("768") << 768 << 86;
        QTest::newRow("1080") << 1080 << 122;
        QTest::newRow("1024") << 1024 << 116;
    }
    // The function is static and takes the height as an argument, so no window or particular
    // screen is needed. The result is a whole number that grows with the height, from 86 at 768 to
    // 122 at 1080, so the rows also pin down the rounding.
    void sideColumnScale()
    {
        QFETCH(int, altura);
        QFETCH(int, escala);
        QCOMPARE(TForm2::escalaColunaLateral(altura), escala);
    }

    // Checks the form of the version as well as its value: three dots, hence four parts, and the
    // same text the build was given.
    void versionHasFourNumbers()
    {
        const QString v = TForm2::VersaoExe();
        QCOMPARE(v.split(QLatin1Char('.')).size(), 4);
        QCOMPARE(v, QStringLiteral(VO_VERSION));
    }

private:
    // Deleted from disk when the test object is destroyed. It is a member because the environment
    // variable points to it for the whole run, not just during initTestCase().
    QTemporaryDir m_runtime;
};

// Creates the application object and runs the private slots in the order they are declared, with
// one call per row where a slot has a matching _data slot. The generated moc code is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
