#include "platform/db/StatementCache.h"

std::unique_ptr<PreparedStatement> StatementCache::take(const QByteArray &text)
{
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->text == text) {
            std::unique_ptr<PreparedStatement> statement = std::move(it->statement);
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
