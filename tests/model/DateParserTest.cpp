// The free-text date parser: the standard format list read as one table of texts (qualifiers, BC
// years, ranges, invalid days, garbage), the caches of results and failures and how a changed format
// list empties them, full-date mode, the used pattern, user patterns, and formatting back to text.
// Runs under TZ=Europe/Berlin and LANG=C.UTF-8 (pinned by the test command).

#include "model/DateParser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QStringList g_loggedFailures;
QtMessageHandler g_previousHandler = nullptr;

void captureFailures(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(u"Could not parse date: "))
        g_loggedFailures.append(message.mid(22));
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QDateTime noon(const QDate &day)
{
    return QDateTime(day, QTime(12, 0));
}

QVariantList formatList(const QStringList &patterns)
{
    QVariantList list;
    for (const QString &pattern : patterns)
        list.append(QVariantMap{{u"formatString"_s, pattern}});
    return list;
}

class DateParserTest : public testing::Test {
protected:
    void SetUp() override
    {
        DateParser::setStandardDateFormats();
        DateParser::resetDateCache();
        g_loggedFailures.clear();
        g_previousHandler = qInstallMessageHandler(captureFailures);
    }

    void TearDown() override
    {
        qInstallMessageHandler(g_previousHandler);
        DateParser::setStandardDateFormats();
    }

    static void useFormats(const QStringList &patterns)
    {
        UserDefaults::standard().setValue(DateParser::dateFormatsKey(), formatList(patterns));
    }
};

// One row: the text, the days it names (none: unreadable; one: that day; more: a range, moving
// halfway towards each further end), the qualifier getPrefixFromDateString finds, whether that is a
// BC or a range qualifier, and the pattern that reads it (empty: not checked).
struct DateCase {
    QString text;
    std::vector<QDate> ends;
    std::optional<QString> prefix;
    bool bc = false;
    bool range = false;
    QString usedFormat;
};

