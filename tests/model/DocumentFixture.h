#pragma once
// A fresh document for the tests of the context operations, change dates and ancestor numbers: the
// "MyDocument" model with the model's classes, an object context on a new SQLite file in a private
// folder, and quick builders of persons and families.

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class Family;
class ObjectContext;
class ObjectModel;
class Person;

class DocumentFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ObjectContext &context() { return *m_context; }
    // Another context on a new file of its own (another document), or on the given file.
    std::unique_ptr<ObjectContext> openDocument(const QString &fileName);
    QString documentPath(const QString &fileName) const;

    Person *person(const QString &firstName, const QString &lastName = {}, bool female = false);
    // A family made by the context operations; fails the test when it is refused.
    Family *family(Person *man, Person *woman, const QList<Person *> &children = {});

    static std::shared_ptr<const ObjectModel> documentModel();

    QTemporaryDir m_folder;
    std::unique_ptr<ObjectContext> m_context;
};
