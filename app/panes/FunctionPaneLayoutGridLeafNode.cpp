/*
 * Keeps one stack of sub view controllers at the bottom of the split tree, and lays it out, draws
 * it and searches it. Adding and removing hold two links in step, the leaf's weak list and each
 * controller's pointer back to its leaf, then announce the frontmost controller and lay out again.
 * Layout pushes the leaf's rect, limited by size preferences, to the controllers unless the
 * placeholder flag is set. In that state a timer advances the phase that drawRect turns into a
 * dash offset. Splitting swaps the leaf for a new split in its host, so the leaf must be owned by
 * a shared_ptr.
 */
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "platform/foundation/LocalizedString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

FunctionPaneLayoutGridLeafNode::FunctionPaneLayoutGridLeafNode(
    FunctionPaneLayoutGridNodeSplittingProtocol *host, FunctionPaneContainerView *containerView)
    : FunctionPaneLayoutGridBaseNode(host, containerView)
{
}

FunctionPaneLayoutGridLeafNode::~FunctionPaneLayoutGridLeafNode()
{
    // The timer's callback captures this leaf as a raw pointer, so ticking has to end before the
    // leaf goes.
    stopPlaceholderAnimationTimer();
    for (const auto &controller : std::as_const(m_controllers)) {
        // A controller may already belong to another leaf, so only a pointer that still names this
        // one is cleared.
        if (controller && controller->layoutGridLeafNode() == this)
            controller->setLayoutGridLeafNode(nullptr);
    }
}

void FunctionPaneLayoutGridLeafNode::redrawAround()
{
    if (FunctionPaneContainerView *view = containerView())
        view->update(rect().adjusted(-20, -20, 20, 20).toAlignedRect());
}

void FunctionPaneLayoutGridLeafNode::makeFrontmostController(
    BaseFunctionPaneContainerSubViewController *controller)
{
    redrawAround();
    m_frontmost = controller;
    updateFrontmostController();
}

void FunctionPaneLayoutGridLeafNode::updateFrontmostController()
{
    // The loop runs over a copy because a callback may change the stack. The copied entries are
    // weak pointers, so a controller destroyed on the way reads as null and is passed over.
    const auto controllers = m_controllers;
    for (const auto &controller : controllers) {
        if (controller)
            controller->layoutGridLeafNodeChangedFrontmostController();
    }
}

void FunctionPaneLayoutGridLeafNode::setIsPlaceholderForSubViewController(bool placeholder)
{
    // The flag must change before the layout below. Switching it off lets that layout hand the
    // controllers the frames that were withheld meanwhile.
    m_placeholder = placeholder;
    if (placeholder)
        startPlaceholderAnimationTimer();
    else
        stopPlaceholderAnimationTimer();
    updateFrameWithRect(rect());
}

bool FunctionPaneLayoutGridLeafNode::placeholderAnimationRunning() const
{
    return m_phaseTimer != nullptr;
}

void FunctionPaneLayoutGridLeafNode::startPlaceholderAnimationTimer()
{
    // Dropping the old timer first means there is at most one. The phase is not reset, so the
    // dashes go on from where they stood.
    stopPlaceholderAnimationTimer();
    m_phaseTimer = std::make_unique<QTimer>();
    m_phaseTimer->setInterval(50);
    QObject::connect(m_phaseTimer.get(), &QTimer::timeout, m_phaseTimer.get(),
                     [this] { placeholderLinePhaseTimer(); });
    m_phaseTimer->start();
}

void FunctionPaneLayoutGridLeafNode::stopPlaceholderAnimationTimer()
{
    // Releasing the pointer makes placeholderAnimationRunning() false at once, although the timer
    // object lives on until the event loop deletes it.
    if (m_phaseTimer) {
        m_phaseTimer->stop();
        m_phaseTimer.release()->deleteLater(); // it may be the sender of the running tick
    }
}

