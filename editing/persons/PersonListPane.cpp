/*
 * Builds the person table, decides which columns it shows, and turns buttons, menu items and typed
 * words into changes of the list or the model. The array controller of the base class is the
 * shared state: the table and the actions work on its selection, the search field on its filter.
 * Column preferences pass through preferenceValueForKeyHasBeenChanged, which edits
 * m_visibleColumns; applyColumns then turns that list into model columns and header widths.
 * buildInterface has to run before nibDidLoad, which uses the table view made there.
 */
#include "editing/persons/PersonListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/ColumnFitter.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ListPaneSupport.h"
#include "editing/persons/PersonListPaneTableView.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The table's columns.
constexpr ColumnDescription personColumnDescriptions[] = {
    {"gender", "genderIcon", "isFemale", "GenderTableHeader.png", "", ""},
    {"label", "labelImage", "label.title", "LabelTableHeader.png", "", ""},
    {"hasMedia", "hasMediaIcon", "", "HasMediaTableHeader.png", "", ""},
    {"hasNote", "hasNoteIcon", "", "HasNoteTableHeader.png", "", ""},
    {"coordinate", "hasCoordinatesImage", "", "HasCoordinateTableHeader.png", "", ""},
    {"name", "fullName", "", "", "_PersonListPane_NameColumnTitle", "showSeperateNameColumns"},
    {"lastName", "lastName", "", "", "_PersonListPane_LastNameColumnTitle", "showSeperateNameColumns"},
    {"firstName", "firstName", "", "", "_PersonListPane_FirstNameColumnTitle", "showSeperateNameColumns"},
    {"nameMiddle", "nameMiddle", "", "", "_PersonListPane_MiddleNameColumnTitle", "showSeperateNameColumns"},
    {"nameSuffix", "nameSuffix", "", "", "_PersonListPane_NameSuffixColumnTitle", "showSeperateNameColumns"},
    {"namePrefix", "namePrefix", "", "", "_PersonListPane_NamePrefixColumnTitle", "showSeperateNameColumns"},
    {"birthdate", "birthDate", "birthDateAsDate", "", "_PersonListPane_BirthDateColumnTitle",
     "showBirthDateColumn"},
    {"birthplace", "birthPlace", "", "", "_PersonListPane_BirthPlaceColumnTitle", "showBirthPlaceColumn"},
    {"deathdate", "deathDate", "deathDateAsDate", "", "_PersonListPane_DeathDateColumnTitle",
     "showDeathDateColumn"},
    {"deathplace", "deathPlace", "", "", "_PersonListPane_DeathPlaceColumnTitle", "showDeathPlaceColumn"},
    {"kekule", "kekule", "", "", "_PersonListPane_KekuleColumnTitle", "showKekuleColumn"},
    {"families", "familiesWithPersonCount", "", "", "_PersonListPane_FamiliesColumnTitle",
     "showFamiliesColumn"},
    {"age", "personListPaneAgeString", "", "", "_PersonListPane_AgeColumnTitle", "showAgeColumn"},
};

// Counts the leading entries of personColumnDescriptions that have a header image instead of a
// title. nibDidLoad takes them by index, so they must stay at the front. It is also the first
// position of the name columns: icons take 0 to 4, names start at 5.
constexpr int personIconColumnCount = 5;

// Returns a pointer into the static table, so it stays valid for the whole run. An unknown
// identifier gives nullptr, which showOrHideTableColumn uses to keep such names out of
// m_visibleColumns.
const ColumnDescription *specFor(const QString &identifier)
{
    for (const ColumnDescription &spec : personColumnDescriptions) {
        if (identifier == QLatin1String(spec.identifier))
            return &spec;
    }
    return nullptr;
}

// The order here is the order on screen, from lastName at position 5 to namePrefix at 9. Each
// entry needs a line in personColumnDescriptions, or showOrHideTableColumn passes over it.
const QStringList &separateNameColumns()
{
    static const QStringList names{u"lastName"_s, u"firstName"_s, u"nameMiddle"_s, u"nameSuffix"_s,
                                   u"namePrefix"_s};
    return names;
}

// The single-column switches, in the order the pane applies them when it opens.
constexpr std::pair<const char *, const char *> columnSwitches[] = {
    {"showBirthDateColumn", "birthdate"},
    {"showBirthPlaceColumn", "birthplace"},
    {"showDeathDateColumn", "deathdate"},
    {"showDeathPlaceColumn", "deathplace"},
    {"showKekuleColumn", "kekule"},
    {"showFamiliesColumn", "families"},
    {"showAgeColumn", "age"},
};

