/*
 * Checks that values written as XML or binary property lists come back equal, that damaged input
 * yields an error text instead of a value, and that point, size and rectangle texts convert both
 * ways. Most tests pass a value through encode or toData and then fromData: encode reports failure
 * through its Result, toData through an empty array. Malformed binary input is put together with
 * BinaryPlistBuilder, where objects refer to each other by the order in which they were added and
 * the first one is the root. A stored file and python3's plistlib provide evidence from outside
 * the code under test; without python3 those checks are skipped.
 */
#include "platform/foundation/PropertyList.h"

#include "tests/platform/foundation/PlistTestSupport.h"
#include "tests/support/TestData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using PlistTestSupport::BinaryPlistBuilder;
using PropertyList::Format;

namespace {

// A text that does not parse is reported as a failure, yet the function still returns, with an
// invalid date, because gtest's ASSERT macros only work in functions returning void.
QDateTime utc(const QString &iso)
{
    QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    EXPECT_TRUE(date.isValid()) << iso.toStdString();
    return date.toUTC();
}

// Every plist type, the awkward values included: strings needing escapes, the integer limits,
// empty containers, data with NUL bytes, dates outside 32-bit seconds from 2001.
QVariantMap everyKindOfValue()
{
    // Integers are spelled qint64 because types are compared too and the reader returns qint64 for
    // what fits in it; the quint64 maximum does not fit and keeps its own type. The byte array
    // needs its explicit length 4, as the literal starts with a NUL. Signed 32-bit seconds reach
    // about 68 years to either side of 2001, so 1850 and 2150 both lie outside.
    return {
        {u"text"_s, u"Grüße <&> \"quoted\" 'single'\ttab\nline 😀"_s},
        {u"empty text"_s, QString()},
        {u"small"_s, qint64(42)},
        {u"negative"_s, qint64(-7)},
        {u"int64 min"_s, std::numeric_limits<qint64>::min()},
        {u"int64 max"_s, std::numeric_limits<qint64>::max()},
        {u"uint64 max"_s, QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {u"real"_s, 0.1},
        {u"third"_s, 1.0 / 3.0},
        {u"huge real"_s, -1.5e300},
        {u"yes"_s, true},
        {u"no"_s, false},
        {u"data"_s, QByteArray("\x00\x01\xfe\xff", 4)},
        {u"empty data"_s, QByteArray()},
        {u"date"_s, utc(u"2009-05-31T12:00:00Z"_s)},
        {u"before epoch"_s, utc(u"1990-02-03T04:05:06Z"_s)},
        {u"long ago"_s, utc(u"1850-01-01T00:00:00Z"_s)},
        {u"far ahead"_s, utc(u"2150-06-01T08:30:00Z"_s)},
        {u"uid"_s, QVariant::fromValue(PlistUid{7})},
        {u"key/with % odd chars"_s, QVariantList{QVariantMap{{u"inner"_s, QVariantList{qint64(1), u"x"_s}}},
                                                 QVariantList(), QVariantMap()}},
    };
}

// Each TEST_P below runs once per format, which the body gets from GetParam().
class PropertyListRoundTrip : public testing::TestWithParam<Format> {};

TEST_P(PropertyListRoundTrip, ReadsBackEveryKindOfValue)
{
    const QVariantMap original = everyKindOfValue();
    const Result<QByteArray> data = PropertyList::encode(original, GetParam());
    ASSERT_TRUE(data.ok()) << data.error().toStdString();

    // No format is passed in here: the reader has to recognise XML or binary from the bytes.
    const Result<QVariant> read = PropertyList::fromData(*data);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // QVariant's == accepts equal numbers of different types, so a check on values alone would
    // miss an integer that came back as a double.
    PlistTestSupport::expectSameValuesAndTypes(read->toMap(), original);
}

TEST_P(PropertyListRoundTrip, WritesSmallIntegerTypesAndStringListsAsPlistValues)
{
    // Types that the reader does not return: narrower integers widen to qint64, a string list
    // becomes a plain list and a hash becomes a map. 0.5f is exact in binary, so it equals the
    // double 0.5 after widening; 0.1f would not equal 0.1.
    const QVariantList original{
        int(-3), uint(4), short(5), float(0.5f), QStringList{u"a"_s, u"b"_s}, QVariantHash{{u"k"_s, 1}}};
    const Result<QVariant> read = PropertyList::fromData(PropertyList::toData(original, GetParam()));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const QVariantList expected{qint64(-3),
                                qint64(4),
                                qint64(5),
                                0.5,
                                QVariantList{u"a"_s, u"b"_s},
                                QVariantMap{{u"k"_s, qint64(1)}}};
    EXPECT_EQ(read->toList(), expected);
}

// The last argument names the instances, so a failure shows up under .../Xml or .../Binary instead
// of .../0 or .../1.
INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip, testing::Values(Format::Xml, Format::Binary),
                         [](const testing::TestParamInfo<Format> &info) {
                             return info.param == Format::Xml ? "Xml" : "Binary";
                         });

// Binary dates are doubles: milliseconds survive, also in the second before 2001 where the
// library's own getter loses the sign, and beyond its 32-bit seconds.
TEST(PropertyListBinary, KeepsMillisecondsOfDates)
{
    // Around 2001 the sign is the hard part: 23:59:59.500 on the last day of 2000 is -0.5 seconds,
    // whose whole part is 0 and carries no sign, while 23:59:58.500 is -1.5 and 00:00:00.500 is
    // +0.5.
    const QStringList dates{u"2009-05-31T12:00:00.250Z"_s, u"2000-12-31T23:59:59.500Z"_s,
                            u"2001-01-01T00:00:00.500Z"_s, u"2000-12-31T23:59:58.500Z"_s,
                            u"1901-07-04T10:11:12.125Z"_s, u"2400-02-29T23:59:59.999Z"_s};
    for (const QString &iso : dates) {
        const QDateTime date = utc(iso);
        const Result<QVariant> read = PropertyList::fromData(PropertyList::toData(date, Format::Binary));
        ASSERT_TRUE(read.ok()) << iso.toStdString() << ": " << read.error().toStdString();
        // The year 2400 is about 1.26e10 seconds from 2001, where neighbouring doubles lie some 2
        // microseconds apart, so rounding to the nearest millisecond still recovers .999.
        EXPECT_EQ(read->toDateTime(), date) << iso.toStdString();
        // Comparing two QDateTime values compares moments, whatever their time zones, so UTC needs
        // a check of its own.
        EXPECT_EQ(read->toDateTime().timeSpec(), Qt::UTC);
    }
}

// The XML form reads back years 0 (1 BC) to 9999 only: a date beyond them is refused there instead
// of coming back as another date, and the binary form keeps it.
TEST(PropertyListXml, WritesOnlyDatesItReadsBack)
{
    // QDate has no year 0: its -1 is 1 BC, which ISO 8601 writes as 0000 and is thus the earliest
    // year accepted in XML. Its -2 would be ISO year -0001, and 10000 needs a fifth digit.
    const struct {
        int year;
        bool xml;
    } cases[] = {{-1570, false}, {-2, false},  {-1, true},    {1, true},
                 {999, true},    {9999, true}, {10000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.year);
        const QDateTime date(QDate(c.year, 4, 25), QTime(9, 24, 8), Qt::UTC);
        const QVariantMap map{{u"when"_s, date}};
        const Result<QByteArray> xml = PropertyList::encode(map, Format::Xml);
        ASSERT_EQ(xml.ok(), c.xml);
        if (xml) {
            const Result<QVariant> read = PropertyList::fromData(*xml);
            ASSERT_TRUE(read.ok()) << read.error().toStdString();
            EXPECT_EQ(read->toMap().value(u"when"_s).toDateTime(), date);
        } else {
            // The message has to name the refused year, such as -1570, so that the bad date can be
            // found.
            EXPECT_TRUE(xml.error().contains(QString::number(c.year))) << xml.error().toStdString();
        }
        // Runs for every case, also for the years that XML has just refused.
        const Result<QVariant> binary = PropertyList::fromData(PropertyList::toData(map, Format::Binary));
        ASSERT_TRUE(binary.ok()) << binary.error().toStdString();
        EXPECT_EQ(binary->toMap().value(u"when"_s).toDateTime(), date);
    }
}

// Binary plists written before the format got a reader and writer of its own, by libplist.
TEST(PropertyListBinary, ReadsFilesTheLibraryWrote)
{
    const Result<QVariant> read = PropertyList::readFile(TestData::path(u"plist/values-libplist.bplist"_s));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // Whole numbers have to keep their kind: 300.0 was stored as a real and must not turn into an
    // integer. The string "x" occurs twice in the inner list and has to appear in both places.
    const QVariantMap expected{
        {u"text"_s, u"Grüße 😀"_s},
        {u"small"_s, qint64(42)},
        {u"negative"_s, qint64(-7)},
        {u"int64 max"_s, std::numeric_limits<qint64>::max()},
        {u"uint64 max"_s, QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {u"real"_s, 0.1},
        {u"yes"_s, true},
        {u"no"_s, false},
        {u"data"_s, QByteArray("\x00\x01\xfe\xff", 4)},
        {u"date"_s, utc(u"2009-05-31T12:00:00.250Z"_s)},
        {u"long ago"_s, utc(u"1850-01-01T00:00:00Z"_s)},
        {u"uid"_s, QVariant::fromValue(PlistUid{7})},
        {u"list"_s, QVariantList{QVariantMap{{u"inner"_s, QVariantList{qint64(1), u"x"_s, u"x"_s}}},
                                 QVariantList(), QVariantMap(), 300.0}},
    };
    PlistTestSupport::expectSameValuesAndTypes(read->toMap(), expected);
}

// More than 65,536 objects and bytes: references and offsets need more than two bytes, lengths
// of 15 and more their own integer; equal strings are stored once.
TEST(PropertyListBinary, LargePlistsKeepEveryValue)
{
    // Four kinds of entry take turns by i % 4, 17,500 of each: one repeated string, integers,
    // strings that are all different, and small dictionaries.
    QVariantList list;
    for (int i = 0; i < 70000; ++i) {
        switch (i % 4) {
        case 0:
            list.append(u"shared text"_s);
            break;
        case 1:
            // Within this case i % 8 is 1 or 5. Remainder 1 gives large negative numbers, down to
            // 69993 * -100000 = -6,999,300,000, which needs more than 32 bits; remainder 5 keeps i
            // as it is.
            list.append(qint64(i) * (i % 8 == 1 ? -100000 : 1));
            break;
        case 2:
            // The number makes each string unique, so none can be shared, and the ä keeps it from
            // being stored as ASCII.
            list.append(u"a longer text, number %1 ä"_s.arg(i));
            break;
        default:
            list.append(QVariantMap{{u"index"_s, i}, {u"half"_s, i / 2.0}, {u"odd"_s, true}});
            break;
        }
    }
    const QByteArray data = PropertyList::toData(list, Format::Binary);
    ASSERT_FALSE(data.isEmpty());
    // ASCII strings are stored one byte per character, so the text can be searched for in the raw
    // file. It occurs 17,500 times in the list but once in the data.
    EXPECT_EQ(data.count("shared text"), 1);
    const Result<QVariant> read = PropertyList::fromData(data);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The dictionaries were built with an int index, whereas the reader returns qint64, so the
    // expectation is converted to what reading yields.
    QVariantList expected = list;
    for (QVariant &value : expected) {
        if (value.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = value.toMap();
            map.insert(u"index"_s, qint64(map.value(u"index"_s).toInt()));
            value = map;
        }
    }
    EXPECT_EQ(read->toList(), expected);

    QString error;
    // Python counts bool as an int, but the "odd" booleans sit inside the dictionaries, so the
    // first sum takes in just the top-level integers. Entries 2 and 69998 are the first and last
    // of the numbered strings.
    const QByteArray script = R"(
import plistlib, sys
value = plistlib.loads(sys.stdin.buffer.read())
print(len(value), sum(v for v in value if isinstance(v, int)), sum(v["half"] for v in value if isinstance(v, dict)),
      value[2], value[69998])
)";
    // The plist goes to the script through standard input. A result without a value is taken to
    // mean that python3 could not be run, while text in error means the script itself complained.
    const auto output =
        PlistTestSupport::runTool(u"python3"_s, {u"-c"_s, QString::fromUtf8(script)}, data, &error);
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    qint64 integers = 0;
    double halves = 0;
    for (const QVariant &value : expected) {
        // Only the i % 4 == 1 entries are qint64 at the top level, which matches what the script
        // adds up.
        if (value.typeId() == QMetaType::LongLong)
            integers += value.toLongLong();
        else if (value.typeId() == QMetaType::QVariantMap)
            halves += value.toMap().value(u"half"_s).toDouble();
    }
    // The halves add up to 306258750.0, a sum that doubles hold exactly. Python prints a whole
    // float of this size with a trailing .0, hence the fixed format with one decimal.
    EXPECT_EQ(QString::fromUtf8(*output).trimmed(),
              u"70000 %1 %2 a longer text, number 2 ä a longer text, number 69998 ä"_s.arg(integers).arg(
                  halves, 0, 'f', 1));
}

TEST(PropertyListXml, WritesTheAppleTextForms)
{
    const QVariantMap value{{u"when"_s, utc(u"2009-05-31T12:00:00Z"_s)},
                            {u"ref"_s, QVariant::fromValue(PlistUid{3})},
                            {u"on"_s, true}};
    // The checks look for fragments instead of comparing the whole document, so indentation may
    // change without breaking them.
    const QByteArray xml = PropertyList::toData(value, Format::Xml);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    EXPECT_TRUE(xml.contains("<date>2009-05-31T12:00:00Z</date>"));
    // XML plists have no element for a PlistUid; it is written as a dictionary with this one key,
    // and the reader turns that form back into a PlistUid.
    EXPECT_TRUE(xml.contains("<key>CF$UID</key>"));
    EXPECT_TRUE(xml.contains("<true/>"));
}

TEST(PropertyListXml, ReadsAHandWrittenFile)
{
    // The markup inside the comment must not open an array. The base64 text stands between line
    // breaks and tabs, which have to be ignored for AAEC/w== to decode to the four bytes 00 01 02
    // ff.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment with <array> inside -->
<dict>
	<key>DataVersion</key>
	<integer>12</integer>
	<key>nameFormat</key>
	<string>{firstName} {lastName}</string>
	<key>ratio</key>
	<real>-2.5</real>
	<key>created</key>
	<date>2008-10-01T09:30:00Z</date>
	<key>blob</key>
	<data>
	AAEC/w==
	</data>
	<key>ref</key>
	<dict>
		<key>CF$UID</key>
		<integer>5</integer>
	</dict>
	<key>list</key>
	<array>
		<false/>
		<string>&lt;b&gt; &amp; more</string>
	</array>
</dict>
</plist>
)";
    const Result<QVariant> read = PropertyList::fromData(xml);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The nested dictionary holding just CF$UID is expected as a PlistUid, not as a map, and the
    // entities in the last string as plain characters.
    const QVariantMap expected{
        {u"DataVersion"_s, qint64(12)},
        {u"nameFormat"_s, u"{firstName} {lastName}"_s},
        {u"ratio"_s, -2.5},
        {u"created"_s, utc(u"2008-10-01T09:30:00Z"_s)},
        {u"blob"_s, QByteArray("\x00\x01\x02\xff", 4)},
        {u"ref"_s, QVariant::fromValue(PlistUid{5})},
        {u"list"_s, QVariantList{false, u"<b> & more"_s}},
    };
    EXPECT_EQ(read->toMap(), expected);
}

