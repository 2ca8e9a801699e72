/*
 * Plays the device's part on an exported SQLite file and checks what WayfarerDatabaseSync brings
 * back to the desktop. SetUp exports a small family and keeps a second connection to the file,
 * through which the tests edit rows with SQL and add entries to the change log. Opening the sync
 * turns the log into a list of changes, processChanges() applies the ones that are ready and
 * active, and sync() finishes by saving and removing the file. A log entry names a table, a row id
 * and, for objects the desktop already knows, their desktop address.
 */
#include "handheld/WayfarerDatabaseSync.h"
#include "handheld/WayfarerDatabaseCreator.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/handheld/DeviceDatabase.h"
#include "tests/handheld/HandheldStoreFixture.h"

#include <QFile>

namespace {

constexpr int update = 0;
constexpr int insert = 1;
constexpr int remove = 2;

// Holds both sides of the exchange: the desktop objects and the device's file made from them.
class WayfarerDatabaseSyncTest : public HandheldStoreFixture {
protected:
    // The order matters: the objects are saved, then exported, and only then is the file opened as
    // the device's. A failed assertion here also keeps the test body from running, so the tests
    // can use the members without checking them.
    void SetUp() override
    {
        HandheldStoreFixture::SetUp();
        anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        carl = person(QStringLiteral("Carl"), QStringLiteral("Dahl"));
        child = person(QStringLiteral("Dora"), QStringLiteral("Dahl"), true);
        couple = family(carl, anna, {child});
        birth = anna->createNewPersonEvent();
        set(birth, QStringLiteral("type"), 5);
        set(birth, QStringLiteral("date"), QStringLiteral("1 JAN 1950"));
        ASSERT_TRUE(context().save().ok());
        WayfarerDatabaseCreator creator(context());
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("1.0"));
        ASSERT_TRUE(bytes.ok()) << bytes.error().toStdString();
        path = DeviceDatabase::write(*bytes, m_folder.filePath(QStringLiteral("WayfarerDB.sql")));
        device = std::make_unique<DeviceDatabase>(path);
    }
    // The device's row of a desktop object.
    qint64 rowOf(const QString &table, const ManagedObject *object) const
    {
        // Looks the row up by the address the export stored with it. Row ids start at 0, so 0 is a
        // normal answer: Anna Berg sorts before the two Dahls and gets it.
        return device
            ->value(QStringLiteral("SELECT id FROM %1 WHERE coreDataID = ?;").arg(table),
                    {object->objectIDString()})
            .toLongLong();
    }
    // Reports a failed open and returns null, so callers assert the pointer. It can be called
    // again on the same path as long as the file has not been removed.
    std::unique_ptr<WayfarerDatabaseSync> open()
    {
        Result<std::unique_ptr<WayfarerDatabaseSync>> sync = WayfarerDatabaseSync::open(context(), path);
        EXPECT_TRUE(sync.ok()) << sync.error().toStdString();
        return sync ? std::move(*sync) : nullptr;
    }
    // Takes for granted that the count succeeds. The tests compare counts before and after
    // applying, so they do not depend on how many persons the fixture creates.
    qint64 count(const QString &entity) { return *context().countForFetchRequest(FetchRequest(entity)); }

    Person *anna = nullptr;
    Person *carl = nullptr;
    Person *child = nullptr;
    Family *couple = nullptr;
    ManagedObject *birth = nullptr;
    // The one file used by both the device connection and open().
    QString path;
    // Tests reset this before they expect the file to be removed or finish with the device's side.
    std::unique_ptr<DeviceDatabase> device;
};

