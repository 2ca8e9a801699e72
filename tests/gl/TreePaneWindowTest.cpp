// The "Virtual Tree" pane as a user meets it in the main window of the sample document: opened
// from the sidebar and from the editors, unfolding while its spinner turns, laid out again when a
// distance changes, recoloured or reshaped without a new layout, saved as a PNG, shown full
// screen, and closed in the middle of a layout.

#include "gl/engine/views/GLEngineFullScreenWindow.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/TreePaneWindowFixture.h"

#include "app/shell/MainWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// Drives the main window with real clicks and keystrokes, then checks the state of the tree view
// behind the pane. The tests first let a layout finish, since only then do the boxes' targets hold
// their final places. Where a test has to look into a running layout, an observer parks the
// layout's thread: it raises held and sleeps until the test, or a request to stop, lets it go on.
// Such an observer has to be installed before the change that starts the run.
class TreePaneWindow : public TreePaneWindowFixture {
protected:
    // Where the boxes of our family stand from the man's box.
    void expectOurFamilyPlaced(VirtualTree_3DView *view, float p, float c)
    {
        // Every offset is taken from the man's box, so the check does not depend on where the
        // family stands within the whole tree.
        const GLEngineVertex man = at(view, zeno);
        const auto expectFromMan = [&](const Person *who, float x, float y, float z) {
            const GLEngineVertex t = at(view, who);
            EXPECT_FLOAT_EQ(t.x - man.x, x) << who->fullName().toStdString();
            EXPECT_FLOAT_EQ(t.y - man.y, y) << who->fullName().toStdString();
            EXPECT_FLOAT_EQ(t.z - man.z, z) << who->fullName().toStdString();
        };
        // With p = 8 and c = 10 the two women stand at x 16 and 24, the two children at x 8 and y
        // -10, the second of them 2 deeper in z.
        expectFromMan(zara, 2 * p, 0, 0);
        expectFromMan(zita, 3 * p, 0, 0);
        expectFromMan(zed, p, -c, 0);
        expectFromMan(zoe, p, -c, 2);
    }
    // Holds the next layout run at its first tree until released.
    void holdNextRun(VirtualTree_3DView *view)
    {
        // Lowered before the observer goes in; a true left over from an earlier hold would let the
        // run pass straight through.
        released = false;
        view->setAlignmentTreeObserver([this](std::size_t index) {
            if (index != 0)
                return;
            // The value is stored before the notify, because a waiter on an atomic only returns
            // once it sees a changed value.
            held = true;
            held.notify_all();
            released.wait(false);
        });
    }
    void release(VirtualTree_3DView *view)
    {
        // The observer stays installed, but released stays true as well, so later runs no longer
        // stop at their first tree.
        released = true;
        released.notify_all();
        Q_UNUSED(view);
    }

    // GoogleTest builds a new fixture object for each test, so both flags start out false every
    // time.
    std::atomic<bool> held = false;
    std::atomic<bool> released = false;
};

