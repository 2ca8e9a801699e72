// The descendant chart in the sample document's window: a child married twice in two boxes, a
// child without a family of its own alone, top-aligned subtrees, the lines behind the boxes, the
// generations option, a start person who is only a child, and a box's commands.

#include "ChartTestSupport.h"

#include "charts/views/ChartLine.h"
#include "charts/views/DescendantChartBox.h"
#include "charts/views/DescendantChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks a descendant chart by walking two views of the same pane: the tree of boxes under
// rootBox, which tells who stands below whom, and the drawplane's flat object list, which tells
// how many boxes and lines are drawn and in what order. Each test calls makeFamilies first,
// because the Person and Family pointers are null until then, and passes one of the records, or
// one made on the spot, to open. Changed settings take effect in a later rebuild, so the tests
// wait in the event loop and then ask the pane for its boxes and lines again.
class DescendantChartPaneTest : public ChartWindowTest {
protected:
    // Gustav and Hedwig Brenner with Dora (1948, no family) and Carl (1950), who married Sabine
    // (a son Kurt, 1975) and later Sophie (no children).
    void makeFamilies()
    {
        gustav = makePerson(u"Gustav"_s, u"Brenner"_s, false, u"1920"_s);
        hedwig = makePerson(u"Hedwig"_s, u"Brenner"_s, true, u"1922"_s);
        carl = makePerson(u"Carl"_s, u"Brenner"_s, false, u"4 MAR 1950"_s);
        dora = makePerson(u"Dora"_s, u"Brenner"_s, true, u"2 FEB 1948"_s);
        sabine = makePerson(u"Sabine"_s, u"Vogt"_s, true, u"1951"_s);
        sophie = makePerson(u"Sophie"_s, u"Lang"_s, true, u"1955"_s);
        kurt = makePerson(u"Kurt"_s, u"Brenner"_s, false, u"1975"_s);
        // Carl is passed before Dora although he is younger (1950 against 1948), so finding Dora's
        // box first shows that the chart sorts by birth date and does not keep the order of this
        // list.
        parents = makeFamily(gustav, hedwig, {carl, dora});
        first = makeFamily(carl, sabine, {kurt});
        second = makeFamily(carl, sophie, {});
    }
    DescendantChartPane *open(const QString &key, ManagedObject *object)
    {
        // The cast gives nullptr for a pane of another class as well as for none, which is why the
        // tests assert the result before they use it.
        return dynamic_cast<DescendantChartPane *>(openPane(u"DescendantChartPane"_s, key, object));
    }
    static std::vector<DescendantChartBox *> boxes(DescendantChartPane *pane)
    {
        std::vector<DescendantChartBox *> found;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
            if (auto *box = dynamic_cast<DescendantChartBox *>(object.get()))
                found.push_back(box);
        }
        return found;
    }

    Person *gustav = nullptr, *hedwig = nullptr, *carl = nullptr, *dora = nullptr, *sabine = nullptr,
           *sophie = nullptr, *kurt = nullptr;
    Family *parents = nullptr, *first = nullptr, *second = nullptr;
};

