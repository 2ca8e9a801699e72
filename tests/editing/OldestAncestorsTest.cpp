// The oldest-ancestors walk on its own: generations, fathers before mothers, each person once,
// loops in the data, and the depth limit.

#include "tests/support/DocumentFixture.h"

#include "editing/persons/EditPersonPane_OldestAncestors.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <gtest/gtest.h>

namespace {

using Walk = EditPersonPane_OldestAncestors;

class OldestAncestorsTest : public DocumentFixture {
protected:
    // The walk's result as "key: first names" lines, for readable comparisons.
    QStringList listed(Person *person)
    {
        QStringList lines;
        const Walk::Generations generations = Walk::findOldestAncestorsForPerson(person);
        for (auto it = generations.cbegin(); it != generations.cend(); ++it) {
            QStringList names;
            for (const Person *ancestor : it.value())
                names.append(ancestor->firstName());
            lines.append(it.key() + QStringLiteral(": ") + names.join(QLatin1Char(' ')));
        }
        return lines;
    }
};

TEST_F(OldestAncestorsTest, ParentlessAncestorsAreGroupedByGenerationFathersFirst)
{
    Person *child = person(QStringLiteral("Child"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *grandfather = person(QStringLiteral("Grandfather"));
    Person *grandmother = person(QStringLiteral("Grandmother"), {}, true);
    family(father, mother, {child});
    family(grandfather, grandmother, {father});
    EXPECT_EQ(listed(child),
              (QStringList{QStringLiteral("001: Mother"), QStringLiteral("002: Grandfather Grandmother")}));
    // Both parents without parents: both under 1, the father first.
    EXPECT_EQ(listed(father), (QStringList{QStringLiteral("001: Grandfather Grandmother")}));
    // The person itself is never listed, not even without parents.
    EXPECT_TRUE(listed(grandfather).isEmpty());
}

TEST_F(OldestAncestorsTest, AnAncestorReachedTwiceIsListedOnceAtTheFirstGeneration)
{
    // The father's father is also the mother's grandfather (cousins married): first reached on the
    // father's side at generation 2, later on the mother's at 3.
    Person *child = person(QStringLiteral("Child"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *shared = person(QStringLiteral("Shared"));
    Person *mothersMother = person(QStringLiteral("Aunt"), {}, true);
    family(father, mother, {child});
    family(shared, nullptr, {father, mothersMother});
    family(nullptr, mothersMother, {mother});
    EXPECT_EQ(listed(child), (QStringList{QStringLiteral("002: Shared")}));
}

TEST_F(OldestAncestorsTest, AFamilyWithOnlyAWomanContributesHerLine)
{
    Person *child = person(QStringLiteral("Child"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    family(nullptr, mother, {child});
    EXPECT_EQ(listed(child), (QStringList{QStringLiteral("001: Mother")}));
}

TEST_F(OldestAncestorsTest, ALoopInTheDataEndsAtTheFirstRepeatedPerson)
{
    // a is the child of b, b of c, and c of a: nobody is without parents, and the walk ends.
    Person *a = person(QStringLiteral("A"));
    Person *b = person(QStringLiteral("B"));
    Person *c = person(QStringLiteral("C"));
    Person *outsider = person(QStringLiteral("Outsider"), {}, true);
    for (auto [parent, child] : {std::pair{b, a}, std::pair{c, b}, std::pair{a, c}}) {
        Result<ManagedObject *> inserted = context().insertNewObject(QStringLiteral("Family"));
        ASSERT_TRUE(inserted);
        auto *loop = dynamic_cast<Family *>(*inserted);
        loop->setMan(parent);
        loop->addChildToFamily(child);
    }
    context().processPendingChanges();
    EXPECT_TRUE(listed(a).isEmpty());
    // An outsider mother of a on a second family is still found.
    family(nullptr, outsider, {a});
    EXPECT_EQ(listed(a), (QStringList{QStringLiteral("001: Outsider")}));
}

TEST_F(OldestAncestorsTest, GenerationsPastTheLimitAreNotVisitedAndKeysSortNumerically)
{
    // A line of 70 generations: its top lies beyond the limit and is not listed; a side branch
    // ends at generation 10, which comes after 2 in the result's order.
    QList<Person *> line{person(QStringLiteral("G0"))};
    for (int g = 1; g <= 70; ++g) {
        Person *parent = person(QStringLiteral("G%1").arg(g));
        family(parent, nullptr, {line.back()});
        line.append(parent);
    }
    Person *early = person(QStringLiteral("Early"), {}, true);
    Person *deep = person(QStringLiteral("Deep"), {}, true);
    family(nullptr, early, {line.at(1)});
    family(nullptr, deep, {line.at(9)});
    const QStringList result = listed(line.front());
    EXPECT_EQ(result, (QStringList{QStringLiteral("002: Early"), QStringLiteral("010: Deep")}));
    // Starting 10 generations up, the top (generation 60 from there) is within reach.
    EXPECT_EQ(listed(line.at(10)), (QStringList{QStringLiteral("060: G70")}));
}

} // namespace
