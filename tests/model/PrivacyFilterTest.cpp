// Who the privacy filter withholds: the living (by Person::isLiving and "maxPersonAge") when it
// hides their details, nobody otherwise; and how a description's switch turns into a filter.
#include "tests/model/ModelFixture.h"

#include "model/Person.h"
#include "model/PrivacyFilter.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Living or not depends on a global setting and on the current date, so the fixture fixes the
// maximum age at 90 and personWith() places births and deaths relative to now. The cases therefore
// keep their meaning in whatever year they run.
class PrivacyFilterTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        UserDefaults::standard().setValue(u"maxPersonAge"_s, 90);
    }
    void TearDown() override
    {
        // The setting is shared by the whole process, so it is removed after each test, including
        // one that changed it along the way.
        UserDefaults::standard().removeValue(u"maxPersonAge"_s);
        ModelFixture::TearDown();
    }
    // A person with the cached dates the events would write; years back from now, nullopt for none.
    Person *personWith(std::optional<int> bornYearsAgo, std::optional<int> diedYearsAgo)
    {
        Person *person = newPerson();
        const QDateTime now = QDateTime::currentDateTime();
        // An absent number becomes an invalid QVariant, which leaves the date unset. Otherwise 30
        // turns into addYears(-30), a date 30 years before now.
        const auto date = [&](std::optional<int> yearsAgo) {
            return yearsAgo ? QVariant(now.addYears(-*yearsAgo)) : QVariant();
        };
        EXPECT_TRUE(person->setValueForKey(u"cached_birthDateAsDate"_s, date(bornYearsAgo)).ok());
        EXPECT_TRUE(person->setValueForKey(u"cached_deathDateAsDate"_s, date(diedYearsAgo)).ok());
        return person;
    }
};

TEST_F(PrivacyFilterTest, OnlyAFilterThatHidesWithholdsAndOnlyTheLiving)
{
    // The flag holds the result for a hiding filter only; one that does not hide must show every
    // person in the table.
    struct Case {
        const char *name;
        std::optional<int> born, died;
        bool withheldWhenHiding;
    };
    const Case cases[] = {
        {"born 30 years ago, no death", 30, {}, true},
        {"no dates at all counts as living", {}, {}, true},
        {"a death date", 80, 10, false},
        {"a death date without birth", {}, 10, false},
        {"older than maxPersonAge without death", 100, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Person *person = personWith(c.born, c.died);
        EXPECT_EQ(PrivacyFilter(true).isPersonWithheld(person), c.withheldWhenHiding);
        EXPECT_EQ(PrivacyFilter(true).isPersonDetailShown(person), !c.withheldWhenHiding);
        // Ties the filter to Person::isLiving(), so a change to the rule there has to carry over
        // here.
        EXPECT_EQ(PrivacyFilter(true).isPersonWithheld(person), person->isLiving())
            << "the rule is isLiving's";
        EXPECT_TRUE(PrivacyFilter(false).isPersonDetailShown(person));
        // A filter built without an argument behaves like one built with false.
        EXPECT_TRUE(PrivacyFilter().isPersonDetailShown(person));
    }
    // Even a hiding filter reports details as shown for a null person, so nullptr does not count
    // as living.
    EXPECT_TRUE(PrivacyFilter(true).isPersonDetailShown(nullptr));
}

TEST_F(PrivacyFilterTest, TheMaximumAgeSettingMovesWhoCountsAsLiving)
{
    const Person *person = personWith(100, {});
    // Born 100 years ago with a limit of 90, this person counts as dead although no death is
    // recorded.
    EXPECT_TRUE(PrivacyFilter(true).isPersonDetailShown(person));
    // Without a positive maximum nobody is too old to be living.
    UserDefaults::standard().setValue(u"maxPersonAge"_s, 0);
    // The same person is now withheld, since 0 switches the age limit off. With 120 the limit is
    // back, but 100 years lie below it.
    EXPECT_TRUE(PrivacyFilter(true).isPersonWithheld(person));
    UserDefaults::standard().setValue(u"maxPersonAge"_s, 120);
    EXPECT_TRUE(PrivacyFilter(true).isPersonWithheld(person));
}

TEST_F(PrivacyFilterTest, ADescriptionsSwitchIsReadAsAnInteger)
{
    struct Case {
        const char *name;
        // The outer optional tells a missing key from a key that holds a value.
        std::optional<QVariant> value;
        bool hides;
    };
    // The number decides, so 2 hides just as 1 does and the text "1" counts as 1. The text "yes"
    // does not convert to a number and gives 0, which leaves details visible.
    const Case cases[] = {
        {"absent", {}, false},
        {"0", QVariant(0), false},
        {"1", QVariant(1), true},
        {"2", QVariant(2), true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"text 1", QVariant(u"1"_s), true},
        {"text that is no number", QVariant(u"yes"_s), false},
    };
    for (const Case &c : cases) {
        QVariantMap description{{u"title"_s, u"Site"_s}};
        if (c.value)
            description.insert(u"hideLivingPersonDetails"_s, *c.value);
        EXPECT_EQ(PrivacyFilter::fromDescription(description).hidesLivingPersonDetails(), c.hides) << c.name;
    }
}

} // namespace
