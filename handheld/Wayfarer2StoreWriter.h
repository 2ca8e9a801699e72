#pragma once
// Writes the rows of a new second-generation store straight into its file, without objects: the
// export fills a part's rows, hands the part over, and a thread of this writer inserts it over a
// connection of its own while the export reads the next part. At most two parts wait, so memory
// stays that of a few parts however fast the reading is.
//
// The file must be one the store has just made, saved once and closed (its tables, metadata and
// empty bookkeeping); the rows come as the store's own save would write them: keys counted up per
// table in insertion order, values coerced to their attributes' types, the inverse of a one-to-one
// set with it, and the store's INSERT statements (SqliteStore::insertSql). The file is written
// without a rollback journal or syncs (a half-written file is of no use to anyone: the export
// removes it with its folder), in one transaction. The indexes are kept up row by row on this
// thread, while the export reads: built once after the last row, they would add a scan of the
// whole table per index that nothing runs beside. At the end the keys and row counts are recorded
// as a save records them, and the file goes back to the write-ahead-log mode the store gave it.
//
// Not thread-safe: one thread (the export's) calls every function; the writer thread owns the
// connection alone.

#include "platform/foundation/Result.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class EntityDescription;
class ObjectModel;

class Wayfarer2StoreWriter final {
public:
    // A row: its entity and key; index is where it is in the part being filled, or -1 for a row of
    // an earlier part, which can still be pointed to but no longer changed.
    struct Row {
        const EntityDescription *entity = nullptr;
        qint64 key = 0;
        qsizetype index = -1;
        explicit operator bool() const { return entity != nullptr; }
    };

    // insertSql: the store's INSERT statement of each entity, by entity number - 1; maxKeys: the
    // highest key of each table so far, by root entity index (ObjectContext::primaryKeyMarks). The
    // thread and its connection start at once; a failure to open shows at the first finishPart or
    // at finish.
    Wayfarer2StoreWriter(const QString &path, std::shared_ptr<const ObjectModel> model,
                         std::vector<QString> insertSql, std::vector<qint64> maxKeys);
    // Stops the thread if finish was not called: the file is then left half written.
    ~Wayfarer2StoreWriter();
    Wayfarer2StoreWriter(const Wayfarer2StoreWriter &) = delete;
    Wayfarer2StoreWriter &operator=(const Wayfarer2StoreWriter &) = delete;

    // A new row of the entity in the current part, with its attributes' defaults.
    Result<Row> insert(const QString &entityName);
    // Sets an attribute of a row of the current part, coerced to its type (an invalid value: nil).
    Result<void> setValue(const Row &row, const QString &key, const QVariant &value);
    // Points a to-one of a row of the current part at target; the inverse of a one-to-one is set
    // with it, so its target must be in the current part too.
    Result<void> setToOne(const Row &row, const QString &key, const Row &target);

    // The entity and key of a row of an earlier part.
    Row earlierRow(const EntityDescription *entity, qint64 key) const { return {entity, key, -1}; }

    // Hands the current part to the writer thread, waiting while two parts wait before it; the
    // writer's failure, if it had one.
    Result<void> finishPart();
    // Hands over the last part, waits for every row, the indexes and the bookkeeping, and closes
    // the file: whole, or the failure.
    Result<void> finish();

private:
    struct Part;
    struct Shared;
    Result<void> checkRow(const Row &row) const;

    std::shared_ptr<const ObjectModel> m_model;
    std::unique_ptr<Part> m_part;
    std::vector<qint64> m_maxKeys; // by root entity index
    std::unique_ptr<Shared> m_shared;
};
