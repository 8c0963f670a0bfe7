// The correction letter, the cancellation, the voiding and "Testar Status"
// through the real main window, on a real database, against the local double.
#include "JanelaTeste.h"

#include "../transmission/eventos/CenarioEventos.h"

#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "support/TestEnv.h"
#include "transmission/comum/PassosComuns.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaEventos.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaEventos.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/LookupComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Ties a main window to a scenario that the test owns. A test declares the scenario first and the
// window second, so the window goes away first and the database behind it is still there while it
// closes.
struct Janela : JanelaTeste {
    // Not owned: the scenario has to outlive this object, because the destructor still closes a
    // window that works on its database.
    CenarioEventos &c;

    explicit Janela(CenarioEventos &cenario) : c(cenario)
    {
        // The order matters: the window comes up on the scenario's database, then the files folder
        // is set, so the tests start from the scenario's folder whatever the start-up did to the
        // global. Messages raised while opening are dropped last, so a later check for an empty
        // list of dialogs counts only what the test itself caused.
        abrirBanco(c.banco.arquivo.path());
        mostrarAtivada();
        PastaArquivos = c.pastaArquivos();
        c.amb.dialogos.d.clear();
    }
    ~Janela()
    {
        // The window is closed while the database and the files folder are still in place.
        // PastaArquivos is a global that outlives the test, so it is emptied here to keep one
        // test's folder from reaching the next.
        w.reset();
        PastaArquivos.clear();
    }
    // The NF-e page on the invoice, the commands as the list sets them.
    void paginaNFe() { w->sbtnNFeClick(); }
};

} // namespace

