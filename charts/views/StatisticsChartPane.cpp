/*
 * Turns one statistic of the document into graphics objects on the pane's drawplane. The option
 * widgets write their state under the option keys with setValueForKey, and rebuild reads those
 * keys back, so the stored values, not the widgets, decide what is drawn. rebuild lets
 * m_statistics do the counting, then buildGrid and buildChart place the frame and the values from
 * its result. Both rely on m_statistics being filled first and on the editing bracket that rebuild
 * opens around them. The grid has to come before the chart, because buildChart wipes the whole
 * layer when there is nothing to show.
 */
#include "charts/views/StatisticsChartPane.h"

#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString typeKey = u"type"_s;
const QString precisionKey = u"precision"_s;
const QString diagramTypeKey = u"diagramType"_s;
const QString fromYearKey = u"fromYear"_s;
const QString toYearKey = u"toYear"_s;

// An axis may have no label: an empty key gives an empty text without a string lookup.
QString label(const QString &key)
{
    return key.isEmpty() ? QString() : localizedString(key);
}

template <typename T> std::shared_ptr<T> addTo(Drawplane *layer)
{
    auto object = GraphicsBaseObject::create<T>(layer);
    layer->addGraphicsObject(object);
    return object;
}

std::shared_ptr<GraphicsText> addText(Drawplane *layer, const QString &text, QPointF origin, QSizeF size)
{
    auto object = addTo<GraphicsText>(layer);
    object->setPropertyValue(u"origin"_s, origin);
    object->setPropertyValue(u"size"_s, size);
    object->setPropertyValue(u"text"_s, text);
    return object;
}

// The destination is a distance from the origin, not a second point: a line from (50, 80) with
// destination (200, 0) ends at (250, 80).
std::shared_ptr<GraphicsLine> addLine(Drawplane *layer, QPointF origin, QSizeF destination)
{
    auto object = addTo<GraphicsLine>(layer);
    object->setPropertyValue(u"origin"_s, origin);
    object->setPropertyValue(u"destination"_s, destination);
    return object;
}

std::shared_ptr<GraphicsLine> addGridLine(Drawplane *layer, QPointF origin, QSizeF destination)
{
    auto line = addLine(layer, origin, destination);
    line->setPropertyValue(u"color"_s, QColor::fromRgbF(0, 0, 0, 0.25f));
    line->setPropertyValue(u"shadow"_s, false);
    return line;
}

} // namespace

StatisticsChartPane::StatisticsChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

StatisticsChartPane::~StatisticsChartPane() = default;

QString StatisticsChartPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_StatisticsChartPaneName"_s);
}

QImage StatisticsChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"StatisticsChartListIcon.png"_s);
}

QString StatisticsChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString StatisticsChartPane::nibName() const
{
    return u"StatisticsChartPane.nib"_s;
}

// Looks in the pane's own table first, then answers the two year keys with an empty text, which
// the fields show as their "no limit" placeholder, and leaves other keys to the base class. The
// table is static and shared by all panes, so only constants belong in it.
QVariant StatisticsChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {typeKey, 1},
        {precisionKey, 1.0},
        {diagramTypeKey, 1},
        {u"generationsCount"_s, 10},
    };
    const auto found = defaults.constFind(key);
    if (found != defaults.constEnd())
        return *found;
    if (key == fromYearKey || key == toYearKey)
        return QString();
    return BaseChartFunctionPaneController::defaultValueForKey(key);
}

QString StatisticsChartPane::title() const
{
    // typeFor can return null for a stored number; the title is then empty. The axis labels and
    // the colour rely on the same check.
    const StatisticsTypes::Type *type = StatisticsTypes::typeFor(valueForKey(typeKey).toInt());
    return type ? localizedString(type->titleKey) : QString();
}

QString StatisticsChartPane::xAxisLabel() const
{
    const StatisticsTypes::Type *type = StatisticsTypes::typeFor(valueForKey(typeKey).toInt());
    return type ? label(type->xAxisLabelKey) : QString();
}

QString StatisticsChartPane::yAxisLabel() const
{
    const StatisticsTypes::Type *type = StatisticsTypes::typeFor(valueForKey(typeKey).toInt());
    return type ? label(type->yAxisLabelKey) : QString();
}

