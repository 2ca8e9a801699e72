/*
 * Checks that a chart written by Drawplane comes back equal through readObjectsFromData, and that
 * damaged bytes are refused with a telling error while the layer keeps what it had. Good bytes
 * come from a filled Drawplane; EditableArchive parses them into a plist, a test edits objects
 * found by class name or root position, and data() turns the result back into bytes to read. The
 * small chart fixes the order text box, framed box, line, which tests rely on as objects 0, 1 and
 * 2. The large chart puts more boxes behind these three, so the same edits reach the same
 * drawables when several threads decode.
 */
#include "drawing/PngWriter.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"
#include "drawing/objects/PreparedProperties.h"
#include "drawing/objects/PropertyChecks.h"
#include "drawing/objects/RichTextDocument.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListWriter.h"
#include "tests/drawing/ArchivableTestClasses.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/TestData.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A keyed archive links its objects by UIDs, each an index into "$objects". Edits must store this
// type and not a plain integer, which would read as a number instead of a reference.
QVariant uid(quint64 index)
{
    return QVariant::fromValue(PlistUid{index});
}

// A variant holding something other than a UID gives a default-constructed PlistUid and no error,
// so code that may meet such values has to look for the key first, as indexOfClass does.
quint64 uidValue(const QVariant &value)
{
    return value.value<PlistUid>().value;
}

// The archive as an editable plist.
struct EditableArchive {
    QVariantMap plist;

    // The parse result is dereferenced without a check, so the bytes must already be a well-formed
    // property list. Bytes that are none have to go straight to the reader.
    explicit EditableArchive(const QByteArray &data) : plist(PropertyList::fromData(data)->toMap()) {}

    QVariantList objects() const { return plist.value(u"$objects"_s).toList(); }
    // objects() hands out a copy, so changing its result alone has no effect on the plist. An edit
    // takes the list, changes it and puts the whole list back here.
    void setObjects(const QVariantList &objects) { plist.insert(u"$objects"_s, objects); }

    // Index in "$objects" of the nth object whose class is className.
    qsizetype indexOfClass(const QString &className, int nth = 0) const
    {
        const QVariantList list = objects();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap object = list[i].toMap();
            // Strings, numbers and the class records themselves sit in the same array but have no
            // "$class" key, so they are passed over.
            if (!object.contains(u"$class"_s))
                continue;
            // The class name is one step away: "$class" refers to a class record elsewhere in the
            // array, and that record holds "$classname". The name is compared exactly, so a
            // GraphicsFramedTextBox does not count as a GraphicsFramedBox.
            const QVariantMap record = list.value(qsizetype(uidValue(object.value(u"$class"_s)))).toMap();
            // nth goes down only when the name matches, because && stops before it otherwise. With
            // nth = 2, the first two matches see 2 and 1 and are passed, and the third sees 0 and
            // is returned.
            if (record.value(u"$classname"_s).toString() == className && nth-- == 0)
                return i;
        }
        return -1;
    }
    // Finds the class record instead of an object of the class. Editing the record changes the
    // class of all objects that refer to it, which is how the unknown class cases rename a class
    // without touching its instances.
    qsizetype indexOfClassRecord(const QString &className) const
    {
        const QVariantList list = objects();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].toMap().value(u"$classname"_s).toString() == className)
                return i;
        }
        return -1;
    }
    // Copies the object out, changes it and stores it back, since the nested maps and lists are
    // values. The index must be a real position in the array: the -1 of a failed search is not
    // caught here. Keys can be added or replaced this way but not removed.
    void setKey(qsizetype index, const QString &key, const QVariant &value)
    {
        QVariantList list = objects();
        QVariantMap object = list[index].toMap();
        object.insert(key, value);
        list[index] = object;
        setObjects(list);
    }
    // An index out of range, -1 included, gives an empty map, so a lookup chained onto it yields
    // an invalid value and not a crash.
    QVariantMap object(qsizetype index) const { return objects().value(index).toMap(); }
    // The root array of drawables.
    qsizetype rootIndex() const
    {
        return qsizetype(uidValue(plist.value(u"$top"_s).toMap().value(u"objects"_s)));
    }
    QVariantList rootReferences() const { return object(rootIndex()).value(u"NS.objects"_s).toList(); }
    // Changes only which objects count as drawables of the chart, and in what order. An object
    // dropped from the list stays in "$objects", where references from other objects still reach
    // it.
    void setRootReferences(const QVariantList &references)
    {
        setKey(rootIndex(), u"NS.objects"_s, references);
    }
    // Adding at the end leaves the existing UIDs valid, since no object moves. The returned index
    // is that of the new object: appended to 10 objects, it is 10.
    qsizetype append(const QVariant &value)
    {
        QVariantList list = objects();
        list.append(value);
        setObjects(list);
        return list.size() - 1;
    }
    // Binary, as the layer writes it.
    QByteArray data() const { return PropertyList::toData(plist, PropertyList::Format::Binary); }
};

QByteArray pngOf(const QImage &image)
{
    return PngWriter::pngData(image);
}

// A drawable stores its properties as an archive of their own, held as data under "propertiesData"
// in the outer archive. This builds such an inner archive from any map the archiver can encode,
// including values that a drawable must refuse.
QByteArray propertiesArchive(const QVariantMap &properties)
{
    return *KeyedArchiver::archive(properties);
}

// The bytes with the "X" of marker, where the bytes hold it, replaced by U+0000: no property list
// writer stores a NUL, so the tests place it into written bytes.
QByteArray withNul(QByteArray bytes, const QByteArray &marker)
{
    // Only one byte changes and none is added, so the lengths and offsets inside the binary
    // property list stay true. For "rotaXtion" the X is 4 bytes into the marker, so the byte at at
    // + 4 becomes NUL.
    const qsizetype at = bytes.indexOf(marker);
    EXPECT_GE(at, 0) << "the text is stored as ASCII: " << marker.constData();
    if (at >= 0)
        bytes[at + marker.indexOf('X')] = '\0';
    return bytes;
}

// A text box, a framed box and a connection line between them.
void fillSmallChart(Drawplane &layer)
{
    auto person = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
    person->setPropertyValue(u"attributedString"_s, AttributedString::value(u"<b>Anna</b>"_s));
    layer.addGraphicsObject(person);
    auto bubble = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    bubble->moveObjectTo({300, 0});
    layer.addGraphicsObject(bubble);
    auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
    line->setOriginObject(person);
    line->setDestionationObject(bubble);
    layer.addGraphicsObject(line);
}

