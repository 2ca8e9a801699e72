#pragma once
// What panes, the path of panes and the sidebar need of the document whose window they live in.
// The document class of the shell implements it; the pane framework sits below the shell and
// never includes it. Not owned by anyone who holds it: the document outlives its windows.

#include <QString>

#include <memory>

class FunctionPaneDescription;
class ObjectContext;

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
};
