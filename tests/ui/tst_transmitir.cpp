// "Transmitir" through the real main window: the invoice inserted by the
// fixture, selected in the list, sent to the local double; and an event
// chosen on its sub-page still goes out as that event.
#include "JanelaFluxo.h"

#include "../fluxo/CenarioFluxo.h"

#include "core/notas/DuplicarNota.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/sefaz/SefazDouble.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/geracao/EmitenteAtual.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaEventos.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaTransmissao.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <thread>

namespace {

QString autorizacaoServico()
{
    return QStringLiteral("NFeAutorizacao4");
}

struct Janela : JanelaFluxo {
    using JanelaFluxo::JanelaFluxo;
    // The NF-e page with the invoice selected in the list, and "Transmitir" pressed.
    void transmitir(int codPedidos = 101)
    {
        selecionarNota(codPedidos);
        QTest::mouseClick(controle<QPushButton>(&*w, NomesJanela::barra::Transmitir), Qt::LeftButton);
    }
    QString statusNaLista()
    {
        IBQuery &pedidos = w->consultas().QryPedidos;
        return pedidos.Active() && !pedidos.Eof() ? pedidos.FieldByName("STATUS").AsString() : QString();
    }
    // The list's "Ambiente" cell of invoice `codPedidos` (empty when the list does not hold it).
    QString ambienteNaLista(int codPedidos)
    {
        auto *modelo = qobject_cast<ModeloListaNotas *>(x<QTableView>(NomesPaginaNFe::GradeNotas)->model());
        for (int linha = 0; modelo; ++linha) {
            while (linha >= modelo->rowCount() && modelo->canFetchMore({}))
                modelo->fetchMore({});
            if (linha >= modelo->rowCount())
                break;
            if (modelo->codPedidos(linha) == codPedidos)
                return modelo->index(linha, ModeloListaNotas::Ambiente).data().toString();
        }
        return {};
    }
    // "Deletar Nota" from the list's pop-up menu, opened on the selected row.
    void deletarNota()
    {
        auto *lista = x<QTableView>(NomesPaginaNFe::GradeNotas);
        QTimer::singleShot(0, [] {
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        const QPoint ponto = lista->visualRect(lista->currentIndex()).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, ponto, lista->viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(lista->viewport(), &menu);
        x<QAction>(NomesPaginaNFe::menu::Deletar)->trigger();
    }
};

// `quantidade` copies of invoice 101 (saved, not transmitted, without a
// number), each issued a day before it, so that 101 heads the list.
QList<int> copiasDa101(CenarioFluxo &c, int quantidade)
{
    const QList<int> copias = copiasDaNota101(c, quantidade);
    c.sql("update PEDIDOS set DATAHORA_EMISSAO = dateadd(-1 day to (select DATAHORA_EMISSAO from PEDIDOS where "
          "COD_PEDIDOS = 101)), NUM_NF = null where COD_PEDIDOS <> 101;");
    return copias;
}

} // namespace

class TestTransmitir : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        // The double's tMed (1 s) is waited up to this bound.
        qputenv("VO_ESPERA_RECIBO_MAXIMA", "0.3");
        m_sefaz = std::make_unique<SefazDouble>(600);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // One press on a new invoice: 103, then 104 with 100.
    void umaPressaoAutoriza()
    {
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        QStringList emails;
        j.w->findChild<PaginaTransmissao *>(NomesJanela::comandos::Transmissao)->enviarEmail =
            [&](const NotaDoFluxo &n) { emails << QString::number(n.codPedidos); };
        c.dialogos().queueButton(Dialogs::Yes); // print
        c.dialogos().queueButton(Dialogs::Yes); // mail
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts(), (QStringList{"104: Lote processado", "Deseja imprimir a Nota Fiscal?",
                                                    "Deseja enviar a Nota por E-Mail?"}));
        QCOMPARE(emails, QStringList{"101"});

        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("cStat"), "104");
        QVERIFY(!c.coluna("num_Rec").isEmpty());
        QVERIFY(!c.coluna("num_Prot").isEmpty());
        QVERIFY(!c.coluna("DATAHORA_AUTORIZACAO").isEmpty());
        QVERIFY(!c.coluna("dhrecbto_envnfe").isEmpty());
        QCOMPARE(c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "1");
        QStringList funcoes;
        for (const QString &linha : c.log())
            funcoes << linha.section('|', 0, 0);
        QCOMPARE(funcoes, (QStringList{"geraNota", "fncAssinarXMLPath", "geraLote", "fncNFeAutorizacaoPath",
                                       "consReciNFe", "fncNfeRetAutorizacaoPath"}));
        const QString nfe = "NFe_" + c.coluna("NUM_NF") + "_10042026_" + c.coluna("CHAVE_NFE") + "_homologacao.xml";
        QCOMPARE(j.w->arquivosDoFluxo().ArquivoXmlGerado, nfe);
        QCOMPARE(j.w->arquivosDoFluxo().ArquivoXmlAssinado, nfe);
        QVERIFY(!j.w->arquivosDoFluxo().ArquivoRetorno.isEmpty());
        for (const char *coluna :
             {"XML", "XML_ASSINATURA", "XML_LOTE", "XML_TRANSMISSAO", "XML_CONSULTA", "XML_RETORNO", "PDF_PATH"}) {
            const QString relativo = c.coluna(coluna);
            QVERIFY2(relativo.startsWith("042026\\"), qPrintable(QString(coluna) + " " + relativo));
            QVERIFY2(QFileInfo::exists(caminhoLocal(c.pastaArquivos(), relativo)), qPrintable(relativo));
        }
        const QString proc = c.pastaMes("6. XML_Export/" + c.coluna("CHAVE_NFE") + "-procNfe.xml");
        const QString xsd = sharedPath("schemas/PL_009p_NT2024_003_v1.03/procNFe_v4.00.xsd");
        if (!xsd.isEmpty()) {
            const QStringList erros = schemaErrors(readAll(proc), xsd);
            QVERIFY2(erros.isEmpty(), qPrintable(erros.join("\n")));
        }
        const Xmlsec1Check assinatura = xmlsec1Verify(proc);
        QVERIFY2(assinatura.ok, qPrintable(assinatura.output));

