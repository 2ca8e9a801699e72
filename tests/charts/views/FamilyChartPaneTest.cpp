// The family chart in the sample document's window: every relative once, generation rows, marriage
// arcs and hubs, full bubbles sourcing branches out behind dashed links, the follow types and the
// level, a family start, the box commands, the chart saved and read back pixel for pixel, and a
// child box dragged in the chart editor taking its hub and marriage arc along.

#include "ChartTestSupport.h"

#include "app/shell/MyDocument.h"
#include "charts/views/ChartEditorView.h"
#include "charts/views/ChartEditorWindowController.h"
#include "charts/views/ChartLine.h"
#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartBubble.h"
#include "charts/views/FamilyChartBubbleConnection.h"
#include "charts/views/FamilyChartConnectionHub.h"
#include "charts/views/FamilyChartMarriageConnectionLine.h"
#include "charts/views/FamilyChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentTestFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QPushButton>
#include <QTest>

#include <limits>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Builds a chart of sixteen known persons in five families and compares what is drawn with the
// rules for bubbles, rows, marriage arcs and hubs, then does the same for a chart read back from
// the store and one dragged in the editor. The fixture's tests call makeFamilies, open a pane on a
// person or family, and use rebuildWith when a setting matters, before they look up boxes by
// person. A hub stands between parents and children and an arc joins two partners; both follow
// their boxes, which is what the later tests move. The last two tests need no window and place
// hubs among plain boxes with round coordinates.
QRectF frameOf(const GraphicsBaseObject &object)
{
    // The size is read by its property name, so the same helper serves boxes and bubbles through
    // their common base class.
    return QRectF(object.origin(), object.sizeProperty(u"size"_s));
}

} // namespace

class FamilyChartPaneTest : public ChartWindowTest {
protected:
    // Otto and Frieda Berg with Hans (1925), Greta and Paul; Hans and Ilse with Karl (1950) and
    // Lena; Karl and Maria with Nora; Lena and Max with Mia and Ben; Greta and Rolf with Uwe and
    // Vera. Greta's and Lena's families are branches that a full bubble sources out.
    void makeFamilies()
    {
        otto = makePerson(u"Otto"_s, u"Berg"_s, false, u"1900"_s);
        frieda = makePerson(u"Frieda"_s, u"Berg"_s, true, u"1902"_s);
        hans = makePerson(u"Hans"_s, u"Berg"_s, false, u"1925"_s);
        greta = makePerson(u"Greta"_s, u"Berg"_s, true, u"1927"_s);
        paul = makePerson(u"Paul"_s, u"Berg"_s, false, u"1929"_s);
        ilse = makePerson(u"Ilse"_s, u"Berg"_s, true, u"1926"_s);
        karl = makePerson(u"Karl"_s, u"Berg"_s, false, u"1950"_s);
        lena = makePerson(u"Lena"_s, u"Berg"_s, true, u"1952"_s);
        maria = makePerson(u"Maria"_s, u"Berg"_s, true, u"1951"_s);
        nora = makePerson(u"Nora"_s, u"Berg"_s, true, u"1975"_s);
        rolf = makePerson(u"Rolf"_s, u"Stein"_s, false, u"1924"_s);
        uwe = makePerson(u"Uwe"_s, u"Stein"_s, false, u"1950"_s);
        vera = makePerson(u"Vera"_s, u"Stein"_s, true, u"1953"_s);
        // The generations hang together because a child of one family is a partner in the next:
        // Hans here, then Karl and Lena below him, and Greta in the branch.
        grandparents = makeFamily(otto, frieda, {hans, greta, paul});
        parents = makeFamily(hans, ilse, {karl, lena});
        young = makeFamily(karl, maria, {nora});
        branch = makeFamily(rolf, greta, {uwe, vera});
        max = makePerson(u"Max"_s, u"Korn"_s, false, u"1949"_s);
        mia = makePerson(u"Mia"_s, u"Korn"_s, true, u"1976"_s);
        ben = makePerson(u"Ben"_s, u"Korn"_s, false, u"1978"_s);
        // This family brings the count to five, hence the five arcs and five hubs expected later.
        // No test starts from it, so its pointer is not kept.
        makeFamily(max, lena, {mia, ben});
    }
    FamilyChartPane *open(const QString &key, ManagedObject *object)
    {
        return dynamic_cast<FamilyChartPane *>(openPane(u"FamilyChartPane"_s, key, object));
    }
    static std::set<const Person *> shownPersons(FamilyChartPane *pane)
    {
        std::set<const Person *> persons;
        for (FamilyChartBox *box : objectsOf<FamilyChartBox>(*pane->drawplane())) {
            // insert answers false for a person already in the set, so a second box fails here
            // although the set returned would look the same as without it.
            EXPECT_TRUE(persons.insert(box->person()).second) << "a person drawn twice";
        }
        return persons;
    }
    void rebuildWith(FamilyChartPane *pane, const QString &key, const QVariant &value)
    {
        // QTRY_COMPARE runs the event loop until the rebuild is done and returns from this
        // function if it never is. Boxes, bubbles and hubs have to be looked up after this call,
        // because pointers taken before it belong to the chart as it was.
        pane->setValueForKey(value, key);
        QTRY_COMPARE(pane->rebuildPending(), false);
        settle();
    }
    // The chart fitted into the window, as a screenshot.
    void showFitted(FamilyChartPane *pane, const QString &name)
    {
        pane->sizeToFit();
        settle();
        screenshot(name);
    }
    // No two boxes or bubbles overlap; every box lies inside its bubble.
    static void expectTidy(FamilyChartPane *pane)
    {
        const auto bubbles = pane->bubbles();
        for (size_t i = 0; i < bubbles.size(); ++i) {
            // Starting at i + 1 compares each pair once and keeps a frame from being compared with
            // itself, which would count as an overlap. Frames that merely share an edge do not
            // intersect.
            for (size_t j = i + 1; j < bubbles.size(); ++j)
                EXPECT_FALSE(frameOf(*bubbles[i]).intersects(frameOf(*bubbles[j]))) << "bubbles overlap";
            const auto &boxes = bubbles[i]->boxes();
            // Boxes are compared only within their own bubble. Boxes of different bubbles need no
            // check of their own: each lies inside its bubble, and the bubbles are apart.
            for (size_t a = 0; a < boxes.size(); ++a) {
                EXPECT_TRUE(frameOf(*bubbles[i]).contains(frameOf(*boxes[a]))) << "a box outside its bubble";
                for (size_t b = a + 1; b < boxes.size(); ++b)
                    EXPECT_FALSE(frameOf(*boxes[a]).intersects(frameOf(*boxes[b]))) << "boxes overlap";
            }
        }
    }

