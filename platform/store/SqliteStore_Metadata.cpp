// The metadata of a file, read and replaced without opening it as a store.
#include "platform/store/SqliteStorePrivate.h"

#include "platform/foundation/PropertyList.h"

#include <sqlite3.h>

using namespace sqlitestore;

namespace {

// Closes the connection on each way out of the functions below, the early error returns included.
struct Database {
    sqlite3 *db = nullptr;
    ~Database()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

} // namespace

namespace sqlitestore {

// The root of the property list must be exactly a map; a list or a string that parses well counts
// as damaged too. The message then ends in a full stop, while a failed parse adds its own error
// after a colon.
Result<QVariantMap> metadataFromBlob(const QString &path, const void *data, int size)
{
    const Result<QVariant> plist = PropertyList::fromData(QByteArray(static_cast<const char *>(data), size));
    if (!plist || plist->metaType() != QMetaType::fromType<QVariantMap>())
        return Error{QStringLiteral("The metadata of the store “%1” is damaged%2")
                         .arg(path, plist ? QStringLiteral(".") : u": " + plist.error())};
    return plist->toMap();
}

} // namespace sqlitestore

Result<QVariantMap> SqliteStore::readMetadata(const QString &path)
{
    if (!isSqliteFile(path))
        return Error{
            QStringLiteral("The file “%1” is not a document store: it is not an SQLite database.").arg(path)};
    Database database;
    if (openConnection(path.toUtf8(), SQLITE_OPEN_READONLY, &database.db, false) != SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be opened.").arg(path)};
    sqlite3_stmt *statement = nullptr;
    // Of several rows, the one with the lowest Z_VERSION counts. A database without this table or
    // these columns fails here, at the prepare, and leaves no statement to finalize.
    if (sqlite3_prepare_v2(database.db, "SELECT Z_PLIST FROM Z_METADATA ORDER BY Z_VERSION LIMIT 1", -1,
                           &statement, nullptr) != SQLITE_OK)
        return Error{QStringLiteral("The file “%1” is not a document store: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    // Stays the result if the step gives no row, be it an empty table or a failed read.
    Result<QVariantMap> map = Error{QStringLiteral("The store “%1” has no metadata.").arg(path)};
    // The blob belongs to the statement, so it is parsed before the finalize.
    if (sqlite3_step(statement) == SQLITE_ROW)
        map = metadataFromBlob(path, sqlite3_column_blob(statement, 0), sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return map;
}

Result<void> SqliteStore::replaceMetadata(const QString &path, const QByteArray &plist)
{
    Database database;
    if (openConnection(path.toUtf8(), SQLITE_OPEN_READWRITE, &database.db, false) != SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be opened for writing.").arg(path)};
    // Waits up to two seconds for another connection's lock before the write fails as busy.
    sqlite3_busy_timeout(database.db, 2000);
    sqlite3_stmt *statement = nullptr;
    // Without a WHERE each row takes the new list, so readMetadata finds it whichever row sorts
    // first.
    if (sqlite3_prepare_v2(database.db, "UPDATE Z_METADATA SET Z_PLIST = ?", -1, &statement, nullptr) !=
        SQLITE_OK)
        return Error{QStringLiteral("The store “%1” cannot be written: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    sqlite3_bind_blob(statement, 1, plist.constData(), int(plist.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // An UPDATE that meets no rows ends in SQLITE_DONE as well, so success does not prove that a
    // row was changed.
    if (rc != SQLITE_DONE)
        return Error{QStringLiteral("The store “%1” cannot be written: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(database.db)))};
    return success();
}
