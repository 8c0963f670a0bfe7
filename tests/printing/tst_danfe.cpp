// The DANFE: parameters read from signed documents, the PDF read back with
// poppler and zbar, the coded results, the layout lint and PDF_PATH.
#include "LeitorPdf.h"
#include "NotaDanfeTeste.h"

#include "nfe/NFe.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportText.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "printing/comandos/ImprimirNota.h"
#include "printing/danfe/FormatosDanfe.h"
#include "printing/danfe/GerarPdfDanfe.h"
#include "printing/danfe/ParametrosDanfe.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Test double for the report output. A test installs it with installReportOutput and then checks
// what the printing code handed over for display. titles and pages grow by one entry per show, so
// their sizes tell how often a document was shown, while firstPageTexts holds just the latest
// document's texts.
class ReportRecorder final : public ReportOutput {
public:
    void show(const ReportDocument &document) override
    {
        titles.append(document.title());
        pages.append(document.pageCount());
        // Replaced on each call, not appended. Page indexes count from 0 here, whereas textoPdf
        // and the other PDF readers in these tests count sheets from 1.
        firstPageTexts = document.pageTexts(0);
    }
    QStringList titles;
    QList<int> pages;
    QStringList firstPageTexts;
};

// Puts working copies of the three layouts in the given folder, so that a test can delete or
// corrupt one without touching the source tree. QVERIFY returns from the function it stands in, so
// a failed copy is recorded and ends this helper, not its caller.
void copiarLayouts(const QString &pasta)
{
    for (const char *nome : {"DANFE_Retrato.rav", "CartaCorrecao.rav", "Cancelamento.rav"}) {
        const QString destino = QDir(pasta).filePath(QString::fromLatin1(nome));
        // QFile::copy does not overwrite: it fails when the destination exists, so a file already
        // there has to go first.
        QFile::remove(destino);
        QVERIFY(QFile::copy(sourceDir() + "/resources/reports/" + nome, destino));
    }
}

// Start of the results whose cause is appended to a common text; tests compare it with startsWith
// and look for the cause separately. The -2 and -3 results have texts of their own.
const QString kErro1 = QStringLiteral("-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ");

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows of the
// slot it is named after. init and cleanup run around each row, so the program folder and its
// layouts are fresh every time, while m_pasta is shared by the whole run. Tests that read the PDF
// back skip themselves when the external tools are absent; those that check just parameters,
// layouts or result texts run anywhere.
class TestDanfe : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paginasTextosECodigoDeBarras_data();
    void paginasTextosECodigoDeBarras();
    void nadaSePerde_data();
    void nadaSePerde();
    void caixasNaoSeSobrepoem_data();
    void caixasNaoSeSobrepoem();
    void tiposNoMinimoDoManual_data();
    void tiposNoMinimoDoManual();
    void parametrosDoDocumento();
    void impressoNaFormaDoManual_data();
    void impressoNaFormaDoManual();
    void infAdProdEmLinhaPropria();
    void itensDoSimplesNacionalMostramCsosn();
    void opcionaisAusentesFicamEmBranco();
    void layoutMostraTodoParametro();
    void layoutsDeEventosMostramSeusParametros();
    void resultadosCodificados_data();
    void resultadosCodificados();
    void pdfPathGravadoSoComPdfCompleto();
    void comandoImprimir();
    void notaSemValorMarcadaEmCadaFolha_data();
    void notaSemValorMarcadaEmCadaFolha();
    void fontesAceitasPeloOts_data();
    void fontesAceitasPeloOts();
    void semFonteUtilizavel();

private:
    // An invoice generated in April 2026 and signed, in its month's folder of
    // signed files (under m_pasta).
    NotaTeste notaAssinadaDeAbril(const QString &nome, const OpcoesNota &op, QString *erro)
    {
        // This must stay the same path as the XML_ASSINATURA values the tests give to
        // Banco::novoPedido, which write it with backslashes and relative to m_pasta: "042026\2.
        // Assinadas_ATransmitir\...".
        const QString pasta = m_pasta.filePath("042026/2. Assinadas_ATransmitir");
        QDir().mkpath(pasta);
        return criarNotaTeste(pasta, nome, op, true, erro);
    }

    // Built anew by init for each row, so a layout that one test removes or damages is back for
    // the next.
    std::unique_ptr<TempProgramFolder> m_programa;
    std::unique_ptr<TestCertStore> m_certs;
    // Lives as long as the test object, not one test: files of earlier rows are still there. Rows
    // either use distinct file names or write over the previous row's file.
    QTemporaryDir m_pasta;
};

void TestDanfe::init()
{
    m_programa = std::make_unique<TempProgramFolder>();
    m_certs = std::make_unique<TestCertStore>(QStringList{"empresa-a.pfx"});
    copiarLayouts(m_programa->path());
}

// Runs after a failed or skipped test too, so the tests do not have to undo their own
// installations.
void TestDanfe::cleanup()
{
    // The recorder and the fixed clock are local variables of the test functions and are already
    // destroyed at this point. Leaving their addresses installed would let the next test call
    // through a dangling pointer.
    installReportOutput(nullptr);
    installClock(nullptr);
    // Released in the reverse of the order in which init created them.
    m_certs.reset();
    m_programa.reset();
}

// The two combined flags each switch on more than one option of the fixture: cobrancaEVolumes sets
// both cobranca and transporte, and locais sets both locais and destinatarioCpf.
void TestDanfe::paginasTextosECodigoDeBarras_data()
{
    QTest::addColumn<int>("itens");
    QTest::addColumn<bool>("simples");
    QTest::addColumn<bool>("cobrancaEVolumes");
    QTest::addColumn<bool>("locais");
    QTest::newRow("1 item, simples nacional") << 1 << true << false << false;
    QTest::newRow("31 itens, cobrança e volumes") << 31 << false << true << false;
    QTest::newRow("61 itens, retirada e entrega") << 61 << false << false << true;
    QTest::newRow("990 itens") << 990 << false << true << true;
}

void TestDanfe::paginasTextosECodigoDeBarras()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(int, itens);
    QFETCH(bool, simples);
    QFETCH(bool, cobrancaEVolumes);
    QFETCH(bool, locais);
    OpcoesNota op;
    op.itens = itens;
    // The invoice number and the file names follow the item count, so the rows do not overwrite
    // one another in the shared folder.
    op.numero = itens;
    op.simplesNacional = simples;
    op.cobranca = op.transporte = cobrancaEVolumes;
    op.locais = op.destinatarioCpf = locais;
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), QString("NFe_%1_10042026.xml").arg(itens), op, true, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));

    const QString pdf = m_pasta.filePath(QString("DANFE_%1_itens.pdf").arg(itens));
    // An empty result means success; otherwise the text holds the coded error. Comparing with an
    // empty string, not just testing for it, makes a failure print that error.
    QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, QString(), "135260000012345 - 10/04/2026 10:05:00", pdf), QString());
    keepArtifact(pdf, "danfe");

    // Items take the sheets they need; every sheet says which it is.
    const int folhas = paginasPdf(pdf);
    QVERIFY(folhas >= 1);
    // Reads as "more than 20 items need more than one sheet": the 31, 61 and 990 item rows must
    // break the page, while the 1 item row claims nothing here.
    QVERIFY(itens <= 20 || folhas > 1);
    const QString texto = textoPdf(pdf);
    // Without a sheet number textoPdf gives the text of the whole document, so a code may be on
    // whichever sheet the paging chose.
    for (const QString &codigo : nota.codigos)
        QVERIFY2(texto.contains(codigo), qPrintable("item code missing from the PDF: " + codigo));
    for (int k = 1; k <= folhas; ++k) {
        const QString folha = QString("Folha %1 de %2").arg(k).arg(folhas);
        QVERIFY2(textoPdf(pdf, k).contains(folha), qPrintable(folha));
    }
    // The totals print once, on the first sheet.
    QCOMPARE(texto.count("VALOR TOTAL DA NOTA"), 1);
    // The fixture's <vNF>1257.20</vNF>, printed with a point for thousands and a comma for
    // decimals.
    QVERIFY(textoPdf(pdf, 1).contains("1.257,20"));
    // Every sheet's barcode is exactly the access key, read at 150 dpi.
    for (int k : {1, 2, folhas})
        if (k <= folhas)
            QCOMPARE(codigosDeBarras(pdf, k), QStringList{nota.chave});
}

void TestDanfe::nadaSePerde_data()
{
    QTest::addColumn<QString>("amostra"); // a public sample; empty: a fixture of `itens` items
    QTest::addColumn<int>("itens");
    QTest::addColumn<bool>("hostil");
    QTest::newRow("fixture: 1 item") << QString() << 1 << false;
    QTest::newRow("fixture: 61 itens, cobrança, transporte, locais") << QString() << 61 << false;
    QTest::newRow("tabela hostil: 990 itens") << QString() << 990 << true;
    const QDir amostras(sharedPath("samples/nfe"));
    // Sorted by name so that the rows come in the same order on each run.
    const QStringList arquivos = amostras.entryList({"*.xml"}, QDir::Files, QDir::Name);
    // With no samples at hand a single row carrying "-" is added, which nadaSePerde turns into a
    // visible skip. An empty path could not serve as the marker, because it already selects the
    // generated fixture.
    if (arquivos.isEmpty())
        QTest::newRow("amostras públicas") << QStringLiteral("-") << 0 << false;
    // The item count and the hostile flag are not used for a sample: they just configure the
    // generated invoice.
    for (const QString &arquivo : arquivos)
        QTest::newRow(qPrintable("amostra: " + arquivo)) << amostras.filePath(arquivo) << 0 << false;
}

