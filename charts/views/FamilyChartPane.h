#pragma once
// The family chart of one start person ("personObject", or the representative person of
// "familyObject"): the person's relatives as boxes in rounded bubbles, each bubble a cluster of
// generation rows, full bubbles sourcing further branches out into bubbles of their own, the
// bubbles packed by the layout tree, marriage arcs, parent-child hubs and dashed bubble links.
//
// The pane owns its bubbles (the layer holds them too), its bubble connections and the layout
// tree of the last alignment. A person's box is found through a map kept while the chart is built.

#include "charts/views/BaseChartFunctionPaneController.h"

#include <QHash>

#include <memory>
#include <vector>

class FamilyChartBox;
class FamilyChartBubble;
class FamilyChartBubbleConnection;
class FamilyChartBubbleLayoutGrid;
class FamilyChartConnectionHub;
class FamilyChartMarriageConnectionLine;
class Person;

class FamilyChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    explicit FamilyChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~FamilyChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    // The person the chart starts from; nullptr for none.
    Person *startPerson() const;
    FamilyChartBox *startBox() const { return m_startBox; }

    void addBubble(const std::shared_ptr<FamilyChartBubble> &bubble);
    FamilyChartBubbleConnection *addConnection(std::unique_ptr<FamilyChartBubbleConnection> connection);
    // The box showing the person anywhere in the chart and its bubble (cleared first); none.
    FamilyChartBox *findBoxForPerson(const Person *person, FamilyChartBubble **foundInBubble = nullptr) const;
    // Called by a bubble for every box it makes.
    void registerBox(FamilyChartBox *box);
    void alignBubbles();
    void generateGraphicalBubbleConnections();
    FamilyChartBubbleLayoutGrid *layoutGrid() const { return m_layoutGrid.get(); }
    const std::vector<std::shared_ptr<FamilyChartBubble>> &bubbles() const { return m_bubbles; }
    const std::vector<std::unique_ptr<FamilyChartBubbleConnection>> &bubbleConnections() const
    {
        return m_bubbleConnections;
    }

    // The options of the current build, brought into their ranges.
    int level() const { return m_level; }
    int bubbleMaxSize() const { return m_bubbleMaxSize; }
    int followPersonsType() const { return m_followPersonsType; }
    bool markDeadPersons() const { return m_markDeadPersons; }
    // Whether another box may be made (the chart's box budget).
    bool takeBox();
    // While the bubbles are filled: their boxes are fitted and placed once all are made.
    bool placesBoxesLater() const { return m_placesBoxesLater; }
    // While the chart is built, a hub or an arc made holds its place until every box stands: each
    // box moves several times on the way.
    void holdPlaceWhileBuilding(FamilyChartConnectionHub *hub);
    void holdPlaceWhileBuilding(FamilyChartMarriageConnectionLine *arc);

protected:
    QWidget *buildOptionsView() override;

private:
    void releaseChart();
    // Lets the held hubs and arcs follow their boxes; with holdOn they are placed once and held
    // again, for another round of moves.
    void letGoOfHeldPlaces(bool holdOn = false);

    std::vector<std::shared_ptr<FamilyChartBubble>> m_bubbles;
    std::vector<std::unique_ptr<FamilyChartBubbleConnection>> m_bubbleConnections;
    std::unique_ptr<FamilyChartBubbleLayoutGrid> m_layoutGrid;
    QHash<const Person *, FamilyChartBox *> m_boxesByPerson;
    FamilyChartBox *m_startBox = nullptr;
    int m_level = 5;
    int m_bubbleMaxSize = 8;
    int m_followPersonsType = 0;
    bool m_markDeadPersons = false;
    int m_boxesLeft = 0;
    bool m_placesBoxesLater = false;
    bool m_holdsPlaces = false;
    // Held while the chart is built; the layer owns them.
    std::vector<FamilyChartConnectionHub *> m_heldHubs;
    std::vector<FamilyChartMarriageConnectionLine *> m_heldArcs;
};
