// Documents that another program (or a damaged disk) made: key numbers out of any range, SQL of
// their own, damaged pages and wrong cached counts. Each is refused with a message, read as far as
// it is sound, or repaired; none crashes, runs its SQL, or shows less than it holds.

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreDamage.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Runs SQL on a document file the way another program would, outside the store.
bool runSql(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    bool done =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // The message belongs to the connection, so it has to be read before the close below. SQLite
    // hands out a handle even for most failed opens, which is why the close is not conditional.
    if (!done)
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return done;
}

qint64 queryNumber(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    // Stays -1 when the open, the prepare or the first step fails, so a failed query cannot pass
    // for a row count of zero. Finalize and close both accept null, which covers a failure at
    // either earlier stage.
    qint64 value = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return value;
}

// A document of `persons` persons, each with one event, saved and closed.
void makeDocument(const QString &path, int persons)
{
    // Persons and events share the table ZBASEOBJECT, so a document of 43 persons holds 86 rows
    // there. The ASSERT macros return from the enclosing function, which is why this helper
    // returns void.
    ObjectContext context(genealogyModel());
    ASSERT_TRUE(context.openStore(path).ok());
    for (int i = 0; i < persons; ++i) {
        ManagedObject *person = insert(context, u"Person"_s);
        set(person, u"firstName"_s, u"Person %1"_s.arg(i));
        ManagedObject *event = insert(context, u"Event"_s);
        set(event, u"person"_s, obj(person));
    }
    ASSERT_TRUE(context.save().ok());
}

qint64 count(ObjectContext &context, const QString &entity)
{
    const Result<qint64> counted = context.countForFetchRequest(FetchRequest(entity));
    // An error becomes -1, which no real count equals, so a caller that compares the number fails
    // instead of reading an empty document.
    return counted ? *counted : -1;
}

double peakMemoryMB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel reports the peak resident size in kB, so 204800 becomes 200 MB. The peak does
        // not fall when memory is freed; a difference between two calls therefore shows how far
        // the work in between raised it, even if the memory is gone by then.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

class HostileDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Checked first because personEntity() dereferences the model. After this each test has
        // its own folder with a closed, sound document of 43 persons, which it damages in its own
        // way.
        ASSERT_TRUE(genealogyModel());
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath(u"Hostile.arbsql"_s);
        makeDocument(m_path, 43);
    }
    qint64 persons() const
    {
        return queryNumber(m_path,
                           u"SELECT COUNT(*) FROM ZBASEOBJECT WHERE Z_ENT = %1"_s.arg(personEntity()));
    }
    // Z_ENT holds the entity's number from the model, which is how the queries tell persons from
    // events in the shared table.
    static int personEntity() { return genealogyModel()->entity(u"Person"_s)->number(); }
    // The key of the first person's row.
    qint64 firstPerson() const
    {
        return queryNumber(m_path,
                           u"SELECT MIN(Z_PK) FROM ZBASEOBJECT WHERE Z_ENT = %1"_s.arg(personEntity()));
    }

    QTemporaryDir m_folder;
    QString m_path;
};

TEST_F(HostileDocumentTest, KeysOutOfRangeAreRefusedWithAMessage)
{
    // Each statement takes the first person's key as %1. The two highest-key cases have no use for
    // a row key, so their "%1 > 0" just consumes the argument and holds for every row.
    // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot represent.
    const struct {
        const char *what;
        QString sql;
    } cases[] = {
        {"a negative key", u"UPDATE ZBASEOBJECT SET Z_PK = -5 WHERE Z_PK = %1"_s},
        {"the largest 64-bit key", u"UPDATE ZBASEOBJECT SET Z_PK = 9223372036854775807 WHERE Z_PK = %1"_s},
        {"a key beyond 2^53", u"UPDATE ZBASEOBJECT SET Z_PK = 9007199254740993 WHERE Z_PK = %1"_s},
        {"a negative highest key", u"UPDATE Z_PRIMARYKEY SET Z_MAX = -7 WHERE %1 > 0"_s},
        {"the largest 64-bit highest key",
         u"UPDATE Z_PRIMARYKEY SET Z_MAX = 9223372036854775807 WHERE %1 > 0"_s},
    };
    // The cases must not add up, so each starts from this untouched copy. QFile::copy() does not
    // overwrite an existing file, hence the remove before it in the loop.
    const QString pristine = m_folder.filePath(u"Pristine.arbsql"_s);
    ASSERT_TRUE(QFile::copy(m_path, pristine));
    for (const auto &hostile : cases) {
        SCOPED_TRACE(hostile.what);
        QFile::remove(m_path);
        ASSERT_TRUE(QFile::copy(pristine, m_path));
        ASSERT_TRUE(runSql(m_path, hostile.sql.arg(firstPerson())));
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(m_path);
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(u"out of range"_s)) << opened.error().toStdString();
        EXPECT_TRUE(opened.error().contains(m_path)) << opened.error().toStdString();
    }
}

