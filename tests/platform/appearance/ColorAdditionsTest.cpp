/*
 * Checks that colours kept as archived values in the user defaults come back through the readers
 * of ColorAdditions, and that the colours for generation levels follow a fixed pattern. The
 * settings and the colour cache are shared by the whole process, so the fixture empties both
 * before and after each test. A settings test stores a colour with store() and reads it through
 * ColorAdditions; where a colour already read is to change, resetColorCache() has to come in
 * between. The level tests store nothing and go through tables of levels and expected components.
 */
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// The settings that the tests write. A test that stores under a further key must add it here, or
// its value stays behind for the tests that follow.
const QStringList colorKeys{QStringLiteral("manColor"), QStringLiteral("womanColor"),
                            QStringLiteral("childColor"), QStringLiteral("paneTabHeaderColor"),
                            QStringLiteral("functionsListBackgroundColor")};

class ColorAdditionsTest : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const QString &key : colorKeys)
            UserDefaults::standard().removeValue(key);
        ColorAdditions::resetColorCache();
    }
    // Stores the colour in the archived form that the readers decode and leaves the cache alone,
    // so a colour read before keeps its old value until a reset.
    static void store(const QString &key, const QColor &color)
    {
        UserDefaults::standard().setValue(
            key, KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(color)));
    }
};

TEST_F(ColorAdditionsTest, EachColourIsReadFromItsOwnSetting)
{
    struct Case {
        const char *key;
        QColor (*reader)();
        QColor stored;
    };
    const Case cases[] = {
        {"manColor", ColorAdditions::manColor, QColor(10, 20, 30)},
        {"womanColor", ColorAdditions::womanColor, QColor(40, 50, 60)},
        {"childColor", ColorAdditions::childColor, QColor(70, 80, 90)},
        {"paneTabHeaderColor", ColorAdditions::paneTabHeaderColor, QColor(100, 110, 120)},
        {"functionsListBackgroundColor", ColorAdditions::functionsListBackgroundColor, QColor(130, 140, 150)},
    };
    // The five colours are stored before the first is read, so a reader that took another one's
    // setting would return a different colour.
    for (const Case &c : cases)
        store(QString::fromLatin1(c.key), c.stored);
    for (const Case &c : cases) {
        EXPECT_EQ(c.reader(), c.stored) << c.key;
        EXPECT_EQ(c.reader().spec(), QColor::Rgb) << c.key;
    }
}

TEST_F(ColorAdditionsTest, ColoursStayCachedUntilTheCacheIsReset)
{
    store(QStringLiteral("manColor"), QColor(10, 20, 30));
    EXPECT_EQ(ColorAdditions::manColor(), QColor(10, 20, 30));
    EXPECT_EQ(ColorAdditions::transparentManColor().rgb(), QColor(10, 20, 30).rgb());
    // rgb() leaves alpha out, so alpha is checked apart. QColor keeps it in 16 bits, which brings
    // 0.7 back with an error of about 1e-5.
    EXPECT_NEAR(ColorAdditions::transparentManColor().alphaF(), 0.7, 1e-4);

    // The setting changes, but the colour and its transparent form must both stay at (10, 20, 30),
    // since each was read before.
    store(QStringLiteral("manColor"), QColor(200, 0, 0));
    EXPECT_EQ(ColorAdditions::manColor(), QColor(10, 20, 30));
    EXPECT_EQ(ColorAdditions::transparentManColor().rgb(), QColor(10, 20, 30).rgb());

    ColorAdditions::resetColorCache();
    EXPECT_EQ(ColorAdditions::manColor(), QColor(200, 0, 0));
    const QColor transparent = ColorAdditions::transparentManColor();
    EXPECT_EQ(transparent.rgb(), QColor(200, 0, 0).rgb());
    EXPECT_NEAR(transparent.alphaF(), 0.7, 1e-4);
}

TEST_F(ColorAdditionsTest, TransparentGenderColoursFollowTheirGender)
{
    store(QStringLiteral("womanColor"), QColor(1, 2, 3));
    store(QStringLiteral("childColor"), QColor(4, 5, 6));
    EXPECT_EQ(ColorAdditions::transparentWomanColor().rgb(), QColor(1, 2, 3).rgb());
    EXPECT_EQ(ColorAdditions::transparentChildColor().rgb(), QColor(4, 5, 6).rgb());
    EXPECT_NEAR(ColorAdditions::transparentWomanColor().alphaF(), 0.7, 1e-4);
    EXPECT_NEAR(ColorAdditions::transparentChildColor().alphaF(), 0.7, 1e-4);
    EXPECT_FLOAT_EQ(ColorAdditions::womanColor().alphaF(), 1.0f);
}

