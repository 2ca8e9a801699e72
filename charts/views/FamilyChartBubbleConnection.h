#pragma once
// The record of a person sourced out of one bubble into a bubble of its own: it steers the bubble
// layout and, once the chart is laid out, becomes a dashed chart line between the two boxes
// (wide-dashed for a child). Nothing here is owned: the pane owns the connection, the layer the
// bubbles and boxes.

class FamilyChartBox;
class FamilyChartBubble;

class FamilyChartBubbleConnection final {
public:
    // Registers itself with both bubbles.
    FamilyChartBubbleConnection(FamilyChartBubble *sourceBubble, FamilyChartBubble *destinationBubble,
                                FamilyChartBox *sourceBox, FamilyChartBox *destinationBox);

    FamilyChartBubble *sourceBubble() const { return m_sourceBubble; }
    FamilyChartBubble *destinationBubble() const { return m_destinationBubble; }
    FamilyChartBox *sourceBox() const { return m_sourceBox; }
    FamilyChartBox *destinationBox() const { return m_destinationBox; }
    bool isChildConnection() const { return m_isChildConnection; }
    void setIsChildConnection(bool child) { m_isChildConnection = child; }

    void generateGraphicalBubbleConnections();

private:
    FamilyChartBubble *m_sourceBubble;
    FamilyChartBubble *m_destinationBubble;
    FamilyChartBox *m_sourceBox;
    FamilyChartBox *m_destinationBox;
    bool m_isChildConnection = false;
};
