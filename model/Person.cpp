#include "model/Person.h"

#include "drawing/GraphicsUtilities.h"
#include "model/AdditionalName.h"
#include "model/Ages.h"
#include "model/BookmarkBadge.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/Note.h"
#include "model/PersonEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/ImageEffects.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QtDebug>

#include <algorithm>
#include <initializer_list>

namespace {

const QString &namePrefixKey()
{
    static const QString key = QStringLiteral("namePrefix");
    return key;
}
const QString &firstNameKey()
{
    static const QString key = QStringLiteral("firstName");
    return key;
}
const QString &nameMiddleKey()
{
    static const QString key = QStringLiteral("nameMiddle");
    return key;
}
const QString &lastNameKey()
{
    static const QString key = QStringLiteral("lastName");
    return key;
}
const QString &nameSuffixKey()
{
    static const QString key = QStringLiteral("nameSuffix");
    return key;
}
const QString &cachedFullNameKey()
{
    static const QString key = QStringLiteral("cached_fullName");
    return key;
}

bool isNamePartKey(const QString &key)
{
    // Every change of a person asks; the first letter turns away most keys without a comparison.
    const char16_t first = key.isEmpty() ? 0 : key.front().unicode();
    if (first != u'l' && first != u'f' && first != u'n')
        return false;
    return key == lastNameKey() || key == firstNameKey() || key == nameMiddleKey() ||
           key == namePrefixKey() || key == nameSuffixKey();
}

struct NameParts {
    QString prefix, first, middle, last, suffix;
};

// Stored name parts are read as values of the store; other objects through key-value access.
NameParts namePartsOf(const KeyValueCoding *object)
{
    NameParts parts;
    if (!object)
        return parts;
    if (const ManagedObject *managed = object->asManagedObject()) {
        parts.prefix = managed->primitiveValueForKey(namePrefixKey()).toString();
        parts.first = managed->primitiveValueForKey(firstNameKey()).toString();
        parts.middle = managed->primitiveValueForKey(nameMiddleKey()).toString();
        parts.last = managed->primitiveValueForKey(lastNameKey()).toString();
        parts.suffix = managed->primitiveValueForKey(nameSuffixKey()).toString();
        return parts;
    }
    parts.prefix = object->valueForKey(namePrefixKey()).toString();
    parts.first = object->valueForKey(firstNameKey()).toString();
    parts.middle = object->valueForKey(nameMiddleKey()).toString();
    parts.last = object->valueForKey(lastNameKey()).toString();
    parts.suffix = object->valueForKey(nameSuffixKey()).toString();
    return parts;
}

// Appends each present part, a single blank before each but the first of the name.
void join(QString &name, std::initializer_list<const QString *> parts)
{
    for (const QString *part : parts) {
        if (part->isEmpty())
            continue;
        if (!name.isEmpty())
            name += u' ';
        name += *part;
    }
}

QString composeName(const NameParts &p, qint64 format)
{
    QString name;
    switch (format) {
    case 0:
        join(name, {&p.prefix, &p.first, &p.middle, &p.last, &p.suffix});
        break;
    case 1:
        join(name, {&p.prefix, &p.last, &p.suffix, &p.first, &p.middle});
        break;
    case 2:
        join(name, {&p.prefix, &p.last, &p.suffix});
        name += u',';
        join(name, {&p.first, &p.middle});
        break;
    case 3:
        join(name, {&p.first, &p.middle, &p.last, &p.suffix});
        if (!p.prefix.isEmpty()) {
            if (!name.isEmpty())
                name += QStringLiteral(", ");
            name += p.prefix;
        }
        break;
    case 4:
        join(name, {&p.last, &p.suffix});
        name += u',';
        join(name, {&p.first, &p.middle});
        if (!p.prefix.isEmpty())
            name += QStringLiteral(", ") + p.prefix;
        break;
    default:
        break;
    }
    return name;
}

} // namespace

// --- stored keys ------------------------------------------------------------------------------

QString Person::namePrefix() const
{
    return stringForKey(namePrefixKey());
}

void Person::setNamePrefix(const QString &value)
{
    setStoredValue(namePrefixKey(), value);
}

QString Person::firstName() const
{
    return stringForKey(firstNameKey());
}

void Person::setFirstName(const QString &value)
{
    setStoredValue(firstNameKey(), value);
}

QString Person::nameMiddle() const
{
    return stringForKey(nameMiddleKey());
}

