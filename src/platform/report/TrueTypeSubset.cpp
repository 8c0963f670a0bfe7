/*
 * Cuts a font loaded by Qt down to the glyphs asked for and writes them as a small TrueType file
 * of its own. parse copies the tables and checks their sizes and offsets once, so that metrics and
 * glyph slices can later be read straight from them. subset then collects the glyphs with the
 * components they are built from, renumbers those components, rebuilds the tables and computes the
 * checksums. strippedGlyph supplies the outlines without their instructions and caches them in the
 * font, which is why subset holds the font's lock. Parsed fonts are shared across threads under a
 * separate lock.
 */
#include "platform/report/TrueTypeSubset.h"

#include <QHash>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Every caller checks the table's size first. Kept out of line: inlined
// into a function that also handles empty tables, GCC's bounds warning
// (with the sanitizers' flags) takes Qt's shared empty array for the table.
[[gnu::noinline]] quint16 u16(const QByteArray &b, qsizetype at)
{
    // Font numbers are big-endian. Reading through uchar keeps a byte such as 0xFF from being
    // sign-extended before the shift.
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint16(p[0] << 8 | p[1]);
}

qint16 s16(const QByteArray &b, qsizetype at)
{
    return qint16(u16(b, at));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) << 16 | u16(b, at + 2);
}

// Overwrites in place: both bytes must already exist, while append16 is the one that grows the
// array.
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v >> 16));
    put16(b, at + 2, quint16(v));
}

void append16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v));
}

void append32(QByteArray &b, quint32 v)
{
    append16(b, quint16(v >> 16));
    append16(b, quint16(v));
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros on the right, so a fifth and last byte 0x12 adds 0x12000000, the same sum as over the
// padded table in the file.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    const qsizetype whole = table.size() & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += u32(table, i);
    if (whole < table.size()) {
        quint32 last = 0;
        for (qsizetype i = whole; i < whole + 4; ++i)
            last = last << 8 | (i < table.size() ? uchar(table.at(i)) : 0);
        sum += last;
    }
    return sum;
}

// Composite glyph flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;
constexpr quint16 kHaveInstructions = 0x0100;

// Components nested deeper than this are not followed (a font that names
// itself would otherwise never end).
constexpr int kMaxNesting = 8;

// The PostScript name (name id 6) of a 'name' table, Windows or Macintosh.
QByteArray nameInTable(const QByteArray &name)
{
    if (name.size() < 6)
        return QByteArray();
    const int count = u16(name, 2);
    const qsizetype strings = u16(name, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + qsizetype(i) * 12;
        if (r + 12 > name.size())
            break;
        const quint16 platform = u16(name, r), id = u16(name, r + 6);
        const qsizetype length = u16(name, r + 8), at = strings + u16(name, r + 10);
        // A record whose string runs past the table is skipped, not fatal: a later record may
        // still hold the name.
        if (id != 6 || at + length > name.size())
            continue;
        QByteArray out;
        // These platforms store two bytes per character and platform 1 stores one. Only printable
        // ASCII without blanks is kept, and a record that leaves nothing lets the search go on.
        if (platform == 3 || platform == 0) {
            for (qsizetype k = 0; k + 1 < length; k += 2) {
                const quint16 c = u16(name, at + k);
                if (c > 0x20 && c < 0x7f)
                    out.append(char(c));
            }
        } else if (platform == 1) {
            for (qsizetype k = 0; k < length; ++k) {
                const char c = name.at(at + k);
                if (c > 0x20 && c < 0x7f)
                    out.append(c);
            }
        }
        if (!out.isEmpty())
            return out;
    }
    return QByteArray();
}

// Characters PDF names must not hold as they are.
QByteArray nameSafe(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QByteArrayView("()<>[]{}/%#").contains(char(c.unicode())))
            out.append(char(c.unicode()));
    return out;
}

} // namespace

std::shared_ptr<TrueTypeFont> TrueTypeFont::read(const QRawFont &font)
{
    std::shared_ptr<TrueTypeFont> f(new TrueTypeFont);
    if (!font.isValid() || !f->parse(font))
        return nullptr;
    return f;
}

