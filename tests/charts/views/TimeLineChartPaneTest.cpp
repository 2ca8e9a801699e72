// The timeline in the sample document's window: a bar per person with a birth date, oldest first,
// the axis fitted to the tree or set by hand, the grid, the ruler that follows scrolling and zoom,
// a click that shows the historical events around it, wedges for assumed ends of life, stored
// precisions that would divide by zero, a view kept within a widget's size, and a saved timeline
// read back pixel for pixel. The marks' label rows without a window.

#include "ChartTestSupport.h"

#include "app/shell/MyDocument.h"
#include "charts/views/ChartEditorView.h"
#include "charts/views/ChartEditorWindowController.h"
#include "charts/views/SavedChartsPane.h"
#include "charts/views/TimeLineChartObject.h"
#include "charts/views/TimeLineChartPane.h"
#include "charts/views/TimeLineChartView.h"
#include "charts/views/TimeLineTopTimeBarView.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "editing/history/HistoryEventsWidget.h"
#include "model/HistoryDatabase.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentTestFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Tests the timeline by the bars it draws, which this function collects from a drawplane. The
// tests compare their place, size, colour and marks with the persons and the axis of the pane.
// Settings changed by key go through rebuildWith, which waits for the delayed rebuild, and bars
// are collected again after it instead of being kept. Checks of the ruler, scrolling and clicks
// convert layer points to view points first. A saved timeline is read through a second store
// context, and the rows of the marks are tested on bars alone.
std::vector<TimeLineChartObject *> bars(const Drawplane &layer)
{
    return objectsOf<TimeLineChartObject>(layer);
}

} // namespace

class TimeLineChartPaneTest : public ChartWindowTest {
protected:
    // Returns null when the current pane is no timeline, so each caller asserts on it before use.
    TimeLineChartPane *openFromSidebar()
    {
        clickSidebarItem(u"Timeline"_s);
        settle();
        return dynamic_cast<TimeLineChartPane *>(currentPane());
    }
    // The setter takes the value first and the key second. The rebuild runs later from the event
    // loop, so the helper waits until none is pending; read earlier, the drawplane could still
    // hold the bars of the old setting.
    void rebuildWith(TimeLineChartPane *pane, const QString &key, const QVariant &value)
    {
        pane->setValueForKey(value, key);
        QTRY_COMPARE(pane->rebuildPending(), false);
        settle();
    }
    // Persons of the document with a birth date and an event or a family.
    int personsWithBirthDates(int fromYear = -100000, int toYear = 100000)
    {
        // The default years lie so far out that they do not limit anything. A failed fetch counts
        // as no persons.
        int count = 0;
        const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
        for (ManagedObject *object : persons ? *persons : QList<ManagedObject *>()) {
            auto *person = dynamic_cast<Person *>(object);
            const QDateTime birth = person->birthDateAsDate();
            const bool related =
                !person->events().isEmpty() || !person->familiesWithPersonAsParent().isEmpty();
            // Both bounds are 1 January and inclusive: with 1850 and 1900 a birth on 1 January
            // 1900 is counted, one on 2 January 1900 is not.
            if (related && birth.isValid() && birth >= QDateTime(QDate(fromYear, 1, 1), QTime(0, 0)) &&
                birth <= QDateTime(QDate(toYear, 1, 1), QTime(0, 0)))
                ++count;
        }
        return count;
    }
};

