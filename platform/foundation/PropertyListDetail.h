#pragma once
// What reading and writing property lists share: the date epoch and range, owners of the plist
// library's memory, and the checks and conversions that both kinds of input go through.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace PropertyListDetail {

// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of plist dates.
inline constexpr qint64 plistEpochMSecs = 978307200000;
// Plist dates further than this from 2001 (about 9,500 years) are refused.
inline constexpr double maximumDateSeconds = 3.0e11;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(void *memory) const { std::free(memory); }
};

quint64 readBigEndian(const uchar *bytes, int width);
// Text as UTF-8 that must decode without error; nullopt otherwise.
std::optional<QString> strictUtf8(const char *bytes, qsizetype length);
Result<QDateTime> dateFromSeconds(double seconds);
// A binary date: seconds from 2001 as a big-endian double.
Result<QVariant> dateFromBinary(const uchar *bytes);
Error notAPropertyList(const QString &detail);
// The bytes of a property list without a leading byte-order mark, refused when empty or beyond
// the 32-bit offsets the binary format and the readers use.
Result<QByteArray> propertyListBytes(const QByteArray &input);
// A binary plist checked for hostile structure first, then read into values.
Result<QVariant> readBinary(const QByteArray &data);

} // namespace PropertyListDetail
