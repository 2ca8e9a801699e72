#include "model/DateParser.h"

#include "model/BaseObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QCalendar>
#include <QHash>
#include <QSet>
#include <QStringView>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---- patterns ------------------------------------------------------------------------------------

struct PatternItem {
    enum Kind { Literal, Space, Field };
    Kind kind = Literal;
    QString text;        // Literal, Space (the blanks as written)
    char16_t letter = 0; // Field
    int count = 0;       // Field
};

// A pattern split into literals, blank runs and fields, as both the reader and the writer see it.
std::vector<PatternItem> tokenize(QStringView pattern)
{
    std::vector<PatternItem> items;
    auto appendLiteral = [&items](const QString &text) {
        if (!items.empty() && items.back().kind == PatternItem::Literal)
            items.back().text += text;
        else
            items.push_back({PatternItem::Literal, text, 0, 0});
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            items.push_back({PatternItem::Field, {}, c.unicode(), int(j - i)});
            i = j;
        } else if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                appendLiteral(u"'"_s);
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote ('' inside stands for one quote); an unclosed
            // quote runs to the end.
            QString quoted;
            qsizetype j = i + 1;
            while (j < pattern.size()) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        quoted += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                quoted += pattern[j++];
            }
            appendLiteral(quoted);
            i = j + 1;
        } else if (c.isSpace()) {
            const qsizetype start = i;
            while (i < pattern.size() && pattern[i].isSpace())
                ++i;
            items.push_back({PatternItem::Space, pattern.mid(start, i - start).toString(), 0, 0});
        } else {
            appendLiteral(QString(c));
            ++i;
        }
    }
    return items;
}

// What the reader makes of one pattern. Patterns with a letter the reader does not know, or without
// a year, read nothing: a date without its year means nothing in a family tree.
struct CompiledPattern {
    std::vector<PatternItem> items;
    bool readable = false;
    bool full = false;      // names a day, a month and a year
    bool usesNames = false; // month, weekday or era names: tried per locale
};

CompiledPattern compile(const QString &pattern)
{
    CompiledPattern compiled;
    compiled.items = tokenize(pattern);
    bool day = false, month = false, year = false, known = true;
    for (const PatternItem &item : compiled.items) {
        if (item.kind != PatternItem::Field)
            continue;
        switch (item.letter) {
        case u'd':
            day = true;
            break;
        case u'M':
        case u'L':
            month = true;
            compiled.usesNames |= item.count >= 3;
            break;
        case u'y':
            year = true;
            break;
        case u'G':
        case u'E':
            compiled.usesNames = true;
            break;
        default:
            known = false;
        }
    }
    compiled.readable = known && year;
    compiled.full = compiled.readable && day && month;
    return compiled;
}

// ---- names ---------------------------------------------------------------------------------------

struct Name {
    QString text;
    int value;
};

// Names of one kind, longest first so that "June" is tried before "Jun".
using NameTable = std::vector<Name>;

void addName(NameTable &table, const QString &name, int value)
{
    if (name.isEmpty())
        return;
    for (const Name &known : table) {
        if (known.value == value && known.text.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    table.push_back({name, value});
}

void sortLongestFirst(NameTable &table)
{
    std::stable_sort(table.begin(), table.end(),
                     [](const Name &a, const Name &b) { return a.text.size() > b.text.size(); });
}

// The names one locale reads: full and abbreviated, in both grammatical forms, an abbreviation also
// without its full stop (which the reader then takes as optional).
struct NameSet {
    NameTable months;
    NameTable weekdays;

    explicit NameSet(const QLocale &locale)
    {
        for (int m = 1; m <= 12; ++m) {
            for (const QString &name :
                 {locale.monthName(m, QLocale::LongFormat), locale.monthName(m, QLocale::ShortFormat),
                  locale.standaloneMonthName(m, QLocale::LongFormat),
                  locale.standaloneMonthName(m, QLocale::ShortFormat)}) {
                addName(months, name, m);
                if (name.endsWith(u'.'))
                    addName(months, name.chopped(1), m);
            }
        }
        for (int d = 1; d <= 7; ++d) {
            for (const QString &name :
                 {locale.dayName(d, QLocale::LongFormat), locale.dayName(d, QLocale::ShortFormat),
                  locale.standaloneDayName(d, QLocale::LongFormat),
                  locale.standaloneDayName(d, QLocale::ShortFormat)}) {
                addName(weekdays, name, d);
                if (name.endsWith(u'.'))
                    addName(weekdays, name.chopped(1), d);
            }
        }
        sortLongestFirst(months);
        sortLongestFirst(weekdays);
    }

    bool operator==(const NameSet &other) const
    {
        auto same = [](const NameTable &a, const NameTable &b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Name &x, const Name &y) {
                return x.value == y.value && x.text.compare(y.text, Qt::CaseInsensitive) == 0;
            });
        };
        return same(months, other.months) && same(weekdays, other.weekdays);
    }
};

