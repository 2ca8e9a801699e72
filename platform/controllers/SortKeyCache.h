#pragma once
// The sort key parts of a list's objects, per key path and comparison, kept from one sort to the
// next: sorting a long list by another column, and back, then reads the values of none but the
// objects that changed since. Its owner tells it which objects changed (forget) and when values
// may have changed unseen (clear). Parts made under another time zone or locale are dropped as a
// sort begins, since dates and collation keys depend on them.
//
// Parts are found by primary key, so only lists whose keys are not far beyond their length use it
// (a document's persons, not the few events of one person). The first sort after the list's
// content was set keeps nothing: a list that is shown and never sorted again costs no more.

#include "platform/store/SortDescriptor.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ManagedObject;
class SortKeyEncoder;

class SortKeyCache final {
public:
    // Shorter lists sort from fresh keys: they are quick to make, and keeping them costs more.
    static constexpr size_t minimumObjects = 2048;

    SortKeyCache();
    ~SortKeyCache();
    SortKeyCache(const SortKeyCache &) = delete;
    SortKeyCache &operator=(const SortKeyCache &) = delete;

    // Before a sort of the objects (in primary key order) with the encoder's descriptors; the
    // encoder must stay until the sort's last part(). Answers whether part() may be used for it.
    bool beginSort(const SortKeyEncoder &encoder, const std::vector<ManagedObject *> &objects);
    // The object's ascending part for the encoder's descriptor `index`, kept from earlier or made
    // now and kept; valid until the next call.
    QByteArrayView part(const ManagedObject *object, qsizetype index);
    // The object's values changed, or it is about to go.
    void forget(const ManagedObject *object);
    void clear();

private:
    struct Column;
    Column *columnFor(const SortDescriptor &descriptor);

    std::vector<std::unique_ptr<Column>> m_columns;
    std::vector<Column *> m_sortColumns; // per descriptor of the sort under way
    const SortKeyEncoder *m_encoder = nullptr;
    size_t m_slotCount = 0; // slots of every column in this sort
    QString m_environment;
    bool m_sortedOnce = false; // since the last clear()
    QByteArray m_unkept;       // the last part of an object whose key is beyond the slots
};
