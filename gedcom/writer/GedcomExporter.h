#pragma once
// Writes one GEDCOM file from a document's object context: the header, the persons, the families
// they belong to, sources, media, notes, labels and the trailer, with the media files in a folder
// "Media" beside the file. The text goes to a temporary file a part of a megabyte or so at a time
// (a Mac OS Roman file's in one step at the end), which replaces the target only when everything
// succeeded; a failed run leaves an earlier file untouched. Synchronous, main thread only; the
// progress window, when set, shows it, and a cancel request on it ends the run with an error
// before the next group of records (persons, families, sources, media, notes, labels), before the
// file is replaced.
//
// The writer collects what its records point to while it writes them; an object's identifier is its
// 0-based position in the collection of its kind. The caller owns the writer (one run per writer);
// the context and the progress window belong to the caller.
//
// Methods are grouped by job: GedcomExporter.cpp (driver, collections, identifiers and links),
// GedcomExporter_Output.cpp (lines, header and trailer, the file written in parts),
// GedcomExporter_Reading.cpp (the store read ahead in parts), GedcomExporter_Persons.cpp (persons,
// families, places, coordinates, links), GedcomExporter_Records.cpp (sources, notes, media, labels,
// citations, change dates, date conversion).

#include "gedcom/GedcomFormat.h"
#include "gedcom/writer/GedcomExportOptions.h"
#include "model/PrivacyFilter.h"
#include "platform/foundation/Result.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BaseMedia;
class EntityDescription;
class PropertyDescription;
class RelationshipDescription;
class Event;
class Family;
class Progress;
class Label;
class ManagedObject;
class MediaContainer;
class Note;
class NoteContainer;
class ObjectContext;
class Person;
class SourceContainer;

class GedcomExporter final {
public:
    // The own name of a person in appendNameTagWithObject (no TYPE line).
    static constexpr int personNameType = 256;

    GedcomExporter(const QString &filePath, ObjectContext &context);
    ~GedcomExporter();
    GedcomExporter(const GedcomExporter &) = delete;
    GedcomExporter &operator=(const GedcomExporter &) = delete;

    // The whole export in one call, as the export commands and the web site use it: a writer for
    // the path with the options, run once. The web site passes the default encoding (UTF-8) and its
    // privacy switch, and no progress window.
    static Result<void> exportDocument(ObjectContext &context, const QString &filePath,
                                       const GedcomExportOptions &options, Progress *progress = nullptr);

    // ---- configuration, before runExport ----
    void setProgressWindow(Progress *progress) { m_progressWindow = progress; }
    void setEncoding(GedcomFormat::TextEncoding encoding) { m_documentStringEncoding = encoding; }
    void setConvertDatesToGEDCOMStandard(bool convert) { m_convertDatesToGEDCOMStandard = convert; }
    // Who is withheld; the default withholds nobody. setHideLivingPersonDetails(hide) sets
    // PrivacyFilter(hide).
    void setPrivacyFilter(const PrivacyFilter &filter) { m_privacy = filter; }
    void setHideLivingPersonDetails(bool hide) { m_privacy = PrivacyFilter(hide); }
    void setOptions(const GedcomExportOptions &options);
    // The persons to write in this order; a person given twice is written once (first position).
    void setPersonsArray(const QList<Person *> &persons);
    // Makes every source of the context the sources collection. Fails when they cannot be fetched.
    Result<void> useAllSources();
    void setSourcesArray(const QList<ManagedObject *> &sources);

    // The export: collects, writes the records and the media files, then the file. An error names
    // what failed (a fetch, the "Media" folder, a medium's file, the file itself); then the target
    // file is as it was before.
    Result<void> runExport();