// python3's plistlib is an independent reader and writer of binary plists.
TEST(PropertyListInterop, PythonReadsOursAndWeReadPythons)
{
    const QVariantMap ours{{u"big"_s, QVariant::fromValue(std::numeric_limits<quint64>::max())},
                           {u"negative"_s, qint64(-5)},
                           {u"when"_s, utc(u"1850-01-01T00:00:00Z"_s)},
                           {u"ref"_s, QVariant::fromValue(PlistUid{9})},
                           {u"text"_s, u"Grüße"_s}};
    // The big number travels as text because 2^64 - 1 fits neither a qint64 nor, exactly, a
    // double, so a JSON number would not bring it back intact.
    const QByteArray script = R"(
import datetime, json, plistlib, sys
value = plistlib.loads(sys.stdin.buffer.read())
print(json.dumps({"big": str(value["big"]), "negative": value["negative"],
                  "when": value["when"].isoformat(), "ref": value["ref"].data, "text": value["text"]}))
)";
    QString error;
    const auto output = PlistTestSupport::runTool(u"python3"_s, {u"-c"_s, QString::fromUtf8(script)},
                                                  PropertyList::toData(ours, Format::Binary), &error);
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(*output).object();
    EXPECT_EQ(json.value(u"big"_s).toString(), u"18446744073709551615"_s);
    EXPECT_EQ(json.value(u"negative"_s).toInt(), -5);
    // plistlib returns dates in UTC without a time zone attached, so isoformat() adds neither Z
    // nor an offset.
    EXPECT_EQ(json.value(u"when"_s).toString(), u"1850-01-01T00:00:00"_s);
    EXPECT_EQ(json.value(u"ref"_s).toInt(), 9);
    EXPECT_EQ(json.value(u"text"_s).toString(), u"Grüße"_s);

    // The opposite direction: Python writes and the reader is tested. The datetime has no time
    // zone and plistlib stores it unchanged, so 03:04:05 is expected back as UTC.
    const QByteArray writer = R"(
