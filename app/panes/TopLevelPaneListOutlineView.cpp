/*
 * Paints the sidebar tree in layers and leaves the content of a row to its item. paintEvent first
 * fills the viewport with the colour gradient, the right edge and the category shadows, then lets
 * QTreeView walk the rows, which calls drawRow for the selection and the item's drawInRect. Items
 * are reached through the internal pointer of a model index, so the model must store
 * TopLevelPaneListBaseItem pointers there. The colour is read again at each paint, so the settings
 * observer needs only to request a repaint.
 */
#include "app/panes/TopLevelPaneListOutlineView.h"

#include "app/panes/PathPaneBackgroundView.h"
#include "app/panes/TopLevelPaneListBaseItem.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "platform/foundation/UserDefaults.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows draw themselves; the delegate only answers their heights.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const auto *item = static_cast<const TopLevelPaneListBaseItem *>(index.internalPointer());
        // The height of 18 serves an index that carries no item.
        return {100, item ? item->rowHeight() : 18};
    }
};

} // namespace

TopLevelPaneListOutlineView::TopLevelPaneListOutlineView(TopLevelPaneListController *controller,
                                                         QWidget *parent)
    : QTreeView(parent), m_controller(controller)
{
    setHeaderHidden(true);
    setIndentation(0);
    setRootIsDecorated(false);
    // Items answer their own heights; with uniform heights QTreeView would measure one row and use
    // that height for the rest.
    setUniformRowHeights(false);
    setAlternatingRowColors(false);
    setExpandsOnDoubleClick(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new RowHeightDelegate(this));
    viewport()->setAutoFillBackground(false);
    setMinimumWidth(120);
    // The callback captures this view, so the token is kept for the destructor to remove. The
    // counter counts calls of this observer, not paint events.
    m_colorObservation = UserDefaults::standard().observe(QStringLiteral("functionsListBackgroundColor"),
                                                          [this](const QString &) {
                                                              ++m_backgroundRepaints;
                                                              viewport()->update();
                                                          });
}

TopLevelPaneListOutlineView::~TopLevelPaneListOutlineView()
{
    UserDefaults::standard().removeObserver(m_colorObservation);
}

QColor TopLevelPaneListOutlineView::functionsListBackgroundColor()
{
    return PathPaneBackgroundView::archivedColor(QStringLiteral("functionsListBackgroundColor"),
                                                 QColor::fromRgbF(0.7f, 0.81f, 0.985f));
}

void TopLevelPaneListOutlineView::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QTreeView opens its own, since a widget takes
        // one active painter at a time.
        QPainter painter(viewport());
        drawBackground(painter);
    }
    QTreeView::paintEvent(event);
}

void TopLevelPaneListOutlineView::drawBackground(QPainter &painter)
{
    const QRect bounds = viewport()->rect();
    const QColor base = functionsListBackgroundColor();
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0, base);
    fill.setColorAt(1, PathPaneBackgroundView::blended(base, 0.2, Qt::black));
    painter.fillRect(bounds, fill);
    QLinearGradient edge(bounds.right() - 5, 0, bounds.right(), 0);
    // QRect::right() is the last pixel inside: in a viewport 200 wide it is 199, so the strip
    // covers x 195 to 199 and darkens towards the border.
    edge.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    edge.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.125));
    painter.fillRect(QRect(bounds.right() - 4, 0, 5, bounds.height()), edge);
    if (!m_controller)
        return;
    // A soft shadow under each category header.
    for (const auto &category : m_controller->items()) {
        // The rectangle is invalid for an index the view does not lay out, and such a category
        // gets no shadow. For a row at y 0 with height 20, bottom() is 19 and the shadow covers y
        // 20 to 23.
        const QRect row = visualRect(m_controller->indexForItem(category.get()));
        if (!row.isValid())
            continue;
        QLinearGradient shadow(0, row.bottom() + 1, 0, row.bottom() + 5);
        shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.3));
        shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        painter.fillRect(QRect(0, row.bottom() + 1, bounds.width(), 4), shadow);
    }
}

// Replaces the base drawing without calling it, so neither the delegate nor the style paints here.
// The row is widened to the full viewport, whatever the column's width.
void TopLevelPaneListOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    auto *item = static_cast<TopLevelPaneListBaseItem *>(index.internalPointer());
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (selected) {
        const QColor top = QColor::fromRgbF(0.361f, 0.576f, 0.835f);
        const QColor bottom = QColor::fromRgbF(0.102f, 0.345f, 0.678f);
        QLinearGradient fill(row.topLeft(), row.bottomLeft());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter->fillRect(row, fill);
        painter->setPen(bottom);
        // The half pixel centres the one-pixel pen on a pixel row: for a row at y 40 with height
        // 20 the lines lie at 40.5 and 59.5, just inside its edges.
        painter->drawLine(QPointF(row.left(), row.top() + 0.5), QPointF(row.right() + 1, row.top() + 0.5));
        painter->drawLine(QPointF(row.left(), row.bottom() + 0.5),
                          QPointF(row.right() + 1, row.bottom() + 0.5));
    }
    if (item)
        item->drawInRect(*painter, row, selected, index.row());
}

QItemSelectionModel::SelectionFlags TopLevelPaneListOutlineView::selectionCommand(const QModelIndex &index,
                                                                                  const QEvent *event) const
{
    // An invalid index, such as empty space below the rows, is also answered with NoUpdate, where
    // the base class could clear the selection.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}
