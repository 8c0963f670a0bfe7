/*
 * Forwards drawing calls to a borrowed QPainter. Between calls the brush stays empty, and the last
 * pen width is remembered so that shapes of equal line width skip setPen.
 */
#include "platform/report/ReportCanvas.h"

#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>

QPainterCanvas::QPainterCanvas(QPainter &painter) : m_p(painter)
{
    m_p.setBrush(Qt::NoBrush);
}

int QPainterCanvas::dpi() const
{
    return m_p.device()->logicalDpiY();
}

void QPainterCanvas::pen(double width)
{
    if (m_penWidth == width)
        return;
    m_penWidth = width;
    // A QPen of width 0 is cosmetic and would still draw a one-pixel line, hence NoPen.
    m_p.setPen(width > 0 ? QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin) : QPen(Qt::NoPen));
}

void QPainterCanvas::rect(const QRectF &rect, double lineWidth, const QColor &fill)
{
    pen(lineWidth);
    if (fill.isValid()) {
        m_p.setBrush(fill);
        m_p.drawRect(rect);
        m_p.setBrush(Qt::NoBrush);
    } else {
        m_p.drawRect(rect);
    }
}

void QPainterCanvas::line(const QLineF &line, double lineWidth)
{
    pen(lineWidth);
    m_p.drawLine(line);
}

void QPainterCanvas::fillRects(const QRectF *rects, int count)
{
    pen(0);
    m_p.setBrush(Qt::black);
    m_p.drawRects(rects, count);
    m_p.setBrush(Qt::NoBrush);
}

void QPainterCanvas::image(const QRectF &rect, const QImage &image)
{
    m_p.drawImage(rect, image);
}

void QPainterCanvas::glyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, const char16_t *,
                            int count, const QColor &color)
{
    if (count <= 0)
        return;
    m_p.setPen(color);
    // The pen now has the text's colour; -1 matches no real width, so the next pen() call, even
    // pen(0), sets it again.
    m_penWidth = -1;
    QGlyphRun run;
    run.setRawFont(font);
    // The run keeps these pointers without copying, so both arrays must outlive it.
    run.setRawData(glyphs, positions, count);
    m_p.drawGlyphRun(QPointF(0, 0), run);
}
