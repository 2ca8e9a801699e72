/*
 * Checks how edits made in a device's store file come back into the desktop's object context. Each
 * sync test builds desktop objects, saves them, exports them to a file and edits that file through
 * a DeviceStoreEditor, which also logs the changes. Wayfarer2DatabaseSync then opens the file,
 * lists the logged changes with a status, and applies them on sync(). The desktop pointers taken
 * before the export stay in use, so the checks look at the very objects the sync had to find
 * again. The editor lives in an inner block or helper, so it is gone before the sync opens the
 * file.
 */
#include "handheld/Wayfarer2DatabaseSync.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/handheld/DeviceStoreEditor.h"
#include "tests/handheld/HandheldStoreFixture.h"

#include <QFile>

namespace {

// The kinds of change as the numbers stored in the log. A test below logs 7 as a number that
// belongs to no kind.
constexpr int update = 0, insertion = 1, deletion = 2;

// Adds opening, syncing and person lookups to the shared fixture. The helpers report failures
// without stopping the test, so callers still have to check what they get back.
class Wayfarer2DatabaseSyncTest : public HandheldStoreFixture {
protected:
    // A failed open marks the test as failed but returns null, since EXPECT does not leave the
    // function. Callers therefore assert the pointer before using it.
    std::unique_ptr<Wayfarer2DatabaseSync> openSync(const QString &path)
    {
        Result<std::unique_ptr<Wayfarer2DatabaseSync>> sync = Wayfarer2DatabaseSync::open(context(), path);
        EXPECT_TRUE(sync.ok()) << sync.error().toStdString();
        // Moves the sync out of the result, so the caller owns it and decides how long it lives.
        return sync ? std::move(*sync) : nullptr;
    }
    // Opens and applies in one go, for tests that do not look at the list of changes first. If
    // either step fails, the failure is recorded and an empty report comes back, so the caller's
    // checks can still run.
    Wayfarer2DatabaseSync::Report runSync(const QString &path)
    {
        std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
        if (!sync)
            return {};
        Result<Wayfarer2DatabaseSync::Report> report = sync->sync();
        EXPECT_TRUE(report.ok()) << report.error().toStdString();
        return report ? *report : Wayfarer2DatabaseSync::Report{};
    }
    // Fetches afresh from the context on each call, so persons created or removed by a sync are
    // reflected. The static cast relies on the entity "Person" being represented by the class
    // Person. A failed fetch gives an empty list and does not fail the test by itself.
    QList<Person *> persons()
    {
        QList<Person *> list;
        if (Result<QList<ManagedObject *>> all =
                context().executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            for (ManagedObject *object : *all)
                list.append(static_cast<Person *>(object));
        return list;
    }
    // The device renames the person and logs it.
    void renameOnDevice(const QString &path, Person *person, const QString &firstName)
    {
        DeviceStoreEditor device(path);
        // The editor finds the device's own copy of the desktop person; changing that copy leaves
        // the desktop object untouched until a sync.
        ManagedObject *copy = device.copyOf(QStringLiteral("Person"), person);
        set(copy, QStringLiteral("firstName"), firstName);
        device.log(update, QStringLiteral("Person"), copy);
        device.save();
    }
    // Returns the first match, or null if nobody has the name. The fetch asks for no sort order,
    // so the name should be unique within the test.
    Person *personNamed(const QString &firstName)
    {
        for (Person *p : persons())
            if (p->stringForKey(QStringLiteral("firstName")) == firstName)
                return p;
        return nullptr;
    }
};

// Three linked objects are made on the device: a person, an event on her, and a family joining her
// to a man the desktop already has. The sync must create them and also tie them together.
TEST_F(Wayfarer2DatabaseSyncTest, ObjectsMadeOnTheDeviceArriveWithTheirLinks)
{
    Person *carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();
    {
        DeviceStoreEditor device(path);
        ManagedObject *dora = device.insert(QStringLiteral("Person"));
        device.save();
        // The insertion is logged while Dora still has no name. Her name and sex follow under a
        // separate update entry, so both entries have to end at the same desktop person.
        device.log(insertion, QStringLiteral("Person"), dora);
        set(dora, QStringLiteral("firstName"), QStringLiteral("Dora"));
        set(dora, QStringLiteral("lastName"), QStringLiteral("Lind"));
        set(dora, QStringLiteral("isFemale"), true);
        device.log(update, QStringLiteral("Person"), dora);
        ManagedObject *birth = device.insert(QStringLiteral("PersonEvent"),
                                             {{QStringLiteral("date"), QStringLiteral("1 JAN 2001")},
                                              {QStringLiteral("type"), 5},
                                              {QStringLiteral("person"), KeyValueCoding::toVariant(dora)}});
        device.log(insertion, QStringLiteral("PersonEvent"), birth);
        device.log(update, QStringLiteral("PersonEvent"), birth);
        // One end of this family is new and the other is the device's copy of Carl, which has to
        // be traced back to the desktop's Carl.
        ManagedObject *family =
            device.insert(QStringLiteral("Family"),
                          {{QStringLiteral("woman"), KeyValueCoding::toVariant(dora)},
                           {QStringLiteral("man"),
                            KeyValueCoding::toVariant(device.copyOf(QStringLiteral("Person"), carl))}});
        device.log(insertion, QStringLiteral("Family"), family);
        device.log(update, QStringLiteral("Family"), family);
        device.save();
    }
    std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
    ASSERT_TRUE(sync);
    // Three objects with an insertion and an update each make six entries. The updates must be
    // Ready too, although the objects they concern do not exist on the desktop until the
    // insertions are applied.
    ASSERT_EQ(sync->changes().size(), 6);
    for (const Wayfarer2Change &change : sync->changes())
        EXPECT_EQ(change.status, Wayfarer2Change::Status::Ready) << change.remark.toStdString();
    Result<Wayfarer2DatabaseSync::Report> report = sync->sync();
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->applied, 6);
    EXPECT_TRUE(report->refused.isEmpty()) << report->refused.join(u'\n').toStdString();

