#include "platform/store/ObjectContext.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ClassRegistry.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreDamage.h"
#include "platform/store/UndoManager.h"

#include <QUuid>
#include <QtDebug>

#include <algorithm>

// Objects of the context: each one registered once by key, made from its row when first asked
// for, and the lists of its relationships filled from the store.

ObjectContextPrivate::ObjectContextPrivate(ObjectContext *q, std::shared_ptr<const ObjectModel> model)
    : q(q), model(std::move(model)),
      ownIdentifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    tables.resize(this->model->rootEntities().size());
    loadedOfEntity.assign(this->model->entities().size(), 0);
}

ObjectContextPrivate::~ObjectContextPrivate() = default;

const std::vector<const PropertyDescription *> &
ObjectContextPrivate::requiredPropertiesOf(const EntityDescription *entity)
{
    const size_t index = size_t(entity->number() - 1);
    if (requiredProperties.size() <= index)
        requiredProperties.resize(index + 1);
    std::optional<std::vector<const PropertyDescription *>> &required = requiredProperties[index];
    if (!required) {
        required.emplace();
        for (const PropertyDescription *property : entity->properties()) {
            const bool toMany = !property->isAttribute() &&
                                static_cast<const RelationshipDescription *>(property)->isToMany();
            if (!property->isOptional() && !toMany)
                required->push_back(property);
        }
    }
    return *required;
}

ManagedObject *ObjectContextPrivate::Table::find(qint64 primaryKey) const
{
    if (primaryKey <= 0)
        return nullptr;
    if (primaryKey < qint64(objects.size()))
        return objects[size_t(primaryKey)].get();
    const auto at = sparse.find(primaryKey);
    return at == sparse.end() ? nullptr : at->second.get();
}

std::unique_ptr<ManagedObject> &ObjectContextPrivate::Table::holder(qint64 primaryKey, qint64 objectsHeld)
{
    if (primaryKey < qint64(objects.size()))
        return objects[size_t(primaryKey)];
    // Dense while the key is within twice the objects held or ever placed here (plus a start): a
    // lone key of two billion costs one node, not sixteen gigabytes of empty slots, and the keys
    // of an import that forgets its saved batches stay in the vector.
    if (primaryKey >= 1024 + 2 * std::max(objectsHeld, adopted))
        return sparse[primaryKey];
    objects.resize(size_t(std::max<qint64>(primaryKey + 1, qint64(objects.size()) * 3 / 2)));
    while (!sparse.empty() && sparse.begin()->first < qint64(objects.size())) {
        objects[size_t(sparse.begin()->first)] = std::move(sparse.begin()->second);
        sparse.erase(sparse.begin());
    }
    return objects[size_t(primaryKey)];
}

ManagedObject *ObjectContextPrivate::registered(int rootIndex, qint64 primaryKey) const
{
    return tables[size_t(rootIndex)].find(primaryKey);
}

const EntityDescription *ObjectContextPrivate::entityForReference(const EntityDescription *destination,
                                                                  int entityNumber) const
{
    if (entityNumber > 0) {
        const EntityDescription *entity = model->entityWithNumber(entityNumber);
        if (entity && entity->isKindOf(destination))
            return entity;
    }
    return destination;
}

std::unique_ptr<ManagedObject> ObjectContextPrivate::instantiate(const EntityDescription *entity) const
{
    if (!entity->className().isEmpty()) {
        if (const ManagedObject::Factory factory = registeredFactory(entity->className())) {
            if (std::unique_ptr<ManagedObject> object = factory())
                return object;
        }
    }
    return std::make_unique<ManagedObject>();
}

std::unique_ptr<ManagedObject> ObjectContextPrivate::instantiateForInsert(const EntityDescription *entity)
{
    // As instantiate, with the factory remembered per entity: a bulk insert asks for it per object.
    if (insertFactoryGeneration != registeredClassGeneration()) {
        insertFactories.assign(model->entities().size() + 1, std::nullopt);
        insertFactoryGeneration = registeredClassGeneration();
    }
    std::optional<const ManagedObject::Factory *> &factory = insertFactories[size_t(entity->number())];
    if (!factory)
        factory = entity->className().isEmpty() ? nullptr : registeredFactoryPointer(entity->className());
    if (*factory && **factory) {
        if (std::unique_ptr<ManagedObject> object = (**factory)())
            return object;
    }
    return std::make_unique<ManagedObject>();
}

