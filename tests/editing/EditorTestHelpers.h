#pragma once
// What the editor tests in the main window share: finding a pane's sub view, its buttons, and the
// floating pickers and sheets a click opened.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"

#include "app/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QToolBar>
#include <QWidget>

namespace EditorTest {

inline QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// The pane's sub view of the class name, nullptr when it is not open.
template <typename T> T *subView(BaseFunctionPaneController *pane, const char *name)
{
    auto *container = pane ? dynamic_cast<FunctionPaneContainerView *>(pane->contentView()) : nullptr;
    return container ? dynamic_cast<T *>(container->functionPaneSubViewControllerWithName(str(name)))
                     : nullptr;
}

// Brings the sub view to the front of its stack, as a click on its tab does.
inline void bringToFront(BaseFunctionPaneContainerSubViewController *subView)
{
    if (subView && subView->layoutGridLeafNode())
        subView->layoutGridLeafNode()->makeFrontmostController(subView);
}

inline FunctionPaneContainerView *containerOf(BaseFunctionPaneController *pane)
{
    return pane ? dynamic_cast<FunctionPaneContainerView *>(pane->contentView()) : nullptr;
}

// The visible top-level widget holding a child of type T named name; nullptr when none shows.
template <typename T> T *visibleTopLevelChild(const char *name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (T *found = top->findChild<T *>(str(name)))
            return found;
    }
    return nullptr;
}

// Clicks the main window's toolbar item of that object name ("AddPerson", "AddFamily").
inline void clickToolbarItem(MainWindow *window, const char *objectName)
{
    QToolBar *toolbar = window->toolbar();
    for (QAction *action : toolbar->actions()) {
        if (action->objectName() == str(objectName))
            QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    }
}

// The menu's entry of that text; nullptr when it has none.
inline QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace EditorTest