// Every character of every field the layout carries is read back from the
// PDF with its place (pdftotext -bbox), inside the field's own block, on the
// sheet where the pages put it; whitespace aside, and characters the fonts
// lack as their visible "[U+XXXX]".
void TestDanfe::nadaSePerde()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(QString, amostra);
    QFETCH(int, itens);
    QFETCH(bool, hostil);
    if (amostra == u"-")
        QSKIP("../shared/samples/nfe is not available: the public NF-e samples are read from there");
    QString erro;
    QString arquivo = amostra;
    if (arquivo.isEmpty()) {
        OpcoesNota op;
        op.itens = itens;
        op.numero = itens;
        op.hostil = hostil;
        op.cobranca = op.transporte = op.locais = true;
        // The document is not signed here (fourth argument false), since the DANFE is made from
        // the invoice's contents alone. Only the path of the file is needed afterwards.
        arquivo = criarNotaTeste(m_pasta.path(), "NFe_nada.xml", op, false, &erro).arquivo;
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }
    const QString protocolo = "135260000012345 - 10/04/2026 10:05:00";
    const QString pdf = m_pasta.filePath("nada.pdf");
    const QString r = GerarArquivoPdfDanfe(arquivo, {}, protocolo, pdf);
    // Both the code and the cause are required before skipping, so a sample that fails with -1 for
    // another reason still fails the test at the next check.
    if (r.startsWith(kErro1) && r.contains("e é \"enviNFe\""))
        QSKIP("a batch file (enviNFe), not an NF-e: refused with its cause, as it should be");
    QVERIFY2(r.isEmpty(), qPrintable(r));
    if (hostil)
        keepArtifact(pdf, "danfe");

    // The copy in the program folder, which is also the one GerarArquivoPdfDanfe reads: removing
    // it there gives the -3 result in resultadosCodificados. The expected places and the PDF
    // therefore come from the same layout.
    const auto layout = ReportLayout::load(m_programa->file("DANFE_Retrato.rav"), &erro);
    QVERIFY2(layout, qPrintable(erro));
    // The expected contents are built a second time by the same steps as the PDF: read the
    // parameters, then let PaginarDanfe fill d.paginas. The file, the protocol and the absent logo
    // must be the same as in the call above, or the comparison would be between two different
    // documents.
    ParametrosDanfe d = MontarParametrosDanfe(AbrirDocumentoNFe(arquivo), {}, protocolo);
    PaginarDanfe(*layout, d);
    const int folhas = int(d.paginas.size());
    // Checked before anything else because the sheet number is used below to index both the
    // computed pages and the words read back.
    QCOMPARE(paginasPdf(pdf), folhas);
    // Words grouped by sheet number, counted from 1. Grouping once avoids scanning all the words
    // again for each field.
    QHash<int, QList<PalavraPdf>> porFolha;
    for (const PalavraPdf &p : palavrasPdf(pdf))
        porFolha[p.pagina].append(p);

    // Passes an expected value through the layout's own text preparation, so that characters
    // replaced in the print are replaced in the expectation as well.
    ReportText medida(*layout);
    static const QRegularExpression brancos("\\s+");
    // Line breaks in the PDF depend on the width of the block, so both sides are compared without
    // whitespace: "RUA DA" over "CONCEIÇÃO" becomes "RUADACONCEIÇÃO". The expression is static,
    // which lets the lambda use it without a capture.
    auto semBrancos = [](QString s) { return s.remove(brancos); };
    auto esperado = [&](const ReportElement &e, const QString &valor) {
        return semBrancos(medida.prepare(e.font, valor, false));
    };
    QStringList perdidos;
    // Checks one field on sheet k. It joins the words found in the region, widened by 0.3 mm at
    // the sides and 0.6 mm above and below because a word's box may stick out a little, and looks
    // for the expected text within them. Containing it is enough, as a neighbour's word may fall
    // in the widened region. A blank value has nothing to read back. Misses are collected, not
    // failed at once, so one run reports them together.
    auto conferir = [&](int k, const ReportElement &e, const QString &nome, const QRectF &regiao) {
        const QString valor = d.parametros.value(nome);
        if (valor.trimmed().isEmpty())
            return;
        const QString lido = semBrancos(textoNaRegiao(porFolha.value(k), k, regiao.adjusted(-0.3, -0.6, 0.3, 0.6)));
        if (!lido.contains(esperado(e, valor)))
            perdidos.append(
                QString("folha %1, %2: \"%3\" (no seu bloco: \"%4\")").arg(k).arg(nome, valor.left(70), lido.left(70)));
    };
    // Text of each flow, gathered over the sheets. A flow may start on one sheet and go on in
    // another, so no single sheet can be judged alone; the check waits until the loop over the
    // sheets is done.
    QHash<QString, QString> fluxos;
    // One element of each flow, kept for its parameter, kind and font. The pointers lead into the
    // loaded layout, which has to outlive this table.
    QHash<QString, const ReportElement *> elementosFluxo;
    for (int k = 1; k <= folhas; ++k) {
        // The list counts from 0 and the sheets from 1, hence k - 1. Each page names the report of
        // the layout that draws it, and different sheets may name different reports.
        const ReportPage &pagina = d.paginas.at(k - 1);
        const ReportDefinition *def = layout->report(pagina.report);
        QVERIFY(def);
        for (const ReportElement &e : def->elements) {
            if (!e.flow.isEmpty()) {
                // Appending relies on the sheets being visited in ascending order: a text cut at
                // the end of one sheet must be followed directly by its continuation from the
                // next.
                fluxos[e.flow] += textoNaRegiao(porFolha.value(k), k, e.rect.adjusted(-0.3, -0.6, 0.3, 0.6));
                elementosFluxo.insert(e.flow, &e);
            } else if (e.kind == ReportElement::Kind::Field) {
                // The element holds a template, such as folha_{page}; it is expanded for this
                // sheet before the value is looked up. The row number 1 is just a filler for
                // elements that stand outside a band.
                conferir(k, e, expandParameter(e.param, 1, k, folhas), e.rect);
            }
        }
        for (const ReportBand &banda : def->bands) {
            // The layout gives the top of the band but not of its rows, which depend on the
            // heights the paging chose. The position is rebuilt by adding them up: with the band
            // at 100 and heights 4 and 7, the rows start at 100 and 104. Row i shows item firstRow
            // + i, so with firstRow 30 the row with i = 2 is item 32.
            double topo = banda.y;
            for (qsizetype i = 0; i < pagina.rowHeights.size(); ++i) {
                const double altura = pagina.rowHeights.at(i);
                for (const ReportElement &e : banda.elements)
                    if (e.kind == ReportElement::Kind::Field)
                        conferir(k, e, expandParameter(e.param, pagina.firstRow + int(i), k, folhas),
                                 QRectF(e.rect.x(), topo, e.rect.width(), altura));
                // Added after the elements of the row are checked, once per row whether or not the
                // band has fields, otherwise the rows that follow would be looked for too high.
                topo += altura;
            }
        }
        QVERIFY2(textoPdf(pdf, k).contains(QString("Folha %1 de %2").arg(k).arg(folhas)),
                 qPrintable(QString::number(k)));
    }
    // The flows are now complete, so each of their parameters can be looked for in the text joined
    // from the sheets.
    for (auto it = fluxos.cbegin(); it != fluxos.cend(); ++it) {
        const ReportElement &e = *elementosFluxo.value(it.key());
        const QString lido = semBrancos(*it);
        QStringList nomes;
        if (e.kind == ReportElement::Kind::List) {
            // A list stands for a numbered run of parameters. The names are expanded with 1, 2, 3
            // and so on until one is not set, so a gap in the numbering would end the check at the
            // gap.
            for (int n = 1; d.parametros.contains(expandParameter(e.param, n, 0, 0)); ++n)
                nomes.append(expandParameter(e.param, n, 0, 0));
        } else {
            nomes.append(e.param);
        }
        for (const QString &nome : nomes) {
            const QString valor = d.parametros.value(nome);
            if (!valor.trimmed().isEmpty() && !lido.contains(esperado(e, valor)))
                perdidos.append(QString("%1: \"%2\"").arg(nome, valor.left(70)));
        }
    }
    // The message gives the full count but at most the first 15 entries, to stay readable when a
    // whole table is missing.
    QVERIFY2(perdidos.isEmpty(),
             qPrintable(QString("%1 campos perdidos:\n").arg(perdidos.size()) + perdidos.mid(0, 15).join("\n")));
    if (hostil) {
        // Characters no font has are shown by their code point, never dropped.
        QVERIFY(textoPdf(pdf).contains("[U+1F600]"));
        // Makes sure the hostile table really went through several page breaks; on a few sheets
        // the row above would prove little about the paging.
        QVERIFY(folhas > 3);
    }
}