    Person *dora = personNamed(QStringLiteral("Dora"));
    ASSERT_TRUE(dora);
    // Carl and one Dora. A third person would mean that Dora's update had created a second object
    // instead of reaching the one made by her insertion.
    EXPECT_EQ(persons().size(), 2);
    EXPECT_EQ(dora->stringForKey(QStringLiteral("lastName")), QStringLiteral("Lind"));
    EXPECT_TRUE(dora->boolForKey(QStringLiteral("isFemale")));
    ASSERT_EQ(dora->events().size(), 1);
    EXPECT_EQ(dora->events().first()->stringForKey(QStringLiteral("date")), QStringLiteral("1 JAN 2001"));
    // The device code above never sets this property on Dora. It has to be filled in on the
    // desktop from the arriving event, whose type 5 is a birth.
    EXPECT_EQ(dora->stringForKey(QStringLiteral("cached_birthDate")), QStringLiteral("1 JAN 2001"))
        << "a birth";
    ASSERT_EQ(dora->familiesAsWoman().size(), 1);
    // Compares pointers: the family must refer to the existing Carl, not to another person with
    // his name.
    EXPECT_EQ(dora->familiesAsWoman().first()->man(), carl);
    EXPECT_FALSE(context().hasChanges()) << "the sync saves";
}

// Anna, her birth event and the family are surrounded with data that an overly broad update would
// wipe out: a fact, an extra name, a label, a coordinate, a large picture, a film and a second
// child. Each of them is checked again after the sync.
TEST_F(Wayfarer2DatabaseSyncTest, UpdatesTakeOnlyWhatTheDeviceChangedAndLoseNothingElse)
{
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    Person *carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    Person *otherChild = person(QStringLiteral("Olga"), QStringLiteral("Berg"), true);
    Family *family = this->family(carl, nullptr, {anna, otherChild});
    ASSERT_TRUE(anna->createNewPersonFact());
    Result<ManagedObject *> extraName = context().insertNewObject(QStringLiteral("AdditionalName"));
    ASSERT_TRUE(extraName.ok());
    set(*extraName, QStringLiteral("person"), KeyValueCoding::toVariant(anna));
    // Two labels exist and Anna gets the second, so the identity check at the end would notice if
    // she came back with the other one.
    ASSERT_TRUE(ContextOperations::createNewLabel(context()));
    ManagedObject *label = ContextOperations::createNewLabel(context());
    set(anna, QStringLiteral("label"), KeyValueCoding::toVariant(label));
    ManagedObject *birth = anna->createNewPersonEvent();
    set(birth, QStringLiteral("place"), QStringLiteral("Bergen"));
    Result<ManagedObject *> coordinate = context().insertNewObject(QStringLiteral("Coordinate"));
    ASSERT_TRUE(coordinate.ok());
    set(birth, QStringLiteral("coordinate"), KeyValueCoding::toVariant(*coordinate));
    // The bytes are kept for a later comparison. A scaled-down picture brought back from the
    // device would differ from these 2400 by 1600 pixels.
    const QByteArray fullPicture = pngOfSize(2400, 1600);
    MediaPicture *portrait = attachPicture(anna, fullPicture, QStringLiteral("Portrait"));
    // Together with the portrait this gives Anna two media relations, the number expected after
    // the sync.
    ASSERT_NE(anna->createNewMediaVideo(), nullptr);
    ASSERT_TRUE(context().save().ok());

    const QString path = exportToFile();
    {
        DeviceStoreEditor device(path);
        ManagedObject *wyfAnna = device.copyOf(QStringLiteral("Person"), anna);
        set(wyfAnna, QStringLiteral("firstName"), QStringLiteral("Annika"));
        set(wyfAnna, QStringLiteral("lastName"), QStringLiteral("Not recorded as changed"));
        // The last argument records firstName as the changed property. The last name was altered
        // on the device as well but is not recorded, so "Annika" must arrive while "Berg" stays.
        device.log(update, QStringLiteral("Person"), wyfAnna, QStringLiteral("firstName"));
        ManagedObject *wyfBirth = device.copyOf(QStringLiteral("PersonEvent"), birth);
        set(wyfBirth, QStringLiteral("date"), QStringLiteral("ABT 1990"));
        // No property is named in this entry. The new date has to come across while the place
        // "Bergen", which the device left alone, survives.
        device.log(update, QStringLiteral("PersonEvent"), wyfBirth);
        // Logged without any edit. Applying it must succeed and leave the man and both children in
        // place.
        device.log(update, QStringLiteral("Family"), device.copyOf(QStringLiteral("Family"), family));
        ManagedObject *wyfPortrait = device.copyOf(QStringLiteral("MediaPicture"), portrait);
        set(wyfPortrait, QStringLiteral("title"), QStringLiteral("Anna, 1990"));
        device.log(update, QStringLiteral("MediaPicture"), wyfPortrait);
        device.save();
    }
    const Wayfarer2DatabaseSync::Report report = runSync(path);
    // One each for the person, the event, the family and the picture.
    EXPECT_EQ(report.applied, 4);

    EXPECT_EQ(anna->stringForKey(QStringLiteral("firstName")), QStringLiteral("Annika"));
    EXPECT_EQ(anna->stringForKey(QStringLiteral("lastName")), QStringLiteral("Berg"));
    EXPECT_EQ(birth->stringForKey(QStringLiteral("date")), QStringLiteral("ABT 1990"));
    EXPECT_EQ(birth->stringForKey(QStringLiteral("place")), QStringLiteral("Bergen"));
    // What the device never carried.
    EXPECT_EQ(anna->facts().size(), 1);
    EXPECT_EQ(anna->additionalNames().size(), 1);
    EXPECT_EQ(anna->objectForKey(QStringLiteral("label")), label);
    EXPECT_EQ(birth->objectForKey(QStringLiteral("coordinate")), *coordinate);
    EXPECT_EQ(portrait->pictureData(), fullPicture) << "the full-size picture stays";
    EXPECT_EQ(portrait->stringForKey(QStringLiteral("title")), QStringLiteral("Anna, 1990"));
    EXPECT_EQ(anna->mediaRelations().size(), 2) << "the film stays";
    EXPECT_EQ(family->allChildsInFamily().size(), 2);
    EXPECT_EQ(family->man(), carl);
}

// Seven entries are logged, each wrong in its own way: mismatched classes, unknown addresses, a
// person deleted meanwhile, an unfitting class name and an unknown kind of change. All must be
// refused when the file is opened, and applying must then leave the desktop as it was.
TEST_F(Wayfarer2DatabaseSyncTest, ChangesThatNameTheWrongObjectAreRefusedAndChangeNothing)
{
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    Person *gone = person(QStringLiteral("Gone"));
    Family *family = this->family(nullptr, anna);
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();
    {
        DeviceStoreEditor device(path);
        // Several of the entries below point at this renamed copy, so if one of them were applied,
        // Anna's first name would give it away.
        ManagedObject *wyfAnna = device.copyOf(QStringLiteral("Person"), anna);
        set(wyfAnna, QStringLiteral("firstName"), QStringLiteral("Hacked"));
        // A person change that names the family on the desktop.
        device.logWithAddresses(update, QStringLiteral("Person"), family->objectIDString(),
                                wyfAnna->objectIDString());
        // A person change whose device object is a family.
        device.logWithAddresses(update, QStringLiteral("Person"), anna->objectIDString(),
                                device.copyOf(QStringLiteral("Family"), family)->objectIDString());
        // Objects that exist nowhere.
        device.logWithAddresses(update, QStringLiteral("Person"),
                                QStringLiteral("x-coredata://nowhere/Person/p999"),
                                wyfAnna->objectIDString());
        // The desktop address is left empty and the device address leads nowhere, so there is
        // nothing to identify the person to delete.
        device.logWithAddresses(deletion, QStringLiteral("Person"), {},
                                QStringLiteral("x-coredata://nowhere/Person/p1"));
        device.log(deletion, QStringLiteral("Person"), device.copyOf(QStringLiteral("Person"), gone));
        // The class name says Coordinate while the device address belongs to a person.
        device.logWithAddresses(update, QStringLiteral("Coordinate"), {}, wyfAnna->objectIDString());
        // Both addresses fit each other here; only the kind of change is unknown.
        device.logWithAddresses(7, QStringLiteral("Person"), anna->objectIDString(),
                                wyfAnna->objectIDString());
        device.save();
    }
    // Removed after the export and after the deletion was logged, so that entry was valid when
    // written but finds no person now.
    ASSERT_TRUE(ContextOperations::removePerson(context(), gone).ok());
    ASSERT_TRUE(context().save().ok());

    std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 7);
    for (const Wayfarer2Change &change : sync->changes()) {
        EXPECT_EQ(change.status, Wayfarer2Change::Status::Refused) << change.affectedClassName.toStdString();
        EXPECT_FALSE(change.remark.isEmpty());
    }
    EXPECT_TRUE(Wayfarer2DatabaseSync::changeTypeString(7).isEmpty());
    Result<Wayfarer2DatabaseSync::Report> report = sync->sync();
    // Refused changes do not make the sync fail. It succeeds with nothing applied and lists all
    // seven in the report.
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->applied, 0);
    EXPECT_EQ(report->refused.size(), 7);
    EXPECT_EQ(anna->stringForKey(QStringLiteral("firstName")), QStringLiteral("Anna"));
    EXPECT_EQ(persons().size(), 1);
}

