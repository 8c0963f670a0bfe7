#pragma once

// A TrueType font read once per process from its tables, and the subsets of
// it a PDF embeds: the glyphs a document draws under their own glyph ids
// (every other glyph below the last one drawn left empty), composite glyphs
// with their components, no hinting (no fpgm, prep or cvt, no glyph
// instructions). A PDF that names its glyphs by id (Identity-H, CIDToGIDMap
// Identity) then needs no character map of the font and no renumbering.
// Components are found far up the font (the accents of accented letters):
// those beyond the last glyph drawn are numbered anew right after it, so the
// subset's tables stop there.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRawFont>
#include <QRect>

#include <memory>
#include <vector>

class TrueTypeFont {
public:
    // The font `font` is drawn with, read from its tables and kept for the
    // rest of the process (shared by every thread). Null when the font has no
    // TrueType outlines (a CFF font, a bitmap font) or its tables do not hold
    // together: the caller then leaves the font to another writer.
    static std::shared_ptr<const TrueTypeFont> shared(const QRawFont &font);

    // Reads the tables; null as above.
    static std::shared_ptr<TrueTypeFont> read(const QRawFont &font);

    QByteArray postscriptName() const { return m_postscriptName; }
    int unitsPerEm() const { return m_unitsPerEm; }
    int glyphCount() const { return m_glyphCount; }
    // Font units: the union of every glyph's box, the typographic ascent and
    // descent (descent below zero), the height of capitals.
    QRect box() const { return m_box; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }
    double italicAngle() const { return m_italicAngle; }
    bool fixedPitch() const { return m_fixedPitch; }

    // The advance of glyph `glyph` in font units (0 for an id beyond the font).
    int advance(quint32 glyph) const;

    // A TrueType file of the glyphs `glyphs` (ids below glyphCount(), in any
    // order, repeats allowed) and glyph 0, under their own ids.
    QByteArray subset(const QList<quint32> &glyphs) const;

private:
    TrueTypeFont() = default;
    bool parse(const QRawFont &font);
    struct Stripped;
    // Glyph `glyph` without its instructions (data empty for an empty glyph).
    const Stripped &strippedGlyph(quint32 glyph) const;
    int leftBearing(quint32 glyph) const;

    QByteArray m_postscriptName;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    QRect m_box;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;

    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_glyf, m_os2, m_post;
    std::vector<quint32> m_loca; // glyphCount() + 1 offsets into m_glyf
    int m_horizontalMetrics = 0;

    // Glyphs stripped so far, with the components they name (filled as
    // subsets ask for them; guarded, the font being shared by threads).
    struct Stripped {
        bool done = false;
        QByteArray data;
        // A composite glyph's components and where in `data` each is named.
        QList<quint32> components;
        QList<qsizetype> componentAt;
    };
    mutable QMutex m_guard;
    mutable std::vector<Stripped> m_stripped;
};
