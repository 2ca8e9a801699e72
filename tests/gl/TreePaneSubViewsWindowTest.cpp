// The "Virtual Tree" pane's sub views and input as a user meets them in the main window of the
// sample document: the person list and the relatives list focusing the tree, a click and a double
// click on a box, the way back from the editor, the camera under the mouse, the wheel and the keys,
// the restricted scopes, the navigation pad on ticks the test drives, and the marks of a hovered
// box. The pointer is the real one of the X server (QCursor::setPos), as the picking reads it.

#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/PathControl.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/AquaSelectionTopicTableView.h"
#include "gl/tree/views/VirtualTreeChartPane_Navigation.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonList.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonScope.h"
#include "platform/controllers/ArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/TreePaneWindowFixture.h"

#include "app/shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <set>

namespace {

class TreePaneSubViewsWindow : public TreePaneWindowFixture {
protected:
    void SetUp() override
    {
        TreePaneWindowFixture::SetUp();
        // Zack's parents and brother, and Zed's line down to his great-grandchild.
        zebulon = person(u"Zebulon"_qs, u"Zyx"_qs, false);
        zelda = person(u"Zelda"_qs, u"Zyx"_qs, true);
        zane = person(u"Zane"_qs, u"Zyx"_qs, false);
        family(zebulon, zelda, {zeno, zane});
        zeb = person(u"Zeb"_qs, u"Zyx"_qs, false);
        zev = person(u"Zev"_qs, u"Zyx"_qs, false);
        zia = person(u"Zia"_qs, u"Zyx"_qs, true);
        family(zed, nullptr, {zeb});
        family(zeb, nullptr, {zev});
        family(zev, nullptr, {zia});
        VirtualTreeChartPane_Navigation_BaseTrackingView::setTicksDrivenByCaller(false);
    }
    void TearDown() override
    {
        VirtualTreeChartPane_Navigation_BaseTrackingView::setTicksDrivenByCaller(false);
        TreePaneWindowFixture::TearDown();
    }

