// Events on a document: parsed dates, places and coordinates, the owners' cached birth, death and
// marriage values, ages, emptiness, and facts.

#include "ModelFixture.h"

#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/CoreTestHelpers.h"

#include <QTest>

namespace {

// Runs each test with the standard date formats installed and coordinate propagation off, so that
// setting a place starts no lookup unless the test asks for it. The helpers create events through
// their owner, which is what lets the tests watch the owner's cached values follow each edit.
class EventTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        DateParser::setStandardDateFormats();
        setPropagation(false);
    }
    void TearDown() override
    {
        // The key gets an invalid QVariant instead of a fixed on or off, so a choice made by the
        // test is not left in the shared defaults.
        UserDefaults::standard().setValue(Event::propagateCoordinatesKey(), QVariant());
        ModelFixture::TearDown();
    }

    static void setPropagation(bool on)
    {
        UserDefaults::standard().setValue(Event::propagateCoordinatesKey(), on);
    }

    // The type is set only after the person has created the event, so the type setter already
    // finds an owner whose cached values it can update. A wrong class is recorded as a failure and
    // returned as null.
    PersonEvent *eventOf(Person *person, int type)
    {
        auto *event = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
        EXPECT_NE(event, nullptr);
        if (event)
            event->setType(type);
        return event;
    }
    FamilyEvent *eventOf(Family *family, int type)
    {
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        EXPECT_NE(event, nullptr);
        if (event)
            event->setType(type);
        return event;
    }
    // Gives the event a coordinate at the latitude degrees (as text).
    static ManagedObject *locate(Event *event, const QString &degrees)
    {
        ManagedObject *coordinate = event->createCoordinate();
        EXPECT_NE(coordinate, nullptr);
        if (coordinate) {
            EXPECT_TRUE(coordinate->setValueForKey(u"latitudeDegrees"_qs, degrees).ok());
        }
        return coordinate;
    }
    // Without a coordinate this gives a null string, so a comparison with an expected number fails
    // as a normal expectation and does not dereference null.
    static QString latitudeDegrees(const Event *event)
    {
        const ManagedObject *coordinate = event->coordinate();
        return coordinate ? coordinate->stringForKey(u"latitudeDegrees"_qs) : QString();
    }
};

using CoreTest::noon;

TEST_F(EventTest, DateSetterParsesTheTextAndFillsTheBirthValues)
{
    Person *person = newPerson();
    PersonEvent *birth = eventOf(person, PersonEvent::birthType);
    birth->setDate(u"12.03.1850"_qs);
    EXPECT_EQ(birth->date(), u"12.03.1850");
    // The text is read day first, so 12.03.1850 is 12 March, and the parsed value lies at noon of
    // that day.
    EXPECT_EQ(birth->dateAsDate(), noon(1850, 3, 12));
    EXPECT_TRUE(birth->hasValidDate());
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"12.03.1850"_qs));
    EXPECT_EQ(person->birthDateAsDate(), noon(1850, 3, 12));

    birth->setDate(u"Abt 1850"_qs);
    EXPECT_EQ(birth->dateAsDate().date().year(), 1850);

    // Text that cannot be parsed is still kept as the date's text. Only the parsed date becomes
    // invalid, and the person's cached pair shows the same split.
    birth->setDate(u"sometime in spring"_qs);
    EXPECT_FALSE(birth->hasValidDate());
    EXPECT_FALSE(person->birthDateAsDate().isValid());
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"sometime in spring"_qs));
}

