// Persons and families: the INDI and FAM records, their names, events, facts, links, and the place
// and coordinate structures of events.

#include "gedcom/writer/GedcomExporter.h"

#include "model/AdditionalName.h"
#include "model/BaseMedia.h"
#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/store/ObjectModel.h"

using namespace GedcomFormat;

namespace {

// Writes the INDI and FAM records by walking the lists of persons and families in order. For each
// record the loop first registers the families, sources, notes and media that it refers to and
// then writes the record line with its sub-lines, because pointer lines need the positions of the
// objects they name. Writing the persons is also what fills the family list, so the families
// follow the persons. Person and family events share one event writer, which looks up attribute
// keys and tags through caches. The privacy rule is applied while collecting and again while
// writing, and both sides have to agree.
const QString typeKey = QStringLiteral("type");

// Blanks and tabs off both ends; line breaks stay (the line writer turns them into blanks). A
// present value stays present, even when nothing is left of it.
QString trimmedOfBlanksAndTabs(const QString &text)
{
    // Both indexes close in on the text that stays: for " \tParis " (8 characters) start stops at
    // 2 and end at 7, which leaves the 5 characters of "Paris".
    qsizetype start = 0;
    qsizetype end = text.size();
    // With nothing but blanks, start runs up to end, the second loop does nothing, and the slice
    // of length 0 is empty but not null. The place code depends on that difference.
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    // Nothing to trim, so the same shared string goes back without a copy; a null text also leaves
    // here, still null.
    if (start == 0 && end == text.size())
        return text;
    return text.sliced(start, end - start);
}

// A slash delimits the surname in NAME, so one inside a name part is written as the fraction slash,
// which looks the same and which Mac OS Roman holds too.
QString withoutNameDelimiter(const QString &part)
{
    if (!part.contains(u'/'))
        return part;
    // "Smith/Jones" becomes "Smith⁄Jones" with U+2044, so the only slashes in a NAME value are the
    // two that appendNameTagWithObject puts around the surname.
    QString written = part;
    written.replace(u'/', QChar(0x2044));
    return written;
}

} // namespace

// ---- persons ------------------------------------------------------------------------------------

const GedcomExporter::EventKeys &GedcomExporter::eventKeysOf(const Event *event)
{
    // Attribute look-ups by name happen once per entity, and later events of that entity reuse the
    // stored keys. The result is a reference into m_eventKeys itself, not a copy; callers use it
    // within the writing of one event.
    const EntityDescription *entity = event->entity();
    auto found = m_eventKeys.constFind(entity);
    if (found == m_eventKeys.cend()) {
        // The keys the model's getters (type, date, place, …) read.
        EventKeys keys;
        keys.type = entity->property(QStringLiteral("type"));
        keys.date = entity->property(QStringLiteral("date"));
        keys.place = entity->property(QStringLiteral("place"));
        keys.country = entity->property(QStringLiteral("country"));
        keys.userDescription = entity->property(QStringLiteral("userDescription"));
        keys.agency = entity->property(QStringLiteral("agency"));
        keys.address = entity->property(QStringLiteral("address"));
        keys.cause = entity->property(QStringLiteral("cause"));
        found = m_eventKeys.insert(entity, keys);
    }
    return *found;
}

QString GedcomExporter::eventTag(const Event *event, const EventKeys &keys)
{
    // One look-up per entity and type, not per event: the entity decides the class.
    const int type = int(event->primitiveValue(keys.type).toLongLong());
    // The number alone would not do as a key: person and family events take their tags from
    // separate tables, so the same type can mean a different tag for each entity.
    const std::pair<const EntityDescription *, int> cacheKey(event->entity(), type);
    if (const auto found = m_eventTags.constFind(cacheKey); found != m_eventTags.cend())
        return *found;
    // The cast is reached only when the pair is not cached yet. Whatever is not a PersonEvent is
    // looked up in the family table.
    const bool isPersonEvent = dynamic_cast<const PersonEvent *>(event) != nullptr;
    QString tag;
    if (isPersonEvent) {
        tag = PersonEvent::gedcomTagForEventKey(PersonEvent::eventKeyForType(type));
        // A stored type outside the table goes out as the generic event.
        if (tag.isEmpty())
            tag = PersonEvent::gedcomTagForEventKey(QStringLiteral("_PersonEvent_GenericEvent"));
    } else {
        tag = FamilyEvent::gedcomTagForEventKey(FamilyEvent::eventKeyForType(type));
        if (tag.isEmpty())
            tag = FamilyEvent::gedcomTagForEventKey(QStringLiteral("_FamilyEvent_OtherEvent"));
    }
    // The fallback tag is cached too, so an unknown type goes through the tables once and not for
    // each event that has it.
    m_eventTags.insert(cacheKey, tag);
    return tag;
}

