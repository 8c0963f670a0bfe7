// The report layer: what the loader accepts and refuses, what a page shows
// (parameters, placeholders, bands, lists, clipping), and the barcode read
// back from a rendered page.
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray layout(const QByteArray &reports)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<layout format=\"vo-duv-report\" version=\"1\" title=\"Teste\" width=\"100\" height=\"100\">\n"
           "<font id=\"f\" size=\"8\"/>\n"
         + reports + "\n</layout>\n";
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void pageTexts();
    void placesParameter();
    void barcodeReadsBack();
    void pdfWriteFailureKeepsOldFile();
};

void TestReportLayout::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("binary file") << QByteArray("RAV\x01\x02\x03", 6) << "não é um layout de relatório deste programa";
    QTest::newRow("other XML") << QByteArray("<html><body/></html>") << "não é um layout de relatório deste programa";
    QTest::newRow("other format name") << QByteArray("<layout format=\"rave\" version=\"1\"/>")
                                       << "não é um layout de relatório deste programa";
    QTest::newRow("unknown version") << QByteArray("<layout format=\"vo-duv-report\" version=\"7\"/>")
                                     << "elemento <layout>: versão \"7\" desconhecida";
    QTest::newRow("field without param")
        << layout("<report name=\"R\"><field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\"/></report>")
        << "linha 4, elemento <field>: falta o atributo \"param\"";
    QTest::newRow("undeclared font")
        << layout("<report name=\"R\"><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"g\">x</text></report>")
        << "elemento <text>: fonte \"g\" não declarada";
    QTest::newRow("bad number")
        << layout("<report name=\"R\"><box x=\"1,5\" y=\"1\" w=\"5\" h=\"5\"/></report>")
        << "elemento <box>: o atributo \"x\" não é um número válido (\"1,5\")";
    QTest::newRow("unknown element") << layout("<report name=\"R\"><circle/></report>")
                                     << "elemento <circle>: elemento desconhecido";
    QTest::newRow("barcode inside rows")
        << layout("<report name=\"R\"><rows y=\"1\" height=\"2\" count=\"3\"><barcode x=\"1\" y=\"0\" w=\"5\" h=\"2\" "
                  "param=\"b\"/></rows></report>")
        << "elemento <barcode>: elemento não permitido dentro de <rows>";
    QTest::newRow("list without number")
        << layout("<report name=\"R\"><list x=\"1\" y=\"1\" w=\"50\" h=\"9\" font=\"f\" rowheight=\"3\" "
                  "param=\"dup\"/></report>")
        << "elemento <list>: o parâmetro de uma lista deve numerar";
    QTest::newRow("broken XML") << layout("<report name=\"R\"><box x=\"1\" y=\"1\" w=\"5\" h=\"5\"></report>")
                                << "malformado, linha";
    QTest::newRow("no report") << layout("") << "nenhum <report>";
    QTest::newRow("repeated report") << layout("<report name=\"R\"/><report name=\"R\"/>")
                                     << "relatório \"R\" repetido";
}

void TestReportLayout::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!ReportLayout::parse(bytes, "X.rav", &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains("X.rav"), qPrintable(error));
}

