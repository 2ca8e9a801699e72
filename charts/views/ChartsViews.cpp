/*
 * Ties class names to the chart panes and chart drawables, so that both can be created from a
 * string, and builds the chart editor window. Panes go into FunctionPaneRegistry and drawables
 * into DrawableRegistry. Registration has to run before a pane is opened by name or a chart
 * archive is read. A new pane or drawable type needs its line here as well as its class.
 */
#include "charts/views/ChartsViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "charts/views/AncestorChartChildrenBox.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/AncestorChartPersonBox.h"
#include "charts/views/ChartLine.h"
#include "charts/views/DescendantChartBox.h"
#include "charts/views/DescendantChartPane.h"
#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartBubble.h"
#include "charts/views/FamilyChartConnectionHub.h"
#include "charts/views/FamilyChartMarriageConnectionLine.h"
#include "charts/views/FamilyChartPane.h"
#include "charts/views/FanChartPane.h"
#include "charts/views/FanChartPaneBox.h"
#include "charts/views/GenogramChartBox.h"
#include "charts/views/GenogramChartConnection.h"
#include "charts/views/GenogramChartPane.h"
#include "charts/views/SavedChartsPane.h"
#include "charts/views/StatisticsChartPane.h"
#include "charts/views/ThemedPrintingChartPane.h"
#include "charts/views/TimeLineChartObject.h"
#include "charts/views/TimeLineChartPane.h"
#include "charts/views/TimeLineTopTimeBarView.h"
#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/Drawplane.h"

using namespace Qt::StringLiterals;

namespace ChartsViews {

void registerSubsystem()
{
    // The strings are what callers use to open a pane: the boxes' commands pass "FanChartPane" or
    // "FamilyChartPane" as plain text, so a name changed here has to change there too, and the
    // compiler will not notice a mismatch.
    FunctionPaneRegistry::registerClass<AncestorChartPane>(u"AncestorChartPane"_s);
    FunctionPaneRegistry::registerClass<DescendantChartPane>(u"DescendantChartPane"_s);
    FunctionPaneRegistry::registerClass<GenogramChartPane>(u"GenogramChartPane"_s);
    FunctionPaneRegistry::registerClass<FanChartPane>(u"FanChartPane"_s);
    FunctionPaneRegistry::registerClass<SavedChartsPane>(u"SavedChartsPane"_s);
    FunctionPaneRegistry::registerClass<FamilyChartPane>(u"FamilyChartPane"_s);
    FunctionPaneRegistry::registerClass<TimeLineChartPane>(u"TimeLineChartPane"_s);
    FunctionPaneRegistry::registerClass<StatisticsChartPane>(u"StatisticsChartPane"_s);
    FunctionPaneRegistry::registerClass<ThemedPrintingChartPane>(u"ThemedPrintingChartPane"_s);
    DrawableRegistry::registerLibraryClasses();
    // These names have to agree with the ones the classes put at the head of archiveClasses(), as
    // DescendantChartBox and FamilyChartBox do. Changing one also cuts off archives already stored
    // under the old name.
    DrawableRegistry::registerClass<ChartBox>(u"ChartBox"_s);
    DrawableRegistry::registerClass<ChartLine>(u"ChartLine"_s);
    DrawableRegistry::registerClass<AncestorChartBox>(u"AncestorChartBox"_s);
    DrawableRegistry::registerClass<AncestorChartPersonBox>(u"AncestorChartPersonBox"_s);
    DrawableRegistry::registerClass<AncestorChartChildrenBox>(u"AncestorChartChildrenBox"_s);
    DrawableRegistry::registerClass<DescendantChartBox>(u"DescendantChartBox"_s);
    DrawableRegistry::registerClass<GenogramChartBox>(u"GenogramChartBox"_s);
    DrawableRegistry::registerClass<GenogramChartConnection>(u"GenogramChartConnection"_s);
    DrawableRegistry::registerClass<FanChartPaneBox>(u"FanChartPaneBox"_s);
    DrawableRegistry::registerClass<FamilyChartBox>(u"FamilyChartBox"_s);
    DrawableRegistry::registerClass<FamilyChartBubble>(u"FamilyChartBubble"_s);
    DrawableRegistry::registerClass<FamilyChartConnectionHub>(u"FamilyChartConnectionHub"_s);
    DrawableRegistry::registerClass<FamilyChartMarriageConnectionLine>(
        u"FamilyChartMarriageConnectionLine"_s);
    DrawableRegistry::registerClass<TimeLineChartObject>(u"TimeLineChartObject"_s);
    // The events of the time line have their own registration function instead of an entry in
    // DrawableRegistry here.
    TimeLineChartObjectEvent::registerArchivedClass();
}

std::unique_ptr<QWidget> newChartEditor(PaneDocument &document, std::unique_ptr<Drawplane> layer,
                                        SavedChart *savedChart,
                                        ChartEditorWindowController::DocumentActions actions)
{
    // The layer and the actions are moved on, so the caller's layer pointer is empty afterwards.
    // The saved chart stays a plain pointer and the document is passed by address. The caller owns
    // the returned widget and has to release it from the unique_ptr when a Qt parent takes it
    // over, or it would be deleted twice.
    return std::make_unique<ChartEditorWindowController>(&document, std::move(layer), savedChart,
                                                         std::move(actions));
}

} // namespace ChartsViews
