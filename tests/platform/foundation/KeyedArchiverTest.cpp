/*
 * Checks keyed archives from the value to the bytes and back. Values go through KeyedArchiver and
 * are then looked at in three ways: as the raw property list with its $top and $objects, as values
 * read again by KeyedUnarchiver, and through the outside tools python3 and plistutil. Hand-built
 * archives, made as nested maps or with BinaryPlistBuilder, cover damage such as cycles,
 * references out of range, wrong kinds and false counts. Both directions look classes up in the
 * shared KeyedArchiveRegistry, so a test class must be registered before it is encoded or decoded.
 */
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include "tests/platform/foundation/PlistTestSupport.h"
#include "tests/support/TestData.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using PlistTestSupport::BinaryPlistBuilder;
using PropertyList::Format;

// A class of the kind later subsystems register: plain keys plus a nested object.
struct Heirloom {
    QString name;
    qint64 year = 0;
    double weight = 0;
    bool restored = false;
    QByteArray photo;
    // A variant, because a struct cannot contain itself by value. It may hold another Heirloom,
    // which is how the tests nest one registered class in another.
    QVariant previousOwner;
    // Needed beyond direct comparisons: QVariant equality uses it through the meta type, so lists
    // of variants that hold heirlooms compare by content, previous owners included.
    bool operator==(const Heirloom &) const = default;
};
// The macro specialises a template of the global namespace, so it has to stand outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Heirloom)

namespace {

const QString heirloomClass = u"ARHeirloom"_s;

// Teaches the shared registry to write and read Heirloom. The encode and decode callbacks must
// agree on keys and kinds. The call comes from SetUpTestSuite(), which the parameterised fixture
// inherits, so one process that runs both suites registers the class twice.
void registerHeirloom()
{
    ArchivedClass archived;
    archived.className = heirloomClass;
    // Goes into the class record after the class name, nearest superclass first.
    // ReadsBackRegisteredClassesNestedInEachOther checks this order.
    archived.superclasses = {u"ARKeepsake"_s, u"NSObject"_s};
    // Links the C++ type to this codec: a variant has no class name of its own, so the archiver
    // can tell by its meta type which encode callback to use.
    archived.valueTypes = {QMetaType::fromType<Heirloom>()};
    archived.encode = [](const QVariant &value, KeyedArchiver &coder) {
        const Heirloom heirloom = value.value<Heirloom>();
        // The callback returns nothing, so fail() is its way to make the whole archive call fail.
        // A default Heirloom{} takes this path in RefusesValuesItCannotArchive.
        if (heirloom.name.isEmpty()) {
            coder.fail(u"an heirloom needs a name"_s);
            return;
        }
        coder.encodeString(u"name"_s, heirloom.name);
        coder.encodeInt(u"year"_s, heirloom.year);
        coder.encodeDouble(u"weight"_s, heirloom.weight);
        coder.encodeBool(u"restored"_s, heirloom.restored);
        coder.encodeBytes(u"photo"_s, heirloom.photo);
        coder.encodeObject(u"previousOwner"_s, heirloom.previousOwner);
    };
    archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
        Heirloom heirloom;
        const Result<QString> name = coder.decodeString(u"name"_s);
        const Result<qint64> year = coder.decodeInt(u"year"_s);
        const Result<double> weight = coder.decodeDouble(u"weight"_s);
        const Result<bool> restored = coder.decodeBool(u"restored"_s);
        const Result<QByteArray> photo = coder.decodeBytes(u"photo"_s);
        // Not const like its neighbours, since the value is moved out of it further down.
        Result<QVariant> owner = coder.decodeObject(u"previousOwner"_s);
        // Relies on error() being empty for a result that succeeded. The fields have all been
        // decoded by now, and the first failure in this order is the one reported; nothing is
        // dereferenced before the loop has passed.
        for (const QString &error :
             {name.error(), year.error(), weight.error(), restored.error(), photo.error(), owner.error()}) {
            if (!error.isEmpty())
                return Error{error};
        }
        heirloom.name = *name;
        heirloom.year = *year;
        heirloom.weight = *weight;
        heirloom.restored = *restored;
        heirloom.photo = *photo;
        heirloom.previousOwner = std::move(owner).value();
        return QVariant::fromValue(heirloom);
    };
    KeyedArchiveRegistry::shared().registerClass(std::move(archived));
}

// The built-in classes that a reader must allow by name. Strings, numbers, data, dates, arrays and
// dictionaries read back without being listed here.
const QStringList builtInClasses{u"NSColor"_s, u"NSFont"_s, u"NSValue"_s};

QDateTime utcDate(const QString &iso)
{
    // Keeps milliseconds, as in 12:00:00.250, and settles on UTC so that the result does not
    // depend on the time zone of the machine.
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC();
}

// Gives the bare property list of an archive, with references left unresolved. A function that
// returns a value cannot use ASSERT, so a parse failure is recorded and an empty map returned, on
// which the caller's own checks then fail.
QVariantMap plistOf(const QByteArray &archive)
{
    const Result<QVariant> plist = PropertyList::fromData(archive);
    EXPECT_TRUE(plist.ok()) << plist.error().toStdString();
    return plist.ok() ? plist->toMap() : QVariantMap();
}

// Takes the index out of an object reference. A value of another type records a failure, and the
// test goes on with the number of a default PlistUid.
quint64 uidOf(const QVariant &value)
{
    EXPECT_EQ(value.metaType(), QMetaType::fromType<PlistUid>());
    return value.value<PlistUid>().value;
}

class KeyedArchiverTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerHeirloom(); }
};

