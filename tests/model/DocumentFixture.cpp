/*
 * Gives each test a document of its own: the object model is loaded once and shared, while the
 * context is opened on a file in the fixture's own temporary folder. The builders create their
 * objects in that context. Failures are recorded as test failures and handed on as null, which the
 * setup turns into a fatal stop.
 */
#include "DocumentFixture.h"

#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

std::shared_ptr<const ObjectModel> DocumentFixture::documentModel()
{
    // Runs once per process, so the classes are registered a single time, before the model is
    // loaded by name. A failed load is kept as well: later calls return the same null without
    // trying again.
    static const std::shared_ptr<const ObjectModel> model = [] {
        registerModelClasses();
        Label::registerLabelClass();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded)
            ADD_FAILURE() << qPrintable(loaded.error());
        return loaded ? std::shared_ptr<const ObjectModel>(*loaded) : nullptr;
    }();
    return model;
}

void DocumentFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_NE(documentModel(), nullptr);
    // Defaults outlive a single test, so the key is removed both before and after each one.
    UserDefaults::standard().removeValue(QStringLiteral("nameFormat"));
    m_context = openDocument(QStringLiteral("Document.arbsql"));
    ASSERT_NE(m_context, nullptr);
}

void DocumentFixture::TearDown()
{
    // The context is released while m_folder, which holds its file, still exists.
    m_context.reset();
    UserDefaults::standard().removeValue(QStringLiteral("nameFormat"));
}

QString DocumentFixture::documentPath(const QString &fileName) const
{
    return m_folder.filePath(fileName);
}

std::unique_ptr<ObjectContext> DocumentFixture::openDocument(const QString &fileName)
{
    auto context = std::make_unique<ObjectContext>(documentModel());
    const Result<void> opened = context->openStore(documentPath(fileName));
    if (!opened) {
        ADD_FAILURE() << qPrintable(opened.error());
        return nullptr;
    }
    return context;
}

Person *DocumentFixture::person(const QString &firstName, const QString &lastName, bool female)
{
    Person *created = ContextOperations::createNewPerson(context());
    EXPECT_NE(created, nullptr);
    if (!created)
        return nullptr;
    // An empty name leaves whatever createNewPerson set.
    if (!firstName.isEmpty())
        created->setFirstName(firstName);
    if (!lastName.isEmpty())
        created->setLastName(lastName);
    created->setIsFemale(female);
    return created;
}

Family *DocumentFixture::family(Person *man, Person *woman, const QList<Person *> &children)
{
    const Result<Family *> created =
        ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), man, woman, children);
    EXPECT_TRUE(created.ok()) << qPrintable(created.error());
    return created ? *created : nullptr;
}