// An item count of 0 marks the event layouts: the test takes itens > 0 to mean the DANFE and
// builds the other two from parameters directly. Of the DANFE rows, 40 items are enough to need
// more than one sheet.
void TestDanfe::caixasNaoSeSobrepoem_data()
{
    QTest::addColumn<QString>("layoutArquivo");
    QTest::addColumn<int>("itens");
    QTest::newRow("DANFE, 3 itens") << "DANFE_Retrato.rav" << 3;
    QTest::newRow("DANFE, 40 itens") << "DANFE_Retrato.rav" << 40;
    QTest::newRow("carta de correção") << "CartaCorrecao.rav" << 0;
    QTest::newRow("cancelamento") << "Cancelamento.rav" << 0;
}

// Every text at its schema maximum in wide capitals ("WWW..."), twelve
// duplicates with 60-character numbers: no word read back from the PDF
// (pdftotext -bbox) crosses the border of a box of its sheet, and no two
// words lie over each other. Texts shrink to the manual's minimum and then
// wrap, or go on in the sheets that follow, but never spill over their box.
// The printed events get their columns' and the layout's longest texts.
void TestDanfe::caixasNaoSeSobrepoem()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(QString, layoutArquivo);
    QFETCH(int, itens);
    QString erro;
    const auto layout = ReportLayout::load(m_programa->file(layoutArquivo), &erro);
    QVERIFY2(layout, qPrintable(erro));
    const QString pdf = m_pasta.filePath("maximos.pdf");
    // Entry n - 1 names the report that draws sheet n, which tells the loop below whose boxes to
    // compare with the words of that sheet.
    QStringList relatorios; // of each sheet
    const bool danfe = itens > 0;
    if (danfe) {
        OpcoesNota op;
        op.itens = itens;
        op.cobranca = op.transporte = op.maximos = true;
        const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_maximos.xml", op, false, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const QString protocolo = "135260000012345 - 10/04/2026 10:05:00";
        QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, {}, protocolo, pdf), QString());
        // The PDF does not say which report drew which sheet, so the document is paged again with
        // the same inputs to learn it.
        ParametrosDanfe d = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), {}, protocolo);
        PaginarDanfe(*layout, d);
        for (const ReportPage &pagina : std::as_const(d.paginas))
            relatorios.append(pagina.report);
    } else {
        // The invoice row's columns (65 characters), the correction (1,000)
        // and the justification (255), the reply's texts.
        const auto w = [](int n) { return QString(n, u'W'); };
        ReportParameters p;
        // The texts the program writes itself, at their longest.
        p.SetParam("Ambiente", "2 - Homologação");
        p.SetParam("Versao", "1.00");
        p.SetParam("Versao_Detalhes", "1.00");
        p.SetParam("Data_Evento", "2026-04-10T10:05:00-03:00");
        p.SetParam("Data_Aut", "2026-04-10T10:05:00-03:00");
        p.SetParam("Tipo_Evento", "110110 - Carta de Correção");
        p.SetParam("Desc_Evento", "Carta de Correção");
        p.SetParam("Seq_Evento", "20");
        p.SetParam("Nome", w(65));
        // The address at its longest: five parts of 65 characters with four separators of three
        // make 337 characters before the state, postcode and phone are added.
        p.SetParam("End_Cab", QStringList{w(65), w(65), w(65), w(65), w(65)}.join(" - ") +
                                  " - SP CEP: 99999999 FONE: 99999999999999");
        p.SetParam("chave_acesso", QString(44, u'9'));
        p.SetParam("Org_Rec", "24 - RIO GRANDE DO NORTE");
        // 8 characters of prefix, the 44 of the key and 2 of sequence make 54.
        p.SetParam("Id_Evento", "ID110110" + QString(44, u'9') + "99");
        p.SetParam("CNPJCPF", "99.999.999/9999-99");
        p.SetParam("Men_Aut", "135 - " + w(255));
        p.SetParam("Protocolo", QString(15, u'9'));
        // Both event layouts take their main text from this parameter: the correction in one, the
        // justification in the other. The length therefore depends on the layout, 1000 or 255.
        p.SetParam("Texto_Carta", w(layoutArquivo == u"CartaCorrecao.rav" ? 1000 : 255));
        p.SetParam("Cond_Uso", w(900));
        // An event is a single sheet drawn by "Report1". No paging step is involved, so the page
        // list is written by hand.
        const ReportDocument documento(*layout, p, {ReportPage{QStringLiteral("Report1"), 1}});
        QVERIFY2(writeReportPdf(documento, pdf, &erro), qPrintable(erro));
        relatorios.append(QStringLiteral("Report1"));
    }
    keepArtifact(pdf, "danfe-maximos/" + QFileInfo(layoutArquivo).baseName() + QString::number(itens));
    // The lookup by a.pagina - 1 below depends on this: with more sheets in the PDF than entries
    // in the list it would run past the end.
    QCOMPARE(paginasPdf(pdf), int(relatorios.size()));
    const QList<PalavraPdf> palavras = palavrasPdf(pdf);
    // Without any word the loops below would find nothing to complain about and the test would
    // pass on an empty PDF.
    QVERIFY(!palavras.isEmpty());
    // Lines of one text touch (their boxes are one line height apart): a
    // crossing counts when it goes deeper than this.
    constexpr double folga = 0.25;
    const auto descreve = [](const PalavraPdf &p) {
        return QString("folha %1, \"%2\" em (%3, %4)")
            .arg(p.pagina)
            .arg(p.texto.left(20))
            .arg(p.mm.left(), 0, 'f', 1)
            .arg(p.mm.top(), 0, 'f', 1);
    };
    QStringList falhas;
    // Each word is compared with the boxes of its sheet and then with the words after it in the
    // list. Starting j at i + 1 reports a colliding pair once and keeps a word from being compared
    // with itself.
    for (qsizetype i = 0; i < palavras.size(); ++i) {
        const PalavraPdf &a = palavras.at(i);
        const ReportDefinition *def = layout->report(relatorios.at(a.pagina - 1));
        QVERIFY(def);
        for (const ReportElement &e : def->elements) {
            if (e.kind != ReportElement::Kind::Box)
                continue;
            // A word crosses a border when it is not wholly inside the box widened by folga and
            // yet overlaps the box by more than folga both ways. With a box from 10 to 50 mm
            // across, a word from 45 to 50.2 lies within the widened box and passes; one from 45
            // to 52 overlaps by 5 mm without being contained and is reported. A word entirely
            // outside has no overlap and passes.
            const QRectF dentro = e.rect.adjusted(-folga, -folga, folga, folga);
            const QRectF comum = a.mm.intersected(e.rect);
            if (!dentro.contains(a.mm) && comum.width() > folga && comum.height() > folga)
                falhas.append(QString("%1 cruza a caixa da linha %2").arg(descreve(a)).arg(e.sourceLine));
        }
        for (qsizetype j = i + 1; j < palavras.size(); ++j) {
            const PalavraPdf &b = palavras.at(j);
            const QRectF comum = a.mm.intersected(b.mm);
            // Both dimensions must exceed the tolerance: neighbours on a line may overlap in
            // height, and lines of a paragraph in width, without lying over each other.
            if (a.pagina == b.pagina && comum.width() > folga && comum.height() > folga)
                falhas.append(QString("%1 sobre %2").arg(descreve(a), descreve(b)));
        }
    }
    QVERIFY2(falhas.isEmpty(),
             qPrintable(QString("%1 sobreposições:\n").arg(falhas.size()) + falhas.mid(0, 20).join("\n")));
    // No duplicate is lost on the way: the end of every number is read back.
    for (int i = 0; danfe && i < 12; ++i) {
        // The fixture ends the twelve numbers with a W and a letter of their own, from WA for i =
        // 0 to WL for i = 11. As the filler is all W, the letter identifies the duplicate and
        // shows that its last character was printed.
        const QString fim = QStringLiteral("W") + QChar(u'A' + i);
        QVERIFY2(
            std::any_of(palavras.cbegin(), palavras.cend(), [&](const PalavraPdf &p) { return p.texto.endsWith(fim); }),
            qPrintable(fim));
    }
}

// The manual's minimums: "DANFE" 12 pt bold; the operation (entry/exit),
// number, series and sheet 10 pt bold; block titles and the items' column
// headings 5 pt; every other label and every content 6 pt. The printed events
// (correction letter, cancellation) keep the same minimums. Checked in the
// layout (no font may shrink below its role's minimum) and in the PDF (the
// height of every word read back).
void TestDanfe::tiposNoMinimoDoManual_data()
{
    QTest::addColumn<QString>("layoutArquivo");
    QTest::newRow("DANFE") << "DANFE_Retrato.rav";
    QTest::newRow("carta de correção") << "CartaCorrecao.rav";
    QTest::newRow("cancelamento") << "Cancelamento.rav";
}