void Person::setNameMiddle(const QString &value)
{
    setStoredValue(nameMiddleKey(), value);
}

QString Person::lastName() const
{
    return stringForKey(lastNameKey());
}

void Person::setLastName(const QString &value)
{
    setStoredValue(lastNameKey(), value);
}

QString Person::nameSuffix() const
{
    return stringForKey(nameSuffixKey());
}

void Person::setNameSuffix(const QString &value)
{
    setStoredValue(nameSuffixKey(), value);
}

bool Person::isFemale() const
{
    return boolForKey(QStringLiteral("isFemale"));
}

void Person::setIsFemale(bool female)
{
    setStoredValue(QStringLiteral("isFemale"), female);
}

std::optional<qint64> Person::kekule() const
{
    const QVariant value = valueForKey(QStringLiteral("kekule"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

void Person::setKekule(std::optional<qint64> number)
{
    setStoredValue(QStringLiteral("kekule"), number ? QVariant(*number) : QVariant());
}

QString Person::familySearchID() const
{
    return stringForKey(QStringLiteral("familySearchID"));
}

void Person::setFamilySearchID(const QString &value)
{
    setStoredValue(QStringLiteral("familySearchID"), value);
}

std::optional<QString> Person::cached_fullName() const
{
    return optionalString(primitiveValueForKey(cachedFullNameKey()));
}

QList<ManagedObject *> Person::events() const
{
    return objectsForKey(QStringLiteral("events"));
}

QList<ManagedObject *> Person::facts() const
{
    return objectsForKey(QStringLiteral("facts"));
}

QList<AdditionalName *> Person::additionalNames() const
{
    return objectsOfClass<AdditionalName>(QStringLiteral("additionalNames"));
}

QList<ChildRelation *> Person::childRelations() const
{
    return objectsOfClass<ChildRelation>(QStringLiteral("childRelations"));
}

QList<Family *> Person::familiesAsMan() const
{
    return objectsOfClass<Family>(QStringLiteral("familiesAsMan"));
}

QList<Family *> Person::familiesAsWoman() const
{
    return objectsOfClass<Family>(QStringLiteral("familiesAsWoman"));
}

// --- names ------------------------------------------------------------------------------------

namespace {

QString composedOrUnnamed(const NameParts &parts, qint64 format)
{
    QString name = composeName(parts, format);
    if (name.isEmpty())
        return localizedString(QStringLiteral("_UnnamedPersonName"));
    return name;
}

QVariant storedText(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

} // namespace

qint64 Person::nameFormat()
{
    return UserDefaults::standard().integer(QStringLiteral("nameFormat"));
}

QString Person::composeNameFromPersonOrAdditionalName(const KeyValueCoding *object)
{
    return composedOrUnnamed(namePartsOf(object), nameFormat());
}

void Person::setNamePartsComposedWith(const QString &prefix, const QString &first, const QString &middle,
                                      const QString &last, const QString &suffix, qint64 format)
{
    // The person's own name attributes: the primitive setter refuses only unknown keys.
    (void)setPrimitiveValueForKey(namePrefixKey(), storedText(prefix));
    (void)setPrimitiveValueForKey(firstNameKey(), storedText(first));
    (void)setPrimitiveValueForKey(nameMiddleKey(), storedText(middle));
    (void)setPrimitiveValueForKey(lastNameKey(), storedText(last));
    (void)setPrimitiveValueForKey(nameSuffixKey(), storedText(suffix));
    // The order of an observed change of firstName, without reading the parts back.
    willChangeValueForKey(firstNameKey());
    setStoredValue(cachedFullNameKey(), composedOrUnnamed({prefix, first, middle, last, suffix}, format));
    SourceContainer::didChangeValueForKey(firstNameKey());
}

void Person::updateCachedFullName()
{
    setStoredValue(cachedFullNameKey(), composeNameFromPersonOrAdditionalName(this));
}

void Person::didChangeValueForKey(const QString &key)
{
    if (isNamePartKey(key))
        updateCachedFullName();
    SourceContainer::didChangeValueForKey(key);
}

QString Person::fullName() const
{
    if (std::optional<QString> cached = cached_fullName())
        return *std::move(cached);
    return localizedString(QStringLiteral("_UnnamedPersonName"));
}

QString Person::fullNameWithBirthDateIfAvailable() const
{
    QString name = fullName();
    if (const std::optional<QString> date = birthDate())
        name += formatString(QStringLiteral(" (%@)"), *date);
    return name;
}

QString Person::fullNameWithKekule() const
{
    const std::optional<qint64> number = kekule();
    if (!number)
        return fullName();
    return formatString(QStringLiteral("%@ (%@: %qu)"), fullName(),
                        localizedString(QStringLiteral("_Person_Kekule")), quint64(*number));
}

QString Person::fullNameWithGenderIcon() const
{
    QString html;
    const QImage icon = genderIcon();
    if (!icon.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        html = QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
               QStringLiteral("\"/>");
    }
    html += u' ' + fullName().toHtmlEscaped();
    return html;
}

// --- families ---------------------------------------------------------------------------------

QList<Family *> Person::familiesWithPersonAsParent() const
{
    return familiesAsMan() + familiesAsWoman();
}

QList<Family *> Person::familiesWithPersonAsChild() const
{
    QList<Family *> families;
    const QList<ChildRelation *> relations = childRelations();
    for (const ChildRelation *relation : relations) {
        if (Family *family = relation->family())
            families.append(family);
    }
    return families;
}

QList<Family *> Person::familiesWithPerson() const
{
    return familiesWithPersonAsParent() + familiesWithPersonAsChild();
}

int Person::familiesWithPersonCount() const
{
    return int(familiesWithPerson().size());
}

Family *Person::representativeFamily() const
{
    const QList<Family *> asParent = familiesWithPersonAsParent();
    if (!asParent.isEmpty())
        return asParent.first();
    const QList<Family *> asChild = familiesWithPersonAsChild();
    return asChild.isEmpty() ? nullptr : asChild.first();
}

QList<ManagedObject *> Person::allFamilyEvents() const
{
    QList<ManagedObject *> events;
    const QList<Family *> families = familiesWithPersonAsParent();
    for (const Family *family : families)
        events += family->events();
    return events;
}

Person *Person::representativeParent(bool woman) const
{
    const QList<ChildRelation *> relations = childRelations();
    for (const ChildRelation *relation : relations) {
        if (relation->relationType() != ChildRelation::Biological)
            continue;
        const Family *family = relation->family();
        if (!family)
            continue;
        if (Person *parent = woman ? family->woman() : family->man())
            return parent;
    }
    return nullptr;
}

Person *Person::representativeFather() const
{
    return representativeParent(false);
}

Person *Person::representativeMother() const
{
    return representativeParent(true);
}

bool Person::hasFather() const
{
    const QList<Family *> families = familiesWithPersonAsChild();
    return std::any_of(families.begin(), families.end(), [](const Family *family) { return family->man(); });
}

bool Person::hasMother() const
{
    const QList<Family *> families = familiesWithPersonAsChild();
    return std::any_of(families.begin(), families.end(),
                       [](const Family *family) { return family->woman(); });
}

// --- events, facts and additional names -------------------------------------------------------

ManagedObject *Person::createNewPersonEvent()
{
    return insertOwnedObject(QStringLiteral("PersonEvent"), QStringLiteral("person"));
}

void Person::removePersonEvent(ManagedObject *event)
{
    if (!event || event->context() != context() || event->isDeleted() ||
        !isObjectOfEntity(event, QStringLiteral("PersonEvent")))
        return;
    // Through the event's own setter, so a birth or death hands the cached values on.
    if (auto *personEvent = dynamic_cast<PersonEvent *>(event))
        personEvent->setType(0);
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)context()->deleteObject(event);
}

ManagedObject *Person::createNewPersonFact()
{
    return insertOwnedObject(QStringLiteral("PersonFact"), QStringLiteral("person"));
}

void Person::removePersonFact(ManagedObject *fact)
{
    if (!fact || fact->context() != context() || fact->isDeleted() ||
        !isObjectOfEntity(fact, QStringLiteral("PersonFact")))
        return;
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)context()->deleteObject(fact);
}

AdditionalName *Person::addAdditionName()
{
    return dynamic_cast<AdditionalName *>(
        insertOwnedObject(QStringLiteral("AdditionalName"), QStringLiteral("person")));
}

void Person::removeAdditionalName(AdditionalName *name)
{
    if (!name || name->context() != context() || name->isDeleted())
        return;
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)context()->deleteObject(name);
}

// --- places and pictures ----------------------------------------------------------------------

int Person::hasEventsWithoutCoordinate() const
{
    return coordinateStateOfEvents(events());
}

QImage Person::hasCoordinatesImage() const
{
    return coordinatesImageForState(hasEventsWithoutCoordinate());
}

QImage Person::noPicturePresentPicture()
{
    return Images::imageNamed(QStringLiteral("NoPictureIcon.png"));
}

QImage Person::defaultPictureWithSize(const QSizeF &size) const
{
    const QImage best = bestImageWithSize(size);
    if (!best.isNull())
        return best;
    const QImage placeholder = noPicturePresentPicture();
    const QSizeF fitted = GraphicsUtilities::proportionallyScaleSize(QSizeF(placeholder.size()), size);
    return Images::scaledImageWithSize(placeholder, fitted.toSize());
}

QImage Person::defaultSmallPersonPicture() const
{
    return defaultPictureWithSize(QSizeF(64, 64));
}

// --- birth and death --------------------------------------------------------------------------

std::optional<QString> Person::birthDate() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_birthDate")));
}

