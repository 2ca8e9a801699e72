/*
 * Reads the change table a device left in its database, turns each row into a checked record, and
 * carries the active records over to the desktop document. Opening reads everything first: each
 * change is completed from its own row, described and checked before it enters the list. Applying
 * then walks that list in order, finding desktop objects through the addresses stored in the
 * device's rows and writing addresses back for objects it creates, so order matters and the
 * database must stay open until the last record is applied. Closing drops the connection and
 * removes the file, after which lookups find nothing.
 */
#include "handheld/WayfarerDatabaseSync.h"

#include "handheld/WayfarerSqlite.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QFile>
#include <QHash>

namespace {

// These names serve both as comparison keys for the table column of a change and as table names
// put into SQL text, so they must match the device's schema exactly.
const QString personsTable = QStringLiteral("Persons");
const QString personEventsTable = QStringLiteral("PersonEvents");
const QString familiesTable = QStringLiteral("Families");
const QString familyEventsTable = QStringLiteral("FamilyEvents");
const QString notesTable = QStringLiteral("Notes");

// The desktop entity of each table the device may change; empty for any other name.
QString entityOfTable(const QString &table)
{
    if (table == personsTable)
        return QStringLiteral("Person");
    if (table == personEventsTable)
        return QStringLiteral("PersonEvent");
    if (table == familiesTable)
        return QStringLiteral("Family");
    if (table == familyEventsTable)
        return QStringLiteral("FamilyEvent");
    if (table == notesTable)
        return QStringLiteral("Note");
    // The empty answer doubles as the membership test for the five tables. Functions that place a
    // table name into SQL text ask this first, because a table name cannot be bound like a value
    // and the name comes from the device's file.
    return {};
}

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// A missing value on either side counts as different.
bool differs(const QVariant &desktop, const QString &device)
{
    // With either side missing there is no text to compare, so the caller writes the value even
    // when both are missing. Two present texts are compared exactly: "Ann" against "Ann" is no
    // difference, "Ann" against "ann" is one.
    if (device.isNull() || !desktop.isValid() || desktop.isNull())
        return true;
    return desktop.toString() != device;
}

// Keeps SQL NULL apart from an empty text: a null string becomes an invalid variant, which clears
// the desktop value, while a text that is present but empty is stored as a text.
QVariant deviceValue(const QString &value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}

} // namespace

// Takes over the file at the path along with the connection: whoever constructs this object hands
// over a copy that will be removed when the object closes or is destroyed.
WayfarerDatabaseSync::WayfarerDatabaseSync(ObjectContext &context, std::unique_ptr<WayfarerSqlite> database,
                                           QString path)
    : m_context(context), m_database(std::move(database)), m_path(std::move(path))
{
}

WayfarerDatabaseSync::~WayfarerDatabaseSync()
{
    close();
}

// Builds the sync in stages and prefixes every failure with the same "damaged" text, followed by
// the underlying reason where there is one. Nothing is applied to the document here; the records
// are only listed.
Result<std::unique_ptr<WayfarerDatabaseSync>> WayfarerDatabaseSync::open(ObjectContext &context,
                                                                         const QString &path)
{
    const QString damaged = text("_WayfarerDatabaseSync_DamagedDatabaseError");
    Result<std::unique_ptr<WayfarerSqlite>> database =
        WayfarerSqlite::open(path, WayfarerSqlite::Mode::ReadWrite);
    if (!database)
        return Error{damaged + u' ' + database.error()};
    Result<bool> hasChanges = (*database)->hasTable(QStringLiteral("Changes"));
    // Two cases meet here. If the lookup itself failed, its error is appended; if it succeeded and
    // the table is simply absent, the general text stands alone.
    if (!hasChanges || !*hasChanges)
        return Error{damaged + (hasChanges ? QString() : u' ' + hasChanges.error())};
    // The constructor is private, so std::make_unique cannot reach it. From this line on the sync
    // owns the file: when reading the changes fails, the early return destroys the sync, and its
    // destructor removes the file. The failures above leave the file where it is.
    std::unique_ptr<WayfarerDatabaseSync> sync(new WayfarerDatabaseSync(context, std::move(*database), path));
    if (Result<void> read = sync->readChanges(); !read)
        return Error{damaged + u' ' + read.error()};
    return sync;
}