// The small chart first, so that its objects keep their places in the archive, then enough
// boxes that a reader decodes the property archives on several threads.
constexpr int largeChartPadding = 1200;

void fillLargeChart(Drawplane &layer)
{
    fillSmallChart(layer);
    for (int i = 0; i < largeChartPadding; ++i) {
        auto box = GraphicsBaseObject::create<GraphicsBox>(&layer);
        // Lays the boxes out in rows of 40, 30 apart, starting at y = 300. The integer division
        // gives the row: box 1199 is in column 39 of row 29, at (1170, 1170).
        box->moveObjectTo({(i % 40) * 30.0, 300.0 + (i / 40) * 30.0});
        layer.addGraphicsObject(box);
    }
}

// Whether reading the archive prepares its property archives on several threads, as the large
// chart's cases mean to test; false on a machine of one core.
bool readsOnSeveralThreads(const QByteArray &data)
{
    // The registry must be filled before classNames() is asked, because that list is what the
    // unarchiver gets as the classes it may read.
    DrawableRegistry::registerLibraryClasses();
    KeyedUnarchiver coder(DrawableRegistry::classNames());
    // An empty result of decodeAll is taken to mean that nothing was decoded ahead. An archive
    // that does not open gives false as well, and the short circuit keeps decodeAll from running
    // on it.
    return coder.open(data).ok() && !PreparedProperties::decodeAll(coder).isEmpty();
}

// The plist written with equal data values stored as one object, as other writers may.
QByteArray withSharedData(const QVariant &plist)
{
    BinaryPropertyListWriter writer(1u << 20);
    QHash<QByteArray, quint64> written;
    // Writes the children before their container, because a container is written from the object
    // numbers of its children. It is a std::function so that the lambda can call itself by name.
    const std::function<quint64(const QVariant &)> write = [&](const QVariant &value) -> quint64 {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            std::vector<quint64> children;
            // A dictionary's children are all its keys followed by all its values. Both loops walk
            // the same sorted map, so the nth key pairs with the nth value: {a: 1, b: 2} becomes
            // the numbers of a, b, 1, 2, and the size passed on is 4.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                children.push_back(writer.string(it.key(), true));
            for (const QVariant &item : map)
                children.push_back(write(item));
            return writer.dictionary(children.data(), children.size());
        }
        case QMetaType::QVariantList: {
            std::vector<quint64> children;
            for (const QVariant &item : value.toList())
                children.push_back(write(item));
            return writer.array(children.data(), children.size());
        }
        case QMetaType::QString:
            return writer.string(value.toString());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // Data is looked up by content, so the second of two equal byte arrays gets the object
            // number of the first and is not written again. Strings and numbers do not pass
            // through this table.
            if (!written.contains(bytes))
                written.insert(bytes, writer.data(bytes));
            return written.value(bytes);
        }
        case QMetaType::Bool:
            return writer.boolean(value.toBool());
        case QMetaType::Double:
            return writer.real(value.toDouble());
        default:
            break;
        }
        // PlistUid is a type registered at run time, so its id is no constant that a case label
        // could name. It has to be tested before the fallback below, which would write it as a
        // plain number.
        if (value.metaType() == QMetaType::fromType<PlistUid>())
            return writer.uid(uidValue(value));
        // Whatever is left is written as an integer. The plist may therefore hold only the kinds
        // handled above and whole numbers; a date, for instance, would be stored wrongly without
        // an error.
        return writer.signedInteger(value.toLongLong());
    };
    const quint64 top = write(plist);
    return *writer.finish(top);
}

// Compares a whole gallery before and after one save, drawable by drawable, then moves the line
// ends in the copy to show that the connections are live, and saves once more from that moved
// state.
TEST(ChartArchive, RoundTripKeepsPropertiesClassesAndConnections)
{
    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    layer.objects().front()->setPropertyValue(u"chartPersonID"_s, 4711); // a key no class defines
    const QByteArray data = layer.data();
    ASSERT_FALSE(data.isEmpty());

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(data);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    ASSERT_EQ(read.objects().size(), layer.objects().size());
    for (size_t i = 0; i < layer.objects().size(); ++i) {
        // typeid gives the class of the actual drawable only when applied to a reference to a
        // polymorphic object, so both sides are bound to references instead of being compared as
        // pointers.
        const GraphicsBaseObject &original = *layer.objects()[i];
        const GraphicsBaseObject &copy = *read.objects()[i];
        EXPECT_EQ(typeid(original), typeid(copy)) << i;
        EXPECT_EQ(copy.hostDrawplane(), &read);
        const PropertyDictionary originalProperties = original.properties();
        const PropertyDictionary copyProperties = copy.properties();
        // This loop finds lost or changed keys, but a key that exists only in the copy would
        // escape it. The comparison of the sizes afterwards rules that out.
        for (auto it = originalProperties.cbegin(); it != originalProperties.cend(); ++it)
            EXPECT_EQ(copyProperties.value(it.key()), it.value()) << i << " " << it.key().toStdString();
        EXPECT_EQ(copyProperties.size(), originalProperties.size()) << i;
        EXPECT_EQ(copy.userInterfaceProperties(), original.userInterfaceProperties()) << i;
    }

    // The ends of every connection line are the boxes of the same drawing, not copies.
    int lines = 0;
    for (const GraphicsObjectPtr &object : read.objects()) {
        const auto line = std::dynamic_pointer_cast<GraphicsConnectionLine>(object);
        if (!line)
            continue;
        ++lines;
        // containsObject is given the raw pointer, so this is a question of identity: an end
        // decoded into a second, equal box would not be found in the drawing.
        EXPECT_TRUE(read.containsObject(line->originObject().get()));
        EXPECT_TRUE(read.containsObject(line->destinationObject().get()));
        // And they follow them after reading.
        line->destinationObject()->moveObjectTo(line->destinationObject()->origin() + QPointF(0, 400));
        // A line's destination is relative to its origin, so their sum is the end point in the
        // drawing. It must lie where the moved box places a connection seen from the centre of the
        // other box.
        EXPECT_EQ(line->origin() + line->destination(),
                  line->destinationObject()->connectionPointFromPoint(line->originObject()->centerPoint()));
    }
    // The gallery has three connection lines. Without this count the checks in the loop would pass
    // unnoticed if no line had been read as one.
    EXPECT_EQ(lines, 3);

    // A key no class defines survives the next save too.
    Drawplane again;
    ASSERT_TRUE(again.readObjectsFromData(read.data()).ok());
    EXPECT_EQ(again.objects().front()->properties().value(u"chartPersonID"_s).toInt(), 4711);
}

