#pragma once

// A layout with its parameters and the list of pages to print: the one
// renderer behind the PDF writer and the preview. Pages draw onto a
// ReportCanvas (the PDF writer's) or any QPainter whose device reports its
// resolution (image, printer).

#include "platform/report/Code128.h"
#include "platform/report/ReportLayout.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>

class QPainter;
class FlowTexts;
class ReportCanvas;
class ReportText;

// Why the image file `path` cannot be printed, in words for the user ("o
// arquivo não existe", "o arquivo não é uma imagem que o programa leia (PNG,
// JPEG, BMP ou GIF)", a damaged picture, a file or a picture larger than a
// report takes); empty
// when it can. The same rules decide what an image element shows: an image
// with a cause is left out of the page.
QString reportImageProblem(const QString &path);

// Named text parameters. A parameter that was never set shows as an empty text.
class ReportParameters {
public:
    void SetParam(const QString &name, const QString &value) { m_values.insert(name, value); }
    QString value(const QString &name) const { return m_values.value(name); }
    bool contains(const QString &name) const { return m_values.contains(name); }
    QStringList names() const { return m_values.keys(); }
    qsizetype size() const { return m_values.size(); }
    void reserve(qsizetype size) { m_values.reserve(size); }

private:
    QHash<QString, QString> m_values;
};

// One printed page: which report of the layout draws it and the number of
// its first row (row bands number their rows from there); for a band whose
// rows grow, the height of each row it holds; for each flow, where the part
// the page shows begins (a character of the text, an entry of a list).
struct ReportPage {
    QString report;
    int firstRow = 1;
    QList<double> rowHeights;
    QHash<QString, qsizetype> flowStart;
};

// The reports a paginated document is made of: `first` for the first page,
// `next` for every further page while rows remain, then `overflow` while a
// flow (a long text, a long list) still has something to show.
struct ReportSequence {
    QString first;
    QString next;
    QString overflow;
    int rows = 0;
};

class ReportDocument {
public:
    ReportDocument(ReportLayout layout, ReportParameters parameters, QList<ReportPage> pages);
    ~ReportDocument();
    ReportDocument(ReportDocument &&) noexcept;
    ReportDocument &operator=(ReportDocument &&) noexcept;

    // The pages that show all `sequence.rows` rows and every flow whole:
    // rows as tall as their texts need, as many per page as fit, flows
    // continued page after page. Never fewer than one page.
    static QList<ReportPage> paginate(const ReportLayout &layout, const ReportParameters &parameters,
                                      const ReportSequence &sequence);

    const ReportLayout &layout() const { return m_layout; }
    const ReportParameters &parameters() const { return m_parameters; }
    const QList<ReportPage> &pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    QString title() const { return m_layout.title; }

    // A text drawn large across the middle of every page, over what the page
    // shows (a document that must not pass for a valid one: "CANCELADA").
    // Whatever the layout holds, every page carries it. Empty: none.
    void setWatermark(const QString &text) { m_watermark = text; }
    QString watermark() const { return m_watermark; }

    // Every page names a report of the layout; false with `error` otherwise.
    [[nodiscard]] bool check(QString *error) const;

    // Draws page `index` (0-based) with the page's top-left corner at the
    // painter's origin, in the device's own resolution. The painter's state
    // is kept.
    void drawPage(int index, QPainter &painter) const;
    void drawPage(int index, ReportCanvas &canvas) const;

    // The texts page `index` shows (fixed texts and parameter values), in
    // drawing order, the watermark last: what a reader of the printed page
    // would find.
    QStringList pageTexts(int index) const;

    // Page `index` as an image at `dpi` (the preview).
    QImage pageImage(int index, double dpi) const;

private:
    // The image file `path` as drawn in a place of `mm` (scaled down to print
    // resolution); null when it cannot be read.
    QImage image(const QString &path, const QSizeF &mm) const;
    const Code128Bars &barcode(const QString &text) const;
    void drawWatermark(ReportCanvas &canvas) const;
    // The flowing texts of the document, each wrapped once.
    FlowTexts &flows() const;
    // Visits page `index` (a valid index) element by element.
    template <class Visit> void walk(int index, Visit &&visit) const;

    ReportLayout m_layout;
    ReportParameters m_parameters;
    QList<ReportPage> m_pages;
    QString m_watermark;
    // Measures and fonts kept from page to page (creating a font is costly).
    std::shared_ptr<ReportText> m_text;
    mutable QHash<quint64, QRawFont> m_deviceFonts;
    mutable QHash<QString, Code128Bars> m_barcodes;
    mutable QRawFont m_watermarkFont;
    mutable std::unique_ptr<FlowTexts> m_flows;
};
