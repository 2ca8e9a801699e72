#include "gedcom/writer/GedcomExporter.h"

#include "model/BaseMedia.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

#ifndef ARBORLY_VERSION_STRING
#define ARBORLY_VERSION_STRING "0.1"
#endif

namespace {

const QString stringTable = QStringLiteral("GedcomStrings");

QString localized(const QString &key)
{
    return localizedString(key, stringTable);
}

// Mac OS Roman through the named converter the reader decodes with; characters it cannot hold
// become "?" (one per character, also for those outside the basic plane).
Result<QByteArray> encodeMacOSRoman(const QString &text)
{
    QStringEncoder encoder("macintosh");
    if (!encoder.isValid())
        return Error{QStringLiteral("The Mac OS Roman converter is not available.")};
    return QByteArray(encoder.encode(text));
}

bool isPureAscii(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

// A run stopped on the progress's request: the output is dropped with the run, so the target file
// stays as it was.
Error cancelledRun()
{
    return Error{QStringLiteral("The GEDCOM export was cancelled.")};
}

QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(ARBORLY_VERSION_STRING) : version;
}

} // namespace

namespace {

Result<QList<ManagedObject *>> fetchAll(ObjectContext &context, const QString &entityName)
{
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entityName));
    if (!fetched)
        return Error{QStringLiteral("The objects of the kind \"%1\" could not be read: %2")
                         .arg(entityName, fetched.error())};
    return fetched;
}

} // namespace

GedcomExporter::GedcomExporter(const QString &filePath, ObjectContext &context)
    : m_context(context), m_exportPath(filePath)
{
}

GedcomExporter::~GedcomExporter() = default;

Result<void> GedcomExporter::exportDocument(ObjectContext &context, const QString &filePath,
                                            const GedcomExportOptions &options, Progress *progress)
{
    GedcomExporter exporter(filePath, context);
    exporter.setProgressWindow(progress);
    exporter.setOptions(options);
    if (options.useAllSources) {
        if (Result<void> fetched = exporter.useAllSources(); !fetched)
            return fetched;
    }
    return exporter.runExport();
}

void GedcomExporter::setOptions(const GedcomExportOptions &options)
{
    m_documentStringEncoding = options.encoding;
    m_convertDatesToGEDCOMStandard = options.convertDatesToGEDCOMStandard;
    m_privacy = options.privacyFilter();
    if (options.persons)
        setPersonsArray(*options.persons);
}

void GedcomExporter::setPersonsArray(const QList<Person *> &persons)
{
    m_persons.assign(persons);
    m_personsGiven = true;
}

Result<void> GedcomExporter::useAllSources()
{
    return fetchAllSources();
}

void GedcomExporter::setSourcesArray(const QList<ManagedObject *> &sources)
{
    m_sources.assign(sources);
    m_sourcesCollected = 0;
}

// ---- the run ------------------------------------------------------------------------------------

