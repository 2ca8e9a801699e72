#include "editing/EditingPanes.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "editing/EditPersonEventPane.h"
#include "editing/EditPersonEventPane_StandardInfo.h"
#include "editing/EditPersonFactPane.h"
#include "editing/EditPersonFactPane_StandardInfo.h"
#include "editing/EditPersonPane.h"
#include "editing/EditPersonPane_AdditionalNames.h"
#include "editing/EditPersonPane_Events.h"
#include "editing/EditPersonPane_Facts.h"
#include "editing/EditPersonPane_PersonName.h"
#include "editing/PersonListPane.h"
#include "editing/SharedSubView_Coordinates.h"
#include "editing/SharedSubViews.h"

void EditingPanes::registerPanes()
{
    FunctionPaneRegistry::registerClass<PersonListPane>(QStringLiteral("PersonListPane"));
    FunctionPaneRegistry::registerClass<EditPersonPane>(QStringLiteral("EditPersonPane"));
    FunctionPaneRegistry::registerClass<EditPersonEventPane>(QStringLiteral("EditPersonEventPane"));
    FunctionPaneRegistry::registerClass<EditPersonFactPane>(QStringLiteral("EditPersonFactPane"));

    SubViewControllerRegistry::registerClass<EditPersonPane_PersonName>(QStringLiteral("EditPersonPane_PersonName"));
    SubViewControllerRegistry::registerClass<EditPersonPane_AdditionalNames>(
        QStringLiteral("EditPersonPane_AdditionalNames"));
    SubViewControllerRegistry::registerClass<EditPersonPane_Events>(QStringLiteral("EditPersonPane_Events"));
    SubViewControllerRegistry::registerClass<EditPersonPane_Facts>(QStringLiteral("EditPersonPane_Facts"));
    SubViewControllerRegistry::registerClass<EditPersonEventPane_StandardInfo>(
        QStringLiteral("EditPersonEventPane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditPersonFactPane_StandardInfo>(
        QStringLiteral("EditPersonFactPane_StandardInfo"));
    SubViewControllerRegistry::registerClass<SharedSubView_Coordinates>(QStringLiteral("SharedSubView_Coordinates"));
    SharedSubViews::registerPanes();
}
