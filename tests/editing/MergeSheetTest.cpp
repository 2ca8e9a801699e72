/*
 * Drives the merge sheet through its real widgets: rows are picked by mouse click, the merge
 * button is pressed, and the outcome is read back from the object store, from the sheet's own list
 * and from its tables. The fixture replaces the two dialogs a merge can raise with callbacks, one
 * that counts the questions and returns a preset answer, one that collects refusal texts. Each
 * test fills the store, configures a DuplicateSearch and hands its ownership to the sheet before
 * opening it. Where a test merges, it selects a person row first, because the match table shows
 * the matches of the selected person.
 */
#include "tests/support/DocumentFixture.h"

#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using MergeAnswer = FoundSimilarPersonsMergeSheet::MergeAnswer;

class MergeSheetTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The tests pass dates as text such as 01.02.1800, so the formats have to be set before a
        // date is parsed.
        DateParser::setStandardDateFormats();
        m_window.resize(1000, 700);
        // Mouse clicks need a window that is laid out and on screen. A fatal failure here makes
        // GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_window));
        // m_answer is read when the question comes up, not now, so a test can still change it
        // after its sheet is open.
        FoundSimilarPersonsMergeSheet::setMergeQuestion([this](QWidget *) {
            ++m_questions;
            return m_answer;
        });
        FoundSimilarPersonsMergeSheet::setRefusalPresenter(
            [this](QWidget *, const QString &message) { m_refusals.append(message); });
    }

    void TearDown() override
    {
        // Both callbacks capture this fixture and are held statically by the sheet class.
        // GoogleTest builds a new fixture for each test, so a callback left in place would point
        // to a destroyed object.
        FoundSimilarPersonsMergeSheet::setMergeQuestion({});
        FoundSimilarPersonsMergeSheet::setRefusalPresenter({});
        DocumentFixture::TearDown();
    }

    // A failed fetch is recorded as a non-fatal failure and gives an empty list, because ASSERT
    // macros cannot be used in a function that returns a value. The cast relies on the request
    // naming the Person entity.
    QList<Person *> allPersons()
    {
        QList<Person *> persons;
        const Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        EXPECT_TRUE(fetched.ok());
        if (fetched)
            for (ManagedObject *object : *fetched)
                persons.append(static_cast<Person *>(object));
        return persons;
    }

    // Adds the persons of the sample file on top of what the store holds, so a second call
    // produces the twins. A failed assertion leaves only this helper, not the calling test, which
    // therefore checks the persons itself.
    void import()
    {
        GedcomImporter importer(context(), nullptr);
        const Result<void> imported =
            importer.importFileAtPath(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")));
        ASSERT_TRUE(imported) << imported.error().toStdString();
        context().processPendingChanges();
    }

    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // table widget. Nothing is scrolled here: the row must already be in view, or the click misses
    // it.
    static void selectRow(QTableWidget *table, int row)
    {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QMainWindow m_window;
    FoundSimilarPersonsMergeSheet::MergeAnswer m_answer = FoundSimilarPersonsMergeSheet::MergeAnswer::Merge;
    int m_questions = 0;
    QStringList m_refusals;
};

TEST_F(MergeSheetTest, FileMergedTwiceOffersItsTwinsAndMergesThem)
{
    import();
    // Taken between the two imports: whoever is not in this list afterwards came with the second
    // one.
    const QList<Person *> earlier = allPersons();
    ASSERT_FALSE(earlier.isEmpty());
    import();
    QList<Person *> imported;
    for (Person *person : allPersons())
        if (!earlier.contains(person))
            imported.append(person);
    // Equal sizes show that the second import added a new object for each person instead of
    // reusing the earlier ones.
    ASSERT_EQ(imported.size(), earlier.size());

    auto search = std::make_unique<DuplicateSearch>(context());
    search->setDropPracticallyEmptyMatches(true);
    // Stricter than the 0.25 at which the slider stands in SettingsSearchAgain; a higher value
    // lets more pairs through.
    search->setFuzziness(0.1f);
    // Searching only the newcomers against only the earlier persons means that the person kept
    // below comes from the second import and the removed one from the first.
    search->setPersonsArrayToSearchForDuplicates(imported);
    search->setPersonsToMatchAgainst(earlier);
    auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), &m_window);
    ASSERT_TRUE(sheet->open());
    // More than 1000 comparisons: the first run's progress went on the document window.
    ASSERT_GT(qint64(imported.size()) * earlier.size(), 1000);
    EXPECT_EQ(sheet->lastProgressParent(), &m_window);
    auto *persons = sheet->outlet<QTableWidget>(QStringLiteral("personDictionaryTableView"));
    auto *matches = sheet->outlet<QTableWidget>(QStringLiteral("foundMatchesTableView"));
    auto *merge = sheet->outlet<QPushButton>(QStringLiteral("mergeButton"));
    ASSERT_TRUE(persons && matches && merge);
    ASSERT_GT(persons->rowCount(), 0);

    // Each listed newcomer has among its matches the person of the first import with its names and dates.
    for (const DuplicatePersonDictionary &entry : sheet->personDictionaries()) {
        ASSERT_TRUE(entry.matches.has_value());
        const bool twin =
            std::any_of(entry.matches->begin(), entry.matches->end(), [&entry](const DuplicateMatch &m) {
                return m.person->fullName() == entry.personToSearch->fullName() &&
                       m.person->birthDate() == entry.personToSearch->birthDate();
            });
        EXPECT_TRUE(twin) << qPrintable(entry.personToSearch->fullName());
    }

    // The first person with a dated birth and its best match, the twin.
    int row = 0;
    // The same index is used for the dictionaries and for the table rows, so both must have the
    // same order. If nobody has a birth date, row ends at rowCount and the assertion after the
    // loop stops the test.
    while (row < persons->rowCount() && !sheet->personDictionaries()[row].personToSearch->birthDate())
        ++row;
    ASSERT_LT(row, persons->rowCount());
    Person *kept = sheet->personDictionaries()[row].personToSearch;
    const qsizetype keptEvents = kept->events().size();
    selectRow(persons, row);
    ASSERT_GT(matches->rowCount(), 0);
    // A selected person is not enough for a merge; the button waits for a selected match as well.
    EXPECT_FALSE(merge->isEnabled());
    selectRow(matches, 0);
    EXPECT_TRUE(merge->isEnabled());
    EXPECT_EQ(matches->item(0, 0)->text(), kept->fullName());
    const Result<QString> screenshot =
        WidgetTest::saveScreenshot(sheet->sheet(), QStringLiteral("merge-sheet-twins"));
    EXPECT_TRUE(screenshot) << screenshot.error().toStdString();

    const QList<DuplicateMatch> &candidates = *sheet->personDictionaries()[row].matches;
    // The clicked row 0 is expected to be the match with the highest score, so the person is
    // looked up by score and not by position in the list. The pointer has to be taken before the
    // click, because the merge changes the list that candidates refers to.
    Person *removed =
        std::max_element(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
            return a.score < b.score;
        })->person;
    QTest::mouseClick(merge, Qt::LeftButton);
    EXPECT_EQ(m_questions, 1);
    EXPECT_TRUE(m_refusals.isEmpty());
    // Exactly one person goes: with 40 persons per import there would be 80 before the merge and
    // 79 after it.
    EXPECT_EQ(allPersons().size(), 2 * earlier.size() - 1);
    // The twin's events are the kept person's own over again: they fold into them, none is doubled.
    EXPECT_EQ(kept->events().size(), keptEvents);
    EXPECT_TRUE(removed->isDeleted());
    // Nobody lists the removed twin any more; the table shows what the sheet holds.
    EXPECT_EQ(persons->rowCount(), sheet->personDictionaries().size());
    for (const DuplicatePersonDictionary &entry : sheet->personDictionaries()) {
        ASSERT_TRUE(entry.matches.has_value());
        for (const DuplicateMatch &m : *entry.matches)
            EXPECT_NE(m.person, removed);
    }
    sheet->close();
}

