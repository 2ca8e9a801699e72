/*
 * Runs the update flow from the check through the offer window and the download to the signature
 * check and the installer, against servers on the loopback address. The fixture gives VXAutoUpdate
 * its own settings files and replaces client, alerts, modal dialogs and link opener with
 * recorders, whose entries in m_events show the order of the callbacks. Tests choose the replies,
 * then call runCheck(), downloadAndWait() and installAndWait() in that order, since the later two
 * press buttons of the window the check opens. A check lasts as long as that window, so it must be
 * closed before another check can start.
 */
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/NibRegistry.h"
#include "auxiliary/TessalineBundle.h"
#include "auxiliary/UpdateSignature.h"
#include "auxiliary/VXAutoUpdateWindow.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/auxiliary/UpdateTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace UpdateTestSupport;

// Wraps a reply in the form the update check reads: status 200 with the map written as a property
// list.
LoopbackHttpServer::Response plistResponse(const QVariantMap &reply)
{
    return {200, {{"Content-Type", "application/xml"}}, PropertyList::toData(reply)};
}

// Answers every request with the same raw bytes and closes the connection: a reply the loopback
// server would complete (it always adds a Content-Length).
class RawReplyServer {
public:
    // Listens on a port picked by the system, which url() puts into the address. Everything runs
    // on the test's own thread, so replies go out only while the test runs its event loop.
    explicit RawReplyServer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A request may arrive in pieces. The bytes of one socket are gathered in a buffer
                // that its lambda keeps alive, and the reply goes out once the blank line after
                // the headers has arrived.
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    *received += socket->readAll();
                    if (!received->contains("\r\n\r\n"))
                        return;
                    socket->write(m_reply);
                    // The socket first sends what is still buffered and then closes; for a reply
                    // without a length this close marks the end of the body.
                    socket->disconnectFromHost();
                });
                // The socket is a child of the server and would otherwise stay until the server is
                // destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

class VXAutoUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This switch is static and thus outlives the fixture, so TearDown() turns it on again.
        // The test of the fade turns animations on for itself.
        VXAutoUpdateWindow::setAnimationsEnabled(false);
        ASSERT_TRUE(m_dir.isValid());
        // Both settings files lie in the test's temporary folder, which keeps the user's real
        // settings out of the tests. The shared one holds session_id and is_developer.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.conf")));
        m_shared = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("shared.conf")));
        m_update.setUserDefaults(m_defaults.get());
        m_update.setSharedDomain(m_shared.get());
        // Version 1.2 with build 120 is the installed state that newerReply() exceeds with 1.3 and
        // 130. The folder /opt/Arborly comes back as the installer's first argument.
        m_update.setApplicationInfo({QStringLiteral("Arborly"), QStringLiteral("120"), QStringLiteral("1.2"),
                                     QStringLiteral("Arborly"), QStringLiteral("/opt/Arborly"),
                                     TessalineBundle::imageNamed(QStringLiteral("UpdateIcon.png"))});
        m_client = std::make_shared<VXAutoUpdateClient>();
        m_client->updateResult = [this](int result) {
            m_events.append(QStringLiteral("updateResult:%1").arg(result));
        };
        m_client->updateDidEnd = [this] { m_events.append(QStringLiteral("updateDidEnd")); };
        m_client->updateInstallFailed = [this] { m_events.append(QStringLiteral("updateInstallFailed")); };
        m_client->prepareForUpdateInstallAsync = [this] {
            m_events.append(QStringLiteral("prepareAsync"));
            // The zero timer answers from the event loop, after the callback has returned, as an
            // asynchronous client would. m_refuseInstall is read only then, and m_update as
            // context drops the answer if it is destroyed first.
            QTimer::singleShot(0, &m_update, [this] {
                if (m_refuseInstall)
                    m_update.cancelInstallByClient();
                else
                    m_update.continueInstall();
            });
        };
        m_update.setClientDelegate(m_client);
        // Takes the place of the message box. The event entry records when the alert came, and
        // m_alerts keeps the whole alert so that its texts can be compared.
        m_update.setAlertHandler([this](const VXAutoUpdate::Alert &alert) {
            m_events.append(QStringLiteral("alert:") + alert.messageText);
            m_alerts.append(alert);
        });
        // Called in place of running the dialog modally. A test that expects a dialog sets
        // m_onModal to press its buttons; without it the dialog is only recorded and stays
        // unanswered.
        m_update.setModalRunner([this](QDialog *dialog) {
            m_events.append(QStringLiteral("modal:") + dialog->objectName());
            if (m_onModal)
                m_onModal(dialog);
        });
        m_update.setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        // answer() reads the response members when a request arrives, so a test can change them
        // between two checks.
        m_server.setHandler([this](const LoopbackHttpServer::Request &request) { return answer(request); });
        ASSERT_TRUE(m_server.isListening());
        // The check adds its own last part to this address: "/api" here becomes a request for
        // "/api/check".
        m_defaults->setValue(VXAutoUpdate::serviceURLKey(), m_server.url(QStringLiteral("/api")).toString());

        m_keys = makeKeyPair();
        // Packages are verified with this key in place of the built-in one until TearDown() clears
        // it, so signatures made with m_keys are accepted.
        UpdateSignature::setPublicKeyForTesting(m_keys.publicKey);
        m_record = m_dir.filePath(QStringLiteral("installer-record.txt"));
        // The installer started by the update inherits this variable and writes its arguments to
        // the named file.
        qputenv("ARBORLY_INSTALLER_RECORD", QFile::encodeName(m_record));
        m_package = m_dir.filePath(QStringLiteral("package.tar"));
        ASSERT_TRUE(writeArchive(m_package, installerPackageEntries()));
        // The bytes to be served are read back from the same file that is signed below, so
        // signature and download belong together.
        m_packageBytes = readFile(m_package);
        m_signature = signFile(m_package, m_keys.privateKey);
        ASSERT_EQ(m_signature.size(), 64);
    }

    void TearDown() override
    {
        VXAutoUpdateWindow::setAnimationsEnabled(true);
        UpdateSignature::setPublicKeyForTesting({});
        qunsetenv("ARBORLY_INSTALLER_RECORD");
    }

    // Serves the two addresses of the flow. Without m_packageResponse the signed package is sent;
    // other paths get a 404.
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request &request)
    {
        if (request.path == QStringLiteral("/api/check"))
            return m_checkResponse;
        if (request.path == QStringLiteral("/package.tar"))
            return m_packageResponse ? *m_packageResponse
                                     : LoopbackHttpServer::Response{200, {}, m_packageBytes};
        return {404, {}, "not here"};
    }

    // A complete offer of build 130 to the installed build 120. Tests change or remove keys in
    // their own copy to make the variants. The link and the image in the changelog serve the test
    // of the release notes, and the signature travels as Base64 text.
    QVariantMap newerReply() const
    {
        return {
            {QStringLiteral("new_version_available"), true},
            {QStringLiteral("marketing_number"), QStringLiteral("1.3")},
            {QStringLiteral("build_number"), 130},
            {QStringLiteral("changelog"),
             QStringLiteral("<h3>What is new</h3><ul><li>Faster import of large files</li>"
                            "<li>Sharper charts</li></ul><p><a href=\"https://example.org/notes\">More</a>"
                            " <img src=\"file:///etc/hostname\"></p>")},
            {QStringLiteral("url"), m_server.url(QStringLiteral("/package.tar")).toString()},
            {QStringLiteral("signature"), QString::fromLatin1(m_signature.toBase64())}};
    }

    // Runs a check and waits until it ends (or, with a newer build, until its window shows).
    void runCheck(bool dialog)
    {
        // Both spies must exist before the check starts, because a check that ends at once would
        // send its signal before a later spy could record it.
        QSignalSpy ended(&m_update, &VXAutoUpdate::checkEnded);
        QSignalSpy shown(&m_update, &VXAutoUpdate::updateWindowShown);
        m_update.checkForUpdateWithDialog(dialog);
        // There is nothing to wait for when the check was not started or has ended already, as
        // happens without a client, or when the window is already open.
        if (m_update.isChecking() && !m_update.updateWindow()) {
            ASSERT_TRUE(WidgetTest::waitUntil([&] { return !ended.isEmpty() || !shown.isEmpty(); }));
        }
        // updateDidEnd comes from the event loop after the end.
        QCoreApplication::processEvents();
    }

    // Gives an empty map both when no request has arrived and when the body cannot be read as a
    // property list.
    QVariantMap lastRequestBody() const
    {
        if (m_server.requests().isEmpty())
            return {};
        const Result<QVariant> body = PropertyList::fromData(m_server.requests().last().body);
        return body ? body->toMap() : QVariantMap();
    }

    // Presses the download button, so the update window must be open. The spy is made before the
    // click because an address that is refused ends the download within the click itself.
    void downloadAndWait()
    {
        QSignalSpy ended(&m_update, &VXAutoUpdate::downloadEnded);
        m_update.updateWindow()->loadButton->click();
        if (ended.isEmpty()) { // a download refused at its start ends at once
            ASSERT_TRUE(ended.wait());
        }
    }

    // Presses the install button and waits for the end of the attempt. The signal comes after
    // refused and failed attempts too, so the caller has to check the outcome through
    // installerRan() and m_events.
    void installAndWait()
    {
        QSignalSpy ended(&m_update, &VXAutoUpdate::installAttemptEnded);
        m_update.updateWindow()->installButton->click();
        if (ended.isEmpty()) {
            ASSERT_TRUE(ended.wait());
        }
    }

    // The test installer creates the record when it runs. The temporary folder is new for each
    // test, so a record cannot stem from an earlier one.
    bool installerRan() const { return QFileInfo::exists(m_record); }

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order: m_update goes before the settings it was given raw
    // pointers to, and these go before the folder that holds their files. Keep this order when
    // adding members.
    std::unique_ptr<UserDefaults> m_defaults, m_shared;
    VXAutoUpdate m_update;
    std::shared_ptr<VXAutoUpdateClient> m_client;
    LoopbackHttpServer m_server;
    LoopbackHttpServer::Response m_checkResponse{404, {}, {}};
    // Empty means that the signed package is served; a value replaces the whole response, status
    // and headers included.
    std::optional<LoopbackHttpServer::Response> m_packageResponse;
    QStringList m_events;
    QList<VXAutoUpdate::Alert> m_alerts;
    QList<QUrl> m_opened;
    std::function<void(QDialog *)> m_onModal;
    bool m_refuseInstall = false;
    KeyPair m_keys;
    QString m_record, m_package;
    QByteArray m_packageBytes, m_signature;
};

