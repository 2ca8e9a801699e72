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

} // namespace VirtualTree_Geometry