TEST_F(EventTest, CachedValuesFollowTheLastEditedEventAndRefillFromTheFirstRemaining)
{
    Person *person = newPerson();
    PersonEvent *a = eventOf(person, PersonEvent::birthType);
    PersonEvent *b = eventOf(person, PersonEvent::birthType);
    a->setDate(u"01.01.1850"_qs);
    a->setPlace(u"Rome"_qs);
    // Setting the date copies the date alone to the person, so the place that came from a stays
    // cached next to b's date.
    b->setDate(u"02.02.1852"_qs);
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"02.02.1852"_qs));
    EXPECT_EQ(person->birthLocation(), std::optional<QString>(u"Rome"_qs)); // b set no place

    // Once b is no longer a birth, the cache is refilled from a, the birth that remains:
    // 02.02.1852 goes back to 01.01.1850.
    b->setType(PersonEvent::eventTypeForKey(u"_PersonEvent_Occupation"_qs));
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"01.01.1850"_qs));
    EXPECT_EQ(person->birthDateAsDate(), noon(1850, 1, 1));
    EXPECT_EQ(person->birthLocation(), std::optional<QString>(u"Rome"_qs));

    // Turning the occupation into a birth copies all of its values.
    b->setType(PersonEvent::birthType);
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"02.02.1852"_qs));
    // A change of type copies the missing place too, unlike the date setter above, so Rome is
    // cleared although a still has it.
    EXPECT_EQ(person->birthLocation(), std::nullopt);

    // Removing b falls back to a's values. Removing a leaves no birth to refill from, so text,
    // parsed date and location all become absent.
    person->removePersonEvent(b);
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"01.01.1850"_qs));
    person->removePersonEvent(a);
    EXPECT_EQ(person->birthDate(), std::nullopt);
    EXPECT_FALSE(person->birthDateAsDate().isValid());
    EXPECT_EQ(person->birthLocation(), std::nullopt);
}

// An emptied birth event removed by setBirthDate hands the cached values to the next birth event.
TEST_F(EventTest, SetBirthDateRemovingAnEmptiedEventRefillsFromTheNextBirth)
{
    Person *person = newPerson();
    PersonEvent *first = eventOf(person, PersonEvent::birthType);
    first->setDate(u"01.01.1850"_qs);
    PersonEvent *second = eventOf(person, PersonEvent::birthType);
    second->setDate(u"02.02.1852"_qs);
    // Writing the same date again makes first the last edited birth once more, after second had
    // taken that place.
    first->setDate(u"01.01.1850"_qs);

    // Clearing takes two calls: the first empties the date but keeps the event, the second finds
    // nothing left in it and deletes it. Only then does second's date show in the person.
    person->setBirthDate(QString());
    EXPECT_FALSE(first->isDeleted());
    person->setBirthDate(QString());
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"02.02.1852"_qs));
    EXPECT_EQ(person->birthDateAsDate(), noon(1852, 2, 2));
}

TEST_F(EventTest, ChangingBirthToDeathMovesTheValues)
{
    Person *person = newPerson();
    PersonEvent *first = eventOf(person, PersonEvent::birthType);
    first->setDate(u"01.01.1800"_qs);
    first->setPlace(u"Bonn"_qs);
    PersonEvent *second = eventOf(person, PersonEvent::birthType);
    second->setDate(u"05.05.1805"_qs);

    // The person's birth values came last from second. The change gives 05.05.1805 to the death
    // and returns the birth to first's 01.01.1800 and Bonn.
    second->setType(PersonEvent::deathType);
    EXPECT_EQ(person->deathDate(), std::optional<QString>(u"05.05.1805"_qs));
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"01.01.1800"_qs));
    EXPECT_EQ(person->birthLocation(), std::optional<QString>(u"Bonn"_qs));

    // The person already has a death from 1805, but the event that changes last wins: 01.01.1800
    // and Bonn replace it. No birth event is left, so the birth date becomes absent.
    first->setType(PersonEvent::deathType);
    EXPECT_EQ(person->birthDate(), std::nullopt);
    EXPECT_EQ(person->deathDate(), std::optional<QString>(u"01.01.1800"_qs));
    EXPECT_EQ(person->deathLocation(), std::optional<QString>(u"Bonn"_qs));
}