std::vector<DateCase> standardFormatCases()
{
    const QDate mar12(1850, 3, 12);
    const QDate mar1(1850, 3, 1);
    const QDate y1850(1850, 1, 1);
    const QDate y1860(1860, 1, 1);
    const auto none = std::nullopt;
    return {
        // Each standard pattern.
        {u"12.03.1850"_s, {mar12}, none, false, false, u"dd.MM.yyyy"_s},
        {u"12 03 1850"_s, {mar12}, none, false, false, u"dd MM yyyy"_s},
        {u"03.1850"_s, {mar1}, none, false, false, u"MM.yyyy"_s},
        {u"03/12/1850"_s, {mar12}, none, false, false, u"MM/dd/yyyy"_s},
        {u"03 1850"_s, {mar1}, none, false, false, u"MM yyyy"_s},
        {u"Mar 1850"_s, {mar1}, none, false, false, u"MMM yyyy"_s},
        {u"03/1850"_s, {mar1}, none, false, false, u"MM/yyyy"_s},
        {u"1850"_s, {y1850}, none, false, false, u"yyyy"_s},
        {u"1850-03-12"_s, {mar12}, none, false, false, u"yyyy-MM-dd"_s},
        {u"12 March 1850"_s, {mar12}, none, false, false, u"dd MMMM yyyy"_s},
        {u"Mar 12 1850"_s, {mar12}, none, false, false, u"MMM dd yyyy"_s},
        // Month names in any letter case, full or abbreviated (with its dot), fewer digits, blanks.
        {u"12 mar 1850"_s, {mar12}},
        {u"12 MAR 1850"_s, {mar12}},
        {u"March 1850"_s, {mar1}, none, false, false, u"MMM yyyy"_s},
        {u"Mar. 1850"_s, {mar1}},
        {u"1.3.1850"_s, {mar1}},
        {u"12. 3. 1850"_s, {mar12}},
        {u"1850-3-12"_s, {mar12}},
        {u"  12.03.1850\t"_s, {mar12}},
        {u"1850\n"_s, {y1850}},
        {u"12/31/1850"_s, {QDate(1850, 12, 31)}},
        // Years: four-digit patterns take every year literally, also two-digit and early ones.
        {u"12.03.50"_s, {QDate(50, 3, 12)}},
        {u"50"_s, {QDate(50, 1, 1)}},
        {u"0044"_s, {QDate(44, 1, 1)}},
        {u"12.03.1500"_s, {QDate(1500, 3, 12)}},
        {u"29.02.2000"_s, {QDate(2000, 2, 29)}},
        // Qualifiers that are only stripped.
        {u"Abt 1850"_s, {y1850}, u"ABT"_s},
        {u"ABT 1850"_s, {y1850}, u"ABT"_s},
        {u"Abt. 12 Mar 1850"_s, {mar12}, u"ABT"_s},
        {u"Bef 1850"_s, {y1850}, u"BEF"_s},
        {u"Bef.1850"_s, {y1850}, u"BEF"_s},
        {u"Aft 1850"_s, {y1850}, u"AFT"_s},
        {u"Est 1850"_s, {y1850}, u"EST"_s},
        {u"Int 1850"_s, {y1850}, u"INT"_s},
        {u"AD 1850"_s, {y1850}, u"AD"_s},
        {u"um 1850"_s, {y1850}, u"UM"_s},
        {u"vor 1850"_s, {y1850}, u"VOR"_s},
        {u"nach 12.03.1850"_s, {mar12}, u"NACH"_s},
        {u"~ 1850"_s, {y1850}, u"~"_s},
        // Whole words, longest first.
        {u"~1850"_s, {y1850}, u"~"_s},
        {u"Ca 1850"_s, {y1850}, u"CA"_s},
        {u"Cal 1850"_s, {y1850}, u"CAL"_s},
        {u"CAL. 1850"_s, {y1850}, u"CAL"_s},
        {u"Ca. 1850"_s, {y1850}, u"ca."_s},
        {u"ca.1850"_s, {y1850}, u"ca."_s},
        {u"ABT1850"_s, {y1850}, u"ABT"_s},
        {u"Adam 1850"_s, {}},
        {u"Umbria 1850"_s, {}},
        {u"Estate"_s, {}},
        // BC years: the year mirrored below the start of the era, month and day kept.
        {u"BC 44"_s, {QDate(-44, 1, 1)}, u"BC"_s, true},
        {u"B.C. 44"_s, {QDate(-44, 1, 1)}, u"B.C."_s, true},
        {u"b.c.44"_s, {QDate(-44, 1, 1)}, u"B.C."_s, true},
        {u"bc 15.03.44"_s, {QDate(-44, 3, 15)}, u"BC"_s, true},
        {u"BC 1"_s, {QDate(-1, 1, 1)}, u"BC"_s, true},
        {u"BC 29.02.5"_s, {QDate(-5, 2, 29)}, u"BC"_s, true}, // 5 BC is a leap year
        {u"29.02.5"_s, {}},
        {u"BC 29.02.4"_s, {}, u"BC"_s, true},
        {u"BCE 44"_s, {}},
        // Ranges: midpoints, either separator after either prefix, parts with their own qualifier.
        {u"BET 1850 AND 1860"_s, {y1850, y1860}, u"BET"_s, false, true},
        {u"Bet 1850 and 1860"_s, {y1850, y1860}, u"BET"_s, false, true},
        {u"FROM 1850 TO 1860"_s, {y1850, y1860}, u"FROM"_s, false, true},
        {u"BET 1850 TO 1860"_s, {y1850, y1860}, u"BET"_s, false, true},
        {u"from 1850 and 1860"_s, {y1850, y1860}, u"FROM"_s, false, true},
        {u"BET ABT 1850 AND 12 Mar 1860"_s, {y1850, QDate(1860, 3, 12)}, u"BET"_s, false, true},
        {u"BET BC 10 AND 10"_s, {QDate(-10, 1, 1), QDate(10, 1, 1)}, u"BET"_s, false, true},
        {u"BET 1850 AND 1860 AND 1870"_s, {y1850, y1860, QDate(1870, 1, 1)}, u"BET"_s, false, true},
        {u"FROM 1850"_s, {y1850}, u"FROM"_s, false, true},
        {u"BET 1850 AND"_s, {}, u"BET"_s, false, true},
        {u"BET 1850 AND spring"_s, {}, u"BET"_s, false, true},
        {u"BET"_s, {}, u"BET"_s, false, true},
        // The words the abbreviations stand for, in any letter case; a longer word is no qualifier.
        {u"between 1800 and 1810"_s, {QDate(1800, 1, 1), QDate(1810, 1, 1)}, u"BETWEEN"_s, false, true},
        {u"Between 12 Mar 1850 and 1860"_s, {mar12, y1860}, u"BETWEEN"_s, false, true},
        {u"about 1850"_s, {y1850}, u"ABOUT"_s},
        {u"Before 12 Mar 1850"_s, {mar12}, u"BEFORE"_s},
        {u"AFTER 1850"_s, {y1850}, u"AFTER"_s},
        {u"Afterwards 1850"_s, {}},
        // The forms of GEDCOM dates. A dual year is its later year, of consecutive years only.
        {u"12 MAR 1637/38"_s, {QDate(1638, 3, 12)}},
        {u"12 MAR 1637/1638"_s, {QDate(1638, 3, 12)}},
        {u"MAR 1637/8"_s, {QDate(1638, 3, 1)}},
        {u"1699/00"_s, {QDate(1700, 1, 1)}},
        {u"ABT 1699/1700"_s, {QDate(1700, 1, 1)}, u"ABT"_s},
        {u"12 MAR 1637/39"_s, {}},
        {u"12 MAR 1637/1636"_s, {}},
        {u"12 MAR 37/38"_s, {}},
        // Calendar escapes: Gregorian as it is, Julian converted, other calendars unread.
        {u"@#DGREGORIAN@ 12 MAR 1850"_s, {mar12}},
        {u"@#DJULIAN@ 24 APR 1827"_s, {QDate(1827, 5, 6)}},
        {u"@#DJULIAN@ 29 FEB 1700"_s, {QDate(1700, 3, 11)}},
        {u"@#DJULIAN@ 1700"_s, {QDate(1700, 1, 11)}},
        {u"ABT @#DJULIAN@ 1700"_s, {QDate(1700, 1, 11)}, u"ABT"_s},
        {u"@#DJULIAN@ 12 MAR 1636/37"_s, {QDate(1637, 3, 22)}},
        {u"BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1710"_s,
         {QDate(1700, 1, 11), QDate(1710, 1, 12)},
         u"BET"_s,
         false,
         true},
        {u"@#DHEBREW@ 1 TSH 5600"_s, {}},
        {u"@#DFRENCH R@ 1 VEND 1"_s, {}},
        {u"@#DUNKNOWN@ 1850"_s, {}},
        {u"@#DJULIAN 1700"_s, {}},
        // An interpreted date keeps its phrase out of the reading; a phrase alone is no date.
        {u"INT 12 MAR 1850 (from a letter)"_s, {mar12}, u"INT"_s},
        {u"INT 1850 (about then)"_s, {y1850}, u"INT"_s},
        {u"(sometime in spring)"_s, {}},
        {u"12 MAR 1850 (from a letter)"_s, {}},
        // Periods: from, to, or both.
        {u"FROM 12 MAR 1850 TO 1860"_s, {mar12, y1860}, u"FROM"_s, false, true},
        {u"TO 1860"_s, {y1860}, u"TO"_s, false, true},
        {u"Tokyo 1860"_s, {}},
        // A day and a month without a year name no moment.
        {u"10 JAN"_s, {}},
        {u"JAN"_s, {}},
        // Invalid days and garbage.
        {u"31.02.1850"_s, {}},
        {u"31.04.1850"_s, {}},
        {u"29.02.1900"_s, {}},
        {u"00.03.1850"_s, {}},
        {u"12.13.1850"_s, {}},
        {u"31/12/1850"_s, {}},
        {u"0"_s, {}},
        {u"18500"_s, {}},
        {u"12.03.1850x"_s, {}},
        {u"ABT"_s, {}, u"ABT"_s},
        {u"   "_s, {}},
        {u"next spring"_s, {}},
        {u""_s, {}},
    };
}

