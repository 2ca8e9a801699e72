/*
 * Owns the objects of a model in an identity map and carries their changes to observers and to the
 * store. Flags on each object tell its state, while the shared lists (pending, inserted, updated,
 * deleted, loaded) only tell where to look, so readers test the flags again. processPendingChanges
 * turns the pending list into one announcement; save runs it first, then hands the flagged objects
 * to the store and resets flags and lists once that succeeds. Refreshing turns saved objects into
 * faults, and forgetSavedFaultsAfter can drop such faults only when those lists are empty.
 */
#include "platform/store/ObjectContext.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ClassRegistry.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreDamage.h"
#include "platform/store/UndoManager.h"

#include <QSet>

QString ObjectContext::objectsDidChangeNotification()
{
    return QStringLiteral("ObjectContextObjectsDidChangeNotification");
}

ObjectContext::ObjectContext(std::shared_ptr<const ObjectModel> model, QObject *parent)
    : QObject(parent), d(std::make_unique<ObjectContextPrivate>(this, std::move(model)))
{
    // Goes through the setter so that the will-run handler is installed here as well.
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
    // An object inserted earlier took its key from a maxKey that knew nothing of the store's rows,
    // so a row in the file could already have the same key.
    if (d->registeredCount > 0)
        return Error{QStringLiteral("The store “%1” must be opened before objects are inserted.").arg(path)};
    Result<std::unique_ptr<PersistentStore>> opened = PersistentStore::open(path, d->model, type);
    if (!opened)
        return Error{opened.error()};
    d->store = std::move(*opened);
    // An insert takes maxKey + 1: where the highest stored key is 41, the next new object gets 42.
    // A table without an entry in the store's list keeps the maxKey it has.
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
    // The answer changes when a store is opened. As openStore refuses once objects are registered,
    // no registered object sees the identifier in its URI change.
    return d->store ? d->store->identifier() : d->ownIdentifier;
}

Result<ManagedObject *> ObjectContext::insertNewObject(const QString &entityName)
{
    const EntityDescription *entity = d->model->entity(entityName);
    if (!entity)
        return Error{
            QStringLiteral("The object model “%1” has no entity “%2”.").arg(d->model->name(), entityName)};
    if (entity->isAbstract())
        return Error{
            QStringLiteral("The entity “%1” is abstract; no object of it can be inserted.").arg(entityName)};
    std::unique_ptr<ManagedObject> created = d->instantiateForInsert(entity);
    created->m_entity = entity;
    created->m_context = this;
    // Most slots start nil: only the others are copied (a bulk insert makes many objects).
    created->m_values.resize(size_t(entity->valueSlotCount()));
    for (const int slot : entity->slotsWithDefaults())
        created->m_values[size_t(slot)] = entity->defaultValues()[size_t(slot)];
    created->m_lists.resize(size_t(entity->listSlotCount()));
    // A new object has no row that could name list members, so its empty lists are already
    // complete and need no read from the store.
    for (ManagedObject::List &list : created->m_lists)
        list.loaded = true;
    created->m_version = 0;
    created->m_flags = ManagedObject::Deleted; // rawSetDeleted(false) below makes it live
    // The counter belongs to the root entity's table, so all entities below one root draw from one
    // sequence: with maxKey 7 the new object gets 8, whichever of them it is.
    ManagedObject *object = d->adopt(std::move(created), ++d->tables[size_t(entity->rootIndex())].maxKey);
    d->noteLoaded(object);
    d->rawSetDeleted(object, false);
    // Called last, so that an override finds the object registered, live and holding its defaults.
    object->awakeFromInsert();
    return object;
}

