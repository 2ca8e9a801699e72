/*
 * Shows persons as whole rows and turns mouse, key and drag events into calls on an array
 * controller and on callbacks set by the owning pane. Rows are used directly as controller
 * indexes, so both must have the same order. Double clicks and Return store the clicked row before
 * they run the double action, which reads it back.
 */
#include "editing/persons/PersonListPaneTableView.h"

#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ImageHeaderView.h"
#include "editing/persons/PersonURIs.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>

#include <algorithm>

PersonListPaneTableView::PersonListPaneTableView(QWidget *parent) : QTableView(parent)
{
    // The header is replaced first, because the movable sections, highlighting and sorting set
    // below apply to the header in place at that moment.
    setHorizontalHeader(new ImageHeaderView(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false); // rows are chosen whole: Tab goes on to the next field
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
}

PersonListPaneTableView::~PersonListPaneTableView() = default;

bool PersonListPaneTableView::setKekuleNumber()
{
    ManagedObject *selected = m_personArrayController ? m_personArrayController->selectedObject() : nullptr;
    auto *person = dynamic_cast<Person *>(selected);
    // The result false, given here with a beep, keeps the pane from switching on the Kekule
    // column.
    if (!person || !m_personArrayController->context()) {
        QApplication::beep();
        return false;
    }
    KekuleNumberGenerator generator(*m_personArrayController->context());
    const bool numbered = generator.generateKekuleNumberForPerson(person).ok();
    // Runs whether or not the numbering succeeded; the outcome was read beforehand.
    m_personArrayController->context()->processPendingChanges();
    return numbered;
}

QMenu *PersonListPaneTableView::menuForEvent(const QPoint &viewportPosition)
{
    if (!m_personArrayController)
        return nullptr;
    const int row = rowAt(viewportPosition.y());
    const QList<int> selected = m_personArrayController->selectionIndexes();
    // A right click on a selected row keeps the selection, as on every desktop.
    if (row < 0)
        m_personArrayController->setSelectionIndexes({});
    else if (!selected.contains(row))
        m_personArrayController->setSelectionIndexes({row});
    // Asked only once the selection is settled, so the menu fits the click: with rows 2 and 3
    // selected, a right click on 3 keeps both, one on 5 leaves 5 alone.
    return m_menuDelegate ? m_menuDelegate(m_personArrayController->selectedObjects()) : nullptr;
}

QMimeData *PersonListPaneTableView::mimeDataForRows(const QList<int> &rows) const
{
    // startDrag takes nullptr as nothing to drag.
    if (!m_personArrayController || !m_personArrayController->context() || rows.isEmpty())
        return nullptr;
    QList<Person *> persons;
    for (const int row : rows)
        persons.append(dynamic_cast<Person *>(m_personArrayController->objectAt(row)));
    return PersonURIs::mimeDataForPersons(*m_personArrayController->context(), persons);
}

QImage PersonListPaneTableView::dragImageForRows(const QList<int> &rows) const
{
    if (!m_personArrayController || rows.isEmpty())
        return {};
    // However many rows are dragged, the icon of the first one stands for them all.
    const ManagedObject *first = m_personArrayController->objectAt(rows.front());
    const auto *person = dynamic_cast<const Person *>(first);
    return person ? person->objectIcon() : QImage();
}

void PersonListPaneTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuForEvent(contextMenuViewportPosition(this, event));
    if (!menu)
        return;
    menu->exec(event->globalPos());
    // exec returns when the menu has closed; deleteLater leaves the deletion to the event loop,
    // after the chosen action is done.
    menu->deleteLater();
}

void PersonListPaneTableView::keyPressEvent(QKeyEvent *event)
{
    // The delegate's answer decides: true uses up the key, false lets the event go on to the
    // table's own handling.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && m_backspaceDelegate &&
        m_backspaceDelegate()) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_doubleAction) {
        // A key press has no mouse position, so the current row stands in for the clicked one.
        // Without a current row it is -1, and the pane then opens nothing.
        const QModelIndex current = currentIndex();
        m_clickedRow = current.isValid() ? current.row() : -1;
        m_doubleAction();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PersonListPaneTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // rowAt gives -1 below the last row. The value has to be stored before the action runs,
    // because the action reads it.
    m_clickedRow = rowAt(event->position().toPoint().y());
    if (m_doubleAction) {
        m_doubleAction();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void PersonListPaneTableView::startDrag(Qt::DropActions)
{
    if (!m_personArrayController)
        return;
    QList<int> rows = m_personArrayController->selectionIndexes();
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(data);
    const QImage image = dragImageForRows(rows);
    if (!image.isNull())
        drag->setPixmap(QPixmap::fromImage(image));
    // Only copying is offered, so a drop elsewhere does not ask this list to give up its persons.
    drag->exec(Qt::CopyAction);
}
