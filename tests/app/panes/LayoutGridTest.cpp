/*
 * Checks how a pane container arranges its sub views in a tree of split and leaf nodes, and how
 * that tree is rebuilt from one stored path per sub view. A test first fills the class defaults or
 * the user defaults, then calls showPane(), which builds the tree from them, so settings that
 * shape the tree have to be in place before that call. It then acts on the container through node
 * calls, mouse drags, menu actions or key events, and compares the resulting tree, the frames and
 * the paths written back. Sub view controllers move between leaves, while split nodes come and go
 * as leaves empty and fill.
 */
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"

#include "app/ui/MyImagePopUpButton.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/app/panes/SubViewTestSupport.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// Reads the path under the pane's own key, which has the form GridPane_<sub view>_layoutGridPath.
// A path that is absent and one stored as empty compare equal here, because a null QString equals
// an empty one.
QString storedPath(const char *subView)
{
    return UserDefaults::standard().string(QStringLiteral("GridPane_%1_layoutGridPath").arg(text(subView)));
}

class LayoutGridTest : public GridFixture {
protected:
    // The events on the left and the notes on the right, at one half, by the sub views' defaults.
    static void openEventsBesideNotes()
    {
        // The pane and its sub views take these values up when they are built, so the tests call
        // this before showPane(). Both paths name the same split: L and R are its two sides, and
        // the fraction is the place of the shared divider.
        GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                    QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes")});
        GridSubView::classDefaults().insert(QStringLiteral("GridEvents_layoutGridPath"), text("L;0.5;V"));
        GridSubView::classDefaults().insert(QStringLiteral("GridNotes_layoutGridPath"), text("R;0.5;V"));
    }
};

// How a stored path is read when the pane is rebuilt with that one sub view open, and what the
// sub view writes back afterwards.
TEST_F(LayoutGridTest, PathsAreReadIntoTheTreeAndWrittenBack)
{
    // A path runs from the root down, one segment per split, separated by slashes. A full segment
    // holds the side, the divider and the orientation, with F at the end for the front of a stack:
    // R;0.5;H/L;0.5;V is the left part of the lower half.
    struct Case {
        const char *path;
        const char *root;    // the root's kind, orientation and divider
        const char *written; // the path stored after saving
    };
    // With one sub view open, a split on its way has an empty other side and can collapse. The
    // bare L in front of several paths makes an outer split that the collapse uses up, so the
    // inner one survives to be checked. In L/L;0.5/R;0.4;V the two-field segment is skipped, the
    // outer split collapses, and the vertical split at 0.4 is left as the root.
    const Case cases[] = {
        // The empty lower half collapses, the vertical split becomes the root and keeps its empty
        // right part: the collapse does not look below a node it has just collapsed.
        {"L/L;0.65;V", "split V 0.65", "L;0.65;V"},
        {"R;0.3;H/R;0.25;V", "split V 0.25", "R;0.25;V"},
        {"R;0.25;H", "leaf", ""}, // alone, the sub view's split collapses away
        {"", "leaf", ""},
        {"L/R;0.5;X;F", "split H 0.5", "R;0.5;H"}, // any orientation but V is horizontal; no stack, no mark
        {"L;0.5", "leaf", ""},                     // two fields: logged and skipped
        {"L/L;0.5/R;0.4;V", "split V 0.4", "R;0.4;V"},
        {"L/L;zero;V", "split V 0.5", "L;0.5;V"}, // no number: the divider stays
    };
    for (const Case &c : cases) {
        GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                    QStringList{QStringLiteral("GridEvents")});
        UserDefaults::standard().setValue(QStringLiteral("GridPane_GridEvents_layoutGridPath"), text(c.path));
        // Capturing starts before the pane is built, because the message about an invalid path is
        // logged while the path is read.
        LogCapture log;
        Shown shown = showPane();
        FunctionPaneLayoutGridBaseNode *root = shown.container->layoutGridRootNode();
        // The root is turned into a short text so that one comparison covers kind, orientation and
        // divider. Seven significant digits hide the rounding of single precision, so 0.65 prints
        // as 0.65 and not as 0.649999976.
        QString kind = QStringLiteral("leaf");
        if (FunctionPaneLayoutGridSplitNode *split = root->asSplit())
            kind = QStringLiteral("split %1 %2")
                       .arg(split->isVertical() ? QStringLiteral("V") : QStringLiteral("H"))
                       .arg(QString::number(split->dividerPosition(), 'g', 7));
        EXPECT_EQ(kind, text(c.root)) << c.path;
        // Asserted, not just expected, because front() on an empty list in the next check would be
        // undefined.
        ASSERT_EQ(shown.container->subViewControllers().size(), 1);
        EXPECT_NE(shown.container->subViewControllers().front()->layoutGridLeafNode(), nullptr);
        // Saving replaces the path set at the top of the loop, so what is read next is the
        // container's own writing and not the input.
        shown.container->saveLayoutGridPaths();
        EXPECT_EQ(storedPath("GridEvents"), text(c.written)) << c.path;
        // Picks out the two cases with a two-field segment: one has it in the middle of the path,
        // the other consists of nothing else.
        if (text(c.path).contains(u"L;0.5/") || text(c.path) == u"L;0.5") {
            EXPECT_TRUE(log.contains(QStringLiteral("Invalid Path found: L;0.5"))) << c.path;
        }
    }
}

