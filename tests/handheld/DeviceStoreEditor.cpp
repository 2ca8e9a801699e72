/*
 * Edits a device store through an object context and records changes as DatabaseChange objects in
 * that same context. Callers insert or change objects, log them in the order the device would
 * have, and then call save(), which writes the edits and their log together. The time in
 * m_nextChange gives the log its order. Failures are reported without stopping the test, so the
 * calls after them still run.
 */
#include "tests/handheld/DeviceStoreEditor.h"

#include "handheld/Wayfarer2Store.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <gtest/gtest.h>

DeviceStoreEditor::DeviceStoreEditor(const QString &path, QDateTime firstChange)
    : m_nextChange(std::move(firstChange))
{
    Result<std::unique_ptr<ObjectContext>> device = Wayfarer2Store::openExistingStore(path);
    EXPECT_TRUE(device.ok()) << device.error().toStdString();
    // m_device stays null after a failed open; copyOf(), insert() and save() need it set.
    if (device)
        m_device = std::move(*device);
}

// Defined here because the header only declares ObjectContext, and unique_ptr needs the whole type
// to delete it.
DeviceStoreEditor::~DeviceStoreEditor() = default;

ManagedObject *DeviceStoreEditor::copyOf(const QString &entity, const ManagedObject *desktop) const
{
    Result<QList<ManagedObject *>> all = m_device->executeFetchRequest(FetchRequest(entity));
    if (all) {
        for (ManagedObject *object : *all) {
            // The device object holds the desktop object's ID as text, so the two stores are
            // matched by comparing strings.
            if (object->stringForKey(QStringLiteral("objectIDinARBDatabase")) == desktop->objectIDString())
                return object;
        }
    }
    ADD_FAILURE() << "no device copy of a " << entity.toStdString();
    return nullptr;
}

ManagedObject *DeviceStoreEditor::insert(const QString &entity, const QVariantMap &values) const
{
    Result<ManagedObject *> inserted = m_device->insertNewObject(entity);
    EXPECT_TRUE(inserted.ok()) << inserted.error().toStdString();
    if (!inserted)
        return nullptr;
    // A value that is refused fails the test in set(), but the remaining values are still tried
    // and the object is returned.
    for (auto it = values.begin(); it != values.end(); ++it)
        set(*inserted, it.key(), it.value());
    return *inserted;
}

void DeviceStoreEditor::set(ManagedObject *object, const QString &key, const QVariant &value)
{
    Result<void> done = object->setValueForKey(key, value);
    EXPECT_TRUE(done.ok()) << key.toStdString() << ": " << done.error().toStdString();
}

void DeviceStoreEditor::log(int changeType, const QString &className, ManagedObject *object,
                            const QString &changedKeys)
{
    logWithAddresses(changeType, className, object->stringForKey(QStringLiteral("objectIDinARBDatabase")),
                     object->objectIDString(), changedKeys);
}

void DeviceStoreEditor::logWithAddresses(int changeType, const QString &className, const QString &arbObjectID,
                                         const QString &wyfObjectID, const QString &changedKeys)
{
    QVariantMap values{{QStringLiteral("time"), m_nextChange},
                       {QStringLiteral("changeType"), changeType},
                       {QStringLiteral("affectedClassName"), className},
                       {QStringLiteral("arbObjectID"), arbObjectID},
                       {QStringLiteral("wyfObjectID"), wyfObjectID}};
    // Without keys the attribute stays unset instead of holding an empty string.
    if (!changedKeys.isEmpty())
        values.insert(QStringLiteral("changedKeys"), changedKeys);
    insert(QStringLiteral("DatabaseChange"), values);
    // Moves the clock on, so that two changes never share a time: a first change at 12:00:00 is
    // followed by one at 12:00:01.
    m_nextChange = m_nextChange.addSecs(1);
}

void DeviceStoreEditor::save() const
{
    Result<void> saved = m_device->save();
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
}
