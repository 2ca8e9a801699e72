/*
 * Tests the export of a document into the SQLite store of a handheld device, and the writer that
 * fills such a store. Several tests build a tree, export it and open the file either as an object
 * store, to compare objects, or as a plain database, to compare tables with the recorded keys and
 * counts. Others run the export in small parts, cancel it or let it run out of disk space, and
 * look at what stays loaded or is left in the temporary folder. The last one drives the writer
 * directly: an empty store is made and closed, rows are written part by part, and the file is read
 * after the finish.
 */
#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/Wayfarer2StoreWriter.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SqliteStore.h"
#include "tests/handheld/DeviceDatabase.h"
#include "tests/handheld/DeviceStoreEditor.h"
#include "tests/handheld/HandheldStoreFixture.h"
#include "tests/support/ProgramRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

class Wayfarer2DatabaseCreatorTest : public HandheldStoreFixture {
protected:
    // A failed fetch fails the test and gives an empty list, so callers check the size with ASSERT
    // before they use first().
    QList<ManagedObject *> all(ObjectContext &device, const QString &entity)
    {
        Result<QList<ManagedObject *>> fetched = device.executeFetchRequest(FetchRequest(entity));
        EXPECT_TRUE(fetched.ok()) << fetched.error().toStdString();
        return fetched ? *fetched : QList<ManagedObject *>();
    }
};

TEST_F(Wayfarer2DatabaseCreatorTest, AnEmptyDocumentGivesAnEmptyStoreWithTheDateFormats)
{
    DeviceStoreEditor device(exportToFile());
    for (const QString &entity :
         {QStringLiteral("Person"), QStringLiteral("Family"), QStringLiteral("Source"),
          QStringLiteral("MediaPicture"), QStringLiteral("DatabaseChange")})
        EXPECT_TRUE(all(device.device(), entity).isEmpty()) << entity.toStdString();
    QStringList formats;
    for (const QVariant &format : DateParser::dateFormats())
        formats.append(format.toMap().value(QStringLiteral("formatString")).toString());
    // Checked on its own, because a missing key would read as an empty list in the comparison
    // below.
    ASSERT_TRUE(device.device().store()->metadata().contains(QStringLiteral("dateFormats")));
    EXPECT_EQ(device.device().store()->metadata().value(QStringLiteral("dateFormats")).toStringList(),
              formats);
}