TEST_F(LayoutGridTest, TwoSubViewsSideBySideAndStackedSurviveAReopen)
{
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes")});
    GridSubView::classDefaults().insert(QStringLiteral("GridEvents_layoutGridPath"), text("L;0.4;V"));
    GridSubView::classDefaults().insert(QStringLiteral("GridNotes_layoutGridPath"), text("R;0.4;V"));
    {
        // Laying out the root costs 13 points of the width, so 700 leaves 687. The enclosing block
        // destroys this pane before the second one is built, which makes the reopening read stored
        // values and not live nodes.
        Shown shown = showPane(QSize(700, 400));
        const QList<BaseFunctionPaneContainerSubViewController *> open =
            shown.container->subViewControllers();
        ASSERT_EQ(open.size(), 2);
        EXPECT_EQ(open.at(0)->className(), text("GridEvents")) << "visual order: left first";
        EXPECT_LT(open.at(0)->containerFrame().right(), open.at(1)->containerFrame().left());
        // 0.4 of the 687 points the root gets, less the 2-point inset of each frame.
        EXPECT_NEAR(open.at(0)->containerFrame().width(), std::round(5 + 687 * 0.4f) - 5 - 4, 1.5);
        EXPECT_TRUE(
            WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("layout-grid-side-by-side")).ok());

        // Stack the notes onto the events and store the paths, as a drop does.
        FunctionPaneLayoutGridLeafNode *events = open.at(0)->layoutGridLeafNode();
        // Both leaves are fetched before anything moves, because a controller's leaf changes as
        // soon as it is taken out or added elsewhere.
        FunctionPaneLayoutGridLeafNode *notes = open.at(1)->layoutGridLeafNode();
        // The order matters: the leaf is emptied first, then its split collapses around it and
        // leaves the events' leaf as the root, and then that leaf takes the notes in. After the
        // collapse the notes pointer is not used again, since its node has left the tree.
        notes->removeSubViewController(open.at(1));
        notes->hostSplitNode()->collapseByDroppingNode(notes);
        events->addSubViewController(open.at(1));
        events->makeFrontmostController(open.at(1));
        // The steps above change the tree but the frames have to follow, so the layout is run
        // again before saving and taking the picture.
        shown.container->updateRootNodeFrame();
        shown.container->saveLayoutGridPaths();
        // A path describes splits, and a root leaf has none above it. The stack itself is
        // therefore not stored, which is why the reopened pane below shows two leaves again.
        EXPECT_EQ(storedPath("GridEvents"), QString()) << "a stack in the root leaf keeps no path";
        EXPECT_TRUE(open.at(0)->view()->isTabbed());
        EXPECT_TRUE(
            WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("layout-grid-stacked-tabs")).ok());
    }
    // Reopened (a new pane, as after a restart): the root stack comes back side by side.
    Shown again = showPane(QSize(700, 400));
    const QList<BaseFunctionPaneContainerSubViewController *> open = again.container->subViewControllers();
    ASSERT_EQ(open.size(), 2);
    // Asserted because the next check dereferences the result of asSplit(), which is null for a
    // leaf.
    ASSERT_NE(again.container->layoutGridRootNode()->asSplit(), nullptr);
    EXPECT_TRUE(again.container->layoutGridRootNode()->asSplit()->isVertical())
        << "the largest leaf was wider than high";
}

