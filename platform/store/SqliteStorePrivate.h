#pragma once
// Inside of SqliteStore, shared by its files: the table layout, the rows being written, the batch
// written in the background, and the value conversions. Not for other code.

#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sqlitestore {

constexpr double referenceDateOffset = 978307200.0; // 2001-01-01 00:00 UTC in Unix seconds

inline double secondsFromDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

// In UTC like the stamps made in memory (currentDateTimeUtc). A date with a time-zone object would
// allocate its own data, and a whole document holds two per object.
inline QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceDateOffset) * 1000.0)),
                                          Qt::UTC);
}

int bindText(sqlite3_stmt *statement, int index, const QString &text);
// Binds a value as the store keeps it; a predicate's arguments come through here too.
int bindVariant(sqlite3_stmt *statement, int index, const QVariant &value);

// Whether the file starts with SQLite's header.
bool isSqliteFile(const QString &path);
// Opens a connection to a document file on which its schema runs nothing of its own: no views, no
// functions with side effects, no extensions, no writes to the schema itself; with `verified`
// false (a file opened without the open check, which refuses files holding triggers) no
// triggers either.
int openConnection(const QByteArray &fileName, int flags, sqlite3 **db, bool verified = true);
// The highest key a document's rows may hold: far above any real document, and far enough below
// the largest 64-bit number that new keys never overflow. A double holds it exactly.
constexpr qint64 highestStoredKey = qint64(1) << 53;

// Rows from which a save counts as a bulk write (an import's batch), for its index and cache handling.
constexpr size_t largeSaveRows = 10000;
// Rows per chunk of a large save's encoding, by a worker thread or several.
constexpr size_t encodedChunkRows = 512;

QString countTableName(); // ARB_ENTITYCOUNTS
QString countTableSql();

// The metadata dictionary of a Z_METADATA blob; fails naming the file when it is damaged.
Result<QVariantMap> metadataFromBlob(const QString &path, const void *data, int size);

// The store whose batch the calling thread is writing, on a writer thread; nullptr elsewhere.
extern thread_local const SqliteStore *writingFor;

} // namespace sqlitestore

struct SqliteStore::Schema {
    struct Column {
        QString name;
        QString type;
        bool indexed = false;
        // An indexed flag: its index holds every row by flag and entity (a fetch of an entity's set
        // ones reads those alone).
        bool flag = false;
    };
    struct Table {
        QString name;
        const EntityDescription *root = nullptr;
        std::vector<Column> columns; // after Z_PK, Z_ENT, Z_OPT
        bool severalEntities = false;
        QString selectList;
        // One row by key, a fault's fetch: prepared once per connection (the text is long).
        QString rowSql;
        sqlite3_stmt *rowStatement = nullptr;     // owned by the store's statement cache
        sqlite3_stmt *readRowStatement = nullptr; // the read connection's, owned here
    };
    struct SlotColumn {
        int column = -1;
        int entityColumn = -1;
    };
    // A value slot as a select list answers it: result column indexes and what the value is.
    struct ReadColumn {
        enum Kind : quint8 { Reference, String, Boolean, Integer32, Integer64, Float, Double, Date, Binary };
        int column = -1;
        int entityColumn = -1;
        Kind kind = Reference;
    };
    struct Layout {
        int table = 0;
        std::vector<SlotColumn> slots; // by value slot
        QString insertSql;
        QString updateSql;
        sqlite3_stmt *insertStatement = nullptr; // owned by the store's statement cache
        sqlite3_stmt *updateStatement = nullptr;
        sqlite3_stmt *deleteStatement = nullptr;
        // Where readRow finds each value slot: in the rows of the table's whole select list, and in
        // those of ownSelectList, which reads the entity's own columns alone.
        std::vector<ReadColumn> tableRead;
        std::vector<ReadColumn> ownRead;
        QString ownSelectList;
    };
    struct Join {
        QString table;
        QString ownerColumn;  // pk of the object on the owner end
        QString memberColumn; // pk of the object on the other end
        const RelationshipDescription *owner = nullptr;
        QString insertSql;
        QString clearSql;
        sqlite3_stmt *insertStatement = nullptr; // owned by the store's statement cache
        sqlite3_stmt *clearStatement = nullptr;
        sqlite3_stmt *unlinkOwnerStatement = nullptr;
        sqlite3_stmt *unlinkMemberStatement = nullptr;
    };
    std::vector<Table> tables;
    mutable std::vector<Layout> layouts; // by entity number - 1
    mutable std::vector<Join> joins;
    QHash<const RelationshipDescription *, int> joinOf; // both ends

