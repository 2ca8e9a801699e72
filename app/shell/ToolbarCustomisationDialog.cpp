/*
 * Edits the toolbar's item list through two drag-and-drop lists and a row of buttons. A list does
 * not change itself on a drop: it decodes the payload and emits itemsDropped, and the dialog turns
 * that signal, or a button click, into place, removeRows, moveRow or restoreDefaults. The first
 * three read the identifiers back from the strip and edit them as a plain string list, and all
 * four end in store, which passes the list to MainWindow and rebuilds the strip. The strip's
 * widget items are therefore the dialog's working copy, and row numbers or item pointers taken
 * before a store no longer hold after it.
 */
#include "app/shell/ToolbarCustomisationDialog.h"

#include "app/shell/MainWindow.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QDataStream>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The identifiers that may occur several times in the strip. place skips its search for an earlier
// copy for them, so an identifier left out here can be in the toolbar once.
bool isSpacing(const QString &identifier)
{
    return identifier == MainWindow::flexibleSpaceIdentifier() ||
           identifier == MainWindow::spaceIdentifier() || identifier == MainWindow::separatorIdentifier();
}

// Spaces and the separator have no image of their own: a dashed box, a wider one, a line.
QIcon iconForIdentifier(const QString &identifier)
{
    if (!isSpacing(identifier)) {
        // Image names are built from the identifier: "Foo" would load "ToolbarFoo.png".
        // QuickAccessMenu is the one exception.
        const QString name = identifier == u"QuickAccessMenu"
                                 ? QStringLiteral("BookmarkedIcon.png")
                                 : QStringLiteral("Toolbar") + identifier + QStringLiteral(".png");
        return QIcon(QPixmap::fromImage(Images::imageNamed(name, QSize(32, 32))));
    }
    QPixmap pixmap(32, 32);
    // A new pixmap's contents are undefined, so it must be cleared before the drawing that covers
    // just part of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 110, 110), 1.5,
                        identifier == MainWindow::separatorIdentifier() ? Qt::SolidLine : Qt::DashLine));
    if (identifier == MainWindow::separatorIdentifier()) {
        painter.drawLine(QPointF(16, 4), QPointF(16, 28));
    } else if (identifier == MainWindow::spaceIdentifier()) {
        // Both boxes are centred on the 32-pixel icon: this one runs from 9.5 to 22.5 across, the
        // wide one from 2.5 to 29.5, and both from 8.5 to 23.5 down.
        painter.drawRect(QRectF(9.5, 8.5, 13, 15));
    } else {
        painter.drawRect(QRectF(2.5, 8.5, 27, 15));
        painter.drawLine(QPointF(7, 16), QPointF(25, 16));
    }
    return QIcon(pixmap);
}

// Wide enough for its whole label: a longer one ("Flexible Space", most German ones) is not cut.
QListWidgetItem *makeItem(const QString &identifier, const QFontMetrics &metrics)
{
    const QString label = ToolbarCustomisationDialog::labelForIdentifier(identifier);
    auto *item = new QListWidgetItem(iconForIdentifier(identifier), label);
    // The identifier travels in the user role, where stripIdentifiers, the drag data and the Add
    // button read it back. The label is for display and is not used to find an item.
    item->setData(Qt::UserRole, identifier);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A label 60 pixels wide keeps the minimum of 92, one of 100 gets 116. The height of 62 has to
    // fit into the strip's fixed height of 92 together with its horizontal scroll bar.
    item->setSizeHint(QSize(std::max(92, metrics.horizontalAdvance(label) + 16), 62));
    return item;
}

} // namespace

QString ToolbarItemList::mimeType()
{
    return QStringLiteral("application/x-arborly-toolbar-item");
}

ToolbarItemList::ToolbarItemList(bool isStrip, QWidget *parent) : QListWidget(parent), m_isStrip(isStrip)
{
    setViewMode(QListView::IconMode);
    // Static movement stops the icon view from repositioning items itself. It also switches
    // dragging and drops off, so the calls that enable them must come after it.
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    // The strip stays on one line and scrolls sideways, while the palette wraps. insertionRowAt
    // depends on this setting.
    setWrapping(!isStrip);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(32, 32));
    setSpacing(2);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true); // drags arrive at the viewport
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(isStrip ? Qt::MoveAction : Qt::CopyAction);
    setSelectionMode(isStrip ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (isStrip) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(92);
    }
}