import datetime, plistlib, sys
value = {"big": 2**64 - 1, "negative": -5, "ref": plistlib.UID(4), "real": 0.25,
         "when": datetime.datetime(2100, 1, 2, 3, 4, 5), "data": b"\x00\xff", "list": [True, "x"]}
sys.stdout.buffer.write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
)";
    const auto binary =
        PlistTestSupport::runTool(u"python3"_s, {u"-c"_s, QString::fromUtf8(writer)}, {}, &error);
    // A missing python3 has already skipped the test above, so having no output at this point is a
    // real failure.
    ASSERT_TRUE(binary && error.isEmpty()) << error.toStdString();
    const Result<QVariant> read = PropertyList::fromData(*binary);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const QVariantMap expected{{u"big"_s, QVariant::fromValue(std::numeric_limits<quint64>::max())},
                               {u"negative"_s, qint64(-5)},
                               {u"ref"_s, QVariant::fromValue(PlistUid{4})},
                               {u"real"_s, 0.25},
                               {u"when"_s, utc(u"2100-01-02T03:04:05Z"_s)},
                               {u"data"_s, QByteArray("\x00\xff", 2)},
                               {u"list"_s, QVariantList{true, u"x"_s}}};
    EXPECT_EQ(read->toMap(), expected);
}

