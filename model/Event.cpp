/*
 * Stores an event's date, place, country and texts, and keeps three things in step with them: the
 * parsed date, the position copied from other events, and an owner's cached values. Public setters
 * end in base steps that write past the accessors, because key-based writes are routed back into
 * those same setters. The owner variants wrap a base step in change announcements and then refresh
 * the owner's cache from what was just stored. Storing a place or country may also start a delayed
 * search that copies a coordinate from a matching event; that search, like the dropping of an
 * outdated coordinate, depends on undo being recorded. Class-side helpers turn event keys into
 * titles, icons and menu items.
 */
#include "model/Event.h"

#include "model/DateParser.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QBuffer>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <mutex>

namespace {

// This and the key functions below return a reference to a function-local static, built once on
// first use. Callers such as copiesNothingInto and isEmpty take the address of the result, so it
// must outlive the call.
const QString &typeKey()
{
    static const QString key = QStringLiteral("type");
    return key;
}
const QString &dateKey()
{
    static const QString key = QStringLiteral("date");
    return key;
}
const QString &placeKey()
{
    static const QString key = QStringLiteral("place");
    return key;
}
const QString &countryKey()
{
    static const QString key = QStringLiteral("country");
    return key;
}
const QString &coordinateKey()
{
    static const QString key = QStringLiteral("coordinate");
    return key;
}
const QString &eventInfosKey()
{
    static const QString key = QStringLiteral("eventInfos");
    return key;
}

// The stored keys that make up a position; copying them copies latitude and longitude exactly.
const QStringList &coordinateValueKeys()
{
    static const QStringList keys{
        QStringLiteral("latitudeDegrees"),  QStringLiteral("latitudeMinutes"),
        QStringLiteral("latitudeSeconds"),  QStringLiteral("latitudeIsSouth"),
        QStringLiteral("longitudeDegrees"), QStringLiteral("longitudeMinutes"),
        QStringLiteral("longitudeSeconds"), QStringLiteral("longitudeIsWest"),
    };
    return keys;
}

// The result is a detached copy, so it stays usable after the coordinate it was read from has been
// deleted.
QVariantHash coordinateValues(const ManagedObject *coordinate)
{
    QVariantHash values;
    for (const QString &key : coordinateValueKeys())
        values.insert(key, coordinate->primitiveValueForKey(key));
    return values;
}

// A refused write ends here as a warning: callers carry on with their next step and do not learn
// of the failure.
void logRefusal(const Result<void> &result)
{
    if (!result)
        qWarning().noquote() << "Model:" << result.error();
}

// Gives the event a new coordinate holding the values, in place of (and deleting) its previous one.
void setCoordinateValues(ManagedObject *event, const QVariantHash &values)
{
    ObjectContext *context = event->context();
    // The new object is inserted before the old one is touched, so a refused insertion leaves the
    // event with the coordinate it had.
    const Result<ManagedObject *> inserted = context->insertNewObject(QStringLiteral("Coordinate"));
    if (!inserted) {
        qWarning().noquote() << "Model:" << inserted.error();
        return;
    }
    // The previous coordinate has to be read before the new one is linked to the event below;
    // afterwards the key could no longer be relied on to lead to the old object.
    ManagedObject *previous = event->objectForKey(coordinateKey());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        logRefusal((*inserted)->setValueForKey(it.key(), it.value()));
    // The link is set from the coordinate's side. createCoordinate relies on it, since it reads
    // the new object back through the event's coordinate key.
    logRefusal((*inserted)->setValueForKey(QStringLiteral("object"), KeyValueCoding::toVariant(event)));
    if (previous && previous != *inserted) {
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)context->deleteObject(previous);
    }
}

// False for a missing context, a context without an undo manager, and one whose registration is
// switched off. The callers take true as the sign of an edit by the user.
bool recordsUndo(const ObjectContext *context)
{
    const UndoManager *undo = context ? context->undoManager() : nullptr;
    return undo && undo->isUndoRegistrationEnabled();
}

