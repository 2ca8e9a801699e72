/*
 * Builds a fan of ring segments around one person, steered by options stored under string keys.
 * The option accessors read a stored value and bring it into a fixed range or to one of two
 * choices, so the layout works with bounded numbers whatever was saved. A rebuild creates the
 * centre segment, gives it its angles and lets it generate the rings outward, and those segments
 * ask this pane for the same options again. The options view shows the bounded values and writes
 * edits back under the same keys.
 */
#include "charts/views/FanChartPane.h"

#include "charts/views/ChartPaneObjects.h"
#include "charts/views/FanChartPaneBox.h"
#include "drawing/objects/Drawplane.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turns a stored option into a usable number. A value that doesn't convert, or is infinite or not
// a number, gives the fallback; other values are clamped. For the angle, 500 becomes 360 and "abc"
// becomes 270. The finite test has to come before the clamp, because a NaN compares false with
// both limits and would pass through unchanged.
double clampedNumber(const QVariant &value, double fallback, double minimum, double maximum)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return std::clamp(ok && std::isfinite(number) ? number : fallback, minimum, maximum);
}

} // namespace

FanChartPane::FanChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

FanChartPane::~FanChartPane() = default;

// Works from the description alone, so a title can be had without creating a pane. With no person
// stored, the localized chart name stands by itself.
QString FanChartPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_FanChartPaneName"_s);
    if (const Person *person = chartObjectIn<Person>(description, u"personObject"_s))
        name += u" "_s + person->fullName();
    return name;
}

QImage FanChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"FanChartListIcon.png"_s);
}

QString FanChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString FanChartPane::nibName() const
{
    return u"FanChartPane.nib"_s;
}

