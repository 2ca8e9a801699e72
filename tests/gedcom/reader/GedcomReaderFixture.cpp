/*
 * Builds a change-date manager on the test document and sends raw bytes through a real file into
 * an importer. Failures in the helpers are recorded without stopping the test, so they still
 * return a value.
 */
#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImporter.h"

#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QFile>

// Defaulted here because the header only forward-declares ChangeDateManager, and the unique_ptr
// needs the full type to delete it.
GedcomReaderFixture::GedcomReaderFixture() = default;
GedcomReaderFixture::~GedcomReaderFixture() = default;

void GedcomReaderFixture::SetUp()
{
    DocumentTestFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that call, and m_context is dereferenced
    // below.
    if (HasFatalFailure())
        return;
    DateParser::setStandardDateFormats();
    m_changeDateManager = std::make_unique<ChangeDateManager>(*m_context);
}

void GedcomReaderFixture::TearDown()
{
    // The manager was built on *m_context, so it goes before the base tears down.
    m_changeDateManager.reset();
    DocumentTestFixture::TearDown();
}

QString GedcomReaderFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

std::unique_ptr<GedcomImporter>
GedcomReaderFixture::importBytes(const QByteArray &bytes,
                                 const std::function<void(GedcomImporter &)> &configure)
{
    auto importer = std::make_unique<GedcomImporter>(*m_context, m_changeDateManager.get());
    if (configure)
        configure(*importer);
    const Result<void> imported = importer->importFileAtPath(writeFile(QStringLiteral("Import.ged"), bytes));
    EXPECT_TRUE(imported) << qPrintable(imported.error());
    return importer;
}

QList<ManagedObject *> GedcomReaderFixture::fetchAll(const QString &entityName)
{
    const Result<QList<ManagedObject *>> objects = m_context->executeFetchRequest(FetchRequest(entityName));
    EXPECT_TRUE(objects) << qPrintable(objects.error());
    return objects ? *objects : QList<ManagedObject *>();
}
