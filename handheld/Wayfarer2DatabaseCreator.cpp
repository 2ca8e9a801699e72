/*
 * Copies the document's sources, persons and families into a new SQLite file for the handheld and
 * returns its bytes. An ObjectContext first creates the empty store and is closed; then a
 * Wayfarer2StoreWriter inserts the rows. inParts drives the copying: readPart loads what a group
 * of records needs, a lambda copies each record, and the loaded objects are let go. Maps from
 * desktop key to device key let later rows link to earlier ones, so sources come before persons
 * and persons before families. The first error ends the export.
 */
#include "handheld/Wayfarer2DatabaseCreator.h"

#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerVersion.h"
#include "model/DateParser.h"
#include "model/MediaPicture.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/UndoManager.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// In this and the following lists a name serves both sides: copyKeys reads it from the desktop
// object and writes it under the same name to the device row.
const QStringList sourceKeys = {QStringLiteral("abbreviation"),
                                QStringLiteral("agency"),
                                QStringLiteral("author"),
                                QStringLiteral("date"),
                                QStringLiteral("place"),
                                QStringLiteral("publication"),
                                QStringLiteral("referenceNumber"),
                                QStringLiteral("referenceType"),
                                QStringLiteral("title")};
const QStringList personKeys = {QStringLiteral("firstName"),   QStringLiteral("lastName"),
                                QStringLiteral("nameMiddle"),  QStringLiteral("namePrefix"),
                                QStringLiteral("nameSuffix"),  QStringLiteral("isFemale"),
                                QStringLiteral("isBookmarked")};
const QStringList personEventKeys = {
    QStringLiteral("address"),         QStringLiteral("agency"), QStringLiteral("cause"),
    QStringLiteral("country"),         QStringLiteral("date"),   QStringLiteral("place"),
    QStringLiteral("userDescription"), QStringLiteral("type")};
// Shorter than the list for persons: agency and userDescription are not copied for a family's
// events.
const QStringList familyEventKeys = {QStringLiteral("address"), QStringLiteral("cause"),
                                     QStringLiteral("country"), QStringLiteral("date"),
                                     QStringLiteral("place"),   QStringLiteral("type")};
const QStringList coordinateKeys = {QStringLiteral("latitudeDegrees"),  QStringLiteral("latitudeIsSouth"),
                                    QStringLiteral("latitudeMinutes"),  QStringLiteral("latitudeSeconds"),
                                    QStringLiteral("longitudeDegrees"), QStringLiteral("longitudeIsWest"),
                                    QStringLiteral("longitudeMinutes"), QStringLiteral("longitudeSeconds")};

const QString objectIDKey = QStringLiteral("objectIDinARBDatabase");
constexpr QSizeF thumbnailSize(128, 128);
constexpr QSizeF pictureSize(512, 512);
constexpr int pngQuality = 80; // of 100: zlib level 1 or 2

// A to-many of the document as a list.
QList<ManagedObject *> members(const ManagedObject *object, const QString &key)
{
    // A missing list counts as an empty one. The result is a copy, so a caller can sort it without
    // disturbing the object's own list.
    const std::vector<ManagedObject *> *list = object->membersForKey(key);
    return list ? QList<ManagedObject *>(list->begin(), list->end()) : QList<ManagedObject *>();
}

} // namespace

Wayfarer2DatabaseCreator::Wayfarer2DatabaseCreator(ObjectContext &arborlyContext)
    : m_arborlyContext(arborlyContext)
{
}

Wayfarer2DatabaseCreator::~Wayfarer2DatabaseCreator() = default;

void Wayfarer2DatabaseCreator::parseVersion(const QString &version)
{
    m_wayfarerVersion = version;
    const WayfarerVersion parsed = WayfarerVersion::fromString(version);
    m_wayfarerVersionMajor = parsed.majorVersion;
    m_wayfarerVersionMinor = parsed.minorVersion;
}

