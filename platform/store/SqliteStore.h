#pragma once
// The SQLite store, laid out as the Mac object store lays out its files:
//   - one table per root entity, "Z" + upper-case name (ZBASEOBJECT), holding the rows of every
//     entity below it: Z_PK (primary key), Z_ENT (entity number), Z_OPT (save count), then a column
//     per attribute and to-one relationship, "Z" + upper-case key. The same key declared by two
//     entities of one table shares the column when it means the same (same attribute type, or
//     same destination); otherwise the later one, in entity-number order, gets a numeric suffix
//     (ZOBJECT, ZOBJECT1). A to-one whose destination has sub-entities has a second column
//     "Z<destination entity number>_<KEY>" with the target's entity number (Z9_OBJECT).
//   - a join table per many-to-many relationship: "Z_<n><KEY>" with the columns "Z_<n><INVERSE KEY>"
//     and "Z_<m><KEY>" (n, m the entity numbers of the two ends);
//   - an index on every to-one column (and on Z_ENT of tables with several entities);
//   - Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) and Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST, the
//     metadata as a binary property list);
//   - our own ARB_ENTITYCOUNTS (Z_ENT, Z_COUNT, Z_MAXPK): the rows per entity, written by each save
//     in its transaction, so that a count needs no scan, with the highest Z_PK of the entity's table
//     at that save. Rows are counted by SQL instead for a file without it, or one whose table has
//     another highest key by now (another program added rows or removed the last one).
// Attribute values: integers and booleans as INTEGER, float and double as REAL, strings as TEXT,
// binary data as BLOB, dates as REAL seconds since 2001-01-01 00:00 UTC; nil as NULL.
// A save is one BEGIN IMMEDIATE … COMMIT transaction over cached prepared statements, in SQLite's
// write-ahead-log mode (synchronous FULL): a save that fails or is killed leaves the previous
// content. While the store is open the file has its "-wal" and "-shm" companions; closing the last
// connection folds the log back into the file and removes them. Between beginBulkSaves and
// endBulkSaves the commits are synchronous NORMAL (whole after a crash of the program, possibly
// lost with the last batches after a crash of the system); endBulkSaves syncs them before it
// returns, and leaves the indexes to a connection of its own on a worker thread, as opening does
// when the file lacks some; closing stops such a build, whose indexes the next opening builds
// again (derived data: the rows are whole without them). A save of new rows in
// between is written on a thread of its own after its rows were encoded: the caller goes on at
// once, and whatever uses the store next waits for the write and gets its failure, if any.
//
// Threads. A store belongs to the thread that opened it, "the caller"; its connections run without
// SQLite's mutex, so each is used by one thread at a time, as follows:
//   - m_db, the writing connection, with its statement cache (m_statements, and the statements
//     cached in the schema's layouts, joins and tables) and the bookkeeping a save keeps in step
//     (m_entityRows, m_countsKnown, m_countsTrusted, m_hasCountTable, m_indexesOff): the caller's,
//     except while a batch is in flight (startBulkWrite until settleBulkWrite joins its thread,
//     m_writerBusy set): then they are the writer thread's alone. Every function that reads or
//     writes the file settles the batch first, but fetchRow, which reads a row the batch leaves
//     alone on m_readDb. A companion connection opens by the file name kept at open (m_fileName),
//     never by asking m_db. db() asserts the rule in debug builds.
//   - m_readDb with each table's readRowStatement: the caller's only.
//   - the index build after endBulkSaves or at opening: a connection of its own on its thread, which
//     it closes; its failure text is read after the join (finishIndexBuild, before the next save;
//     stopIndexBuild at close, which interrupts the connection under the build's lock first).
//   - the readers of a whole fetch (RowReader): each a read-only connection and statement of its
//     own on its thread, for as long as the fetch runs.
//   - the encoders of a large save (RowPipeline, the batch's encoding) read the objects and write
//     their own buffers only; the caller hands the buffers over through a mutex or a join.
// The schema (tables, columns, statement texts, read columns) is fixed once the store is made, and
// every thread reads it; only its cached statement pointers follow the rules of their connection.
//
// Files: SqliteStore.cpp (opening, creating, verifying, the statement cache), SqliteStore_Schema
// (the table layout), SqliteStore_Reading (rows, fetches, counts), SqliteStore_Writing (encoding
// and writing a save), SqliteStore_BulkWrite (the batch in the background and its retry),
// SqliteStore_Indexes, SqliteStore_Metadata.

