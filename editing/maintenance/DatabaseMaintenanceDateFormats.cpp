/*
 * Builds and runs the sheet for unreadable and wrongly formatted event dates. The constructor
 * registers a builder for the widget tree, and nibDidLoad fills the format pop-up and wires the
 * buttons by looking widgets up by object name. A search collects events into m_failedDates and
 * shows them in a second dialog, where row n of the table stands for entry n of that list. An edit
 * in the date column goes through that index straight to the event, so list and table must be
 * refilled together. Adjusting is independent of the search and works on the whole context.
 */
#include "editing/maintenance/DatabaseMaintenanceDateFormats.h"

#include "auxiliary/NibRegistry.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Used both to register the builder and as the answer of nibName, so the two cannot drift apart.
const QString dateFormatsNib = QStringLiteral("DatabaseMaintenanceDateFormats.nib");

// Creates the widgets by hand and returns their holder. The object names set here are what outlet
// looks up later, so renaming one silently disconnects the code that uses it.
QWidget *buildDateFormatsNib(QObject *)
{
    auto parts = DatabaseMaintenanceBaseDialog::buildParts(
        QStringLiteral("_DatabaseMaintenanceDateFormats_Explanation"), QSize(520, 220));
    auto *row = new QHBoxLayout;
    row->addWidget(
        new QLabel(localizedString("_DatabaseMaintenanceDateFormats_NewFormatLabel"), parts.content));
    auto *popUp = new QComboBox(parts.content);
    popUp->setObjectName(QStringLiteral("newDateFormatPopup"));
    row->addWidget(popUp, 1);
    parts.layout->addLayout(row);
    parts.layout->addStretch(1);
    // Each pair is a button's object name, which nibDidLoad searches for, and the key of its
    // title.
    parts = DatabaseMaintenanceBaseDialog::finishParts(
        parts, {{QStringLiteral("searchNotInterpretedDatesButton"),
                 QStringLiteral("_DatabaseMaintenanceDateFormats_SearchButton")},
                {QStringLiteral("adjustDateFormatButton"),
                 QStringLiteral("_DatabaseMaintenanceDateFormats_AdjustButton")}});
    return parts.holder;
}

// The order must match the header labels and the column count of 3 given to the table.
enum Column { WarningColumn, DescriptionColumn, DateColumn };

} // namespace

// A row without an event reads as an empty text instead of failing.
QString FailedDate::date() const
{
    return m_object ? m_object->date() : QString();
}

// The row keeps a plain pointer to the event, so the event may have been deleted since the search;
// a write to such an event is dropped.
void FailedDate::setDate(const QString &date)
{
    if (m_object && !m_object->isDeleted())
        m_object->setDate(date);
}

QString FailedDate::objectDescription() const
{
    return m_object ? m_object->objectDescription() : QString();
}

// Parses the current text on each call instead of storing a state, so calling it again after
// setDate gives the new answer. A readable date gives a null image, which turns into an empty icon
// and so clears the cell.
QImage FailedDate::warningSign() const
{
    if (!DateParser::dateFromString(date()).isValid())
        return Images::imageNamed(QStringLiteral("AlertIcon.png"), QSize(16, 16));
    return {};
}

DatabaseMaintenanceDateFormats::DatabaseMaintenanceDateFormats(ObjectContext *context)
    : DatabaseMaintenanceBaseDialog(context)
{
    // Every instance runs this, but only the first registration of the name counts.
    NibRegistry::registerNibIfAbsent(dateFormatsNib, buildDateFormatsNib);
}

QString DatabaseMaintenanceDateFormats::nibName() const
{
    return dateFormatsNib;
}

QString DatabaseMaintenanceDateFormats::titleForHeader() const
{
    return localizedString("_DatabaseMaintenanceDateFormats_HeaderTitle");
}