ManagedObject *ObjectContextPrivate::adopt(std::unique_ptr<ManagedObject> object, qint64 primaryKey)
{
    Table &table = tables[size_t(object->m_entity->rootIndex())];
    object->m_primaryKey = primaryKey;
    ManagedObject *raw = object.get();
    ++table.adopted;
    table.holder(primaryKey, registeredCount) = std::move(object);
    table.maxKey = std::max(table.maxKey, primaryKey);
    ++registeredCount;
    if (tracksForgetCandidates)
        forgetCandidates[size_t(raw->m_entity->rootIndex())].push_back(primaryKey);
    return raw;
}

ManagedObject *ObjectContextPrivate::objectFor(const EntityDescription *entity, qint64 primaryKey)
{
    if (ManagedObject *existing = registered(entity->rootIndex(), primaryKey))
        return existing;
    std::unique_ptr<ManagedObject> object = instantiate(entity);
    object->m_entity = entity;
    object->m_context = q;
    object->m_flags = ManagedObject::Fault | ManagedObject::Persisted;
    return adopt(std::move(object), primaryKey);
}

QVariant ObjectContextPrivate::toValue(const RelationshipDescription *relationship, const QVariant &stored)
{
    if (stored.metaType() != QMetaType::fromType<ObjectRef>())
        return {};
    const ObjectRef ref = stored.value<ObjectRef>();
    const EntityDescription *destination = entityForReference(relationship->destination(), ref.entityNumber);
    if (!holdsKey(destination, ref.primaryKey))
        return {};
    return KeyValueCoding::toVariant(objectFor(destination, ref.primaryKey));
}

void ObjectContextPrivate::readFailed(const QString &error)
{
    qWarning("ObjectContext: %s", qUtf8Printable(error));
    tellDamage();
}

void ObjectContextPrivate::tellDamage()
{
    if (toldDamage)
        return;
    if (const std::optional<QString> damage = storeDamage()) {
        toldDamage = true;
        NotificationCenter::defaultCenter().post(StoreDamage::storeDamagedNotification(), q,
                                                 {{StoreDamage::messageKey(), *damage}});
    }
}

std::optional<QString> ObjectContextPrivate::storeDamage() const
{
    const auto *sqlite = dynamic_cast<const SqliteStore *>(store.get());
    return sqlite ? sqlite->damage() : std::nullopt;
}

bool ObjectContextPrivate::holdsKey(const EntityDescription *entity, qint64 primaryKey) const
{
    if (primaryKey <= 0)
        return false;
    if (primaryKey <= tables[size_t(entity->rootIndex())].maxKey ||
        registered(entity->rootIndex(), primaryKey))
        return true;
    // Beyond the highest key at open: a row another program added since, or a dangling reference,
    // which reads as no object.
    if (!store)
        return false;
    const Result<std::optional<StoreRow>> row = store->fetchRow(entity->root(), primaryKey);
    return row && row->has_value();
}

void ObjectContextPrivate::fill(ManagedObject *object, StoreRow &row)
{
    const EntityDescription *entity = object->m_entity;
    row.values.resize(size_t(entity->valueSlotCount()));
    // A null slot stays nil whatever its property: most slots of a row are, and they need not
    // ask for it.
    for (int slot = 0; slot < entity->valueSlotCount(); ++slot) {
        QVariant &value = row.values[size_t(slot)];
        if (!value.isValid())
            continue;
        const PropertyDescription *property = entity->valueSlotProperty(slot);
        if (!property->isAttribute())
            value = toValue(static_cast<const RelationshipDescription *>(property), value);
    }
    object->m_values = std::move(row.values);
    object->m_lists.assign(size_t(entity->listSlotCount()), ManagedObject::List{});
    object->m_version = row.version;
    object->m_flags &= ~ManagedObject::Fault;
    object->m_flags |= ManagedObject::Persisted;
    noteLoaded(object);
}

