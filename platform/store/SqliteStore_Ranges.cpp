// Reading a part of an entity: the rows in a range of keys, or pointing into one, and the keys of
// all rows without their values. Each goes through an index (the table's key or the to-one's).
// Reads planned ahead run on a thread of their own while the caller works on the part before:
// stepping through the rows and making their values is most of a range read, and the rows do not
// depend on the objects the caller holds.
#include "platform/store/SqliteStorePrivate.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <system_error>

namespace {

// The key a range read compares: the row's own, or its to-one's target; 0 for none.
qint64 rangeKey(const StoreRow &row, const RelationshipDescription *through)
{
    if (!through)
        return row.primaryKey;
    const QVariant &value = row.values[size_t(through->slot())];
    return value.metaType() == QMetaType::fromType<ObjectRef>()
               ? static_cast<const ObjectRef *>(value.constData())->primaryKey
               : 0;
}

} // namespace

QString SqliteStore::rangeSql(const EntityDescription *entity, const EntityDescription *member,
                              const RelationshipDescription *through) const
{
    const Schema::Layout &layout = m_schema->layout(entity);
    const Schema::Table &table = m_schema->tables[size_t(layout.table)];
    const QString column = through ? table.columns[size_t(layout.slots[size_t(through->slot())].column)].name
                                   : QStringLiteral("Z_PK");
    // A statement per entity reads its own columns alone; "+Z_ENT" keeps the planner on the index
    // of the range's column.
    return QStringLiteral("SELECT %1 FROM %2 WHERE +Z_ENT = %3 AND %4 BETWEEN ? AND ?")
        .arg(m_schema->layout(member).ownSelectList, table.name, QString::number(member->number()), column);
}

bool SqliteStore::readRangeRows(sqlite3_stmt *statement, const EntityDescription *member, StoreRow &row,
                                const std::function<void(StoreRow &row)> &sink) const
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        readRow(statement, member, row, true);
        sink(row);
    }
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

Result<void> SqliteStore::fetchRowsInKeyRange(const EntityDescription *entity,
                                              const RelationshipDescription *through, qint64 first,
                                              qint64 last, const std::function<void(StoreRow &row)> &sink)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    if (m_rangeReader && m_rangeReader->answer(entity, through, first, last, sink))
        return success();
    const int tableIndex = m_schema->layout(entity).table;
    if (const Result<void> loaded = loadCounts(tableIndex); !loaded)
        return loaded;
    StoreRow row;
    for (const EntityDescription *member : entity->selfAndDescendants()) {
        if (m_entityRows[size_t(member->number() - 1)] <= 0)
            continue;
        Result<sqlite3_stmt *> prepared = statement(rangeSql(entity, member, through));
        if (!prepared)
            return Error{prepared.error()};
        sqlite3_bind_int64(*prepared, 1, first);
        sqlite3_bind_int64(*prepared, 2, last);
        if (!readRangeRows(*prepared, member, row, sink))
            return error(QStringLiteral("cannot be read"));
    }
    return success();
}

Result<std::vector<ObjectRef>> SqliteStore::fetchKeys(const EntityDescription *entity)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    const Schema::Table &table = m_schema->tables[size_t(m_schema->layout(entity).table)];
    const QString filter = entityFilter(entity);
    const QString sql =
        QStringLiteral("SELECT Z_PK, Z_ENT FROM %1%2 ORDER BY Z_PK")
            .arg(table.name, filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter);
    std::vector<ObjectRef> keys;
    const Result<void> read = readRows(sql, [&keys](sqlite3_stmt *row) {
        keys.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int(row, 1)});
    });
    if (!read)
        return Error{read.error()};
    return keys;
}

namespace {

// Threads that read a plan side by side: a part's reads are many and mostly independent, and one
// thread falls behind the caller.
constexpr int rangeReaders = 3;

} // namespace

