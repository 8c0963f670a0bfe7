#include "platform/ini/IniFile.h"

#include "platform/system/ArquivoRegular.h"
#include "platform/system/RunMemory.h"
#include "platform/system/TextFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUtf8StringView>

namespace {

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

// A further line of a value written with line breaks.
bool isContinuation(const QString &line)
{
    return line.startsWith(QLatin1Char('='));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text holds no control byte other than tab, line and page breaks and the
// old end-of-file mark.
bool looksLikeText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v' && u != 0x1A)
            return false;
    }
    return true;
}

QString decodeLine(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo de configurações %1: %2").arg(path, reason);
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

void IniFile::load()
{
    // The settings file is opened by every operation that needs a setting,
    // several times per press of a button. While it stays the same file on disk
    // (same device, inode, size and modification time to the nanosecond) its
    // parsed lines are re-used instead of read and decoded again: one stat
    // instead of opening and reading it. A change by another program or
    // workstation (an editor, a rename over it, a write) gives another identity
    // and the file is read again; a file modified just before it was read is
    // not kept (identidadeEstavel). Only files read whole are kept, keyed by path;
    // the program reads a handful of paths, so the table is emptied rather than
    // aged. Shared by threads.
    static RunMemory<QString, std::pair<IdentidadeArquivo, IniFile>> lidos;
    constexpr qsizetype MaisLidos = 16;

    m_lines.clear();
    if (const std::optional<IdentidadeArquivo> agora = identidadeArquivo(m_path)) {
        std::optional<std::pair<IdentidadeArquivo, IniFile>> conhecido = lidos.find(m_path);
        if (conhecido && conhecido->first == *agora) {
            *this = std::move(conhecido->second);
            return;
        }
    }
    const QFileInfo info(m_path);
    m_existed = info.exists() || info.isSymLink();
    if (!m_existed)
        return;
    QString error;
    std::optional<ArquivoLido> lido = lerArquivoRegular(m_path, MaxFileSize, &error);
    if (!lido) {
        m_readError = error;
        return;
    }
    const QByteArray raw = lido->conteudo;
    QByteArray bytes = raw;

    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        m_encoding = bytes.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        QStringDecoder decoder(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes.mid(2));
        m_notText = decoder.hasError() || !looksLikeText(text.toUtf8());
        // Kept lines are written back as UTF-16: hold them as UTF-8 here and
        // re-encode the whole text, which loses nothing of valid UTF-16.
        bytes = text.toUtf8();
    } else {
        if (bytes.startsWith(utf8Bom())) {
            m_encoding = Encoding::Utf8Bom;
            bytes.remove(0, utf8Bom().size());
        }
        m_notText = !looksLikeText(bytes);
    }
    if (m_notText)
        m_originalBytes = raw;

    bool eolChosen = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        Line line;
        line.kept = true;
        if (nl < 0) {
            line.original = bytes.mid(start);
            start = bytes.size();
        } else {
            qsizetype end = nl;
            line.end = QByteArrayLiteral("\n");
            if (end > start && bytes.at(end - 1) == '\r') {
                --end;
                line.end = QByteArrayLiteral("\r\n");
            }
            line.original = bytes.mid(start, end - start);
            start = nl + 1;
            if (!eolChosen) {
                m_eol = line.end;
                eolChosen = true;
            }
        }
        line.text = decodeLine(line.original);
        m_lines.push_back(std::move(line));
    }

    if (!identidadeEstavel(lido->identidade))
        return;
    lidos.keepAtMost(MaisLidos, m_path, {lido->identidade, *this});
}

QByteArray IniFile::serialize() const
{
    QByteArray out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        const bool last = i + 1 == m_lines.size();
        if (l.kept) {
            out += l.original;
            out += (l.end.isEmpty() && !last) ? m_eol : l.end;
        } else {
            out += l.text.toUtf8();
            out += m_eol;
        }
    }
    switch (m_encoding) {
    case Encoding::EightBit:
        return out;
    case Encoding::Utf8Bom:
        return utf8Bom() + out;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool le = m_encoding == Encoding::Utf16LE;
        QStringEncoder encoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder(QString::fromUtf8(out)));
    }
    }
    return out;
}

void IniFile::save()
{
    // What could not be read is not replaced; the reason names the file.
    if (!m_readError.isEmpty())
        throw IniFileError(m_readError.toStdString());
    if (m_notText && !m_backupDone) {
        // The bytes of a file that is not text are kept aside before it is
        // first rewritten; an earlier copy is never replaced.
        const QString backup = m_path + QStringLiteral(".bak");
        const QFileInfo info(backup);
        QString error;
        if (!info.exists() && !info.isSymLink() && !writeFileAtomically(backup, m_originalBytes, &error))
            throw IniFileError(
                cannotWrite(m_path,
                            QStringLiteral("a cópia %1 do arquivo original não pôde ser feita (%2)").arg(backup, error))
                    .toStdString());
        m_backupDone = true;
    }
    QString error;
    if (!writeFileAtomically(m_path, serialize(), &error))
        throw IniFileError(cannotWrite(m_path, error).toStdString());
}

void IniFile::changed()
{
    if (m_updateDepth > 0)
        m_pending = true;
    else
        save();
}

void IniFile::BeginUpdate()
{
    ++m_updateDepth;
}

void IniFile::EndUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pending) {
        m_pending = false;
        save();
    }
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
        QString rest = line.mid(eq + 1);
        const int br = rest.indexOf(QLatin1Char('\r'));
        if (br >= 0)
            rest.truncate(br);
        *value = rest.trimmed();
    }
    return true;
}

int IniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (isSectionHeader(m_lines[i].text) && sameName(sectionName(m_lines[i].text), section))
            return int(i);
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    while (i < int(m_lines.size()) && !isSectionHeader(m_lines[size_t(i)].text))
        ++i;
    return i;
}

int IniFile::valueEnd(int keyIndex) const
{
    int i = keyIndex + 1;
    while (i < int(m_lines.size()) && isContinuation(m_lines[size_t(i)].text))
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
        if (parseKeyLine(m_lines[size_t(i)].text, &k, nullptr) && sameName(k, key))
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
    parseKeyLine(m_lines[size_t(i)].text, &k, &v);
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
        if (parseKeyLine(m_lines[size_t(i)].text, &k, nullptr))
            keys << k;
    return keys;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // The key line holds the value's first line; each further line follows as
    // a continuation line, which no reader takes for a key or a section.
    QString normalised = value;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = normalised.split(QLatin1Char('\n'));
    std::vector<Line> novas;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        Line l;
        l.text = p == 0 ? key + QLatin1Char('=') + parts[p] : QLatin1Char('=') + parts[p];
        novas.push_back(std::move(l));
    }

    const int existing = findKey(section, key);
    if (existing >= 0) {
        const int end = valueEnd(existing);
        m_lines.erase(m_lines.begin() + existing, m_lines.begin() + end);
        m_lines.insert(m_lines.begin() + existing, novas.begin(), novas.end());
    } else {
        const int header = findSection(section);
        if (header < 0) {
            if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
                m_lines.emplace_back();
            Line h;
            h.text = QLatin1Char('[') + section + QLatin1Char(']');
            m_lines.push_back(std::move(h));
            m_lines.insert(m_lines.end(), novas.begin(), novas.end());
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            int at = sectionEnd(header);
            while (at > header + 1 && m_lines[size_t(at - 1)].text.trimmed().isEmpty())
                --at;
            m_lines.insert(m_lines.begin() + at, novas.begin(), novas.end());
        }
    }
    changed();
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
