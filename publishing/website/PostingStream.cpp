/*
 * Serves a file as a read-only device for a network request's body and reports how much of it has
 * been taken. open resets the counters, readData advances them, seek sets them to the new
 * position, and report posts the fraction to the receiver's event loop.
 */
#include "publishing/website/PostingStream.h"

#include <QMetaObject>

namespace {

constexpr quint64 reportEvery = 32768;

} // namespace

PostingStream::PostingStream(const QString &path, QObject *parent) : QIODevice(parent), m_file(path) {}

PostingStream::~PostingStream() = default;

void PostingStream::setProgressDelegate(QObject *receiver, std::function<void(double fraction)> handler)
{
    m_receiver = receiver;
    m_handler = std::move(handler);
}

bool PostingStream::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly))
        return false;
    m_totalBytes = m_file.size();
    m_bytesDone = 0;
    m_lastBytesDoneCallback = 0;
    // Unbuffered: the counts are what the reader took, not what a read-ahead buffer holds.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void PostingStream::close()
{
    m_file.close();
    QIODevice::close();
}

bool PostingStream::seek(qint64 position)
{
    // The network stack rewinds a body it must send again (a redirect, a lost connection).
    if (!m_file.seek(position))
        return false;
    // Moving both counters keeps the unsigned difference in readData from wrapping after a rewind.
    m_bytesDone = quint64(position);
    m_lastBytesDoneCallback = quint64(position);
    return QIODevice::seek(position);
}

bool PostingStream::atEnd() const
{
    return m_file.atEnd() && QIODevice::atEnd();
}

qint64 PostingStream::readData(char *data, qint64 maxLength)
{
    const qint64 read = m_file.read(data, maxLength);
    if (read <= 0)
        return read;
    // A file that grew since open still gives no fraction above 1.
    const quint64 done = std::min<quint64>(m_bytesDone.load() + quint64(read), quint64(m_totalBytes));
    m_bytesDone = done;
    // For 100000 bytes read in blocks of 16384, reports come at 49152, 98304 and 100000.
    if (done - m_lastBytesDoneCallback > reportEvery || done == quint64(m_totalBytes)) {
        m_lastBytesDoneCallback = done;
        report(m_totalBytes > 0 ? double(done) / double(m_totalBytes) : 1.0);
    }
    return read;
}

void PostingStream::report(double fraction)
{
    if (!m_handler || !m_receiver)
        return;
    // Queued, so the handler runs on the receiver's thread whichever thread reads; the call holds
    // its own copies and does not need the stream any more.
    QMetaObject::invokeMethod(
        m_receiver.data(),
        [receiver = m_receiver, handler = m_handler, fraction] {
            if (receiver)
                handler(fraction);
        },
        Qt::QueuedConnection);
}
