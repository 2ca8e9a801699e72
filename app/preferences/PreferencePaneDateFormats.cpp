/*
 * Edits the ordered list of date patterns that DateParser reads from the settings. The pane holds
 * a working copy in m_dateFormats, and the table model keeps no data of its own but asks the pane
 * for each cell and passes edits and drops back to it. Adding, removing and moving change the
 * copy, reset the model and then write the whole list to the settings; a cell edit writes it
 * without a reset. buildInterface must have made the table before awakeFromNib fills it and
 * connects its selection.
 */
#include "app/preferences/PreferencePaneDateFormats.h"

#include "app/preferences/PreferencePaneDateFormatsTableView.h"
#include "app/preferences/PreferencePaneSupport.h"
#include "model/DateParser.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString rowIndexColumn = QStringLiteral("rowIndex");
const QString formatStringColumn = QStringLiteral("formatString");
const QString sampleColumn = QStringLiteral("sample");
// The position in this list is the model's column number, so the header keys in headerData and the
// resize modes in awakeFromNib must follow the same order.
const QStringList columnIdentifiers{rowIndexColumn, formatStringColumn, sampleColumn};

// The time shown in the sample column comes from here, so that setClock can replace it with a
// fixed one.
std::function<QDateTime()> &sampleClock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

// The table's data source: the pane's working list, column by identifier.
class DateFormatsTableModel final : public QAbstractTableModel {
public:
    // The pane is also the QObject parent and deletes the model, so the plain pointer to it stays
    // valid for the model's life.
    explicit DateFormatsTableModel(PreferencePaneDateFormats *pane) : QAbstractTableModel(pane), m_pane(pane)
    {
    }

    // Called after the pane's list has changed, so nothing stands between begin and end. The reset
    // makes the view read the row count and cells again, and it drops the selection.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(m_pane->dateFormats().size());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(columnIdentifiers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The edit role gets the same value as the display role, so the editor opens with the
        // current pattern.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_pane->objectValue(columnIdentifiers.value(index.column()), index.row());
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        m_pane->setObjectValue(value, columnIdentifiers.value(index.column()), index.row());
        // The whole row is reported as changed, because the sample is computed from the pattern
        // just edited.
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount({}) - 1));
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const keys[] = {"_PreferencePaneDateFormats_ColumnRow",
                                           "_PreferencePaneDateFormats_ColumnFormat",
                                           "_PreferencePaneDateFormats_ColumnSample"};
        return section >= 0 && section < 3 ? localizedString(QString::fromLatin1(keys[section])) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Drops land between rows; the view asks the root for that.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        // The row number and the sample are derived values, so editing is limited to the pattern.
        if (columnIdentifiers.value(index.column()) == formatStringColumn)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {PreferencePaneDateFormats::dateIndexPasteboardType()}; }
    // A selected row arrives as one index per column, for example (2,0), (2,1) and (2,2), so the
    // smallest row stands for the drag. Without a valid index the result is null and there is
    // nothing to drag.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        int first = -1;
        for (const QModelIndex &index : indexes) {
            if (index.isValid() && (first < 0 || index.row() < first))
                first = index.row();
        }
        return first < 0 ? nullptr : PreferencePaneDateFormats::pasteboardDataForRow(first);
    }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                         const QModelIndex &parent) const override
    {
        // A drop onto a row is refused; between rows any operation is taken.
        return data && data->hasFormat(PreferencePaneDateFormats::dateIndexPasteboardType()) &&
               !parent.isValid();
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        // A row of -1 means the drop fell on no particular place, such as below the last row, and
        // is taken as the end. acceptDrop completes the move by itself: the model keeps the
        // default removeRows, which removes nothing, so the view's cleanup after a move does not
        // delete a row.
        return m_pane->acceptDrop(data, row < 0 ? rowCount({}) : row);
    }

private:
    PreferencePaneDateFormats *m_pane;
};

} // namespace

void PreferencePaneDateFormats::registerPane()
{
    PreferencePaneSupport::registerPane<PreferencePaneDateFormats>();
}