Result<void> GedcomExporter::runExport()
{
    if (m_progressWindow) {
        m_progressWindow->setHeadline(localized(QStringLiteral("_GedcomExportProgressWindowHeadline")));
        m_progressWindow->setInformativeText(
            localized(QStringLiteral("_GedcomExportProgressWindowInfo_Fetching")));
        m_progressWindow->setIconName(QStringLiteral("DocIcon.icns"));
        m_progressWindow->setProgress(0);
        m_progressWindow->open();
    }
    // The window closes on every way out, failures included.
    struct Closer {
        Progress *progress;
        ~Closer()
        {
            if (progress)
                progress->close();
        }
    } closer{m_progressWindow};
    // The rows read ahead and the reader's thread go with the run, on every way out.
    struct ReadAheadEnd {
        ObjectContext &context;
        ~ReadAheadEnd() { context.readAhead({}); }
    } readAheadEnd{m_context};

    m_readsInParts = !m_personsGiven || m_persons.items.size() >= prefetchThreshold;
    m_cited = {};
    m_annotated = {};
    m_queuedPart = {};
    if (m_readsInParts) {
        if (Result<void> prepared = prepareReadingInParts(); !prepared)
            return prepared;
        // The first persons are read while the labels and the header are.
        queueFirstPart(m_persons.items, recordsPerPart, true,
                       [this](qsizetype from, qsizetype to) { return planPersonsPart(from, to); });
        // Unsaved changes may add links the store does not hold.
        m_cited.known = m_annotated.known = !m_context.hasChanges();
    }
    if (m_labels.items.isEmpty()) {
        if (Result<void> fetched = fetchAllLabels(); !fetched)
            return fetched;
    }
    // The sources and labels the export holds whole stay loaded; everything after is let go again.
    m_loadedMark = m_context.loadedObjectsMark();

    m_text.clear();
    m_convertedSize = -1;
    // UTF-8 and UTF-16 files are written as the text grows, a part at a time, so the text is never
    // in memory whole. A Mac OS Roman file's header depends on all of its text: it is built whole,
    // about 420 bytes per person of a typical tree (with its share of families, sources and notes).
    if (Result<void> opened = openOutput(); !opened)
        return opened;
    m_text.reserve(m_output ? outputPartBytes + outputPartBytes / 4 : m_persons.items.size() * 448 + 4096);
    generateHeader();

    // Before each group of records a cancel request ends the run, the earlier file untouched.
    const auto nextGroup = [this](const QString &informativeTextKey, double value) {
        if (isCancelled(m_progressWindow))
            return false;
        setProgress(informativeTextKey, value);
        return true;
    };
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Persons"), 30))
        return cancelledRun();
    if (Result<void> written = generatePersons(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Families"), 50))
        return cancelledRun();
    if (Result<void> written = generateFamilies(); !written)
        return written;

    // Everything the sources and media point to is collected before their records, so the source
    // group writes the sources that only media cite too.
    if (Result<void> collected = collectDependenciesOfSourcesAndMedia(); !collected)
        return collected;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Sources"), 70))
        return cancelledRun();
    if (Result<void> written = generateSources(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Medias"), 85))
        return cancelledRun();
    if (Result<void> written = generateMedia(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Notes"), 75))
        return cancelledRun();
    if (Result<void> written = generateNotes(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Labels"), 85))
        return cancelledRun();
    generateLabels();

    generateFooter();
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Finished"), 100))
        return cancelledRun();
    if (isCancelled(m_progressWindow))
        return cancelledRun();
    return writeToFile();
}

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
    bool ofKind = !kind;
    for (const ManagedObject *object : objects) {
        if (kind && object->entity() != known) {
            known = object->entity();
            ofKind = known->isKindOf(kind);
        }
        if (ofKind && (!faultsOnly || object->isFault()))
            keys.push_back(object->primaryKey());
    }
    return keys;
}

} // namespace

Result<void> GedcomExporter::prepareReadingInParts()
{
    const ObjectModel &model = m_context.model();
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
        if (!m_context.model().entity(QString::fromLatin1(kind)))
            return false;
        const Result<qint64> counted =
            m_context.countForFetchRequest(FetchRequest(QString::fromLatin1(kind)));
        if (!counted)
            return Error{QStringLiteral("The objects of the kind \"%1\" could not be counted: %2")
                             .arg(QString::fromLatin1(kind), counted.error())};
        return *counted > 0;
    };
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
    for (const auto &[flag, kind] : kinds) {
        const Result<bool> found = present(kind);
        if (!found)
            return Error{found.error()};
        *flag = *found;
    }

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
        if (has && toOne)
            present.push_back(toOne);
    }
    return present;
}

} // namespace

std::vector<const RelationshipDescription *> GedcomExporter::linksRead() const
{
    const PartKeys &keys = m_partKeys;
    return presentOnes({{m_present.citations, keys.citationOfContainer},
                        {m_present.notes, keys.noteOfContainer},
                        {m_present.coordinates, keys.coordinateOfEvent},
                        {m_present.mediaLinks, keys.mediaLinkOfContainer}});
}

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

bool GedcomExporter::readsContainers(const RelationshipDescription *toOne) const
{
    const PartKeys &keys = m_partKeys;
    return toOne == keys.eventOfPerson || toOne == keys.factOfPerson || toOne == keys.eventOfFamily;
}

void GedcomExporter::Pointees::mark(std::vector<bool> &marks, const ManagedObject *object)
{
    const qint64 key = object->primaryKey();
    if (object->entity()->rootIndex() != rootIndex || key <= 0)
        return;
    if (key >= qint64(marks.size()))
        marks.resize(size_t(std::max<qint64>(key + 1, qint64(marks.size()) * 2)), false);
    marks[size_t(key)] = true;
}

bool GedcomExporter::Pointees::mayHave(const ManagedObject *object) const
{
    if (!known || object->entity()->rootIndex() != rootIndex)
        return true;
    const size_t key = size_t(object->primaryKey());
    const auto marked = [key](const std::vector<bool> &marks) { return key < marks.size() && marks[key]; };
    return !marked(read) || marked(pointed);
}

void GedcomExporter::notePointees(Pointees &pointees, const RelationshipDescription *toOne,
                                  const std::vector<const ManagedObject *> &containers,
                                  const QList<ManagedObject *> &links)
{
    if (!pointees.known)
        return;
    const EntityDescription *kind = toOne->destination();
    if (pointees.rootIndex < 0)
        pointees.rootIndex = kind->rootIndex();
    for (const ManagedObject *container : containers) {
        if (container->entity()->isKindOf(kind))
            pointees.mark(pointees.read, container);
    }
    for (const ManagedObject *link : links) {
        if (const auto *target =
                static_cast<const ManagedObject *>(KeyValueCoding::fromVariant(link->primitiveValue(toOne))))
            pointees.mark(pointees.pointed, target);
    }
}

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

Result<void> GedcomExporter::readPart(const std::vector<const ManagedObject *> &records,
                                      const EntityDescription *entity,
                                      const std::vector<const RelationshipDescription *> &below)
{
    // The lists the reads tell are filled once, at the end of the part.
    struct PartEnd {
        ObjectContext &context;
        explicit PartEnd(ObjectContext &context) : context(context) { context.beginReadingPart(); }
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

Result<void> GedcomExporter::readPersonsPart(qsizetype from, qsizetype to)
{
    return readPart({m_persons.items.begin() + from, m_persons.items.begin() + to}, m_partKeys.person,
                    belowPersonsRead());
}

Result<void> GedcomExporter::readFamiliesPart(qsizetype from, qsizetype to)
{
    const std::vector<const ManagedObject *> families(m_families.items.begin() + from,
                                                      m_families.items.begin() + to);
    if (Result<void> read = readPart(families, m_partKeys.family, belowFamiliesRead());
        !read || !m_privacy.hidesLivingPersonDetails())
        return read;
    // Whether a partner is living decides about the family's events.
    std::vector<const ManagedObject *> partners;
    for (const ManagedObject *family : families) {
        for (StoredKey *key : {&m_keys.man, &m_keys.woman}) {
            if (const ManagedObject *partner = storedObject(family, *key))
                partners.push_back(partner);
        }
    }
    return readObjects(m_partKeys.person, partners);
}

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
        if (toOne == m_partKeys.mediaLinkOfContainer && m_present.regions && m_partKeys.regionOfMediaLink)
            planPointingInto(plan, m_partKeys.regionOfMediaLink, {}, {read});
    }
}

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

bool GedcomExporter::takeQueuedPart(const void *records, qsizetype from, qsizetype to)
{
    const QueuedPart queued = std::exchange(m_queuedPart, {});
    return queued.records == records && queued.from == from && queued.to == to;
}

void GedcomExporter::releasePart()
{
    m_context.refreshObjectsLoadedSince(m_loadedMark);
}
namespace {

const QString familiesAsManKey = QStringLiteral("familiesAsMan");
const QString familiesAsWomanKey = QStringLiteral("familiesAsWoman");
const QString childRelationsKey = QStringLiteral("childRelations");
const QString sourceRelationsKey = QStringLiteral("sourceRelations");
const QString notesKey = QStringLiteral("notes");

} // namespace

ManagedObject *GedcomExporter::storedObject(const ManagedObject *object, const QString &key)
{
    return dynamic_cast<ManagedObject *>(KeyValueCoding::fromVariant(object->primitiveValueForKey(key)));
}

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
    forEachMember(person, familiesAsManKey, collect);
    forEachMember(person, familiesAsWomanKey, collect);
    return families;
}

QList<Family *> GedcomExporter::familiesAsChildOf(const Person *person, QList<int> *relationTypes) const
{
    QList<Family *> families;
    if (!m_present.childRelations)
        return families;
    forEachMember(person, childRelationsKey, [this, &families, relationTypes](ManagedObject *member) {
        if (auto *relation = dynamic_cast<ChildRelation *>(member)) {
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

void GedcomExporter::setProgress(const QString &informativeTextKey, double value)
{
    if (!m_progressWindow)
        return;
    m_progressWindow->setInformativeText(localized(informativeTextKey));
    m_progressWindow->setProgress(value);
}

void GedcomExporter::setProgressText(const QString &formatKey, qsizetype position, qsizetype count,
                                     qsizetype every)
{
    if (!m_progressWindow || (position != 0 && position % every != 0))
        return;
    m_progressWindow->setProgressText(formatString(localized(formatKey), qint64(position), qint64(count)));
}

// ---- collections --------------------------------------------------------------------------------

Result<void> GedcomExporter::fetchAllPersons()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Person"));
    if (!fetched)
        return Error{fetched.error()};
    QList<Person *> persons;
    persons.reserve(fetched->size());
    for (ManagedObject *object : *fetched) {
        if (auto *person = dynamic_cast<Person *>(object))
            persons.append(person);
    }
    m_persons.assign(persons);
    return success();
}

Result<void> GedcomExporter::fetchAllSources()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Source"));
    if (!fetched)
        return Error{fetched.error()};
    setSourcesArray(*fetched);
    return success();
}

Result<void> GedcomExporter::fetchAllLabels()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Label"));
    if (!fetched)
        return Error{fetched.error()};
    m_labels.assign(*fetched);
    return success();
}

void GedcomExporter::addFamilyToDependencies(Family *family)
{
    m_families.add(family);
}

void GedcomExporter::addSourceToDependencies(ManagedObject *source)
{
    m_sources.add(source);
}

void GedcomExporter::addNoteToDependencies(Note *note)
{
    m_notes.add(note);
}

void GedcomExporter::addMediaToDependencies(BaseMedia *media)
{
    m_medias.add(media);
}

std::optional<QString> GedcomExporter::identifierAt(char16_t kind, std::optional<qsizetype> position) const
{
    if (!position)
        return std::nullopt;
    return GedcomFormat::identifier(kind, *position);
}

std::optional<QString> GedcomExporter::linkStringForPerson(const Person *person) const
{
    return identifierAt(GedcomFormat::identifierPerson, m_persons.position(person));
}

std::optional<QString> GedcomExporter::linkStringForFamily(const Family *family) const
{
    return identifierAt(GedcomFormat::identifierFamily, m_families.position(family));
}

std::optional<QString> GedcomExporter::linkStringForSource(const ManagedObject *source) const
{
    return identifierAt(GedcomFormat::identifierSource, m_sources.position(source));
}

std::optional<QString> GedcomExporter::linkStringForNote(const Note *note) const
{
    return identifierAt(GedcomFormat::identifierNote, m_notes.position(note));
}

std::optional<QString> GedcomExporter::identifierForMedia(const BaseMedia *media) const
{
    return identifierAt(GedcomFormat::identifierMedia, m_medias.position(media));
}

std::optional<QString> GedcomExporter::linkStringForLabel(const ManagedObject *label) const
{
    return identifierAt(GedcomFormat::identifierLabel, m_labels.position(label));
}

std::optional<QString> GedcomExporter::fileNameForMedia(const BaseMedia *media) const
{
    const std::optional<qsizetype> position = m_medias.position(media);
    if (!position)
        return std::nullopt;
    return QString::number(*position);
}

// ---- lines --------------------------------------------------------------------------------------

namespace {

// The text is built in place, as the UTF-8 it is mostly written as: a line is written through a
// pointer into room made at the end, then the text is cut to what was written. Appending piece by
// piece checks capacity and sharing for each of the ten-odd pieces of a line, a large tree has
// millions of lines, and a UTF-16 text would be twice the memory to fill and then convert.
char *writeNumber(char *out, qint64 number)
{
    char digits[24];
    char *end = digits + std::size(digits);
    char *at = end;
    const bool negative = number < 0;
    quint64 value = negative ? 0 - quint64(number) : quint64(number);
    do {
        *--at = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative)
        *--at = '-';
    return std::copy(at, end, out);
}

char *writeText(char *out, QLatin1String text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QByteArray encoded = QString(text).toUtf8();
            return std::copy(encoded.begin(), encoded.end(), out);
        }
    }
    return std::copy(text.begin(), text.end(), out);
}

char *writeText(char *out, QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            const QByteArray encoded = text.toUtf8();
            return std::copy(encoded.begin(), encoded.end(), out);
        }
    }
    for (const QChar c : text)
        *out++ = char(c.unicode());
    return out;
}

