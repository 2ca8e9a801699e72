/*
 * Runs the service browser against a real peer process, from the service's announcement to its
 * withdrawal, and separately checks how a service name splits into its parts. The browser and its
 * spies are set up before the peer starts, so no announcement is missed. The peer reports on its
 * standard output and takes orders on its input. Waiting runs the Qt event loop, so browser
 * signals can arrive while the test is still waiting for the peer's output.
 */
#include "handheld/WayfarerServiceBrowser.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString annasName = QStringLiteral("Anna's handheld\u00a7\u00a7\u00a7Phone\u00a7\u00a7\u00a72");

// The peer program publishing one service until told to withdraw it.
struct PeerProgram {
    QProcess process;
    explicit PeerProgram(const QString &name)
    {
        process.start(QStringLiteral(WAYFARER_PEER_PROGRAM), {name, QStringLiteral("2.1")});
    }
    ~PeerProgram()
    {
        // The end of its input makes the peer quit by itself. The kill is for one still running
        // after five seconds, and the second wait then collects it.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    bool waitForLine(const QByteArray &line)
    {
        // Output accumulates across reads, so a word split between two chunks is still found. The
        // match is on a substring, not on a whole line.
        return QTest::qWaitFor([&] { return output.contains(line) || (read(), output.contains(line)); },
                               10000);
    }
    void read() { output += process.readAllStandardOutput(); }
    QByteArray output;
};

TEST(WayfarerDiscoveryTest, APublishedDeviceIsOneResolvedServiceAndGoesWhenWithdrawn)
{
    WayfarerServiceBrowser browser;
    QSignalSpy found(&browser, &WayfarerServiceBrowser::serviceFound);
    QSignalSpy resolved(&browser, &WayfarerServiceBrowser::serviceResolved);
    QSignalSpy removed(&browser, &WayfarerServiceBrowser::serviceRemoved);
    ASSERT_TRUE(browser.start());

    PeerProgram peer(annasName);
    ASSERT_TRUE(peer.waitForLine("published")) << peer.process.readAllStandardError().constData();
    // The signal may already have come while waitForLine ran the event loop, and wait() sees later
    // emissions only, so the count is checked first.
    ASSERT_TRUE(found.count() > 0 || found.wait(3000));
    ASSERT_EQ(browser.services().size(), 1);
    const WayfarerNetServicePtr service = browser.services().first();
    EXPECT_EQ(service->name, annasName);
    EXPECT_EQ(service->deviceName(), QStringLiteral("Anna's handheld"));
    EXPECT_EQ(service->deviceType(), QStringLiteral("Phone"));
    EXPECT_EQ(service->deviceWyfMajorVersion(), QStringLiteral("2"));

    // Seen on both ends of the namespace's veth pair, listed once, resolved to an address.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.sightingCount(service) == 2; }, 3000));
    EXPECT_EQ(found.count(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return service->hostAddress.startsWith(QStringLiteral("10.231.")); }, 5000))
        << service->hostAddress.toStdString();
    EXPECT_FALSE(service->hostAddress.endsWith(QStringLiteral(".local")));

    peer.process.write("withdraw\n");
    ASSERT_TRUE(removed.count() > 0 || removed.wait(3000));
    EXPECT_TRUE(browser.services().isEmpty());
    EXPECT_EQ(removed.at(0).at(0).value<WayfarerNetServicePtr>(), service);
}

TEST(WayfarerDiscoveryTest, NamePartsFollowTheSeparator)
{
    const QString s = WayfarerNetService::separator();
    // A missing type reads as empty and a missing major version as "1"; a fourth part, the "x"
    // below, is ignored.
    struct Case {
        QString name;
        const char *device, *type, *major;
        bool isDevice;
    } cases[] = {
        {QStringLiteral("Desk") + s + QStringLiteral("Pad"), "Desk", "Pad", "1", true},
        {QStringLiteral("Desk") + s + QStringLiteral("Phone") + s + QStringLiteral("2") + s +
             QStringLiteral("x"),
         "Desk", "Phone", "2", true},
        {QStringLiteral("Desk") + s + QStringLiteral("Phone") + s + QStringLiteral("3"), "Desk", "Phone", "3",
         true},
        {QStringLiteral("Printer in the hall"), "Printer in the hall", "", "1", false},
    };
    for (const Case &c : cases) {
        WayfarerNetService service;
        service.name = c.name;
        EXPECT_EQ(service.deviceName(), QString::fromUtf8(c.device));
        EXPECT_EQ(service.deviceType(), QString::fromUtf8(c.type));
        EXPECT_EQ(service.deviceWyfMajorVersion(), QString::fromUtf8(c.major));
        EXPECT_EQ(service.isDeviceName(), c.isDevice);
    }
}

} // namespace
