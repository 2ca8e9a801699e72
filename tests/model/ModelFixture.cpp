/*
 * Gives the model tests typed objects inserted into the fixture's context. The builders share
 * insert(), which records a test failure and returns nullptr when insertion fails; an object of
 * the wrong class ends the same way. The other helpers act outside the context, on user defaults,
 * the event loop and disk.
 */
#include "tests/model/ModelFixture.h"

#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>

ManagedObject *ModelFixture::insert(const QString &entityName)
{
    const Result<ManagedObject *> inserted = m_context->insertNewObject(entityName);
    // The message is evaluated on failure alone, so a success is not asked for its error.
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

QString ModelFixture::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(out.write(bytes), bytes.size());
    return path;
}