TEST_F(LayoutGridTest, AStackInANonRootLeafSurvivesAReopenWithItsFront)
{
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes"),
                                            QStringLiteral("GridSources")});
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("GridPane_GridEvents_layoutGridPath"), text("L;0.3;V"));
    defaults.setValue(QStringLiteral("GridPane_GridNotes_layoutGridPath"), text("R;0.3;V"));
    // Notes and Sources share the same segment, so they land in the same right-hand leaf. The
    // trailing F makes Sources its frontmost sub view.
    defaults.setValue(QStringLiteral("GridPane_GridSources_layoutGridPath"), text("R;0.3;V;F"));
    Shown shown = showPane();
    BaseFunctionPaneContainerSubViewController *sources =
        shown.container->functionPaneSubViewControllerWithName(text("GridSources"));
    ASSERT_TRUE(sources);
    FunctionPaneLayoutGridLeafNode *leaf = sources->layoutGridLeafNode();
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->subViewControllers().size(), 2);
    EXPECT_EQ(leaf->frontmostController(), sources);
    EXPECT_TRUE(sources->contentView()->isVisible());
    // The other members of a stack stay in the leaf but their content is hidden, so they still
    // count in subViewControllers().
    EXPECT_FALSE(shown.container->functionPaneSubViewControllerWithName(text("GridNotes"))
                     ->contentView()
                     ->isVisible());
    shown.container->saveLayoutGridPaths();
    // The mark goes back to the front sub view alone; Notes is written without it, so the next
    // opening finds the same front.
    EXPECT_EQ(storedPath("GridSources"), text("R;0.3;V;F"));
    EXPECT_EQ(storedPath("GridNotes"), text("R;0.3;V"));
}

TEST_F(LayoutGridTest, MinimumSizesGrowTheGridBeyondTheScrollView)
{
    openEventsBesideNotes();
    Shown shown = showPane(QSize(313, 300)); // the root gets 300 points of width
    FunctionPaneLayoutGridBaseNode *root = shown.container->layoutGridRootNode();
    // The minima win over the space on offer: 200 + 200 is 400, although the scroll view left 300,
    // so the grid grows and has to be scrolled.
    EXPECT_DOUBLE_EQ(root->rect().width(), 400) << "two minima of 200";
    EXPECT_EQ(shown.container->width(), 402);

    // A scroll view of 300 by 200 lays the root out in (5, 5, 287, 187) when nothing holds it.
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"), QStringList{});
    // Width and height each lose 13 points: 300 becomes 287 and 200 becomes 187. The odd widths of
    // 313 and 813 in the other tests are chosen against this loss and give a root of 300 and 800.
    Shown empty = showPane(QSize(300, 200));
    EXPECT_EQ(empty.container->layoutGridRootNode()->rect(), QRectF(5, 5, 287, 187));
}

