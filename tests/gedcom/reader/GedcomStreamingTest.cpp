// Hostile shapes of GEDCOM bytes read in parts: characters left half-done at a part's end, lines too
// long to hold, and what the import stores of them.

#include "ImportFixture.h"

#include "gedcom/reader/GedcomRecordReader.h"
#include "gedcom/reader/GedcomTextDecoding.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"

#include <QBuffer>
#include <QStringEncoder>

using namespace Qt::StringLiterals;
using GedcomTextDecoding::Decoder;

namespace {

// Writes each unit as it stands, with no check that surrogates pair up, so a lone half reaches the
// bytes unchanged: 0xd83d becomes d8 3d in big-endian order and 3d d8 in little-endian order.
QByteArray utf16Units(const std::vector<char16_t> &units, bool bigEndian)
{
    QByteArray bytes;
    for (const char16_t unit : units) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xff);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

std::vector<char16_t> unitsOf(const QString &text)
{
    // Two pointers cannot be taken as char16_t elements, so the braces choose the vector's range
    // constructor and copy the units between them.
    return {text.utf16(), text.utf16() + text.size()};
}

// The parts forEachPart gives, decoded and joined, and the places of the lines it left out.
struct Streamed {
    QString text;
    QByteArray bytes;
    // Each pair is a line's offset in the file and its size, both in bytes, with the line ending
    // counted in the size.
    std::vector<std::pair<qsizetype, qsizetype>> dropped;
};

// Runs detection and then forEachPart as one pass over the bytes. Both callbacks move the same
// expectedOffset on, so a gap, an overlap or a wrong order between parts and dropped lines fails
// at the first place where it shows.
Streamed stream(const QByteArray &bytes, qsizetype lineLimit = GedcomTextDecoding::maximumLineBytes)
{
    QBuffer device;
    device.setData(bytes);
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    const GedcomTextDecoding::FileEncoding found = GedcomTextDecoding::detectFileEncoding(device);
    Streamed streamed;
    // Offsets count from the start of the file, not of the body, so after a UTF-16 byte order mark
    // the first one is 2 and the last end equals bytes.size().
    qsizetype expectedOffset = found.bodyStart;
    GedcomTextDecoding::forEachPart(
        device, found.bodyStart, found.decoder,
        [&](QByteArrayView part, qsizetype offset) {
            EXPECT_EQ(offset, expectedOffset) << "parts follow one another";
            expectedOffset = offset + part.size();
            // Each part is decoded by its own call and the results are joined, so the text shows
            // whether the cuts between parts fell inside a character.
            streamed.text += GedcomTextDecoding::decodePart(part, found.decoder);
            streamed.bytes += part.toByteArray();
        },
        [&](qsizetype offset, qsizetype size) {
            EXPECT_EQ(offset, expectedOffset) << "a dropped line follows the part before it";
            expectedOffset = offset + size;
            streamed.dropped.emplace_back(offset, size);
        },
        lineLimit);
    EXPECT_EQ(expectedOffset, bytes.size()) << "parts and dropped lines cover the file";
    return streamed;
}

struct DecodingCase {
    const char *name;
    QByteArray bytes;
    QString text;
};

class StreamedDecoding : public testing::TestWithParam<DecodingCase> {};

// Holds the whole-file decoder and the streamed one to the same expected text, so neither can
// drift from the other on damaged input.
TEST_P(StreamedDecoding, PartsDecodeAsTheWholeFileDoes)
{
    const DecodingCase &c = GetParam();
    EXPECT_EQ(GedcomTextDecoding::decodeGedcomBytes(c.bytes).text, c.text);
    EXPECT_EQ(stream(c.bytes).text, c.text);
}

const char16_t bom = 0xfeff;
// Together with the next constant this is the pair for U+1F600; the cases below use the halves
// alone, swapped or in order.
const char16_t high = 0xd83d;
const char16_t low = 0xde00;

INSTANTIATE_TEST_SUITE_P(
    Utf16, StreamedDecoding,
    testing::Values(
        DecodingCase{"DanglingByteAfterTheLastLineEnd",
                     utf16Units(unitsOf(u"\ufeff0 HEAD\r\n0 TRLR\r\n"_s), false) + 'x',
                     u"0 HEAD\r\n0 TRLR\r\n\ufffd"_s},
        DecodingCase{"DanglingByteBigEndian", utf16Units(unitsOf(u"\ufeff0 HEAD\n"_s), true) + 'x',
                     u"0 HEAD\n\ufffd"_s},
        DecodingCase{"DanglingByteAfterTheLastLine", utf16Units(unitsOf(u"\ufeff0 TRLR"_s), false) + 'x',
                     u"0 TRLR\ufffd"_s},
        DecodingCase{"LoneHighSurrogate", utf16Units({bom, u'1', u' ', u'X', u' ', high, u'b', u'\n'}, false),
                     u"1 X \ufffdb\n"_s},
        DecodingCase{"LoneLowSurrogate", utf16Units({bom, u'1', u' ', u'X', u' ', u'a', low, u'\n'}, true),
                     u"1 X a\ufffd\n"_s},
        DecodingCase{"HighSurrogateBeforeALineEnd",
                     utf16Units({bom, u'1', u' ', u'X', high, u'\n', low}, false), u"1 X\ufffd\n\ufffd"_s},
        DecodingCase{"PairInTheWrongOrder", utf16Units({bom, u'1', u' ', low, high, u'\n'}, false),
                     u"1 \ufffd\ufffd\n"_s},
        DecodingCase{"PairKept", utf16Units({bom, u'1', u' ', high, low, u'\n'}, false),
                     u"1 \U0001F600\n"_s}),
    [](const testing::TestParamInfo<DecodingCase> &info) { return std::string(info.param.name); });

// ---- lines too long to hold --------------------------------------------------------------------

constexpr qsizetype chunk = qsizetype(1) << 20; // what forEachPart reads at a time
// 3145728 bytes, a whole number of reads, so a line over the limit always spans several of them.
constexpr qsizetype limit = 3 * chunk;

struct LongLineCase {
    const char *name;
    bool utf16;
    const char *ending;
    // Given as 0 where endsAtChunk is set, because the test then works out the length itself.
    qsizetype lineUnits; // of the long line, without its ending
    bool endsAtChunk;    // its ending's first unit is the last unit of a read
    bool dropped;
};

class LongLines : public testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, ALineOverTheLimitIsLeftOutAndTheOthersKept)
{
    const LongLineCase &c = GetParam();
    const QString ending = QString::fromLatin1(c.ending);
    const QString before = u"0 HEAD"_s + ending + u"1 NOTE "_s;
    qsizetype units = c.lineUnits;
    const qsizetype unitSize = c.utf16 ? 2 : 1;
    // With "\r\n" in 8-bit text, before has 15 units and the ending 2, so units is 4194304 - 1 -
    // 15 - 2 = 4194286. The long line starts at 17 and its '\r' falls on byte 4194303, leaving
    // '\n' to open the fifth read. The sum counts from the body's start, so the byte order mark is
    // not in it.
    if (c.endsAtChunk) // the long line's ending starts on the last unit of the fourth read
        units = 4 * chunk / unitSize - 1 - before.size() - ending.size();
    // The prefix "2 CONC " is seven characters, which makes the whole line exactly units long.
    const QString longLine = u"2 CONC "_s + QString(units - 7, u'x');
    const QString after = u"0 @I1@ INDI"_s + ending + u"1 NAME After"_s + ending + u"0 TRLR"_s + ending;
    const QString text = before + ending + longLine + ending + after;
    const QByteArray bytes = c.utf16 ? utf16Units(unitsOf(QChar(bom) + text), false) : text.toLatin1();
    const qsizetype bodyStart = c.utf16 ? 2 : 0;

