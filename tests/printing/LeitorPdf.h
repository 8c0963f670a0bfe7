#pragma once

// PDFs read back with the poppler tools and barcodes decoded with zbarimg.

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

// The tools that are missing (empty when all are there).
QStringList ferramentasPdfAusentes();
#define VO_SKIP_WITHOUT_PDF_TOOLS()                                                                                    \
    do {                                                                                                               \
        const QStringList ausentes = ferramentasPdfAusentes();                                                         \
        if (!ausentes.isEmpty())                                                                                       \
            QSKIP(qPrintable("PDF tools missing (poppler-utils, zbar-tools): " + ausentes.join(", ")));                \
    } while (0)

// "Pages:" of pdfinfo; -1 when pdfinfo cannot read the file.
int paginasPdf(const QString &pdf);
// The text of page `pagina` (1-based), or of every page when 0.
QString textoPdf(const QString &pdf, int pagina = 0);
// The barcodes zbarimg finds on page `pagina` rendered at 150 dpi (what a scanner of
// the road checks sees), as "data" lines.
QStringList codigosDeBarras(const QString &pdf, int pagina);

// One word of `pdftotext -bbox`: its page (1-based) and place in millimetres.
struct PalavraPdf {
    int pagina = 0;
    QRectF mm;
    QString texto;
};
QList<PalavraPdf> palavrasPdf(const QString &pdf);
// The words of `pdf` printed smaller than the manual allows: 5 pt for the
// words of `palavrasDe5` (block titles, column headings), 6 pt for every
// other; "folha k: \"word\" em x pt" each. The size is read from the height of
// the word's box, the ascent and descent of DejaVu (1.164 em).
QStringList palavrasAbaixoDoMinimo(const QString &pdf, const QSet<QString> &palavrasDe5 = {});

// The words of page `pagina` whose centre lies inside `regiao` (mm), line by
// line from the top and left to right in each line, joined without blanks.
QString textoNaRegiao(const QList<PalavraPdf> &palavras, int pagina, const QRectF &regiao);

// The font programs embedded in `pdf` (the streams its font descriptors name
// as FontFile, FontFile2 or FontFile3), decompressed. `erro` says what could
// not be read; the count is checked against the embedded fonts pdffonts lists.
QList<QByteArray> fontesEmbutidas(const QString &pdf, QString *erro);

// ots-sanitize (opentype-sanitizer), the font checker of the web browsers;
// empty when it is not installed.
QString programaOts();
#define VO_SKIP_WITHOUT_OTS()                                                                                          \
    do {                                                                                                               \
        if (programaOts().isEmpty())                                                                                   \
            QSKIP("ots-sanitize missing (package opentype-sanitizer): the embedded fonts are not checked");            \
    } while (0)
// What ots-sanitize says of each font embedded in `pdf` that it refuses
// ("fonte k: ..."), or why the fonts could not be read; empty when it accepts
// every one and there is at least one.
QStringList fontesRecusadasPeloOts(const QString &pdf);