// One double of the authority serves every test of the class, while each test builds its own
// scenario and window. Because the double is shared, tests that care about traffic read its
// exchange count before an action and compare it afterwards, and do not expect an absolute number.
class TestPaginaEventos : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    // Every test dereferences the double. When it does not start, the failure here makes Qt Test
    // skip the test functions, and the double's own error text is reported once.
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // Two letters of one day and the cancellation from the toolbar.
    void cartasECancelamento()
    {
        // The tests lean on the invoice this scenario brings: COD_PEDIDOS 501, number 77, series
        // 1, already authorised and without letters. A change to that row shows up in file names,
        // labels and counters throughout this class.
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        // Each pass sends one letter. The first leaves the invoice's nSeqEvento at 1 and the
        // second at 2, and the same number ends up in the file names checked after the loop.
        for (const QString &texto : {QStringLiteral("Onde se le Rua das Flores leia-se Rua das Palmeiras."),
                                     QStringLiteral("Complemento do endereco: Loja 2, fundos.")}) {
            // Opened again on each pass, since a registered event leaves no event chosen and the
            // commands have to be set from the invoice once more.
            j.paginaNFe();
            QVERIFY(j.clicarVisivel(NomesJanela::barra::CartaCorrecao));
            // Clicking the command only chooses the event and opens its sub-page; nothing is sent
            // before "Transmitir". Meanwhile the other event's command is locked, so a letter and
            // a cancellation cannot be under way together.
            QCOMPARE(j.w->eventoEscolhido(), QStringLiteral("Carta de Correção"));
            // Sub-page 9 is the correction letter and 10 the cancellation; the same two indexes
            // are used all through this class, so a sub-page inserted before them breaks these
            // checks.
            QCOMPARE(j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), 9);
            QVERIFY(!controle<QPushButton>(&*j.w, NomesJanela::barra::Cancelamento)->isEnabled());
            QVERIFY(j.x<QLabel>(NomesPaginaNFe::condicoes::Linha1)
                        ->text()
                        .startsWith("A Carta de Correcao e disciplinada"));
            j.x<QPlainTextEdit>(NomesPaginaEventos::carta::Texto)->setPlainText(texto);
            QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
            // Success is shown on the page and not in a dialog, so a single message is a failure;
            // its text is printed to tell why.
            QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
            QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), QStringLiteral("Evento Processado"));
            QVERIFY(j.x<QFrame>(NomesPaginaNFe::retorno::Painel)->isVisible());
            QVERIFY(j.x<QPlainTextEdit>(NomesPaginaNFe::retorno::Texto)
                        ->toPlainText()
                        .contains(QStringLiteral("Nº Protocolo: ")));
            // The choice is dropped once the event is registered, so a further event has to be
            // chosen from the toolbar first.
            QVERIFY(j.w->eventoEscolhido().isEmpty());
        }
        // Three places have to agree on the two letters: the stored events, the counter on the
        // invoice, and the list on the sub-page, whose second row shows sequence 2 in column 1.
        QCOMPARE(c.contar("EVENTO_NFE"), 2);
        QCOMPARE(c.valor("select nSeqEvento from PEDIDOS where COD_PEDIDOS = 501"), "2");
        QCOMPARE(j.x<QTableWidget>(NomesPaginaEventos::carta::Eventos)->rowCount(), 2);
        QCOMPARE(j.x<QTableWidget>(NomesPaginaEventos::carta::Eventos)->item(1, 1)->text(), "2");
        // Both letters are of the same invoice and the same day, so only the sequence before the
        // mark, _1 or _2, keeps the second file from replacing the first.
        QVERIFY(QFileInfo::exists(
            c.pastaMes("CartaCorrecao/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml")));
        QVERIFY(QFileInfo::exists(
            c.pastaMes("CartaCorrecao/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_2" + c.marca() + ".xml")));

        j.paginaNFe();
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Cancelamento));
        QCOMPARE(j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), 10);
        j.x<QPlainTextEdit>(NomesPaginaEventos::cancelamento::Justificativa)
            ->setPlainText("Pedido cancelado pelo cliente antes da saida.");
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        // The cancellation's label ends in an exclamation mark and the letter's does not. Both are
        // compared whole here; tests that run for either event compare just the beginning.
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), QStringLiteral("Evento Processado!"));
        // A cancelled invoice carries 'S' in SITUACAO_NF. The counter checked next stays at 2
        // because it counts letters, and the cancellation does not advance it.
        QCOMPARE(c.valor("select SITUACAO_NF from PEDIDOS where COD_PEDIDOS = 501"), "S");
        QCOMPARE(c.valor("select nSeqEvento from PEDIDOS where COD_PEDIDOS = 501"), "2");
        QCOMPARE(j.x<QTableWidget>(NomesPaginaEventos::cancelamento::Eventos)->rowCount(), 1);

        // Reprint of the first letter from its list, and of the cancellation.
        for (const char *nome : {"CartaCorrecao.rav", "Cancelamento.rav"})
            QVERIFY(QFile::copy(sourceDir() + "/resources/reports/" + nome, c.amb.programa.file(nome)));
        auto *paginas = j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        paginas->setCurrentIndex(9);
        auto *cartas = j.x<QTableWidget>(NomesPaginaEventos::carta::Eventos);
        // Moving the current cell from code does not emit cellClicked, so the signal is emitted by
        // hand. Row 0 is the first letter, which is why the PDF expected below ends in _1 although
        // a second letter exists.
        cartas->setCurrentCell(0, 1);
        emit cartas->cellClicked(0, 1);
        c.amb.dialogos.d.clear();
        QVERIFY(j.clicarVisivel(NomesPaginaEventos::carta::Imprimir));
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{}); // no logo: said at the issuer's save, not here
        QVERIFY(QFileInfo::exists(
            c.pastaMes("CartaCorrecao/Carta_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf")));
        // The page is opened again and the sub-page is set after it, so that the cancellation's
        // print button is in view when clicked. No row is picked here: the list has just one.
        j.paginaNFe();
        paginas->setCurrentIndex(10);
        QVERIFY(j.clicarVisivel(NomesPaginaEventos::cancelamento::Imprimir));
        // The cancellation's PDF is expected with the same CCe_ prefix and sequence as the first
        // letter's, so the two share a file name and only the folder tells them apart.
        QVERIFY(QFileInfo::exists(
            c.pastaMes("Cancelamento/Cancelamento_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf")));
        c.guardarArtefatos("tst_paginaeventos/cartasECancelamento");
    }

    // After a registered event the list is read again and the commands follow
    // the invoice's new state, as the list itself sets them.
    void listaDepoisDoEvento_data()
    {
        QTest::addColumn<bool>("carta");
        QTest::addColumn<int>("cartasAntes");
        QTest::addColumn<QString>("situacao");
        // "Imprimir", "Carta de Correção", "Cancelamento"
        QTest::addColumn<QString>("comandos");
        QTest::newRow("first letter") << true << 0 << " - Nota Autorizada - "
                                      << "111";
        // With 19 letters stored, the one sent by the test is the 20th. After it the letter
        // command goes off while printing and cancelling stay on, hence 101.
        QTest::newRow("20th letter") << true << 19 << " - Nota Autorizada - "
                                     << "101";
        // A cancelled invoice can only be printed, hence 100.
        QTest::newRow("cancellation") << false << 0 << " - Cancelada - "
                                      << "100";
    }
    // Sends one event through the window and then reads the list's current row and the three
    // commands, to see that both were refreshed from the database without the page being opened
    // again.
    void listaDepoisDoEvento()
    {
        QFETCH(bool, carta);
        QFETCH(int, cartasAntes);
        QFETCH(QString, situacao);
        QFETCH(QString, comandos);
        CenarioEventos c(*m_sefaz);
        // Written before the window exists, so that the list reads this counter when the page is
        // opened.
        c.sql(QStringLiteral("update PEDIDOS set nSeqEvento = %1 where COD_PEDIDOS = 501;").arg(cartasAntes));
        Janela j(c);
        // Folds the three commands into one string, a digit for each in the order print, letter,
        // cancellation, so that a failure shows the whole state at once. 101 means that only the
        // letter is off.
        const auto estado = [&j] {
            QString e;
            for (QPushButton *b : {controle<QPushButton>(&*j.w, NomesJanela::barra::Imprimir),
                                   controle<QPushButton>(&*j.w, NomesJanela::barra::CartaCorrecao),
                                   controle<QPushButton>(&*j.w, NomesJanela::barra::Cancelamento)})
                e += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return e;
        };
        auto *lista = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        // Asks the view for its current row and the model for the status on every call and keeps
        // no index, because the list is read again between the two uses.
        const auto situacaoNaLista = [lista] {
            const QModelIndex atual = lista->currentIndex();
            return lista->model()->index(atual.row(), ModeloListaNotas::Status).data().toString();
        };
        j.w->sbtnNFeClick();
        QCOMPARE(situacaoNaLista(), QStringLiteral(" - Nota Autorizada - "));
        // All three commands are on before the event, also with 19 letters stored. This proves
        // that the change seen at the end comes from the event just sent and not from the prepared
        // row.
        QCOMPARE(estado(), "111");

        QVERIFY(j.clicarVisivel(carta ? NomesJanela::barra::CartaCorrecao : NomesJanela::barra::Cancelamento));
        j.x<QPlainTextEdit>(carta ? NomesPaginaEventos::carta::Texto : NomesPaginaEventos::cancelamento::Justificativa)
            ->setPlainText(carta ? QStringLiteral("Onde se le Rua das Flores leia-se Rua das Palmeiras.")
                                 : QStringLiteral("Pedido cancelado pelo cliente antes da saida."));
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QVERIFY(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text().startsWith(QStringLiteral("Evento Processado")));
        QVERIFY(j.x<QFrame>(NomesPaginaNFe::retorno::Painel)->isVisible());

        // Reading the list again must not lose the selection: the status checked next is that of
        // the current row, and it has to be the invoice the event was sent for.
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 501);
        QCOMPARE(situacaoNaLista(), situacao);
        QCOMPARE(estado(), comandos);
        // The invoice shows its events' sub-page tab, the rejection panel stays.
        QVERIFY(j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->isTabVisible(carta ? 9 : 10));
        // The list is locked while an event is being typed and opens again after it is registered.
        // "Transmitir" goes off along with the choice, so a second click cannot send the same
        // event again.
        QVERIFY(lista->isEnabled());
        QVERIFY(!controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)->isEnabled());
        QVERIFY(j.w->eventoEscolhido().isEmpty());
    }

    // A text refused for its length stays in its box, the event still
    // chosen; completed, it goes out with the next "Transmitir".
    void textoCurtoFicaParaCompletar_data()
    {
        QTest::addColumn<bool>("carta");
        QTest::newRow("correction letter") << true;
        QTest::newRow("cancellation") << false;
    }
    // Goes through two attempts with the same box: the first is stopped by the length check, the
    // second goes out after the text is completed in place.
    void textoCurtoFicaParaCompletar()
    {
        QFETCH(bool, carta);
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        QVERIFY(j.pronta());
        j.w->sbtnNFeClick();
        QVERIFY(j.clicarVisivel(carta ? NomesJanela::barra::CartaCorrecao : NomesJanela::barra::Cancelamento));
        auto *memo = j.x<QPlainTextEdit>(carta ? NomesPaginaEventos::carta::Texto
                                               : NomesPaginaEventos::cancelamento::Justificativa);
        // Eleven characters, below the minimum of 15 that the message names.
        const QString curto = QStringLiteral("Rua errada.");
        memo->setPlainText(curto);
        // Taken just before the click; an equal count afterwards shows that the text was refused
        // before anything reached the double.
        const qsizetype antes = m_sefaz->exchanges().size();
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
        QCOMPARE(c.amb.dialogos.d.texts().size(), 1);
        QVERIFY(c.amb.dialogos.d.texts().first().contains(QStringLiteral("no mínimo 15")));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        QCOMPARE(memo->toPlainText(), curto);
        QVERIFY(memo->isEnabled());
        // The focus returns to the box, with the text, the chosen event and the sub-page as they
        // were, so the clerk can go on typing at once.
        QCOMPARE(j.w->focusWidget(), memo);
        QCOMPARE(j.w->eventoEscolhido(), QString::fromUtf8(carta ? "Carta de Correção" : "Cancelamento"));
        QCOMPARE(j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), carta ? 9 : 10);
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)->isEnabled());
        // The event is still pending after the refusal, so the other event's command and the list
        // of invoices stay locked; otherwise the selection could move to another invoice under a
        // text written for this one.
        QVERIFY(!(carta ? controle<QPushButton>(&*j.w, NomesJanela::barra::Cancelamento)
                        : controle<QPushButton>(&*j.w, NomesJanela::barra::CartaCorrecao))
                     ->isEnabled());
        QVERIFY(!j.x(NomesPaginaNFe::GradeNotas)->isEnabled());

        c.amb.dialogos.d.clear();
        // setPlainText leaves the cursor at the start of the text, so it is moved to the end for
        // the addition to follow the first words. The completed text has 38 characters and passes
        // the minimum.
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText(QStringLiteral(" Leia-se Rua das Palmeiras."));
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QVERIFY(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text().startsWith(QStringLiteral("Evento Processado")));
        // A single row for two clicks: the refused attempt stored nothing.
        QCOMPARE(c.contar("EVENTO_NFE"), 1);
        QVERIFY(j.w->eventoEscolhido().isEmpty());
    }

    // The event sub-pages name the invoice they act on, the one selected in
    // the list, and follow the selection.
    void eventoNomeiaANota_data()
    {
        QTest::addColumn<QByteArray>("botao");
        QTest::addColumn<QByteArray>("rotulo");
        QTest::addColumn<int>("subPagina");
        QTest::newRow("correction letter")
            << QByteArray(NomesJanela::barra::CartaCorrecao) << QByteArray(NomesPaginaEventos::carta::Nota) << 9;
        QTest::newRow("cancellation") << QByteArray(NomesJanela::barra::Cancelamento)
                                      << QByteArray(NomesPaginaEventos::cancelamento::Nota) << 10;
    }
    // Checks the label on two invoices in turn: 502 is chosen, the event opened and given up, then
    // 501 is chosen. A label filled only once would still name 502 at the end.
    void eventoNomeiaANota()
    {
        QFETCH(QByteArray, botao);
        QFETCH(QByteArray, rotulo);
        QFETCH(int, subPagina);
        CenarioEventos c(*m_sefaz);
        // The second invoice differs from 501 in number, series and recipient, so a wrong label
        // shows whichever part is stale. It also has to be an authorised one, since both event
        // commands are clicked on it.
        c.sql(QStringLiteral(
            "update PEDIDOS set NOME_DESTINATARIO = 'Mercado Um Ltda', DATAHORA_EMISSAO = '2026-03-02 10:00:00' "
            "where COD_PEDIDOS = 501;"
            "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, "
            "COD_UF_EMITENTE, TP_AMB, num_Prot, nSeqEvento, STATUS, SITUACAO_NF, sitNFe, NOME_DESTINATARIO, "
            "DATAHORA_EMISSAO) values (502, 1, '55', '2', '78', '12.345.678/0001-95', 35, 2, '135260000000078', 0, 1, "
            "'N', 6, 'Padaria Dois Eireli', '2026-03-01 10:00:00');"));
        Janela j(c);
        QVERIFY(j.pronta());
        j.paginaNFe();
        auto *lista = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        // Looks the invoice up by its code, since its row depends on the list's order, and clicks
        // the middle of its number cell with a real mouse event. QFAIL inside a lambda leaves only
        // the lambda, so the check of the selected code after each call is what stops the test.
        const auto clicarNaNota = [&](int cod) {
            const ModeloListaNotas *m = j.w->listaNotas()->modelo;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->codPedidos(r) == cod) {
                    const QModelIndex i = m->index(r, ModeloListaNotas::NumNf);
                    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(i).center());
                    return;
                }
            QFAIL("invoice not in the list");
        };
        auto *nome = j.x<QLabel>(rotulo.constData());
        const QString um = QString::fromUtf8("NF-e Nº 77 - Série 1 - Destinatário: Mercado Um Ltda");
        const QString dois = QString::fromUtf8("NF-e Nº 78 - Série 2 - Destinatário: Padaria Dois Eireli");

        clicarNaNota(502);
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 502);
        QVERIFY(j.clicarVisivel(botao.constData()));
        QCOMPARE(j.x<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), subPagina);
        QVERIFY(nome->isVisible());
        QCOMPARE(nome->text(), dois);

        // Given up, another invoice chosen: the page names that one.
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        clicarNaNota(501);
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 501);
        // The label already follows the selection before the event is opened again; whether it can
        // be seen is only checked after the command is clicked.
        QCOMPARE(nome->text(), um);
        QVERIFY(j.clicarVisivel(botao.constData()));
        QVERIFY(nome->isVisible());
        QCOMPARE(nome->text(), um);
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
    }

    // "Inutilizar Nota" names the invoice on the voiding page while its
    // fields hold that invoice's number; numbers typed by hand name none.
    void inutilizacaoNomeiaANota()
    {
        CenarioEventos c(*m_sefaz);
        // A numbered invoice with STATUS 0, so that voiding is offered for it. Its issue date in
        // 2030 is later than that of the scenario's invoice, and the test counts on the list
        // opening with 610 selected, without a click.
        c.sql("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS, "
              "COD_UF_EMITENTE, NOME_DESTINATARIO, DATAHORA_EMISSAO) values (610, 1, '55', '1', '10', "
              "'12.345.678/0001-95', 0, 35, 'Mercado Dez Ltda', '2030-01-01 10:00:00');");
        Janela j(c);
        QVERIFY(j.pronta());
        j.paginaNFe();
        auto *lista = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 610);
        // The command is an action owned by the list and is found by its object name. It is
        // checked for being enabled because trigger() does nothing on a disabled action, and the
        // test would then fail further on for no visible reason.
        auto *inutilizar = lista->findChild<QAction *>(QString::fromLatin1(NomesPaginaInutilizacao::InutilizarNota));
        QVERIFY(inutilizar && inutilizar->isEnabled());
        inutilizar->trigger();
        // Tab 2 of the settings is the voiding page; the command leaves the invoice list and opens
        // it there.
        QCOMPARE(j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->currentIndex(), 2);
        auto *nome = j.x<QLabel>(NomesPaginaInutilizacao::Nota);
        QVERIFY(nome->isVisible());
        const QString dez = QString::fromUtf8("NF-e Nº 10 - Série 1 - Destinatário: Mercado Dez Ltda");
        QCOMPARE(nome->text(), dez);
        // A range from 10 to 12 is no longer the one invoice, so the name goes. Setting the end
        // back to 10 brings it back, and series 2 removes it again because invoice 10 is of series
        // 1.
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroFinal)->setText("12");
        QCOMPARE(nome->text(), QString());
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroFinal)->setText("10");
        QCOMPARE(nome->text(), dez);
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Serie)->setText("2");
        QCOMPARE(nome->text(), QString());
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
    }

    // A rejected event shows on the panel in red and stores nothing.
    void rejeicao()
    {
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        // The queued reply accepts the batch with 128 but rejects the event inside it with 573.
        // The outcome therefore has to be read from the event: taking the batch's status would
        // report a success and store a letter that was never registered.
        m_sefaz->queue("NFeRecepcaoEvento4", QJsonObject{{"cStat", "128"}, {"evento", "573"}});
        j.paginaNFe();
        QVERIFY(j.clicarVisivel(NomesJanela::barra::CartaCorrecao));
        j.x<QPlainTextEdit>(NomesPaginaEventos::carta::Texto)
            ->setPlainText("Onde se le Rua das Flores leia-se Rua das Palmeiras.");
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Transmitir));
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(),
                 QStringLiteral("Evento Processado com Rejeição!"));
        QVERIFY(j.x<QPlainTextEdit>(NomesPaginaNFe::retorno::Texto)->toPlainText().contains("Status: 573"));
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
    }

    // The voiding page: only that issuer's invoices in the range are voided.
    void inutilizacao()
    {
        CenarioEventos c(*m_sefaz);
        // Two invoices with the same model, series and number 10 that differ only in their issuer.
        // Voiding by number alone would change both; afterwards 610 must have STATUS 2 and 620
        // still 0.
        c.sql("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) "
              "values (610, 1, '55', '1', '10', '12.345.678/0001-95', 0);"
              "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) "
              "values (620, 2, '55', '1', '10', '98.765.432/0001-98', 0);");
        Janela j(c);
        j.w->sbtnConfigClick();
        j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(2);
        // The issuer search fills CNPJ, series, model, state, year and the files folder.
        PastaArquivos.clear();
        auto *cnpj = j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj);
        cnpj->setFocus();
        // A piece from the middle of 12.345.678/0001-95, with its dot: the search matches inside
        // the number and not just at its start.
        QTest::keyClicks(cnpj, "345.678");
        QVERIFY(j.x<QFrame>(NomesPaginaInutilizacao::PainelEmitentes)->isVisible());
        auto *emitentes = j.x<QTableWidget>(NomesPaginaInutilizacao::GradeEmitentes);
        QCOMPARE(emitentes->rowCount(), 1);
        // Setting the current cell does not count as a double click, so the signal that picks the
        // issuer is emitted by hand.
        emitentes->setCurrentCell(0, 0);
        emit emitentes->cellDoubleClicked(0, 0);
        QCOMPARE(cnpj->text(), "12.345.678/0001-95");
        // The folder was emptied before the search, so this value can only come from the issuer
        // just picked.
        QCOMPARE(PastaArquivos, c.pastaArquivos());
        QCOMPARE(j.x<LookupComboBox>(NomesPaginaInutilizacao::campo::Uf)->keyValue().toInt(), 35);
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Ano)->setText("26");
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroInicial)->setText("10");
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroFinal)->setText("12");
        j.x<QPlainTextEdit>(NomesPaginaInutilizacao::campo::Justificativa)
            ->setPlainText("Numeracao pulada por falha do sistema.");
        QVERIFY(j.clicarVisivel(NomesPaginaInutilizacao::Inutilizar));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(j.x<QLabel>(NomesPaginaInutilizacao::RotuloResposta)->text(),
                 QStringLiteral("Inutilização realizada com sucesso."));
        // The range 10 to 12 is stored as one voiding and not as one for each number. Numbers 11
        // and 12 have no invoice, which does not hinder it.
        QCOMPARE(c.contar("INUTILIZACAO_NF"), 1);
        QCOMPARE(c.valor("select STATUS from PEDIDOS where COD_PEDIDOS = 610"), "2");
        QCOMPARE(c.valor("select STATUS from PEDIDOS where COD_PEDIDOS = 620"), "0");
        QCOMPARE(j.x<QTableWidget>(NomesPaginaInutilizacao::Inutilizadas)->rowCount(), 1);
        // State 35 goes the direct way: the folded answer is in the settings memo.
        QVERIFY(j.x<QPlainTextEdit>(NomesPaginaConfiguracoes::notaFiscal::TextoTransmissao)
                    ->toPlainText()
                    .startsWith("<?xml"));
        c.guardarArtefatos("tst_paginaeventos/inutilizacao");

        // A year of four digits is refused before anything is sent.
        const qsizetype antes = m_sefaz->exchanges().size();
        // The CNPJ and the justification are entered again so that neither of them can be the
        // reason for the refusal expected below.
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj)->setText("12.345.678/0001-95");
        // setText cuts a text to the field's maximum length, so the limit is set to 4 first;
        // otherwise the year might never hold the four digits the check has to refuse.
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Ano)->setMaxLength(4);
        j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Ano)->setText("2026");
        j.x<QPlainTextEdit>(NomesPaginaInutilizacao::campo::Justificativa)
            ->setPlainText("Numeracao pulada por falha do sistema.");
        QVERIFY(j.clicarVisivel(NomesPaginaInutilizacao::Inutilizar));
        QCOMPARE(c.amb.dialogos.d.texts().last(),
                 QStringLiteral("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16)."));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
    }

    // The issuer pick of the voiding page by keyboard: Down, Up or Enter in
    // the CNPJ opens it on the grid, Enter there picks the issuer, and Enter
    // in the CNPJ of a picked issuer moves on to the next field.
    void escolhaDoEmitentePeloTeclado_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void escolhaDoEmitentePeloTeclado()
    {
        QFETCH(int, tecla);
        CenarioEventos c(*m_sefaz);
        // The second issuer has its own state, series and folder, so the fields filled below show
        // which issuer was picked. The typed 98.765 matches only this one.
        c.sql("insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, COD_UF, UF, SERIE_NF, MODELO_NF, "
              "PATH_ARQUIVOS) values (2, 'Empresa B Ltda', '98.765.432/0001-98', 29, 'BA', 3, 55, '/dados/b');");
        Janela j(c);
        QVERIFY(j.pronta());
        j.w->sbtnConfigClick();
        j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(2);
        auto *cnpj = j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj);
        auto *painel = j.x<QFrame>(NomesPaginaInutilizacao::PainelEmitentes);
        auto *emitentes = j.x<QTableWidget>(NomesPaginaInutilizacao::GradeEmitentes);
        cnpj->setFocus();
        QTest::keyClicks(cnpj, "98.765");
        QTest::keyClick(cnpj, Qt::Key(tecla));
        QVERIFY(painel->isVisible());
        QCOMPARE(j.w->focusWidget(), emitentes);
        QCOMPARE(emitentes->rowCount(), 1);
        QTest::keyClick(emitentes, Qt::Key_Return);
        QVERIFY(!painel->isVisible());
        QCOMPARE(cnpj->text(), "98.765.432/0001-98");
        QCOMPARE(j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Serie)->text(), "3");
        QCOMPARE(j.x<LookupComboBox>(NomesPaginaInutilizacao::campo::Uf)->keyValue().toInt(), 29);
        QCOMPARE(PastaArquivos, "/dados/b");
        // The pick gives the focus back to the CNPJ. The next Enter there finds an issuer already
        // picked, so it must go on to the series and not open the list a second time.
        QCOMPARE(j.w->focusWidget(), cnpj);
        QTest::keyClick(cnpj, Qt::Key_Return);
        QVERIFY(!painel->isVisible());
        QCOMPARE(j.w->focusWidget(), j.x(NomesPaginaInutilizacao::campo::Serie));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
    }

    // What opens on the voiding page (the issuer pick, the authority's reply)
    // leaves the fields and the list of voided numbers where they were.
    void inutilizacaoParada_data()
    {
        QTest::addColumn<bool>("resposta"); // the reply panel; else the issuer pick
        QTest::newRow("issuer pick") << false;
        QTest::newRow("reply panel") << true;
    }
    // Takes the position of the fields before a panel opens, while it is open and after it closes.
    // Equal positions mean that the panel lies over the page and takes no room in its layout.
    void inutilizacaoParada()
    {
        QFETCH(bool, resposta);
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        QVERIFY(j.pronta());
        j.w->sbtnConfigClick();
        j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(2);
        // Layouts are recomputed through posted events, and handling one can post another for an
        // enclosing layout. Several rounds let the page come to rest before it is measured.
        const auto assentar = [] {
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        assentar();
        QWidget *janela = j.w.get();
        // Positions are taken relative to the window and not to each parent, so that a container
        // moving as a whole is noticed as well.
        const auto lugares = [&] {
            QList<QRect> r;
            for (const char *nome :
                 {NomesPaginaInutilizacao::campo::Serie, NomesPaginaInutilizacao::campo::NumeroInicial,
                  NomesPaginaInutilizacao::campo::Justificativa, NomesPaginaInutilizacao::Inutilizar,
                  NomesPaginaInutilizacao::Inutilizadas}) {
                QWidget *w = j.x(nome);
                r << QRect(w->mapTo(janela, QPoint(0, 0)), w->size());
            }
            return r;
        };
        const QList<QRect> antes = lugares();
        auto *painel =
            j.x<QFrame>(resposta ? NomesPaginaInutilizacao::PainelResposta : NomesPaginaInutilizacao::PainelEmitentes);
        if (resposta) {
            // The panel is filled directly, without a voiding being sent, so the test depends on
            // the page's layout alone and not on a reply.
            PainelRetorno p;
            p.mostrar = true;
            p.rotulo = QString::fromUtf8("Inutilização realizada com sucesso.");
            p.linhas = QStringList{QStringLiteral("Status: 102")};
            mostrarPainelRetorno(painel, j.x<QLabel>(NomesPaginaInutilizacao::RotuloResposta),
                                 j.x<QPlainTextEdit>(NomesPaginaInutilizacao::TextoResposta), p);
        } else {
            auto *cnpj = j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj);
            cnpj->setFocus();
            QTest::keyClicks(cnpj, "345");
        }
        assentar();
        QVERIFY(painel->isVisible());
        // A panel laid over the page has to fit inside its parent, since a child widget is clipped
        // at the parent's edges and the rest of it could not be read.
        QVERIFY(painel->parentWidget()->rect().contains(painel->geometry()));
        QCOMPARE(lugares(), antes);
        if (resposta)
            painel->setVisible(false);
        else
            QTest::keyClick(j.x<QTableWidget>(NomesPaginaInutilizacao::GradeEmitentes), Qt::Key_Escape);
        assentar();
        QVERIFY(!painel->isVisible());
        QCOMPARE(lugares(), antes);
    }

    // Esc in the issuer pick empties the CNPJ and goes back to it; Esc in the
    // CNPJ moves to the previous field.
    void escDaEscolhaDoEmitente()
    {
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        QVERIFY(j.pronta());
        j.w->sbtnConfigClick();
        j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(2);
        auto *cnpj = j.x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj);
        auto *emitentes = j.x<QTableWidget>(NomesPaginaInutilizacao::GradeEmitentes);
        cnpj->setFocus();
        QTest::keyClick(cnpj, Qt::Key_Down); // nothing typed: every issuer
        QCOMPARE(emitentes->rowCount(), 1);
        QCOMPARE(j.w->focusWidget(), emitentes);
        QTest::keyClick(emitentes, Qt::Key_Escape);
        QVERIFY(!j.x(NomesPaginaInutilizacao::PainelEmitentes)->isVisible());
        QCOMPARE(j.w->focusWidget(), cnpj);
        QVERIFY(cnpj->text().isEmpty());
        // The same key does different things: Esc in the list empties the CNPJ, while Esc in the
        // field itself keeps the typed 12 and only moves the focus away.
        QTest::keyClicks(cnpj, "12");
        QTest::keyClick(cnpj, Qt::Key_Escape);
        QVERIFY(j.w->focusWidget() != cnpj);
        QCOMPARE(cnpj->text(), "12");
    }

    // "Testar Status" shows 107 beside the image of the service in operation, 108 beside the other.
    void testarStatus()
    {
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        j.w->sbtnConfigClick();
        j.x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->setCurrentText("BA");
        // Index 1 stands for environment 2, as the request path checked at the end of the test
        // shows.
        j.x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::Ambiente)->setCurrentIndex(1);
        // Each answer is queued right before the click that takes it, so the first test meets 107
        // and the second 108.
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"cStat", "107"}});
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::notaFiscal::TestarStatus));
        QCOMPARE(j.x<QLabel>(NomesPaginaInutilizacao::StatusTexto)->text(), "Servico em Operacao");
        QVERIFY(j.x<QLabel>(NomesPaginaInutilizacao::StatusOk)->isVisible());
        QVERIFY(!j.x<QLabel>(NomesPaginaInutilizacao::StatusFalha)->isVisible());
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"cStat", "108"}});
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::notaFiscal::TestarStatus));
        QCOMPARE(j.x<QLabel>(NomesPaginaInutilizacao::StatusTexto)->text(),
                 "108 - Servico Paralisado Momentaneamente (curto prazo)");
        QVERIFY(!j.x<QLabel>(NomesPaginaInutilizacao::StatusOk)->isVisible());
        QVERIFY(j.x<QLabel>(NomesPaginaInutilizacao::StatusFalha)->isVisible());
        // The path begins with a slash, so section 0 is empty and sections 1 and 2 are the state
        // and the environment: /BA/2/ followed by more gives BA/2.
        QCOMPARE(m_sefaz->lastExchange()["path"].toString().section('/', 1, 2), "BA/2");
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
    }

    // A "Testar Status" that fails says in Portuguese what failed and what to
    // do: a state or an environment without service, a service that does not
    // answer in time (a short time-out against the double holding its answer),
    // the file-to-file way and the direct way of São Paulo. The library's
    // text is only the detail line, never the end of the message; no program
    // library is named; the display stays hidden.
    void statusComFalha_data()
    {
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("ambiente"); // index of "Ambiente de Destino:"
        QTest::addColumn<bool>("espera");  // the double holds its answer past the time-out
        QTest::addColumn<QStringList>("partes");
        QTest::addColumn<bool>("detalhe"); // curl's own text on a line of its own
        // No service is known for this state, and its code reaches the message as -1.
        QTest::newRow("state without service") << "CO" << 1 << false
                                               << QStringList{"A UF de código -1 não tem serviço de NF-e da SEFAZ",
                                                              "escolha a UF em que o emitente está inscrito"}
                                               << false;
        // Index -1 means that nothing is chosen in the list. The environment is the index plus
        // one, so the message speaks of environment 0.
        QTest::newRow("no environment chosen")
            << "BA" << -1 << false
            << QStringList{"O ambiente 0 não existe", "escolha o ambiente 1 (Produção) ou 2 (Homologação)"} << false;
        // Shared by both time-out rows: the two ways of sending have to explain a time-out in the
        // same words.
        const QStringList tempo{"Tempo limite esgotado na comunicação com https://", "o servidor não respondeu a tempo",
                                "Verifique a conexão com a internet e tente novamente em alguns minutos."};
        QTest::newRow("time-out, file to file") << "BA" << 1 << true << tempo << true;
        QTest::newRow("time-out, direct way (SP)") << "SP" << 1 << true << tempo << true;
    }
    void statusComFalha()
    {
        QFETCH(QString, uf);
        QFETCH(int, ambiente);
        QFETCH(bool, espera);
        QFETCH(QStringList, partes);
        QFETCH(bool, detalhe);
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        j.w->sbtnConfigClick();
        j.x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->setCurrentText(uf);
        // setCurrentText leaves a list that cannot be edited unchanged when the text is not in it,
        // so this confirms that the intended state is really the one being tested.
        QCOMPARE(j.x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->currentText(), uf);
        j.x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::Ambiente)->setCurrentIndex(ambiente);
        const qsizetype antes = m_sefaz->exchanges().size();
        if (espera) {
            // The double holds its answer for 4 seconds while the environment variable cuts the
            // total time allowed to 1, so the program gives up well before an answer could arrive.
            m_sefaz->queue("NFeStatusServico4", QJsonObject{{"transport", "stall"}, {"seconds", 4}});
            qputenv("VO_WS_TEMPO_TOTAL", "1");
        }
        // The result is kept and checked after the variable is removed. QVERIFY returns from the
        // test when it fails, and checking here would leave the short time-out in force for the
        // tests that follow.
        const bool clicado = j.clicarVisivel(NomesPaginaConfiguracoes::notaFiscal::TestarStatus);
        qunsetenv("VO_WS_TEMPO_TOTAL");
        QVERIFY(clicado);

        const auto &mostrados = c.amb.dialogos.d.shown();
        QCOMPARE(int(mostrados.size()), 1);
        const QString texto = mostrados.front().text;
        for (const QString &p : partes)
            QVERIFY2(texto.contains(p), qPrintable(texto));
        QVERIFY2(!texto.contains(".dll", Qt::CaseInsensitive) && !texto.contains("iUF") && !texto.contains("iTipo") &&
                     !texto.contains("Exception"),
                 qPrintable(texto));
        // The message separates its lines with a carriage return, so it is split there. The last
        // line is the one left in the reader's mind and must be the advice, not the technical
        // detail.
        const QStringList linhas = texto.split('\r');
        QVERIFY2(!linhas.last().startsWith("Detalhe: ") && !linhas.last().contains("timed out"), qPrintable(texto));
        // The library's text may appear on exactly one line in the time-out rows, and that line
        // has to be marked as detail; the other rows must not have it at all.
        QCOMPARE(linhas.filter("timed out").size(), detalhe ? 1 : 0);
        if (detalhe)
            QVERIFY2(linhas.filter("timed out").first().startsWith("Detalhe: "), qPrintable(texto));
        for (const char *nome : {NomesPaginaInutilizacao::StatusTexto, NomesPaginaInutilizacao::StatusOk,
                                 NomesPaginaInutilizacao::StatusFalha})
            QVERIFY2(!j.x(nome)->isVisible(), nome);
        // The double sees a request only in the time-out rows. A missing state or environment has
        // to be stopped before anything is sent.
        QCOMPARE(m_sefaz->exchanges().size() > antes, espera);
    }

    // "Novo" and "Cancelar" on the issuer page leave the status test and the voiding controls usable.
    void foraDosGrupos()
    {
        CenarioEventos c(*m_sefaz);
        Janela j(c);
        j.w->sbtnEmitenteClick();
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Novo));
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Cancelar));
        j.w->sbtnConfigClick();
        // These controls sit on the settings page, outside the issuer's form, so starting and
        // giving up a new issuer must not leave any of them disabled.
        for (const char *nome :
             {NomesPaginaConfiguracoes::notaFiscal::TestarStatus, NomesPaginaInutilizacao::Inutilizar,
              NomesPaginaInutilizacao::campo::Cnpj, NomesPaginaInutilizacao::campo::NumeroInicial,
              NomesPaginaConfiguracoes::inutilizacao::Servico, NomesPaginaInutilizacao::campo::Justificativa})
            QVERIFY2(j.x(nome)->isEnabled(), nome);
    }
};

// QTEST_MAIN supplies the application object that the widgets need. The class is declared in a
// source file, so its moc file is included right after; without it the members that Q_OBJECT
// declares would have no definition.
QTEST_MAIN(TestPaginaEventos)
#include "tst_paginaeventos.moc"
