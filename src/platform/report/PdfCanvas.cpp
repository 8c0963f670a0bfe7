/*
 * Turns drawing calls into PDF operators and, at the end, into a whole file. Drawing appends text
 * to the content of the current page, and endPage writes that content out as objects. Calls made
 * outside a page draw nothing, so newPage comes first. Images are written to the file when first
 * drawn, but fonts, the shared resources and the page tree wait for finish, because only then are
 * the glyphs, names and pages all known. Object numbers are therefore reserved early and their
 * objects written later, one at a time into a single buffer.
 */
#include "platform/report/PdfCanvas.h"

#include "platform/report/EmbeddedFont.h"
#include "platform/system/Clock.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// A page 210 mm wide comes to about 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Glyphs closer than this (device units) to where the previous glyph's
// advance leaves the pen continue its string; others start a new one. Glyph
// positions come rounded to whole units, so they stray from the advances by
// up to a unit.
constexpr double kSameString = 1.01;

const char kHex[] = "0123456789ABCDEF";

// Writes four hex digits, high digit first, so 0x1A becomes 001A. Bits above the lowest sixteen
// are dropped. Serves both glyph ids in strings and UTF-16 values in the ToUnicode map.
void appendHex16(QByteArray &out, quint32 v)
{
    const char digits[4] = {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    out.append(digits, 4);
}

// An image as the PDF holds it: its dictionary entries and compressed
// samples, and its transparency (a soft mask) when it has one.
struct EncodedImage {
    // Holds no object numbers, since these differ from document to document; image() adds the
    // reference to the mask itself. That is what lets one encoding serve several documents.
    QByteArray entries;
    QByteArray samples;
    // Both mask fields stay empty for an image without an alpha channel, and image() tests `mask`
    // to decide whether to write one.
    QByteArray maskEntries;
    QByteArray mask;
};

EncodedImage encode(const QImage &source)
{
    EncodedImage e;
    const bool alpha = source.hasAlphaChannel();
    const bool gray = source.isGrayscale();
    // ARGB32 holds colours not multiplied by alpha, which is what a soft mask expects beside it.
    // Gray images with alpha also pass through it and are reduced to one sample per pixel below.
    const QImage img = source.convertToFormat(alpha  ? QImage::Format_ARGB32
                                              : gray ? QImage::Format_Grayscale8
                                                     : QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    QByteArray samples, mask;
    samples.reserve(qsizetype(w) * h * (gray ? 1 : 3));
    if (alpha) {
        mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x];
                if (gray) {
                    samples.append(char(qGray(c)));
                } else {
                    samples.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
                }
                mask.append(char(qAlpha(c)));
            }
        }
    } else {
        const qsizetype row = qsizetype(w) * (gray ? 1 : 3);
        for (int y = 0; y < h; ++y)
            samples.append(reinterpret_cast<const char *>(img.constScanLine(y)), row);
    }
    QByteArray size = " /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
    e.entries = "/Type /XObject /Subtype /Image" + size + " /BitsPerComponent 8 /ColorSpace " +
                (gray ? "/DeviceGray" : "/DeviceRGB");
    e.samples = pdf::deflate(samples);
    if (alpha) {
        e.maskEntries = "/Type /XObject /Subtype /Image" + size + " /BitsPerComponent 8 /ColorSpace /DeviceGray";
        e.mask = pdf::deflate(mask);
    }
    return e;
}

// Images are mostly the same logo document after document: encoded once.
EncodedImage encoded(const QImage &image)
{
    static QMutex guard;
    static QList<std::pair<qint64, EncodedImage>> known;
    // Copies of a QImage that share their pixels have the same key, and changing the pixels gives
    // a new one, so a changed image is not mistaken for its earlier state.
    const qint64 key = image.cacheKey();
    {
        const QMutexLocker lock(&guard);
        for (const auto &[k, e] : std::as_const(known))
            if (k == key)
                return e;
    }
    // Done without the lock, so other threads can look up images meanwhile. Two threads meeting
    // the same new image may both encode it and add it; lookups then take the first entry.
    EncodedImage e = encode(image);
    const QMutexLocker lock(&guard);
    // At most eight images are kept. The one added longest ago goes first, however recently it was
    // used.
    if (known.size() >= 8)
        known.removeFirst();
    known.append({key, e});
    return e;
}

} // namespace

