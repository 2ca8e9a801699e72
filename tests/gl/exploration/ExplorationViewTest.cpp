// The exploration view frame by frame on a driven clock: centring and panning, the cards' glide,
// fade, hover and colour, clicks through to the delegate and the plus action, the family icons of
// partner lines, and a picture of the view read back.

#include "gl/engine/GLEngineTexture.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "tests/gl/exploration/ExplorationFixture.h"

#include <QCursor>
#include <QTest>
#include <QWheelEvent>

namespace {

// Runs an ExplorationView over one small family and checks what the frames make of it. SetUp puts
// a couple with two children into the fixture's context; a test then generates the view around one
// person, which gives the cards their target positions, and lets time pass. Time passes in three
// ways: tick steps the view, handlePerson steps a single card, and timerFired takes its step from
// the fixture's clock `now`. Cards and view approach their targets over several frames, so the
// mouse tests settle them first and then ask onScreen where to click.
class ExplorationViewFrames : public ExplorationFixture {
protected:
    void SetUp() override
    {
        ExplorationFixture::SetUp();
        zack = person(u"Zack"_qs, u"Zyx"_qs, false);
        zara = person(u"Zara"_qs, u"Zyx"_qs, true);
        zed = person(u"Zed"_qs, u"Zyx"_qs, false);
        zoe = person(u"Zoe"_qs, u"Zyx"_qs, true);
        couple = family(zack, zara, {zed, zoe});
        context().processPendingChanges();
    }
    // Settles every card and the view on their targets.
    void settle()
    {
        // One step of 0.22 s fits between two limits: above 0.2 s a card lands on its target at
        // once, and from 0.25 s on the view would drop the tick. The twelve ticks after it add 2.4
        // s, more than the two seconds a new card needs to reach alpha 1 at speed 1.
        tick(0.22f);
        tick(0.2f, 12);
    }
    // settle, with the view's pan ended on its target too (ticks of 0.1 s pan the whole way).
    void settleWithThePan()
    {
        tick(0.22f);
        // A tick pans ten times dt of the way, so 0.1 s gives a factor of exactly 1. Twenty of
        // them also make up the two seconds of the fade, so the cards end opaque as well.
        tick(0.1f, 20);
    }
    // The card's centre in the view's own coordinates.
    QPoint onScreen(const ExplorationViewPerson *shown) const
    {
        // The view position is the point of the cards' plane shown at the widget's top left
        // corner. A card at (0, 0) with the view at (−200, −150) gives (200, 150), the middle of a
        // 400 × 300 widget. Both values are the current ones, so the result holds until the next
        // tick and has to be asked for again after it.
        return (shown->currentPosition() - view->currentViewPosition()).toPoint();
    }
    // Makes a new childless couple and gives it one event per key, in the order of the keys, so a
    // test can choose which event comes first. An empty list gives a family without events.
    Family *eventFamily(std::initializer_list<const char *> keys)
    {
        Family *f = family(person(u"He"_qs), person(u"She"_qs, {}, true));
        for (const char *key : keys) {
            ManagedObject *event = f->createNewFamilyEvent();
            EXPECT_TRUE(
                event->setValueForKey(u"type"_qs, FamilyEvent::eventTypeForKey(QString::fromLatin1(key)))
                    .ok());
        }
        return f;
    }