// Works in passes: collect what goes, check the deny rules, clear the links, mark as deleted. The
// first two only read and load, so a refusal has nothing to roll back.
Result<void> ObjectContext::deleteObject(ManagedObject *object)
{
    if (!object)
        return Error{QStringLiteral("No object to delete.")};
    if (object->m_context != this)
        return Error{
            QStringLiteral("The %1 to delete belongs to another context.").arg(object->m_entity->name())};
    // Deleting twice succeeds, so a caller can walk a list of objects in which an earlier deletion
    // took a later one along by cascade.
    if (object->isDeleted())
        return success();

    // Everything the deletion reaches through cascade rules, then the deny check over all of it.
    std::vector<ManagedObject *> doomed{object};
    QSet<ManagedObject *> seen{object};
    // The vector grows while it is walked, hence the index: push_back may move the elements and
    // would invalidate an iterator. The seen set ends cycles: if A cascades to B and B back to A,
    // each is collected once.
    for (size_t i = 0; i < doomed.size(); ++i) {
        ManagedObject *current = doomed[i];
        current->fire();
        for (const RelationshipDescription *relationship : current->m_entity->relationships()) {
            if (relationship->deleteRule() != DeleteRule::Cascade)
                continue;
            // A to-one is wrapped in a list of one so that both kinds share the loop below. An
            // unset to-one gives a list holding nullptr, which the loop's test skips.
            const QList<ManagedObject *> targets =
                relationship->isToMany()
                    ? current->objectsForKey(relationship->name())
                    : QList<ManagedObject *>{current->objectForKey(relationship->name())};
            for (ManagedObject *target : targets) {
                if (target && !target->isDeleted() && !seen.contains(target)) {
                    seen.insert(target);
                    doomed.push_back(target);
                }
            }
        }
    }
    // Needs the finished set, because a target that is deleted too does not block. If a parent
    // cascades to a child whose link back to the parent has the rule deny, deleting the parent
    // passes, while deleting the child alone is refused.
    for (ManagedObject *current : doomed) {
        for (const RelationshipDescription *relationship : current->m_entity->relationships()) {
            if (relationship->deleteRule() != DeleteRule::Deny)
                continue;
            QList<ManagedObject *> targets =
                relationship->isToMany()
                    ? current->objectsForKey(relationship->name())
                    : QList<ManagedObject *>{current->objectForKey(relationship->name())};
            for (ManagedObject *target : targets) {
                if (target && !target->isDeleted() && !seen.contains(target)) {
                    return Error{
                        QStringLiteral("The %1 cannot be deleted: its “%2” still refers to a %3 "
                                       "(delete rule deny).")
                            .arg(current->m_entity->name(), relationship->name(), target->m_entity->name())};
                }
            }
        }
    }
    // Clears the links of all doomed objects before the first is marked deleted, so no link is
    // changed on an object already marked. Nullify needs no case of its own, since every
    // relationship is cleared here whatever its rule.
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
    // The list may still hold an object that has left the inserted state since it was entered, so
    // the flag decides and not the membership.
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
        // An object inserted and deleted again between two saves was never Persisted: it has no
        // row to delete and is not reported.
        if (object->isDeleted() && ObjectContextPrivate::flag(object, ManagedObject::Persisted))
            result.append(object);
    }
    return result;
}

bool ObjectContext::hasChanges() const
{
    // Tests the same conditions as the three lists above but stops at the first hit and builds no
    // list. Changed store metadata counts too, so a save can be due with no object changed.
    const auto any = [](const std::vector<ManagedObject *> &list, auto test) {
        return std::any_of(list.begin(), list.end(), test);
    };
    return any(d->insertedList, [](ManagedObject *o) { return o->isInserted(); }) ||
           any(d->updatedList, [](ManagedObject *o) { return o->isUpdated(); }) ||
           any(d->deletedList,
               [](ManagedObject *o) {
                   return o->isDeleted() && ObjectContextPrivate::flag(o, ManagedObject::Persisted);
               }) ||
           (d->store && d->store->metadataChanged());
}

