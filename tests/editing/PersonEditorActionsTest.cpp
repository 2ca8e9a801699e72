// What the person editor's sub views and the person list do to the model: the types of new events
// and facts, the sibling lists of the event and fact editors, the family made around a person, a
// picked coordinate, and the "personURIs" drag data.

#include "editing/persons/PersonEditorActions.h"
#include "editing/persons/PersonURIs.h"
#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

#include <QMimeData>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

int eventType(const char *key)
{
    // Looking the number up by key keeps the expectations below tied to the model's own type table
    // instead of to literal numbers.
    return PersonEvent::eventTypeForKey(QString::fromUtf8(key));
}

// Unwraps a variant in two steps, first to its KeyValueCoding interface and then to the managed
// object. Where the first step yields null the result is null, so a missing attribute shows up as
// a failed comparison and not as a crash.
ManagedObject *objectOf(const QVariant &value)
{
    KeyValueCoding *object = KeyValueCoding::fromVariant(value);
    return object ? object->asManagedObject() : nullptr;
}

QList<ManagedObject *> objectsOf(const QVariantList &list)
{
    QList<ManagedObject *> objects;
    // Null results are appended too, so the list keeps the length and positions of its input and a
    // stray entry makes the comparison fail.
    for (const QVariant &value : list)
        objects.append(objectOf(value));
    return objects;
}

} // namespace

using PersonEditorActionsTest = DocumentFixture;

TEST_F(PersonEditorActionsTest, NewEventsAreBirthChristeningDeathThenTheDefaultType)
{
    Person *anna = person(u"Anna"_s);
    QList<int> types;
    // Four calls for three fixed types: each call adds an event and so changes what the next one
    // finds missing. By the fourth, birth, christening and death are all there.
    for (int i = 0; i < 4; ++i) {
        PersonEvent *event = PersonEditorActions::addEvent(anna);
        ASSERT_NE(event, nullptr);
        types.append(event->type());
    }
    // The default type is read from an event made directly on the person, past addEvent. This
    // happens after the loop, because an extra event made earlier could have changed what addEvent
    // chose.
    const int defaultType = dynamic_cast<PersonEvent *>(anna->createNewPersonEvent())->type();
    EXPECT_EQ(types, (QList<int>{eventType("_PersonEvent_Birth"), eventType("_PersonEvent_Christening"),
                                 eventType("_PersonEvent_Death"), defaultType}));

    // A person who has a death but no christening gets the christening after the birth.
    Person *bert = person(u"Bert"_s);
    dynamic_cast<PersonEvent *>(bert->createNewPersonEvent())->setType(eventType("_PersonEvent_Death"));
    EXPECT_EQ(PersonEditorActions::addEvent(bert)->type(), eventType("_PersonEvent_Birth"));
    EXPECT_EQ(PersonEditorActions::addEvent(bert)->type(), eventType("_PersonEvent_Christening"));
}

TEST_F(PersonEditorActionsTest, NewFactsTakeTheLowestFreeTypeNumber)
{
    Person *anna = person(u"Anna"_s);
    std::vector<int> all;
    for (auto it = PersonFact::factTypeDictionary()->cbegin(); it != PersonFact::factTypeDictionary()->cend();
         ++it)
        all.push_back(it.value());
    // The dictionary is walked in the order of its keys, not of its numbers, so the numbers are
    // sorted before all[0] can stand for the lowest.
    std::sort(all.begin(), all.end());
    // all[0] to all[2] are read below, so a shorter table has to end the test here.
    ASSERT_GE(all.size(), 3u);

    // The lowest type is already there: the next two numbers follow, in ascending order.
    dynamic_cast<PersonFact *>(anna->createNewPersonFact())->setType(all[0]);
    EXPECT_EQ(PersonEditorActions::addFact(anna)->type(), all[1]);
    // The call before has taken all[1] as well, which leaves all[2] as the lowest free number.
    EXPECT_EQ(PersonEditorActions::addFact(anna)->type(), all[2]);

    // Every type taken: the new fact keeps the default type.
    Person *bert = person(u"Bert"_s);
    for (const int type : all)
        dynamic_cast<PersonFact *>(bert->createNewPersonFact())->setType(type);
    // A third person without facts supplies the default type, so that Bert's set of facts stays
    // exactly one of each type until addFact is called.
    const int defaultType = dynamic_cast<PersonFact *>(person(u"Cora"_s)->createNewPersonFact())->type();
    EXPECT_EQ(PersonEditorActions::addFact(bert)->type(), defaultType);
    EXPECT_EQ(PersonEditorActions::addFact(nullptr), nullptr);
}

