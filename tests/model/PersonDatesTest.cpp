// Birth and death values, ages with the "maxPersonAge" cap, liveness, the birthday sort key, the
// age text of the person list and the tinted gender icons.

#include "tests/model/ModelFixture.h"

#include "model/Ages.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QColor>
#include <QDateTime>
#include <QImage>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The time is local, not UTC. Noon lies twelve hours from either midnight, so an hour's clock
// change cannot push the value onto a neighbouring day.
QDateTime noonOf(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// The settings these tests change. The fixture removes them before and after a test, so a test
// that starts writing another key has to list it here or its value stays behind for later tests.
const QStringList settingKeys{u"maxPersonAge"_s, u"genderSymbols"_s, u"manColor"_s, u"womanColor"_s,
                              u"eventInfos"_s};

class PersonDatesTest : public ModelFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the helpers below create persons and families in
        // the store it prepares.
        ModelFixture::SetUp();
        for (const QString &key : settingKeys)
            UserDefaults::standard().removeValue(key);
        // A known cap for tests that do not choose their own. ProjectedDeathDate counts on this 90
        // when it adds the years to a birth.
        UserDefaults::standard().setValue(u"maxPersonAge"_s, 90);
        // Colours already decoded would outlive the removal of their settings above, so the cache
        // is dropped after the settings have changed.
        ColorAdditions::resetColorCache();
    }
    void TearDown() override
    {
        // Cleanup runs in reverse: settings and colours first, the base fixture last.
        for (const QString &key : settingKeys)
            UserDefaults::standard().removeValue(key);
        ColorAdditions::resetColorCache();
        ModelFixture::TearDown();
    }

    // The cached values as the events write them.
    static void setDates(Person *person, const QDateTime &birth, const QDateTime &death)
    {
        // Writes the cached attributes by key, so a person can have dates without any event. An
        // invalid QDateTime is stored as a null variant, which stands for "no date". A failing
        // ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(
            person
                ->setValueForKey(u"cached_birthDateAsDate"_s, birth.isValid() ? QVariant(birth) : QVariant())
                .ok());
        ASSERT_TRUE(
            person
                ->setValueForKey(u"cached_deathDateAsDate"_s, death.isValid() ? QVariant(death) : QVariant())
                .ok());
    }

    static void setColor(const char *key, const QColor &color)
    {
        // The setting holds the colour as archived bytes, not as a QColor. Writing it alone is not
        // enough: the decoded colour is cached, so the reset has to follow the write.
        UserDefaults::standard().setValue(
            QString::fromUtf8(key), KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(color)));
        // As the colours preference pane does after storing a colour.
        ColorAdditions::resetColorCache();
    }

    PersonEvent *newEvent(Person *person, int type, const QDateTime &parsed)
    {
        // The new event comes back as a more general type, hence the cast. The parsed date is then
        // written straight into the cache and the date text stays unset, so no parsing is
        // involved.
        auto *event = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
        // ASSERT macros need a void function. Here the failure is recorded with EXPECT and the
        // null pointer is handed back for the caller to deal with.
        EXPECT_NE(event, nullptr);
        if (!event)
            return nullptr;
        event->setType(type);
        EXPECT_TRUE(
            event->setValueForKey(u"cached_dateAsDate"_s, parsed.isValid() ? QVariant(parsed) : QVariant())
                .ok());
        return event;
    }

    FamilyEvent *newMarriage(Person *man, const QDateTime &parsed)
    {
        // A new family per call, so two calls for one man give him two families in the order of
        // the calls. EarliestFamilyEventOfAType relies on that order.
        Family *family = newFamily();
        family->setMan(man);
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        EXPECT_NE(event, nullptr);
        if (!event)
            return nullptr;
        event->setType(FamilyEvent::marriageType);
        EXPECT_TRUE(
            event->setValueForKey(u"cached_dateAsDate"_s, parsed.isValid() ? QVariant(parsed) : QVariant())
                .ok());
        return event;
    }
};

// --- ages and liveness ------------------------------------------------------------------------

