/*
 * Does the globe's arithmetic without drawing or keeping state: it places coordinates in the
 * scene, flattens the sphere into a map, picks texture tiles, thins line strips, colours pins and
 * connections and tests visibility and hovering. Geographic and rotation angles come in as degrees
 * and are turned into radians here. The globe has radius 1 and its poles on the y axis.
 * connectionSteps gives the step count that connectionPoint divides by, and keptStripVertices
 * thins a strip of such points.
 */
#include "gl/globe/MapChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace MapChartGeometry {

namespace {
constexpr double twoPi = 6.283185308;
constexpr double halfPi = 1.5707963267948966;

// Rounds down rather than towards zero, so the result is never negative: -0.25 gives 0.75.
float fraction(float x)
{
    return x - std::floor(x);
}
} // namespace

// Longitude 0, latitude 0 at distance 1 gives (-1, 0, 0), and latitude 90 gives (0, -1, 0): north
// lies at negative y. morphedPoint keeps to the same orientation.
GLEngineVertex scenePoint(float longitude, float latitude, float distance)
{
    const float lambda = float(double(longitude) / 360.0 * twoPi);
    const float phi = float(double(latitude) / 360.0 * twoPi);
    const float lift = sceneLift(distance);
    return {-lift * std::cos(phi) * std::cos(lambda), -lift * std::sin(phi),
            -lift * std::cos(phi) * std::sin(lambda)};
}

float sceneLift(float distance)
{
    // Distance 1 gives 1 and distance 6 gives 1.01, so points sit just above the unit sphere
    // instead of within its surface.
    return 1.0f + (distance - 1.0f) / 500.0f;
}

GLEngineVertex morphedPoint(float i, float j, float n, float s)
{
    // s blends linearly from the globe at 0 to the flat map at 1. When flat, i from 0 to n runs x
    // from -2 to 2, j from 0 to n/2 runs z from 1 to -1, and y is -1. n must not be 0.
    const float theta = float(twoPi * double(j) / double(n) - halfPi);
    const float phi = float(twoPi * double(i) / double(n));
    return {(1.0f - s) * std::cos(theta) * std::cos(phi) + s * (4.0f * i / n - 2.0f),
            (1.0f - s) * std::sin(theta) - s,
            // North at +z: so the flat map reads as the globe does, not as its mirror image.
            (1.0f - s) * std::cos(theta) * std::sin(phi) + s * (1.0f - 4.0f * j / n)};
}

TileSpan tileSpan(int i, int j, int precision, int subdivision)
{
    const int n = std::abs(precision);
    const int half = n / 2;
    // k is the number of mesh cells along one side of a tile, at least 1 because it is a divisor
    // below. With precision 8 and subdivision 4 it is 2; i = 4, j = 1 then gives tile 4 * 1 + 1 =
    // 5, with top and left at 0.5 and bottom and right at 1. i counts from 1, j from 0.
    const int k = std::max(1, precision / subdivision);
    TileSpan span;
    span.tile = subdivision * ((half - 1 - j) / k) + ((i - 1) / k);
    span.top = fraction(float(j) / float(k));
    span.bottom = span.top + 1.0f / float(k);
    span.left = fraction(float(i - 1) / float(k));
    span.right = span.left + 1.0f / float(k);
    return span;
}

int connectionSteps(float latitude1, float longitude1, float latitude2, float longitude2)
{
    const int steps = std::max(int(std::floor(std::fabs(latitude2 - latitude1))),
                               int(std::floor(std::fabs(longitude2 - longitude1))));
    // One step per whole degree of the larger difference: 2.5 and 7.9 degrees give 7. At least 1
    // is returned because connectionPoint divides by it.
    return steps == 0 ? 1 : steps;
}

