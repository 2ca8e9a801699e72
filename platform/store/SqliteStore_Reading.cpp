// Reading rows: whole fetches (the large entities on reader threads of their own), one row by
// key, the members of a to-many relationship, and counts.
#include "platform/store/SqliteStorePrivate.h"

#include "platform/foundation/ParallelFor.h"
#include "platform/store/Predicate.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

using namespace sqlitestore;

void SqliteStore::readRow(sqlite3_stmt *statement, const EntityDescription *entity, StoreRow &row,
                          bool ownColumns) const
{
    const Schema::Layout &layout = m_schema->layout(entity);
    const std::vector<Schema::ReadColumn> &columns = ownColumns ? layout.ownRead : layout.tableRead;
    row.primaryKey = sqlite3_column_int64(statement, 0);
    row.entity = entity;
    row.version = sqlite3_column_int(statement, 2);
    // Each value is made in its place: a whole fetch makes millions of them. The column's value
    // object is read directly, without the statement-level checks of each sqlite3_column call.
    row.values.clear();
    row.values.reserve(columns.size());
    for (const Schema::ReadColumn &where : columns) {
        sqlite3_value *value = sqlite3_column_value(statement, where.column);
        if (sqlite3_value_type(value) == SQLITE_NULL) {
            row.values.emplace_back();
            continue;
        }
        switch (where.kind) {
        case Schema::ReadColumn::Reference: {
            const int number = where.entityColumn >= 0
                                   ? sqlite3_value_int(sqlite3_column_value(statement, where.entityColumn))
                                   : 0;
            row.values.push_back(QVariant::fromValue(ObjectRef{sqlite3_value_int64(value), number}));
            break;
        }
        case Schema::ReadColumn::String: {
            // Text before its length: reading the text may convert it, which sets the length.
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            row.values.emplace_back(QString::fromUtf8(text, sqlite3_value_bytes(value)));
            break;
        }
        case Schema::ReadColumn::Boolean:
            row.values.emplace_back(sqlite3_value_int64(value) != 0);
            break;
        case Schema::ReadColumn::Integer32:
            row.values.emplace_back(sqlite3_value_int(value));
            break;
        case Schema::ReadColumn::Integer64:
            row.values.emplace_back(qint64(sqlite3_value_int64(value)));
            break;
        case Schema::ReadColumn::Float:
            row.values.emplace_back(float(sqlite3_value_double(value)));
            break;
        case Schema::ReadColumn::Double:
            row.values.emplace_back(sqlite3_value_double(value));
            break;
        case Schema::ReadColumn::Date:
            row.values.emplace_back(dateFromSeconds(sqlite3_value_double(value)));
            break;
        case Schema::ReadColumn::Binary: {
            const void *data = sqlite3_value_blob(value);
            const int size = sqlite3_value_bytes(value);
            row.values.emplace_back(size > 0 ? QByteArray(static_cast<const char *>(data), size)
                                             : QByteArray(""));
            break;
        }
        }
    }
}

Result<void> SqliteStore::fetchRows(const EntityDescription *entity, const SqlWhere *where,
                                    const std::function<void(StoreRow &row)> &sink)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    const Schema::Table &table = m_schema->tables[size_t(m_schema->layout(entity).table)];
    if (!where)
        return fetchRowsByEntity(entity, sink);
    QStringList conditions;
    const QString filter = entityFilter(entity);
    if (!filter.isEmpty())
        conditions.append(filter);
    if (where)
        conditions.append(u'(' + where->sql + u')');
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(table.selectList, table.name);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY Z_PK");
    Result<sqlite3_stmt *> prepared = statement(sql);
    if (!prepared)
        return Error{prepared.error()};
    if (where) {
        for (qsizetype i = 0; i < where->values.size(); ++i)
            bindVariant(*prepared, int(i) + 1, where->values[i]);
    }
    StoreRow row;
    int rc;
    while ((rc = sqlite3_step(*prepared)) == SQLITE_ROW) {
        const EntityDescription *rowEntity = m_model->entityWithNumber(sqlite3_column_int(*prepared, 1));
        if (!rowEntity || !rowEntity->isKindOf(entity))
            continue;
        readRow(*prepared, rowEntity, row);
        sink(row);
    }
    sqlite3_reset(*prepared);
    if (rc != SQLITE_DONE)
        return error(QStringLiteral("cannot be read"));
    return success();
}

