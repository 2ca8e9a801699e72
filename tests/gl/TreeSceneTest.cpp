// The 3D tree's boxes and tubes frame by frame: gliding, growing and fading towards their targets,
// the tubes following their ends, their colours and highlights, and the tubes a node builds.

#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_BendConnection.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "tests/gl/TreeViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Steps boxes and tubes through time by hand: each test places them without a layout run, calls
// handle() with a chosen frame time and compares the result with numbers worked out beforehand. A
// box eases its position, size and colour towards targets, while a tube takes its place, length
// and visibility from its two ends, so ends must be up to date before the tube is handled. Nodes
// build the tubes from the boxes registered with them. A second fixture checks the text shown for
// a person, which needs no scene.
class TreeScene : public TreeViewFixture {
protected:
    void SetUp() override
    {
        TreeViewFixture::SetUp();
        // Called by hand because no test here draws a frame first; boxes and tubes created below
        // find their shared meshes ready.
        view->buildSharedMeshDatas();
    }
    // A shown box at the origin, grown and coloured.
    VirtualTree_Person *addBox(Person *p, VirtualTree_Person *super = nullptr)
    {
        auto box = std::make_shared<VirtualTree_Person>(view.get(), p, super);
        // The raw pointer is taken before the move empties the shared one; from then on the view's
        // list keeps the box alive.
        VirtualTree_Person *raw = box.get();
        view->addMeshObject(std::move(box));
        raw->setVisible(true);
        // Size and alpha still start at 0; handle() brings both up, so a test that needs full size
        // at once sets the scale itself.
        raw->resetColor();
        return raw;
    }
    // The address of a by-value parameter is valid only during the call, so the setter must not
    // hold on to the pointer.
    void target(VirtualTree_Person *box, GLEngineVertex at) { box->setTargetPosition(&at); }
};

// Four situations in turn on one box: a target inside the dead band, one just outside it, one far
// enough to meet the speed limit, and a hidden box.
TEST_F(TreeScene, ABoxGlidesOnlyBeyondItsDeadBandAndAtMostAThousandUnitsASecondTimesFive)
{
    VirtualTree_Person *box = addBox(person(QStringLiteral("Glide")));
    // Full size is set by hand so that the bounding box reaches 0.5 from the centre; the cached
    // box has to be dropped for the new size to count.
    box->setScale({1, 1, 1});
    box->invalidateTranslatedBoundingBox();
    // Two axes lie exactly on the limit of 0.05, which still counts as inside.
    target(box, {0.05f, -0.05f, 0.04f});
    box->handle(0.1f);
    EXPECT_EQ(box->position().x, 0.0f) << "within 0.05 on every axis: no move";
    EXPECT_EQ(box->translatedBoundingBox()->end.x, 0.5f);

    // Only x exceeds the band, yet y moves as well: 0.02 × 0.5 = 0.01. The band is judged for the
    // box as a whole, not axis by axis.
    target(box, {0.06f, 0.02f, 0.0f});
    box->handle(0.1f);
    EXPECT_FLOAT_EQ(box->position().x, 0.03f) << "half the way at dt × 5 = 0.5";
    EXPECT_FLOAT_EQ(box->position().y, 0.01f) << "all axes move";
    // The new centre 0.03 plus the half width 0.5.
    EXPECT_FLOAT_EQ(box->translatedBoundingBox()->end.x, 0.53f) << "the box follows";

    box->setPosition({});
    // dt × 5 is 0.1 here, which would give 500 units; the distance counts as 1000 at most, so the
    // step is 100 on each axis, with its sign kept.
    target(box, {5000.0f, 0.0f, -5000.0f});
    box->handle(0.02f);
    EXPECT_FLOAT_EQ(box->position().x, 100.0f);
    EXPECT_FLOAT_EQ(box->position().z, -100.0f);

    // The target is still far away, so only being hidden can stop the box.
    box->setVisible(false);
    box->handle(0.1f);
    EXPECT_FLOAT_EQ(box->position().x, 100.0f) << "a hidden box stands still";
}

