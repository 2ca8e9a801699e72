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

ObjectContextPrivate::ListLinks *ObjectContextPrivate::linksFor(const RelationshipDescription *toOne, qint64 first,
                                                               qint64 last, std::vector<ListLinks> &own)
{
    const RelationshipDescription *inverse = toOne->inverse();
    if (!inverse || !inverse->isToMany())
        return nullptr;
    std::vector<ListLinks> &links = partDepth > 0 ? partLinks : own;
    auto found = std::find_if(links.begin(), links.end(), [inverse](const ListLinks &link) {
        return link.relationship == inverse;
    });
    if (found == links.end())
        found = links.insert(links.end(), {inverse, {}, {}});
    found->ranges.emplace_back(first, last);
    return &*found;
}

namespace {

// The key of the object a row's to-one points to, read before the row fills its object.
std::optional<qint64> storedPointee(const StoreRow &row, const RelationshipDescription *toOne)
{
    const QVariant &value = row.values[size_t(toOne->slot())];
    if (value.metaType() == QMetaType::fromType<ObjectRef>())
        return static_cast<const ObjectRef *>(value.constData())->primaryKey;
    return std::nullopt;
}

} // namespace

Result<QList<ManagedObject *>> ObjectContext::fetchObjectsPointingIntoKeyRange(const RelationshipDescription *toOne,
                                                                               qint64 first, qint64 last)
{
    if (!toOne || toOne->isToMany())
        return Error{QStringLiteral("Only the objects of a to-one relationship point into a range of keys.")};
    const EntityDescription *entity = toOne->entity();
    if (d->model->entity(entity->name()) != entity)
        return unknownEntity(*d->model, entity->name());
    std::vector<ObjectContextPrivate::ListLinks> own;
    ObjectContextPrivate::ListLinks *links = d->linksFor(toOne, first, last, own);
    std::vector<ManagedObject *> found;
    if (d->store) {
        const Result<void> read = d->store->fetchRowsInKeyRange(entity, toOne, first, last, [&](StoreRow &row) {
            // Changed objects count by their stored to-ones too, as in a whole fetch: the lists learn
            // their unsaved changes from the deferred list changes.
            const std::optional<qint64> pointee = links ? storedPointee(row, toOne) : std::nullopt;
            ManagedObject *object = d->takeRow(row, found);
            if (object && pointee)
                links->pairs.emplace_back(*pointee, object);
        });
        if (!read)
            return Error{read.error()};
    }
    if (!own.empty())
        d->fillLists(own);
    return inKeyOrder(found);
}

Result<void> ObjectContext::fetchListsPointingIntoKeyRange(const RelationshipDescription *toOne, qint64 first,
                                                           qint64 last)
{
    if (!toOne || toOne->isToMany() || !toOne->inverse() || !toOne->inverse()->isToMany())
        return Error{QStringLiteral("Only a to-one relationship whose inverse is a to-many makes up lists.")};
    const EntityDescription *entity = toOne->entity();
    if (d->model->entity(entity->name()) != entity)
        return unknownEntity(*d->model, entity->name());
    std::vector<ObjectContextPrivate::ListLinks> own;
    ObjectContextPrivate::ListLinks *links = d->linksFor(toOne, first, last, own);
    if (d->store) {
        // The members keep their state; the values of the rows go back to the store.
        std::vector<std::vector<QVariant>> unused;
        const Result<void> read = d->store->fetchRowsInKeyRange(entity, toOne, first, last, [&](StoreRow &row) {
            const std::optional<qint64> pointee = storedPointee(row, toOne);
            ManagedObject *member = d->objectFor(row.entity, row.primaryKey);
            if (member->m_entity == row.entity && pointee)
                links->pairs.emplace_back(*pointee, member);
            unused.push_back(std::move(row.values));
        });
        d->store->releaseValues(std::move(unused));
        if (!read)
            return Error{read.error()};
    }
    if (!own.empty())
        d->fillLists(own);
    return success();
}

void ObjectContext::beginReadingPart()
{
    ++d->partDepth;
}

void ObjectContext::endReadingPart()
{
    if (d->partDepth == 0 || --d->partDepth > 0)
        return;
    std::vector<ObjectContextPrivate::ListLinks> links;
    links.swap(d->partLinks);
    d->fillLists(links);
}