namespace {

// From this many rows on, an entity's rows of a whole fetch are read and made into values on a
// thread of their own, over a connection of its own, while the caller takes them in key order:
// stepping and decoding is most of a large fetch, and the entities' statements are independent.
constexpr qint64 rowsForOwnThread = 8192;
// A larger entity is read by several threads, each over one range of the keys, up to one per core
// (at least two): one thread would fall behind the caller, and while the caller takes the first
// range's rows the others are read ahead, so the fewer rows per range the sooner it is done.
constexpr qint64 rowsPerThread = 8192;
constexpr size_t rowsPerChunk = 1024;
// The readers of later key ranges read their rows ahead while the caller takes earlier ones: the
// rows become the objects' values anyway, so holding them costs little beyond those.
constexpr size_t chunksAhead = 4096;

} // namespace

// The rows of one statement read ahead on a thread: chunks of rows, at most chunksAhead waiting.
// The thread opens its connection and prepares the statement itself (opening one reads the
// schema, which takes a while): the readers start side by side instead of one after the other.
class SqliteStore::RowReader {
public:
    RowReader(const SqliteStore &store, const EntityDescription *entity, QByteArray sql)
        : m_store(store), m_entity(entity), m_sql(std::move(sql))
    {
        // The connection goes with the thread: closing one (its mapping of the file) takes a while.
        m_thread = std::thread([this] {
            if (open())
                run();
            sqlite3_finalize(m_statement);
            sqlite3_close_v2(m_db);
        });
    }
    ~RowReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Whether the thread had no connection or statement of its own: it read nothing.
    bool unopened()
    {
        std::lock_guard lock(m_mutex);
        return m_unopened;
    }

    // The next row, nullptr at the end; a failure sets error.
    StoreRow *next(QString &error)
    {
        if (++m_position < m_current.size())
            return &m_current[m_position];
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
        if (m_ready.empty()) {
            error = m_error;
            return nullptr;
        }
        m_current = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        m_position = 0;
        return &m_current[0];
    }

private:
    bool open()
    {
        m_db = m_store.openCompanion(SQLITE_OPEN_READONLY);
        if (m_db) {
            sqlite3_exec(m_db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
            if (sqlite3_prepare_v2(m_db, m_sql.constData(), int(m_sql.size()), &m_statement, nullptr) ==
                SQLITE_OK)
                return true;
        }
        std::lock_guard lock(m_mutex);
        m_unopened = true;
        m_done = true;
        m_changed.notify_all();
        return false;
    }
    void run()
    {
        std::vector<StoreRow> chunk;
        int rc;
        while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
            chunk.emplace_back();
            m_store.readRow(m_statement, m_entity, chunk.back(), true);
            if (chunk.size() == rowsPerChunk && !hand(chunk))
                return;
        }
        std::lock_guard lock(m_mutex);
        if (!chunk.empty())
            m_ready.push_back(std::move(chunk));
        if (rc != SQLITE_DONE) {
            m_store.noteFailure(m_db);
            m_error = QStringLiteral("The store “%1” cannot be read: %2")
                          .arg(m_store.path(), QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        m_done = true;
        m_changed.notify_all();
    }
    // False when the reader is to stop.
    bool hand(std::vector<StoreRow> &chunk)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready.size() < chunksAhead || m_stop; });
        if (m_stop)
            return false;
        m_ready.push_back(std::move(chunk));
        chunk = {};
        chunk.reserve(rowsPerChunk);
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    const SqliteStore &m_store;
    const EntityDescription *m_entity;
    const QByteArray m_sql;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<StoreRow>> m_ready;
    bool m_done = false;
    bool m_stop = false;
    bool m_unopened = false;
    QString m_error;
    std::vector<StoreRow> m_current;
    size_t m_position = 0;
};