// Generic code (bindings, importers) writes the keys by name; the owner's cache must follow as it
// does for the C++ setters, and a bad value is refused without a change.
TEST_F(EventTest, SettingTheKeysByNameRunsTheSetters)
{
    Person *person = newPerson();
    PersonEvent *event = eventOf(person, PersonEvent::deathType);
    ASSERT_TRUE(event->setValueForKey(u"date"_qs, u"02.02.1900"_qs).ok());
    ASSERT_TRUE(event->setValueForKey(u"place"_qs, u"Köln"_qs).ok());
    EXPECT_EQ(event->dateAsDate(), noon(1900, 2, 2));
    EXPECT_EQ(person->deathDate(), std::optional<QString>(u"02.02.1900"_qs));
    EXPECT_EQ(person->deathLocation(), std::optional<QString>(u"Köln"_qs));

    // Writing the type by name moves the cached date as setType does: the death loses 02.02.1900
    // and the birth gains it.
    ASSERT_TRUE(event->setValueForKey(u"type"_qs, PersonEvent::birthType).ok());
    EXPECT_EQ(person->deathDate(), std::nullopt);
    EXPECT_EQ(person->birthDate(), std::optional<QString>(u"02.02.1900"_qs));

    // An invalid QVariant is accepted for the date and clears it, in the event and in the person's
    // parsed birth date.
    ASSERT_TRUE(event->setValueForKey(u"date"_qs, QVariant()).ok());
    EXPECT_FALSE(event->hasValidDate());
    EXPECT_FALSE(person->birthDateAsDate().isValid());

    // Text that is no number is refused for the type, and a list is refused for the date. The type
    // is still birth afterwards.
    EXPECT_FALSE(event->setValueForKey(u"type"_qs, u"not a number"_qs).ok());
    EXPECT_FALSE(event->setValueForKey(u"date"_qs, QVariantList{1, 2}).ok());
    EXPECT_EQ(event->type(), PersonEvent::birthType);
}

// A new event without values turned into a kind still copies its nothing over the owner's values
// of that kind; an event with a value of its own copies it, whatever the owner held.
TEST_F(EventTest, ANewEventOfAKindCopiesItsValuesOverTheOwnersEvenWhenItHasNone)
{
    Person *person = newPerson();
    PersonEvent *first = eventOf(person, PersonEvent::deathType);
    EXPECT_EQ(person->deathDate(), std::nullopt);
    first->setDate(u"01.01.1900"_qs);
    first->setPlace(u"Rome"_qs);
    ASSERT_EQ(person->deathLocation(), std::optional<QString>(u"Rome"_qs));
    // The second death event has neither date nor place, yet taking the type is enough to clear
    // 01.01.1900 and Rome, which first still holds.
    eventOf(person, PersonEvent::deathType);
    EXPECT_EQ(person->deathDate(), std::nullopt);
    EXPECT_FALSE(person->deathDateAsDate().isValid());
    EXPECT_EQ(person->deathLocation(), std::nullopt);

    // A country alone is something to copy.
    auto *abroad = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    ASSERT_NE(abroad, nullptr);
    // The country is set before the type, so it reaches the person through the change of type and
    // not through the country setter.
    abroad->setCountry(u"Chile"_qs);
    abroad->setType(PersonEvent::deathType);
    EXPECT_EQ(person->deathLocation(), std::optional<QString>(u"Chile"_qs));

    Family *family = newFamily();
    FamilyEvent *marriage = eventOf(family, FamilyEvent::marriageType);
    marriage->setDate(u"03.04.1875"_qs);
    // The same rule holds for families: a second marriage without values hides the date of the
    // first.
    eventOf(family, FamilyEvent::marriageType);
    EXPECT_EQ(family->marriageDate(), std::nullopt);
    EXPECT_FALSE(family->marriageDateAsDate().isValid());
}

