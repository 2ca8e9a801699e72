// A person's families and representative parents, events, facts and names, coordinates, pictures,
// emptiness and the rest of its entity hooks.

#include "model/Person.h"
#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Note.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "tests/model/ModelFixture.h"

#include <QTimeZone>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class PersonTest : public ModelFixture {
protected:
    ChildRelation *makeChild(Person *child, Family *family, int type)
    {
        ChildRelation *relation = family->addChildToFamily(child);
        relation->setRelationType(type);
        return relation;
    }
    Family *parents(Person *man, Person *woman)
    {
        Family *family = newFamily();
        family->setMan(man);
        family->setWoman(woman);
        return family;
    }
    ManagedObject *eventWithCoordinate(Person *person, bool withCoordinate)
    {
        ManagedObject *event = person->createNewPersonEvent();
        if (withCoordinate) {
            EXPECT_TRUE(
                event->setValueForKey(str("coordinate"), KeyValueCoding::toVariant(insert(str("Coordinate"))))
                    .ok());
        }
        return event;
    }
};

TEST_F(PersonTest, FamiliesAsPartnerComeBeforeFamiliesAsChild)
{
    Person *person = newPerson();
    Family *own = newFamily();
    Family *second = newFamily();
    Family *childhood = newFamily();
    childhood->addChildToFamily(person);
    own->setMan(person);
    second->setMan(person);

    EXPECT_EQ(person->familiesWithPersonAsParent(), (QList<Family *>{own, second}));
    EXPECT_EQ(person->familiesWithPersonAsChild(), QList<Family *>{childhood});
    EXPECT_EQ(person->familiesWithPerson(), (QList<Family *>{own, second, childhood}));
    EXPECT_EQ(person->familiesWithPersonCount(), 3);
    EXPECT_EQ(person->representativeFamily(), own);
    EXPECT_EQ(person->valueForKey(str("familiesWithPersonCount")).toInt(), 3);

    // Reached twice through two relations, listed twice; relations without a family are skipped.
    childhood->addChildToFamily(person);
    auto *loose = dynamic_cast<ChildRelation *>(insert(str("ChildRelation")));
    loose->setChild(person);
    EXPECT_EQ(person->familiesWithPersonAsChild(), (QList<Family *>{childhood, childhood}));

    Person *child = newPerson();
    EXPECT_EQ(child->representativeFamily(), nullptr);
    childhood->addChildToFamily(child);
    EXPECT_EQ(child->representativeFamily(), childhood) << "without own families, the parents' family";
}

TEST_F(PersonTest, FamilyListsTellTheirObservers)
{
    Person *person = newPerson();
    QStringList heard;
    for (const char *key : {"familiesWithPersonAsParent", "familiesWithPersonAsChild", "familiesWithPerson",
                            "familiesWithPersonCount", "genderIcon"})
        context().addObserver(person, str(key), [&](ManagedObject *, const QString &k) { heard.append(k); });
    newFamily()->setWoman(person);
    EXPECT_TRUE(heard.contains(str("familiesWithPersonAsParent")));
    EXPECT_TRUE(heard.contains(str("familiesWithPerson")));
    EXPECT_FALSE(heard.contains(str("familiesWithPersonAsChild")));
    heard.clear();
    newFamily()->addChildToFamily(person);
    EXPECT_TRUE(heard.contains(str("familiesWithPersonAsChild")));
    EXPECT_TRUE(heard.contains(str("familiesWithPersonCount")));
    heard.clear();
    person->setIsFemale(true);
    EXPECT_EQ(heard, QStringList{str("genderIcon")});
}

TEST_F(PersonTest, RepresentativeParentsComeFromBiologicalRelationsOnly)
{
    Person *father = newPerson();
    Person *mother = newPerson();
    Person *adoptiveFather = newPerson();
    Person *adoptiveMother = newPerson();
    Person *child = newPerson();
    makeChild(child, parents(adoptiveFather, adoptiveMother), ChildRelation::Adopted);

    EXPECT_EQ(child->representativeFather(), nullptr);
    EXPECT_EQ(child->representativeMother(), nullptr);
    EXPECT_TRUE(child->hasFather()) << "any relation type has parents";
    EXPECT_TRUE(child->hasMother());

    // A biological family without a mother; the mother is found in the next biological family.
    makeChild(child, parents(father, nullptr), ChildRelation::Biological);
    makeChild(child, parents(nullptr, mother), ChildRelation::Biological);
    EXPECT_EQ(child->representativeFather(), father);
    EXPECT_EQ(child->representativeMother(), mother);
    EXPECT_EQ(child->representativeParent(false), father);
    EXPECT_EQ(child->representativeParent(true), mother);

    // A relation whose type is nil counts as biological.
    Person *orphan = newPerson();
    ChildRelation *untyped = newFamily()->addChildToFamily(orphan);
    ASSERT_TRUE(untyped->setValueForKey(str("type"), QVariant()).ok());
    untyped->family()->setMan(father);
    EXPECT_EQ(orphan->representativeFather(), father);
    EXPECT_FALSE(orphan->hasMother());
    EXPECT_FALSE(newPerson()->hasFather());
}

