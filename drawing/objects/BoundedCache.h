#pragma once
// Values kept by key for several threads, bounded in number: a full cache starts afresh. For
// results that are costly to make and the same whenever they are made (a picture encoded or
// decoded), so that a value dropped is only made again.

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

template <typename Key, typename Value> class BoundedCache final {
public:
    explicit BoundedCache(qsizetype maximumCount) : m_maximumCount(maximumCount) {}
    BoundedCache(const BoundedCache &) = delete;
    BoundedCache &operator=(const BoundedCache &) = delete;

    std::optional<Value> find(const Key &key) const
    {
        const QMutexLocker locker(&m_mutex);
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<Value>(*it);
    }
    void insert(const Key &key, const Value &value)
    {
        const QMutexLocker locker(&m_mutex);
        if (m_values.size() >= m_maximumCount)
            m_values.clear();
        m_values.insert(key, value);
    }
    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_values.clear();
    }

private:
    const qsizetype m_maximumCount;
    mutable QMutex m_mutex;
    QHash<Key, Value> m_values;
};
