/*
 * Keeps a searchable table of the document's Person objects in step with the wizard's exploration
 * view. An array controller holds the content, search, sort order and selection; the table shows
 * them through a model. A selection change comes back through selectionDidChange, which
 * regenerates the exploration view and sets the state of the remove button. Other parts of the
 * wizard call setSelectedObject, so they take the same path as a click. The controller exists only
 * once buildContentView has run, which is why the search, selection and removal code tests for it.
 */
#include "gl/exploration/views/FamilyWizardPane_PersonList.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/ListPaneSupport.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The position in this array is the column index. buildContentView gives index 0 the bold delegate
// and the stretching width and sets indexes 1 to 3 to 24 pixels, so moving the name from the front
// means changing those calls too.
constexpr ColumnDescription columnDescriptions[] = {
    {"name", "fullName", "", "", "_FamilyWizardPane_PersonList_NameColumnTitle", ""},
    {"gender", "genderIcon", "isFemale", "GenderTableHeader.png", "", ""},
    {"label", "labelImage", "label.title", "LabelTableHeader.png", "", ""},
    {"hasMedia", "hasMediaIcon", "", "HasMediaTableHeader.png", "", ""},
};

} // namespace

FamilyWizardPane_PersonList::FamilyWizardPane_PersonList() = default;

FamilyWizardPane_PersonList::~FamilyWizardPane_PersonList()
{
    if (m_personArrayController) {
        // Disconnecting comes first: emptying the controller can change its selection, and
        // selectionDidChange must not run on an object that is being destroyed.
        disconnect(m_personArrayController, nullptr, this, nullptr);
        m_personArrayController->clearContent();
    }
}

QString FamilyWizardPane_PersonList::subViewDisplayName()
{
    return localizedString(u"_FamilyWizardPane_PersonListName"_s);
}

QVariant FamilyWizardPane_PersonList::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(200, 200));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *FamilyWizardPane_PersonList::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_personArrayController = new PreferenceSavingArrayController(this);
    m_personArrayController->setKeyForSavingUserDefaults(u"FamilyWizardPersonArrayControllerV2"_s);
    m_personArrayController->setSearchKeyPath(u"fullName"_s);
    m_personArrayController->setEntityContent(managedObjectContext(), u"Person"_s);
    // Full name ascending is only the fallback; sort descriptors the controller already holds at
    // this point are kept.
    if (m_personArrayController->sortDescriptors().isEmpty())
        m_personArrayController->setSortDescriptors({SortDescriptor(u"fullName"_s, true)});
    // The controller is the model's parent, so the plain m_model pointer is valid as long as the
    // guarded controller pointer is not null. setSelectedObject relies on this.
    m_model = new ArrayTableModel(m_personArrayController, m_personArrayController);
    m_model->setColumns(ColumnDescription::columns(columnDescriptions));

    auto *table = new AquaSelectionTableView(content);
    table->setObjectName(u"personTableView"_s);
    table->setModel(m_model);
    // setModel gives the table a new selection model, so attaching has to follow it. Attached
    // earlier, the controller would be tied to a selection model the table no longer uses.
    m_model->attachSelectionModel(table->selectionModel());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setItemDelegateForColumn(0, ListPaneSupport::boldNameDelegate(table));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < int(std::size(columnDescriptions)); ++column)
        table->setColumnWidth(column, 24);
    auto *autosave = new TableColumnAutosave(table->horizontalHeader(), u"FamilyWizardPersonListV5"_s);
    // Restoring comes after the default widths, which would otherwise overwrite the saved ones.
    autosave->restore();
    connect(table, &QAbstractItemView::doubleClicked, this, [this] { editPerson(); });
    layout->addWidget(table);
    m_personTableView = table;
    setFirstKeyView(table);
    setLastKeyView(table);

    // Connected last, so that selection changes during the set-up above do not reach
    // selectionDidChange.
    connect(m_personArrayController, &ArrayController::selectionChanged, this,
            [this] { selectionDidChange(); });
    return content;
}

