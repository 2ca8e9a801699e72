// Floating widgets: placement and clamping, opening and closing with and without fades, what
// Escape, the close button, a click elsewhere and a commit do, and the two looks.

#include "app/ui/BaseFloatingWidget.h"
#include "app/ui/BubbleFloatingWidgetWindowContentView.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "app/ui/FloatingWidgetWindowContentView.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/FloatingWidgetTestSupport.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FloatingWidgetTest : public FloatingWidgetFixture {};

TEST_F(FloatingWidgetTest, RectanglesAreClampedIntoTheUsableArea)
{
    const QRect screen(0, 0, 1000, 800);
    // On this screen the area runs from 10 to 990 across and from 10 to 726 down, the last being
    // 800 less 74.
    const QRect area = screen.adjusted(10, 10, -10, -74);
    // Worked through: at the bottom 726 - 100 = 626, at the right 990 - 200 = 790. A rectangle too
    // wide for the area keeps its right edge at 990 and so starts at -210. One too tall would
    // start at 726 - 900 = -174 and is put at the top, 10, instead. The right and the top edge
    // thus win when both can't be met.
    const struct {
        const char *what;
        QRect requested;
        QRect placed;
    } cases[] = {
        {"inside stays", {100, 100, 200, 100}, {100, 100, 200, 100}},
        {"below the bottom moves up to 74 above the screen's bottom",
         {100, 750, 200, 100},
         {100, 626, 200, 100}},
        {"beyond the right ends 10 inside", {900, 100, 200, 100}, {790, 100, 200, 100}},
        {"left of the area moves right", {-50, 100, 200, 100}, {10, 100, 200, 100}},
        {"above the area moves down", {100, -40, 200, 100}, {100, 10, 200, 100}},
        {"wider than the area aligns right", {0, 100, 1200, 100}, {990 - 1200, 100, 1200, 100}},
        {"taller than the area aligns top", {100, 0, 200, 900}, {100, 10, 200, 900}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BaseFloatingWidget::clampedRect(c.requested, area), c.placed);
    }
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The margins are taken from the screen's whole geometry, not from the part the desktop leaves
    // available.
    EXPECT_EQ(BaseFloatingWidget::usableAreaForPoint(primary.center()), primary.adjusted(10, 10, -10, -74));
    EXPECT_EQ(BaseFloatingWidget::usableAreaForPoint(QPoint(-100000, -100000)),
              primary.adjusted(10, 10, -10, -74))
        << "a point on no screen takes the first screen";
}

TEST_F(FloatingWidgetTest, TheWindowFollowsFromTheContentAndTheTitle)
{
    TestFloatingWidget titled(QSize(100, 50));
    // 100 + 8 + 8 = 116 across, and 28 above the content with 8 below it gives 86 down.
    EXPECT_EQ(titled.windowSizeForContent(QSize(100, 50)), QSize(116, 86));
    // A negative width or height leaves that dimension to the content.
    titled.showAttachedToView(anchorView(), QSize(-1, -1), 0);
    EXPECT_EQ(titled.widgetWindow()->size(), QSize(116, 86));
    EXPECT_EQ(titled.contentView()->geometry(), QRect(8, 28, 100, 50));
    titled.cancel();

    TestFloatingWidget untitled(QSize(100, 50));
    // With no title the room above the content shrinks from 28 to 8, so the height is 50 + 16 =
    // 66. The given width of 300 leaves 300 - 16 = 284 for the content.
    untitled.answeredTitle = QString();
    untitled.showAttachedToView(anchorView(), QSize(300, -1), 0);
    EXPECT_EQ(untitled.widgetWindow()->size(), QSize(300, 66));
    EXPECT_EQ(untitled.contentView()->geometry(), QRect(8, 8, 284, 50)) << "the content follows the window";
    untitled.cancel();

    TestFloatingWidget bubble(QSize(100, 50));
    bubble.look = BaseFloatingWidget::ContentViewClass::Bubble;
    bubble.showAtPoint(QPoint(300, 300));
    // The same margins as the standard look: the pointer's 20 points and 8 take the title's room.
    EXPECT_EQ(bubble.widgetWindow()->size(), QSize(116, 86));
    EXPECT_EQ(bubble.contentView()->geometry(), QRect(8, 28, 100, 50)) << "8 below the bubble's body";
    bubble.cancel();

    TestFloatingWidget untitledBubble(QSize(100, 50));
    untitledBubble.look = BaseFloatingWidget::ContentViewClass::Bubble;
    untitledBubble.answeredTitle = QString();
    untitledBubble.showAtPoint(QPoint(300, 300));
    // The bubble without a title also comes to 50 + 16 = 66.
    EXPECT_EQ(untitledBubble.widgetWindow()->size(), QSize(116, 66));
    untitledBubble.cancel();
}

