#pragma once
// The layout node of one family of the genogram while the chart is built: the partners' row above
// its junction point ("origin"), the children's row below it. It draws nothing and leaves the layer
// when the build is done; the boxes and lines stay.

#include "charts/views/BaseChartFunctionPaneController.h"
#include "drawing/objects/GraphicsBaseObject.h"

#include <QPointer>

#include <memory>
#include <vector>

class BaseChartFunctionPaneController;
class Family;
class GenogramChartBox;
class Person;

class GenogramChartConnection final : public GraphicsBaseObject {
public:
    // Layout spacing: between a row and the junction, between boxes of a row, between stacked boxes.
    static constexpr int rowDistance = 25;
    static constexpr int boxDistance = 10;
    static constexpr int stackDistance = 25;

    GenogramChartConnection(Family *family = nullptr, int level = 1,
                            BaseChartFunctionPaneController *hostPane = nullptr);

    Family *family() const { return m_family; }
    int level() const { return m_level; }
    const std::vector<std::shared_ptr<GenogramChartBox>> &aboveBoxes() const { return m_aboveBoxes; }
    const std::vector<std::shared_ptr<GenogramChartBox>> &belowBoxes() const { return m_belowBoxes; }

    void generateBoxesAndSubConnections();
    void alignBoxesAndSubConnections();
    void generateLinesToBoxes();

    // A box for the person at the connection's level, its content made, added to the layer.
    std::shared_ptr<GenogramChartBox> generateNewBoxWithPerson(Person *person, int role);
    void addAboveBox(const std::shared_ptr<GenogramChartBox> &box);
    void addBelowBox(const std::shared_ptr<GenogramChartBox> &box);
    bool hasBelowBoxWithPerson(const Person *person) const;
    // The below boxes followed by the above boxes.
    std::vector<std::shared_ptr<GenogramChartBox>> allBoxes() const;
    GenogramChartBox *leftmostBox() const;
    GenogramChartBox *rightmostBox() const;

    int requiredWithForAboveBoxes() const;
    int requiredWithForBelowBoxes() const;
    int requiredTotalWidth() const;
    int requiredHeightBelow() const;

    void innerDraw(QPainter &painter, bool selected) override;
    QStringList archiveClasses() const override;

private:
    QPointer<BaseChartFunctionPaneController> m_hostPane;
    std::vector<std::shared_ptr<GenogramChartBox>> m_aboveBoxes;
    std::vector<std::shared_ptr<GenogramChartBox>> m_belowBoxes;
    Family *m_family = nullptr;
    int m_level = 1;
};