// A null image cannot be written, so the result is then an empty array and not an error.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// Null and empty stay distinct: a null QString becomes an invalid variant (nil), while "" becomes
// a valid variant holding an empty text. copiesNothingInto depends on this difference.
QVariant variantOfText(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Both are defined here and not in the header because the unique_ptr member needs the complete
// QTimer type, which the header merely declares.
Event::Event() = default;
Event::~Event() = default;

// --- class side -------------------------------------------------------------------------------

QString Event::localizedStringForEventKey(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("");
    const QString text = localizedString(key, QStringLiteral("EventStrings"));
    // A lookup that hands back the key itself counts as having no translation, so raw keys do not
    // reach the interface.
    return text == key ? QStringLiteral("") : text;
}

QImage Event::iconForEventKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    // The setting is read on each call, so a changed list takes effect at once; just the decoding
    // below is cached.
    const QVariantList infos = UserDefaults::standard().value(eventInfosKey()).toList();
    for (const QVariant &info : infos) {
        const QVariantMap entry = info.toMap();
        if (entry.value(QStringLiteral("eventKey")).toString() != key)
            continue;
        // Lists and menus ask for icons row by row: decode each stored icon once.
        static std::mutex lock;
        // Keyed by the archived bytes and not by the event key: an icon replaced in the settings
        // has different bytes and is decoded anew, and kinds with identical icons share one image.
        static QHash<QByteArray, QImage> decoded;
        const std::lock_guard<std::mutex> guard(lock);
        const QByteArray archive = entry.value(QStringLiteral("icon")).toByteArray();
        const auto found = decoded.constFind(archive);
        if (found != decoded.cend())
            return *found;
        const Result<QVariant> data = KeyedUnarchiver::unarchiveObjectWithData(archive, {});
        // Data that cannot be unarchived or decoded gives a null image. That result is cached too,
        // so a broken icon is not decoded again for every row.
        const QImage image = data ? QImage::fromData(data->toByteArray()) : QImage();
        // Bounds the cache: when 256 images are held, the next new one empties the table and
        // becomes its sole entry. Callers are unaffected, as they receive their own QImage value.
        if (decoded.size() >= 256)
            decoded.clear();
        decoded.insert(archive, image);
        return image;
    }
    return {};
}

void Event::addStandardEventInfos()
{
    UserDefaults &defaults = UserDefaults::standard();
    // A list that is already stored is left alone, so repeated calls do not overwrite changed
    // icons.
    if (defaults.hasValue(eventInfosKey()))
        return;
    static const std::pair<const char *, const char *> standard[] = {
        {"_PersonEvent_Birth", "Birth.png"},
        {"_PersonEvent_Death", "Death.png"},
        {"_PersonEvent_Christening", "Christening.png"},
        {"_PersonEvent_Burial", "Burial.png"},
        {"_PersonEvent_Residence", "Residence.png"},
        {"_PersonEvent_Immigration", "Immigration.png"},
        {"_PersonEvent_Occupation", "Occupation.png"},
        {"_FamilyEvent_Marriage", "Marriage.png"},
        {"_FamilyEvent_Divorced", "Divorced.png"},
    };
    QVariantList infos;
    for (const auto &[key, image] : standard) {
        // The icon is kept as archived PNG data.
        const QByteArray png = pngOf(Images::imageNamed(QString::fromLatin1(image), QSize(32, 32)));
        infos.append(QVariantMap{
            {QStringLiteral("eventKey"), QString::fromLatin1(key)},
            {QStringLiteral("icon"), KeyedArchiver::archivedDataWithRootObject(QVariant(png))},
        });
    }
    defaults.setValue(eventInfosKey(), infos);
}

int Event::yearOfDate(const QDateTime &date)
{
    // The conversion to local time can move the year: 00:30 UTC on 1 January 2000 is still 1999 in
    // a zone west of Greenwich. An invalid date gives 0.
    return date.toLocalTime().date().year();
}

int Event::eventTypeForKeyInTable(const TypeTable &types, const QString &key)
{
    // A missing key gives 0, the same number that clearing the type stores, so the result alone
    // does not tell whether the key was found.
    return types.value(key, 0);
}

