#pragma once
// A new document for the reader's tests: the "MyDocument" model with the model's classes, an object
// context on a fresh SQLite file with its change-date manager, the standard date formats, and
// helpers that write a GEDCOM text to a file and import it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ChangeDateManager;
class GedcomImporter;
class ManagedObject;
class ObjectContext;

class GedcomReaderFixture : public testing::Test {
protected:
    GedcomReaderFixture();
    ~GedcomReaderFixture() override;

    void SetUp() override;
    void TearDown() override;

    ObjectContext &context() { return *m_context; }
    ChangeDateManager &changeDateManager() { return *m_changeDateManager; }
    QString documentPath() const;

    // Writes the bytes to a file of the temporary folder and answers its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // Imports the bytes (written to "Import.ged") with the document's change-date manager; the
    // configure callback sets the importer up before the import.
    std::unique_ptr<GedcomImporter> importBytes(const QByteArray &bytes,
                                                const std::function<void(GedcomImporter &)> &configure = {});
    // Every object of the entity, sorted by nothing.
    QList<ManagedObject *> fetchAll(const QString &entityName);

    QTemporaryDir m_folder;
    std::unique_ptr<ObjectContext> m_context;
    std::unique_ptr<ChangeDateManager> m_changeDateManager;
};
