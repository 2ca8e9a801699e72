/*
 * Works out the frame's rectangles from its size and its place in the leaf's stack, and turns
 * mouse and drag events into clicks, moves through the layout grid and drops. A press goes through
 * mouseDownAt, which may arm a move; later mouse moves run moveStep, which rearranges the grid
 * while the pointer travels, and the release ends in finishMove, which saves the result. The
 * controller is held by a QPointer that turns null when it is deleted, hence the tests before use.
 * Drops run apart from this: an accepted drag starts a timer whose ticks repaint the overlay.
 */
#include "app/panes/FunctionPaneSubViewContainerView.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <cmath>

// Drawn over the content while accepted data is dragged over the frame.
class FunctionPaneSubViewContainerView::DropOverlay final : public QWidget {
public:
    explicit DropOverlay(FunctionPaneSubViewContainerView *frame) : QWidget(frame), m_frame(frame)
    {
        // Mouse events go to the widgets beneath, so the overlay takes no clicks meant for the
        // frame or its content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With no background of its own, the overlay lets the content show through its translucent
        // paint.
        setAttribute(Qt::WA_NoSystemBackground);
        // Hidden explicitly, as a child would otherwise appear together with its parent;
        // startDropAnimation shows it.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_frame->dropAnimationRunning())
            return;
        QPainter painter(this);
        // The overlay is given the frame's whole rect(), so the frame's own rectangles fit here
        // without conversion.
        m_frame->paintDropOverlay(painter);
    }

private:
    FunctionPaneSubViewContainerView *m_frame;
};

FunctionPaneSubViewContainerView::FunctionPaneSubViewContainerView(QWidget *parent)
    : QWidget(parent), m_dropOverlay(new DropOverlay(this))
{
    // Without tracking, moves arrive only while a button is down and the hover over the tab would
    // go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

FunctionPaneSubViewContainerView::~FunctionPaneSubViewContainerView()
{
    // Done while the overlay still exists: stopping hides it, and Qt deletes child widgets later,
    // in the base destructor.
    stopDropAnimation();
}

// --- geometry ------------------------------------------------------------------------------------

bool FunctionPaneSubViewContainerView::isTabbed() const
{
    const FunctionPaneLayoutGridLeafNode *leaf = m_controller ? m_controller->layoutGridLeafNode() : nullptr;
    return leaf && leaf->subViewControllers().size() > 1;
}

// Splits the width inside the margins evenly over the stack. In a frame 300 wide with margin 4 and
// two sub views a slot is 146: the first tab runs from 4 to 145, leaving a gap of 5, and the last
// from 150 to 296. The last tab's width is taken from the right edge, so it absorbs what rounding
// the slot left over.
QRectF FunctionPaneSubViewContainerView::rectForTopBar() const
{
    const double m = m_drawMargins;
    const double w = width();
    qsizetype n = 1;
    qsizetype i = 0;
    if (const FunctionPaneLayoutGridLeafNode *leaf =
            m_controller ? m_controller->layoutGridLeafNode() : nullptr) {
        const QList<BaseFunctionPaneContainerSubViewController *> stack = leaf->subViewControllers();
        // Without a leaf, or when the leaf's stack lacks this controller, the tab is laid out as
        // the single one, over the full width.
        if (stack.contains(m_controller.data())) {
            n = stack.size();
            i = stack.indexOf(m_controller.data());
        }
    }
    const double slot = std::round((w - 2 * m) / double(n));
    const double x = std::round(slot * double(i)) + m;
    double tabWidth = slot;
    if (n > 1)
        tabWidth = i == n - 1 ? w - 4 - x : slot - 5;
    return {x, m, tabWidth, double(topBarHeight)};
}

QRectF FunctionPaneSubViewContainerView::rectForCloseButton() const
{
    const QRectF tab = rectForTopBar();
    return {tab.x() + 4, tab.y() + topBarHeight - 3 - 13, 13, 13};
}

QRectF FunctionPaneSubViewContainerView::rectForBottomBar() const
{
    const double m = m_drawMargins;
    return {m, height() - m - 20, width() - 2 * m, 20};
}

QRectF FunctionPaneSubViewContainerView::rectForResize() const
{
    const double m = m_drawMargins;
    return {width() - 12 - m, height() - m - 12, 12, 12};
}

QRectF FunctionPaneSubViewContainerView::rectForBody() const
{
    const double m = m_drawMargins;
    return {m, m + topBarHeight, width() - 2 * m, height() - 2 * m - topBarHeight};
}

// The content keeps one pixel free at the left and right for the frame's edge. At the bottom it
// gives up 20 for the bar when there is one, which is the height of rectForBottomBar, so both meet
// exactly; otherwise one pixel. Raising the overlay last keeps it above its siblings.
void FunctionPaneSubViewContainerView::layoutFrameChildren()
{
    const QRectF body = rectForBody();
    ButtonBar *bar = m_controller ? m_controller->bottomButtonBar() : nullptr;
    QWidget *area = m_controller ? m_controller->contentArea() : nullptr;
    if (bar)
        bar->setGeometry(rectForBottomBar().toRect());
    if (area)
        area->setGeometry(body.adjusted(1, 0, -1, bar ? -20 : -1).toRect());
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->raise();
}

void FunctionPaneSubViewContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFrameChildren();
}

