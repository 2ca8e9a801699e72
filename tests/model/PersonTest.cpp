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

using namespace Qt::StringLiterals;

namespace {

} // namespace

// The helpers build small families and events from what ModelFixture supplies: newPerson(),
// newFamily() and insert(). What they build belongs to the fixture's context, so no test deletes
// it by hand.
class PersonTest : public ModelFixture {
protected:
    // The family creates the relation and its type is set afterwards. Call order matters to the
    // tests, because it is the order in which a child gains its families.
    ChildRelation *makeChild(Person *child, Family *family, int type)
    {
        ChildRelation *relation = family->addChildToFamily(child);
        relation->setRelationType(type);
        return relation;
    }
    // Either partner may be nullptr, which leaves that side of the family unset. The tests use
    // this to build families that can supply only a father or only a mother.
    Family *parents(Person *man, Person *woman)
    {
        Family *family = newFamily();
        family->setMan(man);
        family->setWoman(woman);
        return family;
    }
    // The event comes from createNewPersonEvent(), so it already belongs to the person. The
    // Coordinate is inserted without values: the tests depend on whether one is linked, not on
    // where it points.
    ManagedObject *eventWithCoordinate(Person *person, bool withCoordinate)
    {
        ManagedObject *event = person->createNewPersonEvent();
        if (withCoordinate) {
            // The event is held as a plain ManagedObject, so the relationship is set by key, with
            // the target object wrapped in a variant.
            EXPECT_TRUE(
                event->setValueForKey(u"coordinate"_s, KeyValueCoding::toVariant(insert(u"Coordinate"_s)))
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
    // The childhood link is made before both partner links, yet the combined list below has it
    // last. The order therefore follows the role in the family, not the sequence of linking.
    childhood->addChildToFamily(person);
    own->setMan(person);
    second->setMan(person);

    EXPECT_EQ(person->familiesWithPersonAsParent(), (QList<Family *>{own, second}));
    EXPECT_EQ(person->familiesWithPersonAsChild(), QList<Family *>{childhood});
    EXPECT_EQ(person->familiesWithPerson(), (QList<Family *>{own, second, childhood}));
    // Two families as partner plus one as child give 3. The same number must be reachable by key,
    // as the check on valueForKey shows.
    EXPECT_EQ(person->familiesWithPersonCount(), 3);
    EXPECT_EQ(person->representativeFamily(), own);
    EXPECT_EQ(person->valueForKey(u"familiesWithPersonCount"_s).toInt(), 3);

    // Reached twice through two relations, listed twice; relations without a family are skipped.
    childhood->addChildToFamily(person);
    // insert() returns the base type, hence the cast. This relation gets a child but no family, so
    // the person now has three child relations of which two lead to a family.
    auto *loose = dynamic_cast<ChildRelation *>(insert(u"ChildRelation"_s));
    loose->setChild(person);
    EXPECT_EQ(person->familiesWithPersonAsChild(), (QList<Family *>{childhood, childhood}));

    Person *child = newPerson();
    EXPECT_EQ(child->representativeFamily(), nullptr);
    childhood->addChildToFamily(child);
    EXPECT_EQ(child->representativeFamily(), childhood) << "without own families, the parents' family";
}

// The family lists are derived from relationships, so a change made on a family has to be
// announced on the person as well. Without that, whoever observes these keys would keep showing
// old lists.
TEST_F(PersonTest, FamilyListsTellTheirObservers)
{
    Person *person = newPerson();
    QStringList heard;
    // All five observers append to one list, so it tells which keys were announced since it was
    // last cleared.
    for (const char *key : {"familiesWithPersonAsParent", "familiesWithPersonAsChild", "familiesWithPerson",
                            "familiesWithPersonCount", "genderIcon"})
        context().addObserver(person, QString::fromUtf8(key),
                              [&](ManagedObject *, const QString &k) { heard.append(k); });
    newFamily()->setWoman(person);
    EXPECT_TRUE(heard.contains(u"familiesWithPersonAsParent"_s));
    EXPECT_TRUE(heard.contains(u"familiesWithPerson"_s));
    // Becoming a partner changes the parent list and the combined list, but must not announce the
    // child list.
    EXPECT_FALSE(heard.contains(u"familiesWithPersonAsChild"_s));
    // Clearing between the steps keeps keys heard from the previous change from satisfying the
    // next checks.
    heard.clear();
    newFamily()->addChildToFamily(person);
    EXPECT_TRUE(heard.contains(u"familiesWithPersonAsChild"_s));
    EXPECT_TRUE(heard.contains(u"familiesWithPersonCount"_s));
    heard.clear();
    person->setIsFemale(true);
    // The whole list is compared, so a gender change must announce the icon exactly once and none
    // of the family keys.
    EXPECT_EQ(heard, QStringList{u"genderIcon"_s});
}

TEST_F(PersonTest, RepresentativeParentsComeFromBiologicalRelationsOnly)
{
    Person *father = newPerson();
    Person *mother = newPerson();
    Person *adoptiveFather = newPerson();
    Person *adoptiveMother = newPerson();
    Person *child = newPerson();
    // The adoptive family is linked first, and alone for now. That separates hasFather() and
    // hasMother(), which accept it, from the representative parents, which do not.
    makeChild(child, parents(adoptiveFather, adoptiveMother), ChildRelation::Adopted);

    EXPECT_EQ(child->representativeFather(), nullptr);
    EXPECT_EQ(child->representativeMother(), nullptr);
    EXPECT_TRUE(child->hasFather()) << "any relation type has parents";
    EXPECT_TRUE(child->hasMother());

    // A biological family without a mother; the mother is found in the next biological family.
    makeChild(child, parents(father, nullptr), ChildRelation::Biological);
    makeChild(child, parents(nullptr, mother), ChildRelation::Biological);
    // The adoptive family still comes first among the child's relations, so taking the first
    // family would give the wrong pair. Father and mother are looked up separately and may come
    // from different families.
    EXPECT_EQ(child->representativeFather(), father);
    EXPECT_EQ(child->representativeMother(), mother);
    // The flag asks for the female parent: false gives the father, true the mother.
    EXPECT_EQ(child->representativeParent(false), father);
    EXPECT_EQ(child->representativeParent(true), mother);

    // A relation whose type is nil counts as biological.
    Person *orphan = newPerson();
    ChildRelation *untyped = newFamily()->addChildToFamily(orphan);
    // An invalid QVariant stores nil, which the integer passed to setRelationType() cannot
    // express.
    ASSERT_TRUE(untyped->setValueForKey(u"type"_s, QVariant()).ok());
    // The man is set after the child was linked, so the father has to be found through the
    // family's present state, not one remembered from the time of linking.
    untyped->family()->setMan(father);
    EXPECT_EQ(orphan->representativeFather(), father);
    EXPECT_FALSE(orphan->hasMother());
    EXPECT_FALSE(newPerson()->hasFather());
}

// Each create method must return an object that already points back to the person and shows up in
// the matching list. Each remove method must delete the object and take it out of that list.
TEST_F(PersonTest, EventsFactsAndAdditionalNames)
{
    Person *person = newPerson();
    ManagedObject *event = person->createNewPersonEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->entity()->name(), u"PersonEvent"_s);
    EXPECT_EQ(event->objectForKey(u"person"_s), person);
    EXPECT_EQ(person->events(), QList<ManagedObject *>{event});
    EXPECT_EQ(event->integerForKey(u"type"_s), 0) << "the model's default type";

    ManagedObject *fact = person->createNewPersonFact();
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(fact->objectForKey(u"person"_s), person);
    EXPECT_EQ(person->facts(), QList<ManagedObject *>{fact});

    AdditionalName *name = person->addAdditionName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->person(), person);
    EXPECT_EQ(person->additionalNames(), QList<AdditionalName *>{name});

    // Passing a fact to the event remover is harmless: the fact survives and can still be removed
    // by the proper method two lines later.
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
    // Callers have to expect nullptr from the create methods, since a deleted person cannot take
    // on new objects.
    EXPECT_EQ(person->createNewPersonEvent(), nullptr);
    EXPECT_EQ(person->addAdditionName(), nullptr);
}

// The type change has to be announced while the event still exists, so that observers of the type
// can react to a living object before it disappears.
TEST_F(PersonTest, RemovingAnEventSetsItsTypeToZeroBeforeDeletingIt)
{
    Person *person = newPerson();
    ManagedObject *birth = person->createNewPersonEvent();
    // New events have type 0, so a different value is needed first; otherwise the reset to 0 would
    // change nothing.
    ASSERT_TRUE(birth->setValueForKey(u"type"_s, 5).ok());
    QList<std::pair<qint64, bool>> seen; // type and deletion state when the type change is told
    context().addObserver(birth, u"type"_s, [&](ManagedObject *object, const QString &) {
        seen.append({object->integerForKey(u"type"_s), object->isDeleted()});
    });
    person->removePersonEvent(birth);
    // One entry of {0, false} proves the order: the type was already 0 and the event not yet
    // deleted. Deleting first would give true in the second place, and a repeated announcement
    // would add an entry.
    EXPECT_EQ(seen, (QList<std::pair<qint64, bool>>{{0, false}}));
    EXPECT_TRUE(birth->isDeleted());
    EXPECT_TRUE(person->events().isEmpty());
}

// Despite its name, hasEventsWithoutCoordinate() returns a number, not a yes or no. It is 0
// without events and for a lone event lacking a coordinate, 1 when one event of three has one, and
// 2 when both of two have one.
TEST_F(PersonTest, CoordinatesOfEvents)
{
    Person *person = newPerson();
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 0);
    // With no coordinate to show, the image is null rather than a placeholder, so a caller must be
    // ready for that.
    EXPECT_TRUE(person->hasCoordinatesImage().isNull());
    eventWithCoordinate(person, false);
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 0);
    eventWithCoordinate(person, true);
    eventWithCoordinate(person, false);
    EXPECT_EQ(person->hasEventsWithoutCoordinate(), 1);
    // The light icon stands for the mixed case, where only some events have a coordinate. The
    // second person below, whose events all have one, gets the other icon.
    EXPECT_EQ(person->hasCoordinatesImage(), Images::imageNamed(u"SmallHasCoordinateLightIcon.png"_s));

    Person *everywhere = newPerson();
    eventWithCoordinate(everywhere, true);
    eventWithCoordinate(everywhere, true);
    EXPECT_EQ(everywhere->hasEventsWithoutCoordinate(), 2);
    EXPECT_EQ(everywhere->hasCoordinatesImage(), Images::imageNamed(u"SmallHasCoordinateIcon.png"_s));
    EXPECT_NE(everywhere->hasCoordinatesImage(), person->hasCoordinatesImage());
}

