#pragma once
// A person of the genogram: the symbol (a square for a man, a circle for a woman) filled with the
// person's picture or a gradient in the gender colour, crossed out for the dead, with the name in
// the symbol and the person's events in a panel to its right. The links to the family nodes serve
// only the build.

#include "charts/views/ChartBox.h"

#include <memory>
#include <vector>

class GenogramChartConnection;
class GenogramChartPane;
class QTextDocument;

class GenogramChartBox final : public ChartBox {
public:
    static constexpr double baseWidth = 350;
    static constexpr double height = 100;

    GenogramChartBox(BaseChartFunctionPaneController *pane = nullptr, Person *person = nullptr,
                     int level = 1);
    ~GenogramChartBox() override;

    // A box on the layer for the person (not yet added to it), its content made.
    static std::shared_ptr<GenogramChartBox> make(Drawplane *layer, Person *person, int level,
                                                  BaseChartFunctionPaneController *pane);

    Person *person() const { return m_person; }
    int level() const { return m_level; }
    GenogramChartConnection *aboveConnection() const { return m_aboveConnection.lock().get(); }
    GenogramChartConnection *belowConnection() const { return m_belowConnection.lock().get(); }
    void setAboveConnection(const std::shared_ptr<GenogramChartConnection> &connection);
    void setBelowConnection(const std::shared_ptr<GenogramChartConnection> &connection);
    const std::vector<std::shared_ptr<GenogramChartBox>> &belowBoxes() const { return m_belowBoxes; }

    void generateContent() override;
    void sizeHeightToFit() override;
    void generateAboveConnection();
    void generateBelowBoxes();
    void alignAboveConnection();
    void alignBoxesBelow();
    void generateLinesToBoxesFromConnection(GenogramChartConnection *connection);

    int requiredWidthAboveIncludingBox() const;
    int requiredWidthBelowIncludingBox() const;
    int requiredHeightBelowIncludingBox() const;

    bool canShowChartBoxOptions() const override { return true; }
    void generateWidget(ChartBoxOptionsWidget &widget) override;
    void drawBorder(QPainter &painter) override;
    void drawContent(QPainter &painter) override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;
    void propertyDidChange(const QString &key) override;

private:
    void setPersonProperties();
    // The name in the symbol and the events in the panel of a box w by h.
    void drawTexts(QPainter &painter, double w, double h) const;

    Person *m_person = nullptr;
    int m_level = 1;
    std::weak_ptr<GenogramChartConnection> m_aboveConnection;
    std::weak_ptr<GenogramChartConnection> m_belowConnection;
    std::vector<std::shared_ptr<GenogramChartBox>> m_belowBoxes;
    // The name and the event table laid out once for drawing, until they change.
    mutable std::unique_ptr<QTextDocument> m_nameText;
    mutable std::unique_ptr<QTextDocument> m_eventText;
};
