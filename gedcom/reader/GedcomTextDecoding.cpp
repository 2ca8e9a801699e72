#include "gedcom/reader/GedcomTextDecoding.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtGlobal>

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace GedcomTextDecoding {

using GedcomFormat::TextEncoding;

namespace {

constexpr char16_t replacement = 0xfffd;
constexpr char16_t noBreakSpace = 0x00a0;

// ANSEL (ANSI Z39.47 with the extensions GEDCOM files use) from 0xA0 up. 0 marks an undefined byte.
// 0xE0 to 0xFE are combining marks, written before the letter they belong to.
constexpr std::array<char16_t, 96> anselHigh = {
    // 0xA0
    0,
    0x0141,
    0x00d8,
    0x0110,
    0x00de,
    0x00c6,
    0x0152,
    0x02b9,
    0x00b7,
    0x266d,
    0x00ae,
    0x00b1,
    0x01a0,
    0x01af,
    0x02bc,
    0,
    // 0xB0
    0x02bb,
    0x0142,
    0x00f8,
    0x0111,
    0x00fe,
    0x00e6,
    0x0153,
    0x02ba,
    0x0131,
    0x00a3,
    0x00f0,
    0,
    0x01a1,
    0x01b0,
    0x25a1,
    0x25a0,
    // 0xC0
    0x00b0,
    0x2113,
    0x2117,
    0x00a9,
    0x266f,
    0x00bf,
    0x00a1,
    0x00df,
    0x20ac,
    0,
    0,
    0,
    0,
    0x0065,
    0x006f,
    0x00df,
    // 0xD0
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xE0
    0x0309,
    0x0300,
    0x0301,
    0x0302,
    0x0303,
    0x0304,
    0x0306,
    0x0307,
    0x0308,
    0x030c,
    0x030a,
    0xfe20,
    0xfe21,
    0x0315,
    0x030b,
    0x0310,
    // 0xF0
    0x0327,
    0x0328,
    0x0323,
    0x0324,
    0x0325,
    0x0333,
    0x0332,
    0x0326,
    0x031c,
    0x032e,
    0xfe22,
    0xfe23,
    0,
    0,
    0x0313,
    0,
};

bool isAnselCombining(unsigned char byte)
{
    return byte >= 0xe0 && anselHigh[byte - 0xa0] != 0;
}

// A byte-order-less UTF-16 file shows itself by its zero bytes: the high byte of every ASCII
// character. 8-bit text never holds zero bytes, so a quarter of them decides safely.
std::optional<TextEncoding> utf16ByteOrderFromZeroBytes(QByteArrayView bytes, bool *bigEndian)
{
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (sample < 2)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        const bool evenZero = bytes[i] == 0;
        const bool oddZero = bytes[i + 1] == 0;
        if (evenZero && !oddZero)
            ++evenZeros;
        else if (oddZero && !evenZero)
            ++oddZeros;
    }
    const qsizetype pairs = sample / 2;
    if (std::max(evenZeros, oddZeros) * 4 < pairs)
        return std::nullopt;
    *bigEndian = evenZeros > oddZeros;
    return TextEncoding::Utf16;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *valid = nullptr)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

// UTF-16 with what the converter leaves as it is made a replacement character: a surrogate without
// its other half (stored text must be valid Unicode) and a dangling last byte (which the converter
// replaces only when other bytes come before it).
QString decodeUtf16(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    QString text = decodeWith(encoding, bytes.first(whole));
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            i += 2;
            continue;
        }
        if (QChar::isSurrogate(c))
            text[i] = QChar(replacement);
        ++i;
    }
    if (whole != bytes.size())
        text.append(QChar(replacement));
    return text;
}

// A large text comes in fresh memory; page by page its first touch costs more than decoding it, so
// the buffer is offered huge pages before anything is written to it.
void adviseHugePages(void *data, std::size_t bytes)
{
#if defined(Q_OS_UNIX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// UTF-8 straight into a buffer of the final size class: one pass, no copy.
QString decodeUtf8(QByteArrayView bytes, bool *valid)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    adviseHugePages(text.data(), std::size_t(text.size()) * sizeof(QChar));
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    *valid = !decoder.hasError();
    return text;
}

QString decodeNamed(const char *name, QByteArrayView bytes)
{
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        qWarning("No decoder for %s; the file is read as Latin-1", name);
        return QString::fromLatin1(bytes);
    }
    return decoder(bytes);
}