void SqliteStore::readAhead(std::vector<KeyRangeRead> reads)
{
    if (reads.empty()) {
        m_rangeReader.reset();
        return;
    }
    // The readers' connections see what this one does once the writes in the background are in
    // the file: the context writes only in a save, and a save drops the plans.
    if (!settleBulkWrite())
        return;
    auto plan = std::make_shared<RangeReader::Plan>();
    plan->reads.reserve(reads.size());
    for (KeyRangeRead &request : reads) {
        RangeReader::Read &read = plan->reads.emplace_back();
        const int tableIndex = m_schema->layout(request.entity).table;
        if (!loadCounts(tableIndex))
            return;
        for (const EntityDescription *member : request.entity->selfAndDescendants()) {
            if (m_entityRows[size_t(member->number() - 1)] > 0)
                read.members.emplace_back(member, rangeSql(request.entity, member, request.through).toUtf8());
        }
        for (const size_t earlier : request.keysOfReads) {
            if (earlier < plan->reads.size() - 1)
                plan->reads[earlier].taken = true;
        }
        read.request = std::move(request);
    }
    if (!m_rangeReader) {
        // Without a mapping of the file: the pages it maps would count once more, beside those of
        // this connection's, towards the memory the process holds.
        std::vector<sqlite3 *> connections;
        for (int i = 0; i < rangeReaders; ++i) {
            if (sqlite3 *db = openCompanion(SQLITE_OPEN_READONLY))
                connections.push_back(db);
        }
        if (connections.empty())
            return;
        try {
            m_rangeReader = std::make_unique<RangeReader>(*this, connections);
        } catch (const std::system_error &) {
            // No thread to be had: the parts are read when they are asked for.
            return;
        }
    }
    m_rangeReader->plan(std::move(plan));
}

void SqliteStore::releaseValues(std::vector<std::vector<QVariant>> values, std::shared_ptr<void> more)
{
    if (m_rangeReader && (!values.empty() || more))
        m_rangeReader->release(std::move(values), std::move(more));
}

SqliteStore::RangeReader::RangeReader(const SqliteStore &store, const std::vector<sqlite3 *> &connections)
    : m_store(store)
{
    for (sqlite3 *db : connections) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->db = db;
    }
    try {
        for (const std::unique_ptr<Worker> &worker : m_workers)
            worker->thread = std::thread([this, &worker = *worker] { run(worker); });
    } catch (...) {
        stop();
        throw;
    }
}

SqliteStore::RangeReader::~RangeReader()
{
    stop();
}

void SqliteStore::RangeReader::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (const std::unique_ptr<Worker> &worker : m_workers) {
        if (worker->thread.joinable())
            worker->thread.join();
        for (sqlite3_stmt *statement : std::as_const(worker->statements))
            sqlite3_finalize(statement);
        sqlite3_close_v2(worker->db);
    }
    m_workers.clear();
}

void SqliteStore::RangeReader::plan(std::shared_ptr<Plan> plan)
{
    {
        std::lock_guard lock(m_mutex);
        while (m_plans.size() > 1)
            m_plans.pop_front();
        m_plans.push_back(std::move(plan));
    }
    m_changed.notify_all();
}

void SqliteStore::RangeReader::release(std::vector<std::vector<QVariant>> values, std::shared_ptr<void> more)
{
    {
        std::lock_guard lock(m_mutex);
        m_released.push_back({std::move(values), std::move(more)});
    }
    m_changed.notify_one();
}

std::pair<std::shared_ptr<SqliteStore::RangeReader::Plan>, size_t> SqliteStore::RangeReader::nextRead()
{
    for (const std::shared_ptr<Plan> &plan : m_plans) {
        for (size_t index = 0; index < plan->reads.size(); ++index) {
            Read &read = plan->reads[index];
            if (read.state != Read::State::Waiting)
                continue;
            const std::vector<size_t> &earlier = read.request.keysOfReads;
            if (std::all_of(earlier.begin(), earlier.end(), [&](size_t i) {
                    return i >= index || plan->reads[i].state == Read::State::Done;
                })) {
                read.state = Read::State::Reading;
                return {plan, index};
            }
        }
    }
    return {nullptr, 0};
}

void SqliteStore::RangeReader::run(Worker &worker)
{
    for (;;) {
        std::shared_ptr<Plan> plan;
        size_t index = 0;
        std::vector<Released> released;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                if (m_stop)
                    return true;
                std::tie(plan, index) = nextRead();
                return plan || !m_released.empty();
            });
            if (m_stop)
                return;
            // Reads first: the caller may be waiting for them.
            if (!plan)
                released.swap(m_released);
        }
        if (!plan)
            continue; // the values go here, outside the lock
        read(worker, *plan, index);
        {
            std::lock_guard lock(m_mutex);
            plan->reads[index].state = Read::State::Done;
        }
        m_changed.notify_all();
    }
}

