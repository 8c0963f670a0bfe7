#include "platform/report/ReportDocument.h"

#include "platform/report/Code128.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QRawFont>
#include <QVarLengthArray>
#include <QtMath>

#include <cmath>

#include <algorithm>
#include <utility>

namespace {

// A logo is a small picture; a larger file is refused before it is decoded.
constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
// A larger picture is refused before it is decoded (its pixels alone would
// take 256 MB).
constexpr int kMaxImagePixels = 8000;
// Images are printed at this resolution at most.
constexpr double kImageDpi = 300;
// Scaled images kept for the next documents.
constexpr qsizetype kMaxKnownImages = 16;
// Code 128 asks for ten modules of blank space on each side of the bars.
constexpr int kQuietModules = 10;

// Text never touches the box lines around it.
constexpr double kPadMm = 0.4;
// Room kept above and below the texts of a row that grows.
constexpr double kRowPadMm = 0.25;

double innerWidth(const ReportElement &, double width)
{
    return std::max(0.5, width - 2 * kPadMm);
}

// What one element of a page shows: its place in millimetres and its text.
struct Item {
    const ReportElement *element;
    QRectF rect;
    QString text;
    // The part of a flowing text: its lines as the whole text was broken
    // (broken again on its own, a word cut at the page's end could break
    // otherwise and the part take another line).
    std::shared_ptr<const FittedText> lines = {};
};

bool growing(const ReportBand &band)
{
    return band.bottom > 0;
}

ReportText::Fit fitMode(const ReportElement &e)
{
    if (!e.wrap)
        return ReportText::Fit::Line;
    // A flowing text keeps its size: its pages were counted at that size.
    return e.flow.isEmpty() ? ReportText::Fit::WrapToFit : ReportText::Fit::Wrap;
}

FittedText fitElement(ReportText &fitter, const ReportElement &e, const QString &text, const QRectF &rect)
{
    return fitter.fitted(e.font, fitMode(e), text, innerWidth(e, rect.width()), rect.height());
}

// The height row `n` of a growing band needs.
double rowHeight(ReportText &fitter, const ReportBand &band, const ReportParameters &params, int n)
{
    double h = band.rowHeight;
    for (const ReportElement &e : band.elements) {
        if (e.kind != ReportElement::Kind::Field && e.kind != ReportElement::Kind::Text)
            continue;
        const QString text =
            e.kind == ReportElement::Kind::Field ? params.value(expandParameter(e.param, n, 0, 0)) : e.text;
        if (text.isEmpty())
            continue;
        const FittedText fit = fitElement(fitter, e, text, QRectF(0, 0, e.rect.width(), 1e6));
        h = std::max(h, e.rect.y() + fit.height() + 2 * kRowPadMm);
    }
    return h;
}

} // namespace

// A flowing text wrapped whole at its element's width, once per document: the
// pages cut it into parts line by line (measuring the rest of the text again
// for every page would make a long text cost the square of its length).
struct FlowText {
    QString prepared;
    FittedText lines;
};

class FlowTexts {
public:
    const FlowText &of(ReportText &fitter, const ReportParameters &params, const ReportElement &e)
    {
        const double width = std::max(0.5, e.rect.width() - 2 * kPadMm);
        const QString key = QStringLiteral("%1|%2|%3").arg(e.param).arg(e.font).arg(width);
        auto it = m_known.find(key);
        if (it == m_known.end()) {
            FlowText t;
            t.prepared = fitter.prepare(e.font, params.value(e.param), true);
            t.lines = fitter.wrap(e.font, t.prepared, width);
            it = m_known.insert(key, std::make_shared<const FlowText>(std::move(t)));
        }
        return **it;
    }

private:
    QHash<QString, std::shared_ptr<const FlowText>> m_known;
};