    VirtualTreeChartPane *openFromZacksEditor()
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(zeno->objectEditFunctionPaneDescription());
        QWidget *button = barButtonWithToolTip(u"_EditPersonPane_CreateVirtualTreeChartButtonToolTip"_qs);
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return dynamic_cast<VirtualTreeChartPane *>(currentPane());
    }
    template <typename T> static T *subView(VirtualTreeChartPane *pane, const QString &name)
    {
        return dynamic_cast<T *>(
            pane->functionPaneContainerView()->functionPaneSubViewControllerWithName(name));
    }
    static VirtualTreeChartPane_PersonList *personList(VirtualTreeChartPane *pane)
    {
        return subView<VirtualTreeChartPane_PersonList>(pane, u"VirtualTreeChartPane_PersonList"_qs);
    }
    static VirtualTreeChartPane_PersonScope *relatives(VirtualTreeChartPane *pane)
    {
        return subView<VirtualTreeChartPane_PersonScope>(pane, u"VirtualTreeChartPane_PersonScope"_qs);
    }
    static VirtualTreeChartPane_Navigation *navigation(VirtualTreeChartPane *pane)
    {
        return subView<VirtualTreeChartPane_Navigation>(pane, u"VirtualTreeChartPane_Navigation"_qs);
    }
    // The window active, so that the view picks under the pointer.
    bool activate(VirtualTree_3DView *view)
    {
        window()->activateWindow();
        return WidgetTest::waitUntil([&] { return view->context() != nullptr && view->isActiveWindow(); });
    }
    // The camera on its targets and the box at its place.
    static bool settle(VirtualTree_3DView *view, VirtualTree_Person *box)
    {
        return WidgetTest::waitUntil(
            [&] {
                const GLEngineVertex f = view->currentFocusedPoint(), t = *box->targetPosition(),
                                     p = box->position();
                const GLEngineVertex r = view->currentRotation(), tr = view->targetRotation();
                return std::abs(f.x - p.x) < 0.05f && std::abs(f.y - p.y) < 0.05f &&
                       std::abs(f.z - p.z) < 0.05f && std::abs(p.x - t.x) < 0.06f &&
                       std::abs(p.y - t.y) < 0.06f &&
                       std::abs(view->currentDistance() - view->targetDistance()) < 0.05f &&
                       std::abs(r.x - tr.x) < 0.05f && std::abs(r.y - tr.y) < 0.05f;
            },
            30000);
    }
    // Where the box stands in the view, from its top-left corner.
    static QPoint pointOf(VirtualTree_3DView *view, const VirtualTree_Person *box)
    {
        view->grabFramebuffer(); // a frame with the camera as it is now
        const GLEngineVertex s = view->screenCoordinatesForVertex(box->position());
        return {int(std::lround(s.x)), view->height() - int(std::lround(s.y))};
    }
    // The pointer moved there; the box under it once the view has picked.
    static VirtualTree_Person *pointAt(VirtualTree_3DView *view, QPoint local)
    {
        QCursor::setPos(view->mapToGlobal(local));
        WidgetTest::waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == local; });
        view->grabFramebuffer();
        WidgetTest::waitUntil([&] { return view->objectUnderMouse() != nullptr; }, 2000);
        return view->objectUnderMouse();
    }
    // A click where the user sees the point, on whatever widget is there.
    static void clickAt(QWidget *widget, QPointF local)
    {
        const QPoint global = widget->mapToGlobal(local.toPoint());
        QWidget *target = QApplication::widgetAt(global);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    }
    // The relatives list in front of the person list, by a click on its tab.
    void showRelativesTab(VirtualTreeChartPane *pane)
    {
        VirtualTreeChartPane_PersonScope *scope = relatives(pane);
        ASSERT_NE(scope, nullptr);
        clickAt(scope->view(), scope->view()->rectForTopBar().center());
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return scope->tableView()->isVisible(); }));
    }
    std::set<QString> shownNames(VirtualTree_3DView *view)
    {
        std::set<QString> names;
        std::lock_guard lock(view->handleLock());
        for (const auto &object : view->meshObjects())
            if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()); box && box->visible())
                names.insert(box->person()->firstName());
        return names;
    }
    static int shownCount(VirtualTree_3DView *view)
    {
        int count = 0;
        std::lock_guard lock(view->handleLock());
        for (const auto &object : view->meshObjects())
            if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()); box && box->visible())
                ++count;
        return count;
    }
    int personCount()
    {
        const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_qs));
        return persons ? int(persons->size()) : -1;
    }
    // The texts of the relatives list's rows, titles in brackets.
    static QStringList relativesRows(VirtualTreeChartPane_PersonScope *scope)
    {
        QStringList rows;
        for (const auto &row : scope->tableView()->items()) {
            if (auto *title = dynamic_cast<AquaSelectionTopicTableView_TopicRow *>(row.get()))
                rows.append(u"[%1]"_qs.arg(title->title()));
            else if (auto *person = dynamic_cast<AquaSelectionTopicTableView_PersonRow *>(row.get()))
                rows.append(person->person()->firstName());
        }
        return rows;
    }
    static QString title(const char *key)
    {
        return u"[%1]"_qs.arg(localizedString(QString::fromLatin1(key)));
    }

    Person *zebulon = nullptr, *zelda = nullptr, *zane = nullptr, *zeb = nullptr, *zev = nullptr,
           *zia = nullptr;
};