// At the view's frame rates (50 and 8 a second) a box goes dt × 5 of the way to its target and
// dt × 2 of the way to its colour; a slow frame takes it the whole way and no further, where dt × 5
// above 2 would throw it further out with every tick.
TEST_F(TreeScene, ASlowFrameLandsABoxOnItsTargetInsteadOfThrowingItPast)
{
    // Both shares are cut at 1: dt 0.125 gives 0.625 and 0.25, dt 0.3 gives 1.5 cut to 1 and 0.6,
    // dt 0.6 gives 3 and 1.2, both cut to 1.
    struct Case {
        float dt;
        float way, fade; // the shares of the way to the target and to the colour
    };
    for (const Case c : {Case{0.02f, 0.1f, 0.04f}, Case{0.125f, 0.625f, 0.25f}, Case{0.3f, 1.0f, 0.6f},
                         Case{0.6f, 1.0f, 1.0f}, Case{1.0f, 1.0f, 1.0f}}) {
        // A new box for each case, so that position, size and alpha all start from 0 and the
        // expected values are plain shares of the full ones.
        VirtualTree_Person *box = addBox(person(QStringLiteral("Slow")));
        target(box, {20.0f, -10.0f, 0.0f});
        box->handle(c.dt);
        EXPECT_FLOAT_EQ(box->position().x, 20.0f * c.way) << c.dt;
        EXPECT_FLOAT_EQ(box->position().y, -10.0f * c.way) << c.dt;
        EXPECT_FLOAT_EQ(box->scale().x, c.way) << c.dt << ": it grows the same share";
        EXPECT_FLOAT_EQ(box->colorForMeshsWithUnassignedColors()->a, c.fade) << c.dt;
        // Tick after slow tick, the box stays where it belongs.
        for (int i = 0; i < 5; ++i)
            box->handle(c.dt);
        // Smaller shares only approach the target: at dt 0.02 six ticks cover 1 - 0.9^6, about 47
        // % of the way, so exact equality is asked only where one tick covers it all.
        if (c.way == 1.0f) {
            EXPECT_FLOAT_EQ(box->position().x, 20.0f) << c.dt;
            EXPECT_FLOAT_EQ(box->scale().x, 1.0f) << c.dt;
        }
        EXPECT_LE(box->colorForMeshsWithUnassignedColors()->a, 1.0f) << c.dt;
        EXPECT_LE(box->scale().x, 1.0f) << c.dt;
    }
}

