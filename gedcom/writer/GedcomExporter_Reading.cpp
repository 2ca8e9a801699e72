/*
 * Loads the stored objects of an export in batches, so that a walk over persons, families or
 * records need not fetch its objects one by one. prepareReadingInParts has to run first: it fills
 * m_partKeys and m_present, from which both the reads and the plans take their steps. readPart
 * goes down in levels: the objects, what points to them, then the links pointing to either;
 * planPart lists the same levels for reading ahead. On the way readLinksOf marks in m_cited and
 * m_annotated which containers have citations or notes, and sourcesCitedBy and notesOf return
 * early for the others.
 */
#include "gedcom/writer/GedcomExporter.h"

#include "model/BaseMedia.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace Qt::StringLiterals;

// Reading the tree a part at a time: the plans of key-range reads for a part of the persons,
// families or records, the reads ahead, and the stored objects and lists the writer walks.

namespace {

// A run of keys is read with one range: a wide gap in one would read many rows nobody asked for.
constexpr qint64 widestGapInRun = 256;

// The keys of the objects that are of the entity's kind (all of them for nullptr: the caller
// knows their kind).
std::vector<qint64> keysOf(const std::vector<const ManagedObject *> &objects, const EntityDescription *kind,
                           bool faultsOnly)
{
    std::vector<qint64> keys;
    keys.reserve(objects.size());
    // Objects of one entity come in long stretches: its kind is asked once per stretch.
    const EntityDescription *known = nullptr;
    // Without a kind the test in the loop is skipped altogether, so this starting value holds for
    // every object. With a kind it starts as false and is set at the first object, because known
    // is still null then.
    bool ofKind = !kind;
    for (const ManagedObject *object : objects) {
        if (kind && object->entity() != known) {
            known = object->entity();
            ofKind = known->isKindOf(kind);
        }
        // With faultsOnly, objects whose values are already loaded are left out, so a repeated
        // read asks only for what is still missing.
        if (ofKind && (!faultsOnly || object->isFault()))
            keys.push_back(object->primaryKey());
    }
    return keys;
}

} // namespace