// Depth counts the arrays: 2 gives <plist><array><array></array></array></plist>, the innermost
// one being empty.
QByteArray nestedXml(int depth)
{
    return "<plist>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) +
           "</plist>";
}

// Object i holds a single reference to object i + 1 and the last array is empty, so depth 3 gives
// 0 -> 1 -> 2. The depth has to be at least 1, since the closing array is added in any case.
QByteArray nestedBinary(int depth)
{
    BinaryPlistBuilder builder;
    for (int i = 0; i < depth - 1; ++i)
        builder.add(BinaryPlistBuilder::array({i + 1}));
    builder.add(BinaryPlistBuilder::array({}));
    return builder.build();
}

// Each array refers to the next one twice: a small file that expands to 2^60 values.
QByteArray exponentialBinary()
{
    BinaryPlistBuilder builder;
    // Each level doubles the one before: 59 arrays lead to 2^59 leaves, which with the 2^59 - 1
    // expanded arrays makes nearly 2^60 values from sixty stored objects. Nothing refers back to
    // an earlier object, so looking for cycles does not catch this case.
    for (int i = 0; i < 59; ++i)
        builder.add(BinaryPlistBuilder::array({i + 1, i + 1}));
    builder.add(BinaryPlistBuilder::ascii("leaf"));
    return builder.build();
}

