/*
 * Lets the user choose which changes of a first-generation device to apply. The sheet owns the
 * WayfarerDatabaseSync and shows one row for each of its changes; a tick writes straight into the
 * matching record, so the choice is already in place when OK calls sync(). Cancel and a successful
 * sync both end in willClose(), which closes the device's copy. After a failure the sheet stays
 * open with the ticks as they were.
 */
#include "handheld/views/WayfarerDatabaseSyncSheet.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "auxiliary/NibRegistry.h"
#include "handheld/WayfarerDatabaseSync.h"
#include "platform/foundation/LocalizedString.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// The names "cancelButton" and "okButton" are repeated in nibDidLoad(), which wires the buttons by
// them; change both places together.
QWidget *buildNib(QObject *)
{
    return SyncSheet::buildInterface(text("_Common_CancelButton"), QStringLiteral("cancelButton"),
                                     text("_Common_OKButton"), QStringLiteral("okButton"));
}

// The table's kind in words; a table this program does not know stays as the device named it.
QString kindText(const QString &table)
{
    const QString key = QStringLiteral("_WayfarerDatabaseSync_Kind_") + table;
    const QString kind = localizedString(key);
    // An untranslated key comes back as itself: table "Foo" gives "_WayfarerDatabaseSync_Kind_Foo"
    // again, so the cell shows "Foo".
    return kind == key ? table : kind;
}

} // namespace

WayfarerDatabaseSyncSheet::WayfarerDatabaseSyncSheet(std::unique_ptr<WayfarerDatabaseSync> sync)
    : m_sync(std::move(sync))
{
}

// The header knows WayfarerDatabaseSync only by name, so the unique_ptr's deletion has to be
// compiled here.
WayfarerDatabaseSyncSheet::~WayfarerDatabaseSyncSheet() = default;

void WayfarerDatabaseSyncSheet::registerNib()
{
    NibRegistry::registerNib(QStringLiteral("WayfarerSync.nib"), buildNib);
}

QString WayfarerDatabaseSyncSheet::titleForHeader() const
{
    return text("_WayfarerDatabaseSync_SheetTitleHeader");
}

void WayfarerDatabaseSyncSheet::nibDidLoad()
{
    m_table = outlet<AquaSelectionInfoTableView>(QStringLiteral("changeDictionariesTableView"));
    if (!m_table)
        return;
    // Owned by the table. Column 0 is the tick box, which the itemChanged handler below relies on.
    m_model = new QStandardItemModel(0, 5, m_table);
    m_model->setHorizontalHeaderLabels(
        {text("_WayfarerDatabaseSync_ApplyColumn"), text("_WayfarerDatabaseSync_ChangeColumn"),
         text("_WayfarerDatabaseSync_KindColumn"), text("_WayfarerDatabaseSync_ObjectColumn"),
         text("_WayfarerDatabaseSync_RemarkColumn")});
    for (const WayfarerChange &change : m_sync->changes()) {
        auto *tick = new QStandardItem;
        // Checkable and editable are separate flags: the box can be clicked while the cell accepts
        // no typing.
        tick->setCheckable(true);
        tick->setCheckState(change.active ? Qt::Checked : Qt::Unchecked);
        tick->setEditable(false);
        QList<QStandardItem *> row = {
            tick, new QStandardItem(change.typeString), new QStandardItem(kindText(change.table)),
            new QStandardItem(change.objectDescription), new QStandardItem(change.remark)};
        // Only the remark turns red; the tick keeps the state the record came with.
        if (change.status == WayfarerChange::Status::Refused)
            row.last()->setForeground(QColor(0xb0, 0, 0x20));
        m_model->appendRow(row);
    }
    // The tick box is the record's "active".
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // The row number doubles as the index into changes(), so the model must keep the order of
        // the list and must not be sorted. Changes in other columns are ignored. The handler is
        // connected after the rows are filled, so it hears only later changes.
        if (item->column() == 0 && item->row() < m_sync->changes().size())
            m_sync->changes()[item->row()].active = item->checkState() == Qt::Checked;
    });
    m_table->setModel(m_model);
    // This stops text editing but not ticking, which does not go through an editor.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    connectOutlets(QStringLiteral("cancelButton"), QStringLiteral("okButton"));
}

void WayfarerDatabaseSyncSheet::syncWindowOK()
{
    apply();
}

void WayfarerDatabaseSyncSheet::syncWindowCancel()
{
    close();
}

// Runs on the same records the ticks have altered. The report is dropped, since SyncSheet::apply()
// needs only success or the error.
Result<void> WayfarerDatabaseSyncSheet::applyChanges()
{
    Result<WayfarerDatabaseSync::Report> report = m_sync->sync();
    if (!report)
        return Error{report.error()};
    return success();
}

QString WayfarerDatabaseSyncSheet::failureText() const
{
    return text("_WayfarerDatabaseSync_SaveFailed");
}

// Called by SyncSheet::close() while the sheet is still open, and before either callback. A failed
// sync doesn't come here, so the copy stays open for another try with OK.
void WayfarerDatabaseSyncSheet::willClose()
{
    // Nothing more is read from the device's copy: it goes now, not with a later fetch.
    m_sync->close();
}
