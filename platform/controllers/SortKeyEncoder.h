#pragma once
// Turns an object's values under a list of sort descriptors into one byte string whose plain byte
// order is the descriptors' order, so that a large list sorts by comparing bytes in one buffer
// instead of looking values up and comparing them again at every step. Kinds rank as the sort
// descriptors rank them (nil, numbers, texts, dates, objects, the rest); texts compare by code
// point, case-folded, or by the collation of the current locale (with or without case); a
// descending descriptor inverts its part of the key, which puts nil last.
//
// Two keys of the same encoder are compared as bytes; equal keys mean a tie. A key is the parts of
// its descriptors one after the other, so parts can be made (and kept) one descriptor at a time.

#include "platform/store/SortDescriptor.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>

class KeyValueCoding;

class SortKeyEncoder final {
public:
    explicit SortKeyEncoder(const QList<SortDescriptor> &descriptors);
    ~SortKeyEncoder();
    SortKeyEncoder(const SortKeyEncoder &) = delete;
    SortKeyEncoder &operator=(const SortKeyEncoder &) = delete;

    const QList<SortDescriptor> &descriptors() const { return m_descriptors; }
    // Appends the key of the object (nullptr: nil for every key path) to `out`.
    void appendKey(const KeyValueCoding *object, QByteArray &out) const;
    QByteArray key(const KeyValueCoding *object) const;
    // Appends the part of descriptor `index` as if it were ascending; invert() then turns it into
    // the descending part.
    void appendPart(const KeyValueCoding *object, qsizetype index, QByteArray &out) const;
    // Inverts every byte of `out` from `from` on.
    static void invert(QByteArray &out, qsizetype from);
    static void invert(char *bytes, qsizetype length);
    // Local times are converted once per encoder; after this (before sorting a whole list) they are
    // converted again, so a changed time zone counts.
    void forgetConvertedDates();

private:
    struct Collators;
    void appendText(const QString &text, SortDescriptor::Comparison comparison, QByteArray &out) const;
    qint64 msecsSinceEpoch(const QDateTime &date) const;

    QList<SortDescriptor> m_descriptors;
    std::unique_ptr<Collators> m_collators;
    mutable QHash<qint64, qint64> m_localDates; // local time × 2 + daylight → milliseconds since the epoch
};