    // These have no initial values; SetUp fills them before a test body runs. Zack and Zara are
    // the parents, Zed and Zoe their children, so a view around Zack has the parents in row 0 and
    // the children in row 1.
    Person *zack, *zara, *zed, *zoe;
    Family *couple;
};

TEST_F(ExplorationViewFrames, ANewViewGlidesToCentreTheOriginAndOneCardCentresItsSquare)
{
    ExplorationView fresh;
    fresh.resize(400, 300);
    // Without persons there is nothing to centre on: the position stays at the origin after the
    // resize, and the rectangle around the cards is a null one.
    EXPECT_EQ(fresh.currentViewPosition(), QPointF(0, 0));
    EXPECT_EQ(fresh.rectForAllPersons(), QRectF());

    // With no generations above or below and a person without a family, the view holds a single
    // card, so the rectangle around everything is that card's square.
    view->setParentsGenerationsLevel(0);
    view->setChildsGenerationsLevel(0);
    Person *alone = person(u"Alone"_qs);
    view->generateViewForPerson(alone);
    ExplorationViewPerson *shown = card(alone);
    // Placed by hand so that the numbers below don't depend on the layout. The card's square
    // reaches 50 to each side of its position, hence −50 to 50 in both directions.
    shown->setTargetPosition({0, 0});
    EXPECT_EQ(view->rectForAllPersons(), QRectF(-50, -50, 100, 100));
    view->centerView();
    // The middle of the rectangle, (0, 0), less half of the 400 × 300 widget. Centring on the card
    // gives the same point, since the card's position is the middle of its own square.
    EXPECT_EQ(view->targetViewPosition(), QPointF(-200, -150));
    view->centerViewForPerson(shown);
    EXPECT_EQ(view->targetViewPosition(), QPointF(-200, -150));
}

TEST_F(ExplorationViewFrames, PanningSnapsWithinOneUnitMovesTenTimesDtAndDropsLongTicks)
{
    view->setTargetViewPosition({100, 0});
    view->setCurrentViewPosition({0, 0});
    tick(0.3f);
    EXPECT_EQ(view->currentViewPosition(), QPointF(0, 0)) << "a tick of 0.25 s or more changes nothing";
    // Ten times 0.05 is 0.5, so half of the 100 units are covered. The comparison leaves room for
    // dt being a float.
    tick(0.05f);
    EXPECT_NEAR(view->currentViewPosition().x(), 50.0, 1e-4) << "half way at dt = 0.05";
    // By the proportional step alone this tick would cover 0.2 of the remaining 0.6 and stop at
    // 99.52. Exactly 100 shows that the snap within one unit takes over, without which the view
    // would creep towards its target.
    view->setCurrentViewPosition({99.4, 0});
    tick(0.02f);
    EXPECT_DOUBLE_EQ(view->currentViewPosition().x(), 100.0) << "0.6 away: on the target";
}

TEST_F(ExplorationViewFrames, DraggingAndScrollingMoveTheTargetAgainstTheMouse)
{
    view->setTargetViewPosition({0, 0});
    // The mouse goes 10 to the right and 5 down. The view's target goes the other way by the same
    // amount, so the cards move along with the mouse.
    WidgetTest::dragWithLeftButton(view.get(), QPoint(20, 20), QPoint(30, 25));
    EXPECT_EQ(view->targetViewPosition(), QPointF(-10, -5));
    // The pixel delta is (3, 6) and the angle delta zero, so the move can come from the pixels
    // alone. It adds to where the drag ended: −10 − 3 = −13 and −5 − 6 = −11.
    QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(3, 6), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(view->targetViewPosition(), QPointF(-13, -11)) << "deltas of one and two lines: −3 and −6";
}

TEST_F(ExplorationViewFrames, ANewCardFadesInOverTwoSecondsAndGlidesFourTimesDtOfTheWay)
{
    view->generateViewForPerson(zack);
    ExplorationViewPerson *shown = card(zed);
    // No tick has run since the view was generated, so the card still has its starting values.
    EXPECT_EQ(shown->alpha(), 0.0f);
    EXPECT_EQ(shown->currentPosition(), QPointF(0, view->personRows()[1]->yPosition()))
        << "a new card starts at its row's middle";
    const QPointF start = shown->currentPosition();
    // Stepping the card directly leaves the view and the other cards where they are. Four times
    // 0.02 is 0.08 of the way from the row's middle to the target.
    shown->handlePerson(0.02f);
    EXPECT_NEAR(shown->currentPosition().x(), start.x() + (shown->targetPosition().x() - start.x()) * 0.08,
                1e-3);
    // With the tick above this makes 50 ticks of 0.02 s, one second, and so half of the fade. The
    // 51 ticks after it bring the sum to 2.02 s, which would be an alpha of 1.01 without the upper
    // limit.
    for (int i = 0; i < 49; ++i)
        shown->handlePerson(0.02f);
    EXPECT_NEAR(shown->alpha(), 0.5f, 1e-4);
    for (int i = 0; i < 51; ++i)
        shown->handlePerson(0.02f);
    EXPECT_FLOAT_EQ(shown->alpha(), 1.0f) << "at most 1";
    shown->handlePerson(0.22f);
    EXPECT_EQ(shown->currentPosition(), shown->targetPosition()) << "a tick of more than 0.2 s lands";

    // Alpha grows by dt × speed / 2. At speed 2 a tick of 0.1 s adds 0.1, so ten ticks take the
    // card from 0 to 1.
    view->setAnimationSpeed(2.0f);
    shown->setAlpha(0.0f);
    for (int i = 0; i < 10; ++i)
        shown->handlePerson(0.1f);
    EXPECT_FLOAT_EQ(shown->alpha(), 1.0f) << "speed 2: one second";
}

TEST_F(ExplorationViewFrames, TheEngineClockDrivesTheFramesAndAGenerationRestartsItsTiming)
{
    view->generateViewForPerson(zack);
    ExplorationViewPerson *shown = card(zara);
    // The first firing after a generation sets the time the next one is measured from and advances
    // nothing. The 25 firings after it cover 0.5 s, a quarter of the two second fade.
    view->timerFired();
    for (int i = 0; i < 25; ++i) {
        now += 0.02;
        view->timerFired();
    }
    EXPECT_NEAR(shown->alpha(), 0.25f, 1e-3) << "half a second at speed 1";
    // Generating again around the same person keeps the card and its alpha; what starts over is
    // the time measurement. The 5 s that pass next therefore don't count, and the 0.1 s after them
    // adds 0.05 to the 0.25.
    view->generateViewForPerson(zack);
    now += 5.0;
    view->timerFired();
    EXPECT_NEAR(shown->alpha(), 0.25f, 1e-3) << "the first tick after a generation advances by nothing";
    now += 0.1;
    view->timerFired();
    EXPECT_NEAR(shown->alpha(), 0.3f, 1e-3);
}

TEST_F(ExplorationViewFrames, HoveringGrowsThePictureToOneAndAHalfAndLeavingShrinksItToExactlyOne)
{
    view->generateViewForPerson(zack);
    settle();
    ExplorationViewPerson *shown = card(zack);
    QCursor::setPos(view->mapToGlobal(onScreen(shown)));
    // Hovering goes by the global cursor, which the platform may move with a delay, so the test
    // waits for it to arrive before stepping the card.
    QTRY_COMPARE(view->mapFromGlobal(QCursor::pos()), onScreen(shown));
    // Five seconds of ticks here and ten below are more than the growing and shrinking take, so
    // the magnification is compared at its limits, 1.5 and 1, and not on the way.
    for (int i = 0; i < 100; ++i)
        shown->handlePerson(0.05f);
    EXPECT_FLOAT_EQ(shown->personMagnification(), 1.5f);
    QCursor::setPos(view->mapToGlobal(QPoint(2, 2)));
    QTRY_COMPARE(view->mapFromGlobal(QCursor::pos()), QPoint(2, 2));
    for (int i = 0; i < 200; ++i)
        shown->handlePerson(0.05f);
    EXPECT_FLOAT_EQ(shown->personMagnification(), 1.0f);
}

TEST_F(ExplorationViewFrames, CardsBlendTowardsTheirRowColourByThreeTimesDt)
{
    // Parents for Zack push the rows down by one: they are in row 0, Zack in row 1 and Zed in row
    // 2. A view generated around Zed has Zack's generation at the top and Zed in row 1, which
    // changes the target colour of the same card.
    family(person(u"Gus"_qs), person(u"Gia"_qs, {}, true), {zack});
    view->setPersonColoringMode(1);
    view->generateViewForPerson(zack);
    ExplorationViewPerson *shown = card(zed);
    ASSERT_EQ(rowOf(zed), 2);
    shown->handlePerson(0.02f);
    const QColor row2 = ColorAdditions::colorForHierarchicalLevel(2);
    EXPECT_EQ(shown->personColor(), row2) << "the first tick takes the target colour";
    view->generateViewForPerson(zed);
    ASSERT_EQ(rowOf(zed), 1);
    const QColor row1 = ColorAdditions::colorForHierarchicalLevel(1);
    shown->handlePerson(0.15f);
    EXPECT_EQ(shown->personColor(), row2) << "a tick of 0.1 s or more keeps the colour";
    shown->handlePerson(0.02f);
    // Three times 0.02 is 0.06: the colour goes 6 % of the way from the old row's colour to the
    // new one's.
    EXPECT_EQ(shown->personColor(), ColorAdditions::blendedColorWithFraction(row2, 0.06, row1));
}

TEST_F(ExplorationViewFrames, ADoubleClickRegeneratesAroundTheCardWhichStaysTheSameObject)
{
    ExplorationViewPerson *reported = nullptr;
    ExplorationView::Delegate delegate;
    // This is also called for the generation around Zack below. The variable keeps the last card
    // reported, so the comparison after the double click sees the newer call.
    delegate.generatedViewForPerson = [&](ExplorationViewPerson *c) { reported = c; };
    view->setDelegate(delegate);
    view->generateViewForPerson(zack);
    settle();
    ExplorationViewPerson *zedCard = card(zed);
    QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, onScreen(zedCard));
    EXPECT_EQ(view->getStartPerson(), zedCard);
    EXPECT_EQ(reported, zedCard);
    EXPECT_EQ(view->selectedPerson(), zedCard);
    view->setCurrentViewPosition(view->targetViewPosition());
    // The view is centred on where the card is going, not on where it is now, as the card may
    // still be gliding to its new place. 200 and 150 are half of the widget's size.
    EXPECT_EQ(view->targetViewPosition(),
              QPointF(zedCard->targetPosition().x() - 200, zedCard->targetPosition().y() - 150));
}

