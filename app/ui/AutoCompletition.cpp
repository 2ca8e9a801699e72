/*
 * Answers prefix queries over the stored values of one attribute, either from an in-memory index
 * or by a direct fetch. The first query for a context, entity and key builds a cache from one
 * fetch and registers a change observer; later queries find the same cache in a process-wide map
 * and only search its index. Both routes end in the same sort, so their results can be compared
 * directly. When a context is destroyed, its caches are first detached from it and then removed
 * from the map.
 */
#include "app/ui/AutoCompletition.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/TextFolding.h"

#include <QHash>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// Index keys and typed beginnings both pass through here; folding them differently would make the
// prefix search miss values.
QString folded(const QString &text)
{
    return foldForComparison(text, true, true);
}

// Length decides first, code points break ties: "Ott" comes before "Abel", and "Abel" before
// "Adam". Distinct strings never compare equal, so the order does not depend on the input order.
void sortShortestFirst(QStringList &strings)
{
    std::sort(strings.begin(), strings.end(), [](const QString &a, const QString &b) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return compareCodePoints(a, b) < 0;
    });
}

// The value of the key as a text; a null string for nil or a value that is no text.
QString textValue(const ManagedObject *object, const QString &key)
{
    const QVariant value = object->valueForKey(key);
    // An attribute of another type counts as having no value, rather than being converted to text.
    if (!value.isValid() || value.isNull() || value.metaType() != QMetaType::fromType<QString>())
        return {};
    return value.toString();
}

// The distinct values of one key over the objects of one entity, each with the number of objects
// holding it, indexed by their folded text.
class ValueCache final {
public:
    ValueCache(ObjectContext &context, const EntityDescription *entity, QString key)
        : m_context(&context), m_entity(entity), m_key(std::move(key))
    {
        const Result<QList<ManagedObject *>> objects =
            context.executeFetchRequest(FetchRequest(entity->name()));
        if (!objects) {
            qWarning().noquote() << "Auto-completion could not read" << entity->name() << ":"
                                 << objects.error();
        } else {
            for (ManagedObject *object : *objects)
                add(object->primaryKey(), textValue(object, m_key));
        }
        // The observer captures this, so a cache must stay at one address for its whole life; the
        // owners hold it by unique_ptr for that reason.
        m_observer =
            context.addChangeObserver([this](const ObjectContext::Changes &changes) { update(changes); });
    }

    // Without the removal, the context would go on calling into a destroyed cache.
    ~ValueCache()
    {
        if (m_context)
            m_context->removeChangeObserver(m_observer);
    }

    // The context is going: it takes its observers with it.
    void forgetContext() { m_context = nullptr; }

    const EntityDescription *entity() const { return m_entity; }
    const QString &key() const { return m_key; }

    // The map is sorted, so all keys sharing a prefix lie next to each other: the search starts at
    // the first key not below the prefix and stops at the first that does not begin with it. An
    // empty beginning matches every value.
    QStringList stringsWithBeginning(const QString &beginning, const QStringList &omitting) const
    {
        const QString prefix = folded(beginning);
        QStringList result;
        for (auto it = m_index.lower_bound(prefix); it != m_index.end() && it->first.startsWith(prefix);
             ++it) {
            for (const auto &[value, count] : it->second) {
                // Compared unfolded: omitting "Muller" still leaves "Müller" in the result.
                if (!omitting.contains(value))
                    result.append(value);
            }
        }
        sortShortestFirst(result);
        return result;
    }

private:
    // The two containers change together: the hash remembers what an object contributed, the index
    // counts how many objects contribute it. The object must not be in the hash already, or its
    // old value would stay counted; refresh therefore removes it first.
    void add(qint64 primaryKey, const QString &value)
    {
        if (value.isNull())
            return;
        m_valueOfObject.insert(primaryKey, value);
        ++m_index[folded(value)][value];
    }

    // Works from the remembered value, not from the object, which may already hold a new one. With
    // two objects holding "Müller" the count goes from 2 to 1 and the value stays on offer; at 0
    // it goes, and its folded group too once that is empty. An unknown key is ignored.
    void remove(qint64 primaryKey)
    {
        const auto found = m_valueOfObject.constFind(primaryKey);
        if (found == m_valueOfObject.cend())
            return;
        // Copied before the erase, which invalidates the iterator.
        const QString value = *found;
        m_valueOfObject.erase(found);
        const auto group = m_index.find(folded(value));
        if (group == m_index.end())
            return;
        const auto entry = group->second.find(value);
        if (entry != group->second.end() && --entry->second <= 0)
            group->second.erase(entry);
        if (group->second.empty())
            m_index.erase(group);
    }

