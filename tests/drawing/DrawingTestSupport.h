#pragma once
// A view that records what the layer asks of it, and a small gallery of every kind of drawable.

#include "drawing/objects/Drawplane.h"
#include "drawing/objects/DrawplaneView.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <vector>

class RecordingView final : public DrawplaneView {
public:
    qreal zoom = 100;
    QSizeF frame;
    int frameSizeCalls = 0;
    int fullRedisplays = 0;
    std::vector<QRectF> redisplayed;
    QPointF scrolled;
    QSet<const GraphicsBaseObject *> selection;
    int deletionsHeard = 0;

    qreal scalingFactor() const override { return zoom; }
    void setNeedsDisplayInRect(const QRectF &rect) override { redisplayed.push_back(rect); }
    void setNeedsDisplay() override { ++fullRedisplays; }
    QSizeF frameSize() const override { return frame; }
    void setFrameSize(const QSizeF &size) override
    {
        frame = size;
        ++frameSizeCalls;
    }
    bool isObjectSelected(const GraphicsBaseObject *object) const override
    {
        return selection.contains(object);
    }
    void scrollVisibleOriginBy(const QPointF &pixels) override { scrolled += pixels; }
    void objectWillBeDeleted(const GraphicsBaseObject *object) override
    {
        ++deletionsHeard;
        selection.remove(object);
    }
    void allObjectsWereRemoved() override { selection.clear(); }
};

namespace DrawingTestSupport {

// One of each kind of drawable in assorted styles, with connection lines between boxes.
void fillGallery(Drawplane &layer);

// Where the screenshots of the tests go (build/screens).
QString screensDirectory();

// Pixels of two images of the same size that differ (compared as ARGB32).
qsizetype differingPixels(const QImage &a, const QImage &b);

} // namespace DrawingTestSupport
