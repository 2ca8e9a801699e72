#include "platform/store/SqliteStore.h"

#include "platform/foundation/PropertyList.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/Predicate.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QUuid>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 00:00 UTC in Unix seconds

double secondsFromDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

// In UTC like the stamps made in memory (currentDateTimeUtc). A date with a time-zone object would
// allocate its own data, and a whole document holds two per object.
QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceDateOffset) * 1000.0)), Qt::UTC);
}

QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("VARCHAR");
    case AttributeType::Float:
    case AttributeType::Double:
        return QStringLiteral("FLOAT");
    case AttributeType::Date:
        return QStringLiteral("TIMESTAMP");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER");
    }
}

bool sameMeaning(const PropertyDescription *a, const PropertyDescription *b)
{
    if (a->isAttribute() != b->isAttribute())
        return false;
    if (a->isAttribute())
        return static_cast<const AttributeDescription *>(a)->type() ==
               static_cast<const AttributeDescription *>(b)->type();
    return static_cast<const RelationshipDescription *>(a)->destination() ==
           static_cast<const RelationshipDescription *>(b)->destination();
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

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

struct Database {
    sqlite3 *db = nullptr;
    ~Database()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

Result<QVariantMap> metadataFromBlob(const QString &path, const void *data, int size)
{
    const Result<QVariant> plist = PropertyList::fromData(QByteArray(static_cast<const char *>(data), size));
    if (!plist || plist->metaType() != QMetaType::fromType<QVariantMap>())
        return Error{QStringLiteral("The metadata of the store “%1” is damaged%2")
                         .arg(path, plist ? QStringLiteral(".") : u": " + plist.error())};
    return plist->toMap();
}

} // namespace

struct SqliteStore::Schema {
    struct Column {
        QString name;
        QString type;
        bool indexed = false;
    };
    struct Table {
        QString name;
        const EntityDescription *root = nullptr;
        std::vector<Column> columns;  // after Z_PK, Z_ENT, Z_OPT
        bool severalEntities = false;
        QString selectList;
        // One row by key, a fault's fetch: prepared once per connection (the text is long).
        QString rowSql;
        sqlite3_stmt *rowStatement = nullptr;      // owned by the store's statement cache
        sqlite3_stmt *readRowStatement = nullptr;  // the read connection's, owned here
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
        std::vector<SlotColumn> slots;  // by value slot
        QString insertSql;
        QString updateSql;
        sqlite3_stmt *insertStatement = nullptr;  // owned by the store's statement cache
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
        QString ownerColumn;   // pk of the object on the owner end
        QString memberColumn;  // pk of the object on the other end
        const RelationshipDescription *owner = nullptr;
        QString insertSql;
        QString clearSql;
        sqlite3_stmt *insertStatement = nullptr;  // owned by the store's statement cache
        sqlite3_stmt *clearStatement = nullptr;
        sqlite3_stmt *unlinkOwnerStatement = nullptr;
        sqlite3_stmt *unlinkMemberStatement = nullptr;
    };
    std::vector<Table> tables;
    mutable std::vector<Layout> layouts;  // by entity number - 1
    mutable std::vector<Join> joins;
    QHash<const RelationshipDescription *, int> joinOf;  // both ends

    const Layout &layout(const EntityDescription *entity) const { return layouts[size_t(entity->number() - 1)]; }

    static ReadColumn::Kind readKind(const PropertyDescription *property)
    {
        if (!property->isAttribute())
            return ReadColumn::Reference;
        switch (static_cast<const AttributeDescription *>(property)->type()) {
        case AttributeType::String:
            return ReadColumn::String;
        case AttributeType::Boolean:
            return ReadColumn::Boolean;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
            return ReadColumn::Integer32;
        case AttributeType::Integer64:
            return ReadColumn::Integer64;
        case AttributeType::Float:
            return ReadColumn::Float;
        case AttributeType::Double:
            return ReadColumn::Double;
        case AttributeType::Date:
            return ReadColumn::Date;
        case AttributeType::Binary:
            return ReadColumn::Binary;
        }
        return ReadColumn::Binary;
    }

    static std::unique_ptr<Schema> build(const ObjectModel &model)
    {
        auto schema = std::make_unique<Schema>();
        schema->layouts.resize(model.entities().size());
        for (const EntityDescription *root : model.rootEntities()) {
            Table table;
            table.name = u'Z' + root->name().toUpper();
            table.root = root;
            table.severalEntities = root->selfAndDescendants().size() > 1;
            QHash<QString, int> columnIndex;
            QHash<int, const PropertyDescription *> columnOwner;
            QHash<const PropertyDescription *, SlotColumn> placed;
            const auto addColumn = [&](const QString &name, const QString &type, bool indexed) {
                columnIndex.insert(name, int(table.columns.size()));
                table.columns.push_back({name, type, indexed});
                return int(table.columns.size()) - 1;
            };
            for (const EntityDescription *entity : root->selfAndDescendants()) {
                for (const PropertyDescription *property : entity->ownProperties()) {
                    const auto *relationship = property->isAttribute()
                                                   ? nullptr
                                                   : static_cast<const RelationshipDescription *>(property);
                    if (relationship && relationship->isToMany())
                        continue;
                    const QString base = u'Z' + property->name().toUpper();
                    SlotColumn slot;
                    QString name = base;
                    for (int suffix = 1;; ++suffix) {
                        const auto it = columnIndex.constFind(name);
                        if (it == columnIndex.constEnd())
                            break;
                        const PropertyDescription *owner = columnOwner.value(it.value());
                        if (owner && sameMeaning(owner, property)) {
                            slot = placed.value(owner);
                            break;
                        }
                        name = base + QString::number(suffix);
                    }
                    if (slot.column < 0) {
                        slot.column = addColumn(name, relationship ? QStringLiteral("INTEGER")
                                                                   : columnType(static_cast<const AttributeDescription *>(
                                                                                    property)->type()),
                                                relationship != nullptr);
                        columnOwner.insert(slot.column, property);
                        if (relationship && !relationship->destination()->subentities().empty()) {
                            QString entityName = QStringLiteral("Z%1_%2").arg(relationship->destination()->number())
                                                     .arg(property->name().toUpper());
                            if (columnIndex.contains(entityName))
                                entityName = QStringLiteral("Z%1_%2").arg(relationship->destination()->number())
                                                 .arg(name.mid(1));
                            for (int suffix = 1; columnIndex.contains(entityName); ++suffix)
                                entityName += QString::number(suffix);
                            slot.entityColumn = addColumn(entityName, QStringLiteral("INTEGER"), false);
                        }
                    }
                    placed.insert(property, slot);
                }
            }
            QStringList select{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
            for (const Column &column : table.columns)
                select.append(column.name);
            table.selectList = select.join(QStringLiteral(", "));
            table.rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK = ?").arg(table.selectList, table.name);
            const int tableIndex = int(schema->tables.size());
            for (const EntityDescription *entity : root->selfAndDescendants()) {
                Layout &layout = schema->layouts[size_t(entity->number() - 1)];
                layout.table = tableIndex;
                QStringList insertColumns{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
                QStringList updates;
                for (int s = 0; s < entity->valueSlotCount(); ++s) {
                    const SlotColumn slot = placed.value(entity->valueSlotProperty(s));
                    layout.slots.push_back(slot);
                    insertColumns.append(table.columns[size_t(slot.column)].name);
                    updates.append(table.columns[size_t(slot.column)].name + QStringLiteral(" = ?"));
                    if (slot.entityColumn >= 0) {
                        insertColumns.append(table.columns[size_t(slot.entityColumn)].name);
                        updates.append(table.columns[size_t(slot.entityColumn)].name + QStringLiteral(" = ?"));
                    }
                }
                QStringList ownSelect{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
                for (int s = 0; s < entity->valueSlotCount(); ++s) {
                    const SlotColumn &slot = layout.slots[size_t(s)];
                    const ReadColumn::Kind kind = readKind(entity->valueSlotProperty(s));
                    ReadColumn tableRead{3 + slot.column, slot.entityColumn >= 0 ? 3 + slot.entityColumn : -1, kind};
                    ReadColumn ownRead{int(ownSelect.size()), -1, kind};
                    ownSelect.append(table.columns[size_t(slot.column)].name);
                    if (slot.entityColumn >= 0) {
                        ownRead.entityColumn = int(ownSelect.size());
                        ownSelect.append(table.columns[size_t(slot.entityColumn)].name);
                    }
                    layout.tableRead.push_back(tableRead);
                    layout.ownRead.push_back(ownRead);
                }
                layout.ownSelectList = ownSelect.join(QStringLiteral(", "));
                QStringList marks;
                for (qsizetype i = 0; i < insertColumns.size(); ++i)
                    marks.append(QStringLiteral("?"));
                layout.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table.name, insertColumns.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
                updates.prepend(QStringLiteral("Z_OPT = ?"));
                layout.updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?")
                                       .arg(table.name, updates.join(QStringLiteral(", ")));
            }
            schema->tables.push_back(std::move(table));
        }
        for (const RelationshipDescription *owner : model.manyToManyRelationships()) {
            const RelationshipDescription *other = owner->inverse();
            Join join;
            join.owner = owner;
            const int n = owner->entity()->number();
            const int m = other->entity()->number();
            join.table = QStringLiteral("Z_%1%2").arg(n).arg(owner->name().toUpper());
            join.ownerColumn = QStringLiteral("Z_%1%2").arg(n).arg(other->name().toUpper());
            join.memberColumn = QStringLiteral("Z_%1%2").arg(m).arg(owner->name().toUpper());
            if (join.ownerColumn == join.memberColumn)
                join.memberColumn += u'1';
            join.insertSql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                 .arg(join.table, join.ownerColumn, join.memberColumn);
            join.clearSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(join.table, join.ownerColumn);
            schema->joinOf.insert(owner, int(schema->joins.size()));
            schema->joinOf.insert(other, int(schema->joins.size()));
            schema->joins.push_back(join);
        }
        return schema;
    }
};

// The values of rows to be written, as they are bound: made from the objects apart from the
// statements, so that a large save can make them on another thread while this one writes.
struct SqliteStore::EncodedRows {
    // LocalDate: a date on the local clock, kept in dates (its index in integer) and turned into
    // seconds where it is bound: the system's conversion takes a lock that threads encoding rows
    // side by side would queue on.
    enum class Kind : quint8 { Integer, Real, Text, Text16, Blob, EmptyBlob, LocalDate };
    struct Value {
        int index;  // of the statement's parameter
        Kind kind;
        qint64 integer;  // an Integer, or the length in bytes of a text or blob
        double real;
        size_t offset;  // of a text or blob in bytes
    };
    std::vector<Value> values;   // nil values are left out: they stay NULL
    std::vector<size_t> rowEnds;  // the end of each row in values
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
    bool clear;  // the owner's rows go (member unused)
};

struct SqliteStore::BulkBatch {
    SaveShape shape;
    std::vector<EncodedRows> inserted;  // RowPipeline::chunkRows rows each, as shape.insertedEntities
    EncodedRows updated;
    std::vector<const EntityDescription *> updatedEntities;  // the rows of updated, in order
    std::vector<JoinRow> insertedJoins;
    std::vector<JoinRow> updatedJoins;
};

struct SqliteStore::BulkWrite {
    std::unique_ptr<BulkBatch> batch;
    std::thread thread;
    std::optional<Error> failure;
    std::vector<std::vector<qint64>> updatedKeys;  // by root entity index, sorted

    // Whether the write inserts or changes the row.
    bool touches(int rootIndex, qint64 primaryKey) const
    {
        const SaveShape &shape = batch->shape;
        const size_t root = size_t(rootIndex);
        if (root >= shape.maxPrimaryKeys.size() || root >= shape.writtenMaxPrimaryKeys.size())
            return true;
        if (primaryKey > shape.writtenMaxPrimaryKeys[root] && primaryKey <= shape.maxPrimaryKeys[root])
            return true;
        return root < updatedKeys.size() && std::binary_search(updatedKeys[root].begin(), updatedKeys[root].end(), primaryKey);
    }
};

struct SqliteStore::IndexBuild {
    std::thread thread;
    QString failure;  // empty when the indexes were built
};

namespace {

// Rows from which a save counts as a bulk write (an import's batch), for its index and cache handling.
constexpr size_t largeSaveRows = 10000;

QString countTableName()
{
    return QStringLiteral("ARB_ENTITYCOUNTS");
}

QString countTableSql()
{
    return QStringLiteral(
        "CREATE TABLE ARB_ENTITYCOUNTS (Z_ENT INTEGER PRIMARY KEY, Z_COUNT INTEGER, Z_MAXPK INTEGER)");
}

// The indexes of one table, by name and column.
struct IndexSpec {
    QString name;
    QString column;
    bool partial = false;
};

std::vector<IndexSpec> indexSpecs(const SqliteStore::Schema::Table &table)
{
    // A to-one column's index leaves out the rows where it is NULL: one table holds the rows of many
    // entities, and most of them lack most to-ones, so a full index would make every insert update
    // every index. A lookup "column = ?" implies NOT NULL and still uses the partial index.
    std::vector<IndexSpec> specs;
    for (const SqliteStore::Schema::Column &column : table.columns) {
        if (column.indexed)
            specs.push_back({QStringLiteral("%1_%2_INDEX").arg(table.name, column.name), column.name, true});
    }
    if (table.severalEntities)
        specs.push_back({QStringLiteral("%1_Z_ENT_INDEX").arg(table.name), QStringLiteral("Z_ENT"), false});
    return specs;
}

// CREATE (or DROP) statements of the indexes of one table.
QStringList indexStatements(const SqliteStore::Schema::Table &table, bool create)
{
    QStringList statements;
    for (const IndexSpec &spec : indexSpecs(table)) {
        if (!create)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(spec.name));
        else if (spec.partial)
            statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) WHERE %3 IS NOT NULL")
                                  .arg(spec.name, table.name, spec.column));
        else
            statements.append(
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(spec.name, table.name, spec.column));
    }
    return statements;
}

} // namespace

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
        qWarning("SqliteStore: the last changes to “%s” are lost: %s", qUtf8Printable(m_path), qUtf8Printable(settled.error()));
    finishIndexBuild();
    if (m_db && std::find(m_indexesOff.begin(), m_indexesOff.end(), true) != m_indexesOff.end()) {
        if (const Result<void> built = buildMissingIndexes(); !built)
            qWarning("SqliteStore: %s", qUtf8Printable(built.error()));
    }
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    for (const Schema::Table &table : m_schema->tables)
        sqlite3_finalize(table.readRowStatement);
    if (m_readDb)
        sqlite3_close_v2(m_readDb);
    if (m_db)
        sqlite3_close_v2(m_db);
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const QString &path, std::shared_ptr<const ObjectModel> model)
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
    removePartial();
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
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return success();
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::openFile(const QString &path, std::shared_ptr<const ObjectModel> model,
                                                          bool create)
{
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, std::move(model)));
    const bool fresh = create;
    if (!fresh && !isSqliteFile(path))
        return Error{QStringLiteral("The file “%1” is not a document store: it is not an SQLite database.").arg(path)};
    // One thread uses a store: no connection mutex.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (fresh ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &store->m_db, flags, nullptr) != SQLITE_OK)
        return store->error(QStringLiteral("cannot be opened"));
    sqlite3_busy_timeout(store->m_db, 2000);
    sqlite3_extended_result_codes(store->m_db, 1);
    if (sqlite3_exec(store->m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr) != SQLITE_OK)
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
    for (const char *pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA wal_autocheckpoint = 16384"}) {
        if (sqlite3_exec(store->m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            return store->error(QStringLiteral("is damaged or cannot be opened"));
    }
    if (fresh) {
        const Result<void> created = store->create();
        if (!created)
            return Error{created.error()};
    } else {
        // A run of bulk saves that never ended (the program was stopped) left indexes off.
        const Result<void> found = store->findMissingIndexes();
        if (!found)
            return Error{found.error()};
        if (const Result<void> built = store->buildMissingIndexes(); !built)
            return Error{built.error()};
    }
    return store;
}

Error SqliteStore::error(const QString &what) const
{
    return Error{QStringLiteral("The store “%1” %2: %3")
                     .arg(m_path, what, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"))};
}

Result<void> SqliteStore::execute(const QString &sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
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
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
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
        sql.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", "))));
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
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return Error{QStringLiteral("The store “%1” cannot be created: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))};
        }
    }
    const auto rollback = [this](const QString &what) -> Result<void> {
        const Error failure = error(what);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    };
    Result<sqlite3_stmt *> insertKey =
        statement(QStringLiteral("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, ?, 0)"));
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
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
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
    Result<sqlite3_stmt *> tables = statement(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return Error{QStringLiteral("The file “%1” is damaged or not a document store: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))};
    QSet<QString> present;
    int rc;
    while ((rc = sqlite3_step(*tables)) == SQLITE_ROW)
        present.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*tables, 0))));
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The file “%1” is damaged: %2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))};
    if (!present.contains(QStringLiteral("Z_METADATA")) || !present.contains(QStringLiteral("Z_PRIMARYKEY")))
        return notAStore(QStringLiteral("it has no Z_METADATA or Z_PRIMARYKEY table."));
    m_hasCountTable = present.contains(countTableName());

    Result<sqlite3_stmt *> metadata = statement(QStringLiteral("SELECT Z_PLIST FROM Z_METADATA ORDER BY Z_VERSION LIMIT 1"));
    if (!metadata || sqlite3_step(*metadata) != SQLITE_ROW)
        return notAStore(QStringLiteral("its metadata cannot be read."));
    Result<QVariantMap> map = metadataFromBlob(m_path, sqlite3_column_blob(*metadata, 0), sqlite3_column_bytes(*metadata, 0));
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
        names.insert(number, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*keys, 1))));
        maxima.insert(number, sqlite3_column_int64(*keys, 2));
    }
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The file “%1” is damaged: %2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))};
    for (const EntityDescription *entity : m_model->entities()) {
        if (names.value(entity->number()) != entity->name())
            return notAStore(QStringLiteral("it was written with another object model (entity “%1”).").arg(entity->name()));
    }
    m_maxPrimaryKeys.clear();
    for (const EntityDescription *root : m_model->rootEntities())
        m_maxPrimaryKeys.push_back(maxima.value(root->number()));

    for (const Schema::Table &table : m_schema->tables) {
        if (!present.contains(table.name))
            return notAStore(QStringLiteral("it has no table %1.").arg(table.name));
        Result<sqlite3_stmt *> info = statement(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        if (!info)
            return notAStore(QStringLiteral("the table %1 cannot be read.").arg(table.name));
        bindText(*info, 1, table.name);
        QSet<QString> columns;
        while (sqlite3_step(*info) == SQLITE_ROW)
            columns.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*info, 0))));
        sqlite3_reset(*info);
        for (const Schema::Column &column : table.columns) {
            if (!columns.contains(column.name))
                return notAStore(QStringLiteral("the table %1 has no column %2 (another object model).")
                                     .arg(table.name, column.name));
        }
        // Rows may hold keys above Z_MAX when another program wrote the file; never reuse them.
        Result<sqlite3_stmt *> highest = statement(QStringLiteral("SELECT MAX(Z_PK) FROM ") + table.name);
        if (highest && sqlite3_step(*highest) == SQLITE_ROW) {
            qint64 &max = m_maxPrimaryKeys[size_t(table.root->rootIndex())];
            max = std::max(max, qint64(sqlite3_column_int64(*highest, 0)));
        }
        // An unfinished statement would hold its read snapshot, and a save after another
        // program's commit would then find the database locked.
        if (highest)
            sqlite3_reset(*highest);
    }
    for (const Schema::Join &join : m_schema->joins) {
        if (!present.contains(join.table))
            return notAStore(QStringLiteral("it has no table %1.").arg(join.table));
    }
    return success();
}