// Both sides change the same name after the export: "Anna" was exported, the desktop now has
// "Anne" and the device "Annika". The desktop's changeDate is set an hour ahead, so it is later
// than the export however quickly the test runs.
TEST_F(Wayfarer2DatabaseSyncTest, AnUpdateOverADesktopEditSinceTheExportIsFlagged)
{
    Person *anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();
    set(anna, QStringLiteral("firstName"), QStringLiteral("Anne"));
    set(anna, QStringLiteral("changeDate"), QDateTime::currentDateTimeUtc().addSecs(3600));
    ASSERT_TRUE(context().save().ok());
    renameOnDevice(path, anna, QStringLiteral("Annika"));
    std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 1);
    EXPECT_EQ(sync->changes().first().status, Wayfarer2Change::Status::Conflict);
    // The remark names the property on which the two sides differ. The last name is "Berg" on
    // both, so it must not be mentioned.
    EXPECT_TRUE(sync->changes().first().remark.contains(QStringLiteral("firstName")));
    EXPECT_FALSE(sync->changes().first().remark.contains(QStringLiteral("lastName")));
}

// The order of the log entries is the reverse of their times. Applied in logged order, the
// deletion would come before the picture exists and the picture would remain on the desktop.
TEST_F(Wayfarer2DatabaseSyncTest, ChangesAreListedInTimeOrderAndAPictureMadeAndDeletedLeavesNothing)
{
    Person *anna = person(QStringLiteral("Anna"));
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();
    {
        DeviceStoreEditor device(path);
        ManagedObject *wyfAnna = device.copyOf(QStringLiteral("Person"), anna);
        // The image bytes are an object of their own, linked from the picture through "data"; a
        // MediaRelation then ties the picture to Anna.
        ManagedObject *data =
            device.insert(QStringLiteral("MediaPictureData"), {{QStringLiteral("data"), pngOfSize(40, 30)}});
        ManagedObject *picture = device.insert(QStringLiteral("MediaPicture"),
                                               {{QStringLiteral("title"), QStringLiteral("Snap")},
                                                {QStringLiteral("data"), KeyValueCoding::toVariant(data)}});
        ManagedObject *relation =
            device.insert(QStringLiteral("MediaRelation"),
                          {{QStringLiteral("baseMedia"), KeyValueCoding::toVariant(picture)},
                           {QStringLiteral("mediaContainer"), KeyValueCoding::toVariant(wyfAnna)}});
        // Logged latest first: the list and the applying go by time.
        device.nextChange() = device.nextChange().addSecs(10);
        device.log(deletion, QStringLiteral("MediaPicture"), picture);
        // nextChange() gives a reference to the time for the next entry. It was moved 10 seconds
        // ahead for the deletion and goes back 3 before each of the other two, so by time the
        // picture comes first, then the relation, then the deletion.
        device.nextChange() = device.nextChange().addSecs(-3);
        device.log(insertion, QStringLiteral("MediaRelation"), relation);
        device.nextChange() = device.nextChange().addSecs(-3);
        device.log(insertion, QStringLiteral("MediaPicture"), picture);
        device.save();
    }
    std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->changes().size(), 3);
    EXPECT_EQ(sync->changes().at(0).changeType, insertion);
    EXPECT_EQ(sync->changes().at(0).affectedClassName, QStringLiteral("MediaPicture"));
    EXPECT_EQ(sync->changes().at(1).affectedClassName, QStringLiteral("MediaRelation"));
    EXPECT_EQ(sync->changes().at(2).changeType, deletion);
    EXPECT_LT(sync->changes().at(0).time, sync->changes().at(2).time);
    Result<Wayfarer2DatabaseSync::Report> report = sync->sync();
    ASSERT_TRUE(report.ok());
    // All three count as applied, even though the last one undoes the first two.
    EXPECT_EQ(report->applied, 3) << report->refused.join(u'\n').toStdString();
    Result<qint64> pictures = context().countForFetchRequest(FetchRequest(QStringLiteral("MediaPicture")));
    ASSERT_TRUE(pictures.ok());
    EXPECT_EQ(*pictures, 0);
    EXPECT_TRUE(anna->mediaRelations().isEmpty());
}