// The event refers to a person who is herself new. The sync has to create Wanda first, remember
// which desktop object her row became, and attach the event to it.
TEST_F(WayfarerDatabaseSyncTest, ANewPersonAndAnEventOnHerAreBothCreatedAndTheirAddressesWrittenBack)
{
    // run() returns the id of the new row, which the log entry and the event then use. The doubled
    // quote is SQL's way of writing one, so the name is O'Way.
    const qint64 wanda = device->run(QStringLiteral("INSERT INTO Persons (firstName, lastName, isFemale) "
                                                    "VALUES ('Wanda', 'O''Way', 1);"));
    // No desktop address is passed, because the desktop has no such object yet.
    device->logChange(insert, QStringLiteral("Persons"), wanda);
    const qint64 event = device->run(
        QStringLiteral(
            "INSERT INTO PersonEvents (personID, type, date, place) VALUES (?, 5, '2 FEB 2020', 'Tromsø');"),
        {wanda});
    device->logChange(insert, QStringLiteral("PersonEvents"), event);

    std::unique_ptr<WayfarerDatabaseSync> sync = open();
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 2);
    // The description is made from the device's row, as the person does not exist on the desktop
    // at this point.
    EXPECT_EQ(sync->changes().at(0).objectDescription, QStringLiteral("Wanda O'Way"));
    EXPECT_EQ(sync->changes().at(0).typeString, WayfarerDatabaseSync::typeString(insert));
    const qint64 persons = count(QStringLiteral("Person"));
    Result<WayfarerDatabaseSync::Report> report = sync->processChanges();
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->applied, 2) << report->refused.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("Person")), persons + 1);

    // The device's file holds the new desktop addresses.
    auto *created = dynamic_cast<Person *>(ContextOperations::objectForID(
        context(),
        device->value(QStringLiteral("SELECT coreDataID FROM Persons WHERE id = ?;"), {wanda}).toString()));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->stringForKey(QStringLiteral("lastName")), QStringLiteral("O'Way"));
    EXPECT_TRUE(created->boolForKey(QStringLiteral("isFemale")));
    // The event hangs on the created Wanda, which shows that the device's row id was translated
    // into the new desktop object.
    ASSERT_EQ(created->events().size(), 1);
    EXPECT_EQ(created->events().first()->objectIDString(),
              device->value(QStringLiteral("SELECT coreDataID FROM PersonEvents WHERE id = ?;"), {event})
                  .toString());
    EXPECT_EQ(created->events().first()->stringForKey(QStringLiteral("place")), QStringLiteral("Tromsø"));
    EXPECT_EQ(created->events().first()->integerForKey(QStringLiteral("type")), 5);

    // Finishing closes the copy, removes it and saves.
    device.reset();
    // The test's own connection was closed just above. processChanges() had left the file in
    // place; this call is what removes it.
    ASSERT_TRUE(sync->sync().ok());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(context().hasChanges());
}

// Four updates are logged in the order Anna, Carl, family, birth, and the positions used below
// follow that order. Carl's is switched off before applying, so three remain.
TEST_F(WayfarerDatabaseSyncTest, UpdatesApplyTheRowsValuesAndAnUntickedChangeIsLeftOut)
{
    const qint64 annasRow = rowOf(QStringLiteral("Persons"), anna);
    const qint64 carlsRow = rowOf(QStringLiteral("Persons"), carl);
    const qint64 familyRow = rowOf(QStringLiteral("Families"), couple);
    const qint64 birthRow = rowOf(QStringLiteral("PersonEvents"), birth);
    device->run(QStringLiteral("UPDATE Persons SET firstName = 'Ann''e' WHERE id = ?;"), {annasRow});
    device->logChange(update, QStringLiteral("Persons"), annasRow, anna->objectIDString());
    device->run(QStringLiteral("UPDATE Persons SET firstName = 'Karl' WHERE id = ?;"), {carlsRow});
    device->logChange(update, QStringLiteral("Persons"), carlsRow, carl->objectIDString());
    // The man and the child removed on the device: the man goes, the child stays.
    device->run(QStringLiteral("UPDATE Families SET manID = -1 WHERE id = ?;"), {familyRow});
    device->run(QStringLiteral("DELETE FROM ChildsInFamily WHERE familyID = ?;"), {familyRow});
    // One entry covers both edits of the family, the removed man and the removed child.
    device->logChange(update, QStringLiteral("Families"), familyRow, couple->objectIDString());
    // A birth (5) becomes type 0, then 1.
    device->run(QStringLiteral("UPDATE PersonEvents SET type = 0, description = 'moved' WHERE id = ?;"),
                {birthRow});
    device->logChange(update, QStringLiteral("PersonEvents"), birthRow, birth->objectIDString());

    std::unique_ptr<WayfarerDatabaseSync> sync = open();
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 4);
    // The family's description uses the new name from the device's row, even though Anna's own
    // update has not been applied yet, and mentions her just once.
    EXPECT_EQ(sync->changes().at(2).objectDescription.count(QStringLiteral("Ann'e Berg")), 1)
        << sync->changes().at(2).objectDescription.toStdString();
    // The list can be changed through changes(), which is how a single change is left out.
    sync->changes()[1].active = false; // Karl stays Carl
    Result<WayfarerDatabaseSync::Report> report = sync->processChanges();
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->applied, 3) << report->refused.join(u'\n').toStdString();
    EXPECT_EQ(anna->stringForKey(QStringLiteral("firstName")), QStringLiteral("Ann'e"));
    EXPECT_EQ(carl->stringForKey(QStringLiteral("firstName")), QStringLiteral("Carl"));
    // A manID of -1 stands for nobody and clears the link. A missing child row, in contrast, does
    // not remove the child.
    EXPECT_EQ(couple->man(), nullptr);
    EXPECT_EQ(couple->woman(), anna);
    EXPECT_EQ(couple->allChildsInFamily(), QList<Person *>{child});
    // Type 0 is a real value and has to replace the 5, not be taken for an empty field.
    EXPECT_EQ(birth->integerForKey(QStringLiteral("type")), 0);
    EXPECT_EQ(birth->stringForKey(QStringLiteral("userDescription")), QStringLiteral("moved"));

    device->run(QStringLiteral("UPDATE PersonEvents SET type = 1 WHERE id = ?;"), {birthRow});
    device.reset();
    // The log is still in the file, so opening it again lists the birth's update once more, now
    // with type 1. The new sync is opened before the assignment releases the old one.
    sync = open();
    ASSERT_TRUE(sync);
    ASSERT_TRUE(sync->processChanges().ok());
    EXPECT_EQ(birth->integerForKey(QStringLiteral("type")), 1);
}

