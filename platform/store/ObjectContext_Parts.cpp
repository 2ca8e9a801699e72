// Reading a large document a part at a time: all objects of a kind as faults, the objects of a key
// range, and the objects pointing into one with the lists they make up.
#include "platform/store/ObjectContext.h"

#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"

#include <algorithm>
#include <optional>

namespace {

// Sorts in place and drops repeats, since fetchFaults and fetchObjects may add one object twice:
// once for its stored row and once from the inserted list.
QList<ManagedObject *> inKeyOrder(std::vector<ManagedObject *> &objects)
{
    const auto byKey = [](const ManagedObject *a, const ManagedObject *b) {
        return a->primaryKey() < b->primaryKey();
    };
    // Rows read ahead come in key order most of the time.
    if (!std::is_sorted(objects.begin(), objects.end(), byKey))
        std::sort(objects.begin(), objects.end(), byKey);
    // unique removes only neighbouring repeats, so it has to follow the sort. The same object
    // found as 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    return QList<ManagedObject *>(objects.begin(), objects.end());
}

Error unknownEntity(const ObjectModel &model, const QString &name)
{
    return Error{
        QStringLiteral("The object model “%1” has no entity “%2” to fetch.").arg(model.name(), name)};
}

} // namespace

// Reads keys instead of rows: each key becomes the context's object through objectFor and is not
// filled here. Without a store, the result holds just the inserted objects.
Result<QList<ManagedObject *>> ObjectContext::fetchFaults(const QString &entityName)
{
    const EntityDescription *entity = d->model->entity(entityName);
    if (!entity)
        return unknownEntity(*d->model, entityName);
    std::vector<ManagedObject *> found;
    if (d->store) {
        Result<std::vector<ObjectRef>> keys = d->store->fetchKeys(entity);
        if (!keys)
            return Error{keys.error()};
        found.reserve(keys->size());
        for (const ObjectRef &ref : *keys) {
            // The number comes from the store and may not belong to this model, which gives null.
            // Subentities pass isKindOf, so a fetch for a parent entity includes their objects.
            const EntityDescription *rowEntity = d->model->entityWithNumber(ref.entityNumber);
            if (!rowEntity || !rowEntity->isKindOf(entity))
                continue;
            ManagedObject *object = d->objectFor(rowEntity, ref.primaryKey);
            // The object known under this key may have another entity than the row; it is then
            // left out, as is one deleted in the context.
            if (object->m_entity == rowEntity && !object->isDeleted())
                found.push_back(object);
        }
    }
    for (ManagedObject *object : d->insertedList) {
        // Being in the list is not enough: the flags decide whether the object still counts as
        // inserted.
        if (object->isInserted() && !object->isDeleted() && object->m_entity->isKindOf(entity))
            found.push_back(object);
    }
    return inKeyOrder(found);
}

void ObjectContext::readAhead(std::vector<KeyRangeRead> reads)
{
    if (d->store)
        d->store->readAhead(std::move(reads));
}

// Gives the context's object for a row, or null where the entities differ. A deleted object is
// still returned, so that readRuns can link it, but it is not added to the found ones.
ManagedObject *ObjectContextPrivate::takeRow(StoreRow &row, std::vector<ManagedObject *> &found)
{
    ManagedObject *object = objectFor(row.entity, row.primaryKey);
    if (object->m_entity != row.entity)
        return nullptr;
    // Only a fault takes the row's values. An object already filled keeps what it has, unsaved
    // changes included. awakeFromFetch comes after the fill so that it sees the values.
    if (object->m_flags & ManagedObject::Fault) {
        fill(object, row);
        object->awakeFromFetch();
    }
    if (!object->isDeleted())
        found.push_back(object);
    return object;
}

