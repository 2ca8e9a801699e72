/*
 * Lists persons in a sortable, searchable table and keeps the table's selection in step with the
 * surrounding pane. Rows come from the context through m_personArrayController, which filters and
 * sorts them, and through m_tableModel to the table. A selection change travels back by the
 * controller's signal to selectionDidChange, which updates the edit button and tells the pane. In
 * the other direction setSelectedPerson drops the filter, selects and scrolls. The controller
 * exists only once buildContentView has run, so the other methods check for it or for what depends
 * on it.
 */
#include "gl/tree/views/VirtualTreeChartPane_PersonList.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/ColumnFitter.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/KeyValueCoding.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The order matters: buildContentView gives columns 0 to 2 a fixed icon width, and
// revealSelectedPerson scrolls to column 3, the name. A column inserted before the name means
// changing both places.
constexpr ColumnDescription personColumnDescriptions[] = {
    {"gender", "genderIcon", "isFemale", "GenderTableHeader.png"},
    {"hasMedia", "hasMediaIcon", "", "HasMediaTableHeader.png"},
    {"label", "labelImage", "label.title", "LabelTableHeader.png"},
    {"name", "fullName", "", "", "_PersonListPane_NameColumnTitle"},
    {"birthdate", "birthDate", "birthDateAsDate", "", "_PersonListPane_BirthDateColumnTitle"},
};

} // namespace

VirtualTreeChartPane_PersonList::VirtualTreeChartPane_PersonList() = default;

VirtualTreeChartPane_PersonList::~VirtualTreeChartPane_PersonList()
{
    // The controller is a child object and is deleted only in the QObject destructor, after this
    // body. Cutting its signals here keeps a late selectionChanged from reaching a half destroyed
    // sub view.
    if (m_personArrayController)
        disconnect(m_personArrayController, nullptr, this, nullptr);
}

QString VirtualTreeChartPane_PersonList::subViewDisplayName()
{
    return localizedString(u"_VirtualTreeChartPane_PersonListName"_s);
}

QVariant VirtualTreeChartPane_PersonList::defaultValueForKey(const QString &key) const
{
    // An invalid variant means the shared list size does not cover this key, and only then is the
    // base class asked.
    if (QVariant size = VirtualTreeChartPane::listSubViewFrameSize(key); size.isValid())
        return size;
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *VirtualTreeChartPane_PersonList::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_personArrayController = new ArrayController(this);
    // Opening the pane focuses nobody until the user or the opener chooses.
    m_personArrayController->setAvoidsEmptySelection(false);
    m_personArrayController->setSearchKeyPath(u"fullName"_s);
    // A sort order the controller already has is kept; ascending full name is only the fallback.
    if (m_personArrayController->sortDescriptors().isEmpty())
        m_personArrayController->setSortDescriptors({SortDescriptor(u"fullName"_s, true)});
    // Without a context the controller gets no entity content, yet the table is still built around
    // it.
    if (ObjectContext *context = managedObjectContext())
        m_personArrayController->setEntityContent(context, u"Person"_s);

    m_tableView = new AquaSelectionInfoTableView(content);
    m_tableView->setObjectName(u"personTableView"_s);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSortingEnabled(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(18);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableModel = new ArrayTableModel(m_personArrayController, this);
    m_tableModel->setColumns(ColumnDescription::columns(personColumnDescriptions));
    m_tableView->setModel(m_tableModel);
    // Must follow setModel, because Qt gives the view a new selection model there; attached
    // earlier, the model would watch the one that was replaced.
    m_tableModel->attachSelectionModel(m_tableView->selectionModel());
    // The three icon columns. Fixed stops the user from dragging them, while resizeSection still
    // sets their width from code.
    for (int column = 0; column < 3; ++column) {
        m_tableView->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_tableView->horizontalHeader()->resizeSection(column, 22);
    }
    new ColumnFitter(m_tableView);
    // Resize events of the viewport reach eventFilter this way, which makes up for a scroll that
    // came too early.
    m_tableView->viewport()->installEventFilter(this);
    m_tableView->setEmptyListInformativeStringFontSize(10);
    m_tableView->setEmptyListInformativeString(
        localizedString(u"_VirtualTreeChartPane_PersonList_EmptyListInformative"_s));
    m_tableView->setDoubleAction([this](AquaSelectionTableView *table) {
        // A double click below the rows, with nothing chosen, opens nothing.
        if (table->currentIndex().isValid())
            editPerson();
    });
    layout->addWidget(m_tableView);
    setFirstKeyView(m_tableView);
    setLastKeyView(m_tableView);

    // Connected before the opener's person is selected below, so that this first selection also
    // reaches selectionDidChange and the pane.
    connect(m_personArrayController, &ArrayController::selectionChanged, this,
            &VirtualTreeChartPane_PersonList::selectionDidChange);

    // The opener's person, chosen at once: the pane focuses the tree on it.
    if (BaseFunctionPaneController *pane = functionPane()) {
        KeyValueCoding *opener = KeyValueCoding::fromVariant(
            pane->functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s));
        // A missing attribute or an object of another class leaves the selection alone. The
        // content is not on screen yet, so the scroll for a listed person stays pending until a
        // later resize.
        if (auto *person = opener ? dynamic_cast<Person *>(opener->asManagedObject()) : nullptr)
            setSelectedPerson(person);
    }
    return content;
}

