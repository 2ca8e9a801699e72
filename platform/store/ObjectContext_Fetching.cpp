/*
 * Answers fetch and count requests by merging what the store holds with the context's unsaved
 * inserts, updates and deletes. The two public fetch entry points share one private fetch, which
 * matches rows or already loaded objects, then adds changed objects judged on their current
 * values, sorts and cuts to the limit. While it reads a whole entity it also gathers
 * owner-to-member links, and the caller turns these into filled to-many lists once fetching has
 * succeeded. Counting stays in the store where pending changes can be added up separately, and
 * otherwise falls back to a real fetch.
 */
#include "platform/store/ObjectContext.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"

#include <algorithm>

Result<QList<ManagedObject *>> ObjectContext::executeFetchRequest(const FetchRequest &request)
{
    std::vector<ObjectContextPrivate::ListLinks> links;
    Result<QList<ManagedObject *>> result = d->fetch(request, links);
    // Lists are filled only after a successful fetch. A failed one may have gathered links from
    // part of the rows, and fillLists would mark those partial lists as loaded.
    if (result)
        d->fillLists(links);
    else
        d->tellDamage();
    return result;
}

// Runs the requests in order and stops at the first error, dropping the results so far. Objects
// already read stay loaded in the context, but their lists remain unloaded and are queried when
// asked for.
Result<QList<QList<ManagedObject *>>> ObjectContext::executeFetchRequests(const QList<FetchRequest> &requests)
{
    // Shared by the whole batch, so that fillLists walks the owners once at the end, and a
    // relationship gathered by one fetch is not gathered again by the next.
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

// Appends to links but fills no list itself: the caller must pass them to fillLists after success.
// Links cover every row read, even where the fetch limit later shortens the result.
Result<QList<ManagedObject *>> ObjectContextPrivate::fetch(const FetchRequest &request,
                                                           std::vector<ListLinks> &links)
{
    ObjectContextPrivate *const d = this; // the fetch reads as the context's own code
    const EntityDescription *entity = d->model->entity(request.entityName());
    if (!entity)
        return Error{QStringLiteral("The object model “%1” has no entity “%2” to fetch.")
                         .arg(d->model->name(), request.entityName())};
    const std::optional<Predicate> &predicate = request.predicate();
    std::vector<KeyValueCoding *> found;
    bool outOfOrder = false;
    // Without a store only the inserted and updated objects further down can match.
    if (d->store) {
        // Stays empty when there is no predicate, the store does not evaluate SQL or the predicate
        // has no SQL form. In the latter two cases every row is read and the predicate is
        // evaluated on the object.
        std::optional<SqlWhere> where;
        if (predicate && d->store->evaluatesSql()) {
            where = predicate->toSql(
                [d, entity](const QString &keyPath) { return d->store->columnForKeyPath(entity, keyPath); });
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
        std::vector<std::optional<std::vector<std::pair<int, size_t>>>> linksOfEntity(
            d->model->entities().size());
        // Entries are made before any row is seen, so a relationship without a single pair still
        // reaches fillLists, which then marks its owners' lists as loaded and empty. The isKindOf
        // test leaves out to-ones declared on an ancestor: rows of sibling entities may point into
        // the same lists, and this fetch does not read them.
        if (wholeEntity) {
            for (const RelationshipDescription *relationship : entity->relationships()) {
                const RelationshipDescription *inverse = relationship->inverse();
                if (!relationship->isToMany() && inverse && inverse->isToMany() &&
                    relationship->entity()->isKindOf(entity) && !gatheredBefore(inverse))
                    links.push_back({inverse, {}});
            }
        }
        // The to-ones of an entity that fill lists, once looked up.
        const auto linksOf =
            [&](const EntityDescription *rowEntity) -> const std::vector<std::pair<int, size_t>> & {
            // Entity numbers start at 1, hence the shift. An empty optional means not looked up
            // yet, while an empty vector means the entity fills no list.
            auto &known = linksOfEntity[size_t(rowEntity->number() - 1)];
            if (!known) {
                known.emplace();
                for (const RelationshipDescription *relationship : rowEntity->relationships()) {
                    const RelationshipDescription *inverse = relationship->inverse();
                    if (relationship->isToMany() || !inverse || !inverse->isToMany() ||
                        !relationship->entity()->isKindOf(entity) || gatheredBefore(inverse))
                        continue;
                    auto found =
                        std::find_if(links.begin() + qsizetype(ownLinks), links.end(),
                                     [inverse](const auto &link) { return link.relationship == inverse; });
                    // Reached for a to-one declared on a descendant, which the loop over the
                    // fetched entity's own relationships did not see. Pairs hold an index and not
                    // a pointer because this insert can move the elements of links.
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
            // Each pair is the owner's key and the member. A row with key 7 whose to-one refers to
            // key 3 adds (3, object 7), so object 7 ends up in the list of owner 3.
            for (const auto &[slot, index] : linksOf(rowEntity)) {
                const QVariant &value = values[size_t(slot)];
                if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
                    links[index].pairs.emplace_back(
                        static_cast<const ObjectRef *>(value.constData())->primaryKey, object);
                } else if (const KeyValueCoding *target = KeyValueCoding::fromVariant(value)) {
                    links[index].pairs.emplace_back(target->asManagedObject()->primaryKey(), object);
                }
            }
        };
        std::optional<qint64> outsideMark;
        std::optional<std::vector<ManagedObject *>> loaded;
        if (wholeEntity) {
            // The mark is taken before the rows are read and is remembered with them. A later
            // whole fetch reuses the remembered rows only while the store still reports the same
            // mark.
            const Result<qint64> mark = d->store->outsideChangeMark();
            if (!mark)
                return Error{mark.error()};
            outsideMark = *mark;
            // Holds a value only when the object of every row is already loaded, so the rows need
            // not be read. Empty means they must be.
            Result<std::optional<std::vector<ManagedObject *>>> known = d->loadedRows(entity, *mark);
            if (!known)
                return Error{known.error()};
            loaded = std::move(*known);
        }
        // A loaded object's to-ones are those of its row unless it changed them since: then only
        // its row tells the lists, and the rows are read.
        bool linksFromLoaded = false;
        // When no list depends on these objects, their unsaved changes do not matter here: changed
        // objects are judged separately below, and the loaded ones can still be used.
        if (loaded) {
            for (const EntityDescription *member : entity->selfAndDescendants())
                linksFromLoaded = linksFromLoaded || !linksOf(member).empty();
            if (linksFromLoaded) {
                for (const ManagedObject *object : d->updatedList) {
                    if ((object->m_flags & ManagedObject::ValuesDirty) &&
                        !(object->m_flags & ManagedObject::Deleted) && object->m_entity->isKindOf(entity))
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
                // Remembered rows include objects deleted or changed since, so the filter runs on
                // each use. Changed ones come back through the updated list below.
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
                    collect(row.entity, row.values,
                            object ? object : d->objectFor(row.entity, row.primaryKey));
                if (!object)
                    object = d->objectFor(row.entity, row.primaryKey);
                // The values are laid out for the row's entity and would not fit the slots of an
                // object of another one, so it is neither filled nor returned.
                if (object->m_entity != row.entity) {
                    remember = false;
                    return;
                }
                // Read before fill clears the flag. An object that was already loaded keeps its
                // values, unsaved changes included, and is not awakened again.
                const bool wasFault = object->m_flags & ManagedObject::Fault;
                if (wasFault) {
                    d->fill(object, row);
                    object->awakeFromFetch();
                }
                if (remember)
                    rows.push_back(object);
                if (object->m_flags & (ManagedObject::Deleted | ManagedObject::Dirty))
                    return; // judged on its current values below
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
    // Adds an object with unsaved changes if it matches now, whatever its stored row says. It
    // lands behind the stored rows, so key order has to be restored afterwards.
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
            return byPrimaryKey(static_cast<ManagedObject *>(a), static_cast<ManagedObject *>(b));
        });
    }
    // The limit is applied last because unsaved objects can sort ahead of stored ones. With limit
    // 2, rows 4 and 9 and a changed object 6, found is 4, 9, 6, then 4, 6, 9, and the result is 4,
    // 6. Zero or less means no limit.
    if (request.fetchLimit() > 0 && found.size() > size_t(request.fetchLimit()))
        found.resize(size_t(request.fetchLimit()));
    QList<ManagedObject *> result;
    result.reserve(qsizetype(found.size()));
    // The downcast holds because only ManagedObject pointers were put into found.
    for (KeyValueCoding *object : found)
        result.append(static_cast<ManagedObject *>(object));
    return result;
}

// Tries the cheapest way first: a plain row count corrected by pending changes, then an SQL count
// with the predicate, and last a full fetch whose result is counted.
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
    // A deleted object that never had a row is not in the stored count and must not be subtracted
    // from it.
    const auto isPersistedDeleted = [](ManagedObject *o) {
        return o->isDeleted() && ObjectContextPrivate::flag(o, ManagedObject::Persisted);
    };
    if (d->store && !request.predicate()) {
        Result<qint64> stored = d->store->count(entity, nullptr);
        if (!stored) {
            d->tellDamage();
            return stored;
        }
        // Updates do not change how many rows there are, so only inserts and deletes count. With
        // 10 rows, 3 inserted and 2 persisted objects deleted the total is 11, and a limit of 5
        // makes it 5.
        qint64 total = *stored + pendingOfKind(d->insertedList, [](ManagedObject *o) {
            return o->isInserted();
        }) - pendingOfKind(d->deletedList, isPersistedDeleted);
        if (request.fetchLimit() > 0)
            total = std::min<qint64>(total, request.fetchLimit());
        return total;
    }
    // SQL sees stored values only. A pending update could change whether its row matches, and a
    // pending delete could still be counted, so one of either kind for this entity rules this way
    // out.
    if (d->store && d->store->evaluatesSql() &&
        pendingOfKind(d->updatedList, [](ManagedObject *o) { return o->isUpdated(); }) == 0 &&
        pendingOfKind(d->deletedList, isPersistedDeleted) == 0) {
        // The predicate is present here: with a store and no predicate the branch above has
        // already returned.
        const std::optional<SqlWhere> where = request.predicate()->toSql(
            [this, entity](const QString &keyPath) { return d->store->columnForKeyPath(entity, keyPath); });
        if (where) {
            Result<qint64> stored = d->store->count(entity, &*where);
            if (!stored)
                return stored;
            qint64 total = *stored;
            // Inserted objects have no row for SQL to count, so the predicate is evaluated on them
            // in memory.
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
    // The fetch already merges pending changes, applies the limit and reports store damage, so
    // nothing is corrected here. Unlike the counts above, it loads the objects.
    Result<QList<ManagedObject *>> objects = executeFetchRequest(request);
    if (!objects)
        return Error{objects.error()};
    return qint64(objects->size());
}