TEST_F(EventTest, MarriageValuesFollowTheFamilyEventsAndTheCountryKeepsTheCoordinate)
{
    Family *family = newFamily();
    FamilyEvent *marriage = eventOf(family, FamilyEvent::marriageType);
    marriage->setDate(u"03.04.1875"_qs);
    marriage->setPlace(u"Paris"_qs);
    EXPECT_EQ(family->marriageDate(), std::optional<QString>(u"03.04.1875"_qs));
    EXPECT_EQ(family->marriageDateAsDate(), noon(1875, 4, 3));

    // The coordinate is added after the place, because a new place drops it. Adding a country
    // keeps latitude 48, while going from Paris to Lyon removes the coordinate.
    locate(marriage, u"48"_qs);
    marriage->setCountry(u"France"_qs);
    EXPECT_EQ(family->marriageLocation(), std::optional<QString>(u"Paris, France"_qs));
    EXPECT_EQ(latitudeDegrees(marriage), u"48");
    marriage->setPlace(u"Lyon"_qs);
    EXPECT_EQ(marriage->coordinate(), nullptr);

    // The second marriage takes over the cached date with 1880. Its removal brings 03.04.1875 back
    // from the first, and removing that one too leaves nothing cached.
    FamilyEvent *second = eventOf(family, FamilyEvent::marriageType);
    second->setDate(u"1880"_qs);
    family->removeFamilyEvent(second);
    EXPECT_EQ(family->marriageDate(), std::optional<QString>(u"03.04.1875"_qs));
    family->removeFamilyEvent(marriage);
    EXPECT_EQ(family->marriageDate(), std::nullopt);
    EXPECT_EQ(family->marriageLocation(), std::nullopt);
}

TEST_F(EventTest, PlaceChangesDropTheCoordinateOnlyWhenThePlaceDiffers)
{
    Person *person = newPerson();
    PersonEvent *event = eventOf(person, 35);
    event->setPlace(u"Berlin"_qs);
    locate(event, u"52"_qs);
    // Setting the same place again is no change, so the coordinate survives. Only the different
    // name Bonn removes it.
    event->setPlace(u"Berlin"_qs);
    EXPECT_EQ(latitudeDegrees(event), u"52");
    event->setPlace(u"Bonn"_qs);
    EXPECT_EQ(event->coordinate(), nullptr);

    PersonEvent *placeless = eventOf(person, 35);
    locate(placeless, u"10"_qs);
    // The event never had a place, so a null string changes nothing and latitude 10 stays.
    placeless->setPlace(QString());
    EXPECT_EQ(latitudeDegrees(placeless), u"10");
    placeless->setPlace(u""_qs); // empty and absent differ
    EXPECT_EQ(placeless->coordinate(), nullptr);
}

TEST_F(EventTest, LocationStringJoinsTrimmedPlaceAndCountry)
{
    // A null string stands for an absent part and an empty one for a part that is present. Rome
    // with a null country gives "Rome", but Rome with an empty country gives "Rome, " with the
    // separator. Spaces and line ends around a part are trimmed before joining, and two absent
    // parts give no value at all.
    struct Case {
        QString place, country;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {u"Rome"_qs, QString(), u"Rome"_qs},
        {QString(), u"Italy"_qs, u"Italy"_qs},
        {u" Rome "_qs, u"Italy\n"_qs, u"Rome, Italy"_qs},
        {u"Rome"_qs, u""_qs, u"Rome, "_qs},
        {QString(), QString(), std::nullopt},
    };
    PersonEvent *event = eventOf(newPerson(), 35);
    // One event serves all the rows, so each row sets both parts and a null has to clear what the
    // row before left there.
    for (const Case &c : cases) {
        event->setPlace(c.place);
        event->setCountry(c.country);
        EXPECT_EQ(event->locationString(), c.expected)
            << c.place.toStdString() << "|" << c.country.toStdString();
    }
}

TEST_F(EventTest, LookupStartsOnlyWhenPropagationIsOnAndCopiesAKnownCoordinate)
{
    Person *person = newPerson();
    PersonEvent *known = eventOf(person, 35);
    known->setPlace(u"Paris"_qs);
    known->setCountry(u"France"_qs);
    locate(known, u"48"_qs);

    // With propagation off, reaching the same place and country as the known event starts no
    // lookup.
    PersonEvent *event = eventOf(person, 41);
    event->setCountry(u"France"_qs);
    event->setPlace(u"Paris"_qs);
    EXPECT_FALSE(event->isCoordinateLookupPending());

    setPropagation(true);
    // The place already is Paris, so the detour through another name turns the second call into a
    // real change.
    event->setPlace(u"Pari"_qs);
    event->setPlace(u"Paris"_qs);
    // The setter only schedules the lookup. The coordinate is still missing here and arrives after
    // the event loop has run, copied from the known event at Paris, France.
    EXPECT_TRUE(event->isCoordinateLookupPending());
    EXPECT_EQ(event->coordinate(), nullptr);
    // The lookup runs when its timer fires, on the event loop.
    ASSERT_TRUE(QTest::qWaitFor([event] { return !event->isCoordinateLookupPending(); }));
    EXPECT_EQ(latitudeDegrees(event), u"48");

    PersonEvent *nowhere = eventOf(person, 41);
    nowhere->findCoordinateFromDatabase(); // no place: nothing happens
    EXPECT_EQ(nowhere->coordinate(), nullptr);
}