// The cycle is indirect: array 0 holds array 1, which holds an ordinary string and then array 0
// again. Comparing an array's entries with its own index alone would miss it.
QByteArray selfContainingBinary()
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::array({1}));
    builder.add(BinaryPlistBuilder::array({2, 0}));
    builder.add(BinaryPlistBuilder::ascii("x"));
    return builder.build();
}

// The second argument is the count the array declares: 2,147,483,647 entries, with just two
// references behind it. A reader reserving memory by that count would ask for gigabytes because of
// a tiny file.
QByteArray hugeCountBinary()
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::array({1, 1}, 0x7fffffff));
    builder.add(BinaryPlistBuilder::ascii("x"));
    return builder.build();
}

// Only objects 0 and 1 exist, so reference 40 points at nothing while reference 1 is valid.
QByteArray danglingReferenceBinary()
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::array({1, 40}));
    builder.add(BinaryPlistBuilder::ascii("x"));
    return builder.build();
}

// Starts from a valid file and changes one byte, so the offset is the only thing wrong: 127 lies
// past the end of a file of a few dozen bytes.
QByteArray badOffsetBinary()
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::ascii("x"));
    QByteArray data = builder.build();
    // The single offset-table entry sits right before the 32-byte trailer.
    data[data.size() - 33] = char(0x7f);
    return data;
}

// A dictionary of one entry whose key is the given string object.
QByteArray dictionaryWithKey(const QByteArray &key)
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::dictionary({1}, {2}));
    builder.add(key);
    builder.add(BinaryPlistBuilder::ascii("value"));
    return builder.build();
}

struct MalformedCase {
    // Shown when a case fails, as all of them share one loop.
    const char *name;
    QByteArray data;
    const char *expected; // part of the message
};

