#pragma once
// A file that holds the objects of one object model: the SQLite store (SqliteStore) or the binary
// store of our own format (BinaryStore). An ObjectContext owns its store and is its only user; the
// row-level functions below are for the context, not for other code.
//
// Metadata is a property-list dictionary kept in the file: the store's UUID under uuidKey(), its
// type under typeKey(), and whatever callers set ("DataVersion", "nameFormat" …). It can be read
// and written without opening the store.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntityDescription;
class ManagedObject;
class ObjectModel;
class RelationshipDescription;
struct SqlWhere;

// A to-one value as a store row holds it.
struct ObjectRef {
    qint64 primaryKey = 0;
    int entityNumber = 0;
};
Q_DECLARE_METATYPE(ObjectRef)

struct StoreRow {
    qint64 primaryKey = 0;
    const EntityDescription *entity = nullptr;
    qint32 version = 0;
    std::vector<QVariant> values; // by value slot of the entity; a to-one as ObjectRef
};

// One read of rows in key ranges (as fetchRowsInKeyRange answers them) that a store may do ahead.
// Its ranges are the runs of its keys, together with the primary keys of the rows that earlier reads
// of the same plan find and that are of the kind the keys point to (through's destination, or
// entity for a read by primary key); runs split where neighbouring keys lie more than widestGap
// apart (keyRuns).
struct KeyRangeRead {
    const EntityDescription *entity = nullptr;
    const RelationshipDescription *through = nullptr; // nullptr: by primary key
    std::vector<qint64> keys;
    std::vector<size_t> keysOfReads; // indexes of earlier reads of the plan
    qint64 widestGap = 0;
};

// Sorted runs [first, last] of the positive keys, split where two neighbours lie more than
// widestGap apart: a run is read with one range of keys, and a wide gap in one would read many rows
// that nobody asked for.
std::vector<std::pair<qint64, qint64>> keyRuns(std::vector<qint64> keys, qint64 widestGap);
// Sorts keys that mostly come as a few ascending stretches (merged) or in any order.
void sortKeys(std::vector<qint64> &keys);

// What a save writes: the objects themselves are read for their current values.
struct StoreChanges {
    std::vector<ManagedObject *> inserted;
    std::vector<ManagedObject *> updated;
    std::vector<ManagedObject *> deleted;
    std::vector<qint64> maxPrimaryKeys; // per root entity index
};

class PersistentStore {
public:
    enum class Type { SQLite, Binary };

    // Opens the store at path, creating it (with a new UUID) when the file does not exist or is
    // empty. Fails with a message naming the file when it is not a store of this type, is damaged,
    // or was written with another object model.
    static Result<std::unique_ptr<PersistentStore>> open(const QString &path,
                                                         std::shared_ptr<const ObjectModel> model, Type type);

    // The type a file's header tells; empty for a missing or foreign file.
    static std::optional<Type> typeOfFileAtPath(const QString &path);
    // Reads or replaces the metadata of a store file without opening it as a store. Writing keeps
    // the file's UUID and type.
    static Result<QVariantMap> metadataForStoreAtPath(const QString &path);
    static Result<void> setMetadataForStoreAtPath(const QString &path, const QVariantMap &metadata);

    static QString uuidKey(); // "StoreUUID"
    static QString typeKey(); // "StoreType": "SQLite" or "Binary"

    virtual ~PersistentStore();
    PersistentStore(const PersistentStore &) = delete;
    PersistentStore &operator=(const PersistentStore &) = delete;

    virtual Type type() const = 0;
    const QString &path() const { return m_path; }
    const ObjectModel &model() const { return *m_model; }
    QString identifier() const { return m_metadata.value(uuidKey()).toString(); }
    const QVariantMap &metadata() const { return m_metadata; }
    // Reaches the file with the next save; the UUID and type stay.
    void setMetadata(const QVariantMap &metadata);
    bool metadataChanged() const { return m_metadataChanged; }

    // Highest primary key given out per root entity index.
    const std::vector<qint64> &maxPrimaryKeys() const { return m_maxPrimaryKeys; }