// The age text of the model carries a death icon as HTML; the list shows the number alone.
class PersonListPaneAgeTransformer final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        // Searching from the end drops all tags in front at once: "<b></b>42" gives "42". Text
        // without a '>' comes back unchanged, and text that ends in one gives an empty string.
        const QString text = value.toString();
        const qsizetype end = text.lastIndexOf(QLatin1Char('>'));
        return end < 0 ? text : text.mid(end + 1);
    }
};

// The lambda initialises a static, so the transformer is registered once, on the first call.
// applyColumns gets the name from here, which puts the registration before the first column that
// refers to it.
QString ageTransformerName()
{
    static const QString name = [] {
        const QString registered = QStringLiteral("PersonListPaneAgeTransformer");
        ValueTransformer::setValueTransformerForName(std::make_unique<PersonListPaneAgeTransformer>(),
                                                     registered);
        return registered;
    }();
    return name;
}

// One handler shared by all panes. As a static inside a function it is made on first use, so it
// can be set from other start-up code whatever the order of static initialisation.
PersonListPane::DuplicateSearchHandler &duplicateSearchHandler()
{
    static PersonListPane::DuplicateSearchHandler handler;
    return handler;
}

} // namespace

PersonListPane::PersonListPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectListPane(std::move(description))
{
}

PersonListPane::~PersonListPane() = default;

QString PersonListPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    // A name given in the description wins over the general localized one, so a list opened as a
    // chooser can carry its own title.
    const QString name = description.localFunctionPaneAttributes().value(u"nameForPathPane"_s).toString();
    return name.isEmpty() ? localizedString(u"_PersonListPaneName"_s) : name;
}

void PersonListPane::setDuplicateSearchHandler(DuplicateSearchHandler handler)
{
    // The context menu asks for the handler each time it is built, the button bar only when it is
    // populated. For the button to appear, the handler has to be set before the pane fills its
    // bar.
    duplicateSearchHandler() = std::move(handler);
}

const PersonListPane::DuplicateSearchHandler &PersonListPane::registeredDuplicateSearchHandler()
{
    return duplicateSearchHandler();
}

bool PersonListPane::acceptsObject(ManagedObject *object) const
{
    // The pointer turns into the answer: nullptr and objects of another class give false.
    return dynamic_cast<Person *>(object);
}

QWidget *PersonListPane::buildInterface(const QString &)
{
    QWidget *content = makeContent();
    PreferenceSavingArrayController *controller = listArrayController();
    // The words that searchFieldChanged passes to the controller are matched against this key
    // path.
    controller->setSearchKeyPath(u"fullName"_s);
    m_personListTableView = new PersonListPaneTableView(content);
    m_personListTableView->setObjectName(u"personListTableView"_s);
    m_personListTableView->setPersonArrayController(controller);
    addTable(m_personListTableView, u"PersonListTableViewV8"_s);
    addEmptyListLabel();
    return content;
}

void PersonListPane::nibDidLoad()
{
    ObjectListPane::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    PreferenceSavingArrayController *controller = listArrayController();

    // Starts with the icons and the full name, then runs the change handler for each column
    // preference as if it had just changed, so opening and later switching take the same path.
    // Columns switched on are appended in the order of columnSwitches.
    m_visibleColumns.clear();
    for (int i = 0; i < personIconColumnCount; ++i)
        m_visibleColumns.append(QString::fromLatin1(personColumnDescriptions[i].identifier));
    m_visibleColumns.append(u"name"_s);
    preferenceValueForKeyHasBeenChanged(u"showSeperateNameColumns"_s);
    for (const auto &[key, identifier] : columnSwitches)
        preferenceValueForKeyHasBeenChanged(QString::fromLatin1(key));

    // The class name of the follow-up pane is part of the key, so a list in front of a chart keeps
    // its settings apart from one in front of the editor. For a follow-up "X" the key is
    // "X_PersonListPane_ArrayControllerPreferencesV2".
    const QString followUp = attribute(u"followUpPaneClassName"_s).toString();
    controller->setKeyForSavingUserDefaults(
        u"%1_%2_ArrayControllerPreferencesV2"_s.arg(followUp, u"PersonListPane"_s));
    // An empty selection has to be possible: the table clears it when a right click lands below
    // the last row.
    controller->setAvoidsEmptySelection(false);
    // Passing true makes editPerson check the clicked row, which the table notes just before it
    // calls this action.
    m_personListTableView->setDoubleAction([this] { editPerson(true); });
    m_personListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_personListTableView->setBackspaceDelegate([this] { return backspaceKeyPressed(); });
    listEmptyLabel()->setText(localizedString(attribute(u"emptyListInformativeString"_s).toString()));

    if (context)
        controller->setEntityContent(context, u"Person"_s);
    connect(controller, &ArrayController::selectionChanged, this, &PersonListPane::updateButtons);

    // searchFieldChanged stores the text under this same attribute, so a pane made again from the
    // same description opens with its last filter. The filter is applied by a direct call after
    // the text is set.
    const QString searchString = attribute(u"searchString"_s).toString();
    if (!searchString.isEmpty() && searchField()) {
        searchField()->setText(searchString);
        searchFieldChanged();
    }
    // Only a list that has no sort order by now gets the default, ascending by full name; setting
    // it unconditionally would overwrite an order already in place.
    if (controller->sortDescriptors().isEmpty())
        controller->setSortDescriptors({SortDescriptor(u"fullName"_s, true)});
    showSortOrderInHeader(m_personListTableView);
    // Comes after content, filter and sort order, so that the selection is restored in the list as
    // it will be shown. The buttons and the empty text are refreshed last because they depend on
    // the result.
    restoreLastSelectedObject();
    updateButtons();
    updateEmptyListLabel();
}