TEST(PropertyListMalformed, EveryCaseIsAnErrorWithAReason)
{
    // A valid file to damage. Its first 8 bytes are the signature with the version, so mid(8)
    // keeps everything else intact behind the changed header; dropping 5 bytes leaves 27 of the
    // 32-byte trailer.
    const QByteArray binaryString = PropertyList::toData(u"hello"_s, Format::Binary);
    // Each entry pairs the input with a word from the message expected for it, so input refused
    // for the wrong reason fails too. The nesting depths of 200,000 and 60,000 are large enough to
    // exhaust the stack of a reader that recursed without a limit.
    const QList<MalformedCase> cases{
        {"empty", QByteArray(), "empty"},
        {"only whitespace", "  \n\t ", "empty"},
        {"no plist at all", "hello world", "malformed"},
        {"element closed by another", "<plist><array><string>x</array></plist>", "malformed"},
        {"unclosed dictionary", "<plist><dict><key>a</key><string>b</string>", "malformed"},
        {"invalid UTF-8 in a string", "<plist><string>\xff\xfe</string></plist>", "UTF-8"},
        {"XML nested too deeply", nestedXml(200000), "nested"},
        {"binary header only", "bplist00", "cut short"},
        {"unknown binary version", "bplist17" + binaryString.mid(8), "version"},
        {"binary cut in the trailer", binaryString.left(binaryString.size() - 5), ""},
        {"binary nested too deeply", nestedBinary(60000), "nested"},
        {"binary expanding exponentially", exponentialBinary(), "expands"},
        {"binary array containing itself", selfContainingBinary(), "contains itself"},
        {"binary declaring a huge count", hugeCountBinary(), "more entries"},
        {"binary reference out of range", danglingReferenceBinary(), "does not exist"},
        {"binary offset out of range", badOffsetBinary(), "outside"},
        {"binary UTF-16 key holding U+0000",
         dictionaryWithKey(BinaryPlistBuilder::utf16(u"a"_s + QChar(0) + u"b"_s)), "NUL"},
        {"binary UTF-16 key of only U+0000", dictionaryWithKey(BinaryPlistBuilder::utf16(QString(QChar(0)))),
         "NUL"},
        {"binary ASCII key holding NUL", dictionaryWithKey(BinaryPlistBuilder::ascii(QByteArray("a\0b", 3))),
         "NUL"},
        {"binary key that is a number", dictionaryWithKey(BinaryPlistBuilder::integer(7)), "not a string"},
        {"binary key longer than the file", dictionaryWithKey(QByteArray("\x6f\x12\x00\x10\x00\x00", 6)),
         "more characters"},
    };
    for (const MalformedCase &c : cases) {
        const Result<QVariant> read = PropertyList::fromData(c.data);
        // Stops at the first input that is accepted, since there would be no error text to
        // examine; a wrong message merely fails and the loop goes on.
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.error().startsWith(u"Not a valid property list: "_s)) << c.name;
        EXPECT_TRUE(read.error().contains(QLatin1String(c.expected)))
            << c.name << ": " << read.error().toStdString();
    }
}

TEST(PropertyListMalformed, EveryTruncationOfABinaryPlistIsAnError)
{
    const QByteArray data = PropertyList::toData(everyKindOfValue(), Format::Binary);
    // Without this, failed writing would give an empty array, the loop would not run at all and
    // the test would pass.
    ASSERT_FALSE(data.isEmpty());
    // A binary plist is read from the trailer in its last 32 bytes. Every cut moves other bytes
    // into that place, and whatever they happen to hold must not be accepted as a trailer.
    for (qsizetype length = 0; length < data.size(); ++length)
        EXPECT_FALSE(PropertyList::fromData(data.left(length)).ok()) << "cut at " << length;
}

TEST(PropertyListMalformed, NestingUpToTheLimitIsRead)
{
    // The limit itself is still allowed: exactly maximumDepth arrays inside each other must be
    // readable in both formats.
    EXPECT_TRUE(PropertyList::fromData(nestedXml(PropertyList::maximumDepth)).ok());
    EXPECT_TRUE(PropertyList::fromData(nestedBinary(PropertyList::maximumDepth)).ok());
}

TEST(PropertyListMalformed, KeysThatAreCleanStringsAreReadInBothWidths)
{
    // Ł and ź are outside ASCII, so the first key is stored as UTF-16 and the second one byte per
    // character.
    for (const QByteArray &key :
         {BinaryPlistBuilder::utf16(u"Zoë Łódź"_s), BinaryPlistBuilder::ascii("plain")}) {
        const Result<QVariant> read = PropertyList::fromData(dictionaryWithKey(key));
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->toMap().size(), 1);
        EXPECT_EQ(read->toMap().first(), u"value"_s);
    }
    // The loop checks just the number of entries and the value; here the key's text itself is
    // compared.
    EXPECT_EQ(PropertyList::fromData(dictionaryWithKey(BinaryPlistBuilder::utf16(u"Zoë Łódź"_s)))
                  ->toMap()
                  .firstKey(),
              u"Zoë Łódź"_s);
}

