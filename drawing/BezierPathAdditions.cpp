/*
 * Builds, fills, measures and cuts painter paths. Measuring and cutting share one walk:
 * forEachSegment() turns Qt's path elements into segments, segmentLength() measures them, and
 * trimmedPath() hands each drawn one to a callback together with the length before it. Curves are
 * measured by repeated halving and cut by a search on the curve parameter, so their results are
 * approximate within an error bound. The arrow heads are made from a trimmed start of the path.
 * Gradient fills depend on the kind of painter and on gradientMethod, which all callers share.
 */
#include "drawing/BezierPathAdditions.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <iterator>
#include <utility>

#include <algorithm>
#include <cmath>

namespace {

// Qt measures arc angles counter-clockwise with y upwards on screen; the corner arcs below are
// given in the mathematical sense of the path's own coordinates (0 degrees along +x, 90 along +y),
// which is the same angle negated.
void appendCornerArc(QPainterPath &path, const QPointF &centre, qreal radius, qreal fromDegrees)
{
    // arcTo() first draws a line from the current point to the arc's start, so the caller must
    // already stand there for a clean corner.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // A quarter turn towards smaller angles (clockwise in the path's coordinates).
    path.arcTo(box, -fromDegrees, 90);
}

QColor halfWayBlend(const QColor &a, const QColor &b)
{
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                            (a.blueF() + b.blueF()) / 2, (a.alphaF() + b.alphaF()) / 2);
}

