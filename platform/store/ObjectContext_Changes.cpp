/*
 * Applies changes to managed objects in memory and passes word of them on. The relationship
 * setters work out which ends are affected, then make each single change through the raw
 * operations, which load or defer the data, set the dirty flags and queue the object for pending
 * processing. While undo registration is on, each raw change also registers its own reverse, so
 * one relationship change may leave several undo actions. Setters send their change notices only
 * after both ends are updated, and observers are then called for the changed key and for the keys
 * derived from it. Flags on the object mirror its membership in the context's lists, so a flag and
 * its list must change together.
 */
#include "platform/store/ObjectContext.h"

#include "platform/store/ClassRegistry.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// Gives the bit of m_dirtyLists that marks a list slot as changed. Slot 3 gives 8; slot 31 and
// everything above share the top bit, because shifting a 32-bit value by 32 or more is undefined.
// The top bit therefore says only that some list from slot 31 on has changed, not which one.
quint32 listBit(int slot)
{
    return 1u << std::min(slot, 31);
}

// Inserts into (or erases from) a list sorted by key; false when nothing changed.
bool insertSorted(std::vector<ManagedObject *> &members, ManagedObject *member)
{
    // New objects come with ever larger keys: appending needs no search through members that are
    // likely out of the cache.
    if (members.empty() || byPrimaryKey(members.back(), member)) {
        // The smallest heap block holds three members as well as one: most lists stay that short.
        if (members.capacity() == 0)
            members.reserve(3);
        members.push_back(member);
        return true;
    }
    const auto at = std::lower_bound(members.begin(), members.end(), member, byPrimaryKey);
    // lower_bound finds the first member whose key is not below the new one; finding the same
    // object there means it is already listed, so a list never gets it twice.
    if (at != members.end() && *at == member)
        return false;
    members.insert(at, member);
    return true;
}

// Relies on the same key order as insertion. False means the member was not in the list, which
// callers use to skip marking and undo.
bool eraseSorted(std::vector<ManagedObject *> &members, ManagedObject *member)
{
    const auto at = std::lower_bound(members.begin(), members.end(), member, byPrimaryKey);
    if (at == members.end() || *at != member)
        return false;
    members.erase(at);
    return true;
}

} // namespace

// Changes to objects: what a save writes, what undo takes back, and who hears of them.

void ObjectContextPrivate::keepWholeFetchesAfterSave(const StoreChanges &changes)
{
    // Only inserted and deleted objects alter which rows a fetch holds, so updates are not looked
    // at. An object counts for a fetch of its own entity or of an ancestor, and one already in the
    // rows is left alone by insertSorted.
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

// Drops the action when there is no undo manager or registration is off, so callers may call it
// without checking; those that check first do so to save building the closure.
void ObjectContextPrivate::registerUndo(std::function<void()> action)
{
    if (undo && undo->isUndoRegistrationEnabled())
        undo->registerUndo(std::move(action));
}

void ObjectContextPrivate::scheduleProcessing()
{
    // However many changes are made in one turn of the event loop, one timer is pending. The zero
    // timeout runs it after the current code returns to the loop, and tying it to q cancels it if
    // the context is destroyed first.
    if (processingScheduled)
        return;
    processingScheduled = true;
    QTimer::singleShot(0, q, [this] {
        // Cleared before processing, so that a change made by the processing itself can schedule
        // another run instead of being left waiting.
        processingScheduled = false;
        q->processPendingChanges();
    });
}

void ObjectContextPrivate::markDirtyForSave(ManagedObject *object)
{
    // An object without a stored row has nothing to update: its values are written when it is
    // inserted.
    if (!(object->m_flags & ManagedObject::Persisted))
        return;
    object->m_flags |= ManagedObject::Dirty;
    if (!(object->m_flags & ManagedObject::InUpdatedList)) {
        object->m_flags |= ManagedObject::InUpdatedList;
        updatedList.push_back(object);
    }
}

// Marks for two separate consumers: the next save, for persisted objects only, and the pending
// processing, for every object. InPendingList keeps an object changed ten times in a turn from
// being queued ten times.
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
    // Loading comes first: a fault holds no values yet, and the reference taken next must point
    // into the filled vector.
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
        // The reverse goes through rawSetValue again, so it registers its own reverse in turn
        // while registration is on. Changing 5 to 7 records 5; running that action puts 5 back and
        // records 7. It also sends the key notice itself, since raw changes send none.
        registerUndo([this, object, slot, old = std::move(*old)] {
            rawSetValue(object, slot, old);
            object->didChangeValueForKey(object->m_entity->valueSlotProperty(slot)->name());
        });
    }
}

