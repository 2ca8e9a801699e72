/*
 * Shows the persons of a document in a searchable, sortable table and lets the user add, remove,
 * label, bookmark, number and open them. The array controller holds rows, selection and order;
 * buttons, context menu and help text read from it. Which columns appear is kept as an ordered
 * list of identifiers, changed by preferences and turned into table columns by applyColumns.
 * buildInterface has to run before nibDidLoad, which applies the preferences, connects the
 * controller and restores the filter and selection from the description. Actions change the model
 * and then let the context process its pending changes, so the list follows at once.
 */
#include "editing/PersonListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/ListPaneSupport.h"
#include "editing/PersonListPaneTableView.h"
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

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// The table's columns: identifier, the person's key path, the header image or title key, and the
// preference that shows the column ("" for the columns that are always there).
struct ColumnSpec {
    const char *identifier;
    const char *keyPath;
    // Key path to order by where the shown value is not the one to sort on: the birth date column
    // shows birthDate but sorts by birthDateAsDate. Empty when the column names no separate path.
    const char *sortKeyPath;
    // Decides the kind of header: when it is given, applyColumns shows the image and ignores
    // titleKey; when it is empty, the localized title is used.
    const char *headerImage;
    const char *titleKey;
    const char *preference;
};

// The icon columns have to stay at the front, because nibDidLoad takes the first iconColumnCount
// entries by position. The order of the others does not set their place in the table; that comes
// from the order in which they are switched on.
constexpr ColumnSpec columnSpecs[] = {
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
    {"birthdate", "birthDate", "birthDateAsDate", "", "_PersonListPane_BirthDateColumnTitle", "showBirthDateColumn"},
    {"birthplace", "birthPlace", "", "", "_PersonListPane_BirthPlaceColumnTitle", "showBirthPlaceColumn"},
    {"deathdate", "deathDate", "deathDateAsDate", "", "_PersonListPane_DeathDateColumnTitle", "showDeathDateColumn"},
    {"deathplace", "deathPlace", "", "", "_PersonListPane_DeathPlaceColumnTitle", "showDeathPlaceColumn"},
    {"kekule", "kekule", "", "", "_PersonListPane_KekuleColumnTitle", "showKekuleColumn"},
    {"families", "familiesWithPersonCount", "", "", "_PersonListPane_FamiliesColumnTitle", "showFamiliesColumn"},
    {"age", "personListPaneAgeString", "", "", "_PersonListPane_AgeColumnTitle", "showAgeColumn"},
};

// Number of leading entries of columnSpecs that are icon columns, and at the same time the first
// position free for a name column. An icon column added to the table has to be counted here too,
// or it would neither be shown nor get the narrow fixed width.
constexpr int iconColumnCount = 5;

// Returns nullptr for an unknown identifier. showOrHideTableColumn relies on this to keep such
// names out of the visible columns, so applyColumns can use the result unchecked.
const ColumnSpec *specFor(const QString &identifier)
{
    for (const ColumnSpec &spec : columnSpecs) {
        if (identifier == QLatin1String(spec.identifier))
            return &spec;
    }
    return nullptr;
}

// Left-to-right order of the separate name columns; preferenceValueForKeyHasBeenChanged gives them
// consecutive positions in this order.
const QStringList &separateNameColumns()
{
    static const QStringList names{str("lastName"), str("firstName"), str("nameMiddle"), str("nameSuffix"),
                                   str("namePrefix")};
    return names;
}

// The single-column switches, in the order the pane applies them when it opens.
constexpr std::pair<const char *, const char *> columnSwitches[] = {
    {"showBirthDateColumn", "birthdate"}, {"showBirthPlaceColumn", "birthplace"},
    {"showDeathDateColumn", "deathdate"}, {"showDeathPlaceColumn", "deathplace"},
    {"showKekuleColumn", "kekule"},       {"showFamiliesColumn", "families"},
    {"showAgeColumn", "age"},
};

// The age text of the model carries a death icon as HTML; the list shows the number alone.
class PersonListPaneAgeTransformer final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        const QString text = value.toString();
        // Keeps what follows the last closing bracket: in "a>42" it is at index 1, so the text
        // from index 2, "42", is left. A text without a bracket gives -1 and is returned whole.
        const qsizetype end = text.lastIndexOf(QLatin1Char('>'));
        return end < 0 ? text : text.mid(end + 1);
    }
};