    Person *otto = nullptr, *frieda = nullptr, *hans = nullptr, *greta = nullptr, *paul = nullptr,
           *ilse = nullptr, *karl = nullptr, *lena = nullptr, *maria = nullptr, *nora = nullptr,
           *rolf = nullptr, *uwe = nullptr, *vera = nullptr, *max = nullptr, *mia = nullptr, *ben = nullptr;
    Family *grandparents = nullptr, *parents = nullptr, *young = nullptr, *branch = nullptr;
};

TEST_F(FamilyChartPaneTest, TheDefaultChartShowsEveryRelativeOnceInRowsWithArcsAndHubs)
{
    makeFamilies();
    setDefault(u"FamilyChartPane_bubbleMaxSize"_s, QVariant());
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pathTitles().last().startsWith(u"Family Chart "_s)) << pathTitles().last().toStdString();
    EXPECT_TRUE(pathTitles().last().contains(u"Hans"_s));
    // Twenty is more than the sixteen persons, so no branch has to leave the first bubble and the
    // whole layout can be checked in one piece.
    rebuildWith(pane, u"bubbleMaxSize"_s, 20);
    // Comparing whole sets catches a missing relative as well as one who should not be there; a
    // count of sixteen alone would miss an exchange.
    EXPECT_EQ(shownPersons(pane), (std::set<const Person *>{otto, frieda, hans, greta, paul, ilse, karl, lena,
                                                            maria, nora, rolf, uwe, vera, max, mia, ben}));
    ASSERT_EQ(pane->bubbles().size(), 1u) << "room for everyone in one bubble";
    EXPECT_TRUE(pane->bubbles().front()->isFirstBubble());
    FamilyChartBox *start = pane->startBox();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->person(), hans);
    EXPECT_EQ(start->level(), 0);
    EXPECT_EQ(start->numberProperty(u"borderWidth"_s), 4.0) << "the start person is marked";

    // Generation rows: parents above, partners level, children below.
    std::map<const Person *, FamilyChartBox *> box;
    // One entry per person is enough, as shownPersons has already checked that nobody has a second
    // box that would overwrite the first.
    for (FamilyChartBox *b : objectsOf<FamilyChartBox>(*pane->drawplane()))
        box[b->person()] = b;
    EXPECT_EQ(box[otto]->row(), -1);
    EXPECT_EQ(box[ilse]->row(), 0);
    EXPECT_EQ(box[karl]->row(), 1);
    EXPECT_EQ(box[nora]->row(), 2);
    EXPECT_LT(frameOf(*box[otto]).bottom(), start->originY());
    // Partners are level by their centres and not by their top edges, so the rule also holds for
    // boxes of different heights.
    EXPECT_DOUBLE_EQ(box[ilse]->originY() + box[ilse]->size().height() / 2,
                     start->originY() + start->size().height() / 2);
    EXPECT_GT(box[karl]->originY(), frameOf(*start).bottom());
    // Row and level agree going down but are different measures. The row has a sign, so Otto is in
    // row -1, while the level counts steps from the start person and is 1 for Otto as it is for
    // Karl.
    EXPECT_EQ(box[karl]->level(), 1);
    EXPECT_EQ(box[nora]->level(), 2);
    expectTidy(pane);

    // Five couples, five arcs from top centre to top centre.
    const auto arcs = objectsOf<FamilyChartMarriageConnectionLine>(*pane->drawplane());
    EXPECT_EQ(arcs.size(), 5u);
    for (FamilyChartMarriageConnectionLine *arc : arcs) {
        const GraphicsObjectPtr &from = arc->originObject();
        const auto *o = dynamic_cast<const GraphicsBox *>(from.get());
        ASSERT_NE(o, nullptr);
        // The arc starts in the middle of the box's top edge: a box at (100, 40) that is 200 wide
        // would give (200, 40).
        EXPECT_EQ(arc->origin(), QPointF(o->origin().x() + o->size().width() / 2, o->origin().y()));
        EXPECT_EQ(arc->numberProperty(u"lineStyle"_s), 1);
        EXPECT_EQ(arc->numberProperty(u"lineWidth"_s), 3.0);
    }
    // One hub per family, between its parents and its children.
    const auto hubs = objectsOf<FamilyChartConnectionHub>(*pane->drawplane());
    ASSERT_EQ(hubs.size(), 5u);
    for (FamilyChartConnectionHub *hub : hubs) {
        // The super boxes are the parents and the sub boxes the children. Each family of the
        // sample has both partners, so two is right for every hub here.
        ASSERT_EQ(hub->superConnectionBoxes().size(), 2u);
        for (const GraphicsObjectPtr &parent : hub->superConnectionBoxes())
            EXPECT_GE(hub->origin().y(), frameOf(*parent).bottom() + 10);
        for (const GraphicsObjectPtr &child : hub->subConnectionBoxes())
            EXPECT_LE(hub->origin().y(), child->origin().y() - 10);
    }
    showFitted(pane, u"family-chart-one-bubble"_s);

    // The default: eight persons a bubble, so Greta's branch goes into a bubble of its own.
    rebuildWith(pane, u"bubbleMaxSize"_s, 8);
    EXPECT_EQ(shownPersons(pane).size(), 16u);
    // ASSERT guards the calls of front below, which need a connection to exist. Two bubbles need
    // just one link, and it ends at Greta, whose own box stands in the bubble of her branch.
    ASSERT_EQ(pane->bubbles().size(), 2u);
    ASSERT_EQ(pane->bubbleConnections().size(), 1u);
    EXPECT_EQ(pane->bubbleConnections().front()->destinationBox()->person(), greta);
    EXPECT_TRUE(pane->bubbleConnections().front()->isChildConnection());
    expectTidy(pane);
    showFitted(pane, u"family-chart-default"_s);
}