char *writeIdentifier(char *out, char16_t kind, qsizetype position)
{
    *out++ = '@';
    out = writeText(out, QStringView(&kind, 1));
    out = writeNumber(out, position);
    *out++ = '@';
    return out;
}

// A value: every "@" doubled, a line break (CR, LF or CRLF) a blank. Both are ASCII, which UTF-8
// never uses inside the bytes of another character, so the rest after the first non-ASCII
// character is converted as a whole and treated byte by byte.
template <typename Unit> char *writeEscaped(char *out, const Unit *in, const Unit *end)
{
    for (; in != end; ++in) {
        const auto c = static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(*in));
        if (c > '@') {
            *out++ = char(c);
        } else if (c == '@') {
            *out++ = '@';
            *out++ = '@';
        } else if (c == '\r') {
            if (in + 1 != end && in[1] == Unit('\n'))
                ++in;
            *out++ = ' ';
        } else if (c == '\n') {
            *out++ = ' ';
        } else {
            *out++ = char(c);
        }
    }
    return out;
}

char *writeContent(char *out, const QString &content)
{
    const auto *in = reinterpret_cast<const char16_t *>(content.constData());
    const char16_t *const end = in + content.size();
    const char16_t *ascii = in;
    while (ascii != end && *ascii < 0x80)
        ++ascii;
    out = writeEscaped(out, in, ascii);
    if (ascii != end) {
        const QByteArray encoded = QStringView(ascii, end - ascii).toUtf8();
        out = writeEscaped(out, encoded.constData(), encoded.constData() + encoded.size());
    }
    return out;
}

