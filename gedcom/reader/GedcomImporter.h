#pragma once
// Reads one GEDCOM file into a document's object context: finds the file's records, then imports
// them in a fixed order of passes, each reading its records' lines from the file a window at a time
// (GedcomRecordReader), so that a file of any size is never in memory whole. The caller owns the importer and
// reads its results (the identifier maps and the dropped lines) afterwards. Runs synchronously on
// the calling thread, which alone touches the context; unhandled input is never fatal and the
// import always runs to its end (a cancel request on its progress is not asked).
//
// Threads: each pass starts one read-ahead thread that reads and builds the next window of the
// file's records (strings, dates and names parsed) while the calling thread imports the current
// one; it never touches the context. When it cannot start, the calling thread reads the windows
// itself.
//
// The methods are grouped by record kind, each group in a file of its own:
// GedcomImporter.cpp (driver and record windows), GedcomImporter_Persons.cpp, GedcomImporter_Families.cpp,
// GedcomImporter_SourcesNotes.cpp, GedcomImporter_Media.cpp, GedcomImporter_Labels.cpp.

#include "gedcom/reader/GedcomDroppedLine.h"
#include "gedcom/reader/GedcomImporterLine.h"
#include "gedcom/reader/GedcomRecordReader.h"
#include "platform/foundation/Result.h"
#include "platform/store/ObjectID.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class ChangeDateManager;
class DateTextReader;
class EntityDescription;
class Event;
class GedcomImportWarnings;
class Progress;
class ManagedObject;
class ObjectContext;

// The objects an import made, by the file's cross-reference tags. Keeps each object's entity and
// key, not the object: saving as it goes, the import lets the context forget saved objects, and
// value asks the context for them again.
class GedcomObjectMap final {
public:
    explicit GedcomObjectMap(ObjectContext &context) : m_context(&context) {}
    void insert(const QString &tag, ManagedObject *object);
    void remove(const QString &tag);
    // nullptr for a tag not in the map.
    ManagedObject *value(const QString &tag) const;
    bool contains(const QString &tag) const { return find(tag) != nullptr; }
    // The tag of an object in the map, by a search through all of it; defaultTag when none.
    QString key(const ManagedObject *object, const QString &defaultTag = QString()) const;
    qsizetype size() const { return m_packedCount + m_refs.size(); }
    bool isEmpty() const { return size() == 0; }
    void reserve(qsizetype size);

    // A tag of the usual shape ("@I42@": an at sign, one to three ASCII letters, a number of up to
    // twelve digits without leading zeros, an at sign) as a non-zero integer, and back; 0 for any
    // other tag. Such tags, most of a file's, go to a table of plain integers: a large file's
    // persons map is looked up for every family member.
    static quint64 packedTag(QStringView tag);
    static QString unpackedTag(quint64 code);

private:
    struct Ref {
        const EntityDescription *entity = nullptr;
        qint64 key = 0;
    };
    struct Slot {
        quint64 code = 0; // 0: empty
        Ref ref;
    };
    const Ref *find(const QString &tag) const;
    std::size_t slotOf(quint64 code) const;
    void growPacked();

    ObjectContext *m_context;
    std::vector<Slot> m_slots; // open addressing, probing in steps of 17 slots; a power of two in size
    qsizetype m_packedCount = 0;
    QHash<QString, Ref> m_refs; // tags of other shapes
};

// Records of the kinds an import report compares: found in a file, or made in a context.
struct GedcomRecordCounts {
    qsizetype persons = 0;
    qsizetype families = 0;
    qsizetype sources = 0;
    qsizetype media = 0;
    bool operator==(const GedcomRecordCounts &) const = default;
};

class GedcomImporter final {
public:
    // The change-date manager may be null (a new document has none yet).
    GedcomImporter(ObjectContext &context, ChangeDateManager *changeDateManager);
    ~GedcomImporter();
    GedcomImporter(const GedcomImporter &) = delete;
    GedcomImporter &operator=(const GedcomImporter &) = delete;

