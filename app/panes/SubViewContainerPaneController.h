#pragma once
// The pane base of panes whose content is a container of sub views (the map, the 3D tree, the family
// wizard): the container under the pane's options, scrolled as a whole, without the pop-up that
// offers further sub views.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"

class FunctionPaneContainerView;

class SubViewContainerPaneController : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    using BaseOptionsAndFontsFunctionPaneController::BaseOptionsAndFontsFunctionPaneController;

    bool outerScrollViewForPane() const override { return true; }
    bool showAvailableSubViewsPopUpButtonIfAvailable() const override { return false; }

    // The container of the sub views; nullptr before the interface is built.
    FunctionPaneContainerView *functionPaneContainerView() const;

protected:
    // The container named objectName, with the pane's options view sized to fit: the pane's
    // interface.
    QWidget *buildContainer(const QString &objectName);
    // The view the Options button shows, made once the container exists.
    virtual QWidget *buildOptionsView() = 0;
    // Lays the sub views out from the defaults now, unless the container has them already.
    void buildSubViewsIfNone();
};