QDateTime Person::birthDateAsDate() const
{
    return primitiveValueForKey(QStringLiteral("cached_birthDateAsDate")).toDateTime();
}

std::optional<QString> Person::birthLocation() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_birthLocation")));
}

std::optional<QString> Person::deathDate() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_deathDate")));
}

QDateTime Person::deathDateAsDate() const
{
    return primitiveValueForKey(QStringLiteral("cached_deathDateAsDate")).toDateTime();
}

std::optional<QString> Person::deathLocation() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_deathLocation")));
}

QDateTime Person::projectedDeathDateAsDate(bool *projected) const
{
    const QDateTime death = deathDateAsDate();
    if (death.isValid()) {
        if (projected)
            *projected = false;
        return death;
    }
    const QDateTime birth = birthDateAsDate();
    if (!birth.isValid())
        return {};
    if (projected)
        *projected = true;
    return birth.addYears(int(UserDefaults::standard().integer(QStringLiteral("maxPersonAge"))));
}

PersonEvent *Person::firstEventOfType(int type) const
{
    const QList<ManagedObject *> members = events();
    for (ManagedObject *member : members) {
        auto *event = dynamic_cast<PersonEvent *>(member);
        if (event && !event->isDeleted() &&
            event->primitiveValueForKey(QStringLiteral("type")).toLongLong() == type)
            return event;
    }
    return nullptr;
}

