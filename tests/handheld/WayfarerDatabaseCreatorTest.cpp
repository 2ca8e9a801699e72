/*
 * Exports desktop objects with WayfarerDatabaseCreator and reads the resulting SQLite file back
 * with plain queries. The exporter returns the database as bytes; the fixture writes them to a
 * file that a DeviceDatabase then opens. Together the tests fix the format the device relies on:
 * the schema, row ids that serve as references between tables, the desktop address kept in each
 * exported row, and the versions that receive pictures. The last test cancels an export and checks
 * that nothing is left behind.
 */
#include "handheld/WayfarerDatabaseCreator.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/handheld/DeviceDatabase.h"
#include "tests/handheld/HandheldStoreFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>

namespace {

// Turns an export into a file path and attaches notes; the objects themselves come from the shared
// fixture.
class WayfarerDatabaseCreatorTest : public HandheldStoreFixture {
protected:
    // Exports the current context for the given device version and returns the path of the written
    // file. If the export fails, the failure is recorded and an empty file is written instead. The
    // file name is the same on every call, so a DeviceDatabase from an earlier call should be gone
    // before the next one.
    QString exportGen1(const QString &version = QStringLiteral("1.0"))
    {
        WayfarerDatabaseCreator creator(context());
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(version);
        EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
        return DeviceDatabase::write(bytes ? *bytes : QByteArray(),
                                     m_folder.filePath(QStringLiteral("device.db")));
    }
    // Works for persons, families and events alike. The owner must be a NoteContainer, since the
    // result of the cast is used directly.
    Note *noteOn(ManagedObject *owner, const QString &text)
    {
        Note *note = dynamic_cast<NoteContainer *>(owner)->createNote();
        note->setText(text);
        return note;
    }
};

// Compares the names of all tables and indexes, and the exact definition of Persons, with what the
// device expects. A table or index added to or dropped from the exporter fails here.
TEST_F(WayfarerDatabaseCreatorTest, TheSchemaIsTheDevicesWithAnEmptyChangeTable)
{
    DeviceDatabase device(exportGen1());
    QStringList objects;
    // Names beginning with "sqlite_" belong to SQLite itself and are left out. Sorting by name
    // mixes tables and indexes, hence the order of the expected list.
    for (const QVariantList &row : device.rows(QStringLiteral(
             "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name;")))
        objects.append(row.at(0).toString() + u' ' + row.at(1).toString());
    EXPECT_EQ(objects, (QStringList{
                           QStringLiteral("table Changes"),
                           QStringLiteral("table ChildsInFamily"),
                           QStringLiteral("table Families"),
                           QStringLiteral("table FamilyEvents"),
                           QStringLiteral("index IndexChildsInFamily_FamilyID"),
                           QStringLiteral("index IndexFamilyEvents_FamilyID"),
                           QStringLiteral("index IndexMedia_ObjectIDTableName"),
                           QStringLiteral("index IndexNotes_ObjectIDTableName"),
                           QStringLiteral("index IndexPersonEvents_PersonID"),
                           QStringLiteral("index IndexPersons_firstName"),
                           QStringLiteral("index IndexPersons_lastName"),
                           QStringLiteral("table Media"),
                           QStringLiteral("table Notes"),
                           QStringLiteral("table PersonEvents"),
                           QStringLiteral("table Persons"),
                       }));
    // SQLite keeps the text of the CREATE statement, so even the missing space after "coreDataID
    // TEXT," is part of the comparison.
    EXPECT_EQ(
        device.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Persons';")).toString(),
        QStringLiteral("CREATE TABLE Persons (id INTEGER PRIMARY KEY, coreDataID TEXT,firstName TEXT, "
                       "lastName TEXT, nameMiddle TEXT, namePrefix TEXT, nameSuffix TEXT, isFemale BOOL)"));
    EXPECT_EQ(device.value(QStringLiteral("SELECT count(*) FROM Changes;")).toLongLong(), 0);
}

// Row ids are positions counted from 0, and the other tables refer to persons and families by
// them. The names contain quotes and SQL text, which must arrive in the rows as ordinary
// characters.
TEST_F(WayfarerDatabaseCreatorTest, RowsReferToEachOtherByPositionAndCarryTheirAddresses)
{
    // Sorted by full name in either name order: Anna D'Arcy (0), Bert E'); DROP TABLE Persons; -- (1),
    // Carl Fjord (2).
    Person *carl = person(QStringLiteral("Carl"), QStringLiteral("Fjord"));
    // Created after Carl but sorted before him, so ids given in order of creation would show up as
    // wrong.
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("D'Arcy"), true);
    Person *bert = person(QStringLiteral("Bert"), QStringLiteral("E'); DROP TABLE Persons; --"));
    ManagedObject *birth = anna->createNewPersonEvent();
    set(birth, QStringLiteral("type"), 5);
    set(birth, QStringLiteral("date"), QStringLiteral("3 MAY 1990"));
    set(birth, QStringLiteral("place"), QStringLiteral("Côte d'Azur"));
    set(birth, QStringLiteral("userDescription"), QStringLiteral("at home"));
    // Expected as man 2, woman -1 and children 0 and 1. The couple below becomes man 1 and woman
    // 0.
    Family *withoutWoman = family(carl, nullptr, {anna, bert});
    Family *couple = family(bert, anna);
    ManagedObject *marriage = couple->createNewFamilyEvent();
    set(marriage, QStringLiteral("type"), 0);
    set(marriage, QStringLiteral("place"), QStringLiteral("Bergen"));
    Note *annasNote = noteOn(anna, QStringLiteral("Anna's note"));
    Note *familyNote = noteOn(couple, QStringLiteral("Their note"));
    noteOn(birth, QStringLiteral("A note of an event stays on the desktop"));
    ASSERT_TRUE(context().save().ok());