TEST_F(EventTest, PropagationCopiesToExactlyTheSamePlaceAndCountry)
{
    Person *person = newPerson();
    const auto at = [&](const QString &place, const QString &country) {
        PersonEvent *event = eventOf(person, 41);
        event->setPlace(place);
        event->setCountry(country);
        return event;
    };
    PersonEvent *source = at(u"Paris"_qs, u"France"_qs);
    PersonEvent *same = at(u"Paris"_qs, u"France"_qs);
    PersonEvent *otherCase = at(u"paris"_qs, u"France"_qs);
    PersonEvent *otherCountry = at(u"Paris"_qs, u"Texas"_qs);
    // Without a coordinate of its own the source has nothing to hand out, which is reported as -1
    // and not as 0.
    EXPECT_EQ(source->propagateCoordinateToOtherEventsWithSamePlaceName(), -1);
    locate(source, u"48"_qs);
    // The result is the number of events at exactly Paris, France, with the source counted in:
    // source and same make 2. The place is compared with its case, so "paris" gets nothing, and
    // neither does the Paris in another country.
    EXPECT_EQ(source->propagateCoordinateToOtherEventsWithSamePlaceName(), 2);
    EXPECT_EQ(latitudeDegrees(same), u"48");
    EXPECT_EQ(latitudeDegrees(source), u"48");
    EXPECT_EQ(otherCase->coordinate(), nullptr);
    EXPECT_EQ(otherCountry->coordinate(), nullptr);

    // A coordinate alone is not enough: without a place there is nothing to match, so the result
    // is -1 again.
    PersonEvent *placeless = at(QString(), QString());
    locate(placeless, u"1"_qs);
    EXPECT_EQ(placeless->propagateCoordinateToOtherEventsWithSamePlaceName(), -1);
}

TEST_F(EventTest, AgeAtEventCountsYearsOf365DaysFromTheBirth)
{
    Person *person = newPerson();
    PersonEvent *birth = eventOf(person, PersonEvent::birthType);
    PersonEvent *event = eventOf(person, 35);
    event->setDate(u"01.01.1950"_qs);
    // The person's birth has no date yet. The number falls back to 0, which could also be a real
    // age, while the string is absent and so tells the two apart.
    EXPECT_EQ(event->ageOfPersonAtEvent(), 0.0f);
    EXPECT_EQ(event->ageOfPersonAtEventString(), std::nullopt);

    birth->setDate(u"01.01.1900"_qs);
    // From 1900 to 1950 there are 50 * 365 = 18250 days plus 12 leap days (1904 to 1948), 18262 in
    // all. Divided by 365 that is about 50.03, shown as "50.0".
    EXPECT_NEAR(event->ageOfPersonAtEvent(), 18262.0 / 365.0, 1e-4);
    EXPECT_EQ(event->ageOfPersonAtEventString(), std::optional<QString>(u"50.0"_qs));

    // An event before the birth gives a negative age, for which there is no string.
    event->setDate(u"01.01.1890"_qs);
    EXPECT_LT(event->ageOfPersonAtEvent(), 0.0f);
    EXPECT_EQ(event->ageOfPersonAtEventString(), std::nullopt);
}

