/*
 * Gives a test an ObjectContext on a store file in the fixture's temporary folder, over one object
 * model shared by the whole process. Failures to load or open are recorded where they happen and
 * come back as nullptr, which the assertions in SetUp turn into a stop.
 */
#include "tests/support/DocumentTestFixture.h"

#include "model/ModelClasses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

namespace {

void removeSettings()
{
    UserDefaults::standard().removeValue(QStringLiteral("nameFormat"));
}

} // namespace

std::shared_ptr<const ObjectModel> DocumentTestFixture::documentModel()
{
    // The initialiser runs once, so a failed load is kept as nullptr too: its message is reported
    // once, and later callers just get the null.
    static const std::shared_ptr<const ObjectModel> model = [] {
        registerModelClasses();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded)
            ADD_FAILURE() << qPrintable(loaded.error());
        return loaded ? std::shared_ptr<const ObjectModel>(*loaded) : nullptr;
    }();
    return model;
}

std::unique_ptr<ObjectContext> DocumentTestFixture::openStoreAtPath(const QString &path)
{
    if (!documentModel())
        return nullptr;
    auto context = std::make_unique<ObjectContext>(documentModel());
    const Result<void> opened = context->openStore(path);
    if (!opened) {
        ADD_FAILURE() << qPrintable(opened.error());
        return nullptr;
    }
    return context;
}

DocumentTestFixture::DocumentTestFixture() = default;
DocumentTestFixture::~DocumentTestFixture() = default;

void DocumentTestFixture::SetUp()
{
    removeSettings();
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_NE(documentModel(), nullptr);
    m_context = openDocument(QStringLiteral("Document.arbsql"));
    ASSERT_NE(m_context, nullptr);
}

void DocumentTestFixture::TearDown()
{
    // The context goes while the folder still exists; m_folder is removed later, when the fixture
    // itself is destroyed.
    m_context.reset();
    removeSettings();
}

QString DocumentTestFixture::documentPath(const QString &fileName) const
{
    return m_folder.filePath(fileName);
}

std::unique_ptr<ObjectContext> DocumentTestFixture::openDocument(const QString &fileName) const
{
    return openStoreAtPath(documentPath(fileName));
}
