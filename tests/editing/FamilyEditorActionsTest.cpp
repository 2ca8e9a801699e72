// What the family editor's views do to the model: who may fill a partner or child slot, new
// partners and children with their last names, removing a partner (the person goes only when
// nothing else holds on to them) and children (the relation goes), the families "add partner",
// "add parents" and a child's jump make, and the order of a person's partner families.

#include "editing/families/FamilyEditorActions.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Runs the family editor's operations directly on the objects of a document, with no view
// involved. Each test builds persons and families with the fixture, calls the operation and reads
// the links back; where objects may be made or deleted, several tests also compare the number
// stored before and after, because correct links alone would not reveal a stray object. Deletions
// and dates that a test sets itself are followed by processPendingChanges() before the operation
// under test runs.
class FamilyEditorActionsTest : public DocumentFixture {
protected:
    // Fetches all objects of the entity and counts them. A failed fetch gives -1, which no real
    // count can equal.
    int count(const char *entity)
    {
        FetchRequest request(QString::fromUtf8(entity));
        const auto found = context().executeFetchRequest(request);
        return found ? int(found->size()) : -1;
    }
    // The fatal assertion needs a void return type and leaves only this helper; the calling test
    // would go on.
    void marry(Family *family, const char *date)
    {
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        ASSERT_NE(event, nullptr);
        event->setDate(QString::fromUtf8(date));
        context().processPendingChanges();
    }
};

TEST_F(FamilyEditorActionsTest, NoMemberOfTheFamilyTakesASecondPlaceInIt)
{
    Person *man = person(u"Hans"_s, u"Berg"_s);
    Person *woman = person(u"Ida"_s, u"Berg"_s, true);
    Person *child = person(u"Jan"_s, u"Berg"_s);
    Person *stranger = person(u"Kurt"_s, u"Tal"_s);
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    Family *family = this->family(man, woman, {child});
    // The second document has to stay open as long as its person is used, so the context is held
    // to the end of the test.
    std::unique_ptr<ObjectContext> other = openDocument(u"Other.arbsql"_s);
    Person *elsewhere = ContextOperations::createNewPerson(*other);
    // The pointer is still handed to the operations after the deletion, which must recognise the
    // state of the object and refuse it.
    Person *gone = person(u"Gone"_s);
    (void)context().deleteObject(gone);
    context().processPendingChanges();

    const struct {
        const char *what;
        Person *candidate;
        bool may;
    } cases[] = {
        {"the man", man, false},           {"the woman", woman, false},
        {"a child", child, false},         {"someone else", stranger, true},
        {"nobody", nullptr, false},        {"another document's person", elsewhere, false},
        {"a deleted person", gone, false},
    };
    // The check and the two operations have to agree for each candidate: what mayJoinFamily()
    // refuses, setPartner() and addChild() must refuse too, leaving the family as it was.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(FamilyEditorActions::mayJoinFamily(family, test.candidate), test.may);
        const bool asWoman =
            FamilyEditorActions::setPartner(family, FamilyEditorActions::womanKey(), test.candidate);
        EXPECT_EQ(asWoman, test.may);
        // The place is already taken by Ida, so an accepted candidate replaces her: Kurt becomes
        // the woman, while after a refusal Ida is still there.
        EXPECT_EQ(family->woman(), test.may ? test.candidate : woman);
        // Ida must be back before the child is tried. Otherwise Kurt would already be a member as
        // the woman, and addChild() would have to refuse him.
        family->setWoman(woman);
        const ChildRelation *relation = FamilyEditorActions::addChild(family, test.candidate);
        EXPECT_EQ(relation != nullptr, test.may);
        // Takes the accepted child out again, so that each case starts from the same family and
        // the last check finds Jan alone.
        if (relation)
            FamilyEditorActions::removeChildRelations(family, {const_cast<ChildRelation *>(relation)});
    }
    EXPECT_EQ(family->man(), man);
    EXPECT_EQ(family->allChildsInFamily(), QList<Person *>{child});
}