QStringList ToolbarItemList::mimeTypes() const
{
    return {mimeType()};
}

// Writes the source list's flag first, then an identifier and its row for each item up to the end
// of the data. dropEvent reads the same order, so the two must change together. Rows without an
// item are left out.
QMimeData *ToolbarItemList::mimeDataForRows(const QList<int> &rows) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << m_isStrip;
    for (int row : rows) {
        const QListWidgetItem *row_ = item(row);
        if (row_)
            stream << row_->data(Qt::UserRole).toString() << row;
    }
    auto *data = new QMimeData;
    data->setData(mimeType(), bytes);
    return data;
}

QMimeData *ToolbarItemList::mimeData(const QList<QListWidgetItem *> &items) const
{
    QList<int> rows;
    for (QListWidgetItem *dragged : items)
        rows.append(row(dragged));
    // The items may come in the order they were selected. Sorting makes a drag of rows 4 and 1
    // carry 1 before 4, so the items keep their toolbar order where they land.
    std::sort(rows.begin(), rows.end());
    return mimeDataForRows(rows);
}

int ToolbarItemList::insertionRowAt(QPoint position) const
{
    // Before the item under the point when in its left half, after it in its right half.
    for (int i = 0; i < count(); ++i) {
        // With items centred at x 48, 144 and 240, a point at x 100 gives row 1 and one at 250
        // gives 3, the count. On the unwrapped strip the height of the point does not matter; an
        // empty list gives 0.
        const QRect rect = visualItemRect(item(i));
        if (position.x() < rect.center().x() && (position.y() <= rect.bottom() || !isWrapping()))
            return i;
    }
    return count();
}

void ToolbarItemList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so acceptance depends on the payload's format alone and not on the
// item under the pointer; gaps and the empty end of the list take drops too.
void ToolbarItemList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToolbarItemList::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(mimeType())) {
        event->ignore();
        return;
    }
    QDataStream stream(event->mimeData()->data(mimeType()));
    bool fromStrip = false;
    stream >> fromStrip;
    QStringList identifiers;
    QList<int> rows;
    while (!stream.atEnd()) {
        QString identifier;
        int row = -1;
        stream >> identifier >> row;
        // A payload that breaks off inside a pair ends the loop before that pair is added, so
        // identifiers and rows keep equal length.
        if (stream.status() != QDataStream::Ok)
            break;
        identifiers.append(identifier);
        rows.append(row);
    }
    // The list itself adds or moves nothing: the dialog rebuilds it from the stored order.
    event->setDropAction(Qt::CopyAction);
    // Qt removes the dragged rows from the source view when a drag ends as a move. Reporting a
    // copy prevents that, which matters because the strip has been rebuilt by then and would lose
    // other items.
    event->accept();
    // Rows from the palette are replaced by an empty list, since place takes any rows it gets for
    // rows of the strip. A palette item dropped back on the palette emits nothing.
    if (m_isStrip)
        Q_EMIT itemsDropped(identifiers, fromStrip ? rows : QList<int>(),
                            insertionRowAt(event->position().toPoint()));
    else if (fromStrip)
        Q_EMIT itemsDropped(identifiers, rows, -1); // back onto the palette: taken off the toolbar
}

