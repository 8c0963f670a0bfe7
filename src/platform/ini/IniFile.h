#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// A Windows-style profile file ("[Section]" headers, "key=value" lines) with
// the semantics the program's settings have always had:
//  - sections and keys are found case-insensitively; the first match wins;
//  - a value is read up to its end of line with blanks at both ends removed,
//    and cut at 2047 characters;
//  - every write goes to disk at once (atomically); an existing key is
//    rewritten in place, a new key is appended after the last entry of its
//    section, a new section is appended at the end of the file;
//  - everything else in the file (comments, order, odd lines, backslashes,
//    commas, line-end style) is kept as it was.
// The file is read as UTF-8; a file that is not valid UTF-8 (written by an
// older Windows installation) is read as Latin-1.
//
// Failure: writes throw IniFileError when the file cannot be saved; readers
// never throw (a missing or unreadable file reads as empty).
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(const QString &path);

    const QString &FileName() const { return m_path; }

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

    // Keys of a section in file order, as written in the file.
    QStringList ReadSection(const QString &section) const;

    static constexpr int MaxValueLength = 2047;

private:
    struct Line {
        QString text;
    };
    void load();
    void save() const;
    int findSection(const QString &section) const;              // index of header line or -1
    int sectionEnd(int headerIndex) const;                      // index after the section's last line
    int findKey(const QString &section, const QString &key) const;  // index of key line or -1
    static bool parseKeyLine(const QString &line, QString *key, QString *value);

    QString m_path;
    std::vector<QString> m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_endsWithEol = true;
};
