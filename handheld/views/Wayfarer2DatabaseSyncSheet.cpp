/*
 * Shows the changes of a second-generation device as a read-only table and applies them together.
 * The sheet owns the Wayfarer2DatabaseSync: nibDidLoad() copies its changes into the table's model
 * once, and the sync button reaches its sync() through SyncSheet::apply() and applyChanges(). The
 * inherited code handles the spinner, the failure line and closing.
 */
#include "handheld/views/Wayfarer2DatabaseSyncSheet.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "auxiliary/NibRegistry.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "platform/foundation/LocalizedString.h"

#include <QHeaderView>
#include <QLocale>
#include <QStandardItemModel>

namespace {

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// These button names must match the ones nibDidLoad() passes to connectOutlets(), or the buttons
// do nothing.
QWidget *buildNib(QObject *)
{
    return SyncSheet::buildInterface(text("_Wayfarer2DatabaseSync_CloseButton"),
                                     QStringLiteral("closeButton"), text("_Wayfarer2DatabaseSync_SyncButton"),
                                     QStringLiteral("syncButton"));
}

// The kind of entry in words; a kind this program does not know stays as the device named it.
QString kindText(const QString &affectedClassName)
{
    const QString key = QStringLiteral("_Wayfarer2DatabaseSync_Kind_") + affectedClassName;
    const QString kind = localizedString(key);
    // A lookup that returns its own key means there is no translation. For a class "Foo" the key
    // "_Wayfarer2DatabaseSync_Kind_Foo" comes back unchanged, and the cell shows "Foo".
    return kind == key ? affectedClassName : kind;
}

// Text for the remark column: a refusal gets a leading label before its reason, a conflict shows
// its remark alone, and a ready change leaves the cell empty.
QString statusText(const Wayfarer2Change &change)
{
    switch (change.status) {
    case Wayfarer2Change::Status::Refused:
        return text("_Wayfarer2DatabaseSync_RefusedStatus") + QStringLiteral(": ") + change.remark;
    case Wayfarer2Change::Status::Conflict:
        return change.remark;
    case Wayfarer2Change::Status::Ready:
        break;
    }
    return {};
}

} // namespace

Wayfarer2DatabaseSyncSheet::Wayfarer2DatabaseSyncSheet(std::unique_ptr<Wayfarer2DatabaseSync> sync)
    : m_sync(std::move(sync))
{
}

// Defined here because the header only forward-declares Wayfarer2DatabaseSync, and the unique_ptr
// needs the full type to delete it.
Wayfarer2DatabaseSyncSheet::~Wayfarer2DatabaseSyncSheet() = default;

// Must run before a sheet is loaded, since nibName() refers to the interface by this same name.
void Wayfarer2DatabaseSyncSheet::registerNib()
{
    NibRegistry::registerNib(QStringLiteral("Wayfarer2Sync.nib"), buildNib);
}

QString Wayfarer2DatabaseSyncSheet::titleForHeader() const
{
    return text("_Wayfarer2DatabaseSync_SheetTitleHeader");
}

void Wayfarer2DatabaseSyncSheet::nibDidLoad()
{
    m_table = outlet<AquaSelectionInfoTableView>(QStringLiteral("changeDictionariesTableView"));
    if (!m_table)
        return;
    // The table is the model's parent, so both go together. The five columns, their labels and the
    // items of each row below must stay in the same order.
    m_model = new QStandardItemModel(0, 5, m_table);
    m_model->setHorizontalHeaderLabels(
        {text("_Wayfarer2DatabaseSync_TimeColumn"), text("_Wayfarer2DatabaseSync_ChangeColumn"),
         text("_Wayfarer2DatabaseSync_KindColumn"), text("_Wayfarer2DatabaseSync_ObjectColumn"),
         text("_Wayfarer2DatabaseSync_RemarkColumn")});
    const QLocale locale;
    // The rows are a snapshot: later changes to the records would not show in the table.
    for (const Wayfarer2Change &change : m_sync->changes()) {
        QList<QStandardItem *> row = {
            new QStandardItem(locale.toString(change.time.toLocalTime(), QLocale::ShortFormat)),
            new QStandardItem(Wayfarer2DatabaseSync::changeTypeString(change.changeType)),
            new QStandardItem(kindText(change.affectedClassName)),
            new QStandardItem(change.description),
            new QStandardItem(statusText(change)),
        };
        // Colours the remark only: red for refused, amber for a conflict. Ready rows keep the
        // default colour.
        if (change.status != Wayfarer2Change::Status::Ready)
            row.last()->setForeground(change.status == Wayfarer2Change::Status::Refused
                                          ? QColor(0xb0, 0, 0x20)
                                          : QColor(0x9a, 0x60, 0));
        m_model->appendRow(row);
    }
    m_table->setModel(m_model);
    // Nothing here can be edited or picked, because the sync takes the whole list rather than a
    // selection.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEmptyListInformativeString(text("_Wayfarer2DatabaseSync_NoChangesOnDeviceInfo"));
    connectOutlets(QStringLiteral("closeButton"), QStringLiteral("syncButton"));
}

// Takes the same path as a click on the button, spinner and closing included.
void Wayfarer2DatabaseSyncSheet::sync()
{
    apply();
}

// Only success or failure matters to SyncSheet::apply(), so the report's contents are not passed
// on. On an error the sheet stays open with the message after failureText().
Result<void> Wayfarer2DatabaseSyncSheet::applyChanges()
{
    Result<Wayfarer2DatabaseSync::Report> report = m_sync->sync();
    if (!report)
        return Error{report.error()};
    return success();
}

QString Wayfarer2DatabaseSyncSheet::failureText() const
{
    return text("_Wayfarer2DatabaseSync_SaveFailed");
}