// Six entries that must be refused are followed by one that is allowed, which shows that refusals
// do not stop the changes after them.
TEST_F(WayfarerDatabaseSyncTest, ChangesNamingOtherKindsOrNothingAreRefusedAndChangeNothing)
{
    Source *source = ContextOperations::createNewSource(context());
    ASSERT_TRUE(context().save().ok());
    const qint64 childsRow = rowOf(QStringLiteral("Persons"), child);
    const struct {
        int type;
        const char *table;
        QString coreDataID;
    } refused[] = {
        {remove, "Persons", source->objectIDString()}, // a delete naming a source
        {remove, "Sources", source->objectIDString()}, // a table the device has not
        {update, "Persons", couple->objectIDString()}, // a family's address on a person's row
        {remove, "Families", QStringLiteral("x-coredata://nowhere/Family/p1")}, // no such object
        {update, "Persons", QString()},                                         // no row 9999 on the device
        {7, "Persons", anna->objectIDString()},                                 // no such kind of change
    };
    // Updates name row 9999, which an export of three persons does not have; the other kinds name
    // row 1. For those, the table, the address or the kind of change is what has to cause the
    // refusal.
    for (const auto &change : refused)
        device->logChange(change.type, QString::fromLatin1(change.table), change.type == update ? 9999 : 1,
                          change.coreDataID);
    device->logChange(remove, QStringLiteral("Persons"), childsRow, child->objectIDString()); // allowed

    std::unique_ptr<WayfarerDatabaseSync> sync = open();
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 7);
    // Refusal is decided on opening, before anything is applied, and each refused change has to
    // give a reason.
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sync->changes().at(index).status, WayfarerChange::Status::Refused);
        EXPECT_FALSE(sync->changes().at(index).remark.isEmpty());
    }
    EXPECT_EQ(sync->changes().at(6).status, WayfarerChange::Status::Ready);
    const qint64 persons = count(QStringLiteral("Person"));
    Result<WayfarerDatabaseSync::Report> report = sync->processChanges();
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->applied, 1);
    EXPECT_EQ(report->refused.size(), 6);
    // The source and the family were named by refused entries and must still exist.
    EXPECT_FALSE(source->isDeleted());
    EXPECT_FALSE(couple->isDeleted());
    EXPECT_EQ(anna->stringForKey(QStringLiteral("firstName")), QStringLiteral("Anna"));
    EXPECT_EQ(count(QStringLiteral("Person")), persons - 1) << "the child's delete is applied";
}

