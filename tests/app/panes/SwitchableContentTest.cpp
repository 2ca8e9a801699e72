// The sub-view kit in a test pane: a switchable sub view swapping content views made by class name
// from interface files, its loading indicator, the bevelled split view's divider and the float
// animator.

#include "app/panes/BaseFunctionPaneContainerSubViewSwitchableContentController.h"
#include "app/panes/BaseSwitchableContentView.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/ui/BeveledSplitView.h"
#include "app/ui/FloatTargetAnimator.h"
#include "auxiliary/NibRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/app/panes/SubViewTestSupport.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QLabel>
#include <QPainter>
#include <QSplitterHandle>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A content view with a label, which records what it found when its interface loaded.
class GreetingContentView : public BaseSwitchableContentView {
public:
    // Must equal the name under which SetUp registers buildGreeting; with any other name the
    // interface would not be found and no greeting would be shown.
    QString nibName() const override { return u"GreetingContentView.nib"_s; }
    void nibDidLoad() override
    {
        // Reads both values at load time, before the controller hands them over. The first test
        // expects an invalid user info and no host here, so content views must not rely on either
        // inside this hook.
        userInfoAtLoad = userInfo();
        hostAtLoad = hostSubViewController() != nullptr;
    }
    void contentViewDidAddToSuperView() override { ++added; }
    void contentViewWillBeRemovedFromSuperView() override { ++removed; }

    // Both records start at the opposite of the expected result: a valid string and true. If the
    // load hook never ran, the checks for an invalid user info and a missing host would fail
    // instead of passing by accident.
    QVariant userInfoAtLoad{u"unset"_s};
    bool hostAtLoad = true;
    int added = 0;
    int removed = 0;
    // Static, because a freed view can no longer be asked. The tests compare absolute numbers, so
    // an instance left over from one test would upset the next.
    static int alive;
    GreetingContentView() { ++alive; }
    ~GreetingContentView() override { --alive; }
};
int GreetingContentView::alive = 0;

// Names an interface file nobody registered.
class BrokenContentView final : public BaseSwitchableContentView {
public:
    QString nibName() const override { return u"MissingContentView.nib"_s; }
};

// Adds nothing to the base controller but an instance count, so what the tests see is the
// behaviour of the base class.
class SwitchingSubView final : public BaseFunctionPaneContainerSubViewSwitchableContentController {
public:
    static QString subViewDisplayName() { return u"Switching"_s; }
    static int alive;
    SwitchingSubView() { ++alive; }
    ~SwitchingSubView() override { --alive; }
};
int SwitchingSubView::alive = 0;

// The returned root has no parent, so whoever calls the builder takes it over. The layout and the
// label belong to the root and go with it.
QWidget *buildGreeting(QObject *)
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(u"Hello from a content view"_s, view);
    label->setObjectName(u"greeting"_s);
    layout->addWidget(label);
    return view;
}

class SwitchableContentTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // Classes, interface and both defaults have to be in place before showPane: the sub view
        // is looked up straight afterwards, with no separate call that opens it.
        NibRegistry::registerNib(u"GreetingContentView.nib"_s, buildGreeting);
        BaseSwitchableContentView::registerClass(u"GreetingContentView"_s,
                                                 [] { return std::make_unique<GreetingContentView>(); });
        BaseSwitchableContentView::registerClass(u"BrokenContentView"_s,
                                                 [] { return std::make_unique<BrokenContentView>(); });
        SubViewControllerRegistry::registerClass<SwitchingSubView>(u"SwitchingSubView"_s);
        GridPane::defaults().insert(u"openFunctionPaneNames"_s, QStringList{u"SwitchingSubView"_s});
        GridPane::defaults().insert(u"availableFunctionPaneNames"_s, QStringList{u"SwitchingSubView"_s});
        m_shown = showPane(QSize(640, 480));
        // The cast gives null both when the pane did not open the sub view and when it opened
        // another class. The fatal check below then keeps the test body from running with a null
        // pointer.
        m_subView = dynamic_cast<SwitchingSubView *>(
            m_shown.container->functionPaneSubViewControllerWithName(u"SwitchingSubView"_s));
        ASSERT_NE(m_subView, nullptr);
        ASSERT_NE(m_subView->contentView(), nullptr);
    }
    void TearDown() override
    {
        // The pane goes first, while the classes and defaults it was built from are still
        // registered. m_subView was obtained from this pane and must not be used from here on.
        m_shown = {};
        SubViewControllerRegistry::unregisterClass(u"SwitchingSubView"_s);
        BaseSwitchableContentView::unregisterClass(u"GreetingContentView"_s);
        BaseSwitchableContentView::unregisterClass(u"BrokenContentView"_s);
        NibRegistry::unregisterNib(u"GreetingContentView.nib"_s);
        GridPane::defaults().clear();
        GridFixture::TearDown();
    }

    // Searches direct children, so a view counts once it has been placed in the sub view itself. A
    // content view that was made but never placed is not found.
    QList<BaseSwitchableContentView *> shownContentViews() const
    {
        return m_subView->contentView()->findChildren<BaseSwitchableContentView *>(
            Qt::FindDirectChildrenOnly);
    }

    Shown m_shown;
    // Not owned: the pane held in m_shown provides it. ClosingTheSubViewFreesItAndItsContentView
    // destroys it before TearDown, which therefore does not touch it.
    SwitchingSubView *m_subView = nullptr;
};

