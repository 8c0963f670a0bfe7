#include "platform/report/ReportDocument.h"

#include "platform/report/Code128.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// A logo is a small picture; a larger file is refused before it is decoded.
constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
// Code 128 asks for ten modules of blank space on each side of the bars.
constexpr int kQuietModules = 10;

QString singleLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return text;
}

QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n')
            c = QChar::LineSeparator;
    return text;
}

// What one element of a page shows: its place in millimetres and its text.
struct Item {
    const ReportElement *element;
    QRectF rect;
    QString text;
};

// Walks page `index` element by element, row bands and lists expanded.
template <class Visit>
void walkPage(const ReportLayout &layout, const ReportParameters &params, const ReportPage &page, int pageNumber,
    int pageCount, Visit &&visit)
{
    const ReportDefinition *def = layout.report(page.report);
    if (!def)
        return;
    auto resolve = [&](const ReportElement &e, int n) -> QString {
        switch (e.kind) {
        case ReportElement::Kind::Text:
            return expandParameter(e.text, n, pageNumber, pageCount);
        case ReportElement::Kind::Field:
        case ReportElement::Kind::Image:
        case ReportElement::Kind::Barcode:
            return params.value(expandParameter(e.param, n, pageNumber, pageCount));
        default:
            return QString();
        }
    };
    for (const ReportElement &e : def->elements) {
        if (e.kind != ReportElement::Kind::List) {
            visit(Item{ &e, e.rect, resolve(e, 1) });
            continue;
        }
        const int perColumn = std::max(1, int(e.rect.height() / e.rowHeight + 1e-6));
        const int capacity = perColumn * e.columns;
        const double cellWidth = e.rect.width() / e.columns;
        for (int n = 1; n <= capacity; ++n) {
            const QString name = expandParameter(e.param, n, pageNumber, pageCount);
            if (!params.contains(name))
                break;
            const int slot = n - 1;
            const QRectF cell(e.rect.x() + (slot % e.columns) * cellWidth, e.rect.y() + (slot / e.columns) * e.rowHeight,
                cellWidth, e.rowHeight);
            visit(Item{ &e, cell, params.value(name) });
        }
    }
    for (const ReportBand &band : def->bands) {
        for (int row = 0; row < band.count; ++row) {
            const int n = page.firstRow + row;
            const double top = band.y + row * band.rowHeight;
            // Lines carry no rectangle: their item's rectangle is moved all
            // the same, and the painter shifts the line by as much.
            for (const ReportElement &e : band.elements)
                visit(Item{ &e, e.rect.translated(0, top), resolve(e, n) });
        }
    }
}

class Painter {
public:
    Painter(QPainter &p, const ReportLayout &layout) : m_p(p), m_layout(layout)
    {
        m_k = p.device()->logicalDpiX() / 25.4;
        m_metrics.reserve(layout.fonts.size());
        m_raw.resize(layout.fonts.size());
        for (const QFont &f : layout.fonts)
            m_metrics.append(QFontMetricsF(f, p.device()));
    }

    QRectF device(const QRectF &mm) const { return QRectF(mm.x() * m_k, mm.y() * m_k, mm.width() * m_k, mm.height() * m_k); }
    double k() const { return m_k; }

    void useFont(int index)
    {
        if (index != m_font) {
            m_p.setFont(m_layout.fonts.at(index));
            m_font = index;
        }
    }