TEST_F(FamilyChartPaneTest, SmallBubblesSourceBranchesOutBehindDashedLinks)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"bubbleMaxSize"_s, 3);
    EXPECT_EQ(shownPersons(pane).size(), 16u) << "nobody is lost to a full bubble";
    // Sixteen persons in three bubbles cannot keep to three each, which would make nine. The size
    // therefore decides when branches are moved out and is no strict upper limit on what a bubble
    // holds.
    ASSERT_EQ(pane->bubbles().size(), 3u) << "Lena's and Greta's families in bubbles of their own";
    EXPECT_FALSE(pane->bubbles()[1]->isFirstBubble());
    ASSERT_EQ(pane->bubbleConnections().size(), pane->bubbles().size() - 1)
        << "every bubble reached from the first";
    // With one link fewer than bubbles, the links can form a tree without a loop. Each link must
    // also agree with its boxes: both ends lie in the bubbles it names, and its target is one step
    // further from the start person than its source.
    for (const auto &connection : pane->bubbleConnections()) {
        EXPECT_NE(connection->sourceBubble(), connection->destinationBubble());
        EXPECT_EQ(connection->sourceBox()->hostBubble(), connection->sourceBubble());
        EXPECT_EQ(connection->destinationBox()->hostBubble(), connection->destinationBubble());
        EXPECT_EQ(connection->destinationBox()->level(), connection->sourceBox()->level() + 1);
    }
    // The links are dashed chart lines behind everything (a child's wide-dashed and thinner).
    size_t links = 0;
    const auto &objects = pane->drawplane()->objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (auto *line = dynamic_cast<ChartLine *>(objects[i].get())) {
            ++links;
            // With two links, only positions 0 and 1 may hold a ChartLine. Together with the count
            // after the loop this means that the links fill the front of the drawing order with
            // nothing in between.
            EXPECT_LT(i, pane->bubbleConnections().size()) << "a link in front of something";
            const int style = int(line->numberProperty(u"lineStyle"_s));
            EXPECT_TRUE(style == 1 || (style == 2 && line->numberProperty(u"lineWidth"_s) == 2.0));
        }
    }
    EXPECT_EQ(links, pane->bubbleConnections().size());
    expectTidy(pane);
    showFitted(pane, u"family-chart-bubble-size-3"_s);
}

