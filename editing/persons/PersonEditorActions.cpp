/*
 * Creates events, facts and families for a person, stores chosen coordinates and prepares the
 * descriptions from which editor panes open. Each change first checks that its object is live,
 * then creates or fills the new object, and lets the context process pending changes last, when
 * the values are in place. The sibling lists give an editor its order for stepping forward and
 * back, and editorDescription picks the next and previous object from the same list.
 */
#include "editing/persons/PersonEditorActions.h"

#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/foundation/ArrayAdditions.h"
#include "platform/store/ObjectContext.h"

#include <algorithm>
#include <set>

namespace {

QVariantList variants(const QList<ManagedObject *> &objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (ManagedObject *object : objects)
        list.append(KeyValueCoding::toVariant(object));
    return list;
}

QVariant neighbour(const QVariantList &list, ManagedObject *object, int step)
{
    // Elements are compared by identity. The wanted object is cast to KeyValueCoding because that
    // is the type fromVariant returns, so both sides are pointers to the same base.
    const auto same = [](const QVariant &element, const ManagedObject *wanted) {
        return KeyValueCoding::fromVariant(element) == static_cast<const KeyValueCoding *>(wanted);
    };
    const std::optional<QVariant> found = step > 0
                                              ? ArrayAdditions::nextObjectForObject(list, object, same)
                                              : ArrayAdditions::previousObjectForObject(list, object, same);
    // Without a neighbour the result is an invalid QVariant.
    return found.value_or(QVariant());
}

} // namespace

// An object can still be pointed to after it was deleted or has left its context, so a null test
// alone is not enough before using it.
bool PersonEditorActions::isLive(const ManagedObject *object)
{
    return object && !object->isDeleted() && object->context();
}

PersonEvent *PersonEditorActions::addEvent(Person *person)
{
    if (!isLive(person))
        return nullptr;
    const int wanted[] = {PersonEvent::eventTypeForKey(QStringLiteral("_PersonEvent_Birth")),
                          PersonEvent::eventTypeForKey(QStringLiteral("_PersonEvent_Christening")),
                          PersonEvent::eventTypeForKey(QStringLiteral("_PersonEvent_Death"))};
    // Decided before the new event exists, so that event cannot be mistaken for one the person
    // already had. The first gap in the order of the list wins: with a birth and a death present,
    // the new event becomes a christening. With all three present it keeps the type it was created
    // with.
    std::optional<int> missing;
    for (const int type : wanted) {
        if (!person->firstEventOfType(type)) {
            missing = type;
            break;
        }
    }
    auto *event = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    if (!event)
        return nullptr;
    if (missing)
        event->setType(*missing);
    person->context()->processPendingChanges();
    return event;
}

// Gives the new fact the lowest type number the person does not use yet: with types 1, 2 and 3
// defined and 1 and 3 taken, it becomes 2. When every type is taken, or there is no type table,
// the fact keeps the type it was created with.
PersonFact *PersonEditorActions::addFact(Person *person)
{
    if (!isLive(person))
        return nullptr;
    auto *fact = dynamic_cast<PersonFact *>(person->createNewPersonFact());
    if (!fact)
        return nullptr;
    std::set<int> taken;
    for (ManagedObject *object : person->facts()) {
        if (const auto *other = dynamic_cast<const Fact *>(object))
            taken.insert(other->type());
    }
    // The type table is a hash: its order changes between runs, so the types are taken by number.
    std::vector<int> types;
    if (const Event::TypeTable *table = PersonFact::factTypeDictionary())
        types.assign(table->cbegin(), table->cend());
    std::sort(types.begin(), types.end());
    for (const int type : types) {
        if (!taken.count(type)) {
            fact->setType(type);
            break;
        }
    }
    person->context()->processPendingChanges();
    return fact;
}

QVariantList PersonEditorActions::eventSiblings(const Person *person)
{
    if (!person)
        return {};
    QList<ManagedObject *> events = person->events();
    std::stable_sort(events.begin(), events.end(), [](const ManagedObject *a, const ManagedObject *b) {
        const QDateTime first = static_cast<const Event *>(a)->dateAsDate();
        const QDateTime second = static_cast<const Event *>(b)->dateAsDate();
        // Undated events come first, then the dated ones from oldest to newest.
        if (first.isValid() != second.isValid())
            return !first.isValid();
        if (first != second)
            return first < second;
        // Reached for equal dates and for two undated events, since Qt treats invalid date-times
        // as equal. The primary key settles the tie, so stepping through the events follows the
        // same order each time.
        return a->primaryKey() < b->primaryKey();
    });
    return variants(events);
}

QVariantList PersonEditorActions::factSiblings(const Person *person)
{
    if (!person)
        return {};
    QList<ManagedObject *> facts = person->facts();
    // Facts of the same type keep the order in which the person lists them, because the sort is
    // stable.
    std::stable_sort(facts.begin(), facts.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return static_cast<const Fact *>(a)->type() < static_cast<const Fact *>(b)->type();
    });
    return variants(facts);
}

// The siblings should contain the object itself, as its neighbours are searched from its position
// in that list. Returns nullptr for an object that is no longer live, so callers have to test the
// result.
std::shared_ptr<FunctionPaneDescription> PersonEditorActions::editorDescription(const QString &paneName,
                                                                                const QString &objectKey,
                                                                                ManagedObject *object,
                                                                                const QVariantList &siblings)
{
    if (!isLive(object))
        return nullptr;
    auto description = FunctionPaneDescription::create(paneName, object->context());
    QVariantMap &attributes = description->localFunctionPaneAttributes();
    attributes.insert(objectKey, KeyValueCoding::toVariant(object));
    attributes.insert(QStringLiteral("forwardBackwardObjectsArray"), siblings);
    attributes.insert(QStringLiteral("nextObject"), neighbour(siblings, object, +1));
    attributes.insert(QStringLiteral("previousObject"), neighbour(siblings, object, -1));
    return description;
}

Family *PersonEditorActions::createFamilyAroundPerson(Person *person, int tag)
{
    // A cancelled choice is turned away before the family is created, so it leaves no empty family
    // behind.
    if (tag <= CancelRole || !isLive(person))
        return nullptr;
    Family *family = ContextOperations::createNewFamily(*person->context());
    if (!family)
        return nullptr;
    if (tag == ManRole)
        family->setMan(person);
    else if (tag == WomanRole)
        family->setWoman(person);
    else if (tag == ChildRole)
        family->addChildToFamily(person);
    person->context()->processPendingChanges();
    return family;
}

bool PersonEditorActions::storeChosenCoordinate(Event *event, std::optional<double> latitude,
                                                std::optional<double> longitude, bool propagate)
{
    if (!isLive(event) || !latitude || !longitude)
        return false;
    // An existing coordinate is reused and overwritten; a new one is created only when the event
    // has none.
    auto *coordinate = dynamic_cast<Coordinate *>(event->objectForKey(QStringLiteral("coordinate")));
    if (!coordinate)
        coordinate = dynamic_cast<Coordinate *>(event->createCoordinate());
    if (!coordinate)
        return false;
    if (!coordinate->setLatitude(*latitude).ok() || !coordinate->setLongitude(*longitude).ok())
        return false;
    // Copying to other events comes after both values were accepted, so a refused latitude or
    // longitude is never spread. Pending changes are processed last and thus cover the copies too.
    if (propagate)
        event->propagateCoordinateToOtherEventsWithSamePlaceName();
    event->context()->processPendingChanges();
    return true;
}