// Resolves the model's descriptions, counts which kinds the document has and, unless the persons
// were given, lists all of them as faults. The reads, the plans and the list getters below depend
// on the two sets of members filled here.
Result<void> GedcomExporter::prepareReadingInParts()
{
    const ObjectModel &model = m_context.model();
    // Gives null when the entity or the relationship is missing from the model, or when the
    // relationship is a to-many. A null is tolerated later: presentOnes drops it and
    // readPointingInto answers it with an empty list.
    const auto toOne = [&model](const char *entityName, const char *key) -> const RelationshipDescription * {
        const EntityDescription *entity = model.entity(QString::fromLatin1(entityName));
        const RelationshipDescription *relationship =
            entity ? entity->relationship(QString::fromLatin1(key)) : nullptr;
        return relationship && !relationship->isToMany() ? relationship : nullptr;
    };
    PartKeys &keys = m_partKeys;
    keys.person = model.entity(QStringLiteral("Person"));
    keys.family = model.entity(QStringLiteral("Family"));
    keys.source = model.entity(QStringLiteral("Source"));
    keys.media = model.entity(QStringLiteral("BaseMedia"));
    keys.note = model.entity(QStringLiteral("Note"));
    keys.eventOfPerson = toOne("PersonEvent", "person");
    keys.factOfPerson = toOne("PersonFact", "person");
    keys.nameOfPerson = toOne("AdditionalName", "person");
    keys.childRelationOfChild = toOne("ChildRelation", "child");
    keys.familyOfMan = toOne("Family", "man");
    keys.familyOfWoman = toOne("Family", "woman");
    keys.eventOfFamily = toOne("FamilyEvent", "family");
    keys.childRelationOfFamily = toOne("ChildRelation", "family");
    keys.citationOfContainer = toOne("SourceRelation", "sourceContainer");
    keys.noteOfContainer = toOne("Note", "object");
    keys.mediaLinkOfContainer = toOne("MediaRelation", "mediaContainer");
    keys.coordinateOfEvent = toOne("Coordinate", "object");
    keys.regionOfMediaLink = toOne("BaseMediaRelationAssignment", "mediaRelation");

    // The store counts without reading rows.
    const auto present = [this](const char *kind) -> Result<bool> {
        // A kind the model does not know counts as absent and is not an error, so no fetch request
        // is made for it.
        if (!m_context.model().entity(QString::fromLatin1(kind)))
            return false;
        const Result<qint64> counted =
            m_context.countForFetchRequest(FetchRequest(QString::fromLatin1(kind)));
        if (!counted)
            return Error{QStringLiteral("The objects of the kind \"%1\" could not be counted: %2")
                             .arg(QString::fromLatin1(kind), counted.error())};
        return *counted > 0;
    };
    // Each flag switches off a whole family of reads: when it is false, linksRead and the below
    // lists leave the relationship out, and the list getters return empty lists without touching
    // the object. The single events flag governs the events of persons and of families alike.
    const std::pair<bool *, const char *> kinds[] = {
        {&m_present.families, "Family"},
        {&m_present.childRelations, "ChildRelation"},
        {&m_present.events, "Event"},
        {&m_present.facts, "PersonFact"},
        {&m_present.additionalNames, "AdditionalName"},
        {&m_present.notes, "Note"},
        {&m_present.citations, "SourceRelation"},
        {&m_present.mediaLinks, "MediaRelation"},
        {&m_present.coordinates, "Coordinate"},
        {&m_present.regions, "BaseMediaRelationAssignment"},
    };
    // The first count that fails ends the preparation, leaving the later flags and m_persons as
    // they were. A caller must not go on reading after an error.
    for (const auto &[flag, kind] : kinds) {
        const Result<bool> found = present(kind);
        if (!found)
            return Error{found.error()};
        *flag = *found;
    }

    // Persons chosen by the caller stay as they are. Otherwise the list holds faults only, so its
    // length and order are known before the values of any person are read by readPersonsPart.
    if (!m_personsGiven) {
        // Every person as a fault, in key order: read a part at a time while they are written.
        Result<QList<ManagedObject *>> fetched = m_context.fetchFaults(QStringLiteral("Person"));
        if (!fetched)
            return Error{
                QStringLiteral("The persons of the document could not be read: %1").arg(fetched.error())};
        QList<Person *> persons;
        persons.reserve(fetched->size());
        for (ManagedObject *object : std::as_const(*fetched)) {
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
        }
        m_persons.assign(persons);
    }
    return success();
}

// Fills those of the objects that are still faults. The fetched list is dropped, since callers go
// on with the pointers they passed in. A null entity means the model lacks the kind, and there is
// nothing to read then.
Result<void> GedcomExporter::readObjects(const EntityDescription *entity,
                                         const std::vector<const ManagedObject *> &objects)
{
    if (!entity)
        return success();
    if (Result<QList<ManagedObject *>> read =
            m_context.fetchObjectsWithKeys(entity, keysOf(objects, nullptr, true), widestGapInRun);
        !read)
        return Error{QStringLiteral("The objects of the kind \"%1\" could not be read: %2")
                         .arg(entity->name(), read.error())};
    return success();
}

// Fetches the objects whose to-one leads to one of the owners. The owners may be a mixture, such
// as persons with their events and facts: keysOf keeps those that are of the relationship's
// destination kind. Owners already loaded are included too, because their lists still have to be
// found.
Result<QList<ManagedObject *>>
GedcomExporter::readPointingInto(const RelationshipDescription *toOne,
                                 const std::vector<const ManagedObject *> &owners, bool listsOnly)
{
    if (!toOne)
        return QList<ManagedObject *>();
    // Only the rows pointing to the owners are taken: a run of near keys holds others too.
    Result<QList<ManagedObject *>> read = m_context.fetchObjectsPointingIntoKeys(
        toOne, keysOf(owners, toOne->destination(), false), widestGapInRun, listsOnly);
    if (!read)
        return Error{QStringLiteral("The objects of the kind \"%1\" could not be read: %2")
                         .arg(toOne->entity()->name(), read.error())};
    return read;
}

