#pragma once
// The arithmetic of the globe of event places, without OpenGL calls: where a geographic position
// lies in the scene, the points of the globe melting into the flat map, which map tile and which
// part of it each quad of the globe shows, the lines' vertex counts and colours, the pins'
// colours, whether a point faces the camera, and where the information sheet hangs. All in single
// precision as the scene is drawn.

#include "gl/engine/GLEngineTypes.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace MapChartGeometry {

// The scene point of a geographic position (degrees, north and east positive) for the camera
// distance: on the unit globe, lifted by (distance − 1) / 500, so that pins float above it.
GLEngineVertex scenePoint(float longitude, float latitude, float distance);
// The lift of scene points for the camera distance: 1 + (distance − 1) / 500.
float sceneLift(float distance);

// The tessellation point of column i and band j of n columns, melted by flatStatus (0 the unit
// sphere with band 0 at y = −1, 1 the flat 4 × 2 map in the plane y = −1, west at x = −2 and
// north at z = +1, which seen from the north side of that plane reads as the globe does).
GLEngineVertex morphedPoint(float i, float j, float n, float flatStatus);

// The part of a map tile one quad of the globe shows: the tile's index in the row-major list that
// starts with the southernmost row, and the quad's edges as fractions of the tile (top 0 is the
// tile's top pixel row).
struct TileSpan {
    int tile = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
};
// For segment i (1 to |precision|) of band j (0 to |precision| / 2 − 1); precision a multiple of
// subdivision.
TileSpan tileSpan(int i, int j, int precision, int subdivision);

// One vertex per degree of the larger difference of the two ends, at least one step.
int connectionSteps(float latitude1, float longitude1, float latitude2, float longitude2);
// Vertex i of the line of that many steps between the two ends, for the camera distance: on a
// straight path in latitude and longitude, not a great circle.
GLEngineVertex connectionPoint(float latitude1, float longitude1, float latitude2, float longitude2,
                               int steps, int i, float distance);
// The beads travelling along a line: 0 to 1 at vertex i after `time` seconds.
float connectionPulse(int i, float time);
// The ends of a line on the year scale, 0 the first year and 1 the last; (0, 1) when the scale
// has a single year.
QPointF yearPositions(int pin1Year, int pin2Year, int firstYear, int lastYear);
// From green-blue (0) to orange-red (1), with the brightness as alpha.
GLEngineColor connectionColor(float yearPosition, float brightness);
// The brightness of vertex i of a line after `time` seconds: 0.3 to 1 with its bead.
float connectionBrightness(int i, float time);
// The colour of vertex i of a line's vertexCount, whose ends lie at `ends` on the year scale.
GLEngineColor connectionVertexColor(int i, int vertexCount, QPointF ends, float brightness);

// A pin's colour and point size at time t (seconds): focused before selected before plain.
GLEngineColor pinColor(bool focused, bool selected, double t);
float pinPointSize(bool focused, bool selected);

// Where the camera turned by the two rotations (degrees) at that distance from the globe's centre
// stands in the scene.
GLEngineVertex cameraPosition(float rotationX, float rotationY, float distance);

// Whether a scene point on (or just above) the globe lies on the half the camera sees, for the
// camera turned by the two rotations (degrees) at that distance from the globe's centre.
bool facesCamera(const GLEngineVertex &point, float rotationX, float rotationY, float distance);

// Whether the projected point (x, y) lies in the 10-pixel hover square centred on p: from p − 5
// included to p + 5 excluded.
bool inHoverSquare(QPointF p, float x, float y);

// The top-left corner of the information sheet of that size for the projected point (sx, sy from
// the lower-left corner) in a view of that size: centred 20 pixels below the point, at least 5
// from the left and top edges, and 10 from the right and bottom ones.
QPointF sheetTopLeft(float sx, float sy, QSizeF sheet, QSizeF view);

// The vertices of a strip that stay when every vertex left out lies within tolerance of the chord
// between the nearest kept vertices before and after it: indices into the strip, rising, always
// with the first and the last.
std::vector<int> keptStripVertices(const std::vector<GLEngineVertex> &strip, float tolerance);

// current + (target − current) · dt · rate, set to the target where it would pass it.
float easeTowards(float current, float target, float dt, float rate);

} // namespace MapChartGeometry
