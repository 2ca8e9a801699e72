/*
 * Drives the update preference pane inside its preference window and compares what its controls
 * show with what the settings hold. A test lets the window controller create the pane, opens the
 * window, operates the check boxes and reads the stored values back. The pane works on the
 * process-wide standard settings, so the fixture removes the keys involved before and after each
 * test.
 */
#include "auxiliary/VXAutoUpdatePrefPane.h"
#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keys that clear() removes. One that a test writes but that is absent here would keep its value
// for the tests that follow.
const char *const paneKeys[] = {"DontCheckForUpdates", "acceptBetaUpdates", "sendAnonymousSystemProfile",
                                "profile_time", "lastUpdateCheckDate"};

class UpdatePrefPaneTest : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const char *key : paneKeys)
            UserDefaults::standard().removeValue(QString::fromLatin1(key));
    }
    UserDefaults &defaults() { return UserDefaults::standard(); }
};

TEST_F(UpdatePrefPaneTest, WithNothingStoredTheLaunchCheckIsOnAndTheRestOff)
{
    VexPreferenceWindowController controller;
    // The cast gives null if the controller returns another type of pane, so the pointer is
    // checked before its first use.
    auto *pane = qobject_cast<VXAutoUpdatePrefPane *>(controller.addAutoUpdatePrefPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->paneName(), TessalineBundle::localizedString(QStringLiteral("_AUTO_UP_UPDATE")));
    EXPECT_EQ(pane->nibName(), QStringLiteral("VXAutoUpdatePrefPane.nib"));
    EXPECT_FALSE(pane->icon().isNull());
    controller.open();
    ASSERT_EQ(controller.currentPane(), pane);
    EXPECT_TRUE(pane->checkForUpdatesCheckBox->isChecked());
    EXPECT_FALSE(pane->accpetsBetasCheckBox->isChecked());
    EXPECT_FALSE(pane->sendAnonymousSystemProfileCheckBox->isChecked());
    EXPECT_EQ(pane->checkForUpdatesCheckBox->text(), QStringLiteral("Check for updates at launch"));
    EXPECT_EQ(pane->lastUpdateCheckTextField->text(), QStringLiteral("Last check: Never"));
    EXPECT_EQ(pane->systemProfileInfoTextField->text(),
              TessalineBundle::localizedString(QStringLiteral("_AUTO_UP_SYSTEMPROFIL_INFO")));
    EXPECT_TRUE(
        WidgetTest::saveScreenshot(controller.window(), QStringLiteral("update-preference-pane")).ok());
}

TEST_F(UpdatePrefPaneTest, ClicksStoreTheSettingsAndWithdrawingConsentPostponesTheQuestion)
{
    VexPreferenceWindowController controller;
    auto *pane = qobject_cast<VXAutoUpdatePrefPane *>(controller.addAutoUpdatePrefPane());
    controller.open();
    pane->checkForUpdatesCheckBox->click();
    // The stored setting is the reverse of the box: unchecking it stores true for
    // DontCheckForUpdates.
    EXPECT_TRUE(defaults().boolean(QStringLiteral("DontCheckForUpdates")));
    pane->checkForUpdatesCheckBox->click();
    // Checking the box again stores an explicit false and does not remove the key, so hasValue()
    // stays true while boolean() is false.
    EXPECT_TRUE(defaults().hasValue(QStringLiteral("DontCheckForUpdates")));
    EXPECT_FALSE(defaults().boolean(QStringLiteral("DontCheckForUpdates")));
    pane->accpetsBetasCheckBox->click();
    EXPECT_TRUE(defaults().boolean(QStringLiteral("acceptBetaUpdates")));

    QDateTime now(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    // The clock holds now by reference, so assigning to now later moves the pane's time without
    // setting the clock again.
    pane->setClock([&now] { return now; });
    QTest::keyClick(pane->sendAnonymousSystemProfileCheckBox, Qt::Key_Space);
    EXPECT_TRUE(defaults().boolean(QStringLiteral("sendAnonymousSystemProfile")));
    // Giving consent plans no question; a date is stored only when consent is withdrawn.
    EXPECT_FALSE(defaults().hasValue(QStringLiteral("profile_time")));
    // Withdrawing consent postpones the question by half a year (182 days) from the moment of the click.
    QTest::keyClick(pane->sendAnonymousSystemProfileCheckBox, Qt::Key_Space);
    EXPECT_FALSE(defaults().boolean(QStringLiteral("sendAnonymousSystemProfile")));
    EXPECT_EQ(defaults().date(QStringLiteral("profile_time")), now.addDays(182));
    // Ninety seconds later consent is given and withdrawn once more. The date must count from this
    // second withdrawal: from 2026-05-01 08:01:30 it becomes 2026-10-30 08:01:30.
    now = now.addSecs(90);
    QTest::keyClick(pane->sendAnonymousSystemProfileCheckBox, Qt::Key_Space);
    QTest::keyClick(pane->sendAnonymousSystemProfileCheckBox, Qt::Key_Space);
    EXPECT_EQ(defaults().date(QStringLiteral("profile_time")), now.addDays(182));

    // The date of the last check shows when the pane shows again.
    const QDateTime checked(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC);
    defaults().setValue(QStringLiteral("lastUpdateCheckDate"), checked);
    // The date was written straight into the settings, so the label shows it only after the pane
    // has read them again.
    pane->update();
    EXPECT_TRUE(pane->lastUpdateCheckTextField->text().startsWith(QStringLiteral("Last check: ")));
    EXPECT_NE(pane->lastUpdateCheckTextField->text(), QStringLiteral("Last check: Never"));
    // Only the year is looked for, which leaves the order and format of the date open.
    EXPECT_TRUE(pane->lastUpdateCheckTextField->text().contains(QStringLiteral("26")) ||
                pane->lastUpdateCheckTextField->text().contains(QStringLiteral("2026")));
}

} // namespace
