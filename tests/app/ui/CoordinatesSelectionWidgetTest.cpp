// The coordinates picker over a finder the test answers: what it asks, how it lists the answers,
// the country warning, and that only a chosen candidate commits.

#include "app/ui/CoordinatesSelectionWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "model/Coordinate.h"
#include "tests/support/FloatingWidgetTestSupport.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the lookups; the test reports when it likes.
class FakeFinder final : public CoordinatesFinder {
public:
    struct Lookup {
        QString place;
        QString country;
        int mode;
    };
    // Every request is kept in order, so a test can look at the latest one and also prove, by an
    // unchanged size, that no search was started.
    QList<Lookup> lookups;
    CoordinatesFinderDelegate *delegate = nullptr;
    std::shared_ptr<int> cancelCount = std::make_shared<int>(0); // outlives the finder

    // Stores the request and the delegate but answers nothing, so the widget goes on searching
    // until the test calls foundCoordinates itself.
    void findCoordinatesForPlaceName(const QString &place, const QString &country,
                                     CoordinatesFinderDelegate *d, int mode) override
    {
        lookups.append({place, country, mode});
        delegate = d;
    }
    void cancelFindCoordinates() override { ++*cancelCount; }
};

// Builds a candidate as a finder would report it. Coordinates are text, which allows a decimal
// comma, and the optional keys are present only when given: an invalid population leaves the key
// out, whereas 0 is inserted.
QVariantMap candidate(const QString &name, const QString &latitude, const QString &longitude,
                      const QVariant &population, bool local = false)
{
    QVariantMap map{{u"name"_s, name}, {u"latitude"_s, latitude}, {u"longitude"_s, longitude}};
    if (population.isValid())
        map.insert(u"population"_s, population);
    if (local)
        map.insert(u"isFromLocalDatabase"_s, true);
    return map;
}

class CoordinatesSelectionWidgetTest : public FloatingWidgetFixture {
protected:
    std::unique_ptr<CoordinatesSelectionWidget> picker(const QString &place, const QString &country)
    {
        auto finder = std::make_unique<FakeFinder>();
        // The plain pointer is taken before the finder moves into the widget. It is valid only as
        // long as the widget keeps the finder.
        m_finder = finder.get();
        return std::make_unique<CoordinatesSelectionWidget>(place, country, &context(), std::move(finder));
    }
    FakeFinder *m_finder = nullptr;
};

TEST_F(CoordinatesSelectionWidgetTest, TheFirstShowSearchesAndEveryFieldChangeSearchesAgain)
{
    auto widget = picker(u"Rønne"_s, u"Denmark"_s);
    EXPECT_TRUE(m_finder->lookups.isEmpty()) << "nothing is searched before the widget is shown";
    widget->showAttachedToView(anchorView(), 0);
    EXPECT_EQ(widget->widgetWindow()->size(), QSize(800, 350));
    ASSERT_EQ(m_finder->lookups.size(), 1);
    EXPECT_EQ(m_finder->lookups[0].place, u"Rønne"_s);
    EXPECT_EQ(m_finder->lookups[0].country, u"Denmark"_s);
    EXPECT_EQ(m_finder->lookups[0].mode, 0);
    EXPECT_TRUE(widget->isSearching());

    // Copies the count instead of the pointer, so that later cancellations can be compared with
    // it.
    const int cancelsBefore = *m_finder->cancelCount;
    widget->countrySearchField()->setFocus();
    widget->countrySearchField()->selectAll();
    // The text was selected, so the first key replaces Denmark and the second completes DK. The
    // check looks at the last lookup because each key may start one of its own.
    QTest::keyClicks(widget->countrySearchField(), u"DK"_s);
    EXPECT_EQ(m_finder->lookups.back().country, u"DK"_s);
    EXPECT_EQ(m_finder->lookups.back().place, u"Rønne"_s);
    EXPECT_GT(*m_finder->cancelCount, cancelsBefore) << "a running lookup is cancelled first";

    // The text from the comma on is dropped before the search, so Gladsax alone reaches both the
    // field and the finder.
    widget->setPlaceNameIgnoringCommaSeperator(u"Gladsax, Kristianstad Län"_s);
    EXPECT_EQ(widget->searchField()->text(), u"Gladsax"_s);
    EXPECT_EQ(m_finder->lookups.back().place, u"Gladsax"_s);
    const qsizetype count = m_finder->lookups.size();
    widget->setPlaceName(QString());
    EXPECT_EQ(m_finder->lookups.size(), count) << "a null name is ignored";
    widget->searchField()->clear();
    // Called directly, so the check does not depend on whether clearing the field from code
    // reports a change.
    widget->searchFieldChanged();
    EXPECT_EQ(m_finder->lookups.size(), count) << "no place, no search";
    EXPECT_FALSE(widget->isSearching());
}

