/*
 * Enters the tree's pane class and its four sub view classes in their registries, each under its
 * class name as a string.
 */
#include "gl/tree/views/VirtualTreeViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTreeChartPane_MainView.h"
#include "gl/tree/views/VirtualTreeChartPane_Navigation.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonList.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonScope.h"

namespace VirtualTreeViews {

// Has to run before a class is looked up by name. The compiler does not compare the strings with
// the classes, so renaming a class means changing its string and every place that uses that name.
void registerPanes()
{
    FunctionPaneRegistry::registerClass<VirtualTreeChartPane>(QStringLiteral("VirtualTreeChartPane"));
    SubViewControllerRegistry::registerClass<VirtualTreeChartPane_MainView>(
        QStringLiteral("VirtualTreeChartPane_MainView"));
    SubViewControllerRegistry::registerClass<VirtualTreeChartPane_PersonList>(
        QStringLiteral("VirtualTreeChartPane_PersonList"));
    SubViewControllerRegistry::registerClass<VirtualTreeChartPane_PersonScope>(
        QStringLiteral("VirtualTreeChartPane_PersonScope"));
    SubViewControllerRegistry::registerClass<VirtualTreeChartPane_Navigation>(
        QStringLiteral("VirtualTreeChartPane_Navigation"));
}

} // namespace VirtualTreeViews