QList<PersonEvent *> Person::eventsOfType(int type) const
{
    QList<PersonEvent *> result;
    const QList<ManagedObject *> members = events();
    for (ManagedObject *member : members) {
        auto *event = dynamic_cast<PersonEvent *>(member);
        if (event && !event->isDeleted() && event->type() == type)
            result.append(event);
    }
    return result;
}

std::optional<QString> Person::birthPlace() const
{
    const PersonEvent *event = firstEventOfType(PersonEvent::eventTypeForKey(PersonEvent::birthKey()));
    return event ? optionalString(event->primitiveValueForKey(QStringLiteral("place"))) : std::nullopt;
}

std::optional<QString> Person::deathPlace() const
{
    const PersonEvent *event = firstEventOfType(PersonEvent::eventTypeForKey(PersonEvent::deathKey()));
    return event ? optionalString(event->primitiveValueForKey(QStringLiteral("place"))) : std::nullopt;
}

void Person::setBirthDate(const QString &date)
{
    setEventValue(PersonEvent::birthType, date, &PersonEvent::setDate);
}

void Person::setBirthPlace(const QString &place)
{
    setEventValue(PersonEvent::birthType, place, &PersonEvent::setPlace);
}

void Person::setDeathDate(const QString &date)
{
    setEventValue(PersonEvent::deathType, date, &PersonEvent::setDate);
}

void Person::setDeathPlace(const QString &place)
{
    setEventValue(PersonEvent::deathType, place, &PersonEvent::setPlace);
}

Result<void> Person::setValueForUndefinedKey(const QString &key, const QVariant &value)
{
    static const std::pair<QString, void (Person::*)(const QString &)> setters[] = {
        {QStringLiteral("birthDate"), &Person::setBirthDate},
        {QStringLiteral("birthPlace"), &Person::setBirthPlace},
        {QStringLiteral("deathDate"), &Person::setDeathDate},
        {QStringLiteral("deathPlace"), &Person::setDeathPlace},
    };
    for (const auto &[name, setter] : setters) {
        if (key == name) {
            (this->*setter)(value.toString());
            return success();
        }
    }
    return SourceContainer::setValueForUndefinedKey(key, value);
}

