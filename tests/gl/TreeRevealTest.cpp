// The 3D tree's restricted scopes, hover marks and keys over a family of five generations: which
// boxes a reveal of 1 and 3 steps shows and lays out, the way back to the whole tree, the families
// a hovered box marks, and the turning and zoom speeds of held keys with their bounds.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Person.h"
#include "tests/gl/TreeViewFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

class TreeReveal : public TreeViewFixture {
protected:
    void SetUp() override
    {
        TreeViewFixture::SetUp();
        view->setParentsDistance(8.0f);
        view->setChildsDistance(10.0f);
        // Great-grandparents, grandparents with two sons, the parents with a son and a daughter.
        Person *ggf = add("Ggf"), *ggm = add("Ggm", true);
        Person *gf = add("Gf"), *gm = add("Gm", true);
        family(ggf, ggm, {gf});
        Person *father = add("Father"), *mother = add("Mother", true), *uncle = add("Uncle");
        family(gf, gm, {father, uncle});
        Person *aunt = add("Aunt", true), *cousin = add("Cousin");
        family(uncle, aunt, {cousin});
        Person *p = add("P"), *sister = add("Sister", true);
        family(father, mother, {p, sister});
        // The sister's line down to her great-great-grandchild.
        Person *husband = add("Husband"), *niece = add("Niece", true);
        family(husband, sister, {niece});
        Person *niece2 = add("Niece2", true), *niece3 = add("Niece3", true), *niece4 = add("Niece4", true);
        family(nullptr, niece, {niece2});
        family(nullptr, niece2, {niece3});
        family(nullptr, niece3, {niece4});
        // P's wife with her parents, and P's line down to his great-great-grandchild.
        Person *wife = add("Wife", true), *wifeFather = add("WifeFather"),
               *wifeMother = add("WifeMother", true);
        family(wifeFather, wifeMother, {wife});
        Person *child = add("Child"), *childWife = add("ChildWife", true);
        family(p, wife, {child});
        Person *grandchild = add("Grandchild"), *greatGrandchild = add("GreatGrandchild"),
               *greatGreatGrandchild = add("GreatGreatGrandchild");
        family(child, childWife, {grandchild});
        family(grandchild, nullptr, {greatGrandchild});
        family(greatGrandchild, nullptr, {greatGreatGrandchild});
        // Somebody of no family.
        add("Loner");
        view->rebuild();
    }
    Person *add(const char *name, bool female = false)
    {
        Person *created = person(QString::fromLatin1(name), QStringLiteral("T"), female);
        persons.emplace(name, created);
        return created;
    }
    VirtualTree_Person *box(const std::string &name) { return view->personBoxForPerson(persons.at(name)); }
    std::set<std::string> names(const std::function<bool(const VirtualTree_Person *)> &which)
    {
        std::set<std::string> found;
        for (const auto &object : view->meshObjects())
            if (auto *b = dynamic_cast<VirtualTree_Person *>(object.get()); b && which(b))
                found.insert(b->person()->firstName().toStdString());
        return found;
    }
    std::set<std::string> shown()
    {
        return names([](const VirtualTree_Person *b) { return b->visible(); });
    }
    std::set<std::string> toBeShown()
    {
        return names([](const VirtualTree_Person *b) { return b->shouldBeAlignedAndMadeVisible(); });
    }
    std::set<std::string> marked()
    {
        return names([](const VirtualTree_Person *b) { return b->subHighlighted(); });
    }

    std::map<std::string, Person *> persons;
};

TEST_F(TreeReveal, OneStepShowsThePartnersAndChildrenAndTheChildrensPartnersOnly)
{
    view->revealSubTreeForBox(box("P"), 1);
    const std::set<std::string> expected{"P", "Wife", "Child", "ChildWife"};
    EXPECT_EQ(toBeShown(), expected);
    EXPECT_EQ(shown(), expected) << "the layout of the part shows each of them";
    EXPECT_FALSE(view->isAligning()) << "laid out at once, without the thread";
    // Laid out around the person: the wife beside him, the child a generation below.
    const GLEngineVertex p = *box("P")->targetPosition(), wife = *box("Wife")->targetPosition(),
                         child = *box("Child")->targetPosition();
    EXPECT_GE(std::abs(wife.x - p.x), 8.0f);
    EXPECT_FLOAT_EQ(wife.y, p.y);
    EXPECT_FLOAT_EQ(child.y - p.y, -10.0f);
}

