/*
 * Draws one person's life as a bar with a name above and event marks below, and saves and restores
 * it. The shared defaults come first, then initWithDrawplane() adds the person's own colour and
 * name. Once the bar has its origin and width, generateEventObjects() turns dates into marks, and
 * addEvent() gives each a label row. The highest row in use is kept beside the marks, and
 * proposedHeight() derives the bar's height from it. Drawing reads only properties and marks, so a
 * bar restored without person or pane draws in the same way.
 */
#include "charts/views/TimeLineChartObject.h"

#include "charts/views/ChartBox.h"
#include "charts/views/TimeLineChartPane.h"
#include "drawing/BezierPathAdditions.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/DrawingShadow.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor familyEventColor = QColor::fromRgbF(0.2f, 0.8f, 0.4f, 1.0f);

} // namespace

TimeLineChartObject::TimeLineChartObject(TimeLineChartPane *pane, Person *person)
    : m_person(person), m_pane(pane)
{
    // A timeline holds tens of thousands of bars that differ only in their place, size, name and
    // colour.
    keepDefaultsShared();
}

TimeLineChartObject::~TimeLineChartObject() = default;

QStringList TimeLineChartObject::archiveClasses() const
{
    QStringList classes = GraphicsBox::archiveClasses();
    classes.prepend(u"TimeLineChartObject"_s);
    return classes;
}

void TimeLineChartObject::addStandardProperties()
{
    // The defaults shared by every bar of a pane's font scale; the person's own come with
    // initWithDrawplane().
    const double scale = m_pane ? m_pane->relativeFontScaleFactor() : 1.0;
    // When the defaults for this class and scale are already taken over, nothing is left to build,
    // not even those of the base class.
    const StandardPropertiesPart part(*this, typeid(TimeLineChartObject), scale);
    if (part.taken())
        return;
    GraphicsBox::addStandardProperties();
    // Made once, by the first bar to get here, and then used for all. It copies the base class's
    // entries, so it must follow the base call above.
    static const InspectorEntries entries = [this] {
        InspectorEntries made = m_userInterfaceProperties;
        made.insert(u"fillColor"_s, InspectorEntry::editor(u"ColorPicker"_s, u"_FillColor"_s, 50));
        InspectorEntry shadow = InspectorEntry::editor(u"CheckBox"_s, u"_Shadow"_s, 51);
        shadow.checkBoxTitle = drawplaneString(u"_EnableShadow"_s);
        made.insert(u"shadow"_s, shadow);
        return made;
    }();
    m_userInterfaceProperties = entries;
    m_properties.insert(u"fillColor"_s, ColorAdditions::manColor());
    m_properties.insert(u"shadow"_s, true);
    // The fraction is cut off: a scale of 1.5 gives 22, not 22.5.
    m_properties.insert(u"nameHeight"_s, int(15 * scale));
    m_properties.insert(u"hasFictionalDeathDate"_s, false);
}

void TimeLineChartObject::initWithDrawplane(Drawplane *layer)
{
    GraphicsBox::initWithDrawplane(layer);
    if (!m_person)
        return;
    // The shared default is already the man's colour, so only a woman's bar needs a value of its
    // own.
    if (m_person->isFemale())
        setOwnDefault(u"fillColor"_s, ColorAdditions::womanColor());
    const QFont font = m_pane ? m_pane->largerBoldFontAttributes()
                                    .value(BaseOptionsAndFontsFunctionPaneController::fontAttributeName())
                                    .value<QFont>()
                              : QFont();
    setOwnDefault(u"personFullNameString"_s, AttributedString::value(ChartBox::styledInFont(
                                                 m_person->cached_fullName().value_or(QString()), font)));
}

PropertyDictionary TimeLineChartObject::knownPropertiesWithoutDefault() const
{
    PropertyDictionary known = GraphicsBox::knownPropertiesWithoutDefault();
    // The name has no shared default, so its key is made known here with an empty value.
    known.insert(u"personFullNameString"_s, AttributedString::value(QString()));
    return known;
}

void TimeLineChartObject::propertyDidChange(const QString &key)
{
    GraphicsBox::propertyDidChange(key);
    // An empty key is treated as a change that may concern the name too. The measured name is
    // dropped and read again at the next use.
    if (key.isEmpty() || key == u"personFullNameString"_s)
        m_name.reset();
}

// Parsing rich text is costly, so the result is kept until propertyDidChange() drops it; an empty
// name is kept as well. The returned reference holds only until then.
const TimeLineChartObject::Name &TimeLineChartObject::name() const
{
    if (m_name)
        return *m_name;
    Name name;
    const QString html = richTextProperty(u"personFullNameString"_s);
    if (!html.isEmpty()) {
        QTextDocument document;
        document.setHtml(html);
        name.text = document.toPlainText();
        const QTextBlock block = document.begin();
        // The font of the first piece of text stands for the whole name; a block without text
        // gives its own character format instead.
        const QTextBlock::iterator first = block.begin();
        name.font = first.atEnd() ? block.charFormat().font() : first.fragment().charFormat().font();
        const QFontMetricsF metrics(name.font);
        name.width = metrics.horizontalAdvance(name.text);
        name.ascent = metrics.ascent();
        name.height = metrics.height();
    }
    m_name = std::move(name);
    return *m_name;
}

