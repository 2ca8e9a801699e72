/*
 * Connects the map's stored settings with the controls that edit them and the sub views that show
 * them. The controls write through setValueForKey(), and preferenceValueForKeyHasBeenChanged()
 * turns a changed key into its effect: the slider moved, the places updated, the pins and the list
 * rebuilt, or the map switched between globe and flat. The sub views are looked up by name at each
 * use and may be nullptr, so calls to them are guarded. On loading, they are built before the
 * first rebuild, which would otherwise find nothing to work on.
 */
#include "gl/globe/views/MapChartPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "gl/globe/views/MapChartPane_EventList.h"
#include "gl/globe/views/MapChartPane_MainView.h"
#include "gl/globe/views/MapChartView.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Spelled as in GlobeViews::registerPanes(). The lookups in the container and the prefixes of the
// layout keys below use the same strings, so a rename has to reach all of them.
const QString mainViewName = u"MapChartPane_MainView"_s;
const QString eventListName = u"MapChartPane_EventList"_s;

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

bool isOneOf(const QString &key, std::initializer_list<const char16_t *> keys)
{
    return std::any_of(keys.begin(), keys.end(), [&key](const char16_t *k) { return key == QStringView(k); });
}

// The object name is the file name up to its first dot: "ZoomLargerIcon.png" gives
// "ZoomLargerIcon". The label has no parent here; the caller hands it to the bar.
QLabel *imageView(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name).section(u'.', 0, 0));
    label->setFixedSize(16, 16);
    label->setPixmap(QPixmap::fromImage(Images::imageNamed(QString::fromLatin1(name), QSize(16, 16))));
    return label;
}

} // namespace

MapChartPane::MapChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : SubViewContainerPaneController(std::move(description))
{
}

MapChartPane::~MapChartPane() = default;

QString MapChartPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_MapChartPaneName"_s);
}

QImage MapChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"MapChartListIcon.png"_s);
}

// Looks first at maxYear, then in the table, and leaves any other key to the base class.
QVariant MapChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"openFunctionPaneNames"_s, QStringList{mainViewName, eventListName}},
        {u"availableFunctionPaneNames"_s, QStringList{mainViewName, eventListName}},
        {u"MapChartPane_MainView_layoutGridPath"_s, u"L;0.99;V"_s},
        {u"MapChartPane_EventList_layoutGridPath"_s, u"R"_s},
        {u"zoom"_s, 4.0},
        {u"rotationX"_s, 220},
        {u"rotationY"_s, 270},
        {u"showStars"_s, true},
        {u"showLights"_s, false},
        {u"showConnectionLines"_s, 1},
        {u"showPlaces"_s, true},
        {u"placeNameCount"_s, 30},
        {u"minYear"_s, 1500},
        {u"onlyShowEventsInTimeFrame"_s, false},
        {u"PinPrecision"_s, 1.0},
        {u"isFlatChart"_s, false},
    };
    // Computed at each call, because the static table is filled only once and would keep the year
    // of its first use. During 2030 this gives 2031.
    if (key == u"maxYear")
        return QDate::currentDate().year() + 1;
    if (const auto found = defaults.constFind(key); found != defaults.constEnd())
        return *found;
    return SubViewContainerPaneController::defaultValueForKey(key);
}

QWidget *MapChartPane::buildInterface(const QString &)
{
    return buildContainer(u"mapChartContainer"_s);
}

