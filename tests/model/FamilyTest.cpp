// A family's partners and children, its names, events and marriage values, emptiness and hooks.

#include "model/Family.h"
#include "model/ChildRelation.h"
#include "model/FunctionPaneDescription.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/CoreTestHelpers.h"

using namespace Qt::StringLiterals;

namespace {

using CoreTest::noon;

} // namespace

// Tests what a family derives from its partners, children, events and notes. The fixture's helpers
// build people and family events in the context that ModelFixture supplies, and each test links
// them to a new family and reads the derived values back. Birth and death dates are written
// straight into the cached attributes, so the date rules are tested without any birth or death
// event. Several checks compare lists, which fixes the order of the answers as well as their
// content.
class FamilyTest : public ModelFixture {
protected:
    // The last name defaults to an empty string, not a null one; tests that create somebody by
    // first name alone rely on an empty last name counting as none.
    Person *named(const char *first, const char *last = "")
    {
        Person *person = newPerson();
        person->setFirstName(QString::fromUtf8(first));
        person->setLastName(QString::fromUtf8(last));
        return person;
    }
    // Date and text are stored separately and nothing here compares them, so a test can give two
    // people the same date with different texts. The ASSERT lines return from this helper alone;
    // the calling test goes on.
    void born(Person *person, const QDateTime &date, const char *text)
    {
        ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDateAsDate"_s, date).ok());
        ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDate"_s, QString::fromUtf8(text)).ok());
    }
    // Returns a value, so it has to use EXPECT: the ASSERT macros need a void function. A
    // coordinate object is inserted and linked only on request, which leaves the event without one
    // by default.
    ManagedObject *event(Family *family, int type, const char *place, bool withCoordinate = false)
    {
        ManagedObject *event = family->createNewFamilyEvent();
        EXPECT_TRUE(event->setValueForKey(u"type"_s, type).ok());
        EXPECT_TRUE(event->setValueForKey(u"place"_s, QString::fromUtf8(place)).ok());
        if (withCoordinate) {
            EXPECT_TRUE(
                event->setValueForKey(u"coordinate"_s, KeyValueCoding::toVariant(insert(u"Coordinate"_s)))
                    .ok());
        }
        return event;
    }
};

TEST_F(FamilyTest, PartnersAndNames)
{
    Person *max = named("Max", "Berg");
    Person *eva = named("Eva", "Ost");
    Person *other = named("Tom");
    Family *family = newFamily();
    family->setMan(max);
    family->setWoman(eva);

    // The answer is the other partner. Somebody outside the family and a null person both give
    // null, so callers can pass either.
    EXPECT_EQ(family->partnerForPerson(max), eva);
    EXPECT_EQ(family->partnerForPerson(eva), max);
    EXPECT_EQ(family->partnerForPerson(other), nullptr);
    EXPECT_EQ(family->partnerForPerson(nullptr), nullptr);
    EXPECT_EQ(family->familyName(), u"Max Berg / Eva Ost"_s);
    // The man's last name comes first. The optional separates "no last name at all" from a name,
    // which the next test uses for empty names.
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(u"Berg"_s));
    EXPECT_EQ(family->allParentsInFamily(), (QList<Person *>{max, eva}));
    EXPECT_EQ(family->representativePerson(), max);
    EXPECT_EQ(family->objectDescription(), u"Family Max Berg / Eva Ost"_s);
    EXPECT_EQ(family->objectIcon(), Images::imageNamed(u"Family.png"_s));

    // A null last name has to be passed over just like an empty one.
    max->setLastName(QString());
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(u"Ost"_s))
        << "the woman's when the man has none";
    // setMan and setWoman were called on the family alone; the lists on the person's side follow
    // from the inverse relationship.
    EXPECT_EQ(max->familiesAsMan(), QList<Family *>{family});
    EXPECT_EQ(eva->familiesAsWoman(), QList<Family *>{family});
}

TEST_F(FamilyTest, AFamilyWithOnlyAWoman)
{
    Person *eva = named("Eva");
    Family *family = newFamily();
    family->setWoman(eva);
    EXPECT_EQ(family->representativePerson(), eva);
    EXPECT_EQ(family->familyName(), u"Eva"_s);
    EXPECT_FALSE(family->familyLastName().has_value()) << "her last name is empty";
    eva->setLastName(u"Ost"_s);
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(u"Ost"_s));
    EXPECT_EQ(family->partnerForPerson(eva), nullptr);
    // One member is not enough to make a family non-empty, even when she has a name. The image
    // asked for next is the warning mark.
    EXPECT_TRUE(family->isEmpty());
    EXPECT_EQ(family->labelImage(), Images::imageNamed(u"WarningMark.png"_s));

    // With no members the text is empty, the optional has no value and the pointer is null;
    // callers have to handle all three.
    Family *nobody = newFamily();
    EXPECT_EQ(nobody->familyName(), QString());
    EXPECT_FALSE(nobody->familyLastName().has_value());
    EXPECT_EQ(nobody->representativePerson(), nullptr);
}

