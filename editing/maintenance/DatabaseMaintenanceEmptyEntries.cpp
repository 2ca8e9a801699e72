/*
 * Finds the entries without data, shows them in a read-only table and deletes them on request.
 * Opening the sheet drives the order: nibDidLoad starts the progress indicator with the remove
 * button disabled, and search, run once the sheet is open, fills the table, enables the button and
 * stops the indicator. The result stays in m_unusedEntries between the two steps, so removal acts
 * on exactly the list that was shown.
 */
#include "editing/maintenance/DatabaseMaintenanceEmptyEntries.h"

#include "auxiliary/NibRegistry.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"
#include "model/BaseObject.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString emptyEntriesNib = QStringLiteral("DatabaseMaintenanceEmptyEntries.nib");

// The table starts with no rows; search finds it by its object name and fills it. The two columns,
// kind and description, are addressed there by the numbers 0 and 1.
QWidget *buildEmptyEntriesNib(QObject *)
{
    auto parts = DatabaseMaintenanceBaseDialog::buildParts(QString(), QSize(560, 360));
    auto *table = new QTableWidget(0, 2, parts.content);
    table->setObjectName(QStringLiteral("unusedEntriesTableView"));
    table->setHorizontalHeaderLabels(
        {localizedString(QStringLiteral("_DatabaseMaintenanceEmptyEntries_KindColumn")),
         localizedString(QStringLiteral("_DatabaseMaintenanceEmptyEntries_DescriptionColumn"))});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    parts.layout->addWidget(table, 1);
    parts = DatabaseMaintenanceBaseDialog::finishParts(
        parts,
        {{QStringLiteral("removeButton"), QStringLiteral("_DatabaseMaintenanceEmptyEntries_RemoveButton")}});
    return parts.holder;
}

// The kind of an object as a user reads it: an event's kind, the entity's own text, else its
// class name.
QString kindText(const BaseObject *object)
{
    if (const auto *event = dynamic_cast<const Event *>(object)) {
        // An event without a kind text falls through to the lookup by class name.
        if (const QString kind = event->localizedEventTypeString(); !kind.isEmpty())
            return kind;
    }
    // A lookup that gives back the key itself counts as having no translation. For a class named
    // Person the key ends in _Kind_Person, and if that comes back unchanged the row shows plain
    // Person.
    const QString key = QStringLiteral("_DatabaseMaintenanceEmptyEntries_Kind_") + object->className();
    const QString text = localizedString(key);
    return text == key ? object->className() : text;
}

} // namespace

DatabaseMaintenanceEmptyEntries::DatabaseMaintenanceEmptyEntries(ObjectContext *context)
    : DatabaseMaintenanceBaseDialog(context)
{
    NibRegistry::registerNibIfAbsent(emptyEntriesNib, buildEmptyEntriesNib);
}

QString DatabaseMaintenanceEmptyEntries::nibName() const
{
    return emptyEntriesNib;
}

QString DatabaseMaintenanceEmptyEntries::titleForHeader() const
{
    return localizedString(QStringLiteral("_DatabaseMaintenanceEmptyEntries_HeaderTitle"));
}

// Removal stays disabled until search has a result, because m_unusedEntries is still unfilled
// here. The progress indicator switched on at the end is switched off by search.
void DatabaseMaintenanceEmptyEntries::nibDidLoad()
{
    connectCloseButton();
    if (auto *remove = outlet<QPushButton>(QStringLiteral("removeButton"))) {
        remove->setEnabled(false);
        connect(remove, &QPushButton::clicked, this, [this] { removeEmptyEntries(); });
    }
    showProgress(true);
}

// The search waits for a successful opening because it writes to the sheet's widgets. If opening
// fails, nothing is searched and the list keeps its state.
bool DatabaseMaintenanceEmptyEntries::openAsSheetModalForWindow(QWidget *window)
{
    const bool opened = BaseSheet::openAsSheetModalForWindow(window);
    if (opened)
        search();
    return opened;
}

// Replaces the earlier result and brings table, button and text in line with it; it can be called
// again. Without a context the result is empty, which shows the text for nothing found.
void DatabaseMaintenanceEmptyEntries::search()
{
    m_unusedEntries = context() ? DatabaseMaintenanceTools::emptyEntries(*context()) : QList<BaseObject *>();
    if (auto *table = outlet<QTableWidget>(QStringLiteral("unusedEntriesTableView"))) {
        // Shrinks or grows the table to the result, so a repeated search leaves no old rows
        // behind.
        table->setRowCount(static_cast<int>(m_unusedEntries.size()));
        for (int row = 0; row < m_unusedEntries.size(); ++row) {
            const BaseObject *entry = m_unusedEntries.at(row);
            auto *kind = new QTableWidgetItem(kindText(entry));
            kind->setIcon(QIcon(QPixmap::fromImage(entry->objectIcon())));
            table->setItem(row, 0, kind);
            table->setItem(row, 1, new QTableWidgetItem(entry->objectDescription()));
        }
    }
    // With an empty result the button stays disabled and the sheet can only be closed.
    if (auto *remove = outlet<QPushButton>(QStringLiteral("removeButton")))
        remove->setEnabled(!m_unusedEntries.isEmpty());
    if (auto *text = outlet<QLabel>(QStringLiteral("informativeText"))) {
        text->setText(
            m_unusedEntries.isEmpty()
                ? localizedString(
                      QStringLiteral("_DatabaseMaintenanceEmptyEntries_NoEmptyEntriesFoundInformative"))
                : formatString(localizedString(QStringLiteral(
                                   "_DatabaseMaintenanceEmptyEntries_EmptyEntriesFoundInformative")),
                               static_cast<int>(m_unusedEntries.size())));
    }
    showProgress(false);
}

// Deletes the entries of the last search without searching again. The list holds plain pointers,
// so it is emptied right after the removal to keep nobody from reaching deleted entries through
// unusedEntries.
void DatabaseMaintenanceEmptyEntries::removeEmptyEntries()
{
    if (context())
        DatabaseMaintenanceTools::removeEntries(*context(), m_unusedEntries);
    m_unusedEntries.clear();
    close();
}