// Covers a file that is missing, one of no bytes, one of plain junk, and one that starts with the
// correct 16-byte SQLite header but continues with garbage. Opening must fail for each and must
// not create, repair or alter the file.
TEST_F(Wayfarer2DatabaseSyncTest, EmptyOrDamagedStoresAreErrorsAndStayAsTheyAre)
{
    struct Case {
        const char *file;
        QByteArray content;
        bool write;
    } cases[] = {
        {"missing.sqlite", {}, false},
        {"empty.sqlite", {}, true},
        {"junk.sqlite", QByteArray(4096, 'j'), true},
        {"torn.sqlite", QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(200, 'x'), true}};
    for (const Case &c : cases) {
        const QString path = m_folder.filePath(QString::fromLatin1(c.file));
        if (c.write) {
            // The end of this block closes the file and flushes it, which has to happen before the
            // sync opens the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        Result<std::unique_ptr<Wayfarer2DatabaseSync>> sync = Wayfarer2DatabaseSync::open(context(), path);
        EXPECT_FALSE(sync.ok()) << c.file;
        // For the missing file this expects that opening did not create one, which SQLite does by
        // default.
        EXPECT_EQ(QFile::exists(path), c.write) << c.file;
        if (c.write) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.content) << c.file;
        }
    }
}

// A save that fails must surface as the result of sync(), with the message unchanged.
TEST_F(Wayfarer2DatabaseSyncTest, AFailedSaveStopsTheSyncWithItsError)
{
    Person *anna = person(QStringLiteral("Anna"));
    ASSERT_TRUE(context().save().ok());
    const QString path = exportToFile();
    renameOnDevice(path, anna, QStringLiteral("Annika"));
    std::unique_ptr<Wayfarer2DatabaseSync> sync = openSync(path);
    ASSERT_TRUE(sync);
    // Replaces the real save, so the error arises without needing a full disk.
    sync->setSaveFunction([] { return Result<void>(Error{QStringLiteral("disk full")}); });
    Result<Wayfarer2DatabaseSync::Report> report = sync->sync();
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), QStringLiteral("disk full"));
}

} // namespace
