#pragma once
// The device's side of a first-generation sync: reads the change table ("Changes") of the database
// the device sent, lists one record per change with what the changed row holds now, and applies
// the ticked records to the document in list order. A change names its row by table and row id;
// the desktop object is found through the row's address ("coreDataID"). The desktop objects made
// for rows added on the device get their address written into that row, so that later records of
// the same list (an event of a new person) find them.
//
// Each record is checked: a change of an unknown kind or table, a delete or update naming an object
// of another kind than its table's, or one whose object exists on neither side changes nothing and
// is listed as refused with the reason. The file is the pane's private copy of the device's
// database, written only with those addresses; finishing or cancelling closes it and removes it.
//
// Widget-free; main thread only. The sync does not own the document's context.

#include "platform/foundation/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ManagedObject;
class ObjectContext;
class Person;
class WayfarerSqlite;

struct WayfarerChange {
    enum class Kind { Update = 0, Insert = 1, Delete = 2 };
    enum class Status { Ready, Refused };

    bool active = true; // the sheet's tick box: only active records are applied
    int type = 0;
    QString table;
    QString coreDataID; // the change row's address; empty for none
    qint64 objectID = 0;
    QString typeString;
    QString objectDescription;
    Status status = Status::Ready;
    QString remark; // why a record is refused

    // The changed row as it stands in the device's file (types 0 and 1); rowFound is false when
    // it is not there, and the record is then listed but not applied.
    bool rowFound = false;
    QString firstName, lastName, nameMiddle, namePrefix, nameSuffix; // Persons; null for NULL
    bool isFemale = false;
    qint64 manID = -1, womanID = -1; // Families
    QList<qint64> childIDs;
    // The row of the owner: the person of a person event, the family of a family event, the owner
    // of a note (in ownerTable).
    qint64 ownerID = -1;
    QString ownerTable;
    qint64 eventType = 0;
    QString date, place, description; // events
    QString content;                  // Notes
};

class WayfarerDatabaseSync final {
public:
    // Opens the file (which must exist and be an SQLite database with a change table) and lists its
    // changes. A file that cannot be read is an error: the device's copy is not to be replaced
    // as though it held no changes.
    static Result<std::unique_ptr<WayfarerDatabaseSync>> open(ObjectContext &context, const QString &path);
    ~WayfarerDatabaseSync();

    QList<WayfarerChange> &changes() { return m_changes; }
    const QList<WayfarerChange> &changes() const { return m_changes; }
    static QString typeString(int type);

    struct Report {
        int applied = 0;
        QStringList refused; // one line per record that changed nothing
    };
    // Applies the active records in list order and writes the new addresses into the file.
    Result<Report> processChanges();
    // processChanges, then closes and removes the file and saves through the save function (the
    // context's own save when none is set). A failed save stops the sync and is its error.
    Result<Report> sync();
    void setSaveFunction(std::function<Result<void>()> save) { m_save = std::move(save); }
    // Closes the file and removes it; nothing more is read or applied. Also what a cancel does.
    void close();
    bool isOpen() const { return m_database != nullptr; }

    // The desktop object of a device row: the address in that row's "coreDataID" names an object of
    // the table's own kind; nullptr otherwise, and for a table that is not one of the five.
    ManagedObject *coreDataObjectForDatabaseID(qint64 rowID, const QString &table);
    Person *coreDataPersonForID(qint64 rowID);
    // "first last" of a Persons row; empty when the row does not exist.
    QString personNameForDatabaseID(qint64 rowID);

private:
    WayfarerDatabaseSync(ObjectContext &context, std::unique_ptr<WayfarerSqlite> database, QString path);
    Result<void> readChanges();
    Result<void> addChange(int type, qint64 objectID, const QString &table, const QString &coreDataID);
    Result<void> readRow(WayfarerChange &change);
    void describe(WayfarerChange &change);
    void check(WayfarerChange &change);
    // The desktop object at an address when it is of the table's kind.
    ManagedObject *objectOfTable(const QString &address, const QString &table) const;
    // Applies one record; answers why it changed nothing, or an empty text.
    QString apply(const WayfarerChange &change);
    QString applyPerson(const WayfarerChange &change);
    QString applyFamily(const WayfarerChange &change);
    QString applyPersonEvent(const WayfarerChange &change);
    QString applyFamilyEvent(const WayfarerChange &change);
    QString applyNote(const WayfarerChange &change);
    QString deleteObject(const WayfarerChange &change);
    // The record's object: at its address, else through its own row; nullptr when neither.
    ManagedObject *existingObject(const WayfarerChange &change);
    // The same, or for an insert of a row without address a new object made by create, whose
    // address goes into the row; nullptr, with why set, when there is none.
    ManagedObject *objectOrNew(const WayfarerChange &change, const std::function<ManagedObject *()> &create,
                               QString &why);
    Result<void> writeAddress(const QString &table, qint64 rowID, const ManagedObject *object);
    Result<QString> rowAddress(const QString &table, qint64 rowID);

    ObjectContext &m_context;
    std::unique_ptr<WayfarerSqlite> m_database;
    QString m_path;
    QList<WayfarerChange> m_changes;
    std::function<Result<void>()> m_save;
};
