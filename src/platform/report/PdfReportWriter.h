#pragma once

#include <QString>

class ReportDocument;

// Writes every page of `document` into one PDF file. The file is written
// under a temporary name and renamed over `path` only when the whole PDF was
// written, so a failure (folder not writable, disk full) never leaves a
// partial file nor touches an existing one. Returns false with a message
// naming the path and the cause.
[[nodiscard]] bool writeReportPdf(const ReportDocument &document, const QString &path, QString *error);
