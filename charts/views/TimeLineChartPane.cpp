/*
 * Builds a chart that places one life bar per person on a common year axis and draws a year grid
 * behind the bars. A rebuild reads the stored settings, fixes the axis, picks and sorts the
 * persons, stacks their bars, then adds the grid sized to those bars and moves the whole drawing
 * to the top left. The axis members set on the way are shared by the bars, the grid, the ruler and
 * the click handling, so they must be final before the first bar is placed. Clicks run the same
 * mapping backwards, from a view point to a year.
 */
#include "charts/views/TimeLineChartPane.h"

#include "app/panes/EventSelectorView.h"
#include "app/panes/PaneOptionSelectors.h"
#include "charts/views/TimeLineChartObject.h"
#include "charts/views/TimeLineChartView.h"
#include "charts/views/TimeLineTopTimeBarView.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "editing/history/HistoryEventsWidget.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QDateTime firstOfJanuary(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace

// Registers the mark class on each construction, which is harmless because registration is
// idempotent, so that the class is known before the pane handles an archived chart.
TimeLineChartPane::TimeLineChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
    TimeLineChartObjectEvent::registerArchivedClass();
}

TimeLineChartPane::~TimeLineChartPane() = default;

QString TimeLineChartPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_TimeLineChartPaneName"_s);
}

QImage TimeLineChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"TimeLineChartListIcon.png"_s);
}

QString TimeLineChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString TimeLineChartPane::nibName() const
{
    return u"TimeLineChartPane.nib"_s;
}

// Keys without an entry here fall through to the base class, so shared chart settings keep their
// own defaults.
QVariant TimeLineChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"startYear"_s, 1800},
        {u"endYear"_s, 2010},
        {u"precision"_s, 5},
        {u"adjustDates"_s, true},
        {u"markPersonsWithFictionalDeathDates"_s, true},
    };
    const auto found = defaults.constFind(key);
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

std::unique_ptr<ChartView> TimeLineChartPane::makeChartView(Drawplane *layer)
{
    return std::make_unique<TimeLineChartView>(layer);
}

QWidget *TimeLineChartPane::topBarAboveContentView()
{
    // The framework deletes the bar it placed before it asks again. Above the ruler, the notice
    // that persons are left out, shown only then.
    if (!m_topBar) {
        m_topBar = new QWidget;
        m_topBar->setObjectName(u"timeLineTopBar"_s);
        auto *stack = new QVBoxLayout(m_topBar);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        m_leftOutNotice = new QLabel;
        m_leftOutNotice->setObjectName(u"timeLineLeftOutNotice"_s);
        m_leftOutNotice->setContentsMargins(8, 3, 8, 3);
        m_leftOutNotice->setAutoFillBackground(true);
        QPalette palette = m_leftOutNotice->palette();
        palette.setColor(QPalette::Window, QColor(255, 244, 196));
        palette.setColor(QPalette::WindowText, Qt::black);
        m_leftOutNotice->setPalette(palette);
        stack->addWidget(m_leftOutNotice);
        m_topTimeBarView = new TimeLineTopTimeBarView(this);
        stack->addWidget(m_topTimeBarView);
    }
    // Runs for a kept bar as well as a new one, so the notice matches the counts of the last
    // build.
    showLeftOutNotice();
    return m_topBar;
}

void TimeLineChartPane::showLeftOutNotice()
{
    // Rebuilds call this too, possibly before the bar has been asked for or after it was deleted.
    if (!m_topBar || !m_leftOutNotice || !m_topTimeBarView)
        return;
    const bool shown = m_leftOut > 0;
    if (shown) {
        const QLocale locale;
        m_leftOutNotice->setText(localizedString(u"_TimeLineChartPane_PersonsLeftOut"_s)
                                     .arg(locale.toString(m_shownBars), locale.toString(m_leftOut)));
    }
    m_leftOutNotice->setVisible(shown);
    // The bar's height is fixed where it is placed: it changes with the notice.
    const int height = m_topTimeBarView->height() + (shown ? m_leftOutNotice->sizeHint().height() : 0);
    m_topBar->setFixedHeight(height);
}

void TimeLineChartPane::nibDidLoad()
{
    if (auto *view = qobject_cast<TimeLineChartView *>(graphicsView()))
        view->setClickTarget(this);
    // Drops a bubble left from an earlier load; the next click creates a new one.
    m_historyEventsWidget.reset();
    BaseChartFunctionPaneController::nibDidLoad();
}