TEST_F(VXAutoUpdateTest, ASilentCheckWithLaunchChecksOffSendsAndReportsNothing)
{
    m_defaults->setValue(QStringLiteral("DontCheckForUpdates"), true);
    // A valid reply stands ready, so the empty request list shows that the check stopped before it
    // reached the network.
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    runCheck(false);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(m_events, QStringList());
    EXPECT_FALSE(m_update.isChecking());

    // The user's own check ignores the setting.
    runCheck(true);
    EXPECT_EQ(m_server.requests().size(), 1);
    // The client learns the result before the alert appears, and updateDidEnd comes last.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("updateResult:0"),
                                     QStringLiteral("alert:") +
                                         TessalineBundle::localizedString("_AutoUpdateNoNewerVersion"),
                                     QStringLiteral("updateDidEnd")}));
}

// Takes away one precondition at a time and restores it before the next, so each check has a
// single reason not to start. runCheck() does not wait here, because isChecking() is false when
// the call returns.
TEST_F(VXAutoUpdateTest, NoClientNoProgramIdentityOrNoAddressMeansNoCheck)
{
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    m_update.setClientDelegate(nullptr);
    runCheck(true);
    m_update.setClientDelegate(m_client);
    VXAutoUpdate::ApplicationInfo info = m_update.applicationInfo();
    // Clearing the build number alone is enough to stop the check, although the other details stay
    // filled in.
    info.bundleVersion.clear();
    m_update.setApplicationInfo(info);
    runCheck(true);
    info.bundleVersion = QStringLiteral("120");
    m_update.setApplicationInfo(info);
    m_defaults->setValue(VXAutoUpdate::serviceURLKey(), QString());
    runCheck(true);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(m_events, QStringList());
    EXPECT_FALSE(m_update.isChecking());
}

