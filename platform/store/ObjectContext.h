#pragma once
// The object context: owns the managed objects of one model and its store, tracks their changes,
// undoes them, saves them and fetches. Main thread only.
//
// Objects are kept in an identity map (one object per store row), get their primary key when
// inserted, and stay allocated while the context lives; deleted ones are marked isDeleted. The one
// exception is forgetSavedFaultsAfter, which frees saved faults: a pointer to one of them must not
// be kept across it (see there).
// Changes gather until processPendingChanges (run at the end of each event-loop turn, before a
// save and around undo and redo), which tells the change observers and posts
// objectsDidChangeNotification() on NotificationCenter::defaultCenter() with the context as object
// and the lists under "inserted", "updated" and "deleted" (QVariantList of KeyValueCoding *).
// Failing calls answer a Result with a message and change nothing.

#include "platform/foundation/Result.h"
#include "platform/store/PersistentStore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class EntityDescription;
class FetchRequest;
class ManagedObject;
class ObjectContextPrivate;
class ObjectID;
class ObjectModel;
class RelationshipDescription;
class UndoManager;

class ObjectContext final : public QObject {
    Q_OBJECT
public:
    struct Changes {
        QList<ManagedObject *> inserted;
        QList<ManagedObject *> updated;
        QList<ManagedObject *> deleted;
    };
    using ChangeHandler = std::function<void(const Changes &changes)>;
    using KeyHandler = std::function<void(ManagedObject *object, const QString &key)>;
    using Token = quint64;

    static QString objectsDidChangeNotification(); // "ObjectContextObjectsDidChangeNotification"

    // A context without a store until openStore; with an undo manager (see setUndoManager).
    explicit ObjectContext(std::shared_ptr<const ObjectModel> model, QObject *parent = nullptr);
    ~ObjectContext() override;

    const ObjectModel &model() const;
    const std::shared_ptr<const ObjectModel> &sharedModel() const;

    // Opens or creates the store file; only before the first insert or fetch, once.
    Result<void> openStore(const QString &path, PersistentStore::Type type = PersistentStore::Type::SQLite);
    // nullptr until a store is open.
    PersistentStore *store() const;
    // The UUID in object-ID URIs: the store's, or this context's own while it has none.
    QString storeIdentifier() const;

    // A new object of a concrete entity, with the attribute defaults, after awakeFromInsert.
    Result<ManagedObject *> insertNewObject(const QString &entityName);
    // Deletes the object with the delete rules of its relationships: nullify clears the inverse,
    // cascade deletes the targets too, deny refuses the whole deletion while its target is set.
    Result<void> deleteObject(ManagedObject *object);

    QList<ManagedObject *> insertedObjects() const;
    QList<ManagedObject *> updatedObjects() const;
    QList<ManagedObject *> deletedObjects() const;
    bool hasChanges() const;

    // Sends the change notification for the changes since the last call, if any.
    void processPendingChanges();
    // Writes inserted, updated and deleted objects in one transaction. Fails without a store, for
    // a required value left nil (naming entity and key), or when the file cannot be written; then
    // the file keeps its old content and the changes stay pending.
    Result<void> save();
    // Turns every object without unsaved changes back into a fault, dropping its values; objects
    // with unsaved changes keep them.
    void refreshAllRegisteredObjects();
    // The same for the objects loaded since the mark (taken before them): a long read-only walk
    // (an export) lets what it read go again and leaves what was loaded before it as it was.
    // Pointers stay valid; a refreshed object loads again when touched. After a refresh of every
    // object in between, objects loaded before the mark may be refreshed too.
    std::size_t loadedObjectsMark() const;
    void refreshObjectsLoadedSince(std::size_t mark);
    int registeredObjectCount() const;
    // The highest primary key of each root entity's table so far, for forgetSavedFaultsAfter.
    std::vector<qint64> primaryKeyMarks() const;
    // For a long run that saves and refreshes as it goes (an import): deletes the registered faults
    // with keys above the marks, so that the context holds what one batch needs, not everything the
    // run made. Only when every registered object is a fault (none holds a pointer to another) and
    // no list change waits; observed faults stay. Answers how many went.
    // The objects go out of the identity map and are freed: a pointer to one held across this call
    // dangles, and whoever kept one asks for it again by key (objectWithPrimaryKey), which answers
    // a new fault of the same row. With setKeepsForgottenObjects (on in debug builds) they stay
    // allocated instead, marked, and any use of one's values or relationships stops the program
    // with a message naming the object, so such a pointer cannot be used unnoticed.
    int forgetSavedFaultsAfter(const std::vector<qint64> &marks);
    void setKeepsForgottenObjects(bool keep);
    // The registered object of the entity with the key, or a new fault of it: only for a key taken
    // from an object of exactly that entity, which is not checked against the store.
    ManagedObject *objectWithPrimaryKey(const EntityDescription *entity, qint64 primaryKey);

