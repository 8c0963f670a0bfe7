// Number voiding end to end against the local double and a real database.
#include "CenarioEventos.h"

#include "messages/Mensagens.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/inutilizacao/Inutilizacao.h"

#include <QtTest>

// Drives InutilizacaoNFE from a filled-in request through to the database row, the files on disk,
// the dialogs shown and the returned result. One SefazDouble answers for the whole class, while
// the tests that transmit build their own CenarioEventos for database, clock, dialogs and files
// folder. An answer other than the default is queued on the double before the call, and the
// double's log of exchanges is read after it. That log outlives a single test, so a test that
// counts exchanges takes the count beforehand. The memo argument tells the two routes apart: the
// direct one fills it, the file to file one leaves it empty.
Q_DECLARE_METATYPE(PedidoInutilizacao)

namespace {

// 49 characters, inside the 15 to 255 that the refusals quote, so requests built by pedido() pass
// that check unless a test replaces the text.
const QString Justificativa = "Numeracao pulada por falha do sistema de emissao.";

// Builds a request that gets past the checks listed in recusas_data(), so a row there has to spoil
// just one thing to reach its message. The CNPJ is punctuated and the series and numbers unpadded,
// while the identifier needs 14 bare digits, 3 and 9 digits: the code under test has to normalise
// them.
PedidoInutilizacao pedido(int uf, const QString &inicial, const QString &final_)
{
    // The year 26, the CNPJ, the model and the series set here are repeated inside the literal
    // identifier in registrada(); change them together.
    PedidoInutilizacao p;
    p.cnpj = "12.345.678/0001-95";
    p.serie = "1";
    p.modelo = "55";
    p.ano = "26";
    p.numeroInicial = inicial;
    p.numeroFinal = final_;
    p.servico = "INUTILIZAR";
    p.justificativa = Justificativa;
    p.versao = "4.00";
    p.uf = uf;
    return p;
}

// Invoices 10 to 13 of issuer 1 and their namesakes elsewhere: another
// issuer, another series, another model.
const char *Notas =
    "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, COD_UF) values (2, 'Outra', "
    "'98.765.432/0001-98', 35);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(610, 1, '55', '1', '10', '12.345.678/0001-95', 0);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(612, 1, '55', '001', '12', '12345678000195', -1);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(613, 1, '55', '1', '13', '12.345.678/0001-95', 0);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(620, 2, '55', '1', '11', '98.765.432/0001-98', 0);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(630, 1, '55', '2', '11', '12.345.678/0001-95', 0);"
    "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CNPJ_EMITENTE, STATUS) values "
    "(640, 1, '65', '1', '11', '12.345.678/0001-95', 0);";

} // namespace