void SqliteStore::RangeReader::read(Worker &worker, Plan &plan, size_t index)
{
    Read &read = plan.reads[index];
    const KeyRangeRead &request = read.request;
    std::vector<qint64> keys = request.keys;
    const EntityDescription *kind = request.through ? request.through->destination() : request.entity;
    for (const size_t earlier : request.keysOfReads) {
        if (earlier >= index)
            continue;
        for (const auto &[key, entity] : plan.reads[earlier].keys) {
            if (entity->isKindOf(kind))
                keys.push_back(key);
        }
    }
    read.ranges = keyRuns(std::move(keys), request.widestGap);
    std::vector<StoreRow> rows;
    StoreRow row;
    const auto keep = [&rows](StoreRow &read) { rows.push_back(std::move(read)); };
    for (const auto &[member, sql] : read.members) {
        sqlite3_stmt *&prepared = worker.statements[sql];
        if (!prepared && sqlite3_prepare_v2(worker.db, sql.constData(), int(sql.size()), &prepared,
                                            nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            prepared = nullptr;
        }
        if (!prepared) {
            read.failed = true;
            return;
        }
        for (const auto &[first, last] : read.ranges) {
            sqlite3_bind_int64(prepared, 1, first);
            sqlite3_bind_int64(prepared, 2, last);
            if (!m_store.readRangeRows(prepared, member, row, keep)) {
                read.failed = true;
                return;
            }
        }
    }
    // In key order, so that the caller finds a range's rows by bisection; the rows of one key in the
    // order of their own keys, as the caller wants them.
    std::vector<qint64> rowKeys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rowKeys[i] = rangeKey(rows[i], request.through);
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return rowKeys[a] != rowKeys[b] ? rowKeys[a] < rowKeys[b] : rows[a].primaryKey < rows[b].primaryKey;
    });
    read.rows.reserve(rows.size());
    read.rowKeys.reserve(rows.size());
    for (const size_t i : order) {
        read.rows.push_back(std::move(rows[i]));
        read.rowKeys.push_back(rowKeys[i]);
    }
    read.handed.assign(read.rows.size(), false);
    if (read.taken) {
        read.keys.reserve(read.rows.size());
        for (const StoreRow &each : read.rows)
            read.keys.emplace_back(each.primaryKey, each.entity);
    }
}

bool SqliteStore::RangeReader::answer(const EntityDescription *entity, const RelationshipDescription *through,
                                      qint64 first, qint64 last,
                                      const std::function<void(StoreRow &row)> &sink)
{
    std::shared_ptr<Plan> plan;
    Read *found = nullptr;
    size_t from = 0;
    size_t to = 0;
    {
        std::unique_lock lock(m_mutex);
        for (const std::shared_ptr<Plan> &queued : m_plans) {
            for (Read &read : queued->reads) {
                if (read.request.entity != entity || read.request.through != through)
                    continue;
                m_changed.wait(lock, [&] { return read.state == Read::State::Done; });
                if (read.failed)
                    continue;
                // The range lies in one of the read's ranges, or the read does not hold all its rows.
                const auto after =
                    std::upper_bound(read.ranges.begin(), read.ranges.end(), first,
                                     [](qint64 key, const auto &range) { return key < range.first; });
                if (after == read.ranges.begin() || std::prev(after)->second < last)
                    continue;
                // Rows handed out before have lost their values; a later read may hold them still
                // (the ranges of neighbouring parts overlap), else the store reads them again. The
                // read is done: its rows are this thread's now.
                const auto begin = std::lower_bound(read.rowKeys.begin(), read.rowKeys.end(), first);
                const auto end = std::upper_bound(begin, read.rowKeys.end(), last);
                from = size_t(begin - read.rowKeys.begin());
                to = size_t(end - read.rowKeys.begin());
                if (std::find(read.handed.begin() + qsizetype(from), read.handed.begin() + qsizetype(to),
                              true) != read.handed.begin() + qsizetype(to))
                    continue;
                plan = queued;
                found = &read;
                break;
            }
            if (found)
                break;
        }
    }
    if (!found)
        return false;
    for (size_t i = from; i < to; ++i) {
        found->handed[i] = true;
        sink(found->rows[i]);
    }
    return true;
}
