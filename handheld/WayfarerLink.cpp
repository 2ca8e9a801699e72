#include "handheld/WayfarerLink.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtDebug>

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
        if (m_socket && m_socket->bytesToWrite() == 0) {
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
    const QByteArray message = WayfarerFraming::encodeMessage(generation(), dictionary, data);
    m_queued += message.size();
    m_socket->write(message);
}

void WayfarerLink::close()
{
    m_connectTimer.stop();
    if (!m_socket)
        return;
    std::unique_ptr<QTcpSocket> socket = std::move(m_socket);
    socket->disconnect(this);
    socket->abort();
    // The socket may be inside one of its own signals: it goes when control is back in the loop.
    socket.release()->deleteLater();
    m_queued = m_written = 0;
}

qint64 WayfarerLink::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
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
    close();
    Q_EMIT linkLost(reason);
}