namespace {

// The part of a flowing text that fits its element from character `start`:
// its end (the text's size when the rest fits).
qsizetype flowEnd(ReportText &fitter, const ReportElement &e, const FlowText &flow, qsizetype start)
{
    const QString &prepared = flow.prepared;
    if (start >= prepared.size())
        return prepared.size();
    const QList<TextLine> &lines = flow.lines.lines;
    const int fits = std::max(1, int((e.rect.height() + 1e-6) / flow.lines.lineHeight));
    // Every part but the first starts where a line of the whole text starts.
    const auto line = std::lower_bound(lines.cbegin(), lines.cend(), start,
                                       [](const TextLine &l, qsizetype at) { return l.start < at; });
    if (line != lines.cend() && line->start == start) {
        const qsizetype index = line - lines.cbegin();
        return index + fits >= lines.size() ? prepared.size() : lines.at(index + fits).start;
    }
    // A part begun by an element of another width: wrapped from there.
    const FittedText rest = fitter.wrap(e.font, prepared.mid(start), innerWidth(e, e.rect.width()));
    if (fits >= rest.lines.size())
        return prepared.size();
    return start + rest.lines.at(fits).start;
}

// The lines of a flowing text in [start, end) as a text of their own; null
// when the part does not begin at a line of the whole text.
std::shared_ptr<const FittedText> flowPart(const FlowText &flow, qsizetype start, qsizetype end)
{
    const QList<TextLine> &lines = flow.lines.lines;
    auto line = std::lower_bound(lines.cbegin(), lines.cend(), start,
                                 [](const TextLine &l, qsizetype at) { return l.start < at; });
    if (line == lines.cend() || line->start != start)
        return nullptr;
    auto part = std::make_shared<FittedText>();
    part->text = flow.prepared.mid(start, end - start);
    part->pointSize = flow.lines.pointSize;
    part->lineHeight = flow.lines.lineHeight;
    part->ascent = flow.lines.ascent;
    for (; line != lines.cend() && line->start < end; ++line)
        part->lines.append({line->start - start, std::min(line->end, end) - start});
    return part;
}

// One entry of a list on a page: its number and its place.
struct ListCell {
    int n = 0;
    QRectF rect;
};

// The entries of list `e` a page shows from entry `first` + 1: row by row,
// `columns` entries a row, as many rows as fit the list's height (one at
// least). A row is `rowheight` tall, or as tall as the lines of an entry
// that breaks into several need.
QList<ListCell> listCells(ReportText &fitter, const ReportElement &e, const ReportParameters &params, int first,
                          int pageNumber, int pageCount)
{
    QList<ListCell> cells;
    const double cellWidth = e.rect.width() / e.columns;
    double top = e.rect.y();
    for (int n = first + 1;; n += e.columns) {
        QList<ListCell> row;
        double h = e.rowHeight;
        for (int c = 0; c < e.columns; ++c) {
            const QString name = expandParameter(e.param, n + c, pageNumber, pageCount);
            if (!params.contains(name))
                break;
            const FittedText fit = fitElement(fitter, e, params.value(name), QRectF(0, 0, cellWidth, e.rowHeight));
            if (fit.lines.size() > 1)
                h = std::max(h, fit.height() + 2 * kRowPadMm);
            row.append(ListCell{n + c, QRectF(e.rect.x() + c * cellWidth, top, cellWidth, 0)});
        }
        if (row.isEmpty() || (!cells.isEmpty() && top + h > e.rect.bottom() + 1e-6))
            break;
        for (ListCell &cell : row)
            cell.rect.setHeight(h);
        cells += row;
        top += h;
        if (row.size() < e.columns)
            break;
    }
    return cells;
}

// One page to walk and what its elements are resolved against.
struct PageWalk {
    ReportText &fitter;
    FlowTexts &flows;
    const ReportLayout &layout;
    const ReportParameters &params;
    const ReportPage &page;
    int pageNumber = 1;
    int pageCount = 1;
};

// Walks the page element by element, row bands and lists expanded.
template <class Visit> void walkPage(const PageWalk &walk, Visit &&visit)
{
    ReportText &fitter = walk.fitter;
    FlowTexts &flows = walk.flows;
    const ReportLayout &layout = walk.layout;
    const ReportParameters &params = walk.params;
    const ReportPage &page = walk.page;
    const int pageNumber = walk.pageNumber;
    const int pageCount = walk.pageCount;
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
        if (e.kind == ReportElement::Kind::Field && !e.flow.isEmpty()) {
            const FlowText &flow = flows.of(fitter, params, e);
            const qsizetype start = page.flowStart.value(e.flow, 0);
            const qsizetype end = flowEnd(fitter, e, flow, start);
            visit(Item{&e, e.rect, flow.prepared.mid(start, end - start), flowPart(flow, start, end)});
            continue;
        }
        if (e.kind != ReportElement::Kind::List) {
            visit(Item{&e, e.rect, resolve(e, 1)});
            continue;
        }
        const int first = e.flow.isEmpty() ? 0 : int(page.flowStart.value(e.flow, 0));
        for (const ListCell &cell : listCells(fitter, e, params, first, pageNumber, pageCount))
            visit(Item{&e, cell.rect, params.value(expandParameter(e.param, cell.n, pageNumber, pageCount))});
    }
    for (const ReportBand &band : def->bands) {
        const int rows = growing(band) ? int(page.rowHeights.size()) : band.count;
        double top = band.y;
        for (int row = 0; row < rows; ++row) {
            const int n = page.firstRow + row;
            const double h = growing(band) ? page.rowHeights.at(row) : band.rowHeight;
            for (const ReportElement &e : band.elements) {
                QRectF r = e.rect.translated(0, top);
                if (growing(band)) {
                    if (e.kind == ReportElement::Kind::Line && e.line.y1() >= band.rowHeight - 1e-6)
                        r.translate(0, h - band.rowHeight); // the row's bottom line
                    else if (e.kind != ReportElement::Kind::Line)
                        r.setHeight(std::max(r.height(), h - e.rect.y()));
                }
                // Lines carry no rectangle: their item's rectangle is moved
                // all the same, and the painter shifts the line by as much.
                visit(Item{&e, r, resolve(e, n)});
            }
            top += h;
        }
    }
}

