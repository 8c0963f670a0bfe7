#include "platform/report/ReportText.h"

#include "platform/report/ReportLayout.h"

#include <cmath>

namespace {

// Advances are read once per character at this pixel size and scaled.
constexpr double kReferencePixels = 100;
constexpr double kMmPerPoint = 25.4 / 72.0;
// Sizes are tried down from the nominal one in steps of a quarter point.
constexpr double kSizeStep = 0.25;
// Characters whose advances are kept in a plain table.
constexpr qsizetype kLatin = 0x250;
// Fitted texts kept (the items of a long invoice are each fitted twice: for
// the pages and for the drawing); beyond this the store starts over.
constexpr qsizetype kMaxFits = 50000;
// Layouts whose measures a thread keeps.
constexpr qsizetype kMaxShared = 8;

bool isBreak(QChar c)
{
    return c == u'\n';
}

} // namespace

ReportText::ReportText(const ReportLayout &layout) : m_fonts(layout.fonts)
{
    for (int i = 0; i < layout.fonts.size(); ++i)
        m_minimum.append(layout.minimumSize(i));
    m_raw.resize(layout.fonts.size());
    m_cache.resize(layout.fonts.size());
    m_latin.fill(QList<double>(kLatin, -1), layout.fonts.size());
}

std::shared_ptr<ReportText> ReportText::shared(const ReportLayout &layout)
{
    thread_local QList<std::shared_ptr<ReportText>> known;
    QList<double> minimum;
    for (int i = 0; i < layout.fonts.size(); ++i)
        minimum.append(layout.minimumSize(i));
    for (const std::shared_ptr<ReportText> &t : std::as_const(known))
        if (t->m_fonts == layout.fonts && t->m_minimum == minimum)
            return t;
    if (known.size() >= kMaxShared)
        known.removeFirst();
    known.append(std::make_shared<ReportText>(layout));
    return known.last();
}

FittedText ReportText::fitted(int font, Fit mode, const QString &text, double widthMm, double heightMm)
{
    FitKey key{font, mode, widthMm, mode == Fit::WrapToFit ? heightMm : 0, text};
    if (auto it = m_fits.constFind(key); it != m_fits.constEnd())
        return *it;
    FittedText fit;
    switch (mode) {
    case Fit::Line:
        fit = fitLine(font, text, widthMm);
        break;
    case Fit::Wrap:
        fit = wrap(font, text, widthMm);
        break;
    case Fit::WrapToFit:
        fit = wrapToFit(font, text, widthMm, heightMm);
        break;
    }
    if (m_fits.size() >= kMaxFits)
        m_fits.clear();
    m_fits.insert(std::move(key), fit);
    return fit;
}

const QRawFont &ReportText::rawFont(int font)
{
    QRawFont &f = m_raw[font];
    if (!f.isValid()) {
        f = QRawFont::fromFont(m_fonts.at(font));
        if (f.isValid())
            f.setPixelSize(kReferencePixels);
    }
    return f;
}

QString ReportText::prepare(int font, const QString &text, bool lineBreaks)
{
    // Most texts are printable Latin the fonts have: kept as they are.
    bool simples = true;
    for (qsizetype i = 0; simples && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        simples = (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x180);
    }
    if (simples)
        return text;
    const QRawFont &raw = rawFont(font);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += lineBreaks ? u'\n' : u' ';
            continue;
        }
        if (c == u'\t' || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)) {
            out += u' ';
            continue;
        }
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // Beyond the first plane the PDF writer keeps no text for a glyph (a
        // reader could not copy or search it): those show as code points too.
        if (code <= 0xffff && raw.isValid() && raw.supportsCharacter(code)) {
            out += text.mid(i, units);
        } else {
            // Not in the font: shown as its code point, so the reader still
            // knows which character the document holds.
            out += QStringLiteral("[U+%1]").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
        }
        i += units - 1;
    }
    return out;
}

double ReportText::advance(int font, char32_t code)
{
    if (code < char32_t(kLatin)) {
        const double known = m_latin[font].at(code);
        if (known >= 0)
            return known;
    } else if (auto it = m_cache[font].constFind(code); it != m_cache[font].constEnd()) {
        return *it;
    }
    const QRawFont &raw = rawFont(font);
    double w = 0;
    if (raw.isValid() && code != u'\n') {
        const QString s = QString::fromUcs4(&code, 1);
        const QList<quint32> glyphs = raw.glyphIndexesForString(s);
        if (!glyphs.isEmpty()) {
            const QList<QPointF> a = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            for (const QPointF &p : a)
                w += p.x();
        }
    }
    w = w / kReferencePixels * kMmPerPoint;
    if (code < char32_t(kLatin))
        m_latin[font][code] = w;
    else
        m_cache[font].insert(code, w);
    return w;
}