    void update(const ObjectContext::Changes &changes)
    {
        for (ManagedObject *object : changes.deleted) {
            if (object->entity()->isKindOf(m_entity))
                remove(object->primaryKey());
        }
        // Brings one object's entry up to date, whether it was inserted or updated. A change from
        // "Smith" to "Smyth" removes the first and adds the second; a value that became null is
        // only removed, since add() ignores null.
        const auto refresh = [this](ManagedObject *object) {
            if (!object->entity()->isKindOf(m_entity) || object->isDeleted())
                return;
            const QString value = textValue(object, m_key);
            const auto known = m_valueOfObject.constFind(object->primaryKey());
            // Most attributes of an updated object may have nothing to do with this key; an
            // unchanged value costs no index work.
            if (known != m_valueOfObject.cend() && !value.isNull() && *known == value)
                return;
            remove(object->primaryKey());
            add(object->primaryKey(), value);
        };
        for (ManagedObject *object : changes.inserted)
            refresh(object);
        for (ManagedObject *object : changes.updated)
            refresh(object);
    }

    // Null once the context is being destroyed; the destructor then leaves the observer alone.
    ObjectContext *m_context;
    const EntityDescription *m_entity;
    QString m_key;
    ObjectContext::Token m_observer = 0;
    QHash<qint64, QString> m_valueOfObject;            // by primary key: objects may be faulted and reloaded
    std::map<QString, std::map<QString, int>> m_index; // folded value → value → objects holding it
};

// Everything kept for one context: its caches, and the connection that clears them when the
// context is destroyed.
struct ContextCaches {
    std::vector<std::unique_ptr<ValueCache>> caches;
    QMetaObject::Connection destroyed;
};

std::map<const ObjectContext *, ContextCaches> &cachesByContext()
{
    // Never destroyed: a context that outlives the program's statics still finds it when it goes.
    static auto *caches = new std::map<const ObjectContext *, ContextCaches>;
    return *caches;
}

// Finds the cache for the entity and key or builds it. Returns null for an unknown entity or
// attribute, and does so before the map is touched, so a bad name leaves no entry behind.
ValueCache *cacheFor(ObjectContext &context, const QString &objectName, const QString &key)
{
    const EntityDescription *entity = context.model().entity(objectName);
    if (!entity || !entity->attribute(key))
        return nullptr;
    ContextCaches &forContext = cachesByContext()[&context];
    for (const std::unique_ptr<ValueCache> &cache : forContext.caches) {
        if (cache->entity() == entity && cache->key() == key)
            return cache.get();
    }
    // Connected once per context, however many caches it gets.
    if (!forContext.destroyed) {
        // Only the address is captured, as a map key: when destroyed is emitted, the derived part
        // of the context is already gone and must not be called.
        const ObjectContext *address = &context;
        forContext.destroyed = QObject::connect(&context, &QObject::destroyed, [address] {
            auto found = cachesByContext().find(address);
            if (found == cachesByContext().end())
                return;
            // Has to precede the erase, which runs the cache destructors; those would otherwise
            // call the dying context.
            for (const std::unique_ptr<ValueCache> &cache : found->second.caches)
                cache->forgetContext();
            cachesByContext().erase(found);
        });
    }
    forContext.caches.push_back(std::make_unique<ValueCache>(context, entity, key));
    // The pointer stays valid when the vector grows, because the vector moves only the owning
    // pointers.
    return forContext.caches.back().get();
}

} // namespace

QStringList AutoCompletition::autoCompletitionStringsForObjectName(const QString &objectName,
                                                                   const QString &key, ObjectContext &context,
                                                                   const QString &withBeginningString,
                                                                   const QStringList &omittingStrings)
{
    const ValueCache *cache = cacheFor(context, objectName, key);
    return cache ? cache->stringsWithBeginning(withBeginningString, omittingStrings) : QStringList();
}

QStringList AutoCompletition::fetchedAutoCompletitionStrings(const QString &objectName, const QString &key,
                                                             ObjectContext &context,
                                                             const QString &withBeginningString,
                                                             const QStringList &omittingStrings)
{
    // The key and the typed text are passed as arguments, so quotes or operators in them are not
    // parsed as part of the predicate.
    const Result<Predicate> predicate =
        Predicate::parse(QStringLiteral("%K BEGINSWITH[cd] %@"), {key, withBeginningString});
    if (!predicate)
        return {};
    const Result<QList<ManagedObject *>> objects =
        context.executeFetchRequest(FetchRequest(objectName, *predicate));
    if (!objects)
        return {};
    QStringList result;
    QSet<QString> seen;
    for (const ManagedObject *object : *objects) {
        const QString value = textValue(object, key);
        // Duplicates are matched exactly, as in the index: "Muller" and "Müller" both remain.
        if (value.isNull() || seen.contains(value) || omittingStrings.contains(value))
            continue;
        seen.insert(value);
        result.append(value);
    }
    sortShortestFirst(result);
    return result;
}

// Uses find() rather than the subscript operator, so that counting does not create an entry for
// the context.
int AutoCompletition::cacheCountForContext(const ObjectContext &context)
{
    const auto found = cachesByContext().find(&context);
    return found == cachesByContext().end() ? 0 : int(found->second.caches.size());
}