    void pen(double widthMm)
    {
        m_p.setPen(widthMm > 0 ? QPen(Qt::black, widthMm * m_k, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                               : QPen(Qt::NoPen));
    }

    void text(const ReportElement &e, const QRectF &mm, const QString &value)
    {
        if (value.isEmpty())
            return;
        const QRectF r = device(mm);
        const double pad = 0.4 * m_k;   // text never touches the box lines around it
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        m_p.setPen(Qt::black);
        if (e.wrap) {
            useFont(e.font);
            wrapped(e, inner, value);
        } else {
            line(e, inner, value);
        }
    }

private:
    // The font at the device's resolution, for drawing glyphs directly.
    const QRawFont &raw(int index)
    {
        QRawFont &f = m_raw[index];
        if (!f.isValid()) {
            const QFont &font = m_layout.fonts.at(index);
            f = QRawFont::fromFont(font);
            if (f.isValid())
                f.setPixelSize(font.pointSizeF() * m_p.device()->logicalDpiY() / 72.0);
        }
        return f;
    }

    double baseline(const ReportElement &e, const QRectF &r, double ascent, double descent) const
    {
        if (e.align & Qt::AlignTop)
            return r.top() + ascent;
        if (e.align & Qt::AlignBottom)
            return r.bottom() - descent;
        return r.top() + (r.height() - ascent - descent) / 2 + ascent;
    }

    double left(const ReportElement &e, const QRectF &r, double width) const
    {
        if (e.align & Qt::AlignHCenter)
            return r.left() + (r.width() - width) / 2;
        if (e.align & Qt::AlignRight)
            return r.right() - width;
        return r.left();
    }

    // One line of text, clipped at the field's edge. Field texts are plain
    // Latin text without ligatures or kerning (the layout's fonts turn kerning
    // off), so each character is its glyph and the advances add up: drawing
    // the glyphs directly skips the text shaper, the larger part of the cost
    // of a table of a thousand rows. Anything else goes through the shaper.
    void line(const ReportElement &e, const QRectF &r, const QString &value)
    {
        const QString s = singleLine(value);
        const QRawFont &font = raw(e.font);
        bool simples = font.isValid();
        for (qsizetype i = 0; simples && i < s.size(); ++i) {
            const char16_t c = s.at(i).unicode();
            simples = c >= 0x20 && c < 0x0300;
        }
        QList<quint32> glyphs;
        if (simples) {
            glyphs = font.glyphIndexesForString(s);
            simples = glyphs.size() == s.size() && !glyphs.contains(0u);
        }
        if (!simples) {
            shapedLine(e, r, s);
            return;
        }
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        double width = 0;
        qsizetype n = 0;
        for (; n < glyphs.size(); ++n) {
            if (width + advances.at(n).x() > r.width() + 1e-6)
                break;
            positions.append(QPointF(width, 0));
            width += advances.at(n).x();
        }
        if (n == 0)
            return;
        glyphs.resize(n);
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_p.drawGlyphRun(QPointF(left(e, r, width), baseline(e, r, font.ascent(), font.descent())), run);
    }

    void shapedLine(const ReportElement &e, const QRectF &r, QString s)
    {
        useFont(e.font);
        const QFontMetricsF &fm = m_metrics.at(e.font);
        double width = fm.horizontalAdvance(s);
        if (width > r.width()) {
            // Clipped at the field's edge: keep the characters that fit.
            qsizetype lo = 0, hi = s.size();
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (fm.horizontalAdvance(s.left(mid)) <= r.width())
                    lo = mid;
                else
                    hi = mid - 1;
            }
            s.truncate(lo);
            width = fm.horizontalAdvance(s);
        }
        m_p.drawText(QPointF(left(e, r, width), baseline(e, r, fm.ascent(), fm.descent())), s);
    }

    void wrapped(const ReportElement &e, const QRectF &r, const QString &value)
    {
        QTextLayout layout(withLineSeparators(value), m_layout.fonts.at(e.font), m_p.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(e.align & Qt::AlignHorizontal_Mask);
        layout.setTextOption(option);
        layout.beginLayout();
        double height = 0;
        QList<QTextLine> lines;
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(r.width());
            if (height + l.height() > r.height() + 0.01 * m_k && !lines.isEmpty())
                break;   // clipped: lines below the field's bottom are not drawn
            l.setPosition(QPointF(0, height));
            height += l.height();
            lines.append(l);
        }
        layout.endLayout();
        double top = r.top();
        if (e.align & Qt::AlignVCenter)
            top += std::max(0.0, (r.height() - height) / 2);
        else if (e.align & Qt::AlignBottom)
            top += std::max(0.0, r.height() - height);
        for (const QTextLine &l : lines)
            l.draw(&m_p, QPointF(r.left(), top));
    }

    QPainter &m_p;
    const ReportLayout &m_layout;
    double m_k = 1;
    int m_font = -1;
    QList<QFontMetricsF> m_metrics;
    QList<QRawFont> m_raw;
};

} // namespace

ReportDocument::ReportDocument(ReportLayout layout, ReportParameters parameters, QList<ReportPage> pages)
    : m_layout(std::move(layout)), m_parameters(std::move(parameters)), m_pages(std::move(pages))
{
}

bool ReportDocument::check(QString *error) const
{
    if (m_pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("O relatório não tem páginas.");
        return false;
    }
    for (const ReportPage &page : m_pages) {
        if (!m_layout.report(page.report)) {
            if (error)
                *error = QStringLiteral("O layout %1 não tem o relatório \"%2\".").arg(m_layout.title, page.report);
            return false;
        }
    }
    return true;
}