enum Era { NoEra = 0, CommonEra = 1, BeforeCommonEra = 2 };

// Era names are not in the locale data; the English ones are read and written everywhere.
const NameTable &eraNames()
{
    static const NameTable names = [] {
        NameTable table{{u"Before Christ"_s, BeforeCommonEra},
                        {u"Anno Domini"_s, CommonEra},
                        {u"B.C."_s, BeforeCommonEra},
                        {u"A.D."_s, CommonEra},
                        {u"BC"_s, BeforeCommonEra},
                        {u"AD"_s, CommonEra}};
        sortLongestFirst(table);
        return table;
    }();
    return names;
}

// ---- reading -------------------------------------------------------------------------------------

struct Fields {
    int day = 0;
    int month = 0;
    int year = -1;
    bool twoDigitYear = false;
    int era = NoEra;
    int weekday = 0;
};

// A two-digit year lies in the hundred years from 80 years ago.
int widenTwoDigitYear(int value)
{
    const int start = QDate::currentDate().year() - 80;
    int year = (start / 100) * 100 + value;
    if (year < start)
        year += 100;
    return year;
}

// The day the fields name in the calendar they are written in, with the BC prefix or a BC era
// mirroring the year below the start of the era (44 stays 44: 44 BC); invalid for a day the
// calendar lacks.
QDate dateOfFields(const Fields &fields, bool bc, const QCalendar *calendar)
{
    int year = fields.twoDigitYear ? widenTwoDigitYear(fields.year) : fields.year;
    if (bc || fields.era == BeforeCommonEra)
        year = -year;
    const int month = fields.month ? fields.month : 1;
    const int day = fields.day ? fields.day : 1;
    const QDate date = calendar ? QDate(year, month, day, *calendar) : QDate(year, month, day);
    if (!date.isValid() || (fields.weekday && date.dayOfWeek() != fields.weekday))
        return {};
    return date;
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Reads a text against a compiled pattern over its whole length. Numeric fields take one or more
// digits (day and month up to two, the year up to four or the pattern's width) and may be preceded
// by blanks; a blank run in the pattern needs at least one blank; names and quoted literals ignore
// letter case. Where a reading leaves text over or names no calendar day, shorter readings of the
// fields are tried (backtracking), so "yyyyMMdd" reads "18500312".
class Reader {
public:
    Reader(const std::vector<PatternItem> &items, QStringView text, const NameSet &names, bool bc,
           const QCalendar *calendar)
        : m_items(items), m_text(text), m_names(names), m_bc(bc), m_calendar(calendar)
    {
    }

    bool read(QDate &out) const { return step(0, 0, Fields(), out); }

private:
    bool step(std::size_t index, qsizetype pos, Fields fields, QDate &out) const
    {
        if (index == m_items.size()) {
            if (pos != m_text.size())
                return false;
            out = dateOfFields(fields, m_bc, m_calendar);
            return out.isValid();
        }
        const PatternItem &item = m_items[index];
        switch (item.kind) {
        case PatternItem::Literal:
            if (!m_text.mid(pos).startsWith(item.text, Qt::CaseInsensitive))
                return false;
            return step(index + 1, pos + item.text.size(), fields, out);
        case PatternItem::Space: {
            qsizetype end = pos;
            while (end < m_text.size() && isBlank(m_text[end]))
                ++end;
            return end > pos && step(index + 1, end, fields, out);
        }
        case PatternItem::Field:
            break;
        }

        while (pos < m_text.size() && isBlank(m_text[pos]))
            ++pos;
        const bool numeric = item.letter == u'd' || item.letter == u'y' ||
                             ((item.letter == u'M' || item.letter == u'L') && item.count <= 2);
        if (numeric)
            return number(index, pos, fields, out);

        const NameTable &table = item.letter == u'G'   ? eraNames()
                                 : item.letter == u'E' ? m_names.weekdays
                                                       : m_names.months;
        for (const Name &name : table) {
            if (!m_text.mid(pos).startsWith(name.text, Qt::CaseInsensitive))
                continue;
            Fields next = fields;
            if (item.letter == u'G')
                next.era = name.value;
            else if (item.letter == u'E')
                next.weekday = name.value;
            else
                next.month = name.value;
            const qsizetype end = pos + name.text.size();
            // An abbreviation may carry its full stop.
            if (end < m_text.size() && m_text[end] == u'.' && !name.text.endsWith(u'.') &&
                step(index + 1, end + 1, next, out))
                return true;
            if (step(index + 1, end, next, out))
                return true;
        }
        return false;
    }

    bool number(std::size_t index, qsizetype pos, const Fields &fields, QDate &out) const
    {
        const PatternItem &item = m_items[index];
        const int maxDigits = item.letter == u'y' ? std::max(4, item.count) : 2;
        int available = 0;
        while (available < maxDigits && pos + available < m_text.size() && m_text[pos + available].isDigit())
            ++available;
        for (int length = available; length >= 1; --length) {
            int value = 0;
            for (int i = 0; i < length; ++i)
                value = value * 10 + m_text[pos + i].digitValue();
            Fields next = fields;
            if (item.letter == u'd') {
                if (value < 1 || value > 31)
                    continue;
                next.day = value;
            } else if (item.letter == u'y') {
                next.twoDigitYear = item.count == 2 && length == 2;
                if (value == 0 && !next.twoDigitYear)
                    continue; // there is no year 0
                next.year = value;
            } else {
                if (value < 1 || value > 12)
                    continue;
                next.month = value;
            }
            if (step(index + 1, pos + length, next, out))
                return true;
        }
        return false;
    }

    const std::vector<PatternItem> &m_items;
    QStringView m_text;
    const NameSet &m_names;
    bool m_bc;
    const QCalendar *m_calendar; // nullptr: Gregorian
};

// Dates by a non-zero integer key in one open-addressed array: a lookup touches one slot (two at
// a collision) where a general hash goes through a bucket index first.
class PackedDateTable {
public:
    const QDateTime *find(quint64 key) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = indexOf(key, mask);; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.key == key)
                return &slot.date;
            if (slot.key == 0)
                return nullptr;
        }
    }
    // Replaces the date of a key already held.
    void insert(quint64 key, const QDateTime &date)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        Slot &slot = slotFor(key);
        if (slot.key == 0) {
            slot.key = key;
            ++m_count;
        }
        slot.date = date;
    }
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
    }
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        quint64 key = 0; // 0: free
        QDateTime date;
    };
    static std::size_t indexOf(quint64 key, std::size_t mask)
    {
        // Every bit of the key reaches the low bits, whatever the text's length.
        key ^= key >> 31;
        key *= 0xBF58476D1CE4E5B9ull;
        key ^= key >> 29;
        return std::size_t(key) & mask;
    }
    Slot &slotFor(quint64 key)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = indexOf(key, mask);
        while (m_slots[i].key != 0 && m_slots[i].key != key)
            i = (i + 1) & mask;
        return m_slots[i];
    }
    void grow()
    {
        std::vector<Slot> old =
            std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(1024, m_slots.size() * 2)));
        for (Slot &slot : old) {
            if (slot.key != 0) {
                Slot &moved = slotFor(slot.key);
                moved.key = slot.key;
                moved.date = std::move(slot.date);
            }
        }
    }

    std::vector<Slot> m_slots; // a power of two in size, at most three quarters used
    std::size_t m_count = 0;
};