    DeviceDatabase device(exportGen1());
    const QList<QVariantList> persons = device.rows(QStringLiteral(
        "SELECT id, firstName, lastName, nameMiddle, isFemale, coreDataID FROM Persons ORDER BY id;"));
    ASSERT_EQ(persons.size(), 3);
    // A middle name that was never set is written as an empty string, and isFemale as 1.
    EXPECT_EQ(persons.at(0), (QVariantList{qint64(0), QStringLiteral("Anna"), QStringLiteral("D'Arcy"),
                                           QStringLiteral(""), qint64(1), anna->objectIDString()}));
    EXPECT_EQ(persons.at(1).at(2), QStringLiteral("E'); DROP TABLE Persons; --"));
    EXPECT_EQ(persons.at(2).at(5), carl->objectIDString());

    // The event refers to Anna by her row id 0, and the desktop's userDescription goes into the
    // column "description".
    EXPECT_EQ(device.rows(QStringLiteral(
                  "SELECT personID, type, date, place, description, coreDataID FROM PersonEvents;")),
              (QList<QVariantList>{{qint64(0), qint64(5), QStringLiteral("3 MAY 1990"),
                                    QStringLiteral("Côte d'Azur"), QStringLiteral("at home"),
                                    birth->objectIDString()}}));

    const QList<QVariantList> families =
        device.rows(QStringLiteral("SELECT id, manID, womanID, coreDataID FROM Families ORDER BY id;"));
    ASSERT_EQ(families.size(), 2);
    // The order of the two families is not assumed. The one without a woman is found by its
    // address: if it is in row 0, lone is 0 and the couple is 1 - lone = 1. These numbers serve
    // both as list positions and as ids, which works because ids count up from 0.
    const qint64 lone = families.at(0).at(3) == withoutWoman->objectIDString() ? 0 : 1;
    EXPECT_EQ(families.at(lone).mid(1, 2), (QVariantList{qint64(2), qint64(-1)})) << "no woman: -1";
    EXPECT_EQ(families.at(1 - lone).mid(1, 2), (QVariantList{qint64(1), qint64(0)}));
    EXPECT_EQ(
        device.rows(QStringLiteral("SELECT childID FROM ChildsInFamily WHERE familyID = ? ORDER BY childID;"),
                    {lone}),
        (QList<QVariantList>{{qint64(0)}, {qint64(1)}}));
    // The marriage belongs to the couple, so it carries the couple's row id.
    EXPECT_EQ(
        device.rows(QStringLiteral("SELECT familyID, type, place, coreDataID FROM FamilyEvents;")),
        (QList<QVariantList>{{1 - lone, qint64(0), QStringLiteral("Bergen"), marriage->objectIDString()}}));

