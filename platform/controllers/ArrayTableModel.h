#pragma once
// A table model over an ArrayController for QTableView: one row per arranged object, one column
// per (identifier, key path). Row changes of the controller arrive as the model's own row signals
// (inserted, removed, moved, changed); only a rearrangement resets. A selection model attached
// with attachSelectionModel mirrors the controller's selection both ways. Clicking a column's
// header sorts by it first, keeping the earlier keys behind it. Values are shown as they are, or
// through a named value transformer; an image value is the cell's decoration, not its text. Outside
// text stays plain (the model never marks up).
//
// The controller is not owned and must outlive the model, or be its parent.

#include "platform/controllers/ArrayController.h"
#include "platform/store/SortDescriptor.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class ManagedObject;
class QItemSelection;
class QItemSelectionModel;

class ArrayTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The arranged object of a row, as a KeyValueCoding * variant.
    static constexpr int ObjectRole = Qt::UserRole + 1;
    // A column's identifier, answered by headerData for the horizontal header.
    static constexpr int ColumnIdentifierRole = Qt::UserRole + 2;

    struct Column {
        QString identifier;
        QString keyPath;
        QString title;
        // Sorting by this column; empty sortKeyPath means keyPath.
        QString sortKeyPath;
        SortDescriptor::Comparison comparison = SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare;
        // A value transformer registered under this name turns the value into what is shown.
        QString valueTransformerName;
        bool editable = false;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // A header showing an image instead of (or beside) the title.
        QImage headerImage;
        // When set, what the column shows of an object instead of its keyPath's value (a value that
        // depends on the list's owner, such as an age from a reference date); keyPath still names
        // what the column observes.
        std::function<QVariant(const ManagedObject *object)> value;
    };

    explicit ArrayTableModel(ArrayController *controller, QObject *parent = nullptr);
    ~ArrayTableModel() override;

    ArrayController *controller() const { return m_controller; }
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    // -1 for an unknown identifier.
    int columnForIdentifier(const QString &identifier) const;
    ManagedObject *objectAtRow(int row) const;

    // Mirrors the controller's selection into the view's selection model and back.
    void attachSelectionModel(QItemSelectionModel *selectionModel);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // What an icon header (an image of Images, known by its name) stands for; empty for others.
    static QString headerToolTip(const QImage &headerImage);
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Makes the column the first sort key, dropping an earlier key of the same path.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void pushSelectionToView();
    void takeSelectionFromView();
    void emitRowChanged(int row);

    QPointer<ArrayController> m_controller;
    QList<Column> m_columns;
    QPointer<QItemSelectionModel> m_selectionModel;
    bool m_syncingSelection = false;
};