    // Configuration, before importFileAtPath. Neither the progress window nor the sheet is owned.
    void setProgressWindow(Progress *progress) { m_progressWindow = progress; }
    void setWarningSheet(GedcomImportWarnings *sheet) { m_warningSheet = sheet; }
    void setOpenWarningSheetAfterImport(bool open) { m_openWarningSheetAfterImport = open; }
    void setSaveWhileImporting(bool save) { m_saveWhileImporting = save; }
    // Runs once every record is in, before the last save of an import that saves as it goes: what
    // it changes goes into the file with the records, before the store builds its indexes.
    void setBeforeLastSave(std::function<void()> work) { m_beforeLastSave = std::move(work); }

    // The whole import. The results are the objects in the context, the maps and droppedLines.
    // Fails, naming the file, before anything is imported or shown when the path is no regular file
    // or cannot be read; fails after the import when saving as it went could not write the records
    // (they stay in the context).
    Result<void> importFileAtPath(const QString &path);

    // The whole-file line reader: decodes the file into documentString (empty when it cannot be
    // decoded), for callers that want the text itself; the import reads the file in windows instead.
    void generateDocumentStringWithPath(const QString &path);
    const QString &documentString() const { return m_documentString; }

    // For the record importers: a line that does not become data, reported with all its sublines
    // (which are then not reported apart). Lines tagged _UID, FAMS, REFN or FAMC are never reported
    // as not understood. The line number is known for lines of the record being imported.
    void addDroppedLine(const GedcomImporterLine *line,
                        GedcomDroppedLine::Reason reason = GedcomDroppedLine::Reason::NotUnderstood);
    // Turns every saved object of the context back into a fault, freeing its data.
    void refreshAllRegisteredObjects();

    // Results.
    ObjectContext &managedObjectContext() const { return m_context; }
    const QString &filePath() const { return m_filePath; }
    bool saveWhileImporting() const { return m_saveWhileImporting; }
    // The level-0 lines of the file, each the start of one record.
    qsizetype recordCount() const { return m_reader.recordCount(); }
    // The file's INDI, FAM, SOUR and OBJE records.
    GedcomRecordCounts fileRecordCounts() const;
    // The persons, families, sources and media the last import added to the context, less those it
    // removed again; known from the end of the import on (also to the warnings sheet).
    const GedcomRecordCounts &importedCounts() const { return m_importedCounts; }
    // The warnings sheet's format check over every date text the import gave an event: the patterns
    // that read them as full dates, found as they were read (each once), and the texts that were
    // not read ahead (each once), whose patterns are still to be found.
    const QSet<QString> &eventDateFormats() const { return m_eventDateFormats; }
    const QSet<QString> &eventDateTexts() const { return m_eventDateTexts; }
    // The events the last import gave a date text that does not read, in the order given; set only
    // when the context held no event before that import, so that they are all there are. The
    // warnings sheet then looks at these instead of searching every event.
    const std::optional<std::vector<ObjectID>> &eventsWithUnreadDates() const
    {
        return m_eventsWithUnreadDates;
    }
    // Everything of the file that did not become data, in the order met: the lines no importer
    // understood, values the model cannot hold, media files not found, records removed again and
    // records of kinds that are not imported. What the warnings sheet lists; valid after the
    // importer's line trees are gone.
    const QList<GedcomDroppedLine> &droppedLines() const { return m_droppedLines; }
    const GedcomObjectMap &personsMapping() const { return m_personsMapping; }
    const GedcomObjectMap &noteMapping() const { return m_noteMapping; }
    const GedcomObjectMap &sourceMapping() const { return m_sourceMapping; }
    const GedcomObjectMap &mediaMapping() const { return m_mediaMapping; }
    const GedcomObjectMap &labelMapping() const { return m_labelMapping; }

    // ---- passes (driver order) ----
    void preImportSources();
    void importLabels();
    void importMedia();
    void importNotes();
    void importSources();
    void importPersons();
    void importFamilies();

