/*
 * Drives an SQLite-backed object store through ObjectContext and checks both what a context reads
 * back and what the file holds. A typical test saves objects in an inner scope, lets that context
 * close, then opens the same path in a new context, so that answers come from the file and not
 * from objects still in memory. Independent sqlite3 connections look at tables, indexes and row
 * versions, or alter the file between two openings. The tests share the genealogy model and a
 * small family tree whose insertion order fixes the keys that several expectations rely on; each
 * test works in a temporary directory of its own.
 */
#include "platform/store/SqliteStore.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

namespace {

// Runs SQL on a file directly, as another program would.
class RawDatabase {
public:
    // The flags leave out SQLITE_OPEN_CREATE, so a path that does not exist is not turned into an
    // empty database. A test that looks at the wrong file then sees errors instead of a plausible
    // empty result.
    explicit RawDatabase(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // The connection and its locks last as long as the object. Hence the tests put a RawDatabase
    // in an inner scope, or use a temporary for one statement, when the store is to write to the
    // same file next.
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    // Runs every statement in the string until one fails and throws away any rows. The answer is a
    // plain bool because some tests expect the statement to be refused.
    bool execute(const QString &sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Gives the first result column of one statement as texts, which is why numbers are compared
    // as strings: count(*) of three rows comes back as "3". Queries that need several columns join
    // them with || into one. An SQL NULL becomes the text NULL, and a statement that cannot be
    // prepared yields a single entry beginning with "error: ", so a comparison fails with SQLite's
    // own message in view.
    QStringList column(const QString &sql)
    {
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {str("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The pointer belongs to the statement and is good only until the next step or the
            // finalize, so the text is copied into a QString at once.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values.append(text ? QString::fromUtf8(text) : str("NULL"));
        }
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The failures these tests inject into saves come from triggers of their own, which documents are
// refused for.
class AcceptedTriggers {
public:
    // The switch is a static of SqliteStore and so holds for all stores, not for one context.
    // Declare the guard as the first local of a test: it is then destroyed last, after the
    // contexts that open files with triggers.
    AcceptedTriggers() { SqliteStore::setAcceptsTriggersForTesting(true); }
    // Sets the switch to false rather than to its earlier value, so two guards must not overlap:
    // the inner one would end the permission of the outer one.
    ~AcceptedTriggers() { SqliteStore::setAcceptsTriggersForTesting(false); }
    // A copy would turn the switch off when it is destroyed, while the guard it was copied from is
    // still in use.
    AcceptedTriggers(const AcceptedTriggers &) = delete;
    AcceptedTriggers &operator=(const AcceptedTriggers &) = delete;
};

// Gives each test an empty directory and the helpers to open contexts, fetch and fill a file.
// GoogleTest makes a new fixture object per test, so no file is carried over from one test to the
// next; within a test the same name means the same file.
class SqliteStoreTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running. The bodies use the model without
    // checking it again, so a model that did not load has to stop them here.
    void SetUp() override { ASSERT_TRUE(genealogyModel()); }

    // Without a name it answers the one file that most of a test works on. Calling it again with
    // the same name gives the same path, which is how a test closes a file and reopens it.
    QString path(const char *name = "tree.arbsql") const
    {
        return m_dir.path() + u'/' + QString::fromLatin1(name);
    }

    // Each call makes a context of its own with its own registered objects, also for a file that
    // another context has open. A path with no file yet is how the tests start a new store. A
    // failed opening is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value, so the caller gets the context in either case.
    std::unique_ptr<ObjectContext> open(const QString &file,
                                        PersistentStore::Type type = PersistentStore::Type::SQLite)
    {
        auto context = std::make_unique<ObjectContext>(genealogyModel());
        const Result<void> opened = context->openStore(file, type);
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return context;
    }

    // Runs a fetch sorted by firstName, with a predicate when a format is given; the arguments
    // fill its %@ places in order. The sort key is meant for persons, so callers that fetch events
    // or families use only the count or a single match. A failed fetch is recorded and gives an
    // empty list, on which value(0) is a null pointer that the callers then assert on.
    static QList<ManagedObject *> fetch(ObjectContext &context, const QString &entity,
                                        const QString &format = {}, const QVariantList &arguments = {})
    {
        FetchRequest request(entity);
        if (!format.isEmpty()) {
            auto predicate = Predicate::parse(format, arguments);
            EXPECT_TRUE(predicate.ok()) << predicate.error().toStdString();
            request.setPredicate(*predicate);
        }
        request.setSortDescriptors({SortDescriptor(str("firstName"))});
        auto found = context.executeFetchRequest(request);
        EXPECT_TRUE(found.ok()) << found.error().toStdString();
        return found.ok() ? *found : QList<ManagedObject *>{};
    }

    // Reading the name loads a person that is still a fault, so calling this changes the state
    // that isFault reports.
    static QStringList firstNames(const QList<ManagedObject *> &people)
    {
        QStringList names;
        for (ManagedObject *person : people)
            names.append(person->stringForKey(str("firstName")));
        return names;
    }

    // Three persons, a family with two events, a note, a citation and a label.
    void writeSmallTree(const QString &file, PersistentStore::Type type = PersistentStore::Type::SQLite)
    {
        // The insertion order is part of what the tests rely on. Keys are given in that order
        // within the shared table: John 1, Mary 2, Kid 3, the family 4, the wedding 5, the birth
        // 6, the note 7, the source 8, the citation 9. The label lies in a table of its own and
        // does not take part. Inserting something in between would shift the Z_MAX of 9 and the
        // positions that other tests pick from key-ordered results.
        auto context = open(file, type);
        ManagedObject *john = insert(*context, str("Person"));
        ManagedObject *mary = insert(*context, str("Person"));
        ManagedObject *kid = insert(*context, str("Person"));
        set(john, str("firstName"), str("John"));
        set(mary, str("firstName"), str("Mary"));
        set(mary, str("isFemale"), true);
        set(kid, str("firstName"), str("Kid"));
        ManagedObject *family = insert(*context, str("Family"));
        set(family, str("man"), obj(john));
        set(family, str("woman"), obj(mary));
        // No type is set for the wedding. Tests find it later with "type == 0", so it has to keep
        // the value a new event starts with.
        ManagedObject *wedding = insert(*context, str("Event"));
        set(wedding, str("family"), obj(family));
        set(wedding, str("date"), str("1 MAY 1900"));
        // The type 5 is the handle by which other tests find the birth. It hangs on the kid, so
        // deleting the kid takes it along, and with it the citation made below.
        ManagedObject *birth = insert(*context, str("Event"));
        set(birth, str("person"), obj(kid));
        set(birth, str("type"), 5);
        ManagedObject *note = insert(*context, str("Note"));
        set(note, str("text"), str("married in church"));
        set(note, str("object"), obj(wedding));
        ManagedObject *source = insert(*context, str("Source"));
        set(source, str("title"), str("Parish register"));
        ManagedObject *citation = insert(*context, str("SourceRelation"));
        set(citation, str("source"), obj(source));
        set(citation, str("sourceContainer"), obj(birth));
        // The members are added from the source's side only; the tests then read the persons'
        // "sources" to see that the inverse was kept.
        ASSERT_TRUE(source->addObject(str("objects"), john).ok());
        ASSERT_TRUE(source->addObject(str("objects"), family).ok());
        ManagedObject *label = insert(*context, str("Label"));
        set(john, str("label"), obj(label));
        // A failed ASSERT leaves only this helper, not the test that called it. On success the
        // context goes out of scope right after, so the file is closed when the caller goes on.
        const Result<void> saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    }

    // The directory is removed together with the fixture, which happens after the locals of the
    // test body are gone, so contexts and raw connections are closed before their files vanish.
    QTemporaryDir m_dir;
};

// Takes values from the edges of each type: -32768 is the smallest 16-bit integer, 2147483647 the
// largest 32-bit one, and the large one is the smallest of 64 bits. 0.25 is exact in a float while
// 1/3 needs all the digits of a double, and the moment has 250 milliseconds, so a store that
// rounds any of them is found out. The text with quotes and a semicolon shows that values do not
// end up as part of the SQL.
TEST_F(SqliteStoreTest, SavesAndReopensEveryAttributeKind)
{
    const QDateTime moment(QDate(1789, 7, 14), QTime(15, 30, 12, 250), QTimeZone::utc());
    {
        auto context = open(path());
        ManagedObject *kinds = insert(*context, str("Kinds"));
        set(kinds, str("name"), str("all"));
        set(kinds, str("text"), str("Zoë “quoted” 'and' ; DROP TABLE ZKINDS;"));
        set(kinds, str("flag"), false);
        set(kinds, str("small"), -32768);
        set(kinds, str("medium"), 2147483647);
        set(kinds, str("large"), std::numeric_limits<qint64>::min());
        set(kinds, str("single"), 0.25f);
        set(kinds, str("real"), 1.0 / 3.0);
        set(kinds, str("moment"), moment);
        set(kinds, str("bytes"), QByteArray("\0\1\2\xff", 4));
        // The counterpart with empty values: text and bytes are set but empty, the moment is set
        // to nil, and medium is never touched. Empty and nil have to stay apart in the file, so
        // the first two read back as valid and the last two as invalid.
        ManagedObject *empty = insert(*context, str("Kinds"));
        set(empty, str("name"), str(""));
        set(empty, str("text"), str(""));
        set(empty, str("bytes"), QByteArray(""));
        set(empty, str("moment"), QVariant());
        ASSERT_TRUE(context->save().ok());
    }
    auto context = open(path());
    // The fetch has no sort descriptor. Its rows come in key order, so the object inserted first
    // is at position 0 and the empty one at position 1.
    const auto all = context->executeFetchRequest(FetchRequest(str("Kinds")));
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 2);
    ManagedObject *kinds = all->at(0);
    EXPECT_EQ(kinds->stringForKey(str("text")), str("Zoë “quoted” 'and' ; DROP TABLE ZKINDS;"));
    EXPECT_EQ(kinds->valueForKey(str("flag")), QVariant(false));
    EXPECT_EQ(kinds->valueForKey(str("small")), QVariant(-32768));
    EXPECT_EQ(kinds->valueForKey(str("medium")), QVariant(2147483647));
    EXPECT_EQ(kinds->valueForKey(str("large")), QVariant(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(kinds->valueForKey(str("single")), QVariant(0.25f));
    EXPECT_EQ(kinds->valueForKey(str("real")), QVariant(1.0 / 3.0));
    EXPECT_EQ(kinds->dateForKey(str("moment")), moment);
    // The length is passed explicitly because the bytes begin with a zero; without it QByteArray
    // would stop there and compare an empty array.
    EXPECT_EQ(kinds->dataForKey(str("bytes")), QByteArray("\0\1\2\xff", 4));
    ManagedObject *empty = all->at(1);
    EXPECT_TRUE(empty->valueForKey(str("text")).isValid()) << "an empty text is not nil";
    EXPECT_EQ(empty->stringForKey(str("text")), QString());
    EXPECT_TRUE(empty->valueForKey(str("bytes")).isValid());
    EXPECT_FALSE(empty->valueForKey(str("moment")).isValid());
    EXPECT_FALSE(empty->valueForKey(str("medium")).isValid());
    // Loading rows and reading their values must not count as editing, or each opened document
    // would ask to be saved.
    EXPECT_FALSE(context->hasChanges());
}

// Follows each relationship of the small tree from both ends after reopening, although the helper
// set only one end. It then deletes two persons and reopens once more, to see that what the delete
// rules did in memory also reached the rows and the join table.
TEST_F(SqliteStoreTest, SavesAndReopensRelationshipsWithTheirInverses)
{
    writeSmallTree(path());
    auto context = open(path());
    const QList<ManagedObject *> people = fetch(*context, str("Person"));
    // Sorted by name the order is John, Kid, Mary, which is not the order of insertion; the three
    // positions below depend on it.
    ASSERT_EQ(firstNames(people), (QStringList{str("John"), str("Kid"), str("Mary")}));
    ManagedObject *john = people[0];
    ManagedObject *kid = people[1];
    ManagedObject *mary = people[2];
    EXPECT_TRUE(mary->boolForKey(str("isFemale")));
    const QList<ManagedObject *> families = john->objectsForKey(str("familiesAsMan"));
    ASSERT_EQ(families.size(), 1);
    ManagedObject *family = families[0];
    EXPECT_EQ(family->objectForKey(str("woman")), mary);
    EXPECT_EQ(mary->objectsForKey(str("familiesAsWoman")), QList<ManagedObject *>{family});
    const QList<ManagedObject *> events = family->objectsForKey(str("events"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]->stringForKey(str("date")), str("1 MAY 1900"));
    EXPECT_EQ(events[0]->valueForKeyPath(str("notes.text")).toList(), QVariantList{str("married in church")});
    ManagedObject *birth = kid->objectsForKey(str("events")).value(0);
    ASSERT_TRUE(birth);
    EXPECT_EQ(birth->integerForKey(str("type")), 5);
    EXPECT_EQ(birth->valueForKeyPath(str("sourceRelations.source.title")).toList(),
              QVariantList{str("Parish register")});
    ManagedObject *source = birth->objectsForKey(str("sourceRelations"))[0]->objectForKey(str("source"));
    // The list comes in key order, John with 1 before the family with 4, and is compared in that
    // order.
    EXPECT_EQ(source->objectsForKey(str("objects")), (QList<ManagedObject *>{john, family}))
        << "many-to-many";
    EXPECT_EQ(john->objectsForKey(str("sources")), QList<ManagedObject *>{source});
    // The helper sets no title on the label, so this is the title a new Label has by itself. The
    // creation date checked below is likewise not set by the helper.
    EXPECT_EQ(john->valueForKeyPath(str("label.title")), QVariant(str("Label")));
    EXPECT_EQ(john->objectForKey(str("label"))->objectsForKey(str("objects")), QList<ManagedObject *>{john});
    EXPECT_TRUE(john->dateForKey(str("creationDate")).isValid());

    // Delete rules reach the file too.
    ASSERT_TRUE(context->deleteObject(kid).ok());
    // Two different rules are at work. The kid takes its birth along and the birth its citation,
    // so events go from 2 to 1 and citations from 1 to 0. John's family survives with an empty
    // "man", and only his row in the join table goes, which leaves the family as the source's
    // single member.
    ASSERT_TRUE(context->deleteObject(john).ok());
    ASSERT_TRUE(context->save().ok());
    // The old context is closed first. In a plain assignment the new context would be opened while
    // the old one still held the file.
    context.reset();
    context = open(path());
    EXPECT_EQ(firstNames(fetch(*context, str("Person"))), QStringList{str("Mary")});
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Event"))), 1) << "the birth cascaded";
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("SourceRelation"))), 0) << "and its citation";
    ManagedObject *left = fetch(*context, str("Family")).value(0);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->objectForKey(str("man")), nullptr);
    EXPECT_EQ(left->objectsForKey(str("sources")).size(), 1);
    EXPECT_EQ(left->objectsForKey(str("sources")).value(0)->objectsForKey(str("objects")),
              QList<ManagedObject *>{left})
        << "the join row of John is gone";
}

// Fetching every row of an entity answers its owners' lists from what was read, also when no row
// was found: a row added to the file afterwards by someone else is not seen until a refresh.
TEST_F(SqliteStoreTest, AWholeFetchAnswersTheListsItFoundNoRowsFor)
{
    // The pass without a row is the harder one: the reader has to remember that it looked and
    // found nothing, instead of treating the empty list as not yet read. Each pass has its own
    // directory and so begins with a new file.
    for (const bool withRow : {false, true}) {
        SCOPED_TRACE(withRow);
        QTemporaryDir dir;
        const QString file = dir.filePath(str("lists.arbsql"));
        {
            auto writer = open(file);
            ManagedObject *person = insert(*writer, str("Person"));
            set(person, str("firstName"), str("Ann"));
            if (withRow) {
                ManagedObject *event = insert(*writer, str("Event"));
                set(event, str("person"), obj(person));
            }
            ASSERT_TRUE(writer->save().ok());
        }
        auto reader = open(file);
        ManagedObject *ann = fetch(*reader, str("Person")).value(0);
        ASSERT_TRUE(ann);
        // This fetch has no predicate and therefore reads all events. From it the reader knows
        // Ann's list, though nobody has asked for that list yet.
        ASSERT_EQ(fetch(*reader, str("Event")).size(), withRow ? 1 : 0);

        // A second context on the same file plays the other writer. Its event is committed before
        // the reader's list is asked for, so a list read from the file at that point would have
        // one entry more.
        auto other = open(file);
        ManagedObject *same = fetch(*other, str("Person")).value(0);
        ManagedObject *late = insert(*other, str("Event"));
        set(late, str("person"), obj(same));
        ASSERT_TRUE(other->save().ok());

        // Without a row the list stays at 0 and becomes 1 after the refresh; with one it stays at
        // 1 and becomes 2. The refresh is what makes the reader go back to the file.
        EXPECT_EQ(ann->objectsForKey(str("events")).size(), withRow ? 1 : 0);
        reader->refreshAllRegisteredObjects();
        EXPECT_EQ(ann->objectsForKey(str("events")).size(), withRow ? 2 : 1);
    }
}

// Pins the layout name by name, since a file can only be exchanged with the Mac store if tables,
// columns and entity numbers agree exactly. A change to the model or to the naming code that moves
// a column shows up here as a difference in the ordered list.
TEST_F(SqliteStoreTest, TablesAndColumnsAreNamedAsTheMacStoreNamesThem)
{
    writeSmallTree(path());
    RawDatabase raw(path());
    EXPECT_EQ(raw.column(str("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              (QStringList{// our own bookkeeping of the rows per entity, beside the Mac layout
                           str("ARB_ENTITYCOUNTS"), str("ZBASEOBJECT"), str("ZCOORDINATE"), str("ZKINDS"),
                           str("ZLABEL"), str("Z_12OBJECTS"), str("Z_METADATA"), str("Z_PRIMARYKEY")}));
    // The order of the columns matters as well as their names. A property shared by name and kind
    // uses one column, as ZTITLE does, while a second "object" with another destination gets the
    // suffix 1. A column such as Z10_OBJECT stands beside a to-one and says which entity the
    // target has, which the key alone cannot tell.
    EXPECT_EQ(raw.column(str("SELECT name FROM pragma_table_info('ZBASEOBJECT')")),
              (QStringList{str("Z_PK"), str("Z_ENT"), str("Z_OPT"),
                           // in entity-number order: BaseMedia (1) comes before the root BaseObject (2)
                           str("ZTITLE"), str("ZDATA"), str("ZOBJECT"), str("Z8_OBJECT"),
                           str("ZCREATIONDATE"), str("ZCHANGEDATE"), str("ZISBOOKMARKED"), str("ZLABEL"),
                           // Event (4)
                           str("ZTYPE"), str("ZDATE"), str("ZPLACE"), str("ZPERSON"), str("ZFAMILY"),
                           str("ZCOORDINATE"),
                           // Family (5)
                           str("ZMAN"), str("ZWOMAN"),
                           // Note (9): its "object" has another destination than the media's, so a suffix
                           str("ZTEXT"), str("ZOBJECT1"), str("Z10_OBJECT"),
                           // Person (11)
                           str("ZFIRSTNAME"), str("ZLASTNAME"), str("ZCACHED_FULLNAME"), str("ZISFEMALE"),
                           str("ZKEKULE"),
                           // Source (12) shares ZTITLE with BaseMedia; SourceRelation (14)
                           str("ZPAGE"), str("ZCERTAINTY"), str("ZSOURCE"), str("ZSOURCECONTAINER"),
                           str("Z13_SOURCECONTAINER")}));
    // The join table of the many-to-many is named after entity 12, the source, and its
    // relationship "objects". It has one column for each side's key and no key column of its own.
    EXPECT_EQ(raw.column(str("SELECT name FROM pragma_table_info('Z_12OBJECTS')")),
              (QStringList{str("Z_12SOURCES"), str("Z_13OBJECTS")}));
    // The three values are joined because only the first column is read. A Z_SUPER of 0 marks an
    // entity without a parent: BaseObject is the root, Note lies directly below it, and Person
    // lies below entity 13.
    EXPECT_EQ(
        raw.column(str(
            "SELECT Z_ENT || ' ' || Z_NAME || ' ' || Z_SUPER FROM Z_PRIMARYKEY WHERE Z_ENT IN (2, 9, 11)")),
        (QStringList{str("2 BaseObject 0"), str("9 Note 2"), str("11 Person 13")}));
    // Entities that share the table also share one sequence of keys, kept with the root. The nine
    // objects from John to the citation used 1 to 9; the label has its own table and is not among
    // them.
    EXPECT_EQ(raw.column(str("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'BaseObject'")),
              QStringList{str("9")});
    EXPECT_EQ(raw.column(str("SELECT count(*) FROM ZBASEOBJECT WHERE Z_ENT = 11")), QStringList{str("3")});
    EXPECT_EQ(raw.column(str("SELECT Z10_OBJECT FROM ZBASEOBJECT WHERE Z_ENT = 9")), QStringList{str("4")})
        << "the note's owner is an Event (4)";
    // Only the presence of these indexes is asked for, so further ones on the same table do not
    // break the test. They cover the to-one columns, which are what a to-many list is looked up
    // by.
    const QStringList indexes =
        raw.column(str("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ZBASEOBJECT'"));
    for (const char *column : {"ZLABEL", "ZOBJECT", "ZPERSON", "ZFAMILY", "ZCOORDINATE", "ZMAN", "ZWOMAN",
                               "ZOBJECT1", "ZSOURCE", "ZSOURCECONTAINER"})
        EXPECT_TRUE(indexes.contains(str("ZBASEOBJECT_") + QString::fromLatin1(column) + str("_INDEX")))
            << column;
    // The same identifier has to be readable in two ways, from the table and through the metadata
    // call that needs no open store.
    const QStringList uuid = raw.column(str("SELECT Z_UUID FROM Z_METADATA"));
    ASSERT_EQ(uuid.size(), 1);
    EXPECT_EQ(PersistentStore::metadataForStoreAtPath(path())->value(PersistentStore::uuidKey()).toString(),
              uuid[0]);
}

// Checks an index on a flag from three sides: that it holds the right number of rows, that SQLite
// picks it for a bound value of 1 and of 0, and that a file lacking it gets it after being opened
// while fetches go on giving right answers.
TEST_F(SqliteStoreTest, AFetchByAnIndexedFlagReadsItsIndexAndFindsTheRowsOfEitherValue)
{
    {
        auto context = open(path());
        for (const char *name : {"Ann", "Bob", "Cid", "Dag", "Eva"}) {
            ManagedObject *person = insert(*context, str("Person"));
            set(person, str("firstName"), QString::fromLatin1(name));
            set(person, str("isBookmarked"), name[0] == 'B' || name[0] == 'E');
        }
        ASSERT_TRUE(context->save().ok());
    }
    // INDEXED BY makes SQLite refuse the statement when that index does not exist or cannot serve
    // the query. The result is thus either a count taken by way of the index or an "error: "
    // entry, never a count from a silent table scan.
    const auto indexRows = [this] {
        RawDatabase raw(path());
        return raw.column(str("SELECT count(*) FROM ZBASEOBJECT INDEXED BY ZBASEOBJECT_ZISBOOKMARKED_INDEX "
                              "WHERE ZISBOOKMARKED = 1"));
    };
    // Bob and Eva are the two whose names begin with B or E.
    EXPECT_EQ(indexRows(), QStringList{str("2")});
    {
        RawDatabase raw(path());
        // As the store asks, its value bound: the index answers either value.
        const QString plan = str("EXPLAIN QUERY PLAN SELECT Z_PK FROM ZBASEOBJECT WHERE Z_ENT = 11 AND "
                                 "ZISBOOKMARKED = ?1");
        // A handle of its own is needed here because RawDatabase has no way to bind a parameter.
        // It is opened for reading only.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        for (const int value : {1, 0}) {
            sqlite3_stmt *statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, plan.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
            // The value is bound before the first step, and the plan is examined for each of the
            // two values separately, so an index that served just one of them would be noticed.
            sqlite3_bind_int(statement, 1, value);
            QString detail;
            // EXPLAIN QUERY PLAN returns one row per step of the plan with the readable
            // description in column 3. The rows are joined, so the index may be named in any step.
            while (sqlite3_step(statement) == SQLITE_ROW)
                detail +=
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
            sqlite3_finalize(statement);
            EXPECT_TRUE(detail.contains(str("ZBASEOBJECT_ZISBOOKMARKED_INDEX"))) << detail.toStdString();
        }
        sqlite3_close_v2(db);
    }
    // A file written before the flag was indexed gets the index when it is opened, on a thread: the
    // fetch before it is built is planned again after, and the same fetch of the other value still
    // finds its rows.
    ASSERT_TRUE(RawDatabase(path()).execute(str("DROP INDEX ZBASEOBJECT_ZISBOOKMARKED_INDEX")));
    auto context = open(path());
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("isBookmarked == 1"))),
              (QStringList{str("Bob"), str("Eva")}));
    // Changing Ann after the index came back tests that it is kept up to date as well as built.
    // The flagged rows go from 2 to 3, and Cid and Dag remain for the opposite query.
    ManagedObject *ann = fetch(*context, str("Person"), str("firstName == 'Ann'")).value(0);
    ASSERT_TRUE(ann);
    set(ann, str("isBookmarked"), true);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(indexRows(), QStringList{str("3")});
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("isBookmarked == 1"))),
              (QStringList{str("Ann"), str("Bob"), str("Eva")}));
    EXPECT_EQ(fetch(*context, str("Person"), str("isBookmarked == 0")).size(), 2);
}

