/*
 * Keeps a person's cached birth and death values in step with its events, and derives ages,
 * descriptions and search text from the same data. The date, place and country setters look up the
 * owning person and the cache that fits the event's current type, then hand both to the shared
 * updating steps inherited from the base class. Types other than birth and death have no cache, so
 * a null cache is passed for them. A type change does more: it fills the cache of the new kind,
 * clears the one the event leaves and lets another event of the old kind refill it.
 */
#include "model/PersonEvent.h"

#include "model/Ages.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

namespace {

// Returns the same static object on each call, so its address identifies the birth kind; setType
// compares these addresses.
const Event::OwnerCache &birthCache()
{
    // The entries are positional: three cached_ keys first, then four keys without that prefix.
    // The death table has the same order.
    static const Event::OwnerCache cache{
        QStringLiteral("cached_birthDate"),     QStringLiteral("cached_birthDateAsDate"),
        QStringLiteral("cached_birthLocation"), QStringLiteral("birthDate"),
        QStringLiteral("birthDateAsDate"),      QStringLiteral("birthPlace"),
        QStringLiteral("birthLocation")};
    return cache;
}

const Event::OwnerCache &deathCache()
{
    static const Event::OwnerCache cache{
        QStringLiteral("cached_deathDate"),     QStringLiteral("cached_deathDateAsDate"),
        QStringLiteral("cached_deathLocation"), QStringLiteral("deathDate"),
        QStringLiteral("deathDateAsDate"),      QStringLiteral("deathPlace"),
        QStringLiteral("deathLocation")};
    return cache;
}

// The first of the person's events (in the set's order) with that type.
PersonEvent *firstEventOfType(const Person *person, int type)
{
    if (!person)
        return nullptr;
    const QList<ManagedObject *> events = person->events();
    for (ManagedObject *member : events) {
        auto *event = dynamic_cast<PersonEvent *>(member);
        // Events already marked deleted but still in the set are skipped, so they cannot refill a
        // cache.
        if (event && !event->isDeleted() && event->type() == type)
            return event;
    }
    return nullptr;
}

// The cache of a kind; the table gives birthKey and deathKey to these types alone.
const Event::OwnerCache *ownerCacheOfType(int type)
{
    if (type == PersonEvent::birthType)
        return &birthCache();
    if (type == PersonEvent::deathType)
        return &deathCache();
    return nullptr;
}

const QString &personKey()
{
    static const QString key = QStringLiteral("person");
    return key;
}

} // namespace

Person *PersonEvent::person() const
{
    // Gives nullptr when nothing is stored or the object is not a Person; the methods that read
    // from the owner test for this.
    return dynamic_cast<Person *>(storedObjectForKey(personKey()));
}

const Event::OwnerCache *PersonEvent::ownerCache() const
{
    return ownerCacheOfType(type());
}

void PersonEvent::setDate(const QString &date)
{
    setDateUpdatingOwner(person(), ownerCache(), date);
}

void PersonEvent::setPlace(const QString &place)
{
    setPlaceUpdatingOwner(person(), ownerCache(), place);
}

void PersonEvent::setCountry(const QString &country)
{
    setCountryUpdatingOwner(person(), ownerCache(), country, true);
}

void PersonEvent::setType(int newType)
{
    // The old type must be read before the base setter overwrites it, as it decides which cache
    // has to be given up.
    const int oldType = type();
    const OwnerCache *oldCache = ownerCacheOfType(oldType);
    const bool wasBirth = oldCache == &birthCache();
    const bool wasDeath = oldCache == &deathCache();
    Event::setType(newType);

    // The person and the kind are found once for all the steps below.
    const OwnerCache *cache = ownerCache();
    Person *owner = person();
    if (cache && !copiesNothingInto(owner, *cache)) {
        // Re-setting the values copies them into the person's cache of the new kind.
        setPlaceUpdatingOwner(owner, cache, place());
        setDateUpdatingOwner(owner, cache, date());
    }
    // Setting the same type again only refreshes the cache. From 5 to 0, the birth cache is
    // cleared, then the first remaining event of type 5 gets setType(5), which copies its values
    // and stops there because its kind is unchanged. This event already carries its new type, so
    // the search cannot find it again.
    if (wasBirth && cache != &birthCache()) {
        clearOwnerCache(owner, birthCache());
        if (PersonEvent *next = firstEventOfType(owner, oldType))
            next->setType(oldType);
    }
    if (wasDeath && cache != &deathCache()) {
        clearOwnerCache(owner, deathCache());
        if (PersonEvent *next = firstEventOfType(owner, oldType))
            next->setType(oldType);
    }
}

float PersonEvent::ageOfPersonAtEvent() const
{
    const Person *owner = person();
    if (!owner)
        return 0;
    const QDateTime birth = owner->birthDateAsDate();
    const QDateTime at = dateAsDate();
    if (!birth.isValid() || !at.isValid())
        return 0;
    // Negative when the event lies before the birth. A span of 730 days gives 2.0, leap days not
    // being considered.
    const double seconds = double(birth.msecsTo(at)) / 1000.0;
    return float(seconds / 60 / 60 / 24 / 365);
}

std::optional<QString> PersonEvent::ageOfPersonAtEventString() const
{
    const float age = ageOfPersonAtEvent();
    // A positive age implies an owner and two valid dates, which the unchecked person() call below
    // relies on. The 365-day age only decides whether there is a text; the number shown comes from
    // calendar years between local dates.
    if (age <= 0)
        return std::nullopt;
    return Ages::oneDecimal(Ages::calendarYears(person()->birthDateAsDate().toLocalTime().date(),
                                                dateAsDate().toLocalTime().date()));
}

QString PersonEvent::objectDescription() const
{
    const Person *owner = person();
    QString description = formatString(localizedString(QStringLiteral("_ObjectDescription_PersonEvent")),
                                       localizedEventTypeString(), owner ? owner->fullName() : QString());
    if (const std::optional<QString> location = locationString())
        description += formatString(
            localizedString(QStringLiteral("_ObjectDescription_PersonEvent_PlaceExtension")), *location);
    return description;
}

QImage PersonEvent::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("PersonEvent.png"));
}

std::shared_ptr<FunctionPaneDescription> PersonEvent::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditPersonEventPane"), context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("personEventObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

QString PersonEvent::stringForSearching() const
{
    const Person *owner = person();
    // A null place is passed on as a non-null empty text.
    return formatString(QStringLiteral("%@ %@ %@"), localizedEventTypeString(),
                        owner ? owner->fullName() : QString(),
                        place().isNull() ? QStringLiteral("") : place());
}

bool PersonEvent::isEmpty() const
{
    // Tested first, so a death without date or place still counts as content.
    if (eventKey() == deathKey())
        return false;
    if (!agency().isEmpty() || !userDescription().isEmpty())
        return false;
    return Event::isEmpty();
}

std::optional<QVariant> PersonEvent::derivedValueForKey(const QString &key) const
{
    // Makes both ages readable by key; other keys go to the base class.
    if (key == QLatin1String("ageOfPersonAtEvent"))
        return QVariant(ageOfPersonAtEvent());
    if (key == QLatin1String("ageOfPersonAtEventString"))
        return variantOfOptional(ageOfPersonAtEventString());
    return Event::derivedValueForKey(key);
}
