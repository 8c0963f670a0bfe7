#pragma once

#include <QHash>
#include <QMutex>
#include <optional>

// What this run remembers (read files, passwords, listings), for every user of
// it and from any thread; kept in memory only, never written anywhere.
template <class Key, class Value> class RunMemory {
public:
    std::optional<Value> find(const Key &key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it == m_values.cend())
            return std::nullopt;
        return *it;
    }
    void keep(const Key &key, Value value)
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, std::move(value));
    }
    // As keep, first forgetting everything once `limit` keys are held.
    void keepAtMost(qsizetype limit, const Key &key, Value value)
    {
        QMutexLocker lock(&m_mutex);
        if (m_values.size() >= limit)
            m_values.clear();
        m_values.insert(key, std::move(value));
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_values.clear();
    }

private:
    QMutex m_mutex;
    QHash<Key, Value> m_values;
};
