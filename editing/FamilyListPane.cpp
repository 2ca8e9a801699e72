/*
 * Shows the families of a document in a sortable, searchable table and lets the user add, remove,
 * label, bookmark and edit them. The array controller holds the rows and the selection; the table
 * model, the buttons, the menu actions and the hint for an empty list all work from it. Settings
 * that belong to one opened pane, such as the search text and the last selection, live in the
 * local attributes of its description. buildInterface has to run before nibDidLoad, which fills
 * the controller and then brings back search, selection and sorting. Changes to families end with
 * processPendingChanges on the context.
 */
#include "editing/FamilyListPane.h"

#include "app/ui/TableColumnAutosave.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ImageHeaderView.h"
#include "editing/ListPaneSupport.h"
#include "editing/PersonListPane.h"
#include "model/Person.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Label.h"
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

namespace {

// Reads the bytes as Latin-1, so the literals passed here have to stay within that character set.
QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// The table's columns: identifier, the family's key path, the sort key path, the header image or
// the title key, the preference that shows the column ("" for the columns that are always there).
struct ColumnSpec {
    // Besides naming the column for the model, the identifier is what applyColumns compares to
    // find the two partner columns.
    const char *identifier;
    const char *keyPath;
    // Needed where the shown value sorts badly: the marriage date shows cached_marriageDate but
    // sorts by cached_marriageDateAsDate, and the label shows an image but sorts by its title.
    const char *sortKeyPath;
    const char *headerImage;
    // Unused for man and woman at run time: applyColumns takes their titles from m_manTitle and
    // m_womanTitle, which follow the partner style.
    const char *titleKey;
    // Has to be "" and not null when there is no preference, because applyColumns reads the first
    // character without a check. The same goes for headerImage.
    const char *preference;
};

// The order here is the order on screen. The icon columns have to come first and carry no
// preference, since applyColumns recognises them by their position.
constexpr ColumnSpec columnSpecs[] = {
    {"label", "labelImage", "label.title", "LabelTableHeader.png", "", ""},
    {"hasMedia", "hasMediaIcon", "", "HasMediaTableHeader.png", "", ""},
    {"hasNote", "hasNoteIcon", "", "HasNoteTableHeader.png", "", ""},
    {"coordinate", "hasCoordinatesImage", "", "HasCoordinateTableHeader.png", "", ""},
    {"man", "man.fullName", "", "", "_Common_Man", ""},
    {"woman", "woman.fullName", "", "", "_Common_Woman", ""},
    {"marriagedate", "cached_marriageDate", "cached_marriageDateAsDate", "", "_FamilyListPane_MarriageDateColumnTitle",
     "showMarriageDateColumn"},
    {"marriageplace", "cached_marriageLocation", "", "", "_FamilyListPane_MarriagePlaceColumnTitle",
     "showMarriagePlaceColumn"},
};

// Has to equal the number of leading icon entries in columnSpecs. Indexes 0 to 3 get the fixed
// narrow width, and man starts at index 4; a new icon column needs this raised to 5.
constexpr int iconColumnCount = 4;

} // namespace

// Numbers from the selected family. Without a family or a context it beeps and returns false;
// otherwise the result is that of the generator.
bool FamilyListPaneTableView::setKekuleNumber()
{
    auto *family = dynamic_cast<Family *>(m_familyArrayController ? m_familyArrayController->selectedObject() : nullptr);
    if (!family || !m_familyArrayController->context()) {
        QApplication::beep();
        return false;
    }
    KekuleNumberGenerator generator(*m_familyArrayController->context());
    const bool numbered = generator.generateKekuleNumberForFamily(family).ok();
    // Runs whether or not the numbering succeeded, so changes made before a failure are processed
    // too.
    m_familyArrayController->context()->processPendingChanges();
    return numbered;
}

FamilyListPane::FamilyListPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

