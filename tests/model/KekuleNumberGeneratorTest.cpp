// Ancestor numbering: the specified numbers on ordinary pedigrees, the walk's order on pedigree
// collapse, and bad data (cycles, more generations than 64 bits hold) that must neither hang nor
// wrap.

#include "tests/support/DocumentFixture.h"

#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <limits>
#include <optional>

namespace {

using Number = std::optional<qint64>;

// Builds one generator on the fixture's context for the test cases below. A test sets up persons
// and families in that context, runs the generator and reads the result back through kekule(),
// where nullopt stands for no number.
class KekuleNumberGeneratorTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so control comes back
        // here. Without this check the next line would build a generator on a context that may not
        // have been opened.
        if (HasFatalFailure())
            return;
        // Has to follow the base SetUp, because the generator is constructed from context().
        m_generator = std::make_unique<KekuleNumberGenerator>(context());
    }

    // Makes `man` and `woman` (either may be nullptr) the parents of the child.
    Family *parents(Person *child, Person *man, Person *woman) { return family(man, woman, {child}); }

    // Dereferences the pointer without a check, so it may only be called between SetUp and a reset
    // of m_generator.
    KekuleNumberGenerator &generator() { return *m_generator; }

    // As a member of the derived class it is destroyed before the members of the base, m_context
    // among them, so the generator does not outlive the context it was built on.
    std::unique_ptr<KekuleNumberGenerator> m_generator;
};

// Three generations: a person, the parents and the four grandparents.
class ThreeGenerationPedigree : public KekuleNumberGeneratorTest {
protected:
    // Builds the tree once for the tests that use it. Persons are made first and linked
    // afterwards, since parents() needs both sides to exist. The stranger gets no family and shows
    // what happens to somebody outside the tree.
    void SetUp() override
    {
        KekuleNumberGeneratorTest::SetUp();
        // Checked again because the return in the parent class leaves only its own SetUp; person()
        // would otherwise run without a usable document.
        if (HasFatalFailure())
            return;
        root = person(QStringLiteral("Root"));
        father = person(QStringLiteral("Father"));
        // The women in these tests are created with true as third argument, the men without it.
        mother = person(QStringLiteral("Mother"), {}, true);
        fathersFather = person(QStringLiteral("FathersFather"));
        fathersMother = person(QStringLiteral("FathersMother"), {}, true);
        mothersFather = person(QStringLiteral("MothersFather"));
        mothersMother = person(QStringLiteral("MothersMother"), {}, true);
        stranger = person(QStringLiteral("Stranger"));
        parents(root, father, mother);
        parents(father, fathersFather, fathersMother);
        parents(mother, mothersFather, mothersMother);
    }

    Person *root = nullptr;
    Person *father = nullptr;
    Person *mother = nullptr;
    Person *fathersFather = nullptr;
    Person *fathersMother = nullptr;
    Person *mothersFather = nullptr;
    Person *mothersMother = nullptr;
    Person *stranger = nullptr;
};

TEST_F(ThreeGenerationPedigree, NumbersOneToSeven)
{
    // A father gets twice the number of his child and a mother twice plus one. From the mother,
    // who is 3, that makes 6 for her father and 7 for her mother.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    const std::pair<Person *, Number> expected[] = {
        {root, 1},          {father, 2},        {mother, 3},        {fathersFather, 4},
        {fathersMother, 5}, {mothersFather, 6}, {mothersMother, 7}, {stranger, std::nullopt},
    };
    for (const auto &[person, number] : expected) {
        SCOPED_TRACE(qPrintable(person->firstName()));
        EXPECT_EQ(person->kekule(), number);
    }
}

TEST_F(ThreeGenerationPedigree, NumberingFromAnotherPersonClearsTheEarlierNumbers)
{
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    // No run from the root reaches the stranger, so this number is set by hand. It proves that a
    // new run clears numbers it did not assign itself, not just those of the previous tree.
    stranger->setKekule(99);
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(mother).ok());
    // The same persons move down with the new starting point: the mother goes from 3 to 1, her
    // father from 6 to 2 and her mother from 7 to 3.
    EXPECT_EQ(mother->kekule(), Number(1));
    EXPECT_EQ(mothersFather->kekule(), Number(2));
    EXPECT_EQ(mothersMother->kekule(), Number(3));
    for (Person *person : {root, father, fathersFather, fathersMother, stranger})
        EXPECT_EQ(person->kekule(), std::nullopt) << qPrintable(person->firstName());
}

