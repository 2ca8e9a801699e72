// The engine view's frame cycle: the elapsed time its ticks hand on, its timer's life, its two locks
// and its keys.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineView.h"
#include "gl/engine/views/GLEngineViewTimerInterface.h"
#include "tests/gl/GlTestScene.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

namespace {

using GlTestScene::ManualClock;

// Whether someone holds the lock (these locks are not recursive: the holder itself cannot take it).
bool held(std::mutex &lock)
{
    if (!lock.try_lock())
        return true;
    lock.unlock();
    return false;
}

// Notes what each tick and each redraw receives, and which locks are held during it. The tests
// drive it through timerFired() and grabFramebuffer(), with a clock that stands still until they
// move it.
class RecordingView final : public GLEngineView {
public:
    RecordingView()
    {
        // Set in the constructor's body, when the clock member already exists; the view reads the
        // time through it from here on.
        setClock([this] { return clock.now; });
    }
    void handle(float seconds) override
    {
        elapsed.push_back(seconds);
        handleHeldHandleLock = held(handleLock());
        handleHeldDrawLock = held(drawLock());
    }
    void draw() override
    {
        ++draws;
        drawHeldDrawLock = held(drawLock());
        drawHeldHandleLock = held(handleLock());
        // Read inside draw(), where the view's context is current.
        glGetIntegerv(GL_VIEWPORT, viewport.data());
    }
    // True by default because several tests tick a view that is not shown, and their ticks must
    // still reach handle().
    bool shouldCallHandleWhenNotVisible() const override { return tickWhenHidden; }

    ManualClock clock;
    std::vector<float> elapsed;
    bool tickWhenHidden = true;
    int draws = 0;
    // These flags start as the opposite of what the lock test expects, so a callback that was not
    // run cannot pass for a correct one.
    bool handleHeldHandleLock = false, handleHeldDrawLock = true;
    bool drawHeldDrawLock = false, drawHeldHandleLock = true;
    std::array<GLint, 4> viewport{};
};

TEST(GlView, TheFirstTickOfAnEpochHandsOnZeroAndLaterTicksTheirGap)
{
    RecordingView view;
    view.clock.advance(5.0);
    view.timerFired();
    view.clock.advance(0.02);
    view.timerFired();
    // Starts a new epoch, so the 0.3 s that follow are dropped just as the 5 s before the first
    // tick were.
    view.resetTiming();
    view.clock.advance(0.3);
    view.timerFired();
    ASSERT_EQ(view.elapsed.size(), 3u);
    EXPECT_EQ(view.elapsed[0], 0.0f);
    EXPECT_FLOAT_EQ(view.elapsed[1], 0.02f);
    EXPECT_EQ(view.elapsed[2], 0.0f);
}

TEST(GlView, LongGapsCountAsNothingInAnEpochsFirstSecondAndAtMostOneSecondLater)
{
    struct Case {
        const char *what;
        double intoEpoch; // when the gap begins
        double gap;
        float expected;
    };
    // The same gap of 0.5 s counts as nothing when it begins 0.1 s into the epoch and in full when
    // it begins 2 s in. A gap of 0.2 s passes even early, and the minute is cut to the maximum.
    const Case cases[] = {
        {"0.5 s in the first second", 0.1, 0.5, 0.0f},
        {"0.2 s in the first second", 0.1, 0.2, 0.2f},
        {"0.5 s two seconds in", 2.0, 0.5, 0.5f},
        {"a minute of suspension", 2.0, 60.0, float(GLEngineView::maximumElapsedTime)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView view;
        view.resetTiming();
        view.clock.advance(c.intoEpoch);
        // Hands on zero whatever the time into the epoch, so the gap under test is the one
        // measured by the second tick.
        view.timerFired(); // the epoch's first tick
        view.clock.advance(c.gap);
        view.timerFired();
        ASSERT_EQ(view.elapsed.size(), 2u);
        EXPECT_NEAR(view.elapsed[1], c.expected, 1e-6f);
    }
}

TEST(GlView, TheTimeSinceTheStartIsNegative)
{
    RecordingView view;
    view.clock.advance(3.0);
    // The start minus the present time: 1000 - 1003 = -3.
    EXPECT_DOUBLE_EQ(view.timeSinceStart(), -3.0);
    EXPECT_DOUBLE_EQ(view.totalTimeElapsed(), -3.0);
}

TEST(GlView, AViewThatSkipsHiddenTicksGetsTheWholeHiddenIntervalWhenShownAgain)
{
    auto *view = new RecordingView;
    view->tickWhenHidden = false;
    const auto host = GlTestScene::showInHost(view, {200, 150});
    // The real timer would add entries of its own; those that arrived while the host was being
    // shown are cleared next.
    view->stopRendering(); // only the ticks of the test
    view->elapsed.clear();
    view->clock.advance(2.0);
    view->timerFired();
    view->clock.advance(0.1);
    view->timerFired();
    host->hide();
    view->clock.advance(0.4);
    view->timerFired(); // skipped: no time taken
    view->clock.advance(0.3);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(host.get()));
    view->timerFired();
    ASSERT_EQ(view->elapsed.size(), 3u);
    // The skipped tick must leave the time of the last tick alone: 0.4 s before it and 0.3 s after
    // it make 0.7. Had it taken the time, 0.3 would be left.
    EXPECT_NEAR(view->elapsed[2], 0.7f, 1e-5f);
}

TEST(GlView, TheTimerStopsOutOfItsParentAndAFrameRateChangeDoesNotStartIt)
{
    auto *view = new RecordingView;
    GLEngineViewTimerInterface &timer = view->timer();
    // The timer runs from construction on, before the view has a parent; it is losing a parent
    // that stops it.
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.fps(), 50);
    // The interval in milliseconds follows from the rate: 1000 / 50 = 20 here, and 1000 / 8 = 125
    // after resigning.
    EXPECT_EQ(timer.interval(), 20);
    const auto host = GlTestScene::showInHost(view, {200, 150});

