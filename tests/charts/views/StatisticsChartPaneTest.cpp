// The statistics chart in the sample document's window: opened from the sidebar, every statistic
// of the pop-up drawn, date limits typed into the options that change the counts bucket by bucket,
// bars and lines, the precision slider, and the warning sign of a statistic without data.

#include "ChartTestSupport.h"

#include "charts/views/ChartView.h"
#include "charts/views/StatisticsChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

// Drives the statistics chart through its real controls and compares what it draws with counts
// made from the document's own persons. A test gets its pane from openFromSidebar, which leaves
// the options open, changes the type or the limits through the helpers, and then reads the
// drawplane and the chart's values. chooseType and typeLimit settle before they return, so the
// checks after them see the redrawn chart. shownCounts and birthsPerBucket return maps of one
// shape, bucket index to men and women, so the two can be compared directly.
class StatisticsChartPaneTest : public ChartWindowTest {
protected:
    // Returns null when the sidebar led to another kind of pane, so callers assert on the result
    // first. The click opens the options, whose fields and pop-ups the tests then use; a second
    // click on the same button closes them.
    StatisticsChartPane *openFromSidebar()
    {
        clickSidebarItem(u"Statistics"_s);
        settle();
        auto *pane = dynamic_cast<StatisticsChartPane *>(currentPane());
        if (!pane)
            return nullptr;
        QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
        settle();
        return pane;
    }