// A row of a table shared by several entities holds a column for every key of all of them, and
// SQLite decodes every selected column of each row it answers: a whole fetch through the table's
// select list spends most of its reading on the NULL columns of the other entities. A statement
// per entity selects that entity's columns alone. A large entity scans the table (skipping the
// others' rows costs little), a small one goes through the index on Z_ENT.
Result<void> SqliteStore::fetchRowsByEntity(const EntityDescription *entity,
                                            const std::function<void(StoreRow &row)> &sink)
{
    const int tableIndex = m_schema->layout(entity).table;
    const Schema::Table &table = m_schema->tables[size_t(tableIndex)];
    if (const Result<void> loaded = loadCounts(tableIndex); !loaded)
        return loaded;
    qint64 tableRows = 0;
    for (const EntityDescription *member : table.root->selfAndDescendants())
        tableRows += m_entityRows[size_t(member->number() - 1)];
    // A source is read on this connection, or ahead by a reader.
    struct Source {
        const EntityDescription *entity;
        sqlite3_stmt *statement = nullptr;
        std::unique_ptr<RowReader> reader;
        StoreRow *row = nullptr; // the reader's row it stands on
        qint64 key = 0;          // of the row it stands on
        QString sql;             // a reader's range
        bool started = true;     // false: a reader not asked yet, key its range's first
    };
    std::vector<Source> sources;
    qint64 highest = 0;
    for (const EntityDescription *member : entity->selfAndDescendants()) {
        if (m_entityRows[size_t(member->number() - 1)] >= rowsForOwnThread) {
            const Result<qint64> found = highestKey(tableIndex);
            if (!found)
                return Error{found.error()};
            highest = *found;
            break;
        }
    }
    const auto resetAll = [&sources] {
        for (const Source &source : sources) {
            if (source.statement)
                sqlite3_reset(source.statement);
        }
    };
    for (const EntityDescription *member : entity->selfAndDescendants()) {
        const qint64 rows = m_entityRows[size_t(member->number() - 1)];
        if (rows <= 0)
            continue;
        // "+Z_ENT" keeps the planner off the index: a scan reads the table's pages in order.
        const bool scan = rows * 16 >= tableRows;
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3Z_ENT = %4 ORDER BY Z_PK")
                .arg(m_schema->layout(member).ownSelectList, table.name,
                     scan ? QStringLiteral("+") : QString(), QString::number(member->number()));
        if (rows >= rowsForOwnThread) {
            // A reader's connection sees what this one does: the context writes only in a save.
            const qint64 cores = std::clamp<qint64>(qint64(ParallelFor::usableCoreCount()), 2, 16);
            const qint64 ranges = std::clamp<qint64>(rows / rowsPerThread, 1, cores);
            std::vector<Source> readers;
            for (qint64 range = 0; range < ranges; ++range) {
                const qint64 from = highest * range / ranges + 1;
                // The last range is open: rows another program added since still belong to it.
                const qint64 to =
                    range + 1 == ranges ? std::numeric_limits<qint64>::max() : highest * (range + 1) / ranges;
                Source source{member};
                source.key = from;
                source.started = false;
                source.sql =
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3Z_ENT = %4 AND Z_PK BETWEEN %5 AND %6 "
                                   "ORDER BY Z_PK")
                        .arg(m_schema->layout(member).ownSelectList, table.name,
                             scan ? QStringLiteral("+") : QString(), QString::number(member->number()),
                             QString::number(from), QString::number(to));
                try {
                    source.reader = std::make_unique<RowReader>(*this, member, source.sql.toUtf8());
                } catch (const std::system_error &) {
                    break; // no thread to be had
                }
                readers.push_back(std::move(source));
            }
            // Without threads of their own (they could not be started), it is read on this one.
            if (qint64(readers.size()) == ranges) {
                for (Source &reader : readers)
                    sources.push_back(std::move(reader));
                continue;
            }
        }
        Source source{member};
        {
            Result<sqlite3_stmt *> prepared = statement(sql);
            if (!prepared) {
                resetAll();
                return Error{prepared.error()};
            }
            source.statement = *prepared;
        }
        sources.push_back(std::move(source));
    }
    const auto advance = [this](Source &source) -> Result<bool> {
        if (source.reader) {
            QString failure;
            source.row = source.reader->next(failure);
            if (source.row) {
                source.key = source.row->primaryKey;
                return true;
            }
            if (!source.reader->unopened()) {
                if (!failure.isEmpty())
                    return Error{failure};
                return false;
            }
            // Without a connection of its own (it could not be opened), the range is read on this
            // one: the reader read none of it.
            source.reader.reset();
            Result<sqlite3_stmt *> prepared = statement(source.sql);
            if (!prepared)
                return Error{prepared.error()};
            source.statement = *prepared;
        }
        const int rc = sqlite3_step(source.statement);
        if (rc == SQLITE_ROW) {
            source.key = sqlite3_column_int64(source.statement, 0);
            return true;
        }
        if (rc != SQLITE_DONE)
            return error(QStringLiteral("cannot be read"));
        sqlite3_reset(source.statement);
        return false;
    };
    // A reader stands on the first key of its range until its rows are first asked for: the caller
    // goes on with the first range without waiting for the others to start.
    std::vector<Source *> active;
    for (Source &source : sources) {
        if (source.reader) {
            active.push_back(&source);
            continue;
        }
        const Result<bool> more = advance(source);
        if (!more) {
            resetAll();
            return Error{more.error()};
        }
        if (*more)
            active.push_back(&source);
    }
    StoreRow row;
    while (!active.empty()) {
        size_t next = 0;
        for (size_t i = 1; i < active.size(); ++i) {
            if (active[i]->key < active[next]->key)
                next = i;
        }
        Source &source = *active[next];
        if (source.started) {
            if (source.reader) {
                sink(*source.row);
            } else {
                readRow(source.statement, source.entity, row, true);
                sink(row);
            }
        }
        source.started = true;
        const Result<bool> more = advance(source);
        if (!more) {
            resetAll();
            return Error{more.error()};
        }
        if (!*more)
            active.erase(active.begin() + qsizetype(next));
    }
    return success();
}

