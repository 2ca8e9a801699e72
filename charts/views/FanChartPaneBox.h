#pragma once
// One ring segment of the fan chart: a person between two radii and two angles about the fan's
// centre (its "origin"), with the name and birth date written along the arc in wide segments and
// along the radius in narrow ones. Making a segment's next ring lays out the person's parents (or
// children) inside its angular range. The geometry lives in the properties, so a segment draws
// the same without its pane (in the chart editor, in a saved chart).

#include "drawing/objects/GraphicsBaseObject.h"

#include <QPointer>

class FanChartPane;
class Person;

class FanChartPaneBox final : public GraphicsBaseObject {
public:
    // No slot of a ring may be narrower than this many degrees.
    static constexpr double minimumSlotDegrees = 2;

    FanChartPaneBox(FanChartPane *pane = nullptr, Person *person = nullptr, int level = 0);

    // A segment on the pane's layer (not yet added to it) with its text set.
    static std::shared_ptr<FanChartPaneBox> make(FanChartPane *pane, Person *person, int level);

    Person *person() const { return m_person; }
    int level() const { return m_level; }
    double innerRadius() const { return numberProperty(QStringLiteral("innerRadius")); }
    double outerRadius() const { return numberProperty(QStringLiteral("outerRadius")); }
    double startAngle() const { return numberProperty(QStringLiteral("startAngle")); }
    double endAngle() const { return numberProperty(QStringLiteral("endAngle")); }

    // Creates the next ring below this segment, within the pane's generations.
    void generate();
    static QPointF pointFromCenterWithAngle(double degrees, double radius);

    QRectF bounds() const override;
    QRectF drawingExtent() const override;
    bool checkPointInObject(const QPointF &point) const override;
    void innerDraw(QPainter &painter, bool selected) override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;

private:
    // The shape of the segment about (0, 0).
    QPainterPath shape() const;
    void drawText(QPainter &painter) const;

    QPointer<FanChartPane> m_pane;
    Person *m_person = nullptr;
    int m_level = 0;
};