    // Fails for an unknown entity or a store that cannot be read.
    Result<QList<ManagedObject *>> executeFetchRequest(const FetchRequest &request);
    // Several fetches as one, each answered as executeFetchRequest would in this order. The to-many
    // lists that fetches of whole entities fill from the rows they read are filled once at the
    // end, in one walk over their owners instead of one per fetch: for reading a whole document
    // kind by kind. Fails, having fetched the ones before, when a request fails.
    Result<QList<QList<ManagedObject *>>> executeFetchRequests(const QList<FetchRequest> &requests);
    // Reading a large document a part at a time (each answers in key order and fails for an unknown
    // entity or a store that cannot be read):
    // - every object of the entity, the unregistered ones as new faults, without reading their rows;
    //   unsaved insertions are among them, deletions are not;
    Result<QList<ManagedObject *>> fetchFaults(const QString &entityName);
    // - the objects of the entity with keys in [first, last], loaded;
    Result<QList<ManagedObject *>> fetchObjectsInKeyRange(const EntityDescription *entity, qint64 first,
                                                          qint64 last);
    // - the objects whose stored to-one toOne points to an object with a key in [first, last] (of
    //   its destination's table), loaded. When the to-one's inverse is a to-many, every loaded
    //   owner in the range learns that list as a whole fetch tells it (a list loaded already
    //   stays as it is): the owners are to be loaded first.
    Result<QList<ManagedObject *>> fetchObjectsPointingIntoKeyRange(const RelationshipDescription *toOne,
                                                                    qint64 first, qint64 last);
    // - as the two above for the keys given instead of a range: read by their runs (keyRuns with
    //   widestGap), of whose rows only those of the keys are taken; the lists only of the owners
    //   with the keys are filled. With listsOnly, the members stay as they are (a fault stays one:
    //   only for a to-one whose inverse is a to-many) and none is answered;
    Result<QList<ManagedObject *>> fetchObjectsWithKeys(const EntityDescription *entity,
                                                        std::vector<qint64> keys, qint64 widestGap);
    Result<QList<ManagedObject *>> fetchObjectsPointingIntoKeys(const RelationshipDescription *toOne,
                                                                std::vector<qint64> keys, qint64 widestGap,
                                                                bool listsOnly = false);
    // - between beginReadingPart and endReadingPart (nested, the outermost pair counts), the two above
    //   leave the lists they tell to the end, which fills each owner's lists in one go instead of
    //   once per read; a list asked for in between is read from the store as before, and a save in
    //   between leaves the lists to be read so;
    void beginReadingPart();
    void endReadingPart();
    // - the reads the ones above will be asked for next (see PersistentStore::readAhead): the store
    //   may read their rows meanwhile; their answers stay as they would be without it.
    void readAhead(std::vector<KeyRangeRead> reads);
    // The number of objects executeFetchRequest would answer, counted by the store without loading
    // objects where the request allows.
    Result<qint64> countForFetchRequest(const FetchRequest &request);

    // The object of an ID or ID URI string of this context's store: a registered object, or the
    // object of the stored row when that row is of the named entity (or below it). nullptr for an
    // empty, malformed or foreign URI, an unknown entity, or a key whose row is missing or belongs
    // to another entity.
    ManagedObject *objectWithID(const ObjectID &id);
    ManagedObject *objectForURIString(const QString &uri);

    // Observers of processed changes; the handler must not remove observers of this context.
    Token addChangeObserver(ChangeHandler handler);
    void removeChangeObserver(Token token);
    // Observers of one key of one object (stored or derived), told after each change.
    Token addObserver(ManagedObject *object, const QString &key, KeyHandler handler);
    void removeObserver(Token token);

    // nullptr when undo is off; the context owns it.
    UndoManager *undoManager() const;
    void setUndoManager(std::unique_ptr<UndoManager> undoManager);

private:
    friend class ManagedObject;
    std::unique_ptr<ObjectContextPrivate> d;
};
