// Writing a save: rows encoded apart from their statements (a large save on a worker thread
// while this one writes), bound and stepped in one transaction with the bookkeeping around them.
#include "platform/store/SqliteStorePrivate.h"

#include "platform/store/ManagedObject.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

using namespace sqlitestore;

namespace sqlitestore {

int bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    if (text.isEmpty())
        return sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// Binds a value as the store keeps it; a predicate's arguments come through here too.
int bindVariant(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(statement, index);
    // The kinds the model's attributes hold are read in place, without a conversion.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, *static_cast<const bool *>(value.constData()) ? 1 : 0);
    case QMetaType::Int:
        return sqlite3_bind_int64(statement, index, *static_cast<const int *>(value.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, *static_cast<const qlonglong *>(value.constData()));
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, *static_cast<const double *>(value.constData()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime: {
        const auto &date = *static_cast<const QDateTime *>(value.constData());
        return date.isValid() ? sqlite3_bind_double(statement, index, secondsFromDate(date))
                              : sqlite3_bind_null(statement, index);
    }
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        if (data.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob(statement, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    }
    default:
        return bindText(statement, index, value.toString());
    }
}

} // namespace sqlitestore

void SqliteStore::encodeRow(const Schema &schema, const ManagedObject *object, bool insert, EncodedRows &out,
                            bool localDatesLater)
{
    using Kind = EncodedRows::Kind;
    const EntityDescription *entity = object->m_entity;
    const Schema::Layout &layout = schema.layout(entity);
    int index = 1;
    if (insert) {
        out.integer(index++, object->m_primaryKey);
        out.integer(index++, entity->number());
        out.integer(index++, 1);
    } else {
        out.integer(index++, object->m_version + 1);
    }
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (int slot = 0; slot < entity->valueSlotCount(); ++slot) {
        const QVariant &value = object->m_values[size_t(slot)];
        const int type = value.metaType().id();
        if (type == QMetaType::UnknownType) {
            index += layout.slots[size_t(slot)].entityColumn >= 0 ? 2 : 1; // nil: its columns stay NULL
            continue;
        }
        if (type == QMetaType::QString) {
            // UTF-8 as QString::toUtf8 makes it, without an allocation per text.
            const QString &text = *static_cast<const QString *>(value.constData());
            const size_t offset = out.bytes.size();
            char *start = out.reserve(size_t(encoder.requiredSpace(text.size())));
            qsizetype length = encoder.appendToBuffer(start, text) - start;
            if (encoder.hasError()) {
                // Unpaired surrogates: toUtf8 writes them as '?', the encoder as U+FFFD.
                encoder.resetState();
                const QByteArray utf8 = text.toUtf8();
                std::copy(utf8.begin(), utf8.end(), start);
                length = utf8.size();
            }
            out.bytes.resize(offset + size_t(length));
            out.values.push_back({index++, Kind::Text, length, 0, offset});
            continue;
        }
        if (!entity->valueSlotProperty(slot)->isAttribute()) {
            const auto *target = static_cast<const ManagedObject *>(KeyValueCoding::fromVariant(value));
            if (target)
                out.integer(index, target->m_primaryKey);
            ++index;
            if (layout.slots[size_t(slot)].entityColumn >= 0) {
                if (target)
                    out.integer(index, target->m_entity->number());
                ++index;
            }
            continue;
        }
        // As bindVariant binds them.
        switch (type) {
        case QMetaType::Bool:
            out.integer(index, *static_cast<const bool *>(value.constData()) ? 1 : 0);
            break;
        case QMetaType::Int:
            out.integer(index, *static_cast<const int *>(value.constData()));
            break;
        case QMetaType::LongLong:
            out.integer(index, *static_cast<const qlonglong *>(value.constData()));
            break;
        case QMetaType::Double:
            out.real(index, *static_cast<const double *>(value.constData()));
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            out.integer(index, value.toLongLong());
            break;
        case QMetaType::Float:
            out.real(index, value.toDouble());
            break;
        case QMetaType::QDateTime: {
            const auto &date = *static_cast<const QDateTime *>(value.constData());
            if (!date.isValid())
                break;
            if (localDatesLater && date.timeSpec() == Qt::LocalTime) {
                out.values.push_back({index, Kind::LocalDate, qint64(out.dates.size()), 0, 0});
                out.dates.push_back(date);
            } else {
                out.real(index, secondsFromDate(date));
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray data = value.toByteArray();
            if (data.isEmpty())
                out.values.push_back({index, Kind::EmptyBlob, 0, 0, 0});
            else
                out.bytesOf(index, Kind::Blob, data.constData(), size_t(data.size()));
            break;
        }
        default: {
            const QString text = value.toString();
            if (text.isEmpty())
                out.values.push_back({index, Kind::Text, 0, 0, 0});
            else
                out.bytesOf(index, Kind::Text16, text.utf16(), size_t(text.size()) * 2);
            break;
        }
        }
        ++index;
    }
    if (!insert)
        out.integer(index++, object->m_primaryKey);
    out.rowEnds.push_back(out.values.size());
}

Result<void> SqliteStore::writeRow(const EncodedRows &rows, size_t row, bool insert,
                                   const EntityDescription *entity)
{
    Schema::Layout &layout = m_schema->layouts[size_t(entity->number() - 1)];
    sqlite3_stmt *&cached = insert ? layout.insertStatement : layout.updateStatement;
    if (!cached) {
        Result<sqlite3_stmt *> prepared = statement(insert ? layout.insertSql : layout.updateSql);
        if (!prepared)
            return Error{prepared.error()};
        cached = *prepared;
    }
    sqlite3_stmt *s = cached;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s); // nil values are left unbound: they must read as NULL
    using Kind = EncodedRows::Kind;
    const size_t begin = row == 0 ? 0 : rows.rowEnds[row - 1];
    for (size_t i = begin; i < rows.rowEnds[row]; ++i) {
        const EncodedRows::Value &value = rows.values[i];
        // Texts and blobs stay in rows until the statement is stepped: SQLite neither copies nor
        // converts the UTF-8.
        const char *data = rows.bytes.data() + value.offset;
        switch (value.kind) {
        case Kind::Integer:
            sqlite3_bind_int64(s, value.index, value.integer);
            break;
        case Kind::Real:
            sqlite3_bind_double(s, value.index, value.real);
            break;
        case Kind::Text:
            // An empty text is one, not NULL (which a null pointer would give).
            sqlite3_bind_text(s, value.index, value.integer > 0 ? data : "", int(value.integer),
                              SQLITE_STATIC);
            break;
        case Kind::Text16:
            sqlite3_bind_text16(s, value.index, data, int(value.integer), SQLITE_STATIC);
            break;
        case Kind::Blob:
            sqlite3_bind_blob(s, value.index, data, int(value.integer), SQLITE_STATIC);
            break;
        case Kind::EmptyBlob:
            sqlite3_bind_zeroblob(s, value.index, 0);
            break;
        case Kind::LocalDate:
            sqlite3_bind_double(s, value.index, secondsFromDate(rows.dates[size_t(value.integer)]));
            break;
        }
    }
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
        const Error failure = error(QStringLiteral("cannot be saved"));
        sqlite3_reset(s);
        return failure;
    }
    sqlite3_reset(s); // the next write of s clears its bindings before it binds
    return success();
}

Result<void> SqliteStore::writeObject(ManagedObject *object, bool insert)
{
    m_encodedRows->clear();
    encodeRow(*m_schema, object, insert, *m_encodedRows);
    return writeRow(*m_encodedRows, 0, insert, object->m_entity);
}

namespace {

// The rows of a large save made on a worker thread, chunks ahead of the writer: the writer's time is
// mostly SQLite's, the worker's is reading the objects' values and turning texts into UTF-8. The
// objects are only read while the save runs, by both threads; the worker hands over copies.
class RowPipeline {
public:
    static constexpr size_t chunkRows = encodedChunkRows;
    static constexpr size_t chunks = 3; // one being written, the others being made