void ObjectContextPrivate::noteLoaded(ManagedObject *object)
{
    if (object->m_flags & ManagedObject::InLoadedList)
        return;
    object->m_flags |= ManagedObject::InLoadedList;
    loadedList.push_back(object);
    ++loadedOfEntity[size_t(object->m_entity->number() - 1)];
}

void ObjectContextPrivate::fulfill(ManagedObject *object)
{
    if (!(object->m_flags & ManagedObject::Fault))
        return;
    std::optional<StoreRow> row;
    if (store) {
        Result<std::optional<StoreRow>> fetched =
            store->fetchRow(object->m_entity->root(), object->m_primaryKey);
        if (fetched)
            row = std::move(*fetched);
        else
            readFailed(fetched.error());
    }
    if (row) {
        fill(object, *row);
        object->awakeFromFetch();
        return;
    }
    // The row is gone: the object reads as empty and counts as deleted.
    object->m_values.assign(size_t(object->m_entity->valueSlotCount()), QVariant());
    object->m_lists.assign(size_t(object->m_entity->listSlotCount()), ManagedObject::List{});
    for (ManagedObject::List &list : object->m_lists)
        list.loaded = true;
    object->m_flags &= ~(ManagedObject::Fault | ManagedObject::Persisted);
    object->m_flags |= ManagedObject::Deleted;
    noteLoaded(object);
}

void ObjectContextPrivate::loadList(ManagedObject *object, int slot)
{
    object->fire();
    ManagedObject::List &list = object->m_lists[size_t(slot)];
    if (list.loaded)
        return;
    list.loaded = true;
    if (!(object->m_flags & ManagedObject::Persisted) || !store)
        return;
    const RelationshipDescription *relationship = object->m_entity->listSlotRelationship(slot);
    Result<std::vector<ObjectRef>> refs = store->fetchList(relationship, object->m_primaryKey);
    if (!refs) {
        readFailed(refs.error());
        return;
    }
    std::vector<ManagedObject *> members;
    members.reserve(refs->size());
    for (const ObjectRef &ref : *refs) {
        const EntityDescription *destination =
            entityForReference(relationship->destination(), ref.entityNumber);
        if (!holdsKey(destination, ref.primaryKey))
            continue;
        ManagedObject *member = objectFor(destination, ref.primaryKey);
        if (!(member->m_flags & ManagedObject::Deleted))
            members.push_back(member);
    }
    std::sort(members.begin(), members.end(), byPrimaryKey);
    applyListDelta(object, slot, members);
    object->m_lists[size_t(slot)].members = std::move(members);
}

bool ObjectContextPrivate::defersList(const ManagedObject *object, int slot) const
{
    if (!(object->m_flags & ManagedObject::Persisted) || !store)
        return false;
    if (!(object->m_flags & ManagedObject::Fault) && object->m_lists[size_t(slot)].loaded)
        return false;
    const RelationshipDescription *inverse = object->m_entity->listSlotRelationship(slot)->inverse();
    return inverse && !inverse->isToMany();
}

void ObjectContextPrivate::applyListDelta(ManagedObject *object, int slot,
                                          std::vector<ManagedObject *> &members)
{
    if (listDeltas.isEmpty())
        return;
    const auto found = listDeltas.constFind({object, slot});
    if (found == listDeltas.constEnd())
        return;
    const ListDelta &delta = found.value();
    std::vector<ManagedObject *> kept;
    kept.reserve(members.size() + delta.added.size());
    std::set_difference(members.begin(), members.end(), delta.removed.begin(), delta.removed.end(),
                        std::back_inserter(kept), byPrimaryKey);
    std::vector<ManagedObject *> merged;
    merged.reserve(kept.size() + delta.added.size());
    std::set_union(kept.begin(), kept.end(), delta.added.begin(), delta.added.end(),
                   std::back_inserter(merged), byPrimaryKey);
    merged.erase(
        std::remove_if(merged.begin(), merged.end(),
                       [](const ManagedObject *member) { return member->m_flags & ManagedObject::Deleted; }),
        merged.end());
    members = std::move(merged);
    listDeltas.erase(found);
}