TEST_F(HostileDocumentTest, AFarKeyAndADanglingReferenceCostNoMemoryByTheirSize)
{
    // One person far beyond the others, one event that points far beyond every row.
    constexpr qint64 far = 2'000'000'000;
    const qint64 moved = firstPerson();
    // The second statement takes the moved person's event along. Without it that event would point
    // at a missing row too, and the test would count two dangling references instead of one.
    ASSERT_TRUE(runSql(m_path, u"UPDATE ZBASEOBJECT SET Z_PK = %1 WHERE Z_PK = %2; "
                               "UPDATE ZBASEOBJECT SET ZPERSON = %1 WHERE ZPERSON = %2"_s.arg(far)
                                   .arg(moved)));
    // Picks the lowest-keyed event that does not belong to the far person and points it at
    // 2,000,001,000, a key that no row has.
    ASSERT_TRUE(
        runSql(m_path, u"UPDATE ZBASEOBJECT SET ZPERSON = %1 WHERE Z_PK = (SELECT MIN(Z_PK) FROM ZBASEOBJECT "
                       "WHERE ZPERSON IS NOT NULL AND ZPERSON != %2)"_s.arg(far + 1000)
                           .arg(far)));
    // Taken before the context exists, so that opening, fetching and saving all count towards the
    // growth checked below.
    const double before = peakMemoryMB();
    ObjectContext context(genealogyModel());
    const Result<void> opened = context.openStore(m_path);
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    const Result<QList<ManagedObject *>> people = context.executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(people.ok());
    EXPECT_EQ(people->size(), 43);
    const auto farPerson = std::find_if(people->begin(), people->end(), [](const ManagedObject *person) {
        return person->primaryKey() == far;
    });
    ASSERT_NE(farPerson, people->end());
    EXPECT_TRUE((*farPerson)->stringForKey(u"firstName"_s).startsWith(u"Person"_s));
    // Looking the object up by its key must give the very instance that the fetch returned, not a
    // second object for the same row.
    EXPECT_EQ(context.objectWithPrimaryKey(genealogyModel()->entity(u"Person"_s), far), *farPerson);

    const Result<QList<ManagedObject *>> events = context.executeFetchRequest(FetchRequest(u"Event"_s));
    ASSERT_TRUE(events.ok());
    int dangling = 0;
    for (ManagedObject *event : *events) {
        if (!event->objectForKey(u"person"_s))
            ++dangling;
    }
    EXPECT_EQ(dangling, 1) << "the reference past every row reads as no person";
    // A new object takes the key after the far one, and the document saves and opens again.
    ManagedObject *added = insert(context, u"Person"_s);
    // The SQL above moved the row without touching Z_PRIMARYKEY, so the next key has to come from
    // the rows themselves. A key taken from the old highest value would be far below
    // 2,000,000,001.
    EXPECT_EQ(added->primaryKey(), far + 1);
    ASSERT_TRUE(context.save().ok());
    // A table of 8-byte pointers indexed by key would need about 16 GB for a key of two billion,
    // so the 256 MB limit tells such a layout apart with plenty of room for ordinary use.
    EXPECT_LT(peakMemoryMB() - before, 256.0) << "the identity map does not grow with the largest key";
    ObjectContext again(genealogyModel());
    ASSERT_TRUE(again.openStore(m_path).ok());
    EXPECT_EQ(count(again, u"Person"_s), 44);
}