QComboBox *DatabaseMaintenanceDateFormats::newDateFormatPopup() const
{
    return outlet<QComboBox>(QStringLiteral("newDateFormatPopup"));
}

// Both the list and the pop-up are emptied first, so loading again does not double the formats.
// Each outlet is checked, and a missing widget only loses its own function.
void DatabaseMaintenanceDateFormats::nibDidLoad()
{
    m_failedDates.clear();
    if (QComboBox *popUp = newDateFormatPopup()) {
        popUp->clear();
        // Adding to an empty combo box selects the first item, so a format is already chosen when
        // the user presses the adjust button without touching the pop-up.
        for (const QString &format : DatabaseMaintenanceTools::fullDateFormats())
            popUp->addItem(format);
    }
    connectCloseButton();
    if (auto *search = outlet<QPushButton>(QStringLiteral("searchNotInterpretedDatesButton")))
        connect(search, &QPushButton::clicked, this, [this] { searchNotInterpretedDates(); });
    if (auto *adjust = outlet<QPushButton>(QStringLiteral("adjustDateFormatButton")))
        connect(adjust, &QPushButton::clicked, this,
                [this] { (void)adjustDateFormat(); }); // the alert shows the counts
}

// Runs a fresh search each time and replaces the earlier result. Without a context the list stays
// empty and the user gets the same alert as when no unreadable date exists.
void DatabaseMaintenanceDateFormats::searchNotInterpretedDates()
{
    m_failedDates.clear();
    showProgress(true);
    if (context()) {
        for (Event *event : DatabaseMaintenanceTools::eventsWithUnreadableDates(*context()))
            m_failedDates.append(FailedDate(event));
    }
    showProgress(false);
    // Leaves before the dialog is built or refilled, so an empty table is never opened from here.
    if (m_failedDates.isEmpty()) {
        showAlert(localizedString("_DatabaseMaintenanceDateFormats_NoFailedDatesFoundHeadline"),
                  localizedString("_DatabaseMaintenanceDateFormats_NoFailedDatesFoundInformative"));
        return;
    }
    // The dialog is built on the first search that finds something and reused afterwards, which
    // also keeps the signal connections single. The QPointer turns null if the dialog is destroyed
    // with its parent sheet, and the next search then builds a new one.
    if (!m_failedDatesDialog) {
        m_failedDatesDialog = new QDialog(sheet());
        m_failedDatesDialog->setObjectName(QStringLiteral("failedDatesDialog"));
        m_failedDatesDialog->setWindowModality(Qt::WindowModal);
        m_failedDatesDialog->resize(620, 380);
        auto *layout = new QVBoxLayout(m_failedDatesDialog);
        auto *explanation = new QLabel(
            localizedString("_DatabaseMaintenanceDateFormats_FailedDatesExplanation"), m_failedDatesDialog);
        explanation->setWordWrap(true);
        layout->addWidget(explanation);
        m_failedDatesTable = new QTableWidget(0, 3, m_failedDatesDialog);
        m_failedDatesTable->setObjectName(QStringLiteral("failedDatesTableView"));
        m_failedDatesTable->setHorizontalHeaderLabels(
            {QString(), localizedString("_DatabaseMaintenanceDateFormats_ObjectColumn"),
             localizedString("_DatabaseMaintenanceDateFormats_DateColumn")});
        m_failedDatesTable->verticalHeader()->hide();
        m_failedDatesTable->horizontalHeader()->setSectionResizeMode(WarningColumn, QHeaderView::Fixed);
        m_failedDatesTable->horizontalHeader()->resizeSection(WarningColumn, 24);
        m_failedDatesTable->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
        m_failedDatesTable->horizontalHeader()->resizeSection(DateColumn, 200);
        layout->addWidget(m_failedDatesTable, 1);
        auto *close =
            new QPushButton(localizedString("_DatabaseMaintenance_CloseButton"), m_failedDatesDialog);
        close->setObjectName(QStringLiteral("closeFailedDatesDialogButton"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, [this] { closeFailedDatesDialog(); });
        // itemChanged reports changes made by code as well as typing. Setting the warning icon
        // below raises it again for the warning column, and the column test ends that nested call
        // at once. The row test protects the index into m_failedDates.
        connect(m_failedDatesTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
            if (item->column() != DateColumn || item->row() >= m_failedDates.size())
                return;
            FailedDate &row = m_failedDates[item->row()];
            // A change that leaves the text as the event has it, such as one of appearance only,
            // must not write to the event.
            if (item->text() == row.date())
                return;
            // The event is updated first and the context processes the change before the icon is
            // worked out, since warningSign reads the date back from the event. For a still
            // unreadable text the new value is stored and the icon stays.
            row.setDate(item->text());
            if (context())
                context()->processPendingChanges();
            // The warning goes as soon as the typed date can be read.
            if (QTableWidgetItem *warning = m_failedDatesTable->item(item->row(), WarningColumn))
                warning->setIcon(QIcon(QPixmap::fromImage(row.warningSign())));
        });
    }
    fillFailedDatesTable();
    // Returns at once while the dialog stays up, so edits arrive later through the handler above.
    m_failedDatesDialog->open();
}

