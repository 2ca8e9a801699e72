#include "gl/tree/VirtualTree_Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VirtualTree_Geometry {

QRectF nameOverlayFrame(QPointF screenPoint, QSizeF textSize, std::optional<QSizeF> pictureSize,
                        QSize viewSize)
{
    const double sx = std::round(screenPoint.x()), sy = std::round(screenPoint.y());
    double w = textSize.width() + 20.0, h = textSize.height() + 20.0;
    if (pictureSize && pictureSize->width() > 0.0) {
        w += 70.0;
        h = std::max(h, 64.0 * pictureSize->height() / pictureSize->width() + 12.0);
    }
    double left = std::max(sx - w / 2.0, 5.0);
    double top = std::max(double(viewSize.height()) - sy + 20.0, 5.0);
    if (left + w > viewSize.width() - 5.0)
        left = viewSize.width() - w - 5.0;
    if (top + h > viewSize.height() - 5.0)
        top = viewSize.height() - h - 5.0;
    return {left, top, w, h};
}

std::optional<std::uint32_t> nearestHitName(const std::uint32_t *buffer, int words, int hits)
{
    constexpr std::uint32_t never = std::numeric_limits<std::uint32_t>::max();
    std::optional<std::uint32_t> name;
    std::uint32_t best = never;
    const int records = std::min(hits, words / 4);
    for (int i = 0; i < records; ++i) {
        const std::uint32_t *record = buffer + 4 * i;
        const std::uint32_t far = record[2];
        if (far != never && (!name || far < best)) {
            best = far;
            name = record[3];
        }
    }
    return name;
}

Camera cameraOf(const QMatrix4x4 &modelView, float viewportHeight, float verticalFieldOfViewDegrees)
{
    const float halfAngle = verticalFieldOfViewDegrees * 0.5f * 0.017453292f;
    return {modelView, modelView.inverted().map(QVector3D()), viewportHeight / (2.0f * std::tan(halfAngle))};
}

namespace {

LineVertex lineVertex(const Camera &camera, const QVector3D &point, const QVector3D &along, float pixels,
                      GLEngineColor color)
{
    const QVector3D toEye = camera.eye - point;
    QVector3D normal = toEye - QVector3D::dotProduct(toEye, along) * along;
    if (normal.lengthSquared() < 1e-12f)
        normal = toEye;
    normal.normalize();
    // A lit cylinder seen across gives on average 2/π of the light of the line down its middle.
    color.a *= std::min(pixels, 1.0f) * 0.63661977f;
    return {{point.x(), point.y(), point.z()}, {normal.x(), normal.y(), normal.z()}, color};
}

} // namespace

std::optional<TubePart> splitTubeIntoLines(const Camera &camera, const QMatrix4x4 &transform,
                                           std::span<const GLEngineVertex> axis, float radius,
                                           float scaleAcross, GLEngineColor color,
                                           std::vector<LineVertex> &lines)
{
    const TubePart whole;
    if (axis.size() < 2)
        return whole;
    // The rings lie across the axis, so the tube's thickness on the screen at a point is its
    // thickness at unit depth over the point's depth in front of the eye. The depth changes
    // linearly along a straight piece: the piece is thick at one end at most, up to where the
    // depth reaches `thinFrom`.
    const float thinFrom = 2.0f * radius * scaleAcross * camera.pixelsPerUnitAtUnitDepth;
    std::vector<QVector3D> points;
    std::vector<float> depths;
    points.reserve(axis.size());
    depths.reserve(axis.size());
    for (const GLEngineVertex &a : axis) {
        points.push_back(transform.map(QVector3D(a.x, a.y, a.z)));
        depths.push_back(-camera.modelView.map(points.back()).z());
    }
    const auto thin = [&](float depth) { return depth > thinFrom; };
    if (axis.size() > 2 || thin(depths.front()) == thin(depths.back())) {
        if (!std::all_of(depths.begin(), depths.end(), thin))
            return whole;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const QVector3D along = (points[i + 1] - points[i]).normalized();
            lines.push_back(lineVertex(camera, points[i], along, thinFrom / depths[i], color));
            lines.push_back(lineVertex(camera, points[i + 1], along, thinFrom / depths[i + 1], color));
        }
        return std::nullopt;
    }
    const float t = (thinFrom - depths.front()) / (depths.back() - depths.front());
    const QVector3D along = (points.back() - points.front()).normalized();
    const QVector3D split = points.front() + t * (points.back() - points.front());
    if (thin(depths.front())) {
        lines.push_back(lineVertex(camera, points.front(), along, thinFrom / depths.front(), color));
        lines.push_back(lineVertex(camera, split, along, 1.0f, color));
        return TubePart{t, 1.0f};
    }
    lines.push_back(lineVertex(camera, split, along, 1.0f, color));
    lines.push_back(lineVertex(camera, points.back(), along, thinFrom / depths.back(), color));
    return TubePart{0.0f, t};
}

} // namespace VirtualTree_Geometry
