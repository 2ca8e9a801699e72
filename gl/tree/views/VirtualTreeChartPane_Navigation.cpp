/*
 * Turns a held mouse button on one of two pads into steady camera movement. A press starts a
 * timer; each tick measures the pointer's offset from the pad's centre and hands it to the
 * controller, which adds a proportional step to the 3D view's target rotation or distance. The
 * same offset, kept as the last tracking point, sets how strongly the sides light up, and the
 * release resets it. Offsets and highlight rectangles count y upwards, while Qt's widget
 * coordinates count it downwards, so both are flipped on the way.
 */
#include "gl/tree/views/VirtualTreeChartPane_Navigation.h"

#include "app/panes/FunctionPaneContainerView.h"
#include "gl/engine/GLEngineImageEffects.h"
#include "gl/tree/views/VirtualTreeChartPane_MainView.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeF>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Shared by all pads and read only at a press, so a change leaves a timer that is already running
// alone.
bool ticksDrivenByCaller = false;

// A value within the dead zone becomes 0; the zone is taken off the others.
double withoutDeadZone(double value)
{
    const double d = VirtualTreeChartPane_Navigation_BaseTrackingView::deadZone;
    if (value > -d && value < d)
        return 0.0;
    // Shifting the value keeps the speed continuous at the zone's edge: 0.1 gives 0, 0.3 gives 0.2
    // and -0.3 gives -0.2.
    return value >= d ? value - d : value + d;
}

// The per-tick step of either pad for a full unit of offset.
constexpr float stepPerUnit = 15.0f;

} // namespace

VirtualTreeChartPane_Navigation_BaseTrackingView::VirtualTreeChartPane_Navigation_BaseTrackingView(
    QWidget *parent)
    : QWidget(parent)
{
}

VirtualTreeChartPane_Navigation_BaseTrackingView::~VirtualTreeChartPane_Navigation_BaseTrackingView() =
    default;

void VirtualTreeChartPane_Navigation_BaseTrackingView::setTicksDrivenByCaller(bool driven)
{
    ticksDrivenByCaller = driven;
}

QRectF VirtualTreeChartPane_Navigation_BaseTrackingView::contentRect() const
{
    // The margin leaves room for the shadow around the image. A pad of 150 by 150 has a content of
    // 142 by 142 at (4, 4).
    return QRectF(rect()).adjusted(4, 4, -4, -4);
}