QDateTime expectedMoment(const std::vector<QDate> &ends)
{
    if (ends.empty())
        return {};
    QDateTime moment = noon(ends.front());
    for (std::size_t i = 1; i < ends.size(); ++i)
        moment = moment.addMSecs(moment.msecsTo(noon(ends[i])) / 2);
    return moment;
}

TEST_F(DateParserTest, ReadsTheTableWithTheStandardFormats)
{
    for (const DateCase &row : standardFormatCases()) {
        SCOPED_TRACE(row.text.toStdString());
        const QDateTime parsed = DateParser::dateFromString(row.text);
        const QDateTime expected = expectedMoment(row.ends);
        EXPECT_EQ(parsed.isValid(), expected.isValid());
        if (expected.isValid()) {
            EXPECT_EQ(parsed.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
            if (row.ends.size() == 1) {
                EXPECT_EQ(parsed.toLocalTime().date(), row.ends.front());
                EXPECT_EQ(parsed.toLocalTime().time(), QTime(12, 0));
            }
        }
        // The second reading comes from the cache or the set of failures and answers the same.
        EXPECT_EQ(DateParser::dateFromString(row.text), parsed);

        bool bc = !row.bc;
        EXPECT_EQ(DateParser::getPrefixFromDateString(row.text, &bc), row.prefix);
        EXPECT_EQ(bc, row.bc);
        EXPECT_EQ(row.prefix && DateParser::isDateRangePrefix(*row.prefix), row.range);

        if (!row.usedFormat.isEmpty()) {
            QString used;
            EXPECT_EQ(DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(row.text, false, &used),
                      parsed);
            EXPECT_EQ(used, row.usedFormat);
        }
    }
}

TEST_F(DateParserTest, NoonIsByTheWallClockOnTheDaysTheClocksChange)
{
    for (const QString &text : {u"31.03.2024"_s, u"27.10.2024"_s}) {
        const QDateTime parsed = DateParser::dateFromString(text);
        ASSERT_TRUE(parsed.isValid());
        EXPECT_EQ(parsed.toLocalTime().time(), QTime(12, 0)) << text.toStdString();
    }
}

TEST_F(DateParserTest, LogsEachFailureOnceAndAnswersItFromTheSet)
{
    EXPECT_FALSE(DateParser::dateFromString(u"next spring"_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(u"next spring"_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(u"   "_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(u"   "_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(QString()).isValid());
    EXPECT_EQ(g_loggedFailures, (QStringList{u"next spring"_s, u"   "_s}));
    EXPECT_TRUE(DateParser::isDateKnownAsUnparseable(u"next spring"_s));
    EXPECT_FALSE(DateParser::isDateKnownAsUnparseable(QString()));

    // A known failure is not read again, not even once its text would read.
    useFormats({u"yyyy"_s});
    DateParser::setKnownUnparsableDate(u"1850"_s);
    EXPECT_FALSE(DateParser::dateFromString(u"1850"_s).isValid());
    QString used;
    EXPECT_FALSE(
        DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(u"1850"_s, false, &used).isValid());
    EXPECT_TRUE(used.isEmpty());
}

TEST_F(DateParserTest, RangeFailuresAreRememberedUnderTheRangeAndTheTextAsGiven)
{
    EXPECT_FALSE(DateParser::dateFromString(u"Bet 1850 and spring"_s).isValid());
    EXPECT_TRUE(g_loggedFailures.contains(u"1850 AND SPRING"_s));
    EXPECT_TRUE(DateParser::isDateKnownAsUnparseable(u"BET 1850 AND SPRING"_s));
    EXPECT_TRUE(DateParser::isDateKnownAsUnparseable(u"Bet 1850 and spring"_s));
    const qsizetype logged = g_loggedFailures.size();
    EXPECT_FALSE(DateParser::dateFromString(u"Bet 1850 and spring"_s).isValid());
    EXPECT_EQ(g_loggedFailures.size(), logged);

    // Results too: a range in any letter case is one lookup from its second reading on.
    const QDateTime range = DateParser::dateFromString(u"Bet 1850 and 1860"_s);
    EXPECT_EQ(DateParser::dateForDateStringFromCache(u"BET 1850 AND 1860"_s), range);
    EXPECT_EQ(DateParser::dateForDateStringFromCache(u"Bet 1850 and 1860"_s), range);
}

TEST_F(DateParserTest, FullDateModeTriesOnlyFullPatternsAndRemembersNoFailure)
{
    EXPECT_FALSE(DateParser::dateFromStringOnlyParseFullDates(u"1850"_s, true).isValid());
    EXPECT_FALSE(DateParser::dateFromStringOnlyParseFullDates(u"BET 1850 AND 1860"_s, true).isValid());
    EXPECT_FALSE(DateParser::dateFromStringOnlyParseFullDates(u"ABT"_s, true).isValid());
    EXPECT_TRUE(g_loggedFailures.isEmpty());
    EXPECT_FALSE(DateParser::isDateKnownAsUnparseable(u"1850"_s));
    EXPECT_FALSE(DateParser::isDateKnownAsUnparseable(u"BET 1850 AND 1860"_s));
    EXPECT_TRUE(DateParser::dateFromString(u"1850"_s).isValid());
    EXPECT_TRUE(DateParser::dateFromString(u"BET 1850 AND 1860"_s).isValid());

    QString used;
    const QDateTime full =
        DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(u"Abt 12 Mar 1850"_s, true, &used);
    EXPECT_EQ(full, noon(QDate(1850, 3, 12)));
    EXPECT_EQ(used, u"dd MMMM yyyy"_s);
    const QDateTime range =
        DateParser::dateFromStringOnlyParseFullDates(u"BET 01.01.1850 AND 01.01.1860"_s, true);
    EXPECT_EQ(range, expectedMoment({QDate(1850, 1, 1), QDate(1860, 1, 1)}));
    // Full-date results are remembered for the normal mode.
    EXPECT_EQ(DateParser::dateForDateStringFromCache(u"Abt 12 Mar 1850"_s), full);
}

TEST_F(DateParserTest, HandsBackTheUsedPatternAlsoForACachedTextAndTheLastPartOfARange)
{
    ASSERT_TRUE(DateParser::dateFromString(u"12.03.1850"_s).isValid());
    QString used;
    EXPECT_EQ(DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(u"12.03.1850"_s, false, &used),
              noon(QDate(1850, 3, 12)));
    EXPECT_EQ(used, u"dd.MM.yyyy"_s);

    used.clear();
    EXPECT_TRUE(
        DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(u"BET 1850 AND 1860-03-12"_s, false, &used)
            .isValid());
    EXPECT_EQ(used, u"yyyy-MM-dd"_s);
}

TEST_F(DateParserTest, CacheKeepsTheFirstResultUntilReset)
{
    const QDateTime first = noon(QDate(1850, 3, 12));
    DateParser::setDateToCache(first, u"some day"_s);
    DateParser::setDateToCache(noon(QDate(1900, 1, 1)), u"some day"_s);
    EXPECT_EQ(DateParser::dateForDateStringFromCache(u"some day"_s), first);
    // A cached text answers from the cache without reading.
    EXPECT_EQ(DateParser::dateFromString(u"some day"_s), first);
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(u"other day"_s).isValid());

    DateParser::setKnownUnparsableDate(u"12.03.1850"_s);
    DateParser::resetDateCache();
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(u"some day"_s).isValid());
    EXPECT_FALSE(DateParser::isDateKnownAsUnparseable(u"12.03.1850"_s));
    EXPECT_EQ(DateParser::dateFromString(u"12.03.1850"_s), first);
}

// Texts of digits and separators are remembered under a packed form of their own: every text,
// packed or not, and texts that differ only in length or in one character, keep their own result.
TEST_F(DateParserTest, CacheTellsApartTextsThatDifferInOneCharacterOrInLength)
{
    const QString texts[] = {
        u"12.03.1850"_s,
        u"12.03.185"_s,
        u"2.03.1850"_s,
        u"12.03.1850 "_s,
        u" 12.03.1850"_s,
        u"1850-03-12"_s,
        u"12/03/1850"_s,
        u"12 03 1850"_s,
        u"12.03.1850x"_s,
        u"Mar 1850"_s,
        u"1234567890123456"_s,
        u"12345678901234567"_s,
        u"2345678901234567"_s,
        u"0"_s,
        u"00"_s,
    };
    QDate day(1700, 1, 1);
    for (const QString &text : texts) {
        DateParser::setDateToCache(noon(day), text);
        day = day.addDays(1);
    }
    day = QDate(1700, 1, 1);
    for (const QString &text : texts) {
        EXPECT_EQ(DateParser::dateForDateStringFromCache(text), noon(day)) << text.toStdString();
        EXPECT_EQ(DateParser::dateFromString(text), noon(day)) << text.toStdString();
        day = day.addDays(1);
    }
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(u"12.03.18"_s).isValid());
    DateParser::resetDateCache();
    for (const QString &text : texts)
        EXPECT_FALSE(DateParser::dateForDateStringFromCache(text).isValid()) << text.toStdString();
}

// Remembered noons are keyed by the day's number, which is 0 on the first Julian day and negative
// before it.
TEST_F(DateParserTest, DaysAroundTheFirstJulianDayKeepTheirOwnNoon)
{
    const QDate first(-4714, 11, 24);
    ASSERT_EQ(first.toJulianDay(), 0);
    const std::pair<QString, QDate> cases[] = {
        {u"BC 23.11.4714"_s, first.addDays(-1)},
        {u"BC 24.11.4714"_s, first},
        {u"BC 25.11.4714"_s, first.addDays(1)},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[text, day] : cases)
            EXPECT_EQ(DateParser::dateFromString(text), noon(day)) << text.toStdString() << " pass " << pass;
        DateParser::resetDateCache(); // the second pass reads again and meets the remembered noons
    }
}

TEST_F(DateParserTest, ChangedFormatListEmptiesTheCachesAndPostsDateFormatsChanged)
{
    int posted = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), u"DateFormatsChanged"_s, nullptr,
                            [&posted](const Notification &) { ++posted; });

    EXPECT_EQ(DateParser::dateFromString(u"03/04/1850"_s), noon(QDate(1850, 3, 4)));
    EXPECT_FALSE(DateParser::dateFromString(u"31/12/1850"_s).isValid());

    useFormats({u"dd/MM/yyyy"_s});
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(u"03/04/1850"_s).isValid());
    EXPECT_FALSE(DateParser::isDateKnownAsUnparseable(u"31/12/1850"_s));
    EXPECT_EQ(DateParser::dateFromString(u"03/04/1850"_s), noon(QDate(1850, 4, 3)));
    EXPECT_EQ(DateParser::dateFromString(u"31/12/1850"_s), noon(QDate(1850, 12, 31)));

    // Writing the same list again changes nothing and posts nothing.
    useFormats({u"dd/MM/yyyy"_s});
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(DateParser::dateForDateStringFromCache(u"03/04/1850"_s).isValid());

    DateParser::setStandardDateFormats();
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(DateParser::dateFromString(u"03/04/1850"_s), noon(QDate(1850, 3, 4)));
}

