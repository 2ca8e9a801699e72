#pragma once
// The family wizard's pane and sub views and the editors' quick-navigation sub view, registered by
// class name for the sidebar and the editors' layouts.

namespace ExplorationViews {

void registerPanes();

} // namespace ExplorationViews