TEST_F(SwitchableContentTest, SwitchingTwiceLeavesOneContentViewFillingTheSubView)
{
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"GreetingContentView"_s, u"first"_s);
    // Asks for the same class again with other user info. No events are processed before the
    // checks, so the first view has to be deleted during this call; a deferred delete would leave
    // two alive.
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"GreetingContentView"_s, u"second"_s);
    ASSERT_EQ(shownContentViews().size(), 1);
    EXPECT_EQ(GreetingContentView::alive, 1) << "the first view was freed";
    // The static cast holds because SetUp registered this name with a factory that makes a
    // GreetingContentView.
    auto *view = static_cast<GreetingContentView *>(m_subView->currentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->userInfo(), QVariant(u"second"_s));
    EXPECT_EQ(view->hostSubViewController(), m_subView);
    // Hooks ran before the user info and host were set.
    EXPECT_FALSE(view->userInfoAtLoad.isValid());
    EXPECT_FALSE(view->hostAtLoad);
    // The counter belongs to this instance, so the first view's own call does not show up here.
    EXPECT_EQ(view->added, 1);
    EXPECT_EQ(view->geometry(), QRect(QPoint(0, 0), m_subView->contentView()->size()));
    ASSERT_NE(view->contentView(), nullptr);
    EXPECT_EQ(view->contentView()->geometry(), QRect(QPoint(0, 0), view->size()));
    // It follows the sub view's size.
    m_subView->contentView()->resize(400, 260);
    // Read directly after the resize without a turn of the event loop, so both the content view
    // and the widget loaded from the interface must follow synchronously.
    EXPECT_EQ(view->size(), QSize(400, 260));
    EXPECT_EQ(view->contentView()->size(), QSize(400, 260));
    EXPECT_TRUE(WidgetTest::saveScreenshot(m_shown.scroll.get(), u"switchable-content"_s));

    // An empty class name works as a clear: the current view is removed and freed, and none takes
    // its place.
    m_subView->instantiateContentViewWithClassNameWithUserInfo(QString(), {});
    EXPECT_TRUE(shownContentViews().isEmpty());
    EXPECT_EQ(m_subView->currentView(), nullptr);
    EXPECT_EQ(GreetingContentView::alive, 0);
    // Runs with nothing shown, so it proves that an unknown name yields no view. It says nothing
    // about a view that was there before.
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"NoSuchView"_s, {});
    EXPECT_EQ(m_subView->currentView(), nullptr);
}

TEST_F(SwitchableContentTest, AViewWhoseInterfaceIsMissingStaysOutsideTheSubView)
{
    // The class is registered and can be made, but its interface cannot be loaded. This separates
    // a missing interface from a missing class, which gives no view at all.
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"BrokenContentView"_s, 7);
    BaseSwitchableContentView *view = m_subView->currentView();
    ASSERT_NE(view, nullptr) << "the caller still gets the view";
    // A current view is thus no proof that something is on screen; nibHasBeenLoaded tells the two
    // cases apart.
    EXPECT_FALSE(view->nibHasBeenLoaded());
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_TRUE(shownContentViews().isEmpty());
    // Removal also has to work for a view that never got a parent.
    m_subView->removeCurrentView();
    EXPECT_EQ(m_subView->currentView(), nullptr);
}

