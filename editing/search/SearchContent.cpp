/*
 * Answers searches from lists of sorted primary keys held per context and entity, so that a
 * repeated search needs no new fetch. objectsOfEntity first lets the context process its pending
 * changes, which reach ContextLists::changed through the observer, and then turns the kept keys
 * into objects or falls back to fetchAll. The derived columns run parallel to the kept keys by
 * index, so a change that shifts the keys clears the columns. derivedValues relies on an earlier
 * objectsOfEntity call for the same context and entity.
 */
#include "editing/search/SearchContent.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QHash>
#include <QObject>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// An object by its key, not by pointer: a long import frees saved faults it made, and a key
// outlives that where a pointer would dangle.
struct Kept {
    qint64 key;
    const EntityDescription *entity;
    // Orders by key alone; code that must hit one exact object compares the entity as well after
    // the binary search.
    bool operator<(const Kept &other) const { return key < other.key; }
};

// More inserted or deleted objects than this at once (an import) drop a list instead of updating it.
constexpr qsizetype largeChange = 2000;

struct EntityList {
    const EntityDescription *entity = nullptr;
    // Sorted by key; nullopt until the first fetch and after a large change.
    std::optional<std::vector<Kept>> kept;
    // By name, one entry per kept object, in kept order. A map: the search holds several columns
    // at once, and a new one must not move the others.
    std::map<QString, std::vector<SearchContent::Derived>> derived;

    // Needs kept to be set, which changed() checks before it calls. The object's index among the
    // keys is also its index in each column, so only that entry is reset and the columns keep
    // their length.
    void forgetDerivedOf(const ManagedObject *object)
    {
        const Kept entry{object->primaryKey(), object->entity()};
        auto at = std::lower_bound(kept->begin(), kept->end(), entry);
        if (at == kept->end() || at->key != entry.key || at->entity != entry.entity)
            return;
        const size_t index = size_t(at - kept->begin());
        for (auto &[name, column] : derived) {
            if (index < column.size())
                column[index] = {};
        }
    }
};

struct ContextLists {
    ObjectContext::Token observer = 0;
    QHash<QString, EntityList> lists;

    void changed(const ObjectContext::Changes &changes)
    {
        for (EntityList &list : lists) {
            if (!list.kept)
                continue;
            // Inserts and deletions count together: 1200 and 801 make 2001 and drop the list,
            // while exactly 2000 are still worked in one by one.
            if (changes.inserted.size() + changes.deleted.size() > largeChange) {
                list.kept.reset();
                list.derived.clear();
                continue;
            }
            // Updates leave the keys as they are, so even a large number of them costs only the
            // columns and no new fetch.
            if (changes.updated.size() > largeChange) {
                list.derived.clear();
            } else if (!list.derived.empty()) {
                for (const ManagedObject *object : changes.updated) {
                    if (object->entity()->isKindOf(list.entity))
                        list.forgetDerivedOf(object);
                }
            }
            std::vector<Kept> &kept = *list.kept;
            for (const ManagedObject *object : changes.inserted) {
                if (!object->entity()->isKindOf(list.entity))
                    continue;
                const Kept entry{object->primaryKey(), object->entity()};
                auto at = std::lower_bound(kept.begin(), kept.end(), entry);
                // Inserting at the lower bound keeps the order: with keys 3, 7 and 9, a new 8 goes
                // in front of 9. A key that is already there is not added twice, and the columns
                // then stay.
                if (at == kept.end() || at->key != entry.key) {
                    kept.insert(at, entry);
                    list.derived.clear();
                }
            }
            for (const ManagedObject *object : changes.deleted) {
                const Kept entry{object->primaryKey(), object->entity()};
                auto at = std::lower_bound(kept.begin(), kept.end(), entry);
                if (at != kept.end() && at->key == entry.key && at->entity == entry.entity) {
                    kept.erase(at);
                    list.derived.clear();
                }
            }
        }
    }
};

QHash<const ObjectContext *, std::shared_ptr<ContextLists>> &allLists()
{
    static QHash<const ObjectContext *, std::shared_ptr<ContextLists>> lists;
    return lists;
}

ContextLists &listsOf(ObjectContext &context)
{
    auto it = allLists().find(&context);
    if (it != allLists().end())
        return **it;
    auto lists = std::make_shared<ContextLists>();
    lists->observer = context.addChangeObserver(
        [weak = std::weak_ptr<ContextLists>(lists)](const ObjectContext::Changes &changes) {
            // The observer holds the lists weakly; a shared pointer here would keep them alive
            // after allLists has dropped them.
            if (const std::shared_ptr<ContextLists> alive = weak.lock())
                alive->changed(changes);
        });
    // Without this removal a later context created at the same address would find the lists of the
    // destroyed one.
    QObject::connect(&context, &QObject::destroyed, [key = &context] { allLists().remove(key); });
    return **allLists().insert(&context, std::move(lists));
}

QList<ManagedObject *> fetchAll(ObjectContext &context, EntityList &list, const QString &entityName)
{
    // Forgetting comes first, so that after a failed fetch kept stays unset and the next search
    // fetches again.
    list.kept.reset();
    list.derived.clear();
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entityName));
    if (!fetched)
        return {};
    std::vector<Kept> kept;
    kept.reserve(size_t(fetched->size()));
    for (const ManagedObject *object : std::as_const(*fetched))
        kept.push_back({object->primaryKey(), object->entity()});
    // The binary searches depend on key order. An answer in another order is still returned but
    // not kept, so derivedValues gives nullptr and the next search fetches again.
    if (std::is_sorted(kept.begin(), kept.end()))
        list.kept = std::move(kept);
    return *std::move(fetched);
}

} // namespace

QList<ManagedObject *> SearchContent::objectsOfEntity(ObjectContext &context, const QString &entityName)
{
    context.processPendingChanges();
    const EntityDescription *entity = context.model().entity(entityName);
    if (!entity)
        return {};
    EntityList &list = listsOf(context).lists[entityName];
    list.entity = entity;
    if (!list.kept)
        return fetchAll(context, list, entityName);
    QList<ManagedObject *> objects;
    objects.reserve(qsizetype(list.kept->size()));
    for (const Kept &kept : std::as_const(*list.kept)) {
        ManagedObject *object = context.objectWithPrimaryKey(kept.entity, kept.key);
        // A fault would load its row alone: one fetch loads them all at once.
        if (!object || object->isFault() || object->isDeleted())
            return fetchAll(context, list, entityName);
        objects.append(object);
    }
    return objects;
}

std::vector<SearchContent::Derived> *
SearchContent::derivedValues(ObjectContext &context, const QString &entityName, const QString &name)
{
    auto it = listsOf(context).lists.find(entityName);
    if (it == listsOf(context).lists.end() || !it->kept)
        return nullptr;
    std::vector<Derived> &column = it->derived[name];
    // A new column grows from empty to one Unknown entry per key; a column already filled has that
    // length and keeps its values.
    column.resize(it->kept->size());
    return &column;
}