// Records which of eight CREATE INDEX statements fit the table layout, and that the store opens a
// file carrying the additional indexes as usual.
TEST_F(SqliteStoreTest, WhichOfTheEightIndexStatementsSucceed)
{
    writeSmallTree(path());
    struct Statement {
        const char *sql;
        bool succeeds;
    };
    // The outcome depends only on whether the column exists. IF NOT EXISTS covers an index name
    // that is already taken, not an unknown column: this layout has ZMAN and ZWOMAN but no Z_MAN
    // or Z_WOMAN, and no Z4_OBJECT, so those three fail while the other five succeed.
    const Statement statements[] = {
        {"CREATE INDEX IF NOT EXISTS index_person_and_event ON ZBASEOBJECT (Z_ENT,ZPERSON);", true},
        {"CREATE INDEX IF NOT EXISTS index_family_and_event ON ZBASEOBJECT (Z_ENT,ZFAMILY);", true},
        {"CREATE INDEX IF NOT EXISTS index_baseobject_and_note ON ZBASEOBJECT (Z_ENT,ZOBJECT);", true},
        {"CREATE INDEX IF NOT EXISTS index_baseobject_and_media ON ZBASEOBJECT (Z_ENT,ZOBJECT1);", true},
        {"CREATE INDEX IF NOT EXISTS index_baseobject_and_coordinate ON ZBASEOBJECT (Z_ENT,Z10_OBJECT);",
         true},
        {"CREATE INDEX IF NOT EXISTS index_baseobject_and_source ON ZBASEOBJECT (Z_ENT,Z4_OBJECT);", false},
        {"CREATE INDEX IF NOT EXISTS index_familyevent_and_familyman ON ZBASEOBJECT (Z_ENT,Z_MAN);", false},
        {"CREATE INDEX IF NOT EXISTS index_familyevent_and_familywoman ON ZBASEOBJECT (Z_ENT,Z_WOMAN);",
         false},
    };
    {
        RawDatabase raw(path());
        for (const Statement &statement : statements)
            EXPECT_EQ(raw.execute(QString::fromLatin1(statement.sql)), statement.succeeds) << statement.sql;
    }
    auto context = open(path()); // extra indexes do not bother the store
    EXPECT_EQ(fetch(*context, str("Person")).size(), 3);
}

