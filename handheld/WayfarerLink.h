#pragma once
// One TCP connection to a handheld device, on the main thread's event loop: connects to the
// resolved address (never a ".local" name), sends framed dictionaries and hands on every whole
// message it receives. The Mac link had no connection time-out; this one gives up after
// connectTimeout and reports the link lost, as it does when the peer closes the connection or
// breaks the framing (a hostile header closes the link at once).

#include "handheld/WayfarerFraming.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

class QTcpSocket;

class WayfarerLink final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 devicePort = 1516;
    static constexpr int defaultConnectTimeout = 15000; // milliseconds

    explicit WayfarerLink(WayfarerGeneration generation, QObject *parent = nullptr);
    ~WayfarerLink() override;

    WayfarerGeneration generation() const { return m_reader.generation(); }
    void setConnectTimeout(int milliseconds) { m_connectTimeout = milliseconds; }
    // Starts connecting; false (and no signal ever) when address is not an IP address.
    bool connectToAddress(const QString &address, quint16 port = devicePort);
    bool isConnected() const;
    // Queues the framed message; the data goes only with generation 2. It is handed to the socket a
    // piece at a time as the socket drains, so that a large store neither doubles in memory nor
    // holds up the event loop (the progress sheet repaints meanwhile).
    void sendDictionary(const QVariantMap &dictionary, const QByteArray &data = {});
    // Closes without a signal.
    void close();
    // Bytes queued and not yet written.
    qint64 bytesToWrite() const;

Q_SIGNALS:
    void connected();
    // The connection failed, timed out, was closed by the peer or broke the framing.
    void linkLost(const QString &reason);
    void messageReceived(const WayfarerMessage &message);
    // Progress of the queued writes: written of total since the queue was last empty.
    void bytesWritten(qint64 written, qint64 total);
    void allDataWritten();

private:
    static constexpr qint64 writeChunk = 1 << 20;

    void readAvailable();
    // Hands queued bytes to the socket while it holds less than a chunk.
    void writePending();
    void lose(const QString &reason);

    std::unique_ptr<QTcpSocket> m_socket;
    WayfarerFrameReader m_reader;
    QTimer m_connectTimer;
    int m_connectTimeout = defaultConnectTimeout;
    std::deque<QByteArray> m_pending;
    qsizetype m_pendingOffset = 0; // of m_pending.front() written
    qint64 m_queued = 0;
    qint64 m_written = 0;
};