TEST_F(ThreeGenerationPedigree, PersonWithoutParentsIsTheOnlyOneNumbered)
{
    // This first run only supplies numbers that the second one has to clear; without it the loop
    // below would pass on a tree that was never numbered.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(stranger).ok());
    EXPECT_EQ(stranger->kekule(), Number(1));
    for (Person *person : {root, father, mother, fathersFather, fathersMother, mothersFather, mothersMother})
        EXPECT_EQ(person->kekule(), std::nullopt) << qPrintable(person->firstName());
}

TEST_F(ThreeGenerationPedigree, ResetLeavesNoNumber)
{
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    ASSERT_TRUE(generator().resetKekuleNumbers().ok());
    for (Person *person : {root, father, mother, fathersFather, fathersMother, mothersFather, mothersMother})
        EXPECT_EQ(person->kekule(), std::nullopt) << qPrintable(person->firstName());
}

TEST_F(ThreeGenerationPedigree, NumbersSurviveSaveAndReopen)
{
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    ASSERT_TRUE(context().save().ok());
    // Taken as a string while the first context still exists. The Person pointers belong to that
    // context and must not be used once it is reset.
    const QString id = mothersMother->objectIDString();
    // The generator goes before the context it was built on. With the context gone too, the number
    // found below must come from the file and not from objects still in memory.
    m_generator.reset();
    m_context.reset();
    std::unique_ptr<ObjectContext> reopened = openDocument(QStringLiteral("Document.arbsql"));
    // The cast gives nullptr both when no object is found and when it is no Person, so one
    // assertion covers both cases.
    auto *found = dynamic_cast<Person *>(ContextOperations::objectForID(*reopened, id));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kekule(), Number(7));
}

TEST_F(ThreeGenerationPedigree, FamilyNumbersItsPartnersAndGivesItsChildrenOne)
{
    Person *sibling = person(QStringLiteral("Sibling"));
    // QList::value() returns nullptr for an empty list instead of reading out of range, which lets
    // the next line catch a missing family. The root has a single parent family at this point; the
    // adoptive one is added later.
    Family *parentsOfRoot = root->familiesWithPersonAsChild().value(0);
    ASSERT_NE(parentsOfRoot, nullptr);
    parentsOfRoot->addChildToFamily(sibling);
    // The child has another, adoptive family whose partners are not numbered.
    Person *adoptiveFather = person(QStringLiteral("AdoptiveFather"));
    Family *adoptive = parents(root, adoptiveFather, nullptr);
    // The new family has the root as its one child, so the relation at index 0 is his.
    adoptive->childRelations().value(0)->setRelationType(ChildRelation::Adopted);

    // Starting from a family gives 1 to its children and goes up from its partners only. The
    // children's other families are not entered, so the adoptive father stays without a number,
    // unlike in a run that starts from the person.
    ASSERT_TRUE(generator().generateKekuleNumberForFamily(parentsOfRoot).ok());
    EXPECT_EQ(root->kekule(), Number(1));
    EXPECT_EQ(sibling->kekule(), Number(1));
    EXPECT_EQ(father->kekule(), Number(2));
    EXPECT_EQ(mother->kekule(), Number(3));
    EXPECT_EQ(mothersMother->kekule(), Number(7));
    EXPECT_EQ(adoptiveFather->kekule(), std::nullopt);
}

TEST_F(KekuleNumberGeneratorTest, FamilyWithoutAManNumbersNobodyTwo)
{
    Person *woman = person(QStringLiteral("Woman"), {}, true);
    Person *child = person(QStringLiteral("Child"));
    Person *herFather = person(QStringLiteral("HerFather"));
    Person *herMother = person(QStringLiteral("HerMother"), {}, true);
    // The local variable hides the fixture's function of the same name from its own initializer
    // on, hence the this->.
    Family *family = this->family(nullptr, woman, {child});
    parents(woman, herFather, herMother);

    // The number 2 stays free when there is no man; the woman is not moved up into it. Her parents
    // follow from her 3, giving 6 and 7.
    ASSERT_TRUE(generator().generateKekuleNumberForFamily(family).ok());
    EXPECT_EQ(child->kekule(), Number(1));
    EXPECT_EQ(woman->kekule(), Number(3));
    EXPECT_EQ(herFather->kekule(), Number(6));
    EXPECT_EQ(herMother->kekule(), Number(7));
}

