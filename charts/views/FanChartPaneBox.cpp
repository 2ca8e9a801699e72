/*
 * Lays out and draws the fan as a tree of segments, each described by two radii and two angles
 * about a shared centre. Generation runs outward: a segment splits its own angular range among the
 * parents or children of its person, sets their geometry and has each of them do the same.
 * Drawing, hit testing and bounds then read that geometry back from the properties and don't need
 * the pane. Drawing happens about (0, 0), so the painter must already stand at the segment's
 * origin, while bounds and hit testing apply the origin themselves.
 */
#include "charts/views/FanChartPaneBox.h"

#include "charts/views/FanChartPane.h"
#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/DrawingShadow.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/InspectorEntry.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

QFont textFont(bool bold)
{
    QFont font;
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

// The points of an arc about (0, 0), from one angle to the other in steps of at most two degrees.
void appendArc(QPainterPath &path, double radius, double from, double to, bool moveFirst)
{
    // The absolute difference lets an arc run either way, which shape() uses for the inner edge.
    // Ninety degrees give 45 steps and 46 points. The minimum of two keeps the division below
    // valid for an arc of no width.
    const int steps = std::max(2, int(std::ceil(std::abs(to - from) / 2.0)));
    for (int i = 0; i <= steps; ++i) {
        const double angle = from + (to - from) * i / steps;
        const QPointF point = FanChartPaneBox::pointFromCenterWithAngle(angle, radius);
        // Without moveFirst the first point is joined to the path's current point by a straight
        // line, which forms the segment's radial side.
        if (i == 0 && moveFirst)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
}

} // namespace

FanChartPaneBox::FanChartPaneBox(FanChartPane *pane, Person *person, int level)
    : m_pane(pane), m_person(person), m_level(level)
{
}

// Puts the name on the first line and the birth date on the second; drawText() relies on that
// order to set the name in bold. With no name, the date moves up to the first line. Without a
// person the standard placeholder text stays.
std::shared_ptr<FanChartPaneBox> FanChartPaneBox::make(FanChartPane *pane, Person *person, int level)
{
    auto box =
        GraphicsBaseObject::create<FanChartPaneBox>(pane ? pane->drawplane() : nullptr, pane, person, level);
    if (person) {
        const QString name = person->fullNameWithKekule();
        const std::optional<QString> birth = person->birthDate();
        QString text = name;
        if (birth && !birth->isEmpty())
            text = name.isEmpty() ? *birth : name + u"\n"_s + *birth;
        box->setPropertyValue(u"text"_s, text);
    }
    return box;
}

QStringList FanChartPaneBox::archiveClasses() const
{
    QStringList classes = GraphicsBaseObject::archiveClasses();
    classes.prepend(u"FanChartPaneBox"_s);
    return classes;
}

// Takes its start values from the pane's style and the level, or uses fixed ones when there is no
// pane. make() and generate() overwrite the text and geometry afterwards.
void FanChartPaneBox::addStandardProperties()
{
    GraphicsBaseObject::addStandardProperties();
    const int style = m_pane ? m_pane->style() : 0;
    m_properties.insert(u"origin"_s, QPointF(0, 0));
    // Whole numbers to start with, but stored as numbers with fractions: the rings' angles and
    // radii are fractional, and a saved chart must read them back as they were.
    m_properties.insert(u"innerRadius"_s, 0.0);
    m_properties.insert(u"outerRadius"_s, std::trunc(m_pane ? m_pane->itemHeight() : 100));
    m_properties.insert(u"startAngle"_s, 180.0);
    m_properties.insert(u"endAngle"_s, 360.0);
    m_properties.insert(u"text"_s, drawplaneString(u"_NewText"_s));
    // In style 0 the colour follows the level and there is no border. The other style uses white,
    // which innerDraw() treats as no fill, and a border of 3.
    m_properties.insert(u"fillColor"_s, style == 0 ? ColorAdditions::colorForHierarchicalLevel(m_level + 1)
                                                   : QColor(Qt::white));
    m_properties.insert(u"borderColor"_s, QColor(Qt::black));
    m_properties.insert(u"borderWidth"_s, style == 0 ? 0.0 : 3.0);

    m_userInterfaceProperties.remove(u"rotation"_s);
    m_userInterfaceProperties.insert(u"text"_s, InspectorEntry::editor(u"TextView"_s, u"_Text"_s));
    m_userInterfaceProperties.insert(u"fillColor"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_FillColor"_s, 110));
    m_userInterfaceProperties.insert(u"borderColor"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_BorderColor"_s, 110));
    InspectorEntry width = InspectorEntry::editor(u"Slider"_s, u"_LineWidth"_s, 111);
    width.minValue = 0.001;
    width.maxValue = 10;
    width.numberOfTickMarks = 11;
    m_userInterfaceProperties.insert(u"borderWidth"_s, width);
}

// Angles are in degrees from the positive x axis and grow clockwise on screen, since y points
// down: 270 degrees at radius 100 is (0, -100), straight above the centre.
QPointF FanChartPaneBox::pointFromCenterWithAngle(double degrees, double radius)
{
    return QPointF(std::cos(radians(degrees)) * radius, std::sin(radians(degrees)) * radius);
}

// Recursion ends at the generation limit, at a person without relatives to show, or where the
// slots get too narrow. With 4 generations, levels 0 to 3 create rings, so four rings surround the
// centre. Angles and outer radius must be set before the call.
void FanChartPaneBox::generate()
{
    FanChartPane *pane = m_pane;
    if (!pane || !m_person || m_level >= pane->generations())
        return;
    const bool ancestors = pane->type() == 0;
    const QList<Family *> families =
        ancestors ? m_person->familiesWithPersonAsChild() : m_person->familiesWithPersonAsParent();
    // For ancestors, a family with at least one known parent takes two slots, so a lone parent
    // gets half of the family's share and not all of it. For descendants each child relation takes
    // one.
    int slots = 0;
    for (const Family *family : families) {
        if (ancestors)
            slots += (family->man() || family->woman()) ? 2 : 0;
        else
            slots += int(family->childRelations().size());
    }
    if (slots == 0)
        return;
    const double a0 = startAngle();
    const double span = endAngle() - a0;
    const double step = span / slots;
    // Drops the whole ring when its slots would be under the minimum: 9 children in 16 degrees
    // would need 18, so none of them is shown.
    if (span < minimumSlotDegrees * slots)
        return;
    // Each ring starts circleDistance outside this segment, and heightIncrement makes rings
    // thicker outward. With the defaults the centre ends at 100, ring 1 runs from 105 to 205, ring
    // 2 from 210 to 330 and ring 3 from 335 to 475.
    const double ri = outerRadius() + pane->circleDistance();
    const double ro = ri + pane->itemHeight();
    // The distance becomes degrees taken off both sides of a slot. The largest setting, 20, takes
    // 1 degree per side, which uses up a slot of the minimum 2 degrees.
    const double gap = pane->itemDistance() / 20;
    Drawplane *layer = hostDrawplane();
    double a = a0;
    for (const Family *family : families) {
        QList<Person *> persons;
        if (ancestors) {
            persons = family->allParentsInFamily();
        } else {
            persons = family->allChildsInFamily();
            // Children go from oldest to youngest, with undated ones last in their existing order:
            // 1950, none, 1940 becomes 1940, 1950, none. Two undated children must compare as
            // equal, or the ordering the sort requires would break.
            std::stable_sort(persons.begin(), persons.end(), [](const Person *x, const Person *y) {
                const QDateTime dx = x->birthDateAsDate();
                const QDateTime dy = y->birthDateAsDate();
                if (dx.isValid() != dy.isValid())
                    return dx.isValid();
                return dx.isValid() && dx < dy;
            });
        }
        for (Person *person : persons) {
            auto segment = make(pane, person, m_level + 1);
            segment->setPropertyValue(u"origin"_s, origin());
            segment->setPropertyValue(u"startAngle"_s, a + gap);
            // The running angle moves by the full step, so the gaps don't add up along the ring.
            a += step;
            segment->setPropertyValue(u"endAngle"_s, a - gap);
            segment->setPropertyValue(u"innerRadius"_s, ri);
            segment->setPropertyValue(u"outerRadius"_s, pane->heightIncrement() * m_level + ro);
            // Comes after the geometry is set, because the next ring is placed from this segment's
            // angles and outer radius.
            segment->generate();
            if (layer)
                layer->addGraphicsObject(segment);
        }
    }
    // The slots follow each other across the families: the second slot of a family with one
    // parent stays empty at the end of the range.
}

QRectF FanChartPaneBox::bounds() const
{
    // The segment's extreme points: both ends on both radii, and every quarter of the circle the
    // outer arc passes.
    const double ri = std::trunc(innerRadius());
    const double ro = std::trunc(outerRadius());
    const double a0 = startAngle();
    const double a1 = endAngle();
    QList<QPointF> points = {pointFromCenterWithAngle(a0, ri), pointFromCenterWithAngle(a0, ro),
                             pointFromCenterWithAngle(a1, ri), pointFromCenterWithAngle(a1, ro)};
    if (a1 > a0) {
        // From 135 to 405 this adds 180, 270 and 360. The inner arc needs no such points, as the
        // outer one reaches further at the same angle. The size limit ends the loop after eight
        // quarters if the stored angles span many turns.
        for (double quarter = std::ceil(a0 / 90) * 90; quarter <= a1 && points.size() < 12; quarter += 90)
            points << pointFromCenterWithAngle(quarter, ro);
    }
    return GraphicsUtilities::boundsOfPoints(points).translated(origin());
}

QRectF FanChartPaneBox::drawingExtent() const
{
    // Half of the border lies outside the path. The margin stays at 12 up to a border width of 6
    // and then grows, for example to 14 at width 10.
    const double reach = std::max<double>(12, numberProperty(u"borderWidth"_s) / 2 + 9);
    return cachedBounds().adjusted(-reach, -reach, reach, reach);
}

// Tests the point in polar form, first the distance from the centre and then the angle.
bool FanChartPaneBox::checkPointInObject(const QPointF &point) const
{
    const QPointF p = point - origin();
    const double distance = std::hypot(p.x(), p.y());
    if (distance < innerRadius() || distance > outerRadius())
        return false;
    const double a0 = startAngle();
    const double a1 = endAngle();
    if (a1 - a0 >= 360)
        return true;
    double angle = std::atan2(p.y(), p.x()) * 180 / pi;
    // Into the turn that starts at the segment's start angle.
    angle = a0 + std::fmod(std::fmod(angle - a0, 360.0) + 360.0, 360.0);
    return angle <= a1;
}

QPainterPath FanChartPaneBox::shape() const
{
    const double r1 = innerRadius();
    const double r2 = outerRadius();
    const double a0 = startAngle();
    const double a1 = endAngle();
    QPainterPath path;
    // Runs back along the inner arc, then forward along the outer one, and closes the second side.
    // At inner radius 0 the inner arc shrinks to the centre and gives a wedge. A full disc is
    // drawn as an ellipse, so its border has no line from centre to edge.
    if (a1 - a0 < 360 || r1 > 0) {
        appendArc(path, r1, a1, a0, true);
        appendArc(path, r2, a0, a1, false);
        path.closeSubpath();
    } else {
        path.addEllipse(QPointF(0, 0), r2, r2);
    }
    return path;
}

void FanChartPaneBox::innerDraw(QPainter &painter, bool selected)
{
    const double span = endAngle() - startAngle();
    if (span < 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    // The white layer covers the shadow inside the shape, where a white segment gets no fill of
    // its own and would let it show through.
    if (selected) {
        DrawingShadow{1.0, {2, 2}, 7}.drawForPath(painter, path, rotation());
        painter.fillPath(path, Qt::white);
    }
    const QColor fill = colorProperty(u"fillColor"_s);
    if (fill.isValid() && fill != QColor(Qt::white))
        BezierPathAdditions::fillPath(painter, path, fill,
                                      ColorAdditions::blendedColorWithFraction(fill, 0.4, QColor(Qt::black)));
    const double border = numberProperty(u"borderWidth"_s);
    if (border > 0) {
        const QColor colour = colorProperty(u"borderColor"_s);
        painter.strokePath(path, QPen(colour.isValid() ? colour : QColor(Qt::black), border));
    }
    drawText(painter);
    painter.restore();
}

// Chooses between two layouts by width: above 20 degrees the text follows the arc, otherwise it
// runs outward along the radius.
void FanChartPaneBox::drawText(QPainter &painter) const
{
    const double r1 = innerRadius();
    const double r2 = outerRadius();
    const double a0 = startAngle();
    const double a1 = endAngle();
    const double span = a1 - a0;
    const QStringList given = stringProperty(u"text"_s).split(u'\n');
    struct Line {
        QString text;
        bool bold;
    };
    std::vector<Line> lines;
    if (span > 20) {
        // In wide segments each word of the name gets its own line, so "Anna Maria Berg" with a
        // date makes three bold lines and a normal one.
        for (const QString &word : given.value(0).split(u' ', Qt::SkipEmptyParts))
            lines.push_back({word, true});
        for (qsizetype i = 1; i < given.size(); ++i)
            lines.push_back({given.at(i), false});
    } else {
        for (qsizetype i = 0; i < given.size(); ++i)
            lines.push_back({given.at(i), i == 0});
    }
    if (lines.empty())
        return;
    const QFont bold = textFont(true);
    const QFont normal = textFont(false);
    const QFontMetricsF boldMetrics(bold);
    const QFontMetricsF normalMetrics(normal);
    painter.setPen(Qt::black);
    const int n = int(lines.size());
    if (span > 20) {
        // A segment reaching the centre gets one extra share of space, which keeps the last line
        // off the cramped middle. For radius 100 and three lines the radii are 80, 60 and 40 in
        // place of 75, 50 and 25.
        const int c = r1 < 1 ? 1 : 0;
        for (int i = 0; i < n; ++i) {
            const double t = r2 - (i + 1) * (r2 - r1) / (n + c + 1);
            if (t <= 1)
                continue;
            // Degrees per pixel of text at this radius. The exact factor is about 57.3, so 70
            // spreads the letters by roughly a fifth. At radius 140 a text 100 pixels wide takes
            // 50 degrees.
            const double k = 70 / t;
            const QFontMetricsF &metrics = lines[size_t(i)].bold ? boldMetrics : normalMetrics;
            painter.setFont(lines[size_t(i)].bold ? bold : normal);
            const QString &text = lines[size_t(i)].text;
            const double mid = (a0 + a1) / 2;
            // Centres the line, but starts no closer to the edge than 10 pixels' worth of angle. A
            // text that is too long therefore begins there and loses its end, since the loop stops
            // 20 pixels' worth before the other edge.
            double angle = std::max(mid - metrics.horizontalAdvance(text) * k / 2, a0 + 10 * k);
            for (qsizetype j = 0; j < text.size() && angle < a1 - 20 * k; ++j) {
                const QString character = text.mid(j, 1);
                painter.save();
                painter.translate(pointFromCenterWithAngle(angle, t + 6));
                // Turns each letter to stand on the arc with its top outward: upright at 270
                // degrees, upside down at 90.
                painter.rotate(angle + 90);
                painter.drawText(QPointF(0, 0), character);
                painter.restore();
                angle += metrics.horizontalAdvance(character) * k;
            }
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Spreads the lines over the angle. Dividing by n + 1 leaves room on the far side, because
        // each line's box extends from its angle in that direction: two lines in 12 degrees sit at
        // 2 and 6.
        const double angle = a0 + (i + 0.5) * span / (n + 1);
        painter.save();
        painter.translate(pointFromCenterWithAngle(angle, r1));
        painter.rotate(angle);
        painter.setFont(lines[size_t(i)].bold ? bold : normal);
        // The x axis now points outward. The text starts 10 from the inner edge and ends 20 before
        // the outer one, and the width is held at zero for very thin rings.
        painter.drawText(QRectF(10, 0, std::max(0.0, r2 - r1 - 30), 15), Qt::AlignLeft | Qt::AlignVCenter,
                         lines[size_t(i)].text);
        painter.restore();
    }
}