bool FunctionPaneSubViewContainerView::isFrontmost() const
{
    const FunctionPaneLayoutGridLeafNode *leaf = m_controller ? m_controller->layoutGridLeafNode() : nullptr;
    return leaf && leaf->frontmostController() == m_controller;
}

bool FunctionPaneSubViewContainerView::isInMainWindow() const
{
    return window() && window()->isActiveWindow();
}

// Depends on the hover flag and on window activation, so whatever changes either must also repaint
// the tab.
bool FunctionPaneSubViewContainerView::closeButtonShown() const
{
    if (!m_controller || !m_controller->classCanClose() || !isFrontmost() || !m_mouseInTopBar || m_isMoving ||
        !isInMainWindow())
        return false;
    const BaseFunctionPaneController *pane = m_controller->functionPane();
    return pane && pane->showAvailableSubViewsPopUpButtonIfAvailable();
}

namespace {

// The views menu's name of the sub view's class (empty for a class nobody registered).
QString viewsMenuName(const BaseFunctionPaneContainerSubViewController *controller)
{
    const SubViewControllerClass *registered = SubViewControllerRegistry::classNamed(controller->className());
    return registered ? registered->subViewDisplayName() : QString();
}

} // namespace

// --- mouse ---------------------------------------------------------------------------------------

bool FunctionPaneSubViewContainerView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_controller) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRect button = rectForCloseButton().toAlignedRect();
        if (closeButtonShown() && button.contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               formatString(localizedString(QStringLiteral(
                                                "_FunctionPaneSubViewContainerView_CloseButtonToolTip")),
                                            viewsMenuName(m_controller)),
                               this, button);
            return true;
        }
    }
    return QWidget::event(event);
}

// Tries the close button, then the tab, then the other tabs of the stack. A redirected click
// neither closes nor is passed on again, so frames cannot send one click back and forth. A false
// result makes mousePressEvent ignore the event, even after it was redirected.
bool FunctionPaneSubViewContainerView::mouseDownAt(const QPointF &point, Qt::KeyboardModifiers,
                                                   bool redirected)
{
    m_mouseInTopBar = false;
    if (!m_controller)
        return false;
    FunctionPaneLayoutGridLeafNode *leaf = m_controller->layoutGridLeafNode();
    const BaseFunctionPaneController *pane = m_controller->functionPane();
    // closeButtonShown() would say no here, because the hover flag was cleared above, so the
    // conditions are tested one by one.
    if (!redirected && rectForCloseButton().contains(point) && m_controller->classCanClose() &&
        isFrontmost() && pane && pane->showAvailableSubViewsPopUpButtonIfAvailable()) {
        // After this event: closing deletes this frame.
        QTimer::singleShot(0, m_controller.data(), [controller = m_controller] {
            if (controller)
                controller->closeButton();
        });
        return true;
    }
    if (rectForTopBar().contains(point)) {
        if (leaf)
            leaf->makeFrontmostController(m_controller);
        m_mouseInTopBar = true;
        // Arms a move without starting it; moveStep starts it at the first mouse move that is
        // still inside the tab.
        if (m_controller->classCanBeMoved() &&
            UserDefaults::standard().boolean(QStringLiteral("panePositionsEditable")))
            m_mouseDownInTopBar = true;
        update();
        return true;
    }
    if (!redirected && leaf)
        leaf->redirectMouseDownEvent(mapToGlobal(point), m_controller);
    return false;
}

void FunctionPaneSubViewContainerView::mousePressEvent(QMouseEvent *event)
{
    m_lastGlobalPosition = event->globalPosition();
    if (event->button() == Qt::LeftButton && mouseDownAt(event->position(), event->modifiers(), false))
        event->accept();
    else
        event->ignore();
}