// QtTest runs the private slots as tests, and a slot named with the suffix _data supplies the rows
// for its namesake. The double is the only state the tests share.
class TestInutilizacao : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        // A failure here makes QtTest skip the test functions, so none of them runs against a
        // double that did not start.
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // Registered (102), file to file (43) and the direct way (35): the row,
    // and STATUS 2 on that issuer's model-55 series-1 invoices 10 to 12 only.
    void registrada_data()
    {
        // QFETCH in registrada() looks the columns up by these names and types, so a renamed or
        // retyped column must change there too.
        QTest::addColumn<int>("uf");
        QTest::addColumn<bool>("direto");
        QTest::addColumn<bool>("detalhado");
        QTest::addColumn<QString>("estilo"); // of the double's answer
        // An empty style queues nothing, which leaves the double to give its default answer.
        QTest::newRow("43 file to file") << 43 << false << false << "";
        QTest::newRow("35 direct") << 35 << true << false << "";
        QTest::newRow("43 detailed reply") << 43 << false << true << "";
        QTest::newRow("52 direct, detailed reply") << 52 << true << true << "";
        // Declaration and attributes quoted with apostrophes: read as XML
        // before anything is folded, so the voiding is stored all the same.
        QTest::newRow("43 file to file, apostrophes") << 43 << false << false << "apostrophes";
        QTest::newRow("35 direct, apostrophes") << 35 << true << false << "apostrophes";
        QTest::newRow("35 direct, detailed reply, apostrophes") << 35 << true << true << "apostrophes";
        QTest::newRow("52 direct, detailed reply, apostrophes") << 52 << true << true << "apostrophes";
    }
    void registrada()
    {
        QFETCH(int, uf);
        QFETCH(bool, direto);
        QFETCH(bool, detalhado);
        QFETCH(QString, estilo);
        CenarioEventos c(*m_sefaz);
        // Loaded before the call, since the voiding changes the STATUS of invoices already in
        // PEDIDOS.
        c.sql(Notas);
        if (detalhado)
            c.configurar("NFe", "RetornoDetalhado", "1");
        if (!estilo.isEmpty())
            m_sefaz->queue("NFeInutilizacao4", QJsonObject{{"style", estilo}});
        // Earlier rows and tests have left their exchanges in the same log. Taking the size now
        // lets mid(antes) below keep this call's alone.
        const qsizetype antes = m_sefaz->exchanges().size();
        QString memo;
        // The memo is passed on both routes, so finding it empty later shows that the route left
        // it alone, not that it had nowhere to write.
        const ResultadoInutilizacao r = InutilizacaoNFE(c.banco.tr, pedido(uf, "10", "12"), c.pastaArquivos(), &memo);
        QVERIFY2(r.registrada, qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        QVERIFY2(c.amb.dialogos.d.shown().empty(), qPrintable(c.amb.dialogos.d.texts().join(" | ")));
        // Saved ahead of the detailed checks: a failing QCOMPARE returns from the function at
        // once, and the files would then not be kept for inspection.
        c.guardarArtefatos(QString("tst_inutilizacao/registrada/") + QTest::currentDataTag());

        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(antes);
        // Exactly one request per voiding. It also guards the trocas[0] reads below, which need a
        // non-empty list.
        QCOMPARE(trocas.size(), 1);
        QCOMPARE(trocas[0]["service"].toString(), "NFeInutilizacao4");
        QCOMPARE(trocas[0]["errors"].toArray(), QJsonArray());
        QCOMPARE(trocas[0]["outcome"].toString(), "retInutNFe 102");
        // The double's schema verdict is compared only when a shared directory is available; the
        // other checks run regardless.
        if (!sharedDir().isEmpty())
            QCOMPARE(trocas[0]["schema"].toString(), "valid");
        QVERIFY(trocas[0]["signatures"].toArray()[0].toObject()["valid"].toBool());

        // The request as signed: its schema and an independent signature check.
        const QString id = "ID" + QString::number(uf) + "261234567800019555001000000010000000012";
        // Its files are marked with its identifier and environment.
        const QString marca = "_" + id.mid(2) + "_homologacao";
        // For state 43 the identifier is ID, 43, year 26, CNPJ 12345678000195, model 55, series
        // 001, then 000000010 and 000000012. mid(2) drops the letters ID, so the file name ends in
        // _43261234567800019555001000000010000000012_homologacao.xml.
        const QString enviado =
            c.pastaMes("Inutilizacao/2. Assinadas_ATransmitir/Inut_NF_10_12_" + c.amb.hoje() + marca + ".xml");
        const QByteArray texto = readAll(enviado);
        // The signed file opens directly with the root element, with no XML declaration or byte
        // order mark in front.
        QVERIFY(texto.startsWith("<inutNFe"));
        QVERIFY(texto.contains("<infInut Id=\"" + id.toUtf8() + "\">"));
        if (!sharedPath("schemas/PL_009p_NT2024_003_v1.03/inutNFe_v4.00.xsd").isEmpty())
            QCOMPARE(schemaErrors(texto, sharedPath("schemas/PL_009p_NT2024_003_v1.03/inutNFe_v4.00.xsd")),
                     QStringList());
        // The signature is checked on the copy in "1. Assinar", whose name ends in an extra
        // underscore, and not on the copy in "2. Assinadas_ATransmitir" read above.
        const Xmlsec1Check v =
            xmlsec1Verify(c.pastaMes("Inutilizacao/1. Assinar/Inut_NF_10_12_" + c.amb.hoje() + marca + "_.xml"));
        QVERIFY2(v.ok, qPrintable(v.output));

        // The row and the invoices.
        QCOMPARE(c.contar("INUTILIZACAO_NF"), 1);
        // The selects from here on have no where clause; they rely on the count of one row just
        // checked. The returned code must be that row's key.
        QCOMPARE(c.valor("select COD_INUTILIZACAO_NF from INUTILIZACAO_NF"), QString::number(r.codInutilizacao));
        QCOMPARE(c.valor("select STATUS from INUTILIZACAO_NF"), "102");
        QCOMPARE(c.valor("select ID from INUTILIZACAO_NF"), id);
        // Environment 2 in the row goes with the _homologacao mark in the file names.
        QCOMPARE(c.valor("select TP_AMB from INUTILIZACAO_NF"), "2");
        QVERIFY(!c.valor("select NUM_PROT_NF from INUTILIZACAO_NF").isEmpty());
        // Only the shape dd/dd/dddd dd:dd:dd is checked, not the moment itself.
        QVERIFY(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(c.valor("select DATAHORA_INUT from INUTILIZACAO_NF"))
                    .hasMatch());
        // Taken from the scenario's clock, not the system's. March 2026 would give 032026, the
        // name of the month folder.
        const QString mes = c.amb.relogio.now().toString("MMyyyy");
        // The row holds a path that starts at the month folder, with a leading backslash and
        // backslashes throughout, although the test opens the same file through forward slashes.
        QCOMPARE(c.valor("select XML_RETORNO from INUTILIZACAO_NF"),
                 "\\" + mes + "\\Inutilizacao\\3. Retorno\\Retorno_Inut_NF_10_12_" + c.amb.hoje() + marca + "_.xml");
        // This is the file read above as enviado, so the row leads back to the exact request that
        // was checked.
        QCOMPARE(c.valor("select XML_ASSINADAS from INUTILIZACAO_NF"),
                 "\\" + mes + "\\Inutilizacao\\2. Assinadas_ATransmitir\\Inut_NF_10_12_" + c.amb.hoje() + marca +
                     ".xml");
        // The range 10 to 12 spans three numbers, but this issuer has only 10 and 12 in model 55,
        // series 1. The number missing in between is no obstacle.
        QCOMPARE(r.notasInutilizadas, 2);
        // 612 changes although its series is written 001, its CNPJ has no punctuation and its
        // STATUS was -1. 613 is number 13, just past the range. 620, 630 and 640 all carry number
        // 11 but differ in issuer, series or model. 501 does not come from Notas and must keep its
        // own STATUS.
        for (const auto &[cod, status] : std::initializer_list<std::pair<int, const char *>>{
                 {610, "2"}, {612, "2"}, {613, "0"}, {620, "0"}, {630, "0"}, {640, "0"}, {501, "1"}})
            QCOMPARE(c.valor(QString("select STATUS from PEDIDOS where COD_PEDIDOS = %1").arg(cod)), status);
        QCOMPARE(r.painel.rotulo, "Inutilização realizada com sucesso.");
        QVERIFY(r.painel.verde);

        // The direct way shows the folded answer in the memo and writes it on one line.
        const QByteArray resposta =
            readAll(c.pastaMes("Inutilizacao/3. Retorno/Retorno_Inut_NF_10_12_" + c.amb.hoje() + marca + "_.xml"));
        if (direto) {
            // The answer alone, folded text by text, behind the declaration.
            QVERIFY2(memo.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><retInutNFe "
                                     "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut"),
                     qPrintable(memo));
            QVERIFY(!memo.contains('\n'));
            // The reply file is the memo plus one line ending, byte for byte, so a change to the
            // folding has to reach both.
            QCOMPARE(resposta, memo.toUtf8() + "\r\n");
            // Folding must leave a document that still parses: the saved file is opened again and
            // its status read from the tree.
            QCOMPARE(AbrirDocumentoRetInutNFe(
                         c.pastaMes("Inutilizacao/3. Retorno/Retorno_Inut_NF_10_12_" + c.amb.hoje() + marca + "_.xml"))
                         ->Get_infInut()
                         ->Get_cStat(),
                     "102");
        } else {
            QVERIFY(memo.isEmpty());
            // File to file, the reply is saved with a UTF-8 byte order mark, which the direct
            // route's file does not have.
            QVERIFY(resposta.startsWith("\xEF\xBB\xBF"));
        }
    }

    void rejeitada()
    {
        CenarioEventos c(*m_sefaz);
        c.sql(Notas);
        // Queued before the call, so the double answers this request with the rejection in place
        // of its default 102.
        m_sefaz->queue("NFeInutilizacao4",
                       QJsonObject{{"cStat", "563"}, {"xMotivo", "Rejeicao: Ja existe pedido de inutilizacao"}});
        // No memo is passed here: the argument is optional.
        const ResultadoInutilizacao r = InutilizacaoNFE(c.banco.tr, pedido(43, "10", "12"), c.pastaArquivos());
        QVERIFY(!r.registrada);
        QVERIFY(r.painel.mostrar);
        QCOMPARE(r.painel.rotulo, "Rejeição:");
        // The panel line is built as cStat, a colon and xMotivo, with the authority's text
        // unaltered.
        QCOMPARE(r.painel.linhas, QStringList{"563: Rejeicao: Ja existe pedido de inutilizacao"});
        QCOMPARE(c.contar("INUTILIZACAO_NF"), 0);
        // Notas starts its invoices at 0 or -1, so a single 2 would mean that a refused voiding
        // had touched them.
        QCOMPARE(c.valor("select count(*) from PEDIDOS where STATUS = 2"), "0");
        c.guardarArtefatos("tst_inutilizacao/rejeitada");
    }

    // The direct way's failures show their box and store nothing.
    void falhaDireta()
    {
        CenarioEventos c(*m_sefaz);
        // The failure is one of transport: no voiding answer comes back to be read, unlike in
        // rejeitada().
        m_sefaz->queue("NFeInutilizacao4", QJsonObject{{"transport", "http404"}});
        QString memo;
        // State 35 takes the direct route, which is why the error also lands in the memo.
        const ResultadoInutilizacao r = InutilizacaoNFE(c.banco.tr, pedido(35, "10", "12"), c.pastaArquivos(), &memo);
        QVERIFY(!r.registrada);
        QVERIFY(memo.startsWith("-1 ERRO: Exception disparada durante transmissao. Mensagem: "));
        const QStringList t = c.amb.dialogos.d.texts();
        // Two boxes, in order: the transmission step reports the cause, then the voiding step
        // reports that it failed. The size is checked first because both are indexed below.
        QCOMPARE(t.size(), 2);
        // Only the start and the end are compared; the cause in between is left free. The parts of
        // the box are separated by a bare carriage return.
        QVERIFY2(t[0].startsWith("-1 - Erro durante a transmissão\rCausa: ") &&
                     t[0].endsWith("\rVerifique e tente novamente..."),
                 qPrintable(t[0]));
        QCOMPARE(t[1], "Erro Transmitir a inutilização...\rVerifique e tente novamente...");
        QCOMPARE(c.contar("INUTILIZACAO_NF"), 0);
    }

    void recusas_data()
    {
        // A column of this type needs the Q_DECLARE_METATYPE at the top of the file.
        QTest::addColumn<PedidoInutilizacao>("p");
        QTest::addColumn<QString>("mensagem");
        PedidoInutilizacao p = pedido(43, "10", "12");
        p.justificativa = "Catorze letra";
        QTest::newRow("justification of 14") << p
                                             << "O campo Justificativa deve conter no mínimo 15 dígitos e no "
                                                "máximo 255 dígitos.";
        // Rebuilt before each altered field; otherwise the previous row's bad value would stay in
        // p and its message could come up instead.
        p = pedido(43, "10", "12");
        // One character over the limit of 255.
        p.justificativa = QString(256, 'j');
        QTest::newRow("justification of 256") << p
                                              << "O campo Justificativa deve conter no mínimo 15 dígitos e no "
                                                 "máximo 255 dígitos.";
        p = pedido(43, "10", "12");
        p.ano = "2018";
        QTest::newRow("year 2018") << p << "O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).";
        // Both numbers are valid on their own, so only their order can be refused.
        QTest::newRow("last below first")
            << pedido(43, "12", "10") << "O Número Final não pode ser menor que o Número Inicial.";
        // 0 is below 10, so the order is right and the lower bound of 1 is what refuses it.
        QTest::newRow("number 0") << pedido(43, "0", "10")
                                  << "Os números inicial e final devem ser números de 1 a 999999999.";
        p = pedido(43, "10", "12");
        // Leaves 12 digits once the punctuation is taken out, two short of 14.
        p.cnpj = "12.345.678/0001";
        QTest::newRow("short CNPJ") << p << "O CNPJ do emitente deve conter 14 dígitos.";
        QTest::newRow("no state") << pedido(0, "10", "12") << "Escolha a UF do emitente.";
    }
    void recusas()
    {
        QFETCH(PedidoInutilizacao, p);
        QFETCH(QString, mensagem);
        CenarioEventos c(*m_sefaz);
        c.sql(Notas);
        const qsizetype antes = m_sefaz->exchanges().size();
        const ResultadoInutilizacao r = InutilizacaoNFE(c.banco.tr, p, c.pastaArquivos());
        QVERIFY(!r.registrada);
        // Comparing the whole list proves that one box appears and no second one follows it.
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{mensagem});
        // The refusal comes before anything is sent: the log has not grown.
        QCOMPARE(m_sefaz->exchanges().size(), antes);
        // Nor is the files folder created. This relies on CenarioEventos handing out the path
        // without making the directory.
        QVERIFY(!QFileInfo::exists(c.pastaArquivos()));
        QCOMPARE(c.contar("INUTILIZACAO_NF"), 0);
    }

    // Covers the two unusable folders, an empty path and the root, each of which must stop the
    // voiding. The dialogs are checked between the two calls because both add to the same
    // scenario.
    void semPastaDeArquivos()
    {
        CenarioEventos c(*m_sefaz);
        const ResultadoInutilizacao r = InutilizacaoNFE(c.banco.tr, pedido(43, "10", "12"), QString());
        QVERIFY(!r.registrada);
        QCOMPARE(c.amb.dialogos.d.texts().size(), 1);
        QVERIFY(c.amb.dialogos.d.texts()[0].startsWith("A pasta de arquivos da NF-e não está definida"));
        const ResultadoInutilizacao raiz = InutilizacaoNFE(c.banco.tr, pedido(43, "10", "12"), "/");
        QVERIFY(!raiz.registrada);
        // Had the root been accepted as a files folder, the month folder would have appeared
        // directly under it.
        QVERIFY(!QFileInfo::exists("/" + c.amb.relogio.now().toString("MMyyyy")));
    }

    // Calls IdInutilizacao alone, so it needs neither database nor double.
    void identificador()
    {
        PedidoInutilizacao p = pedido(35, "10", "12");
        p.ano = "18";
        // Already padded, while pedido() gives "1": both must come out as the same three digits
        // 001.
        p.serie = "001";
        QCOMPARE(IdInutilizacao(p), "ID351812345678000195550010000000100000000"
                                    "12");
        // 2 letters plus 2 for the state, 2 for the year, 14 for the CNPJ, 2 for the model, 3 for
        // the series and 9 for each number: 43.
        QCOMPARE(IdInutilizacao(p).size(), 43);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestInutilizacao)
#include "tst_inutilizacao.moc"