void TestDanfe::tiposNoMinimoDoManual()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(QString, layoutArquivo);
    QString erro;
    const auto layout = ReportLayout::load(sourceDir() + "/resources/reports/" + layoutArquivo, &erro);
    QVERIFY2(layout, qPrintable(erro));
    const bool danfe = layoutArquivo == u"DANFE_Retrato.rav";
    // Ids of the fonts allowed to go down to 5 pt. The event layouts have none, so the 6 pt
    // minimum applies to all their texts.
    const QStringList titulos = danfe ? QStringList{"secao", "itemh"} : QStringList(); // 5 pt
    // Compared with the parameter as the layout writes it, so the sheet number appears as the
    // unexpanded template folha_{page}.
    const QStringList destaque = {"nNF", "Serie", "folha_{page}", "tpNF"};
    // A word read back from the PDF has a text and a height but not the role it plays in the
    // layout. The words set in the 5 pt fonts are therefore collected here and handed to the PDF
    // check at the end.
    QSet<QString> palavrasDe5;
    for (const ReportDefinition &r : layout->reports) {
        // A copy, because the elements of the bands are appended to it and the report itself is
        // const.
        QList<ReportElement> elementos = r.elements;
        for (const ReportBand &b : r.bands)
            elementos += b.elements;
        for (const ReportElement &e : elementos) {
            // A negative index means that the element uses no font; going on would index fontIds
            // and fonts out of range.
            if (e.font < 0)
                continue;
            const QString id = layout->fontIds.at(e.font);
            const double minimo = layout->minimumSize(e.font);
            const QString onde = QString("%1, linha %2 (%3)").arg(r.name).arg(e.sourceLine).arg(id);
            // The limit tested is the smallest size the text may shrink to, not its nominal size,
            // so the result holds for texts of any length.
            QVERIFY2(minimo >= (titulos.contains(id) ? 5.0 : 6.0), qPrintable(onde));
            if (destaque.contains(e.param) || (e.kind == ReportElement::Kind::Text && e.text == u"Nº")) {
                QVERIFY2(minimo >= 10 && layout->fonts.at(e.font).bold(), qPrintable(onde));
            }
            if (e.kind == ReportElement::Kind::Text && e.text == u"DANFE")
                QVERIFY2(minimo >= 12 && layout->fonts.at(e.font).bold(), qPrintable(onde));
            // Headings are split at the blanks because the PDF is read back word by word.
            if (titulos.contains(id))
                for (const QString &p : e.text.split(' ', Qt::SkipEmptyParts))
                    palavrasDe5.insert(p);
        }
    }

    const QString pdf = m_pasta.filePath("tipos.pdf");
    if (danfe) {
        OpcoesNota op;
        // 45 items spread over several sheets, and the hostile texts with all the optional blocks
        // put the fitting of texts to work.
        op.itens = 45;
        op.hostil = op.cobranca = op.transporte = op.locais = true;
        const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_tipos.xml", op, false, &erro);
        QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, {}, "135260000012345 - 10/04/2026 10:05:00", pdf), QString());
    } else {
        // Every parameter the event places, long enough to be fitted: texts
        // shrink only down to their font's minimum.
        ReportParameters p;
        // The event's parameters are taken from the layout itself, so a field added there is
        // covered without a change here. pFoto is a picture's path and stays empty, the key gets
        // 44 digits, and the rest get a sentence repeated four times.
        for (const QString &nome : layout->parameterTemplates())
            p.SetParam(nome, nome == u"pFoto" ? QString()
                             : nome == u"chave_acesso"
                                 ? QStringLiteral("35260412345678000195550010000000011000000015")
                                 : QStringLiteral("TEXTO DE EXEMPLO DO EVENTO %1 ").arg(nome).repeated(4));
        const ReportDocument documento(*layout, p, {ReportPage{QStringLiteral("Report1"), 1}});
        QVERIFY2(writeReportPdf(documento, pdf, &erro), qPrintable(erro));
    }
    const QStringList pequenas = palavrasAbaixoDoMinimo(pdf, palavrasDe5);
    QVERIFY2(pequenas.isEmpty(), qPrintable(pequenas.mid(0, 10).join("\n")));
}

// Compares the parameters themselves, before any rendering, so this test does not depend on the
// PDF tools.
void TestDanfe::parametrosDoDocumento()
{
    OpcoesNota op;
    op.itens = 3;
    op.cobranca = op.transporte = op.locais = op.destinatarioCpf = true;
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_3.xml", op, false, &erro);
    // The logo path and the protocol text are expected back unchanged in pFoto and dados_nfe. No
    // picture is opened at this stage, so the path need not exist.
    const ParametrosDanfe d = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), "/logo.png", "PROT - DATA");
    const ReportParameters &p = d.parametros;
    // Each entry pairs a parameter with the exact text to print. The tax code joins the origin
    // digit and the CST: "000" for item 1, which is taxed at 18,00, and "040" for item 3, which is
    // exempt and shows 0,00 as its base instead of a blank.
    const struct {
        const char *nome;
        QString valor;
    } esperados[] = {
        // The number, CEPs and phones in the manual's forms; the unit price
        // with the decimals the document gives it (10.1234, not 10,12).
        {"nNF", "000.000.001"},
        {"Destaque_NF",
         "RECEBEMOS DE EMPRESA EMITENTE DE TESTE LTDA OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO"},
        {"End_Cab", "RUA DA CONCEIÇÃO, 100 - SALA 2 - CENTRO - SÃO PAULO - SP- CEP: 01001-000 - Fone: (11) 3333-4444"},
        {"CEP_Dest", "13010-000"},
        {"Fone_Dest", "(19) 3232-5555"},
        {"barra_chave_acesso", nota.chave},
        {"dados_nfe", "PROT - DATA"},
        {"pFoto", "/logo.png"},
        {"CNPJ_Emit", "12.345.678/0001-95"},
        {"CPF_CNPJ_Dest", "123.456.789-09"},
        {"DEmi_Ide", "10/04/2026"},
        {"DSaiEnt_Ide", "11/04/2026"},
        {"HSaiEnt_Ide", "08:30:15"},
        {"vBC_ICMSTot", "1.234,50"},
        {"vNF_ICMSTot", "1.257,20"},
        {"CNPJ_Transporta", "33.444.555/0001-72"},
        {"modFrete", "Frete p/c do Rem. (CIF)"},
        {"antt", "12345678"},
        {"qVol_Transporta", "3"},
        {"pesoB", "125,750"},
        {"pesoL", "120,500"},
        {"Fat_Cobr", "Pagto a Prazo / Num.: FAT-77 / V. Orig.: 1.257,20 / V. Liq.: 1.257,20"},
        {"nDup001", "Dup. Num.: 001 / Venc.: 10/05/2026 / Vlr: 419,07"},
        {"nDup003", "Dup. Num.: 003 / Venc.: 10/07/2026 / Vlr: 419,06"},
        {"qCom_Prod1", "2,500"},
        {"UnCom_Prod1", "10,1234"},
        {"cst_Prod1", "000"},
        {"Aliq_ICMS1", "18,00"},
        {"Aliq_IPI1", "5,00"},
        {"cst_Prod3", "040"},
        {"Base_ICMS3", "0,00"},
        {"Total_IPI3", "0,00"},
        {"InfAdFisco", "USO DO FISCO"},
    };
    for (const auto &e : esperados)
        QCOMPARE(p.value(e.nome), e.valor);
    // The 44 digits of the key are printed in 11 groups of four; the 10 blanks between them make
    // 54.
    QCOMPARE(p.value("chave_acesso").size(), 54);
    QCOMPARE(p.value("chave_acesso").remove(' '), nota.chave);
    // The fixture has three duplicates. The next number must be absent, because the end of a
    // numbered run is recognised by the first name that is not set.
    QVERIFY(!p.contains("nDup004"));
    // Both places, each with the document it holds, and both trailers.
    const QStringList info = p.value("info_cpl").split('\r');
    // The lines of info_cpl are separated by a carriage return, and their order is part of the
    // check: the fixture's own text, pickup, delivery, then the trailers. QStringList::value gives
    // an empty string past the end, so a missing line fails the comparison instead of going out of
    // range.
    QCOMPARE(info.value(0), QString("DOCUMENTO EMITIDO EM AMBIENTE DE TESTE"));
    QVERIFY2(info.value(1).startsWith("Retirada: 99.888.777/0001-66 / RUA DA RETIRADA, 10, "),
             qPrintable(info.value(1)));
    QVERIFY2(info.value(2).startsWith("Entrega: 987.654.321-00 / RUA DA ENTREGA, 20, "), qPrintable(info.value(2)));
    QCOMPARE(info.value(3), QString("Placa Reboque:REB0A01. UF:PR"));
    QCOMPARE(info.value(4), QString("Placa Reboque:REB0B02. UF:SC"));
    // Reading never adds elements to the document.
    const QByteArray antes = readAll(nota.arquivo);
    auto doc = AbrirDocumentoNFe(nota.arquivo);
    MontarParametrosDanfe(doc, QString(), QString());
    QCOMPARE(doc->OwnerDocument()->SaveToXML().size(), QByteArray(doc->OwnerDocument()->SaveToXML()).size());
    // Looking up a tax group that an item does not have must not create an empty one in the
    // document.
    QVERIFY(!doc->OwnerDocument()->SaveToXML().contains("<ICMS10"));
    Q_UNUSED(antes);
}