// The value after a prefix in the bytes, up to the next line end or the end of the bytes.
QByteArrayView byteValueAfter(QByteArrayView bytes, qsizetype valueStart)
{
    qsizetype end = valueStart;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return bytes.sliced(valueStart, end - valueStart);
}

// What the 8-bit attempt reads from the header: the CHAR value and the VERS value within reach of it.
struct HeaderCharset {
    bool hasChar = false;
    QByteArrayView value;
    bool hasVersion = false;
    QByteArrayView version;
};

QByteArrayView latin1Bytes(QLatin1String text)
{
    return QByteArrayView(text.data(), text.size());
}

// The CHAR line's value at charStart of the bytes, and the VERS line within the search window after
// it; the bytes must reach the end of the VERS line's value or end with the file.
HeaderCharset headerCharsetAt(QByteArrayView bytes, qsizetype charStart)
{
    HeaderCharset header;
    header.hasChar = true;
    header.value = byteValueAfter(bytes, charStart + GedcomFormat::charLinePrefix.size());
    const QByteArrayView window =
        bytes.sliced(charStart, std::min(GedcomFormat::versSearchWindow, bytes.size() - charStart));
    const qsizetype versionStart = window.indexOf(latin1Bytes(GedcomFormat::versLinePrefix));
    if (versionStart >= 0) {
        header.hasVersion = true;
        header.version =
            byteValueAfter(bytes, charStart + versionStart + GedcomFormat::versLinePrefix.size());
    }
    return header;
}

// The choice among the UTF-8 and 8-bit decoders, after the UTF-16 tests: valid UTF-8 that begins
// with a level stays UTF-8; then the header's CHAR line decides; then validity alone.
std::pair<TextEncoding, Decoder> chooseDecoder(bool validUtf8, bool startsWithLevel,
                                               const HeaderCharset &header)
{
    if (validUtf8 && startsWithLevel)
        return {TextEncoding::Utf8, Decoder::Utf8};
    if (header.hasChar) {
        const QByteArrayView value = header.value;
        if (value == latin1Bytes(GedcomFormat::charAnsi))
            return {TextEncoding::Windows1252, Decoder::Windows1252};
        if (value == latin1Bytes(GedcomFormat::charMacintosh) ||
            value == latin1Bytes(GedcomFormat::charIbmPc) ||
            (header.hasVersion && header.version == latin1Bytes(GedcomFormat::versMacOSRoman)))
            return {TextEncoding::MacOSRoman, Decoder::MacOSRoman};
        if (value == latin1Bytes(GedcomFormat::charAnsel))
            return {TextEncoding::Ansel, Decoder::Ansel};
        if (value == latin1Bytes(GedcomFormat::charUtf8))
            return {TextEncoding::Utf8, Decoder::Utf8}; // invalid sequences replaced
    }
    // No 8-bit set named: valid UTF-8 stays UTF-8 (a file that begins with a blank line), any other
    // file keeps its bytes as Latin-1 characters.
    if (validUtf8)
        return {TextEncoding::Utf8, Decoder::Utf8};
    return {TextEncoding::Latin1, Decoder::Latin1};
}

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
    const qsizetype unit = unitBytes(decoder);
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
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (mask != 0)
            return i + qCountTrailingZeroBits(quint32(mask));
    }
#endif
    while (i < size && data[i] != '\r' && data[i] != '\n')
        ++i;
    return i;
}

// How many bytes at the start of read still belong to a line being dropped: up to and with its
// line end (CR LF, CR or LF); -1 when all of them do. afterCr says the line's last byte so far was
// a CR, so that only an LF right at the start still belongs to it; it is set when read ends with
// a CR.
qsizetype droppedLineRest(QByteArrayView read, Decoder decoder, bool &afterCr)
{
    const qsizetype unit = unitBytes(decoder);
    const qsizetype units = read.size() / unit;
    if (afterCr) {
        afterCr = false;
        return units > 0 && unitAt(read.data(), 0, decoder) == u'\n' ? unit : 0;
    }
    qsizetype u = 0;
    if (unit == 1) {
        u = nextLineEndByte(read.data(), 0, read.size());
    } else {
        while (u < units && unitAt(read.data(), u * unit, decoder) != u'\r' &&
               unitAt(read.data(), u * unit, decoder) != u'\n')
            ++u;
    }
    if (u >= units)
        return -1;
    if (unitAt(read.data(), u * unit, decoder) == u'\n')
        return (u + 1) * unit;
    if (u + 1 == units) {
        afterCr = true;
        return -1;
    }
    return unitAt(read.data(), (u + 1) * unit, decoder) == u'\n' ? (u + 2) * unit : (u + 1) * unit;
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

} // namespace