TEST_F(LayoutGridTest, SplitterDragsMoveTheDividerAndIgnoreASplitOfNoLength)
{
    openEventsBesideNotes();
    // A root 800 points wide keeps the fractions easy to follow: 80 points of dragging are 0.1 of
    // the divider's range.
    Shown shown = showPane(QSize(813, 400));
    FunctionPaneLayoutGridSplitNode *split = shown.container->layoutGridRootNode()->asSplit();
    ASSERT_TRUE(split);
    const QPoint grip = split->splitterRect().center().toPoint();
    QTest::mousePress(shown.container, Qt::LeftButton, {}, grip);
    // Built by hand so that the move reports the left button as held. As usual for a move in Qt,
    // the button that caused the event is NoButton and the held one is in the buttons argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(80, 0)),
                     shown.container->mapToGlobal(QPointF(grip + QPoint(80, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(shown.container, &move);
    QTest::mouseRelease(shown.container, Qt::LeftButton, {}, grip + QPoint(80, 0));
    // 0.5 + 80 / 800 gives 0.6. The small tolerance allows for single precision.
    EXPECT_NEAR(split->dividerPosition(), 0.5 + 80.0 / 800.0, 1e-5);
    EXPECT_EQ(storedPath("GridEvents"), text("L;0.6;V")) << "a mouse-up stores every path";

    // The minimum clamp wins: 200 of 800 at the least.
    split->dragSplitterWithDeltaX(-1000, 0);
    EXPECT_FLOAT_EQ(split->dividerPosition(), 0.25f);

    // A split laid out with no length takes no drag at all, instead of storing an endless fraction.
    FunctionPaneLayoutGridSplitNode flat(nullptr, nullptr, true);
    // With a width of 0 a vertical split would have to divide the drag distance by zero to get a
    // fraction, so the drag has to be dropped and the divider keeps its initial 0.5.
    flat.updateFrameWithRect(QRectF(0, 0, 0, 100));
    flat.dragSplitterWithDeltaX(5, 0);
    EXPECT_FLOAT_EQ(flat.dividerPosition(), 0.5f);
    EXPECT_TRUE(std::isfinite(flat.dividerPosition()));
}

TEST_F(LayoutGridTest, AFixedSizeSubViewFixesItsSplitAndClampsItsDivider)
{
    openEventsBesideNotes();
    // Minimum and maximum width are both 250, so the events cannot change their width and the
    // split counts as fixed.
    GridSubView::classDefaults().insert(QStringLiteral("GridEvents_minFrameSize"), text("{250, 100}"));
    GridSubView::classDefaults().insert(QStringLiteral("GridEvents_maxFrameSize"), text("{250, 1000}"));
    Shown shown = showPane(QSize(813, 400));
    FunctionPaneLayoutGridSplitNode *split = shown.container->layoutGridRootNode()->asSplit();
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->isFixed());
    // The width decides, not the stored path: 250 of 800 is 0.3125, although the path asks for
    // 0.5.
    EXPECT_FLOAT_EQ(split->dividerPosition(), 250.0f / 800.0f);
    // Unclamped, this drag would put the divider at 350 / 800, or 0.4375. It ends at 0.3125 again.
    split->dragSplitterWithDeltaX(100, 0);
    EXPECT_FLOAT_EQ(split->dividerPosition(), 250.0f / 800.0f) << "the layout after the drag clamps it back";
}

TEST_F(LayoutGridTest, ClosingAndOpeningKeepTheOpenListAndTheSpace)
{
    openEventsBesideNotes();
    Shown shown = showPane(QSize(813, 400));
    LogCapture log;
    shown.container->closeFunctionPaneWithName(text("GridNotes"));
    EXPECT_FALSE(shown.container->isFunctionPaneWithNameOpen(text("GridNotes")));
    // Closing the notes empties their leaf and the split collapses, so the root is now a leaf. The
    // root has to be fetched anew after such a change, as it is further down.
    FunctionPaneLayoutGridLeafNode *root = shown.container->layoutGridRootNode()->asLeaf();
    ASSERT_TRUE(root) << "the other side took the whole space";
    EXPECT_EQ(root->subViewControllers().size(), 1);

    shown.container->closeFunctionPaneWithName(text("GridNotes"));
    EXPECT_TRUE(log.contains(QStringLiteral("Trying to close pane which is not open: GridNotes")));

    // The last sub view of the root leaf: an empty root that names no frontmost sub view.
    shown.container->closeFunctionPaneWithName(text("GridEvents"));
    root = shown.container->layoutGridRootNode()->asLeaf();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isEmpty());
    EXPECT_EQ(root->frontmostController(), nullptr);

    shown.container->openFunctionPaneWithName(text("GridNotes"), false);
    // The second call is refused with a log message. The checks that follow make sure it adds
    // neither a second controller nor a second entry in the open list.
    shown.container->openFunctionPaneWithName(text("GridNotes"), false);
    EXPECT_TRUE(log.contains(QStringLiteral("Trying to open pane which is already open: GridNotes")));
    EXPECT_EQ(shown.container->subViewControllers().size(), 1);
    EXPECT_EQ(shown.pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              QStringList{QStringLiteral("GridNotes")});

    // A class that does not exist is kept in the list and places nothing.
    shown.container->openFunctionPaneWithName(text("GridMissing"), false);
    // The open list and the controllers can differ: an unknown name counts as open although no sub
    // view stands for it, so the number of controllers stays at 1.
    EXPECT_TRUE(shown.container->isFunctionPaneWithNameOpen(text("GridMissing")));
    EXPECT_EQ(shown.container->subViewControllers().size(), 1);

    // Reset: the default list and the default paths of what was open.
    UserDefaults::standard().setValue(QStringLiteral("GridPane_GridNotes_layoutGridPath"), text("L;0.8;H"));
    // The stored path was set to L;0.8;H just before, so finding R;0.5;V afterwards shows that the
    // reset really replaced it. The missing class is gone from the open list too, and the two
    // default sub views are back.
    shown.container->resetFunctionPanes();
    EXPECT_EQ(shown.container->subViewControllers().size(), 2);
    EXPECT_EQ(storedPath("GridNotes"), text("R;0.5;V"));
}

TEST_F(LayoutGridTest, ThePopUpListsTheClassesAndNamesAMissingOne)
{
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents")});
    Shown shown = showPane(QSize(500, 300));
    MyImagePopUpButton *popUp = shown.container->availableSubViewsPopUp();
    ASSERT_TRUE(popUp);
    ASSERT_TRUE(popUp->popUpMenu());
    QStringList titles;
    QList<bool> enabled;
    QList<bool> checked;
    // Separators are left out of the three lists but still count in actions(). Notes is title 2
    // and yet action 3, the index used to trigger it below.
    for (QAction *action : popUp->popUpMenu()->actions()) {
        if (action->isSeparator())
            continue;
        titles.append(action->text());
        enabled.append(action->isEnabled());
        checked.append(action->isChecked());
    }
    // The headline and the reset entry are expected in their localized form, so the two keys in
    // the list are replaced by their texts before the comparison.
    EXPECT_EQ(titles,
              QStringList({text("_FunctionPaneContainerView_AvailablePanesPopUpMenuHeadline"), text("Events"),
                           text("Notes"), text("Sources"), text("PANE CLASS NOT FOUND"),
                           text("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset")})
                  .replaceInStrings(
                      text("_FunctionPaneContainerView_AvailablePanesPopUpMenuHeadline"),
                      localizedString(text("_FunctionPaneContainerView_AvailablePanesPopUpMenuHeadline")))
                  .replaceInStrings(
                      text("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset"),
                      localizedString(text("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset"))));
    // In the order of the titles: the headline cannot be chosen, Events and Notes can, Sources and
    // the missing class cannot, and the reset entry can.
    EXPECT_EQ(enabled, QList<bool>({false, true, true, false, false, true})) << "Sources cannot close";
    EXPECT_EQ(checked, QList<bool>({false, true, false, false, false, false}));
    // Both sides of the title comparison go through localizedString(), so a key without a text
    // would pass there unnoticed. This check catches it.
    EXPECT_NE(localizedString(text("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset")),
              text("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset"))
        << "the key has a text";

    // Choosing "Notes" opens it; choosing it again closes it.
    popUp->popUpMenu()->actions().at(3)->trigger();
    EXPECT_TRUE(shown.container->isFunctionPaneWithNameOpen(text("Notes").prepend(text("Grid"))));
    // popup() returns at once, unlike exec(), so the menu has to be awaited before the picture is
    // taken.
    popUp->popUpMenu()->popup(popUp->mapToGlobal(popUp->menuPosition()));
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return popUp->popUpMenu()->isVisible(); }));
    EXPECT_TRUE(WidgetTest::saveScreenshot(popUp->popUpMenu(), QStringLiteral("layout-grid-pop-up")).ok());
    popUp->popUpMenu()->close();
    // The actions are fetched again after the menu has been shown, so the test does not rely on
    // pointers from before.
    const QList<QAction *> actions = popUp->popUpMenu()->actions();
    actions.at(3)->trigger();
    EXPECT_FALSE(shown.container->isFunctionPaneWithNameOpen(text("GridNotes")));

    // A pane that shows no pop-up has none.
    Shown bare = showPane(QSize(500, 300), false);
    // The second argument of showPane() switches the pop-up off, so callers of
    // availableSubViewsPopUp() must be ready for null.
    EXPECT_EQ(bare.container->availableSubViewsPopUp(), nullptr);
    EXPECT_FALSE(bare.bar->hasItems());
}

