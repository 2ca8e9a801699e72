/*
 * Lists the saved reports in a table, where the user can remove the selected ones or open one for
 * editing. buildInterface makes the array controller, the table model on top of it and the table
 * on top of that; nibDidLoad then fills the controller and connects the signals, so it needs
 * buildInterface to have run. Double click, context menu and bar buttons end in removeReport or
 * editReport, which read the selection afresh through selectedReports.
 */
#include "publishing/reports/views/SavedReportsPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ColumnDescription.h"
#include "editing/EditingAlert.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedReport.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/views/ReportEditorWindowController.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SavedReportsPane::SavedReportsPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

SavedReportsPane::~SavedReportsPane() = default;

QString SavedReportsPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_SavedReportsPaneName"_s);
}

QWidget *SavedReportsPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_arrayController = new ArrayController(this);
    // Sorting goes by the stored date, not by the text the date column shows, so the locale's date
    // format has no effect on the order.
    m_arrayController->setSortDescriptors({SortDescriptor(u"date"_s, false)});
    m_tableModel = new ArrayTableModel(m_arrayController, this);
    // The order counts: the date formatter below and the header's resize modes address the columns
    // by index, 0 for the title and 1 for the date.
    static constexpr ColumnDescription columns[] = {
        {"title", "title", "", "", "_SavedReportsPane_TitleColumn"},
        {"date", "date", "", "", "_SavedReportsPane_DateColumn"},
    };
    QList<ArrayTableModel::Column> tableColumns = ColumnDescription::columns(columns);
    // Replaces the date column's plain value with local time in the locale's short format; a
    // report without a valid date gets an empty cell.
    tableColumns[1].value = [](const ManagedObject *object) -> QVariant {
        const QDateTime when = object->valueForKey(u"date"_s).toDateTime();
        return when.isValid() ? QLocale().toString(when.toLocalTime(), QLocale::ShortFormat) : QString();
    };
    m_tableModel->setColumns(tableColumns);

    m_table = new QTableView(content);
    m_table->setObjectName(u"savedReportsTableView"_s);
    m_table->setModel(m_tableModel);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_table);

    // The label is a child of the viewport and in no layout, so it lies over the empty table and
    // its geometry has to be set by hand.
    m_emptyLabel =
        new QLabel(localizedString(u"_SavedReportsPane_EmptyListInformativeString"_s), m_table->viewport());
    m_emptyLabel->setObjectName(u"emptyListLabel"_s);
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setStyleSheet(u"color: gray;"_s);
    return content;
}

void SavedReportsPane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    m_arrayController->setEntityContent(functionPaneDescription()->managedObjectContext(), u"SavedReport"_s);
    connect(m_table, &QTableView::doubleClicked, this, [this] { editReport(); });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // With nothing selected there is no menu to show.
        QMenu *menu = menuForSelectedObjects(selectedReports());
        if (!menu)
            return;
        // The menu's parent is the table, so without this each right click would leave another
        // menu alive until the table goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup returns at once, unlike exec. The position arrives in the viewport's coordinates,
        // hence the mapping through the viewport and not the table.
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    // setModel gives the table a new selection model, so this connection holds only for the model
    // set in buildInterface; setting another one later means connecting again.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });
    auto followRows = [this] {
        const bool empty = m_tableModel->rowCount() == 0;
        m_emptyLabel->setVisible(empty);
        // Leaves 20 pixels free on each side: a viewport of 300 by 200 gives a label of 260 by 160
        // at (20, 20).
        m_emptyLabel->setGeometry(m_table->viewport()->rect().adjusted(20, 20, -20, -20));
        updateButtons();
    };
    connect(m_tableModel, &QAbstractItemModel::rowsInserted, this, followRows);
    connect(m_tableModel, &QAbstractItemModel::rowsRemoved, this, followRows);
    connect(m_tableModel, &QAbstractItemModel::modelReset, this, followRows);
    // Rows may already be there before the signals are connected, so the first state of label and
    // buttons is set by a direct call.
    followRows();
}

QWidget *SavedReportsPane::firstResponderAfterNibDidLoad() const
{
    return m_table;
}

void SavedReportsPane::populateBottomButtonBar(ButtonBar *bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    m_removeButton = new ButtonBarButton(
        Images::imageNamed(u"RemoveButton.png"_s), QString(), [this] { removeReport(); }, 20);
    m_removeButton->setObjectName(u"removeButton"_s);
    bar->addView(m_removeButton, true, false);
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s), QString(), [this] { editReport(); }, 20);
    m_editButton->setObjectName(u"editButton"_s);
    bar->addView(m_editButton, true, true);
    // The new buttons take their enabled state from the current selection at once instead of
    // waiting for the next change.
    updateButtons();
}

