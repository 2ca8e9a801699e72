#pragma once
// The device's copy of a tree as the companion changes it, for tests: objects edited, inserted and
// deleted in the store file, each change logged as a DatabaseChange one second after the one before.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>

class ManagedObject;
class ObjectContext;

class DeviceStoreEditor final {
public:
    // Opens the store at path; fails the test when it cannot.
    explicit DeviceStoreEditor(const QString &path,
                               QDateTime firstChange = QDateTime::currentDateTimeUtc().addSecs(60));
    ~DeviceStoreEditor();

    ObjectContext &device() const { return *m_device; }
    // The device object exported from the desktop object.
    ManagedObject *copyOf(const QString &entity, const ManagedObject *desktop) const;
    ManagedObject *insert(const QString &entity, const QVariantMap &values = {}) const;
    static void set(ManagedObject *object, const QString &key, const QVariant &value);
    // Logs a change of the object under its own addresses.
    void log(int changeType, const QString &className, ManagedObject *object,
             const QString &changedKeys = {});
    void logWithAddresses(int changeType, const QString &className, const QString &arbObjectID,
                          const QString &wyfObjectID, const QString &changedKeys = {});
    // The time the next change is logged at.
    QDateTime &nextChange() { return m_nextChange; }
    // Saves the store; fails the test when it cannot.
    void save() const;

private:
    std::unique_ptr<ObjectContext> m_device;
    QDateTime m_nextChange;
};
