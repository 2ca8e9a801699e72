/*
 * Backs the handheld export tests with a store file on disk and with pictures made in memory. The
 * document is exported as bytes and written into the fixture's folder, and the test gets the path
 * to open. Failures are noted with EXPECT, so a helper runs on and still returns a value.
 */
#include "tests/handheld/HandheldStoreFixture.h"

#include "tests/handheld/DeviceStoreEditor.h"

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
    // After a failed export this is the path of an empty file. The QFile destructor flushes and
    // closes the file before the caller can open it.
    return path;
}

void HandheldStoreFixture::set(ManagedObject *object, const QString &key, const QVariant &value)
{
    DeviceStoreEditor::set(object, key, value);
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
    // A container that cannot hold media casts to null, which fails the test and returns null.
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