TEST_F(TreeScene, BookmarksHoverAndFocusSetTheSizeAndAFreshBoxGrowsAndFadesIn)
{
    // The bookmark has no effect on size until the setting below is turned on.
    Person *marked = person(QStringLiteral("Marked"));
    marked->setIsBookmarked(true);
    VirtualTree_Person *bookmarked = addBox(marked);
    VirtualTree_Person *plain = addBox(person(QStringLiteral("Plain")));
    EXPECT_EQ(plain->scale().x, 0.0f);
    EXPECT_EQ(plain->colorForMeshsWithUnassignedColors()->a, 0.0f);

    // At 50 frames a second a fresh box is within 1 % of its size after about a second; its colour
    // comes more slowly.
    for (int frame = 0; frame < 50; ++frame)
        plain->handle(0.02f);
    // Each tick leaves 0.9 of the gap, and 0.9^50 is about 0.005, so the size stands near 0.995.
    EXPECT_NEAR(plain->scale().x, 1.0f, 0.01f);
    // The colour keeps 0.96 of its gap per tick; 0.96^50 is about 0.13, which puts the alpha near
    // 0.87, between the two bounds.
    EXPECT_LT(plain->colorForMeshsWithUnassignedColors()->a, 0.9f);
    EXPECT_GT(plain->colorForMeshsWithUnassignedColors()->a, 0.8f);

    // Turned on only now, so that the growth measured above heads for the plain size of 1.
    host.settings[QStringLiteral("enlargeBookmarkedPersons")] = true;
    view->handle(0.0f); // the view copies the setting on every frame
    struct Case {
        VirtualTree_Person *box;
        bool highlighted, subHighlighted, focused;
        float scale;
        const char *what;
    };
    // The rows show which state wins: focus (1.75) over hover (2.0), and both hover and close
    // family (1.2) over the bookmark (1.5). They run in order, each easing from the size the box
    // had before.
    const Case cases[] = {
        {bookmarked, false, false, false, 1.5f, "bookmarked"},
        {plain, false, false, false, 0.5f, "not bookmarked"},
        {plain, true, false, false, 2.0f, "hovered, whatever its bookmark"},
        {bookmarked, false, true, false, 1.2f, "close family of the hovered"},
        {bookmarked, true, false, true, 1.75f, "focus wins"},
    };
    for (const Case &c : cases) {
        // All three flags are set in every row, so none is left over from an earlier row on the
        // same box.
        c.box->setHighlighted(c.highlighted);
        c.box->setSubHighlighted(c.subHighlighted);
        c.box->setFocused(c.focused);
        for (int i = 0; i < 40; ++i)
            c.box->handle(0.1f);
        EXPECT_NEAR(c.box->scale().x, c.scale, 0.011f) << c.what;
    }
    // Hovered, the colour goes eight times as bright (OpenGL clamps it).
    plain->setHighlighted(true);
    // At dt 0.1 the colour covers a fifth of its gap per tick; after 60 ticks 0.8^60 is left, far
    // below the tolerance.
    for (int i = 0; i < 60; ++i)
        plain->handle(0.1f);
    // The base colour itself is not brightened, so it can serve as the measure; the product is
    // compared unclamped.
    EXPECT_NEAR(plain->colorForMeshsWithUnassignedColors()->b, plain->personColor().b * 8.0f, 0.02f);
}

// One family of three boxes with a partner tube and a child tube hanging from its middle; the
// child tube is always handled second, because it reads the position and visibility of the partner
// tube.
TEST_F(TreeScene, ATubeSpansItsEndsFollowsThemAndHidesWithThem)
{
    VirtualTree_Person *man = addBox(person(QStringLiteral("Man")));
    VirtualTree_Person *woman = addBox(person(QStringLiteral("Woman"), {}, true));
    VirtualTree_Person *child = addBox(person(QStringLiteral("Child")));
    man->setPosition({0, 0, 0});
    woman->setPosition({8, 0, 0});
    child->setPosition({4, -10, 2});
    // Each target equals the position, which leaves the boxes at rest.
    for (auto *b : {man, woman, child})
        target(b, b->position());
    // Both tubes live on the stack and are not added to the view, so they change only through the
    // calls to handle() below.
    VirtualTree_Connection partners(man, woman, VirtualTree_Connection::partnerType, view.get());
    VirtualTree_Connection down(child, &partners, VirtualTree_Connection::childType, view.get());
    // Hidden on purpose: handle() itself has to show the tube again, since both its ends are
    // visible.
    partners.setVisible(false);
    partners.handle(0.1f);
    EXPECT_TRUE(partners.visible());
    // The ends at x 0 and 8 put the middle at 4.
    EXPECT_FLOAT_EQ(partners.position().x, 4.0f);
    EXPECT_FLOAT_EQ(partners.scale().x, 4.0f) << "half the length";
    // Partner tubes are thicker than child tubes, which get 0.03.
    EXPECT_FLOAT_EQ(partners.scale().y, 0.085f);

    down.handle(0.1f);
    // The tube runs from the child at (4, -10, 2) to the partner tube's middle at (4, 0, 0), so
    // its own middle is (4, -5, 1).
    EXPECT_FLOAT_EQ(down.position().y, -5.0f);
    EXPECT_FLOAT_EQ(down.position().z, 1.0f);
    // The length is the root of 10² + 2² = 104, about 10.2, and the scale is half of it, about
    // 5.1.
    EXPECT_FLOAT_EQ(down.scale().x, float(std::sqrt(104.0) / 2.0));
    EXPECT_FLOAT_EQ(down.scale().y, 0.03f);
    // The mesh is stretched along x, so a quarter turn about z stands it upright.
    EXPECT_FLOAT_EQ(down.rotation().z, 90.0f);
    // Turned about x by the ray (d.y, d.z) = (10, −2) from the child to the tube's middle.
    EXPECT_NEAR(down.rotation().x, std::atan2(-2.0, 10.0) * 57.29577951308232, 1e-4);

    // Ends moving less than 0.01 leave the tube where it was.
    const GLEngineCube before = *down.translatedBoundingBox();
    // A shift of 0.005 is below the threshold, so neither the tube nor its bounding box is
    // recomputed.
    child->setPosition({4.005f, -10, 2});
    down.handle(0.1f);
    EXPECT_FLOAT_EQ(down.position().z, 1.0f);
    EXPECT_EQ(down.translatedBoundingBox()->start.x, before.start.x);

    woman->setVisible(false);
    // Hiding travels one step per handled object: from the woman to the partner tube, then from
    // that tube to the child's.
    partners.handle(0.1f);
    EXPECT_FALSE(partners.visible());
    down.handle(0.1f);
    EXPECT_FALSE(down.visible()) << "its parents' tube is hidden";

    VirtualTree_Connection loose(child, nullptr, VirtualTree_Connection::childType, view.get());
    loose.handle(0.1f);
    EXPECT_FALSE(loose.visible()) << "no second end: never shown";
}