void TestReportLayout::pageTexts()
{
    QString error;
    auto l = ReportLayout::parse(layout(
        "<report name=\"A\">"
        "<text x=\"1\" y=\"1\" w=\"50\" h=\"5\" font=\"f\">Página {page} de {pages}</text>"
        "<text x=\"1\" y=\"1\" w=\"50\" h=\"5\" font=\"f\">{chaves} e { abertas</text>"
        "<field x=\"1\" y=\"6\" w=\"50\" h=\"5\" font=\"f\" param=\"titulo\"/>"
        "<field x=\"1\" y=\"11\" w=\"50\" h=\"5\" font=\"f\" param=\"nunca\"/>"
        "<list x=\"1\" y=\"20\" w=\"60\" h=\"6\" font=\"f\" columns=\"2\" rowheight=\"3\" param=\"dup{n:3}\"/>"
        "<rows y=\"30\" height=\"4\" count=\"2\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" font=\"f\" param=\"cod{n}\"/></rows>"
        "</report>"), "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    ReportParameters p;
    p.SetParam("titulo", "Título");
    for (int n = 1; n <= 6; ++n) {
        p.SetParam(QString("dup%1").arg(n, 3, 10, QChar('0')), QString("D%1").arg(n));
        p.SetParam(QString("cod%1").arg(n), QString("C%1").arg(n));
    }
    const ReportDocument doc(*l, p, { { "A", 1 }, { "A", 3 } });
    // Unset parameters show nothing; a list shows as many entries as fit
    // (2 columns x 2 rows); the band numbers its rows from the page's first row.
    QCOMPARE(doc.pageTexts(0), QStringList({ "Página 1 de 2", "{chaves} e { abertas", "Título", "D1", "D2", "D3", "D4", "C1", "C2" }));
    QCOMPARE(doc.pageTexts(1), QStringList({ "Página 2 de 2", "{chaves} e { abertas", "Título", "D1", "D2", "D3", "D4", "C3", "C4" }));
    QString problem;
    QVERIFY(doc.check(&problem));
    QVERIFY(!ReportDocument(*l, p, { { "B", 1 } }).check(&problem));
    QVERIFY2(problem.contains("\"B\""), qPrintable(problem));
}

void TestReportLayout::placesParameter()
{
    QString error;
    auto l = ReportLayout::parse(layout(
        "<report name=\"A\"><field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\" param=\"nNF\"/>"
        "<list x=\"1\" y=\"20\" w=\"60\" h=\"6\" font=\"f\" rowheight=\"3\" param=\"nDup{n:3}\"/>"
        "<field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\" param=\"folha_{page}\"/>"
        "<rows y=\"30\" height=\"4\" count=\"2\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" font=\"f\" param=\"cProd_Prod{n}\"/></rows>"
        "</report>"), "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    for (const char *name : { "nNF", "nDup001", "nDup120", "folha_1", "folha_33", "cProd_Prod1", "cProd_Prod990" })
        QVERIFY2(l->placesParameter(name), name);
    for (const char *name : { "nnf", "nDup1", "folha_", "folha_0", "cProd_Prod", "cProd_Prod1x", "xProd1" })
        QVERIFY2(!l->placesParameter(name), name);
}

void TestReportLayout::barcodeReadsBack()
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QString error;
    auto l = ReportLayout::parse(layout("<report name=\"A\"><barcode x=\"5\" y=\"10\" w=\"90\" h=\"15\" param=\"b\"/></report>"),
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    for (const QString &data : { QString("35260412345678000195550010000000011000000015"), QString("ABC-123") }) {
        ReportParameters p;
        p.SetParam("b", data);
        QTemporaryDir dir;
        const QString png = dir.filePath("b.png");
        QVERIFY(ReportDocument(*l, p, { { "A", 1 } }).pageImage(0, 300).save(png));
        QProcess z;
        z.start("zbarimg", { "--raw", "-q", png });
        QVERIFY(z.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(z.readAllStandardOutput()).trimmed(), data);
    }
}

void TestReportLayout::pdfWriteFailureKeepsOldFile()
{
    QString error;
    auto l = ReportLayout::parse(layout("<report name=\"A\"><box x=\"5\" y=\"10\" w=\"90\" h=\"15\"/></report>"), "T.rav",
        &error);
    QVERIFY2(l, qPrintable(error));
    QTemporaryDir dir;
    const ReportDocument doc(*l, {}, { { "A", 1 } });
    const QString pdf = dir.filePath("a.pdf");
    QVERIFY2(writeReportPdf(doc, pdf, &error), qPrintable(error));
    QVERIFY(readAll(pdf).startsWith("%PDF"));
    keepArtifact(pdf, "report");
    // A folder where the file should go: refused with the path, nothing left behind.
    QVERIFY(QDir(dir.path()).mkdir("b.pdf"));
    QVERIFY(!writeReportPdf(doc, dir.filePath("b.pdf"), &error));
    QVERIFY2(error.contains(dir.filePath("b.pdf")), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{ "a.pdf" });
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
