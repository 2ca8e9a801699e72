// Opening, creating and verifying the file; the store's own connection and its statement cache.
#include "platform/store/SqliteStorePrivate.h"

#include "platform/foundation/PartialFile.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

using namespace sqlitestore;

namespace {

// SQLite keeps statistics of its memory under one process-wide mutex, which every allocation of
// every connection takes: the readers of a whole fetch, each on a connection of its own, spent
// most of their time queued on it. Nothing here reads the statistics or sets a heap limit. Set as
// the library loads, before anything can start SQLite (afterwards it could no longer be changed).
// Tests inject failures into saves through triggers of their own (RAISE), which documents never hold.
std::atomic<bool> acceptsTriggers = false;

const bool sqliteStatisticsOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

// Which file a path names and what it holds, as far as the file system tells without reading it.
// The change time moves with every write and rename, the modification time with every write.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp &other) const
    {
        const auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// The files noteWrittenWhole named, each until its next opening; a few at most.
std::mutex writtenWholeMutex;
std::vector<std::pair<QString, FileStamp>> writtenWholeFiles;
constexpr size_t writtenWholeKept = 8;

// Whether path is a file noteWrittenWhole named and nothing changed since; forgets it either way.
bool takeWrittenWhole(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::optional<FileStamp> noted;
    {
        const std::lock_guard lock(writtenWholeMutex);
        for (auto it = writtenWholeFiles.begin(); it != writtenWholeFiles.end(); ++it) {
            if (it->first == absolute) {
                noted = it->second;
                writtenWholeFiles.erase(it);
                break;
            }
        }
    }
    // A log beside the file holds pages the file does not.
    return noted && stampOf(absolute) == noted && QFileInfo(absolute + QStringLiteral("-wal")).size() == 0;
}

} // namespace

void SqliteStore::noteWrittenWhole(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::optional<FileStamp> stamp = stampOf(absolute);
    const std::lock_guard lock(writtenWholeMutex);
    std::erase_if(writtenWholeFiles, [&absolute](const auto &file) { return file.first == absolute; });
    if (!stamp)
        return;
    if (writtenWholeFiles.size() == writtenWholeKept)
        writtenWholeFiles.erase(writtenWholeFiles.begin());
    writtenWholeFiles.emplace_back(absolute, *stamp);
}

namespace sqlitestore {

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

int openConnection(const QByteArray &fileName, int flags, sqlite3 **db, bool verified)
{
    const int rc = sqlite3_open_v2(fileName.constData(), db, flags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // A document is data: what its schema says beyond tables and indexes never runs, whatever
    // another program put there. The open check refuses files with triggers or views as well.
    const std::pair<int, int> options[] = {{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                           {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                                           {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                           {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
                                           {SQLITE_DBCONFIG_ENABLE_TRIGGER, verified ? 1 : 0}};
    for (const auto &[option, value] : options) {
        if (sqlite3_db_config(*db, option, value, nullptr) != SQLITE_OK)
            return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

} // namespace sqlitestore

SqliteStore::SqliteStore(const QString &path, std::shared_ptr<const ObjectModel> model)
    : PersistentStore(path, std::move(model)), m_schema(Schema::build(*m_model)),
      m_entityRows(m_model->entities().size(), 0), m_countsKnown(m_schema->tables.size(), false),
      m_countsTrusted(m_schema->tables.size(), false), m_indexesOff(m_schema->tables.size(), false),
      m_encodedRows(std::make_unique<EncodedRows>())
{
}

SqliteStore::~SqliteStore()
{
    if (const Result<void> settled = settleBulkWrite(); !settled)
        qWarning("SqliteStore: the last changes to “%s” are lost: %s", qUtf8Printable(m_path),
                 qUtf8Printable(settled.error()));
    stopLogFolding();
    // Indexes still to be built are left to the next opening, which builds them in the background:
    // a document closes at once after an import.
    stopIndexBuild();
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    for (const Schema::Table &table : m_schema->tables)
        sqlite3_finalize(table.readRowStatement);
    if (m_readDb)
        sqlite3_close_v2(m_readDb);
    if (m_db)
        sqlite3_close_v2(m_db);
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const QString &path,
                                                       std::shared_ptr<const ObjectModel> model)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Error{QStringLiteral("The store “%1” is not a file.").arg(path)};
    // A file that exists is never taken as a new store, however empty: only a missing one is made.
    if (!info.exists()) {
        if (const Result<void> made = createFile(path, model); !made)
            return Error{made.error()};
    }
    return openFile(path, std::move(model), false);
}

// Made under "<path>.creating" and renamed into place once its schema and metadata are written and
// it is closed: a kill leaves either no file at the path or the whole store, never a store without
// tables. What a killed creation left goes at the next creation of the same path.
Result<void> SqliteStore::createFile(const QString &path, const std::shared_ptr<const ObjectModel> &model)
{
    const QString partial = path + QStringLiteral(".creating");
    const auto removePartial = [&partial] {
        for (const char *companion : {"", "-journal", "-wal", "-shm"})
            QFile::remove(partial + QLatin1String(companion));
    };
    // Held while it is made, so that a sweep of leftovers by another run leaves it alone.
    Result<PartialFile> held = PartialFile::hold(partial);
    if (!held)
        return Error{QStringLiteral("The store “%1” cannot be created: %2").arg(path, held.error())};
    {
        Result<std::unique_ptr<SqliteStore>> made = openFile(partial, model, true);
        if (!made) {
            removePartial();
            return Error{made.error().replace(partial, path)};
        }
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removePartial();
        return Error{QStringLiteral("The store “%1” cannot be created: %2").arg(path, reason)};
    }
    // The rename itself lasts through a power cut once the folder is on disk.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return success();
}

Result<std::unique_ptr<SqliteStore>>
SqliteStore::openFile(const QString &path, std::shared_ptr<const ObjectModel> model, bool create)
{
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, std::move(model)));
    const bool fresh = create;
    if (!fresh && !isSqliteFile(path))
        return Error{
            QStringLiteral("The file “%1” is not a document store: it is not an SQLite database.").arg(path)};
    // Before the connection makes its log.
    store->m_writtenWhole = !fresh && takeWrittenWhole(path);
    // No connection mutex: one thread at a time uses each connection (see the header).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (fresh ? SQLITE_OPEN_CREATE : 0);
    if (openConnection(path.toUtf8(), flags, &store->m_db) != SQLITE_OK)
        return store->error(QStringLiteral("cannot be opened"));
    if (const char *file = sqlite3_db_filename(store->m_db, "main"))
        store->m_fileName = file;
    sqlite3_busy_timeout(store->m_db, 2000);
    sqlite3_extended_result_codes(store->m_db, 1);
    if (sqlite3_exec(store->m_db, store->pageCacheSql().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return store->error(QStringLiteral("is damaged or cannot be opened"));
    // Reads go straight to the file's pages in the system cache instead of copying each page into
    // the connection's cache first: opening a document reads most of it once. Only a hint (a
    // build without memory mapping keeps reading), so its outcome is not checked.
    sqlite3_exec(store->m_db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    // Verified before anything is written, so a foreign file stays untouched. The write-ahead log
    // keeps a save killed halfway out of the file; synchronous FULL makes each commit durable. The
    // log is folded back into the file once it holds 64 MB, not after every save of an import:
    // pages that several saves change are copied once.
    if (!fresh) {
        const Result<void> verified = store->verify();
        if (!verified)
            return Error{verified.error()};
    }
    for (const char *pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA wal_autocheckpoint = 16384"}) {
        if (sqlite3_exec(store->m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            return store->error(QStringLiteral("is damaged or cannot be opened"));
    }
    if (fresh) {
        const Result<void> created = store->create();
        if (!created)
            return Error{created.error()};
    } else {
        // A run of bulk saves that never ended, or a build stopped at close, left indexes off.
        const Result<void> found = store->findMissingIndexes();
        if (!found)
            return Error{found.error()};
        if (const Result<void> built = store->startIndexBuild(); !built)
            return Error{built.error()};
    }
    return store;
}

sqlite3 *SqliteStore::db() const
{
    Q_ASSERT_X(!m_writerBusy.load(std::memory_order_relaxed) || writingFor == this, "SqliteStore",
               "the writing connection is used by another thread while a batch is in flight");
    return m_db;
}

Error SqliteStore::error(const QString &what) const
{
    sqlite3 *const connection = m_db ? db() : nullptr;
    if (connection)
        noteFailure(connection);
    return Error{QStringLiteral("The store “%1” %2: %3")
                     .arg(m_path, what,
                          connection ? QString::fromUtf8(sqlite3_errmsg(connection))
                                     : QStringLiteral("out of memory"))};
}

Result<void> SqliteStore::execute(const QString &sql)
{
    if (sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be written"));
    return success();
}

Result<sqlite3_stmt *> SqliteStore::statement(const QString &sql)
{
    if (sqlite3_stmt *cached = m_statements.value(sql)) {
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return cached;
    }
    sqlite3_stmt *prepared = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(db(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                           nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be read"));
    m_statements.insert(sql, prepared);
    return prepared;
}

Result<void> SqliteStore::create()
{
    m_metadata.insert(uuidKey(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    m_metadata.insert(typeKey(), QStringLiteral("SQLite"));
    m_maxPrimaryKeys.assign(m_model->rootEntities().size(), 0);
    QStringList sql{QStringLiteral("BEGIN IMMEDIATE")};
    for (const Schema::Table &table : m_schema->tables) {
        QStringList columns{QStringLiteral("Z_PK INTEGER PRIMARY KEY"), QStringLiteral("Z_ENT INTEGER"),
                            QStringLiteral("Z_OPT INTEGER")};
        for (const Schema::Column &column : table.columns)
            columns.append(column.name + u' ' + column.type);
        sql.append(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", "))));
        sql.append(indexStatements(table, true));
    }
    for (const Schema::Join &join : m_schema->joins) {
        sql.append(QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, PRIMARY KEY (%2, %3))")
                       .arg(join.table, join.ownerColumn, join.memberColumn));
        sql.append(QStringLiteral("CREATE INDEX %1_%2_INDEX ON %1 (%2, %3)")
                       .arg(join.table, join.memberColumn, join.ownerColumn));
    }
    sql.append(QStringLiteral("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, "
                              "Z_SUPER INTEGER, Z_MAX INTEGER)"));
    sql.append(QStringLiteral("CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), "
                              "Z_PLIST BLOB)"));
    sql.append(countTableSql());
    for (const QString &statementText : std::as_const(sql)) {
        const Result<void> done = execute(statementText);
        if (!done) {
            sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
            return Error{QStringLiteral("The store “%1” cannot be created: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errmsg(db())))};
        }
    }
    const auto rollback = [this](const QString &what) -> Result<void> {
        const Error failure = error(what);
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    };
    Result<sqlite3_stmt *> insertKey = statement(
        QStringLiteral("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, ?, 0)"));
    if (!insertKey)
        return rollback(QStringLiteral("cannot be created"));
    for (const EntityDescription *entity : m_model->entities()) {
        sqlite3_reset(*insertKey);
        sqlite3_bind_int(*insertKey, 1, entity->number());
        bindText(*insertKey, 2, entity->name());
        sqlite3_bind_int(*insertKey, 3, entity->parent() ? entity->parent()->number() : 0);
        if (sqlite3_step(*insertKey) != SQLITE_DONE)
            return rollback(QStringLiteral("cannot be created"));
    }
    Result<sqlite3_stmt *> insertMetadata =
        statement(QStringLiteral("INSERT INTO Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST) VALUES (1, ?, ?)"));
    if (!insertMetadata)
        return rollback(QStringLiteral("cannot be created"));
    const QByteArray plist = PropertyList::toData(m_metadata, PropertyList::Format::Binary);
    bindText(*insertMetadata, 1, identifier());
    sqlite3_bind_blob(*insertMetadata, 2, plist.constData(), int(plist.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(*insertMetadata) != SQLITE_DONE)
        return rollback(QStringLiteral("cannot be created"));
    Result<sqlite3_stmt *> insertCount = statement(
        QStringLiteral("INSERT INTO %1 (Z_ENT, Z_COUNT, Z_MAXPK) VALUES (?, 0, 0)").arg(countTableName()));
    if (!insertCount)
        return rollback(QStringLiteral("cannot be created"));
    for (const EntityDescription *entity : m_model->entities()) {
        sqlite3_bind_int(*insertCount, 1, entity->number());
        if (!stepOnce(*insertCount))
            return rollback(QStringLiteral("cannot be created"));
    }
    if (sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rollback(QStringLiteral("cannot be created"));
    // Empty, and every entity has no row: nothing to count until a save.
    m_hasCountTable = true;
    m_countsKnown.assign(m_countsKnown.size(), true);
    m_countsTrusted.assign(m_countsTrusted.size(), true);
    return success();
}

Result<void> SqliteStore::verify()
{
    const auto notAStore = [this](const QString &why) -> Result<void> {
        return Error{QStringLiteral("The file “%1” is not a document store of the model “%2”: %3")
                         .arg(m_path, m_model->name(), why)};
    };
    Result<sqlite3_stmt *> tables =
        statement(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return Error{QStringLiteral("The file “%1” is damaged or not a document store: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(db())))};
    QSet<QString> present;
    int rc;
    while ((rc = sqlite3_step(*tables)) == SQLITE_ROW)
        present.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*tables, 0))));
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The file “%1” is damaged: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(db())))};
    if (!present.contains(QStringLiteral("Z_METADATA")) || !present.contains(QStringLiteral("Z_PRIMARYKEY")))
        return notAStore(QStringLiteral("it has no Z_METADATA or Z_PRIMARYKEY table."));
    m_hasCountTable = present.contains(countTableName());
    // A damaged page would read as missing rows, and a save would then report success over it.
    // SQLite's quick check reads every page once, without the slower cross-checks of its indexes;
    // a file this process has just written whole and closed is spared the wait (a second or more
    // for a large tree).
    if (!m_writtenWhole) {
        Result<sqlite3_stmt *> check = statement(QStringLiteral("PRAGMA quick_check(1)"));
        if (!check)
            return Error{QStringLiteral("The file “%1” is damaged: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errmsg(db())))};
        const int checked = sqlite3_step(*check);
        const QString verdict =
            checked == SQLITE_ROW
                ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*check, 0)))
                : QString::fromUtf8(sqlite3_errmsg(db()));
        sqlite3_reset(*check);
        if (verdict != u"ok")
            return Error{
                QStringLiteral("The file “%1” is damaged and cannot be opened: %2").arg(m_path, verdict)};
    }

    Result<sqlite3_stmt *> metadata =
        statement(QStringLiteral("SELECT Z_PLIST FROM Z_METADATA ORDER BY Z_VERSION LIMIT 1"));
    if (!metadata || sqlite3_step(*metadata) != SQLITE_ROW)
        return notAStore(QStringLiteral("its metadata cannot be read."));
    Result<QVariantMap> map =
        metadataFromBlob(m_path, sqlite3_column_blob(*metadata, 0), sqlite3_column_bytes(*metadata, 0));
    sqlite3_reset(*metadata);
    if (!map)
        return Error{map.error()};
    m_metadata = *map;
    if (identifier().isEmpty())
        return notAStore(QStringLiteral("its metadata has no store UUID."));

    Result<sqlite3_stmt *> keys = statement(QStringLiteral("SELECT Z_ENT, Z_NAME, Z_MAX FROM Z_PRIMARYKEY"));
    if (!keys)
        return notAStore(QStringLiteral("its Z_PRIMARYKEY table cannot be read."));
    QHash<int, QString> names;
    QHash<int, qint64> maxima;
    while ((rc = sqlite3_step(*keys)) == SQLITE_ROW) {
        const int number = sqlite3_column_int(*keys, 0);
        names.insert(number,
                     QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*keys, 1))));
        maxima.insert(number, sqlite3_column_int64(*keys, 2));
    }
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The file “%1” is damaged: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(db())))};
    for (const EntityDescription *entity : m_model->entities()) {
        if (names.value(entity->number()) != entity->name())
            return notAStore(QStringLiteral("it was written with another object model (entity “%1”).")
                                 .arg(entity->name()));
    }
    m_maxPrimaryKeys.clear();
    for (const EntityDescription *root : m_model->rootEntities())
        m_maxPrimaryKeys.push_back(maxima.value(root->number()));

    for (const Schema::Table &table : m_schema->tables) {
        if (!present.contains(table.name))
            return notAStore(QStringLiteral("it has no table %1.").arg(table.name));
        Result<sqlite3_stmt *> info =
            statement(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
        if (!info)
            return notAStore(QStringLiteral("the table %1 cannot be read.").arg(table.name));
        bindText(*info, 1, table.name);
        QSet<QString> columns;
        bool keyed = false; // Z_PK is the row number: whole, unique and never NULL
        while (sqlite3_step(*info) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*info, 0)));
            columns.insert(name);
            if (name == u"Z_PK")
                keyed = sqlite3_column_int(*info, 2) == 1 &&
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*info, 1)))
                                .compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        }
        sqlite3_reset(*info);
        if (!keyed)
            return notAStore(QStringLiteral("the column Z_PK of the table %1 is not its integer primary key.")
                                 .arg(table.name));
        for (const Schema::Column &column : table.columns) {
            if (!columns.contains(column.name))
                return notAStore(QStringLiteral("the table %1 has no column %2 (another object model).")
                                     .arg(table.name, column.name));
        }
        // Rows may hold keys above Z_MAX when another program wrote the file; never reuse them.
        // Each end in a query of its own: SQLite reads a lone MIN or MAX of the key from one end of
        // the table, but both in one query from every row.
        const QString ends = QStringLiteral("SELECT (SELECT MIN(Z_PK) FROM %1), (SELECT MAX(Z_PK) FROM %1)");
        Result<sqlite3_stmt *> range = statement(ends.arg(table.name));
        qint64 lowest = 1;
        qint64 highest = 0;
        if (range && sqlite3_step(*range) == SQLITE_ROW && sqlite3_column_type(*range, 0) != SQLITE_NULL) {
            lowest = sqlite3_column_int64(*range, 0);
            highest = sqlite3_column_int64(*range, 1);
        }
        // An unfinished statement would hold its read snapshot, and a save after another
        // program's commit would then find the database locked.
        if (range)
            sqlite3_reset(*range);
        qint64 &max = m_maxPrimaryKeys[size_t(table.root->rootIndex())];
        if (lowest < 1 || highest > highestStoredKey || max < 0 || max > highestStoredKey)
            return Error{
                QStringLiteral(
                    "The file “%1” is damaged: the table %2 holds object keys out of range (%3 to %4).")
                    .arg(m_path, table.name)
                    .arg(std::min(lowest, max))
                    .arg(std::max(highest, max))};
        max = std::max(max, highest);
    }
    for (const Schema::Join &join : m_schema->joins) {
        if (!present.contains(join.table))
            return notAStore(QStringLiteral("it has no table %1.").arg(join.table));
    }
    return refuseForeignSchema(present);
}

