#include "gedcom/writer/GedcomExporter.h"

#include "platform/foundation/Progress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>
#include <type_traits>

using namespace Qt::StringLiterals;

#ifndef ARBORLY_VERSION_STRING
#define ARBORLY_VERSION_STRING "0.1"
#endif

// The lines of the GEDCOM text, built in place, and its header, footer and file.

namespace {

// Mac OS Roman through the named converter the reader decodes with; characters it cannot hold
// become "?" (one per character, also for those outside the basic plane).
Result<QByteArray> encodeMacOSRoman(const QString &text)
{
    QStringEncoder encoder("macintosh");
    if (!encoder.isValid())
        return Error{QStringLiteral("The Mac OS Roman converter is not available.")};
    return QByteArray(encoder.encode(text));
}

bool isPureAscii(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(ARBORLY_VERSION_STRING) : version;
}

} // namespace

// ---- lines --------------------------------------------------------------------------------------

namespace {

// The text is built in place, as the UTF-8 it is mostly written as: a line is written through a
// pointer into room made at the end, then the text is cut to what was written. Appending piece by
// piece checks capacity and sharing for each of the ten-odd pieces of a line, a large tree has
// millions of lines, and a UTF-16 text would be twice the memory to fill and then convert.
char *writeNumber(char *out, qint64 number)
{
    char digits[24];
    char *end = digits + std::size(digits);
    char *at = end;
    const bool negative = number < 0;
    quint64 value = negative ? 0 - quint64(number) : quint64(number);
    do {
        *--at = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative)
        *--at = '-';
    return std::copy(at, end, out);
}

char *writeText(char *out, QLatin1String text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QByteArray encoded = QString(text).toUtf8();
            return std::copy(encoded.begin(), encoded.end(), out);
        }
    }
    return std::copy(text.begin(), text.end(), out);
}

char *writeText(char *out, QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            const QByteArray encoded = text.toUtf8();
            return std::copy(encoded.begin(), encoded.end(), out);
        }
    }
    for (const QChar c : text)
        *out++ = char(c.unicode());
    return out;
}

char *writeIdentifier(char *out, char16_t kind, qsizetype position)
{
    *out++ = '@';
    out = writeText(out, QStringView(&kind, 1));
    out = writeNumber(out, position);
    *out++ = '@';
    return out;
}

// A value: every "@" doubled, a line break (CR, LF or CRLF) a blank. Both are ASCII, which UTF-8
// never uses inside the bytes of another character, so the rest after the first non-ASCII
// character is converted as a whole and treated byte by byte.
template <typename Unit> char *writeEscaped(char *out, const Unit *in, const Unit *end)
{
    for (; in != end; ++in) {
        const auto c = static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(*in));
        if (c > '@') {
            *out++ = char(c);
        } else if (c == '@') {
            *out++ = '@';
            *out++ = '@';
        } else if (c == '\r') {
            if (in + 1 != end && in[1] == Unit('\n'))
                ++in;
            *out++ = ' ';
        } else if (c == '\n') {
            *out++ = ' ';
        } else {
            *out++ = char(c);
        }
    }
    return out;
}

char *writeContent(char *out, const QString &content)
{
    const auto *in = reinterpret_cast<const char16_t *>(content.constData());
    const char16_t *const end = in + content.size();
    const char16_t *ascii = in;
    while (ascii != end && *ascii < 0x80)
        ++ascii;
    out = writeEscaped(out, in, ascii);
    if (ascii != end) {
        const QByteArray encoded = QStringView(ascii, end - ascii).toUtf8();
        out = writeEscaped(out, encoded.constData(), encoded.constData() + encoded.size());
    }
    return out;
}

// The most a level can take ("-2147483648").
constexpr qsizetype levelRoom = 12;
// An identifier's most: "@", the kind (up to 3 bytes), 20 digits, "@".
constexpr qsizetype identifierRoom = 25;
// UTF-8 takes at most 3 bytes for a UTF-16 unit; an escaped "@" takes 2.
constexpr qsizetype bytesPerUnit = 3;

} // namespace

char *GedcomExporter::beginWriting(qsizetype room)
{
    const qsizetype size = m_text.size();
    if (m_text.capacity() - size < room)
        m_text.reserve(std::max(size + room, m_text.capacity() * 2));
    m_text.resize(size + room);
    return m_text.data() + size;
}