    // ---- persons (GedcomImporter_Persons.cpp) ----
    void parsePersonWithLine(const GedcomImporterLine &line);
    void parsePersonEvent(Event *event, const GedcomImporterLine &line);
    void parsePersonFact(ManagedObject *fact, const GedcomImporterLine &line);
    void parsePlaceStructureForEvent(Event *event, const GedcomImporterLine &line);
    void parseCoordinateForEvent(Event *event, const GedcomImporterLine &line);
    // The standard MAP structure under a PLAC line (LATI "N50.0833", LONG "E19.9167") as the event's
    // coordinate, for an event without a coordinate structure of this program's own.
    void parseMapCoordinateForEvent(Event *event, const GedcomImporterLine &placeLine);

    // ---- families (GedcomImporter_Families.cpp) ----
    void parseFamilyWithLine(const GedcomImporterLine &line);
    void parseFamilyEvent(Event *event, const GedcomImporterLine &line);

    // ---- sources and notes (GedcomImporter_SourcesNotes.cpp) ----
    void addSourceWithLine(const GedcomImporterLine &line, ManagedObject *sourceContainer);
    void importContentInSource(ManagedObject *source, const GedcomImporterLine &line);
    QString parseTextTagForSourceFromLine(const GedcomImporterLine &line) const;
    ManagedObject *findOrImportNoteWithLine(const GedcomImporterLine &line);
    void importContentInNote(ManagedObject *note, const GedcomImporterLine &line);

    // ---- media (GedcomImporter_Media.cpp) ----
    ManagedObject *findOrImportMediaWithLine(const GedcomImporterLine &line, ManagedObject *mediaContainer);
    void importContentInMedia(ManagedObject *media, const GedcomImporterLine &line);
    void importContentInMediaRelation(ManagedObject *relation, const GedcomImporterLine &line);
    std::optional<QString> searchSubFoldersAtPath(const QString &folder, const QString &fileName,
                                                  int level) const;

    // ---- labels and change dates (GedcomImporter_Labels.cpp) ----
    void importContentInLabel(ManagedObject *label, const GedcomImporterLine &line);
    ManagedObject *findLabelWithLine(const GedcomImporterLine &line) const;
    void importChangeDateForObject(ManagedObject *object, const GedcomImporterLine &line);
    std::optional<QDateTime> importDateFromLine(const GedcomImporterLine &line) const;

private:
    ObjectContext &m_context;
    ChangeDateManager *m_changeDateManager = nullptr;
    Progress *m_progressWindow = nullptr;
    GedcomImportWarnings *m_warningSheet = nullptr;
    bool m_openWarningSheetAfterImport = true;
    bool m_saveWhileImporting = false;
    std::function<void()> m_beforeLastSave;