// The gallery as charts were saved before they became binary property lists: an XML property
// list around the drawables' binary property archives (the file was written from
// DrawingTestSupport::fillGallery; write it anew when the gallery changes).
// The gallery read from the stored XML chart and written with every drawable changed, as the
// writer before the direct binary records wrote it: the bytes must stay the same, and read back
// the chart saves to them again.
TEST(ChartArchive, AChangedChartIsWrittenByteForByteAsBefore)
{
    QFile xmlFile(TestData::path(u"drawing/gallery-chart-xml.archive"_s));
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QFile binaryFile(TestData::path(u"drawing/gallery-chart-binary.archive"_s));
    ASSERT_TRUE(binaryFile.open(QIODevice::ReadOnly));
    const QByteArray expected = binaryFile.readAll();

    Drawplane layer;
    ASSERT_TRUE(layer.readObjectsFromData(xmlFile.readAll()).ok());
    for (const GraphicsObjectPtr &object : layer.objects()) {
        // An edit that ends where it began still drops the property archive that was read.
        const QVariant hidden = object->propertyValue(u"hidden"_s);
        // Setting the opposite first makes it a real change whatever value the drawable had, and
        // the second call restores it, so the drawing itself is the same as the one read.
        object->setPropertyValue(u"hidden"_s, !hidden.toBool());
        object->setPropertyValue(u"hidden"_s, hidden);
    }
    EXPECT_EQ(layer.data(), expected);

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(expected);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // Nothing is edited after this read, so the layer has to give back the very bytes it was read
    // from.
    EXPECT_EQ(read.data(), expected);
}

// A large changed chart encodes its drawables' property archives on several threads: the bytes
// must be those of encoding them one after another.
TEST(ChartArchive, ALargeChangedChartIsWrittenAsWhenEncodedOneByOne)
{
    Drawplane layer;
    int copy = 0;
    // Whole galleries are added until there are at least 3000 drawables, so the count may end
    // above that. Each round numbers its last drawable, which leaves copy equal to the number on
    // the very last one, checked again after reading.
    while (layer.objects().size() < 3000) {
        DrawingTestSupport::fillGallery(layer);
        layer.objects().back()->setPropertyValue(u"chartPersonID"_s, ++copy);
    }
    // The assertion makes sure the toggling did what the comparison depends on. If an archive were
    // still held, the save would reuse it and nothing would be encoded. A failed assertion leaves
    // only this lambda, not the test.
    const auto dropArchives = [&layer] {
        for (const GraphicsObjectPtr &object : layer.objects()) {
            const QVariant hidden = object->propertyValue(u"hidden"_s);
            object->setPropertyValue(u"hidden"_s, !hidden.toBool());
            object->setPropertyValue(u"hidden"_s, hidden);
            ASSERT_FALSE(object->hasArchivedProperties());
        }
    };
    dropArchives();
    const QByteArray together = layer.data();
    ASSERT_FALSE(together.isEmpty());
    // Archives are dropped a second time so that the loop below really encodes, whatever the first
    // save may have left in the drawables.
    dropArchives();
    for (const GraphicsObjectPtr &object : layer.objects())
        object->prepareArchivedProperties();
    // Each archive was prepared here in turn on the test's own thread, so this save has them
    // ready. Equal bytes show that neither the content nor the order depends on how the encoding
    // was spread over threads.
    EXPECT_EQ(layer.data(), together);

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(together);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    ASSERT_EQ(read.objects().size(), layer.objects().size());
    EXPECT_EQ(read.objects().back()->propertyValue(u"chartPersonID"_s).toInt(), copy);
    EXPECT_EQ(read.data(), together);
}

