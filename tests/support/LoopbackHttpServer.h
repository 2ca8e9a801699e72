#pragma once
// A small HTTP/1.1 server for service tests: listens on 127.0.0.1 only, on a free port, answers
// each request with a handler the test sets, and records every request it received. Bodies are
// read by Content-Length; connections stay open unless the client asks to close (or speaks
// HTTP/1.0). It runs on the thread that created it, so the test must run the event loop (as any
// QNetworkAccessManager client does) for requests to be answered.

#include <QByteArray>
#include <QList>
#include <QPair>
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

private:
    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    void forget(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> m_server;
    std::unordered_map<QTcpSocket *, QByteArray> m_buffers; // unparsed input per open connection
    Handler m_handler;
    QList<Request> m_requests;
    int m_connectionCount = 0;
    qint64 m_bytesReceived = 0;
};