void ObjectContextPrivate::fillList(ManagedObject *owner, const ListLinks &link, size_t &at)
{
    const qint64 key = owner->m_primaryKey;
    while (at < link.pairs.size() && link.pairs[at].first < key)
        ++at;
    const int slot = link.relationship->slot();
    // Every loaded owner with an unloaded list learns it: the rows were all read, so an owner that no
    // row points at has an empty list. (A loaded list already holds any unsaved change.)
    ManagedObject::List &list = owner->m_lists[size_t(slot)];
    if (list.loaded)
        return;
    list.loaded = true;
    size_t to = at;
    while (to < link.pairs.size() && link.pairs[to].first == key)
        ++to;
    list.members.clear();
    if (to == at) {
        applyListDelta(owner, slot, list.members);
        return;
    }
    list.members.reserve(to - at);
    for (size_t m = at; m < to; ++m) {
        ManagedObject *member = link.pairs[m].second;
        if (!(member->m_flags & ManagedObject::Deleted))
            list.members.push_back(member);
    }
    if (!std::is_sorted(list.members.begin(), list.members.end(), byPrimaryKey))
        std::sort(list.members.begin(), list.members.end(), byPrimaryKey);
    // A row that two reads of one part found is one member.
    list.members.erase(std::unique(list.members.begin(), list.members.end()), list.members.end());
    applyListDelta(owner, slot, list.members);
}

void ObjectContextPrivate::fillLists(std::vector<ListLinks> &links)
{
    // The links sorted by owner key (a stable sort keeps every owner's members in key order, as the
    // rows came). Links of every owner (a whole fetch's) share one walk over each owner table in key
    // order; links of some owners (a part's) walk those owners alone, each link on its own.
    std::vector<std::vector<size_t>> byTable(tables.size());
    const auto byOwner = [](const auto &a, const auto &b) { return a.first < b.first; };
    for (size_t i = 0; i < links.size(); ++i) {
        ListLinks &link = links[i];
        // Rows read ahead come in the order of their owners.
        if (!std::is_sorted(link.pairs.begin(), link.pairs.end(), byOwner))
            std::stable_sort(link.pairs.begin(), link.pairs.end(), byOwner);
        if (link.ranges.empty())
            byTable[size_t(link.relationship->entity()->rootIndex())].push_back(i);
        else
            fillListsInRanges(link);
    }
    // The links that apply to an owner, by its entity number - 1.
    std::vector<std::vector<size_t>> ofEntity(model->entities().size());
    for (const EntityDescription *owner : model->entities()) {
        for (const size_t i : byTable[size_t(owner->rootIndex())]) {
            if (owner->isKindOf(links[i].relationship->entity()))
                ofEntity[size_t(owner->number() - 1)].push_back(i);
        }
    }
    std::vector<size_t> cursors(links.size(), 0);
    for (size_t t = 0; t < tables.size(); ++t) {
        if (byTable[t].empty())
            continue;
        // The walk reads every owner and its lists, each cold after a large fetch: they are asked
        // for a few owners ahead (the object first, its lists once the object is there).
        const std::vector<std::unique_ptr<ManagedObject>> &objects = tables[t].objects;
        constexpr size_t objectsAhead = 16;
        constexpr size_t listsAhead = 8;
        for (size_t k = 0; k < objects.size(); ++k) {
            if (k + objectsAhead < objects.size()) {
                if (const ManagedObject *ahead = objects[k + objectsAhead].get())
                    __builtin_prefetch(ahead);
            }
            if (k + listsAhead < objects.size()) {
                if (const ManagedObject *ahead = objects[k + listsAhead].get())
                    __builtin_prefetch(ahead->m_lists.data());
            }
            const std::unique_ptr<ManagedObject> &owner = objects[k];
            if (!owner || (owner->m_flags & ManagedObject::Fault))
                continue;
            for (const size_t i : ofEntity[size_t(owner->m_entity->number() - 1)])
                fillList(owner.get(), links[i], cursors[i]);
        }
        for (const auto &[key, owner] : tables[t].sparse) {
            if (owner->m_flags & ManagedObject::Fault)
                continue;
            for (const size_t i : ofEntity[size_t(owner->m_entity->number() - 1)])
                fillList(owner.get(), links[i], cursors[i]);
        }
    }
}

