#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2Store.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "tests/handheld/DeviceStoreEditor.h"
#include "tests/handheld/HandheldStoreFixture.h"

#include <QImage>

namespace {

class Wayfarer2DatabaseCreatorTest : public HandheldStoreFixture {
protected:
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
    ASSERT_TRUE(device.device().store()->metadata().contains(QStringLiteral("dateFormats")));
    EXPECT_EQ(device.device().store()->metadata().value(QStringLiteral("dateFormats")).toStringList(),
              formats);
}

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
    ASSERT_NE(dynamic_cast<MediaContainer *>(birth)->addMedia(picture), nullptr);
    ASSERT_NE(anna->createNewMediaVideo(), nullptr);
    ASSERT_TRUE(context().save().ok());

    DeviceStoreEditor device(exportToFile());
    ASSERT_EQ(all(device.device(), QStringLiteral("Person")).size(), 2);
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
    EXPECT_EQ(QImage::fromData(data->dataForKey(QStringLiteral("thumbnailData"))).size(), QSize(128, 64));
    EXPECT_EQ(QImage::fromData(data->dataForKey(QStringLiteral("data"))).size(), QSize(512, 256));

    const QList<ManagedObject *> families = all(device.device(), QStringLiteral("Family"));
    ASSERT_EQ(families.size(), 1);
    EXPECT_EQ(families.first()->stringForKey(QStringLiteral("objectIDinARBDatabase")),
              family->objectIDString());
    EXPECT_EQ(families.first()->objectForKey(QStringLiteral("man")),
              device.copyOf(QStringLiteral("Person"), carl));
    EXPECT_EQ(families.first()->objectForKey(QStringLiteral("woman")), nullptr);
    const QList<ManagedObject *> children = families.first()->objectsForKey(QStringLiteral("childRelations"));
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first()->objectForKey(QStringLiteral("child")), wyfAnna);
}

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

} // namespace
