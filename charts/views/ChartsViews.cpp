#include "charts/views/ChartsViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "charts/views/AncestorChartChildrenBox.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/AncestorChartPersonBox.h"
#include "charts/views/ChartLine.h"
#include "charts/views/SavedChartsPane.h"
#include "drawing/objects/DrawableRegistry.h"

using namespace Qt::StringLiterals;

void ChartsViews::registerSubsystem()
{
    FunctionPaneRegistry::registerClass<AncestorChartPane>(u"AncestorChartPane"_s);
    FunctionPaneRegistry::registerClass<SavedChartsPane>(u"SavedChartsPane"_s);
    DrawableRegistry::registerLibraryClasses();
    DrawableRegistry::registerClass<ChartBox>(u"ChartBox"_s);
    DrawableRegistry::registerClass<ChartLine>(u"ChartLine"_s);
    DrawableRegistry::registerClass<AncestorChartBox>(u"AncestorChartBox"_s);
    DrawableRegistry::registerClass<AncestorChartPersonBox>(u"AncestorChartPersonBox"_s);
    DrawableRegistry::registerClass<AncestorChartChildrenBox>(u"AncestorChartChildrenBox"_s);
}