// Registers the transformer the first time a name is asked for and only then, as the static is
// initialized once. Columns refer to it by this name, so they must get the name from here and not
// spell it out themselves.
QString ageTransformerName()
{
    static const QString name = [] {
        const QString registered = QStringLiteral("PersonListPaneAgeTransformer");
        ValueTransformer::setValueTransformerForName(std::make_unique<PersonListPaneAgeTransformer>(), registered);
        return registered;
    }();
    return name;
}

// One handler shared by the lists of the whole program, empty until setDuplicateSearchHandler is
// called. Being local to the function, it exists as soon as it is first used, whatever the order
// of static initialization.
PersonListPane::DuplicateSearchHandler &duplicateSearchHandler()
{
    static PersonListPane::DuplicateSearchHandler handler;
    return handler;
}

} // namespace

PersonListPane::PersonListPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

PersonListPane::~PersonListPane()
{
    // The controller belongs to the pane as a child and outlives this body, so selection and sort
    // order can still be read. The selection goes into the description, the order into the user
    // defaults.
    storeLastSelectedObject();
    if (m_personArrayController)
        m_personArrayController->saveToUserDefaults();
}

// A name given in the description wins, so the same list can appear on the path under different
// titles; it is shown as it is, while the default is localized.
QString PersonListPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    const QString name = description.localFunctionPaneAttributes().value(str("nameForPathPane")).toString();
    return name.isEmpty() ? localizedString(str("_PersonListPaneName")) : name;
}

// Set it before lists open: the bottom bar gets its button for duplicates only if a handler is
// there when the bar is filled. The context menu asks anew each time it is built.
void PersonListPane::setDuplicateSearchHandler(DuplicateSearchHandler handler)
{
    duplicateSearchHandler() = std::move(handler);
}

const PersonListPane::DuplicateSearchHandler &PersonListPane::registeredDuplicateSearchHandler()
{
    return duplicateSearchHandler();
}

QVariant PersonListPane::attribute(const QString &key) const
{
    return functionPaneDescription()->localFunctionPaneAttributes().value(key);
}

// A missing attribute reads as false. When it is true the list serves as a chooser: no add,
// remove, number or duplicate buttons, no context menu, and Backspace does nothing.
bool PersonListPane::hidesAddRemoveButtons() const
{
    return attribute(str("hideAddRemoveButtons")).toBool();
}

QWidget *PersonListPane::firstResponderAfterNibDidLoad() const
{
    return m_searchField;
}

// Creates the controller first, since table and model are built on it. No rows are loaded and no
// columns are set yet; nibDidLoad does both once the description can be asked.
QWidget *PersonListPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setMinimumSize(300, 200);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_personArrayController = new PreferenceSavingArrayController(this);
    m_personArrayController->setSearchKeyPath(str("fullName"));
    m_personListTableView = new PersonListPaneTableView(content);
    m_personListTableView->setObjectName(str("personListTableView"));
    m_personListTableView->setPersonArrayController(m_personArrayController);
    m_tableModel = new ArrayTableModel(m_personArrayController, this);
    m_personListTableView->setModel(m_tableModel);
    // Only after setModel, which gives the table a new selection model; attaching an earlier one
    // would leave the controller without the table's selection.
    m_tableModel->attachSelectionModel(m_personListTableView->selectionModel());
    m_columnAutosave = new TableColumnAutosave(m_personListTableView->horizontalHeader(), str("PersonListTableViewV8"));
    layout->addWidget(m_personListTableView);

    m_emptyListLabel = ListPaneSupport::makeEmptyListLabel(m_personListTableView);
    // The label lies over the viewport and is in no layout of its own here, so eventFilter has to
    // place it again when the viewport changes size.
    m_personListTableView->viewport()->installEventFilter(this);
    return content;
}

bool PersonListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (m_personListTableView && watched == m_personListTableView->viewport() && event->type() == QEvent::Resize)
        updateEmptyListLabel();
    return BaseOptionsAndFontsFunctionPaneController::eventFilter(watched, event);
}

void PersonListPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    m_context = context;

    // Builds the column list from nothing: five icon columns, then the full name at position 5.
    // The calls that follow run the same code as a later change of a preference, so opening the
    // pane and switching a column cannot differ in their result.
    m_visibleColumns.clear();
    for (int i = 0; i < iconColumnCount; ++i)
        m_visibleColumns.append(str(columnSpecs[i].identifier));
    m_visibleColumns.append(str("name"));
    preferenceValueForKeyHasBeenChanged(str("showSeperateNameColumns"));
    for (const auto &[key, identifier] : columnSwitches)
        preferenceValueForKeyHasBeenChanged(str(key));

    const QString followUp = attribute(str("followUpPaneClassName")).toString();
    // The key contains the class name of the follow-up pane, so lists that lead to different panes
    // keep separate preferences. With "X" it becomes
    // "X_PersonListPane_ArrayControllerPreferencesV2".
    m_personArrayController->setKeyForSavingUserDefaults(
        str("%1_%2_ArrayControllerPreferencesV2").arg(followUp, str("PersonListPane")));
    // Lets the list stand without a selected row; updateButtons and the context menu both have a
    // state for that.
    m_personArrayController->setAvoidsEmptySelection(false);
    m_personListTableView->setDoubleAction([this] { editPerson(true); });
    m_personListTableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &objects) { return menuForSelectedObjects(objects); });
    m_personListTableView->setBackspaceDelegate([this] { return backspaceKeyPressed(); });
    m_emptyListLabel->setText(localizedString(attribute(str("emptyListInformativeString")).toString()));

    if (context)
        m_personArrayController->setEntityContent(context, str("Person"));
    // Connected after the content is set, so signals sent while it loads do not arrive here; the
    // calls at the end of this method bring buttons and help text up to date.
    connect(m_personArrayController, &ArrayController::selectionChanged, this, &PersonListPane::updateButtons);
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_personArrayController, signal, this, &PersonListPane::updateEmptyListLabel);
    connect(m_personArrayController, &ArrayController::rearranged, this, &PersonListPane::updateEmptyListLabel);

    const QString searchString = attribute(str("searchString")).toString();
    // Brings back the filter kept in the description. setText reaches searchFieldChanged only if
    // it alters the field's text, so the direct call makes sure the words are applied in either
    // case.
    if (!searchString.isEmpty() && m_searchField) {
        m_searchField->setText(searchString);
        searchFieldChanged();
    }
    // Full name ascending is only the fallback; a controller that already has an order at this
    // point keeps it.
    if (m_personArrayController->sortDescriptors().isEmpty())
        m_personArrayController->setSortDescriptors({SortDescriptor(str("fullName"), true)});
    // Comes after filter and sort order, so that the row scrolled to is the one the person has in
    // the final arrangement.
    restoreLastSelectedObject();
    updateButtons();
    updateEmptyListLabel();
}

void PersonListPane::populateBottomButtonBar(ButtonBar *bar)
{
    const bool hide = hidesAddRemoveButtons();
    // Makes a 20-wide button for an action without parameters. The edit button below is built by
    // hand because editPerson takes an argument.
    auto button = [this](const char *image, const QString &toolTip, void (PersonListPane::*action)()) {
        return new ButtonBarButton(Images::imageNamed(str(image)), toolTip, [this, action] { (this->*action)(); },
                                   20);
    };
    if (!hide) {
        m_addButton = button("AddButton.png", localizedString(str("_PersonListPane_AddButtonToolTip")),
                             &PersonListPane::addPerson);
        bar->addView(m_addButton, true, false);
        m_removeButton = button("RemoveButton.png", localizedString(str("_PersonListPane_RemoveButtonToolTip")),
                                &PersonListPane::removePerson);
        bar->addView(m_removeButton, true, false);
    }
    const QString editToolTip = attribute(str("editButtonToolTip")).toString();
    m_editButton = new ButtonBarButton(Images::imageNamed(str("EditButton.png")),
                                       editToolTip.isEmpty() ? QString() : localizedString(editToolTip),
                                       [this] { editPerson(false); }, 20);
    bar->addView(m_editButton, true, true);

    m_searchField = ListPaneSupport::makeSearchField();
    // Connected to textChanged, which also fires when code sets or clears the text, so the filter
    // follows addPerson's clear as well as typing.
    connect(m_searchField, &QLineEdit::textChanged, this, &PersonListPane::searchFieldChanged);
    bar->addView(m_searchField, false, true);

    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);

    if (!hide) {
        bar->addEmtpySpace(32, true);
        m_calculateKekuleButton =
            button("CalculateKekuleButton.png", localizedString(str("_PersonListPane_CalculateKekuleButton")),
                   &PersonListPane::calculateKekule);
        bar->addView(m_calculateKekuleButton, true, true);
        if (duplicateSearchHandler()) {
            m_findDuplicatedToMergeButton = button("FindDuplicatedToMergeButton.png",
                                                   localizedString(str("_PersonListPane_FindDuplicatedToMergeButton")),
                                                   &PersonListPane::findDuplicatedToMerge);
            bar->addView(m_findDuplicatedToMergeButton, true, true);
        }
    }
    // Gives the new buttons their first state. If the controller has not been built yet, they
    // start disabled.
    updateButtons();
}