// The gender palette knows series 0 and 1; a higher series leaves the switch and gets black, as
// does an unknown type. The other palettes ignore the series, so all their series share one
// colour.
QColor StatisticsChartPane::colorForSubValueIndex(int series) const
{
    const StatisticsTypes::Type *type = StatisticsTypes::typeFor(valueForKey(typeKey).toInt());
    switch (type ? type->colours : StatisticsTypes::Colours::Black) {
    case StatisticsTypes::Colours::Gender:
        if (series == 0)
            return ColorAdditions::manColor();
        if (series == 1)
            return ColorAdditions::womanColor();
        break;
    case StatisticsTypes::Colours::Child: {
        const QColor child = ColorAdditions::childColor().toRgb();
        return QColor::fromRgbF(child.redF() * 0.9f, child.greenF() * 0.9f, child.blueF() * 0.9f,
                                child.alphaF());
    }
    case StatisticsTypes::Colours::Single:
        return QColor::fromRgbF(0.4f, 0.2f, 0.4f, 1.0f);
    case StatisticsTypes::Colours::Black:
        break;
    }
    return QColor::fromRgbF(0, 0, 0, 1);
}

void StatisticsChartPane::rebuild()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    StatisticsChart::Options options;
    options.type = valueForKey(typeKey).toInt();
    // The stored value is not bound to the slider's range, so it is limited to 0 to 1 here.
    options.precision = std::clamp(valueForKey(precisionKey).toFloat(), 0.0f, 1.0f);
    options.fromYearDate = DateParser::dateFromString(valueForKey(fromYearKey).toString().trimmed());
    options.toYearDate = DateParser::dateFromString(valueForKey(toYearKey).toString().trimmed());
    options.maxPersonAge = int(UserDefaults::standard().integer(u"maxPersonAge"_s));

    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    // The popup is null until buildOptionsView has run. When it exists it follows the stored type,
    // with its signals blocked, since its handler would otherwise write the value back in the
    // middle of the rebuild.
    if (m_statisticsTypePopUp) {
        const QSignalBlocker blocker(m_statisticsTypePopUp);
        m_statisticsTypePopUp->setCurrentIndex(m_statisticsTypePopUp->findData(options.type));
    }
    // Without a context there is nothing to count; a fresh StatisticsChart replaces the numbers of
    // the previous build, which would otherwise be drawn again.
    if (context)
        m_statistics.build(*context, options);
    else
        m_statistics = StatisticsChart();
    buildGrid();
    buildChart();
    // Both builders must be done by now, as only objects already on the layer can be moved. The
    // fitting waits until editing has ended.
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
    sizeToFit();
}

