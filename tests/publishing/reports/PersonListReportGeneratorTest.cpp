// The person list report: its columns, orders, marriages, escaping and the split into tables.

#include "publishing/reports/PersonListReportGenerator.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/DocumentFixture.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Baseline description with each column switch set to false and sorting 0. A test overwrites only
// the keys it examines, which works because inserting into a QVariantMap replaces the value
// already stored under a key.
QVariantMap allColumnsOff()
{
    return {{u"showBirthDate"_s, false},
            {u"showBirthPlace"_s, false},
            {u"showDeathDate"_s, false},
            {u"showDeathPlace"_s, false},
            {u"showMarriageDate"_s, false},
            {u"showMarriagePlace"_s, false},
            {u"sorting"_s, 0}};
}

// Narrows Qt's qsizetype to int so that the results compare with plain int literals in the gtest
// macros.
int count(const QString &html, const QString &what)
{
    return int(html.count(what));
}

// The text of every row's first cell after the gender icon, in order.
QStringList namesInOrder(const QString &html)
{
    QStringList names;
    // In a bold cell the first part of the pattern runs through the closing bracket of the icon's
    // tag, then takes one white-space character and captures the rest up to the cell's end.
    // Heading cells are th and never match. The captured text is still HTML-escaped, so it equals
    // a person's full name only for names without markup characters.
    const QRegularExpression cell(u"<td contenteditable style=\"font-weight:bold;\">[^>]*>\\s([^<]*)</td>"_s);
    for (auto it = cell.globalMatch(html); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

class PersonListReportGeneratorTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Must come before a test sets a date such as 01.06.1920, because sorting and the choice
        // of the earliest marriage depend on how dates are read.
        DateParser::setStandardDateFormats(); // the user's formats read the dates
    }
    void TearDown() override
    {
        // The defaults are shared and outlive the fixture, so the date format entry is removed
        // here to keep it from reaching later tests.
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        DocumentFixture::TearDown();
    }
    // Runs a fresh generator for each call. With the HTML header and footer off, the result is the
    // bare report, which lets tests check how it starts and ends.
    QString generate(const QVariantMap &description)
    {
        PersonListReportGenerator report(&context());
        report.setShouldIncludeHTMLHeaderAndFooter(false);
        return report.generatePageWithDescription(description);
    }
    FamilyEvent *marry(Family *family, const QString &date, const QString &place)
    {
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        EXPECT_NE(event, nullptr);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer. The failure is therefore recorded with EXPECT above and the null pointer handed
        // back before it is used.
        if (!event)
            return nullptr;
        event->setType(FamilyEvent::marriageType);
        event->setDate(date);
        event->setPlace(place);
        return event;
    }
};

TEST_F(PersonListReportGeneratorTest, AnEmptyDocumentGivesTheHeadingRowAlone)
{
    const QString html = generate(allColumnsOff());
    EXPECT_EQ(count(html, u"<tr>"_s), 1);
    // The name column has no switch of its own, so its heading is there even with all the switches
    // off.
    EXPECT_EQ(count(html, u"<th contenteditable>"_s), 1);
    // Together with the end check below, this also shows that a short list is a bare table without
    // the block that surrounds the tables of a long one.
    EXPECT_TRUE(html.startsWith(
        u"<table cellspacing=\"0\" cellpadding=\"5\" class=\"formattedtable\" style=\"width:100%;"_s));
    EXPECT_TRUE(html.endsWith(u"</table>"_s));
}