// Uses Z_OPT as a witness of writes: a new row has 1 and each rewriting adds one. After a single
// edit only Mary may show 2; a save that wrote all loaded persons would raise John and the kid
// too.
TEST_F(SqliteStoreTest, SavingWritesOnlyTheChangedRows)
{
    writeSmallTree(path());
    {
        auto context = open(path());
        ManagedObject *mary = fetch(*context, str("Person"), str("firstName == %@"), {str("Mary")}).value(0);
        ASSERT_TRUE(mary);
        set(mary, str("lastName"), str("Smith"));
        EXPECT_EQ(context->updatedObjects(), QList<ManagedObject *>{mary});
        ASSERT_TRUE(context->save().ok());
        EXPECT_FALSE(context->hasChanges());
        // If this second save wrote Mary again, her version below would read 3 instead of 2.
        ASSERT_TRUE(context->save().ok()) << "nothing to save is no error";
    }
    RawDatabase raw(path());
    EXPECT_EQ(
        raw.column(str("SELECT ZFIRSTNAME || ':' || Z_OPT FROM ZBASEOBJECT WHERE Z_ENT = 11 ORDER BY Z_PK")),
        (QStringList{str("John:1"), str("Mary:2"), str("Kid:1")}));
}

// A save must take effect as a whole or not at all, on both sides. After a failure in the middle,
// the file has its old rows and the context still has its pending work, so the user loses nothing
// and can try again.
TEST_F(SqliteStoreTest, AFailedSaveLeavesTheFileAndThePendingChanges)
{
    // Comes first so that it outlives each context of this test; the store opens the file with the
    // trigger in it only while the guard exists.
    const AcceptedTriggers injected;
    writeSmallTree(path());
    {
        RawDatabase raw(path());
        // The trigger lets all other rows pass and aborts at a person named Poison. The failure
        // therefore comes from inside SQLite during the save, after other statements of the same
        // save have already run.
        ASSERT_TRUE(raw.execute(
            str("CREATE TRIGGER refuse BEFORE INSERT ON ZBASEOBJECT WHEN NEW.ZFIRSTNAME = 'Poison' "
                "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")));
    }
    auto context = open(path());
    ManagedObject *kid = fetch(*context, str("Person"), str("firstName == %@"), {str("Kid")}).value(0);
    ASSERT_TRUE(kid);
    ASSERT_TRUE(context->deleteObject(kid).ok()); // written before the failing insert
    set(insert(*context, str("Person")), str("firstName"), str("Poison"));
    const Result<void> saved = context->save();
    ASSERT_FALSE(saved.ok());
    // The message has to carry both the path, to tell which document failed, and SQLite's own
    // text, to tell why.
    EXPECT_TRUE(saved.error().contains(path()) && saved.error().contains(str("injected failure")))
        << saved.error().toStdString();
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(context->deletedObjects().size(), 3) << "the kid, its birth and the birth's citation";
    EXPECT_TRUE(context->deletedObjects().contains(kid));

    // A second context reads what is really in the file, apart from the pending deletions of the
    // first. The deletions had been carried out before the insert failed, so finding the kid and
    // both events again shows that they were rolled back.
    auto reader = open(path());
    EXPECT_EQ(firstNames(fetch(*reader, str("Person"))), (QStringList{str("John"), str("Kid"), str("Mary")}));
    EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Event"))), 2);
}

// Simulates a crash in the middle of a save by a process that really dies, and then opens what it
// left behind. The old names and the single old note must be there, and no part of the new
// content.
TEST_F(SqliteStoreTest, ASaveKilledHalfwayLeavesTheOldContent)
{
    writeSmallTree(path());
    // Measured before the save, because it serves as the limit. The save adds 5000 notes of 200
    // characters, a million bytes of text alone, so the log is bound to run into the limit before
    // the commit.
    const qint64 size = QFileInfo(path()).size();
    const auto killedSave = [&] {
        auto context = open(path());
        ManagedObject *john = fetch(*context, str("Person")).value(0);
        set(john, str("firstName"), str("Changed"));
        for (int i = 0; i < 5000; ++i)
            set(insert(*context, str("Note")), str("text"), QString(200, u'x'));
        // No file may grow beyond the store's size: the write-ahead log reaches it halfway
        // through the save and the process dies of SIGXFSZ.
        rlimit limit{rlim_t(size), rlim_t(size)};
        // The limit applies to the whole process and stays for its lifetime, so it may be set only
        // in the child that the death test creates. In the test process it would cut off the files
        // of later tests.
        setrlimit(RLIMIT_FSIZE, &limit);
        (void)context->save();
        // Reached only if the save survives the limit. The exit code 0 then fails the check for
        // the signal, and leaving by _Exit runs no destructors that might tidy up the file.
        std::_Exit(0);
    };
    // The lambda runs in a child process; the parent never executes it and only judges how the
    // child ended.
    EXPECT_EXIT(killedSave(), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_TRUE(QFileInfo(path() + str("-wal")).size() > 0) << "killed with a written but uncommitted log";
    // Opening meets a log with frames but no commit. SQLite ignores such frames, so the content is
    // that of the last completed save, made by writeSmallTree.
    auto context = open(path());
    EXPECT_EQ(firstNames(fetch(*context, str("Person"))),
              (QStringList{str("John"), str("Kid"), str("Mary")}));
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Note"))), 1);
}

// Counts without a condition come from the store's own bookkeeping of the rows per entity, which a
// save keeps in its transaction; the fetch reads the rows themselves.
void expectCountsMatchTheRows(ObjectContext &context, const char *when)
{
    // BaseObject is the root of the other four, so its count must be the sum over its
    // sub-entities; an error in an entity not listed here still shows in that sum. The description
    // passed in tells at which stage of the caller a mismatch arose.
    for (const char *entity : {"Person", "Event", "Note", "SourceRelation", "BaseObject"}) {
        FetchRequest request{QString::fromLatin1(entity)};
        const Result<qint64> counted = context.countForFetchRequest(request);
        ASSERT_TRUE(counted.ok()) << counted.error().toStdString();
        EXPECT_EQ(*counted, context.executeFetchRequest(request)->size()) << entity << ", " << when;
    }
}

// Follows the counts through deletion, failed save, retry and reopening, since a stored count can
// go wrong where rows do not: a rolled back save must not leave its count behind, and the retry
// must not add the same rows twice.
TEST_F(SqliteStoreTest, CountsStayExactThroughAFailedSaveAndReopening)
{
    const AcceptedTriggers injected;
    writeSmallTree(path());
    {
        RawDatabase raw(path());
        ASSERT_TRUE(raw.execute(
            str("CREATE TRIGGER refuse BEFORE INSERT ON ZBASEOBJECT WHEN NEW.ZFIRSTNAME = 'Poison' "
                "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")));
    }
    auto context = open(path());
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), 3);
    ManagedObject *kid = fetch(*context, str("Person"), str("firstName == %@"), {str("Kid")}).value(0);
    ASSERT_TRUE(kid);
    ASSERT_TRUE(context->deleteObject(kid).ok()); // with its birth and the birth's citation
    set(insert(*context, str("Person")), str("firstName"), str("Poison"));
    // From here memory and file differ. The context counts its pending changes: 3 persons less the
    // kid plus Poison make 3, events go from 2 to 1 and citations from 1 to 0. A second context
    // still finds 3, 2 and 1.
    ASSERT_FALSE(context->save().ok());
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), 3) << "one gone, one pending";
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Event"))), 1);
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("SourceRelation"))), 0);
    {
        auto reader = open(path());
        EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Person"))), 3)
            << "the failed save counted nothing";
        EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Event"))), 2);
        expectCountsMatchTheRows(*reader, "after the failed save");
    }
    {
        // The scope closes this connection before the retry, so that it cannot stand in the way of
        // the save.
        RawDatabase raw(path());
        ASSERT_TRUE(raw.execute(str("DROP TRIGGER refuse")));
    }
    // The same context saves again without its changes being made anew. That works only because
    // the failed save left them pending.
    const Result<void> saved = context->save();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    expectCountsMatchTheRows(*context, "after the second save");
    auto reader = open(path());
    EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Person"))), 3) << "John, Mary, Poison";
    EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Event"))), 1);
    expectCountsMatchTheRows(*reader, "reopened after the second save");
    RawDatabase raw(path());
    // Reads the stored number itself. The counts above could also be right by counting the rows,
    // which would hide a bookkeeping table that was never updated.
    EXPECT_EQ(raw.column(str("SELECT Z_COUNT FROM ARB_ENTITYCOUNTS WHERE Z_ENT = 11")),
              QStringList{str("3")});
}

// Files changed by another program, or written before the bookkeeping existed, are counted by SQL;
// the next save writes the bookkeeping again.
TEST_F(SqliteStoreTest, CountsFollowRowsThatAnotherProgramChanged)
{
    // Each case is one statement applied to a freshly written small tree, with the number of
    // persons the file then holds.
    struct Case {
        const char *name;
        const char *sql;
        qint64 persons;
    };
    // The added row makes 4 persons of 3. The removed last row has key 9, which is the citation,
    // so the persons stay at 3 while the stored count of SourceRelation no longer fits; the helper
    // notices that because it compares several entities. The last two cases take away the whole
    // table or only the line for persons.
    const Case cases[] = {
        {"a row added", "INSERT INTO ZBASEOBJECT (Z_PK, Z_ENT, Z_OPT, ZFIRSTNAME) VALUES (100, 11, 1, 'Raw')",
         4},
        {"the last row removed", "DELETE FROM ZBASEOBJECT WHERE Z_PK = (SELECT MAX(Z_PK) FROM ZBASEOBJECT)",
         3},
        {"no bookkeeping", "DROP TABLE ARB_ENTITYCOUNTS", 3},
        {"bookkeeping of other entities", "DELETE FROM ARB_ENTITYCOUNTS WHERE Z_ENT = 11", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. In the first round there is nothing to remove and the result
        // is ignored; later rounds would otherwise add a second tree to the first.
        QFile::remove(path());
        writeSmallTree(path());
        {
            RawDatabase raw(path());
            ASSERT_TRUE(raw.execute(QString::fromLatin1(c.sql)));
        }
        {
            auto context = open(path());
            EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), c.persons);
            expectCountsMatchTheRows(*context, "opened");
            set(insert(*context, str("Note")), str("text"), str("after"));
            // Saving a note, and no person, is enough to have the bookkeeping written anew. The
            // line for persons is checked at the end although no person was touched.
            ASSERT_TRUE(context->save().ok());
            expectCountsMatchTheRows(*context, "saved");
        }
        auto context = open(path());
        expectCountsMatchTheRows(*context, "reopened");
        RawDatabase raw(path());
        EXPECT_EQ(raw.column(str("SELECT Z_COUNT FROM ARB_ENTITYCOUNTS WHERE Z_ENT = 11")),
                  QStringList{QString::number(c.persons)});
    }
}

