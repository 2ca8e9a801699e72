/*
 * Runs the index preparation on real SQLite files in temporary folders and then inspects them
 * through a separate SQLite connection. A function passed to SQLiteDatabasePrepare answers whether
 * the system is recent enough to need no indexes; false makes it add them to ZBASEOBJECT. One
 * table of index names and columns drives both the building of the sample file and the expected
 * results. The cases cover repeated runs, a missing column, a recent system, unusable files and a
 * document store saved by the object context. Each inspecting connection is closed before the file
 * is used further.
 */
#include "model/SQLiteDatabasePrepare.h"

#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/CoreTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// An expected index and its second column. The first column is Z_ENT for all of them, so it is
// added where the check is made.
struct IndexCase {
    const char *name;
    const char *column;
};

// makeOlderLayoutFile() creates its columns from this table too, so a new entry changes both the
// sample file and the expectations. The test that leaves one column out also expects a fixed 7,
// which would have to follow.
const IndexCase kIndexes[] = {
    {"index_person_and_event", "ZPERSON"},
    {"index_family_and_event", "ZFAMILY"},
    {"index_baseobject_and_note", "ZOBJECT"},
    {"index_baseobject_and_media", "ZOBJECT1"},
    {"index_baseobject_and_coordinate", "Z10_OBJECT"},
    {"index_baseobject_and_source", "Z4_OBJECT"},
    {"index_familyevent_and_familyman", "Z_MAN"},
    {"index_familyevent_and_familywoman", "Z_WOMAN"},
};

// Stands in for the system check and answers "not recent", which makes the preparation do its work
// on whatever platform the tests run.
const auto olderSystem = [] { return false; };

// Owns one SQLite connection for the length of a scope. Tests rely on the destructor to release
// the file before something else opens it.
class Database {
public:
    // The default flags create a missing file, so this class must not be used to find out whether
    // a file exists.
    explicit Database(const QString &path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr), SQLITE_OK);
    }
    ~Database() { sqlite3_close_v2(m_db); }

    void execute(const QString &sql)
    {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // SQLite allocates the error text and the caller has to free it. After success the pointer
        // is null, which sqlite3_free() accepts.
        sqlite3_free(message);
    }
    // One text column of every row of a query with one bound text parameter.
    QStringList texts(const char *sql, const QString &parameter = {})
    {
        QStringList result;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        // SQLITE_STATIC tells SQLite not to copy the text, so this array has to live until the
        // statement is finalized.
        const QByteArray utf8 = parameter.toUtf8();
        // Queries without a placeholder pass no parameter, and binding to them would be an error.
        if (!parameter.isEmpty())
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            result.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return result;
    }
    QStringList indexesOfBaseObjectTable()
    {
        // The name pattern leaves out indexes SQLite makes by itself, whose names start with
        // sqlite_. The fixed order lets the result be compared with a sorted list.
        return texts("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ZBASEOBJECT' "
                     "AND name LIKE 'index_%' ORDER BY name");
    }
    QStringList columnsOfIndex(const QString &name)
    {
        return texts("SELECT name FROM pragma_index_info(?)", name);
    }

private:
    sqlite3 *m_db = nullptr;
};

// A file laid out as the older systems' object store: ZBASEOBJECT with every column the indexes name,
// but the one left out.
QString makeOlderLayoutFile(const QTemporaryDir &folder, const QString &leftOut = {})
{
    const QString path = folder.filePath(QStringLiteral("older.arbsql"));
    QStringList columns{QStringLiteral("Z_PK INTEGER PRIMARY KEY"), QStringLiteral("Z_ENT INTEGER")};
    for (const IndexCase &index : kIndexes) {
        // Skipping one column makes the statement for its index fail later on. By default no
        // column matches, so the table gets all eight besides Z_PK and Z_ENT.
        if (QLatin1String(index.column) != leftOut)
            columns.append(QLatin1String(index.column) + QStringLiteral(" INTEGER"));
    }
    // The connection closes when the function returns, so the preparation finds a finished file
    // that nobody else holds open.
    Database db(path);
    db.execute(QStringLiteral("CREATE TABLE ZBASEOBJECT (%1)").arg(columns.join(u", ")));
    // A single row with a recognizable value, used later to show that indexing leaves the data
    // alone.
    db.execute(QStringLiteral("INSERT INTO ZBASEOBJECT (Z_ENT) VALUES (3)"));
    return path;
}

using CoreTest::joined;

using CoreTest::fileContents;

} // namespace

TEST(SQLiteDatabasePrepareTest, OlderSystemGetsTheEightIndexesOnceEvenWhenRunTwice)
{
    QTemporaryDir folder;
    const QString path = makeOlderLayoutFile(folder);
    const SQLiteDatabasePrepare prepare(olderSystem);
    prepare.createIndexesForSQLiteStoreAtPath(path);
    // The second run meets indexes that already exist and must neither fail nor add to them.
    prepare.createIndexesForSQLiteStoreAtPath(path);

    Database db(path);
    QStringList expected;
    for (const IndexCase &index : kIndexes)
        expected.append(QLatin1String(index.name));
    expected.sort();
    EXPECT_EQ(joined(db.indexesOfBaseObjectTable()), joined(expected));
    for (const IndexCase &index : kIndexes) {
        // The order of the columns counts: for index_person_and_event the text has to be "Z_ENT,
        // ZPERSON", not the reverse.
        EXPECT_EQ(joined(db.columnsOfIndex(QLatin1String(index.name))),
                  "Z_ENT, " + std::string(index.column));
    }
    EXPECT_EQ(joined(db.texts("SELECT Z_ENT FROM ZBASEOBJECT")), "3");
}