TEST_F(PersonListReportGeneratorTest, TheSwitchedOnColumnsFollowTheNameInTheirFixedOrder)
{
    Person *anna = person(u"Anna"_s, u"Berg"_s, true);
    anna->setBirthDate(u"1850"_s);
    anna->setBirthPlace(u"Ulm"_s);
    anna->setDeathDate(u"01.06.1920"_s);
    anna->setDeathPlace(u"Bonn"_s);
    struct Case {
        QStringList on;
        // One name cell plus one cell for each switched-on column, so two switches give 3 and all
        // six give 7.
        int cells; // per person row
        QStringList headings;
    };
    // The second case switches on the place of death and the birth date, in that order, yet
    // expects the Birth heading first: the order belongs to the report, not to the request.
    const Case cases[] = {
        {{}, 1, {u"_PersonListReportPane_HeaderName"_s}},
        {{u"showDeathPlace"_s, u"showBirthDate"_s}, 3, {u"Birth"_s, u"Death Place"_s}},
        {{u"showBirthDate"_s, u"showBirthPlace"_s, u"showDeathDate"_s, u"showDeathPlace"_s,
          u"showMarriageDate"_s, u"showMarriagePlace"_s},
         7,
         {u"Birth"_s, u"Birth Place"_s, u"Death"_s, u"Death Place"_s, u"Marriage"_s, u"Marriage Place"_s}},
    };
    for (const Case &c : cases) {
        QVariantMap description = allColumnsOff();
        for (const QString &key : c.on)
            description.insert(key, true);
        const QString html = generate(description);
        SCOPED_TRACE(c.on.join(u',').toStdString());
        // Anna is the only person, so counting cells over the whole page counts her row. The tag
        // is searched without its closing bracket in order to include cells that carry a style,
        // such as the bold name.
        EXPECT_EQ(count(html, u"<td contenteditable"_s), c.cells);
        EXPECT_EQ(count(html, u"<th contenteditable"_s), c.cells);
        // Each search starts at the previous hit, so a heading that comes too early is not found,
        // and the resulting -1 fails the comparison. The bracket before and the end tag after the
        // heading keep Birth from matching Birth Place.
        qsizetype at = 0;
        for (const QString &heading : c.headings) {
            // An entry with a leading underscore is not searched for, so the first case is checked
            // by its cell counts alone.
            if (heading.startsWith(u'_'))
                continue;
            const qsizetype found = html.indexOf(u'>' + heading + u"</th>"_s, at);
            EXPECT_GT(found, at) << heading.toStdString();
            at = found;
        }
    }
    QVariantMap dates = allColumnsOff();
    dates.insert(u"showBirthDate"_s, true);
    dates.insert(u"showDeathPlace"_s, true);
    const QString html = generate(dates);
    // Here neighbouring cells are compared as one string, which shows that nothing stands between
    // the two columns and that a date column has a fixed width while a place column has none.
    EXPECT_TRUE(html.contains(
        u"<th contenteditable style=\"width:100px;\">Birth</th><th contenteditable>Death Place</th>"_s));
    EXPECT_TRUE(html.contains(u"<td contenteditable>1850</td><td contenteditable>Bonn</td></tr>"_s));
}

TEST_F(PersonListReportGeneratorTest, ThePersonsEarliestMarriageShowsAndOnlyWhenAsked)
{
    Person *john = person(u"John"_s, u"Miller"_s);
    Person *mary = person(u"Mary"_s, u"Smith"_s, true);
    Person *jane = person(u"Jane"_s, u"Doe"_s, true);
    // The later marriage, of 1890, is entered first. A report that took the first family it met
    // would show Later Town, so only a comparison of dates leads to 1880.
    marry(family(john, jane), u"01.05.1890"_s, u"Later Town"_s);
    FamilyEvent *first = marry(family(john, mary), u"01.05.1880"_s, u"Early Town"_s);
    // The country is not a column of its own: it follows the place after a comma in the same cell.
    first->setCountry(u"Ireland"_s);
    QVariantMap description = allColumnsOff();
    description.insert(u"showMarriageDate"_s, true);
    description.insert(u"showMarriagePlace"_s, true);
    const QString html = generate(description);
    const qsizetype johnRow = html.indexOf(john->fullName());
    ASSERT_GE(johnRow, 0);
    // Cuts out John's row alone, from his name to the end of the row, because both wives have
    // marriage cells too and a search of the whole page could find theirs.
    const QString row = html.mid(johnRow, html.indexOf(u"</tr>"_s, johnRow) - johnRow);
    EXPECT_TRUE(
        row.contains(u"<td contenteditable>01.05.1880</td><td contenteditable>Early Town, Ireland</td>"_s))
        << row.toStdString();
    // A person without a marriage has empty marriage cells.
    Person *single = person(u"Single"_s);
    // The page is generated again because the new person was added after the first one was made.
    const QString again = generate(description);
    const qsizetype singleRow = again.indexOf(single->fullName());
    EXPECT_TRUE(again.mid(singleRow).startsWith(
        single->fullName() + u"</td><td contenteditable></td><td contenteditable></td></tr>"_s));
}