PdfCanvas::PdfCanvas(double widthMm, double heightMm, int dpi)
    : m_widthPt(widthMm * kPointsPerMm), m_heightPt(heightMm * kPointsPerMm), m_dpi(std::max(1, dpi))
{
    // Pages name the tree and the resources long before either is written, so both numbers are
    // taken here.
    m_tree = m_objects.reserve();
    m_resources = m_objects.reserve();
}

PdfCanvas::~PdfCanvas() = default;

// The remembered width, colour and opacity are reset because each PDF page starts with a fresh
// graphics state: black, opaque. A width of -1 matches no width drawn, so the first stroke writes
// its own.
void PdfCanvas::newPage()
{
    if (m_inPage)
        endPage();
    m_inPage = true;
    m_content.clear();
    m_lineWidth = -1;
    m_fill = Qt::black;
    m_opacity = 255;
    // Device units, y downwards from the top-left corner; square line ends
    // and mitred corners as the painter draws them.
    const double k = 72.0 / m_dpi;
    // At 300 dpi k is 0.24, so the point (300, 300) lands 72 points from the left edge and 72
    // below the top. The scale has nine decimals because it multiplies coordinates that run into
    // the thousands.
    pdf::appendNumber(m_content, k, 9);
    m_content.append(" 0 0 ");
    pdf::appendNumber(m_content, -k, 9);
    m_content.append(" 0 ");
    pdf::appendNumber(m_content, m_heightPt, 4);
    m_content.append(" cm 2 J 0 j\n");
}

void PdfCanvas::endPage()
{
    m_inPage = false;
    const int content = m_objects.reserve();
    const int page = m_objects.reserve();
    // The stream has to be complete before begin(page): both go to the same buffer, and an object
    // opened inside another would break the file.
    m_objects.stream(content, "", m_content);
    QByteArray &out = m_objects.begin(page);
    out.append("<</Type /Page /Parent ");
    pdf::appendInteger(out, m_tree);
    out.append(" 0 R /MediaBox [0 0 ");
    pdf::appendNumber(out, m_widthPt, 4);
    out.append(' ');
    pdf::appendNumber(out, m_heightPt, 4);
    out.append("] /Resources ");
    pdf::appendInteger(out, m_resources);
    out.append(" 0 R /Contents ");
    pdf::appendInteger(out, content);
    out.append(" 0 R>>");
    m_objects.end();
    m_pages.append(page);
}

// Each number is followed by a space, so an operator or another pair can come straight after. Also
// used for widths and heights.
void PdfCanvas::point(double x, double y)
{
    pdf::appendNumber(m_content, x, 2);
    m_content.append(' ');
    pdf::appendNumber(m_content, y, 2);
    m_content.append(' ');
}

void PdfCanvas::lineWidth(double width)
{
    if (m_lineWidth == width)
        return;
    m_lineWidth = width;
    pdf::appendNumber(m_content, width, 3);
    m_content.append(" w\n");
}