// The style observer goes first because its callback captures this pane. The controller is a
// QObject child and is destroyed only after this body, so its selection and settings can still be
// read here.
FamilyListPane::~FamilyListPane()
{
    if (m_styleObserver)
        UserDefaults::standard().removeObserver(m_styleObserver);
    storeLastSelectedObject();
    if (m_familyArrayController)
        m_familyArrayController->saveToUserDefaults();
}

// A name in the description wins over the general pane name, so one pane class can appear under
// different titles.
QString FamilyListPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    const QString name = description.localFunctionPaneAttributes().value(str("nameForPathPane")).toString();
    return name.isEmpty() ? localizedString(str("_FamilyListPaneName")) : name;
}

// A key that isn't there gives an invalid QVariant, which the callers turn into an empty string or
// false.
QVariant FamilyListPane::attribute(const QString &key) const
{
    return functionPaneDescription()->localFunctionPaneAttributes().value(key);
}

// False when the attribute is missing, so editing is allowed by default. The same switch turns off
// the context menu, the backspace key and the search for duplicates.
bool FamilyListPane::hidesAddRemoveButtons() const
{
    return attribute(str("hideAddRemoveButtons")).toBool();
}

QWidget *FamilyListPane::firstResponderAfterNibDidLoad() const
{
    return m_searchField;
}

// Builds the widgets and wires them to the controller, but loads no data and sets no columns;
// nibDidLoad does both once the description's context is at hand.
QWidget *FamilyListPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setMinimumSize(300, 200);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_familyArrayController = new PreferenceSavingArrayController(this);
    m_familyListTableView = new FamilyListPaneTableView(content);
    m_familyListTableView->setObjectName(str("familyListTableView"));
    // The header is replaced before the autosave object is made below, as that one is given the
    // header that is in place at that moment.
    m_familyListTableView->setHorizontalHeader(new ImageHeaderView(m_familyListTableView));
    m_familyListTableView->setFamilyArrayController(m_familyArrayController);
    m_familyListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_familyListTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_familyListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_familyListTableView->verticalHeader()->hide();
    m_familyListTableView->verticalHeader()->setDefaultSectionSize(18);
    m_familyListTableView->setSortingEnabled(true);
    m_familyListTableView->setAlternatingRowColors(true);
    m_familyListTableView->setShowGrid(false);
    m_familyListTableView->setWordWrap(false);
    m_tableModel = new ArrayTableModel(m_familyArrayController, this);
    m_familyListTableView->setModel(m_tableModel);
    m_columnAutosave = new TableColumnAutosave(m_familyListTableView->horizontalHeader(), str("FamilyListTableViewV4"));
    // Has to follow setModel: a Qt item view gets a new selection model with each new model, and
    // one attached earlier would no longer be the view's.
    m_tableModel->attachSelectionModel(m_familyListTableView->selectionModel());
    m_familyListTableView->setArrayControllerForContextualMenuSelection(m_familyArrayController);
    layout->addWidget(m_familyListTableView);

    m_emptyListLabel = ListPaneSupport::makeEmptyListLabel(m_familyListTableView);
    // The hint label lies in the viewport without a layout, so its size has to be set by hand
    // whenever the viewport changes; eventFilter does this.
    m_familyListTableView->viewport()->installEventFilter(this);
    return content;
}

bool FamilyListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (m_familyListTableView && watched == m_familyListTableView->viewport() && event->type() == QEvent::Resize)
        updateEmptyListLabel();
    // The event is passed on and not swallowed, so the table still handles its own resize.
    return BaseOptionsAndFontsFunctionPaneController::eventFilter(watched, event);
}