// The most a level can take ("-2147483648").
constexpr qsizetype levelRoom = 12;
// An identifier's most: "@", the kind (up to 3 bytes), 20 digits, "@".
constexpr qsizetype identifierRoom = 25;
// UTF-8 takes at most 3 bytes for a UTF-16 unit; an escaped "@" takes 2.
constexpr qsizetype bytesPerUnit = 3;

} // namespace

char *GedcomExporter::beginWriting(qsizetype room)
{
    const qsizetype size = m_text.size();
    if (m_text.capacity() - size < room)
        m_text.reserve(std::max(size + room, m_text.capacity() * 2));
    m_text.resize(size + room);
    return m_text.data() + size;
}

void GedcomExporter::endWriting(const char *end)
{
    m_text.resize(end - m_text.constData());
}

const QString &GedcomExporter::documentString() const
{
    if (m_convertedSize != m_text.size()) {
        m_documentString = QString::fromUtf8(m_text);
        m_convertedSize = m_text.size();
    }
    return m_documentString;
}

template <typename Tag> void GedcomExporter::appendLine(int level, Tag tag, const QString &content)
{
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + content.size()) + 3);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    if (!content.isEmpty()) {
        *out++ = ' ';
        out = writeContent(out, content);
    }
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendIdentifier(char16_t kind, qsizetype position)
{
    endWriting(writeIdentifier(beginWriting(identifierRoom), kind, position));
}