void Person::setEventValue(int type, const QString &value, void (PersonEvent::*setter)(const QString &))
{
    PersonEvent *event = firstEventOfType(type);
    if (!event) {
        if (value.isEmpty())
            return;
        event = dynamic_cast<PersonEvent *>(createNewPersonEvent());
        if (!event)
            return;
        event->setType(type);
        (event->*setter)(value);
        return;
    }
    if (!event->isEmpty() || !value.isEmpty()) {
        (event->*setter)(value);
        return;
    }
    removePersonEvent(event);
}

FamilyEvent *Person::findFirstFamilyEventOfType(int type) const
{
    FamilyEvent *held = nullptr;
    QDateTime heldDate;
    const QList<Family *> families = familiesWithPersonAsParent();
    for (const Family *family : families) {
        const QList<ManagedObject *> members = family->events();
        for (ManagedObject *member : members) {
            auto *event = dynamic_cast<FamilyEvent *>(member);
            if (!event || event->type() != type)
                continue;
            const QDateTime date = event->dateAsDate();
            if (!held || !heldDate.isValid() || (date.isValid() && date < heldDate)) {
                held = event;
                heldDate = date;
            }
        }
    }
    return held;
}

namespace {

const QString &maxPersonAgeKey()
{
    static const QString key = QStringLiteral("maxPersonAge");
    return key;
}

// Years of 365 days, no calendar arithmetic; negative when the end lies before the start.
double yearsBetween(const QDateTime &start, const QDateTime &end)
{
    return Person::yearsBetweenInstants(0, start.msecsTo(end));
}

} // namespace

double Person::getPersonsAge(bool *capped) const
{
    if (capped)
        *capped = false;
    const QDateTime birth = birthDateAsDate();
    if (!birth.isValid())
        return 0.0;
    const QDateTime death = deathDateAsDate();
    const bool living = !death.isValid();
    // Now as a UTC instant: the same span, without a local-time conversion of today per call
    // (the web site asks for every relative on every page).
    const double years = yearsBetween(birth, living ? QDateTime::currentDateTimeUtc() : death);
    const double maximum = UserDefaults::standard().number(maxPersonAgeKey());
    if (maximum > 0 && living && years > maximum) {
        if (capped)
            *capped = true;
        return maximum;
    }
    return years;
}

double Person::getPersonAgeIfBirthAndDeathEventPresent() const
{
    bool capped = false;
    const double age = getPersonsAge(&capped);
    return capped ? 0.0 : age;
}

bool Person::isLiving() const
{
    if (deathDateAsDate().isValid())
        return false;
    bool capped = false;
    // Only whether the age was capped counts here.
    (void)getPersonsAge(&capped);
    return !capped;
}

double Person::ageAtDate(const QDateTime &date) const
{
    const QDateTime birth = birthDateAsDate();
    if (!birth.isValid() || !date.isValid())
        return 0.0;
    return yearsBetween(birth, date);
}

double Person::yearsBetweenInstants(qint64 birthMSecs, qint64 dateMSecs)
{
    return double(dateMSecs - birthMSecs) / 1000.0 / 60.0 / 60.0 / 24.0 / 365.0;
}

double Person::ageAtEvent(const Event *event) const
{
    return event ? ageAtDate(event->dateAsDate()) : 0.0;
}

// --- gender icons -----------------------------------------------------------------------------

namespace {

struct GenderIconCacheEntry {
    QImage icon;
    qint64 style = 0;
    QColor color;
};

GenderIconCacheEntry &genderIconCache(bool female)
{
    static GenderIconCacheEntry man;
    static GenderIconCacheEntry woman;
    return female ? woman : man;
}

} // namespace

QImage Person::genderIcon() const
{
    return genderIconForGender(isFemale());
}

QColor Person::genderColor() const
{
    return isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor();
}

