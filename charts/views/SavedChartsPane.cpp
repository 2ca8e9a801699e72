/*
 * Lists the saved charts in a table and lets the user remove them or open them in an editor. An
 * ArrayController holds the rows and the selection, and the table model presents them. The
 * buttons, the contextual menu, the backspace key and a double click all end in removeChart or
 * editChart, which read the controller's selection themselves. buildInterface must run before
 * nibDidLoad, which uses the table and the controller and fills in the content.
 */
#include "charts/views/SavedChartsPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "charts/views/ChartEditorWindowController.h"
#include "drawing/objects/Drawplane.h"
#include "editing/EditingAlert.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedChart.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/SortDescriptor.h"

#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>
#include <QtDebug>

using namespace Qt::StringLiterals;

SavedChartsPane::SavedChartsPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

SavedChartsPane::~SavedChartsPane() = default;

QString SavedChartsPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_SavedChartsPaneName"_s);
}

QString SavedChartsPane::nibName() const
{
    return u"SavedChartsPane.nib"_s;
}

// Scaling a picture for each repaint would be costly, so the result is cached per chart along with
// the bytes it came from. When those bytes differ, the image is made anew and replaces the old
// entry.
QImage SavedChartsPane::listThumbnail(const SavedChart &chart)
{
    const QByteArray data = chart.thumbnailData();
    auto found = m_thumbnails.find(&chart);
    if (found != m_thumbnails.end() && found->first == data)
        return found->second;
    // A chart without data, or with data that yields no image, gets a null image, which is cached
    // as well so the decoding isn't tried again.
    QImage image = data.isEmpty() ? QImage() : SavedChart::thumbnailFromData(data);
    // Fits the picture into a box twice as wide as high without distorting it: at a height of 50,
    // a 400 by 100 picture becomes 100 by 25.
    if (!image.isNull())
        image = image.scaled(QSize(thumbnailHeight * 2, thumbnailHeight), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    m_thumbnails.insert(&chart, {data, image});
    return image;
}

QWidget *SavedChartsPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_controller = new ArrayController(this);
    m_controller->setSortDescriptors({SortDescriptor(u"date"_s, false)});
    m_model = new ArrayTableModel(m_controller, this);
    static constexpr ColumnDescription columns[] = {
        {"thumbnail", "thumbnailData", "", "", "_SavedChartsPane_ThumbnailColumn"},
        {"title", "title", "", "", "_SavedChartsPane_TitleColumn"},
        {.identifier = "date",
         .keyPath = "date",
         .titleKey = "_SavedChartsPane_DateColumn",
         .comparison = SortDescriptor::Comparison::Compare},
    };
    QList<ArrayTableModel::Column> tableColumns = ColumnDescription::columns(columns);
    // The cell formatters are attached by index, 0 for the thumbnail and 2 for the date, so
    // reordering the columns above means changing these indexes too.
    tableColumns[0].value = [this](const ManagedObject *object) -> QVariant {
        const auto *chart = dynamic_cast<const SavedChart *>(object);
        return chart ? QVariant(listThumbnail(*chart)) : QVariant();
    };
    // Shows the date in the short form of the user's locale; a missing or invalid date leaves the
    // cell empty.
    tableColumns[2].value = [](const ManagedObject *object) -> QVariant {
        const QDateTime when = object ? object->valueForKey(u"date"_s).toDateTime() : QDateTime();
        return when.isValid() ? QVariant(QLocale().toString(when, QLocale::ShortFormat)) : QVariant();
    };
    m_model->setColumns(tableColumns);

    m_table = new AquaSelectionContextualTableView(content);
    m_table->setObjectName(u"savedChartsTableView"_s);
    m_table->setModel(m_model);
    // Must follow setModel, because a Qt view gets a new selection model whenever its model is
    // set.
    m_model->attachSelectionModel(m_table->selectionModel());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Leaves 8 pixels of room beyond the thumbnail's height; the first column likewise adds 16 to
    // its width.
    m_table->verticalHeader()->setDefaultSectionSize(thumbnailHeight + 8);
    m_table->setIconSize(QSize(thumbnailHeight * 2, thumbnailHeight));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, thumbnailHeight * 2 + 16);
    m_table->setColumnWidth(1, 280);
    m_table->setArrayControllerForContextualMenuSelection(m_controller);
    m_table->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    AquaSelectionContextualTableView::KeyboardDelegate keys;
    // Returns false with nothing selected, which tells the table that the key did nothing here.
    keys.backspaceKeyPressed = [this] {
        if (m_controller->selectedObjects().isEmpty())
            return false;
        removeChart();
        return true;
    };
    m_table->setKeyboardDelegate(keys);
    // The clicked index is not passed on: editChart works on the selection and does nothing when
    // several rows are selected.
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { editChart(); });
    layout->addWidget(m_table);
    return content;
}

void SavedChartsPane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    m_table->setEmptyListInformativeString(localizedString(u"_SavedChartsPane_EmptyListInformativeString"_s));
    m_controller->setEntityContent(functionPaneDescription()->managedObjectContext(), u"SavedChart"_s);
    connect(m_controller, &ArrayController::selectionChanged, this, [this] { updateButtons(); });
    // Removed rows can take the selection with them, so the buttons are refreshed on this signal
    // as well.
    connect(m_controller, &ArrayController::rowsRemoved, this, [this] { updateButtons(); });
    updateButtons();
}

