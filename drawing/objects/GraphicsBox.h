#pragma once
// A drawable with a size: four corner handles resize it (the opposite corner stays in place on
// screen even when the box is rotated), four edge handles rotate it, its outline offers a
// connection point for connection lines, and two slider properties edit its width and height.
// Draws nothing itself; the framed boxes and free text draw on it.

#include "drawing/objects/GraphicsBaseObject.h"

class GraphicsBox : public GraphicsBaseObject {
public:
    GraphicsBox();

    // Changes the size so that the top-left corner stays where it is on screen.
    void setRotatedSizeAndPreserveOrigin(const QSizeF &size);

    void setValueForKeyPath(const QVariant &value, const QString &keyPath) override;
    QVariant valueForKeyPath(const QString &keyPath) const override;

    // Corner i (0 top left, 1 top right, 2 bottom left, 3 bottom right) of the unrotated box in
    // layer coordinates; the opposite corner is |i - 3|.
    QPointF edgeAtIndex(int index) const;
    QPointF oppositeEdgeAtIndex(int index) const;

    void beginMoveHandleAtIndex(int index, const QPointF &withPoint) override;
    void moveHandleAtIndex(int index, const QPointF &toPoint) override;
    void endMoveHandleAtIndex(int index) override;
    QList<QPointF> resizeHandlePositions() const override;
    QList<QPointF> rotateHandlePositions() const override;
    // Turns by the degrees (the new angle kept in [0, 360)); answers the degrees.
    double rotateHandleAtIndex(int index, double byDegree) override;
    QPointF centerPoint() const override;
    QPointF connectionPointFromPoint(const QPointF &point) const override;
    bool checkPointInObject(const QPointF &point) const override;
    QRectF bounds() const override;
    QRectF drawingExtent() const override;
    void innerDraw(QPainter &painter, bool selected) override;
    QStringList archiveClasses() const override;

    // Draws nothing here.
    virtual void drawBorder(QPainter &painter);

    QSizeF size() const { return m_size; }

protected:
    void addStandardProperties() override;
    // What a box's defaults depend on beyond its class: the frame limits give the size sliders
    // their ranges (see StandardPropertiesPart).
    QVariant frameLimitsSignature() const;
    void propertyDidChange(const QString &key) override;
    QVariant clampedPropertyValue(const QString &key, const QVariant &value) const override;
    // The four corners of the unrotated box rotated about the centre.
    QList<QPointF> rotatedCorners() const;

private:
    static constexpr qreal noPoint = 3.4028234663852886e38;

    QSizeF m_size;
    QPointF m_moveAnchorPoint{noPoint, noPoint};
    QPointF m_moveTargetPoint{noPoint, noPoint};
    QPointF m_resizeAnchorDelta;
};
