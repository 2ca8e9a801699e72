/*
 * Supplies the title, the icon, the sub view layout and the edited object of the person event
 * editor. The static functions work from a description before a pane exists, the others from the
 * pane's editedObject(); both look under the same key and cast to PersonEvent, so a missing object
 * or one of another class ends as null.
 */
#include "editing/EditPersonEventPane.h"

#include "model/FunctionPaneDescription.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// The key must stay the one the constructor hands to ObjectEditorPane, or title and icon would
// describe another object than the one edited.
PersonEvent *eventIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<PersonEvent *>(ObjectEditorPane::objectInDescription(description, str("personEventObject")));
}

// Invalid stays invalid, so a null event or a missing date needs no check by the caller. addYears
// falls back to the month's last day: 29 February 2004 moved by -5 gives 28 February 1999.
QDateTime movedYears(const PersonEvent *event, int years)
{
    const QDateTime date = event ? event->dateAsDate() : QDateTime();
    return date.isValid() ? date.addYears(years) : QDateTime();
}

} // namespace

EditPersonEventPane::EditPersonEventPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), str("personEventObject"))
{
}

EditPersonEventPane::~EditPersonEventPane() = default;

QString EditPersonEventPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(str("_EditPersonEventPaneName"));
    // Without an event the title is the bare pane name. The type in it is why the header names
    // "type" as the key to observe.
    if (const PersonEvent *event = eventIn(description))
        name += str(" ") + event->localizedEventTypeString();
    return name;
}

QImage EditPersonEventPane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    const PersonEvent *event = eventIn(description);
    return event ? event->icon() : QImage();
}

QList<ObjectEditorPane::SubViewPlace> EditPersonEventPane::subViewPlaces() const
{
    // The names are looked up as strings, so a renamed sub view must be changed here as well.
    return {
        {str("EditPersonEventPane_StandardInfo"), str("L;0.8;H/L;0.5;V")},
        {str("SharedSubView_Media"), str("L/R")},
        {str("SharedSubView_Note"), str("L/L/R")},
        {str("SharedSubView_Source"), str("L/L/R")},
        {str("SharedSubView_Label"), str("L/L/R")},
        {str("SharedSubView_Coordinates"), str("L/R/R")},
        {str("SharedSubView_ChangeDate"), str("L/R/R")},
        {str("SharedSubView_History"), str("R")},
    };
}

PersonEvent *EditPersonEventPane::personEventObject() const
{
    return dynamic_cast<PersonEvent *>(editedObject());
}

// The provider answers share one cast, and a null event reaches the sub views as a null
// ManagedObject.
ManagedObject *EditPersonEventPane::objectForNote() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForSource() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForMedia() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForCoordinates() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForChangeDate() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForLabel() const { return personEventObject(); }
ManagedObject *EditPersonEventPane::objectForHistory() const { return personEventObject(); }

QDateTime EditPersonEventPane::referenceStartDateForHistoryAgeCalculation() const
{
    return movedYears(personEventObject(), -5);
}

QDateTime EditPersonEventPane::referenceEndDateForHistoryAgeCalculation() const
{
    return movedYears(personEventObject(), 5);
}