QVariant PersonListPane::defaultValueForKey(const QString &key) const
{
    // These three columns are shown until the user decides otherwise; the remaining keys, among
    // them the other column switches, get whatever default the base class has.
    if (key == u"showBirthDateColumn" || key == u"showBirthPlaceColumn" || key == u"showAgeColumn")
        return true;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

// Turns a preference into a change of the visible columns and rebuilds the table's columns; a key
// that belongs to no column only goes on to the base class. Also called directly by nibDidLoad to
// set up the first columns.
void PersonListPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    if (key == u"showSeperateNameColumns") {
        for (const QString &identifier : separateNameColumns())
            showOrHideTableColumn(identifier, key);
        // Inverted, because the single full name and the separate names replace each other:
        // exactly one of the two sets is visible.
        showOrHideTableColumn(str("name"), key, true);
        if (valueForKey(key).toBool()) {
            // Newly shown columns are appended at the end and have to be brought forward. If
            // birthdate, birthplace and age stand at 5 to 7, lastName arrives at 8 and moves to 5,
            // firstName moves from 9 to 6, and so on, until birthdate stands at 10.
            int position = iconColumnCount;
            for (const QString &identifier : separateNameColumns())
                moveColumnTo(identifier, position++);
        } else {
            moveColumnTo(str("name"), iconColumnCount);
        }
        applyColumns();
    } else {
        for (const auto &[preference, identifier] : columnSwitches) {
            if (key == QLatin1String(preference)) {
                showOrHideTableColumn(str(identifier), key);
                applyColumns();
            }
        }
    }
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void PersonListPane::showOrHideTableColumn(const QString &identifier, const QString &preferenceKey, bool inverted)
{
    if (!specFor(identifier))
        return;
    // The comparison flips the preference when inverted is set: true with inverted true gives
    // false and hides the column, false with inverted true shows it.
    const bool show = valueForKey(preferenceKey).toBool() != inverted;
    // A column already in the wanted state is left alone, so it is not added twice and keeps its
    // place.
    const bool shown = m_visibleColumns.contains(identifier);
    if (show && !shown)
        m_visibleColumns.append(identifier);
    else if (!show && shown)
        m_visibleColumns.removeAll(identifier);
}

void PersonListPane::moveColumnTo(const QString &identifier, int position)
{
    const qsizetype from = m_visibleColumns.indexOf(identifier);
    if (from < 0)
        return;
    // The position is limited to the last index, as moving past the end of a QList is not allowed.
    // Positions passed in start at iconColumnCount, which keeps the icon columns in front.
    m_visibleColumns.move(from, std::min<qsizetype>(position, m_visibleColumns.size() - 1));
}

// Replaces the whole set of table columns by one built from m_visibleColumns. Does nothing before
// buildInterface has made the model.
void PersonListPane::applyColumns()
{
    if (!m_tableModel)
        return;
    QList<ArrayTableModel::Column> columns;
    for (const QString &identifier : m_visibleColumns) {
        const ColumnSpec *spec = specFor(identifier);
        ArrayTableModel::Column column;
        column.identifier = identifier;
        column.keyPath = str(spec->keyPath);
        column.sortKeyPath = str(spec->sortKeyPath);
        if (*spec->headerImage)
            column.headerImage = Images::imageNamed(str(spec->headerImage), QSize(16, 16));
        else
            column.title = localizedString(str(spec->titleKey));
        // Only the age needs its text changed on the way to the cell; the other columns show the
        // value of their key path.
        if (identifier == u"age")
            column.valueTransformerName = ageTransformerName();
        if (identifier == u"kekule" || identifier == u"families")
            column.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns.append(column);
    }
    m_tableModel->setColumns(columns);
    QHeaderView *header = m_personListTableView->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        // The first five positions are the icon columns, which are never hidden or moved. They are
        // fixed at 22, just wide enough around the 16-pixel header image; the others can be
        // dragged and start at 240 for the full name or 110.
        if (i < iconColumnCount && columns.at(i).title.isEmpty()) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            const bool name = columns.at(i).identifier == u"name";
            header->resizeSection(i, name ? 240 : 110);
        }
    }
    header->setStretchLastSection(true);
    // The columns are new: the widths and order the user gave them come back.
    m_columnAutosave->restore();
}

