// A family's partners and children, its names, events and marriage values, emptiness and hooks.

#include "model/Family.h"
#include "model/ChildRelation.h"
#include "model/FunctionPaneDescription.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "tests/model/ModelFixture.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

QDateTime noon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

} // namespace

class FamilyTest : public ModelFixture {
protected:
    Person *named(const char *first, const char *last = "")
    {
        Person *person = newPerson();
        person->setFirstName(str(first));
        person->setLastName(str(last));
        return person;
    }
    void born(Person *person, const QDateTime &date, const char *text)
    {
        ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_birthDateAsDate"), date).ok());
        ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_birthDate"), str(text)).ok());
    }
    ManagedObject *event(Family *family, int type, const char *place, bool withCoordinate = false)
    {
        ManagedObject *event = family->createNewFamilyEvent();
        EXPECT_TRUE(event->setValueForKey(str("type"), type).ok());
        EXPECT_TRUE(event->setValueForKey(str("place"), str(place)).ok());
        if (withCoordinate) {
            EXPECT_TRUE(
                event->setValueForKey(str("coordinate"), KeyValueCoding::toVariant(insert(str("Coordinate"))))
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

    EXPECT_EQ(family->partnerForPerson(max), eva);
    EXPECT_EQ(family->partnerForPerson(eva), max);
    EXPECT_EQ(family->partnerForPerson(other), nullptr);
    EXPECT_EQ(family->partnerForPerson(nullptr), nullptr);
    EXPECT_EQ(family->familyName(), str("Max Berg / Eva Ost"));
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(str("Berg")));
    EXPECT_EQ(family->allParentsInFamily(), (QList<Person *>{max, eva}));
    EXPECT_EQ(family->representativePerson(), max);
    EXPECT_EQ(family->objectDescription(), str("Family Max Berg / Eva Ost"));
    EXPECT_EQ(family->objectIcon(), Images::imageNamed(str("Family.png")));

    max->setLastName(QString());
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(str("Ost")))
        << "the woman's when the man has none";
    EXPECT_EQ(max->familiesAsMan(), QList<Family *>{family});
    EXPECT_EQ(eva->familiesAsWoman(), QList<Family *>{family});
}

TEST_F(FamilyTest, AFamilyWithOnlyAWoman)
{
    Person *eva = named("Eva");
    Family *family = newFamily();
    family->setWoman(eva);
    EXPECT_EQ(family->representativePerson(), eva);
    EXPECT_EQ(family->familyName(), str("Eva"));
    EXPECT_FALSE(family->familyLastName().has_value()) << "her last name is empty";
    eva->setLastName(str("Ost"));
    EXPECT_EQ(family->familyLastName(), std::optional<QString>(str("Ost")));
    EXPECT_EQ(family->partnerForPerson(eva), nullptr);
    EXPECT_TRUE(family->isEmpty());
    EXPECT_EQ(family->labelImage(), Images::imageNamed(str("WarningMark.png")));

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
        {"a label", [this](Family *f) { f->setLabel(insert(str("Label"))); }, false},
        {"a bookmark", [](Family *f) { f->setIsBookmarked(true); }, true},
    };
    for (const Row &row : rows) {
        Family *family = newFamily();
        row.give(family);
        EXPECT_EQ(family->isEmpty(), row.empty) << row.what;
        EXPECT_EQ(family->valueForKey(str("isEmpty")).toBool(), row.empty) << row.what;
    }
}

TEST_F(FamilyTest, Children)
{
    Person *anna = named("Anna");
    Person *ben = named("Ben");
    Family *family = newFamily();
    EXPECT_EQ(family->stringWithAllChildNames(), QString());

    ChildRelation *first = family->addChildToFamily(anna);
    ChildRelation *second = family->addChildToFamily(ben);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->family(), family);
    EXPECT_EQ(first->child(), anna);
    EXPECT_EQ(first->relationType(), ChildRelation::Biological) << "the model's default type";
    EXPECT_EQ(family->stringWithAllChildNames(), str("Anna; Ben"));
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
    EXPECT_EQ(family->childRelationForChild(anna), first);
    EXPECT_EQ(family->stringWithAllChildNames(), str("Anna; Ben; Anna"));
}

TEST_F(FamilyTest, MemberListsTellTheirObservers)
{
    Family *family = newFamily();
    QStringList heard;
    for (const char *key : {"allChildsInFamily", "allParentsInFamily", "allPersonsInFamily"})
        context().addObserver(family, str(key), [&](ManagedObject *, const QString &k) { heard.append(k); });
    family->setMan(newPerson());
    EXPECT_EQ(heard, (QStringList{str("allParentsInFamily"), str("allPersonsInFamily")}));
    heard.clear();
    family->addChildToFamily(newPerson());
    EXPECT_EQ(heard, (QStringList{str("allChildsInFamily"), str("allPersonsInFamily")}));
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
    EXPECT_EQ(family->stringForSearching(), str("Max Berg Eva BergAnna; Ben"));

    Family *motherOnly = newFamily();
    motherOnly->setWoman(eva);
    EXPECT_EQ(motherOnly->stringForSearching(), str("Eva Berg")) << "no leading blank";

    EXPECT_FALSE(family->dateStringForSearching().has_value());
    born(eva, noon(1952, 3, 1), "1 MAR 1952");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(str("1 MAR 1952")));
    born(max, noon(1950, 6, 2), "2 JUN 1950");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(str("2 JUN 1950")))
        << "the elder partner's";
    born(max, noon(1952, 3, 1), "1.3.1952");
    EXPECT_EQ(family->dateStringForSearching(), std::optional<QString>(str("1 MAR 1952")))
        << "a tie: the woman's";
}