// An empty function restores the system clock. Samples already on screen are not refreshed by this
// call.
void PreferencePaneDateFormats::setClock(std::function<QDateTime()> now)
{
    sampleClock() = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

PreferencePaneDateFormats::PreferencePaneDateFormats() : m_model(new DateFormatsTableModel(this)) {}

PreferencePaneDateFormats::~PreferencePaneDateFormats() = default;

void PreferencePaneDateFormats::loadNib()
{
    VexPreferencePane::loadNib();
    // awakeFromNib uses the table without testing it, so it runs only when there is an interface.
    if (contentView())
        awakeFromNib();
}

QWidget *PreferencePaneDateFormats::buildInterface()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view =
        PreferencePaneSupport::newPaneView(QStringLiteral("PreferencePaneDateFormats"), 380,
                                           QStringLiteral("_PreferencePaneDateFormats_Explanation"), &layout);

    m_dateTableView = new PreferencePaneDateFormatsTableView(view);
    m_dateTableView->setObjectName(QStringLiteral("dateTableView"));
    // Setting the model also creates the selection model that awakeFromNib connects to; another
    // setModel later would replace it and lose that connection.
    m_dateTableView->setModel(m_model);
    m_dateTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dateTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dateTableView->setDragEnabled(true);
    m_dateTableView->setAcceptDrops(true);
    m_dateTableView->setDropIndicatorShown(true);
    // Without overwrite mode the drop indicator points between rows, which matches canDropMimeData
    // refusing a drop onto a row.
    m_dateTableView->setDragDropOverwriteMode(false);
    m_dateTableView->setDragDropMode(QAbstractItemView::InternalMove);
    m_dateTableView->setDefaultDropAction(Qt::MoveAction);
    m_dateTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_dateTableView->verticalHeader()->hide();
    layout->addWidget(m_dateTableView, 1);

    auto *buttons = new QHBoxLayout;
    m_addButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneDateFormats_AddButton"),
                                         QStringLiteral("addButton"), [this] { add(); });
    m_removeButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneDateFormats_RemoveButton"),
                                         QStringLiteral("removeButton"), [this] { remove(); });
    m_standardButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneDateFormats_StandardButton"),
                                         QStringLiteral("standardButton"), [this] { setStandard(); });
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_standardButton);
    layout->addLayout(buttons);

    return view;
}

void PreferencePaneDateFormats::awakeFromNib()
{
    readArrayFromPrefs();
    connect(m_dateTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    tableViewSelectionDidChange();
    reloadTable();
    QHeaderView *header = m_dateTableView->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
}

// When the setting is absent the working list keeps what it had; it is not cleared.
void PreferencePaneDateFormats::readArrayFromPrefs()
{
    if (UserDefaults::standard().hasValue(DateParser::dateFormatsKey()))
        m_dateFormats = UserDefaults::standard().array(DateParser::dateFormatsKey());
}

// Writes the complete list, not just the changed entry. The pane has no separate save step, so a
// change takes effect at once.
void PreferencePaneDateFormats::setArrayToPrefs()
{
    // The parser's observer of the setting empties its cache and posts "DateFormatsChanged".
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), m_dateFormats);
    DateParser::resetDateCache();
}

void PreferencePaneDateFormats::reloadTable()
{
    static_cast<DateFormatsTableModel *>(m_model)->reload();
    // A selection model that is reset with its model emits no selectionChanged, so the Remove
    // button has to be updated by hand.
    tableViewSelectionDidChange();
}

void PreferencePaneDateFormats::add()
{
    // The new entry starts with a usable pattern at the end of the list, and the user then edits
    // it in place. An entry is a map with the pattern under formatStringKey.
    m_dateFormats.append(QVariantMap{{DateParser::formatStringKey(), QStringLiteral("yyyy")}});
    reloadTable();
    setArrayToPrefs();
}