QImage Person::genderIconForGender(bool female)
{
    const qint64 style = UserDefaults::standard().integer(QStringLiteral("genderSymbols"));
    const QColor color = female ? ColorAdditions::womanColor() : ColorAdditions::manColor();
    GenderIconCacheEntry &entry = genderIconCache(female);
    if (!entry.icon.isNull() && entry.style == style && entry.color == color)
        return entry.icon;
    entry.style = style;
    entry.color = color;
    QImage icon;
    switch (style) {
    case 0:
        icon = Images::dotInImage(QStringLiteral("EmptyBlob.png"), color);
        break;
    case 1:
        icon = Images::tintedWithShadow(
            female ? QStringLiteral("WomanSymbol.png") : QStringLiteral("ManSymbol.png"), color);
        break;
    default:
        // Forget the old icon too, or the next call would find it under the new style.
        entry.icon = QImage();
        return {};
    }
    entry.icon = icon;
    return icon;
}

// --- birthday sorting and the person list -----------------------------------------------------

double Person::birthdaySorting() const
{
    const QDateTime birth = birthDateAsDate();
    if (!birth.isValid())
        return 0.0;
    const QDate day = birth.toLocalTime().date();
    return double(day.month()) + double(day.day()) / 31.0 + double(day.year()) / 100000.0;
}

std::optional<QString> Person::personListPaneAgeString() const
{
    const double age = getPersonAgeIfBirthAndDeathEventPresent();
    if (age <= 0.0)
        return std::nullopt;
    QString html;
    if (!isLiving()) {
        const QImage icon =
            Images::scaledImageWithSize(Event::iconForEventKey(PersonEvent::deathKey()), QSize(16, 16));
        if (!icon.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
            html = QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
                   QStringLiteral("\" align=\"middle\"/>");
        }
    }
    const QDateTime death = deathDateAsDate();
    const QDateTime end = death.isValid() ? death : QDateTime::currentDateTime();
    html += Ages::oneDecimal(
        Ages::calendarYears(birthDateAsDate().toLocalTime().date(), end.toLocalTime().date()));
    return html;
}

// --- entity hooks -----------------------------------------------------------------------------

QString Person::objectDescription() const
{
    return formatString(localizedString(QStringLiteral("_ObjectDescription_Person")), fullName());
}

QImage Person::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Person.png"));
}

std::shared_ptr<FunctionPaneDescription> Person::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditPersonPane"), context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("personObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

QString Person::stringForSearching() const
{
    QString text = fullName();
    const QList<AdditionalName *> names = additionalNames();
    for (const AdditionalName *name : names)
        text += u' ' + name->fullAdditionalName();
    return text;
}

std::optional<QString> Person::dateStringForSearching() const
{
    return birthDate();
}

QImage Person::labelImage() const
{
    const QImage image = SourceContainer::labelImage();
    return isBookmarked() ? addBookmarkedImageToLabelImage(image) : image;
}

bool Person::isEmpty() const
{
    for (const QString *key :
         {&namePrefixKey(), &firstNameKey(), &nameMiddleKey(), &lastNameKey(), &nameSuffixKey()}) {
        if (!primitiveValueInPlace(*key).toString().isEmpty())
            return false;
    }
    if (!events().isEmpty() || !facts().isEmpty())
        return false;
    if (primitiveValueForKey(QStringLiteral("isBookmarked")).toBool())
        return false;
    return SourceContainer::isEmpty();
}

QList<Note *> Person::allNotesWithNotesFromSubObjects() const
{
    QList<Note *> notes = this->notes();
    for (const QList<ManagedObject *> &members : {events(), facts()}) {
        for (const ManagedObject *member : members) {
            if (const auto *container = dynamic_cast<const NoteContainer *>(member))
                notes += container->allNotesWithNotesFromSubObjects();
        }
    }
    return notes;
}

QSet<ManagedObject *> Person::allSourcesForObjectAndSubObjects() const
{
    QSet<ManagedObject *> sources = SourceContainer::allSourcesForObjectAndSubObjects();
    for (const QList<ManagedObject *> &members : {events(), facts()}) {
        for (const ManagedObject *member : members) {
            if (const auto *container = dynamic_cast<const SourceContainer *>(member))
                sources.unite(container->allSourcesForObjectAndSubObjects());
        }
    }
    return sources;
}

int Person::compare(const Person *other) const
{
    const auto self = reinterpret_cast<quintptr>(this);
    const auto that = reinterpret_cast<quintptr>(other);
    return self < that ? -1 : (self == that ? 0 : 1);
}

bool Person::isConnectedToFamilySearchPerson() const
{
    return !familySearchID().isEmpty();
}