TEST(ChartArchive, ChartsSavedAsXmlReadAndSaveAsBinary)
{
    QFile file(TestData::path(u"drawing/gallery-chart-xml.archive"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    ASSERT_TRUE(saved.startsWith("<?xml"));

    Drawplane expected;
    DrawingTestSupport::fillGallery(expected);
    Drawplane read;
    const Result<void> result = read.readObjectsFromData(saved);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // The stored file is compared with a freshly filled gallery, first by count, then by classes,
    // then by pixels. Changing fillGallery without writing the file anew therefore fails here.
    ASSERT_EQ(read.objects().size(), expected.objects().size());
    for (size_t i = 0; i < read.objects().size(); ++i)
        EXPECT_EQ(read.objects()[i]->archiveClasses(), expected.objects()[i]->archiveClasses()) << i;
    const QImage expectedImage = expected.pngImage();
    const QImage readImage = read.pngImage();
    ASSERT_EQ(readImage.size(), expectedImage.size());
    EXPECT_EQ(DrawingTestSupport::differingPixels(readImage, expectedImage), 0);

    const QByteArray resaved = read.data();
    // "bplist00" is the header of a binary property list, so this shows that the format changed on
    // saving although the content did not.
    EXPECT_TRUE(resaved.startsWith("bplist00"));
    // Unchanged drawables keep the property archives they were read from (those of the file were
    // written by libplist, so rewritten ones would differ byte for byte).
    const EditableArchive before(saved);
    const EditableArchive after(resaved);
    const QVariantList beforeObjects = before.rootReferences();
    const QVariantList afterObjects = after.rootReferences();
    ASSERT_EQ(afterObjects.size(), beforeObjects.size());
    int kept = 0;
    // Connection lines too: reconnected to their ends, they find their stored end points.
    for (qsizetype i = 0; i < beforeObjects.size(); ++i) {
        const QByteArray was =
            before.object(qsizetype(uidValue(beforeObjects[i]))).value(u"propertiesData"_s).toByteArray();
        const QByteArray is =
            after.object(qsizetype(uidValue(afterObjects[i]))).value(u"propertiesData"_s).toByteArray();
        EXPECT_EQ(is, was) << "drawable " << i;
        ++kept;
    }
    // Makes sure the loop compared something: a chart read without drawables would otherwise pass.
    EXPECT_GT(kept, 0);
    Drawplane again;
    ASSERT_TRUE(again.readObjectsFromData(resaved).ok());
    const QImage againImage = again.pngImage();
    ASSERT_EQ(againImage.size(), expectedImage.size());
    EXPECT_EQ(DrawingTestSupport::differingPixels(againImage, expectedImage), 0);
}

TEST(ChartArchive, MissingKeysTakeTheirDefaults)
{
    Drawplane layer;
    fillSmallChart(layer);
    EditableArchive archive(layer.data());
    const qsizetype box = archive.indexOfClass(u"GraphicsFramedBox"_s);
    ASSERT_GE(box, 0);
    // The archive is replaced by one with two keys, so the other properties of the box have to
    // come from its class. The width is given as the integer 4 on purpose, to see it become the
    // double that the default is.
    archive.setKey(box, u"propertiesData"_s,
                   propertiesArchive({{u"origin"_s, QPointF(7, 8)}, {u"borderWidth"_s, 4}}));
    const qsizetype text = archive.indexOfClass(u"GraphicsFramedTextBox"_s);
    // Removing a key needs the whole object to be replaced, because setKey can only insert. The
    // rest of the text box stays, including the text it stores outside its property archive.
    QVariantMap textObject = archive.object(text);
    textObject.remove(u"propertiesData"_s);
    QVariantList list = archive.objects();
    list[text] = textObject;
    archive.setObjects(list);

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(archive.data());
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    const GraphicsBaseObject &framed = *read.objects()[1];
    EXPECT_EQ(framed.origin(), QPointF(7, 8));
    EXPECT_EQ(framed.properties().value(u"borderWidth"_s).typeId(), QMetaType::Double)
        << "stored as the default's kind";
    EXPECT_EQ(framed.numberProperty(u"borderWidth"_s), 4);
    EXPECT_EQ(framed.sizeProperty(u"size"_s), QSizeF(100, 100));
    EXPECT_EQ(framed.colorProperty(u"fillColor"_s), QColor::fromRgbF(0, 0.4f, 0.8f, 0.5f));
    // The text box without a property archive has its defaults, and the text of its own key.
    EXPECT_EQ(read.objects()[0]->richTextProperty(u"attributedString"_s), u"<b>Anna</b>"_s);
    EXPECT_EQ(read.objects()[0]->origin(), QPointF(0, 0));
    // It measures as a new text box does: the typed copies of its defaults are taken too.
    const auto *textBox = dynamic_cast<const GraphicsFramedTextBox *>(read.objects()[0].get());
    ASSERT_NE(textBox, nullptr);
    // Made without a layer and never changed, this box shows what the defaults alone lead to. Size
    // and cached bounds are computed from typed copies of the properties, so they would differ if
    // reading had filled only the dictionary.
    const auto fresh = GraphicsBaseObject::create<GraphicsFramedTextBox>();
    EXPECT_EQ(textBox->size(), fresh->size());
    EXPECT_EQ(textBox->cachedBounds(), fresh->cachedBounds());
}

// One way to spoil a good archive. The name appears in failure messages, damage edits the parsed
// plist in place, and expected is a fragment that the reader's error must contain, not the whole
// message.
struct DamagedArchive {
    const char *name;
    std::function<void(EditableArchive &)> damage;
    const char *expected;
};

// The same cases run against the small and the large chart, so each finds its target by class name
// or by its place among the root references, which are the same in both.
std::vector<DamagedArchive> damagedArchives()
{
    // Builds a damage that swaps the framed box's property archive for one made from map. The
    // inner lambda holds the map by value because it is called long after the argument is gone.
    const auto properties = [](const QVariantMap &map) {
        return [map](EditableArchive &a) {
            a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s, propertiesArchive(map));
        };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"unknown class",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClassRecord(u"GraphicsFramedBox"_s), u"$classname"_s, u"GraphicsBombBox"_s);
         },
         "not allowed"},
        {"a standard class where a drawable belongs",
         [](EditableArchive &a) {
             QVariantList refs = a.rootReferences();
             // Takes the place of the framed box, root reference 1. The reference itself is sound
             // and leads to an ordinary string, so it is the kind of object that has to be
             // refused.
             refs[1] = uid(quint64(a.append(u"just text"_s)));
             a.setRootReferences(refs);
         },
         "not a drawable"},
        {"a string where a size belongs", properties({{u"size"_s, u"large"_s}}),
         "where a point or a size belongs"},
        {"a colour where a number belongs", properties({{u"borderWidth"_s, QColor(Qt::red)}}),
         "where a number belongs"},
        {"a kind no drawable holds", properties({{u"origin"_s, QRectF(0, 0, 1, 1)}}), "no drawable holds"},
        {"data that is not a PNG picture", properties({{u"picture"_s, QByteArray("GIF89a\x01\x00\x01\x00")}}),
         "not a PNG picture"},
        {"a picture where a number belongs",
         properties({{u"borderWidth"_s, pngOf(QImage(2, 2, QImage::Format_RGB32))}}),
         "where a number belongs"},
        {"a kind no drawable holds, under a key no class knows",
         properties({{u"extra"_s, QVariantList{1, 2}}}), "no drawable holds"},
        {"NaN size", properties({{u"size"_s, QSizeF(nan, 10)}}), "cannot be read"},
        {"NaN width", properties({{u"borderWidth"_s, nan}}), "finite"},
        {"infinite rotation", properties({{u"rotation"_s, std::numeric_limits<double>::infinity()}}),
         "finite"},
        {"property data that is not data",
         [](EditableArchive &a) {
             // The order in which the two arguments are evaluated does not matter: append adds at
             // the end, so the index of the box is the same before and after it.
             a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s,
                      uid(quint64(a.append(u"x"_s))));
         },
         "not data"},
        {"property data that is no archive",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s, QByteArray("garbage"));
         },
         "cannot be read"},
        {"property data that is no dictionary",
         [](EditableArchive &a) {
             // The inner archive is well formed and opens without trouble; only its root is an
             // array where the properties should be. This sets the case apart from the bytes that
             // cannot be read at all.
             a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s,
                      *KeyedArchiver::archive(QVariantList{1, 2}));
         },
         "not a dictionary"},
        {"a property name holding NUL",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s,
                      withNul(propertiesArchive({{u"rotaXtion"_s, 30.0}}), "rotaXtion"));
         },
         "NUL"},
        {"huge property count",
         [](EditableArchive &a) {
             QVariantMap many;
             // 1001 keys are one more than the limit named in the expected message. The values are
             // plain numbers, so the count is the only thing wrong.
             for (int i = 0; i < 1001; ++i)
                 many.insert(u"key%1"_s.arg(i), i);
             a.setKey(a.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s, propertiesArchive(many));
         },
         "more than 1000"},
        {"a line end outside the drawing",
         [](EditableArchive &a) {
             QVariantList refs = a.rootReferences();
             // The first root reference is the text box where the line starts. It stays in the
             // archive, so the line's reference still leads to a proper drawable, but that
             // drawable is no longer part of the drawing.
             refs.removeFirst();
             a.setRootReferences(refs);
         },
         "outside the drawing"},
        {"a line end outside the archive",
         [](EditableArchive &a) {
             // An index beyond the end of the array in both the small and the large chart. The
             // error names how many objects the archive holds, a number that differs between the
             // two.
             a.setKey(a.indexOfClass(u"GraphicsConnectionLine"_s), u"originObject"_s, uid(99999));
         },
         "holds only"},
        {"a line end that is no object",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClass(u"GraphicsConnectionLine"_s), u"originObject"_s,
                      uid(quint64(a.append(u"Anna"_s))));
         },
         "not an archived object"},
        {"a UID cycle",
         [](EditableArchive &a) {
             const qsizetype line = a.indexOfClass(u"GraphicsConnectionLine"_s);
             // The line names itself as its end, so it is asked for again while it is still being
             // decoded. Without a check for this the reading would never finish.
             a.setKey(line, u"destinationObject"_s, uid(quint64(line)));
         },
         "contains itself"},
        {"huge object count",
         [](EditableArchive &a) {
             const QVariant box = a.rootReferences().value(1);
             // One reference too many, all of them to the same box. The list is full of duplicates
             // too, yet the error expected is the one about the count, so the count has to be
             // checked before the drawables are read.
             a.setRootReferences(QVariantList(Drawplane::maximumObjectCount + 1, box));
         },
         "more than 100000"},
        {"a drawable twice",
         [](EditableArchive &a) {
             QVariantList refs = a.rootReferences();
             refs.append(refs.first());
             a.setRootReferences(refs);
         },
         "twice"},
        {"text data that is not data",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClass(u"GraphicsFramedTextBox"_s), u"attributedStringData"_s,
                      uid(quint64(a.append(u"x"_s))));
         },
         "not data"},
        {"no objects",
         [](EditableArchive &a) {
             // "$top" is still a dictionary with a valid reference, but under another name, so the
             // lookup of "objects" is what fails.
             a.plist.insert(u"$top"_s, QVariantMap{{u"root"_s, uid(1)}});
         },
         "no \"objects\""},
        {"objects that are no array",
         [](EditableArchive &a) {
             a.plist.insert(u"$top"_s, QVariantMap{{u"objects"_s, uid(quint64(a.append(u"x"_s)))}});
         },
         "not an array"},
    };
}