// The lock is not held while a font is parsed, so two threads may parse the same face at once; the
// later insert replaces the earlier entry and both pointers stay valid. A face that cannot be
// parsed is kept as null, which saves trying it again.
std::shared_ptr<const TrueTypeFont> TrueTypeFont::shared(const QRawFont &font)
{
    static QMutex guard;
    static QHash<QByteArray, std::shared_ptr<const TrueTypeFont>> known;
    // A face is told by its names and its 'head' table (which carries the
    // font's dates and checksum), whatever size it is drawn in.
    const QByteArray key = (font.familyName() + u'|' + font.styleName()).toUtf8() + '|' +
                           QByteArray::number(font.weight()) + '|' + QByteArray::number(int(font.style())) + '|' +
                           font.fontTable("head");
    {
        const QMutexLocker lock(&guard);
        if (auto it = known.constFind(key); it != known.constEnd())
            return *it;
    }
    std::shared_ptr<const TrueTypeFont> f = read(font);
    const QMutexLocker lock(&guard);
    // Dropping the whole store is harmless to holders of a font, since their shared pointers keep
    // it alive.
    if (known.size() >= 32)
        known.clear();
    known.insert(key, f);
    return f;
}

bool TrueTypeFont::parse(const QRawFont &font)
{
    m_head = font.fontTable("head");
    m_hhea = font.fontTable("hhea");
    m_maxp = font.fontTable("maxp");
    m_hmtx = font.fontTable("hmtx");
    m_glyf = font.fontTable("glyf");
    m_os2 = font.fontTable("OS/2");
    m_post = font.fontTable("post");
    const QByteArray loca = font.fontTable("loca");
    // These minimum sizes cover the fixed fields read from the three tables below, and the ones
    // subset overwrites in them.
    if (m_head.size() < 54 || m_hhea.size() < 36 || m_maxp.size() < 6 || m_glyf.isEmpty() || loca.isEmpty())
        return false;
    m_unitsPerEm = u16(m_head, 18);
    if (m_unitsPerEm < 16 || m_unitsPerEm > 16384)
        return false;
    // Font coordinates grow upwards, so top() holds the lowest y and bottom() the highest. QRect's
    // width() and height() count one more than the difference of the corners.
    m_box = QRect(QPoint(s16(m_head, 36), s16(m_head, 38)), QPoint(s16(m_head, 40), s16(m_head, 42)));
    m_glyphCount = u16(m_maxp, 4);
    m_horizontalMetrics = u16(m_hhea, 34);
    // The first m_horizontalMetrics glyphs have an advance and a bearing (4 bytes), the rest only
    // a bearing (2 bytes): 3 full entries for 5 glyphs need 3 * 4 + 2 * 2 = 16 bytes. The
    // comparison before it keeps the subtraction from going negative.
    if (m_glyphCount == 0 || m_horizontalMetrics == 0 || m_horizontalMetrics > m_glyphCount ||
        m_hmtx.size() < qsizetype(m_horizontalMetrics) * 4 + qsizetype(m_glyphCount - m_horizontalMetrics) * 2)
        return false;
    const bool longOffsets = s16(m_head, 50) == 1;
    // One entry more than there are glyphs: glyph g lies between entries g and g + 1. Short
    // offsets are stored halved, hence the doubling below.
    if (loca.size() < (qsizetype(m_glyphCount) + 1) * (longOffsets ? 4 : 2))
        return false;
    m_loca.resize(size_t(m_glyphCount) + 1);
    for (int g = 0; g <= m_glyphCount; ++g) {
        m_loca[g] = longOffsets ? u32(loca, qsizetype(g) * 4) : quint32(u16(loca, qsizetype(g) * 2)) * 2;
        // Offsets that never decrease and stay inside 'glyf' guarantee that every slice
        // strippedGlyph takes is within the table and has no negative length.
        if (m_loca[g] > quint32(m_glyf.size()) || (g > 0 && m_loca[g] < m_loca[g - 1]))
            return false;
    }
    m_stripped.resize(size_t(m_glyphCount));

    m_ascent = s16(m_hhea, 4);
    m_descent = s16(m_hhea, 6);
    if (m_ascent == 0 && m_descent == 0 && m_os2.size() >= 72) {
        m_ascent = s16(m_os2, 68);
        m_descent = s16(m_os2, 70);
    }
    m_capHeight = m_os2.size() >= 90 && u16(m_os2, 0) >= 2 ? s16(m_os2, 88) : m_ascent;
    if (m_post.size() >= 16) {
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 gives -12 degrees.
        m_italicAngle = double(qint32(u32(m_post, 4))) / 65536.0;
        m_fixedPitch = u32(m_post, 12) != 0;
    }
    m_postscriptName = nameInTable(font.fontTable("name"));
    if (m_postscriptName.isEmpty())
        m_postscriptName = nameSafe(font.familyName()) + '-' + nameSafe(font.styleName());
    return true;
}

// In font units. Glyphs past the last full entry share its advance: with 3 entries, glyph 4 reads
// entry 2.
int TrueTypeFont::advance(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphCount))
        return 0;
    const quint32 metric = std::min(glyph, quint32(m_horizontalMetrics - 1));
    return u16(m_hmtx, qsizetype(metric) * 4);
}

