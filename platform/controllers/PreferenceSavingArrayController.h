#pragma once
// An array controller that keeps the user's sort order in the user settings under a key its owner
// names. Naming the key restores the order stored there at once, as only its first descriptor;
// saving stores every descriptor the controller has, and destruction saves. Sorting is always the
// controller's own, in memory, so descriptors may name derived or cached keys.
//
// The order is stored as a keyed archive of "NSSortDescriptor" objects ("NSKey", "NSAscending",
// "NSSelector"). Unreadable or empty stored data leaves the order as it is.

#include "platform/controllers/ArrayController.h"

class PreferenceSavingArrayController final : public ArrayController {
    Q_OBJECT
public:
    explicit PreferenceSavingArrayController(QObject *parent = nullptr);
    ~PreferenceSavingArrayController() override;

    void setKeyForSavingUserDefaults(const QString &key);
    const QString &keyForSavingUserDefaults() const { return m_key; }
    void saveToUserDefaults() const;

    // The archive of descriptors as stored, and back; an error for anything that is not a list of them.
    static QByteArray archivedSortDescriptors(const QList<SortDescriptor> &descriptors);
    static Result<QList<SortDescriptor>> unarchivedSortDescriptors(const QByteArray &data);

private:
    QString m_key;
};
