#pragma once
// The descendant chart of a family ("familyObject", or the representative family of
// "personObject"): couple boxes growing to the right, each child in one box per family of its own,
// joined to its parents' box by stepped lines.

#include "charts/views/BaseChartFunctionPaneController.h"

class ChartLine;
class DescendantChartBox;
class Family;
class Person;

class DescendantChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    explicit DescendantChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~DescendantChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    DescendantChartBox *rootBox() const { return m_rootBox.get(); }
    // The family the chart starts from; nullptr for none.
    Family *startFamily() const;

    // While a chart is built: the generations it shows, whether another box may be made, and the
    // lines made so far (sent to the back together at the end).
    int generationsCount() const { return m_generations; }
    bool takeBox();
    void noteLine(std::shared_ptr<ChartLine> line);

protected:
    QWidget *buildOptionsView() override;

private:
    void layOut();

    std::shared_ptr<DescendantChartBox> m_rootBox;
    std::vector<GraphicsObjectPtr> m_lines;
    int m_generations = 10;
    int m_boxesLeft = 0;
};
