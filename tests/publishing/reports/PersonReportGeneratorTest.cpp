// The person report: each section by its flag, the lists of ancestors and descendants with a
// pedigree collapse, siblings and partners, notes and escaping.

#include "publishing/reports/PersonReportGenerator.h"

#include "model/Note.h"
#include "tests/publishing/reports/ReportFixture.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The ten section flags that only() switches. The flag showPictures is not among them, so a test
// that wants pictures has to insert it.
const QStringList sectionFlags{u"showEvents"_s,  u"showFacts"_s,   u"showParents"_s,   u"showPartners"_s,
                               u"showNotes"_s,   u"showSources"_s, u"showAncestors"_s, u"showDescendants"_s,
                               u"showKinship"_s, u"showHistory"_s};

class PersonReportGeneratorTest : public ReportFixture {
protected:
    // Builds a description with defaults for depths and enabled event kinds, then lays the options
    // over it. An option with the same key wins: passing ancestorDepth 2 replaces the 5 set here.
    QString report(Person *who, QVariantMap options = {})
    {
        QVariantMap description{{u"personObject"_s, object(who)},
                                {u"ancestorDepth"_s, 5},
                                {u"descendantDepth"_s, 5},
                                {u"kinshipReportDepth"_s, 2},
                                {u"enabledEventsIdentifiers"_s,
                                 QStringList{u"_PersonEvent_Birth"_s, u"_FamilyEvent_Marriage"_s}}};
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            description.insert(it.key(), it.value());
        return generate<PersonReportGenerator>(description);
    }
    // Writes each of the section flags explicitly, true for the one given and false for the
    // others, so no section depends on a default of the generator. Called with an empty flag it
    // switches all of them off.
    static QVariantMap only(const QString &flag)
    {
        QVariantMap flags;
        for (const QString &key : sectionFlags)
            flags.insert(key, key == flag);
        return flags;
    }
};

TEST_F(PersonReportGeneratorTest, EverySectionSwitchesWithItsFlag)
{
    // John has no events, facts, notes or relatives, so the loop also shows that a section prints
    // its heading when it has nothing to list.
    Person *john = person(u"John"_s, u"Smith"_s);
    const std::pair<QString, QString> headings[] = {
        {u"showEvents"_s, u"<h2 contentEditable>Events</h2>"_s},
        {u"showFacts"_s, u"<h2 contentEditable>Facts</h2>"_s},
        {u"showParents"_s, u"<h2 contentEditable>Parents and siblings</h2>"_s},
        {u"showPartners"_s, u"<h2 contentEditable>Partners and children</h2>"_s},
        {u"showNotes"_s, u"<h2 contentEditable>Notes</h2>"_s},
        {u"showSources"_s, u"<h2 contentEditable>Sources</h2>"_s},
        {u"showAncestors"_s, u"<h2 contentEditable>Ancestors</h2>"_s},
        {u"showDescendants"_s, u"<h2 contentEditable>Descendants</h2>"_s},
        {u"showKinship"_s, u"<h2 contentEditable>Relatives</h2>"_s},
        {u"showHistory"_s, u"<h2 contentEditable>Historical events</h2>"_s},
    };
    const QString nameOnly = report(john, only({}));
    EXPECT_TRUE(nameOnly.startsWith(u"<h2 contentEditable>Name</h2><table width=\"100%\">"_s));
    for (const auto &[flag, heading] : headings) {
        // The absence check on the page with all flags off ties each heading to its flag;
        // otherwise a heading that is printed unconditionally would pass the next check.
        EXPECT_FALSE(nameOnly.contains(heading)) << flag.toStdString();
        const QString html = report(john, only(flag));
        EXPECT_TRUE(html.contains(heading)) << flag.toStdString();
        EXPECT_EQ(html.count(u"<h2 "_s), 2) << flag.toStdString(); // the name and this section alone
    }
    EXPECT_TRUE(nameOnly.contains(u"<td contentEditable style=\"font-weight:bold\">Smith</td>"_s));
    // Pictures put the name beside the media section.
    QVariantMap pictures = only({});
    // Added by hand because only() does not know this flag.
    pictures.insert(u"showPictures"_s, true);
    EXPECT_TRUE(
        report(john, pictures).contains(u"<h2 contentEditable>Pictures</h2><div contentEditable></div>"_s));
}