TEST_F(TimeLineChartPaneTest, TheDefaultTimelineFitsItsYearsToTheTreeWithABarPerPersonOldestFirst)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Timeline"_s);
    ASSERT_NE(pane->topTimeBarView(), nullptr) << "the ruler stands above the chart";
    EXPECT_TRUE(pane->topTimeBarView()->isVisible());
    const auto shown = bars(*pane->drawplane());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(int(shown.size()), personsWithBirthDates());
    // A fitted axis has round ends: the start is a multiple of 50, the end a multiple of 10, as
    // 1700 and 2020 would be.
    EXPECT_EQ(pane->currentStartYear() % 50, 0);
    EXPECT_EQ(pane->currentEndYear() % 10, 0);
    EXPECT_EQ(pane->valueForKey(u"startYear"_s).toInt(), pane->currentStartYear()) << "written back";
    EXPECT_EQ(pane->valueForKey(u"endYear"_s).toInt(), pane->currentEndYear());
    // If writing the years back counted as a change, every rebuild would ask for the next one.
    EXPECT_FALSE(pane->rebuildPending()) << "writing the years back asks for no further rebuild";
    for (size_t i = 1; i < shown.size(); ++i) {
        // Equal dates are allowed, since two persons may be born on the same day.
        EXPECT_LE(shown[i - 1]->person()->birthDateAsDate(), shown[i]->person()->birthDateAsDate());
        // Heights differ between bars, as more rows of marks make a bar higher. A bar at 100 with
        // a height of 55 therefore puts the next at 155, with no gap.
        EXPECT_EQ(shown[i]->origin().y(), shown[i - 1]->origin().y() + shown[i - 1]->size().height())
            << "bars touch, oldest first";
    }
    // Every bar starts at its birth on the axis and stays within it, in its person's colour and
    // with the name.
    for (TimeLineChartObject *bar : shown) {
        // One unit of tolerance at each end of the axis leaves room for rounding.
        EXPECT_GE(bar->origin().x(), pane->axisStartX() - 1);
        EXPECT_LE(bar->origin().x() + bar->size().width(), pane->axisEndX() + 1);
        EXPECT_EQ(bar->colorProperty(u"fillColor"_s),
                  bar->person()->isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor());
        // The name sits in rich text, so it has to be escaped before the search: an ampersand in a
        // name is stored as &amp;.
        EXPECT_TRUE(bar->richTextProperty(u"personFullNameString"_s)
                        .contains(bar->person()->cached_fullName().value_or(QString()).toHtmlEscaped()));
    }
    // Summed over the bars, because a single person may have no marks.
    const int marks =
        std::accumulate(shown.begin(), shown.end(), 0,
                        [](int n, const TimeLineChartObject *bar) { return n + int(bar->events().size()); });
    EXPECT_GT(marks, 0) << "the sample's events are marked";
    screenshot(u"timeline-default"_s);
}

TEST_F(TimeLineChartPaneTest, PersonsLeftOutBeyondTheBarLimitAreNamedAboveTheRuler)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    QLabel *notice = pane->leftOutNotice();
    ASSERT_NE(notice, nullptr);
    TimeLineTopTimeBarView *ruler = pane->topTimeBarView();
    ASSERT_NE(ruler, nullptr);
    EXPECT_FALSE(notice->isVisible()) << "the whole tree fits: nothing to tell";
    const int rulerHeight = ruler->height();
    const int everyone = personsWithBirthDates();
    // There must be more persons than the limit of 10 set below, or nobody would be left out.
    ASSERT_GT(everyone, 10);

    // A tree larger than a saved chart holds, played by a lower limit.
    pane->setBarLimit(10);
    pane->setNeedsRebuild();
    QTRY_COMPARE(pane->rebuildPending(), false);
    settle();
    EXPECT_EQ(int(bars(*pane->drawplane()).size()), 10);
    EXPECT_EQ(pane->leftOutPersonCount(), everyone - 10);
    ASSERT_TRUE(notice->isVisible()) << "the user is told that persons are missing";
    // The numbers are formatted as the notice formats them: in many locales 1234 gets a group
    // separator, and a plain number would not be found.
    const QLocale locale;
    EXPECT_TRUE(notice->text().contains(locale.toString(10))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(locale.toString(everyone - 10))) << notice->text().toStdString();
    EXPECT_FALSE(notice->text().contains(u"_TimeLineChartPane"_s)) << "a text, not its key";
    // Both positions are mapped to the window, since y values inside different parents cannot be
    // compared.
    const QWidget *top = notice->window();
    EXPECT_LT(notice->mapTo(top, QPoint(0, 0)).y(), ruler->mapTo(top, QPoint(0, 0)).y()) << "above the ruler";
    // The notice has to add its own height to the bar instead of taking it from the ruler.
    EXPECT_EQ(ruler->height(), rulerHeight) << "the ruler keeps its height";
    EXPECT_GE(notice->height(), notice->sizeHint().height()) << "not clipped";
    EXPECT_GE(notice->width(), notice->sizeHint().width()) << "not clipped";
    screenshot(u"timeline-persons-left-out"_s);

    // Removes the lowered limit, so the pane goes back to its own.
    pane->setBarLimit(std::nullopt);
    pane->setNeedsRebuild();
    QTRY_COMPARE(pane->rebuildPending(), false);
    settle();
    EXPECT_EQ(pane->leftOutPersonCount(), 0);
    EXPECT_EQ(int(bars(*pane->drawplane()).size()), everyone);
    EXPECT_FALSE(notice->isVisible()) << "the notice goes with the last left-out person";
    // The parent is measured here because a hidden notice could still leave an empty strip above
    // the ruler.
    EXPECT_EQ(ruler->parentWidget()->height(), rulerHeight) << "the bar shrinks back to the ruler";
}