// Noon by the wall clock, also on the days the clocks change. Local times cost a time-zone lookup
// each, so the days met are remembered (bounded; an import meets the same days again and again).
QDateTime noonOf(const QDate &date, PackedDateTable &days)
{
    if (!date.isValid())
        return QDateTime(date, QTime(12, 0));
    // Day numbers may be 0 or negative; with the top bit flipped no valid day's key is 0, the mark
    // of a free slot.
    const quint64 key = quint64(date.toJulianDay()) ^ (quint64(1) << 63);
    if (const QDateTime *found = days.find(key))
        return *found;
    if (days.size() >= std::size_t(1) << 18)
        days.clear();
    const QDateTime noon(date, QTime(12, 0));
    days.insert(key, noon);
    return noon;
}

// ---- prefixes ------------------------------------------------------------------------------------

struct Prefix {
    QString spelling; // as the table writes it, and as getPrefixFromDateString answers it
    bool bc = false;
    bool range = false;
    bool endsInLetter = false;
};

// The qualifier table in its documented order; matching tries the longest entries first.
const std::vector<Prefix> &prefixesLongestFirst()
{
    static const std::vector<Prefix> prefixes = [] {
        std::vector<Prefix> table;
        for (const char16_t *spelling :
             {u"BC", u"B.C.", u"~", u"FROM", u"AD", u"CA", u"ABT", u"INT", u"EST", u"CAL", u"BEF", u"AFT",
              u"ca.", u"BET", u"UM", u"NACH", u"VOR", u"TO",
              // the English words the abbreviations stand for: "about 1850",
              // "before", "after", "between 1850 and 1860" (a range)
              u"ABOUT", u"BEFORE", u"AFTER", u"BETWEEN"}) {
            Prefix prefix;
            prefix.spelling = QString::fromUtf16(spelling);
            prefix.bc = prefix.spelling == u"BC" || prefix.spelling == u"B.C.";
            prefix.range = DateParser::isDateRangePrefix(prefix.spelling);
            prefix.endsInLetter = prefix.spelling.back().isLetter();
            table.push_back(prefix);
        }
        std::stable_sort(table.begin(), table.end(), [](const Prefix &a, const Prefix &b) {
            return a.spelling.size() > b.spelling.size();
        });
        return table;
    }();
    return prefixes;
}

