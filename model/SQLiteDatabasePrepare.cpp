#include "model/SQLiteDatabasePrepare.h"

#include <sqlite3.h>

SQLiteDatabasePrepare::SQLiteDatabasePrepare(SystemGenerationCheck runningOnLeopardOrLater)
    : m_runningOnLeopardOrLater(std::move(runningOnLeopardOrLater))
{
    if (!m_runningOnLeopardOrLater)
        m_runningOnLeopardOrLater = [] { return true; };
}

const QStringList &SQLiteDatabasePrepare::indexStatements()
{
    // Fixed text: no outside input reaches these statements.
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_person_and_event ON ZBASEOBJECT (Z_ENT,ZPERSON);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_family_and_event ON ZBASEOBJECT (Z_ENT,ZFAMILY);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_baseobject_and_note ON ZBASEOBJECT (Z_ENT,ZOBJECT);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_baseobject_and_media ON ZBASEOBJECT (Z_ENT,ZOBJECT1);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_baseobject_and_coordinate ON ZBASEOBJECT (Z_ENT,Z10_OBJECT);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_baseobject_and_source ON ZBASEOBJECT (Z_ENT,Z4_OBJECT);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_familyevent_and_familyman ON ZBASEOBJECT (Z_ENT,Z_MAN);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS index_familyevent_and_familywoman ON ZBASEOBJECT (Z_ENT,Z_WOMAN);"),
    };
    return statements;
}

void SQLiteDatabasePrepare::createIndexesForSQLiteStoreAtPath(const QString &path) const
{
    if (m_runningOnLeopardOrLater())
        return;
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE: a missing file stays missing instead of becoming an empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        for (const QString &statement : indexStatements())
            sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db); // also after a failed open, which may still hand back a handle
}