TEST_F(TreeReveal, ThreeStepsReachTheGrandparentsTheUnclesAndTheSistersLineToHerGreatGrandchildren)
{
    view->revealSubTreeForBox(box("P"), 3);
    // Up: parents and the uncle 2, grandparents 1 and no further; the wife's parents 2. Down:
    // three generations. The sister keeps P's level, though she is met through her parents first.
    const std::set<std::string> expected{"P",      "Wife",   "WifeFather", "WifeMother", "Father",
                                         "Mother", "Gf",     "Gm",         "Uncle",      "Aunt",
                                         "Cousin", "Sister", "Husband",    "Niece",      "Niece2",
                                         "Niece3", "Child",  "ChildWife",  "Grandchild", "GreatGrandchild"};
    EXPECT_EQ(toBeShown(), expected);
    EXPECT_EQ(shown(), expected);
    for (const char *away : {"Ggf", "Ggm", "Niece4", "GreatGreatGrandchild", "Loner"})
        EXPECT_FALSE(box(away)->visible()) << away;
}

TEST_F(TreeReveal, ANewlyRevealedBoxFadesInFromTheCentreWhileAShownOneKeepsItsPlace)
{
    view->revealSubTreeForBox(box("P"), 1);
    // The boxes glide to their places and take their colours.
    for (int i = 0; i < 200; ++i)
        view->handle(0.05f);
    const GLEngineVertex wifeWas = box("Wife")->position();
    ASSERT_GT(box("Wife")->colorForMeshsWithUnassignedColors()->a, 0.9f);
    ASSERT_NE(wifeWas.x, 0.0f);

    view->revealSubTreeForBox(box("P"), 3);
    EXPECT_FLOAT_EQ(box("Wife")->position().x, wifeWas.x) << "already shown: stays where it stood";
    EXPECT_GT(box("Wife")->colorForMeshsWithUnassignedColors()->a, 0.9f);
    const GLEngineVertex father = box("Father")->position();
    EXPECT_FLOAT_EQ(father.x, 0.0f);
    EXPECT_FLOAT_EQ(father.y, 0.0f);
    EXPECT_FLOAT_EQ(father.z, 0.0f);
    EXPECT_FLOAT_EQ(box("Father")->colorForMeshsWithUnassignedColors()->a, 0.0f);
    EXPECT_TRUE(box("Father")->visible());
}

TEST_F(TreeReveal, NoBoxHidesEveryBoxAndTheWholeTreeComesBackOnTheThread)
{
    view->revealSubTreeForBox(nullptr, 5);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(toBeShown().empty());

    view->revealSubTreeForBox(box("P"), 1);
    for (int i = 0; i < 100; ++i)
        view->handle(0.05f);
    QSignalSpy reports(view.get(), &VirtualTree_3DView::alignmentReported);
    view->revealAllTrees();
    EXPECT_EQ(toBeShown().size(), persons.size());
    EXPECT_FLOAT_EQ(box("Ggf")->colorForMeshsWithUnassignedColors()->a, 0.0f) << "fades in";
    EXPECT_GT(box("Wife")->colorForMeshsWithUnassignedColors()->a, 0.9f) << "was shown: no fade";
    EXPECT_TRUE(view->isAligning());
    while (view->isAligning() && reports.wait(20000)) {
    }
    EXPECT_FALSE(view->isAligning());
    EXPECT_EQ(shown().size(), persons.size());
}

TEST_F(TreeReveal, AHoveredBoxMarksItsFamiliesAndOneNodeBeyond)
{
    view->subHighlightboxesForBox(box("P"), 1);
    // His own family and his parents' family, and the families sharing a box with those two.
    const std::set<std::string> expected{"P",      "Wife",       "Child",      "Father",    "Mother",
                                         "Sister", "WifeFather", "WifeMother", "ChildWife", "Grandchild",
                                         "Gf",     "Gm",         "Uncle",      "Husband",   "Niece"};
    EXPECT_EQ(marked(), expected);

    // Another box: the marks of the first go.
    view->subHighlightboxesForBox(box("Loner"), 1);
    EXPECT_TRUE(marked().empty()) << "no family: nothing marked";
    view->subHighlightboxesForBox(box("P"), 1);
    view->subHighlightboxesForBox(nullptr, 1);
    EXPECT_TRUE(marked().empty());
}

