/*
 * Lists the edited person's events and lets the user add, remove, open and label them, or pick a
 * coordinate for an event's place. Buttons, context menu, keyboard and the base class's
 * editSelected hook lead into a few methods that work on the current selection, so an event must
 * be selected before one of them is called. Editing appends a new pane to the path container,
 * while removal may first ask for confirmation. The coordinate lookup runs in two steps: it opens
 * a picker, and a callback stores the result on commit.
 */
#include "editing/persons/EditPersonPane_Events.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/CoordinatesSelectionWidget.h"
#include "editing/EditingAlert.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Event.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditPersonPane_Events::EditPersonPane_Events() = default;
EditPersonPane_Events::~EditPersonPane_Events() = default;

QString EditPersonPane_Events::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_EventsSubViewName"_s);
}

RelationshipListSubView::ListSetup EditPersonPane_Events::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"events"_s;
    setup.arrayControllerKey = u"PersonEventsArrayControllerV9"_s;
    setup.tableAutosaveName = u"PersonEventsTableViewV9"_s;
    setup.emptyListKey = u"_EditPersonPane_Events_EmptyListInformativeString"_s;
    setup.defaultSortDescriptors = {SortDescriptor(u"dateAsDate"_s, true)};
    static constexpr ColumnDescription markers[] = {
        {"hasNoteIcon", "hasNoteIcon", "", "HasNoteTableHeader.png"},
        {"hasMediaIcon", "hasMediaIcon", "", "HasMediaTableHeader.png"},
    };
    // The event columns come first and the two marker columns are appended after them.
    setup.columns =
        EditPersonSubViews::eventColumns("PersonEventTableHeader.png") + ColumnDescription::columns(markers);
    return setup;
}

QWidget *EditPersonPane_Events::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    // Copies the model's event menu into the item type that setTypeMenu takes, keeping the model
    // the single source of the type choices.
    for (const EventMenuItem &item : PersonEvent::eventMenu())
        items.append({item.title, item.tag, item.icon});
    setTypeMenu(u"type"_s, items);
    // Returns false without acting when canRemove() refuses. Otherwise it returns true even if the
    // user then cancels the confirmation in removeEvent.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeEvent();
                                          return true;
                                      },
                                      {}});
    return content;
}

void EditPersonPane_Events::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    addListButtons(
        [this] { addEvent(); }, localizedString(u"_EditPersonPane_EventsSubView_AddButtonToolTip"_s),
        [this] { removeEvent(); }, localizedString(u"_EditPersonPane_EventsSubView_RemoveButtonToolTip"_s),
        [this] { editEvent(); }, localizedString(u"_EditPersonPane_EventsSubView_EditButtonToolTip"_s));
}

void EditPersonPane_Events::addEvent()
{
    // Deselects before adding, so if no event is created the list is left without a selection
    // instead of with the old one.
    arrayController()->setSelectionIndexes({});
    PersonEvent *event = PersonEditorActions::addEvent(personObject());
    if (!event)
        return;
    // editEvent takes its event from the selection, so the new one has to be selected before the
    // editor can open on it.
    selectObject(event);
    // Any number other than 0 opens the editor straight away. A value that is missing or not a
    // number converts to 0 and leaves it closed.
    if (UserDefaults::standard().value(u"editInsertedObjects"_s).toInt() != 0)
        editEvent();
}

// Gives the event only when exactly one row is selected: none or two rows yield null, and so does
// a single object that is not a PersonEvent. Callers must check the result.
PersonEvent *EditPersonPane_Events::singleSelectedEvent() const
{
    const QList<ManagedObject *> selected = selectedObjects();
    return selected.size() == 1 ? dynamic_cast<PersonEvent *>(selected.front()) : nullptr;
}

void EditPersonPane_Events::editEvent()
{
    PersonEvent *event = singleSelectedEvent();
    BaseFunctionPaneController *pane = functionPane();
    if (!event || !pane || !pane->pathPaneContainerController())
        return;
    // The siblings are collected from the person at the moment of opening; they are what the
    // editor steps through with back and forward.
    auto description =
        PersonEditorActions::editorDescription(u"EditPersonEventPane"_s, u"personEventObject"_s, event,
                                               PersonEditorActions::eventSiblings(personObject()));
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonPane_Events::removeEvent()
{
    const QList<ManagedObject *> selected = selectedObjects();
    Person *person = personObject();
    if (selected.isEmpty() || !person)
        return;
    // Removal accepts any Event, whereas editing requires a PersonEvent. With several rows
    // selected only the first is removed.
    auto *event = dynamic_cast<Event *>(selected.front());
    if (!event)
        return;
    // Nothing has been changed up to this point, so cancelling can simply return.
    if (asksBeforeRemoving(event)) {
        if (!EditingAlert::confirmRemoval(
                tableView()->window(), u"_EditPersonPane_Events_RemovePersonEventMessage"_s,
                event->localizedEventTypeString(), u"_EditPersonPane_Events_RemovePersonEventInformative"_s))
            return;
    }
    person->removePersonEvent(event);
    // Processes the removal at once rather than leaving it pending in the context.
    if (person->context())
        person->context()->processPendingChanges();
}

QMenu *EditPersonPane_Events::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!personObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditPersonPane_Events_AddPersonEventContextualMenuItem"_s, [this] { addEvent(); });
    // These entries need a selection, while adding is offered even in an empty list. The edit
    // action does its own check and does nothing unless exactly one event is selected.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_EditPersonPane_Events_RemovePersonEventContextualMenuItem"_s,
                    [this] { removeEvent(); });
        addMenuItem(menu, u"_EditPersonPane_Events_EditPersonEventContextualMenuItem"_s,
                    [this] { editEvent(); });
        menu->addSeparator();
        addLabelSubmenu(menu, selected);
        // One event with a place is enough: of three selected events with places "", "" and "Rome"
        // the third makes this true. Objects that are not events count as having no place.
        const bool hasPlace = std::any_of(selected.begin(), selected.end(), [](const ManagedObject *object) {
            const auto *event = dynamic_cast<const Event *>(object);
            return event && !event->place().isEmpty();
        });
        if (hasPlace) {
            menu->addSeparator();
            addMenuItem(menu, u"_EditPersonPane_Events_LookUpBestGuessCoordinate"_s,
                        [this] { lookUpBestGuessCoordinate(); });
        }
    }
    return menu;
}

void EditPersonPane_Events::lookUpBestGuessCoordinate()
{
    PersonEvent *event = singleSelectedEvent();
    if (!event)
        return;
    // The picker finishes later, so storing is left to the callback, which captures this object
    // and runs on commit.
    EditPersonSubViews::showCoordinatePicker(m_coordinatesSelectionWidget, this, event, tableView(),
                                             [this] { coordinatesSelectionWidgetDidCommit(); });
}

void EditPersonPane_Events::coordinatesSelectionWidgetDidCommit()
{
    // The event is looked up again at commit, from the selection as it is then, and is null unless
    // exactly one event is selected.
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, singleSelectedEvent());
}