TEST_F(ColorAdditionsTest, MissingOrDamagedSettingsGiveTheLaunchDefaults)
{
    EXPECT_EQ(ColorAdditions::manColor(), QColor::fromRgbF(0.6f, 0.7f, 1.0f));
    EXPECT_EQ(ColorAdditions::paneTabHeaderColor(), QColor::fromRgbF(0.7f, 0.81f, 0.985f));
    // Two kinds of damage: bytes that are no archive, and a readable archive that holds a string
    // instead of a colour.
    UserDefaults::standard().setValue(QStringLiteral("childColor"), QByteArray("not an archive"));
    UserDefaults::standard().setValue(QStringLiteral("womanColor"),
                                      KeyedArchiver::archivedDataWithRootObject(QStringLiteral("pink")));
    ColorAdditions::resetColorCache();
    EXPECT_EQ(ColorAdditions::childColor(), QColor::fromRgbF(1.0f, 1.0f, 0.7f));
    EXPECT_EQ(ColorAdditions::womanColor(), QColor::fromRgbF(1.0f, 0.7f, 0.6f));
    // These two report the lack instead of filling it: an empty optional for the damaged setting,
    // an invalid QColor for a key without a standard colour.
    EXPECT_FALSE(ColorAdditions::colorFromUserDefaults(QStringLiteral("childColor")).has_value());
    EXPECT_FALSE(ColorAdditions::standardColorForKey(QStringLiteral("panesBackgroundColor")).isValid());
}

TEST_F(ColorAdditionsTest, GenerationColoursCycleThroughSeventeenEntries)
{
    struct Case {
        int level;
        float red, green, blue;
    };
    // With 17 entries, level 17 gives the colour of 0 and 18 that of 1. Negative levels are
    // accepted too: -3 and -20 lie 17 apart and give the same colour.
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f},  {1, 0.5f, 1, 0.5f},  {5, 1, 1, 0.5f},     {6, 1, 0.1f, 0.1f},
        {11, 0.1f, 1, 1},    {12, 0.8f, 0.4f, 1}, {16, 1, 0.8f, 0.4f}, {17, 1, 0.5f, 0.5f},
        {18, 0.5f, 1, 0.5f}, {-3, 0.5f, 1, 1},    {-20, 0.5f, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColorAdditions::colorForHierarchicalLevel(c.level),
                  QColor::fromRgbF(c.red, c.green, c.blue))
            << c.level;
        const QColor transparent = ColorAdditions::transparentColorForHierarchicalLevel(c.level);
        EXPECT_EQ(transparent.rgb(), QColor::fromRgbF(c.red, c.green, c.blue).rgb()) << c.level;
        EXPECT_NEAR(transparent.alphaF(), 0.7, 1e-4) << c.level;
    }
}

TEST_F(ColorAdditionsTest, GenerationGreysDarkenFromLevelTwoToFive)
{
    // White is 1.0 up to level 1, then drops by 0.1 a level and stays at 0.6 from level 5: level 3
    // gives 1.0 - 2 * 0.1 = 0.8.
    const std::pair<int, float> cases[] = {{-4, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 0.9f}, {3, 0.8f},
                                           {4, 0.7f},  {5, 0.6f}, {6, 0.6f}, {40, 0.6f}};
    for (const auto &[level, white] : cases) {
        const QColor grey = ColorAdditions::grayscaleColorForHierarchicalLevel(level);
        EXPECT_NEAR(grey.redF(), white, 1e-3) << level;
        EXPECT_EQ(grey.red(), grey.green()) << level;
        EXPECT_EQ(grey.red(), grey.blue()) << level;
        EXPECT_FLOAT_EQ(grey.alphaF(), 1.0f) << level;
        EXPECT_NEAR(ColorAdditions::transparentGrayscaleColorForHierarchicalLevel(level).alphaF(), 0.7, 1e-4);
    }
}

} // namespace
