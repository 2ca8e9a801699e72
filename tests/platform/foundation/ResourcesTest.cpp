/*
 * Checks how files are looked up by name, extension and subfolder, and listed by type, in a
 * resource directory that is global state: the fixture points it at a fresh temporary tree before
 * each test and resets it afterwards.
 */
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Has to come before the image is created, because QFile does not create missing folders.
        QDir(m_dir.path()).mkpath(QStringLiteral("images"));
        touch(QStringLiteral("Localizable.strings"));
        // Created in reverse order, so that a listing in order of creation is less likely to pass
        // as sorted.
        touch(QStringLiteral("b.hdbref"));
        touch(QStringLiteral("a.hdbref"));
        touch(QStringLiteral("images/Person.svg"));
        Resources::setResourceDirectory(m_dir.path());
    }
    // The setting outlives the fixture, and the temporary folder is about to be removed.
    void TearDown() override { Resources::setResourceDirectory({}); }

    void touch(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
};

TEST_F(ResourcesTest, FindsFilesByNameExtensionAndSubfolder)
{
    EXPECT_EQ(Resources::pathForResource(QStringLiteral("Localizable"), QStringLiteral("strings")),
              m_dir.filePath(QStringLiteral("Localizable.strings")));
    EXPECT_EQ(
        Resources::pathForResource(QStringLiteral("Person"), QStringLiteral("svg"), QStringLiteral("images")),
        m_dir.filePath(QStringLiteral("images/Person.svg")));
    EXPECT_TRUE(Resources::pathForResource(QStringLiteral("Missing"), QStringLiteral("strings")).isEmpty());
    // The folder exists under exactly this name, so finding a path is not enough: it has to be a
    // file.
    EXPECT_TRUE(Resources::pathForResource(QStringLiteral("images"), QString()).isEmpty())
        << "a folder is no file";
}

TEST_F(ResourcesTest, ListsFilesOfOneTypeSortedByName)
{
    const QStringList paths = Resources::pathsForResourcesOfType(QStringLiteral("hdbref"));
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].endsWith(QStringLiteral("/a.hdbref")));
    EXPECT_TRUE(paths[1].endsWith(QStringLiteral("/b.hdbref")));
}

} // namespace
