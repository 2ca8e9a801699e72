// The indexes: left off through a run of bulk saves, built after it on a connection of their own,
// and so again when a file is opened without them. Closing does not wait for a build: it stops it,
// and the next opening builds what is missing.
#include "platform/store/SqliteStorePrivate.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <system_error>
#include <thread>

using namespace sqlitestore;

Result<void> SqliteStore::startIndexBuild()
{
    if (std::find(m_indexesOff.begin(), m_indexesOff.end(), true) == m_indexesOff.end())
        return success();
    // Built on a connection of its own, in one transaction, while this one goes on reading (without
    // the indexes until it commits, as between the bulk saves). The next save waits for it; closing
    // stops it. A build that fails or is stopped leaves the indexes off, to be built at the next
    // opening.
    QStringList statements;
    for (size_t i = 0; i < m_schema->tables.size(); ++i) {
        if (m_indexesOff[i])
            statements.append(indexStatements(m_schema->tables[i], true));
    }
    sqlite3 *db = openCompanion(SQLITE_OPEN_READWRITE);
    bool opened = db != nullptr;
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA cache_size = -8192"})
        opened = opened && sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (opened) {
        auto build = std::make_unique<IndexBuild>();
        build->connection = db;
        try {
            build->thread = std::thread([db, statements, build = build.get()] {
                const auto go = [&](const char *sql) {
                    return !build->cancelled.load() &&
                           sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
                };
                bool built = go("BEGIN IMMEDIATE");
                for (qsizetype i = 0; built && i < statements.size(); ++i)
                    built = go(statements[i].toUtf8().constData());
                if (built)
                    built = go("COMMIT");
                if (!built) {
                    build->failure = build->cancelled.load() ? QStringLiteral("stopped")
                                                             : QString::fromUtf8(sqlite3_errmsg(db));
                    if (build->failure.isEmpty())
                        build->failure = QStringLiteral("unknown error");
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                const std::lock_guard lock(build->connectionLock);
                sqlite3_close_v2(db);
                build->connection = nullptr;
            });
            m_indexBuild = std::move(build);
            return success();
        } catch (const std::system_error &) {
            // No thread to be had: built on this connection.
        }
    }
    sqlite3_close_v2(db);
    return buildMissingIndexes();
}

void SqliteStore::stopIndexBuild()
{
    if (!m_indexBuild)
        return;
    m_indexBuild->cancelled.store(true);
    {
        const std::lock_guard lock(m_indexBuild->connectionLock);
        if (m_indexBuild->connection)
            sqlite3_interrupt(m_indexBuild->connection);
    }
    finishIndexBuild();
}

void SqliteStore::finishIndexBuild()
{
    if (!m_indexBuild)
        return;
    m_indexBuild->thread.join();
    if (m_indexBuild->failure.isEmpty())
        m_indexesOff.assign(m_indexesOff.size(), false);
    else if (!m_indexBuild->cancelled.load())
        qWarning("SqliteStore: the indexes of “%s” could not be built: %s", qUtf8Printable(m_path),
                 qUtf8Printable(m_indexBuild->failure));
    m_indexBuild.reset();
}

Result<void> SqliteStore::findMissingIndexes()
{
    QSet<QString> present;
    const Result<void> read = readRows(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), [&](sqlite3_stmt *row) {
            present.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))));
        });
    if (!read)
        return read;
    for (size_t i = 0; i < m_schema->tables.size(); ++i) {
        for (const IndexSpec &spec : indexSpecs(m_schema->tables[i])) {
            if (!present.contains(spec.name))
                m_indexesOff[i] = true;
        }
    }
    return success();
}

QByteArray SqliteStore::pageCacheSql() const
{
    return "PRAGMA cache_size = -" + QByteArray::number(m_pageCacheKibibytes);
}

void SqliteStore::setPageCacheLimit(int kibibytes)
{
    m_pageCacheKibibytes = std::max(kibibytes, 64);
    sqlite3_exec(db(), pageCacheSql().constData(), nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(db()); // what a smaller limit leaves over goes now
}

Result<void> SqliteStore::buildMissingIndexes()
{
    if (std::find(m_indexesOff.begin(), m_indexesOff.end(), true) == m_indexesOff.end())
        return success();
    if (sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be saved"));
    sqlite3_exec(db(), "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < m_schema->tables.size(); ++i) {
        if (!m_indexesOff[i])
            continue;
        for (const QString &create : indexStatements(m_schema->tables[i], true)) {
            if (sqlite3_exec(db(), create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                const Error failure = error(QStringLiteral("cannot be saved"));
                sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_exec(db(), pageCacheSql().constData(), nullptr, nullptr, nullptr);
                return failure;
            }
        }
    }
    const int committed = sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr);
    const Error failure = error(QStringLiteral("cannot be saved"));
    if (committed != SQLITE_OK)
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
    // The sort of a large index takes memory as the page cache allows; smaller runs spill to disk.
    sqlite3_exec(db(), pageCacheSql().constData(), nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(db());
    if (committed != SQLITE_OK)
        return failure;
    m_indexesOff.assign(m_indexesOff.size(), false);
    return success();
}
