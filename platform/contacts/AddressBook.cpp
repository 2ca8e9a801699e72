/*
 * Reads contact cards from vCard data, keeping the name, organization and birthday and skipping
 * other lines. The bytes are first joined into logical lines, and each line is split into name,
 * parameters and raw value. Only the values needed are then decoded from quoted-printable,
 * converted to text and split into parts. This order matters, because a line break or an encoded
 * byte may fall in the middle of a multi-byte character. A folder is read file by file into one
 * list.
 */
#include "platform/contacts/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace {

// One content line: name (group removed, upper case), parameters and the raw value.
struct ContentLine {
    QByteArray name;
    QList<QByteArray> parameters; // upper-cased "KEY=VALUE" or bare "VALUE"
    QByteArray value;
};

bool startsWithCaseInsensitive(const QByteArray &text, const char *prefix)
{
    // Only the text is put in upper case, so the prefix must be given in upper case already.
    return text.toUpper().startsWith(prefix);
}

bool isQuotedPrintableHeader(const QByteArray &header)
{
    return header.toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into logical ones: a line starting with a blank continues the previous
// one (the blank removed); a quoted-printable value ending in "=" continues on the next line.
QList<QByteArray> logicalLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = data.size();
    bool softBreak = false;
    // The loop also runs once with start equal to size, which gives an empty last line after a
    // final line end; the check further down drops it.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        QByteArray line = data.mid(start, end - start);
        // CR LF counts as one line end; a lone CR or LF ends a line as well.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        start = end + 1;
        // Only the first blank is removed: "BDAY:1980" followed by " 0102" joins to
        // "BDAY:19800102".
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            lines.last().append(line.mid(1));
        } else if (softBreak && !lines.isEmpty()) {
            lines.last().append(line);
        } else {
            if (line.isEmpty() && start > size)
                break;
            lines.append(line);
        }
        // Looks at the joined line, not at the last piece, because only the first piece carries
        // the header that names the encoding.
        const QByteArray &current = lines.isEmpty() ? line : lines.last();
        const qsizetype colon = current.indexOf(':');
        softBreak = colon > 0 && current.endsWith('=') && isQuotedPrintableHeader(current.left(colon));
        // The trailing "=" is only a continuation mark. "M=C3=" followed by "=BCller" must join to
        // "M=C3=BCller", or the escapes would not decode.
        if (softBreak)
            lines.last().chop(1);
    }
    return lines;
}

std::optional<ContentLine> parseLine(const QByteArray &line)
{
    // The header ends at the first colon outside a quoted parameter value.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line without a colon, or with nothing before it, has no name and is skipped by the caller.
    if (colon <= 0)
        return std::nullopt;
    const QList<QByteArray> header = line.left(colon).split(';');
    ContentLine content;
    QByteArray name = header.front().trimmed().toUpper();
    // Drops a group prefix, so "item1.BDAY" is handled as "BDAY".
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    content.name = name;
    for (qsizetype i = 1; i < header.size(); ++i)
        content.parameters.append(header.at(i).trimmed());
    // The value stays raw here; its encoding and character set are known only from the parameters.
    content.value = line.mid(colon + 1);
    return content;
}

// Answers the first parameter with the key, which must be in upper case, without enclosing quotes:
// charset="utf-8" gives utf-8 for CHARSET. Without a match the result is empty, which
// decodedText() takes as no character set named.
QByteArray parameterValue(const ContentLine &line, const char *key)
{
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray &parameter : line.parameters) {
        if (startsWithCaseInsensitive(parameter, prefix.constData())) {
            QByteArray value = parameter.mid(prefix.size());
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

bool isQuotedPrintable(const ContentLine &line)
{
    return std::any_of(line.parameters.cbegin(), line.parameters.cend(), [](const QByteArray &parameter) {
        const QByteArray upper = parameter.toUpper();
        // Older cards may name the encoding bare, without the "ENCODING=" in front.
        return upper == "QUOTED-PRINTABLE" || upper == "ENCODING=QUOTED-PRINTABLE";
    });
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Turns "=C3=BC" into the two bytes C3 and BC, which are one "ü" in UTF-8; hence the result is
// bytes and not yet text. An "=" without two hex digits after it is kept as it stands.
QByteArray decodedQuotedPrintable(const QByteArray &value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 &&
            hexDigit(value[i + 2]) >= 0) {
            bytes.append(char(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2])));
            // Skips the two digits; the loop's own step passes the "=".
            i += 2;
        } else {
            bytes.append(value[i]);
        }
    }
    return bytes;
}

// Bytes in the named character set; UTF-8 by default, and Latin-1 for bytes that are no UTF-8.
QString decodedText(const QByteArray &bytes, const QByteArray &charset)
{
    // A character set that Qt does not know, or one that the bytes do not fit, is ignored and the
    // guesses below take over.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Latin-1 maps each byte to a character, so this last step cannot fail.
    return QString::fromLatin1(bytes);
}

// Splits at the unescaped separator, then resolves the escapes of each part.
QStringList structuredText(const QString &value, QChar separator)
{
    // Starts with one empty part, so even an empty value gives a list of one.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Escapes are resolved during the split, because afterwards an escaped separator would
        // look like a real one: "a\;b;c" split at ";" gives "a;b" and "c". A lone backslash at the
        // end is kept.
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            if (next == u'n' || next == u'N')
                parts.last().append(u'\n');
            else
                parts.last().append(next);
        } else if (c == separator) {
            parts.append(QString());
        } else {
            parts.last().append(c);
        }
    }
    return parts;
}

