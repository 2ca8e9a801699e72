// Reading a part of an entity: the rows in a range of keys, or pointing into one, and the keys of
// all rows without their values. Each goes through an index (the table's key or the to-one's).
#include "platform/store/SqliteStorePrivate.h"

#include <sqlite3.h>

Result<void> SqliteStore::fetchRowsInKeyRange(const EntityDescription *entity, const RelationshipDescription *through,
                                              qint64 first, qint64 last,
                                              const std::function<void(StoreRow &row)> &sink)
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return Error{settled.error()};
    const int tableIndex = m_schema->layout(entity).table;
    const Schema::Table &table = m_schema->tables[size_t(tableIndex)];
    if (const Result<void> loaded = loadCounts(tableIndex); !loaded)
        return loaded;
    const QString column = through ? table.columns[size_t(m_schema->layout(entity).slots[size_t(through->slot())].column)].name
                                   : QStringLiteral("Z_PK");
    // A statement per entity reads its own columns alone; "+Z_ENT" keeps the planner on the index
    // of the range's column.
    StoreRow row;
    for (const EntityDescription *member : entity->selfAndDescendants()) {
        if (m_entityRows[size_t(member->number() - 1)] <= 0)
            continue;
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE +Z_ENT = %3 AND %4 BETWEEN ? AND ?")
                                .arg(m_schema->layout(member).ownSelectList, table.name,
                                     QString::number(member->number()), column);
        Result<sqlite3_stmt *> prepared = statement(sql);
        if (!prepared)
            return Error{prepared.error()};
        sqlite3_bind_int64(*prepared, 1, first);
        sqlite3_bind_int64(*prepared, 2, last);
        int rc;
        while ((rc = sqlite3_step(*prepared)) == SQLITE_ROW) {
            readRow(*prepared, member, row, true);
            sink(row);
        }
        sqlite3_reset(*prepared);
        if (rc != SQLITE_DONE)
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
    const QString sql = QStringLiteral("SELECT Z_PK, Z_ENT FROM %1%2 ORDER BY Z_PK")
                            .arg(table.name, filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter);
    std::vector<ObjectRef> keys;
    const Result<void> read = readRows(sql, [&keys](sqlite3_stmt *row) {
        keys.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int(row, 1)});
    });
    if (!read)
        return Error{read.error()};
    return keys;
}