TEST_F(DateParserTest, StandardListIsWrittenOnlyWhenNoneIsStored)
{
    const QVariantList standard = DateParser::standardDateFormats();
    ASSERT_EQ(standard.size(), 12);
    EXPECT_EQ(standard.front().toMap().value(u"formatString"_s), u"dd.MM.yyyy"_s);
    EXPECT_EQ(standard.back().toMap().value(u"formatString"_s), u"MMM dd yyyy"_s);

    useFormats({u"yyyy"_s});
    DateParser::setStandardDateFormatsIfNecessary();
    EXPECT_EQ(DateParser::dateFormats(), formatList({u"yyyy"_s}));

    UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
    // Without a list nothing reads.
    EXPECT_TRUE(DateParser::dateFormats().isEmpty());
    EXPECT_FALSE(DateParser::dateFromString(u"1850"_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(u"BET 1850 AND 1860"_s).isValid());
    DateParser::setStandardDateFormatsIfNecessary();
    EXPECT_EQ(DateParser::dateFormats(), standard);
    EXPECT_TRUE(DateParser::dateFromString(u"1850"_s).isValid());
}

TEST_F(DateParserTest, ReadsUserPatterns)
{
    struct UserCase {
        QString pattern;
        QString text;
        QDate day; // invalid: unreadable
    };
    const QDate mar12(1850, 3, 12);
    // English names read in every locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString tuesday = english.dayName(mar12.dayOfWeek());
    const QString wednesday = english.dayName(mar12.addDays(1).dayOfWeek());
    const std::vector<UserCase> cases = {
        // Two-digit years: "yy" puts two digits within 80 years back and 20 ahead, takes more literally.
        {u"dd.MM.yy"_s, u"12.03.99"_s, QDate(1999, 3, 12)},
        {u"dd.MM.yy"_s, u"12.03.10"_s, QDate(2010, 3, 12)},
        {u"dd.MM.yy"_s, u"12.03.1850"_s, mar12},
        {u"yyyyMMdd"_s, u"18500312"_s, mar12},
        {u"yyyyMMdd"_s, u"1850312"_s, mar12},
        {u"EEEE, dd MMMM yyyy"_s, tuesday + u", 12 March 1850"_s, mar12},
        {u"EEEE, dd MMMM yyyy"_s, wednesday + u", 12 March 1850"_s, {}},
        {u"dd 'de' MMMM 'de' yyyy"_s, u"12 de marzo de 1850"_s, {}},
        {u"dd 'de' MMMM 'de' yyyy"_s, u"12 DE March DE 1850"_s, mar12},
        {u"d MMM y G"_s, u"15 Mar 44 BC"_s, QDate(-44, 3, 15)},
        {u"d MMM y G"_s, u"15 Mar 44 AD"_s, QDate(44, 3, 15)},
        // Letters the reader does not know, or no year: the pattern reads nothing.
        {u"dd.MM.yyyy HH"_s, u"12.03.1850 10"_s, {}},
        {u"dd.MM."_s, u"12.03."_s, {}},
    };
    for (const UserCase &row : cases) {
        SCOPED_TRACE(QString(row.pattern + u" / " + row.text).toStdString());
        useFormats({row.pattern});
        const QDateTime parsed = DateParser::dateFromString(row.text);
        EXPECT_EQ(parsed, row.day.isValid() ? noon(row.day) : QDateTime());
    }

    // Entries without a pattern are skipped.
    QVariantList list{QVariantMap{{u"other"_s, u"dd.MM.yyyy"_s}}, u"yyyy"_s,
                      QVariantMap{{u"formatString"_s, 7}}};
    list.append(formatList({u"yyyy"_s}));
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), list);
    QString used;
    EXPECT_EQ(DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(u"1850"_s, false, &used),
              noon(QDate(1850, 1, 1)));
    EXPECT_EQ(used, u"yyyy"_s);
    EXPECT_FALSE(DateParser::dateFromString(u"12.03.1850"_s).isValid());
}

