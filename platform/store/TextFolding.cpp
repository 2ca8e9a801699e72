/*
 * Folds text into the form that comparisons use, and orders texts by code point. Folding takes the
 * cheapest of three routes: ASCII is returned as it is or lowered directly, text below U+0250 goes
 * through tables made on first use, and the rest runs through ICU. The tables are filled by that
 * same ICU route, so a character folds alike on both. When ICU reports an error, a step hands on
 * the text it was given.
 */
#include "platform/store/TextFolding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace {

const UChar *icu(const QString &text)
{
    // QChar and UChar are both one UTF-16 unit, so the text is read in place. The pointer holds
    // only while the string lives unchanged.
    return reinterpret_cast<const UChar *>(text.constData());
}

QString fromIcu(const std::vector<UChar> &buffer, int32_t length)
{
    return QString(reinterpret_cast<const QChar *>(buffer.data()), length);
}

// Runs an ICU transformation that may grow the text, retrying once with the size ICU asks for.
template <typename Transform> QString transformed(const QString &text, Transform transform)
{
    // The 16 spare units keep the buffer non-empty for empty text and often spare the second run:
    // "ß" gets 17 units and needs 2 for "ss".
    std::vector<UChar> buffer(static_cast<size_t>(text.size()) + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length it needs. The status must be cleared before the
        // retry, because ICU functions do nothing when they are handed a failure.
        buffer.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = transform(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
    }
    // A result that exactly fills the buffer sets only a warning about the missing terminator,
    // which does not count as a failure. The length is passed on, so no terminator is needed.
    if (U_FAILURE(status))
        return text;
    return fromIcu(buffer, length);
}

QString decomposed(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return text;
    if (unorm2_quickCheck(nfd, icu(text), static_cast<int32_t>(text.size()), &status) == UNORM_YES &&
        U_SUCCESS(status))
        return text;
    return transformed(text, [&](UChar *out, int32_t capacity, UErrorCode *error) {
        return unorm2_normalize(nfd, icu(text), static_cast<int32_t>(text.size()), out, capacity, error);
    });
}

QString withoutMarks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint = text.at(i).unicode();
        qsizetype width = 1;
        // A surrogate without its partner is taken as a single unit and kept, as it is not a mark.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        // This works only on decomposed text: "é" as the single U+00E9 is a letter and would stay,
        // while "e" followed by U+0301 loses the second unit. Spacing and enclosing marks are
        // kept.
        if (u_charType(static_cast<UChar32>(codePoint)) != U_NON_SPACING_MARK)
            result.append(QStringView(text).mid(i, width));
        i += width;
    }
    return result;
}

QString caseFolded(const QString &text)
{
    return transformed(text, [&](UChar *out, int32_t capacity, UErrorCode *error) {
        return u_strFoldCase(out, capacity, icu(text), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT,
                             error);
    });
}

// Code units above the surrogates sort below supplementary characters in code point order.
char16_t codePointOrderKey(char16_t unit)
{
    // The two ranges swap places: 0xE000–0xFFFF moves down to 0xD800–0xF7FF, and the surrogates
    // 0xD800–0xDFFF move up to 0xF800–0xFFFF.
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

QString foldSlowly(const QString &text, bool caseInsensitive, bool diacriticInsensitive)
{
    QString result = decomposed(text);
    if (diacriticInsensitive)
        result = withoutMarks(result);
    if (caseInsensitive)
        result = caseFolded(result);
    return result;
}

// Below U+0250 (Latin-1 and Latin Extended) every character folds on its own: there are no combining
// marks to reorder and default case folding needs no context. Names are mostly such text, so their
// folding is one table look-up per character.
constexpr char16_t latinEnd = 0x250;

// An entry is a string because one character can become several: with case folding alone, "É" is
// stored as "e" followed by U+0301.
struct LatinTable {
    QString folded[latinEnd];
    LatinTable(bool caseInsensitive, bool diacriticInsensitive)
    {
        for (char16_t c = 0; c < latinEnd; ++c)
            folded[c] = foldSlowly(QString(QChar(c)), caseInsensitive, diacriticInsensitive);
    }
};

const LatinTable &latinTable(bool caseInsensitive, bool diacriticInsensitive)
{
    // The first call builds all three tables, 592 entries each; later calls only choose one.
    static const LatinTable caseOnly(true, false);
    static const LatinTable diacriticsOnly(false, true);
    static const LatinTable both(true, true);
    if (caseInsensitive && diacriticInsensitive)
        return both;
    return caseInsensitive ? caseOnly : diacriticsOnly;
}

} // namespace

QString foldForComparison(const QString &text, bool caseInsensitive, bool diacriticInsensitive)
{
    if (!caseInsensitive && !diacriticInsensitive)
        return text;

    bool ascii = true;
    bool latin = true;
    bool hasUpper = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            ascii = false;
            if (unit >= latinEnd) {
                // Stopping here leaves hasUpper incomplete, which is harmless because it is read
                // only for ASCII text.
                latin = false;
                break;
            }
        }
        hasUpper = hasUpper || (unit >= u'A' && unit <= u'Z');
    }
    if (ascii) {
        if (!caseInsensitive || !hasUpper)
            return text;
        QString lowered = text;
        for (QChar &c : lowered) {
            if (c.unicode() >= u'A' && c.unicode() <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return lowered;
    }

    if (latin) {
        const LatinTable &table = latinTable(caseInsensitive, diacriticInsensitive);
        QString result;
        result.reserve(text.size() + 8);
        for (const QChar c : text)
            result.append(table.folded[c.unicode()]);
        return result;
    }
    return foldSlowly(text, caseInsensitive, diacriticInsensitive);
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // The keys matter only when both units are at or above 0xD800. U+FF5E against U+1F600
        // (first unit 0xD83D) compares 0xF75E with 0xF83D and sorts first, where the raw units
        // would say the opposite.
        if (x < 0xD800 || y < 0xD800)
            return x < y ? -1 : 1;
        return codePointOrderKey(x) < codePointOrderKey(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is the beginning of the other, the shorter sorts first.
    return a.size() < b.size() ? -1 : 1;
}