void FamilyWizardPane_PersonList::populateBottomButtonBar()
{
    auto *search = new QLineEdit;
    search->setObjectName(u"searchField"_s);
    search->setFixedSize(110, 18);
    QFont font = search->font();
    font.setPointSizeF(8.0);
    search->setFont(font);
    search->setPlaceholderText(localizedString(u"_Common_Search"_s));
    search->setClearButtonEnabled(true);
    // textChanged also fires for changes made by code, such as the clear() in setSelectedObject,
    // not just for typing.
    connect(search, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    bottomButtonBar()->addView(search, false, true);
    m_searchField = search;
    auto *remove = new ButtonBarButton(
        Images::imageNamed(u"RemoveButton.png"_s),
        localizedString(u"_FamilyWizardPane_RemoveButtonToolTip"_s), [this] { removePerson(); }, 20);
    remove->setObjectName(u"removeButton"_s);
    bottomButtonBar()->addView(remove, true, false);
    m_removeButton = remove;
    // selectionChanged reports only later changes, so the button takes its first state from the
    // current selection here.
    updateRemoveButton();
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
}

void FamilyWizardPane_PersonList::updateRemoveButton()
{
    if (m_removeButton && m_personArrayController)
        m_removeButton->setEnabled(m_personArrayController->selectedObject() != nullptr);
}

void FamilyWizardPane_PersonList::selectionDidChange()
{
    // The button is updated before the early return, so it follows the selection even when the
    // pane is no FamilyWizardPane or has no exploration view.
    updateRemoveButton();
    auto *pane = dynamic_cast<FamilyWizardPane *>(functionPane());
    ExplorationView *view = pane ? pane->explorationView() : nullptr;
    if (!view)
        return;
    auto *person = dynamic_cast<Person *>(m_personArrayController->selectedObject());
    // A deleted person can still be the selected object; it is treated like an empty selection, so
    // the view is not asked to build cards around it.
    if (person && !person->isDeleted()) {
        view->generateViewForPerson(person);
        view->centerView();
    } else {
        view->setSelectedPerson(nullptr);
        view->generateViewForPerson(nullptr);
    }
}

void FamilyWizardPane_PersonList::setSelectedObject(Person *person)
{
    if (!m_personArrayController)
        return;
    // A person created a moment ago may still be a pending change; processing it first lets the
    // lookups below find it in the controller's content.
    if (ObjectContext *context = managedObjectContext())
        context->processPendingChanges();
    if (!person) {
        m_personArrayController->setSelectedObjects({});
        return;
    }
    // With "Anna" in the search field, a call for Paul gets index -1, the search is emptied and
    // the second lookup finds his row. When the search is already empty, a missing person is not
    // looked for any further.
    if (m_personArrayController->indexOf(person) < 0 && m_searchField && !m_searchField->text().isEmpty()) {
        // Hidden by the search: show everyone again.
        m_searchField->clear();
        controlTextDidChange();
    }
    const bool found = m_personArrayController->indexOf(person) >= 0;
    m_personArrayController->setSelectedObjects({person});
    // The index is asked for again after selecting. A person without a row is still passed to the
    // selection, but there is nothing to scroll to.
    if (found && m_personTableView)
        m_personTableView->scrollTo(m_model->index(m_personArrayController->indexOf(person), 0));
}

// The clicked row is not passed on: the info sub view edits the person it shows itself, so this
// relies on the selection having reached it through the exploration view.
void FamilyWizardPane_PersonList::editPerson()
{
    if (auto *pane = dynamic_cast<FamilyWizardPane *>(functionPane()))
        if (FamilyWizardPane_PersonInfo *info = pane->personInfo())
            info->editPerson();
}

void FamilyWizardPane_PersonList::controlTextDidChange()
{
    if (!m_personArrayController)
        return;
    // "fullName CONTAINS[cd] %@" with the typed text as the value, on the controller's folded texts
    // cached per person (a long list is filtered as the user types); an empty text shows everyone.
    m_personArrayController->setSearchString(m_searchField ? m_searchField->text() : QString());
}

void FamilyWizardPane_PersonList::removePerson()
{
    auto *person =
        m_personArrayController ? dynamic_cast<Person *>(m_personArrayController->selectedObject()) : nullptr;
    if (!person)
        return;
    if (!ListPaneSupport::confirmRemoval({person}, contentView() ? contentView()->window() : nullptr,
                                         u"_PersonListPane_RemovePersonMessage"_s, person->fullName(),
                                         u"_PersonListPane_RemovePersonInformative"_s))
        return;
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)m_personArrayController->removeSelectedObjects();
    // Passes the deletion on at once instead of leaving it pending after this method returns.
    if (ObjectContext *context = managedObjectContext())
        context->processPendingChanges();
}
