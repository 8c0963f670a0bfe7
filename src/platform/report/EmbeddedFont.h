#pragma once

// A font as a PDF embeds it: its metrics and the subsets of it the
// documents draw, both through HarfBuzz. The font file is put together by
// HarfBuzz from the tables Qt reads of the face it draws with (the face a
// text is measured and previewed in is the face embedded), and each subset
// is cut by hb-subset, its glyphs numbered anew from 0; the PDF keeps naming
// glyphs by their ids in the whole font and maps them to the subset's
// (a CIDToGIDMap), so pages are written before the subset is known.
//
// Only fonts of TrueType outlines are embedded; a face without them (a CFF
// font, a bitmap font, Qt's stand-in when no font is installed at all) has
// no EmbeddedFont.

#include <QByteArray>
#include <QList>
#include <QRect>

#include <memory>
#include <vector>

class QRawFont;
struct hb_face_t;
struct hb_font_t;

class EmbeddedFont {
public:
    // The face `font` is drawn with, read once per process and shared by
    // every thread. Null when it has no TrueType outlines.
    static std::shared_ptr<const EmbeddedFont> shared(const QRawFont &font);

    ~EmbeddedFont();
    EmbeddedFont(const EmbeddedFont &) = delete;
    EmbeddedFont &operator=(const EmbeddedFont &) = delete;

    QByteArray postscriptName() const { return m_postscriptName; }
    int unitsPerEm() const { return m_unitsPerEm; }
    int glyphCount() const { return int(m_advances.size()); }
    // Font units: the typographic ascent and descent (descent below zero),
    // the height of capitals.
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }
    double italicAngle() const { return m_italicAngle; }
    bool fixedPitch() const { return m_fixedPitch; }

    // The advance of glyph `glyph` in font units (0 for an id beyond the font).
    int advance(quint32 glyph) const { return glyph < m_advances.size() ? m_advances[glyph] : 0; }
    // The union of the boxes of `glyphs`, in font units (y upwards).
    QRect box(const QList<quint32> &glyphs) const;

    struct Subset {
        QByteArray file;         // a TrueType file
        QList<quint16> glyphIds; // the subset's id of each glyph asked for, in order
    };
    // A TrueType file of the glyphs `glyphs` (ids below glyphCount()), without
    // hinting; `characters` holds the character each glyph stands for (one
    // per glyph), kept in the subset's character map where the font maps it
    // to that glyph. An empty file when HarfBuzz fails.
    Subset subset(const QList<quint32> &glyphs, const QList<char32_t> &characters) const;

private:
    EmbeddedFont() = default;
    static std::shared_ptr<const EmbeddedFont> read(const QRawFont &font);

    hb_face_t *m_face = nullptr;
    hb_font_t *m_font = nullptr; // at one unit to the font unit
    QByteArray m_postscriptName;
    int m_unitsPerEm = 1000;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    std::vector<int> m_advances;
};