struct PrefixMatch {
    const Prefix *prefix = nullptr;
    qsizetype remainderStart = 0; // after the prefix, its abbreviation dot and the blanks
};

// The qualifier that begins the text (which starts without blanks). A prefix ending in a letter must
// not run on into a word ("Adam", "Umbria"); a full stop directly after it is its abbreviation dot
// ("Bef.1850").
PrefixMatch findPrefix(QStringView text)
{
    for (const Prefix &prefix : prefixesLongestFirst()) {
        if (!text.startsWith(prefix.spelling, Qt::CaseInsensitive))
            continue;
        qsizetype end = prefix.spelling.size();
        if (prefix.endsInLetter && end < text.size()) {
            if (text[end].isLetter())
                continue;
            if (text[end] == u'.')
                ++end;
        }
        while (end < text.size() && isBlank(text[end]))
            ++end;
        return {&prefix, end};
    }
    return {};
}

// ---- the forms of GEDCOM dates --------------------------------------------------------------------

// What a date text says beyond the user's patterns: the calendar it is written in and the text
// left for the patterns.
struct GedcomForm {
    QString text;
    std::optional<QCalendar> calendar; // none: Gregorian
    bool readable = true;
};

// A calendar escape first ("@#DJULIAN@ 24 APR 1827"): the Gregorian and Julian calendars are read,
// the others (Hebrew, French republican, Roman, unknown) are not. After INT, the date's phrase in
// parentheses goes ("INT 1850 (from a letter)"). A dual year at the end ("12 MAR 1637/38",
// "1637/1638") is read as its later year, the one of the modern calendar; only consecutive years
// count, so "1850/03" is left to the patterns.
GedcomForm gedcomForm(const QString &remainder, const Prefix *prefix)
{
    GedcomForm form;
    QStringView text(remainder);
    if (text.startsWith(u"@#D")) {
        const qsizetype end = text.indexOf(u'@', 3);
        if (end < 0)
            return {remainder, std::nullopt, false};
        const QString name = text.sliced(3, end - 3).trimmed().toString().toUpper();
        if (name == u"JULIAN")
            form.calendar = QCalendar(QCalendar::System::Julian);
        else if (name != u"GREGORIAN")
            return {remainder, std::nullopt, false};
        text = text.sliced(end + 1).trimmed();
    }
    if (prefix && prefix->spelling == u"INT") {
        if (const qsizetype phrase = text.indexOf(u'('); phrase >= 0)
            text = text.first(phrase).trimmed();
    }
    form.text = text.toString();
    const qsizetype tokenStart = form.text.lastIndexOf(u' ') + 1;
    const QStringView token = QStringView(form.text).sliced(tokenStart);
    const qsizetype slash = token.indexOf(u'/');
    if (slash < 3 || slash > 4 || token.size() - slash - 1 < 1 || token.size() - slash - 1 > 4 ||
        token.indexOf(u'/', slash + 1) >= 0)
        return form;
    const QStringView firstDigits = token.first(slash);
    const QStringView laterDigits = token.sliced(slash + 1);
    for (const QStringView digits : {firstDigits, laterDigits}) {
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return form;
        }
    }
    const int first = firstDigits.toInt();
    int later = laterDigits.toInt();
    if (laterDigits.size() < 4) {
        int modulus = 1;
        for (qsizetype i = 0; i < laterDigits.size(); ++i)
            modulus *= 10;
        later += first - first % modulus;
        if (later <= first)
            later += modulus;
    }
    if (later == first + 1)
        form.text = form.text.first(tokenStart) + QString::number(later);
    return form;
}