TEST_F(FamilyTest, Emptiness)
{
    struct Row {
        const char *what;
        std::function<void(Family *)> give;
        bool empty;
    };
    // Two members in any of the tested pairings make a family non-empty: two children, two
    // partners, or a woman with a child. A man with an event, a note alone or a label alone does
    // so too. A bookmark does not count, so a family that is merely bookmarked stays empty.
    const Row rows[] = {
        {"nothing", [](Family *) {}, true},
        {"only a man", [this](Family *f) { f->setMan(newPerson()); }, true},
        {"only one child", [this](Family *f) { f->addChildToFamily(newPerson()); }, true},
        {"two children",
         [this](Family *f) {
             f->addChildToFamily(newPerson());
             f->addChildToFamily(newPerson());
         },
         false},
        {"man and woman",
         [this](Family *f) {
             f->setMan(newPerson());
             f->setWoman(newPerson());
         },
         false},
        {"a woman and a child",
         [this](Family *f) {
             f->setWoman(newPerson());
             f->addChildToFamily(newPerson());
         },
         false},
        {"a man and an event",
         [this](Family *f) {
             f->setMan(newPerson());
             f->createNewFamilyEvent();
         },
         false},
        {"a note", [](Family *f) { f->createNote(); }, false},
        {"a label", [this](Family *f) { f->setLabel(insert(u"Label"_s)); }, false},
        {"a bookmark", [](Family *f) { f->setIsBookmarked(true); }, true},
    };
    for (const Row &row : rows) {
        Family *family = newFamily();
        row.give(family);
        EXPECT_EQ(family->isEmpty(), row.empty) << row.what;
        // The same answer has to come through key-value coding, where the property is looked up by
        // its name.
        EXPECT_EQ(family->valueForKey(u"isEmpty"_s).toBool(), row.empty) << row.what;
    }
}

TEST_F(FamilyTest, Children)
{
    Person *anna = named("Anna");
    Person *ben = named("Ben");
    Family *family = newFamily();
    EXPECT_EQ(family->stringWithAllChildNames(), QString());

    // Adding a child creates a relation object and returns it. The relation, not the person,
    // carries the type, so one child can be linked differently to different families.
    ChildRelation *first = family->addChildToFamily(anna);
    ChildRelation *second = family->addChildToFamily(ben);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->family(), family);
    EXPECT_EQ(first->child(), anna);
    EXPECT_EQ(first->relationType(), ChildRelation::Biological) << "the model's default type";
    EXPECT_EQ(family->stringWithAllChildNames(), u"Anna; Ben"_s);
    // Children keep the order in which they were added. With no partners set, the list of all
    // persons equals the list of children, and the first child represents the family.
    EXPECT_EQ(family->allChildsInFamily(), (QList<Person *>{anna, ben}));
    EXPECT_EQ(family->allPersonsInFamily(), (QList<Person *>{anna, ben}));
    EXPECT_EQ(family->representativePerson(), anna);
    EXPECT_TRUE(family->isChildInFamily(ben));
    EXPECT_FALSE(family->isChildInFamily(named("Tom")));
    EXPECT_EQ(family->childRelationForChild(ben), second);
    EXPECT_EQ(family->childRelationForChild(nullptr), nullptr);

    // Nothing stops a second relation of the same child.
    ChildRelation *again = family->addChildToFamily(anna);
    EXPECT_NE(again, first);
    // With two relations for the same child the lookup returns the earlier one, while the name
    // list shows the child once per relation.
    EXPECT_EQ(family->childRelationForChild(anna), first);
    EXPECT_EQ(family->stringWithAllChildNames(), u"Anna; Ben; Anna"_s);
}

TEST_F(FamilyTest, MemberListsTellTheirObservers)
{
    Family *family = newFamily();
    QStringList heard;
    for (const char *key : {"allChildsInFamily", "allParentsInFamily", "allPersonsInFamily"})
        context().addObserver(family, QString::fromUtf8(key),
                              [&](ManagedObject *, const QString &k) { heard.append(k); });
    family->setMan(newPerson());
    // The list comparison also proves that each key is heard once and that the children's key
    // stays silent when a partner changes. Clearing the list before the next step keeps the two
    // changes apart.
    EXPECT_EQ(heard, (QStringList{u"allParentsInFamily"_s, u"allPersonsInFamily"_s}));
    heard.clear();
    family->addChildToFamily(newPerson());
    EXPECT_EQ(heard, (QStringList{u"allChildsInFamily"_s, u"allPersonsInFamily"_s}));
}

