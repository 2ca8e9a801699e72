#pragma once
// A binary property list read in place: objects by number, dictionary keys compared on the
// stored bytes, and only the values asked for turned into QVariants. The structure is checked
// first exactly as PropertyList::fromData checks it (offsets, references, counts, depth,
// expansion, cycles, keys), so every object number the accessors answer is valid.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>

class BinaryPropertyList final {
public:
    enum class Type : unsigned char {
        Boolean,
        Integer,
        Real,
        Date,
        Data,
        String,
        Uid,
        Array,
        Dictionary,
        Other
    };

    // A binary property list ("bplist00"); errors read "Not a valid property list: ...".
    static Result<BinaryPropertyList> open(const QByteArray &data);

    BinaryPropertyList();
    ~BinaryPropertyList();
    BinaryPropertyList(BinaryPropertyList &&) noexcept;
    BinaryPropertyList &operator=(BinaryPropertyList &&) noexcept;

    quint64 top() const;
    Type type(quint64 object) const;
    // Elements of an array, entries of a dictionary; 0 for any other object.
    quint64 size(quint64 container) const;
    quint64 element(quint64 array, quint64 n) const;
    // The elements of an array located once, for reading many of them.
    struct Elements {
        quint64 first = 0;
        quint64 count = 0;
    };
    Elements elements(quint64 array) const;
    quint64 element(const Elements &elements, quint64 n) const;
    quint64 keyAt(quint64 dictionary, quint64 n) const;
    quint64 valueAt(quint64 dictionary, quint64 n) const;
    // The value under key (the last one when a damaged list repeats it).
    std::optional<quint64> find(quint64 dictionary, QStringView key) const;
    bool stringEquals(quint64 string, QStringView text) const;
    // The value of a UID object.
    quint64 uid(quint64 object) const;
    // Any object but a container as PropertyList::fromData reads it.
    Result<QVariant> scalar(quint64 object) const;
    // The bytes of a data object where they lie, valid while the list lives; none for another
    // object or one cut short.
    std::optional<QByteArrayView> dataBytes(quint64 object) const;

private:
    class Reader;
    std::unique_ptr<Reader> d;
};