    QString m_filePath;
    QString m_documentString;
    // The records, found in one sweep over the file; each pass reads and decodes the records it
    // imports and builds their line trees a window at a time, so that only one window of text and
    // lines is in memory, never the file's.
    enum class RecordKind : quint8 { Person, Family, Source, Note, Media, Label, Other };
    GedcomRecordReader m_reader;
    class RecordWindows;
    // The trees of windows whose lines the results still point to (dropped lines, media notes that
    // wait for the notes pass).
    std::vector<std::unique_ptr<GedcomImporterLine>> m_keptTrees;
    void scanRecords();
    // Calls import with every record of the kind, in file order.
    void forEachRecord(RecordKind kind, const std::function<void(const GedcomImporterLine &record)> &import);
    QList<GedcomDroppedLine> m_droppedLines;
    GedcomRecordCounts m_importedCounts;
    QSet<QString> m_eventDateFormats;
    QSet<QString> m_eventDateTexts;
    std::optional<std::vector<ObjectID>> m_eventsWithUnreadDates;
    GedcomRecordCounts contextCounts() const;
    // The dates of the current window's DATE lines and its persons' split names, made on the
    // thread that built the window; null outside the persons and families passes.
    struct ReadAhead;
    const ReadAhead *m_readAhead = nullptr;
    // The pattern of the reader's list last added to m_eventDateFormats: most dates of a file repeat it.
    const QString *m_lastEventDateFormat = nullptr;
    // The date line's text given to the event, with the reading made ahead if there is one.
    void setDateOfEvent(Event *event, const GedcomImporterLine &dateLine);
    // The record being imported and its line number, for the line numbers of dropped lines.
    const GedcomImporterLine *m_currentRecord = nullptr;
    qsizetype m_currentRecordLine = 0;
    void setCurrentRecord(const GedcomImporterLine *record, std::size_t index);
    // Records of the kinds no pass imports (HEAD and TRLR aside), reported whole.
    void reportRecordsNotImported();
    GedcomObjectMap m_personsMapping{m_context};
    // "nameFormat", read at the first name of the persons pass: a pass runs no event loop in which
    // it could change, and reading it per name was a large part of a name's cost.
    std::optional<qint64> m_nameFormat;
    GedcomObjectMap m_noteMapping{m_context};
    GedcomObjectMap m_sourceMapping{m_context};
    GedcomObjectMap m_mediaMapping{m_context};
    GedcomObjectMap m_labelMapping{m_context};
    // Stamps on the local clock by the parsed day (its Julian day number in milliseconds plus
    // its time) and the seconds the TIME lines add, as importDateFromLine made them: a file's stamps repeat
    // (records changed together), and each new one costs a conversion through the system's time zone rules.
    mutable QHash<std::pair<qint64, qint64>, QDateTime> m_localStamps;
    // The last DATE line read with at most one TIME line, by their texts, and what it gave: most
    // change dates of a file follow one another alike, and then need no reading at all.
    struct LastStamp {
        QString day;
        QString time; // empty without a TIME line, which reads as an empty one
        std::optional<QDateTime> stamp;
    };
    mutable std::optional<LastStamp> m_lastStamp;

    // Private helpers of the driver, sources, notes and labels go below this line.
    // importDateFromLine without its memo of the last stamp.
    std::optional<QDateTime> readDateOfLine(const GedcomImporterLine &line) const;
    // One pass of the driver over the level-0 lines: counts the records it selects, updates the text
    // under the bar (with a progress-text key) and saves periodically (with saveWhileImporting).
    void runRecordPass(RecordKind kind, void (GedcomImporter::*import)(const GedcomImporterLine &line),
                       const QString &progressTextKey, qsizetype saveInterval);
    // Before a pass: the informative text and the progress value, only with a progress window.
    void showPassInformation(const QString &informativeTextKey, double progress);
    void saveAndTurnIntoFaults();
    // The failure of the last save while importing; empty once a later save succeeded.
    QString m_saveFailure;
    // The context's object count after the last save (or at the start), for objectSaveInterval.
    int m_objectsAtLastSave = 0;
    // The context's keys before the import: only objects the import made are forgotten after a save.
    std::vector<qint64> m_keysBeforeImport;
    void preImportSourceWithLine(const GedcomImporterLine &line);
    void importNoteRecordWithLine(const GedcomImporterLine &line);
    void importSourceRecordWithLine(const GedcomImporterLine &line);
    // A note with the text and dates of one that already has an owner, so that every record
    // pointing to a NOTE record gets the text.
    ManagedObject *copyOfNote(ManagedObject *note);

    // Reports a record removed again as a whole, in place of what was reported of it since the
    // dropped lines numbered droppedBefore.
    void discardRecord(const GedcomImporterLine &record, qsizetype droppedBefore);
    // Reports every subline of the line whose tag is not among those read.
    void dropSublinesExcept(const GedcomImporterLine &line, std::initializer_list<QLatin1String> read = {});
    // The content of a line of a single-line value with its CONT sublines (each after a blank: the
    // value holds no line breaks, and a line break would be written as a blank) and its CONC
    // sublines joined on.
    static QString continuedText(const GedcomImporterLine &line);

