/*
 * Drives a link over real loopback TCP against a plain socket server and watches its signals for
 * delivery, loss and timeout. A link is connected first and accepted by the server after that, and
 * only then does the server's end of the connection exist to read from or write to. Failures after
 * a started attempt are expected through linkLost, not through the return value of
 * connectToAddress().
 */
#include "handheld/WayfarerLink.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server on loopback with one accepted connection.
struct Server {
    QTcpServer server;
    // Null until accept() succeeds. The server owns the socket, so it must not be deleted here or
    // used after the server is gone.
    QTcpSocket *peer = nullptr;

    quint16 listen()
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    // Connects the link to this server and accepts it.
    bool connect(WayfarerLink &link)
    {
        // The spy has to exist before the attempt starts, or a quick connection could be missed.
        QSignalSpy connected(&link, &WayfarerLink::connected);
        return link.connectToAddress(QStringLiteral("127.0.0.1"), listen()) && connected.wait(5000) &&
               accept();
    }
    bool accept()
    {
        // The event loop run while waiting for the link may already have taken the connection in;
        // waiting for a new one would then time out.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
};

TEST(WayfarerLinkTest, SendsAndReceivesFramedMessagesOverTcp)
{
    Server server;
    WayfarerLink link(WayfarerGeneration::Second);
    QSignalSpy received(&link, &WayfarerLink::messageReceived);
    QSignalSpy written(&link, &WayfarerLink::allDataWritten);
    ASSERT_TRUE(server.connect(link));

    // The data is large enough to reach the peer in several reads, so the loop below has to gather
    // them in its own reader.
    link.sendDictionary({{QStringLiteral("Command"), QStringLiteral("WriteDatabase")}},
                        QByteArray(300000, 's'));
    EXPECT_TRUE(written.wait(5000));
    WayfarerFrameReader reader(WayfarerGeneration::Second);
    std::optional<WayfarerMessage> atPeer;
    while (!atPeer && server.peer->waitForReadyRead(5000)) {
        reader.append(server.peer->readAll());
        atPeer = reader.takeMessage();
    }
    ASSERT_TRUE(atPeer.has_value());
    EXPECT_EQ(atPeer->data.size(), 300000);

    // The reply one byte per write: handled once, when whole.
    const QByteArray reply = WayfarerFraming::encodeMessage(
        WayfarerGeneration::Second, {{QStringLiteral("WayfarerVersion"), QStringLiteral("2.1")}});
    for (char byte : reply) {
        server.peer->write(&byte, 1);
        server.peer->flush();
        // Gives the link a chance to read between single bytes, so it meets partial headers and
        // archives.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(received.count() == 1 || received.wait(5000));
    // Counted again after the wait: one reply must give one signal, however many pieces it came
    // in.
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(
        received.at(0).at(0).value<WayfarerMessage>().dictionary.value(QStringLiteral("WayfarerVersion")),
        QStringLiteral("2.1"));
}

TEST(WayfarerLinkTest, AHostileHeaderClosesTheLinkAtOnce)
{
    Server server;
    WayfarerLink link(WayfarerGeneration::Second);
    QSignalSpy lost(&link, &WayfarerLink::linkLost);
    ASSERT_TRUE(server.connect(link));
    // Can only be made now, since the peer socket is null until the connection is accepted.
    QSignalSpy peerGone(server.peer, &QTcpSocket::disconnected);
    // A complete header with no body: the link has to give up on the announced length alone,
    // without waiting for the bytes.
    server.peer->write(QByteArray("2147483647").rightJustified(16, ' ') +
                       QByteArray("10").rightJustified(16, ' '));
    ASSERT_TRUE(lost.wait(5000));
    EXPECT_FALSE(link.isConnected());
    EXPECT_TRUE(peerGone.count() == 1 || peerGone.wait(5000));
}

TEST(WayfarerLinkTest, ARefusedConnectionIsALostLink)
{
    Server server;
    // Listening and closing again yields a port number on which nothing listens, so the system
    // refuses the connection.
    const quint16 port = server.listen();
    server.server.close();
    WayfarerLink link(WayfarerGeneration::Second);
    QSignalSpy lost(&link, &WayfarerLink::linkLost);
    // True means only that the attempt has begun; the refusal follows as linkLost.
    ASSERT_TRUE(link.connectToAddress(QStringLiteral("127.0.0.1"), port));
    EXPECT_TRUE(lost.wait(5000));
    // A host name is turned down at once by the return value, since the link takes numeric
    // addresses.
    EXPECT_FALSE(link.connectToAddress(QStringLiteral("anna.local")));
}

TEST(WayfarerLinkTest, APeerThatNeverAnswersTheConnectionTimesOut)
{
    // A listener on loopback whose queue of connections to accept is full: the system drops the
    // next connection's requests, so that connection neither completes nor fails on its own.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // The port was left at zero for bind() to choose, so it has to be read back before anyone can
    // connect.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);
    // Never accepted, and kept open to the end of the test: its place in the queue is what leaves
    // the link's connection unanswered.
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(filler.waitForConnected(5000)) << "the one place in the queue is taken";

    WayfarerLink link(WayfarerGeneration::Second);
    // Set before connecting, and far below the ten seconds waited for the loss, so a slow machine
    // does not fail the test.
    link.setConnectTimeout(200);
    QSignalSpy connected(&link, &WayfarerLink::connected);
    QSignalSpy lost(&link, &WayfarerLink::linkLost);
    ASSERT_TRUE(link.connectToAddress(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(lost.wait(10000));
    EXPECT_EQ(connected.count(), 0);
    // The text tells the link's own timeout from a refusal or another socket error.
    EXPECT_EQ(lost.first().first().toString(), QStringLiteral("The device did not answer the connection."));
    EXPECT_FALSE(link.isConnected());
    ::close(listener);
}

} // namespace