// ---- process-wide state --------------------------------------------------------------------------

// Results by their text. A text of at most 16 digits and separators (the usual "12.03.1850") is
// kept under an integer that spells it exactly, four bits a character: hashing and comparing that
// costs far less than a string, and an import looks up every date it meets.
class DateCache {
public:
    const QDateTime *find(const QString &text) const
    {
        if (const std::optional<quint64> key = packed(text))
            return m_packed.find(*key);
        const auto found = m_texts.constFind(text);
        return found == m_texts.cend() ? nullptr : &*found;
    }
    void insert(const QString &text, const QDateTime &date)
    {
        if (const std::optional<quint64> key = packed(text))
            m_packed.insert(*key, date);
        else
            m_texts.insert(text, date);
    }
    void clear()
    {
        m_packed.clear();
        m_texts.clear();
    }

private:
    static std::optional<quint64> packed(QStringView text)
    {
        if (text.isEmpty() || text.size() > 16)
            return std::nullopt;
        quint64 key = 0;
        for (const QChar c : text) {
            quint64 code;
            if (c >= u'0' && c <= u'9')
                code = 1 + (c.unicode() - u'0');
            else if (c == u'.')
                code = 11;
            else if (c == u'/')
                code = 12;
            else if (c == u'-')
                code = 13;
            else if (c == u' ')
                code = 14;
            else
                return std::nullopt;
            key = key << 4 | code; // no code is 0, so the length is spelled too
        }
        return key;
    }

    PackedDateTable m_packed;
    QHash<QString, QDateTime> m_texts;
};

// What a reader reads with: the readable entries of the format list, compiled, and the names.
struct ReadingData {
    QStringList formats;
    std::vector<CompiledPattern> compiled; // by formats' index
    std::vector<NameSet> nameSets;
};

struct SingleReading {
    bool read = false; // some pattern read the text (its noon may still be invalid)
    QDateTime date;
    int format = -1;
};

// A text without a range qualifier, after its qualifier: the first pattern that reads it.
SingleReading readSingle(const ReadingData &data, PackedDateTable &days, const Prefix *prefix,
                         const QString &remainder, bool onlyParseFullDates)
{
    const GedcomForm form = gedcomForm(remainder, prefix);
    if (!form.readable || form.text.isEmpty())
        return {};
    const bool bc = prefix && prefix->bc;
    const QCalendar *calendar = form.calendar ? &*form.calendar : nullptr;
    for (std::size_t index = 0; index < data.compiled.size(); ++index) {
        const CompiledPattern &compiled = data.compiled[index];
        if (!compiled.readable || (onlyParseFullDates && !compiled.full))
            continue;
        const std::size_t localeCount = compiled.usesNames ? data.nameSets.size() : 1;
        for (std::size_t i = 0; i < localeCount; ++i) {
            QDate day;
            if (Reader(compiled.items, form.text, data.nameSets[i], bc, calendar).read(day))
                return {true, noonOf(day, days), int(index)};
        }
    }
    return {};
}

// The ends of a range's remainder (upper-cased): separated by " AND ", else by " TO ".
QStringList rangeEnds(const QString &upper)
{
    QStringList parts = upper.split(u" AND "_s);
    if (parts.size() < 2)
        parts = upper.split(u" TO "_s);
    return parts;
}

// The range's moment so far after its end number index: halfway towards each further end.
qint64 towardsEnd(qint64 sofar, qint64 end, qsizetype index)
{
    return index == 0 ? end : sofar + (end - sofar) / 2;
}

// The whole reading as DateParser does it, without its caches. allFull, when given, is cleared
// when a pattern that does not name a full date read some part.
QDateTime readText(const ReadingData &data, PackedDateTable &days, const QString &text,
                   bool onlyParseFullDates, int *usedFormat, bool *allFull)
{
    if (text.isEmpty())
        return {};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const PrefixMatch match = findPrefix(trimmed);
    const QString remainder = trimmed.mid(match.remainderStart);
    if (remainder.isEmpty())
        return {};
    if (match.prefix && match.prefix->range) {
        const QString upper = remainder.toUpper();
        const QStringList parts = rangeEnds(upper);
        if (parts.size() < 2)
            return readText(data, days, upper, onlyParseFullDates, usedFormat, allFull);
        qint64 result = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QDateTime end = readText(data, days, parts[i], onlyParseFullDates, usedFormat, allFull);
            if (!end.isValid())
                return {};
            result = towardsEnd(result, end.toMSecsSinceEpoch(), i);
        }
        return QDateTime::fromMSecsSinceEpoch(result);
    }
    const SingleReading single = readSingle(data, days, match.prefix, remainder, onlyParseFullDates);
    if (!single.read)
        return {};
    if (usedFormat)
        *usedFormat = single.format;
    if (allFull && !data.compiled[std::size_t(single.format)].full)
        *allFull = false;
    return single.date;
}

} // namespace