bool GedcomExporter::isHiddenPerson(const Person *person) const
{
    return m_privacy.isPersonWithheld(person);
}

// Gathers what both the collecting and the writing of a person need. For a hidden person the
// events and facts stay empty, while the families are still filled in because their pointers are
// written for everyone.
GedcomExporter::PersonParts GedcomExporter::partsOf(const Person *person) const
{
    PersonParts parts;
    parts.asParent = familiesAsParentOf(person);
    // The types run parallel to the families: entry i is the relation to family i.
    // generateFamilyReferences pairs them by index, so neither list may be sorted or filtered
    // alone.
    parts.asChild = familiesAsChildOf(person, &parts.asChildTypes);
    parts.hidden = isHiddenPerson(person);
    if (!parts.hidden) {
        parts.events = eventsOf(person);
        if (m_present.facts)
            parts.facts = person->facts();
    }
    return parts;
}

Result<void> GedcomExporter::generatePersons()
{
    const auto read = [this](qsizetype from, qsizetype to) { return readPersonsPart(from, to); };
    const auto plan = [this](qsizetype from, qsizetype to) { return planPersonsPart(from, to); };
    // The families met so far are those of the first persons: the first of them are read while the
    // last persons are written.
    const auto queueFamilies = [this] {
        queueFirstPart(m_families.items, familiesPerPart, false,
                       [this](qsizetype from, qsizetype to) { return planFamiliesPart(from, to); });
    };
    return inParts(
        m_persons.items, 0, read, plan,
        [this](qsizetype i) {
            Person *person = m_persons.items.at(i);
            // Each list is read once for collecting and writing.
            const PersonParts parts = partsOf(person);
            // Has to run before any pointer line of this person. A family gets its position by
            // being registered, and appendPointerLine silently writes nothing for one without a
            // position, so registering later would lose the link.
            addDependenciesToExportForPerson(person, parts);

            // Starting a record may first hand the text collected so far to the output file and
            // empty m_text, so an offset into the text taken before this call may no longer hold
            // after it.
            appendRecordLine(identifierPerson, m_persons.position(person), recordPerson);
            generateNameAndSex(person);
            if (!parts.hidden) {
                generatePersonEvents(parts.events);
                generatePersonFacts(parts.facts);
            }
            // Written for hidden persons as well, which is why addDependenciesToExportForPerson
            // registers the person's sources before it looks at the hidden flag.
            generateSourceListForObject(person, 1);
            if (!parts.hidden) {
                generateNoteListForObject(person, 1);
                generateMediaListForObject(person, 1);
            }
            generateChangeAndCreationDateForObject(person, 1);
            generateLabelLinkForObject(person, 1);
            if (person->isBookmarked())
                appendTagAtLevel(1, tagBookmark);
            generateFamilyReferences(parts, 1);

            setProgressText(QStringLiteral("_GedcomExport_ProgressText_Persons"), i, m_persons.items.size(),
                            500);
        },
        recordsPerPart, queueFamilies);
}

// Reads the person's lists anew; a caller that already holds the parts saves that by passing them
// to the other overload.
void GedcomExporter::addDependenciesToExportForPerson(Person *person)
{
    addDependenciesToExportForPerson(person, partsOf(person));
}

