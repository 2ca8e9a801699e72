/*
 * Shows the sources in a sortable, searchable table and lets the user add, remove, label and open
 * them. buildInterface() creates the bare table; nibDidLoad() then gives it columns, actions,
 * content and sort order, so it relies on the table being there. From then on the work goes
 * through listArrayController(): the search field sets its filter, and the edit, remove and label
 * actions read its selection. The search text is also kept in the pane description's attributes,
 * from which a later load takes it up again.
 */
#include "editing/sources/SourcesListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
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

using namespace Qt::StringLiterals;

namespace {

// Removing asks first for a source that holds anything or that objects cite: its citations go with it.
bool asksBeforeRemoving(const ManagedObject *object)
{
    // Either reason is enough: an empty source that one person cites asks, and so does an uncited
    // source with a title. An object of another class does not ask.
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
    return localizedString(u"_SourcesListPaneName"_s);
}

QImage SourcesListPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"EditSourceListIcon.png"_s);
}

bool SourcesListPane::acceptsObject(ManagedObject *object) const
{
    // A null object fails the cast as well and is not accepted.
    return dynamic_cast<Source *>(object);
}

QVariant SourcesListPane::defaultValueForKey(const QString &key) const
{
    // The place column stays hidden until the user turns it on.
    if (key == u"showPlaceColumn")
        return false;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

QWidget *SourcesListPane::buildInterface(const QString &)
{
    QWidget *content = makeContent();
    // The list may stand with nothing selected, so the actions below have to cope with an empty
    // selection.
    listArrayController()->setAvoidsEmptySelection(false);
    m_sourcesListTableView = new AquaSelectionContextualTableView(content);
    m_sourcesListTableView->setObjectName(u"sourcesListTableView"_s);
    m_sourcesListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sourcesListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sourcesListTableView->setSortingEnabled(true);
    m_sourcesListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sourcesListTableView->verticalHeader()->hide();
    m_sourcesListTableView->verticalHeader()->setDefaultSectionSize(20);
    addTable(m_sourcesListTableView, u"SourceListTableViewv2"_s);
    // The remove, edit and label entries of the context menu act on this controller's selection,
    // not on the objects passed to the menu, so the table has to know the controller for the two
    // to agree.
    m_sourcesListTableView->setArrayControllerForContextualMenuSelection(listArrayController());
    return content;
}

void SourcesListPane::nibDidLoad()
{
    ObjectListPane::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    PreferenceSavingArrayController *controller = listArrayController();

    // The preference has to be read first, since applyColumns() looks only at the member.
    m_showsPlaceColumn = valueForKey(u"showPlaceColumn"_s).toBool();
    applyColumns();
    // One sort order for every use of the source list.
    controller->setKeyForSavingUserDefaults(u"%1__ArrayControllerPreferences"_s.arg(u"SourcesListPane"_s));
    m_sourcesListTableView->setDoubleAction([this](AquaSelectionTableView *table) {
        if (table->currentIndex().isValid())
            editSource();
    });
    m_sourcesListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_sourcesListTableView->setKeyboardDelegate({[this] { return backspaceKeyPressed(); }, {}});
    m_sourcesListTableView->setEmptyListInformativeString(
        localizedString(attribute(u"emptyListInformativeString"_s).toString()));
    if (context)
        controller->setEntityContent(context, u"Source"_s);
    connect(controller, &ArrayController::selectionChanged, this, &SourcesListPane::updateButtons);

    // A description that was searched before still carries its text, so the pane comes up with the
    // same filter. searchFieldChanged() is called directly, so the filter does not depend on what
    // signals the field sends for setText().
    const QString searchString = attribute(u"searchString"_s).toString();
    if (!searchString.isEmpty() && searchField()) {
        searchField()->setText(searchString);
        searchFieldChanged();
    }
    // Title, ascending, is only the fallback; a sort order the controller already has stays in
    // force.
    if (controller->sortDescriptors().isEmpty())
        controller->setSortDescriptors({SortDescriptor(u"title"_s, true)});
    // This follows the fallback above, so that the header shows the order really in use.
    showSortOrderInHeader(m_sourcesListTableView);
    // Restoring the selection comes after content, filter and sort order, because a source can
    // only be selected once it is in the list.
    restoreLastSelectedObject();
    // The buttons get their first state here, even if nothing above signalled a change of
    // selection.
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
    // Place must remain the last entry, because hiding it simply cuts the end off: with the column
    // shown all five entries are used, without it the first four. An entry added after it would be
    // cut in its stead.
    static constexpr ColumnDescription specs[] = {
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"hasMedia", "hasMediaIcon", "hasMedia", "HasMediaTableHeader.png"},
        {"hasNote", "hasNoteIcon", "hasNote", "HasNoteTableHeader.png"},
        {"title", "title", "", "", "_SourcesListPane_TitleColumnTitle"},
        {"place", "place", "", "", "_SourcesListPane_PlaceColumnTitle"},
    };
    // The place column is the last one.
    const QList<ArrayTableModel::Column> columns =
        ColumnDescription::columns(std::span(specs).first(std::size(specs) - (m_showsPlaceColumn ? 0 : 1)));
    tableModel()->setColumns(columns);
    QHeaderView *header = m_sourcesListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // An empty title marks an icon column, such as label, media or note. These are fixed at 22
        // points, while the text columns start at 320 and can be resized by the user.
        if (columns.at(i).title.isEmpty()) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            header->resizeSection(i, 320);
        }
    }
    const int titleColumn = tableModel()->columnForIdentifier(u"title"_s);
    // The view keeps its delegates by column index, even when the model's columns change. Clearing
    // them all first prevents a bold delegate from staying on an index that now belongs to another
    // column.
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
        // The member is updated before applyColumns() rebuilds the columns from it. The base class
        // is told of the change afterwards, for this key as for any other.
        m_showsPlaceColumn = valueForKey(key).toBool();
        applyColumns();
    }
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void SourcesListPane::populateBottomButtonBar(ButtonBar *bar)
{
    addListButtons(bar, u"_SourcesListPane_AddButtonToolTip"_s, u"_SourcesListPane_RemoveButtonToolTip"_s,
                   u"_SourcesListPane_SearchFieldPlaceholder"_s);

    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    // The buttons have only just been made and have not followed any earlier selection change, so
    // their state is set now.
    updateButtons();
}

