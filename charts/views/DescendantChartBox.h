#pragma once
// The boxes of the descendant chart: a couple (a person and the partner in one family) or a child
// without a family of its own, coloured by generation. Making a box makes its child boxes, one per
// family in which a child is a parent (a child married twice stands in two boxes), within the
// pane's generations and box budget.

#include "charts/views/ChartBox.h"

#include <memory>
#include <vector>

class DescendantChartPane;

class DescendantChartBox final : public ChartBox {
public:
    DescendantChartBox(DescendantChartPane *pane = nullptr, Person *person = nullptr,
                       Person *relativePerson = nullptr, Family *family = nullptr, int level = 0);

    // A box on the layer with its content (not yet fitted: the pane fits all boxes at once) and its
    // whole subtree; the box itself is not added to the layer.
    static std::shared_ptr<DescendantChartBox> make(Drawplane *layer, Person *person, Person *relativePerson,
                                                    Family *family, int level, DescendantChartPane *pane);

    const std::vector<std::shared_ptr<DescendantChartBox>> &subObjects() const { return m_subObjects; }
    int level() const { return m_level; }
    Person *personObject() const { return m_person; }
    Person *relativePersonObject() const { return m_relativePerson; }
    Family *familyObject() const { return m_family; }

    void generateContent() override;
    void generateSubObjects();
    void createBoxWithFamily(Family *family, Person *person);

    QPointF connectionPointFromPoint(const QPointF &point) const override;
    bool canShowChartBoxOptions() const override { return true; }
    void generateWidget(ChartBoxOptionsWidget &widget) override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;

private:
    DescendantChartPane *descendantPane() const;

    std::vector<std::shared_ptr<DescendantChartBox>> m_subObjects;
    Person *m_person = nullptr;
    Person *m_relativePerson = nullptr;
    Family *m_family = nullptr;
    int m_level = 0;
};