    // ---- results and state ----
    const QString &exportPath() const { return m_exportPath; }
    // The text built so far and not yet written to the file: the whole text of appends outside
    // runExport and of a Mac OS Roman run; of other runs only the part since the last one written.
    const QString &documentString() const;
    GedcomFormat::TextEncoding documentStringEncoding() const { return m_documentStringEncoding; }
    const PrivacyFilter &privacyFilter() const { return m_privacy; }
    bool hideLivingPersonDetails() const { return m_privacy.hidesLivingPersonDetails(); }
    bool convertDatesToGEDCOMStandard() const { return m_convertDatesToGEDCOMStandard; }
    const QList<Person *> &persons() const { return m_persons.items; }
    const QList<Family *> &families() const { return m_families.items; }
    const QList<ManagedObject *> &sources() const { return m_sources.items; }
    const QList<Note *> &notes() const { return m_notes.items; }
    const QList<BaseMedia *> &medias() const { return m_medias.items; }
    const QList<ManagedObject *> &labels() const { return m_labels.items; }

    // ---- collections (GedcomExporter.cpp) ----
    Result<void> fetchAllPersons();
    Result<void> fetchAllSources();
    Result<void> fetchAllLabels();
    void addFamilyToDependencies(Family *family);
    void addSourceToDependencies(ManagedObject *source);
    void addNoteToDependencies(Note *note);
    void addMediaToDependencies(BaseMedia *media);

    // Identifiers: nullopt for an object that is not collected (a person outside the export).
    std::optional<QString> linkStringForPerson(const Person *person) const;
    std::optional<QString> linkStringForFamily(const Family *family) const;
    std::optional<QString> linkStringForSource(const ManagedObject *source) const;
    std::optional<QString> linkStringForNote(const Note *note) const;
    std::optional<QString> identifierForMedia(const BaseMedia *media) const;
    std::optional<QString> linkStringForLabel(const ManagedObject *label) const;
    // The medium's position as a plain decimal (the base name of its file); nullopt when uncollected.
    std::optional<QString> fileNameForMedia(const BaseMedia *media) const;

    // ---- lines (GedcomExporter.cpp) ----
    // A line with a value: line breaks in the content become a blank (no value can start a line of
    // its own) and every "@" is doubled. An empty or null content gives the tag alone.
    void appendTagAtLevel(int level, QLatin1String tag, const QString &content = QString());
    void appendTagAtLevel(int level, QStringView tag, const QString &content = QString());
    // A DATE line: as appendTagAtLevel, except that calendar escapes ("@#DJULIAN@") are no pointers
    // and go out as they are.
    void appendDateAtLevel(int level, const QString &date);
    // A line whose content is an identifier, written as it is.
    void appendPointerAtLevel(int level, QLatin1String tag, const QString &identifier);
    void appendString(QStringView string, bool lineBreak = true);
    // A multi-line text as CONT and CONC lines at the level: every line of the text is one CONT
    // line (blank lines too), continued in CONC chunks of at most 255 characters that never begin
    // with a blank and never split a character.
    void appendContinuationLinesAtLevel(int level, const QString &text);
    void generateHeader();
    void generateFooter();
    // Converts the text and writes it atomically. Fails when the file cannot be written.
    Result<void> writeToFile();

    // ---- persons and families (GedcomExporter_Persons.cpp) ----
    Result<void> generatePersons();
    void addDependenciesToExportForPerson(Person *person);
    void generateNameAndSex(Person *person);
    // object is a Person or an AdditionalName; type personNameType for the own name.
    void appendNameTagWithObject(const ManagedObject *object, int type);
    void generatePersonEvents(Person *person);
    void generatePersonFacts(Person *person);
    void generateFamilyReferencesForPerson(Person *person, int level);
    void generatePlaceStructureForEvent(const Event *event);
    void generateCoordinateForEvent(const Event *event);
    // Whether the privacy filter withholds the person's details.
    bool isHiddenPerson(const Person *person) const;
    Result<void> generateFamilies();
    void addDependenciesToExportForFamily(Family *family);
    void generateFamilyEvents(Family *family);
    void generateLinks(Family *family);