// Alpha is mixed like the other components, so blending a translucent colour towards an opaque one
// also makes it more opaque.
QColor blend(const QColor &colour, const QColor &towards, qreal fraction)
{
    const QColor a = colour.toRgb();
    const QColor b = towards.toRgb();
    const auto mix = [fraction](qreal x, qreal y) { return x + (y - x) * fraction; };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

// A value set from outside stays in force for all later fills in the process; setting -1 leaves
// the choice to the next gradient fill on the screen.
int gradientMethod = -1;

// Curves are split at most this deep: 2^16 pieces are far below any useful error bound for
// coordinates a drawing can hold, and huge or hostile ones still end.
constexpr int maximumSubdivisionDepth = 16;
// Limits the search in subdivideBezierAtLength(). When t heads for 0, a float can be halved well
// over a hundred times before it stops changing, so the check for an unchanged t would end the
// loop much later.
constexpr int maximumSplitSteps = 64;

// Zero or a negative bound would drive almost every curve to the full subdivision depth, and
// comparisons with NaN are false, so such values are replaced once, before the walk begins.
qreal usableError(qreal e)
{
    return (std::isfinite(e) && e > 0) ? e : BezierPathAdditions::defaultMaximumError;
}

QPointF pointAlong(const QPointF &a, const QPointF &b, qreal fraction)
{
    return a + (b - a) * fraction;
}

qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

struct Cubic {
    QPointF p0, p1, p2, p3;
};

// De Casteljau's construction: repeated interpolation between the control points gives both halves
// exactly. They share the point mid, so the pieces join without a gap, and t = 0.5 halves the
// parameter, not necessarily the length.
std::pair<Cubic, Cubic> splitCubic(const Cubic &c, qreal t)
{
    const QPointF a = pointAlong(c.p0, c.p1, t);
    const QPointF b = pointAlong(c.p1, c.p2, t);
    const QPointF d = pointAlong(c.p2, c.p3, t);
    const QPointF ab = pointAlong(a, b, t);
    const QPointF bd = pointAlong(b, d, t);
    const QPointF mid = pointAlong(ab, bd, t);
    return {Cubic{c.p0, a, ab, mid}, Cubic{mid, bd, d, c.p3}};
}

// The true length lies between the chord and the control polygon, so their mean is off by at most
// half their difference. A curve from (0, 0) over (0, 10) and (10, 10) to (10, 0) has a chord of
// 10 and a polygon of 30; with a bound of 0.1 it is split. The bound applies to each piece and is
// not divided among the halves, so the errors of many pieces add up.
qreal lengthOfBezier(const Cubic &c, qreal e, int depth = 0)
{
    const qreal chord = distance(c.p0, c.p3);
    const qreal polygon = distance(c.p0, c.p1) + distance(c.p1, c.p2) + distance(c.p2, c.p3);
    if (polygon - chord > e && depth < maximumSubdivisionDepth) {
        const auto [left, right] = splitCubic(c, 0.5);
        return lengthOfBezier(left, e, depth + 1) + lengthOfBezier(right, e, depth + 1);
    }
    return (chord + polygon) / 2;
}

// The curve cut where its length from the start reaches `length` (to the bound e).
std::pair<Cubic, Cubic> subdivideBezierAtLength(const Cubic &c, qreal length, qreal e)
{
    // Bisection works because the length of the first piece never shrinks as t grows. For a
    // straight curve of length 100 with evenly spaced control points and a wanted length of 25, t
    // = 0.5 measures 50, then t = 0.25 measures 25 and the search ends.
    float lo = 0, hi = 1, t = 0.5f;
    std::pair<Cubic, Cubic> pieces = splitCubic(c, t);
    for (int step = 0; step < maximumSplitSteps; ++step) {
        pieces = splitCubic(c, t);
        // Measured more finely than the tolerance of the comparison below, so that measuring
        // errors weigh less in the decision.
        const qreal measured = lengthOfBezier(pieces.first, e / 2);
        if (std::fabs(length - measured) < e)
            break;
        const float previous = t;
        if (length > measured) {
            lo = t;
            t = (hi + t) / 2;
        } else {
            hi = t;
            t = (lo + t) / 2;
        }
        // No float is left between the two bounds, so further steps would repeat the same split.
        if (t == previous)
            break;
    }
    return pieces;
}

// One element of a path: a move, a line or a cubic curve, with the point it starts from.
struct Segment {
    // c1 and c2 have a meaning for Curve only; a Move uses just its end, and its start is where
    // the path stood before.
    enum Kind { Move, Line, Curve } kind = Move;
    QPointF start, c1, c2, end;
    Cubic cubic() const { return {start, c1, c2, end}; }
};

qreal segmentLength(const Segment &segment, qreal e)
{
    switch (segment.kind) {
    case Segment::Line:
        return distance(segment.start, segment.end);
    case Segment::Curve:
        return lengthOfBezier(segment.cubic(), e);
    case Segment::Move:
        break;
    }
    // A move draws nothing and so adds no length, which lets callers sum over all segments without
    // a special case.
    return 0;
}

void appendSegment(QPainterPath &path, const Segment &segment)
{
    switch (segment.kind) {
    case Segment::Move:
        path.moveTo(segment.end);
        break;
    case Segment::Line:
        path.lineTo(segment.end);
        break;
    case Segment::Curve:
        path.cubicTo(segment.c1, segment.c2, segment.end);
        break;
    }
}

// Calls visit for each element in order until it answers false. Qt keeps a closed subpath as a
// line back to its start, so closing needs no case of its own.
template <typename Visit> void forEachSegment(const QPainterPath &path, Visit visit)
{
    QPointF current;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        Segment segment;
        segment.start = current;
        if (element.isMoveTo()) {
            segment.kind = Segment::Move;
            segment.end = element;
        } else if (element.isLineTo()) {
            segment.kind = Segment::Line;
            // The line Qt stores for a closed subpath arrives here too, so it counts towards the
            // length and can be cut.
            segment.end = element;
        } else if (element.isCurveTo() && i + 2 < count) {
            // Qt stores a cubic curve as three elements in a row: the first control point, the
            // second and the end point. The test on i guards the two reads ahead, and i then skips
            // the elements already used.
            segment.kind = Segment::Curve;
            segment.c1 = element;
            segment.c2 = path.elementAt(i + 1);
            segment.end = path.elementAt(i + 2);
            i += 2;
        } else {
            continue;
        }
        current = segment.end;
        if (!visit(segment))
            return;
    }
}

} // namespace

extern "C" void GradientInterpolate(void *info, const float *in, float *out)
{
    const float *colours = static_cast<const float *>(info);
    // t is not clamped, so values outside 0 to 1 extrapolate. With t = 0.25, a component going
    // from 0 to 1 comes out as 0.25.
    const float t = *in;
    for (int i = 0; i < 4; ++i)
        out[i] = (1 - t) * colours[i] + t * colours[4 + i];
}

