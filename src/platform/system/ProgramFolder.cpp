/*
 * Keeps a process-wide folder override and turns stored paths into cleaned local ones.
 */
#include "platform/system/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_folder;
}

QString programFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    // Qt knows the executable's folder only once the application object exists; before that the
    // working directory serves.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString &folder)
{
    g_folder = folder;
    // Stopping at one character keeps the root "/" intact.
    while (g_folder.size() > 1 && g_folder.endsWith(QLatin1Char('/')))
        g_folder.chop(1);
}

QString caminhoLocal(const QString &root, const QString &storedPath)
{
    QString rel = storedPath;
    // Converted before the absolute test, so a leading backslash makes the path absolute and root
    // is ignored.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (root.isEmpty() || QDir::isAbsolutePath(rel))
        return QDir::cleanPath(rel);
    return QDir::cleanPath(root + QLatin1Char('/') + rel);
}