// Each unusable file has to be refused with an error that names it, and has to be byte for byte
// the same afterwards. The second part matters because the user may have picked a file that
// belongs to another program.
TEST_F(SqliteStoreTest, DamagedOrForeignFilesAreRefusedWithTheirName)
{
    writeSmallTree(path("good.arbsql"));
    QFile good(path("good.arbsql"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    good.close();
    // Writes a file and answers its path, so that it can be used directly in the table of cases.
    // The QFile is closed on leaving the lambda, and the content is therefore on disk before the
    // case is opened.
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    };
    const QString foreign = path("foreign.sqlite");
    {
        sqlite3 *db = nullptr;
        sqlite3_open(foreign.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A proper store written by the same code, but for a model with a single entity "Thing". It
    // passes as a database and has metadata, and can be told apart only by comparing models.
    const QString otherModel = path("other.arbsql");
    {
        auto model =
            ObjectModel::fromJson(R"({"name": "Other", "entities": [{"name": "Thing"}]})", str("inline"));
        ASSERT_TRUE(model.ok());
        ObjectContext context(*model);
        ASSERT_TRUE(context.openStore(otherModel).ok());
        insert(context, str("Thing"));
        ASSERT_TRUE(context.save().ok());
    }
    struct Case {
        QString file;
        const char *messagePart;
    };
    // The five cases get steadily further: no SQLite header at all, a header followed by too
    // little, a full-length file whose content after the first 100 bytes is overwritten, a healthy
    // database without the metadata table, and a store of another model. The header of an SQLite
    // file is exactly 100 bytes long, so the third still looks like one. Its expected text is
    // empty because only the refusal and the path are checked there.
    const Case cases[] = {
        {write("text.arbsql", "GEDCOM is not SQLite\n"), "not an SQLite database"},
        {write("cut.arbsql", bytes.left(2048)), "damaged"},
        {write("scrambled.arbsql", bytes.left(100) + QByteArray(int(bytes.size()) - 100, '\x5a')), ""},
        {foreign, "no Z_METADATA"},
        {otherModel, "another object model"},
    };
    for (const Case &c : cases) {
        // The content is read before the attempt and compared after it, so an opening that creates
        // tables or changes the header before it gives up is caught.
        QFile before(c.file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(c.file);
        ASSERT_FALSE(opened.ok()) << c.file.toStdString();
        EXPECT_TRUE(opened.error().contains(c.file)) << opened.error().toStdString();
        EXPECT_TRUE(opened.error().contains(QString::fromUtf8(c.messagePart)))
            << opened.error().toStdString();
        QFile after(c.file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), content) << "nothing written to " << c.file.toStdString();
        // Reading metadata alone needs no model, so the store of the other model may answer here.
        // The remaining files must fail in this way too.
        EXPECT_FALSE(PersistentStore::metadataForStoreAtPath(c.file).ok() && c.file != otherModel)
            << c.file.toStdString();
    }
}

// Metadata can be set through an open store, where it waits for the save, or directly on a closed
// file. Both ways replace the entries as a whole, while the UUID and the store type are kept by
// the store itself.
TEST_F(SqliteStoreTest, MetadataIsReadAndWrittenWithoutOpeningTheStore)
{
    QString uuid;
    {
        auto context = open(path());
        uuid = context->storeIdentifier();
        context->store()->setMetadata({{str("DataVersion"), 9}, {str("nameFormat"), 2}});
        // Metadata alone has to make the context dirty, since a save without changes would
        // otherwise have no reason to write it.
        EXPECT_TRUE(context->hasChanges());
        ASSERT_TRUE(context->save().ok());
    }
    Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(path());
    ASSERT_TRUE(metadata.ok()) << metadata.error().toStdString();
    EXPECT_EQ(metadata->value(str("DataVersion")).toInt(), 9);
    EXPECT_EQ(metadata->value(str("nameFormat")).toInt(), 2);
    EXPECT_EQ(metadata->value(PersistentStore::uuidKey()).toString(), uuid);
    EXPECT_EQ(metadata->value(PersistentStore::typeKey()).toString(), str("SQLite"));

    // The new map leaves out nameFormat, and after reopening that entry is gone while DataVersion
    // is 8. The write thus replaces the map instead of merging into it. The UUID is not in the map
    // and still survives, which keeps object URIs pointing at this store.
    ASSERT_TRUE(
        PersistentStore::setMetadataForStoreAtPath(path(), {{str("DataVersion"), 8}, {str("note"), str("x")}})
            .ok());
    auto context = open(path());
    EXPECT_EQ(context->storeIdentifier(), uuid) << "the UUID survives a metadata write";
    EXPECT_EQ(context->store()->metadata().value(str("DataVersion")).toInt(), 8);
    EXPECT_FALSE(context->store()->metadata().contains(str("nameFormat")));
    EXPECT_FALSE(PersistentStore::metadataForStoreAtPath(path("missing.arbsql")).ok());
}

// A refresh lets go of values that can be read again and keeps those that exist only in memory.
// Pointers stay good throughout: objects become faults in place and fill themselves again when a
// value is asked for.
TEST_F(SqliteStoreTest, RefreshTurnsSavedObjectsIntoFaultsThatReloadOnTouch)
{
    writeSmallTree(path());
    auto context = open(path());
    QList<ManagedObject *> people = fetch(*context, str("Person"));
    ASSERT_EQ(people.size(), 3);
    ManagedObject *john = people[0];
    ManagedObject *mary = people[2];
    set(mary, str("lastName"), str("Unsaved"));
    context->refreshAllRegisteredObjects();
    EXPECT_TRUE(john->isFault());
    EXPECT_FALSE(mary->isFault()) << "unsaved changes stay";
    // This read is what brings the values back, as the check of isFault before and after it shows.
    EXPECT_EQ(john->stringForKey(str("firstName")), str("John"));
    EXPECT_FALSE(john->isFault());
    // The path from John's family to the wife ends at the very object already in hand, unsaved
    // name included. A second object for the same row would show the old last name.
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")).value(0)->objectForKey(str("woman")), mary);
    EXPECT_EQ(mary->stringForKey(str("lastName")), str("Unsaved"));
    EXPECT_EQ(fetch(*context, str("Person")), people) << "one object per row";
}

// The read without a copy answers what the copying read answers for every kind of key, a fault
// included, which it loads first.
TEST_F(SqliteStoreTest, AValueReadInPlaceIsTheValueReadAsACopy)
{
    writeSmallTree(path());
    auto context = open(path());
    ManagedObject *birth = fetch(*context, str("Event"), str("type == 5")).value(0);
    ASSERT_TRUE(birth);
    // The birth was loaded by the fetch. Only after the refresh is it a fault, so that the first
    // read in place has to load it.
    context->refreshAllRegisteredObjects();
    ASSERT_TRUE(birth->isFault());
    const struct {
        const char *key;
        bool valid;
    } cases[] = {
        {"type", true},      // an integer attribute
        {"date", false},     // an attribute never set
        {"person", true},    // a to-one
        {"notes", false},    // a to-many: no value of its own
        {"noSuchKey", false} // unknown
    };
    // Only the first round meets a fault; the later ones read from the loaded object. The two
    // reads must also agree where there is nothing to give, for a list or an unknown key, where
    // both are invalid.
    for (const auto &c : cases) {
        const QVariant &inPlace = birth->primitiveValueInPlace(str(c.key));
        EXPECT_FALSE(birth->isFault()) << c.key;
        EXPECT_EQ(inPlace.isValid(), c.valid) << c.key;
        EXPECT_EQ(inPlace, birth->primitiveValueForKey(str(c.key))) << c.key;
    }
    EXPECT_EQ(KeyValueCoding::integerFromVariant(birth->primitiveValueInPlace(str("type"))), 5);
    // The conversion has to take each form a number may arrive in. 1 << 40 is 1099511627776 and
    // would be cut off by a 32-bit path, the text "12" is parsed, and nil counts as 0.
    const struct {
        QVariant value;
        qint64 integer;
    } integers[] = {{QVariant(int(-7)), -7},
                    {QVariant(qint64(1) << 40), qint64(1) << 40},
                    {QVariant(3.0), 3},
                    {QVariant(str("12")), 12},
                    {QVariant(), 0}};
    for (const auto &c : integers)
        EXPECT_EQ(KeyValueCoding::integerFromVariant(c.value), c.integer) << c.value.typeName();
}

// A long run that saves as it goes lets the context forget what it saved: the objects made after
// the marks, once saved and faults, go; asked for again by key they come back from the file.
TEST_F(SqliteStoreTest, SavedFaultsMadeAfterTheMarksAreForgottenAndComeBackByKey)
{
    writeSmallTree(path());
    auto context = open(path());
    QList<ManagedObject *> before = fetch(*context, str("Person"));
    ASSERT_EQ(before.size(), 3);
    // Taken before the inserts, so that the keys of the new objects lie above the marks and those
    // of the tree at or below them.
    const std::vector<qint64> marks = context->primaryKeyMarks();
    const int registeredAtMark = context->registeredObjectCount();

    ManagedObject *jane = insert(*context, str("Person"));
    set(jane, str("firstName"), str("Jane"));
    ManagedObject *family = insert(*context, str("Family"));
    set(family, str("woman"), obj(jane));
    // Entity and keys are copied while jane is still valid. Once the context has forgotten her,
    // the pointer may no longer be used and only these values lead back to the row.
    const EntityDescription *person = jane->entity();
    const qint64 janeKey = jane->primaryKey();
    const qint64 familyKey = family->primaryKey();

    // Nothing goes while an object holds values or has changes.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 0) << "unsaved";
    ASSERT_TRUE(context->save().ok());
    // Being saved is not enough. Jane still holds her values, and only the refresh below makes her
    // a fault that can go.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 0) << "still holding values";
    context->refreshAllRegisteredObjects();
    set(before[0], str("lastName"), str("Changed"));
    // The changed object lies below the marks and would not be forgotten anyway. Its pending
    // change still holds back the whole call, which answers 0 although Jane and the family are
    // saved faults by now.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 0) << "an object with changes";
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();

    // An observed fault stays; the others made after the marks go, the ones before stay.
    const ObjectContext::Token token =
        context->addObserver(family, str("man"), [](ManagedObject *, const QString &) {});
    // Of the two new objects the family is observed and stays, so one goes. The registered count
    // is then one above the count at the mark, and the family can still be found under the same
    // pointer.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 1);
    EXPECT_EQ(context->registeredObjectCount(), registeredAtMark + 1);
    EXPECT_EQ(context->objectWithPrimaryKey(family->entity(), familyKey), family);
    EXPECT_EQ(fetch(*context, str("Person"), str("firstName == %@"), {str("John")}).value(0), before[0]);
    context->removeObserver(token);

    // Nothing is registered under this key now, so a new object is made that reads its row when it
    // is touched. The family's "woman" must lead to this same object, which keeps the rule of one
    // object per row after forgetting.
    ManagedObject *again = context->objectWithPrimaryKey(person, janeKey);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->stringForKey(str("firstName")), str("Jane"));
    EXPECT_EQ(family->objectForKey(str("woman")), again);
    EXPECT_EQ(context->objectWithPrimaryKey(person, janeKey), again) << "one object per key";
    // The sum is larger than both keys given last, so no row has it. The answer is null rather
    // than a fault that would fail when it is read.
    EXPECT_EQ(context->objectWithPrimaryKey(person, familyKey + janeKey + 1000), nullptr)
        << "a key never given";
}

// An import forgets batch after batch: each call reaches every forgettable fault above the marks,
// also one an earlier call kept (observed then) and one asked for again by key since; lower marks
// reach what higher ones left.
TEST_F(SqliteStoreTest, ForgettingBatchAfterBatchReachesEveryForgettableFaultAboveTheMarks)
{
    writeSmallTree(path());
    auto context = open(path());
    ASSERT_EQ(fetch(*context, str("Person")).size(), 3);
    const std::vector<qint64> marks = context->primaryKeyMarks();
    const int registeredAtMark = context->registeredObjectCount();
    ASSERT_GT(registeredAtMark, 0);
    // Filled by the first batch from an object it made, and used only after that.
    const EntityDescription *person = nullptr;
    // Makes persons named "0", "1" and so on, saves them and turns them into faults, the state in
    // which they can be forgotten. It returns keys and not pointers because the objects may be
    // gone after the next call. The save is checked with EXPECT since the lambda returns a value.
    const auto batch = [&](int count) {
        std::vector<qint64> keys;
        for (int i = 0; i < count; ++i) {
            ManagedObject *made = insert(*context, str("Person"));
            set(made, str("firstName"), QString::number(i));
            person = made->entity();
            keys.push_back(made->primaryKey());
        }
        EXPECT_TRUE(context->save().ok());
        context->refreshAllRegisteredObjects();
        return keys;
    };

    const std::vector<qint64> first = batch(3);
    ManagedObject *watched = context->objectWithPrimaryKey(person, first[0]);
    const ObjectContext::Token token =
        context->addObserver(watched, str("firstName"), [](ManagedObject *, const QString &) {});
    // Of the three persons of the first batch one is observed, so two go and one remains above the
    // count at the mark.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 2) << "the observed one stays";
    EXPECT_EQ(context->registeredObjectCount(), registeredAtMark + 1);

    const std::vector<qint64> second = batch(2);
    // Asking by key registers the second person of the first batch again. It must be loaded and
    // refreshed back to a fault before it can be forgotten once more.
    ManagedObject *again = context->objectWithPrimaryKey(person, first[1]);
    EXPECT_EQ(again->stringForKey(str("firstName")), str("1"));
    context->refreshAllRegisteredObjects();
    context->removeObserver(token);
    // Two from the second batch, one that came back by key and one whose observer was just removed
    // make 4. An implementation that only looked at objects made since its previous call would
    // find just the second batch.
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 4)
        << "the second batch, the one asked for again, the one no longer observed";
    EXPECT_EQ(context->registeredObjectCount(), registeredAtMark);
    EXPECT_EQ(context->forgetSavedFaultsAfter(marks), 0);

    // Marks of zero lie below every key, so the objects registered before the first mark go as
    // well. This works because the refresh has already turned them into faults.
    EXPECT_EQ(context->forgetSavedFaultsAfter(std::vector<qint64>(marks.size(), 0)), registeredAtMark);
    EXPECT_EQ(context->registeredObjectCount(), 0);
    QStringList names;
    // The rows are not touched by forgetting. Read again by key, the first batch gives 0, 1, 2 and
    // the second 0, 1.
    for (const std::vector<qint64> &keys : {first, second}) {
        for (const qint64 key : keys)
            names.append(context->objectWithPrimaryKey(person, key)->stringForKey(str("firstName")));
    }
    EXPECT_EQ(names, (QStringList{str("0"), str("1"), str("2"), str("0"), str("1")}));
}

// With kept objects switched on, a forgotten object stays in memory as a marker and ends the
// program with a message naming its entity when it is read or set. This makes a stale pointer
// visible in tests at the place where it is used.
TEST_F(SqliteStoreTest, APointerKeptAcrossForgettingStopsTheProgramInsteadOfReadingFreedMemory)
{
    // In this style GoogleTest starts the test program anew for each death check instead of only
    // forking it, which is the choice for a process that may run threads. The new process repeats
    // this test from its beginning up to the check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeSmallTree(path());
    auto context = open(path());
    // Has to be on before anything is forgotten, as it decides what becomes of the object at that
    // moment.
    context->setKeepsForgottenObjects(true);
    const std::vector<qint64> marks = context->primaryKeyMarks();
    ManagedObject *jane = insert(*context, str("Person"));
    set(jane, str("firstName"), str("Jane"));
    const qint64 janeKey = jane->primaryKey();
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();
    ASSERT_EQ(context->forgetSavedFaultsAfter(marks), 1);

    EXPECT_DEATH(jane->stringForKey(str("firstName")), "Person [0-9]+ was used after the context forgot it");
    EXPECT_DEATH(set(jane, str("lastName"), str("Doe")), "was used after the context forgot it");
    // Asked for again by key, the row comes back as another object.
    ManagedObject *again = context->objectWithPrimaryKey(jane->entity(), janeKey);
    // The new object must differ from the old one. The comparison means something because the old
    // object still occupies its memory, so its address cannot have been given out again.
    ASSERT_TRUE(again);
    EXPECT_NE(again, jane);
    EXPECT_EQ(again->stringForKey(str("firstName")), str("Jane"));
}

// Objects get their values in several ways: by a fetch, by touching a fault, by being inserted, by
// an edit, or by an undone deletion. Each of these has to be known to the next refresh, or the
// object would keep its memory for as long as the context lives.
TEST_F(SqliteStoreTest, EveryRefreshReachesEachObjectThatHoldsValuesHoweverItGotThem)
{
    writeSmallTree(path());
    auto context = open(path());
    QList<ManagedObject *> people = fetch(*context, str("Person"));
    ASSERT_EQ(people.size(), 3);
    ManagedObject *john = people[0];
    ManagedObject *kid = people[1];
    ManagedObject *mary = people[2];
    ManagedObject *jane = insert(*context, str("Person"));
    set(jane, str("firstName"), str("Jane"));
    set(mary, str("lastName"), str("Changed"));
    context->refreshAllRegisteredObjects();
    EXPECT_TRUE(john->isFault());
    EXPECT_FALSE(jane->isFault()) << "not saved yet";
    EXPECT_FALSE(mary->isFault()) << "unsaved changes stay";

    // A fault that is touched again, a saved insert and a saved change: the next refresh takes all.
    EXPECT_EQ(john->stringForKey(str("firstName")), str("John"));
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();
    // The name in the failure message is read only if the check fails. In a passing run it does
    // not turn the fault back into a loaded object.
    for (ManagedObject *person : {john, jane, mary, kid})
        EXPECT_TRUE(person->isFault()) << person->stringForKey(str("firstName")).toStdString();
    EXPECT_EQ(firstNames({john, jane, mary, kid}),
              (QStringList{str("John"), str("Jane"), str("Mary"), str("Kid")}));
    EXPECT_EQ(mary->stringForKey(str("lastName")), str("Changed"));

    // A deleted object keeps its values, and is refreshed once its deletion is undone and saved.
    context->processPendingChanges();
    // Pending changes are processed before and after the deletion, so that it stands alone as the
    // latest undo step and the undo below brings back the kid without reverting the earlier edits.
    ASSERT_TRUE(context->deleteObject(kid).ok());
    context->processPendingChanges();
    context->refreshAllRegisteredObjects();
    EXPECT_FALSE(kid->isFault());
    context->undoManager()->undo();
    ASSERT_FALSE(kid->isDeleted());
    // The undone deletion is itself a change to be saved. Until then the kid counts as edited and
    // the refresh would leave it as it is.
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();
    EXPECT_TRUE(kid->isFault());
    EXPECT_EQ(kid->stringForKey(str("firstName")), str("Kid"));
}

// Between bulk saves the table goes without its indexes, and they are built once at the end. The
// test ends the bulk phase in four different ways and expects the same set of indexes and complete
// rows each time, with right answers to fetches at each stage between.
TEST_F(SqliteStoreTest, BulkSavesBuildTheIndexesOnceAtTheEndOrAtReopen)
{
    // Opens a new connection per call and so sees what is committed in the file at that moment,
    // not what the store under test believes.
    const auto indexes = [this] {
        RawDatabase raw(path());
        return raw.column(
            str("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ZBASEOBJECT' "
                "ORDER BY name"));
    };
    // Two large saves of persons with an event each, the second one's events pointing at persons
    // of the first.
    const auto bulkOfPersons = [](ObjectContext &context, int count) {
        for (int i = 0; i < count; ++i) {
            ManagedObject *person = insert(context, str("Person"));
            set(person, str("firstName"), QString::number(i));
        }
    };
    {
        auto context = open(path());
        ASSERT_TRUE(context->save().ok());
    }
    // The reference for all four endings: the indexes of an empty store that was saved in the
    // ordinary way.
    const QStringList all = indexes();
    ASSERT_TRUE(all.contains(str("ZBASEOBJECT_ZPERSON_INDEX")));

    // The phase is ended by the call and followed by a save, ended by the call and closed at once,
    // closed without the call, or left as after a stop of the program, where a copy of the file
    // without indexes takes its place.
    enum class End { ExplicitThenSave, ExplicitThenClose, Close, Reopen };
    for (const End end : {End::ExplicitThenSave, End::ExplicitThenClose, End::Close, End::Reopen}) {
        SCOPED_TRACE(int(end));
        QFile::remove(path());
        // A log belongs to one particular database file. Left over from the round before, it would
        // lie beside a new file of the same name, so the log and its shared index are removed as
        // well.
        QFile::remove(path() + str("-wal"));
        QFile::remove(path() + str("-shm"));
        auto context = open(path());
        context->store()->beginBulkSaves();
        bulkOfPersons(*context, 12000);
        ASSERT_TRUE(context->save().ok());
        // The list is sorted by name as text, so first[i] is not the person named i. Each of the
        // 12000 persons is still used exactly once, which is why the queries by name below expect
        // one event.
        const QList<ManagedObject *> first = fetch(*context, str("Person"));
        ASSERT_EQ(first.size(), 12000);
        for (int i = 0; i < 12000; ++i) {
            ManagedObject *event = insert(*context, str("Event"));
            set(event, str("person"), obj(first[i]));
        }
        ASSERT_TRUE(context->save().ok());
        // Read through another connection, so the indexes are really absent from the file and not
        // merely unused.
        EXPECT_FALSE(indexes().contains(str("ZBASEOBJECT_ZPERSON_INDEX"))) << "off between the bulk saves";
        // Reads stay right without them.
        EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("11999")}).size(), 1);
        if (end == End::ExplicitThenSave) {
            ASSERT_TRUE(context->store()->endBulkSaves().ok());
            // Built on a connection of their own; reads stay right meanwhile, and the next save
            // waits for them.
            EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("11998")}).size(), 1);
            set(insert(*context, str("Person")), str("firstName"), str("after"));
            ASSERT_TRUE(context->save().ok());
            EXPECT_EQ(indexes(), all);
            EXPECT_EQ(fetch(*context, str("Person"), str("firstName == %@"), {str("after")}).size(), 1);
        } else if (end == End::ExplicitThenClose) {
            ASSERT_TRUE(context->store()->endBulkSaves().ok());
            // Folding the log while the indexes may still be building: the file alone, copied
            // without its log, holds every row.
            auto *sqlite = dynamic_cast<SqliteStore *>(context->store());
            ASSERT_TRUE(sqlite);
            ASSERT_TRUE(sqlite->checkpoint().ok());
            // Only the main file is copied. Rows that were still in the log alone would be absent
            // from the copy, so the 12000 events and the integrity check show that the folding was
            // complete.
            ASSERT_TRUE(QFile::copy(path(), path("alone.arbsql")));
            RawDatabase alone(path("alone.arbsql"));
            EXPECT_EQ(alone.column(str("SELECT COUNT(*) FROM ZBASEOBJECT WHERE ZPERSON IS NOT NULL")),
                      QStringList{str("12000")});
            EXPECT_EQ(alone.column(str("PRAGMA integrity_check")), QStringList{str("ok")});
            ASSERT_TRUE(QFile::remove(path("alone.arbsql")));
        } else if (end == End::Reopen) {
            // As if the program stopped here: the file keeps the rows without the indexes.
            RawDatabase copy(path());
            // VACUUM INTO writes a consistent copy of the committed content, log included, while
            // the store stays open. The copy is made during the phase without indexes and cannot
            // change afterwards, unlike the live file.
            ASSERT_TRUE(copy.execute(str("VACUUM INTO '%1'").arg(path("stopped.arbsql"))));
        }
        context.reset();
        // The files are exchanged only after the context is closed, so that no open store holds
        // the path while another file is moved there.
        if (end == End::Reopen) {
            ASSERT_TRUE(QFile::remove(path()));
            ASSERT_TRUE(QFile::rename(path("stopped.arbsql"), path()));
            EXPECT_FALSE(indexes().contains(str("ZBASEOBJECT_ZPERSON_INDEX")));
        }
        // Closing stops a build still running; the opening builds what is missing in the
        // background, reads stay right meanwhile, and a save waits for it.
        context = open(path());
        const QList<ManagedObject *> events = fetch(*context, str("Event"));
        ASSERT_EQ(events.size(), 12000);
        EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("7")}).size(), 1);
        set(insert(*context, str("Person")), str("firstName"), str("reopened"));
        // The save waits for the indexes, so they can be compared right after it. Without a save
        // in between, the comparison could run while they are still being built.
        ASSERT_TRUE(context->save().ok());
        EXPECT_EQ(indexes(), all);
        // 12000 persons and the one named "reopened" make 12001. Only the first ending has also
        // saved "after", which makes 12002.
        EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))),
                  end == End::ExplicitThenSave ? 12002 : 12001);
        ManagedObject *person = fetch(*context, str("Person"), str("firstName == %@"), {str("42")}).value(0);
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->objectsForKey(str("events")).size(), 1);
    }
}

