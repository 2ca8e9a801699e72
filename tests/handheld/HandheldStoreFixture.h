#pragma once
// A document of quick persons and families, its second-generation export, and the device's copy of
// it as the companion would change it: objects edited, inserted and deleted, each change logged as a
// DatabaseChange one second after the one before.

#include "tests/support/DocumentFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>

class ManagedObject;
class MediaPicture;
class ObjectContext;

class HandheldStoreFixture : public DocumentFixture {
protected:
    // The export of the document, written to device.sqlite; fails the test when there is none.
    QString exportToFile(const QString &fileName = QStringLiteral("device.sqlite"));
    // The device's store at path, to change as the companion does.
    std::unique_ptr<ObjectContext> openDevice(const QString &path);
    // The device object exported from the desktop object.
    static ManagedObject *deviceCopy(ObjectContext &device, const QString &entity,
                                     const ManagedObject *desktop);
    // A new device object with values.
    static ManagedObject *insert(ObjectContext &device, const QString &entity,
                                 const QVariantMap &values = {});
    static void set(ManagedObject *object, const QString &key, const QVariant &value);
    // Logs a change of the object (its desktop address unless arbObjectID overrides it).
    void log(ObjectContext &device, int changeType, const QString &className, ManagedObject *object,
             const QString &changedKeys = {});
    void logWithAddresses(ObjectContext &device, int changeType, const QString &className,
                          const QString &arbObjectID, const QString &wyfObjectID,
                          const QString &changedKeys = {});
    static void saveAndClose(std::unique_ptr<ObjectContext> device);

    // A picture of the size as PNG, and a picture medium with it attached to the container.
    static QByteArray pngOfSize(int width, int height, QColor colour = Qt::darkGreen);
    MediaPicture *attachPicture(ManagedObject *container, const QByteArray &bytes, const QString &title);

    QDateTime m_nextChange = QDateTime::currentDateTimeUtc().addSecs(60);
};