// What the sheet lists, as comparable values.
std::vector<std::pair<Person *, std::vector<Person *>>>
listed(const QList<DuplicatePersonDictionary> &dictionaries)
{
    // Scores are left out and absent matches count as an empty list. The order of persons and
    // matches is kept, so two results are equal only if they also list them in the same order.
    std::vector<std::pair<Person *, std::vector<Person *>>> result;
    for (const DuplicatePersonDictionary &entry : dictionaries) {
        std::vector<Person *> matches;
        for (const DuplicateMatch &match : entry.matches.value_or(QList<DuplicateMatch>()))
            matches.push_back(match.person);
        result.emplace_back(entry.personToSearch, matches);
    }
    return result;
}

// Johann without dates matches the Johann born in 1800 (one date missing), who matches the Johann
// born in 1800 who died in 1870; the dateless one does not match the one with both dates. Merged
// into the dateless Johann, the one born in 1800 hands him his birth, and then he matches the third.
TEST_F(MergeSheetTest, AfterAMergeTheListIsWhatAFreshSearchFinds)
{
    // Two answers times two search scopes make four rounds in one test, all on the same store and
    // window.
    for (const auto answer : {MergeAnswer::Merge, MergeAnswer::Replace}) {
        for (const bool allAgainstAll : {true, false}) {
            SCOPED_TRACE(testing::Message() << (answer == MergeAnswer::Merge ? "merge" : "replace")
                                            << (allAgainstAll ? ", all against all" : ", one against all"));
            // SetUp runs once for all four rounds, so the persons of the previous round must go or
            // they would turn up as further matches. The loop walks a separate list, which the
            // deletions do not change.
            for (Person *old : allPersons())
                ASSERT_TRUE(context().deleteObject(old));
            context().processPendingChanges();
            Person *dateless = person(QStringLiteral("Johann"), QStringLiteral("Schmidt"));
            Person *born = person(QStringLiteral("Johann"), QStringLiteral("Schmidt"));
            born->setBirthDate(QStringLiteral("01.02.1800"));
            Person *bornAndDied = person(QStringLiteral("Johann"), QStringLiteral("Schmidt"));
            bornAndDied->setBirthDate(QStringLiteral("01.02.1800"));
            bornAndDied->setDeathDate(QStringLiteral("03.04.1870"));
            person(QStringLiteral("Maria"), QStringLiteral("Weber"), true);
            context().processPendingChanges();

            // Used for the sheet's search and again for the fresh one. allPersons() is evaluated
            // at each call, so the second call sees the store after the merge. The fixed list
            // leaves out the Johann who gets removed, since it must still be valid then.
            const auto configure = [&](DuplicateSearch &search) {
                search.setDropPracticallyEmptyMatches(true);
                search.setPersonsArrayToSearchForDuplicates(
                    allAgainstAll ? allPersons() : QList<Person *>{dateless, bornAndDied});
            };
            auto search = std::make_unique<DuplicateSearch>(context());
            configure(*search);
            auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), &m_window);
            ASSERT_TRUE(sheet->open());
            auto *persons = sheet->outlet<QTableWidget>(QStringLiteral("personDictionaryTableView"));
            auto *matches = sheet->outlet<QTableWidget>(QStringLiteral("foundMatchesTableView"));
            // The row is found by pointer because the search decides the order; -1 means the
            // dateless Johann is not listed.
            int row = -1;
            for (int i = 0; i < int(sheet->personDictionaries().size()); ++i) {
                if (sheet->personDictionaries()[i].personToSearch == dateless)
                    row = i;
            }
            ASSERT_GE(row, 0);
            ASSERT_EQ(listed({sheet->personDictionaries()[row]}).front().second, std::vector<Person *>{born})
                << "the dateless Johann matches only the one born in 1800";
            selectRow(persons, row);
            ASSERT_EQ(matches->rowCount(), 1);
            selectRow(matches, 0);
            // Both answers delete the selected match. They differ in what the kept person takes
            // over: after Merge he has the birth date, after Replace he still has none.
            m_answer = answer;
            QTest::mouseClick(sheet->outlet<QPushButton>(QStringLiteral("mergeButton")), Qt::LeftButton);
            ASSERT_TRUE(born->isDeleted());
            EXPECT_EQ(dateless->birthDate().has_value(), answer == MergeAnswer::Merge);

            DuplicateSearch fresh(context());
            configure(fresh);
            // The reference result is computed from the store alone. A stale entry, a missing new
            // pair or a different order in the sheet's list would show up in the comparison.
            const auto expected = listed(fresh.personDictionariesForDuplicates());
            EXPECT_EQ(listed(sheet->personDictionaries()), expected);
            EXPECT_EQ(persons->rowCount(), int(expected.size())) << "the table shows what the sheet holds";
            if (answer == MergeAnswer::Merge) {
                // With the birth he took, the kept Johann and the third one are a pair now.
                const bool paired = std::any_of(expected.begin(), expected.end(), [&](const auto &entry) {
                    return entry.first == bornAndDied && std::find(entry.second.begin(), entry.second.end(),
                                                                   dateless) != entry.second.end();
                });
                EXPECT_TRUE(paired);
            }
            sheet->close();
        }
    }
}