void GedcomExporter::appendRecordLine(char16_t kind, std::optional<qsizetype> position, QLatin1String record)
{
    // Between records the text ends at a line end: a part written there decodes on its own.
    if (m_output && m_text.size() >= outputPartBytes)
        writeOutputPart();
    char *out = beginWriting(identifierRoom + bytesPerUnit * record.size() + 4);
    *out++ = '0';
    *out++ = ' ';
    if (position)
        out = writeIdentifier(out, kind, *position);
    *out++ = ' ';
    out = writeText(out, record);
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendPointerLine(int level, QLatin1String tag, char16_t kind,
                                       std::optional<qsizetype> position)
{
    if (!position)
        return;
    char *out = beginWriting(levelRoom + bytesPerUnit * tag.size() + identifierRoom + 2);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    *out++ = ' ';
    out = writeIdentifier(out, kind, *position);
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendTagAtLevel(int level, QLatin1String tag, const QString &content)
{
    appendLine(level, tag, content);
}

void GedcomExporter::appendTagAtLevel(int level, QStringView tag, const QString &content)
{
    appendLine(level, tag, content);
}

void GedcomExporter::appendDateAtLevel(int level, const QString &date)
{
    const QLatin1String tag = GedcomFormat::tagDate;
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + date.size()) + 3);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    if (!date.isEmpty()) {
        *out++ = ' ';
        // "@#D", a calendar's name in capitals and blanks, "@": written as it is.
        qsizetype done = 0;
        for (qsizetype at = date.indexOf(GedcomFormat::calendarEscapeStart); at >= 0;
             at = date.indexOf(GedcomFormat::calendarEscapeStart, at + 1)) {
            qsizetype end = at + GedcomFormat::calendarEscapeStart.size();
            while (end < date.size() && ((date[end] >= u'A' && date[end] <= u'Z') || date[end] == u' '))
                ++end;
            if (end == date.size() || date[end] != u'@')
                continue;
            out = writeContent(out, date.sliced(done, at - done));
            out = writeText(out, QStringView(date).sliced(at, end + 1 - at));
            done = end + 1;
            at = end;
        }
        out = writeContent(out, date.sliced(done));
    }
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendPointerAtLevel(int level, QLatin1String tag, const QString &identifier)
{
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + identifier.size()) + 2);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    *out++ = ' ';
    out = writeText(out, QStringView(identifier));
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendString(QStringView string, bool lineBreak)
{
    m_text += string.toUtf8();
    if (lineBreak)
        m_text += '\r';
}