QVariant FanChartPane::defaultValueForKey(const QString &key) const
{
    // Built once and shared by all panes. The number accessors repeat these values as their
    // fallbacks, so a default changed here has to be changed there too. Keys not listed go to the
    // base class.
    static const QHash<QString, QVariant> defaults = {
        {u"type"_s, 0},
        {u"generations"_s, 4},
        {u"itemHeight"_s, 100.0},
        {u"heightIncrement"_s, 20.0},
        {u"circleDistance"_s, 5.0},
        {u"itemDistance"_s, 0.0},
        {u"angle"_s, 270.0},
        {u"style"_s, 0},
    };
    const auto found = defaults.constFind(key);
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

Person *FanChartPane::personObject() const
{
    return chartObjectIn<Person>(*functionPaneDescription(), u"personObject"_s);
}

// Folds the stored value to 0 (ancestors) or 1 (descendants). Text that isn't a number converts to
// 0 and so means ancestors.
int FanChartPane::type() const
{
    return valueForKey(u"type"_s).toInt() == 0 ? 0 : 1;
}

// The cast drops the fraction after clamping, so 4.7 gives 4 generations and the result stays
// within 1 to 12.
int FanChartPane::generations() const
{
    return int(clampedNumber(valueForKey(u"generations"_s), 4, minimumGenerations, maximumGenerations));
}

double FanChartPane::itemHeight() const
{
    return clampedNumber(valueForKey(u"itemHeight"_s), 100, minimumItemHeight, maximumItemHeight);
}

double FanChartPane::heightIncrement() const
{
    return clampedNumber(valueForKey(u"heightIncrement"_s), 20, minimumHeightIncrement,
                         maximumHeightIncrement);
}

double FanChartPane::circleDistance() const
{
    return clampedNumber(valueForKey(u"circleDistance"_s), 5, minimumCircleDistance, maximumCircleDistance);
}

double FanChartPane::itemDistance() const
{
    return clampedNumber(valueForKey(u"itemDistance"_s), 0, minimumItemDistance, maximumItemDistance);
}

double FanChartPane::angle() const
{
    return clampedNumber(valueForKey(u"angle"_s), 270, minimumAngle, maximumAngle);
}

int FanChartPane::style() const
{
    return valueForKey(u"style"_s).toInt() == 0 ? 0 : 1;
}

// Lays the whole chart out anew. Without a person the layer gets no segment and centerBox() stays
// null.
void FanChartPane::rebuild()
{
    m_centerBox.reset();
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    if (Person *person = personObject()) {
        const double a = angle();
        m_centerBox = FanChartPaneBox::make(this, person, 0);
        // The fan is centred on 270 degrees, which points up because y grows downward. An angle of
        // 270 gives 135 to 405, leaving the gap at the bottom. Both angles must be set before
        // generate(), which divides this range among the next ring.
        m_centerBox->setPropertyValue(u"startAngle"_s, 270 - a / 2);
        m_centerBox->setPropertyValue(u"endAngle"_s, 270 + a / 2);
        m_centerBox->generate();
        layer->addGraphicsObject(m_centerBox);
    }
    // The fan is laid out about (0, 0), so much of it has negative coordinates. This step
    // therefore follows the last added segment.
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
}

QWidget *FanChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *form = new QFormLayout(options);
    // Builds a two-way choice whose item index is also the stored value, so the order of itemKeys
    // matters. Connecting after the items and the index are set keeps the set-up from writing to
    // the option.
    const auto bindChoice = [this, form](const QString &key, const QString &titleKey,
                                         const QStringList &itemKeys) {
        auto *popUp = new QComboBox;
        popUp->setObjectName(key);
        for (int i = 0; i < itemKeys.size(); ++i)
            popUp->addItem(localizedString(itemKeys.at(i)), i);
        popUp->setCurrentIndex(valueForKey(key).toInt() == 0 ? 0 : 1);
        connect(popUp, &QComboBox::currentIndexChanged, this,
                [this, key](int index) { setValueForKey(index, key); });
        form->addRow(localizedString(titleKey), popUp);
    };
    // Builds a whole-number field. The range is set before the value, since a new spin box ends at
    // 99.99 and would cut an angle of 270. A stored 92.6 shows as 93 but stays stored as it is
    // until the user edits it, because the connection is made last.
    const auto bindNumber = [this, form](const QString &key, const QString &titleKey, double value,
                                         double minimum, double maximum, double step) {
        auto *box = new QDoubleSpinBox;
        box->setObjectName(key);
        box->setDecimals(0);
        box->setRange(minimum, maximum);
        box->setSingleStep(step);
        box->setValue(value);
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, key](double number) { setValueForKey(number, key); });
        form->addRow(localizedString(titleKey), box);
    };
    bindChoice(u"type"_s, u"_FanChartPane_TypeLabel"_s,
               {u"_FanChartPane_TypeAncestors"_s, u"_FanChartPane_TypeDescendants"_s});
    bindChoice(u"style"_s, u"_FanChartPane_StyleLabel"_s,
               {u"_FanChartPane_StyleColored"_s, u"_FanChartPane_StyleOutlined"_s});
    addOptionSpinBox(form, u"generations"_s, u"_FanChartPane_GenerationsLabel"_s, minimumGenerations,
                     maximumGenerations);
    // The fields start from the clamped accessors, so they show what the chart is built with even
    // when the stored value is out of range.
    bindNumber(u"angle"_s, u"_FanChartPane_AngleLabel"_s, angle(), minimumAngle, maximumAngle, 10);
    bindNumber(u"itemHeight"_s, u"_FanChartPane_ItemHeightLabel"_s, itemHeight(), minimumItemHeight,
               maximumItemHeight, 10);
    bindNumber(u"heightIncrement"_s, u"_FanChartPane_HeightIncrementLabel"_s, heightIncrement(),
               minimumHeightIncrement, maximumHeightIncrement, 5);
    bindNumber(u"circleDistance"_s, u"_FanChartPane_CircleDistanceLabel"_s, circleDistance(),
               minimumCircleDistance, maximumCircleDistance, 1);
    bindNumber(u"itemDistance"_s, u"_FanChartPane_ItemDistanceLabel"_s, itemDistance(), minimumItemDistance,
               maximumItemDistance, 1);
    return options;
}
