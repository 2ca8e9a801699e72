// The 3D tree's layout on small hand-built graphs, without a view: partners set apart by their
// ancestries' contours, children hung below and set one behind another, several partners lined
// up, trees side by side, and what a stop request leaves. The graphs are built as the object graph
// builds them: every box starts where the box that created it stands (all at the origin).

#include "gl/tree/VirtualTree_DepthMaps.h"
#include "gl/tree/VirtualTree_Layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Runs the layout template on plain structs that offer the members it calls, so a graph can be
// written down in a few lines. A scene owns the boxes and nodes, and its builders link them as an
// expansion would; the layout then moves boxes by offsets, which travel down from a box to those
// it created. Parents are aligned first, marriages next and children last, as each phase works
// from the places the one before it left. A table of cases compares the final places, and separate
// tests cover visibility, several trees, stopping in mid-run and the row and cell arithmetic of
// the depth maps.
struct TestNode;

// Two structures overlap here: subs is the tree of creation that movement follows, while asParent
// and asChild are the family links. The pointers own nothing; the scene's deques hold the objects.
struct TestBox {
    std::string name;
    std::vector<TestNode *> asParent;
    std::vector<TestNode *> asChild;
    std::vector<TestBox *> subs;
    // A box without a creator keeps this default, the origin from which the expected places are
    // counted.
    GLEngineVertex target;
    // Tests clear this to stand for a box that is not to be shown.
    bool aligned = true;
    bool visible = false;

    const GLEngineVertex *targetPosition() const { return &target; }
    const std::vector<TestBox *> &subBoxes() const { return subs; }
    const std::vector<TestNode *> &nodesAsParent() const { return asParent; }
    const std::vector<TestNode *> &nodesAsChild() const { return asChild; }
    bool shouldBeAlignedAndMadeVisible() const { return aligned; }
    void setVisible(bool v) { visible = v; }
    // Adds the same offset to this box and to whatever was created from it, directly or through
    // others. A wife therefore takes her own parents along, but not the children, which hang on
    // the husband if the family was expanded from him.
    void moveObjectsAndSubBoxesBy(const GLEngineVertex *offset)
    {
        target.x += offset->x;
        target.y += offset->y;
        target.z += offset->z;
        for (TestBox *sub : subs)
            sub->moveObjectsAndSubBoxesBy(offset);
    }
};

// The super box is whichever box the family was expanded from: a parent with fromParent, the first
// child with fromChild.
struct TestNode {
    TestBox *man = nullptr;
    TestBox *woman = nullptr;
    TestBox *super = nullptr;
    std::vector<TestBox *> children;
    // A counter instead of a flag, so that building the connections twice would show.
    int connectionsBuilt = 0;

    TestBox *manBox() const { return man; }
    TestBox *womanBox() const { return woman; }
    TestBox *superBox() const { return super; }
    const std::vector<TestBox *> &childBoxes() const { return children; }
    // Answers null for a parent without partner and also for a box that is neither of the two.
    TestBox *getOtherParentForPerson(const TestBox *box) const
    {
        return box == man ? woman : box == woman ? man : nullptr;
    }
    void buildConnectionsForBoxes() { ++connectionsBuilt; }
};

// A graph and the layout's view of it: distances 8 and 10, mode 0.
struct TestScene {
    // The layout asks this between its steps, so setting the flag from afterChange ends a run at a
    // known point.
    bool stopRequested() const { return stop; }
    float parentsDistance() const { return p; }
    float childsDistance() const { return c; }
    int alignmentMode() const { return mode; }
    // Runs the change at once on the calling thread. The count goes up first and the hook comes
    // last, so the hook sees the boxes already moved.
    template <typename F> void changeScene(F &&change)
    {
        ++changes;
        change();
        if (afterChange)
            afterChange();
    }
    void willAlignTree(std::size_t) {}

