#pragma once
// The document fixture for the reader's tests, with the document's change-date manager, the
// standard date formats, and helpers that write a GEDCOM text to a file and import it.

#include "tests/support/DocumentTestFixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ChangeDateManager;
class GedcomImporter;
class ManagedObject;

class GedcomReaderFixture : public DocumentTestFixture {
protected:
    GedcomReaderFixture();
    ~GedcomReaderFixture() override;

    void SetUp() override;
    void TearDown() override;

    ChangeDateManager &changeDateManager() { return *m_changeDateManager; }

    // Writes the bytes to a file of the temporary folder and answers its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // Imports the bytes (written to "Import.ged") with the document's change-date manager; the
    // configure callback sets the importer up before the import, which must succeed.
    std::unique_ptr<GedcomImporter> importBytes(const QByteArray &bytes,
                                                const std::function<void(GedcomImporter &)> &configure = {});
    // Every object of the entity, sorted by nothing.
    QList<ManagedObject *> fetchAll(const QString &entityName);

    std::unique_ptr<ChangeDateManager> m_changeDateManager;
};