TEST_F(TreeScene, TubesTakeTheirSchemeColourBrightenWithBothEndsAndFadeWithThem)
{
    VirtualTree_Person *man = addBox(person(QStringLiteral("Man")));
    VirtualTree_Person *woman = addBox(person(QStringLiteral("Woman"), {}, true));
    woman->setPosition({8, 0, 0});
    target(woman, woman->position());
    auto partners =
        std::make_shared<VirtualTree_Connection>(man, woman, VirtualTree_Connection::partnerType, view.get());
    // The view recolours the objects in its list, so the tube has to be in it; the test keeps a
    // shared pointer of its own.
    view->addMeshObject(partners);

    struct Case {
        int scheme;
        GLEngineColor partner;
    };
    // The order matters: scheme 3 sets no colour of its own, so its row expects the white left by
    // scheme 2.
    for (const Case &c : {Case{0, {0.5f, 1.0f, 0.5f, 1.0f}}, Case{1, {1.0f, 0.3f, 0.3f, 1.0f}},
                          Case{2, {1.0f, 1.0f, 1.0f, 1.0f}}, Case{3, {1.0f, 1.0f, 1.0f, 1.0f}}}) {
        host.settings[QStringLiteral("connectionsColor")] = c.scheme;
        // Changing the setting alone does nothing to the target colours; this call applies it, and
        // the drawn colour follows only through handle().
        view->resetObjectColors();
        EXPECT_EQ(partners->targetColor().r, c.partner.r) << c.scheme << " (3 keeps the colour it had)";
        EXPECT_EQ(partners->targetColor().g, c.partner.g) << c.scheme;
    }
    // The target goes back to red 0.5 while the drawn colour is still white, which gives the
    // easing below a known start.
    host.settings[QStringLiteral("connectionsColor")] = 0;
    view->resetObjectColors();
    // The alpha is the product of the ends' alphas, at once; the colour eases at rate 1.
    for (auto *b : {man, woman}) {
        // Only the alpha is changed, and the boxes are not handled afterwards, so both keep 0.5
        // and the product is 0.25.
        GLEngineColor colour = *b->colorForMeshsWithUnassignedColors();
        colour.a = 0.5f;
        b->setColorForMeshsWithUnassignedColors(colour);
    }
    partners->handle(0.5f);
    EXPECT_FLOAT_EQ(partners->colorForMeshsWithUnassignedColors()->a, 0.25f);
    // The share is dt × 1 = 0.5, so red goes from 1 to 0.75 on its way to 0.5.
    EXPECT_FLOAT_EQ(partners->colorForMeshsWithUnassignedColors()->r, 0.75f) << "halfway from white to 0.5";

    man->setHighlighted(true);
    for (int i = 0; i < 200; ++i)
        partners->handle(0.1f);
    EXPECT_NEAR(partners->colorForMeshsWithUnassignedColors()->r, 0.5f, 0.02f) << "one end is not enough";
    // A close-family mark on one end counts together with a hover on the other.
    woman->setSubHighlighted(true);
    for (int i = 0; i < 200; ++i)
        partners->handle(0.1f);
    // Both ends marked add 0.6 × 6 = 3.6 to the red of 0.5, which makes 4.1.
    EXPECT_NEAR(partners->colorForMeshsWithUnassignedColors()->r, 0.5f + 0.6f * 6.0f, 0.05f);
    EXPECT_TRUE(VirtualTree_Connection::checkObjectHighlighted(partners.get()));
    // A missing object counts as not highlighted, so callers may pass null.
    EXPECT_FALSE(VirtualTree_Connection::checkObjectHighlighted(nullptr));
}