TEST_F(FloatingWidgetTest, AttachingPlacesTheWindowByAlignment)
{
    QWidget *view = anchorView();
    // In global coordinates, like the window positions compared below. The y value is the view's
    // height, the first row under it.
    const QPoint bottomLeft = view->mapToGlobal(QPoint(0, view->height()));
    const QPoint centre = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    // For a window of 116 by 86, alignment 0 puts its top left corner 10 to the left and 10 below
    // the view's bottom left. Alignment 1 puts its bottom right corner 25 to the right of that
    // point and 25 above it. Alignment 2 centres it, half the size being 58 by 43. A value with no
    // meaning of its own, such as 9, is placed like 0.
    const struct {
        int alignment;
        QPoint topLeft;
    } cases[] = {
        {0, bottomLeft + QPoint(-10, 10)},
        {1, bottomLeft + QPoint(25, -25) - QPoint(116, 86)},
        {2, centre - QPoint(58, 43)},
        {9, bottomLeft + QPoint(-10, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alignment);
        TestFloatingWidget widget(QSize(100, 50));
        widget.showAttachedToView(view, QSize(-1, -1), c.alignment);
        EXPECT_EQ(widget.widgetWindow()->geometry().topLeft(), c.topLeft);
        EXPECT_EQ(widget.originalOrigin(), c.topLeft);
        widget.cancel();
        // A default QPoint is (0, 0), so a forgotten anchor can't be told from one at that very
        // point.
        EXPECT_EQ(widget.originalOrigin(), QPoint()) << "closing forgets the anchor";
    }
    TestFloatingWidget atPoint(QSize(100, 50));
    // Here the point itself becomes the top left corner, with none of the offsets used when
    // attaching to a view.
    atPoint.showAtPoint(QPoint(200, 150));
    EXPECT_EQ(atPoint.widgetWindow()->geometry(), QRect(200, 150, 116, 86));
}

TEST_F(FloatingWidgetTest, EscapeTheCloseButtonAndAClickElsewhereCloseWithoutCommitting)
{
    // Commit is included for contrast: it closes in the same way but is the one case that runs the
    // commit action.
    enum class Way { Escape, CloseButton, ClickElsewhere, Commit };
    for (Way way : {Way::Escape, Way::CloseButton, Way::ClickElsewhere, Way::Commit}) {
        SCOPED_TRACE(int(way));
        TestFloatingWidget widget(QSize(120, 60));
        int commits = 0;
        QStringList told;
        widget.setCommitAction([&] { ++commits; });
        // The first callback hears of the opening, the second of the closing. The second asks
        // isOpen() at that moment, and "close?" in the record would mean that it was told too
        // early.
        widget.setDelegate(
            {[&](BaseFloatingWidget *) { told << u"open"_s; },
             [&](BaseFloatingWidget *w) { told << (w->isOpen() ? u"close?"_s : u"close"_s); }});
        widget.showAttachedToView(anchorView(), QSize(-1, -1), 0);
        ASSERT_TRUE(widget.isOpen());
        ASSERT_TRUE(widget.widgetWindow()->isVisible());
        EXPECT_DOUBLE_EQ(widget.widgetWindow()->windowOpacity(), 1.0) << "no fade: full opacity at once";
        switch (way) {
        case Way::Escape:
            // Sent to the text field inside the content, where the focus would be while typing, so
            // the key has to find its way from there to the widget.
            QTest::keyClick(widget.content()->field, Qt::Key_Escape);
            break;
        case Way::CloseButton: {
            auto *look =
                static_cast<FloatingWidgetWindowContentView *>(widget.widgetWindow()->windowContentView());
            ASSERT_NE(look->closeButton(), nullptr);
            EXPECT_EQ(look->closeButton()->geometry(), QRect(2, 0, 20, 20));
            QTest::mouseClick(look->closeButton(), Qt::LeftButton);
            break;
        }
        case Way::ClickElsewhere:
            // Clicks into the window of the anchor view, which is not part of the floating widget.
            clickThroughWindow(anchorView(), QPoint(5, 5));
            break;
        case Way::Commit:
            widget.commit();
            break;
        }
        EXPECT_FALSE(widget.isOpen());
        EXPECT_FALSE(widget.widgetWindow()->isVisible());
        EXPECT_EQ(commits, way == Way::Commit ? 1 : 0);
        // Exactly one opening and one closing for each way: a widget that announced its closing
        // twice would add an entry.
        EXPECT_EQ(told, (QStringList{u"open"_s, u"close"_s}));
    }
}

TEST_F(FloatingWidgetTest, AShowWhileOpenLeavesTheWidgetWhereItIsAndItShowsAgainAfterClosing)
{
    TestFloatingWidget widget(QSize(120, 60));
    int opened = 0;
    widget.setDelegate({[&](BaseFloatingWidget *) { ++opened; }, {}});
    widget.showAtPoint(QPoint(100, 100));
    // Ignored as a whole: the window doesn't move and the delegate isn't told of another opening.
    widget.showAtPoint(QPoint(300, 300));
    EXPECT_EQ(widget.widgetWindow()->pos(), QPoint(100, 100));
    EXPECT_EQ(opened, 1);
    FloatingWidgetWindow *window = widget.widgetWindow();
    widget.cancel();
    widget.showAtPoint(QPoint(300, 300));
    EXPECT_EQ(widget.widgetWindow(), window) << "the window is kept";
    EXPECT_EQ(widget.widgetWindow()->pos(), QPoint(300, 300));
    // The interface is loaded for the first show only. Later shows reuse the window and its
    // content.
    EXPECT_EQ(widget.nibDidLoadCalls, 1);
    EXPECT_EQ(opened, 2);
}

TEST_F(FloatingWidgetTest, FadesRunToTheirEndAndNeitherShowNorCloseActsMeanwhile)
{
    // Fading depends on this preference. Without it, as in the tests above, the window has full
    // opacity at once.
    UserDefaults::standard().setValue(u"animateFloatingWidgets"_s, 1);
    TestFloatingWidget widget(QSize(120, 60));
    // Created before the show, so that the end of the fade can't be missed.
    QSignalSpy finished(&widget, &BaseFloatingWidget::animationFinished);
    widget.showAtPoint(QPoint(100, 100));
    ASSERT_TRUE(widget.isAnimating());
    EXPECT_LT(widget.widgetWindow()->windowOpacity(), 1.0);
    QTest::keyClick(widget.content()->field, Qt::Key_Escape);
    EXPECT_TRUE(widget.isOpen()) << "Escape during the fade-in does nothing";
    // The 5000 milliseconds are an upper limit; the wait returns as soon as the signal arrives.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(widget.isAnimating());
    EXPECT_TRUE(widget.isOpen());
    EXPECT_DOUBLE_EQ(widget.widgetWindow()->windowOpacity(), 1.0);

    QTest::keyClick(widget.content()->field, Qt::Key_Escape);
    // isOpen() turns false when the fade-out begins, while the window remains on screen until it
    // ends. Code that needs the window to be gone has to wait for didClose.
    EXPECT_FALSE(widget.isOpen());
    EXPECT_TRUE(widget.isAnimating());
    EXPECT_TRUE(widget.widgetWindow()->isVisible()) << "visible while it fades out";
    widget.showAtPoint(QPoint(300, 300));
    EXPECT_FALSE(widget.isOpen()) << "no show during the fade-out";
    // Watching from here is early enough, because didClose is emitted at the end of the fade and
    // not when it begins.
    QSignalSpy closed(&widget, &BaseFloatingWidget::didClose);
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(widget.widgetWindow()->isVisible());
}

// A click elsewhere during the fade-in must not leave the widget open and deaf to Escape.
TEST_F(FloatingWidgetTest, AClickElsewhereDuringTheFadeInClosesTheWidgetWhenTheFadeEnds)
{
    UserDefaults::standard().setValue(u"animateFloatingWidgets"_s, 1);
    TestFloatingWidget widget(QSize(120, 60));
    widget.showAttachedToView(anchorView(), QSize(-1, -1), 0);
    ASSERT_TRUE(widget.isAnimating());
    // Unlike Escape, which is dropped during the fade-in, this click is kept and acted on once the
    // fade has finished. Nothing else in the test closes the widget.
    clickThroughWindow(anchorView(), QPoint(5, 5));
    QSignalSpy closed(&widget, &BaseFloatingWidget::didClose);
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(widget.isOpen());
    EXPECT_FALSE(widget.widgetWindow()->isVisible());
}

TEST_F(FloatingWidgetTest, AMissingInterfaceIsLoggedAndShowsAnEmptyWindow)
{
    // Must exist before the show, which is when the messages are written.
    const LogCollector log;
    TestFloatingWidget widget(QSize(), u"NoSuchWidget.nib"_s);
    widget.showAtPoint(QPoint(100, 100));
    EXPECT_TRUE(log.contains(u"Widget NIB NoSuchWidget.nib not found"_s));
    EXPECT_TRUE(log.contains(u"Widget Content View not found in NIB: NoSuchWidget.nib"_s));
    EXPECT_EQ(widget.nibDidLoadCalls, 0);
    // A failed load doesn't stop the show, so the widget still has to be cancelled like any other.
    EXPECT_TRUE(widget.isOpen());
    widget.cancel();
    widget.showAtPoint(QPoint(100, 100));
    EXPECT_EQ(widget.nibDidLoadCalls, 0) << "later shows reuse the empty window";
}

TEST_F(FloatingWidgetTest, TheLooksDrawTheirParts)
{
    // Both values fit three times the width with a lower limit of 300: 150 gives 450, while 50
    // would give only 150.
    EXPECT_EQ(FloatingWidgetWindowContentView::glossRadiusForWidth(50), 300);
    EXPECT_EQ(FloatingWidgetWindowContentView::glossRadiusForWidth(150), 450);

    TestFloatingWidget bubble(QSize(200, 60));
    bubble.look = BaseFloatingWidget::ContentViewClass::Bubble;
    const QPoint anchor(400, 300);
    // The window is 200 + 16 = 216 wide. The pointer appears for an anchor from 31 to 186 across
    // it and is left out at 30 and at 187, where it would come too near a corner.
    const struct {
        int anchorX; // in the window
        bool pointer;
    } cases[] = {{30, false}, {31, true}, {216 - 30, true}, {216 - 29, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.anchorX);
        // Has to be repeated in each round, since closing forgets the anchor. The window is then
        // shown so far to the left that the anchor falls anchorX pixels into it: for 31 its left
        // edge is at 400 - 31 = 369.
        bubble.setOriginalOrigin(anchor);
        bubble.showAtPoint(anchor - QPoint(c.anchorX, 0));
        auto *look =
            dynamic_cast<BubbleFloatingWidgetWindowContentView *>(bubble.widgetWindow()->windowContentView());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->pointerTip().has_value(), c.pointer);
        EXPECT_EQ(look->closeButton()->geometry(), QRect(0, 20, 20, 20));
        const QImage image = bubble.widgetWindow()->grab().toImage();
        // Row 15 lies in the 20 rows above the bubble's body, which only the pointer fills.
        // Without a pointer the pixel there is fully transparent.
        const QColor nearTip = image.pixelColor(c.anchorX, 15);
        EXPECT_EQ(nearTip.alpha() > 0, c.pointer) << "the pointer is drawn exactly when it is due";
        bubble.cancel();
    }

    TestFloatingWidget standard(QSize(200, 60));
    standard.showAtPoint(QPoint(100, 100));
    const QImage image = standard.widgetWindow()->grab().toImage();
    // The window is 60 + 36 = 96 high, so row 10 falls into the title bar and row 80 into the part
    // below it.
    const QColor titleBar = image.pixelColor(100, 10);
    const QColor body = image.pixelColor(100, 80);
    EXPECT_GT(titleBar.alpha(), 200);
    EXPECT_NE(titleBar.rgb(), body.rgb()) << "the title bar has its own colour";
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the rounded corner is transparent";
}