    // ---- sources, notes, media, labels (GedcomExporter_Records.cpp) ----
    void generateSourceListForObject(const ManagedObject *object, int level);
    void generateNoteListForObject(const ManagedObject *object, int level);
    void generateMediaListForObject(const ManagedObject *object, int level);
    void generateMediaRelationTagsForRelation(const ManagedObject *relation, int level);
    void generateLabelLinkForObject(const ManagedObject *object, int level);
    void generateChangeAndCreationDateForObject(const ManagedObject *object, int level);
    QString convertDateString(const QString &date) const;
    Result<void> generateSources();
    void generateSource(ManagedObject *source);
    void addDependenciesToExportForSource(ManagedObject *source);
    // The media files, then the records. Fails when the folder or a file cannot be written.
    Result<void> generateMedia();
    Result<void> writeMediaToFile();
    void generateMedia(BaseMedia *media);
    void addDependenciesToExportForMedia(BaseMedia *media);
    Result<void> generateNotes();
    void generateNote(Note *note);
    void generateLabels();
    void generateLabel(const ManagedObject *label);

private:
    // The relationship keys that the reading and the records both follow.
    static inline const QString sourceRelationsKey = QStringLiteral("sourceRelations");
    static inline const QString notesKey = QStringLiteral("notes");

    // An ordered collection that holds an object at most once; an object keeps its position.
    // Positions are looked up for every pointer written, so the objects of one store table (all
    // of a kind normally are) find theirs by primary key in a plain array; others in a hash.
    template <typename T> struct Collection {
        QList<T *> items;
        int rootIndex = -1;
        std::vector<qint32> byKey; // position + 1, 0 for none
        QHash<const T *, qsizetype> others;

        qint32 *slotFor(const T *object, bool grow)
        {
            const int root = object->entity()->rootIndex();
            if (rootIndex < 0 && grow)
                rootIndex = root;
            const qint64 key = object->primaryKey();
            if (root != rootIndex || key <= 0)
                return nullptr;
            if (key >= qint64(byKey.size())) {
                if (!grow)
                    return nullptr;
                byKey.resize(std::size_t(std::max<qint64>(key + 1, qint64(byKey.size()) * 2)), 0);
            }
            return &byKey[std::size_t(key)];
        }
        bool add(T *object)
        {
            if (!object)
                return false;
            if (qint32 *slot = slotFor(object, true)) {
                if (*slot)
                    return false;
                *slot = qint32(items.size() + 1);
            } else {
                if (others.contains(object))
                    return false;
                others.insert(object, items.size());
            }
            items.append(object);
            return true;
        }
        std::optional<qsizetype> position(const T *object) const
        {
            if (!object)
                return std::nullopt;
            if (const qint32 *slot = const_cast<Collection *>(this)->slotFor(object, false))
                return *slot ? std::optional<qsizetype>(*slot - 1) : std::nullopt;
            const auto it = others.constFind(object);
            if (it == others.cend())
                return std::nullopt;
            return *it;
        }
        void assign(const QList<T *> &objects)
        {
            items.clear();
            rootIndex = -1;
            byKey.clear();
            others.clear();
            items.reserve(objects.size());
            for (T *object : objects)
                add(object);
        }
    };

    // What the document holds at all, counted before a large export. A kind without any object is
    // not asked for: its lists are left unread.
    struct PresentKinds {
        bool families = true;
        bool childRelations = true;
        bool events = true;
        bool facts = true;
        bool additionalNames = true;
        bool notes = true;
        bool citations = true;
        bool mediaLinks = true;
        bool coordinates = true;
        bool regions = true;
    };
    PresentKinds m_present;
    // Read in parts from a document without unsaved changes: the objects of the containers' table
    // whose citations (or notes) were read, and those that some of them point to. The lists of the
    // others that were read are empty, and are not asked.
    struct Pointees {
        bool known = false;
        int rootIndex = -1;
        std::vector<bool> read;    // by primary key
        std::vector<bool> pointed; // by primary key
        void mark(std::vector<bool> &marks, const ManagedObject *object);
        bool mayHave(const ManagedObject *object) const;
    };
    Pointees m_cited;
    Pointees m_annotated;
    void notePointees(Pointees &pointees, const RelationshipDescription *toOne,
                      const std::vector<const ManagedObject *> &containers,
                      const QList<ManagedObject *> &links);
    // What a person's record and its dependencies both read.
    struct PersonParts {
        QList<Family *> asParent;
        QList<Family *> asChild;
        QList<int> asChildTypes;       // the relation type in each family of asChild
        QList<ManagedObject *> events; // empty for a hidden person
        QList<ManagedObject *> facts;  // empty for a hidden person
        bool hidden = false;
    };
    PersonParts partsOf(const Person *person) const;
    // A stored to-one as objectForKey answers it, read without the derived-key checks of the
    // model classes' valueForKey on the way (the keys the writer reads are all stored).
    static ManagedObject *storedObject(const ManagedObject *object, const QString &key);
    // A stored key that the writer reads from many objects, one entity after another: its
    // property is looked up by name only when the entity differs from that of the object before.
    class StoredKey {
    public:
        explicit StoredKey(const QString &key) : m_key(key) {}
        // primitiveValueForKey of the key.
        QVariant of(const ManagedObject *object);