QList<EventMenuItem> Event::eventMenuForTable(const KeyTable &keys, const TypeTable &types)
{
    QList<EventMenuItem> items;
    items.reserve(keys.size());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        EventMenuItem item;
        item.title = localizedStringForEventKey(it.value());
        item.tag = eventTypeForKeyInTable(types, it.value());
        const QImage icon = iconForEventKey(it.value());
        // Scaling a null image makes Qt print a warning, so kinds without an icon keep the null
        // default. Other icons are forced to 14 by 14 even if that distorts them.
        if (!icon.isNull())
            item.icon = icon.scaled(14, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        items.append(item);
    }
    // QHash has no defined iteration order, so the menu order comes entirely from this sort. Equal
    // titles, such as two untranslated kinds with empty ones, are ordered by tag, which keeps the
    // menu the same from run to run. The comparison goes by character code and is case-sensitive.
    std::stable_sort(items.begin(), items.end(), [](const EventMenuItem &a, const EventMenuItem &b) {
        return a.title.compare(b.title) < 0 || (a.title == b.title && a.tag < b.tag);
    });
    return items;
}

// --- stored keys ------------------------------------------------------------------------------

int Event::type() const
{
    return int(KeyValueCoding::integerFromVariant(primitiveValueInPlace(typeKey())));
}

void Event::setType(int type)
{
    storeDirectly(typeKey(), type);
}

QString Event::date() const
{
    return primitiveValueForKey(dateKey()).toString();
}

void Event::setDate(const QString &date)
{
    storeDate(date);
}

QDateTime Event::dateAsDate() const
{
    // storeDate writes this value together with the text, so no parsing happens on reading. A nil
    // value converts to an invalid QDateTime, which is what hasValidDate tests.
    return primitiveValueInPlace(QStringLiteral("cached_dateAsDate")).toDateTime();
}

bool Event::hasValidDate() const
{
    return dateAsDate().isValid();
}

QString Event::place() const
{
    return primitiveValueForKey(placeKey()).toString();
}

void Event::setPlace(const QString &place)
{
    storePlace(place);
}

QString Event::country() const
{
    return primitiveValueForKey(countryKey()).toString();
}

void Event::setCountry(const QString &country)
{
    storeCountry(country);
}

QString Event::userDescription() const
{
    return stringForKey(QStringLiteral("userDescription"));
}

void Event::setUserDescription(const QString &value)
{
    setStoredValue(QStringLiteral("userDescription"), variantOfText(value));
}

QString Event::agency() const
{
    return stringForKey(QStringLiteral("agency"));
}

void Event::setAgency(const QString &value)
{
    setStoredValue(QStringLiteral("agency"), variantOfText(value));
}

QString Event::address() const
{
    return stringForKey(QStringLiteral("address"));
}

void Event::setAddress(const QString &value)
{
    setStoredValue(QStringLiteral("address"), variantOfText(value));
}

QString Event::cause() const
{
    return stringForKey(QStringLiteral("cause"));
}

void Event::setCause(const QString &value)
{
    setStoredValue(QStringLiteral("cause"), variantOfText(value));
}

ManagedObject *Event::coordinate() const
{
    return storedObjectForKey(coordinateKey());
}

Result<void> Event::setNilValueForKey(const QString &key)
{
    if (key == typeKey()) {
        setType(0);
        return success();
    }
    return Error{QStringLiteral("The key “%1” of an event takes no nil value.").arg(key)};
}

bool Event::setValueThroughAccessor(const QString &key, const QVariant &value)
{
    const bool nil = !value.isValid() || value.isNull();
    if (key == typeKey()) {
        // Starting from nil lets a nil value pass the check below and select type 0. Otherwise
        // toInt decides: the text "12" gives 12, while "abc" clears ok and is turned away.
        bool ok = nil;
        const int type = nil ? 0 : value.toInt(&ok);
        if (!ok)
            return false; // the plain road reports the bad value
        setType(type);
        return true;
    }
    const bool isText = key == dateKey() || key == placeKey() || key == countryKey();
    // Returning false means the value was not handled here. Nil is accepted for the three text
    // keys, but a number or a date object is not silently turned into text.
    if (!isText || (!nil && value.metaType() != QMetaType::fromType<QString>()))
        return false;
    // A null QString stands for nil from here on; variantOfText turns it back into an invalid
    // variant when the base step stores it.
    const QString text = nil ? QString() : value.toString();
    // The virtual setters are called, not the base steps, so a subclass's override also runs for
    // writes made by key.
    if (key == dateKey())
        setDate(text);
    else if (key == placeKey())
        setPlace(text);
    else
        setCountry(text);
    return true;
}

// --- base steps -------------------------------------------------------------------------------