// Writes only what differs from the current state. Colour and opacity are compared separately, as
// rgb() leaves alpha out and PDF sets the two by different operators.
void PdfCanvas::fillColor(const QColor &color)
{
    if (color.rgb() != m_fill.rgb()) {
        m_fill = color;
        const QColor c = color.toRgb();
        // Equal components need just one number: (128, 128, 128) is written as 0.502 g.
        if (c.red() == c.green() && c.green() == c.blue()) {
            pdf::appendNumber(m_content, c.redF(), 3);
            m_content.append(" g\n");
        } else {
            pdf::appendNumber(m_content, c.redF(), 3);
            m_content.append(' ');
            pdf::appendNumber(m_content, c.greenF(), 3);
            m_content.append(' ');
            pdf::appendNumber(m_content, c.blueF(), 3);
            m_content.append(" rg\n");
        }
    }
    const int opacity = color.alpha();
    if (opacity != m_opacity) {
        m_opacity = opacity;
        // Each opacity is listed once, and finish() defines a graphics state under the same name.
        // Opaque drawing needs none at first, but going back to 255 after another value adds
        // GS255.
        if (!m_opacities.contains(opacity))
            m_opacities.append(opacity);
        m_content.append("/GS");
        pdf::appendInteger(m_content, opacity);
        m_content.append(" gs\n");
    }
}

// An invalid `fill` means outline only, and a width of 0 or less means fill only; with neither,
// nothing is drawn. No stroke colour is ever written, so outlines keep PDF's initial black.
void PdfCanvas::rect(const QRectF &rect, double width, const QColor &fill)
{
    if (!m_inPage || (width <= 0 && !fill.isValid()))
        return;
    // Colour and width must precede the path, since PDF allows no such operators between building
    // a path and painting it.
    if (fill.isValid())
        fillColor(fill);
    if (width > 0)
        lineWidth(width);
    point(rect.x(), rect.y());
    point(rect.width(), rect.height());
    m_content.append(!fill.isValid() ? "re S\n" : width > 0 ? "re B\n" : "re f\n");
}

void PdfCanvas::line(const QLineF &line, double width)
{
    if (!m_inPage || width <= 0)
        return;
    lineWidth(width);
    point(line.x1(), line.y1());
    m_content.append("m ");
    point(line.x2(), line.y2());
    m_content.append("l S\n");
}

// All rectangles form one path painted by a single operator, whose nonzero winding rule keeps
// overlaps of rectangles drawn in the same direction filled.
void PdfCanvas::fillRects(const QRectF *rects, int count)
{
    if (!m_inPage || count <= 0)
        return;
    fillColor(Qt::black);
    for (int i = 0; i < count; ++i) {
        point(rects[i].x(), rects[i].y());
        point(rects[i].width(), rects[i].height());
        m_content.append("re\n");
    }
    m_content.append("f\n");
}

void PdfCanvas::image(const QRectF &rect, const QImage &img)
{
    if (!m_inPage || img.isNull())
        return;
    const qint64 key = img.cacheKey();
    // An image is stored once per document, and drawing it again only repeats its name. This is
    // apart from the process-wide store in encoded(), which saves the compression but not the
    // bytes in the file.
    auto it = std::find_if(m_images.begin(), m_images.end(), [&](const Image &i) { return i.key == key; });
    if (it == m_images.end()) {
        const EncodedImage e = encoded(img);
        Image i;
        i.key = key;
        i.id = m_objects.reserve();
        i.resource = "/Im" + QByteArray::number(m_images.size());
        QByteArray entries = e.entries;
        if (!e.mask.isEmpty()) {
            const int mask = m_objects.reserve();
            m_objects.compressedStream(mask, e.maskEntries, e.mask);
            entries += " /SMask " + QByteArray::number(mask) + " 0 R";
        }
        m_objects.compressedStream(i.id, entries, e.samples);
        m_images.append(i);
        // Taken anew, because the append may have moved the list.
        it = m_images.end() - 1;
    }
    // The image's unit square, its first row at the top.
    m_content.append("q ");
    // The negative height turns the image over for the downward axis. For a rectangle from y 100
    // to 150, the image's top at 1 goes to 150 - 50 = 100 and its bottom at 0 to 150. The q and Q
    // keep this matrix from later drawing.
    pdf::appendNumber(m_content, rect.width(), 3);
    m_content.append(" 0 0 ");
    pdf::appendNumber(m_content, -rect.height(), 3);
    m_content.append(' ');
    point(rect.x(), rect.bottom());
    m_content.append("cm ");
    m_content.append(it->resource);
    m_content.append(" Do Q\n");
}