void WayfarerDatabaseSync::close()
{
    // The missing connection marks a sync that is already closed, so the destructor may run after
    // sync() or a cancel without trying to remove the file a second time.
    if (!m_database)
        return;
    // The connection has to go before the file: some platforms, Windows among them, refuse to
    // delete a file that is still open.
    m_database.reset();
    QFile::remove(m_path);
}

// Forms the localization key from the number, so type 1 looks up "_WayfarerDatabaseSync_Type_1".
// Numbers outside 0 to 2 have no such key and give an empty text; the report then prints the
// number instead.
QString WayfarerDatabaseSync::typeString(int type)
{
    if (type < 0 || type > 2)
        return {};
    return localizedString(QStringLiteral("_WayfarerDatabaseSync_Type_%1").arg(type));
}

Result<void> WayfarerDatabaseSync::readChanges()
{
    // The query names no sort order, so the records are listed, and later applied, in the order in
    // which SQLite delivers the rows.
    Result<std::unique_ptr<WayfarerSqlite::Statement>> rows =
        m_database->prepare(QStringLiteral("SELECT type,objID,tableName,coreDataID FROM Changes;"));
    if (!rows)
        return Error{rows.error()};
    if (Result<void> started = (*rows)->query(); !started)
        return started;
    while (true) {
        // The step has three outcomes: an error ends the reading, false means that the rows are
        // used up, and true means that a row is ready for its columns to be read.
        Result<bool> row = (*rows)->next();
        if (!row)
            return Error{row.error()};
        if (!*row)
            return success();
        if (Result<void> added =
                addChange(int((*rows)->integer(0)), (*rows)->integer(1), (*rows)->text(2), (*rows)->text(3));
            !added)
            return added;
    }
}

// Completes one record in a fixed order: the device's row first, because the description and the
// check both depend on rowFound and on the fields read from it. A refused record is still
// appended, so that the user sees it with its reason; only a database error stops the listing.
Result<void> WayfarerDatabaseSync::addChange(int type, qint64 objectID, const QString &table,
                                             const QString &coreDataID)
{
    WayfarerChange change;
    change.type = type;
    change.objectID = objectID;
    change.table = table;
    change.coreDataID = coreDataID;
    change.typeString = typeString(type);
    // A deleted row has nothing left to read, and an unknown table has no statement to read it
    // with. An unknown type on a known table does get its row read and is refused later by the
    // check.
    if (type != int(WayfarerChange::Kind::Delete) && !entityOfTable(table).isEmpty()) {
        if (Result<void> read = readRow(change); !read)
            return read;
    }
    describe(change);
    check(change);
    m_changes.append(change);
    return success();
}

