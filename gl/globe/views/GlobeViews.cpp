/*
 * Registers the map pane in the pane registry and its two sub views in the sub view registry,
 * under the same name strings that MapChartPane.cpp uses to find the sub views.
 */
#include "gl/globe/views/GlobeViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "gl/globe/views/MapChartPane.h"
#include "gl/globe/views/MapChartPane_EventList.h"
#include "gl/globe/views/MapChartPane_MainView.h"

namespace GlobeViews {

void registerPanes()
{
    FunctionPaneRegistry::registerClass<MapChartPane>(QStringLiteral("MapChartPane"));
    SubViewControllerRegistry::registerClass<MapChartPane_MainView>(QStringLiteral("MapChartPane_MainView"));
    SubViewControllerRegistry::registerClass<MapChartPane_EventList>(
        QStringLiteral("MapChartPane_EventList"));
}

} // namespace GlobeViews
