#pragma once

#include <QString>

// The program folder: where the executable lies, and with it the settings
// file, the audit log, the certificate choice and the report layouts.
// It is the executable's folder unless another one was set (tests, tools).
QString programFolder();                      // without trailing separator
void setProgramFolder(const QString &folder); // empty text restores the executable's folder

// A path kept in the database with Windows separators ("042026\\1. Assinar\\NFe_1.xml")
// as a file-system path below `root`.
QString caminhoLocal(const QString &root, const QString &storedPath);