// The tree has one picture used twice, one video and a family without a woman, so that sharing,
// skipping and an empty to-one all show in one export.
TEST_F(Wayfarer2DatabaseCreatorTest, CopiesTheTreeWithAddressesPicturesOnceAndSkipsOtherMedia)
{
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    Person *carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    Family *family = this->family(carl, nullptr, {anna});
    ManagedObject *birth = anna->createNewPersonEvent();
    set(birth, QStringLiteral("date"), QStringLiteral("3 MAY 1990"));
    set(birth, QStringLiteral("place"), QStringLiteral("Bergen"));
    Result<ManagedObject *> coordinate = context().insertNewObject(QStringLiteral("Coordinate"));
    ASSERT_TRUE(coordinate.ok());
    set(*coordinate, QStringLiteral("latitudeDegrees"), QStringLiteral("60"));
    set(birth, QStringLiteral("coordinate"), KeyValueCoding::toVariant(*coordinate));
    dynamic_cast<NoteContainer *>(anna)->createNote();
    // One picture on the person and her birth; a 2000 by 1000 one grows no larger than 512.
    MediaPicture *picture = attachPicture(anna, pngOfSize(2000, 1000), QStringLiteral("Portrait"));
    // Adds a second relation to the same picture, not a second picture: the export must give one
    // MediaPicture and two MediaRelation objects.
    ASSERT_NE(dynamic_cast<MediaContainer *>(birth)->addMedia(picture), nullptr);
    // The video must leave nothing behind; a relation exported for it would raise the count of
    // MediaRelation from two to three.
    ASSERT_NE(anna->createNewMediaVideo(), nullptr);
    ASSERT_TRUE(context().save().ok());

    DeviceStoreEditor device(exportToFile());
    ASSERT_EQ(all(device.device(), QStringLiteral("Person")).size(), 2);
    // Objects of the two stores are matched by the desktop object's ID, which the exported copy
    // carries in objectIDinARBDatabase.
    ManagedObject *wyfAnna = device.copyOf(QStringLiteral("Person"), anna);
    ASSERT_TRUE(wyfAnna);
    EXPECT_EQ(wyfAnna->stringForKey(QStringLiteral("firstName")), QStringLiteral("Anna"));
    EXPECT_TRUE(wyfAnna->boolForKey(QStringLiteral("isFemale")));
    const QList<ManagedObject *> events = wyfAnna->objectsForKey(QStringLiteral("events"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first()->stringForKey(QStringLiteral("place")), QStringLiteral("Bergen"));
    const ManagedObject *wyfCoordinate = events.first()->objectForKey(QStringLiteral("coordinate"));
    ASSERT_TRUE(wyfCoordinate);
    EXPECT_EQ(wyfCoordinate->stringForKey(QStringLiteral("latitudeDegrees")), QStringLiteral("60"));
    EXPECT_EQ(wyfAnna->objectsForKey(QStringLiteral("notes")).size(), 1);
    // Notes and coordinates carry no desktop address.
    EXPECT_FALSE(device.device()
                     .model()
                     .entity(QStringLiteral("Note"))
                     ->property(QStringLiteral("objectIDinARBDatabase")));
    EXPECT_FALSE(device.device()
                     .model()
                     .entity(QStringLiteral("Coordinate"))
                     ->property(QStringLiteral("objectIDinARBDatabase")));

    const QList<ManagedObject *> pictures = all(device.device(), QStringLiteral("MediaPicture"));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures.first()->stringForKey(QStringLiteral("title")), QStringLiteral("Portrait"));
    EXPECT_EQ(all(device.device(), QStringLiteral("MediaRelation")).size(), 2);
    const ManagedObject *data = pictures.first()->objectForKey(QStringLiteral("data"));
    ASSERT_TRUE(data);
    // Both sizes keep the two-to-one shape: 2000 by 1000 divided by 15.625 is 128 by 64, and
    // divided by 3.90625 is 512 by 256.
    EXPECT_EQ(QImage::fromData(data->dataForKey(QStringLiteral("thumbnailData"))).size(), QSize(128, 64));
    EXPECT_EQ(QImage::fromData(data->dataForKey(QStringLiteral("data"))).size(), QSize(512, 256));

    const QList<ManagedObject *> families = all(device.device(), QStringLiteral("Family"));
    ASSERT_EQ(families.size(), 1);
    EXPECT_EQ(families.first()->stringForKey(QStringLiteral("objectIDinARBDatabase")),
              family->objectIDString());
    // Comparing pointers works because the device's context hands out one object for a row,
    // however it is reached.
    EXPECT_EQ(families.first()->objectForKey(QStringLiteral("man")),
              device.copyOf(QStringLiteral("Person"), carl));
    EXPECT_EQ(families.first()->objectForKey(QStringLiteral("woman")), nullptr);
    const QList<ManagedObject *> children = families.first()->objectsForKey(QStringLiteral("childRelations"));
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first()->objectForKey(QStringLiteral("child")), wyfAnna);
}