// Looks up the sized font first, then the face, so one face at several sizes shares a single
// embedded font and glyph list. A face that cannot be embedded is remembered as -1 and not asked
// for again. The pointer returned goes into m_fonts and holds only until another font is added.
PdfCanvas::Font *PdfCanvas::font(const QRawFont &raw)
{
    for (const auto &[known, index] : std::as_const(m_rawFonts))
        if (known == raw)
            return index < 0 ? nullptr : &m_fonts[index];
    const std::shared_ptr<const EmbeddedFont> file = EmbeddedFont::shared(raw);
    int index = -1;
    if (file) {
        for (int i = 0; i < m_fonts.size() && index < 0; ++i)
            if (m_fonts.at(i).file == file)
                index = i;
        if (index < 0) {
            Font f;
            f.file = file;
            f.id = m_objects.reserve();
            f.resource = "/F" + QByteArray::number(m_fonts.size());
            f.text.assign(size_t(file->glyphCount()), 0);
            m_fonts.append(f);
            index = int(m_fonts.size() - 1);
        }
    }
    m_rawFonts.append({raw, index});
    return index < 0 ? nullptr : &m_fonts[index];
}

void PdfCanvas::glyphs(const QRawFont &raw, const quint32 *glyphs, const QPointF *positions, const char16_t *chars,
                       int count, const QColor &color)
{
    if (!m_inPage || count <= 0)
        return;
    Font *f = font(raw);
    if (!f) {
        m_usable = false;
        return;
    }
    const EmbeddedFont &file = *f->file;
    const double size = raw.pixelSize();
    const double scale = size / file.unitsPerEm();
    fillColor(color);
    m_content.append("BT ");
    m_content.append(f->resource);
    m_content.append(' ');
    pdf::appendNumber(m_content, size, 3);
    m_content.append(" Tf\n");
    bool open = false;
    double nextX = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        quint32 g = glyphs[i];
        // Ids beyond the font become glyph 0, the missing glyph, which also keeps the index into
        // `text` in range.
        if (g >= quint32(file.glyphCount()))
            g = 0;
        // The first character drawn with a glyph is the one text extraction will give for it. No
        // character, or half of a surrogate pair, is stored as U+FFFD; it must not be 0, which
        // would mean the glyph was not drawn.
        if (f->text[g] == 0) {
            const char16_t c = chars[i];
            f->text[g] = c == 0 || (c >= 0xd800 && c < 0xe000) ? 0xfffd : c;
            f->used.append(g);
        }
        const QPointF &p = positions[i];
        // nextX follows the pen as a viewer moves it, not the given positions, so rounding cannot
        // build up unseen. With size 20, 1000 units to the em and an advance of 556, a glyph at
        // 100 leaves the pen at 111.12: the next one at 111 continues the string, one at 113
        // starts another.
        if (!open || p.y() != y || std::abs(p.x() - nextX) > kSameString) {
            if (open)
                m_content.append("> Tj\n");
            // Text space upright again inside the page's downward space.
            m_content.append("1 0 0 -1 ");
            point(p.x(), p.y());
            m_content.append("Tm <");
            open = true;
            nextX = p.x();
            y = p.y();
        }
        appendHex16(m_content, g);
        nextX += file.advance(g) * scale;
    }
    if (open)
        m_content.append("> Tj\n");
    m_content.append("ET\n");
}