        // The list shows the invoice authorised; the return step reloaded the page (panel hidden).
        QCOMPARE(j.statusNaLista(), "1");
        QVERIFY(!j.x<QFrame>(NomesPaginaNFe::retorno::Painel)->isVisible());
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), "NFe Autorizada!");
        QVERIFY(j.x<QPlainTextEdit>(NomesPaginaNFe::retorno::Texto)
                    ->toPlainText()
                    .contains("Nº Protocolo: " + c.coluna("num_Prot")));

        // A further press on the authorised invoice, no event chosen: nothing.
        c.dialogos().clear();
        const qsizetype trocas = m_sefaz->exchanges().size();
        j.transmitir();
        QVERIFY(c.dialogos().shown().empty());
        QCOMPARE(m_sefaz->exchanges().size(), trocas);
        c.guardarArtefatos("transmitir/umaPressaoAutoriza");
    }

    // Answers that leave the invoice to a later press, through the window.
    void variantes_data()
    {
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<int>("sitNFe");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("105 twice") << "NFeRetAutorizacao4" << QJsonObject{{"cStat", "105"}} << 5 << "Atenção:";
        QTest::newRow("denied 302") << "NFeRetAutorizacao4"
                                    << QJsonObject{{"cStat", "104"}, {"prot", QJsonArray{"302"}}} << 6
                                    << "Uso Denegado!";
        QTest::newRow("batch rejected") << "NFeAutorizacao4" << QJsonObject{{"cStat", "225"}} << 2 << "Lote Rejeitado!";
        QTest::newRow("receipt query dropped")
            << "NFeRetAutorizacao4" << QJsonObject{{"transport", "drop"}} << 5 << "Lote processado!";
    }
    void variantes()
    {
        QFETCH(QString, servico);
        QFETCH(QJsonObject, resposta);
        QFETCH(int, sitNFe);
        QFETCH(QString, rotulo);
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        m_sefaz->queue(servico, resposta);
        if (resposta["cStat"] == "105")
            m_sefaz->queue(servico, resposta);
        for (int i = 0; i < 4; ++i)
            c.dialogos().queueButton(Dialogs::No);
        j.transmitir();
        QCOMPARE(c.coluna("sitNFe"), QString::number(sitNFe));
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), rotulo);
        if (sitNFe != 6)
            QVERIFY(j.x<QFrame>(NomesPaginaNFe::retorno::Painel)->isVisible());

        // The next press goes on from where this one stopped.
        if (sitNFe == 6)
            return;
        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No);
        c.dialogos().queueButton(Dialogs::No);
        j.transmitir();
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(j.statusNaLista(), "1");
    }

    // Answers after which the invoice used to stay stuck, pressed through
    // from the window to the authorisation: the first press and its dialogs,
    // the next press, the double's log (no NF-e processed twice unless its
    // answer was lost), the protocol and the distribution file.
    void recuperacao_data()
    {
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QJsonArray>("respostas"); // queued for that service
        QTest::addColumn<int>("sitNFe1");
        QTest::addColumn<QString>("status1");
        QTest::addColumn<QString>("rotulo1");
        QTest::addColumn<QStringList>("textos1");   // dialogs of the first press; "*": not compared
        QTest::addColumn<QStringList>("servicos2"); // the second press's exchanges, in order
        QTest::addColumn<int>("processamentos");    // times the authority took the NF-e in (103 or lost)
        QTest::addColumn<int>("lotes");             // batch numbers used
        const QString aguarde = "105: Lote em processamento\r\n\r\nAguarde alguns minutos e realize a transmissão "
                                "novamente!";
        const QString autorizacao = "NFeAutorizacao4", consulta = "NFeRetAutorizacao4";
        QTest::newRow("lost reply, then 204 [nRec]")
            << autorizacao << QJsonArray{QJsonObject{{"transport", "lost"}}} << 3 << "4"
            << "Atenção:" << QStringList{"*"} << QStringList{autorizacao, consulta, consulta} << 2 << 1;
        // The authority holds the answer past the post's time-out (lowered to 1.5 s for the press).
        QTest::newRow("time-out, then 204 [nRec]")
            << autorizacao << QJsonArray{QJsonObject{{"transport", "lost"}, {"seconds", 4}}} << 3 << "4"
            << "Atenção:" << QStringList{"*"} << QStringList{autorizacao, consulta, consulta} << 2 << 1;
        QTest::newRow("lost reply, then 204 [nRec] in the batch answer")
            << autorizacao
            << QJsonArray{QJsonObject{{"transport", "lost"}},
                          QJsonObject{{"cStat", "103"}, {"duplicidadeNoLote", true}}}
            << 3 << "4"
            << "Atenção:" << QStringList{"*"} << QStringList{autorizacao, consulta} << 1 << 1;
        QTest::newRow("225, then a new batch")
            << autorizacao << QJsonArray{QJsonObject{{"cStat", "225"}}} << 2 << "0"
            << "Lote Rejeitado!" << QStringList{"Deseja enviar relatório de erro para QMS Software?"}
            << QStringList{autorizacao, consulta} << 1 << 2;
        const QString paralisado = "Servico Paralisado Momentaneamente curto prazo\r\n\r\nServiço da SEFAZ "
                                   "paralisado (108): tente transmitir mais tarde.";
        QTest::newRow("108, then sent") << autorizacao
                                        << QJsonArray{QJsonObject{
                                               {"cStat", "108"},
                                               {"xMotivo", "Servico Paralisado Momentaneamente (curto prazo)"}}}
                                        << 2 << "0"
                                        << "Atenção:" << QStringList{"108: " + paralisado}
                                        << QStringList{autorizacao, consulta} << 1 << 2;
        QTest::newRow("108 on the receipt query, then 104/100")
            << consulta
            << QJsonArray{QJsonObject{{"cStat", "108"},
                                      {"xMotivo", "Servico Paralisado Momentaneamente (curto prazo)"}}}
            << 5 << "4"
            << "Atenção:" << QStringList{"108: " + paralisado} << QStringList{consulta} << 1 << 1;
        QTest::newRow("105, 105, then 104/100")
            << consulta << QJsonArray{QJsonObject{{"cStat", "105"}}, QJsonObject{{"cStat", "105"}}} << 5 << "4"
            << "Atenção:" << QStringList{aguarde} << QStringList{consulta} << 1 << 1;
        QTest::newRow("receipt query lost")
            << consulta << QJsonArray{QJsonObject{{"transport", "lost"}}} << 5 << "4"
            << "Lote processado!" << QStringList{"*"} << QStringList{consulta} << 1 << 1;
    }
    void recuperacao()
    {
        QFETCH(QString, servico);
        QFETCH(QJsonArray, respostas);
        QFETCH(int, sitNFe1);
        QFETCH(QString, status1);
        QFETCH(QString, rotulo1);
        QFETCH(QStringList, textos1);
        QFETCH(QStringList, servicos2);
        QFETCH(int, processamentos);
        QFETCH(int, lotes);
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        m_sefaz->detectDuplicates(QTest::currentDataTag());
        for (const QJsonValue &r : respostas)
            m_sefaz->queue(servico, r.toObject());
        const qsizetype antes = m_sefaz->exchanges().size();
        for (const QString &t : textos1)
            if (t.startsWith("Deseja"))
                c.dialogos().queueButton(Dialogs::No);

        const bool espera = respostas[0].toObject().contains("seconds");
        if (espera)
            qputenv("VO_WS_TEMPO_TOTAL", "1.5");
        j.transmitir();
        if (espera)
            qunsetenv("VO_WS_TEMPO_TOTAL");
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        if (textos1 != QStringList{"*"})
            QCOMPARE(c.dialogos().texts(), textos1);
        QCOMPARE(c.coluna("sitNFe"), QString::number(sitNFe1));
        QCOMPARE(c.coluna("STATUS"), status1);
        QCOMPARE(j.statusNaLista(), status1);
        QCOMPARE(j.x<QLabel>(NomesPaginaNFe::retorno::Rotulo)->text(), rotulo1);
        QVERIFY(j.x<QFrame>(NomesPaginaNFe::retorno::Painel)->isVisible());
        const qsizetype primeira = m_sefaz->exchanges().size();

        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(j.statusNaLista(), "1");
        QCOMPARE(c.valor("select COD_ENVLOTE from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), QString::number(lotes));

        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(antes);
        QStringList segunda;
        for (const QJsonObject &t : trocas.mid(primeira - antes))
            segunda << t["service"].toString();
        QCOMPARE(segunda, servicos2);
        // The NF-e went in once, twice only when the first answer was lost.
        const QString chave = c.coluna("CHAVE_NFE");
        int tomadas = 0;
        QSet<QString> idLotes;
        for (const QJsonObject &t : trocas) {
            QVERIFY2(t["errors"].toArray().isEmpty(), qPrintable(QJsonDocument(t).toJson()));
            if (t["service"] != autorizacaoServico())
                continue;
            QCOMPARE(t["chaves"].toArray(), QJsonArray{chave});
            idLotes << t["idLote"].toString();
            const QString desfecho = t["outcome"].toString();
            if (desfecho == "retEnviNFe 103" || desfecho.startsWith("lost"))
                ++tomadas;
        }
        QCOMPARE(tomadas, processamentos);
        QCOMPARE(idLotes.size(), lotes);
        // The protocol stored is the one of the receipt queried last, and the
        // distribution file carries it.
        const QJsonObject ultima = trocas.last();
        QCOMPARE(ultima["service"].toString(), "NFeRetAutorizacao4");
        QCOMPARE(c.coluna("num_Rec"), ultima["nRec"].toString());
        // After a lost authorisation answer, the receipt followed is the lost batch's.
        for (const QJsonObject &t : trocas)
            if (t["service"] == autorizacaoServico() && t["outcome"].toString().startsWith("lost"))
                QCOMPARE(c.coluna("num_Rec"), t["recibo"].toString());
        const QString proc = c.pastaMes("6. XML_Export/" + chave + "-procNfe.xml");
        QVERIFY2(QFileInfo::exists(proc), qPrintable(proc));
        QVERIFY(readAll(proc).contains("<nProt>" + c.coluna("num_Prot").toLatin1() + "</nProt>"));
        QVERIFY(!c.coluna("num_Prot").isEmpty());
        const Xmlsec1Check assinatura = xmlsec1Verify(proc);
        QVERIFY2(assinatura.ok, qPrintable(assinatura.output));

        // Still in processing: the receipt was queried after the authority's
        // tMed (1 s, bounded here to 0.3 s), and once more after as long.
        if (servico == "NFeRetAutorizacao4" && respostas[0].toObject()["cStat"] == "105") {
            QCOMPARE(trocas[0]["service"].toString(), "NFeAutorizacao4");
            QVERIFY(trocas[1]["t"].toDouble() - trocas[0]["t"].toDouble() >= 0.25);
            QVERIFY(trocas[2]["t"].toDouble() - trocas[1]["t"].toDouble() >= 0.25);
        }
        c.guardarArtefatos(QString("transmitir/recuperacao/") + QTest::currentDataTag());
    }

    // Another workstation holds the issuer's row when "Transmitir" is
    // pressed. Released soon, the press waits and goes on; kept, the user
    // reads that another workstation is transmitting, with the database's
    // text below it and nothing of the database's text before it, no number
    // is taken, and the next press, once the row is free, sends the invoice.
    void outraEstacaoComOEmitente_data()
    {
        QTest::addColumn<bool>("outraLibera");
        QTest::newRow("released soon") << true;
        QTest::newRow("kept") << false;
    }
    void outraEstacaoComOEmitente()
    {
        QFETCH(bool, outraLibera);
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        if (!outraLibera) {
            j.dm.IBTransaction1.Commit();
            j.dm.IBTransaction1.setLockTimeout(1);
            j.dm.IBTransaction1.StartTransaction();
        }
        IBDatabase outra;
        openEmbedded(outra, c.geracao.banco.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery trava(estacao);
        trava.setSQL("select COD_SINTEGRA_INFO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1 with lock");
        trava.Open();
        trava.Close();
        std::thread liberar([&] {
            QThread::msleep(300);
            if (outraLibera)
                estacao.Commit();
        });
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        j.transmitir();
        liberar.join();
        if (!outraLibera) {
            const QStringList textos = c.dialogos().texts();
            QCOMPARE(textos.size(), 1);
            const QStringList linhas = textos[0].split('\n');
            QVERIFY2(linhas.value(0).endsWith(" - Erro ao Gerar Nota Fiscal Eletrônica!"), qPrintable(textos[0]));
            QCOMPARE(linhas.value(1), "outra estação está transmitindo: tente de novo");
            QVERIFY2(linhas.value(2).contains("em uso por outra transação"), qPrintable(textos[0]));
            QCOMPARE(c.coluna("sitNFe"), "0");
            QCOMPARE(c.coluna("NUM_NF"), "");
            estacao.Rollback();
            c.dialogos().clear();
            c.dialogos().queueButton(Dialogs::No);
            c.dialogos().queueButton(Dialogs::No);
            j.transmitir();
        }
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("NUM_NF"), "15");
        QVERIFY2(!c.dialogos().texts().join('\n').contains("outra estação"),
                 qPrintable(c.dialogos().texts().join(" | ")));
    }

    // An invoice in SVC-AN contingency through the window: a cancelled
    // prompt numbers and sends nothing; the justification given on the next
    // press is kept with that press's moment and goes out in the signed
    // NF-e; a press that generates the invoice again asks nothing and sends
    // the same entry.
    void contingencia()
    {
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        c.sql("update PEDIDOS set TIPO_EMIS_NFE = 6 where COD_PEDIDOS = 101;");
        const QString prompt = "Justificativa da entrada em contingência (de 15 a 256 caracteres):";
        const qsizetype trocas = m_sefaz->exchanges().size();
        c.dialogos().queueTextAnswer(std::nullopt);
        j.transmitir();
        QCOMPARE(c.dialogos().texts(), (QStringList{prompt, "A nota não foi numerada nem transmitida: a emissão em "
                                                            "contingência pede uma justificativa."}));
        QCOMPARE(m_sefaz->exchanges().size(), trocas);
        QCOMPARE(c.coluna("coalesce(NUM_NF, '') || '/' || coalesce(CHAVE_NFE, '') || '/' || sitNFe"), "//0");
        QCOMPARE(c.log().size(), 0);

        // The batch is rejected (225): the invoice stops after its transmission.
        m_sefaz->queue(autorizacaoServico(), QJsonObject{{"cStat", "225"}});
        c.dialogos().clear();
        c.dialogos().queueTextAnswer(QString("Falha de comunicação com a SEFAZ autorizadora"));
        c.dialogos().queueButton(Dialogs::No); // error report
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts().first(), prompt);
        QCOMPARE(c.coluna("sitNFe"), "2");
        QCOMPARE(c.coluna("DHCONT"), "10/04/2026 12:00:00");
        QCOMPARE(c.coluna("XJUST"), "Falha de comunicação com a SEFAZ autorizadora");
        const QByteArray entrada = "<dhCont>2026-04-10T12:00:00-03:00</dhCont>"
                                   "<xJust>Falha de comunicacao com a SEFAZ autorizadora</xJust>";
        const QByteArray assinada = readAll(caminhoLocal(c.pastaArquivos(), c.coluna("XML_ASSINATURA")));
        QVERIFY(assinada.contains("<tpEmis>6</tpEmis>"));
        QVERIFY(assinada.contains(entrada));
        const QString xsd = sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        if (!xsd.isEmpty()) {
            const QStringList erros = schemaErrors(assinada, xsd);
            QVERIFY2(erros.isEmpty(), qPrintable(erros.join("\n")));
        }

        // Edited and saved again (sitNFe 0), later that day: generated again
        // and authorised without a question about the justification.
        c.sql("update PEDIDOS set sitNFe = 0 where COD_PEDIDOS = 101;");
        c.geracao.relogio.set(QDateTime(QDate(2026, 4, 10), QTime(16, 20)));
        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QVERIFY(!c.dialogos().texts().contains(prompt));
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("DHCONT"), "10/04/2026 12:00:00");
        QVERIFY(readAll(caminhoLocal(c.pastaArquivos(), c.coluna("XML_ASSINATURA"))).contains(entrada));
    }

    // An authorised invoice with the correction-letter sub-page open: the
    // press sends the letter, not the invoice.
    void eventoEscolhido()
    {
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        c.dialogos().queueButton(Dialogs::No);
        c.dialogos().queueButton(Dialogs::No);
        j.transmitir();
        QCOMPARE(c.coluna("STATUS"), "1");
        j.w->sbtnNFeClick();
        controle<QPushButton>(&*j.w, NomesJanela::barra::CartaCorrecao)->setEnabled(true);
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::CartaCorrecao), Qt::LeftButton);
        j.x<QPlainTextEdit>(NomesPaginaEventos::carta::Texto)
            ->setPlainText("Onde se le Rua das Flores leia-se Rua das Palmeiras.");
        c.dialogos().clear();
        const qsizetype trocas = m_sefaz->exchanges().size();
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir), Qt::LeftButton);
        QVERIFY2(c.dialogos().shown().empty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(m_sefaz->exchanges().size(), trocas + 1);
        QCOMPARE(m_sefaz->lastExchange()["service"].toString(), "NFeRecepcaoEvento4");
        QCOMPARE(c.valor("select count(*) from EVENTO_NFE where COD_PEDIDOS = 101"), "1");
        QCOMPARE(c.log().size(), 6);
    }

    // "Deletar Nota" on the selected invoice: the list selects its first row
    // and loads it, and the next "Transmitir" sends that invoice and no
    // other, however many rows the list has read past it.
    void transmiteASelecionadaDepoisDeDeletar_data()
    {
        QTest::addColumn<int>("copias");
        QTest::newRow("a few invoices") << 3;
        QTest::newRow("more than a page of the list") << 105;
    }
    void transmiteASelecionadaDepoisDeDeletar()
    {
        QFETCH(int, copias);
        CenarioFluxo c;
        const QList<int> outras = copiasDa101(c, copias);
        Janela j(c, *m_sefaz);
        j.w->sbtnNFeClick();
        const int excluida = outras[1];
        QVERIFY(j.clicarNaLista(excluida));
        QCOMPARE(j.w->codigoPedidoAtual(), excluida);

        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::Yes);
        j.deletarNota();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.valor(QString("select count(*) from PEDIDOS where COD_PEDIDOS = %1").arg(excluida)), "0");

        // The first row selected, shown and loaded, with its commands.
        auto *lista = j.x<QTableView>(NomesPaginaNFe::GradeNotas);
        QCOMPARE(lista->currentIndex().row(), 0);
        QVERIFY(lista->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 101);
        QCOMPARE(j.w->codigoPedidoAtual(), 101);
        QVERIFY(j.x<QTreeWidget>(NomesPaginaNFe::listas::Itens)->topLevelItemCount() > 0);
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Editar)->isEnabled());
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)->isEnabled());

        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir), Qt::LeftButton);
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("sitNFe"), "6");
        // Nothing else was numbered, sent or logged.
        QCOMPARE(c.valor("select count(*) from PEDIDOS where COD_PEDIDOS <> 101 and (coalesce(sitNFe, 0) <> 0 or "
                         "NUM_NF is not null or CHAVE_NFE is not null)"),
                 "0");
        QCOMPARE(c.valor("select count(*) from LOGNFE where COD_PEDIDOS <> 101"), "0");
        QCOMPARE(c.valor("select count(*) from PEDIDOS"), QString::number(copias));
    }

    // Deleting the list's last invoice leaves nothing selected: the pages
    // empty, the commands off, and "Transmitir" sends nothing.
    void nadaSelecionadoDepoisDeDeletarAUltima()
    {
        CenarioFluxo c;
        c.sql("update PEDIDOS set NUM_NF = null where COD_PEDIDOS = 101;");
        Janela j(c, *m_sefaz);
        j.w->sbtnNFeClick();
        QVERIFY(j.clicarNaLista(101));
        QVERIFY(j.x<QTreeWidget>(NomesPaginaNFe::listas::Itens)->topLevelItemCount() > 0);
        QVERIFY(!j.texto(NomesPaginaNFe::buscas::Cliente).isEmpty());

        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::Yes);
        j.deletarNota();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.valor("select count(*) from PEDIDOS"), "0");

        QCOMPARE(j.x<QTableView>(NomesPaginaNFe::GradeNotas)->model()->rowCount(), 0);
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), 0);
        QCOMPARE(j.w->codigoPedidoAtual(), 0);
        QCOMPARE(j.x<QTreeWidget>(NomesPaginaNFe::listas::Itens)->topLevelItemCount(), 0);
        QVERIFY(j.texto(NomesPaginaNFe::buscas::Cliente).isEmpty());
        for (const char *comando :
             {NomesJanela::barra::Editar, NomesJanela::barra::Transmitir, NomesJanela::barra::Imprimir,
              NomesJanela::barra::CartaCorrecao, NomesJanela::barra::Cancelamento})
            QVERIFY2(!controle<QPushButton>(&*j.w, comando)->isEnabled(), comando);
        for (const char *item : {NomesPaginaNFe::menu::Duplicar, NomesPaginaNFe::menu::Deletar,
                                 NomesPaginaNFe::menu::EnviarEmail, NomesPaginaNFe::menu::ExportarXml})
            QVERIFY2(!j.x<QAction>(item)->isEnabled(), item);

        // Reached all the same, the command finds no invoice to send.
        c.dialogos().clear();
        const qsizetype trocas = m_sefaz->exchanges().size();
        j.w->findChild<PaginaTransmissao *>(NomesJanela::comandos::Transmissao)->sBitBtn3Click();
        QCOMPARE(m_sefaz->exchanges().size(), trocas);
        QCOMPARE(c.valor("select count(*) from LOGNFE"), "0");
    }

    // An event chosen on the authorised invoice and given up with "Cancelar"
    // is not what the next "Transmitir" sends: the invoice selected then goes
    // through its own workflow.
    void eventoDesistidoNaoTomaATransmissao_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("memo");
        QTest::newRow("correction letter") << NomesJanela::barra::CartaCorrecao << NomesPaginaEventos::carta::Texto;
        QTest::newRow("cancellation") << NomesJanela::barra::Cancelamento
                                      << NomesPaginaEventos::cancelamento::Justificativa;
    }
    void eventoDesistidoNaoTomaATransmissao()
    {
        QFETCH(QString, botao);
        QFETCH(QString, memo);
        CenarioFluxo c;
        const int copia = copiasDa101(c, 1).first();
        Janela j(c, *m_sefaz);
        j.w->sbtnNFeClick();
        QVERIFY(j.clicarNaLista(101));
        c.dialogos().queueButton(Dialogs::No);
        c.dialogos().queueButton(Dialogs::No);
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir), Qt::LeftButton);
        QCOMPARE(c.coluna("STATUS"), "1");

        QVERIFY(j.clicarNaLista(101));
        QVERIFY(j.clicarVisivel(qPrintable(botao)));
        QVERIFY(!j.w->eventoEscolhido().isEmpty());
        j.x<QPlainTextEdit>(qPrintable(memo))->setPlainText("Texto que nao sera enviado por desistencia do usuario.");
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Cancelar));
        QVERIFY(j.w->eventoEscolhido().isEmpty());

        QVERIFY(j.clicarNaLista(copia));
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)->isEnabled());
        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        const qsizetype trocas = m_sefaz->exchanges().size();
        QTest::mouseClick(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir), Qt::LeftButton);
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts().first(), "104: Lote processado");
        const QList<QJsonObject> todas = m_sefaz->exchanges();
        for (qsizetype i = trocas; i < todas.size(); ++i)
            QVERIFY(todas[i]["service"].toString() != "NFeRecepcaoEvento4");
        QCOMPARE(c.valor("select count(*) from EVENTO_NFE"), "0");
        QCOMPARE(c.coluna("STATUS", copia), "1");
        QCOMPARE(c.coluna("SITUACAO_NF", 101).trimmed(), "N");
    }
    // An invoice saved in one environment and sent after the settings
    // switched to the other goes out in the settings' environment: the
    // document's tpAmb, its number's counter and the service address agree,
    // and the user is told. A number taken in the other environment (a
    // first press whose batch was rejected) is replaced; a production number
    // so left unused is named for voiding. The list shows the environment.
    void ambienteDasConfiguracoes_data()
    {
        QTest::addColumn<int>("salvaEm");        // TP_AMB the invoice was saved with
        QTest::addColumn<bool>("numeradaAntes"); // a first press, in that environment, numbered it (batch rejected)
        QTest::addColumn<int>("enviadaEm");      // TP_AMB of the settings at the last press
        QTest::addColumn<QString>("numero");     // NUM_NF it goes out with
        QTest::addColumn<QString>("aviso");
        const QString deHomParaProd = "foi salva em homologação e será emitida em produção, o ambiente de destino "
                                      "das configurações.";
        QTest::newRow("saved in homologation, pending, sent in production") << 2 << false << 1 << "1"
                                                                            << "A nota " + deHomParaProd;
        QTest::newRow("numbered in homologation, sent in production")
            << 2 << true << 1 << "1"
            << "A nota Nº 15 " + deHomParaProd +
                   " O número 15 é da numeração de homologação: a nota recebe um novo número de produção.";
        QTest::newRow("numbered in production, sent in homologation")
            << 1 << true << 2 << "15"
            << QString("A nota Nº 1 foi salva em produção e será emitida em homologação, o ambiente de destino das "
                       "configurações. O número 1 é da numeração de produção: a nota recebe um novo número de "
                       "homologação. O número 1 de produção fica sem uso e deve ser inutilizado.");
    }
    void ambienteDasConfiguracoes()
    {
        QFETCH(int, salvaEm);
        QFETCH(bool, numeradaAntes);
        QFETCH(int, enviadaEm);
        QFETCH(QString, numero);
        QFETCH(QString, aviso);
        CenarioFluxo c;
        c.sql(QString("update PEDIDOS set TP_AMB = %1 where COD_PEDIDOS = 101;").arg(salvaEm));
        c.configurar("AmbieteDestino", QString::number(salvaEm - 1));
        Janela j(c, *m_sefaz);
        j.selecionarNota(101);
        QCOMPARE(j.ambienteNaLista(101), salvaEm == 1 ? "Produção" : "Homologação");
        if (numeradaAntes) {
            m_sefaz->queue(autorizacaoServico(), QJsonObject{{"cStat", "225"}});
            c.dialogos().queueButton(Dialogs::No); // error report
            j.transmitir();
            QCOMPARE(c.coluna("sitNFe"), "2");
            QCOMPARE(c.coluna("NUM_NF"), salvaEm == 1 ? "1" : "15");
            c.dialogos().clear();
        }

        c.configurar("AmbieteDestino", QString::number(enviadaEm - 1));
        const qsizetype antes = m_sefaz->exchanges().size();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts().value(0), aviso);
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("sitNFe"), "6");
        QCOMPARE(c.coluna("NUM_NF"), numero);
        QCOMPARE(c.coluna("TP_AMB"), QString::number(enviadaEm));

        // The document, its number and the addresses it went to are of one environment.
        const QString documento = QString::fromUtf8(readAll(caminhoLocal(c.pastaArquivos(), c.coluna("XML"))));
        QVERIFY(documento.contains(QString("<tpAmb>%1</tpAmb>").arg(enviadaEm)));
        QVERIFY(documento.contains("<nNF>" + numero + "</nNF>"));
        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(antes);
        QVERIFY(!trocas.isEmpty());
        for (const QJsonObject &t : trocas) {
            QCOMPARE(t["environment"].toString(), QString::number(enviadaEm));
            QVERIFY2(t["errors"].toArray().isEmpty(),
                     qPrintable(QJsonDocument(t["errors"].toArray()).toJson(QJsonDocument::Compact)));
        }
        // The counter of the environment it went out in gave the number.
        if (enviadaEm == 1)
            QCOMPARE(c.valor("select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "2");
        QCOMPARE(j.ambienteNaLista(101), enviadaEm == 1 ? "Produção" : "Homologação");
    }

    // An issuer corrected in its register after the invoice took its number
    // (the first press's batch rejected): the next press generates the
    // invoice again with the issuer's current data, under the same number,
    // and says so; the invoice keeps the corrected copy.
    void emitenteCorrigidoDepoisDoNumero()
    {
        CenarioFluxo c;
        Janela j(c, *m_sefaz);
        m_sefaz->queue(autorizacaoServico(), QJsonObject{{"cStat", "225"}});
        c.dialogos().queueButton(Dialogs::No); // error report
        j.transmitir();
        QCOMPARE(c.coluna("sitNFe"), "2");
        QCOMPARE(c.coluna("NUM_NF"), "15");
        const QString chave = c.coluna("CHAVE_NFE");

        c.sql("update SINTEGRA_INFO set LOGRADOURO = 'Avenida dos Pinheiros', NRO = '77', "
              "TELEFONE = '(11) 4444-5555' where COD_SINTEGRA_INFO = 1;");
        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        j.transmitir();
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().texts().join(" | ")));
        QCOMPARE(c.dialogos().texts().value(0),
                 "A nota foi gerada com os dados atuais do cadastro do emitente (alterados desde que ela foi salva): "
                 "Logradouro, Número, Telefone.");
        QCOMPARE(c.coluna("STATUS"), "1");
        QCOMPARE(c.coluna("NUM_NF"), "15");
        QCOMPARE(c.coluna("CHAVE_NFE"), chave);
        QCOMPARE(c.coluna("ENDERECO_EMITENTE"), "Avenida dos Pinheiros");
        const QString documento = QString::fromUtf8(readAll(caminhoLocal(c.pastaArquivos(), c.coluna("XML"))));
        QVERIFY(documento.contains("<xLgr>Avenida dos Pinheiros</xLgr><nro>77</nro>"));
        QVERIFY(documento.contains("<fone>1144445555</fone>"));
        const QJsonObject autorizacao = [&] {
            QJsonObject r;
            for (const QJsonObject &t : m_sefaz->exchanges())
                if (t["service"] == autorizacaoServico())
                    r = t;
            return r;
        }();
        QVERIFY(autorizacao["errors"].toArray().isEmpty());

        // The invoice's copy is current now: nothing more to bring up to date.
        QVERIFY(!EmitenteDaNotaMudou(c.tr(), 101));
    }
};

QTEST_MAIN(TestTransmitir)
#include "tst_transmitir.moc"