// Adds one member to one side of a relationship; the other side is the caller's task. An insert
// that changes nothing returns before any marking or undo, otherwise undoing it would remove a
// member that was there before.
void ObjectContextPrivate::rawListInsert(ManagedObject *object, int slot, ManagedObject *member)
{
    if (defersList(object, slot)) {
        ListDelta &delta = listDeltas[{object, slot}];
        // The delta holds net changes, so a member is never in both lists. If it is waiting in
        // removed, taking it out of there is the whole insert and added stays untouched; only
        // otherwise does it join added.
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

// The mirror of rawListInsert, each being the other's undo action. In a deferred list, erasing a
// member that was only waiting in added cancels that addition; any other member is noted in
// removed without checking that the unloaded list really holds it.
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

// Sets or clears the deleted state, with the list entries and pending marks that go with it.
// Restoring an object does not take it out of deletedList, nor does deleting take it out of
// insertedList, so being in such a list does not prove the state: the Deleted flag does.
void ObjectContextPrivate::rawSetDeleted(ManagedObject *object, bool deleted)
{
    if (bool(object->m_flags & ManagedObject::Deleted) == deleted)
        return;
    auto &flags = object->m_flags;
    if (deleted) {
        flags |= ManagedObject::Deleted;
        // Only an object with a stored row needs a delete in the store; a new one just gets the
        // flag.
        if ((flags & ManagedObject::Persisted) && !(flags & ManagedObject::InDeletedList)) {
            flags |= ManagedObject::InDeletedList;
            deletedList.push_back(object);
        }
        if (flags & ManagedObject::PendingInserted)
            flags &= ~ManagedObject::PendingInserted; // came and went within one turn
        else
            flags |= ManagedObject::PendingDeleted;
    } else {
        flags &= ~ManagedObject::Deleted;
        // Without a stored row the restored object has to be inserted again, so it joins
        // insertedList unless it is still there.
        if (!(flags & ManagedObject::Persisted) && !(flags & ManagedObject::InInsertedList)) {
            flags |= ManagedObject::InInsertedList;
            insertedList.push_back(object);
        }
        // Deleted and restored within one turn cancels out as well, leaving neither pending mark
        // set. The object still stays queued in pendingList.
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

// Points object at target, or at nothing for nullptr, and keeps the inverse side in step. With a
// to-many inverse, the old owner's list loses object and the new one's gains it. With a
// one-to-one, say A-B and C-D, pointing A at D clears B's and C's pointers and then joins A and D.
void ObjectContextPrivate::setToOne(ManagedObject *object, const RelationshipDescription *relationship,
                                    ManagedObject *target)
{
    object->fire();
    const int slot = relationship->slot();
    ManagedObject *old =
        static_cast<ManagedObject *>(KeyValueCoding::fromVariant(object->m_values[size_t(slot)]));
    // Setting the same target again ends here, with no notices, undo or dirty marks.
    if (old == target)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    ManagedObject *displaced = nullptr; // the object that pointed at target through a one-to-one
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
                // Whoever held target until now must be read before target's pointer is
                // overwritten below. If that is object itself, there is nobody to clear or notify.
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
    // All raw changes are done by now, so a handler called from here on finds both ends agreeing.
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
    // The list is loaded even where a change could be deferred, since only the full list can tell
    // whether the member is already in it.
    loadList(object, relationship->slot());
    const auto &members = object->m_lists[size_t(relationship->slot())].members;
    const auto at = std::lower_bound(members.begin(), members.end(), member, byPrimaryKey);
    if (at != members.end() && *at == member)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    if (inverse && !inverse->isToMany()) {
        // The member's to-one does the whole change, its old owner included.
        setToOne(member, inverse, object);
        return;
    }
    // Reached for a relationship without an inverse or with a to-many one; in the latter case both
    // lists need the entry.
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
    const auto at = std::lower_bound(members.begin(), members.end(), member, byPrimaryKey);
    if (at == members.end() || *at != member)
        return;
    const RelationshipDescription *inverse = relationship->inverse();
    if (inverse && !inverse->isToMany()) {
        // Clearing the member's to-one also erases it from this object's list, so nothing is left
        // to do here.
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

// Makes the list equal to members by applying only the difference. With 1, 2, 3 listed and 2, 3, 4
// wanted, 1 is removed and 4 added, while 2 and 3 get no change, notice or undo action. Members
// may come in any order but must not be null, as sorting reads their keys. A repeated member does
// no harm: addToMany returns when it finds it already listed.
void ObjectContextPrivate::setToMany(ManagedObject *object, const RelationshipDescription *relationship,
                                     std::vector<ManagedObject *> members)
{
    loadList(object, relationship->slot());
    std::sort(members.begin(), members.end(), byPrimaryKey);
    // A copy, because the removals and additions below change the list itself.
    const std::vector<ManagedObject *> current = object->m_lists[size_t(relationship->slot())].members;
    std::vector<ManagedObject *> removed, added;
    std::set_difference(current.begin(), current.end(), members.begin(), members.end(),
                        std::back_inserter(removed), byPrimaryKey);
    std::set_difference(members.begin(), members.end(), current.begin(), current.end(),
                        std::back_inserter(added), byPrimaryKey);
    for (ManagedObject *member : removed)
        removeFromMany(object, relationship, member);
    for (ManagedObject *member : added)
        addToMany(object, relationship, member);
}

// Returns the keys whose values derive from key, directly or through other derived keys, without
// key itself. Results are cached per entity until the registrations change. The reference points
// into that cache and a later call may move or drop it, so copy the list before calling again.
const QStringList &ObjectContextPrivate::dependentKeys(const EntityDescription *entity, const QString &key)
{
    DependencyCache &cache = dependencies[entity];
    if (cache.generation != registeredDependencyGeneration()) {
        cache = DependencyCache{};
        cache.generation = registeredDependencyGeneration();
        QSet<QString> classes;
        for (const EntityDescription *e = entity; e; e = e->parent()) {
            // Several entities in the chain may share one class, whose registrations need reading
            // only once.
            if (e->className().isEmpty() || classes.contains(e->className()))
                continue;
            classes.insert(e->className());
            if (const auto *registrations = registeredDependencies(e->className())) {
                for (const auto &[derived, affecting] : *registrations) {
                    for (const QString &base : affecting) {
                        // Registrations go from a derived key to the keys it depends on; the cache
                        // turns this round, so that a changed key leads straight to its
                        // dependents.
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
    // Walks the dependents breadth first. If b depends on a and c on b, key a gives b, then c.
    // Skipping the start key and keys already found ends the walk even when dependencies form a
    // circle.
    while (!queue.isEmpty()) {
        const QString next = queue.takeFirst();
        if (next == key || result.contains(next))
            continue;
        result.append(next);
        queue.append(cache.direct.value(next));
    }
    return cache.transitive.insert(key, result).value();
}

// Calls the handlers that watch key or a key derived from it. A handler for a derived key is given
// that derived key, not the one that was set.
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
        // Looked up afresh for each call, since an earlier handler may have changed the observers.
        // One removed meanwhile is not called, one added meanwhile waits for the next change, and
        // when the object has no entry left the rest is dropped.
        const auto current = keyObservers.constFind(object);
        if (current == keyObservers.constEnd())
            return;
        for (const KeyObserver &observer : current.value()) {
            if (observer.token == token) {
                // Copied so that the function stays alive while it runs, even if it removes its
                // own observer.
                const ObjectContext::KeyHandler handler = observer.handler;
                handler(object, changed);
                // The handler may have altered the vector being looped over, so the loop must not
                // go on after the call.
                break;
            }
        }
    }
}