TEST_F(TimeLineChartPaneTest, YearsSetByHandShowOnlyTheBirthsBetweenThemOnAGridOfTheirSteps)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    // Has to come first: while the dates are adjusted, the pane writes fitted years over the start
    // and end year, as the default timeline shows.
    rebuildWith(pane, u"adjustDates"_s, false);
    rebuildWith(pane, u"startYear"_s, 1800);
    rebuildWith(pane, u"endYear"_s, 2010);
    EXPECT_EQ(pane->currentStartYear(), 1800);
    EXPECT_EQ(pane->currentEndYear(), 2010);
    EXPECT_EQ(pane->precisionStepYear(), 5);
    // 1800 to 2010 are 210 years; at 6 units a year that makes 1260, and the end width lies 10
    // above it.
    EXPECT_EQ(pane->currentEndWidth(), 1270);
    // Grid: a label under every second line from the start year, lines of multiples of 50 wider.
    std::vector<std::pair<double, QString>> labels;
    int wide = 0;
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        if (const auto *text = dynamic_cast<const GraphicsText *>(object.get()))
            labels.emplace_back(text->origin().x(), text->stringProperty(u"text"_s));
        if (const auto *line = dynamic_cast<const GraphicsLine *>(object.get()))
            wide += line->numberProperty(u"lineWidth"_s) == 3.0 ? 1 : 0;
    }
    // Sorted by x position, so the checks do not depend on the order in which the labels were
    // added.
    std::sort(labels.begin(), labels.end());
    // Lines stand 5 years apart and every second one has a label, so labels are 10 years apart:
    // 210 / 10 = 21 gaps, hence 22 labels.
    ASSERT_EQ(labels.size(), 22u);
    EXPECT_EQ(labels.front().second, u"1800"_s);
    EXPECT_EQ(labels[1].second, u"1810"_s);
    EXPECT_EQ(labels.back().second, u"2010"_s);
    EXPECT_EQ(wide, 5) << "1800, 1850, 1900, 1950, 2000";

    rebuildWith(pane, u"endYear"_s, 2012);
    // 2012 modulo 5 is 2, which gives 2014. For 2010 the remainder is 0, so it stayed as it was
    // set.
    EXPECT_EQ(pane->currentEndYear(), 2014) << "end year plus end year modulo the precision";

    rebuildWith(pane, u"startYear"_s, 1850);
    rebuildWith(pane, u"endYear"_s, 1900);
    // The count includes births up to 1 January 1900, so the chart has to stop at the same day and
    // not at the end of that year.
    EXPECT_EQ(int(bars(*pane->drawplane()).size()), personsWithBirthDates(1850, 1900));
    for (TimeLineChartObject *bar : bars(*pane->drawplane())) {
        EXPECT_GE(bar->person()->birthDateAsDate().date().year(), 1850);
        EXPECT_LE(bar->person()->birthDateAsDate().date().year(), 1900);
    }
    pane->sizeToFit();
    settle();
    screenshot(u"timeline-1850-1900"_s);

    // A stored precision of 0 (or far too large) is brought into range instead of dividing by 0.
    for (const int precision : {0, -3, 100000}) {
        // Three ways out of range: zero, a negative step and one above the maximum. Bars must
        // still be drawn with the value that replaces each.
        rebuildWith(pane, u"precision"_s, precision);
        EXPECT_GE(pane->precisionStepYear(), TimeLineChartPane::minimumPrecision);
        EXPECT_LE(pane->precisionStepYear(), TimeLineChartPane::maximumPrecision);
        EXPECT_FALSE(bars(*pane->drawplane()).empty());
    }
}

