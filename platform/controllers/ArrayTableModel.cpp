/*
 * Shows a controller's arranged objects as a Qt table, one object per row and one column
 * description per column. Rows are never copied: the row count and cells are read from the
 * controller on demand, and its signals become the model's begin/end calls. Edits are written to
 * the object and come back as change notifications, while sorting only hands the controller new
 * descriptors. The selection is synchronised both ways with an attached selection model, and
 * m_syncingSelection stops one direction from setting off the other.
 */
#include "platform/controllers/ArrayTableModel.h"

#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace {

// What a cell shows of a value: objects and lists of objects have no text of their own.
QVariant displayable(const QVariant &value)
{
    // An empty variant leaves the cell blank.
    if (KeyValueCoding::fromVariant(value) || value.userType() == QMetaType::QVariantList)
        return {};
    return value;
}

} // namespace

ArrayTableModel::ArrayTableModel(ArrayController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    // The begin half must run before the controller alters its rows and the end half after,
    // because rowCount() reads the controller live.
    connect(controller, &ArrayController::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(controller, &ArrayController::rowsInserted, this, [this] { endInsertRows(); });
    connect(controller, &ArrayController::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(controller, &ArrayController::rowsRemoved, this, [this] { endRemoveRows(); });
    // `to` counts rows as they stand before the move: for row 2 to end up as row 5, it is 6. Qt
    // refuses a destination of `from` or `from` + 1, so the controller must not announce such a
    // move.
    connect(controller, &ArrayController::rowAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to); });
    connect(controller, &ArrayController::rowMoved, this, [this] { endMoveRows(); });
    connect(controller, &ArrayController::rowChanged, this, &ArrayTableModel::emitRowChanged);
    connect(controller, &ArrayController::aboutToRearrange, this, [this] { beginResetModel(); });
    // A reset makes the selection model drop its selection without a signal, so the controller's
    // is put back, and only once the reset has ended.
    connect(controller, &ArrayController::rearranged, this, [this] {
        endResetModel();
        pushSelectionToView();
    });
    connect(controller, &ArrayController::selectionChanged, this, &ArrayTableModel::pushSelectionToView);
}

ArrayTableModel::~ArrayTableModel() = default;

void ArrayTableModel::setColumns(const QList<Column> &columns)
{
    // The number of columns may change, so the whole model is reset; the selection lost by that is
    // restored below.
    beginResetModel();
    m_columns = columns;
    for (const Column &column : columns)
        m_controller->addObservedKeyPath(column.keyPath);
    endResetModel();
    pushSelectionToView();
}

// The first match wins; -1 when no column has the identifier.
int ArrayTableModel::columnForIdentifier(const QString &identifier) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).identifier == identifier)
            return static_cast<int>(i);
    }
    return -1;
}

ManagedObject *ArrayTableModel::objectAtRow(int row) const
{
    return m_controller ? m_controller->objectAt(row) : nullptr;
}

int ArrayTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() || !m_controller ? 0 : m_controller->count();
}

int ArrayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ArrayTableModel::data(const QModelIndex &index, int role) const
{
    ManagedObject *object = objectAtRow(index.row());
    if (!object || index.column() >= m_columns.size())
        return {};
    const Column &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::DecorationRole: {
        // A column's value function takes precedence over its key path; the transformer then
        // applies to either result. A transformer name that is not found leaves the value as it
        // is.
        QVariant value = column.value ? column.value(object) : object->valueForKeyPath(column.keyPath);
        if (!column.valueTransformerName.isEmpty()) {
            if (const ValueTransformer *transformer =
                    ValueTransformer::valueTransformerForName(column.valueTransformerName))
                value = transformer->transformedValue(value);
        }
        // An image is given only as decoration and anything else only as text, so a cell never
        // shows both.
        const bool image = value.userType() == QMetaType::QImage;
        if (role == Qt::DecorationRole)
            return image ? value : QVariant();
        return image ? QVariant() : displayable(value);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case ObjectRole:
        return KeyValueCoding::toVariant(object);
    default:
        return {};
    }
}