    private:
        QString m_key;
        const EntityDescription *m_entity = nullptr;
        const PropertyDescription *m_property = nullptr;
    };
    static ManagedObject *storedObject(const ManagedObject *object, StoredKey &key);
    struct StoredKeys {
        StoredKey family{QStringLiteral("family")};
        StoredKey source{QStringLiteral("source")};
        StoredKey coordinate{QStringLiteral("coordinate")};
        StoredKey man{QStringLiteral("man")};
        StoredKey woman{QStringLiteral("woman")};
        StoredKey child{QStringLiteral("child")};
        StoredKey label{QStringLiteral("label")};
        StoredKey changeDate{QStringLiteral("changeDate")};
        StoredKey creationDate{QStringLiteral("creationDate")};
        StoredKey firstName{QStringLiteral("firstName")};
        StoredKey lastName{QStringLiteral("lastName")};
        StoredKey nameMiddle{QStringLiteral("nameMiddle")};
        StoredKey namePrefix{QStringLiteral("namePrefix")};
        StoredKey nameSuffix{QStringLiteral("nameSuffix")};
    };
    mutable StoredKeys m_keys;
    // Visits the members of a to-many key in objectsForKey's order; a stored list is not copied.
    template <typename Visit>
    static void forEachMember(const ManagedObject *object, const QString &key, Visit &&visit)
    {
        if (const std::vector<ManagedObject *> *members = object->membersForKey(key)) {
            for (ManagedObject *member : *members)
                visit(member);
            return;
        }
        for (ManagedObject *member : object->objectsForKey(key))
            visit(member);
    }
    void addDependenciesToExportForPerson(const Person *person, const PersonParts &parts);
    void generatePersonEvents(const QList<ManagedObject *> &events);
    void generatePersonFacts(const QList<ManagedObject *> &facts);
    void generateFamilyReferences(const PersonParts &parts, int level);
    QList<Family *> familiesAsParentOf(const Person *person) const;
    QList<Family *> familiesAsChildOf(const Person *person, QList<int> *relationTypes = nullptr) const;
    QList<ManagedObject *> sourcesCitedBy(const SourceContainer *object) const;
    QList<Note *> notesOf(const NoteContainer *object) const;
    QList<BaseMedia *> mediaOf(const MediaContainer *object) const;
    QList<ManagedObject *> eventsOf(const Person *person) const;
    QList<ManagedObject *> eventsOf(const Family *family) const;