Result<qint64> SqliteStore::outsideChangeMark()
{
    // SQLite's data version of a connection moves with every commit of another connection, and
    // with none of its own (the batches written in the background use this connection too).
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    qint64 mark = 0;
    const Result<void> read = readRows(QStringLiteral("PRAGMA data_version"),
                                       [&mark](sqlite3_stmt *row) { mark = sqlite3_column_int64(row, 0); });
    if (!read)
        return Error{read.error()};
    return mark;
}

Result<std::optional<StoreRow>> SqliteStore::fetchRow(const EntityDescription *root, qint64 primaryKey)
{
    Schema::Table &table = m_schema->tables[size_t(root->rootIndex())];
    // A row the write in the background does not touch is read as committed, on a connection of
    // its own, instead of waiting for the write.
    const bool aside = m_bulkWrite && !m_failedBatch &&
                       !m_bulkWrite->touches(root->rootIndex(), primaryKey) && readConnection();
    if (!aside) {
        if (const Result<void> settled = settleBulkWrite(); !settled)
            return Error{settled.error()};
    }
    sqlite3 *const connection = aside ? m_readDb : db();
    const auto readFailure = [this](sqlite3 *failed) {
        noteFailure(failed);
        return Error{QStringLiteral("The store “%1” cannot be read: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(failed)))};
    };
    sqlite3_stmt *&prepared = aside ? table.readRowStatement : table.rowStatement;
    if (!prepared && aside) {
        const QByteArray utf8 = table.rowSql.toUtf8();
        if (sqlite3_prepare_v3(connection, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                               &prepared, nullptr) != SQLITE_OK)
            return readFailure(connection);
    } else if (!prepared) {
        Result<sqlite3_stmt *> made = statement(table.rowSql);
        if (!made)
            return Error{made.error()};
        prepared = *made;
    }
    sqlite3_reset(prepared);
    sqlite3_bind_int64(prepared, 1, primaryKey);
    const int rc = sqlite3_step(prepared);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(prepared);
        return std::optional<StoreRow>();
    }
    if (rc != SQLITE_ROW) {
        const Error failure = readFailure(connection);
        sqlite3_reset(prepared);
        return failure;
    }
    const EntityDescription *entity = m_model->entityWithNumber(sqlite3_column_int(prepared, 1));
    if (!entity || entity->root() != root) {
        sqlite3_reset(prepared);
        return std::optional<StoreRow>();
    }
    StoreRow row;
    readRow(prepared, entity, row);
    sqlite3_reset(prepared);
    return std::optional<StoreRow>(std::move(row));
}

Result<std::vector<ObjectRef>> SqliteStore::fetchList(const RelationshipDescription *relationship,
                                                      qint64 ownerKey)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    const EntityDescription *destination = relationship->destination();
    const Schema::Table &table = m_schema->tables[size_t(m_schema->layout(destination).table)];
    QString sql;
    if (relationship->isManyToMany()) {
        const Schema::Join &join = m_schema->joins[size_t(m_schema->joinOf.value(relationship))];
        const bool ownerEnd = join.owner == relationship;
        const QString mine = ownerEnd ? join.ownerColumn : join.memberColumn;
        const QString theirs = ownerEnd ? join.memberColumn : join.ownerColumn;
        sql =
            QStringLiteral(
                "SELECT t.Z_PK, t.Z_ENT FROM %1 j JOIN %2 t ON t.Z_PK = j.%3 WHERE j.%4 = ? ORDER BY t.Z_PK")
                .arg(join.table, table.name, theirs, mine);
    } else if (const RelationshipDescription *inverse = relationship->inverse()) {
        const Schema::Layout &layout = m_schema->layout(destination);
        const QString column = table.columns[size_t(layout.slots[size_t(inverse->slot())].column)].name;
        // "+Z_ENT" keeps the planner on the index of the to-one column.
        const QString filter = entityFilter(destination);
        sql = QStringLiteral("SELECT Z_PK, Z_ENT FROM %1 WHERE %2 = ?%3 ORDER BY Z_PK")
                  .arg(table.name, column, filter.isEmpty() ? QString() : QStringLiteral(" AND +") + filter);
    } else {
        return std::vector<ObjectRef>();
    }
    Result<sqlite3_stmt *> prepared = statement(sql);
    if (!prepared)
        return Error{prepared.error()};
    sqlite3_bind_int64(*prepared, 1, ownerKey);
    std::vector<ObjectRef> refs;
    int rc;
    while ((rc = sqlite3_step(*prepared)) == SQLITE_ROW)
        refs.push_back({sqlite3_column_int64(*prepared, 0), sqlite3_column_int(*prepared, 1)});
    sqlite3_reset(*prepared);
    if (rc != SQLITE_DONE)
        return error(QStringLiteral("cannot be read"));
    return refs;
}