TEST_F(SwitchableContentTest, ClosingTheSubViewFreesItAndItsContentView)
{
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"GreetingContentView"_s, {});
    ASSERT_EQ(GreetingContentView::alive, 1);
    ASSERT_EQ(SwitchingSubView::alive, 1);
    // Starts the sub view's destruction, so from here the test reads the static counters and
    // leaves m_subView alone.
    m_subView->closeButton();
    // The test runs no event loop of its own, so objects marked with deleteLater would stay alive.
    // A null receiver flushes the pending deletes of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GreetingContentView::alive, 0);
    EXPECT_EQ(SwitchingSubView::alive, 0);
}

TEST_F(SwitchableContentTest, TheLoadingIndicatorIsOneAndStaysCentred)
{
    // Removing an indicator that was never displayed must do nothing.
    m_subView->removeLoadingIndicator();
    EXPECT_EQ(m_subView->loadingIndicator(), nullptr);
    m_subView->contentView()->resize(300, 200);
    m_subView->displayLoadingIndicator();
    // The repeated call is deliberate: a second indicator would make the search by object name
    // below return two.
    m_subView->displayLoadingIndicator();
    ASSERT_NE(m_subView->loadingIndicator(), nullptr);
    EXPECT_EQ(m_subView->contentView()->findChildren<QWidget *>(u"loadingIndicator"_s).size(), 1);
    // Centred at (300 - 32) / 2 = 134 and (200 - 32) / 2 = 84.
    EXPECT_EQ(m_subView->loadingIndicator()->geometry(), QRect(134, 84, 32, 32));
    // Odd sizes put the centre on half a point and show the rounding direction. The indicator has
    // to move without another display call.
    m_subView->contentView()->resize(301, 201);
    EXPECT_EQ(m_subView->loadingIndicator()->pos(), QPoint(135, 85)) << "ceil(150.5 - 16), ceil(100.5 - 16)";
    // The indicator is already up when this view is swapped in, so it must survive the swap and
    // still be shown.
    m_subView->instantiateContentViewWithClassNameWithUserInfo(u"GreetingContentView"_s, {});
    EXPECT_TRUE(m_subView->loadingIndicator()->isVisible()) << "over the new content view";
    EXPECT_TRUE(WidgetTest::saveScreenshot(m_shown.scroll.get(), u"switchable-content-loading"_s));
    m_subView->removeLoadingIndicator();
    EXPECT_EQ(m_subView->loadingIndicator(), nullptr);
    EXPECT_TRUE(m_subView->contentView()->findChildren<QWidget *>(u"loadingIndicator"_s).isEmpty());
}

TEST(BeveledSplitViewTest, TheDividerIsSixPointsWithGripDotsAlongItsMiddle)
{
    // Qt names the direction in which the widgets are laid out, while isVertical speaks of the
    // divider: a horizontal splitter has an upright divider, hence true here and in the calls
    // below.
    BeveledSplitView split(Qt::Horizontal);
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(400, 300);
    split.show();
    EXPECT_EQ(split.handleWidth(), BeveledSplitView::dividerThickness());
    EXPECT_TRUE(split.isVertical());
    // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the two widgets.
    QSplitterHandle *handle = split.handle(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->width(), 6);

    // Side by side, 300 high: dots at x + 2 and y 132, 136 … 160.
    const QList<QRectF> dots = BeveledSplitView::gripDotRects(QRectF(0, 0, 6, 300), true);
    ASSERT_EQ(dots.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dots.at(i), QRectF(2, 132 + 4 * i, 2, 2));
    // A rectangle away from the origin shows that dots are placed relative to it: y is 20 + 2 =
    // 22. The first and last dot lie 28 apart, the same seven steps of 4 as above.
    const QList<QRectF> across = BeveledSplitView::gripDotRects(QRectF(10, 20, 200, 6), false);
    EXPECT_EQ(across.front(), QRectF(84, 22, 2, 2));
    EXPECT_EQ(across.back(), QRectF(112, 22, 2, 2));

    // Drawn: white at the left edge, grey at the right, a dark dot, dark lines at top and bottom.
    QImage image(6, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the comparisons.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        BeveledSplitView::drawDividerInRect(painter, QRectF(0, 0, 6, 300), true);
    }
    // Row 100 lies above the dots, which start at 132, so it shows the plain bevel. The checks
    // below compare within column 3, which keeps the shading across the divider out of the result.
    EXPECT_GT(image.pixelColor(0, 100).lightness(), image.pixelColor(5, 100).lightness());
    EXPECT_LT(image.pixelColor(3, 133).lightness(), image.pixelColor(3, 100).lightness()) << "a grip dot";
    EXPECT_LT(image.pixelColor(3, 0).lightness(), image.pixelColor(3, 100).lightness()) << "the top line";
    EXPECT_LT(image.pixelColor(3, 299).lightness(), image.pixelColor(3, 100).lightness())
        << "the bottom line";
    EXPECT_TRUE(WidgetTest::saveScreenshot(&split, u"beveled-split-view"_s));
}

