/*
 * Builds persons and families in the context the base fixture opened, going through
 * ContextOperations rather than making objects directly.
 */
#include "tests/support/DocumentFixture.h"

#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

Person *DocumentFixture::person(const QString &firstName, const QString &lastName, bool female)
{
    Person *created = ContextOperations::createNewPerson(context());
    EXPECT_NE(created, nullptr);
    // EXPECT_NE records the failure without leaving the function, so the null return is needed
    // before the setters.
    if (!created)
        return nullptr;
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
    // The same holds here: a refused family marks the test failed and the caller goes on with
    // nullptr.
    EXPECT_TRUE(created.ok()) << qPrintable(created.error());
    return created ? *created : nullptr;
}