ToolbarCustomisationDialog::ToolbarCustomisationDialog(QWidget *window, const QStringList &paletteIdentifiers)
    : QDialog(window)
{
    // Closing destroys the dialog, so it has to be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("ToolbarCustomisationDialog"));
    setWindowTitle(localizedString("_ToolbarCustomisation_Title"));
    auto *layout = new QVBoxLayout(this);
    auto *stripTitle = new QLabel(localizedString("_ToolbarCustomisation_ToolbarTitle"), this);
    layout->addWidget(stripTitle);
    m_strip = new ToolbarItemList(true, this);
    m_strip->setObjectName(QStringLiteral("toolbarItems"));
    stripTitle->setBuddy(m_strip);
    layout->addWidget(m_strip);

    auto *buttons = new QHBoxLayout;
    // Buttons join the row in the order of the calls, so the stretch added between them pushes the
    // defaults button to the far end.
    const auto button = [this, buttons](const char *name, const char *key) {
        auto *made = new QPushButton(localizedString(key), this);
        made->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, and Return pressed elsewhere in the dialog
        // could then trigger an edit.
        made->setAutoDefault(false);
        buttons->addWidget(made);
        return made;
    };
    m_addButton = button("addButton", "_ToolbarCustomisation_AddButton");
    m_removeButton = button("removeButton", "_ToolbarCustomisation_RemoveButton");
    m_leftButton = button("moveLeftButton", "_ToolbarCustomisation_MoveLeftButton");
    m_rightButton = button("moveRightButton", "_ToolbarCustomisation_MoveRightButton");
    buttons->addStretch(1);
    QPushButton *defaults = button("defaultsButton", "_ToolbarCustomisation_DefaultsButton");
    layout->addLayout(buttons);

    auto *paletteTitle = new QLabel(localizedString("_ToolbarCustomisation_PaletteTitle"), this);
    layout->addWidget(paletteTitle);
    m_palette = new ToolbarItemList(false, this);
    m_palette->setObjectName(QStringLiteral("paletteItems"));
    paletteTitle->setBuddy(m_palette);
    for (const QString &identifier : paletteIdentifiers)
        m_palette->addItem(makeItem(identifier, m_palette->fontMetrics()));
    layout->addWidget(m_palette, 1);

    auto *done = new QDialogButtonBox(QDialogButtonBox::Close, this);
    done->button(QDialogButtonBox::Close)->setText(localizedString("_ToolbarCustomisation_DoneButton"));
    layout->addWidget(done);
    connect(done, &QDialogButtonBox::rejected, this, &QDialog::close);

    connect(m_strip, &ToolbarItemList::itemsDropped, this,
            [this](const QStringList &identifiers, const QList<int> &rows, int beforeRow) {
                place(identifiers, rows, beforeRow);
            });
    // Removal goes by row and not by identifier, so of several equal separators the dragged one
    // leaves.
    connect(m_palette, &ToolbarItemList::itemsDropped, this,
            [this](const QStringList &, const QList<int> &rows, int) { removeRows(rows); });
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        QListWidgetItem *chosen = m_palette->currentItem();
        if (!chosen)
            return;
        // After the strip's current item, else at the end.
        const int current = m_strip->currentRow();
        // With row 2 current the item goes before row 3. No rows are passed, so place looks for an
        // earlier copy of the item itself and moves it.
        place({chosen->data(Qt::UserRole).toString()}, {}, current >= 0 ? current + 1 : m_strip->count());
    });
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        // The rows are copied out first because removeRows ends by clearing the strip, and its
        // selection with it.
        QList<int> rows;
        for (const QModelIndex &index : m_strip->selectionModel()->selectedRows())
            rows.append(index.row());
        removeRows(rows);
    });
    connect(m_leftButton, &QPushButton::clicked, this, [this] { moveRow(m_strip->currentRow(), -1); });
    connect(m_rightButton, &QPushButton::clicked, this, [this] { moveRow(m_strip->currentRow(), 1); });
    connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(m_strip, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_palette, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    // Must come after the palette and the buttons exist, because fillStrip ends in updateButtons,
    // which uses them. It bypasses store, so opening the dialog writes nothing.
    fillStrip(MainWindow::toolbarItemIdentifiers(), -1);
    resize(760, 420);
}

QString ToolbarCustomisationDialog::labelForIdentifier(const QString &identifier)
{
    // An identifier offered in the palette needs a string under this prefix: "Foo" is looked up as
    // "_MainWindowToolbar_Foo".
    return localizedString(QStringLiteral("_MainWindowToolbar_") + identifier);
}

QStringList ToolbarCustomisationDialog::stripIdentifiers() const
{
    QStringList identifiers;
    for (int row = 0; row < m_strip->count(); ++row)
        identifiers.append(m_strip->item(row)->data(Qt::UserRole).toString());
    return identifiers;
}