TEST_F(VXAutoUpdateTest, TheRequestTellsProductBuildChannelZoneAndLanguagesButNoProfileWithoutConsent)
{
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    // Taken before the check to bound the planned date from below, since the exact moment at which
    // it is computed is not known.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    runCheck(false);
    ASSERT_EQ(m_server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = m_server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/api/check"));
    const QVariantMap body = lastRequestBody();
    EXPECT_EQ(body.value(QStringLiteral("product_id")).toString(), QStringLiteral("Arborly"));
    EXPECT_EQ(body.value(QStringLiteral("bundle_id")).toLongLong(), 120);
    // 40 is the channel when none of the settings for early versions is stored.
    EXPECT_EQ(body.value(QStringLiteral("release_type")).toInt(), 40);
    EXPECT_EQ(body.value(QStringLiteral("timezone_offset")).toInt(),
              VXAutoUpdate::timezoneOffsetHours(QDateTime::currentDateTime()));
    const QVariantList languages = body.value(QStringLiteral("preferred_languages")).toList();
    ASSERT_FALSE(languages.isEmpty());
    // English closes the list whatever languages the machine prefers, which is why only the last
    // entry is compared.
    EXPECT_EQ(languages.last().toString(), QStringLiteral("en"));
    for (const char *key : {"session_id", "cpu_type", "num_of_cpus", "is_64_bit_cpu", "mem_mb"})
        EXPECT_FALSE(body.contains(QString::fromLatin1(key))) << key;
    // The first check asks nothing and plans the question for a day later.
    const QDateTime planned = m_defaults->date(QStringLiteral("profile_time"));
    // The date is the time of the check plus 86400 seconds, one day. It must therefore lie between
    // the start of the test plus a day and the present plus a day.
    EXPECT_GE(planned, before.addSecs(86400));
    EXPECT_LE(planned, QDateTime::currentDateTimeUtc().addSecs(86400));
    EXPECT_FALSE(m_events.contains(QStringLiteral("modal:anonymSystemInfoWindow")));
    EXPECT_TRUE(m_defaults->date(QStringLiteral("lastUpdateCheckDate")).isValid());
}

TEST_F(VXAutoUpdateTest, ChannelAndTimeZoneOffset)
{
    // Each row after the first adds a setting to those of the row above, and the lowest number
    // among the settings that are on wins: beta alone gives 30, alpha with beta 20, and all three
    // 10.
    const struct {
        std::vector<const char *> on;
        int channel;
    } channels[] = {
        {{}, 40},
        {{"acceptBetaUpdates"}, 30},
        {{"acceptKovariAlphaUpdates", "acceptBetaUpdates"}, 20},
        {{"acceptKovariDeveloperUpdates", "acceptKovariAlphaUpdates", "acceptBetaUpdates"}, 10},
    };
    for (const auto &c : channels) {
        // A settings file for each row keeps the keys of one row out of the next.
        UserDefaults defaults(m_dir.filePath(QStringLiteral("channel-%1.conf").arg(c.channel)));
        for (const char *key : c.on)
            defaults.setValue(QString::fromLatin1(key), true);
        EXPECT_EQ(VXAutoUpdate::releaseType(defaults), c.channel);
    }
    UserDefaults stringsOnly(m_dir.filePath(QStringLiteral("channel-false.conf")));
    // A stored false must count like an absent key and leave the channel at 40.
    stringsOnly.setValue(QStringLiteral("acceptBetaUpdates"), false);
    EXPECT_EQ(VXAutoUpdate::releaseType(stringsOnly), 40);

    // The fixed January date keeps summer time out of these zones. The offset is cut toward zero:
    // -3:30 in St. John's gives -3, where rounding down would give -4, and +5:45 in Kathmandu
    // gives 5.
    const QDate winter(2026, 1, 15);
    const struct {
        const char *zone;
        int hours;
    } zones[] = {{"America/St_Johns", -3}, {"Asia/Kathmandu", 5}, {"UTC", 0}, {"America/New_York", -5}};
    for (const auto &z : zones) {
        const QDateTime at(winter, QTime(12, 0), QTimeZone(z.zone));
        EXPECT_EQ(VXAutoUpdate::timezoneOffsetHours(at), z.hours) << z.zone;
    }
}

TEST_F(VXAutoUpdateTest, ConsentWhenDueIsAskedAndDecidesTheHardwareProfile)
{
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    // A date one minute in the past makes the question due in the next check, even in a silent
    // one.
    m_defaults->setValue(QStringLiteral("profile_time"), QDateTime::currentDateTimeUtc().addSecs(-60));
    m_onModal = [](QDialog *dialog) {
        auto *window = qobject_cast<VXAutoUpdateConsentWindow *>(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->profileHeaderTextfield->text(),
                  TessalineBundle::localizedString("_ANONYM_SYSTEMPROFIL"));
        EXPECT_TRUE(window->profileQuestionTextfield->text().contains(QStringLiteral("Arborly")));
        EXPECT_EQ(window->sendProfileButton->text(), TessalineBundle::localizedString("_AUTO_UP_SEND_INFOS"));
        // The dialog is handed over in place of being run, so the test shows it itself before
        // taking the picture and clicking.
        window->show();
        EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("update-consent-window")).ok());
        QTest::mouseClick(window->sendProfileButton, Qt::LeftButton);
    };
    runCheck(false);
    EXPECT_TRUE(m_events.contains(QStringLiteral("modal:anonymSystemInfoWindow")));
    EXPECT_TRUE(m_defaults->boolean(QStringLiteral("sendAnonymousSystemProfile")));
    // The consent given in the dialog already applies to the request of the same check, which
    // therefore carries the session and the hardware values.
    QVariantMap body = lastRequestBody();
    EXPECT_FALSE(body.value(QStringLiteral("session_id")).toString().isEmpty());
    EXPECT_FALSE(body.value(QStringLiteral("session_id")).toString().startsWith(QStringLiteral("kovari_")));
    EXPECT_FALSE(body.value(QStringLiteral("cpu_type")).toString().isEmpty());
    EXPECT_GE(body.value(QStringLiteral("num_of_cpus")).toInt(), 1);
    EXPECT_TRUE(body.contains(QStringLiteral("is_64_bit_cpu")));
    // The session id that was sent is also stored in the shared settings.
    const QString session = m_shared->string(QStringLiteral("session_id"));
    EXPECT_EQ(body.value(QStringLiteral("session_id")).toString(), session);

    // Consent withdrawn: asked again only after 182 days.
    m_defaults->setValue(QStringLiteral("sendAnonymousSystemProfile"), false);
    m_defaults->setValue(QStringLiteral("profile_time"), QDateTime::currentDateTimeUtc().addSecs(-60));
    m_onModal = [](QDialog *dialog) {
        QTest::mouseClick(qobject_cast<VXAutoUpdateConsentWindow *>(dialog)->cancelProfileButton,
                          Qt::LeftButton);
    };
    runCheck(false);
    body = lastRequestBody();
    EXPECT_FALSE(body.contains(QStringLiteral("session_id")));
    EXPECT_FALSE(body.contains(QStringLiteral("cpu_type")));
    EXPECT_FALSE(m_defaults->boolean(QStringLiteral("sendAnonymousSystemProfile")));
    // The stored date lies 182 days of 86400 seconds, or 15724800 seconds, after the answer. Time
    // has only moved on since, so the rest cannot be larger; the 120 seconds allow for a slow run.
    const qint64 ahead =
        QDateTime::currentDateTimeUtc().secsTo(m_defaults->date(QStringLiteral("profile_time")));
    EXPECT_GT(ahead, 15724800 - 120);
    EXPECT_LE(ahead, 15724800);
}

TEST_F(VXAutoUpdateTest, ADeveloperMachineSendsItsMarkedSessionButNoHardwareWithoutConsent)
{
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    // The developer flag in the shared settings is enough for a session id to be sent without
    // consent, while the hardware values stay out.
    m_shared->setValue(QStringLiteral("is_developer"), true);
    m_shared->setValue(QStringLiteral("session_id"), QStringLiteral("ABC"));
    runCheck(false);
    QVariantMap body = lastRequestBody();
    EXPECT_EQ(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("kovari_ABC"));
    EXPECT_FALSE(body.contains(QStringLiteral("cpu_type")));
    // An id that already starts with "kovari_" is sent unchanged and does not get the prefix a
    // second time.
    m_shared->setValue(QStringLiteral("session_id"), QStringLiteral("kovari_XYZ"));
    runCheck(false);
    EXPECT_EQ(lastRequestBody().value(QStringLiteral("session_id")).toString(), QStringLiteral("kovari_XYZ"));
}

