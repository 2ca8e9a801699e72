/*
 * Pure functions that place the rows, cards, lines and arcs of the exploration view. None keeps
 * state, so they can be called in any order.
 */
#include "gl/exploration/ExplorationGeometry.h"

#include <cmath>
#include <numbers>

namespace ExplorationGeometry {

float rnd(double value)
{
    return float(std::round(value));
}

int truncated(double value)
{
    return int(std::trunc(value));
}

float depthFactor(float levelUp, float levelDown)
{
    return 3.0f - levelUp + levelDown;
}

int rowYPosition(int index, int count, float distance)
{
    // Three rows 100 apart lie at -187, -62 and 62: the halves are cut towards zero, and the
    // middle row is not at 0.
    return truncated((double(index) - double(count) * 0.5) * double(distance) * 1.25);
}

float alignedX(int index, int count, float distance)
{
    // Three cards 100 apart lie at -100, 0 and 100; a single card lies at 0.
    return float(index) * distance - float(count - 1) * distance * 0.5f;
}

QRectF cardRect(QPointF center, QSizeF size)
{
    return {center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height()};
}

QRectF cardHitRect(QPointF center, QSizeF size)
{
    return {center.x() - size.width() / 2 - 6, center.y() - size.height() / 2 - 6, size.width() + 12,
            size.height() + 12};
}

bool rectContains(const QRectF &rect, QPointF point)
{
    // Written out because QRectF::contains also counts the right and bottom edges as inside.
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

QPointF childrenLineJunction(QPointF parents, QPointF children)
{
    return {(1.5 * parents.x() + children.x() / 1.5) * 0.5, (parents.y() + children.y()) * 0.5};
}

QPointF partnerArcPoint(QPointF a, QPointF b, int i)
{
    // The sine is subtracted because y grows downwards; it is 0 at i = 0 and 20 and 1 at i = 10.
    return {a.x() + i * (b.x() - a.x()) / 20.0,
            a.y() + i * (b.y() - a.y()) / 20.0 - 15.0 * std::sin(std::numbers::pi * i / 20.0)};
}

float partnerArcGlow(int i)
{
    // The distance from the middle point, 0 to 1: i = 5 gives 0.5 and so a glow of 0.3.
    const float k = float(std::abs(10 - i)) / 10.0f;
    return 0.6f - 0.6f * k;
}

float easedTowards(float value, float target, float fraction)
{
    return value + (target - value) * fraction;
}

} // namespace ExplorationGeometry