TEST_F(KeyedArchiverTest, WritesTheMacLayout)
{
    // Three entries of different kinds: a string and a number that become plain entries of
    // $objects, and a list that gets a record with a class.
    const QVariantMap root{{u"name"_s, u"Anna"_s}, {u"born"_s, 1901}, {u"tags"_s, QStringList{u"a"_s}}};
    const QVariantMap archive = plistOf(KeyedArchiver::archivedDataWithRootObject(root));

    EXPECT_EQ(archive.value(u"$archiver"_s), u"NSKeyedArchiver"_s);
    EXPECT_EQ(archive.value(u"$version"_s), qint64(100000));
    const QVariantList objects = archive.value(u"$objects"_s).toList();
    ASSERT_GE(objects.size(), 2);
    EXPECT_EQ(objects.first(), u"$null"_s);
    const QVariantMap top = archive.value(u"$top"_s).toMap();
    EXPECT_EQ(top.keys(), QStringList{u"root"_s});
    const quint64 rootIndex = uidOf(top.value(u"root"_s));
    // Must hold before the index is used, since an out-of-range index into a QList is undefined
    // behaviour.
    ASSERT_LT(rootIndex, quint64(objects.size()));

    const QVariantMap dictionary = objects[qsizetype(rootIndex)].toMap();
    const QVariantList keys = dictionary.value(u"NS.keys"_s).toList();
    const QVariantList values = dictionary.value(u"NS.objects"_s).toList();
    ASSERT_EQ(keys.size(), 3);
    ASSERT_EQ(values.size(), 3);
    QVariantMap resolved;
    // NS.keys and NS.objects run in parallel, and both hold references. Keys are looked up down to
    // their text, values one step down, so tags still maps to the raw record of its array.
    for (qsizetype i = 0; i < keys.size(); ++i)
        resolved.insert(objects[qsizetype(uidOf(keys[i]))].toString(), objects[qsizetype(uidOf(values[i]))]);
    EXPECT_EQ(resolved.value(u"name"_s), u"Anna"_s) << "strings inline in $objects";
    EXPECT_EQ(resolved.value(u"born"_s), qint64(1901)) << "numbers inline in $objects";

    // The $class entry is a reference too and leads to a record that is itself an entry of
    // $objects.
    const QVariantMap classRecord = objects[qsizetype(uidOf(dictionary.value(u"$class"_s)))].toMap();
    EXPECT_EQ(classRecord.value(u"$classname"_s), u"NSDictionary"_s);
    EXPECT_EQ(classRecord.value(u"$classes"_s), (QVariantList{u"NSDictionary"_s, u"NSObject"_s}));

    const QVariantMap array = resolved.value(u"tags"_s).toMap();
    const QVariantMap arrayClass = objects[qsizetype(uidOf(array.value(u"$class"_s)))].toMap();
    EXPECT_EQ(arrayClass.value(u"$classname"_s), u"NSArray"_s);
    EXPECT_EQ(array.value(u"NS.objects"_s).toList().size(), 1);
}

TEST_F(KeyedArchiverTest, EqualStringsAndClassRecordsAreSharedObjects)
{
    // The text occurs four times, twice as an element, once as a key and once as a value, and must
    // give one entry. The two dictionaries must likewise share one class record.
    const QVariantList root{u"same"_s, u"same"_s, QVariantMap{{u"same"_s, u"same"_s}},
                            QVariantMap{{u"x"_s, 1}}};
    const QVariantList objects =
        plistOf(KeyedArchiver::archivedDataWithRootObject(root)).value(u"$objects"_s).toList();
    EXPECT_EQ(objects.count(QVariant(u"same"_s)), 1);
    // Entries that are not maps convert to an empty map, whose $classname is invalid, so they do
    // not count.
    const auto classRecords = std::count_if(objects.cbegin(), objects.cend(), [](const QVariant &object) {
        return object.toMap().value(u"$classname"_s) == u"NSDictionary"_s;
    });
    EXPECT_EQ(classRecords, 1);
}

// Values picked for their edges: an integer past 32 bits, data with a zero byte inside, a date
// with milliseconds, an empty list and an empty map, a null in the middle of a list, a rectangle
// with negative height and quotes in a text.
QVariantMap familyValues()
{
    return {
        {u"name"_s, u"Ørsted, Hans \"the elder\""_s},
        {u"generation"_s, qint64(-3)},
        {u"big"_s, qint64(1) << 40},
        {u"share"_s, 0.125},
        {u"living"_s, false},
        {u"verified"_s, true},
        {u"photo"_s, QByteArray("\x89PNG\x00\x01", 6)},
        {u"born"_s, utcDate(u"1850-03-01T12:00:00.250Z"_s)},
        {u"saved"_s, utcDate(u"2011-07-01T08:00:00Z"_s)},
        {u"children"_s, QVariantList{QVariantMap{{u"name"_s, u"Ida"_s}, {u"notes"_s, QVariantList()}},
                                     QVariant(), u"Ida"_s}},
        {u"empty"_s, QVariantMap()},
        {u"colour"_s, QVariant::fromValue(QColor(200, 100, 50, 128))},
        {u"grey"_s, QVariant::fromValue(QColor::fromRgbF(0.3f, 0.3f, 0.3f))},
        {u"frame"_s, QVariant::fromValue(QRectF(10, 20.5, 300, -4))},
        {u"origin"_s, QVariant::fromValue(QPointF(-1.25, 7))},
        {u"extent"_s, QVariant::fromValue(QSizeF(640, 480))},
    };
}

// WithParamInterface adds the format parameter to the existing fixture, so the heirloom
// registration is inherited and need not be repeated.
class KeyedArchiverRoundTrip : public KeyedArchiverTest, public testing::WithParamInterface<Format> {};

TEST_P(KeyedArchiverRoundTrip, ReadsBackNestedValuesAndBuiltInClasses)
{
    const QVariantMap original = familyValues();
    const Result<QByteArray> data = KeyedArchiver::archive(original, GetParam());
    ASSERT_TRUE(data.ok()) << data.error().toStdString();
    const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(*data, builtInClasses);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // Plain QVariant equality accepts an int for a qint64 of the same number, so the comparison
    // goes through a helper instead of EXPECT_EQ.
    PlistTestSupport::expectSameValuesAndTypes(read->toMap(), original);
}

TEST_P(KeyedArchiverRoundTrip, ReadsBackFonts)
{
    QFont font(u"DejaVu Sans"_s);
    // Half a point shows that the size is not cut to an integer on the way. The family need not be
    // installed, because QFont::family() answers with the requested name.
    font.setPointSizeF(13.5);
    const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(font), GetParam()), {u"NSFont"_s});
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->metaType(), QMetaType::fromType<QFont>());
    EXPECT_EQ(read->value<QFont>().family(), u"DejaVu Sans"_s);
    EXPECT_DOUBLE_EQ(read->value<QFont>().pointSizeF(), 13.5);
}

TEST_P(KeyedArchiverRoundTrip, ReadsBackRegisteredClassesNestedInEachOther)
{
    // Has the same name as its later owner's heirloom, so the two records refer to one shared
    // string and must still come back as separate values. Its empty photo and invalid owner are
    // the bare end of the chain.
    const Heirloom grandmother{u"Clock"_s, 1888, 0, false, {}, QVariant()};
    const Heirloom heirloom{
        u"Clock"_s, 1912, 4.5, true, QByteArray("\x01\x02", 2), QVariant::fromValue(grandmother)};
    const QVariantList original{QVariant::fromValue(heirloom), QVariant::fromValue(QColor(Qt::red))};
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(original, GetParam());
    ASSERT_FALSE(data.isEmpty());

    const Result<QVariant> read =
        KeyedUnarchiver::unarchiveObjectWithData(data, {heirloomClass, u"NSColor"_s});
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->toList().size(), 2);
    EXPECT_EQ(read->toList()[0].value<Heirloom>(), heirloom);
    EXPECT_EQ(read->toList()[1].value<QColor>(), QColor(Qt::red));

    // Allowing what the registry knows must give the same result as naming the two classes needed.
    const Result<QVariant> all =
        KeyedUnarchiver::unarchiveObjectWithData(data, KeyedUnarchiver::allRegisteredClasses());
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    EXPECT_EQ(*all, *read);

    // NSColor alone is not enough, although the list holds a colour too. The whole read fails, and
    // the message names the class that was refused.
    const Result<QVariant> refused = KeyedUnarchiver::unarchiveObjectWithData(data, {u"NSColor"_s});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(u"ARHeirloom"_s)) << refused.error().toStdString();
    EXPECT_TRUE(refused.error().contains(u"not allowed"_s)) << refused.error().toStdString();

    const QVariantList objects = plistOf(data).value(u"$objects"_s).toList();
    // The superclasses appear in the record only, as they play no part in the allowed list that
    // was used for reading above.
    const bool hasRecord = std::any_of(objects.cbegin(), objects.cend(), [](const QVariant &object) {
        return object.toMap().value(u"$classes"_s) ==
               QVariantList{u"ARHeirloom"_s, u"ARKeepsake"_s, u"NSObject"_s};
    });
    EXPECT_TRUE(hasRecord) << "the class record lists the superclasses";
}