void PersonListPane::populateBottomButtonBar(ButtonBar *bar)
{
    const bool hide = hidesAddRemoveButtons();
    // The inner lambda copies the member pointer because it runs on a click, long after this
    // method has returned.
    auto button = [this](const char *image, const QString &toolTip, void (PersonListPane::*action)()) {
        return new ButtonBarButton(
            Images::imageNamed(QString::fromLatin1(image)), toolTip, [this, action] { (this->*action)(); },
            20);
    };
    addListButtons(bar, u"_PersonListPane_AddButtonToolTip"_s, u"_PersonListPane_RemoveButtonToolTip"_s,
                   u"_PersonListPane_SearchFieldPlaceholder"_s);
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);

    // When adding and removing are hidden, the numbering and duplicate buttons are left out too.
    // Their pointers then stay null, so code that reads them must allow for that.
    if (!hide) {
        bar->addEmtpySpace(32, true);
        m_calculateKekuleButton =
            button("CalculateKekuleButton.png", localizedString(u"_PersonListPane_CalculateKekuleButton"_s),
                   &PersonListPane::calculateKekule);
        bar->addView(m_calculateKekuleButton, true, true);
        if (duplicateSearchHandler()) {
            m_findDuplicatedToMergeButton =
                button("FindDuplicatedToMergeButton.png",
                       localizedString(u"_PersonListPane_FindDuplicatedToMergeButton"_s),
                       &PersonListPane::findDuplicatedToMerge);
            bar->addView(m_findDuplicatedToMergeButton, true, true);
        }
    }
    updateButtons();
}