// Mirrors what generatePersons writes: whatever gets a line there has to be registered here under
// the same conditions. A new kind of link needs a change in both places.
void GedcomExporter::addDependenciesToExportForPerson(const Person *person, const PersonParts &parts)
{
    for (Family *family : parts.asParent)
        addFamilyToDependencies(family);
    for (Family *family : parts.asChild)
        addFamilyToDependencies(family);
    for (ManagedObject *source : sourcesCitedBy(person))
        addSourceToDependencies(source);
    // The cut lies after families and sources, which a hidden person keeps, and before notes and
    // media, which are neither registered nor written for one.
    if (parts.hidden)
        return;
    // Leaves sources out on purpose: the person's own were registered above the hidden check, and
    // those of events and facts are added in their loops.
    const auto collectOwned = [this](const SourceContainer *object) {
        for (Note *note : notesOf(object))
            addNoteToDependencies(note);
        for (BaseMedia *media : mediaOf(object))
            addMediaToDependencies(media);
    };
    collectOwned(person);
    // Events and facts are source containers by their entities.
    for (ManagedObject *object : parts.events) {
        // The cast is unchecked, so eventsOf may hand out nothing but source containers; the
        // writing side uses a dynamic cast and skips strangers instead.
        const auto *event = static_cast<const SourceContainer *>(object);
        for (ManagedObject *source : sourcesCitedBy(event))
            addSourceToDependencies(source);
        collectOwned(event);
    }
    for (ManagedObject *object : parts.facts) {
        const auto *fact = static_cast<const SourceContainer *>(object);
        for (ManagedObject *source : sourcesCitedBy(fact))
            addSourceToDependencies(source);
        collectOwned(fact);
    }
}

void GedcomExporter::generateNameAndSex(Person *person)
{
    // The person's own name goes first, since GEDCOM takes the first of several NAME lines as the
    // preferred one.
    appendNameTagWithObject(person, personNameType);
    // There are two outcomes only: a person not marked female is written as "M".
    appendTagAtLevel(1, tagSex, person->isFemale() ? QStringLiteral("F") : QStringLiteral("M"));
    if (!m_present.additionalNames)
        return;
    for (AdditionalName *name : person->additionalNames())
        appendNameTagWithObject(name, name->type());
}

// The type tells whose name this is: personNameType stands for the person's own and adds no type
// line, while another value marks an additional name and is written as a number below NAME.
void GedcomExporter::appendNameTagWithObject(const ManagedObject *object, int type)
{
    // Stored keys of persons and additional names alike, read without the derived-key checks.
    const QVariant first = m_keys.firstName.of(object);
    const QVariant last = m_keys.lastName.of(object);
    const QString middle = m_keys.nameMiddle.of(object).toString();
    const QString prefix = m_keys.namePrefix.of(object).toString();
    const QString suffix = m_keys.nameSuffix.of(object).toString();
    const bool hasFirst = !first.isNull();
    const bool hasLast = !last.isNull();
    const bool isAdditional = type != personNameType;

    // The surname stands between slashes even when one half is missing: "Anna" and "Berg" give
    // "Anna/Berg/", a last name alone gives "/Berg/", a first name alone "Anna//".
    if (hasFirst || hasLast) {
        QString content;
        if (hasFirst)
            content = withoutNameDelimiter(first.toString());
        content += u'/';
        if (hasLast)
            content += withoutNameDelimiter(last.toString());
        content += u'/';
        appendTagAtLevel(1, tagName, content);
    } else if (isAdditional || !middle.isEmpty() || !prefix.isEmpty() || !suffix.isEmpty()) {
        // A name without first and last name still needs its NAME line above its parts.
        appendTagAtLevel(1, tagName);
    } else {
        // Reached only for a person with no name part at all, who gets no NAME line. An additional
        // name never ends here, because its type line needs a NAME line above it.
        return;
    }
    if (isAdditional)
        appendTagAtLevel(2, tagNameType, QString::number(type));
    // The remaining parts keep their slashes, as these delimit a surname only in the value of NAME
    // itself.
    if (!middle.isEmpty())
        appendTagAtLevel(2, tagNameMiddle, middle);
    if (!prefix.isEmpty())
        appendTagAtLevel(2, tagNamePrefix, prefix);
    if (!suffix.isEmpty())
        appendTagAtLevel(2, tagNameSuffix, suffix);
}