// Draws the elements of one page. Texts are gathered per font and size and
// drawn when the page ends, one glyph run each: hundreds of small runs cost a
// writer far more than a few long ones. The text lies over every box and line
// of its page, as it would anyway. On fine devices (the PDF, a printer) every
// coordinate is put on the device's grid: the PDF then holds short whole
// numbers instead of nine decimals.
class Painter {
public:
    Painter(ReportCanvas &canvas, ReportText &fitter, QHash<quint64, QRawFont> &fonts)
        : m_canvas(canvas), m_fitter(fitter), m_raw(fonts)
    {
        m_dpi = canvas.dpi();
        m_k = m_dpi / 25.4;
        m_grid = m_dpi >= kGridDpi;
    }

    // A coordinate in millimetres on the device.
    double at(double mm) const { return m_grid ? std::round(mm * m_k) : mm * m_k; }
    QRectF device(const QRectF &mm) const
    {
        const double left = at(mm.left()), top = at(mm.top());
        return QRectF(left, top, at(mm.right()) - left, at(mm.bottom()) - top);
    }

    // A line width in millimetres on the device: on the grid a hairline
    // keeps one device unit (a width of 0 would be the device's thinnest
    // line, whatever its resolution); 0 draws no line.
    double width(double widthMm) const
    {
        if (widthMm <= 0)
            return 0;
        return m_grid ? std::max(1.0, at(widthMm)) : widthMm * m_k;
    }