TEST_F(FamilyChartPaneTest, EachFollowTypeAndTheLevelChooseWhoIsShown)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"bubbleMaxSize"_s, 20);
    // A case without a file name in screen is checked like the others but leaves no screenshot.
    struct Case {
        int follow;
        std::set<const Person *> shown;
        const char *screen;
    } cases[] = {
        {0,
         {otto, frieda, hans, greta, paul, ilse, karl, lena, maria, nora, rolf, uwe, vera, max, mia, ben},
         "family-chart-follow-0"},
        {1, {otto, frieda, hans, ilse}, "family-chart-follow-1-parents-partners"},
        {2, {hans, ilse, karl, lena, maria, nora, max, mia, ben}, "family-chart-follow-2-partners-children"},
        {3, {hans, ilse}, "family-chart-follow-3-partners"},
        {7, {hans, ilse}, nullptr},
    };
    // The settings stay on the pane from one case to the next, so each case replaces the follow
    // type of the one before while the bubble size of 20 remains. Type 1 leaves out Greta and
    // Paul, who could be reached only as children of Otto and Frieda; type 2 goes down through
    // Karl and Lena to their partners and children. Type 7 gives the same persons as type 3.
    for (const Case &c : cases) {
        rebuildWith(pane, u"followPersonsType"_s, c.follow);
        EXPECT_EQ(shownPersons(pane), c.shown) << "follow type " << c.follow;
        expectTidy(pane);
        if (c.screen) {
            showFitted(pane, QString::fromLatin1(c.screen));
        }
    }
    // The follow type has to go back to 0 first. With the 7 of the last case still set, the chart
    // would show only Hans and Ilse, whatever the level.
    rebuildWith(pane, u"followPersonsType"_s, 0);
    rebuildWith(pane, u"level"_s, 1);
    // Greta and Paul are two steps away by way of Otto or Frieda, and Maria by way of Karl, so a
    // level of 1 drops them.
    EXPECT_EQ(shownPersons(pane), (std::set<const Person *>{otto, frieda, hans, ilse, karl, lena}))
        << "level 1: partners, children and parents, not expanded";
    for (FamilyChartBox *box : objectsOf<FamilyChartBox>(*pane->drawplane()))
        EXPECT_EQ(box->level(), box->person() == hans ? 0 : 1);
}

TEST_F(FamilyChartPaneTest, AFamilyStartsFromItsRepresentativePersonOrNothing)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"familyObject"_s, young);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->startBox(), nullptr);
    // Of the couple Karl and Maria, the man becomes the start person.
    EXPECT_EQ(pane->startBox()->person(), karl);
    EXPECT_EQ(pathTitles().last(), u"Family Chart Berg"_s);

    Person *child = makePerson(u"Ole"_s, u"Waise"_s, false, u"1990"_s);
    // Without partners to choose from, the family's child takes the place of the start person.
    Family *childOnly = makeFamily(nullptr, nullptr, {child});
    pane = open(u"familyObject"_s, childOnly);
    ASSERT_NE(pane->startBox(), nullptr);
    EXPECT_EQ(pane->startBox()->person(), child);

    // A family with nobody in it still opens a pane, but the pane has no start box and draws
    // nothing.
    Family *empty = makeFamily(nullptr, nullptr, {});
    pane = open(u"familyObject"_s, empty);
    EXPECT_TRUE(pane->drawplane()->objects().empty()) << "no start person, no chart";
    EXPECT_EQ(pane->startBox(), nullptr);
}

TEST_F(FamilyChartPaneTest, TheBoxCommandsOpenTheEditorAndTheOtherCharts)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    FamilyChartBox *karlsBox = nullptr;
    // The pointer keeps its value for boxes that do not match, so after the loop it holds Karl's
    // box wherever that comes in the drawing order. The same pattern finds boxes, hubs and arcs in
    // the tests below.
    for (FamilyChartBox *box : objectsOf<FamilyChartBox>(*pane->drawplane()))
        karlsBox = box->person() == karl ? box : karlsBox;
    ASSERT_NE(karlsBox, nullptr);
    for (const QString &chart : {u"AncestorChartPane"_s, u"FamilyChartPane"_s, u"DescendantChartPane"_s,
                                 u"GenogramChartPane"_s, u"FanChartPane"_s}) {
        QPushButton *button = commandButton(pane, *karlsBox, chart);
        ASSERT_NE(button, nullptr) << chart.toStdString();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->text().startsWith(u'_')) << "a key shown instead of a text";
        // The list is put away before the next round, in which commandButton clicks the box again
        // and expects a newly opened one.
        karlsBox->widget()->close();
    }
    QPushButton *edit = commandButton(pane, *karlsBox, u"EditPersonPane"_s);
    ASSERT_NE(edit, nullptr);
    screenshotWithSheet(edit->window(), u"family-chart-box-commands"_s);
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    EXPECT_EQ(currentPane()->className(), u"EditPersonPane"_s);
    EXPECT_TRUE(pathTitles().last().contains(u"Karl"_s));

    // The click above has made the editor the current pane, so the chart is opened anew, and
    // Karl's box must be looked up again because the earlier pointer belongs to the earlier pane.
    pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    for (FamilyChartBox *box : objectsOf<FamilyChartBox>(*pane->drawplane()))
        karlsBox = box->person() == karl ? box : karlsBox;
    QTest::mouseClick(commandButton(pane, *karlsBox, u"FamilyChartPane"_s), Qt::LeftButton);
    settle();
    auto *karlsChart = dynamic_cast<FamilyChartPane *>(currentPane());
    ASSERT_NE(karlsChart, nullptr);
    // The chart opened from the box starts at the person of that box, Karl, and not at Hans, from
    // whom the first chart started.
    EXPECT_EQ(karlsChart->startBox()->person(), karl);
}