std::optional<QString> SqliteStore::columnForKeyPath(const EntityDescription *entity, const QString &keyPath) const
{
    const AttributeDescription *attribute = entity->attribute(keyPath);
    if (!attribute)
        return std::nullopt;
    const Schema::Layout &layout = m_schema->layout(entity);
    return m_schema->tables[size_t(layout.table)].columns[size_t(layout.slots[size_t(attribute->slot())].column)].name;
}

QString SqliteStore::entityFilter(const EntityDescription *entity) const
{
    const Schema::Table &table = m_schema->tables[size_t(m_schema->layout(entity).table)];
    if (entity->selfAndDescendants().size() == table.root->selfAndDescendants().size())
        return {};
    QStringList numbers;
    for (const EntityDescription *member : entity->selfAndDescendants())
        numbers.append(QString::number(member->number()));
    if (numbers.size() == 1)
        return QStringLiteral("Z_ENT = ") + numbers.first();
    return QStringLiteral("Z_ENT IN (") + numbers.join(u',') + u')';
}

void SqliteStore::readRow(sqlite3_stmt *statement, const EntityDescription *entity, StoreRow &row, bool ownColumns) const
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
            const int number =
                where.entityColumn >= 0 ? sqlite3_value_int(sqlite3_column_value(statement, where.entityColumn)) : 0;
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
            row.values.emplace_back(size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray(""));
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
// A larger entity is read by several threads, each over one range of the keys: one thread would
// fall behind the caller.
constexpr qint64 rowsPerThread = 32768;
constexpr size_t rowsPerChunk = 1024;
// The readers of later key ranges read their rows ahead while the caller takes earlier ones: the
// rows become the objects' values anyway, so holding them costs little beyond those.
constexpr size_t chunksAhead = 4096;

} // namespace