QString valueText(const ContentLine &line)
{
    const QByteArray bytes = isQuotedPrintable(line) ? decodedQuotedPrintable(line.value) : line.value;
    return decodedText(bytes, parameterValue(line, "CHARSET"));
}

// Accepts a full date or a yearless one, with or without hyphens: "1980-01-02T00:00:00Z" gives
// year 1980, month 1, day 2, and "--0102" gives month 1, day 2. Any other form, such as a year
// alone, gives a default birthday instead of a partial one.
AddressBookBirthday birthdayFrom(const QString &value)
{
    QString text = value.trimmed();
    if (const qsizetype time = text.indexOf(u'T'); time >= 0)
        text = text.left(time);
    AddressBookBirthday birthday;
    QString digits;
    bool yearless = false;
    // The two leading hyphens mark a missing year and must be noted before the loop below drops
    // all hyphens.
    if (text.startsWith(u"--")) {
        yearless = true;
        text = text.mid(2);
    }
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
        else if (c != u'-')
            return {};
    }
    if (yearless && digits.size() == 4) {
        birthday.month = digits.left(2).toInt();
        birthday.day = digits.mid(2).toInt();
    } else if (!yearless && digits.size() == 8) {
        birthday.year = digits.left(4).toInt();
        birthday.month = digits.mid(4, 2).toInt();
        birthday.day = digits.mid(6).toInt();
        if (birthday.year == 0)
            return {};
    } else {
        return {};
    }
    if (!birthday.isValid())
        return {};
    // The calendar check needs a year: 29 February passes for 1980 but not for 1981. Yearless
    // dates rest on isValid() alone.
    if (birthday.hasYear() && !QDate(birthday.year, birthday.month, birthday.day).isValid())
        return {};
    return birthday;
}

} // namespace

QList<AddressBookCard> AddressBook::cardsFromVCardData(const QByteArray &data)
{
    QList<AddressBookCard> cards;
    std::optional<AddressBookCard> card;
    // Counts open BEGIN lines: 1 is inside a listed card, 2 or more inside a nested one.
    int depth = 0;
    for (const QByteArray &raw : logicalLines(data)) {
        const std::optional<ContentLine> line = parseLine(raw);
        if (!line)
            continue;
        const QByteArray value = line->value.trimmed().toUpper();
        if (line->name == "BEGIN" && value == "VCARD") {
            // Only the outermost BEGIN starts a card; a nested one must not wipe what was already
            // read.
            if (depth++ == 0)
                card = AddressBookCard{};
            continue;
        }
        if (line->name == "END" && value == "VCARD") {
            // An END without a BEGIN is ignored, so the depth never drops below 0. The card is
            // listed once its own END brings the depth back to 0.
            if (depth > 0 && --depth == 0 && card) {
                cards.append(*card);
                card.reset();
            }
            continue;
        }
        // Lines of a card inside a card (an agent) belong to that one, which is not listed.
        if (!card || depth != 1)
            continue;
        if (line->name == "N") {
            // The family name comes first, then the given name; further parts are ignored. A
            // missing part reads as empty, so a name without any semicolon is accepted.
            const QStringList parts = structuredText(valueText(*line), u';');
            card->lastName = parts.value(0).trimmed();
            card->firstName = parts.value(1).trimmed();
        } else if (line->name == "ORG") {
            // Keeps the organization itself and drops the units listed after it.
            card->organization = structuredText(valueText(*line), u';').value(0).trimmed();
        } else if (line->name == "BDAY") {
            card->birthday = birthdayFrom(valueText(*line));
        }
    }
    // Data that stops before the closing END still yields the card read so far.
    if (card)
        cards.append(*card);
    return cards;
}

Result<QList<AddressBookCard>> AddressBook::cardsAtPath(const QString &path)
{
    const QFileInfo info(path);
    QStringList files;
    if (info.isDir()) {
        const QDir folder(path);
        // Subfolders are not searched; sorting by name keeps the order of the cards the same from
        // run to run.
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
            if (entry.suffix().compare(u"vcf", Qt::CaseInsensitive) == 0 ||
                entry.suffix().compare(u"vcard", Qt::CaseInsensitive) == 0)
                files.append(entry.filePath());
        }
    } else {
        // A path that is no folder is taken whatever its suffix; if it does not exist, opening it
        // below reports the error.
        files.append(path);
    }
    QList<AddressBookCard> cards;
    for (const QString &file : files) {
        QFile input(file);
        // One unreadable file fails the whole call, and cards read from earlier files are dropped
        // with it.
        if (!input.open(QIODevice::ReadOnly))
            return Error{QStringLiteral("“%1” could not be read: %2").arg(file, input.errorString())};
        cards.append(cardsFromVCardData(input.readAll()));
    }
    return cards;
}

QString AddressBook::defaultContactsFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    // Qt only names the location without creating it, so the folder is checked, and an empty text
    // means that there is none.
    return QFileInfo(folder).isDir() ? folder : QString();
}