namespace {

// Where a hub's rule puts it: between the parents' bottom centres and the children's top centres,
// 10 below every parent and, where that allows, 10 above every child.
QPointF hubPointOf(const FamilyChartConnectionHub &hub)
{
    // These sums become means because each addend is divided by the number of boxes inside the
    // loop. An empty list thus adds nothing and never leads to a division by zero.
    QPointF parents, children;
    // Both bounds start at the far end of the range, so a side without boxes sets no limit.
    double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();
    for (const GraphicsObjectPtr &box : hub.superConnectionBoxes()) {
        const QRectF f = frameOf(*box);
        parents += QPointF(f.center().x(), f.bottom()) / double(hub.superConnectionBoxes().size());
        lowest = std::max(lowest, f.bottom() + 10);
    }
    for (const GraphicsObjectPtr &box : hub.subConnectionBoxes()) {
        const QRectF f = frameOf(*box);
        children += QPointF(f.center().x(), f.top()) / double(hub.subConnectionBoxes().size());
        highest = std::min(highest, f.top() - 10);
    }
    QPointF point = hub.subConnectionBoxes().empty()     ? parents
                    : hub.superConnectionBoxes().empty() ? children
                                                         : (parents + children) / 2;
    // The order of min and max matters: the parents' bound is applied last and wins when a child
    // is so high that both cannot be kept. std::clamp would not do, as it requires the lower bound
    // not to exceed the upper one.
    point.setY(std::max(std::min(point.y(), highest), lowest));
    return point;
}

} // namespace

TEST_F(FamilyChartPaneTest, EveryHubStandsOnItsRulesPointAfterTheBuildAndLayerMovesAndIdleDrags)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"bubbleMaxSize"_s, 8);
    Drawplane *layer = pane->drawplane();
    const auto hubs = objectsOf<FamilyChartConnectionHub>(*layer);
    ASSERT_FALSE(hubs.empty());
    // The hubs are captured by reference and the same objects are checked after every step. That
    // works because nothing below rebuilds the chart.
    const auto expectOnRule = [&hubs](const char *when) {
        for (FamilyChartConnectionHub *hub : hubs) {
            const QPointF rule = hubPointOf(*hub);
            // The tolerance allows for rounding, since the means may be added up in another order
            // than in hubPointOf.
            EXPECT_NEAR(hub->origin().x(), rule.x(), 1e-9) << when;
            EXPECT_NEAR(hub->origin().y(), rule.y(), 1e-9) << when;
        }
    };
    expectOnRule("after the build");

    // The whole layer moved (its bubbles carrying their boxes along): each hub goes as far as its
    // boxes, not on top of them.
    std::vector<QPointF> hubsBefore, boxesBefore;
    for (FamilyChartConnectionHub *hub : hubs) {
        hubsBefore.push_back(hub->origin());
        // The first parent's box stands for all boxes of the hub. front needs at least one parent,
        // which every family of the sample has.
        boxesBefore.push_back(hub->superConnectionBoxes().front()->origin());
    }
    layer->moveObjectsByX(15, 25);
    for (size_t i = 0; i < hubs.size(); ++i) {
        // A hub is an object of the layer and also follows its boxes, and a box is also carried by
        // its bubble, so a shift could be applied twice. Measuring the hub against its box reveals
        // that; the check for a shift other than zero keeps the comparison from passing when
        // nothing moved at all.
        const QPointF boxMoved = hubs[i]->superConnectionBoxes().front()->origin() - boxesBefore[i];
        EXPECT_NE(boxMoved, QPointF());
        EXPECT_EQ(hubs[i]->origin() - hubsBefore[i], boxMoved) << "moved with its boxes";
    }
    expectOnRule("after the layer moved");

    // Each parent box grabbed and let go where it was: nothing moves.
    for (FamilyChartConnectionHub *hub : hubs) {
        // The drag begins and ends at the same point, so its offset is (0, 0). A hub that had
        // drifted from its rule's point would jump when its box is grabbed or released, and this
        // comparison would show it.
        const QPointF held = hub->origin();
        const std::vector<GraphicsObjectPtr> grabbed = {hub->superConnectionBoxes().front()};
        layer->beginMoveObjects(grabbed, QPointF(40, 40));
        layer->moveObjects(grabbed, QPointF(40, 40), QPointF(40, 40));
        layer->endMoveObjects(grabbed, QPointF(40, 40));
        EXPECT_EQ(hub->origin(), held) << "a drag of no length";
    }
    expectOnRule("after drags of no length");
    showFitted(pane, u"family-chart-hubs"_s);
}