TEST_F(PersonTest, EventsFactsAndAdditionalNames)
{
    Person *person = newPerson();
    ManagedObject *event = person->createNewPersonEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->entity()->name(), str("PersonEvent"));
    EXPECT_EQ(event->objectForKey(str("person")), person);
    EXPECT_EQ(person->events(), QList<ManagedObject *>{event});
    EXPECT_EQ(event->integerForKey(str("type")), 0) << "the model's default type";

    ManagedObject *fact = person->createNewPersonFact();
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(fact->objectForKey(str("person")), person);
    EXPECT_EQ(person->facts(), QList<ManagedObject *>{fact});

    AdditionalName *name = person->addAdditionName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->person(), person);
    EXPECT_EQ(person->additionalNames(), QList<AdditionalName *>{name});

    person->removePersonEvent(fact);
    EXPECT_FALSE(fact->isDeleted()) << "a fact is not an event";
    person->removePersonFact(fact);
    EXPECT_TRUE(fact->isDeleted());
    person->removeAdditionalName(name);
    EXPECT_TRUE(name->isDeleted());
    EXPECT_TRUE(person->facts().isEmpty());
    EXPECT_TRUE(person->additionalNames().isEmpty());

    // A deleted person gets nothing new.
    ASSERT_TRUE(context().deleteObject(person).ok());
    EXPECT_EQ(person->createNewPersonEvent(), nullptr);
    EXPECT_EQ(person->addAdditionName(), nullptr);
}

TEST_F(PersonTest, RemovingAnEventSetsItsTypeToZeroBeforeDeletingIt)
{
    Person *person = newPerson();
    ManagedObject *birth = person->createNewPersonEvent();
    ASSERT_TRUE(birth->setValueForKey(str("type"), 5).ok());
    QList<std::pair<qint64, bool>> seen; // type and deletion state when the type change is told
    context().addObserver(birth, str("type"), [&](ManagedObject *object, const QString &) {
        seen.append({object->integerForKey(str("type")), object->isDeleted()});
    });
    person->removePersonEvent(birth);
    EXPECT_EQ(seen, (QList<std::pair<qint64, bool>>{{0, false}}));
    EXPECT_TRUE(birth->isDeleted());
    EXPECT_TRUE(person->events().isEmpty());
}

TEST_F(PersonTest, CoordinatesOfEvents)
{
    Person *person = newPerson();
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 0);
    EXPECT_TRUE(person->hasCoordinatesImage().isNull());
    eventWithCoordinate(person, false);
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 0);
    eventWithCoordinate(person, true);
    eventWithCoordinate(person, false);
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 1);
    EXPECT_EQ(person->hasCoordinatesImage(), Images::imageNamed(str("SmallHasCoordinateLightIcon.png")));

    Person *everywhere = newPerson();
    eventWithCoordinate(everywhere, true);
    eventWithCoordinate(everywhere, true);
    EXPECT_EQ(everywhere->hasEventsWithoutCoordinate(), 2);
    EXPECT_EQ(everywhere->hasCoordinatesImage(), Images::imageNamed(str("SmallHasCoordinateIcon.png")));
    EXPECT_NE(everywhere->hasCoordinatesImage(), person->hasCoordinatesImage());
}

TEST_F(PersonTest, Emptiness)
{
    struct Row {
        const char *what;
        std::function<void(Person *)> give;
        bool empty;
    };
    const Row rows[] = {
        {"nothing", [](Person *) {}, true},
        {"empty name parts",
         [](Person *p) {
             p->setFirstName(QString());
             p->setLastName(str(""));
         },
         true},
        {"a gender", [](Person *p) { p->setIsFemale(true); }, true},
        {"a source citation",
         [this](Person *p) {
             ManagedObject *citation = insert(str("SourceRelation"));
             EXPECT_TRUE(citation->setValueForKey(str("sourceContainer"), KeyValueCoding::toVariant(p)).ok());
         },
         true},
        {"a prefix", [](Person *p) { p->setNamePrefix(str("Dr.")); }, false},
        {"a suffix", [](Person *p) { p->setNameSuffix(str("Jr.")); }, false},
        {"a middle name", [](Person *p) { p->setNameMiddle(str("Eva")); }, false},
        {"an event", [](Person *p) { p->createNewPersonEvent(); }, false},
        {"a fact", [](Person *p) { p->createNewPersonFact(); }, false},
        {"a bookmark", [](Person *p) { p->setIsBookmarked(true); }, false},
        {"a note", [](Person *p) { p->createNote(); }, false},
        {"a label", [this](Person *p) { p->setLabel(insert(str("Label"))); }, false},
        {"a media link",
         [this](Person *p) {
             ManagedObject *link = insert(str("MediaRelation"));
             EXPECT_TRUE(link->setValueForKey(str("mediaContainer"), KeyValueCoding::toVariant(p)).ok());
         },
         false},
    };
    for (const Row &row : rows) {
        Person *person = newPerson();
        row.give(person);
        EXPECT_EQ(person->isEmpty(), row.empty) << row.what;
        EXPECT_EQ(person->valueForKey(str("isEmpty")).toBool(), row.empty) << row.what;
        EXPECT_EQ(person->labelImage() == Images::imageNamed(str("WarningMark.png")), row.empty) << row.what;
    }
}

