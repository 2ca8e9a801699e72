/*
 * Orders objects by the values at their key paths, under one descriptor or a list of them. Values
 * of different kinds are ordered by a fixed rank, and values of the same kind by number, date,
 * text or object address. compare and compareValues work on one pair directly, while sort first
 * looks up and prepares a key per object and descriptor and then compares those keys. Both routes
 * share the rank table and comparison modes but not the code, so a change to the ordering touches
 * both.
 */
#include "platform/store/SortDescriptor.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/TextFolding.h"
#include "platform/store/ValueComparison.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <optional>

using valuecomparison::Kind;
using valuecomparison::kindOf;
using valuecomparison::stringOf;

namespace {

// Places nil first, then numbers, texts, dates and objects. Lists and other values share rank 5,
// so they tie with one another.
int rank(Kind kind)
{
    switch (kind) {
    case Kind::Nil:
        return 0;
    case Kind::Number:
        return 1;
    case Kind::String:
        return 2;
    case Kind::Date:
        return 3;
    case Kind::Object:
        return 4;
    case Kind::List:
    case Kind::Other:
        break;
    }
    return 5;
}

// Reduces a comparison result to -1, 0 or 1, so that negating it for descending order cannot
// overflow.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

bool isLocalized(SortDescriptor::Comparison comparison)
{
    return comparison == SortDescriptor::Comparison::LocalizedCompare ||
           comparison == SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare;
}

// Collators for the current locale, made again only when the default locale changes.
const QCollator &collatorFor(SortDescriptor::Comparison comparison)
{
    struct Collators {
        QLocale locale;
        QCollator sensitive;
        QCollator insensitive;
        explicit Collators(const QLocale &l) : locale(l), sensitive(l), insensitive(l)
        {
            insensitive.setCaseSensitivity(Qt::CaseInsensitive);
        }
    };
    // One set per thread, so threads do not share a QCollator. The returned reference holds until
    // a later call on the thread finds another default locale and replaces the set.
    thread_local std::optional<Collators> collators;
    const QLocale current;
    if (!collators || collators->locale != current)
        collators.emplace(current);
    return comparison == SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare ? collators->insensitive
                                                                                     : collators->sensitive;
}

// Order of two values of the same kind other than texts.
int compareSameKind(Kind kind, const QVariant &a, const QVariant &b)
{
    switch (kind) {
    case Kind::Number:
    case Kind::Date:
        // A pair for which order gives no result counts as equal.
        return valuecomparison::order(a, b).value_or(0);
    case Kind::Object: {
        const KeyValueCoding *x = KeyValueCoding::fromVariant(a);
        const KeyValueCoding *y = KeyValueCoding::fromVariant(b);
        // Objects are ordered by address, which groups equal pointers but has no meaning beyond
        // the running process. std::less gives a total order even for unrelated pointers, which <
        // does not promise.
        return std::less<const KeyValueCoding *>()(x, y) ? -1 : (x == y ? 0 : 1);
    }
    default:
        return 0;
    }
}

// A value looked up once for sorting, with its text prepared for the descriptor's comparison.
struct SortKey {
    QVariant value;
    Kind kind = Kind::Nil;
    // Filled for the two modes that are not localized; localized modes fill collationKey instead.
    QString text;
    std::optional<QCollatorSortKey> collationKey;
};

// Does the costly work once per object and descriptor: the key path lookup plus case folding or
// building a collation key. A null object keeps the default QVariant as its value.
SortKey makeKey(const KeyValueCoding *object, const SortDescriptor &descriptor)
{
    SortKey key;
    if (object)
        key.value = object->valueForKeyPath(descriptor.keyPath());
    key.kind = kindOf(key.value);
    if (key.kind != Kind::String)
        return key;
    switch (descriptor.comparison()) {
    case SortDescriptor::Comparison::Compare:
        key.text = stringOf(key.value);
        break;
    case SortDescriptor::Comparison::CaseInsensitiveCompare:
        key.text = foldForComparison(stringOf(key.value), true, false);
        break;
    case SortDescriptor::Comparison::LocalizedCompare:
    case SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare:
        key.collationKey = collatorFor(descriptor.comparison()).sortKey(stringOf(key.value));
        break;
    }
    return key;
}

int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.kind != b.kind)
        return rank(a.kind) < rank(b.kind) ? -1 : (rank(a.kind) > rank(b.kind) ? 1 : 0);
    if (a.kind != Kind::String)
        return compareSameKind(a.kind, a.value, b.value);
    // Keys compared with each other come from the same descriptor and are both texts here, so b
    // has a collation key whenever a has one.
    if (a.collationKey)
        return sign(a.collationKey->compare(*b.collationKey));
    return sign(compareCodePoints(a.text, b.text));
}

} // namespace

