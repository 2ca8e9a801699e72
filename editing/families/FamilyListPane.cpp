/*
 * Shows the families of a document in a sortable, searchable table and offers commands on the
 * selection, such as removing, editing, bookmarking, labelling and searching for duplicate
 * persons. The array controller holds content, selection, sort order and search terms, and both
 * the table and the commands work from it. buildInterface makes the table and must come before
 * nibDidLoad, which sets titles and columns, fills the controller and then brings back search text
 * and selection. A changed column preference or label style leads to applyColumns, which rebuilds
 * the columns.
 */
#include "editing/families/FamilyListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/ColumnFitter.h"
#include "app/ui/ImageHeaderView.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ListPaneSupport.h"
#include "editing/persons/PersonListPane.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The table's columns.
constexpr ColumnDescription familyColumnDescriptions[] = {
    {"label", "labelImage", "label.title", "LabelTableHeader.png", "", ""},
    {"hasMedia", "hasMediaIcon", "", "HasMediaTableHeader.png", "", ""},
    {"hasNote", "hasNoteIcon", "", "HasNoteTableHeader.png", "", ""},
    {"coordinate", "hasCoordinatesImage", "", "HasCoordinateTableHeader.png", "", ""},
    {"man", "man.fullName", "", "", "_Common_Man", ""},
    {"woman", "woman.fullName", "", "", "_Common_Woman", ""},
    {"marriagedate", "cached_marriageDate", "cached_marriageDateAsDate", "",
     "_FamilyListPane_MarriageDateColumnTitle", "showMarriageDateColumn"},
    {"marriageplace", "cached_marriageLocation", "", "", "_FamilyListPane_MarriagePlaceColumnTitle",
     "showMarriagePlaceColumn"},
};

// The icon columns stand first in the list above and have no preference that could hide them, so
// an index below 4 means an icon column in applyColumns too. A new icon column must join this
// leading group and raise the count.
constexpr int familyIconColumnCount = 4;

} // namespace

bool FamilyListPaneTableView::setKekuleNumber()
{
    auto *family =
        dynamic_cast<Family *>(m_familyArrayController ? m_familyArrayController->selectedObject() : nullptr);
    if (!family || !m_familyArrayController->context()) {
        QApplication::beep();
        return false;
    }
    KekuleNumberGenerator generator(*m_familyArrayController->context());
    const bool numbered = generator.generateKekuleNumberForFamily(family).ok();
    // Runs after a failed numbering too, so that whatever the generator changed until then is
    // processed.
    m_familyArrayController->context()->processPendingChanges();
    return numbered;
}

FamilyListPane::FamilyListPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectListPane(std::move(description))
{
}

FamilyListPane::~FamilyListPane()
{
    // The observer's callback holds this pane, so it must not outlive it. The member is set in
    // nibDidLoad and stays unset if that did not run.
    if (m_styleObserver)
        UserDefaults::standard().removeObserver(m_styleObserver);
}

QString FamilyListPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    const QString name = description.localFunctionPaneAttributes().value(u"nameForPathPane"_s).toString();
    return name.isEmpty() ? localizedString(u"_FamilyListPaneName"_s) : name;
}

bool FamilyListPane::acceptsObject(ManagedObject *object) const
{
    return dynamic_cast<Family *>(object);
}

QWidget *FamilyListPane::buildInterface(const QString &)
{
    QWidget *content = makeContent();
    PreferenceSavingArrayController *controller = listArrayController();
    // The words from searchFieldChanged are matched against these three paths; the third brings in
    // the children, so a family is found by a child's name as well.
    controller->setSearchKeyPaths({u"man.fullName"_s, u"woman.fullName"_s, u"stringWithAllChildNames"_s});
    // The children's names reach the family through its child relations.
    controller->addObservedKeyPath(u"childRelations.child.fullName"_s);
    m_familyListTableView = new FamilyListPaneTableView(content);
    m_familyListTableView->setObjectName(u"familyListTableView"_s);
    m_familyListTableView->setHorizontalHeader(new ImageHeaderView(m_familyListTableView));
    m_familyListTableView->setFamilyArrayController(controller);
    m_familyListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_familyListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_familyListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_familyListTableView->verticalHeader()->hide();
    m_familyListTableView->verticalHeader()->setDefaultSectionSize(18);
    m_familyListTableView->setSortingEnabled(true);
    m_familyListTableView->setAlternatingRowColors(true);
    m_familyListTableView->setShowGrid(false);
    m_familyListTableView->setWordWrap(false);
    addTable(m_familyListTableView, u"FamilyListTableViewV4"_s);
    m_familyListTableView->setArrayControllerForContextualMenuSelection(controller);
    addEmptyListLabel();
    return content;
}

