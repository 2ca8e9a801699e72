#include "auxiliary/TessalineBundle.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TessalineBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = Resources::resourceDirectory();
        ASSERT_TRUE(m_resources.isValid());
        Resources::setResourceDirectory(m_resources.path());
        clearLocalizedStringCache();
    }
    void TearDown() override
    {
        Resources::setResourceDirectory(m_previous);
        clearLocalizedStringCache();
    }

    void writeTable(const QString &folder, const QByteArray &text)
    {
        ASSERT_TRUE(QDir().mkpath(m_resources.path() + u'/' + folder));
        QFile table(m_resources.path() + u'/' + folder + QStringLiteral("/Localizable.strings"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(text);
    }

    QTemporaryDir m_resources;
    QString m_previous;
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
    clearLocalizedStringCache();
    EXPECT_EQ(TessalineBundle::localizedString(QStringLiteral("_VexPreferenceWindow_Title")),
              QStringLiteral("Preferences"));
}

} // namespace