// The stored value without the accessor: the base steps run inside the setters, and through the
// accessor each setter would run a second time around itself.
void Event::storeDirectly(const QString &key, const QVariant &value)
{
    if (const Result<void> set = setValueForKeyBypassingAccessor(key, value); !set)
        qWarning().noquote() << "Model:" << set.error();
}

void Event::storeDate(const QString &date)
{
    storeDate(date, variantOfDate(DateParser::dateFromString(date)));
}

void Event::storeDate(const QString &date, const QVariant &parsed)
{
    // The text is stored whether or not the parser could read it. Both values are written together
    // because dateAsDate trusts the cached one without looking at the text again.
    storeDirectly(dateKey(), variantOfText(date));
    storeDirectly(QStringLiteral("cached_dateAsDate"), parsed);
}

void Event::storePlace(const QString &place)
{
    storeTextDroppingCoordinate(placeKey(), place);
}

void Event::storeCountry(const QString &country)
{
    storeTextDroppingCoordinate(countryKey(), country);
}

void Event::storeTextDroppingCoordinate(const QString &key, const QString &text)
{
    // Only a user's edit (undo recorded) loses the coordinate; an import keeps it.
    ManagedObject *position = coordinate();
    // The comparison and deletion come before the store, since the old text is needed to see
    // whether anything changed. Setting the same text again keeps the coordinate.
    if (position && recordsUndo(context())) {
        const std::optional<QString> stored = optionalString(primitiveValueForKey(key));
        const std::optional<QString> given = text.isNull() ? std::nullopt : std::optional<QString>(text);
        if (stored != given) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)context()->deleteObject(position);
        }
    }
    // The text has to be in place before the lookup is scheduled, because the lookup searches by
    // the stored place and country. Setting both within half a second restarts the wait, so a
    // single search sees the final pair.
    storeDirectly(key, variantOfText(text));
    tryToFindCoordinateFromDatabaseAfterDelay();
}

// --- owner caches ----------------------------------------------------------------------------

void Event::setDateUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &date)
{
    if (!owner || !cache) {
        storeDate(date);
        return;
    }
    // Announcements are nested: the key opened first is closed last. Every write to the event and
    // to the cache falls between them, so observers are told of completion once both agree.
    owner->willChangeValueForKey(cache->date);
    owner->willChangeValueForKey(cache->dateAsDate);
    // Parsed once for the event and its owner's cache.
    const QVariant parsed = variantOfDate(DateParser::dateFromString(date));
    storeDate(date, parsed);
    logRefusal(owner->setValueForKey(cache->cachedDateAsDate, parsed));
    logRefusal(owner->setValueForKey(cache->cachedDate, variantOfText(date)));
    owner->didChangeValueForKey(cache->dateAsDate);
    owner->didChangeValueForKey(cache->date);
}

void Event::setPlaceUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &place)
{
    if (!owner || !cache) {
        storePlace(place);
        return;
    }
    owner->willChangeValueForKey(cache->place);
    owner->willChangeValueForKey(cache->location);
    storePlace(place);
    // The location must be built after the place is stored, as locationString reads the event's
    // stored values. With place " Bern " and country "Switzerland" the owner's cache receives
    // "Bern, Switzerland".
    logRefusal(owner->setValueForKey(cache->cachedLocation, variantOfOptional(locationString())));
    owner->didChangeValueForKey(cache->location);
    owner->didChangeValueForKey(cache->place);
}

void Event::setCountryUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &country,
                                    bool runBaseStep)
{
    // Both ways store the country, but the second skips the coordinate check and the delayed
    // lookup. Either has to run before locationString is read below.
    const auto store = [&] {
        if (runBaseStep)
            storeCountry(country);
        else
            setStoredValue(countryKey(), variantOfText(country));
    };
    if (!owner || !cache) {
        store();
        return;
    }
    // Only the location is announced: the country feeds no other derived key of the owner.
    owner->willChangeValueForKey(cache->location);
    store();
    logRefusal(owner->setValueForKey(cache->cachedLocation, variantOfOptional(locationString())));
    owner->didChangeValueForKey(cache->location);
}