TEST_F(VXAutoUpdateTest, EveryOutcomeReachesTheClientAndOnlyAnAskedCheckAlerts)
{
    const QString connectionFailed =
        QStringLiteral("alert:") + TessalineBundle::localizedString("_AutoUpdateConnectionFailed");
    // The order of events differs by outcome. With no newer build the result 0 comes before the
    // alert, whereas for an unusable reply the alert comes before the result -1. A 404 gives no
    // result at all, only updateDidEnd. Silent checks report the same without the alert.
    const struct {
        const char *what;
        LoopbackHttpServer::Response response;
        bool dialog;
        QStringList events;
        QString informative; // of the alert; empty: none expected or not compared
    } cases[] = {
        {"no newer, asked",
         plistResponse({{QStringLiteral("new_version_available"), false}}),
         true,
         {QStringLiteral("updateResult:0"),
          QStringLiteral("alert:") + TessalineBundle::localizedString("_AutoUpdateNoNewerVersion"),
          QStringLiteral("updateDidEnd")},
         QStringLiteral("Arborly 1.2 is the newest version available.")},
        {"no newer, silent",
         plistResponse({{QStringLiteral("new_version_available"), false}}),
         false,
         {QStringLiteral("updateResult:0"), QStringLiteral("updateDidEnd")}},
        {"no information, asked",
         plistResponse({{QStringLiteral("other"), 1}}),
         true,
         {connectionFailed, QStringLiteral("updateResult:-1"), QStringLiteral("updateDidEnd")},
         TessalineBundle::localizedString("_AutoUpdateNoUpdateInformationError")},
        {"unreadable reply, asked",
         {200, {}, "<html>not a plist</html>"},
         true,
         {connectionFailed, QStringLiteral("updateResult:-1"), QStringLiteral("updateDidEnd")}},
        {"unreadable reply, silent",
         {200, {}, "garbage"},
         false,
         {QStringLiteral("updateResult:-1"), QStringLiteral("updateDidEnd")}},
        {"404, asked", {404, {}, "missing"}, true, {connectionFailed, QStringLiteral("updateDidEnd")}},
        {"404, silent", {404, {}, "missing"}, false, {QStringLiteral("updateDidEnd")}},
    };
    for (const auto &c : cases) {
        // One updater runs through all rows, so the records are emptied for each. This works
        // because a row's check has ended before the next one begins.
        m_events.clear();
        m_alerts.clear();
        m_checkResponse = c.response;
        runCheck(c.dialog);
        EXPECT_EQ(m_events, c.events) << c.what;
        EXPECT_FALSE(m_update.isChecking()) << c.what;
        EXPECT_EQ(m_update.updateWindow(), nullptr) << c.what;
        if (!c.informative.isEmpty() && !m_alerts.isEmpty()) {
            EXPECT_EQ(m_alerts.first().informativeText, c.informative) << c.what;
        }
    }
    // A 404's alert tells what the server said.
    m_alerts.clear();
    m_checkResponse = {404, {}, "missing"};
    runCheck(true);
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_TRUE(m_alerts.first().informativeText.contains(QStringLiteral("Not Found")))
        << m_alerts.first().informativeText.toStdString();
}

TEST_F(VXAutoUpdateTest, AServerThatNeverAnswersEndsInATimeOutFailure)
{
    // The system accepts the connection for the listening socket, but nothing reads or answers the
    // request, so it hangs and is not refused.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    m_defaults->setValue(VXAutoUpdate::serviceURLKey(),
                         QStringLiteral("http://127.0.0.1:%1/api").arg(silent.serverPort()));
    // A short limit keeps the test quick. Like a 404, the time-out gives the client no
    // updateResult.
    m_update.setRequestTimeoutMilliseconds(150);
    runCheck(true);
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("alert:") +
                                         TessalineBundle::localizedString("_AutoUpdateConnectionFailed"),
                                     QStringLiteral("updateDidEnd")}));
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts.first().informativeText, TessalineBundle::localizedString("_AutoUpdateTimedOut"));
}

TEST_F(VXAutoUpdateTest, ASecureCheckGoesOutOnceTheTlsBackendIsLoadedAndReportsItsFailure)
{
    // The inner block closes the server at its end and leaves a port number where, as a rule,
    // nothing listens. The connection then fails without a TLS server being needed.
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        closedPort = closed.serverPort();
    }
    m_defaults->setValue(VXAutoUpdate::serviceURLKey(),
                         QStringLiteral("https://127.0.0.1:%1/api").arg(closedPort));
    for (int run = 0; run < 2; ++run) { // the first loads the backend on a worker, the second has it
        m_events.clear();
        // Both runs must give the same events, whether or not the backend has to be loaded first.
        runCheck(true);
        EXPECT_EQ(m_events, (QStringList{QStringLiteral("alert:") +
                                             TessalineBundle::localizedString("_AutoUpdateConnectionFailed"),
                                         QStringLiteral("updateDidEnd")}))
            << run;
        EXPECT_FALSE(m_update.isChecking());
    }
}

TEST_F(VXAutoUpdateTest, ADownloadThatStallsEndsInATimeOutFailure)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The check itself is answered as usual; only the package address leads to the silent server,
    // so the time-out strikes during the download.
    QVariantMap reply = newerReply();
    reply.insert(QStringLiteral("url"),
                 QStringLiteral("http://127.0.0.1:%1/package.tar").arg(silent.serverPort()));
    m_checkResponse = plistResponse(reply);
    m_update.setDownloadTimeoutMilliseconds(150);
    runCheck(true);
    downloadAndWait();
    // A failed download closes the window and so ends the check, which is why no
    // cancelAutoUpdate() follows.
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts.first().messageText, TessalineBundle::localizedString("_AutoUpdateDownloadFailed"));
    EXPECT_TRUE(m_alerts.first().informativeText.contains(QStringLiteral("no data arrived")));
    EXPECT_FALSE(installerRan());
}

