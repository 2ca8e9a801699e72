#pragma once
// The reports' registration with the program: the report panes, the saved-reports list and the
// report editor that the program installs as the documents' factory.

#include <QString>

#include <memory>

class PaneDocument;
class QWidget;
class SavedReport;

namespace ReportsViews {

// Before the application object exists: the web engine takes the report scheme only then.
void prepareApplication();
void registerReports();
// A new report editor window of the document for the HTML and its saved report.
std::unique_ptr<QWidget> newReportEditor(PaneDocument &document, const QString &html,
                                         SavedReport *savedReport);

} // namespace ReportsViews