namespace {

// The to-ones of the kinds the document has, in the order given.
std::vector<const RelationshipDescription *>
presentOnes(std::initializer_list<std::pair<bool, const RelationshipDescription *>> toOnes)
{
    std::vector<const RelationshipDescription *> present;
    for (const auto &[has, toOne] : toOnes) {
        // Both conditions are needed: a kind can be in the model without a single object in the
        // document, and a to-one can be null because toOne did not find it.
        if (has && toOne)
            present.push_back(toOne);
    }
    return present;
}

} // namespace

// readLinksOf and planLinksOf both walk this list, so a kind of link added here is read and
// planned together. The pointers in it are never null, which planPointingInto relies on.
std::vector<const RelationshipDescription *> GedcomExporter::linksRead() const
{
    const PartKeys &keys = m_partKeys;
    return presentOnes({{m_present.citations, keys.citationOfContainer},
                        {m_present.notes, keys.noteOfContainer},
                        {m_present.coordinates, keys.coordinateOfEvent},
                        {m_present.mediaLinks, keys.mediaLinkOfContainer}});
}

// What hangs directly below a person. Families appear twice, once for each to-one that can lead to
// the person, and readsListsOnly singles out those two.
std::vector<const RelationshipDescription *> GedcomExporter::belowPersonsRead() const
{
    const PartKeys &keys = m_partKeys;
    return presentOnes({{m_present.events, keys.eventOfPerson},
                        {m_present.facts, keys.factOfPerson},
                        {m_present.additionalNames, keys.nameOfPerson},
                        {m_present.childRelations, keys.childRelationOfChild},
                        {m_present.families, keys.familyOfMan},
                        {m_present.families, keys.familyOfWoman}});
}

std::vector<const RelationshipDescription *> GedcomExporter::belowFamiliesRead() const
{
    const PartKeys &keys = m_partKeys;
    return presentOnes(
        {{m_present.events, keys.eventOfFamily}, {m_present.childRelations, keys.childRelationOfFamily}});
}

bool GedcomExporter::readsListsOnly(const RelationshipDescription *toOne) const
{
    // A person's part needs its families as pointers alone; their own part reads them whole.
    const PartKeys &keys = m_partKeys;
    return toOne == keys.familyOfMan || toOne == keys.familyOfWoman;
}

// Tells which of the objects below a record can have links of their own. Events and facts join the
// containers whose citations, notes, coordinates and media links are read next; additional names,
// child relations and families do not.
bool GedcomExporter::readsContainers(const RelationshipDescription *toOne) const
{
    const PartKeys &keys = m_partKeys;
    return toOne == keys.eventOfPerson || toOne == keys.factOfPerson || toOne == keys.eventOfFamily;
}

// Sets the mark at the index equal to the object's primary key. Objects of another root entity are
// passed over, since their keys could coincide with those tracked here, and so are keys of zero or
// below, which cannot serve as an index.
void GedcomExporter::Pointees::mark(std::vector<bool> &marks, const ManagedObject *object)
{
    const qint64 key = object->primaryKey();
    if (object->entity()->rootIndex() != rootIndex || key <= 0)
        return;
    // Grows to at least twice the size, so that rising keys do not resize each time. With 100
    // marks, key 150 gives max(151, 200) = 200 marks, while key 500 gives 501.
    if (key >= qint64(marks.size()))
        marks.resize(size_t(std::max<qint64>(key + 1, qint64(marks.size()) * 2)), false);
    marks[size_t(key)] = true;
}

