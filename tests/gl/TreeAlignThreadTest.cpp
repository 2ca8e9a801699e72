// The 3D tree's layout on its thread over a document: the boxes reach their places, the start and
// end reports arrive on the main thread, and a stop, a second start and the view's end wait for
// the runs. Runs are held at a tree by the view's tree observer until the stop is requested, so
// nothing waits on the clock.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Person.h"
#include "tests/gl/TreeViewFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Hears the reports as the pane does, through its methods' names.
class ReportTarget final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void alignmentDidStart()
    {
        reports.append(QStringLiteral("start"));
        Q_EMIT reported();
    }
    Q_INVOKABLE void alignmentDidEnd()
    {
        reports.append(QStringLiteral("end"));
        Q_EMIT reported();
    }
    QStringList reports;
Q_SIGNALS:
    void reported();
};

class TreeAlignThread : public TreeViewFixture {
protected:
    void SetUp() override
    {
        TreeViewFixture::SetUp();
        view->setParentsDistance(8.0f);
        view->setChildsDistance(10.0f);
        view->setAlignmentNotificationTarget(&target);
        view->setAlignmentNotificationStartSelector("alignmentDidStart");
        view->setAlignmentNotificationEndSelector("alignmentDidEnd");
    }
    // Two trees: a couple with three children, and a man with two wives.
    void twoTrees()
    {
        aaron = person(QStringLiteral("Aaron"), QStringLiteral("A"));
        anna = person(QStringLiteral("Anna"), QStringLiteral("A"), true);
        children = {person(QStringLiteral("Carl"), QStringLiteral("A")),
                    person(QStringLiteral("Cora"), QStringLiteral("A"), true),
                    person(QStringLiteral("Cid"), QStringLiteral("A"))};
        family(aaron, anna, children);
        bob = person(QStringLiteral("Bob"), QStringLiteral("B"));
        wanda = person(QStringLiteral("Wanda"), QStringLiteral("B"), true);
        wilma = person(QStringLiteral("Wilma"), QStringLiteral("B"), true);
        family(bob, wanda);
        family(bob, wilma);
        view->rebuild();
        ASSERT_EQ(view->startBoxes().size(), 2u);
    }
    GLEngineVertex at(const Person *p) { return *view->personBoxForPerson(p)->targetPosition(); }
    void expectAt(const Person *p, float x, float y, float z)
    {
        const GLEngineVertex t = at(p);
        EXPECT_FLOAT_EQ(t.x, x) << p->fullName().toStdString();
        EXPECT_FLOAT_EQ(t.y, y) << p->fullName().toStdString();
        EXPECT_FLOAT_EQ(t.z, z) << p->fullName().toStdString();
    }
    void waitForReports(qsizetype count)
    {
        QSignalSpy spy(&target, &ReportTarget::reported);
        while (target.reports.size() < count)
            ASSERT_TRUE(spy.wait()) << target.reports.join(u' ').toStdString();
    }
    // Holds every run at that tree until a stop is requested, and counts the runs held.
    void holdAt(std::size_t tree)
    {
        // The view itself, not the fixture's pointer, which a test may clear while the run waits.
        view->setAlignmentTreeObserver([this, tree, raw = view.get()](std::size_t index) {
            {
                std::lock_guard lock(m_seenLock);
                m_seen.push_back(std::this_thread::get_id());
            }
            if (index != tree)
                return;
            ++held;
            held.notify_all();
            raw->forceAlignmentThreadToStopFlag().wait(false);
            ++released;
        });
    }
    void waitUntilHeld(int count)
    {
        for (int now = held; now < count; now = held)
            held.wait(now);
    }
    std::vector<std::thread::id> seen()
    {
        std::lock_guard lock(m_seenLock);
        return m_seen;
    }

    ReportTarget target;
    Person *aaron = nullptr, *anna = nullptr, *bob = nullptr, *wanda = nullptr, *wilma = nullptr;
    QList<Person *> children;
    std::atomic<int> held = 0;
    std::atomic<int> released = 0;

private:
    std::mutex m_seenLock;
    std::vector<std::thread::id> m_seen;
};