TEST_F(FamilyTest, SearchTextAndDate)
{
    Person *max = named("Max", "Berg");
    Person *eva = named("Eva", "Berg");
    Family *family = newFamily();
    family->setMan(max);
    family->setWoman(eva);
    family->addChildToFamily(named("Anna"));
    family->addChildToFamily(named("Ben"));
    EXPECT_EQ(family->stringForSearching(), u"Max Berg Eva BergAnna; Ben"_s);

    Family *motherOnly = newFamily();
    motherOnly->setWoman(eva);
    EXPECT_EQ(motherOnly->stringForSearching(), u"Eva Berg"_s) << "no leading blank";

    // Without any birth date there is no value. With one date, that partner's text is used; with
    // two, the earlier date decides and its text is returned.
    EXPECT_FALSE(family->dateStringForSearching().has_value());
    born(eva, noon(1952, 3, 1), "1 MAR 1952");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(u"1 MAR 1952"_s));
    born(max, noon(1950, 6, 2), "2 JUN 1950");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(u"2 JUN 1950"_s))
        << "the elder partner's";
    // Both dates are now 1 March 1952, but his text is written differently, so the result shows
    // whose text was taken.
    born(max, noon(1952, 3, 1), "1.3.1952");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(u"1 MAR 1952"_s))
        << "a tie: the woman's";
}

TEST_F(FamilyTest, EarliestBirthAndLatestProjectedDeath)
{
    // The projected death depends on this setting, which is shared by the whole process. It is
    // removed at the end so that later tests do not inherit 90 years.
    UserDefaults::standard().setValue(u"maxPersonAge"_s, 90);
    Person *max = named("Max");
    Person *eva = named("Eva");
    Family *family = newFamily();
    family->setMan(max);
    family->setWoman(eva);
    EXPECT_FALSE(family->eariestDateOfManAndWoman().isValid());
    EXPECT_FALSE(family->latestDateOfManAndWoman().isValid());

    born(max, noon(1950, 1, 1), "1950");
    EXPECT_EQ(family->eariestDateOfManAndWoman(), noon(1950, 1, 1));
    // No death date is known, so 1950 + 90 = 2040 stands in for it.
    EXPECT_EQ(family->latestDateOfManAndWoman(), noon(2040, 1, 1)) << "birth plus the maximal age";
    born(eva, noon(1948, 1, 1), "1948");
    EXPECT_EQ(family->eariestDateOfManAndWoman(), noon(1948, 1, 1));
    // His known death in 2000 replaces the projected 2040. Hers is still projected, 1948 + 90 =
    // 2038, and the later of 2000 and 2038 wins.
    ASSERT_TRUE(max->setPrimitiveValueForKey(u"cached_deathDateAsDate"_s, noon(2000, 1, 1)).ok());
    EXPECT_EQ(family->latestDateOfManAndWoman(), noon(2038, 1, 1)) << "her projected death is later";
    UserDefaults::standard().removeValue(u"maxPersonAge"_s);
}

TEST_F(FamilyTest, EventsMarriageAndCoordinates)
{
    Family *family = newFamily();
    // Despite its name this answers a number with three states: 0 without events, 1 when an event
    // lacks a coordinate, 2 when every event has one. A test for true or false would mix up 1 and
    // 2.
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 0);
    EXPECT_FALSE(family->marriagePlace().has_value());
    // The two marriages surround an event of another type, so the list shows creation order and
    // the lookup by type has to skip over entries.
    ManagedObject *first = event(family, Family::marriageEventType, "Bonn", true);
    ManagedObject *divorce = event(family, 3, "Köln", true);
    ManagedObject *second = event(family, Family::marriageEventType, "Berlin", true);
    EXPECT_EQ(family->events(), (QList<ManagedObject *>{first, divorce, second}));
    EXPECT_EQ(family->firstEventOfType(3), divorce);
    EXPECT_EQ(family->firstEventOfType(7), nullptr);
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 2);
    EXPECT_EQ(family->hasCoordinatesImage(), Images::imageNamed(u"SmallHasCoordinateIcon.png"_s));

    // The cached values may come from the marriage edited last; the place is the first marriage's.
    ASSERT_TRUE(family->setPrimitiveValueForKey(u"cached_marriageLocation"_s, u"Berlin"_s).ok());
    // marriagePlace reads the events and finds Bonn first; marriageLocation returns the cached
    // text, here set to Berlin by hand. The two may differ, so they cannot replace each other.
    EXPECT_EQ(family->marriagePlace(), std::optional<QString>(u"Bonn"_s));
    EXPECT_EQ(family->marriageLocation(), std::optional<QString>(u"Berlin"_s));
    EXPECT_FALSE(family->marriageDate().has_value());

    // One event without a coordinate among four is enough to move the state from 2 to 1 and to
    // switch to the lighter icon.
    event(family, 4, "Paris");
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 1);
    EXPECT_EQ(family->hasCoordinatesImage(), Images::imageNamed(u"SmallHasCoordinateLightIcon.png"_s));
}