TEST_F(HostileDocumentTest, ADocumentWithSqlOfItsOwnIsRefusedAndItsSqlNeverRuns)
{
    const struct {
        const char *what;
        QString sql;
        QString named;
    } cases[] = {
        {"a trigger that deletes the tree on save",
         u"CREATE TRIGGER wipe AFTER UPDATE ON ZBASEOBJECT BEGIN DELETE FROM ZBASEOBJECT; END"_s, u"wipe"_s},
        {"a trigger on the metadata",
         u"CREATE TRIGGER stamp AFTER UPDATE ON Z_METADATA BEGIN DELETE FROM ZBASEOBJECT; END"_s, u"stamp"_s},
        {"a view", u"CREATE VIEW everyone AS SELECT * FROM ZBASEOBJECT"_s, u"everyone"_s},
        {"a table the store does not know", u"CREATE TABLE ZPAYLOAD (x)"_s, u"ZPAYLOAD"_s},
    };
    const QString pristine = m_folder.filePath(u"Pristine.arbsql"_s);
    ASSERT_TRUE(QFile::copy(m_path, pristine));
    // Counted before the foreign SQL goes in, so it is the number that must still be there after
    // the refused opening and the metadata write.
    const qint64 rows = queryNumber(m_path, u"SELECT COUNT(*) FROM ZBASEOBJECT"_s);
    for (const auto &hostile : cases) {
        SCOPED_TRACE(hostile.what);
        QFile::remove(m_path);
        ASSERT_TRUE(QFile::copy(pristine, m_path));
        ASSERT_TRUE(runSql(m_path, hostile.sql));
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(m_path);
        ASSERT_FALSE(opened.ok());
        // The message has to name the foreign trigger, view or table, so that the reader can tell
        // what in the document caused the refusal.
        EXPECT_TRUE(opened.error().contains(hostile.named)) << opened.error().toStdString();
        // The metadata writer opens files without the open check: the trigger stays silent there too.
        QVariantMap metadata = *PersistentStore::metadataForStoreAtPath(m_path);
        // Changes the metadata so that there is something to write. If the stamp trigger fired on
        // this write it would empty ZBASEOBJECT, and the row count below would drop to 0.
        metadata.insert(u"DataVersion"_s, 7);
        ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(m_path, metadata).ok());
        EXPECT_EQ(queryNumber(m_path, u"SELECT COUNT(*) FROM ZBASEOBJECT"_s), rows);
    }
}

// The first page of the table's b-tree, as SQLite numbers pages (from 1).
qint64 rootPage(const QString &path, const QString &table)
{
    return queryNumber(path, u"SELECT rootpage FROM sqlite_master WHERE name = '%1'"_s.arg(table));
}

// Overwrites one whole page behind SQLite's back. Pages count from 1, so page 3 of a file with
// 4096-byte pages starts at byte 8192. The fill byte is none of the type bytes a b-tree page may
// begin with. Callers empty the write-ahead log first, since a copy of the page there would be
// read in place of the damaged one.
void damagePage(const QString &path, qint64 page)
{
    const qint64 size = queryNumber(path, u"PRAGMA page_size"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * size));
    ASSERT_EQ(file.write(QByteArray(int(size), '\xA5')), size);
}

TEST_F(HostileDocumentTest, ADocumentWithADamagedPageIsRefusedAtOpen)
{
    // Moves whatever the write-ahead log holds into the main file and empties the log. Otherwise a
    // sound copy of the page in the log could hide the damage.
    ASSERT_TRUE(runSql(m_path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    damagePage(m_path, rootPage(m_path, u"ZBASEOBJECT"_s));
    ObjectContext context(genealogyModel());
    const Result<void> opened = context.openStore(m_path);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().contains(u"damaged"_s)) << opened.error().toStdString();
}

// Only the file just as it was noted skips the page check (the opening of an import's new
// document): a file changed, replaced or with a log beside it since is checked as any other.
TEST_F(HostileDocumentTest, AFileNotedAsWrittenWholeIsCheckedAgainOnceItChanged)
{
    ASSERT_TRUE(runSql(m_path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    const QString pristine = m_folder.filePath(u"Pristine.arbsql"_s);
    ASSERT_TRUE(QFile::copy(m_path, pristine));
    {
        // The counterpart to the cases below: a noted file that nobody touched opens and shows its
        // 43 persons.
        SqliteStore::noteWrittenWhole(m_path);
        ObjectContext context(genealogyModel());
        ASSERT_TRUE(context.openStore(m_path).ok());
        EXPECT_EQ(count(context, u"Person"_s), 43);
    }
    const struct {
        const char *what;
        std::function<void(const QString &path)> change; // after the note, before the opening
    } cases[] = {
        {"written again later",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Five seconds ahead, so that the time differs from the noted one even where the file
             // system keeps coarse timestamps.
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                          QFileDevice::FileModificationTime));
         }},
        {"replaced by another file",
         [this](const QString &path) {
             // Copying and renaming leaves the same bytes under the same path, but in a different
             // file. The note must therefore hold for the file itself and not just for its name.
             const QString other = m_folder.filePath(u"Other.arbsql"_s);
             ASSERT_TRUE(QFile::copy(path, other));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(other, path));
         }},
        {"a log beside it",
         [](const QString &path) {
             // Zero bytes form no valid log, so there is nothing in it to replay; its presence
             // beside the document has to be enough to bring the page check back.
             QFile log(path + u"-wal"_s);
             ASSERT_TRUE(log.open(QIODevice::WriteOnly));
             ASSERT_EQ(log.write(QByteArray(32, '\0')), 32);
         }},
    };
    for (const auto &changed : cases) {
        SCOPED_TRACE(changed.what);
        QFile::remove(m_path);
        QFile::remove(m_path + u"-wal"_s);
        ASSERT_TRUE(QFile::copy(pristine, m_path));
        // The damage goes in before the note, so the note covers the damaged state. Had it still
        // applied after the change, the page check would have been skipped and the message below
        // about damage would be missing.
        damagePage(m_path, rootPage(m_path, u"ZBASEOBJECT"_s));
        SqliteStore::noteWrittenWhole(m_path);
        changed.change(m_path);
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(m_path);
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(u"damaged"_s)) << opened.error().toStdString();
    }
}

