#include "platform/store/ObjectContext.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreDamage.h"
#include "platform/store/UndoManager.h"

#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QtDebug>

#include <algorithm>

ManagedObject::Factory registeredFactory(const QString &className);
const ManagedObject::Factory *registeredFactoryPointer(const QString &className);
int registeredClassGeneration();
int registeredDependencyGeneration();
const std::vector<std::pair<QString, QStringList>> *registeredDependencies(const QString &className);

namespace {

bool byKey(const ManagedObject *a, const ManagedObject *b)
{
    return a->primaryKey() < b->primaryKey();
}

quint32 listBit(int slot)
{
    return 1u << std::min(slot, 31);
}

// Inserts into (or erases from) a list sorted by key; false when nothing changed.
bool insertSorted(std::vector<ManagedObject *> &members, ManagedObject *member)
{
    // New objects come with ever larger keys: appending needs no search through members that are
    // likely out of the cache.
    if (members.empty() || byKey(members.back(), member)) {
        // The smallest heap block holds three members as well as one: most lists stay that short.
        if (members.capacity() == 0)
            members.reserve(3);
        members.push_back(member);
        return true;
    }
    const auto at = std::lower_bound(members.begin(), members.end(), member, byKey);
    if (at != members.end() && *at == member)
        return false;
    members.insert(at, member);
    return true;
}

bool eraseSorted(std::vector<ManagedObject *> &members, ManagedObject *member)
{
    const auto at = std::lower_bound(members.begin(), members.end(), member, byKey);
    if (at == members.end() || *at != member)
        return false;
    members.erase(at);
    return true;
}

} // namespace

// --- ObjectContextPrivate ---------------------------------------------------------------------

ObjectContextPrivate::ObjectContextPrivate(ObjectContext *q, std::shared_ptr<const ObjectModel> model)
    : q(q), model(std::move(model)), ownIdentifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    tables.resize(this->model->rootEntities().size());
    loadedOfEntity.assign(this->model->entities().size(), 0);
}

ObjectContextPrivate::~ObjectContextPrivate() = default;