// Sets up in a fixed order: titles and columns, then content, then the stored search, then the
// selection, and last the default sorting. The signals are connected only after the content is
// set, so the two update calls at the end bring buttons and hint up to date.
void FamilyListPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    m_context = context;
    // These are the titles that remain when the style preference holds a value updateTableHeaders
    // doesn't know.
    m_manTitle = localizedString(str("_Common_Man"));
    m_womanTitle = localizedString(str("_Common_Woman"));
    updateTableHeaders();
    m_styleObserver = UserDefaults::standard().observe(str("familyMemberLabelDisplayStyle"),
                                                       [this](const QString &) { updateTableHeaders(); });

    const QString followUp = attribute(str("followUpPaneClassName")).toString();
    // The follow-up class is part of the key, so lists that lead to different editors keep
    // separate settings. A follow-up of "A" gives "A_FamilyListPane_ArrayControllerPreferencesV2".
    m_familyArrayController->setKeyForSavingUserDefaults(
        str("%1_%2_ArrayControllerPreferencesV2").arg(followUp, str("FamilyListPane")));
    // Having nothing selected is a valid state here: updateButtons then disables the buttons that
    // need a family.
    m_familyArrayController->setAvoidsEmptySelection(false);
    m_familyListTableView->setDoubleAction([this](AquaSelectionTableView *) { editFamily(true); });
    m_familyListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    // The second handler is left empty; only backspace is handled by this pane.
    m_familyListTableView->setKeyboardDelegate({[this] { return backspaceKeyPressed(); }, {}});
    m_emptyListLabel->setText(localizedString(attribute(str("emptyListInformativeString")).toString()));

    if (context)
        m_familyArrayController->setEntityContent(context, str("Family"));
    connect(m_familyArrayController, &ArrayController::selectionChanged, this, &FamilyListPane::updateButtons);
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_familyArrayController, signal, this, &FamilyListPane::updateEmptyListLabel);
    connect(m_familyArrayController, &ArrayController::rearranged, this, &FamilyListPane::updateEmptyListLabel);

    const QString searchString = attribute(str("searchString")).toString();
    if (!searchString.isEmpty() && m_searchField) {
        m_searchField->setText(searchString);
        // Called directly as well, because textChanged stays silent when the field already holds
        // this text. Applying the same filter twice does no harm.
        searchFieldChanged();
    }
    // Comes after the search, so that the row to scroll to is looked up in the filtered list.
    restoreLastSelectedObject();
    // Sorting by the man's name is only the fallback for a controller that has no sort descriptors
    // by now.
    if (m_familyArrayController->sortDescriptors().isEmpty())
        m_familyArrayController->setSortDescriptors({SortDescriptor(str("man.fullName"), true)});
    updateButtons();
    updateEmptyListLabel();
}

// Creates the buttons and the search field. With hideAddRemoveButtons set, the add, remove and
// duplicate buttons are not made and their members stay null, which updateButtons allows for.
void FamilyListPane::populateBottomButtonBar(ButtonBar *bar)
{
    const bool hide = hidesAddRemoveButtons();
    if (!hide) {
        m_addButton = new ButtonBarButton(Images::imageNamed(str("AddButton.png")),
                                          localizedString(str("_FamilyListPane_AddButtonToolTip")),
                                          [this] { addFamily(); }, 20);
        bar->addView(m_addButton, true, false);
        m_removeButton = new ButtonBarButton(Images::imageNamed(str("RemoveButton.png")),
                                             localizedString(str("_FamilyListPane_RemoveButtonToolTip")),
                                             [this] { removeFamily(); }, 20);
        bar->addView(m_removeButton, true, false);
    }
    const QString editToolTip = attribute(str("editButtonToolTip")).toString();
    // Without a tooltip attribute the button gets an empty tooltip, and no translation is looked
    // up.
    m_editButton = new ButtonBarButton(Images::imageNamed(str("EditButton.png")),
                                       editToolTip.isEmpty() ? QString() : localizedString(editToolTip),
                                       [this] { editFamily(false); }, 20);
    bar->addView(m_editButton, true, true);

    m_searchField = ListPaneSupport::makeSearchField();
    connect(m_searchField, &QLineEdit::textChanged, this, &FamilyListPane::searchFieldChanged);
    bar->addView(m_searchField, false, true);

    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    // The button depends on a handler being registered when the bar is built; one registered later
    // shows up in the context menu, which asks anew each time it is built.
    if (!hide && PersonListPane::registeredDuplicateSearchHandler()) {
        bar->addEmtpySpace(32, true);
        m_findDuplicatedToMergeButton = new ButtonBarButton(
            Images::imageNamed(str("FindDuplicatedToMergeButton.png")),
            localizedString(str("_PersonListPane_FindDuplicatedToMergeButton")), [this] { findDuplicatedToMerge(); }, 20);
        bar->addView(m_findDuplicatedToMergeButton, true, true);
    }
    updateButtons();
}