TEST_F(PersonListReportGeneratorTest, TheFiveOrders)
{
    Person *a = person(u"Anna"_s, u"A"_s, true);
    Person *b = person(u"Bert"_s, u"B"_s);
    Person *c = person(u"Carl"_s, u"C"_s);
    Person *d = person(u"Dora"_s, u"D"_s, true);
    // The dates and places are spread so that each order has gaps: Dora has no birth date, Bert no
    // birth place, and Anna and Dora neither date nor place of death.
    a->setBirthDate(u"01.06.1900"_s);
    b->setBirthDate(u"01.06.1950"_s);
    c->setBirthDate(u"01.06.1920"_s);
    a->setBirthPlace(u"Zell"_s);
    c->setBirthPlace(u"Aalen"_s);
    d->setBirthPlace(u"aachen"_s); // lower case sorts after upper case
    b->setDeathDate(u"01.06.2000"_s);
    c->setDeathDate(u"01.06.1990"_s);
    b->setDeathPlace(u"Rom"_s);
    // Expected names are built with the same fullName the rows show, so the test does not depend
    // on how first and last name are joined.
    const auto names = [](std::initializer_list<Person *> persons) {
        QStringList list;
        for (Person *p : persons)
            list.append(p->fullName());
        return list;
    };
    struct Case {
        int sorting;
        QStringList expected;
    };
    // Sorting 3 puts the latest death first: Bert in 2000, Carl in 1990, then Anna and Dora
    // without a date. Sorting 4 puts those without a place of death first, so Anna, Carl and Dora
    // precede Bert with Rom.
    const Case cases[] = {
        {0, names({a, b, c, d})}, {1, names({b, c, a, d})}, // latest birth first, no birth date last
        {2, names({b, c, a, d})},                           // no place first, then by text
        {3, names({b, c, a, d})}, {4, names({a, c, d, b})},
    };
    for (const Case &k : cases) {
        QVariantMap description = allColumnsOff();
        description.insert(u"sorting"_s, k.sorting);
        EXPECT_EQ(namesInOrder(generate(description)), k.expected) << "sorting " << k.sorting;
    }
}

TEST_F(PersonListReportGeneratorTest, DocumentTextIsNeverMarkup)
{
    Person *eve = person(u"<b>Eve</b> & \"Adam\""_s, {}, true);
    eve->setBirthPlace(u"<img src=x onerror=alert(1)>"_s);
    QVariantMap description = allColumnsOff();
    // Without this column the birth place would not be printed and its escaping would go
    // unchecked.
    description.insert(u"showBirthPlace"_s, true);
    const QString html = generate(description);
    EXPECT_FALSE(html.contains(u"<b>Eve"_s));
    EXPECT_FALSE(html.contains(u"<img src=x"_s));
    // The two checks above would also pass if the text were dropped, so this one requires the
    // place to appear in its escaped form.
    EXPECT_TRUE(html.contains(u"&lt;img src=x onerror=alert(1)&gt;"_s));
}

TEST_F(PersonListReportGeneratorTest, LargeListsGoOutInTablesOfOneLayout)
{
    // Two full tables and a remainder of seven rows, which makes three tables whatever the value
    // of rowsPerTable.
    const int persons = PersonListReportGenerator::rowsPerTable * 2 + 7;
    for (int i = 0; i < persons; ++i)
        person(u"P%1"_s.arg(i, 4, 10, QLatin1Char('0')));
    QVariantMap description = allColumnsOff();
    description.insert(u"showBirthDate"_s, true);
    const QString html = generate(description);
    EXPECT_EQ(count(html, u"<table "_s), 3);
    EXPECT_EQ(count(html, u"</table>"_s), 3);
    // Each table in a block of its own, so that the view may skip laying out the far ones.
    EXPECT_EQ(count(html, u"<div class=\"reportpart\"><table "_s), 3);
    EXPECT_EQ(count(html, u"</table></div>"_s), 3);
    // One row for each person and a single heading row for the whole report: the later tables do
    // not repeat it.
    EXPECT_EQ(count(html, u"<tr>"_s), persons + 1);
    // Separate tables compute their column widths separately, so each one carries the same column
    // definitions to keep the columns in line.
    EXPECT_EQ(count(html, u"<colgroup><col><col style=\"width:100px;\"></colgroup>"_s), 3);
    // Only the last table draws the bottom edge.
    EXPECT_EQ(count(html, u"border-bottom-width:0;"_s), 2);
    const qsizetype lastTable = html.lastIndexOf(u"<table "_s);
    // The first 200 characters of the last table cover its opening tag with the style. With the
    // count of 2 above, the open bottom edge therefore belongs to the first two tables.
    EXPECT_FALSE(html.mid(lastTable, 200).contains(u"border-bottom-width:0;"_s));
    EXPECT_EQ(namesInOrder(html).size(), persons);
}

TEST_F(PersonListReportGeneratorTest, TheTitleIsThePanesName)
{
    PersonListReportGenerator report(&context());
    // The title needs nothing from the description, so an empty one is enough.
    EXPECT_EQ(report.titleStringWithDescription({}), u"Person List"_s);
}

} // namespace