TEST_F(TreePaneSubViewsWindow, OpenedFromAnEditorTheTreeCentresTheChosenSpinningBoxAndListsItsRelatives)
{
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    VirtualTreeChartPane_PersonList *list = personList(pane);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectedPerson(), zeno);
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    VirtualTree_Person *box = view->personBoxForPerson(zeno);
    EXPECT_TRUE(box->focused());
    view->setTargetDistance(25.0f);
    ASSERT_TRUE(settle(view, box));
    // In the middle of the view, turning about its own axis.
    const QPoint centre = pointOf(view, box);
    EXPECT_NEAR(centre.x(), view->width() / 2, 2);
    EXPECT_NEAR(centre.y(), view->height() / 2, 2);
    const float turned = box->rotation().y;
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return std::abs(box->rotation().y - turned) > 5.0f; }));
    // The chosen row is in sight.
    const int row = list->personArrayController()->indexOf(zeno);
    ASSERT_GE(row, 0);
    const QRect rowRect = list->tableView()->visualRect(list->tableView()->model()->index(row, 3));
    EXPECT_TRUE(list->tableView()->viewport()->rect().contains(rowRect.center()));
    screenshot(u"virtual-tree-pane-person-list"_qs);

    VirtualTreeChartPane_PersonScope *scope = relatives(pane);
    ASSERT_NE(scope, nullptr);
    showRelativesTab(pane);
    EXPECT_EQ(relativesRows(scope),
              (QStringList{title("_Common_Parents"), u"Zebulon"_qs, u"Zelda"_qs, title("_Common_Partners"),
                           u"Zara"_qs, u"Zita"_qs, title("_Common_Children"), u"Zed"_qs, u"Zoe"_qs,
                           title("_Common_BrothersAndSisters"), u"Zane"_qs}));
    for (const QString &text : relativesRows(scope))
        EXPECT_FALSE(text.startsWith(u"[_"_qs)) << qPrintable(text);
    screenshot(u"virtual-tree-pane-relatives"_qs);

    // A title chosen changes nothing; a relative chosen focuses the tree on her.
    clickRow(scope->tableView(), 0);
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    clickRow(scope->tableView(), 4);
    EXPECT_EQ(pane->currentlyFocusedPerson(), zara);
    EXPECT_TRUE(view->personBoxForPerson(zara)->focused());
    EXPECT_FALSE(box->focused());
    EXPECT_EQ(relativesRows(scope), (QStringList{title("_Common_Partners"), u"Zack"_qs,
                                                 title("_Common_Children"), u"Zed"_qs, u"Zoe"_qs}));
    EXPECT_TRUE(scope->tableView()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(TreePaneSubViewsWindow, AClickOnABoxChoosesItsPersonInAFilteredListAndADoubleClickOpensTheEditor)
{
    VirtualTreeChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    ASSERT_TRUE(activate(view));
    VirtualTreeChartPane_PersonList *list = personList(pane);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->searchField(), nullptr);
    EXPECT_FALSE(list->editButton()->isEnabled()) << "nothing chosen yet";
    EXPECT_EQ(pane->currentlyFocusedPerson(), nullptr);

    // The user finds Zack by name and chooses him.
    typeInto(list->searchField(), u"zack"_qs);
    ASSERT_EQ(list->personArrayController()->count(), 1);
    clickRow(list->tableView(), 0);
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    EXPECT_TRUE(list->editButton()->isEnabled());
    view->setTargetDistance(30.0f);
    ASSERT_TRUE(settle(view, view->personBoxForPerson(zeno)));

    // A filter that leaves him out: the focus goes, the camera stays.
    list->searchField()->setFocus();
    QTest::keyClick(list->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(list->searchField(), u"smith"_qs);
    EXPECT_EQ(list->selectedPerson(), nullptr);
    EXPECT_EQ(pane->currentlyFocusedPerson(), nullptr);
    EXPECT_LT(list->personArrayController()->count(), personCount());

    // A click on Zara's box chooses her in the list, which shows everybody again.
    VirtualTree_Person *hovered = pointAt(view, pointOf(view, view->personBoxForPerson(zara)));
    ASSERT_NE(hovered, nullptr);
    EXPECT_EQ(hovered->person()->lastName(), u"Zyx"_qs);
    const QPoint local = view->mapFromGlobal(QCursor::pos());
    QTest::mouseClick(view, Qt::LeftButton, {}, local);
    EXPECT_TRUE(list->searchField()->text().isEmpty());
    EXPECT_EQ(list->personArrayController()->count(), personCount());
    EXPECT_EQ(list->selectedPerson(), hovered->person());
    EXPECT_EQ(pane->currentlyFocusedPerson(), hovered->person());
    EXPECT_TRUE(hovered->focused());
    screenshot(u"virtual-tree-pane-clicked-box"_qs);

    // A double click opens the person's editor in place of the tree.
    Person *chosen = hovered->person();
    const GLEngineVertex placed = *hovered->targetPosition();
    ASSERT_TRUE(settle(view, hovered));
    ASSERT_EQ(pointAt(view, pointOf(view, hovered)), hovered);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->mapFromGlobal(QCursor::pos()));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return currentPane()->className() == u"EditPersonPane"_qs; }));
    EXPECT_TRUE(pathTitles().last().contains(chosen->firstName()));
    screenshot(u"virtual-tree-pane-double-clicked-editor"_qs);

    // Back along the path bar: the tree again, focused on her.
    PathControl *bar = path()->pathControl();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->pathRects().size(), 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->pathRects().first().center().toPoint());
    auto *back = dynamic_cast<VirtualTreeChartPane *>(currentPane());
    ASSERT_NE(back, nullptr);
    VirtualTree_3DView *again = back->mainView3DView();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(back->currentlyFocusedPerson(), chosen);
    EXPECT_EQ(personList(back)->selectedPerson(), chosen);
    VirtualTree_Person *box = again->personBoxForPerson(chosen);
    EXPECT_TRUE(box->focused());
    EXPECT_EQ(again->focusedObject().get(), box);
    // The tree is what it was: it stands laid out at once, with no new run.
    EXPECT_FALSE(again->isAligning());
    EXPECT_FALSE(back->progressIndicator()->isVisible());
    EXPECT_FALSE(path()->progressIndicator() && path()->progressIndicator()->isVisible());
    EXPECT_EQ(shownCount(again), personCount());
    EXPECT_EQ(box->position().x, box->targetPosition()->x);
    EXPECT_FLOAT_EQ(box->targetPosition()->x, placed.x);
    EXPECT_FLOAT_EQ(box->targetPosition()->y, placed.y);
    EXPECT_FLOAT_EQ(box->targetPosition()->z, placed.z);
    ASSERT_TRUE(settle(again, box));
    const QPoint centre = pointOf(again, box);
    EXPECT_NEAR(centre.x(), again->width() / 2, 2);
    screenshot(u"virtual-tree-pane-walked-back"_qs);

    // After a new child the tree is laid out anew.
    personList(back)->editPerson();
    ASSERT_EQ(currentPane()->className(), u"EditPersonPane"_qs);
    Person *newborn = person(u"Zuri"_qs, u"Zyx"_qs, true);
    family(zeno, zara, {newborn});
    context().processPendingChanges();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->pathRects().first().center().toPoint());
    back = dynamic_cast<VirtualTreeChartPane *>(currentPane());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mainView3DView()->isAligning());
    ASSERT_TRUE(waitForLayout(back->mainView3DView()));
    EXPECT_EQ(back->currentlyFocusedPerson(), chosen);
}