// Each row gives a new person one thing and says whether the person still counts as empty. A
// gender or a source citation alone does not end emptiness, while a note, a bookmark or a media
// link does.
TEST_F(PersonTest, Emptiness)
{
    struct Row {
        const char *what;
        // A std::function lets some rows capture the fixture, which they need for insert(), while
        // others capture nothing.
        std::function<void(Person *)> give;
        bool empty;
    };
    const Row rows[] = {
        {"nothing", [](Person *) {}, true},
        {"empty name parts",
         [](Person *p) {
             p->setFirstName(QString());
             p->setLastName(u""_s);
         },
         true},
        {"a gender", [](Person *p) { p->setIsFemale(true); }, true},
        {"a source citation",
         [this](Person *p) {
             // The citation is linked from its own side through sourceContainer. The media row
             // does the same through mediaContainer but expects the opposite result, so the two
             // kinds of link must be told apart.
             ManagedObject *citation = insert(u"SourceRelation"_s);
             EXPECT_TRUE(citation->setValueForKey(u"sourceContainer"_s, KeyValueCoding::toVariant(p)).ok());
         },
         true},
        {"a prefix", [](Person *p) { p->setNamePrefix(u"Dr."_s); }, false},
        {"a suffix", [](Person *p) { p->setNameSuffix(u"Jr."_s); }, false},
        {"a middle name", [](Person *p) { p->setNameMiddle(u"Eva"_s); }, false},
        {"an event", [](Person *p) { p->createNewPersonEvent(); }, false},
        {"a fact", [](Person *p) { p->createNewPersonFact(); }, false},
        {"a bookmark", [](Person *p) { p->setIsBookmarked(true); }, false},
        {"a note", [](Person *p) { p->createNote(); }, false},
        {"a label", [this](Person *p) { p->setLabel(insert(u"Label"_s)); }, false},
        {"a media link",
         [this](Person *p) {
             ManagedObject *link = insert(u"MediaRelation"_s);
             EXPECT_TRUE(link->setValueForKey(u"mediaContainer"_s, KeyValueCoding::toVariant(p)).ok());
         },
         false},
    };
    for (const Row &row : rows) {
        // A fresh person for every row keeps what one row gave from affecting the next.
        Person *person = newPerson();
        row.give(person);
        EXPECT_EQ(person->isEmpty(), row.empty) << row.what;
        EXPECT_EQ(person->valueForKey(u"isEmpty"_s).toBool(), row.empty) << row.what;
        // The warning mark has to appear exactly when the person is empty, so this checks both
        // that it shows and that it goes away.
        EXPECT_EQ(person->labelImage() == Images::imageNamed(u"WarningMark.png"_s), row.empty) << row.what;
    }
}

