#include "platform/store/TextFolding.h"

#include <gtest/gtest.h>

namespace {

struct FoldCase {
    const char16_t *text;
    bool caseInsensitive;
    bool diacriticInsensitive;
    const char16_t *expected;
};

TEST(TextFoldingTest, FoldsCaseAndDiacriticsAsAsked)
{
    const FoldCase cases[] = {
        {u"Émile Zoë", false, false, u"Émile Zoë"},
        {u"Émile Zoë", false, true, u"Emile Zoe"},
        {u"Émile Zoë", true, false, u"e\u0301mile zoe\u0308"}, // decomposed, marks kept
        {u"Émile Zoë", true, true, u"emile zoe"},
        {u"e\u0301", false, true, u"e"}, // already decomposed input
        {u"Straße", true, false, u"strasse"},
        {u"STRASSE", true, false, u"strasse"},
        {u"Straße", false, true, u"Straße"}, // ß is a letter, not a diacritic
        {u"ÅNGSTRÖM", true, true, u"angstrom"},
        {u"Ἀθῆναι", true, true, u"αθηναι"},
        {u"Plain ASCII", true, true, u"plain ascii"},
        {u"Plain ASCII", false, true, u"Plain ASCII"},
        {u"", true, true, u""},
        {u"a\U0001F600B", true, true, u"a\U0001F600b"}, // surrogate pairs survive
    };
    for (const FoldCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(foldForComparison(text, c.caseInsensitive, c.diacriticInsensitive),
                  QString::fromUtf16(c.expected))
            << text.toStdString() << " c=" << c.caseInsensitive << " d=" << c.diacriticInsensitive;
    }
}

// Latin text folds by a per-character table, other text through ICU; a CJK character (which no option
// changes) sends a text down the ICU path, so both paths must agree on every Latin character.
TEST(TextFoldingTest, LatinTableAgreesWithTheGeneralPath)
{
    const QString inert = QString::fromUtf16(u"\u4E00");
    const std::pair<bool, bool> options[] = {{true, false}, {false, true}, {true, true}};
    for (const auto &[caseInsensitive, diacriticInsensitive] : options) {
        for (char16_t c = 0x80; c < 0x250; ++c) {
            const QString text = QString(QChar(c)) + u"Ab";
            ASSERT_EQ(foldForComparison(text + inert, caseInsensitive, diacriticInsensitive),
                      foldForComparison(text, caseInsensitive, diacriticInsensitive) + inert)
                << "U+" << std::hex << int(c) << " c=" << caseInsensitive << " d=" << diacriticInsensitive;
        }
    }
}

TEST(TextFoldingTest, ComposedAndDecomposedFormsFoldAlike)
{
    const QString composed = QString::fromUtf16(u"Café");
    const QString decomposed = QString::fromUtf16(u"Cafe\u0301");
    EXPECT_NE(foldForComparison(composed, false, false), foldForComparison(decomposed, false, false));
    EXPECT_EQ(foldForComparison(composed, true, false), foldForComparison(decomposed, true, false));
    EXPECT_EQ(foldForComparison(composed, false, true), foldForComparison(decomposed, false, true));
}

TEST(TextFoldingTest, OrdersByCodePointNotByUtf16Unit)
{
    // U+FF21 is a single unit above the surrogates; U+1F600 is a surrogate pair. UTF-16 unit order
    // would put the emoji first, code point order (and SQLite's) puts it last.
    const QString fullwidth = QString::fromUtf16(u"\uFF21");
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    EXPECT_LT(compareCodePoints(fullwidth, emoji), 0);
    EXPECT_GT(compareCodePoints(emoji, fullwidth), 0);
    EXPECT_LT(compareCodePoints(u"abc", u"abd"), 0);
    EXPECT_LT(compareCodePoints(u"ab", u"abc"), 0);
    EXPECT_EQ(compareCodePoints(u"", u""), 0);
    EXPECT_LT(compareCodePoints(u"B", u"a"), 0);
}

} // namespace