// Three kinds of node: a couple with one family each, a man with two families whose partner tubes
// bend, and a mother without a partner.
TEST_F(TreeScene, ANodeBuildsItsTubesOnceBentWhereAPartnerHasSeveralFamilies)
{
    Person *husband = person(QStringLiteral("Husband"));
    VirtualTree_Person *man = addBox(husband);
    VirtualTree_Person *first = addBox(person(QStringLiteral("First"), {}, true), man);
    VirtualTree_Person *second = addBox(person(QStringLiteral("Second"), {}, true), man);
    VirtualTree_Person *child = addBox(person(QStringLiteral("Child")), man);
    VirtualTree_Person *other = addBox(person(QStringLiteral("Other")), man);

    VirtualTree_Node alone(view.get());
    alone.setManBox(man);
    alone.setWomanBox(first);
    // The boxes must know their node before the tubes are built, because the number of families at
    // each partner decides whether the partner tube bends. Here both have one, so it stays
    // straight.
    man->addNodeAsParent(&alone);
    first->addNodeAsParent(&alone);
    alone.addChildBox(child);
    const std::size_t objects = view->meshObjects().size();
    alone.buildConnectionsForBoxes();
    // The second call must add nothing: one partner tube and one child tube, two new objects in
    // the view.
    alone.buildConnectionsForBoxes();
    ASSERT_EQ(alone.connections().size(), 2u) << "built once";
    EXPECT_EQ(view->meshObjects().size(), objects + 2);
    EXPECT_EQ(dynamic_cast<VirtualTree_BendConnection *>(alone.connections()[0]), nullptr) << "straight";
    // The partner tube comes first in the list and the child tubes follow, each ending at that
    // tube rather than at a parent's box.
    EXPECT_EQ(alone.connections()[1]->object2(), alone.connections()[0])
        << "the child hangs on the partner tube";
    // New tubes start hidden; a tube shows itself in handle() once both its ends are visible.
    EXPECT_FALSE(alone.connections()[0]->visible());
    EXPECT_EQ(alone.connections()[0]->targetColor().g, 1.0f) << "coloured";

    // The man's second family: both of its partner tubes bend, to opposite sides.
    VirtualTree_Node firstAgain(view.get()), secondFamily(view.get());
    for (VirtualTree_Node *node : {&firstAgain, &secondFamily})
        node->setManBox(man);
    firstAgain.setWomanBox(first);
    secondFamily.setWomanBox(second);
    VirtualTree_Person *man2 = addBox(person(QStringLiteral("Twice")));
    // Replaces the man set just above. Neither node was registered with him, so his box still
    // counts one family.
    firstAgain.setManBox(man2);
    secondFamily.setManBox(man2);
    // The order of registration gives the indices: for this man firstAgain is 0 and secondFamily
    // is 1.
    man2->addNodeAsParent(&firstAgain);
    man2->addNodeAsParent(&secondFamily);
    first->addNodeAsParent(&firstAgain); // first now in alone (0) and firstAgain (1)
    // Her only family, so index 0 here; with index 1 on the man's side the sum is 1, the same as
    // for firstAgain.
    second->addNodeAsParent(&secondFamily);
    firstAgain.buildConnectionsForBoxes();
    secondFamily.buildConnectionsForBoxes();
    auto *bentA = dynamic_cast<VirtualTree_BendConnection *>(firstAgain.connections().at(0));
    auto *bentB = dynamic_cast<VirtualTree_BendConnection *>(secondFamily.connections().at(0));
    ASSERT_TRUE(bentA && bentB);
    EXPECT_TRUE(bentA->flipped()) << "indices 0 + 1";
    EXPECT_TRUE(bentB->flipped()) << "indices 1 + 0";
    EXPECT_EQ(bentA->meshs().at(0)->meshData()->name(), QStringLiteral("BendConnectionMeshData"));

    // The top of the arch: 40 mesh units × 0.085 above the middle, below when flipped.
    man2->setPosition({0, 0, 0});
    second->setPosition({8, 0, 0});
    // The point is worked out from the boxes' present positions, before the tube has been handled:
    // x is the middle of 0 and 8, and z is -(40 × 0.085).
    const GLEngineVertex top = bentB->connectionPointForConnectionType(1, {});
    EXPECT_FLOAT_EQ(top.x, 4.0f);
    EXPECT_FLOAT_EQ(top.z, -3.4f);
    // The half turn about x, which puts the arch on the other side, is applied only when the tube
    // is handled.
    bentB->handle(0.1f);
    EXPECT_EQ(bentB->rotation().x, 180.0f);

    // A single mother: each child tube runs to her box.
    VirtualTree_Node motherOnly(view.get());
    // Without a man there is no partner tube, so the child's tube is the only one and ends at the
    // mother's own box.
    motherOnly.setWomanBox(second);
    motherOnly.addChildBox(other);
    motherOnly.buildConnectionsForBoxes();
    ASSERT_EQ(motherOnly.connections().size(), 1u);
    EXPECT_EQ(motherOnly.connections()[0]->object2(), second);
    // Null has two meanings here: the parent asked about has no partner, or, as in the next check,
    // the person is not a parent in this node.
    EXPECT_EQ(motherOnly.getOtherParentForPerson(second), nullptr);
    EXPECT_EQ(motherOnly.getOtherParentForPerson(other), nullptr);
    EXPECT_EQ(alone.getOtherParentForPerson(man), first);
}

} // namespace