// The glyph must be below m_glyphCount; it is not checked here. With 3 full entries, the bearing
// of glyph 4 is at 3 * 4 + 1 * 2 = 14.
int TrueTypeFont::leftBearing(quint32 glyph) const
{
    if (glyph < quint32(m_horizontalMetrics))
        return s16(m_hmtx, qsizetype(glyph) * 4 + 2);
    return s16(m_hmtx, qsizetype(m_horizontalMetrics) * 4 + qsizetype(glyph - m_horizontalMetrics) * 2);
}

// Works on first use and then answers from m_stripped, so the caller must hold m_guard. `done` is
// set before the data is examined: a glyph that is blank or malformed stays empty and is not
// examined again.
const TrueTypeFont::Stripped &TrueTypeFont::strippedGlyph(quint32 glyph) const
{
    Stripped &s = m_stripped[glyph];
    if (s.done)
        return s;
    s.done = true;
    const qsizetype begin = m_loca[glyph], end = m_loca[glyph + 1];
    const QByteArray g = QByteArray::fromRawData(m_glyf.constData() + begin, end - begin);
    if (g.size() < 10)
        return s;
    const int contours = s16(g, 0);
    if (contours >= 0) {
        // Header and contour ends, no instructions, then flags and points.
        const qsizetype lengthAt = 10 + qsizetype(contours) * 2;
        if (lengthAt + 2 > g.size())
            return s;
        // With 2 contours the instruction length is at 10 + 4 = 14; 30 bytes of instructions then
        // put the flags at 14 + 2 + 30 = 46.
        const qsizetype rest = lengthAt + 2 + u16(g, lengthAt);
        if (rest > g.size())
            return s;
        s.data.reserve(g.size() - (rest - lengthAt - 2));
        s.data.append(g.constData(), lengthAt);
        append16(s.data, 0);
        s.data.append(g.constData() + rest, g.size() - rest);
        return s;
    }
    // Components, each with its instruction flag cleared; the instructions
    // after the last one are left out.
    qsizetype at = 10;
    QByteArray out(g.constData(), 10);
    bool more = true;
    while (more && at + 4 <= g.size()) {
        const quint16 flags = u16(g, at);
        // A component is its flags and glyph id, two arguments and an optional scale: word
        // arguments with separate x and y scales take 4 + 4 + 4 = 12 bytes.
        qsizetype size = 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            size += 2;
        else if (flags & kHaveXYScale)
            size += 4;
        else if (flags & kHaveTwoByTwo)
            size += 8;
        if (at + size > g.size())
            break;
        const quint16 component = u16(g, at + 2);
        if (component >= m_glyphCount)
            break;
        const qsizetype start = out.size();
        s.components.append(component);
        // Where the component's id stands in the stripped data, just after the flags, so that
        // subset can put the new id there.
        s.componentAt.append(start + 2);
        out.append(g.constData() + at, size);
        put16(out, start, flags & ~kHaveInstructions);
        more = flags & kMoreComponents;
        at += size;
    }
    if (more) { // cut short: drawn empty rather than half
        s.components.clear();
        s.componentAt.clear();
    } else {
        s.data = out;
    }
    return s;
}