// A key pressed (again while held, as the keyboard repeats it) or released on the view.
struct KeyStep {
    Qt::Key key;
    bool press;
    bool repeat = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

bool send(VirtualTree_3DView &view, const KeyStep &step)
{
    QKeyEvent event(step.press ? QEvent::KeyPress : QEvent::KeyRelease, step.key, step.modifiers, QString(),
                    step.repeat);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

TEST_F(TreeReveal, HeldArrowKeysTurnFasterUpToTheirBoundAndStopWhenReleased)
{
    // Ten presses reach 500; the eleventh is not the view's.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(send(*view, {Qt::Key_Left, true, i > 1}));
        EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, 50.0f * float(i));
    }
    EXPECT_FALSE(send(*view, {Qt::Key_Left, true, true})) << "passed on at the bound";
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, 500.0f);
    // The window system's repeat comes as a release too: the turn goes on.
    EXPECT_TRUE(send(*view, {Qt::Key_Left, false, true}));
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, 500.0f);
    // A second held of one second turns the target by 500 degrees.
    const float before = view->targetRotation().y;
    view->handle(1.0f);
    EXPECT_NEAR(view->targetRotation().y - before, 500.0f, 0.01f);
    EXPECT_TRUE(send(*view, {Qt::Key_Left, false}));
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, 0.0f);

    // Left, then right without letting go: back through 0 in steps of 50.
    send(*view, {Qt::Key_Left, true});
    send(*view, {Qt::Key_Left, true, true});
    for (const float expected : {50.0f, 0.0f, -50.0f}) {
        send(*view, {Qt::Key_Right, true, true});
        EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, expected);
    }
    send(*view, {Qt::Key_Left, false});
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().y, 0.0f);

    // Up and down about the horizontal axis.
    send(*view, {Qt::Key_Up, true});
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().x, 50.0f);
    send(*view, {Qt::Key_Down, true});
    send(*view, {Qt::Key_Down, true, true});
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().x, -50.0f);
    send(*view, {Qt::Key_Up, false});
    EXPECT_FLOAT_EQ(view->additionalRotationFromKeys().x, 0.0f);
}

TEST_F(TreeReveal, TheKeypadsMinusKeepsComingCloserUntilTheNearestDistance)
{
    EXPECT_FALSE(send(*view, {Qt::Key_Minus, true})) << "the main keyboard's minus is not the keypad's";
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(send(*view, {Qt::Key_Minus, true, i > 1, Qt::KeypadModifier}));
    EXPECT_FLOAT_EQ(view->additionalZoomFromKeys(), -150.0f) << "no bound on the speed";
    view->handle(1.0f);
    EXPECT_FLOAT_EQ(view->targetDistance(), 3.0f) << "but the distance stops at the nearest";
    send(*view, {Qt::Key_Minus, false, false, Qt::KeypadModifier});
    EXPECT_FLOAT_EQ(view->additionalZoomFromKeys(), 0.0f);
    send(*view, {Qt::Key_Plus, true, false, Qt::KeypadModifier});
    view->handle(2.0f);
    EXPECT_FLOAT_EQ(view->targetDistance(), 13.0f);
    send(*view, {Qt::Key_Plus, false, false, Qt::KeypadModifier});
    EXPECT_FLOAT_EQ(view->additionalZoomFromKeys(), 0.0f);
    EXPECT_FALSE(send(*view, {Qt::Key_A, true})) << "other keys go on";

    // A pinch: a tenth of a unit per percent of magnification.
    const auto pinch = [&](double magnification) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  QPointF(), QPointF(), QPointF(), magnification, QPointF());
        QCoreApplication::sendEvent(view.get(), &event);
    };
    pinch(0.5);
    EXPECT_FLOAT_EQ(view->targetDistance(), 8.0f);
    pinch(-1.0);
    EXPECT_FLOAT_EQ(view->targetDistance(), 18.0f);
}

} // namespace
