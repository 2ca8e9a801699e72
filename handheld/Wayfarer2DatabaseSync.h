#pragma once
// The device's side of a second-generation sync: opens the store the device sent (read only: the
// desktop never writes to it), lists the change log the companion recorded in it (DatabaseChange,
// oldest first) and applies it to the document entity by entity. Objects the device created have no
// desktop address; the desktop objects made for them during one sync are kept in mappings by their
// device address, so that later changes that refer to them (an event of a new person) find them.
//
// Each change is checked before it is listed and again when it is applied: a change naming an
// object of another entity than its own, or an object that exists on neither side, changes nothing
// and is listed as refused. An update copies only the attributes the device changed where the
// change records them ("changedKeys"), else every attribute the device carries; when it would
// overwrite a field edited on the desktop since the export, its row says so before anything is
// applied. Nothing the device copy does not carry (facts, additional names, labels, coordinates,
// full-size pictures, other media, other children) is touched by an update.
//
// Widget-free; main thread only. The sync does not own the document's context.

#include "platform/foundation/Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ManagedObject;
class ObjectContext;
class Progress;

struct Wayfarer2Change {
    enum class Kind { Update = 0, Insert = 1, Delete = 2 };
    enum class Status { Ready, Refused, Conflict };

    ManagedObject *change = nullptr; // the DatabaseChange, in the device's context
    QDateTime time;
    int changeType = 0;
    QString affectedClassName;
    QString arbObjectID;
    QString wyfObjectID;
    QStringList changedKeys; // empty: the change does not say
    Status status = Status::Ready;
    // Why a change is refused, or the desktop fields an update would overwrite.
    QString remark;
    QString description; // what the change is about, for the list ("Anna Berg")
};

class Wayfarer2DatabaseSync final {
public:
    // Opens the store file and lists its changes. Fails for a missing, empty or damaged file or one
    // that is not a store of the handheld model.
    static Result<std::unique_ptr<Wayfarer2DatabaseSync>> open(ObjectContext &arborlyContext,
                                                               const QString &path);
    ~Wayfarer2DatabaseSync();

    // In time order, each with the outcome its checks foresee.
    const QList<Wayfarer2Change> &changes() const { return m_changes; }
    static QString changeTypeString(int changeType);

    struct Report {
        int applied = 0;
        QStringList refused; // one line per refused change
    };
    // Applies every change in time order, then saves through save (the document's save; the
    // context's own when not set). A failed save stops the sync and is its error; what was applied
    // stays in the context, unsaved.
    Result<Report> sync(Progress *progress = nullptr);
    void setSaveFunction(std::function<Result<void>()> save) { m_save = std::move(save); }

    // The device's object at a device address; nullptr for an empty one or one of no object.
    ManagedObject *objectForID(const QString &address) const;
    ObjectContext &wayfarerContext() const { return *m_wayfarerContext; }

private:
    enum Mapping {
        PersonMap,
        PersonEventMap,
        FamilyMap,
        FamilyEventMap,
        MediaMap,
        MediaRelationMap,
        SourceMap,
        SourceRelationMap,
        NoteMap,
        MappingCount
    };
    struct Rule;

    Wayfarer2DatabaseSync(ObjectContext &arborlyContext, std::unique_ptr<ObjectContext> wayfarerContext);
    Result<void> buildChangeDictionaries();
    static const Rule *ruleFor(const QString &affectedClassName);
    // Fills status and remark of a change as it stands now; simulated: the addresses of the device
    // objects that earlier inserts of the log will have made.
    void check(Wayfarer2Change &change, const QHash<QString, QString> *simulatedInserts) const;
    QStringList keysToCopy(const Rule &rule, const Wayfarer2Change &change) const;
    // Applies one change; answers why it changed nothing, or an empty text.
    QString handleChange(Wayfarer2Change &change);
    QString insertObject(const Rule &rule, const Wayfarer2Change &change, ManagedObject *wyfObject);
    QString updateObject(const Rule &rule, const Wayfarer2Change &change, ManagedObject *arbObject,
                         ManagedObject *wyfObject);
    Result<void> setProperty(const QString &key, ManagedObject *target, const ManagedObject *source);
    ManagedObject *desktopObject(const Rule &rule, const Wayfarer2Change &change) const;
    ManagedObject *findForARBID(Mapping mapping, const QString &entity, const QString &arbID,
                                const QString &wyfID) const;
    ManagedObject *findBaseObjectForARBID(const QString &arbID, const QString &wyfID) const;
    // The desktop object behind a device object's to-one key (its address, else this sync's mapping).
    ManagedObject *linkedDesktopObject(const ManagedObject *wyfObject, const QString &key, Mapping mapping,
                                       const QString &entity) const;
    ManagedObject *arbObjectForID(const QString &address) const;
    QString describe(const Wayfarer2Change &change) const;

    ObjectContext &m_arborlyContext;
    std::unique_ptr<ObjectContext> m_wayfarerContext;
    QList<Wayfarer2Change> m_changes;
    QDateTime m_exportDate;
    std::array<QHash<QString, ManagedObject *>, MappingCount> m_mappings;
    std::function<Result<void>()> m_save;
};