TEST_F(LayoutGridTest, TabsOfAStackDivideTheTopBar)
{
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes"),
                                            QStringLiteral("GridSources")});
    Shown shown = showPane(QSize(313, 300));
    // Put all three into the root leaf.
    auto root = std::make_shared<FunctionPaneLayoutGridLeafNode>(shown.container, shown.container);
    // A copy of the list is taken before the loop, because the loop changes the leaves that the
    // controllers belong to.
    const QList<BaseFunctionPaneContainerSubViewController *> open = shown.container->subViewControllers();
    for (BaseFunctionPaneContainerSubViewController *controller : open) {
        // Each controller leaves its old leaf before it enters the new one, so it is not listed in
        // two leaves at once.
        controller->layoutGridLeafNode()->removeSubViewController(controller);
        root->addSubViewController(controller);
    }
    shown.container->exchangeLayoutGridNode(shown.container->layoutGridRootNode(), root);
    // Frames are set in by 2 points on each side, so a leaf 304 wide gives frames of 300.
    root->updateFrameWithRect(QRectF(0, 0, 304, 300)); // frames of 300
    QList<QRectF> tabs;
    for (BaseFunctionPaneContainerSubViewController *controller : root->subViewControllers())
        tabs.append(controller->view()->rectForTopBar());
    // The bar runs from 4 to 296, which is 292 points. A third of that, cut down, is 97: 92 for
    // the tab and 5 for the gap, so tabs start at 4, 101 and 198. The last one has no gap and
    // takes the rest, 98 points.
    EXPECT_EQ(tabs, QList<QRectF>({QRectF(4, 4, 92, 20), QRectF(101, 4, 92, 20), QRectF(198, 4, 98, 20)}));

    // A click on a background tab, which lies in the frontmost frame, brings that sub view forward.
    BaseFunctionPaneContainerSubViewController *front = root->frontmostController();
    BaseFunctionPaneContainerSubViewController *last = root->subViewControllers().back();
    // If the last sub view were already in front, the click would prove nothing.
    ASSERT_NE(front, last);
    QTest::mouseClick(front->view(), Qt::LeftButton, {}, tabs.back().center().toPoint());
    EXPECT_EQ(root->frontmostController(), last);
}