struct DateTextReader::Shared : ReadingData {};
struct DateTextReader::Days {
    PackedDateTable table;
};

namespace {

struct ParserState {
    DateCache cache;
    QSet<QString> unparseable;
    // The locale current at first use, then English when its names differ.
    std::vector<NameSet> nameSets;
    // Counts the changes of the format list: readers made before the last one are stale.
    quint64 generation = 1;
    // The list's reader, made when first needed after a change.
    std::optional<DateTextReader> reader;

    ParserState()
    {
        nameSets.emplace_back(QLocale());
        NameSet english{QLocale(QLocale::English, QLocale::UnitedStates)};
        if (!(english == nameSets.front()))
            nameSets.push_back(std::move(english));
        // Whoever changes the list, remembered results must not outlive it.
        UserDefaults::standard().observe(DateParser::dateFormatsKey(), [](const QString &) {
            DateParser::resetDateCache();
            NotificationCenter::defaultCenter().post(DateParser::dateFormatsChangedNotification());
        });
    }
};

ParserState &state()
{
    static ParserState instance;
    return instance;
}

// Events and other entities parse their date texts through the base object's hook.
[[maybe_unused]] const bool installedInBaseObject = [] {
    BaseObject::setDateTextParser([](const QString &text) { return DateParser::dateFromString(text); });
    return true;
}();

void logFailure(const QString &text)
{
    qWarning("Could not parse date: %s", qUtf8Printable(text));
}

// Failure of a single text: logged once and remembered, except in full-date mode.
QDateTime fail(const QString &text, bool onlyParseFullDates)
{
    if (!onlyParseFullDates) {
        logFailure(text);
        DateParser::setKnownUnparsableDate(text);
    }
    return {};
}

} // namespace

// ---- format list ---------------------------------------------------------------------------------

QVariantList DateParser::standardDateFormats()
{
    QVariantList formats;
    for (const char16_t *pattern :
         {u"dd.MM.yyyy", u"dd MM yyyy", u"MM.yyyy", u"MM/dd/yyyy", u"MM yyyy", u"MMM yyyy", u"MM/yyyy",
          u"yyyy", u"yyyy-MM-dd", u"dd MMMM yyyy", u"dd MMM yyyy", u"MMM dd yyyy"})
        formats.append(QVariantMap{{formatStringKey(), QString::fromUtf16(pattern)}});
    return formats;
}

void DateParser::setStandardDateFormats()
{
    state();
    UserDefaults::standard().setValue(dateFormatsKey(), standardDateFormats());
    resetDateCache();
}

void DateParser::setStandardDateFormatsIfNecessary()
{
    state();
    if (!UserDefaults::standard().hasValue(dateFormatsKey()))
        setStandardDateFormats();
}

QVariantList DateParser::dateFormats()
{
    return UserDefaults::standard().array(dateFormatsKey());
}

// ---- parsing -------------------------------------------------------------------------------------

QDateTime DateParser::dateFromString(const QString &text)
{
    return dateFromStringOnlyParseFullDatesUsedDateFormat(text, false, nullptr);
}

QDateTime DateParser::dateFromStringOnlyParseFullDates(const QString &text, bool onlyParseFullDates)
{
    return dateFromStringOnlyParseFullDatesUsedDateFormat(text, onlyParseFullDates, nullptr);
}

QDateTime DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(const QString &text,
                                                                     bool onlyParseFullDates,
                                                                     QString *usedDateFormat)
{
    if (text.isEmpty())
        return {};
    ParserState &parser = state();
    if (parser.unparseable.contains(text))
        return {};
    // Looked up here, the text is known to be absent below: one insertion then, not a second lookup.
    const bool looked = !usedDateFormat && !onlyParseFullDates;
    if (looked) {
        if (const QDateTime *cached = parser.cache.find(text))
            return *cached;
    }

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(text, onlyParseFullDates);
    const PrefixMatch match = findPrefix(trimmed);
    const QString remainder = trimmed.mid(match.remainderStart);
    if (remainder.isEmpty())
        return fail(text, onlyParseFullDates);

    if (match.prefix && match.prefix->range) {
        // The range remembers itself under its own key; remembering it under the text as given too
        // keeps a range in any letter case a single lookup.
        const QDateTime range =
            parseDateRangeFromString(remainder, onlyParseFullDates, usedDateFormat, match.prefix->spelling);
        if (range.isValid())
            setDateToCache(range, text);
        else if (!onlyParseFullDates)
            setKnownUnparsableDate(text);
        return range;
    }

    const DateTextReader &reader = DateTextReader::parsers();
    const SingleReading single =
        readSingle(*reader.m_shared, reader.m_days->table, match.prefix, remainder, onlyParseFullDates);
    if (!single.read)
        return fail(text, onlyParseFullDates);
    if (usedDateFormat)
        *usedDateFormat = reader.m_shared->formats[single.format];
    if (looked && single.date.isValid())
        parser.cache.insert(text, single.date);
    else
        setDateToCache(single.date, text);
    return single.date;
}

