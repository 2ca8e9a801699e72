/*
 * Catches Home and End on their way to a table and turns them into a jump to the first or last
 * row. A single filter, a direct child of the application, sees the key presses; goToEnd does the
 * move and can be called for other item views too. Its result decides whether the key is consumed.
 */
#include "app/ui/ListKeyNavigation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

void ListKeyNavigation::install()
{
    auto *application = QCoreApplication::instance();
    if (!application || application->findChild<ListKeyNavigation *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new ListKeyNavigation(application));
}

bool ListKeyNavigation::goToEnd(QAbstractItemView *view, bool last)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || model->rowCount(view->rootIndex()) == 0)
        return false;
    const QModelIndex current = view->currentIndex();
    const int row = last ? model->rowCount(view->rootIndex()) - 1 : 0;
    // With ten rows and the current cell at row 3, column 2, End goes to row 9, column 2; without
    // a current cell column 0 is used.
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = model->index(row, column, view->rootIndex());
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    // A view that allows no selection only gets a new current index.
    if (view->selectionMode() != QAbstractItemView::NoSelection) {
        flags = QItemSelectionModel::ClearAndSelect;
        if (view->selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
    }
    view->selectionModel()->setCurrentIndex(target, flags);
    view->scrollTo(target);
    return true;
}

bool ListKeyNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is ignored, so the keypad's Home and End count too; with Shift or Ctrl the
    // key keeps its usual meaning.
    if ((key->key() != Qt::Key_Home && key->key() != Qt::Key_End) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Only tables: lists and trees already go to their first and last item. While a cell is being
    // edited the keys go to its editor, not to the table.
    auto *view = qobject_cast<QTableView *>(watched);
    if (!view)
        return false;
    // For a table without rows this is false, and the key goes on to the table.
    return goToEnd(view, key->key() == Qt::Key_End);
}