    // From this many given persons on (and always for all persons), the export reads its records a
    // part at a time: a part's records with everything below them in a few fetches, written, then
    // let go again, so that a large document is never in memory whole. A handful of given persons
    // reads its few objects on demand.
    static constexpr qsizetype prefetchThreshold = 1000;
    static constexpr qsizetype recordsPerPart = 4096;
    // Families are met in the order of their members, not of their keys: larger parts keep the
    // runs of near keys they are read by long.
    static constexpr qsizetype familiesPerPart = 16384;
    bool m_readsInParts = false;
    // Where the objects the export loaded begin; those loaded before it stay as they were.
    std::size_t m_loadedMark = 0;
    // The entities and to-ones the parts are read through; nullptr for one the model lacks.
    struct PartKeys {
        const EntityDescription *person = nullptr;
        const EntityDescription *family = nullptr;
        const EntityDescription *source = nullptr;
        const EntityDescription *media = nullptr;
        const EntityDescription *note = nullptr;
        const RelationshipDescription *eventOfPerson = nullptr;
        const RelationshipDescription *factOfPerson = nullptr;
        const RelationshipDescription *nameOfPerson = nullptr;
        const RelationshipDescription *childRelationOfChild = nullptr;
        const RelationshipDescription *familyOfMan = nullptr;
        const RelationshipDescription *familyOfWoman = nullptr;
        const RelationshipDescription *eventOfFamily = nullptr;
        const RelationshipDescription *childRelationOfFamily = nullptr;
        const RelationshipDescription *citationOfContainer = nullptr;
        const RelationshipDescription *noteOfContainer = nullptr;
        const RelationshipDescription *mediaLinkOfContainer = nullptr;
        const RelationshipDescription *coordinateOfEvent = nullptr;
        const RelationshipDescription *regionOfMediaLink = nullptr;
    };
    PartKeys m_partKeys;
    Result<void> prepareReadingInParts();
    // Reads the records at [from, to) of a collection with what their records and dependencies
    // read; releasePart lets the export's objects go again.
    // The records, what below reads under them, and the links of both.
    Result<void> readPart(const std::vector<const ManagedObject *> &records, const EntityDescription *entity,
                          const std::vector<const RelationshipDescription *> &below);
    Result<void> readPersonsPart(qsizetype from, qsizetype to);
    Result<void> readFamiliesPart(qsizetype from, qsizetype to);
    // Sources, media and notes: the records and their note and media links (media their citations too).
    Result<void> readRecordsPart(const std::vector<const ManagedObject *> &records,
                                 const EntityDescription *entity);
    template <typename T>
    Result<void> readRecordsPart(const QList<T *> &records, qsizetype from, qsizetype to,
                                 const EntityDescription *entity)
    {
        return readRecordsPart(
            std::vector<const ManagedObject *>(records.begin() + from, records.begin() + to), entity);
    }
    // Loads the faults among the objects of the entity, by runs of near keys.
    Result<void> readObjects(const EntityDescription *entity,
                             const std::vector<const ManagedObject *> &objects);
    // Loads the objects whose to-one points to one of the owners (those of its destination's kind),
    // filling the owners' lists; answers the objects read. With listsOnly, fills the lists alone
    // (their members stay faults) and answers none.
    Result<QList<ManagedObject *>> readPointingInto(const RelationshipDescription *toOne,
                                                    const std::vector<const ManagedObject *> &owners,
                                                    bool listsOnly = false);
    // The citations, notes and media links of the containers, the coordinates of the events among
    // them and the regions of the media links.
    Result<void> readLinksOf(const std::vector<const ManagedObject *> &containers);
    void releasePart();
    // The to-ones read below the records of a part, those the document has.
    std::vector<const RelationshipDescription *> belowPersonsRead() const;
    std::vector<const RelationshipDescription *> belowFamiliesRead() const;
    // The citations, notes, coordinates and media links (regions follow media links).
    std::vector<const RelationshipDescription *> linksRead() const;
    // Whether a part below its records needs the lists of the to-one alone, not its objects.
    bool readsListsOnly(const RelationshipDescription *toOne) const;
    // Whether the objects read through the to-one (events and facts) have links of their own to read.
    bool readsContainers(const RelationshipDescription *toOne) const;
    // The reads of a part as the functions above ask for them, in that order, for the store to read
    // ahead while the part before is written.
    std::vector<KeyRangeRead> planPersonsPart(qsizetype from, qsizetype to) const;
    std::vector<KeyRangeRead> planFamiliesPart(qsizetype from, qsizetype to) const;
    std::vector<KeyRangeRead> planRecordsPart(const std::vector<const ManagedObject *> &records,
                                              const EntityDescription *entity) const;
    template <typename T>
    std::vector<KeyRangeRead> planRecordsPart(const QList<T *> &records, qsizetype from, qsizetype to,
                                              const EntityDescription *entity) const
    {
        return planRecordsPart(
            std::vector<const ManagedObject *>(records.begin() + from, records.begin() + to), entity);
    }
    // The records, what below reads under them, and the links of both.
    std::vector<KeyRangeRead> planPart(const std::vector<const ManagedObject *> &records,
                                       const EntityDescription *entity,
                                       const std::vector<const RelationshipDescription *> &below) const;
    void planObjects(std::vector<KeyRangeRead> &plan, const EntityDescription *entity,
                     const std::vector<const ManagedObject *> &objects) const;
    // Answers the index of the read in the plan; the owners are those given and the rows of the
    // reads ownersOfReads.
    size_t planPointingInto(std::vector<KeyRangeRead> &plan, const RelationshipDescription *toOne,
                            const std::vector<const ManagedObject *> &owners,
                            std::vector<size_t> ownersOfReads) const;
    void readAhead(std::vector<KeyRangeRead> plan);
    void planLinksOf(std::vector<KeyRangeRead> &plan, const std::vector<const ManagedObject *> &containers,
                     const std::vector<size_t> &containersOfReads) const;
    // Visits the positions from first on of a collection that the visits do not grow, a part at a
    // time: each part read before its visits and let go after them. The store reads the next
    // part's rows (as plan names them) while this part is read and visited; with the last part,
    // beforeLast queues the first part of what comes next. The parts grow from an eighth of
    // perPart: the first one is read while the writer waits, unless queued before.
    template <typename T, typename Read, typename Plan, typename Visit>
    Result<void> inParts(const QList<T *> &records, qsizetype first, Read &&read, Plan &&plan, Visit &&visit,
                         qsizetype perPart = recordsPerPart, const std::function<void()> &beforeLast = {})
    {
        qsizetype size = firstPartSize(perPart);
        for (qsizetype from = first; from < records.size();
             from += size, size = std::min(size * 2, perPart)) {
            const qsizetype to = std::min(records.size(), from + size);
            if (m_readsInParts) {
                if (from == first && !takeQueuedPart(&records, from, to))
                    readAhead(plan(from, to));
                // The next part is read behind this one, while this one is taken and written.
                if (to < records.size())
                    readAhead(plan(to, std::min(records.size(), to + std::min(size * 2, perPart))));
                else if (beforeLast)
                    beforeLast();
                if (Result<void> fetched = read(from, to); !fetched)
                    return fetched;
            }
            for (qsizetype i = from; i < to; ++i)
                visit(i);
            if (m_readsInParts)
                releasePart();
        }
        return success();
    }
    static constexpr qsizetype firstPartSize(qsizetype perPart)
    {
        return std::max<qsizetype>(perPart / 8, 1);
    }
    // The first part of a walk over records, queued ahead (complete: the records do not grow any
    // more; else only a first part they already fill is). The walk takes it instead of queuing it.
    template <typename T, typename Plan>
    void queueFirstPart(const QList<T *> &records, qsizetype perPart, bool complete, Plan &&plan)
    {
        const qsizetype to = std::min(records.size(), firstPartSize(perPart));
        if (!m_readsInParts || to == 0 || (!complete && to < firstPartSize(perPart)))
            return;
        readAhead(plan(0, to));
        m_queuedPart = {&records, 0, to};
    }
    // Whether [from, to) of records is the part queued ahead; forgets it either way.
    bool takeQueuedPart(const void *records, qsizetype from, qsizetype to);
    struct QueuedPart {
        const void *records = nullptr;
        qsizetype from = 0;
        qsizetype to = 0;
    } m_queuedPart;
    // inParts over records of one kind, each part read with what sits below its records.
    template <typename T, typename Visit>
    Result<void> recordsInParts(const QList<T *> &records, qsizetype first, const EntityDescription *entity,
                                Visit &&visit, const std::function<void()> &beforeLast = {})
    {
        return inParts(
            records, first,
            [&](qsizetype from, qsizetype to) { return readRecordsPart(records, from, to, entity); },
            [&](qsizetype from, qsizetype to) { return planRecordsPart(records, from, to, entity); },
            std::forward<Visit>(visit), recordsPerPart, beforeLast);
    }
    // The notes are all known once the sources and media are collected: their first part is read
    // while the last sources or media are written.
    void queueNotes();
    // Sources and media point to each other; collects until neither grows, so that a partial
    // export writes a record for every pointer.
    Result<void> collectDependenciesOfSourcesAndMedia();
    // The wall-clock time of a stored moment in the computer's time zone (as a plain date and time).
    QDateTime localWallClock(const QDateTime &date);
    QHash<qint64, int> m_utcOffsets;
    // "dd MMM yyyy" of each day met, by Julian day.
    QHash<qint64, QString> m_dayTexts;
    // The DATE and TIME values of the instant's second last written.
    struct StampTexts {
        qint64 second;
        QString day;
        QString time;
    };
    std::optional<StampTexts> m_lastStamp;
    // The tag of an event by its kind and type.
    // The stored keys of an event that the writer reads, by entity: read by property, not name.
    struct EventKeys {
        const PropertyDescription *type = nullptr;
        const PropertyDescription *date = nullptr;
        const PropertyDescription *place = nullptr;
        const PropertyDescription *country = nullptr;
        const PropertyDescription *userDescription = nullptr;
        const PropertyDescription *agency = nullptr;
        const PropertyDescription *address = nullptr;
        const PropertyDescription *cause = nullptr;
    };
    const EventKeys &eventKeysOf(const Event *event);
    QHash<const EntityDescription *, EventKeys> m_eventKeys;
    QString eventTag(const Event *event, const EventKeys &keys);
    void generatePlaceStructureForEvent(const Event *event, const EventKeys &keys);
    // One event of a person or a family with everything below it.
    void generateEvent(const Event *event);
    QHash<std::pair<const EntityDescription *, int>, QString> m_eventTags;
    // Makes room for up to room characters at the end of the text and answers where they go;
    // endWriting cuts the text back to what was written (up to end).
    char *beginWriting(qsizetype room);
    void endWriting(const char *end);
    template <typename Tag> void appendLine(int level, Tag tag, const QString &content);
    // "@I12@" and its kin, written straight into the text.
    void appendIdentifier(char16_t kind, qsizetype position);
    // A record's first line ("0 @I12@ INDI"); the identifier is left out for an uncollected object.
    void appendRecordLine(char16_t kind, std::optional<qsizetype> position, QLatin1String record);
    // A pointer line ("1 FAMS @F3@"), nothing for an uncollected object.
    void appendPointerLine(int level, QLatin1String tag, char16_t kind, std::optional<qsizetype> position);
    void setProgress(const QString &informativeTextKey, double value);
    void setProgressText(const QString &formatKey, qsizetype position, qsizetype count, qsizetype every);
    std::optional<QString> identifierAt(char16_t kind, std::optional<qsizetype> position) const;
    // The directory of the file, where "Media" goes.
    QString exportFolder() const;

