#include "gedcom/reader/GedcomRecordReader.h"

#include <QFileInfo>
#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using GedcomTextDecoding::Decoder;

namespace {

// A window holds at least one record and stops growing past this many bytes of the file: its text
// and lines then take a few megabytes and stay in the processor's caches.
constexpr qsizetype windowBytes = qsizetype(1) << 21;
// The sweep that finds the records reads the file in chunks of about this size.
constexpr qsizetype sweepChunkBytes = qsizetype(1) << 20;

// One code unit of a part of the file, of one or two bytes.
char16_t unitAt(const char *data, qsizetype i, Decoder decoder)
{
    const auto byte = [data](qsizetype k) { return char16_t(static_cast<unsigned char>(data[k])); };
    switch (decoder) {
    case Decoder::Utf16LE:
        return char16_t(byte(i) | byte(i + 1) << 8);
    case Decoder::Utf16BE:
        return char16_t(byte(i) << 8 | byte(i + 1));
    default:
        return byte(i);
    }
}

// Where the bytes can be cut so that the part ends with a line end: after the last LF, or after a
// CR that the bytes do not end with (an LF may follow it). 0 when there is no such place.
qsizetype endOfLastLine(QByteArrayView bytes, Decoder decoder)
{
    const qsizetype unit = GedcomTextDecoding::unitBytes(decoder);
    const qsizetype units = bytes.size() / unit;
    for (qsizetype u = units; u > 0; --u) {
        const char16_t c = unitAt(bytes.data(), (u - 1) * unit, decoder);
        if (c == u'\n' || (c == u'\r' && u < units))
            return u * unit;
    }
    return 0;
}

// The index of the first CR or LF byte at or after from, or size.
qsizetype nextLineEndByte(const char *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (mask != 0)
            return i + qCountTrailingZeroBits(quint32(mask));
    }
#endif
    while (i < size && data[i] != '\r' && data[i] != '\n')
        ++i;
    return i;
}

// lineStarts for one-byte units, a line end found sixteen bytes at a time.
std::vector<qsizetype> byteLineStarts(QByteArrayView bytes, const std::vector<qsizetype> &indexes,
                                      std::vector<qsizetype> starts)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype line = 0;
    qsizetype position = 0;
    for (const qsizetype wanted : indexes) {
        while (line < wanted && position < size) {
            qsizetype end = nextLineEndByte(data, position, size);
            if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
                ++end;
            position = std::min(end + 1, size);
            if (end < size)
                ++line;
        }
        starts.push_back(position);
    }
    return starts;
}

// The byte offsets in the part where the lines of the given ascending indexes begin; the lines are
// split at CR LF, CR or LF, as the text's.
std::vector<qsizetype> lineStarts(QByteArrayView bytes, Decoder decoder,
                                  const std::vector<qsizetype> &indexes)
{
    std::vector<qsizetype> starts;
    starts.reserve(indexes.size());
    if (decoder != Decoder::Utf16LE && decoder != Decoder::Utf16BE)
        return byteLineStarts(bytes, indexes, std::move(starts));
    const qsizetype unit = GedcomTextDecoding::unitBytes(decoder);
    const qsizetype end = bytes.size() / unit * unit;
    qsizetype line = 0;
    qsizetype position = 0;
    for (const qsizetype wanted : indexes) {
        while (line < wanted && position < end) {
            const char16_t c = unitAt(bytes.data(), position, decoder);
            position += unit;
            if (c == u'\r' && position < end && unitAt(bytes.data(), position, decoder) == u'\n')
                position += unit;
            if (c == u'\r' || c == u'\n')
                ++line;
        }
        starts.push_back(position);
    }
    return starts;
}

} // namespace

void GedcomRecordReader::scan(const QString &path, const Classifier &classify,
                              const GedcomImporterLine::TreeProgress &progress)
{
    close();
    // A GEDCOM path is outside input: only a regular file is read, never a device or a FIFO.
    if (!QFileInfo(path).isFile())
        return;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return;
    m_encoding = GedcomTextDecoding::detectFileEncoding(*file);
    m_fileSize = file->size();

    GedcomImporterLine::RecordScanner scanner(progress);
    const Decoder decoder = m_encoding.decoder;
    std::vector<qsizetype> recordLines;
    std::vector<quint8> recordKinds;
    const auto visit = [&](qsizetype lineIndex, qsizetype, QStringView content) {
        recordLines.push_back(lineIndex);
        recordKinds.push_back(classify(content));
    };
    // Chunks that end with a line end, each decoded on its own: a line end is never inside a
    // character, so the parts decode to the text the whole file decodes to.
    QByteArray pending;
    qsizetype pendingStart = m_encoding.bodyStart;
    file->seek(pendingStart);
    bool scannedAny = false;
    for (bool atEnd = false; !atEnd;) {
        const QByteArray read = file->read(sweepChunkBytes);
        atEnd = read.isEmpty();
        pending += read;
        const qsizetype usable = atEnd ? pending.size() : endOfLastLine(pending, decoder);
        // An empty file is still one empty line to the scanner, as to the tree builder.
        if (usable == 0 && !(atEnd && !scannedAny))
            continue;
        const QByteArrayView part = QByteArrayView(pending).first(usable);
        recordLines.clear();
        recordKinds.clear();
        scanner.scan(GedcomTextDecoding::decodePart(part, decoder), visit);
        scannedAny = true;
        const std::vector<qsizetype> starts = lineStarts(part, decoder, recordLines);
        for (std::size_t k = 0; k < starts.size(); ++k)
            m_records.push_back({pendingStart + starts[k], recordKinds[k]});
        pendingStart += usable;
        pending.remove(0, usable);
    }
    scanner.finish();
    m_file = std::move(file);
}

void GedcomRecordReader::close()
{
    m_file.reset();
    m_fileSize = 0;
}

std::unique_ptr<GedcomImporterLine> GedcomRecordReader::readWindow(std::size_t first, quint8 kind,
                                                                   std::vector<std::size_t> &indexes, std::size_t &end)
{
    indexes.clear();
    const auto endOf = [this](std::size_t index) {
        return index + 1 < m_records.size() ? m_records[index + 1].offset : m_fileSize;
    };
    qsizetype size = 0;
    std::size_t index = first;
    for (; index < m_records.size() && (size == 0 || size < windowBytes); ++index) {
        if (m_records[index].kind != kind)
            continue;
        size += endOf(index) - m_records[index].offset;
        indexes.push_back(index);
    }
    end = index;
    // The window's bytes, one read per run of records that follow one another in the file.
    QByteArray bytes;
    bytes.reserve(size);
    for (std::size_t k = 0; m_file && k < indexes.size();) {
        std::size_t last = k;
        while (last + 1 < indexes.size() && indexes[last + 1] == indexes[last] + 1)
            ++last;
        const qsizetype from = m_records[indexes[k]].offset;
        if (m_file->seek(from))
            bytes += m_file->read(endOf(indexes[last]) - from);
        k = last + 1;
    }
    // The sweep has logged the lines that fit nowhere already.
    return GedcomImporterLine::buildTree(GedcomTextDecoding::decodePart(bytes, m_encoding.decoder), m_tags, {},
                                         GedcomImporterLine::MisfitLines::Quiet);
}