void StatisticsChartPane::buildGrid()
{
    Drawplane *layer = drawplane();
    const StatisticsChart &s = m_statistics;
    // Y grows downwards: gy is the top of the plot and gy + gh is the height of the X axis.
    const double gx = s.gridOrigin.x(), gy = s.gridOrigin.y();
    const double gw = s.gridSize.width(), gh = s.gridSize.height();

    auto heading = addText(layer, title(), QPointF(0, 0), QSizeF(std::max(300.0, std::trunc(gw)), 24));
    heading->setPropertyValue(u"fontSize"_s, 20);
    addLine(layer, QPointF(gx, gy + gh), QSizeF(gw, 0));
    addText(layer, xAxisLabel(), QPointF(gx, gy + gh + 32), QSizeF(gw, 32));
    addLine(layer, QPointF(gx, gy), QSizeF(0, gh));
    // The box is given unrotated: gh wide, with its middle at x = gx - 48. Turned by 270 degrees
    // its length runs along the Y axis, so the text has the whole axis height to spread over.
    auto yLabel = addText(layer, yAxisLabel(), QPointF(gx - gh / 2 - 48, gy + gh / 2), QSizeF(gh, 32));
    yLabel->setPropertyValue(u"rotation"_s, 270);

    const double columns = s.dividerCount.x();
    if (columns > 0) {
        const double colW = gw / columns;
        const double stepX = (s.maximalValues.x() - s.minimalValues.x()) / columns;
        // Labels on the lines need one more line than there are columns: 10 columns give 11 lines,
        // the last at the right edge. Labels centred in the columns need only 10, and the right
        // edge stays without a line.
        const double n = columns + 1 - (s.centeredXText ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            addGridLine(layer, QPointF(gx + i * colW, gy), QSizeF(0, gh));
            // In columns of 20 or less only every second label is written, to keep neighbours from
            // running into each other; the lines are all drawn.
            if (colW > 20 || i % 2 == 0) {
                const QString text = i < s.stringsForVerticalValues.size()
                                         ? s.stringsForVerticalValues[i]
                                         : QString::asprintf("%.0f", s.minimalValues.x() + stepX * i);
                // The box is 80 wide and starts 40 to the left, so its middle lies on the line, or
                // half a column further right when labels are centred.
                auto xText = addText(
                    layer, text, QPointF(gx + i * colW - 40 + (s.centeredXText ? colW / 2 : 0), gy + gh + 5),
                    QSizeF(80, 20));
                xText->setPropertyValue(u"textAlignment"_s, 1);
            }
        }
    }
    const double rows = s.dividerCount.y();
    if (rows > 0) {
        const double rowH = gh / rows;
        const double stepY = (s.maximalValues.y() - s.minimalValues.y()) / rows;
        // Runs from the top down, so values fall as i grows: from 0 to 50 in 5 rows the labels
        // read 50, 40, 30, 20, 10. The minimum gets neither line nor label, as the X axis lies
        // there.
        for (int i = 0; i < rows; ++i) {
            addGridLine(layer, QPointF(gx, gy + i * rowH), QSizeF(gw, 0));
            auto yText = addText(layer, QString::asprintf("%.0f", s.minimalValues.y() + stepY * (rows - i)),
                                 QPointF(0, gy + i * rowH - 10), QSizeF(gx - 5, 20));
            yText->setPropertyValue(u"textAlignment"_s, 2);
        }
    }
}

void StatisticsChartPane::buildChart()
{
    Drawplane *layer = drawplane();
    const StatisticsChart &s = m_statistics;
    // No series at all: the title and the axes from buildGrid go too, leaving the layer empty.
    if (s.subValuesMaxCount <= 0) {
        layer->removeAllObjects();
        return;
    }
    const int diagramType = valueForKey(diagramTypeKey).toInt();
    bool anyValue = false;
    for (int series = 0; series < s.subValuesMaxCount; ++series) {
        const QColor colour = colorForSubValueIndex(series);
        const StatisticsChartValue *previous = nullptr;
        for (const StatisticsChartValue &bucket : s.values) {
            const float v = bucket.valueAtSubValue(series);
            anyValue = anyValue || v > 0;
            if (diagramType == 0 && v > 0) {
                // p1 is the top left corner of the bucket's area at this value, p2 the bottom
                // right corner on the zero line.
                const QPointF p1 = s.absolutePoint(bucket.rangeStart(), v);
                const QPointF p2 = s.absolutePoint(bucket.rangeStart() + bucket.rangeLength(), 0);
                // Each bucket keeps 5 free on either side and its series share the rest. A bucket
                // 60 wide with 2 series gives w = 25: the bars run from 5 to 30 and from 30 to 55.
                const double w = ((p2.x() - p1.x()) - 10) / s.subValuesMaxCount;
                auto bar = addTo<GraphicsFramedBox>(layer);
                bar->setPropertyValue(u"origin"_s, QPointF(p1.x() + 5 + series * w, p1.y()));
                bar->setPropertyValue(u"size"_s, QSizeF(w, p2.y() - p1.y()));
                bar->setPropertyValue(u"fillColor"_s, colour);
                bar->setPropertyValue(u"borderWidth"_s, 0.5);
                bar->setPropertyValue(u"showReflection"_s, false);
                bar->setPropertyValue(u"blendColor"_s, QColor(Qt::black));
            } else if (diagramType == 1 && previous) {
                // Lines join the middles of neighbouring buckets, so the first bucket only serves
                // as a starting point. Unlike bars, zero values count here and pull the line down
                // to the axis.
                const QPointF from = s.absolutePoint(previous->rangeStart() + previous->rangeLength() * 0.5f,
                                                     previous->valueAtSubValue(series));
                const QPointF to = s.absolutePoint(bucket.rangeStart() + bucket.rangeLength() * 0.5f, v);
                auto line = addLine(layer, from, QSizeF(to.x() - from.x(), to.y() - from.y()));
                line->setPropertyValue(u"color"_s, colour);
                line->setPropertyValue(u"lineWidth"_s, 3);
            }
            previous = &bucket;
        }
    }
    // Series whose values are all zero would leave a bare grid, so that is removed as well.
    if (!anyValue)
        layer->removeAllObjects();
}