TEST_F(VXAutoUpdateTest, ASecondCheckWhileOneRunsIsDropped)
{
    m_checkResponse = plistResponse({{QStringLiteral("new_version_available"), false}});
    // Called directly and not through runCheck(), because the second call has to come while the
    // first still waits for its reply.
    m_update.checkForUpdateWithDialog(false);
    EXPECT_TRUE(m_update.isChecking());
    m_update.checkForUpdateWithDialog(true);
    // A spy made after both calls is early enough, since the reply can arrive only once the event
    // loop runs.
    QSignalSpy ended(&m_update, &VXAutoUpdate::checkEnded);
    ASSERT_TRUE(ended.wait());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requests().size(), 1);
    // There is no alert, although the second call asked for a dialog: the running silent check
    // does not take over that wish.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("updateResult:0"), QStringLiteral("updateDidEnd")}));

    // While the update window is open the check still runs: a new one is dropped too.
    m_checkResponse = plistResponse(newerReply());
    runCheck(false);
    ASSERT_NE(m_update.updateWindow(), nullptr);
    m_update.checkForUpdateWithDialog(true);
    QCoreApplication::processEvents();
    // The two requests are the one of the first half and the silent check that opened the window;
    // the dropped calls sent none.
    EXPECT_EQ(m_server.requests().size(), 2);
    m_update.cancelAutoUpdate();
    EXPECT_FALSE(m_update.isChecking());
}

TEST_F(VXAutoUpdateTest, ASkippedBuildIsOfferedAgainOnlyWhenTheUserAsks)
{
    m_checkResponse = plistResponse(newerReply());
    // The stored number equals the offered build 130, so a silent check reports no window and
    // ends.
    m_defaults->setValue(QStringLiteral("autoUpdateSkipVersion"), 130);
    runCheck(false);
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    EXPECT_FALSE(m_update.isChecking());
    EXPECT_EQ(m_defaults->integer(QStringLiteral("autoUpdateSkipVersion")), 130);

    runCheck(true);
    ASSERT_NE(m_update.updateWindow(), nullptr);
    // The user's own check clears the skipped build, so it stays 0 until the skip button stores
    // 130 again.
    EXPECT_EQ(m_defaults->integer(QStringLiteral("autoUpdateSkipVersion")), 0);
    m_update.updateWindow()->skipVersionButton->click();
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    EXPECT_EQ(m_defaults->integer(QStringLiteral("autoUpdateSkipVersion")), 130);
    EXPECT_FALSE(m_update.isChecking());

    // Without a build number the offer counts as build -1; skipping it stores nothing.
    QVariantMap noBuild = newerReply();
    noBuild.remove(QStringLiteral("build_number"));
    m_checkResponse = plistResponse(noBuild);
    runCheck(false);
    ASSERT_NE(m_update.updateWindow(), nullptr);
    m_update.skipUpdate();
    EXPECT_EQ(m_defaults->integer(QStringLiteral("autoUpdateSkipVersion")), 0);
    // A stored -1 now matches the offer and hides it, which proves the number that a missing build
    // is given.
    m_defaults->setValue(QStringLiteral("autoUpdateSkipVersion"), -1);
    runCheck(false);
    EXPECT_EQ(m_update.updateWindow(), nullptr);
}

TEST_F(VXAutoUpdateTest, AMissingUpdateWindowEndsTheCheckWithoutWindow)
{
    // The builder is kept to register it again after the check. The registry is shared by the
    // whole process, and later tests need this window.
    const NibRegistry::Builder builder = NibRegistry::builderForNib(QStringLiteral("VXAutoUpdate.nib"));
    NibRegistry::unregisterNib(QStringLiteral("VXAutoUpdate.nib"));
    m_checkResponse = plistResponse(newerReply());
    runCheck(true);
    NibRegistry::registerNib(QStringLiteral("VXAutoUpdate.nib"), builder);
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    EXPECT_FALSE(m_update.isChecking());
    // The result 1 for a newer build has already reached the client when the window cannot be
    // made. The check then ends without an alert, although the user asked for it.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("updateResult:1"), QStringLiteral("updateDidEnd")}));
}

TEST_F(VXAutoUpdateTest, ASignedPackageIsDownloadedVerifiedAndItsInstallerRun)
{
    qint64 clock = 0;
    // Each reading of the clock moves it on by 100 ms, more than the 40 ms that must lie between
    // two changes of the progress text, so no step is left out.
    m_update.setClock([&] { return clock += 100; });
    m_checkResponse = plistResponse(newerReply());
    runCheck(true);
    VXAutoUpdateWindow *window = m_update.updateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentControlView(), window->controlViewDownloadButtons);
    EXPECT_EQ(window->windowTitle(),
              TessalineBundle::localizedString("_AutoUpdateSoftwareUpdate") + QStringLiteral(" (Arborly)"));
    EXPECT_EQ(window->newVersionTextField->text(),
              TessalineBundle::localizedString("_AutoUpdateActualVersion") + QStringLiteral(" 1.3"));
    EXPECT_EQ(window->currentVersionTextField->text(),
              TessalineBundle::localizedString("_AutoUpdateInstalledVersion") + QStringLiteral(" 1.2"));
    EXPECT_EQ(window->changesDescriptionTextField->text(), QStringLiteral("Changes since version 1.2:"));
    EXPECT_TRUE(window->webView->toPlainText().contains(QStringLiteral("Faster import of large files")));
    EXPECT_EQ(window->loadButton->text(), TessalineBundle::localizedString("_DOWNLOAD"));
    EXPECT_GE(window->loadButton->minimumWidth(), 96);
    EXPECT_FALSE(window->cancelButton->isHidden());
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("update-window-release-notes")).ok());

    // Clicked directly and not through downloadAndWait(), because the progress view is examined
    // before the event loop delivers any data.
    window->loadButton->click();
    // Before the event loop runs the download shows its progress view; what half of a 5 MB
    // package looks like.
    EXPECT_EQ(window->currentControlView(), window->controlViewDownloadProgress);
    // 5242880 bytes are 5 times 1048576, so the total reads 5.00 MB and the fraction 0.5 gives
    // 2.50 MB.
    m_update.expectedFileSizeReceived(5242880);
    m_update.takeProgress(0.5);
    EXPECT_EQ(window->progressTextField->text(), QStringLiteral("2.50 MB / 5.00 MB"));
    EXPECT_EQ(window->download_indicator->value(), window->download_indicator->maximum() / 2);
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("update-download-progress")).ok());
    // The spy is still in time, because the download started above cannot finish before wait()
    // runs the event loop.
    QSignalSpy downloaded(&m_update, &VXAutoUpdate::downloadEnded);
    ASSERT_TRUE(downloaded.wait());
    EXPECT_EQ(window->currentControlView(), window->controlViewInstallButtons);
    EXPECT_EQ(readFile(m_update.downloadedPackagePath()), m_packageBytes);
    EXPECT_EQ(QFileInfo(m_update.downloadedPackagePath()).fileName(), QStringLiteral("package.tar"));
    EXPECT_TRUE(m_update.downloadedPackagePath().startsWith(*Folders::privateTemporaryFolder()));
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("update-install-buttons")).ok());

    installAndWait();
    ASSERT_TRUE(installerRan());
    // The installer writes one argument per line, so the split gives the argument list back.
    const QStringList arguments = QString::fromUtf8(readFile(m_record)).split(u'\n', Qt::SkipEmptyParts);
    // The order is part of the agreement with the installer: program folder first, then the
    // process id, and the package path last. The third argument is only counted here.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("/opt/Arborly"));
    EXPECT_EQ(arguments[1], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(arguments[3], m_update.downloadedPackagePath());
    // The installer returned, so the program was not replaced: the failure report follows.
    EXPECT_EQ(m_events.mid(m_events.indexOf(QStringLiteral("prepareAsync"))),
              (QStringList{QStringLiteral("prepareAsync"), QStringLiteral("updateInstallFailed"),
                           QStringLiteral("alert:") +
                               TessalineBundle::localizedString("_AutoUpdateInstallFailed")}));
    // A failed installation keeps the window open with the install buttons, so the attempt can be
    // repeated without a new download.
    EXPECT_EQ(m_update.updateWindow(), window);
    EXPECT_EQ(window->currentControlView(), window->controlViewInstallButtons);
    m_update.cancelAutoUpdate();
    EXPECT_FALSE(m_update.isChecking());
}