struct AgeCase {
    const char *name;
    // Birth and death either fixed or relative to now (years back); nullopt for none.
    std::optional<QDateTime> birth;
    // Whole years before the moment the row runs. If a row gave both this and a fixed birth, this
    // one would win, since the loop applies it second.
    std::optional<int> birthYearsAgo;
    std::optional<QDateTime> death;
    std::optional<QVariant> maxPersonAge; // nullopt: the setting is absent
    // Expected in years of 365 days, not in calendar years as the age text shows them.
    double age;
    // Zero where the result is the cap itself or no age at all. Rows relative to now need room for
    // leap days: 30 years hold up to 8 of them, 8 / 365 = 0.022, which fits in 0.03; 100 years
    // hold up to 25, 25 / 365 = 0.068, which fits in 0.1.
    double tolerance;
    bool capped;
    // A person without a death counts as living until the cap is reached, even when the birth is
    // unknown too. A death date ends it, with or without a birth.
    bool living;
    // Equal to the plain age except where the cap took hold; there it is 0 instead of the cap.
    double ageIfPresent;
};

TEST_F(PersonDatesTest, AgesCapsAndLiveness)
{
    // The leap years 1904 to 1996 add 24 days to 100 * 365, as 1900 was none. That makes about
    // 100.07 such years, well above the cap of 90, which shows that a recorded death switches the
    // cap off.
    const double century = 36524.0 / 365.0; // 1900-01-01 to 2000-01-01 in 365-day years
    const AgeCase cases[] = {
        {"born 100 years ago, cap 90", {}, 100, {}, QVariant(90), 90.0, 0.0, true, false, 0.0},
        {"died 100 years after birth: never capped",
         noonOf(1900, 1, 1),
         {},
         noonOf(2000, 1, 1),
         QVariant(90),
         century,
         1e-9,
         false,
         false,
         century},
        {"death without birth", {}, {}, noonOf(1900, 1, 1), QVariant(90), 0.0, 0.0, false, false, 0.0},
        {"neither date", {}, {}, {}, QVariant(90), 0.0, 0.0, false, true, 0.0},
        {"born 30 years ago", {}, 30, {}, QVariant(90), 30.0, 0.03, false, true, 30.0},
        {"cap 0 caps nobody", {}, 100, {}, QVariant(0), 100.0, 0.1, false, true, 100.0},
        {"negative cap caps nobody", {}, 100, {}, QVariant(-5), 100.0, 0.1, false, true, 100.0},
        {"absent cap caps nobody", {}, 100, {}, std::nullopt, 100.0, 0.1, false, true, 100.0},
        {"cap read as a double", {}, 100, {}, QVariant(u"99.5"_s), 99.5, 0.0, true, false, 0.0},
        {"death before birth",
         noonOf(1950, 1, 1),
         {},
         noonOf(1949, 1, 1),
         QVariant(90),
         -1.0,
         1e-9,
         false,
         false,
         -1.0},
    };
    for (const AgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting outlives a pass of the loop, so a row without a cap has to remove what the
        // row before it stored.
        if (c.maxPersonAge)
            UserDefaults::standard().setValue(u"maxPersonAge"_s, *c.maxPersonAge);
        else
            UserDefaults::standard().removeValue(u"maxPersonAge"_s);
        Person *person = newPerson();
        QDateTime birth = c.birth.value_or(QDateTime());
        if (c.birthYearsAgo)
            birth = QDateTime::currentDateTime().addYears(-*c.birthYearsAgo);
        // A missing value becomes an invalid QDateTime, which setDates stores as no date.
        setDates(person, birth, c.death.value_or(QDateTime()));

        bool capped = !c.capped; // must be overwritten
        EXPECT_NEAR(person->getPersonsAge(&capped), c.age, c.tolerance);
        EXPECT_EQ(capped, c.capped);
        // The flag is optional; a null pointer must give the same age.
        EXPECT_NEAR(person->getPersonsAge(nullptr), c.age, c.tolerance);
        EXPECT_EQ(person->isLiving(), c.living);
        EXPECT_NEAR(person->getPersonAgeIfBirthAndDeathEventPresent(), c.ageIfPresent, c.tolerance);
        // Liveness read by key has to agree with the method.
        EXPECT_EQ(person->valueForKey(u"isLiving"_s).toBool(), c.living);
    }
}