// Cousins who married: their grandparents are reached through both parents and listed once.
TEST_F(PersonReportGeneratorTest, APedigreeCollapseListsEachAncestorOnce)
{
    // Adam is the father of Ben and Cora, Ben of Dan, and Cora the mother of Eve. Dan and Eve are
    // the parents of Finn, so two paths of equal length lead from Finn up to Adam.
    Person *greatGrandfather = person(u"Adam"_s);
    Person *grandfatherA = person(u"Ben"_s);
    Person *grandmotherB = person(u"Cora"_s, {}, true);
    family(greatGrandfather, nullptr, {grandfatherA, grandmotherB});
    Person *father = person(u"Dan"_s);
    Person *mother = person(u"Eve"_s, {}, true);
    family(grandfatherA, nullptr, {father});
    family(nullptr, grandmotherB, {mother});
    Person *child = person(u"Finn"_s);
    family(father, mother, {child});
    const QString html = report(child, only(u"showAncestors"_s));
    EXPECT_EQ(html.count(u"> Adam</div>"_s), 1);
    // Five rows for five different ancestors: Dan, Eve, Ben, Cora and Adam. Listing Adam under
    // both Ben and Cora would make six.
    EXPECT_EQ(html.count(u"<tr><td contentEditable style=\"width:5%\">"_s), 5);
    // Adam stands three generations above Finn, hence the number 3 and the indent of 48 pixels.
    EXPECT_TRUE(html.contains(
        u"<td contentEditable style=\"width:5%\">3.</td><td contentEditable><div style=\"margin-left:48px;\">"_s));
    // The depth bounds the list: two generations leave the great-grandfather out.
    EXPECT_FALSE(report(child,
                        [&] {
                            // Depth 2 ends with Ben and Cora, and Adam at level 3 falls outside.
                            auto o = only(u"showAncestors"_s);
                            o.insert(u"ancestorDepth"_s, 2);
                            return o;
                        }())
                     .contains(u"Adam"_s));
    // A person without parents gets the heading and no table.
    EXPECT_FALSE(report(greatGrandfather, only(u"showAncestors"_s)).contains(u"formattedtable"_s));
    // The descendants of the great-grandfather: the grandchild once, though reached twice.
    const QString down = report(greatGrandfather, only(u"showDescendants"_s));
    // Finn is reached through Ben and Dan and again through Cora and Eve, but gets a single row.
    EXPECT_EQ(down.count(u"> Finn</div>"_s), 1);
}