TEST_F(DateParserTest, FormatsBackToText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime mar12 = noon(QDate(1850, 3, 12));
    EXPECT_EQ(DateParser::stringFromDateWithFormatAndLocale(mar12, u"dd MMM yyyy"_s, english),
              u"12 Mar 1850"_s);
    EXPECT_TRUE(
        DateParser::stringFromDateWithFormatAndLocale(QDateTime(), u"dd MMM yyyy"_s, english).isNull());
    EXPECT_TRUE(DateParser::stringFromDate(QDateTime(), u"yyyy"_s).isNull());
    EXPECT_EQ(DateParser::stringFromDateWithFormatAndLocale(mar12, u"d. MMMM yyyy"_s, german),
              u"12. März 1850"_s);
    EXPECT_EQ(DateParser::stringFromDateWithFormatAndLocale(mar12, u"EEEE, d.M.yy"_s, english),
              english.dayName(QDate(1850, 3, 12).dayOfWeek()) + u", 12.3.50"_s);
    EXPECT_EQ(
        DateParser::stringFromDateWithFormatAndLocale(mar12, u"yyyy-MM-dd'T'HH:mm 'o''clock'"_s, english),
        u"1850-03-12T12:00 o'clock"_s);
    EXPECT_EQ(
        DateParser::stringFromDateWithFormatAndLocale(noon(QDate(-44, 3, 15)), u"dd.MM.yyyy G"_s, english),
        u"15.03.0044 BC"_s);
    // Written in local time, whatever the time spec of the moment.
    EXPECT_EQ(DateParser::stringFromDate(mar12.toUTC(), u"dd.MM.yyyy HH:mm"_s), u"12.03.1850 12:00"_s);
}