    // Counts by dynamic_cast, so objects of classes derived from T are counted too.
    template <typename T> static int countOf(const StatisticsChartPane *pane)
    {
        int n = 0;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects())
            n += dynamic_cast<const T *>(object.get()) != nullptr;
        return n;
    }

    // The lines of the series: 3 points wide, the grid's are 1.
    static int seriesLines(const StatisticsChartPane *pane)
    {
        int n = 0;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
            // The cast comes first, so the line width is read only from objects that are lines.
            if (dynamic_cast<const GraphicsLine *>(object.get()) &&
                object->numberProperty(u"lineWidth"_s) == 3)
                ++n;
        }
        return n;
    }

    // The whole text must be equal: a title with anything added to it is not found.
    static bool showsText(const StatisticsChartPane *pane, const QString &text)
    {
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
            if (dynamic_cast<const GraphicsText *>(object.get()) && object->stringProperty(u"text"_s) == text)
                return true;
        }
        return false;
    }

    // Finds the row by the type number stored as its data, so the tests do not depend on the order
    // of the pop-up. For a type that is not offered findData gives -1, which leaves nothing
    // selected.
    static void chooseType(StatisticsChartPane *pane, int type)
    {
        QComboBox *popUp = pane->statisticsTypePopUp();
        popUp->setCurrentIndex(popUp->findData(type));
        settle();
    }

    // Selecting all and pressing Backspace empties the field even when the new text is empty,
    // which is how a limit is removed. Return then finishes the editing as a user would.
    static void typeLimit(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        typeInto(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // Births per bucket and sex, counted from the persons of the document within the limits; the
    // last year found belongs to the last bucket.
    std::map<int, std::pair<int, int>> birthsPerBucket(const StatisticsChart &chart, const QDateTime &from,
                                                       const QDateTime &to)
    {
        std::map<int, std::pair<int, int>> counts;
        const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(persons);
        const int last = int(chart.maximalValues.x());
        for (ManagedObject *object : *persons) {
            const auto *person = dynamic_cast<Person *>(object);
            const QDateTime birth = person ? person->birthDateAsDate() : QDateTime();
            // Both limits are inclusive, and an invalid date means no limit on that side, so a
            // call with {} and {} counts every person with a valid birth date.
            if (!birth.isValid() || (from.isValid() && birth < from) || (to.isValid() && birth > to))
                continue;
            // The year is that of the local date, so a birth near New Year is not moved to a
            // neighbouring year by its time in UTC.
            const int year = birth.toLocalTime().date().year();
            for (size_t i = 0; i < chart.values.size(); ++i) {
                const StatisticsChartValue &bucket = chart.values[i];
                // A bucket is open at its upper end: one that starts at 1800 with a length of 10
                // takes 1809 and leaves 1810 to the next. The last bucket has no next one, so
                // without the second condition a birth in the final year could be lost.
                const bool inside =
                    (bucket.rangeStart() <= year && year < bucket.rangeStart() + bucket.rangeLength()) ||
                    (i + 1 == chart.values.size() && year == last);
                if (inside) {
                    // The entry is created by the first birth in the bucket. Buckets without
                    // births stay out of the map, just as shownCounts leaves them out.
                    auto &pair = counts[int(i)];
                    // Men are first and women second, matching subvalues 0 and 1 in shownCounts.
                    // Whoever is not female counts as first.
                    ++(person->isFemale() ? pair.second : pair.first);
                    break;
                }
            }
        }
        return counts;
    }

    // Skips buckets where both counts are zero; otherwise the maps would differ from
    // birthsPerBucket in entries that mean nothing.
    static std::map<int, std::pair<int, int>> shownCounts(const StatisticsChart &chart)
    {
        std::map<int, std::pair<int, int>> counts;
        for (size_t i = 0; i < chart.values.size(); ++i) {
            const int men = int(chart.values[i].valueAtSubValue(0));
            const int women = int(chart.values[i].valueAtSubValue(1));
            if (men || women)
                counts[int(i)] = {men, women};
        }
        return counts;
    }
};

// Walks the pop-up row by row and takes the type from the row's data, so a statistic added to it
// is tested without a change here. One with a positive value must show its title, its axis label
// and its lines; one without must leave the drawplane empty.
TEST_F(StatisticsChartPaneTest, TheSidebarOpensItAndEveryStatisticIsDrawn)
{
    StatisticsChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Statistics"_s);
    ASSERT_TRUE(pane->optionsView() && pane->optionsView()->isVisible());
    screenshotWithSheet(pane->optionsView()->window(), u"statistics-options"_s);
    QComboBox *popUp = pane->statisticsTypePopUp();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->currentData().toInt(), 1) << "age at death by default";
    EXPECT_EQ(popUp->count(), int(StatisticsTypes::offeredTypes().size()));
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton); // the bubble closes
    settle();

    int drawn = 0;
    for (int i = 0; i < popUp->count(); ++i) {
        const int type = popUp->itemData(i).toInt();
        chooseType(pane, type);
        EXPECT_EQ(pane->valueForKey(u"type"_s).toInt(), type);
        const QString title = popUp->itemText(i);
        EXPECT_FALSE(title.startsWith(u'_')) << "a title, not a key: " << title.toStdString();
        if (pane->statistics().hasPositiveValue()) {
            ++drawn;
            EXPECT_TRUE(showsText(pane, title)) << title.toStdString();
            EXPECT_TRUE(showsText(pane, pane->xAxisLabel())) << title.toStdString();
            EXPECT_GT(seriesLines(pane), 0) << "lines by default: " << title.toStdString();
            EXPECT_FALSE(pane->xAxisLabel().startsWith(u'_'));
        } else {
            EXPECT_TRUE(pane->drawplane()->objects().empty()) << title.toStdString();
        }
        screenshot(u"statistics-type-%1"_s.arg(type));
    }
    // The loop accepts empty statistics, so this lower bound keeps the test from passing when
    // hardly anything is drawn.
    EXPECT_GE(drawn, 12) << "the sample has ages, years, months, marriages, children and names";
}

