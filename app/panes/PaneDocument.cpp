#include "app/panes/PaneDocument.h"

#include "drawing/objects/Drawplane.h"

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