Result<QByteArray> Wayfarer2DatabaseCreator::generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                                      Progress *progress)
{
    parseVersion(version);
    // The maps hold keys of rows in one device file. Entries left from an earlier run would make
    // records link to rows the new file does not have.
    m_personReferences.clear();
    m_baseMediaReferences.clear();
    m_sourceReferences.clear();
    const std::shared_ptr<const ObjectModel> model = Wayfarer2Store::model();
    if (!model)
        return Error{QStringLiteral("The handheld object model is missing.")};
    // The folder object must live until the bytes have been read at the end, because the file goes
    // with it.
    Result<std::unique_ptr<QTemporaryDir>> folder = Wayfarer2Store::privateFolder();
    if (!folder)
        return Error{folder.error()};
    const QString path = (*folder)->filePath(QStringLiteral("Wyf2"));

    // The store makes the file with its tables, bookkeeping and metadata, empty; the rows go in
    // straight from the document's parts, written on a thread of their own while the next part
    // is read.
    m_progress = progress;
    // Taken before the store is opened, since setDateFormatsToStore writes it into the metadata.
    m_exportDate = QDateTime::currentDateTimeUtc();
    // Entity numbers start at 1 and the list at 0: the statement of entity 1 lies in slot 0.
    std::vector<QString> insertSql(model->entities().size());
    std::vector<qint64> keyMarks;
    // Carries the state of the whole chain: a stage runs only while this is a success, so the
    // first error skips the rest, passes through the cleanup and is returned after it.
    Result<void> built = success();
    {
        ObjectContext device(model);
        device.setUndoManager(nullptr);
        built = device.openStore(path);
        // Only an SQLite store can supply the insert statements the writer needs, hence the check
        // of the concrete type.
        const auto *sqlite = dynamic_cast<const SqliteStore *>(device.store());
        if (built && !sqlite)
            built = Error{QStringLiteral("The handheld store is not an SQLite store.")};
        if (built)
            built = setDateFormatsToStore(device);
        // Saved before the key marks are taken, so that the marks describe the store as the writer
        // will find it.
        if (built)
            built = device.save();
        if (built) {
            for (const EntityDescription *entity : model->entities())
                insertSql[size_t(entity->number() - 1)] = sqlite->insertSql(entity);
            keyMarks = device.primaryKeyMarks();
        }
    } // closes the store: the file is whole on disk, and the writer's alone
    if (built)
        built = prepareKeys();
    m_stepsDone = 0;
    // Created only after the block above has closed the context: two owners must not work on the
    // file at the same time. The statements and marks are moved in and are empty here afterwards.
    if (built)
        m_writer =
            std::make_unique<Wayfarer2StoreWriter>(path, model, std::move(insertSql), std::move(keyMarks));
    // The order is fixed by the links. Persons cite sources through m_sourceReferences, and
    // families find their partners and children through m_personReferences, so each map must be
    // filled before the stage that looks things up in it.
    if (built)
        built = generateSources();
    if (built)
        built = generatePersons(progress);
    if (built)
        built = generateFamilies(progress);
    // The last rows may still be on their way in the writer's thread; only a successful finish
    // allows the file to be read.
    if (built)
        built = m_writer->finish();
    m_writer.reset(); // stops a writer that did not finish; the folder takes the half file with it
    m_progress = nullptr;
    // Cleanup runs after success and failure alike. The lists hold plain pointers to the
    // document's objects, which should not be kept beyond the export.
    m_personReferences.clear();
    m_baseMediaReferences.clear();
    m_sourceReferences.clear();
    m_sources.clear();
    m_persons.clear();
    m_families.clear();
    if (!built)
        return Error{built.error()};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{file.errorString()};
    // The buffer can stay uninitialised because the read must fill all of it; a shorter read is
    // returned as an error and the buffer is dropped.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        return Error{file.errorString()};
    return bytes;
}