INSTANTIATE_TEST_SUITE_P(Formats, KeyedArchiverRoundTrip, testing::Values(Format::Binary, Format::Xml),
                         [](const testing::TestParamInfo<Format> &info) {
                             // GoogleTest builds the test names from this, so the texts must
                             // differ and may hold only letters, digits and underscores.
                             return info.param == Format::Xml ? "Xml" : "Binary";
                         });

TEST_F(KeyedArchiverTest, ColoursAreWrittenAsTheMacWritesThem)
{
    const QVariantMap archive = plistOf(
        KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(QColor::fromRgbF(1, 0.5f, 0, 1))));
    const QVariantList objects = archive.value(u"$objects"_s).toList();
    const QVariantMap colour =
        objects[qsizetype(uidOf(archive.value(u"$top"_s).toMap().value(u"root"_s)))].toMap();
    EXPECT_EQ(colour.value(u"NSColorSpace"_s), qint64(1));
    // The length of 10 counts the nine characters and the closing zero byte, which belongs to the
    // stored data. QColor keeps 16 bits for a channel, so 0.5 is really about 0.500008 in it, and
    // the text must still be the short 0.5.
    EXPECT_EQ(colour.value(u"NSRGB"_s), QByteArray("1 0.5 0 1\0", 10));
    EXPECT_EQ(objects[qsizetype(uidOf(colour.value(u"$class"_s)))].toMap().value(u"$classname"_s),
              u"NSColor"_s);
}

TEST_F(KeyedArchiverTest, RectanglesAreNSValuesWithTheirTextForm)
{
    const QVariantMap archive =
        plistOf(KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(QRectF(1, 2, 30, 40))));
    const QVariantList objects = archive.value(u"$objects"_s).toList();
    const QVariantMap value =
        objects[qsizetype(uidOf(archive.value(u"$top"_s).toMap().value(u"root"_s)))].toMap();
    // The text is origin first, then size: QRectF(1, 2, 30, 40) gives {{1, 2}, {30, 40}}. It is
    // reached through a reference, while NS.special stands inline in the record.
    EXPECT_EQ(objects[qsizetype(uidOf(value.value(u"NS.rectval"_s)))], u"{{1, 2}, {30, 40}}"_s);
    EXPECT_EQ(value.value(u"NS.special"_s), qint64(12));
}

TEST_F(KeyedArchiverTest, TopLevelKeysOtherThanRoot)
{
    // Neither key is root, so the archive reads through unarchiveTopObjectsWithData() and not
    // through unarchiveObjectWithData(), which looks for root.
    const QVariantMap top{{u"objects"_s, QVariantList{u"chart"_s, qint64(2)}}, {u"version"_s, qint64(3)}};
    const Result<QByteArray> data = KeyedArchiver::archiveTopObjects(top);
    ASSERT_TRUE(data.ok()) << data.error().toStdString();
    EXPECT_EQ(plistOf(*data).value(u"$top"_s).toMap().keys(), (QStringList{u"objects"_s, u"version"_s}));

    const Result<QVariantMap> read = KeyedUnarchiver::unarchiveTopObjectsWithData(*data);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(*read, top);

    // The archive is valid and was just read, so this error is about the absent key alone.
    const Result<QVariant> root = KeyedUnarchiver::unarchiveObjectWithData(*data);
    ASSERT_FALSE(root.ok());
    EXPECT_TRUE(root.error().contains(u"no root object"_s)) << root.error().toStdString();
}

TEST_F(KeyedArchiverTest, InlineTopLevelValuesReadBack)
{
    KeyedArchiver archiver;
    // No object is being encoded at this point, so the values land in $top itself. encodeObject()
    // stores a reference there, the other four calls store the value inline.
    archiver.encodeObject(u"objects"_s, QVariantList{u"chart"_s});
    archiver.encodeInt(u"count"_s, 4);
    archiver.encodeBool(u"locked"_s, true);
    archiver.encodeDouble(u"scale"_s, 1.5);
    archiver.encodeBytes(u"thumbnail"_s, QByteArray("\x01", 1));
    const Result<QByteArray> data = archiver.encodedData();
    ASSERT_TRUE(data.ok()) << data.error().toStdString();
    const QVariantMap top = plistOf(*data).value(u"$top"_s).toMap();
    EXPECT_EQ(top.value(u"count"_s), qint64(4)) << "written inline, not as a reference";

    KeyedUnarchiver unarchiver;
    ASSERT_TRUE(unarchiver.open(*data).ok());
    EXPECT_EQ(unarchiver.decodeInt(u"count"_s).value(), 4);
    // Kinds are not converted: true is not read as 1.
    EXPECT_FALSE(unarchiver.decodeInt(u"locked"_s).ok()) << "a boolean is no integer";
    // The two ways of reading stay apart. decodeObject() wants a reference, so the inline 4 is
    // refused here, although unarchiveTopObjectsWithData() below returns it with the rest.
    EXPECT_FALSE(unarchiver.decodeObject(u"count"_s).ok()) << "an inline value is no object";
    EXPECT_FALSE(unarchiver.decodeString(u"missing"_s).ok());

    const Result<QVariantMap> read = KeyedUnarchiver::unarchiveTopObjectsWithData(*data);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const QVariantMap expected{{u"objects"_s, QVariantList{u"chart"_s}},
                               {u"count"_s, qint64(4)},
                               {u"locked"_s, true},
                               {u"scale"_s, 1.5},
                               {u"thumbnail"_s, QByteArray("\x01", 1)}};
    EXPECT_EQ(*read, expected);
}

