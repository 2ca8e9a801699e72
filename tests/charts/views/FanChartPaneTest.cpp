// The fan chart in the sample document's window: an ancestor fan of 270 and of 360 degrees, the
// outlined style, a descendant fan, a mother alone, too many slots for a ring, the options
// clamped to what their controls offer, and the segment's hit test.

#include "ChartTestSupport.h"

#include "charts/views/FanChartPane.h"
#include "charts/views/FanChartPaneBox.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// The tests drive a real pane in the document's window and judge it by the segments on its
// drawplane. The helpers read the drawplane afresh at each call and return plain pointers that do
// not keep a segment alive, so look segments up again after an option change instead of keeping an
// earlier pointer.
class FanChartPaneTest : public ChartWindowTest {
protected:
    FanChartPane *open(Person *person)
    {
        // The cast gives null both for a failed opening and for a pane of another type, so callers
        // assert on the result before using it.
        return dynamic_cast<FanChartPane *>(openPane(u"FanChartPane"_s, u"personObject"_s, person));
    }
    // A negative level takes the segments of every ring. Objects on the drawplane that are not
    // segments are skipped by the cast.
    static std::vector<FanChartPaneBox *> segments(FanChartPane *pane, int level = -1)
    {
        std::vector<FanChartPaneBox *> found;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
            auto *segment = dynamic_cast<FanChartPaneBox *>(object.get());
            if (segment && (level < 0 || segment->level() == level))
                found.push_back(segment);
        }
        return found;
    }
    // Returns the first match in drawplane order, so a person who fills several slots is found
    // only once. Null means the person has no segment.
    static FanChartPaneBox *segmentOf(FanChartPane *pane, const Person *person)
    {
        for (FanChartPaneBox *segment : segments(pane)) {
            if (segment->person() == person)
                return segment;
        }
        return nullptr;
    }
    // Ancestors within the generations, as the fan counts them (each parent family's partners).
    static int ancestors(const Person *person, int generations)
    {
        // Recursion ends at a missing parent or when the generations are used up, whichever comes
        // first.
        if (!person || generations == 0)
            return 0;
        int n = 0;
        for (const Family *family : person->familiesWithPersonAsChild()) {
            // Someone reached along two lines of descent counts once per line. With both parents
            // and all four grandparents known, two generations give 2 + 4 = 6.
            for (const Person *parent : family->allParentsInFamily())
                n += 1 + ancestors(parent, generations - 1);
        }
        return n;
    }
};

