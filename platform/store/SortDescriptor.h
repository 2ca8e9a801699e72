#pragma once
// One key of an ordering: a key path, a direction and how texts compare. Several descriptors order
// by the first, then by the next among equals.
//
// Values order as: nil first, then numbers (booleans included, compared numerically across widths),
// texts, dates (by time), objects (by identity), anything else last and equal. Descending reverses the
// whole order, so nil comes last. Texts compare by code point (Compare), after full case folding
// (CaseInsensitiveCompare), or by the collation of the current locale (the Localized comparisons).

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

class KeyValueCoding;

class SortDescriptor final {
public:
    enum class Comparison {
        Compare,
        CaseInsensitiveCompare,
        LocalizedCompare,
        LocalizedCaseInsensitiveCompare
    };

    explicit SortDescriptor(QString keyPath, bool ascending = true,
                            Comparison comparison = Comparison::Compare);

    const QString &keyPath() const { return m_keyPath; }
    bool ascending() const { return m_ascending; }
    Comparison comparison() const { return m_comparison; }

    // Negative when `a` sorts before `b` under this descriptor, 0 when they tie, positive after.
    // A nullptr object has nil for every key.
    int compare(const KeyValueCoding *a, const KeyValueCoding *b) const;
    // The same on values already looked up.
    int compareValues(const QVariant &a, const QVariant &b) const;

    // Stable sort by `descriptors` in order; looks each key up once per object and prepares texts
    // (folded or collation keys) once, so large arrays sort quickly. No descriptors: no change.
    static void sort(std::vector<KeyValueCoding *> &objects, const QList<SortDescriptor> &descriptors);

private:
    QString m_keyPath;
    bool m_ascending;
    Comparison m_comparison;
};
