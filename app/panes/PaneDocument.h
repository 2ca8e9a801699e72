#pragma once
// What panes, the path of panes and the sidebar need of the document whose window they live in.
// The document class of the shell implements it; the pane framework sits below the shell and
// never includes it. Not owned by anyone who holds it: the document outlives its windows.

#include "drawing/views/PrintInfo.h"

#include <QString>

#include <memory>

class Drawplane;
class FunctionPaneDescription;
class ObjectContext;
class QWidget;
class SavedChart;
class SavedReport;

class PaneDocument {
public:
    virtual ~PaneDocument() = default;

    // The document's object context, which owns every record the panes show.
    virtual ObjectContext *managedObjectContext() const = 0;
    // The name the document's windows are titled with ("Untitled", the file name).
    virtual QString displayName() const = 0;
    // Shows the description's pane in a separate window of this document with a path of its own.
    virtual void newPathPaneDeferedWindowForFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &description) = 0;

    // The document's page setup; a change is announced as "PrintInfoChanged" without an object.
    virtual PrintInfo printInfo() const { return {}; }
    // Stores a new page setup (and announces it); a document without one ignores it.
    virtual void setPrintInfo(const PrintInfo &) {}

    // The chart editor for the layer and its saved chart, and the report editor for the text and
    // its saved report: windows of the document, made by the factories the program installs,
    // owned by the document from then on and shown. nullptr when there is no such editor.
    virtual QWidget *newChartEditorForDrawplane(std::unique_ptr<Drawplane> layer, SavedChart *savedChart);
    virtual QWidget *newReportEditorForHTMLString(const QString &html, SavedReport *savedReport);
    // An editor window that has closed for good: the document lets it go (later, not inside the call).
    virtual void removeWindowController(QWidget *window);
};