TEST_F(TimeLineChartPaneTest, TheRulerFollowsScrollingAndStepsBy25YearsAt25Percent)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"adjustDates"_s, false);
    // At 1 year a step a year is 30 units wide, so the chart is wide enough to scroll and the
    // ruler can mark single years.
    rebuildWith(pane, u"precision"_s, 1);
    TimeLineTopTimeBarView *ruler = pane->topTimeBarView();
    ASSERT_NE(ruler, nullptr);
    QSlider *zoom = pane->zoomSlider();
    zoom->setValue(100);
    settle();
    QScrollArea *area = pane->scrollContainerView();
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 300) << "a chart wider than its window";
    // Scrolled to the oldest bar, then 300 pixels on: the ruler moves with the chart.
    const auto shown = bars(*pane->drawplane());
    ASSERT_FALSE(shown.empty());
    // Puts the start of the oldest bar 200 pixels in from the left edge of the visible part.
    const int base = int(pane->graphicsView()->viewPointFromLayerPoint(shown.front()->origin()).x()) - 200;
    // The oldest bar is the topmost, so the chart is scrolled to its top as well.
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(base);
    settle();
    const double startBefore = ruler->startX();
    EXPECT_EQ(ruler->step().years, 1) << "30 units a year at 100 %";
    area->horizontalScrollBar()->setValue(base + 300);
    settle();
    // A scroll bar clamps its value to its maximum. Without this check a range that is too short
    // would look like a ruler that lags behind.
    ASSERT_EQ(area->horizontalScrollBar()->value(), base + 300);
    // Scrolling 300 pixels to the right moves the start of the axis 300 to the left, so the
    // ruler's start falls by exactly that.
    EXPECT_DOUBLE_EQ(ruler->startX(), startBefore - 300) << "the ruler follows the chart";
    screenshot(u"timeline-scrolled"_s);

    // The ruler stands above the scrolled chart and covers none of it: scrolled sideways to the
    // oldest person's name, the name lies below the ruler, inside the visible chart.
    QWidget *window = area->window();
    // The ruler, the viewport and later the name are brought into window coordinates, the one
    // system in which they can be compared.
    const QRect rulerRect(ruler->mapTo(window, QPoint(0, 0)), ruler->size());
    const QRect visible(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    EXPECT_FALSE(rulerRect.intersects(visible)) << "the ruler covers the top of the chart";
    const QRectF name = shown.front()->nameRect();
    ASSERT_FALSE(name.isEmpty());
    const QPointF nameInView = pane->graphicsView()->viewPointFromLayerPoint(name.center());
    // Puts the centre of the name in the middle of the viewport, so there is room for it on both
    // sides.
    area->horizontalScrollBar()->setValue(int(nameInView.x()) - area->viewport()->width() / 2);
    settle();
    ASSERT_GT(area->horizontalScrollBar()->value(), base + 300) << "the name is further along its bar";
    // Each corner is converted by itself, from layer to view to window, so the rectangle has the
    // size the name takes on screen at the current zoom.
    const QRectF nameOnScreen(
        pane->graphicsView()->mapTo(window, pane->graphicsView()->viewPointFromLayerPoint(name.topLeft())),
        pane->graphicsView()->mapTo(window,
                                    pane->graphicsView()->viewPointFromLayerPoint(name.bottomRight())));
    // QRect::bottom() is the last row inside the rectangle, so the first row below the ruler is
    // one further.
    EXPECT_GE(nameOnScreen.top(), rulerRect.bottom() + 1) << "the name starts under the ruler";
    EXPECT_TRUE(QRectF(visible).contains(nameOnScreen)) << "the whole name is in view";
    screenshot(u"timeline-scrolled-to-name"_s);

    rebuildWith(pane, u"precision"_s, 5);
    zoom->setValue(25);
    settle();
    EXPECT_EQ(pane->graphicsView()->scalingFactor(), 25);
    // At 5 years a step a year is 6 units, or 1.5 pixels at 25 %. Ticks every 10 years would be 15
    // pixels apart, every 25 years they are 37.5.
    EXPECT_EQ(ruler->step().years, 25) << "ticks at least 30 pixels apart";
    EXPECT_GE(ruler->step().pixels, 30);
    screenshot(u"timeline-25-percent"_s);
}