QByteArray TrueTypeFont::subset(const QList<quint32> &glyphs) const
{
    const QMutexLocker lock(&m_guard);
    // Glyph 0 and the glyphs drawn keep their ids; the components they use
    // above the last of them follow it.
    quint32 last = 0;
    std::vector<bool> used(size_t(m_glyphCount), false);
    used[0] = true;
    for (const quint32 g : glyphs) {
        if (g < quint32(m_glyphCount)) {
            used[g] = true;
            last = std::max(last, g);
        }
    }
    QList<quint32> pending;
    for (quint32 g = 0; g <= last; ++g)
        if (used[g])
            pending.append(g);
    QList<quint32> moved; // old ids of the components numbered after `last`
    // Goes one nesting level per round. `used` lets a glyph be queued only once, so a component
    // shared by many glyphs is followed a single time.
    for (int depth = 0; depth <= kMaxNesting && !pending.isEmpty(); ++depth) {
        QList<quint32> next;
        for (const quint32 g : std::as_const(pending))
            for (const quint32 c : strippedGlyph(g).components)
                if (!used[c]) {
                    used[c] = true;
                    next.append(c);
                    if (c > last)
                        moved.append(c);
                }
        pending.swap(next);
    }
    // newId searches this list by halves, so it must be sorted. Drawing glyphs 5 and 9 with
    // components 40 and 12 gives last = 9 and moved = 12, 40, which become 10 and 11 of 12 glyphs.
    std::sort(moved.begin(), moved.end());
    const quint32 count = last + 1 + quint32(moved.size());
    auto newId = [&](quint32 old) -> quint32 {
        if (old <= last)
            return old;
        const auto it = std::lower_bound(moved.cbegin(), moved.cend(), old);
        // A component left out by the nesting limit has no new id and falls back to glyph 0.
        return it != moved.cend() && *it == old ? last + 1 + quint32(it - moved.cbegin()) : 0;
    };
    auto oldId = [&](quint32 id) { return id <= last ? id : moved.at(id - last - 1); };

    QByteArray glyf, loca(qsizetype(count + 1) * 4, Qt::Uninitialized), hmtx(qsizetype(count) * 4, Qt::Uninitialized);
    for (quint32 id = 0; id < count; ++id) {
        const quint32 old = oldId(id);
        put32(loca, qsizetype(id) * 4, quint32(glyf.size()));
        put16(hmtx, qsizetype(id) * 4, quint16(advance(old)));
        put16(hmtx, qsizetype(id) * 4 + 2, quint16(leftBearing(old)));
        // An id kept only as a gap gets the same offset as the next one, which means an empty
        // glyph.
        if (!used[old])
            continue;
        const Stripped &s = strippedGlyph(old);
        const qsizetype at = glyf.size();
        glyf.append(s.data);
        // The ids are changed in the copy just appended; the cached glyph keeps the old ones,
        // because another subset may number them differently.
        for (qsizetype c = 0; c < s.components.size(); ++c)
            put16(glyf, at + s.componentAt.at(c), quint16(newId(s.components.at(c))));
        while (glyf.size() % 4)
            glyf.append('\0');
    }
    put32(loca, qsizetype(count) * 4, quint32(glyf.size()));

    QByteArray hhea = m_hhea;
    put16(hhea, 34, quint16(count)); // every glyph with its own advance
    QByteArray maxp = m_maxp;
    put16(maxp, 4, quint16(count));
    if (maxp.size() >= 32)
        put16(maxp, 26, 0); // maxSizeOfInstructions
    QByteArray head = m_head;
    put32(head, 8, 0);  // checkSumAdjustment, set below
    put16(head, 50, 1); // long offsets in 'loca'
    QByteArray post = m_post.left(32);
    if (post.size() < 32)
        post = QByteArray(32, '\0');
    put32(post, 0, 0x00030000); // no glyph names
    // A character map of no characters: the PDF names glyphs by id.
    QByteArray cmap;
    append16(cmap, 0);
    append16(cmap, 1);
    append16(cmap, 3);
    append16(cmap, 1);
    append32(cmap, 12);
    for (quint16 v : {quint16(4), quint16(32), quint16(0), quint16(2), quint16(2), quint16(0), quint16(0),
                      quint16(0xffff), quint16(0), quint16(0xffff), quint16(1), quint16(0)})
        append16(cmap, v);

    struct Table {
        const char *tag;
        const QByteArray *data;
    };
    // Sorted by tag, as the table directory requires. "OS/2" comes first, which the removeFirst
    // below relies on.
    QList<Table> tables = {{"OS/2", &m_os2}, {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                           {"hmtx", &hmtx},  {"loca", &loca}, {"maxp", &maxp}, {"post", &post}};
    if (m_os2.isEmpty())
        tables.removeFirst();
    const quint16 n = quint16(tables.size());
    // The directory's search fields need the largest power of two not above n: 9 tables give 8 and
    // 3, hence 128, 3 and 16.
    quint16 power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    qsizetype total = 12 + 16 * n;
    for (const Table &t : tables)
        total += (t.data->size() + 3) & ~qsizetype(3);
    out.reserve(total);
    append32(out, 0x00010000);
    append16(out, n);
    append16(out, quint16(power * 16));
    append16(out, log);
    append16(out, quint16(n * 16 - power * 16));
    qsizetype offset = 12 + 16 * n;
    qsizetype headAt = 0;
    for (const Table &t : tables) {
        out.append(t.tag, 4);
        append32(out, checksum(*t.data));
        append32(out, quint32(offset));
        append32(out, quint32(t.data->size()));
        if (t.data == &head)
            headAt = offset;
        // The directory holds the true length, while offsets move on by the length rounded up to
        // four. The loop that writes the data must keep the same order and padding.
        offset += (t.data->size() + 3) & ~qsizetype(3);
    }
    for (const Table &t : tables) {
        out.append(*t.data);
        while (out.size() % 4)
            out.append('\0');
    }
    // Must come last: the sum covers the finished file with this field still zero, so that the
    // whole file then adds up to 0xB1B0AFBA.
    put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
    return out;
}
