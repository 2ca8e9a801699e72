#pragma once
// What ObjectContext::executeFetchRequest answers: the objects of an entity and its sub-entities
// that match a predicate (all when it has none), ordered by sort descriptors, at most fetchLimit.
// Predicates and sort keys may name stored or derived keys and key paths; conditions on stored
// attributes alone run in the store as SQL, the rest in memory.

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>

#include <optional>

class FetchRequest final {
public:
    explicit FetchRequest(const QString &entityName) : m_entityName(entityName) {}
    FetchRequest(const QString &entityName, Predicate predicate)
        : m_entityName(entityName), m_predicate(std::move(predicate))
    {
    }

    const QString &entityName() const { return m_entityName; }
    const std::optional<Predicate> &predicate() const { return m_predicate; }
    void setPredicate(std::optional<Predicate> predicate) { m_predicate = std::move(predicate); }
    const QList<SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &descriptors) { m_sortDescriptors = descriptors; }
    // 0 for no limit.
    int fetchLimit() const { return m_fetchLimit; }
    void setFetchLimit(int limit) { m_fetchLimit = limit; }

private:
    QString m_entityName;
    std::optional<Predicate> m_predicate;
    QList<SortDescriptor> m_sortDescriptors;
    int m_fetchLimit = 0;
};