    // A box where its creator stands.
    TestBox *box(const std::string &name, TestBox *creator)
    {
        // A deque keeps its elements in place when it grows at the end, so the pointers held by
        // other boxes and nodes stay valid. A vector would break them.
        TestBox &b = boxes.emplace_back();
        b.name = name;
        if (creator) {
            // The position is copied at creation, not followed later; after that the two stay
            // together because the creator's moves reach its sub boxes.
            b.target = creator->target;
            creator->subs.push_back(&b);
        }
        return &b;
    }
    // A family created by expanding a parent: its partner (none for an empty name) and children.
    TestNode *fromParent(TestBox *parent, bool parentIsMan, const std::string &partnerName,
                         std::initializer_list<std::string> childNames = {})
    {
        TestNode &n = nodes.emplace_back();
        n.super = parent;
        // The partner is created before the children and so comes first among the parent's sub
        // boxes.
        TestBox *partner = partnerName.empty() ? nullptr : box(partnerName, parent);
        (parentIsMan ? n.man : n.woman) = parent;
        (parentIsMan ? n.woman : n.man) = partner;
        // Calls for the same parent add up in order, and that order is the order of the marriages
        // in the cases below.
        parent->asParent.push_back(&n);
        if (partner)
            partner->asParent.push_back(&n);
        for (const std::string &name : childNames) {
            TestBox *child = box(name, parent);
            n.children.push_back(child);
            child->asChild.push_back(&n);
        }
        return &n;
    }
    // A family created by expanding its first child: the parents (none for an empty name) and
    // the further children.
    TestNode *fromChild(TestBox *child, const std::string &father, const std::string &mother,
                        std::initializer_list<std::string> siblingNames = {})
    {
        TestNode &n = nodes.emplace_back();
        // Parents and siblings are created from this child, so they become its sub boxes and move
        // with it.
        n.super = child;
        n.man = father.empty() ? nullptr : box(father, child);
        n.woman = mother.empty() ? nullptr : box(mother, child);
        // Either parent may be null when its name was empty.
        for (TestBox *parent : {n.man, n.woman})
            if (parent)
                parent->asParent.push_back(&n);
        // The child the family was reached from goes first; the siblings are then set one behind
        // another after it.
        n.children.push_back(child);
        child->asChild.push_back(&n);
        for (const std::string &name : siblingNames) {
            TestBox *sibling = box(name, child);
            n.children.push_back(sibling);
            sibling->asChild.push_back(&n);
        }
        return &n;
    }
    // Finds the first box of that name, so names have to be unique within a scene. On a miss it
    // records a failure and answers the first box, which lets chained calls go on; the scene must
    // hold at least one box.
    TestBox *named(const std::string &name)
    {
        for (TestBox &b : boxes)
            if (b.name == name)
                return &b;
        ADD_FAILURE() << "no box " << name;
        return &boxes.front();
    }

    std::deque<TestBox> boxes;
    std::deque<TestNode> nodes;
    // Spacing along x between partners, while c below is the height of one generation along y.
    // Every expected number in the cases rests on these two values.
    float p = 8.0f;
    float c = 10.0f;
    int mode = 0;
    std::atomic<bool> stop{false};
    int changes = 0;
    // Empty unless a test sets it, and checked before each call.
    std::function<void()> afterChange;
};

using Layout = VirtualTree_Layout<TestScene, TestBox, TestNode>;

// A box left out of a case's list is not checked.
struct Place {
    const char *name;
    float x, y, z;
};

// The checks do not end the test, so one run reports every wrong coordinate, with the case, the
// box and the axis.
void expectPlaces(TestScene &scene, const std::vector<Place> &places, const std::string &what)
{
    for (const Place &place : places) {
        const GLEngineVertex &t = scene.named(place.name)->target;
        EXPECT_FLOAT_EQ(t.x, place.x) << what << ": " << place.name << " x";
        EXPECT_FLOAT_EQ(t.y, place.y) << what << ": " << place.name << " y";
        EXPECT_FLOAT_EQ(t.z, place.z) << what << ": " << place.name << " z";
    }
}

// One graph, the phases run on it, and where its boxes end.
struct LayoutCase {
    // Goes into the failure messages, since the whole table runs inside one test.
    const char *what;
    int mode;
    std::function<TestBox *(TestScene &)> build; // answers the start box
    std::function<void(Layout &, TestBox *)> run;
    std::vector<Place> expected;
};

