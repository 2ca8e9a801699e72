/*
 * Checks how alike two persons are scored and which pairs the duplicate search reports. Fixed
 * expected scores pin down the rules for strings, names, dates and gender, so a changed weight
 * shows up as a wrong number. The search turns scores into one result per searched person, and the
 * fuzziness moves the limit a score has to reach. Persons to search for are set before a search
 * runs, while the set to compare with may stay unset and is then filled in by the search. The last
 * test holds the indexed search against scoring all pairs.
 */
#include "tests/support/DocumentFixture.h"

#include "editing/duplicates/DuplicateSearch.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <gtest/gtest.h>

namespace {

class DuplicateSearchTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
    }

    // An empty text leaves the date unset, so a case can tell an unknown date from a known one.
    Person *dated(const QString &first, const QString &last, const QString &birth, const QString &death = {},
                  bool female = false)
    {
        Person *p = person(first, last, female);
        if (!birth.isEmpty())
            p->setBirthDate(birth);
        if (!death.isEmpty())
            p->setDeathDate(death);
        return p;
    }
};

TEST(DuplicateSearchStrings, SimilarityFollowsTheCharacterRule)
{
    struct Case {
        const char *a, *b;
        float fuzziness, expected;
    };
    // Each letter of the walked name that does not occur in the other costs 1.7 at this fuzziness,
    // and the total is divided by the longer length. John and Johannes miss three of eight
    // letters: 1 - 5.1 / 8 = 0.3625. Found letters are not used up, so both a's of "anna" match
    // the single small a of "Anna". With equal lengths the order of the arguments therefore
    // matters.
    const Case cases[] = {
        {"John", "Johannes", 0.25f, 0.3625f}, // a, e and s of the longer name are missing
        {"Johannes", "John", 0.25f, 0.3625f}, // either order
        {"anna", "Anna", 0.25f, 0.575f},      // equal lengths: the second is walked
        {"Anna", "anna", 0.25f, 1.0f},
        {"Anna Maria", "Maria", 0.25f, 1.0f - 3 * 1.7f / 10.0f}, // A, n, n missing; the blank is free
        {"", "Anna", 0.25f, 0.0f},
        {"Anna", "", 0.25f, 0.0f},
        {"Karl", "John", 0.25f, 0.0f}, // stops at a penalty of the whole length
        {"Meyer", "Meier", 0.25f, 1.0f - 1.7f / 5.0f},
    };
    for (const Case &c : cases) {
        const float similarity =
            DuplicateSearch::matchString1(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.fuzziness);
        EXPECT_FLOAT_EQ(similarity, c.expected) << c.a << " / " << c.b;
    }
}