// Sends a key as the window would offer it to the pane's content view.
bool offerKey(FunctionPaneContainerView *container, QEvent::Type type, int key,
              Qt::KeyboardModifiers modifiers)
{
    // The event goes straight to handleEvent(), so the outcome does not depend on which widget has
    // the focus. A true result means the container used the key, false that it passes on.
    QKeyEvent event(type, key, modifiers);
    return container->handleEvent(&event);
}

TEST_F(LayoutGridTest, CtrlAltTabCyclesInVisualOrderAndDigitsPressTheBarButtons)
{
    // The list order differs from the order on screen on purpose: a cycle that followed the list
    // would start with the notes and fail.
    GridPane::defaults().insert(QStringLiteral("openFunctionPaneNames"),
                                QStringList{QStringLiteral("GridNotes"), QStringLiteral("GridEvents"),
                                            QStringLiteral("GridSources")});
    GridSubView::classDefaults().insert(QStringLiteral("GridEvents_layoutGridPath"), text("L;0.5;H"));
    GridSubView::classDefaults().insert(QStringLiteral("GridNotes_layoutGridPath"), text("R;0.5;H/L;0.5;V"));
    GridSubView::classDefaults().insert(QStringLiteral("GridSources_layoutGridPath"),
                                        text("R;0.5;H/R;0.5;V"));
    // The button count and the disabled second button are set before showPane(), so that they are
    // known when the bars are built.
    GridSubView::buttonCounts().insert(QStringLiteral("GridEvents"), 3);
    GridSubView::disableSecondButton = true;
    Shown shown = showPane(QSize(813, 600));
    FunctionPaneContainerView *container = shown.container;
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::AltModifier;

    EXPECT_FALSE(offerKey(container, QEvent::KeyPress, Qt::Key_Tab, both)) << "navigation is off by default";
    // The container already exists at this point, so the setting has to be looked up when a key
    // arrives, not when the pane is built.
    UserDefaults::standard().setValue(QStringLiteral("keyboardPaneNavigationEnabled"), 1);

    QStringList visited;
    // Four steps for three sub views: the last one shows the wrap back to the first.
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(offerKey(container, QEvent::KeyPress, Qt::Key_Tab, both));
        visited.append(container->focusedController()->className());
    }
    EXPECT_EQ(visited,
              QStringList({text("GridEvents"), text("GridNotes"), text("GridSources"), text("GridEvents")}))
        << "top to bottom, then left to right, wrapping";
    EXPECT_TRUE(
        WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("layout-grid-keyboard-focus")).ok());

    // Digits count the bar's buttons; the disabled second one does nothing and the key goes on.
    auto *events = static_cast<GridSubView *>(container->focusedController());
    EXPECT_FALSE(offerKey(container, QEvent::KeyPress, Qt::Key_2, both));
    EXPECT_TRUE(events->presses.isEmpty());
    EXPECT_FALSE(offerKey(container, QEvent::KeyPress, Qt::Key_4, both)) << "only three buttons";
    EXPECT_TRUE(offerKey(container, QEvent::KeyPress, Qt::Key_3, both));
    // Presses are counted from 1, like the digit keys, so key 3 is recorded as 3. The keys 2 and 4
    // left no entry.
    EXPECT_EQ(events->presses, QList<int>({3}));
    EXPECT_EQ(container->focusedController(), nullptr) << "a pressed button ends the focus";
    // The press ended the container's own focus but put the keyboard focus into a field of the
    // events. The next step relies on that to find the sub view again.
    EXPECT_TRUE(events->field()->hasFocus());

    // Holding both modifiers focuses the sub view of the keyboard focus; releasing them ends it.
    ASSERT_TRUE(offerKey(container, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier));
    // The press of Alt was sent with Ctrl alone among its modifiers, so the container has to count
    // the pressed key itself to see that both are held.
    EXPECT_EQ(container->focusedController(), events);
    EXPECT_TRUE(offerKey(container, QEvent::KeyRelease, Qt::Key_Alt, both));
    EXPECT_EQ(container->focusedController(), nullptr);
    // The first release already ended the focus, so this one has nothing left to do and is not
    // used up.
    EXPECT_FALSE(offerKey(container, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier));
}