std::optional<QString> DateParser::getPrefixFromDateString(const QString &text, bool *isBC)
{
    const PrefixMatch match = findPrefix(QStringView(text).trimmed());
    if (isBC)
        *isBC = match.prefix && match.prefix->bc;
    if (!match.prefix)
        return std::nullopt;
    return match.prefix->spelling;
}

bool DateParser::isDateRangePrefix(const QString &prefix)
{
    const QString upper = prefix.toUpper();
    return upper == u"BET" || upper == u"BETWEEN" || upper == u"FROM" || upper == u"TO";
}

QDateTime DateParser::parseDateRangeFromString(const QString &remainder, bool onlyParseFullDates,
                                               QString *usedDateFormat, const QString &prefix)
{
    const QString upper = remainder.toUpper();
    const QStringList parts = rangeEnds(upper);
    if (parts.size() < 2)
        return dateFromStringOnlyParseFullDatesUsedDateFormat(upper, onlyParseFullDates, usedDateFormat);

    qint64 result = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QDateTime end =
            dateFromStringOnlyParseFullDatesUsedDateFormat(parts[i], onlyParseFullDates, usedDateFormat);
        if (!end.isValid()) {
            if (!onlyParseFullDates) {
                logFailure(upper);
                setKnownUnparsableDate(prefix + u' ' + upper);
            }
            return {};
        }
        result = towardsEnd(result, end.toMSecsSinceEpoch(), i);
    }
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(result);
    setDateToCache(date, prefix + u' ' + upper);
    return date;
}

// ---- formatting ----------------------------------------------------------------------------------

namespace {

QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

QString offsetText(int seconds, bool colon)
{
    const int minutes = std::abs(seconds) / 60;
    return (seconds < 0 ? u"-"_s : u"+"_s) + padded(minutes / 60, 2) + (colon ? u":"_s : QString()) +
           padded(minutes % 60, 2);
}

QString formatField(const PatternItem &item, const QDateTime &local, const QLocale &locale)
{
    const QDate date = local.date();
    const QTime time = local.time();
    const int count = item.count;
    const QLocale::FormatType form =
        count == 4 ? QLocale::LongFormat : (count >= 5 ? QLocale::NarrowFormat : QLocale::ShortFormat);
    switch (item.letter) {
    case u'G': {
        const bool bc = date.year() < 0;
        if (count == 4)
            return bc ? u"Before Christ"_s : u"Anno Domini"_s;
        if (count >= 5)
            return bc ? u"B"_s : u"A"_s;
        return bc ? u"BC"_s : u"AD"_s;
    }
    case u'y': {
        const int yearOfEra = std::abs(date.year());
        return count == 2 ? padded(yearOfEra % 100, 2) : padded(yearOfEra, count);
    }
    case u'M':
    case u'L':
        if (count <= 2)
            return padded(date.month(), count);
        return item.letter == u'M' ? locale.monthName(date.month(), form)
                                   : locale.standaloneMonthName(date.month(), form);
    case u'd':
        return padded(date.day(), count);
    case u'D':
        return padded(date.dayOfYear(), count);
    case u'E':
        return locale.dayName(date.dayOfWeek(), count < 4 ? QLocale::ShortFormat : form);
    case u'a':
        return time.hour() < 12 ? locale.amText() : locale.pmText();
    case u'h':
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
    case u'H':
        return padded(time.hour(), count);
    case u'K':
        return padded(time.hour() % 12, count);
    case u'k':
        return padded(time.hour() == 0 ? 24 : time.hour(), count);
    case u'm':
        return padded(time.minute(), count);
    case u's':
        return padded(time.second(), count);
    case u'S':
        return padded(time.msec(), 3).left(count).leftJustified(count, u'0');
    case u'Z':
        if (count == 4)
            return u"GMT"_s + offsetText(local.offsetFromUtc(), true);
        return offsetText(local.offsetFromUtc(), count >= 5);
    case u'z':
        return local.timeZoneAbbreviation();
    default:
        return QString(count, QChar(item.letter));
    }
}

} // namespace

