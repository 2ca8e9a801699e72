#pragma once
// The 3D tree's pane and its sub views, registered by class name for the sidebar and the editors.

namespace VirtualTreeViews {

void registerPanes();

} // namespace VirtualTreeViews