Result<void> WayfarerDatabaseSync::readRow(WayfarerChange &change)
{
    // The table is one of the five: its statement is fixed text, the row id is bound.
    static const QHash<QString, QString> statements = {
        {personsTable, QStringLiteral("SELECT firstName,lastName,nameMiddle,namePrefix,nameSuffix,isFemale "
                                      "FROM Persons WHERE id = ?;")},
        {familiesTable, QStringLiteral("SELECT manID,womanID FROM Families WHERE id = ?;")},
        {personEventsTable,
         QStringLiteral("SELECT personID,type,date,place,description FROM PersonEvents WHERE id = ?;")},
        {familyEventsTable,
         QStringLiteral("SELECT familyID,type,date,place FROM FamilyEvents WHERE id = ?;")},
        {notesTable, QStringLiteral("SELECT objectID, tableName, content FROM Notes WHERE id = ?;")},
    };
    // The lookup relies on the caller having let only the five known tables through; any other
    // name would yield no statement text.
    Result<std::unique_ptr<WayfarerSqlite::Statement>> select =
        m_database->prepare(statements.value(change.table));
    if (!select)
        return Error{select.error()};
    WayfarerSqlite::Statement &row = **select;
    if (Result<void> started = row.query({change.objectID}); !started)
        return started;
    Result<bool> found = row.next();
    if (!found)
        return Error{found.error()};
    // A row that is not there is no error. The record stays in the list, and the check refuses it
    // if it is an insert or an update.
    change.rowFound = *found;
    if (!*found)
        return success();
    if (change.table == personsTable) {
        // The column numbers here and in the branches below follow the order of the SELECT lists
        // above; reordering a list means renumbering its branch.
        change.firstName = row.text(0);
        change.lastName = row.text(1);
        change.nameMiddle = row.text(2);
        change.namePrefix = row.text(3);
        change.nameSuffix = row.text(4);
        change.isFemale = row.integer(5) != 0;
    } else if (change.table == familiesTable) {
        // A NULL partner is kept as -1, the default of the field, so that it is not mistaken for a
        // row number.
        change.manID = row.isNull(0) ? -1 : row.integer(0);
        change.womanID = row.isNull(1) ? -1 : row.integer(1);
        // The children stand in a table of their own, one row per child, and need a second
        // statement while the family's row is still held by the first.
        Result<std::unique_ptr<WayfarerSqlite::Statement>> children =
            m_database->prepare(QStringLiteral("SELECT childID FROM ChildsInFamily WHERE familyID = ?;"));
        if (!children)
            return Error{children.error()};
        if (Result<void> started = (*children)->query({change.objectID}); !started)
            return started;
        while (true) {
            Result<bool> child = (*children)->next();
            if (!child)
                return Error{child.error()};
            if (!*child)
                break;
            change.childIDs.append((*children)->integer(0));
        }
    } else if (change.table == personEventsTable || change.table == familyEventsTable) {
        change.ownerID = row.integer(0);
        // An event's table already decides what kind of owner it has, so only the owner's row id
        // is read. A note instead names its owner's table itself, in the second column.
        change.ownerTable = change.table == personEventsTable ? personsTable : familiesTable;
        change.eventType = row.integer(1);
        change.date = row.text(2);
        change.place = row.text(3);
        if (change.table == personEventsTable)
            change.description = row.text(4);
    } else if (change.table == notesTable) {
        change.ownerID = row.integer(0);
        change.ownerTable = row.text(1);
        change.content = row.text(2);
    }
    return success();
}

// Makes the line shown for a record. A deletion is described by the desktop object, since no
// device row was read for it; the other kinds are described mainly from the device's row, so the
// user sees the values about to arrive rather than the present ones.
void WayfarerDatabaseSync::describe(WayfarerChange &change)
{
    if (change.type == int(WayfarerChange::Kind::Delete)) {
        if (const auto *object =
                dynamic_cast<const BaseObject *>(objectOfTable(change.coreDataID, change.table)))
            change.objectDescription = object->objectDescription();
        return;
    }
    // Without a row the fields hold only their defaults, and the description stays empty.
    if (!change.rowFound)
        return;
    const QString empty = QStringLiteral("");
    if (change.table == personsTable) {
        change.objectDescription = formatString(text("_WayfarerDatabaseSync_PersonChangedDescription"),
                                                change.firstName.isNull() ? empty : change.firstName,
                                                change.lastName.isNull() ? empty : change.lastName);
    } else if (change.table == familiesTable) {
        // Both partners are named from the device's Persons rows, so a person just added on the
        // device also appears by name.
        change.objectDescription =
            formatString(text("_WayfarerDatabaseSync_FamilyChangedDescription"),
                         personNameForDatabaseID(change.manID), personNameForDatabaseID(change.womanID));
    } else if (change.table == personEventsTable) {
        // A person added on the device has no desktop person yet: the device's row names her.
        const Person *person = coreDataPersonForID(change.ownerID);
        // Only types 0 to 199 are turned into an event name. A row with type 200 keeps an empty
        // description but is still listed.
        if (change.eventType >= 0 && change.eventType <= 199)
            change.objectDescription = formatString(
                text("_WayfarerDatabaseSync_PersonEventChangedDescription"),
                Event::localizedStringForEventKey(PersonEvent::eventKeyForType(int(change.eventType))),
                person ? person->fullName() : personNameForDatabaseID(change.ownerID));
    } else if (change.table == familyEventsTable) {
        // The family is described by its desktop object alone, so an event of a family that has
        // none yet in the document gets no description.
        if (const auto *family =
                dynamic_cast<const Family *>(coreDataObjectForDatabaseID(change.ownerID, familiesTable)))
            change.objectDescription = formatString(
                text("_WayfarerDatabaseSync_FamilyEventChangedDescription"),
                Event::localizedStringForEventKey(FamilyEvent::eventKeyForType(int(change.eventType))),
                family->objectDescription());
    } else if (change.table == notesTable) {
        change.objectDescription =
            formatString(text("_WayfarerDatabaseSync_NoteChangedDescription"), change.content);
    }
}