void parents(Layout &layout, TestBox *start)
{
    layout.alignParentsForBox(start);
}
// The marriage phase shifts partners from where the parent phase put them, so it cannot be tried
// without running that one first.
void parentsAndMarriages(Layout &layout, TestBox *start)
{
    layout.alignParentsForBox(start);
    layout.alignMarriagesForBox(start);
}
// A single call takes the tree through the phases in turn, including the one that sets children
// apart along z.
void allPhases(Layout &layout, TestBox *start)
{
    layout.alignForBox(start);
}

// With the default distances the wife goes to 8 and the children hang below the middle, at x 4 and
// y -10. They share z 0 until the children phase runs.
TestBox *coupleFromHusband(TestScene &s)
{
    TestBox *h = s.box("husband", nullptr);
    s.fromParent(h, true, "wife", {"child1", "child2"});
    return h;
}
// Reached from below, the child stays at 0 and the parents go half the distance to either side, to
// -4 and 4.
TestBox *childWithParents(TestScene &s)
{
    TestBox *c = s.box("child", nullptr);
    s.fromChild(c, "father", "mother");
    return c;
}

const std::vector<LayoutCase> &layoutCases()
{
    static const std::vector<LayoutCase> cases = {
        {"couple expanded from the husband",
         0,
         coupleFromHusband,
         parents,
         {{"husband", 0, 0, 0}, {"wife", 8, 0, 0}, {"child1", 4, -10, 0}, {"child2", 4, -10, 0}}},
        {"couple expanded from the wife",
         0,
         [](TestScene &s) {
             // The box expanded from stays where it is, so here the husband moves to -8 and the
             // child to the middle at -4.
             TestBox *w = s.box("wife", nullptr);
             s.fromParent(w, false, "husband", {"child1"});
             return w;
         },
         parents,
         {{"wife", 0, 0, 0}, {"husband", -8, 0, 0}, {"child1", -4, -10, 0}}},
        {"a child reached first",
         0,
         childWithParents,
         parents,
         {{"child", 0, 0, 0}, {"father", -4, 10, 0}, {"mother", 4, 10, 0}}},
        {"a child reached first, ancestors below",
         1,
         childWithParents,
         parents,
         {{"father", -4, -10, 0}, {"mother", 4, -10, 0}}},
        {"couple expanded from the husband, ancestors below",
         1,
         coupleFromHusband,
         parents,
         {{"wife", 8, 0, 0}, {"child1", 4, 10, 0}}},
        {"both partners with two parents",
         0,
         [](TestScene &s) {
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife");
             // The wife's parents stand at -4 and 4 around her, as the husband's do around him.
             // His mother at 4 overlaps her father at -4 by 8; with the distance of 8 the wife
             // goes to 16, and her parents, as her sub boxes, to 12 and 20.
             s.fromChild(s.named("wife"), "wifeFather", "wifeMother");
             s.fromChild(h, "husbandFather", "husbandMother");
             return h;
         },
         parents,
         {{"husbandFather", -4, 10, 0},
          {"husbandMother", 4, 10, 0},
          {"wife", 16, 0, 0},
          {"wifeFather", 12, 10, 0},
          {"wifeMother", 20, 10, 0}}},
        {"a wife without ancestors beside a husband with parents",
         0,
         [](TestScene &s) {
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife");
             // The wife has nobody in the row of the husband's parents, so that row does not push
             // her away and she stays at the plain distance of 8.
             s.fromChild(h, "husbandFather", "husbandMother");
             return h;
         },
         parents,
         {{"wife", 8, 0, 0}, {"husbandFather", -4, 10, 0}, {"husbandMother", 4, 10, 0}}},
        {"a parent without partner",
         0,
         [](TestScene &s) {
             // Without a partner there is no middle to find, so the child hangs straight below at
             // x 0.
             TestBox *m = s.box("mother", nullptr);
             s.fromParent(m, false, "", {"child1"});
             return m;
         },
         parents,
         {{"mother", 0, 0, 0}, {"child1", 0, -10, 0}}},
        {"ancestries that share no row but their own",
         0,
         [](TestScene &s) {
             // The husband's grandparents stand two rows up, the wife's one: only row 392
             // and the parents' row count.
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife");
             s.fromChild(h, "husbandFather", "");
             // The grandparents spread to -4 and 4 in a row where the wife has no box, so they add
             // nothing to her distance of 8.
             s.fromChild(s.named("husbandFather"), "grandFather", "grandMother");
             return h;
         },
         parents,
         {{"husbandFather", 0, 10, 0},
          {"grandFather", -4, 20, 0},
          {"grandMother", 4, 20, 0},
          {"wife", 8, 0, 0}}},

        {"two wives, no children",
         0,
         [](TestScene &s) {
             // The parent phase puts both wives at 8. The marriage phase then lines them up,
             // moving the first by 8 to 16 and the second by 16 to 24.
             TestBox *m = s.box("man", nullptr);
             s.fromParent(m, true, "wife1");
             s.fromParent(m, true, "wife2");
             return m;
         },
         parentsAndMarriages,
         {{"man", 0, 0, 0}, {"wife1", 16, 0, 0}, {"wife2", 24, 0, 0}}},
        {"two husbands",
         0,
         [](TestScene &s) {
             // The mirror image: husbands line up towards negative x, so their offsets have the
             // opposite sign.
             TestBox *w = s.box("woman", nullptr);
             s.fromParent(w, false, "husband1");
             s.fromParent(w, false, "husband2");
             return w;
         },
         parentsAndMarriages,
         {{"husband1", -16, 0, 0}, {"husband2", -24, 0, 0}}},
        {"one wife",
         0,
         [](TestScene &s) {
             // A single marriage needs no lining up, so the places from the parent phase remain.
             TestBox *m = s.box("man", nullptr);
             s.fromParent(m, true, "wife1", {"child1"});
             return m;
         },
         parentsAndMarriages,
         {{"wife1", 8, 0, 0}, {"child1", 4, -10, 0}}},
        {"a second family without partner",
         0,
         [](TestScene &s) {
             TestBox *m = s.box("man", nullptr);
             s.fromParent(m, true, "wife1");
             // A family without partner has no box to move, and its child stays straight below the
             // man. The third family's wife keeps the 8 from the parent phase, nearer to him than
             // the first.
             s.fromParent(m, true, "", {"single"});
             s.fromParent(m, true, "wife3");
             return m;
         },
         parentsAndMarriages,
         {{"wife1", 16, 0, 0}, {"single", 0, -10, 0}, {"wife3", 8, 0, 0}}},
        {"children follow their mother by half",
         0,
         [](TestScene &s) {
             // A child keeps to the middle of its parents: the first wife moves by 8 and her child
             // by 4, from 4 to 8; the second moves by 16 and her child by 8, from 4 to 12.
             TestBox *m = s.box("man", nullptr);
             s.fromParent(m, true, "wife1", {"child1"});
             s.fromParent(m, true, "wife2", {"child2"});
             return m;
         },
         parentsAndMarriages,
         {{"wife1", 16, 0, 0}, {"child1", 8, -10, 0}, {"wife2", 24, 0, 0}, {"child2", 12, -10, 0}}},
        {"a married child of the first wife counts twice below the root",
         0,
         [](TestScene &s) {
             TestBox *m = s.box("man", nullptr);
             s.fromParent(m, true, "wife1", {"child1"});
             s.fromParent(m, true, "wife2", {"child2"});
             // The partner hangs on child1 and first stands at 4 + 8 = 12. When child1 moves by 4
             // the partner comes along to 16, and this wider row pushes the second wife out to 40.
             s.fromParent(s.named("child1"), true, "partner1");
             return m;
         },
         parentsAndMarriages,
         // Row of the children: 16 (the partner, doubled 32) over 4 (doubled 8): 24 + 8.
         {{"wife1", 16, 0, 0},
          {"child1", 8, -10, 0},
          {"partner1", 16, -10, 0},
          {"wife2", 40, 0, 0},
          {"child2", 20, -10, 0}}},
        {"a family created from the wife's side",
         0,
         [](TestScene &s) {
             TestBox *w2 = s.box("wife2", nullptr);
             s.fromParent(w2, false, "man");
             // The man stands at -8, so the plain distance would put wife1 at 0, on top of wife2.
             // The marriage phase moves her by a further 8.
             s.fromParent(s.named("man"), true, "wife1");
             return w2;
         },
         parentsAndMarriages,
         {{"wife2", 0, 0, 0}, {"man", -8, 0, 0}, {"wife1", 8, 0, 0}}},

        {"three children",
         0,
         [](TestScene &s) {
             // Unmarried siblings without descendants follow one another by a z step of 2.
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife", {"child1", "child2", "child3"});
             return h;
         },
         allPhases,
         {{"child1", 4, -10, 0}, {"child2", 4, -10, 2}, {"child3", 4, -10, 4}}},
        {"the second of three children married twice",
         0,
         [](TestScene &s) {
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife", {"child1", "child2", "child3"});
             s.fromParent(s.named("child2"), true, "partner1");
             // The two partners widen child2's row, so it stands 8 behind child1 instead of 2, and
             // child3 is again 8 further. Along x the partners line up from child2 at 4: 4 + 16 =
             // 20 and 4 + 24 = 28.
             s.fromParent(s.named("child2"), true, "partner2");
             return h;
         },
         allPhases,
         {{"child1", 4, -10, 0},
          {"child2", 4, -10, 8},
          {"partner1", 20, -10, 8},
          {"partner2", 28, -10, 8},
          {"child3", 4, -10, 16}}},
        {"a grandchild below the first sibling",
         0,
         [](TestScene &s) {
             TestBox *h = s.box("husband", nullptr);
             s.fromParent(h, true, "wife", {"child1", "child2"});
             // The grandchild is alone in its row, so it asks for no extra room and child2 keeps
             // the step of 2.
             s.fromParent(s.named("child1"), true, "", {"grandchild"});
             return h;
         },
         allPhases,
         {{"child1", 4, -10, 0}, {"grandchild", 4, -20, 0}, {"child2", 4, -10, 2}}},
        {"siblings of a child reached first",
         0,
         [](TestScene &s) {
             TestBox *c = s.box("child", nullptr);
             // The start child stays at z 0, and with it the parents; just the sisters are moved
             // back.
             s.fromChild(c, "father", "mother", {"sister1", "sister2"});
             return c;
         },
         allPhases,
         {{"child", 0, 0, 0},
          {"father", -4, 10, 0},
          {"mother", 4, 10, 0},
          {"sister1", 0, 0, 2},
          {"sister2", 0, 0, 4}}},
        {"one child",
         0,
         [](TestScene &s) {
             // An only child has no sibling to be set behind, so z stays 0.
             TestBox *m = s.box("mother", nullptr);
             s.fromParent(m, false, "", {"child1"});
             return m;
         },
         allPhases,
         {{"child1", 0, -10, 0}}},
    };
    return cases;
}

