#pragma once
// The read-only canvas of a chart pane: no selection, handles or grid; clicks still reach the
// boxes (their command buttons). Zoom by Ctrl+click (Ctrl+Shift+click zooms out), Ctrl+wheel,
// Ctrl+Plus and Ctrl+Minus and the pinch gesture, always within 10 % to 300 %; dragging moves the
// chart with the hand. An empty chart shows a warning sign and a notice instead.

#include "charts/views/BaseChartView.h"

#include <QPoint>

class QFont;

class ChartView : public BaseChartView {
    Q_OBJECT
public:
    static constexpr qreal minimumZoom = 10;
    static constexpr qreal maximumZoom = 300;

    explicit ChartView(Drawplane *layer, QWidget *parent = nullptr);

    bool editable() const override { return false; }
    // Clamped into minimumZoom to maximumZoom.
    void setScalingFactor(qreal percent) override;
    // A font chosen for the chart: posted as "fontChangedForView" with the view as its object
    // (the pane's font selector stores it as the pane's base font).
    void changeFont(const QFont &font);
    void drawRect(QPainter &painter, const QRectF &rect) override;
    bool mouseWasDragging() const { return m_mouseWasDragging; }

    // The zoom cursors, made from "ZoomInCursor.png" and "ZoomOutCursor.png" with the hot spot (11, 10).
    static QCursor zoomInCursor();
    static QCursor zoomOutCursor();

protected:
    bool event(QEvent *event) override;
    void drawGridWithClipRect(QPainter &painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateCursorForModifiers(Qt::KeyboardModifiers modifiers);

    bool m_mouseWasDragging = false;
    bool m_pressed = false;
    QPoint m_lastDragPosition;
};