// Between bulk saves each written batch is copied from the log into the file while the saves go on,
// so that their end has little left to copy and sync: the file alone, without its log, comes to hold
// the first batch before the next one is saved, and nothing is lost to the copying.
TEST_F(SqliteStoreTest, BulkSavesCopyEachWrittenBatchIntoTheFileAsTheyGo)
{
    // The start number keeps the names of the two batches apart: 0 to 11999 and 12000 to 23999.
    const auto bulkOfPersons = [](ObjectContext &context, int from) {
        for (int i = from; i < from + 12000; ++i)
            set(insert(context, str("Person")), str("firstName"), QString::number(i));
    };
    // Copies the main file without its log and counts the persons in the copy. The earlier copy is
    // removed first because QFile::copy does not overwrite. Any answer other than the expected
    // count, an error included, just means to try again.
    const auto personsInTheFileAlone = [this] {
        QFile::remove(path("alone.arbsql"));
        if (!QFile::copy(path(), path("alone.arbsql")))
            return QStringList{str("not copied")};
        RawDatabase alone(path("alone.arbsql"));
        return alone.column(str("SELECT count(*) FROM ZBASEOBJECT WHERE ZFIRSTNAME IS NOT NULL"));
    };
    {
        auto context = open(path());
        ASSERT_TRUE(context->save().ok());
        context->store()->beginBulkSaves();
        bulkOfPersons(*context, 0);
        ASSERT_TRUE(context->save().ok());
        // Copied on a thread of its own: waited for, as the copy of a file being written may be torn.
        QDeadlineTimer deadline(20000);
        QStringList alone = personsInTheFileAlone();
        // Nothing here prompts the store to copy the batch, no further save and no closing. The
        // loop only watches, for at most 20 seconds, so success shows that the store did it by
        // itself.
        while (alone != QStringList{str("12000")} && !deadline.hasExpired()) {
            QThread::yieldCurrentThread();
            alone = personsInTheFileAlone();
        }
        EXPECT_EQ(alone, QStringList{str("12000")});
        bulkOfPersons(*context, 12000);
        ASSERT_TRUE(context->save().ok());
        ASSERT_TRUE(context->store()->endBulkSaves().ok());
    }
    auto context = open(path());
    // Two batches of 12000. The last person of each is looked up as well, since the end of a batch
    // is where an interrupted copy would lose rows.
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), 24000);
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("firstName == %@ OR firstName == %@"),
                               {str("11999"), str("23999")})),
              (QStringList{str("11999"), str("23999")}));
}

// Small bulk saves into a new file (a handheld store written a part at a time), where the store is
// told so, turn the indexes off at the first one as large ones do, instead of updating them row by
// row to the end.
TEST_F(SqliteStoreTest, SmallBulkSavesIntoANewFileLeaveTheIndexesToTheEnd)
{
    const auto indexes = [this] {
        RawDatabase raw(path());
        return raw.column(
            str("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ZBASEOBJECT' "
                "ORDER BY name"));
    };
    auto context = open(path());
    ASSERT_TRUE(context->save().ok());
    // Taken from the empty store before the bulk phase begins, to compare with at the end.
    const QStringList all = indexes();
    ASSERT_TRUE(all.contains(str("ZBASEOBJECT_ZPERSON_INDEX")));
    auto *store = dynamic_cast<SqliteStore *>(context->store());
    ASSERT_TRUE(store);
    // Set before the bulk phase begins. It is needed because 200 persons and as many events per
    // save are few beside the 12000 objects per save in the tests of large bulk saves.
    store->setBulkSavesOfAnySizeLeaveIndexesToTheEnd(true);
    context->store()->beginBulkSaves();
    // Three parts of 200 name the persons 0 to 599. The fetches below pick 599, the last of all,
    // while the indexes are off, and 300, out of the middle part, after they are back.
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 200; ++i) {
            ManagedObject *person = insert(*context, str("Person"));
            set(person, str("firstName"), QString::number(part * 200 + i));
            set(insert(*context, str("Event")), str("person"), obj(person));
        }
        ASSERT_TRUE(context->save().ok());
        ASSERT_TRUE(context->store()->finishWrites().ok()); // before another connection looks
        EXPECT_FALSE(indexes().contains(str("ZBASEOBJECT_ZPERSON_INDEX"))) << "off after part " << part;
    }
    EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("599")}).size(), 1);
    ASSERT_TRUE(context->store()->endBulkSaves().ok());
    set(insert(*context, str("Person")), str("firstName"), str("after"));
    // As with large bulk saves, this save waits until the indexes are built, which makes the
    // comparison after it reliable.
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(indexes(), all);
    EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("300")}).size(), 1);
}