TEST_F(StatisticsChartPaneTest, DateLimitsTypedIntoTheOptionsChangeTheCountsBucketByBucket)
{
    StatisticsChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    chooseType(pane, 20);
    // The reference is kept for the whole test: after each change of the limits the recounted
    // values are read through it.
    const StatisticsChart &chart = pane->statistics();
    ASSERT_FALSE(chart.values.empty());
    const auto all = shownCounts(chart);
    EXPECT_EQ(all, birthsPerBucket(chart, {}, {}));
    const int firstYear = int(chart.minimalValues.x());
    const int lastYear = int(chart.maximalValues.x());
    ASSERT_GT(lastYear - firstYear, 100) << "the sample spans centuries";

    // A window in the middle of the span.
    const int from = firstYear + (lastYear - firstYear) / 4;
    // A quarter of the span comes off each end: years from 1600 to 2000 would give a window from
    // 1700 to 1900.
    const int to = lastYear - (lastYear - firstYear) / 4;
    typeLimit(pane->fromYearField(), QString::number(from));
    // The upper limit is written as the last day of its year, so births within that year count as
    // well. The lower one is a bare year, which tries both ways of typing a limit.
    typeLimit(pane->toYearField(), u"31 DEC %1"_s.arg(to));
    EXPECT_EQ(pane->valueForKey(u"fromYear"_s).toString(), QString::number(from));
    ASSERT_FALSE(chart.values.empty());
    EXPECT_GE(chart.minimalValues.x(), from);
    EXPECT_LE(chart.maximalValues.x(), to);
    const auto limited = shownCounts(chart);
    // The expected counts use the buckets the chart has now, since the limits may have moved them,
    // and parse the same texts that were typed.
    EXPECT_EQ(limited, birthsPerBucket(chart, DateParser::dateFromString(QString::number(from)),
                                       DateParser::dateFromString(u"31 DEC %1"_s.arg(to))));
    // If the window took in everybody, the comparison above would also hold for a chart that
    // ignores its limits.
    EXPECT_NE(limited, all);
    pane->diagramTypePopUp()->setCurrentIndex(0);
    settle();
    int bars = 0;
    // A bucket with 3 men and no women adds one bar, a bucket with both adds two.
    for (const auto &[bucket, pair] : limited)
        bars += (pair.first > 0) + (pair.second > 0);
    EXPECT_EQ(countOf<GraphicsFramedBox>(pane), bars) << "one bar per series and bucket with a count";
    EXPECT_EQ(seriesLines(pane), 0);
    screenshot(u"statistics-years-limited-bars"_s);

    // A limit that does not parse is no limit.
    typeLimit(pane->fromYearField(), u"whenever"_s);
    // Emptying the field must lift its limit too, so the counts return to those taken at the
    // start.
    typeLimit(pane->toYearField(), QString());
    EXPECT_EQ(shownCounts(chart), all);
}

TEST_F(StatisticsChartPaneTest, BarsLinesAndThePrecisionSlider)
{
    StatisticsChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    chooseType(pane, 30);
    ASSERT_TRUE(pane->statistics().hasPositiveValue());
    // This fits a precision of 1 in the formula of the last check: 45 x 1 + 5 = 50.
    EXPECT_EQ(pane->statistics().values.size(), 50u);
    const int buckets = int(pane->statistics().values.size());
    // With 50 buckets each series has 49 lines, 98 in all. Buckets with a zero value are joined as
    // well, so none may be skipped.
    EXPECT_EQ(seriesLines(pane), 2 * (buckets - 1)) << "a line between neighbouring buckets of each series";
    EXPECT_EQ(countOf<GraphicsFramedBox>(pane), 0);

    pane->diagramTypePopUp()->setCurrentIndex(0);
    settle();
    EXPECT_EQ(pane->valueForKey(u"diagramType"_s).toInt(), 0);
    EXPECT_GT(countOf<GraphicsFramedBox>(pane), 0);
    EXPECT_EQ(seriesLines(pane), 0);
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        // Either series colour passes; the check does not tell which series a bar belongs to.
        if (dynamic_cast<const GraphicsFramedBox *>(object.get())) {
            const QColor fill = object->colorProperty(u"fillColor"_s);
            EXPECT_TRUE(fill == pane->colorForSubValueIndex(0) || fill == pane->colorForSubValueIndex(1));
        }
    }
    screenshot(u"statistics-marriage-age-bars"_s);

    QSlider *precision = pane->precisionSlider();
    ASSERT_NE(precision, nullptr);
    precision->setValue(0);
    settle();
    EXPECT_DOUBLE_EQ(pane->valueForKey(u"precision"_s).toDouble(), 0);
    EXPECT_EQ(pane->statistics().values.size(), 5u) << "roundf(45 x 0 + 5) buckets of 20 years";
    screenshot(u"statistics-marriage-age-coarse"_s);
}

TEST_F(StatisticsChartPaneTest, AStatisticWithoutDataShowsTheWarningSign)
{
    StatisticsChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    chooseType(pane, 1);
    // Something must be drawn before the limit is typed, or the empty drawplane below would prove
    // nothing about the limit.
    ASSERT_FALSE(pane->drawplane()->objects().empty());
    typeLimit(pane->fromYearField(), u"3000"_s);
    EXPECT_FALSE(pane->statistics().hasPositiveValue());
    EXPECT_TRUE(pane->drawplane()->objects().empty()) << "nobody was born in 3000";
    // Closes the options that openFromSidebar opened, so that the screenshot shows the pane
    // without them.
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    settle();
    screenshot(u"statistics-no-data"_s);
}