// Runs on selection changes, on row changes and when the bar is filled. The bar and the table are
// built in separate methods, so each pointer is checked before use.
void SavedReportsPane::updateButtons()
{
    const bool any = !selectedReports().isEmpty();
    if (m_removeButton)
        m_removeButton->setEnabled(any);
    if (m_editButton)
        m_editButton->setEnabled(any);
    if (m_emptyLabel && m_table)
        m_emptyLabel->setGeometry(m_table->viewport()->rect().adjusted(20, 20, -20, -20));
}

QList<SavedReport *> SavedReportsPane::selectedReports() const
{
    QList<SavedReport *> reports;
    if (!m_table || !m_table->selectionModel())
        return reports;
    // selectedRows gives one index per row, so a report appears once despite the two columns. The
    // row number is used directly on the array controller, which relies on model and controller
    // keeping the same order; the cast drops a row whose object is no SavedReport.
    for (const QModelIndex &row : m_table->selectionModel()->selectedRows())
        if (auto *report = dynamic_cast<SavedReport *>(m_arrayController->objectAt(row.row())))
            reports.append(report);
    return reports;
}

// The list only decides whether there is a menu; the actions read the selection again when
// triggered. Returns null for an empty list, which the caller has to check.
QMenu *SavedReportsPane::menuForSelectedObjects(const QList<SavedReport *> &selected)
{
    if (selected.isEmpty())
        return nullptr;
    auto *menu = new QMenu(m_table);
    QAction *remove = menu->addAction(localizedString(u"_SavedReportsPane_RemoveReportContextualMenuItem"_s));
    connect(remove, &QAction::triggered, this, [this] { removeReport(); });
    QAction *edit = menu->addAction(localizedString(u"_SavedReportsPane_EditReportContextualMenuItem"_s));
    connect(edit, &QAction::triggered, this, [this] { editReport(); });
    return menu;
}

void SavedReportsPane::removeReport()
{
    const QList<SavedReport *> selected = selectedReports();
    if (selected.isEmpty())
        return;
    // The question names a single report by its title; for three reports the argument is "3" and
    // the key is the plural one.
    const QString argument =
        selected.size() == 1 ? selected.front()->title() : QString::number(selected.size());
    const QString messageKey = selected.size() == 1 ? u"_SavedReportsPane_RemoveReportMessageText"_s
                                                    : u"_SavedReportsPane_RemoveReportsMessageText"_s;
    // Asked before anything is touched, so a refusal leaves editors and reports as they were.
    if (!EditingAlert::confirmRemoval(m_table ? m_table->window() : nullptr, messageKey, argument,
                                      u"_SavedReportsPane_RemoveReportInformativeText"_s))
        return;
    QList<ManagedObject *> objects;
    for (SavedReport *report : selected) {
        // An open editor of a removed report has nothing left to save into.
        if (ReportEditorWindowController *editor =
                ReportEditorWindowController::editorForSavedReport(report)) {
            // Set before discardChanges so that it already holds when the editor discards; the
            // deletion itself is left to the loop below.
            editor->setDeletesSavedChartIfDiscarded(false);
            editor->discardChanges();
        }
        objects.append(report);
    }
    // Deletion starts only after every open editor has been dealt with. It runs over the collected
    // list and not the table's selection, which can change as rows disappear. Without a context
    // nothing is deleted.
    if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
        for (ManagedObject *object : objects) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)context->deleteObject(object);
        }
}

void SavedReportsPane::editReport()
{
    const QList<SavedReport *> selected = selectedReports();
    // An editor shows one report, so an empty or a multiple selection does nothing.
    if (selected.size() != 1)
        return;
    SavedReport *report = selected.front();
    // A report already open has its window brought to the front, so that it does not get a second
    // editor.
    if (ReportEditorWindowController *open = ReportEditorWindowController::editorForSavedReport(report)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // The document makes the editor, and it is reached through the pane's container; with either
    // of them absent the call ends quietly.
    if (PathPaneContainerController *path = pathPaneContainerController())
        if (PaneDocument *document = path->document())
            document->newReportEditorForHTMLString(report->htmlString(), report);
}