// Answers false only when the container was part of a read and no link found pointed to it. Every
// doubtful case gives true, so the caller looks at the list itself: tracking switched off, another
// root entity, or a container not read yet.
bool GedcomExporter::Pointees::mayHave(const ManagedObject *object) const
{
    if (!known || object->entity()->rootIndex() != rootIndex)
        return true;
    // A negative key turns into a huge index beyond the marks, and index 0 is never set by mark.
    // Both therefore count as not read, and the answer is true.
    const size_t key = size_t(object->primaryKey());
    const auto marked = [key](const std::vector<bool> &marks) { return key < marks.size() && marks[key]; };
    return !marked(read) || marked(pointed);
}

// Records the outcome of one read of links for mayHave: the containers that were asked about, and
// those that a link points to. It has to be given all the containers of that read, also those
// without links, since these are the ones mayHave can rule out.
void GedcomExporter::notePointees(Pointees &pointees, const RelationshipDescription *toOne,
                                  const std::vector<const ManagedObject *> &containers,
                                  const QList<ManagedObject *> &links)
{
    if (!pointees.known)
        return;
    const EntityDescription *kind = toOne->destination();
    // The first call fixes the root entity from the relationship's destination; a negative index
    // means that none is set yet.
    if (pointees.rootIndex < 0)
        pointees.rootIndex = kind->rootIndex();
    for (const ManagedObject *container : containers) {
        if (container->entity()->isKindOf(kind))
            pointees.mark(pointees.read, container);
    }
    // The target is taken from the link's current value in memory, and a link without a target
    // marks nothing.
    for (const ManagedObject *link : links) {
        if (const auto *target =
                static_cast<const ManagedObject *>(KeyValueCoding::fromVariant(link->primitiveValue(toOne))))
            pointees.mark(pointees.pointed, target);
    }
}

// Reads what points to the containers, one kind of link after the other. Only citations and notes
// are recorded as pointees, because mayHave is asked about these two alone.
Result<void> GedcomExporter::readLinksOf(const std::vector<const ManagedObject *> &containers)
{
    for (const RelationshipDescription *toOne : linksRead()) {
        Result<QList<ManagedObject *>> read = readPointingInto(toOne, containers);
        if (!read)
            return Error{read.error()};
        if (toOne == m_partKeys.citationOfContainer)
            notePointees(m_cited, toOne, containers, *read);
        else if (toOne == m_partKeys.noteOfContainer)
            notePointees(m_annotated, toOne, containers, *read);
        // Regions hang on the media links and not on the containers, so they can only be read once
        // the links are known. Without links the read is saved.
        if (toOne == m_partKeys.mediaLinkOfContainer && m_present.regions && !read->isEmpty()) {
            const std::vector<const ManagedObject *> linked(read->begin(), read->end());
            if (Result<QList<ManagedObject *>> regions =
                    readPointingInto(m_partKeys.regionOfMediaLink, linked);
                !regions)
                return Error{regions.error()};
        }
    }
    return success();
}

// Reads a part from the top down. The order matters: the objects found below the records are added
// to the containers before readLinksOf runs, otherwise the citations and notes of events and facts
// would be missed.
Result<void> GedcomExporter::readPart(const std::vector<const ManagedObject *> &records,
                                      const EntityDescription *entity,
                                      const std::vector<const RelationshipDescription *> &below)
{
    // The lists the reads tell are filled once, at the end of the part.
    struct PartEnd {
        ObjectContext &context;
        explicit PartEnd(ObjectContext &context) : context(context) { context.beginReadingPart(); }
        // Ending the part in the destructor covers the early returns as well: a failed read must
        // not leave the context in the middle of a part.
        ~PartEnd() { context.endReadingPart(); }
    } partEnd(m_context);
    if (Result<void> read = readObjects(entity, records); !read)
        return read;
    // The links of the events and facts read come along; one that an unsaved change moved into the
    // part is read when it is asked for.
    std::vector<const ManagedObject *> containers = records;
    for (const RelationshipDescription *toOne : below) {
        Result<QList<ManagedObject *>> read = readPointingInto(toOne, records, readsListsOnly(toOne));
        if (!read)
            return Error{read.error()};
        if (readsContainers(toOne))
            containers.insert(containers.end(), read->begin(), read->end());
    }
    return readLinksOf(containers);
}