TEST_F(FamilyTest, EarliestBirthAndLatestProjectedDeath)
{
    UserDefaults::standard().setValue(str("maxPersonAge"), 90);
    Person *max = named("Max");
    Person *eva = named("Eva");
    Family *family = newFamily();
    family->setMan(max);
    family->setWoman(eva);
    EXPECT_FALSE(family->eariestDateOfManAndWoman().isValid());
    EXPECT_FALSE(family->latestDateOfManAndWoman().isValid());

    born(max, noon(1950, 1, 1), "1950");
    EXPECT_EQ(family->eariestDateOfManAndWoman(), noon(1950, 1, 1));
    EXPECT_EQ(family->latestDateOfManAndWoman(), noon(2040, 1, 1)) << "birth plus the maximal age";
    born(eva, noon(1948, 1, 1), "1948");
    EXPECT_EQ(family->eariestDateOfManAndWoman(), noon(1948, 1, 1));
    ASSERT_TRUE(max->setPrimitiveValueForKey(str("cached_deathDateAsDate"), noon(2000, 1, 1)).ok());
    EXPECT_EQ(family->latestDateOfManAndWoman(), noon(2038, 1, 1)) << "her projected death is later";
    UserDefaults::standard().removeValue(str("maxPersonAge"));
}

TEST_F(FamilyTest, EventsMarriageAndCoordinates)
{
    Family *family = newFamily();
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 0);
    EXPECT_FALSE(family->marriagePlace().has_value());
    ManagedObject *first = event(family, Family::marriageEventType, "Bonn", true);
    ManagedObject *divorce = event(family, 3, "Köln", true);
    ManagedObject *second = event(family, Family::marriageEventType, "Berlin", true);
    EXPECT_EQ(family->events(), (QList<ManagedObject *>{first, divorce, second}));
    EXPECT_EQ(family->firstEventOfType(3), divorce);
    EXPECT_EQ(family->firstEventOfType(7), nullptr);
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 2);
    EXPECT_EQ(family->hasCoordinatesImage(), Images::imageNamed(str("SmallHasCoordinateIcon.png")));

    // The cached values may come from the marriage edited last; the place is the first marriage's.
    ASSERT_TRUE(family->setPrimitiveValueForKey(str("cached_marriageLocation"), str("Berlin")).ok());
    EXPECT_EQ(family->marriagePlace(), std::optional<QString>(str("Bonn")));
    EXPECT_EQ(family->marriageLocation(), std::optional<QString>(str("Berlin")));
    EXPECT_FALSE(family->marriageDate().has_value());

    event(family, 4, "Paris");
    EXPECT_EQ(family->hasEventsWithoutCoordinate(), 1);
    EXPECT_EQ(family->hasCoordinatesImage(), Images::imageNamed(str("SmallHasCoordinateLightIcon.png")));
}

TEST_F(FamilyTest, RemovingAnEventMakesItADivorceBeforeDeletingIt)
{
    Family *family = newFamily();
    ManagedObject *marriage = event(family, Family::marriageEventType, "Bonn");
    QList<std::pair<qint64, bool>> seen;
    context().addObserver(marriage, str("type"), [&](ManagedObject *object, const QString &) {
        seen.append({object->integerForKey(str("type")), object->isDeleted()});
    });
    family->removeFamilyEvent(marriage);
    EXPECT_EQ(seen, (QList<std::pair<qint64, bool>>{{3, false}}));
    EXPECT_TRUE(marriage->isDeleted());
    EXPECT_TRUE(family->events().isEmpty());
    EXPECT_FALSE(family->marriageDate().has_value());
    EXPECT_FALSE(family->marriageDateAsDate().isValid());
    EXPECT_FALSE(family->marriageLocation().has_value());

    ManagedObject *personal = newPerson()->createNewPersonEvent();
    family->removeFamilyEvent(personal);
    EXPECT_FALSE(personal->isDeleted()) << "not a family event";
}

TEST_F(FamilyTest, HooksNotesAndSources)
{
    Family *family = newFamily();
    const auto pane = family->objectEditFunctionPaneDescription();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->functionPaneName(), str("EditFamilyPane"));
    EXPECT_EQ(pane->managedObjectContext(), &context());
    EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(str("familyObject"))),
              family);

    Note *own = family->createNote();
    ManagedObject *marriage = family->createNewFamilyEvent();
    Note *ofEvent = dynamic_cast<NoteContainer *>(marriage)->createNote();
    EXPECT_EQ(family->allNotesWithNotesFromSubObjects(), (QList<Note *>{own, ofEvent}));

    ManagedObject *source = insert(str("Source"));
    ManagedObject *other = insert(str("Source"));
    for (auto [container, cited] : {std::pair<ManagedObject *, ManagedObject *>{family, source},
                                    {marriage, source},
                                    {marriage, other}}) {
        ManagedObject *citation = insert(str("SourceRelation"));
        ASSERT_TRUE(
            citation->setValueForKey(str("sourceContainer"), KeyValueCoding::toVariant(container)).ok());
        ASSERT_TRUE(citation->setValueForKey(str("source"), KeyValueCoding::toVariant(cited)).ok());
    }
    EXPECT_EQ(family->allSourcesForObjectAndSubObjects(), (QSet<ManagedObject *>{source, other}));
    EXPECT_EQ(family->allSources(), QList<ManagedObject *>{source});

    Family *second = newFamily();
    EXPECT_EQ(family->compare(family), 0);
    EXPECT_EQ(family->compare(second), -second->compare(family));
    EXPECT_NE(family->compare(second), 0);

    family->setIsBookmarked(true);
    EXPECT_EQ(family->labelImage(), Images::imageNamed(str("BookmarkedIcon.png")));
}
