#include "platform/report/PdfReportWriter.h"

#include "platform/report/ReportDocument.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {
// Fine enough for bar widths of a third of a millimetre.
constexpr int kResolution = 600;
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
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(kResolution);
        pdf.setTitle(document.title());
        pdf.setCreator(QStringLiteral("VO_DUv"));
        const QPageSize size(QSizeF(document.layout().width, document.layout().height), QPageSize::Millimeter,
            QString(), QPageSize::ExactMatch);
        pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&pdf))
            return failed(QStringLiteral("o gerador de PDF não pôde começar"));
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0 && !pdf.newPage())
                return failed(QStringLiteral("o gerador de PDF não pôde abrir a página %1").arg(i + 1));
            document.drawPage(i, painter);
        }
        if (!painter.end())
            return failed(QStringLiteral("o gerador de PDF falhou ao fechar o documento"));
    }
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
