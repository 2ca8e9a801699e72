#pragma once
// A bubble of the family chart: a rounded, translucent framed box holding a small cluster of
// related persons in generation rows. Filling it from a start person adds the relatives the pane's
// options follow; once it holds "bubbleMaxSize" boxes, a relative who would open a further branch
// (split-worthy) starts a bubble of its own, linked by a bubble connection. Moving the bubble
// carries its boxes. The layout tree of the chart places it (FamilyChartLayoutBubble).
//
// The bubble holds its boxes (the layer holds them too); its connections belong to the pane, the
// pane and the leaf of the layout tree are not owned. A bubble read back from a saved chart has
// no boxes and moves alone.

#include "charts/FamilyChartBoxPlacement.h"
#include "charts/FamilyChartBubbleLayoutGrid.h"
#include "drawing/objects/GraphicsFramedBox.h"

#include <QPointer>

#include <memory>
#include <vector>

class Family;
class FamilyChartBox;
class FamilyChartBubbleConnection;
class FamilyChartPane;
class Person;

class FamilyChartBubble final : public GraphicsFramedBox, public FamilyChartLayoutBubble {
public:
    explicit FamilyChartBubble(FamilyChartPane *hostPane = nullptr);
    ~FamilyChartBubble() override;

    FamilyChartPane *hostPane() const;
    bool isFirstBubble() const { return m_isFirstBubble; }
    // Sets the fill colour of the first bubble (blue) or of any other (green).
    void setIsFirstBubble(bool first);

    // Adds the start person's box and everything it expands to, then places the boxes in their
    // rows and sizes the bubble around them; answers the start box (none when no box could be
    // made).
    FamilyChartBox *fillBubbleWithStartPerson(Person *person, int startLevel);
    // The person's box: found anywhere in the chart, made here, or made as the start of a new
    // bubble (bubble full, person split-worthy, sourcing out allowed). sourcedOut is set when the
    // box lies in another bubble, created when it was made now. None for no person or when the
    // chart has made as many boxes as it may.
    FamilyChartBox *addBoxForPerson(Person *person, FamilyChartBox *dependantBox, bool *sourcedOut,
                                    bool *created, bool canBeSourcedOut, bool isChildConnection);
    bool isSplitworthyPerson(Person *person, int proposedLevel) const;
    void addFamilyMemberBoxesForBox(FamilyChartBox *box, bool createChildBoxes);
    void addParentBoxesForBox(FamilyChartBox *box);
    void createParentsAndChildsIfNecessaryForBox(FamilyChartBox *box);
    // The dashed blue marriage arc from the first box to the second.
    void connectFirstBox(FamilyChartBox *first, FamilyChartBox *second, Family *family);
    // The last step of filling, once the boxes' heights fit their texts: the boxes sorted by row,
    // the rows measured, every box placed, the bubble sized around them.
    void placeFittedBoxes();
    void sortBoxesByRow();
    void moveAllObjectsToTopLeft();
    void autosetRequiredSize();

    void addSuperBubbleConnection(FamilyChartBubbleConnection *connection);
    void addSubBubbleConnection(FamilyChartBubbleConnection *connection);
    void removeAllSubAndSuperConnections();
    const std::vector<FamilyChartBubbleConnection *> &superBubbleConnections() const
    {
        return m_superBubbleConnections;
    }
    const std::vector<FamilyChartBubbleConnection *> &subBubbleConnections() const
    {
        return m_subBubbleConnections;
    }
    bool aligned() const { return m_aligned; }
    void setAligned(bool aligned) { m_aligned = aligned; }
    // Whether a new origin carries the boxes (on by default): off while the layer itself moves
    // every object, boxes included, by the same distance.
    void setCarriesBoxes(bool carries) { m_carriesBoxes = carries; }
    FamilyChartBox *findBoxForPerson(const Person *person) const;
    const std::vector<std::shared_ptr<FamilyChartBox>> &boxes() const { return m_boxes; }

    // Placement of the boxes in their rows.
    void measureRowHeightForBoxes();
    const FamilyChartBoxPlacement::Rows &rows() const { return m_rows; }
    int startPositionForRow(int row) const;
    // The boxes of the row (boxes sorted by row), empty for none.
    std::vector<FamilyChartBox *> boxesInRow(int row) const;
    // The boxes already placed, by x.
    static std::vector<FamilyChartBox *>
    filterArrayAndOmitUnarrangedBoxes(const std::vector<FamilyChartBox *> &boxes);
    QPointF findFreeSpotForBox(FamilyChartBox *box, int row, double nearX) const;

    // The layout tree: this bubble's leaf split for each bubble sourced out of it, depth first.
    void alignSuperBubbles();
    int findBestEdgeForConnection(const FamilyChartBubbleConnection &connection) const;
    static int findBestEdgeForBox(const FamilyChartBox &box, const FamilyChartBubble &bubble);

    // FamilyChartLayoutBubble
    QSizeF layoutSize() const override { return size(); }
    void setLayoutOrigin(const QPointF &origin) override;
    FamilyChartBubbleLayoutGridLeafNode *layoutGridLeafNode() const override { return m_layoutGridLeafNode; }
    void setLayoutGridLeafNode(FamilyChartBubbleLayoutGridLeafNode *leaf) override
    {
        m_layoutGridLeafNode = leaf;
    }

    // A bubble of many relatives may be larger than an ordinary box; it reads back as drawn.
    QSizeF maximumFrameSize() const override { return {1000000, 1000000}; }
    // A new origin moves every box of the bubble by the same distance first.
    void setValueForKeyPath(const QVariant &value, const QString &keyPath) override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;

private:
    QPointer<FamilyChartPane> m_hostPane;
    std::vector<std::shared_ptr<FamilyChartBox>> m_boxes;
    std::vector<FamilyChartBubbleConnection *> m_superBubbleConnections;
    std::vector<FamilyChartBubbleConnection *> m_subBubbleConnections;
    FamilyChartBoxPlacement::Rows m_rows;
    FamilyChartBubbleLayoutGridLeafNode *m_layoutGridLeafNode = nullptr;
    bool m_aligned = false;
    bool m_isFirstBubble = false;
    bool m_carriesBoxes = true;
};
