// The saves of new rows between beginBulkSaves and endBulkSaves: written on a thread of their own,
// retried when they fail, their log synced at the end.
#include "platform/store/SqliteStorePrivate.h"

#include "platform/foundation/ParallelFor.h"
#include "platform/store/ManagedObject.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

using namespace sqlitestore;

// A save of new rows between bulk saves is written on a thread of its own while the caller goes on (an
// import makes its next batch meanwhile): its rows are encoded first, on several threads, since
// the objects change again once the save returns. Every other use of the store waits for the
// write; one that failed keeps its rows, and is written again before anything else, so that its

namespace sqlitestore {

thread_local const SqliteStore *writingFor = nullptr;

} // namespace sqlitestore

bool SqliteStore::startBulkWrite(const StoreChanges &changes, const SaveShape &shape)
{
    auto batch = std::make_unique<BulkBatch>();
    const std::vector<ManagedObject *> &objects = changes.inserted;
    batch->inserted.resize((objects.size() + encodedChunkRows - 1) / encodedChunkRows);
    const Schema &schema = *m_schema;
    const auto encodeChunk = [&](size_t begin, size_t end) {
        EncodedRows &encoded = batch->inserted[begin / encodedChunkRows];
        for (size_t i = begin; i < end; ++i)
            encodeRow(schema, objects[i], true, encoded, true);
    };
    parallelFor(objects.size(), encodeChunk, {.grain = encodedChunkRows});
    for (const ManagedObject *object : objects)
        collectJoinRows(object, false, batch->insertedJoins);
    for (const ManagedObject *object : changes.updated) {
        if (object->m_flags & ManagedObject::ValuesDirty) {
            encodeRow(schema, object, false, batch->updated, true);
            batch->updatedEntities.push_back(object->m_entity);
        }
        collectJoinRows(object, true, batch->updatedJoins);
    }
    batch->shape = shape;
    auto write = std::make_unique<BulkWrite>();
    write->updatedKeys.resize(m_model->rootEntities().size());
    for (const ManagedObject *object : changes.updated)
        write->updatedKeys[size_t(object->m_entity->rootIndex())].push_back(object->m_primaryKey);
    for (std::vector<qint64> &keys : write->updatedKeys)
        std::sort(keys.begin(), keys.end());
    write->batch = std::move(batch);
    BulkWrite *running = write.get();
    m_writerBusy.store(true,
                       std::memory_order_relaxed); // the thread's start orders it before the writer's reads
    try {
        write->thread = std::thread([this, running] {
            writingFor = this;
            if (Result<void> written = writeBatch(*running->batch); !written)
                running->failure = Error{written.error()};
            else if (m_logFolding)
                m_logFolding->noteWritten();
            writingFor = nullptr;
        });
    } catch (const std::system_error &) {
        m_writerBusy.store(false, std::memory_order_relaxed);
        return false; // no thread to be had: the caller writes the changes itself
    }
    m_bulkWrite = std::move(write);
    return true;
}

Result<void> SqliteStore::writeBatch(const BulkBatch &batch)
{
    return writeChanges(
        batch.shape,
        [&](std::vector<qint64> &rows) -> Result<void> {
            size_t row = 0;
            for (const EncodedRows &chunk : batch.inserted) {
                for (size_t i = 0; i < chunk.rowEnds.size(); ++i, ++row) {
                    const EntityDescription *entity = batch.shape.insertedEntities[row];
                    if (const Result<void> done = writeRow(chunk, i, true, entity); !done)
                        return done;
                    ++rows[size_t(entity->number() - 1)];
                }
            }
            return writeJoinRows(batch.insertedJoins);
        },
        [&]() -> Result<void> {
            for (size_t i = 0; i < batch.updatedEntities.size(); ++i) {
                if (const Result<void> done = writeRow(batch.updated, i, false, batch.updatedEntities[i]);
                    !done)
                    return done;
            }
            return writeJoinRows(batch.updatedJoins);
        });
}

Result<void> SqliteStore::settleBulkWrite()
{
    if (m_bulkWrite) {
        m_bulkWrite->thread.join();
        m_writerBusy.store(false, std::memory_order_relaxed);
        if (m_bulkWrite->failure)
            m_failedBatch = std::move(m_bulkWrite->batch);
        m_bulkWrite.reset();
    }
    if (!m_failedBatch)
        return success();
    finishIndexBuild();
    const Result<void> retried = writeBatch(*m_failedBatch);
    if (!retried)
        return retried;
    m_failedBatch.reset();
    return success();
}