void SourcesListPane::updateButtons()
{
    enableButtonsForSelection();
}

void SourcesListPane::searchFieldChanged()
{
    const QString text = searchField() ? searchField()->text() : QString();
    // Only the title is searched, so a word that occurs just in the author or the place finds
    // nothing. The [cd] makes the comparison ignore case and accents.
    listArrayController()->setFilterPredicate(ListPaneSupport::wordFilter(text, u"title CONTAINS[cd] %@"_s));
    // The text is remembered for nibDidLoad(). Clearing the field stores an empty text, which
    // nibDidLoad() takes as no search.
    functionPaneDescription()->localFunctionPaneAttributes().insert(u"searchString"_s, text);
}

void SourcesListPane::editSource()
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    // Exactly one source must be selected; with none or several nothing opens.
    if (selected.size() == 1)
        ListPaneSupport::openInFollowUpPane(*this, u"sourceObject"_s,
                                            dynamic_cast<Source *>(selected.front()));
}

void SourcesListPane::addSource()
{
    // The creation is handed over as a function, so addNewObject() supplies the context and
    // decides when it runs.
    addNewObject([](ObjectContext &context) { return ContextOperations::createNewSource(context); });
}

void SourcesListPane::removeSource()
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    if (selected.isEmpty())
        return;
    // One question covers the whole selection. Three empty, uncited sources go without asking; if
    // one of them is cited and the warning is switched on, the question appears once, and refusing
    // it keeps all three.
    if (std::any_of(selected.begin(), selected.end(), asksBeforeRemoving) &&
        UserDefaults::standard().value(u"showRemoveItemsWarning"_s).toBool()) {
        // The message names just the first selected source, however many are selected. The title
        // stays empty if that object is no source.
        const auto *first = dynamic_cast<const Source *>(selected.front());
        if (!EditingAlert::confirmRemoval(tableWindow(), u"_SourceListPane_RemoveSourceMessage"_s,
                                          first ? first->title() : QString(),
                                          u"_SourceListPane_RemoveSourceInformative"_s))
            return;
    }
    // The selection is read again after the dialog instead of reusing the list from before it.
    SharedSubViews::deleteObjects(listArrayController()->selectedObjects());
}

void SourcesListPane::labelChanged(ManagedObject *label)
{
    SharedSubViews::setLabelOfObjects(listArrayController()->selectedObjects(), label);
}

QMenu *SourcesListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    auto *menu = new QMenu(m_sourcesListTableView);
    // One helper makes each plain entry from a text key and a member function. The connection has
    // the pane as its receiver, so it ends when the pane is destroyed.
    auto item = [this, menu](const char *key, void (SourcesListPane::*action)()) {
        // Qt reads a single ampersand in a menu title as the mark of a shortcut letter, hence the
        // escaping.
        QAction *added =
            menu->addAction(EditingMenus::escapedMenuTitle(localizedString(QString::fromLatin1(key))));
        connect(added, &QAction::triggered, this, action);
    };
    item("_SourceListPane_AddSourceContextualMenuItem", &SourcesListPane::addSource);
    // Without a selection the menu offers adding only, since removing, editing and labelling all
    // need a source to work on.
    if (!selectedObjects.isEmpty()) {
        menu->addSeparator();
        item("_SourceListPane_RemoveSourceContextualMenuItem", &SourcesListPane::removeSource);
        item("_SourceListPane_EditSourceContextualMenuItem", &SourcesListPane::editSource);
        menu->addSeparator();
        // The labels to choose from belong to a context, so without one the submenu is left out
        // and the other entries remain.
        if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
            ListPaneSupport::addLabelSubmenu(menu, *context, selectedObjects,
                                             [this](ManagedObject *label) { labelChanged(label); });
    }
    return menu;
}
