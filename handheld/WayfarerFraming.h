#pragma once
// The framing of the handheld link. A message is a keyed archive of a dictionary behind a header of
// decimal lengths, each right-aligned in 16 ASCII characters ("%16d"): generation 1 sends the
// archive's length and the archive; generation 2 sends the length of everything after its 32-byte
// header, the archive's length, the archive and then raw data (a store file, or nothing).
//
// The reader takes the bytes in whatever blocks the socket hands over and answers each message once
// it is whole. The peer is outside the program: a header that is not a number, a negative length,
// a length past the cap or an archive longer than its message breaks the reader at once, before
// anything of that size is allocated; the link is then closed by its owner. Bytes past the end of a
// message start the next one. Widget-free.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class WayfarerGeneration { First = 1, Second = 2 };

struct WayfarerMessage {
    QVariantMap dictionary;
    // Generation 2: the bytes after the archive; hasData is false when there were none (N = A).
    QByteArray data;
    bool hasData = false;
};
Q_DECLARE_METATYPE(WayfarerMessage)

namespace WayfarerFraming {

// The largest message accepted: a whole tree with its pictures fits many times over.
constexpr qint64 maximumMessageLength = qint64(1) << 30;
constexpr int lengthFieldSize = 16;

int headerSize(WayfarerGeneration generation);
// The archive of the dictionary (the keyed archiver's format, root key "root").
QByteArray archiveDictionary(const QVariantMap &dictionary);
// The header of a message with an archive and data of these lengths (data only in generation 2).
QByteArray header(WayfarerGeneration generation, qint64 archiveLength, qint64 dataLength = 0);
// A whole message: header, archive and (generation 2) the data.
QByteArray encodeMessage(WayfarerGeneration generation, const QVariantMap &dictionary,
                         const QByteArray &data = {});
// The value of one 16-character length field: leading spaces, then decimal digits. Empty for
// anything else (signs included: a length is never negative).
std::optional<qint64> parseLengthField(QByteArrayView field);

} // namespace WayfarerFraming

class WayfarerFrameReader final {
public:
    explicit WayfarerFrameReader(WayfarerGeneration generation,
                                 qint64 maximumLength = WayfarerFraming::maximumMessageLength);

    WayfarerGeneration generation() const { return m_generation; }
    // Adds received bytes. Does nothing once broken.
    void append(QByteArrayView bytes);
    // The next whole message, or nothing while it is incomplete (or the reader is broken). A
    // message whose archive does not hold a dictionary comes back with an empty dictionary.
    std::optional<WayfarerMessage> takeMessage();

    bool isBroken() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // What is buffered of messages not yet taken.
    qint64 bufferedBytes() const { return m_buffer.size() - m_offset; }
    void clear();

private:
    bool readHeader();

    WayfarerGeneration m_generation;
    qint64 m_maximumLength;
    QByteArray m_buffer;
    qsizetype m_offset = 0; // start of the current message in m_buffer
    qint64 m_length = -1;   // announced length after the header; -1 until the header is whole
    qint64 m_archiveLength = -1;
    QString m_error;
};