void FamilyListPane::nibDidLoad()
{
    ObjectListPane::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    PreferenceSavingArrayController *controller = listArrayController();
    // Set before updateTableHeaders because a style it does not know leaves the titles as they
    // are, and these columns would then have no heading.
    m_manTitle = localizedString(u"_Common_Man"_s);
    m_womanTitle = localizedString(u"_Common_Woman"_s);
    updateTableHeaders();
    m_styleObserver = UserDefaults::standard().observe(u"familyMemberLabelDisplayStyle"_s,
                                                       [this](const QString &) { updateTableHeaders(); });

    // The follow-up pane's name is part of the key, so lists that lead to different panes keep
    // separate preferences. A pane named A gives A_FamilyListPane_ArrayControllerPreferencesV2.
    const QString followUp = attribute(u"followUpPaneClassName"_s).toString();
    controller->setKeyForSavingUserDefaults(
        u"%1_%2_ArrayControllerPreferencesV2"_s.arg(followUp, u"FamilyListPane"_s));
    controller->setAvoidsEmptySelection(false);
    m_familyListTableView->setDoubleAction([this](AquaSelectionTableView *) { editFamily(true); });
    m_familyListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_familyListTableView->setKeyboardDelegate({[this] { return backspaceKeyPressed(); }, {}});
    listEmptyLabel()->setText(localizedString(attribute(u"emptyListInformativeString"_s).toString()));

    if (context)
        controller->setEntityContent(context, u"Family"_s);
    connect(controller, &ArrayController::selectionChanged, this, &FamilyListPane::updateButtons);

    // searchFieldChanged stores its text under the same key. Filling the field and calling it by
    // hand applies the filter again before the selection is restored.
    const QString searchString = attribute(u"searchString"_s).toString();
    if (!searchString.isEmpty() && searchField()) {
        searchField()->setText(searchString);
        searchFieldChanged();
    }
    restoreLastSelectedObject();
    // The order by the man's name is a fallback; a sort order the controller already has is kept.
    if (controller->sortDescriptors().isEmpty())
        controller->setSortDescriptors({SortDescriptor(u"man.fullName"_s, true)});
    showSortOrderInHeader(m_familyListTableView);
    updateButtons();
    updateEmptyListLabel();
}

void FamilyListPane::populateBottomButtonBar(ButtonBar *bar)
{
    const bool hide = hidesAddRemoveButtons();
    addListButtons(bar, u"_FamilyListPane_AddButtonToolTip"_s, u"_FamilyListPane_RemoveButtonToolTip"_s,
                   u"_PersonListPane_SearchFieldPlaceholder"_s);
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    // The button needs both a registered handler and a list that shows its add and remove buttons;
    // otherwise none is made here, and updateButtons passes on a null pointer.
    if (!hide && PersonListPane::registeredDuplicateSearchHandler()) {
        bar->addEmtpySpace(32, true);
        m_findDuplicatedToMergeButton = new ButtonBarButton(
            Images::imageNamed(u"FindDuplicatedToMergeButton.png"_s),
            localizedString(u"_PersonListPane_FindDuplicatedToMergeButton"_s),
            [this] { findDuplicatedToMerge(); }, 20);
        bar->addView(m_findDuplicatedToMergeButton, true, true);
    }
    updateButtons();
}