void FunctionPaneSubViewContainerView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        moveStep(event->globalPosition(), event->modifiers());
        return;
    }
    const bool over = rectForTopBar().contains(event->position());
    // Repaints on entering or leaving the tab, not for each mouse move.
    if (over != m_mouseInTopBar) {
        m_mouseInTopBar = over;
        update(rectForTopBar().toAlignedRect());
    }
}

void FunctionPaneSubViewContainerView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_mouseInTopBar) {
        m_mouseInTopBar = false;
        update(rectForTopBar().toAlignedRect());
    }
}

// One step of a move: starts it if armed, shifts the frame by the pointer's travel, then takes the
// sub view out of its leaf and puts it into another as the pointer and Shift demand. The grid is
// changed during the move itself, so the release has nothing left to place.
void FunctionPaneSubViewContainerView::moveStep(const QPointF &globalPosition,
                                                Qt::KeyboardModifiers modifiers)
{
    if (!m_controller)
        return;
    FunctionPaneContainerView *container = m_controller->functionPaneContainerView();
    if (!m_isMoving) {
        if (!m_mouseDownInTopBar)
            return;
        const QPointF p = mapFromGlobal(globalPosition);
        if (rectForTopBar().contains(p) && m_controller->classCanBeMoved()) {
            m_isMoving = true;
            // The frame shrinks to its minimum size, centred on the pointer: with a minimum of 200
            // by 100 and the pointer at (300, 150) in the parent, it goes to (200, 100).
            const QSizeF minimum = FunctionPaneLayoutGridBaseNode::frameSizePreference(
                m_controller, QStringLiteral("minFrameSize"));
            const QPointF centre =
                parentWidget() ? parentWidget()->mapFromGlobal(globalPosition) : globalPosition;
            m_controller->setContainerFrame(QRectF(centre.x() - minimum.width() / 2,
                                                   centre.y() - minimum.height() / 2, minimum.width(),
                                                   minimum.height()));
            // Makes the travel of this first step zero, so the frame just centred is not shifted
            // as well.
            m_lastGlobalPosition = globalPosition;
        }
        if (!m_isMoving)
            return;
    }
    if (!m_controller->classCanBeMoved() || !container)
        return;
    // Takes away hover highlight and close button for as long as the frame moves.
    m_mouseInTopBar = false;
    FunctionPaneLayoutGridLeafNode *leaf = m_controller->layoutGridLeafNode();
    if (leaf && !leaf->isPlaceholderForSubViewController())
        leaf->setIsPlaceholderForSubViewController(true);

    const QPointF delta = globalPosition - m_lastGlobalPosition;
    m_lastGlobalPosition = globalPosition;
    const QRect old = geometry();
    QRectF moved = QRectF(old).translated(delta);
    // Keeps the frame from passing the parent's left and top edges: x 10 moved by -30 gives 0, not
    // -20.
    moved.moveTo(std::max(0.0, moved.x()), std::max(0.0, moved.y()));
    m_controller->setValueForKey(PropertyList::stringFromRect(moved), QStringLiteral("frame"));
    setGeometry(moved.toRect());
    // The parent must repaint both the place left behind and the new one.
    if (parentWidget())
        parentWidget()->update(old.united(geometry()));

    FunctionPaneLayoutGridBaseNode *root = container->layoutGridRootNode();
    if (!root)
        return;
    // Pulls a pointer beyond the grid back inside, so that dragging past an edge still finds a
    // leaf: with the right edge at 400, x 450 becomes 396, and x 5 becomes 20.
    QPointF q = container->mapFromGlobal(globalPosition);
    if (q.x() > root->rect().right())
        q.setX(root->rect().right() - 4);
    if (q.y() > root->rect().bottom())
        q.setY(root->rect().bottom() - 4);
    q = QPointF(std::max(q.x(), 20.0), std::max(q.y(), 20.0));
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    if (leaf) {
        const bool alone = leaf->subViewControllers().size() == 1;
        // The sub view stays in its leaf only while the pointer is over that leaf and the
        // arrangement already fits: alone without Shift, or stacked with Shift. In other cases it
        // comes out, to be placed again below.
        if (!leaf->findNodeAtPoint(q) || (shift && alone) || (!shift && !alone)) {
            leaf->removeSubViewController(m_controller);
            if (leaf->isEmpty()) {
                if (FunctionPaneLayoutGridSplitNode *host = leaf->hostSplitNode())
                    host->collapseByDroppingNode(leaf); // the leaf is gone after this
            } else {
                // The sub views left behind keep this leaf, so it stops being a placeholder.
                leaf->setIsPlaceholderForSubViewController(false);
            }
        }
    }
    // In a grid too small to hold the pointer's place there is no target this step.
    FunctionPaneLayoutGridLeafNode *target = container->layoutGridRootNode()->findNodeAtPoint(q);
    if (!target)
        return;
    // Without Shift, a sub view that has just lost its leaf gets a new one, split off the target
    // at the pointer. One still in its leaf is left alone, so further moves over it do not split
    // again.
    if (!shift && !m_controller->layoutGridLeafNode()) {
        auto newLeaf = std::make_shared<FunctionPaneLayoutGridLeafNode>(nullptr, container);
        target->splitNodeWithNewNode(newLeaf, q);
        newLeaf->setIsPlaceholderForSubViewController(true);
        newLeaf->addSubViewController(m_controller);
        container->updateRootNodeFrame();
        container->update();
    } else if (shift && !target->findLeafNodeWithSubViewController(m_controller)) {
        target->setIsPlaceholderForSubViewController(true);
        target->addSubViewController(m_controller);
        target->makeFrontmostController(m_controller);
        container->update();
    }
    raise();
}

