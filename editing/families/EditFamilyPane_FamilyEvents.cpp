/*
 * Lists the events of the edited family in a table and carries out the commands to add, remove,
 * edit, label and locate them. listSetup and buildContentView describe the table, its type menu
 * and its keyboard handling to the base class; buttons, keys and contextual menu all lead to the
 * same few methods. The family is looked up anew through familyObject() by each command, which
 * does nothing when there is none. Additions and removals go through the family and are then
 * processed in its context, while the editor opens as a further pane in the path.
 */
#include "editing/families/EditFamilyPane_FamilyEvents.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/EditingAlert.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseObject.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QMenu>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditFamilyPane_FamilyEvents::EditFamilyPane_FamilyEvents() = default;
EditFamilyPane_FamilyEvents::~EditFamilyPane_FamilyEvents() = default;

QString EditFamilyPane_FamilyEvents::subViewDisplayName()
{
    return localizedString(u"_EditFamilyPane_FamilyEventsSubViewName"_s);
}

QVariant EditFamilyPane_FamilyEvents::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(300, 100);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::sizeString(5000, 5000);
    return RelationshipListSubView::defaultValueForKey(key);
}

// Null both when the pane has no such object and when the object is not a Family, so callers have
// to test the result.
Family *EditFamilyPane_FamilyEvents::familyObject() const
{
    return dynamic_cast<Family *>(EditPersonSubViews::paneObject(*this, u"familyObject"_s));
}

ManagedObject *EditFamilyPane_FamilyEvents::ownerObject() const
{
    return familyObject();
}

RelationshipListSubView::ListSetup EditFamilyPane_FamilyEvents::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"events"_s;
    setup.arrayControllerKey = u"FamilyEventsArrayControllerV5"_s;
    setup.tableAutosaveName = u"FamilyEventsTableViewV5"_s;
    setup.emptyListKey = u"_EditFamilyPane_FamilyEvents_EmptyListInformativeString"_s;
    setup.defaultSortDescriptors = {SortDescriptor(u"dateAsDate"_s, true)};
    // The columns are those of the person's events list.
    setup.columns = EditPersonSubViews::eventColumns("FamilyEventTableHeader.png");
    return setup;
}

QWidget *EditFamilyPane_FamilyEvents::buildContentView(const QString &nibName)
{
    // The base class goes first: tableView() is used below without a null test, so the table has
    // to exist by then.
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    // The type menu is taken from FamilyEvent::eventMenu(), so a type added there appears here
    // without a change to this class.
    for (const EventMenuItem &item : FamilyEvent::eventMenu())
        items.append({item.title, item.tag, item.icon});
    setTypeMenu(u"type"_s, items);
    // The first handler returns false only when nothing can be removed. It returns true even if
    // the user declines the question, because removeFamilyEvent does not report its outcome.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeFamilyEvent();
                                          return true;
                                      },
                                      {}});
    return content;
}

void EditFamilyPane_FamilyEvents::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    addListButtons(
        [this] { addFamilyEvent(); }, localizedString(u"_EditFamilyPane_FamilyEvents_AddButtonToolTip"_s),
        [this] { removeFamilyEvent(); },
        localizedString(u"_EditFamilyPane_FamilyEvents_RemoveButtonToolTip"_s), [this] { editFamilyEvent(); },
        localizedString(u"_EditFamilyPane_FamilyEvents_EditButtonToolTip"_s));
}

void EditFamilyPane_FamilyEvents::addFamilyEvent()
{
    Family *family = familyObject();
    if (!family)
        return;
    // Rows left selected beside the new event would make singleSelectedEvent answer null, and the
    // editor would not open.
    arrayController()->setSelectionIndexes({});
    // Asked before the new event exists: if that event already counted as a marriage, it would be
    // found here and turned into a divorce.
    const bool hasMarriage = family->firstEventOfType(FamilyEvent::marriageType) != nullptr;
    auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
    if (!event)
        return;
    // Without a marriage the event keeps the type it was created with. With one marriage present,
    // the next event becomes a divorce, and so does each one added after it.
    if (hasMarriage)
        event->setType(FamilyEvent::eventTypeForKey(u"_FamilyEvent_Divorced"_s));
    // Processed before the selection is set, so that the list has the new event to select.
    family->context()->processPendingChanges();
    selectObject(event);
    // A preference that is missing or not a number converts to 0, which adds and selects the event
    // without opening its editor.
    if (UserDefaults::standard().value(u"editInsertedObjects"_s).toInt() != 0)
        editFamilyEvent();
}

