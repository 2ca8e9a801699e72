/*
 * Turns a dictionary into the bytes of one message and cuts a received byte stream back into
 * messages. Encoding archives the dictionary first, because the header states the archive's size.
 * The reader keeps the bytes not yet taken and the lengths announced for the message at m_offset:
 * append() adds bytes and parses a header that has become whole, and takeMessage() gives one
 * message a call and moves the offset past it. An error text marks the reader broken until
 * clear().
 */
#include "handheld/WayfarerFraming.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QtDebug>

#include <limits>

namespace WayfarerFraming {

int headerSize(WayfarerGeneration generation)
{
    return generation == WayfarerGeneration::First ? lengthFieldSize : 2 * lengthFieldSize;
}

QByteArray archiveDictionary(const QVariantMap &dictionary)
{
    return KeyedArchiver::archivedDataWithRootObject(dictionary);
}

namespace {

QByteArray lengthField(qint64 value)
{
    return QByteArray::number(value).rightJustified(lengthFieldSize, ' ');
}

} // namespace

QByteArray header(WayfarerGeneration generation, qint64 archiveLength, qint64 dataLength)
{
    // An archive of 300 bytes with 50 bytes of data gives the single field 300 in generation 1,
    // and the fields 350 and 300 in generation 2.
    if (generation == WayfarerGeneration::First)
        return lengthField(archiveLength);
    return lengthField(archiveLength + dataLength) + lengthField(archiveLength);
}

QByteArray encodeMessage(WayfarerGeneration generation, const QVariantMap &dictionary, const QByteArray &data)
{
    const QByteArray archive = archiveDictionary(dictionary);
    // Generation 1 has no field that could announce data, so data passed with it is dropped.
    const QByteArray payload = generation == WayfarerGeneration::Second ? data : QByteArray();
    QByteArray message = header(generation, archive.size(), payload.size());
    message.reserve(message.size() + archive.size() + payload.size());
    message += archive;
    message += payload;
    return message;
}

std::optional<qint64> parseLengthField(QByteArrayView field)
{
    if (field.size() != lengthFieldSize)
        return std::nullopt;
    qsizetype at = 0;
    while (at < field.size() && field[at] == ' ')
        ++at;
    // Sixteen spaces are no number, rather than zero.
    if (at == field.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < field.size(); ++at) {
        const char c = field[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0'); // at most 16 digits: no overflow of 63 bits
    }
    return value;
}

} // namespace WayfarerFraming

WayfarerFrameReader::WayfarerFrameReader(WayfarerGeneration generation, qint64 maximumLength)
    : m_generation(generation), m_maximumLength(maximumLength)
{
}

void WayfarerFrameReader::clear()
{
    m_buffer.clear();
    m_offset = 0;
    m_length = m_archiveLength = -1;
    m_error.clear();
}

void WayfarerFrameReader::append(QByteArrayView bytes)
{
    if (isBroken() || bytes.isEmpty())
        return;
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(bytes);
    if (m_length < 0)
        readHeader();
}

bool WayfarerFrameReader::readHeader()
{
    const int header = WayfarerFraming::headerSize(m_generation);
    if (bufferedBytes() < header)
        return false;
    const QByteArrayView view(m_buffer.constData() + m_offset, header);
    const std::optional<qint64> total =
        WayfarerFraming::parseLengthField(view.first(WayfarerFraming::lengthFieldSize));
    // Generation 1 announces one length, which is all archive; equal lengths later mean that there
    // is no data.
    std::optional<qint64> archive = total;
    if (m_generation == WayfarerGeneration::Second)
        archive = WayfarerFraming::parseLengthField(view.sliced(WayfarerFraming::lengthFieldSize));
    // Whatever cap the owner chose, header and total together must fit in 32 bits: behind a
    // 32-byte header the total may be at most 2147483615.
    if (!total || !archive) {
        m_error = QStringLiteral("The device sent a message header that is not a length.");
    } else if (*total > m_maximumLength || *total > std::numeric_limits<qint32>::max() - header) {
        m_error =
            QStringLiteral("The device announced a message of %1 bytes, more than accepted.").arg(*total);
    } else if (*archive > *total) {
        m_error = QStringLiteral("The device announced an archive longer than its message.");
    }
    if (isBroken()) {
        qWarning().noquote() << "Handheld link:" << m_error;
        m_buffer = QByteArray();
        m_offset = 0;
        return false;
    }
    m_length = *total;
    m_archiveLength = *archive;
    return true;
}

std::optional<WayfarerMessage> WayfarerFrameReader::takeMessage()
{
    // The header of a following message may have arrived in the same block as the one before it,
    // and append() does not parse that one.
    if (isBroken() || (m_length < 0 && !readHeader()))
        return std::nullopt;
    const int header = WayfarerFraming::headerSize(m_generation);
    if (bufferedBytes() < header + m_length)
        return std::nullopt;

    const char *payload = m_buffer.constData() + m_offset + header;
    WayfarerMessage message;
    // A copy, because the buffer may be released below before the archive is decoded.
    const QByteArray archive(payload, m_archiveLength);
    if (m_length != m_archiveLength) {
        message.data = QByteArray(payload + m_archiveLength, m_length - m_archiveLength);
        message.hasData = true;
    }
    m_offset += header + m_length;
    // The lengths belonged to the message just taken; -1 makes the next call read a header at the
    // new offset.
    m_length = m_archiveLength = -1;
    if (m_offset == m_buffer.size()) {
        m_buffer = QByteArray();
        m_offset = 0;
    }

    // An archive that cannot be decoded does not break the reader: the lengths held, so the next
    // message still starts at the right byte.
    Result<QVariant> root = KeyedUnarchiver::unarchiveObjectWithData(archive);
    if (!root)
        qWarning().noquote() << "Handheld link: a message that holds no archive:" << root.error();
    else if (root->metaType().id() == QMetaType::QVariantMap)
        message.dictionary = root->toMap();
    return message;
}
