#pragma once
// The list table of panes and sub views: a right click selects the row under the pointer alone
// (unless that row is part of the selection, which is kept) and shows the menu its delegate builds for the
// array controller's selected objects; Backspace and Delete, then every typed key, go to the keyboard
// delegate before the table's own handling. Delegates are optional callables; the array controller is not
// owned.

#include "app/ui/AquaSelectionInfoTableView.h"

#include <QList>
#include <QPointer>

#include <functional>

class ArrayController;
class ManagedObject;
class QAbstractItemView;
class QContextMenuEvent;
class QMenu;

// Where a context menu asked for in an item view points, in the view's viewport: a click's own
// position (the viewport hands its event on as it is), or for the menu key the current row.
QPoint contextMenuViewportPosition(const QAbstractItemView *view, const QContextMenuEvent *event);

class AquaSelectionContextualTableView : public AquaSelectionInfoTableView {
    Q_OBJECT
public:
    // The menu for the selected objects, or nullptr for none; the delegate keeps it.
    using MenuDelegate = std::function<QMenu *(const QList<ManagedObject *> &selectedObjects)>;
    struct KeyboardDelegate {
        // true when handled (typically: the selected objects were removed).
        std::function<bool()> backspaceKeyPressed;
        // The typed text; true when handled.
        std::function<bool(const QString &characters)> keyPressed;
    };

    explicit AquaSelectionContextualTableView(QWidget *parent = nullptr);
    ~AquaSelectionContextualTableView() override;

    void setContextualMenuDelegate(MenuDelegate delegate) { m_menuDelegate = std::move(delegate); }
    void setKeyboardDelegate(KeyboardDelegate delegate) { m_keyboardDelegate = std::move(delegate); }
    void setArrayControllerForContextualMenuSelection(ArrayController *controller);

    // Selects the row at the viewport point (keeping a selection that holds it) and answers the delegate's
    // menu (nullptr without a delegate or a menu).
    QMenu *menuForEvent(const QPoint &viewportPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MenuDelegate m_menuDelegate;
    KeyboardDelegate m_keyboardDelegate;
    QPointer<ArrayController> m_arrayController;
};
