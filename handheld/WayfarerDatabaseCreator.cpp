/*
 * Builds a complete SQLite database for the handheld companion out of the objects of an
 * ObjectContext and returns the bytes of the file. One call runs a fixed chain: fetch and sort the
 * objects, create the tables, fill them step by step in one transaction, add the indexes, close
 * the file and read it back. The steps share the fetched lists and two hashes that map an object
 * to its position; for persons and families that position is also the row id, which is how other
 * tables refer to them. The first failure or a cancellation skips the remaining steps and is
 * returned.
 */
#include "handheld/WayfarerDatabaseCreator.h"

#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerSqlite.h"
#include "handheld/WayfarerVersion.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtDebug>

#include <algorithm>

namespace {

// Tables and indexes share one list, and createSchema tells them apart by the "CREATE INDEX"
// prefix alone. A statement that begins any other way runs in the table pass, before any row
// exists. Changes gets its table here but no rows from the steps below.
const QStringList schema = {
    QStringLiteral(
        "CREATE TABLE Persons (id INTEGER PRIMARY KEY, coreDataID TEXT,firstName TEXT, lastName TEXT, "
        "nameMiddle TEXT, namePrefix TEXT, nameSuffix TEXT, isFemale BOOL);"),
    QStringLiteral(
        "CREATE TABLE PersonEvents (id INTEGER PRIMARY KEY, coreDataID TEXT, personID INTEGER, type "
        "INTEGER, date TEXT, place TEXT, description TEXT);"),
    QStringLiteral("CREATE TABLE Families (id INTEGER PRIMARY KEY, coreDataID TEXT, manID INTEGER, womanID "
                   "INTEGER);"),
    QStringLiteral(
        "CREATE TABLE ChildsInFamily (id INTEGER PRIMARY KEY, familyID INTEGER, childID INTEGER);"),
    QStringLiteral(
        "CREATE TABLE FamilyEvents (id INTEGER PRIMARY KEY, coreDataID TEXT, familyID INTEGER, type "
        "INTEGER, date TEXT, place TEXT);"),
    QStringLiteral(
        "CREATE TABLE Notes (id INTEGER PRIMARY KEY, coreDataID TEXT, objectID INTEGER, tableName TEXT, "
        "content TEXT);"),
    QStringLiteral(
        "CREATE TABLE Media (id INTEGER PRIMARY KEY, coreDataID TEXT, objectID INTEGER, tableName TEXT, "
        "data BLOB);"),
    QStringLiteral(
        "CREATE TABLE Changes (id INTEGER PRIMARY KEY, type INTEGER, tableName TEXT, objID INTEGER, "
        "coreDataID TEXT);"),
    QStringLiteral("CREATE INDEX IndexPersons_firstName ON Persons (firstName)"),
    QStringLiteral("CREATE INDEX IndexPersons_lastName ON Persons (lastName)"),
    QStringLiteral("CREATE INDEX IndexPersonEvents_PersonID ON PersonEvents (personID)"),
    QStringLiteral("CREATE INDEX IndexChildsInFamily_FamilyID ON ChildsInFamily (familyID)"),
    QStringLiteral("CREATE INDEX IndexFamilyEvents_FamilyID ON FamilyEvents (familyID)"),
    QStringLiteral("CREATE INDEX IndexMedia_ObjectIDTableName ON Media (objectID, tableName)"),
    QStringLiteral("CREATE INDEX IndexNotes_ObjectIDTableName ON Notes (objectID, tableName)"),
};

// The device reads a missing text as an empty one.
QString textOf(const ManagedObject *object, const QString &key)
{
    const QString value = object->stringForKey(key);
    return value.isNull() ? QStringLiteral("") : value;
}

// Stored in the tableName column beside objectID. Person ids and family ids both count from 0, so
// objectID 0 alone could mean either; only the pair names one row.
QString persons()
{
    return QStringLiteral("Persons");
}

QString families()
{
    return QStringLiteral("Families");
}

} // namespace