// Looks up the entities and relationships once, before the first row is written, so that a model
// that does not fit stops the export early and the later stages can use the pointers without
// checking. It then lists the records to copy.
Result<void> Wayfarer2DatabaseCreator::prepareKeys()
{
    const ObjectModel &desktopModel = m_arborlyContext.model();
    // Answers nullptr in three cases: the entity is unknown, it has no such relationship, or the
    // relationship is to-many. The single test below covers them all.
    const auto toOne = [&desktopModel](const char *entityName,
                                       const char *key) -> const RelationshipDescription * {
        const EntityDescription *entity = desktopModel.entity(QString::fromLatin1(entityName));
        const RelationshipDescription *relationship =
            entity ? entity->relationship(QString::fromLatin1(key)) : nullptr;
        return relationship && !relationship->isToMany() ? relationship : nullptr;
    };
    m_desktop.source = desktopModel.entity(QStringLiteral("Source"));
    m_desktop.person = desktopModel.entity(QStringLiteral("Person"));
    m_desktop.family = desktopModel.entity(QStringLiteral("Family"));
    m_desktop.media = desktopModel.entity(QStringLiteral("BaseMedia"));
    m_desktop.eventOfPerson = toOne("PersonEvent", "person");
    m_desktop.eventOfFamily = toOne("FamilyEvent", "family");
    m_desktop.childRelationOfFamily = toOne("ChildRelation", "family");
    m_desktop.noteOfContainer = toOne("Note", "object");
    m_desktop.citationOfContainer = toOne("SourceRelation", "sourceContainer");
    m_desktop.mediaLinkOfContainer = toOne("MediaRelation", "mediaContainer");
    m_desktop.coordinateOfEvent = toOne("Coordinate", "object");
    if (!m_desktop.source || !m_desktop.person || !m_desktop.family || !m_desktop.media ||
        !m_desktop.eventOfPerson || !m_desktop.eventOfFamily || !m_desktop.childRelationOfFamily ||
        !m_desktop.noteOfContainer || !m_desktop.citationOfContainer || !m_desktop.mediaLinkOfContainer ||
        !m_desktop.coordinateOfEvent)
        return Error{QStringLiteral("The document's object model lacks what the handheld export copies.")};
    // Dereferenced without a test, because the caller has already returned an error if the model
    // is missing.
    const ObjectModel &deviceModel = *Wayfarer2Store::model();
    m_device.source = deviceModel.entity(QStringLiteral("Source"));
    m_device.person = deviceModel.entity(QStringLiteral("Person"));
    m_device.picture = deviceModel.entity(QStringLiteral("MediaPicture"));
    if (!m_device.source || !m_device.person || !m_device.picture)
        return Error{QStringLiteral("The handheld object model lacks what the export copies.")};

    // Every record as a fault, in key order (as a whole fetch answers them): read a part at a time.
    const std::pair<QList<ManagedObject *> *, const char *> kinds[] = {
        {&m_sources, "Source"}, {&m_persons, "Person"}, {&m_families, "Family"}};
    for (const auto &[records, entity] : kinds) {
        Result<QList<ManagedObject *>> fetched = m_arborlyContext.fetchFaults(QString::fromLatin1(entity));
        if (!fetched)
            return Error{fetched.error()};
        *records = std::move(*fetched);
    }
    // Sources are not counted, so progress begins to move only with the persons.
    m_steps = int(m_persons.size() + m_families.size());
    return success();
}

namespace {

// A run of keys is read with one range: a wide gap in one would read many rows nobody asked for.
constexpr qint64 widestGapInRun = 256;

// The keys of the objects of the kind.
template <typename Objects>
std::vector<qint64> keysOfKind(const Objects &objects, const EntityDescription *kind, bool faultsOnly = false)
{
    // The kind acts as a filter, so a mixed list of persons and events can be passed in and only
    // the matching ones are asked for. With faultsOnly, objects that are already loaded are left
    // out too.
    std::vector<qint64> keys;
    keys.reserve(std::size_t(objects.size()));
    for (const ManagedObject *object : objects) {
        if (object->entity()->isKindOf(kind) && (!faultsOnly || object->isFault()))
            keys.push_back(object->primaryKey());
    }
    return keys;
}

// Lists filled by the reads of a part are told once, at its end.
class ReadingPart final {
public:
    // Tied to a scope so that the reading part is ended on every way out, including the early
    // returns on errors.
    explicit ReadingPart(ObjectContext &context) : m_context(context) { m_context.beginReadingPart(); }
    ~ReadingPart() { m_context.endReadingPart(); }
    ReadingPart(const ReadingPart &) = delete;
    ReadingPart &operator=(const ReadingPart &) = delete;

private:
    ObjectContext &m_context;
};

} // namespace

Result<QList<ManagedObject *>>
Wayfarer2DatabaseCreator::readPointingInto(const RelationshipDescription *toOne,
                                           const std::vector<qint64> &ownerKeys)
{
    // Without owners there is nothing to find, so no query is made.
    if (ownerKeys.empty())
        return QList<ManagedObject *>();
    return m_arborlyContext.fetchObjectsPointingIntoKeys(toOne, ownerKeys, widestGapInRun);
}