TEST_F(TreeAlignThread, ARunPlacesTheTreesSideBySideShowsEveryBoxAndReportsOnTheMainThread)
{
    twoTrees();
    view->startThreadedAlign();
    waitForReports(2);
    EXPECT_EQ(target.reports, QStringList({QStringLiteral("start"), QStringLiteral("end")}));

    expectAt(aaron, 0, 0, 0);
    expectAt(anna, 8, 0, 0);
    expectAt(children[0], 4, -10, 0);
    expectAt(children[1], 4, -10, 2);
    expectAt(children[2], 4, -10, 4);
    // The first tree reaches from -0.5 to 8.5; the second's left edge stands 8 beyond it.
    expectAt(bob, 17, 0, 0);
    expectAt(wanda, 33, 0, 0);
    expectAt(wilma, 41, 0, 0);
    std::lock_guard lock(view->handleLock());
    for (const auto &object : view->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            EXPECT_TRUE(box->visible()) << box->person()->fullName().toStdString();
        }
    for (const auto &node : view->nodes())
        EXPECT_TRUE(node->hasConnections());
    EXPECT_GT(view->longestLayoutLockHold(), 0.0);
}

TEST_F(TreeAlignThread, AStopInTheSecondTreeEndsTheRunThereAndTheEndReportStillArrives)
{
    twoTrees();
    holdAt(1);
    view->startThreadedAlign();
    waitUntilHeld(1);
    view->stopThreadedAlign();
    EXPECT_EQ(released, 1) << "the run had ended when the stop returned";
    EXPECT_TRUE(view->alignmentThreadRunningLock().try_lock());
    view->alignmentThreadRunningLock().unlock();
    expectAt(anna, 8, 0, 0);
    // The second tree was not begun.
    expectAt(bob, 0, 0, 0);
    expectAt(wilma, 0, 0, 0);
    waitForReports(2);
    EXPECT_EQ(target.reports, QStringList({QStringLiteral("start"), QStringLiteral("end")}));

    // Without a run a stop returns at once; so does a second one.
    view->stopThreadedAlign();
    view->stopThreadedAlign();
}

TEST_F(TreeAlignThread, ASecondStartWaitsForTheRunAndAStopAlsoReachesTheRunThatWaits)
{
    twoTrees();
    holdAt(0);
    view->startThreadedAlign();
    waitUntilHeld(1);
    view->startThreadedAlign(); // waits for the running lock
    view->stopThreadedAlign();
    EXPECT_EQ(held, 2) << "both runs came to their first tree, one after the other";
    EXPECT_EQ(released, 2);
    const auto order = seen();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_NE(order[0], order[1]);
    // Neither run aligned anything: the waiting one found the stop.
    expectAt(anna, 0, 0, 0);
    expectAt(bob, 0, 0, 0);
    waitForReports(4);
    EXPECT_EQ(target.reports, QStringList({QStringLiteral("start"), QStringLiteral("end"),
                                           QStringLiteral("start"), QStringLiteral("end")}));

    // A synchronous alignment on the main thread after the stop runs alone.
    view->setForceAlignmentThreadToStop(false);
    view->setAlignmentTreeObserver({});
    view->resetTargetPositions();
    view->alignForBox(view->startBoxes()[1]);
    expectAt(bob, 0, 0, 0);
    expectAt(wanda, 16, 0, 0);
    expectAt(wilma, 24, 0, 0);
}

TEST_F(TreeAlignThread, TheViewGoesOnlyAfterItsRunAndAClearedTargetHearsNothing)
{
    twoTrees();
    holdAt(1);
    view->startThreadedAlign();
    waitUntilHeld(1);
    view->setAlignmentNotificationTarget(nullptr);
    QCoreApplication::processEvents();
    view.reset();
    EXPECT_EQ(released, 1) << "the thread had ended when the view was gone";
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.reports.isEmpty()) << target.reports.join(u' ').toStdString();
}

TEST_F(TreeAlignThread, RevealingAllTreesShowsTheLeftOutBoxesFadingInAndLaysThemOut)
{
    twoTrees();
    VirtualTree_Person *wilmaBox = view->personBoxForPerson(wilma);
    wilmaBox->setShouldBeAlignedAndMadeVisible(false);
    GLEngineColor opaque = *wilmaBox->colorForMeshsWithUnassignedColors();
    opaque.a = 1.0f;
    wilmaBox->setColorForMeshsWithUnassignedColors(opaque);
    view->revealAllTrees();
    waitForReports(2);
    view->stopThreadedAlign();
    EXPECT_TRUE(wilmaBox->shouldBeAlignedAndMadeVisible());
    EXPECT_TRUE(wilmaBox->visible());
    EXPECT_LT(wilmaBox->colorForMeshsWithUnassignedColors()->a, 1.0f) << "fades in";
    expectAt(wilma, 41, 0, 0);

    // Again after a changed distance: everything from the origin, wider.
    view->setParentsDistance(10.0f);
    view->revealAllTrees();
    waitForReports(4);
    expectAt(anna, 10, 0, 0);
    expectAt(bob, 21, 0, 0);
    expectAt(wanda, 41, 0, 0);
}

} // namespace

#include "TreeAlignThreadTest.moc"
