#pragma once

// How a text fits its field: the type size it is printed in and the lines it
// is broken into. The same measure serves the page breaks and the drawing,
// so a text is drawn exactly as it was counted when the pages were made.
//
// Widths come from the glyph advances of the layout's fonts (unhinted, no
// kerning), in millimetres, independent of the device.

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>

struct ReportLayout;

// One line of a text: its characters [start, end) in the prepared text.
struct TextLine {
    qsizetype start = 0;
    qsizetype end = 0;
};

struct FittedText {
    QString text; // the prepared text (missing glyphs replaced)
    double pointSize = 0;
    double lineHeight = 0; // mm
    double ascent = 0;     // mm
    QList<TextLine> lines;
    double height() const { return lineHeight * lines.size(); }
    QString line(qsizetype i) const
    {
        const TextLine &l = lines.at(i);
        return text.mid(l.start, l.end - l.start);
    }
};

class ReportText {
public:
    explicit ReportText(const ReportLayout &layout);

    // The measures of the fonts of `layout`, shared by every document of the
    // thread whose layout has the same fonts (the pages and the drawing of a
    // document, the next document): fonts are loaded and texts fitted once.
    static std::shared_ptr<ReportText> shared(const ReportLayout &layout);

    // How a field's text is fitted: fitLine, wrap or wrapToFit.
    enum class Fit { Line, Wrap, WrapToFit };
    // The text fitted as `mode` says, kept for the next time the same text is
    // fitted the same way (`heightMm` counts for WrapToFit only).
    FittedText fitted(int font, Fit mode, const QString &text, double widthMm, double heightMm);

    // Replaces characters the font has no glyph for (and any beyond the
    // Basic Multilingual Plane) by a visible "[U+XXXX]"
    // and line breaks by `lineBreaks` ? '\n' : ' ', tabs by a blank.
    QString prepare(int font, const QString &text, bool lineBreaks);

    // A single-line field: its nominal size when the text fits `widthMm`;
    // otherwise the size shrinks, down to the font's minimum, until it fits;
    // at the minimum a text still too wide is broken into lines (never cut).
    FittedText fitLine(int font, const QString &text, double widthMm);

    // A text of several lines at the font's nominal size, broken at blanks
    // (anywhere inside a word longer than the line) and at its line breaks.
    FittedText wrap(int font, const QString &text, double widthMm);

    // Wrapped in a box of `heightMm`: the nominal size, or the largest size
    // down to the minimum whose lines fit the height (at the minimum the
    // lines are kept even when they do not fit).
    FittedText wrapToFit(int font, const QString &text, double widthMm, double heightMm);

    double widthMm(int font, double pointSize, QStringView text);
    double lineHeightMm(int font, double pointSize);
    const QRawFont &rawFont(int font);

private:
    void breakLines(int font, FittedText &fit, double widthMm);
    // Advance of each character at 1 pt, in mm.
    void advances(int font, QStringView text, QList<double> &out);
    double advance(int font, char32_t code);

    struct FitKey {
        int font;
        Fit mode;
        double width;
        double height;
        QString text;
        bool operator==(const FitKey &o) const
        {
            return font == o.font && mode == o.mode && width == o.width && height == o.height && text == o.text;
        }
        friend size_t qHash(const FitKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.font, int(k.mode), k.width, k.height, k.text);
        }
    };

    QList<QFont> m_fonts;
    QHash<FitKey, FittedText> m_fits;
    QList<double> m_minimum;
    QList<QRawFont> m_raw;
    QList<QHash<char32_t, double>> m_cache;
    QList<QList<double>> m_latin; // per font, the advances of U+0000..U+024F (-1: not read yet)
};
