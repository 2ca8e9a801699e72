/*
 * Holds the table of family-event kinds and keeps the cached marriage values of the owning family
 * in step with its marriage event. The date, place and country setters pass the family and the
 * cache description to the shared setters of Event, with a null description for any event that is
 * not a marriage. setType handles the change of role: an event that becomes a marriage copies its
 * values into the family, and one that stops being a marriage clears them and hands over to the
 * next.
 */
#include "model/FamilyEvent.h"
#include "model/TypeTables.h"

#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

#include <optional>

namespace {

// Type numbers are stored in documents and must never change. The tag familyEventTables are exact inverses.
const std::tuple<int, const char *, const char *> familyEventRows[] = {
    {0, "_FamilyEvent_Marriage", "MARR"},        {1, "_FamilyEvent_Divorced", "DIV"},
    {2, "_FamilyEvent_Annuled", "ANUL"},         {3, "_FamilyEvent_Bann", "MARB"},
    {4, "_FamilyEvent_Contract", "MARC"},        {5, "_FamilyEvent_License", "MARL"},
    {6, "_FamilyEvent_Settlement", "MARS"},      {7, "_FamilyEvent_Sealing_Spouse_LDS", "SLGS"},
    {8, "_FamilyEvent_OtherEvent", "EVEN"},      {9, "_FamilyEvent_Engagement", "ENGA"},
    {10, "_FamilyEvent_Divorce_Filing", "DIVF"},
};

const KindTables &familyEventTables()
{
    // Built at the first call and kept for the life of the process, so the pointers that
    // eventKeyDictionary and eventTypeDictionary give out stay valid.
    static const KindTables built = kindTablesFromRows(familyEventRows);
    return built;
}

// The names are matched to the OwnerCache fields by position alone, so their order must not
// change. The first three are stored keys of Family, the other four are keys its
// derivedValueForKey answers.
const Event::OwnerCache &marriageCache()
{
    static const Event::OwnerCache cache{
        QStringLiteral("cached_marriageDate"),     QStringLiteral("cached_marriageDateAsDate"),
        QStringLiteral("cached_marriageLocation"), QStringLiteral("marriageDate"),
        QStringLiteral("marriageDateAsDate"),      QStringLiteral("marriagePlace"),
        QStringLiteral("marriageLocation")};
    return cache;
}

// Unlike Family::firstEventOfType this skips deleted events and answers the concrete class,
// because setType calls its own setter on the result.
FamilyEvent *firstEventOfType(const Family *family, int type)
{
    if (!family)
        return nullptr;
    const QList<ManagedObject *> events = family->events();
    for (ManagedObject *member : events) {
        auto *event = dynamic_cast<FamilyEvent *>(member);
        if (event && !event->isDeleted() && event->type() == type)
            return event;
    }
    return nullptr;
}

} // namespace

// --- familyEventTables -----------------------------------------------------------------------------------

void FamilyEvent::createEventDictionaries()
{
    // Builds the tables now, before threads read them.
    (void)familyEventTables();
}

const Event::KeyTable *FamilyEvent::eventKeyDictionary()
{
    return &familyEventTables().keys;
}

const Event::TypeTable *FamilyEvent::eventTypeDictionary()
{
    return &familyEventTables().types;
}

const QHash<QString, QString> &FamilyEvent::gedcomKeyForEventKeyDictionary()
{
    // This table and the one below are made from the same rows in opposite directions, so a new
    // row serves both.
    static const QHash<QString, QString> table = tagTableFromRows(familyEventRows, TagDirection::KeyToTag);
    return table;
}

const QHash<QString, QString> &FamilyEvent::eventKeyForGedcomKeyDictionary()
{
    static const QHash<QString, QString> table = tagTableFromRows(familyEventRows, TagDirection::TagToKey);
    return table;
}

// --- setters ----------------------------------------------------------------------------------

Family *FamilyEvent::family() const
{
    static const QString key = QStringLiteral("family");
    return dynamic_cast<Family *>(storedObjectForKey(key));
}

const Event::OwnerCache *FamilyEvent::ownerCache() const
{
    // The table gives marriageKey to this type alone.
    return type() == marriageType ? &marriageCache() : nullptr;
}

void FamilyEvent::setDate(const QString &date)
{
    setDateUpdatingOwner(family(), ownerCache(), date);
}

void FamilyEvent::setPlace(const QString &place)
{
    setPlaceUpdatingOwner(family(), ownerCache(), place);
}

void FamilyEvent::setCountry(const QString &country)
{
    setCountryUpdatingOwner(family(), ownerCache(), country, false);
}

void FamilyEvent::setType(int newType)
{
    // The old type must be read before Event::setType overwrites it; afterwards nothing tells
    // whether the cache belonged to this event.
    const int oldType = type();
    const bool wasMarriage = oldType == marriageType;
    Event::setType(newType);
    // Asks for the type again instead of trusting the argument, so the decision follows what was
    // really stored.
    const bool isMarriage = type() == marriageType;
    if (isMarriage) {
        // The family is found once for both steps.
        Family *owner = family();
        if (!copiesNothingInto(owner, marriageCache())) {
            setDateUpdatingOwner(owner, &marriageCache(), date());
            setPlaceUpdatingOwner(owner, &marriageCache(), place());
        }
    }
    // Takes two marriages A and B, both of type 0, and A changing to 1. The cache is cleared, the
    // search passes over A because its type is already 1, and finds B. B is then set to 0 again:
    // it was and remains a marriage, so it copies its values into the family and does not enter
    // this branch, which ends the recursion after one step. Without a B the cache simply stays
    // empty.
    if (wasMarriage && !isMarriage) {
        Family *owner = family();
        clearOwnerCache(owner, marriageCache());
        if (FamilyEvent *next = firstEventOfType(owner, oldType))
            next->setType(oldType);
    }
}

// --- hooks ------------------------------------------------------------------------------------

QString FamilyEvent::objectDescription() const
{
    const Family *owner = family();
    QString description = formatString(localizedString(QStringLiteral("_ObjectDescription_FamilyEvent")),
                                       localizedEventTypeString(), owner ? owner->familyName() : QString());
    // The place part has its own localized format and is added only for an event with a location,
    // so no empty phrase appears.
    if (const std::optional<QString> location = locationString())
        description += formatString(
            localizedString(QStringLiteral("_ObjectDescription_FamilyEvent_PlaceExtension")), *location);
    return description;
}

QImage FamilyEvent::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("FamilyEvent.png"));
}

std::shared_ptr<FunctionPaneDescription> FamilyEvent::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditFamilyEventPane"), context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("familyEventObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

QString FamilyEvent::stringForSearching() const
{
    const Family *owner = family();
    return formatString(QStringLiteral("%@ %@ %@"), localizedEventTypeString(),
                        owner ? owner->familyName() : QString(),
                        place().isNull() ? QStringLiteral("") : place());
}