// Each control is filled from its stored value before its signal is connected, so opening the
// options writes nothing back, even where a control has to clamp or round what it shows. Each
// control's object name is its preference key.
QWidget *MapChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *form = new QFormLayout(options);
    const auto checkBox = [this, form](const QString &key, const char *title) {
        auto *box = new QCheckBox(text(title));
        box->setObjectName(key);
        box->setChecked(valueForKey(key).toBool());
        // The key is captured by value, since this handler lives on after the helper's reference
        // parameter has gone.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setValueForKey(on, key); });
        form->addRow(box);
    };
    const auto spinBox = [this, form](const QString &key, const char *title, int minimum, int maximum) {
        auto *box = new QSpinBox;
        box->setObjectName(key);
        // The range comes before the value: a new QSpinBox allows 0 to 99, so a stored minYear of
        // 1500 would be cut to 99 if it were set first.
        box->setRange(minimum, maximum);
        box->setValue(valueForKey(key).toInt());
        // A year or a count is taken when typing ends, not at every digit.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { setValueForKey(value, key); });
        form->addRow(text(title), box);
    };

    checkBox(u"showStars"_s, "_MapChartPane_ShowStars");
    checkBox(u"showLights"_s, "_MapChartPane_ShowLights");
    auto *lines = new QComboBox;
    lines->setObjectName(u"showConnectionLines"_s);
    lines->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lines->addItem(text("_MapChartPane_ConnectionLinesNone"), 0);
    lines->addItem(text("_MapChartPane_ConnectionLinesAll"), 1);
    lines->addItem(text("_MapChartPane_ConnectionLinesSelected"), 2);
    // findData() gives -1 when the stored number matches no entry; the first entry, no lines, is
    // then shown. What is stored is the entry's data, not its position, so entries can be
    // reordered without changing the meaning of saved settings.
    lines->setCurrentIndex(std::max(0, lines->findData(valueForKey(u"showConnectionLines"_s).toInt())));
    connect(lines, &QComboBox::currentIndexChanged, this,
            [this, lines] { setValueForKey(lines->currentData().toInt(), u"showConnectionLines"_s); });
    form->addRow(text("_MapChartPane_ConnectionLinesLabel"), lines);
    checkBox(u"showPlaces"_s, "_MapChartPane_ShowPlaces");
    spinBox(u"placeNameCount"_s, "_MapChartPane_PlaceNameCountLabel", 1, 200);
    spinBox(u"minYear"_s, "_MapChartPane_MinYearLabel", -5000, 5000);
    spinBox(u"maxYear"_s, "_MapChartPane_MaxYearLabel", -5000, 5000);
    checkBox(u"onlyShowEventsInTimeFrame"_s, "_MapChartPane_OnlyShowEventsInTimeFrame");
    auto *precision = new QDoubleSpinBox;
    precision->setObjectName(u"PinPrecision"_s);
    precision->setRange(0.0, 10.0);
    precision->setDecimals(2);
    precision->setSingleStep(0.1);
    precision->setValue(valueForKey(u"PinPrecision"_s).toDouble());
    precision->setKeyboardTracking(false);
    connect(precision, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { setValueForKey(value, u"PinPrecision"_s); });
    form->addRow(text("_MapChartPane_PinPrecisionLabel"), precision);
    return options;
}

// Null when there is no container, when it has no sub view of that name, or when that sub view is
// of another type.
MapChartView *MapChartPane::mapChartView() const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    auto *mainView = container ? dynamic_cast<MapChartPane_MainView *>(
                                     container->functionPaneSubViewControllerWithName(mainViewName))
                               : nullptr;
    return mainView ? mainView->mapChartView() : nullptr;
}

MapChartPane_EventList *MapChartPane::eventList() const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    return container ? dynamic_cast<MapChartPane_EventList *>(
                           container->functionPaneSubViewControllerWithName(eventListName))
                     : nullptr;
}

QWidget *MapChartPane::mainContentView() const
{
    return mapChartView();
}

void MapChartPane::nibDidLoad()
{
    SubViewContainerPaneController::nibDidLoad();
    // The sub views now rather than at the first show: the first rebuild needs the globe.
    buildSubViewsIfNone();
    rebuild();
}

// A sub view that is not open is skipped, so this can be called at any time.
void MapChartPane::rebuild()
{
    if (MapChartView *view = mapChartView())
        view->rebuild();
    if (MapChartPane_EventList *list = eventList())
        list->rebuild();
}

