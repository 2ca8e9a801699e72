/*
 * Holds two process-wide functions that make editor windows, set and read through the static
 * accessors, and gives PaneDocument's window members bodies that return nullptr or do nothing.
 */
#include "app/panes/EditorWindowFactories.h"

#include "app/panes/PaneDocument.h"

namespace {

EditorWindowFactories::ChartEditorFactory &chartFactory()
{
    // Built on the first call, so a setter run from a static initialiser elsewhere already finds a
    // constructed, empty function to assign to; a plain global would depend on initialisation
    // order.
    static EditorWindowFactories::ChartEditorFactory factory;
    return factory;
}

EditorWindowFactories::ReportEditorFactory &reportFactory()
{
    static EditorWindowFactories::ReportEditorFactory factory;
    return factory;
}

} // namespace

void EditorWindowFactories::setChartEditorFactory(ChartEditorFactory factory)
{
    chartFactory() = std::move(factory);
}

void EditorWindowFactories::setReportEditorFactory(ReportEditorFactory factory)
{
    reportFactory() = std::move(factory);
}

const EditorWindowFactories::ChartEditorFactory &EditorWindowFactories::chartEditorFactory()
{
    return chartFactory();
}

const EditorWindowFactories::ReportEditorFactory &EditorWindowFactories::reportEditorFactory()
{
    return reportFactory();
}

// A document that keeps no windows of its own opens no editors.
QWidget *PaneDocument::newChartEditorForDrawplane(std::unique_ptr<Drawplane>, SavedChart *)
{
    return nullptr;
}

QWidget *PaneDocument::newReportEditorForHTMLString(const QString &, SavedReport *)
{
    return nullptr;
}

void PaneDocument::removeWindowController(QWidget *) {}
