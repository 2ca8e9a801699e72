/*
 * Reads the stored couple, child relations and events by key and derives the family's names,
 * dates, navigation and search texts from them at each call. The marriage date and location are
 * the exception: they come from cached values which the marriage event writes through its setters.
 * For that reason an event is removed by changing its type first and deleting it second.
 * derivedValueForKey makes the computed members reachable by name, and what it does not know goes
 * on to SourceContainer.
 */
#include "model/Family.h"

#include "model/BookmarkBadge.h"
#include "model/ChildRelation.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QHash>
#include <QtDebug>

// --- stored keys ------------------------------------------------------------------------------

Person *Family::man() const
{
    // The cast gives nullptr for an object of another class as well as for none, so users of man()
    // and woman() test the pointer before following it.
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("man")));
}

void Family::setMan(Person *man)
{
    setStoredValue(QStringLiteral("man"), KeyValueCoding::toVariant(man));
}

Person *Family::woman() const
{
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("woman")));
}

void Family::setWoman(Person *woman)
{
    setStoredValue(QStringLiteral("woman"), KeyValueCoding::toVariant(woman));
}

QList<ChildRelation *> Family::childRelations() const
{
    return objectsOfClass<ChildRelation>(QStringLiteral("childRelations"));
}

QList<ManagedObject *> Family::events() const
{
    return objectsForKey(QStringLiteral("events"));
}

std::optional<QString> Family::cached_marriageDate() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_marriageDate")));
}

QDateTime Family::cached_marriageDateAsDate() const
{
    return primitiveValueForKey(QStringLiteral("cached_marriageDateAsDate")).toDateTime();
}

std::optional<QString> Family::cached_marriageLocation() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("cached_marriageLocation")));
}

// --- members ----------------------------------------------------------------------------------

QList<Person *> Family::allParentsInFamily() const
{
    QList<Person *> parents;
    if (Person *man = this->man())
        parents.append(man);
    if (Person *woman = this->woman())
        parents.append(woman);
    return parents;
}

QList<Person *> Family::allChildsInFamily() const
{
    QList<Person *> children;
    const QList<ChildRelation *> relations = childRelations();
    // A relation can exist without a child, so this list may be shorter than childRelations().
    for (const ChildRelation *relation : relations) {
        if (Person *child = relation->child())
            children.append(child);
    }
    return children;
}

QList<Person *> Family::allPersonsInFamily() const
{
    // The order is man, woman, then the children in relation order. Nothing removes duplicates: a
    // person linked twice is listed twice.
    return allParentsInFamily() + allChildsInFamily();
}

// Falls back from the man to the woman to the first child, and answers nullptr only for a family
// without any person.
Person *Family::representativePerson() const
{
    if (Person *man = this->man())
        return man;
    if (Person *woman = this->woman())
        return woman;
    const QList<Person *> children = allChildsInFamily();
    return children.isEmpty() ? nullptr : children.first();
}

// A nullptr has two meanings here: the person is no partner of this family, or is one whose
// partner is missing. In a family with a man alone, asking for the man's partner answers the empty
// woman's place.
Person *Family::partnerForPerson(const Person *person) const
{
    if (!person)
        return nullptr;
    Person *man = this->man();
    Person *woman = this->woman();
    if (person == man)
        return woman;
    if (person == woman)
        return man;
    return nullptr;
}

bool Family::isChildInFamily(const Person *person) const
{
    return childRelationForChild(person) != nullptr;
}

ChildRelation *Family::childRelationForChild(const Person *person) const
{
    // A relation without a child answers nullptr from child(), so a null person would match it in
    // the loop below. This test keeps isChildInFamily(nullptr) false.
    if (!person)
        return nullptr;
    const QList<ChildRelation *> relations = childRelations();
    for (ChildRelation *relation : relations) {
        if (relation->child() == person)
            return relation;
    }
    return nullptr;
}