    void text(const ReportElement &e, const QRectF &mm, const QString &value, const FittedText *lines = nullptr)
    {
        if (value.isEmpty())
            return;
        const FittedText fit = lines ? *lines : fitElement(m_fitter, e, value, mm);
        const QRectF inner = mm.adjusted(kPadMm, 0, -kPadMm, 0);
        const double block = fit.height();
        double top = inner.top();
        if (e.align & Qt::AlignBottom)
            top = inner.bottom() - block;
        else if (e.align & Qt::AlignVCenter)
            top = inner.top() + (inner.height() - block) / 2;
        top = std::max(top, inner.top()); // a block taller than its box starts at its top
        GlyphBatch &batch = this->batch(e.font, fit.pointSize);
        if (!batch.font.isValid())
            return;
        QVarLengthArray<quint32, 128> glyphs;
        QVarLengthArray<QPointF, 128> advances;
        for (qsizetype i = 0; i < fit.lines.size(); ++i) {
            const TextLine &l = fit.lines.at(i);
            qsizetype end = l.end;
            while (end > l.start && fit.text.at(end - 1) == u' ')
                --end;
            const int length = int(end - l.start);
            if (length <= 0)
                continue;
            glyphs.resize(length);
            int count = length;
            if (!batch.font.glyphIndexesForChars(fit.text.constData() + l.start, length, glyphs.data(), &count))
                continue;
            glyphs.resize(count);
            advances.resize(count);
            batch.font.advancesForGlyphIndexes(glyphs.constData(), advances.data(), count, QRawFont::UseDesignMetrics);
            double width = 0;
            for (const QPointF &a : std::as_const(advances))
                width += a.x();
            double x = inner.left() * m_k;
            if (e.align & Qt::AlignHCenter)
                x += (inner.width() * m_k - width) / 2;
            else if (e.align & Qt::AlignRight)
                x += inner.width() * m_k - width;
            const double baseline = snap((top + i * fit.lineHeight + fit.ascent) * m_k);
            // One glyph per character: prepare() leaves no character beyond
            // the first plane, so none takes two.
            const bool byChar = count == length;
            for (int g = 0; g < count; ++g) {
                batch.glyphs.append(glyphs[g]);
                batch.positions.append(QPointF(snap(x), baseline));
                batch.chars.append(byChar ? fit.text.at(l.start + g).unicode() : u'\ufffd');
                x += advances[g].x();
            }
        }
    }

    // The bars as one filled region: the PDF gets one rectangle per bar and a
    // single fill.
    void barcode(const QRectF &mm, const Code128Bars &bars)
    {
        if (bars.modules <= 0)
            return;
        const double moduleMm = mm.width() / (bars.modules + 2 * kQuietModules);
        const double left = mm.left() + kQuietModules * moduleMm;
        const double top = at(mm.top()), height = at(mm.bottom()) - top;
        QVarLengthArray<QRectF, 128> rects;
        rects.reserve(bars.bars.size());
        for (const auto &[x, w] : bars.bars) {
            const double x1 = at(left + x * moduleMm), x2 = at(left + (x + w) * moduleMm);
            rects.append(QRectF(x1, top, x2 - x1, height));
        }
        m_canvas.fillRects(rects.constData(), int(rects.size()));
    }

    // Draws the texts gathered so far.
    void flush()
    {
        for (GlyphBatch &b : m_batches) {
            if (b.glyphs.isEmpty())
                continue;
            m_canvas.glyphs(b.font, b.glyphs.constData(), b.positions.constData(), b.chars.constData(),
                            int(b.glyphs.size()), Qt::black);
            b.glyphs.clear();
            b.positions.clear();
            b.chars.clear();
        }
    }

private:
    // Resolutions from which coordinates are rounded to whole device units
    // (a twelfth of a millimetre at most); coarser ones are screens.
    static constexpr int kGridDpi = 300;

    struct GlyphBatch {
        int index = -1;
        double pointSize = 0;
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QList<char16_t> chars;
    };

