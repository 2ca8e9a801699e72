#pragma once
// The web site's registration with the program: the settings pane and the folder pane.

namespace WebSiteViews {

void registerPanes();

} // namespace WebSiteViews