void FunctionPaneLayoutGridLeafNode::placeholderLinePhaseTimer()
{
    // An empty leaf ends its own animation but stays a placeholder, so its outline is still drawn,
    // standing still.
    if (m_controllers.isEmpty()) {
        stopPlaceholderAnimationTimer();
        return;
    }
    // A tick adds 2 to the phase, which is 0.2 line widths at the pen width of 10. With a tick
    // every 50 ms the dashes crawl about 40 units a second.
    m_phase += 2;
    if (FunctionPaneContainerView *view = containerView())
        view->update(rect().toAlignedRect());
}

void FunctionPaneLayoutGridLeafNode::addSubViewController(
    BaseFunctionPaneContainerSubViewController *controller)
{
    // The controller must not be null and should already have left its former leaf, whose list is
    // not touched here.
    m_controllers.append(controller);
    controller->setLayoutGridLeafNode(this);
    // A newcomer goes to the front only if nobody is there, either because the stack was empty or
    // because the frontmost controller was destroyed. Otherwise the current one is announced
    // again, so that the newcomer hears of it too.
    makeFrontmostController(m_frontmost ? m_frontmost.data() : controller);
    updateFrameWithRect(rect());
}

void FunctionPaneLayoutGridLeafNode::removeSubViewController(
    BaseFunctionPaneContainerSubViewController *controller)
{
    if (controller->layoutGridLeafNode() == this)
        controller->setLayoutGridLeafNode(nullptr);
    m_controllers.removeAll(controller);
    // Entries of destroyed controllers go as well, so that the first entry taken below is a live
    // controller.
    m_controllers.removeIf([](const auto &pointer) { return pointer.isNull(); });
    // Losing the frontmost controller brings the oldest remaining one forward. With A, B, C and B
    // in front, removing B shows A, while removing C leaves B in front.
    if (m_frontmost == controller || !m_frontmost)
        m_frontmost = m_controllers.isEmpty() ? nullptr : m_controllers.first().data();
    updateFrontmostController();
    updateFrameWithRect(rect());
}

void FunctionPaneLayoutGridLeafNode::removeAllSubViewControllers()
{
    while (!m_controllers.isEmpty()) {
        BaseFunctionPaneContainerSubViewController *first = m_controllers.first();
        // A destroyed controller's entry is taken out directly, since removeSubViewController()
        // dereferences its argument.
        if (!first) {
            m_controllers.removeFirst();
            continue;
        }
        removeSubViewController(first);
    }
    updateFrameWithRect(rect());
}

QList<BaseFunctionPaneContainerSubViewController *> FunctionPaneLayoutGridLeafNode::subViewControllers() const
{
    // Entries of destroyed controllers are left out, so the result can be shorter than
    // m_controllers.
    QList<BaseFunctionPaneContainerSubViewController *> result;
    for (const auto &controller : m_controllers) {
        if (controller)
            result.append(controller);
    }
    return result;
}

QRectF FunctionPaneLayoutGridLeafNode::updateFrameWithRect(const QRectF &rect)
{
    // The base class gets the new rect even for a placeholder; only the controllers' frames are
    // held back.
    FunctionPaneLayoutGridBaseNode::updateFrameWithRect(rect);
    if (m_placeholder)
        return rect;
    const QList<BaseFunctionPaneContainerSubViewController *> controllers = subViewControllers();
    for (BaseFunctionPaneContainerSubViewController *controller : controllers) {
        QRectF frame(std::round(rect.x()), std::round(rect.y()), std::round(rect.width()),
                     std::round(rect.height()));
        // With 20 units or less on either side the controllers keep their previous frames. The
        // test comes before the limits, so a tiny leaf is not blown up to a minimum size.
        if (frame.width() <= 20 || frame.height() <= 20)
            continue;
        const QSizeF minimum = frameSizePreference(controller, QStringLiteral("minFrameSize"));
        const QSizeF maximum = frameSizePreference(controller, QStringLiteral("maxFrameSize"));
        // The maximum is applied last and wins over a larger minimum. A width of 300 with limits
        // 200 and 250 becomes 250, and the inset below leaves the controller 246.
        frame.setWidth(std::min(std::max(frame.width(), minimum.width()), maximum.width()));
        frame.setHeight(std::min(std::max(frame.height(), minimum.height()), maximum.height()));
        controller->setContainerFrame(frame.adjusted(2, 2, -2, -2));
    }
    return rect;
}