// A note row finds its owner by two columns together, the row id and the name of the owner's
// table, since a person and a family can have the same id.
TEST_F(WayfarerDatabaseSyncTest, NotesOfNewAndExistingOwnersComeBack)
{
    const qint64 annasRow = rowOf(QStringLiteral("Persons"), anna);
    const qint64 note = device->run(
        QStringLiteral(
            "INSERT INTO Notes (objectID, tableName, content) VALUES (?, 'Persons', 'Seen in Oslo');"),
        {annasRow});
    device->logChange(insert, QStringLiteral("Notes"), note);
    std::unique_ptr<WayfarerDatabaseSync> sync = open();
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 1);
    EXPECT_TRUE(sync->changes().first().objectDescription.contains(QStringLiteral("Seen in Oslo")));
    ASSERT_TRUE(sync->processChanges().ok());
    const QList<ManagedObject *> notes = anna->objectsForKey(QStringLiteral("notes"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first()->stringForKey(QStringLiteral("text")), QStringLiteral("Seen in Oslo"));
    // The new note's desktop address is written into its row, just as for new persons and events.
    EXPECT_EQ(notes.first()->objectIDString(),
              device->value(QStringLiteral("SELECT coreDataID FROM Notes WHERE id = ?;"), {note}).toString());
}

// Covers closing a sync without applying it, and files that cannot be used: one without content,
// one that is no database, one that does not exist, and a valid database lacking the change table.
TEST_F(WayfarerDatabaseSyncTest, UnreadableCopiesAreErrorsAndCancelRemovesTheCopy)
{
    device.reset();
    {
        // Opened, then closed without applying: the copy goes.
        std::unique_ptr<WayfarerDatabaseSync> sync = open();
        ASSERT_TRUE(sync);
        // An export nobody has edited has an empty log.
        EXPECT_TRUE(sync->changes().isEmpty());
        sync->close();
        EXPECT_FALSE(QFile::exists(path));
        // After close() there is nothing left to apply, and the call has to succeed without the
        // file.
        EXPECT_TRUE(sync->processChanges().ok());
    }
    const QString other = m_folder.filePath(QStringLiteral("other.db"));
    // "empty" and "no file" have the same bytes; the name decides whether a file is written at
    // all.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"empty", QByteArray()},
                 {"not a database", QByteArray("SQLite format 3") + QByteArray(4096, 'x')},
                 {"no file", QByteArray()}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // All cases share one path, so the file of the previous pass has to go, or "no file" would
        // find it.
        QFile::remove(other);
        if (std::string(testCase.name) != "no file")
            DeviceDatabase::write(testCase.bytes, other);
        EXPECT_FALSE(WayfarerDatabaseSync::open(context(), other).ok());
    }
    // A database without a change table.
    {
        // SQLite accepts a file of no bytes as a new database, so the table can be created in it.
        // The end of the block closes the connection before the sync tries the file.
        DeviceDatabase bare(DeviceDatabase::write({}, other));
        bare.run(QStringLiteral("CREATE TABLE Persons (id INTEGER PRIMARY KEY);"));
    }
    EXPECT_FALSE(WayfarerDatabaseSync::open(context(), other).ok());
}

// The error of the save has to come back from sync() with its message unchanged.
TEST_F(WayfarerDatabaseSyncTest, AFailedSaveStopsTheSync)
{
    const qint64 annasRow = rowOf(QStringLiteral("Persons"), anna);
    device->run(QStringLiteral("UPDATE Persons SET firstName = 'Ana' WHERE id = ?;"), {annasRow});
    device->logChange(update, QStringLiteral("Persons"), annasRow, anna->objectIDString());
    std::unique_ptr<WayfarerDatabaseSync> sync = open();
    ASSERT_TRUE(sync);
    // Stands in for the real save. The declared return type lets the Error convert to a
    // Result<void>.
    sync->setSaveFunction([]() -> Result<void> { return Error{QStringLiteral("disk full")}; });
    Result<WayfarerDatabaseSync::Report> report = sync->sync();
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), QStringLiteral("disk full"));
}

} // namespace