TEST_F(TreePaneWindow, TheSidebarOpensTheWholeTreeWhichUnfoldsAgainWhenTheDistanceChanges)
{
    VirtualTreeChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForLayout(view));
    EXPECT_FALSE(pane->progressIndicator()->isVisible());
    EXPECT_FALSE(pane->progressIndicatorIsAnimating());
    // The store's own count is the yardstick: each stored person must have one visible box once
    // the layout has ended.
    const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_qs));
    ASSERT_TRUE(persons);
    int shown = 0;
    {
        // The object list is read under the view's handle lock, and the inner block gives the lock
        // back before the waits further down.
        std::lock_guard lock(view->handleLock());
        for (const auto &object : view->meshObjects())
            if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
                shown += box->visible() ? 1 : 0;
    }
    EXPECT_EQ(shown, int(persons->size()));
    expectOurFamilyPlaced(view, 8, 10);
    view->setTargetRotation({20.0f, -30.0f, 0.0f});
    view->setTargetDistance(90.0f);
    // The camera eases towards its target distance, so the wait accepts anything within one unit.
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return std::abs(view->currentDistance() - 90.0f) < 1.0f; }, 20000));
    screenshot(u"virtual-tree-pane-laid-out"_qs);

    // A new distance: the run restarts from the origin, the spinner turns until it ends.
    ASSERT_NE(pane->optionsButton(), nullptr);
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pane->optionsView()->isVisible(); }));
    screenshotWithSheet(pane->optionsView()->window(), u"virtual-tree-pane-options"_qs);
    EXPECT_LE(WidgetTest::emptyHeightBelowChildren(pane->optionsView()), 30)
        << "the panel ends below its last option";
    QSpinBox *distance = optionControl<QSpinBox>(pane, u"parentsDistance"_qs);
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->value(), 8);
    // The hold comes before the typing, since the new value starts the run and a later hold could
    // miss the first tree.
    holdNextRun(view);
    distance->setFocus();
    // Selected so that the typed 12 replaces the 8 instead of joining its digits.
    distance->selectAll();
    QTest::keyClicks(distance, u"12"_qs);
    // This wait handles no events, so the run must reach its first tree without help from the GUI
    // thread.
    held.wait(false);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pane->progressIndicator()->isVisible(); }));
    EXPECT_TRUE(pane->progressIndicatorIsAnimating());
    // Reliable only while the run is parked; once released, it gives the boxes new targets.
    EXPECT_FLOAT_EQ(at(view, zara).x, 0.0f) << "every box back at the origin";
    screenshot(u"virtual-tree-pane-spinner"_qs);
    // Must come before the wait for the layout, which could not end while the run is parked.
    release(view);
    ASSERT_TRUE(waitForLayout(view));
    EXPECT_FALSE(pane->progressIndicator()->isVisible());
    EXPECT_FALSE(pane->progressIndicatorIsAnimating());
    EXPECT_EQ(pane->valueForKey(u"parentsDistance"_qs).toInt(), 12);
    // Only the parents' distance grew: the women move to x 24 and 36, the children to x 12, and y
    // stays at -10.
    expectOurFamilyPlaced(view, 12, 10);
    screenshot(u"virtual-tree-pane-wider"_qs);

    // The box model and the colours change without a new layout.
    const GLEngineVertex before = at(view, zita);
    QComboBox *model = optionControl<QComboBox>(pane, u"boxModel"_qs);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->currentData().toInt(), 3);
    // Entries are found by their stored data, so the order of the rows in the list does not
    // matter.
    model->setCurrentIndex(model->findData(2));
    QComboBox *colour = optionControl<QComboBox>(pane, u"personColor"_qs);
    ASSERT_NE(colour, nullptr);
    colour->setCurrentIndex(colour->findData(5));
    EXPECT_FALSE(view->isAligning());
    EXPECT_FLOAT_EQ(at(view, zita).x, before.x);
    // Equal channels mean a colour without any hue; the exact brightness is not checked.
    const GLEngineColor white = view->personBoxForPerson(zita)->personColor();
    EXPECT_FLOAT_EQ(white.r, white.g);
    EXPECT_FLOAT_EQ(white.g, white.b);
    // The drawn colour fades in over several frames, so the picture waits until the box is nearly
    // opaque.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return view->personBoxForPerson(zita)->colorForMeshsWithUnassignedColors()->a > 0.9f; },
        20000));
    screenshot(u"virtual-tree-pane-spheres-white"_qs);

    // The bottom bar: the whole tree is the chosen scope.
    ASSERT_NE(pane->subTreeSegmentedControl(), nullptr);
    // The 0 is the button's id within the group, not its position in the bar.
    EXPECT_TRUE(pane->subTreeSegmentedControl()->button(0)->isChecked());
}