// No privacy check is made here. In generatePersons it is partsOf and the hidden flag that hold
// events back, so another caller has to decide that for itself.
void GedcomExporter::generatePersonEvents(Person *person)
{
    generatePersonEvents(eventsOf(person));
}

void GedcomExporter::generatePersonEvents(const QList<ManagedObject *> &events)
{
    for (ManagedObject *object : events) {
        if (const auto *event = dynamic_cast<const Event *>(object))
            generateEvent(event);
    }
}

// Writes one event at level 1 with its details at level 2, for persons and families alike. Texts
// that are missing or empty get no line, but the event's own line is written even if nothing
// follows it.
void GedcomExporter::generateEvent(const Event *event)
{
    {
        const EventKeys &keys = eventKeysOf(event);
        appendTagAtLevel(1, eventTag(event, keys));
        const QString date = event->primitiveValue(keys.date).toString();
        // Dates go through appendDateAtLevel and not the plain tag writer, which doubles each "@"
        // and would turn a calendar escape such as "@#DJULIAN@" into "@@#DJULIAN@@".
        if (!date.isEmpty())
            appendDateAtLevel(2, convertDateString(date));
        if (const QString text = event->primitiveValue(keys.userDescription).toString(); !text.isEmpty())
            appendTagAtLevel(2, tagType, text);
        if (const QString text = event->primitiveValue(keys.agency).toString(); !text.isEmpty())
            appendTagAtLevel(2, tagAgency, text);
        if (const QString text = event->primitiveValue(keys.address).toString(); !text.isEmpty())
            appendTagAtLevel(2, tagAddress, text);
        if (const QString text = event->primitiveValue(keys.cause).toString(); !text.isEmpty())
            appendTagAtLevel(2, tagCause, text);
        generatePlaceStructureForEvent(event, keys);
        // Kept apart from the place structure, which ends early when there is neither place nor
        // country; an event with only a coordinate still gets it written here.
        generateCoordinateForEvent(event);
        generateSourceListForObject(event, 2);
        generateNoteListForObject(event, 2);
        generateMediaListForObject(event, 2);
        generateLabelLinkForObject(event, 2);
        generateChangeAndCreationDateForObject(event, 2);
    }
}

void GedcomExporter::generatePersonFacts(Person *person)
{
    if (m_present.facts)
        generatePersonFacts(person->facts());
}

void GedcomExporter::generatePersonFacts(const QList<ManagedObject *> &facts)
{
    for (ManagedObject *object : facts) {
        const auto *fact = dynamic_cast<const PersonFact *>(object);
        if (!fact)
            continue;
        const QString tag = PersonFact::gedcomTagForFactKey(fact->factKey());
        // GEDCOM has no generic fact; a stored type outside the table has no tag to go under.
        if (tag.isEmpty())
            continue;
        // An empty value leaves the bare tag on the line, and line breaks inside a value become
        // blanks in the line writer.
        appendTagAtLevel(1, tag, fact->value());
        // The reader takes these below a fact, so a fact's citations, notes and media survive.
        generateSourceListForObject(fact, 2);
        generateNoteListForObject(fact, 2);
        generateMediaListForObject(fact, 2);
        generateLabelLinkForObject(fact, 2);
    }
}

void GedcomExporter::generateFamilyReferencesForPerson(Person *person, int level)
{
    generateFamilyReferences(partsOf(person), level);
}

void GedcomExporter::generateFamilyReferences(const PersonParts &parts, int level)
{
    // Families without a position in the export drop out here, because appendPointerLine writes no
    // line for them.
    for (Family *family : parts.asParent)
        appendPointerLine(level, tagFamilyAsSpouse, identifierFamily, m_families.position(family));
    for (qsizetype i = 0; i < parts.asChild.size(); ++i) {
        const std::optional<qsizetype> position = m_families.position(parts.asChild.at(i));
        appendPointerLine(level, tagFamilyAsChild, identifierFamily, position);
        // Readers of the standard look for the pedigree here, not under the family's CHIL line.
        if (position && i < parts.asChildTypes.size())
            appendTagAtLevel(level + 1, tagPedigree,
                             standardPedigreeForRelationType(parts.asChildTypes.at(i)));
    }
}

