/*
 * Holds what event editors have in common, whatever the kind of event: title, icon, layout, the
 * object for the shared sub views and the dates around the event. A subclass supplies the object
 * key and the name of its standard info sub view. Everything then goes through a cast to Event,
 * which gives null for a missing object or one of another class.
 */
#include "editing/EventEditorPane.h"

#include "model/Event.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"

using namespace Qt::StringLiterals;

namespace {

// A null event and an unparsed date both end as an invalid QDateTime. A valid date keeps its time
// of day: 10 May 1900 moved by 5 is 10 May 1905.
QDateTime movedYears(const Event *event, int years)
{
    const QDateTime date = event ? event->dateAsDate() : QDateTime();
    return date.isValid() ? date.addYears(years) : QDateTime();
}

} // namespace

// The standard info name must be a registered sub view name, since the layout passes it on as it
// is.
EventEditorPane::EventEditorPane(std::shared_ptr<FunctionPaneDescription> description, QString objectKey,
                                 QString standardInfoName)
    : ObjectEditorPane(std::move(description), std::move(objectKey)),
      m_standardInfoName(std::move(standardInfoName))
{
}

EventEditorPane::~EventEditorPane() = default;

QString EventEditorPane::eventDisplayName(const FunctionPaneDescription &description,
                                          const QString &objectKey, const QString &nameKey)
{
    QString name = localizedString(nameKey);
    // Adds the type after a space, so a name "Event" and a type "Birth" give "Event Birth";
    // without an event the name stands alone.
    if (const auto *event = dynamic_cast<const Event *>(objectInDescription(description, objectKey)))
        name += u" "_s + event->localizedEventTypeString();
    return name;
}

QImage EventEditorPane::eventDisplayIcon(const FunctionPaneDescription &description, const QString &objectKey)
{
    const auto *event = dynamic_cast<const Event *>(objectInDescription(description, objectKey));
    return event ? event->icon() : QImage();
}

QList<ObjectEditorPane::SubViewPlace> EventEditorPane::subViewPlaces() const
{
    // Only the first entry varies between subclasses.
    return {
        {m_standardInfoName, u"L;0.8;H/L;0.5;V"_s},  {u"SharedSubView_Media"_s, u"L/R"_s},
        {u"SharedSubView_Note"_s, u"L/L/R"_s},       {u"SharedSubView_Source"_s, u"L/L/R"_s},
        {u"SharedSubView_Label"_s, u"L/L/R"_s},      {u"SharedSubView_Coordinates"_s, u"L/R/R"_s},
        {u"SharedSubView_ChangeDate"_s, u"L/R/R"_s}, {u"SharedSubView_History"_s, u"R"_s},
    };
}

// Casts anew at each call, so the answer follows editedObject() and is never a stale pointer kept
// here.
Event *EventEditorPane::eventObject() const
{
    return dynamic_cast<Event *>(editedObject());
}

ManagedObject *EventEditorPane::objectForNote() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForSource() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForMedia() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForCoordinates() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForChangeDate() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForLabel() const
{
    return eventObject();
}
ManagedObject *EventEditorPane::objectForHistory() const
{
    return eventObject();
}

QDateTime EventEditorPane::referenceStartDateForHistoryAgeCalculation() const
{
    // With the end date below this spans ten years centred on the event.
    return movedYears(eventObject(), -5);
}

QDateTime EventEditorPane::referenceEndDateForHistoryAgeCalculation() const
{
    return movedYears(eventObject(), 5);
}
