/*
 * Keeps idle prepared statements for reuse by their SQL text, and finds columns by name through a
 * hash table. take hands a statement over to the caller and give brings it back, so one in use is
 * never in the cache. ColumnNames builds its table on the first find and probes linearly from a
 * name's hash.
 */
#include "platform/db/StatementCache.h"
#include "platform/db/NomesAscii.h"

std::unique_ptr<PreparedStatement> StatementCache::take(const QByteArray &text)
{
    // Searches from the newest entry, as the same text may have been given back more than once.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->text == text) {
            std::unique_ptr<PreparedStatement> statement = std::move(it->statement);
            // A reverse iterator's base is one past its element, so next(it).base() points at the
            // entry found. The statement is moved out first, since erase destroys the entry.
            m_idle.erase(std::next(it).base());
            return statement;
        }
    }
    return nullptr;
}

void StatementCache::give(const QByteArray &text, std::unique_ptr<PreparedStatement> statement)
{
    if (!statement || !statement->statement)
        return;
    m_idle.push_back(Entry{text, std::move(statement)});
    while (m_idle.size() > Capacity)
        m_idle.pop_front();
}

void StatementCache::clear()
{
    m_idle.clear();
}

namespace {

// A name's code units with ASCII letters in upper case, hashed (FNV-1a).
// `ascii` is cleared when a unit is not ASCII: such a name is looked up by
// its Unicode upper case instead.
template <typename View> quint32 hashUpperAscii(View v, bool &ascii)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < v.size(); ++i) {
        char32_t c = codigoDoCaractere(v[i]);
        if (c >= 0x80)
            ascii = false;
        else if (c >= U'a' && c <= U'z')
            c -= U'a' - U'A';
        h = (h ^ quint32(c)) * 16777619u;
    }
    return h;
}

} // namespace

void ColumnNames::build(const std::vector<codec::Slot> &columns)
{
    std::size_t size = 8;
    // At least half the table stays empty, which ends every probe, and a power of two lets a mask
    // wrap the index: 5 columns give 16 places.
    while (size < 2 * columns.size())
        size *= 2;
    m_table.assign(size, -1);
    m_upper.clear();
    m_upper.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        m_upper.push_back(columns[i].name.toUpper());
        bool ascii = true;
        std::size_t at = hashUpperAscii(QStringView(m_upper.back()), ascii) & (size - 1);
        for (; m_table[at] >= 0; at = (at + 1) & (size - 1))
            if (m_upper[std::size_t(m_table[at])] == m_upper.back())
                break; // an earlier column of the same name is the one found
        if (m_table[at] < 0)
            m_table[at] = int(i);
    }
}

int ColumnNames::find(const std::vector<codec::Slot> &columns, QAnyStringView name)
{
    // The columns are read only for this first build, so one object must serve a single column
    // list.
    if (m_table.empty())
        build(columns);
    const std::size_t mask = m_table.size() - 1;
    bool ascii = true;
    const quint32 hash = name.visit([&](auto v) { return hashUpperAscii(v, ascii); });
    if (ascii) {
        for (std::size_t at = hash & mask; m_table[at] >= 0; at = (at + 1) & mask) {
            const QString &upper = m_upper[std::size_t(m_table[at])];
            if (mesmoNomeAscii(name, upper))
                return m_table[at];
        }
        return -1;
    }
    // The hash depends on the encoding's units, so the name is brought to the upper-case UTF-16
    // form that build hashed.
    const QString wanted = name.toString().toUpper();
    bool unused = true;
    for (std::size_t at = hashUpperAscii(QStringView(wanted), unused) & mask; m_table[at] >= 0; at = (at + 1) & mask)
        if (m_upper[std::size_t(m_table[at])] == wanted)
            return m_table[at];
    return -1;
}