TEST_F(ExplorationViewFrames, WithClicksOffTheDelegateHearsOfClicksAndNothingIsSelected)
{
    QList<ExplorationViewPerson *> clicked, doubleClicked;
    ExplorationView::Delegate delegate;
    delegate.unhandledClickOnPerson = [&](ExplorationViewPerson *c) { clicked.append(c); };
    delegate.unhandledDoubleClickOnPerson = [&](ExplorationViewPerson *c) { doubleClicked.append(c); };
    view->setDelegate(delegate);
    view->setSelectsPersonsOnSingleClick(false);
    view->setJumpToOtherPersonsOnDoubleClick(false);
    view->generateViewForPerson(zack);
    settle();
    // With selection by click switched off, generating the view selects nobody either, so a
    // selection found after the click could come from the click alone.
    EXPECT_EQ(view->selectedPerson(), nullptr);
    ExplorationViewPerson *zoeCard = card(zoe);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, onScreen(zoeCard));
    EXPECT_EQ(clicked, QList<ExplorationViewPerson *>{zoeCard});
    EXPECT_EQ(view->selectedPerson(), nullptr);
    QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, onScreen(zoeCard));
    EXPECT_EQ(doubleClicked, QList<ExplorationViewPerson *>{zoeCard});
    EXPECT_EQ(view->getStartPerson(), card(zack)) << "no jump";
}

