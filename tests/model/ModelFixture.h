#pragma once
// The document fixture with builders of bare objects and the name-format setting, for the model's
// entity tests. Every test starts under name format 0.

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "tests/support/DocumentTestFixture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <memory>
#include <optional>

class Family;
class Person;

// The picture in the format ("PNG", "JPEG"); a failure fails the test.
inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << writer.errorString().toStdString();
    return bytes;
}

class ModelFixture : public DocumentTestFixture {
protected:
    QString storePath() const { return documentPath(); }
    // A second context on the same file (after a save), for reading back what was written.
    std::unique_ptr<ObjectContext> reopen() const { return openDocument(QStringLiteral("Document.arbsql")); }

    Person *newPerson();
    Family *newFamily();
    ManagedObject *insert(const QString &entityName);

    // nullopt removes the setting.
    static void setNameFormat(std::optional<int> format);
    // Ends the event-loop turn: pending changes are processed and the undo group closes.
    static void endTurn();
    // Writes the bytes to a new file at path and answers the path.
    static QString writeFile(const QString &path, const QByteArray &bytes);
};