// A string that starts with U+FEFF keeps it however it was stored (ASCII-marked bytes read as
// UTF-8, or UTF-16), as a key and as a value, so writing is stable after one round trip.
TEST(PropertyListMalformed, ALeadingByteOrderMarkIsPartOfTheString)
{
    const QString text = u"\uFEFFname"_s;
    // EF BB BF is U+FEFF in UTF-8, so both objects stand for the same five characters: seven bytes
    // in the first, five 16-bit units in the second.
    for (const QByteArray &stored :
         {BinaryPlistBuilder::ascii("\xEF\xBB\xBFname"), BinaryPlistBuilder::utf16(text)}) {
        const QByteArray plist = dictionaryWithKey(stored);
        const Result<QVariant> read = PropertyList::fromData(plist);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->toMap().firstKey(), text);
        const QVariantMap asValue{{u"key"_s, text}};
        // *read has the text as its key and asValue has it as its value; each is written in both
        // formats.
        for (const QVariant &value : {*read, QVariant(asValue)}) {
            for (const Format format : {Format::Binary, Format::Xml}) {
                const QByteArray written = PropertyList::toData(value, format);
                const Result<QVariant> again = PropertyList::fromData(written);
                ASSERT_TRUE(again.ok()) << again.error().toStdString();
                EXPECT_EQ(*again, value);
                // Writing again must give the same bytes. QVariantMap keeps its keys sorted, so
                // their order cannot vary between the two passes.
                EXPECT_EQ(PropertyList::toData(*again, format), written);
            }
        }
    }
}

TEST(PropertyListWriting, RefusesValuesWithoutAPlistForm)
{
    // One empty list wrapped maximumDepth + 2 times gives maximumDepth + 3 levels, which is over
    // the limit that reading still accepts.
    QVariant deep = QVariantList();
    for (int i = 0; i < PropertyList::maximumDepth + 2; ++i)
        deep = QVariantList{deep};
    // The list holding an invalid variant shows that nested values are examined too, not just the
    // outermost one. In the string case the literal keeps its length, so the NUL is a real
    // character in the middle and not the end.
    const QList<std::pair<const char *, QVariant>> cases{
        {"an invalid variant", QVariant()},
        {"a type without plist form", QVariant::fromValue(QPointF(1, 2))},
        {"an invalid variant inside a list", QVariantList{1, QVariant()}},
        {"a string with NUL", QString(u"a\u0000b"_s)},
        {"an invalid date", QDateTime()},
        {"nesting beyond the limit", deep},
    };
    for (const auto &[name, value] : cases) {
        const Result<QByteArray> xml = PropertyList::encode(value, Format::Xml);
        EXPECT_FALSE(xml.ok()) << name;
        EXPECT_FALSE(xml.error().isEmpty()) << name;
        EXPECT_FALSE(PropertyList::encode(value, Format::Binary).ok()) << name;
        // toData returns no message, so an empty array is the caller's only sign of failure.
        EXPECT_TRUE(PropertyList::toData(value).isEmpty()) << name;
    }
}

// Gives each test a temporary folder of its own, which QTemporaryDir removes together with its
// files when the fixture is destroyed.
class PropertyListFiles : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(PropertyListFiles, WritesAndReadsBothFormats)
{
    const QVariantMap value{{u"a"_s, qint64(1)}, {u"b"_s, QVariantList{u"x"_s}}};
    for (Format format : {Format::Xml, Format::Binary}) {
        // Both formats use the same path, so the binary round also replaces the XML file from the
        // first one, and readFile has to tell them apart by content.
        const QString file = path(u"settings.plist"_s);
        ASSERT_TRUE(PropertyList::writeFile(file, value, format).ok());
        const Result<QVariant> read = PropertyList::readFile(file);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->toMap(), value);
    }
}

TEST_F(PropertyListFiles, AFailedWriteLeavesTheOldFile)
{
    const QString file = path(u"kept.plist"_s);
    ASSERT_TRUE(PropertyList::writeFile(file, QVariantMap{{u"old"_s, true}}).ok());
    // An invalid variant has no plist form, so this write fails, and the file already standing at
    // that path must survive it.
    const Result<void> written = PropertyList::writeFile(file, QVariantList{QVariant()});
    EXPECT_FALSE(written.ok());
    const Result<QVariant> read = PropertyList::readFile(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->toMap(), (QVariantMap{{u"old"_s, true}}));
    // The listing must show the kept file alone, which proves that the failed write left nothing
    // else in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"kept.plist"_s}) << "no temporary left";
}