// Each damage of the good archive fails the reading with its message and leaves the layer as it
// was.
void expectRejected(Drawplane &layer, const QByteArray &good, const std::vector<DamagedArchive> &cases)
{
    // Holding the shared pointers keeps the old drawables alive, and comparing them later compares
    // identity: a layer refilled with equal copies would not pass.
    const std::vector<GraphicsObjectPtr> before = layer.objects();
    for (const DamagedArchive &c : cases) {
        // Each case starts again from the good bytes, so that damages do not add up. The layer, in
        // contrast, is used for all cases, and a failure that changed it would show at once.
        EditableArchive archive(good);
        c.damage(archive);
        const Result<void> result = layer.readObjectsFromData(archive.data());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(result.error().contains(QString::fromUtf8(c.expected)))
            << c.name << ": " << result.error().toStdString();
        EXPECT_EQ(layer.objects(), before) << c.name;
        // A drawable could remain in the list and still have lost its link to the layer during the
        // failed read, which comparing the pointers alone would not reveal.
        for (const GraphicsObjectPtr &object : layer.objects())
            EXPECT_EQ(object->hostDrawplane(), &layer) << c.name;
    }
}

TEST(ChartArchive, DamagedArchivesAreRejectedAndLeaveTheLayerAsItWas)
{
    Drawplane source;
    fillSmallChart(source);
    const QByteArray good = source.data();
    {
        Drawplane check;
        ASSERT_TRUE(check.readObjectsFromData(good).ok()) << "the base of the cases is valid";
    }

    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    const std::vector<GraphicsObjectPtr> before = layer.objects();
    const QByteArray beforeData = layer.data();
    expectRejected(layer, good, damagedArchives());
    // No plist to edit exists in these bytes, so they bypass EditableArchive: nothing at all,
    // plain text, and a binary header with nothing behind it.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00")})
        EXPECT_FALSE(layer.readObjectsFromData(bytes).ok());
    EXPECT_EQ(layer.objects(), before);
    // The same pointers could still carry changed properties. Comparing the saved bytes covers the
    // contents of the drawables as well.
    EXPECT_EQ(layer.data(), beforeData);
}