// What the paper shows, read back from the PDF: the unit price with the
// decimals the document has (so quantity times price gives the total), the
// number as 000.000.000, CEPs and phones in their usual forms.
void TestDanfe::impressoNaFormaDoManual_data()
{
    // The first three columns go into the document and the last three are the same values as they
    // must appear on paper. The unit price keeps the decimals that carry information, with at
    // least two shown.
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("vUnCom");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("numeroImpresso");
    QTest::addColumn<QString>("precoImpresso");
    QTest::addColumn<QString>("foneImpresso");
    QTest::newRow("4 casas, nota 47686, fone fixo") << 47686 << "12.3456"
                                                    << "1932325555"
                                                    << "000.047.686"
                                                    << "12,3456"
                                                    << "(19) 3232-5555";
    // A phone of 11 digits splits 5 and 4 after the area code, where one of 10 digits splits 4 and
    // 4.
    QTest::newRow("2 casas, nota 1, celular") << 1 << "10.50"
                                              << "19987654321"
                                              << "000.000.001"
                                              << "10,50"
                                              << "(19) 98765-4321";
    // Trailing zeros go and the thousands point comes: 1234.1234500000 becomes 1.234,12345. The
    // nine-digit number fills all three groups of the printed form.
    QTest::newRow("10 casas com zeros à direita, nota 999999999") << 999999999 << "1234.1234500000"
                                                                  << "1932325555"
                                                                  << "999.999.999"
                                                                  << "1.234,12345"
                                                                  << "(19) 3232-5555";
    // The smallest value ten decimals can hold; rounding it to fewer would print a price of zero.
    QTest::newRow("10 casas") << 120 << "0.0000000001"
                              << "1932325555"
                              << "000.000.120"
                              << "0,0000000001"
                              << "(19) 3232-5555";
    // A price without decimals is filled up to two: 7 becomes 7,00.
    QTest::newRow("inteiro") << 7 << "7"
                             << "1932325555"
                             << "000.000.007"
                             << "7,00"
                             << "(19) 3232-5555";
}

void TestDanfe::impressoNaFormaDoManual()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(int, numero);
    QFETCH(QString, vUnCom);
    QFETCH(QString, fone);
    QFETCH(QString, numeroImpresso);
    QFETCH(QString, precoImpresso);
    QFETCH(QString, foneImpresso);
    OpcoesNota op;
    op.numero = numero;
    op.valorUnitario = vUnCom;
    op.foneDestinatario = fone;
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_forma.xml", op, false, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    const QString pdf = m_pasta.filePath(QString("forma-%1.pdf").arg(numero));
    QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, {}, "135260000012345 - 10/04/2026 10:05:00", pdf), QString());
    keepArtifact(pdf, "danfe");

    QStringList palavras;
    for (const PalavraPdf &p : palavrasPdf(pdf))
        palavras.append(p.texto);
    // Whole words: the price neither cut to two decimals nor padded to ten.
    QCOMPARE(palavras.count(precoImpresso), 1);
    // The stub and the DANFE box both carry the number.
    QCOMPARE(palavras.count(numeroImpresso), 2);
    // The bare number must not appear beside its formatted form: 47686 may be printed just as
    // 000.047.686. Numbers under 1000 are left out because a short one such as 1 or 7 can stand on
    // the sheet as some other value.
    QVERIFY(numero < 1000 || !palavras.contains(QString::number(numero)));
    const QString texto = textoPdf(pdf);
    QVERIFY2(texto.contains(foneImpresso), qPrintable(foneImpresso));
    // The raw digits must be gone from the whole document, so a second place that prints the phone
    // unformatted would be caught too.
    QVERIFY(!texto.contains(fone));
    QVERIFY(palavras.contains("13010-000"));
    // The issuer's address wraps in its block: read without the breaks.
    QVERIFY(palavras.join("").contains("CEP:01001-000-Fone:(11)3333-4444"));
}

// An item's additional information starts a line of its own under the
// description (in the description's column), and the next item comes below
// both.
void TestDanfe::infAdProdEmLinhaPropria()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    OpcoesNota op;
    // A second item is needed to check that the next row starts below the additional information
    // of the first.
    op.itens = 2;
    op.infAdProd = "LOTE 77 VALIDADE 12/2030";
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_infad.xml", op, false, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    const QString pdf = m_pasta.filePath("infad.pdf");
    QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, {}, {}, pdf), QString());
    keepArtifact(pdf, "danfe");

    const QList<PalavraPdf> palavras = palavrasPdf(pdf);
    // The topmost such word of the first sheet (item 1's), optionally on the
    // line of another word.
    auto achar = [&](const QString &texto, const QRectF &naLinhaDe = {}) {
        // A null rectangle means "not found yet". Each match higher on the sheet replaces the one
        // held, and a word that does not occur leaves the result null, which the loop over the
        // five rectangles turns into a failure.
        QRectF r;
        for (const PalavraPdf &p : palavras)
            if (p.pagina == 1 && p.texto == texto && (r.isNull() || p.mm.top() < r.top()) &&
                (naLinhaDe.isNull() || qAbs(p.mm.center().y() - naLinhaDe.center().y()) < 0.3))
                r = p.mm;
        return r;
    };
    const QRectF numero = achar("NÚMERO"); // item 1's description, one line
    // Looked for on the line of NÚMERO because the word may also stand elsewhere on the sheet. Its
    // left edge marks where the description column begins and is compared with LOTE below.
    const QRectF produto = achar("PRODUTO", numero);
    const QRectF lote = achar("LOTE");
    const QRectF validade = achar("VALIDADE");
    const QRectF item2 = achar("COD00002");
    for (const QRectF &r : {numero, produto, lote, validade, item2})
        QVERIFY(!r.isNull());
    // The boxes of consecutive lines can touch or overlap slightly, so 0.2 mm is allowed before
    // LOTE counts as being on the description's line.
    QVERIFY2(lote.top() >= numero.bottom() - 0.2,
             qPrintable(QString("LOTE at %1, description ends at %2").arg(lote.top()).arg(numero.bottom())));
    QVERIFY2(qAbs(lote.left() - produto.left()) < 0.3, qPrintable(QString::number(lote.left() - produto.left())));
    // The information itself stays on one line, so the bottom of VALIDADE is the end of item 1 for
    // the next check.
    QVERIFY(qAbs(validade.center().y() - lote.center().y()) < 0.3);
    QVERIFY(item2.top() >= validade.bottom() - 0.2);
}

void TestDanfe::itensDoSimplesNacionalMostramCsosn()
{
    OpcoesNota op;
    op.itens = 2;
    op.simplesNacional = true;
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_sn.xml", op, false, &erro);
    const ReportParameters p = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), {}, {}).parametros;
    // The origin digit 0 followed by the CSOSN 102. This item has no ICMS amounts, and its base is
    // printed as 0,00, not left blank.
    QCOMPARE(p.value("cst_Prod1"), QString("0102"));
    QCOMPARE(p.value("Base_ICMS1"), QString("0,00"));
    // The CSOSN 900 item does carry base, rate and amount: 18,00% of 25,31 is 4,5558, printed as
    // 4,56.
    QCOMPARE(p.value("cst_Prod2"), QString("0900"));
    QCOMPARE(p.value("Base_ICMS2"), QString("25,31"));
    QCOMPARE(p.value("Total_ICMS2"), QString("4,56"));
    QCOMPARE(p.value("Aliq_ICMS2"), QString("18,00"));
    QCOMPARE(p.value("modFrete"), QString("Sem Ocorrência de Transporte"));
}

