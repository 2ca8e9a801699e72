#include "tests/handheld/HandheldStoreFixture.h"

#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2Store.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QFile>

QString HandheldStoreFixture::exportToFile(const QString &fileName)
{
    Wayfarer2DatabaseCreator creator(context());
    Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    const QString path = m_folder.filePath(fileName);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (bytes)
        file.write(*bytes);
    return path;
}

std::unique_ptr<ObjectContext> HandheldStoreFixture::openDevice(const QString &path)
{
    Result<std::unique_ptr<ObjectContext>> device = Wayfarer2Store::openExistingStore(path);
    EXPECT_TRUE(device.ok()) << device.error().toStdString();
    return device ? std::move(*device) : nullptr;
}

ManagedObject *HandheldStoreFixture::deviceCopy(ObjectContext &device, const QString &entity,
                                                const ManagedObject *desktop)
{
    Result<QList<ManagedObject *>> all = device.executeFetchRequest(FetchRequest(entity));
    if (all) {
        for (ManagedObject *object : *all) {
            if (object->stringForKey(QStringLiteral("objectIDinARBDatabase")) == desktop->objectIDString())
                return object;
        }
    }
    ADD_FAILURE() << "no device copy of a " << entity.toStdString();
    return nullptr;
}

ManagedObject *HandheldStoreFixture::insert(ObjectContext &device, const QString &entity,
                                            const QVariantMap &values)
{
    Result<ManagedObject *> inserted = device.insertNewObject(entity);
    EXPECT_TRUE(inserted.ok()) << inserted.error().toStdString();
    if (!inserted)
        return nullptr;
    for (auto it = values.begin(); it != values.end(); ++it)
        set(*inserted, it.key(), it.value());
    return *inserted;
}

void HandheldStoreFixture::set(ManagedObject *object, const QString &key, const QVariant &value)
{
    Result<void> done = object->setValueForKey(key, value);
    EXPECT_TRUE(done.ok()) << key.toStdString() << ": " << done.error().toStdString();
}

void HandheldStoreFixture::log(ObjectContext &device, int changeType, const QString &className,
                               ManagedObject *object, const QString &changedKeys)
{
    logWithAddresses(device, changeType, className,
                     object->stringForKey(QStringLiteral("objectIDinARBDatabase")), object->objectIDString(),
                     changedKeys);
}

void HandheldStoreFixture::logWithAddresses(ObjectContext &device, int changeType, const QString &className,
                                            const QString &arbObjectID, const QString &wyfObjectID,
                                            const QString &changedKeys)
{
    QVariantMap values{{QStringLiteral("time"), m_nextChange},
                       {QStringLiteral("changeType"), changeType},
                       {QStringLiteral("affectedClassName"), className},
                       {QStringLiteral("arbObjectID"), arbObjectID},
                       {QStringLiteral("wyfObjectID"), wyfObjectID}};
    if (!changedKeys.isEmpty())
        values.insert(QStringLiteral("changedKeys"), changedKeys);
    insert(device, QStringLiteral("DatabaseChange"), values);
    m_nextChange = m_nextChange.addSecs(1);
}

void HandheldStoreFixture::saveAndClose(std::unique_ptr<ObjectContext> device)
{
    Result<void> saved = device->save();
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
}

QByteArray HandheldStoreFixture::pngOfSize(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

MediaPicture *HandheldStoreFixture::attachPicture(ManagedObject *container, const QByteArray &bytes,
                                                  const QString &title)
{
    auto *mediaContainer = dynamic_cast<MediaContainer *>(container);
    EXPECT_NE(mediaContainer, nullptr);
    auto *picture = mediaContainer ? mediaContainer->createNewMediaPicture() : nullptr;
    EXPECT_NE(picture, nullptr);
    if (!picture)
        return nullptr;
    picture->setPictureData(bytes);
    set(picture, QStringLiteral("title"), title);
    return picture;
}
