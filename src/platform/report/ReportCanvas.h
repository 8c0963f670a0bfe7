#pragma once

// What a report page is drawn onto: the few operations the renderer issues,
// in device units (dpi() of them to the inch, origin at the page's top-left
// corner, y downwards). `QPainterCanvas` hands them to a QPainter (the
// preview, a printer, Qt's PDF writer); `PdfCanvas` writes a PDF itself.

#include <QColor>
#include <QLineF>
#include <QRectF>

class QImage;
class QPainter;
class QPointF;
class QRawFont;

class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;

    // Device units per inch, the same across and down.
    virtual int dpi() const = 0;
    // The outline of `rect` in a black line `lineWidth` units wide (none
    // when 0; square ends, mitred corners), filled with `fill` when valid.
    virtual void rect(const QRectF &rect, double lineWidth, const QColor &fill) = 0;
    virtual void line(const QLineF &line, double lineWidth) = 0;
    // Black rectangles without outline (the bars of a barcode).
    virtual void fillRects(const QRectF *rects, int count) = 0;
    // `image` stretched over `rect`.
    virtual void image(const QRectF &rect, const QImage &image) = 0;
    // Glyphs of `font` (sized in device units) with their baselines at
    // `positions`, in `color`. `chars` holds the character each glyph
    // stands for (what a reader of the document extracts as its text).
    virtual void glyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, const char16_t *chars,
                        int count, const QColor &color) = 0;
};

// Onto a painter that is already active; the painter's state is changed
// (pen, brush) and not restored.
class QPainterCanvas final : public ReportCanvas {
public:
    explicit QPainterCanvas(QPainter &painter);

    int dpi() const override;
    void rect(const QRectF &rect, double lineWidth, const QColor &fill) override;
    void line(const QLineF &line, double lineWidth) override;
    void fillRects(const QRectF *rects, int count) override;
    void image(const QRectF &rect, const QImage &image) override;
    void glyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, const char16_t *chars, int count,
                const QColor &color) override;

private:
    void pen(double width);
    QPainter &m_p;
    double m_penWidth = -1;
};