QString decodeAnsel(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Combining marks precede their letter in ANSEL and follow it in Unicode.
    QString pendingMarks;
    bool anyMark = false;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isAnselCombining(byte)) {
            pendingMarks.append(QChar(anselHigh[byte - 0xa0]));
            anyMark = true;
            continue;
        }
        char16_t unit = byte;
        if (byte >= 0x80) {
            unit = byte >= 0xa0 ? anselHigh[byte - 0xa0] : 0;
            if (unit == 0)
                unit = replacement;
        }
        if (!pendingMarks.isEmpty() && (unit == u'\r' || unit == u'\n')) {
            // A mark with no letter after it sits on a no-break space, so it joins no other letter.
            text.append(QChar(noBreakSpace));
            text.append(pendingMarks);
            pendingMarks.clear();
        }
        text.append(QChar(unit));
        if (!pendingMarks.isEmpty()) {
            text.append(pendingMarks);
            pendingMarks.clear();
        }
    }
    if (!pendingMarks.isEmpty()) {
        text.append(QChar(noBreakSpace));
        text.append(pendingMarks);
    }
    if (!anyMark)
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

QString decodeWindows1252(QByteArrayView bytes)
{
    return decodeNamed("windows-1252", bytes);
}

QString decodeMacOSRoman(QByteArrayView bytes)
{
    return decodeNamed("macintosh", bytes);
}

DecodedText decodeGedcomBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArrayView all(bytes);

    if (all.startsWith("\xff\xfe"))
        return {decodeUtf16(QStringConverter::Utf16LE, all.sliced(2)), TextEncoding::Utf16};
    if (all.startsWith("\xfe\xff"))
        return {decodeUtf16(QStringConverter::Utf16BE, all.sliced(2)), TextEncoding::Utf16};
    bool bigEndian = false;
    if (utf16ByteOrderFromZeroBytes(all, &bigEndian)) {
        return {decodeUtf16(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, all),
                TextEncoding::Utf16};
    }

    const QByteArrayView body = all.startsWith("\xef\xbb\xbf") ? all.sliced(3) : all;
    bool validUtf8 = false;
    QString utf8 = decodeUtf8(body, &validUtf8);
    HeaderCharset header;
    if (!(validUtf8 && utf8.startsWith(u'0'))) {
        // The 8-bit attempt: every byte is one character, so the header is searched in the bytes.
        if (const qsizetype charStart = body.indexOf(latin1Bytes(GedcomFormat::charLinePrefix));
            charStart >= 0)
            header = headerCharsetAt(body, charStart);
    }
    const auto [encoding, decoder] = chooseDecoder(validUtf8, utf8.startsWith(u'0'), header);
    if (decoder == Decoder::Utf8)
        return {utf8, encoding};
    utf8 = QString();
    return {decodePart(body, decoder), encoding};
}

FileEncoding detectFileEncoding(QIODevice &device)
{
    if (!device.seek(0))
        return {};
    const QByteArray head = device.read(4096);
    if (head.startsWith("\xff\xfe"))
        return {TextEncoding::Utf16, Decoder::Utf16LE, 2};
    if (head.startsWith("\xfe\xff"))
        return {TextEncoding::Utf16, Decoder::Utf16BE, 2};
    bool bigEndian = false;
    if (utf16ByteOrderFromZeroBytes(head, &bigEndian))
        return {TextEncoding::Utf16, bigEndian ? Decoder::Utf16BE : Decoder::Utf16LE, 0};

    const qsizetype bodyStart = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    const bool startsWithLevel = head.size() > bodyStart && head[bodyStart] == '0';
    // One sweep in parts that end at line ends, so that no character and no header line is cut:
    // the UTF-8 test and the search for the first CHAR line.
    bool validUtf8 = true;
    qsizetype charStart = -1;
    QString scratch;
    forEachPart(device, bodyStart, Decoder::Utf8, [&](QByteArrayView part, qsizetype offset) {
        if (validUtf8) {
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            scratch.resize(decoder.requiredSpace(part.size()));
            decoder.appendToBuffer(scratch.data(), part);
            validUtf8 = !decoder.hasError();
        }
        if (charStart < 0) {
            if (const qsizetype found = part.indexOf(latin1Bytes(GedcomFormat::charLinePrefix)); found >= 0)
                charStart = offset + found;
        }
    });
    HeaderCharset header;
    QByteArray charLines;
    if (!(validUtf8 && startsWithLevel) && charStart >= 0) {
        // The VERS line may lie beyond the chunk: its own read, long enough for any value it matches.
        device.seek(charStart);
        charLines = device.read(GedcomFormat::versSearchWindow + 2 * GedcomFormat::versMacOSRoman.size() + 2);
        header = headerCharsetAt(charLines, 0);
    }
    const auto [encoding, decoder] = chooseDecoder(validUtf8, startsWithLevel, header);
    return {encoding, decoder, bodyStart};
}

