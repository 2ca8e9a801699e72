/*
 * Lists a document's sources in a sortable, searchable table and adds, removes, labels or opens
 * them. The array controller holds content, filter, sort order and selection; the table model
 * presents these to the view, and the actions read the selection back from the controller.
 * buildInterface creates these three objects and must run before nibDidLoad, which gives them
 * columns, callbacks and content. Search text is kept in the description's local attributes, so a
 * later pane on the same description can start from it.
 */
#include "editing/SourcesListPane.h"

#include "app/ui/TableColumnAutosave.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ListPaneSupport.h"
#include "editing/SharedSubViews.h"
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
#include <QStyledItemDelegate>
#include <QMenu>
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
    // An object that is not a Source casts to null and never asks. For a source either half is
    // enough: one that is empty but cited once still asks.
    const auto *source = dynamic_cast<const Source *>(object);
    return source && (!source->isEmpty() || !source->sourceRelations().isEmpty());
}

} // namespace

SourcesListPane::SourcesListPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

SourcesListPane::~SourcesListPane()
{
    // The controller is a child of this pane, and QObject deletes children only after this body
    // has run, so selection and preferences can still be read from it here. It is null if
    // buildInterface never ran, hence the checks.
    storeLastSelectedObject();
    if (m_sourcesArrayController)
        m_sourcesArrayController->saveToUserDefaults();
}

QString SourcesListPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(str("_SourcesListPaneName"));
}

QImage SourcesListPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(str("EditSourceListIcon.png"));
}

QVariant SourcesListPane::attribute(const QString &key) const
{
    // A key that is not set gives an invalid QVariant, which reads as false or as an empty string.
    // So without "hideAddRemoveButtons" the buttons are shown, and without "searchString" there is
    // no initial search.
    return functionPaneDescription()->localFunctionPaneAttributes().value(key);
}

bool SourcesListPane::hidesAddRemoveButtons() const
{
    return attribute(str("hideAddRemoveButtons")).toBool();
}

QWidget *SourcesListPane::firstResponderAfterNibDidLoad() const
{
    // Null until populateBottomButtonBar has created the field.
    return m_searchField;
}

QVariant SourcesListPane::defaultValueForKey(const QString &key) const
{
    // The place column stays hidden until the user switches it on; every other key gets its
    // default from the base class.
    if (key == u"showPlaceColumn")
        return false;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

// The nib name is ignored, as the interface is built in code. Only the bare table is set up here;
// columns and content follow in nibDidLoad.
QWidget *SourcesListPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setMinimumSize(300, 200);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_sourcesArrayController = new PreferenceSavingArrayController(this);
    // An empty selection is allowed, so the actions must cope with having no selected source.
    m_sourcesArrayController->setAvoidsEmptySelection(false);
    m_sourcesListTableView = new AquaSelectionContextualTableView(content);
    m_sourcesListTableView->setObjectName(str("sourcesListTableView"));
    m_sourcesListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sourcesListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sourcesListTableView->setSortingEnabled(true);
    m_sourcesListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sourcesListTableView->verticalHeader()->hide();
    m_sourcesListTableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableModel = new ArrayTableModel(m_sourcesArrayController, this);
    m_sourcesListTableView->setModel(m_tableModel);
    m_columnAutosave = new TableColumnAutosave(m_sourcesListTableView->horizontalHeader(), str("SourceListTableViewv2"));
    // Has to follow setModel, because the view gets a new selection model each time a model is
    // set; attaching earlier would tie the table model to one the view no longer uses.
    m_tableModel->attachSelectionModel(m_sourcesListTableView->selectionModel());
    m_sourcesListTableView->setArrayControllerForContextualMenuSelection(m_sourcesArrayController);
    layout->addWidget(m_sourcesListTableView);
    return content;
}

void SourcesListPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();

    // Read before applyColumns, which looks at this cached flag and not at the preference itself.
    m_showsPlaceColumn = valueForKey(str("showPlaceColumn")).toBool();
    applyColumns();
    // One sort order for every use of the source list.
    m_sourcesArrayController->setKeyForSavingUserDefaults(str("%1__ArrayControllerPreferences").arg(str("SourcesListPane")));
    m_sourcesListTableView->setDoubleAction([this](AquaSelectionTableView *table) {
        if (table->currentIndex().isValid())
            editSource();
    });
    m_sourcesListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_sourcesListTableView->setKeyboardDelegate({[this] { return backspaceKeyPressed(); }, {}});
    m_sourcesListTableView->setEmptyListInformativeString(
        localizedString(attribute(str("emptyListInformativeString")).toString()));
    // Without a context the list simply stays without content, and addSource does nothing either.
    if (context)
        m_sourcesArrayController->setEntityContent(context, str("Source"));
    connect(m_sourcesArrayController, &ArrayController::selectionChanged, this, &SourcesListPane::updateButtons);

    const QString searchString = attribute(str("searchString")).toString();
    // The field exists only if the button bar was filled beforehand. setText emits textChanged
    // only when the text differs from what the field holds, so the direct call makes sure the
    // filter is set in either case.
    if (!searchString.isEmpty() && m_searchField) {
        m_searchField->setText(searchString);
        searchFieldChanged();
    }
    // Sorting by title is only the fallback; a sort order the controller already has is left
    // alone.
    if (m_sourcesArrayController->sortDescriptors().isEmpty())
        m_sourcesArrayController->setSortDescriptors({SortDescriptor(str("title"), true)});
    // Comes after content, filter and sort order, so the stored source is looked for in the list
    // as the user will see it. The buttons are updated once more in case restoring changes no
    // selection and no signal arrives.
    restoreLastSelectedObject();
    updateButtons();
}