    const Streamed streamed = stream(bytes, limit);
    // Positions are in bytes: for UTF-16 with "\r\n" the line starts at 2 + (15 + 2) * 2 = 36.
    const qsizetype lineStart = bodyStart + (before.size() + ending.size()) * unitSize;
    const qsizetype lineSize = (longLine.size() + ending.size()) * unitSize;
    if (!c.dropped) {
        EXPECT_TRUE(streamed.dropped.empty());
        EXPECT_EQ(streamed.text, text);
        return;
    }
    ASSERT_EQ(streamed.dropped.size(), 1u);
    EXPECT_EQ(streamed.dropped[0].first, lineStart);
    EXPECT_EQ(streamed.dropped[0].second, lineSize);
    // The line goes together with its ending, so its neighbours meet without a blank line between
    // them.
    EXPECT_EQ(streamed.text, before + ending + after);
}

// The limit is in bytes, so the UTF-16 rows halve it: limit / 2 - 10 units are 3145708 bytes, just
// under. The rows that end at a read are nearly 4 MiB long, which puts them over the limit as
// well.
INSTANTIATE_TEST_SUITE_P(
    Reader, LongLines,
    testing::Values(LongLineCase{"UnderTheLimitAcrossReads", false, "\r\n", limit - 10, false, false},
                    LongLineCase{"OverTheLimitLf", false, "\n", limit + chunk + 5, false, true},
                    LongLineCase{"OverTheLimitCrLf", false, "\r\n", limit + chunk + 5, false, true},
                    LongLineCase{"OverTheLimitCr", false, "\r", limit + chunk + 5, false, true},
                    LongLineCase{"CrLfSplitBetweenReads", false, "\r\n", 0, true, true},
                    LongLineCase{"CrAtTheEndOfARead", false, "\r", 0, true, true},
                    LongLineCase{"Utf16UnderTheLimit", true, "\n", limit / 2 - 10, false, false},
                    LongLineCase{"Utf16OverTheLimitCrLf", true, "\r\n", limit / 2 + chunk, false, true},
                    LongLineCase{"Utf16CrLfSplitBetweenReads", true, "\r\n", 0, true, true}),
    [](const testing::TestParamInfo<LongLineCase> &info) { return std::string(info.param.name); });