TEST_F(TreePaneSubViewsWindow, TheMouseTheWheelAndTheKeysTurnAndMoveTheCameraWithinItsBounds)
{
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    ASSERT_TRUE(activate(view));
    view->setTargetRotation({20.0f, -30.0f, 0.0f});
    view->setTargetDistance(40.0f);
    ASSERT_TRUE(settle(view, view->personBoxForPerson(zeno)));
    // The pointer in a corner, over no box, so that the press reports nothing.
    QCursor::setPos(view->mapToGlobal(QPoint(8, 8)));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == QPoint(8, 8); }));
    view->grabFramebuffer();

    // A drag: one degree per point, across about the vertical axis, down about the horizontal one.
    WidgetTest::dragWithLeftButton(view, {40, 60}, {140, 110});
    EXPECT_FLOAT_EQ(view->targetRotation().y, -30.0f + 100.0f);
    EXPECT_FLOAT_EQ(view->targetRotation().x, 20.0f + 50.0f);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor) << "back to the arrow once released";
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno) << "the press over no box chose nobody";

    // The wheel: a notch towards the screen comes three lines closer; across it turns.
    const auto wheel = [&](QPoint notches) {
        const QPointF at(8, 8);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), notches, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    };
    wheel({0, 120});
    EXPECT_FLOAT_EQ(view->targetDistance(), 37.0f);
    EXPECT_FLOAT_EQ(view->targetRotation().y, 70.0f) << "scrolling up and down does not turn";
    wheel({120, 0});
    EXPECT_FLOAT_EQ(view->targetRotation().y, 73.0f);
    EXPECT_FLOAT_EQ(view->targetDistance(), 37.0f) << "scrolling across does not move";
    wheel({0, 120 * 100});
    EXPECT_FLOAT_EQ(view->targetDistance(), 3.0f) << "no nearer than the nearest";
    wheel({0, -120 * 200});
    EXPECT_FLOAT_EQ(view->targetDistance(), 300.0f) << "no farther than the farthest";
    wheel({0, 120 * 80});
    EXPECT_FLOAT_EQ(view->targetDistance(), 60.0f);

    // The keys on a clock the test drives: a held left arrow turns by 50 degrees a second.
    double now = 1000.0;
    view->setClock([&now] { return now; });
    const auto seconds = [&](double elapsed) {
        for (int i = 0; i < 10; ++i) {
            now += elapsed / 10.0;
            view->timerFired();
        }
    };
    seconds(0.1); // past the epoch's first second's start
    view->setFocus();
    const float y = view->targetRotation().y;
    QTest::keyPress(view, Qt::Key_Left);
    seconds(1.0);
    EXPECT_NEAR(view->targetRotation().y - y, 50.0f, 0.01f);
    QTest::keyRelease(view, Qt::Key_Left);
    seconds(1.0);
    EXPECT_NEAR(view->targetRotation().y - y, 50.0f, 0.01f) << "stops when released";
    const float x = view->targetRotation().x;
    QTest::keyPress(view, Qt::Key_Down);
    seconds(0.5);
    QTest::keyRelease(view, Qt::Key_Down);
    EXPECT_NEAR(view->targetRotation().x - x, -25.0f, 0.01f);
    QTest::keyPress(view, Qt::Key_Minus, Qt::KeypadModifier);
    seconds(2.0);
    QTest::keyRelease(view, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(view->targetDistance(), 50.0f, 0.01f);
    // The camera eases after its targets.
    seconds(3.0);
    EXPECT_NEAR(view->currentDistance(), 50.0f, 0.5f);
    EXPECT_NEAR(view->currentRotation().y, view->targetRotation().y, 0.5f);
    screenshot(u"virtual-tree-pane-turned"_qs);
}

