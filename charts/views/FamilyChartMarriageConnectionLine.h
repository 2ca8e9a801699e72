#pragma once
// The marriage arc of the family chart: from the middle of the first partner's top edge to the
// middle of the second's, bowing 30 chart units above the boxes, following both as they move.

#include "drawing/objects/GraphicsConnectionLine.h"

class FamilyChartMarriageConnectionLine final : public GraphicsConnectionLine {
public:
    void calculateNewOriginAndDestination() override;
    // While held, the arc does not follow its boxes; let go, it follows them at once if they
    // moved. A chart being built moves each box several times and holds its arcs meanwhile.
    void holdPlace(bool hold);
    void drawLine(QPainter &painter) override;
    // The line's rectangle with the arc above it and the pen and shadow around it.
    QRectF drawingExtent() const override;
    QStringList archiveClasses() const override;
    // The arc in the line's coordinates (its start at (0, 0)).
    QPainterPath arcPath() const;

private:
    bool m_holdsPlace = false;
    bool m_placePending = false;
};
