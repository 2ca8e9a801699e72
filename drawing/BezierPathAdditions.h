#pragma once
// Path helpers of the drawing library on QPainterPath: rounded-rectangle paths, the two-colour
// background gradient fill and the glyph outlines of a string. Stateless; paths are returned by
// value and painters are only borrowed.

#include <QPainterPath>

class QColor;
class QFont;
class QPainter;
class QRectF;
class QString;

class BezierPathAdditions final {
public:
    BezierPathAdditions() = delete;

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

    // False when the painter records a document rather than pixels: its device is a paged device
    // (a printer or a PDF writer), or its engine writes PDF, SVG or a QPicture recording.
    // Images, pixmaps, widgets and OpenGL surfaces count as the screen.
    static bool isDrawingToScreen(const QPainter &painter);

    // The glyph outlines of the string laid out on one line in the font, the first glyph's
    // baseline origin at (0, 0); with y downwards the glyphs rise into negative y, so the path
    // draws upright with an unflipped painter. An empty string gives an empty path.
    static QPainterPath bezierPathForString(const QString &string, const QFont &withFont);
};