void TimeLineChartPane::contentViewWillBeRemovedFromSuperView()
{
    if (m_historyEventsWidget)
        m_historyEventsWidget->close();
    m_historyEventsWidget.reset();
    BaseChartFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

void TimeLineChartPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    // While a rebuild runs, the call goes straight to the options and fonts base class and
    // bypasses the chart base class in between. personsForTimeLine() relies on this when it stores
    // the adjusted years.
    if (m_isRebuilding) {
        BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
        return;
    }
    BaseChartFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

std::optional<QStringList> TimeLineChartPane::enabledEventKeys() const
{
    if (!eventSelectorView())
        return std::nullopt;
    return eventSelectorView()->enabledEventsIdentifiers();
}

QFont TimeLineChartPane::markFont() const
{
    // During buildPersons() the cached font is returned, so it is looked up once per build and not
    // once per mark; at other times it is computed afresh.
    return m_markFont ? *m_markFont : normalFontOfSize(10);
}

// Maps time linearly to x, counting 365 days to a year. With 30 pixels for every 5 years, a date
// 3650 days after the start lies 60 pixels right of the axis start, at x = 70.
double TimeLineChartPane::positionForDate(const QDateTime &date) const
{
    if (!date.isValid() || !m_startDate.isValid())
        return std::numeric_limits<float>::min();
    const double seconds = double(m_startDate.msecsTo(date)) / 1000.0;
    return m_currentStartWidth +
           seconds / (60.0 * 60 * 24 * 365) * m_precisionStepWidth / m_precisionStepYear;
}

// Must run again after every change of the axis years or the step, since bars, grid and the birth
// date filter read the results. For 1800 to 2010 with 5 years per step it gives 210 / 5 * 30 + 10
// = 1270.
void TimeLineChartPane::recomputeDatesAndWidth()
{
    m_startDate = firstOfJanuary(m_currentStartYear);
    m_endDate = firstOfJanuary(m_currentEndYear);
    m_currentEndWidth =
        int(double(m_currentEndYear - m_currentStartYear) / m_precisionStepYear * m_precisionStepWidth +
            m_currentStartWidth);
}

// Has to agree with what buildGridWithPersons() creates: two horizontal lines, one vertical per
// step including both ends, and a label at every second vertical. For 1800 to 2010 in steps of 5
// that is 2 + 43 + 22 = 67.
int TimeLineChartPane::gridObjectCount() const
{
    const int steps = std::max(0, (m_currentEndYear - m_currentStartYear) / m_precisionStepYear) + 1;
    return 2 + steps + (steps + 1) / 2;
}

qint64 TimeLineChartPane::archiveValuesOfGrid() const
{
    // A line or a label and its property archive; some to spare for the archive's frame.
    return qint64(gridObjectCount()) * 10 + 1000;
}

qint64 TimeLineChartPane::archiveValuesOfBar(const TimeLineChartObject &bar)
{
    // Measured on archives of the sample's timeline, rounded up: a bar with its list of marks
    // about 10 values, a mark with its font about 21, a colour of its own about 7 more.
    qint64 values = 12;
    for (const std::shared_ptr<TimeLineChartObjectEvent> &mark : bar.events())
        values += 22 + (mark->archivesColor() ? 8 : 0);
    return values;
}

int TimeLineChartPane::maximumBarCount() const
{
    // The grid is subtracted first because its lines and labels are drawables of the same layer; a
    // grid that uses up the whole allowance leaves 0 bars, not a negative number.
    const int limit = std::max(0, int(Drawplane::maximumObjectCount) - gridObjectCount());
    return m_barLimit ? std::min(limit, *m_barLimit) : limit;
}

// Can only lower the limit, as maximumBarCount() takes the smaller of the two. It takes effect
// with the next build.
void TimeLineChartPane::setBarLimit(std::optional<int> limit)
{
    m_barLimit = limit;
}

void TimeLineChartPane::rebuild()
{
    // Storing adjusted years below can lead back into this pane, so a nested call returns at once.
    if (m_isRebuilding)
        return;
    m_isRebuilding = true;
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    m_automaticAdjustDates = valueForKey(u"adjustDates"_s).toInt() != 0;
    m_markFictional = valueForKey(u"markPersonsWithFictionalDeathDates"_s).toInt() != 0;
    // A stored precision outside the control's range (0 above all) is brought into it.
    m_precisionStepYear = std::clamp(valueForKey(u"precision"_s).toInt(), minimumPrecision, maximumPrecision);
    m_currentStartYear = std::clamp(valueForKey(u"startYear"_s).toInt(), minimumYear, maximumYear);
    const int endYear = std::clamp(valueForKey(u"endYear"_s).toInt(), minimumYear, maximumYear);
    m_currentEndYear = endYear + endYear % m_precisionStepYear;
    // Guarantees at least one grid step and so an axis of positive width: start and end both 1900
    // with a step of 5 give 1900 to 1905.
    if (m_currentEndYear <= m_currentStartYear)
        m_currentEndYear = m_currentStartYear + m_precisionStepYear;
    m_precisionStepWidth = 30;
    m_currentStartWidth = 10;
    m_axisShift = 0;
    // Needed before the persons are chosen, because without automatic adjustment they are filtered
    // by the start and end dates set here.
    recomputeDatesAndWidth();
    const QList<Person *> persons = personsForTimeLine();
    // Bars come before the grid, which takes its height from them.
    buildPersons(persons);
    buildGridWithPersons(persons);
    m_hasAxis = !persons.isEmpty();
    // The extent must be read before the move, which shifts the drawing by its left edge. Should
    // the first year label at x = -20 be the leftmost object, the shift is 20 and the start year
    // ends up at x = 30.
    const QRectF extent = layer->optimalRectForAllObjects();
    if (m_hasAxis)
        m_axisShift = -extent.x();
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
    if (m_topTimeBarView)
        m_topTimeBarView->invalidateObjects();
    showLeftOutNotice();
    showYearsInOptions();
    m_isRebuilding = false;
    // A longer chart may no longer fit into a widget at the zoom in force.
    if (auto *view = qobject_cast<TimeLineChartView *>(graphicsView())) {
        // The slider's range is narrowed along with the zoom, rounded down so that its last
        // position stays within what the view accepts.
        if (QSlider *slider = zoomSlider())
            slider->setMaximum(int(std::floor(view->maximumZoomForLayer())));
        if (view->scalingFactor() > view->maximumZoomForLayer())
            view->setScalingFactor(view->maximumZoomForLayer());
    }
}

// Returns the persons to draw, ordered by birth. With automatic adjustment it also replaces the
// axis years and stores them, so it has to run before positions are computed from the axis.
QList<Person *> TimeLineChartPane::personsForTimeLine()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return {};
    // Every person, filtered here: a context answers a fetch of a whole entity from the objects it
    // holds, where a fetch with this predicate would read every row of the store again (and hold
    // them, beside the chart, while it runs).
    const Result<QList<ManagedObject *>> fetched = context->executeFetchRequest(FetchRequest(u"Person"_s));
    // Parsed once and reused by later builds. Persons with neither events nor families are
    // skipped; should parsing fail, the test is dropped and they are kept.
    static const Result<Predicate> related =
        Predicate::parse(u"events.@count > 0 OR familiesAsMan.@count > 0 OR familiesAsWoman.@count > 0"_s);
    if (!fetched)
        return {};
    // The range starts inverted so that the first ordinary date sets both ends: 1850 makes start
    // and end 1850.
    int start = 2500;
    int end = -2000;
    struct Taken {
        QDateTime birth;
        Person *person;
    };
    std::vector<Taken> taken;
    for (ManagedObject *object : *fetched) {
        auto *person = dynamic_cast<Person *>(object);
        if (!person || person->isDeleted() || (related && !related->evaluate(person)))
            continue;
        const QDateTime birth = person->birthDateAsDate();
        if (m_automaticAdjustDates) {
            // Death dates widen the axis even for a person without a birth date, who gets no bar.
            // An invalid date has no say in the range.
            for (const QDateTime &date : {birth, person->deathDateAsDate()}) {
                if (!date.isValid())
                    continue;
                const int year = std::clamp(date.date().year(), minimumYear, maximumYear);
                start = std::min(start, year);
                end = std::max(end, year);
            }
            if (birth.isValid())
                taken.push_back({birth, person});
        } else if (birth.isValid() && m_startDate <= birth && birth <= m_endDate) {
            taken.push_back({birth, person});
        }
    }
    if (m_automaticAdjustDates && !taken.empty()) {
        // The start goes down to a multiple of 50 and the end up to the next decade: 1837 and 1984
        // become 1800 and 1990. An end of 1990 becomes 2000, so there is always room after the
        // last date.
        m_currentStartYear = start / 50 * 50;
        m_currentEndYear = end / 10 * 10 + 10;
        setValueForKey(m_currentStartYear, u"startYear"_s);
        setValueForKey(m_currentEndYear, u"endYear"_s);
        recomputeDatesAndWidth();
    }
    // Equal birth dates keep their fetch order. buildPersons() depends on this sorting, since
    // cutting the list short must drop the latest births.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const Taken &a, const Taken &b) { return a.birth < b.birth; });
    QList<Person *> persons;
    persons.reserve(qsizetype(taken.size()));
    for (const Taken &t : taken)
        persons.append(t.person);
    return persons;
}