ChildRelation *Family::addChildToFamily(Person *person)
{
    // The check comes before the insertion, so a refused person leaves no stray relation behind. A
    // null person passes on purpose of the condition and yields a relation whose child is set to
    // null.
    if (person && person->context() != context()) {
        qWarning("Model: a person of another document cannot become a child of the family");
        return nullptr;
    }
    auto *relation = dynamic_cast<ChildRelation *>(
        insertOwnedObject(QStringLiteral("ChildRelation"), QStringLiteral("family")));
    if (relation)
        relation->setChild(person);
    return relation;
}

// --- names ------------------------------------------------------------------------------------

std::optional<QString> Family::familyLastName() const
{
    // The man's last name wins. A partner with an empty last name is passed over, so the woman's
    // is used then, and no value at all means that neither partner has one.
    for (const Person *partner : {man(), woman()}) {
        if (partner && !partner->lastName().isEmpty())
            return partner->lastName();
    }
    return std::nullopt;
}

QString Family::familyName() const
{
    QString name;
    const Person *man = this->man();
    if (man)
        name = man->fullName();
    // The separator depends on the man being there, not on his name being filled in. With names A
    // and B this gives "A / B", with the woman alone "B", and with the man alone "A".
    if (const Person *woman = this->woman()) {
        if (man)
            name += QStringLiteral(" / ");
        name += woman->fullName();
    }
    return name;
}

QString Family::stringWithAllChildNames() const
{
    QString names;
    const QList<ChildRelation *> relations = childRelations();
    for (const ChildRelation *relation : relations) {
        if (!names.isEmpty())
            names += QStringLiteral("; ");
        if (const Person *child = relation->child())
            names += child->fullName();
    }
    return names;
}

// --- events and marriage ----------------------------------------------------------------------

ManagedObject *Family::createNewFamilyEvent()
{
    return insertOwnedObject(QStringLiteral("FamilyEvent"), QStringLiteral("family"));
}

// Skips null, an event of another context, one already deleted and an object of another entity.
// The type change has to come before the deletion, because the setter still needs the event's link
// to its family. With two marriages, moving the first from type 0 to 3 clears the cached values
// and lets the second fill them again; deleting it directly would leave the old date and location
// in the cache.
void Family::removeFamilyEvent(ManagedObject *event)
{
    if (!event || event->context() != context() || event->isDeleted() ||
        !isObjectOfEntity(event, QStringLiteral("FamilyEvent")))
        return;
    // Through the event's own setter, so a marriage hands the cached values on.
    if (auto *familyEvent = dynamic_cast<FamilyEvent *>(event))
        familyEvent->setType(3);
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)context()->deleteObject(event);
}

ManagedObject *Family::firstEventOfType(int type) const
{
    const QList<ManagedObject *> events = this->events();
    for (ManagedObject *event : events) {
        const QVariant stored = event->primitiveValueForKey(QStringLiteral("type"));
        // The validity test matters for type 0: an invalid variant also converts to 0, so an event
        // without a stored type would otherwise pass for a marriage.
        if (stored.isValid() && stored.toLongLong() == type)
            return event;
    }
    return nullptr;
}

std::optional<QString> Family::marriageDate() const
{
    return cached_marriageDate();
}

QDateTime Family::marriageDateAsDate() const
{
    return cached_marriageDateAsDate();
}

std::optional<QString> Family::marriageLocation() const
{
    return cached_marriageLocation();
}

// Unlike marriageDate and marriageLocation this does not use the cache. It asks the first marriage
// event for its "place", so it has no value when the family has no such event.
std::optional<QString> Family::marriagePlace() const
{
    const ManagedObject *marriage = firstEventOfType(marriageEventType);
    if (!marriage)
        return std::nullopt;
    return optionalString(marriage->valueForKey(QStringLiteral("place")));
}

QDateTime Family::eariestDateOfManAndWoman() const
{
    const Person *man = this->man();
    const Person *woman = this->woman();
    const QDateTime ofMan = man ? man->birthDateAsDate() : QDateTime();
    const QDateTime ofWoman = woman ? woman->birthDateAsDate() : QDateTime();
    // Both dates are compared only when both are valid. Births in 1850 and 1855 give 1850.
    if (ofMan.isValid() && ofWoman.isValid())
        return ofMan < ofWoman ? ofMan : ofWoman;
    // With one valid date that one is the answer. With none, ofWoman is invalid as well, so
    // callers must test the result with isValid().
    return ofMan.isValid() ? ofMan : ofWoman;
}