    const Layout &layout(const EntityDescription *entity) const
    {
        return layouts[size_t(entity->number() - 1)];
    }

    static ReadColumn::Kind readKind(const PropertyDescription *property);
    static std::unique_ptr<Schema> build(const ObjectModel &model);
};

// The values of rows to be written, as they are bound: made from the objects apart from the
// statements, so that a large save can make them on another thread while this one writes.
struct SqliteStore::EncodedRows {
    // LocalDate: a date on the local clock, kept in dates (its index in integer) and turned into
    // seconds where it is bound: the system's conversion takes a lock that threads encoding rows
    // side by side would queue on.
    enum class Kind : quint8 { Integer, Real, Text, Text16, Blob, EmptyBlob, LocalDate };
    struct Value {
        int index; // of the statement's parameter
        Kind kind;
        qint64 integer; // an Integer, or the length in bytes of a text or blob
        double real;
        size_t offset; // of a text or blob in bytes
    };
    std::vector<Value> values;   // nil values are left out: they stay NULL
    std::vector<size_t> rowEnds; // the end of each row in values
    std::vector<char> bytes;     // texts (UTF-8, or UTF-16 where marked) and blobs
    std::vector<QDateTime> dates;

    void clear()
    {
        values.clear();
        rowEnds.clear();
        bytes.clear();
        dates.clear();
    }
    char *reserve(size_t size)
    {
        const size_t used = bytes.size();
        if (bytes.capacity() < used + size)
            bytes.reserve(std::max(bytes.capacity() * 2, used + size));
        bytes.resize(used + size);
        return bytes.data() + used;
    }
    void integer(int index, qint64 value) { values.push_back({index, Kind::Integer, value, 0, 0}); }
    void real(int index, double value) { values.push_back({index, Kind::Real, 0, value, 0}); }
    void bytesOf(int index, Kind kind, const void *data, size_t size)
    {
        const size_t offset = bytes.size();
        if (size > 0)
            std::memcpy(reserve(size), data, size);
        values.push_back({index, kind, qint64(size), 0, offset});
    }
};

struct SqliteStore::JoinRow {
    Schema::Join *join;
    qint64 owner;
    qint64 member;
    bool clear; // the owner's rows go (member unused)
};

struct SqliteStore::BulkBatch {
    SaveShape shape;
    std::vector<EncodedRows> inserted; // encodedChunkRows rows each, as shape.insertedEntities
    EncodedRows updated;
    std::vector<const EntityDescription *> updatedEntities; // the rows of updated, in order
    std::vector<JoinRow> insertedJoins;
    std::vector<JoinRow> updatedJoins;
};

struct SqliteStore::BulkWrite {
    std::unique_ptr<BulkBatch> batch;
    std::thread thread;
    std::optional<Error> failure;
    std::vector<std::vector<qint64>> updatedKeys; // by root entity index, sorted

    // Whether the write inserts or changes the row.
    bool touches(int rootIndex, qint64 primaryKey) const
    {
        const SaveShape &shape = batch->shape;
        const size_t root = size_t(rootIndex);
        if (root >= shape.maxPrimaryKeys.size() || root >= shape.writtenMaxPrimaryKeys.size())
            return true;
        if (primaryKey > shape.writtenMaxPrimaryKeys[root] && primaryKey <= shape.maxPrimaryKeys[root])
            return true;
        return root < updatedKeys.size() &&
               std::binary_search(updatedKeys[root].begin(), updatedKeys[root].end(), primaryKey);
    }
};

