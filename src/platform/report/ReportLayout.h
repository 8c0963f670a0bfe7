#pragma once

// A report layout: the pages of a printed document described in a small XML
// format of our own, kept in the program folder under the names the program
// asks for ("DANFE_Retrato.rav" ...). All measures are millimetres from the
// page's top-left corner, numbers written with ".".
//
//   <layout format="vo-duv-report" version="1" title="DANFE" width="210" height="297">
//     <font id="rotulo" family="DejaVu Sans" size="7" min="6" bold="1"/>   min: the smallest size a field may shrink to
//     <report name="Report1">
//       <box x y w h [line="0.2"] [fill="#e0e0e0"]/>
//       <line x1 y1 x2 y2 [width="0.2"]/>
//       <text x y w h font [align="left|center|right"] [valign="top|center|bottom"] [wrap="1"]>fixed text</text>
//       <field x y w h font param="nNF" [align] [valign] [wrap="1"] [flow="id"]/>   a named text parameter
//       <image x y w h param="pFoto"/>                                    the image file a parameter names
//       <barcode x y w h param="barra_chave_acesso"/>                      Code 128 of a parameter
//       <rows y height count [bottom]>  ...texts, fields, boxes, lines at y 0...  </rows>
//       <list x y w h font columns rowheight param="nDup{n:3}" [flow="id"]/>   parameters 1, 2, ... while set
//     </report>
//   </layout>
//
// Parameter names may hold placeholders: {n} is the row number of a <rows>
// band or the entry number of a <list> ({n:3} pads it with zeros to three
// digits); {page} and {pages} are the page number and the page count. A row
// band repeats its elements `count` times, `height` apart, numbering rows
// from the first row the page is given. A band with `bottom` instead has rows
// as tall as their texts need (at least `height`) and as many as fit above
// `bottom`; a line at the row's `height` is drawn at the row's real bottom.
//
// Text never gets lost: a single-line text too wide for its field shrinks
// down to its font's `min` size and is then broken into lines (a list's row
// then grows to hold the lines of its entries); a wrapped field or a list
// with a `flow` id that runs out of room goes on in the element of the same
// flow id on the next pages (see ReportDocument::paginate). Boxes do not
// grow: a layout gives each field the room its longest text needs at the
// `min` size.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

struct ReportElement {
    enum class Kind { Text, Field, Box, Line, Image, Barcode, List };
    Kind kind = Kind::Text;
    QRectF rect;            // mm (not for lines)
    QLineF line;            // mm (lines only)
    double lineWidth = 0.2; // mm, boxes and lines
    QColor fill;            // boxes; invalid = no fill
    QString text;           // fixed text (Text)
    QString param;          // parameter name or template (Field, Image, Barcode, List)
    int font = -1;          // index into ReportLayout::fonts (Text, Field, List)
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    QString flow;         // continues on later pages (wrapped fields, lists)
    int columns = 1;      // List
    double rowHeight = 0; // List
    int sourceLine = 0;
};

struct ReportBand {
    double y = 0;                  // mm, top of the first row
    double rowHeight = 0;          // mm
    int count = 0;                 // rows per page (fixed rows)
    double bottom = 0;             // mm; > 0: rows grow with their texts down to here
    QList<ReportElement> elements; // y relative to the row's top
};

struct ReportDefinition {
    QString name;
    QList<ReportElement> elements;
    QList<ReportBand> bands;
};

struct ReportLayout {
    QString title;
    double width = 210; // mm
    double height = 297;
    QList<QFont> fonts;
    QList<double> minimumSizes; // points, per font
    QStringList fontIds;
    QList<ReportDefinition> reports;

    // Reads a layout file. nullopt with `error` set when the file cannot be
    // read, is not a layout of this format ("... não é um layout de relatório
    // deste programa") or is malformed (the message names the line, the
    // element and what is wrong with it).
    static std::optional<ReportLayout> load(const QString &path, QString *error);
    static std::optional<ReportLayout> parse(const QByteArray &bytes, const QString &nameForErrors, QString *error);

    const ReportDefinition *report(const QString &name) const;
    double minimumSize(int font) const { return minimumSizes.value(font, fonts.at(font).pointSizeF()); }

    // Every parameter name or template placed anywhere in the layout.
    QStringList parameterTemplates() const;
    // Whether a parameter of this exact name is shown by some element
    // (templates match any number where they hold a placeholder).
    bool placesParameter(const QString &name) const;
};

// A template's name for row/entry `n` on page `page` of `pages`.
QString expandParameter(const QString &templ, int n, int page, int pages);