TEST_F(VXAutoUpdateTest, AnAlteredUnsignedOrForeignSignedPackageIsNeverRun)
{
    QByteArray altered = m_packageBytes;
    // Flips one bit of the middle byte, so the length of the package stays the same and only the
    // content differs.
    altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 0x20);
    const KeyPair stranger = makeKeyPair();
    const QString strangerPath = m_dir.filePath(QStringLiteral("stranger.tar"));
    // This archive has the same entries and gets a valid signature of its own, so the unknown key
    // is the only reason to refuse it.
    ASSERT_TRUE(writeArchive(strangerPath, installerPackageEntries()));
    // Each row pairs the served bytes with the signature named in the reply. In the last row a
    // digest stands in for the signature; it can be computed without the private key and so proves
    // nothing about the sender.
    const struct {
        const char *what;
        QByteArray served;
        QVariant signature; // invalid: none in the reply
    } cases[] = {
        {"one byte changed", altered, QString::fromLatin1(m_signature.toBase64())},
        {"unsigned", m_packageBytes, QVariant()},
        {"signed by an unknown key", readFile(strangerPath),
         QString::fromLatin1(signFile(strangerPath, stranger.privateKey).toBase64())},
        {"digest in place of a signature", m_packageBytes,
         QString::fromLatin1(UpdateSignature::sha256OfFile(m_package)->toBase64())},
    };
    bool screenshotTaken = false;
    for (const auto &c : cases) {
        m_events.clear();
        m_alerts.clear();
        QVariantMap reply = newerReply();
        if (c.signature.isValid())
            reply.insert(QStringLiteral("signature"), c.signature);
        else
            reply.remove(QStringLiteral("signature"));
        m_checkResponse = plistResponse(reply);
        m_packageResponse = LoopbackHttpServer::Response{200, {}, c.served};
        runCheck(true);
        // Even an offer without a signature opens the window, and its package is downloaded. The
        // refusal comes only with the attempt to install.
        ASSERT_NE(m_update.updateWindow(), nullptr) << c.what;
        downloadAndWait();
        installAndWait();
        EXPECT_FALSE(installerRan()) << c.what;
        ASSERT_EQ(m_alerts.size(), 1) << c.what;
        EXPECT_EQ(m_alerts.first().messageText, TessalineBundle::localizedString("_AutoUpdateInstallFailed"))
            << c.what;
        EXPECT_TRUE(m_events.contains(QStringLiteral("updateInstallFailed"))) << c.what;
        // Nothing of the package was unpacked next to it.
        EXPECT_EQ(QFileInfo(m_update.downloadedPackagePath())
                      .dir()
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(m_update.downloadedPackagePath()).fileName()})
            << c.what;
        if (!screenshotTaken) {
            // The box is built from the recorded alert and shown without being run modally, so the
            // test does not wait for a click.
            std::unique_ptr<QMessageBox> box = VXAutoUpdate::makeAlertBox(m_alerts.first());
            box->show();
            EXPECT_TRUE(
                WidgetTest::saveScreenshot(box.get(), QStringLiteral("update-install-failed-bad-signature"))
                    .ok());
            screenshotTaken = true;
        }
        // The refused installation leaves the window open, and with it the check would still count
        // as running and the next row's check would be dropped.
        m_update.cancelAutoUpdate();
    }
}

// Makes three install attempts from one window, which stays open after a refusal. They cover an
// asynchronous refusal, a refusal within the synchronous callback, and a client without either
// callback.
TEST_F(VXAutoUpdateTest, ARefusedPreparationRunsNoInstaller)
{
    m_checkResponse = plistResponse(newerReply());
    m_refuseInstall = true;
    runCheck(true);
    downloadAndWait();
    installAndWait();
    EXPECT_FALSE(installerRan());
    EXPECT_TRUE(m_events.contains(QStringLiteral("prepareAsync")));
    EXPECT_TRUE(m_events.contains(QStringLiteral("alert:") +
                                  TessalineBundle::localizedString("_AutoUpdateInstallFailed")));

    // A client answering both preparations is asked only synchronously; a refusal during it stops
    // the installer as well.
    m_events.clear();
    // The fixture changes the client object it shares with the updater, so the next attempt uses
    // this callback without a new call of setClientDelegate().
    m_client->prepareForUpdateInstall = [this] {
        m_events.append(QStringLiteral("prepareSync"));
        m_update.cancelInstallByClient();
    };
    installAndWait();
    EXPECT_FALSE(installerRan());
    EXPECT_TRUE(m_events.contains(QStringLiteral("prepareSync")));
    EXPECT_FALSE(m_events.contains(QStringLiteral("prepareAsync")));

    // Neither answered: the installer runs at once.
    m_client->prepareForUpdateInstall = nullptr;
    m_client->prepareForUpdateInstallAsync = nullptr;
    installAndWait();
    EXPECT_TRUE(installerRan());
    m_update.cancelAutoUpdate();
}

TEST_F(VXAutoUpdateTest, AFailedDownloadClosesTheWindowAndTellsWhy)
{
    m_checkResponse = plistResponse(newerReply());
    m_packageResponse = LoopbackHttpServer::Response{404, {}, "gone"};
    runCheck(true);
    downloadAndWait();
    // Unlike a failed installation, a failed download leaves nothing to repeat: the window closes
    // and the check ends.
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    EXPECT_FALSE(m_update.isChecking());
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts.first().messageText, TessalineBundle::localizedString("_AutoUpdateDownloadFailed"));
    EXPECT_TRUE(m_alerts.first().informativeText.contains(QStringLiteral("404")));
}

