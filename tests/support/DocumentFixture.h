#pragma once
// The document fixture with quick builders of persons and families, for the tests of the context
// operations, change dates and ancestor numbers (and the panes' tests).

#include "tests/support/DocumentTestFixture.h"

#include <QList>
#include <QString>

class Family;
class Person;

class DocumentFixture : public DocumentTestFixture {
protected:
    Person *person(const QString &firstName, const QString &lastName = {}, bool female = false);
    // A family made by the context operations; fails the test when it is refused.
    Family *family(Person *man, Person *woman, const QList<Person *> &children = {});
};