TEST_F(DateParserTest, EveryFullStandardPatternReadsBackWhatItWrites)
{
    const std::vector<QDate> days = {QDate(1850, 3, 12), QDate(1500, 11, 30), QDate(44, 1, 9),
                                     QDate(2024, 2, 29)};
    for (const QVariant &entry : DateParser::standardDateFormats()) {
        const QString pattern = entry.toMap().value(u"formatString"_s).toString();
        if (!pattern.contains(u'd'))
            continue;
        useFormats({pattern});
        for (const QDate &day : days) {
            const QString text = DateParser::stringFromDate(noon(day), pattern);
            SCOPED_TRACE(QString(pattern + u" / " + text).toStdString());
            EXPECT_EQ(DateParser::dateFromString(text), noon(day));
        }
    }
    // A BC day goes round with the era.
    useFormats({u"dd.MM.yyyy G"_s});
    const QDateTime bc = noon(QDate(-44, 3, 15));
    EXPECT_EQ(DateParser::dateFromString(DateParser::stringFromDate(bc, u"dd.MM.yyyy G"_s)), bc);
}

// Texts of every kind a reader meets: the standard table's, then days of each month in several
// spellings (impossible days included), qualifiers, ranges, dual years, calendars, two-digit years
// and days around the clock changes.
QStringList readerTexts()
{
    QStringList texts;
    for (const DateCase &row : standardFormatCases())
        texts.append(row.text);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const int years[] = {44, 1582, 1637, 1699, 1850, 1893, 1900, 1916, 1980, 1996, 2000, 2024, 2038};
    for (const int year : years) {
        for (int month = 1; month <= 12; ++month) {
            const QString name = english.monthName(month, QLocale::ShortFormat);
            for (const int day : {1, 9, 12, 25, 28, 29, 30, 31}) {
                const QString dotted = QStringLiteral("%1.%2.%3")
                                           .arg(day, 2, 10, QChar(u'0'))
                                           .arg(month, 2, 10, QChar(u'0'))
                                           .arg(year);
                texts << dotted << QStringLiteral("%1 %2 %3").arg(day).arg(name).arg(year)
                      << QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(year)
                      << QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day)
                      << QStringLiteral("%1%2%3")
                             .arg(year)
                             .arg(month, 2, 10, QChar(u'0'))
                             .arg(day, 2, 10, QChar(u'0'))
                      << u"ABT "_s + dotted << u"bc "_s + dotted
                      << QStringLiteral("BET %1 AND %2").arg(dotted).arg(year + 10)
                      << QStringLiteral("@#DJULIAN@ %1 %2 %3/%4")
                             .arg(day)
                             .arg(name.toUpper())
                             .arg(year)
                             .arg((year + 1) % 100)
                      << QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year % 100);
            }
            texts << QStringLiteral("%1 %2").arg(name).arg(year)
                  << QStringLiteral("%1.%2").arg(month).arg(year)
                  << QStringLiteral("FROM %1 %2 TO %3").arg(name).arg(year).arg(year + 1);
        }
        texts << QString::number(year) << u"Est "_s + QString::number(year);
    }
    return texts;
}

