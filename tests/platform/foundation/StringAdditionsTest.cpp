#include "platform/foundation/StringAdditions.h"
#include "platform/foundation/CharacterSet.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StringAdditionsTest, SoftCompareScoresTriplesAndNearbyCharacters)
{
    struct Case {
        const char *receiver;
        const char *argument;
        float expected;
    };
    const Case cases[] = {
        {"abcdefghij", "abcdefghij", 1.0f}, // equal strings of length 10
        {"abcdefghij", "abc", 0.0f},        // 3 characters or fewer score 0
        {"abc", "abcdefghij", 0.0f},
        {"abcd", "abcd", 1.0f},
        {"abcdefghij", "abcdefghijklmn", 0.25f}, // lengths 10 and 14: divided by 4
        {"abcdefghijklmn", "abcdefghij", 0.25f}, // the same either way round
        {"abcdefghij", "abcdefghijk", 1.0f},     // a difference of 1 divides nothing
        {"abcd", "axcd", 0.25f},                 // b finds nothing near it, c finds itself: 0.5 / 2
        {"abcd", "wxyz", 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(QString::fromUtf8(c.receiver),
                                                             QString::fromUtf8(c.argument)),
                        c.expected)
            << c.receiver << " / " << c.argument;
}

TEST(StringAdditionsTest, SoftCompareLooksForTheReceiversCharactersInTheArgument)
{
    // Position 1: the "x" of "axxd" has an "x" beside it in "abxd"; the "b" of "abxd" has no "b"
    // beside it in "axxd".
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(u"axxd"_s, u"abxd"_s), 0.5f);
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(u"abxd"_s, u"axxd"_s), 0.25f);
    // Case counts.
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(u"ABCD"_s, u"abcd"_s), 0.0f);
}

TEST(StringAdditionsTest, ConformsWithCharacterSetNeedsEveryCharacterInTheSet)
{
    const CharacterSet digits = CharacterSet::characterSetWithCharactersInString(u"0123456789"_s);
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(u"1900"_s, digits));
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(QString(), digits));
    EXPECT_FALSE(TextAdditions::conformsWithCharacterSet(u"19a0"_s, digits));
    EXPECT_FALSE(TextAdditions::conformsWithCharacterSet(u"1900 "_s, digits));
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(u" \t\n"_s,
                                                        CharacterSet::whitespaceAndNewlineCharacterSet()));
    EXPECT_FALSE(TextAdditions::conformsWithCharacterSet(u" \t\n"_s, CharacterSet::whitespaceCharacterSet()));
}

TEST(StringAdditionsTest, RemovingCharactersOfASet)
{
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(u"a b\tc"_s, CharacterSet::whitespaceCharacterSet()),
        u"abc"_s);
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(u"abc"_s, CharacterSet::whitespaceCharacterSet()),
        u"abc"_s);
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(QString(), CharacterSet::whitespaceCharacterSet()),
        QString());
    const CharacterSet vowels = CharacterSet::characterSetWithCharactersInString(u"ae"_s);
    EXPECT_EQ(TextAdditions::stringByRemovingCharactersInSet(u"Annemarie"_s, vowels), u"Annmri"_s);
    EXPECT_EQ(TextAdditions::stringByRemovingCharactersInSet(u"Annemarie"_s, vowels, Qt::CaseInsensitive),
              u"nnmri"_s);
}

TEST(StringAdditionsTest, UrlQueryEscapingDecodesFirstThenEscapesSlashAndAmpersand)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"A/B & C", "A%2fB %26 C"},
        {"%41", "A"},
        {"Z%C3%BCrich", "Z\xc3\xbcrich"},
        {"a%2Fb", "a%2fb"}, // a decoded slash is escaped again
        {"100%", "100%"},   // no escape to decode: taken as it stands
        {"%zz/1", "%zz%2f1"},
        {"%FF&x", "%FF%26x"}, // not UTF-8: taken as it stands
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            TextAdditions::stringByReplacingCharactersNotAllowedInURLQueryString(QString::fromUtf8(c.text)),
            QString::fromUtf8(c.expected))
            << c.text;
}

TEST(StringAdditionsTest, EventKeysMissingFromTheTableAnswerThemselves)
{
    EXPECT_EQ(TextAdditions::localizedStringFromEventsStringTable(u"_NoSuchEventKey"_s),
              u"_NoSuchEventKey"_s);
}

TEST(SoundexTest, CodesFollowTheOwnLetterGroupsAndSeparatorRules)
{
    struct Case {
        const char *name;
        const char *code;
    };
    const Case cases[] = {
        {"Robert", "r16300"},  {"Rupert", "r16300"},  {"Ashcraft", "a22613"}, {"Lloyd", "l43000"},
        {"Pfister", "p12360"}, {"Tymczak", "t52200"}, {"De Witt", "d30000"},  {"Smith", "s53000"},
        {"Smyth", "s53000"},   {"A", "a00000"},       {" \t\n", ""},          {"", ""},
        {"Müller", "m46000"}, // ü belongs to no group; the two l give one digit
    };
    for (const Case &c : cases)
        EXPECT_EQ(SoundexSupport::soundexString(QString::fromUtf8(c.name)), QString::fromUtf8(c.code))
            << c.name;
}

TEST(SoundexTest, GroupsOfSingleCharacters)
{
    const std::pair<char16_t, int> cases[] = {
        {u'a', 0}, {u'h', 0}, {u'w', 0}, {u'y', 0}, {u'b', 1}, {u'v', 1}, {u'c', 2}, {u'z', 2},     {u'd', 3},
        {u't', 3}, {u'l', 4}, {u'm', 5}, {u'n', 5}, {u'r', 6}, {u'B', 0}, {u'7', 0}, {u'\u00e9', 0}};
    for (const auto &[character, group] : cases)
        EXPECT_EQ(SoundexSupport::soundexValueForCharacter(QChar(character)), group) << int(character);
}

TEST(SoundexTest, SoundsLikeComparesTheCodes)
{
    EXPECT_TRUE(SoundexSupport::soundsLikeString(u"Robert"_s, u"Rupert"_s));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(u"SMITH"_s, u"smyth"_s));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(u"  "_s, u"\t"_s));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(QString(), QString()));
    EXPECT_FALSE(SoundexSupport::soundsLikeString(u"Robert"_s, u"Bobert"_s));
    EXPECT_FALSE(SoundexSupport::soundsLikeString(u"Smith"_s, u""_s));
}

} // namespace
