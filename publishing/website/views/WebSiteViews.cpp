#include "publishing/website/views/WebSiteViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "publishing/website/views/BurnWebSitePane.h"
#include "publishing/website/views/HardDiskWebSitePane.h"
#include "publishing/website/views/WebSitePane.h"

namespace WebSiteViews {

void registerPanes()
{
    FunctionPaneRegistry::registerClass<WebSitePane>(QStringLiteral("WebSitePane"));
    FunctionPaneRegistry::registerClass<HardDiskWebSitePane>(QStringLiteral("HardDiskWebSitePane"));
    FunctionPaneRegistry::registerClass<BurnWebSitePane>(QStringLiteral("BurnWebSitePane"));
}

} // namespace WebSiteViews
