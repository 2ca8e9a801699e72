#include "drawing/objects/DrawingShadow.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace {

// A shadow as painted at one device scale and quarter-pixel phase. Paths are in the objects' own
// coordinates: boxes of one size share their outline, lines of one shape their stroke, so a chart
// needs a handful.
struct CachedShadowKey {
    QPainterPath path;
    QPen stroke{Qt::NoPen};
    qreal scaleX = 1;
    qreal scaleY = 1;
    int phaseX = 0;
    int phaseY = 0;
    qreal opacity = 0;
    qreal blur = 0;
    bool antialiased = true;
    bool operator==(const CachedShadowKey &other) const
    {
        return scaleX == other.scaleX && scaleY == other.scaleY && phaseX == other.phaseX &&
               phaseY == other.phaseY && opacity == other.opacity && blur == other.blur &&
               antialiased == other.antialiased && stroke == other.stroke && path == other.path;
    }
};

size_t qHash(const CachedShadowKey &key, size_t seed = 0)
{
    const QRectF bounds = key.path.controlPointRect();
    return qHashMulti(seed, key.path.elementCount(), bounds.width(), bounds.height(), key.scaleX, key.scaleY,
                      key.phaseX, key.phaseY, key.blur);
}

// Pictures larger than this (at high zoom) are painted directly instead; the pictures together
// hold at most maximumCachedTotal pixels (32 MB) before they are all dropped.
constexpr qreal maximumCachedPixels = 512.0 * 512.0;
constexpr qint64 maximumCachedTotal = qint64(8) << 20;

struct ShadowCache {
    QHash<CachedShadowKey, QImage> pictures;
    qint64 pixels = 0;
};

ShadowCache &shadowCache()
{
    static ShadowCache cache;
    return cache;
}

} // namespace

QPointF DrawingShadow::offsetInObject(qreal rotationDegrees) const
{
    return GraphicsUtilities::rotatePoint(offset, QPointF(0, 0), -rotationDegrees);
}

void DrawingShadow::drawForPath(QPainter &painter, const QPainterPath &path, qreal rotationDegrees,
                                const QPen *stroke) const
{
    if (!BezierPathAdditions::isDrawingToScreen(painter))
        return;
    painter.save();
    painter.translate(offsetInObject(rotationDegrees));
    if (!drawFromPicture(painter, path, stroke))
        drawLayers(painter, path, stroke);
    painter.restore();
}

void DrawingShadow::drawLayers(QPainter &painter, const QPainterPath &path, const QPen *stroke) const
{
    painter.setBrush(Qt::NoBrush);
    // Three layers: the core, then two wider, fainter rims for the blur.
    const qreal layers[][2] = {{0, 0.55}, {blur * 0.6, 0.25}, {blur * 1.2, 0.12}};
    for (const auto &layer : layers) {
        QColor colour(0, 0, 0);
        colour.setAlphaF(float(opacity * layer[1]));
        const qreal widen = layer[0];
        if (stroke) {
            QPen pen(*stroke);
            pen.setColor(colour);
            pen.setWidthF(stroke->widthF() + widen);
            painter.strokePath(path, pen);
        } else if (widen == 0) {
            painter.fillPath(path, colour);
        } else {
            painter.strokePath(path, QPen(colour, widen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
}

bool DrawingShadow::drawFromPicture(QPainter &painter, const QPainterPath &path, const QPen *stroke) const
{
    // Only an unturned raster painter: the picture is in device pixels, laid on as it is.
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.device() ||
        painter.device()->devicePixelRatio() != 1)
        return false;
    const QTransform t = painter.combinedTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return false;
    // How far the widest rim reaches beyond the path, in units of its width: half of it, a square
    // cap's corner or a miter further; one pixel more for antialiasing.
    const qreal width = (stroke ? stroke->widthF() : 0) + blur * 1.2;
    qreal reach = 0.5;
    if (stroke && stroke->capStyle() == Qt::SquareCap)
        reach = std::max(reach, 0.7072);
    if (stroke && stroke->joinStyle() == Qt::MiterJoin)
        reach = std::max(reach, 0.5 * stroke->miterLimit());
    const qreal pad = width * reach + 1 / std::min(t.m11(), t.m22());
    const QRectF area = path.controlPointRect().adjusted(-pad, -pad, pad, pad);
    const QRectF device = t.mapRect(area);
    if (!(device.width() * device.height() <= maximumCachedPixels))
        return false;
    const QPointF corner(std::floor(device.x()), std::floor(device.y()));
    const int phaseX = int(std::round((device.x() - corner.x()) * 4));
    const int phaseY = int(std::round((device.y() - corner.y()) * 4));
    CachedShadowKey key{path,
                        stroke ? *stroke : QPen(Qt::NoPen),
                        t.m11(),
                        t.m22(),
                        phaseX,
                        phaseY,
                        opacity,
                        blur,
                        painter.testRenderHint(QPainter::Antialiasing)};
    ShadowCache &cache = shadowCache();
    auto found = cache.pictures.constFind(key);
    if (found == cache.pictures.cend()) {
        QImage picture(int(std::ceil(device.width())) + 2, int(std::ceil(device.height())) + 2,
                       QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, key.antialiased);
        p.translate(phaseX / 4.0, phaseY / 4.0);
        p.scale(t.m11(), t.m22());
        p.translate(-area.topLeft());
        drawLayers(p, path, stroke);
        p.end();
        const qint64 pixels = qint64(picture.width()) * picture.height();
        if (cache.pixels + pixels > maximumCachedTotal) {
            cache.pictures.clear();
            cache.pixels = 0;
        }
        cache.pixels += pixels;
        found = cache.pictures.insert(std::move(key), picture);
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(corner, *found);
    painter.restore();
    return true;
}
