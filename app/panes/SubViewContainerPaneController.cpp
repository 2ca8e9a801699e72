/*
 * Builds the container that holds a pane's sub views and fills it on request, finding it again
 * through the pane's content view.
 */
#include "app/panes/SubViewContainerPaneController.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneContainerView.h"

FunctionPaneContainerView *SubViewContainerPaneController::functionPaneContainerView() const
{
    return qobject_cast<FunctionPaneContainerView *>(contentView());
}

QWidget *SubViewContainerPaneController::buildContainer(const QString &objectName)
{
    auto *container = new FunctionPaneContainerView(this);
    container->setObjectName(objectName);
    setOptionsViewSizedToFit(buildOptionsView(), container);
    return container;
}

void SubViewContainerPaneController::buildSubViewsIfNone()
{
    // Does nothing while there is no container or when it already has sub views, so repeated calls
    // leave an existing layout alone.
    if (FunctionPaneContainerView *container = functionPaneContainerView();
        container && container->subViewControllers().isEmpty())
        container->rebuildSubViewsFromDefaults();
}