void FunctionPaneSubViewContainerView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_mouseDownInTopBar = false;
    // A plain click on the tab ends here without touching the saved layout.
    if (m_isMoving)
        finishMove();
}

// Clears the moving flag before any early return, so the frame cannot stay stuck in a move.
// Placeholders end before the layout is saved.
void FunctionPaneSubViewContainerView::finishMove()
{
    m_isMoving = false;
    FunctionPaneContainerView *container = m_controller ? m_controller->functionPaneContainerView() : nullptr;
    if (!container)
        return;
    container->endPlaceholders();
    if (FunctionPaneLayoutGridLeafNode *leaf = m_controller->layoutGridLeafNode())
        leaf->makeFrontmostController(m_controller);
    container->update();
    container->saveLayoutGridPaths();
    container->updateRootNodeFrame();
}

void FunctionPaneSubViewContainerView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours and the close button depend on whether the window is active.
    if (event->type() == QEvent::ActivationChange)
        update();
}

// --- drops ---------------------------------------------------------------------------------------

bool FunctionPaneSubViewContainerView::dropAnimationRunning() const
{
    return m_dropTimer != nullptr;
}

void FunctionPaneSubViewContainerView::startDropAnimation()
{
    stopDropAnimation();
    m_dropTimer = std::make_unique<QTimer>();
    // Twenty ticks a second, each advancing the phase by one.
    m_dropTimer->setInterval(50);
    connect(m_dropTimer.get(), &QTimer::timeout, this,
            &FunctionPaneSubViewContainerView::dropAnimationTimerFired);
    m_dropTimer->start();
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->raise();
    m_dropOverlay->show();
}

void FunctionPaneSubViewContainerView::stopDropAnimation()
{
    if (!m_dropTimer)
        return;
    m_dropTimer->stop();
    // The timer may be the one whose signal is being handled, so it is deleted later; releasing it
    // makes dropAnimationRunning() false at once.
    m_dropTimer.release()->deleteLater();
    m_dropOverlay->hide();
    update();
}

void FunctionPaneSubViewContainerView::dropAnimationTimerFired()
{
    m_dropPhase += 1;
    m_dropOverlay->update();
}

void FunctionPaneSubViewContainerView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_controller || !isFrontmost()) {
        event->ignore();
        return;
    }
    // IgnoreAction is the controller's refusal; the overlay appears for accepted data alone.
    const Qt::DropAction action = m_controller->validateDrop(event->mimeData());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    startDropAnimation();
    event->setDropAction(action);
    event->accept();
}

void FunctionPaneSubViewContainerView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (isFrontmost())
        stopDropAnimation();
    QWidget::dragLeaveEvent(event);
}

void FunctionPaneSubViewContainerView::dropEvent(QDropEvent *event)
{
    if (!m_controller || !isFrontmost()) {
        event->ignore();
        return;
    }
    // The overlay goes before the controller handles the data, whether or not it then accepts the
    // drop.
    stopDropAnimation();
    event->setAccepted(m_controller->acceptDrop(event->mimeData()));
}