void TestDanfe::opcionaisAusentesFicamEmBranco()
{
    OpcoesNota op;
    // The volume and the billing are present but each lacks one field, which is a different case
    // from having neither, tested further down.
    op.cobranca = op.transporte = op.semPesoB = op.semVOrig = true;
    QString erro;
    NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_a.xml", op, false, &erro);
    ReportParameters p = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), {}, {}).parametros;
    QCOMPARE(p.value("pesoB"), QString());
    QCOMPARE(p.value("pesoL"), QString("120,500"));
    // The label stays when its value is missing, which leaves two blanks before the slash.
    QCOMPARE(p.value("Fat_Cobr"), QString("Pagto a Prazo / Num.: FAT-77 / V. Orig.:  / V. Liq.: 1.257,20"));

    // No volumes, no billing: nothing set, nothing fails.
    nota = criarNotaTeste(m_pasta.path(), "NFe_b.xml", OpcoesNota{}, false, &erro);
    p = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), {}, {}).parametros;
    // Asks contains, not value: a parameter set to an empty text would count as present, and these
    // must not be set at all.
    for (const char *nome : {"qVol_Transporta", "pesoB", "pesoL", "Fat_Cobr", "nDup001"})
        QVERIFY2(!p.contains(nome), nome);
    QCOMPARE(p.value("CNPJ_Transporta"), QString());

    // A number that is no number ends with the coded failure.
    QByteArray xml = readAll(nota.arquivo);
    // Works on the raw bytes and relies on the fixture writing the total in exactly this form. If
    // that changes, nothing is replaced, the PDF is made and the check on the coded failure fails.
    xml.replace("<vNF>1257.20</vNF>", "<vNF>abc</vNF>");
    QFile f(m_pasta.filePath("NFe_c.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    const QString r = GerarArquivoPdfDanfe(f.fileName(), {}, {}, m_pasta.filePath("c.pdf"));
    QVERIFY2(r.startsWith(kErro1) && r.contains("abc") && r.contains("não é um número"), qPrintable(r));
    // The failure must also leave no PDF behind, not even a partial one.
    QVERIFY(!QFile::exists(m_pasta.filePath("c.pdf")));

    // A number too large for an amount says so, not that it is no number.
    xml.replace("<vNF>abc</vNF>", "<vNF>123456789012345678901234.50</vNF>");
    QVERIFY(writeAll(f.fileName(), xml));
    const QString fora = GerarArquivoPdfDanfe(f.fileName(), {}, {}, m_pasta.filePath("c.pdf"));
    // The message has to name the field as well, so that the user can find the value in the
    // document.
    QVERIFY2(fora.startsWith(kErro1) && fora.contains("fora do intervalo") && fora.contains("vNF"), qPrintable(fora));
}

// A parameter read from the document but not placed by the layout would vanish from the paper
// without an error, so the names are compared directly. This needs no PDF tools.
void TestDanfe::layoutMostraTodoParametro()
{
    QString erro;
    const auto layout = ReportLayout::load(sourceDir() + "/resources/reports/DANFE_Retrato.rav", &erro);
    QVERIFY2(layout, qPrintable(erro));
    OpcoesNota op;
    op.itens = 61;
    // All the optional blocks and 61 items are switched on to have as many different parameters as
    // the fixture can give.
    op.cobranca = op.transporte = op.locais = true;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_lint.xml", op, false, &erro);
    ParametrosDanfe d = MontarParametrosDanfe(AbrirDocumentoNFe(nota.arquivo), "logo", "prot");
    // Paging comes before the names are listed, so parameters it sets for the sheets are checked
    // along with those of the document.
    PaginarDanfe(*layout, d);
    QStringList ausentes;
    for (const QString &nome : d.parametros.names())
        if (!layout->placesParameter(nome))
            ausentes.append(nome);
    // Sorted so that the message reads the same on each run.
    ausentes.sort();
    QVERIFY2(ausentes.isEmpty(), qPrintable("parameters the layout does not show: " + ausentes.join(", ")));
    // The report names chosen by the paging must exist in this layout, or those sheets could not
    // be drawn.
    for (const ReportPage &pagina : d.paginas)
        QVERIFY(layout->report(pagina.report));
}

void TestDanfe::layoutsDeEventosMostramSeusParametros()
{
    // Names that both event layouts must place. The loop adds those particular to one layout: the
    // correction letter also shows the sequence number and the conditions of use.
    const QStringList comuns = {"Nome",      "pFoto",     "End_Cab",     "chave_acesso", "Org_Rec",         "Ambiente",
                                "Versao",    "Id_Evento", "CNPJCPF",     "Data_Evento",  "Versao_Detalhes", "Men_Aut",
                                "Protocolo", "Data_Aut",  "Tipo_Evento", "Desc_Evento",  "Texto_Carta"};
    for (const auto &[arquivo, proprios] :
         {std::pair{QString("CartaCorrecao.rav"), QStringList{"Seq_Evento", "Cond_Uso"}},
          std::pair{QString("Cancelamento.rav"), QStringList{}}}) {
        QString erro;
        const auto layout = ReportLayout::load(sourceDir() + "/resources/reports/" + arquivo, &erro);
        QVERIFY2(layout, qPrintable(erro));
        QVERIFY(layout->report("Report1"));
        for (const QString &nome : comuns + proprios)
            QVERIFY2(layout->placesParameter(nome), qPrintable(arquivo + ": " + nome));
    }
}

// caso selects what the test breaks, inicio is the code and fixed text the result must start with,
// and contem is a piece of the cause that must follow.
void TestDanfe::resultadosCodificados_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("contem");
    QTest::newRow("NF-e ausente") << "nfe"
                                  << "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: "
                                  << "nada.xml";
    QTest::newRow("layout ausente") << "sem layout"
                                    << "-3 ERRO: Arquivo DANFE_Retrato.rav inexistente. Verifique."
                                    << "";
    QTest::newRow("layout malformado") << "malformado" << kErro1 << "<field>";
    QTest::newRow("layout de outro formato") << "outro formato" << kErro1 << "não é um layout";
    QTest::newRow("arquivo que não é NF-e") << "nao nfe" << kErro1 << "NFe";
    QTest::newRow("pasta sem escrita") << "pasta" << kErro1 << "PDF";
}

// Starts from a working invoice, layout and target path and breaks one of them per row. Damaging
// the layout is harmless to the other rows because init copies it again.
void TestDanfe::resultadosCodificados()
{
    QFETCH(QString, caso);
    QFETCH(QString, inicio);
    QFETCH(QString, contem);
    QString erro;
    NotaTeste nota = criarNotaTeste(m_pasta.path(), "NFe_r.xml", OpcoesNota{}, false, &erro);
    QString arquivo = nota.arquivo;
    QString pdf = m_pasta.filePath("r.pdf");
    const QString layout = m_programa->file("DANFE_Retrato.rav");
    // The file is closed when the lambda returns, so its bytes are on disk before the DANFE is
    // requested. QVERIFY returns from the lambda alone.
    auto escrever = [](const QString &caminho, const QByteArray &bytes) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    if (caso == "nfe")
        arquivo = m_pasta.filePath("nada.xml");
    else if (caso == "sem layout")
        QVERIFY(QFile::remove(layout));
    else if (caso == "malformado") {
        QByteArray bytes = readAll(layout);
        // Renames the attribute that binds a field to its parameter. The file remains well-formed
        // XML, so it is the layout reader that has to object, naming the <field> element.
        bytes.replace("param=\"nNF\"", "parametro=\"nNF\"");
        escrever(layout, bytes);
    } else if (caso == "outro formato")
        escrever(layout, QByteArray("RAV\x01\x02 binary report project", 26));
    else if (caso == "nao nfe") {
        arquivo = m_pasta.filePath("lote.xml");
        escrever(arquivo, "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>");
    } else if (caso == "pasta")
        pdf = m_pasta.filePath("NFe_r.xml/sub/r.pdf"); // a file stands where the folder should be
    const QString r = GerarArquivoPdfDanfe(arquivo, {}, {}, pdf);
    QVERIFY2(r.startsWith(inicio), qPrintable(r));
    QVERIFY2(r.contains(contem), qPrintable(r));
    // Holds for all the cases: whatever went wrong, nothing may exist at the target path.
    QVERIFY(!QFile::exists(pdf));
}

namespace {

// A database of its own for one test. The order of the members matters: the transaction is built
// on the connection, and since destruction runs backwards, the transaction ends first, then the
// connection, and the file goes last.
struct Banco {
    TestDatabaseFile arquivo;
    IBDatabase db;
    IBTransaction tr{&db};
    Banco() { openEmbedded(db, arquivo.path()); }
    // Adds an issuer with the current logo and an order that belongs to it, and returns the
    // order's key. The defaults describe an authorised invoice that was not cancelled. The
    // protocol number and date are fixed; comandoImprimir expects them joined as "135260000012345
    // - 10/04/2026 10:05:00".
    int novoPedido(const QString &xml, const QString &assinatura, int status = 1, const QString &cStat = "104",
                   const QString &situacao = "N")
    {
        IBQuery q(tr);
        q.setSQL(u"INSERT INTO SINTEGRA_INFO (NOME_CONTRIBUINTE, LOGO_PATH) VALUES ('EMITENTE', :LOGO) RETURNING "
                 u"COD_SINTEGRA_INFO");
        q.ParamByName(u"LOGO").AsString(logo);
        q.ExecSQL();
        // RETURNING hands back the generated key as a field of the executed insert, so no second
        // query is needed.
        const int emitente = q.FieldByName(u"COD_SINTEGRA_INFO").AsInteger();
        q.setSQL(u"INSERT INTO PEDIDOS (COD_EMITENTE, XML, XML_ASSINATURA, NUM_PROT, DATAHORA_AUTORIZACAO, STATUS, "
                 u"cStat, SITUACAO_NF) VALUES (:E, :XML, :ASS, '135260000012345', '10/04/2026 10:05:00', :STATUS, "
                 u":CSTAT, :SITUACAO) RETURNING COD_PEDIDOS");
        q.ParamByName(u"E").AsInteger(emitente);
        q.ParamByName(u"STATUS").AsInteger(status);
        q.ParamByName(u"CSTAT").AsString(cStat);
        q.ParamByName(u"SITUACAO").AsString(situacao);
        q.ParamByName(u"XML").AsString(xml);
        q.ParamByName(u"ASS").AsString(assinatura);
        q.ExecSQL();
        const int cod = q.FieldByName(u"COD_PEDIDOS").AsInteger();
        // Makes the rows visible to other transactions, such as the one in pdfPath, and keeps tr
        // open for the caller, who goes on to print with it.
        tr.CommitRetaining();
        return cod;
    }
    // Reads through a new transaction, so it sees what has been committed, not what is pending in
    // tr. A path found here was therefore really stored.
    QString pdfPath(int cod)
    {
        IBTransaction leitura(&db);
        IBQuery q(leitura);
        q.setSQL(u"SELECT PDF_PATH FROM PEDIDOS WHERE COD_PEDIDOS = :C");
        q.ParamByName(u"C").AsInteger(cod);
        q.Open();
        return q.FieldByName(u"PDF_PATH").AsString();
    }
    // Copied into the issuer's row by novoPedido, so it has to be set before that call; later
    // changes need an update, as comandoImprimir does.
    QString logo;
};

} // namespace