TEST(TreeLayout, BoxesReachTheCoordinatesOfTheirFamilies)
{
    for (const LayoutCase &c : layoutCases()) {
        // Moves add to the current places, so each case needs a scene of its own that starts at
        // the origin.
        TestScene scene;
        scene.mode = c.mode;
        Layout layout(scene);
        TestBox *start = c.build(scene);
        c.run(layout, start);
        expectPlaces(scene, c.expected, c.what);
    }
}

TEST(TreeLayout, TheChildrenPhaseBuildsEveryNodesTubesOnceAndShowsEveryBoxOfATree)
{
    TestScene scene;
    Layout layout(scene);
    TestBox *h = scene.box("husband", nullptr);
    scene.fromParent(h, true, "wife", {"child1", "child2"});
    // Here child1 is the woman of her family, so the walk has to pass through a parent on either
    // side of a node.
    scene.fromParent(scene.named("child1"), false, "partner", {"grandchild"});
    scene.fromChild(h, "father", "");
    // Belongs to the scene but has no links, so a walk from the husband cannot reach it and it
    // must stay hidden.
    TestBox *loner = scene.box("loner", nullptr);
    // A box the reveal left out is neither shown nor placed against.
    scene.named("child2")->aligned = false;
    layout.alignForBox(h);
    for (const TestNode &node : scene.nodes)
        EXPECT_EQ(node.connectionsBuilt, 1);
    // The expected value is computed per box: shown unless it is the unlinked box or the one left
    // out of the reveal.
    for (const TestBox &box : scene.boxes)
        EXPECT_EQ(box.visible, &box != loner && box.name != "child2") << box.name;
    // The hidden child moves by the bare gap.
    EXPECT_FLOAT_EQ(scene.named("child2")->target.z, 2.0f);
    EXPECT_GT(scene.changes, 0);
}