// The rows of one statement read ahead on a thread: chunks of rows, at most chunksAhead waiting.
class SqliteStore::RowReader {
public:
    RowReader(const SqliteStore &store, const EntityDescription *entity, sqlite3 *db, sqlite3_stmt *statement)
        : m_store(store), m_entity(entity), m_db(db), m_statement(statement)
    {
        // The connection goes with the thread: closing one (its mapping of the file) takes a while.
        m_thread = std::thread([this] {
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
        if (rc != SQLITE_DONE)
            m_error = QStringLiteral("The store “%1” cannot be read: %2")
                          .arg(m_store.path(), QString::fromUtf8(sqlite3_errmsg(m_db)));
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
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<StoreRow>> m_ready;
    bool m_done = false;
    bool m_stop = false;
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
        StoreRow *row = nullptr;  // the reader's row it stands on
        qint64 key = 0;           // of the row it stands on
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
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3Z_ENT = %4 ORDER BY Z_PK")
                                .arg(m_schema->layout(member).ownSelectList, table.name,
                                     scan ? QStringLiteral("+") : QString(), QString::number(member->number()));
        if (rows >= rowsForOwnThread) {
            // A reader's connection sees what this one does: the context writes only in a save.
            const qint64 ranges = std::clamp<qint64>(rows / rowsPerThread, 1, 16);
            std::vector<Source> readers;
            for (qint64 range = 0; range < ranges; ++range) {
                const qint64 from = highest * range / ranges + 1;
                // The last range is open: rows another program added since still belong to it.
                const qint64 to = range + 1 == ranges ? std::numeric_limits<qint64>::max()
                                                      : highest * (range + 1) / ranges;
                const QString rangeSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3Z_ENT = %4 AND Z_PK BETWEEN %5 AND %6 "
                                                        "ORDER BY Z_PK")
                                             .arg(m_schema->layout(member).ownSelectList, table.name,
                                                  scan ? QStringLiteral("+") : QString(),
                                                  QString::number(member->number()), QString::number(from),
                                                  QString::number(to));
                sqlite3_stmt *statement = nullptr;
                const QByteArray utf8 = rangeSql.toUtf8();
                sqlite3 *db = openCompanion(SQLITE_OPEN_READONLY);
                if (db) {
                    sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
                    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) ==
                        SQLITE_OK) {
                        Source source{member};
                        try {
                            source.reader = std::make_unique<RowReader>(*this, member, db, statement);
                        } catch (const std::system_error &) {
                            // No thread to be had: the connection is not needed.
                        }
                        if (source.reader) {
                            readers.push_back(std::move(source));
                            continue;
                        }
                        sqlite3_finalize(statement);
                    }
                }
                sqlite3_close_v2(db);
                break;
            }
            // Without connections of its own (they could not be opened), it is read on this one.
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
            if (!source.row) {
                if (!failure.isEmpty())
                    return Error{failure};
                return false;
            }
            source.key = source.row->primaryKey;
            return true;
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
    std::vector<Source *> active;
    for (Source &source : sources) {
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
        if (source.reader) {
            sink(*source.row);
        } else {
            readRow(source.statement, source.entity, row, true);
            sink(row);
        }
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

Result<std::optional<StoreRow>> SqliteStore::fetchRow(const EntityDescription *root, qint64 primaryKey)
{
    Schema::Table &table = m_schema->tables[size_t(root->rootIndex())];
    // A row the write in the background does not touch is read as committed, on a connection of
    // its own, instead of waiting for the write.
    const bool aside = m_bulkWrite && !m_failedBatch && !m_bulkWrite->touches(root->rootIndex(), primaryKey)
                       && readConnection();
    if (!aside) {
        if (const Result<void> settled = settleBulkWrite(); !settled)
            return Error{settled.error()};
    }
    sqlite3 *const db = aside ? m_readDb : m_db;
    const auto readFailure = [this](sqlite3 *connection) {
        return Error{QStringLiteral("The store “%1” cannot be read: %2")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(connection)))};
    };
    sqlite3_stmt *&prepared = aside ? table.readRowStatement : table.rowStatement;
    if (!prepared && aside) {
        const QByteArray utf8 = table.rowSql.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr)
            != SQLITE_OK)
            return readFailure(db);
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
        const Error failure = readFailure(db);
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

Result<std::vector<ObjectRef>> SqliteStore::fetchList(const RelationshipDescription *relationship, qint64 ownerKey)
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
        sql = QStringLiteral("SELECT t.Z_PK, t.Z_ENT FROM %1 j JOIN %2 t ON t.Z_PK = j.%3 WHERE j.%4 = ? ORDER BY t.Z_PK")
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
        const Result<void> read = readRows(QStringLiteral("SELECT Z_ENT, Z_COUNT, Z_MAXPK FROM ") + countTableName(), keep);
        if (!read)
            return read;
        const auto &members = table.root->selfAndDescendants();
        trusted = std::all_of(members.begin(), members.end(), [&](const EntityDescription *member) {
            return stamped[size_t(member->number() - 1)];
        });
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
    const Result<void> read = readRows(sql, [&](sqlite3_stmt *row) { highest = sqlite3_column_int64(row, 0); });
    if (!read)
        return Error{read.error()};
    return highest;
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
            index += layout.slots[size_t(slot)].entityColumn >= 0 ? 2 : 1;  // nil: its columns stay NULL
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

Result<void> SqliteStore::writeRow(const EncodedRows &rows, size_t row, bool insert, const EntityDescription *entity)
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
    sqlite3_clear_bindings(s);  // nil values are left unbound: they must read as NULL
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
            sqlite3_bind_text(s, value.index, value.integer > 0 ? data : "", int(value.integer), SQLITE_STATIC);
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
    sqlite3_reset(s);  // the next write of s clears its bindings before it binds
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
    static constexpr size_t chunkRows = 512;
    static constexpr size_t chunks = 3;  // one being written, the others being made

