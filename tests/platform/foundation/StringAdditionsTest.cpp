#include "platform/foundation/StringAdditions.h"
#include "platform/foundation/CharacterSet.h"

#include <gtest/gtest.h>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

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
        EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(str(c.receiver), str(c.argument)), c.expected)
            << c.receiver << " / " << c.argument;
}

TEST(StringAdditionsTest, SoftCompareLooksForTheReceiversCharactersInTheArgument)
{
    // Position 1: the "x" of "axxd" has an "x" beside it in "abxd"; the "b" of "abxd" has no "b"
    // beside it in "axxd".
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(str("axxd"), str("abxd")), 0.5f);
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(str("abxd"), str("axxd")), 0.25f);
    // Case counts.
    EXPECT_FLOAT_EQ(TextAdditions::softCompareWithString(str("ABCD"), str("abcd")), 0.0f);
}

TEST(StringAdditionsTest, ConformsWithCharacterSetNeedsEveryCharacterInTheSet)
{
    const CharacterSet digits = CharacterSet::characterSetWithCharactersInString(str("0123456789"));
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(str("1900"), digits));
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(QString(), digits));
    EXPECT_FALSE(TextAdditions::conformsWithCharacterSet(str("19a0"), digits));
    EXPECT_FALSE(TextAdditions::conformsWithCharacterSet(str("1900 "), digits));
    EXPECT_TRUE(TextAdditions::conformsWithCharacterSet(str(" \t\n"),
                                                        CharacterSet::whitespaceAndNewlineCharacterSet()));
    EXPECT_FALSE(
        TextAdditions::conformsWithCharacterSet(str(" \t\n"), CharacterSet::whitespaceCharacterSet()));
}

TEST(StringAdditionsTest, RemovingCharactersOfASet)
{
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(str("a b\tc"), CharacterSet::whitespaceCharacterSet()),
        str("abc"));
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(str("abc"), CharacterSet::whitespaceCharacterSet()),
        str("abc"));
    EXPECT_EQ(
        TextAdditions::stringByRemovingCharactersInSet(QString(), CharacterSet::whitespaceCharacterSet()),
        QString());
    const CharacterSet vowels = CharacterSet::characterSetWithCharactersInString(str("ae"));
    EXPECT_EQ(TextAdditions::stringByRemovingCharactersInSet(str("Annemarie"), vowels), str("Annmri"));
    EXPECT_EQ(TextAdditions::stringByRemovingCharactersInSet(str("Annemarie"), vowels, Qt::CaseInsensitive),
              str("nnmri"));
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
        EXPECT_EQ(TextAdditions::stringByReplacingCharactersNotAllowedInURLQueryString(str(c.text)),
                  str(c.expected))
            << c.text;
}

TEST(StringAdditionsTest, EventKeysMissingFromTheTableAnswerThemselves)
{
    EXPECT_EQ(TextAdditions::localizedStringFromEventsStringTable(str("_NoSuchEventKey")),
              str("_NoSuchEventKey"));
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
        EXPECT_EQ(SoundexSupport::soundexString(str(c.name)), str(c.code)) << c.name;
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
    EXPECT_TRUE(SoundexSupport::soundsLikeString(str("Robert"), str("Rupert")));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(str("SMITH"), str("smyth")));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(str("  "), str("\t")));
    EXPECT_TRUE(SoundexSupport::soundsLikeString(QString(), QString()));
    EXPECT_FALSE(SoundexSupport::soundsLikeString(str("Robert"), str("Bobert")));
    EXPECT_FALSE(SoundexSupport::soundsLikeString(str("Smith"), str("")));
}

} // namespace