namespace {

// Every row of every table but Z_METADATA (its UUID differs per file), each value quoted with its
// type, table by table.
QStringList contentOf(const QString &file)
{
    // The result can be compared between two files as a plain list, and a failed comparison shows
    // the first row that differs. A heading per table keeps equal rows of different tables apart.
    RawDatabase raw(file);
    QStringList content;
    for (const QString &table : raw.column(str(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Z_METADATA' ORDER BY name"))) {
        // Builds the select list from the table's own columns, for example quote(Z_PK) || ',' ||
        // quote(Z_ENT). Without quote() a single NULL would make the joined text NULL and hide the
        // whole row; with it NULL, 1, '1' and a blob all look different.
        const QStringList columns =
            raw.column(str("SELECT 'quote(' || name || ')' FROM pragma_table_info('%1')").arg(table));
        content.append(str("== ") + table);
        // Sorting by the joined text makes the result independent of where the rows lie in the
        // file, so two files with the same rows written in another order are equal.
        content.append(
            raw.column(str("SELECT %1 FROM %2 ORDER BY 1").arg(columns.join(str(" || ',' || ")), table)));
    }
    return content;
}

// Objects of every kind of value a row holds, the same for the same count: texts with non-ASCII
// characters and unpaired surrogates, empty and nil values, dates (in UTC and on the local clock),
// blobs, to-ones with and without
// the target's entity number, and many-to-many members.
// With saveEvery, saves after every so many of them.
void insertEveryKindOfRow(ObjectContext &context, int count, int saveEvery = 0)
{
    const QDateTime moment(QDate(1900, 5, 1), QTime(10, 0), QTimeZone::utc());
    // Nine texts, picked by (i / 4) % 9, so the four objects of a group share one and the sequence
    // repeats after 36 objects. The surrogates are there because a half pair has no UTF-8 form: a
    // fast path that converts texts on its own must treat them exactly as toUtf8 does, also at the
    // very end of a string.
    const QVariant texts[] = {str("plain"),
                              QVariant(),
                              QString(),
                              str(""),
                              str("Zoë Ærø 日本"),
                              QString(QChar(0xD800) + str("lone high")),
                              QString(str("lone low") + QChar(0xDC00)),
                              QString(str("pair ") + QChar(0xD83D) + QChar(0xDE00)),
                              QString(str("ends high") + QChar(0xD800))};
    ManagedObject *source = insert(context, str("Source"));
    set(source, str("title"), texts[4]);
    set(source, str("creationDate"), moment);
    // Keeps the latest person across rounds. Since i = 0 makes a person, the events and notes that
    // follow have one to point at.
    ManagedObject *person = nullptr;
    for (int i = 0; i < count; ++i) {
        const QVariant &text = texts[size_t(i / 4) % std::size(texts)];
        ManagedObject *object = nullptr;
        switch (i % 4) {
        case 0:
            // A third of these persons has no kekule. The others get i << 33, which needs more
            // than 32 bits; i = 4 gives 34359738368. Each third person, at 0, 12, 24 and so on,
            // also joins the source and so adds a row to the join table.
            object = person = insert(context, str("Person"));
            set(person, str("firstName"), text);
            set(person, str("kekule"), i % 3 ? QVariant(qint64(i) << 33) : QVariant());
            set(person, str("isFemale"), i % 8 == 0);
            if (i % 12 == 0) {
                ASSERT_TRUE(source->addObject(str("objects"), person).ok());
            }
            break;
        case 1: {
            // Makes two objects in one round, the event and its coordinate, which lies in another
            // table. The latitude is a quotient in double precision and the longitude one in
            // float, so both widths are written.
            object = insert(context, str("Event"));
            set(object, str("person"), obj(person));
            set(object, str("type"), i % 5);
            set(object, str("date"), text);
            ManagedObject *coordinate = insert(context, str("Coordinate"));
            set(coordinate, str("latitude"), i / 7.0);
            set(coordinate, str("longitude"), float(i) / 3.0f);
            set(object, str("coordinate"), obj(coordinate));
            break;
        }
        case 2:
            // Where i is divisible by 3 the note has no owner, so the key and the entity number
            // beside it are written both as values and as NULL.
            object = insert(context, str("Note"));
            set(object, str("text"), text);
            set(object, str("object"), i % 3 ? obj(person) : QVariant());
            break;
        default:
            // Here i % 8 is 3 or 7. For 3 the moment is in UTC; for 7 it is on the local clock, in
            // March or October by i % 16. With i = 7 it is 28 March, 1:00 plus 1800 and 2 seconds,
            // so 1:30:02. The bytes are empty for each third i, otherwise one or two bytes long.
            object = insert(context, str("Kinds"));
            set(object, str("name"), str("k%1").arg(i)); // required
            set(object, str("text"), text);
            set(object, str("small"), i % 3 ? QVariant(-i) : QVariant());
            set(object, str("single"), 0.5f * float(i));
            // Every other one on the local clock, around the switches to and from summer time.
            if (i % 8 == 3)
                set(object, str("moment"), moment.addSecs(i));
            else
                set(object, str("moment"),
                    QDateTime(QDate(2021, i % 16 == 7 ? 3 : 10, i % 16 == 7 ? 28 : 31), QTime(1, 0),
                              Qt::LocalTime)
                        .addSecs(i % 3 * 1800 + i % 5));
            set(object, str("bytes"),
                i % 3 == 0 ? QVariant(QByteArray("")) : QVariant(QByteArray(i % 3, char(i))));
            break;
        }
        // Not each of these entities has a creation date, so the model is asked first. The date is
        // set explicitly because one taken from the clock would differ between the two files that
        // are compared.
        if (object->entity()->attribute(str("creationDate")))
            set(object, str("creationDate"), moment.addDays(i));
        // With 0 nothing is saved here and the caller saves all at once. Otherwise the objects
        // after the last full step are left for the caller: 9001 objects in steps of 1000 leave
        // one.
        if (saveEvery > 0 && (i + 1) % saveEvery == 0) {
            const Result<void> saved = context.save();
            ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        }
    }
}

} // namespace

// Large saves take another way through the store than small ones, and the two must not differ in a
// single stored value. The same objects are written both ways and the files compared row by row,
// keys, versions and value types included.
TEST_F(SqliteStoreTest, ALargeSaveWritesTheRowsThatSmallSavesWrite)
{
    // One save of many rows (written while a worker makes the next ones), against the same objects
    // saved in steps small enough to be written one by one.
    constexpr int count = 9001;
    {
        auto context = open(path("large.arbsql"));
        insertEveryKindOfRow(*context, count);
        const Result<void> saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    }
    {
        auto context = open(path("small.arbsql"));
        // The source is saved in the first step and gets further members in later ones. As the
        // comparison includes Z_OPT, adding members must not count as a new version of the
        // source's row.
        insertEveryKindOfRow(*context, count, 1000);
        const Result<void> saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    }
    const QStringList large = contentOf(path("large.arbsql"));
    EXPECT_EQ(large, contentOf(path("small.arbsql")));
    // Guards against two results that are equal only because both are empty or hold the same error
    // text.
    EXPECT_GT(large.size(), count);
    // Texts are stored as QString::toUtf8 makes them: an unpaired surrogate as '?'.
    RawDatabase raw(path("large.arbsql"));
    // The hexadecimal form shows the stored bytes as they are, where a comparison as text could
    // pass through the same conversion on both sides and hide a difference.
    EXPECT_EQ(raw.column(str(
                  "SELECT DISTINCT hex(ZFIRSTNAME) FROM ZBASEOBJECT WHERE ZFIRSTNAME LIKE '%lone high%'")),
              QStringList{QString::fromLatin1(
                  (QString(QChar(0xD800)) + str("lone high")).toUtf8().toHex().toUpper())});
    EXPECT_EQ(
        raw.column(str("SELECT DISTINCT typeof(ZFIRSTNAME) FROM ZBASEOBJECT WHERE ZFIRSTNAME IS NULL OR "
                       "ZFIRSTNAME = '' ORDER BY 1")),
        (QStringList{str("null"), str("text")}))
        << "a nil text stays NULL, an empty or null string is an empty text";
}

// During bulk saves a large save may return before its rows are in the file. The test reads such
// rows at once through their faults, which must wait for the write, and then compares the finished
// file with one written in small steps outside a bulk phase.
TEST_F(SqliteStoreTest, ALargeSaveBetweenBulkSavesIsWrittenInTheBackgroundAsInTheForeground)
{
    constexpr int count = 20001;
    {
        auto context = open(path("background.arbsql"));
        // An object saved before, changed with the large save: its row is rewritten by the write in
        // the background, which its fault must wait for.
        ManagedObject *earlier = insert(*context, str("Person"));
        set(earlier, str("firstName"), str("Before"));
        set(earlier, str("creationDate"), QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()));
        ASSERT_TRUE(context->save().ok());
        context->store()->beginBulkSaves();
        insertEveryKindOfRow(*context, count);
        set(earlier, str("firstName"), str("Changed"));
        // The fetch finds an object that has not been saved yet. Several persons are named "plain"
        // and any will do; its kekule is noted now to be compared with what comes back from the
        // row.
        ManagedObject *made = fetch(*context, str("Person"), str("firstName == %@"), {str("plain")}).value(0);
        ASSERT_NE(made, nullptr);
        const qint64 kekule = made->valueForKey(str("kekule")).toLongLong();
        ASSERT_TRUE(context->save().ok());
        // Drops the values from memory while the write may still be going on. From here the two
        // persons can be read only from rows that this write produces, one by updating and one by
        // inserting.
        context->refreshAllRegisteredObjects();
        ASSERT_TRUE(earlier->isFault() && made->isFault());
        EXPECT_EQ(earlier->stringForKey(str("firstName")), str("Changed"));
        EXPECT_EQ(made->stringForKey(str("firstName")), str("plain"))
            << "a row of the write in the background";
        EXPECT_EQ(made->valueForKey(str("kekule")).toLongLong(), kekule);
        // Ends the phase before the context closes, so a failure of the last write would be
        // reported here and not lost in the comparison of the files.
        ASSERT_TRUE(context->store()->endBulkSaves().ok());
    }
    {
        auto context = open(path("foreground.arbsql"));
        // Repeats the same steps in the same order, with the same fixed date, so that keys and
        // values match the other file. Only the size of the saves and the bulk phase differ.
        ManagedObject *earlier = insert(*context, str("Person"));
        set(earlier, str("firstName"), str("Before"));
        set(earlier, str("creationDate"), QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()));
        ASSERT_TRUE(context->save().ok());
        insertEveryKindOfRow(*context, count, 1000);
        set(earlier, str("firstName"), str("Changed"));
        ASSERT_TRUE(context->save().ok());
    }
    const QStringList background = contentOf(path("background.arbsql"));
    EXPECT_EQ(background, contentOf(path("foreground.arbsql")));
    EXPECT_GT(background.size(), count);
}

// A save that returned success may still fail later, on the thread that writes it. The failure
// then has to reach the next caller, whether it saves, fetches or ends the bulk phase, and the
// rows have to stay with the store until they can be written.
TEST_F(SqliteStoreTest, ABackgroundWriteThatFailsIsReportedNextAndWrittenAgain)
{
    const AcceptedTriggers injected;
    constexpr int count = 12000;
    enum class Next { Save, Fetch, End };
    for (const Next next : {Next::Save, Next::Fetch, Next::End}) {
        SCOPED_TRACE(int(next));
        // One file per way of learning about the failure, so that a trigger or rows of one round
        // do not reach the next.
        const QString file = path(qPrintable(str("failing%1.arbsql").arg(int(next))));
        writeSmallTree(file);
        {
            RawDatabase raw(file);
            ASSERT_TRUE(
                raw.execute(str("CREATE TRIGGER refuse BEFORE INSERT ON ZBASEOBJECT WHEN NEW.ZFIRSTNAME = "
                                "'Poison' BEGIN SELECT RAISE(ABORT, 'injected failure'); END")));
        }
        auto context = open(file);
        context->store()->beginBulkSaves();
        for (int i = 0; i < count; ++i)
            set(insert(*context, str("Person")), str("firstName"),
                i == count / 2 ? str("Poison") : QString::number(i));
        // The trigger will refuse the person in the middle, at 6000, yet the save reports success:
        // at this point the write has merely been handed over.
        ASSERT_TRUE(context->save().ok()) << "written in the background";

        // Whatever uses the store next learns of the failure, and again until the rows are in.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Result<void> failed = success();
            if (next == Next::Save) {
                set(insert(*context, str("Person")), str("firstName"), str("later"));
                // Each of the two attempts adds one person named "later" before it fails. Both
                // stay pending and are written by the retry, which gives 12005 persons here and
                // 12003 in the other two rounds.
                failed = context->save();
            } else if (next == Next::Fetch) {
                const Result<QList<ManagedObject *>> found =
                    context->executeFetchRequest(FetchRequest(str("Person")));
                failed = found ? success() : Result<void>(Error{found.error()});
            } else {
                failed = context->store()->endBulkSaves();
            }
            // Asked twice in a row, because an error that is cleared once reported would let the
            // second caller go on as if the rows were there.
            ASSERT_FALSE(failed.ok());
            EXPECT_TRUE(failed.error().contains(str("injected failure"))) << failed.error().toStdString();
        }
        // A context of its own looks at the file, which holds only the three persons of the small
        // tree. None of the 6000 rows before the refused one may remain.
        EXPECT_EQ(*open(file)->countForFetchRequest(FetchRequest(str("Person"))), 3);

        RawDatabase(file).execute(str("DROP TRIGGER refuse"));
        // One more save is enough once the trigger is gone. The rows of the failed write are taken
        // up again without the objects being changed or inserted anew.
        const Result<void> retried = context->save();
        ASSERT_TRUE(retried.ok()) << retried.error().toStdString();
        auto reader = open(file);
        // With the persons the failed saves kept for later.
        EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Person"))),
                  count + 3 + (next == Next::Save ? 2 : 0));
        EXPECT_EQ(fetch(*reader, str("Person"), str("firstName == %@"), {str("Poison")}).size(), 1);
    }
}

