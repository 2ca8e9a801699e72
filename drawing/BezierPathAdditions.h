#pragma once
// Path helpers of the drawing library on QPainterPath: rounded-rectangle and label paths, the
// two-colour background gradient fill, the glyph outlines of a string, and on paths of lines and
// cubic curves their length, their first or last part up to a length, and arrow heads that follow
// their shape. Paths are returned by value and painters are only borrowed; the only process-wide
// state is the choice of gradient method (useFastNSGradientMethod).

#include <QPainterPath>

class QColor;
class QFont;
class QPainter;
class QRectF;
class QString;

// The colour function of the fallback gradient: info holds eight floats, the start colour's red,
// green, blue and alpha and then the end colour's; for the input *in = t it writes the four
// components (1 - t) * start + t * end to out.
extern "C" void GradientInterpolate(void *info, const float *in, float *out);

class BezierPathAdditions final {
public:
    BezierPathAdditions() = delete;

    // The error bound of length() and the trimming operations without one.
    static constexpr qreal defaultMaximumError = 0.1;

    // Closed path of rect with quarter-circle corners of the radius. A radius above half the
    // shorter side becomes that half, truncated to an integer; a negative radius counts as 0,
    // which gives the plain rectangle outline.
    static QPainterPath pathWithRect(const QRectF &rect, int withRoundEdges);

    // Fills the path with a vertical linear gradient, withGradientFromColor at the edge of the
    // path's bounds with the smallest y (the top with an unflipped painter) and toColor at the
    // opposite edge, each component interpolated on its own. When the painter does not draw to
    // the screen (see isDrawingToScreen) the path is filled flat with the half-way blend of the
    // two colours instead. An inactive painter draws nothing.
    static void fillPath(QPainter &painter, const QPainterPath &path, const QColor &withGradientFromColor,
                         const QColor &toColor);
    // The same; horizontal runs the gradient from the left edge (first colour) to the right.
    static void fillPath(QPainter &painter, const QPainterPath &path, const QColor &withGradientFromColor,
                         const QColor &toColor, bool horizontal);

    // -1 until the first gradient fill on the screen decides it; 1 fills with Qt's linear gradient,
    // 0 with the fallback: a clipped fill of the path's bounds whose colour stops come from
    // GradientInterpolate. Tests set 0 to reach the fallback.
    static int useFastNSGradientMethod();
    static void setUseFastNSGradientMethod(int method);

    // Fills pathWithRect(rect, radius) with the painter's brush.
    static void fillRect(QPainter &painter, const QRectF &rect, int withRoundEdges);
    // A label: the rounded rectangle of radius 5 filled white under a small drop shadow, then with
    // a vertical gradient of the colour at 60 % opacity, lighter at the top and darker below.
    static void fillLabelRect(QPainter &painter, const QRectF &rect, const QColor &withColor);

    // Angle in degrees of the line from the first point to the second, in (-180, 180]; y grows
    // downwards, so (0, 10) is 90.
    static qreal GetDegreesOfLineFromPoint(const QPointF &point, const QPointF &toPoint);

    // Length of the path's lines and cubic curves, curves measured by subdivision until the
    // control polygon is within the error bound of the chord. A bound that is not positive (or
    // not a number) counts as defaultMaximumError, and subdivision stops at a fixed depth, so
    // huge coordinates cannot hang it.
    static qreal length(const QPainterPath &path);
    static qreal lengthWithMaximumError(const QPainterPath &path, qreal maximumError);

    // The first part of the path up to the length; a path no longer than that is copied whole.
    static QPainterPath bezierPathByTrimmingToLength(const QPainterPath &path, qreal length,
                                                     qreal withMaximumError = defaultMaximumError);
    // The path without its first part up to the length; it begins with a move to the cut point.
    static QPainterPath bezierPathByTrimmingFromLength(const QPainterPath &path, qreal length,
                                                       qreal withMaximumError = defaultMaximumError);

    // The point of element 0 when that is a move, else (0, 0).
    static QPointF firstPoint(const QPainterPath &path);
    // Appends other's elements to path, leaving out other's first element when it is a move.
    static void appendBezierPathRemovingInitialMoveToPoint(QPainterPath &path, const QPainterPath &other);

    // The arrow head at the path's start: its first part up to the length turned about the first
    // point by +angle and, reversed, by -angle, joined at the tip; filling it gives a head that
    // bends with the path. ForEnd is the start head of the reversed path.
    static QPainterPath bezierPathWithArrowHeadForStartOfLength(const QPainterPath &path, qreal length,
                                                                qreal angle);
    static QPainterPath bezierPathWithArrowHeadForEndOfLength(const QPainterPath &path, qreal length,
                                                              qreal angle);

    // False when the painter records a document rather than pixels: its device is a paged device
    // (a printer or a PDF writer), or its engine writes PDF, SVG or a QPicture recording.
    // Images, pixmaps, widgets and OpenGL surfaces count as the screen.
    static bool isDrawingToScreen(const QPainter &painter);

    // The glyph outlines of the string laid out on one line in the font, the first glyph's
    // baseline origin at (0, 0); with y downwards the glyphs rise into negative y, so the path
    // draws upright with an unflipped painter. An empty string gives an empty path.
    static QPainterPath bezierPathForString(const QString &string, const QFont &withFont);
};
