// The reports over the whole document: places, events in blocks of years, birthdays and
// distinctive persons, with their bounds and edge cases.

#include "publishing/reports/BirthdayReportGenerator.h"
#include "publishing/reports/DistinctivePersonReportGenerator.h"
#include "publishing/reports/EventsReportGenerator.h"
#include "publishing/reports/PlacesReportGenerator.h"

#include "tests/publishing/reports/ReportFixture.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using DocumentReportsTest = ReportFixture;

// Collects the text of the h2 headings in page order. The text ends at the first angle bracket, so
// a heading that opens with a tag, such as an icon, gives an empty entry; this suits headings of
// plain text only.
QStringList headings(const QString &html)
{
    QStringList found;
    const QRegularExpression heading(u"<h2[^>]*>([^<]*)"_s);
    for (auto it = heading.globalMatch(html); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

TEST_F(DocumentReportsTest, PlacesGroupEventsCaseInsensitivelyAndSkipTheUnplaced)
{
    Person *ann = person(u"Ann"_s, {}, true);
    // The two spellings of this place differ in case alone. Each keeps a heading of its own, and
    // the two stand next to each other.
    event(ann, u"_PersonEvent_Birth"_s, u"1 JAN 1900"_s, u"bonn"_s);
    event(ann, u"_PersonEvent_Death"_s, u"1 JAN 1980"_s, u"Bonn"_s);
    // Place and country are joined to "Aachen, Germany", the very text the marriage below has as
    // its place, so both events share one heading.
    event(ann, u"_PersonEvent_Baptism"_s, u"5 JAN 1900"_s, u"Aachen"_s, u"Germany"_s);
    event(ann, u"_PersonEvent_Burial"_s, u"9 JAN 1980"_s);
    Family *widow = family(nullptr, ann);
    // This event has neither a man nor a date. It must still be listed, with words in place of
    // both.
    familyEvent(widow, u"_FamilyEvent_Marriage"_s, QString(), u"Aachen, Germany"_s);
    const QString html = generate<PlacesReportGenerator>({});
    EXPECT_EQ(headings(html), (QStringList{u"Aachen, Germany"_s, u"Bonn"_s, u"bonn"_s}));
    EXPECT_TRUE(html.contains(u"unknown man"_s)); // the family has no man
    EXPECT_TRUE(html.contains(u"no date"_s));
    EXPECT_FALSE(html.contains(u"9 JAN 1980"_s)); // no place
    // With births alone enabled, places left without an event lose their heading too.
    const QString births = generate<PlacesReportGenerator>(
        {{u"enabledEventsIdentifiers"_s, QStringList{u"_PersonEvent_Birth"_s}}});
    EXPECT_EQ(headings(births), QStringList{u"bonn"_s});
}

TEST_F(DocumentReportsTest, EventsFallIntoBlocksOfTheSpan)
{
    Person *ann = person(u"Ann"_s, {}, true);
    event(ann, u"_PersonEvent_Birth"_s, u"1 JAN 1899"_s);
    event(ann, u"_PersonEvent_Baptism"_s, u"1 FEB 1899"_s);
    event(ann, u"_PersonEvent_Death"_s, u"1 JAN 1900"_s);
    event(ann, u"_PersonEvent_Burial"_s, u"1 JAN 2150"_s);
    // An event without a date belongs to no block, and no heading is expected for it.
    event(ann, u"_PersonEvent_Graduation"_s, QString());
    const QString html = generate<EventsReportGenerator>({{u"dateSpan"_s, 10}});
    // With a span of 10, 1899 closes one block and 1900 opens the next. The year 2150 is held to
    // 2100 and so falls into 2100 - 2109. Decades without events, such as the 1910s, get no
    // heading.
    EXPECT_EQ(headings(html), (QStringList{u"1890 - 1899"_s, u"1900 - 1909"_s, u"2100 - 2109"_s}));
    EXPECT_EQ(html.count(u"<br>"_s), 1); // between the two events of 1899
    // Blocks of one year are headed by the year alone, not by a range.
    EXPECT_EQ(headings(generate<EventsReportGenerator>({{u"dateSpan"_s, 1}})),
              (QStringList{u"1899"_s, u"1900"_s, u"2100"_s}));
    // An empty list is not the same as a missing one: it enables no event, so the report is empty,
    // while the calls above without the key did show events.
    EXPECT_TRUE(
        generate<EventsReportGenerator>({{u"dateSpan"_s, 10}, {u"enabledEventsIdentifiers"_s, QStringList()}})
            .isEmpty());
    // A span of 0 or less neither hangs nor loses events: it counts as one year.
    for (const int span : {0, -3})
        EXPECT_EQ(headings(generate<EventsReportGenerator>({{u"dateSpan"_s, span}})),
                  (QStringList{u"1899"_s, u"1900"_s, u"2100"_s}));
}

TEST(EventsReportBlocksTest, BlockStartsAlignOnTheSpan)
{
    struct Case {
        int year, span, start;
    };
    // The start is the year rounded down to a multiple of the span: 1977 with a span of 25 gives
    // 1975. Years above 2100 count as 2100, so 3000 with a span of 1 gives 2100, while 2099 is not
    // touched. A span of 0 works like 1.
    const Case cases[] = {{1899, 10, 1890},   {1900, 10, 1900},   {2150, 10, 2100}, {2099, 10, 2090},
                          {-5000, 10, -5000}, {-4990, 10, -4990}, {1, 1, 1},        {3000, 1, 2100},
                          {1900, 0, 1900},    {1977, 25, 1975}};
    for (const Case &c : cases)
        EXPECT_EQ(EventsReportGenerator::blockStartForYear(c.year, c.span), c.start)
            << c.year << ' ' << c.span;
}

TEST_F(DocumentReportsTest, BirthdaysByMonthDayAndYear)
{
    Person *old = person(u"Old"_s);
    Person *young = person(u"Young"_s);
    Person *january = person(u"January"_s);
    Person *yearOnly = person(u"YearOnly"_s);
    Person *dead = person(u"Dead"_s);
    // Old and Young share month and day, so the year has to decide between them; Dead, two days
    // later in May, comes after both although the others' years are earlier.
    old->setBirthDate(u"5 MAY 1850"_s);
    young->setBirthDate(u"5 MAY 1890"_s);
    january->setBirthDate(u"9 JAN 1990"_s);
    // A year alone gives no month to be listed under, so this person must not appear.
    yearOnly->setBirthDate(u"1890"_s);
    dead->setBirthDate(u"7 MAY 1990"_s);
    dead->setDeathDate(u"1 JAN 2000"_s);
    const QString html = generate<BirthdayReportGenerator>({});
    const QLocale locale;
    // The names come from the default locale, so the test does not hang on the language of the
    // machine. Only the two months with birthdays get a heading.
    EXPECT_EQ(headings(html), (QStringList{locale.standaloneMonthName(1), locale.standaloneMonthName(5)}));
    EXPECT_LT(html.indexOf(u"Old"_s), html.indexOf(u"Young"_s));
    EXPECT_LT(html.indexOf(u"Young"_s), html.indexOf(u"Dead"_s));
    EXPECT_FALSE(html.contains(u"YearOnly"_s));
    EXPECT_TRUE(html.contains(locale.toString(QDate(1850, 5, 5), QLocale::LongFormat)));
    // The dead are listed unless this switch is set; the death date is what takes this person out.
    EXPECT_FALSE(generate<BirthdayReportGenerator>({{u"showOnlyLivingPersons"_s, true}}).contains(u"Dead"_s));
}

TEST_F(DocumentReportsTest, DistinctivePersonsAtTheirBounds)
{
    // Every finding is switched on, so a person without a heading below is missing because of a
    // bound and not because of a switch.
    const QVariantMap all{{u"showWomanWithManyChildren"_s, 1},
                          {u"showOldPersons"_s, 1},
                          {u"showDiedYoungPersons"_s, 1},
                          {u"showEarlyMarriages"_s, 1},
                          {u"showLateMarriages"_s, 1},
                          {u"showYoungParents"_s, 1},
                          {u"showOldParents"_s, 1}};
    // Died at exactly 80.0 years (of 365 days), 79.9 years.
    Person *eighty = person(u"Eighty"_s);
    eighty->setBirthDate(u"1 JAN 1900"_s);
    // 80 * 365 = 29200 days end some weeks before the 80th calendar birthday, because leap days
    // are not counted in. The date is written in English capitals, like "1 JAN 1900", whatever the
    // default locale.
    eighty->setDeathDate(
        QLocale(QLocale::English).toString(QDate(1900, 1, 1).addDays(80 * 365), u"d MMM yyyy"_s).toUpper());
    Person *almost = person(u"Almost"_s);
    almost->setBirthDate(u"1 JAN 1900"_s);
    // 30 days fewer give 29170 / 365 = 79.9 years, which must not be rounded up to 80.
    almost->setDeathDate(QLocale(QLocale::English)
                             .toString(QDate(1900, 1, 1).addDays(80 * 365 - 30), u"d MMM yyyy"_s)
                             .toUpper());
    // Married at exactly 18.0 years.
    Person *bride = person(u"Bride"_s, {}, true);
    bride->setBirthDate(u"1 JAN 1900"_s);
    // 18 * 365 = 6570 days: the bound of 18 itself still counts as early. The groom has no birth
    // date, hence no age, and gets no heading.
    familyEvent(
        family(person(u"Groom"_s), bride), u"_FamilyEvent_Marriage"_s,
        QLocale(QLocale::English).toString(QDate(1900, 1, 1).addDays(18 * 365), u"d MMM yyyy"_s).toUpper());
    // Born when the father was 40.5 years old.
    Person *father = person(u"Father"_s);
    father->setBirthDate(u"1 JAN 1900"_s);
    Person *late = person(u"Late"_s);
    // 40 * 365 + 182 = 14782 days, which the report gives as 40 years.
    event(late, u"_PersonEvent_Birth"_s,
          QLocale(QLocale::English)
              .toString(QDate(1900, 1, 1).addDays(40 * 365 + 182), u"d MMM yyyy"_s)
              .toUpper());
    // The finding about the father's age stands under the child: Late gets the heading and Father
    // does not.
    family(father, nullptr, {late});
    // Three biological children are not many; four are, for a woman only.
    Person *three = person(u"Three"_s, {}, true);
    family(nullptr, three, {person(u"c1"_s), person(u"c2"_s), person(u"c3"_s)});
    Person *four = person(u"Four"_s, {}, true);
    family(nullptr, four, {person(u"d1"_s), person(u"d2"_s), person(u"d3"_s), person(u"d4"_s)});
    Person *man = person(u"Man"_s);
    // As many children as Four has, but this parent is a man, so no heading may appear for him.
    family(man, nullptr, {person(u"e1"_s), person(u"e2"_s), person(u"e3"_s), person(u"e4"_s)});

    const QString html = generate<DistinctivePersonReportGenerator>(all);
    EXPECT_TRUE(html.contains(u"Died at the age of 80"_s));
    EXPECT_TRUE(html.contains(u"Married at the age of 18"_s));
    EXPECT_TRUE(html.contains(u"The father was 40 at the birth"_s));
    EXPECT_TRUE(html.contains(u"Had 4 children"_s));
    // A heading is the gender icon and the name.
    const auto has = [&](const QString &name) { return html.contains(u"> "_s + name + u"</h2>"_s); };
    for (const QString &name : {u"Eighty"_s, u"Bride"_s, u"Late"_s, u"Four"_s})
        EXPECT_TRUE(has(name)) << name.toStdString();
    // Those just outside a bound, and those who merely take part in another's finding, get no
    // heading.
    for (const QString &name : {u"Almost"_s, u"Three"_s, u"Man"_s, u"Groom"_s, u"Father"_s})
        EXPECT_FALSE(has(name)) << name.toStdString();
    // Each finding has its switch.
    QVariantMap withoutOld = all;
    // Works on a copy with one switch changed, so the missing line can be due to that switch
    // alone.
    withoutOld.insert(u"showOldPersons"_s, 0);
    EXPECT_FALSE(generate<DistinctivePersonReportGenerator>(withoutOld).contains(u"Died at the age of 80"_s));
}

TEST_F(DocumentReportsTest, SeveralFindingsShareOneHeading)
{
    Person *mother = person(u"Mother"_s, {}, true);
    mother->setBirthDate(u"1 JAN 1900"_s);
    // 95 calendar years are slightly more than 95 years of 365 days, so the age comes out as 95.
    mother->setDeathDate(u"1 JAN 1995"_s);
    family(nullptr, mother, {person(u"a"_s), person(u"b"_s), person(u"c"_s), person(u"d"_s)});
    const QString html = generate<DistinctivePersonReportGenerator>(
        {{u"showWomanWithManyChildren"_s, 1}, {u"showOldPersons"_s, 1}});
    // Counts the opening tags: two findings for one person must not repeat the name.
    EXPECT_EQ(html.count(u"<h2 contentEditable>"_s), 1);
    // The children come before the age, although a QVariantMap, sorted by key, has showOldPersons
    // first; the order is the report's own. A line break stands between the findings and none
    // after the last.
    EXPECT_TRUE(html.contains(u"Had 4 children<br>Died at the age of 95</div>"_s));
}

} // namespace