TEST_F(ExplorationViewFrames, ARightClickOnAnyCardAndThePlusButtonOfTheSelectedOneSendThePlusAction)
{
    QList<ExplorationViewPerson *> plus;
    view->setPlusButtonAction([&](ExplorationViewPerson *c) { plus.append(c); });
    view->generateViewForPerson(zack);
    settle();
    ExplorationViewPerson *zoeCard = card(zoe);
    QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, onScreen(zoeCard));
    EXPECT_EQ(plus, QList<ExplorationViewPerson *>{zoeCard});
    EXPECT_EQ(view->selectedPerson(), zoeCard) << "the press selects it too";
    plus.clear();
    ExplorationViewPerson *zackCard = card(zack);
    // The button lies 24 up and 24 left of the card's centre. The card's square reaches 50 to each
    // side, so this point belongs to the card too, as the next line confirms, and one click can
    // both select the card and hit its button.
    const QPoint plusButton = onScreen(zackCard) - QPoint(24, 24);
    ASSERT_TRUE(zackCard->checkPointInPerson(view->convertViewPointToGLCoordinates(plusButton)));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, plusButton);
    EXPECT_EQ(plus, QList<ExplorationViewPerson *>{zackCard})
        << "the click selected it, then hit its plus button";
    plus.clear();
    // Zack is the selected card at this point, and the click hits the middle of Zoe's card, away
    // from a button: it must not send the action.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, onScreen(zoeCard));
    EXPECT_TRUE(plus.isEmpty()) << "a plain click on a card";
}

