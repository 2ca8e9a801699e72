#pragma once
// A small HTTP/1.1 server for service tests: listens on 127.0.0.1 only, on a free port, answers
// each request with a handler the test sets, and records every request it received. Bodies are
// read by Content-Length; connections stay open unless the client asks to close (or speaks
// HTTP/1.0). It runs on the thread that created it, so the test must run the event loop (as any
// QNetworkAccessManager client does) for requests to be answered.
//
// A test that must know a reply was on its way (say, to show that a cancelled request's late reply
// reaches nobody) holds replies, waits until the request was received, acts, releases, and waits
// until answeredCount() says the reply went out: counts, not the clock.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer final {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method; // "GET", "POST" …
        QByteArray target; // as sent: "/path%20x?a=1"
        QString path;      // decoded: "/path x"
        QUrlQuery query;
        Headers headers; // in the order sent
        QByteArray body;

        // The first header of that name, compared case-insensitively; empty when absent.
        QByteArray header(const QByteArray &name) const;
    };

    struct Response {
        int status = 200;
        Headers headers; // Content-Length and Connection are added unless given
        QByteArray body;
    };

    using Handler = std::function<Response(const Request &)>;

    // Starts listening at once; isListening() tells whether that worked. Without a handler every
    // request gets "404 Not Found".
    explicit LoopbackHttpServer(Handler handler = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" with the given path.
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void setHandler(Handler handler);
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far; tells keep-alive reuse from new connections.
    int connectionCount() const { return m_connectionCount; }
    // Bytes read from every connection so far: lets a test wait until the server has seen what it sent.
    qint64 bytesReceived() const { return m_bytesReceived; }

    // While held, requests are received and recorded but not answered (the handler is not called).
    void holdReplies();
    // Answers the held requests in the order received, then answers new ones at once again. A held
    // request whose client has gone meanwhile is counted as answered without being written.
    void releaseReplies();
    int heldCount() const { return int(m_held.size()); }
    // Requests answered so far: written, or dropped because their connection had closed.
    int answeredCount() const { return m_answeredCount; }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        Request request;
        bool keepAlive = true;
    };

    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    // Writes the handler's response; false when the connection was closed (by the response, or
    // by the client while the handler ran).
    bool answer(QTcpSocket *socket, const Request &request, bool keepAlive);

    std::unique_ptr<QTcpServer> m_server;
    std::unordered_map<QTcpSocket *, QByteArray> m_buffers; // unparsed input per open connection
    Handler m_handler;
    QList<Request> m_requests;
    QList<Held> m_held;
    bool m_holding = false;
    int m_connectionCount = 0;
    int m_answeredCount = 0;
    qint64 m_bytesReceived = 0;
};
