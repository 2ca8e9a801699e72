#pragma once
// What the picture region editor and the crop rectangle of the picture editing sheet share: the
// round drag handle they draw on a rectangle's corners, and the rule by which dragging a corner
// or the inside changes the rectangle.
//
// Rectangles here count from the lower-left corner with y upward (picture fractions for regions,
// picture pixels for the crop), as they are stored; the views convert to Qt's y-down coordinates.

#include <QPointF>
#include <QRectF>

class QPainter;

class MediaEditingUtilities final {
public:
    MediaEditingUtilities() = delete;

    // The corners a drag grabs: 0 lower-left, 1 lower-right, 2 upper-right, 3 upper-left; 10 moves
    // the whole rectangle.
    static constexpr int moveSector = 10;

    // One circular drag handle of 12 points centred on the point.
    static void drawHandleAtPoint(QPainter &painter, const QPointF &point);

    // The rectangle after its grabbed corner (or, moving, its origin) went to the target: the
    // edges opposite the corner stay, the rectangle keeps within (0, 0, width, height) and never
    // gets narrower or lower than the minimum. Any other sector changes nothing.
    static QRectF dragRect(const QRectF &rect, int sector, const QPointF &target, double width, double height,
                           double minimum);
};