Result<void> SqliteStore::refuseForeignSchema(const QSet<QString> &tables) const
{
    QSet<QString> known{QStringLiteral("Z_METADATA"), QStringLiteral("Z_PRIMARYKEY"), countTableName()};
    for (const Schema::Table &table : m_schema->tables)
        known.insert(table.name);
    for (const Schema::Join &join : m_schema->joins)
        known.insert(join.table);
    for (const QString &table : tables) {
        // SQLite's own tables (sqlite_sequence, sqlite_stat1 …) come and go with its features.
        if (!known.contains(table) && !table.startsWith(u"sqlite_", Qt::CaseInsensitive))
            return Error{
                QStringLiteral("The file “%1” is not a document of this program: it holds a table “%2” that "
                               "documents never hold.")
                    .arg(m_path, table)};
    }
    sqlite3_stmt *code = nullptr;
    const char *const sql =
        acceptsTriggers ? "SELECT type, name FROM sqlite_master WHERE type = 'view' LIMIT 1"
                        : "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') LIMIT 1";
    if (sqlite3_prepare_v2(m_db, sql, -1, &code, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The file “%1” is damaged: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))};
    QString found;
    if (sqlite3_step(code) == SQLITE_ROW)
        found = QStringLiteral("a %1 “%2”")
                    .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(code, 0))),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(code, 1))));
    sqlite3_finalize(code);
    if (!found.isEmpty())
        return Error{
            QStringLiteral("The file “%1” is not opened: it holds %2, SQL of its own that would run on "
                           "the document's data. Documents of this program never hold any.")
                .arg(m_path, found)};
    return success();
}

