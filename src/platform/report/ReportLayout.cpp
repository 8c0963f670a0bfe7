/*
 * Turns an XML page description into a ReportLayout, and resolves the numbered parameter names
 * that its elements carry. Parser walks the XML once, front to back, so a font has to stand before
 * the report that uses it. A problem anywhere in that walk is thrown as a Failure, which
 * ReportLayout::parse turns into an error text and an empty result. ReportLayout::load puts file
 * reading and a mutex-guarded cache of parsed layouts in front of parse. templateExpression and
 * expandParameter are two sides of one placeholder syntax: the first recognises finished names,
 * the second writes them, so a change to one needs the other.
 */
#include "platform/report/ReportLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Layouts are a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxLayoutBytes = 4 * 1024 * 1024;
// Parsed layouts kept for the next document.
constexpr qsizetype kMaxKnownLayouts = 16;
const QString kFormat = QStringLiteral("vo-duv-report");

// Carries a finished message from any depth of the parser up to ReportLayout::parse, which catches
// it.
struct Failure {
    QString message;
};

// Good for one run, since the XML reader only moves forward. Each read function starts with the
// reader on its element's start tag and must leave it on the matching end tag; otherwise the
// caller's next() loop loses its place.
class Parser {
public:
    Parser(const QByteArray &bytes, const QString &name) : m_xml(bytes), m_name(name) {}

    ReportLayout run()
    {
        // readNextStartElement also returns false for empty input or broken XML before the root,
        // so those cases get this message and not the one with a line number.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"layout" || attr("format") != kFormat) {
            throw Failure{QStringLiteral("O arquivo %1 não é um layout de relatório deste programa "
                                         "(esperado um elemento <layout format=\"%2\">).")
                              .arg(m_name, kFormat)};
        }
        ReportLayout layout;
        const QString version = attr("version");
        if (version != u"1")
            fail(QStringLiteral("layout"), QStringLiteral("versão \"%1\" desconhecida (esperada 1)").arg(version));
        layout.title = attr("title");
        layout.width = number(QStringLiteral("layout"), QStringLiteral("width"), 210);
        layout.height = number(QStringLiteral("layout"), QStringLiteral("height"), 297);
        if (layout.width <= 0 || layout.height <= 0 || layout.width > 2000 || layout.height > 2000)
            fail(QStringLiteral("layout"), QStringLiteral("tamanho de página inválido"));
        // The read functions append to this local through the pointer, so they may be called only
        // while run is active.
        m_layout = &layout;
        while (next()) {
            const QString el = m_xml.name().toString();
            if (el == u"font")
                readFont();
            else if (el == u"report")
                readReport();
            else
                fail(el, QStringLiteral("elemento desconhecido dentro de <layout>"));
        }
        if (layout.reports.isEmpty())
            fail(QStringLiteral("layout"), QStringLiteral("nenhum <report>"));
        return layout;
    }