namespace {

// The overlay's text as plain text, images as "[image]".
QString plain(const GLEngineAttributedString &string)
{
    QString text;
    // A run with an image gives only the marker, so the expected text can show where the picture
    // stands.
    for (const GLEngineTextRun &run : string)
        text += run.image.isNull() ? run.text : QStringLiteral("[image]");
    return text;
}

// Calls the static text builder directly on persons and their events; the view's boxes play no
// part.
class TreeNameOverlay : public TreeViewFixture {
protected:
    void SetUp() override
    {
        TreeViewFixture::SetUp();
        // The formats are static and outlive a single test, so they are set only when there are
        // none yet.
        if (DateParser::dateFormats().isEmpty())
            DateParser::setStandardDateFormats();
    }
    // An empty date or place is left unset instead of being stored as empty text, which is how the
    // undated event comes about.
    Event *event(ManagedObject *made, int type, const QString &date, const QString &place = {})
    {
        auto *e = dynamic_cast<Event *>(made);
        EXPECT_TRUE(e);
        e->setType(type);
        if (!date.isEmpty())
            e->setDate(date);
        if (!place.isEmpty())
            e->setPlace(place);
        return e;
    }
};

// The events are created out of order, the death of 1950 before the birth of 1880, so the expected
// order can only come from sorting.
TEST_F(TreeNameOverlay, NameThenOwnEventsByDateThenEachMarriageWithItsPartner)
{
    Person *p = person(QStringLiteral("Hans"), QStringLiteral("Voss"));
    Person *first = person(QStringLiteral("Anna"), QStringLiteral("Koch"), true);
    Person *second = person(QStringLiteral("Lina"), QStringLiteral("Roth"), true);
    event(p->createNewPersonEvent(), PersonEvent::deathType, QStringLiteral("02.02.1950"),
          QStringLiteral("Kiel"));
    Event *birth = event(p->createNewPersonEvent(), PersonEvent::birthType, QStringLiteral("01.01.1880"));
    birth->setUserDescription(QStringLiteral("at home"));
    Event *undated = event(p->createNewPersonEvent(), PersonEvent::deathType, {});
    event(family(p, first)->createNewFamilyEvent(), Family::marriageEventType, QStringLiteral("03.03.1905"),
          QStringLiteral("Celle"));
    event(family(p, second)->createNewFamilyEvent(), Family::marriageEventType, QStringLiteral("04.04.1920"));
    p->setKekule(12);

    // The type names are read from the events themselves, which keeps the expected text
    // independent of the language in use.
    const QString birthType = birth->localizedEventTypeString(),
                  deathType = undated->localizedEventTypeString();
    const QString marriage = Family::marriageEventType == 0
                                 ? dynamic_cast<Event *>(p->familiesWithPersonAsParent()[0]->events()[0])
                                       ->localizedEventTypeString()
                                 : QString();
    // The order of the families is taken from the person instead of being assumed; date and place
    // are then chosen by the partner's name, so Anna Koch brings 03.03.1905 and Celle wherever she
    // comes.
    const QStringList families{p->familiesWithPersonAsParent()[0]->partnerForPerson(p)->fullName(),
                               p->familiesWithPersonAsParent()[1]->partnerForPerson(p)->fullName()};
    // Two carriage returns separate entries, a single one starts a further line within an entry,
    // such as a description, a place or a partner's name.
    const QString expected = QStringLiteral("[image] %1   ").arg(p->fullNameWithKekule()) +
                             QStringLiteral("\r\r%1").arg(deathType) +                       // undated first
                             QStringLiteral("\r\r01.01.1880 - %1\rat home").arg(birthType) + // then by date
                             QStringLiteral("\r\r02.02.1950 - %1\rKiel").arg(deathType) +
                             QStringLiteral("\r\r%1 - %2\r%3")
                                 .arg(families[0] == first->fullName() ? u"03.03.1905"_qs : u"04.04.1920"_qs,
                                      marriage, families[0]) +
                             (families[0] == first->fullName() ? QStringLiteral("\rCelle") : QString()) +
                             QStringLiteral("\r\r%1 - %2\r%3")
                                 .arg(families[1] == first->fullName() ? u"03.03.1905"_qs : u"04.04.1920"_qs,
                                      marriage, families[1]) +
                             (families[1] == first->fullName() ? QStringLiteral("\rCelle") : QString());
    EXPECT_EQ(plain(VirtualTree_3DView::nameOverlayText(*p)), expected);
    // The expected text uses the same method for the name, so a missing number would go unnoticed
    // without this separate check.
    EXPECT_TRUE(p->fullNameWithKekule().contains(QStringLiteral("12")));

    // Each carriage return starts a line: the text texture grows with them.
    Person *bare = person(QStringLiteral("Bare"));
    GLEngineString one(VirtualTree_3DView::nameOverlayText(*bare));
    GLEngineString many(VirtualTree_3DView::nameOverlayText(*p));
    // Without events, families or a number only the image and the name remain, on one line.
    EXPECT_EQ(plain(VirtualTree_3DView::nameOverlayText(*bare)),
              QStringLiteral("[image] %1   ").arg(bare->fullName()));
    // The long text has 15 carriage returns, hence 16 lines against one; asking for more than
    // eight times the height leaves room for lines of unequal height.
    EXPECT_GT(many.frameSize().height(), one.frameSize().height() * 8);
}

} // namespace
