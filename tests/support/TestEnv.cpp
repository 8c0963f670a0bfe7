#include "support/TestEnv.h"

#include "platform/system/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TempProgramFolder::TempProgramFolder()
{
    setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    setProgramFolder(QString());
}

QString sharedDir()
{
    const QString dir = qEnvironmentVariable("VO_SHARED_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    return QDir(dir).absolutePath();
}

QString sharedPath(const QString &relative)
{
    const QString dir = sharedDir();
    if (dir.isEmpty())
        return {};
    const QString p = dir + QLatin1Char('/') + relative;
    return QFileInfo::exists(p) ? p : QString();
}

QString sourceDir()
{
    return qEnvironmentVariable("VO_SOURCE_DIR");
}

void keepArtifact(const QString &file, const QString &subfolder)
{
    const QString root = qEnvironmentVariable("NFE_TEST_ARTIFACTS");
    if (root.isEmpty())
        return;
    const QString dir = root + QLatin1Char('/') + subfolder;
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + QFileInfo(file).fileName();
    QFile::remove(target);
    QFile::copy(file, target);
}

void keepArtifactsUnder(const QString &folder, const QString &subfolder)
{
    if (qEnvironmentVariableIsEmpty("NFE_TEST_ARTIFACTS"))
        return;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        keepArtifact(file, subfolder + QLatin1Char('/') + QFileInfo(root.relativeFilePath(file)).path());
    }
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool matchesGlob(const QString &text, const QString &pattern)
{
    const QStringList parts = pattern.split(QLatin1Char('*'));
    if (parts.size() == 1)
        return text == pattern;
    if (!text.startsWith(parts.first()) || !text.endsWith(parts.last()) ||
        text.size() < parts.first().size() + parts.last().size())
        return false;
    qsizetype at = parts.first().size();
    const qsizetype end = text.size() - parts.last().size();
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const qsizetype found = text.indexOf(parts[i], at);
        if (found < 0 || found + parts[i].size() > end)
            return false;
        at = found + parts[i].size();
    }
    return true;
}

bool matchesGlobs(const QStringList &texts, const QStringList &patterns)
{
    if (texts.size() != patterns.size())
        return false;
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (!matchesGlob(texts[i], patterns[i]))
            return false;
    return true;
}