void ObjectContextPrivate::fillListsInRanges(ListLinks &link)
{
    // Only an owner in the link's ranges has all its members among the link's rows.
    std::vector<std::pair<qint64, qint64>> &ranges = link.ranges;
    if (!std::is_sorted(ranges.begin(), ranges.end()))
        std::sort(ranges.begin(), ranges.end());
    const EntityDescription *kind = link.relationship->entity();
    const Table &table = tables[size_t(kind->rootIndex())];
    const std::vector<std::unique_ptr<ManagedObject>> &objects = table.objects;
    size_t at = 0;
    qint64 next = 0; // ranges overlap where reads of one part did
    // Owners of one entity come in long stretches: its kind is asked once per stretch.
    const EntityDescription *known = nullptr;
    bool ofKind = false;
    const auto take = [&](ManagedObject *owner) {
        if (!owner || (owner->m_flags & ManagedObject::Fault))
            return;
        if (owner->m_entity != known) {
            known = owner->m_entity;
            ofKind = known->isKindOf(kind);
        }
        if (ofKind)
            fillList(owner, link, at);
    };
    for (const auto &[first, last] : ranges) {
        const size_t end = size_t(std::clamp<qint64>(last, -1, qint64(objects.size()) - 1) + 1);
        for (size_t k = size_t(std::clamp<qint64>(std::max(first, next), 0, qint64(end))); k < end; ++k)
            take(objects[k].get());
        for (auto owner = table.sparse.lower_bound(std::max(first, next));
             owner != table.sparse.end() && owner->first <= last; ++owner)
            take(owner->second.get());
        next = std::max(next, last + 1);
    }
}

Result<std::optional<std::vector<ManagedObject *>>>
ObjectContextPrivate::loadedRows(const EntityDescription *entity, qint64 outsideMark)
{
    using Answer = std::optional<std::vector<ManagedObject *>>;
    const auto known = std::find_if(wholeFetches.begin(), wholeFetches.end(),
                                    [entity](const WholeFetch &fetch) { return fetch.entity == entity; });
    if (known != wholeFetches.end()) {
        if (known->outsideMark == outsideMark)
            return Answer(known->rows);
        wholeFetches.erase(known); // rows may have come or gone from outside
    }
    // The keys alone are worth reading only when the context holds as many objects of the entity
    // loaded as it has rows, and from a store that does not read every row to tell them.
    if (!store->evaluatesSql())
        return Answer();
    const Result<qint64> rowCount = store->count(entity, nullptr);
    if (!rowCount)
        return Error{rowCount.error()};
    qint64 loadedObjects = 0;
    for (const EntityDescription *member : entity->selfAndDescendants())
        loadedObjects += loadedOfEntity[size_t(member->number() - 1)];
    if (*rowCount == 0 || loadedObjects < *rowCount)
        return Answer();
    const Result<std::vector<ObjectRef>> keys = store->fetchKeys(entity);
    if (!keys)
        return Error{keys.error()};
    std::vector<ManagedObject *> rows;
    rows.reserve(keys->size());
    const int rootIndex = entity->rootIndex();
    for (const ObjectRef &ref : *keys) {
        ManagedObject *object = registered(rootIndex, ref.primaryKey);
        // A row whose object is not loaded (or is registered as another entity) is to be read.
        if (!object || (object->m_flags & ManagedObject::Fault) ||
            object->m_entity->number() != ref.entityNumber)
            return Answer();
        rows.push_back(object);
    }
    rememberWholeFetch(entity, rows, outsideMark);
    return Answer(std::move(rows));
}

void ObjectContextPrivate::rememberWholeFetch(const EntityDescription *entity,
                                              std::vector<ManagedObject *> rows, qint64 outsideMark)
{
    if (!std::is_sorted(rows.begin(), rows.end(), byPrimaryKey))
        std::sort(rows.begin(), rows.end(), byPrimaryKey);
    const auto known = std::find_if(wholeFetches.begin(), wholeFetches.end(),
                                    [entity](const WholeFetch &fetch) { return fetch.entity == entity; });
    if (known != wholeFetches.end()) {
        known->rows = std::move(rows);
        known->outsideMark = outsideMark;
    } else {
        wholeFetches.push_back({entity, std::move(rows), outsideMark});
    }
}
