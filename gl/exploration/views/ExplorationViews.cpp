/*
 * Ties class names to classes in two registries, one for whole panes and one for sub views, so
 * that the sidebar and the editors' layouts can refer to them by string. All of it happens in a
 * single function.
 */
#include "gl/exploration/views/ExplorationViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "gl/exploration/views/FamilyWizardPane_ExplorationView.h"
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"
#include "gl/exploration/views/FamilyWizardPane_PersonList.h"
#include "gl/exploration/views/SharedSubView_QuickNavigation.h"

namespace ExplorationViews {

// Has to run before a name is looked up, as the classes are not entered anywhere else here.
void registerPanes()
{
    FunctionPaneRegistry::registerClass<FamilyWizardPane>(QStringLiteral("FamilyWizardPane"));
    // The string is the key, so it must stay the same as the name used in layouts even if the
    // class is renamed.
    SubViewControllerRegistry::registerClass<FamilyWizardPane_ExplorationView>(
        QStringLiteral("FamilyWizardPane_ExplorationView"));
    SubViewControllerRegistry::registerClass<FamilyWizardPane_PersonInfo>(
        QStringLiteral("FamilyWizardPane_PersonInfo"));
    SubViewControllerRegistry::registerClass<FamilyWizardPane_PersonList>(
        QStringLiteral("FamilyWizardPane_PersonList"));
    // The editors name it in their layouts; they show it once it is registered.
    SubViewControllerRegistry::registerClass<SharedSubView_QuickNavigation>(
        QStringLiteral("SharedSubView_QuickNavigation"));
}

} // namespace ExplorationViews
