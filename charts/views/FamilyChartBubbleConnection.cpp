/*
 * Links two bubbles and, later, two of their boxes. The constructor hands this object to both
 * bubbles, as a super connection to the source and as a sub connection to the destination.
 * generateGraphicalBubbleConnections then has the source box make a line to the destination box
 * and styles it.
 */
#include "charts/views/FamilyChartBubbleConnection.h"

#include "charts/views/ChartLine.h"
#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartBubble.h"

using namespace Qt::StringLiterals;

FamilyChartBubbleConnection::FamilyChartBubbleConnection(FamilyChartBubble *sourceBubble,
                                                         FamilyChartBubble *destinationBubble,
                                                         FamilyChartBox *sourceBox,
                                                         FamilyChartBox *destinationBox)
    : m_sourceBubble(sourceBubble), m_destinationBubble(destinationBubble), m_sourceBox(sourceBox),
      m_destinationBox(destinationBox)
{
    if (m_sourceBubble)
        m_sourceBubble->addSuperBubbleConnection(this);
    if (m_destinationBubble)
        m_destinationBubble->addSubBubbleConnection(this);
}

void FamilyChartBubbleConnection::generateGraphicalBubbleConnections()
{
    // Either box may be null: the bubbles stay linked, but no line is made.
    if (!m_sourceBox || !m_destinationBox)
        return;
    const std::shared_ptr<ChartLine> line =
        m_sourceBox->connectWithBox(std::static_pointer_cast<ChartBox>(m_destinationBox->shared_from_this()));
    if (m_isChildConnection) {
        line->setPropertyValue(u"lineStyle"_s, 2);
        // Other lines keep the width connectWithBox gave them.
        line->setPropertyValue(u"lineWidth"_s, 2.0);
    } else {
        line->setPropertyValue(u"lineStyle"_s, 1);
    }
}