void PreferencePaneDateFormats::remove()
{
    if (!m_dateTableView || !m_dateTableView->selectionModel())
        return;
    const QModelIndexList rows = m_dateTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The row is copied as a number because the model index loses its validity in the reload
    // below.
    const int row = rows.front().row();
    if (row < 0 || row >= m_dateFormats.size())
        return;
    m_dateFormats.removeAt(row);
    reloadTable();
    setArrayToPrefs();
}

void PreferencePaneDateFormats::setStandard()
{
    DateParser::setStandardDateFormats();
    // The parser puts its standard list into the settings, so the working copy must be read back
    // before the table is reloaded.
    readArrayFromPrefs();
    reloadTable();
    setArrayToPrefs();
}

// Computes a cell from the working list at each request. Rows are numbered from 1, so row 0 shows
// "1.", and the sample formats the clock's present time with the row's pattern. A row outside the
// list or an unknown column gives an invalid value.
QVariant PreferencePaneDateFormats::objectValue(const QString &columnIdentifier, int row) const
{
    if (row < 0 || row >= m_dateFormats.size())
        return {};
    const QString pattern = m_dateFormats.at(row).toMap().value(DateParser::formatStringKey()).toString();
    if (columnIdentifier == formatStringColumn)
        return pattern;
    if (columnIdentifier == sampleColumn)
        return DateParser::stringFromDate(sampleClock()(), pattern);
    if (columnIdentifier == rowIndexColumn)
        return QStringLiteral("%1.").arg(row + 1);
    return {};
}

void PreferencePaneDateFormats::setObjectValue(const QVariant &value, const QString &columnIdentifier,
                                               int row)
{
    if (row < 0 || row >= m_dateFormats.size())
        return;
    // toMap returns a copy, so the changed entry has to be put back into the list below. Other
    // keys in the map are kept.
    QVariantMap entry = m_dateFormats.at(row).toMap();
    if (columnIdentifier == formatStringColumn)
        entry.insert(DateParser::formatStringKey(), value.toString());
    m_dateFormats[row] = entry;
    setArrayToPrefs();
}

// The drag carries just the row number as decimal text, so row 12 travels as "12", and acceptDrop
// parses it back. The caller takes over the new object.
QMimeData *PreferencePaneDateFormats::pasteboardDataForRow(int row)
{
    auto *data = new QMimeData;
    data->setData(dateIndexPasteboardType(), QByteArray::number(row));
    return data;
}

bool PreferencePaneDateFormats::acceptDrop(const QMimeData *data, int dropRow)
{
    if (!data || !data->hasFormat(dateIndexPasteboardType()))
        return false;
    bool ok = false;
    const int source = data->data(dateIndexPasteboardType()).toInt(&ok);
    // The number comes from drag data, so text that is not a number or a row outside the list is
    // refused before anything changes.
    if (!ok || source < 0 || source >= m_dateFormats.size())
        return false;
    // Clamped to the size before the entry is taken out, since a drop at the end arrives as the
    // full row count.
    dropRow = std::clamp(dropRow, 0, int(m_dateFormats.size()));
    const QVariant entry = m_dateFormats.takeAt(source);
    // The entry shown at the drop row moved up by one when the dragged entry stood above it.
    const int destination = dropRow > source ? dropRow - 1 : dropRow;
    // With A, B, C, D, dragging row 0 to drop row 2 inserts at 1 and gives B, A, C, D; dragging
    // row 3 to drop row 1 inserts at 1 and gives A, D, B, C. Dropping row 0 at the end, 4, inserts
    // at 3, the size of the shortened list. A drop directly above or below the dragged row leaves
    // the order unchanged.
    m_dateFormats.insert(destination, entry);
    reloadTable();
    if (m_dateTableView)
        m_dateTableView->selectRow(destination);
    setArrayToPrefs();
    return true;
}

void PreferencePaneDateFormats::tableViewSelectionDidChange()
{
    // Can be reached before the interface is built, since reloadTable calls it without testing for
    // a table.
    if (!m_removeButton || !m_dateTableView || !m_dateTableView->selectionModel())
        return;
    m_removeButton->setEnabled(m_dateTableView->selectionModel()->hasSelection());
}