TEST(LongLines, ALastLineOverTheLimitWithoutALineEndIsLeftOut)
{
    // The first line takes 7 bytes, so the long one starts at offset 7 and, having no ending to
    // count, its size is simply the rest of the file.
    const QByteArray bytes = "0 HEAD\n1 NOTE " + QByteArray(limit + chunk, 'y');
    const Streamed streamed = stream(bytes, limit);
    ASSERT_EQ(streamed.dropped.size(), 1u);
    EXPECT_EQ(streamed.dropped[0], std::make_pair(qsizetype(7), bytes.size() - 7));
    EXPECT_EQ(streamed.bytes, "0 HEAD\n");
}

// The reader's own limit: a file whose one record holds a line of more than 64 MiB imports the
// records around it, and the line is in no record's text.
class HugeLineImport : public ImportFixture {};

TEST_F(HugeLineImport, TheRecordsAroundAnOverlongLineAreImported)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Before /One/\n0 @N1@ NOTE start\n1 CONC ";
    // Steps back over "1 CONC ", the seven bytes already written of the long line.
    const qsizetype lineStart = bytes.size() - 7;
    const qsizetype zs = GedcomTextDecoding::maximumLineBytes + (qsizetype(2) << 20);
    bytes += QByteArray(zs, 'z');
    bytes += "\n1 CONC end\n0 @I2@ INDI\n1 NAME After /Two/\n0 TRLR\n";
    const QString path = writeFile(u"Huge.ged"_s, bytes);

    GedcomRecordReader reader;
    reader.scan(path, [](QStringView) { return quint8(1); });
    ASSERT_EQ(reader.droppedLines().size(), 1u);
    EXPECT_EQ(reader.droppedLines()[0].offset, lineStart);
    // Seven bytes of "1 CONC ", the run of z and the line feed.
    EXPECT_EQ(reader.droppedLines()[0].size, 7 + zs + 1);
    // The records' numbers are the file's: the dropped line counts as one line.
    std::vector<qsizetype> numbers;
    for (std::size_t k = 0; k < std::size_t(reader.recordCount()); ++k)
        numbers.push_back(reader.lineNumber(k));
    EXPECT_EQ(numbers, (std::vector<qsizetype>{1, 3, 5, 8, 10}));
    std::vector<std::size_t> indexes;
    QStringList contents;
    // The loop has no step of its own: first is also the last argument of readWindow, which has to
    // move it on for the loop to end.
    for (std::size_t first = 0; first < std::size_t(reader.recordCount());) {
        const auto tree = reader.readWindow(first, 1, indexes, first);
        for (const auto &record : tree->sublines())
            for (const auto &line : record->sublines())
                contents.append(line->tag() + u' ' + line->content());
    }
    // Only the lines directly below each record are gathered, so "NOTE start" is absent as a
    // record line, and the overlong CONC is absent because it was dropped.
    EXPECT_EQ(contents,
              (QStringList{u"CHAR UTF-8"_s, u"NAME Before /One/"_s, u"CONC end"_s, u"NAME After /Two/"_s}));
    reader.close();

    const auto importer = importBytes(bytes);
    EXPECT_EQ(personFor(*importer, u"@I1@"_s)->lastName(), u"One"_s);
    EXPECT_EQ(personFor(*importer, u"@I2@"_s)->lastName(), u"Two"_s);
    const QList<Note *> notes = objectsOf<Note>(u"Note"_s);
    ASSERT_EQ(notes.size(), 1);
    // The text of the record line and of the last CONC join with no space, and the dropped line
    // between them leaves no trace.
    EXPECT_EQ(notes[0]->text(), u"startend"_s);
}

// ---- what is stored ----------------------------------------------------------------------------

class LoneSurrogateImport : public ImportFixture {};

TEST_F(LoneSurrogateImport, IsStoredAsAReplacementCharacter)
{
    const QString before = u"0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME Zo"_s;
    const QString after = u" /Berg/\n0 TRLR\n"_s;
    std::vector<char16_t> units = unitsOf(QChar(bom) + before);
    // The unit after this one is a space, so the high half has no partner and the given name ends
    // in it.
    units.push_back(high);
    for (const char16_t c : unitsOf(after))
        units.push_back(c);
    const auto importer = importBytes(utf16Units(units, false));
    ASSERT_TRUE(personFor(*importer, u"@I1@"_s));
    ASSERT_TRUE(context().save().ok());

    // A second context opens the saved store, so the name checked below is read back from there
    // and not from the objects the import made; the save has to come first.
    ObjectContext reader(context().sharedModel());
    ASSERT_TRUE(reader.openStore(documentPath()).ok());
    const Result<QList<ManagedObject *>> persons = reader.executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons.ok());
    ASSERT_EQ(persons->size(), 1);
    // One replacement character stands for the lone half, and the space before "/Berg/" is not
    // part of the first name.
    EXPECT_EQ(dynamic_cast<Person *>(persons->first())->firstName(), u"Zo\ufffd"_s);
}

} // namespace