qsizetype unitBytes(Decoder decoder)
{
    return decoder == Decoder::Utf16LE || decoder == Decoder::Utf16BE ? 2 : 1;
}

void forEachPart(QIODevice &device, qsizetype start, Decoder decoder,
                 const std::function<void(QByteArrayView part, qsizetype offset)> &visit,
                 const std::function<void(qsizetype offset, qsizetype size)> &dropped, qsizetype lineLimit)
{
    constexpr qsizetype chunkBytes = qsizetype(1) << 20;
    const qsizetype unit = unitBytes(decoder);
    QByteArray pending;
    qsizetype pendingStart = start; // where pending begins in the device
    bool visited = false;
    // A line past lineLimit: where it began, how far it has been read, and whether its
    // last byte read was a CR that an LF may still follow.
    bool dropping = false;
    qsizetype dropStart = 0;
    qsizetype dropEnd = 0;
    bool dropAfterCr = false;
    if (!device.seek(start))
        return;
    for (bool atEnd = false; !atEnd;) {
        QByteArray read = device.read(chunkBytes);
        atEnd = read.isEmpty();
        if (dropping) {
            const qsizetype rest = droppedLineRest(read, decoder, dropAfterCr);
            dropEnd += rest < 0 ? read.size() : rest;
            if (rest < 0 && !atEnd)
                continue;
            dropping = false;
            if (dropped)
                dropped(dropStart, dropEnd - dropStart);
            pendingStart = dropEnd;
            read.remove(0, rest < 0 ? read.size() : rest);
        }
        // Only the bytes read now can hold a new cut place, and the last unit before them: a CR
        // that ended the bytes before may be followed by anything now.
        const qsizetype from = std::max<qsizetype>(0, (pending.size() / unit - 1) * unit);
        pending += read;
        qsizetype usable = pending.size();
        if (!atEnd) {
            const qsizetype found = endOfLastLine(QByteArrayView(pending).sliced(from), decoder);
            usable = found == 0 ? 0 : from + found;
        }
        if (usable == 0 && !atEnd && pending.size() > lineLimit) {
            dropping = true;
            dropStart = pendingStart;
            dropEnd = pendingStart + pending.size();
            const qsizetype units = pending.size() / unit;
            dropAfterCr = units > 0 && pending.size() % unit == 0 &&
                          unitAt(pending.constData(), (units - 1) * unit, decoder) == u'\r';
            pending.clear();
            continue;
        }
        // An empty text is still one empty part, as it is one empty line to the tree builder.
        if (usable == 0 && !(atEnd && !visited))
            continue;
        visit(QByteArrayView(pending).first(usable), pendingStart);
        visited = true;
        pendingStart += usable;
        pending.remove(0, usable);
    }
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
    const qsizetype unit = unitBytes(decoder);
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

QString decodePart(QByteArrayView bytes, Decoder decoder)
{
    switch (decoder) {
    case Decoder::Utf8:
        return decodeWith(QStringConverter::Utf8, bytes);
    case Decoder::Utf16LE:
        return decodeUtf16(QStringConverter::Utf16LE, bytes);
    case Decoder::Utf16BE:
        return decodeUtf16(QStringConverter::Utf16BE, bytes);
    case Decoder::Windows1252:
        return decodeWindows1252(bytes);
    case Decoder::MacOSRoman:
        return decodeMacOSRoman(bytes);
    case Decoder::Ansel:
        return decodeAnsel(bytes);
    case Decoder::Latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

} // namespace GedcomTextDecoding