TEST_F(KekuleNumberGeneratorTest, EveryKindOfParentFamilyIsNumbered)
{
    Person *child = person(QStringLiteral("Child"));
    Person *father = person(QStringLiteral("Father"));
    Person *adoptiveFather = person(QStringLiteral("AdoptiveFather"));
    Person *adoptiveMother = person(QStringLiteral("AdoptiveMother"), {}, true);
    parents(child, father, nullptr);
    Family *adoptive = parents(child, adoptiveFather, adoptiveMother);
    adoptive->childRelations().value(0)->setRelationType(ChildRelation::Adopted);

    // Numbers are not unique here: both families hang on the child's 1, so each of the two fathers
    // gets 2. Code that looks a person up by number must expect more than one match.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(child).ok());
    EXPECT_EQ(father->kekule(), Number(2));
    EXPECT_EQ(adoptiveFather->kekule(), Number(2));
    EXPECT_EQ(adoptiveMother->kekule(), Number(3));
}

TEST_F(KekuleNumberGeneratorTest, PersonOnTwoPathsKeepsTheNumberOfTheLaterPath)
{
    // Half-siblings marry: the common grandfather is reached through the father (4) and then
    // through the mother (6); so are his own parents (8, 9 and then 12, 13).
    Person *root = person(QStringLiteral("Root"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *grandfather = person(QStringLiteral("Grandfather"));
    Person *firstWife = person(QStringLiteral("FirstWife"), {}, true);
    Person *secondWife = person(QStringLiteral("SecondWife"), {}, true);
    Person *greatGrandfather = person(QStringLiteral("GreatGrandfather"));
    Person *greatGrandmother = person(QStringLiteral("GreatGrandmother"), {}, true);
    parents(root, father, mother);
    parents(father, grandfather, firstWife);
    parents(mother, grandfather, secondWife);
    parents(grandfather, greatGrandfather, greatGrandmother);

    // The father's line is walked before the mother's and later numbers overwrite earlier ones.
    // The two wives lie on one path each and keep 2 * 2 + 1 = 5 and 2 * 3 + 1 = 7.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    EXPECT_EQ(grandfather->kekule(), Number(6));
    EXPECT_EQ(firstWife->kekule(), Number(5));
    EXPECT_EQ(secondWife->kekule(), Number(7));
    EXPECT_EQ(greatGrandfather->kekule(), Number(12));
    EXPECT_EQ(greatGrandmother->kekule(), Number(13));
}

TEST_F(KekuleNumberGeneratorTest, LaterPathWinsEvenWhenItIsLonger)
{
    // An ancestor reached at different depths keeps the number of the path walked last, the
    // deeper one through the mother's line, and so does everyone above.
    Person *root = person(QStringLiteral("Root"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *ancestor = person(QStringLiteral("Ancestor"));
    Person *mothersFather = person(QStringLiteral("MothersFather"));
    parents(root, father, mother);
    parents(father, ancestor, nullptr);        // ancestor 4 through the father
    parents(mother, mothersFather, nullptr);   // 6
    parents(mothersFather, ancestor, nullptr); // ancestor 12 through the mother, walked last
    Person *above = person(QStringLiteral("Above"));
    parents(ancestor, above, nullptr);

    // The first path gives the ancestor 4 and the person above him 8. The second must replace
    // both, with 12 and 24, so an already numbered ancestor cannot simply be skipped.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    EXPECT_EQ(ancestor->kekule(), Number(12));
    EXPECT_EQ(above->kekule(), Number(24));
}

TEST_F(KekuleNumberGeneratorTest, OwnAncestorEndsTheWalk)
{
    // Bad data: the root is recorded as his own grandfather, and his mother as her own mother's
    // daughter's mother.
    Person *root = person(QStringLiteral("Root"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *grandmother = person(QStringLiteral("Grandmother"), {}, true);
    Person *mothersMother = person(QStringLiteral("MothersMother"), {}, true);
    parents(root, father, mother);
    // Closes the first cycle: as the father's father the root would get 4, yet he has to keep his
    // 1. His partner in this family is no part of the cycle and still receives 5.
    parents(father, root, grandmother);
    parents(mother, nullptr, mothersMother);
    // Closes the second cycle above the mother. Reached again through her own mother, who is 7,
    // she would get 15 but keeps 3.
    parents(mothersMother, nullptr, mother);

    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    EXPECT_EQ(root->kekule(), Number(1));
    EXPECT_EQ(father->kekule(), Number(2));
    EXPECT_EQ(mother->kekule(), Number(3));
    EXPECT_EQ(grandmother->kekule(), Number(5));
    EXPECT_EQ(mothersMother->kekule(), Number(7));
}

TEST_F(KekuleNumberGeneratorTest, OwnParentEndsTheWalk)
{
    Person *self = person(QStringLiteral("Self"));
    // The shortest possible cycle, parent and child in the same family. As his own father he would
    // get 2.
    parents(self, self, nullptr);
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(self).ok());
    EXPECT_EQ(self->kekule(), Number(1));

    Family *family = self->familiesWithPersonAsChild().value(0);
    // The same cycle entered from the family: he is numbered 1 as its child and must not be
    // renumbered 2 as its partner.
    ASSERT_TRUE(generator().generateKekuleNumberForFamily(family).ok());
    EXPECT_EQ(self->kekule(), Number(1));
}

TEST_F(KekuleNumberGeneratorTest, NumbersBeyondSixtyFourBitsAreLeftNil)
{
    // A line of 64 fathers: generation g gets 2^g up to g = 62; 2^63 does not fit.
    QList<Person *> line{person(QStringLiteral("G0"))};
    for (int g = 1; g <= 64; ++g) {
        // Appended before the families are linked, because the next line reads line[g]. The index
        // in the list equals the generation, with the starting person at 0.
        line.append(person(QStringLiteral("G%1").arg(g)));
        parents(line[g - 1], line[g], nullptr);
    }
    // The mothers of generations 61 and 62: 2^62 + 1 fits, 2^63 + 1 does not.
    Person *mother62 = person(QStringLiteral("M62"), {}, true);
    Person *mother63 = person(QStringLiteral("M63"), {}, true);
    // Generation 61 now has two parent families, one with the father and one with this mother, and
    // both are followed.
    parents(line[61], nullptr, mother62);
    parents(line[62], nullptr, mother63);

    ASSERT_TRUE(generator().generateKekuleNumberForPerson(line[0]).ok());
    EXPECT_EQ(line[1]->kekule(), Number(2));
    // The 1 is widened before the shift, since a shift by 40 would not fit a 32-bit int.
    EXPECT_EQ(line[40]->kekule(), Number(qint64(1) << 40));
    EXPECT_EQ(line[62]->kekule(), Number(qint64(1) << 62));
    EXPECT_EQ(mother62->kekule(), Number((qint64(1) << 62) + 1));
    EXPECT_EQ(line[63]->kekule(), std::nullopt);
    // Nobody above a person whose number did not fit gets one either; the line does not start
    // again with a wrapped value.
    EXPECT_EQ(line[64]->kekule(), std::nullopt);
    EXPECT_EQ(mother63->kekule(), std::nullopt);
}

TEST_F(KekuleNumberGeneratorTest, LargeStartNumberReachesTheLimitSooner)
{
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *grandfather = person(QStringLiteral("Grandfather"));
    // The family has no children, so the start number passed below stands for a child that does
    // not exist.
    Family *family = this->family(father, mother, {});
    parents(father, grandfather, nullptr);
    const qint64 largest = std::numeric_limits<qint64>::max();

    // The largest value is 2^63 - 1, and halving it drops the remainder to 2^62 - 1. Doubled, that
    // gives the father 2^63 - 2, and one more gives the mother exactly the limit. The grandfather
    // would need twice the father's number, which no longer fits.
    ASSERT_TRUE(generator().generateKekuleNumberForFamilyWithStartKekuleNumber(family, largest / 2).ok());
    EXPECT_EQ(father->kekule(), Number(largest - 1));
    EXPECT_EQ(mother->kekule(), Number(largest));
    EXPECT_EQ(grandfather->kekule(), std::nullopt);
}

TEST_F(KekuleNumberGeneratorTest, InterwovenGenerationsAreWalkedInLinearTime)
{
    // Every couple of a generation is the parents of both partners of the generation below, so the
    // number of paths doubles with each of the 200 generations: a walk of every path would not end.
    constexpr int generations = 200;
    Person *root = person(QStringLiteral("Root"));
    QList<Person *> men;
    QList<Person *> women;
    for (int g = 1; g <= generations; ++g) {
        men.append(person(QStringLiteral("Man%1").arg(g)));
        women.append(person(QStringLiteral("Woman%1").arg(g), {}, true));
    }
    parents(root, men[0], women[0]);
    // Index g holds generation g + 1, so each pass makes the couple of generation g + 1 the
    // parents of both partners of generation g. The loop starts at 1 because the first couple was
    // linked to the root above.
    for (int g = 1; g < generations; ++g)
        family(men[g], women[g], {men[g - 1], women[g - 1]});

    // No time is measured: the test passes by finishing. The walk has to renumber shared ancestors
    // for the later path without following each path separately.
    ASSERT_TRUE(generator().generateKekuleNumberForPerson(root).ok());
    // Generation 2 is reached from the father (4, 5) and then from the mother (6, 7).
    EXPECT_EQ(men[1]->kekule(), Number(6));
    EXPECT_EQ(women[1]->kekule(), Number(7));
    // Generation 62 is the last that fits: through the mothers' line its couple ends as 2^63 - 2, 2^63 - 1.
    EXPECT_EQ(women[61]->kekule(), Number(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(men[61]->kekule(), Number(std::numeric_limits<qint64>::max() - 1));
    // The smallest number in generation 63 is 2^63, along the line of fathers, so no path to this
    // man yields one that fits.
    EXPECT_EQ(men[62]->kekule(), std::nullopt);
    EXPECT_EQ(women[generations - 1]->kekule(), std::nullopt);
}

TEST_F(KekuleNumberGeneratorTest, TraverseAndStartNumberAddToExistingNumbers)
{
    Person *child = person(QStringLiteral("Child"));
    Person *father = person(QStringLiteral("Father"));
    Person *mother = person(QStringLiteral("Mother"), {}, true);
    Person *bystander = person(QStringLiteral("Bystander"));
    // Set by hand on somebody without a family, to show that the traversal below does not clear
    // the document first.
    bystander->setKekule(42);
    Family *family = parents(child, father, mother);

    // The 5 is taken as the child's number but not written to the child; only the parents are
    // numbered, with 10 and 11.
    ASSERT_TRUE(generator().traverseFamiliesForPerson(child, 5).ok());
    EXPECT_EQ(child->kekule(), std::nullopt);
    EXPECT_EQ(father->kekule(), Number(10));
    EXPECT_EQ(mother->kekule(), Number(11));
    EXPECT_EQ(bystander->kekule(), Number(42));

    // Replaces the 10 and 11 from the traversal with 2 * 3 and 2 * 3 + 1.
    ASSERT_TRUE(generator().generateKekuleNumberForFamilyWithStartKekuleNumber(family, 3).ok());
    EXPECT_EQ(father->kekule(), Number(6));
    EXPECT_EQ(mother->kekule(), Number(7));
}

TEST_F(KekuleNumberGeneratorTest, RefusesWhatItCannotNumberFrom)
{
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    // Belongs to the other document's context, while the generator works on the fixture's own.
    Person *foreign = ContextOperations::createNewPerson(*other);
    Person *gone = person(QStringLiteral("Gone"));
    Person *kept = person(QStringLiteral("Kept"));
    // A number that must survive the refusals: a generator that cleared the old numbers before
    // checking its argument would lose it.
    kept->setKekule(1);
    ASSERT_TRUE(ContextOperations::removePerson(context(), gone).ok());
    // Exists in the right context, though it has neither partners nor children, so that the start
    // number 0 is what is being tested.
    Family *family = this->family(nullptr, nullptr, {});

    EXPECT_FALSE(generator().generateKekuleNumberForPerson(nullptr).ok());
    EXPECT_FALSE(generator().generateKekuleNumberForPerson(foreign).ok());
    EXPECT_FALSE(generator().generateKekuleNumberForPerson(gone).ok());
    EXPECT_FALSE(generator().generateKekuleNumberForFamily(nullptr).ok());
    EXPECT_FALSE(generator().generateKekuleNumberForFamilyWithStartKekuleNumber(family, 0).ok());
    // The person is valid here, which leaves the negative number as the ground for refusal.
    // Numbers start at 1.
    EXPECT_FALSE(generator().traverseFamiliesForPerson(kept, -1).ok());
    // A refusal changes nothing.
    EXPECT_EQ(kept->kekule(), Number(1));
    EXPECT_EQ(foreign->kekule(), std::nullopt);
}

} // namespace