// Shared objects (each array refers to the next one twice) decode once each, not once per path.
TEST_F(KeyedArchiverTest, SharedObjectsDecodeInLinearTime)
{
    // Objects 1 to 200 are arrays, 201 is the leaf and 202 the class record, hence levels + 2.
    // Decoding along each path would visit the leaf 2 to the power of 200 times, so a reader that
    // does not reuse decoded objects would not finish.
    const int levels = 200;
    QVariantList objects{u"$null"_s};
    const qint64 arrayClass = levels + 2;
    for (int i = 1; i <= levels; ++i) {
        // Array i points at i + 1, so array 200 points at the leaf in place 201.
        const QVariant next = QVariant::fromValue(PlistUid{quint64(i + 1)});
        objects.append(QVariantMap{{u"NS.objects"_s, QVariantList{next, next}},
                                   {u"$class"_s, QVariant::fromValue(PlistUid{quint64(arrayClass)})}});
    }
    objects.append(u"leaf"_s);
    objects.append(QVariantMap{{u"$classname"_s, u"NSArray"_s}});
    const QVariantMap archive{{u"$archiver"_s, u"NSKeyedArchiver"_s},
                              {u"$version"_s, 100000},
                              {u"$top"_s, QVariantMap{{u"root"_s, QVariant::fromValue(PlistUid{1})}}},
                              {u"$objects"_s, objects}};
    const Result<QVariant> read =
        KeyedUnarchiver::unarchiveObjectWithData(PropertyList::toData(archive, Format::Binary));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // Follows one path down. Comparing or walking the whole nested value would meet the same
    // explosion that the reader has to avoid.
    QVariant node = *read;
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(node.toList().size(), 2);
        node = node.toList().last();
    }
    EXPECT_EQ(node, u"leaf"_s);
}

TEST_F(KeyedArchiverTest, ReadsTheMutableAndWrappedForms)
{
    const auto uid = [](quint64 index) { return QVariant::fromValue(PlistUid{index}); };
    const auto record = [](const QString &name) {
        return QVariantMap{{u"$classname"_s, name}, {u"$classes"_s, QVariantList{name, u"NSObject"_s}}};
    };
    // Object 1 is the dictionary, 2 to 4 are its keys, 5 to 7 its values and 8 to 11 the class
    // records of the mutable classes. The string in 5 is wrapped in a record with NS.string,
    // unlike the bare string in 2, which serves as a key and as a list element.
    const QVariantList objects{
        u"$null"_s,
        QVariantMap{{u"NS.keys"_s, QVariantList{uid(2), uid(3), uid(4)}},
                    {u"NS.objects"_s, QVariantList{uid(5), uid(6), uid(7)}},
                    {u"$class"_s, uid(8)}},
        u"text"_s,
        u"bytes"_s,
        u"list"_s,
        QVariantMap{{u"NS.string"_s, u"wrapped"_s}, {u"$class"_s, uid(9)}},
        QVariantMap{{u"NS.bytes"_s, QByteArray("\x05", 1)}, {u"$class"_s, uid(10)}},
        QVariantMap{{u"NS.objects"_s, QVariantList{uid(2), uid(0)}}, {u"$class"_s, uid(11)}},
        record(u"NSMutableDictionary"_s),
        record(u"NSMutableString"_s),
        record(u"NSMutableData"_s),
        record(u"NSMutableArray"_s),
    };
    const QVariantMap archive{{u"$archiver"_s, u"NSKeyedArchiver"_s},
                              {u"$version"_s, 100000},
                              {u"$top"_s, QVariantMap{{u"root"_s, uid(1)}}},
                              {u"$objects"_s, objects}};
    const Result<QVariant> read =
        KeyedUnarchiver::unarchiveObjectWithData(PropertyList::toData(archive, Format::Binary));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The mutable forms read back as the same plain types as the fixed ones. Reference 0, the
    // $null entry, becomes an invalid variant in the list.
    const QVariantMap expected{{u"text"_s, u"wrapped"_s},
                               {u"bytes"_s, QByteArray("\x05", 1)},
                               {u"list"_s, QVariantList{u"text"_s, QVariant()}}};
    EXPECT_EQ(read->toMap(), expected);
}

TEST_F(KeyedArchiverTest, RefusesValuesItCannotArchive)
{
    // Starts with one list and wraps it maximumDepth + 1 times, which gives maximumDepth + 2 lists
    // inside each other.
    QVariant deep = QVariantList();
    for (int i = 0; i < KeyedArchiver::maximumDepth + 1; ++i)
        deep = QVariantList{deep};
    const QList<std::pair<const char *, QVariant>> cases{
        {"a type without a codec", QVariant::fromValue(QPoint(1, 2))},
        {"a type nested in a dictionary", QVariantMap{{u"k"_s, QVariant::fromValue(QSize(1, 2))}}},
        {"an invalid colour", QVariant::fromValue(QColor())},
        {"an invalid date", QDateTime()},
        {"a codec refusing its value", QVariant::fromValue(Heirloom{})},
        {"nesting beyond the limit", deep},
    };
    // Both entry points must refuse: archive() says why, while archivedDataWithRootObject() can
    // show a failure only through an empty array. The common prefix must hold even if the reason
    // comes from a codec callback.
    for (const auto &[name, value] : cases) {
        const Result<QByteArray> data = KeyedArchiver::archive(value);
        ASSERT_FALSE(data.ok()) << name;
        EXPECT_TRUE(data.error().startsWith(u"Cannot archive: "_s)) << name << data.error().toStdString();
        EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(value).isEmpty()) << name;
    }
    // The text given to fail() in the callback reaches the caller.
    EXPECT_TRUE(KeyedArchiver::archive(QVariant::fromValue(Heirloom{})).error().contains(u"needs a name"_s));
}

// ---- independent readers ---------------------------------------------------------------------

const QByteArray pythonDecoder = R"(
import json, plistlib, sys
archive = plistlib.loads(sys.stdin.buffer.read())
objects = archive["$objects"]
def decode(uid):
    assert isinstance(uid, plistlib.UID), uid
    value = objects[uid.data]
    if isinstance(value, dict):
        name = objects[value["$class"].data]["$classname"]
        if name == "NSDictionary":
            return {decode(k): decode(v) for k, v in zip(value["NS.keys"], value["NS.objects"])}
        if name == "NSArray":
            return [decode(v) for v in value["NS.objects"]]
        if name == "NSDate":
            return {"seconds since 2001": value["NS.time"]}
        if name == "NSColor":
            return {"space": value["NSColorSpace"], "rgb": value["NSRGB"].decode("ascii")}
        return {"class": name}
    if isinstance(value, bytes):
        return {"hex": value.hex()}
    return None if uid.data == 0 else value
print(json.dumps({"archiver": archive["$archiver"], "version": archive["$version"],
                  "null": objects[0], "root is a UID": isinstance(archive["$top"]["root"], plistlib.UID),
                  "root": decode(archive["$top"]["root"])}))
)";

