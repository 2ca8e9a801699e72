#pragma once
// Turns the document into the store a second-generation handheld reads: sources, persons with their
// events, families with their children and events, each with its pictures (a 128-point thumbnail
// and a 512-point copy as PNG, once per picture however many objects show it, in the media order),
// notes, source citations and event coordinates. Every copied object but notes and coordinates
// carries the address of the desktop object it came from ("objectIDinARBDatabase"), by which the
// device's changes come back. The whole tree goes, living persons included: the device is the
// user's own, and what it shows of the living is its business.
//
// Reads the document only. The store is built in a private temporary folder, read back as bytes
// and removed with the folder, also when the export fails or is cancelled (progress is asked
// between parts). Widget-free; runs on the calling (main) thread, which reads the document, while
// a thread of the writer inserts the rows.
//
// A large document goes a part at a time: each part's desktop objects are read with what the copy
// walks below them and let go again afterwards, and each part's device rows (no objects: see
// Wayfarer2StoreWriter) go to the writer, so memory stays that of a few parts. Rows of earlier
// parts (sources, pictures, persons that later rows point to) are held by key.

#include "handheld/Wayfarer2StoreWriter.h"
#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <algorithm>

#include <memory>
#include <vector>

class EntityDescription;
class ManagedObject;
class ObjectContext;
class Progress;
class RelationshipDescription;

class Wayfarer2DatabaseCreator final {
public:
    explicit Wayfarer2DatabaseCreator(ObjectContext &arborlyContext);
    ~Wayfarer2DatabaseCreator();

    // The bytes of a new store for the companion of that version ("major.minor"), or the reason
    // there is none (the folder or the store could not be made or written, or progress was
    // cancelled). Progress, when given, hears the share of persons and families copied.
    Result<QByteArray> generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                Progress *progress = nullptr);

    int wayfarerVersionMajor() const { return m_wayfarerVersionMajor; }
    int wayfarerVersionMinor() const { return m_wayfarerVersionMinor; }

    // The picture scaled into the size (small ones grow) as PNG; empty when it has no image.
    static QByteArray imageDataFromMediaPicture(const ManagedObject *picture, const QSizeF &size);
    // The same of a picture already decoded.
    static QByteArray pngOfPicture(const QImage &picture, const QSizeF &size);

    // How many sources, persons or families one part holds; the store does not depend on it.
    void setObjectsPerPart(qsizetype count) { m_objectsPerPart = std::max<qsizetype>(count, 1); }

private:
    // The desktop's to-ones the parts are read through.
    struct DesktopKeys {
        const EntityDescription *source = nullptr;
        const EntityDescription *person = nullptr;
        const EntityDescription *family = nullptr;
        const EntityDescription *media = nullptr;
        const RelationshipDescription *eventOfPerson = nullptr;
        const RelationshipDescription *eventOfFamily = nullptr;
        const RelationshipDescription *childRelationOfFamily = nullptr;
        const RelationshipDescription *noteOfContainer = nullptr;
        const RelationshipDescription *citationOfContainer = nullptr;
        const RelationshipDescription *mediaLinkOfContainer = nullptr;
        const RelationshipDescription *coordinateOfEvent = nullptr;
    };
    // The device's entities whose rows later parts point to.
    struct DeviceEntities {
        const EntityDescription *source = nullptr;
        const EntityDescription *person = nullptr;
        const EntityDescription *picture = nullptr;
    };

    void parseVersion(const QString &version);
    Result<void> prepareKeys();
    Result<void> setDateFormatsToStore(ObjectContext &device);
    Result<void> generateSources();
    Result<void> generatePersons(Progress *progress);
    Result<void> generateFamilies(Progress *progress);
    Result<void> generatePersonEventsForARBPerson(ManagedObject *person, Wayfarer2StoreWriter::Row wyfPerson);
    Result<void> generateFamilyEventsForARBFamily(ManagedObject *family, Wayfarer2StoreWriter::Row wyfFamily);
    Result<void> addInformationFromBaseObject(const ManagedObject *object,
                                              Wayfarer2StoreWriter::Row wyfObject);
    Result<void> addInformationFromMediaContainer(const ManagedObject *container,
                                                  Wayfarer2StoreWriter::Row wyfContainer);
    Result<void> addInformationFromNoteContainer(const ManagedObject *container,
                                                 Wayfarer2StoreWriter::Row wyfContainer);
    Result<void> addInformationFromSourceContainer(const ManagedObject *container,
                                                   Wayfarer2StoreWriter::Row wyfContainer);
    Result<void> addCoordinateInformationFromEvent(const ManagedObject *event,
                                                   Wayfarer2StoreWriter::Row wyfEvent);
    Result<void> copyEvent(const ManagedObject *event, Wayfarer2StoreWriter::Row wyfEvent, bool personEvent);
    Result<Wayfarer2StoreWriter::Row> insert(const QString &entityName);
    Result<void> copyKeys(const ManagedObject *from, Wayfarer2StoreWriter::Row to, const QStringList &keys);
    void report(Progress *progress, double share) const;

    // Walks the records a part at a time: reads the part, copies each record, then hands the
    // device's rows to the writer and lets the part's desktop objects go.
    template <typename Copy>
    Result<void> inParts(const QList<ManagedObject *> &records, const EntityDescription *entity,
                         const std::vector<const RelationshipDescription *> &below, Copy &&copy);
    // Loads the records with the objects pointing to them through below, and the notes,
    // citations, picture links (with the pictures not copied yet) and coordinates of the records
    // and of the events among those.
    Result<void> readPart(const QList<ManagedObject *> &records, const EntityDescription *entity,
                          const std::vector<const RelationshipDescription *> &below);
    Result<QList<ManagedObject *>> readPointingInto(const RelationshipDescription *toOne,
                                                    const std::vector<qint64> &ownerKeys);

    ObjectContext &m_arborlyContext;
    std::unique_ptr<Wayfarer2StoreWriter> m_writer;
    Progress *m_progress = nullptr;
    DesktopKeys m_desktop;
    DeviceEntities m_device;
    // Desktop primary key of a person, picture or source -> primary key of its device copy.
    QHash<qint64, qint64> m_personReferences;
    QHash<qint64, qint64> m_baseMediaReferences;
    QHash<qint64, qint64> m_sourceReferences;
    // Every record of its kind, as faults in key order.
    QList<ManagedObject *> m_sources;
    QList<ManagedObject *> m_persons;
    QList<ManagedObject *> m_families;
    QString m_wayfarerVersion;
    int m_wayfarerVersionMajor = 0;
    int m_wayfarerVersionMinor = 0;
    int m_steps = 0;
    int m_stepsDone = 0;
    qsizetype m_objectsPerPart = 1000;
    QDateTime m_exportDate; // when the export began: a desktop edit after it is one the device lacks
};
