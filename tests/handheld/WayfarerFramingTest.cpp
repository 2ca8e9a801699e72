/*
 * Checks the framing code from both sides: the exact bytes of the headers it writes, and how the
 * frame reader turns arriving bytes back into messages. A header is made of 16-character decimal
 * fields, one in the first generation and two in the second. The reader is fed with append() and
 * emptied with takeMessage(), which gives nothing until a message is whole. Bad lengths break the
 * reader for good, while an unreadable archive inside a correct frame does not.
 */
#include "handheld/WayfarerFraming.h"

#include <gtest/gtest.h>

namespace {

// The non-ASCII tree name makes the round trip cover text encoding as well as structure.
QVariantMap infoReply()
{
    return {
        {QStringLiteral("WayfarerVersion"), QStringLiteral("2.1")},
        {QStringLiteral("AvailableTrees"), QStringList{QStringLiteral("Berg"), QStringLiteral("Müller")}}};
}

TEST(WayfarerFramingTest, LengthFieldsAreRightAlignedDecimalsOnly)
{
    // Padding may stand only on the left, as spaces or zeros; signs, inner or trailing spaces, hex
    // and a blank field are refused. The last row is the largest value 16 digits can hold, which
    // needs a 64-bit integer.
    struct Case {
        const char *field;
        qint64 expected; // -1: no length
    } cases[] = {
        {"             123", 123}, {"0000000000000123", 123},
        {"               0", 0},   {"            -123", -1},
        {"          12 345", -1},  {"                ", -1},
        {"            0x10", -1},  {"123             ", -1},
        {"            +123", -1},  {"9999999999999999", 9999999999999999},
    };
    for (const Case &c : cases) {
        const std::optional<qint64> parsed = WayfarerFraming::parseLengthField(QByteArrayView(c.field));
        if (c.expected < 0)
            EXPECT_FALSE(parsed.has_value()) << c.field;
        else
            EXPECT_EQ(parsed.value_or(-1), c.expected) << c.field;
    }
}

TEST(WayfarerFramingTest, HeadersFollowThePrintfFormatOfBothGenerations)
{
    const QByteArray first = WayfarerFraming::encodeMessage(WayfarerGeneration::First, infoReply());
    const QByteArray archive = WayfarerFraming::archiveDictionary(infoReply());
    // The first generation has a single field, the archive's size, with the archive straight after
    // it.
    EXPECT_EQ(first.left(16), QByteArray::number(archive.size()).rightJustified(16, ' '));
    EXPECT_EQ(first.mid(16), archive);

    const QByteArray data("store bytes");
    const QByteArray second = WayfarerFraming::encodeMessage(WayfarerGeneration::Second, infoReply(), data);
    // The first field counts archive and data together, the second the archive alone. With a
    // 300-byte archive and these 11 data bytes they would read 311 and 300; the reader gets the
    // data's size from the difference.
    EXPECT_EQ(second.left(32), QByteArray::number(archive.size() + data.size()).rightJustified(16, ' ') +
                                   QByteArray::number(archive.size()).rightJustified(16, ' '));
    EXPECT_TRUE(second.endsWith(data));
}

TEST(WayfarerFramingTest, AMessageFedOneByteAtATimeIsReadOnceWhenWhole)
{
    for (WayfarerGeneration generation : {WayfarerGeneration::First, WayfarerGeneration::Second}) {
        const QByteArray data =
            generation == WayfarerGeneration::Second ? QByteArray(5000, 'x') : QByteArray();
        const QByteArray message = WayfarerFraming::encodeMessage(generation, infoReply(), data);
        WayfarerFrameReader reader(generation);
        int messages = 0;
        for (qsizetype at = 0; at < message.size(); ++at) {
            reader.append(QByteArrayView(message).sliced(at, 1));
            // Asking after every byte shows that a partial header, archive or data block is never
            // handed out early.
            if (std::optional<WayfarerMessage> read = reader.takeMessage()) {
                ++messages;
                EXPECT_EQ(at, message.size() - 1) << "read before the last byte";
                EXPECT_EQ(read->dictionary.value(QStringLiteral("WayfarerVersion")), QStringLiteral("2.1"));
                // Both sides are converted to string lists, so the comparison is of their contents
                // and not of the list type held in the variant.
                EXPECT_EQ(read->dictionary.value(QStringLiteral("AvailableTrees")).toStringList(),
                          infoReply().value(QStringLiteral("AvailableTrees")).toStringList());
                EXPECT_EQ(read->data, data);
                EXPECT_EQ(read->hasData, !data.isEmpty());
            }
        }
        EXPECT_EQ(messages, 1);
        EXPECT_FALSE(reader.takeMessage().has_value());
        // Nothing may be left over, or the next message would start at the wrong byte.
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

TEST(WayfarerFramingTest, TwoMessagesInOneBlockAreReadInTurn)
{
    const QVariantMap command{{QStringLiteral("Command"), QStringLiteral("GetDeviceAndTreeInfo")}};
    WayfarerFrameReader reader(WayfarerGeneration::Second);
    // The first message has no data, so its two length fields are equal; the reader must stop
    // exactly at its end to find the second header.
    const QByteArray both = WayfarerFraming::encodeMessage(WayfarerGeneration::Second, command) +
                            WayfarerFraming::encodeMessage(WayfarerGeneration::Second, infoReply(), "abc");
    reader.append(both);
    std::optional<WayfarerMessage> firstMessage = reader.takeMessage();
    std::optional<WayfarerMessage> secondMessage = reader.takeMessage();
    ASSERT_TRUE(firstMessage && secondMessage);
    EXPECT_EQ(firstMessage->dictionary, command);
    EXPECT_FALSE(firstMessage->hasData);
    EXPECT_EQ(secondMessage->data, QByteArray("abc"));
}

TEST(WayfarerFramingTest, HostileHeadersBreakTheReaderBeforeAnythingIsKept)
{
    // The smallest total that is over the limit, so an off-by-one in the comparison shows up.
    const QByteArray cap = QByteArray::number(WayfarerFraming::maximumMessageLength + 1);
    struct Case {
        const char *what;
        QByteArray header;
        Case(const char *w, const QByteArray &h) : what(w), header(h) {}
    } cases[] = {
        {"negative length",
         QByteArray("-5").rightJustified(16, ' ') + QByteArray("0").rightJustified(16, ' ')},
        {"2^31-1",
         QByteArray("2147483647").rightJustified(16, ' ') + QByteArray("10").rightJustified(16, ' ')},
        {"one past the cap", cap.rightJustified(16, ' ') + QByteArray("10").rightJustified(16, ' ')},
        {"not digits", QByteArray("hello, device!!!") + QByteArray("10").rightJustified(16, ' ')},
        {"archive longer than the message",
         QByteArray("10").rightJustified(16, ' ') + QByteArray("11").rightJustified(16, ' ')},
    };
    for (const Case &c : cases) {
        // The second generation is used because only its header carries an archive length that can
        // contradict the total: 11 bytes of archive cannot fit in a message of 10.
        WayfarerFrameReader reader(WayfarerGeneration::Second);
        reader.append(c.header);
        // The header alone is enough to break the reader, before any of the announced bytes are
        // waited for.
        EXPECT_TRUE(reader.isBroken()) << c.what;
        // A broken reader must drop later input; otherwise a peer could go on filling memory, here
        // by 1 MiB.
        reader.append(QByteArray(1 << 20, 'x'));
        EXPECT_EQ(reader.bufferedBytes(), 0) << c.what;
        EXPECT_FALSE(reader.takeMessage().has_value()) << c.what;
    }
}

TEST(WayfarerFramingTest, AnArchiveWithoutADictionaryGivesAnEmptyOne)
{
    WayfarerFrameReader reader(WayfarerGeneration::First);
    // The length 5 matches "junk!", so the frame is sound and only its content is not an archive.
    // The reader still knows where the next message starts and need not break.
    const QByteArray junk = QByteArray("5").rightJustified(16, ' ') + "junk!";
    reader.append(junk);
    std::optional<WayfarerMessage> message = reader.takeMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->dictionary.isEmpty());
    EXPECT_FALSE(reader.isBroken());
}

} // namespace
