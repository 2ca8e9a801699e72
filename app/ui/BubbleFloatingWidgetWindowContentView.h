#pragma once
// The speech-bubble look of a floating widget: a darker rounded body below a 20-point strip whose
// triangle points up at the widget's anchor, drawn only while the anchor lies more than 30 points
// inside both side edges. Repaints when its window moves or resizes, since the pointer follows.

#include "app/ui/FloatingWidgetWindowContentView.h"

#include <optional>

class BubbleFloatingWidgetWindowContentView final : public FloatingWidgetWindowContentView {
    Q_OBJECT
public:
    using FloatingWidgetWindowContentView::FloatingWidgetWindowContentView;

    // The pointer's tip in this view's coordinates, when one is drawn.
    std::optional<QPoint> pointerTip() const;

protected:
    QPoint closeButtonOrigin() const override { return {0, 20}; }
    void paintEvent(QPaintEvent *event) override;
};