QPointF VirtualTreeChartPane_Navigation_BaseTrackingView::offsetForPoint(QPointF point) const
{
    // At least 1, so that an empty pad does not divide by zero. On a pad of 150 by 150 the point
    // (120, 30) lies 45 right of and 45 above the centre: 0.3 each way, 0.2 after the dead zone.
    const double w = std::max(1, width()), h = std::max(1, height());
    // The pads measure with y upwards.
    const double upwards = h - point.y();
    return {withoutDeadZone((point.x() - w / 2.0) / w), withoutDeadZone((upwards - h / 2.0) / h)};
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A timer left from an earlier press goes first, otherwise two would run and double the speed.
    delete m_timer;
    m_timer = nullptr;
    m_tracking = true;
    if (ticksDrivenByCaller)
        return;
    // The first tick comes one interval after the press, so a shorter click moves nothing. The pad
    // is the timer's parent and takes it along when destroyed.
    m_timer = new QTimer(this);
    m_timer->setInterval(tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &VirtualTreeChartPane_Navigation_BaseTrackingView::timerFired);
    m_timer->start();
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // With the offset back at zero every highlight opacity is zero, so the redraw below shows the
    // bare background.
    m_lastTrackingPoint = QPointF();
    delete m_timer;
    m_timer = nullptr;
    m_tracking = false;
    update();
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::timerFired()
{
    // Ticks can also be called from outside, and without a held button they must not steer.
    if (!m_tracking)
        return;
    // Wherever the pointer is, also beyond the pad while the button stays down.
    const QPointF offset = offsetForPoint(mapFromGlobal(QCursor::pos()));
    // Reported on every tick, even when the pointer rests, because each report is one step of the
    // movement. During this call lastTrackingPoint() still returns the previous offset.
    if (m_trackingViewDelegate)
        m_trackingViewDelegate->trackingViewChanged(this, offset);
    // update() only schedules the painting, so the new offset stored below is the one that gets
    // drawn.
    if (offset != m_lastTrackingPoint)
        update();
    m_lastTrackingPoint = offset;
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::setBackgroundImageName(const QString &name)
{
    m_backgroundImageName = name;
    // A null image makes the next paint build the background again under the new name.
    m_background = QImage();
    update();
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::resizeEvent(QResizeEvent *event)
{
    // The cached background is made for one widget size and would no longer fit.
    m_background = QImage();
    QWidget::resizeEvent(event);
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // Built once and kept, since the blur need not be repeated on each redraw while steering. If
    // the image cannot be loaded, the transparent result is kept as well.
    if (m_background.isNull() && !m_backgroundImageName.isEmpty()) {
        // The background over its shadow: black, blurred by 4, one point right and one down.
        const QRectF content = contentRect();
        const QImage image = Images::imageNamed(m_backgroundImageName, (content.size() * ratio).toSize());
        // Everything up to setDevicePixelRatio() is in device pixels. At ratio 2 a pad of 150 by
        // 150 gets 300 by 300 pixels, with the image at (8, 8) and its shadow at (10, 10).
        m_background = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_background.fill(Qt::transparent);
        if (!image.isNull()) {
            QImage shadow = m_background.copy();
            {
                // The inner block ends this painter before the blur works on the same image.
                QPainter painter(&shadow);
                painter.drawImage(content.topLeft() * ratio + QPointF(1, 1) * ratio, image);
            }
            GLEngineImageEffects::blurShadow(shadow, 4.0 * ratio);
            QPainter painter(&m_background);
            painter.drawImage(0, 0, shadow);
            painter.drawImage(content.topLeft() * ratio, image);
        }
        // Set only after the drawing: a painter on an image that carries a ratio scales its
        // coordinates, and the positions above would be multiplied twice.
        m_background.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF c = contentRect();
    // Flips the rectangle to y upwards, where its lower edge becomes its origin. drawHighlight()
    // flips each part back.
    drawHighlights(painter, QRectF(c.x(), height() - c.bottom(), c.width(), c.height()));
}

void VirtualTreeChartPane_Navigation_BaseTrackingView::drawHighlights(QPainter &, const QRectF &) {}

void VirtualTreeChartPane_Navigation_BaseTrackingView::drawHighlight(QPainter &painter,
                                                                     const QString &imageName,
                                                                     const QRectF &upwardsRect,
                                                                     double opacity)
{
    // Written as a negation so that NaN is skipped too.
    if (!(opacity > 0.0))
        return;
    // The origin of the upwards rectangle is its lower edge, so the height comes off as well: on a
    // pad 150 high, y 74 and height 71 become a top edge at 5.
    const QRectF target(upwardsRect.x(), height() - upwardsRect.y() - upwardsRect.height(),
                        upwardsRect.width(), upwardsRect.height());
    const QImage image = Images::imageNamed(imageName, (target.size() * devicePixelRatioF()).toSize());
    if (image.isNull())
        return;
    // Saving and restoring keeps this opacity from affecting the next highlight.
    painter.save();
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(target, image);
    painter.restore();
}

VirtualTreeChartPane_Navigation_RotationTrackingView::VirtualTreeChartPane_Navigation_RotationTrackingView(
    QWidget *parent)
    : VirtualTreeChartPane_Navigation_BaseTrackingView(parent)
{
    setBackgroundImageName(u"VirtualTreeChartPane_RotationViewBackground.png"_s);
}

VirtualTreeChartPane_Navigation_RotationTrackingView::Highlights
VirtualTreeChartPane_Navigation_RotationTrackingView::highlights() const
{
    const QPointF o = lastTrackingPoint();
    // Opposite sides have opposite signs, so at most one of each pair is drawn. The offset (0.2,
    // -0.1) gives right 0.4 and bottom 0.2. At the pad's edge the value is 0.8; further out it can
    // pass 1 and is clamped when drawn.
    return {2.0 * o.y(), -2.0 * o.y(), 2.0 * o.x(), -2.0 * o.x()};
}

void VirtualTreeChartPane_Navigation_RotationTrackingView::drawHighlights(QPainter &painter,
                                                                          const QRectF &content)
{
    const double x = content.x(), y = content.y(), w = content.width(), h = content.height();
    const Highlights lit = highlights();
    // With y upwards the top half starts at the middle of the content, the bottom half at its
    // origin. A diagonal offset lights two neighbouring sides.
    drawHighlight(painter, u"VirtualTreeChartPane_RotationViewTop.png"_s, {x, y + h / 2 - 1, w, h / 2},
                  lit.top);
    drawHighlight(painter, u"VirtualTreeChartPane_RotationViewBottom.png"_s, {x, y, w, h / 2}, lit.bottom);
    drawHighlight(painter, u"VirtualTreeChartPane_RotationViewRight.png"_s, {x + w / 2 - 1, y - 1, w / 2, h},
                  lit.right);
    drawHighlight(painter, u"VirtualTreeChartPane_RotationViewLeft.png"_s, {x + 1, y - 2, w / 2, h},
                  lit.left);
}

VirtualTreeChartPane_Navigation_ZoomTrackingView::VirtualTreeChartPane_Navigation_ZoomTrackingView(
    QWidget *parent)
    : VirtualTreeChartPane_Navigation_BaseTrackingView(parent)
{
    setBackgroundImageName(u"VirtualTreeChartPane_ZoomViewBackground.png"_s);
}

VirtualTreeChartPane_Navigation_ZoomTrackingView::Highlights
VirtualTreeChartPane_Navigation_ZoomTrackingView::highlights() const
{
    const QPointF o = lastTrackingPoint();
    // Only the vertical offset counts here, as it does for the zoom step; moving sideways lights
    // nothing.
    return {2.0 * o.y(), -2.0 * o.y()};
}

void VirtualTreeChartPane_Navigation_ZoomTrackingView::drawHighlights(QPainter &painter,
                                                                      const QRectF &content)
{
    const double x = content.x(), y = content.y(), w = content.width(), h = content.height();
    const Highlights lit = highlights();
    // The two rectangles overlap around the middle, but only one of them is drawn at a time,
    // because their opacities have opposite signs.
    drawHighlight(painter, u"VirtualTreeChartPane_ZoomViewTop.png"_s, {x, y + h / 2 - 10, w, h / 2 + 9},
                  lit.top);
    drawHighlight(painter, u"VirtualTreeChartPane_ZoomViewBottom.png"_s, {x, y + 6, w, h / 2 + 9},
                  lit.bottom);
}

VirtualTreeChartPane_Navigation::VirtualTreeChartPane_Navigation() = default;

VirtualTreeChartPane_Navigation::~VirtualTreeChartPane_Navigation() = default;

QString VirtualTreeChartPane_Navigation::subViewDisplayName()
{
    return localizedString(u"_VirtualTreeChartPane_NavigationName"_s);
}

QVariant VirtualTreeChartPane_Navigation::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(290, 200));
    // Equal heights in both sizes fix the height at 200 and leave only the width to vary, from 290
    // to 400.
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(400, 200));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *VirtualTreeChartPane_Navigation::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(24);
    m_rotationTrackingView = new VirtualTreeChartPane_Navigation_RotationTrackingView(content);
    m_rotationTrackingView->setObjectName(u"rotationTrackingView"_s);
    m_rotationTrackingView->setFixedSize(150, 150);
    // Both pads report to this one controller, which tells them apart by the pointer they pass.
    m_rotationTrackingView->setTrackingViewDelegate(this);
    m_zoomTrackingView = new VirtualTreeChartPane_Navigation_ZoomTrackingView(content);
    m_zoomTrackingView->setObjectName(u"zoomTrackingView"_s);
    m_zoomTrackingView->setFixedSize(60, 150);
    m_zoomTrackingView->setTrackingViewDelegate(this);
    // The equal stretches at both ends keep the fixed-size pads centred when the frame grows
    // wider.
    row->addStretch(1);
    row->addWidget(m_rotationTrackingView, 0, Qt::AlignVCenter);
    row->addWidget(m_zoomTrackingView, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return content;
}

void VirtualTreeChartPane_Navigation::trackingViewChanged(
    VirtualTreeChartPane_Navigation_BaseTrackingView *view, QPointF position)
{
    // The 3D view is looked up anew on each tick, so nothing stale is held here; when it is not
    // open the step is dropped.
    FunctionPaneContainerView *container = functionPaneContainerView();
    auto *mainView =
        container ? dynamic_cast<VirtualTreeChartPane_MainView *>(
                        container->functionPaneSubViewControllerWithName(u"VirtualTreeChartPane_MainView"_s))
                  : nullptr;
    VirtualTree_3DView *tree = mainView ? mainView->mainView3DView() : nullptr;
    if (!tree)
        return;
    // The check for null matters: once a pad is gone its QPointer is null and would match a null
    // view.
    if (view && view == m_rotationTrackingView) {
        // Adds to the target, not to the rotation reached so far, so steps add up while the camera
        // is still moving. A vertical offset turns about the x axis, a horizontal one about the y
        // axis: 0.2 gives 3 degrees per tick.
        GLEngineVertex rotation = tree->targetRotation();
        rotation.x += stepPerUnit * float(position.y());
        rotation.y += stepPerUnit * float(position.x());
        tree->setTargetRotation(rotation);
    } else if (view && view == m_zoomTrackingView) {
        // Subtracted, so that holding the upper half brings the camera closer: an offset of 0.4
        // shortens the target distance by 6 per tick.
        tree->setTargetDistance(tree->targetDistance() - stepPerUnit * float(position.y()));
    }
}
