#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: the settings file, audit log and the
// other files beside the program go there. Restores the executable's folder on
// destruction.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The folder that holds the official schemas and public samples (../shared),
// or an empty text when it is absent; tests then QSKIP with a clear message.
QString sharedDir();
// `relative` below ../shared, or an empty text when it is not there.
QString sharedPath(const QString &relative);
// Skips the current test with a clear message when ../shared lacks `relative`.
#define VO_SKIP_WITHOUT_SHARED(relative)                                                                               \
    do {                                                                                                               \
        if (sharedPath(relative).isEmpty())                                                                            \
            QSKIP(qPrintable(QStringLiteral("../shared/%1 is not available: the official schemas and "                 \
                                            "samples come from outside the project")                                   \
                                 .arg(relative)));                                                                     \
    } while (0)

// The project's source folder (for resources/).
QString sourceDir();

// Copies `file` into $NFE_TEST_ARTIFACTS/<subfolder>/ when that variable is set.
void keepArtifact(const QString &file, const QString &subfolder);
// Copies every file below `folder` into $NFE_TEST_ARTIFACTS/<subfolder>/, each
// under its path relative to `folder`, when that variable is set.
void keepArtifactsUnder(const QString &folder, const QString &subfolder);

// Reads a whole file (empty when missing).
QByteArray readAll(const QString &path);
// Writes a whole file, making its folder; false when it could not.
bool writeAll(const QString &path, const QByteArray &bytes);

// Whether `text` matches `pattern`, where each "*" stands for any run of
// characters (none included) and everything else stands for itself: for
// messages that carry a port number or a library's wording.
bool matchesGlob(const QString &text, const QString &pattern);
// The same for two lists, element by element.
bool matchesGlobs(const QStringList &texts, const QStringList &patterns);