    template <typename Encode> RowPipeline(size_t rowCount, Encode encode) : m_rowCount(rowCount)
    {
        m_worker = std::thread([this, encode] {
            for (size_t chunk = 0; chunk * chunkRows < m_rowCount; ++chunk) {
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_stopped || chunk < m_taken + chunks; });
                    if (m_stopped)
                        return;
                }
                encode(chunk * chunkRows, std::min(m_rowCount, (chunk + 1) * chunkRows), chunk % chunks);
                {
                    std::lock_guard lock(m_mutex);
                    m_made = chunk + 1;
                }
                m_changed.notify_all();
            }
        });
    }
    ~RowPipeline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    // Waits until the chunk is made; answers its buffer (encode's third argument).
    size_t take(size_t chunk)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return chunk < m_made; });
        return chunk % chunks;
    }
    // The chunk is written: its buffer may be made again.
    void release(size_t chunk)
    {
        {
            std::lock_guard lock(m_mutex);
            m_taken = chunk + 1;
        }
        m_changed.notify_all();
    }

private:
    const size_t m_rowCount;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_made = 0;  // chunks made
    size_t m_taken = 0; // chunks written
    bool m_stopped = false;
    std::thread m_worker;
};

} // namespace

void SqliteStore::collectJoinRows(const ManagedObject *object, bool clearFirst,
                                  std::vector<JoinRow> &out) const
{
    if (object->m_lists.empty())
        return; // a fault: no list of it is loaded
    for (Schema::Join &join : m_schema->joins) {
        if (!object->m_entity->isKindOf(join.owner->entity()))
            continue;
        const int slot = join.owner->slot();
        const ManagedObject::List &list = object->m_lists[size_t(slot)];
        if (!list.loaded || !(object->m_dirtyLists & (1u << std::min(slot, 31))))
            continue;
        if (clearFirst)
            out.push_back({&join, object->m_primaryKey, 0, true});
        for (const ManagedObject *member : list.members)
            out.push_back({&join, object->m_primaryKey, member->m_primaryKey, false});
    }
}