QVariant FamilyListPane::defaultValueForKey(const QString &key) const
{
    // Both optional columns show until the user turns them off. The keys must match the preference
    // names in familyColumnDescriptions, which applyColumns uses to look them up.
    if (key == u"showMarriageDateColumn" || key == u"showMarriagePlaceColumn")
        return true;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

void FamilyListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    if (key == u"showMarriageDateColumn" || key == u"showMarriagePlaceColumn")
        applyColumns();
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void FamilyListPane::applyColumns()
{
    // Without a table model there is nothing to fill; nibDidLoad comes here through
    // updateTableHeaders once the table is built.
    if (!tableModel())
        return;
    QList<ArrayTableModel::Column> columns;
    for (const ColumnDescription &spec : familyColumnDescriptions) {
        // An empty preference name starts with the terminating null, so such a column is kept
        // without asking. With the marriage date switched off, seven of the eight columns remain
        // and the place moves from index 7 to 6.
        if (*spec.preference && !valueForKey(QString::fromLatin1(spec.preference)).toBool())
            continue;
        ArrayTableModel::Column column = spec.column();
        if (column.identifier == u"man")
            column.title = m_manTitle;
        else if (column.identifier == u"woman")
            column.title = m_womanTitle;
        columns.append(column);
    }
    // The model gets its columns first, because the header sections sized below exist only for
    // columns the model reports.
    tableModel()->setColumns(columns);
    QHeaderView *header = m_familyListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // The view keeps delegates by column index, so one from an earlier setup is taken off
        // before the column now at this index gets its own.
        m_familyListTableView->setItemDelegateForColumn(i, nullptr);
        if (i < familyIconColumnCount) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
            continue;
        }
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        const bool partner = columns.at(i).identifier == u"man" || columns.at(i).identifier == u"woman";
        header->resizeSection(i, partner ? 220 : 120);
        if (partner)
            m_familyListTableView->setItemDelegateForColumn(
                i, ListPaneSupport::boldNameDelegate(m_familyListTableView));
    }
    // The columns are new: the widths and order the user gave them come back, or else widths that
    // fit their content.
    if (columnAutosave())
        columnAutosave()->restore();
    fitColumns();
}

void FamilyListPane::updateTableHeaders()
{
    // A value that is no number reads as 0 and so counts as the man and woman style.
    const int style = UserDefaults::standard().value(u"familyMemberLabelDisplayStyle"_s).toInt();
    if (style == 0) {
        m_manTitle = localizedString(u"_Common_Man"_s);
        m_womanTitle = localizedString(u"_Common_Woman"_s);
    } else if (style == 1) {
        m_manTitle = localizedString(u"_Common_Partner1"_s);
        m_womanTitle = localizedString(u"_Common_Partner2"_s);
    }
    // Every style reloads the table; an unknown one keeps the last titles.
    applyColumns();
}

void FamilyListPane::updateButtons()
{
    enableButtonsForSelection({m_findDuplicatedToMergeButton.data()});
}

void FamilyListPane::searchFieldChanged()
{
    const QString text = searchField() ? searchField()->text() : QString();
    // Each blank-separated word must occur in the man's, the woman's or the children's names,
    // ignoring case and diacritics (as "(man.fullName CONTAINS[cd] %@ OR woman.fullName
    // CONTAINS[cd] %@ OR stringWithAllChildNames CONTAINS[cd] %@)" joined by AND); the controller
    // tests its cached folded names.
    setEmptyListTextEnabled(text.isEmpty());
    // Skipping empty parts drops the gaps between repeated blanks, so anna, two blanks and meier
    // give two terms. A field holding just blanks gives no terms, like a cleared one.
    listArrayController()->setSearchTerms(text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // Kept with the pane's attributes so that nibDidLoad can apply the same search when the pane
    // is loaded again.
    functionPaneDescription()->localFunctionPaneAttributes().insert(u"searchString"_s, text);
    updateEmptyListLabel();
}

void FamilyListPane::editFamily(bool fromTable)
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    if (selected.size() != 1)
        return;
    // A double click can hit the table while no row is current; the context menu passes false and
    // goes by the selection alone.
    if (fromTable && !m_familyListTableView->currentIndex().isValid())
        return;
    if (!attribute(u"followUpPaneClassName"_s).toString().isEmpty())
        ListPaneSupport::openInFollowUpPane(*this, u"familyObject"_s,
                                            dynamic_cast<Family *>(selected.front()));
}

void FamilyListPane::addFamily()
{
    addNewObject([](ObjectContext &context) { return ContextOperations::createNewFamily(context); });
}