// The base class adds its own items first. The slider must be stored in m_zoomSlider before
// moveZoomSlider() is called, which does nothing without it, and must have its range by then, or
// its value would be clamped to the default range of 0 to 99.
void MapChartPane::populateBottomButtonBar(ButtonBar *bar)
{
    SubViewContainerPaneController::populateBottomButtonBar(bar);
    bar->addEmtpySpace(30, true);
    bar->addView(imageView("ZoomLargerIcon.png"), false, true);
    m_zoomSlider = new QSlider(Qt::Horizontal);
    m_zoomSlider->setObjectName(u"zoomSlider"_s);
    m_zoomSlider->setFixedSize(150, 18);
    m_zoomSlider->setRange(0, 5 * zoomSliderSteps);
    m_zoomSlider->setTracking(true);
    m_zoomSlider->setToolTip(text("_MapChartPane_ZoomSliderToolTip"));
    moveZoomSlider();
    connect(m_zoomSlider, &QSlider::valueChanged, this,
            [this](int value) { zoomSliderChanged(double(value) / zoomSliderSteps); });
    bar->addView(m_zoomSlider, false, true);
    bar->addView(imageView("ZoomSmallerIcon.png"), false, true);
    bar->addEmtpySpace(20, true);
    m_openAsFullScreenButton = new ButtonBarButton(
        Images::imageNamed(u"OpenAsFullscreenButton.png"_s),
        text("_MapChartPane_OpenAsFullScreenButtonTooltip"), [this] { openAsFullScreenButton(); }, 26);
    m_openAsFullScreenButton->setObjectName(u"OpenAsFullscreenButton"_s);
    bar->addView(m_openAsFullScreenButton, true, true);

    auto *segments = new QWidget;
    segments->setObjectName(u"flatChartSegmentedControl"_s);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other. The ids
    // 0 and 1 given below are the very numbers stored for isFlatChart.
    m_flatChartSegmentedControl = new QButtonGroup(segments);
    QFont font = segments->font();
    font.setPointSizeF(10.0);
    const char *titles[] = {"_MapChartPane_Globe", "_MapChartPane_Flat"};
    for (int i = 0; i < 2; ++i) {
        auto *segment = new QToolButton(segments);
        segment->setText(text(titles[i]));
        segment->setCheckable(true);
        segment->setFont(font);
        // The globe form every time the pane opens, whatever is stored.
        segment->setChecked(i == 0);
        m_flatChartSegmentedControl->addButton(segment, i);
        row->addWidget(segment);
    }
    // idClicked follows clicks only, not setChecked(), so checking the first segment above does
    // not change the stored setting.
    connect(m_flatChartSegmentedControl, &QButtonGroup::idClicked, this,
            [this](int id) { flatChartSegmentedControlChanged(id); });
    segments->adjustSize();
    bar->addView(segments, true, false);
    // Relative to the position the widget has after addView(), so it has to follow that call.
    segments->move(segments->x(), segments->y() + 1);
}

void MapChartPane::moveZoomSlider()
{
    if (!m_zoomSlider)
        return;
    // Without the blocker, valueChanged would lead back to zoomSliderChanged() and store the zoom
    // again, rounded to a slider step or clamped to the slider's range.
    const QSignalBlocker blocker(m_zoomSlider);
    // The inverse of zoomSliderChanged(): the default zoom of 4.0 gives 6.03 − 4.0 = 2.03, slider
    // position 203. The ends, 0 and 500, stand for zooms of 6.03 and 1.03. Rounding matters
    // because a plain cast could turn 202.999… into 202.
    m_zoomSlider->setValue(int(std::lround((6.03 - valueForKey(u"zoom"_s).toDouble()) * zoomSliderSteps)));
}

// Takes the slider's position already divided by zoomSliderSteps: position 203 arrives as 2.03 and
// stores a zoom of 4.0. The view is then asked to repaint, if it is open.
void MapChartPane::zoomSliderChanged(double value)
{
    setValueForKey(float(6.03 - value), u"zoom"_s);
    if (MapChartView *view = mapChartView())
        view->update();
}

void MapChartPane::openAsFullScreenButton()
{
    if (MapChartView *view = mapChartView())
        view->openAsFullScreen();
}

// Only stores the choice; the map itself is switched in preferenceValueForKeyHasBeenChanged(),
// which reads the 0 or 1 as a bool.
void MapChartPane::flatChartSegmentedControlChanged(int segment)
{
    setValueForKey(segment, u"isFlatChart"_s);
}

// Keys without a branch, such as showStars, cause nothing here, but every key is passed on to the
// base class at the end. The view may be nullptr while the main sub view is not open; the setting
// is stored all the same.
void MapChartPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    MapChartView *view = mapChartView();
    if (key == u"zoom") {
        moveZoomSlider();
    } else if (key == u"placeNameCount") {
        if (view)
            view->updatePlaces();
    } else if (isOneOf(key, {u"minYear", u"maxYear", u"onlyShowEventsInTimeFrame", u"PinPrecision"})) {
        // These keys concern both sub views, so the list is redrawn along with the globe's pins.
        rebuild();
    } else if (key == u"isFlatChart") {
        if (view)
            view->setIsFlatChart(valueForKey(key).toBool());
    }
    SubViewContainerPaneController::preferenceValueForKeyHasBeenChanged(key);
}