TEST_F(TreePaneSubViewsWindow, TheSmallScopeHidesWhoIsMoreThanThreeStepsAwayAndAllPersonsBringsThemBack)
{
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    ASSERT_EQ(shownCount(view), personCount());
    QButtonGroup *scope = pane->subTreeSegmentedControl();
    ASSERT_NE(scope, nullptr);
    for (int segment = 0; segment < 3; ++segment)
        EXPECT_TRUE(scope->button(segment)->isEnabled());

    // Three steps: parents and brother, wives, children, grandchild and great-grandchild; not
    // Zed's great-grandchild Zia, nor anybody of the sample.
    QTest::mouseClick(scope->button(2), Qt::LeftButton);
    EXPECT_EQ(pane->valueForKey(u"revealOnlySubTree"_qs).toInt(), 2);
    EXPECT_TRUE(scope->button(2)->isChecked());
    const std::set<QString> small{u"Zack"_qs, u"Zara"_qs, u"Zita"_qs,    u"Zed"_qs,   u"Zoe"_qs,
                                  u"Zeb"_qs,  u"Zev"_qs,  u"Zebulon"_qs, u"Zelda"_qs, u"Zane"_qs};
    EXPECT_EQ(shownNames(view), small);
    EXPECT_EQ(shownCount(view), int(small.size()));
    EXPECT_FALSE(view->isAligning()) << "laid out at once around him";
    VirtualTree_Person *box = view->personBoxForPerson(zeno);
    view->setTargetRotation({20.0f, -30.0f, 0.0f});
    view->setTargetDistance(45.0f);
    ASSERT_TRUE(settle(view, box));
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return view->personBoxForPerson(zev)->colorForMeshsWithUnassignedColors()->a > 0.95f; },
        20000));
    screenshot(u"virtual-tree-pane-small-scope"_qs);

    // Five steps reach Zia too.
    QTest::mouseClick(scope->button(1), Qt::LeftButton);
    std::set<QString> large = small;
    large.insert(u"Zia"_qs);
    EXPECT_EQ(shownNames(view), large);

    // All persons: the others come back, fading in, laid out on the thread.
    QTest::mouseClick(scope->button(0), Qt::LeftButton);
    EXPECT_EQ(pane->valueForKey(u"revealOnlySubTree"_qs).toInt(), 0);
    ASSERT_TRUE(waitForLayout(view));
    EXPECT_EQ(shownCount(view), personCount());
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    view->setTargetDistance(90.0f);
    ASSERT_TRUE(settle(view, box));
    screenshot(u"virtual-tree-pane-all-again"_qs);
}