TEST_F(FamilyChartPaneTest, ASavedChartReadsBackPixelForPixelAndItsHubsFollowTheirBoxesAgain)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"bubbleMaxSize"_s, 3);
    // The picture is taken before saving, so that it shows the pane as built and owes nothing to
    // the stored chart.
    const QImage onScreen = pane->drawplane()->pngImage();
    SavedChart *chart = pane->saveChanges(u"Bergs"_s);
    ASSERT_NE(chart, nullptr);
    // The document must be written before its file is opened again. The second context then loads
    // the chart from the store and cannot hand back objects the first one still has in memory.
    ASSERT_TRUE(document()->saveDocument(nullptr));
    std::unique_ptr<ObjectContext> reopened = DocumentTestFixture::openStoreAtPath(document()->fileURL());
    ASSERT_NE(reopened, nullptr);
    const QList<SavedChart *> stored = savedCharts(*reopened);
    ASSERT_EQ(stored.size(), 1);
    // The test owns the layer read back, and the hub pointers taken from it below are good only as
    // long as it lives.
    std::unique_ptr<Drawplane> layer = stored.front()->drawplane();
    ASSERT_NE(layer, nullptr);
    const QImage readBack = layer->pngImage();
    EXPECT_EQ(readBack.size(), onScreen.size());
    // Images of different pixel formats compare as unequal even when they look the same, so both
    // are brought to one format first.
    EXPECT_TRUE(readBack.convertToFormat(QImage::Format_ARGB32) ==
                onScreen.convertToFormat(QImage::Format_ARGB32))
        << "the saved chart draws as the pane did";
    EXPECT_EQ(objectsOf<FamilyChartBubble>(*layer).size(), pane->bubbles().size());
    EXPECT_EQ(layer->objects().size(), pane->drawplane()->objects().size());

    // The hubs watch their boxes again: moving a child moves its hub.
    const auto hubs = objectsOf<FamilyChartConnectionHub>(*layer);
    ASSERT_FALSE(hubs.empty());
    FamilyChartConnectionHub *hub = hubs.front();
    ASSERT_FALSE(hub->subConnectionBoxes().empty());
    const QPointF before = hub->origin();
    const GraphicsObjectPtr child = hub->subConnectionBoxes().front();
    // The origin is set directly, without a drag through the layer, so the hub can move only
    // because it watches this box.
    child->setPropertyValue(u"origin"_s, child->origin() + QPointF(0, 200));
    EXPECT_NE(hub->origin(), before);
}