// The refusal must come before the question: one message, no question asked, both persons alive
// and the pair still listed.
TEST_F(MergeSheetTest, ParentAndChildAreNotMerged)
{
    Person *father = person(QStringLiteral("Georg"), QStringLiteral("Wolf"));
    Person *son = person(QStringLiteral("Georg"), QStringLiteral("Wolf"));
    family(father, nullptr, {son});
    auto search = std::make_unique<DuplicateSearch>(context());
    // No persons to match against are set, yet the son is found: the search then takes its
    // candidates from the store.
    search->setPersonsArrayToSearchForDuplicates({father});
    auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), &m_window);
    ASSERT_TRUE(sheet->open());
    auto *persons = sheet->outlet<QTableWidget>(QStringLiteral("personDictionaryTableView"));
    auto *matches = sheet->outlet<QTableWidget>(QStringLiteral("foundMatchesTableView"));
    ASSERT_EQ(persons->rowCount(), 1);
    selectRow(persons, 0);
    ASSERT_EQ(matches->rowCount(), 1);
    selectRow(matches, 0);
    QTest::mouseClick(sheet->outlet<QPushButton>(QStringLiteral("mergeButton")), Qt::LeftButton);
    ASSERT_EQ(m_refusals.size(), 1);
    EXPECT_TRUE(m_refusals[0].contains(QStringLiteral("parent or child")));
    EXPECT_EQ(m_questions, 0);
    EXPECT_FALSE(son->isDeleted());
    EXPECT_FALSE(father->isDeleted());
    EXPECT_EQ(matches->rowCount(), 1);
    sheet->close();
}

