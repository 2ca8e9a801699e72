// The family group sheet: the blocks of husband, wife and children, what each block holds, the
// event filter and a family without a wife or children.

#include "publishing/reports/FamilyGroupReportGenerator.h"

#include "tests/publishing/reports/ReportFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Builds small families, renders each as a family group sheet and checks the HTML by searching it
// for exact fragments. The tests create persons, families, events and facts through the inherited
// helpers, then call report(), which puts the family into the options and returns the generated
// text. In the first test the positions of the three headings bound the blocks, so a check can
// tell which block a value landed in.
class FamilyGroupReportGeneratorTest : public ReportFixture {
protected:
    QString report(Family *family, QVariantMap options = {})
    {
        options.insert(u"familyObject"_s, object(family));
        return generate<FamilyGroupReportGenerator>(options);
    }
};

TEST_F(FamilyGroupReportGeneratorTest, HusbandWifeAndNumberedChildrenWithTheirRows)
{
    Person *grandfather = person(u"Otto"_s);
    Person *husband = person(u"Hans"_s);
    Person *wife = person(u"Wilma"_s, {}, true);
    Person *first = person(u"Anna"_s, {}, true);
    Person *second = person(u"Bert"_s);
    first->setBirthDate(u"1 JAN 1930"_s);
    second->setBirthDate(u"1 JAN 1935"_s);
    family(grandfather, nullptr, {husband});
    // The children go in with Bert (born 1935) before Anna (born 1930), so the order expected
    // below cannot come from the order of insertion.
    Family *couple = family(husband, wife, {second, first});
    familyEvent(couple, u"_FamilyEvent_Marriage"_s, u"1 MAY 1928"_s, u"Bonn"_s);
    // Bert gets two families as a parent and Anna none, hence exactly two Partner cells below.
    family(second, person(u"Paula"_s, {}, true));
    family(second, person(u"Petra"_s, {}, true));
    fact(husband, u"_PersonFact_EyeColor"_s, u"green"_s);

    const QString html = report(couple, {{u"showFacts"_s, true}, {u"showParents"_s, true}});
    const qsizetype husbandAt = html.indexOf(u"<h2 contentEditable>Husband</h2>"_s);
    const qsizetype wifeAt = html.indexOf(u"<h2 contentEditable>Wife</h2>"_s);
    const qsizetype childrenAt = html.indexOf(u"<h2 contentEditable>Children</h2>"_s);
    // indexOf gives -1 for a missing heading; the chain rising from 0 rules that out for all
    // three. The 0 also shows that nothing precedes the husband's heading. It is an ASSERT because
    // later checks rely on these positions.
    ASSERT_TRUE(husbandAt == 0 && husbandAt < wifeAt && wifeAt < childrenAt);
    // The marriage appears in the husband's block only, with its place.
    EXPECT_EQ(html.count(u"1 MAY 1928"_s), 1);
    EXPECT_LT(html.indexOf(u"1 MAY 1928"_s), wifeAt);
    EXPECT_TRUE(html.contains(u"<td contentEditable style=\"width:120px;font-weight:normal;\">Bonn</td>"_s));
    // The husband's father is a parent row; the fact too.
    EXPECT_TRUE(
        html.contains(u"<th contentEditable style=\"width:120px;font-weight:normal;\">Father</th>"_s));
    EXPECT_TRUE(html.contains(u"green"_s));
    // Children by birth, numbered; the second child's two partners.
    EXPECT_LT(html.indexOf(u"#1</th><td contentEditable>"_s), html.indexOf(u"Anna"_s, childrenAt) + 1);
    EXPECT_LT(html.indexOf(u"Anna"_s, childrenAt), html.indexOf(u"Bert"_s, childrenAt));
    EXPECT_TRUE(html.contains(u"#2</th>"_s));
    EXPECT_EQ(html.count(u">Partner</th>"_s), 2);
    // No picture column unless asked.
    EXPECT_FALSE(html.contains(u"width=\"100px\""_s));
    EXPECT_TRUE(report(couple, {{u"showPictures"_s, true}})
                    .contains(u"<td style=\"border:none;\" valign=\"top\" width=\"100px\">"_s));
}

// A missing enabledEventsIdentifiers key means no filter, while an empty list under that key
// enables nothing. To show all events the key must be left out, not set to an empty list.
TEST_F(FamilyGroupReportGeneratorTest, EventFilterAbsentListsAllAndEmptyListsNone)
{
    Person *husband = person(u"Hans"_s);
    event(husband, u"_PersonEvent_Birth"_s, u"2 FEB 1900"_s);
    Family *couple = family(husband, nullptr);
    EXPECT_TRUE(report(couple).contains(u"2 FEB 1900"_s));
    EXPECT_FALSE(report(couple, {{u"enabledEventsIdentifiers"_s, QStringList()}}).contains(u"2 FEB 1900"_s));
    EXPECT_TRUE(report(couple, {{u"enabledEventsIdentifiers"_s, QStringList{u"_PersonEvent_Birth"_s}}})
                    .contains(u"2 FEB 1900"_s));
}

TEST_F(FamilyGroupReportGeneratorTest, AFamilyWithoutWifeOrChildrenKeepsItsHeadings)
{
    Family *alone = family(person(u"Hans"_s), nullptr);
    const QString html = report(alone);
    EXPECT_TRUE(html.contains(u"<h2 contentEditable>Wife</h2><table class=\"none\""_s));
    EXPECT_TRUE(html.contains(
        u"colspan=\"3\"></td></tr></table></td></tr></table><h2 contentEditable>Children</h2>"_s));
    // Without children the output stops right at the heading, with no table after it.
    EXPECT_TRUE(html.endsWith(u"<h2 contentEditable>Children</h2>"_s));
}

} // namespace
