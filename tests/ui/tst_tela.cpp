// Every window and dialog of the program on the free area of a 1366 x 768
// screen whose taskbar takes 40 pixels (the offscreen screen is made
// 1366 x 728, so what the program reads as the free area is that one): the
// main window maximised with each page and invoice sub-page, the splash, the
// "Salvando..." form, the waiting box of web-service calls, the search popup,
// the certificate picker, the DANFE and event previews, the message boxes and
// the "Itens não importados" list.
// Each must lie on the screen, frame included, and no control may be cut off
// by the control that holds it (the content of a scroll area excepted: it
// scrolls). The pages do not scroll sideways, a page shows its top when it is
// opened, a reply panel that appears is scrolled into view, and the invoice
// list shows eight rows under titles that are not cut.
//
// With VO_TELA_IMAGENS set to a folder, each window checked is saved there as
// a picture, to look at.

#include "JanelaTeste.h"

#include "platform/crypto/CertStore.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/report/ReportDocument.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/db/TestDatabase.h"
#include "transmission/comum/PassosComuns.h"
#include "ui/certificates/SelWinCertForm.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/dialogs/NomesDialogos.h"
#include "ui/dialogs/QtDialogs.h"
#include "ui/dialogs/QtEspera.h"
#include "ui/forms/NomesFormularios.h"
#include "ui/forms/TFSplash.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/notas/TFormPesquisa.h"
#include "ui/report/PreviewRelatorio.h"
#include "ui/widgets/Tela.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// The free area the program is given: a 1366 x 768 screen less its taskbar.
const QRect AreaLivre(0, 0, 1366, 728);

QRect areaDaTela()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString descrever(const QWidget *w)
{
    QString nome = w->objectName();
    if (nome.isEmpty())
        nome = QString::fromLatin1(w->metaObject()->className());
    const QRect g = w->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)").arg(nome).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// True for the viewport of a scroll area: what it holds is moved and may be
// larger than it, which is what scrolling is.
bool ehJanelaDeRolagem(const QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}

// The shown controls of `raiz` that reach beyond the control holding them:
// the part outside is never drawn.
QStringList cortados(QWidget *raiz)
{
    QStringList out;
    const std::function<void(QWidget *)> visitar = [&](QWidget *pai) {
        for (QObject *o : pai->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow() || !w->isVisible())
                continue;
            if (!ehJanelaDeRolagem(pai) && !pai->rect().contains(w->geometry()))
                out << descrever(w) + QStringLiteral(" beyond ") + descrever(pai);
            visitar(w);
        }
    };
    visitar(raiz);
    return out;
}

// The window's frame on the screen's free area, and nothing in it cut off.
void conferirJanela(QWidget *janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VO_TELA_IMAGENS");
    if (!pasta.isEmpty()) {
        QDir().mkpath(pasta);
        janela->grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
    }
    const QRect moldura = janela->frameGeometry();
    QVERIFY2(areaDaTela().contains(moldura), qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 off the free area")
                                                            .arg(nome)
                                                            .arg(moldura.x())
                                                            .arg(moldura.y())
                                                            .arg(moldura.width())
                                                            .arg(moldura.height())));
    const QStringList fora = cortados(janela);
    QVERIFY2(fora.isEmpty(), qPrintable(nome + QStringLiteral(": ") + fora.join(QStringLiteral("; "))));
}

// Runs `abrir`, which shows a modal window and waits in it; `conferir` gets
// the window once it is up, and the window is then closed.
void naJanelaModal(const std::function<void()> &abrir, const std::function<void(QWidget *)> &conferir)
{
    bool visto = false;
    QTimer relogio;
    relogio.setInterval(10);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto *janela = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!janela || !QTest::qWaitForWindowExposed(janela))
            return;
        relogio.stop();
        visto = true;
        conferir(janela);
        janela->done(QDialog::Rejected);
    });
    relogio.start();
    abrir();
    QVERIFY2(visto, "the window was never shown");
}

// A fresh database with a dozen invoices, the main window over it.
struct JanelaComNotas : JanelaTeste {
    TempProgramFolder pasta;
    ScopedDialogs sd;
    TestDatabaseFile banco;