TEST_F(TreePaneSubViewsWindow, HoldingTheRotationPadsTopEdgeLightsItsTopAndTurnsSixDegreesATick)
{
    VirtualTreeChartPane_Navigation_BaseTrackingView::setTicksDrivenByCaller(true);
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    ASSERT_TRUE(activate(view));
    VirtualTreeChartPane_Navigation *pads = navigation(pane);
    ASSERT_NE(pads, nullptr);
    VirtualTreeChartPane_Navigation_RotationTrackingView *pad = pads->rotationTrackingView();
    ASSERT_TRUE(pad && pad->isVisible());
    view->setTargetRotation({0.0f, 0.0f, 0.0f});
    const QImage idle = pad->grab().toImage();
    const auto hold = [&](QWidget *on, QPoint local) {
        QCursor::setPos(on->mapToGlobal(local));
        WidgetTest::waitUntil([&] { return on->mapFromGlobal(QCursor::pos()) == local; });
        QTest::mousePress(on, Qt::LeftButton, {}, local);
    };

    // Released before the first tick: nothing moves.
    const QPoint top(pad->width() / 2, 0);
    hold(pad, top);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, top);
    pad->timerFired();
    EXPECT_FLOAT_EQ(view->targetRotation().x, 0.0f);

    hold(pad, top);
    EXPECT_TRUE(pad->isTracking());
    pad->timerFired();
    EXPECT_FLOAT_EQ(view->targetRotation().x, 6.0f);
    EXPECT_FLOAT_EQ(view->targetRotation().y, 0.0f) << "in the dead zone across";
    EXPECT_DOUBLE_EQ(pad->highlights().top, 0.8);
    EXPECT_LE(pad->highlights().bottom, 0.0);
    pad->timerFired();
    EXPECT_FLOAT_EQ(view->targetRotation().x, 12.0f);
    // The top half lights up blue; the bottom half stays as it was.
    const QImage lit = pad->grab().toImage();
    const QPoint upper(pad->width() / 2, pad->height() / 4),
        lower(pad->width() / 2 + 30, pad->height() * 3 / 4);
    EXPECT_GT(lit.pixelColor(upper).blue() - lit.pixelColor(upper).red(),
              idle.pixelColor(upper).blue() - idle.pixelColor(upper).red() + 20);
    EXPECT_EQ(lit.pixelColor(lower), idle.pixelColor(lower));
    GlTestScene::savePicture(lit, u"virtual-tree-pane-pad-top-lit"_qs);
    screenshot(u"virtual-tree-pane-pad-top"_qs);

    // Dragged out beyond the top, it steers faster.
    QCursor::setPos(pad->mapToGlobal(QPoint(pad->width() / 2, -pad->height() / 2)));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pad->mapFromGlobal(QCursor::pos()).y() < 0; }));
    pad->timerFired();
    EXPECT_NEAR(view->targetRotation().x, 12.0f + 13.5f, 0.01f);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, top);
    EXPECT_FALSE(pad->isTracking());
    EXPECT_EQ(pad->lastTrackingPoint(), QPointF());
    EXPECT_EQ(pad->grab().toImage().pixelColor(upper), idle.pixelColor(upper)) << "the light goes at once";

    // The zoom pad, held above its centre: closer by 15 × 0.15 a tick, down to the nearest.
    VirtualTreeChartPane_Navigation_ZoomTrackingView *zoom = pads->zoomTrackingView();
    ASSERT_TRUE(zoom && zoom->isVisible());
    view->setTargetDistance(20.0f);
    const QPoint above(zoom->width() / 2, zoom->height() / 4);
    const double offset = (zoom->height() - above.y() - zoom->height() / 2.0) / zoom->height() - 0.1;
    hold(zoom, above);
    zoom->timerFired();
    EXPECT_NEAR(view->targetDistance(), 20.0 - 15.0 * offset, 0.001);
    EXPECT_NEAR(zoom->highlights().top, 2.0 * offset, 1e-6);
    for (int i = 0; i < 10; ++i)
        zoom->timerFired();
    EXPECT_FLOAT_EQ(view->targetDistance(), 3.0f);
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, above);
    // Near the centre, within a tenth of the pad's height: no movement.
    hold(zoom, {zoom->width() / 2, zoom->height() / 2 - zoom->height() / 20});
    zoom->timerFired();
    EXPECT_FLOAT_EQ(view->targetDistance(), 3.0f);
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, {zoom->width() / 2, zoom->height() / 2});
}

