/*
 * Reads string table files into a hash of keys and texts and answers lookups from it. Bytes pass
 * through decode(), which picks UTF-16 or UTF-8 by the byte order mark, and then through Parser,
 * which walks the text once with a position and a line number. The first problem ends the work and
 * travels back as an error with source and line. loadFile() and loadData() replace the held
 * entries only after a full parse, so a failed load leaves the earlier ones in place.
 */
#include "platform/foundation/StringTable.h"

#include "platform/foundation/StringAdditions.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace {

Error errorAt(const QString &source, int line, const QString &what)
{
    return Error{QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(what)};
}

// UTF-16 code units to text, checking that every surrogate is paired.
Result<QString> decodeUtf16(const QByteArray &bytes, bool bigEndian, const QString &source)
{
    QString text;
    text.reserve(bytes.size() / 2);
    int line = 1;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // An odd last byte falls outside units, so the loop never reads it; it is reported after the
    // loop, when earlier errors have had their turn.
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const uchar a = data[2 * i];
        const uchar b = data[2 * i + 1];
        const char16_t unit = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        // A high surrogate looks ahead and a low one looks back at the text so far, so a pair
        // passes both checks and a lone half fails one.
        if (QChar::isHighSurrogate(unit)) {
            const bool paired =
                i + 1 < units &&
                QChar::isLowSurrogate(bigEndian ? char16_t(data[2 * i + 2] << 8 | data[2 * i + 3])
                                                : char16_t(data[2 * i + 3] << 8 | data[2 * i + 2]));
            if (!paired)
                return errorAt(source, line, QStringLiteral("unpaired surrogate in UTF-16 text"));
        } else if (QChar::isLowSurrogate(unit) && (text.isEmpty() || !text.back().isHighSurrogate())) {
            return errorAt(source, line, QStringLiteral("unpaired surrogate in UTF-16 text"));
        }
        if (unit == u'\n')
            ++line;
        text.append(QChar(unit));
    }
    if (bytes.size() % 2 != 0)
        return errorAt(source, line, QStringLiteral("odd number of bytes in UTF-16 text"));
    return text;
}

Result<QString> decodeUtf8(const QByteArray &bytes, const QString &source)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    // Find the line of the first bad sequence; a newline byte never occurs inside a UTF-8 sequence.
    int line = 1;
    // Each line is decoded alone with a fresh decoder, and the count stops at the first that
    // fails: after two good lines, line is 3.
    for (const QByteArray &part : bytes.split('\n')) {
        QStringDecoder lineDecoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString decoded = lineDecoder.decode(part); // decodes on conversion
        if (lineDecoder.hasError())
            break;
        ++line;
    }
    return errorAt(source, line, QStringLiteral("text is not valid UTF-8"));
}

Result<QString> decode(const QByteArray &data, const QString &source)
{
    // The mark is cut off because decodeUtf16() keeps each unit it gets, and Parser takes U+FEFF
    // neither for a blank nor for part of a key. Data without a mark is read as UTF-8.
    if (data.startsWith("\xFF\xFE"))
        return decodeUtf16(data.mid(2), false, source);
    if (data.startsWith("\xFE\xFF"))
        return decodeUtf16(data.mid(2), true, source);
    if (data.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(data.mid(3), source);
    return decodeUtf8(data, source);
}

bool isUnquotedChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'.' || u == u'-';
}

// Recursive-descent reader of `entry := string '=' string ';'` with whitespace and comments between.
class Parser {
public:
    Parser(const QString &text, const QString &source) : m_text(text), m_source(source) {}

    Result<QHash<QString, QString>> run()
    {
        QHash<QString, QString> entries;
        while (true) {
            if (auto failed = skipSpaceAndComments())
                return *failed;
            // The end of the text is accepted only here, between entries.
            if (atEnd())
                return entries;

            Result<QString> key = readString(QStringLiteral("a key"));
            if (!key)
                return Error{key.error()};
            // Taken before blanks are skipped, so that a missing "=" is reported where the key
            // ends and not at the next token, perhaps lines further on.
            const int keyLine = m_line;
            if (auto failed = skipSpaceAndComments())
                return *failed;
            if (atEnd() || current() != u'=')
                return errorAt(m_source, keyLine,
                               QStringLiteral("missing '=' after the key \"%1\"").arg(*key));
            advance();

            if (auto failed = skipSpaceAndComments())
                return *failed;
            Result<QString> value = readString(QStringLiteral("a value after '='"));
            if (!value)
                return Error{value.error()};
            const int valueLine = m_line;
            if (auto failed = skipSpaceAndComments())
                return *failed;
            if (atEnd() || current() != u';')
                return errorAt(m_source, valueLine,
                               QStringLiteral("missing ';' after the value of \"%1\"").arg(*key));
            advance();
            // A key that occurs twice keeps its last value.
            entries.insert(*key, *value);
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar current() const { return m_text.at(m_pos); }

    // Moves one character on, counting "\n", "\r\n" and a lone "\r" as one line break each.
    void advance()
    {
        // m_pos has already moved, so current() is the character after c. The "\r" of "\r\n" is
        // passed without counting and its "\n" counts the break once.
        const QChar c = m_text.at(m_pos++);
        if (c == u'\n' || (c == u'\r' && (atEnd() || current() != u'\n')))
            ++m_line;
    }

    std::optional<Error> skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = current();
            if (c.isSpace()) {
                advance();
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                while (!atEnd() && current() != u'\n' && current() != u'\r')
                    advance();
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'*') {
                const int startLine = m_line;
                // Both opening characters are passed first, so the star cannot also serve as the
                // start of the closing mark. Comments do not nest: the first closing mark ends
                // them.
                advance();
                advance();
                while (true) {
                    if (atEnd())
                        return errorAt(m_source, startLine, QStringLiteral("unterminated comment"));
                    if (current() == u'*' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                        advance();
                        advance();
                        break;
                    }
                    advance();
                }
            } else {
                // A lone "/" stays unread and the caller reports it as unexpected.
                break;
            }
        }
        return std::nullopt;
    }