    // Private helpers of persons, families and media go below this line.
    // A new coordinate of the event, in the stored texts ("the _LA tags carry the longitude").
    struct CoordinateTexts {
        QString longitudeDegrees, longitudeMinutes, longitudeSeconds;
        bool longitudeIsWest = false;
        QString latitudeDegrees, latitudeMinutes, latitudeSeconds;
        bool latitudeIsSouth = false;
    };
    void setCoordinateOfEvent(Event *event, const CoordinateTexts &texts);
    // The sublines every event reads, person and family events alike.
    void parseEventSublines(Event *event, const GedcomImporterLine &line);
    // An ADDR line's text: its content and continuation lines, then the parts of the address
    // structure (ADR1, CITY, POST …) that the text does not hold yet, each after ", ".
    QString addressText(const GedcomImporterLine &line);
    // The PEDI lines under a person's FAMC line, kept for the family pass: the relation type by
    // the child's key and the family's identifier. Only types other than biological are kept.
    void readPedigreeOfChild(ManagedObject *person, const GedcomImporterLine &line);
    std::optional<int> pedigreeOfChild(const ManagedObject *person, const QString &family) const;
    QHash<std::pair<qint64, QString>, int> m_childPedigrees;
    // FAMC pedigrees the model cannot hold, by child and family: the entry in m_droppedLines made
    // for each. A pedigree under the family's CHIL line decides instead, and the report goes.
    QHash<std::pair<qint64, QString>, qsizetype> m_unknownChildPedigrees;
    QList<qsizetype> m_supersededDroppedLines;
    void removeUnknownChildPedigree(const ManagedObject *child, const QString &family);
    void removeSupersededDroppedLines();
    // Blanks and tabs (only those) off both ends; a null text stays null.
    static QString trimmedText(const QString &text);
    // A NAME line's content: the given name before the first slash, the surname up to the next
    // (the whole content without a slash), each trimmed; line breaks read as blanks.
    struct SplitName {
        QString given;
        QString surname;
    };
    static SplitName splitNameContent(QString content);
    // The line's split name, as the thread that built the window split it when it did.
    SplitName splitNameOfLine(const GedcomImporterLine &line) const;
    // The leading decimal integer of a text, with an optional sign; 0 when it does not begin with one.
    static int leadingInteger(const QString &text);
    // The note a NOTE line yields, if any, gets the owner.
    void linkNoteWithLine(const GedcomImporterLine &line, ManagedObject *owner);
    // A NAME or ALIA line with content: the person's own name or one more additional name.
    void importNameForPerson(ManagedObject *person, const GedcomImporterLine &line);
    // The person mapped to a pointer while it is still in the context; nullptr otherwise.
    ManagedObject *importedPersonForPointer(const QString &pointer) const;
    // Media records are read before the notes, so their NOTE pointers wait until the driver calls
    // linkPendingMediaNotes after the notes pass; from then on they resolve at once.
    void linkPendingMediaNotes();
    struct PendingMediaNote {
        const EntityDescription *entity = nullptr; // of the media, asked for again by key
        qint64 key = 0;
        const GedcomImporterLine *line = nullptr;
        const GedcomImporterLine *record = nullptr; // with its line number, for dropped lines
        qsizetype recordLine = 0;
    };
    std::vector<PendingMediaNote> m_pendingMediaNotes;
    // The FILE lines of the medium being read whose files were not found (reported as such).
    std::vector<const GedcomImporterLine *> m_missingMediaFiles;
    bool m_mediaNotesResolvable = false;
    // The bytes of the file a FILE content names, found as a path or by name in the searched
    // folders; only a regular file below the size cap whose bytes are of the kind (an int of
    // GedcomFormat::MediaKind). Sets the found file's extension. nullopt when none qualifies.
    std::optional<QByteArray> readMediaFileForContent(const QString &content, int kind,
                                                      QString *suffix) const;
};