    JanelaComNotas()
    {
        conectar(banco.path());
        IBTransaction t(&dm.IBDatabase1);
        TransactionGuard g(t);
        IBQuery q(t);
        q.setSQL(QStringLiteral("insert into PEDIDOS (COD_PEDIDOS, NUM_NF, SERIE_NF, MODELO_NF, TP_NF, STATUS, "
                                "DATAHORA_EMISSAO, NOME_EMITENTE, NOME_DESTINATARIO, CNPJ_DESTINATARIO, "
                                "UF_DESTINATARIO) values (:COD, :NUM, '1', '55', 1, 0, :EMISSAO, "
                                "'Emitente Exemplo Ltda', :DEST, '99888777000166', 'PE')"));
        for (int i = 1; i <= 12; ++i) {
            q.ParamByName(u"COD").AsInteger(i);
            q.ParamByName(u"NUM").AsString(QString::number(1000 + i));
            q.ParamByName(u"EMISSAO").AsString(QStringLiteral("%1/03/2026 10:00:00").arg(i, 2, 10, QLatin1Char('0')));
            q.ParamByName(u"DEST").AsString(QStringLiteral("Destinatário de Exemplo %1 Comércio Ltda").arg(i));
            q.ExecSQL();
        }
        // A customer whose name and CNPJ fill their columns of the invoice's customer search.
        q.setSQL(QStringLiteral("insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, UF, COD_UF) values (7, 'C', "
                                "'CLIENTE DE EXEMPLO COMERCIO E DISTRIBUICAO LTDA', '99.888.777/0001-66', 'PE', 26)"));
        q.ExecSQL();
        g.Commit();
    }
    ~JanelaComNotas() { w.reset(); }

    QScrollArea *rolagem() const { return x<QScrollArea>(NomesJanela::moldura::Rolagem); }
    PaginaNFe *nfe() const { return w->findChild<PaginaNFe *>(); }
    void aba(const QString &abas, int indice)
    {
        auto *t = x<QTabWidget>(qPrintable(abas));
        t->setTabVisible(indice, true);
        t->setCurrentIndex(indice);
    }
    // Lets the layouts run: each one that changes a size asks the one above
    // it again, and the scroll area follows its content last.
    static void assentar()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
};

// The columns of the item views of the picker, the list and the boxes: a
// section narrower than its title or its texts (with the margins the style
// draws around them) cuts them.
int larguraTexto(const QFontMetrics &fm, const QString &texto, const QStyle *estilo)
{
    return fm.horizontalAdvance(texto) + 2 * estilo->pixelMetric(QStyle::PM_HeaderMargin);
}

std::unique_ptr<ReportDocument> documento(const char *arquivo, QList<ReportPage> paginas)
{
    QString erro;
    auto layout = ReportLayout::load(QStringLiteral(VO_REPORTS_DIR "/") + QLatin1String(arquivo), &erro);
    if (!layout) {
        qWarning("%s", qPrintable(erro));
        return nullptr;
    }
    return std::make_unique<ReportDocument>(*layout, ReportParameters(), paginas);
}

} // namespace