Result<qint64> SqliteStore::count(const EntityDescription *entity, const SqlWhere *where)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    const int tableIndex = m_schema->layout(entity).table;
    if (!where) {
        const Result<void> loaded = loadCounts(tableIndex);
        if (!loaded)
            return Error{loaded.error()};
        qint64 n = 0;
        for (const EntityDescription *member : entity->selfAndDescendants())
            n += m_entityRows[size_t(member->number() - 1)];
        return n;
    }
    const Schema::Table &table = m_schema->tables[size_t(tableIndex)];
    QStringList conditions;
    const QString filter = entityFilter(entity);
    if (!filter.isEmpty())
        conditions.append(filter);
    conditions.append(u'(' + where->sql + u')');
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table.name + QStringLiteral(" WHERE ") +
                        conditions.join(QStringLiteral(" AND "));
    Result<sqlite3_stmt *> prepared = statement(sql);
    if (!prepared)
        return Error{prepared.error()};
    for (qsizetype i = 0; i < where->values.size(); ++i)
        bindVariant(*prepared, int(i) + 1, where->values[i]);
    if (sqlite3_step(*prepared) != SQLITE_ROW) {
        const Error failure = error(QStringLiteral("cannot be read"));
        sqlite3_reset(*prepared);
        return failure;
    }
    const qint64 n = sqlite3_column_int64(*prepared, 0);
    sqlite3_reset(*prepared);
    return n;
}

