// The layout on its thread: start, stop, the run and its reports.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_3DViewLayout.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"

#include <QMetaObject>

namespace {

auto &layoutOf(std::unique_ptr<VirtualTree_3DViewLayout> &slot, VirtualTree_3DView &view)
{
    if (!slot)
        slot = std::make_unique<VirtualTree_3DViewLayout>(view);
    return slot->layout();
}

} // namespace

void VirtualTree_3DView::startThreadedAlign()
{
    // The scratch storage exists before any thread may use it.
    layoutOf(m_layout, *this);
    m_forceAlignmentThreadToStop = false;
    ++m_alignmentRunsPending;
    // The frames leave the layout the time the renderer takes (see drawRect).
    setFinishFramesOutsideDrawLock(true);
    m_alignmentThreads.emplace_back([this] { runAlignment(true); });
}

void VirtualTree_3DView::stopThreadedAlign()
{
    setForceAlignmentThreadToStop(true);
    // Every thread started, also one still waiting for the running lock, ends before we return.
    for (std::thread &thread : m_alignmentThreads)
        thread.join();
    m_alignmentThreads.clear();
    std::lock_guard running(m_alignmentThreadRunningLock);
}

void VirtualTree_3DView::setForceAlignmentThreadToStop(bool stop)
{
    m_forceAlignmentThreadToStop = stop;
    m_forceAlignmentThreadToStop.notify_all();
}

void VirtualTree_3DView::align()
{
    runAlignment(false);
}

void VirtualTree_3DView::runAlignment(bool ofStartedRun)
{
    std::lock_guard running(m_alignmentThreadRunningLock);
    reportAlignment(true, ofStartedRun);
    layoutOf(m_layout, *this).alignTrees(m_startBoxes);
    reportAlignment(false, ofStartedRun, !m_forceAlignmentThreadToStop);
}

void VirtualTree_3DView::alignForBox(VirtualTree_Person *box)
{
    layoutOf(m_layout, *this).alignForBox(box);
}

void VirtualTree_3DView::alignParentsForBox(VirtualTree_Person *box)
{
    layoutOf(m_layout, *this).alignParentsForBox(box);
}

void VirtualTree_3DView::alignMarriagesForBox(VirtualTree_Person *box)
{
    layoutOf(m_layout, *this).alignMarriagesForBox(box);
}

void VirtualTree_3DView::alignChildrenForBox(VirtualTree_Person *box)
{
    layoutOf(m_layout, *this).alignChildrenForBox(box);
}

void VirtualTree_3DView::noteLayoutLockHold(std::chrono::steady_clock::duration hold)
{
    const double seconds = std::chrono::duration<double>(hold).count();
    double longest = m_longestLayoutLockHold;
    while (seconds > longest && !m_longestLayoutLockHold.compare_exchange_weak(longest, seconds)) {
    }
}

namespace {
// Held while a report is posted and taken first by the report on the main thread: Qt's event queue
// hands the call's captures over, but ThreadSanitizer cannot see the locks inside Qt Core (see
// scripts/sanitize) and would take the hand-over for a race.
std::mutex reportHandOver;
} // namespace

void VirtualTree_3DView::reportAlignment(bool started, bool ofStartedRun, bool complete)
{
    std::lock_guard posting(reportHandOver);
    // Dropped by Qt when the view is gone first; the target is looked at on the main thread.
    QMetaObject::invokeMethod(
        this,
        [this, started, ofStartedRun, complete] {
            {
                std::lock_guard received(reportHandOver);
            }
            // No later run is under way: it would have stopped this one.
            if (!started && ofStartedRun && complete && m_alignmentRunsPending == 1)
                keepLayout();
            const QByteArray &method = started ? m_alignmentStartSelector : m_alignmentEndSelector;
            if (QObject *target = m_alignmentNotificationsTarget.data(); target && !method.isEmpty())
                QMetaObject::invokeMethod(target, method.constData(), Qt::DirectConnection);
            if (!started && ofStartedRun && --m_alignmentRunsPending == 0)
                setFinishFramesOutsideDrawLock(false);
            Q_EMIT alignmentReported(started);
        },
        Qt::QueuedConnection);
}
