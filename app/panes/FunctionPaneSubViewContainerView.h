#pragma once
// The frame around one sub view of a pane: a rounded title tab with the sub view's name and item
// count (one tab per sub view when several share a leaf of the layout grid), a close button shown
// while the pointer is over the tab (its tool tip says how the sub view comes back), the body with the
// content and the optional bottom button bar, and, while accepted data is dragged over it, a marching drop
// outline. Dragging the tab moves the sub view beside another one (the grid is split at the pointer) or, with
// Shift, onto it.
//
// Rectangles are in the frame's own coordinates (top left origin). The controller is not owned.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class BaseFunctionPaneContainerSubViewController;
class QPainter;
class QPainterPath;
class QTimer;

class FunctionPaneSubViewContainerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int topBarHeight = 20;

    explicit FunctionPaneSubViewContainerView(QWidget *parent = nullptr);
    ~FunctionPaneSubViewContainerView() override;

    BaseFunctionPaneContainerSubViewController *controller() const { return m_controller; }
    void setController(BaseFunctionPaneContainerSubViewController *controller) { m_controller = controller; }
    bool isMoving() const { return m_isMoving; }
    bool mouseInTopBar() const { return m_mouseInTopBar; }
    int drawMargins() const { return m_drawMargins; }

    // Geometry.
    QRectF rectForTopBar() const;
    QRectF rectForCloseButton() const;
    QRectF rectForBottomBar() const;
    QRectF rectForResize() const;
    // The body below the tab: where the content and the bar go.
    QRectF rectForBody() const;
    bool isTabbed() const;
    QPainterPath topBarPath() const;
    // Whether the close button shows (and works) now.
    bool closeButtonShown() const;
    // Places the content area and the bottom bar in the body.
    void layoutFrameChildren();

    // A click at `point` (frame coordinates). A redirected one comes from the frontmost frame of the
    // stack, over whose body this sub view's tab lies. true when the frame took the click.
    bool mouseDownAt(const QPointF &point, Qt::KeyboardModifiers modifiers, bool redirected);

    // Drops of data, for the frontmost sub view of a stack only.
    bool dropAnimationRunning() const;
    float dropAnimationLinePhase() const { return m_dropPhase; }
    void startDropAnimation();
    void stopDropAnimation();
    void dropAnimationTimerFired();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class DropOverlay;
    void paintDropOverlay(QPainter &painter) const;
    bool isFrontmost() const;
    bool isInMainWindow() const;
    void moveStep(const QPointF &globalPosition, Qt::KeyboardModifiers modifiers);
    void finishMove();

    QPointer<BaseFunctionPaneContainerSubViewController> m_controller;
    bool m_mouseInTopBar = false;
    bool m_isMoving = false;
    bool m_mouseDownInTopBar = false;
    int m_drawMargins = 4;
    QPointF m_lastGlobalPosition;
    std::unique_ptr<QTimer> m_dropTimer;
    float m_dropPhase = 0;
    DropOverlay *m_dropOverlay = nullptr;
};