void Event::clearOwnerCache(ManagedObject *owner, const OwnerCache &cache)
{
    if (!owner)
        return;
    const QStringList derived{cache.date, cache.dateAsDate, cache.place, cache.location};
    for (const QString &key : derived)
        owner->willChangeValueForKey(key);
    // An invalid variant stores nil, the state that copiesNothingInto later recognises as an empty
    // cache.
    for (const QString *key : {&cache.cachedLocation, &cache.cachedDate, &cache.cachedDateAsDate})
        logRefusal(owner->setValueForKey(*key, QVariant()));
    // Walks the list backwards so that the announcements close in the reverse of the order in
    // which they were opened.
    for (auto it = derived.crbegin(); it != derived.crend(); ++it)
        owner->didChangeValueForKey(*it);
}

bool Event::copiesNothingInto(const ManagedObject *owner, const OwnerCache &cache) const
{
    // Only the nil value counts: an empty text is stored over it.
    for (const QString *key : {&dateKey(), &placeKey(), &countryKey()}) {
        if (primitiveValueInPlace(*key).isValid())
            return false;
    }
    // Without an owner the answer is false, so the caller does not take the shortcut.
    if (primitiveValueInPlace(QStringLiteral("cached_dateAsDate")).isValid() || !owner)
        return false;
    for (const QString *key : {&cache.cachedDate, &cache.cachedDateAsDate, &cache.cachedLocation}) {
        if (owner->primitiveValueInPlace(*key).isValid())
            return false;
    }
    return true;
}

// --- the kind ---------------------------------------------------------------------------------

QString Event::eventKey() const
{
    const KeyTable *keys = keyTable();
    // A base event has no table and a type may have no row; both give a null key, which the title
    // and icon lookups turn into an empty title and a null image.
    return keys ? keys->value(type()) : QString();
}

QString Event::localizedEventTypeString() const
{
    return localizedStringForEventKey(eventKey());
}

QImage Event::icon() const
{
    return iconForEventKey(eventKey());
}

QImage Event::hasCoordinateIcon() const
{
    return coordinate() ? Images::imageNamed(QStringLiteral("SmallHasCoordinateIcon.png")) : QImage();
}

std::optional<QString> Event::locationString() const
{
    const std::optional<QString> place = optionalString(primitiveValueInPlace(placeKey()));
    const std::optional<QString> country = optionalString(primitiveValueInPlace(countryKey()));
    if (place && country)
        return place->trimmed() + QStringLiteral(", ") + country->trimmed();
    if (place)
        return place->trimmed();
    if (country)
        return country->trimmed();
    return std::nullopt;
}

// --- coordinates ------------------------------------------------------------------------------

ManagedObject *Event::createCoordinate()
{
    if (!context() || isDeleted())
        return nullptr;
    // An empty set of values produces a coordinate with no position fields written, linked to this
    // event and ready to be filled in.
    setCoordinateValues(this, {});
    return coordinate();
}

int Event::propagateCoordinateToOtherEventsWithSamePlaceName()
{
    const ManagedObject *own = coordinate();
    // -1 says there was nothing to propagate, whereas 0 below means the predicate or the fetch
    // failed.
    if (!own || place().isEmpty())
        return -1;
    // The values are copied out first because the fetch can include this event. When the loop
    // reaches it, its own coordinate is deleted and replaced, and the remaining events still need
    // the position.
    const QVariantHash values = coordinateValues(own);
    const Result<Predicate> predicate = Predicate::parse(QStringLiteral("place == %@ AND country == %@"),
                                                         {variantOfText(place()), variantOfText(country())});
    if (!predicate)
        return 0;
    const Result<QList<ManagedObject *>> events =
        context()->executeFetchRequest(FetchRequest(QStringLiteral("Event"), *predicate));
    if (!events)
        return 0;
    for (ManagedObject *event : *events)
        setCoordinateValues(event, values);
    return int(events->size());
}

