#pragma once
// Inside of ObjectContext, shared with ManagedObject: the identity map, the change lists, the raw
// slot operations that record undo, and relationship maintenance. Not for other code.

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FetchRequest;

// The order of a context's sorted lists and of rows read by keys.
inline bool byPrimaryKey(const ManagedObject *a, const ManagedObject *b)
{
    return a->primaryKey() < b->primaryKey();
}

class ObjectContextPrivate {
public:
    ObjectContextPrivate(ObjectContext *q, std::shared_ptr<const ObjectModel> model);
    ~ObjectContextPrivate();

    // Identity map.
    ManagedObject *registered(int rootIndex, qint64 primaryKey) const;
    // Logs a failed read, and tells of the store's damage the first time it shows.
    void readFailed(const QString &error);
    void tellDamage();
    // The damage the store found in its file (SQLite stores only); nullopt while there is none.
    std::optional<QString> storeDamage() const;
    bool toldDamage = false;
    // Whether a row of the key can exist in the entity's table (1 up to the table's highest key).
    bool holdsKey(const EntityDescription *entity, qint64 primaryKey) const;
    // The registered object or a new fault of entity.
    ManagedObject *objectFor(const EntityDescription *entity, qint64 primaryKey);
    const EntityDescription *entityForReference(const EntityDescription *destination, int entityNumber) const;
    std::unique_ptr<ManagedObject> instantiate(const EntityDescription *entity) const;
    std::unique_ptr<ManagedObject> instantiateForInsert(const EntityDescription *entity);
    // By entity number: the registered factory (nullptr for none) once looked up, for the class
    // registrations of insertFactoryGeneration.
    std::vector<std::optional<const ManagedObject::Factory *>> insertFactories;
    int insertFactoryGeneration = -1;
    ManagedObject *adopt(std::unique_ptr<ManagedObject> object, qint64 primaryKey);

    // Loading.
    void fulfill(ManagedObject *object);
    void fill(ManagedObject *object, StoreRow &row);
    // A row of a partial read: its object, filled if it was a fault, joins `found` unless deleted.
    // Nothing for a row whose key is registered under another entity.
    ManagedObject *takeRow(StoreRow &row, std::vector<ManagedObject *> &found);
    void loadList(ManagedObject *object, int slot);
    QVariant toValue(const RelationshipDescription *relationship, const QVariant &stored);
    // The members a fetch found for one to-many relationship, by owner key: all the members of the
    // owners with keys in ranges (every owner for none).
    struct ListLinks {
        const RelationshipDescription *relationship = nullptr;
        std::vector<std::pair<qint64, ManagedObject *>> pairs;
        std::vector<std::pair<qint64, qint64>> ranges;
    };
    // Fills the unloaded lists of the loaded owners that links tell.
    void fillLists(std::vector<ListLinks> &links);
    void fillListsInRanges(ListLinks &link);
    // The owner's list as link tells it, at the first of link's pairs not below the owner's key.
    void fillList(ManagedObject *owner, const ListLinks &link, size_t &at);
    // Between ObjectContext::beginReadingPart and endReadingPart: the links of the reads pointing
    // into key ranges, for one fillLists at the end.
    int partDepth = 0;
    std::vector<ListLinks> partLinks;
    // Reads the rows of entity in the runs of keys, by primary key (toOne nullptr) or through toOne,
    // taking those whose key (or pointee) is wanted (all for nullptr; sorted): loaded into found,
    // or with listsOnly left as they are; their pairs join links (when given).
    Result<void> readRuns(const EntityDescription *entity, const RelationshipDescription *toOne,
                          const std::vector<std::pair<qint64, qint64>> &runs,
                          const std::vector<qint64> *wanted, bool listsOnly, ListLinks *links,
                          std::vector<ManagedObject *> &found);
    // The objects of the entity in the runs (and wanted), the unsaved ones too.
    Result<QList<ManagedObject *>> fetchObjects(const EntityDescription *entity,
                                                const std::vector<std::pair<qint64, qint64>> &runs,
                                                const std::vector<qint64> *wanted);
    // The objects pointing into the runs (and wanted) through toOne, filling the lists of the loaded
    // owners in owners: the part's, when one is read, else at once.
    Result<QList<ManagedObject *>> fetchPointingInto(const RelationshipDescription *toOne,
                                                     const std::vector<std::pair<qint64, qint64>> &runs,
                                                     const std::vector<std::pair<qint64, qint64>> &owners,
                                                     const std::vector<qint64> *wanted, bool listsOnly);
    // A fetch whose whole-entity links join links, for fillLists once the caller is done.
    Result<QList<ManagedObject *>> fetch(const FetchRequest &request, std::vector<ListLinks> &links);