// Loads a part in a few range queries before it is copied, instead of one query per object during
// the copy. It goes downwards: the records, the objects pointing at them, the notes, citations,
// coordinates and media links of all these, and last the pictures behind the links. What the copy
// functions walk should match what is read here.
Result<void> Wayfarer2DatabaseCreator::readPart(const QList<ManagedObject *> &records,
                                                const EntityDescription *entity,
                                                const std::vector<const RelationshipDescription *> &below)
{
    // Declared first, so it is destroyed last and spans every read in this function.
    const ReadingPart part(m_arborlyContext);
    // Records the document has already loaded need no second read.
    const std::vector<qint64> faults = keysOfKind(records, entity, true);
    if (!faults.empty()) {
        if (Result<QList<ManagedObject *>> read =
                m_arborlyContext.fetchObjectsWithKeys(entity, faults, widestGapInRun);
            !read)
            return Error{read.error()};
    }
    // Now all records count, not only the faults: a loaded record may still have events or child
    // relations that are not loaded.
    const std::vector<qint64> recordKeys = keysOfKind(records, entity);
    const EntityDescription *noteContainer = m_desktop.noteOfContainer->destination();
    // Grows from the records to everything that can carry notes, so that one pass of readLinks
    // serves a person and the person's events together.
    std::vector<ManagedObject *> containers(records.begin(), records.end());
    for (const RelationshipDescription *toOne : below) {
        Result<QList<ManagedObject *>> read = readPointingInto(toOne, recordKeys);
        if (!read)
            return Error{read.error()};
        for (ManagedObject *object : std::as_const(*read)) {
            if (object->entity()->isKindOf(noteContainer))
                containers.push_back(object); // the events
        }
    }
    // What the copy walks below every container, and the pictures it meets for the first time with
    // their own notes and citations.
    const auto readLinks =
        [this](const std::vector<ManagedObject *> &owners) -> Result<QList<ManagedObject *>> {
        // Each relationship is asked only about owners of the kind it points at. If none of the
        // owners is of that kind, the key list is empty and readPointingInto makes no query.
        for (const RelationshipDescription *toOne :
             {m_desktop.noteOfContainer, m_desktop.citationOfContainer, m_desktop.coordinateOfEvent}) {
            if (Result<QList<ManagedObject *>> read =
                    readPointingInto(toOne, keysOfKind(owners, toOne->destination()));
                !read)
                return Error{read.error()};
        }
        return readPointingInto(m_desktop.mediaLinkOfContainer,
                                keysOfKind(owners, m_desktop.mediaLinkOfContainer->destination()));
    };
    // The notes, citations and coordinates are read just to have them loaded; only the media links
    // come back, because they lead on to the pictures.
    Result<QList<ManagedObject *>> links = readLinks(containers);
    if (!links)
        return Error{links.error()};
    std::vector<ManagedObject *> pictures;
    for (const ManagedObject *link : std::as_const(*links)) {
        ManagedObject *picture = link->objectForKey(QStringLiteral("baseMedia"));
        // The cast drops other media and links without any medium. A picture already in the map
        // has its row, notes and citations on the device, so it is not read again.
        if (dynamic_cast<MediaPicture *>(picture) && !m_baseMediaReferences.contains(picture->primaryKey()))
            pictures.push_back(picture);
    }
    if (pictures.empty())
        return success();
    // Pictures that are already loaded are skipped here, but their notes and citations are still
    // read below.
    const std::vector<qint64> pictureFaults = keysOfKind(pictures, m_desktop.media, true);
    if (!pictureFaults.empty()) {
        if (Result<QList<ManagedObject *>> read =
                m_arborlyContext.fetchObjectsWithKeys(m_desktop.media, pictureFaults, widestGapInRun);
            !read)
            return Error{read.error()};
    }
    // Only these two: the copy of a picture takes along its notes and citations, but no coordinate
    // and no media of its own.
    for (const RelationshipDescription *toOne : {m_desktop.noteOfContainer, m_desktop.citationOfContainer}) {
        if (Result<QList<ManagedObject *>> read =
                readPointingInto(toOne, keysOfKind(pictures, toOne->destination()));
            !read)
            return Error{read.error()};
    }
    return success();
}

// Runs read, copy, hand-over and release for one group of records after another, so that memory
// use follows the size of a part and not of the document. With 250 records and parts of 100, the
// loop starts at 0, 100 and 200, and the last part holds 50.
template <typename Copy>
Result<void>
Wayfarer2DatabaseCreator::inParts(const QList<ManagedObject *> &records, const EntityDescription *entity,
                                  const std::vector<const RelationshipDescription *> &below, Copy &&copy)
{
    for (qsizetype from = 0; from < records.size(); from += m_objectsPerPart) {
        // Cancelling is noticed between parts, so a part that has begun is completed first. It is
        // reported as an error, which makes the caller drop the unfinished file.
        if (isCancelled(m_progress))
            return Error{localizedString(QStringLiteral("_WayfarerDatabaseCreator_Cancelled"))};
        // Must be taken before readPart: the release below goes by this mark, and objects loaded
        // earlier than the mark are left alone.
        const std::size_t desktopMark = m_arborlyContext.loadedObjectsMark();
        const QList<ManagedObject *> part = records.mid(from, m_objectsPerPart);
        Result<void> done = readPart(part, entity, below);
        // A failed read leaves done as an error, and the loop then ends before the first copy.
        for (ManagedObject *record : part) {
            if (!done)
                break;
            done = copy(record);
        }
        // Only a part whose records were all copied is handed on to the writer.
        if (done)
            done = m_writer->finishPart();
        // Lets go what the part read; what the document had loaded before stays loaded.
        m_arborlyContext.refreshObjectsLoadedSince(desktopMark);
        // Checked after the release, so a failed part lets go of its objects too.
        if (!done)
            return done;
    }
    return success();
}

