#pragma once
// Plain geometry of the 3D tree's screen: where the name overlay hangs, which record of an OpenGL
// selection buffer names the box under the pointer, and when a tube is thin enough on the screen to
// be drawn as a line.

#include "gl/engine/GLEngineTypes.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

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

// The camera of one frame, for thinLineOfTube: the model-view matrix, the eye in scene coordinates,
// and the pixels one unit spans at one unit in front of the eye (the viewport's height in device
// pixels over twice the tangent of half the vertical field of view).
struct Camera {
    QMatrix4x4 modelView;
    QVector3D eye;
    float pixelsPerUnitAtUnitDepth = 0.0f;
};
Camera cameraOf(const QMatrix4x4 &modelView, float viewportHeight, float verticalFieldOfViewDegrees);

struct LineVertex {
    GLEngineVertex position;
    GLEngineVertex normal;
    GLEngineColor color;
};

// A tube (rings of `radius` about the polyline `axis`, both in mesh units, placed by `transform`,
// whose scale across the axis is `scaleAcross`) where it is less than a pixel thick on the screen,
// as line segments along its axis, two vertices each, appended to `lines`. A thread that thin
// covers only part of its pixels, so each vertex carries `color` with its alpha times the tube's
// thickness there in pixels (at most 1) and times 2/π, and a normal across the axis towards the
// eye: a lit cylinder seen across averages 2/π of the light of the line down its middle. Returns the part of
// the tube that stays a tube, from `from` to `to` along it (0 at the first axis point, 1 at the last); empty
// when all of it became lines. Only a straight tube (two axis points) is split; a bent one is all tube or all
// lines.
struct TubePart {
    float from = 0.0f;
    float to = 1.0f;
};
std::optional<TubePart> splitTubeIntoLines(const Camera &camera, const QMatrix4x4 &transform,
                                           std::span<const GLEngineVertex> axis, float radius,
                                           float scaleAcross, GLEngineColor color,
                                           std::vector<LineVertex> &lines);

// One object of a frame, in drawing order, for hiddenInTheirStacks: the stack of objects that cover
// exactly the same fragments at the same depths (the same mesh at the same place, size and turn)
// it belongs to, or −1 for none; its alpha; a rectangle it stays inside on the screen (with some
// area), and the nearest and farthest distance in front of the eye any of it has.
struct StackedDraw {
    int stack = -1;
    float alpha = 1.0f;
    QRectF screen;
    float nearest = 0.0f;
    float farthest = std::numeric_limits<float>::infinity();
};
// Which objects leave less than `transmittance` of their light in the picture, so that drawing
// them changes no pixel beyond rounding. At a pixel where a member of a stack passed the depth
// test, every later member passes and blends over it until something nearer passes; from then on
// that one's later members do (its stack's, if it has one). So a member is hidden when, however
// the draws after it that overlap it on the screen and may lie in front of it fall at a pixel, the
// fragments that pass there let less than that through (1 − alpha multiplied over them; an opaque
// one lets nothing through). An object of no stack (or a stack the count leaves out) may keep all
// the light that comes after it. What lies wholly behind a stack fails where a member passed. A
// hidden member is not drawn: it shields nothing. One value for each draw.
std::vector<bool> hiddenInTheirStacks(std::span<const StackedDraw> draws, int stacks, float transmittance);
// The alpha each draw is drawn with when every run of members of one stack in the same colour,
// drawn one right after another once the hidden ones are left out, is drawn as its first member
// alone: 1 − (1 − alpha) multiplied over the run, which is what the run blends to where the first
// passes (its members lie at the same depth). 0 for a hidden draw and for the rest of a run. Draws of
// no stack stay as they are. `colours` holds each draw's red, green and blue.
std::vector<float> alphasOfRuns(std::span<const StackedDraw> draws, const std::vector<bool> &hidden,
                                std::span<const std::array<float, 3>> colours);

} // namespace VirtualTree_Geometry