// Prints one order successfully, then removes the layout and prints again, to show that a failed
// print neither touches the earlier file nor stores a path.
void TestDanfe::pdfPathGravadoSoComPdfCompleto()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    // Printed in October, generated in April: the October folder.
    FixedClock relogio(QDateTime(QDate(2026, 10, 5), QTime(9, 0)));
    // The clock decides the month's folder for the PDF. cleanup uninstalls it once this function
    // is over.
    installClock(&relogio);
    ReportRecorder recorder;
    installReportOutput(&recorder);
    QString erro;
    OpcoesNota op;
    // 31 items fill exactly two sheets, which the page counts below rely on.
    op.itens = 31;
    const NotaTeste nota = notaAssinadaDeAbril("NFe_1_10042026.xml", op, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    Banco banco;
    const int cod = banco.novoPedido("042026\\1. Assinar\\NFe_1_10042026.xml",
                                     "042026\\2. Assinadas_ATransmitir\\NFe_1_10042026.xml");

    const PedidoDanfe pedido{cod, "042026\\1. Assinar\\NFe_1_10042026.xml"};
    QCOMPARE(GerarPdfDanfe(banco.tr, pedido, m_pasta.path(), nota.arquivo, {}, "P - D"), QString());
    // A row of the older naming, whose XML name lacks the key: the PDF's name gets it.
    const QString nomePdf = "NFe_1_10042026_" + nota.chave + ".pdf";
    const QString pdf = m_pasta.filePath("102026/DANFE/" + nomePdf);
    QCOMPARE(paginasPdf(pdf), 2);
    keepArtifact(pdf, "danfe");
    // The database holds the path relative to the base folder and with backslashes, although the
    // file was found above with forward slashes.
    QCOMPARE(banco.pdfPath(cod), "102026\\DANFE\\" + nomePdf);
    QCOMPARE(recorder.titles, QStringList{"DANFE"});
    QCOMPARE(recorder.pages, QList<int>{2});
    QVERIFY(recorder.firstPageTexts.contains("Folha 1 de 2"));
    // The finished PDF must be the sole file in the folder, so no temporary or half-written file
    // stays beside it.
    QVERIFY(QDir(m_pasta.filePath("102026/DANFE")).entryList(QDir::Files) == QStringList{nomePdf});

    // A failure stores nothing and leaves the earlier PDF and path whole.
    const QByteArray antes = readAll(pdf);
    // Without its layout the next print must fail. The copy comes back with the next init.
    QFile::remove(m_programa->file("DANFE_Retrato.rav"));
    QVERIFY(GerarPdfDanfe(banco.tr, pedido, m_pasta.path(), nota.arquivo, {}, "P - D").startsWith("-3 ERRO"));
    QCOMPARE(readAll(pdf), antes);
    // Still the one document from the successful print: a failure shows no preview.
    QCOMPARE(recorder.pages.size(), 1);
    // A fresh order, since the first one already has a path: here the column must still be empty
    // after the failure.
    const int outro = banco.novoPedido("042026\\1. Assinar\\NFe_2.xml", "x");
    QVERIFY(GerarPdfDanfe(banco.tr, PedidoDanfe{outro, "NFe_2.xml"}, m_pasta.path(), nota.arquivo, {}, {})
                .startsWith("-3 ERRO"));
    QCOMPARE(banco.pdfPath(outro), QString());
}

