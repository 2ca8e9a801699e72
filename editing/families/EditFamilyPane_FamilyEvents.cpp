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

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditFamilyPane_FamilyEvents::EditFamilyPane_FamilyEvents() = default;
EditFamilyPane_FamilyEvents::~EditFamilyPane_FamilyEvents() = default;

QString EditFamilyPane_FamilyEvents::subViewDisplayName()
{
    return localizedString(str("_EditFamilyPane_FamilyEventsSubViewName"));
}

QVariant EditFamilyPane_FamilyEvents::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(300, 100);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::sizeString(5000, 5000);
    return RelationshipListSubView::defaultValueForKey(key);
}

Family *EditFamilyPane_FamilyEvents::familyObject() const
{
    return dynamic_cast<Family *>(EditPersonSubViews::paneObject(*this, str("familyObject")));
}

ManagedObject *EditFamilyPane_FamilyEvents::ownerObject() const
{
    return familyObject();
}

RelationshipListSubView::ListSetup EditFamilyPane_FamilyEvents::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = str("events");
    setup.arrayControllerKey = str("FamilyEventsArrayControllerV5");
    setup.tableAutosaveName = str("FamilyEventsTableViewV5");
    setup.emptyListKey = str("_EditFamilyPane_FamilyEvents_EmptyListInformativeString");
    setup.defaultSortDescriptors = {SortDescriptor(str("dateAsDate"), true)};
    // The column titles are those of the person's events list.
    ArrayTableModel::Column type =
        textColumn("type", "localizedEventTypeString", "_EditPersonPane_Events_TypeColumn", "type");
    type.editable = true;
    setup.columns = {imageColumn("labelImage", "LabelTableHeader.png"),
                     imageColumn("icon", "FamilyEventTableHeader.png"),
                     type,
                     textColumn("date", "date", "_EditPersonPane_Events_DateColumn", "dateAsDate"),
                     textColumn("place", "place", "_EditPersonPane_Events_PlaceColumn"),
                     textColumn("country", "country", "_EditPersonPane_Events_CountryColumn"),
                     imageColumn("hasCoordinateIcon", "HasCoordinateTableHeader.png")};
    return setup;
}

QWidget *EditFamilyPane_FamilyEvents::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    for (const EventMenuItem &item : FamilyEvent::eventMenu())
        items.append({item.title, item.tag, item.icon});
    setTypeMenu(str("type"), items);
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
    addListButtons([this] { addFamilyEvent(); },
                   localizedString(str("_EditFamilyPane_FamilyEvents_AddButtonToolTip")),
                   [this] { removeFamilyEvent(); },
                   localizedString(str("_EditFamilyPane_FamilyEvents_RemoveButtonToolTip")),
                   [this] { editFamilyEvent(); },
                   localizedString(str("_EditFamilyPane_FamilyEvents_EditButtonToolTip")));
}

void EditFamilyPane_FamilyEvents::addFamilyEvent()
{
    Family *family = familyObject();
    if (!family)
        return;
    arrayController()->setSelectionIndexes({});
    const bool hasMarriage = family->firstEventOfType(FamilyEvent::marriageType) != nullptr;
    auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
    if (!event)
        return;
    if (hasMarriage)
        event->setType(FamilyEvent::eventTypeForKey(str("_FamilyEvent_Divorced")));
    family->context()->processPendingChanges();
    selectObject(event);
    if (UserDefaults::standard().value(str("editInsertedObjects")).toInt() != 0)
        editFamilyEvent();
}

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
    auto description = PersonEditorActions::editorDescription(str("EditFamilyEventPane"),
                                                              str("familyEventObject"), event, siblings);
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditFamilyPane_FamilyEvents::removeFamilyEvent()
{
    const QList<ManagedObject *> selected = selectedObjects();
    Family *family = familyObject();
    if (selected.isEmpty() || !family)
        return;
    // One question for the whole selection, unless every selected event is empty.
    const bool asks = std::any_of(selected.begin(), selected.end(),
                                  [](const ManagedObject *event) { return asksBeforeRemoving(event); });
    if (asks) {
        const auto *first = dynamic_cast<const Event *>(selected.front());
        if (!EditingAlert::confirmRemoval(tableView()->window(),
                                          str("_EditFamilyPane_Events_RemoveFamilyEventMessage"),
                                          first ? first->localizedEventTypeString() : QString(),
                                          str("_EditFamilyPane_Events_RemoveFamilyEventInformative")))
            return;
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        family->removeFamilyEvent(*it);
    if (family->context())
        family->context()->processPendingChanges();
}

QMenu *EditFamilyPane_FamilyEvents::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!familyObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, str("_EditFamilyPane_Events_AddPersonEventContextualMenuItem"),
                [this] { addFamilyEvent(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, str("_EditFamilyPane_Events_RemovePersonEventContextualMenuItem"),
                    [this] { removeFamilyEvent(); });
        addMenuItem(menu, str("_EditFamilyPane_Events_EditPersonEventContextualMenuItem"),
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
            addMenuItem(menu, str("_EditFamilyPane_Events_LookUpBestGuessCoordinate"),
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
    EditPersonSubViews::showCoordinatePicker(m_coordinatesSelectionWidget, this, event, tableView(),
                                             [this] { coordinatesSelectionWidgetDidCommit(); });
}

void EditFamilyPane_FamilyEvents::coordinatesSelectionWidgetDidCommit()
{
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, singleSelectedEvent());
}