TEST(TreeLayout, TreesStandSideBySideTheirBoxesParentsDistanceApart)
{
    TestScene scene;
    Layout layout(scene);
    layout.alignTrees({});
    EXPECT_EQ(scene.changes, 0) << "no trees, nothing moves";

    TestBox *couple = coupleFromHusband(scene);
    TestBox *single = scene.box("single", nullptr);
    TestBox *third = scene.box("third", nullptr);
    scene.fromChild(third, "thirdFather", "thirdMother");
    // No phase was run before this, so the wife at 8 shows that aligning trees also aligns each
    // one inside.
    layout.alignTrees({couple});
    expectPlaces(scene, {{"husband", 0, 0, 0}, {"wife", 8, 0, 0}}, "a single tree stays");

    // Offsets would add to the places from the first run, so the boxes go back to the origin
    // first.
    for (TestBox &box : scene.boxes)
        box.target = {};
    // The third tree must begin at 17.5 + 8 = 25.5, and its left edge is 4.5 from its child, which
    // gives 30; the father moves along to 26.
    layout.alignTrees({couple, single, third});
    // Couple: -0.5 to 8.5; single 8 further: 16.5 to 17.5; third (-4.5 to 4.5 around its
    // child) 8 beyond that.
    expectPlaces(
        scene, {{"husband", 0, 0, 0}, {"single", 17, 0, 0}, {"third", 30, 0, 0}, {"thirdFather", 26, 10, 0}},
        "three trees");
}

