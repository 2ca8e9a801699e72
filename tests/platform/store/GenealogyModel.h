/*
 * Gives the store tests one shared object model and short helpers for filling a context. The first
 * request registers the two test classes and their key dependencies, then loads the JSON model;
 * later requests get the same instance. The classes work through the key-value hooks: one stamps a
 * date on insertion, the other stores a full name whenever a name part changes and serves it under
 * derived keys. The insert and set helpers turn an error result into a test failure, so the tests
 * can state a graph of objects in a few lines.
 */
#pragma once
// The test model tests/data/models/Genealogy.json (an entity tree like the document's: BaseObject >
// NoteContainer > MediaContainer > SourceContainer > Person, Family, Event, BaseMedia; Note;
// SourceRelation; Source; and the roots Label, Coordinate, Kinds), with two registered classes
// that use the hooks the way the model code does.

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "tests/support/TestData.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

// Sets its creation date on insertion without notification or undo; labelImage depends on two keys.
class TestBaseObject : public ManagedObject {
public:
    void awakeFromInsert() override
    {
        (void)setPrimitiveValueForKey(QStringLiteral("creationDate"), QDateTime::currentDateTimeUtc());
    }
    QVariant valueForKey(const QString &key) const override
    {
        if (key == u"labelImage")
            return boolForKey(QStringLiteral("isBookmarked")) ? QStringLiteral("bookmarked")
                                                              : QStringLiteral("plain");
        return ManagedObject::valueForKey(key);
    }
};

// Keeps cached_fullName through the observed setter when a name part changes.
class TestPerson final : public TestBaseObject {
public:
    QVariant valueForKey(const QString &key) const override
    {
        if (key == u"fullName")
            return stringForKey(QStringLiteral("cached_fullName"));
        // Goes back through the key lookup for fullName, so the branch above answers it. With a
        // stored name of "Ann" and a kekule of 5 the result is "Ann (5)".
        if (key == u"fullNameWithKekule")
            return QString(stringForKey(QStringLiteral("fullName")) + QStringLiteral(" (") +
                           QString::number(integerForKey(QStringLiteral("kekule"))) + u')');
        return TestBaseObject::valueForKey(key);
    }
    void didChangeValueForKey(const QString &key) override
    {
        // The set below re-enters this method with cached_fullName, which fails this test and goes
        // straight to the base class; that is what ends the recursion. trimmed() covers a missing
        // part: "Ann" with no last name would otherwise be stored as "Ann ".
        if (key == u"firstName" || key == u"lastName") {
            const QString name = QString(stringForKey(QStringLiteral("firstName")) + u' ' +
                                         stringForKey(QStringLiteral("lastName")))
                                     .trimmed();
            (void)setValueForKey(QStringLiteral("cached_fullName"), name);
        }
        TestBaseObject::didChangeValueForKey(key);
    }
};

inline void registerGenealogyClasses()
{
    // A function-local static runs its initializer once per process, so repeated calls do not
    // register twice. The dependencies form a chain: firstName changes fullName, which in turn
    // changes fullNameWithKekule.
    static const bool once = [] {
        ManagedObject::registerClass<TestBaseObject>(QStringLiteral("BaseObject"));
        ManagedObject::registerClass<TestPerson>(QStringLiteral("Person"));
        ManagedObject::registerKeyDependencies(QStringLiteral("BaseObject"), QStringLiteral("labelImage"),
                                               {QStringLiteral("label"), QStringLiteral("isBookmarked")});
        ManagedObject::registerKeyDependencies(
            QStringLiteral("Person"), QStringLiteral("fullName"),
            {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("cached_fullName")});
        ManagedObject::registerKeyDependencies(QStringLiteral("Person"), QStringLiteral("fullNameWithKekule"),
                                               {QStringLiteral("fullName"), QStringLiteral("kekule")});
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<const ObjectModel> genealogyModel()
{
    registerGenealogyClasses();
    static std::shared_ptr<const ObjectModel> model = [] {
        auto loaded = ObjectModel::fromFile(TestData::path(QStringLiteral("models/Genealogy.json")));
        EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
        // A failed load is cached as null as well, so it is reported once here and later callers
        // get null. The fixtures assert on the pointer before they use it.
        return loaded.ok() ? std::shared_ptr<const ObjectModel>(*loaded) : nullptr;
    }();
    return model;
}

// Inserts or fails the test.
inline ManagedObject *insert(ObjectContext &context, const QString &entity)
{
    Result<ManagedObject *> object = context.insertNewObject(entity);
    EXPECT_TRUE(object.ok()) << object.error().toStdString();
    return object.ok() ? *object : nullptr;
}

inline void set(ManagedObject *object, const QString &key, const QVariant &value)
{
    const Result<void> done = object->setValueForKey(key, value);
    EXPECT_TRUE(done.ok()) << done.error().toStdString();
}

inline QVariant obj(ManagedObject *object)
{
    return KeyValueCoding::toVariant(object);
}

inline QString str(const char *text)
{
    return QString::fromUtf8(text);
}
