#pragma once
// Plain geometry of the 3D tree's screen: where the name overlay hangs, and which record of an
// OpenGL selection buffer names the box under the pointer.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace VirtualTree_Geometry {

// The overlay's frame in top-down view pixels: the text's size plus a margin of 10 on each side,
// 70 wider with a picture (whose height, scaled to 64 wide, plus 12 wins when larger), centred
// 20 pixels below the named point (window pixels from the lower-left corner, rounded), and kept 5
// pixels inside the view; the right and bottom edges win when the view is too small.
QRectF nameOverlayFrame(QPointF screenPoint, QSizeF textSize, std::optional<QSizeF> pictureSize,
                        QSize viewSize);

// The name of the hit whose far depth is the smallest (compared as unsigned, the first of equal
// ones; a far depth of 0xffffffff is never taken) among `hits` records of four words (name count,
// near depth, far depth, name) in the buffer of `words` words; empty without a usable record. Only
// what the buffer holds is read, whatever `hits` claims.
std::optional<std::uint32_t> nearestHitName(const std::uint32_t *buffer, int words, int hits);

} // namespace VirtualTree_Geometry
