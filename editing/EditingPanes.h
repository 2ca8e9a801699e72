#pragma once
// Registers the editors, lists and sub views of this folder with the pane and sub-view registries,
// so that descriptions and layouts naming them make them. Safe to call more than once.

namespace EditingPanes {

void registerPanes();

} // namespace EditingPanes