GLEngineVertex connectionPoint(float latitude1, float longitude1, float latitude2, float longitude2,
                               int steps, int i, float distance)
{
    const float dLat = latitude2 - latitude1, dLon = longitude2 - longitude1;
    // Interpolates evenly in degrees, not along a great circle. i from 0 to steps includes both
    // ends, which makes steps + 1 points.
    return scenePoint(longitude1 + float(i) * dLon / float(steps), latitude1 + float(i) * dLat / float(steps),
                      distance);
}

namespace {
// The square of the distance of p from the segment from a to b.
float distanceSquaredFromSegment(const GLEngineVertex &p, const GLEngineVertex &a, const GLEngineVertex &b)
{
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
    const float length = ux * ux + uy * uy + uz * uz;
    // length is already squared, so the quotient is the position along the segment; clamping keeps
    // it between the ends. When a and b coincide, t is 0 and the distance to a is measured.
    const float t = length > 0.0f ? std::clamp((wx * ux + wy * uy + wz * uz) / length, 0.0f, 1.0f) : 0.0f;
    const float dx = wx - t * ux, dy = wy - t * uy, dz = wz - t * uz;
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

std::vector<int> keptStripVertices(const std::vector<GLEngineVertex> &strip, float tolerance)
{
    const int count = int(strip.size());
    std::vector<int> kept;
    if (count == 0)
        return kept;
    kept.push_back(0);
    const float limit = tolerance * tolerance;
    // Greedy: the chord from the last kept vertex grows while every vertex under it stays close.
    int anchor = 0;
    int end = 1;
    // Every turn moves end forward by one, so the loop ends. For (0,0,0), (1,0,0), (2,0,0),
    // (2,1,0) and tolerance 0.1, the chord from 0 to 2 passes, but the chord from 0 to 3 misses
    // vertex 1 by about 0.45. Vertex 2 is kept and becomes the anchor, and the result is 0, 2, 3.
    while (end < count - 1) {
        const int candidate = end + 1;
        bool close = true;
        for (int k = anchor + 1; k < candidate && close; ++k)
            close = distanceSquaredFromSegment(strip[std::size_t(k)], strip[std::size_t(anchor)],
                                               strip[std::size_t(candidate)]) <= limit;
        if (close) {
            end = candidate;
        } else {
            kept.push_back(end);
            anchor = end;
            end = anchor + 1;
        }
    }
    // The last vertex is kept whatever the tolerance; a strip of one vertex is not listed twice.
    if (count > 1)
        kept.push_back(count - 1);
    return kept;
}

float connectionPulse(int i, float time)
{
    // Ranges from 0 to 1. The phase shifts by 2 radians per vertex and 3 per unit of time.
    return 0.5f * std::sin((float(i) / 15.0f + time / 10.0f) * 30.0f) + 0.5f;
}

float connectionBrightness(int i, float time)
{
    return 0.3f + 0.7f * connectionPulse(i, time);
}

GLEngineColor connectionVertexColor(int i, int vertexCount, QPointF ends, float brightness)
{
    const float f = vertexCount > 1 ? float(i) / float(vertexCount - 1) : 0.0f;
    const float y = float(ends.x()) * (1.0f - f) + float(ends.y()) * f;
    return connectionColor(y, brightness);
}

QPointF yearPositions(int pin1Year, int pin2Year, int firstYear, int lastYear)
{
    // A single year would divide by zero, so the two pins take the opposite ends. Otherwise, 1925
    // and 1950 in a range from 1900 to 2000 give 0.25 and 0.5; years outside the range are not
    // clamped.
    if (firstYear == lastYear)
        return {0.0, 1.0};
    const float span = float(lastYear - firstYear);
    return {double(float(pin1Year - firstYear) / span), double(float(pin2Year - firstYear) / span)};
}

GLEngineColor connectionColor(float y, float b)
{
    // y = 1 at full brightness gives (1, 0.3, 0) and y = 0 gives (0, 1, 0.3). Brightness scales
    // alpha as well as the colour.
    return {y * b, (0.3f * y + 1.0f - y) * b, 0.3f * (1.0f - y) * b, b};
}

GLEngineColor pinColor(bool focused, bool selected, double t)
{
    const float wave = float(std::sin(5.0 * t));
    // Focus wins over selection, here and in pinPointSize. The green of a focused pin swings
    // between 0.5 and 1.
    if (focused)
        return {1.0f, 0.75f + 0.25f * wave, 0.5f, 1.0f};
    if (selected)
        return {1.0f, (wave + 1.0f) / 3.0f, (wave + 1.0f) * 0.25f, 1.0f};
    return {1.0f, 0.2f, 0.1f, 1.0f};
}

float pinPointSize(bool focused, bool selected)
{
    return focused ? 10.0f : selected ? 8.0f : 6.0f;
}

bool facesCamera(const GLEngineVertex &p, float rotationX, float rotationY, float distance)
{
    // The point turned as the globe is (about y, then about x) and seen from the eye at distance d
    // on the z axis: its outward direction q must point towards the eye, q · (eye − q) > 0.
    const double ax = double(rotationX) / 360.0 * twoPi;
    const double ay = double(rotationY) / 360.0 * twoPi;
    const double x1 = std::cos(ay) * p.x + std::sin(ay) * p.z;
    const double z1 = -std::sin(ay) * p.x + std::cos(ay) * p.z;
    const double y2 = std::cos(ax) * p.y - std::sin(ax) * z1;
    const double z2 = std::sin(ax) * p.y + std::cos(ax) * z1;
    const double lengthSquared = x1 * x1 + y2 * y2 + z2 * z2;
    // The dot product multiplied out. For a point at radius 1 and an eye at distance 4, z2 must
    // exceed 0.25; a point exactly on the horizon counts as hidden.
    return double(distance) * z2 > lengthSquared;
}

GLEngineVertex cameraPosition(float rotationX, float rotationY, float distance)
{
    // The eye at (0, 0, d) in eye space, turned back: first about x, then about y.
    const double ax = double(rotationX) / 360.0 * twoPi;
    const double ay = double(rotationY) / 360.0 * twoPi;
    const double y1 = std::sin(ax) * distance;
    const double z1 = std::cos(ax) * distance;
    // Undoes the rotation in facesCamera, so the two must change together. Without rotation the
    // eye is at (0, 0, d); rotationY of 90 puts it at (-d, 0, 0), above longitude 0, latitude 0.
    return {float(-std::sin(ay) * z1), float(y1), float(std::cos(ay) * z1)};
}

bool inHoverSquare(QPointF p, float x, float y)
{
    // Half open: around x = 100, 95 is inside and 105 is not.
    return x >= p.x() - 5.0 && x < p.x() + 5.0 && y >= p.y() - 5.0 && y < p.y() + 5.0;
}

QPointF sheetTopLeft(float sx, float sy, QSizeF sheet, QSizeF view)
{
    double left = std::max(5.0, std::floor(double(sx)) - sheet.width() / 2.0);
    // The right margin is applied last and wins over the left one, so a sheet wider than the view
    // gets a negative left. With sx 780, a sheet 200 wide and a view 800 wide, left goes from 680
    // to 590.
    if (left + sheet.width() > view.width() - 10.0)
        left = view.width() - sheet.width() - 10.0;
    // sy counts from the bottom of the view, the result from the top.
    double top = std::max(5.0, std::floor(view.height() - double(sy)) + 20.0);
    if (top + sheet.height() > view.height() - 10.0)
        top = view.height() - sheet.height() - 10.0;
    return {left, top};
}

float easeTowards(float current, float target, float dt, float rate)
{
    const float next = current + (target - current) * dt * rate;
    // A long frame could overshoot: from 0 towards 1 with dt 0.5 and rate 3, next is 1.5 and the
    // target is returned. With dt 0.1 the result is 0.3.
    if ((target >= current && next > target) || (target <= current && next < target))
        return target;
    return next;
}

} // namespace MapChartGeometry