TEST_F(PersonEditorActionsTest, EditorsStepThroughEventsByDateAndFactsByTypeRoundTheEnds)
{
    // The expected order rests on the strings below being read as day, month and year, so the
    // parser gets its formats before the first event is dated.
    DateParser::setStandardDateFormats();
    Person *anna = person(u"Anna"_s);
    auto event = [anna](const char *date) {
        auto *made = dynamic_cast<PersonEvent *>(anna->createNewPersonEvent());
        made->setDate(QString::fromUtf8(date));
        return made;
    };
    // The events are made in an order that is not the expected one. Text order would not do
    // either: "03.03.1950" sorts before "12.06.1905" as text, and only a comparison of dates puts
    // the marriage of 1905 ahead of the death of 1950.
    PersonEvent *death = event("03.03.1950");
    PersonEvent *birth = event("01.01.1880");
    PersonEvent *undated = event("");
    PersonEvent *marriage = event("12.06.1905");
    context().processPendingChanges();

    const QVariantList siblings = PersonEditorActions::eventSiblings(anna);
    // An event without a date sorts ahead of the dated ones, although it was made third.
    EXPECT_EQ(objectsOf(siblings), (QList<ManagedObject *>{undated, birth, marriage, death}));

    // The description carries the edited object under the given key and its neighbours as
    // previousObject and nextObject. The death is at index 3 of 4, so its previous object is the
    // marriage at index 2 and its next one wraps to index 0, the undated event.
    auto description = PersonEditorActions::editorDescription(u"EditPersonEventPane"_s,
                                                              u"personEventObject"_s, death, siblings);
    ASSERT_NE(description, nullptr);
    const QVariantMap &attributes = description->localFunctionPaneAttributes();
    EXPECT_EQ(description->functionPaneName(), u"EditPersonEventPane"_s);
    EXPECT_EQ(objectOf(attributes.value(u"personEventObject"_s)), death);
    EXPECT_EQ(objectOf(attributes.value(u"previousObject"_s)), marriage);
    EXPECT_EQ(objectOf(attributes.value(u"nextObject"_s)), undated) << "forward from the last wraps round";

    auto fact = [anna](int type) {
        auto *made = dynamic_cast<PersonFact *>(anna->createNewPersonFact());
        made->setType(type);
        return made;
    };
    PersonFact *high = fact(9);
    PersonFact *low = fact(2);
    PersonFact *middle = fact(5);
    const QVariantList facts = PersonEditorActions::factSiblings(anna);
    EXPECT_EQ(objectsOf(facts), (QList<ManagedObject *>{low, middle, high}));
    auto lowest =
        PersonEditorActions::editorDescription(u"EditPersonFactPane"_s, u"personFactObject"_s, low, facts);
    // The other end of the ring: the lowest fact is at index 0 of 3, so next is index 1 and
    // previous wraps to index 2.
    EXPECT_EQ(objectOf(lowest->localFunctionPaneAttributes().value(u"nextObject"_s)), middle);
    EXPECT_EQ(objectOf(lowest->localFunctionPaneAttributes().value(u"previousObject"_s)), high);

    (void)context().deleteObject(low);
    // The sibling list is the one taken before the deletion and is passed unchanged, so the null
    // result is down to the object's own state and not to a list that lacks it.
    EXPECT_EQ(
        PersonEditorActions::editorDescription(u"EditPersonFactPane"_s, u"personFactObject"_s, low, facts),
        nullptr)
        << "a deleted object gets no editor";
}

TEST_F(PersonEditorActionsTest, AFamilyIsMadeAroundThePersonInTheChosenRole)
{
    Person *anna = person(u"Anna"_s, u"Ahlberg"_s, true);
    // Anna is created as a woman and still ends up as the man: the chosen role decides the place,
    // not the person's gender.
    Family *asMan = PersonEditorActions::createFamilyAroundPerson(anna, PersonEditorActions::ManRole);
    ASSERT_NE(asMan, nullptr);
    EXPECT_EQ(asMan->man(), anna);
    EXPECT_EQ(asMan->woman(), nullptr);

    Family *asWoman = PersonEditorActions::createFamilyAroundPerson(anna, PersonEditorActions::WomanRole);
    ASSERT_NE(asWoman, nullptr);
    EXPECT_EQ(asWoman->woman(), anna);

    Family *asChild = PersonEditorActions::createFamilyAroundPerson(anna, PersonEditorActions::ChildRole);
    ASSERT_NE(asChild, nullptr);
    EXPECT_EQ(asChild->man(), nullptr);
    EXPECT_EQ(asChild->woman(), nullptr);
    // The link is read back from the person's side, which shows that adding the child also updated
    // the inverse relation.
    EXPECT_TRUE(anna->familiesWithPersonAsChild().contains(asChild));

    // The families are counted before the two refused roles. Both the cancel role and the unknown
    // role -1 must return null and also leave Anna's families as they were.
    const int families = int(anna->familiesWithPerson().size());
    EXPECT_EQ(PersonEditorActions::createFamilyAroundPerson(anna, PersonEditorActions::CancelRole), nullptr);
    EXPECT_EQ(PersonEditorActions::createFamilyAroundPerson(anna, -1), nullptr);
    EXPECT_EQ(int(anna->familiesWithPerson().size()), families);
}

