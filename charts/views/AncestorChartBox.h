#pragma once
// The boxes of the ancestor chart: each knows the parent boxes made from it (father before mother,
// family by family) and its generation. Making a box makes its ancestors, within the pane's
// generations and box budget; a person already on the way down to the root is not made again (a
// loop in the data), while the same ancestor reached on two ways (pedigree collapse) is shown on
// both, as long as the budget lasts.

#include "charts/views/ChartBox.h"

#include <memory>
#include <vector>

class AncestorChartPane;
class AncestorChartPersonBox;

class AncestorChartBox : public ChartBox {
public:
    static constexpr double minimumWidth = 100, minimumHeight = 50;
    static constexpr double maximumSide = 1000;

    explicit AncestorChartBox(AncestorChartPane *pane = nullptr, int level = 0);

    const std::vector<std::shared_ptr<AncestorChartBox>> &subObjects() const { return m_subObjects; }
    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }

    virtual void generateSubObjects() {}
    // The box of the person, a generation above this one, through the family; null for no person
    // or when the chart may not grow further.
    std::shared_ptr<AncestorChartPersonBox> generateBoxForPerson(Person *person, Family *family);
    void generateBoxForManAndWoman(Person *man, Person *woman, Family *family);
    virtual void setConnectionLineParameters(ChartLine &line, AncestorChartBox &box, Family *family);

    QSizeF minimumFrameSize() const override { return {minimumWidth, minimumHeight}; }
    QSizeF maximumFrameSize() const override { return {maximumSide, maximumSide}; }
    QStringList archiveClasses() const override;

protected:
    AncestorChartPane *ancestorPane() const;

private:
    std::vector<std::shared_ptr<AncestorChartBox>> m_subObjects;
    int m_level = 0;
};
