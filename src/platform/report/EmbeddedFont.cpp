#include "platform/report/EmbeddedFont.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>

namespace {

// The tables a TrueType font embedded in a PDF needs: outlines, metrics,
// names and the character map. Hinting and layout tables are left out (the
// PDF places every glyph itself).
constexpr const char *kTables[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap", "name", "OS/2", "post"};
// Those without which there are no TrueType outlines to embed.
constexpr const char *kRequired[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf"};

hb_tag_t tag(const char *name)
{
    return hb_tag_from_string(name, 4);
}

struct BlobDeleter {
    void operator()(hb_blob_t *b) const { hb_blob_destroy(b); }
};
struct FaceDeleter {
    void operator()(hb_face_t *f) const { hb_face_destroy(f); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t *i) const { hb_subset_input_destroy(i); }
};
struct PlanDeleter {
    void operator()(hb_subset_plan_t *p) const { hb_subset_plan_destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobDeleter>;
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;

// Name `id` of the face, kept to the characters a PDF name may hold as they are.
QByteArray nameSafe(hb_face_t *face, hb_ot_name_id_t id)
{
    char text[128];
    unsigned int size = sizeof text;
    hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text);
    QByteArray out;
    for (unsigned int i = 0; i < size && text[i]; ++i) {
        const char c = text[i];
        if (c > 0x20 && c < 0x7f && !QByteArrayView("()<>[]{}/%#").contains(c))
            out.append(c);
    }
    return out;
}

} // namespace

std::shared_ptr<const EmbeddedFont> EmbeddedFont::shared(const QRawFont &font)
{
    if (!font.isValid())
        return nullptr;
    // A face is told by its 'head' table (which carries the font file's
    // checksum and dates) and its 'hhea', whatever size it is drawn in. A
    // face without 'head' is no TrueType font.
    const QByteArray head = font.fontTable("head");
    if (head.isEmpty())
        return nullptr;
    const QByteArray key = head + font.fontTable("hhea");
    static QMutex guard;
    static QHash<QByteArray, std::shared_ptr<const EmbeddedFont>> known;
    {
        const QMutexLocker lock(&guard);
        if (auto it = known.constFind(key); it != known.constEnd())
            return *it;
    }
    std::shared_ptr<const EmbeddedFont> f = read(font);
    const QMutexLocker lock(&guard);
    if (known.size() >= 32)
        known.clear();
    known.insert(key, f);
    return f;
}

std::shared_ptr<const EmbeddedFont> EmbeddedFont::read(const QRawFont &font)
{
    for (const char *name : kRequired)
        if (font.fontTable(name).isEmpty())
            return nullptr;
    const Face builder(hb_face_builder_create());
    for (const char *name : kTables) {
        const QByteArray table = font.fontTable(name);
        if (table.isEmpty())
            continue;
        const Blob blob(
            hb_blob_create(table.constData(), unsigned(table.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr));
        if (!hb_face_builder_add_table(builder.get(), tag(name), blob.get()))
            return nullptr;
    }
    const Blob file(hb_face_reference_blob(builder.get()));
    if (hb_blob_get_length(file.get()) == 0)
        return nullptr;
    Face face(hb_face_create(file.get(), 0));
    const unsigned int glyphs = hb_face_get_glyph_count(face.get());
    const unsigned int upem = hb_face_get_upem(face.get());
    if (glyphs == 0 || upem < 16 || upem > 16384)
        return nullptr;

    std::shared_ptr<EmbeddedFont> f(new EmbeddedFont);
    f->m_font = hb_font_create(face.get());
    f->m_face = face.release();
    f->m_unitsPerEm = int(upem);
    hb_font_set_scale(f->m_font, int(upem), int(upem));
    f->m_advances.resize(glyphs);
    std::vector<hb_codepoint_t> ids(glyphs);
    std::vector<hb_position_t> advances(glyphs);
    for (unsigned int g = 0; g < glyphs; ++g)
        ids[g] = g;
    hb_font_get_glyph_h_advances(f->m_font, glyphs, ids.data(), sizeof(hb_codepoint_t), advances.data(),
                                 sizeof(hb_position_t));
    std::copy(advances.cbegin(), advances.cend(), f->m_advances.begin());

    hb_font_extents_t extents{};
    hb_font_get_h_extents(f->m_font, &extents);
    f->m_ascent = extents.ascender;
    f->m_descent = extents.descender;
    hb_position_t capHeight = 0;
    f->m_capHeight = hb_ot_metrics_get_position(f->m_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight) && capHeight > 0
                         ? capHeight
                         : f->m_ascent;
    f->m_italicAngle = hb_style_get_value(f->m_font, HB_STYLE_TAG_SLANT_ANGLE);
    hb_codepoint_t narrow = 0, wide = 0;
    f->m_fixedPitch = hb_font_get_nominal_glyph(f->m_font, 'i', &narrow) &&
                      hb_font_get_nominal_glyph(f->m_font, 'W', &wide) && f->advance(narrow) > 0 &&
                      f->advance(narrow) == f->advance(wide);

    f->m_postscriptName = nameSafe(f->m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME);
    if (f->m_postscriptName.isEmpty())
        f->m_postscriptName =
            nameSafe(f->m_face, HB_OT_NAME_ID_FONT_FAMILY) + '-' + nameSafe(f->m_face, HB_OT_NAME_ID_FONT_SUBFAMILY);
    return f;
}

EmbeddedFont::~EmbeddedFont()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

QRect EmbeddedFont::box(const QList<quint32> &glyphs) const
{
    QRect box;
    for (const quint32 g : glyphs) {
        hb_glyph_extents_t e{};
        if (!hb_font_get_glyph_extents(m_font, g, &e) || e.width == 0 || e.height == 0)
            continue;
        // HarfBuzz measures from the top-left corner, heights downwards.
        box |= QRect(QPoint(e.x_bearing, e.y_bearing + e.height), QPoint(e.x_bearing + e.width, e.y_bearing));
    }
    return box;
}

EmbeddedFont::Subset EmbeddedFont::subset(const QList<quint32> &glyphs, const QList<char32_t> &characters) const
{
    Subset out;
    const std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
    if (!input)
        return out;
    // Glyphs asked for by their characters: HarfBuzz then looks up only
    // those in the character map. A glyph asked for by its id makes it read
    // the whole map back, so only glyphs their characters do not name go
    // that way.
    hb_set_t *glyphSet = hb_subset_input_glyph_set(input.get());
    hb_set_t *unicodes = hb_subset_input_unicode_set(input.get());
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const quint32 g = glyphs.at(i);
        hb_codepoint_t mapped = 0;
        if (i < characters.size() && hb_font_get_nominal_glyph(m_font, characters.at(i), &mapped) && mapped == g)
            hb_set_add(unicodes, characters.at(i));
        else if (g < m_advances.size())
            hb_set_add(glyphSet, g);
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    const std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(m_face, input.get()));
    if (!plan)
        return out;
    const hb_map_t *ids = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    out.glyphIds.reserve(glyphs.size());
    for (const quint32 g : glyphs) {
        const hb_codepoint_t id = hb_map_get(ids, g);
        if (id == HB_MAP_VALUE_INVALID || id > 0xffff)
            return out;
        out.glyphIds.append(quint16(id));
    }
    const Face subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset)
        return out;
    const Blob blob(hb_face_reference_blob(subset.get()));
    unsigned int size = 0;
    const char *data = hb_blob_get_data(blob.get(), &size);
    out.file = QByteArray(data, qsizetype(size));
    return out;
}