TEST_F(PersonTest, EntityHooks)
{
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    person->setLastName(u"Berg"_s);
    EXPECT_EQ(person->objectDescription(), u"Person Anna Berg"_s);
    EXPECT_EQ(person->objectIcon(), Images::imageNamed(u"Person.png"_s));
    EXPECT_EQ(person->objectIcon().size(), QSize(16, 16));
    EXPECT_EQ(person->className(), u"Person"_s);

    const std::shared_ptr<FunctionPaneDescription> pane = person->objectEditFunctionPaneDescription();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->functionPaneName(), u"EditPersonPane"_s);
    EXPECT_EQ(pane->managedObjectContext(), &context());
    // The pane receives the person itself under "personObject", wrapped in a variant, and
    // unwrapping must give back the same pointer.
    EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(u"personObject"_s)),
              person);
    // The first description is still held by pane, so its address cannot be reused and differing
    // pointers do mean two objects.
    EXPECT_NE(person->objectEditFunctionPaneDescription(), pane) << "a new description each time";

    EXPECT_FALSE(person->dateStringForSearching().has_value());
    // The search date is read from the cached birth date text. Writing the primitive value fills
    // that cache directly, without needing a birth event.
    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDate"_s, u"ABT 1900"_s).ok());
    EXPECT_EQ(person->dateStringForSearching(), std::optional<QString>(u"ABT 1900"_s));
    EXPECT_EQ(person->valueForKey(u"dateStringForSearching"_s).toString(), u"ABT 1900"_s);

    EXPECT_FALSE(person->isConnectedToFamilySearchPerson());
    person->setFamilySearchID(u""_s);
    EXPECT_FALSE(person->isConnectedToFamilySearchPerson());
    person->setFamilySearchID(u"KWQX-123"_s);
    EXPECT_TRUE(person->isConnectedToFamilySearchPerson());

    Person *other = newPerson();
    EXPECT_EQ(person->compare(person), 0);
    // Sorting needs opposite signs when the sides are swapped. The next check adds that these two
    // different persons do not tie.
    EXPECT_EQ(person->compare(other), -other->compare(person));
    EXPECT_NE(person->compare(other), 0);
}