TEST_F(VXAutoUpdateTest, APackageAddressThatIsNoWebAddressIsNeverFetched)
{
    // The file address, the plain path and the data address all lead to the real package, so
    // fetching them would succeed. The failure thus shows that the kind of address is refused.
    for (const QString &address :
         QStringList{QUrl::fromLocalFile(m_package).toString(), m_package,
                     QStringLiteral("ftp://127.0.0.1:%1/package.tar").arg(m_server.port()),
                     QStringLiteral("data:application/x-tar;base64,") +
                         QString::fromLatin1(m_packageBytes.toBase64())}) {
        m_alerts.clear();
        QVariantMap reply = newerReply();
        reply.insert(QStringLiteral("url"), address);
        m_checkResponse = plistResponse(reply);
        runCheck(true);
        ASSERT_NE(m_update.updateWindow(), nullptr) << address.left(60).toStdString();
        // The download ends at its start for such an address. Window and check end with it, so the
        // next address can be tried without cancelling.
        downloadAndWait();
        EXPECT_EQ(m_update.updateWindow(), nullptr);
        EXPECT_FALSE(m_update.isChecking());
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_EQ(m_alerts.first().messageText,
                  TessalineBundle::localizedString("_AutoUpdateDownloadFailed"));
        EXPECT_TRUE(m_update.downloadedPackagePath().isEmpty());
    }
    // The server saw the checks and nothing else, so the package was not requested from it.
    for (const LoopbackHttpServer::Request &request : m_server.requests())
        EXPECT_EQ(request.path, QStringLiteral("/api/check"));
    EXPECT_FALSE(installerRan());
}

TEST_F(VXAutoUpdateTest, ALengthOfZeroOrNoneCountsAsUnknown)
{
    const qint64 size = m_packageBytes.size();
    RawReplyServer noLength("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + m_packageBytes);
    // expectedLength is what the delegate must receive: the real size when the server names it,
    // and -1 both for a missing length and for a length of 0.
    const struct {
        const char *what;
        QString url;
        std::optional<LoopbackHttpServer::Response> served;
        double expectedLength;
        QByteArray content;
    } cases[] = {
        {"given", m_server.url(QStringLiteral("/package.tar")).toString(), std::nullopt, double(size),
         m_packageBytes},
        {"none", noLength.url(QStringLiteral("/package.tar")), std::nullopt, -1, m_packageBytes},
        {"zero",
         m_server.url(QStringLiteral("/package.tar")).toString(),
         LoopbackHttpServer::Response{200, {{"Content-Length", "0"}}, {}},
         -1,
         {}},
    };
    for (const auto &c : cases) {
        m_packageResponse = c.served;
        // Uses the downloader without the updater and its window; the four callbacks take the
        // length, the progress, the finished path and the error.
        VXDownloader downloader(c.url);
        QList<double> lengths, fractions;
        QString done;
        bool failed = false;
        downloader.setDelegate({[&](double length) { lengths.append(length); },
                                [&](double fraction) { fractions.append(fraction); },
                                [&](const QString &path) { done = path; },
                                [&](const VXDownloader::DownloadError &) { failed = true; }});
        downloader.startDownload();
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !done.isEmpty() || failed; })) << c.what;
        ASSERT_FALSE(failed) << c.what;
        // Comparing the whole list also checks that the length is reported exactly once.
        EXPECT_EQ(lengths, QList<double>{c.expectedLength}) << c.what;
        EXPECT_EQ(readFile(done), c.content) << c.what;
        for (double fraction : fractions) {
            if (c.expectedLength > 0) {
                EXPECT_TRUE(fraction >= 0 && fraction <= 1) << c.what << " " << fraction;
            } else {
                EXPECT_EQ(fraction, -1) << c.what; // never a division by an unknown length
            }
        }
        if (c.expectedLength > 0) {
            ASSERT_FALSE(fractions.isEmpty());
            // With a known length the last report is the full size divided by itself, which is
            // exactly 1.0.
            EXPECT_EQ(fractions.last(), 1.0);
        }
    }

    // The update window shows a busy bar and what has arrived so far.
    qint64 clock = 0;
    m_update.setClock([&] { return clock += 100; });
    QVariantMap reply = newerReply();
    reply.insert(QStringLiteral("url"), noLength.url(QStringLiteral("/package.tar")));
    m_checkResponse = plistResponse(reply);
    runCheck(true);
    ASSERT_NE(m_update.updateWindow(), nullptr);
    QProgressBar *bar = m_update.updateWindow()->download_indicator;
    downloadAndWait();
    // The expected text below is in KB, which holds only for a size above 1024 and up to 1048576
    // bytes; outside these bounds the comparison would use the wrong unit.
    ASSERT_GT(size, 1024);
    ASSERT_LE(size, 1048576);
    EXPECT_EQ(m_update.progressText(), QString::asprintf("%.2f KB", double(size) / 1024));
    // A maximum of 0, together with a minimum of 0, makes a QProgressBar show a busy indicator in
    // place of a percentage.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(readFile(m_update.downloadedPackagePath()), m_packageBytes);
    m_update.cancelAutoUpdate();
}

TEST_F(VXAutoUpdateTest, TheSuggestedFileNameCannotLeaveTheDownloadFolder)
{
    m_checkResponse = plistResponse(newerReply());
    // absolutePath() gives the parent of the private folder. That is where "../../.bashrc" would
    // lead from a download folder one level inside it.
    const QString outside =
        QFileInfo(*Folders::privateTemporaryFolder()).absolutePath() + QStringLiteral("/.bashrc");
    // Removes a file of this name left in the parent folder, so that its presence below could only
    // come from this download.
    QFile::remove(outside);
    m_packageResponse = LoopbackHttpServer::Response{
        200, {{"Content-Disposition", "attachment; filename=\"../../.bashrc\""}}, m_packageBytes};
    runCheck(true);
    downloadAndWait();
    const QString path = m_update.downloadedPackagePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral(".bashrc"));
    // The added slash keeps a neighbouring folder from matching whose name merely starts with the
    // same text.
    EXPECT_TRUE(path.startsWith(*Folders::privateTemporaryFolder() + u'/'));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // The last part of a name is kept, with backslashes counting as separators too: "a\..\b.zip"
    // gives "b.zip". The name ".." leaves nothing usable and becomes "update".
    EXPECT_EQ(VXDownloader::safeFileName(QStringLiteral("..")), QStringLiteral("update"));
    EXPECT_EQ(VXDownloader::safeFileName(QStringLiteral("a\\..\\b.zip")), QStringLiteral("b.zip"));
    EXPECT_EQ(VXDownloader::safeFileName(QStringLiteral("/etc/passwd")), QStringLiteral("passwd"));
    m_update.cancelAutoUpdate();
}

