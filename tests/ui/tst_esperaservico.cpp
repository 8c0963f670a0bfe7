// Web-service calls under the waiting box, through the real main window
// against the local double, which delays its answers: the box names the
// step and counts the time while the window goes on processing events, the
// user cannot start a second command, the program asked to close waits for
// the call, and every command ends as it does without the box.
#include "JanelaFluxo.h"

#include "../fluxo/CenarioFluxo.h"
#include "../transmission/eventos/CenarioEventos.h"

#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "support/sefaz/SefazDouble.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/dialogs/QtEspera.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/NomesPaginaEventos.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaTransmissao.h"
#include "ui/widgets/LookupComboBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The program's waiting service, with a record of the steps it was given and
// of any wait that ended before its work did.
struct EsperaObservada : Espera {
    QtEspera qt;
    QStringList passos;
    int voltouAntesDoFim = 0;

    EsperaObservada() { installEspera(this); }
    ~EsperaObservada() override { installEspera(nullptr); }

    void aguardar(const QString &passo, const std::function<void()> &trabalho) override
    {
        passos << passo;
        std::atomic<bool> terminou{false};
        qt.aguardar(passo, [&] {
            trabalho();
            terminou = true;
        });
        if (!terminou)
            ++voltouAntesDoFim;
    }
};

CaixaEspera *caixaAberta()
{
    return qobject_cast<CaixaEspera *>(QApplication::activeModalWidget());
}

// A click as the window system delivers it, through the top-level window, so
// that a modal box in front stops it as it stops the user's.
void clicarPelaJanela(QWidget *alvo)
{
    QWidget *janela = alvo->window();
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, alvo->mapTo(janela, alvo->rect().center()));
}

// Counts the presses that reach a widget.
struct ContadorCliques : QObject {
    int pressoes = 0;
    explicit ContadorCliques(QWidget *alvo) { alvo->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++pressoes;
        return false;
    }
};

// What a timer of the window sees while commands run: the box's steps and
// times, how often it fired with the box up, and clicks tried meanwhile on a
// command of the window.
struct Observador {
    QTimer relogio;
    int disparos = 0;
    int disparosComCaixa = 0;
    QStringList passosVistos; // in order, each once per box
    QSet<QString> temposVistos;
    QWidget *alvo = nullptr; // clicked through the window whenever the box is up
    int tentativas = 0;
    CaixaEspera *ultima = nullptr;

    Observador()
    {
        relogio.setInterval(40);
        QObject::connect(&relogio, &QTimer::timeout, [this] { disparar(); });
        relogio.start();
    }
    // Whether the box showed an elapsed time of at least `segundos` (the box
    // refreshes every 200 ms, so under load a given second may be skipped).
    bool viuPeloMenos(int segundos) const
    {
        static const QRegularExpression forma(QStringLiteral("^Tempo decorrido: (?:(\\d+) min )?(\\d+) s$"));
        for (const QString &t : temposVistos) {
            const QRegularExpressionMatch m = forma.match(t);
            if (m.hasMatch() && m.captured(1).toInt() * 60 + m.captured(2).toInt() >= segundos)
                return true;
        }
        return false;
    }
    void disparar()
    {
        ++disparos;
        CaixaEspera *caixa = caixaAberta();
        if (!caixa)
            return;
        ++disparosComCaixa;
        if (caixa != ultima)
            passosVistos << caixa->passo();
        ultima = caixa;
        temposVistos << caixa->tempo();
        if (alvo) {
            ++tentativas;
            clicarPelaJanela(alvo);
        }
    }
};

struct JanelaEventos : JanelaTeste {
    CenarioEventos &c;