// Stacks the bars downwards from y = 10 in list order and stops at whichever limit is hit first,
// the number of drawables or the estimated archive size. The shown and left out counts always add
// up to the length of the list.
void TimeLineChartPane::buildPersons(const QList<Person *> &persons)
{
    Drawplane *layer = drawplane();
    layer->beginEditing();
    const int limit = maximumBarCount();
    qint64 values = archiveValuesOfGrid();
    double y = 10;
    int made = 0;
    m_leftOut = 0;
    m_shownBars = 0;
    // Set before the first bar, because the marks take their font from markFont() while they are
    // made.
    m_markFont = normalFontOfSize(10);
    for (Person *person : persons) {
        if (made >= limit) {
            m_leftOut = int(persons.size()) - made;
            break;
        }
        auto bar = GraphicsBaseObject::create<TimeLineChartObject>(layer, this, person);
        const double x = std::trunc(positionForDate(person->birthDateAsDate()));
        bar->setPropertyValue(u"origin"_s, QPointF(x, y));
        bool fictional = false;
        const QDateTime end = person->projectedDeathDateAsDate(&fictional);
        // Without a known or projected death the bar runs to the end of the axis.
        double width = end.isValid() ? positionForDate(end) - x : m_currentEndWidth - x;
        // An end beyond the axis is cut off there. The fictional flag is cleared too, because the
        // bar's right edge is then the axis end and not an assumed death.
        if (!end.isValid() || x + width > m_currentEndWidth) {
            width = m_currentEndWidth - x;
            fictional = false;
        }
        // A death recorded before the birth still gets a sliver of a bar.
        width = std::max(width, 1.0);
        bar->setPropertyValue(u"size"_s, QSizeF(width, 20));
        if (m_markFictional)
            bar->setPropertyValue(u"hasFictionalDeathDate"_s, fictional);
        // Origin and width are in place before the marks are generated, and the final height is
        // asked for only afterwards, so that it can allow for the rows of labels. The 20 above is
        // provisional.
        bar->generateEventObjects();
        // The current bar is counted before it joins the layer, so one that breaks the limit is
        // simply dropped and, as made has not grown yet, counted among those left out.
        values += archiveValuesOfBar(*bar);
        if (values > PropertyList::maximumExpandedValues) {
            // The saved chart would be too large to be read back: the later births stay out.
            m_leftOut = int(persons.size()) - made;
            break;
        }
        ++made;
        const double height = std::trunc(bar->proposedHeight());
        bar->setPropertyValue(u"size"_s, QSizeF(width, height));
        layer->addGraphicsObject(bar);
        // The next bar starts exactly where this one ends; no gap is added here.
        y += height;
    }
    m_shownBars = made;
    m_markFont.reset();
    layer->endEditing();
}