// Null for an empty selection, for two or more events and for an object of another class, so the
// editor and the coordinates picker act on exactly one event or not at all.
FamilyEvent *EditFamilyPane_FamilyEvents::singleSelectedEvent() const
{
    const QList<ManagedObject *> selected = selectedObjects();
    return selected.size() == 1 ? dynamic_cast<FamilyEvent *>(selected.front()) : nullptr;
}

void EditFamilyPane_FamilyEvents::editFamilyEvent()
{
    FamilyEvent *event = singleSelectedEvent();
    Family *family = familyObject();
    BaseFunctionPaneController *pane = functionPane();
    if (!event || !family || !pane || !pane->pathPaneContainerController())
        return;
    // Back and forward walk the relationship's own order, not the table's.
    QVariantList siblings;
    for (ManagedObject *sibling : family->events())
        siblings.append(KeyValueCoding::toVariant(sibling));
    auto description = PersonEditorActions::editorDescription(u"EditFamilyEventPane"_s,
                                                              u"familyEventObject"_s, event, siblings);
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditFamilyPane_FamilyEvents::removeFamilyEvent()
{
    // The loop below runs over this copy, so it does not matter how the table's selection changes
    // while events disappear.
    const QList<ManagedObject *> selected = selectedObjects();
    Family *family = familyObject();
    if (selected.isEmpty() || !family)
        return;
    // One question for the whole selection, unless every selected event is empty.
    const bool asks = std::any_of(selected.begin(), selected.end(),
                                  [](const ManagedObject *event) { return asksBeforeRemoving(event); });
    if (asks) {
        // The question carries the type of the first selected event, however many are selected.
        // Declining it keeps the whole selection, since nothing has been removed yet.
        const auto *first = dynamic_cast<const Event *>(selected.front());
        if (!EditingAlert::confirmRemoval(tableView()->window(),
                                          u"_EditFamilyPane_Events_RemoveFamilyEventMessage"_s,
                                          first ? first->localizedEventTypeString() : QString(),
                                          u"_EditFamilyPane_Events_RemoveFamilyEventInformative"_s))
            return;
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        family->removeFamilyEvent(*it);
    // Once after the loop, so that the removals are processed together and not one at a time.
    if (family->context())
        family->context()->processPendingChanges();
}

QMenu *EditFamilyPane_FamilyEvents::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!familyObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditFamilyPane_Events_AddPersonEventContextualMenuItem"_s,
                [this] { addFamilyEvent(); });
    // Without a selection the menu ends after the add command, since the other commands need an
    // event to act on.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_EditFamilyPane_Events_RemovePersonEventContextualMenuItem"_s,
                    [this] { removeFamilyEvent(); });
        addMenuItem(menu, u"_EditFamilyPane_Events_EditPersonEventContextualMenuItem"_s,
                    [this] { editFamilyEvent(); });
        menu->addSeparator();
        addLabelSubmenu(menu, selected);
        // Only a place can be looked up.
        const bool hasPlace = std::any_of(selected.begin(), selected.end(), [](const ManagedObject *object) {
            const auto *event = dynamic_cast<const Event *>(object);
            return event && !event->place().isEmpty();
        });
        if (hasPlace) {
            menu->addSeparator();
            addMenuItem(menu, u"_EditFamilyPane_Events_LookUpBestGuessCoordinate"_s,
                        [this] { lookUpBestGuessCoordinate(); });
        }
    }
    return menu;
}

void EditFamilyPane_FamilyEvents::lookUpBestGuessCoordinate()
{
    FamilyEvent *event = singleSelectedEvent();
    if (!event)
        return;
    // The widget member is handed over to be filled in, as no other line of this class sets it.
    // The commit callback later reads the choice from the same member.
    EditPersonSubViews::showCoordinatePicker(m_coordinatesSelectionWidget, this, event, tableView(),
                                             [this] { coordinatesSelectionWidgetDidCommit(); });
}

void EditFamilyPane_FamilyEvents::coordinatesSelectionWidgetDidCommit()
{
    // The event is looked up again at the commit, so the coordinate goes to the event selected at
    // that moment and not to one remembered from the opening.
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, singleSelectedEvent());
}
