#include "platform/report/PdfReportWriter.h"

#include "platform/report/EmbeddedFont.h"
#include "platform/report/PdfCanvas.h"
#include "platform/report/ReportDocument.h"

#include <QRawFont>
#include <QSaveFile>

namespace {
// A hundred device units to the millimetre: the layout's measures (in
// hundredths of a millimetre at most) are whole numbers on the page, and the
// PDF holds them, and every glyph position, without decimals.
constexpr int kResolution = 2540;

// The Debian package that installs `family`, for the families the layouts
// and the renderer name.
QString fontPackage(const QString &family)
{
    if (family.compare(QLatin1String("DejaVu Sans Condensed"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("fonts-dejavu-extra");
    if (family.compare(QLatin1String("DejaVu Sans"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("fonts-dejavu-core");
    return QString();
}

// Why a document's texts cannot be embedded: the first font of its layout
// that has no TrueType face, and the package that brings one.
QString missingFont(const ReportDocument &document)
{
    QString family = QStringLiteral("DejaVu Sans"); // the renderer's own (the watermark)
    for (const QFont &font : document.layout().fonts) {
        if (!EmbeddedFont::shared(QRawFont::fromFont(font))) {
            family = font.family();
            break;
        }
    }
    const QString package = fontPackage(family);
    const QString missing =
        QStringLiteral("nenhuma fonte TrueType utilizável para a família \"%1\" está instalada").arg(family);
    if (package.isEmpty())
        return missing + QStringLiteral("; instale uma fonte TrueType dessa família");
    return missing + QStringLiteral("; instale o pacote %1 (apt-get install %1)").arg(package);
}

} // namespace

bool writeReportPdf(const ReportDocument &document, const QString &path, QString *error)
{
    auto failed = [&](const QString &cause) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(path, cause);
        return false;
    };
    QString problem;
    if (!document.check(&problem))
        return failed(problem);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    PdfCanvas canvas(document.layout().width, document.layout().height, kResolution);
    for (int i = 0; i < document.pageCount() && canvas.usable(); ++i) {
        canvas.newPage();
        document.drawPage(i, canvas);
    }
    if (!canvas.usable())
        return failed(missingFont(document));
    const QByteArray bytes = canvas.finish(document.title(), QStringLiteral("VO_DUv"));
    if (bytes.isEmpty())
        return failed(QStringLiteral("o HarfBuzz não conseguiu extrair o subconjunto de uma das fontes"));
    if (file.write(bytes) != bytes.size())
        return failed(file.errorString());
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