TEST_F(TreePaneSubViewsWindow, HoveringABoxBrightensItsRelatives)
{
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    ASSERT_TRUE(activate(view));
    VirtualTree_Person *box = view->personBoxForPerson(zeno);
    // From the side where his brother stands behind him, near enough that nobody else is between.
    view->setTargetRotation({20.0f, 150.0f, 0.0f});
    view->setTargetDistance(9.0f);
    ASSERT_TRUE(settle(view, box));
    VirtualTree_Person *hovered = pointAt(view, pointOf(view, box));
    ASSERT_EQ(hovered, box) << (hovered ? hovered->person()->fullName().toStdString() : "none");
    EXPECT_TRUE(box->highlighted());
    for (const Person *relative : {zara, zita, zed, zoe, zebulon, zelda, zane, zeb})
        EXPECT_TRUE(view->personBoxForPerson(relative)->subHighlighted())
            << qPrintable(relative->firstName());
    EXPECT_FALSE(view->personBoxForPerson(zev)->subHighlighted()) << "beyond the node after Zed's";
    // Zara's colour grows to four times her own.
    VirtualTree_Person *wife = view->personBoxForPerson(zara);
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return wife->colorForMeshsWithUnassignedColors()->r > 3.0f * wife->personColor().r; }, 20000));
    screenshot(u"virtual-tree-pane-hover-relatives"_qs);

    // The pointer off every box: the marks go.
    QCursor::setPos(view->mapToGlobal(QPoint(8, 8)));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !wife->subHighlighted(); }));
    EXPECT_FALSE(box->highlighted());
}

TEST_F(TreePaneSubViewsWindow, ADoubleClickOnABoxWhileFullScreenOpensNoEditor)
{
    VirtualTreeChartPane *pane = openFromZacksEditor();
    ASSERT_NE(pane, nullptr);
    VirtualTree_3DView *view = pane->mainView3DView();
    ASSERT_TRUE(waitForLayout(view));
    QTest::mouseClick(pane->openAsFullScreenButtonWidget(), Qt::LeftButton);
    ASSERT_TRUE(view->isFullScreen());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->window()->isVisible() && view->isVisible(); }));
    VirtualTree_Person *box = view->personBoxForPerson(zeno);
    view->setTargetRotation({20.0f, 150.0f, 0.0f});
    view->setTargetDistance(9.0f);
    ASSERT_TRUE(settle(view, box));
    ASSERT_EQ(pointAt(view, pointOf(view, box)), box);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->mapFromGlobal(QCursor::pos()));
    EXPECT_EQ(currentPane(), pane) << "no editor";
    EXPECT_EQ(pane->currentlyFocusedPerson(), zeno);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    // Windowed again, the double click opens the editor.
    ASSERT_TRUE(activate(view));
    ASSERT_TRUE(settle(view, box));
    ASSERT_EQ(pointAt(view, pointOf(view, box)), box);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->mapFromGlobal(QCursor::pos()));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return currentPane()->className() == u"EditPersonPane"_qs; }));
}

} // namespace