void GedcomExporter::appendContinuationLinesAtLevel(int level, const QString &text)
{
    if (text.isEmpty())
        return;
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QList<QStringView> pieces = QStringView(normalized).split(u'\n');
    for (const QStringView piece : pieces) {
        qsizetype start = 0;
        bool first = true;
        do {
            qsizetype end = piece.size();
            if (piece.size() - start > GedcomFormat::maximumContinuationChunk) {
                // Cut where the next chunk begins with neither a blank (which readers drop after
                // the tag) nor the second half of a character.
                end = start + GedcomFormat::maximumContinuationChunk;
                while (end > start && (isBlank(piece.at(end)) || piece.at(end).isLowSurrogate()))
                    --end;
                if (end == start) {
                    // Nothing but blanks ahead: carry them all in this chunk rather than lose one.
                    end = start + GedcomFormat::maximumContinuationChunk;
                    while (end < piece.size() && (isBlank(piece.at(end)) || piece.at(end).isLowSurrogate()))
                        ++end;
                }
            }
            appendTagAtLevel(level, first ? GedcomFormat::tagContinued : GedcomFormat::tagConcatenated,
                             piece.sliced(start, end - start).toString());
            first = false;
            start = end;
        } while (start < piece.size());
    }
}

void GedcomExporter::generateHeader()
{
    using namespace GedcomFormat;
    appendTagAtLevel(0, tagHead);
    appendTagAtLevel(1, tagSource);
    appendTagAtLevel(2, tagName, programName);
    appendTagAtLevel(2, tagVersion, applicationVersion());
    appendTagAtLevel(2, tagCorporation, companyLine);
    const QString characterSet = GedcomExportFormats::characterSetName(m_documentStringEncoding, true);
    m_charLineStart = -1;
    if (!characterSet.isEmpty()) {
        m_charLineStart = m_text.size();
        appendTagAtLevel(1, tagCharacterSet, characterSet);
        m_charLineLength = m_text.size() - m_charLineStart;
    }
    appendTagAtLevel(1, tagGedcom);
    appendTagAtLevel(2, tagVersion, gedcomVersion);
    appendTagAtLevel(2, tagForm, gedcomForm);
}