QStringList SourcesListPane::visibleColumnIdentifiers() const
{
    QStringList identifiers;
    if (m_tableModel) {
        for (const ArrayTableModel::Column &column : m_tableModel->columns())
            identifiers.append(column.identifier);
    }
    return identifiers;
}

// Rebuilds the whole column list, both at loading and whenever the place preference changes.
// Everything tied to a column index, such as widths, resize modes and delegates, must therefore be
// set again afterwards.
void SourcesListPane::applyColumns()
{
    if (!m_tableModel)
        return;
    ArrayTableModel::Column title;
    title.identifier = str("title");
    title.keyPath = str("title");
    title.title = localizedString(str("_SourcesListPane_TitleColumnTitle"));
    QList<ArrayTableModel::Column> columns = {
        SharedSubViews::imageColumn(str("label"), str("labelImage"), str("LabelTableHeader.png"), str("label.title")),
        SharedSubViews::imageColumn(str("hasMedia"), str("hasMediaIcon"), str("HasMediaTableHeader.png"),
                                    str("hasMedia")),
        SharedSubViews::imageColumn(str("hasNote"), str("hasNoteIcon"), str("HasNoteTableHeader.png"), str("hasNote")),
        title,
    };
    if (m_showsPlaceColumn) {
        ArrayTableModel::Column place;
        place.identifier = str("place");
        place.keyPath = str("place");
        place.title = localizedString(str("_SourcesListPane_PlaceColumnTitle"));
        columns.append(place);
    }
    m_tableModel->setColumns(columns);
    QHeaderView *header = m_sourcesListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // A column without a title counts as an icon column and is fixed at 22 pixels; the others
        // start at 320 and can be resized. These are starting values that the autosave below may
        // replace.
        if (columns.at(i).title.isEmpty()) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            header->resizeSection(i, 320);
        }
    }
    header->setStretchLastSection(true);
    const int titleColumn = m_tableModel->columnForIdentifier(str("title"));
    // The view keeps delegates by index, not by identifier, so the old ones are cleared before the
    // bold one goes to the title column. That column has index 3 here, after the three image
    // columns, with or without the place column.
    for (int i = 0; i < columns.size(); ++i)
        m_sourcesListTableView->setItemDelegateForColumn(i, nullptr);
    m_sourcesListTableView->setItemDelegateForColumn(titleColumn, ListPaneSupport::boldNameDelegate(m_sourcesListTableView));
    // The columns are new: the widths and order the user gave them come back.
    if (m_columnAutosave)
        m_columnAutosave->restore();
}

void SourcesListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    if (key == u"showPlaceColumn") {
        // The cached flag must change before the columns are rebuilt. The base class is told of
        // every key, including this one.
        m_showsPlaceColumn = valueForKey(key).toBool();
        applyColumns();
    }
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void SourcesListPane::populateBottomButtonBar(ButtonBar *bar)
{
    auto button = [this](const char *image, const QString &toolTip, void (SourcesListPane::*action)()) {
        return new ButtonBarButton(Images::imageNamed(str(image)), toolTip, [this, action] { (this->*action)(); },
                                   20);
    };
    // When the pane hides these buttons, m_addButton and m_removeButton are never created, so code
    // using them has to check for null, as updateButtons does.
    if (!hidesAddRemoveButtons()) {
        m_addButton = button("AddButton.png", localizedString(str("_SourcesListPane_AddButtonToolTip")),
                             &SourcesListPane::addSource);
        bar->addView(m_addButton, true, false);
        m_removeButton = button("RemoveButton.png", localizedString(str("_SourcesListPane_RemoveButtonToolTip")),
                                &SourcesListPane::removeSource);
        bar->addView(m_removeButton, true, false);
    }
    // An absent tool tip stays empty and is not passed on as a key to be localized.
    const QString editToolTip = attribute(str("editButtonToolTip")).toString();
    m_editButton = button("EditButton.png", editToolTip.isEmpty() ? QString() : localizedString(editToolTip),
                          &SourcesListPane::editSource);
    bar->addView(m_editButton, true, true);

    m_searchField = ListPaneSupport::makeSearchField(str("_SourcesListPane_SearchFieldPlaceholder"));
    connect(m_searchField, &QLineEdit::textChanged, this, &SourcesListPane::searchFieldChanged);
    bar->addView(m_searchField, false, true);

    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    // Sets the starting state; with no controller yet or nothing selected, Remove and Edit begin
    // disabled.
    updateButtons();
}