QVariant PersonListPane::defaultValueForKey(const QString &key) const
{
    // These columns are on until a stored preference says otherwise; the remaining keys get the
    // answer of the base class.
    if (key == u"showBirthDateColumn" || key == u"showBirthPlaceColumn" || key == u"showAgeColumn")
        return true;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

void PersonListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    // One preference drives six columns. The five name parts follow it and the full name follows
    // its opposite, so either the parts or the full name show, not both.
    if (key == u"showSeperateNameColumns") {
        for (const QString &identifier : separateNameColumns())
            showOrHideTableColumn(identifier, key);
        showOrHideTableColumn(u"name"_s, key, true);
        // A newly shown column is appended at the end of the list, behind birth, death and the
        // others, and has to be moved up beside the icons. With the parts on, lastName goes to 5,
        // firstName to 6 and so on up to 9, and birthdate, if shown, follows at 10.
        if (valueForKey(key).toBool()) {
            int position = personIconColumnCount;
            for (const QString &identifier : separateNameColumns())
                moveColumnTo(identifier, position++);
        } else {
            moveColumnTo(u"name"_s, personIconColumnCount);
        }
        applyColumns();
    } else {
        // A key that is no column switch matches nothing here, leaves the columns alone and goes
        // on to the base class, which is told of each change.
        for (const auto &[preference, identifier] : columnSwitches) {
            if (key == QLatin1String(preference)) {
                showOrHideTableColumn(QString::fromLatin1(identifier), key);
                applyColumns();
            }
        }
    }
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void PersonListPane::showOrHideTableColumn(const QString &identifier, const QString &preferenceKey,
                                           bool inverted)
{
    if (!specFor(identifier))
        return;
    // The comparison works as an exclusive or: with inverted set, a true preference hides the
    // column and a false one shows it. Checking for presence first keeps an identifier from
    // entering the list twice. Nothing changes on screen until applyColumns runs.
    const bool show = valueForKey(preferenceKey).toBool() != inverted;
    const bool shown = m_visibleColumns.contains(identifier);
    if (show && !shown)
        m_visibleColumns.append(identifier);
    else if (!show && shown)
        m_visibleColumns.removeAll(identifier);
}

void PersonListPane::moveColumnTo(const QString &identifier, int position)
{
    // A column that is not shown has no place to move from and is skipped.
    const qsizetype from = m_visibleColumns.indexOf(identifier);
    if (from < 0)
        return;
    // QList::move needs a valid target index, so the position is capped at the last one: among six
    // columns, position 9 becomes 5.
    m_visibleColumns.move(from, std::min<qsizetype>(position, m_visibleColumns.size() - 1));
}

void PersonListPane::applyColumns()
{
    // Without a table model only the display is skipped; m_visibleColumns keeps its changes for
    // the next call.
    if (!tableModel())
        return;
    QList<ArrayTableModel::Column> columns;
    for (const QString &identifier : m_visibleColumns) {
        // The result is used without a null test because identifiers enter m_visibleColumns only
        // from the static table, as the fixed "name", or through showOrHideTableColumn, which
        // rejects unknown ones. Any new way of adding one must keep to this.
        ArrayTableModel::Column column = specFor(identifier)->column();
        if (identifier == u"age")
            column.valueTransformerName = ageTransformerName();
        if (identifier == u"kekule" || identifier == u"families")
            column.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns.append(column);
    }
    tableModel()->setColumns(columns);
    QHeaderView *header = m_personListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // Both conditions count: a column among the first five that has a title stays resizable.
        // The widths set in the other branch are only starting values, which the restore and fit
        // steps after the loop may replace.
        if (i < personIconColumnCount && columns.at(i).title.isEmpty()) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            // Places run long ("Sparks, Washoe Co., Nevada"): wider than the dates beside them.
            const QString &identifier = columns.at(i).identifier;
            const bool place = identifier == u"birthplace" || identifier == u"deathplace";
            header->resizeSection(i, identifier == u"name" ? 240 : (place ? 190 : 110));
        }
    }
    // The columns are new: the widths and order the user gave them come back, or else widths that
    // fit their content.
    columnAutosave()->restore();
    fitColumns();
}

void PersonListPane::updateButtons()
{
    // Either pointer can be null here, when the bar is not filled yet or the button was left out.
    enableButtonsForSelection({m_calculateKekuleButton.data(), m_findDuplicatedToMergeButton.data()});
}

void PersonListPane::searchFieldChanged()
{
    const QString text = searchField() ? searchField()->text() : QString();
    // Every blank-separated word must be in the full name, ignoring case and diacritics (as
    // "fullName CONTAINS[cd] %@" joined by AND); the controller tests its cached folded names.
    setEmptyListTextEnabled(text.isEmpty());
    // Skipping empty parts makes doubled or trailing blanks harmless: "Anna  Lee " gives the two
    // words "Anna" and "Lee". An empty field gives no words and so no condition.
    listArrayController()->setSearchTerms(text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    functionPaneDescription()->localFunctionPaneAttributes().insert(u"searchString"_s, text);
    updateEmptyListLabel();
}

void PersonListPane::editPerson(bool fromTable)
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    if (selected.size() != 1)
        return;
    // A double click below the last row, or Return without a current row, leaves the clicked row
    // at -1 while a person may still be selected. Without this test that person would open.
    if (fromTable && m_personListTableView->clickedRow() < 0)
        return;
    ListPaneSupport::openInFollowUpPane(*this, u"personObject"_s, dynamic_cast<Person *>(selected.front()));
}

void PersonListPane::addPerson()
{
    addNewObject([](ObjectContext &context) { return ContextOperations::createNewPerson(context); });
}

void PersonListPane::removePerson()
{
    removeSelectedObjects(
        u"_PersonListPane_RemovePersonMessage"_s,
        [](ManagedObject *first) {
            // Supplies the name for the question shown before removal; an object that is no person
            // gives an empty one.
            const auto *person = dynamic_cast<const Person *>(first);
            return person ? person->fullName() : QString();
        },
        u"_PersonListPane_RemovePersonInformative"_s);
}