QLineEdit *StatisticsChartPane::addYearField(QFormLayout *form, const QString &key, const QString &titleKey)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setText(valueForKey(key).toString());
    field->setPlaceholderText(localizedString(u"_StatisticsChartPane_NoLimit"_s));
    // editingFinished also comes when the field merely loses focus; the comparison keeps an
    // untouched field from setting its value again. The text is stored as typed, and rebuild trims
    // it.
    connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
        if (field->text() != valueForKey(key).toString())
            setValueForKey(field->text(), key);
    });
    form->addRow(localizedString(titleKey), field);
    return field;
}

QWidget *StatisticsChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *form = new QFormLayout(options);

    m_statisticsTypePopUp = new QComboBox;
    m_statisticsTypePopUp->setObjectName(u"statisticsTypePopUp"_s);
    for (const StatisticsTypes::Type &type : StatisticsTypes::offeredTypes())
        m_statisticsTypePopUp->addItem(localizedString(type.titleKey), type.type);
    // Chosen before the signal is connected, so building the view writes nothing back. A type that
    // is not offered gives -1 and leaves the popup without a selection.
    m_statisticsTypePopUp->setCurrentIndex(m_statisticsTypePopUp->findData(valueForKey(typeKey).toInt()));
    connect(m_statisticsTypePopUp, &QComboBox::currentIndexChanged, this,
            [this] { setValueForKey(m_statisticsTypePopUp->currentData().toInt(), typeKey); });
    form->addRow(localizedString(u"_StatisticsChartPane_TypeLabel"_s), m_statisticsTypePopUp);

    m_diagramTypePopUp = new QComboBox;
    m_diagramTypePopUp->setObjectName(diagramTypeKey);
    m_diagramTypePopUp->addItem(localizedString(u"_StatisticsChartPane_Bars"_s), 0);
    m_diagramTypePopUp->addItem(localizedString(u"_StatisticsChartPane_Lines"_s), 1);
    m_diagramTypePopUp->setCurrentIndex(valueForKey(diagramTypeKey).toInt() == 0 ? 0 : 1);
    connect(m_diagramTypePopUp, &QComboBox::currentIndexChanged, this,
            [this] { setValueForKey(m_diagramTypePopUp->currentData().toInt(), diagramTypeKey); });
    form->addRow(localizedString(u"_StatisticsChartPane_DiagramTypeLabel"_s), m_diagramTypePopUp);

    m_precisionSlider = new QSlider(Qt::Horizontal);
    m_precisionSlider->setObjectName(precisionKey);
    m_precisionSlider->setRange(0, precisionSteps);
    // Rounded to the nearest step: a stored 0.33 is 6.6 steps and shows as 7. The stored value
    // stays 0.33 until the slider moves; step 7 then stores 0.35.
    m_precisionSlider->setValue(
        int(std::lround(std::clamp(valueForKey(precisionKey).toDouble(), 0.0, 1.0) * precisionSteps)));
    connect(m_precisionSlider, &QSlider::valueChanged, this,
            [this](int value) { setValueForKey(double(value) / precisionSteps, precisionKey); });
    form->addRow(localizedString(u"_StatisticsChartPane_PrecisionLabel"_s), m_precisionSlider);

    m_fromYearField = addYearField(form, fromYearKey, u"_StatisticsChartPane_FromYearLabel"_s);
    m_toYearField = addYearField(form, toYearKey, u"_StatisticsChartPane_ToYearLabel"_s);
    return options;
}
