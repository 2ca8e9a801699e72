/*
 * Checks how a text is looked up across string tables: in the requested language first, then in
 * the running language, with the key itself as the last answer. SetUp writes small tables for the
 * running language and for German, and the tests then build managers or ask for paths against
 * those files. A table is written before the manager that should see it is constructed. The texts
 * name their origin, so a wrong result shows which table answered.
 */
#include "platform/foundation/LocalizationManager.h"

#include "platform/foundation/LocalizedString.h"
#include "tests/support/TemporaryStringTables.h"

#include <gtest/gtest.h>

namespace {

class LocalizationManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The running language.
        write(QStringLiteral("strings"), QStringLiteral("Localizable"),
              "\"_A\" = \"running A\";\n\"_OnlyRunning\" = \"running only\";\n");
        write(QStringLiteral("strings"), QStringLiteral("EventStrings"), "\"_E\" = \"running event\";\n");
        // "_F" is left out of every German table, so a German lookup can find it only by falling
        // back to this one.
        write(QStringLiteral("strings"), QStringLiteral("FactStrings"), "\"_F\" = \"running fact\";\n");
        // German: three of the five tables.
        write(QStringLiteral("strings/de"), QStringLiteral("Localizable"), "\"_A\" = \"deutsch A\";\n");
        // "_Shared" stands in two German tables with different texts, which makes the merge order
        // visible: the table merged later wins.
        write(QStringLiteral("strings/de"), QStringLiteral("EventStrings"),
              "\"_Shared\" = \"event text\";\n\"_E\" = \"deutsch event\";\n");
        write(QStringLiteral("strings/de"), QStringLiteral("KinshipReport"),
              "\"_Shared\" = \"kinship text\";\n");
    }
    void write(const QString &folder, const QString &table, const QByteArray &text)
    {
        m_tables.write(folder, table, text);
    }

    TemporaryStringTables m_tables;
};

TEST_F(LocalizationManagerTest, MergesTheLanguageTablesInOrderAndFallsBackPerTableAndPerKey)
{
    const LocalizationManager german(QStringLiteral("de"));
    ASSERT_TRUE(german.hasLocalizationKeys());
    struct Row {
        const char *key;
        const char *text;
    };
    const Row rows[] = {
        {"_A", "deutsch A"},              // the language's main table
        {"_E", "deutsch event"},          // a later table of the language
        {"_Shared", "kinship text"},      // "KinshipReport" is merged after "EventStrings"
        {"_F", "running fact"},           // the language has no "FactStrings": the running one's
        {"_OnlyRunning", "running only"}, // in no merged table: the running main table
        {"_Nowhere", "_Nowhere"},         // in no table at all: the key
    };
    for (const Row &row : rows)
        EXPECT_EQ(german.localizedStringForKey(QString::fromLatin1(row.key)), QString::fromLatin1(row.text))
            << row.key;
}

TEST_F(LocalizationManagerTest, WithoutIdentifierOrWithAnUnknownOneTheRunningTablesAreMerged)
{
    // Joined to the "strings" folder, the last identifier would lead back to the German tables.
    // Getting "running A" and not "deutsch A" shows that it counts as unknown and is not followed
    // as a path.
    for (const QString &identifier : {QString(), QStringLiteral("fr"), QStringLiteral("../strings/de")}) {
        const LocalizationManager manager(identifier);
        EXPECT_TRUE(manager.hasLocalizationKeys()) << identifier.toStdString();
        EXPECT_EQ(manager.localizedStringForKey(QStringLiteral("_A")), QStringLiteral("running A"));
        EXPECT_EQ(manager.localizedStringForKey(QStringLiteral("_E")), QStringLiteral("running event"));
    }
}

TEST_F(LocalizationManagerTest, AnUnreadableMainTableMergesNothing)
{
    // The text has no closing quote and no semicolon, so the file exists but cannot be parsed.
    write(QStringLiteral("strings/it"), QStringLiteral("Localizable"), "\"_A\" = \"rotto");
    write(QStringLiteral("strings/it"), QStringLiteral("EventStrings"), "\"_E\" = \"evento\";\n");
    const LocalizationManager italian(QStringLiteral("it"));
    EXPECT_FALSE(italian.hasLocalizationKeys());
    // Both the Italian and the running "EventStrings" hold "_E", yet the key itself comes back:
    // neither is consulted once the main table has failed.
    EXPECT_EQ(italian.localizedStringForKey(QStringLiteral("_E")), QStringLiteral("_E"))
        << "the running main table has no _E, and no other table is merged";
    EXPECT_EQ(italian.localizedStringForKey(QStringLiteral("_A")), QStringLiteral("running A"));
}

TEST_F(LocalizationManagerTest, PathsPreferTheLanguageAndFallBackToTheRunningOne)
{
    EXPECT_TRUE(LocalizationManager::pathForFile(QStringLiteral("KinshipReport"), QStringLiteral("strings"),
                                                 QStringLiteral("de"))
                    .endsWith(QStringLiteral("/strings/de/KinshipReport.strings")));
    EXPECT_TRUE(LocalizationManager::pathForFile(QStringLiteral("FactStrings"), QStringLiteral("strings"),
                                                 QStringLiteral("de"))
                    .endsWith(QStringLiteral("/strings/FactStrings.strings")));
    // "KinshipReport" was written for German alone, so without a language there is no file to name
    // and the path is empty.
    EXPECT_TRUE(LocalizationManager::pathForFile(QStringLiteral("KinshipReport"), QStringLiteral("strings"),
                                                 QString())
                    .isEmpty());
}

} // namespace
