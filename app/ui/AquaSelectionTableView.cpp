#include "app/ui/AquaSelectionTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Draws the selection of a row: the table's gradient with lines at its top and bottom, the text
// white while the table shows focus; the platform's own highlight is never drawn.
class SelectionDelegate final : public QStyledItemDelegate {
public:
    explicit SelectionDelegate(AquaSelectionTableView *table) : QStyledItemDelegate(table), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool editing = m_table->isEditingRow(index.row());
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selected) {
            const QRectF rect = option.rect;
            QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
            gradient.setColorAt(0, m_table->selectionTopColor());
            gradient.setColorAt(1, m_table->selectionBottomColor());
            painter->fillRect(rect, gradient);
            painter->setPen(QPen(m_table->selectionBottomColor(), 1));
            painter->drawLine(QPointF(rect.left(), rect.top() + 0.5), QPointF(rect.right() + 1, rect.top() + 0.5));
            painter->drawLine(QPointF(rect.left(), rect.bottom() + 0.5), QPointF(rect.right() + 1, rect.bottom() + 0.5));
            plain.backgroundBrush = Qt::NoBrush;
        }
        const bool white = selected && !editing && m_table->hasFocus();
        const QColor text = white ? QColor(Qt::white) : option.palette.color(QPalette::Text);
        plain.palette.setColor(QPalette::Text, text);
        plain.palette.setColor(QPalette::HighlightedText, text);
        // An image taller than the row (an event type's icon) is drawn to the row's height, never
        // over the neighbouring rows and columns.
        if (plain.features.testFlag(QStyleOptionViewItem::HasDecoration)) {
            const int side = std::max(1, option.rect.height() - 2);
            if (plain.decorationSize.height() > side || plain.decorationSize.width() > side)
                plain.decorationSize = plain.decorationSize.scaled(side, side, Qt::KeepAspectRatio);
        }
        // Drawn from the option as made here: the base's paint would make it anew.
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    }

    // The field being edited never takes the white of a selected row.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, m_table->palette().color(QPalette::Text));
        editor->setPalette(palette);
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    AquaSelectionTableView *m_table;
};

} // namespace

AquaSelectionTableView::AquaSelectionTableView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new SelectionDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are chosen whole: Tab goes on to the next field, as from a list on any desktop.
    setTabKeyNavigation(false);
    setShowGrid(false);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_doubleAction)
            m_doubleAction(this);
    });
}

AquaSelectionTableView::~AquaSelectionTableView() = default;

void AquaSelectionTableView::setUseAlternateColorIfNotFirstResponder(bool use)
{
    m_useAlternate = use;
    viewport()->update();
}

bool AquaSelectionTableView::drawsSelectionAsFocused() const
{
    return hasFocus() || !m_useAlternate;
}

QColor AquaSelectionTableView::selectionTopColor() const
{
    return drawsSelectionAsFocused() ? QColor::fromRgbF(0.361f, 0.576f, 0.835f) : QColor::fromRgbF(0.8f, 0.8f, 0.8f);
}

QColor AquaSelectionTableView::selectionBottomColor() const
{
    return drawsSelectionAsFocused() ? QColor::fromRgbF(0.102f, 0.345f, 0.678f) : QColor::fromRgbF(0.6f, 0.6f, 0.6f);
}

bool AquaSelectionTableView::isEditingRow(int row) const
{
    return state() == QAbstractItemView::EditingState && currentIndex().row() == row;
}

void AquaSelectionTableView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_doubleAction &&
        state() != QAbstractItemView::EditingState) {
        m_doubleAction(this);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void AquaSelectionTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void AquaSelectionTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
