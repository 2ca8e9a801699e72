// Reading a large document a part at a time: all objects of a kind as faults, the objects of a key
// range, and the objects pointing into one with the lists they make up.
#include "platform/store/ObjectContext.h"

#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"

#include <algorithm>
#include <optional>

namespace {

QList<ManagedObject *> inKeyOrder(std::vector<ManagedObject *> &objects)
{
    const auto byKey = [](const ManagedObject *a, const ManagedObject *b) { return a->primaryKey() < b->primaryKey(); };
    // Rows read ahead come in key order most of the time.
    if (!std::is_sorted(objects.begin(), objects.end(), byKey))
        std::sort(objects.begin(), objects.end(), byKey);
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    return QList<ManagedObject *>(objects.begin(), objects.end());
}

Error unknownEntity(const ObjectModel &model, const QString &name)
{
    return Error{QStringLiteral("The object model “%1” has no entity “%2” to fetch.").arg(model.name(), name)};
}

} // namespace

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
            const EntityDescription *rowEntity = d->model->entityWithNumber(ref.entityNumber);
            if (!rowEntity || !rowEntity->isKindOf(entity))
                continue;
            ManagedObject *object = d->objectFor(rowEntity, ref.primaryKey);
            if (object->m_entity == rowEntity && !object->isDeleted())
                found.push_back(object);
        }
    }
    for (ManagedObject *object : d->insertedList) {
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

ManagedObject *ObjectContextPrivate::takeRow(StoreRow &row, std::vector<ManagedObject *> &found)
{
    ManagedObject *object = objectFor(row.entity, row.primaryKey);
    if (object->m_entity != row.entity)
        return nullptr;
    if (object->m_flags & ManagedObject::Fault) {
        fill(object, row);
        object->awakeFromFetch();
    }
    if (!object->isDeleted())
        found.push_back(object);
    return object;
}

Result<QList<ManagedObject *>> ObjectContext::fetchObjectsInKeyRange(const EntityDescription *entity, qint64 first,
                                                                     qint64 last)
{
    if (!entity || d->model->entity(entity->name()) != entity)
        return unknownEntity(*d->model, entity ? entity->name() : QString());
    std::vector<ManagedObject *> found;
    if (d->store) {
        const Result<void> read = d->store->fetchRowsInKeyRange(entity, nullptr, first, last, [&](StoreRow &row) {
            d->takeRow(row, found);
        });
        if (!read)
            return Error{read.error()};
    }
    for (ManagedObject *object : d->insertedList) {
        if (object->isInserted() && !object->isDeleted() && object->m_entity->isKindOf(entity) &&
            object->primaryKey() >= first && object->primaryKey() <= last)
            found.push_back(object);
    }
    return inKeyOrder(found);
}

Result<QList<ManagedObject *>> ObjectContext::fetchObjectsPointingIntoKeyRange(const RelationshipDescription *toOne,
                                                                               qint64 first, qint64 last)
{
    if (!toOne || toOne->isToMany())
        return Error{QStringLiteral("Only the objects of a to-one relationship point into a range of keys.")};
    const EntityDescription *entity = toOne->entity();
    if (d->model->entity(entity->name()) != entity)
        return unknownEntity(*d->model, entity->name());
    const RelationshipDescription *inverse = toOne->inverse();
    std::vector<ObjectContextPrivate::ListLinks> links;
    if (inverse && inverse->isToMany())
        links.push_back({inverse, {}});
    std::vector<ManagedObject *> found;
    if (d->store) {
        const Result<void> read = d->store->fetchRowsInKeyRange(entity, toOne, first, last, [&](StoreRow &row) {
            // Changed objects count by their stored to-ones too, as in a whole fetch: the lists learn
            // their unsaved changes from the deferred list changes. Read before the row fills its object.
            std::optional<qint64> pointee;
            if (!links.empty()) {
                const QVariant &value = row.values[size_t(toOne->slot())];
                if (value.metaType() == QMetaType::fromType<ObjectRef>())
                    pointee = static_cast<const ObjectRef *>(value.constData())->primaryKey;
            }
            ManagedObject *object = d->takeRow(row, found);
            if (object && pointee)
                links.front().pairs.emplace_back(*pointee, object);
        });
        if (!read)
            return Error{read.error()};
    }
    if (!links.empty())
        d->fillLists(links, first, last);
    return inKeyOrder(found);
}