// A large chart has its property archives decoded and checked ahead on several threads: every
// damage must fail it with the very error the small chart, read one drawable after another,
// gives, and leave the layer as it was.
TEST(ChartArchive, ALargeDamagedChartFailsWithTheErrorOfASmallOne)
{
    Drawplane smallSource;
    fillSmallChart(smallSource);
    const QByteArray small = smallSource.data();
    Drawplane largeSource;
    fillLargeChart(largeSource);
    const QByteArray large = largeSource.data();
    // On a machine of one core the large chart may be read without helper threads. The test still
    // runs there, but does not insist on that path.
    if (std::thread::hardware_concurrency() >= 2) {
        ASSERT_TRUE(readsOnSeveralThreads(large));
    }
    // Only the archive's own size differs between the two.
    const auto sizeless = [](QString message) {
        // Replaces the count by a fixed letter, so "holds only 12 objects" and "holds only 5000
        // objects" compare as equal. The rest of the message must agree to the letter.
        return message.replace(QRegularExpression(u"holds only \\d+ objects"_s), u"holds only N objects"_s);
    };

    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    const std::vector<GraphicsObjectPtr> before = layer.objects();
    for (const DamagedArchive &c : damagedArchives()) {
        EditableArchive smallArchive(small);
        c.damage(smallArchive);
        EditableArchive largeArchive(large);
        c.damage(largeArchive);
        // The small chart's error serves as the measure here, not the fragment in the table, so
        // the complete messages are compared, with any object index they name.
        const Result<void> expected = layer.readObjectsFromData(smallArchive.data());
        const Result<void> result = layer.readObjectsFromData(largeArchive.data());
        ASSERT_FALSE(expected.ok()) << c.name;
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(sizeless(result.error()).toStdString(), sizeless(expected.error()).toStdString()) << c.name;
        EXPECT_EQ(layer.objects(), before) << c.name;
        for (const GraphicsObjectPtr &object : layer.objects())
            EXPECT_EQ(object->hostDrawplane(), &layer) << c.name;
    }
}

// With several drawables damaged, the first in drawing order is the one reported, wherever the
// threads that decoded their archives happened to be.
TEST(ChartArchive, OfSeveralDamagedDrawablesTheFirstInDrawingOrderIsReported)
{
    Drawplane source;
    fillLargeChart(source);
    const QByteArray good = source.data();
    // The two damages lead to different messages, so the error shows which drawable was reported
    // and not merely that one was.
    const auto stringSize = propertiesArchive({{u"size"_s, u"large"_s}});
    const auto infiniteRotation =
        propertiesArchive({{u"rotation"_s, std::numeric_limits<double>::infinity()}});
    // early and late count among the objects of class GraphicsBox, starting from 0. They are not
    // positions in "$objects"; indexOfClass turns them into those.
    struct Case {
        int early;
        int late;
        QByteArray earlyDamage;
        QByteArray lateDamage;
        const char *expected;
    };
    // The pairs lie far apart (3 and 1198), side by side in the middle (600 and 601) and at the
    // very end (1198 and 1199). The kinds of damage change places between cases, so a reader that
    // favours one kind over the other cannot pass by luck.
    const Case cases[] = {
        {3, largeChartPadding - 2, stringSize, infiniteRotation, "where a point or a size belongs"},
        {3, largeChartPadding - 2, infiniteRotation, stringSize, "not a finite number"},
        {largeChartPadding / 2, largeChartPadding / 2 + 1, infiniteRotation, stringSize,
         "not a finite number"},
        {largeChartPadding - 2, largeChartPadding - 1, stringSize, infiniteRotation,
         "where a point or a size belongs"},
    };
    Drawplane layer;
    for (const Case &c : cases) {
        EditableArchive archive(good);
        const qsizetype early = archive.indexOfClass(u"GraphicsBox"_s, c.early);
        archive.setKey(early, u"propertiesData"_s, c.earlyDamage);
        archive.setKey(archive.indexOfClass(u"GraphicsBox"_s, c.late), u"propertiesData"_s, c.lateDamage);
        // Threads finish in a different order from run to run, so one correct answer proves
        // little. Repeating the read gives a race more chances to show.
        for (int run = 0; run < 3; ++run) {
            const Result<void> result = layer.readObjectsFromData(archive.data());
            ASSERT_FALSE(result.ok()) << c.early;
            EXPECT_TRUE(result.error().contains(u"object %1 (GraphicsBox): "_s.arg(early)) &&
                        result.error().contains(QString::fromUtf8(c.expected)))
                << c.early << ": " << result.error().toStdString();
            EXPECT_TRUE(layer.objects().empty());
        }
    }
}

// Drawables of two classes may share one stored property archive: each reads it over its own
// class's defaults and checks, as a small chart read one drawable after another does.
TEST(ChartArchive, APropertyArchiveSharedByTwoClassesIsReadForEachClass)
{
    const auto shared = [](const QByteArray &data) {
        EditableArchive archive(data);
        const QVariant boxArchive =
            archive.object(archive.indexOfClass(u"GraphicsFramedBox"_s)).value(u"propertiesData"_s);
        // Gives the line the same bytes as the box. They become one stored object in
        // withSharedData, after which both drawables refer to the same data.
        archive.setKey(archive.indexOfClass(u"GraphicsConnectionLine"_s), u"propertiesData"_s, boxArchive);
        return withSharedData(archive.plist);
    };
    Drawplane smallSource;
    fillSmallChart(smallSource);
    Drawplane largeSource;
    fillLargeChart(largeSource);
    const QByteArray large = shared(largeSource.data());
    if (std::thread::hardware_concurrency() >= 2) {
        ASSERT_TRUE(readsOnSeveralThreads(large));
    }

    Drawplane expected;
    const Result<void> expectedRead = expected.readObjectsFromData(shared(smallSource.data()));
    ASSERT_TRUE(expectedRead.ok()) << expectedRead.error().toStdString();
    Drawplane read;
    const Result<void> result = read.readObjectsFromData(large);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // The small chart has 3 drawables and the padding adds 1200, so 1203 are expected. Only the
    // first 3 have a counterpart to be compared with.
    ASSERT_EQ(read.objects().size(), expected.objects().size() + largeChartPadding);
    for (size_t i = 0; i < expected.objects().size(); ++i)
        EXPECT_EQ(read.objects()[i]->properties(), expected.objects()[i]->properties()) << i;
    // The line kept its own class's keys beside the box's.
    EXPECT_TRUE(read.objects()[2]->properties().contains(u"lineWidth"_s));
    EXPECT_TRUE(read.objects()[2]->properties().contains(u"fillColor"_s));
}

