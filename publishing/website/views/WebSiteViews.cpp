/*
 * Makes the web site panes known to the program by name, from the settings pane through the ones
 * that publish to the ones that report success. Registration is all it does; no pane is created
 * here.
 */
#include "publishing/website/views/WebSiteViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "publishing/website/views/ARBLoginWebSitePane.h"
#include "publishing/website/views/ARBManageWebSitePane.h"
#include "publishing/website/views/ARBRegisterWebSitePane.h"
#include "publishing/website/views/ARBSuccessWebSitePane.h"
#include "publishing/website/views/ARBWebSitePane.h"
#include "publishing/website/views/BurnWebSitePane.h"
#include "publishing/website/views/DotMacSuccessWebSitePane.h"
#include "publishing/website/views/DotMacWebSitePane.h"
#include "publishing/website/views/HardDiskWebSitePane.h"
#include "publishing/website/views/WebSitePane.h"

namespace WebSiteViews {

// Each string repeats its class name by hand and the compiler does not compare the two.
// WebSitePane picks its follow-up pane by such a name, taken from an attribute, so a renamed class
// needs its string and the attributes that mention it kept in step.
void registerPanes()
{
    FunctionPaneRegistry::registerClass<WebSitePane>(QStringLiteral("WebSitePane"));
    FunctionPaneRegistry::registerClass<HardDiskWebSitePane>(QStringLiteral("HardDiskWebSitePane"));
    FunctionPaneRegistry::registerClass<BurnWebSitePane>(QStringLiteral("BurnWebSitePane"));
    FunctionPaneRegistry::registerClass<DotMacWebSitePane>(QStringLiteral("DotMacWebSitePane"));
    FunctionPaneRegistry::registerClass<DotMacSuccessWebSitePane>(QStringLiteral("DotMacSuccessWebSitePane"));
    FunctionPaneRegistry::registerClass<ARBLoginWebSitePane>(QStringLiteral("ARBLoginWebSitePane"));
    FunctionPaneRegistry::registerClass<ARBRegisterWebSitePane>(QStringLiteral("ARBRegisterWebSitePane"));
    FunctionPaneRegistry::registerClass<ARBManageWebSitePane>(QStringLiteral("ARBManageWebSitePane"));
    FunctionPaneRegistry::registerClass<ARBWebSitePane>(QStringLiteral("ARBWebSitePane"));
    FunctionPaneRegistry::registerClass<ARBSuccessWebSitePane>(QStringLiteral("ARBSuccessWebSitePane"));
}

} // namespace WebSiteViews