TEST_F(FloatingWidgetTest, BothLooksCastAShadowThatFollowsTheWindow)
{
    for (const auto look :
         {BaseFloatingWidget::ContentViewClass::Standard, BaseFloatingWidget::ContentViewClass::Bubble}) {
        SCOPED_TRACE(look == BaseFloatingWidget::ContentViewClass::Bubble ? "bubble" : "standard");
        TestFloatingWidget widget(QSize(200, 60));
        widget.look = look;
        widget.showAtPoint(QPoint(300, 300));
        FloatingWidgetWindow *window = widget.widgetWindow();
        // The shadow is a widget of its own, larger than the window by fixed margins, so position
        // and visibility have to be kept in step with the window.
        QWidget *shadow = window->shadowWindow();
        ASSERT_NE(shadow, nullptr);
        EXPECT_TRUE(shadow->isVisible());
        EXPECT_EQ(shadow->geometry(), window->geometry().marginsAdded(FloatingWidgetWindow::shadowMargins()));
        const QImage image = shadow->grab().toImage();
        // Turned from global coordinates into the shadow's own. QRect::bottomLeft() is the last
        // row still inside the window, so 2 further down is the second row below it, halfway
        // across.
        const QPoint belowWindow =
            window->geometry().bottomLeft() - shadow->geometry().topLeft() + QPoint(window->width() / 2, 2);
        EXPECT_GT(image.pixelColor(belowWindow).alpha(), 20) << "dark just under the window";
        EXPECT_LT(image.pixelColor(belowWindow).lightness(), 40);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "gone at the outer corner";

        // It follows a drag of the window and goes with it.
        window->move(window->pos() + QPoint(40, 25));
        EXPECT_EQ(shadow->geometry(), window->geometry().marginsAdded(FloatingWidgetWindow::shadowMargins()));
        widget.cancel();
        EXPECT_FALSE(shadow->isVisible());
    }
}

} // namespace