TEST_F(PersonEditorActionsTest, OnlyAChosenCandidateBecomesACoordinate)
{
    Person *anna = person(u"Anna"_s);
    auto *here = dynamic_cast<PersonEvent *>(anna->createNewPersonEvent());
    // Both events carry the same place, which is what lets the last argument of
    // storeChosenCoordinate carry a coordinate from one to the other further down.
    here->setPlace(u"Uppsala"_s);
    auto *there = dynamic_cast<PersonEvent *>(anna->createNewPersonEvent());
    there->setPlace(u"Uppsala"_s);
    context().processPendingChanges();

    EXPECT_FALSE(PersonEditorActions::storeChosenCoordinate(here, std::nullopt, std::nullopt, true));
    // Latitude and longitude are separate optionals and both are needed: a latitude of 59.86 alone
    // is refused just like no choice at all.
    EXPECT_FALSE(PersonEditorActions::storeChosenCoordinate(here, 59.86, std::nullopt, true));
    EXPECT_EQ(here->objectForKey(u"coordinate"_s), nullptr) << "no choice stores no 0, 0";

    ASSERT_TRUE(PersonEditorActions::storeChosenCoordinate(here, 59.86, 17.64, false));
    auto *coordinate = dynamic_cast<Coordinate *>(here->objectForKey(u"coordinate"_s));
    ASSERT_NE(coordinate, nullptr);
    EXPECT_NEAR(coordinate->latitude(), 59.86, 0.01);
    EXPECT_NEAR(coordinate->longitude(), 17.64, 0.01);
    EXPECT_EQ(there->objectForKey(u"coordinate"_s), nullptr) << "not propagated when not asked";

    ASSERT_TRUE(PersonEditorActions::storeChosenCoordinate(here, -33.9, 18.4, true));
    auto *copied = dynamic_cast<Coordinate *>(there->objectForKey(u"coordinate"_s));
    ASSERT_NE(copied, nullptr);
    // The second event receives -33.9 and not the 59.86 stored earlier, so it is the new choice
    // that is copied. The negative value also shows that the sign survives.
    EXPECT_NEAR(copied->latitude(), -33.9, 0.01);
}

TEST_F(PersonEditorActionsTest, DraggedPersonsResolveOnlyInTheirOwnDocument)
{
    Person *anna = person(u"Anna"_s);
    Person *bert = person(u"Bert"_s);
    Person *cora = person(u"Cora"_s);
    ASSERT_TRUE(context().save());
    // Four entries go in, one of them null, and three strings come out. The order cora, anna, bert
    // is neither alphabetical nor that of creation, so the reading side has to keep the order of
    // the drag.
    std::unique_ptr<QMimeData> data(PersonURIs::mimeDataForPersons(context(), {cora, anna, nullptr, bert}));
    EXPECT_EQ(PersonURIs::uriStrings(data.get()).size(), 3);
    EXPECT_EQ(PersonURIs::personsFromMimeData(context(), data.get()), (QList<Person *>{cora, anna, bert}));

    std::unique_ptr<ObjectContext> other = openDocument(u"Other.arbsql"_s);
    EXPECT_TRUE(PersonURIs::personsFromMimeData(*other, data.get()).isEmpty())
        << "another document's persons";

    (void)context().deleteObject(anna);
    context().processPendingChanges();
    // The drag data is not rebuilt after the deletion and still holds three strings. The entry
    // that no longer leads to a person is dropped while reading, and the others keep their order.
    EXPECT_EQ(PersonURIs::personsFromMimeData(context(), data.get()), (QList<Person *>{cora, bert}));

    // Anything but an array of strings is read as nothing.
    QMimeData wrong;
    // One element that is not a string spoils the whole array: the valid string beside the number
    // 5 is not returned either.
    wrong.setData(PersonURIs::type(), PropertyList::toData(QVariantList{QVariant(5), QVariant(u"x"_s)}));
    EXPECT_TRUE(PersonURIs::uriStrings(&wrong).isEmpty());
    QMimeData garbage;
    // The property list breaks off inside its string element, so there is no complete array to
    // read and the result is an empty list.
    garbage.setData(PersonURIs::type(), QByteArray("<plist><array><string>x-coredata://' OR 1=1"));
    EXPECT_TRUE(PersonURIs::personsFromMimeData(context(), &garbage).isEmpty());
    QMimeData family;
    // This is an identifier of an object that does exist in this context, so only a check of the
    // object's class can reject it. The explicit this-> is needed because the local variable named
    // family hides the fixture's method.
    family.setData(PersonURIs::type(), PropertyList::toData(QVariantList{ContextOperations::idForObject(
                                           context(), this->family(bert, cora))}));
    EXPECT_TRUE(PersonURIs::personsFromMimeData(context(), &family).isEmpty()) << "a family is not a person";
}
