#include "tests/model/ModelFixture.h"

#include "model/Family.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>

std::shared_ptr<ObjectModel> ModelFixture::documentModel()
{
    static const std::shared_ptr<ObjectModel> model = [] {
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded) {
            ADD_FAILURE() << loaded.error().toStdString();
            return std::shared_ptr<ObjectModel>();
        }
        return *loaded;
    }();
    return model;
}

void ModelFixture::SetUp()
{
    registerModelClasses();
    setNameFormat(std::nullopt);
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(documentModel());
    m_context = std::make_unique<ObjectContext>(documentModel());
    const Result<void> opened = m_context->openStore(storePath());
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
}

void ModelFixture::TearDown()
{
    m_context.reset();
    setNameFormat(std::nullopt);
}

QString ModelFixture::storePath() const
{
    return m_folder.filePath(QStringLiteral("Tree.arbsql"));
}

std::unique_ptr<ObjectContext> ModelFixture::reopen() const
{
    auto reopened = std::make_unique<ObjectContext>(documentModel());
    const Result<void> opened = reopened->openStore(storePath());
    EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
    return reopened;
}

ManagedObject *ModelFixture::insert(const QString &entityName)
{
    const Result<ManagedObject *> inserted = m_context->insertNewObject(entityName);
    EXPECT_TRUE(inserted.ok()) << inserted.error().toStdString();
    return inserted.ok() ? *inserted : nullptr;
}

Person *ModelFixture::newPerson()
{
    auto *person = dynamic_cast<Person *>(insert(QStringLiteral("Person")));
    EXPECT_NE(person, nullptr);
    return person;
}

Family *ModelFixture::newFamily()
{
    auto *family = dynamic_cast<Family *>(insert(QStringLiteral("Family")));
    EXPECT_NE(family, nullptr);
    return family;
}

void ModelFixture::setNameFormat(std::optional<int> format)
{
    if (format)
        UserDefaults::standard().setValue(QStringLiteral("nameFormat"), *format);
    else
        UserDefaults::standard().removeValue(QStringLiteral("nameFormat"));
}

void ModelFixture::endTurn()
{
    QCoreApplication::processEvents();
}