    explicit JanelaEventos(CenarioEventos &cenario) : c(cenario)
    {
        abrirBanco(c.banco.arquivo.path());
        mostrarAtivada();
        PastaArquivos = c.pastaArquivos();
        c.amb.dialogos.d.clear();
    }
    ~JanelaEventos()
    {
        w.reset();
        PastaArquivos.clear();
    }
    // "Testar Status" for BA in homologation, set up.
    void prepararStatus()
    {
        w->sbtnConfigClick();
        x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::UfStatus)->setCurrentText("BA");
        x<QComboBox>(NomesPaginaConfiguracoes::notaFiscal::Ambiente)->setCurrentIndex(1);
    }
    // The voiding sub-page filled for numbers 10 to 12 of issuer 1.
    void prepararInutilizacao()
    {
        w->sbtnConfigClick();
        x<QTabWidget>(NomesPaginaConfiguracoes::Abas)->setCurrentIndex(2);
        PastaArquivos.clear();
        auto *cnpj = x<QLineEdit>(NomesPaginaInutilizacao::campo::Cnpj);
        cnpj->setFocus();
        QTest::keyClicks(cnpj, "345.678");
        auto *emitentes = x<QTableWidget>(NomesPaginaInutilizacao::GradeEmitentes);
        QCOMPARE(emitentes->rowCount(), 1);
        emitentes->setCurrentCell(0, 0);
        emit emitentes->cellDoubleClicked(0, 0);
        x<QLineEdit>(NomesPaginaInutilizacao::campo::Ano)->setText("26");
        x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroInicial)->setText("10");
        x<QLineEdit>(NomesPaginaInutilizacao::campo::NumeroFinal)->setText("12");
        x<QPlainTextEdit>(NomesPaginaInutilizacao::campo::Justificativa)
            ->setPlainText("Numeracao pulada por falha do sistema.");
    }
};

} // namespace