private:
    // A missing attribute and an empty one both come back as an empty string. The result is a
    // copy, so it stays valid after the reader moves on.
    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    // The next child start element of the current element; false at its end.
    bool next()
    {
        // False means either the end of the parent or a reading error. Without the error check, a
        // file cut off in the middle would pass for a shorter layout.
        const bool ok = m_xml.readNextStartElement();
        if (m_xml.hasError())
            throw Failure{QStringLiteral("Layout %1 malformado, linha %2: %3")
                              .arg(m_name)
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.errorString())};
        return ok;
    }

    // The line reported is where the reader stands now, so a check should run before the reader
    // leaves the element. The message adds the final full stop itself.
    [[noreturn]] void fail(const QString &element, const QString &what)
    {
        throw Failure{QStringLiteral("Layout %1 malformado, linha %2, elemento <%3>: %4.")
                          .arg(m_name)
                          .arg(m_xml.lineNumber())
                          .arg(element, what)};
    }

    // An empty attribute counts as missing: line="" on a box gives the fallback 0.2, while x=""
    // has no fallback and fails. Negative values pass here, so callers that need a positive size
    // check it themselves.
    double number(const QString &el, const QString &attr, std::optional<double> fallback = std::nullopt)
    {
        const auto value = m_xml.attributes().value(attr);
        if (value.isEmpty()) {
            if (fallback)
                return *fallback;
            fail(el, QStringLiteral("falta o atributo \"%1\"").arg(attr));
        }
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || v < -2000 || v > 2000)
            fail(el, QStringLiteral("o atributo \"%1\" não é um número válido (\"%2\")").arg(attr, value.toString()));
        return v;
    }

    QString required(const QString &el, const QString &attr)
    {
        const QString value = m_xml.attributes().value(attr).toString();
        if (value.isEmpty())
            fail(el, QStringLiteral("falta o atributo \"%1\"").arg(attr));
        return value;
    }

    void readFont()
    {
        const QString id = required(QStringLiteral("font"), QStringLiteral("id"));
        if (m_layout->fontIds.contains(id))
            fail(QStringLiteral("font"), QStringLiteral("fonte \"%1\" repetida").arg(id));
        QFont font(attr("family").isEmpty() ? QStringLiteral("DejaVu Sans") : attr("family"));
        const double size = number(QStringLiteral("font"), QStringLiteral("size"));
        if (size <= 0 || size > 200)
            fail(QStringLiteral("font"), QStringLiteral("tamanho inválido"));
        font.setPointSizeF(size);
        // Without "min" the minimum equals the size. With size 9, a min of 6 is accepted and a min
        // of 10 is refused.
        const double minimum = number(QStringLiteral("font"), QStringLiteral("min"), size);
        if (minimum <= 0 || minimum > size)
            fail(QStringLiteral("font"), QStringLiteral("tamanho mínimo inválido"));
        font.setBold(attr("bold") == u"1");
        font.setItalic(attr("italic") == u"1");
        // Glyph advances independent of the device, so the preview lays out
        // text exactly as the PDF does.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        // The three lists grow together, so one index finds a font, its minimum size and its id.
        // Checks that can fail come before this point.
        m_layout->fonts.append(font);
        m_layout->minimumSizes.append(minimum);
        m_layout->fontIds.append(id);
        // Moves to the end tag of the font. Without it, the next call of next() would meet that
        // end tag, return false and stop run's loop after the first font.
        m_xml.skipCurrentElement();
    }

    void readReport()
    {
        ReportDefinition def;
        def.name = required(QStringLiteral("report"), QStringLiteral("name"));
        // report() returns the first match, so a second report of the same name could never be
        // reached.
        if (m_layout->report(def.name))
            fail(QStringLiteral("report"), QStringLiteral("relatório \"%1\" repetido").arg(def.name));
        // Bands and plain elements go to separate lists. File order is kept within each list, but
        // not between a band and the elements around it.
        while (next()) {
            if (m_xml.name() == u"rows")
                def.bands.append(readBand());
            else
                def.elements.append(readElement(false));
        }
        m_layout->reports.append(def);
    }

    ReportBand readBand()
    {
        ReportBand band;
        const QString el = QStringLiteral("rows");
        band.y = number(el, QStringLiteral("y"));
        band.rowHeight = number(el, QStringLiteral("height"));
        // A band has either a bottom or a fixed count: when bottom is missing or 0, count is
        // required; when bottom is positive, count may be left out and becomes 1.
        band.bottom = number(el, QStringLiteral("bottom"), 0);
        const double count =
            number(el, QStringLiteral("count"), band.bottom > 0 ? std::optional<double>(1) : std::nullopt);
        // The comparison with int(count) refuses fractions: 12 passes, 12.5 does not.
        if (band.rowHeight <= 0 || count < 1 || count > 500 || count != int(count))
            fail(el, QStringLiteral("altura ou quantidade de linhas inválida"));
        // At least one row must fit. With y 100 and height 5, a bottom of 105 is accepted and 103
        // is refused.
        if (band.bottom > 0 && band.bottom < band.y + band.rowHeight)
            fail(el, QStringLiteral("o fim da área de linhas fica acima da primeira linha"));
        band.count = int(count);
        while (next())
            band.elements.append(readElement(true));
        return band;
    }

    // Gives one horizontal and one vertical flag; with neither attribute set, the text is
    // left-aligned and vertically centred.
    Qt::Alignment alignment(const QString &el)
    {
        Qt::Alignment a;
        const auto h = attr("align");
        if (h.isEmpty() || h == u"left")
            a |= Qt::AlignLeft;
        else if (h == u"center")
            a |= Qt::AlignHCenter;
        else if (h == u"right")
            a |= Qt::AlignRight;
        else
            fail(el, QStringLiteral("alinhamento \"%1\" desconhecido").arg(h));
        const auto v = attr("valign");
        if (v.isEmpty() || v == u"center")
            a |= Qt::AlignVCenter;
        else if (v == u"top")
            a |= Qt::AlignTop;
        else if (v == u"bottom")
            a |= Qt::AlignBottom;
        else
            fail(el, QStringLiteral("alinhamento vertical \"%1\" desconhecido").arg(v));
        return a;
    }

    QRectF rect(const QString &el)
    {
        QRectF r(number(el, QStringLiteral("x")), number(el, QStringLiteral("y")), number(el, QStringLiteral("w")),
                 number(el, QStringLiteral("h")));
        if (r.width() <= 0 || r.height() <= 0)
            fail(el, QStringLiteral("largura e altura devem ser positivas"));
        return r;
    }

    // Returns a position in the font lists, not the id. It stays right because fonts are only ever
    // appended.
    int font(const QString &el)
    {
        const QString id = required(el, QStringLiteral("font"));
        const int index = int(m_layout->fontIds.indexOf(id));
        if (index < 0)
            fail(el, QStringLiteral("fonte \"%1\" não declarada antes do uso").arg(id));
        return index;
    }

    QString param(const QString &el)
    {
        const QString p = required(el, QStringLiteral("param"));
        // Letters, digits, underscores and the known placeholders may be mixed: "item_{n:2}"
        // passes, "item-{n}" fails on the hyphen and "{x}" on the unknown placeholder.
        static const QRegularExpression valid(
            QStringLiteral("^([A-Za-z0-9_]|\\{n(:[1-9])?\\}|\\{page\\}|\\{pages\\})+$"));
        if (!valid.match(p).hasMatch())
            fail(el, QStringLiteral("nome de parâmetro inválido \"%1\"").arg(p));
        return p;
    }

    ReportElement readElement(bool inBand)
    {
        ReportElement e;
        // Taken before anything else, because reading the element's text can move the reader to a
        // later line.
        e.sourceLine = int(m_xml.lineNumber());
        const QString el = m_xml.name().toString();
        if (el == u"text" || el == u"field") {
            e.kind = el == u"text" ? ReportElement::Kind::Text : ReportElement::Kind::Field;
            e.rect = rect(el);
            e.font = font(el);
            e.align = alignment(el);
            e.wrap = attr("wrap") == u"1";
            if (e.kind == ReportElement::Kind::Field) {
                e.param = param(el);
                e.flow = attr("flow");
                if (!e.flow.isEmpty() && (!e.wrap || inBand))
                    fail(el, QStringLiteral("só um campo de várias linhas fora de <rows> continua em outra página"));
                m_xml.skipCurrentElement();
            } else {
                // Reads up to and including the end tag, and treats a child element as an error.
                e.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (m_xml.hasError())
                    fail(el, m_xml.errorString());
            }
            // Text and field are already at their end tag here. Falling through to the skip at the
            // bottom would swallow the rest of the parent element.
            return e;
        }
        if (el == u"box") {
            e.kind = ReportElement::Kind::Box;
            e.rect = rect(el);
            e.lineWidth = number(el, QStringLiteral("line"), 0.2);
            const auto fill = attr("fill");
            if (!fill.isEmpty()) {
                e.fill = QColor(fill);
                if (!e.fill.isValid())
                    fail(el, QStringLiteral("cor \"%1\" inválida").arg(fill));
            }
        } else if (el == u"line") {
            e.kind = ReportElement::Kind::Line;
            e.line = QLineF(number(el, QStringLiteral("x1")), number(el, QStringLiteral("y1")),
                            number(el, QStringLiteral("x2")), number(el, QStringLiteral("y2")));
            e.lineWidth = number(el, QStringLiteral("width"), 0.2);
        } else if ((el == u"image" || el == u"barcode" || el == u"list") && !inBand) {
            e.kind = el == u"image"     ? ReportElement::Kind::Image
                     : el == u"barcode" ? ReportElement::Kind::Barcode
                                        : ReportElement::Kind::List;
            e.rect = rect(el);
            e.param = param(el);
            if (e.kind == ReportElement::Kind::List) {
                e.font = font(el);
                e.align = alignment(el);
                const double columns = number(el, QStringLiteral("columns"), 1);
                if (columns < 1 || columns > 20 || columns != int(columns))
                    fail(el, QStringLiteral("número de colunas inválido"));
                e.columns = int(columns);
                e.rowHeight = number(el, QStringLiteral("rowheight"));
                if (e.rowHeight <= 0)
                    fail(el, QStringLiteral("altura de linha inválida"));
                e.flow = attr("flow");
                // Without a number in the name, all entries of the list would show the same
                // parameter. Searching for "{n" covers both {n} and {n:2}; param() has already
                // refused other names starting that way.
                if (!e.param.contains(QStringLiteral("{n")))
                    fail(el, QStringLiteral("o parâmetro de uma lista deve numerar as entradas com {n}"));
            }
        } else {
            fail(el, inBand ? QStringLiteral("elemento não permitido dentro de <rows>")
                            : QStringLiteral("elemento desconhecido dentro de <report>"));
        }
        m_xml.skipCurrentElement();
        return e;
    }

    QXmlStreamReader m_xml;
    QString m_name;
    ReportLayout *m_layout = nullptr;
};

