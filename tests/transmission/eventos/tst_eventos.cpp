// Correction letters and the cancellation of an authorised invoice, end to
// end against the local double and a real database.
#include "CenarioEventos.h"

#include "messages/Mensagens.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/eventos/CartaCancelamento.h"

#include "platform/db/IBQuery.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>
#include <thread>

namespace {

// This text has 64 characters and the next one 45, both inside the limits that recusas tests. The
// stored columns are later compared with them unchanged.
const QString Correcao = "Onde se le Rua das Flores leia-se Rua das Palmeiras, numero 120.";
const QString Justificativa = "Pedido cancelado pelo cliente antes da saida.";

// Names only, without subfolders, sorted because QDirIterator promises no order. A folder that
// does not exist gives an empty list, which the polling in outraEstacaoAgiuNoEvento relies on.
QStringList arquivos(const QString &pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files);
    while (it.hasNext())
        r << QFileInfo(it.next()).fileName();
    r.sort();
    return r;
}

// The official schema of a document, or an empty list when ../shared is absent.
QStringList errosDeEsquema(const QString &arquivo, const QString &xsd)
{
    const QString caminho = sharedPath("schemas/" + xsd);
    // Callers compare the result with an empty QStringList, so without the schema folder the
    // schema checks drop out instead of failing.
    if (caminho.isEmpty())
        return {};
    return schemaErrors(readAll(arquivo), caminho);
}

// Every check of the double passed on every exchange since `antes`.
void trocasLimpas(SefazDouble &sefaz, qsizetype antes, const QString &cStatEsperado)
{
    // The double serves all slots of the class and its list keeps growing, so the count taken by
    // the caller cuts off what earlier tests sent. The checks below look at the last exchange.
    const QList<QJsonObject> trocas = sefaz.exchanges().mid(antes);
    // A failing QVERIFY or QCOMPARE returns from this helper only: the test is marked as failed,
    // but the calling slot runs on. This one also keeps last() from being called on an empty list.
    QVERIFY(!trocas.isEmpty());
    const QJsonObject x = trocas.last();
    QCOMPARE(x["service"].toString(), "NFeRecepcaoEvento4");
    QCOMPARE(x["errors"].toArray(), QJsonArray());
    if (!sharedDir().isEmpty())
        QCOMPARE(x["schema"].toString(), "valid");
    QCOMPARE(x["signatures"].toArray().size(), 1);
    const QJsonObject assinatura = x["signatures"].toArray()[0].toObject();
    QVERIFY2(assinatura["valid"].toBool(), qPrintable(assinatura["error"].toString()));
    QVERIFY(assinatura["cert_is_tls_client"].toBool());
    // cStatEsperado is the status of the batch, for instance 128; the status of the event inside
    // it, such as 135, is checked by the caller on the result.
    QCOMPARE(x["outcome"].toString(), "retEnvEvento " + cStatEsperado);
}

} // namespace