    ObjectContext &m_context;
    QString m_exportPath;
    Progress *m_progressWindow = nullptr;
    GedcomFormat::TextEncoding m_documentStringEncoding = GedcomFormat::TextEncoding::Utf8;
    PrivacyFilter m_privacy;
    bool m_convertDatesToGEDCOMStandard = false;
    bool m_personsGiven = false;

    // The text as UTF-8; documentString converts it when asked.
    QByteArray m_text;
    // The file being written while runExport lasts, for the encodings written a part at a time.
    static constexpr qsizetype outputPartBytes = qsizetype(1) << 20;
    std::unique_ptr<QSaveFile> m_output;
    std::optional<QStringEncoder> m_utf16Encoder; // keeps the byte-order mark to the first part
    QString m_outputError;
    Result<void> openOutput();
    // Writes the text so far to the file and empties it (a failed write is remembered).
    void writeOutputPart();
    mutable QString m_documentString;
    mutable qsizetype m_convertedSize = -1;
    // Where the header's CHAR line lies in the text (it changes for non-ASCII Mac OS Roman output).
    qsizetype m_charLineStart = -1;
    qsizetype m_charLineLength = 0;

    Collection<Person> m_persons;
    Collection<Family> m_families;
    Collection<ManagedObject> m_sources;
    Collection<Note> m_notes;
    Collection<BaseMedia> m_medias;
    Collection<ManagedObject> m_labels;
    // The file of each written medium ("Media/0.png") and its FORM value.
    struct WrittenMediaFile {
        QString path;
        QString form;
    };
    QHash<const BaseMedia *, WrittenMediaFile> m_mediaFiles;
    // Collection positions already worked through by collectDependenciesOfSourcesAndMedia.
    qsizetype m_sourcesCollected = 0;
    qsizetype m_mediasCollected = 0;
};
