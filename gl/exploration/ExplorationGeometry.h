#pragma once
// The arithmetic of the exploration view, apart from any widget or OpenGL: where rows lie, how
// order keys scale with the level, where a card's hit area is, where the lines of a family meet
// and how the partner arc runs. Layout coordinates: one unit is one point, y grows downwards.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ExplorationGeometry {

// Rounds halves away from zero.
float rnd(double value);
// Truncates toward zero.
int truncated(double value);

// The scale of order keys at a level pair: 3 − up + down.
float depthFactor(float levelUp, float levelDown);

// The y of row `index` of `count` rows `distance` apart horizontally (rows lie 1.25 × it apart).
int rowYPosition(int index, int count, float distance);

// The x of card `index` of `count` cards centred on x = 0, `distance` apart.
float alignedX(int index, int count, float distance);

// The square of a card around its centre, and the area that answers clicks (6 more each side).
QRectF cardRect(QPointF center, QSizeF size);
QRectF cardHitRect(QPointF center, QSizeF size);
// Left and top edges inside, right and bottom edges outside.
bool rectContains(const QRectF &rect, QPointF point);

// Where the segments of a children line meet: half way down between the parents' lower edges (mean
// T) and the children's upper edges (mean B); across, the mean of 1.5 × T.x and B.x / 1.5, so that
// T and B sharing the x value X meet at 13/12 × X.
QPointF childrenLineJunction(QPointF parents, QPointF children);

// Point i (0 to 20) of the partner arc from a to b, rising 15 above the straight join at its middle.
QPointF partnerArcPoint(QPointF a, QPointF b, int i);
// The brightness added at point i: 0 at both ends, 0.6 in the middle.
float partnerArcGlow(int i);

// One animation step of a value towards its target by (target − value) × fraction.
float easedTowards(float value, float target, float fraction);

} // namespace ExplorationGeometry