Result<void> SqliteStore::readRows(const QString &sql, const std::function<void(sqlite3_stmt *)> &sink)
{
    Result<sqlite3_stmt *> prepared = statement(sql);
    if (!prepared)
        return Error{prepared.error()};
    int rc;
    while ((rc = sqlite3_step(*prepared)) == SQLITE_ROW)
        sink(*prepared);
    sqlite3_reset(*prepared);
    if (rc != SQLITE_DONE)
        return error(QStringLiteral("cannot be read"));
    return success();
}

Result<void> SqliteStore::stepOnce(sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const Error failure = error(QStringLiteral("cannot be saved"));
        sqlite3_reset(statement);
        return failure;
    }
    sqlite3_reset(statement);
    return success();
}

sqlite3 *SqliteStore::openCompanion(int flags) const
{
    // By the name the store's connection resolved when it opened: asking that connection now would
    // touch it while a batch may be writing on it.
    sqlite3 *companion = nullptr;
    if (m_fileName.isEmpty() ||
        openConnection(m_fileName, flags | SQLITE_OPEN_NOMUTEX, &companion) != SQLITE_OK) {
        sqlite3_close_v2(companion);
        return nullptr;
    }
    sqlite3_busy_timeout(companion, 2000);
    return companion;
}

sqlite3 *SqliteStore::readConnection()
{
    if (!m_readDb && !m_readDbFailed) {
        m_readDb = openCompanion(SQLITE_OPEN_READONLY);
        m_readDbFailed = !m_readDb;
    }
    return m_readDb;
}

void SqliteStore::setAcceptsTriggersForTesting(bool accepts)
{
    acceptsTriggers = accepts;
}

std::optional<QString> SqliteStore::damage() const
{
    std::lock_guard lock(m_damageMutex);
    return m_damage;
}

void SqliteStore::noteFailure(sqlite3 *connection) const
{
    const int code = sqlite3_errcode(connection) & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        return;
    std::lock_guard lock(m_damageMutex);
    if (!m_damage)
        m_damage = QStringLiteral("The document “%1” is damaged: %2")
                       .arg(m_path, QString::fromUtf8(sqlite3_errmsg(connection)));
}