void TimeLineChartPane::buildGridWithPersons(const QList<Person *> &persons)
{
    if (persons.isEmpty())
        return;
    Drawplane *layer = drawplane();
    layer->beginEditing();
    // Measured before any grid object exists, so the grid's own lines cannot enlarge it; the 10
    // carries the bottom axis below the last bar.
    const double h = layer->optimalRectForAllObjects().height() + 10;
    const QColor faint = QColor::fromRgbF(0, 0, 0, 0.25f);
    const double length = m_currentEndWidth - m_currentStartWidth;
    std::vector<GraphicsObjectPtr> grid;
    // The second argument is a distance from the first point, not an end point: (length, 0) is a
    // horizontal line, (0, h) a vertical one.
    const auto line = [&](QPointF from, QPointF over) {
        auto made = GraphicsBaseObject::create<GraphicsLine>(layer);
        // Without a shadow: the lines run the whole height of the chart, and a shadow that long
        // would be drawn on every repaint.
        made->setPropertyValue(u"shadow"_s, false);
        made->setPropertyValue(u"origin"_s, from);
        made->setPropertyValue(u"destination"_s, over);
        layer->addGraphicsObject(made);
        grid.push_back(made);
        return made;
    };
    line(QPointF(m_currentStartWidth, h), QPointF(length, 0));
    line(QPointF(m_currentStartWidth, 0), QPointF(length, 0))->setPropertyValue(u"color"_s, faint);
    // The end year gets a line as well if a whole number of steps leads to it: 1800 to 2010 by 5
    // runs from i = 0 to 42.
    for (int i = 0; m_currentEndYear - m_currentStartYear >= i * m_precisionStepYear; ++i) {
        const int year = m_currentStartYear + i * m_precisionStepYear;
        // The 30 must stay equal to m_precisionStepWidth, by which positionForDate() places the
        // bars; otherwise the lines no longer match the dates.
        const double gx = m_currentStartWidth + i * 30.0;
        auto vertical = line(QPointF(gx, 0), QPointF(0, h));
        vertical->setPropertyValue(u"color"_s, faint);
        if (year % 50 == 0)
            vertical->setPropertyValue(u"lineWidth"_s, 3.0);
        // Labels are 60 wide, as wide as two steps, so labelling every second line lets them meet
        // without overlapping. Starting 30 to the left centres each on its line.
        if (i % 2 == 0) {
            auto text = GraphicsBaseObject::create<GraphicsText>(layer);
            text->setPropertyValue(u"origin"_s, QPointF(gx - 30, h));
            text->setPropertyValue(u"size"_s, QSizeF(60, 20));
            text->setPropertyValue(u"text"_s, QString::number(year));
            layer->addGraphicsObject(text);
            grid.push_back(text);
        }
    }
    // The grid was added after the bars and would otherwise cover them.
    layer->sendToBack(grid);
    layer->endEditing();
}