void PersonListPane::calculateKekule()
{
    // The numbering starts from one person, so none or several selected means nothing to do. If it
    // fails, the method returns before the column preference is touched.
    if (listArrayController()->selectionIndexes().size() != 1)
        return;
    if (!m_personListTableView->setKekuleNumber())
        return;
    // Goes through the preference instead of m_visibleColumns, so the column stays on like one the
    // user switched on.
    if (!valueForKey(u"showKekuleColumn"_s).toBool())
        setValueForKey(true, u"showKekuleColumn"_s);
}

void PersonListPane::findDuplicatedToMerge()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    // The handler can have been taken away after the button was made, and calling an empty
    // std::function throws.
    if (!duplicateSearchHandler() || !context)
        return;
    QList<Person *> persons;
    for (ManagedObject *object : listArrayController()->selectedObjects()) {
        if (auto *person = dynamic_cast<Person *>(object))
            persons.append(person);
    }
    // The list holds the selected persons only and may be empty, so a handler has to cope with no
    // persons.
    duplicateSearchHandler()(tableWindow(), *context, persons);
}

void PersonListPane::togglePersonBookmarked()
{
    const QList<ManagedObject *> selected = listArrayController()->selectedObjects();
    // Toggles exactly one person; with none or several selected nothing changes.
    if (selected.size() != 1)
        return;
    if (auto *person = dynamic_cast<Person *>(selected.front())) {
        person->setIsBookmarked(!person->isBookmarked());
        if (person->context())
            person->context()->processPendingChanges();
    }
}

void PersonListPane::labelChanged(ManagedObject *label)
{
    for (ManagedObject *object : listArrayController()->selectedObjects()) {
        if (auto *person = dynamic_cast<Person *>(object))
            person->setLabel(label);
    }
    // Pending changes are processed once after the loop, not for each labelled person.
    if (ObjectContext *context = listArrayController()->context())
        context->processPendingChanges();
}

QMenu *PersonListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    // The table takes nullptr as no menu at all.
    if (hidesAddRemoveButtons())
        return nullptr;
    // The table view is the parent and would delete the menu at the latest with itself; normally
    // contextMenuEvent disposes of it after it closes.
    auto *menu = new QMenu(m_personListTableView);
    auto item = [this, menu](const char *key, void (PersonListPane::*action)()) {
        // Qt reads an ampersand in a menu title as the mark of a shortcut letter, so the localized
        // text is escaped first.
        QAction *added =
            menu->addAction(EditingMenus::escapedMenuTitle(localizedString(QString::fromLatin1(key))));
        connect(added, &QAction::triggered, this, action);
        return added;
    };
    item("_PersonListPane_AddPersonContextualMenuItem", &PersonListPane::addPerson);
    // A right click below the rows clears the selection, and the menu then offers only adding a
    // person.
    if (!selectedObjects.isEmpty()) {
        menu->addSeparator();
        item("_PersonListPane_RemovePersonContextualMenuItem", &PersonListPane::removePerson);
        // Made without the helper, which takes only methods without parameters. Editing from the
        // menu has to pass false, because a right click does not set the clicked row.
        QAction *edit = menu->addAction(EditingMenus::escapedMenuTitle(
            localizedString(u"_PersonListPane_EditPersonContextualMenuItem"_s)));
        connect(edit, &QAction::triggered, this, [this] { editPerson(false); });
        menu->addSeparator();
        item("_PersonListPane_CalculateKekuleNumberMenuItem", &PersonListPane::calculateKekule);
        menu->addSeparator();
        // Taking the front is allowed because this branch has at least one object. The first one
        // alone decides between the add and remove titles.
        const auto *first = dynamic_cast<const BaseObject *>(selectedObjects.front());
        item(first && first->isBookmarked() ? "_PersonListPane_RemoveBookmarkMenuItem"
                                            : "_PersonListPane_AddBookmarkMenuItem",
             &PersonListPane::togglePersonBookmarked);
        menu->addSeparator();
        if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
            ListPaneSupport::addLabelSubmenu(menu, *context, selectedObjects,
                                             [this](ManagedObject *label) { labelChanged(label); });
        if (duplicateSearchHandler()) {
            menu->addSeparator();
            item("_PersonListPane_FindDuplicatedToMergeMenuItem", &PersonListPane::findDuplicatedToMerge);
        }
    }
    return menu;
}