QRectF TimeLineChartObject::nameRect() const
{
    const Name &shown = name();
    if (shown.text.isEmpty())
        return {};
    // With the bar at x 100 and 200 wide, a name 80 wide starts at 160. A name wider than the bar
    // sticks out equally on both sides.
    return {origin() + QPointF(size().width() / 2 - shown.width / 2, 0), QSizeF(shown.width, shown.height)};
}

// ---- marks

int TimeLineChartObject::findOffsetForEvent(const TimeLineChartObjectEvent &mark) const
{
    // Tries the rows from the top. Marks added at 10, 40 and 80 get rows 0, 1 and 0: 40 is only 30
    // from 10, while 80 is 70 from 10 and its neighbour at 40 is in row 1. The search ends because
    // a finite number of marks can fill only so many rows.
    int row = 0;
    for (;;) {
        bool taken = false;
        for (const std::shared_ptr<TimeLineChartObjectEvent> &earlier : m_events) {
            // For a mark already in the list only those before it count; for one not yet added,
            // all of them do.
            if (earlier.get() == &mark)
                break;
            if (earlier->offset() == row && mark.widthPosition() - earlier->widthPosition() < 60) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return row;
        ++row;
    }
}

int TimeLineChartObject::addEvent(std::shared_ptr<TimeLineChartObjectEvent> mark)
{
    // The mark may be appended before its row is known, as the search stops when it reaches the
    // mark itself.
    m_events.push_back(mark);
    const int row = findOffsetForEvent(*mark);
    mark->setOffset(row);
    m_highestOffsetForEvent = std::max(m_highestOffsetForEvent, row);
    return row;
}

void TimeLineChartObject::generateEventObjects()
{
    // Needs the bar's final origin and width, since marks are stored relative to its left edge. It
    // appends without clearing, so a second call would add the marks again.
    TimeLineChartPane *pane = m_pane;
    if (!pane || !m_person)
        return;
    // No value means no filter, so every kind of event is marked; an empty list marks none.
    const std::optional<QStringList> enabled = pane->enabledEventKeys();
    const double x0 = origin().x();
    const double w = size().width();
    const QFont font = pane->markFont();
    const QColor fill = colorProperty(u"fillColor"_s);
    const auto place = [&](Event *event, const QString &key, const QColor &color) {
        if (enabled && !enabled->contains(key))
            return;
        const QDateTime date = event->dateAsDate();
        if (!date.isValid())
            return;
        // Cut towards zero, so a date less than one unit before the bar still lands on 0. The
        // right end is excluded: on a bar 120 wide, 119.9 becomes 119 and stays, while 120 is
        // dropped.
        const double p = std::trunc(pane->positionForDate(date) - x0);
        if (p < 0 || p >= w)
            return;
        auto mark = std::make_shared<TimeLineChartObjectEvent>(int(p), color, font);
        // Only a colour that differs from the bar's is saved; a mark read back without one takes
        // the bar's fill in drawBorder().
        mark->setArchivesColor(color != fill);
        mark->setLabel(pane->localizedEventTypeString(*event));
        addEvent(std::move(mark));
    };
    std::vector<std::pair<QDateTime, PersonEvent *>> events;
    for (ManagedObject *object : m_person->events()) {
        if (auto *event = dynamic_cast<PersonEvent *>(object))
            events.emplace_back(event->dateAsDate(), event);
    }
    // Adding marks from left to right keeps the rows few, because a mark further right blocks a
    // row at any distance. The stable sort leaves events of the same date in their given order.
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) {
        // Undated events first: they fall before the axis.
        if (a.first.isValid() != b.first.isValid())
            return !a.first.isValid();
        return a.first < b.first;
    });
    const QColor gender = m_person->isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor();
    for (const auto &[date, event] : events)
        place(event, PersonEvent::eventKeyForType(event->type()), gender);
    // These follow unsorted after the person's own marks, so one can land left of an earlier mark
    // and move down: with marks at 10 and 200 in row 0, a family event at 100 gets row 1.
    for (Family *family : m_person->familiesWithPersonAsParent()) {
        for (ManagedObject *object : family->events()) {
            if (auto *event = dynamic_cast<FamilyEvent *>(object))
                place(event, FamilyEvent::eventKeyForType(event->type()), familyEventColor);
        }
    }
}

double TimeLineChartObject::proposedHeight() const
{
    const double nameHeight = numberProperty(u"nameHeight"_s, 15);
    if (m_events.empty())
        return nameHeight + 20;
    // Ends at the bottom of the last label row: the pointers reach 25 below the name, and each row
    // takes 15. With a name height of 15 and rows 0 to 2 that is 30 + 15 + 40 = 85.
    return m_highestOffsetForEvent * 15 + nameHeight + 40;
}

// ---- drawing

