#include "platform/ini/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString decodeText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data);
}

QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}

bool isSectionHeader(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.indexOf(QLatin1Char(']')) > 0;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    load();
}

void IniFile::load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeText(file.readAll());
    if (text.contains(QLatin1String("\r\n")))
        m_eol = QStringLiteral("\r\n");
    m_endsWithEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!text.isEmpty() && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        m_lines.push_back(l);
    }
}

void IniFile::save() const
{
    QString text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithEol)
            text += m_eol;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw IniFileError("cannot write " + m_path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IniFileError("cannot write " + m_path.toStdString() + ": " + file.errorString().toStdString());
}

bool IniFile::parseKeyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || isSectionHeader(t))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    if (value) {
        // A value written with line breaks (a memo) reads back as its first line.
        QString rest = line.mid(eq + 1);
        const int br = rest.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (br >= 0)
            rest.truncate(br);
        *value = rest.trimmed();
    }
    return true;
}

int IniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (isSectionHeader(m_lines[i]) && sameName(sectionName(m_lines[i]), section))
            return int(i);
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    while (i < int(m_lines.size()) && !isSectionHeader(m_lines[size_t(i)]))
        ++i;
    return i;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    if (header < 0)
        return -1;
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i)
        if (parseKeyLine(m_lines[size_t(i)], &k, nullptr) && sameName(k, key))
            return i;
    return -1;
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &fallback) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return fallback;
    QString k, v;
    parseKeyLine(m_lines[size_t(i)], &k, &v);
    return v.left(MaxValueLength);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int fallback) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int header = findSection(section);
    if (header < 0)
        return keys;
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i)
        if (parseKeyLine(m_lines[size_t(i)], &k, nullptr))
            keys << k;
    return keys;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    const int existing = findKey(section, key);
    if (existing >= 0) {
        m_lines[size_t(existing)] = line;
    } else {
        const int header = findSection(section);
        if (header < 0) {
            if (!m_lines.empty() && !m_lines.back().trimmed().isEmpty())
                m_lines.emplace_back();
            m_lines.push_back(QLatin1Char('[') + section + QLatin1Char(']'));
            m_lines.push_back(line);
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            int at = sectionEnd(header);
            while (at > header + 1 && m_lines[size_t(at - 1)].trimmed().isEmpty())
                --at;
            m_lines.insert(m_lines.begin() + at, line);
        }
        m_endsWithEol = true;
    }
    save();
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