TEST_F(FanChartPaneTest, AncestorFansOf270And360DegreesAndTheOutlinedStyle)
{
    Person *person = personWithAncestors();
    FanChartPane *pane = open(person);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Fan Chart "_s + person->fullName());
    FanChartPaneBox *centre = pane->centerBox();
    ASSERT_NE(centre, nullptr);
    // 405 - 135 is the full sweep of 270 degrees. The open quarter runs from 405, which is 45, to
    // 135 and is therefore centred on 90.
    EXPECT_EQ(centre->startAngle(), 135);
    EXPECT_EQ(centre->endAngle(), 405);
    EXPECT_EQ(centre->outerRadius(), 100);
    EXPECT_TRUE(centre->stringProperty(u"text"_s).startsWith(person->fullNameWithKekule()));
    // One for the centre, the rest for four generations. Empty slots draw no segment, so the
    // number depends on which ancestors the sample document knows.
    EXPECT_EQ(int(segments(pane).size()), 1 + ancestors(person, 4));
    Family *parents = person->familiesWithPersonAsChild().front();
    FanChartPaneBox *father = segmentOf(pane, parents->man());
    ASSERT_NE(father, nullptr);
    EXPECT_EQ(father->startAngle(), 135);
    // The father takes the first half of the centre's range: 135 + 270 / 2 = 270.
    EXPECT_EQ(father->endAngle(), 270);
    // The centre ends at 100, so a gap of 5 separates it from the first ring.
    EXPECT_EQ(father->innerRadius(), 105);
    EXPECT_EQ(father->outerRadius(), 205) << "ring 1 is itemHeight thick";
    // The colour scale runs one ahead of the rings: the first ring around the centre uses level 2.
    EXPECT_EQ(father->colorProperty(u"fillColor"_s), ColorAdditions::colorForHierarchicalLevel(2));
    // The second ring is 100 + 20 = 120 thick.
    for (FanChartPaneBox *ring2 : segments(pane, 2))
        EXPECT_EQ(ring2->outerRadius() - ring2->innerRadius(), 120) << "plus heightIncrement per generation";
    pane->sizeToFit();
    settle();
    screenshot(u"fan-chart-270"_s);

    pane->setValueForKey(360, u"angle"_s);
    // The rebuild follows the option change with a delay, so the angle is polled while events run.
    QTRY_COMPARE(pane->centerBox()->endAngle() - pane->centerBox()->startAngle(), 360.0);
    // The rebuild may have replaced the segments, so the father is fetched again before his angles
    // are read.
    father = segmentOf(pane, parents->man());
    ASSERT_NE(father, nullptr);
    EXPECT_EQ(father->endAngle() - father->startAngle(), 180) << "the parents split the whole circle";
    EXPECT_TRUE(pane->centerBox()->checkPointInObject(pane->centerBox()->origin() + QPointF(0, 50)))
        << "the full centre circle holds the point below its centre";
    // The same offset of 50 misses the father at any angle, because his ring only starts at radius
    // 105.
    EXPECT_FALSE(father->checkPointInObject(father->origin() + QPointF(0, 50)));
    // Halfway through his angles at radius 150, which lies between his radii of 105 and 205, the
    // point must hit.
    EXPECT_TRUE(father->checkPointInObject(
        father->origin() +
        FanChartPaneBox::pointFromCenterWithAngle((father->startAngle() + father->endAngle()) / 2, 150)));
    pane->sizeToFit();
    settle();
    screenshot(u"fan-chart-360"_s);

    pane->setValueForKey(1, u"style"_s);
    // The white fill shows that the new style has arrived; only then are the borders of all
    // segments worth reading.
    QTRY_COMPARE(pane->centerBox()->colorProperty(u"fillColor"_s), QColor(Qt::white));
    for (FanChartPaneBox *segment : segments(pane))
        EXPECT_EQ(segment->numberProperty(u"borderWidth"_s), 3.0);
    settle();
    screenshot(u"fan-chart-style-1"_s);
}