// The range is half open: from 20 to 30 reads the items 20 to 29. planPersonsPart has to be given
// the same bounds to cover the same rows.
Result<void> GedcomExporter::readPersonsPart(qsizetype from, qsizetype to)
{
    return readPart({m_persons.items.begin() + from, m_persons.items.begin() + to}, m_partKeys.person,
                    belowPersonsRead());
}

Result<void> GedcomExporter::readFamiliesPart(qsizetype from, qsizetype to)
{
    const std::vector<const ManagedObject *> families(m_families.items.begin() + from,
                                                      m_families.items.begin() + to);
    // An error and the ordinary case leave here together. The partners' own values are needed only
    // when the details of living persons are hidden.
    if (Result<void> read = readPart(families, m_partKeys.family, belowFamiliesRead());
        !read || !m_privacy.hidesLivingPersonDetails())
        return read;
    // Whether a partner is living decides about the family's events.
    std::vector<const ManagedObject *> partners;
    for (const ManagedObject *family : families) {
        // A missing partner is skipped. A person who is a partner in several families of the part
        // is listed once for each of them.
        for (StoredKey *key : {&m_keys.man, &m_keys.woman}) {
            if (const ManagedObject *partner = storedObject(family, *key))
                partners.push_back(partner);
        }
    }
    return readObjects(m_partKeys.person, partners);
}

// Sources, media and notes have nothing below them that is read here, so the part consists of the
// records and their links.
Result<void> GedcomExporter::readRecordsPart(const std::vector<const ManagedObject *> &records,
                                             const EntityDescription *entity)
{
    return readPart(records, entity, {});
}

// The plans mirror the reads above: the store reads their rows ahead, and a read the plan does not
// cover (an unsaved change moved an object into the part) is read when it is asked for.
void GedcomExporter::planObjects(std::vector<KeyRangeRead> &plan, const EntityDescription *entity,
                                 const std::vector<const ManagedObject *> &objects) const
{
    // Every key, not only the faults': the part before may hold some of them now, and lets them go
    // before this part's read asks for them.
    if (entity)
        plan.push_back({entity, nullptr, keysOf(objects, nullptr, false), {}, widestGapInRun});
}

// Appends a read and returns its index in the plan, by which later reads can name it. Owners whose
// keys are known now go in as keys; ownersOfReads holds the indices of earlier reads whose results
// will be owners too. toOne must not be null.
size_t GedcomExporter::planPointingInto(std::vector<KeyRangeRead> &plan, const RelationshipDescription *toOne,
                                        const std::vector<const ManagedObject *> &owners,
                                        std::vector<size_t> ownersOfReads) const
{
    plan.push_back({toOne->entity(), toOne, keysOf(owners, toOne->destination(), false),
                    std::move(ownersOfReads), widestGapInRun});
    return plan.size() - 1;
}

void GedcomExporter::planLinksOf(std::vector<KeyRangeRead> &plan,
                                 const std::vector<const ManagedObject *> &containers,
                                 const std::vector<size_t> &containersOfReads) const
{
    for (const RelationshipDescription *toOne : linksRead()) {
        const size_t read = planPointingInto(plan, toOne, containers, containersOfReads);
        // The keys of the media links are unknown while planning, so the region read has no owner
        // keys and refers to the media link read by its index. The extra null check stands in for
        // the one readPointingInto makes.
        if (toOne == m_partKeys.mediaLinkOfContainer && m_present.regions && m_partKeys.regionOfMediaLink)
            planPointingInto(plan, m_partKeys.regionOfMediaLink, {}, {read});
    }
}