// Both optional columns count as shown until the user has chosen otherwise. The keys have to match
// the preference entries in columnSpecs.
QVariant FamilyListPane::defaultValueForKey(const QString &key) const
{
    if (key == u"showMarriageDateColumn" || key == u"showMarriagePlaceColumn")
        return true;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

// Showing or hiding a column shifts the ones after it, so the whole set is rebuilt. A new optional
// column needs its key here and in defaultValueForKey.
void FamilyListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    if (key == u"showMarriageDateColumn" || key == u"showMarriagePlaceColumn")
        applyColumns();
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// Turns columnSpecs into the model's columns, leaving out those switched off, and then sets widths
// and delegates by index. With the marriage date hidden, the place moves from index 7 to 6.
void FamilyListPane::applyColumns()
{
    // Nothing can be laid out before buildInterface has made the model.
    if (!m_tableModel)
        return;
    QList<ArrayTableModel::Column> columns;
    for (const ColumnSpec &spec : columnSpecs) {
        if (*spec.preference && !valueForKey(str(spec.preference)).toBool())
            continue;
        ArrayTableModel::Column column;
        column.identifier = str(spec.identifier);
        column.keyPath = str(spec.keyPath);
        column.sortKeyPath = str(spec.sortKeyPath);
        if (*spec.headerImage)
            column.headerImage = Images::imageNamed(str(spec.headerImage), QSize(16, 16));
        else if (column.identifier == u"man")
            column.title = m_manTitle;
        else if (column.identifier == u"woman")
            column.title = m_womanTitle;
        else
            column.title = localizedString(str(spec.titleKey));
        columns.append(column);
    }
    // Has to come before the header calls below, as the header can only set modes and widths for
    // sections that exist.
    m_tableModel->setColumns(columns);
    QHeaderView *header = m_familyListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // Qt ties a delegate to a column number and not to its content, so one left from the
        // former layout is taken off first.
        m_familyListTableView->setItemDelegateForColumn(i, nullptr);
        if (i < iconColumnCount) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
            continue;
        }
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        const bool partner = columns.at(i).identifier == u"man" || columns.at(i).identifier == u"woman";
        // These are starting widths: the last column is stretched to fill the rest, and the
        // autosave may then replace them with the user's own.
        header->resizeSection(i, partner ? 220 : 120);
        if (partner)
            m_familyListTableView->setItemDelegateForColumn(i, ListPaneSupport::boldNameDelegate(m_familyListTableView));
    }
    header->setStretchLastSection(true);
    // The columns are new: the widths and order the user gave them come back.
    if (m_columnAutosave)
        m_columnAutosave->restore();
}

// Picks the partner titles by style, 0 for man and woman, 1 for the two neutral ones. Runs once at
// loading and again each time the preference changes.
void FamilyListPane::updateTableHeaders()
{
    const int style = UserDefaults::standard().value(str("familyMemberLabelDisplayStyle")).toInt();
    if (style == 0) {
        m_manTitle = localizedString(str("_Common_Man"));
        m_womanTitle = localizedString(str("_Common_Woman"));
    } else if (style == 1) {
        m_manTitle = localizedString(str("_Common_Partner1"));
        m_womanTitle = localizedString(str("_Common_Partner2"));
    }
    // Every style reloads the table; an unknown one keeps the last titles.
    applyColumns();
}

