// Mouse, wheel, pinch and keys turned into the camera's targets, and clicks on boxes reported to the
// delegate.

#include "gl/tree/views/VirtualTree_3DView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

namespace {
// The bound of the turning speed from the arrow keys, and its step per key repeat (degrees per
// second); the step of the zoom speed from the keypad (units per second), which has no bound.
constexpr float keyRotationBound = 500.0f;
constexpr float keyRotationStep = 50.0f;
constexpr float keyZoomStep = 5.0f;
} // namespace

void VirtualTree_3DView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        GLEngineMeshView::mousePressEvent(event);
        return;
    }
    // A press of the same series: soon enough after the last one and near it.
    const QStyleHints *hints = QGuiApplication::styleHints();
    const bool sameSeries =
        m_clickCount > 0 &&
        event->timestamp() - m_lastPressTimestamp <= quint64(hints->mouseDoubleClickInterval()) &&
        (event->position() - m_lastPressPosition).manhattanLength() <= hints->mouseDoubleClickDistance();
    m_clickCount = sameSeries ? m_clickCount + 1 : 1;
    if (event->type() == QEvent::MouseButtonDblClick)
        m_clickCount = std::max(m_clickCount, 2);
    m_lastPressTimestamp = event->timestamp();
    m_lastPressPosition = event->position();
    m_lastDragPosition = event->position();
    event->accept();
    // The delegate may replace the pane around the view: nothing of it is touched afterwards.
    VirtualTree_Person *box = m_objectUnderMouse;
    if (!box || !m_delegate)
        return;
    if (m_clickCount == 1)
        m_delegate->boxClicked(box);
    else if (m_clickCount == 2)
        m_delegate->boxDoubleClicked(box);
}

void VirtualTree_3DView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The window system may deliver the second press twice, as a press and as a double click.
    if (event->button() == Qt::LeftButton && m_clickCount > 0 && event->timestamp() == m_lastPressTimestamp) {
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void VirtualTree_3DView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_lastDragPosition) {
        GLEngineMeshView::mouseMoveEvent(event);
        return;
    }
    // One degree per point: across for the vertical axis, up and down for the horizontal one.
    const QPointF delta = event->position() - *m_lastDragPosition;
    m_lastDragPosition = event->position();
    GLEngineVertex rotation = targetRotation();
    rotation.y += float(delta.x());
    rotation.x += float(delta.y());
    setTargetRotation(rotation);
    setCursor(Qt::OpenHandCursor);
    event->accept();
}

void VirtualTree_3DView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        GLEngineMeshView::mouseReleaseEvent(event);
        return;
    }
    m_lastDragPosition.reset();
    setCursor(Qt::ArrowCursor);
    event->accept();
}

void VirtualTree_3DView::wheelEvent(QWheelEvent *event)
{
    // In lines, as the desktop scrolls text: a notch of the wheel is wheelScrollLines lines.
    const double lines = QApplication::wheelScrollLines();
    const QPoint notches = event->angleDelta();
    const float deltaX = float(notches.x() / 120.0 * lines);
    const float deltaY = float(notches.y() / 120.0 * lines);
    GLEngineVertex rotation = targetRotation();
    rotation.y += deltaX;
    setTargetRotation(rotation);
    setTargetDistance(targetDistance() - deltaY);
    event->accept();
}

void VirtualTree_3DView::keyPressEvent(QKeyEvent *event)
{
    GLEngineVertex &speed = m_additionalRotationFromKeys;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    bool taken = true;
    switch (event->key()) {
    case Qt::Key_Left:
        taken = speed.y < keyRotationBound;
        if (taken)
            speed.y += keyRotationStep;
        break;
    case Qt::Key_Right:
        taken = speed.y > -keyRotationBound;
        if (taken)
            speed.y -= keyRotationStep;
        break;
    case Qt::Key_Down:
        taken = speed.x > -keyRotationBound;
        if (taken)
            speed.x -= keyRotationStep;
        break;
    case Qt::Key_Up:
        taken = speed.x < keyRotationBound;
        if (taken)
            speed.x += keyRotationStep;
        break;
    case Qt::Key_Minus:
        taken = keypad;
        if (taken)
            m_additionalZoomFromKeys -= keyZoomStep;
        break;
    case Qt::Key_Plus:
        taken = keypad;
        if (taken)
            m_additionalZoomFromKeys += keyZoomStep;
        break;
    default:
        taken = false;
    }
    if (taken) {
        event->accept();
        return;
    }
    GLEngineMeshView::keyPressEvent(event);
}

void VirtualTree_3DView::keyReleaseEvent(QKeyEvent *event)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();
    const bool ours = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                      key == Qt::Key_Down || (keypad && (key == Qt::Key_Minus || key == Qt::Key_Plus));
    if (!ours) {
        GLEngineMeshView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // The window system's repeats come as release and press pairs: only the real release stops.
    if (event->isAutoRepeat())
        return;
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        m_additionalRotationFromKeys.y = 0.0f;
    else if (key == Qt::Key_Up || key == Qt::Key_Down)
        m_additionalRotationFromKeys.x = 0.0f;
    else
        m_additionalZoomFromKeys = 0.0f;
}

bool VirtualTree_3DView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Out of its superview, no run outlives the view's place.
        if (!parentWidget())
            stopThreadedAlign();
        break;
    case QEvent::NativeGesture: {
        // A pinch: the magnification in percent, a tenth of a unit each.
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const float deltaZ = float(gesture->value() * 100.0);
            setTargetDistance(targetDistance() - 0.1f * deltaZ);
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return GLEngineMeshView::event(event);
}
