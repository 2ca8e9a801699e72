// The application controller's share of the update client: the launch check, the menu command,
// the update preference pane and closing every document before an install.

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/VXAutoUpdateWindow.h"
#include "auxiliary/VexPreferencePane.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "model/ContextOperations.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryFile>

namespace {

// Runs the application controller against a local HTTP server in place of the update service. The
// server's standard answer is that there is no new version.
class AutoUpdateHookTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_server.setHandler([](const LoopbackHttpServer::Request &) {
            return LoopbackHttpServer::Response{
                200, {}, PropertyList::toData(QVariantMap{{QStringLiteral("new_version_available"), false}})};
        });
        // Has to be in place before a test starts a check, so that the request goes to the local
        // server. TearDown removes it again because the defaults outlive the fixture.
        UserDefaults::standard().setValue(VXAutoUpdate::serviceURLKey(), m_server.url().toString());
        // Swallows the update client's alerts, so none of them waits for a user. A test that wants
        // to see them sets its own handler.
        controller().autoUpdate()->setAlertHandler([](const VXAutoUpdate::Alert &) {});
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(VXAutoUpdate::serviceURLKey());
        ShellFixture::TearDown();
    }

    // Brings the update client to its install step: a window on the install buttons and a
    // downloaded file, then asks for the install; answers whether the controller let it go on.
    bool installAnswer()
    {
        VXAutoUpdate *update = controller().autoUpdate();
        const QVariantMap reply{{QStringLiteral("new_version_available"), true},
                                {QStringLiteral("marketing_number"), QStringLiteral("9.0")}};
        // Hands the reply straight to the client, so the server's "no new version" answer plays no
        // part here.
        update->handleUpdateInfo(&reply);
        EXPECT_NE(update->updateWindow(), nullptr);
        // QTemporaryFile deletes its file at the end of this function, so the file exists
        // throughout the install step. It has a name only once it is open.
        QTemporaryFile package;
        EXPECT_TRUE(package.open());
        update->downloadDone(package.fileName());
        // The spy must exist before the install is asked for, or it could miss the signal. wait()
        // needs an emission that arrives after it is called, so the answer has to come through the
        // event loop.
        QSignalSpy answered(update, &VXAutoUpdate::installPreparationEnded);
        update->installUpdate();
        EXPECT_TRUE(answered.wait());
        // Ends this attempt, so a test can call installAnswer() again and start from the
        // beginning.
        update->cancelAutoUpdate();
        return !answered.isEmpty() && answered.first().first().toBool();
    }

    LoopbackHttpServer m_server;
};

TEST_F(AutoUpdateHookTest, TheLaunchCheckStartsSilentlyOnceTheFirstWindowShows)
{
    controller().launch({});
    // Not during the launch itself: the start window is up first.
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !m_server.requests().isEmpty(); }));
    EXPECT_EQ(m_server.requests().first().path, QStringLiteral("/check"));
    // Lets the check finish, so that no reply is still on its way when the fixture is taken down.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !controller().autoUpdate()->isChecking(); }));
}

TEST_F(AutoUpdateHookTest, TheMenuCommandChecksWithDialogs)
{
    MyDocument *document = controller().newDocument();
    QAction *command = nullptr;
    // Searches the whole menu bar, submenus included, so the test does not depend on which menu
    // holds the command.
    for (QAction *action : document->mainWindow()->menuBar()->findChildren<QAction *>()) {
        if (action->text() == localizedString(QStringLiteral("_MainWindowMenu_CheckForUpdates")))
            command = action;
    }
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Check for Updates…"));
    QStringList alerts;
    // Replaces the silent handler from SetUp. The local list hides the fixture's own alerts, which
    // holds document alerts.
    controller().autoUpdate()->setAlertHandler(
        [&](const VXAutoUpdate::Alert &alert) { alerts.append(alert.messageText); });
    command->trigger();
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("You are up to date.")});
}

TEST_F(AutoUpdateHookTest, AnInstallGoesOnOnlyWhenEveryDocumentClosed)
{
    EXPECT_TRUE(installAnswer()) << "no documents";

    MyDocument *edited = controller().newDocument();
    // The new person makes the document edited, so closing it has to ask. The answer queued next
    // cancels, which stops the install and keeps the document open.
    ContextOperations::createNewPerson(*edited->managedObjectContext());
    alertAnswers.push_back(2); // cancel
    EXPECT_FALSE(installAnswer());
    EXPECT_EQ(controller().documents().size(), 1);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));

    // Now two documents are open, the edited one left from the cancelled attempt and this one. The
    // queue holds an answer for each.
    controller().newDocument();
    alertAnswers.push_back(1); // don't save, for each of the two
    alertAnswers.push_back(1);
    EXPECT_TRUE(installAnswer());
    // Waits for the list to empty, as the answer may come before the last document has left it.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return controller().documents().isEmpty(); }));
}

TEST_F(AutoUpdateHookTest, TheUpdatePaneFollowsTheProgramsPanes)
{
    controller().addPreferencePanes();
    const QList<VexPreferencePane *> panes = controller().preferenceWindowController()->panes();
    ASSERT_FALSE(panes.isEmpty());
    EXPECT_EQ(panes.last()->nibName(), QStringLiteral("VXAutoUpdatePrefPane.nib"));
    // Adding a second time must leave the number of panes as it was; the update pane is not added
    // twice.
    controller().addPreferencePanes();
    EXPECT_EQ(controller().preferenceWindowController()->panes().size(), panes.size());

    // Chosen in the program's own preference window.
    VexPreferenceWindowController *preferences = controller().preferenceWindowController();
    controller().openPreferences();
    preferences->selectionChanged(QStringLiteral("VXAutoUpdatePrefPane.nib"));
    ASSERT_EQ(preferences->currentPane(), panes.last());
    EXPECT_TRUE(panes.last()->contentView()->isVisible());
    EXPECT_TRUE(
        WidgetTest::saveScreenshot(preferences->window(), QStringLiteral("app-preferences-update-pane"))
            .ok());
}

} // namespace
