#include "gl/tree/views/VirtualTreeViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTreeChartPane_MainView.h"

namespace VirtualTreeViews {

void registerPanes()
{
    FunctionPaneRegistry::registerClass<VirtualTreeChartPane>(QStringLiteral("VirtualTreeChartPane"));
    SubViewControllerRegistry::registerClass<VirtualTreeChartPane_MainView>(
        QStringLiteral("VirtualTreeChartPane_MainView"));
}

} // namespace VirtualTreeViews