// Undoes zoom and draw offset, then interpolates along the axis. At 50 percent with no offset, x =
// 215 is 430 in the layer; on an axis from 30 to 1290 for 1800 to 2010 that is 400 / 1260 * 210 +
// 1800, about 1866.7.
double TimeLineChartPane::yearAtViewPoint(const QPointF &point, const ChartView &view) const
{
    const double z = view.scalingFactor() / 100;
    const Drawplane *layer = drawplane();
    const double layerX = point.x() / z - (layer ? layer->drawOffsetForGraphicsView(&view).x() : 0);
    const double axis = axisEndX() - axisStartX();
    if (!(axis > 0))
        return m_currentStartYear;
    return (layerX - axisStartX()) / axis * (m_currentEndYear - m_currentStartYear) + m_currentStartYear;
}

void TimeLineChartPane::didClickAtPoint(const QPointF &point, ChartView *view)
{
    if (!view || !m_hasAxis)
        return;
    const double year = yearAtViewPoint(point, *view);
    if (year < m_currentStartYear || year > m_currentEndYear)
        return;
    if (!m_historyEventsWidget)
        m_historyEventsWidget = std::make_unique<HistoryEventsWidget>();
    m_historyEventsWidget->showAtPoint(view->mapToGlobal(point.toPoint()));
    // Fractions are cut off: a click at 1866.7 asks for 1861 to 1871.
    m_historyEventsWidget->showEventsFromYear(int(year - 5), int(year + 5));
}

void TimeLineChartPane::showYearsInOptions()
{
    for (const auto &[box, key] :
         {std::pair{m_startYearBox.data(), u"startYear"_s}, std::pair{m_endYearBox.data(), u"endYear"_s}}) {
        if (!box)
            continue;
        // Without the blocker, showing a stored year would be signalled as an edit by the user.
        const QSignalBlocker blocker(box);
        box->setValue(std::clamp(valueForKey(key).toInt(), minimumYear, maximumYear));
    }
}

QWidget *TimeLineChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *columns = new QHBoxLayout(options);
    auto *form = new QFormLayout;
    columns->addLayout(form);
    // Both year boxes are remembered because a rebuild may change their values; the other controls
    // are not updated from here.
    m_startYearBox = addOptionSpinBox(form, u"startYear"_s, u"_TimeLineChartPane_StartYearLabel"_s,
                                      minimumYear, maximumYear);
    m_endYearBox =
        addOptionSpinBox(form, u"endYear"_s, u"_TimeLineChartPane_EndYearLabel"_s, minimumYear, maximumYear);
    addOptionSpinBox(form, u"precision"_s, u"_TimeLineChartPane_PrecisionLabel"_s, minimumPrecision,
                     maximumPrecision);
    addOptionCheckBox(form, u"adjustDates"_s, u"_TimeLineChartPane_AdjustDates"_s);
    addOptionCheckBox(form, u"markPersonsWithFictionalDeathDates"_s,
                      u"_TimeLineChartPane_MarkPersonsWithFictionalDeathDates"_s);
    addFontAndEventSelectors(form, columns);
    return options;
}
