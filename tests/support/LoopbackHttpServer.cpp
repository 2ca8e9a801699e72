/*
 * Serves HTTP/1.x on the loopback address and answers through a handler the test supplies. Bytes
 * from a socket gather in its m_buffers entry; readFrom cuts complete requests out of it, records
 * them, and either passes them to answer or queues them while replies are held. An entry in
 * m_buffers means the connection is still served: it is erased before the server closes a
 * connection, and later bytes from that socket are then ignored. The handler may run the event
 * loop, so sockets and entries are checked again after it returns.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace {

constexpr qsizetype MaxHeaderBytes = 64 * 1024;
constexpr qint64 MaxBodyBytes = 256 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases = {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {304, "Not Modified"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {413, "Content Too Large"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {503, "Service Unavailable"},
    };
    // A status outside the table still gets a phrase, so the status line keeps its three parts.
    return phrases.value(status, "Status");
}

// Returns the first match. A missing header and an empty one look the same here, which is why
// hasHeader exists.
QByteArray headerValue(const LoopbackHttpServer::Headers &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const LoopbackHttpServer::Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Looks through a comma-separated value, so "Keep-Alive, Upgrade" lists "keep-alive".
bool listsToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The head of a request (request line and header lines, without the blank line), or nullopt
// when it is not HTTP.
std::optional<LoopbackHttpServer::Request> parseHead(const QByteArray &head, QByteArray &version)
{
    const QList<QByteArray> lines = head.split('\n');
    // Splitting at '\n' leaves a '\r' at the line ends, which trimmed() takes off.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Exactly three parts are required: "GET /a b HTTP/1.1" splits into four and is refused.
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[2].startsWith("HTTP/1."))
        return std::nullopt;
    LoopbackHttpServer::Request request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Catches both a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0)
            return std::nullopt;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QUrl url = QUrl::fromEncoded(request.target);
    if (!url.isValid())
        return std::nullopt;
    request.path = url.path();
    // The query is passed on still encoded, so that an escaped "%26" inside a value is not taken
    // for a separator.
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return request;
}

void refuse(QTcpSocket *socket, int status)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Closes after the pending bytes are written, so the refusal still goes out.
    socket->disconnectFromHost();
}

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : m_server(std::make_unique<QTcpServer>()), m_handler(std::move(handler))
{
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(),
                     [this] { acceptConnections(); });
    // Port 0 lets the system pick a free port, which port() then reports. A failure to listen
    // shows through isListening().
    m_server->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets die with the server; none may call back into this half-destroyed object.
    QObject::disconnect(m_server.get(), nullptr, nullptr, nullptr);
    for (const auto &entry : m_buffers)
        QObject::disconnect(entry.first, nullptr, nullptr, nullptr);
    m_server.reset();
}

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(path);
    return url;
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void LoopbackHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        m_buffers.emplace(socket, QByteArray());
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { forget(socket); });
        // Bytes may have come before readyRead was connected, and no signal would announce those
        // again.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoopbackHttpServer::forget(QTcpSocket *socket)
{
    m_buffers.erase(socket);
    // Runs inside the socket's own disconnected signal, so the deletion waits for the event loop.
    socket->deleteLater();
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket)
{
    const QPointer<QTcpSocket> guard(socket);
    auto open = m_buffers.find(socket);
    if (open == m_buffers.end())
        return;
    const QByteArray arrived = socket->readAll();
    m_bytesReceived += arrived.size();
    open->second += arrived;

    // Several requests may have arrived at once on a kept-alive connection.
    while (true) {
        QByteArray &buffer = open->second;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // Without a blank line the head is incomplete: up to 65536 bytes wait for more, and
            // anything longer is refused.
            if (buffer.size() > MaxHeaderBytes) {
                // The entry goes before the refusal, as closing may lead into forget(), which
                // erases it too.
                m_buffers.erase(open);
                refuse(socket, 431);
            }
            return;
        }

        QByteArray version;
        std::optional<Request> parsed = parseHead(buffer.left(headEnd), version);
        bool lengthOk = false;
        const QByteArray lengthText = parsed ? parsed->header("Content-Length") : QByteArray("0");
        // No Content-Length means no body. lengthOk then stays false, so the check below consults
        // it just for a non-empty text. The "0" stands in when parsing failed and there is no
        // request to ask.
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
        if (!parsed || (!lengthText.isEmpty() && (!lengthOk || length < 0))) {
            m_buffers.erase(open);
            refuse(socket, 400);
            return;
        }
        const QByteArray transfer = parsed->header("Transfer-Encoding");
        // Chunked bodies are not decoded here, so the end of such a request could not be found.
        if (!transfer.isEmpty() && transfer.compare("identity", Qt::CaseInsensitive) != 0) {
            m_buffers.erase(open);
            refuse(socket, 501);
            return;
        }
        // Judged by the declared length, before waiting for the body to arrive.
        if (length > MaxBodyBytes) {
            m_buffers.erase(open);
            refuse(socket, 413);
            return;
        }
        const qsizetype bodyStart = headEnd + 4;
        // With the blank line at index 40 the body starts at 44, and a length of 5 needs 49 bytes
        // in the buffer. Until then nothing is removed, and the head is parsed again on the next
        // arrival.
        if (buffer.size() - bodyStart < length)
            return; // the rest of the body is still on its way
        parsed->body = buffer.mid(bodyStart, length);
        // What remains is the start of the next request, if one was sent along.
        buffer.remove(0, bodyStart + length);

        const QByteArray connection = parsed->header("Connection");
        // HTTP/1.0 closes unless asked to keep the connection; later versions keep it unless asked
        // to close.
        const bool keepAlive =
            version == "HTTP/1.0" ? listsToken(connection, "keep-alive") : !listsToken(connection, "close");

        // Recorded before the answer, so a held request is already listed while m_answeredCount
        // has not yet moved.
        m_requests.append(*parsed);
        if (m_holding) {
            // Later requests on this connection wait behind this one, so answers keep their order.
            m_held.append({guard, std::move(*parsed), keepAlive});
            if (!keepAlive)
                return;
            continue;
        }
        if (!answer(socket, *parsed, keepAlive))
            return;
        // The handler may have let connections come or go, so the iterator from before the call is
        // not reused.
        open = m_buffers.find(socket);
    }
}

void LoopbackHttpServer::holdReplies()
{
    m_holding = true;
}

void LoopbackHttpServer::releaseReplies()
{
    m_holding = false;
    while (!m_held.isEmpty()) {
        Held held = m_held.takeFirst();
        // The socket may be deleted, or still exist with its connection already closed and its
        // entry erased; both count as answered, so the count catches up with the requests.
        if (!held.socket || !m_buffers.count(held.socket.data())) {
            ++m_answeredCount; // its client has gone
            continue;
        }
        answer(held.socket.data(), held.request, held.keepAlive);
    }
}

// Returns true while the connection can take another request, and false once it is closed or gone;
// readFrom stops its loop on false.
bool LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request, bool keepAlive)
{
    const QPointer<QTcpSocket> guard(socket);
    Response response = m_handler ? m_handler(request) : Response{404, {}, QByteArray("Not Found")};
    ++m_answeredCount;
    // The handler may have run the event loop, in which the client could have gone.
    if (!guard)
        return false;
    const auto open = m_buffers.find(socket);
    if (open == m_buffers.end())
        return false;

    // A "close" from the handler overrides what the client asked for.
    if (hasHeader(response.headers, "Connection") &&
        listsToken(headerValue(response.headers, "Connection"), "close"))
        keepAlive = false;
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    // HTTP allows no body with 1xx, 204 and 304, so neither a computed length nor body bytes are
    // sent for them.
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    for (const auto &[name, value] : std::as_const(response.headers))
        reply += name + ": " + value + "\r\n";
    if (!bodyless && !hasHeader(response.headers, "Content-Length"))
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!hasHeader(response.headers, "Connection"))
        reply += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    reply += "\r\n";
    // A reply to HEAD still carries the length its body would have had, but not the body.
    if (request.method != "HEAD" && !bodyless)
        reply += response.body;
    socket->write(reply);

    if (!keepAlive) {
        m_buffers.erase(open);
        socket->disconnectFromHost();
        return false;
    }
    return true;
}