// Tests run from the general to the particular, and the first that fails gives the remark: kind of
// change, table, kind of object at the address, then presence of the object or row. An update
// whose address leads to nothing passes here and is refused only when it is applied.
void WayfarerDatabaseSync::check(WayfarerChange &change)
{
    const auto refuse = [&change](const char *key) {
        change.status = WayfarerChange::Status::Refused;
        change.remark = text(key);
    };
    const QString entity = entityOfTable(change.table);
    // 0, 1 and 2 are the values of WayfarerChange::Kind; the number comes unfiltered from the
    // device's file.
    if (change.type < 0 || change.type > 2)
        return refuse("_Wayfarer2DatabaseSync_RefusedUnknownChange");
    if (entity.isEmpty())
        return refuse("_Wayfarer2DatabaseSync_RefusedUnknownKind");
    // An address that names an object of another kind than the table's is never followed.
    ManagedObject *named =
        change.coreDataID.isEmpty() ? nullptr : ContextOperations::objectForID(m_context, change.coreDataID);
    // The address is looked up twice, once for any object and once for one of the table's kind.
    // Found by the first and not by the second means another kind: a Persons record carrying the
    // address of a family is refused here.
    if (named && !objectOfTable(change.coreDataID, change.table))
        return refuse("_Wayfarer2DatabaseSync_RefusedOtherKind");
    if (change.type == int(WayfarerChange::Kind::Delete)) {
        // A deletion depends wholly on the address in the change record. An empty address or one
        // that finds nothing leaves no object to delete.
        if (!named)
            refuse("_Wayfarer2DatabaseSync_RefusedNotInDocument");
        return;
    }
    // Inserts and updates copy the row's values, so without the row there is nothing to apply.
    if (!change.rowFound)
        return refuse("_Wayfarer2DatabaseSync_RefusedNotOnDevice");
}

ManagedObject *WayfarerDatabaseSync::objectOfTable(const QString &address, const QString &table) const
{
    const QString entityName = entityOfTable(table);
    if (address.isEmpty() || entityName.isEmpty())
        return nullptr;
    ManagedObject *object = ContextOperations::objectForID(m_context, address);
    const EntityDescription *entity = m_context.model().entity(entityName);
    // isKindOf also accepts objects of an entity derived from the table's, not only exact matches.
    return object && entity && object->entity()->isKindOf(entity) ? object : nullptr;
}

// Gives an empty text when the table is unknown, the database is closed or the row does not exist;
// an error is kept for a statement that failed.
Result<QString> WayfarerDatabaseSync::rowAddress(const QString &table, qint64 rowID)
{
    if (entityOfTable(table).isEmpty() || !m_database)
        return QString();
    // The table name is one of the five: only the row id is a value.
    Result<std::unique_ptr<WayfarerSqlite::Statement>> select =
        m_database->prepare(QStringLiteral("SELECT coreDataID FROM %1 WHERE id = ?;").arg(table));
    if (!select)
        return Error{select.error()};
    if (Result<void> started = (*select)->query({rowID}); !started)
        return Error{started.error()};
    Result<bool> found = (*select)->next();
    if (!found)
        return Error{found.error()};
    return *found ? (*select)->text(0) : QString();
}

