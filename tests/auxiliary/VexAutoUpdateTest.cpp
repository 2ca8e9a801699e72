/*
 * Tests the version comparison by itself and then whole update checks against a loopback server.
 * The fixture gives the checker temporary settings, a configuration map holding the server's
 * address, and handlers that record alerts and links instead of showing or opening them. A test
 * sets the reply, check() starts the request and waits for checkEnded, and the test then looks at
 * windows, alerts and links. The mark that the startup check is done is static and shared between
 * checkers, so SetUp resets it.
 */
#include "auxiliary/VexAutoUpdate.h"

#include "auxiliary/TessalineBundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(VexAutoUpdateVersions, ComparesDottedComponentsAsNumbers)
{
    // Components compare as numbers, so 1.10 is newer than 1.9 because 10 exceeds 9, although as
    // text it sorts lower. Missing components count as zero: 2.0 and 2 are equal, and an empty
    // version equals 0. The result means strictly newer, so equal versions give false both ways
    // round.
    const struct {
        const char *a, *b;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true}, {"1.9", "1.10", false}, {"2.0", "2", false},  {"2", "2.0", false},
        {"2.0.1", "2", true},  {"2", "2.0.1", false},  {"3", "2.9.9", true}, {"1.2", "1.2", false},
        {"", "0", false},      {"0.1", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VexAutoUpdate::compareVersionNumber(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.newer)
            << c.a << " vs " << c.b;
}

class VexAutoUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The settings live in a file in the test's own folder, so DontCheckForUpdates never
        // reaches the shared defaults.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.conf")));
        m_checker.setUserDefaults(m_defaults.get());
        // The first value is the shown version. The second, used for comparing, is empty here, so
        // 1.9 serves for both.
        m_checker.setApplicationInfo({QStringLiteral("1.9"), {}, QStringLiteral("Arborly"), {}});
        // A configured key that no string table knows stands for itself: here the address.
        m_configuration = {
            {QStringLiteral("VexUpdateInfoURL"), m_server.url(QStringLiteral("/info.plist")).toString()},
            {QStringLiteral("VexCheckForUpdateAtStartup"), 1}};
        // The source hands out a pointer to the map, not a copy, so tests can change the
        // configuration after SetUp and the next check sees it.
        m_checker.setConfigurationSource([this] { return &m_configuration; });
        m_checker.setAlertHandler([this](const QString &message, const QString &informative) {
            m_alerts.append(message + u'|' + informative);
        });
        m_checker.setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        m_server.setHandler([this](const LoopbackHttpServer::Request &) { return m_response; });
        VexAutoUpdate::resetStartupCheckForTesting();
    }

    // With dialog true the check behaves as if the user had asked and reports its outcome; with
    // false it speaks up just for a newer version. A failed ASSERT in here leaves this helper but
    // not the calling test.
    void check(bool dialog)
    {
        QSignalSpy ended(&m_checker, &VexAutoUpdate::checkEnded);
        m_checker.checkForUpdateWithDialog(dialog);
        // A check without an address may end during the call itself, and waiting then would run
        // into the timeout.
        if (ended.isEmpty()) {
            ASSERT_TRUE(ended.wait());
        }
    }

    void reply(const QVariantMap &info) { m_response = {200, {}, PropertyList::toData(info)}; }

    QTemporaryDir m_dir;
    // Declared before m_checker, which gets the bare pointer, so the settings are destroyed after
    // the checker.
    std::unique_ptr<UserDefaults> m_defaults;
    VexAutoUpdate m_checker;
    QVariantMap m_configuration;
    LoopbackHttpServer m_server;
    // A test that sets no reply gets a 404, which counts as a failed check.
    LoopbackHttpServer::Response m_response{404, {}, {}};
    QStringList m_alerts;
    QList<QUrl> m_opened;
};

TEST_F(VexAutoUpdateTest, ANewerVersionShowsItsNotesAndOpensOnlyAWebDownloadPage)
{
    // Semicolons separate the notes in the reply, and the window shows them as lines starting with
    // a dash.
    reply({{QStringLiteral("CurrentVersionNumber"), QStringLiteral("1.10")},
           {QStringLiteral("WhatsNewText"), QStringLiteral("Faster charts;New report;Fixes")},
           {QStringLiteral("DownloadURL"), QStringLiteral("https://example.org/download")}});
    check(false);
    QDialog *window = m_checker.updateInfoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_checker.currentVersionText()->text(), QStringLiteral("1.10"));
    EXPECT_EQ(m_checker.thisVersionText()->text(), QStringLiteral("1.9"));
    EXPECT_EQ(m_checker.whatsNewTextView()->toPlainText(),
              QStringLiteral("- Faster charts\n- New report\n- Fixes"));
    EXPECT_EQ(m_checker.informText()->text(), QStringLiteral("A new version of Arborly is available."));
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("older-update-checker")).ok());
    m_checker.downloadButton()->click();
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/download"))});
    EXPECT_FALSE(window->isVisible());
    // The address is dropped once used, so it cannot be carried over into a later check.
    EXPECT_TRUE(m_checker.downloadURL().isEmpty());

    // Version 2.0 is newer, so each reply does announce an update, but its address is not a web
    // page. downloadUpdate() is called directly, and the list must still hold just the https link
    // from above.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
        reply({{QStringLiteral("CurrentVersionNumber"), QStringLiteral("2.0")},
               {QStringLiteral("DownloadURL"), QString::fromLatin1(address)}});
        check(false);
        m_checker.downloadUpdate();
    }
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(VexAutoUpdateTest, TheComparisonVersionWinsOverTheShownOne)
{
    // The reply shows 5.0 but asks to be compared as 1.9, which equals the running version, so no
    // update is announced.
    reply({{QStringLiteral("CurrentVersionNumber"), QStringLiteral("5.0")},
           {QStringLiteral("VersionNumberForUpdateCheck"), QStringLiteral("1.9")}});
    check(true);
    EXPECT_FALSE(m_checker.updateInfoWindow()->isVisible());
    EXPECT_EQ(m_alerts, QStringList{TessalineBundle::localizedString("_AutoUpdateNoNewerVersion") +
                                    QStringLiteral("|Arborly 1.9 is the newest version available.")});

    m_alerts.clear();
    // The application now compares as 1.8 while still showing 1.9. The same reply becomes an
    // update, since 1.9 is newer than 1.8.
    m_checker.setApplicationInfo(
        {QStringLiteral("1.9"), QStringLiteral("1.8"), QStringLiteral("Arborly"), {}});
    check(true);
    EXPECT_TRUE(m_checker.updateInfoWindow()->isVisible());
    EXPECT_TRUE(m_alerts.isEmpty());
    m_checker.cancelUpdate();
}