void GedcomExporter::generatePlaceStructureForEvent(const Event *event)
{
    generatePlaceStructureForEvent(event, eventKeysOf(event));
}

void GedcomExporter::generatePlaceStructureForEvent(const Event *event, const EventKeys &keys)
{
    const QString storedPlace = event->primitiveValue(keys.place).toString();
    const QString storedCountry = event->primitiveValue(keys.country).toString();
    // The test is for null, not for empty: a place stored as an empty text still counts as present
    // and gets its lines.
    const bool hasPlace = !storedPlace.isNull();
    const bool hasCountry = !storedCountry.isNull();
    if (!hasPlace && !hasCountry)
        return;
    const QString place = hasPlace ? trimmedOfBlanksAndTabs(storedPlace) : QString();
    const QString country = hasCountry ? trimmedOfBlanksAndTabs(storedCountry) : QString();
    QString content;
    // Place " Oslo " with country "Norway" gives "Oslo, Norway". A country alone gives ", Norway",
    // where the leading comma keeps the slot of the missing place.
    if (hasPlace && hasCountry)
        content = place + u", " + country;
    else if (hasPlace)
        content = place;
    else
        content = u", " + country;
    appendTagAtLevel(2, tagPlace, content);
    // Both parts are repeated on lines of their own because the joined text cannot be split
    // reliably: "Bergen, Vestland" and "Norway" join to "Bergen, Vestland, Norway", where the
    // commas no longer show which part is which.
    if (hasPlace)
        appendTagAtLevel(3, tagPlaceName, place);
    if (hasCountry)
        appendTagAtLevel(3, tagCountry, country);
    // The standard form of the coordinate beside the program's own, for other programs; this
    // program's reader prefers its own.
    if (const auto *coordinate = dynamic_cast<const Coordinate *>(storedObject(event, m_keys.coordinate))) {
        const double latitude = coordinate->latitude();
        const double longitude = coordinate->longitude();
        // Latitude and longitude both 0 count as no position, and the standard form is left out.
        // One of them may be 0, so a point on the equator at longitude 10 is written.
        if (latitude != 0 || longitude != 0) {
            appendTagAtLevel(3, tagMap);
            appendTagAtLevel(4, tagLatitude, mapValueForLatitude(latitude));
            appendTagAtLevel(4, tagLongitude, mapValueForLongitude(longitude));
        }
    }
}

void GedcomExporter::generateCoordinateForEvent(const Event *event)
{
    const auto *coordinate = dynamic_cast<const Coordinate *>(storedObject(event, m_keys.coordinate));
    if (!coordinate)
        return;
    appendTagAtLevel(2, tagCoordinate);
    const auto appendText = [this](QLatin1String tag, const QString &text) {
        // Only a null part is skipped; one stored as an empty text is written as a tag without a
        // value.
        if (!text.isNull())
            appendTagAtLevel(3, tag, text);
    };
    appendText(tagLongitudeDegrees, coordinate->longitudeDegrees());
    appendText(tagLongitudeMinutes, coordinate->longitudeMinutes());
    appendText(tagLongitudeSeconds, coordinate->longitudeSeconds());
    // The direction flags appear only when set, so a missing line stands for "not west", and
    // further down for "not south".
    if (coordinate->longitudeIsWest())
        appendTagAtLevel(3, tagLongitudeIsWest, flagSet);
    appendText(tagLatitudeDegrees, coordinate->latitudeDegrees());
    appendText(tagLatitudeMinutes, coordinate->latitudeMinutes());
    appendText(tagLatitudeSeconds, coordinate->latitudeSeconds());
    if (coordinate->latitudeIsSouth())
        appendTagAtLevel(3, tagLatitudeIsSouth, flagSet);
}

// ---- families -----------------------------------------------------------------------------------