ManagedObject *WayfarerDatabaseSync::coreDataObjectForDatabaseID(qint64 rowID, const QString &table)
{
    Result<QString> address = rowAddress(table, rowID);
    // Texts of at most one character and the words "(null)" and "nil" count as no address. A
    // failed read is treated the same way, so callers get nullptr and not the database error.
    if (!address || address->size() <= 1 || *address == QStringLiteral("(null)") ||
        *address == QStringLiteral("nil"))
        return nullptr;
    return objectOfTable(*address, table);
}

Person *WayfarerDatabaseSync::coreDataPersonForID(qint64 rowID)
{
    return dynamic_cast<Person *>(coreDataObjectForDatabaseID(rowID, personsTable));
}

QString WayfarerDatabaseSync::personNameForDatabaseID(qint64 rowID)
{
    if (!m_database)
        return {};
    Result<std::unique_ptr<WayfarerSqlite::Statement>> select =
        m_database->prepare(QStringLiteral("SELECT firstName,lastName FROM Persons WHERE id = ?;"));
    if (!select || !(*select)->query({rowID}))
        return {};
    Result<bool> found = (*select)->next();
    if (!found || !*found)
        return {};
    return (*select)->text(0) + u' ' + (*select)->text(1);
}

// Applies each active record on its own: a refusal is noted and the loop goes on, so one bad
// record does not hold back the rest. Inactive records are counted neither as applied nor as
// refused. Once closed, the sync returns an empty report.
Result<WayfarerDatabaseSync::Report> WayfarerDatabaseSync::processChanges()
{
    Report report;
    if (!m_database)
        return report;
    for (WayfarerChange &change : m_changes) {
        if (!change.active)
            continue;
        // A record refused earlier, by the check or by a previous run, is not tried again; its
        // stored remark is reported as the reason.
        QString why = change.status == WayfarerChange::Status::Refused ? change.remark : apply(change);
        // Runs after every processed record, so the context has dealt with the changes of one
        // before the next looks up its objects.
        m_context.processPendingChanges();
        if (why.isEmpty()) {
            ++report.applied;
        } else {
            change.status = WayfarerChange::Status::Refused;
            change.remark = why;
            // A record of unknown type 7 for row 12 of Persons reads "7 Persons 12: " and the
            // reason. The arguments go into a single arg() call, which replaces all places in one
            // pass; chained calls would also replace a "%1" that came with the device's table
            // name.
            report.refused.append(
                QStringLiteral("%1 %2 %3: %4")
                    .arg(change.typeString.isEmpty() ? QString::number(change.type) : change.typeString,
                         change.table, QString::number(change.objectID), why));
        }
    }
    return report;
}

Result<WayfarerDatabaseSync::Report> WayfarerDatabaseSync::sync()
{
    Result<Report> report = processChanges();
    // The addresses in the file are needed only while records are applied, so the file goes before
    // the save and whatever its outcome. If the save fails, the applied changes remain in the
    // context, and calling sync() again applies nothing more but tries the save once more.
    close();
    if (!report)
        return report;
    m_context.processPendingChanges();
    Result<void> saved = m_save ? m_save() : m_context.save();
    if (!saved)
        return Error{saved.error()};
    return report;
}

ManagedObject *WayfarerDatabaseSync::existingObject(const WayfarerChange &change)
{
    // An address in the change record is decisive: if it finds no object of the right kind, the
    // row's own address is not tried as a substitute.
    if (!change.coreDataID.isEmpty())
        return objectOfTable(change.coreDataID, change.table);
    return coreDataObjectForDatabaseID(change.objectID, change.table);
}

Result<void> WayfarerDatabaseSync::writeAddress(const QString &table, qint64 rowID,
                                                const ManagedObject *object)
{
    // The name is about to become part of the statement text, so anything but the five known
    // tables is turned away first.
    if (entityOfTable(table).isEmpty())
        return Error{QStringLiteral("no such table")};
    // The address goes back into the row so that later records find the new object.
    Result<std::unique_ptr<WayfarerSqlite::Statement>> update =
        m_database->prepare(QStringLiteral("UPDATE %1 SET coreDataID = ? WHERE id = ?;").arg(table));
    if (!update)
        return Error{update.error()};
    // The values are bound in the order of the question marks: the address for SET, then the row
    // id for WHERE.
    return (*update)->run({object->objectIDString(), rowID});
}

