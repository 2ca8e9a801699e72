/*
 * Ties a connection line to its chart pane through a QPointer, which turns null when the pane is
 * destroyed, so the theme step is then skipped.
 */
#include "charts/views/ChartLine.h"

#include "charts/views/BaseChartFunctionPaneController.h"

using namespace Qt::StringLiterals;

ChartLine::ChartLine(BaseChartFunctionPaneController *hostPane) : m_hostPane(hostPane) {}

BaseChartFunctionPaneController *ChartLine::hostPane() const
{
    return m_hostPane;
}

void ChartLine::setHostPane(BaseChartFunctionPaneController *pane)
{
    m_hostPane = pane;
}

void ChartLine::setPropertiesAccordingToTheme()
{
    // Other theme values leave the shadow property as it stands.
    if (m_hostPane && m_hostPane->valueForKey(u"theme"_s).toInt() == 2)
        setPropertyValue(u"shadow"_s, false);
}

QStringList ChartLine::archiveClasses() const
{
    QStringList classes = GraphicsConnectionLine::archiveClasses();
    classes.prepend(u"ChartLine"_s);
    return classes;
}
