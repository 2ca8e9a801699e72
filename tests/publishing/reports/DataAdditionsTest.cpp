// Base64 of the pictures inlined into saved report files.

#include "publishing/reports/DataAdditions.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The bytes become a QByteArray that ends at the first zero byte, so a case here cannot contain
// one.
struct EncodingCase {
    const char *bytes;
    const char *encoded;
};

TEST(DataAdditionsTest, EncodesWithTheStandardAlphabetAndPadding)
{
    // Each pair is checked in both directions. The bytes ff and fe reach the slash of the alphabet
    // and show that values above 127 are not taken as negative.
    const EncodingCase cases[] = {
        {"", ""},        {"M", "TQ=="},        {"Ma", "TWE="},
        {"Man", "TWFu"}, {"\xff\xfe", "//4="}, {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="},
    };
    for (const EncodingCase &c : cases) {
        EXPECT_EQ(DataAdditions::base64Encoding(QByteArray(c.bytes)), QString::fromLatin1(c.encoded))
            << c.bytes;
        EXPECT_EQ(DataAdditions::dataWithBase64EncodedString(QString::fromLatin1(c.encoded)),
                  QByteArray(c.bytes));
    }
}

TEST(DataAdditionsTest, OneTwoAndThreeBytesGiveFourCharactersEach)
{
    // A group of four characters carries three bytes, so one byte leaves two padding signs, two
    // bytes leave one and three leave none.
    EXPECT_EQ(DataAdditions::base64Encoding(QByteArray(1, 'x')).size(), 4);
    EXPECT_EQ(DataAdditions::base64Encoding(QByteArray(2, 'x')).count(u'='), 1);
    EXPECT_EQ(DataAdditions::base64Encoding(QByteArray(1, 'x')).count(u'='), 2);
    EXPECT_EQ(DataAdditions::base64Encoding(QByteArray(3, 'x')).count(u'='), 0);
}

TEST(DataAdditionsTest, ALineLengthOf76BreaksAfterEveryNineteenthGroup)
{
    // 200 bytes are 66 groups of three and 2 bytes over, hence 67 groups of four characters.
    const QByteArray data(200, '\x5a'); // 268 characters: three full lines and one of 40
    const QString wrapped = DataAdditions::base64EncodingWithLineLength(data, 76);
    const QStringList lines = wrapped.split(u'\n');
    // split() keeps empty parts, so four lines also mean that no line break follows the last one.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 40);
    EXPECT_EQ(DataAdditions::dataWithBase64EncodedString(wrapped), data);
    // A line length that is no multiple of four completes the group that reaches it.
    EXPECT_EQ(DataAdditions::base64EncodingWithLineLength(data, 10).split(u'\n').front().size(), 12);
}

TEST(DataAdditionsTest, DecodingSkipsForeignCharactersAndStopsAtThePadding)
{
    // Line break, blank and star are skipped, which leaves TWFu.
    EXPECT_EQ(DataAdditions::dataWithBase64EncodedString(u"TW\nF u*"_s), QByteArray("Man"));
    // The group after the padding would decode to "Man", but reading has ended by then.
    EXPECT_EQ(DataAdditions::dataWithBase64EncodedString(u"TQ==TWFu"_s), QByteArray("M"));
    EXPECT_TRUE(DataAdditions::dataWithBase64EncodedString(u"!!!"_s).isEmpty());
}

} // namespace