void FamilyListPane::removeFamily()
{
    removeSelectedObjects(
        u"_FamilyListPane_RemoveFamilyMessage"_s,
        [](ManagedObject *first) {
            // The name comes from the first object alone and is empty if that is no family.
            const auto *family = dynamic_cast<const Family *>(first);
            return family ? family->familyName() : QString();
        },
        u"_FamilyListPane_RemoveFamilyInformative"_s);
}

void FamilyListPane::toggleFamilyBookmarked()
{
    // Only a single family: with several, which one's flag to flip would be a guess.
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    auto *family = selected.size() == 1 ? dynamic_cast<Family *>(selected.front()) : nullptr;
    if (!family)
        return;
    family->setIsBookmarked(!family->isBookmarked());
    if (family->context())
        family->context()->processPendingChanges();
}

QList<Person *> FamilyListPane::personsForDuplicateSearch(const QList<ManagedObject *> &families)
{
    // Families are walked in the order given, with man, woman and then children. A person who is a
    // child in one selected family and the man in another is listed twice, since nothing is
    // filtered here.
    QList<Person *> persons;
    for (ManagedObject *object : families) {
        const auto *family = dynamic_cast<const Family *>(object);
        if (!family)
            continue;
        if (Person *man = family->man())
            persons.append(man);
        if (Person *woman = family->woman())
            persons.append(woman);
        persons.append(family->allChildsInFamily());
    }
    return persons;
}

void FamilyListPane::findDuplicatedToMerge()
{
    const PersonListPane::DuplicateSearchHandler &handler =
        PersonListPane::registeredDuplicateSearchHandler();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    // The button can outlast the state it was made in, so handler, context and selection are
    // tested at the click.
    if (!handler || !context || selected.isEmpty())
        return;
    handler(tableWindow(), *context, personsForDuplicateSearch(selected));
}

void FamilyListPane::labelChanged(ManagedObject *label)
{
    // The label goes to every selected family, and the context is processed once afterwards rather
    // than per family.
    for (ManagedObject *object : listArrayController()->selectedObjects()) {
        if (auto *family = dynamic_cast<Family *>(object))
            family->setLabel(label);
    }
    if (ObjectContext *context = listArrayController()->context())
        context->processPendingChanges();
}

QMenu *FamilyListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    // Lists that hide their add and remove buttons get no context menu either, as its items would
    // offer the same changes.
    if (hidesAddRemoveButtons())
        return nullptr;
    auto *menu = new QMenu(m_familyListTableView);
    auto item = [this, menu](const char *key, std::function<void()> action) {
        QAction *added =
            menu->addAction(EditingMenus::escapedMenuTitle(localizedString(QString::fromLatin1(key))));
        // With the pane as receiver the connection ends when the pane is destroyed, so the action
        // can't run on a dead pane.
        connect(added, &QAction::triggered, this, std::move(action));
        return added;
    };
    item("_FamilyListPane_AddFamilyContextualMenuItem", [this] { addFamily(); });
    if (!selectedObjects.isEmpty()) {
        menu->addSeparator();
        item("_FamilyListPane_RemoveFamilyContextualMenuItem", [this] { removeFamily(); });
        item("_FamilyListPane_EditFamilyContextualMenuItem", [this] { editFamily(false); });
        menu->addSeparator();
        const auto *first = dynamic_cast<const BaseObject *>(selectedObjects.front());
        // The first selected family decides the wording. toggleFamilyBookmarked then flips the
        // flag for a single selection and leaves several families unchanged.
        item(first && first->isBookmarked() ? "_FamilyListPane_RemoveBookmarkMenuItem"
                                            : "_FamilyListPane_AddBookmarkMenuItem",
             [this] { toggleFamilyBookmarked(); });
        menu->addSeparator();
        if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
            ListPaneSupport::addLabelSubmenu(menu, *context, selectedObjects,
                                             [this](ManagedObject *label) { labelChanged(label); });
        if (PersonListPane::registeredDuplicateSearchHandler()) {
            menu->addSeparator();
            item("_FamilyListPane_FindDuplicatedToMergeMenuItem", [this] { findDuplicatedToMerge(); });
        }
    }
    return menu;
}

void FamilyListPane::contentViewWillBeRemovedFromSuperView()
{
    // Stored before the base class handles the removal, so that nibDidLoad can select the same
    // family again through restoreLastSelectedObject.
    storeLastSelectedObject();
    BaseOptionsAndFontsFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}
