#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImporter.h"

#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/ModelClasses.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QFile>

namespace {

std::shared_ptr<const ObjectModel> documentModel()
{
    static const std::shared_ptr<const ObjectModel> model = [] {
        registerModelClasses();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded)
            ADD_FAILURE() << qPrintable(loaded.error());
        return loaded ? std::shared_ptr<const ObjectModel>(*loaded) : nullptr;
    }();
    return model;
}

} // namespace

GedcomReaderFixture::GedcomReaderFixture() = default;
GedcomReaderFixture::~GedcomReaderFixture() = default;

void GedcomReaderFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_NE(documentModel(), nullptr);
    DateParser::setStandardDateFormats();
    m_context = std::make_unique<ObjectContext>(documentModel());
    const Result<void> opened = m_context->openStore(documentPath());
    ASSERT_TRUE(opened) << qPrintable(opened.error());
    m_changeDateManager = std::make_unique<ChangeDateManager>(*m_context);
}

void GedcomReaderFixture::TearDown()
{
    m_changeDateManager.reset();
    m_context.reset();
}

QString GedcomReaderFixture::documentPath() const
{
    return m_folder.filePath(QStringLiteral("Document.arbsql"));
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
GedcomReaderFixture::importBytes(const QByteArray &bytes, const std::function<void(GedcomImporter &)> &configure)
{
    auto importer = std::make_unique<GedcomImporter>(*m_context, m_changeDateManager.get());
    if (configure)
        configure(*importer);
    importer->importFileAtPath(writeFile(QStringLiteral("Import.ged"), bytes));
    return importer;
}

QList<ManagedObject *> GedcomReaderFixture::fetchAll(const QString &entityName)
{
    const Result<QList<ManagedObject *>> objects = m_context->executeFetchRequest(FetchRequest(entityName));
    EXPECT_TRUE(objects) << qPrintable(objects.error());
    return objects ? *objects : QList<ManagedObject *>();
}