// The outline is built with its corner at the origin, starting on the left edge and running along
// the edge at y = h first, then moved to the rectangle's position. Each line ends where the next
// corner arc begins, and the four arcs start at 180, 90, 0 and 270 degrees in that order.
QPainterPath BezierPathAdditions::pathWithRect(const QRectF &rect, int withRoundEdges)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    int r = withRoundEdges;
    const qreal half = std::min(w, h) / 2;
    // Larger radii would make neighbouring corners overlap. For a 30 by 9 rectangle and radius 5,
    // half the shorter side is 4.5, so the radius becomes 4.
    if (r > half)
        r = static_cast<int>(std::trunc(half));
    // Also covers rectangles of negative width or height, for which the limit above gives a
    // negative radius.
    r = std::max(r, 0);

    QPainterPath path;
    path.moveTo(0, r);
    path.lineTo(0, h - r);
    if (r > 0)
        appendCornerArc(path, {qreal(r), h - r}, r, 180);
    path.lineTo(w - r, h);
    if (r > 0)
        appendCornerArc(path, {w - r, h - r}, r, 90);
    path.lineTo(w, r);
    if (r > 0)
        appendCornerArc(path, {w - r, qreal(r)}, r, 0);
    path.lineTo(r, 0);
    if (r > 0)
        appendCornerArc(path, {qreal(r), qreal(r)}, r, 270);
    path.closeSubpath();
    path.translate(rect.x(), rect.y());
    return path;
}

void BezierPathAdditions::fillPath(QPainter &painter, const QPainterPath &path,
                                   const QColor &withGradientFromColor, const QColor &toColor)
{
    fillPath(painter, path, withGradientFromColor, toColor, false);
}

void BezierPathAdditions::fillPath(QPainter &painter, const QPainterPath &path,
                                   const QColor &withGradientFromColor, const QColor &toColor,
                                   bool horizontal)
{
    // Must come first, because the test for the screen asks the painter for its device and engine.
    if (!painter.isActive())
        return;
    if (!isDrawingToScreen(painter)) {
        painter.fillPath(path, halfWayBlend(withGradientFromColor, toColor));
        return;
    }
    if (gradientMethod < 0)
        gradientMethod = 1; // Qt always has its gradient class
    const QRectF bounds = path.boundingRect();
    // The gradient line runs between two corners of the bounds along one axis only, so the colour
    // is constant across the other.
    const QPointF end = horizontal ? QPointF(bounds.x() + bounds.width(), bounds.y())
                                   : QPointF(bounds.x(), bounds.y() + bounds.height());
    QLinearGradient gradient(bounds.topLeft(), end);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    if (gradientMethod == 1) {
        gradient.setColorAt(0, withGradientFromColor);
        gradient.setColorAt(1, toColor);
        painter.fillPath(path, gradient);
        return;
    }
    // The fallback: the colour function sampled into stops, drawn over the bounds under a clip.
    float info[8];
    const QColor from = withGradientFromColor.toRgb();
    const QColor to = toColor.toRgb();
    const float components[8] = {float(from.redF()),   float(from.greenF()), float(from.blueF()),
                                 float(from.alphaF()), float(to.redF()),     float(to.greenF()),
                                 float(to.blueF()),    float(to.alphaF())};
    std::copy(std::begin(components), std::end(components), std::begin(info));
    constexpr int stops = 16;
    // The 17 stops lie at sixteenths, which a float holds exactly, so the last one falls on 1 and
    // carries the end colour unchanged.
    for (int i = 0; i <= stops; ++i) {
        const float t = float(i) / stops;
        float out[4];
        GradientInterpolate(info, &t, out);
        gradient.setColorAt(t, QColor::fromRgbF(out[0], out[1], out[2], out[3]));
    }
    // Intersecting keeps any clip the caller has set, and the restore takes the path's clip away
    // again afterwards.
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.fillRect(bounds, gradient);
    painter.restore();
}

int BezierPathAdditions::useFastNSGradientMethod()
{
    return gradientMethod;
}

// Reduces any number to the three known states: -5 becomes -1 and 7 becomes 1.
void BezierPathAdditions::setUseFastNSGradientMethod(int method)
{
    gradientMethod = method < 0 ? -1 : (method > 0 ? 1 : 0);
}

void BezierPathAdditions::fillRect(QPainter &painter, const QRectF &rect, int withRoundEdges)
{
    painter.fillPath(pathWithRect(rect, withRoundEdges), painter.brush());
}

