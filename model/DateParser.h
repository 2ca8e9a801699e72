#pragma once
// Turns the free-text dates of events, sources and history files into moments, and moments back
// into text. A text is read against the user's ordered list of date patterns ("dateFormatsV6", UTS #35
// syntax: d, M/L, y, G, E and quoted literals), after an optional qualifier prefix: approximations
// and before/after are stripped, "BC" and "B.C." make the year one before the common era, "BET",
// "FROM" and "TO" read a range ("BET 1850 AND 1860", "FROM 1850 TO 1860", "TO 1860") as the midpoint
// of its ends. The GEDCOM forms are read too: a calendar escape first ("@#DGREGORIAN@", and
// "@#DJULIAN@", whose day is converted; other calendars do not read), a dual year as its later year
// ("12 MAR 1637/38" is 12 March 1638) and an interpreted date with its phrase ("INT 1850 (letter)").
// Every parsed day is noon, local time; a month or a year alone gives its first day. Proleptic
// Gregorian calendar, no year 0.
//
// Class operations only; the state (the caches of results and of failures, the compiled format
// list, the month names) is process-wide and unguarded: main thread only (DateTextReader reads on
// other threads). Successes are remembered by
// their text and failures are logged once ("Could not parse date: %@") and remembered, both until
// resetDateCache, which also runs by itself whenever the stored format list changes; such a change
// then posts "DateFormatsChanged" (object nullptr) on NotificationCenter::defaultCenter().
//
// A text that cannot be read answers an invalid QDateTime; nothing else is changed by bad input.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class DateTextReader;

class DateParser final {
public:
    DateParser() = delete;

    // The user setting holding the format list: dictionaries with the pattern under "formatString".
    static QString dateFormatsKey() { return QStringLiteral("dateFormatsV6"); }
    static QString formatStringKey() { return QStringLiteral("formatString"); }
    static QString dateFormatsChangedNotification() { return QStringLiteral("DateFormatsChanged"); }

    // Format list.
    // A new list of the twelve standard formats, in order.
    static QVariantList standardDateFormats();
    // Stores the standard list in UserDefaults::standard(), then empties the caches.
    static void setStandardDateFormats();
    // setStandardDateFormats when no list is stored.
    static void setStandardDateFormatsIfNecessary();
    // The stored list, read anew on every call; empty when none is stored.
    static QVariantList dateFormats();

    // Parsing. Invalid when the text is empty or no pattern reads it.
    static QDateTime dateFromString(const QString &text);
    // With onlyParseFullDates only patterns naming a day, a month and a year are tried, and a failure
    // is neither logged nor remembered.
    static QDateTime dateFromStringOnlyParseFullDates(const QString &text, bool onlyParseFullDates);
    // As above; when usedDateFormat is given the cache of results is bypassed and it receives the
    // pattern that read the text (of the last part, for a range).
    static QDateTime dateFromStringOnlyParseFullDatesUsedDateFormat(const QString &text,
                                                                    bool onlyParseFullDates,
                                                                    QString *usedDateFormat);
    // The qualifier that begins the text, spelled as the prefix table spells it ("ABT", "ca.", "B.C."),
    // or empty. A prefix ending in a letter counts only as a whole word ("Adam" has none), and the
    // longest one wins ("Cal 1850" is "CAL", "Ca. 1850" is "ca."). isBC, when given, tells a BC prefix.
    static std::optional<QString> getPrefixFromDateString(const QString &text, bool *isBC = nullptr);
    // Whether the prefix, upper-cased, is "BET", "BETWEEN", "FROM" or "TO".
    static bool isDateRangePrefix(const QString &prefix);
    // Reads the remainder after a range prefix: ends separated by " AND " or " TO " (any letter case),
    // each read as a text of its own (with its own qualifier); the result moves halfway towards each
    // further end. One end alone reads as a single date. Remembered under "<prefix> <REMAINDER>".
    static QDateTime parseDateRangeFromString(const QString &remainder, bool onlyParseFullDates,
                                              QString *usedDateFormat, const QString &prefix);

    // Formatting with a UTS #35 pattern, in local time and the Gregorian calendar; names follow the
    // locale (eras in English). A null string for an invalid date.
    static QString stringFromDateWithFormatAndLocale(const QDateTime &date, const QString &format,
                                                     const QLocale &locale);
    // The same in the current locale.
    static QString stringFromDate(const QDateTime &date, const QString &format);

    // Cache of results and set of failures.
    // Stores the date under the text unless the text has an entry already (the first result stays).
    static void setDateToCache(const QDateTime &date, const QString &text);
    // The cached date, or invalid.
    static QDateTime dateForDateStringFromCache(const QString &text);
    static void setKnownUnparsableDate(const QString &text);
    static bool isDateKnownAsUnparseable(const QString &text);
    // Empties the cache and the set of failures.
    static void resetDateCache();
    // Remembers what reader read for text elsewhere, as if dateFromString had read it here: the next
    // dateFromString of the text answers it from the cache. Nothing for an invalid date, nor when
    // the format list changed since the reader was made (its readings may then be stale).
    static void setDateReadElsewhere(const QDateTime &date, const QString &text,
                                     const DateTextReader &reader);
};

// The parser's reading alone, for a thread other than the main one: made on the main thread from
// the format list and the names the parser reads with at that moment, it reads a text exactly as
// DateParser does with that list, but remembers, logs and posts nothing. Not shared between
// threads while reading (it keeps the days it met); copies are independent and cheap.
class DateTextReader final {
public:
    // The parser's current list and names. Main thread.
    static DateTextReader current();
    // A copy starts without the days met.
    DateTextReader(const DateTextReader &other);
    DateTextReader &operator=(const DateTextReader &other);
    ~DateTextReader();

    // What dateFromString would answer for the text, and what
    // dateFromStringOnlyParseFullDatesUsedDateFormat(text, true, &format) would: the pattern that
    // reads it as a full date (an index into formats()), -1 when none does.
    struct Reading {
        QDateTime date;
        int fullDateFormat = -1;
    };
    Reading read(const QString &text) const;
    // As dateFromStringOnlyParseFullDatesUsedDateFormat; usedFormat receives an index into
    // formats() (-1 when the text is not read) in place of the pattern.
    QDateTime dateFromString(const QString &text, bool onlyParseFullDates, int *usedFormat = nullptr) const;
    // The readable entries of the format list, in its order.
    const QStringList &formats() const;
    // Whether the parser still reads with the list this reader was made from. Main thread.
    bool isCurrent() const;

private:
    friend class DateParser;
    struct Shared;
    struct Days;
    DateTextReader(std::shared_ptr<const Shared> shared, quint64 generation);
    // The parser's own reader, made when first needed after a change of the list. Main thread.
    static const DateTextReader &parsers();

    std::shared_ptr<const Shared> m_shared;
    std::unique_ptr<Days> m_days; // the noons met, this reader's own
    quint64 m_generation = 0;
};