// A text holding U+0000 (as a damaged or hostile file may) reads without it, so that the chart
// still saves once the drawable changes: no property list stores a NUL. The text may be a stored
// property or a text box's text data, which is read beside the properties.
TEST(ChartArchive, ANulInAStoredTextIsDroppedSoTheChartStillSaves)
{
    struct Case {
        const char *name;
        QString className;
        QString key;
        std::function<void(EditableArchive &, qsizetype)> damage;
        QString expected;
    };
    const Case cases[] = {
        {"a stored property", u"GraphicsFramedBox"_s, u"chartPersonName"_s,
         [](EditableArchive &a, qsizetype box) {
             a.setKey(box, u"propertiesData"_s,
                      withNul(propertiesArchive({{u"chartPersonName"_s, u"AnnaXBerg"_s}}), "AnnaXBerg"));
         },
         u"AnnaBerg"_s},
        {"the text data of a text box", u"GraphicsFramedTextBox"_s, u"attributedString"_s,
         [](EditableArchive &a, qsizetype box) {
             // The length is spelled out because a plain literal would end at its first NUL. The
             // text has 17 characters with the inner NUL, and the 18th is the NUL that closes the
             // literal, so the data holds two of them, and neither may appear in the text that is
             // read.
             a.setKey(box, u"attributedStringData"_s, QByteArray("<b>Anna\0</b> Berg", 18));
         },
         u"<b>Anna</b> Berg"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawplane source;
        fillSmallChart(source);
        EditableArchive archive(source.data());
        const qsizetype index = archive.indexOfClass(c.className);
        c.damage(archive, index);
        // index is a place in the archive's object array, while this is the place in the drawing:
        // 0 for the text box and 1 for the framed box. Reading keeps the drawing order, so it is
        // valid for both layers read below.
        const qsizetype position =
            std::ranges::find_if(source.objects(),
                                 [&](const GraphicsObjectPtr &object) {
                                     return object->archiveClasses().first() == c.className;
                                 }) -
            source.objects().begin();

        Drawplane read;
        const Result<void> opened = read.readObjectsFromData(archive.data());
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        GraphicsBaseObject &box = *read.objects()[size_t(position)];
        // Rich text compared as the text it stores.
        EXPECT_EQ(AttributedString::archivedForm(box.propertyValue(c.key)).toString(), c.expected);
        // Moving the box makes the archive it was read from out of date. Without the move, saving
        // could reuse those bytes and the text would never be encoded again.
        box.moveObjectTo({500, 40});
        // archive() returns a Result with the reason of a failure, which data() has no way to
        // tell.
        const Result<QByteArray> saved = read.archive();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        Drawplane again;
        ASSERT_TRUE(again.readObjectsFromData(*saved).ok());
        EXPECT_EQ(AttributedString::archivedForm(again.objects()[size_t(position)]->propertyValue(c.key))
                      .toString(),
                  c.expected);
    }
}

TEST(ChartArchive, StoredValuesAreLimitedBeforeTheyAreDrawn)
{
    Drawplane source;
    fillSmallChart(source);
    EditableArchive archive(source.data());
    // Each value is finite and of the right kind, so the archive must be accepted; the values are
    // merely far outside what can be drawn. The rotation 1.0e12 + 30 is 310 degrees past a whole
    // number of turns.
    archive.setKey(archive.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s,
                   propertiesArchive({{u"size"_s, QSizeF(1.0e30, -5)},
                                      {u"origin"_s, QPointF(-1.0e300, 3)},
                                      {u"rotation"_s, 1.0e12 + 30},
                                      {u"borderWidth"_s, 1.0e9}}));
    Drawplane read;
    ASSERT_TRUE(read.readObjectsFromData(archive.data()).ok());
    const auto &framed = dynamic_cast<GraphicsFramedBox &>(*read.objects()[1]);
    // Both directions are covered: the width of 1.0e30 comes down to 10000, and the height of -5
    // goes up to 10.
    EXPECT_EQ(framed.size(), QSizeF(10000, 10)) << "clamped to the frame limits";
    EXPECT_GE(framed.origin().x(), -1.0e7);
    EXPECT_GE(framed.rotation(), 0);
    EXPECT_LT(framed.rotation(), 360);
    EXPECT_LE(framed.numberProperty(u"borderWidth"_s), 1000);
    EXPECT_FALSE(read.pngImage().isNull()) << "and the drawing can still be rendered";

    // Saved again, the box stores its limited values, not the ones it was read from.
    const EditableArchive resaved(read.data());
    // Decodes the stored archive directly, since reading it into a Drawplane would apply the
    // limits once more and could hide that larger values had been saved.
    const Result<PropertyDictionary> stored =
        PropertyChecks::decodeProperties(resaved.object(resaved.indexOfClass(u"GraphicsFramedBox"_s))
                                             .value(u"propertiesData"_s)
                                             .toByteArray());
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    EXPECT_EQ(stored->value(u"size"_s).toSizeF(), QSizeF(10000, 10));
    EXPECT_LE(stored->value(u"borderWidth"_s).toDouble(), 1000);
}

TEST(ChartArchive, RichTextLoadsOnlyInlinePictures)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"secret.png"_s);
    QImage secret(8, 8, QImage::Format_ARGB32);
    secret.fill(Qt::red);
    // The picture must really be on disk. Only then does an empty resource below mean that loading
    // was declined and not that the file was absent.
    ASSERT_TRUE(secret.save(path));

    RichTextDocument document;
    // The text names the same file twice, as a file URL and as a bare path, because either form
    // could lead to a load from disk. Both are asked for directly below, and a style sheet too, so
    // pictures are not the only kind covered.
    document.setRichText(
        u"<img src=\"%1\"/><img src=\"%2\"/>"_s.arg(QUrl::fromLocalFile(path).toString(), path));
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isNull());
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl(path)).isNull());
    EXPECT_TRUE(document.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(path)).isNull());

    const QString inlineUrl = u"data:image/png;base64,"_s;
    QByteArray png;
    {
        // The inner block ends the buffer's life before png is used. The buffer writes straight
        // into that array, so nothing has to be copied out of it.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        secret.save(&buffer, "PNG");
    }
    const QUrl dataUrl(inlineUrl + QString::fromLatin1(png.toBase64()));
    const QVariant picture = document.resource(QTextDocument::ImageResource, dataUrl);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.value<QImage>().size(), QSize(8, 8));
}