TEST_F(DuplicateSearchTest, PairScoresFollowNamesDatesAndGender)
{
    struct Case {
        const char *name;
        const char *birth1, *death1, *birth2, *death2;
        bool female2;
        float fuzziness;
        float expected;
        bool matches;
    };
    // Equal names alone give 5, and an equal birth date raises that to 50; an equal death date on
    // top adds nothing. A distance in years divides by years / 0.35, so one year gives 5 x 0.35 =
    // 1.75 and three give about 0.58, which fails. One known birth multiplies by the fuzziness: 5
    // x 0.25 = 1.25. Opposite gender divides by 6, and the resulting 0.83 fails at 0.25 but passes
    // at 0.3.
    const Case cases[] = {
        {"no dates", "", "", "", "", false, 0.25f, 5.0f, true},
        {"equal births", "01.03.1900", "", "01.03.1900", "", false, 0.25f, 50.0f, true},
        {"equal births and deaths", "01.03.1900", "05.05.1950", "01.03.1900", "05.05.1950", false, 0.25f,
         50.0f, true},
        {"births a year apart", "01.03.1900", "", "01.03.1901", "", false, 0.25f, 1.75f, true},
        {"births three years apart", "01.03.1900", "", "01.03.1903", "", false, 0.25f, 5.0f / (3 / 0.35f),
         false},
        {"one birth known", "01.03.1900", "", "", "", false, 0.25f, 1.25f, true},
        {"one birth known, strictest", "01.03.1900", "", "", "", false, 0.0f, 0.0f, false},
        {"opposite gender", "", "", "", "", true, 0.25f, 5.0f / 6.0f, false},
        {"opposite gender, looser", "", "", "", "", true, 0.3f, 5.0f / 6.0f, true},
        // 30 years are capped at 50 x 0.35 and divide by 17.5 / 7.
        {"deaths 30 years apart", "", "01.01.1900", "", "01.01.1930", false, 0.25f, 2.0f, true},
    };
    for (const Case &c : cases) {
        Person *a = dated(QStringLiteral("Anna"), QStringLiteral("Meyer"), QString::fromUtf8(c.birth1),
                          QString::fromUtf8(c.death1));
        Person *b = dated(QStringLiteral("Anna"), QStringLiteral("Meyer"), QString::fromUtf8(c.birth2),
                          QString::fromUtf8(c.death2), c.female2);
        DuplicateSearch search(context());
        search.setFuzziness(c.fuzziness);
        const float score = search.matchScoreForPerson1(a, b);
        // The tolerance is a thousandth of the expected score, so a case that expects 0 has to hit
        // it exactly.
        EXPECT_NEAR(score, c.expected, c.expected * 1e-3f) << c.name;
        // Both sets are narrowed to one person, because the persons of earlier cases are still in
        // the document and would match by name.
        search.setPersonsArrayToSearchForDuplicates({a});
        search.setPersonsToMatchAgainst({b});
        const QList<DuplicatePersonDictionary> found = search.personDictionariesForDuplicates();
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found[0].foundMatchesCount, c.matches ? 1 : 0) << c.name;
        // A person without matches still gets an entry, but its list is absent rather than empty,
        // so callers must test for it before reading.
        EXPECT_EQ(found[0].matches.has_value(), c.matches) << c.name;
    }
}

TEST_F(DuplicateSearchTest, NamesThatTakePartWeighTheScore)
{
    Person *full = person(QStringLiteral("Anna"), QStringLiteral("Meyer"));
    Person *firstOnly = person(QStringLiteral("Anna"));
    Person *lastOnly = person({}, QStringLiteral("Meyer"));
    Person *nameless = person({});
    nameless->setBirthDate(QStringLiteral("01.01.1900"));
    Person *namelessToo = person({});
    namelessToo->setBirthDate(QStringLiteral("01.01.1900"));
    DuplicateSearch search(context());
    // A name missing on one side lowers the score from the 5 of a full match, and a shared last
    // name weighs more than a shared first name.
    EXPECT_FLOAT_EQ(search.matchScoreForPerson1(full, firstOnly), 1.5f);
    EXPECT_FLOAT_EQ(search.matchScoreForPerson1(full, lastOnly), 2.5f);
    // Equal birth dates don't help here: without any name to compare the score stays 0, where the
    // same dates lift a named pair to 50.
    EXPECT_FLOAT_EQ(search.matchScoreForPerson1(nameless, namelessToo), 0.0f);
    search.setPersonsArrayToSearchForDuplicates({nameless});
    search.setPersonsToMatchAgainst({namelessToo});
    EXPECT_FALSE(search.personDictionariesForDuplicates()[0].matches.has_value());
}

TEST_F(DuplicateSearchTest, SetsCountsAndDroppedEmptyResults)
{
    Person *a = person(QStringLiteral("Hans"), QStringLiteral("Voss"));
    Person *b = person(QStringLiteral("Hans"), QStringLiteral("Voss"));
    Person *loner = person(QStringLiteral("Wiebke"), QStringLiteral("Jensen"), true);
    DuplicateSearch search(context());
    search.setPersonsArrayToSearchForDuplicates({a, b, loner});
    EXPECT_EQ(search.totalMatchesToPerform(), 0); // compared set still unset
    QList<DuplicatePersonDictionary> found = search.personDictionariesForDuplicates();
    // Running the search has filled in the compared set with the three persons, giving 3 x 3 = 9.
    // The total includes each person paired with itself, although such a pair is never reported.
    EXPECT_EQ(search.totalMatchesToPerform(), 9);
    ASSERT_EQ(found.size(), 3);
    // Never itself; both persons in both sets find each other.
    ASSERT_TRUE(found[0].matches.has_value());
    ASSERT_EQ(found[0].matches->size(), 1);
    EXPECT_EQ(found[0].matches->at(0).person, b);
    ASSERT_TRUE(found[1].matches.has_value());
    EXPECT_EQ(found[1].matches->at(0).person, a);
    EXPECT_EQ(found[2].personToSearch, loner);
    EXPECT_EQ(found[2].foundMatchesCount, 0);
    EXPECT_FALSE(found[2].matches.has_value());

    search.setDropPracticallyEmptyMatches(true);
    found = search.personDictionariesForDuplicates();
    // Only the loner's entry is dropped; the other two keep their order.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].personToSearch, b);
}

