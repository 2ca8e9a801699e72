/*
 * Checks that library texts come from the string table in the library's own folder, found under
 * either of two folder names, and that a key without an entry is returned unchanged. The fixture
 * tests first write the tables they need into temporary folders and then call the static lookups.
 * The last test uses no fixture and reads the table that ships with the program.
 */
#include "auxiliary/TessalineBundle.h"

#include "platform/foundation/LocalizedString.h"
#include "tests/support/TemporaryStringTables.h"

#include <gtest/gtest.h>

namespace {

class TessalineBundleTest : public testing::Test {
protected:
    void writeTable(const QString &folder, const QByteArray &text)
    {
        m_tables.write(folder, QStringLiteral("Localizable"), text);
    }

    TemporaryStringTables m_tables;
};

TEST_F(TessalineBundleTest, TextsComeFromTheLibraryTableNotTheProgramTable)
{
    writeTable(QStringLiteral("Tessaline"), "\"_Key\" = \"library text\";\n");
    writeTable(QStringLiteral("strings"), "\"_Key\" = \"program text\";\n");
    EXPECT_EQ(TessalineBundle::frameworkBundle(), QStringLiteral("Tessaline"));
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_Key")), QStringLiteral("library text"));
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_Missing")), QStringLiteral("_Missing"));
}

TEST_F(TessalineBundleTest, OlderFolderNameIsFoundWhenTheFirstIsAbsent)
{
    // Only the second folder name gets a table, so the lookup has to pass over the absent
    // "Tessaline" folder.
    writeTable(QStringLiteral("Tessaline GC"), "\"_Key\" = \"older folder\";\n");
    EXPECT_EQ(TessalineBundle::frameworkBundle(), QStringLiteral("Tessaline GC"));
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_Key")), QStringLiteral("older folder"));
}

TEST_F(TessalineBundleTest, WithoutLibraryFolderTextsAreTheirKeys)
{
    EXPECT_TRUE(TessalineBundle::frameworkBundle().isEmpty());
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_Key")), QStringLiteral("_Key"));
}

TEST(TessalineBundle, TheShippedTableHoldsTheWindowTitle)
{
    // A text cached by an earlier lookup could answer in place of the shipped table, so the cache
    // is emptied first.
    clearLocalizedStringCache();
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_VexPreferenceWindow_Title")),
              QStringLiteral("Preferences"));
}

} // namespace