void ObjectContext::processPendingChanges()
{
    // An observer may end up here again, for instance by saving. That inner call returns at once,
    // and what the observer changed waits in the pending list for the next call.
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
    const bool told =
        !d->changeObservers.empty() || center.hasObservers(objectsDidChangeNotification(), this);
    for (ManagedObject *object : pending) {
        // The flags are copied and then cleared before any observer runs, so that an object
        // changed again by an observer can enter the new pending list. They are cleared even when
        // there is no one to tell.
        const quint32 flags = object->m_flags;
        object->m_flags &= ~(ManagedObject::PendingInserted | ManagedObject::PendingUpdated |
                             ManagedObject::PendingDeleted | ManagedObject::InPendingList);
        const bool alive = !(flags & ManagedObject::Deleted);
        if (!told)
            continue;
        // Each object lands in one list at most, by its state now: inserted and edited in the same
        // turn counts as inserted only. One that is deleted but lacks PendingDeleted is in none.
        if (alive && (flags & ManagedObject::PendingInserted))
            changes.inserted.append(object);
        else if (!alive && (flags & ManagedObject::PendingDeleted))
            changes.deleted.append(object);
        else if (alive && (flags & ManagedObject::PendingUpdated))
            changes.updated.append(object);
    }
    if (!changes.inserted.isEmpty() || !changes.updated.isEmpty() || !changes.deleted.isEmpty()) {
        // Walks a copy, because a handler that adds an observer could make the vector reallocate
        // under the loop. The added one is first told at the next call.
        const auto observers = d->changeObservers;
        for (const auto &[token, handler] : observers)
            handler(changes);
        // Asked again, since told may have been true for a change observer alone, or a handler may
        // have added a notification observer meanwhile. The variant lists are built only when
        // someone receives them.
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
    // Comes before the lists are gathered, so that objects changed by the observers are part of
    // this save. Those changes are announced at the next call.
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
    // Checked before the store is touched, so a missing value returns with flags and lists as they
    // were. Deleted objects are left out, as no values are written for them.
    for (const auto *list : {&changes.inserted, &changes.updated}) {
        for (ManagedObject *object : *list) {
            if (object->m_flags & ManagedObject::Fault)
                continue; // only a deferred list changed: the values are those of its row
            for (const PropertyDescription *property : d->requiredPropertiesOf(object->m_entity)) {
                if (!object->m_values[size_t(property->slot())].isValid()) {
                    return Error{
                        QStringLiteral("The %1 %2 has no value for its required key “%3”.")
                            .arg(object->m_entity->name(), object->objectIDString(), property->name())};
                }
            }
        }
    }
    // Every table gives its entry, changed or not, because the position is the table's index, as
    // openStore reads it.
    for (const ObjectContextPrivate::Table &table : std::as_const(d->tables))
        changes.maxPrimaryKeys.push_back(table.maxKey);
    const Result<void> saved = d->store->save(changes);
    if (!saved)
        return saved;
    // Flags and versions are changed only now that the store has accepted everything. After a
    // failed save the objects are still marked as changed, and the next save gathers them again.
    for (ManagedObject *object : changes.inserted) {
        object->m_flags |= ManagedObject::Persisted;
        object->m_flags &= ~(ManagedObject::Dirty | ManagedObject::ValuesDirty);
        object->m_dirtyLists = 0;
        object->m_version = 1;
    }
    // The version follows the row: an edited value takes version 3 to 4, while an object of which
    // only a deferred list changed stays at 3.
    for (ManagedObject *object : changes.updated) {
        if (object->m_flags & ManagedObject::ValuesDirty)
            ++object->m_version; // its row was written
        object->m_flags &= ~(ManagedObject::Dirty | ManagedObject::ValuesDirty);
        object->m_dirtyLists = 0;
    }
    // Deleted stays set. Without Persisted, deletedObjects and the next save pass the object over,
    // so its row is not deleted a second time.
    for (ManagedObject *object : changes.deleted)
        object->m_flags &= ~(ManagedObject::Persisted | ManagedObject::Dirty | ManagedObject::ValuesDirty);
    d->keepWholeFetchesAfterSave(changes);
    // The store's rows now say what the deferred list changes said. The table keeps its room: an
    // import saving as it goes fills it again batch after batch, and growing it anew each time
    // went through every size on the way.
    const qsizetype deltas = d->listDeltas.size();
    d->listDeltas.clear();
    // A table that held 5000 entries gets room for 5000 at once; one with 1024 or fewer is left to
    // grow as needed.
    if (deltas > 1024)
        d->listDeltas.reserve(deltas);
    // The rows a part read before tell the lists as they were.
    d->partLinks.clear();
    // Flags and lists must be reset together, or an object would claim a place in a list that is
    // empty. All three flags go at once because an object can be in more than one list.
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
    // The mark is a position in the list, not a time. A refresh shortens the list, so an older
    // mark may then lie beyond its end.
    return d->loadedList.size();
}

void ObjectContext::refreshObjectsLoadedSince(std::size_t mark)
{
    // Objects that keep their values stay in the list for a later refresh.
    std::vector<ManagedObject *> &loaded = d->loadedList;
    // Capped at the list's length, since otherwise the unsigned differences in the reserve calls
    // would wrap around. From here on it is the place where the next object that stays is written.
    size_t kept = std::min(mark, loaded.size());
    // The values came from the store's rows: it lets them go with the lists (perhaps on the thread
    // that read them; freeing them was much of a refresh).
    std::vector<std::vector<QVariant>> values;
    values.reserve(loaded.size() - kept);
    auto lists = std::make_shared<std::vector<std::vector<ManagedObject::List>>>();
    lists->reserve(loaded.size() - kept);
    // Compacts the list in place. With A, B, C, D, a mark of 1 and unsaved changes in C, A is not
    // touched, B and D become faults, C moves to index 1 and the list ends with two entries.
    for (size_t i = kept; i < loaded.size(); ++i) {
        ManagedObject *object = loaded[i];
        const quint32 flags = object->m_flags;
        // Values without a row, or edited since, could not be read back from the store. Deleted
        // objects and those whose change is not yet announced keep theirs too.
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
        // Keeps the count per entity in step with the loaded list. The entity numbered 1 has the
        // counter at index 0.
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
    // One entry per table in table order, which is how forgetSavedFaultsAfter matches marks to
    // tables.
    std::vector<qint64> marks;
    marks.reserve(d->tables.size());
    for (const ObjectContextPrivate::Table &table : d->tables)
        marks.push_back(table.maxKey);
    return marks;
}

int ObjectContext::forgetSavedFaultsAfter(const std::vector<qint64> &marks)
{
    // An object with values may point to any other, and a waiting list change names its members.
    if (!d->loadedList.empty() || !d->listDeltas.isEmpty() || !d->partLinks.empty() ||
        !d->pendingList.empty() || !d->insertedList.empty() || !d->updatedList.empty() ||
        !d->deletedList.empty())
        return 0;
    // Any of these flags ties something to the object: state its row lacks, a place in a list, or
    // an observer table keyed by its pointer. Freeing it would lose the one or leave the other
    // dangling.
    constexpr quint32 kept = ManagedObject::Deleted | ManagedObject::Dirty | ManagedObject::InInsertedList |
                             ManagedObject::InUpdatedList | ManagedObject::InDeletedList |
                             ManagedObject::InPendingList | ManagedObject::Observed |
                             ManagedObject::InAccessor | ManagedObject::InLoadedList;
    int forgotten = 0;
    // Answers whether the key stays a candidate for the next call.
    const auto consider = [&](std::unique_ptr<ManagedObject> &held) {
        const ManagedObject *object = held.get();
        if (!object)
            return false;
        // Only a saved fault can go, since its row can bring it back. Any other object may have
        // become one by the next call, so its key stays listed.
        if (!(object->m_flags & ManagedObject::Fault) || !(object->m_flags & ManagedObject::Persisted) ||
            (object->m_flags & kept))
            return true;
        // Either way the holder ends up empty, so the identity map no longer finds the object.
        // Moving it to the forgotten list merely keeps its memory allocated.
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
            candidates.clear(); // a later call that covers the table looks at all its keys
            continue;
        }
        ObjectContextPrivate::Table &table = d->tables[t];
        // Keys up to and including the mark are spared: a mark of 40 starts at 41. Valid keys
        // begin at 1, so a lower start is raised to that.
        const qint64 first = std::max<qint64>(marks[t] + 1, 1);
        // The listed candidates suffice only when the mark has not dropped since the last call.
        // After a mark of 100, one of 250 can use the list, but one of 50 needs the full walk, as
        // keys 51 to 100 were not considered before.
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
        // consider empties a holder but leaves its entry in place, because the walk over the table
        // is still running then. The empty entries are removed here, after it.
        std::erase_if(table.sparse, [](const auto &entry) { return !entry.second; });
    }
    d->forgetMarks = marks;
    d->tracksForgetCandidates = true;
    d->registeredCount -= forgotten;
    // What is remembered of whole fetches no longer holds once objects have left the identity map.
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
    // Keys run from 1 to the maxKey of the root's table. A higher one was not given out, so no
    // fault is made that would stand for a row that does not exist.
    if (!entity || primaryKey <= 0 || primaryKey > d->tables[size_t(entity->rootIndex())].maxKey)
        return nullptr;
    // The entity must match exactly, whereas objectForURIString also accepts an object of an
    // entity below the named one.
    if (ManagedObject *existing = d->registered(entity->rootIndex(), primaryKey))
        return existing->m_entity == entity ? existing : nullptr;
    if (!d->store)
        return nullptr;
    return d->objectFor(entity, primaryKey);
}

ManagedObject *ObjectContext::objectWithID(const ObjectID &id)
{
    if (!id.isValid() || id.storeIdentifier().compare(storeIdentifier(), Qt::CaseInsensitive) != 0)
        return nullptr;
    const EntityDescription *entity = d->model->entity(id.entity()->name());
    // Compares the descriptions by address, so an ID made with another model's entity is refused
    // even if the name is the same.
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
    // A failed read, a missing row, a row without a known entity and one of an unrelated entity
    // all give the same nullptr; the read error is not passed on.
    if (!row || !row->has_value() || !(*row)->entity || !(*row)->entity->isKindOf(entity))
        return nullptr;
    // Uses the entity found in the row, not the one in the URI: a URI naming a parent entity
    // yields an object of the actual entity below it.
    ManagedObject *object = d->objectFor((*row)->entity, parts->primaryKey);
    // The row is already at hand, so the fault is filled from it without a second read. The awake
    // call follows so that it sees the values.
    if (object->isFault()) {
        d->fill(object, **row);
        object->awakeFromFetch();
    }
    return object;
}

ObjectContext::Token ObjectContext::addChangeObserver(ChangeHandler handler)
{
    // The counter is shared with addObserver, so a token given to the wrong one of the two remove
    // functions matches nothing there.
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
    // 0 tells the caller that nothing was registered.
    if (!object || object->m_context != this)
        return 0;
    const Token token = d->nextToken++;
    // Two tables are kept in step: by object, to find its handlers, and by token, so that
    // removeObserver gets to the object without a search. The Observed flag keeps
    // forgetSavedFaultsAfter from freeing an object whose pointer is a key here.
    d->keyObservers[object].push_back({token, key, std::move(handler)});
    d->keyObserverOwners.insert(token, object);
    object->m_flags |= ManagedObject::Observed;
    return token;
}

void ObjectContext::removeObserver(Token token)
{
    // take removes the entry and answers nullptr for an unknown token, so removing twice or
    // passing the 0 of a failed addObserver does nothing.
    ManagedObject *object = d->keyObserverOwners.take(token);
    if (!object)
        return;
    auto it = d->keyObservers.find(object);
    if (it == d->keyObservers.end())
        return;
    auto &list = it.value();
    list.erase(std::remove_if(list.begin(), list.end(), [token](const auto &o) { return o.token == token; }),
               list.end());
    // The flag goes only with the object's last observer; from then on the object may be forgotten
    // again.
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
    // Announces the changes made so far before the undo manager runs its actions, so the two do
    // not mix in one notification. Capturing this is sound because the context owns the manager.
    if (d->undo)
        d->undo->setWillRunHandler([this] { processPendingChanges(); });
}