TEST_F(DuplicateSearchTest, ComparisonCountDoesNotOverflow)
{
    Person *a = person(QStringLiteral("Hans"));
    // The same person 100000 times is enough, since only the product of the set sizes is asked for
    // and no search runs. It is 10000000000, beyond the 2147483647 that a signed 32-bit integer
    // can hold.
    const QList<Person *> many(100000, a);
    DuplicateSearch search(context());
    search.setPersonsArrayToSearchForDuplicates(many);
    search.setPersonsToMatchAgainst(many);
    EXPECT_EQ(search.totalMatchesToPerform(), std::int64_t(10000000000));
    EXPECT_GT(search.totalMatchesToPerform(), 1000);
}

// The indexed search leaves out only pairs that cannot pass: its result equals scoring every pair,
// over a tree with shared surnames, spelling variants and persons without birth dates.
TEST_F(DuplicateSearchTest, IndexedSearchEqualsAllPairs)
{
    TreeGenerator::Options options;
    options.persons = 1500;
    // A fixed seed makes the same options ask for the same tree on each run, so a mismatch can be
    // reproduced.
    options.seed = 7;
    options.realisticNames = true;
    const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context(), options);
    ASSERT_TRUE(tree.ok()) << qPrintable(tree.error());
    // Some persons without a first or last name, and a few exact twins.
    tree->persons[3]->setFirstName({});
    tree->persons[4]->setLastName({});
    tree->persons[5]->setFirstName({});
    tree->persons[5]->setLastName({});
    for (int i = 10; i < 20; ++i) {
        Person *twin =
            person(tree->persons[i]->firstName(), tree->persons[i]->lastName(), tree->persons[i]->isFemale());
        if (tree->persons[i]->birthDate())
            twin->setBirthDate(*tree->persons[i]->birthDate());
    }
    QList<Person *> searched = tree->persons.mid(0, 400);
    int pairsFound = 0;
    for (const float fuzziness : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.05f}) {
        for (const bool dates : {true, false}) {
            // A new search for each of the twelve combinations keeps sets and settings of one run
            // out of the next.
            DuplicateSearch search(context());
            search.setFuzziness(fuzziness);
            search.setMatchBirthAndDeathDates(dates);
            search.setPersonsArrayToSearchForDuplicates(searched);
            const QList<DuplicatePersonDictionary> indexed = search.personDictionariesForDuplicates();
            const QList<DuplicatePersonDictionary> reference = search.personDictionariesComparingAllPairs();
            ASSERT_EQ(indexed.size(), reference.size());
            for (qsizetype i = 0; i < indexed.size(); ++i) {
                ASSERT_EQ(indexed[i].personToSearch, reference[i].personToSearch);
                // The counts are compared before the lists and stop the test on a difference, so
                // the loop below does not read past a shorter indexed list.
                ASSERT_EQ(indexed[i].foundMatchesCount, reference[i].foundMatchesCount)
                    << "fuzziness " << fuzziness << " dates " << dates << " person " << i;
                pairsFound += indexed[i].foundMatchesCount;
                if (!reference[i].matches)
                    continue;
                ASSERT_TRUE(indexed[i].matches.has_value());
                for (qsizetype m = 0; m < reference[i].matches->size(); ++m) {
                    EXPECT_EQ(indexed[i].matches->at(m).person, reference[i].matches->at(m).person);
                    // The scores must be equal to the last bit and the matches in the same order,
                    // so both searches have to score a pair in the same way.
                    EXPECT_EQ(indexed[i].matches->at(m).score, reference[i].matches->at(m).score);
                }
            }
        }
    }
    // Two searches that both find nothing would agree as well, so the sum over all runs guards
    // against an empty comparison.
    EXPECT_GT(pairsFound, 100); // the tree gives the search something to find
}

} // namespace