class TestTela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QCOMPARE(areaDaTela(), AreaLivre);
        m_janela = std::make_unique<JanelaComNotas>();
        QVERIFY(m_janela->mostrarAtivada());
        QVERIFY(QTest::qWaitForWindowExposed(m_janela->w.get()));
        QTRY_VERIFY(m_janela->w->isMaximized());
        // Without a window manager (a bare X server) nothing maximises the
        // window: it is given the free area as a maximised window takes it.
        TForm2 *w = m_janela->w.get();
        if (!QTest::qWaitFor([&] { return w->frameGeometry() == areaDaTela(); }, 1000))
            w->setGeometry(areaDaTela().marginsRemoved(margensMoldura(w)));
        JanelaComNotas::assentar();
    }
    void cleanupTestCase() { m_janela.reset(); }

    // The main window maximised on the free area with each page, sub-page
    // and the floating panels of the item form.
    void paginas_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QStringList>("abas"); // "page control:index", in order
        QTest::addColumn<QString>("painel");   // a floating panel shown over the page
        QTest::newRow("logo") << QString() << QStringList() << QString();
        QTest::newRow("Emitente") << NomesJanela::lateral::Emitente << QStringList() << QString();
        QTest::newRow("Cliente") << NomesJanela::lateral::Cliente << QStringList() << QString();
        QTest::newRow("Transportadora") << NomesJanela::lateral::Transportadora << QStringList() << QString();
        QTest::newRow("Produto") << NomesJanela::lateral::Produto << QStringList() << QString();
        const char *const subPaginas[] = {
            "Dados NFe", "Dados Emitente",         "Dados Cliente", "Dados Produtos",    "Transportadora", "Pagamento",
            "Cobrança",  "Informações Adicionais", "Referenciadas", "Carta de Correção", "Cancelamento"};
        for (int i = 0; i < 11; ++i)
            QTest::addRow("NFe %s", subPaginas[i])
                << NomesJanela::lateral::NFe << QStringList{QStringLiteral("sPageControl3:%1").arg(i)} << QString();
        QTest::newRow("NFe Cálculo do Imposto")
            << NomesJanela::lateral::NFe << QStringList{"sPageControl3:3", "sPageControl7:0", "sPageControl5:1"}
            << QString();
        QTest::newRow("NFe Dados do Produto")
            << NomesJanela::lateral::NFe << QStringList{"sPageControl3:3", "sPageControl7:1", "sPageControl9:0"}
            << QString();
        const char *const tributos[] = {"ICMS", "PIS", "COFINS", "IPI", "Imposto de Importação"};
        for (int i = 0; i < 5; ++i)
            QTest::addRow("NFe Tributos %s", tributos[i])
                << NomesJanela::lateral::NFe
                << QStringList{"sPageControl3:3", "sPageControl7:1", "sPageControl9:1",
                               QStringLiteral("sPageControl10:%1").arg(i)}
                << QString();
        const char *const importacao[] = {"Tabela Importação", "Dados Importação", "Adição"};
        for (int i = 0; i < 3; ++i)
            QTest::addRow("NFe Importação %s", importacao[i])
                << NomesJanela::lateral::NFe
                << QStringList{"sPageControl3:3", "sPageControl7:2", QStringLiteral("sPageControl8:%1").arg(i)}
                << QString();
        QTest::newRow("NFe busca de produto")
            << NomesJanela::lateral::NFe << QStringList{"sPageControl3:3", "sPageControl7:1", "sPageControl9:0"}
            << NomesPaginaItens::buscas::Produtos;
        QTest::newRow("NFe busca de CFOP")
            << NomesJanela::lateral::NFe << QStringList{"sPageControl3:3", "sPageControl7:1", "sPageControl9:0"}
            << NomesPaginaItens::buscas::Cfop;
        const char *const configuracoes[] = {"Nota Fiscal", "Eventos NFe", "Inutilização de NFe", "Base de Dados",
                                             "Sobre"};
        for (int i = 0; i < 5; ++i)
            QTest::addRow("Configurações %s", configuracoes[i])
                << NomesJanela::lateral::Configuracoes
                << QStringList{QStringLiteral("%1:%2").arg(QLatin1String(NomesPaginaConfiguracoes::Abas)).arg(i)}
                << QString();
        QTest::newRow("Configurações Eventos Carta de Correção")
            << NomesJanela::lateral::Configuracoes
            << QStringList{QLatin1String(NomesPaginaConfiguracoes::Abas) + QStringLiteral(":1"),
                           QLatin1String(NomesPaginaConfiguracoes::eventos::Abas) + QStringLiteral(":1")}
            << QString();
    }
    void paginas()
    {
        QFETCH(QString, botao);
        QFETCH(QStringList, abas);
        QFETCH(QString, painel);
        JanelaComNotas &j = *m_janela;
        QWidget *flutuante = painel.isEmpty() ? nullptr : j.w->findChild<QWidget *>(painel);
        if (!painel.isEmpty() && !flutuante)
            QSKIP(qPrintable(painel + QStringLiteral(" is not built yet")));
        if (botao.isEmpty()) {
            if (!controle<QFrame>(&*j.w, NomesJanela::moldura::Logo)->isVisible())
                QVERIFY(j.clicar(NomesJanela::lateral::Fechar));
        } else {
            QVERIFY(j.clicar(qPrintable(botao)));
        }
        for (const QString &a : abas)
            j.aba(a.section(QLatin1Char(':'), 0, 0), a.section(QLatin1Char(':'), 1).toInt());
        if (flutuante)
            flutuante->setVisible(true);
        j.assentar();

        const QString nome = QString::fromUtf8(QTest::currentDataTag());
        conferirJanela(j.w.get(), nome);
        if (flutuante)
            flutuante->setVisible(false);
        if (botao.isEmpty())
            return;
        // The page scrolls down when it must, never sideways, and only as
        // far as its own controls reach (with the page control's frame), not
        // as far as the tallest page's.
        QScrollArea *rolagem = j.rolagem();
        QCOMPARE(rolagem->horizontalScrollBar()->maximum(), 0);
        const int excesso = std::max(
            0, controle<QTabWidget>(&*j.w, NomesJanela::moldura::Paginas)->currentWidget()->minimumSizeHint().height() -
                   rolagem->viewport()->height());
        QVERIFY2(rolagem->verticalScrollBar()->maximum() <= excesso + 40,
                 qPrintable(QStringLiteral("%1: scrolls %2 pixels, its controls need %3")
                                .arg(nome)
                                .arg(rolagem->verticalScrollBar()->maximum())
                                .arg(excesso)));
    }

    // A page opened shows its top, whatever page was open and wherever it
    // had been scrolled to; so does the page opened again.
    void paginaAbreNoTopo_data()
    {
        QTest::addColumn<QString>("para");
        QTest::newRow("Emitente") << NomesJanela::lateral::Emitente;
        QTest::newRow("Produto") << NomesJanela::lateral::Produto;
        QTest::newRow("Configurações") << NomesJanela::lateral::Configuracoes;
        QTest::newRow("NFe again") << NomesJanela::lateral::NFe;
    }
    void paginaAbreNoTopo()
    {
        QFETCH(QString, para);
        JanelaComNotas &j = *m_janela;
        // The NF-e page on its tallest sub-page, scrolled to its end.
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::SubPaginas), 3);
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::Produtos), 0);
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::ItensEImposto), 1);
        j.assentar();
        QScrollBar *barra = j.rolagem()->verticalScrollBar();
        QVERIFY2(barra->maximum() > 0, "the page fits without scrolling: nothing to show");
        barra->setValue(barra->maximum());
        QVERIFY(j.clicar(qPrintable(para)));
        j.assentar();
        QCOMPARE(barra->value(), 0);
        QCOMPARE(j.rolagem()->horizontalScrollBar()->value(), 0);
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::ItensEImposto), 0);
    }

    // The invoice list at the top of its page: eight rows at least, all of
    // them in sight, under titles that are not cut.
    void listaDeNotas()
    {
        JanelaComNotas &j = *m_janela;
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::SubPaginas), 0);
        j.assentar();
        auto *grade = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        QVERIFY(grade->model()->rowCount() >= 12);
        // The whole list is in sight at the top of the page.
        QScrollArea *rolagem = j.rolagem();
        const QRect naJanela(grade->mapTo(rolagem->viewport(), QPoint(0, 0)), grade->size());
        QVERIFY2(rolagem->viewport()->rect().contains(naJanela), "the list is not wholly in sight");
        int inteiras = 0;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            if (grade->rowViewportPosition(r) >= 0 &&
                grade->rowViewportPosition(r) + grade->rowHeight(r) <= grade->viewport()->height())
                ++inteiras;
        QVERIFY2(inteiras >= 8, qPrintable(QStringLiteral("%1 rows in sight").arg(inteiras)));

        QHeaderView *titulos = grade->horizontalHeader();
        const QFontMetrics fm(titulos->font());
        QStringList estreitas;
        for (int c = 0; c < titulos->count(); ++c) {
            if (titulos->isSectionHidden(c))
                continue;
            const QString titulo = grade->model()->headerData(c, Qt::Horizontal).toString();
            if (titulos->sectionSize(c) < larguraTexto(fm, titulo, titulos->style()))
                estreitas << QStringLiteral("%1 (%2)").arg(titulo).arg(titulos->sectionSize(c));
        }
        QVERIFY2(estreitas.isEmpty(), qPrintable(estreitas.join(QStringLiteral(", "))));
        QCOMPARE(titulos->height(), titulos->sizeHint().height());
    }

    // A reply panel that appears while the page is scrolled away from it is
    // brought into view.
    void painelDeRetorno_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QStringList>("abas");
        QTest::addColumn<QString>("painel");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("memo");
        QTest::newRow("transmission and events (sPanel30)")
            << NomesJanela::lateral::NFe << QStringList{"sPageControl3:3", "sPageControl7:0", "sPageControl5:1"}
            << NomesPaginaNFe::retorno::Painel << NomesPaginaNFe::retorno::Rotulo << NomesPaginaNFe::retorno::Texto;
        QTest::newRow("voiding (sPanel35)")
            << NomesJanela::lateral::Configuracoes
            << QStringList{QLatin1String(NomesPaginaConfiguracoes::Abas) + QStringLiteral(":2")}
            << NomesPaginaInutilizacao::PainelResposta << NomesPaginaInutilizacao::RotuloResposta
            << NomesPaginaInutilizacao::TextoResposta;
    }
    void painelDeRetorno()
    {
        QFETCH(QString, botao);
        QFETCH(QStringList, abas);
        QFETCH(QString, painel);
        QFETCH(QString, rotulo);
        QFETCH(QString, memo);
        JanelaComNotas &j = *m_janela;
        QVERIFY(j.clicar(qPrintable(botao)));
        for (const QString &a : abas)
            j.aba(a.section(QLatin1Char(':'), 0, 0), a.section(QLatin1Char(':'), 1).toInt());
        j.assentar();
        QScrollArea *rolagem = j.rolagem();
        auto *quadro = j.x<QFrame>(qPrintable(painel));
        // Scrolled to the end of the page farthest from the panel (a page
        // that fits now may need to scroll once the panel is there).
        QScrollBar *barra = rolagem->verticalScrollBar();
        const bool emCima =
            quadro->parentWidget()->mapTo(rolagem->widget(), QPoint(0, 0)).y() < rolagem->widget()->height() / 2;
        barra->setValue(emCima ? barra->maximum() : 0);

        PainelRetorno p;
        p.mostrar = true;
        p.verde = true;
        p.rotulo = QStringLiteral("Evento Processado");
        p.linhas = QStringList{QStringLiteral("--  09/03/2026 14:05:09  --"), QStringLiteral("Nº Protocolo: 1")};
        mostrarPainelRetorno(quadro, j.x<QLabel>(qPrintable(rotulo)), j.x<QPlainTextEdit>(qPrintable(memo)), p);
        const QRect visto(quadro->mapTo(rolagem->viewport(), QPoint(0, 0)), quadro->size());
        QVERIFY2(rolagem->viewport()->rect().contains(visto),
                 qPrintable(QStringLiteral("the panel at %1..%2, the page shows 0..%3")
                                .arg(visto.top())
                                .arg(visto.bottom())
                                .arg(rolagem->viewport()->height())));
        quadro->setVisible(false);
    }

    // The return panel showing and going never moves the invoice list: the
    // row under the mouse before is the row under it after, and a click on
    // a row (which hides the panel) selects the row that was under it.
    void listaParadaComPainel_data()
    {
        QTest::addColumn<int>("subPagina");    // of the invoice pages under the list
        QTest::addColumn<bool>("listaNoFim");  // the list scrolled to its last rows
        QTest::addColumn<bool>("paginaNoFim"); // the page scrolled to its end, with the panel shown
        for (int sub : {0, 7})
            for (bool lista : {false, true})
                for (bool pagina : {false, true})
                    QTest::addRow("sub-page %d, list %s, page %s", sub, lista ? "at its end" : "at its top",
                                  pagina ? "at its end" : "at its top")
                        << sub << lista << pagina;
    }
    void listaParadaComPainel()
    {
        QFETCH(int, subPagina);
        QFETCH(bool, listaNoFim);
        QFETCH(bool, paginaNoFim);
        JanelaComNotas &j = *m_janela;
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::SubPaginas), subPagina);
        j.assentar();
        auto *grade = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        auto *painel = j.x<QFrame>(NomesPaginaNFe::retorno::Painel);
        QVERIFY(!painel->isVisible());
        QVERIFY(grade->model()->rowCount() >= 12);
        QScrollBar *barra = j.rolagem()->verticalScrollBar();
        if (listaNoFim)
            grade->scrollToBottom();
        j.assentar();

        // The middle of each row of the list in sight, in window coordinates.
        QWidget *janela = j.w.get();
        QWidget *vista = j.rolagem()->viewport();
        const auto pontosDaLista = [&] {
            QList<QPoint> pontos;
            for (int r = 0; r < grade->model()->rowCount(); ++r) {
                const int y = grade->rowViewportPosition(r) + grade->rowHeight(r) / 2;
                const QPoint naGrade(grade->columnViewportPosition(ModeloListaNotas::NomeDestinatario) + 10, y);
                const QPoint naJanela = grade->viewport()->mapTo(janela, naGrade);
                if (y > 0 && y < grade->viewport()->height() &&
                    vista->rect().contains(vista->mapFrom(janela, naJanela)))
                    pontos << naJanela;
            }
            return pontos;
        };
        const auto linhasSob = [&](const QList<QPoint> &pontos) {
            QList<int> linhas;
            for (const QPoint &p : pontos)
                linhas << grade->indexAt(grade->viewport()->mapFrom(janela, p)).row();
            return linhas;
        };
        QList<QPoint> pontos = pontosDaLista();
        QVERIFY2(pontos.size() >= 3, qPrintable(QStringLiteral("%1 rows in sight").arg(pontos.size())));
        QList<int> antes = linhasSob(pontos);

        // The panel appears (as after "Transmitir").
        PainelRetorno retorno;
        retorno.mostrar = true;
        retorno.rotulo = QStringLiteral("Lote Processado");
        retorno.linhas = QStringList{QStringLiteral("Status: 100"), QStringLiteral("Autorizado o uso da NF-e")};
        j.nfe()->MostrarRetorno(retorno);
        j.assentar();
        QVERIFY(painel->isVisible());
        QCOMPARE(linhasSob(pontos), antes);

        // The user scrolls the page as far as it goes, then looks at the list again.
        if (paginaNoFim) {
            barra->setValue(barra->maximum());
            j.assentar();
            pontos = pontosDaLista();
            if (pontos.size() < 2) {
                barra->setValue(0);
                QSKIP("the list is out of sight with the page at its end");
            }
            antes = linhasSob(pontos);
        }

        // A click on a row other than the selected one: the selection hides the panel.
        const int atual = grade->currentIndex().row();
        qsizetype alvo = 0;
        while (alvo < pontos.size() && antes[alvo] == atual)
            ++alvo;
        QVERIFY(alvo < pontos.size());
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->viewport()->mapFrom(janela, pontos[alvo]));
        j.assentar();
        QVERIFY(!painel->isVisible());
        QCOMPARE(grade->currentIndex().row(), antes[alvo]);
        QCOMPARE(linhasSob(pontos), antes);
        barra->setValue(0);
    }

    // The customer search of the invoice at 1366 pixels: every column of its
    // list shows its title whole and lies in sight, and the short columns
    // (UF, CPF/CNPJ) their texts whole too (a long name may run past its column).
    void listaDeClientesDaNota()
    {
        JanelaComNotas &j = *m_janela;
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.aba(QString::fromLatin1(NomesPaginaNFe::abas::SubPaginas), 2);
        j.assentar();
        j.digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("cliente de exemplo"));
        auto *painel = j.x<QFrame>(NomesPaginaCabecalho::cliente::Resultados);
        QTRY_VERIFY(painel->isVisible());
        j.assentar();
        auto *grade = j.x<QTableView>(NomesPaginaCabecalho::cliente::GradeResultados);
        QCOMPARE(grade->model()->rowCount(), 1);
        QVERIFY(painel->parentWidget()->rect().contains(painel->geometry()));
        QStringList cortadas;
        QHeaderView *titulos = grade->horizontalHeader();
        for (int c = 0; c < grade->model()->columnCount(); ++c) {
            const QString titulo = grade->model()->headerData(c, Qt::Horizontal).toString();
            const QString texto = grade->model()->index(0, c).data().toString();
            int precisa = larguraTexto(QFontMetrics(titulos->font()), titulo, titulos->style());
            if (c > 0)
                precisa = std::max(precisa, larguraTexto(grade->fontMetrics(), texto, grade->style()));
            const int fim = grade->columnViewportPosition(c) + grade->columnWidth(c);
            if (grade->columnWidth(c) < precisa || fim > grade->viewport()->width())
                cortadas << QStringLiteral("%1: %2 wide, %3 needed, ends at %4 of %5")
                                .arg(titulo)
                                .arg(grade->columnWidth(c))
                                .arg(precisa)
                                .arg(fim)
                                .arg(grade->viewport()->width());
        }
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(QStringLiteral("; "))));
        QTest::keyClick(grade, Qt::Key_Escape);
        QVERIFY(!painel->isVisible());
        j.sd.d.queueButton(Dialogs::Yes);
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
    }

    // The program's other windows on their own.
    void splashESalvando()
    {
        TFSplash splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        conferirJanela(&splash, QStringLiteral("TFSplash"));

        QVERIFY(FormSalvando);
        FormSalvando->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormSalvando));
        conferirJanela(FormSalvando, QStringLiteral("TFormSalvando"));
        FormSalvando->hide();
    }

    // The box of a web-service call over the window, with the longest step
    // and a time past a minute, every text whole.
    void caixaEspera()
    {
        CaixaEspera caixa(QStringLiteral("Consultando status do serviço…"), m_janela->w.get());
        caixa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&caixa));
        auto *tempo = caixa.findChild<QLabel *>(QString::fromLatin1(NomesDialogos::espera::Tempo));
        tempo->setText(QStringLiteral("Tempo decorrido: ") + CaixaEspera::textoTempo(139000));
        JanelaComNotas::assentar();
        conferirJanela(&caixa, QString::fromLatin1(NomesDialogos::espera::Janela));
        for (auto *rotulo : caixa.findChildren<QLabel *>())
            QVERIFY2(rotulo->width() >= rotulo->fontMetrics().horizontalAdvance(rotulo->text()),
                     qPrintable(rotulo->text()));
        caixa.encerrar();
    }

    // The search popup opens at the pointer; near the screen's edge it
    // stays on the screen.
    void pesquisa_data()
    {
        QTest::addColumn<QPoint>("ponto");
        QTest::newRow("by the list's button") << QPoint(180, 60);
        QTest::newRow("bottom right corner") << QPoint(1360, 720);
        QTest::newRow("right edge") << QPoint(1300, 300);
    }
    void pesquisa()
    {
        QFETCH(QPoint, ponto);
        TFormPesquisa pesquisa([](int, const QString &, const QDate &) {});
        pesquisa.mostrarEm(ponto);
        QVERIFY(QTest::qWaitForWindowExposed(&pesquisa));
        conferirJanela(&pesquisa, QStringLiteral("TFormPesquisa"));
        pesquisa.close();
    }

    // The certificate picker: on the screen, every column as wide as its
    // title and its texts.
    void seletorCertificado()
    {
        TestCertStore store({"empresa-a.pfx", "vencido.pfx", "sem-cn.pfx", "sem-chave.p12", "empresa-senha.p12"});
        CertStore certs;
        TfrmSelWinCert f(certs, m_janela->w.get());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        conferirJanela(&f, QStringLiteral("SelWinCertForm"));
        auto *lista = f.findChild<QTreeWidget *>(QString::fromLatin1(NomesFormularios::certificado::Lista));
        QVERIFY(lista->topLevelItemCount() >= 4);
        QStringList cortadas;
        const QFontMetrics fm(lista->font());
        for (int c = 0; c < lista->columnCount(); ++c) {
            int precisa =
                larguraTexto(QFontMetrics(lista->header()->font()), lista->headerItem()->text(c), lista->style());
            for (int r = 0; r < lista->topLevelItemCount(); ++r)
                precisa = std::max(precisa, fm.horizontalAdvance(lista->topLevelItem(r)->text(c)) +
                                                2 * lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2);
            if (lista->header()->sectionSize(c) < precisa)
                cortadas << QStringLiteral("%1: %2 < %3")
                                .arg(lista->headerItem()->text(c))
                                .arg(lista->header()->sectionSize(c))
                                .arg(precisa);
        }
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(QStringLiteral("; "))));
        f.reject();
    }

    // The DANFE (two sheets) and the event previews.
    void previa_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("folhas");
        QTest::newRow("DANFE") << "DANFE_Retrato.rav" << 2;
        QTest::newRow("Carta de Correção") << "CartaCorrecao.rav" << 1;
        QTest::newRow("Cancelamento") << "Cancelamento.rav" << 1;
    }
    void previa()
    {
        QFETCH(QString, arquivo);
        QFETCH(int, folhas);
        QList<ReportPage> paginas{{QStringLiteral("Report1"), 1}};
        if (folhas > 1)
            paginas << ReportPage{QStringLiteral("Report2"), 31};
        const auto doc = documento(qPrintable(arquivo), paginas);
        QVERIFY(doc);
        m_janela->w->activateWindow();
        naJanelaModal([&] { PreviewRelatorio().show(*doc); },
                      [&](QWidget *janela) {
                          conferirJanela(janela, QStringLiteral("PreviewRelatorio ") + arquivo);
                          // The sheets scroll inside the preview.
                          auto *area = janela->findChild<QScrollArea *>();
                          QVERIFY(area);
                          QCOMPARE(area->widget()->findChildren<QLabel *>().size(), folhas);
                      });
    }

    // The message boxes of the program, short and long: a long text or a
    // long list scrolls inside a box that fits the screen.
    void mensagens_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("linhas");
        QStringList muitas;
        for (int i = 1; i <= 80; ++i)
            muitas << QStringLiteral("Item %1 (P%1 - Parafuso sextavado de aço inox): produto não cadastrado").arg(i);
        QTest::newRow("question") << "pergunta"
                                  << "Deseja Salvar as Configurações?" << QStringList();
        QTest::newRow("warning") << "aviso"
                                 << "Preencha os campos obrigatórios." << QStringList();
        QTest::newRow("long message box") << "aviso" << muitas.join(QLatin1Char('\n')) << QStringList();
        QTest::newRow("long message, carriage returns")
            << "mensagem" << muitas.join(QLatin1Char('\r')) << QStringList();
        QTest::newRow("one unbroken line") << "mensagem" << QString(600, QLatin1Char('X')) << QStringList();
        QTest::newRow("Itens não importados, two") << "lista"
                                                   << "Itens não importados:" << muitas.mid(0, 2);
        QTest::newRow("Itens não importados, eighty") << "lista"
                                                      << "Itens não importados:" << muitas;
    }
    void mensagens()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        QFETCH(QStringList, linhas);
        QtDialogs qt;
        m_janela->w->activateWindow();
        naJanelaModal(
            [&] {
                if (tipo == QLatin1String("pergunta"))
                    qt.messageBox(texto, QStringLiteral("Atenção!"), Dialogs::Icon::Question,
                                  Dialogs::Yes | Dialogs::No, Dialogs::No);
                else if (tipo == QLatin1String("aviso"))
                    qt.messageBox(texto, QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok,
                                  Dialogs::Ok);
                else if (tipo == QLatin1String("mensagem"))
                    qt.showMessage(texto);
                else
                    qt.showList(QStringLiteral("Atenção!"), texto, linhas, Dialogs::Icon::Warning);
            },
            [&](QWidget *janela) {
                conferirJanela(janela, QString::fromUtf8(QTest::currentDataTag()));
                if (tipo != QLatin1String("lista"))
                    return;
                // Every line is in the list, which scrolls rather than grows.
                auto *lista = janela->findChild<QListWidget *>();
                QVERIFY(lista);
                QCOMPARE(lista->count(), linhas.size());
                for (int i = 0; i < linhas.size(); ++i)
                    QCOMPARE(lista->item(i)->text(), linhas[i]);
                QCOMPARE(lista->horizontalScrollBar()->maximum(), 0);
                auto *titulo = janela->findChild<QLabel *>(QString::fromLatin1(NomesDialogos::rolavel::Titulo));
                QVERIFY(titulo);
                QCOMPARE(titulo->text(), texto);
            });
    }

private:
    std::unique_ptr<JanelaComNotas> m_janela;
};

int main(int argc, char *argv[])
{
    // The offscreen screen made the free area of the user's screen.
    QTemporaryDir pasta;
    const QString config = pasta.filePath(QStringLiteral("tela.json"));
    QFile arquivo(config);
    if (!arquivo.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    arquivo.write(QStringLiteral(R"({"screens": [{"name": "tela", "x": %1, "y": %2, "width": %3, "height": %4,)"
                                 R"( "logicalDpi": 96}]})")
                      .arg(AreaLivre.x())
                      .arg(AreaLivre.y())
                      .arg(AreaLivre.width())
                      .arg(AreaLivre.height())
                      .toUtf8());
    arquivo.close();
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    if (plataforma.isEmpty() || plataforma == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    TestTela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_tela.moc"
