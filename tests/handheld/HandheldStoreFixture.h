#pragma once
// A document of quick persons and families with pictures, and its second-generation export in a
// file, for the device to change (DeviceStoreEditor).

#include "platform/foundation/Progress.h"
#include "tests/support/DocumentFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>

class ManagedObject;
class MediaPicture;
class ObjectContext;

// Stops an export with a cancel once it has reported progress.
class CancellingProgress final : public Progress {
public:
    void setHeadline(const QString &) override {}
    void setInformativeText(const QString &) override {}
    void setProgressText(const QString &) override {}
    void setProgress(double) override { cancel(); }
    void setIconName(const QString &) override {}
    void open() override {}
    void close() override {}
};

class HandheldStoreFixture : public DocumentFixture {
protected:
    // The export of the document, written to device.sqlite; fails the test when there is none.
    QString exportToFile(const QString &fileName = QStringLiteral("device.sqlite"));
    static void set(ManagedObject *object, const QString &key, const QVariant &value);

    // A picture of the size as PNG, and a picture medium with it attached to the container.
    static QByteArray pngOfSize(int width, int height, QColor colour = Qt::darkGreen);
    MediaPicture *attachPicture(ManagedObject *container, const QByteArray &bytes, const QString &title);
};