TEST_F(ExplorationViewFrames, PartnerLinesCarryTheDivorceIconBeforeTheMarriageIconMadeOncePerView)
{
    const auto iconName = [this](Family *f) {
        // A family without an icon yields a null pointer, which becomes an empty string here so
        // that it can be compared like a name.
        std::shared_ptr<GLEngineTexture> icon = view->iconTextureForFamilyParentsConnection(f);
        return icon ? icon->fileName() : QString();
    };
    // The marriage is added first, so this result shows that the divorce wins by its kind and not
    // by coming first. An annulment, below, shares the divorce icon.
    EXPECT_EQ(iconName(eventFamily({"_FamilyEvent_Marriage", "_FamilyEvent_Divorced"})),
              u"_FamilyEvent_Divorced"_qs);
    EXPECT_EQ(iconName(eventFamily({"_FamilyEvent_Annuled"})), u"_FamilyEvent_Divorced"_qs);
    Family *married = eventFamily({"_FamilyEvent_Marriage"});
    EXPECT_EQ(iconName(married), u"_FamilyEvent_Marriage"_qs);
    EXPECT_EQ(iconName(eventFamily({})), QString());
    // Two different families, one shared pointer: the comparison is of the texture objects and not
    // of their names.
    EXPECT_EQ(view->iconTextureForFamilyParentsConnection(married),
              view->iconTextureForFamilyParentsConnection(eventFamily({"_FamilyEvent_Marriage"})));
}

TEST_F(ExplorationViewFrames,
       TheLinesJunctionFollowsTheCardsAtThirteenTwelfthsAndTransparentCardsGetNoSegment)
{
    view->generateViewForPerson(zack);
    settle();
    ExplorationViewConnectionLine *line =
        view->findConnectionLineForTopPersons({card(zack)}, ExplorationViewConnectionLine::childrenLine);
    ASSERT_NE(line, nullptr);
    // Parents at x −50 and 50, children at −50 and 50, rows 125 apart, then all 300 to the right.
    for (const auto &[who, x] : {std::pair{zack, -50.0}, {zara, 50.0}, {zed, -50.0}, {zoe, 50.0}}) {
        ExplorationViewPerson *c = card(who);
        // The line reads the cards' current positions, so these are set directly and no tick
        // follows that would move the cards on towards their targets.
        c->setCurrentPosition({x + 300, c == card(zack) || c == card(zara) ? 0.0 : 125.0});
    }
    QPointF junction;
    ASSERT_TRUE(line->junctionPoint(&junction));
    // Parents and children both have their middle at x = 300, and 300 × 13/12 is 325. The height
    // isn't stretched: it is halfway between the rows at 0 and 125.
    EXPECT_DOUBLE_EQ(junction.x(), 325.0);
    EXPECT_DOUBLE_EQ(junction.y(), 62.5);
    card(zoe)->setAlpha(0.0f);
    card(zed)->setAlpha(0.4f);
    card(zack)->setAlpha(0.7f);
    card(zara)->setAlpha(0.0f);
    // The highest alpha sits on a parent here. Looking at the children alone would give 0.4, so
    // the parents have to count as well.
    EXPECT_FLOAT_EQ(line->maximumAlpha(), 0.7f);
}