namespace {

// Whether the living-person option keeps the family's events back: they tell about a hidden
// partner's life as much as that partner's own events do.
bool hidesFamilyEvents(const GedcomExporter &exporter, const Family *family)
{
    // One hidden partner is enough to hold the events back. The option is tested first, so neither
    // partner is read while it is off.
    return exporter.hideLivingPersonDetails() &&
           (exporter.isHiddenPerson(family->man()) || exporter.isHiddenPerson(family->woman()));
}

} // namespace

Result<void> GedcomExporter::generateFamilies()
{
    const auto read = [this](qsizetype from, qsizetype to) { return readFamiliesPart(from, to); };
    const auto plan = [this](qsizetype from, qsizetype to) { return planFamiliesPart(from, to); };
    return inParts(
        m_families.items, 0, read, plan,
        [this](qsizetype i) {
            Family *family = m_families.items.at(i);
            // As with persons, registering comes before writing, so that the lines below can point
            // to sources, notes and media that already have their place in the export.
            addDependenciesToExportForFamily(family);

            appendRecordLine(identifierFamily, m_families.position(family), recordFamily);
            // Only the events are held back; partners, children and the family's own sources,
            // notes and media are still written.
            if (!hidesFamilyEvents(*this, family))
                generateFamilyEvents(family);
            // Partners are named by their position among the exported persons. One who is not part
            // of the export has none, and the line is left out.
            appendPointerLine(1, tagHusband, identifierPerson,
                              m_persons.position(dynamic_cast<Person *>(storedObject(family, m_keys.man))));
            appendPointerLine(1, tagWife, identifierPerson,
                              m_persons.position(dynamic_cast<Person *>(storedObject(family, m_keys.woman))));
            for (ChildRelation *relation :
                 m_present.childRelations ? family->childRelations() : QList<ChildRelation *>()) {
                const std::optional<qsizetype> child =
                    m_persons.position(dynamic_cast<Person *>(storedObject(relation, m_keys.child)));
                // Skips the pedigree together with the child, since appendPointerLine would write
                // no CHIL line and the pedigree would end up below the previous child or partner.
                if (!child)
                    continue;
                appendPointerLine(1, tagChild, identifierPerson, child);
                // The value comes from pedigreeForRelationType, whereas the person's side uses
                // standardPedigreeForRelationType, so the two mappings are not interchangeable.
                appendTagAtLevel(2, tagPedigree, pedigreeForRelationType(relation->relationType()));
            }
            generateLinks(family);

            setProgressText(QStringLiteral("_GedcomExport_ProgressText_Families"), i, m_families.items.size(),
                            500);
        },
        familiesPerPart);
}

void GedcomExporter::addDependenciesToExportForFamily(Family *family)
{
    const auto collect = [this](const SourceContainer *object) {
        for (ManagedObject *source : sourcesCitedBy(object))
            addSourceToDependencies(source);
        for (Note *note : notesOf(object))
            addNoteToDependencies(note);
        for (BaseMedia *media : mediaOf(object))
            addMediaToDependencies(media);
    };
    collect(family);
    // The same test as in generateFamilies, so the sources, notes and media of withheld events are
    // not registered through this family either.
    if (hidesFamilyEvents(*this, family))
        return;
    for (ManagedObject *event : eventsOf(family))
        collect(static_cast<const SourceContainer *>(event));
}

// Writes whatever events the family has; the check for hidden partners lies with the caller.
void GedcomExporter::generateFamilyEvents(Family *family)
{
    // Family events hold the same texts as person events; what is set goes out the same way.
    for (ManagedObject *object : eventsOf(family)) {
        if (const auto *event = dynamic_cast<const Event *>(object))
            generateEvent(event);
    }
}

// These level 1 lines belong to the record line written last, so the call has to come before the
// next family's record line.
void GedcomExporter::generateLinks(Family *family)
{
    generateSourceListForObject(family, 1);
    generateNoteListForObject(family, 1);
    generateMediaListForObject(family, 1);
    generateLabelLinkForObject(family, 1);
    generateChangeAndCreationDateForObject(family, 1);
}