// Every object of every entity of the store in key order: its key, attributes, to-ones by key and
// to-many lists as keys.
QStringList storeListing(ObjectContext &device)
{
    // Primary keys are part of the text, so two stores give equal listings only if their objects
    // also got the same keys. The entity name comes first in a line, which lets a caller filter by
    // it.
    QStringList listing;
    for (const EntityDescription *entity : device.model().entities()) {
        // An abstract entity has no objects of its own; those of its concrete sub-entities are
        // listed under their own names.
        if (entity->isAbstract())
            continue;
        Result<QList<ManagedObject *>> objects = device.executeFetchRequest(FetchRequest(entity->name()));
        EXPECT_TRUE(objects.ok()) << objects.error().toStdString();
        for (const ManagedObject *object : objects ? *objects : QList<ManagedObject *>()) {
            // A fetch for an entity also returns objects of its sub-entities. Without this check
            // such an object would appear once for itself and again for each concrete parent.
            if (object->entity() != entity)
                continue; // listed under its own entity
            QStringList values{entity->name(), QString::number(object->primaryKey())};
            for (const PropertyDescription *property : entity->properties()) {
                QString value;
                if (property->isAttribute()) {
                    const QVariant v = object->valueForKey(property->name());
                    // Hex keeps every byte of binary data comparable, whereas toString would read
                    // it as UTF-8 and could turn different bytes into the same text.
                    value = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                : v.toString();
                } else if (static_cast<const RelationshipDescription *>(property)->isToMany()) {
                    QStringList keys;
                    // The keys stay in the order the relationship returns them, so a different
                    // order of members also makes the listings differ.
                    for (const ManagedObject *member : object->objectsForKey(property->name()))
                        keys.append(QString::number(member->primaryKey()));
                    value = keys.join(u',');
                } else if (const ManagedObject *target = object->objectForKey(property->name())) {
                    value = QString::number(target->primaryKey());
                }
                // An empty to-one is written as the name with nothing after the equals sign, so a
                // lost link shows up as a difference.
                values.append(property->name() + u'=' + value);
            }
            listing.append(values.join(u' '));
        }
    }
    return listing;
}

// Exports the same saved document twice, with one object per part and with a part larger than the
// whole tree, and compares the two stores line by line. It also checks that the export leaves the
// loaded state of the document's objects as it was.
TEST_F(Wayfarer2DatabaseCreatorTest, AnExportInSmallPartsWritesTheSameStoreAsInOne)
{
    // Objects of later parts point back at earlier ones: a picture shown by the first and the last
    // person and by a family event, citations of one source, partners and children across parts.
    Source *source = ContextOperations::createNewSource(context());
    set(source, QStringLiteral("title"), QStringLiteral("Parish register"));
    dynamic_cast<NoteContainer *>(source)->createNote();
    QList<Person *> persons;
    // Odd numbers are female: P0, P2, P4 and P6 are men, which fits their places as first partners
    // in the families below.
    for (int i = 0; i < 7; ++i)
        persons.append(person(QStringLiteral("P%1").arg(i), QStringLiteral("Lund"), i % 2 == 1));
    const QByteArray png = pngOfSize(300, 200);
    MediaPicture *portrait = attachPicture(persons.first(), png, QStringLiteral("Portrait"));
    ASSERT_NE(dynamic_cast<MediaContainer *>(persons.last())->addMedia(portrait), nullptr);
    attachPicture(source, pngOfSize(40, 80, Qt::darkRed), QStringLiteral("Page"));
    // ASSERT_TRUE returns from the lambda only, so a failed insert marks the test as failed while
    // the caller goes on.
    const auto cite = [&](ManagedObject *container) {
        Result<ManagedObject *> citation = context().insertNewObject(QStringLiteral("SourceRelation"));
        ASSERT_TRUE(citation.ok());
        set(*citation, QStringLiteral("source"), KeyValueCoding::toVariant(source));
        set(*citation, QStringLiteral("sourceContainer"), KeyValueCoding::toVariant(container));
    };
    for (Person *each : persons) {
        // The day is the key modulo 28 plus 1, so it stays within 1 to 28 and is valid in May: key
        // 30 gives 30 % 28 + 1 = 3, that is 3 MAY 1900.
        ManagedObject *birth = each->createNewPersonEvent();
        set(birth, QStringLiteral("date"), QStringLiteral("%1 MAY 1900").arg(each->primaryKey() % 28 + 1));
        Result<ManagedObject *> coordinate = context().insertNewObject(QStringLiteral("Coordinate"));
        ASSERT_TRUE(coordinate.ok());
        set(*coordinate, QStringLiteral("latitudeDegrees"), QString::number(each->primaryKey()));
        set(birth, QStringLiteral("coordinate"), KeyValueCoding::toVariant(*coordinate));
        cite(birth);
        cite(each);
        dynamic_cast<NoteContainer *>(birth)->createNote();
    }
    // P4 is a child here and a partner in the next family, and P6 likewise in the third, so links
    // run between persons that small parts keep apart.
    Family *first = family(persons[0], persons[1], {persons[4], persons[6]});
    Family *second = family(persons[4], persons[5], {persons[2]});
    family(persons[6], nullptr, {persons[3]});
    ManagedObject *wedding = second->createNewFamilyEvent();
    ASSERT_NE(dynamic_cast<MediaContainer *>(wedding)->addMedia(portrait), nullptr);
    cite(first);
    dynamic_cast<NoteContainer *>(first)->createNote();
    ASSERT_TRUE(context().save().ok());
    // What the document had loaded stays loaded; what the export read it lets go again.
    context().refreshAllRegisteredObjects();
    // Reading the name loads this person again after the refresh has turned the objects into
    // faults. persons[2] is deliberately not touched: the checks in the loop need one loaded and
    // one unloaded person.
    ASSERT_EQ(persons[3]->firstName(), QStringLiteral("P3"));

    QStringList listings[2];
    QVariant formats[2];
    int index = 0;
    // A part of 1 separates the objects as far as possible; 1000 is well above the 62 objects of
    // this tree, so everything falls into one part.
    for (const qsizetype perPart : {qsizetype(1), qsizetype(1000)}) {
        Wayfarer2DatabaseCreator creator(context());
        creator.setObjectsPerPart(perPart);
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
        ASSERT_TRUE(bytes.ok()) << bytes.error().toStdString();
        // The part size in the name gives each run its own file, so the second store is not
        // written over the first.
        const QString path = m_folder.filePath(QStringLiteral("parts-%1.sqlite").arg(perPart));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size());
        // QFile buffers what it writes. Without the close, the store opened by path below could
        // still lack its last bytes.
        file.close();
        DeviceStoreEditor device(path);
        listings[index] = storeListing(device.device());
        formats[index++] = device.device().store()->metadata().value(QStringLiteral("dateFormats"));
        // Checked after each run, so neither part size may unload what the document was using or
        // leave loaded what only the export read.
        EXPECT_FALSE(persons[3]->isFault());
        EXPECT_TRUE(persons[2]->isFault()) << "read by the export and let go";
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(formats[0], formats[1]);
    // 7 persons, 7 births, 3 families, 1 wedding, 4 child links, 2 pictures (once each) with their
    // data, 4 picture links, 15 citations, 9 notes, 7 coordinates, 1 source.
    EXPECT_EQ(listings[0].size(), 7 + 7 + 3 + 1 + 4 + 2 + 2 + 4 + 15 + 9 + 7 + 1);
    // The space after the name keeps out entities whose longer names merely begin with
    // MediaPicture.
    EXPECT_EQ(listings[0].filter(QRegularExpression(QStringLiteral("^MediaPicture "))).size(), 2);
}