TEST_F(EventTest, EmptinessAndDescriptions)
{
    Person *person = newPerson();
    person->setFirstName(u"Ada"_qs);
    PersonEvent *death = eventOf(person, PersonEvent::deathType);
    // A death counts as something known even without any values, whereas the event of type 35 is
    // empty until a field such as the agency is filled.
    EXPECT_FALSE(death->isEmpty());
    PersonEvent *occupation = eventOf(person, 35);
    EXPECT_TRUE(occupation->isEmpty());
    occupation->setAgency(u"Guild"_qs);
    EXPECT_FALSE(occupation->isEmpty());
    // The search text holds the kind and the person's name and ends in a space. The agency is not
    // part of it.
    EXPECT_EQ(occupation->stringForSearching(), u"Occupation Ada ");
    occupation->setPlace(u"Rome"_qs);
    EXPECT_EQ(occupation->objectDescription(), u"Occupation of Ada in Rome");

    // Type 8 has no key, so the key and icon are null and the localized name is empty.
    PersonEvent *retired = eventOf(person, 8);
    EXPECT_TRUE(retired->eventKey().isNull());
    EXPECT_TRUE(retired->localizedEventTypeString().isEmpty());
    EXPECT_TRUE(retired->icon().isNull());

    // A nil type is stored as 0. A nil date is refused by this call, although setValueForKey
    // accepts an invalid QVariant for the same key.
    EXPECT_TRUE(retired->setNilValueForKey(u"type"_qs).ok());
    EXPECT_EQ(retired->type(), 0);
    EXPECT_FALSE(retired->setNilValueForKey(u"date"_qs).ok());
}

TEST_F(EventTest, StandardEventIconsGiveTheMenuItsImages)
{
    // The icons come from the infos kept in the defaults, so these are cleared first to show that
    // the birth icon is missing until the standard infos are added. They are cleared again at the
    // end, to leave nothing for other tests.
    UserDefaults::standard().setValue(u"eventInfos"_qs, QVariant());
    EXPECT_TRUE(Event::iconForEventKey(PersonEvent::birthKey()).isNull());
    Event::addStandardEventInfos();
    EXPECT_FALSE(Event::iconForEventKey(PersonEvent::birthKey()).isNull());
    EXPECT_FALSE(Event::iconForEventKey(FamilyEvent::marriageKey()).isNull());
    EXPECT_TRUE(Event::iconForEventKey(u"_PersonEvent_Will"_qs).isNull());
    for (const EventMenuItem &item : PersonEvent::eventMenu()) {
        // Birth and death are the menu entries checked for a 14 by 14 image. The will is not among
        // the standard infos, so its entry has to stay without one.
        const bool standard = item.tag == PersonEvent::birthType || item.tag == PersonEvent::deathType;
        if (standard) {
            EXPECT_EQ(item.icon.size(), QSize(14, 14));
        }
        if (item.tag == PersonEvent::eventTypeForKey(u"_PersonEvent_Will"_qs)) {
            EXPECT_TRUE(item.icon.isNull());
        }
    }
    UserDefaults::standard().setValue(u"eventInfos"_qs, QVariant());
}

TEST_F(EventTest, FactsAreEmptyWithoutAValueAndDescribedByKindAndPerson)
{
    Person *person = newPerson();
    person->setFirstName(u"Ada"_qs);
    auto *fact = dynamic_cast<PersonFact *>(person->createNewPersonFact());
    ASSERT_NE(fact, nullptr);
    // A fact without a value is empty; after a kind and a value are set it is not. The description
    // names the kind and the person but leaves out the value.
    EXPECT_TRUE(fact->isEmpty());
    fact->setType(PersonFact::factTypeForKey(u"_PersonFact_Height"_qs));
    fact->setValue(u"180 cm"_qs);
    EXPECT_FALSE(fact->isEmpty());
    EXPECT_EQ(fact->factKey(), u"_PersonFact_Height");
    EXPECT_EQ(fact->objectDescription(), u"Height of Ada");
    EXPECT_EQ(fact->person(), person);

    // A type without a key is accepted by the setter, but the key is then null and the localized
    // name empty.
    fact->setType(42);
    EXPECT_TRUE(fact->factKey().isNull());
    EXPECT_TRUE(fact->localizedFactTypeString().isEmpty());
}

} // namespace