void BezierPathAdditions::fillLabelRect(QPainter &painter, const QRectF &rect, const QColor &withColor)
{
    QColor colour = withColor.toRgb();
    // Scales the opacity the colour already has: a colour with alpha 0.5 goes on with 0.3.
    colour.setAlphaF(colour.alphaF() * 0.6f);
    const QPainterPath path = pathWithRect(rect, 5);
    // The shadow: black at 40 %, 2 to the right and 2 down, with a blur of 1 suggested by a
    // wider, fainter ring.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.translate(2, 2);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.3));
    painter.strokePath(path, QPen(QColor::fromRgbF(0, 0, 0, 0.1), 1));
    painter.restore();
    // The gradient is translucent, so without this white layer the shadow and whatever lies
    // beneath would show through the label.
    painter.fillPath(path, Qt::white);
    // The blends towards opaque white and black raise the alpha too: for an opaque colour, 0.6
    // becomes 0.6 + 0.4 * 0.3 = 0.72 at both ends.
    fillPath(painter, path, blend(colour, Qt::white, 0.3), blend(colour, Qt::black, 0.3));
}

qreal BezierPathAdditions::GetDegreesOfLineFromPoint(const QPointF &point, const QPointF &toPoint)
{
    constexpr qreal degreesPerRadian = 180.0 / 3.141592653589793;
    const qreal dx = toPoint.x() - point.x();
    const qreal dy = toPoint.y() - point.y();
    // atan() alone covers only -90 to 90 degrees, which is enough for lines running to the right:
    // (10, 10) gives 45.
    if (dx > 0)
        return std::atan(dy / std::max(dx, 1e-6)) * degreesPerRadian;
    // Lines to the left or straight up or down need half a turn added or taken off: (-10, 10)
    // gives -45 + 180 = 135 and (-10, -10) gives 45 - 180 = -135. Keeping dx at or below -1e-6
    // avoids a division by zero; two equal points give 180.
    const qreal angle = std::atan(dy / std::min(dx, -1e-6)) * degreesPerRadian;
    return dy >= 0 ? angle + 180 : angle - 180;
}

qreal BezierPathAdditions::length(const QPainterPath &path)
{
    return lengthWithMaximumError(path, defaultMaximumError);
}

qreal BezierPathAdditions::lengthWithMaximumError(const QPainterPath &path, qreal maximumError)
{
    const qreal e = usableError(maximumError);
    qreal total = 0;
    forEachSegment(path, [&](const Segment &segment) {
        total += segmentLength(segment, e);
        return true;
    });
    return total;
}

namespace {

Segment segmentOfCubic(const Cubic &c)
{
    return {Segment::Curve, c.p0, c.p1, c.p2, c.p3};
}

// The drawn segment cut at `wanted` along it (of its length s): the part before and the part after.
std::pair<Segment, Segment> splitSegmentAtLength(const Segment &segment, qreal s, qreal wanted, qreal e)
{
    if (segment.kind == Segment::Line) {
        // A line is cut by simple proportion: 4 along a line of length 10 is the fraction 0.4. A
        // line without length is cut at its start, which avoids dividing by zero.
        const QPointF cut = pointAlong(segment.start, segment.end, s > 0 ? wanted / s : 0);
        return {Segment{Segment::Line, segment.start, {}, {}, cut},
                Segment{Segment::Line, cut, {}, {}, segment.end}};
    }
    const auto [left, right] = subdivideBezierAtLength(segment.cubic(), wanted, e);
    return {segmentOfCubic(left), segmentOfCubic(right)};
}

// The walk both trimmings share: moves go into the result as they come; every drawn segment is
// offered with its length and the length of the path before it, and visit() returns false to stop.
template <typename Visit> QPainterPath trimmedPath(const QPainterPath &path, qreal maximumError, Visit visit)
{
    const qreal e = usableError(maximumError);
    QPainterPath result;
    qreal total = 0;
    forEachSegment(path, [&](const Segment &segment) {
        if (segment.kind == Segment::Move) {
            result.moveTo(segment.end);
            return true;
        }
        const qreal s = segmentLength(segment, e);
        const bool more = visit(result, segment, s, total, e);
        // Added only after the visit, so the callback sees the length before its segment, not
        // including it.
        total += s;
        return more;
    });
    return result;
}

} // namespace