    double snap(double device) const { return m_grid ? std::round(device) : device; }

    GlyphBatch &batch(int index, double pointSize)
    {
        for (GlyphBatch &b : m_batches)
            if (b.index == index && b.pointSize == pointSize)
                return b;
        GlyphBatch b;
        b.index = index;
        b.pointSize = pointSize;
        b.font = raw(index, pointSize);
        m_batches.append(b);
        return m_batches.last();
    }

    // The font at the device's resolution in `pointSize`.
    QRawFont raw(int index, double pointSize)
    {
        const quint64 key =
            (quint64(index) << 40) | (quint64(qRound(pointSize * 100)) << 20) | quint64(m_dpi & 0xfffff);
        auto it = m_raw.find(key);
        if (it == m_raw.end()) {
            QRawFont f = m_fitter.rawFont(index);
            if (f.isValid())
                f.setPixelSize(pointSize * m_dpi / 72.0);
            it = m_raw.insert(key, f);
        }
        return *it;
    }

    ReportCanvas &m_canvas;
    ReportText &m_fitter;
    QHash<quint64, QRawFont> &m_raw; // by font, size and resolution
    QList<GlyphBatch> m_batches;
    double m_k = 1;
    int m_dpi = 72;
    bool m_grid = false;
};

} // namespace

ReportDocument::ReportDocument(ReportLayout layout, ReportParameters parameters, QList<ReportPage> pages)
    : m_layout(std::move(layout)), m_parameters(std::move(parameters)), m_pages(std::move(pages)),
      m_text(ReportText::shared(m_layout))
{
}

ReportDocument::~ReportDocument() = default;
ReportDocument::ReportDocument(ReportDocument &&) noexcept = default;
ReportDocument &ReportDocument::operator=(ReportDocument &&) noexcept = default;

FlowTexts &ReportDocument::flows() const
{
    if (!m_flows)
        m_flows = std::make_unique<FlowTexts>();
    return *m_flows;
}