// The rows per entity of one table: from ARB_ENTITYCOUNTS when every entity of the table has its
// row there, stamped with the table's present highest Z_PK (a program that added rows, or removed
// the last one, leaves another), else counted by a scan.
Result<void> SqliteStore::loadCounts(int tableIndex)
{
    if (m_countsKnown[size_t(tableIndex)])
        return success();
    const Schema::Table &table = m_schema->tables[size_t(tableIndex)];
    const Result<qint64> highest = highestKey(tableIndex);
    if (!highest)
        return Error{highest.error()};
    std::vector<qint64> rows(m_entityRows.size(), 0);
    std::vector<bool> stamped(m_entityRows.size(), false);
    const auto belongs = [&](sqlite3_stmt *row) {
        const EntityDescription *entity = m_model->entityWithNumber(sqlite3_column_int(row, 0));
        return entity && entity->root() == table.root ? size_t(entity->number() - 1) : rows.size();
    };
    bool trusted = false;
    if (m_hasCountTable) {
        const auto keep = [&](sqlite3_stmt *row) {
            const size_t i = belongs(row);
            if (i == rows.size())
                return;
            rows[i] = sqlite3_column_int64(row, 1);
            stamped[i] = sqlite3_column_int64(row, 2) == *highest;
        };
        const Result<void> read =
            readRows(QStringLiteral("SELECT Z_ENT, Z_COUNT, Z_MAXPK FROM ") + countTableName(), keep);
        if (!read)
            return read;
        const auto &members = table.root->selfAndDescendants();
        trusted = std::all_of(members.begin(), members.end(), [&](const EntityDescription *member) {
            return stamped[size_t(member->number() - 1)] && rows[size_t(member->number() - 1)] >= 0;
        });
        // The stamp tells no edit of rows that kept the highest key. The table's own count (its
        // smallest index's pages, not its rows) must agree as well; a count that disagrees is
        // rebuilt below and written again with the next save.
        if (trusted) {
            qint64 cached = 0;
            for (const EntityDescription *member : members)
                cached += rows[size_t(member->number() - 1)];
            qint64 counted = -1;
            const Result<void> total =
                readRows(QStringLiteral("SELECT COUNT(*) FROM ") + table.name,
                         [&](sqlite3_stmt *row) { counted = sqlite3_column_int64(row, 0); });
            if (!total)
                return total;
            trusted = counted == cached;
        }
    }
    if (!trusted) {
        rows.assign(rows.size(), 0);
        const Result<void> read =
            readRows(QStringLiteral("SELECT Z_ENT, COUNT(*) FROM %1 GROUP BY Z_ENT").arg(table.name),
                     [&](sqlite3_stmt *row) {
                         const size_t i = belongs(row);
                         if (i < rows.size())
                             rows[i] = sqlite3_column_int64(row, 1);
                     });
        if (!read)
            return read;
    }
    for (const EntityDescription *member : table.root->selfAndDescendants())
        m_entityRows[size_t(member->number() - 1)] = rows[size_t(member->number() - 1)];
    m_countsKnown[size_t(tableIndex)] = true;
    m_countsTrusted[size_t(tableIndex)] = trusted;
    return success();
}

Result<qint64> SqliteStore::highestKey(int tableIndex)
{
    qint64 highest = 0;
    const QString sql = QStringLiteral("SELECT MAX(Z_PK) FROM ") + m_schema->tables[size_t(tableIndex)].name;
    const Result<void> read =
        readRows(sql, [&](sqlite3_stmt *row) { highest = sqlite3_column_int64(row, 0); });
    if (!read)
        return Error{read.error()};
    return highest;
}