QPainterPath BezierPathAdditions::bezierPathByTrimmingToLength(const QPainterPath &path, qreal length,
                                                               qreal withMaximumError)
{
    return trimmedPath(
        path, withMaximumError,
        [length](QPainterPath &result, const Segment &segment, qreal s, qreal before, qreal e) {
            // With two lines of 10 and a length of 15, the first is copied whole; the second has
            // 10 before it and is cut at 5, and the walk stops there.
            if (before + s <= length) {
                appendSegment(result, segment);
                return true;
            }
            // A negative length counts as 0, so the cut falls on the start of the first drawn
            // segment.
            const qreal wanted = std::max<qreal>(length - before, 0);
            appendSegment(result, splitSegmentAtLength(segment, s, wanted, e).first);
            return false;
        });
}

QPainterPath BezierPathAdditions::bezierPathByTrimmingFromLength(const QPainterPath &path, qreal length,
                                                                 qreal withMaximumError)
{
    return trimmedPath(
        path, withMaximumError,
        [length](QPainterPath &result, const Segment &segment, qreal s, qreal before, qreal e) {
            if (before + s <= length)
                return true; // wholly before the cut
            // Strictly greater, so a segment starting exactly at the cut goes on to the split
            // below and gets its starting move. With a negative length every segment comes through
            // here and the whole path is copied.
            if (before > length) {
                appendSegment(result, segment);
                return true;
            }
            const Segment after = splitSegmentAtLength(segment, s, length - before, e).second;
            // The segments before the cut were left out, so the result's current point is not
            // where the rest begins. If the last element is a move carried over from the walk,
            // QPainterPath replaces it with this one.
            result.moveTo(after.start);
            appendSegment(result, after);
            return true;
        });
}

QPointF BezierPathAdditions::firstPoint(const QPainterPath &path)
{
    if (path.elementCount() == 0 || !path.elementAt(0).isMoveTo())
        return {0, 0};
    return path.elementAt(0);
}

// Only a move in first place is dropped; later ones are kept, so other may have several subpaths.
// Its first segment then starts at the current point of path, which should be the point the
// dropped move led to if the shape is to stay the same.
void BezierPathAdditions::appendBezierPathRemovingInitialMoveToPoint(QPainterPath &path,
                                                                     const QPainterPath &other)
{
    bool first = true;
    forEachSegment(other, [&](const Segment &segment) {
        if (!(first && segment.kind == Segment::Move))
            appendSegment(path, segment);
        first = false;
        return true;
    });
}

QPainterPath BezierPathAdditions::bezierPathWithArrowHeadForStartOfLength(const QPainterPath &path,
                                                                          qreal length, qreal angle)
{
    const QPointF tip = firstPoint(path);
    const QPainterPath head = bezierPathByTrimmingToLength(path, length);
    const QPainterPath back = head.toReversed();
    const auto turned = [&tip](const QPainterPath &part, qreal degrees) {
        // Qt applies the last added operation first: the tip is moved to the origin, the part is
        // turned, and the tip goes back to its place.
        QTransform turn;
        turn.translate(tip.x(), tip.y());
        turn.rotate(degrees);
        turn.translate(-tip.x(), -tip.y());
        return turn.map(part);
    };
    // The reversed part ends at the tip and the forward part starts there, and the tip stays fixed
    // in both turns, so they join without a gap. For a path along +x from (0, 0), length 10 and
    // angle 30, the outline runs from (8.66, -5) over (0, 0) to (8.66, 5). It is left open; a fill
    // closes it.
    QPainterPath result = turned(back, -angle);
    appendBezierPathRemovingInitialMoveToPoint(result, turned(head, angle));
    return result;
}

QPainterPath BezierPathAdditions::bezierPathWithArrowHeadForEndOfLength(const QPainterPath &path,
                                                                        qreal length, qreal angle)
{
    return bezierPathWithArrowHeadForStartOfLength(path.toReversed(), length, angle);
}

bool BezierPathAdditions::isDrawingToScreen(const QPainter &painter)
{
    // The device is checked before the engine because a printer's engine need not be one of the
    // types listed below.
    if (dynamic_cast<const QPagedPaintDevice *>(painter.device()))
        return false;
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::SVG:
    case QPaintEngine::Picture:
    case QPaintEngine::MacPrinter:
        return false;
    default:
        return true;
    }
}

QPainterPath BezierPathAdditions::bezierPathForString(const QString &string, const QFont &withFont)
{
    QPainterPath path;
    // For an empty string this move stays the only element, and QPainterPath counts such a path as
    // empty.
    path.moveTo(0, 0);
    if (!string.isEmpty())
        path.addText(QPointF(0, 0), withFont, string);
    return path;
}
