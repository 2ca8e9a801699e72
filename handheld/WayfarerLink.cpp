/*
 * Runs the link over one socket at a time. Outgoing messages wait as blocks in m_pending, and each
 * bytesWritten signal of the socket lets writePending() hand over more; incoming blocks go through
 * the frame reader and leave as messageReceived. Failures end in lose(), which closes and then
 * reports. A null m_socket means closed, so code that goes on after emitting a signal tests it
 * again, as a handler may have closed the link.
 */
#include "handheld/WayfarerLink.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtDebug>

#include <algorithm>

WayfarerLink::WayfarerLink(WayfarerGeneration generation, QObject *parent)
    : QObject(parent), m_reader(generation)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] { lose(QStringLiteral("The device did not answer the connection.")); });
}

WayfarerLink::~WayfarerLink()
{
    close();
}

bool WayfarerLink::connectToAddress(const QString &address, quint16 port)
{
    QHostAddress host;
    if (!host.setAddress(address))
        return false;
    // Reached only once the address has parsed, so a bad address leaves the present link as it is.
    close();
    m_reader.clear();
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = m_socket.get();
    connect(socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        Q_EMIT connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &WayfarerLink::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this,
            [this] { lose(QStringLiteral("The device closed the connection.")); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { lose(socket->errorString()); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        m_written += bytes;
        Q_EMIT bytesWritten(m_written, m_queued);
        writePending();
        if (m_socket && m_socket->bytesToWrite() == 0 && m_pending.empty()) {
            // Reset before the signal, so that a handler that sends more starts counting from
            // zero.
            m_queued = m_written = 0;
            Q_EMIT allDataWritten();
        }
    });
    m_connectTimer.start(m_connectTimeout);
    socket->connectToHost(host, port);
    return true;
}

bool WayfarerLink::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void WayfarerLink::sendDictionary(const QVariantMap &dictionary, const QByteArray &data)
{
    if (!m_socket)
        return;
    const QByteArray archive = WayfarerFraming::archiveDictionary(dictionary);
    const QByteArray payload = generation() == WayfarerGeneration::Second ? data : QByteArray();
    m_pending.push_back(WayfarerFraming::header(generation(), archive.size(), payload.size()) + archive);
    m_queued += m_pending.back().size() + payload.size();
    if (!payload.isEmpty())
        m_pending.push_back(payload); // shared, not copied
    writePending();
}

qint64 WayfarerLink::bytesToWrite() const
{
    // The front block counts only from its offset: 3 MiB with 1 MiB handed over leaves 2 MiB.
    qint64 pending = -m_pendingOffset;
    for (const QByteArray &block : m_pending)
        pending += block.size();
    return (m_socket ? m_socket->bytesToWrite() : 0) + pending;
}

void WayfarerLink::writePending()
{
    while (m_socket && !m_pending.empty() && m_socket->bytesToWrite() < writeChunk) {
        const QByteArray &front = m_pending.front();
        // At most 1 MiB goes at a time: a block of 2.5 MiB takes pieces of 1, 1 and 0.5 MiB.
        const qint64 length = std::min<qint64>(writeChunk, front.size() - m_pendingOffset);
        const qint64 written = m_socket->write(front.constData() + m_pendingOffset, length);
        if (written <= 0)
            return; // the socket reports its error
        m_pendingOffset += written;
        if (m_pendingOffset == front.size()) {
            m_pending.pop_front();
            m_pendingOffset = 0;
        }
    }
}

void WayfarerLink::close()
{
    m_connectTimer.stop();
    if (!m_socket)
        return;
    // With m_socket null from here on, anything that runs during the teardown finds the link
    // closed.
    std::unique_ptr<QTcpSocket> socket = std::move(m_socket);
    // Must come before abort(), whose disconnected signal would otherwise reach lose() and report
    // a loss for a deliberate close.
    socket->disconnect(this);
    socket->abort();
    // The socket may be inside one of its own signals: it goes when control is back in the loop.
    socket.release()->deleteLater();
    m_pending.clear();
    m_pendingOffset = 0;
    m_queued = m_written = 0;
}

void WayfarerLink::readAvailable()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_reader.append(m_socket->readAll());
        if (m_reader.isBroken()) {
            lose(m_reader.error());
            return;
        }
        while (std::optional<WayfarerMessage> message = m_reader.takeMessage()) {
            Q_EMIT messageReceived(*message);
            if (!m_socket)
                return; // a handler closed the link
        }
    }
}

void WayfarerLink::lose(const QString &reason)
{
    if (!m_socket)
        return;
    qInfo().noquote() << "Handheld link lost:" << reason;
    // Closed before the signal, so that a handler can connect again at once.
    close();
    Q_EMIT linkLost(reason);
}