QString DateParser::stringFromDateWithFormatAndLocale(const QDateTime &date, const QString &format,
                                                      const QLocale &locale)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    QString text;
    for (const PatternItem &item : tokenize(format)) {
        switch (item.kind) {
        case PatternItem::Literal:
            text += item.text;
            break;
        case PatternItem::Space:
            text += item.text;
            break;
        case PatternItem::Field:
            text += formatField(item, local, locale);
            break;
        }
    }
    return text;
}

QString DateParser::stringFromDate(const QDateTime &date, const QString &format)
{
    return stringFromDateWithFormatAndLocale(date, format, QLocale());
}

// ---- cache ---------------------------------------------------------------------------------------

void DateParser::setDateToCache(const QDateTime &date, const QString &text)
{
    if (!date.isValid())
        return;
    DateCache &cache = state().cache;
    if (!cache.find(text))
        cache.insert(text, date);
}

QDateTime DateParser::dateForDateStringFromCache(const QString &text)
{
    const QDateTime *cached = state().cache.find(text);
    return cached ? *cached : QDateTime();
}

void DateParser::setKnownUnparsableDate(const QString &text)
{
    state().unparseable.insert(text);
}

bool DateParser::isDateKnownAsUnparseable(const QString &text)
{
    return state().unparseable.contains(text);
}

void DateParser::resetDateCache()
{
    ParserState &parser = state();
    parser.cache.clear();
    parser.unparseable.clear();
    // The list may have changed: the next reading compiles it again.
    ++parser.generation;
    parser.reader.reset();
}

void DateParser::setDateReadElsewhere(const QDateTime &date, const QString &text,
                                      const DateTextReader &reader)
{
    if (date.isValid() && reader.isCurrent())
        setDateToCache(date, text);
}

// ---- reader --------------------------------------------------------------------------------------

DateTextReader::DateTextReader(std::shared_ptr<const Shared> shared, quint64 generation)
    : m_shared(std::move(shared)), m_days(std::make_unique<Days>()), m_generation(generation)
{
}

DateTextReader::DateTextReader(const DateTextReader &other)
    : m_shared(other.m_shared), m_days(std::make_unique<Days>()), m_generation(other.m_generation)
{
}

DateTextReader &DateTextReader::operator=(const DateTextReader &other)
{
    if (this != &other) {
        m_shared = other.m_shared;
        m_days = std::make_unique<Days>();
        m_generation = other.m_generation;
    }
    return *this;
}

DateTextReader::~DateTextReader() = default;

const DateTextReader &DateTextReader::parsers()
{
    ParserState &parser = state();
    if (!parser.reader) {
        auto shared = std::make_shared<Shared>();
        for (const QVariant &entry : DateParser::dateFormats()) {
            const QVariant pattern = entry.toMap().value(DateParser::formatStringKey());
            if (pattern.typeId() != QMetaType::QString)
                continue;
            shared->formats.append(pattern.toString());
            shared->compiled.push_back(compile(shared->formats.back()));
        }
        shared->nameSets = parser.nameSets;
        parser.reader.emplace(DateTextReader(std::move(shared), parser.generation));
    }
    return *parser.reader;
}

DateTextReader DateTextReader::current()
{
    return parsers();
}

bool DateTextReader::isCurrent() const
{
    return m_generation == state().generation;
}

const QStringList &DateTextReader::formats() const
{
    return m_shared->formats;
}

QDateTime DateTextReader::dateFromString(const QString &text, bool onlyParseFullDates, int *usedFormat) const
{
    int used = -1;
    const QDateTime date = readText(*m_shared, m_days->table, text, onlyParseFullDates, &used, nullptr);
    if (usedFormat)
        *usedFormat = date.isValid() ? used : -1;
    return date;
}

DateTextReader::Reading DateTextReader::read(const QString &text) const
{
    int used = -1;
    bool allFull = true;
    const QDateTime date = readText(*m_shared, m_days->table, text, false, &used, &allFull);
    if (!date.isValid())
        return {date, -1};
    // The patterns before a full one that read each part read nothing in either mode.
    if (allFull)
        return {date, used};
    int full = -1;
    // Only the count of full dates counts here.
    (void)dateFromString(text, true, &full);
    return {date, full};
}
