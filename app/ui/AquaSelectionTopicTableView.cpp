/*
 * Shows a one-column table whose cell content comes from row objects rather than from model data.
 * The model only reports how many rows there are, and the item delegate looks up the row object by
 * index and lets it paint itself, over a selection gradient if the row is selected. All three read
 * the same item vector, so that vector is swapped only inside a model reset, and row heights are
 * set again afterwards. A selection attempt first asks the owner's callback whether the row is
 * allowed; the resulting change is then reported through a second callback as a row pointer or
 * null.
 */
#include "app/ui/AquaSelectionTopicTableView.h"

#include "model/Event.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <QAbstractTableModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

// Draws each row through its row object; the platform's cell drawing is not used.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(AquaSelectionTopicTableView *table) : QStyledItemDelegate(table), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The index is checked against the live vector, since the row number is about to be used
        // as a subscript.
        const auto &items = m_table->items();
        if (index.row() < 0 || size_t(index.row()) >= items.size())
            return;
        // The gradient goes down before the row paints, so it shows only where the row leaves its
        // background unpainted.
        if (option.state.testFlag(QStyle::State_Selected)) {
            QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
            gradient.setColorAt(0, m_table->selectionTopColor());
            gradient.setColorAt(1, m_table->selectionBottomColor());
            painter->fillRect(option.rect, gradient);
        }
        // Rows change the pen, font and render hints freely; the saved state keeps those changes
        // from reaching the next row.
        painter->save();
        items[size_t(index.row())]->drawInRect(*painter, QRectF(option.rect));
        painter->restore();
    }

    // Rounds up as applyRowHeights() does, so both give one height for a row. The width of 100 is
    // nominal, because the last section is stretched to the table's width. An index without a row
    // gets 16, the base row's height.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const auto &items = m_table->items();
        const bool valid = index.row() >= 0 && size_t(index.row()) < items.size();
        return {100, valid ? int(std::ceil(items[size_t(index.row())]->height())) : 16};
    }

private:
    AquaSelectionTopicTableView *m_table;
};

// The application's default font at a size in pixels, so text keeps its proportion to the fixed
// row heights.
QFont systemFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// Keeps no data of its own: the row count is read from the table's vector at each call. Changing
// that vector outside reset() would leave the view with a stale count.
class AquaSelectionTopicTableView::RowsModel final : public QAbstractTableModel {
public:
    explicit RowsModel(AquaSelectionTopicTableView *table) : QAbstractTableModel(table), m_table(table) {}
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_table->m_items.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &, int) const override { return {}; } // the rows draw themselves
    // Runs the change between the begin and end notifications, so that views discard their indexes
    // before the rows go and read the new count afterwards.
    void reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    AquaSelectionTopicTableView *m_table;
};

// --- rows ----------------------------------------------------------------------------------------

AquaSelectionTopicTableView_BaseRow::AquaSelectionTopicTableView_BaseRow(
    AquaSelectionTopicTableView *tableView)
    : m_tableView(tableView)
{
}

AquaSelectionTopicTableView_BaseRow::~AquaSelectionTopicTableView_BaseRow() = default;

double AquaSelectionTopicTableView_BaseRow::height() const
{
    return 16;
}

// The shadow is a band 4 high at the row's top edge, fading from black at alpha 77 (about 30
// percent) to fully transparent. A derived row that wants it has to call this version from its own
// drawing.
void AquaSelectionTopicTableView_BaseRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    if (!m_drawTopOverhangShadow)
        return;
    const QRectF band(rect.x(), rect.y(), rect.width(), 4);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, QColor(0, 0, 0, 77));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(band, gradient);
}

AquaSelectionTopicTableView_TopicRow::AquaSelectionTopicTableView_TopicRow(
    AquaSelectionTopicTableView *tableView, const QString &title)
    : AquaSelectionTopicTableView_BaseRow(tableView), m_title(title)
{
}

double AquaSelectionTopicTableView_TopicRow::height() const
{
    return 14;
}