FunctionPaneLayoutGridSplitNode *
FunctionPaneLayoutGridLeafNode::splitNodeWithNewNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node,
                                                     bool newNodeIsFirstNode, bool isVertical)
{
    const std::shared_ptr<FunctionPaneLayoutGridBaseNode> self = shared_from_this(); // alive while replaced
    auto split = std::make_shared<FunctionPaneLayoutGridSplitNode>(hostNode(), containerView(), isVertical);
    // The split needs the leaf's rect before it gets sub nodes, because each setter lays out again
    // with the rect the split holds.
    split->updateFrameWithRect(rect());
    // The exchange must come before the leaf is put into the split. Setting it as a sub node makes
    // the split its host, and the request would then go to the split itself instead of the old
    // host.
    if (hostNode())
        hostNode()->exchangeLayoutGridNode(this, split);
    if (newNodeIsFirstNode) {
        split->setFirstSubNode(std::move(node));
        split->setSecondSubNode(self);
    } else {
        split->setFirstSubNode(self);
        split->setSecondSubNode(std::move(node));
    }
    return split.get();
}

FunctionPaneLayoutGridSplitNode *
FunctionPaneLayoutGridLeafNode::splitNodeWithNewNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node,
                                                     const QPointF &point)
{
    // The larger distance from the centre picks the axis, its sign the side. In a 400 by 300 leaf
    // at the origin, point (50, 120) gives dx -150 and dy -30, so the new node goes left. A tie,
    // such as the exact centre, puts it below.
    const double dx = point.x() - rect().center().x();
    const double dy = point.y() - rect().center().y();
    const bool vertical = std::abs(dy) < std::abs(dx);
    const bool first = vertical ? dx < 0 : dy < 0;
    return splitNodeWithNewNode(std::move(node), first, vertical);
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridLeafNode::findLargestLeafNode()
{
    return this;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridLeafNode::findLeafNodeWithSubViewController(
    const BaseFunctionPaneContainerSubViewController *controller)
{
    for (const auto &held : m_controllers) {
        if (held == controller)
            return this;
    }
    return nullptr;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridLeafNode::findLeafNodeWithSubViewControllerNamed(
    const QString &className, BaseFunctionPaneContainerSubViewController **found)
{
    // On a miss the out parameter is left untouched, so the caller has to initialise it.
    for (const auto &held : m_controllers) {
        if (held && held->className() == className) {
            if (found)
                *found = held;
            return this;
        }
    }
    return nullptr;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridLeafNode::findNodeAtPoint(const QPointF &point)
{
    // The platform's test: the left and top edges belong to the rect, the right and bottom do not.
    const QRectF r = rect();
    // For two leaves meeting at x = 200, a point at exactly 200 therefore belongs to the right one
    // alone.
    const bool inside =
        point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
    return inside ? this : nullptr;
}

QSizeF FunctionPaneLayoutGridLeafNode::minimumSize() const
{
    const QList<BaseFunctionPaneContainerSubViewController *> controllers = subViewControllers();
    if (controllers.isEmpty())
        return {0, 0};
    // Width and height are maximised separately: 200 by 50 and 100 by 150 give 200 by 150. If
    // either result is zero, the leaf reports no minimum at all.
    QSizeF largest(0, 0);
    for (const BaseFunctionPaneContainerSubViewController *controller : controllers)
        largest = largest.expandedTo(frameSizePreference(controller, QStringLiteral("minFrameSize")));
    if (largest.width() <= 0 || largest.height() <= 0)
        return {0, 0};
    return largest;
}

QSizeF FunctionPaneLayoutGridLeafNode::maximumSize() const
{
    // The tightest limit per dimension wins, so 500 by 400 and 300 by 600 give 300 by 400. An
    // empty leaf stays unlimited.
    QSizeF smallest = unlimitedSize();
    for (const BaseFunctionPaneContainerSubViewController *controller : subViewControllers())
        smallest = smallest.boundedTo(frameSizePreference(controller, QStringLiteral("maxFrameSize")));
    return smallest;
}

QString FunctionPaneLayoutGridLeafNode::layoutGridPathForController(
    const BaseFunctionPaneContainerSubViewController *controller) const
{
    // A leaf that is not inside a split has an empty path.
    const FunctionPaneLayoutGridSplitNode *host = hostSplitNode();
    return host ? host->layoutGridPathForNode(this, controller) : QString();
}

void FunctionPaneLayoutGridLeafNode::redirectMouseDownEvent(
    const QPointF &globalPosition, const BaseFunctionPaneContainerSubViewController *except)
{
    const QList<BaseFunctionPaneContainerSubViewController *> controllers = subViewControllers();
    for (BaseFunctionPaneContainerSubViewController *controller : controllers) {
        if (controller != except && controller->view())
            controller->view()->mouseDownAt(controller->view()->mapFromGlobal(globalPosition), Qt::NoModifier,
                                            true);
    }
}

void FunctionPaneLayoutGridLeafNode::drawRect(QPainter &painter, const QRectF &)
{
    if (!m_placeholder)
        return;
    const bool stacking = m_controllers.size() >= 2;
    // The split passes one painter to both sub nodes, so pen, font and hint must be restored for
    // the next one.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 0, 128);
    // The pen of width 10 straddles this path, so the outline covers the band from 10 to 20 units
    // inside the leaf's edge.
    const QRectF outline = rect().adjusted(15, 15, -15, -15);
    QPainterPath path;
    path.addRoundedRect(outline, 15, 15);
    // The shadow: a white copy of the outline.
    QPen shadowPen(QColor(255, 255, 255, 204), 10);
    QPen pen(ink, 10);
    const QList<qreal> dashes = stacking ? QList<qreal>{5, 2} : QList<qreal>{2, 1}; // in line widths
    for (QPen *p : {&shadowPen, &pen}) {
        p->setCapStyle(Qt::FlatCap); // square caps would close the gaps
        p->setDashPattern(dashes);
        // Qt counts the offset in line widths, hence the division by the pen width. The pattern 2
        // and 1 repeats after three widths, so phase 30 looks like phase 0.
        p->setDashOffset(m_phase / 10.0);
    }
    painter.setPen(shadowPen);
    painter.drawPath(path.translated(2, 2)); // the shadow falls right and down
    painter.setPen(pen);
    painter.drawPath(path);

    const QString text = localizedString(stacking ? QStringLiteral("_LayoutGrid_StackWindowHere")
                                                  : QStringLiteral("_LayoutGrid_PlaceWindowHere"));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    const QRectF inset = rect().adjusted(40, 40, -40, -40);
    const QRectF measured =
        QFontMetricsF(font).boundingRect(inset, Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Text that does not fit is left out rather than clipped. In a leaf 200 high the room is 120,
    // and text 40 high starts at 80 below the top.
    if (measured.height() < inset.height()) {
        const QRectF textRect(inset.x(), rect().center().y() - measured.height() / 2, inset.width(),
                              measured.height());
        painter.setPen(QColor(255, 255, 255, 204));
        painter.drawText(textRect.translated(2, 2), Qt::AlignHCenter | Qt::TextWordWrap, text);
        painter.setPen(ink);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text);
    }
    painter.restore();
}