// Sends a record to the method for its table. Deletions branch off first because they work alike
// for all tables and need no row values.
QString WayfarerDatabaseSync::apply(const WayfarerChange &change)
{
    if (change.type == int(WayfarerChange::Kind::Delete))
        return deleteObject(change);
    if (change.table == personsTable)
        return applyPerson(change);
    if (change.table == familiesTable)
        return applyFamily(change);
    if (change.table == personEventsTable)
        return applyPersonEvent(change);
    if (change.table == familyEventsTable)
        return applyFamilyEvent(change);
    if (change.table == notesTable)
        return applyNote(change);
    return text("_Wayfarer2DatabaseSync_RefusedUnknownKind");
}

QString WayfarerDatabaseSync::deleteObject(const WayfarerChange &change)
{
    ManagedObject *object = objectOfTable(change.coreDataID, change.table);
    // The object was present when the record was checked, but an earlier record of the same list
    // may have deleted it since.
    if (!object || object->isDeleted())
        return text("_Wayfarer2DatabaseSync_RefusedNotInDocument");
    Result<void> deleted = success();
    if (auto *person = dynamic_cast<Person *>(object)) {
        // Persons and families are removed through ContextOperations and not by a bare delete of
        // the object; keep them on this path.
        deleted = ContextOperations::removePerson(m_context, person);
    } else if (auto *family = dynamic_cast<Family *>(object)) {
        deleted = ContextOperations::removeFamily(m_context, family);
    } else if (auto *familyEvent = dynamic_cast<FamilyEvent *>(object);
               familyEvent && familyEvent->family()) {
        familyEvent->family()->removeFamilyEvent(familyEvent); // hands the cached marriage values on
    } else {
        // Takes what the branches above leave: person events, notes, and family events that belong
        // to no family.
        deleted = m_context.deleteObject(object);
    }
    return deleted ? QString() : deleted.error();
}

ManagedObject *WayfarerDatabaseSync::objectOrNew(const WayfarerChange &change,
                                                 const std::function<ManagedObject *()> &create, QString &why)
{
    ManagedObject *object = existingObject(change);
    // Creation needs all three conditions. An update never creates, and an insert that carries an
    // address is expected to find its object there.
    if (!object && change.type == int(WayfarerChange::Kind::Insert) && change.coreDataID.isEmpty()) {
        object = create();
        if (!object) {
            why = text("_Wayfarer2DatabaseSync_RefusedOwnerMissing");
            return nullptr;
        }
        // The address is written at once, before any value is copied, so that later records can
        // resolve this row. If Persons row 40 is inserted and a PersonEvents row with personID 40
        // follows, looking up row 40 now finds the new person.
        if (Result<void> written = writeAddress(change.table, change.objectID, object); !written) {
            why = written.error();
            return nullptr;
        }
    }
    if (!object)
        why = text("_Wayfarer2DatabaseSync_RefusedNotInDocument");
    return object;
}

namespace {

// Sets each text that differs from the device's.
QString setTexts(ManagedObject *object,
                 std::initializer_list<std::pair<const char *, const QString *>> values)
{
    // The values are passed as pointers into the change record, which outlives the call. The first
    // value the object rejects ends the loop, and its error becomes the reason for refusal.
    for (const auto &[key, value] : values) {
        const QString name = QString::fromLatin1(key);
        if (!differs(object->valueForKey(name), *value))
            continue;
        if (Result<void> set = object->setValueForKey(name, deviceValue(*value)); !set)
            return set.error();
    }
    return {};
}

QString setType(ManagedObject *event, qint64 type)
{
    // An equal type is left alone, so that a record without a real difference does not mark the
    // event as changed.
    if (event->integerForKey(QStringLiteral("type")) == type)
        return {};
    Result<void> set = event->setValueForKey(QStringLiteral("type"), type);
    return set ? QString() : set.error();
}

} // namespace