TEST_F(ExplorationViewFrames, ThePictureShowsCardsOverTheBackground)
{
    // The adopted child, the marriage and the plus action give the saved screenshot more to show.
    // The checks below look at just two pixels, one on Zack's card and one in the corner.
    Person *ada = person(u"Ada"_qs, u"Zyx"_qs, true);
    couple->addChildToFamily(ada)->setRelationType(ChildRelation::Adopted);
    context().processPendingChanges();
    ManagedObject *marriage = couple->createNewFamilyEvent();
    ASSERT_TRUE(marriage->setValueForKey(u"type"_qs, FamilyEvent::marriageType).ok());
    view->resize(500, 400);
    view->setPlusButtonAction([](ExplorationViewPerson *) {});
    view->generateViewForPerson(zack);
    view->centerView();
    // The first firing advances nothing, the other 59 make 2.95 s. That is enough for the fade,
    // and as each 0.05 s halves the distance left, also for the pan.
    for (int i = 0; i < 60; ++i) {
        now += 0.05;
        view->timerFired();
    }
    const QImage picture = view->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(WidgetTest::saveScreenshot(view.get(), u"exploration-view"_qs).ok());
    const QPoint corner(2, 2);
    const QPoint zackAt = onScreen(card(zack));
    EXPECT_NE(picture.pixelColor(zackAt), picture.pixelColor(corner)) << "a card over the background";
    EXPECT_EQ(picture.pixelColor(corner).alpha(), 255);
}