TEST_F(MergeSheetTest, SettingsSearchAgain)
{
    person(QStringLiteral("Anna"), QStringLiteral("Meyer"), true);
    person(QStringLiteral("Anna"), QStringLiteral("Meyer"), false); // opposite gender: 5 / 6
    auto search = std::make_unique<DuplicateSearch>(context());
    search->setPersonsArrayToSearchForDuplicates(allPersons());
    search->setDropPracticallyEmptyMatches(true);
    auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), &m_window);
    ASSERT_TRUE(sheet->open());
    auto *persons = sheet->outlet<QTableWidget>(QStringLiteral("personDictionaryTableView"));
    auto *slider = sheet->outlet<QSlider>(QStringLiteral("fuzzinessSlider"));
    EXPECT_EQ(slider->value(), 25);
    EXPECT_EQ(persons->rowCount(), 0);
    // The slider counts in hundredths, so 30 becomes a fuzziness of 0.3. QSlider signals only a
    // changed value, which 30 is after 25.
    slider->setValue(30);
    EXPECT_FLOAT_EQ(sheet->duplicateSearch().fuzziness(), 0.3f);
    // Both persons were searched for, so the one pair fills two rows, one from each side.
    EXPECT_EQ(persons->rowCount(), 2);
    // setChecked emits toggled but not clicked; a handler bound only to clicked would not run
    // here.
    sheet->outlet<QCheckBox>(QStringLiteral("checkBirthAndDeathDatesButton"))->setChecked(false);
    EXPECT_FALSE(sheet->duplicateSearch().matchBirthAndDeathDates());
    EXPECT_EQ(persons->rowCount(), 2);
    sheet->close();
}

} // namespace