TEST_F(HostileDocumentTest, DamageFoundWhileWorkingIsToldOnceAndStopsSaving)
{
    ObjectContext context(genealogyModel());
    ASSERT_TRUE(context.openStore(m_path).ok());
    QStringList told;
    // Limited to this context as the sender. The observer goes out of scope before the list it
    // writes to, since locals are destroyed in reverse order.
    const ScopedObserver observer(
        NotificationCenter::defaultCenter(), StoreDamage::storeDamagedNotification(), &context,
        [&told](const Notification &notification) {
            told.append(notification.userInfo.value(StoreDamage::messageKey()).toString());
        });
    // Another program changes the file, so the store reads it afresh; a page of the objects' table
    // is damaged meanwhile.
    ASSERT_TRUE(runSql(m_path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    damagePage(m_path, rootPage(m_path, u"ZBASEOBJECT"_s));
    // Sets the column to its own value: the data stays the same, but it counts as a write by
    // another connection. Without it the open context could answer from pages it had read before
    // the damage.
    ASSERT_TRUE(runSql(m_path, u"UPDATE Z_METADATA SET Z_UUID = Z_UUID"_s));
    const Result<QList<ManagedObject *>> people = context.executeFetchRequest(FetchRequest(u"Person"_s));
    EXPECT_FALSE(people.ok()) << "a damaged read is an error, not an empty list";
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.front().contains(u"damaged"_s)) << told.front().toStdString();
    (void)context.executeFetchRequest(FetchRequest(u"Event"_s));
    EXPECT_EQ(told.count(), 1) << "told once";
    // Gives the save something to write, so that its failure shows a refused write and not an
    // empty one.
    insert(context, u"Person"_s);
    const Result<void> saved = context.save();
    ASSERT_FALSE(saved.ok()) << "a save over a damaged file does not report success";
    EXPECT_TRUE(saved.error().contains(u"damaged"_s)) << saved.error().toStdString();
}

TEST_F(HostileDocumentTest, ACachedCountThatDisagreesWithTheTableIsRebuilt)
{
    // Makes sure that the table itself is right, so that the 0 written next is the one thing in
    // the document that disagrees.
    ASSERT_EQ(persons(), 43);
    ASSERT_TRUE(
        runSql(m_path, u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = 0 WHERE Z_ENT = %1"_s.arg(personEntity())));
    {
        ObjectContext context(genealogyModel());
        ASSERT_TRUE(context.openStore(m_path).ok());
        EXPECT_EQ(count(context, u"Person"_s), 43);
        const Result<QList<ManagedObject *>> people = context.executeFetchRequest(FetchRequest(u"Person"_s));
        ASSERT_TRUE(people.ok());
        EXPECT_EQ(people->size(), 43);
        // The save must write 43 + 1 = 44. A store that went on from the falsified 0 would write
        // 1. The block ends the context before the file is queried from outside.
        insert(context, u"Person"_s);
        ASSERT_TRUE(context.save().ok());
    }
    EXPECT_EQ(
        queryNumber(m_path, u"SELECT Z_COUNT FROM ARB_ENTITYCOUNTS WHERE Z_ENT = %1"_s.arg(personEntity())),
        44)
        << "the next save writes the count again";
}

// A kill anywhere in opening, reading, repairing and saving hostile documents never leaves a file
// that the next start cannot open. The child dies of its own profiling timer after a growing
// amount of processor time, so the kills fall at ever later points of the same work. The work is
// several rounds and the timer grows by a factor, so that kills land on a fast machine (whose
// processor-time accounting may tick coarser than one round) and the work still finishes on a slow
// one.
TEST_F(HostileDocumentTest, AKillDuringTheNewReadsNeverLeavesADocumentThatCannotBeOpened)
{
    constexpr qint64 far = 2'000'000'000;
    ASSERT_TRUE(
        runSql(m_path, u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = 0 WHERE Z_ENT = %1"_s.arg(personEntity())));
    // Puts the far key and the wrong cached count into one document, so that the kills can fall
    // into both repairs. The person's event follows it to the new key.
    const qint64 moved = firstPerson();
    ASSERT_TRUE(runSql(m_path, u"UPDATE ZBASEOBJECT SET Z_PK = %1 WHERE Z_PK = %2; "
                               "UPDATE ZBASEOBJECT SET ZPERSON = %1 WHERE ZPERSON = %2"_s.arg(far)
                                   .arg(moved)));
    int killed = 0;
    int finished = 0;
    constexpr int rounds = 4;
    double limitMicroseconds = 1000;
    // Step 1 allows 1 ms, step 11 about 9.3 ms and step 32 about 1 s. The loop ends after three
    // children that got through their work; 80 steps bound it otherwise. The document is not reset
    // in between, so each child starts from whatever the one before it left.
    for (int step = 1; step <= 80 && finished < 3; ++step, limitMicroseconds *= 1.25) {
        const auto limit = static_cast<qint64>(limitMicroseconds);
        SCOPED_TRACE(testing::Message() << "killed after " << limit << " µs of processor time");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            itimerval timer{};
            // The timer wants whole seconds and a rest below one million microseconds: 1,250,000
            // becomes 1 s and 250,000 µs. The interval stays zero, so it fires once.
            timer.it_value.tv_usec = limit % 1000000;
            timer.it_value.tv_sec = limit / 1000000;
            // Counts the processor time of this process, in user and system mode. Its signal,
            // SIGPROF, ends a process that has no handler for it, without running destructors or
            // closing the store. It is set after the fork because a child does not inherit timers.
            setitimer(ITIMER_PROF, &timer, nullptr);
            for (int round = 0; round < rounds; ++round) {
                ObjectContext context(genealogyModel());
                // The child leaves through _Exit, which runs neither destructors nor exit
                // handlers. A normal return would carry on with the test in the child and remove
                // the folder that the parent still uses. The codes 2, 3 and 4 tell whether the
                // opening, the fetch or the save failed.
                if (!context.openStore(m_path))
                    std::_Exit(2);
                (void)context.countForFetchRequest(FetchRequest(u"Person"_s));
                const Result<QList<ManagedObject *>> people =
                    context.executeFetchRequest(FetchRequest(u"Person"_s));
                if (!people)
                    std::_Exit(3);
                for (ManagedObject *person : *people)
                    (void)person->setValueForKey(u"lastName"_s, u"Step %1 round %2"_s.arg(step).arg(round));
                (void)context.insertNewObject(u"Person"_s);
                if (!context.save())
                    std::_Exit(4);
            }
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            // Another signal would mean that the child crashed by itself, which the planned kill
            // must not cover up.
            EXPECT_EQ(WTERMSIG(status), SIGPROF);
            ++killed;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's own work failed";
            ++finished;
        }
        // Opened in the parent once the child is gone, as the next start of the program would do.
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(m_path);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        const qint64 people = count(context, u"Person"_s);
        EXPECT_EQ(people, persons()) << "the count the program shows is the table's";
        // The child adds people and deletes none, so the number may grow with each completed save
        // but not fall below the original 43.
        EXPECT_GE(people, 43);
    }
    // Both outcomes must occur: without a kill nothing was interrupted, and without a finished
    // child the timer may not have reached the later parts of the work.
    EXPECT_GT(killed, 0);
    EXPECT_GT(finished, 0);
}

} // namespace