TEST_F(FamilyEditorActionsTest, ARemovedPartnerIsDeletedOnlyWhenNothingHoldsOnToThem)
{
    Person *named = person(u"Hans"_s, u"Berg"_s);
    Person *unnamedLinked = person(QString());
    Person *unnamedAlone = person(QString());
    Family *first = family(named, unnamedLinked);
    Family *second = family(nullptr, unnamedLinked); // the unnamed spouse also links this family
    Family *third = family(unnamedAlone, nullptr);
    // A starting count taken after the setup; of the three removals below, only the last may lower
    // it.
    const int persons = count("Person");

    FamilyEditorActions::removePartner(first, FamilyEditorActions::manKey());
    EXPECT_EQ(first->man(), nullptr);
    EXPECT_FALSE(named->isDeleted()) << "a person with a name stays";
    // Having no name is not enough for deletion: this person is also the woman of the second
    // family, and that link keeps her in the document.
    FamilyEditorActions::removePartner(first, FamilyEditorActions::womanKey());
    EXPECT_FALSE(unnamedLinked->isDeleted()) << "an empty person of another family stays";
    EXPECT_EQ(second->woman(), unnamedLinked);
    FamilyEditorActions::removePartner(third, FamilyEditorActions::manKey());
    EXPECT_TRUE(unnamedAlone->isDeleted()) << "an empty person of no family goes";
    EXPECT_EQ(count("Person"), persons - 1);
}

TEST_F(FamilyEditorActionsTest, NewPartnersAndChildrenTakeTheFamilysLastNames)
{
    Person *man = person(u"Hans"_s, u"Berg"_s);
    Person *woman = person(u"Ida"_s, u"Tal"_s, true);
    Family *both = family(man, woman);
    ChildRelation *relation = FamilyEditorActions::addNewChild(both);
    ASSERT_NE(relation, nullptr);
    // The man's last name comes first, then the woman's, and with neither partner the name stays
    // empty, as the two families below show.
    EXPECT_EQ(relation->child()->lastName(), u"Berg"_s) << "the man's name, though the woman has another";
    EXPECT_EQ(relation->relationType(), 0);

    Family *onlyWoman = family(nullptr, person(u"Eva"_s, u"Roth"_s, true));
    EXPECT_EQ(FamilyEditorActions::addNewChild(onlyWoman)->child()->lastName(), u"Roth"_s);
    EXPECT_TRUE(FamilyEditorActions::addNewChild(family(nullptr, nullptr))->child()->lastName().isEmpty());

    // A new partner is named after the children, and a woman in the woman's place.
    Family *children = family(nullptr, nullptr, {person(QString()), person(u"Paul"_s, u"Lind"_s)});
    // The first child has no last name, so the search must go on to the second, which gives Lind.
    Person *mother = FamilyEditorActions::addNewPartner(children, FamilyEditorActions::womanKey());
    ASSERT_NE(mother, nullptr);
    EXPECT_EQ(children->woman(), mother);
    EXPECT_TRUE(mother->isFemale());
    EXPECT_EQ(mother->lastName(), u"Lind"_s);
    // Unlike addPartner(), which makes another family when both places are filled, this call works
    // on the given family only and answers null.
    EXPECT_EQ(FamilyEditorActions::addNewPartner(children, FamilyEditorActions::womanKey()), nullptr)
        << "the place is taken";
}

TEST_F(FamilyEditorActionsTest, AddingAPartnerFillsTheEmptyPlaceOrMakesANewFamily)
{
    Person *man = person(u"Hans"_s, u"Berg"_s);
    Family *single = family(man, nullptr);
    const int families = count("Family");
    // The key names the partner whose view the call comes from, not the place to fill: the man's
    // key fills the woman's place. The same family comes back because it had room.
    EXPECT_EQ(FamilyEditorActions::addPartner(single, FamilyEditorActions::manKey()), single);
    ASSERT_NE(single->woman(), nullptr);
    EXPECT_TRUE(single->woman()->isFemale()) << "the man's view adds a woman";
    EXPECT_EQ(count("Family"), families);

    // The same call again now finds both places filled, so Hans gets a second family with another
    // new woman, and the first one keeps its partners.
    Family *second = FamilyEditorActions::addPartner(single, FamilyEditorActions::manKey());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, single);
    EXPECT_EQ(second->man(), man);
    ASSERT_NE(second->woman(), nullptr);
    EXPECT_NE(second->woman(), single->woman());
    EXPECT_EQ(count("Family"), families + 1);

    // From the woman's view the new partner keeps the gender a new person has.
    Family *third = FamilyEditorActions::addPartner(second, FamilyEditorActions::womanKey());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->woman(), second->woman());
    ASSERT_NE(third->man(), nullptr);
    // Compared with a freshly made person instead of a fixed value, so the test holds whatever
    // gender new persons start with.
    EXPECT_EQ(third->man()->isFemale(), ContextOperations::createNewPerson(context())->isFemale());
}

