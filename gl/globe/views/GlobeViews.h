#pragma once
// The map pane and its sub views, registered by class name for the sidebar.

namespace GlobeViews {

void registerPanes();

} // namespace GlobeViews