// Range reads planned ahead (readAhead), read by a few threads, each over a read-only connection of
// its own, while the caller takes the rows of those done. A read starts once the reads it takes keys
// from are done; the plans are read one after the other.
class SqliteStore::RangeReader {
public:
    struct Read {
        KeyRangeRead request;
        std::vector<std::pair<const EntityDescription *, QByteArray>>
            members; // with rows, and their statements
        enum class State : quint8 { Waiting, Reading, Done };
        State state = State::Waiting; // under the mutex
        bool taken = false;           // by a later read of the plan (its keys are kept)
        // The reading thread's until done; the caller's (rows) and the later reads' (keys) after.
        std::vector<std::pair<qint64, qint64>> ranges;
        std::vector<StoreRow> rows;  // by the key they were read by
        std::vector<qint64> rowKeys; // that key of each row
        std::vector<bool> handed;    // to the caller (its values moved out)
        std::vector<std::pair<qint64, const EntityDescription *>> keys; // of the rows, when taken
        bool failed = false;
    };
    struct Plan {
        std::vector<Read> reads;
    };

    // Takes over the connections, a thread for each; throws std::system_error when no thread is to
    // be had.
    RangeReader(const SqliteStore &store, const std::vector<sqlite3 *> &connections);
    ~RangeReader();
    RangeReader(const RangeReader &) = delete;
    RangeReader &operator=(const RangeReader &) = delete;

    // Queues a plan behind the one before, which stays; the earlier ones go.
    void plan(std::shared_ptr<Plan> plan);
    // Frees the values between the reads.
    void release(std::vector<std::vector<QVariant>> values, std::shared_ptr<void> more);
    // Hands the rows of a read done or to come that covers the range, none of them handed before,
    // to sink; false when no read covers it (or its read failed).
    bool answer(const EntityDescription *entity, const RelationshipDescription *through, qint64 first,
                qint64 last, const std::function<void(StoreRow &row)> &sink);

private:
    struct Worker {
        sqlite3 *db = nullptr;
        QHash<QByteArray, sqlite3_stmt *> statements;
        std::thread thread;
    };
    void stop();
    void run(Worker &worker);
    // Under the mutex: the next read that can start, marked Reading; index past the end for none.
    std::pair<std::shared_ptr<Plan>, size_t> nextRead();
    void read(Worker &worker, Plan &plan, size_t index);

    const SqliteStore &m_store;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Plan>> m_plans;
    struct Released {
        std::vector<std::vector<QVariant>> values;
        std::shared_ptr<void> more;
    };
    std::vector<Released> m_released;
    bool m_stop = false;
};

struct SqliteStore::LogFolding {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    sqlite3 *connection = nullptr;
    quint64 written = 0; // batches committed, under lock
    bool stop = false;   // under lock

    // From the writer's thread, once a batch is committed.
    void noteWritten()
    {
        {
            const std::lock_guard guard(lock);
            ++written;
        }
        wake.notify_one();
    }
};

struct SqliteStore::IndexBuild {
    std::thread thread;
    QString failure; // empty when the indexes were built
    // Set to stop the build; the connection is interrupted under the lock for as long as it is open.
    std::atomic<bool> cancelled{false};
    std::mutex connectionLock;
    sqlite3 *connection = nullptr;
};

namespace sqlitestore {

// The indexes of one table, by name and column.
struct IndexSpec {
    QString name;
    QString column; // or columns, as the index lists them
    QString where;  // of a partial index: the rows it holds
};

std::vector<IndexSpec> indexSpecs(const SqliteStore::Schema::Table &table);
// CREATE (or DROP) statements of the indexes of one table.
QStringList indexStatements(const SqliteStore::Schema::Table &table, bool create);

} // namespace sqlitestore