Result<void> SqliteStore::writeJoinRows(const std::vector<JoinRow> &joinRows)
{
    for (const JoinRow &row : joinRows) {
        Schema::Join &join = *row.join;
        sqlite3_stmt *&cached = row.clear ? join.clearStatement : join.insertStatement;
        if (!cached) {
            Result<sqlite3_stmt *> prepared = statement(row.clear ? join.clearSql : join.insertSql);
            if (!prepared)
                return Error{prepared.error()};
            cached = *prepared;
        }
        sqlite3_bind_int64(cached, 1, row.owner);
        if (!row.clear)
            sqlite3_bind_int64(cached, 2, row.member);
        const Result<void> written = stepOnce(cached);
        if (!written)
            return written;
    }
    return success();
}

Result<void> SqliteStore::writeJoinRows(ManagedObject *object, bool clearFirst)
{
    m_joinRows.clear();
    collectJoinRows(object, clearFirst, m_joinRows);
    return writeJoinRows(m_joinRows);
}

Result<void> SqliteStore::insertObjects(const std::vector<ManagedObject *> &objects,
                                        std::vector<qint64> &rows)
{
    const auto written = [&](ManagedObject *object, const EncodedRows &encoded, size_t row) {
        Result<void> done = writeRow(encoded, row, true, object->m_entity);
        if (done)
            done = writeJoinRows(object, false);
        if (done)
            ++rows[size_t(object->m_entity->number() - 1)];
        return done;
    };
    // A worker thread pays off from a few thousand rows on.
    constexpr size_t pipelineRows = 4096;
    if (objects.size() >= pipelineRows) {
        std::vector<EncodedRows> buffers(RowPipeline::chunks);
        const Schema &schema = *m_schema;
        std::optional<RowPipeline> pipeline;
        try {
            pipeline.emplace(objects.size(), [&](size_t begin, size_t end, size_t buffer) {
                EncodedRows &encoded = buffers[buffer];
                encoded.clear();
                for (size_t i = begin; i < end; ++i)
                    encodeRow(schema, objects[i], true, encoded);
            });
        } catch (const std::system_error &) {
            // No thread to be had: written on this one alone.
        }
        if (pipeline) {
            for (size_t chunk = 0; chunk * RowPipeline::chunkRows < objects.size(); ++chunk) {
                const EncodedRows &encoded = buffers[pipeline->take(chunk)];
                const size_t begin = chunk * RowPipeline::chunkRows;
                for (size_t row = 0; row < encoded.rowEnds.size(); ++row) {
                    const Result<void> done = written(objects[begin + row], encoded, row);
                    if (!done)
                        return done; // the pipeline stops its worker as it goes
                }
                pipeline->release(chunk);
            }
            return success();
        }
    }
    for (ManagedObject *object : objects) {
        m_encodedRows->clear();
        encodeRow(*m_schema, object, true, *m_encodedRows);
        const Result<void> done = written(object, *m_encodedRows, 0);
        if (!done)
            return done;
    }
    return success();
}

