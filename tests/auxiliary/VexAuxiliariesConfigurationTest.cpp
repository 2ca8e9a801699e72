#include "auxiliary/VexAuxiliariesConfiguration.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Resources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The dictionary is process-wide and read once, so its whole life is one test.
TEST(VexAuxiliariesConfiguration, ReadOnceWhenPresentSharedAndNeverWrittenBack)
{
    const QString previousResources = Resources::resourceDirectory();
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    Resources::setResourceDirectory(resources.path());
    const QString path = resources.path() + QStringLiteral("/TessalineConfiguration.plist");

    // Missing: no dictionary, and the next call tries again.
    EXPECT_EQ(VexAuxiliariesConfiguration::GetMutableConfiguration(), nullptr);

    // Unreadable: still none.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><dict><key>broken");
    damaged.close();
    EXPECT_EQ(VexAuxiliariesConfiguration::GetMutableConfiguration(), nullptr);

    const QVariantMap original{{QStringLiteral("VexCheckForUpdateAtStartup"), 1},
                               {QStringLiteral("VexUpdateInfoURL"), QStringLiteral("_UpdateInfoURL")}};
    ASSERT_TRUE(PropertyList::writeFile(path, original).ok());
    QVariantMap *configuration = VexAuxiliariesConfiguration::GetMutableConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->value(QStringLiteral("VexCheckForUpdateAtStartup")).toInt(), 1);
    EXPECT_EQ(configuration->value(QStringLiteral("VexUpdateInfoURL")).toString(),
              QStringLiteral("_UpdateInfoURL"));

    // A later change on disk is not read; a caller's change is seen by every later caller.
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{QStringLiteral("Other"), 2}}).ok());
    configuration->insert(QStringLiteral("VexCheckForUpdateAtStartup"), 0);
    QVariantMap *again = VexAuxiliariesConfiguration::GetMutableConfiguration();
    EXPECT_EQ(again, configuration);
    EXPECT_EQ(again->value(QStringLiteral("VexCheckForUpdateAtStartup")).toInt(), 0);
    EXPECT_FALSE(again->contains(QStringLiteral("Other")));

    const Result<QVariant> onDisk = PropertyList::readFile(path);
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(onDisk->toMap(), (QVariantMap{{QStringLiteral("Other"), 2}}));

    Resources::setResourceDirectory(previousResources);
}

} // namespace