QList<ReportPage> ReportDocument::paginate(const ReportLayout &layout, const ReportParameters &parameters,
                                           const ReportSequence &sequence)
{
    const std::shared_ptr<ReportText> text = ReportText::shared(layout);
    ReportText &fitter = *text;
    FlowTexts flows;
    QList<ReportPage> pages;
    int row = 1;
    // Flow id -> where its next page begins, and where it ends.
    QHash<QString, qsizetype> next;
    QHash<QString, qsizetype> size;
    auto pending = [&] {
        if (row <= sequence.rows)
            return true;
        for (auto it = next.cbegin(); it != next.cend(); ++it)
            if (*it < size.value(it.key()))
                return true;
        return false;
    };
    do {
        const QString name = pages.isEmpty()        ? sequence.first
                             : row <= sequence.rows ? sequence.next
                                                    : sequence.overflow;
        const ReportDefinition *def = layout.report(name);
        if (!def)
            break;
        ReportPage page;
        page.report = name;
        page.firstRow = row;
        bool progress = pages.isEmpty();
        for (const ReportBand &band : def->bands) {
            if (!growing(band)) {
                row += band.count;
                progress = true;
                continue;
            }
            double room = band.bottom - band.y;
            while (row <= sequence.rows) {
                const double h = rowHeight(fitter, band, parameters, row);
                // A row that does not fit waits for the next page; only one
                // taller than a whole page of rows is put on one, as it is.
                if (h > room + 1e-6 && (!page.rowHeights.isEmpty() || name != sequence.next))
                    break;
                page.rowHeights.append(std::min(h, std::max(room, band.rowHeight)));
                room -= h;
                ++row;
                progress = true;
            }
        }
        for (const ReportElement &e : def->elements) {
            if (e.flow.isEmpty())
                continue;
            const qsizetype start = next.value(e.flow, 0);
            page.flowStart.insert(e.flow, start);
            if (e.kind == ReportElement::Kind::List) {
                qsizetype count = 0;
                while (parameters.contains(expandParameter(e.param, int(count) + 1, 0, 0)))
                    ++count;
                size.insert(e.flow, count);
                const qsizetype shown = start < count ? listCells(fitter, e, parameters, int(start), 0, 0).size() : 0;
                next.insert(e.flow, std::min(count, start + shown));
            } else {
                const FlowText &flow = flows.of(fitter, parameters, e);
                size.insert(e.flow, flow.prepared.size());
                next.insert(e.flow, flowEnd(fitter, e, flow, start));
            }
            progress = progress || next.value(e.flow) > start;
        }
        pages.append(page);
        if (!progress)
            break; // a sequence that cannot show the rest: nothing more to gain
    } while (pending() && pages.size() < 100000);
    return pages;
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

QString reportImageProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("o arquivo não existe");
    if (info.size() > kMaxImageBytes)
        return QStringLiteral("o arquivo tem %1 MB, mais que os %2 MB que uma imagem do relatório pode ter")
            .arg(QString::number(double(info.size()) / (1024 * 1024), 'f', 1).replace(u'.', u','))
            .arg(kMaxImageBytes / (1024 * 1024));
    QImageReader reader(path);
    if (!reader.canRead())
        return QStringLiteral("o arquivo não é uma imagem que o programa leia (PNG, JPEG, BMP ou GIF)");
    const QSize size = reader.size();
    if (!size.isValid())
        return QStringLiteral("o arquivo não é uma imagem que o programa leia (PNG, JPEG, BMP ou GIF)");
    if (size.width() > kMaxImagePixels || size.height() > kMaxImagePixels)
        return QStringLiteral("a imagem tem %1 x %2 pontos, mais que os %3 x %3 que uma imagem do relatório pode ter")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxImagePixels);
    // A damaged file can have a sound header: read it whole.
    if (reader.read().isNull())
        return QStringLiteral("a imagem está danificada e não pôde ser lida (%1)").arg(reader.errorString());
    return {};
}

QImage ReportDocument::image(const QString &path, const QSizeF &mm) const
{
    // Kept per file (and its date and size) and place: a logo is read and
    // scaled once per process, not once per document.
    static QMutex guard;
    static QHash<QString, QImage> known;
    const QFileInfo info(path);
    const QSize most(qCeil(mm.width() / 25.4 * kImageDpi), qCeil(mm.height() / 25.4 * kImageDpi));
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(path)
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size())
                            .arg(most.width())
                            .arg(most.height());
    {
        const QMutexLocker lock(&guard);
        if (auto it = known.constFind(key); it != known.constEnd())
            return *it;
    }
    QImage img;
    if (reportImageProblem(path).isEmpty()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        img = reader.read();
    }
    // The PDF keeps an image at its own resolution, compressed anew in every
    // document: a photo-sized logo is brought down to what print shows.
    if (!img.isNull() && !most.isEmpty() && (img.width() > most.width() || img.height() > most.height()))
        img = img.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QMutexLocker lock(&guard);
    if (known.size() >= kMaxKnownImages)
        known.clear();
    known.insert(key, img);
    return img;
}

template <class Visit> void ReportDocument::walk(int index, Visit &&visit) const
{
    walkPage({.fitter = *m_text,
              .flows = flows(),
              .layout = m_layout,
              .params = m_parameters,
              .page = m_pages.at(index),
              .pageNumber = index + 1,
              .pageCount = pageCount()},
             std::forward<Visit>(visit));
}

void ReportDocument::drawPage(int index, QPainter &painter) const
{
    painter.save();
    QPainterCanvas canvas(painter);
    drawPage(index, canvas);
    painter.restore();
}