// Between bulk saves the commits do not wait for the disk (synchronous NORMAL): the write-ahead
// log keeps each one whole, a crash of the program loses none, and a crash of the system at most
// the last batches of an import that was cut short anyway. The end syncs them before it returns.
void SqliteStore::beginBulkSaves()
{
    (void)settleBulkWrite(); // a failure stays for the next save to report
    finishIndexBuild();
    m_bulkSaves = true;
    sqlite3_exec(db(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    startLogFolding();
}

// Without it the whole import waits in the log until the end, and the user then waits for all of it
// to be copied into the file and synced. Copied batch by batch, its pages reach the disk while the
// import goes on, and the log is reused instead of growing to the size of the file. A checkpoint
// that cannot copy everything now leaves the rest to the next one; the end copies what is left.
void SqliteStore::startLogFolding()
{
    if (m_logFolding)
        return;
    sqlite3 *connection = openCompanion(SQLITE_OPEN_READWRITE);
    if (!connection)
        return;
    auto folding = std::make_unique<LogFolding>();
    folding->connection = connection;
    try {
        folding->thread = std::thread([folding = folding.get()] {
            // A connection finds the log only once it has read the file.
            sqlite3_exec(folding->connection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                         nullptr);
            quint64 folded = 0;
            std::unique_lock guard(folding->lock);
            for (;;) {
                folding->wake.wait(guard, [&] { return folding->stop || folding->written != folded; });
                if (folding->written == folded)
                    return; // stopped, nothing new
                folded = folding->written;
                guard.unlock();
                sqlite3_wal_checkpoint_v2(folding->connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr);
                guard.lock();
            }
        });
    } catch (const std::system_error &) {
        sqlite3_close_v2(connection);
        return; // the end copies it all, as without
    }
    m_logFolding = std::move(folding);
}

void SqliteStore::stopLogFolding()
{
    if (!m_logFolding)
        return;
    {
        const std::lock_guard guard(m_logFolding->lock);
        m_logFolding->stop = true;
    }
    m_logFolding->wake.notify_one();
    m_logFolding->thread.join();
    sqlite3_close_v2(m_logFolding->connection);
    m_logFolding.reset();
}

void SqliteStore::syncLog()
{
    // A commit in synchronous FULL syncs the log, and with it every commit before; one that
    // rewrites a row as it is changes nothing else.
    if (sqlite3_exec(db(), "BEGIN IMMEDIATE; UPDATE Z_METADATA SET Z_UUID = Z_UUID; COMMIT", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); // syncs it too
    }
}

Result<void> SqliteStore::endBulkSaves()
{
    const Result<void> settled = settleBulkWrite();
    stopLogFolding();
    const bool wasBulk = m_bulkSaves;
    m_bulkSaves = false;
    sqlite3_exec(db(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (!settled)
        return settled;
    finishIndexBuild();
    if (wasBulk)
        syncLog();
    return startIndexBuild();
}

// After a save of the user's: the log's frames are copied into the file and the log emptied, so
// that the file alone (copied, backed up) is the saved tree. The commits are durable in the log
// already; a checkpoint that cannot finish loses nothing.
Result<void> SqliteStore::checkpoint()
{
    if (Result<void> settled = settleBulkWrite(); !settled)
        return settled;
    int logFrames = -1;
    int copiedFrames = -1;
    // While the indexes are built after an import, emptying the log would wait for the build's
    // transaction (seconds for a large file): the rows go into the file without waiting instead,
    // and the log is emptied at close. The indexes are derived data that the next opening builds.
    const int mode = m_indexBuild ? SQLITE_CHECKPOINT_PASSIVE : SQLITE_CHECKPOINT_TRUNCATE;
    const int code = sqlite3_wal_checkpoint_v2(db(), nullptr, mode, &logFrames, &copiedFrames);
    if (code == SQLITE_OK)
        return success();
    // Busy while waiting for a reader to let go of the log: every frame is in the file already.
    if (code == SQLITE_BUSY && logFrames >= 0 && logFrames == copiedFrames)
        return success();
    return error(QStringLiteral("could not bring its file up to date with its log"));
}