WayfarerDatabaseCreator::WayfarerDatabaseCreator(ObjectContext &context) : m_context(context) {}

WayfarerDatabaseCreator::~WayfarerDatabaseCreator() = default;

bool WayfarerDatabaseCreator::takesPictures(const QString &version)
{
    const WayfarerVersion parsed = WayfarerVersion::fromString(version);
    return parsed.majorVersion >= 1 || parsed.minorVersion >= 3;
}

Result<QByteArray> WayfarerDatabaseCreator::generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                                     Progress *progress)
{
    const WayfarerVersion parsed = WayfarerVersion::fromString(version);
    m_wayfarerVersionMajor = parsed.majorVersion;
    m_wayfarerVersionMinor = parsed.minorVersion;
    m_progress = progress;
    m_rowsDone = 0;
    // The folder object has to live until the function returns: a QTemporaryDir by default deletes
    // its directory with everything in it when destroyed, and the file is read back only at the
    // very end.
    Result<std::unique_ptr<QTemporaryDir>> folder = Wayfarer2Store::privateFolder();
    if (!folder)
        return Error{folder.error()};
    const QString path = (*folder)->filePath(QStringLiteral("WayfarerDB.sql"));
    Result<std::unique_ptr<WayfarerSqlite>> database =
        WayfarerSqlite::open(path, WayfarerSqlite::Mode::Create);
    if (!database)
        return Error{database.error()};
    m_database = std::move(*database);

    // A scratch file, thrown away when the build fails: nothing to wait for the disk for.
    Result<void> built =
        m_database->execute(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;"));
    // From here on a failure is carried along in built instead of being returned at once, so that
    // every outcome passes through the closing and clearing below.
    if (built)
        built = fetchObjects();
    if (built)
        built = createSchema(false);
    if (built)
        built = m_database->execute(QStringLiteral("BEGIN;"));
    // Events and families look persons up, family events and notes families: persons go first.
    for (Result<void> (WayfarerDatabaseCreator::*step)() :
         {&WayfarerDatabaseCreator::generateSQLiteDatabasePersons,
          &WayfarerDatabaseCreator::generateSQLiteDatabasePersonEvents,
          &WayfarerDatabaseCreator::generateSQLiteDatabaseFamilies,
          &WayfarerDatabaseCreator::generateSQLiteDatabaseFamilyEvents,
          &WayfarerDatabaseCreator::generateSQLiteDatabaseNotes,
          &WayfarerDatabaseCreator::generateSQLiteDatabaseMedia}) {
        if (built)
            built = (this->*step)();
    }
    // The indexes over the whole tables at once: about half the time of keeping them row by row.
    if (built)
        built = createSchema(true);
    // Commits. After a failure this is skipped, and closing the connection with the transaction
    // still open discards its rows.
    if (built)
        built = m_database->execute(QStringLiteral("END;"));
    // The prepared statements are locals of the steps and are already gone, so nothing holds the
    // connection open. This must come before the file is read below.
    m_database.reset(); // closes the file: it is whole on disk
    // Cleared after a failure too. The lists and hashes hold plain pointers to objects, and
    // fetchObjects adds to the hashes without emptying them, so entries left here would mix with
    // those of the next run.
    m_persons.clear();
    m_personEvents.clear();
    m_families.clear();
    m_familyEvents.clear();
    m_notes.clear();
    m_personPositions.clear();
    m_familyPositions.clear();
    if (!built)
        return Error{built.error()};

    // Declared after the folder and therefore destroyed before it, so the file is closed by the
    // time its directory is removed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{file.errorString()};
    return file.readAll();
}

// Fills the lists, fixes the order of the persons and builds the position hashes. It must run
// before any generate step, because those take their row ids and references from here.
Result<void> WayfarerDatabaseCreator::fetchObjects()
{
    const QStringList entities = {QStringLiteral("Person"), QStringLiteral("PersonEvent"),
                                  QStringLiteral("Family"), QStringLiteral("FamilyEvent"),
                                  QStringLiteral("Note"),
                                  // read with the families: their children
                                  QStringLiteral("ChildRelation")};
    QList<FetchRequest> requests;
    for (const QString &entity : entities)
        requests.append(FetchRequest(entity));
    Result<QList<QList<ManagedObject *>>> fetched = m_context.executeFetchRequests(requests);
    if (!fetched)
        return Error{fetched.error()};
    // Results are picked by index, in the order of the entity names above; inserting a name in the
    // middle of that list would shift every later one.
    m_persons = fetched->at(0);
    m_personEvents = fetched->at(1);
    m_families = fetched->at(2);
    m_familyEvents = fetched->at(3);
    m_notes = fetched->at(4);

    // By full name, with the plain comparison of the texts; the name is composed once per person.
    QList<std::pair<QString, ManagedObject *>> named;
    named.reserve(m_persons.size());
    for (ManagedObject *person : std::as_const(m_persons)) {
        const auto *asPerson = dynamic_cast<const Person *>(person);
        named.append({asPerson ? asPerson->fullName() : QString(), person});
    }
    // Case-sensitive and by code unit, so "Zoe" comes before "adam". Persons with equal names keep
    // their fetch order because the sort is stable, and an object that is not a Person has a null
    // name and sorts to the front.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    m_personPositions.reserve(named.size());
    for (qsizetype position = 0; position < named.size(); ++position) {
        m_persons[position] = named.at(position).second;
        // The key is the pointer itself: a reference is found later only if it leads to the very
        // object that was fetched here.
        m_personPositions.insert(named.at(position).second, int(position));
    }
    m_familyPositions.reserve(m_families.size());
    for (qsizetype position = 0; position < m_families.size(); ++position)
        m_familyPositions.insert(m_families.at(position), int(position));
    // The total for the progress: one step per object of these five lists. Children and pictures
    // are not in it.
    m_rows =
        m_persons.size() + m_personEvents.size() + m_families.size() + m_familyEvents.size() + m_notes.size();
    return success();
}

// Called twice, with false for the tables before the inserts and with true for the indexes after
// them. Stops at the first statement that fails.
Result<void> WayfarerDatabaseCreator::createSchema(bool indexes)
{
    for (const QString &statement : schema) {
        if (statement.startsWith(QStringLiteral("CREATE INDEX")) != indexes)
            continue;
        if (Result<void> done = m_database->execute(statement); !done)
            return done;
    }
    return success();
}

// Counts a finished object, and at every thousandth one looks for a cancellation and reports
// progress. With 2500 rows it reports 40 at row 1000 and 80 at row 2000, and nothing for the last
// 500. A cancellation comes back as an error, which ends the chain like any other failure.
Result<void> WayfarerDatabaseCreator::stepDone()
{
    ++m_rowsDone;
    if (m_rowsDone % 1000 != 0 || !m_progress)
        return success();
    if (m_progress->isCancelled())
        return Error{localizedString(QStringLiteral("_WayfarerDatabaseCreator_Cancelled"))};
    if (m_rows > 0)
        m_progress->setProgress(100.0 * double(m_rowsDone) / double(m_rows));
    return success();
}

// Gives missing both for a null object and for one that was not fetched. The caller chooses that
// value, and it cannot be 0, which is the id of the first row.
int WayfarerDatabaseCreator::positionOf(const QHash<const ManagedObject *, int> &positions,
                                        const ManagedObject *object, int missing) const
{
    return object ? positions.value(object, missing) : missing;
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabasePersons()
{
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(QStringLiteral(
        "INSERT INTO Persons (id,firstName,lastName,nameMiddle,namePrefix,nameSuffix,isFemale,coreDataID) "
        "VALUES(?,?,?,?,?,?,?,?);"));
    if (!insert)
        return Error{insert.error()};
    // The id is written explicitly as the position in the sorted list, so it starts at 0 and
    // ascending ids follow the full names. It has to equal the value in m_personPositions, or
    // events, families, notes and pictures would point at the wrong person.
    for (qsizetype position = 0; position < m_persons.size(); ++position) {
        const ManagedObject *person = m_persons.at(position);
        Result<void> done = (*insert)->run(
            {qint64(position), textOf(person, QStringLiteral("firstName")),
             textOf(person, QStringLiteral("lastName")), textOf(person, QStringLiteral("nameMiddle")),
             textOf(person, QStringLiteral("namePrefix")), textOf(person, QStringLiteral("nameSuffix")),
             person->boolForKey(QStringLiteral("isFemale")) ? 1 : 0, person->objectIDString()});
        if (done)
            done = stepDone();
        if (!done)
            return done;
    }
    return success();
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabasePersonEvents()
{
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(
        QStringLiteral("INSERT INTO PersonEvents (personID,type,date,place,description,coreDataID) "
                       "VALUES(?,?,?,?,?,?);"));
    if (!insert)
        return Error{insert.error()};
    for (const ManagedObject *event : std::as_const(m_personEvents)) {
        // No id is given, so SQLite numbers these rows itself; nothing refers to them by id. An
        // event without a known person still gets its row, with notFoundPosition as personID.
        Result<void> done = (*insert)->run(
            {positionOf(m_personPositions, event->objectForKey(QStringLiteral("person")), notFoundPosition),
             event->integerForKey(QStringLiteral("type")), textOf(event, QStringLiteral("date")),
             textOf(event, QStringLiteral("place")), textOf(event, QStringLiteral("userDescription")),
             event->objectIDString()});
        if (done)
            done = stepDone();
        if (!done)
            return done;
    }
    return success();
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabaseFamilies()
{
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(
        QStringLiteral("INSERT INTO Families (id, manID, womanID, coreDataID) VALUES(?,?,?,?);"));
    Result<std::unique_ptr<WayfarerSqlite::Statement>> child =
        m_database->prepare(QStringLiteral("INSERT INTO ChildsInFamily (familyID, childID) VALUES(?,?);"));
    if (!insert || !child)
        return Error{insert ? child.error() : insert.error()};
    for (qsizetype position = 0; position < m_families.size(); ++position) {
        const auto *family = dynamic_cast<const Family *>(m_families.at(position));
        // Leaves a gap in the ids instead of moving the later families up, so the positions in
        // m_familyPositions stay right for the others.
        if (!family)
            continue;
        // An absent man or woman is stored as -1, because 0 is a real person.
        Result<void> done =
            (*insert)->run({qint64(position), positionOf(m_personPositions, family->man(), -1),
                            positionOf(m_personPositions, family->woman(), -1), family->objectIDString()});
        // After a failed insert the loop runs on without writing, and the first error is kept.
        // However many children it has, a family counts as one step, matching m_rows.
        for (const Person *person : family->allChildsInFamily()) {
            if (done)
                done = (*child)->run(
                    {qint64(position), positionOf(m_personPositions, person, notFoundPosition)});
        }
        if (done)
            done = stepDone();
        if (!done)
            return done;
    }
    return success();
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabaseFamilyEvents()
{
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(
        QStringLiteral("INSERT INTO FamilyEvents (familyID,type,date,place,coreDataID) VALUES(?,?,?,?,?);"));
    if (!insert)
        return Error{insert.error()};
    for (const ManagedObject *event : std::as_const(m_familyEvents)) {
        Result<void> done = (*insert)->run(
            {positionOf(m_familyPositions, event->objectForKey(QStringLiteral("family")), notFoundPosition),
             event->integerForKey(QStringLiteral("type")), textOf(event, QStringLiteral("date")),
             textOf(event, QStringLiteral("place")), event->objectIDString()});
        if (done)
            done = stepDone();
        if (!done)
            return done;
    }
    return success();
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabaseNotes()
{
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(
        QStringLiteral("INSERT INTO Notes (coreDataID, objectID, tableName, content) VALUES(?,?,?,?);"));
    if (!insert)
        return Error{insert.error()};
    for (const ManagedObject *note : std::as_const(m_notes)) {
        // Only the notes of persons and families go; those of events, sources and media stay.
        const ManagedObject *owner = note->objectForKey(QStringLiteral("object"));
        // Starts as a success so that a note with another owner, or none, writes no row but still
        // counts as a step; m_rows includes it.
        Result<void> done = success();
        if (owner && m_personPositions.contains(owner))
            done = (*insert)->run({note->objectIDString(), m_personPositions.value(owner), persons(),
                                   textOf(note, QStringLiteral("text"))});
        else if (owner && m_familyPositions.contains(owner))
            done = (*insert)->run({note->objectIDString(), m_familyPositions.value(owner), families(),
                                   textOf(note, QStringLiteral("text"))});
        if (done)
            done = stepDone();
        if (!done)
            return done;
    }
    return success();
}

// Gives an empty array if the object is not a MediaPicture, cannot be decoded or cannot be
// encoded; the caller decides what that means. The picture is fitted into a square with sides of
// pictureSize.
QByteArray WayfarerDatabaseCreator::jpegOfPicture(const ManagedObject *picture)
{
    const auto *mediaPicture = dynamic_cast<const MediaPicture *>(picture);
    const QImage image =
        mediaPicture ? mediaPicture->pictureDecodedFittingInSize(QSizeF(pictureSize, pictureSize)) : QImage();
    if (image.isNull())
        return {};
    // Drawn opaque: JPEG has no transparency.
    QImage opaque(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined content, so the fill is needed in any case; the white also shows
    // wherever the picture is transparent.
    opaque.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved, as it must not still be
        // painting on it then.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!opaque.save(&buffer, "JPEG", 75))
        return {};
    return bytes;
}

Result<void> WayfarerDatabaseCreator::generateSQLiteDatabaseMedia()
{
    // Companions before 0.3 know no pictures.
    if (m_wayfarerVersionMajor < 1 && m_wayfarerVersionMinor < 3)
        return success();
    // Fetched only here, so companions that take no pictures never cause them to be loaded.
    Result<QList<ManagedObject *>> pictures =
        m_context.executeFetchRequest(FetchRequest(QStringLiteral("MediaPicture")));
    if (!pictures)
        return Error{pictures.error()};
    Result<std::unique_ptr<WayfarerSqlite::Statement>> insert = m_database->prepare(
        QStringLiteral("INSERT INTO Media (coreDataID, objectID, tableName, data) VALUES(?,?,?,?);"));
    if (!insert)
        return Error{insert.error()};
    for (ManagedObject *object : std::as_const(*pictures)) {
        auto *picture = dynamic_cast<MediaPicture *>(object);
        if (!picture)
            continue;
        // One row per person the picture is attached to; other containers get none.
        QList<int> owners;
        for (const MediaRelation *relation : picture->mediaContainerRelations()) {
            const ManagedObject *container =
                relation ? relation->objectForKey(QStringLiteral("mediaContainer")) : nullptr;
            if (container && m_personPositions.contains(container))
                owners.append(m_personPositions.value(container));
        }
        // Checked before the JPEG is made, so no picture is decoded and scaled for nothing.
        if (owners.isEmpty())
            continue;
        // Encoded once for all owners: a picture attached to three persons gives three rows with
        // the same bytes and the same coreDataID. An encoding failure is only logged and does not
        // end the build.
        const QByteArray jpeg = jpegOfPicture(picture);
        if (jpeg.isEmpty()) // an empty blob, not NULL
            qWarning().noquote() << "Failed at picture" << picture->objectDescription();
        for (int owner : std::as_const(owners)) {
            if (Result<void> done = (*insert)->run({picture->objectIDString(), owner, persons(), jpeg});
                !done)
                return done;
        }
        // Asked after each picture written rather than every thousand rows as in stepDone, since a
        // single picture means decoding, scaling and encoding.
        if (isCancelled(m_progress))
            return Error{localizedString(QStringLiteral("_WayfarerDatabaseCreator_Cancelled"))};
    }
    return success();
}
