#pragma once
// The binary property list format written object by object, for writers that know their values
// without building a QVariant tree first (PropertyList::encode walks one; the keyed archiver
// writes its records straight through this).
//
// Objects are written children first: write a container's children, keep their object numbers,
// then write the container with them. Equal strings are written once. The reference width is
// fixed up front from an upper bound of the object count.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

class QDateTime;

class BinaryPropertyListWriter final {
public:
    // objectBound: at least the number of objects that will be written.
    explicit BinaryPropertyListWriter(quint64 objectBound);

    // The smallest of 1, 2, 4 and 8 bytes that holds value.
    static int widthFor(quint64 value);

    // Each writes one object and answers its number; after a failure they write nothing.
    quint64 string(const QString &text, bool key = false);
    quint64 signedInteger(qint64 value);
    quint64 unsignedInteger(quint64 value);
    quint64 real(double value);
    quint64 date(const QDateTime &date);
    quint64 boolean(bool value);
    quint64 data(QByteArrayView bytes);
    quint64 uid(quint64 value);
    // Containers over the object numbers in children: an array of all of them, or a dictionary
    // whose first half are the keys and second half the values.
    quint64 array(const quint64 *children, size_t count);
    quint64 dictionary(const quint64 *children, size_t count);

    void fail(const QString &message);
    bool failed() const { return !m_error.isEmpty(); }

    // The whole property list with top as its root object, or the first failure.
    Result<QByteArray> finish(quint64 top);

private:
    quint64 begin()
    {
        m_offsets.push_back(m_size);
        return m_offsets.size() - 1;
    }
    // Room for bytes more at the end; the buffer at least doubles when it runs out.
    char *grow(size_t bytes)
    {
        if (m_size + bytes > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_size + bytes));
        char *at = m_out.data() + m_size;
        m_size += bytes;
        return at;
    }
    void appendByte(uchar byte) { *grow(1) = char(byte); }
    void appendBigEndian(quint64 value, int width)
    {
        char *out = grow(size_t(width));
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            out[i] = char(value & 0xff);
    }
    void appendMarker(uchar type, quint64 length);
    // Big-endian numbers of one width, one after the other.
    void appendNumbers(const quint64 *numbers, size_t count, int width);
    void appendInteger(quint64 value);
    quint64 doubleObject(uchar marker, double value);
    quint64 container(uchar type, const quint64 *children, size_t count, size_t length);

    std::vector<char> m_out;
    size_t m_size = 0;
    int m_refSize = 1;
    std::vector<quint64> m_offsets;
    QHash<QString, quint64> m_strings;
    // The same few keys are written again and again from the same literals: their text is
    // looked up by address before it is hashed. m_strings keeps each address alive and unique.
    struct Recent {
        const QChar *text = nullptr;
        qsizetype size = -1;
        quint64 index = 0;
    };
    Recent m_recent[32];
    QString m_error;
};

namespace PropertyList {

// The XML form of a binary property list this program wrote.
Result<QByteArray> xmlFromBinary(const QByteArray &binary);

} // namespace PropertyList