// A card that is not drawn (out of sight, or new and still transparent) leaves what drawing its
// name leaves: the texture its last layer bound gets nearest-neighbour filters, so that the frames
// after it sample that texture as they would had the card been drawn. The textures are made afresh
// for each case, with the rectangle target's linear defaults.
TEST_F(ExplorationViewFrames, ACardThatIsNotDrawnLeavesTheFiltersADrawnCardLeaves)
{
    struct Case {
        const char *name;
        bool settled;       // ticked on to alpha 1 before the frame
        QPointF viewOffset; // added to the centred view position
    };
    const Case cases[] = {
        {"drawn", true, {0, 0}},
        {"out of sight", true, {5000, 5000}},
        {"new and transparent", false, {0, 0}},
    };
    // Calls GL directly, so the view's context must be current. It leaves the queried texture
    // bound.
    const auto minFilter = [](const GLEngineTexture &texture) {
        GLint filter = 0;
        glBindTexture(texture.textureMode(), texture.glTextureID());
        glGetTexParameteriv(texture.textureMode(), GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->removeAllPersons();
        // Textures kept from the case before would already have the nearest-neighbour filter, and
        // the check at the end would pass without the frame having done anything.
        view->removeAllTextures();
        view->generateViewForPerson(zack);
        view->centerView();
        if (c.settled)
            settleWithThePan();
        view->setCurrentViewPosition(view->currentViewPosition() + c.viewOffset);
        // The target moves along with the view; otherwise a tick would pan the view back to the
        // cards and they would not stay out of sight.
        view->setTargetViewPosition(view->currentViewPosition());
        const GLEngineTexture *marker =
            view->findTextureForFileName(u"FurtherPersonsPresentTexture.png"_qs).get();
        ASSERT_NE(marker, nullptr);
        view->makeCurrent();
        ASSERT_EQ(minFilter(*marker), GL_LINEAR) << "a new rectangle texture";

        const QImage frame = view->grabFramebuffer();
        view->makeCurrent();
        bool anyMarkerLast = false;
        for (const auto &shown : view->usedPersons()) {
            ASSERT_EQ(shown->alpha() > 0.0f, c.settled);
            ASSERT_NE(shown->nameString(), nullptr);
            EXPECT_NE(shown->nameString()->texName(), 0u) << "every name is made, drawn or not";
            // The card's last layer before its name: the label, else the marker, else the picture.
            const GLEngineTexture *last = shown->labelTexture()            ? shown->labelTexture().get()
                                          : shown->furtherPersonsPresent() ? marker
                                                                           : shown->personTexture().get();
            // Notes whether some card had the marker as its last layer. The check after the loop
            // needs one, or that branch would go untested in this case.
            anyMarkerLast = anyMarkerLast || last == marker;
            EXPECT_EQ(minFilter(*last), GL_NEAREST) << qPrintable(shown->person()->fullName());
        }
        EXPECT_TRUE(anyMarkerLast);
        if (c.viewOffset != QPointF(0, 0)) {
            // Both pixels lie at half the height, where the background has the same shade, so a
            // difference between them would mean that something was drawn there.
            EXPECT_EQ(frame.pixelColor(2, frame.height() / 2),
                      frame.pixelColor(frame.width() / 2, frame.height() / 2))
                << "nothing but the background in sight (it shades from top to bottom)";
        }
    }
}

// The selection and start rings turn around the card but end where the name's box begins: two
// frames a quarter turn apart differ in the rings above the card and not at all in its name.
TEST_F(ExplorationViewFrames, TheRingsTurnAroundTheCardAndLeaveItsNameAlone)
{
    view->resize(300, 300);
    view->generateViewForPerson(zack);
    view->centerViewForPerson(card(zack));
    view->setSelectedPerson(card(zack));
    settleWithThePan();
    // Keeps the cursor off the card, since hovering would enlarge the picture and make the two
    // frames differ for another reason than the rings.
    QCursor::setPos(view->mapToGlobal(QPoint(-400, -400)));
    ASSERT_EQ(view->getStartPerson(), card(zack));
    const QImage before = view->grabFramebuffer();
    tick(0.2f, 10); // 60 degrees for the start ring, 90 for the selection ring
    const QImage after = view->grabFramebuffer();
    ASSERT_EQ(card(zack)->personMagnification(), 1.0f) << "no sway of the picture";
    const double ratio = before.devicePixelRatio();
    const QPoint centre = onScreen(card(zack));
    // Cuts the same rectangle out of both frames. It is given in widget coordinates and scaled by
    // the device pixel ratio, as the grabbed images are in device pixels.
    const auto region = [&](const QRect &rect) {
        const QRect pixels(QPoint(int(rect.left() * ratio), int(rect.top() * ratio)),
                           QSize(int(rect.width() * ratio), int(rect.height() * ratio)));
        return std::pair{before.copy(pixels), after.copy(pixels)};
    };
    // The name's box: 100 × 50 from 25 under the centre.
    const auto [nameBefore, nameAfter] = region(QRect(centre + QPoint(-50, 25), QSize(100, 50)));
    EXPECT_EQ(nameBefore, nameAfter) << "the rings reach into the name";
    // The rings above the card and beside it.
    const auto [ringBefore, ringAfter] = region(QRect(centre + QPoint(-48, -48), QSize(96, 22)));
    EXPECT_NE(ringBefore, ringAfter) << "the rings turn";
}

} // namespace
