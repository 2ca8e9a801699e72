/*
 * Compares, tests and rewrites strings one UTF-16 unit at a time. The only state held here is the
 * table of phonetic letter groups, which is filled once; soundexValueForCharacter() makes sure of
 * that before reading it. The phonetic code is built on the character removal, and
 * soundsLikeString() only compares two codes. hexDigitValue() serves the percent decoding here and
 * the string table parser.
 */
#include "platform/foundation/StringAdditions.h"

#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/LocalizedString.h"

#include <QByteArray>
#include <QStringDecoder>

#include <array>
#include <cstdlib>
#include <mutex>

float TextAdditions::softCompareWithString(const QString &a, const QString &b)
{
    if (a.size() <= 3 || b.size() <= 3)
        return 0;
    const qsizetype m = qMin(a.size(), b.size());
    double sum = 0;
    // Both ends are left out because each step reads its neighbours, and the length check above
    // keeps m - 2 at 2 or more. For "abcde" against "abxde" the b and the d count 0.5 each and the
    // c nothing, so the score is 1 / 3.
    for (qsizetype i = 1; i <= m - 2; ++i) {
        if (a[i - 1] == b[i - 1] && a[i] == b[i] && a[i + 1] == b[i + 1])
            sum += 1;
        else if (a[i] == b[i - 1] || a[i] == b[i] || a[i] == b[i + 1])
            sum += 0.5;
    }
    double score = sum / double(m - 2);
    const qsizetype difference = std::abs(a.size() - b.size());
    if (difference > 2)
        score /= double(difference);
    return float(score);
}

bool TextAdditions::conformsWithCharacterSet(const QString &receiver, const CharacterSet &set)
{
    for (const QChar c : receiver) {
        if (!set.characterIsMember(c))
            return false;
    }
    return true;
}

QString TextAdditions::localizedStringFromEventsStringTable(const QString &receiver)
{
    return localizedString(receiver, QStringLiteral("EventStrings"));
}

namespace {

// The text with its %XX escapes turned into bytes read as UTF-8; null when that fails.
QString percentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    QString result;
    // Escaped bytes are gathered until plain text or the end is reached, since one character can
    // span several escapes: "%C3%A9" must be decoded as a pair. Stateless makes a sequence cut
    // short an error instead of waiting for more bytes.
    const auto flushBytes = [&]() -> bool {
        if (bytes.isEmpty())
            return true;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError())
            return false;
        result += decoded;
        bytes.clear();
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            if (!flushBytes())
                return {};
            result += text[i];
            continue;
        }
        // Both digits must lie inside the text, so a "%" or "%4" at the end gives -1 and the whole
        // decoding fails.
        const int high = i + 2 < text.size() ? TextAdditions::hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? TextAdditions::hexDigitValue(text[i + 2]) : -1;
        if (low < 0)
            return {};
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    if (!flushBytes())
        return {};
    return result;
}

} // namespace

QString TextAdditions::stringByReplacingCharactersNotAllowedInURLQueryString(const QString &receiver)
{
    const QString decoded = percentDecoded(receiver);
    // Decoding first keeps an already escaped value from being escaped twice: "a%2Fb" becomes
    // "a/b" and then "a%2fb".
    QString result = decoded.isNull() ? receiver : decoded;
    result.replace(u'/', QStringLiteral("%2f"));
    result.replace(u'&', QStringLiteral("%26"));
    return result;
}

QString TextAdditions::stringByRemovingCharactersInSet(const QString &receiver, const CharacterSet &set,
                                                       Qt::CaseSensitivity options)
{
    const auto isMember = [&](QChar c) {
        if (set.characterIsMember(c))
            return true;
        return options == Qt::CaseInsensitive &&
               (set.characterIsMember(c.toLower()) || set.characterIsMember(c.toUpper()) ||
                set.characterIsMember(c.toCaseFolded()));
    };
    QString result;
    result.reserve(receiver.size());
    for (const QChar c : receiver) {
        if (!isMember(c))
            result += c;
    }
    return result;
}

namespace {

constexpr int soundexCodeLength = 6;

std::array<const char *, 7> &letterGroups()
{
    static std::array<const char *, 7> groups{};
    return groups;
}

std::once_flag soundexOnce;

} // namespace

void SoundexSupport::initSoundex()
{
    // The position in the array is the digit of the code, so the order matters.
    std::call_once(soundexOnce,
                   [] { letterGroups() = {"aeiouhw", "bfpv", "cgjkqsxz", "dt", "l", "mn", "r"}; });
}

int SoundexSupport::soundexValueForCharacter(QChar character)
{
    initSoundex();
    if (character.unicode() > 0x7f)
        return 0;
    const char c = char(character.unicode());
    const std::array<const char *, 7> &groups = letterGroups();
    for (size_t group = 0; group < groups.size(); ++group) {
        for (const char *letter = groups[group]; *letter; ++letter) {
            if (*letter == c)
                return int(group);
        }
    }
    return 0;
}

QString SoundexSupport::soundexString(const QString &receiver)
{
    if (receiver.isEmpty())
        return QString();
    const QString letters = TextAdditions::stringByRemovingCharactersInSet(
        receiver.toLower(), CharacterSet::whitespaceAndNewlineCharacterSet());
    if (letters.isEmpty())
        return QString();
    QString code(letters[0]);
    int previous = 0;
    // For "Robert" the letters after the first give 0, 1, 0, 6 and 3, so the code "r163" is filled
    // up to "r16300".
    for (qsizetype i = 1; i < letters.size() && code.size() < soundexCodeLength; ++i) {
        const int value = soundexValueForCharacter(letters[i]);
        if (value != 0 && value != previous)
            code += QChar(u'0' + value);
        // Zeros are remembered too, which is how a vowel lets the same digit appear twice: "bbab"
        // gives "b11000" but "bbb" gives "b10000".
        previous = value;
    }
    while (code.size() < soundexCodeLength)
        code += u'0';
    return code;
}

bool SoundexSupport::soundsLikeString(const QString &receiver, const QString &string)
{
    // Two blank strings both have the empty code and so sound alike.
    return soundexString(receiver) == soundexString(string);
}

int TextAdditions::hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}