// Shared by both outside readers. The values have results that are easy to work out by hand, such
// as a date one day after the start of 2001, which must be stored as 86400 seconds. The text a
// occurs twice around a null to cover sharing and $null together.
QVariantMap interopValue()
{
    return {{u"name"_s, u"Anna Ørsted"_s},
            {u"count"_s, 3},
            {u"ratio"_s, 0.5},
            {u"flag"_s, true},
            {u"data"_s, QByteArray("\x00\xff", 2)},
            {u"list"_s, QVariantList{u"a"_s, QVariant(), u"a"_s}},
            {u"when"_s, utcDate(u"2001-01-02T00:00:00Z"_s)},
            {u"colour"_s, QVariant::fromValue(QColor::fromRgbF(1, 0, 0, 1))}};
}

TEST_F(KeyedArchiverTest, PythonPlistlibReadsOurArchive)
{
    QString error;
    const auto output =
        PlistTestSupport::runTool(u"python3"_s, {u"-c"_s, QString::fromUtf8(pythonDecoder)},
                                  KeyedArchiver::archivedDataWithRootObject(interopValue()), &error);
    // A missing result counts as an absent tool and skips the test, whereas text in error fails it
    // just below.
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonDocument json = QJsonDocument::fromJson(*output);
    const QJsonDocument expected = QJsonDocument::fromJson(R"({
        "archiver": "NSKeyedArchiver", "version": 100000, "null": "$null", "root is a UID": true,
        "root": {"name": "Anna Ørsted", "count": 3, "ratio": 0.5, "flag": true, "data": {"hex": "00ff"},
                 "list": ["a", null, "a"], "when": {"seconds since 2001": 86400.0},
                 "colour": {"space": 1, "rgb": "1 0 0 1\u0000"}}})");
    // A mistake in the literal would give a null document, which would equal a null document made
    // from broken output.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(json, expected) << output->constData();
}

