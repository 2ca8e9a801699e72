/*
 * Turns mouse, wheel, key and pinch input on a chart into zooming and scrolling, and draws a
 * notice when there is nothing to show. The zoom inputs all end in setScalingFactor(), which
 * limits the value before the base class applies it. Dragging runs through press, move and release
 * and shares m_pressed, m_lastDragPosition and m_mouseWasDragging. Events that are not used up as
 * a zoom go on to BaseChartView, so its own handling still takes place.
 */
#include "charts/views/ChartView.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/images/Images.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ChartView::ChartView(Drawplane *layer, QWidget *parent) : BaseChartView(layer, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void ChartView::setScalingFactor(qreal percent)
{
    // std::clamp passes NaN through, because comparisons with it are false, so a value that is not
    // finite is dropped here and the old zoom stays.
    if (!std::isfinite(percent))
        return;
    // At 250, a step of 1.5 asks for 375 and gets 300; at 15, a step of 0.5 asks for 7.5 and gets
    // 10.
    BaseChartView::setScalingFactor(std::clamp(percent, minimumZoom, maximumZoom));
}

void ChartView::changeFont(const QFont &font)
{
    NotificationCenter::defaultCenter().post(
        u"fontChangedForView"_s, this, {{u"family"_s, font.family()}, {u"pointSize"_s, font.pointSizeF()}});
}

QCursor ChartView::zoomInCursor()
{
    return QCursor(QPixmap::fromImage(Images::imageNamed(u"ZoomInCursor.png"_s, QSize(24, 24))), 11, 10);
}

QCursor ChartView::zoomOutCursor()
{
    return QCursor(QPixmap::fromImage(Images::imageNamed(u"ZoomOutCursor.png"_s, QSize(24, 24))), 11, 10);
}

void ChartView::showEvent(QShowEvent *event)
{
    BaseChartView::showEvent(event);
    // Keys (zoom, the font) reach the chart without a click first.
    setFocus(Qt::OtherFocusReason);
}

// Deliberately empty: overriding the hook keeps a grid from being drawn on this read-only chart.
void ChartView::drawGridWithClipRect(QPainter &, const QRectF &) {}

void ChartView::drawRect(QPainter &painter, const QRectF &rect)
{
    BaseChartView::drawRect(painter, rect);
    // The notice is for the screen alone, so an empty chart painted to another device gets no
    // warning sign.
    if (!drawplane() || !drawplane()->objects().empty() || !isDrawingToScreen(painter))
        return;
    // The notice sits in the middle of what is visible, whatever the zoom.
    const QRectF bounds(QPointF(0, 0), QSizeF(width(), height()));
    const qreal x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
    painter.save();
    // Dropping the transform keeps the sign and the text at one size at any zoom; save() and
    // restore() hand the painter back as it came.
    painter.resetTransform();
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text is aligned to the top, so just the upper edge of this rectangle matters. With h =
    // 400 it starts at 215, while the sign below spans 85 to 213, which leaves a gap of 2.
    painter.drawText(QRectF(std::round(x), std::round(y + 15 + h / 2), std::round(w), std::round(h)),
                     Qt::AlignHCenter | Qt::AlignTop, localizedString(u"_ChartView_NotEnoughData"_s));
    const QRectF sign(std::round(x + w / 2 - 64), std::round(y + h / 2 - 115), 128, 128);
    painter.drawImage(sign, Images::imageNamed(u"LargeWarningSign.png"_s, QSize(128, 128)));
    painter.restore();
}

void ChartView::updateCursorForModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        setCursor((modifiers & Qt::ShiftModifier) ? zoomOutCursor() : zoomInCursor());
    else
        unsetCursor();
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    // Runs for each key, not just the zoom keys, so that pressing Ctrl or Shift alone already
    // changes the cursor; keyReleaseEvent() changes it back the same way.
    updateCursorForModifiers(event->modifiers());
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        // Equal counts as Plus because many keyboards have the plus sign on the shifted equals
        // key.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // The steps are not inverse to each other: 100 goes up to 150, and from there down to
            // 75.
            setScalingFactor(scalingFactor() * 1.5);
            event->accept();
            return;
        case Qt::Key_Minus:
            setScalingFactor(scalingFactor() * 0.5);
            event->accept();
            return;
        default:
            break;
        }
    }
    BaseChartView::keyPressEvent(event);
}

void ChartView::keyReleaseEvent(QKeyEvent *event)
{
    updateCursorForModifiers(event->modifiers());
    BaseChartView::keyReleaseEvent(event);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        // A zoom click neither selects nor starts a drag.
        const bool out = event->modifiers() & Qt::ShiftModifier;
        setScalingFactor(scalingFactor() * (out ? 0.5 : 1.5));
        setCursor(out ? zoomOutCursor() : zoomInCursor());
        event->accept();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    // Global coordinates do not depend on where the view lies, so scrolling does not disturb the
    // next delta.
    m_lastDragPosition = event->globalPosition().toPoint();
    BaseChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    // The button state is checked as well as m_pressed, so a release that never arrived cannot
    // leave the chart stuck to the pointer.
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        const QPoint position = event->globalPosition().toPoint();
        const QPoint delta = position - m_lastDragPosition;
        m_lastDragPosition = position;
        if (!delta.isNull()) {
            m_mouseWasDragging = true;
            // The origin moves against the pointer: a drag of 10 to the right moves it by -10, and
            // the chart follows the hand.
            scrollVisibleOriginBy(QPointF(-delta.x(), -delta.y()));
            setCursor(Qt::OpenHandCursor);
        }
    }
    BaseChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_mouseWasDragging) {
        unsetCursor();
        m_mouseWasDragging = false;
    }
    m_pressed = false;
    BaseChartView::mouseReleaseEvent(event);
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // One notch gives 120 / 8 = 15, so 100 becomes 115, or 85 when turned the other way. Returning
    // early keeps the same turn from scrolling too.
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch (120 units) is one percent step per degree, as a scroll delta adds to the zoom.
        setScalingFactor(scalingFactor() + event->angleDelta().y() / 8.0);
        event->accept();
        return;
    }
    BaseChartView::wheelEvent(event);
}

bool ChartView::event(QEvent *event)
{
    // QWidget has no handler of its own for native gestures, so they are caught here. A value of
    // 0.2 adds 0.2 * 100 * 0.25 = 5 points.
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change of magnification as a fraction; a quarter of it
            // in percent points makes a pinch as gentle as on the chart's other platforms.
            setScalingFactor(scalingFactor() + gesture->value() * 100 * 0.25);
            event->accept();
            return true;
        }
    }
    return BaseChartView::event(event);
}