TEST_F(PersonDatesTest, AgeAtDateAndAtEvent)
{
    Person *person = newPerson();
    // Without a birth there is nothing to count from, and the answer is 0 rather than an error.
    EXPECT_EQ(person->ageAtDate(noonOf(2000, 1, 1)), 0.0);

    setDates(person, noonOf(1950, 6, 15), {});
    // Ten years of 365 days plus the leap days of 1952, 1956 and 1960 make 3653 days.
    EXPECT_NEAR(person->ageAtDate(noonOf(1960, 6, 15)), 3653.0 / 365.0, 1e-9);
    // A date before the birth gives a negative age; it is not clamped to 0.
    EXPECT_NEAR(person->ageAtDate(noonOf(1950, 6, 14)), -1.0 / 365.0, 1e-9);
    EXPECT_EQ(person->ageAtDate(QDateTime()), 0.0);

    // An event's age is never capped, even far past "maxPersonAge" (UTC: no daylight saving).
    Person *old = newPerson();
    setDates(old, QDateTime(QDate(1950, 6, 15), QTime(12, 0), Qt::UTC), {});
    const PersonEvent *burial = newEvent(old, 20, QDateTime(QDate(2100, 6, 15), QTime(12, 0), Qt::UTC));
    ASSERT_NE(burial, nullptr);
    // 150 * 365 = 54750 days, plus 37 leap days from 1952 to 2096. The year 2000 counts as a leap
    // year and 2100 does not.
    EXPECT_NEAR(old->ageAtEvent(burial), 54787.0 / 365.0, 1e-9);
    // This person has a birth, so the 0 comes from the missing event date. The last check below is
    // the reverse: a dated event and no birth.
    const PersonEvent *undated = newEvent(person, 20, {});
    EXPECT_EQ(person->ageAtEvent(undated), 0.0);
    EXPECT_EQ(person->ageAtEvent(nullptr), 0.0);

    Person *unborn = newPerson();
    EXPECT_EQ(unborn->ageAtEvent(newEvent(unborn, 20, noonOf(2000, 1, 1))), 0.0);
}

TEST_F(PersonDatesTest, ProjectedDeathDate)
{
    Person *neither = newPerson();
    // Starts as true so that the check below can tell "left alone" from "set to false".
    bool flag = true;
    EXPECT_FALSE(neither->projectedDeathDateAsDate(&flag).isValid());
    EXPECT_TRUE(flag); // left as the caller set it

    Person *deathOnly = newPerson();
    setDates(deathOnly, {}, noonOf(1900, 3, 1));
    // A recorded death is returned as it is and is marked as not projected, which has to turn the
    // flag from true to false.
    EXPECT_EQ(deathOnly->projectedDeathDateAsDate(&flag), noonOf(1900, 3, 1));
    EXPECT_FALSE(flag);

    Person *born = newPerson();
    setDates(born, noonOf(1904, 2, 29), {});
    // Reset first, otherwise the true expected below could be left over from before.
    flag = false;
    // Birth plus the cap of 90 years. 1994 has no 29 February, and QDateTime::addYears then
    // settles on the 28th.
    EXPECT_EQ(born->projectedDeathDateAsDate(&flag), noonOf(1904, 2, 29).addYears(90));
    EXPECT_TRUE(flag);
}

// --- birthday sorting and the age column ------------------------------------------------------

