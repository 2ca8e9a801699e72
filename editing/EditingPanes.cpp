#include "editing/EditingPanes.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "editing/PersonListPane.h"

void EditingPanes::registerPanes()
{
    FunctionPaneRegistry::registerClass<PersonListPane>(QStringLiteral("PersonListPane"));
}