// Called while the bar is being built, after loading and on each change of selection. It therefore
// checks both the controller and the buttons for null.
void FamilyListPane::updateButtons()
{
    const bool selected = m_familyArrayController && !m_familyArrayController->selectionIndexes().isEmpty();
    for (ButtonBarButton *button :
         {m_removeButton.data(), m_editButton.data(), m_findDuplicatedToMergeButton.data()}) {
        if (button)
            button->setEnabled(selected);
    }
}

// Refreshes the hint's position as well as its visibility, which is why the resize filter calls it
// too. The count is the controller's, and without a controller it is 0.
void FamilyListPane::updateEmptyListLabel()
{
    ListPaneSupport::updateEmptyListLabel(m_emptyListLabel, m_familyListTableView, m_emptyListTextEnabled,
                                          m_familyArrayController ? m_familyArrayController->count() : 0);
}

// Runs on each keystroke. "anna berg" finds a family whose man is called Anna and whose child is
// called Berg, because each word may match a different name. An empty field gives no predicate and
// so shows all families.
void FamilyListPane::searchFieldChanged()
{
    const QString text = m_searchField ? m_searchField->text() : QString();
    // Each word must occur in the man's, the woman's or a child's name; the words are arguments.
    const std::optional<Predicate> predicate = ListPaneSupport::wordFilter(
        text, str("(man.fullName CONTAINS[cd] %@ OR woman.fullName CONTAINS[cd] %@ OR "
                  "stringWithAllChildNames CONTAINS[cd] %@)"));
    // The hint is meant for a list without families, so it stays off while a search is what leaves
    // the list empty. Text made of spaces alone filters nothing but still counts as a search here.
    m_emptyListTextEnabled = text.isEmpty();
    m_familyArrayController->setFilterPredicate(predicate);
    // Keeps the text with the description, where nibDidLoad finds it when the pane is built again.
    functionPaneDescription()->localFunctionPaneAttributes().insert(str("searchString"), text);
    updateEmptyListLabel();
}

// Opens the follow-up pane for the selected family and does nothing unless exactly one is
// selected. fromTable marks a double click, which also needs a valid current row.
void FamilyListPane::editFamily(bool fromTable)
{
    const QList<ManagedObject *> selected = m_familyArrayController->selectedObjects();
    if (selected.size() != 1)
        return;
    if (fromTable && !m_familyListTableView->currentIndex().isValid())
        return;
    auto *family = dynamic_cast<Family *>(selected.front());
    const QString followUp = attribute(str("followUpPaneClassName")).toString();
    if (!family || family->isDeleted() || !pathPaneContainerController() || followUp.isEmpty())
        return;
    auto description = FunctionPaneDescription::create(followUp, functionPaneDescription()->managedObjectContext());
    // The editor finds its family under this key, so the key has to match the one the follow-up
    // pane reads.
    description->localFunctionPaneAttributes().insert(str("familyObject"), KeyValueCoding::toVariant(family));
    pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

// Inserts a family, selects it and, if the user wants new objects edited at once, opens it.
void FamilyListPane::addFamily()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    // A search still in force could hide the new family, and then it could not be scrolled to. The
    // direct call below covers a missing field and one that was already empty, where no signal
    // comes.
    if (m_searchField)
        m_searchField->clear();
    searchFieldChanged();
    Family *family = ContextOperations::createNewFamily(*context);
    if (!family)
        return;
    // Lets the context deliver the insertion before the controller is asked to select the new row.
    context->processPendingChanges();
    ListPaneSupport::selectAndReveal(m_familyArrayController, m_familyListTableView, family);
    // editFamily works on the selection, so it has to come after selectAndReveal.
    if (UserDefaults::standard().value(str("editInsertedObjects")).toBool())
        editFamily(false);
}

