#pragma once
// The charts' part of the program: the chart panes and the saved-charts list by their class
// names, the chart drawables by the names chart archives store them under, and the chart editor
// window the document opens for a drawing.

#include "charts/views/ChartEditorWindowController.h"

#include <memory>

class Drawplane;
class PaneDocument;
class QWidget;
class SavedChart;

namespace ChartsViews {

// Idempotent.
void registerSubsystem();

// The chart editor of the document for the layer (which it takes over) and its saved chart.
std::unique_ptr<QWidget> newChartEditor(PaneDocument &document, std::unique_ptr<Drawplane> layer,
                                        SavedChart *savedChart,
                                        ChartEditorWindowController::DocumentActions actions = {});

} // namespace ChartsViews