TEST_F(TreePaneWindow, TheEditorsThreeDButtonsOpenTheTreeFocusedOnTheirPerson)
{
    path()->appendFunctionPaneWithFunctionPaneDescription(zeno->objectEditFunctionPaneDescription());
    ASSERT_EQ(currentPane()->className(), u"EditPersonPane"_qs);
    QWidget *button = barButtonWithToolTip(u"_EditPersonPane_CreateVirtualTreeChartButtonToolTip"_qs);
    ASSERT_NE(button, nullptr);
    // A disabled button would swallow the click, and the failure would only show up later as a
    // wrong pane.
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    auto *pane = dynamic_cast<VirtualTreeChartPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), localizedString(u"_VirtualTreeChartPaneName"_qs));
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_NE(view, nullptr);
    // The focus is expected at once, before the layout has ended.
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    VirtualTree_Person *box = view->personBoxForPerson(zeno);
    EXPECT_TRUE(box->focused());
    EXPECT_EQ(view->focusedObject().get(), box);
    ASSERT_TRUE(waitForLayout(view));
    view->setTargetDistance(30.0f);
    // Two motions have to settle: the camera's focused point comes within 0.5 of the box's target
    // in x and y, and the box itself within 0.1 in x.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] {
            const GLEngineVertex f = view->currentFocusedPoint();
            const GLEngineVertex t = *box->targetPosition();
            return std::abs(f.x - t.x) < 0.5f && std::abs(f.y - t.y) < 0.5f &&
                   std::abs(box->position().x - t.x) < 0.1f;
        },
        30000));
    screenshot(u"virtual-tree-pane-focused-from-editor"_qs);

    // From the family editor: its representative person.
    Family *first = zeno->familiesWithPersonAsParent().value(0);
    // The list's value(0) gives null when there is no family, which ends the test here.
    ASSERT_NE(first, nullptr);
    path()->appendFunctionPaneWithFunctionPaneDescription(first->objectEditFunctionPaneDescription());
    ASSERT_EQ(currentPane()->className(), u"EditFamilyPane"_qs);
    button = barButtonWithToolTip(u"_EditFamilyPane_CreateVirtualTreeChartButtonToolTip"_qs);
    ASSERT_TRUE(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    pane = dynamic_cast<VirtualTreeChartPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->currentlyFocusedPerson(), first->representativePerson());
    EXPECT_TRUE(pane->mainView3DView()->personBoxForPerson(first->representativePerson())->focused());
}

TEST_F(TreePaneWindow, ThePaneSavesA4096WidePictureAndShowsItsTreeFullScreen)
{
    VirtualTreeChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    view->setTargetDistance(90.0f);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return std::abs(view->currentDistance() - 90.0f) < 1.0f; }, 20000));
    QTemporaryDir folder;
    const QString file = folder.filePath(u"tree.png"_qs);
    // The chooser answers in place of a file dialog. It is static and thus shared by all views, so
    // it is reset right after the click, before the temporary folder disappears.
    GLEngineView::setSavePathChooser([file](QWidget *) { return file; });
    ASSERT_NE(pane->saveAsPictureButton(), nullptr);
    // Text keys begin with an underscore, so a tooltip that does so was never translated.
    EXPECT_FALSE(pane->saveAsPictureButton()->toolTip().startsWith(u'_'));
    QTest::mouseClick(pane->saveAsPictureButton(), Qt::LeftButton);
    GLEngineView::setSavePathChooser({});
    const QImage saved(file);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 4096);
    // The height keeps the view's proportions and is cut to a whole number: a view of 1000 × 700
    // gives 2867 from 2867.2.
    EXPECT_EQ(saved.height(), int(4096.0 * view->height() / view->width()));

    QTest::mouseClick(pane->openAsFullScreenButtonWidget(), Qt::LeftButton);
    ASSERT_TRUE(view->isFullScreen());
    GLEngineFullScreenWindow *full = view->fullScreenWindow();
    // The view has to take on the window's size first, or the grabbed picture would have the old
    // one.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return full->isVisible() && view->size() == full->size(); }));
    GlTestScene::savePicture(view->grabFramebuffer(), u"virtual-tree-pane-full-screen"_qs);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    // The pane gets the very same view back, not a new one.
    EXPECT_EQ(pane->mainView3DView(), view);
    screenshot(u"virtual-tree-pane-after-full-screen"_qs);
}

TEST_F(TreePaneWindow, LeavingThePaneInTheMiddleOfALayoutEndsTheRunBeforeTheViewGoes)
{
    VirtualTreeChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    // A QPointer turns null when its object is destroyed, which is how the test notices the end of
    // the view.
    QPointer<VirtualTree_3DView> view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    // The next run waits at its first tree until a stop.
    std::atomic<bool> ended = false;
    view->setAlignmentTreeObserver([&, raw = view.data()](std::size_t) {
        held = true;
        held.notify_all();
        // Only the view's stop flag wakes this wait; released plays no part, so leaving the pane
        // must raise that flag.
        raw->forceAlignmentThreadToStopFlag().wait(false);
        ended = true;
    });
    // 14 differs from the 10 in force; a spin box reports no change when it is given the value it
    // already has.
    optionControl<QSpinBox>(pane, u"childsDistance"_qs)->setValue(14);
    held.wait(false);
    ASSERT_TRUE(view->isAligning());
    clickSidebarItem(localizedString(u"_TopLevelList_PersonListPaneName"_qs));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.isNull(); }, 20000)) << "the pane's view goes";
    // Had the view gone without waiting for its run, ended could still be false here.
    EXPECT_TRUE(ended) << "its run had ended first";
}

} // namespace
