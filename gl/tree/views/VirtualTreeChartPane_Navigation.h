#pragma once
// The "Virtual Tree" pane's navigation pad: a rotation pad and a zoom pad that steer the 3D view's
// camera while the mouse button is held on them. The pad does not jump to where the user clicks:
// while the button is down, a timer reads the pointer's offset from the pad's centre every 0.03 s
// and adds a step proportional to it (past a dead zone of a tenth of the pad's size) to the
// camera's target, so that holding near the edge steers fast and near the centre slowly. The
// pressed side lights up.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class QPainter;
class QTimer;
class VirtualTreeChartPane_Navigation;

// A pad: the timer and the offset; its subclasses draw it.
class VirtualTreeChartPane_Navigation_BaseTrackingView : public QWidget {
    Q_OBJECT
public:
    explicit VirtualTreeChartPane_Navigation_BaseTrackingView(QWidget *parent = nullptr);
    ~VirtualTreeChartPane_Navigation_BaseTrackingView() override;

    static constexpr int tickMilliseconds = 30;
    static constexpr double deadZone = 0.1;

    void setTrackingViewDelegate(VirtualTreeChartPane_Navigation *delegate)
    {
        m_trackingViewDelegate = delegate;
    }
    // The bounds inset by 4 points on every side (the pad's own coordinates, y growing downwards).
    QRectF contentRect() const;
    // The offset reported last, x to the right and y upwards; (0, 0) while the button is up.
    QPointF lastTrackingPoint() const { return m_lastTrackingPoint; }
    bool isTracking() const { return m_tracking; }
    // The offset of a point of the pad (its own coordinates) from the centre, relative to the pad's
    // size, with the dead zone taken off: inside the pad within ±0.4, beyond it without bound.
    QPointF offsetForPoint(QPointF point) const;
    // One tick: the pointer's offset to the delegate, and a redraw when it changed.
    void timerFired();
    // Tests drive the ticks themselves: a press then starts no timer.
    static void setTicksDrivenByCaller(bool driven);

protected:
    // The background with its shadow, into the content rectangle, then the highlights.
    void paintEvent(QPaintEvent *event) override;
    // The lit sides over the content rectangle, given with y upwards; none in the base.
    virtual void drawHighlights(QPainter &painter, const QRectF &upwardsContent);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void setBackgroundImageName(const QString &name);
    // A highlight image of the pad's resources, drawn whole into the rectangle given with y upwards
    // (as the pads measure) at the opacity, clamped to 1 and skipped unless above 0.
    void drawHighlight(QPainter &painter, const QString &imageName, const QRectF &upwardsRect,
                       double opacity);

private:
    QString m_backgroundImageName;
    QImage m_background; // drawn at the content size, with its shadow
    QPointer<VirtualTreeChartPane_Navigation> m_trackingViewDelegate;
    QPointF m_lastTrackingPoint;
    QTimer *m_timer = nullptr; // running while the button is down
    bool m_tracking = false;
};

class VirtualTreeChartPane_Navigation_RotationTrackingView final
    : public VirtualTreeChartPane_Navigation_BaseTrackingView {
    Q_OBJECT
public:
    explicit VirtualTreeChartPane_Navigation_RotationTrackingView(QWidget *parent = nullptr);
    // The opacities of the top, bottom, right and left highlights for the last offset, unclamped.
    struct Highlights {
        double top, bottom, right, left;
    };
    Highlights highlights() const;

protected:
    void drawHighlights(QPainter &painter, const QRectF &upwardsContent) override;
};

class VirtualTreeChartPane_Navigation_ZoomTrackingView final
    : public VirtualTreeChartPane_Navigation_BaseTrackingView {
    Q_OBJECT
public:
    explicit VirtualTreeChartPane_Navigation_ZoomTrackingView(QWidget *parent = nullptr);
    // The opacities of the top and bottom highlights for the last offset, unclamped.
    struct Highlights {
        double top, bottom;
    };
    Highlights highlights() const;

protected:
    void drawHighlights(QPainter &painter, const QRectF &upwardsContent) override;
};

class VirtualTreeChartPane_Navigation final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    VirtualTreeChartPane_Navigation();
    ~VirtualTreeChartPane_Navigation() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane_Navigation.nib"); }
    bool drawBackgroundWithGradient() const override { return true; }
    QVariant defaultValueForKey(const QString &key) const override;

    // One step of the pad's offset (x right, y up) on the 3D view's camera: the rotation pad turns
    // by 15 degrees per unit, the zoom pad moves by 15 units per unit of y. Reports of other views
    // are ignored.
    void trackingViewChanged(VirtualTreeChartPane_Navigation_BaseTrackingView *view, QPointF position);

    VirtualTreeChartPane_Navigation_RotationTrackingView *rotationTrackingView() const
    {
        return m_rotationTrackingView;
    }
    VirtualTreeChartPane_Navigation_ZoomTrackingView *zoomTrackingView() const { return m_zoomTrackingView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<VirtualTreeChartPane_Navigation_RotationTrackingView> m_rotationTrackingView;
    QPointer<VirtualTreeChartPane_Navigation_ZoomTrackingView> m_zoomTrackingView;
};