    Result<QString> readString(const QString &expected)
    {
        if (atEnd())
            return errorAt(m_source, m_line,
                           QStringLiteral("expected %1 at the end of the file").arg(expected));
        if (current() == u'"')
            return readQuoted();
        if (!isUnquotedChar(current()))
            return errorAt(m_source, m_line,
                           QStringLiteral("expected %1, found '%2'").arg(expected, QString(current())));
        // At least one character is certain here, so an empty string can only be written with
        // quotes.
        QString text;
        while (!atEnd() && isUnquotedChar(current())) {
            text.append(current());
            advance();
        }
        return text;
    }

    Result<QString> readQuoted()
    {
        // Kept for the unterminated errors, which would otherwise name the last line of the file.
        // Raw line breaks are allowed inside quotes and kept in the text.
        const int startLine = m_line;
        advance(); // the opening quote
        QString text;
        while (true) {
            if (atEnd())
                return errorAt(m_source, startLine, QStringLiteral("unterminated string"));
            const QChar c = current();
            advance();
            if (c == u'"')
                return text;
            if (c != u'\\') {
                text.append(c);
                continue;
            }
            if (atEnd())
                return errorAt(m_source, startLine, QStringLiteral("unterminated string"));
            const QChar escaped = current();
            advance();
            switch (escaped.unicode()) {
            case u'n':
                text.append(u'\n');
                break;
            case u't':
                text.append(u'\t');
                break;
            case u'r':
                text.append(u'\r');
                break;
            case u'U':
            case u'u': {
                const int escapeLine = m_line;
                const std::optional<char16_t> unit = readHexUnit();
                if (!unit)
                    return errorAt(m_source, escapeLine, QStringLiteral("\\U needs hexadecimal digits"));
                // The two halves of a pair arrive as separate escapes, each appended in its own
                // pass: "\UD83D\UDE00" becomes one character. The high half checks what follows
                // and the low half what was just appended, so an escape never leaves a lone half
                // in the text.
                if (QChar::isLowSurrogate(*unit) && (text.isEmpty() || !text.back().isHighSurrogate()))
                    return errorAt(m_source, escapeLine, QStringLiteral("unpaired surrogate in \\U escape"));
                if (QChar::isHighSurrogate(*unit) && !lowSurrogateEscapeFollows())
                    return errorAt(m_source, escapeLine, QStringLiteral("unpaired surrogate in \\U escape"));
                text.append(QChar(*unit));
                break;
            }
            default: // \" \\ and any other character stand for themselves
                text.append(escaped);
                break;
            }
        }
    }

    // One to four hexadecimal digits after "\U".
    std::optional<char16_t> readHexUnit()
    {
        int value = 0;
        int digits = 0;
        // Stops at the first character that is no digit, but swallows up to four: "\U41" before
        // "b" reads as 41b.
        while (digits < 4 && !atEnd() && TextAdditions::hexDigitValue(current()) >= 0) {
            value = value * 16 + TextAdditions::hexDigitValue(current());
            advance();
            ++digits;
        }
        // Tells a missing number from the value 0, which is a valid unit.
        if (digits == 0)
            return std::nullopt;
        return char16_t(value);
    }

    // Only looks and leaves m_pos alone, as readQuoted() reads the second escape itself. The digit
    // limit has to match readHexUnit(), or the two would disagree about the value.
    bool lowSurrogateEscapeFollows() const
    {
        if (m_pos + 2 >= m_text.size() || m_text.at(m_pos) != u'\\' ||
            (m_text.at(m_pos + 1) != u'U' && m_text.at(m_pos + 1) != u'u'))
            return false;
        int value = 0;
        qsizetype i = m_pos + 2;
        for (int digits = 0;
             digits < 4 && i < m_text.size() && TextAdditions::hexDigitValue(m_text.at(i)) >= 0;
             ++digits, ++i)
            value = value * 16 + TextAdditions::hexDigitValue(m_text.at(i));
        return i > m_pos + 2 && QChar::isLowSurrogate(char16_t(value));
    }

    // References only: the text and the source name must outlive the parser. parse() keeps both
    // alive until run() returns.
    const QString &m_text;
    const QString &m_source;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

Result<QHash<QString, QString>> StringTable::parse(const QByteArray &data, const QString &sourceName)
{
    const Result<QString> text = decode(data, sourceName);
    if (!text)
        return Error{text.error()};
    return Parser(*text, sourceName).run();
}

Result<void> StringTable::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString())};
    return loadData(file.readAll(), path);
}

Result<void> StringTable::loadData(const QByteArray &data, const QString &sourceName)
{
    Result<QHash<QString, QString>> entries = parse(data, sourceName);
    if (!entries)
        return Error{entries.error()};
    // Replaces the whole table; entries of an earlier load are not merged.
    m_entries = std::move(entries).value();
    return success();
}

QString StringTable::value(const QString &key) const
{
    // The key is its own default, so untranslated text shows as the key; find() is the way to tell
    // a missing entry.
    return m_entries.value(key, key);
}

std::optional<QString> StringTable::find(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}