// The parser's answers for a text: what dateFromString reads, and the pattern that reads it as a
// full date (empty when none).
struct ParserAnswer {
    QDateTime date;
    QString fullDateFormat;
};

ParserAnswer parserAnswer(const QString &text)
{
    ParserAnswer answer;
    answer.date = DateParser::dateFromString(text);
    QString format;
    if (DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(text, true, &format).isValid())
        answer.fullDateFormat = format;
    return answer;
}

TEST_F(DateParserTest, AReaderOnAnotherThreadReadsWhatTheParserReads)
{
    const QStringList texts = readerTexts();
    // Lists where a pattern without a day comes before a full one that reads the same texts, with
    // names and eras, and with digits run together.
    const std::vector<QStringList> formatLists = {
        {},
        {u"yyyy"_s, u"MM yyyy"_s, u"dd.MM.yyyy"_s, u"dd MMM yyyy"_s},
        {u"yyyyMM"_s, u"yyyyMMdd"_s, u"d.M.yy"_s, u"MMM yyyy"_s},
        {u"dd.MM.yyyy G"_s, u"EEE dd MMM yyyy"_s, u"MM/dd/yyyy"_s, u"yyyy-MM-dd"_s},
    };
    for (const QStringList &formats : formatLists) {
        SCOPED_TRACE(formats.join(u" | "_s).toStdString());
        if (formats.isEmpty())
            DateParser::setStandardDateFormats();
        else
            useFormats(formats);
        const DateTextReader reader = DateTextReader::current();
        ASSERT_TRUE(reader.isCurrent());
        std::vector<DateTextReader::Reading> readings;
        std::thread([&] {
            readings.reserve(std::size_t(texts.size()));
            for (const QString &text : texts)
                readings.push_back(reader.read(text));
        }).join();

        DateParser::resetDateCache();
        int read = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            const ParserAnswer expected = parserAnswer(texts[i]);
            const DateTextReader::Reading &reading = readings[std::size_t(i)];
            ASSERT_EQ(reading.date.isValid(), expected.date.isValid());
            read += expected.date.isValid() ? 1 : 0;
            if (expected.date.isValid()) {
                EXPECT_EQ(reading.date.toMSecsSinceEpoch(), expected.date.toMSecsSinceEpoch());
                EXPECT_EQ(reading.date.offsetFromUtc(), expected.date.offsetFromUtc());
            }
            EXPECT_EQ(reading.fullDateFormat < 0 ? QString() : reader.formats().at(reading.fullDateFormat),
                      expected.fullDateFormat);
        }
        // Each list reads a good part of the texts: the comparison is not one of failures alone.
        EXPECT_GT(read, texts.size() / 10);
    }
}

