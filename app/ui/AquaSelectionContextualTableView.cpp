/*
 * Adds context menus and delegated keys to the list table. A menu request is first turned into a
 * viewport point, then the row there is selected if needed, and only then is the delegate asked
 * for a menu. Keys go through the delegate's callbacks in turn, and the base class sees those that
 * nobody handled.
 */
#include "app/ui/AquaSelectionContextualTableView.h"

#include "platform/controllers/ArrayController.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

QPoint contextMenuViewportPosition(const QAbstractItemView *view, const QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Keyboard)
        return event->pos();
    const QModelIndex current = view->currentIndex();
    // Without a current row the point lies outside the viewport, so no row is found there and the
    // selection stays as it is.
    return current.isValid() ? view->visualRect(current).center() : QPoint(-1, -1);
}

AquaSelectionContextualTableView::AquaSelectionContextualTableView(QWidget *parent)
    : AquaSelectionInfoTableView(parent)
{
}

AquaSelectionContextualTableView::~AquaSelectionContextualTableView() = default;

void AquaSelectionContextualTableView::setArrayControllerForContextualMenuSelection(
    ArrayController *controller)
{
    m_arrayController = controller;
}

QMenu *AquaSelectionContextualTableView::menuForEvent(const QPoint &viewportPosition)
{
    const QModelIndex index = indexAt(viewportPosition);
    // A right click on a row of the selection keeps the selection, as on every desktop.
    if (index.isValid() && selectionModel() && !selectionModel()->isRowSelected(index.row(), index.parent()))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!m_menuDelegate)
        return nullptr;
    // The controller pointer is cleared when the controller is destroyed; the delegate then gets
    // an empty list.
    return m_menuDelegate(m_arrayController ? m_arrayController->selectedObjects()
                                            : QList<ManagedObject *>());
}

void AquaSelectionContextualTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = menuForEvent(contextMenuViewportPosition(this, event)))
        menu->popup(event->globalPos());
    // Accepted even without a menu, so the request does not travel on to a parent widget.
    event->accept();
}

void AquaSelectionContextualTableView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
        m_keyboardDelegate.backspaceKeyPressed && m_keyboardDelegate.backspaceKeyPressed()) {
        event->accept();
        return;
    }
    // Also reached by Backspace and Delete when their callback is unset or returns false, and by
    // keys without text, such as arrows, which arrive as an empty string.
    if (m_keyboardDelegate.keyPressed && m_keyboardDelegate.keyPressed(event->text())) {
        event->accept();
        return;
    }
    AquaSelectionInfoTableView::keyPressEvent(event);
}