Result<void> SqliteStore::save(const StoreChanges &changes)
{
    m_rangeReader.reset(); // its rows are those before the save
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return settled;
    finishIndexBuild(); // the build's transaction would keep this one from starting
    SaveShape shape;
    shape.deleted = changes.deleted;
    shape.maxPrimaryKeys = changes.maxPrimaryKeys;
    shape.writtenMaxPrimaryKeys = m_maxPrimaryKeys;
    shape.insertedEntities.reserve(changes.inserted.size());
    for (const ManagedObject *object : changes.inserted)
        shape.insertedEntities.push_back(object->m_entity);
    shape.updatedRows = changes.updated.size();
    shape.bulk = m_bulkSaves;
    if (m_metadataChanged) {
        const Result<QByteArray> plist = encodeMetadata(m_path, m_metadata);
        if (!plist)
            return Error{plist.error()};
        shape.metadata = *plist;
    }
    // Between bulk saves a smaller batch of new rows goes to the background too: the last one of an
    // import's pass is written while the next pass starts.
    if (m_bulkSaves && changes.deleted.empty() && !changes.inserted.empty() &&
        startBulkWrite(changes, shape)) {
        afterSave(changes);
        return success();
    }
    const Result<void> written = writeChanges(
        shape, [&](std::vector<qint64> &rows) { return insertObjects(changes.inserted, rows); },
        [&]() -> Result<void> {
            for (ManagedObject *object : changes.updated) {
                // An object whose values are as stored (only a list derived from other rows
                // changed) keeps its row as it is, save count included.
                Result<void> done =
                    (object->m_flags & ManagedObject::ValuesDirty) ? writeObject(object, false) : success();
                if (done)
                    done = writeJoinRows(object, true);
                if (!done)
                    return done;
            }
            return success();
        });
    if (!written)
        return written;
    afterSave(changes);
    return success();
}