    // What the last whole fetch of an entity (its sub-entities included) found in the store: the
    // objects of its rows, in key order, all loaded then, kept in step by each save. While the
    // store's outside change mark stays and none of them turned back into a fault, they are the
    // rows a new whole fetch would read, so it answers from them without reading any.
    struct WholeFetch {
        const EntityDescription *entity = nullptr;
        std::vector<ManagedObject *> rows; // by primary key; the deleted and changed ones too
        qint64 outsideMark = 0;
    };
    std::vector<WholeFetch> wholeFetches;
    // The objects of the entity's rows as a whole fetch would read them, when every one is loaded
    // and known without reading its row: from the last whole fetch, or from the stored keys alone
    // (SQLite) when the context has loaded every object of them. Empty when rows must be read.
    Result<std::optional<std::vector<ManagedObject *>>> loadedRows(const EntityDescription *entity,
                                                                   qint64 outsideMark);
    void rememberWholeFetch(const EntityDescription *entity, std::vector<ManagedObject *> rows,
                            qint64 outsideMark);
    void keepWholeFetchesAfterSave(const StoreChanges &changes);

    // Unsaved changes to a to-many list that is not loaded, kept instead of loading it (a fault
    // stays a fault): only for lists that are the inverse of a to-one, whose content the store
    // derives from the members' rows. Loading the list applies them; a save makes them moot.
    struct ListDelta {
        std::vector<ManagedObject *> added;   // by primary key
        std::vector<ManagedObject *> removed; // by primary key
    };
    bool defersList(const ManagedObject *object, int slot) const;
    void applyListDelta(ManagedObject *object, int slot, std::vector<ManagedObject *> &members);
    QHash<std::pair<ManagedObject *, int>, ListDelta> listDeltas;

    // Raw changes: mark the object changed and record their reverse for undo; no key notification.
    void rawSetValue(ManagedObject *object, int slot, const QVariant &value);
    void rawListInsert(ManagedObject *object, int slot, ManagedObject *member);
    void rawListErase(ManagedObject *object, int slot, ManagedObject *member);
    void rawSetDeleted(ManagedObject *object, bool deleted);
    void markChanged(ManagedObject *object);
    void markDirtyForSave(ManagedObject *object);
    void registerUndo(std::function<void()> action);
    void scheduleProcessing();

    // Relationship changes with inverse maintenance and key notifications.
    void setToOne(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *target);
    void setToMany(ManagedObject *object, const RelationshipDescription *relationship,
                   std::vector<ManagedObject *> members);
    void addToMany(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *member);
    void removeFromMany(ManagedObject *object, const RelationshipDescription *relationship,
                        ManagedObject *member);

    // Key observation.
    void notifyObservers(ManagedObject *object, const QString &key);
    const QStringList &dependentKeys(const EntityDescription *entity, const QString &key);

    static bool flag(const ManagedObject *object, quint32 bit) { return object->m_flags & bit; }

    ObjectContext *q;
    std::shared_ptr<const ObjectModel> model;
    std::unique_ptr<PersistentStore> store;
    QString ownIdentifier;
    std::unique_ptr<UndoManager> undo;