const std::vector<const PropertyDescription *> &ObjectContextPrivate::requiredPropertiesOf(const EntityDescription *entity)
{
    const size_t index = size_t(entity->number() - 1);
    if (requiredProperties.size() <= index)
        requiredProperties.resize(index + 1);
    std::optional<std::vector<const PropertyDescription *>> &required = requiredProperties[index];
    if (!required) {
        required.emplace();
        for (const PropertyDescription *property : entity->properties()) {
            const bool toMany =
                !property->isAttribute() && static_cast<const RelationshipDescription *>(property)->isToMany();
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
    // Dense while the key is within twice the objects held (plus a start): a lone key of two
    // billion costs one node, not sixteen gigabytes of empty slots.
    if (primaryKey >= 1024 + 2 * objectsHeld)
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
        Result<std::optional<StoreRow>> fetched = store->fetchRow(object->m_entity->root(), object->m_primaryKey);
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
    std::sort(members.begin(), members.end(), byKey);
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

void ObjectContextPrivate::applyListDelta(ManagedObject *object, int slot, std::vector<ManagedObject *> &members)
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
                        std::back_inserter(kept), byKey);
    std::vector<ManagedObject *> merged;
    merged.reserve(kept.size() + delta.added.size());
    std::set_union(kept.begin(), kept.end(), delta.added.begin(), delta.added.end(), std::back_inserter(merged),
                   byKey);
    merged.erase(std::remove_if(merged.begin(), merged.end(),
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
    if (!std::is_sorted(list.members.begin(), list.members.end(), byKey))
        std::sort(list.members.begin(), list.members.end(), byKey);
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
    qint64 next = 0;  // ranges overlap where reads of one part did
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

Result<std::optional<std::vector<ManagedObject *>>> ObjectContextPrivate::loadedRows(const EntityDescription *entity,
                                                                                   qint64 outsideMark)
{
    using Answer = std::optional<std::vector<ManagedObject *>>;
    const auto known = std::find_if(wholeFetches.begin(), wholeFetches.end(),
                                    [entity](const WholeFetch &fetch) { return fetch.entity == entity; });
    if (known != wholeFetches.end()) {
        if (known->outsideMark == outsideMark)
            return Answer(known->rows);
        wholeFetches.erase(known);  // rows may have come or gone from outside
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
        if (!object || (object->m_flags & ManagedObject::Fault) || object->m_entity->number() != ref.entityNumber)
            return Answer();
        rows.push_back(object);
    }
    rememberWholeFetch(entity, rows, outsideMark);
    return Answer(std::move(rows));
}

void ObjectContextPrivate::rememberWholeFetch(const EntityDescription *entity, std::vector<ManagedObject *> rows,
                                              qint64 outsideMark)
{
    if (!std::is_sorted(rows.begin(), rows.end(), byKey))
        std::sort(rows.begin(), rows.end(), byKey);
    const auto known = std::find_if(wholeFetches.begin(), wholeFetches.end(),
                                    [entity](const WholeFetch &fetch) { return fetch.entity == entity; });
    if (known != wholeFetches.end()) {
        known->rows = std::move(rows);
        known->outsideMark = outsideMark;
    } else {
        wholeFetches.push_back({entity, std::move(rows), outsideMark});
    }
}

void ObjectContextPrivate::keepWholeFetchesAfterSave(const StoreChanges &changes)
{
    for (WholeFetch &fetch : wholeFetches) {
        for (ManagedObject *object : changes.inserted) {
            if (object->m_entity->isKindOf(fetch.entity))
                insertSorted(fetch.rows, object);
        }
        for (ManagedObject *object : changes.deleted) {
            if (object->m_entity->isKindOf(fetch.entity))
                eraseSorted(fetch.rows, object);
        }
    }
}

void ObjectContextPrivate::registerUndo(std::function<void()> action)
{
    if (undo && undo->isUndoRegistrationEnabled())
        undo->registerUndo(std::move(action));
}

void ObjectContextPrivate::scheduleProcessing()
{
    if (processingScheduled)
        return;
    processingScheduled = true;
    QTimer::singleShot(0, q, [this] {
        processingScheduled = false;
        q->processPendingChanges();
    });
}

void ObjectContextPrivate::markDirtyForSave(ManagedObject *object)
{
    if (!(object->m_flags & ManagedObject::Persisted))
        return;
    object->m_flags |= ManagedObject::Dirty;
    if (!(object->m_flags & ManagedObject::InUpdatedList)) {
        object->m_flags |= ManagedObject::InUpdatedList;
        updatedList.push_back(object);
    }
}

void ObjectContextPrivate::markChanged(ManagedObject *object)
{
    markDirtyForSave(object);
    object->m_flags |= ManagedObject::PendingUpdated;
    if (!(object->m_flags & ManagedObject::InPendingList)) {
        object->m_flags |= ManagedObject::InPendingList;
        pendingList.push_back(object);
    }
    scheduleProcessing();
}

void ObjectContextPrivate::rawSetValue(ManagedObject *object, int slot, const QVariant &value)
{
    object->fire();
    QVariant &stored = object->m_values[size_t(slot)];
    // The old value is kept only for undo.
    const bool undoable = undo && undo->isUndoRegistrationEnabled();
    std::optional<QVariant> old;
    if (undoable)
        old = std::exchange(stored, value);
    else
        stored = value;
    object->m_flags |= ManagedObject::ValuesDirty;
    markChanged(object);
    if (undoable) {
        registerUndo([this, object, slot, old = std::move(*old)] {
            rawSetValue(object, slot, old);
            object->didChangeValueForKey(object->m_entity->valueSlotProperty(slot)->name());
        });
    }
}

void ObjectContextPrivate::rawListInsert(ManagedObject *object, int slot, ManagedObject *member)
{
    if (defersList(object, slot)) {
        ListDelta &delta = listDeltas[{object, slot}];
        if (!eraseSorted(delta.removed, member) && !insertSorted(delta.added, member))
            return;
    } else {
        loadList(object, slot);
        if (!insertSorted(object->m_lists[size_t(slot)].members, member))
            return;
    }
    object->m_dirtyLists |= listBit(slot);
    markChanged(object);
    if (undo && undo->isUndoRegistrationEnabled()) {
        registerUndo([this, object, slot, member] {
            rawListErase(object, slot, member);
            object->didChangeValueForKey(object->m_entity->listSlotRelationship(slot)->name());
        });
    }
}

void ObjectContextPrivate::rawListErase(ManagedObject *object, int slot, ManagedObject *member)
{
    if (defersList(object, slot)) {
        ListDelta &delta = listDeltas[{object, slot}];
        if (!eraseSorted(delta.added, member) && !insertSorted(delta.removed, member))
            return;
    } else {
        loadList(object, slot);
        if (!eraseSorted(object->m_lists[size_t(slot)].members, member))
            return;
    }
    object->m_dirtyLists |= listBit(slot);
    markChanged(object);
    if (undo && undo->isUndoRegistrationEnabled()) {
        registerUndo([this, object, slot, member] {
            rawListInsert(object, slot, member);
            object->didChangeValueForKey(object->m_entity->listSlotRelationship(slot)->name());
        });
    }
}

void ObjectContextPrivate::rawSetDeleted(ManagedObject *object, bool deleted)
{
    if (bool(object->m_flags & ManagedObject::Deleted) == deleted)
        return;
    auto &flags = object->m_flags;
    if (deleted) {
        flags |= ManagedObject::Deleted;
        if ((flags & ManagedObject::Persisted) && !(flags & ManagedObject::InDeletedList)) {
            flags |= ManagedObject::InDeletedList;
            deletedList.push_back(object);
        }
        if (flags & ManagedObject::PendingInserted)
            flags &= ~ManagedObject::PendingInserted;  // came and went within one turn
        else
            flags |= ManagedObject::PendingDeleted;
    } else {
        flags &= ~ManagedObject::Deleted;
        if (!(flags & ManagedObject::Persisted) && !(flags & ManagedObject::InInsertedList)) {
            flags |= ManagedObject::InInsertedList;
            insertedList.push_back(object);
        }
        if (flags & ManagedObject::PendingDeleted)
            flags &= ~ManagedObject::PendingDeleted;
        else
            flags |= ManagedObject::PendingInserted;
    }
    if (!(flags & ManagedObject::InPendingList)) {
        flags |= ManagedObject::InPendingList;
        pendingList.push_back(object);
    }
    scheduleProcessing();
    if (undo && undo->isUndoRegistrationEnabled())
        registerUndo([this, object, deleted] { rawSetDeleted(object, !deleted); });
}

void ObjectContextPrivate::setToOne(ManagedObject *object, const RelationshipDescription *relationship,
                                    ManagedObject *target)
{
    object->fire();
    const int slot = relationship->slot();
    ManagedObject *old = static_cast<ManagedObject *>(KeyValueCoding::fromVariant(object->m_values[size_t(slot)]));
    if (old == target)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    ManagedObject *displaced = nullptr;  // the object that pointed at target through a one-to-one
    object->willChangeValueForKey(relationship->name());
    if (inverse) {
        if (old) {
            if (inverse->isToMany())
                rawListErase(old, inverse->slot(), object);
            else
                rawSetValue(old, inverse->slot(), QVariant());
        }
        if (target) {
            if (inverse->isToMany()) {
                rawListInsert(target, inverse->slot(), object);
            } else {
                target->fire();
                displaced = static_cast<ManagedObject *>(
                    KeyValueCoding::fromVariant(target->m_values[size_t(inverse->slot())]));
                if (displaced && displaced != object)
                    rawSetValue(displaced, slot, QVariant());
                else
                    displaced = nullptr;
                rawSetValue(target, inverse->slot(), KeyValueCoding::toVariant(object));
            }
        }
    }
    rawSetValue(object, slot, KeyValueCoding::toVariant(target));
    object->didChangeValueForKey(relationship->name());
    if (inverse) {
        if (old)
            old->didChangeValueForKey(inverse->name());
        if (target)
            target->didChangeValueForKey(inverse->name());
        if (displaced)
            displaced->didChangeValueForKey(relationship->name());
    }
}

void ObjectContextPrivate::addToMany(ManagedObject *object, const RelationshipDescription *relationship,
                                     ManagedObject *member)
{
    loadList(object, relationship->slot());
    const auto &members = object->m_lists[size_t(relationship->slot())].members;
    const auto at = std::lower_bound(members.begin(), members.end(), member, byKey);
    if (at != members.end() && *at == member)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    if (inverse && !inverse->isToMany()) {
        // The member's to-one does the whole change, its old owner included.
        setToOne(member, inverse, object);
        return;
    }
    object->willChangeValueForKey(relationship->name());
    rawListInsert(object, relationship->slot(), member);
    if (inverse)
        rawListInsert(member, inverse->slot(), object);
    object->didChangeValueForKey(relationship->name());
    if (inverse)
        member->didChangeValueForKey(inverse->name());
}

void ObjectContextPrivate::removeFromMany(ManagedObject *object, const RelationshipDescription *relationship,
                                          ManagedObject *member)
{
    loadList(object, relationship->slot());
    const auto &members = object->m_lists[size_t(relationship->slot())].members;
    const auto at = std::lower_bound(members.begin(), members.end(), member, byKey);
    if (at == members.end() || *at != member)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    if (inverse && !inverse->isToMany()) {
        setToOne(member, inverse, nullptr);
        return;
    }
    object->willChangeValueForKey(relationship->name());
    rawListErase(object, relationship->slot(), member);
    if (inverse)
        rawListErase(member, inverse->slot(), object);
    object->didChangeValueForKey(relationship->name());
    if (inverse)
        member->didChangeValueForKey(inverse->name());
}

void ObjectContextPrivate::setToMany(ManagedObject *object, const RelationshipDescription *relationship,
                                     std::vector<ManagedObject *> members)
{
    loadList(object, relationship->slot());
    std::sort(members.begin(), members.end(), byKey);
    const std::vector<ManagedObject *> current = object->m_lists[size_t(relationship->slot())].members;
    std::vector<ManagedObject *> removed, added;
    std::set_difference(current.begin(), current.end(), members.begin(), members.end(),
                        std::back_inserter(removed), byKey);
    std::set_difference(members.begin(), members.end(), current.begin(), current.end(),
                        std::back_inserter(added), byKey);
    for (ManagedObject *member : removed)
        removeFromMany(object, relationship, member);
    for (ManagedObject *member : added)
        addToMany(object, relationship, member);
}

const QStringList &ObjectContextPrivate::dependentKeys(const EntityDescription *entity, const QString &key)
{
    DependencyCache &cache = dependencies[entity];
    if (cache.generation != registeredDependencyGeneration()) {
        cache = DependencyCache{};
        cache.generation = registeredDependencyGeneration();
        QSet<QString> classes;
        for (const EntityDescription *e = entity; e; e = e->parent()) {
            if (e->className().isEmpty() || classes.contains(e->className()))
                continue;
            classes.insert(e->className());
            if (const auto *registrations = registeredDependencies(e->className())) {
                for (const auto &[derived, affecting] : *registrations) {
                    for (const QString &base : affecting) {
                        QStringList &list = cache.direct[base];
                        if (!list.contains(derived))
                            list.append(derived);
                    }
                }
            }
        }
    }
    auto it = cache.transitive.find(key);
    if (it != cache.transitive.end())
        return it.value();
    QStringList result;
    QStringList queue = cache.direct.value(key);
    while (!queue.isEmpty()) {
        const QString next = queue.takeFirst();
        if (next == key || result.contains(next))
            continue;
        result.append(next);
        queue.append(cache.direct.value(next));
    }
    return cache.transitive.insert(key, result).value();
}

void ObjectContextPrivate::notifyObservers(ManagedObject *object, const QString &key)
{
    const auto it = keyObservers.constFind(object);
    if (it == keyObservers.constEnd())
        return;
    QStringList keys{key};
    keys.append(dependentKeys(object->m_entity, key));
    // Copy the tokens: a handler may add or remove observers.
    std::vector<std::pair<ObjectContext::Token, QString>> calls;
    for (const QString &changed : std::as_const(keys)) {
        for (const KeyObserver &observer : it.value()) {
            if (observer.key == changed)
                calls.emplace_back(observer.token, changed);
        }
    }
    for (const auto &[token, changed] : calls) {
        const auto current = keyObservers.constFind(object);
        if (current == keyObservers.constEnd())
            return;
        for (const KeyObserver &observer : current.value()) {
            if (observer.token == token) {
                const ObjectContext::KeyHandler handler = observer.handler;
                handler(object, changed);
                break;
            }
        }
    }
}

// --- ObjectContext ----------------------------------------------------------------------------

QString ObjectContext::objectsDidChangeNotification()
{
    return QStringLiteral("ObjectContextObjectsDidChangeNotification");
}

ObjectContext::ObjectContext(std::shared_ptr<const ObjectModel> model, QObject *parent)
    : QObject(parent), d(std::make_unique<ObjectContextPrivate>(this, std::move(model)))
{
    setUndoManager(std::make_unique<UndoManager>());
}

ObjectContext::~ObjectContext()
{
    // Undo actions point at objects; drop them before the objects go.
    d->undo.reset();
}

const ObjectModel &ObjectContext::model() const
{
    return *d->model;
}

const std::shared_ptr<const ObjectModel> &ObjectContext::sharedModel() const
{
    return d->model;
}

Result<void> ObjectContext::openStore(const QString &path, PersistentStore::Type type)
{
    if (d->store)
        return Error{QStringLiteral("The context already has the store “%1”.").arg(d->store->path())};
    if (d->registeredCount > 0)
        return Error{QStringLiteral("The store “%1” must be opened before objects are inserted.").arg(path)};
    Result<std::unique_ptr<PersistentStore>> opened = PersistentStore::open(path, d->model, type);
    if (!opened)
        return Error{opened.error()};
    d->store = std::move(*opened);
    const std::vector<qint64> &keys = d->store->maxPrimaryKeys();
    for (size_t i = 0; i < d->tables.size() && i < keys.size(); ++i)
        d->tables[i].maxKey = keys[i];
    return success();
}

PersistentStore *ObjectContext::store() const
{
    return d->store.get();
}

QString ObjectContext::storeIdentifier() const
{
    return d->store ? d->store->identifier() : d->ownIdentifier;
}

Result<ManagedObject *> ObjectContext::insertNewObject(const QString &entityName)
{
    const EntityDescription *entity = d->model->entity(entityName);
    if (!entity)
        return Error{QStringLiteral("The object model “%1” has no entity “%2”.").arg(d->model->name(), entityName)};
    if (entity->isAbstract())
        return Error{QStringLiteral("The entity “%1” is abstract; no object of it can be inserted.").arg(entityName)};
    std::unique_ptr<ManagedObject> created = d->instantiateForInsert(entity);
    created->m_entity = entity;
    created->m_context = this;
    // Most slots start nil: only the others are copied (a bulk insert makes many objects).
    created->m_values.resize(size_t(entity->valueSlotCount()));
    for (const int slot : entity->slotsWithDefaults())
        created->m_values[size_t(slot)] = entity->defaultValues()[size_t(slot)];
    created->m_lists.resize(size_t(entity->listSlotCount()));
    for (ManagedObject::List &list : created->m_lists)
        list.loaded = true;
    created->m_version = 0;
    created->m_flags = ManagedObject::Deleted;  // rawSetDeleted(false) below makes it live
    ManagedObject *object = d->adopt(std::move(created), ++d->tables[size_t(entity->rootIndex())].maxKey);
    d->noteLoaded(object);
    d->rawSetDeleted(object, false);
    object->awakeFromInsert();
    return object;
}

Result<void> ObjectContext::deleteObject(ManagedObject *object)
{
    if (!object)
        return Error{QStringLiteral("No object to delete.")};
    if (object->m_context != this)
        return Error{QStringLiteral("The %1 to delete belongs to another context.").arg(object->m_entity->name())};
    if (object->isDeleted())
        return success();

    // Everything the deletion reaches through cascade rules, then the deny check over all of it.
    std::vector<ManagedObject *> doomed{object};
    QSet<ManagedObject *> seen{object};
    for (size_t i = 0; i < doomed.size(); ++i) {
        ManagedObject *current = doomed[i];
        current->fire();
        for (const RelationshipDescription *relationship : current->m_entity->relationships()) {
            if (relationship->deleteRule() != DeleteRule::Cascade)
                continue;
            const QList<ManagedObject *> targets =
                relationship->isToMany() ? current->objectsForKey(relationship->name())
                                         : QList<ManagedObject *>{current->objectForKey(relationship->name())};
            for (ManagedObject *target : targets) {
                if (target && !target->isDeleted() && !seen.contains(target)) {
                    seen.insert(target);
                    doomed.push_back(target);
                }
            }
        }
    }
    for (ManagedObject *current : doomed) {
        for (const RelationshipDescription *relationship : current->m_entity->relationships()) {
            if (relationship->deleteRule() != DeleteRule::Deny)
                continue;
            QList<ManagedObject *> targets = relationship->isToMany()
                                                 ? current->objectsForKey(relationship->name())
                                                 : QList<ManagedObject *>{current->objectForKey(relationship->name())};
            for (ManagedObject *target : targets) {
                if (target && !target->isDeleted() && !seen.contains(target)) {
                    return Error{QStringLiteral("The %1 cannot be deleted: its “%2” still refers to a %3 "
                                                "(delete rule deny).")
                                     .arg(current->m_entity->name(), relationship->name(),
                                          target->m_entity->name())};
                }
            }
        }
    }
    for (ManagedObject *current : doomed) {
        for (const RelationshipDescription *relationship : current->m_entity->relationships()) {
            if (relationship->isToMany())
                d->setToMany(current, relationship, {});
            else
                d->setToOne(current, relationship, nullptr);
        }
    }
    for (ManagedObject *current : doomed)
        d->rawSetDeleted(current, true);
    return success();
}

QList<ManagedObject *> ObjectContext::insertedObjects() const
{
    QList<ManagedObject *> result;
    for (ManagedObject *object : d->insertedList) {
        if (object->isInserted())
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> ObjectContext::updatedObjects() const
{
    QList<ManagedObject *> result;
    for (ManagedObject *object : d->updatedList) {
        if (object->isUpdated())
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> ObjectContext::deletedObjects() const
{
    QList<ManagedObject *> result;
    for (ManagedObject *object : d->deletedList) {
        if (object->isDeleted() && ObjectContextPrivate::flag(object, ManagedObject::Persisted))
            result.append(object);
    }
    return result;
}

bool ObjectContext::hasChanges() const
{
    const auto any = [](const std::vector<ManagedObject *> &list, auto test) {
        return std::any_of(list.begin(), list.end(), test);
    };
    return any(d->insertedList, [](ManagedObject *o) { return o->isInserted(); }) ||
           any(d->updatedList, [](ManagedObject *o) { return o->isUpdated(); }) ||
           any(d->deletedList, [](ManagedObject *o) {
               return o->isDeleted() && ObjectContextPrivate::flag(o, ManagedObject::Persisted);
           }) ||
           (d->store && d->store->metadataChanged());
}

void ObjectContext::processPendingChanges()
{
    if (d->processing || d->pendingList.empty())
        return;
    d->processing = true;
    Changes changes;
    // Changes made while the observers run gather in the spare list, which keeps the capacity of an
    // earlier turn: an import's batch is tens of thousands of objects.
    std::vector<ManagedObject *> pending = std::exchange(d->pendingList, std::move(d->sparePendingList));
    // With no one to tell (an import before any window shows it) the lists are not made. Only a
    // change observer could add a notification observer in time for this post.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const bool told = !d->changeObservers.empty() || center.hasObservers(objectsDidChangeNotification(), this);
    for (ManagedObject *object : pending) {
        const quint32 flags = object->m_flags;
        object->m_flags &= ~(ManagedObject::PendingInserted | ManagedObject::PendingUpdated |
                             ManagedObject::PendingDeleted | ManagedObject::InPendingList);
        const bool alive = !(flags & ManagedObject::Deleted);
        if (!told)
            continue;
        if (alive && (flags & ManagedObject::PendingInserted))
            changes.inserted.append(object);
        else if (!alive && (flags & ManagedObject::PendingDeleted))
            changes.deleted.append(object);
        else if (alive && (flags & ManagedObject::PendingUpdated))
            changes.updated.append(object);
    }
    if (!changes.inserted.isEmpty() || !changes.updated.isEmpty() || !changes.deleted.isEmpty()) {
        const auto observers = d->changeObservers;
        for (const auto &[token, handler] : observers)
            handler(changes);
        if (center.hasObservers(objectsDidChangeNotification(), this)) {
            const auto toList = [](const QList<ManagedObject *> &objects) {
                QVariantList list;
                list.reserve(objects.size());
                for (ManagedObject *object : objects)
                    list.append(KeyValueCoding::toVariant(object));
                return list;
            };
            center.post(objectsDidChangeNotification(), this,
                        {{QStringLiteral("inserted"), toList(changes.inserted)},
                         {QStringLiteral("updated"), toList(changes.updated)},
                         {QStringLiteral("deleted"), toList(changes.deleted)}});
        }
    }
    pending.clear();
    d->sparePendingList = std::move(pending);
    d->processing = false;
}

Result<void> ObjectContext::save()
{
    processPendingChanges();
    if (!d->store)
        return Error{QStringLiteral("The context has no store to save to.")};
    // What was read from a damaged file may lack rows; saving over it would seal the loss in.
    if (const std::optional<QString> damage = d->storeDamage())
        return Error{*damage + QStringLiteral(" Nothing was saved.")};
    StoreChanges changes;
    changes.inserted.reserve(d->insertedList.size());
    changes.updated.reserve(d->updatedList.size());
    for (ManagedObject *object : d->insertedList) {
        if (object->isInserted())
            changes.inserted.push_back(object);
    }
    for (ManagedObject *object : d->updatedList) {
        if (object->isUpdated())
            changes.updated.push_back(object);
    }
    for (ManagedObject *object : d->deletedList) {
        if (object->isDeleted() && ObjectContextPrivate::flag(object, ManagedObject::Persisted))
            changes.deleted.push_back(object);
    }
    // Nothing new: the saves so far are in the file, or their failure is the answer.
    if (changes.inserted.empty() && changes.updated.empty() && changes.deleted.empty() &&
        !d->store->metadataChanged())
        return d->store->finishWrites();
    for (const auto *list : {&changes.inserted, &changes.updated}) {
        for (ManagedObject *object : *list) {
            if (object->m_flags & ManagedObject::Fault)
                continue;  // only a deferred list changed: the values are those of its row
            for (const PropertyDescription *property : d->requiredPropertiesOf(object->m_entity)) {
                if (!object->m_values[size_t(property->slot())].isValid()) {
                    return Error{QStringLiteral("The %1 %2 has no value for its required key “%3”.")
                                     .arg(object->m_entity->name(), object->objectIDString(), property->name())};
                }
            }
        }
    }
    for (const ObjectContextPrivate::Table &table : std::as_const(d->tables))
        changes.maxPrimaryKeys.push_back(table.maxKey);
    const Result<void> saved = d->store->save(changes);
    if (!saved)
        return saved;
    for (ManagedObject *object : changes.inserted) {
        object->m_flags |= ManagedObject::Persisted;
        object->m_flags &= ~(ManagedObject::Dirty | ManagedObject::ValuesDirty);
        object->m_dirtyLists = 0;
        object->m_version = 1;
    }
    for (ManagedObject *object : changes.updated) {
        if (object->m_flags & ManagedObject::ValuesDirty)
            ++object->m_version;  // its row was written
        object->m_flags &= ~(ManagedObject::Dirty | ManagedObject::ValuesDirty);
        object->m_dirtyLists = 0;
    }
    for (ManagedObject *object : changes.deleted)
        object->m_flags &= ~(ManagedObject::Persisted | ManagedObject::Dirty | ManagedObject::ValuesDirty);
    d->keepWholeFetchesAfterSave(changes);
    // The store's rows now say what the deferred list changes said.
    d->listDeltas.clear();
    // The rows a part read before tell the lists as they were.
    d->partLinks.clear();
    for (auto *list : {&d->insertedList, &d->updatedList, &d->deletedList}) {
        for (ManagedObject *object : *list)
            object->m_flags &= ~(ManagedObject::InInsertedList | ManagedObject::InUpdatedList |
                                 ManagedObject::InDeletedList);
        list->clear();
    }
    return success();
}

void ObjectContext::refreshAllRegisteredObjects()
{
    refreshObjectsLoadedSince(0);
}

std::size_t ObjectContext::loadedObjectsMark() const
{
    return d->loadedList.size();
}

void ObjectContext::refreshObjectsLoadedSince(std::size_t mark)
{
    // Objects that keep their values stay in the list for a later refresh.
    std::vector<ManagedObject *> &loaded = d->loadedList;
    size_t kept = std::min(mark, loaded.size());
    // The values came from the store's rows: it lets them go with the lists (perhaps on the thread
    // that read them; freeing them was much of a refresh).
    std::vector<std::vector<QVariant>> values;
    values.reserve(loaded.size() - kept);
    auto lists = std::make_shared<std::vector<std::vector<ManagedObject::List>>>();
    lists->reserve(loaded.size() - kept);
    for (size_t i = kept; i < loaded.size(); ++i) {
        ManagedObject *object = loaded[i];
        const quint32 flags = object->m_flags;
        if (!(flags & ManagedObject::Persisted) ||
            (flags & (ManagedObject::Deleted | ManagedObject::Dirty | ManagedObject::InPendingList))) {
            loaded[kept++] = object;
            continue;
        }
        values.push_back(std::move(object->m_values));
        object->m_values = {};
        lists->push_back(std::move(object->m_lists));
        object->m_lists = {};
        object->m_flags = (flags | ManagedObject::Fault) & ~ManagedObject::InLoadedList;
        --d->loadedOfEntity[size_t(object->m_entity->number() - 1)];
    }
    // A whole fetch reads the rows again to load what turned into a fault.
    if (kept < loaded.size())
        d->wholeFetches.clear();
    loaded.resize(kept);
    if (d->store)
        d->store->releaseValues(std::move(values), lists->empty() ? nullptr : std::move(lists));
}

int ObjectContext::registeredObjectCount() const
{
    return d->registeredCount;
}

std::vector<qint64> ObjectContext::primaryKeyMarks() const
{
    std::vector<qint64> marks;
    marks.reserve(d->tables.size());
    for (const ObjectContextPrivate::Table &table : d->tables)
        marks.push_back(table.maxKey);
    return marks;
}

int ObjectContext::forgetSavedFaultsAfter(const std::vector<qint64> &marks)
{
    // An object with values may point to any other, and a waiting list change names its members.
    if (!d->loadedList.empty() || !d->listDeltas.isEmpty() || !d->partLinks.empty() || !d->pendingList.empty() || !d->insertedList.empty()
        || !d->updatedList.empty() || !d->deletedList.empty())
        return 0;
    constexpr quint32 kept = ManagedObject::Deleted | ManagedObject::Dirty | ManagedObject::InInsertedList
                             | ManagedObject::InUpdatedList | ManagedObject::InDeletedList | ManagedObject::InPendingList
                             | ManagedObject::Observed | ManagedObject::InAccessor | ManagedObject::InLoadedList;
    int forgotten = 0;
    // Answers whether the key stays a candidate for the next call.
    const auto consider = [&](std::unique_ptr<ManagedObject> &held) {
        const ManagedObject *object = held.get();
        if (!object)
            return false;
        if (!(object->m_flags & ManagedObject::Fault) || !(object->m_flags & ManagedObject::Persisted)
            || (object->m_flags & kept))
            return true;
        if (d->keepForgotten) {
            held->m_flags |= ManagedObject::Forgotten;
            d->forgotten.push_back(std::move(held));
        } else {
            held.reset();
        }
        ++forgotten;
        return false;
    };
    d->forgetCandidates.resize(d->tables.size());
    for (std::size_t t = 0; t < d->tables.size(); ++t) {
        std::vector<qint64> &candidates = d->forgetCandidates[t];
        if (t >= marks.size()) {
            candidates.clear();  // a later call that covers the table looks at all its keys
            continue;
        }
        ObjectContextPrivate::Table &table = d->tables[t];
        const qint64 first = std::max<qint64>(marks[t] + 1, 1);
        if (d->tracksForgetCandidates && t < d->forgetMarks.size() && marks[t] >= d->forgetMarks[t]) {
            std::erase_if(candidates, [&](qint64 key) {
                return key < first || !table.find(key) || !consider(table.holder(key, d->registeredCount));
            });
        } else {
            candidates.clear();
            table.forEachFrom(first, [&](qint64 key, std::unique_ptr<ManagedObject> &held) {
                if (consider(held))
                    candidates.push_back(key);
            });
        }
        std::erase_if(table.sparse, [](const auto &entry) { return !entry.second; });
    }
    d->forgetMarks = marks;
    d->tracksForgetCandidates = true;
    d->registeredCount -= forgotten;
    if (forgotten > 0)
        d->wholeFetches.clear();
    return forgotten;
}

void ObjectContext::setKeepsForgottenObjects(bool keep)
{
    d->keepForgotten = keep;
}

ManagedObject *ObjectContext::objectWithPrimaryKey(const EntityDescription *entity, qint64 primaryKey)
{
    if (!entity || primaryKey <= 0 || primaryKey > d->tables[size_t(entity->rootIndex())].maxKey)
        return nullptr;
    if (ManagedObject *existing = d->registered(entity->rootIndex(), primaryKey))
        return existing->m_entity == entity ? existing : nullptr;
    if (!d->store)
        return nullptr;
    return d->objectFor(entity, primaryKey);
}

Result<QList<ManagedObject *>> ObjectContext::executeFetchRequest(const FetchRequest &request)
{
    std::vector<ObjectContextPrivate::ListLinks> links;
    Result<QList<ManagedObject *>> result = d->fetch(request, links);
    if (result)
        d->fillLists(links);
    else
        d->tellDamage();
    return result;
}

Result<QList<QList<ManagedObject *>>> ObjectContext::executeFetchRequests(const QList<FetchRequest> &requests)
{
    std::vector<ObjectContextPrivate::ListLinks> links;
    QList<QList<ManagedObject *>> results;
    results.reserve(requests.size());
    for (const FetchRequest &request : requests) {
        Result<QList<ManagedObject *>> fetched = d->fetch(request, links);
        if (!fetched) {
            d->tellDamage();
            return Error{fetched.error()};
        }
        results.append(std::move(*fetched));
    }
    d->fillLists(links);
    return results;
}

Result<QList<ManagedObject *>> ObjectContextPrivate::fetch(const FetchRequest &request, std::vector<ListLinks> &links)
{
    ObjectContextPrivate *const d = this;  // the fetch reads as the context's own code
    const EntityDescription *entity = d->model->entity(request.entityName());
    if (!entity)
        return Error{QStringLiteral("The object model “%1” has no entity “%2” to fetch.")
                         .arg(d->model->name(), request.entityName())};
    const std::optional<Predicate> &predicate = request.predicate();
    std::vector<KeyValueCoding *> found;
    bool outOfOrder = false;
    if (d->store) {
        std::optional<SqlWhere> where;
        if (predicate && d->store->evaluatesSql()) {
            where = predicate->toSql([d, entity](const QString &keyPath) {
                return d->store->columnForKeyPath(entity, keyPath);
            });
        }
        // A fetch that reads every row of an entity also tells the members of the to-many lists that
        // point at its rows' to-ones: those lists are filled from the rows, without a query each.
        // Reading every row also answers the lists that no row points into: an empty fetch leaves
        // no owner to query its list one by one later.
        const bool wholeEntity = !where && !predicate;
        // Links gathered by an earlier fetch of a batch hold every row of their relationship
        // already: this one leaves those relationships alone instead of adding the rows twice.
        const size_t ownLinks = links.size();
        const auto gatheredBefore = [&](const RelationshipDescription *inverse) {
            return std::any_of(links.begin(), links.begin() + qsizetype(ownLinks),
                               [inverse](const auto &link) { return link.relationship == inverse; });
        };
        // Per entity number - 1 of a row: its (to-one value slot, index into links) pairs.
        std::vector<std::optional<std::vector<std::pair<int, size_t>>>> linksOfEntity(d->model->entities().size());
        if (wholeEntity) {
            for (const RelationshipDescription *relationship : entity->relationships()) {
                const RelationshipDescription *inverse = relationship->inverse();
                if (!relationship->isToMany() && inverse && inverse->isToMany() &&
                    relationship->entity()->isKindOf(entity) && !gatheredBefore(inverse))
                    links.push_back({inverse, {}});
            }
        }
        // The to-ones of an entity that fill lists, once looked up.
        const auto linksOf = [&](const EntityDescription *rowEntity) -> const std::vector<std::pair<int, size_t>> & {
            auto &known = linksOfEntity[size_t(rowEntity->number() - 1)];
            if (!known) {
                known.emplace();
                for (const RelationshipDescription *relationship : rowEntity->relationships()) {
                    const RelationshipDescription *inverse = relationship->inverse();
                    if (relationship->isToMany() || !inverse || !inverse->isToMany() ||
                        !relationship->entity()->isKindOf(entity) || gatheredBefore(inverse))
                        continue;
                    auto found = std::find_if(links.begin() + qsizetype(ownLinks), links.end(),
                                              [inverse](const auto &link) { return link.relationship == inverse; });
                    if (found == links.end())
                        found = links.insert(links.end(), {inverse, {}});
                    known->emplace_back(relationship->slot(), size_t(found - links.begin()));
                }
            }
            return *known;
        };
        // values: a row's (a to-one as ObjectRef) or a loaded object's (a to-one as the object).
        const auto collect = [&](const EntityDescription *rowEntity, const std::vector<QVariant> &values,
                                 ManagedObject *object) {
            for (const auto &[slot, index] : linksOf(rowEntity)) {
                const QVariant &value = values[size_t(slot)];
                if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
                    links[index].pairs.emplace_back(static_cast<const ObjectRef *>(value.constData())->primaryKey,
                                                    object);
                } else if (const KeyValueCoding *target = KeyValueCoding::fromVariant(value)) {
                    links[index].pairs.emplace_back(target->asManagedObject()->primaryKey(), object);
                }
            }
        };
        std::optional<qint64> outsideMark;
        std::optional<std::vector<ManagedObject *>> loaded;
        if (wholeEntity) {
            const Result<qint64> mark = d->store->outsideChangeMark();
            if (!mark)
                return Error{mark.error()};
            outsideMark = *mark;
            Result<std::optional<std::vector<ManagedObject *>>> known = d->loadedRows(entity, *mark);
            if (!known)
                return Error{known.error()};
            loaded = std::move(*known);
        }
        // A loaded object's to-ones are those of its row unless it changed them since: then only
        // its row tells the lists, and the rows are read.
        bool linksFromLoaded = false;
        if (loaded) {
            for (const EntityDescription *member : entity->selfAndDescendants())
                linksFromLoaded = linksFromLoaded || !linksOf(member).empty();
            if (linksFromLoaded) {
                for (const ManagedObject *object : d->updatedList) {
                    if ((object->m_flags & ManagedObject::ValuesDirty) && !(object->m_flags & ManagedObject::Deleted)
                        && object->m_entity->isKindOf(entity))
                        loaded.reset();
                }
            }
        }
        if (loaded) {
            found.reserve(loaded->size());
            for (ManagedObject *object : *loaded) {
                const quint32 flags = object->m_flags;
                // The deleted ones' links count for nothing: no list keeps a deleted member.
                if (linksFromLoaded && !(flags & ManagedObject::Deleted))
                    collect(object->m_entity, object->m_values, object);
                if (!(flags & (ManagedObject::Deleted | ManagedObject::Dirty)))
                    found.push_back(object);
            }
        } else {
            // A whole fetch remembers its rows' objects unless one of them is registered under
            // another entity (and so left out, unloaded).
            std::vector<ManagedObject *> rows;
            bool remember = wholeEntity;
            Result<void> fetched = d->store->fetchRows(entity, where ? &*where : nullptr, [&](StoreRow &row) {
                ManagedObject *object = d->registered(row.entity->rootIndex(), row.primaryKey);
                // Changed objects count by their stored to-ones too: the lists learn their unsaved
                // changes from the deferred list changes.
                if (wholeEntity)
                    collect(row.entity, row.values, object ? object : d->objectFor(row.entity, row.primaryKey));
                if (!object)
                    object = d->objectFor(row.entity, row.primaryKey);
                if (object->m_entity != row.entity) {
                    remember = false;
                    return;
                }
                const bool wasFault = object->m_flags & ManagedObject::Fault;
                if (wasFault) {
                    d->fill(object, row);
                    object->awakeFromFetch();
                }
                if (remember)
                    rows.push_back(object);
                if (object->m_flags & (ManagedObject::Deleted | ManagedObject::Dirty))
                    return;  // judged on its current values below
                if (predicate && !where && !predicate->evaluate(object))
                    return;
                found.push_back(object);
            });
            if (!fetched)
                return Error{fetched.error()};
            if (remember)
                d->rememberWholeFetch(entity, std::move(rows), *outsideMark);
        }
    }
    const auto consider = [&](ManagedObject *object) {
        if (object->isDeleted() || !object->m_entity->isKindOf(entity))
            return;
        if (predicate && !predicate->evaluate(object))
            return;
        found.push_back(object);
        outOfOrder = true;
    };
    for (ManagedObject *object : d->insertedList) {
        if (object->isInserted())
            consider(object);
    }
    for (ManagedObject *object : d->updatedList) {
        if (object->isUpdated())
            consider(object);
    }
    if (!request.sortDescriptors().isEmpty()) {
        SortDescriptor::sort(found, request.sortDescriptors());
    } else if (outOfOrder) {
        std::stable_sort(found.begin(), found.end(), [](KeyValueCoding *a, KeyValueCoding *b) {
            return byKey(static_cast<ManagedObject *>(a), static_cast<ManagedObject *>(b));
        });
    }
    if (request.fetchLimit() > 0 && found.size() > size_t(request.fetchLimit()))
        found.resize(size_t(request.fetchLimit()));
    QList<ManagedObject *> result;
    result.reserve(qsizetype(found.size()));
    for (KeyValueCoding *object : found)
        result.append(static_cast<ManagedObject *>(object));
    return result;
}

Result<qint64> ObjectContext::countForFetchRequest(const FetchRequest &request)
{
    const EntityDescription *entity = d->model->entity(request.entityName());
    if (!entity)
        return Error{QStringLiteral("The object model “%1” has no entity “%2” to count.")
                         .arg(d->model->name(), request.entityName())};
    const auto pendingOfKind = [&](const std::vector<ManagedObject *> &list, auto test) {
        qint64 n = 0;
        for (ManagedObject *object : list) {
            if (test(object) && object->m_entity->isKindOf(entity))
                ++n;
        }
        return n;
    };
    const auto isPersistedDeleted = [](ManagedObject *o) {
        return o->isDeleted() && ObjectContextPrivate::flag(o, ManagedObject::Persisted);
    };
    if (d->store && !request.predicate()) {
        Result<qint64> stored = d->store->count(entity, nullptr);
        if (!stored) {
            d->tellDamage();
            return stored;
        }
        qint64 total = *stored + pendingOfKind(d->insertedList, [](ManagedObject *o) { return o->isInserted(); }) -
                       pendingOfKind(d->deletedList, isPersistedDeleted);
        if (request.fetchLimit() > 0)
            total = std::min<qint64>(total, request.fetchLimit());
        return total;
    }
    if (d->store && d->store->evaluatesSql() &&
        pendingOfKind(d->updatedList, [](ManagedObject *o) { return o->isUpdated(); }) == 0 &&
        pendingOfKind(d->deletedList, isPersistedDeleted) == 0) {
        const std::optional<SqlWhere> where =
            request.predicate()->toSql([this, entity](const QString &keyPath) {
                return d->store->columnForKeyPath(entity, keyPath);
            });
        if (where) {
            Result<qint64> stored = d->store->count(entity, &*where);
            if (!stored)
                return stored;
            qint64 total = *stored;
            for (ManagedObject *object : d->insertedList) {
                if (object->isInserted() && object->m_entity->isKindOf(entity) &&
                    request.predicate()->evaluate(object))
                    ++total;
            }
            if (request.fetchLimit() > 0)
                total = std::min<qint64>(total, request.fetchLimit());
            return total;
        }
    }
    Result<QList<ManagedObject *>> objects = executeFetchRequest(request);
    if (!objects)
        return Error{objects.error()};
    return qint64(objects->size());
}

ManagedObject *ObjectContext::objectWithID(const ObjectID &id)
{
    if (!id.isValid() || id.storeIdentifier().compare(storeIdentifier(), Qt::CaseInsensitive) != 0)
        return nullptr;
    const EntityDescription *entity = d->model->entity(id.entity()->name());
    if (entity != id.entity())
        return nullptr;
    return objectForURIString(id.uriString());
}

ManagedObject *ObjectContext::objectForURIString(const QString &uri)
{
    if (uri.isEmpty())
        return nullptr;
    const std::optional<ObjectID::UriParts> parts = ObjectID::parseUriString(uri);
    if (!parts || parts->storeIdentifier.compare(storeIdentifier(), Qt::CaseInsensitive) != 0)
        return nullptr;
    const EntityDescription *entity = d->model->entity(parts->entityName);
    if (!entity || parts->primaryKey > d->tables[size_t(entity->rootIndex())].maxKey)
        return nullptr;
    if (ManagedObject *existing = d->registered(entity->rootIndex(), parts->primaryKey))
        return existing->m_entity->isKindOf(entity) ? existing : nullptr;
    if (!d->store)
        return nullptr;
    // Entities below one root share its table and keys, so the row itself tells whether the key
    // belongs to the named entity; a fault made on trust would hide the real object of that key.
    Result<std::optional<StoreRow>> row = d->store->fetchRow(entity->root(), parts->primaryKey);
    if (!row || !row->has_value() || !(*row)->entity || !(*row)->entity->isKindOf(entity))
        return nullptr;
    ManagedObject *object = d->objectFor((*row)->entity, parts->primaryKey);
    if (object->isFault()) {
        d->fill(object, **row);
        object->awakeFromFetch();
    }
    return object;
}

ObjectContext::Token ObjectContext::addChangeObserver(ChangeHandler handler)
{
    const Token token = d->nextToken++;
    d->changeObservers.emplace_back(token, std::move(handler));
    return token;
}

void ObjectContext::removeChangeObserver(Token token)
{
    auto &observers = d->changeObservers;
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [token](const auto &entry) { return entry.first == token; }),
                    observers.end());
}

ObjectContext::Token ObjectContext::addObserver(ManagedObject *object, const QString &key, KeyHandler handler)
{
    if (!object || object->m_context != this)
        return 0;
    const Token token = d->nextToken++;
    d->keyObservers[object].push_back({token, key, std::move(handler)});
    d->keyObserverOwners.insert(token, object);
    object->m_flags |= ManagedObject::Observed;
    return token;
}

void ObjectContext::removeObserver(Token token)
{
    ManagedObject *object = d->keyObserverOwners.take(token);
    if (!object)
        return;
    auto it = d->keyObservers.find(object);
    if (it == d->keyObservers.end())
        return;
    auto &list = it.value();
    list.erase(std::remove_if(list.begin(), list.end(), [token](const auto &o) { return o.token == token; }),
               list.end());
    if (list.empty()) {
        d->keyObservers.erase(it);
        object->m_flags &= ~ManagedObject::Observed;
    }
}

UndoManager *ObjectContext::undoManager() const
{
    return d->undo.get();
}

void ObjectContext::setUndoManager(std::unique_ptr<UndoManager> undoManager)
{
    d->undo = std::move(undoManager);
    if (d->undo)
        d->undo->setWillRunHandler([this] { processPendingChanges(); });
}