// Drives CartaCorrecao and Cancelamento and then checks four places: the returned result, the
// dialogs shown, the database rows and the files written. One double is shared by all slots, while
// each test run builds its own CenarioEventos, which clears the double's scenario and brings a new
// database. Replies are therefore queued after the scenario is built; a reply queued earlier would
// be cleared. Slots ending in _data supply the rows for the slot of the same name.
class TestEventos : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    // A failed check here makes Qt Test skip the test slots, so none of them runs without a
    // started double.
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // Two letters on one day (135, then 136), then the cancellation (155):
    // three rows with their protocols, both letter replies kept, the sequence
    // counting letters only.
    void cartasECancelamento()
    {
        CenarioEventos c(*m_sefaz);
        const qsizetype antes = m_sefaz->exchanges().size();

        // No reply is queued for this letter, so it gets the double's default answer: batch 128
        // with event 135. The two later calls queue their own.
        const ResultadoEvento r1 = CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos());
        QVERIFY2(r1.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        // Has to run before the second letter is sent, since it inspects the latest exchange.
        trocasLimpas(*m_sefaz, antes, "128");
        QCOMPARE(r1.cStat, "135");
        QVERIFY(r1.codEventoNfe > 0);
        QVERIFY(r1.painel.verde);
        QCOMPARE(r1.painel.rotulo, "Evento Processado");
        QCOMPARE(r1.painel.linhas.size(), 2);
        QCOMPARE(r1.painel.linhas[1], "Nº Protocolo: " + r1.nProt);

        // "cStat" sets the status of the batch and "evento" that of the event in it. The result's
        // cStat carries the second one, 136 here.
        m_sefaz->queue("NFeRecepcaoEvento4", QJsonObject{{"cStat", "128"}, {"evento", "136"}});
        const ResultadoEvento r2 =
            CartaCorrecao(c.banco.tr, 501, "Segunda correcao: o numero do endereco e 122.", c.pastaArquivos());
        QVERIFY2(r2.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(r2.cStat, "136");
        QVERIFY(r2.painel.linhas.last().startsWith("Status: 136 - "));

        m_sefaz->queue("NFeRecepcaoEvento4", QJsonObject{{"cStat", "128"}, {"evento", "155"}});
        const ResultadoEvento r3 = Cancelamento(c.banco.tr, 501, Justificativa, c.pastaArquivos());
        QVERIFY2(r3.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(r3.cStat, "155");
        QCOMPARE(r3.painel.rotulo, "Evento Processado!");
        // Copied before the checks on rows and files, so the files are at hand when one of those
        // checks fails.
        c.guardarArtefatos("tst_eventos/cartasECancelamento");
        // The three events together must not have raised a single dialog.
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));

        // The rows: keys from the database, protocols on their own rows.
        QCOMPARE(c.contar("EVENTO_NFE"), 3);
        // Looks up one column by the key the event call returned. The query reads committed data,
        // so a match also shows that the call committed its row.
        const auto coluna = [&](int cod, const QString &col) {
            return c.valor(QString("select %1 from EVENTO_NFE where COD_EVENTO_NFE = %2").arg(col).arg(cod));
        };
        // The sequence runs per event type: the letters take 1 and 2, and the cancellation starts
        // at 1 again although it came third.
        QCOMPARE(coluna(r1.codEventoNfe, "NSEQEVENTO"), "1");
        QCOMPARE(coluna(r2.codEventoNfe, "NSEQEVENTO"), "2");
        QCOMPARE(coluna(r3.codEventoNfe, "NSEQEVENTO"), "1");
        QCOMPARE(coluna(r1.codEventoNfe, "NUM_PROT_RET_EVENTO"), r1.nProt);
        QCOMPARE(coluna(r2.codEventoNfe, "NUM_PROT_RET_EVENTO"), r2.nProt);
        QCOMPARE(coluna(r3.codEventoNfe, "NUM_PROT_RET_EVENTO"), r3.nProt);
        QVERIFY(r1.nProt != r2.nProt);
        // The ID is "ID", the event type (110110 for a letter, 110111 for the cancellation), the
        // 44-digit key and the sequence in two digits: 2 + 6 + 44 + 2 = 54 characters.
        QCOMPARE(coluna(r1.codEventoNfe, "ID"), "ID110110" + c.chave + "01");
        QCOMPARE(coluna(r2.codEventoNfe, "ID"), "ID110110" + c.chave + "02");
        QCOMPARE(coluna(r3.codEventoNfe, "ID"), "ID110111" + c.chave + "01");
        QCOMPARE(coluna(r1.codEventoNfe, "XCORRECAO"), Correcao);
        QCOMPARE(coluna(r3.codEventoNfe, "XJUSTIFICATIVA"), Justificativa);
        QCOMPARE(coluna(r3.codEventoNfe, "NUM_PROT_NF"), "135260000000077");
        QCOMPARE(coluna(r1.codEventoNfe, "TP_EVENTO"), "110110");
        QVERIFY(!coluna(r1.codEventoNfe, "DATAHORA_REGEVENTO").isEmpty());
        // The event time comes from the fixed clock, so it can be compared to the second. The
        // registration time above is only checked for being present.
        QCOMPARE(coluna(r1.codEventoNfe, "DATAHORA_EVENTO"), c.amb.relogio.now().toString("dd/MM/yyyy HH:mm:ss"));
        QVERIFY(coluna(r1.codEventoNfe, "XCOND_USO").startsWith("A Carta de Correcao e disciplinada"));
        const QString mes = c.amb.relogio.now().toString("MMyyyy");
        // Stored paths are relative to the files folder, start at the month and use backslashes.
        // On 5 April 2026 the first reply would be 042026\CartaCorrecao\4.
        // Retorno\CCe_NF_77_05042026_1, followed by marca() and ".xml".
        QCOMPARE(coluna(r1.codEventoNfe, "XML_RETORNO"),
                 mes + "\\CartaCorrecao\\4. Retorno\\CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml");
        QCOMPARE(coluna(r2.codEventoNfe, "XML_RETORNO"),
                 mes + "\\CartaCorrecao\\4. Retorno\\CCe_NF_77_" + c.amb.hoje() + "_2" + c.marca() + ".xml");
        // Batch names carry the issuer's batch number in place of the sequence. The counter
        // started at 4, so the letters use 5 and 6 and the cancellation 7, and the issuer row must
        // end at 7.
        QCOMPARE(coluna(r1.codEventoNfe, "XML_ASSINATURA"),
                 mes + "\\CartaCorrecao\\3. Lote_Transmitido\\CCeLote_5_NF_77_" + c.amb.hoje() + c.marca() + ".xml");
        QCOMPARE(coluna(r3.codEventoNfe, "XML_ASSINATURA"),
                 mes + "\\Cancelamento\\3. Lote_Transmitido\\CancelamentoLote_7_NF_77_" + c.amb.hoje() + c.marca() +
                     ".xml");

        // The invoice: two letters counted, cancelled at the registration time.
        QCOMPARE(c.valor("select nSeqEvento from PEDIDOS where COD_PEDIDOS = 501"), "2");
        // The cancellation shows in SITUACAO_NF, which goes from N to S; STATUS keeps the 1 of an
        // authorised invoice.
        QCOMPARE(c.valor("select SITUACAO_NF from PEDIDOS where COD_PEDIDOS = 501"), "S");
        QCOMPARE(c.valor("select STATUS from PEDIDOS where COD_PEDIDOS = 501"), "1");
        QCOMPARE(c.valor("select DATAHORA_CANCELAMENTO from PEDIDOS where COD_PEDIDOS = 501"),
                 coluna(r3.codEventoNfe, "DATAHORA_REGEVENTO"));
        QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "7");

        // Both letter replies of the day are kept.
        QCOMPARE(arquivos(c.pastaMes("CartaCorrecao/4. Retorno")),
                 QStringList({"CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml",
                              "CCe_NF_77_" + c.amb.hoje() + "_2" + c.marca() + ".xml"}));
        // Opens the first letter's reply and finds that letter's protocol in it. The names of the
        // two replies differ only in the sequence, so this proves the second reply did not
        // overwrite the first.
        QCOMPARE(AbrirRespostaEvento(
                     c.pastaMes("CartaCorrecao/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml"))
                     ->Get_retEvento()
                     ->Get_Item(0)
                     ->Get_infEvento()
                     ->Get_nProt(),
                 r1.nProt);

        // The signed events: valid against their own schemas, signatures verify.
        const QString carta =
            c.pastaMes("CartaCorrecao/2. Assinadas_ATransmitir/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml");
        const QString canc = c.pastaMes("Cancelamento/2. Assinadas_ATransmitir/Cancelamento_NF_77_" + c.amb.hoje() +
                                        "_1" + c.marca() + ".xml");
        QCOMPARE(errosDeEsquema(carta, "Evento_CCe_PL_v1.01/CCe_v1.00.xsd"), QStringList());
        QCOMPARE(errosDeEsquema(canc, "Evento_Canc_PL_v1.01/eventoCancNFe_v1.00.xsd"), QStringList());
        // The files are checked as they lie on disk, with xmlsec1 as a verifier separate from the
        // double's own signature check.
        for (const QString &f : {carta, canc}) {
            const Xmlsec1Check v = xmlsec1Verify(f);
            QVERIFY2(v.ok, qPrintable(v.output));
        }
        // The batches: the signed event byte for byte, nothing between the tags.
        const QString loteCarta =
            "CartaCorrecao/3. Lote_Transmitido/CCeLote_5_NF_77_" + c.amb.hoje() + c.marca() + ".xml";
        const QByteArray lote = readAll(c.pastaMes(loteCarta));
        const QByteArray assinado = readAll(carta);
        // Starts at the event element, leaving out anything before it such as an XML declaration.
        // The comparison below cuts after "</evento>", whose 9 characters are added to the
        // position found, so a trailing newline does not count either.
        const QByteArray evento = assinado.mid(assinado.indexOf("<evento"));
        // Compared as literal text, including the space before the first ">" and the batch number
        // padded to 15 digits, so any change in how the batch is written shows up here.
        QVERIFY(lote.startsWith("<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\" >"
                                "<idLote>000000000000005</idLote><evento"));
        QVERIFY(lote.endsWith("</evento></envEvento>"));
        QVERIFY(lote.contains(evento.left(evento.indexOf("</evento>") + 9)));
        QVERIFY(!QRegularExpression(">\\s+<").match(QString::fromUtf8(lote)).hasMatch());
        QCOMPARE(errosDeEsquema(c.pastaMes(loteCarta), "Evento_CCe_PL_v1.01/envCCe_v1.00.xsd"), QStringList());
        // The event time carries this machine's offset for that moment.
        const auto cce = AbrirDocumentoRetEnvEvento(
            c.pastaMes("CartaCorrecao/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml"));
        QCOMPARE(cce->Get_cStat(), "128");
        const QString dh = QString::fromUtf8(assinado).section("<dhEvento>", 1).section("</dhEvento>", 0, 0);
        // offsetFromUtc gives seconds and the division turns them into minutes. -10800 becomes
        // -180 and prints as "-03:00"; the sign is written separately and the parts use the
        // absolute value, so it cannot appear twice.
        const int off = c.amb.relogio.now().offsetFromUtc() / 60;
        QCOMPARE(dh.right(6), QString("%1%2:%3")
                                  .arg(off < 0 ? '-' : '+')
                                  .arg(std::abs(off) / 60, 2, 10, QChar('0'))
                                  .arg(std::abs(off) % 60, 2, 10, QChar('0')));
    }

    // The sequence follows the stored count; the 21st letter is refused.
    void sequenciaDaCarta_data()
    {
        // nSeqEvento is the count stored before the letter. 0 and 9 cover the padding to two
        // digits ("01", "10"), and 19 leads to 20, the last letter accepted; a stored count of 20
        // is refused in recusas.
        QTest::addColumn<int>("nSeqEvento");
        QTest::addColumn<QString>("finalId");
        QTest::newRow("first") << 0 << "01";
        QTest::newRow("tenth") << 9 << "10";
        QTest::newRow("twentieth") << 19 << "20";
    }
    void sequenciaDaCarta()
    {
        QFETCH(int, nSeqEvento);
        QFETCH(QString, finalId);
        CenarioEventos c(*m_sefaz);
        c.sql(QString("update PEDIDOS set nSeqEvento = %1 where COD_PEDIDOS = 501;").arg(nSeqEvento));
        const ResultadoEvento r = CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos());
        QVERIFY2(r.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        // No where clause is needed: the database is new and this letter is its single event.
        QCOMPARE(c.valor("select ID from EVENTO_NFE"), "ID110110" + c.chave + finalId);
        QCOMPARE(c.valor("select nSeqEvento from PEDIDOS where COD_PEDIDOS = 501"), QString::number(nSeqEvento + 1));
        // File names carry the sequence without padding: a stored count of 0 gives "_1" here but
        // "01" in the ID.
        QVERIFY(QFileInfo::exists(c.pastaMes(QString("CartaCorrecao/1. Assinar/CCe_NF_77_%1_%2%3.xml")
                                                 .arg(c.amb.hoje())
                                                 .arg(nSeqEvento + 1)
                                                 .arg(c.marca()))));
    }

    // Another workstation takes an event batch number of the same issuer at
    // the same moment: the letter waits for the issuer's counter and takes
    // the next number once that one commits. When the other one never
    // commits, the user reads that another workstation is transmitting, the
    // database's text below it, and nothing is sent.
    void loteEventoEntreEstacoes_data()
    {
        QTest::addColumn<bool>("outraConfirma");
        QTest::newRow("the other workstation commits") << true;
        QTest::newRow("the other workstation keeps the row") << false;
    }
    void loteEventoEntreEstacoes()
    {
        QFETCH(bool, outraConfirma);
        CenarioEventos c(*m_sefaz);
        // A second connection to the same database file plays the other workstation. Its update
        // stays uncommitted, so it holds the issuer's row and the letter has to wait when it wants
        // the next batch number.
        IBDatabase outra;
        openEmbedded(outra, c.banco.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery q(estacao);
        q.setSQL("update SINTEGRA_INFO set COD_ENVLOTE_EVENTO = COD_ENVLOTE_EVENTO + 1 where COD_SINTEGRA_INFO = 1");
        q.ExecSQL();
        // Where the other side never commits, the short lock timeout turns the wait into an error;
        // without it the call could block, as the rollback further down comes only after the call
        // returns.
        if (!outraConfirma)
            c.banco.tr.setLockTimeout(1);
        const qsizetype antes = m_sefaz->exchanges().size();
        // The delay gives the letter time to reach the locked row before the commit. In the second
        // data row the thread only sleeps and ends.
        std::thread confirmar([&] {
            QThread::msleep(300);
            if (outraConfirma)
                estacao.Commit();
        });
        ResultadoEvento r;
        QString erro;
        // The exception is held back as text so that the join below is reached. Leaving the slot
        // with a thread still joinable would end the whole program.
        try {
            r = CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos());
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        confirmar.join();
        if (outraConfirma) {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QVERIFY2(r.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
            // The other workstation moved the counter from 4 to 5 and this letter took 6, so
            // neither number is used twice.
            QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "6");
            QCOMPARE(arquivos(c.pastaMes("CartaCorrecao/3. Lote_Transmitido")),
                     QStringList{"CCeLote_6_NF_77_" + c.amb.hoje() + c.marca() + ".xml"});
            return;
        }
        // Releases the row and undoes the other side's step, which is why the counter is back at 4
        // below.
        estacao.Rollback();
        // The message is the user's line first and the database's text after a newline. value()
        // gives an empty string for a missing line, so a shorter message fails the check instead
        // of stopping the program.
        const QStringList linhas = erro.split('\n');
        QCOMPARE(linhas.value(0), "outra estação está transmitindo: tente de novo");
        QVERIFY2(linhas.value(1).contains("em uso por outra transação"), qPrintable(erro));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "4");
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
    }

    // Two workstations act on invoice 501 at once. While this one waits for
    // the issuer's event batch counter, the other registers its own letter
    // (or cancels the invoice), replacing the signed copy meanwhile, and
    // commits: this one cannot make its batch and is told what the other
    // did. A signed copy this one cannot replace (on the shared folder a
    // file the other workstation holds open; here a folder of that name
    // stands for it) tells that the other is issuing the event now. Nothing
    // is sent or stored by this one.
    void outraEstacaoAgiuNoEvento_data()
    {
        // carta chooses between letter and cancellation; falha and motivo are two pieces that must
        // both occur in the dialogs. An empty mudancaDaOutra selects the case with the blocked
        // signed copy, in which the other side changes nothing in the database.
        QTest::addColumn<bool>("carta");
        QTest::addColumn<QString>("mudancaDaOutra"); // empty: the other keeps the signed copy
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("the other registered its letter")
            << true << "update PEDIDOS set nSeqEvento = 1 where COD_PEDIDOS = 501"
            << "Erro na geração do lote da evento!"
            << "Outra estação registrou a Carta de Correção nº 1 desta nota enquanto esta a preparava: nada foi "
               "enviado por esta estação.";
        QTest::newRow("the other cancelled the invoice")
            << false << "update PEDIDOS set SITUACAO_NF = 'S' where COD_PEDIDOS = 501"
            << "Erro na geração do lote da evento!"
            << "Outra estação cancelou esta nota enquanto esta preparava o evento: nada foi enviado por esta "
               "estação.";
        QTest::newRow("the other holds the signed copy")
            << true << QString() << "Não foi possível copiar o evento assinado para "
            << "Outra estação está emitindo este evento desta nota agora";
    }
    void outraEstacaoAgiuNoEvento()
    {
        QFETCH(bool, carta);
        QFETCH(QString, mudancaDaOutra);
        QFETCH(QString, falha);
        QFETCH(QString, motivo);
        CenarioEventos c(*m_sefaz);
        // Only a path at this point: the folder may not exist until this workstation writes its
        // signed copy.
        const QString assinadas =
            c.pastaMes(QString(carta ? "CartaCorrecao" : "Cancelamento") + "/2. Assinadas_ATransmitir");
        IBDatabase outra;
        openEmbedded(outra, c.banco.arquivo.path());
        IBTransaction estacao(&outra);
        IBQuery q(estacao);
        // Stays without a running thread in the blocked-copy case, hence the joinable() test
        // before the join.
        std::thread agir;
        if (mudancaDaOutra.isEmpty()) {
            // A folder with a file in it takes the exact name of the signed copy: sequence 1, as
            // no letter is stored yet. It can be neither overwritten as a file nor removed as an
            // empty folder.
            const QString copia = assinadas + "/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml";
            QVERIFY(QDir().mkpath(copia));
            QFile aberto(copia + "/evento.xml");
            QVERIFY(aberto.open(QIODevice::WriteOnly));
        } else {
            // The other holds the issuer's counter until it commits.
            q.setSQL("update SINTEGRA_INFO set COD_ENVLOTE_EVENTO = COD_ENVLOTE_EVENTO + 1 "
                     "where COD_SINTEGRA_INFO = 1");
            q.ExecSQL();
            // The lambda holds references to locals of this slot, so it has to be joined before
            // the slot is left.
            agir = std::thread([&] {
                // Once this workstation's signed copy is there, the other
                // replaces it with its own (removed first) and commits.
                QElapsedTimer t;
                t.start();
                // The signed copy is written before the batch number is asked for, so its
                // appearance means this workstation is about to meet the locked counter. The loop
                // gives up after two minutes, so the commit still happens if the copy never
                // appears and the main thread is not left waiting.
                while (arquivos(assinadas).filter(QRegularExpression("\\.xml$")).isEmpty() && t.elapsed() < 120000)
                    QThread::msleep(5);
                for (const QString &f : arquivos(assinadas))
                    QFile::remove(assinadas + "/" + f);
                // Runs in the transaction that holds the counter, so one commit both frees the
                // counter and makes the change visible. When this workstation gets its turn, the
                // invoice has already changed.
                IBQuery mudar(estacao);
                mudar.setSQL(mudancaDaOutra);
                mudar.ExecSQL();
                estacao.Commit();
            });
        }
        const qsizetype antes = m_sefaz->exchanges().size();
        ResultadoEvento r;
        QString erro;
        try {
            // Runs on the main thread while agir watches the folder; in the first two data rows it
            // waits at the counter until the other side commits.
            r = carta ? CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos())
                      : Cancelamento(c.banco.tr, 501, Justificativa, c.pastaArquivos());
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        if (agir.joinable())
            agir.join();
        // In the first two data rows the thread has already committed, so this only ends a
        // transaction that is still open.
        if (estacao.InTransaction())
            estacao.Rollback();
        // Unlike the lock timeout in loteEventoEntreEstacoes, these conflicts are reported in
        // dialogs and must not surface as an exception.
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(!r.registrado);
        const QString textos = c.amb.dialogos.d.texts().join(" | ");
        QVERIFY2(textos.contains(falha), qPrintable(textos));
        QVERIFY2(textos.contains(motivo), qPrintable(textos));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        // The other side changes only PEDIDOS and inserts no event row, so a row here could only
        // have come from this workstation.
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
    }

    // The authority's answers that store nothing, and the transport failures.
    void naoRegistrado_data()
    {
        // An empty rotulo means that no panel may be shown. mensagens holds patterns for the
        // dialogs in which "*" stands for a changing part, such as the port of the double.
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("mensagens");
        // The batch itself is refused: its status is 215 instead of 128, and the panel shows the
        // batch's code and reason.
        QTest::newRow("batch refused") << QJsonObject{{"cStat", "215"}, {"xMotivo", "Rejeicao: Falha no schema XML"}}
                                       << "Rejeição:" << QStringList{"215: Rejeicao: Falha no schema XML"}
                                       << QStringList();
        // The batch is accepted with 128 but the event in it is refused with 573, so the label
        // differs from that of a refused batch. The two lines given here are the ones after the
        // panel's first line.
        QTest::newRow("event refused 573")
            << QJsonObject{{"cStat", "128"}, {"evento", "573"}} << "Evento Processado com Rejeição!"
            << QStringList{"Status: 573", "Motivo: Rejeicao: evento"} << QStringList();
        // A transport failure raises two boxes in a row: the transmission error with its cause
        // between these two pieces, then the general one of the letter in erroCarta. No panel is
        // shown for it.
        const QString erro = "-2 - Erro durante a transmissao\rCausa: ";
        const QString fim = "\rVerifique e tente novamente...";
        const QString erroCarta = "Erro Transmitir Carta de Correção...\rVerifique e tente novamente...";
        QTest::newRow("not found 404") << QJsonObject{{"transport", "http404"}} << "" << QStringList()
                                       << QStringList{erro +
                                                          "O servidor https://127.0.0.1:*/NFeRecepcaoEvento4 "
                                                          "respondeu com o status HTTP 404\rDetalhe: 404 Not Found" +
                                                          fim,
                                                      erroCarta};
        QTest::newRow("dropped") << QJsonObject{{"transport", "drop"}} << "" << QStringList()
                                 << QStringList{erro +
                                                    "A conexão com https://127.0.0.1:*/NFeRecepcaoEvento4 foi "
                                                    "encerrada sem resposta completa\rDetalhe: *" +
                                                    fim,
                                                erroCarta};
        QTest::newRow("soap fault") << QJsonObject{{"transport", "http500"}} << "" << QStringList()
                                    << QStringList{erro +
                                                       "O serviço NFeRecepcaoEvento4 respondeu com uma falha SOAP "
                                                       "(HTTP 500) em vez da resposta retEnvEvento.\rDetalhe: Erro "
                                                       "ao processar a mensagem (soap:Receiver)" +
                                                       fim,
                                                   erroCarta};
    }
    void naoRegistrado()
    {
        QFETCH(QJsonObject, resposta);
        QFETCH(QString, rotulo);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, mensagens);
        CenarioEventos c(*m_sefaz);
        m_sefaz->queue("NFeRecepcaoEvento4", resposta);
        const ResultadoEvento r = CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos());
        QVERIFY(!r.registrado);
        QCOMPARE(r.painel.mostrar, !rotulo.isEmpty());
        QCOMPARE(r.painel.rotulo, rotulo);
        QVERIFY(!r.painel.verde);
        // Two expected lines mark the refused event, whose panel starts with a line not checked
        // here; mid(1) skips it. In the other rows the whole list must match.
        if (linhas.size() == 2)
            QCOMPARE(r.painel.linhas.mid(1), linhas);
        else
            QCOMPARE(r.painel.linhas, linhas);
        QVERIFY2(matchesGlobs(c.amb.dialogos.d.texts(), mensagens), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
        // The letter count stays at 0, so the next attempt uses sequence 1 again, whereas the
        // batch number is not given back.
        QCOMPARE(c.valor("select nSeqEvento from PEDIDOS where COD_PEDIDOS = 501"), "0");
        // The batch number is used up once the batch was written.
        QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "5");
        c.guardarArtefatos(QString("tst_eventos/naoRegistrado/") + QTest::currentDataTag());
    }

    // With the detailed reply the file holds the whole exchange; the event is stored all the same.
    void respostaDetalhada()
    {
        CenarioEventos c(*m_sefaz);
        // Written after the scenario is built and before the event is sent, as the setting belongs
        // to this test's own program folder.
        c.configurar("NFe", "RetornoDetalhado", "1");
        const ResultadoEvento r = Cancelamento(c.banco.tr, 501, Justificativa, c.pastaArquivos());
        QVERIFY2(r.registrado, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        // The reply to a cancellation also has a name starting with CCe_; only the Cancelamento
        // folder tells it from a letter's reply.
        const QByteArray resposta =
            readAll(c.pastaMes("Cancelamento/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml"));
        // Both the SOAP envelope and the answer inside it must be in the file, while the protocol
        // still reaches the database row.
        QVERIFY(resposta.contains("<soap12:Envelope"));
        QVERIFY(resposta.contains("<retEnvEvento"));
        QCOMPARE(c.valor("select NUM_PROT_RET_EVENTO from EVENTO_NFE"), r.nProt);
        QVERIFY(!r.nProt.isEmpty());
        QCOMPARE(c.valor("select SITUACAO_NF from PEDIDOS where COD_PEDIDOS = 501"), "S");
        c.guardarArtefatos("tst_eventos/respostaDetalhada");
    }

    // Refused before anything is written or sent.
    void recusas_data()
    {
        // preparo is SQL run before the call, or empty. semPasta passes an empty files folder to
        // the call, although the issuer's row does have one.
        QTest::addColumn<bool>("carta");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("semPasta");
        QTest::addColumn<QString>("mensagem");
        // Only a text to complete leaves the event for the user to send again.
        QTest::addColumn<bool>("textoRecusado");
        // Twelve characters and two trailing spaces make 14, one below the minimum. The next two
        // rows lie one above their maximum: 1001 against 1000 for a letter and 256 against 255 for
        // a justification.
        const QString curta = "Muito curto.  ";
        QTest::newRow("letter of 14") << true << "" << curta << false
                                      << "O texto da Carta de Correção deve conter no mínimo 15 e no máximo 1000 "
                                         "caracteres (sem contar acentos e caracteres especiais)."
                                      << true;
        QTest::newRow("letter of 1001") << true << "" << QString(1001, 'a') << false
                                        << "O texto da Carta de Correção deve conter no mínimo 15 e no máximo 1000 "
                                           "caracteres (sem contar acentos e caracteres especiais)."
                                        << true;
        QTest::newRow("justification of 256")
            << false << "" << QString(256, 'b') << false
            << "A justificativa do Cancelamento deve conter no mínimo 15 e no máximo 255 caracteres (sem contar "
               "acentos e caracteres especiais)."
            << true;
        QTest::newRow("not authorised") << true << "update PEDIDOS set STATUS = 0;" << Correcao << false
                                        << "A nota 77 não está autorizada: só uma nota autorizada recebe Carta de "
                                           "Correção ou Cancelamento."
                                        << false;
        QTest::newRow("already cancelled") << false << "update PEDIDOS set SITUACAO_NF = 'S';" << Justificativa << false
                                           << "A nota 77 está cancelada." << false;
        // With 20 letters stored the next would be number 21. sequenciaDaCarta covers the other
        // side of the limit, where 19 stored letters still allow one more.
        QTest::newRow("21st letter") << true << "update PEDIDOS set nSeqEvento = 20;" << Correcao << false
                                     << "Não é possível emitir nova Carta Correção.\rO cota de emissão de CCe já foi "
                                        "atingida!"
                                     << false;
        QTest::newRow("no files folder")
            << true << "" << Correcao << true
            << "A pasta de arquivos da NF-e não está definida: informe a pasta de arquivos no cadastro do emitente e "
               "selecione uma nota ou um emitente antes de continuar."
            << false;
    }
    void recusas()
    {
        QFETCH(bool, carta);
        QFETCH(QString, preparo);
        QFETCH(QString, texto);
        QFETCH(bool, semPasta);
        QFETCH(QString, mensagem);
        QFETCH(bool, textoRecusado);
        CenarioEventos c(*m_sefaz);
        if (!preparo.isEmpty())
            c.sql(preparo);
        const qsizetype antes = m_sefaz->exchanges().size();
        const QString pasta = semPasta ? QString() : c.pastaArquivos();
        const ResultadoEvento r =
            carta ? CartaCorrecao(c.banco.tr, 501, texto, pasta) : Cancelamento(c.banco.tr, 501, texto, pasta);
        QVERIFY(!r.registrado);
        QVERIFY(!r.painel.mostrar);
        QCOMPARE(r.textoRecusado, textoRecusado);
        // Compares the whole list, so exactly one box with exactly this text may appear.
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{mensagem});
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
        // Building the scenario does not create the files folder, so its absence shows that the
        // refusal came before any file was written. The counter below likewise stays at 4, while a
        // batch that was written moves it to 5 in naoRegistrado.
        QVERIFY(!QFileInfo::exists(c.pastaArquivos()));
        QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "4");
    }

    // An expired certificate: the signing step's box, nothing sent or stored.
    void certificadoVencido()
    {
        CenarioEventos c(*m_sefaz);
        // Adds a second certificate to the store. Writing 1 in place of the 0 set by the
        // environment then selects the expired one.
        c.amb.certificados.add("vencido.pfx");
        QFile def(c.amb.programa.file("DefCertificado.res"));
        QVERIFY(def.open(QIODevice::WriteOnly | QIODevice::Truncate));
        def.write("1\r\n");
        // Closing flushes the new choice to disk before the letter is signed.
        def.close();
        const qsizetype antes = m_sefaz->exchanges().size();
        const ResultadoEvento r = CartaCorrecao(c.banco.tr, 501, Correcao, c.pastaArquivos());
        QVERIFY(!r.registrado);
        QVERIFY(
            c.amb.dialogos.d.texts().contains("Erro ao Assinar Carta de Correção...\rVerifique e tente novamente..."));
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        QCOMPARE(c.contar("EVENTO_NFE"), 0);
        // The counter is untouched because signing fails before a batch number is taken.
        QCOMPARE(c.valor("select COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1"), "4");
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The include below brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestEventos)
#include "tst_eventos.moc"