SortDescriptor::SortDescriptor(QString keyPath, bool ascending, Comparison comparison)
    : m_keyPath(std::move(keyPath)), m_ascending(ascending), m_comparison(comparison)
{
}

int SortDescriptor::compare(const KeyValueCoding *a, const KeyValueCoding *b) const
{
    return compareValues(a ? a->valueForKeyPath(m_keyPath) : QVariant(),
                         b ? b->valueForKeyPath(m_keyPath) : QVariant());
}

// Compares in ascending terms and negates at the end, so descending order reverses the ranks too:
// nil against 5 gives -1 ascending and 1 descending.
int SortDescriptor::compareValues(const QVariant &a, const QVariant &b) const
{
    const Kind kindA = kindOf(a);
    const Kind kindB = kindOf(b);
    int result = 0;
    if (kindA != kindB) {
        result = rank(kindA) < rank(kindB) ? -1 : (rank(kindA) > rank(kindB) ? 1 : 0);
    } else if (kindA != Kind::String) {
        result = compareSameKind(kindA, a, b);
    } else if (isLocalized(m_comparison)) {
        result = sign(collatorFor(m_comparison).compare(stringOf(a), stringOf(b)));
    } else {
        const bool fold = m_comparison == Comparison::CaseInsensitiveCompare;
        result = sign(compareCodePoints(foldForComparison(stringOf(a), fold, false),
                                        foldForComparison(stringOf(b), fold, false)));
    }
    return m_ascending ? result : -result;
}

// Sorts in place by the first descriptor, using later ones to break ties. Fewer than two objects
// or an empty descriptor list leave the vector as it is.
void SortDescriptor::sort(std::vector<KeyValueCoding *> &objects, const QList<SortDescriptor> &descriptors)
{
    const size_t count = objects.size();
    const size_t width = static_cast<size_t>(descriptors.size());
    if (count < 2 || width == 0)
        return;

    // A flat table with one row per object: with 3 objects and 2 descriptors, the second key of
    // the third object is at 2 * 2 + 1 = 5.
    std::vector<SortKey> keys;
    keys.reserve(count * width);
    for (const KeyValueCoding *object : objects) {
        for (const SortDescriptor &descriptor : descriptors)
            keys.push_back(makeKey(object, descriptor));
    }

    // Sorting indices keeps each row of keys in place and leaves objects unchanged until the order
    // is known.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        for (size_t j = 0; j < width; ++j) {
            const int result = compareKeys(keys[x * width + j], keys[y * width + j]);
            // Descending flips the test instead of reversing the sorted list, which would also
            // reverse objects that tie.
            if (result != 0)
                return descriptors.at(static_cast<qsizetype>(j)).ascending() ? result < 0 : result > 0;
        }
        // Equal under all descriptors must yield false for a valid ordering; stable_sort then
        // keeps their input order.
        return false;
    });

    std::vector<KeyValueCoding *> sorted;
    sorted.reserve(count);
    for (const size_t index : order)
        sorted.push_back(objects[index]);
    objects = std::move(sorted);
}
