/*
 * Exercises a small HTTP server from the client's side, first through QNetworkAccessManager and
 * then with hand-written bytes on a TCP socket. The server starts with echo as its handler, so an
 * expected reply can be worked out from the request, while the server's own records and counters
 * show what it took in. The tests wait by running the event loop instead of blocking, because the
 * client's replies and sockets make progress only there.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// Answers "/search" with its query, "/upload" with the size of the body, anything else with its path.
Response echo(const Request &request)
{
    // The name is fully decoded, so the reply carries plain UTF-8 text and not percent escapes.
    if (request.path == u"/search"_s)
        return {200,
                {{"Content-Type", "text/plain"}},
                "name=" + request.query.queryItemValue(u"name"_s, QUrl::FullyDecoded).toUtf8()};
    // The size and the last four bytes together show that the whole body arrived: "0123456789" is
    // answered with 10 and "6789".
    if (request.path == u"/upload"_s)
        return {201, {{"X-Received", QByteArray::number(request.body.size())}}, request.body.right(4)};
    return {200, {}, request.path.toUtf8()};
}

// Members are destroyed in reverse order, so the network manager goes before the server it talks
// to.
class LoopbackHttpServerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.isListening()); }

    // Takes ownership of the reply and runs the event loop until it has finished, for at most ten
    // seconds. On a timeout the failure is recorded and the unfinished reply is still returned, so
    // callers check its error or status.
    std::unique_ptr<QNetworkReply> finished(QNetworkReply *reply)
    {
        std::unique_ptr<QNetworkReply> owned(reply);
        QSignalSpy spy(reply, &QNetworkReply::finished);
        // A signal sent before the spy was attached is not seen by it, so waiting on a reply that
        // is already finished would run to the limit.
        if (!reply->isFinished()) {
            EXPECT_TRUE(spy.wait(10000)) << "no reply in time";
        }
        return owned;
    }

    LoopbackHttpServer m_server{echo};
    QNetworkAccessManager m_network;
};

TEST_F(LoopbackHttpServerTest, ListensOnLoopbackOnly)
{
    const QUrl url = m_server.url(u"/a"_s);
    EXPECT_EQ(url.host(), u"127.0.0.1"_s);
    EXPECT_NE(m_server.port(), 0);
    EXPECT_EQ(url.port(), m_server.port());
    EXPECT_EQ(url.path(), u"/a"_s);
}

TEST_F(LoopbackHttpServerTest, GetWithQueryRoundTrip)
{
    QUrl url = m_server.url(u"/search"_s);
    QUrlQuery query;
    // An ampersand sent unescaped would end the value early, and the umlauts need escaping too;
    // the echoed name shows that both survive the trip.
    query.addQueryItem(u"name"_s, u"M\u00fcller & S\u00f6hne"_s);
    query.addQueryItem(u"page"_s, u"2"_s);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("X-Test", "yes");

    const auto reply = finished(m_network.get(request));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->rawHeader("Content-Type"), "text/plain");
    EXPECT_EQ(reply->readAll(), u"name=M\u00fcller & S\u00f6hne"_s.toUtf8());

    ASSERT_EQ(m_server.requests().size(), 1);
    const Request &received = m_server.requests().first();
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.path, u"/search"_s);
    EXPECT_EQ(received.query.queryItemValue(u"page"_s), u"2"_s);
    EXPECT_EQ(received.header("x-test"), "yes") << "header names compare case-insensitively";
    EXPECT_EQ(received.header("Host"), "127.0.0.1:" + QByteArray::number(m_server.port()));
    EXPECT_TRUE(received.body.isEmpty());
}

TEST_F(LoopbackHttpServerTest, PostWithBodyRoundTrip)
{
    QByteArray body(300 * 1024, '\0'); // large enough to arrive in several reads
    // The pattern repeats every 251 bytes, which does not divide the usual block sizes. A lost
    // block of 4096 bytes would shift the rest by 80 places and show in the comparison.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    QNetworkRequest request(m_server.url(u"/upload"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);

    const auto reply = finished(m_network.post(request, body));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->rawHeader("X-Received"), QByteArray::number(body.size()));
    EXPECT_EQ(reply->readAll(), body.right(4));

    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().method, "POST");
    EXPECT_EQ(m_server.requests().first().header("Content-Type"), "application/octet-stream");
    // Comparing inside EXPECT_TRUE keeps 300 KB of data out of a failure message.
    EXPECT_TRUE(m_server.requests().first().body == body);
}

TEST_F(LoopbackHttpServerTest, ClientReusesTheKeptAliveConnection)
{
    // Each request finishes before the next begins, so one connection is enough; requests sent
    // together could make the manager open several.
    for (const QString &path : {u"/one"_s, u"/two"_s, u"/three"_s}) {
        const auto reply = finished(m_network.get(QNetworkRequest(m_server.url(path))));
        ASSERT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_EQ(reply->readAll(), path.toUtf8());
    }
    EXPECT_EQ(m_server.requests().size(), 3);
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST_F(LoopbackHttpServerTest, WithoutHandlerAnswersNotFound)
{
    // An empty handler takes the place of echo. The request is still recorded, although it is
    // answered with 404.
    m_server.setHandler({});
    const auto reply = finished(m_network.get(QNetworkRequest(m_server.url(u"/x"_s))));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    EXPECT_EQ(m_server.requests().size(), 1);
}

// Raw sockets show what a client library hides: pipelining, split bodies, closing.
class LoopbackHttpServerWireTest : public LoopbackHttpServerTest {
protected:
    void SetUp() override
    {
        // The base check runs first, since the port is of use only once the server listens.
        LoopbackHttpServerTest::SetUp();
        m_client.connectToHost(QHostAddress::LocalHost, m_server.port());
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return m_client.state() == QAbstractSocket::ConnectedState; }, 5000));
    }

    // Reads until the received text ends with `ending`.
    bool receiveUntil(const QByteArray &ending)
    {
        // Text piles up in m_received from call to call, so tests clear it between exchanges. The
        // ending must be the very last bytes received; anything behind it keeps the wait going
        // until the time is up.
        return QTest::qWaitFor(
            [&] {
                m_received += m_client.readAll();
                return m_received.endsWith(ending);
            },
            5000);
    }

    bool closedByServer()
    {
        // The tests that ask this do not close the client's side, so an unconnected socket means
        // the other end hung up.
        return QTest::qWaitFor([this] { return m_client.state() == QAbstractSocket::UnconnectedState; },
                               5000);
    }

    QTcpSocket m_client;
    QByteArray m_received;
};

TEST_F(LoopbackHttpServerWireTest, PipelinedRequestsShareOneConnectionUntilClose)
{
    // Both requests go out in one write, so the server must find where the first ends and answer
    // in order. The lengths 6 and 7 are those of "/first" and "/second".
    m_client.write("GET /first HTTP/1.1\r\nHost: a\r\n\r\nGET /second HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(receiveUntil("/second"));
    EXPECT_EQ(m_received, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: keep-alive\r\n\r\n/first"
                          "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: keep-alive\r\n\r\n/second");
    // HTTP/1.1 keeps the connection: the next request goes over the same one (one connection in all).

    m_received.clear();
    m_client.write("GET /last HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(receiveUntil("/last"));
    EXPECT_TRUE(m_received.contains("Connection: close\r\n"));
    EXPECT_TRUE(closedByServer());
    EXPECT_EQ(m_server.requests().size(), 3);
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST_F(LoopbackHttpServerWireTest, HeldRepliesWaitForTheirReleaseAndAreCounted)
{
    m_server.holdReplies();
    m_client.write("GET /first HTTP/1.1\r\nHost: a\r\n\r\nGET /second HTTP/1.1\r\nHost: a\r\n\r\n");
    // The wait is on the server's record, because no reply bytes come to wait for while replies
    // are held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.requests().size() == 2; }));
    EXPECT_EQ(m_server.heldCount(), 2);
    EXPECT_EQ(m_server.answeredCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_client.bytesAvailable(), 0) << "nothing is written while held";

    m_server.releaseReplies();
    // The count is checked before the event loop runs again, so releasing must answer the held
    // requests within the call itself.
    EXPECT_EQ(m_server.answeredCount(), 2);
    ASSERT_TRUE(receiveUntil("/second"));
    EXPECT_TRUE(m_received.startsWith("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n"));
    EXPECT_LT(m_received.indexOf("/first"), m_received.indexOf("/second")) << "in the order received";

    // Released, the next request is answered at once; a held one whose client went is still counted.
    m_received.clear();
    m_client.write("GET /third HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(receiveUntil("/third"));
    EXPECT_EQ(m_server.answeredCount(), 3);
    m_server.holdReplies();
    m_client.write("GET /gone HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.requests().size() == 4; }));
    m_client.abort();
    m_server.releaseReplies();
    // The four are the two released together, the one answered directly, and the one whose client
    // had gone.
    EXPECT_EQ(m_server.answeredCount(), 4);
    EXPECT_EQ(m_server.heldCount(), 0);
}

TEST_F(LoopbackHttpServerWireTest, Http10ClosesUnlessAskedToKeepAlive)
{
    // Neither a Connection header nor a Host is sent. Version 1.0 closes by default, the reverse
    // of the 1.1 connection that stayed open above.
    m_client.write("GET /old HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(receiveUntil("/old"));
    EXPECT_TRUE(m_received.contains("Connection: close\r\n"));
    EXPECT_TRUE(closedByServer());
}

TEST_F(LoopbackHttpServerWireTest, BodyArrivingInPiecesIsWaitedFor)
{
    // The header promises ten bytes but only four follow.
    const QByteArray start = "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n0123";
    m_client.write(start);
    // Waiting for the byte count proves that the server has read this piece; otherwise an empty
    // record could just mean that nothing had arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([this, &start] { return m_server.bytesReceived() >= start.size(); }));
    EXPECT_TRUE(m_server.requests().isEmpty()) << "six bytes of the body are missing";
    // Six more bytes complete the body (4 + 6 = 10), and the next request follows directly. The
    // server must cut after the tenth byte and keep the rest as the start of a new request.
    m_client.write("456789GET /next HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(receiveUntil("/next"));
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[0].body, "0123456789");
    EXPECT_EQ(m_server.requests()[1].path, u"/next"_s);
    EXPECT_TRUE(m_received.startsWith("HTTP/1.1 201 Created\r\nX-Received: 10\r\n"));
}

TEST_F(LoopbackHttpServerWireTest, MalformedRequestsAreRefusedAndClosed)
{
    // In turn: a request line without its parts, a header line without a colon, a negative length
    // and a length that is no number.
    const QByteArray bad[] = {
        "NONSENSE\r\n\r\n",
        "GET /x HTTP/1.1\r\nno colon here\r\n\r\n",
        "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /x HTTP/1.1\r\nContent-Length: many\r\n\r\n",
    };
    for (const QByteArray &text : bad) {
        SCOPED_TRACE(text.toStdString());
        // Each refusal ends with the connection closed, so the first round uses the one from SetUp
        // and later rounds connect again.
        if (m_client.state() != QAbstractSocket::ConnectedState) {
            m_client.connectToHost(QHostAddress::LocalHost, m_server.port());
            ASSERT_TRUE(
                QTest::qWaitFor([this] { return m_client.state() == QAbstractSocket::ConnectedState; }));
        }
        m_received.clear();
        m_client.write(text);
        ASSERT_TRUE(receiveUntil("\r\n\r\n"));
        EXPECT_TRUE(m_received.startsWith("HTTP/1.1 400 Bad Request\r\n"));
        EXPECT_TRUE(closedByServer());
    }
    // A refused request never enters the record, unlike one answered with 404.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(LoopbackHttpServerWireTest, ChunkedBodiesAreNotImplemented)
{
    m_client.write("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    ASSERT_TRUE(receiveUntil("\r\n\r\n"));
    // Only the status code is fixed here; the wording after it is left open.
    EXPECT_TRUE(m_received.startsWith("HTTP/1.1 501 "));
    EXPECT_TRUE(closedByServer());
}

} // namespace