TEST_F(PersonDatesTest, BirthdaySortingKey)
{
    // The key is month + day / 31 + year / 100000. For 24 December 1950 that is 12 + 0.7742 +
    // 0.0195 = 12.7937. The year part is small enough not to disturb the days: 1 / 31 is 0.032,
    // while even 200 years make a difference of just 0.002. The 31st adds a full 1, yet 31 July
    // 1890 at 8.0189 still sorts before 1 August at about 8.05. No birth gives 0, ahead of all
    // real keys.
    const struct {
        QDateTime birth;
        double key;
    } cases[] = {
        {noonOf(1950, 12, 24), 12.0 + 24.0 / 31.0 + 1950.0 / 100000.0},
        {noonOf(2000, 1, 1), 1.0 + 1.0 / 31.0 + 2000.0 / 100000.0},
        {QDateTime(QDate(1890, 7, 31), QTime(0, 30)), 7.0 + 31.0 / 31.0 + 1890.0 / 100000.0},
        {QDateTime(), 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.birth.toString(Qt::ISODate).toStdString());
        Person *person = newPerson();
        setDates(person, c.birth, {});
        EXPECT_DOUBLE_EQ(person->birthdaySorting(), c.key);
    }
    // Birthdays order by day of the year first, the year breaking ties.
    Person *december = newPerson();
    setDates(december, noonOf(1800, 12, 1), {});
    Person *january = newPerson();
    setDates(january, noonOf(2020, 1, 31), {});
    // 31 January 2020 has the key 2.0202 and 1 December 1800 has 12.0503, so the later year does
    // not matter.
    EXPECT_LT(january->birthdaySorting(), december->birthdaySorting());
}

TEST_F(PersonDatesTest, AgeColumnText)
{
    // The text of a dead person starts with the death event's icon, so the icon has to be
    // registered before the text is asked for.
    Event::addStandardEventInfos();
    ASSERT_FALSE(Event::iconForEventKey(PersonEvent::deathKey()).isNull());

    Person *capped = newPerson();
    setDates(capped, QDateTime::currentDateTime().addYears(-100), {});
    // An age that ran into the cap is not shown at all, rather than shown as 90.0.
    EXPECT_EQ(capped->personListPaneAgeString(), std::nullopt);

    Person *dead = newPerson();
    setDates(dead, noonOf(1900, 1, 1), noonOf(2000, 1, 1));
    const std::optional<QString> deadText = dead->personListPaneAgeString();
    ASSERT_TRUE(deadText);
    EXPECT_TRUE(deadText->startsWith(u"<img src=\"data:image/png;base64,"_s)) << deadText->toStdString();
    // The text counts calendar years. The same dates in 365-day years give 36524 / 365 = 100.07,
    // which would round to 100.1.
    EXPECT_TRUE(deadText->endsWith(u"/>100.0"_s)) << deadText->toStdString();

    Person *living = newPerson();
    setDates(living, noonOf(1990, 1, 1), {});
    const std::optional<QString> livingText = living->personListPaneAgeString();
    ASSERT_TRUE(livingText);
    // The expected text is worked out from today's date, so the test holds on whatever day it
    // runs. Comparing the whole text also shows that a living person gets no icon.
    EXPECT_EQ(*livingText, Ages::oneDecimal(Ages::calendarYears(QDate(1990, 1, 1), QDate::currentDate())));

    Person *reversed = newPerson();
    setDates(reversed, noonOf(1950, 1, 1), noonOf(1949, 1, 1));
    // A death before the birth would give a negative age, and a death alone gives none; both leave
    // the column without text.
    EXPECT_EQ(reversed->personListPaneAgeString(), std::nullopt);
    Person *deathOnly = newPerson();
    setDates(deathOnly, {}, noonOf(1949, 1, 1));
    EXPECT_EQ(deathOnly->personListPaneAgeString(), std::nullopt);
}