void GedcomExporter::endWriting(const char *end)
{
    m_text.resize(end - m_text.constData());
}

const QString &GedcomExporter::documentString() const
{
    if (m_convertedSize != m_text.size()) {
        m_documentString = QString::fromUtf8(m_text);
        m_convertedSize = m_text.size();
    }
    return m_documentString;
}

template <typename Tag> void GedcomExporter::appendLine(int level, Tag tag, const QString &content)
{
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + content.size()) + 3);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    if (!content.isEmpty()) {
        *out++ = ' ';
        out = writeContent(out, content);
    }
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendIdentifier(char16_t kind, qsizetype position)
{
    endWriting(writeIdentifier(beginWriting(identifierRoom), kind, position));
}

void GedcomExporter::appendRecordLine(char16_t kind, std::optional<qsizetype> position, QLatin1String record)
{
    // Between records the text ends at a line end: a part written there decodes on its own.
    if (m_output && m_text.size() >= outputPartBytes)
        writeOutputPart();
    char *out = beginWriting(identifierRoom + bytesPerUnit * record.size() + 4);
    *out++ = '0';
    *out++ = ' ';
    if (position)
        out = writeIdentifier(out, kind, *position);
    *out++ = ' ';
    out = writeText(out, record);
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendPointerLine(int level, QLatin1String tag, char16_t kind,
                                       std::optional<qsizetype> position)
{
    if (!position)
        return;
    char *out = beginWriting(levelRoom + bytesPerUnit * tag.size() + identifierRoom + 2);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    *out++ = ' ';
    out = writeIdentifier(out, kind, *position);
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendTagAtLevel(int level, QLatin1String tag, const QString &content)
{
    appendLine(level, tag, content);
}

void GedcomExporter::appendTagAtLevel(int level, QStringView tag, const QString &content)
{
    appendLine(level, tag, content);
}

void GedcomExporter::appendDateAtLevel(int level, const QString &date)
{
    const QLatin1String tag = GedcomFormat::tagDate;
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + date.size()) + 3);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    if (!date.isEmpty()) {
        *out++ = ' ';
        // "@#D", a calendar's name in capitals and blanks, "@": written as it is.
        qsizetype done = 0;
        for (qsizetype at = date.indexOf(GedcomFormat::calendarEscapeStart); at >= 0;
             at = date.indexOf(GedcomFormat::calendarEscapeStart, at + 1)) {
            qsizetype end = at + GedcomFormat::calendarEscapeStart.size();
            while (end < date.size() && ((date[end] >= u'A' && date[end] <= u'Z') || date[end] == u' '))
                ++end;
            if (end == date.size() || date[end] != u'@')
                continue;
            out = writeContent(out, date.sliced(done, at - done));
            out = writeText(out, QStringView(date).sliced(at, end + 1 - at));
            done = end + 1;
            at = end;
        }
        out = writeContent(out, date.sliced(done));
    }
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendPointerAtLevel(int level, QLatin1String tag, const QString &identifier)
{
    char *out = beginWriting(levelRoom + bytesPerUnit * (tag.size() + identifier.size()) + 2);
    out = writeNumber(out, level);
    *out++ = ' ';
    out = writeText(out, tag);
    *out++ = ' ';
    out = writeText(out, QStringView(identifier));
    *out++ = '\r';
    endWriting(out);
}

void GedcomExporter::appendString(QStringView string, bool lineBreak)
{
    m_text += string.toUtf8();
    if (lineBreak)
        m_text += '\r';
}

void GedcomExporter::appendContinuationLinesAtLevel(int level, const QString &text)
{
    if (text.isEmpty())
        return;
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QList<QStringView> pieces = QStringView(normalized).split(u'\n');
    for (const QStringView piece : pieces) {
        qsizetype start = 0;
        bool first = true;
        do {
            qsizetype end = piece.size();
            if (piece.size() - start > GedcomFormat::maximumContinuationChunk) {
                // Cut where the next chunk begins with neither a blank (which readers drop after
                // the tag) nor the second half of a character.
                end = start + GedcomFormat::maximumContinuationChunk;
                while (end > start && (isBlank(piece.at(end)) || piece.at(end).isLowSurrogate()))
                    --end;
                if (end == start) {
                    // Nothing but blanks ahead: carry them all in this chunk rather than lose one.
                    end = start + GedcomFormat::maximumContinuationChunk;
                    while (end < piece.size() && (isBlank(piece.at(end)) || piece.at(end).isLowSurrogate()))
                        ++end;
                }
            }
            appendTagAtLevel(level, first ? GedcomFormat::tagContinued : GedcomFormat::tagConcatenated,
                             piece.sliced(start, end - start).toString());
            first = false;
            start = end;
        } while (start < piece.size());
    }
}

void GedcomExporter::generateHeader()
{
    using namespace GedcomFormat;
    appendTagAtLevel(0, tagHead);
    appendTagAtLevel(1, tagSource);
    appendTagAtLevel(2, tagName, programName);
    appendTagAtLevel(2, tagVersion, applicationVersion());
    appendTagAtLevel(2, tagCorporation, companyLine);
    const QString characterSet = GedcomExportFormats::characterSetName(m_documentStringEncoding, true);
    m_charLineStart = -1;
    if (!characterSet.isEmpty()) {
        m_charLineStart = m_text.size();
        appendTagAtLevel(1, tagCharacterSet, characterSet);
        m_charLineLength = m_text.size() - m_charLineStart;
    }
    appendTagAtLevel(1, tagGedcom);
    appendTagAtLevel(2, tagVersion, gedcomVersion);
    appendTagAtLevel(2, tagForm, gedcomForm);
}

void GedcomExporter::generateFooter()
{
    appendTagAtLevel(0, GedcomFormat::tagTrailer);
}

Result<void> GedcomExporter::openOutput()
{
    m_output.reset();
    m_utf16Encoder.reset();
    m_outputError.clear();
    if (m_documentStringEncoding == GedcomFormat::TextEncoding::MacOSRoman)
        return success();
    auto output = std::make_unique<QSaveFile>(m_exportPath);
    if (!output->open(QIODevice::WriteOnly))
        return Error{QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                         .arg(m_exportPath, output->errorString())};
    if (m_documentStringEncoding == GedcomFormat::TextEncoding::Utf16)
        m_utf16Encoder.emplace(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
    m_output = std::move(output);
    return success();
}

void GedcomExporter::writeOutputPart()
{
    if (!m_output || m_text.isEmpty())
        return;
    if (m_outputError.isEmpty()) {
        const QByteArray encoded =
            m_utf16Encoder ? QByteArray((*m_utf16Encoder)(QString::fromUtf8(m_text))) : QByteArray();
        const QByteArray &bytes = m_utf16Encoder ? encoded : m_text;
        if (m_output->write(bytes) != bytes.size())
            m_outputError = m_output->errorString();
    }
    // The capacity stays for the next part.
    m_text.resize(0);
    m_convertedSize = -1;
}

Result<void> GedcomExporter::writeToFile()
{
    if (m_output) {
        writeOutputPart();
        const std::unique_ptr<QSaveFile> output = std::move(m_output);
        if (!m_outputError.isEmpty() || !output->commit())
            return Error{
                QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                    .arg(m_exportPath, m_outputError.isEmpty() ? output->errorString() : m_outputError)};
        return success();
    }
    QByteArray bytes;
    switch (m_documentStringEncoding) {
    case GedcomFormat::TextEncoding::MacOSRoman: {
        Result<QByteArray> encoded = encodeMacOSRoman(QString::fromUtf8(m_text));
        if (!encoded)
            return Error{encoded.error()};
        bytes = std::move(encoded).value();
        if (m_charLineStart >= 0 && !isPureAscii(bytes)) {
            // The header is ASCII, so its characters and bytes line up.
            const QString line =
                QStringLiteral("1 %1 %2\r")
                    .arg(GedcomFormat::tagCharacterSet,
                         GedcomExportFormats::characterSetName(m_documentStringEncoding, false));
            bytes.replace(m_charLineStart, m_charLineLength, line.toLatin1());
        }
        break;
    }
    case GedcomFormat::TextEncoding::Utf16: {
        QStringEncoder encoder(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(QString::fromUtf8(m_text));
        break;
    }
    default:
        break; // the text is UTF-8 already
    }
    const QByteArray &written = bytes.isNull() ? m_text : bytes;

    QSaveFile file(m_exportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.commit())
        return Error{QStringLiteral("The GEDCOM file \"%1\" could not be written: %2")
                         .arg(m_exportPath, file.errorString())};
    return success();
}

QString GedcomExporter::exportFolder() const
{
    return QFileInfo(m_exportPath).absolutePath();
}