TEST_F(FamilyEditorActionsTest, RemovedChildrenLoseTheirRelationAndStayInTheDocument)
{
    Person *a = person(u"A"_s);
    Person *b = person(u"B"_s);
    Family *family = this->family(nullptr, nullptr, {a, b});
    const int relations = count("ChildRelation");
    FamilyEditorActions::removeChildRelations(family, {family->childRelationForChild(a)});
    EXPECT_EQ(family->allChildsInFamily(), QList<Person *>{b});
    EXPECT_EQ(count("ChildRelation"), relations - 1) << "no relation is left without its family";
    EXPECT_FALSE(a->isDeleted());
    // The link must be gone when seen from the child as well, not just from the family.
    EXPECT_TRUE(a->familiesWithPersonAsChild().isEmpty());
}

TEST_F(FamilyEditorActionsTest, AChildsJumpOpensTheirOnlyFamilyOrMakesOne)
{
    Person *son = person(u"Jan"_s);
    Person *daughter = person(u"Lea"_s, QString(), true);
    Person *twice = person(u"Max"_s);
    Family *own = family(nullptr, person(u"Eva"_s, QString(), true));
    own->setMan(son);
    // Two families with Max as a partner leave no single one to open.
    family(twice, nullptr);
    family(twice, nullptr);
    context().processPendingChanges();

    // The family meant is the one where the child is a partner, not the one they are a child in.
    EXPECT_EQ(FamilyEditorActions::familyOfChild(son), own);
    Family *made = FamilyEditorActions::familyOfChild(daughter);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->woman(), daughter) << "a daughter becomes the woman";
    EXPECT_EQ(made->man(), nullptr);
    // Counted after the daughter's family was made, so only the call for Max can change it.
    const int families = count("Family");
    EXPECT_EQ(FamilyEditorActions::familyOfChild(twice), nullptr);
    EXPECT_EQ(count("Family"), families) << "several families open nothing and make nothing";
}

TEST_F(FamilyEditorActionsTest, ParentsAreAFamilyWithThePersonAsOnlyChild)
{
    Person *child = person(u"Jan"_s);
    Family *parents = FamilyEditorActions::addParents(child);
    ASSERT_NE(parents, nullptr);
    // Both places stay empty: no placeholder persons are made for the parents.
    EXPECT_EQ(parents->man(), nullptr);
    EXPECT_EQ(parents->woman(), nullptr);
    EXPECT_EQ(parents->allChildsInFamily(), QList<Person *>{child});
}

TEST_F(FamilyEditorActionsTest, PartnerFamiliesFollowTheParsedMarriageDateNotItsText)
{
    // The dates are set as text and must be parsed to be ordered, so the formats are set before
    // any date is.
    DateParser::setStandardDateFormats();
    Person *man = person(u"Hans"_s);
    // Made in the order late, undated, early, so neither this order nor the order of the date
    // texts gives the expected result. The family without a marriage date goes last.
    Family *late = family(man, person(u"Ida"_s, QString(), true));
    Family *undated = family(man, person(u"Lea"_s, QString(), true));
    Family *early = family(man, person(u"Eva"_s, QString(), true));
    marry(late, "1 JAN 1900"); // as text before "12 MAR 1850"
    marry(early, "12 MAR 1850");
    EXPECT_EQ(FamilyEditorActions::partnerFamiliesByMarriageDate(man),
              (QList<Family *>{early, late, undated}));

    Person *older = person(u"Old"_s);
    Person *younger = person(u"Young"_s);
    Person *unknown = person(u"Unknown"_s);
    older->setBirthDate(u"3 FEB 1880"_s);
    younger->setBirthDate(u"10 JAN 1890"_s);
    context().processPendingChanges();
    // The children are passed in exactly the reverse of the expected order. As text "10 JAN 1890"
    // would also come before "3 FEB 1880", so only parsed dates put the older one first; the child
    // without a date ends up last.
    Family *children = family(nullptr, nullptr, {unknown, younger, older});
    EXPECT_EQ(FamilyEditorActions::childrenByBirthDate(children), (QList<Person *>{older, younger, unknown}));
}