#include "platform/store/PersistentStore.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStore final : public PersistentStore {
public:
    static Result<std::unique_ptr<SqliteStore>> open(const QString &path,
                                                     std::shared_ptr<const ObjectModel> model);
    static Result<QVariantMap> readMetadata(const QString &path);
    // Replaces the metadata blob of a store file (encoded by the caller) in a transaction of its own.
    static Result<void> replaceMetadata(const QString &path, const QByteArray &plist);
    // Lets files with triggers open (tests inject failures into saves through them); off unless set.
    static void setAcceptsTriggersForTesting(bool accepts);
    // The file at path, as it stands, was written whole by this process and closed a moment ago (a
    // new document an import made and renamed into place): its next opening skips the check of
    // every page, as long as it is the same file with the same size and times and no log beside
    // it. Good for one opening.
    static void noteWrittenWhole(const QString &path);

    ~SqliteStore() override;

    Type type() const override { return Type::SQLite; }
    bool evaluatesSql() const override { return true; }
    std::optional<QString> columnForKeyPath(const EntityDescription *entity,
                                            const QString &keyPath) const override;
    Result<void> fetchRows(const EntityDescription *entity, const SqlWhere *where,
                           const std::function<void(StoreRow &row)> &sink) override;
    Result<std::optional<StoreRow>> fetchRow(const EntityDescription *root, qint64 primaryKey) override;
    Result<std::vector<ObjectRef>> fetchList(const RelationshipDescription *relationship,
                                             qint64 ownerKey) override;
    Result<qint64> count(const EntityDescription *entity, const SqlWhere *where) override;
    Result<void> fetchRowsInKeyRange(const EntityDescription *entity, const RelationshipDescription *through,
                                     qint64 first, qint64 last,
                                     const std::function<void(StoreRow &row)> &sink) override;
    Result<std::vector<ObjectRef>> fetchKeys(const EntityDescription *entity) override;
    void readAhead(std::vector<KeyRangeRead> reads) override;
    void releaseValues(std::vector<std::vector<QVariant>> values, std::shared_ptr<void> more = {}) override;
    Result<qint64> outsideChangeMark() override;
    Result<void> save(const StoreChanges &changes) override;
    void beginBulkSaves() override;
    Result<void> endBulkSaves() override;
    Result<void> finishWrites() override { return settleBulkWrite(); }
    // Set from the first read or write that found the file damaged (its pages malformed) on: what
    // was read from it since may be incomplete, so the context saves nothing more into it.
    std::optional<QString> damage() const;
    // Remembers the damage when the connection's last failure was a malformed file; any thread.
    void noteFailure(sqlite3 *connection) const;
    // Folds what the saves so far keep in the write-ahead log into the file itself, so that a copy
    // of the file alone holds them. The saves stay in the store whether it succeeds or not; a
    // failure (a reader holding an older state) only leaves the file to be brought up to date later.
    Result<void> checkpoint();
    // The most the connection's page cache holds, in KiB (64 MiB unless set): enough to keep a
    // large document's pages while it is read, more than a store written once in parts needs.
    void setPageCacheLimit(int kibibytes);
    // Whether a bulk save of any size that more than doubles a table turns its indexes off until
    // endBulkSaves (off unless set: only saves of at least 10,000 rows do). For a new file written
    // in many small parts, whose indexes would otherwise be updated row by row to the end.
    void setBulkSavesOfAnySizeLeaveIndexesToTheEnd(bool leave) { m_smallBulkSavesDropIndexes = leave; }
    // The INSERT of one row of the entity as a save binds it: Z_PK, Z_ENT, Z_OPT, then each value
    // slot in slot order (a to-one: the target's key, then its entity number where the
    // destination has sub-entities). For a writer that fills a new file of this layout itself.
    QString insertSql(const EntityDescription *entity) const;

    struct Schema; // the table layout derived from the model
    class RowReader;
    class RangeReader;