void Event::tryToFindCoordinateFromDatabaseAfterDelay()
{
    // Without a pending lookup and without undo there is nothing to stop or start: the setting need
    // not be read (an import stores every place through here).
    if (!m_lazyUpdateTimerForCoordinate && !recordsUndo(context()))
        return;
    if (!UserDefaults::standard().boolean(propagateCoordinatesKey()))
        return;
    // Dropping the old timer restarts the full wait, so a burst of edits leads to one search after
    // the last of them.
    deinitLazyCoordinateUpdating();
    // Checked again because the early return above lets a pending lookup through: without undo
    // that lookup is cancelled and no new one is started.
    if (!recordsUndo(context()))
        return;
    m_lazyUpdateTimerForCoordinate = std::make_unique<QTimer>();
    m_lazyUpdateTimerForCoordinate->setSingleShot(true);
    m_lazyUpdateTimerForCoordinate->setInterval(500);
    // The event owns the timer and the timer is also the connection's context, so destroying the
    // event ends the connection and the callback cannot run with a dangling this.
    QObject::connect(m_lazyUpdateTimerForCoordinate.get(), &QTimer::timeout,
                     m_lazyUpdateTimerForCoordinate.get(), [this] {
                         // The event may have been deleted from its context during the wait while
                         // the object itself still exists.
                         if (!isDeleted())
                             findCoordinateFromDatabase();
                     });
    m_lazyUpdateTimerForCoordinate->start();
}

void Event::findCoordinateFromDatabase()
{
    if (place().isEmpty() || !context())
        return;
    const Result<Predicate> predicate =
        Predicate::parse(QStringLiteral("place == %@ AND country == %@ AND coordinate != NULL"),
                         {variantOfText(place()), variantOfText(country())});
    if (!predicate)
        return;
    FetchRequest request(QStringLiteral("Event"), *predicate);
    // Any one match will do, as its position is copied whole.
    request.setFetchLimit(1);
    const Result<QList<ManagedObject *>> found = context()->executeFetchRequest(request);
    if (!found || found->isEmpty())
        return;
    const ManagedObject *source = found->first()->objectForKey(coordinateKey());
    if (!source)
        return;
    // The values are read out before the call replaces anything, so this works even if the fetch
    // answered this very event.
    setCoordinateValues(this, coordinateValues(source));
}

bool Event::isCoordinateLookupPending() const
{
    // A timer that has fired stays in the member until the next reset, so its existence alone does
    // not mean that a lookup is waiting.
    return m_lazyUpdateTimerForCoordinate && m_lazyUpdateTimerForCoordinate->isActive();
}

void Event::deinitLazyCoordinateUpdating()
{
    if (m_lazyUpdateTimerForCoordinate)
        m_lazyUpdateTimerForCoordinate->stop();
    m_lazyUpdateTimerForCoordinate.reset();
}

// --- hooks ------------------------------------------------------------------------------------

std::optional<QString> Event::dateStringForSearching() const
{
    return optionalString(primitiveValueForKey(dateKey()));
}

bool Event::isEmpty() const
{
    // Here an empty text counts as no value, unlike in copiesNothingInto, which looks for nil. The
    // type and the coordinate are not considered; the base class has the last word once all three
    // texts are empty.
    for (const QString *key : {&dateKey(), &placeKey(), &countryKey()}) {
        if (!primitiveValueForKey(*key).toString().isEmpty())
            return false;
    }
    return SourceContainer::isEmpty();
}

void Event::awakeFromFetch()
{
    // A lookup scheduled before the fetch is dropped, since destroying the timer also stops it.
    m_lazyUpdateTimerForCoordinate.reset();
    SourceContainer::awakeFromFetch();
}

std::optional<QVariant> Event::derivedValueForKey(const QString &key) const
{
    using Getter = QVariant (*)(const Event &);
    // Lambdas without captures convert to plain function pointers, so one table serves all events.
    // An unlisted key yields a null pointer and falls through to the base class; a new derived key
    // needs a row here to be readable by name.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("eventKey"), [](const Event &e) { return variantOfText(e.eventKey()); }},
        {QStringLiteral("localizedEventTypeString"),
         [](const Event &e) { return QVariant(e.localizedEventTypeString()); }},
        {QStringLiteral("icon"), [](const Event &e) { return variantOfImage(e.icon()); }},
        {QStringLiteral("hasCoordinateIcon"),
         [](const Event &e) { return variantOfImage(e.hasCoordinateIcon()); }},
        {QStringLiteral("dateAsDate"), [](const Event &e) { return variantOfDate(e.dateAsDate()); }},
        {QStringLiteral("hasValidDate"), [](const Event &e) { return QVariant(e.hasValidDate()); }},
        {QStringLiteral("locationString"),
         [](const Event &e) { return variantOfOptional(e.locationString()); }},
    };
    if (const Getter getter = getters.value(key))
        return getter(*this);
    return SourceContainer::derivedValueForKey(key);
}