TEST_F(PersonTest, EntityHooks)
{
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    person->setLastName(str("Berg"));
    EXPECT_EQ(person->objectDescription(), str("Person Anna Berg"));
    EXPECT_EQ(person->objectIcon(), Images::imageNamed(str("Person.png")));
    EXPECT_EQ(person->objectIcon().size(), QSize(16, 16));
    EXPECT_EQ(person->className(), str("Person"));

    const std::shared_ptr<FunctionPaneDescription> pane = person->objectEditFunctionPaneDescription();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->functionPaneName(), str("EditPersonPane"));
    EXPECT_EQ(pane->managedObjectContext(), &context());
    EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(str("personObject"))),
              person);
    EXPECT_NE(person->objectEditFunctionPaneDescription(), pane) << "a new description each time";

    EXPECT_FALSE(person->dateStringForSearching().has_value());
    ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_birthDate"), str("ABT 1900")).ok());
    EXPECT_EQ(person->dateStringForSearching(), std::optional<QString>(str("ABT 1900")));
    EXPECT_EQ(person->valueForKey(str("dateStringForSearching")).toString(), str("ABT 1900"));

    EXPECT_FALSE(person->isConnectedToFamilySearchPerson());
    person->setFamilySearchID(str(""));
    EXPECT_FALSE(person->isConnectedToFamilySearchPerson());
    person->setFamilySearchID(str("KWQX-123"));
    EXPECT_TRUE(person->isConnectedToFamilySearchPerson());

    Person *other = newPerson();
    EXPECT_EQ(person->compare(person), 0);
    EXPECT_EQ(person->compare(other), -other->compare(person));
    EXPECT_NE(person->compare(other), 0);
}

TEST_F(PersonTest, NotesOfThePersonItsEventsAndItsFacts)
{
    Person *person = newPerson();
    Note *own = person->createNote();
    ManagedObject *event = person->createNewPersonEvent();
    ManagedObject *fact = person->createNewPersonFact();
    Note *ofEvent = dynamic_cast<NoteContainer *>(event)->createNote();
    Note *ofFact = dynamic_cast<NoteContainer *>(fact)->createNote();
    Note *second = person->createNote();
    EXPECT_EQ(person->allNotesWithNotesFromSubObjects(), (QList<Note *>{own, second, ofEvent, ofFact}));
    EXPECT_EQ(person->notes(), (QList<Note *>{own, second}));
}

TEST_F(PersonTest, PlaceholderPictureFitsTheRequestedSize)
{
    Person *person = newPerson();
    EXPECT_EQ(Person::noPicturePresentPicture().size(), QSize(128, 128));
    EXPECT_EQ(person->defaultSmallPersonPicture().size(), QSize(64, 64));
    EXPECT_EQ(person->defaultPictureWithSize(QSizeF(100, 40)).size(), QSize(40, 40)) << "kept square";
    EXPECT_EQ(person->defaultPictureWithSize(QSizeF(256, 512)).size(), QSize(256, 256)) << "enlarged too";
}

TEST_F(PersonTest, BirthDeathAndProjectedDeath)
{
    UserDefaults::standard().setValue(str("maxPersonAge"), 90);
    Person *person = newPerson();
    bool projected = true;
    EXPECT_FALSE(person->projectedDeathDateAsDate(&projected).isValid());
    EXPECT_TRUE(projected) << "left as the caller set it";

    const QDateTime birth(QDate(1900, 5, 17), QTime(12, 0));
    ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_birthDateAsDate"), birth).ok());
    projected = false;
    EXPECT_EQ(person->projectedDeathDateAsDate(&projected), QDateTime(QDate(1990, 5, 17), QTime(12, 0)));
    EXPECT_TRUE(projected);

    const QDateTime death(QDate(1970, 1, 2), QTime(12, 0));
    ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_deathDateAsDate"), death).ok());
    EXPECT_EQ(person->projectedDeathDateAsDate(&projected), death);
    EXPECT_FALSE(projected);
    EXPECT_EQ(person->projectedDeathDateAsDate(nullptr), death);
    EXPECT_EQ(person->birthDateAsDate(), birth);
    EXPECT_EQ(person->deathDateAsDate(), death);
    EXPECT_FALSE(person->birthDate().has_value());
    UserDefaults::standard().removeValue(str("maxPersonAge"));
}