TEST(TreeLayout, AStopEndsTheRunAtTheNextCheckAndABegunNodeMovesFromEmptyMeasurements)
{
    TestScene scene;
    Layout layout(scene);
    TestBox *h = scene.box("husband", nullptr);
    scene.fromParent(h, true, "wife", {"child1", "child2", "child3"});
    // The grandchild shows whether child3's descendants still move with it after the stop.
    scene.fromParent(scene.named("child3"), true, "", {"grandchild"});
    const TestNode *parentsNode = scene.fromChild(h, "father", "");
    TestBox *other = scene.box("other", nullptr);
    // These phases run before the hook is set, so x and y are final when the stop arrives and just
    // z is cut short.
    layout.alignParentsForBox(h);
    layout.alignMarriagesForBox(h);
    // The stop comes once the second child has moved: the third moves by the bare gap from its
    // place (its family was aligned before), and no further node is aligned.
    scene.afterChange = [&] {
        // Turns true with the very change that moves child2 to z 2, so the stop falls between the
        // second and the third child.
        if (scene.named("child2")->target.z > 0.0f)
            scene.stop = true;
    };
    layout.alignChildrenForBox(h);
    // Uninterrupted, child3 would stand 2 behind child2, at 4. After the stop nothing is measured
    // against child2, so it moves by 2 from its own 0.
    expectPlaces(scene, {{"child2", 4, -10, 2}, {"child3", 4, -10, 2}, {"grandchild", 4, -20, 2}}, "stopped");
    // The node of the husband's parents comes later in the walk, so its tubes are not built and
    // the father stays hidden.
    EXPECT_EQ(parentsNode->connectionsBuilt, 0);
    EXPECT_FALSE(scene.named("father")->visible);

    // Stopped before it starts, a run changes nothing.
    const int changes = scene.changes;
    // The stop flag is still set from above, so not even the first change is made.
    layout.alignTrees({h, other});
    EXPECT_EQ(scene.changes, changes);

    // A stop during the parent phase: the begun node still makes its vertical steps.
    TestScene stopped;
    Layout second(stopped);
    TestBox *child = childWithParents(stopped);
    // Set by the first change, so the remaining steps of the node run with the flag already up.
    stopped.afterChange = [&] { stopped.stop = true; };
    second.alignParentsForBox(child);
    expectPlaces(stopped, {{"father", -4, 10, 0}, {"mother", 4, 10, 0}}, "distance taken before the stop");
}

