#include "gedcom/reader/GedcomTextDecoding.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <array>
#include <cstdint>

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
    0,      0x0141, 0x00d8, 0x0110, 0x00de, 0x00c6, 0x0152, 0x02b9,
    0x00b7, 0x266d, 0x00ae, 0x00b1, 0x01a0, 0x01af, 0x02bc, 0,
    // 0xB0
    0x02bb, 0x0142, 0x00f8, 0x0111, 0x00fe, 0x00e6, 0x0153, 0x02ba,
    0x0131, 0x00a3, 0x00f0, 0,      0x01a1, 0x01b0, 0x25a1, 0x25a0,
    // 0xC0
    0x00b0, 0x2113, 0x2117, 0x00a9, 0x266f, 0x00bf, 0x00a1, 0x00df,
    0x20ac, 0,      0,      0,      0,      0x0065, 0x006f, 0x00df,
    // 0xD0
    0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,
    // 0xE0
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307,
    0x0308, 0x030c, 0x030a, 0xfe20, 0xfe21, 0x0315, 0x030b, 0x0310,
    // 0xF0
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326,
    0x031c, 0x032e, 0xfe22, 0xfe23, 0,      0,      0x0313, 0,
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

// The value after a prefix in the text, up to the next line end or the end of the text.
QStringView valueAfter(QStringView text, qsizetype valueStart)
{
    qsizetype end = valueStart;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.sliced(valueStart, end - valueStart);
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
        return {decodeWith(QStringConverter::Utf16LE, all.sliced(2)), TextEncoding::Utf16};
    if (all.startsWith("\xfe\xff"))
        return {decodeWith(QStringConverter::Utf16BE, all.sliced(2)), TextEncoding::Utf16};
    bool bigEndian = false;
    if (utf16ByteOrderFromZeroBytes(all, &bigEndian)) {
        return {decodeWith(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, all),
                TextEncoding::Utf16};
    }

    const QByteArrayView body = all.startsWith("\xef\xbb\xbf") ? all.sliced(3) : all;
    bool validUtf8 = false;
    QString utf8 = decodeUtf8(body, &validUtf8);
    if (validUtf8 && utf8.startsWith(u'0'))
        return {utf8, TextEncoding::Utf8};

    // The 8-bit attempt: every byte maps to one character, so the header can be searched.
    QString latin1 = QString::fromLatin1(body);
    const qsizetype charStart = latin1.indexOf(GedcomFormat::charLinePrefix);
    if (charStart >= 0) {
        const QStringView value = valueAfter(latin1, charStart + GedcomFormat::charLinePrefix.size());
        QStringView version;
        bool hasVersion = false;
        const QStringView window =
            QStringView(latin1).sliced(charStart, std::min(GedcomFormat::versSearchWindow, latin1.size() - charStart));
        const qsizetype versionStart = window.indexOf(GedcomFormat::versLinePrefix);
        if (versionStart >= 0) {
            hasVersion = true;
            version = valueAfter(latin1, charStart + versionStart + GedcomFormat::versLinePrefix.size());
        }
        if (value == GedcomFormat::charAnsi)
            return {decodeWindows1252(body), TextEncoding::Windows1252};
        if (value == GedcomFormat::charMacintosh || value == GedcomFormat::charIbmPc
            || (hasVersion && version == GedcomFormat::versMacOSRoman))
            return {decodeMacOSRoman(body), TextEncoding::MacOSRoman};
        if (value == GedcomFormat::charAnsel)
            return {decodeAnsel(body), TextEncoding::Ansel};
        if (value == GedcomFormat::charUtf8)
            return {utf8, TextEncoding::Utf8}; // invalid sequences already replaced
    }
    // No 8-bit set named: valid UTF-8 stays UTF-8 (a file that begins with a blank line), any other
    // file keeps its bytes as Latin-1 characters.
    if (validUtf8)
        return {utf8, TextEncoding::Utf8};
    return {latin1, TextEncoding::Latin1};
}

} // namespace GedcomTextDecoding