bool ArrayTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ManagedObject *object = objectAtRow(index.row());
    if (role != Qt::EditRole || !object || index.column() >= m_columns.size() ||
        !m_columns.at(index.column()).editable)
        return false;
    const Column &column = m_columns.at(index.column());
    QVariant stored = value;
    if (!column.valueTransformerName.isEmpty()) {
        const ValueTransformer *transformer =
            ValueTransformer::valueTransformerForName(column.valueTransformerName);
        // Without a way back from the shown form the edit is refused, rather than storing the
        // shown form in the object.
        if (!transformer || !transformer->allowsReverseTransformation())
            return false;
        stored = transformer->reverseTransformedValue(value);
    }
    if (!object->setValueForKeyPath(column.keyPath, stored).ok())
        return false;
    // The row follows from the context's change notification, which may move it.
    if (object->context())
        object->context()->processPendingChanges();
    // By now the object may be in another row or filtered out, so `index` must not be used to find
    // it again.
    return true;
}

QVariant ArrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == ColumnIdentifierRole)
        return m_columns.at(section).identifier;
    if (role == Qt::DecorationRole && !m_columns.at(section).headerImage.isNull())
        return m_columns.at(section).headerImage;
    if (role == Qt::ToolTipRole) {
        const QString tip = headerToolTip(m_columns.at(section).headerImage);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

// An image named "Star" looks up "_TableHeaderToolTip_Star". Getting the key itself back counts as
// having no text, and the tip is then empty.
QString ArrayTableModel::headerToolTip(const QImage &headerImage)
{
    // An icon says little on its own: its tip names what the column shows.
    const QString name = headerImage.text(QStringLiteral("Name"));
    if (name.isEmpty())
        return {};
    const QString key = QStringLiteral("_TableHeaderToolTip_") + name;
    const QString tip = localizedString(key);
    return tip == key ? QString() : tip;
}

Qt::ItemFlags ArrayTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size() && m_columns.at(index.column()).editable)
        result |= Qt::ItemIsEditable;
    return result;
}

void ArrayTableModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes column -1 for "no sorting"; the current order then stays.
    if (!m_controller || column < 0 || column >= m_columns.size())
        return;
    const Column &chosen = m_columns.at(column);
    const QString path = chosen.sortKeyPath.isEmpty() ? chosen.keyPath : chosen.sortKeyPath;
    // The chosen column comes first and the earlier ones break its ties. With name, age in force,
    // choosing age gives age, name; choosing it again in the other direction replaces its entry
    // instead of adding a second.
    QList<SortDescriptor> descriptors{SortDescriptor(path, order == Qt::AscendingOrder, chosen.comparison)};
    for (const SortDescriptor &descriptor : m_controller->sortDescriptors()) {
        if (descriptor.keyPath() != path)
            descriptors.append(descriptor);
    }
    m_controller->setSortDescriptors(descriptors);
}

void ArrayTableModel::emitRowChanged(int row)
{
    // Any cell may depend on the changed object, so the whole row is reported. Without columns
    // there is no valid index to report.
    if (!m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

void ArrayTableModel::attachSelectionModel(QItemSelectionModel *selectionModel)
{
    // The former selection model must no longer write to the controller; this also avoids a double
    // connection when the same one is attached again.
    if (m_selectionModel)
        disconnect(m_selectionModel, nullptr, this, nullptr);
    m_selectionModel = selectionModel;
    if (!selectionModel)
        return;
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
            &ArrayTableModel::takeSelectionFromView);
    // On attaching, the controller's selection replaces whatever the view had selected.
    pushSelectionToView();
}

void ArrayTableModel::pushSelectionToView()
{
    if (!m_selectionModel || !m_controller || m_syncingSelection || m_columns.isEmpty())
        return;
    // select() below signals a change that would come straight back through
    // takeSelectionFromView().
    m_syncingSelection = true;
    QItemSelection selection;
    const int lastColumn = static_cast<int>(m_columns.size()) - 1;
    const QList<int> rows = m_controller->selectionIndexes();
    for (const int row : rows)
        selection.select(index(row, 0), index(row, lastColumn));
    // A single call replaces the old selection, so the view never reports a half-built one; with
    // no rows it clears the view.
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made.
    if (!rows.isEmpty())
        m_selectionModel->setCurrentIndex(index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    m_syncingSelection = false;
}

void ArrayTableModel::takeSelectionFromView()
{
    if (!m_selectionModel || !m_controller || m_syncingSelection)
        return;
    m_syncingSelection = true;
    QList<int> rows;
    const QItemSelection selected = m_selectionModel->selection();
    for (const QItemSelectionRange &range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // Ranges come in no set order and may share rows: cells in rows 4, 4 and 2 become rows 2, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const bool changed = m_controller->setSelectionIndexes(rows);
    // Cleared before the push below, which would otherwise return at once.
    m_syncingSelection = false;
    // The controller may have refused an empty selection: show what it kept.
    if (!changed || rows.isEmpty())
        pushSelectionToView();
}