TEST_F(PersonTest, NotesOfThePersonItsEventsAndItsFacts)
{
    Person *person = newPerson();
    Note *own = person->createNote();
    ManagedObject *event = person->createNewPersonEvent();
    ManagedObject *fact = person->createNewPersonFact();
    // Events and facts arrive as ManagedObject, and the cast reaches their NoteContainer side. It
    // has to succeed, because its result is used at once.
    Note *ofEvent = dynamic_cast<NoteContainer *>(event)->createNote();
    Note *ofFact = dynamic_cast<NoteContainer *>(fact)->createNote();
    // This note is made last but expected second: the person's own notes come first, then those of
    // events, then those of facts. notes() stays limited to the person's own.
    Note *second = person->createNote();
    EXPECT_EQ(person->allNotesWithNotesFromSubObjects(), (QList<Note *>{own, second, ofEvent, ofFact}));
    EXPECT_EQ(person->notes(), (QList<Note *>{own, second}));
}

// The result is a square whose side is the shorter side requested: 100 by 40 gives 40, and 256 by
// 512 gives 256, which is larger than the 128 pixel original.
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
    // The projection adds this setting to the birth date, so it is fixed at 90 here and removed at
    // the end to keep it from reaching other tests.
    UserDefaults::standard().setValue(u"maxPersonAge"_s, 90);
    Person *person = newPerson();
    bool projected = true;
    // Without birth or death there is nothing to project from: the date is invalid and the flag is
    // not written. A caller must therefore check the date before trusting the flag.
    EXPECT_FALSE(person->projectedDeathDateAsDate(&projected).isValid());
    EXPECT_TRUE(projected) << "left as the caller set it";

    const QDateTime birth(QDate(1900, 5, 17), QTime(12, 0));
    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDateAsDate"_s, birth).ok());
    // Reset to false so that the true expected below can only come from the call.
    projected = false;
    // 1900 plus 90 years gives 1990, with day and time of the birth kept. The flag becomes true
    // because the date is an estimate.
    EXPECT_EQ(person->projectedDeathDateAsDate(&projected), QDateTime(QDate(1990, 5, 17), QTime(12, 0)));
    EXPECT_TRUE(projected);

    const QDateTime death(QDate(1970, 1, 2), QTime(12, 0));
    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_deathDateAsDate"_s, death).ok());
    // A recorded death wins over the projection, and the flag, still true from the call before,
    // must be set back to false. Callers who don't need the flag may pass nullptr.
    EXPECT_EQ(person->projectedDeathDateAsDate(&projected), death);
    EXPECT_FALSE(projected);
    EXPECT_EQ(person->projectedDeathDateAsDate(nullptr), death);
    EXPECT_EQ(person->birthDateAsDate(), birth);
    EXPECT_EQ(person->deathDateAsDate(), death);
    // Only the date form of the birth was cached, and birthDate() does not derive its value from
    // it.
    EXPECT_FALSE(person->birthDate().has_value());
    UserDefaults::standard().removeValue(u"maxPersonAge"_s);
}