// Ages as shown: the birthdays reached and the part of the year since, never rounded up to a
// birthday that is still ahead.
TEST_F(PersonDatesTest, AgesCountTheBirthdaysReached)
{
    // The persons built from date texts further down need formats by which "17 Feb 1821" can be
    // parsed.
    DateParser::setStandardDateFormats();
    const struct {
        QDate birth, end;
        const char *shown;
    } cases[] = {
        {{1821, 2, 17}, {1901, 1, 12}, "79.9"}, // 79 years and 11 months, not 80.0
        {{1855, 6, 21}, {1911, 6, 28}, "56.0"}, // a week past the birthday, not 56.1
        {{1900, 3, 10}, {1950, 3, 9}, "49.9"},  // the day before the birthday
        {{1900, 3, 10}, {1950, 3, 10}, "50.0"}, // on it
        {{1900, 3, 10}, {1950, 9, 9}, "50.5"},
        {{1900, 1, 1}, {2000, 1, 1}, "100.0"}, // 24 leap days make no extra tenth
        {{1896, 2, 29}, {1897, 2, 27}, "0.9"}, // born on a leap day
        {{1896, 2, 29}, {1897, 2, 28}, "1.0"}, // whose birthday falls on 28 February
        {{1896, 2, 29}, {1904, 2, 28}, "7.9"}, // the leap year itself keeps 29 February
        {{1896, 2, 29}, {1904, 2, 29}, "8.0"},
        {{1899, 12, 31}, {1900, 12, 30}, "0.9"},
        {{1950, 5, 5}, {1950, 5, 5}, "0.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.birth.toString(Qt::ISODate).toStdString() + " to " +
                     c.end.toString(Qt::ISODate).toStdString());
        // The decimal is cut, not rounded. From 10 March 1900 to 9 March 1950 it is 49 years and
        // 364 of 365 days, about 49.997, which rounding would turn into 50.0 a day early.
        EXPECT_EQ(Ages::oneDecimal(Ages::calendarYears(c.birth, c.end)), QString::fromUtf8(c.shown));

        // The same ages in the person list and at a person's event.
        if (c.end == c.birth)
            continue;
        // Two persons per row cover both ways in: this one gets finished dates in the cache, the
        // other gets date texts that pass through its events. Both must show the same age.
        Person *person = newPerson();
        setDates(person, QDateTime(c.birth, QTime(12, 0)), QDateTime(c.end, QTime(12, 0)));
        const std::optional<QString> text = person->personListPaneAgeString();
        ASSERT_TRUE(text);
        // Just the end is compared, since a dead person's text may have the icon in front of the
        // number.
        EXPECT_TRUE(text->endsWith(QString::fromUtf8(c.shown))) << text->toStdString();
        Person *withEvents = newPerson();
        // QDate::toString with a format string writes English month names whatever the system's
        // locale, so the texts are the same on all machines.
        withEvents->setBirthDate(c.birth.toString(u"d MMM yyyy"_s));
        withEvents->setDeathDate(c.end.toString(u"d MMM yyyy"_s));
        PersonEvent *death = withEvents->firstEventOfType(PersonEvent::deathType);
        ASSERT_NE(death, nullptr);
        EXPECT_EQ(death->ageOfPersonAtEventString(), QString::fromUtf8(c.shown));
    }
    // An end before the birth gives a negative value, while an invalid date gives 0. Callers can
    // therefore tell reversed dates from missing ones.
    EXPECT_LT(Ages::calendarYears(QDate(1950, 1, 1), QDate(1949, 7, 1)), 0);
    EXPECT_EQ(Ages::calendarYears(QDate(), QDate(1949, 7, 1)), 0);
}

// --- birth and death setters and event lookups ------------------------------------------------

TEST_F(PersonDatesTest, SetBirthDateCreatesEmptiesAndRemovesTheEvent)
{
    Person *person = newPerson();
    // Neither a null nor an empty text may create an event on a person who has no birth yet.
    person->setBirthDate(QString());
    person->setBirthDate(u""_s);
    EXPECT_TRUE(person->events().isEmpty());

    person->setBirthDate(u"1850"_s);
    ASSERT_EQ(person->events().size(), 1);
    PersonEvent *birth = person->firstEventOfType(PersonEvent::birthType);
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->date(), u"1850"_s);
    EXPECT_EQ(person->birthDate(), u"1850"_s);

    // Clearing takes two steps. The first empty text clears the date of an event that holds one; a
    // second empty text finds the event already empty and removes it.
    person->setBirthDate(u""_s);
    ASSERT_EQ(person->events().size(), 1) << "an event holding a date keeps existing";
    EXPECT_TRUE(birth->date().isEmpty());

    person->setBirthDate(u""_s);
    // Either sign of removal will do: the event is marked as deleted, or it is gone from the
    // person's list.
    EXPECT_TRUE(birth->isDeleted() || person->events().isEmpty());
    EXPECT_EQ(person->firstEventOfType(PersonEvent::birthType), nullptr);
}