void SourcesListPane::updateButtons()
{
    // A missing controller counts as nothing selected, so this may be called at any stage of the
    // pane's setup.
    const bool selected = m_sourcesArrayController && !m_sourcesArrayController->selectionIndexes().isEmpty();
    for (ButtonBarButton *button : {m_removeButton.data(), m_editButton.data()}) {
        if (button)
            button->setEnabled(selected);
    }
}

void SourcesListPane::searchFieldChanged()
{
    // A missing field counts as empty text. The text is stored on each change, which is where
    // nibDidLoad finds it again.
    const QString text = m_searchField ? m_searchField->text() : QString();
    m_sourcesArrayController->setFilterPredicate(ListPaneSupport::wordFilter(text, str("title CONTAINS[cd] %@")));
    functionPaneDescription()->localFunctionPaneAttributes().insert(str("searchString"), text);
}

void SourcesListPane::editSource()
{
    const QList<ManagedObject *> selected = m_sourcesArrayController->selectedObjects();
    // Acts only on exactly one selected source; with none or with three selected it returns
    // without opening anything.
    if (selected.size() == 1)
        ListPaneSupport::openInFollowUpPane(*this, str("sourceObject"), dynamic_cast<Source *>(selected.front()));
}

void SourcesListPane::addSource()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    // The search is cleared first, since a new source whose title does not match the old filter
    // would not appear in the list. clear() sends no signal when the field is already empty, so
    // the explicit call resets the filter regardless.
    if (m_searchField)
        m_searchField->clear();
    searchFieldChanged();
    Source *source = ContextOperations::createNewSource(*context);
    if (!source)
        return;
    // Gives the controller the chance to take in the inserted source before it is selected. The
    // order matters further down too: editSource opens whatever is selected, so the new source
    // must be the selection by then.
    context->processPendingChanges();
    ListPaneSupport::selectAndReveal(m_sourcesArrayController, m_sourcesListTableView, source);
    if (UserDefaults::standard().value(str("editInsertedObjects")).toInt() != 0)
        editSource();
}

void SourcesListPane::removeSource()
{
    const QList<ManagedObject *> selected = m_sourcesArrayController->selectedObjects();
    if (selected.isEmpty())
        return;
    // Asks only if the preference is on and at least one selected source needs it. With three
    // selected and one of them cited, a single question covers all three and names the first of
    // the selection.
    if (std::any_of(selected.begin(), selected.end(), asksBeforeRemoving) &&
        UserDefaults::standard().value(str("showRemoveItemsWarning")).toBool()) {
        const auto *first = dynamic_cast<const Source *>(selected.front());
        if (!EditingAlert::confirmRemoval(m_sourcesListTableView ? m_sourcesListTableView->window() : nullptr,
                                          str("_SourceListPane_RemoveSourceMessage"),
                                          first ? first->title() : QString(),
                                          str("_SourceListPane_RemoveSourceInformative")))
            return;
    }
    // Reads the selection anew instead of reusing the list from above, so what goes is what is
    // selected once the question has been answered.
    SharedSubViews::deleteObjects(m_sourcesArrayController->selectedObjects());
}

bool SourcesListPane::backspaceKeyPressed()
{
    // With the buttons hidden the key must not remove anything either. The result is true as soon
    // as removeSource was called, even if the user then declined.
    if (hidesAddRemoveButtons() || m_sourcesArrayController->selectionIndexes().isEmpty())
        return false;
    removeSource();
    return true;
}

void SourcesListPane::labelChanged(ManagedObject *label)
{
    SharedSubViews::setLabelOfObjects(m_sourcesArrayController->selectedObjects(), label);
}

QMenu *SourcesListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    // The table is the menu's parent, so the menu is deleted with it at the latest.
    auto *menu = new QMenu(m_sourcesListTableView);
    auto item = [this, menu](const char *key, void (SourcesListPane::*action)()) {
        QAction *added = menu->addAction(EditingMenus::escapedMenuTitle(localizedString(str(key))));
        connect(added, &QAction::triggered, this, action);
    };
    item("_SourceListPane_AddSourceContextualMenuItem", &SourcesListPane::addSource);
    // The passed objects decide which items appear and feed the label submenu, but the actions
    // themselves work on the controller's selection. Both must therefore agree while the menu is
    // open.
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

void SourcesListPane::storeLastSelectedObject()
{
    // Also called from the destructor, so neither the controller nor the description is taken for
    // granted.
    if (m_sourcesArrayController && functionPaneDescription())
        ListPaneSupport::storeLastSelectedObject(m_sourcesArrayController, functionPaneDescription().get(),
                                                 m_sourcesArrayController->context());
}

void SourcesListPane::restoreLastSelectedObject()
{
    // The cast turns anything that is not a Source into null, so only a source can be accepted as
    // the stored object.
    if (m_sourcesArrayController && m_sourcesListTableView)
        ListPaneSupport::restoreLastSelectedObject(m_sourcesArrayController, m_sourcesListTableView,
                                                   *functionPaneDescription(),
                                                   [](ManagedObject *object) { return dynamic_cast<Source *>(object); });
}