void FamilyListPane::removeFamily()
{
    const QList<ManagedObject *> selected = m_familyArrayController->selectedObjects();
    if (selected.isEmpty())
        return;
    // Several families are removed unasked only when none of them holds anything.
    const auto *first = dynamic_cast<const Family *>(selected.front());
    // The question names the first family only, even when several are selected. A refusal leaves
    // the list untouched.
    if (!ListPaneSupport::confirmRemoval(selected, m_familyListTableView ? m_familyListTableView->window() : nullptr,
                                         str("_FamilyListPane_RemoveFamilyMessage"),
                                         first ? first->familyName() : QString(),
                                         str("_FamilyListPane_RemoveFamilyInformative")))
        return;
    (void)m_familyArrayController->removeSelectedObjects();
    if (ObjectContext *context = m_familyArrayController->context())
        context->processPendingChanges();
}

// Returns true once the key has been taken, even if the user then refuses the removal. False
// leaves it unhandled.
bool FamilyListPane::backspaceKeyPressed()
{
    if (hidesAddRemoveButtons() || m_familyArrayController->selectionIndexes().isEmpty())
        return false;
    removeFamily();
    return true;
}

// Switches the first selected family only, the same one whose state decides the title of the menu
// item.
void FamilyListPane::toggleFamilyBookmarked()
{
    const QList<ManagedObject *> selected = m_familyArrayController->selectedObjects();
    auto *family = selected.isEmpty() ? nullptr : dynamic_cast<Family *>(selected.front());
    if (!family)
        return;
    family->setIsBookmarked(!family->isBookmarked());
    if (family->context())
        family->context()->processPendingChanges();
}

// Collects the man, the woman and then the children of each family, skipping partners that are not
// set. The list is not made unique: a man who is also a child in another selected family is in it
// twice.
QList<Person *> FamilyListPane::personsForDuplicateSearch(const QList<ManagedObject *> &families)
{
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
    const PersonListPane::DuplicateSearchHandler &handler = PersonListPane::registeredDuplicateSearchHandler();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    const QList<ManagedObject *> selected = m_familyArrayController->selectedObjects();
    // The handler is checked again here, since this can be called apart from the button and menu
    // item that depend on it.
    if (!handler || !context || selected.isEmpty())
        return;
    handler(m_familyListTableView ? m_familyListTableView->window() : nullptr, *context,
            personsForDuplicateSearch(selected));
}

// Sets the label on all selected families and processes the changes once at the end, not once for
// each family.
void FamilyListPane::labelChanged(ManagedObject *label)
{
    for (ManagedObject *object : m_familyArrayController->selectedObjects()) {
        if (auto *family = dynamic_cast<Family *>(object))
            family->setLabel(label);
    }
    if (ObjectContext *context = m_familyArrayController->context())
        context->processPendingChanges();
}

// Builds the menu anew for each request. The actions work on the controller's selection when they
// are triggered; the list passed in serves for titles, the label submenu and the choice of items.
// With nothing selected, only adding is offered.
QMenu *FamilyListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    if (hidesAddRemoveButtons())
        return nullptr;
    auto *menu = new QMenu(m_familyListTableView);
    auto item = [this, menu](const char *key, std::function<void()> action) {
        QAction *added = menu->addAction(EditingMenus::escapedMenuTitle(localizedString(str(key))));
        // With this pane as the connection's context, Qt drops the connection when the pane is
        // destroyed, so a menu that outlives it can't call into it.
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

// Stores the selection while the view is still in place. The destructor does it again for a pane
// that is deleted without this call.
void FamilyListPane::contentViewWillBeRemovedFromSuperView()
{
    storeLastSelectedObject();
    BaseOptionsAndFontsFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

// Passes the context remembered in nibDidLoad rather than asking the description, as the helper
// takes it as the sign that the document still exists.
void FamilyListPane::storeLastSelectedObject()
{
    ListPaneSupport::storeLastSelectedObject(m_familyArrayController, functionPaneDescription().get(), m_context);
}

void FamilyListPane::restoreLastSelectedObject()
{
    // The cast serves as a yes or no: an id that leads to something other than a family is
    // ignored.
    ListPaneSupport::restoreLastSelectedObject(m_familyArrayController, m_familyListTableView,
                                               *functionPaneDescription(),
                                               [](ManagedObject *object) { return dynamic_cast<Family *>(object); });
}