    // The identity map of one root entity. Keys are dense in documents we write, so most objects
    // sit in a vector by key; a key far beyond the others (a file of another program, or a damaged
    // one) goes into the ordered side map, so memory follows the number of objects, never the
    // largest key.
    struct Table {
        std::vector<std::unique_ptr<ManagedObject>> objects;     // by primary key, below `objects.size()`
        std::map<qint64, std::unique_ptr<ManagedObject>> sparse; // keys at or above `objects.size()`
        qint64 maxKey = 0;
        // Objects ever placed in the table, forgotten ones included: a long import that forgets
        // what it saved holds few objects at a time, yet its keys run on without gaps.
        qint64 adopted = 0;

        ManagedObject *find(qint64 primaryKey) const;
        // The holder of the key's object, made empty where there is none yet; the vector grows
        // only while the key stays near the number of objects the context holds or the table
        // was ever given.
        std::unique_ptr<ManagedObject> &holder(qint64 primaryKey, qint64 objectsHeld);
        // Calls visit(key, holder) for every held key from `first` on, in ascending order.
        template <typename Visit> void forEachFrom(qint64 first, Visit &&visit)
        {
            for (qint64 key = std::max<qint64>(first, 0); key < qint64(objects.size()); ++key)
                visit(key, objects[size_t(key)]);
            for (auto at = sparse.lower_bound(first); at != sparse.end(); ++at)
                visit(at->first, at->second);
        }
    };
    std::vector<Table> tables;
    int registeredCount = 0;
    // What forgetSavedFaultsAfter took out of the tables, kept (marked Forgotten) while
    // keepForgotten is set.
#ifdef QT_NO_DEBUG
    bool keepForgotten = false;
#else
    bool keepForgotten = true;
#endif
    std::vector<std::unique_ptr<ManagedObject>> forgotten;
    // From the first forgetSavedFaultsAfter on: by table, the keys registered since the last call
    // and those it kept above its marks (forgetMarks), so that the next call with marks no lower
    // looks at these alone instead of at every key above the marks (an import calls it per batch).
    bool tracksForgetCandidates = false;
    std::vector<std::vector<qint64>> forgetCandidates;
    std::vector<qint64> forgetMarks;

    std::vector<ManagedObject *> insertedList;
    std::vector<ManagedObject *> updatedList;
    std::vector<ManagedObject *> deletedList;
    std::vector<ManagedObject *> pendingList;
    std::vector<ManagedObject *> sparePendingList; // empty; see processPendingChanges
    // Every object that holds values (is no fault), so that a refresh visits those alone: an import
    // saving as it goes refreshes after each batch, and most of a large context is faults by then.
    std::vector<ManagedObject *> loadedList;
    std::vector<qint64> loadedOfEntity; // of loadedList, by entity number - 1
    void noteLoaded(ManagedObject *object);
    // By entity number - 1: the properties a save requires a value for (attributes and to-ones
    // that are not optional), once looked up.
    std::vector<std::optional<std::vector<const PropertyDescription *>>> requiredProperties;
    const std::vector<const PropertyDescription *> &requiredPropertiesOf(const EntityDescription *entity);
    bool processingScheduled = false;
    bool processing = false;

    ObjectContext::Token nextToken = 1;
    std::vector<std::pair<ObjectContext::Token, ObjectContext::ChangeHandler>> changeObservers;
    struct KeyObserver {
        ObjectContext::Token token;
        QString key;
        ObjectContext::KeyHandler handler;
    };
    QHash<ManagedObject *, std::vector<KeyObserver>> keyObservers;
    QHash<ObjectContext::Token, ManagedObject *> keyObserverOwners;

    struct DependencyCache {
        int generation = -1;
        QHash<QString, QStringList> direct; // key -> keys that depend on it directly
        QHash<QString, QStringList> transitive;
    };
    QHash<const EntityDescription *, DependencyCache> dependencies;
};
