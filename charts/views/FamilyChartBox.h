#pragma once
// A person box of the family chart: the person at a relationship distance ("level") from the start
// person, in a generation row of its bubble, with its parents, children and partners of the same
// bubble as neighbours (the lists are kept symmetric) and the hubs in which it is a parent. Its
// commands open the person's other charts and editor.
//
// Nothing here owns a neighbour, the bubble or a hub: the layer owns every box and hub, so the
// neighbour lists form no ownership cycle. A box read back from a saved chart has none of them.

#include "charts/views/ChartBox.h"

#include <memory>
#include <vector>

class FamilyChartBubble;
class FamilyChartConnectionHub;
class FamilyChartPane;

class FamilyChartBox final : public ChartBox {
public:
    FamilyChartBox(FamilyChartPane *hostPane = nullptr, Person *person = nullptr, int level = 0,
                   FamilyChartBubble *hostBubble = nullptr);
    ~FamilyChartBox() override;

    // A box on the layer with its content (not yet fitted: the bubble fits its boxes together),
    // the dead mark set when the pane asks for it; not yet added to the layer.
    static std::shared_ptr<FamilyChartBox> make(Drawplane *layer, Person *person, int level,
                                                FamilyChartPane *pane, FamilyChartBubble *hostBubble);

    Person *person() const { return m_person; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }
    bool aligned() const { return m_aligned; }
    void setAligned(bool aligned) { m_aligned = aligned; }
    FamilyChartBubble *hostBubble() const { return m_hostBubble; }

    const std::vector<FamilyChartBox *> &superNodes() const { return m_superNodes; }
    const std::vector<FamilyChartBox *> &subNodes() const { return m_subNodes; }
    const std::vector<FamilyChartBox *> &sideNodes() const { return m_sideNodes; }
    // Each adds the reverse relation to the other box too; a box already listed is not added again.
    void addSuperNode(FamilyChartBox *box);
    void addSubNode(FamilyChartBox *box);
    void addSideNode(FamilyChartBox *box);
    void removeAllSubAndSuperNodes();
    void addHubAsSuperBox(FamilyChartConnectionHub *hub);
    // The hubs that still exist.
    std::vector<FamilyChartConnectionHub *> hubsAsSuperBox() const;

    // Places the box in its row if it has no place yet, then each neighbour without a place near
    // this box's former x, depth first (side nodes, then parents, then children).
    void alignSubAndSuperBoxes();

    void generateContent() override;
    bool canShowChartBoxOptions() const override { return true; }
    void generateWidget(ChartBoxOptionsWidget &widget) override;
    QStringList archiveClasses() const override;

    // The commands: the person's ancestor, family, descendant, genogram and fan charts and editor.
    void jumpToPersonsAncestorChart();
    void jumpToPersonsFamilyChart();
    void jumpToPersonsDescendantChart();
    void jumpToPersonsGenogramChart();
    void jumpToPersonsFanChart();
    void jumpToPersonsEditPane();

private:
    FamilyChartPane *familyPane() const;
    // Every box's first steps of alignSubAndSuperBoxes: the x it had, and a place if it had none.
    double prepareForAlignment();

    Person *m_person = nullptr;
    FamilyChartBubble *m_hostBubble = nullptr;
    int m_level = 0;
    int m_row = 0;
    bool m_aligned = false;
    std::vector<FamilyChartBox *> m_superNodes;
    std::vector<FamilyChartBox *> m_subNodes;
    std::vector<FamilyChartBox *> m_sideNodes;
    std::vector<std::weak_ptr<GraphicsBaseObject>> m_hubsAsSuperBox;
};