TEST(FloatTargetAnimatorTest, ApproachesTheTargetExponentiallyAndReportsEveryStep)
{
    // Time moves by hand through this variable. The clock captures it by reference, so it is
    // declared before the animator and outlives it.
    double now = 100;
    FloatTargetAnimator animator;
    animator.setClock([&now] { return now; });
    animator.setTargetValue(0);
    EXPECT_FALSE(animator.isRunning()) << "the target is the current value";

    // Held by pointer so that it can be destroyed halfway through the test.
    auto target = std::make_unique<QObject>();
    QList<float> reported;
    animator.setTargetAndAction(target.get(),
                                [&reported](FloatTargetAnimator &a) { reported.append(a.currentValue()); });
    animator.setSpeedMultiplicator(5);
    animator.setTargetValue(1);
    ASSERT_TRUE(animator.isRunning());
    animator.timerFired(); // the first step after a start does not move
    EXPECT_FLOAT_EQ(animator.currentValue(), 0);
    float expected = 0;
    int steps = 0;
    // The limit of 100 ends the loop even if the animator never finishes.
    while (animator.isRunning() && steps < 100) {
        now += 0.05;
        animator.timerFired();
        // Each step covers 0.05 s times speed 5, a quarter of what is left: 0.25, then 0.4375,
        // then about 0.578.
        expected += (1 - expected) * 0.25f;
        ++steps;
        // The last step lands exactly on the target, while the computed series only comes near it,
        // so that step is checked after the loop.
        if (animator.isRunning()) {
            EXPECT_NEAR(animator.currentValue(), expected, 1e-4) << "a quarter of the rest per step";
        }
    }
    EXPECT_FALSE(animator.isRunning());
    EXPECT_FLOAT_EQ(animator.currentValue(), 1);
    // This adds up to one report per timerFired call: the motionless one before the loop and those
    // counted inside it.
    EXPECT_EQ(reported.size(), steps + 1) << "also the final step";
    EXPECT_FLOAT_EQ(reported.back(), 1);

    // A target that went away hears nothing.
    target.reset();
    // Starts a new run from 1 back to 0. The first tick stands still and the second moves, yet the
    // list must not grow.
    animator.setTargetValue(0);
    animator.timerFired();
    now += 0.05;
    animator.timerFired();
    EXPECT_EQ(reported.size(), steps + 1);

    // With speed 0 the value stays and the timer keeps running until stopped.
    animator.setSpeedMultiplicator(0);
    now += 1;
    animator.timerFired();
    EXPECT_TRUE(animator.isRunning());
    // Taken after one tick at speed 0 and compared after another full second, in which the value
    // must not move.
    const float held = animator.currentValue();
    now += 1;
    animator.timerFired();
    EXPECT_FLOAT_EQ(animator.currentValue(), held);
    animator.stop();
    EXPECT_FALSE(animator.isRunning());
}

TEST(FloatTargetAnimatorTest, RunsOnItsTimerToTheFinishedValue)
{
    FloatTargetAnimator animator(10);
    // Set before the target, because setting a target that differs from the current value starts
    // the run.
    animator.setSpeedMultiplicator(20);
    animator.setTargetValue(12);
    // No clock is injected and no step is made by hand here, so the animator's own timer has to
    // bring the value home while the wait lets events run.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !animator.isRunning(); }));
    EXPECT_FLOAT_EQ(animator.currentValue(), 12);
}

} // namespace
