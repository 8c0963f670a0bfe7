#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes go through a temporary file that replaces the target only
// when everything was written, so a failure never leaves a half-written file.
// Returns false and sets `error` (when given) on failure.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Appends bytes to a file, creating it when missing. Returns false and sets `error` on failure.
[[nodiscard]] bool appendToFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// UTF-8 byte-order mark, for the files that carry one.
inline const QByteArray &utf8Bom()
{
    static const QByteArray bom("\xEF\xBB\xBF");
    return bom;
}