// One selected row or several enable the buttons alike. editPerson and calculateKekule check for
// themselves that exactly one is selected. Buttons that were not created, as in a chooser, are
// skipped.
void PersonListPane::updateButtons()
{
    const bool canRemove = m_personArrayController && !m_personArrayController->selectionIndexes().isEmpty();
    for (ButtonBarButton *button : {m_removeButton.data(), m_editButton.data(), m_calculateKekuleButton.data(),
                                    m_findDuplicatedToMergeButton.data()}) {
        if (button)
            button->setEnabled(canRemove);
    }
}

void PersonListPane::updateEmptyListLabel()
{
    ListPaneSupport::updateEmptyListLabel(m_emptyListLabel, m_personListTableView, m_emptyListTextEnabled,
                                          m_personArrayController ? m_personArrayController->count() : 0);
}

// Applies the field's text as the filter and stores it in the description, where nibDidLoad finds
// it when the pane is opened again. An empty text is stored too and so replaces an earlier filter.
void PersonListPane::searchFieldChanged()
{
    const QString text = m_searchField ? m_searchField->text() : QString();
    // Every blank-separated word must be in the full name, ignoring case and diacritics (as
    // "fullName CONTAINS[cd] %@" joined by AND); the controller tests its cached folded names.
    m_emptyListTextEnabled = text.isEmpty();
    // The flag has to be set before this call, because the controller's signals may update the
    // help text while the terms are applied. Runs of blanks give no empty words: "anna  li "
    // becomes "anna" and "li". A text of blanks alone filters nothing but still keeps the help
    // text away.
    m_personArrayController->setSearchTerms(text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    functionPaneDescription()->localFunctionPaneAttributes().insert(str("searchString"), text);
    updateEmptyListLabel();
}

// Opens the follow-up pane for the selected person; with none or several selected nothing happens.
// fromTable marks a double click, which must also have hit a row, or a click on empty space would
// open the person selected before.
void PersonListPane::editPerson(bool fromTable)
{
    const QList<ManagedObject *> selected = m_personArrayController->selectedObjects();
    if (selected.size() != 1)
        return;
    if (fromTable && m_personListTableView->clickedRow() < 0)
        return;
    auto *person = dynamic_cast<Person *>(selected.front());
    if (!person || person->isDeleted() || !pathPaneContainerController())
        return;
    auto description = FunctionPaneDescription::create(attribute(str("followUpPaneClassName")).toString(),
                                                       functionPaneDescription()->managedObjectContext());
    // The follow-up pane finds its person under this key, so the name is part of the agreement
    // between the two panes.
    description->localFunctionPaneAttributes().insert(str("personObject"), KeyValueCoding::toVariant(person));
    pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void PersonListPane::addPerson()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    if (m_searchField)
        m_searchField->clear();
    // Needed besides clear, which sends no textChanged for a field that is already empty. The
    // filter has to go before the person is made, since a new person that does not match it would
    // have no row to select.
    searchFieldChanged();
    Person *person = ContextOperations::createNewPerson(*context);
    if (!person)
        return;
    // Has to precede the selection, so that the controller can take the new person in before its
    // row is looked for.
    context->processPendingChanges();
    ListPaneSupport::selectAndReveal(m_personArrayController, m_personListTableView, person);
    if (UserDefaults::standard().value(str("editInsertedObjects")).toBool())
        editPerson(false);
}

void PersonListPane::removePerson()
{
    const QList<ManagedObject *> selected = m_personArrayController->selectedObjects();
    if (selected.isEmpty())
        return;
    // Several persons are removed unasked only when none of them holds anything.
    const auto *first = dynamic_cast<const Person *>(selected.front());
    // The question names the first selected person even when several are to be removed; an object
    // that is no person gives an empty name.
    if (!ListPaneSupport::confirmRemoval(selected, m_personListTableView ? m_personListTableView->window() : nullptr,
                                         str("_PersonListPane_RemovePersonMessage"),
                                         first ? first->fullName() : QString(),
                                         str("_PersonListPane_RemovePersonInformative")))
        return;
    removeSelectedPersons();
}

// Removes without asking whatever is selected when it is called; actions of the user go through
// removePerson, which asks first. Processing the changes at once keeps the list from showing
// removed persons until a later pass.
void PersonListPane::removeSelectedPersons()
{
    (void)m_personArrayController->removeSelectedObjects();
    if (ObjectContext *context = m_personArrayController->context())
        context->processPendingChanges();
}

// Returns true once removal was started, even if the user declines the question, so the key is not
// handled a second time elsewhere. False means there was nothing to do.
bool PersonListPane::backspaceKeyPressed()
{
    if (hidesAddRemoveButtons() || m_personArrayController->selectionIndexes().isEmpty())
        return false;
    removePerson();
    return true;
}

void PersonListPane::calculateKekule()
{
    if (m_personArrayController->selectionIndexes().size() != 1)
        return;
    // If the table sets no number, the column is left as the user had it.
    if (!m_personListTableView->setKekuleNumber())
        return;
    // Switches the column on so that the result can be seen; an already visible column is not
    // written again.
    if (!valueForKey(str("showKekuleColumn")).toBool())
        setValueForKey(true, str("showKekuleColumn"));
}

// Hands the window, the context and the selected persons to the registered handler, which does the
// search itself. Without a handler or a context nothing happens.
void PersonListPane::findDuplicatedToMerge()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!duplicateSearchHandler() || !context)
        return;
    QList<Person *> persons;
    for (ManagedObject *object : m_personArrayController->selectedObjects()) {
        if (auto *person = dynamic_cast<Person *>(object))
            persons.append(person);
    }
    duplicateSearchHandler()(m_personListTableView ? m_personListTableView->window() : nullptr, *context, persons);
}