Result<void>
SqliteStore::writeChanges(const SaveShape &shape,
                          const std::function<Result<void>(std::vector<qint64> &rows)> &insertRows,
                          const std::function<Result<void>()> &updateRows)
{
    if (sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be saved"));
    const auto fail = [this](const Result<void> &result) -> Result<void> {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    };
    // The rows per entity as committed, read inside this transaction before it writes, for every
    // table whose rows change (for all when the bookkeeping table is still to be made).
    const bool createCountTable = !m_hasCountTable;
    std::vector<bool> touched(m_schema->tables.size(), createCountTable);
    for (const EntityDescription *entity : shape.insertedEntities)
        touched[size_t(m_schema->layout(entity).table)] = true;
    for (const ManagedObject *object : shape.deleted)
        touched[size_t(m_schema->layout(object->m_entity).table)] = true;
    for (size_t i = 0; i < touched.size(); ++i) {
        if (touched[i]) {
            const Result<void> loaded = loadCounts(int(i));
            if (!loaded)
                return fail(loaded);
        }
    }
    std::vector<qint64> rows = m_entityRows;
    for (ManagedObject *object : shape.deleted) {
        Schema::Layout &layout = m_schema->layouts[size_t(object->m_entity->number() - 1)];
        if (!layout.deleteStatement) {
            const Schema::Table &table = m_schema->tables[size_t(layout.table)];
            Result<sqlite3_stmt *> remove =
                statement(QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(table.name));
            if (!remove)
                return fail(Error{remove.error()});
            layout.deleteStatement = *remove;
        }
        sqlite3_bind_int64(layout.deleteStatement, 1, object->m_primaryKey);
        const Result<void> removed = stepOnce(layout.deleteStatement);
        if (!removed)
            return fail(removed);
        rows[size_t(object->m_entity->number() - 1)] -= sqlite3_changes(db());
        for (Schema::Join &join : m_schema->joins) {
            for (const auto &[end, column, cached] :
                 {std::tuple{join.owner, join.ownerColumn, &join.unlinkOwnerStatement},
                  std::tuple{join.owner->inverse(), join.memberColumn, &join.unlinkMemberStatement}}) {
                if (!object->m_entity->isKindOf(end->entity()))
                    continue;
                if (!*cached) {
                    Result<sqlite3_stmt *> unlink =
                        statement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(join.table, column));
                    if (!unlink)
                        return fail(Error{unlink.error()});
                    *cached = *unlink;
                }
                sqlite3_bind_int64(*cached, 1, object->m_primaryKey);
                const Result<void> unlinked = stepOnce(*cached);
                if (!unlinked)
                    return fail(unlinked);
            }
        }
    }
    // A save that more than doubles a table (the first save of an import) builds its indexes
    // afresh after the rows instead of updating them row by row: about half the work, same result.
    // Between bulk saves the indexes stay off until the run ends, so each is built once instead of
    // being updated row by row through every batch of an import; where set, a bulk save of any
    // size that more than doubles a table turns them off (a run of small batches into a new file).
    std::vector<const Schema::Table *> rebuilt;
    std::vector<bool> dropped = m_indexesOff;
    const size_t tableRowsToDrop = shape.bulk && m_smallBulkSavesDropIndexes ? 1 : largeSaveRows;
    if (shape.insertedEntities.size() >= tableRowsToDrop) {
        std::vector<qint64> added(m_schema->tables.size(), 0);
        for (const EntityDescription *entity : shape.insertedEntities)
            ++added[size_t(m_schema->layout(entity).table)];
        for (size_t i = 0; i < m_schema->tables.size(); ++i) {
            const Schema::Table &table = m_schema->tables[i];
            qint64 present = 0;
            for (const EntityDescription *member : table.root->selfAndDescendants())
                present += rows[size_t(member->number() - 1)];
            if (dropped[i] || added[i] < qint64(tableRowsToDrop) || present > added[i])
                continue;

            for (const QString &drop : indexStatements(table, false)) {
                if (sqlite3_exec(db(), drop.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    return fail(error(QStringLiteral("cannot be saved")));
            }
            if (shape.bulk)
                dropped[i] = true;
            else
                rebuilt.push_back(&table);
        }
    }
    if (const Result<void> inserted = insertRows(rows); !inserted)
        return fail(inserted);
    for (const Schema::Table *table : rebuilt) {
        for (const QString &create : indexStatements(*table, true)) {
            if (sqlite3_exec(db(), create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(error(QStringLiteral("cannot be saved")));
        }
    }
    if (const Result<void> updated = updateRows(); !updated)
        return fail(updated);
    Result<sqlite3_stmt *> keys =
        statement(QStringLiteral("UPDATE Z_PRIMARYKEY SET Z_MAX = ? WHERE Z_ENT = ?"));
    if (!keys)
        return fail(Error{keys.error()});
    for (size_t i = 0; i < shape.maxPrimaryKeys.size() && i < shape.writtenMaxPrimaryKeys.size(); ++i) {
        if (shape.maxPrimaryKeys[i] == shape.writtenMaxPrimaryKeys[i])
            continue;
        sqlite3_reset(*keys);
        sqlite3_bind_int64(*keys, 1, shape.maxPrimaryKeys[i]);
        sqlite3_bind_int(*keys, 2, m_model->rootEntities()[i]->number());
        if (sqlite3_step(*keys) != SQLITE_DONE)
            return fail(error(QStringLiteral("cannot be saved")));
    }
    sqlite3_reset(*keys);
    if (shape.metadata) {
        Result<sqlite3_stmt *> update = statement(QStringLiteral("UPDATE Z_METADATA SET Z_PLIST = ?"));
        if (!update)
            return fail(Error{update.error()});
        sqlite3_bind_blob(*update, 1, shape.metadata->constData(), int(shape.metadata->size()),
                          SQLITE_TRANSIENT);
        const int rc = sqlite3_step(*update);
        sqlite3_reset(*update);
        if (rc != SQLITE_DONE)
            return fail(error(QStringLiteral("cannot be saved")));
    }
    if (createCountTable) {
        if (sqlite3_exec(db(), countTableSql().toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(error(QStringLiteral("cannot be saved")));
    }
    // Every entity of a table whose rows changed, or whose bookkeeping was not to be trusted, gets
    // its row with the table's new highest key.
    Result<sqlite3_stmt *> counts =
        statement(QStringLiteral("INSERT OR REPLACE INTO %1 (Z_ENT, Z_COUNT, Z_MAXPK) "
                                 "VALUES (?, ?, ?)")
                      .arg(countTableName()));
    if (!counts)
        return fail(Error{counts.error()});
    for (size_t t = 0; t < m_schema->tables.size(); ++t) {
        if (!m_countsKnown[t] || (m_countsTrusted[t] && !touched[t]))
            continue;
        const Result<qint64> highest = highestKey(int(t));
        if (!highest)
            return fail(Error{highest.error()});
        for (const EntityDescription *entity : m_schema->tables[t].root->selfAndDescendants()) {
            sqlite3_bind_int(*counts, 1, entity->number());
            sqlite3_bind_int64(*counts, 2, rows[size_t(entity->number() - 1)]);
            sqlite3_bind_int64(*counts, 3, *highest);
            const Result<void> written = stepOnce(*counts);
            if (!written)
                return fail(written);
        }
    }
    if (sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(error(QStringLiteral("cannot be saved")));
    m_entityRows = std::move(rows);
    m_indexesOff = std::move(dropped);
    m_hasCountTable = true;
    for (size_t i = 0; i < m_countsKnown.size(); ++i)
        m_countsTrusted[i] = m_countsKnown[i];
    // A large save (an import saving as it goes) leaves its pages in the page cache, most never to
    // be read again; the file system still has them, so they go back to the system at once instead
    // of adding the whole cache to the peak of the next batch.
    if (shape.insertedEntities.size() + shape.updatedRows >= largeSaveRows)
        sqlite3_db_release_memory(db());
    return success();
}