TEST_F(VexAutoUpdateTest, SilentChecksShowNothingButANewerVersion)
{
    const QString failed = TessalineBundle::localizedString("_AutoUpdateConnectionFailed") + u'|' +
                           TessalineBundle::localizedString("_AutoUpdateConnectionFailedInfo");
    // askedAlerts is what the user sees after asking. The silent check of the same reply must show
    // nothing, so failures remain unnoticed there. A readable property list without a version
    // counts as a failed connection, just like an empty reply.
    const struct {
        const char *what;
        LoopbackHttpServer::Response response;
        QStringList askedAlerts;
    } cases[] = {
        {"same version",
         {200,
          {},
          PropertyList::toData(QVariantMap{{QStringLiteral("CurrentVersionNumber"), QStringLiteral("1.9")}})},
         {TessalineBundle::localizedString("_AutoUpdateNoNewerVersion") +
          QStringLiteral("|Arborly 1.9 is the newest version available.")}},
        {"404", {404, {}, "gone"}, {failed}},
        {"empty reply", {200, {}, {}}, {failed}},
        {"no version", {200, {}, PropertyList::toData(QVariantMap{{QStringLiteral("Other"), 1}})}, {failed}},
    };
    for (const auto &c : cases) {
        m_response = c.response;
        m_alerts.clear();
        check(false);
        EXPECT_TRUE(m_alerts.isEmpty()) << c.what;
        EXPECT_FALSE(m_checker.updateInfoWindow()->isVisible()) << c.what;
        check(true);
        EXPECT_EQ(m_alerts, c.askedAlerts) << c.what;
        EXPECT_FALSE(m_checker.progressWindow()->isVisible()) << c.what;
    }
    // An empty configuration has no address to ask, which is reported in the same words as a
    // failed connection.
    m_configuration.clear();
    m_alerts.clear();
    check(true);
    EXPECT_EQ(m_alerts, QStringList{failed});
}

TEST_F(VexAutoUpdateTest, TheStartupCheckHappensOnceAndOnlyWhenConfigured)
{
    reply({{QStringLiteral("CurrentVersionNumber"), QStringLiteral("1.9")}});
    // The user's refusal leaves the startup mark unset, so a later awakeFromNib can still check
    // once the setting is back to 0.
    m_defaults->setValue(QStringLiteral("DontCheckForUpdates"), 1);
    m_checker.awakeFromNib();
    EXPECT_FALSE(VexAutoUpdate::startupCheckDone());
    EXPECT_FALSE(m_checker.isChecking());

    m_defaults->setValue(QStringLiteral("DontCheckForUpdates"), 0);
    m_checker.awakeFromNib();
    EXPECT_TRUE(VexAutoUpdate::startupCheckDone());
    EXPECT_TRUE(m_checker.isChecking());
    // The spy can be made after the start because the reply arrives through the event loop, which
    // does not run again until wait().
    QSignalSpy ended(&m_checker, &VexAutoUpdate::checkEnded);
    ASSERT_TRUE(ended.wait());

    // A second checker finds the shared mark set and stays idle, so the server has still seen one
    // request.
    VexAutoUpdate second;
    second.setUserDefaults(m_defaults.get());
    second.setConfigurationSource([this] { return &m_configuration; });
    second.awakeFromNib();
    EXPECT_FALSE(second.isChecking());
    EXPECT_EQ(m_server.requests().size(), 1);

    VexAutoUpdate::resetStartupCheckForTesting();
    // Switched off in the configuration, the startup check does not run but still counts as done,
    // unlike the refusal in the user's settings above.
    m_configuration.insert(QStringLiteral("VexCheckForUpdateAtStartup"), 0);
    second.awakeFromNib();
    EXPECT_TRUE(VexAutoUpdate::startupCheckDone());
    EXPECT_FALSE(second.isChecking());
}

} // namespace