TEST_F(VXAutoUpdateTest, ProgressTextUnitsAndAtMostTwentyFiveChangesASecond)
{
    qint64 clock = 1000;
    m_update.setClock([&] { return clock; });
    // The total alone picks the unit for both numbers, and it must exceed a limit to move up: 1024
    // is still shown in Bytes, while 1025 gives KB. So half of 1048576 reads 512.00 KB of 1024.00
    // KB.
    const struct {
        double size;
        double fraction;
        const char *text;
    } cases[] = {
        {1024, 1.0, "1024.00 Bytes / 1024.00 Bytes"},     {1025, 0.0, "0.00 KB / 1.00 KB"},
        {1048576, 0.5, "512.00 KB / 1024.00 KB"},         {5242880, 0.5, "2.50 MB / 5.00 MB"},
        {1073741824.0 * 3, 1.0 / 3, "1.00 GB / 3.00 GB"}, {1099511627776.0 * 2, 0.25, "0.50 TB / 2.00 TB"},
    };
    for (const auto &c : cases) {
        m_update.expectedFileSizeReceived(c.size);
        // Moves the clock past the 40 ms limit, since the new text would otherwise be dropped.
        clock += 100;
        m_update.takeProgress(c.fraction);
        EXPECT_EQ(m_update.progressText(), QString::fromLatin1(c.text)) << c.size;
    }
    clock += 100;
    m_update.takeProgress(0.9);
    // The size is still the 2 TB of the last row, so 0.9 and 0.95 give 1.80 TB and 1.90 TB and the
    // two texts can be told apart.
    const QString shown = m_update.progressText();
    clock += 40; // not more than 0.04 s later
    m_update.takeProgress(0.95);
    EXPECT_EQ(m_update.progressText(), shown);
    // Now 41 ms have passed since the last change and the text may change again. One change in
    // more than 40 ms is at most 25 a second.
    clock += 1;
    m_update.takeProgress(0.95);
    EXPECT_NE(m_update.progressText(), shown);

    // A length of 0 is unknown: what arrived is shown, never a division by zero.
    clock += 100;
    m_update.expectedFileSizeReceived(0);
    // Without a known total the text has no second number, and nothing has arrived yet.
    EXPECT_EQ(m_update.progressText(), QStringLiteral("0.00 Bytes"));
}

TEST_F(VXAutoUpdateTest, EscapePressesTheCancelButtonOnShowUnlessInstallIsForced)
{
    m_checkResponse = plistResponse(newerReply());
    runCheck(true);
    ASSERT_NE(m_update.updateWindow(), nullptr);
    // Escape has the effect of the cancel button: the window closes and the check ends.
    QTest::keyClick(m_update.updateWindow(), Qt::Key_Escape);
    EXPECT_EQ(m_update.updateWindow(), nullptr);
    EXPECT_FALSE(m_update.isChecking());

    // The mode is set before the check, so the window opens with both ways out hidden, and Escape
    // then has no visible button to press.
    m_update.setForceInstallMode(true);
    runCheck(true);
    VXAutoUpdateWindow *window = m_update.updateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->cancelButton->isHidden());
    EXPECT_TRUE(window->skipVersionButton->isHidden());
    QTest::keyClick(window, Qt::Key_Escape);
    window->close(); // the title bar's close has no cancel to press either
    EXPECT_EQ(m_update.updateWindow(), window);
    EXPECT_TRUE(window->isVisible());
    m_update.setForceInstallMode(false);
    m_update.cancelAutoUpdate();
}

TEST_F(VXAutoUpdateTest, TheControlAreaFadesToItsNextViewAndTheNotesTakeTheHeightItGivesUp)
{
    QTcpServer silent; // the download never progresses, so only the switch moves
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QVariantMap reply = newerReply();
    reply.insert(QStringLiteral("url"),
                 QStringLiteral("http://127.0.0.1:%1/package.tar").arg(silent.serverPort()));
    m_checkResponse = plistResponse(reply);
    runCheck(true);
    VXAutoUpdateWindow *window = m_update.updateWindow();
    ASSERT_NE(window, nullptr);
    // The window must be on screen and laid out before its heights are measured.
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    // Turned on after the window is open, so that the fade measured here is the one started by the
    // click.
    VXAutoUpdateWindow::setAnimationsEnabled(true);
    const int buttonsHeight = window->controlsView->height();
    const int notesHeight = window->infoBox->height();

    QSignalSpy switched(window, &VXAutoUpdateWindow::controlViewSwitched);
    window->loadButton->click();
    EXPECT_TRUE(window->isSwitching());
    // The current view names the target as soon as the switch begins, while isSwitching() is still
    // true.
    EXPECT_EQ(window->currentControlView(), window->controlViewDownloadProgress);
    ASSERT_TRUE(switched.wait());
    EXPECT_FALSE(window->isSwitching());
    EXPECT_TRUE(window->controlViewDownloadProgress->isVisible());
    EXPECT_FALSE(window->controlViewDownloadButtons->isVisible());
    EXPECT_EQ(window->controlViewDownloadProgress->parentWidget(), window->controlsView);
    // The effect used for the fade has to be gone afterwards, so that the view is drawn normally
    // again.
    EXPECT_EQ(window->controlViewDownloadProgress->graphicsEffect(), nullptr);
    // Lets pending layout work finish before the heights are compared.
    QCoreApplication::processEvents();
    // The window keeps its height, so a change in one part appears reversed in the other: if the
    // control area shrinks by 20 pixels, change is -20 and the notes grow by 20.
    const int change = window->controlsView->height() - buttonsHeight;
    EXPECT_EQ(window->infoBox->height(), notesHeight - change);

    // A switch asked for while one runs first brings the running one to its end.
    window->showControlView(window->controlViewInstallButtons, 500);
    // This call finishes the switch to the install buttons at once, so the download progress is
    // hidden already, and then starts to fade from the buttons to the install progress.
    window->showControlView(window->controlViewInstallProgress, 500);
    EXPECT_FALSE(window->controlViewDownloadProgress->isVisible());
    EXPECT_EQ(window->controlViewInstallButtons->parentWidget(), window->controlsView); // now fading out
    EXPECT_EQ(window->currentControlView(), window->controlViewInstallProgress);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !window->isSwitching(); }));
    EXPECT_TRUE(window->controlViewInstallProgress->isVisible());
    EXPECT_FALSE(window->controlViewInstallButtons->isVisible());
    // A view that has been faded out is hidden and goes back to the window as its parent; only the
    // current one stays in the control area.
    EXPECT_EQ(window->controlViewInstallButtons->parentWidget(), window);
    m_update.cancelAutoUpdate();
}

TEST_F(VXAutoUpdateTest, ReleaseNotesLoadNothingAndOpenOnlyWebLinks)
{
    m_checkResponse = plistResponse(newerReply());
    runCheck(true);
    VXAutoUpdateWindow *window = m_update.updateWindow();
    ASSERT_NE(window, nullptr);
    // The changelog contains an image with this same address. An invalid value means that the
    // browser gets no data for it, not even from a local file.
    EXPECT_FALSE(
        window->webView
            ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
            .isValid());
    // The signal is sent directly, so the test needs no position of a link in the text. Of the six
    // addresses only the https and the http one may reach the opener, in the order sent.
    for (const char *link : {"https://example.org/notes", "http://example.org/", "file:///etc/passwd",
                             "javascript:alert(1)", "ftp://example.org/x", "mailto:a@example.org"})
        Q_EMIT window->webView->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/notes")),
                                     QUrl(QStringLiteral("http://example.org/"))}));
    m_update.cancelAutoUpdate();
}

} // namespace