TEST_F(PersonDatesTest, RemovingAnEmptiedBirthRefillsFromTheNextBirth)
{
    Person *person = newPerson();
    person->setBirthDate(u"1850"_s);
    PersonEvent *first = person->firstEventOfType(PersonEvent::birthType);
    ASSERT_NE(first, nullptr);
    // The second birth is added by hand because setBirthDate works on the birth that is already
    // there.
    auto *second = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    ASSERT_NE(second, nullptr);
    second->setType(PersonEvent::birthType);
    second->setDate(u"1851"_s);
    ASSERT_EQ(person->eventsOfType(PersonEvent::birthType).size(), 2);

    // The first call empties the 1850 birth and the second removes it, as in the test above.
    person->setBirthDate(u""_s);
    person->setBirthDate(u""_s);
    // The remaining birth moves up to be the first, and the person's own birth date has to follow
    // it to 1851 instead of staying empty.
    EXPECT_EQ(person->firstEventOfType(PersonEvent::birthType), second);
    EXPECT_EQ(person->birthDate(), u"1851"_s);
}

TEST_F(PersonDatesTest, SetDeathDateNeverRemovesTheDeathEvent)
{
    Person *person = newPerson();
    person->setDeathDate(u"1900"_s);
    // The same pair of calls that removes a birth leaves the death event in place here, merely
    // without a date.
    person->setDeathDate(u""_s);
    person->setDeathDate(u""_s);
    ASSERT_NE(person->firstEventOfType(PersonEvent::deathType), nullptr);
    EXPECT_EQ(person->events().size(), 1);
}

TEST_F(PersonDatesTest, PlacesGoIntoTheEventsOfTheirKind)
{
    Person *person = newPerson();
    // A place that was not given reads as nullopt, not as an empty text.
    EXPECT_EQ(person->birthPlace(), std::nullopt);
    person->setBirthPlace(u"Lübeck"_s);
    person->setDeathPlace(u"Kiel"_s);
    EXPECT_EQ(person->birthPlace(), u"Lübeck"_s);
    EXPECT_EQ(person->deathPlace(), u"Kiel"_s);
    // Setting a place creates the missing event of its kind, exactly one.
    EXPECT_EQ(person->eventsOfType(PersonEvent::birthType).size(), 1);
    EXPECT_EQ(person->eventsOfType(PersonEvent::deathType).size(), 1);
    EXPECT_EQ(person->valueForKey(u"birthPlace"_s).toString(), u"Lübeck"_s);
    // An empty place on a birth that holds nothing else removes it.
    person->setBirthPlace(u""_s);
    // As with dates, the first empty text clears the place and the second one removes the event
    // that now holds nothing.
    person->setBirthPlace(u""_s);
    EXPECT_EQ(person->firstEventOfType(PersonEvent::birthType), nullptr);
}