// Takes the leaving rows out, corrects the insertion point, then inserts. With A B C D, rows 0 and
// 2 and beforeRow 3, removing C lowers the point to 2 and removing A to 1; A and C go into B D
// there, giving B A C D with C selected.
void ToolbarCustomisationDialog::place(const QStringList &identifiers, const QList<int> &fromStripRows,
                                       int beforeRow)
{
    QStringList items = stripIdentifiers();
    beforeRow = std::clamp(beforeRow, 0, int(items.size()));
    // What goes: the dragged rows of the strip, and elsewhere the one place of an item that may be
    // there only once. Rows before the insertion point shift it left as they go.
    QList<int> leaving = fromStripRows;
    if (fromStripRows.isEmpty()) {
        for (const QString &identifier : identifiers) {
            if (!isSpacing(identifier) && items.contains(identifier))
                leaving.append(int(items.indexOf(identifier)));
        }
    }
    std::sort(leaving.begin(), leaving.end());
    // A row listed twice would otherwise take its neighbour out as well.
    leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
    // From the highest row down, so that the rows still to be removed keep their numbers.
    for (auto it = leaving.crbegin(); it != leaving.crend(); ++it) {
        if (*it < 0 || *it >= items.size())
            continue;
        items.removeAt(*it);
        if (*it < beforeRow)
            --beforeRow;
    }
    for (int i = 0; i < identifiers.size(); ++i)
        items.insert(beforeRow + i, identifiers.at(i));
    store(items, beforeRow + int(identifiers.size()) - 1);
}

void ToolbarCustomisationDialog::removeRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    QStringList items = stripIdentifiers();
    QList<int> sorted = rows;
    // Highest first, for the same reason as in place. Repeated rows are not filtered here, so each
    // row must be given once.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int row : sorted) {
        if (row >= 0 && row < items.size())
            items.removeAt(row);
    }
    // The last sorted entry is the smallest row, so the selection lands on the item that filled
    // the first gap. Removing row 4 of five selects row 3, the new last one; an emptied strip
    // gives -1, which selects nothing.
    store(items, std::min(sorted.back(), int(items.size()) - 1));
}

void ToolbarCustomisationDialog::moveRow(int row, int by)
{
    QStringList items = stripIdentifiers();
    const int to = row + by;
    // Covers a strip without a current row (-1) and stops at both ends instead of wrapping round.
    if (row < 0 || row >= items.size() || to < 0 || to >= items.size())
        return;
    items.move(row, to);
    store(items, to);
}

void ToolbarCustomisationDialog::restoreDefaults()
{
    store(MainWindow::toolbarDefaultItemIdentifiers(), -1);
}

// The single path by which edits reach MainWindow. The strip is refilled from the same list, so
// what is shown and what was handed over agree.
void ToolbarCustomisationDialog::store(const QStringList &identifiers, int selectRow)
{
    MainWindow::setToolbarItemIdentifiers(identifiers);
    fillStrip(identifiers, selectRow);
}

void ToolbarCustomisationDialog::fillStrip(const QStringList &identifiers, int selectRow)
{
    m_strip->clear();
    for (const QString &identifier : identifiers)
        m_strip->addItem(makeItem(identifier, m_strip->fontMetrics()));
    if (selectRow >= 0 && selectRow < m_strip->count())
        m_strip->setCurrentRow(selectRow);
    // Called directly, because a refill that selects no row need not send a selection change.
    updateButtons();
}

void ToolbarCustomisationDialog::updateButtons()
{
    // A list can have a current row that is not selected, so the row counts only while something
    // is selected. With four items, row 3 disables the right button, as 3 + 1 is the count.
    const int current = m_strip->selectionModel()->selectedRows().isEmpty() ? -1 : m_strip->currentRow();
    m_addButton->setEnabled(m_palette->currentItem() != nullptr && m_palette->currentItem()->isSelected());
    m_removeButton->setEnabled(current >= 0);
    m_leftButton->setEnabled(current > 0);
    m_rightButton->setEnabled(current >= 0 && current + 1 < m_strip->count());
}