TEST(SQLiteDatabasePrepareTest, FileWithoutOneColumnStillGetsTheOtherSeven)
{
    // Each column is left out in turn, so a failing statement is tried at every position. Stopping
    // at the first failure would leave fewer than 7 indexes, for instance none when ZPERSON is
    // missing.
    for (const IndexCase &missing : kIndexes) {
        SCOPED_TRACE(missing.column);
        // The sample file has a fixed name, so each round needs its own folder; otherwise CREATE
        // TABLE would meet the table of the round before.
        QTemporaryDir folder;
        const QString path = makeOlderLayoutFile(folder, QLatin1String(missing.column));
        SQLiteDatabasePrepare(olderSystem).createIndexesForSQLiteStoreAtPath(path);

        const QStringList present = Database(path).indexesOfBaseObjectTable();
        EXPECT_EQ(present.size(), 7);
        EXPECT_FALSE(present.contains(QLatin1String(missing.name)));
    }
}

TEST(SQLiteDatabasePrepareTest, TenFiveOrLaterLeavesTheFileUnopened)
{
    QTemporaryDir folder;
    const QString path = makeOlderLayoutFile(folder);
    const QByteArray before = fileContents(path);
    int asked = 0;
    const auto currentSystem = [&asked] {
        ++asked;
        return true;
    };
    // The platform's own answer and an injected one take the same road.
    SQLiteDatabasePrepare().createIndexesForSQLiteStoreAtPath(path);
    SQLiteDatabasePrepare(currentSystem).createIndexesForSQLiteStoreAtPath(path);

    // Only the second object uses the counting function, so one call means it was asked exactly
    // once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fileContents(path), before);
    // Hidden files are listed too, so a journal or other side file left beside the database would
    // be noticed.
    EXPECT_EQ(joined(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)), "older.arbsql");
    // The test's own connection is opened last, after the bytes and the folder were compared, so
    // it cannot influence those checks.
    EXPECT_EQ(joined(Database(path).indexesOfBaseObjectTable()), "");
}

TEST(SQLiteDatabasePrepareTest, FilesThatCannotBePreparedArePassedOver)
{
    QTemporaryDir folder;
    const SQLiteDatabasePrepare prepare(olderSystem);

    const QString missing = folder.filePath(QStringLiteral("missing.arbsql"));
    prepare.createIndexesForSQLiteStoreAtPath(missing);
    // A plain SQLite open for writing could create an empty database here, so a missing path has
    // to stay missing.
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database, just some words about a family\n");
    // Closing writes the buffered text to disk; before that, the bytes read for comparison could
    // be incomplete.
    file.close();
    const QByteArray before = fileContents(text);
    prepare.createIndexesForSQLiteStoreAtPath(text);
    EXPECT_EQ(fileContents(text), before);
}

class SQLiteDatabasePrepareDocumentTest : public ModelFixture {};

// Our own document files name their columns after the current model: the statements whose column is
// there make their index, the others fail quietly, and the document opens as before.
TEST_F(SQLiteDatabasePrepareDocumentTest, DocumentStoreGetsTheIndexesItsColumnsAllowAndStillOpens)
{
    Person *person = newPerson();
    person->setFirstName(QStringLiteral("Ada"));
    // Saving puts the table and the row into the file, which the preparation opens through a
    // connection of its own.
    ASSERT_TRUE(context().save());

    SQLiteDatabasePrepare(olderSystem).createIndexesForSQLiteStoreAtPath(storePath());
    SQLiteDatabasePrepare(olderSystem).createIndexesForSQLiteStoreAtPath(storePath());

    {
        // The braces end this connection before the document is reopened.
        Database db(storePath());
        const QStringList columns = db.texts("SELECT name FROM pragma_table_info('ZBASEOBJECT')");
        const QStringList indexes = db.indexesOfBaseObjectTable();
        // The check runs both ways: an index must exist when its column does, and must be absent
        // when the column is.
        for (const IndexCase &index : kIndexes)
            EXPECT_EQ(indexes.contains(QLatin1String(index.name)),
                      columns.contains(QLatin1String(index.column)))
                << index.name;
        // Without this line the loop would also pass if no column matched and no index was made.
        // At least the person index has to exist.
        EXPECT_TRUE(indexes.contains(QStringLiteral("index_person_and_event")));
    }

    std::unique_ptr<ObjectContext> reopened = reopen();
    ASSERT_TRUE(reopened);
    const Result<QList<ManagedObject *>> persons =
        reopened->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(persons) << persons.error().toStdString();
    // Exactly one person with the saved name shows that the store can still be read after two
    // preparations, with nothing lost or doubled.
    ASSERT_EQ(persons->size(), 1);
    EXPECT_EQ(persons->first()->stringForKey(QStringLiteral("firstName")), QStringLiteral("Ada"));
}
