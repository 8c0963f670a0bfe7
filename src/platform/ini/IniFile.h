#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>
#include <vector>

// A Windows-style profile file ("[Section]" headers, "key=value" lines) with
// the semantics the program's settings have always had:
//  - sections and keys are found case-insensitively; the first match wins;
//  - a value is read up to its end of line with blanks at both ends removed,
//    and cut at 2047 characters;
//  - every write goes to disk at once, through a temporary file that replaces
//    the file only when everything was written and flushed (a full disk or a
//    size limit leaves the old file whole and throws); between BeginUpdate and
//    EndUpdate the writes are kept and go to disk together, once;
//  - an existing key is rewritten in place, a new key is appended after the
//    last entry of its section, a new section is appended at the end of the file;
//  - everything else in the file (comments, order, odd lines, backslashes,
//    commas, line-end style, and the bytes of every line no write changed) is
//    kept as it was.
// A value with line breaks (a memo) is written as its key line holding the
// first line, followed by one continuation line per further line, each
// beginning with "=", which can be neither a key nor a section; a write
// replaces the key line together with all its continuation lines. Reading
// such a value gives its first line.
//
// Encoding: each line is read as UTF-8 where it is valid UTF-8 and as Latin-1
// (files written by an older Windows installation) where it is not; a file
// with a UTF-16 byte-order mark is read and written as UTF-16; a UTF-8 mark is
// kept. Lines a write changed or added are written as UTF-8 (UTF-16 in a
// UTF-16 file). A file that does not read as text (control bytes) is copied
// once to "<name>.bak" before it is first rewritten.
//
// Only a regular file of at most MaxFileSize bytes is read: anything else (a
// FIFO, a device, a folder, a huge file) reads as empty, ReadError() names the
// cause, and writes throw rather than replace what could not be read.
//
// Failure: writes throw IniFileError (its text, in Portuguese, names the file
// and the reason) when the file cannot be saved; readers never throw.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

class IniFile {
public:
    explicit IniFile(const QString &path);

    const QString &FileName() const { return m_path; }
    // Why the file could not be read (empty when it was read or is missing).
    const QString &ReadError() const { return m_readError; }
    // Whether the file existed when it was opened.
    bool Existed() const { return m_existed; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &fallback) const;
    // A value that is not a decimal integer reads as the fallback.
    int ReadInteger(const QString &section, const QString &key, int fallback) const;
    // Any non-zero integer is true; a value that is not an integer reads as the fallback.
    bool ReadBool(const QString &section, const QString &key, bool fallback) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Writes made until the matching EndUpdate stay in memory; EndUpdate saves
    // them in one write (and throws IniFileError when that fails).
    void BeginUpdate();
    void EndUpdate();

    // Keys of a section in file order, as written in the file.
    QStringList ReadSection(const QString &section) const;

    static constexpr int MaxValueLength = 2047;
    // Far above any real settings file (a few kilobytes).
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

private:
    enum class Encoding { EightBit, Utf8Bom, Utf16LE, Utf16BE };
    struct Line {
        QString text;
        QByteArray original; // the line's bytes as read, terminator excluded
        QByteArray end;      // its terminator as read ("\r\n", "\n" or none)
        bool kept = false;   // unchanged since read: written back as `original` + `end`
    };
    void load();
    void save();
    void changed();
    QByteArray serialize() const;
    int findSection(const QString &section) const;                 // index of header line or -1
    int sectionEnd(int headerIndex) const;                         // index after the section's last line
    int findKey(const QString &section, const QString &key) const; // index of key line or -1
    int valueEnd(int keyIndex) const;                              // index after the key's continuation lines
    static bool parseKeyLine(const QString &line, QString *key, QString *value);

    QString m_path;
    std::vector<Line> m_lines;
    QByteArray m_eol = QByteArrayLiteral("\n");
    Encoding m_encoding = Encoding::EightBit;
    bool m_existed = false;
    bool m_notText = false;
    bool m_backupDone = false;
    QByteArray m_originalBytes; // kept only for a file that does not read as text
    QString m_readError;
    int m_updateDepth = 0;
    bool m_pending = false;
};