    // Leaves the view without an owner until addWidget() below gives it back to the host.
    view->setParent(nullptr);
    EXPECT_FALSE(timer.isRunning());
    // Resigning and activating change the frame rate, and a change of rate must not start a
    // stopped timer.
    view->applicationWillResign();
    view->applicationWillActivate();
    EXPECT_FALSE(timer.isRunning()) << "a view out of its window must not tick after activation";

    host->layout()->addWidget(view);
    EXPECT_TRUE(timer.isRunning());
    view->applicationWillResign();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.fps(), 8);
    EXPECT_EQ(timer.interval(), 125);
    view->applicationWillActivate();
    EXPECT_EQ(timer.fps(), 50);
    EXPECT_TRUE(timer.isRunning());

    // The real timer ticks and the view redraws.
    const std::size_t before = view->elapsed.size();
    const int drawsBefore = view->draws;
    // The manual clock stands still here, so the number of ticks is what counts and not the times
    // they hand on.
    EXPECT_TRUE(WidgetTest::waitUntil(
        [&] { return view->elapsed.size() >= before + 3 && view->draws > drawsBefore; }));

    view->stopRendering();
    EXPECT_FALSE(timer.isRunning());
}

TEST(GlView, HandleRunsUnderTheHandleLockAndDrawUnderTheDrawLockNeverBoth)
{
    auto *view = new RecordingView;
    const auto host = GlTestScene::showInHost(view, {200, 150});
    view->timerFired();
    // Draws at once, so the flags set by draw() can be read without waiting for a repaint.
    view->grabFramebuffer();
    ASSERT_GT(view->draws, 0);
    EXPECT_TRUE(view->handleHeldHandleLock);
    EXPECT_FALSE(view->handleHeldDrawLock);
    EXPECT_TRUE(view->drawHeldDrawLock);
    EXPECT_FALSE(view->drawHeldHandleLock);
}

TEST(GlView, TheViewportFollowsTheViewsSize)
{
    auto *view = new RecordingView;
    const auto host = GlTestScene::showInHost(view, {200, 150});
    host->resize(321, 123);
    // The layout passes the host's new size on to the view, possibly through later events, so the
    // test waits before it draws.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return view->size() == QSize(321, 123); }));
    view->grabFramebuffer();
    EXPECT_EQ(view->viewport, (std::array<GLint, 4>{0, 0, 321, 123}));
}

// Qt offers a key event that a child ignores to its parent, so the keys recorded here are those
// the view let through.
class KeyRecordingHost final : public QWidget {
public:
    void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
    std::vector<int> keys;
};

TEST(GlView, EscapeOutsideFullScreenDoesNothingAndOtherKeysGoOn)
{
    KeyRecordingHost host;
    auto *layout = new QVBoxLayout(&host);
    auto *view = new RecordingView;
    layout->addWidget(view);
    host.resize(200, 150);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&host));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    // Escape is consumed by the view even though there is no full screen to leave; the A below
    // travels on to the host.
    EXPECT_TRUE(host.keys.empty());
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(host.keys, std::vector<int>{Qt::Key_A});
}

} // namespace