// Acts only on a single selected person. The menu takes its wording from the first selected
// object, which is then the same one.
void PersonListPane::togglePersonBookmarked()
{
    const QList<ManagedObject *> selected = m_personArrayController->selectedObjects();
    if (selected.size() != 1)
        return;
    if (auto *person = dynamic_cast<Person *>(selected.front())) {
        person->setIsBookmarked(!person->isBookmarked());
        if (person->context())
            person->context()->processPendingChanges();
    }
}

// Works on the selection at the moment the label is chosen, not on the list the menu was built
// with; nullptr takes the label away. The changes are processed once after the loop, so the list
// reacts to them together.
void PersonListPane::labelChanged(ManagedObject *label)
{
    for (ManagedObject *object : m_personArrayController->selectedObjects()) {
        if (auto *person = dynamic_cast<Person *>(object))
            person->setLabel(label);
    }
    if (ObjectContext *context = m_personArrayController->context())
        context->processPendingChanges();
}

QMenu *PersonListPane::menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects)
{
    // A chooser has no context menu, and the caller gets nullptr for it.
    if (hidesAddRemoveButtons())
        return nullptr;
    auto *menu = new QMenu(m_personListTableView);
    // Adds an entry for an action without parameters. The title is escaped because QMenu would
    // read an ampersand in it as the mark of a shortcut letter.
    auto item = [this, menu](const char *key, void (PersonListPane::*action)()) {
        QAction *added = menu->addAction(EditingMenus::escapedMenuTitle(localizedString(str(key))));
        connect(added, &QAction::triggered, this, action);
        return added;
    };
    item("_PersonListPane_AddPersonContextualMenuItem", &PersonListPane::addPerson);
    // With nothing selected, adding a person is the only entry, since the others need a person to
    // work on.
    if (!selectedObjects.isEmpty()) {
        menu->addSeparator();
        item("_PersonListPane_RemovePersonContextualMenuItem", &PersonListPane::removePerson);
        // Connected through a lambda, because a direct connection would pass the action's checked
        // flag as editPerson's fromTable.
        QAction *edit = menu->addAction(
            EditingMenus::escapedMenuTitle(localizedString(str("_PersonListPane_EditPersonContextualMenuItem"))));
        connect(edit, &QAction::triggered, this, [this] { editPerson(false); });
        menu->addSeparator();
        item("_PersonListPane_CalculateKekuleNumberMenuItem", &PersonListPane::calculateKekule);
        menu->addSeparator();
        // The first selected object decides the wording: a bookmarked one offers removal, anything
        // else offers to add a bookmark.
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

void PersonListPane::storeLastSelectedObject()
{
    ListPaneSupport::storeLastSelectedObject(m_personArrayController, functionPaneDescription().get(), m_context);
}

void PersonListPane::restoreLastSelectedObject()
{
    // The stored object is accepted only if it is a person; the cast's null result counts as a
    // refusal.
    ListPaneSupport::restoreLastSelectedObject(m_personArrayController, m_personListTableView,
                                               *functionPaneDescription(),
                                               [](ManagedObject *object) { return dynamic_cast<Person *>(object); });
}