void SavedChartsPane::populateBottomButtonBar(ButtonBar *bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    m_removeButton = new ButtonBarButton(
        Images::imageNamed(u"RemoveButton.png"_s), QString(), [this] { removeChart(); }, 20);
    m_removeButton->setObjectName(u"removeButton"_s);
    m_removeButton->setToolTip(localizedString(u"_SavedChartsPane_RemoveChartContextualMenuItem"_s));
    bar->addView(m_removeButton, true, false);
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s), QString(), [this] { editChart(); }, 20);
    m_editButton->setObjectName(u"editButton"_s);
    m_editButton->setToolTip(localizedString(u"_SavedChartsPane_EditChartContextualMenuItem"_s));
    bar->addView(m_editButton, true, true);
    // Sets the state of the new buttons at once instead of waiting for the next change of
    // selection.
    updateButtons();
}

// Tolerates a missing controller or missing buttons, so it can be called before both the table and
// the button bar exist. Without a controller the buttons are disabled.
void SavedChartsPane::updateButtons()
{
    const bool selection = m_controller && !m_controller->selectedObjects().isEmpty();
    if (m_removeButton)
        m_removeButton->setEnabled(selection);
    if (m_editButton)
        m_editButton->setEnabled(selection);
}

// The given objects only decide whether there is a menu; the actions work on the controller's
// selection at the moment they are triggered. The pane keeps one menu at a time, so a pointer
// returned earlier is invalid after the next call with objects.
QMenu *SavedChartsPane::menuForSelectedObjects(const QList<ManagedObject *> &objects)
{
    if (objects.isEmpty())
        return nullptr;
    delete m_menu.data();
    // The table owns the menu as its parent, while the pane deletes the previous one itself so
    // that menus don't pile up until the table goes.
    m_menu = new QMenu(m_table);
    QAction *remove = m_menu->addAction(localizedString(u"_SavedChartsPane_RemoveChartContextualMenuItem"_s));
    connect(remove, &QAction::triggered, this, [this] { removeChart(); });
    QAction *edit = m_menu->addAction(localizedString(u"_SavedChartsPane_EditChartContextualMenuItem"_s));
    connect(edit, &QAction::triggered, this, [this] { editChart(); });
    return m_menu;
}

void SavedChartsPane::removeChart()
{
    if (!m_controller || m_controller->selectedObjects().isEmpty())
        return;
    for (ManagedObject *object : m_controller->selectedObjects()) {
        // The cache is keyed by the object's address, so the entry goes while the chart still
        // exists.
        m_thumbnails.remove(object);
        // An open editor of a removed chart has nothing left to save into: it closes first.
        if (ChartEditorWindowController *editor =
                ChartEditorWindowController::editorForSavedChart(dynamic_cast<SavedChart *>(object))) {
            // Cleared before the discard so that closing the editor doesn't delete the chart
            // itself; the deletion is left to removeSelectedObjects below.
            editor->setDeletesSavedChartIfDiscarded(false);
            editor->discardChanges();
        }
    }
    // Runs after the loop, which still needs the selected objects. A failure is only logged, and
    // the buttons are updated either way.
    if (const Result<void> removed = m_controller->removeSelectedObjects(); !removed)
        qWarning().noquote() << "Saved chart not removed:" << removed.error();
    updateButtons();
}

// Returns true when an editor was brought forward or newly opened. No selection, several selected
// charts, unreadable data or a missing document give false.
bool SavedChartsPane::editChart()
{
    const QList<ManagedObject *> selected =
        m_controller ? m_controller->selectedObjects() : QList<ManagedObject *>();
    auto *chart = selected.size() == 1 ? dynamic_cast<SavedChart *>(selected.front()) : nullptr;
    if (!chart)
        return false;
    // One editor per chart: a second opening brings the open one to the front.
    if (ChartEditorWindowController *open = ChartEditorWindowController::editorForSavedChart(chart)) {
        open->show();
        open->raise();
        open->activateWindow();
        return true;
    }
    auto layer = std::make_unique<Drawplane>();
    const QByteArray data = chart->drawplaneData();
    // A chart without stored data skips the reading and opens with an empty drawplane.
    if (!data.isEmpty()) {
        // On failure the user is told which chart could not be read, and the partly filled
        // drawplane is freed on return without reaching an editor.
        if (const Result<void> read = layer->readObjectsFromData(data); !read) {
            EditingAlert::Request request;
            request.message = localizedString(u"_SavedChartsPane_UnreadableChartMessage"_s)
                                  .replace(u"%@"_s, chart->title());
            request.informative = localizedString(u"_SavedChartsPane_UnreadableChartInformative"_s);
            request.buttons = {localizedString(u"_Common_OKButton"_s)};
            EditingAlert::run(m_table ? m_table->window() : nullptr, request);
            return false;
        }
    }
    PathPaneContainerController *path = pathPaneContainerController();
    PaneDocument *document = path ? path->document() : nullptr;
    // The drawplane's ownership moves into the call, so layer must not be used after it. Without a
    // path or a document no editor is made and the drawplane is freed here.
    return document && document->newChartEditorForDrawplane(std::move(layer), chart) != nullptr;
}