TEST_F(DateParserTest, AReadingMadeElsewhereIsRememberedOnlyWhileTheListIsTheOneItWasReadWith)
{
    const DateTextReader reader = DateTextReader::current();
    const QString text = u"12.03.1850"_s;
    const QDateTime date = reader.read(text).date;
    ASSERT_EQ(date, noon(QDate(1850, 3, 12)));
    DateParser::setDateReadElsewhere(date, text, reader);
    EXPECT_EQ(DateParser::dateForDateStringFromCache(text), date);

    // An unreadable text leaves nothing; the parser then reads it itself and logs it.
    DateParser::setDateReadElsewhere(reader.read(u"spring"_s).date, u"spring"_s, reader);
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(u"spring"_s).isValid());
    EXPECT_FALSE(DateParser::dateFromString(u"spring"_s).isValid());
    EXPECT_EQ(g_loggedFailures, QStringList{u"spring"_s});

    // After a change of the list, the old reader's readings are refused, a new reader's taken.
    useFormats({u"MM.dd.yyyy"_s});
    EXPECT_FALSE(reader.isCurrent());
    DateParser::setDateReadElsewhere(date, text, reader);
    EXPECT_FALSE(DateParser::dateForDateStringFromCache(text).isValid());
    const DateTextReader changed = DateTextReader::current();
    EXPECT_EQ(changed.formats(), QStringList{u"MM.dd.yyyy"_s});
    const QDateTime december = changed.read(text).date;
    EXPECT_EQ(december, noon(QDate(1850, 12, 3)));
    DateParser::setDateReadElsewhere(december, text, changed);
    EXPECT_EQ(DateParser::dateFromString(text), december);
}

} // namespace