// A version without a dot, such as 3, counts as minor 0. The numbers are read from the creator
// after the export, since it is the export call that receives the version.
TEST_F(Wayfarer2DatabaseCreatorTest, TheVersionIsReadAsMajorAndMinor)
{
    struct Case {
        const char *version;
        int major, minor;
    } cases[] = {{"0.2", 0, 2}, {"0.3", 0, 3}, {"1.0", 1, 0}, {"2.1", 2, 1}, {"3", 3, 0}};
    for (const Case &c : cases) {
        Wayfarer2DatabaseCreator creator(context());
        ASSERT_TRUE(creator.generateSQLiteDatabaseForWayfarerVersion(QString::fromLatin1(c.version)).ok());
        EXPECT_EQ(creator.wayfarerVersionMajor(), c.major) << c.version;
        EXPECT_EQ(creator.wayfarerVersionMinor(), c.minor) << c.version;
    }
}

// The folder of temporary files (QDir::tempPath) is another for as long as it lives.
class TemporaryFolder final {
public:
    // The old value is taken in the initializer list, before the body overwrites it. The folder is
    // created first, so that temporary files can be made in it at once.
    explicit TemporaryFolder(const QString &path)
        : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_previous(qgetenv("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolder()
    {
        // qgetenv returns an empty array both for an unset and for an empty variable; m_had tells
        // them apart, so a variable that was unset is removed again and not left empty.
        if (m_had)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    // A copy would restore the variable a second time, perhaps after another folder had been set.
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

QStringList leftIn(const QString &folder)
{
    // Hidden and System make dot files and special files count as left over too. A folder that
    // does not exist also gives an empty list, so it must exist for the result to mean anything.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Looks at the exported file first as tables and then as an object store, so that the recorded
// keys and counts are proved by reading them and by inserting one more person.
TEST_F(Wayfarer2DatabaseCreatorTest, TheStoreFileIsWholeWithTheKeysAndCountsOfItsRows)
{
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    Person *carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    family(carl, anna, {person(QStringLiteral("Dora"), QStringLiteral("Berg"), true)});
    ManagedObject *birth = anna->createNewPersonEvent();
    Result<ManagedObject *> coordinate = context().insertNewObject(QStringLiteral("Coordinate"));
    ASSERT_TRUE(coordinate.ok());
    set(birth, QStringLiteral("coordinate"), KeyValueCoding::toVariant(*coordinate));
    dynamic_cast<NoteContainer *>(carl)->createNote();
    attachPicture(anna, pngOfSize(64, 48), QStringLiteral("Portrait"));
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();

    {
        // The block closes this connection before the store is opened for editing below.
        DeviceDatabase file(path);
        EXPECT_EQ(file.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // WAL mode is recorded in the database file itself, so a new connection reports it without
        // setting it.
        EXPECT_EQ(file.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // What the store records of each entity is what its table holds: a reader counts by it, and
        // the device's next object takes the key after the highest.
        const std::shared_ptr<const ObjectModel> model = Wayfarer2Store::model();
        ASSERT_TRUE(model);
        int tablesWithRows = 0;
        for (const EntityDescription *entity : model->entities()) {
            // Sub-entities share the table of their root entity and are told apart there by Z_ENT.
            const EntityDescription *root = model->rootEntities()[size_t(entity->rootIndex())];
            const QString table = u'Z' + root->name().toUpper();
            // max over an empty table is null; coalesce turns it into 0, which the check below
            // takes to mean a table without rows.
            const qint64 highest =
                file.value(QStringLiteral("SELECT coalesce(max(Z_PK), 0) FROM %1").arg(table)).toLongLong();
            if (highest == 0)
                continue;
            const qint64 rows =
                file.value(QStringLiteral("SELECT count(*) FROM %1 WHERE Z_ENT = ?").arg(table),
                           {entity->number()})
                    .toLongLong();
            // Z_COUNT is for the one entity, but Z_MAXPK is the highest key of the whole shared
            // table. An entity without rows of its own still needs its record, with a count of 0,
            // if its table holds any row.
            const QList<QVariantList> recorded =
                file.rows(QStringLiteral("SELECT Z_COUNT, Z_MAXPK FROM ARB_ENTITYCOUNTS WHERE Z_ENT = ?"),
                          {entity->number()});
            ASSERT_EQ(recorded.size(), 1) << entity->name().toStdString();
            EXPECT_EQ(recorded.first().at(0).toLongLong(), rows) << entity->name().toStdString();
            EXPECT_EQ(recorded.first().at(1).toLongLong(), highest) << entity->name().toStdString();
            // The next free key belongs to the table, so it is compared once, at the root, and
            // tablesWithRows counts tables and not entities.
            if (entity == root) {
                ++tablesWithRows;
                EXPECT_EQ(file.value(QStringLiteral("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_ENT = ?"),
                                     {entity->number()})
                              .toLongLong(),
                          highest)
                    << entity->name().toStdString();
            }
        }
        EXPECT_EQ(tablesWithRows, 4) << "objects, coordinates, notes and picture data";
    }

    DeviceStoreEditor device(path);
    Result<qint64> persons = device.device().countForFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(persons.ok());
    EXPECT_EQ(*persons, 3);
    // Read before the insert, over the whole table: the new person must follow the highest key of
    // any object in it, not the highest key of a person.
    const qint64 highest =
        DeviceDatabase(path).value(QStringLiteral("SELECT max(Z_PK) FROM ZBASEOBJECT")).toLongLong();
    ManagedObject *added =
        device.insert(QStringLiteral("Person"), {{QStringLiteral("firstName"), QStringLiteral("Eva")}});
    // The key and the new count are compared after the save, when the person has its row in the
    // file.
    device.save();
    EXPECT_EQ(added->primaryKey(), highest + 1);
    persons = device.device().countForFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(persons.ok());
    EXPECT_EQ(*persons, 4);
}

// Cancels from within the progress callback and expects the localized message as the error, with
// no bytes and an empty temporary folder.
TEST_F(Wayfarer2DatabaseCreatorTest, ACancelledExportReturnsNothingAndLeavesNoFile)
{
    // Progress is heard after 2,000 persons, two parts in: the writer has rows by then.
    for (int index = 0; index < 2500; ++index)
        person(QStringLiteral("P%1").arg(index));
    ASSERT_TRUE(context().save().ok());
    const QString temporary = m_folder.filePath(QStringLiteral("temporary"));
    // Set before the export starts, so that its temporary files land in a folder that holds
    // nothing else and can be listed afterwards.
    const TemporaryFolder folder(temporary);
    CancellingProgress progress;
    Wayfarer2DatabaseCreator creator(context());
    Result<QByteArray> bytes =
        creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"), &progress);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), localizedString(QStringLiteral("_WayfarerDatabaseCreator_Cancelled")));
    EXPECT_EQ(leftIn(temporary), QStringList()) << "the private copy of the tree is removed";
}

TEST_F(Wayfarer2DatabaseCreatorTest, AWriteThatFailsIsReportedAndLeavesNoFile)
{
    // A file system of 1 MiB (in the test's own mount namespace) takes the empty store but not
    // three pictures of noise, whose 512-point copies stay as large as PNG.
    const QString small = m_folder.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    // Mounting needs rights that not every machine grants, so a refusal skips the test instead of
    // failing it.
    if (!runProgram(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=1m"), QStringLiteral("tmpfs"), small})
             .succeeded())
        GTEST_SKIP() << "no file system of its own can be mounted here";
    // A fixed seed gives the same noise, and so the same picture sizes, in each run.
    QRandomGenerator random(7);
    for (int index = 0; index < 3; ++index) {
        // 512 is the largest side the export keeps, so the pictures are not scaled down. Each has
        // 512 * 512 * 3 = 786,432 bytes of random colour that PNG can hardly compress; three make
        // 2,359,296 bytes against the 1,048,576 of the file system.
        QImage noise(512, 512, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            // RGB32 uses four bytes for a pixel, so a line can be filled as 32-bit values; the top
            // byte stays ff and the lower 24 bits are random.
            auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "PNG"));
        attachPicture(person(QStringLiteral("P%1").arg(index)), png, QStringLiteral("Noise"));
    }
    ASSERT_TRUE(context().save().ok());
    // Declared outside the block to outlive it, and started as a success, so the check below
    // passes only if the export itself returned an error.
    Result<QByteArray> bytes = QByteArray();
    {
        // The block ends before the file system is unmounted, so the temporary folder is the usual
        // one again by then.
        const TemporaryFolder folder(small);
        Wayfarer2DatabaseCreator creator(context());
        bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
    }
    // Must be read before the unmount: afterwards the path shows the empty folder beneath, and the
    // check would pass whatever was left.
    const QStringList left = leftIn(small);
    // A file system with an open file on it is busy and cannot be unmounted, so success here also
    // shows that the failed export closed its files.
    EXPECT_TRUE(runProgram(QStringLiteral("umount"), {small}).succeeded());
    EXPECT_FALSE(bytes.ok()) << "a full file system fails the export";
    EXPECT_EQ(left, QStringList()) << "the half-written store is removed";
}

TEST_F(Wayfarer2DatabaseCreatorTest, TheWriterRefusesWhatTheStoreCouldNotHold)
{
    const std::shared_ptr<const ObjectModel> model = Wayfarer2Store::model();
    ASSERT_TRUE(model);
    const QString path = m_folder.filePath(QStringLiteral("written.sqlite"));
    // Entity numbers start at 1 and the statements are stored at number - 1, the order in which
    // the writer is given them.
    std::vector<QString> insertSql(model->entities().size());
    std::vector<qint64> keys;
    {
        // The store is created empty through a context, which also supplies the insert statements
        // and the key marks. The block closes it before the writer opens the same file.
        ObjectContext made(model);
        ASSERT_TRUE(made.openStore(path).ok());
        ASSERT_TRUE(made.save().ok());
        const auto *sqlite = dynamic_cast<const SqliteStore *>(made.store());
        ASSERT_TRUE(sqlite);
        for (const EntityDescription *entity : model->entities())
            insertSql[size_t(entity->number() - 1)] = sqlite->insertSql(entity);
        keys = made.primaryKeyMarks();
    }
    Wayfarer2StoreWriter writer(path, model, insertSql, keys);
    Result<Wayfarer2StoreWriter::Row> person = writer.insert(QStringLiteral("Person"));
    Result<Wayfarer2StoreWriter::Row> event = writer.insert(QStringLiteral("PersonEvent"));
    ASSERT_TRUE(person.ok() && event.ok());
    ASSERT_TRUE(writer.setValue(*person, QStringLiteral("firstName"), QStringLiteral("Anna")).ok());
    ASSERT_TRUE(writer.setToOne(*event, QStringLiteral("person"), *person).ok());
    // Ends the part with the person and the event. From here on they can be named only as earlier
    // rows, by entity and key, and their own values can no longer be set.
    ASSERT_TRUE(writer.finishPart().ok());

    Result<Wayfarer2StoreWriter::Row> coordinate = writer.insert(QStringLiteral("Coordinate"));
    Result<Wayfarer2StoreWriter::Row> note = writer.insert(QStringLiteral("Note"));
    ASSERT_TRUE(coordinate.ok() && note.ok());
    const Wayfarer2StoreWriter::Row earlierPerson = writer.earlierRow(person->entity, person->key);
    const Wayfarer2StoreWriter::Row earlierEvent = writer.earlierRow(event->entity, event->key);
    // The calls run while the array is being initialized, in the order written, so all six
    // refusals have happened before the first check. The insert is turned into a result without a
    // value to fit the others.
    struct Case {
        const char *what;
        Result<void> result;
    } refused[] = {
        {"an abstract entity", writer.insert(QStringLiteral("Event")) ? success() : Error{QString()}},
        {"a row of an earlier part",
         writer.setValue(earlierPerson, QStringLiteral("lastName"), QStringLiteral("Berg"))},
        {"an unknown attribute", writer.setValue(*note, QStringLiteral("colour"), 1)},
        {"a to-many", writer.setToOne(earlierPerson, QStringLiteral("events"), *note)},
        {"a target of another entity", writer.setToOne(*note, QStringLiteral("object"), *coordinate)},
        // Its inverse on the event would go unwritten.
        {"a one-to-one into an earlier part",
         writer.setToOne(*coordinate, QStringLiteral("object"), earlierEvent)},
    };
    for (const Case &c : refused)
        EXPECT_FALSE(c.result.ok()) << c.what;
    // What may point back: a to-one whose inverse is a to-many.
    ASSERT_TRUE(writer.setToOne(*note, QStringLiteral("object"), earlierPerson).ok());
    // Finishing must still succeed after the refusals: a refused call may not spoil the rows
    // already accepted.
    ASSERT_TRUE(writer.finish().ok());

    DeviceStoreEditor device(path);
    const QList<ManagedObject *> persons = all(device.device(), QStringLiteral("Person"));
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(persons.first()->stringForKey(QStringLiteral("firstName")), QStringLiteral("Anna"));
    // This link was made while both rows were in the same part; the note checked next was linked
    // from a later part, and both must be found from the person's side.
    EXPECT_EQ(persons.first()->objectsForKey(QStringLiteral("events")).size(), 1);
    EXPECT_EQ(persons.first()->objectsForKey(QStringLiteral("notes")).size(), 1);
    const QList<ManagedObject *> coordinates = all(device.device(), QStringLiteral("Coordinate"));
    ASSERT_EQ(coordinates.size(), 1);
    // The coordinate itself was accepted and is stored, but the refused link to the event must
    // have left no trace in its row.
    EXPECT_EQ(coordinates.first()->objectForKey(QStringLiteral("object")), nullptr);
}

} // namespace