// Builds the plan in the order of readPart. For persons with events and facts present, read 0 is
// the persons, 1 their events and 2 their facts; containers is then {1, 2}, and each link read
// takes its owners from the persons' keys and from those two reads.
std::vector<KeyRangeRead>
GedcomExporter::planPart(const std::vector<const ManagedObject *> &records, const EntityDescription *entity,
                         const std::vector<const RelationshipDescription *> &below) const
{
    std::vector<KeyRangeRead> plan;
    planObjects(plan, entity, records);
    std::vector<size_t> containers;
    for (const RelationshipDescription *toOne : below) {
        const size_t read = planPointingInto(plan, toOne, records, {});
        if (readsContainers(toOne))
            containers.push_back(read);
    }
    planLinksOf(plan, records, containers);
    return plan;
}

std::vector<KeyRangeRead> GedcomExporter::planPersonsPart(qsizetype from, qsizetype to) const
{
    return planPart({m_persons.items.begin() + from, m_persons.items.begin() + to}, m_partKeys.person,
                    belowPersonsRead());
}

// The partners that the living-person option reads are left to be read when asked for.
std::vector<KeyRangeRead> GedcomExporter::planFamiliesPart(qsizetype from, qsizetype to) const
{
    return planPart({m_families.items.begin() + from, m_families.items.begin() + to}, m_partKeys.family,
                    belowFamiliesRead());
}

std::vector<KeyRangeRead> GedcomExporter::planRecordsPart(const std::vector<const ManagedObject *> &records,
                                                          const EntityDescription *entity) const
{
    return planPart(records, entity, {});
}

void GedcomExporter::readAhead(std::vector<KeyRangeRead> plan)
{
    m_context.readAhead(std::move(plan));
}

// Asks whether the queued part is exactly this one: the same list, by its address, and the same
// bounds. The queue is emptied whatever the answer, so a second call for the same part gives
// false, and a queued part that does not match is forgotten.
bool GedcomExporter::takeQueuedPart(const void *records, qsizetype from, qsizetype to)
{
    const QueuedPart queued = std::exchange(m_queuedPart, {});
    return queued.records == records && queued.from == from && queued.to == to;
}

// After this the values of the part's objects may have to be read again, so a part is released
// only when its writing is done.
void GedcomExporter::releasePart()
{
    m_context.refreshObjectsLoadedSince(m_loadedMark);
}
namespace {

const QString familiesAsManKey = QStringLiteral("familiesAsMan");
const QString familiesAsWomanKey = QStringLiteral("familiesAsWoman");
const QString childRelationsKey = QStringLiteral("childRelations");

} // namespace

// The checked variant for a key given by name: it gives null when the value is empty or is not a
// managed object.
ManagedObject *GedcomExporter::storedObject(const ManagedObject *object, const QString &key)
{
    return dynamic_cast<ManagedObject *>(KeyValueCoding::fromVariant(object->primitiveValueForKey(key)));
}

// Looks the property up by name only when the entity differs from that of the last object, so a
// stretch of objects of one entity costs one lookup. The remembered entity and property change
// with the call, which is why a StoredKey is passed by non-const reference.
QVariant GedcomExporter::StoredKey::of(const ManagedObject *object)
{
    if (object->entity() != m_entity) {
        m_entity = object->entity();
        m_property = m_entity->property(m_key);
    }
    return object->primitiveValue(m_property);
}

ManagedObject *GedcomExporter::storedObject(const ManagedObject *object, StoredKey &key)
{
    // A stored to-one holds a managed object (its setters and the store make sure of it).
    return static_cast<ManagedObject *>(KeyValueCoding::fromVariant(key.of(object)));
}