TEST_F(KeyedArchiverTest, PlistutilConvertsOurArchiveToXml)
{
    if (QStandardPaths::findExecutable(u"plistutil"_s).isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString binaryPath = dir.filePath(u"archive.bin"_s);
    const QString xmlPath = dir.filePath(u"archive.xml"_s);
    QFile binary(binaryPath);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(KeyedArchiver::archivedDataWithRootObject(interopValue()));
    // Closed before the tool starts, so that buffered bytes are on disk when it reads the file.
    binary.close();

    QString error;
    ASSERT_TRUE(
        PlistTestSupport::runTool(u"plistutil"_s, {u"-i"_s, binaryPath, u"-o"_s, xmlPath}, {}, &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QFile xmlFile(xmlPath);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    const QByteArray xml = xmlFile.readAll();
    // Looks for fragments and not for a whole text, which leaves the tool free to choose its own
    // layout. CF$UID is how a reference looks in an XML property list.
    for (const char *expected :
         {"<key>$archiver</key>", "<string>NSKeyedArchiver</string>", "<key>$top</key>", "<key>root</key>",
          "<key>CF$UID</key>", "<string>$null</string>", "<string>Anna Ørsted</string>",
          "<string>NSColor</string>"})
        EXPECT_TRUE(xml.contains(expected)) << expected;

    const QStringList classes{u"NSColor"_s};
    const Result<QVariant> fromXml = KeyedUnarchiver::unarchiveObjectWithData(xml, classes);
    ASSERT_TRUE(fromXml.ok()) << fromXml.error().toStdString();
    // The way back: references spelt as CF$UID dictionaries by another writer must resolve again.
    // QVariant equality compares numbers by value, so the int 3 matches the integer that was read.
    EXPECT_EQ(fromXml->toMap(), interopValue());
}

// ---- hostile archives ------------------------------------------------------------------------

QVariant uid(quint64 index)
{
    return QVariant::fromValue(PlistUid{index});
}

QVariantMap classRecord(const QString &name)
{
    return {{u"$classname"_s, name}, {u"$classes"_s, QVariantList{name, u"NSObject"_s}}};
}

// The outer dictionary of a well-formed archive around the given objects. The root is object 1 by
// default, since place 0 belongs to $null.
QVariantMap frame(const QVariantList &objects, const QVariant &root = uid(1))
{
    return {{u"$archiver"_s, u"NSKeyedArchiver"_s},
            {u"$version"_s, 100000},
            {u"$top"_s, QVariantMap{{u"root"_s, root}}},
            {u"$objects"_s, objects}};
}

// Returns a changed copy and leaves the base map alone, so many cases can start from the same one.
// An invalid value removes the key, which is how the cases for missing keys are made.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

QVariantMap arrayObject(const QVariantList &references, quint64 classIndex)
{
    return {{u"NS.objects"_s, references}, {u"$class"_s, uid(classIndex)}};
}

// Makes a chain of arrays in which each but the last holds the next. Depth 3 gives objects 1, 2
// and 3, the last one empty, with the class record in place 4, which is why the class index is
// depth + 1.
QVariantList nestedArrays(int depth)
{
    QVariantList objects{u"$null"_s};
    for (int i = 1; i <= depth; ++i)
        objects.append(
            arrayObject(i < depth ? QVariantList{uid(quint64(i + 1))} : QVariantList{}, depth + 1));
    objects.append(classRecord(u"NSArray"_s));
    return objects;
}

// $objects declares two billion entries but holds three.
QByteArray hugeCountArchive()
{
    // Needs the builder, as a map cannot state a false count. add() returns the number of the
    // stored object, and a container names its parts by these numbers, so parts are added before
    // what holds them.
    BinaryPlistBuilder b;
    const int archiverKey = b.add(BinaryPlistBuilder::ascii("$archiver"));
    const int archiver = b.add(BinaryPlistBuilder::ascii("NSKeyedArchiver"));
    const int versionKey = b.add(BinaryPlistBuilder::ascii("$version"));
    const int version = b.add(BinaryPlistBuilder::integer(100000));
    const int topKey = b.add(BinaryPlistBuilder::ascii("$top"));
    const int rootKey = b.add(BinaryPlistBuilder::ascii("root"));
    const int rootUid = b.add(BinaryPlistBuilder::uid(1));
    const int top = b.add(BinaryPlistBuilder::dictionary({rootKey}, {rootUid}));
    const int objectsKey = b.add(BinaryPlistBuilder::ascii("$objects"));
    const int null = b.add(BinaryPlistBuilder::ascii("$null"));
    const int text = b.add(BinaryPlistBuilder::ascii("x"));
    // Names three parts but declares two billion. The rest of the archive is well formed and root
    // points at the x, so what the reader has to notice is the count, before it trusts that number
    // for a loop or an allocation.
    const int objects = b.add(BinaryPlistBuilder::array({null, text, text}, 2000000000));
    const int archive = b.add(BinaryPlistBuilder::dictionary({archiverKey, versionKey, topKey, objectsKey},
                                                             {archiver, version, top, objects}));
    return b.build(archive);
}

struct HostileCase {
    const char *name;
    QByteArray data;
    // Class names passed to the reader. It is left empty where the case needs built-in containers
    // only or where the refusal of a class is the point.
    QStringList allowed;
    const char *expected; // part of the message
};

QByteArray binary(const QVariantMap &archive)
{
    return PropertyList::toData(archive, Format::Binary);
}

// Builds the damaged archives together with a part of the message that each must cause. The part
// matters: without it a case could fail for another reason than the one it is named after.
QList<HostileCase> hostileCases()
{
    const QVariantMap nsArray = classRecord(u"NSArray"_s);
    const QVariantMap nsDictionary = classRecord(u"NSDictionary"_s);
    // The undamaged base: a root array in place 1, its class in 2 and its one element in 3. The
    // cases that use it change one outer key through with().
    const QVariantMap good = frame({u"$null"_s, arrayObject({uid(3)}, 2), nsArray, u"x"_s});
    // Expects to stand in place 1 with its class record in place 2. The text is complete without a
    // closing zero byte, so cases that change one entry fail on that entry.
    const QVariantMap colour{
        {u"NSColorSpace"_s, 1}, {u"NSRGB"_s, QByteArray("1 0 0 1")}, {u"$class"_s, uid(2)}};
    // Meant for place 1, so its previousOwner refers to itself. The other fields are valid because
    // the decode callback reports the first error in its order, and that has to be the cycle.
    const QVariantMap heirloomWithOwner{{u"name"_s, uid(3)},        {u"year"_s, 1},
                                        {u"weight"_s, 1.0},         {u"restored"_s, true},
                                        {u"photo"_s, QByteArray()}, {u"previousOwner"_s, uid(1)},
                                        {u"$class"_s, uid(2)}};
    // Classes are allowed where the damage lies behind the class check. The colour with broken
    // NSRGB needs NSColor allowed to get as far as its components, while the intact colour with an
    // empty list stops at the class. EvilClass shows the reverse: a name on the list does not help
    // if no codec is known for it. Indexes such as 99, 50 and 77 lie far past lists of two or
    // three objects.
    return {
        {"root UID out of range", binary(frame({u"$null"_s, u"x"_s}, uid(99))), {}, "object 99"},
        {"element UID out of range",
         binary(frame({u"$null"_s, arrayObject({uid(50)}, 2), nsArray})),
         {},
         "object 50"},
        {"class UID out of range", binary(frame({u"$null"_s, arrayObject({}, 77)})), {}, "object 77"},
        {"array containing itself",
         binary(frame({u"$null"_s, arrayObject({uid(1)}, 2), nsArray})),
         {},
         "contains itself"},
        {"cycle through a dictionary",
         binary(frame({u"$null"_s,
                       QVariantMap{{u"NS.keys"_s, QVariantList{uid(3)}},
                                   {u"NS.objects"_s, QVariantList{uid(4)}},
                                   {u"$class"_s, uid(2)}},
                       nsDictionary, u"key"_s, arrayObject({uid(1)}, 5), nsArray})),
         {},
         "contains itself"},
        {"cycle through a registered class",
         binary(frame({u"$null"_s, heirloomWithOwner, classRecord(heirloomClass), u"name"_s})),
         {heirloomClass},
         "contains itself"},
        {"class not allowed",
         binary(frame({u"$null"_s, colour, classRecord(u"NSColor"_s)})),
         {},
         "not allowed"},
        {"class allowed but unknown",
         binary(frame({u"$null"_s, QVariantMap{{u"$class"_s, uid(2)}}, classRecord(u"EvilClass"_s)})),
         {u"EvilClass"_s},
         "unknown"},
        {"huge declared count", hugeCountArchive(), {}, "more entries"},
        {"keys and objects of different length",
         binary(frame({u"$null"_s,
                       QVariantMap{{u"NS.keys"_s, QVariantList{uid(3), uid(3)}},
                                   {u"NS.objects"_s, QVariantList{uid(3)}},
                                   {u"$class"_s, uid(2)}},
                       nsDictionary, u"k"_s})),
         {},
         "2 keys but 1 values"},
        {"$objects a dictionary",
         binary(with(good, u"$objects"_s, QVariantMap{{u"a"_s, 1}})),
         {},
         "\"$objects\""},
        {"$objects a string", binary(with(good, u"$objects"_s, u"$null"_s)), {}, "\"$objects\""},
        {"$objects not starting with $null",
         binary(with(good, u"$objects"_s, QVariantList{u"x"_s})),
         {},
         "$null"},
        {"missing $top", binary(with(good, u"$top"_s, {})), {}, "\"$top\""},
        {"$top an array", binary(with(good, u"$top"_s, QVariantList{uid(1)})), {}, "\"$top\""},
        {"missing root", binary(with(good, u"$top"_s, QVariantMap{{u"other"_s, uid(1)}})), {}, "no root"},
        {"root not a UID",
         binary(with(good, u"$top"_s, QVariantMap{{u"root"_s, 1}})),
         {},
         "not an object reference"},
        {"other archiver", binary(with(good, u"$archiver"_s, u"NSArchiver"_s)), {}, "$archiver"},
        {"missing version", binary(with(good, u"$version"_s, {})), {}, "$version"},
        {"not a dictionary at all",
         PropertyList::toData(QVariantList{1}, Format::Binary),
         {},
         "not a dictionary"},
        {"object without class",
         binary(frame({u"$null"_s, QVariantMap{{u"NS.objects"_s, QVariantList()}}})),
         {},
         "no class"},
        {"class record without name",
         binary(frame({u"$null"_s, arrayObject({}, 2), QVariantMap{{u"x"_s, 1}}})),
         {},
         "$classname"},
        {"class list not an array",
         binary(frame({u"$null"_s, arrayObject({}, 2), with(nsArray, u"$classes"_s, u"NSArray"_s)})),
         {},
         "$classes"},
        {"element not a UID",
         binary(frame({u"$null"_s, arrayObject({5}, 2), nsArray})),
         {},
         "object reference"},
        {"dictionary key not a string",
         binary(frame({u"$null"_s,
                       QVariantMap{{u"NS.keys"_s, QVariantList{uid(3)}},
                                   {u"NS.objects"_s, QVariantList{uid(3)}},
                                   {u"$class"_s, uid(2)}},
                       nsDictionary, 7})),
         {},
         "key is a number"},
        {"array object inline", binary(frame({u"$null"_s, QVariantList{uid(0)}})), {}, "cannot hold"},
        {"UID inline in $objects", binary(frame({u"$null"_s, uid(0)})), {}, "cannot hold"},
        {"date time a string",
         binary(frame({u"$null"_s, QVariantMap{{u"NS.time"_s, u"soon"_s}, {u"$class"_s, uid(2)}},
                       classRecord(u"NSDate"_s)})),
         {},
         "NS.time"},
        {"date far out of range",
         binary(frame({u"$null"_s, QVariantMap{{u"NS.time"_s, 1e300}, {u"$class"_s, uid(2)}},
                       classRecord(u"NSDate"_s)})),
         {},
         "range"},
        {"nested deeper than the limit",
         binary(frame(nestedArrays(KeyedUnarchiver::maximumDepth + 1))),
         {},
         "nested"},
        {"colour components not numbers",
         binary(frame({u"$null"_s, with(colour, u"NSRGB"_s, QByteArray("red green blue")),
                       classRecord(u"NSColor"_s)})),
         {u"NSColor"_s},
         "NSRGB"},
        {"colour in an unknown space",
         binary(frame({u"$null"_s, with(colour, u"NSColorSpace"_s, 7), classRecord(u"NSColor"_s)})),
         {u"NSColor"_s},
         "colour space 7"},
        {"colour space a string",
         binary(frame({u"$null"_s, with(colour, u"NSColorSpace"_s, u"1"_s), classRecord(u"NSColor"_s)})),
         {u"NSColor"_s},
         "NSColorSpace"},
        {"rectangle text damaged",
         binary(frame({u"$null"_s,
                       QVariantMap{{u"NS.rectval"_s, uid(3)}, {u"NS.special"_s, 12}, {u"$class"_s, uid(2)}},
                       classRecord(u"NSValue"_s), u"{{1, 2}}"_s})),
         {u"NSValue"_s},
         "NS.rectval"},
        {"not a plist", "garbage", {}, "Not a valid"},
    };
}

TEST_F(KeyedArchiverTest, HostileArchivesAreRejected)
{
    // Reading the base first shows that the failures below come from the damage and not from the
    // helpers that build the archives.
    const QVariantMap good = frame({u"$null"_s, arrayObject({uid(3)}, 2), classRecord(u"NSArray"_s), u"x"_s});
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(binary(good)).ok())
        << "the base of the cases is valid";
    // Together with the case of maximumDepth + 1 this pins the limit from both sides: that many
    // nested arrays are read, one more is refused.
    ASSERT_TRUE(
        KeyedUnarchiver::unarchiveObjectWithData(binary(frame(nestedArrays(KeyedUnarchiver::maximumDepth))))
            .ok())
        << "nesting up to the limit is read";

    for (const HostileCase &c : hostileCases()) {
        // Guards against a case whose data could not be built, as empty input would be refused for
        // that reason alone.
        ASSERT_FALSE(c.data.isEmpty()) << c.name;
        const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(c.data, c.allowed);
        ASSERT_FALSE(read.ok()) << c.name;
        // The prefix is the same wherever the damage was found, in the property list, the outer
        // dictionary or a single object.
        EXPECT_TRUE(read.error().startsWith(u"Not a valid archive: "_s))
            << c.name << ": " << read.error().toStdString();
        EXPECT_TRUE(read.error().contains(QString::fromUtf8(c.expected)))
            << c.name << ": " << read.error().toStdString();
    }
}

// Archives written before the archiver wrote its records straight into the binary format: the
// same values must give the same bytes, so documents saved unchanged stay unchanged.
TEST_F(KeyedArchiverTest, WritesArchivesByteForByteAsStoredInEarlierFiles)
{
    // One value for each encoding, with repeats to fix how sharing works: Anna appears as two
    // values, a list element and a name. The unsigned 1 shifted by 63 does not fit a signed 64-bit
    // integer. The hash has a single entry, because the order of a QVariantHash is not defined and
    // more entries could change the bytes from run to run.
    const QVariantMap values{
        {u"text"_s, u"Anna"_s},
        {u"again"_s, u"Anna"_s},
        {u"wide"_s, u"Ünal ⌘"_s},
        {u"count"_s, 42},
        {u"negative"_s, -7},
        {u"big"_s, QVariant::fromValue(quint64(1) << 63)},
        {u"wideInt"_s, qint64(1) << 40},
        {u"ratio"_s, 0.25},
        {u"yes"_s, true},
        {u"no"_s, false},
        {u"bytes"_s, QByteArray("\x00\x01\x02", 3)},
        {u"nothing"_s, QVariant()},
        {u"when"_s, QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC)},
        {u"colour"_s, QColor(255, 128, 0, 200)},
        {u"point"_s, QPointF(1.5, -2)},
        {u"size"_s, QSizeF(150, 50)},
        {u"rect"_s, QRectF(1, 2, 3, 4)},
        {u"list"_s, QVariantList{1, u"Anna"_s, QVariantList{}, QVariantMap{{u"k"_s, 2.5}}}},
        {u"names"_s, QStringList{u"a"_s, u"b"_s, u"Anna"_s}},
        {u"hash"_s, QVariantHash{{u"x"_s, 1}}},
        // A value equal to a key of the archive's own records shares its string with them.
        {u"NS.special"_s, u"$classname"_s},
    };
    // More than 255 objects: two-byte references.
    QVariantList strings;
    // The remainder gives 150 different texts, each used twice: entries 0 and 150 are both item 0.
    // References must therefore repeat across the list as well as take two bytes.
    for (int i = 0; i < 300; ++i)
        strings.append(u"item %1"_s.arg(i % 150));
    const struct {
        const char *file;
        QVariant value;
    } cases[] = {
        {"plist/keyed-archive-values.bplist", values},
        {"plist/keyed-archive-strings.bplist", strings},
    };
    for (const auto &c : cases) {
        QFile file(TestData::path(QString::fromUtf8(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        const Result<QByteArray> written = KeyedArchiver::archive(c.value);
        ASSERT_TRUE(written.ok()) << c.file << ": " << written.error().toStdString();
        // Compares the whole output, so the order of objects, the sharing and the integer widths
        // are all fixed by the stored files. Reading the archive back would not show such changes.
        EXPECT_EQ(*written, file.readAll()) << c.file;
    }
}

// Binary archives are read in place: keys are compared on their stored bytes, in both the ASCII
// and the UTF-16 form, and a key that only starts like another is a different key.
TEST_F(KeyedArchiverTest, TopLevelKeysAreFoundInEitherStringForm)
{
    // Two keys do not fit ASCII and so take the UTF-16 form. The key plain is the beginning of
    // plainer, and their different values show whether a lookup stopped too early.
    const QVariantMap top{{u"Größe"_s, 7},
                          {u"名前"_s, u"Anna"_s},
                          {u"plain"_s, 2.5},
                          {u"plainer"_s, true},
                          {u"ratio"_s, QVariantList{1, 2}}};
    // XML has no two string forms, but the answers must be the same for both formats.
    for (const Format format : {Format::Binary, Format::Xml}) {
        const Result<QByteArray> data = KeyedArchiver::archiveTopObjects(top, format);
        ASSERT_TRUE(data.ok()) << data.error().toStdString();
        const Result<QVariantMap> read = KeyedUnarchiver::unarchiveTopObjectsWithData(*data);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->value(u"Größe"_s), qint64(7));
        EXPECT_EQ(read->value(u"名前"_s), u"Anna"_s);
        EXPECT_EQ(read->value(u"plain"_s), 2.5);
        EXPECT_EQ(read->value(u"plainer"_s), true);
        EXPECT_EQ(read->value(u"ratio"_s), (QVariantList{qint64(1), qint64(2)}));
        EXPECT_EQ(read->keys(), top.keys());

        KeyedUnarchiver unarchiver;
        ASSERT_TRUE(unarchiver.open(*data).ok());
        // Cut-off keys must not match in either form: plai is the start of an ASCII key, and the
        // single character below is the start of a UTF-16 one.
        EXPECT_FALSE(unarchiver.containsValue(u"plai"_s));
        EXPECT_FALSE(unarchiver.containsValue(u"Grösse"_s));
        EXPECT_FALSE(unarchiver.containsValue(u"名"_s));
        // The text is stored as an object, so $top holds a reference under this key. The message
        // tells what was found, which keeps a wrong kind apart from an absent key.
        const Result<qint64> wrongKind = unarchiver.decodeInt(u"名前"_s);
        ASSERT_FALSE(wrongKind.ok());
        EXPECT_TRUE(wrongKind.error().contains(u"holds a UID"_s)) << wrongKind.error().toStdString();
        EXPECT_TRUE(unarchiver.decodeInt(u"missing"_s).error().contains(u"holds nothing"_s));
    }
}

// Data that decode callbacks will read, found ahead for work beforehand: in objects of allowed
// registered classes only, once per place and class, named by the place that placeOfData()
// answers inside the callbacks.
TEST_F(KeyedArchiverTest, DataOfAllowedClassesIsFoundAheadByItsPlace)
{
    // Two classes with the same callback, so that the test can tell data shared between classes
    // from data shared within one.
    for (const QString &name : {u"ARPortrait"_s, u"ARMiniature"_s}) {
        ArchivedClass archived;
        archived.className = name;
        archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
            // Returns the place instead of a real value, so the decoded root lists what
            // placeOfData() answered for each record. The -1 stands for no data under the key.
            const std::optional<quint64> place = coder.placeOfData(u"photo"_s);
            return QVariant(place ? qint64(*place) : qint64(-1));
        };
        KeyedArchiveRegistry::shared().registerClass(std::move(archived));
    }
    using B = BinaryPlistBuilder;
    B b;
    // Builds a data object of a binary property list by hand: a marker byte with 4 in its upper
    // half and the length in its lower half, then the bytes. The word ring gives 0x44 and four
    // bytes. Lengths from 15 on need another form, so the texts must stay short.
    const auto data = [](const char *bytes) {
        QByteArray object(1, char(0x40 | int(qstrlen(bytes))));
        return object.append(bytes);
    };
    const int classKey = b.add(B::ascii("$class"));
    const int photoKey = b.add(B::ascii("photo"));
    const int nameKey = b.add(B::ascii("$classname"));
    const int objectsKey = b.add(B::ascii("NS.objects"));
    const int ring = b.add(data("ring"));
    const int seal = b.add(data("seal"));
    // Has the same letters as the data above but is a string, so a match on the bytes alone would
    // wrongly find it.
    const int text = b.add(B::ascii("ring"));
    // Takes two kinds of number: classUid is an index into $objects, while photo is the number
    // that add() gave the stored object. Passing ring twice makes two records refer to the same
    // stored data.
    const auto record = [&](quint8 classUid, int photo) {
        return b.add(B::dictionary({classKey, photoKey}, {b.add(B::uid(classUid)), photo}));
    };
    // $objects: 0 $null, 1 the root array, 2-6 records, 7-11 class records.
    const QList<int> objects{
        b.add(B::ascii("$null")),
        b.add(B::dictionary({classKey, objectsKey},
                            {b.add(B::uid(7)), b.add(B::array({b.add(B::uid(2)), b.add(B::uid(3)),
                                                               b.add(B::uid(4)), b.add(B::uid(6))}))})),
        record(8, ring),
        record(9, ring),  // another allowed class sharing the data
        record(8, ring),  // the same class and data again
        record(10, seal), // a class not allowed
        record(8, text),  // not data
        b.add(B::dictionary({nameKey}, {b.add(B::ascii("NSArray"))})),
        b.add(B::dictionary({nameKey}, {b.add(B::ascii("ARPortrait"))})),
        b.add(B::dictionary({nameKey}, {b.add(B::ascii("ARMiniature"))})),
        b.add(B::dictionary({nameKey}, {b.add(B::ascii("ARSecret"))})),
        b.add(B::dictionary({classKey, objectsKey}, {b.add(B::uid(11)), b.add(B::array({}))})),
        b.add(B::dictionary({nameKey}, {b.add(B::ascii("NSDictionary"))})),
    };
    // The root array lists records 2, 3, 4 and 6. Record 5 is left out because its class is not
    // allowed and would make the decoding at the end fail.
    const int top = b.add(B::dictionary({b.add(B::ascii("root"))}, {b.add(B::uid(1))}));
    const int archive = b.add(B::dictionary(
        {b.add(B::ascii("$archiver")), b.add(B::ascii("$version")), b.add(B::ascii("$top")),
         b.add(B::ascii("$objects"))},
        {b.add(B::ascii("NSKeyedArchiver")), b.add(B::integer(100000)), top, b.add(B::array(objects))}));

    // ARSecret is not in the list, so the data in record 5 must stay out of the search, although
    // it is well formed and has the right key.
    KeyedUnarchiver unarchiver({u"ARPortrait"_s, u"ARMiniature"_s, u"NSDictionary"_s});
    const Result<void> opened = unarchiver.open(b.build(archive));
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    const std::vector<KeyedUnarchiver::DataValue> found = unarchiver.dataInObjectsOfAllowedClasses(u"photo");
    // Three records of allowed classes refer to ring. Two of them are portraits and count once,
    // which leaves one entry for each class. The seal belongs to ARSecret, and record 6 holds a
    // string.
    ASSERT_EQ(found.size(), 2u);
    // A place is the number of the stored object in the binary property list, as returned by
    // add(), and not an index into $objects.
    EXPECT_EQ(found[0].place, quint64(ring));
    // The miniature comes first although a portrait stands before it in $objects, so the result
    // does not follow the order of the records.
    EXPECT_EQ(found[0].className, u"ARMiniature"_s);
    EXPECT_EQ(found[1].place, quint64(ring));
    EXPECT_EQ(found[1].className, u"ARPortrait"_s);
    for (const KeyedUnarchiver::DataValue &value : found)
        EXPECT_EQ(value.bytes, QByteArrayView("ring"));

    const Result<QVariant> places = unarchiver.decodeObject(u"root"_s);
    ASSERT_TRUE(places.ok()) << places.error().toStdString();
    // The callbacks must answer with the same places that the search reported, or work done ahead
    // could not be matched to them. Records 2, 3 and 4 give ring, and record 6, whose photo is a
    // string, gives -1.
    EXPECT_EQ(places->toList(), (QVariantList{qint64(ring), qint64(ring), qint64(ring), qint64(-1)}));
}

} // namespace