TEST_F(CoordinatesSelectionWidgetTest, TheReportIsListedWithOriginPopulationAndTheCountryWarning)
{
    auto widget = picker(u"Reno"_s, u"Nevada"_s);
    widget->showAttachedToView(anchorView(), 0);
    // The arguments after the candidates repeat the place and country searched for, and the last
    // one tells whether the country was recognised. False together with a country name brings up
    // the warning. The four candidates cover a missing population, one given as text, the smallest
    // one shown, and 0.
    m_finder->delegate->foundCoordinates({candidate(u"Reno"_s, u"39,5"_s, u"-119.8"_s, {}, true),
                                          candidate(u"Reno City"_s, u"39.53"_s, u"-119.81"_s, u"250000"_s),
                                          candidate(u"Reno Hamlet"_s, u"39.6"_s, u"-119.9"_s, 1),
                                          candidate(u"Reno Ghost"_s, u"39.7"_s, u"-120"_s, 0)},
                                         u"Reno"_s, u"Nevada"_s, false);
    EXPECT_FALSE(widget->isSearching());
    const QList<QVariantMap> &places = widget->places();
    ASSERT_EQ(places.size(), 4);
    EXPECT_FALSE(places[0].contains(u"populationNumber"_s));
    EXPECT_EQ(places[1].value(u"populationNumber"_s).toLongLong(), 250000);
    EXPECT_EQ(places[2].value(u"populationNumber"_s).toLongLong(), 1);
    EXPECT_FALSE(places[3].contains(u"populationNumber"_s)) << "a population of 0 is not shown";
    // The first candidate is marked as coming from the local database and the second is not, so
    // their icons have to differ.
    EXPECT_NE(places[0].value(u"sourceIcon"_s).value<QImage>(),
              places[1].value(u"sourceIcon"_s).value<QImage>());
    EXPECT_EQ(widget->tableView()->model()->rowCount(), 4);
    EXPECT_TRUE(widget->messageText().contains(u"Nevada"_s));

    // A recognised country clears the earlier warning even though nothing was found.
    m_finder->delegate->foundCoordinates({}, u"Reno"_s, u"Nevada"_s, true);
    EXPECT_TRUE(widget->messageText().isEmpty());
    m_finder->delegate->foundCoordinates({}, u"Reno"_s, QString(), false);
    EXPECT_TRUE(widget->messageText().isEmpty()) << "no country, no warning";
}

TEST_F(CoordinatesSelectionWidgetTest, OnlyAChosenCandidateCommits)
{
    auto widget = picker(u"Lund"_s, QString());
    int commits = 0;
    widget->setCommitAction([&] { ++commits; });
    widget->showAttachedToView(anchorView(), 0);
    m_finder->delegate->foundCoordinates({candidate(u"Lund"_s, u"55,7"_s, u"13.19"_s, 90000)}, u"Lund"_s,
                                         QString(), false);
    EXPECT_FALSE(widget->selectedLatitude().has_value()) << "nothing chosen is no coordinate, not 0";
    // With no row chosen, committing neither runs the action nor closes the widget.
    widget->commitSelection();
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(widget->isOpen());

    QTableView *table = widget->tableView();
    // The table has a single row, so three row heights below its top is empty space inside the
    // viewport.
    const QRect below(0, table->rowViewportPosition(0) + 3 * table->rowHeight(0), 10, 10);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below.center());
    EXPECT_EQ(commits, 0) << "a double click below the last row commits nothing";

    const QRect row = table->visualRect(table->model()->index(0, 1));
    // The single click chooses the row and the double click commits it. The action must run once
    // for the whole sequence, and the widget closes afterwards.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(commits, 1);
    ASSERT_TRUE(widget->selectedLatitude().has_value());
    // The candidate's latitude was written 55,7 and its longitude 13.19, so both decimal signs
    // have to be understood.
    EXPECT_DOUBLE_EQ(*widget->selectedLatitude(), 55.7);
    EXPECT_DOUBLE_EQ(*widget->selectedLongitude(), 13.19);
    EXPECT_FALSE(widget->isOpen());
}

TEST_F(CoordinatesSelectionWidgetTest, DestroyingTheWidgetCancelsItsLookup)
{
    auto widget = picker(u"Lund"_s, QString());
    widget->showAttachedToView(anchorView(), 0);
    // Shares the counter before the widget goes, because the finder it belongs to is destroyed
    // along with the widget.
    const std::shared_ptr<int> cancels = m_finder->cancelCount;
    const int before = *cancels;
    widget.reset();
    EXPECT_EQ(*cancels, before + 1) << "no report can reach a destroyed widget";
}

} // namespace