private:
    struct EncodedRows;
    struct IndexBuild;
    struct JoinRow;
    struct BulkBatch;
    struct BulkWrite;
    struct LogFolding;
    // What a save writes besides the rows themselves, for the transaction around them.
    struct SaveShape {
        std::vector<const EntityDescription *> insertedEntities; // by inserted row
        std::vector<ManagedObject *> deleted;
        size_t updatedRows = 0;
        std::vector<qint64> maxPrimaryKeys;
        std::vector<qint64> writtenMaxPrimaryKeys; // as the file has them before this save
        std::optional<QByteArray> metadata;        // the encoded metadata, when it changed
        bool bulk = false;                         // saved between beginBulkSaves and endBulkSaves
    };

    SqliteStore(const QString &path, std::shared_ptr<const ObjectModel> model);

    // open, with create: the path must not exist and becomes a new, empty store.
    static Result<std::unique_ptr<SqliteStore>>
    openFile(const QString &path, std::shared_ptr<const ObjectModel> model, bool create);
    // A new store at path, made whole under another name beside it and then renamed into place.
    static Result<void> createFile(const QString &path, const std::shared_ptr<const ObjectModel> &model);
    Result<void> create();
    Result<void> verify();
    // Refuses a file whose schema holds tables (of the names given) the model does not know, or
    // triggers and views.
    Result<void> refuseForeignSchema(const QSet<QString> &tables) const;
    // The writing connection, asserting that the calling thread owns it (see Threads above).
    sqlite3 *db() const;
    Result<sqlite3_stmt *> statement(const QString &sql);
    Error error(const QString &what) const;
    Result<void> execute(const QString &sql);
    // Builds the indexes a run of bulk saves (or one cut short) left off, in a transaction of its own.
    Result<void> buildMissingIndexes();
    QByteArray pageCacheSql() const;
    // Builds the indexes the bulk saves left off on a connection of its own, on a thread of its
    // own; on this connection when no thread is to be had.
    Result<void> startIndexBuild();
    // Waits for the indexes endBulkSaves builds in the background.
    void finishIndexBuild();
    // Stops that build and waits for its end: the indexes stay off.
    void stopIndexBuild();
    // Makes the commits in the log durable.
    void syncLog();
    // Marks the tables whose indexes the file lacks.
    Result<void> findMissingIndexes();
    Result<void> writeObject(ManagedObject *object, bool insert);
    // Adds the values of an object's row (INSERT or UPDATE) to rows; reads the object only. With
    // localDatesLater, dates on the local clock are converted where they are bound.
    static void encodeRow(const Schema &schema, const ManagedObject *object, bool insert, EncodedRows &rows,
                          bool localDatesLater = false);
    Result<void> writeRow(const EncodedRows &rows, size_t row, bool insert, const EntityDescription *entity);
    // Inserts the rows of objects (and their join rows), made on a worker thread while this one writes.
    Result<void> insertObjects(const std::vector<ManagedObject *> &objects, std::vector<qint64> &rows);
    Result<void> writeJoinRows(ManagedObject *object, bool clearFirst);
    void collectJoinRows(const ManagedObject *object, bool clearFirst, std::vector<JoinRow> &rows) const;
    Result<void> writeJoinRows(const std::vector<JoinRow> &rows);
    // One save's transaction: its deletions, insertRows, updateRows and the bookkeeping around them.
    Result<void> writeChanges(const SaveShape &shape,
                              const std::function<Result<void>(std::vector<qint64> &rows)> &insertRows,
                              const std::function<Result<void>()> &updateRows);
    // Encodes the changes and writes them on a thread of its own; false when no thread was to be had.
    bool startBulkWrite(const StoreChanges &changes, const SaveShape &shape);
    Result<void> writeBatch(const BulkBatch &batch);
    // Waits for a write in the background; writes again one that failed. Everything that reads or
    // writes the file calls it first.
    Result<void> settleBulkWrite();
    // Through the bulk saves, a thread of its own copies each written batch from the log into the
    // file and syncs it, beside the writer and the caller; stopped, it has finished its last copy.
    void startLogFolding();
    void stopLogFolding();
    // A read-only connection for rows a write in the background leaves alone; nullptr when the
    // file cannot be opened so.
    sqlite3 *readConnection();
    // Another connection to the file (SQLITE_OPEN_READONLY or READWRITE), waiting for locks as
    // this one does; nullptr when it cannot be opened.
    sqlite3 *openCompanion(int flags) const;
    Result<void> stepOnce(sqlite3_stmt *statement);
    Result<void> loadCounts(int table);
    Result<qint64> highestKey(int table);
    Result<void> readRows(const QString &sql, const std::function<void(sqlite3_stmt *)> &sink);
    // ownColumns: the statement selects the entity's ownSelectList, not the table's whole list.
    void readRow(sqlite3_stmt *statement, const EntityDescription *entity, StoreRow &row,
                 bool ownColumns = false) const;
    // Every row of the entity and its sub-entities, one statement per entity with rows, merged in
    // key order: each reads only its entity's columns.
    Result<void> fetchRowsByEntity(const EntityDescription *entity,
                                   const std::function<void(StoreRow &row)> &sink);
    // The statement of a range read of one member of entity (entity itself or below it), by primary
    // key or through a to-one of entity, with the range's ends as its parameters.
    QString rangeSql(const EntityDescription *entity, const EntityDescription *member,
                     const RelationshipDescription *through) const;
    // Steps a range read's statement, bound, through its rows; false on an error (the statement's
    // connection tells it).
    bool readRangeRows(sqlite3_stmt *statement, const EntityDescription *member, StoreRow &row,
                       const std::function<void(StoreRow &row)> &sink) const;
    QString entityFilter(const EntityDescription *entity) const;

    sqlite3 *m_db = nullptr;
    QByteArray m_fileName;                 // as m_db resolved it at open, for companion connections
    std::atomic<bool> m_writerBusy{false}; // a batch's thread owns m_db and its bookkeeping
    std::unique_ptr<Schema> m_schema;
    QHash<QString, sqlite3_stmt *> m_statements;
    // Rows per entity number - 1 (the entity itself, not its sub-entities), exact for the tables
    // whose m_countsKnown is set; kept in step by each save.
    std::vector<qint64> m_entityRows;
    std::vector<bool> m_countsKnown;   // by table
    std::vector<bool> m_countsTrusted; // by table: ARB_ENTITYCOUNTS holds m_entityRows
    bool m_hasCountTable = false;
    bool m_writtenWhole = false; // noteWrittenWhole: the pages need no check at this opening
    bool m_bulkSaves = false;
    bool m_smallBulkSavesDropIndexes = false;
    int m_pageCacheKibibytes = 65536;
    std::vector<bool> m_indexesOff;             // by table: dropped for the bulk saves, not yet built again
    std::unique_ptr<IndexBuild> m_indexBuild;   // building them, after the bulk saves
    std::unique_ptr<EncodedRows> m_encodedRows; // the row being written
    std::vector<JoinRow> m_joinRows;            // those of the object being written
    std::unique_ptr<BulkWrite> m_bulkWrite;     // a large save being written in the background
    std::unique_ptr<BulkBatch> m_failedBatch;   // one whose write failed, to be written again
    std::unique_ptr<LogFolding> m_logFolding;   // copying written batches into the file
    sqlite3 *m_readDb = nullptr;
    bool m_readDbFailed = false;
    mutable std::mutex m_damageMutex;
    mutable std::optional<QString> m_damage; // under m_damageMutex
    // Reads planned ahead, on a thread and connection of its own; last, so that it stops before the
    // rest goes.
    std::unique_ptr<RangeReader> m_rangeReader;
};
