#pragma once
// Turns the document into the SQLite database a first-generation handheld reads: persons (sorted by
// full name), their events, families with their children, family events, notes of persons and
// families and, for companions from version 0.3 on, the persons' pictures as 384-point JPEGs; and
// an empty change table the companion fills as the user edits on the device. Rows refer to each
// other by position in the lists the build reads; each row of a desktop object carries the
// object's address ("coreDataID"), by which the device's changes come back.
//
// Every value is bound, every statement's result checked: a failed write ends the build with its
// error and nothing is returned. The file is built in a private temporary folder, read back and
// removed with it (it holds the whole tree, living persons included). Reads the document only;
// widget-free; runs on the calling (main) thread and stops between rows when progress is cancelled.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class ManagedObject;
class ObjectContext;
class Progress;
class WayfarerSqlite;

class WayfarerDatabaseCreator final {
public:
    static constexpr int notFoundPosition = 2147483647;
    static constexpr int pictureSize = 384;

    explicit WayfarerDatabaseCreator(ObjectContext &context);
    ~WayfarerDatabaseCreator();

    // The bytes of the database for the companion of that version ("major.minor"), or why there
    // is none.
    Result<QByteArray> generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                Progress *progress = nullptr);

    int wayfarerVersionMajor() const { return m_wayfarerVersionMajor; }
    int wayfarerVersionMinor() const { return m_wayfarerVersionMinor; }
    // Whether a companion of the version gets pictures (none before 0.3).
    static bool takesPictures(const QString &version);

    // The picture scaled into 384 by 384 (small ones grow) as JPEG of quality 75; empty when it
    // has no image.
    static QByteArray jpegOfPicture(const ManagedObject *picture);

private:
    Result<void> fetchObjects();
    // The tables, or the indexes.
    Result<void> createSchema(bool indexes);
    Result<void> generateSQLiteDatabasePersons();
    Result<void> generateSQLiteDatabasePersonEvents();
    Result<void> generateSQLiteDatabaseFamilies();
    Result<void> generateSQLiteDatabaseFamilyEvents();
    Result<void> generateSQLiteDatabaseNotes();
    Result<void> generateSQLiteDatabaseMedia();
    Result<void> stepDone();
    int positionOf(const QHash<const ManagedObject *, int> &positions, const ManagedObject *object,
                   int missing) const;

    ObjectContext &m_context;
    std::unique_ptr<WayfarerSqlite> m_database;
    Progress *m_progress = nullptr;
    int m_wayfarerVersionMajor = 0;
    int m_wayfarerVersionMinor = 0;
    qint64 m_rowsDone = 0;
    qint64 m_rows = 0;
    QList<ManagedObject *> m_persons;
    QList<ManagedObject *> m_personEvents;
    QList<ManagedObject *> m_families;
    QList<ManagedObject *> m_familyEvents;
    QList<ManagedObject *> m_notes;
    QHash<const ManagedObject *, int> m_personPositions;
    QHash<const ManagedObject *, int> m_familyPositions;
};
