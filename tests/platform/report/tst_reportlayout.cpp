// The report layer: what the loader accepts and refuses, what a page shows
// (parameters, placeholders, bands, lists, clipping), and the barcode read
// back from a rendered page.
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportText.h"
#include "support/TestEnv.h"

#include <QFontDatabase>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray layout(const QByteArray &reports)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<layout format=\"vo-duv-report\" version=\"1\" title=\"Teste\" width=\"100\" height=\"100\">\n"
           "<font id=\"f\" size=\"8\"/>\n" +
           reports + "\n</layout>\n";
}

// The standard output of `program`; empty when it fails.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A program that cannot start, runs past 60 seconds, crashes or exits with a code other than 0
    // gives an empty array, so callers notice the failure when they compare the output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// Adds the name of each tool not found on the PATH to `missing`, followed by a blank. The result
// is true when the string is empty, so the caller must pass an empty string.
bool haveTools(const QStringList &tools, QString *missing)
{
    for (const QString &t : tools)
        if (QStandardPaths::findExecutable(t).isEmpty())
            *missing += t + ' ';
    return missing->isEmpty();
}

// Where a page image has ink (pixels darker than mid-grey), and how much.
struct Ink {
    // In pixels; stays a null rectangle when no pixel is dark enough.
    QRect box;
    double amount = 0; // the sum of every pixel's darkness, in whole black pixels
};

// The two measures use different thresholds: a pixel of grey 128 adds 127/255, about 0.5, to the
// amount but does not widen the box. Faint edges of smoothed text thus count as ink without moving
// the bounds. A null image gives an empty box and 0.
Ink ink(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    Ink r;
    for (int y = 0; y < gray.height(); ++y) {
        // Rows of a QImage can be padded, so each one is fetched by its own pointer instead of
        // running through the whole buffer.
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            r.amount += (255 - line[x]) / 255.0;
            if (line[x] < 128)
                r.box |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared; a slot ending in _data supplies
// the rows for the slot of the same name, which then runs once per row. The class has no fields,
// so each test parses its own layout and fills its own parameters.
class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void pageTexts();
    void placesParameter();
    void textShrinksThenWraps();
    void rowsGrowAndFlowsContinue();
    void barcodeReadsBack();
    void pdfWriteFailureKeepsOldFile();
    void changedFileReadAgain();
    void largeImageAtPrintResolution();
    void pdfTextAsDrawn_data();
    void pdfTextAsDrawn();
    void translucentImageKeepsItsMask();
    void fontWithoutTrueTypeOutlines();
};

// Each row pairs the bytes of a layout with a fragment of the message expected. Fragments are
// enough because refused() looks for them inside the whole error text.
void TestReportLayout::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The length is given because the bytes are not text: three letters and three control
    // characters make 6.
    QTest::newRow("binary file") << QByteArray("RAV\x01\x02\x03", 6) << "não é um layout de relatório deste programa";
    QTest::newRow("other XML") << QByteArray("<html><body/></html>") << "não é um layout de relatório deste programa";
    QTest::newRow("other format name") << QByteArray("<layout format=\"rave\" version=\"1\"/>")
                                       << "não é um layout de relatório deste programa";
    QTest::newRow("unknown version") << QByteArray("<layout format=\"vo-duv-report\" version=\"7\"/>")
                                     << "elemento <layout>: versão \"7\" desconhecida";
    // The element name and the line are both expected here, so this row also pins the line count
    // of the message.
    QTest::newRow("field without param")
        << layout("<report name=\"R\"><field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\"/></report>")
        << "linha 4, elemento <field>: falta o atributo \"param\"";
    QTest::newRow("undeclared font")
        << layout("<report name=\"R\"><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"g\">x</text></report>")
        << "elemento <text>: fonte \"g\" não declarada";
    // Numbers take a decimal point; a decimal comma is refused, not read as 1 or 15.
    QTest::newRow("bad number") << layout("<report name=\"R\"><box x=\"1,5\" y=\"1\" w=\"5\" h=\"5\"/></report>")
                                << "elemento <box>: o atributo \"x\" não é um número válido (\"1,5\")";
    QTest::newRow("unknown element") << layout("<report name=\"R\"><circle/></report>")
                                     << "elemento <circle>: elemento desconhecido";
    QTest::newRow("barcode inside rows")
        << layout("<report name=\"R\"><rows y=\"1\" height=\"2\" count=\"3\"><barcode x=\"1\" y=\"0\" w=\"5\" h=\"2\" "
                  "param=\"b\"/></rows></report>")
        << "elemento <barcode>: elemento não permitido dentro de <rows>";
    // A list makes one parameter name per entry, so its param needs a number in it, as "dup{n:3}"
    // has in pageTexts(). A plain "dup" would name the same value for every entry.
    QTest::newRow("list without number")
        << layout("<report name=\"R\"><list x=\"1\" y=\"1\" w=\"50\" h=\"9\" font=\"f\" rowheight=\"3\" "
                  "param=\"dup\"/></report>")
        << "elemento <list>: o parâmetro de uma lista deve numerar";
    // The <box> is never closed, so </report> does not match it and the XML itself is malformed.
    // The fragment stops before the line number.
    QTest::newRow("broken XML") << layout("<report name=\"R\"><box x=\"1\" y=\"1\" w=\"5\" h=\"5\"></report>")
                                << "malformado, linha";
    // Written out in full because the font of layout() has no min. Here the minimum of 7 points
    // exceeds the size of 6.
    QTest::newRow("minimum above the size")
        << QByteArray("<layout format=\"vo-duv-report\" version=\"1\"><font id=\"f\" size=\"6\" min=\"7\"/></layout>")
        << "elemento <font>: tamanho mínimo inválido";
    // The field has a flow but no wrap="1", so it is a single line with nothing to continue on
    // another page.
    QTest::newRow("flow on a single-line field")
        << layout(
               "<report name=\"R\"><field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\" param=\"p\" flow=\"x\"/></report>")
        << "só um campo de várias linhas fora de <rows> continua";
    QTest::newRow("no report") << layout("") << "nenhum <report>";
    QTest::newRow("repeated report") << layout("<report name=\"R\"/><report name=\"R\"/>")
                                     << "relatório \"R\" repetido";
}

