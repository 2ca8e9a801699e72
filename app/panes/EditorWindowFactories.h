#pragma once
// The editor windows the document opens for saved charts and reports. Their classes live in the
// chart and report subsystems, above the shell: the program installs one factory for each at
// start-up, and the document asks them, so the shell names no chart or report class. Without an
// installed factory the document opens no editor. Main thread only.

#include <QString>

#include <functional>
#include <memory>

class Drawplane;
class PaneDocument;
class QWidget;
class SavedChart;
class SavedReport;

class EditorWindowFactories final {
public:
    // Makes the chart editor's window for the layer (which it takes over) and the saved chart.
    using ChartEditorFactory = std::function<std::unique_ptr<QWidget>(
        PaneDocument &document, std::unique_ptr<Drawplane> layer, SavedChart *savedChart)>;
    // Makes the report editor's window for the HTML text and the saved report.
    using ReportEditorFactory = std::function<std::unique_ptr<QWidget>(
        PaneDocument &document, const QString &html, SavedReport *savedReport)>;

    // An empty function removes the factory.
    static void setChartEditorFactory(ChartEditorFactory factory);
    static void setReportEditorFactory(ReportEditorFactory factory);
    static const ChartEditorFactory &chartEditorFactory();
    static const ReportEditorFactory &reportEditorFactory();
};