// The foreground counterpart of the background failure: without a bulk phase the save itself has
// to report the error. The refused row wanders through the save because rows are prepared in
// chunks by a worker, and a failure must stop the work cleanly at the start, at a chunk's edge and
// at the end alike.
TEST_F(SqliteStoreTest, ALargeSaveThatFailsAnywhereLeavesTheFileAndThePendingChanges)
{
    const AcceptedTriggers injected;
    constexpr int count = 6000;
    // The first row, both sides of the first chunk boundary, one in the middle, the last.
    for (const int poisoned : {0, 511, 512, 4321, count - 1}) {
        // Each position has its own file and its own name in the output, so a failure tells at
        // which row it happened.
        SCOPED_TRACE(poisoned);
        const QString file = path(qPrintable(str("failing%1.arbsql").arg(poisoned)));
        writeSmallTree(file);
        {
            RawDatabase raw(file);
            ASSERT_TRUE(
                raw.execute(str("CREATE TRIGGER refuse BEFORE INSERT ON ZBASEOBJECT WHEN NEW.ZFIRSTNAME = "
                                "'Poison' BEGIN SELECT RAISE(ABORT, 'injected failure'); END")));
        }
        auto context = open(file);
        for (int i = 0; i < count; ++i)
            set(insert(*context, str("Person")), str("firstName"),
                i == poisoned ? str("Poison") : QString::number(i));
        const Result<void> saved = context->save();
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().contains(str("injected failure"))) << saved.error().toStdString();
        EXPECT_TRUE(context->hasChanges());
        // Nothing of the save is left in the file, neither the rows before the refused one nor
        // whole chunks finished earlier.
        EXPECT_EQ(*open(file)->countForFetchRequest(FetchRequest(str("Person"))), 3);

        RawDatabase(file).execute(str("DROP TRIGGER refuse"));
        const Result<void> retried = context->save();
        ASSERT_TRUE(retried.ok()) << retried.error().toStdString();
        auto reader = open(file);
        // All 6000 and the three of the tree. A larger number would mean that the failed attempt
        // left rows that the retry wrote a second time.
        EXPECT_EQ(*reader->countForFetchRequest(FetchRequest(str("Person"))), count + 3);
        EXPECT_EQ(fetch(*reader, str("Person"), str("firstName == %@"), {str("Poison")}).size(), 1);
    }
}

// A fetch combines what the file says with what has changed in memory. Conditions the database can
// answer, those that have to be evaluated on objects, and counts must all agree with the state the
// user sees, before any save.
TEST_F(SqliteStoreTest, FetchesSeeUnsavedChangesAndCountsComeFromTheStore)
{
    writeSmallTree(path());
    auto context = open(path());
    // The helper never sets isFemale on John and the kid. Both are found with == 0, so a new
    // person has false there and not nil.
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("isFemale == 0"))),
              (QStringList{str("John"), str("Kid")}));
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("fullName CONTAINS[cd] %@"), {str("MAR")})),
              QStringList{str("Mary")})
        << "a derived key is evaluated in memory";
    EXPECT_EQ(fetch(*context, str("Event"), str("person.firstName == %@"), {str("Kid")}).size(), 1)
        << "a key path";
    EXPECT_EQ(*context->countForFetchRequest(
                  FetchRequest(str("Person"), *Predicate::parse(str("firstName BEGINSWITH %@"), {str("J")}))),
              1);

    // Unsaved changes count: an insert, an update that now matches, a deletion.
    ManagedObject *kid = fetch(*context, str("Person"), str("firstName == %@"), {str("Kid")}).value(0);
    ManagedObject *mary = fetch(*context, str("Person"), str("firstName == %@"), {str("Mary")}).value(0);
    set(insert(*context, str("Person")), str("firstName"), str("Jane"));
    set(mary, str("firstName"), str("Joan"));
    ASSERT_TRUE(context->deleteObject(kid).ok());
    // The file still holds John, Mary and Kid. Of the matches only John comes from an unchanged
    // row: Joan's row still says Mary, Jane has no row yet, and the kid's row must be left out.
    EXPECT_EQ(firstNames(fetch(*context, str("Person"), str("firstName BEGINSWITH %@"), {str("J")})),
              (QStringList{str("Jane"), str("Joan"), str("John")}));
    EXPECT_EQ(firstNames(fetch(*context, str("Person"))),
              (QStringList{str("Jane"), str("Joan"), str("John")}));
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), 3);
    EXPECT_EQ(*context->countForFetchRequest(
                  FetchRequest(str("Person"), *Predicate::parse(str("firstName BEGINSWITH %@"), {str("J")}))),
              3);
    // The count covers the sub-entities of SourceContainer. John, Joan and Jane, the family and
    // the wedding make 5.
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("SourceContainer"))), 5)
        << "three persons, the family and the wedding; the kid's birth went with the kid";

    // Sub-entities, and a fetch limit after sorting.
    FetchRequest request(str("NoteContainer"));
    // Sorted downwards, with the limit applied last: John and Joan come before Jane. Families and
    // events are note containers too but have no first name, and they come after those who have
    // one. A limit applied before the sorting could have kept the wrong two.
    request.setSortDescriptors({SortDescriptor(str("firstName"), false)});
    request.setFetchLimit(2);
    EXPECT_EQ(firstNames(*context->executeFetchRequest(request)), (QStringList{str("John"), str("Joan")}));
}

// A list's order must not depend on how it came about. The members are added in a mixed order and
// one is removed, and the list reads in key order both before the save and from the file.
TEST_F(SqliteStoreTest, ToManyOrderIsTheSameAfterReopening)
{
    QStringList before;
    {
        auto context = open(path());
        ManagedObject *person = insert(*context, str("Person"));
        std::vector<ManagedObject *> events;
        for (int i = 0; i < 6; ++i) {
            events.push_back(insert(*context, str("Event")));
            set(events.back(), str("date"), QString::number(i));
        }
        // The events have the dates 0 to 5 in the order of their keys. Added as 4, 1, 5, 0, 3, 2
        // and without 3, they must read 0, 1, 2, 4, 5.
        for (int i : {4, 1, 5, 0, 3, 2})
            ASSERT_TRUE(person->addObject(str("events"), events[size_t(i)]).ok());
        ASSERT_TRUE(person->removeObject(str("events"), events[3]).ok());
        for (const QVariant &date : person->valueForKeyPath(str("events.date")).toList())
            before.append(date.toString());
        ASSERT_TRUE(context->save().ok());
    }
    EXPECT_EQ(before, (QStringList{str("0"), str("1"), str("2"), str("4"), str("5")}));
    auto context = open(path());
    ManagedObject *person = fetch(*context, str("Person")).value(0);
    ASSERT_TRUE(person);
    QStringList after;
    for (const QVariant &date : person->valueForKeyPath(str("events.date")).toList())
        after.append(date.toString());
    EXPECT_EQ(after, before);
}

// Two stores with different models are open side by side, as a document and an auxiliary database
// would be. An object's URI carries the identity of its store, so it must resolve there and
// nowhere else, not even in another store of the same model.
TEST_F(SqliteStoreTest, TwoStoresOfTwoModelsAtOnceAndURIsStayWithTheirStore)
{
    auto history = ObjectModel::fromJson(R"({"name": "History", "entities": [
        {"name": "HistoryEvent", "attributes": [{"name": "title", "type": "string"}],
         "relationships": [{"name": "category", "destination": "HistoryCategory", "inverse": "events"}]},
        {"name": "HistoryCategory", "attributes": [{"name": "name", "type": "string"}],
         "relationships": [{"name": "events", "destination": "HistoryEvent", "toMany": true, "inverse": "category"}]}]})",
                                         str("history"));
    ASSERT_TRUE(history.ok()) << history.error().toStdString();
    writeSmallTree(path());
    auto tree = open(path());
    // Built on the second model directly, because the fixture's helper opens contexts of the
    // genealogy model only.
    ObjectContext events(*history);
    ASSERT_TRUE(events.openStore(path("HistoryDatabase.arbaux")).ok());
    ManagedObject *war = insert(events, str("HistoryEvent"));
    set(war, str("title"), str("Thirty Years' War"));
    set(war, str("category"), obj(insert(events, str("HistoryCategory"))));
    ASSERT_TRUE(events.save().ok());

    ManagedObject *john = fetch(*tree, str("Person")).value(0);
    const QString johnUri = john->objectIDString();
    EXPECT_EQ(tree->objectForURIString(johnUri), john);
    EXPECT_EQ(events.objectForURIString(johnUri), nullptr);
    EXPECT_EQ(tree->objectForURIString(war->objectIDString()), nullptr);
    auto copy = open(path("another.arbsql"));
    EXPECT_EQ(copy->objectForURIString(johnUri), nullptr) << "a store of the same model but another UUID";

    // A fresh context on the same file resolves the URI to the right object, read from its row.
    auto again = open(path());
    // This context has not fetched anything, so the URI alone must give the entity and the key
    // from which the row is read.
    ManagedObject *resolved = again->objectForURIString(johnUri);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->entity()->name(), str("Person"));
    EXPECT_EQ(resolved->stringForKey(str("firstName")), str("John"));
    // The path goes from the event to its category and back through the inverse, so its one result
    // is the event it started from.
    EXPECT_EQ(events.executeFetchRequest(FetchRequest(str("HistoryEvent")))
                  ->value(0)
                  ->valueForKeyPath(str("category.events"))
                  .toList()
                  .size(),
              1);
}

// A missing required value is reported when saving, not when inserting, so an object may be
// incomplete while it is being filled in. The message names the entity and the attribute, and
// after setting the value the same context can save.
TEST_F(SqliteStoreTest, RequiredValuesAreCheckedAtSave)
{
    auto context = open(path());
    ManagedObject *kinds = insert(*context, str("Kinds"));
    const Result<void> saved = context->save();
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(str("Kinds")) && saved.error().contains(str("“name”")))
        << saved.error().toStdString();
    set(kinds, str("name"), str("now set"));
    EXPECT_TRUE(context->save().ok());
}

// An undo may reach back behind a save. The row has been deleted from the file by then, so the
// next save has to write it again together with its place in the family and in the join table.
TEST_F(SqliteStoreTest, UndoAfterSaveWritesTheRevertedState)
{
    writeSmallTree(path());
    {
        auto context = open(path());
        ManagedObject *john = fetch(*context, str("Person")).value(0);
        QCoreApplication::processEvents();
        // The event loop has run, so changes made so far are grouped, and clearing the history
        // leaves the deletion as the only thing the undo can take back.
        context->undoManager()->removeAllActions();
        ASSERT_TRUE(context->deleteObject(john).ok());
        // Closes the undo group of the deletion before the save and the undo.
        QCoreApplication::processEvents();
        ASSERT_TRUE(context->save().ok());
        context->undoManager()->undo();
        EXPECT_FALSE(john->isDeleted());
        ASSERT_TRUE(context->save().ok());
    }
    auto context = open(path());
    ManagedObject *john = fetch(*context, str("Person")).value(0);
    ASSERT_TRUE(john);
    EXPECT_EQ(john->stringForKey(str("firstName")), str("John"));
    // The family and the source were not deleted themselves but lost their link to John when he
    // was. Both links have to be back in the file, not only his own values.
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")).size(), 1);
    EXPECT_EQ(john->objectsForKey(str("sources")).size(), 1);
}

// The lists of saved objects take changes without being loaded (a fault stays a fault); before
// the save, through a whole fetch, and after reopening they read as if they had been loaded. One
// save mixes inserts, value updates, list-only updates and deletions across entities.
TEST_F(SqliteStoreTest, ChangedListsOfFaultsReadTheSameBeforeAndAfterSaving)
{
    // The same steps run against both kinds of store, because what a changed list reads must not
    // depend on how the store keeps its rows.
    for (const auto &[type, name] : {std::pair{PersistentStore::Type::SQLite, "lists.arbsql"},
                                     std::pair{PersistentStore::Type::Binary, "lists.arb"}}) {
        SCOPED_TRACE(name);
        writeSmallTree(path(name), type);
        const auto eventTypes = [](const QList<ManagedObject *> &events) {
            QList<qint64> types;
            for (ManagedObject *event : events)
                types.append(event->integerForKey(str("type")));
            return types;
        };
        {
            auto context = open(path(name), type);
            const QList<ManagedObject *> people = fetch(*context, str("Person"));
            ASSERT_EQ(firstNames(people), (QStringList{str("John"), str("Kid"), str("Mary")}));
            ManagedObject *john = people[0];
            ManagedObject *kid = people[1];
            ManagedObject *mary = people[2];
            ManagedObject *birth = fetch(*context, str("Event"), str("type == 5")).value(0);
            ASSERT_TRUE(birth);
            ManagedObject *family = context->executeFetchRequest(FetchRequest(str("Family")))->value(0);
            ASSERT_TRUE(family);
            // Turns the objects fetched so far into faults. John is then loaded by reading his
            // name and the kid stays a fault, so the following changes meet both states, each
            // without loaded lists.
            context->refreshAllRegisteredObjects();
            ASSERT_TRUE(kid->isFault());
            EXPECT_EQ(john->stringForKey(str("firstName")), str("John")) << "loaded, its lists not";

            // The kid gets a new event and loses the birth to John, while the wedding goes
            // altogether. All of this changes lists on the other side of the relationship, which
            // have not been read yet.
            ManagedObject *baptism = insert(*context, str("Event"));
            set(baptism, str("type"), 6);
            set(baptism, str("person"), obj(kid));
            set(birth, str("person"), obj(john));
            set(mary, str("lastName"), str("Smith"));
            ManagedObject *wedding = fetch(*context, str("Event"), str("type == 0")).value(0);
            ASSERT_TRUE(wedding);
            ASSERT_TRUE(context->deleteObject(wedding).ok());

            // A whole fetch fills john's list from the rows and the unsaved change.
            ASSERT_TRUE(context->executeFetchRequest(FetchRequest(str("Event"))).ok());
            // The file still says that the birth belongs to the kid and that the wedding exists.
            // The lists have to follow the pending changes instead: the birth with John, only the
            // baptism with the kid, nothing with the family.
            EXPECT_EQ(john->objectsForKey(str("events")), QList<ManagedObject *>{birth});
            EXPECT_EQ(kid->objectsForKey(str("events")), QList<ManagedObject *>{baptism});
            EXPECT_TRUE(family->objectsForKey(str("events")).isEmpty());
            ASSERT_TRUE(context->save().ok());
            EXPECT_FALSE(context->hasChanges());
        }
        auto context = open(path(name), type);
        const QList<ManagedObject *> people = fetch(*context, str("Person"));
        ASSERT_EQ(people.size(), 3);
        EXPECT_EQ(eventTypes(people[0]->objectsForKey(str("events"))), QList<qint64>{5});
        EXPECT_EQ(eventTypes(people[1]->objectsForKey(str("events"))), QList<qint64>{6});
        EXPECT_EQ(people[2]->stringForKey(str("lastName")), str("Smith"));
        EXPECT_EQ(people[0]->objectsForKey(str("familiesAsMan")).size(), 1) << "an untouched list";
        // Two events at first, one added and one deleted, so 2 again. The birth only changed its
        // person.
        EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Event"))), 2);
        EXPECT_TRUE(context->executeFetchRequest(FetchRequest(str("Family")))
                        ->value(0)
                        ->objectsForKey(str("events"))
                        .isEmpty());
    }
}