// Runs once the pages are done, when `used` is complete. Returns false before reserving or writing
// anything if the subset fails.
bool PdfCanvas::writeFont(const Font &f)
{
    const EmbeddedFont &file = *f.file;
    QList<quint32> glyphs = f.used;
    // Ascending order is needed below: the widths are grouped by consecutive ids, and the last id
    // gives the size of the CID map. It also makes the tag independent of drawing order.
    std::sort(glyphs.begin(), glyphs.end());
    // A subset is named by a tag of six capitals of its own before the font's name.
    size_t h = qHashRange(glyphs.cbegin(), glyphs.cend());
    QByteArray name(6, 'A');
    // The hash is written in base 26, lowest digit first: 27 would give BBAAAA.
    for (char &c : name) {
        c = char('A' + h % 26);
        h /= 26;
    }
    name += '+' + file.postscriptName();
    // PDF measures glyphs in thousandths of the em: with 2048 units to the em, an advance of 1139
    // becomes 556.
    const double em = 1000.0 / file.unitsPerEm();

    QList<char32_t> characters;
    characters.reserve(glyphs.size());
    for (const quint32 g : std::as_const(glyphs))
        characters.append(f.text[g]);
    const EmbeddedFont::Subset subset = file.subset(glyphs, characters);
    if (subset.file.isEmpty())
        return false;

    // These objects refer to one another, so all their numbers are needed before the first is
    // written.
    const int cid = m_objects.reserve(), descriptor = m_objects.reserve(), program = m_objects.reserve(),
              unicode = m_objects.reserve(), cidToGid = m_objects.reserve();
    QByteArray &type0 = m_objects.begin(f.id);
    type0.append("<</Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                 QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R>>");
    m_objects.end();

    QByteArray &out = m_objects.begin(cid);
    out.append("<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
               " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
               QByteArray::number(descriptor) + " 0 R /CIDToGIDMap " + QByteArray::number(cidToGid) + " 0 R /W [");
    // Consecutive ids share one list of widths: glyphs 5, 6, 7 and 12 give 5 with three widths,
    // then 12 with one.
    for (qsizetype i = 0; i < glyphs.size();) {
        qsizetype j = i + 1;
        while (j < glyphs.size() && glyphs.at(j) == glyphs.at(j - 1) + 1)
            ++j;
        pdf::appendInteger(out, glyphs.at(i));
        out.append(" [");
        for (qsizetype k = i; k < j; ++k) {
            if (k > i)
                out.append(' ');
            pdf::appendInteger(out, qRound(file.advance(glyphs.at(k)) * em));
        }
        out.append("] ");
        i = j;
    }
    out.append("]>>");
    m_objects.end();

    const QRect box = file.box(glyphs);
    QByteArray &d = m_objects.begin(descriptor);
    // Flag 4 marks the font as symbolic, and 1 is added for fixed pitch.
    d.append("<</Type /FontDescriptor /FontName /" + name + " /Flags " + QByteArray::number(file.fixedPitch() ? 5 : 4) +
             " /FontBBox [");
    for (const int v : {box.left(), box.top(), box.right(), box.bottom()}) {
        pdf::appendInteger(d, qRound(v * em));
        d.append(' ');
    }
    d.append("] /ItalicAngle ");
    pdf::appendNumber(d, file.italicAngle(), 2);
    d.append(" /Ascent ");
    pdf::appendInteger(d, qRound(file.ascent() * em));
    d.append(" /Descent ");
    pdf::appendInteger(d, qRound(file.descent() * em));
    d.append(" /CapHeight ");
    pdf::appendInteger(d, qRound(file.capHeight() * em));
    d.append(" /StemV 80 /FontFile2 ");
    pdf::appendInteger(d, program);
    d.append(" 0 R>>");
    m_objects.end();

    // Length1 is the size of the font file before compression; the compressed length is added by
    // stream().
    m_objects.stream(program, "/Length1 " + QByteArray::number(subset.file.size()), subset.file);

    // The pages name glyphs by their ids in the whole font (the CIDs): each
    // CID's glyph in the subset, two bytes each, 0 for CIDs not drawn.
    QByteArray map(qsizetype(glyphs.isEmpty() ? 1 : glyphs.last() + 1) * 2, '\0');
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // High byte first: glyph 36 with the subset id 3 puts 0 and 3 at bytes 72 and 73.
        map[glyphs.at(i) * 2] = char(subset.glyphIds.at(i) >> 8);
        map[glyphs.at(i) * 2 + 1] = char(subset.glyphIds.at(i));
    }
    m_objects.stream(cidToGid, "", map);

    QByteArray toUnicode("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    // A CMap block may hold at most 100 entries, so 250 glyphs are written as 100, 100 and 50.
    for (qsizetype i = 0; i < glyphs.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, glyphs.size() - i);
        pdf::appendInteger(toUnicode, n);
        toUnicode.append(" beginbfchar\n");
        for (qsizetype k = i; k < i + n; ++k) {
            toUnicode.append('<');
            appendHex16(toUnicode, glyphs.at(k));
            toUnicode.append("> <");
            appendHex16(toUnicode, f.text[glyphs.at(k)]);
            toUnicode.append(">\n");
        }
        toUnicode.append("endbfchar\n");
    }
    toUnicode.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    m_objects.stream(unicode, "", toUnicode);
    return true;
}