TEST_F(FanChartPaneTest, DescendantFansAndRingsThatDoNotFit)
{
    Person *father = makePerson(u"Otto"_s, u"Fan"_s, false, u"1900"_s);
    Person *mother = makePerson(u"Olga"_s, u"Fan"_s, true, u"1902"_s);
    Person *elder = makePerson(u"Emil"_s, u"Fan"_s, false, u"1925"_s);
    Person *younger = makePerson(u"Erna"_s, u"Fan"_s, true, u"1930"_s);
    // The younger child is passed first on purpose, so that the order by birth checked below
    // cannot come from the order of insertion.
    makeFamily(father, mother, {younger, elder});
    Person *grandchild = makePerson(u"Gerd"_s, u"Fan"_s, false, u"1950"_s);
    makeFamily(elder, nullptr, {grandchild});
    // Type 1 draws descendants. It is set before the pane opens so that the first build already
    // uses it.
    setDefault(u"FanChartPane_type"_s, 1);
    FanChartPane *pane = open(father);
    ASSERT_NE(pane, nullptr);
    // Two children share 270 degrees, 135 each: one from 135 to 270, the other from 270 to 405.
    ASSERT_EQ(segments(pane, 1).size(), 2u);
    EXPECT_EQ(segmentOf(pane, elder)->startAngle(), 135) << "children by birth";
    EXPECT_EQ(segmentOf(pane, younger)->startAngle(), 270);
    ASSERT_NE(segmentOf(pane, grandchild), nullptr);
    pane->sizeToFit();
    settle();
    screenshot(u"fan-chart-descendants"_s);

    // A mother alone takes the first half of her child's range, the second stays empty.
    Person *child = makePerson(u"Mia"_s, u"Solo"_s, true);
    Person *single = makePerson(u"Marta"_s, u"Solo"_s, true);
    makeFamily(nullptr, single, {child});
    // The panes opened next must show ancestors again, so the type goes back to 0 first.
    pane->setValueForKey(0, u"type"_s);
    pane = open(child);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(segments(pane).size(), 2u);
    EXPECT_EQ(segmentOf(pane, single)->startAngle(), 135);
    EXPECT_EQ(segmentOf(pane, single)->endAngle(), 270);
    // With a second family of parents the slots run on across the families: the empty one is last.
    Person *fosterFather = makePerson(u"Paul"_s, u"Pflege"_s, false);
    Person *fosterMother = makePerson(u"Paula"_s, u"Pflege"_s, true);
    makeFamily(fosterFather, fosterMother, {child});
    pane = open(child);
    ASSERT_NE(pane, nullptr);
    // Child, Marta, Paul and Paula. The four parent slots are 270 / 4 = 67.5 degrees wide: Marta
    // from 135, Paul from 202.5, Paula from 270 to 337.5, and the empty one up to 405.
    ASSERT_EQ(segments(pane).size(), 4u);
    EXPECT_EQ(segmentOf(pane, single)->endAngle(), 135 + 67.5);
    EXPECT_EQ(segmentOf(pane, fosterFather)->startAngle(), 135 + 67.5);
    EXPECT_EQ(segmentOf(pane, fosterMother)->endAngle(), 135 + 3 * 67.5);

    // Sixty children under 100 degrees would be narrower than 2 degrees: no ring at all.
    Person *patriarch = makePerson(u"Abraham"_s, u"Many"_s, false);
    QList<Person *> children;
    for (int i = 0; i < 60; ++i)
        children << makePerson(u"Child %1"_s.arg(i), u"Many"_s, i % 2 == 1);
    makeFamily(patriarch, nullptr, children);
    setDefault(u"FanChartPane_type"_s, 1);
    // 100 / 60 is about 1.67 degrees per child, under the limit of 2. At 270 degrees each child
    // would get 4.5, so the narrow fan is what makes this case.
    setDefault(u"FanChartPane_angle"_s, 100);
    pane = open(patriarch);
    ASSERT_NE(pane, nullptr);
    // Only the centre is left.
    EXPECT_EQ(segments(pane).size(), 1u);
}

TEST_F(FanChartPaneTest, OptionsAreClampedToTheRangesOfTheirControls)
{
    // The stored value is a QVariant so that a row can hold a wrong type, and read returns double
    // so that one comparison serves every option.
    struct Case {
        const char *key;
        QVariant stored;
        std::function<double(FanChartPane &)> read;
        double expected;
    };
    // Numbers outside a range go to its nearest end, as 1000 and -40 do for the angle. Text that
    // is no number gives an item height of 100 instead of the minimum.
    const Case cases[] = {
        {"angle", 1000, [](FanChartPane &p) { return p.angle(); }, FanChartPane::maximumAngle},
        {"angle", -40, [](FanChartPane &p) { return p.angle(); }, FanChartPane::minimumAngle},
        {"itemHeight", -5, [](FanChartPane &p) { return p.itemHeight(); }, FanChartPane::minimumItemHeight},
        {"itemHeight", u"lots"_s, [](FanChartPane &p) { return p.itemHeight(); }, 100},
        {"heightIncrement", 1e9, [](FanChartPane &p) { return p.heightIncrement(); },
         FanChartPane::maximumHeightIncrement},
        {"generations", 500, [](FanChartPane &p) { return p.generations(); },
         FanChartPane::maximumGenerations},
    };
    FanChartPane *pane = open(personWithAncestors());
    ASSERT_NE(pane, nullptr);
    for (const Case &c : cases) {
        pane->setValueForKey(c.stored, QString::fromLatin1(c.key));
        // The getter is read straight after the set, without waiting for a rebuild: clamping does
        // not depend on one.
        EXPECT_EQ(c.read(*pane), c.expected) << c.key << " " << c.stored.toString().toStdString();
    }
    // The loop left the angle at -40, so the large value is stored again. Calling rebuild directly
    // makes the result readable at once, without polling.
    pane->setValueForKey(1000, u"angle"_s);
    pane->rebuild();
    EXPECT_EQ(pane->centerBox()->endAngle() - pane->centerBox()->startAngle(), 360.0)
        << "the chart is built clamped";
}