void GedcomExporter::generateFooter()
{
    appendTagAtLevel(0, GedcomFormat::tagTrailer);
}

Result<void> GedcomExporter::openOutput()
{
    m_output.reset();
    m_utf16Encoder.reset();
    m_outputError.clear();
    if (m_documentStringEncoding == GedcomFormat::TextEncoding::MacOSRoman)
        return success();
    auto output = std::make_unique<QSaveFile>(m_exportPath);
    if (!output->open(QIODevice::WriteOnly))
        return Error{QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                         .arg(m_exportPath, output->errorString())};
    if (m_documentStringEncoding == GedcomFormat::TextEncoding::Utf16)
        m_utf16Encoder.emplace(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
    m_output = std::move(output);
    return success();
}

void GedcomExporter::writeOutputPart()
{
    if (!m_output || m_text.isEmpty())
        return;
    if (m_outputError.isEmpty()) {
        const QByteArray encoded =
            m_utf16Encoder ? QByteArray((*m_utf16Encoder)(QString::fromUtf8(m_text))) : QByteArray();
        const QByteArray &bytes = m_utf16Encoder ? encoded : m_text;
        if (m_output->write(bytes) != bytes.size())
            m_outputError = m_output->errorString();
    }
    // The capacity stays for the next part.
    m_text.resize(0);
    m_convertedSize = -1;
}

Result<void> GedcomExporter::writeToFile()
{
    if (m_output) {
        writeOutputPart();
        const std::unique_ptr<QSaveFile> output = std::move(m_output);
        if (!m_outputError.isEmpty() || !output->commit())
            return Error{
                QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                    .arg(m_exportPath, m_outputError.isEmpty() ? output->errorString() : m_outputError)};
        return success();
    }
    QByteArray bytes;
    switch (m_documentStringEncoding) {
    case GedcomFormat::TextEncoding::MacOSRoman: {
        Result<QByteArray> encoded = encodeMacOSRoman(QString::fromUtf8(m_text));
        if (!encoded)
            return Error{encoded.error()};
        bytes = std::move(encoded).value();
        if (m_charLineStart >= 0 && !isPureAscii(bytes)) {
            // The header is ASCII, so its characters and bytes line up.
            const QString line =
                QStringLiteral("1 %1 %2\r")
                    .arg(GedcomFormat::tagCharacterSet,
                         GedcomExportFormats::characterSetName(m_documentStringEncoding, false));
            bytes.replace(m_charLineStart, m_charLineLength, line.toLatin1());
        }
        break;
    }
    case GedcomFormat::TextEncoding::Utf16: {
        QStringEncoder encoder(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(QString::fromUtf8(m_text));
        break;
    }
    default:
        break; // the text is UTF-8 already
    }
    const QByteArray &written = bytes.isNull() ? m_text : bytes;

    QSaveFile file(m_exportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.commit())
        return Error{QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                         .arg(m_exportPath, file.errorString())};
    return success();
}

QString GedcomExporter::exportFolder() const
{
    return QFileInfo(m_exportPath).absolutePath();
}