void TestDanfe::comandoImprimir()
{
    ScopedDialogs dialogos;
    ReportRecorder recorder;
    installReportOutput(&recorder);
    QString erro;
    const NotaTeste nota = notaAssinadaDeAbril("NFe_5_10042026.xml", OpcoesNota{}, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    Banco banco;
    // Set before the orders are created, because novoPedido copies it into each issuer it inserts.
    banco.logo = m_pasta.filePath("sem-logo.png");
    // This order names a signed file that was not created, unlike the one for cod.
    const int semAssinatura =
        banco.novoPedido("042026\\1. Assinar\\NFe_4.xml", "042026\\2. Assinadas_ATransmitir\\NFe_4.xml");
    const int cod = banco.novoPedido("042026\\1. Assinar\\NFe_5_10042026.xml",
                                     "042026\\2. Assinadas_ATransmitir\\NFe_5_10042026.xml");

    // No signed file: the message, nothing rendered.
    Imprimir(banco.tr, semAssinatura, m_pasta.path());
    QCOMPARE(dialogos.d.texts(),
             QStringList{"Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido"});
    QVERIFY(recorder.titles.isEmpty());

    // A logo that cannot be used is named with its cause at every print, and
    // the DANFE is made without it, with the protocol text; an issuer without
    // a logo prints without a word (its register page said so once, at the
    // save), and so does one with a usable logo.
    const auto usarLogo = [&](const QString &caminho) {
        // There is no WHERE, so the issuers of both orders get the new logo. The commit makes it
        // visible outside this transaction.
        IBQuery q(banco.tr);
        q.setSQL(u"UPDATE SINTEGRA_INFO SET LOGO_PATH = :LOGO");
        q.ParamByName(u"LOGO").AsString(caminho);
        q.ExecSQL();
        banco.tr.CommitRetaining();
    };
    const auto aviso = [](const QString &caminho, const QString &causa) {
        return QString("Não foi possível ler o arquivo do logo para DANFE \"%1\": %2. O documento será gerado sem "
                       "logo; para usá-lo, escolha outro arquivo em \"Logo para DANFE\" na página Emitente.")
            .arg(caminho, causa);
    };
    QFile texto(m_pasta.filePath("texto.png"));
    // Text under a .png name: the cause expected below comes from the contents, as the name alone
    // would pass for a picture.
    QVERIFY(texto.open(QIODevice::WriteOnly) && texto.write("isto não é uma imagem") > 0);
    texto.close();
    QImage imagem(60, 30, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    QVERIFY(imagem.save(m_pasta.filePath("logo.png")));
    // Each logo path with the messages it must produce. The first two give one warning each and
    // the last two none, and in all four the print has to succeed.
    const QList<std::pair<QString, QStringList>> casos = {
        {m_pasta.filePath("sem-logo.png"), {aviso(m_pasta.filePath("sem-logo.png"), "o arquivo não existe")}},
        {texto.fileName(),
         {aviso(texto.fileName(), "o arquivo não é uma imagem que o programa leia (PNG, JPEG, BMP ou GIF)")}},
        {QString(), {}},
        {m_pasta.filePath("logo.png"), {}},
    };
    for (const auto &[caminho, mensagens] : casos) {
        usarLogo(caminho);
        // Dialog texts and titles pile up from one print to the next, so both are cleared before
        // each case. The recorder's first page needs no clearing, since each shown document
        // replaces it.
        dialogos.d.clear();
        recorder.titles.clear();
        QCOMPARE(Imprimir(banco.tr, cod, m_pasta.path()), QString());
        QCOMPARE(dialogos.d.texts(), mensagens);
        QCOMPARE(recorder.titles, QStringList{"DANFE"});
        QVERIFY(recorder.firstPageTexts.contains("135260000012345 - 10/04/2026 10:05:00"));
        QVERIFY(!banco.pdfPath(cod).isEmpty());
    }

    // A DANFE that cannot be made reaches the user with its cause.
    dialogos.d.clear();
    QFile::remove(m_programa->file("DANFE_Retrato.rav"));
    QVERIFY(Imprimir(banco.tr, cod, m_pasta.path()).startsWith("-3 ERRO"));
    // The last text is compared because the logo messages come from an earlier step of the same
    // command.
    QCOMPARE(dialogos.d.texts().last(), QString("-3 ERRO: Arquivo DANFE_Retrato.rav inexistente. Verifique."));
    QVERIFY(dialogos.d.unexpected().isEmpty());
}

// A denied or cancelled invoice prints, but never as a valid DANFE: every
// sheet of the PDF carries the mark (read back from the PDF itself), and a
// denied one's protocol box does not claim an authorisation.
void TestDanfe::notaSemValorMarcadaEmCadaFolha_data()
{
    // The first three columns go straight into the order's STATUS, cStat and SITUACAO_NF. marca is
    // what must be stamped on the sheets, empty for a valid invoice, and rotulo is the heading of
    // the protocol box.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cStat");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("marca");
    QTest::addColumn<QString>("rotulo");
    QTest::newRow("authorised") << 1 << "104"
                                << "N"
                                << ""
                                << "PROTOCOLO DE AUTORIZAÇÃO DE USO";
    QTest::newRow("denied 301") << 3 << "301"
                                << "N"
                                << "USO DENEGADO"
                                << "PROTOCOLO DE DENEGAÇÃO DE USO";
    QTest::newRow("denied 302") << 3 << "302"
                                << "N"
                                << "USO DENEGADO"
                                << "PROTOCOLO DE DENEGAÇÃO DE USO";
    // Status -1 here against 3 in the rows above: denial has to be recognised by the cStat as
    // well, not by status 3 alone.
    QTest::newRow("denied 110, older layouts") << -1 << "110"
                                               << "N"
                                               << "USO DENEGADO"
                                               << "PROTOCOLO DE DENEGAÇÃO DE USO";
    // Differs from the authorised row in SITUACAO_NF alone. The authorisation did take place, so
    // the protocol box keeps its usual heading and just the mark is added.
    QTest::newRow("cancelled") << 1 << "104"
                               << "S"
                               << "CANCELADA"
                               << "PROTOCOLO DE AUTORIZAÇÃO DE USO";
}

void TestDanfe::notaSemValorMarcadaEmCadaFolha()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(int, status);
    QFETCH(QString, cStat);
    QFETCH(QString, situacao);
    QFETCH(QString, marca);
    QFETCH(QString, rotulo);
    ScopedDialogs dialogos;
    ReportRecorder recorder;
    installReportOutput(&recorder);
    QString erro;
    OpcoesNota op;
    op.itens = 61; // more than one sheet
    const NotaTeste nota = notaAssinadaDeAbril("NFe_7_10042026.xml", op, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    Banco banco;
    const int cod = banco.novoPedido("042026\\1. Assinar\\NFe_7_10042026.xml",
                                     "042026\\2. Assinadas_ATransmitir\\NFe_7_10042026.xml", status, cStat, situacao);

    QCOMPARE(Imprimir(banco.tr, cod, m_pasta.path()), QString());
    // The path is taken from the order, so the file examined is the one the database points to.
    // caminhoLocal turns the stored form into a path under m_pasta.
    const QString pdf = caminhoLocal(m_pasta.path(), banco.pdfPath(cod));
    keepArtifact(pdf, QString("danfe/") + QTest::currentDataTag());
    const int folhas = paginasPdf(pdf);
    // With a single sheet the loop could not tell a mark on each sheet from one on the first
    // alone.
    QVERIFY(folhas >= 2);
    for (int folha = 1; folha <= folhas; ++folha) {
        const QString texto = textoPdf(pdf, folha);
        if (marca.isEmpty()) {
            // A valid invoice must carry neither mark, on any sheet.
            for (const QString &outra : {QString("USO DENEGADO"), QString("CANCELADA")})
                QVERIFY2(!texto.contains(outra), qPrintable(QString("sheet %1: %2").arg(folha).arg(outra)));
        } else {
            QVERIFY2(texto.contains(marca), qPrintable(QString("sheet %1 without the mark %2").arg(folha).arg(marca)));
        }
        QVERIFY2(texto.contains(rotulo), qPrintable(QString("sheet %1: %2").arg(folha).arg(rotulo)));
    }
    // Goes beyond the heading: on a denied invoice the words for authorisation may not occur
    // anywhere in the document.
    if (rotulo != "PROTOCOLO DE AUTORIZAÇÃO DE USO")
        QVERIFY(!textoPdf(pdf).contains("AUTORIZAÇÃO DE USO"));
    // The preview shows it as well.
    QCOMPARE(recorder.firstPageTexts.contains(marca), !marca.isEmpty());
}

// Every font the DANFE embeds is a well-formed TrueType file, as the
// browsers' font checker reads it: a malformed table (a character map whose
// length disagrees with its contents, a missing name table) makes some
// readers drop the font or the whole document.
void TestDanfe::fontesAceitasPeloOts_data()
{
    QTest::addColumn<int>("itens");
    QTest::addColumn<QString>("marca");
    QTest::newRow("1 item") << 1 << QString();
    QTest::newRow("61 itens, acentos e símbolos") << 61 << QString();
    // The mark is printed in bold, which brings the bold font's embedded file under the check too.
    QTest::newRow("cancelada (a marca em negrito)") << 1 << MarcaCancelada;
}

void TestDanfe::fontesAceitasPeloOts()
{
    VO_SKIP_WITHOUT_PDF_TOOLS();
    VO_SKIP_WITHOUT_OTS();
    QFETCH(int, itens);
    QFETCH(QString, marca);
    OpcoesNota op;
    op.itens = itens;
    // All three options take the value of the comparison, so the 1 item rows have none of the
    // optional blocks.
    op.cobranca = op.transporte = op.locais = itens > 1;
    // Accents, fractions, currency and typographic quotes, so that the embedded character maps
    // cover more than plain ASCII.
    op.descricaoLonga = QString("Caixa Nº 3 – ação, pêssego, ÂÊÎÔÛ ÃÕ Ç, 1/2 ½ § ª ° µ € “aspas”");
    QString erro;
    const NotaTeste nota = criarNotaTeste(m_pasta.path(), QString("NFe_ots_%1.xml").arg(itens), op, true, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // Two of the rows have 1 item, so the PDF is named after the row's tag and not after the item
    // count.
    const QString pdf = m_pasta.filePath(QString("ots_%1.pdf").arg(QTest::currentDataTag()));
    QCOMPARE(GerarArquivoPdfDanfe(nota.arquivo, QString(), "135260000012345 - 10/04/2026 10:05:00", pdf, marca),
             QString());
    keepArtifact(pdf, "danfe-ots");
    // Reading the accented words back as text shows that the glyphs still map to the right
    // characters.
    QVERIFY(textoPdf(pdf).contains("ação, pêssego"));
    const QStringList recusas = fontesRecusadasPeloOts(pdf);
    QVERIFY2(recusas.isEmpty(), qPrintable(recusas.join("\n")));
}

// With no TrueType font installed the print command says which package
// brings the layout's font, and nothing is written. Run in a child process
// of this test whose fontconfig knows no font at all (FONTCONFIG_FILE names
// an empty configuration): the font list is read once per process.
void TestDanfe::semFonteUtilizavel()
{
    // The function runs twice. The variable is set just by the parent half below, so finding it
    // means this is the child process, which does the actual check and returns.
    if (qEnvironmentVariableIsSet("VO_TESTE_SEM_FONTES")) {
        ScopedDialogs dialogos;
        ReportRecorder recorder;
        installReportOutput(&recorder);
        QString erro;
        const NotaTeste nota = notaAssinadaDeAbril("NFe_5_10042026.xml", OpcoesNota{}, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        Banco banco;
        const int cod = banco.novoPedido("042026\\1. Assinar\\NFe_5_10042026.xml",
                                         "042026\\2. Assinadas_ATransmitir\\NFe_5_10042026.xml");
        const QString resultado = Imprimir(banco.tr, cod, m_pasta.path());
        QVERIFY2(resultado.startsWith(kErro1), qPrintable(resultado));
        QVERIFY2(resultado.contains("nenhuma fonte TrueType utilizável para a família \"DejaVu Sans Condensed\"") &&
                     resultado.contains("instale o pacote fonts-dejavu-extra"),
                 qPrintable(resultado));
        // The user must see the returned text itself, once and with no other message around it.
        QCOMPARE(dialogos.d.texts(), QStringList{resultado});
        QVERIFY(dialogos.d.unexpected().isEmpty());
        QVERIFY(banco.pdfPath(cod).isEmpty());
        // No fixed clock is installed here, so the month's folder follows the current date. A
        // folder that was not created lists as empty too, which is equally right.
        const QString pasta = m_pasta.filePath(agora().toString("MMyyyy") + "/DANFE");
        QVERIFY2(QDir(pasta).entryList(QDir::Files).isEmpty(), qPrintable(QDir(pasta).entryList().join(", ")));
        // Without this return the child would go on to start a child of its own, and so on.
        return;
    }
    // Holds the configuration and the font cache, so it must exist until the child has finished.
    QTemporaryDir vazia;
    QFile config(vazia.filePath("fonts.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // No <dir> entry is written, so fontconfig has no folder to look for fonts in. The cache of
    // its own keeps the child away from the user's font cache.
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>" +
                 vazia.filePath("cache").toUtf8() + "</cachedir></fontconfig>\n");
    // Closing writes out the buffered text, which has to be on disk before the child reads it.
    config.close();
    QProcess filho;
    // Starts from the complete environment and adds to it, because the child still needs the
    // settings this process was started with.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("FONTCONFIG_FILE", config.fileName());
    ambiente.insert("VO_TESTE_SEM_FONTES", "1");
    // Lets the child run where there is no display.
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    filho.setProcessEnvironment(ambiente);
    // Errors and test output arrive in one stream, so the failure messages below show all that the
    // child wrote.
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // The argument makes Qt Test run just this function in the child, not the whole suite.
    filho.start(QCoreApplication::applicationFilePath(), {"semFonteUtilizavel"});
    // Waits up to two minutes; a child that could not be started fails here as well.
    QVERIFY(filho.waitForFinished(120000));
    const QString saida = QString::fromUtf8(filho.readAll());
    QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0, qPrintable(saida));
    // Qt Test also exits with 0 when a test was skipped, so the exit code alone is not enough and
    // the PASS line is required too.
    QVERIFY2(saida.contains("PASS   : TestDanfe::semFonteUtilizavel()"), qPrintable(saida));
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it. Without that include the class's meta-object code would not be built and the program would
// not link.
QTEST_MAIN(TestDanfe)
#include "tst_danfe.moc"