TEST_F(PropertyListFiles, ErrorsNameTheFile)
{
    const QString missing = path(u"missing.plist"_s);
    const Result<QVariant> read = PropertyList::readFile(missing);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(missing));

    const QString damaged = path(u"damaged.plist"_s);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Neither element is closed, so the file can be opened but not parsed; this is a different
    // failure from the missing file above, and it too must name the path.
    file.write("<plist><dict>");
    // Closing flushes QFile's buffer; until then readFile might find an empty file.
    file.close();
    const Result<QVariant> bad = PropertyList::readFile(damaged);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains(damaged));

    // writeFile is expected to fail when the folders do not exist, not to create them.
    const QString unwritable = path(u"no/such/folder/x.plist"_s);
    const Result<void> written = PropertyList::writeFile(unwritable, QVariantMap());
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(unwritable));
}

TEST(PropertyListGeometry, WritesTheMacTextForms)
{
    EXPECT_EQ(PropertyList::stringFromPoint(QPointF(200, 120)), u"{200, 120}"_s);
    // 0.1 has to appear in its short form, not with the digits of the nearest double,
    // 0.1000000000000000055.
    EXPECT_EQ(PropertyList::stringFromPoint(QPointF(-1.5, 0.1)), u"{-1.5, 0.1}"_s);
    // Negative zero is written as a plain 0, without its sign.
    EXPECT_EQ(PropertyList::stringFromSize(QSizeF(0, -0.0)), u"{0, 0}"_s);
    EXPECT_EQ(PropertyList::stringFromRect(QRectF(10, 20, 300.25, 40)), u"{{10, 20}, {300.25, 40}}"_s);
}

TEST(PropertyListGeometry, ReadsTheTextFormsBack)
{
    // Spaces may stand anywhere between the parts or be missing, and numbers may have an exponent,
    // a plus sign or nothing on one side of the point: 1.5e2 reads as 150, .5 as 0.5 and 8. as 8.
    const QList<std::pair<QString, QRectF>> rects{
        {u"{{10, 20}, {300.25, 40}}"_s, QRectF(10, 20, 300.25, 40)},
        {u"{{-3,-4},{5,6}}"_s, QRectF(-3, -4, 5, 6)},
        {u"  { { 1.5e2 , .5 } ,  { +7 , 8. } }  "_s, QRectF(150, 0.5, 7, 8)},
    };
    for (const auto &[text, rect] : rects) {
        const auto read = PropertyList::rectFromString(text);
        ASSERT_TRUE(read.has_value()) << text.toStdString();
        EXPECT_EQ(*read, rect) << text.toStdString();
    }
    // Comparing an optional with a plain value is false when the optional is empty, so a refused
    // text fails here without a has_value check.
    EXPECT_EQ(PropertyList::pointFromString(u"{200, 120}"_s), QPointF(200, 120));
    EXPECT_EQ(PropertyList::pointFromString(u"{-0.25,1e-3}"_s), QPointF(-0.25, 0.001));
    EXPECT_EQ(PropertyList::sizeFromString(u"{ 640 , 480 }"_s), QSizeF(640, 480));

    // Awkward numbers for a text form: 0.1 has no finite binary form, -1/3 has no finite decimal
    // one, and 1e-7 and 123456789.125 lie fifteen orders of magnitude apart.
    const QRectF odd(0.1, -1.0 / 3.0, 1e-7, 123456789.125);
    EXPECT_EQ(PropertyList::rectFromString(PropertyList::stringFromRect(odd)), odd) << "exact round trip";
}

TEST(PropertyListGeometry, RefusesOtherText)
{
    // The whole text has to match: missing braces, a lone number, trailing characters, a missing
    // or doubled comma and a rectangle are all refused. 1e999 is well formed but too large for a
    // double.
    const QStringList points{
        u""_s,       u"200, 120"_s, u"{200}"_s,      u"{200, 120"_s,        u"{200, 120} x"_s,
        u"{a, b}"_s, u"{1,,2}"_s,   u"{1e999, 2}"_s, u"{{1, 2}, {3, 4}}"_s, u"{1 2}"_s};
    // Points and sizes share one notation, so each text must be refused by both functions.
    for (const QString &text : points) {
        EXPECT_FALSE(PropertyList::pointFromString(text).has_value()) << text.toStdString();
        EXPECT_FALSE(PropertyList::sizeFromString(text).has_value()) << text.toStdString();
    }
    // Near misses of the nested form: a bare pair, a pair one number short, no comma between the
    // pairs, one closing brace too few or too many, and square brackets.
    const QStringList rects{u"{1, 2}"_s,          u"{{1, 2}, {3}}"_s,     u"{{1, 2} {3, 4}}"_s,
                            u"{{1, 2}, {3, 4}"_s, u"{{1, 2}, {3, 4}}}"_s, u"[[1, 2], [3, 4]]"_s};
    for (const QString &text : rects)
        EXPECT_FALSE(PropertyList::rectFromString(text).has_value()) << text.toStdString();
}

} // namespace