QRectF TimeLineChartObject::drawingExtent() const
{
    // The shadow and labels wider than the bar.
    return GraphicsBox::drawingExtent().adjusted(-60, -2, 60, 10);
}

void TimeLineChartObject::drawBorder(QPainter &painter)
{
    const bool toScreen = BezierPathAdditions::isDrawingToScreen(painter);
    const bool shadow = boolProperty(u"shadow"_s, true);
    const double nh = numberProperty(u"nameHeight"_s, 15);
    const double w = size().width();
    QPainterPath body;
    // The wedge narrows around the middle line of the body, from 10 high at birth to 2 high at the
    // assumed end.
    if (boolProperty(u"hasFictionalDeathDate"_s)) {
        body.moveTo(0, nh);
        body.lineTo(w, nh + 4);
        body.lineTo(w, nh + 6);
        body.lineTo(0, nh + 10);
        body.closeSubpath();
    } else {
        body.addRect(QRectF(0, nh, w, 10));
    }
    // A bar whose body is less than a pixel high (a thumbnail of a large tree) is only its colour:
    // shadows, name and marks could not be seen, and drawing them for every bar would take long.
    const QTransform &transform = painter.worldTransform();
    // The length of this matrix column is the vertical scale even when the bar is rotated. At a
    // scale of 0.05 the body is half a pixel high and is drawn flat; at 0.1 it is drawn in full.
    if (std::hypot(transform.m21(), transform.m22()) * 10 < 1) {
        QColor flat = colorProperty(u"fillColor"_s);
        painter.fillPath(body, flat.isValid() ? flat : ColorAdditions::manColor());
        return;
    }
    if (shadow) {
        const DrawingShadow bodyShadow{0.5, {4, 4}, 5};
        bodyShadow.drawForPath(painter, body, rotation());
    }
    // On screen a white ground keeps the shadow from showing through a translucent fill.
    if (toScreen)
        painter.fillPath(body, Qt::white);
    QColor fill = colorProperty(u"fillColor"_s);
    if (!fill.isValid())
        fill = ColorAdditions::manColor();
    BezierPathAdditions::fillPath(painter, body, fill,
                                  ColorAdditions::blendedColorWithFraction(fill, 0.3, Qt::black));
    const Name &shown = name();
    if (!shown.text.isEmpty()) {
        painter.save();
        painter.setFont(shown.font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(w / 2 - shown.width / 2, shown.ascent), shown.text);
        painter.restore();
    }
    for (const std::shared_ptr<TimeLineChartObjectEvent> &mark : m_events) {
        // The shadow is cast by a plain rectangle of the pointer's width and height, and drawn
        // first so that the pointer covers it.
        if (shadow) {
            QPainterPath pointer;
            const double p = mark->widthPosition();
            pointer.addRect(QRectF(p - 2, nh + 3, 4, 22));
            const DrawingShadow markShadow{0.5, {2, 2}, 2};
            markShadow.drawForPath(painter, pointer, rotation());
        }
        // A mark restored without a colour takes the bar's fill here and keeps it.
        if (!mark->color().isValid())
            mark->setColor(fill);
        mark->drawAtHeight(painter, nh + 3, toScreen);
    }
}

// ---- archive

void TimeLineChartObject::encodeWithCoder(KeyedArchiver &coder) const
{
    GraphicsBox::encodeWithCoder(coder);
    QVariantList marks;
    marks.reserve(qsizetype(m_events.size()));
    for (const std::shared_ptr<TimeLineChartObjectEvent> &mark : m_events)
        marks.append(QVariant::fromValue(KeyedArchivablePtr(mark)));
    coder.encodeObject(u"events"_s, QVariant(marks));
}

Result<void> TimeLineChartObject::initWithCoder(KeyedUnarchiver &coder)
{
    if (const Result<void> base = GraphicsBox::initWithCoder(coder); !base)
        return base;
    // Starts from nothing, so that marks already on the bar don't mix with those read.
    m_events.clear();
    m_highestOffsetForEvent = 0;
    // A bar saved without this key is valid and simply has no marks.
    if (!coder.containsValue(u"events"_s))
        return success();
    const Result<QVariant> decoded = coder.decodeObject(u"events"_s);
    if (!decoded)
        return Error{decoded.error()};
    if (decoded->typeId() != QMetaType::QVariantList)
        return Error{u"the marks of a timeline bar are not a list"_s};
    for (const QVariant &entry : decoded->toList()) {
        auto mark =
            entry.metaType() == QMetaType::fromType<KeyedArchivablePtr>()
                ? std::dynamic_pointer_cast<TimeLineChartObjectEvent>(entry.value<KeyedArchivablePtr>())
                : nullptr;
        // One wrong entry fails the whole bar instead of being passed over.
        if (!mark)
            return Error{u"a timeline bar holds a mark that is not one"_s};
        // The highest row is not archived but found again from the marks, whose rows are taken as
        // stored.
        m_highestOffsetForEvent = std::max(m_highestOffsetForEvent, mark->offset());
        m_events.push_back(std::move(mark));
    }
    return success();
}