// Can be called once: the last step hands over the buffer and clears the object table, so nothing
// can be drawn afterwards.
QByteArray PdfCanvas::finish(const QString &title, const QString &creator)
{
    if (m_inPage)
        endPage();
    // A document without drawn pages gets one blank page.
    if (m_pages.isEmpty()) {
        newPage();
        endPage();
    }
    for (const Font &f : std::as_const(m_fonts)) {
        if (!writeFont(f)) {
            m_usable = false;
            return QByteArray();
        }
    }

    // All pages share this dictionary, so it has to wait until every font, image and opacity is
    // known. The names must match those written into the page contents.
    QByteArray &r = m_objects.begin(m_resources);
    r.append("<</ProcSet [/PDF /Text /ImageB /ImageC]");
    if (!m_fonts.isEmpty()) {
        r.append(" /Font <<");
        for (const Font &f : std::as_const(m_fonts))
            r.append(f.resource + ' ' + QByteArray::number(f.id) + " 0 R ");
        r.append(">>");
    }
    if (!m_images.isEmpty()) {
        r.append(" /XObject <<");
        for (const Image &i : std::as_const(m_images))
            r.append(i.resource + ' ' + QByteArray::number(i.id) + " 0 R ");
        r.append(">>");
    }
    if (!m_opacities.isEmpty()) {
        r.append(" /ExtGState <<");
        for (const int o : std::as_const(m_opacities)) {
            // The state sets fills (ca) and strokes (CA) alike; 128 becomes 0.502.
            r.append("/GS" + QByteArray::number(o) + " <</ca ");
            pdf::appendNumber(r, o / 255.0, 3);
            r.append(" /CA ");
            pdf::appendNumber(r, o / 255.0, 3);
            r.append(">> ");
        }
        r.append(">>");
    }
    r.append(">>");
    m_objects.end();

    QByteArray &pages = m_objects.begin(m_tree);
    pages.append("<</Type /Pages /Count " + QByteArray::number(m_pages.size()) + " /Kids [");
    for (const int p : std::as_const(m_pages))
        pages.append(QByteArray::number(p) + " 0 R ");
    pages.append("]>>");
    m_objects.end();

    const int catalog = m_objects.reserve(), info = m_objects.reserve();
    m_objects.begin(catalog).append("<</Type /Catalog /Pages " + QByteArray::number(m_tree) + " 0 R>>");
    m_objects.end();
    QByteArray &i = m_objects.begin(info);
    i.append("<</Title " + pdf::textString(title) + " /Creator " + pdf::textString(creator) + " /Producer " +
             pdf::textString(creator) + " /CreationDate (" + pdf::date(agora()) + ")>>");
    m_objects.end();
    return m_objects.finish(catalog, info);
}