    // --- for the object context ---
    // Whether fetchRows and count honour a SQL condition (else they answer every row).
    virtual bool evaluatesSql() const = 0;
    // The column a predicate may compare for a stored attribute of entity; empty for anything else
    // (a derived key, a relationship, a key path) or a store without SQL.
    virtual std::optional<QString> columnForKeyPath(const EntityDescription *entity,
                                                    const QString &keyPath) const;
    // Every row of entity and its sub-entities (matching where, when given and supported).
    virtual Result<void> fetchRows(const EntityDescription *entity, const SqlWhere *where,
                                   const std::function<void(StoreRow &row)> &sink) = 0;
    // The row of one object of the root's table; empty when there is none.
    virtual Result<std::optional<StoreRow>> fetchRow(const EntityDescription *root, qint64 primaryKey) = 0;
    // The members of one to-many relationship of the object with ownerKey, by primary key.
    virtual Result<std::vector<ObjectRef>> fetchList(const RelationshipDescription *relationship,
                                                     qint64 ownerKey) = 0;
    virtual Result<qint64> count(const EntityDescription *entity, const SqlWhere *where) = 0;
    // For reading a large kind a part at a time: the rows of entity and its sub-entities whose
    // primary key (through nullptr) or whose to-one through (of entity or an ancestor) holds a key
    // in [first, last], in no particular order. The base reads every row and keeps those.
    virtual Result<void> fetchRowsInKeyRange(const EntityDescription *entity,
                                             const RelationshipDescription *through, qint64 first,
                                             qint64 last, const std::function<void(StoreRow &row)> &sink);
    // The key and entity of every row of entity and its sub-entities, in key order, without their
    // values. The base reads every row.
    virtual Result<std::vector<ObjectRef>> fetchKeys(const EntityDescription *entity);
    // The reads that fetchRowsInKeyRange will be asked for after those of the plan before, in that
    // order: a store may read their rows ahead on threads of its own and answer a later call from
    // them when one of them covers it. The rows of older plans that were not asked for are
    // dropped; an empty plan drops all. A save drops them too. The base reads nothing ahead.
    virtual void readAhead(std::vector<KeyRangeRead> /*reads*/) {}
    // Values of rows read before that the caller no longer holds, and whatever else the caller lets
    // go with them (more, when it holds the last reference): a store that reads ahead frees them on
    // its reader's thread, which made most of them, between its reads. The base frees them at once.
    virtual void releaseValues(std::vector<std::vector<QVariant>> /*values*/,
                               std::shared_ptr<void> /*more*/ = {})
    {
    }
    // A mark that moves whenever the file's rows were changed other than by this store's own saves
    // (another program or connection wrote to it): objects read earlier stand for the rows only
    // while it stays. Fails as a read does. The base's content cannot change so: always 0.
    virtual Result<qint64> outsideChangeMark() { return qint64(0); }
    // Writes the changes in one step: all or nothing.
    virtual Result<void> save(const StoreChanges &changes) = 0;
    // Around a run of large saves (an import saving as it goes): in between, the store may leave the
    // indexes of the tables those saves fill off and build them once at the end. Reads stay right
    // meanwhile, only slower; a store closed or reopened before the end builds them then. The end
    // may leave the build running (the SQLite store's, on a connection of its own): reads go on
    // meanwhile, the next save and closing wait for it.
    virtual void beginBulkSaves() {}
    virtual Result<void> endBulkSaves() { return success(); }
    // A save of new rows between them may still be on its way into the file when it returns (the
    // SQLite store writes it on a thread of its own); this returns once every save so far is in
    // the file, with the failure of one that could not be written.
    virtual Result<void> finishWrites() { return success(); }

protected:
    PersistentStore(const QString &path, std::shared_ptr<const ObjectModel> model);
    void afterSave(const StoreChanges &changes);
    // The metadata as the file keeps it, a binary property list; fails naming the file for a
    // value a property list cannot hold.
    static Result<QByteArray> encodeMetadata(const QString &path, const QVariantMap &metadata);

    QString m_path;
    std::shared_ptr<const ObjectModel> m_model;
    QVariantMap m_metadata;
    bool m_metadataChanged = false;
    std::vector<qint64> m_maxPrimaryKeys;
};