TEST_F(FamilyTest, RemovingAnEventMakesItADivorceBeforeDeletingIt)
{
    Family *family = newFamily();
    ManagedObject *marriage = event(family, Family::marriageEventType, "Bonn");
    QList<std::pair<qint64, bool>> seen;
    // Records the type and the deletion state at the moment of each change, which the final state
    // of the object could no longer show.
    context().addObserver(marriage, u"type"_s, [&](ManagedObject *object, const QString &) {
        seen.append({object->integerForKey(u"type"_s), object->isDeleted()});
    });
    family->removeFamilyEvent(marriage);
    // Exactly one change is heard, to type 3, while the event is not yet deleted. Observers of the
    // type can therefore still read the object; deleting first would break that.
    EXPECT_EQ(seen, (QList<std::pair<qint64, bool>>{{3, false}}));
    EXPECT_TRUE(marriage->isDeleted());
    EXPECT_TRUE(family->events().isEmpty());
    EXPECT_FALSE(family->marriageDate().has_value());
    EXPECT_FALSE(family->marriageDateAsDate().isValid());
    EXPECT_FALSE(family->marriageLocation().has_value());

    // An event that belongs to a person is left alone, so the call needs no check by the caller.
    ManagedObject *personal = newPerson()->createNewPersonEvent();
    family->removeFamilyEvent(personal);
    EXPECT_FALSE(personal->isDeleted()) << "not a family event";
}

TEST_F(FamilyTest, HooksNotesAndSources)
{
    Family *family = newFamily();
    const auto pane = family->objectEditFunctionPaneDescription();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->functionPaneName(), u"EditFamilyPane"_s);
    EXPECT_EQ(pane->managedObjectContext(), &context());
    // The pane receives the family through an attribute wrapped in a variant, so the key
    // familyObject is part of the agreement between the two.
    EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(u"familyObject"_s)),
              family);

    Note *own = family->createNote();
    ManagedObject *marriage = family->createNewFamilyEvent();
    // createNewFamilyEvent returns the general object type; the cast reaches the note interface
    // that events share with families.
    Note *ofEvent = dynamic_cast<NoteContainer *>(marriage)->createNote();
    EXPECT_EQ(family->allNotesWithNotesFromSubObjects(), (QList<Note *>{own, ofEvent}));

    ManagedObject *source = insert(u"Source"_s);
    ManagedObject *other = insert(u"Source"_s);
    // Three citations name two sources, because the first source is cited by both the family and
    // its marriage. The set over all sub-objects therefore holds two entries, and the family's own
    // list holds one.
    for (auto [container, cited] : {std::pair<ManagedObject *, ManagedObject *>{family, source},
                                    {marriage, source},
                                    {marriage, other}}) {
        ManagedObject *citation = insert(u"SourceRelation"_s);
        ASSERT_TRUE(
            citation->setValueForKey(u"sourceContainer"_s, KeyValueCoding::toVariant(container)).ok());
        ASSERT_TRUE(citation->setValueForKey(u"source"_s, KeyValueCoding::toVariant(cited)).ok());
    }
    EXPECT_EQ(family->allSourcesForObjectAndSubObjects(), (QSet<ManagedObject *>{source, other}));
    EXPECT_EQ(family->allSources(), QList<ManagedObject *>{source});

    Family *second = newFamily();
    EXPECT_EQ(family->compare(family), 0);
    // Neither family has partners, so names cannot order them. The comparison must still be
    // non-zero and change its sign when the sides are swapped, as a stable sort order requires.
    EXPECT_EQ(family->compare(second), -second->compare(family));
    EXPECT_NE(family->compare(second), 0);

    family->setIsBookmarked(true);
    EXPECT_EQ(family->labelImage(), Images::imageNamed(u"BookmarkedIcon.png"_s));
}