// The mother's father is also the father's grandfather: met first at the last level through the
// father's line, he is listed at his nearest level under the mother, with his own father.
TEST_F(PersonReportGeneratorTest, AnAncestorIsListedAtItsNearestGenerationWithHisForebears)
{
    // Ben is the father of both Carl and Eve. From Finn he is reached at level 3 through Dan and
    // Carl, and at level 2 through Eve directly.
    Person *adam = person(u"Adam"_s);
    Person *ben = person(u"Ben"_s);
    family(adam, nullptr, {ben});
    Person *carl = person(u"Carl"_s);
    Person *eve = person(u"Eve"_s, {}, true);
    family(ben, nullptr, {carl, eve});
    Person *dan = person(u"Dan"_s);
    family(carl, nullptr, {dan});
    Person *finn = person(u"Finn"_s);
    family(dan, eve, {finn});
    QVariantMap options = only(u"showAncestors"_s);
    // The depth of 3 is what makes the case hard. If Ben were kept where he is first met, at level
    // 3 in Dan's line, his father Adam would be level 4 and drop out of the list. At level 2 under
    // Eve, Ben leaves room for Adam at level 3.
    options.insert(u"ancestorDepth"_s, 3);
    // "<level>.<name>" of each row, in order.
    QStringList rows;
    // The first group takes the generation number and the second the name after the gender icon.
    // The pattern spans both cells of a row, so a level is always paired with the name beside it.
    const QRegularExpression row(u"<td contentEditable style=\"width:5%\">(\\d+)\\.</td>"
                                 u"<td contentEditable><div [^>]*><img [^>]*> ([^<]*)</div>"_s);
    for (auto it = row.globalMatch(report(finn, options)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        rows.append(match.captured(1) + u'.' + match.captured(2));
    }
    // Dan's line is listed to its end before Eve's begins, and Ben is missing after Carl because
    // his place is under Eve. The extra parentheses keep the preprocessor from splitting the
    // braced list at its commas.
    EXPECT_EQ(rows, (QStringList{u"1.Dan"_s, u"2.Carl"_s, u"1.Eve"_s, u"2.Ben"_s, u"3.Adam"_s}));
}

TEST_F(PersonReportGeneratorTest, SiblingsAndChildrenInBirthOrderSeparatedByBreaks)
{
    Person *father = person(u"Carl"_s);
    Person *mother = person(u"Dora"_s, {}, true);
    Person *older = person(u"Ann"_s, {}, true);
    Person *self = person(u"Bob"_s);
    Person *younger = person(u"Cid"_s);
    older->setBirthDate(u"1 JAN 1900"_s);
    self->setBirthDate(u"1 JAN 1902"_s);
    younger->setBirthDate(u"1 JAN 1904"_s);
    // The children are handed over youngest first, so the order by birth on the page cannot come
    // from the order of entry.
    family(father, mother, {younger, self, older});
    const QString parents = report(self, only(u"showParents"_s));
    const qsizetype ann = parents.indexOf(u"Ann (1 JAN 1900)"_s);
    const qsizetype cid = parents.indexOf(u"Cid (1 JAN 1904)"_s);
    // Both names must be present: a missing Ann fails the first half and a missing Cid, with index
    // -1, the second.
    EXPECT_TRUE(ann > 0 && ann < cid);
    EXPECT_TRUE(parents.contains(u"Cid (1 JAN 1904)</td></tr>"_s)); // no break after the last
    // The person of the report is left out of the list of siblings.
    EXPECT_FALSE(parents.contains(u"Bob (1 JAN 1902)"_s));
    const QString partners = report(mother, only(u"showPartners"_s));
    EXPECT_TRUE(partners.contains(u"Carl</td>"_s));
    // Three children need two breaks between them, and the partner's cell adds none.
    EXPECT_EQ(partners.count(u"<br>"_s), 2);
}

TEST_F(PersonReportGeneratorTest, EventsFactsAndNotesAreFilteredAndEscaped)
{
    Person *john = person(u"John"_s);
    Person *mary = person(u"Mary"_s, {}, true);
    event(john, u"_PersonEvent_Birth"_s, u"2 FEB 1900"_s, u"<Town>"_s, u"Land"_s);
    event(john, u"_PersonEvent_Death"_s, u"3 MAR 1970"_s);
    // The marriage belongs to the family and not to John, yet it is expected among his events.
    familyEvent(family(john, mary), u"_FamilyEvent_Marriage"_s, u"4 APR 1925"_s);
    fact(john, u"_PersonFact_EyeColor"_s, u"blue & grey"_s);
    // The text holds a Windows line end and a tag-like word, so the line breaks and the escaping
    // are checked in one note.
    john->createNote()->setText(u"line one\r\nline <two>"_s);
    QVariantMap flags = only(u"showEvents"_s);
    flags.insert(u"showFacts"_s, true);
    flags.insert(u"showNotes"_s, true);
    const QString html = report(john, flags);
    EXPECT_TRUE(html.contains(u"<td contentEditable>&lt;Town&gt;</td><td contentEditable>Land</td>"_s));
    EXPECT_FALSE(html.contains(u"3 MAR 1970"_s)); // death is not among the enabled kinds
    // Personal and family events form one list by date, with the birth of 1900 before the marriage
    // of 1925.
    EXPECT_LT(html.indexOf(u"2 FEB 1900"_s), html.indexOf(u"4 APR 1925"_s));
    EXPECT_TRUE(html.contains(u"Mary</td></tr>"_s)); // the partner of the marriage row
    EXPECT_TRUE(html.contains(u"blue &amp; grey"_s));
    // The carriage return and the line feed each become a break, so one line end gives two. The
    // angle brackets of the text are escaped while the breaks stay markup.
    EXPECT_TRUE(html.contains(u"<div contentEditable>line one<br><br>line &lt;two&gt;</div>"_s));
}

TEST_F(PersonReportGeneratorTest, TheKinshipSectionEmbedsTheKinshipTable)
{
    Person *father = person(u"Carl"_s);
    Person *self = person(u"Bob"_s);
    Person *sister = person(u"Ann"_s, {}, true);
    family(father, nullptr, {self, sister});
    const QString html = report(self, only(u"showKinship"_s));
    EXPECT_TRUE(html.contains(u"<th contentEditable>Birth date</th></tr>"_s));
    EXPECT_TRUE(html.contains(u"<td contentEditable style=\"\">Father</td>"_s));
    EXPECT_TRUE(html.contains(u"<td contentEditable style=\"\">Sister</td>"_s));
    // The table is set into the middle of a page, so it must not bring an HTML frame of its own.
    EXPECT_FALSE(html.contains(u"<html>"_s));
}

TEST_F(PersonReportGeneratorTest, ATitleWithTheAncestorNumber)
{
    Person *john = person(u"John"_s, u"Smith"_s);
    // Created directly because generate() returns only the page, while this test needs the
    // generator for its title.
    PersonReportGenerator generator(&context());
    EXPECT_EQ(generator.titleStringWithDescription({{u"personObject"_s, object(john)}}),
              john->fullNameWithKekule());
    // Without a person in the description there is nothing to report on, and not even the Name
    // heading is printed.
    EXPECT_EQ(generator.generatePageWithDescription({}).contains(u"<h2"_s), false);
}

} // namespace