// The counterpart of eariestDateOfManAndWoman, built on projected death dates instead of births:
// 1920 and 1931 give 1931. A single valid date is taken as it is, and without one the result is
// invalid.
QDateTime Family::latestDateOfManAndWoman() const
{
    const Person *man = this->man();
    const Person *woman = this->woman();
    const QDateTime ofMan = man ? man->projectedDeathDateAsDate(nullptr) : QDateTime();
    const QDateTime ofWoman = woman ? woman->projectedDeathDateAsDate(nullptr) : QDateTime();
    if (ofMan.isValid() && ofWoman.isValid())
        return ofWoman > ofMan ? ofWoman : ofMan;
    return ofMan.isValid() ? ofMan : ofWoman;
}

// The result is a state and not a yes or no, in spite of the name. hasCoordinatesImage hands it on
// unchanged to choose the picture.
int Family::hasEventsWithoutCoordinate() const
{
    return coordinateStateOfEvents(events());
}

QImage Family::hasCoordinatesImage() const
{
    return coordinatesImageForState(hasEventsWithoutCoordinate());
}

int Family::compare(const Family *other) const
{
    // The addresses are compared as integers because C++ leaves the order of unrelated pointers
    // with < unspecified. The order holds while both objects live; it says nothing about names or
    // dates and may differ in the next run, so it must not be saved.
    const auto self = reinterpret_cast<quintptr>(this);
    const auto that = reinterpret_cast<quintptr>(other);
    return self < that ? -1 : (self == that ? 0 : 1);
}

// --- entity hooks -----------------------------------------------------------------------------

QString Family::objectDescription() const
{
    return formatString(localizedString(QStringLiteral("_ObjectDescription_Family")), familyName());
}

QImage Family::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Family.png"));
}