const QImage &ReportDocument::image(const QString &path) const
{
    auto it = m_images.find(path);
    if (it != m_images.end())
        return *it;
    QImage img;
    const QFileInfo info(path);
    if (info.isFile() && info.size() <= kMaxImageBytes) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (reader.size().isValid() && reader.size().width() <= 8000 && reader.size().height() <= 8000)
            img = reader.read();
    }
    return *m_images.insert(path, img);
}

void ReportDocument::drawPage(int index, QPainter &painter) const
{
    if (index < 0 || index >= m_pages.size())
        return;
    Painter out(painter, m_layout);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    walkPage(m_layout, m_parameters, m_pages.at(index), index + 1, pageCount(), [&](const Item &item) {
        const ReportElement &e = *item.element;
        switch (e.kind) {
        case ReportElement::Kind::Text:
        case ReportElement::Kind::Field:
        case ReportElement::Kind::List:
            out.text(e, item.rect, item.text);
            break;
        case ReportElement::Kind::Box:
            out.pen(e.lineWidth);
            painter.setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(out.device(item.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case ReportElement::Kind::Line: {
            out.pen(e.lineWidth);
            const double dy = item.rect.top() - e.rect.top();
            painter.drawLine(QLineF(e.line.x1() * out.k(), (e.line.y1() + dy) * out.k(), e.line.x2() * out.k(),
                (e.line.y2() + dy) * out.k()));
            break;
        }
        case ReportElement::Kind::Image: {
            if (item.text.isEmpty())
                break;
            const QImage &img = image(item.text);
            if (img.isNull())
                break;
            const QRectF r = out.device(item.rect);
            const QSizeF size = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                                  size.width(), size.height()),
                img);
            break;
        }
        case ReportElement::Kind::Barcode: {
            const Code128Bars bars = code128Bars(item.text.toUtf8());
            if (bars.modules <= 0)
                break;
            const QRectF r = out.device(item.rect);
            const double module = r.width() / (bars.modules + 2 * kQuietModules);
            const double left = r.left() + kQuietModules * module;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (const auto &[x, w] : bars.bars)
                painter.drawRect(QRectF(left + x * module, r.top(), w * module, r.height()));
            painter.setBrush(Qt::NoBrush);
            break;
        }
        }
    });
    painter.restore();
    if (!m_watermark.isEmpty())
        drawWatermark(painter);
}

void ReportDocument::drawWatermark(QPainter &painter) const
{
    const double k = painter.device()->logicalDpiX() / 25.4;
    const double width = m_layout.width * k, height = m_layout.height * k;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPointSizeF(72);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QString text = singleLine(m_watermark).trimmed();
    const QFontMetricsF natural(font, painter.device());
    if (natural.horizontalAdvance(text) <= 0)
        return;
    // Straight across the middle of the page, nine tenths of its width (a
    // fifth of its height at most): level text is what a reader of the PDF,
    // a person's eye or a text extractor, takes in as one phrase.
    const double scale = std::min(0.9 * width / natural.horizontalAdvance(text), 0.2 * height / natural.height());
    font.setPointSizeF(72 * scale);
    const QFontMetricsF fm(font, painter.device());
    painter.save();
    painter.setFont(font);
    // Translucent, so the page underneath stays legible.
    painter.setPen(QColor(200, 0, 0, 110));
    painter.drawText(QPointF((width - fm.horizontalAdvance(text)) / 2, (height + fm.ascent() - fm.descent()) / 2),
                     text);
    painter.restore();
}

QStringList ReportDocument::pageTexts(int index) const
{
    QStringList texts;
    if (index < 0 || index >= m_pages.size())
        return texts;
    walkPage(m_layout, m_parameters, m_pages.at(index), index + 1, pageCount(), [&](const Item &item) {
        const auto kind = item.element->kind;
        if ((kind == ReportElement::Kind::Text || kind == ReportElement::Kind::Field
                || kind == ReportElement::Kind::List)
            && !item.text.isEmpty())
            texts.append(item.text);
    });
    if (!m_watermark.isEmpty())
        texts.append(m_watermark);
    return texts;
}

QImage ReportDocument::pageImage(int index, double dpi) const
{
    const double k = dpi / 25.4;
    QImage img(int(m_layout.width * k + 0.5), int(m_layout.height * k + 0.5), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawPage(index, p);
    return img;
}