// Drags a frame by its tab from one point of the container to another, with the modifiers held.
// `beforeDrop` runs after the last step, while the drag still holds.
void dragTab(FunctionPaneSubViewContainerView *frame, FunctionPaneContainerView *container, const QPoint &to,
             Qt::KeyboardModifiers modifiers, const std::function<void()> &beforeDrop = {})
{
    // Starting 20 points right of the centre keeps the press on the tab, provided the tab is wide
    // enough.
    const QPoint start = frame->rectForTopBar().center().toPoint() + QPoint(20, 0);
    QTest::mousePress(frame, Qt::LeftButton, modifiers, start);
    QPoint global = frame->mapToGlobal(start) + QPoint(2, 0); // a first step that stays on the tab
    QMouseEvent nudge(QEvent::MouseMove, QPointF(frame->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(frame, &nudge);
    const QPoint target = container->mapToGlobal(to);
    for (int i = 1; i <= 4; ++i) {
        // Four equal steps along a straight line in global coordinates; at i = 4 the step is
        // exactly the target.
        const QPoint step = global + (target - global) * i / 4;
        // The frame can move along with the drag, so the local position is worked out from the
        // global one at each step. A local position computed once would drift.
        QMouseEvent move(QEvent::MouseMove, QPointF(frame->mapFromGlobal(step)), QPointF(step), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(frame, &move);
    }
    // The callback is optional, and calling an empty std::function would throw.
    if (beforeDrop)
        beforeDrop();
    QTest::mouseRelease(frame, Qt::LeftButton, modifiers, frame->mapFromGlobal(target));
}

TEST_F(LayoutGridTest, DraggingATabPlacesTheSubViewBesideOrOntoAnother)
{
    openEventsBesideNotes();
    // Moving has to be allowed for a drag to rearrange anything; the end of the test switches it
    // off to show the difference.
    UserDefaults::standard().setValue(QStringLiteral("panePositionsEditable"), true);
    Shown shown = showPane(QSize(813, 600));
    FunctionPaneContainerView *container = shown.container;
    BaseFunctionPaneContainerSubViewController *notes =
        container->functionPaneSubViewControllerWithName(text("GridNotes"));
    BaseFunctionPaneContainerSubViewController *events =
        container->functionPaneSubViewControllerWithName(text("GridEvents"));

    // With Shift onto the events: one leaf holds both, and the emptied leaf is gone.
    dragTab(notes->view(), container, QPoint(200, 300), Qt::ShiftModifier, [&] {
        // The root is already a leaf before the drop: the notes' old leaf collapsed during the
        // drag, and the events took the whole space.
        FunctionPaneLayoutGridLeafNode *target = container->layoutGridRootNode()->asLeaf();
        // Inside a lambda this assertion leaves the lambda and not the test, so the drop still
        // happens and the checks after it still run.
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->isPlaceholderForSubViewController()) << "the stack outline shows mid-drag";
        EXPECT_TRUE(
            WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("layout-grid-outline-stack")).ok());
    });
    ASSERT_TRUE(container->layoutGridRootNode()->asLeaf());
    EXPECT_EQ(container->layoutGridRootNode()->asLeaf()->subViewControllers().size(), 2);
    EXPECT_EQ(notes->layoutGridLeafNode()->frontmostController(), notes);
    EXPECT_FALSE(notes->layoutGridLeafNode()->isPlaceholderForSubViewController());

    // Without Shift, into the lower zone of the stack: beside it, below.
    dragTab(notes->view(), container, QPoint(400, 560), {}, [&] {
        // Here the notes are dragged out of their own stack, so the leaf that shows the outline is
        // the one they still belong to.
        EXPECT_TRUE(notes->layoutGridLeafNode()->isPlaceholderForSubViewController());
        EXPECT_TRUE(notes->layoutGridLeafNode()->placeholderAnimationRunning());
        EXPECT_TRUE(
            WidgetTest::saveScreenshot(shown.scroll.get(), QStringLiteral("layout-grid-outline-place")).ok());
    });
    EXPECT_FALSE(notes->layoutGridLeafNode()->placeholderAnimationRunning())
        << "the outline stops with the drop";
    FunctionPaneLayoutGridSplitNode *split = container->layoutGridRootNode()->asSplit();
    ASSERT_TRUE(split);
    EXPECT_FALSE(split->isVertical());
    // Dropping below makes the notes the second sub node of a horizontal split, which is the R
    // side in the stored path; the events become L.
    EXPECT_EQ(split->secondSubNode()->asLeaf()->subViewControllers(),
              QList<BaseFunctionPaneContainerSubViewController *>({notes}));
    EXPECT_EQ(storedPath("GridNotes"), text("R;0.5;H"));
    EXPECT_EQ(storedPath("GridEvents"), text("L;0.5;H"));
    EXPECT_GT(notes->containerFrame().top(), events->containerFrame().bottom())
        << "the frame snapped into its leaf";

    // With moving off, a drag only brings the tab forward.
    UserDefaults::standard().setValue(QStringLiteral("panePositionsEditable"), false);
    // The target lies over the events, where a drop would have moved the notes. The same split
    // pointer as before shows that the tree was not rebuilt.
    dragTab(notes->view(), container, QPoint(200, 100), {});
    EXPECT_EQ(container->layoutGridRootNode()->asSplit(), split);
}

// In a grid smaller than the pointer's least place no leaf lies under the pointer: the step is
// skipped instead of following a missing target.
TEST_F(LayoutGridTest, ADragInAGridTooSmallForThePointerFindsNoTargetAndGoesOn)
{
    openEventsBesideNotes();
    for (const char *name : {"GridEvents", "GridNotes"}) {
        // Each sub view is held between 4 and 6 points, so the grid stays a few points wide
        // whatever the scroll view offers.
        GridSubView::classDefaults().insert(text(name) + QStringLiteral("_minFrameSize"), text("{4, 4}"));
        GridSubView::classDefaults().insert(text(name) + QStringLiteral("_maxFrameSize"), text("{6, 6}"));
    }
    UserDefaults::standard().setValue(QStringLiteral("panePositionsEditable"), true);
    Shown shown = showPane(QSize(300, 300));
    FunctionPaneContainerView *container = shown.container;
    EXPECT_LT(container->layoutGridRootNode()->rect().right(), 20) << "the maxima keep the grid tiny";
    BaseFunctionPaneContainerSubViewController *notes =
        container->functionPaneSubViewControllerWithName(text("GridNotes"));
    // The tiny frames leave no tab to grab: start the move by hand, as a press on the tab would.
    notes->view()->setGeometry(0, 0, 60, 60);
    // The target at (200, 200) is far outside a grid that ends before 20, so the drag has no leaf
    // to offer a place in. What counts is that it runs to its end and both sub views are still
    // there.
    dragTab(notes->view(), container, QPoint(200, 200), {});
    EXPECT_EQ(container->subViewControllers().size(), 2);
}

} // namespace
