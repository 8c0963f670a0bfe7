#include "platform/report/PdfReportWriter.h"

#include "platform/report/PdfCanvas.h"
#include "platform/report/ReportDocument.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// A hundred device units to the millimetre: the layout's measures (in
// hundredths of a millimetre at most) are whole numbers on the page, and the
// PDF holds them, and every glyph position, without decimals.
constexpr int kResolution = 2540;

// A document is made in buffers of tens of kilobytes (page contents, fonts,
// the compressor's state; Qt's PDF writer, when it writes the document,
// reads each page through a 10 MiB one). With glibc's adaptive thresholds
// the heap's top is given back to the system after each and taken again for
// the next, and the fresh memory is faulted in over and over (a third of the
// time of a long document). Large blocks are kept on the heap instead, and
// freed memory is not given back under 64 MiB.
void keepLargeBuffers()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

// The document through Qt's PDF engine: for fonts PdfCanvas cannot embed.
bool writeWithQt(const ReportDocument &document, QIODevice &file, QString *problem)
{
    QPdfWriter pdf(&file);
    pdf.setResolution(kResolution);
    pdf.setTitle(document.title());
    pdf.setCreator(QStringLiteral("VO_DUv"));
    const QPageSize size(QSizeF(document.layout().width, document.layout().height), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        *problem = QStringLiteral("o gerador de PDF não pôde começar");
        return false;
    }
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !pdf.newPage()) {
            *problem = QStringLiteral("o gerador de PDF não pôde abrir a página %1").arg(i + 1);
            return false;
        }
        document.drawPage(i, painter);
    }
    if (!painter.end()) {
        *problem = QStringLiteral("o gerador de PDF falhou ao fechar o documento");
        return false;
    }
    return true;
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
    keepLargeBuffers();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    PdfCanvas canvas(document.layout().width, document.layout().height, kResolution);
    for (int i = 0; i < document.pageCount() && canvas.usable(); ++i) {
        canvas.newPage();
        document.drawPage(i, canvas);
    }
    if (canvas.usable()) {
        const QByteArray bytes = canvas.finish(document.title(), QStringLiteral("VO_DUv"));
        if (file.write(bytes) != bytes.size())
            return failed(file.errorString());
    } else if (!writeWithQt(document, file, &problem)) {
        return failed(problem);
    }
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
