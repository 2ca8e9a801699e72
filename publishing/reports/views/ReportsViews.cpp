/*
 * Passes the program's set-up calls on to the report classes and makes report editor windows on
 * request.
 */
#include "publishing/reports/views/ReportsViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "publishing/reports/views/ReportEditorWindowController.h"
#include "publishing/reports/views/ReportPanes.h"
#include "publishing/reports/views/ReportViewDataProviderProtocol.h"
#include "publishing/reports/views/SavedReportsPane.h"

namespace ReportsViews {

void prepareApplication()
{
    ReportViewDataProviderProtocol::registerReportViewProtocol();
}

void registerReports()
{
    ReportPanes::registerPanes();
    // The text is the key the pane is registered under; renaming the class does not change it.
    FunctionPaneRegistry::registerClass<SavedReportsPane>(QStringLiteral("SavedReportsPane"));
}

std::unique_ptr<QWidget> newReportEditor(PaneDocument &document, const QString &html,
                                         SavedReport *savedReport)
{
    // The caller owns the new window; the document and the saved report go in as plain pointers.
    return std::make_unique<ReportEditorWindowController>(&document, html, savedReport);
}

} // namespace ReportsViews