class TestEsperaServico : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>(600);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // One press of "Transmitir" on a new invoice while the double takes its
    // time over the batch and the receipt: the box names each step with the
    // time gone, the window's timer keeps firing, clicks on "Transmitir"
    // meanwhile never reach it, and the invoice ends authorised exactly as
    // without the box.
    void transmitirComCaixa()
    {
        CenarioFluxo c;
        JanelaFluxo j(c, *m_sefaz);
        EsperaObservada espera;
        QStringList emails;
        j.w->findChild<PaginaTransmissao *>(NomesJanela::comandos::Transmissao)->enviarEmail =
            [&](const NotaDoFluxo &n) { emails << QString::number(n.codPedidos); };
        c.dialogos().queueButton(Dialogs::Yes); // print
        c.dialogos().queueButton(Dialogs::Yes); // mail
        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"delay", 1.6}});
        m_sefaz->queue("NFeRetAutorizacao4", QJsonObject{{"delay", 0.8}});
        j.selecionarNota();
        QVERIFY(j.pronta());
        ContadorCliques cliques(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir));
        Observador observador;
        observador.alvo = controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir);
        const qsizetype trocasAntes = m_sefaz->exchanges().size();

        clicarPelaJanela(
            controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)); // the press itself comes the same way

        QCOMPARE(espera.passos, (QStringList{"Transmitindo lote…", "Consultando recibo…"}));
        QCOMPARE(observador.passosVistos, espera.passos);
        QCOMPARE(espera.voltouAntesDoFim, 0);
        QVERIFY2(observador.disparosComCaixa >= 20, qPrintable(QString::number(observador.disparosComCaixa)));
        QVERIFY(observador.temposVistos.contains("Tempo decorrido: 0 s"));
        QVERIFY2(observador.viuPeloMenos(1), qPrintable(QStringList(observador.temposVistos.values()).join(" | ")));
        QVERIFY(observador.tentativas > 0);
        QCOMPARE(cliques.pressoes, 1); // the press that started the command, none of the others
        QCOMPARE(m_sefaz->exchanges().size(), trocasAntes + 2);
        QVERIFY(!caixaAberta());
        QVERIFY(j.w->findChildren<CaixaEspera *>().isEmpty());

        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts(), (QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                                    "Deseja enviar a Nota por E-Mail?"}));
        QCOMPARE(emails, QStringList{"101"});
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("cStat"), "104");
        QVERIFY(!c.coluna("num_Prot").isEmpty());
        QStringList funcoes;
        for (const QString &linha : c.log())
            funcoes << linha.section('|', 0, 0);
        QCOMPARE(funcoes, (QStringList{"geraNota", "fncAssinarXMLPath", "geraLote", "fncNFeAutorizacaoPath",
                                       "consReciNFe", "fncNfeRetAutorizacaoPath"}));
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), "NFe Autorizada!");
        QVERIFY(QFileInfo::exists(c.pastaMes("6. XML_Export/" + c.coluna("CHAVE_NFE") + "-procNfe.xml")));
    }

    // A call that fails (the double stalls past the time-out) ends under the
    // box as it ends without it: the step stays where it was.
    void falhaComCaixa()
    {
        CenarioFluxo c;
        JanelaFluxo j(c, *m_sefaz);
        EsperaObservada espera;
        qputenv("VO_WS_TEMPO_TOTAL", "3"); // room for a slow (sanitizer) build to show a second
        m_sefaz->queue("NFeAutorizacao4", QJsonObject{{"transport", "stall"}, {"seconds", 5}});
        for (int i = 0; i < 4; ++i)
            c.dialogos().queueButton(Dialogs::No);
        j.selecionarNota();
        Observador observador;
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir), Qt::LeftButton);
        qunsetenv("VO_WS_TEMPO_TOTAL");
        QCOMPARE(espera.passos, QStringList{"Transmitindo lote…"});
        QCOMPARE(espera.voltouAntesDoFim, 0);
        QVERIFY2(observador.viuPeloMenos(1), qPrintable(QStringList(observador.temposVistos.values()).join(" | ")));
        QCOMPARE(c.coluna("sitNFe"), "3");
        QVERIFY2(c.dialogos().texts().join(" | ").contains("-2 - Erro durante a transmissao"),
                 qPrintable(c.dialogos().texts().join(" | ")));
        // The reply file of this invoice (its name carries the key after number and day).
        const QStringList respostas =
            QDir(c.pastaMes("3. Transmitidas")).entryList({"RetornoNFe_" + c.coluna("NUM_NF") + "_10042026_*.xml"});
        QCOMPARE(respostas.size(), 1);
        const QString resposta = c.pastaMes("3. Transmitidas/" + respostas.first());
        QVERIFY2(QString::fromUtf8(readAll(resposta)).contains("Tempo limite esgotado"), qPrintable(resposta));
    }

    // The events, the voiding and the status test: each step named in the
    // box while the double delays the answer, and the command's result as
    // without the box.
    void comandos_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("rotulo"); // object name of the result label
        QTest::addColumn<QString>("resultado");
        QTest::newRow("correction letter")
            << "carta"
            << "NFeRecepcaoEvento4"
            << "Transmitindo evento…" << NomesPaginaNFe::retorno::Rotulo << "Evento Processado";
        QTest::newRow("cancellation") << "cancelamento"
                                      << "NFeRecepcaoEvento4"
                                      << "Transmitindo evento…" << NomesPaginaNFe::retorno::Rotulo
                                      << "Evento Processado!";
        QTest::newRow("voiding") << "inutilizacao"
                                 << "NFeInutilizacao4"
                                 << "Transmitindo inutilização…" << NomesPaginaInutilizacao::RotuloResposta
                                 << "Inutilização realizada com sucesso.";
        QTest::newRow("status") << "status"
                                << "NFeStatusServico4"
                                << "Consultando status do serviço…" << NomesPaginaInutilizacao::StatusTexto
                                << "Servico em Operacao";
    }
    void comandos()
    {
        QFETCH(QString, comando);
        QFETCH(QString, servico);
        QFETCH(QString, passo);
        QFETCH(QString, rotulo);
        QFETCH(QString, resultado);
        CenarioEventos c(*m_sefaz);
        JanelaEventos j(c);
        EsperaObservada espera;
        const char *botao = NomesJanela::barra::Transmitir;
        if (comando == "carta" || comando == "cancelamento") {
            const bool carta = comando == "carta";
            j.w->sbtnNFeClick();
            QVERIFY(j.clicarVisivel(carta ? NomesJanela::barra::CartaCorrecao : NomesJanela::barra::Cancelamento));
            j.x<QPlainTextEdit>(carta ? NomesPaginaEventos::carta::Texto
                                      : NomesPaginaEventos::cancelamento::Justificativa)
                ->setPlainText(carta ? "Onde se le Rua das Flores leia-se Rua das Palmeiras."
                                     : "Pedido cancelado pelo cliente antes da saida.");
        } else if (comando == "inutilizacao") {
            j.prepararInutilizacao();
            botao = NomesPaginaInutilizacao::Inutilizar;
        } else {
            j.prepararStatus();
            botao = NomesPaginaConfiguracoes::notaFiscal::TestarStatus;
        }
        QJsonObject desfecho{{"delay", 2.5}}; // room for a slow (sanitizer) build to show a second
        if (comando == "status")
            desfecho["cStat"] = "107";
        m_sefaz->queue(servico, desfecho);
        Observador observador;
        observador.alvo = j.x(botao);
        ContadorCliques cliques(j.x(botao));
        QVERIFY(j.clicarVisivel(botao));

        QCOMPARE(espera.passos, QStringList{passo});
        QCOMPARE(observador.passosVistos, QStringList{passo});
        QCOMPARE(espera.voltouAntesDoFim, 0);
        QVERIFY2(observador.viuPeloMenos(1), qPrintable(QStringList(observador.temposVistos.values()).join(" | ")));
        QVERIFY(observador.tentativas > 0);
        QCOMPARE(cliques.pressoes, 1); // the test's own press only
        QCOMPARE(m_sefaz->lastExchange()["service"].toString(), servico);
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(j.x<QLabel>(qPrintable(rotulo))->text(), resultado);
    }

    // The program asked to close during a call: by the request every window
    // gets (the session ending, the last window closing), held back until the
    // call has ended and then carried out; or made to leave the loop at once,
    // still waiting for the call. Either way the answer is shown first and
    // no wait returns before its call.
    void fecharDuranteAChamada_data()
    {
        QTest::addColumn<bool>("pedido"); // quit() rather than exit()
        QTest::newRow("quit") << true;
        QTest::newRow("exit") << false;
    }
    void fecharDuranteAChamada()
    {
        QFETCH(bool, pedido);
        CenarioEventos c(*m_sefaz);
        JanelaEventos j(c);
        EsperaObservada espera;
        j.prepararStatus();
        m_sefaz->queue("NFeStatusServico4", QJsonObject{{"cStat", "107"}, {"delay", 1.5}});
        bool pediuParaFechar = false;
        bool caixaFicou = true;
        QTimer relogio;
        relogio.setInterval(40);
        QObject::connect(&relogio, &QTimer::timeout, [&] {
            if (!caixaAberta())
                return;
            if (pediuParaFechar) {
                caixaFicou = caixaFicou && caixaAberta()->isVisible();
                return;
            }
            pediuParaFechar = true;
            if (pedido)
                QCoreApplication::quit();
            else
                QCoreApplication::exit(0);
        });
        relogio.start();
        QElapsedTimer tempo;
        tempo.start();
        QTimer::singleShot(0, j.x(NomesPaginaConfiguracoes::notaFiscal::TestarStatus),
                           [&] { QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::notaFiscal::TestarStatus)); });
        // Bounded: a box that never showed would leave nobody to end the loop.
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        limite.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(pediuParaFechar);
        QVERIFY(caixaFicou);
        QVERIFY2(tempo.elapsed() >= 1400, qPrintable(QString::number(tempo.elapsed())));
        QCOMPARE(espera.voltouAntesDoFim, 0);
        QCOMPARE(m_sefaz->lastExchange()["service"].toString(), "NFeStatusServico4");
        QCOMPARE(j.x<QLabel>(NomesPaginaInutilizacao::StatusTexto)->text(), "Servico em Operacao");
        QVERIFY(!caixaAberta());
        // Closing closes the windows; leaving at once does not.
        QCOMPARE(j.w->isVisible(), !pedido);
    }

    // The box itself: Esc, reject and close leave it up until the work ends;
    // an exception of the work comes out of the wait after the box closed.
    void caixaSoFechaNoFim()
    {
        QWidget dona;
        dona.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dona));
        QtEspera qt;
        int tentativas = 0;
        bool continuouAberta = true;
        QTimer relogio;
        relogio.setInterval(40);
        QObject::connect(&relogio, &QTimer::timeout, [&] {
            CaixaEspera *caixa = caixaAberta();
            if (!caixa)
                return;
            ++tentativas;
            QTest::keyClick(caixa, Qt::Key_Escape);
            caixa->reject();
            caixa->close();
            continuouAberta = continuouAberta && caixa->isVisible();
        });
        relogio.start();
        std::atomic<bool> terminou{false};
        qt.aguardar("Transmitindo lote…", [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            terminou = true;
        });
        QVERIFY(terminou);
        QVERIFY(tentativas > 3);
        QVERIFY(continuouAberta);
        QVERIFY(!caixaAberta());

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 qt.aguardar("Consultando recibo…", [] { throw std::runtime_error("falhou"); }));
        QVERIFY(!caixaAberta());
    }

    void textoDoTempo_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("texto");
        QTest::newRow("start") << qint64(0) << "0 s";
        QTest::newRow("just under a minute") << qint64(59999) << "59 s";
        QTest::newRow("a minute") << qint64(60000) << "1 min 00 s";
        QTest::newRow("the default time-outs") << qint64(140000) << "2 min 20 s";
    }
    void textoDoTempo()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, texto);
        QCOMPARE(CaixaEspera::textoTempo(ms), texto);
    }
};

QTEST_MAIN(TestEsperaServico)
#include "tst_esperaservico.moc"