QString WayfarerDatabaseSync::applyPerson(const WayfarerChange &change)
{
    QString why;
    auto *person = dynamic_cast<Person *>(objectOrNew(
        change, [this] { return ContextOperations::createNewPerson(m_context); }, why));
    if (!person)
        return why;
    why = setTexts(person, {{"firstName", &change.firstName},
                            {"lastName", &change.lastName},
                            {"nameMiddle", &change.nameMiddle},
                            {"namePrefix", &change.namePrefix},
                            {"nameSuffix", &change.nameSuffix}});
    // The flag is a plain bool with no missing state, so it is compared directly and not through
    // setTexts, and only after all the names were accepted.
    if (why.isEmpty() && person->boolForKey(QStringLiteral("isFemale")) != change.isFemale) {
        if (Result<void> set = person->setValueForKey(QStringLiteral("isFemale"), change.isFemale); !set)
            return set.error();
    }
    return why;
}

QString WayfarerDatabaseSync::applyFamily(const WayfarerChange &change)
{
    QString why;
    auto *family = dynamic_cast<Family *>(objectOrNew(
        change, [this] { return ContextOperations::createNewFamily(m_context); }, why));
    if (!family)
        return why;
    // A partner the device removed is removed here too; children are only ever added.
    Person *man = coreDataPersonForID(change.manID);
    // A partner's row id leads through that row's address to the desktop person. A person inserted
    // earlier in the list is found as well, because the address has been written into the row by
    // then.
    Person *woman = coreDataPersonForID(change.womanID);
    if (family->man() != man)
        family->setMan(man);
    if (family->woman() != woman)
        family->setWoman(woman);
    // The present children are read once, after the partners are set. A child already in the
    // family is skipped, as is a row that leads to no desktop person.
    const QList<Person *> children = family->allChildsInFamily();
    for (qint64 childID : change.childIDs) {
        Person *child = coreDataPersonForID(childID);
        if (child && !children.contains(child) && !family->addChildToFamily(child))
            return text("_Wayfarer2DatabaseSync_RefusedNotInDocument");
    }
    return {};
}

QString WayfarerDatabaseSync::applyPersonEvent(const WayfarerChange &change)
{
    Person *owner = coreDataPersonForID(change.ownerID);
    // The owner is required for updates as well as inserts, although only the creation below uses
    // it.
    if (!owner)
        return text("_Wayfarer2DatabaseSync_RefusedOwnerMissing");
    QString why;
    ManagedObject *event = objectOrNew(
        change, [owner] { return owner->createNewPersonEvent(); }, why);
    if (!event)
        return why;
    // The device's "description" column goes into the desktop key "userDescription"; the other two
    // keys have the same name on both sides.
    why = setTexts(
        event, {{"date", &change.date}, {"place", &change.place}, {"userDescription", &change.description}});
    // The type is set last, and only when every text was accepted.
    return why.isEmpty() ? setType(event, change.eventType) : why;
}

// Works like a person event, with the owner found through the Families table. There is no
// description to copy, since none is read from a FamilyEvents row.
QString WayfarerDatabaseSync::applyFamilyEvent(const WayfarerChange &change)
{
    auto *owner = dynamic_cast<Family *>(coreDataObjectForDatabaseID(change.ownerID, familiesTable));
    if (!owner)
        return text("_Wayfarer2DatabaseSync_RefusedOwnerMissing");
    QString why;
    ManagedObject *event = objectOrNew(
        change, [owner] { return owner->createNewFamilyEvent(); }, why);
    if (!event)
        return why;
    why = setTexts(event, {{"date", &change.date}, {"place", &change.place}});
    return why.isEmpty() ? setType(event, change.eventType) : why;
}

QString WayfarerDatabaseSync::applyNote(const WayfarerChange &change)
{
    // No owner, no new note.
    auto *owner =
        dynamic_cast<NoteContainer *>(coreDataObjectForDatabaseID(change.ownerID, change.ownerTable));
    // A missing owner is not refused at this point: an existing note can still be updated without
    // one. Only creation needs it, and there a null result becomes the "owner missing" reason in
    // objectOrNew.
    QString why;
    ManagedObject *note = objectOrNew(
        change, [owner]() -> ManagedObject * { return owner ? owner->createNote() : nullptr; }, why);
    if (!note)
        return why;
    return setTexts(note, {{"text", &change.content}});
}
