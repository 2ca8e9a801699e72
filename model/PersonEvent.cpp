#include "model/PersonEvent.h"

#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

namespace {

const Event::OwnerCache &birthCache()
{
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
        if (event && !event->isDeleted() && event->type() == type)
            return event;
    }
    return nullptr;
}

} // namespace

Person *PersonEvent::person() const
{
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("person")));
}

const Event::OwnerCache *PersonEvent::ownerCache() const
{
    const QString key = eventKey();
    if (key == birthKey())
        return &birthCache();
    if (key == deathKey())
        return &deathCache();
    return nullptr;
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
    const int oldType = type();
    const QString oldKey = eventKey();
    const bool wasBirth = oldKey == birthKey();
    const bool wasDeath = oldKey == deathKey();
    Event::setType(newType);

    const QString key = eventKey();
    if (key == birthKey() || key == deathKey()) {
        // Re-setting the values copies them into the person's cache of the new kind.
        setPlace(place());
        setDate(date());
    }
    Person *owner = person();
    if (wasBirth && key != birthKey()) {
        clearOwnerCache(owner, birthCache());
        if (PersonEvent *next = firstEventOfType(owner, oldType))
            next->setType(oldType);
    }
    if (wasDeath && key != deathKey()) {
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
    const double seconds = double(birth.msecsTo(at)) / 1000.0;
    return float(seconds / 60 / 60 / 24 / 365);
}

std::optional<QString> PersonEvent::ageOfPersonAtEventString() const
{
    const float age = ageOfPersonAtEvent();
    if (age <= 0)
        return std::nullopt;
    return QString::asprintf("%.1f", double(age));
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
    return formatString(QStringLiteral("%@ %@ %@"), localizedEventTypeString(),
                        owner ? owner->fullName() : QString(),
                        place().isNull() ? QStringLiteral("") : place());
}

bool PersonEvent::isEmpty() const
{
    if (eventKey() == deathKey())
        return false;
    if (!agency().isEmpty() || !userDescription().isEmpty())
        return false;
    return Event::isEmpty();
}

std::optional<QVariant> PersonEvent::derivedValueForKey(const QString &key) const
{
    if (key == QLatin1String("ageOfPersonAtEvent"))
        return QVariant(ageOfPersonAtEvent());
    if (key == QLatin1String("ageOfPersonAtEventString"))
        return variantOfOptional(ageOfPersonAtEventString());
    return Event::derivedValueForKey(key);
}
