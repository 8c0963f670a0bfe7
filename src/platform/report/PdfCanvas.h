#pragma once

// A PDF written directly from the renderer's drawing operations: one content
// stream per page, the fonts embedded as TrueType subsets cut by HarfBuzz
// (see EmbeddedFont; Type0, Identity-H, the CIDs being the glyph ids of the
// whole font, mapped to the subset's by a CIDToGIDMap, with a ToUnicode map
// of the characters drawn, so text extraction reads the text as it was
// given), images compressed with Flate.
//
// Fonts without TrueType outlines cannot be embedded: usable() then turns
// false and the document cannot be written.

#include "platform/report/PdfObjects.h"
#include "platform/report/ReportCanvas.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>
#include <vector>

class EmbeddedFont;

class PdfCanvas final : public ReportCanvas {
public:
    // Pages of `widthMm` by `heightMm`, drawn in `dpi` units to the inch.
    PdfCanvas(double widthMm, double heightMm, int dpi);
    ~PdfCanvas() override;

    // Ends the page being drawn (if any) and starts the next one.
    void newPage();
    // False once something was drawn that this writer cannot embed (or a
    // font's subset could not be made).
    bool usable() const { return m_usable; }
    // Ends the last page and returns the whole file, with `title` and
    // `creator` in its information dictionary; empty (and usable() false)
    // when a font cannot be embedded.
    QByteArray finish(const QString &title, const QString &creator);

    int dpi() const override { return m_dpi; }
    void rect(const QRectF &rect, double lineWidth, const QColor &fill) override;
    void line(const QLineF &line, double lineWidth) override;
    void fillRects(const QRectF *rects, int count) override;
    void image(const QRectF &rect, const QImage &image) override;
    void glyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, const char16_t *chars, int count,
                const QColor &color) override;

private:
    struct Font {
        std::shared_ptr<const EmbeddedFont> file;
        int id = 0; // the Type0 font object
        QByteArray resource;
        std::vector<char16_t> text; // by glyph id: the character drawn with it (0: not drawn)
        QList<quint32> used;
    };
    struct Image {
        qint64 key = 0;
        int id = 0;
        QByteArray resource;
    };

    Font *font(const QRawFont &raw);
    void endPage();
    void lineWidth(double width);
    void fillColor(const QColor &color);
    void point(double x, double y);
    bool writeFont(const Font &font);

    PdfObjects m_objects;
    double m_widthPt, m_heightPt;
    int m_dpi;
    bool m_usable = true;
    int m_tree = 0; // the page tree, written last
    int m_resources = 0;
    QList<int> m_pages;
    bool m_inPage = false;
    QByteArray m_content;
    double m_lineWidth = -1;
    QColor m_fill;
    QList<std::pair<QRawFont, int>> m_rawFonts; // each sized font met so far and its Font
    QList<Font> m_fonts;
    QList<Image> m_images;
    QList<int> m_opacities; // fill opacities (1..254 of 255) with a graphics state of their own
    int m_opacity = 255;
};