void DatabaseMaintenanceDateFormats::fillFailedDatesTable()
{
    // Putting items into the table would otherwise raise itemChanged for each cell and run the
    // edit handler on half-filled rows. The block ends when the function returns.
    const QSignalBlocker blocker(m_failedDatesTable);
    // Fits the table to the new result: after 5 rows and then a search finding 2, rows 2 to 4 are
    // dropped and setItem replaces the items in rows 0 and 1. The table owns the items and deletes
    // the replaced ones.
    m_failedDatesTable->setRowCount(static_cast<int>(m_failedDates.size()));
    for (int row = 0; row < m_failedDates.size(); ++row) {
        const FailedDate &failed = m_failedDates.at(row);
        auto *warning = new QTableWidgetItem;
        warning->setIcon(QIcon(QPixmap::fromImage(failed.warningSign())));
        warning->setFlags(Qt::ItemIsEnabled);
        m_failedDatesTable->setItem(row, WarningColumn, warning);
        auto *description = new QTableWidgetItem(failed.objectDescription());
        // Leaving out the editable flag makes this cell read-only; the date item keeps the default
        // flags and is the one the user can type into.
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_failedDatesTable->setItem(row, DescriptionColumn, description);
        m_failedDatesTable->setItem(row, DateColumn, new QTableWidgetItem(failed.date()));
    }
}

// Closing only hides the dialog for reuse. Nothing needs saving here because each edit was written
// when it was made.
void DatabaseMaintenanceDateFormats::closeFailedDatesDialog()
{
    if (m_failedDatesDialog)
        m_failedDatesDialog->close();
}

// Returns the default counts and shows no alert when there is no context, no pop-up or no chosen
// format. After a run the sheet stays open, so another format can be applied or a search started.
DatabaseMaintenanceTools::DateCounts DatabaseMaintenanceDateFormats::adjustDateFormat()
{
    DatabaseMaintenanceTools::DateCounts counts;
    QComboBox *popUp = newDateFormatPopup();
    if (!context() || !popUp || popUp->currentText().isEmpty())
        return counts;
    showProgress(true);
    counts = DatabaseMaintenanceTools::adjustDateFormat(*context(), popUp->currentText());
    showProgress(false);
    // The order of the arguments has to follow the placeholders of the localized text: changed,
    // unchanged, partial, failed.
    showAlert(localizedString("_DatabaseMaintenanceDateFormats_AdjustDatesCompletedHeadline"),
              formatString(localizedString("_DatabaseMaintenanceDateFormats_AdjustDatesCompletedInformative"),
                           counts.changed, counts.unchanged, counts.partial, counts.failed));
    return counts;
}
