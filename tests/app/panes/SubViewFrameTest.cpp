/*
 * Shows a grid pane in a real window and sends mouse and drag events to the frames around its sub
 * views. The tests check the close button, the bottom bar, and which sub view of a stack accepts a
 * drop and runs the drop overlay. Open panes, grid paths and button counts are set through static
 * maps and flags before showPane, because showing the pane builds the grid from them. GridFixture
 * resets those statics before each test.
 */
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"

#include "tests/app/panes/SubViewTestSupport.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>

namespace {

using SubViewFrameTest = GridFixture;

TEST_F(SubViewFrameTest, TheTabShowsNameCountAndACloseButtonThatCloses)
{
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridSources")});
    // Only GridEvents gets buttons. GridSources has no entry, so its count is 0 and its bar stays
    // empty.
    GridSubView::buttonCounts().insert(QStringLiteral("GridEvents"), 2);
    Shown shown = showPane(QSize(700, 400));
    shown.scroll->activateWindow();
    // Activation is completed by the window system some time after the request, so the test waits
    // for it before it sends input.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return shown.scroll->isActiveWindow(); }));
    BaseFunctionPaneContainerSubViewController *events =
        shown.container->functionPaneSubViewControllerWithName(QStringLiteral("GridEvents"));
    BaseFunctionPaneContainerSubViewController *sources =
        shown.container->functionPaneSubViewControllerWithName(QStringLiteral("GridSources"));
    FunctionPaneSubViewContainerView *frame = events->view();

    // A bar with buttons is kept; one without is removed and the content reaches the bottom.
    EXPECT_NE(events->bottomButtonBar(), nullptr);
    EXPECT_EQ(sources->bottomButtonBar(), nullptr);
    // With its bar removed, the content of GridSources ends more than 15 pixels lower than that of
    // GridEvents, whose bar still takes up room.
    EXPECT_GT(sources->contentArea()->geometry().bottom(), events->contentArea()->geometry().bottom() + 15);
    EXPECT_EQ(events->containerView(), events->contentView()) << "the content, not the frame's area";

    events->setNumberOfItemsForDisplayName(0);
    EXPECT_EQ(events->numberOfItemsForDisplayName(), 0);

    // Hovering the tab shows the close button; clicking it closes the sub view.
    EXPECT_FALSE(frame->closeButtonShown());
    QTest::mouseMove(frame, frame->rectForTopBar().center().toPoint());
    QMouseEvent hover(QEvent::MouseMove, frame->rectForTopBar().center(),
                      frame->mapToGlobal(frame->rectForTopBar().center()), Qt::NoButton, Qt::NoButton, {});
    // sendEvent runs the handler before it returns, so the button state can be checked on the next
    // line without waiting.
    QApplication::sendEvent(frame, &hover);
    EXPECT_TRUE(frame->closeButtonShown());
    EXPECT_TRUE(WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("sub-view-frame-hover")).ok());
    // A sub view that cannot close never shows the button.
    QMouseEvent hoverSources(QEvent::MouseMove, sources->view()->rectForTopBar().center(),
                             sources->view()->mapToGlobal(sources->view()->rectForTopBar().center()),
                             Qt::NoButton, Qt::NoButton, {});
    // GridSources returns false from canClose, so the same hover leaves its button hidden.
    QApplication::sendEvent(sources->view(), &hoverSources);
    EXPECT_FALSE(sources->view()->closeButtonShown());

    // The button has to be showing from the hover above. Neither events nor frame is used after
    // this click, since closing may end their lifetime.
    QTest::mouseClick(frame, Qt::LeftButton, {}, frame->rectForCloseButton().center().toPoint());
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return !shown.container->isFunctionPaneWithNameOpen(QStringLiteral("GridEvents")); }));
    EXPECT_EQ(shown.container->subViewControllers().size(), 1);
}

TEST_F(SubViewFrameTest, OnlyTheFrontmostOfAStackTakesDrops)
{
    // The flag is shared by all test sub views, so both would take text; only their place in the
    // stack makes the difference below.
    GridSubView::acceptsText = true;
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes")});
    GridSubView::classDefaults().insert(QStringLiteral("GridEvents_layoutGridPath"),
                                        QStringLiteral("L;0.5;V"));
    // The two paths match up to the trailing ";F", which puts both sub views in the same leaf. The
    // asserts below confirm this, and that GridNotes is in front.
    GridSubView::classDefaults().insert(QStringLiteral("GridNotes_layoutGridPath"),
                                        QStringLiteral("L;0.5;V;F"));
    Shown shown = showPane(QSize(600, 400));
    auto *events = static_cast<GridSubView *>(
        shown.container->functionPaneSubViewControllerWithName(QStringLiteral("GridEvents")));
    auto *notes = static_cast<GridSubView *>(
        shown.container->functionPaneSubViewControllerWithName(QStringLiteral("GridNotes")));
    // The rest of the test means nothing unless the two really share a leaf, hence ASSERT rather
    // than EXPECT.
    ASSERT_EQ(events->layoutGridLeafNode(), notes->layoutGridLeafNode()) << "stacked";
    ASSERT_EQ(notes->layoutGridLeafNode()->frontmostController(), notes);
    EXPECT_TRUE(notes->view()->acceptDrops());

    // The drag events keep only a pointer to this object, so it must outlive them.
    QMimeData data;
    data.setText(QStringLiteral("a note"));
    const QPoint middle = notes->view()->rect().center();
    QDragEnterEvent behind(middle, Qt::CopyAction, &data, Qt::LeftButton, {});
    // Sent straight to the hidden view, because a real drag over the stack would reach the front
    // one.
    QApplication::sendEvent(events->view(), &behind);
    EXPECT_FALSE(behind.isAccepted()) << "a sub view behind the front one refuses";
    EXPECT_FALSE(events->view()->dropAnimationRunning());

    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(notes->view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(notes->view()->dropAnimationRunning());
    // Runs one animation step by hand instead of waiting for the timer; a single step brings the
    // line phase to 1.
    notes->view()->dropAnimationTimerFired();
    EXPECT_FLOAT_EQ(notes->view()->dropAnimationLinePhase(), 1);
    EXPECT_TRUE(
        WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("sub-view-frame-drop-target")).ok());

    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(notes->view(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The text arrives exactly once, which shows that entering alone did not already deliver it.
    EXPECT_EQ(notes->dropped, QStringList{QStringLiteral("a note")});
    EXPECT_FALSE(notes->view()->dropAnimationRunning());

    // Text the sub view does not take starts no overlay.
    QMimeData image;
    // The data holds an image and no text, so validateDrop returns IgnoreAction although
    // acceptsText is still true. The refusal comes from the data, not from the flag.
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QDragEnterEvent refused(middle, Qt::CopyAction, &image, Qt::LeftButton, {});
    QApplication::sendEvent(notes->view(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(notes->view()->dropAnimationRunning());
}

} // namespace