TEST_F(PersonDatesTest, EarliestFamilyEventOfAType)
{
    struct Case {
        const char *name;
        std::vector<QDateTime> dates; // one marriage per family, in family order
        int expected;                 // index of the answer
    };
    // One rule explains all rows: a held event without a date gives way to whatever comes next, a
    // held dated one only to a strictly earlier date. So two undated events end at index 1, while
    // two equal dates stay at index 0.
    const Case cases[] = {
        {"later family holds the earlier date", {noonOf(1950, 1, 1), noonOf(1940, 1, 1)}, 1},
        {"earlier family holds the earlier date", {noonOf(1940, 1, 1), noonOf(1950, 1, 1)}, 0},
        {"an undated one wins only until a dated one", {QDateTime(), noonOf(1950, 1, 1)}, 1},
        {"an undated candidate never replaces a dated one", {noonOf(1950, 1, 1), QDateTime()}, 0},
        {"of equal dates the first stays", {noonOf(1950, 1, 1), noonOf(1950, 1, 1)}, 0},
        {"of two undated the later is held", {QDateTime(), QDateTime()}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new man for each row, so that marriages of earlier rows cannot take part.
        Person *man = newPerson();
        std::vector<FamilyEvent *> marriages;
        for (const QDateTime &date : c.dates)
            marriages.push_back(newMarriage(man, date));
        EXPECT_EQ(man->findFirstFamilyEventOfType(FamilyEvent::marriageType), marriages[size_t(c.expected)]);
        // A type that none of his families has an event of gives null.
        EXPECT_EQ(man->findFirstFamilyEventOfType(5), nullptr);
    }
}

// --- gender icons -----------------------------------------------------------------------------

// The icon shows the colour wherever the shape is opaque and nothing where neither the shape
// nor its shadow reaches.
void expectTintedShape(const QImage &icon, const QImage &shape, const QColor &color)
{
    ASSERT_FALSE(icon.isNull());
    // The loops below read both images at the same coordinates, so differing sizes must stop the
    // check here.
    ASSERT_EQ(icon.size(), shape.size());
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < shape.height(); ++y) {
        for (int x = 0; x < shape.width(); ++x) {
            if (qAlpha(shape.pixel(x, y)) == 255) {
                const QColor seen = icon.pixelColor(x, y);
                // Blending and premultiplied alpha can shift a channel slightly, hence the margin
                // of 2. The alpha of an opaque pixel has to be exact.
                EXPECT_NEAR(seen.red(), color.red(), 2) << x << "," << y;
                EXPECT_NEAR(seen.green(), color.green(), 2) << x << "," << y;
                EXPECT_NEAR(seen.blue(), color.blue(), 2) << x << "," << y;
                EXPECT_EQ(seen.alpha(), 255) << x << "," << y;
                ++inside;
                continue;
            }
            // The shadow of a shape pixel lies 2 right and 2 down, spread 4 pixels by the blur.
            bool nearShape = false;
            // A shape pixel at p shades the range p + 2 - 4 to p + 2 + 4, that is p - 2 to p + 6.
            // Seen from the shaded pixel, its source lies between 6 before and 2 after. Partly
            // opaque edge pixels find themselves in this range and are left unchecked.
            for (int dy = -6; dy <= 2 && !nearShape; ++dy) {
                for (int dx = -6; dx <= 2 && !nearShape; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    nearShape = shape.rect().contains(p) && qAlpha(shape.pixel(p)) > 0;
                }
            }
            if (!nearShape) {
                EXPECT_EQ(qAlpha(icon.pixel(x, y)), 0) << x << "," << y;
                ++outside;
            }
        }
    }
    // Guards against passing without having compared anything, for instance with an empty shape
    // image.
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 0);
}

TEST_F(PersonDatesTest, SymbolIconsTakeTheGenderColourAndCastAShadow)
{
    // 1 selects the symbols, 0 the dots and 2 no icon at all.
    UserDefaults::standard().setValue(u"genderSymbols"_s, 1);
    const QColor man(20, 90, 200);
    const QColor woman(210, 60, 40);
    setColor("manColor", man);
    setColor("womanColor", woman);

    const QImage manIcon = Person::genderIconForGender(false);
    expectTintedShape(manIcon, Images::imageNamed(u"ManSymbol.png"_s), man);
    expectTintedShape(Person::genderIconForGender(true), Images::imageNamed(u"WomanSymbol.png"_s), woman);

    // Below and right of the symbol's lowest opaque pixels lies the translucent black shadow.
    const QImage shape = Images::imageNamed(u"ManSymbol.png"_s);
    bool sawShadow = false;
    for (int y = 0; y < shape.height(); ++y) {
        for (int x = 0; x < shape.width(); ++x) {
            const QRgb pixel = manIcon.pixel(x, y);
            // Where the shape is fully transparent but the icon is not, the paint can come only
            // from the shadow. It may be at most half opaque, and its red must be 0, not the 20 of
            // the man's colour.
            if (qAlpha(shape.pixel(x, y)) == 0 && qAlpha(pixel) > 0) {
                EXPECT_LE(qAlpha(pixel), 128) << x << "," << y;
                EXPECT_EQ(qRed(pixel), 0);
                sawShadow = true;
            }
        }
    }
    EXPECT_TRUE(sawShadow);

    Person *person = newPerson();
    person->setIsFemale(true);
    EXPECT_EQ(person->genderColor(), woman);
    // Equal cache keys mean that both calls return the same shared image, not just two that look
    // alike.
    EXPECT_EQ(person->genderIcon().cacheKey(), Person::genderIconForGender(true).cacheKey());
}