// A picture kept as PNG data among a drawable's properties, and a plain archived object (not a
// drawable) that two drawables share, read back equal; saved again, the archive is the same.
TEST(ChartArchive, PicturesAndPlainObjectsReadBackEqual)
{
    // Reading accepts only registered classes, so without this call the archive would be written
    // but refused when read back.
    ArchivableTestClasses::registerClasses();
    using ArchivableTestClasses::PictureRecord;
    using ArchivableTestClasses::RecordBox;
    QImage picture(12, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        // The red, green and alpha values stay within 0 to 255, from x * 20 = 220, y * 30 = 210
        // and 255 - 110 = 145 at the far corner. Neighbouring pixels differ, so a swapped axis or
        // a lost alpha channel would show in the comparison.
        for (int x = 0; x < 12; ++x)
            picture.setPixel(x, y, qRgba(x * 20, y * 30, 128, 255 - x * 10));
    }
    const QByteArray png = pngOf(picture);

    Drawplane source;
    auto first = GraphicsBaseObject::create<RecordBox>(&source);
    first->setPropertyValue(u"picture"_s, png);
    first->record = std::make_shared<PictureRecord>();
    first->record->caption = u"Anna Weber, 1890"_s;
    first->record->png = png;
    source.addGraphicsObject(first);
    auto second = GraphicsBaseObject::create<RecordBox>(&source);
    second->moveObjectTo({200, 0});
    // Both boxes hold the same record, not equal ones. The archive has to store it once and give
    // both the same object again, which the pointer comparison after reading checks.
    second->record = first->record;
    source.addGraphicsObject(second);
    const QByteArray data = source.data();
    ASSERT_FALSE(data.isEmpty());

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(data);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    ASSERT_EQ(read.objects().size(), 2u);
    const auto readFirst = std::dynamic_pointer_cast<RecordBox>(read.objects()[0]);
    const auto readSecond = std::dynamic_pointer_cast<RecordBox>(read.objects()[1]);
    ASSERT_TRUE(readFirst && readSecond);
    EXPECT_EQ(readFirst->dataProperty(u"picture"_s), png);
    // Decoding a PNG may give another pixel format, so the picture is converted to that of the
    // original before the two are compared. PNG loses nothing, so the match can be exact.
    EXPECT_EQ(readFirst->pictureProperty(u"picture"_s).convertToFormat(QImage::Format_ARGB32), picture);
    ASSERT_TRUE(readFirst->record);
    EXPECT_EQ(readFirst->record->caption, u"Anna Weber, 1890"_s);
    EXPECT_EQ(readFirst->record->png, png);
    EXPECT_EQ(readFirst->record, readSecond->record) << "one object, shared as it was";
    EXPECT_EQ(read.data(), data);
}

TEST(ChartArchive, PlainObjectsAreCheckedLikeDrawables)
{
    ArchivableTestClasses::registerClasses();
    Drawplane source;
    auto box = GraphicsBaseObject::create<ArchivableTestClasses::RecordBox>(&source);
    box->record = std::make_shared<ArchivableTestClasses::PictureRecord>();
    box->record->caption = u"Karl"_s;
    source.addGraphicsObject(box);
    const QByteArray good = source.data();
    // Looks the record up anew in each archive it is given, by the name it is archived under,
    // which is not the name of the C++ class.
    const auto recordIndex = [](const EditableArchive &a) { return a.indexOfClass(u"TestPictureRecord"_s); };
    const std::vector<DamagedArchive> cases = {
        {"a plain object where a drawable belongs",
         [&](EditableArchive &a) { a.setRootReferences({uid(quint64(recordIndex(a)))}); }, "not a drawable"},
        {"a plain class nobody registered",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClassRecord(u"TestPictureRecord"_s), u"$classname"_s, u"TestBombRecord"_s);
         },
         "not allowed"},
        {"a record that is a drawable",
         [](EditableArchive &a) {
             const qsizetype box = a.indexOfClass(u"TestRecordBox"_s);
             // The box takes the place of its own record, so the reference leads back to an object
             // still being decoded. The cycle is noticed before the question whether a drawable
             // may serve as a record arises.
             a.setKey(box, u"record"_s, uid(quint64(box)));
         },
         "contains itself"},
        {"a record whose caption is no text",
         [&](EditableArchive &a) { a.setKey(recordIndex(a), u"caption"_s, 7); }, "caption"},
        {"a box's record that is a text",
         [](EditableArchive &a) {
             a.setKey(a.indexOfClass(u"TestRecordBox"_s), u"record"_s, uid(quint64(a.append(u"x"_s))));
         },
         "not an archived object"},
    };
    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    expectRejected(layer, good, cases);
}

// A rotation is kept in [0, 360) however it was stored, once: the chart saved again after being
// read back is the chart saved the first time.
TEST(ChartArchive, RotationsAreNormalisedOnceSoASecondSaveEqualsTheFirst)
{
    struct Case {
        double stored;
        double expected;
    };
    // Adding 360 to -1.0e-15 or -1.0e-14 rounds to exactly 360, because doubles near 360 are about
    // 5.7e-14 apart. That lies outside the half-open range, so these must become 0. Whole turns
    // also give 0, -30 gives 330, and 359.5 stays as it is.
    const Case cases[] = {
        {-1.0e-15, 0}, {-1.0e-14, 0}, {-360, 0}, {720, 0}, {-30, 330}, {400, 40}, {359.5, 359.5}, {-0.0, 0},
    };
    Drawplane source;
    fillSmallChart(source);
    for (const Case &c : cases) {
        EditableArchive archive(source.data());
        archive.setKey(archive.indexOfClass(u"GraphicsFramedBox"_s), u"propertiesData"_s,
                       propertiesArchive({{u"rotation"_s, c.stored}}));
        Drawplane read;
        ASSERT_TRUE(read.readObjectsFromData(archive.data()).ok()) << c.stored;
        const double rotation = read.objects()[1]->rotation();
        EXPECT_GE(rotation, 0) << c.stored;
        EXPECT_LT(rotation, 360) << c.stored;
        // The tolerance allows for rounding in the normalisation. It would also accept a value
        // just outside the range, which is why the two bounds are checked separately.
        EXPECT_NEAR(rotation, c.expected, 1e-9) << c.stored;
        const QByteArray first = read.data();
        Drawplane again;
        ASSERT_TRUE(again.readObjectsFromData(first).ok());
        // Compared as bytes, since numbers that test as equal may be stored differently: -0.0
        // equals 0 in the checks above, and only here would a sign that changes between two saves
        // be seen.
        EXPECT_EQ(again.data(), first) << c.stored;
    }
}

} // namespace