std::optional<QVariant> Person::derivedValueForKey(const QString &key) const
{
    using Getter = QVariant (*)(const Person &);
    static const QHash<QString, Getter> getters{
        {QStringLiteral("fullName"), [](const Person &p) { return QVariant(p.fullName()); }},
        {QStringLiteral("fullNameWithBirthDateIfAvailable"),
         [](const Person &p) { return QVariant(p.fullNameWithBirthDateIfAvailable()); }},
        {QStringLiteral("fullNameWithKekule"),
         [](const Person &p) { return QVariant(p.fullNameWithKekule()); }},
        {QStringLiteral("fullNameWithGenderIcon"),
         [](const Person &p) { return QVariant(p.fullNameWithGenderIcon()); }},
        {QStringLiteral("genderIcon"), [](const Person &p) { return variantOfImage(p.genderIcon()); }},
        {QStringLiteral("familiesWithPersonAsParent"),
         [](const Person &p) { return QVariant(variantListOfObjects(p.familiesWithPersonAsParent())); }},
        {QStringLiteral("familiesWithPersonAsChild"),
         [](const Person &p) { return QVariant(variantListOfObjects(p.familiesWithPersonAsChild())); }},
        {QStringLiteral("familiesWithPerson"),
         [](const Person &p) { return QVariant(variantListOfObjects(p.familiesWithPerson())); }},
        {QStringLiteral("familiesWithPersonCount"),
         [](const Person &p) { return QVariant(p.familiesWithPersonCount()); }},
        {QStringLiteral("representativeFamily"),
         [](const Person &p) { return KeyValueCoding::toVariant(p.representativeFamily()); }},
        {QStringLiteral("representativeFather"),
         [](const Person &p) { return KeyValueCoding::toVariant(p.representativeFather()); }},
        {QStringLiteral("representativeMother"),
         [](const Person &p) { return KeyValueCoding::toVariant(p.representativeMother()); }},
        {QStringLiteral("hasFather"), [](const Person &p) { return QVariant(p.hasFather()); }},
        {QStringLiteral("hasMother"), [](const Person &p) { return QVariant(p.hasMother()); }},
        {QStringLiteral("allFamilyEvents"),
         [](const Person &p) { return QVariant(variantListOfObjects(p.allFamilyEvents())); }},
        {QStringLiteral("hasEventsWithoutCoordinate"),
         [](const Person &p) { return QVariant(p.hasEventsWithoutCoordinate()); }},
        {QStringLiteral("hasCoordinatesImage"),
         [](const Person &p) { return variantOfImage(p.hasCoordinatesImage()); }},
        {QStringLiteral("birthDate"), [](const Person &p) { return variantOfOptional(p.birthDate()); }},
        {QStringLiteral("birthDateAsDate"),
         [](const Person &p) { return variantOfDate(p.birthDateAsDate()); }},
        {QStringLiteral("birthLocation"),
         [](const Person &p) { return variantOfOptional(p.birthLocation()); }},
        {QStringLiteral("deathDate"), [](const Person &p) { return variantOfOptional(p.deathDate()); }},
        {QStringLiteral("deathDateAsDate"),
         [](const Person &p) { return variantOfDate(p.deathDateAsDate()); }},
        {QStringLiteral("deathLocation"),
         [](const Person &p) { return variantOfOptional(p.deathLocation()); }},
        {QStringLiteral("birthPlace"), [](const Person &p) { return variantOfOptional(p.birthPlace()); }},
        {QStringLiteral("deathPlace"), [](const Person &p) { return variantOfOptional(p.deathPlace()); }},
        {QStringLiteral("isLiving"), [](const Person &p) { return QVariant(p.isLiving()); }},
        {QStringLiteral("getPersonAgeIfBirthAndDeathEventPresent"),
         [](const Person &p) { return QVariant(p.getPersonAgeIfBirthAndDeathEventPresent()); }},
        {QStringLiteral("genderColor"), [](const Person &p) { return QVariant(p.genderColor()); }},
        {QStringLiteral("birthdaySorting"), [](const Person &p) { return QVariant(p.birthdaySorting()); }},
        {QStringLiteral("personListPaneAgeString"),
         [](const Person &p) { return variantOfOptional(p.personListPaneAgeString()); }},
        {QStringLiteral("isConnectedToFamilySearchPerson"),
         [](const Person &p) { return QVariant(p.isConnectedToFamilySearchPerson()); }},
    };
    if (const Getter getter = getters.value(key))
        return getter(*this);
    return SourceContainer::derivedValueForKey(key);
}