TEST_F(PersonDatesTest, DotIconFillsTheBlobWithTheColour)
{
    const QColor man(20, 90, 200);
    setColor("manColor", man);
    // No style is set here, since the fixture removed the setting, so this also covers the default
    // style, the dot.
    const QImage icon = Person::genderIconForGender(false);
    ASSERT_EQ(icon.size(), Images::imageNamed(u"EmptyBlob.png"_s).size());
    // Two points near the middle must have the exact colour, without the margin the symbols get.
    // Two corners and a point near the left edge have to stay transparent.
    EXPECT_EQ(icon.pixelColor(8, 8), man);
    EXPECT_EQ(icon.pixelColor(7, 9), man);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(1, 8)), 0);
}

TEST_F(PersonDatesTest, GenderIconsAreCachedPerGenderStyleAndColour)
{
    setColor("manColor", QColor(20, 90, 200));
    setColor("womanColor", QColor(210, 60, 40));
    // A QImage made anew gets a new cache key, so comparing keys shows whether an icon was drawn
    // again or taken from the cache.
    const qint64 man = Person::genderIconForGender(false).cacheKey();
    const qint64 woman = Person::genderIconForGender(true).cacheKey();
    EXPECT_EQ(Person::genderIconForGender(false).cacheKey(), man);

    setColor("manColor", QColor(0, 200, 0));
    const QImage recoloured = Person::genderIconForGender(false);
    EXPECT_NE(recoloured.cacheKey(), man);
    EXPECT_EQ(recoloured.pixelColor(8, 8), QColor(0, 200, 0));
    // The man's new colour leaves the woman's icon alone, although setColor dropped the whole
    // colour cache. The icons are kept apart from the decoded colours.
    EXPECT_EQ(Person::genderIconForGender(true).cacheKey(), woman);

    UserDefaults::standard().setValue(u"genderSymbols"_s, 1);
    // No reset is called after the style changes, so the style has to be read afresh on each
    // request.
    EXPECT_NE(Person::genderIconForGender(true).cacheKey(), woman);

    UserDefaults::standard().setValue(u"genderSymbols"_s, 2);
    EXPECT_TRUE(Person::genderIconForGender(true).isNull());
    Person *person = newPerson();
    EXPECT_TRUE(person->genderIcon().isNull());
    // Without an icon the blank that separates it from the name remains.
    EXPECT_EQ(person->fullNameWithGenderIcon(), u' ' + person->fullName());

    UserDefaults::standard().setValue(u"genderSymbols"_s, 0);
    EXPECT_EQ(Person::genderIconForGender(true).pixelColor(8, 8), QColor(210, 60, 40));
}

TEST_F(PersonDatesTest, MissingOrBrokenColourSettingsFallBackToTheStandardColours)
{
    Person *person = newPerson();
    // No colour has been stored, so this is the standard one for a man; the one for a woman is
    // checked below.
    EXPECT_EQ(person->genderColor(), QColor::fromRgbF(0.6f, 0.7f, 1.0f));
    UserDefaults::standard().setValue(u"womanColor"_s, QByteArray("not an archive"));
    // The bytes were stored directly and not through setColor, so the cache has to be dropped by
    // hand for them to be read.
    ColorAdditions::resetColorCache();
    person->setIsFemale(true);
    EXPECT_EQ(person->genderColor(), QColor::fromRgbF(1.0f, 0.7f, 0.6f));
}

} // namespace