TEST(TreeLayoutDepthMaps, RowsTruncateCellsRoundDownAndOnlySharedRowsCount)
{
    using M = VirtualTree_DepthMaps;
    // The map has 784 rows and the start row lies in the middle, leaving room for generations both
    // ways.
    EXPECT_EQ(M::xStartRow(0.0f, 10.0f), 392);
    EXPECT_EQ(M::xStartRow(15.0f, 10.0f), 390) << "392 - 1.5 truncated";
    EXPECT_EQ(M::xRow(392, -15.0f, 10.0f), 390) << "390.5 truncated toward zero";
    EXPECT_EQ(M::zStart(-12.0f, 8.0f), 99) << "98 + 1.5 truncated";
    EXPECT_EQ(M::zCell(98, -12.0f, 8.0f), 96) << "96.5 rounded down";
    // The quotient is -0.125. Truncation would turn it into cell 0, a valid one, so rounding down
    // is what keeps a box outside the map from being recorded.
    EXPECT_EQ(M::zCell(0, -1.0f, 8.0f), -1) << "just left of the map";
    // A row of -1 is refused when recording, so a zero distance leads neither to a division nor to
    // an entry.
    EXPECT_EQ(M::xRow(392, 5.0f, 0.0f), -1) << "a distance of 0 places nothing";

    M maps;
    float *left = maps.manX();
    float *right = maps.womanX();
    // Valid rows run from 0 to 783; anything outside is refused with false and leaves the map
    // alone.
    EXPECT_FALSE(M::recordX(left, 784, 1.0f, true));
    EXPECT_FALSE(M::recordX(left, -1, 1.0f, true));
    // The flag picks the edge that is kept: true holds the largest value of a row, here 3, and
    // false the smallest, here 2.
    M::recordX(left, 392, 3.0f, true);
    M::recordX(left, 392, 1.0f, true);
    M::recordX(left, 393, 9.0f, true);
    M::recordX(right, 392, 2.0f, false);
    M::recordX(right, 392, 5.0f, false);
    // If a row filled on one side counted, this -50 would dominate the result.
    M::recordX(right, 10, -50.0f, false);
    EXPECT_FLOAT_EQ(M::compareX(left, right), 1.0f) << "3 over 2 in row 392; the other rows one side only";
    M::clearX(left);
    M::recordX(left, 392, -4.0f, true);
    // -4 against 2 gives -6, which becomes 0: sides that are already clear of each other are not
    // pulled together.
    EXPECT_FLOAT_EQ(M::compareX(left, right), 0.0f) << "never below 0";

    float *child = maps.childXY();
    float *previous = maps.previousChildXY();
    EXPECT_TRUE(M::recordZ(previous, 98, 98, 2.0f, false));
    // Along z the flag works the other way round from x: false keeps the largest value, so the
    // earlier 2 stays.
    M::recordZ(previous, 98, 98, 1.0f, false);
    EXPECT_FALSE(M::recordZ(previous, 196, 0, 1.0f, false));
    M::recordZ(child, 98, 98, 0.5f, true);
    M::recordZ(child, 98, 98, 0.7f, true);
    M::recordZ(child, 3, 3, -100.0f, true);
    // The previous child reaches back to 2 and the new one begins at 0.5, the smaller of its two
    // values, so 1.5 is missing. The -100 in cell 3, 3 has no counterpart and is ignored.
    EXPECT_FLOAT_EQ(M::compareZ(child, previous), 1.5f);
    maps.clearZ(previous);
    // Once the previous map is cleared no cell is shared, so the child's own entries ask for no
    // distance.
    EXPECT_FLOAT_EQ(M::compareZ(child, previous), 0.0f);
}

} // namespace