TEST_F(DescendantChartPaneTest, AChildMarriedTwiceStandsInTwoBoxesEachWithItsOwnChildren)
{
    makeFamilies();
    DescendantChartPane *pane = open(u"familyObject"_s, parents);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Descendant Chart Brenner"_s);
    DescendantChartBox *root = pane->rootBox();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->personObject(), gustav);
    EXPECT_EQ(root->relativePersonObject(), hedwig);
    // One box for Dora plus two for Carl makes three. This has to be an ASSERT, since the lines
    // below index the boxes up to 2.
    ASSERT_EQ(root->subObjects().size(), 3u) << "Dora once, Carl once per marriage";
    const auto &children = root->subObjects();
    EXPECT_EQ(children[0]->personObject(), dora) << "the elder child first";
    EXPECT_EQ(children[0]->familyObject(), nullptr);
    EXPECT_TRUE(children[0]->subObjects().empty());
    EXPECT_EQ(children[1]->personObject(), carl);
    EXPECT_EQ(children[1]->relativePersonObject(), sabine);
    ASSERT_EQ(children[1]->subObjects().size(), 1u);
    EXPECT_EQ(children[1]->subObjects()[0]->personObject(), kurt);
    EXPECT_EQ(children[2]->relativePersonObject(), sophie);
    EXPECT_TRUE(children[2]->subObjects().empty());
    // The root, Dora, Carl with Sabine, Carl with Sophie, and Kurt. The flat list has to agree
    // with the tree, so a box left in the drawplane without a place in the tree would show here.
    EXPECT_EQ(boxes(pane).size(), 5u);
    const QString carlsSecond = children[2]->richTextProperty(u"attributedString"_s);
    EXPECT_TRUE(carlsSecond.contains(u"Carl"_s) && carlsSecond.contains(u"Sophie"_s));

    // Top-aligned: a parent level with its first child, each subtree below the one before.
    EXPECT_EQ(root->origin().y(), children[0]->origin().y());
    EXPECT_EQ(children[1]->origin().y(), children[1]->subObjects()[0]->origin().y());
    EXPECT_LT(children[0]->origin().y() + children[0]->size().height(), children[1]->origin().y());
    EXPECT_LT(children[1]->origin().y() + children[1]->size().height(), children[2]->origin().y());
    // Columns are exactly 150 apart, measured from the right edge of the parent's box and not from
    // its left.
    EXPECT_EQ(children[0]->origin().x(), root->origin().x() + root->size().width() + 150);

    // Four stepped lines with arrows, all drawn behind every box.
    const auto &objects = pane->drawplane()->objects();
    // firstBox starts at the number of objects, which stands for "no box so far": every index is
    // below it. The first object that is not a line sets it, and any line found after that fails
    // the order check.
    size_t lines = 0, firstBox = objects.size();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (const auto *line = dynamic_cast<const ChartLine *>(objects[i].get())) {
            ++lines;
            EXPECT_LT(i, firstBox) << "a line in front of a box";
            EXPECT_EQ(line->numberProperty(u"lineType"_s), 2);
            EXPECT_EQ(line->numberProperty(u"arrowEnd"_s), 1);
        } else if (firstBox == objects.size()) {
            firstBox = i;
        }
    }
    // Every box but the root has one line to its parent, so five boxes need 5 - 1 = 4 lines.
    EXPECT_EQ(lines, 4u);
    pane->sizeToFit();
    settle();
    screenshot(u"descendant-chart-married-twice"_s);

    // The value comes first and the key second. The new setting reaches the lines only with the
    // rebuild, so the wait must come before the drawplane is read again.
    pane->setValueForKey(false, u"showArrows"_s);
    QTRY_COMPARE(pane->rebuildPending(), false);
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        if (const auto *line = dynamic_cast<const ChartLine *>(object.get())) {
            EXPECT_EQ(line->numberProperty(u"arrowEnd"_s), 0);
        }
    }
    pane->setValueForKey(0, u"generationsCount"_s);
    // Here the wait is for the result itself: the count falls from five boxes to the root alone,
    // as zero generations leave no descendants.
    QTRY_COMPARE(boxes(pane).size(), 1u);
    EXPECT_TRUE(pane->rootBox()->subObjects().empty());
}

TEST_F(DescendantChartPaneTest, APersonWhoIsOnlyAChildStartsAtTheParentsFamily)
{
    makeFamilies();
    DescendantChartPane *pane = open(u"personObject"_s, kurt);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->rootBox(), nullptr);
    // Kurt is a partner in no family, so the chart goes up to the one he is a child of, and its
    // root is his father's box with Sabine, not a box of his own.
    EXPECT_EQ(pane->rootBox()->familyObject(), first);
    EXPECT_EQ(pane->rootBox()->personObject(), carl);
    EXPECT_EQ(pathTitles().last(), u"Descendant Chart"_s) << "no name for a start person";

    Person *alone = makePerson(u"Ida"_s, u"Single"_s, true);
    pane = open(u"personObject"_s, alone);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->drawplane()->objects().empty()) << "no family, no chart";
}

TEST_F(DescendantChartPaneTest, TheBoxCommandsOpenTheEditorsAndOtherCharts)
{
    makeFamilies();
    DescendantChartPane *pane = open(u"familyObject"_s, parents);
    ASSERT_NE(pane, nullptr);
    // This local dora is a box and hides the fixture's person of the same name. The pointer does
    // not own the box, which belongs to the root's list.
    DescendantChartBox *dora = pane->rootBox()->subObjects()[0].get();
    QPushButton *family = commandButton(pane, *dora, u"EditFamilyPane"_s);
    // A null answer is the expected result here: the command list opens for Dora's box but has no
    // button of that name, since her box has no family object.
    EXPECT_EQ(family, nullptr) << "a child alone has no family to edit";
    QPushButton *fan = commandButton(pane, *pane->rootBox(), u"FanChartPane"_s);
    ASSERT_NE(fan, nullptr);
    EXPECT_TRUE(fan->isEnabled());
    QPushButton *edit = commandButton(pane, *pane->rootBox(), u"EditFamilyPane"_s);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    EXPECT_EQ(currentPane()->className(), u"EditFamilyPane"_s);
}
