#pragma once
// The charts' part of the program: the chart panes and the saved-charts list by their class
// names, and the chart drawables by the names chart archives store them under.

namespace ChartsViews {

// Idempotent.
void registerSubsystem();

} // namespace ChartsViews