void ReportDocument::drawPage(int index, ReportCanvas &canvas) const
{
    if (index < 0 || index >= m_pages.size())
        return;
    Painter out(canvas, *m_text, m_deviceFonts);
    walk(index, [&](const Item &item) {
        const ReportElement &e = *item.element;
        switch (e.kind) {
        case ReportElement::Kind::Text:
        case ReportElement::Kind::Field:
        case ReportElement::Kind::List:
            out.text(e, item.rect, item.text, item.lines.get());
            break;
        case ReportElement::Kind::Box:
            canvas.rect(out.device(item.rect), out.width(e.lineWidth), e.fill);
            break;
        case ReportElement::Kind::Line: {
            const double dy = item.rect.top() - e.rect.top();
            canvas.line(
                QLineF(out.at(e.line.x1()), out.at(e.line.y1() + dy), out.at(e.line.x2()), out.at(e.line.y2() + dy)),
                out.width(e.lineWidth));
            break;
        }
        case ReportElement::Kind::Image: {
            if (item.text.isEmpty())
                break;
            const QImage img = image(item.text, item.rect.size());
            if (img.isNull())
                break;
            const QRectF r = out.device(item.rect);
            const QSizeF size = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            canvas.image(QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2, size.width(),
                                size.height()),
                         img);
            break;
        }
        case ReportElement::Kind::Barcode:
            if (!item.text.isEmpty())
                out.barcode(item.rect, barcode(item.text));
            break;
        }
    });
    out.flush();
    if (!m_watermark.isEmpty())
        drawWatermark(canvas);
}

void ReportDocument::drawWatermark(ReportCanvas &canvas) const
{
    const double k = canvas.dpi() / 25.4;
    const double width = m_layout.width * k, height = m_layout.height * k;
    if (!m_watermarkFont.isValid()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setHintingPreference(QFont::PreferNoHinting);
        m_watermarkFont = QRawFont::fromFont(font);
        if (!m_watermarkFont.isValid())
            return;
    }
    QString text = m_watermark.trimmed();
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c.isSurrogate())
            c = u' ';
    QRawFont font = m_watermarkFont;
    font.setPixelSize(100);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.size() != text.size())
        return;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    double natural = 0;
    for (const QPointF &a : advances)
        natural += a.x();
    const double naturalHeight = font.ascent() + font.descent();
    if (natural <= 0 || naturalHeight <= 0)
        return;
    // Straight across the middle of the page, nine tenths of its width (a
    // fifth of its height at most): level text is what a reader of the PDF,
    // a person's eye or a text extractor, takes in as one phrase.
    const double scale = std::min(0.9 * width / natural, 0.2 * height / naturalHeight);
    font.setPixelSize(100 * scale);
    double x = (width - natural * scale) / 2;
    const double baseline = (height + (font.ascent() - font.descent())) / 2;
    QList<QPointF> positions;
    for (const QPointF &a : advances) {
        positions.append(QPointF(x, baseline));
        x += a.x() * scale;
    }
    // Translucent, so the page underneath stays legible.
    canvas.glyphs(font, glyphs.constData(), positions.constData(), reinterpret_cast<const char16_t *>(text.utf16()),
                  int(glyphs.size()), QColor(200, 0, 0, 110));
}

QStringList ReportDocument::pageTexts(int index) const
{
    QStringList texts;
    if (index < 0 || index >= m_pages.size())
        return texts;
    walk(index, [&](const Item &item) {
        const auto kind = item.element->kind;
        if ((kind == ReportElement::Kind::Text || kind == ReportElement::Kind::Field ||
             kind == ReportElement::Kind::List) &&
            !item.text.isEmpty())
            texts.append(item.text);
    });
    if (!m_watermark.isEmpty())
        texts.append(m_watermark);
    return texts;
}

const Code128Bars &ReportDocument::barcode(const QString &text) const
{
    auto it = m_barcodes.constFind(text);
    if (it == m_barcodes.constEnd())
        it = m_barcodes.insert(text, code128Bars(text.toUtf8()));
    return *it;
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