void TestReportLayout::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString error;
    // "X.rav" is just the name to report; the content comes from `bytes` and no file is read. The
    // error must carry that name, as checked below.
    QVERIFY(!ReportLayout::parse(bytes, "X.rav", &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains("X.rav"), qPrintable(error));
}

void TestReportLayout::pageTexts()
{
    QString error;
    // The layout mixes known placeholders, braces that must stay as typed, a parameter that is
    // never set ("nunca"), a list and a band, all in one report so that the order of the texts can
    // be checked too.
    auto l = ReportLayout::parse(
        layout("<report name=\"A\">"
               "<text x=\"1\" y=\"1\" w=\"50\" h=\"5\" font=\"f\">Página {page} de {pages}</text>"
               "<text x=\"1\" y=\"1\" w=\"50\" h=\"5\" font=\"f\">{chaves} e { abertas</text>"
               "<field x=\"1\" y=\"6\" w=\"50\" h=\"5\" font=\"f\" param=\"titulo\"/>"
               "<field x=\"1\" y=\"11\" w=\"50\" h=\"5\" font=\"f\" param=\"nunca\"/>"
               "<list x=\"1\" y=\"20\" w=\"60\" h=\"6\" font=\"f\" columns=\"2\" rowheight=\"3\" param=\"dup{n:3}\"/>"
               "<rows y=\"30\" height=\"4\" count=\"2\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" font=\"f\" "
               "param=\"cod{n}\"/></rows>"
               "</report>"),
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    ReportParameters p;
    p.SetParam("titulo", "Título");
    // Six values are set, more than one page shows. The list names its entries with {n:3}, so 1
    // must be stored as dup001; the band uses {n} and reads cod1 without padding.
    for (int n = 1; n <= 6; ++n) {
        p.SetParam(QString("dup%1").arg(n, 3, 10, QChar('0')), QString("D%1").arg(n));
        p.SetParam(QString("cod%1").arg(n), QString("C%1").arg(n));
    }
    // Both pages use report "A", with first rows 1 and 3. The band has two rows, so the second
    // page reads cod3 and cod4, while the list, which has no flow, starts again at D1.
    const ReportDocument doc(*l, p, {{"A", 1}, {"A", 3}});
    // Unset parameters show nothing; a list shows as many entries as fit
    // (2 columns x 2 rows); the band numbers its rows from the page's first row.
    QCOMPARE(doc.pageTexts(0),
             QStringList({"Página 1 de 2", "{chaves} e { abertas", "Título", "D1", "D2", "D3", "D4", "C1", "C2"}));
    QCOMPARE(doc.pageTexts(1),
             QStringList({"Página 2 de 2", "{chaves} e { abertas", "Título", "D1", "D2", "D3", "D4", "C3", "C4"}));
    QString problem;
    QVERIFY(doc.check(&problem));
    // A page that names a report absent from the layout makes check() fail, and the message has to
    // quote that name.
    QVERIFY(!ReportDocument(*l, p, {{"B", 1}}).check(&problem));
    QVERIFY2(problem.contains("\"B\""), qPrintable(problem));
}

void TestReportLayout::placesParameter()
{
    QString error;
    // One element for each way to name a parameter: fixed, numbered with padding, by page and by
    // row.
    auto l = ReportLayout::parse(
        layout("<report name=\"A\"><field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\" param=\"nNF\"/>"
               "<list x=\"1\" y=\"20\" w=\"60\" h=\"6\" font=\"f\" rowheight=\"3\" param=\"nDup{n:3}\"/>"
               "<field x=\"1\" y=\"1\" w=\"5\" h=\"5\" font=\"f\" param=\"folha_{page}\"/>"
               "<rows y=\"30\" height=\"4\" count=\"2\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" font=\"f\" "
               "param=\"cProd_Prod{n}\"/></rows>"
               "</report>"),
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    // The band has just two rows, yet cProd_Prod990 is accepted: its numbers start at the page's
    // first row, which can be anything. Likewise folha_33 needs a 33rd page, which a document may
    // have.
    for (const char *name : {"nNF", "nDup001", "nDup120", "folha_1", "folha_33", "cProd_Prod1", "cProd_Prod990"})
        QVERIFY2(l->placesParameter(name), name);
    // Names must match exactly: "nnf" differs in case, "nDup1" lacks the padding to three digits,
    // "folha_" and "cProd_Prod" lack a number, "folha_0" is below the first page, "cProd_Prod1x"
    // has a tail and "xProd1" another beginning.
    for (const char *name : {"nnf", "nDup1", "folha_", "folha_0", "cProd_Prod", "cProd_Prod1x", "xProd1"})
        QVERIFY2(!l->placesParameter(name), name);
}

// A single-line text shrinks to its font's minimum, then breaks into lines;
// nothing is cut. Characters the font lacks show as their code point.
void TestReportLayout::textShrinksThenWraps()
{
    QString error;
    // Written out because the test needs min="6", which layout() does not declare. Font "f" is the
    // first declared, hence index 0 in the calls below.
    auto l = ReportLayout::parse("<layout format=\"vo-duv-report\" version=\"1\" title=\"T\">"
                                 "<font id=\"f\" size=\"8\" min=\"6\"/><report name=\"A\"/></layout>",
                                 "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    ReportText t(*l);
    const QString curto = "PROTESE";
    const double largura = t.widthMm(0, 8, curto);
    // The width of the text itself plus 0.01 mm, so that rounding cannot make it look too wide and
    // shrink it.
    FittedText fit = t.fitLine(0, curto, largura + 0.01);
    QCOMPARE(fit.pointSize, 8.0);
    QCOMPARE(fit.lines.size(), 1);
    // At 80% of the width the text needs about 8 x 0.8 = 6.4 points, still above the minimum of 6,
    // so it must shrink and stay on one line.
    fit = t.fitLine(0, curto, largura * 0.8);
    QVERIFY2(fit.pointSize >= 6 && fit.pointSize < 8, qPrintable(QString::number(fit.pointSize)));
    QCOMPARE(fit.lines.size(), 1);
    const QString longo = "PROTESE PARA QUADRIL COM GENTAMICINA CIMENTADA";
    // 46 characters in the width of 7: even at 6 points the text needs several times the space, so
    // the size stops at the minimum and the text breaks.
    fit = t.fitLine(0, longo, largura);
    QCOMPARE(fit.pointSize, 6.0);
    QVERIFY(fit.lines.size() > 2);
    QString junto;
    for (qsizetype i = 0; i < fit.lines.size(); ++i) {
        // A line may keep the blank at which it was broken, so it is trimmed before measuring. It
        // is measured at 6 points, the size chosen above, with a small allowance for
        // floating-point error.
        QVERIFY2(t.widthMm(0, 6, fit.line(i).trimmed()) <= largura + 1e-6, qPrintable(fit.line(i)));
        junto += fit.line(i) + ' ';
    }
    // Broken at blanks, and inside a word wider than the line.
    QCOMPARE(junto.remove(' '), QString(longo).remove(' '));
    // QString::remove() works in place, so `junto` has no blanks left by now; `longo` was copied
    // above to keep it whole.
    QVERIFY(junto.size() > 0 && fit.line(0).trimmed() == "PROTESE");
    // A word longer than the line breaks inside it.
    fit = t.fitLine(0, QString(60, 'W'), 10);
    // Still 60 characters: the breaks are not stored as characters in the text.
    QCOMPARE(fit.text.size(), 60);
    QVERIFY(fit.lines.size() > 3);
    // The emoji is spelled as its UTF-8 bytes, and the literal is split because a hex escape would
    // take the following B as one more digit. The tab comes out as a blank.
    QCOMPARE(t.prepare(0,
                       QString::fromUtf8("A"
                                         "\xF0\x9F\x98\x80"
                                         "B\tC"),
                       false),
             QString("A[U+1F600]B C"));
}

// A band whose rows grow and a flowing text and list: every row, every
// character and every entry on some page, in order, and no more pages than
// needed.
void TestReportLayout::rowsGrowAndFlowsContinue()
{
    QString error;
    // P has room for 2 x 2 list entries and for rows from 22 to 98; N has rows from 5 to 98; O has
    // no rows but larger places for the same two flows, with 2 x 10 entries. The shared flow names
    // "obs" and "d" let O go on where P stopped.
    auto l = ReportLayout::parse(
        layout("<report name=\"P\">"
               "<field x=\"1\" y=\"1\" w=\"60\" h=\"12\" font=\"f\" param=\"obs\" wrap=\"1\" flow=\"obs\"/>"
               "<list x=\"1\" y=\"14\" w=\"60\" h=\"6\" font=\"f\" rowheight=\"3\" columns=\"2\" param=\"d{n}\" "
               "flow=\"d\"/>"
               "<rows y=\"22\" height=\"4\" bottom=\"98\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" font=\"f\" "
               "param=\"c{n}\"/></rows>"
               "</report>"
               "<report name=\"N\"><rows y=\"5\" height=\"4\" bottom=\"98\"><field x=\"1\" y=\"0\" w=\"20\" h=\"4\" "
               "font=\"f\" param=\"c{n}\"/></rows></report>"
               "<report name=\"O\">"
               "<field x=\"1\" y=\"1\" w=\"60\" h=\"40\" font=\"f\" param=\"obs\" wrap=\"1\" flow=\"obs\"/>"
               "<list x=\"1\" y=\"50\" w=\"60\" h=\"30\" font=\"f\" rowheight=\"3\" columns=\"2\" param=\"d{n}\" "
               "flow=\"d\"/>"
               "</report>"),
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    ReportParameters p;
    QString obs;
    for (int i = 1; i <= 150; ++i)
        obs += QString("palavra%1 ").arg(i);
    // Trimmed because the loop leaves a blank at the end, and the pieces are compared with this
    // exact value later.
    p.SetParam("obs", obs.trimmed());
    for (int n = 1; n <= 50; ++n)
        p.SetParam(QString("d%1").arg(n), QString("D%1").arg(n));
    // Even at the plain height of 4 mm, 40 rows need 160 mm. P offers 98 - 22 = 76 and N 98 - 5 =
    // 93, so the band must run over at least two pages.
    const int rows = 40;
    // Every fifth code is too long for its 20 mm field and makes its row grow; the others keep the
    // height of 4.
    for (int n = 1; n <= rows; ++n)
        p.SetParam(QString("c%1").arg(n),
                   n % 5 ? QString("C%1").arg(n) : QString("CODIGO MUITO LONGO %1 QUE QUEBRA").arg(n));
    // The names stand for the first page, the pages that continue the rows and the pages that take
    // what is left of the flows.
    const QList<ReportPage> pages = ReportDocument::paginate(*l, p, {"P", "N", "O", rows});
    QVERIFY(pages.size() >= 3);
    QCOMPARE(pages.first().report, QString("P"));
    const ReportDocument doc(*l, p, pages);
    QStringList codes, entries;
    QString text;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Sorts the texts by their first letter: codes start with C, long ones included; entries
        // are D1 to D50, at most three characters; the remaining texts are pieces of "obs", whose
        // words start with p.
        for (const QString &s : doc.pageTexts(i)) {
            if (s.startsWith('C'))
                codes.append(s);
            else if (s.startsWith('D') && s.size() <= 3)
                entries.append(s);
            else
                text += s;
        }
        // Rows grown for a long code are taller than the others.
        const ReportPage &page = pages.at(i);
        // Entry r of rowHeights belongs to row firstRow + r. On a page starting at row 1, r = 4 is
        // row 5, which must be taller than 4 mm, while r = 3 must not. Pages without rows skip the
        // loop.
        for (qsizetype r = 0; r < page.rowHeights.size(); ++r)
            QCOMPARE(page.rowHeights.at(r) > 4.0 + 1e-6, (page.firstRow + r) % 5 == 0);
    }
    QCOMPARE(codes.size(), rows);
    // Row n is found at n - 1, so a row lost, repeated or out of order fails here. A long code
    // comes back as one text although it is drawn on several lines.
    for (int n = 1; n <= rows; ++n)
        QCOMPARE(codes.at(n - 1), p.value(QString("c%1").arg(n)));
    QCOMPARE(entries.size(), 50);
    QCOMPARE(entries.last(), QString("D50"));
    // The pieces were joined with nothing between them, so equality means that no blank or
    // character was lost or doubled where the text moved to the next page.
    QCOMPARE(text, p.value("obs"));
    // The overflow pages come after the rows, and only while something is left.
    QVERIFY(pages.last().report == "O");
    // P, N and one O make three pages; two O pages at the end are accepted only with more than
    // that.
    QVERIFY(pages.at(pages.size() - 2).report != "O" || pages.size() > 3);
}

void TestReportLayout::barcodeReadsBack()
{
    // The reader is an outside program, so its absence skips the test instead of failing it.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QString error;
    auto l = ReportLayout::parse(
        layout("<report name=\"A\"><barcode x=\"5\" y=\"10\" w=\"90\" h=\"15\" param=\"b\"/></report>"), "T.rav",
        &error);
    QVERIFY2(l, qPrintable(error));
    // A long run of digits, then a short value with letters and a hyphen; each must come back
    // character for character.
    for (const QString &data : {QString("35260412345678000195550010000000011000000015"), QString("ABC-123")}) {
        ReportParameters p;
        p.SetParam("b", data);
        QTemporaryDir dir;
        const QString png = dir.filePath("b.png");
        QVERIFY(ReportDocument(*l, p, {{"A", 1}}).pageImage(0, 300).save(png));
        QProcess z;
        // With --raw the program prints the data alone, without the name of the code type. Its
        // exit code is not looked at: a failed read prints no data and fails the comparison.
        z.start("zbarimg", {"--raw", "-q", png});
        QVERIFY(z.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(z.readAllStandardOutput()).trimmed(), data);
    }
}

void TestReportLayout::pdfWriteFailureKeepsOldFile()
{
    QString error;
    auto l = ReportLayout::parse(layout("<report name=\"A\"><box x=\"5\" y=\"10\" w=\"90\" h=\"15\"/></report>"),
                                 "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    QTemporaryDir dir;
    const ReportDocument doc(*l, {}, {{"A", 1}});
    const QString pdf = dir.filePath("a.pdf");
    QVERIFY2(writeReportPdf(doc, pdf, &error), qPrintable(error));
    // Checks the signature at the start of the file, so that an empty file or other content does
    // not pass as a PDF.
    QVERIFY(readAll(pdf).startsWith("%PDF"));
    keepArtifact(pdf, "report");
    // A folder where the file should go: refused with the path, nothing left behind.
    QVERIFY(QDir(dir.path()).mkdir("b.pdf"));
    QVERIFY(!writeReportPdf(doc, dir.filePath("b.pdf"), &error));
    QVERIFY2(error.contains(dir.filePath("b.pdf")), qPrintable(error));
    // Only files are listed, so the folder b.pdf does not count, and a.pdf must still be there
    // after the failed write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.pdf"});
}

// Layouts are kept once read; a file rewritten in place (same size, same
// second) gives its new layout, and a file made malformed is refused.
void TestReportLayout::changedFileReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("L.rav");
    // The file is closed when `f` goes out of scope, so the bytes are written out before the next
    // load. A QVERIFY that fails in here leaves only the lambda.
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QString error;
    write(layout("<report name=\"A\"><box x=\"5\" y=\"10\" w=\"90\" h=\"15\"/></report>"));
    auto first = ReportLayout::load(path, &error);
    QVERIFY2(first, qPrintable(error));
    QCOMPARE(first->reports.first().name, "A");
    // Loading again with nothing changed must succeed too, whether or not the file is read again.
    QVERIFY(ReportLayout::load(path, &error));
    // Only one letter differs, A against B, so the size of the file cannot show the change.
    write(layout("<report name=\"B\"><box x=\"5\" y=\"10\" w=\"90\" h=\"15\"/></report>"));
    auto second = ReportLayout::load(path, &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(second->reports.first().name, "B");
    // This is well-formed XML, but the box has lost its h. The layout kept from the previous load
    // must not be returned in its place.
    write(layout("<report name=\"B\"><box x=\"5\" y=\"10\" w=\"90\"/></report>"));
    QVERIFY(!ReportLayout::load(path, &error));
    QVERIFY2(error.contains("L.rav"), qPrintable(error));
}

// A photo-sized logo goes into the PDF at 300 dpi of its place, not at its
// own size (which the PDF would keep, compressed anew in every document);
// a small one as it is.
void TestReportLayout::largeImageAtPrintResolution()
{
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        QSKIP("pdfimages (poppler-utils) is not installed");
    QString error;
    auto l = ReportLayout::parse(
        layout("<report name=\"A\"><image x=\"5\" y=\"5\" w=\"20\" h=\"10\" param=\"p\"/></report>"), "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    QTemporaryDir dir;
    // The place is 20 x 10 mm. The first image has far more pixels than 300 dpi needs there; the
    // second has 40 across 20 mm, about 51 dpi, and must not be enlarged.
    for (const QSize size : {QSize(3000, 1000), QSize(40, 20)}) {
        QImage foto(size, QImage::Format_RGB32);
        foto.fill(Qt::darkGreen);
        const QString png = dir.filePath(QString("logo%1.png").arg(size.width()));
        QVERIFY(foto.save(png));
        ReportParameters p;
        // An image element takes the path of the picture file as its parameter.
        p.SetParam("p", png);
        const QString pdf = dir.filePath(QString("logo%1.pdf").arg(size.width()));
        QVERIFY2(writeReportPdf(ReportDocument(*l, p, {{"A", 1}}), pdf, &error), qPrintable(error));
        QProcess lista;
        lista.start("pdfimages", {"-list", pdf});
        QVERIFY(lista.waitForFinished(60000));
        // "page num type width height ...", after two heading lines.
        const QStringList linhas = QString::fromUtf8(lista.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Two headings and one image. A mask would add a line, so this also shows that an opaque
        // picture gets none.
        QCOMPARE(linhas.size(), 3);
        const QStringList campos = linhas.at(2).simplified().split(' ');
        const QSize noPdf(campos.at(3).toInt(), campos.at(4).toInt());
        // 20 mm x 300 / 25.4 = 236.2, hence 237 pixels. The picture is 3 to 1, so its height is 20
        // / 3 = 6.67 mm, or 78.7, hence 79, and it does not fill the 10 mm of its place.
        if (size.width() > 1000)
            QCOMPARE(noPdf, QSize(237, 79)); // 20 mm at 300 dpi, the proportions kept
        else
            QCOMPARE(noPdf, size);
    }
}

// The PDF holds each font once, embedded as a subset with a map back to the
// characters, and draws what the preview draws: the text reads back as it
// was given (accents, symbols), and rendered it has the same ink in the same
// place. Accented capitals are composite glyphs whose accents lie far up the
// font: a subset that lost or misnumbered them would print bare letters or
// wrong marks, and the ink's top or amount would differ.
void TestReportLayout::pdfTextAsDrawn_data()
{
    // The same text is drawn in regular and in bold, so each row exercises two fonts.
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "NOTA FISCAL 0123456789";
    QTest::newRow("accented capitals") << "ÂÊÎÔÛ ÃÕ ÇÀÉÍÓÚ";
    QTest::newRow("accented small letters") << "ação pêssego último à vista";
    QTest::newRow("symbols") << "Nº 1/2 – R$ 3,50 § ª °";
}

void TestReportLayout::pdfTextAsDrawn()
{
    QString missing;
    if (!haveTools({"pdftotext", "pdftoppm", "pdffonts"}, &missing))
        QSKIP(qPrintable("poppler-utils missing: " + missing));
    QFETCH(QString, text);
    QString error;
    // Both fields show parameter "t", one in each weight, on a page wide enough for 20-point text.
    // No family is named, so the default one is used.
    auto l = ReportLayout::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<layout format=\"vo-duv-report\" version=\"1\" title=\"Teste\" width=\"200\" height=\"40\">\n"
        "<font id=\"r\" size=\"20\"/><font id=\"b\" size=\"20\" bold=\"1\"/>\n"
        "<report name=\"A\"><field x=\"5\" y=\"5\" w=\"190\" h=\"12\" font=\"r\" param=\"t\"/>"
        "<field x=\"5\" y=\"20\" w=\"190\" h=\"12\" font=\"b\" param=\"t\"/></report>\n</layout>\n",
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    ReportParameters p;
    p.SetParam("t", text);
    const ReportDocument doc(*l, p, {{"A", 1}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("t.pdf");
    QVERIFY2(writeReportPdf(doc, pdf, &error), qPrintable(error));
    keepArtifact(pdf, QString("report/") + QTest::currentDataTag());

    // The last "-" sends the text to standard output. pdftotext ends a page with a form feed,
    // which trimmed() removes; otherwise it would count as another line.
    const QStringList read =
        QString::fromUtf8(run("pdftotext", {"-enc", "UTF-8", pdf, "-"})).trimmed().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(read, QStringList({text, text}));

    // "name type encoding emb sub uni object ID", after two heading lines.
    const QStringList fonts = QString::fromUtf8(run("pdffonts", {pdf})).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(fonts.size(), 2);
    for (const QString &f : fonts) {
        // Six capitals and a plus sign before the name are the mark PDF uses for an embedded
        // subset.
        QVERIFY2(f.contains(QRegularExpression("^[A-Z]{6}\\+DejaVu")), qPrintable(f));
        QVERIFY2(f.contains(QRegularExpression("CID TrueType +Identity-H +yes +yes +yes")), qPrintable(f));
    }

    const QString prefix = dir.filePath("t");
    // -singlefile leaves the page number out of the name, so the image is exactly the prefix plus
    // ".png". The resolution is that of the preview below, which makes the pixels comparable.
    run("pdftoppm", {"-r", "150", "-gray", "-png", "-singlefile", pdf, prefix});
    const Ink printed = ink(QImage(prefix + ".png"));
    const Ink preview = ink(doc.pageImage(0, 150));
    // Two blank pages would agree in everything below, so the preview must have ink first.
    QVERIFY(!preview.box.isEmpty());
    const QString both = QString("PDF %1,%2 %3x%4 ink %5; preview %6,%7 %8x%9 ink %10")
                             .arg(printed.box.x())
                             .arg(printed.box.y())
                             .arg(printed.box.width())
                             .arg(printed.box.height())
                             .arg(printed.amount)
                             .arg(preview.box.x())
                             .arg(preview.box.y())
                             .arg(preview.box.width())
                             .arg(preview.box.height())
                             .arg(preview.amount);
    // Each edge may differ by 2 pixels, about 0.34 mm at 150 dpi, since two renderers smooth edges
    // differently. Naming std::pair in the first element gives the whole list its type.
    for (const auto &[a, b] : {std::pair{printed.box.left(), preview.box.left()},
                               {printed.box.top(), preview.box.top()},
                               {printed.box.right(), preview.box.right()},
                               {printed.box.bottom(), preview.box.bottom()}})
        QVERIFY2(std::abs(a - b) <= 2, qPrintable(both));
    // The amount may differ by 6%: for 1000 black pixels in the preview, 940 to 1060 pass. This
    // catches lost marks that do not change the box.
    QVERIFY2(std::abs(printed.amount - preview.amount) <= 0.06 * preview.amount, qPrintable(both));
}

// A logo with transparent parts keeps them: the PDF carries its alpha as a
// soft mask, and the page under the transparent part stays white.
void TestReportLayout::translucentImageKeepsItsMask()
{
    QString missing;
    if (!haveTools({"pdfimages", "pdftoppm"}, &missing))
        QSKIP(qPrintable("poppler-utils missing: " + missing));
    QString error;
    auto l = ReportLayout::parse(
        layout("<report name=\"A\"><image x=\"10\" y=\"10\" w=\"40\" h=\"20\" param=\"p\"/></report>"), "T.rav",
        &error);
    QVERIFY2(l, qPrintable(error));
    QTemporaryDir dir;
    // Left half opaque dark blue, right half fully transparent.
    QImage logo(40, 20, QImage::Format_ARGB32);
    // A new QImage has undefined content, so it is cleared before the left half is painted;
    // columns 20 to 39 keep this transparency.
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            logo.setPixel(x, y, qRgba(0, 0, 128, 255));
    const QString png = dir.filePath("logo.png");
    QVERIFY(logo.save(png));
    ReportParameters p;
    p.SetParam("p", png);
    const QString pdf = dir.filePath("logo.pdf");
    QVERIFY2(writeReportPdf(ReportDocument(*l, p, {{"A", 1}}), pdf, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(run("pdfimages", {"-list", pdf})).split('\n', Qt::SkipEmptyParts);
    // Two headings, the image and its mask. Column 2 of each line holds the type.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2).simplified().split(' ').at(2), "image");
    QCOMPARE(lines.at(3).simplified().split(' ').at(2), "smask");
    // 100 dpi: the image spans x 39..197, y 39..118; its halves meet at 118.
    const QString prefix = dir.filePath("logo");
    run("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, prefix});
    const QImage page(prefix + ".png");
    QVERIFY(!page.isNull());
    // Sampled well inside the left half, away from smoothed edges. The limits leave room for small
    // shifts of the painted colour, blue 128 and red 0.
    QCOMPARE(QColor(page.pixel(70, 78)).blue() > 100 && QColor(page.pixel(70, 78)).red() < 40, true);
    // Exact white, with no tolerance: even a faint trace of the transparent half would fail.
    QCOMPARE(QColor(page.pixel(160, 78)), QColor(Qt::white));
}

// The writer embeds TrueType outlines only. A layout font that resolves to
// a font of PostScript outlines (CFF) refuses the document with the family
// named, and no file is written: never a PDF with the text missing.
void TestReportLayout::fontWithoutTrueTypeOutlines()
{
    const QString cff = "/usr/share/fonts/opentype/font-awesome/FontAwesome.otf";
    if (!QFileInfo::exists(cff))
        QSKIP("no font of PostScript outlines here (fonts-font-awesome)");
    // The font is registered for the whole process and not removed, so later tests would see it
    // too; this one is declared last.
    const int id = QFontDatabase::addApplicationFont(cff);
    QVERIFY(id >= 0);
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    QFont font(family);
    // TrueType outlines live in the "glyf" table, which a CFF font lacks. If the name leads to
    // another file that has the table, the case cannot be tested.
    if (!QRawFont::fromFont(font).fontTable("glyf").isEmpty())
        QSKIP("the family resolves to a TrueType file of the same name");
    QString error;
    // The first text uses the default font and can be written; only the second needs the CFF
    // family. One unusable font must therefore refuse the whole document. The bytes \xef\x80\x81
    // are U+F001, a private-use character.
    auto l = ReportLayout::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<layout format=\"vo-duv-report\" version=\"1\" title=\"Teste\" width=\"100\" height=\"50\">\n"
        "<font id=\"d\" size=\"12\"/><font id=\"c\" family=\"" +
            family.toUtf8() +
            "\" size=\"12\"/>\n"
            "<report name=\"A\"><text x=\"5\" y=\"5\" w=\"90\" h=\"10\" font=\"d\">Texto em DejaVu</text>"
            "<text x=\"5\" y=\"20\" w=\"90\" h=\"10\" font=\"c\">\xef\x80\x81</text></report>\n</layout>\n",
        "T.rav", &error);
    QVERIFY2(l, qPrintable(error));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cff.pdf");
    QVERIFY(!writeReportPdf(ReportDocument(*l, {}, {{"A", 1}}), pdf, &error));
    // The whole message is compared, so both the path and the family have to be in it.
    QCOMPARE(error, "Não foi possível gravar o PDF " + pdf + ": nenhuma fonte TrueType utilizável para a família \"" +
                        family + "\" está instalada; instale uma fonte TrueType dessa família");
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Fonts and images need a GUI application object, which this macro creates. The class is declared
// in a .cpp file, so its moc output is included below.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
