/*
 * Finds the object a person editor's sub view works on and supplies the pieces several sub views
 * need: field binding, the coordinate picker, frame sizes and event columns. Nothing is stored
 * here: the object is read from the pane's description on each call, and the picker pointer
 * belongs to the caller. A picked coordinate passes from the picker to PersonEditorActions, which
 * writes it to the event.
 */
#include "editing/persons/EditPersonSubViews.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/CoordinatesSelectionWidget.h"
#include "app/ui/FieldBinding.h"
#include "editing/ObjectEditorPane.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Event.h"
#include "model/Person.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <QWidget>

#include <limits>

ManagedObject *EditPersonSubViews::paneObject(const BaseFunctionPaneContainerSubViewController &subView,
                                              const QString &key)
{
    const BaseFunctionPaneController *pane = subView.functionPane();
    if (!pane || !pane->functionPaneDescription())
        return nullptr;
    return ObjectEditorPane::objectInDescription(*pane->functionPaneDescription(), key);
}

Person *EditPersonSubViews::panePerson(const BaseFunctionPaneContainerSubViewController &subView)
{
    // The cast gives nullptr both when there is no object and when the object under the key is not
    // a person.
    return dynamic_cast<Person *>(paneObject(subView, QStringLiteral("personObject")));
}

QString EditPersonSubViews::sizeString(double width, double height)
{
    return PropertyList::stringFromSize(QSizeF(width, height));
}

QString EditPersonSubViews::unlimitedWidthSizeString(double height)
{
    return sizeString(std::numeric_limits<float>::max(), height);
}

QString EditPersonSubViews::unlimitedSizeString()
{
    return sizeString(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

void EditPersonSubViews::bindField(QWidget *field, ManagedObject *object, const QString &key)
{
    if (!object) {
        field->setEnabled(false);
        return;
    }
    // The binding is pointed at its object and key first and attached to the field second, so the
    // field never meets a binding without a source.
    auto *binding = new ValueBinding;
    binding->bindToObject(object, key);
    FieldBinding::bind(field, binding);
}

void EditPersonSubViews::showCoordinatePicker(CoordinatesSelectionWidget *&picker, QObject *owner,
                                              Event *event, QWidget *attachedTo, std::function<void()> commit)
{
    if (!event)
        return;
    // The picker is passed by reference so that the caller's pointer is filled on the first call
    // and reused later. The commit action, context and owner of that first call stay in force; a
    // commit passed later is ignored.
    if (!picker) {
        picker =
            new CoordinatesSelectionWidget(event->place(), event->country(), event->context(),
                                           std::make_unique<FindCoordinatesWrapper>(event->context()), owner);
        picker->setCommitAction(std::move(commit));
    }
    // Set on every call and not just at creation, because the event's place or country may have
    // been edited since the picker was last shown.
    picker->setPlaceNameIgnoringCommaSeperator(event->place());
    picker->setCountryNameIgnoringCommaSeperator(event->country());
    picker->showAttachedToView(attachedTo, 0);
}

void EditPersonSubViews::storePickedCoordinate(const CoordinatesSelectionWidget *picker, Event *event)
{
    if (!picker)
        return;
    // The picker may have no latitude or longitude selected; storeChosenCoordinate then changes
    // nothing. The user setting is read at this moment, so a changed setting applies to the next
    // pick.
    PersonEditorActions::storeChosenCoordinate(
        event, picker->selectedLatitude(), picker->selectedLongitude(),
        UserDefaults::standard().value(Event::propagateCoordinatesKey()).toBool());
}

QList<ArrayTableModel::Column> EditPersonSubViews::eventColumns(const char *iconHeaderImage)
{
    // The positional entries give identifier, key path, sort key path, header image and title key.
    // Type and date sort by another key than they show: the type by its stored value instead of
    // its localized name, the date by its parsed form instead of its text.
    const ColumnDescription columns[] = {
        {"labelImage", "labelImage", "", "LabelTableHeader.png"},
        {"icon", "icon", "", iconHeaderImage},
        {.identifier = "type",
         .keyPath = "localizedEventTypeString",
         .sortKeyPath = "type",
         .titleKey = "_EditPersonPane_Events_TypeColumn",
         .editable = true},
        {"date", "date", "dateAsDate", "", "_EditPersonPane_Events_DateColumn"},
        {"place", "place", "", "", "_EditPersonPane_Events_PlaceColumn"},
        {"country", "country", "", "", "_EditPersonPane_Events_CountryColumn"},
        {"hasCoordinateIcon", "hasCoordinateIcon", "", "HasCoordinateTableHeader.png"},
    };
    return ColumnDescription::columns(columns);
}