TEST_F(TimeLineChartPaneTest, AClickOnABarShowsTheHistoricalEventsOfTheYearsAroundIt)
{
    // A history store with one event in the middle of every year from 1600 to 2020.
    QTemporaryDir historyFolder;
    ASSERT_TRUE(historyFolder.isValid());
    const QString reference = historyFolder.filePath(u"Years.hdbref"_s);
    {
        // The file has its own block, so that it is closed and fully written before the history
        // database reads it.
        QFile file(reference);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Every %1 in the line is replaced by the same year. An event on 1 July stands well away
        // from both ends of its year, so a range of years takes in one event for each.
        for (int y = 1600; y <= 2020; ++y)
            file.write(u"01.07.%1\t01.07.%1\tHappened in %1\t_HDB_Culture\twiki/%1\n"_s.arg(y).toUtf8());
    }
    HistoryDatabase::initializeHistoryDatabase({historyFolder.path(), QStringList{reference}});
    ASSERT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"adjustDates"_s, false);
    pane->graphicsView()->setScalingFactor(100);
    settle();
    const auto shown = bars(*pane->drawplane());
    ASSERT_FALSE(shown.empty());
    TimeLineChartObject *bar = shown.front();
    // A short bar is hit at half its width, so that the point does not fall beyond its end.
    const QPointF onBar = bar->origin() + QPointF(std::min(20.0, bar->size().width() / 2), 20);
    ChartView *view = pane->graphicsView();
    // Scrolls the point into view, so that the click lands on a visible part of the chart.
    view->focusPoint(onBar);
    settle();
    const QPoint at = view->viewPointFromLayerPoint(onBar).toPoint();
    const double year = pane->yearAtViewPoint(at, *view);
    // A point 60 units after the axis start is 10 years after the start year. Rounding the click
    // to whole pixels moves the year by less than 0.1 at this scale, well inside the tolerance.
    EXPECT_NEAR(year, pane->currentStartYear() + (onBar.x() - pane->axisStartX()) / 6.0, 0.5)
        << "6 units a year at 5 years a step";
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    HistoryEventsWidget *history = pane->historyEventsWidget();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isOpen());
    ASSERT_NE(history->topLabel(), nullptr);
    // The range is cut to whole years: a click at 1700.4 gives 1695 and 1705, and the label must
    // name the middle year of these two.
    EXPECT_TRUE(history->topLabel()->text().contains(
        QString::number(HistoryEventsWidget::middleYear(int(year - 5), int(year + 5)))))
        << history->topLabel()->text().toStdString();
    QAbstractItemModel *events = history->eventsTableView()->model();
    // The rows may arrive after the bubble has opened, so the test waits for the first before it
    // counts them.
    QTRY_VERIFY(events->rowCount() > 0);
    // With both end years included there are 11 events; there are 10 when the July of one end year
    // falls outside the range.
    EXPECT_GE(events->rowCount(), 10) << "the years from five before to five after";
    EXPECT_LE(events->rowCount(), 11);
    screenshotWithSheet(history->contentView()->window(), u"timeline-history-bubble"_s);

    // A drag is no click; leaving the pane closes the bubble.
    history->close();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view, at + QPoint(40, 0));
    // Released 40 pixels from where it was pressed, far enough to count as a drag. The view still
    // reports the drag after the release.
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
    settle();
    EXPECT_TRUE(static_cast<TimeLineChartView *>(view)->eventIsDragEvent());
    clickSidebarItem(u"Persons"_s);
    settle();
    // The history database is shared by the whole process and reads from the temporary folder, so
    // it is closed before that folder is removed at the end of the test.
    HistoryDatabase::closeHistoryDatabase();
}

