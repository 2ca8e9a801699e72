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
// and removed with the folder. Widget-free; runs on the calling (main) thread.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class ManagedObject;
class ObjectContext;
class Progress;

class Wayfarer2DatabaseCreator final {
public:
    explicit Wayfarer2DatabaseCreator(ObjectContext &arborlyContext);
    ~Wayfarer2DatabaseCreator();

    // The bytes of a new store for the companion of that version ("major.minor"), or the reason
    // there is none (the folder or the store could not be made or written). Progress, when given,
    // hears the share of persons and families copied.
    Result<QByteArray> generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                Progress *progress = nullptr);

    int wayfarerVersionMajor() const { return m_wayfarerVersionMajor; }
    int wayfarerVersionMinor() const { return m_wayfarerVersionMinor; }

    // The picture scaled into the size (small ones grow) as PNG; empty when it has no image.
    static QByteArray imageDataFromMediaPicture(const ManagedObject *picture, const QSizeF &size);

private:
    void parseVersion(const QString &version);
    Result<void> setDateFormatsToStore();
    Result<void> generateSources();
    Result<void> generatePersons(Progress *progress);
    Result<void> generateFamilies(Progress *progress);
    Result<void> generatePersonEventsForARBPerson(ManagedObject *person, ManagedObject *wyfPerson);
    Result<void> generateFamilyEventsForARBFamily(ManagedObject *family, ManagedObject *wyfFamily);
    Result<void> addInformationFromBaseObject(const ManagedObject *object, ManagedObject *wyfObject);
    Result<void> addInformationFromMediaContainer(const ManagedObject *container,
                                                  ManagedObject *wyfContainer);
    Result<void> addInformationFromNoteContainer(const ManagedObject *container, ManagedObject *wyfContainer);
    Result<void> addInformationFromSourceContainer(const ManagedObject *container,
                                                   ManagedObject *wyfContainer);
    Result<void> addCoordinateInformationFromEvent(const ManagedObject *event, ManagedObject *wyfEvent);
    Result<void> copyEvent(const ManagedObject *event, ManagedObject *wyfEvent, bool personEvent);
    Result<ManagedObject *> insert(const QString &entityName);
    Result<void> copyKeys(const ManagedObject *from, ManagedObject *to, const QStringList &keys);
    void report(Progress *progress, double share) const;

    ObjectContext &m_arborlyContext;
    std::unique_ptr<ObjectContext> m_wayfarerContext;
    QHash<QString, ManagedObject *> m_personReferences;
    QHash<QString, ManagedObject *> m_baseMediaReferences;
    QHash<QString, ManagedObject *> m_sourceReferences;
    QList<ManagedObject *> m_sources;
    QList<ManagedObject *> m_persons;
    QList<ManagedObject *> m_families;
    QString m_wayfarerVersion;
    int m_wayfarerVersionMajor = 0;
    int m_wayfarerVersionMinor = 0;
    int m_steps = 0;
    int m_stepsDone = 0;
};