namespace {

using Runs = std::vector<std::pair<qint64, qint64>>;

// The ascending order is a precondition of the walk in readRuns and of the binary search in
// fetchObjects. 5, 2, 5 becomes 2, 5.
std::vector<qint64> sortedKeys(std::vector<qint64> keys)
{
    sortKeys(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The key of the object a row's to-one points to, read before the row fills its object.
std::optional<qint64> storedPointee(const StoreRow &row, const RelationshipDescription *toOne)
{
    // A to-one shares the value slots with the attributes, so its slot indexes the row's values
    // directly.
    const QVariant &value = row.values[size_t(toOne->slot())];
    // The type is compared first because constData is cast without a conversion. A value of
    // another type, such as an invalid variant, gives no key.
    if (value.metaType() == QMetaType::fromType<ObjectRef>())
        return static_cast<const ObjectRef *>(value.constData())->primaryKey;
    return std::nullopt;
}

} // namespace

// Reads the runs one after the other. They limit primary keys, or the pointees' keys when toOne is
// given; wanted then drops the rows of keys that a run merely spans. With links, each taken object
// is paired with the key it was chosen by.
Result<void> ObjectContextPrivate::readRuns(const EntityDescription *entity,
                                            const RelationshipDescription *toOne,
                                            const std::vector<std::pair<qint64, qint64>> &runs,
                                            const std::vector<qint64> *wanted, bool listsOnly,
                                            ListLinks *links, std::vector<ManagedObject *> &found)
{
    if (!store)
        return success();
    // The values of the rows not taken go back to the store.
    std::vector<std::vector<QVariant>> unused;
    // Rows come in the order of their keys (or pointees) most of the time: the wanted keys are
    // walked beside them, and searched where a row comes out of order.
    size_t at = 0;
    // With wanted keys 2, 5, 9, the rows 5 and 9 move at to 1 and 2. A late row 2 finds keys[1] =
    // 5 not below it and searches the front part, back to 0. A repeated key stays on its match, as
    // several rows may point to one owner.
    const auto isWanted = [&](qint64 key) {
        const std::vector<qint64> &keys = *wanted;
        if (at > 0 && keys[at - 1] >= key)
            at = size_t(std::lower_bound(keys.begin(), keys.begin() + qsizetype(at), key) - keys.begin());
        while (at < keys.size() && keys[at] < key)
            ++at;
        return at < keys.size() && keys[at] == key;
    };
    const auto take = [&](StoreRow &row) {
        // Changed objects count by their stored to-ones too, as in a whole fetch: the lists learn
        // their unsaved changes from the deferred list changes.
        const std::optional<qint64> key =
            toOne ? storedPointee(row, toOne) : std::optional<qint64>(row.primaryKey);
        // A row without a pointee cannot match a wanted key. Without wanted it is taken, but gets
        // no link below.
        if (wanted && (!key || !isWanted(*key))) {
            unused.push_back(std::move(row.values));
            return;
        }
        ManagedObject *object = nullptr;
        // For lists alone the object is looked up but neither filled nor added to found, so
        // fetchPointingInto returns an empty list in this mode.
        if (listsOnly) {
            object = objectFor(row.entity, row.primaryKey);
            if (object->m_entity != row.entity)
                object = nullptr;
            unused.push_back(std::move(row.values));
        } else {
            object = takeRow(row, found);
        }
        if (object && links && key)
            links->pairs.emplace_back(*key, object);
    };
    Result<void> read = success();
    for (const auto &[first, last] : runs) {
        // The first failing run ends the reading. The values collected so far are released in that
        // case too.
        if (read = store->fetchRowsInKeyRange(entity, toOne, first, last, take); !read)
            break;
    }
    store->releaseValues(std::move(unused));
    return read;
}

Result<QList<ManagedObject *>> ObjectContextPrivate::fetchObjects(const EntityDescription *entity,
                                                                  const Runs &runs,
                                                                  const std::vector<qint64> *wanted)
{
    // Comparing pointers refuses an entity of another model, even one of the same name.
    if (!entity || model->entity(entity->name()) != entity)
        return unknownEntity(*model, entity ? entity->name() : QString());
    std::vector<ManagedObject *> found;
    if (const Result<void> read = readRuns(entity, nullptr, runs, wanted, false, nullptr, found); !read)
        return Error{read.error()};
    for (ManagedObject *object : insertedList) {
        if (!object->isInserted() || object->isDeleted() || !object->m_entity->isKindOf(entity))
            continue;
        const qint64 key = object->primaryKey();
        // Inserted objects face the same test as the rows: the wanted keys if given, otherwise the
        // runs with both ends included, so 10 to 20 takes 10 and 20.
        if (wanted ? std::binary_search(wanted->begin(), wanted->end(), key)
                   : std::any_of(runs.begin(), runs.end(),
                                 [key](const auto &run) { return key >= run.first && key <= run.second; }))
            found.push_back(object);
    }
    return inKeyOrder(found);
}

// The runs say what to read, the owners whose lists the rows make up. The two differ when runs
// bridge gaps between wanted keys.
Result<QList<ManagedObject *>> ObjectContextPrivate::fetchPointingInto(const RelationshipDescription *toOne,
                                                                       const Runs &runs, const Runs &owners,
                                                                       const std::vector<qint64> *wanted,
                                                                       bool listsOnly)
{
    if (!toOne || toOne->isToMany())
        return Error{QStringLiteral("Only the objects of a to-one relationship point into a range of keys.")};
    const RelationshipDescription *inverse = toOne->inverse();
    if (listsOnly && (!inverse || !inverse->isToMany()))
        return Error{QStringLiteral("Only a to-one relationship whose inverse is a to-many makes up lists.")};
    const EntityDescription *entity = toOne->entity();
    if (model->entity(entity->name()) != entity)
        return unknownEntity(*model, entity->name());
    std::vector<ListLinks> own;
    ListLinks *links = nullptr;
    if (inverse && inverse->isToMany()) {
        // Inside a part the links gather in partLinks until endReadingPart; outside one they are
        // local and become lists before this call returns.
        std::vector<ListLinks> &all = partDepth > 0 ? partLinks : own;
        auto link = std::find_if(all.begin(), all.end(),
                                 [inverse](const ListLinks &each) { return each.relationship == inverse; });
        // One entry per to-many lets several reads of a part add to the same lists. The pointer is
        // taken after the insertion, which may move the entries.
        if (link == all.end())
            link = all.insert(all.end(), {inverse, {}, {}});
        link->ranges.insert(link->ranges.end(), owners.begin(), owners.end());
        links = &*link;
    }
    std::vector<ManagedObject *> found;
    if (const Result<void> read = readRuns(entity, toOne, runs, wanted, listsOnly, links, found); !read)
        return Error{read.error()};
    if (!own.empty())
        fillLists(own);
    return inKeyOrder(found);
}

Result<QList<ManagedObject *>> ObjectContext::fetchObjectsInKeyRange(const EntityDescription *entity,
                                                                     qint64 first, qint64 last)
{
    return d->fetchObjects(entity, {{first, last}}, nullptr);
}

Result<QList<ManagedObject *>> ObjectContext::fetchObjectsWithKeys(const EntityDescription *entity,
                                                                   std::vector<qint64> keys, qint64 widestGap)
{
    // Runs may bridge gaps to save reads. If 1, 2, 5 are read as one run, the rows 3 and 4 come
    // along and are dropped through wanted.
    const std::vector<qint64> wanted = sortedKeys(std::move(keys));
    return d->fetchObjects(entity, keyRuns(wanted, widestGap), &wanted);
}

Result<QList<ManagedObject *>>
ObjectContext::fetchObjectsPointingIntoKeyRange(const RelationshipDescription *toOne, qint64 first,
                                                qint64 last)
{
    return d->fetchPointingInto(toOne, {{first, last}}, {{first, last}}, nullptr, false);
}

Result<QList<ManagedObject *>>
ObjectContext::fetchObjectsPointingIntoKeys(const RelationshipDescription *toOne, std::vector<qint64> keys,
                                            qint64 widestGap, bool listsOnly)
{
    // The owners' ranges must not bridge gaps: rows pointing to a bridged key are dropped, so its
    // list would be incomplete.
    const std::vector<qint64> wanted = sortedKeys(std::move(keys));
    // The lists of exactly the owners asked for: runs of neighbouring keys.
    return d->fetchPointingInto(toOne, keyRuns(wanted, widestGap), keyRuns(wanted, 1), &wanted, listsOnly);
}

void ObjectContext::beginReadingPart()
{
    ++d->partDepth;
}

void ObjectContext::endReadingPart()
{
    // Parts nest: after two begins the first end only lowers the depth to 1, and the second fills
    // the lists. An end without a begin does nothing.
    if (d->partDepth == 0 || --d->partDepth > 0)
        return;
    std::vector<ObjectContextPrivate::ListLinks> links;
    // Swapping empties partLinks before the lists are filled, so the next part starts with no
    // links of this one.
    links.swap(d->partLinks);
    d->fillLists(links);
}