TEST_F(FamilyChartPaneTest, AChildBoxDraggedInTheEditorMovesItsHubAndItsMarriageArcFollows)
{
    makeFamilies();
    FamilyChartPane *pane = open(u"personObject"_s, hans);
    ASSERT_NE(pane, nullptr);
    rebuildWith(pane, u"bubbleMaxSize"_s, 20);
    // The count is taken before the click, so that exactly one more window afterwards means that
    // the last controller in the list is the new editor.
    const size_t windows = document()->windowControllers().size();
    QTest::mouseClick(pane->editGraphicsButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(document()->windowControllers().size(), windows + 1);
    auto *editor = dynamic_cast<ChartEditorWindowController *>(document()->windowControllers().back().get());
    ASSERT_NE(editor, nullptr);
    Drawplane *layer = editor->drawplane();
    FamilyChartBox *karlsBox = nullptr;
    for (FamilyChartBox *box : objectsOf<FamilyChartBox>(*layer))
        karlsBox = box->person() == karl ? box : karlsBox;
    ASSERT_NE(karlsBox, nullptr);
    FamilyChartConnectionHub *hub = nullptr;
    for (FamilyChartConnectionHub *h : objectsOf<FamilyChartConnectionHub>(*layer)) {
        // Karl's box belongs to two hubs, as a child of Hans and Ilse and as a parent of Nora.
        // Looking only among the children finds the upper one.
        for (const GraphicsObjectPtr &child : h->subConnectionBoxes())
            hub = child.get() == karlsBox ? h : hub;
    }
    ASSERT_NE(hub, nullptr);
    FamilyChartMarriageConnectionLine *arc = nullptr;
    // An arc starts at the man's box here, so the one starting at Karl is his marriage with Maria.
    for (FamilyChartMarriageConnectionLine *line : objectsOf<FamilyChartMarriageConnectionLine>(*layer))
        arc = line->originObject().get() == karlsBox ? line : arc;
    ASSERT_NE(arc, nullptr);
    const QPointF hubBefore = hub->origin();

    editor->window()->resize(1200, 800);
    ChartEditorView *view = editor->view();
    // At a scale of 100 a step of one pixel in the view is one unit in the layer, which lets the
    // expected position below reuse the mouse's offset of (-80, 60).
    view->setScalingFactor(100);
    settle();
    const QPointF grip = karlsBox->origin() + QPointF(60, 15);
    // The view has to show the grip and settle before the point is converted, because scrolling
    // changes which view point belongs to a layer point.
    view->focusPoint(grip);
    settle();
    const QPoint from = view->viewPointFromLayerPoint(grip).toPoint();
    const QPoint to = from + QPoint(-80, 60);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    // The stop halfway tests that offsets are measured from the press. Were they added up instead,
    // the box would end (-120, 90) from its start and not (-80, 60).
    QTest::mouseMove(view, from + QPoint(-40, 30));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    settle();
    // The grip was taken from the box's place before the drag, so subtracting (60, 15) again gives
    // the old origin moved by (-80, 60).
    const QPointF moved = grip + QPointF(-80, 60) - QPointF(60, 15);
    ASSERT_EQ(karlsBox->origin(), moved) << "the box was dragged";
    EXPECT_NE(hub->origin(), hubBefore) << "the hub follows";
    // Karl is now one of the children that limit the hub, which must stay at least 10 above him;
    // the 0.001 allows for rounding.
    EXPECT_LE(hub->origin().y(), karlsBox->originY() - 10 + 0.001);
    EXPECT_EQ(arc->origin(), QPointF(moved.x() + karlsBox->size().width() / 2, moved.y()))
        << "the arc follows";
    EXPECT_TRUE(WidgetTest::saveScreenshot(editor->window(), u"family-chart-editor-drag"_s));

    // Karl and his bubble selected together (Karl first) and dragged: Karl moves once, with the rest.
    FamilyChartBubble *bubble = objectsOf<FamilyChartBubble>(*layer).front();
    // Any box of the bubble other than Karl's will do. It is not in the selection itself, so it
    // can move only if the bubble takes it along.
    FamilyChartBox *carried = nullptr;
    for (const auto &box : bubble->boxes())
        carried = box.get() != karlsBox ? box.get() : carried;
    ASSERT_NE(carried, nullptr);
    const QPointF karlBefore = karlsBox->origin();
    const QPointF carriedBefore = carried->origin();
    // Karl is both in the group and inside the bubble that is in the group. If both moved him, he
    // would end at (60, 20) and not at (30, 10).
    const std::vector<GraphicsObjectPtr> group = {karlsBox->shared_from_this(), bubble->shared_from_this()};
    view->setSelectedObjects(group);
    layer->beginMoveObjects(group, QPointF(0, 0));
    // Both calls name the same starting point and the current one, so each gives the whole offset
    // so far. The result is (30, 10), the last offset, and not the sum (45, 15).
    layer->moveObjects(group, QPointF(0, 0), QPointF(15, 5));
    layer->moveObjects(group, QPointF(0, 0), QPointF(30, 10));
    layer->endMoveObjects(group, QPointF(30, 10));
    EXPECT_EQ(karlsBox->origin(), karlBefore + QPointF(30, 10)) << "moved once";
    EXPECT_EQ(carried->origin(), carriedBefore + QPointF(30, 10)) << "carried by its bubble";
}

TEST(FamilyChartConnectionHubTest, AParentCentredOnXZeroStillCountsAndTheParentsBoundWins)
{
    auto parent = GraphicsBaseObject::create<GraphicsBox>();
    parent->setPropertyValue(u"size"_s, QSizeF(200, 60));
    parent->setPropertyValue(u"origin"_s, QPointF(-100, 0)); // bottom centre at x = 0
    auto child = GraphicsBaseObject::create<GraphicsBox>();
    child->setPropertyValue(u"size"_s, QSizeF(200, 60));
    child->setPropertyValue(u"origin"_s, QPointF(300, 200));
    auto hub = GraphicsBaseObject::create<FamilyChartConnectionHub>();
    hub->addSuperConnectionBox(parent);
    hub->addSubConnectionBox(child);
    // The bounds leave the midpoint alone: 10 below the parent is 70, 10 above the child is 190,
    // and 130 lies between them.
    EXPECT_EQ(hub->origin(), QPointF(200, 130)) << "the midpoint of (0, 60) and (400, 200)";
    hub->addSubConnectionBox(child);
    EXPECT_EQ(hub->subConnectionBoxes().size(), 1u) << "no duplicates";

    // The child above its parent: the hub stays 10 below the parent.
    child->setPropertyValue(u"origin"_s, QPointF(300, -200));
    // The midpoint would be at (0 + 400) / 2 = 200 and (60 - 200) / 2 = -70, and the child's bound
    // asks for -210 at most. The parent's bound of 60 + 10 = 70 overrides both, while x is not
    // bounded and stays 200.
    EXPECT_EQ(hub->origin().y(), 70);
    EXPECT_EQ(hub->origin().x(), 200);
    // Only children: their mean.
    auto alone = GraphicsBaseObject::create<FamilyChartConnectionHub>();
    alone->addSubConnectionBox(child);
    // The child's top centre is (400, -200), and without parents its bound alone applies and lifts
    // the hub by 10.
    EXPECT_EQ(alone->origin(), QPointF(400, -210));
}

// While a chart is built, hubs and arcs hold their place as the boxes move; let go, each stands
// where one that followed every move stands, and stays put when nothing moved.
TEST(FamilyChartConnectionHubTest, AHubAndAnArcHeldWhileTheBoxesMoveEndWhereFollowingOnesEnd)
{
    const auto box = [](QPointF origin) {
        auto made = GraphicsBaseObject::create<GraphicsBox>();
        made->setPropertyValue(u"size"_s, QSizeF(200, 60));
        made->setPropertyValue(u"origin"_s, origin);
        return made;
    };
    const auto man = box({0, 0});
    const auto woman = box({250, 0});
    const auto child = box({120, 200});
    struct Joined {
        std::shared_ptr<FamilyChartConnectionHub> hub =
            GraphicsBaseObject::create<FamilyChartConnectionHub>();
        std::shared_ptr<FamilyChartMarriageConnectionLine> arc =
            GraphicsBaseObject::create<FamilyChartMarriageConnectionLine>();
    };
    Joined following;
    Joined held;
    // Holding starts before any box is joined, so the held pair keeps the place it was created
    // with through the joining as well as through the moves.
    held.hub->holdPlace(true);
    held.arc->holdPlace(true);
    // Both pairs watch the very same boxes, so any difference between them can come only from the
    // holding.
    for (Joined *joined : {&following, &held}) {
        joined->hub->addSuperConnectionBox(man);
        joined->hub->addSuperConnectionBox(woman);
        joined->hub->addSubConnectionBox(child);
        joined->arc->setOriginObject(man);
        joined->arc->setDestionationObject(woman);
    }
    const QPointF hubBefore = held.hub->origin();
    const QPointF arcBefore = held.arc->origin();
    // Only the last row matters for where the held pair ends; the earlier ones show that it does
    // not stir on the way. With all boxes at (0, 0), the parents' bottom centre is (100, 60) and
    // the child's top centre (100, 0), so the midpoint's y of 30 is raised to the parents' bound
    // and the hub stands at (100, 70).
    const QPointF moves[][3] = {
        {{40, 10}, {300, 10}, {160, 240}},
        {{-500, 80}, {-200, 90}, {-350, 20}}, // the child above its parents
        {{0, 0}, {0, 0}, {0, 0}},             // a box at x = 0
    };
    for (const auto &move : moves) {
        man->setPropertyValue(u"origin"_s, move[0]);
        woman->setPropertyValue(u"origin"_s, move[1]);
        child->setPropertyValue(u"origin"_s, move[2]);
        EXPECT_EQ(held.hub->origin(), hubBefore) << "held";
        EXPECT_EQ(held.arc->origin(), arcBefore) << "held";
    }
    // Letting go places the hub and the arc once from where the boxes are now, without replaying
    // the moves in between.
    held.hub->holdPlace(false);
    held.arc->holdPlace(false);
    EXPECT_EQ(held.hub->origin(), following.hub->origin());
    EXPECT_EQ(held.arc->origin(), following.arc->origin());
    EXPECT_EQ(held.arc->destination(), following.arc->destination());
    EXPECT_NE(held.hub->origin(), hubBefore) << "the boxes did move";
    // Let go, they follow again.
    woman->setPropertyValue(u"origin"_s, QPointF(400, 0));
    // The woman's top centre is now x = 500, so the parents' mean is 300 and the hub's x is (300 +
    // 100) / 2 = 200. A pair that had caught up once but no longer watched its boxes would still
    // be at 100.
    EXPECT_EQ(held.hub->origin(), following.hub->origin());
    EXPECT_EQ(held.arc->destination(), following.arc->destination());
    // Held and let go with nothing moved: where they were.
    const QPointF hubNow = held.hub->origin();
    // With no box moved in between, letting go has to arrive at the same point again, so a hold
    // that turns out to be needless changes nothing.
    held.hub->holdPlace(true);
    held.hub->holdPlace(false);
    EXPECT_EQ(held.hub->origin(), hubNow);
}