    // A person's note names "Persons", a family's "Families"; an event's is not written.
    EXPECT_EQ(device.rows(QStringLiteral(
                  "SELECT objectID, tableName, content, coreDataID FROM Notes ORDER BY tableName;")),
              (QList<QVariantList>{{1 - lone, QStringLiteral("Families"), QStringLiteral("Their note"),
                                    familyNote->objectIDString()},
                                   {qint64(0), QStringLiteral("Persons"), QStringLiteral("Anna's note"),
                                    annasNote->objectIDString()}}));
}

// One picture is shared by two persons and a family, one belongs to the family alone and one to
// Bert alone. Only links to persons are exported, which gives three rows: the shared picture for
// Anna, the same for Bert, and Bert's tall one.
TEST_F(WayfarerDatabaseCreatorTest, PicturesGoFromVersionZeroThreeAs384PixelJpegsOfPersonsOnly)
{
    Person *anna = person(QStringLiteral("Anna"));
    Person *bert = person(QStringLiteral("Bert"));
    Family *couple = family(bert, anna);
    // Small pictures grow: 100 by 50 becomes 384 by 192.
    MediaPicture *shared = attachPicture(anna, pngOfSize(100, 50), QStringLiteral("Both"));
    ASSERT_NE(dynamic_cast<MediaContainer *>(bert)->addMedia(shared), nullptr);
    ASSERT_NE(dynamic_cast<MediaContainer *>(couple)->addMedia(shared), nullptr);
    attachPicture(couple, pngOfSize(800, 600), QStringLiteral("The family's only"));
    MediaPicture *tall = attachPicture(bert, pngOfSize(1000, 2000), QStringLiteral("Tall"));
    ASSERT_TRUE(context().save().ok());

    // "0.2" is just below the first version with pictures and "0.3" is that version. "2" checks
    // that a version without a minor part is understood as well.
    const struct {
        const char *version;
        int rows;
    } cases[] = {{"0.2", 0}, {"0.3", 3}, {"1.0", 3}, {"2", 3}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.version);
        DeviceDatabase device(exportGen1(QString::fromLatin1(testCase.version)));
        const QList<QVariantList> media = device.rows(
            QStringLiteral("SELECT coreDataID, objectID, tableName, data FROM Media ORDER BY id;"));
        ASSERT_EQ(media.size(), testCase.rows);
        // The public question and the export itself must agree on which versions get pictures.
        EXPECT_EQ(WayfarerDatabaseCreator::takesPictures(QString::fromLatin1(testCase.version)),
                  testCase.rows > 0);
        for (const QVariantList &row : media) {
            EXPECT_EQ(row.at(2), QStringLiteral("Persons"));
            const QImage image = QImage::fromData(row.at(3).toByteArray(), "JPEG");
            ASSERT_FALSE(image.isNull());
            // The longer side becomes 384 and the other follows in proportion: 1000 by 2000 turns
            // into 192 by 384.
            EXPECT_EQ(std::max(image.width(), image.height()), 384);
            if (row.at(0) == tall->objectIDString())
                EXPECT_EQ(image.size(), QSize(192, 384));
            else
                EXPECT_EQ(image.size(), QSize(384, 192));
        }
        if (testCase.rows > 0) {
            // Collects the owners of the shared picture in row order: Anna is person 0 and Bert is
            // person 1.
            QList<qint64> sharedOwners;
            for (const QVariantList &row : media)
                if (row.at(0) == shared->objectIDString())
                    sharedOwners.append(row.at(1).toLongLong());
            EXPECT_EQ(sharedOwners, (QList<qint64>{0, 1})) << "one row per person, none for the family";
        }
    }
}

// Cancelling must come back as an error rather than as empty or partial bytes, and the working
// files must be gone afterwards.
TEST_F(WayfarerDatabaseCreatorTest, ACancelledExportReturnsNothingAndLeavesNoFile)
{
    for (int index = 0; index < 2500; ++index)
        person(QStringLiteral("P%1").arg(index));
    ASSERT_TRUE(context().save().ok());
    CancellingProgress progress;
    WayfarerDatabaseCreator creator(context());
    Result<QByteArray> bytes =
        creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("1.0"), &progress);
    ASSERT_FALSE(bytes.ok());
    // The search covers the whole temporary directory, so a file of this name left there by
    // anything else also fails the test.
    QDirIterator files(QDir::tempPath(), {QStringLiteral("WayfarerDB.sql")}, QDir::Files,
                       QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << "the private copy of the tree is removed";
}

} // namespace