// The lists below are the model's (familiesWithPersonAsParent, familiesWithPersonAsChild,
// allSources, notes), read without the copies the model's getters make on the way.
QList<Family *> GedcomExporter::familiesAsParentOf(const Person *person) const
{
    QList<Family *> families;
    if (!m_present.families)
        return families;
    const auto collect = [&families](ManagedObject *member) {
        if (auto *family = dynamic_cast<Family *>(member))
            families.append(family);
    };
    // The families as man come first, then those as woman. Nothing removes duplicates: a family
    // holding the person in both places would be listed twice.
    forEachMember(person, familiesAsManKey, collect);
    forEachMember(person, familiesAsWomanKey, collect);
    return families;
}

// Fills relationTypes, when given, in step with the result: entry i is the type of family i,
// provided the caller passes an empty list.
QList<Family *> GedcomExporter::familiesAsChildOf(const Person *person, QList<int> *relationTypes) const
{
    QList<Family *> families;
    if (!m_present.childRelations)
        return families;
    forEachMember(person, childRelationsKey, [this, &families, relationTypes](ManagedObject *member) {
        if (auto *relation = dynamic_cast<ChildRelation *>(member)) {
            // A relation without a family adds neither a family nor a type, which keeps the two
            // lists equally long.
            if (auto *family = dynamic_cast<Family *>(storedObject(member, m_keys.family))) {
                families.append(family);
                if (relationTypes)
                    relationTypes->append(relation->relationType());
            }
        }
    });
    return families;
}

QList<ManagedObject *> GedcomExporter::sourcesCitedBy(const SourceContainer *object) const
{
    QList<ManagedObject *> sources;
    // The first test covers a document without citations, the second a container whose links were
    // read and turned out to be none. Either way the object's list is not touched.
    if (!m_present.citations || !m_cited.mayHave(object))
        return sources;
    forEachMember(object, sourceRelationsKey, [this, &sources](ManagedObject *relation) {
        if (ManagedObject *source = storedObject(relation, m_keys.source))
            sources.append(source);
    });
    return sources;
}

QList<Note *> GedcomExporter::notesOf(const NoteContainer *object) const
{
    QList<Note *> notes;
    if (!m_present.notes || !m_annotated.mayHave(object))
        return notes;
    forEachMember(object, notesKey, [&notes](ManagedObject *member) {
        if (auto *note = dynamic_cast<Note *>(member))
            notes.append(note);
    });
    return notes;
}

QList<BaseMedia *> GedcomExporter::mediaOf(const MediaContainer *object) const
{
    // The flag spares the model's getter when the document has no media link at all.
    return m_present.mediaLinks ? object->allMedia() : QList<BaseMedia *>();
}

QList<ManagedObject *> GedcomExporter::eventsOf(const Person *person) const
{
    return m_present.events ? person->events() : QList<ManagedObject *>();
}

QList<ManagedObject *> GedcomExporter::eventsOf(const Family *family) const
{
    return m_present.events ? family->events() : QList<ManagedObject *>();
}

// Walks sources and media in turn until neither list grows. With 2 sources and no media, the first
// round may add a medium, and that medium a third source; the second round then walks only source
// 2. The end depends on an object already in a list not being added to it again.
Result<void> GedcomExporter::collectDependenciesOfSourcesAndMedia()
{
    // A source's dependencies are notes and media, a medium's sources and notes: each inner walk
    // runs over a collection that it does not grow.
    while (m_sourcesCollected < m_sources.items.size() || m_mediasCollected < m_medias.items.size()) {
        if (Result<void> walked = recordsInParts(
                m_sources.items, m_sourcesCollected, m_partKeys.source,
                [this](qsizetype i) { addDependenciesToExportForSource(m_sources.items.at(i)); });
            !walked)
            return walked;
        // The walk over the sources adds only notes and media, so the size taken afterwards still
        // equals the number walked and no source is skipped.
        m_sourcesCollected = m_sources.items.size();
        if (Result<void> walked = recordsInParts(
                m_medias.items, m_mediasCollected, m_partKeys.media,
                [this](qsizetype i) { addDependenciesToExportForMedia(m_medias.items.at(i)); });
            !walked)
            return walked;
        m_mediasCollected = m_medias.items.size();
    }
    return success();
}