// A whole fetch fills lists from the rows it read, and an object with unsaved changes may differ
// from its row. Here only the date changed, so the birth must still be listed with its person and
// not be left out merely for being edited.
TEST_F(SqliteStoreTest, AWholeFetchListsAMemberWhoseOtherValuesChanged)
{
    writeSmallTree(path());
    auto context = open(path());
    ManagedObject *kid = fetch(*context, str("Person"), str("firstName == %@"), {str("Kid")}).value(0);
    ManagedObject *birth = fetch(*context, str("Event"), str("type == 5")).value(0);
    ASSERT_TRUE(kid && birth);
    set(birth, str("date"), str("2 JUN 1901")); // unsaved; its person stays the kid
    ASSERT_TRUE(context->executeFetchRequest(FetchRequest(str("Event"))).ok());
    EXPECT_EQ(kid->objectsForKey(str("events")), QList<ManagedObject *>{birth});
}

// Every stored value of an object but its to-many lists, a to-one as its object's URI.
QVariantMap storedValues(const ManagedObject *object)
{
    QVariantMap values;
    // Works for any entity by walking its properties. Lists are left out because they follow from
    // the to-ones on the other side, and to-ones become URIs because pointers of two contexts can
    // never be equal.
    for (const PropertyDescription *property : object->entity()->properties()) {
        QVariant value = object->primitiveValueForKey(property->name());
        if (!property->isAttribute()) {
            if (static_cast<const RelationshipDescription *>(property)->isToMany())
                continue;
            const auto *target = dynamic_cast<const ManagedObject *>(KeyValueCoding::fromVariant(value));
            value = target ? QVariant(target->objectIDString()) : QVariant();
        }
        values.insert(property->name(), value);
    }
    return values;
}

QStringList uris(const QList<ManagedObject *> &objects)
{
    // Makes results of different contexts on one file comparable, in order, as the URI of a row is
    // the same in each of them.
    QStringList list;
    for (const ManagedObject *object : objects)
        list.append(object->objectIDString());
    return list;
}

// A whole fetch of entities that share a table reads each entity's rows apart and merges them by
// key: many persons and events (read by scanning the table) beside a few notes, families and
// others (read through the index on Z_ENT), to-ones with and without an entity column; with
// thousands of them, the persons and events are read ahead on threads of their own. It reads
// what was saved, whether the rows per entity come from the bookkeeping table, from counting
// (without it), or the bookkeeping is stale (another program added a row).
TEST_F(SqliteStoreTest, AWholeFetchOfASharedTableReadsEveryEntitysRowsInKeyOrder)
{
    // The statement runs on the closed file between writing and reading. With addsNote it has two
    // places to fill, the column of the note's text and the entity number.
    struct Case {
        const char *name;
        int persons;
        bool addsNote;
        const char *sql;
    };
    const Case cases[] = {
        {"counts kept by the saves", 40, false, ""},
        {"no bookkeeping table", 40, false, "DROP TABLE ARB_ENTITYCOUNTS"},
        {"a row added by another program", 40, true,
         "INSERT INTO ZBASEOBJECT (Z_PK, Z_ENT, Z_OPT, %1) VALUES (100000, %2, 1, 'added')"},
        {"large entities read ahead, the persons and the events in several key ranges", 66000, false, ""},
    };
    const EntityDescription *noteEntity = genealogyModel()->entity(str("Note"));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(str("shared.arbsql"));
        // What was written, by URI, so that it can be compared with what a new context reads
        // without relying on the order.
        QMap<QString, QVariantMap> written;
        QString textColumn;
        {
            auto context = open(file);
            QList<ManagedObject *> persons;
            ManagedObject *family = nullptr;
            for (int i = 0; i < test.persons; ++i) {
                ManagedObject *person = insert(*context, str("Person"));
                set(person, str("firstName"), QString::number(i));
                set(person, str("isFemale"), i % 2 == 1);
                set(person, str("kekule"), qint64(i) << 40);
                persons.append(person);
                if (i % 4 == 1) {
                    ManagedObject *event = insert(*context, str("Event"));
                    set(event, str("type"), i % 1000);
                    set(event, str("date"), str("1 JAN 19%1").arg(i + 10));
                    set(event, str("person"), obj(person));
                }
                // Two families and two notes among all the persons. The first note belongs to
                // person 1 and the second to the family made in that round, so the owner's entity
                // number differs between them. The citation made after the loop refers to the
                // later family.
                if (i == 1 || i == 21) {
                    family = insert(*context, str("Family"));
                    set(family, str("man"), obj(persons[i - 1]));
                    set(family, str("woman"), obj(person));
                    ManagedObject *note = insert(*context, str("Note"));
                    set(note, str("text"), str("note %1").arg(i));
                    set(note, str("object"), obj(i == 1 ? person : family));
                }
            }
            ManagedObject *source = insert(*context, str("Source"));
            set(source, str("title"), str("Register"));
            ManagedObject *citation = insert(*context, str("SourceRelation"));
            set(citation, str("source"), obj(source));
            set(citation, str("sourceContainer"), obj(family));
            set(citation, str("certainty"), 3);
            ManagedObject *media = insert(*context, str("BaseMedia"));
            set(media, str("data"), QByteArray("\0\1", 2));
            set(media, str("object"), obj(persons[7]));
            ASSERT_TRUE(context->save().ok());
            // Read from the context that wrote them, so the expected values are those in memory,
            // not ones that have passed through the reading code under test.
            Result<QList<ManagedObject *>> all =
                context->executeFetchRequest(FetchRequest(str("BaseObject")));
            ASSERT_TRUE(all.ok());
            for (const ManagedObject *object : *all)
                written.insert(object->objectIDString(), storedValues(object));
            // The column is asked of the store instead of being written out, since its name
            // depends on how the properties of the whole table share columns.
            textColumn = *context->store()->columnForKeyPath(noteEntity, str("text"));
        }
        const int events = test.persons / 4;
        // An event comes with each fourth person. 40 persons give 40 + 10, and with two families,
        // two notes, the source, the citation and the medium 57; 66000 persons give 82507.
        ASSERT_EQ(written.size(), test.persons + events + 2 + 2 + 3);
        if (*test.sql) {
            QString sql = str(test.sql);
            if (test.addsNote)
                sql = sql.arg(textColumn).arg(noteEntity->number());
            ASSERT_TRUE(RawDatabase(file).execute(sql));
        }

        auto context = open(file);
        Result<QList<ManagedObject *>> all = context->executeFetchRequest(FetchRequest(str("BaseObject")));
        ASSERT_TRUE(all.ok()) << all.error().toStdString();
        QMap<QString, QVariantMap> read;
        qint64 lastKey = 0;
        for (const ManagedObject *object : *all) {
            // Strictly rising keys prove two things at once: the merge of the separately read
            // entities is ordered, and no row was delivered twice where two key ranges meet.
            EXPECT_GT(object->primaryKey(), lastKey) << "in key order";
            lastKey = object->primaryKey();
            // The row added from outside has no counterpart among the written objects, so it is
            // checked here and kept out of the comparison. Its key lies above the 82507 that even
            // the largest case uses.
            if (object->primaryKey() == 100000) {
                EXPECT_EQ(object->entity(), noteEntity);
                EXPECT_EQ(object->stringForKey(str("text")), str("added"));
                continue;
            }
            read.insert(object->objectIDString(), storedValues(object));
        }
        EXPECT_EQ(all->size(), written.size() + (test.addsNote ? 1 : 0));
        EXPECT_EQ(read, written);

        // Part of the table: the entity and those below it, in key order as well.
        Result<QList<ManagedObject *>> containers =
            context->executeFetchRequest(FetchRequest(str("SourceContainer")));
        ASSERT_TRUE(containers.ok());
        QList<ManagedObject *> expected;
        const EntityDescription *container = genealogyModel()->entity(str("SourceContainer"));
        // The expected part is taken from the full result, with its order. Notes, the source and
        // the citation fall out, which leaves 53 objects of the 57 in the cases with 40 persons.
        for (ManagedObject *object : *all) {
            if (object->entity()->isKindOf(container))
                expected.append(object);
        }
        EXPECT_EQ(*containers, expected);
        EXPECT_EQ(containers->size(), test.persons + events + 2 + 1)
            << "persons, events, families, the medium";
    }
}

// The readers of a whole fetch allocate side by side: SQLite's memory statistics, kept under one
// mutex that every allocation of every connection takes, stay off from before SQLite starts.
TEST_F(SqliteStoreTest, SqliteKeepsNoMemoryStatisticsThatWouldQueueTheReaders)
{
    auto context = open(path());
    set(insert(*context, str("Person")), str("firstName"), str("Ann"));
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();
    ASSERT_EQ(fetch(*context, str("Person")).size(), 1);
    // The context is still open, so SQLite certainly holds memory at this moment. Both figures can
    // be 0 only because the statistics are switched off.
    EXPECT_EQ(sqlite3_memory_used(), 0);
    EXPECT_EQ(sqlite3_memory_highwater(false), 0);
}

// A batch answers each request as a fetch of its own would, in its order, and fills the lists that
// its whole-entity fetches read (once, at the end): rows removed from the file afterwards leave
// them as read. An unsaved change made before the batch stays in the lists.
TEST_F(SqliteStoreTest, ABatchOfFetchesAnswersAsSeparateFetchesAndFillsTheirLists)
{
    writeSmallTree(path());
    // Built once and used for both ways of fetching. The list mixes whole entities, one without
    // any row, a table of its own, and a request with condition and descending order, so that each
    // answer has to keep to its own request. The positions 0, 2 and 3 are used below.
    const auto requests = [] {
        FetchRequest named(str("Person"), *Predicate::parse(str("firstName != %@"), {str("Mary")}));
        named.setSortDescriptors({SortDescriptor(str("firstName"), false)});
        return QList<FetchRequest>{FetchRequest(str("BaseObject")), FetchRequest(str("Coordinate")),
                                   FetchRequest(str("Label")), named, FetchRequest(str("Event"))};
    }();
    QList<QStringList> expected;
    {
        auto separate = open(path());
        for (const FetchRequest &request : requests) {
            Result<QList<ManagedObject *>> found = separate->executeFetchRequest(request);
            ASSERT_TRUE(found.ok());
            expected.append(uris(*found));
        }
    }
    // By key the first answer begins John, Mary, Kid. Without Mary and sorted downwards that
    // leaves Kid, then John, the entries 2 and 0.
    ASSERT_EQ(expected[3], (QStringList{expected[0][2], expected[0][0]})) << "Kid, John";

    auto context = open(path());
    ManagedObject *birth = fetch(*context, str("Event"), str("type == 5")).value(0);
    ASSERT_TRUE(birth);
    ManagedObject *kid = birth->objectForKey(str("person"));
    ManagedObject *john = context->objectForURIString(expected[0][0]);
    ASSERT_TRUE(kid && john);
    set(birth, str("person"), obj(john)); // unsaved: moves the birth from kid to john

    Result<QList<QList<ManagedObject *>>> answers = context->executeFetchRequests(requests);
    ASSERT_TRUE(answers.ok()) << answers.error().toStdString();
    ASSERT_EQ(answers->size(), requests.size());
    // The moved birth changes none of these answers, since no request asks about an event's
    // person. The comparison with the fetches of the unchanged context therefore still holds.
    for (qsizetype i = 0; i < requests.size(); ++i)
        EXPECT_EQ(uris(answers->at(i)), expected[i]) << requests[i].entityName().toStdString();

    // Removes from the file what the lists below consist of. Whatever they show now was read
    // during the batch; a list that went back to the file would come out empty.
    ASSERT_TRUE(RawDatabase(path()).execute(str("DELETE FROM ZBASEOBJECT WHERE Z_ENT <> %1")
                                                .arg(genealogyModel()->entity(str("Person"))->number())));
    ASSERT_TRUE(RawDatabase(path()).execute(str("DELETE FROM ZLABEL")));
    // The family has key 4 and so stands fourth in the answer for BaseObject, after the three
    // persons.
    ManagedObject *family = answers->at(0).value(3);
    ASSERT_TRUE(family && family->entity()->name() == str("Family"));
    // Here the unsaved change has to win over the row read by the batch, which still gave the
    // birth to the kid.
    EXPECT_EQ(john->objectsForKey(str("events")), QList<ManagedObject *>{birth});
    EXPECT_TRUE(kid->objectsForKey(str("events")).isEmpty());
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{family});
    ManagedObject *wedding = family->objectsForKey(str("events")).value(0);
    ASSERT_TRUE(wedding);
    EXPECT_EQ(wedding->valueForKeyPath(str("notes.text")).toList(), QVariantList{str("married in church")});
    EXPECT_EQ(birth->objectsForKey(str("sourceRelations")).size(), 1);
    EXPECT_EQ(answers->at(2).value(0)->objectsForKey(str("objects")), QList<ManagedObject *>{john})
        << "a label";

    // One request for an unknown entity makes the whole batch fail, although the other could be
    // answered, and the message names the entity at fault.
    Result<QList<QList<ManagedObject *>>> failed =
        context->executeFetchRequests({FetchRequest(str("Person")), FetchRequest(str("Nothing"))});
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains(str("Nothing"))) << failed.error().toStdString();
}

} // namespace