TEST_F(TimeLineChartPaneTest, ALivingPersonsBarIsAWedgeUntilTheAxisCutsIt)
{
    // Set before the pane is opened. Born in 1990, she gets an assumed end of life in 2090, the
    // year the width is checked against.
    setDefault(u"maxPersonAge"_s, 100);
    Person *living = makePerson(u"Lene"_s, u"Lebend"_s, true, u"1 MAR 1990"_s);
    // The family makes sure of a bar for her: a birth date without an event or a family is not
    // enough.
    makeFamily(makePerson(u"Leo"_s, u"Lebend"_s, false, u"1988"_s), living, {});
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"adjustDates"_s, false);
    // 2150 lies beyond 2090, so the whole bar fits on the axis and its assumed end is shown.
    rebuildWith(pane, u"endYear"_s, 2150);
    // Searched again after every rebuild, since a rebuild replaces the bars and an older pointer
    // must not be used.
    const auto find = [&]() -> TimeLineChartObject * {
        for (TimeLineChartObject *bar : bars(*pane->drawplane()))
            if (bar->person() == living)
                return bar;
        return nullptr;
    };
    ASSERT_NE(find(), nullptr);
    EXPECT_TRUE(find()->boolProperty(u"hasFictionalDeathDate"_s)) << "birth plus 100 years, assumed";
    // The width has to match the distance from her birth to 1 March 2090. At 6 units a year the
    // tolerance of 1.5 is a quarter of a year.
    EXPECT_NEAR(find()->size().width(),
                pane->positionForDate(QDateTime(QDate(2090, 3, 1), QTime(0, 0))) -
                    pane->positionForDate(living->birthDateAsDate()),
                1.5);
    // 2010 comes before the assumed end in 2090, so the axis now decides where the bar stops.
    rebuildWith(pane, u"endYear"_s, 2010);
    EXPECT_FALSE(find()->boolProperty(u"hasFictionalDeathDate"_s)) << "cut at the axis end, drawn plain";
    EXPECT_NEAR(find()->origin().x() + find()->size().width(), pane->axisEndX(), 0.001);
    rebuildWith(pane, u"endYear"_s, 2150);
    // The axis is back at 2150, where the bar was a wedge before, so only this setting can make it
    // plain.
    rebuildWith(pane, u"markPersonsWithFictionalDeathDates"_s, false);
    EXPECT_FALSE(find()->boolProperty(u"hasFictionalDeathDate"_s));
}

TEST_F(TimeLineChartPaneTest, TheZoomIsHeldDownSoThatTheViewStaysWithinAWidgetsSize)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    auto *view = dynamic_cast<TimeLineChartView *>(pane->graphicsView());
    ASSERT_NE(view, nullptr);
    const QRectF extent = pane->drawplane()->optimalRectForAllObjects();
    // Takes the larger extent of the chart: with objects reaching to 4000 the side is 6000, which
    // the chart fills at 150 %.
    const int side = int(std::max(extent.right(), extent.bottom()) * 1.5); // fits up to 150 %
    TimeLineChartView::setMaximumViewSide(side);
    // Rebuilt directly, without the delay, so the new limit is in force before the slider is read.
    pane->rebuild();
    settle();
    EXPECT_LE(pane->zoomSlider()->maximum(), 150);
    pane->zoomSlider()->setValue(pane->zoomSlider()->maximum());
    // Set on the view itself, past the slider, so the view has to hold the limit without the
    // slider's help.
    view->setScalingFactor(300);
    settle();
    EXPECT_LE(view->scalingFactor(), 150.0);
    EXPECT_LE(view->height(), side);
    EXPECT_LE(view->width(), side);
    // The last bar is still drawn where it belongs: scrolled to the bottom, its body is on screen.
    const auto shown = bars(*pane->drawplane());
    ASSERT_FALSE(shown.empty());
    TimeLineChartObject *last = shown.back();
    // A point in the bar's body: 2 units from its left edge and 5 below the strip that holds the
    // name.
    const QPointF body = last->origin() + QPointF(2, last->numberProperty(u"nameHeight"_s) + 5);
    view->focusPoint(body);
    settle();
    const QPoint p = view->viewPointFromLayerPoint(body).toPoint();
    EXPECT_LT(p.y(), view->height());
    // Grabs 3 by 3 pixels around the point, so pixel (1, 1) of the image is the point itself.
    const QImage image = view->grab(QRect(p - QPoint(1, 1), QSize(3, 3))).toImage();
    EXPECT_NE(image.pixelColor(1, 1), QColor(Qt::white)) << "the last bar's body";
    // The limit is static and would also bind the views of later tests, so it is lifted here.
    TimeLineChartView::setMaximumViewSide(0);
}