    template<typename Encode>
    RowPipeline(size_t rowCount, Encode encode) : m_rowCount(rowCount)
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
    size_t m_made = 0;   // chunks made
    size_t m_taken = 0;  // chunks written
    bool m_stopped = false;
    std::thread m_worker;
};

} // namespace

void SqliteStore::collectJoinRows(const ManagedObject *object, bool clearFirst, std::vector<JoinRow> &out) const
{
    if (object->m_lists.empty())
        return;  // a fault: no list of it is loaded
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

Result<void> SqliteStore::insertObjects(const std::vector<ManagedObject *> &objects, std::vector<qint64> &rows)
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
                        return done;  // the pipeline stops its worker as it goes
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
    if (const Result<void> settled = settleBulkWrite(); !settled)
        return settled;
    finishIndexBuild();  // the build's transaction would keep this one from starting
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
        const Result<QByteArray> plist = PropertyList::encode(m_metadata, PropertyList::Format::Binary);
        if (!plist)
            return Error{QStringLiteral("The metadata of the store “%1” cannot be written: %2").arg(m_path, plist.error())};
        shape.metadata = *plist;
    }
    if (m_bulkSaves && changes.deleted.empty() && changes.inserted.size() >= largeSaveRows
        && startBulkWrite(changes, shape)) {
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

Result<void> SqliteStore::writeChanges(const SaveShape &shape, const std::function<Result<void>(std::vector<qint64> &rows)> &insertRows,
                                       const std::function<Result<void>()> &updateRows)
{
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be saved"));
    const auto fail = [this](const Result<void> &result) -> Result<void> {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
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
            Result<sqlite3_stmt *> remove = statement(QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(table.name));
            if (!remove)
                return fail(Error{remove.error()});
            layout.deleteStatement = *remove;
        }
        sqlite3_bind_int64(layout.deleteStatement, 1, object->m_primaryKey);
        const Result<void> removed = stepOnce(layout.deleteStatement);
        if (!removed)
            return fail(removed);
        rows[size_t(object->m_entity->number() - 1)] -= sqlite3_changes(m_db);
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
    // being updated row by row through every batch of an import.
    std::vector<const Schema::Table *> rebuilt;
    std::vector<bool> dropped = m_indexesOff;
    if (shape.insertedEntities.size() >= largeSaveRows) {
        std::vector<qint64> added(m_schema->tables.size(), 0);
        for (const EntityDescription *entity : shape.insertedEntities)
            ++added[size_t(m_schema->layout(entity).table)];
        for (size_t i = 0; i < m_schema->tables.size(); ++i) {
            const Schema::Table &table = m_schema->tables[i];
            qint64 present = 0;
            for (const EntityDescription *member : table.root->selfAndDescendants())
                present += rows[size_t(member->number() - 1)];
            if (dropped[i] || added[i] < qint64(largeSaveRows) || present > added[i])
                continue;

            for (const QString &drop : indexStatements(table, false)) {
                if (sqlite3_exec(m_db, drop.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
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
            if (sqlite3_exec(m_db, create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(error(QStringLiteral("cannot be saved")));
        }
    }
    if (const Result<void> updated = updateRows(); !updated)
        return fail(updated);
    Result<sqlite3_stmt *> keys = statement(QStringLiteral("UPDATE Z_PRIMARYKEY SET Z_MAX = ? WHERE Z_ENT = ?"));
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
        sqlite3_bind_blob(*update, 1, shape.metadata->constData(), int(shape.metadata->size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(*update);
        sqlite3_reset(*update);
        if (rc != SQLITE_DONE)
            return fail(error(QStringLiteral("cannot be saved")));
    }
    if (createCountTable) {
        if (sqlite3_exec(m_db, countTableSql().toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(error(QStringLiteral("cannot be saved")));
    }
    // Every entity of a table whose rows changed, or whose bookkeeping was not to be trusted, gets
    // its row with the table's new highest key.
    Result<sqlite3_stmt *> counts = statement(QStringLiteral("INSERT OR REPLACE INTO %1 (Z_ENT, Z_COUNT, Z_MAXPK) "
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
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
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
        sqlite3_db_release_memory(m_db);
    return success();
}


// A large save between bulk saves is written on a thread of its own while the caller goes on (an
// import makes its next batch meanwhile): its rows are encoded first, on several threads, since
// the objects change again once the save returns. Every other use of the store waits for the
// write; one that failed keeps its rows, and is written again before anything else, so that its
// failure reaches the next save, fetch or the end of the run instead of being lost.
sqlite3 *SqliteStore::openCompanion(int flags) const
{
    // The file as this connection resolved it when it opened.
    const char *file = sqlite3_db_filename(m_db, "main");
    sqlite3 *db = nullptr;
    if (!file || !*file || sqlite3_open_v2(file, &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

sqlite3 *SqliteStore::readConnection()
{
    if (!m_readDb && !m_readDbFailed) {
        m_readDb = openCompanion(SQLITE_OPEN_READONLY);
        m_readDbFailed = !m_readDb;
    }
    return m_readDb;
}

namespace {

// Runs work(0) … work(count - 1) on this thread and up to a few others; answers when all are done.
void runInParallel(size_t count, const std::function<void(size_t)> &work)
{
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    const size_t helpers = std::min<size_t>({count > 0 ? count - 1 : 0, 7,
                                             std::max(1u, std::thread::hardware_concurrency()) - 1});
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(drain);
        } catch (const std::system_error &) {
            break;  // fewer helpers, or none: this thread does the rest
        }
    }
    drain();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

bool SqliteStore::startBulkWrite(const StoreChanges &changes, const SaveShape &shape)
{
    auto batch = std::make_unique<BulkBatch>();
    const std::vector<ManagedObject *> &objects = changes.inserted;
    batch->inserted.resize((objects.size() + RowPipeline::chunkRows - 1) / RowPipeline::chunkRows);
    const Schema &schema = *m_schema;
    runInParallel(batch->inserted.size(), [&](size_t chunk) {
        EncodedRows &encoded = batch->inserted[chunk];
        for (size_t i = chunk * RowPipeline::chunkRows; i < std::min(objects.size(), (chunk + 1) * RowPipeline::chunkRows); ++i)
            encodeRow(schema, objects[i], true, encoded, true);
    });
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
    try {
        write->thread = std::thread([this, running] {
            if (Result<void> written = writeBatch(*running->batch); !written)
                running->failure = Error{written.error()};
        });
    } catch (const std::system_error &) {
        return false;  // no thread to be had: the caller writes the changes itself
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
                if (const Result<void> done = writeRow(batch.updated, i, false, batch.updatedEntities[i]); !done)
                    return done;
            }
            return writeJoinRows(batch.updatedJoins);
        });
}

Result<void> SqliteStore::settleBulkWrite()
{
    if (m_bulkWrite) {
        m_bulkWrite->thread.join();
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
    (void)settleBulkWrite();  // a failure stays for the next save to report
    finishIndexBuild();
    m_bulkSaves = true;
    sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

void SqliteStore::syncLog()
{
    // A commit in synchronous FULL syncs the log, and with it every commit before; one that
    // rewrites a row as it is changes nothing else.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE; UPDATE Z_METADATA SET Z_UUID = Z_UUID; COMMIT", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);  // syncs it too
    }
}

Result<void> SqliteStore::endBulkSaves()
{
    const Result<void> settled = settleBulkWrite();
    const bool wasBulk = m_bulkSaves;
    m_bulkSaves = false;
    sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (!settled)
        return settled;
    finishIndexBuild();
    if (wasBulk)
        syncLog();
    if (std::find(m_indexesOff.begin(), m_indexesOff.end(), true) == m_indexesOff.end())
        return success();
    // Built on a connection of its own, in one transaction, while this one goes on reading (without
    // the indexes until it commits, as between the bulk saves). The next save or closing waits for
    // it; a build that fails or is cut short leaves the indexes off, to be built at close or at the
    // next opening as before.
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
        try {
            build->thread = std::thread([db, statements, failure = &build->failure] {
                bool built = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                for (qsizetype i = 0; built && i < statements.size(); ++i)
                    built = sqlite3_exec(db, statements[i].toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
                if (built)
                    built = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
                if (!built) {
                    *failure = QString::fromUtf8(sqlite3_errmsg(db));
                    if (failure->isEmpty())
                        *failure = QStringLiteral("unknown error");
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                sqlite3_close_v2(db);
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

void SqliteStore::finishIndexBuild()
{
    if (!m_indexBuild)
        return;
    m_indexBuild->thread.join();
    if (m_indexBuild->failure.isEmpty())
        m_indexesOff.assign(m_indexesOff.size(), false);
    else
        qWarning("SqliteStore: the indexes of “%s” could not be built: %s", qUtf8Printable(m_path),
                 qUtf8Printable(m_indexBuild->failure));
    m_indexBuild.reset();
}

Result<void> SqliteStore::findMissingIndexes()
{
    QSet<QString> present;
    const Result<void> read =
        readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), [&](sqlite3_stmt *row) {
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

Result<void> SqliteStore::buildMissingIndexes()
{
    if (std::find(m_indexesOff.begin(), m_indexesOff.end(), true) == m_indexesOff.end())
        return success();
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return error(QStringLiteral("cannot be saved"));
    sqlite3_exec(m_db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < m_schema->tables.size(); ++i) {
        if (!m_indexesOff[i])
            continue;
        for (const QString &create : indexStatements(m_schema->tables[i], true)) {
            if (sqlite3_exec(m_db, create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                const Error failure = error(QStringLiteral("cannot be saved"));
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
                return failure;
            }
        }
    }
    const int committed = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    const Error failure = error(QStringLiteral("cannot be saved"));
    if (committed != SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The sort of a large index takes memory as the page cache allows; smaller runs spill to disk.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(m_db);
    if (committed != SQLITE_OK)
        return failure;
    m_indexesOff.assign(m_indexesOff.size(), false);
    return success();
}

Result<QVariantMap> SqliteStore::readMetadata(const QString &path)
{
    if (!isSqliteFile(path))
        return Error{QStringLiteral("The file “%1” is not a document store: it is not an SQLite database.").arg(path)};
    Database database;
    if (sqlite3_open_v2(path.toUtf8().constData(), &database.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be opened.").arg(path)};
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database.db, "SELECT Z_PLIST FROM Z_METADATA ORDER BY Z_VERSION LIMIT 1", -1, &statement,
                           nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The file “%1” is not a document store: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    Result<QVariantMap> map = Error{QStringLiteral("The store “%1” has no metadata.").arg(path)};
    if (sqlite3_step(statement) == SQLITE_ROW)
        map = metadataFromBlob(path, sqlite3_column_blob(statement, 0), sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return map;
}

Result<void> SqliteStore::writeMetadata(const QString &path, const QVariantMap &metadata)
{
    const Result<QVariantMap> existing = readMetadata(path);
    if (!existing)
        return Error{existing.error()};
    QVariantMap merged = metadata;
    merged.insert(uuidKey(), existing->value(uuidKey()));
    merged.insert(typeKey(), existing->value(typeKey()));
    const Result<QByteArray> plist = PropertyList::encode(merged, PropertyList::Format::Binary);
    if (!plist)
        return Error{QStringLiteral("The metadata for “%1” cannot be written: %2").arg(path, plist.error())};
    Database database;
    if (sqlite3_open_v2(path.toUtf8().constData(), &database.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be opened for writing.").arg(path)};
    sqlite3_busy_timeout(database.db, 2000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database.db, "UPDATE Z_METADATA SET Z_PLIST = ?", -1, &statement, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be written: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    sqlite3_bind_blob(statement, 1, plist->constData(), int(plist->size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The store “%1” cannot be written: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    return success();
}