// Builds an expression for the names a template can stand for. "item_{n:2}" becomes
// "item_[0-9]{2,}", which matches item_07 and item_123 but not item_7: the width is a minimum, as
// in expandParameter. A plain {n} takes no zero and no leading zeros.
QRegularExpression templateExpression(const QString &templ)
{
    QString pattern;
    static const QRegularExpression placeholder(QStringLiteral("\\{(n|page|pages)(?::([1-9]))?\\}"));
    qsizetype last = 0;
    auto it = placeholder.globalMatch(templ);
    while (it.hasNext()) {
        const auto m = it.next();
        pattern += QRegularExpression::escape(templ.mid(last, m.capturedStart() - last));
        pattern +=
            m.captured(2).isEmpty() ? QStringLiteral("[1-9][0-9]*") : QStringLiteral("[0-9]{%1,}").arg(m.captured(2));
        last = m.capturedEnd();
    }
    // The text after the last placeholder, or the whole template when it has none. Anchoring then
    // makes the entire name match, not just a part of it.
    pattern += QRegularExpression::escape(templ.mid(last));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

// `error` may be null and is written only on failure. The name serves only for messages.
std::optional<ReportLayout> ReportLayout::parse(const QByteArray &bytes, const QString &nameForErrors, QString *error)
{
    try {
        Parser parser(bytes, nameForErrors);
        return parser.run();
    } catch (const Failure &f) {
        if (error)
            *error = f.message;
        return std::nullopt;
    }
}

std::optional<ReportLayout> ReportLayout::load(const QString &path, QString *error)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler o layout %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Checked before readAll, so an oversized file is not loaded into memory.
    if (info.size() > kMaxLayoutBytes) {
        if (error)
            *error =
                QStringLiteral("O arquivo %1 não é um layout de relatório deste programa (grande demais).").arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A layout is read once per process: its file's bytes are kept with the
    // layout they gave, and a file that changed is read again.
    static QMutex guard;
    static QHash<QString, std::pair<QByteArray, ReportLayout>> known;
    // The absolute path lets a relative and a full spelling of one file share an entry.
    const QString key = info.absoluteFilePath();
    {
        // The lock covers only the lookup, and the layout is copied out before it is released.
        // Parsing runs unlocked, so two threads may parse the same file at once; the later insert
        // simply replaces the earlier.
        const QMutexLocker lock(&guard);
        const auto it = known.constFind(key);
        // Comparing the bytes notices any change of content, whatever the file's date says. A hit
        // saves the parsing, not the reading.
        if (it != known.constEnd() && it->first == bytes)
            return it->second;
    }
    std::optional<ReportLayout> layout = parse(bytes, info.fileName(), error);
    // Failures are not kept, so a bad file gives its error message on each call.
    if (layout) {
        const QMutexLocker lock(&guard);
        // With 16 layouts held, the whole cache is dropped before the next insert, even when that
        // insert replaces a known path.
        if (known.size() >= kMaxKnownLayouts)
            known.clear();
        known.insert(key, {bytes, *layout});
    }
    return layout;
}

// The result points into `reports`, so it is good only while that list lives unchanged. Null when
// no report has the name.
const ReportDefinition *ReportLayout::report(const QString &name) const
{
    for (const ReportDefinition &r : reports)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Names come back unexpanded, each once, in order of first use: for each report, its plain
// elements before those of its bands.
QStringList ReportLayout::parameterTemplates() const
{
    QStringList names;
    auto add = [&](const QList<ReportElement> &elements) {
        for (const ReportElement &e : elements)
            if (!e.param.isEmpty() && !names.contains(e.param))
                names.append(e.param);
    };
    for (const ReportDefinition &r : reports) {
        add(r.elements);
        for (const ReportBand &b : r.bands)
            add(b.elements);
    }
    return names;
}

// Takes a finished name: with the template "item_{n}", "item_12" is placed and "item_0" is not.
// Plain templates are only compared, which spares building an expression for them.
bool ReportLayout::placesParameter(const QString &name) const
{
    for (const QString &templ : parameterTemplates())
        if (templ == name || (templ.contains(u'{') && templateExpression(templ).match(name).hasMatch()))
            return true;
    return false;
}

// With n 7 and page 3, "item_{n:2}_{page}" gives "item_07_3". A number wider than asked is not
// cut: n 123 still gives 123.
QString expandParameter(const QString &templ, int n, int page, int pages)
{
    if (!templ.contains(u'{'))
        return templ;
    QString out;
    out.reserve(templ.size() + 4);
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ.at(i) != u'{') {
            out += templ.at(i);
            continue;
        }
        const qsizetype close = templ.indexOf(u'}', i);
        // A brace that is never closed ends the search; the rest is copied as written.
        if (close < 0) {
            out += QStringView(templ).mid(i);
            break;
        }
        // Runs to the first closing brace, so in "{b{n}" the inner text is "b{n", which is no
        // placeholder, and the whole piece is copied unchanged.
        const QStringView inner = QStringView(templ).mid(i + 1, close - i - 1);
        if (inner == u"page")
            out += QString::number(page);
        else if (inner == u"pages")
            out += QString::number(pages);
        else if (inner == u"n")
            out += QString::number(n);
        else if (inner.size() == 3 && inner.startsWith(u"n:") && inner.at(2) >= u'1' && inner.at(2) <= u'9')
            out += QStringLiteral("%1").arg(n, inner.at(2).digitValue(), 10, QLatin1Char('0'));
        else
            out += QStringView(templ).mid(i, close - i + 1); // not a placeholder: shown as written
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return out;
}