// Paints from back to front: background gradient, edge lines, gloss, then the title twice. Each
// layer relies on those before it being finished.
void AquaSelectionTopicTableView_TopicRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    const QColor base = ColorAdditions::paneTabHeaderColor();
    const QColor a = ColorAdditions::blendedColorWithFraction(base, 0.1, Qt::white);
    const QColor b = ColorAdditions::blendedColorWithFraction(base, 0.3, Qt::white);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    painter.fillRect(rect, gradient);
    painter.setPen(QPen(a, 1));
    // The half-unit offset centres the line of width 1 on a pixel row: with the top at 0 it runs
    // at 0.5 and covers 0 to 1. The lower line does the same from the bottom, at 13.5 for a row 14
    // high.
    painter.drawLine(QPointF(rect.left(), rect.top() + 0.5), QPointF(rect.right(), rect.top() + 0.5));
    painter.setPen(QPen(b, 1));
    painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5), QPointF(rect.right(), rect.bottom() - 0.5));
    painter.save();
    // The gloss ellipse is larger than the row, so without the clip it would spill over the
    // neighbouring row. The restore below ends both the clip and the antialiasing before the text
    // is drawn.
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath gloss;
    // For a row 100 wide and 14 high at the origin, the ellipse spans x from -10 to 110 and y from
    // -3.5 to 10.5, so only its lower curve is seen inside the row.
    gloss.addEllipse(QRectF(rect.x() - 0.1 * rect.width(), rect.y() - rect.height() / 4, 1.2 * rect.width(),
                            rect.height()));
    painter.fillPath(gloss, QColor(255, 255, 255, 128));
    painter.restore();
    const QRectF textRect = rect.adjusted(8, 2, -8, -2);
    painter.setFont(systemFont(10, true));
    painter.setPen(QColor(255, 255, 255, 153));
    // A translucent white copy, shifted by 2 each way, goes under the black title; drawn in the
    // other order it would cover the letters.
    painter.drawText(textRect.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

AquaSelectionTopicTableView_PersonRow::AquaSelectionTopicTableView_PersonRow(
    AquaSelectionTopicTableView *tableView, Person *person)
    : AquaSelectionTopicTableView_BaseRow(tableView), m_person(person)
{
}

double AquaSelectionTopicTableView_PersonRow::height() const
{
    return 19;
}

// Each piece holds either an image or a text, in drawing order from left to right. A null person
// gives no pieces.
std::vector<AquaSelectionTopicTableView_PersonRow::Piece>
AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(const Person *person)
{
    std::vector<Piece> pieces;
    if (!person)
        return pieces;
    // The cast yields null both for a missing label and for one of another type; the icon and its
    // blank are then left out together.
    if (const auto *label = dynamic_cast<const Label *>(person->label())) {
        pieces.push_back({label->icon(), QSizeF(12, 12), {}, false});
        pieces.push_back({{}, {}, QStringLiteral(" "), false});
    }
    const QImage gender = person->genderIcon();
    pieces.push_back({gender, QSizeF(gender.size()), {}, false});
    pieces.push_back({{}, {}, u' ' + person->fullName(), false});
    if (const std::optional<QString> birth = person->birthDate()) {
        pieces.push_back({{}, {}, QStringLiteral("  "), true});
        const QImage icon = Event::iconForEventKey(QStringLiteral("_PersonEvent_Birth"));
        if (!icon.isNull())
            pieces.push_back({icon, QSizeF(16, 16), {}, true});
        pieces.push_back({{}, {}, *birth, true});
    }
    return pieces;
}

// Lays the pieces out from left to right, with x as the running left edge. The name and date thus
// start wherever the images before them end.
void AquaSelectionTopicTableView_PersonRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    painter.setPen(QPen(QColor::fromRgbF(0.9f, 0.9f, 0.9f), 1));
    painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5), QPointF(rect.right(), rect.bottom() - 0.5));
    AquaSelectionTopicTableView_BaseRow::drawInRect(painter, rect);
    const QRectF line = rect.adjusted(10, 2, -10, -2);
    const QFont main = systemFont(10);
    const QFont small = systemFont(8);
    double x = line.left();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Piece &piece : stringWithGenderForPerson(m_person)) {
        // Nothing fits beyond the right margin, so the remaining pieces are dropped.
        if (x >= line.right())
            break;
        // A null image falls through to the text branch, where its empty text takes no width.
        if (!piece.image.isNull()) {
            const QSizeF size = piece.imageSize.isEmpty() ? QSizeF(piece.image.size()) : piece.imageSize;
            // Images are centred on the line: in a row 19 high the line runs from 2 to 17, so an
            // icon 12 high sits from 3.5 to 15.5.
            painter.drawImage(QRectF(x, line.center().y() - size.height() / 2, size.width(), size.height()),
                              piece.image);
            x += size.width();
            continue;
        }
        // Names and dates are outside text: drawn as they are, never as markup.
        const QFont &font = piece.small ? small : main;
        painter.setFont(font);
        painter.setPen(piece.small ? QColor(Qt::gray) : QColor(Qt::black));
        // x moves by the full width, not the elided one. A name 300 wide with 100 left is drawn
        // shortened, and x then lies past the margin, which ends the loop before the birth date.
        const double advance = QFontMetricsF(font).horizontalAdvance(piece.text);
        const QString shown = QFontMetricsF(font).elidedText(piece.text, Qt::ElideRight, line.right() - x);
        painter.drawText(QRectF(x, line.top() - (piece.small ? 1 : 0), line.right() - x, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        x += advance;
    }
}

// --- table ---------------------------------------------------------------------------------------

AquaSelectionTopicTableView::AquaSelectionTopicTableView(QWidget *parent)
    : AquaSelectionContextualTableView(parent), m_model(new RowsModel(this))
{
    // The selection model comes into being with setModel(), so the connection below has to follow
    // it. Setting another model later would bring a new selection model without that connection.
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // The style's own minimum section size could otherwise be larger than the low rows, such as
    // the headings at 14.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AquaSelectionTopicTableView::selectionDidChange);
}

// Drops the callbacks first, so that a selection change during the rest of the teardown finds none
// to call.
AquaSelectionTopicTableView::~AquaSelectionTopicTableView()
{
    removeDelegateAndDataSource();
}

// The old rows are destroyed inside the reset, before the callback gets nullptr. An owner that
// kept a row pointer must not use it in that call. If nothing was selected, the callback is not
// run.
void AquaSelectionTopicTableView::setItems(
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> items)
{
    // Has to be read before the reset, which empties the selection.
    const bool hadSelection = selectionModel()->hasSelection();
    // The reset drops the selection without telling: the delegate hears of it here.
    m_model->reset([&] { m_items = std::move(items); });
    applyRowHeights();
    clearSelection();
    if (hadSelection && m_delegate.selectedRow)
        m_delegate.selectedRow(nullptr);
}

// Fixed sections do not follow the rows by themselves, so the heights are pushed into the header,
// rounded up: 16.2 becomes 17. Needed after each reset and whenever a row's height changes.
void AquaSelectionTopicTableView::applyRowHeights()
{
    for (size_t row = 0; row < m_items.size(); ++row)
        setRowHeight(int(row), int(std::ceil(m_items[row]->height())));
}

// Leaves the model alone, so the selection survives. The explicit update is needed because rows of
// unchanged height would not be repainted otherwise.
void AquaSelectionTopicTableView::reloadData()
{
    applyRowHeights();
    viewport()->update();
}

// Only the callbacks go; the rows stay and are still drawn, but none can be newly selected by the
// user.
void AquaSelectionTopicTableView::removeDelegateAndDataSource()
{
    m_delegate = {};
}

bool AquaSelectionTopicTableView::mayBeSelected(int row) const
{
    if (row < 0 || size_t(row) >= m_items.size() || !m_delegate.shouldSelectRow)
        return false;
    return m_delegate.shouldSelectRow(m_items[size_t(row)].get());
}

// For a refused row NoUpdate leaves the selection as it was: clicking a heading keeps the person
// selected before. An invalid index, as from a click below the last row, goes on to the base
// class.
QItemSelectionModel::SelectionFlags AquaSelectionTopicTableView::selectionCommand(const QModelIndex &index,
                                                                                  const QEvent *event) const
{
    if (index.isValid() && !mayBeSelected(index.row()))
        return QItemSelectionModel::NoUpdate;
    return AquaSelectionContextualTableView::selectionCommand(index, event);
}

void AquaSelectionTopicTableView::selectionDidChange()
{
    if (!m_delegate.selectedRow)
        return;
    // With a single column, a selected cell is a whole selected row; single selection leaves at
    // most one.
    const QModelIndexList rows = selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.front().row();
    m_delegate.selectedRow(row >= 0 && size_t(row) < m_items.size() ? m_items[size_t(row)].get() : nullptr);
}
