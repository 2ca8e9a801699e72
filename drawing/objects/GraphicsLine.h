#pragma once
// A drawable from origin to origin + destination: straight, curved or an elbow, solid or dashed,
// with optional arrow heads at either end and a drop shadow; its two end points are dragged
// with handles. It turns about its start point and has no rotate handles.

#include "drawing/objects/GraphicsBaseObject.h"

#include <QPainterPath>

#include <optional>

class GraphicsLine : public GraphicsBaseObject {
public:
    QRectF bounds() const override;
    QRectF drawingExtent() const override;
    bool checkPointInObject(const QPointF &point) const override;
    QList<QPointF> resizeHandlePositions() const override;
    void moveHandleAtIndex(int index, const QPointF &toPoint) override;
    void innerDraw(QPainter &painter, bool selected) override;
    QStringList archiveClasses() const override;

    virtual void drawLine(QPainter &painter);
    // The line's path in its own coordinates (the start at (0, 0)), before arrows trim it.
    QPainterPath linePath() const;
    QPointF destination() const { return m_destination; }

protected:
    void addStandardProperties() override;
    void propertyDidChange(const QString &key) override;

private:
    // The stroked line (trimmed for its arrows) and the arrow heads, in the line's coordinates;
    // made again after a property other than the origin changed.
    struct DrawnPaths {
        QPainterPath line;
        QPainterPath startHead;
        QPainterPath endHead;
    };
    const DrawnPaths &drawnPaths() const;

    QPointF m_destination;
    // Kept from the properties for drawingExtent(), which a group drag asks for thousands of times.
    bool m_curved = false;
    qreal m_reach = 10.5;
    mutable std::optional<DrawnPaths> m_drawnPaths;
};