TEST_F(TimeLineChartPaneTest, ASavedTimelineReadsBackPixelForPixelWithItsMarks)
{
    TimeLineChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"adjustDates"_s, false);
    // Taken before saving, as the picture that the stored timeline is compared with at the end.
    const QImage onScreen = pane->drawplane()->pngImage();
    ASSERT_FALSE(onScreen.isNull());
    ASSERT_NE(pane->saveChanges(u"Lives"_s), nullptr);
    ASSERT_TRUE(document()->saveDocument(nullptr));
    // A second context opens the file on disk, so the chart comes from what was written and not
    // from objects still in memory.
    std::unique_ptr<ObjectContext> reopened = DocumentTestFixture::openStoreAtPath(document()->fileURL());
    ASSERT_NE(reopened, nullptr);
    const QList<SavedChart *> stored = savedCharts(*reopened);
    ASSERT_EQ(stored.size(), 1);
    auto layer = std::make_unique<Drawplane>();
    const Result<void> read = layer->readObjectsFromData(stored.front()->drawplaneData());
    ASSERT_TRUE(read) << read.error().toStdString();
    const auto before = bars(*pane->drawplane());
    const auto after = bars(*layer);
    // Both lists must be equally long, because the loop reads them with one index. It also expects
    // the bars and their marks in the same order.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i]->events().size(), before[i]->events().size());
        // The link to the person is not stored. A bar that was read back draws from its properties
        // and marks alone.
        EXPECT_EQ(after[i]->person(), nullptr);
        EXPECT_EQ(after[i]->properties(), before[i]->properties()) << i;
        for (size_t k = 0; k < after[i]->events().size(); ++k) {
            EXPECT_EQ(after[i]->events()[k]->label(), before[i]->events()[k]->label());
            EXPECT_EQ(after[i]->events()[k]->widthPosition(), before[i]->events()[k]->widthPosition());
            EXPECT_EQ(after[i]->events()[k]->offset(), before[i]->events()[k]->offset());
        }
    }
    const QImage readBack = layer->pngImage();
    EXPECT_EQ(readBack.size(), onScreen.size());
    // Both images are converted to one format first, so that the comparison is about pixels and
    // not about how they are stored.
    EXPECT_TRUE(readBack.convertToFormat(QImage::Format_ARGB32) ==
                onScreen.convertToFormat(QImage::Format_ARGB32))
        << "the saved timeline draws as the pane did";

    // Reopened from the saved charts as a user does: the editor shows the bars with their marks.
    clickSidebarItem(u"Saved Charts"_s);
    settle();
    auto *list = dynamic_cast<SavedChartsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->savedChartsTableView()->model()->rowCount(), 1);
    // The row has to be selected before editChart, which works on the chosen chart.
    clickRow(list->savedChartsTableView(), 0);
    const size_t windows = document()->windowControllers().size();
    ASSERT_TRUE(list->editChart());
    settle();
    // Checked before back() is used below, so that the last controller is the editor just opened
    // and not an older window.
    ASSERT_EQ(document()->windowControllers().size(), windows + 1);
    auto *editor = dynamic_cast<ChartEditorWindowController *>(document()->windowControllers().back().get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(bars(*editor->drawplane()).size(), before.size());
    editor->window()->resize(1200, 800);
    editor->view()->setScalingFactor(100);
    settle();
    EXPECT_TRUE(WidgetTest::saveScreenshot(editor->window(), u"timeline-saved-reopened"_s));
}

TEST(TimeLineChartObjectTest, MarksCloserThan60UnitsGoOneRowDownAndTheHeightFollows)
{
    // Positions are listed in the order they are added, with the row expected for each. A mark
    // needs to stand at least 60 to the right of the marks already in its row. In {0, 30, 61} the
    // 30 goes to row 1, while 61 is far enough from 0 for row 0. In {0, 30, 59} the 59 is too
    // close to both and goes to row 2.
    struct Case {
        std::vector<int> positions;
        std::vector<int> rows;
    } cases[] = {
        {{0, 59}, {0, 1}},        {{0, 60}, {0, 0}},
        {{100, 40}, {0, 1}}, // an earlier mark to the right pushes it down
        {{0, 30, 61}, {0, 1, 0}}, {{0, 30, 59}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        auto bar = GraphicsBaseObject::create<TimeLineChartObject>();
        std::vector<int> rows;
        // addEvent returns the row at once, judged by the marks added before it, so the order of
        // the calls matters.
        for (int p : c.positions)
            rows.push_back(bar->addEvent(std::make_shared<TimeLineChartObjectEvent>(p)));
        EXPECT_EQ(rows, c.rows) << c.positions.back();
        const int highest = *std::max_element(c.rows.begin(), c.rows.end());
        EXPECT_EQ(bar->highestOffsetForEvent(), highest);
        // Each row takes 15: marks down to row 2 give 30 + 15 + 40 = 85, marks in row 0 only give
        // 55.
        EXPECT_EQ(bar->proposedHeight(), highest * 15 + 15 + 40);
    }
    auto plain = GraphicsBaseObject::create<TimeLineChartObject>();
    // Without marks the bar needs 35, which is 20 less than with a single row of them.
    EXPECT_EQ(plain->proposedHeight(), 15 + 20) << "no marks";
}
