#include "editing/sources/SourcesListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnFitter.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ListPaneSupport.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Source.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// Removing asks first for a source that holds anything or that objects cite: its citations go with it.
bool asksBeforeRemoving(const ManagedObject *object)
{
    const auto *source = dynamic_cast<const Source *>(object);
    return source && (!source->isEmpty() || !source->sourceRelations().isEmpty());
}

} // namespace

SourcesListPane::SourcesListPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectListPane(std::move(description))
{
}

SourcesListPane::~SourcesListPane() = default;

QString SourcesListPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(str("_SourcesListPaneName"));
}

QImage SourcesListPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(str("EditSourceListIcon.png"));
}

bool SourcesListPane::acceptsObject(ManagedObject *object) const
{
    return dynamic_cast<Source *>(object);
}

QVariant SourcesListPane::defaultValueForKey(const QString &key) const
{
    if (key == u"showPlaceColumn")
        return false;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

QWidget *SourcesListPane::buildInterface(const QString &)
{
    QWidget *content = makeContent();
    listArrayController()->setAvoidsEmptySelection(false);
    m_sourcesListTableView = new AquaSelectionContextualTableView(content);
    m_sourcesListTableView->setObjectName(str("sourcesListTableView"));
    m_sourcesListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sourcesListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sourcesListTableView->setSortingEnabled(true);
    m_sourcesListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sourcesListTableView->verticalHeader()->hide();
    m_sourcesListTableView->verticalHeader()->setDefaultSectionSize(20);
    addTable(m_sourcesListTableView, str("SourceListTableViewv2"));
    m_sourcesListTableView->setArrayControllerForContextualMenuSelection(listArrayController());
    return content;
}

void SourcesListPane::nibDidLoad()
{
    ObjectListPane::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    PreferenceSavingArrayController *controller = listArrayController();

    m_showsPlaceColumn = valueForKey(str("showPlaceColumn")).toBool();
    applyColumns();
    // One sort order for every use of the source list.
    controller->setKeyForSavingUserDefaults(
        str("%1__ArrayControllerPreferences").arg(str("SourcesListPane")));
    m_sourcesListTableView->setDoubleAction([this](AquaSelectionTableView *table) {
        if (table->currentIndex().isValid())
            editSource();
    });
    m_sourcesListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_sourcesListTableView->setKeyboardDelegate({[this] { return backspaceKeyPressed(); }, {}});
    m_sourcesListTableView->setEmptyListInformativeString(
        localizedString(attribute(str("emptyListInformativeString")).toString()));
    if (context)
        controller->setEntityContent(context, str("Source"));
    connect(controller, &ArrayController::selectionChanged, this, &SourcesListPane::updateButtons);

    const QString searchString = attribute(str("searchString")).toString();
    if (!searchString.isEmpty() && searchField()) {
        searchField()->setText(searchString);
        searchFieldChanged();
    }
    if (controller->sortDescriptors().isEmpty())
        controller->setSortDescriptors({SortDescriptor(str("title"), true)});
    showSortOrderInHeader(m_sourcesListTableView);
    restoreLastSelectedObject();
    updateButtons();
}

QStringList SourcesListPane::visibleColumnIdentifiers() const
{
    QStringList identifiers;
    if (tableModel()) {
        for (const ArrayTableModel::Column &column : tableModel()->columns())
            identifiers.append(column.identifier);
    }
    return identifiers;
}

void SourcesListPane::applyColumns()
{
    if (!tableModel())
        return;
    ArrayTableModel::Column title;
    title.identifier = str("title");
    title.keyPath = str("title");
    title.title = localizedString(str("_SourcesListPane_TitleColumnTitle"));
    QList<ArrayTableModel::Column> columns = {
        SharedSubViews::imageColumn(str("label"), str("labelImage"), str("LabelTableHeader.png"),
                                    str("label.title")),
        SharedSubViews::imageColumn(str("hasMedia"), str("hasMediaIcon"), str("HasMediaTableHeader.png"),
                                    str("hasMedia")),
        SharedSubViews::imageColumn(str("hasNote"), str("hasNoteIcon"), str("HasNoteTableHeader.png"),
                                    str("hasNote")),
        title,
    };
    if (m_showsPlaceColumn) {
        ArrayTableModel::Column place;
        place.identifier = str("place");
        place.keyPath = str("place");
        place.title = localizedString(str("_SourcesListPane_PlaceColumnTitle"));
        columns.append(place);
    }
    tableModel()->setColumns(columns);
    QHeaderView *header = m_sourcesListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).title.isEmpty()) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            header->resizeSection(i, 320);
        }
    }
    const int titleColumn = tableModel()->columnForIdentifier(str("title"));
    for (int i = 0; i < columns.size(); ++i)
        m_sourcesListTableView->setItemDelegateForColumn(i, nullptr);
    m_sourcesListTableView->setItemDelegateForColumn(
        titleColumn, ListPaneSupport::boldNameDelegate(m_sourcesListTableView));
    // The columns are new: the widths and order the user gave them come back, or else widths that
    // fit their content.
    if (columnAutosave())
        columnAutosave()->restore();
    fitColumns();
}

void SourcesListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    if (key == u"showPlaceColumn") {
        m_showsPlaceColumn = valueForKey(key).toBool();
        applyColumns();
    }
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void SourcesListPane::populateBottomButtonBar(ButtonBar *bar)
{
    addListButtons(bar, str("_SourcesListPane_AddButtonToolTip"), str("_SourcesListPane_RemoveButtonToolTip"),
                   str("_SourcesListPane_SearchFieldPlaceholder"));

    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    updateButtons();
}

void SourcesListPane::updateButtons()
{
    enableButtonsForSelection();
}

void SourcesListPane::searchFieldChanged()
{
    const QString text = searchField() ? searchField()->text() : QString();
    listArrayController()->setFilterPredicate(
        ListPaneSupport::wordFilter(text, str("title CONTAINS[cd] %@")));
    functionPaneDescription()->localFunctionPaneAttributes().insert(str("searchString"), text);
}

void SourcesListPane::editSource()
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    if (selected.size() == 1)
        ListPaneSupport::openInFollowUpPane(*this, str("sourceObject"),
                                            dynamic_cast<Source *>(selected.front()));
}

void SourcesListPane::addSource()
{
    addNewObject([](ObjectContext &context) { return ContextOperations::createNewSource(context); });
}

void SourcesListPane::removeSource()
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    if (selected.isEmpty())
        return;
    if (std::any_of(selected.begin(), selected.end(), asksBeforeRemoving) &&
        UserDefaults::standard().value(str("showRemoveItemsWarning")).toBool()) {
        const auto *first = dynamic_cast<const Source *>(selected.front());
        if (!EditingAlert::confirmRemoval(tableWindow(), str("_SourceListPane_RemoveSourceMessage"),
                                          first ? first->title() : QString(),
                                          str("_SourceListPane_RemoveSourceInformative")))
            return;
    }
    SharedSubViews::deleteObjects(listArrayController()->selectedObjects());
}

void SourcesListPane::labelChanged(ManagedObject *label)
{
    SharedSubViews::setLabelOfObjects(listArrayController()->selectedObjects(), label);
}

QMenu *SourcesListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    auto *menu = new QMenu(m_sourcesListTableView);
    auto item = [this, menu](const char *key, void (SourcesListPane::*action)()) {
        QAction *added = menu->addAction(EditingMenus::escapedMenuTitle(localizedString(str(key))));
        connect(added, &QAction::triggered, this, action);
    };
    item("_SourceListPane_AddSourceContextualMenuItem", &SourcesListPane::addSource);
    if (!selectedObjects.isEmpty()) {
        menu->addSeparator();
        item("_SourceListPane_RemoveSourceContextualMenuItem", &SourcesListPane::removeSource);
        item("_SourceListPane_EditSourceContextualMenuItem", &SourcesListPane::editSource);
        menu->addSeparator();
        if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
            ListPaneSupport::addLabelSubmenu(menu, *context, selectedObjects,
                                             [this](ManagedObject *label) { labelChanged(label); });
    }
    return menu;
}