std::shared_ptr<FunctionPaneDescription> Family::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditFamilyPane"), context());
    // The attribute name is the agreement with the pane, which has to look the family up under
    // exactly this key.
    description->localFunctionPaneAttributes().insert(QStringLiteral("familyObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

QString Family::stringForSearching() const
{
    QString text;
    if (const Person *man = this->man())
        text = man->fullName();
    if (const Person *woman = this->woman()) {
        // The space is added only when the man contributed some text, so a woman alone or a man
        // without a name gives no leading blank.
        if (!text.isEmpty())
            text += u' ';
        text += woman->fullName();
    }
    return text + stringWithAllChildNames();
}

// Chooses the partner by the same rule as eariestDateOfManAndWoman but answers the birth date as
// text, not as a parsed date. When both dates are equal the woman's text is taken.
std::optional<QString> Family::dateStringForSearching() const
{
    const Person *man = this->man();
    const Person *woman = this->woman();
    const QDateTime ofMan = man ? man->birthDateAsDate() : QDateTime();
    const QDateTime ofWoman = woman ? woman->birthDateAsDate() : QDateTime();
    // A valid date can only come from an existing person, so man and woman need no further null
    // test in these branches.
    if (ofMan.isValid() && ofWoman.isValid())
        return ofMan < ofWoman ? man->birthDate() : woman->birthDate();
    if (ofMan.isValid())
        return man->birthDate();
    if (ofWoman.isValid())
        return woman->birthDate();
    return std::nullopt;
}

QImage Family::labelImage() const
{
    const QImage image = SourceContainer::labelImage();
    // The bookmark is drawn over the finished label of the base class, so it has to come last.
    return isBookmarked() ? addBookmarkedImageToLabelImage(image) : image;
}

bool Family::isEmpty() const
{
    // Members are counted one by one, so two children alone make a family.
    const bool hasMan = KeyValueCoding::fromVariant(primitiveValueForKey(QStringLiteral("man")));
    const bool hasWoman = KeyValueCoding::fromVariant(primitiveValueForKey(QStringLiteral("woman")));
    // Counts relations and not children, so a relation without a child adds one too. A man and one
    // relation make 2 and the family is not empty; a man alone makes 1 and the checks below
    // decide.
    const qsizetype members =
        int(hasMan) + int(hasWoman) + objectsForKey(QStringLiteral("childRelations")).size();
    if (members >= 2)
        return false;
    // One event is enough to keep a family with fewer than two members from being empty. Otherwise
    // the base class has the last word.
    if (!events().isEmpty())
        return false;
    return SourceContainer::isEmpty();
}

// The family's own notes come first, then those of each event in list order. This is a list, so a
// note attached in two places would be listed twice.
QList<Note *> Family::allNotesWithNotesFromSubObjects() const
{
    QList<Note *> notes = this->notes();
    const QList<ManagedObject *> events = this->events();
    for (const ManagedObject *event : events) {
        if (const auto *container = dynamic_cast<const NoteContainer *>(event))
            notes += container->notes();
    }
    return notes;
}

QSet<ManagedObject *> Family::allSourcesForObjectAndSubObjects() const
{
    QSet<ManagedObject *> sources = SourceContainer::allSourcesForObjectAndSubObjects();
    const QList<ManagedObject *> events = this->events();
    for (const ManagedObject *event : events) {
        // Calls the same virtual method on the event, so whatever the event counts as its
        // sub-objects is included. The set keeps a source cited by several events just once.
        if (const auto *container = dynamic_cast<const SourceContainer *>(event))
            sources.unite(container->allSourcesForObjectAndSubObjects());
    }
    return sources;
}

std::optional<QVariant> Family::derivedValueForKey(const QString &key) const
{
    using Getter = QVariant (*)(const Family &);
    // Built once at the first call and only read afterwards. The lambdas capture nothing, which
    // lets them be stored as plain function pointers; the family is passed in at each call. A new
    // computed member needs a row here before it can be read by its name.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("allParentsInFamily"),
         [](const Family &f) { return QVariant(variantListOfObjects(f.allParentsInFamily())); }},
        {QStringLiteral("allChildsInFamily"),
         [](const Family &f) { return QVariant(variantListOfObjects(f.allChildsInFamily())); }},
        {QStringLiteral("allPersonsInFamily"),
         [](const Family &f) { return QVariant(variantListOfObjects(f.allPersonsInFamily())); }},
        {QStringLiteral("representativePerson"),
         [](const Family &f) { return KeyValueCoding::toVariant(f.representativePerson()); }},
        {QStringLiteral("familyLastName"),
         [](const Family &f) { return variantOfOptional(f.familyLastName()); }},
        {QStringLiteral("familyName"), [](const Family &f) { return QVariant(f.familyName()); }},
        {QStringLiteral("stringWithAllChildNames"),
         [](const Family &f) { return QVariant(f.stringWithAllChildNames()); }},
        {QStringLiteral("marriageDate"), [](const Family &f) { return variantOfOptional(f.marriageDate()); }},
        {QStringLiteral("marriageDateAsDate"),
         [](const Family &f) { return variantOfDate(f.marriageDateAsDate()); }},
        {QStringLiteral("marriageLocation"),
         [](const Family &f) { return variantOfOptional(f.marriageLocation()); }},
        {QStringLiteral("marriagePlace"),
         [](const Family &f) { return variantOfOptional(f.marriagePlace()); }},
        {QStringLiteral("eariestDateOfManAndWoman"),
         [](const Family &f) { return variantOfDate(f.eariestDateOfManAndWoman()); }},
        {QStringLiteral("latestDateOfManAndWoman"),
         [](const Family &f) { return variantOfDate(f.latestDateOfManAndWoman()); }},
        {QStringLiteral("hasEventsWithoutCoordinate"),
         [](const Family &f) { return QVariant(f.hasEventsWithoutCoordinate()); }},
        {QStringLiteral("hasCoordinatesImage"),
         [](const Family &f) { return variantOfImage(f.hasCoordinatesImage()); }},
    };
    // A key without a row yields a null function pointer, and the base class then gets its turn. A
    // known key with nothing to tell still returns from here, so its empty value is not mistaken
    // for an unknown key.
    if (const Getter getter = getters.value(key))
        return getter(*this);
    return SourceContainer::derivedValueForKey(key);
}
