#include "editing/persons/EditPersonPane_Events.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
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

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditPersonPane_Events::EditPersonPane_Events() = default;
EditPersonPane_Events::~EditPersonPane_Events() = default;

QString EditPersonPane_Events::subViewDisplayName()
{
    return localizedString(str("_EditPersonPane_EventsSubViewName"));
}

RelationshipListSubView::ListSetup EditPersonPane_Events::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = str("events");
    setup.arrayControllerKey = str("PersonEventsArrayControllerV9");
    setup.tableAutosaveName = str("PersonEventsTableViewV9");
    setup.emptyListKey = str("_EditPersonPane_Events_EmptyListInformativeString");
    setup.defaultSortDescriptors = {SortDescriptor(str("dateAsDate"), true)};
    ArrayTableModel::Column type = textColumn("type", "localizedEventTypeString", "_EditPersonPane_Events_TypeColumn", "type");
    type.editable = true;
    setup.columns = {imageColumn("labelImage", "LabelTableHeader.png"),
                     imageColumn("icon", "PersonEventTableHeader.png"),
                     type,
                     textColumn("date", "date", "_EditPersonPane_Events_DateColumn", "dateAsDate"),
                     textColumn("place", "place", "_EditPersonPane_Events_PlaceColumn"),
                     textColumn("country", "country", "_EditPersonPane_Events_CountryColumn"),
                     imageColumn("hasCoordinateIcon", "HasCoordinateTableHeader.png"),
                     imageColumn("hasNoteIcon", "HasNoteTableHeader.png"),
                     imageColumn("hasMediaIcon", "HasMediaTableHeader.png")};
    return setup;
}

QWidget *EditPersonPane_Events::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    for (const EventMenuItem &item : PersonEvent::eventMenu())
        items.append({item.title, item.tag, item.icon});
    setTypeMenu(str("type"), items);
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
    addListButtons([this] { addEvent(); }, localizedString(str("_EditPersonPane_EventsSubView_AddButtonToolTip")),
                   [this] { removeEvent(); }, localizedString(str("_EditPersonPane_EventsSubView_RemoveButtonToolTip")),
                   [this] { editEvent(); }, localizedString(str("_EditPersonPane_EventsSubView_EditButtonToolTip")));
}

void EditPersonPane_Events::addEvent()
{
    arrayController()->setSelectionIndexes({});
    PersonEvent *event = PersonEditorActions::addEvent(personObject());
    if (!event)
        return;
    selectObject(event);
    if (UserDefaults::standard().value(str("editInsertedObjects")).toInt() != 0)
        editEvent();
}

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
    auto description = PersonEditorActions::editorDescription(
        str("EditPersonEventPane"), str("personEventObject"), event, PersonEditorActions::eventSiblings(personObject()));
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonPane_Events::removeEvent()
{
    const QList<ManagedObject *> selected = selectedObjects();
    Person *person = personObject();
    if (selected.isEmpty() || !person)
        return;
    auto *event = dynamic_cast<Event *>(selected.front());
    if (!event)
        return;
    if (asksBeforeRemoving(event)) {
        if (!EditingAlert::confirmRemoval(tableView()->window(), str("_EditPersonPane_Events_RemovePersonEventMessage"),
                                          event->localizedEventTypeString(),
                                          str("_EditPersonPane_Events_RemovePersonEventInformative")))
            return;
    }
    person->removePersonEvent(event);
    if (person->context())
        person->context()->processPendingChanges();
}

QMenu *EditPersonPane_Events::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!personObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, str("_EditPersonPane_Events_AddPersonEventContextualMenuItem"), [this] { addEvent(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, str("_EditPersonPane_Events_RemovePersonEventContextualMenuItem"), [this] { removeEvent(); });
        addMenuItem(menu, str("_EditPersonPane_Events_EditPersonEventContextualMenuItem"), [this] { editEvent(); });
        menu->addSeparator();
        addLabelSubmenu(menu, selected);
        const bool hasPlace = std::any_of(selected.begin(), selected.end(), [](const ManagedObject *object) {
            const auto *event = dynamic_cast<const Event *>(object);
            return event && !event->place().isEmpty();
        });
        if (hasPlace) {
            menu->addSeparator();
            addMenuItem(menu, str("_EditPersonPane_Events_LookUpBestGuessCoordinate"),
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
    EditPersonSubViews::showCoordinatePicker(m_coordinatesSelectionWidget, this, event, tableView(),
                                             [this] { coordinatesSelectionWidgetDidCommit(); });
}

void EditPersonPane_Events::coordinatesSelectionWidgetDidCommit()
{
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, singleSelectedEvent());
}