void VirtualTreeChartPane_PersonList::populateBottomButtonBar()
{
    ButtonBar *bar = bottomButtonBar();
    if (bar) {
        m_editButton = new ButtonBarButton(
            Images::imageNamed(u"EditButton.png"_s),
            localizedString(u"_FamilyWizardPane_EditButtonToolTip"_s), [this] { editPerson(); }, 20);
        m_editButton->setObjectName(u"editButton"_s);
        // The opener's person may have been selected before this button existed, when
        // selectionDidChange had no button to enable, so the state is read from the selection
        // here.
        m_editButton->setEnabled(selectedPerson() != nullptr);
        bar->addView(m_editButton, true, true);

        m_searchField = new QLineEdit;
        m_searchField->setObjectName(u"searchField"_s);
        m_searchField->setPlaceholderText(localizedString(u"_Common_Search"_s));
        m_searchField->setClearButtonEnabled(true);
        QFont font = m_searchField->font();
        font.setPointSizeF(8.0);
        m_searchField->setFont(font);
        m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_searchField->setFixedWidth(100);
        // textChanged also fires when code changes the text, which setSelectedPerson relies on
        // when it clears the field.
        connect(m_searchField, &QLineEdit::textChanged, this,
                &VirtualTreeChartPane_PersonList::controlTextDidChange);
        bar->addView(m_searchField, false, true);
    }
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
}

Person *VirtualTreeChartPane_PersonList::selectedPerson() const
{
    return m_personArrayController ? dynamic_cast<Person *>(m_personArrayController->selectedObject())
                                   : nullptr;
}

void VirtualTreeChartPane_PersonList::setSelectedPerson(Person *person)
{
    // Before the content is built the request is dropped, not kept for later.
    if (!m_personArrayController)
        return;
    // The filter has to go before the selection is set, as a person filtered out has no row.
    // Clearing the field emits textChanged at once, and controlTextDidChange empties the search
    // string before the next step; the second branch handles a search string set while the field
    // is empty or not yet made.
    if (m_searchField && !m_searchField->text().isEmpty())
        m_searchField->clear(); // its change removes the filter
    else if (!m_personArrayController->searchString().isEmpty())
        m_personArrayController->setSearchString(QString());
    m_personArrayController->setSelectedObjects(person ? QList<ManagedObject *>{person}
                                                       : QList<ManagedObject *>{});
    // Replaces a scroll still pending for another person; nullptr cancels it.
    m_personToReveal = person;
    revealSelectedPerson();
}

// Looks the row up anew on each try, since sorting or filtering may have moved the person since
// the request. The controller needs no check here: m_personToReveal is set only by
// setSelectedPerson, after its own check.
void VirtualTreeChartPane_PersonList::revealSelectedPerson()
{
    // A table not yet laid out cannot scroll: it reveals the row once it has its size.
    const int row = m_personToReveal ? m_personArrayController->indexOf(m_personToReveal) : -1;
    // Nothing pending, a person no longer listed, or no table: the request is forgotten, so later
    // resizes do not try again.
    if (row < 0 || !m_tableView) {
        m_personToReveal = nullptr;
        return;
    }
    // m_personToReveal is kept on purpose, so that the next viewport resize tries again.
    if (m_tableView->viewport()->height() <= 0 || !m_tableView->isVisible())
        return;
    m_tableView->scrollTo(m_tableModel->index(row, 3), QAbstractItemView::PositionAtCenter);
    m_personToReveal = nullptr;
}

bool VirtualTreeChartPane_PersonList::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the viewport has handled its resize, so the scroll is queued until
    // afterwards. Several resizes may queue several calls; once one has scrolled, the others find
    // nothing pending and return.
    if (m_tableView && watched == m_tableView->viewport() && event->type() == QEvent::Resize &&
        m_personToReveal)
        QMetaObject::invokeMethod(this, &VirtualTreeChartPane_PersonList::revealSelectedPerson,
                                  Qt::QueuedConnection);
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}

void VirtualTreeChartPane_PersonList::editPerson()
{
    Person *person = selectedPerson();
    BaseFunctionPaneController *pane = functionPane();
    PathPaneContainerController *path = pane ? pane->pathPaneContainerController() : nullptr;
    if (!person || !path)
        return;
    // The person travels under the key "personObject", the same one buildContentView reads from
    // its own pane's description.
    auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, managedObjectContext());
    description->localFunctionPaneAttributes().insert(u"personObject"_s, KeyValueCoding::toVariant(person));
    // The path replaces the pane and with it this sub view: nothing of it is touched afterwards.
    path->appendFunctionPaneWithFunctionPaneDescription(description);
}

void VirtualTreeChartPane_PersonList::controlTextDidChange()
{
    // The text is matched as it stands, never read as a pattern.
    if (m_personArrayController && m_searchField)
        m_personArrayController->setSearchString(m_searchField->text());
}

// Runs for clicks in the table as well as for selections made by setSelectedPerson. An emptied
// selection is passed on too, as nullptr, and a host pane of another class is simply not told.
void VirtualTreeChartPane_PersonList::selectionDidChange()
{
    Person *person = selectedPerson();
    if (m_editButton)
        m_editButton->setEnabled(person != nullptr);
    if (auto *pane = dynamic_cast<VirtualTreeChartPane *>(functionPane()))
        pane->personListSelectedPerson(person);
}
