#include "app/ui/AquaSelectionContextualTableView.h"

#include "platform/controllers/ArrayController.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

AquaSelectionContextualTableView::AquaSelectionContextualTableView(QWidget *parent)
    : AquaSelectionInfoTableView(parent)
{
}

AquaSelectionContextualTableView::~AquaSelectionContextualTableView() = default;

void AquaSelectionContextualTableView::setArrayControllerForContextualMenuSelection(ArrayController *controller)
{
    m_arrayController = controller;
}

QMenu *AquaSelectionContextualTableView::menuForEvent(const QPoint &viewportPosition)
{
    const QModelIndex index = indexAt(viewportPosition);
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!m_menuDelegate)
        return nullptr;
    return m_menuDelegate(m_arrayController ? m_arrayController->selectedObjects() : QList<ManagedObject *>());
}

void AquaSelectionContextualTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // Delivered from the viewport: the position is in its coordinates.
    if (QMenu *menu = menuForEvent(event->pos()))
        menu->popup(event->globalPos());
    event->accept();
}

void AquaSelectionContextualTableView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
        m_keyboardDelegate.backspaceKeyPressed && m_keyboardDelegate.backspaceKeyPressed()) {
        event->accept();
        return;
    }
    if (m_keyboardDelegate.keyPressed && m_keyboardDelegate.keyPressed(event->text())) {
        event->accept();
        return;
    }
    AquaSelectionInfoTableView::keyPressEvent(event);
}