void Wayfarer2DatabaseCreator::report(Progress *progress, double share) const
{
    // The test of m_steps covers a document with neither persons nor families. A share of 0.5 is
    // reported as 50.
    if (progress && m_steps > 0)
        progress->setProgress(100.0 * share);
}

Result<Wayfarer2StoreWriter::Row> Wayfarer2DatabaseCreator::insert(const QString &entityName)
{
    return m_writer->insert(entityName);
}

Result<void> Wayfarer2DatabaseCreator::copyKeys(const ManagedObject *from, Wayfarer2StoreWriter::Row to,
                                                const QStringList &keys)
{
    for (const QString &key : keys) {
        // A value that is not set is passed over, so the new row keeps whatever it had for that
        // key. The first failing write ends the copy, and the keys after it are not tried.
        const QVariant value = from->valueForKey(key);
        if (!value.isValid())
            continue;
        Result<void> set = m_writer->setValue(to, key, value);
        if (!set)
            return set;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::setDateFormatsToStore(ObjectContext &device)
{
    // Only the format strings are taken out of the maps, in the order DateParser lists them.
    QStringList formats;
    for (const QVariant &format : DateParser::dateFormats())
        formats.append(format.toMap().value(QStringLiteral("formatString")).toString());
    // The existing metadata is read, extended and written back as a whole; setting just the two
    // new entries would lose the store's own. The caller's save follows.
    QVariantMap metadata = device.store()->metadata();
    metadata.insert(Wayfarer2Store::dateFormatsKey(), formats);
    metadata.insert(Wayfarer2Store::exportDateKey(), m_exportDate);
    device.store()->setMetadata(metadata);
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromBaseObject(const ManagedObject *object,
                                                                    Wayfarer2StoreWriter::Row wyfObject)
{
    // Keeps the desktop object's ID with the device row, which ties the copy to its original.
    // Notes and coordinates are copied without it.
    return m_writer->setValue(wyfObject, objectIDKey, object->objectIDString());
}

Result<void> Wayfarer2DatabaseCreator::generateSources()
{
    // Nothing is read through a relationship of its own here, hence the empty list; readPart
    // fetches the notes and media links of every record anyway.
    return inParts(m_sources, m_desktop.source, {}, [this](ManagedObject *source) -> Result<void> {
        Result<Wayfarer2StoreWriter::Row> wyfSource = insert(QStringLiteral("Source"));
        if (!wyfSource)
            return Error{wyfSource.error()};
        Result<void> done = copyKeys(source, *wyfSource, sourceKeys);
        if (done)
            done = addInformationFromBaseObject(source, *wyfSource);
        // Entered before the media are copied: a picture of this source may cite the same source,
        // and that citation is looked up in this map.
        m_sourceReferences.insert(source->primaryKey(), wyfSource->key);
        if (done)
            done = addInformationFromMediaContainer(source, *wyfSource);
        if (done)
            done = addInformationFromNoteContainer(source, *wyfSource);
        return done;
    });
}

Result<void> Wayfarer2DatabaseCreator::generatePersons(Progress *progress)
{
    // The events are named here so that readPart loads them, along with their notes, citations,
    // coordinates and media, before the lambda walks them.
    return inParts(m_persons, m_desktop.person, {m_desktop.eventOfPerson},
                   [this, progress](ManagedObject *person) -> Result<void> {
                       Result<Wayfarer2StoreWriter::Row> wyfPerson = insert(QStringLiteral("Person"));
                       if (!wyfPerson)
                           return Error{wyfPerson.error()};
                       Result<void> done = addInformationFromBaseObject(person, *wyfPerson);
                       if (done)
                           done = copyKeys(person, *wyfPerson, personKeys);
                       // The only place where persons enter the map; generateFamilies later finds
                       // partners and children through it.
                       m_personReferences.insert(person->primaryKey(), wyfPerson->key);
                       if (done)
                           done = addInformationFromMediaContainer(person, *wyfPerson);
                       if (done)
                           done = addInformationFromNoteContainer(person, *wyfPerson);
                       if (done)
                           done = addInformationFromSourceContainer(person, *wyfPerson);
                       if (done)
                           done = generatePersonEventsForARBPerson(person, *wyfPerson);
                       // Counts a person only when everything about them was copied, and reports
                       // once every 2000 steps. The count runs on into the families: with 3000
                       // persons and 1000 families, the reports come at step 2000 with 50 and at
                       // step 4000 with 100.
                       if (done && ++m_stepsDone % 2000 == 0)
                           report(progress, double(m_stepsDone) / m_steps);
                       return done;
                   });
}

// The part that events of persons and of families have in common. The link to the owner is set by
// the caller, since its name differs, and the flag only chooses the list of keys.
Result<void> Wayfarer2DatabaseCreator::copyEvent(const ManagedObject *event,
                                                 Wayfarer2StoreWriter::Row wyfEvent, bool personEvent)
{
    Result<void> done = addInformationFromBaseObject(event, wyfEvent);
    if (done)
        done = copyKeys(event, wyfEvent, personEvent ? personEventKeys : familyEventKeys);
    if (done)
        done = addInformationFromMediaContainer(event, wyfEvent);
    if (done)
        done = addInformationFromNoteContainer(event, wyfEvent);
    if (done)
        done = addInformationFromSourceContainer(event, wyfEvent);
    if (done)
        done = addCoordinateInformationFromEvent(event, wyfEvent);
    return done;
}

Result<void> Wayfarer2DatabaseCreator::generatePersonEventsForARBPerson(ManagedObject *person,
                                                                        Wayfarer2StoreWriter::Row wyfPerson)
{
    for (ManagedObject *event : members(person, QStringLiteral("events"))) {
        Result<Wayfarer2StoreWriter::Row> wyfEvent = insert(QStringLiteral("PersonEvent"));
        if (!wyfEvent)
            return Error{wyfEvent.error()};
        // Set before the contents, so the event belongs to its person whatever else is copied with
        // it. An error in one event ends the export and does not just skip that event.
        Result<void> done = m_writer->setToOne(*wyfEvent, QStringLiteral("person"), wyfPerson);
        if (done)
            done = copyEvent(event, *wyfEvent, true);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::generateFamilies(Progress *progress)
{
    // Child relations are read as well as events, because the lambda walks both for each family.
    return inParts(
        m_families, m_desktop.family, {m_desktop.eventOfFamily, m_desktop.childRelationOfFamily},
        [this, progress](ManagedObject *family) -> Result<void> {
            Result<Wayfarer2StoreWriter::Row> wyfFamily = insert(QStringLiteral("Family"));
            if (!wyfFamily)
                return Error{wyfFamily.error()};
            Result<void> done = addInformationFromBaseObject(family, *wyfFamily);
            // A partner or child that is no person of this document was not copied: the link stays empty.
            const auto devicePerson =
                [this](const ManagedObject *desktopPerson) -> Wayfarer2StoreWriter::Row {
                // A missing person and one that is not in the map both end at cend and give an
                // empty row. The map holds just the key, so earlierRow makes a row of it again,
                // using the person entity of the device model.
                const auto found = desktopPerson ? m_personReferences.constFind(desktopPerson->primaryKey())
                                                 : m_personReferences.cend();
                return found == m_personReferences.cend() ? Wayfarer2StoreWriter::Row()
                                                          : m_writer->earlierRow(m_device.person, *found);
            };
            // The two names are the same on both sides, so one string reads the desktop partner
            // and sets the device link.
            for (const QString &partner : {QStringLiteral("man"), QStringLiteral("woman")}) {
                Wayfarer2StoreWriter::Row wyfPartner = devicePerson(family->objectForKey(partner));
                if (done && wyfPartner)
                    done = m_writer->setToOne(*wyfFamily, partner, wyfPartner);
            }
            if (done)
                done = copyKeys(family, *wyfFamily, {QStringLiteral("isBookmarked")});
            for (ManagedObject *relation : members(family, QStringLiteral("childRelations"))) {
                // Also catches an error from the steps before the loop, so no relation is inserted
                // after a failure.
                if (!done)
                    break;
                Result<Wayfarer2StoreWriter::Row> wyfRelation = insert(QStringLiteral("ChildRelation"));
                if (!wyfRelation)
                    return Error{wyfRelation.error()};
                done = m_writer->setToOne(*wyfRelation, QStringLiteral("family"), *wyfFamily);
                // The relation's row exists by now and stays even when the child is unknown; only
                // its link to the child is then left out.
                Wayfarer2StoreWriter::Row wyfChild =
                    devicePerson(relation->objectForKey(QStringLiteral("child")));
                if (done && wyfChild)
                    done = m_writer->setToOne(*wyfRelation, QStringLiteral("child"), wyfChild);
                if (done)
                    done = addInformationFromBaseObject(relation, *wyfRelation);
            }
            if (done)
                done = addInformationFromMediaContainer(family, *wyfFamily);
            if (done)
                done = addInformationFromNoteContainer(family, *wyfFamily);
            if (done)
                done = addInformationFromSourceContainer(family, *wyfFamily);
            if (done)
                done = generateFamilyEventsForARBFamily(family, *wyfFamily);
            // Continues the count the persons began, so the share keeps rising from one stage to
            // the next.
            if (done && ++m_stepsDone % 2000 == 0)
                report(progress, double(m_stepsDone) / m_steps);
            return done;
        });
}

Result<void> Wayfarer2DatabaseCreator::generateFamilyEventsForARBFamily(ManagedObject *family,
                                                                        Wayfarer2StoreWriter::Row wyfFamily)
{
    for (ManagedObject *event : members(family, QStringLiteral("events"))) {
        Result<Wayfarer2StoreWriter::Row> wyfEvent = insert(QStringLiteral("FamilyEvent"));
        if (!wyfEvent)
            return Error{wyfEvent.error()};
        // Same course as for a person's events, but linked under "family" and copied with the
        // shorter list of keys.
        Result<void> done = m_writer->setToOne(*wyfEvent, QStringLiteral("family"), wyfFamily);
        if (done)
            done = copyEvent(event, *wyfEvent, false);
        if (!done)
            return done;
    }
    return success();
}

QByteArray Wayfarer2DatabaseCreator::imageDataFromMediaPicture(const ManagedObject *picture,
                                                               const QSizeF &size)
{
    // A medium that is no picture, or a null pointer, gives empty bytes and not an error.
    const auto *mediaPicture = dynamic_cast<const MediaPicture *>(picture);
    return mediaPicture ? pngOfPicture(mediaPicture->picture(), size) : QByteArray();
}

QByteArray Wayfarer2DatabaseCreator::pngOfPicture(const QImage &picture, const QSizeF &size)
{
    // A picture that cannot be scaled, such as an empty one, comes back null and gives empty
    // bytes, which callers take as "no image".
    const QImage image = MediaPicture::thumbnailOfPictureFittingInSize(picture, size);
    if (image.isNull())
        return {};
    QByteArray bytes;
    // The buffer writes straight into bytes, so both must live until the image is saved.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A light compression: thumbnails of photographs shrink little more at zlib's default, which
    // takes twice the time.
    if (!image.save(&buffer, "PNG", pngQuality))
        return {};
    return bytes;
}

Result<void>
Wayfarer2DatabaseCreator::addInformationFromMediaContainer(const ManagedObject *container,
                                                           Wayfarer2StoreWriter::Row wyfContainer)
{
    // In the media order: the relations' set has none.
    QList<ManagedObject *> relations = members(container, QStringLiteral("mediaRelations"));
    // Relations with equal order keep the sequence in which the list gave them, thanks to the
    // stable sort. Orders 2, 0 and 1 are written as 0, 1 and 2.
    std::stable_sort(relations.begin(), relations.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return a->doubleForKey(QStringLiteral("order")) < b->doubleForKey(QStringLiteral("order"));
    });
    for (ManagedObject *relation : relations) {
        ManagedObject *picture = relation->objectForKey(QStringLiteral("baseMedia"));
        if (!dynamic_cast<MediaPicture *>(picture))
            continue; // sounds, films and links stay on the desktop
        Result<Wayfarer2StoreWriter::Row> wyfRelation = insert(QStringLiteral("MediaRelation"));
        if (!wyfRelation)
            return Error{wyfRelation.error()};
        // A picture is copied at its first use and only linked afterwards. If five persons share
        // one picture, the file gets five relations but a single picture row with a single data
        // row.
        const auto known = m_baseMediaReferences.constFind(picture->primaryKey());
        Wayfarer2StoreWriter::Row wyfPicture = known == m_baseMediaReferences.cend()
                                                   ? Wayfarer2StoreWriter::Row()
                                                   : m_writer->earlierRow(m_device.picture, *known);
        Result<void> done = success();
        if (!wyfPicture) {
            // The image bytes go into a row of their own, linked through "data" below, so the
            // picture's title can be read without them.
            Result<Wayfarer2StoreWriter::Row> inserted = insert(QStringLiteral("MediaPicture"));
            Result<Wayfarer2StoreWriter::Row> data = insert(QStringLiteral("MediaPictureData"));
            if (!inserted || !data)
                return Error{inserted ? data.error() : inserted.error()};
            wyfPicture = *inserted;
            // Entered as soon as the row exists, so the next relation to this picture, even in the
            // same container, finds it.
            m_baseMediaReferences.insert(picture->primaryKey(), wyfPicture.key);
            done = copyKeys(picture, wyfPicture, {QStringLiteral("title"), QStringLiteral("isBookmarked")});
            if (done)
                done = m_writer->setToOne(wyfPicture, QStringLiteral("data"), *data);
            if (done)
                done = addInformationFromNoteContainer(picture, wyfPicture);
            if (done)
                done = addInformationFromSourceContainer(picture, wyfPicture);
            if (done)
                done = addInformationFromBaseObject(picture, wyfPicture);
            // A picture without an image gets no bytes; the export goes on. Decoded once, at the
            // larger size where its format can: the decoding is most of a picture's time.
            const QImage decoded =
                static_cast<MediaPicture *>(picture)->pictureDecodedFittingInSize(pictureSize);
            // Both sizes are made from the one decoded image. An empty result is not written, so
            // the data row is still there but without that image.
            const QByteArray thumbnail = pngOfPicture(decoded, thumbnailSize);
            const QByteArray large = pngOfPicture(decoded, pictureSize);
            if (done && !thumbnail.isEmpty())
                done = m_writer->setValue(*data, QStringLiteral("thumbnailData"), thumbnail);
            if (done && !large.isEmpty())
                done = m_writer->setValue(*data, QStringLiteral("data"), large);
        }
        // From here on, a new picture and a known one are treated alike: the relation joins the
        // picture to its container and takes over the order.
        if (done)
            done = m_writer->setToOne(*wyfRelation, QStringLiteral("baseMedia"), wyfPicture);
        if (done)
            done = m_writer->setToOne(*wyfRelation, QStringLiteral("mediaContainer"), wyfContainer);
        if (done)
            done = copyKeys(relation, *wyfRelation, {QStringLiteral("order")});
        if (done)
            done = addInformationFromBaseObject(relation, *wyfRelation);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromNoteContainer(const ManagedObject *container,
                                                                       Wayfarer2StoreWriter::Row wyfContainer)
{
    // Used for sources, persons, families, events and pictures alike, since the "object" link
    // accepts any of their rows. An object without notes adds nothing and counts as a success.
    for (ManagedObject *note : members(container, QStringLiteral("notes"))) {
        Result<Wayfarer2StoreWriter::Row> wyfNote = insert(QStringLiteral("Note"));
        if (!wyfNote)
            return Error{wyfNote.error()};
        Result<void> done = m_writer->setToOne(*wyfNote, QStringLiteral("object"), wyfContainer);
        if (done)
            done = copyKeys(note, *wyfNote, {QStringLiteral("text")});
        if (!done)
            return done;
    }
    return success();
}

Result<void>
Wayfarer2DatabaseCreator::addInformationFromSourceContainer(const ManagedObject *container,
                                                            Wayfarer2StoreWriter::Row wyfContainer)
{
    for (ManagedObject *relation : members(container, QStringLiteral("sourceRelations"))) {
        const ManagedObject *source = relation->objectForKey(QStringLiteral("source"));
        // A citation without a source gives the same end iterator as a source that is not in the
        // map, so one test handles both.
        const auto known =
            source ? m_sourceReferences.constFind(source->primaryKey()) : m_sourceReferences.cend();
        // Skipped before the insert, so no relation row is left behind without a source.
        if (known == m_sourceReferences.cend())
            continue;
        Wayfarer2StoreWriter::Row wyfSource = m_writer->earlierRow(m_device.source, *known);
        Result<Wayfarer2StoreWriter::Row> wyfRelation = insert(QStringLiteral("SourceRelation"));
        if (!wyfRelation)
            return Error{wyfRelation.error()};
        Result<void> done = m_writer->setToOne(*wyfRelation, QStringLiteral("source"), wyfSource);
        // The relation joins two rows that already exist: the source from the earlier stage and
        // the container that is being copied.
        if (done)
            done = m_writer->setToOne(*wyfRelation, QStringLiteral("sourceContainer"), wyfContainer);
        if (done)
            done = addInformationFromBaseObject(relation, *wyfRelation);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addCoordinateInformationFromEvent(const ManagedObject *event,
                                                                         Wayfarer2StoreWriter::Row wyfEvent)
{
    const ManagedObject *coordinate = event->objectForKey(QStringLiteral("coordinate"));
    // An event without a coordinate is an ordinary case, so this is a success and no row is made.
    if (!coordinate)
        return success();
    Result<Wayfarer2StoreWriter::Row> wyfCoordinate = insert(QStringLiteral("Coordinate"));
    if (!wyfCoordinate)
        return Error{wyfCoordinate.error()};
    // Degrees, minutes, seconds and the direction flags are copied as they are, without
    // conversion. The link back to the event follows only if that worked.
    Result<void> done = copyKeys(coordinate, *wyfCoordinate, coordinateKeys);
    if (done)
        done = m_writer->setToOne(*wyfCoordinate, QStringLiteral("object"), wyfEvent);
    return done;
}