void ReportText::advances(int font, QStringView text, QList<double> &out)
{
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        out[i] = advance(font, code);
        if (pair)
            out[++i] = 0;
    }
}

double ReportText::widthMm(int font, double pointSize, QStringView text)
{
    double w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            w += advance(font, QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            w += advance(font, c.unicode());
        }
    }
    return w * pointSize;
}

double ReportText::lineHeightMm(int font, double pointSize)
{
    const QRawFont &raw = rawFont(font);
    const double em = raw.isValid() ? (raw.ascent() + raw.descent()) / kReferencePixels : 1.17;
    return em * pointSize * kMmPerPoint;
}

void ReportText::breakLines(int font, FittedText &fit, double widthMm)
{
    const QString &s = fit.text;
    const qsizetype n = s.size();
    QList<double> a;
    advances(font, s, a);
    // The width of every word, read once: a word wider than a whole line is
    // broken where the line ends rather than sent whole to the next line
    // (which would leave most of a line empty before every long word).
    QList<double> word(n, 0);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        word[i] = (c == u' ' || isBreak(c)) ? 0 : a.at(i) + (i + 1 < n ? word.at(i + 1) : 0);
    }
    const double limit = widthMm / fit.pointSize + 1e-9; // in mm per point
    fit.lines.clear();
    qsizetype start = 0;
    while (start <= n) {
        double w = 0;
        qsizetype i = start;
        qsizetype lastSpace = -1;
        for (; i < n && !isBreak(s.at(i)); ++i) {
            if (s.at(i) == u' ')
                lastSpace = i;
            if (w + a.at(i) > limit && i > start && s.at(i) != u' ')
                break;
            w += a.at(i);
        }
        if (i >= n || isBreak(s.at(i))) {
            fit.lines.append({start, i});
            if (i >= n)
                break;
            start = i + 1;
            continue;
        }
        // Too wide at i: break after the last blank, or inside the word when
        // there is none or the word would not fit a line of its own either.
        qsizetype end = i;
        if (lastSpace > start && word.at(lastSpace + 1) <= limit)
            end = lastSpace;
        if (s.at(end - 1).isHighSurrogate() && end == i)
            --end;
        if (end <= start)
            end = start + 1;
        fit.lines.append({start, end});
        start = end;
        while (start < n && s.at(start) == u' ')
            ++start;
        if (start >= n)
            break;
    }
    if (fit.lines.isEmpty())
        fit.lines.append({0, 0});
}

FittedText ReportText::fitLine(int font, const QString &text, double widthMm)
{
    FittedText fit;
    fit.text = prepare(font, text, false);
    const double nominal = m_fonts.at(font).pointSizeF();
    const double minimum = m_minimum.at(font);
    const double natural = this->widthMm(font, 1, fit.text);
    double size = nominal;
    if (natural * size > widthMm + 1e-9 && natural > 0) {
        size = std::floor(widthMm / natural / kSizeStep) * kSizeStep;
        size = std::clamp(size, minimum, nominal);
    }
    fit.pointSize = size;
    fit.lineHeight = lineHeightMm(font, size);
    const QRawFont &raw = rawFont(font);
    fit.ascent = raw.isValid() ? raw.ascent() / kReferencePixels * size * kMmPerPoint : fit.lineHeight * 0.8;
    if (natural * size <= widthMm + 1e-9)
        fit.lines.append({0, fit.text.size()});
    else
        breakLines(font, fit, widthMm);
    return fit;
}

FittedText ReportText::wrap(int font, const QString &text, double widthMm)
{
    FittedText fit;
    fit.text = prepare(font, text, true);
    fit.pointSize = m_fonts.at(font).pointSizeF();
    fit.lineHeight = lineHeightMm(font, fit.pointSize);
    const QRawFont &raw = rawFont(font);
    fit.ascent = raw.isValid() ? raw.ascent() / kReferencePixels * fit.pointSize * kMmPerPoint : fit.lineHeight * 0.8;
    breakLines(font, fit, widthMm);
    return fit;
}

FittedText ReportText::wrapToFit(int font, const QString &text, double widthMm, double heightMm)
{
    FittedText fit = wrap(font, text, widthMm);
    const double minimum = m_minimum.at(font);
    while (fit.height() > heightMm + 1e-6 && fit.pointSize - kSizeStep >= minimum - 1e-9) {
        const double size = fit.pointSize - kSizeStep;
        fit.pointSize = size;
        fit.lineHeight = lineHeightMm(font, size);
        const QRawFont &raw = rawFont(font);
        fit.ascent = raw.isValid() ? raw.ascent() / kReferencePixels * size * kMmPerPoint : fit.lineHeight * 0.8;
        breakLines(font, fit, widthMm);
    }
    return fit;
}
