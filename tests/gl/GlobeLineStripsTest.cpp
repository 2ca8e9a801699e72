// The globe's lines as drawn strips: the vertices left out stay within the tolerance of the drawn
// chords, and a frame draws of each line exactly the runs of facing vertices that its full strip,
// vertex by vertex, has.

#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/MapChartLineStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace MapChartGeometry;

namespace {

using Line = MapChartLineStrips::Line;

// Lines of every kind: long and short, along a parallel, a meridian and slanted, over the pole
// region, across the date line, and a line of a single step.
const std::vector<Line> lines{
    {53.5f, 10.0f, 40.5f, -74.0f, {0.2, 0.9}},   {-33.9f, 151.2f, 35.7f, 139.7f, {1.0, 0.0}},
    {0.0f, -170.0f, 0.0f, 170.0f, {0.5, 0.5}},   {-80.0f, 20.0f, 80.0f, 20.0f, {0.0, 1.0}},
    {75.0f, -120.0f, 78.0f, 100.0f, {0.3, 0.4}}, {10.0f, 10.0f, 10.4f, 10.2f, {0.7, 0.1}},
    {48.1f, 11.6f, 52.5f, 13.4f, {0.0, 0.0}},
};

// Projects p onto the line through a and b and holds the foot within the segment, so a point past
// an end is measured to that end. With a at the origin, b = (2, 0, 0) and p = (3, 0, 0), t is 6 /
// 4 = 1.5, clamped to 1, and the distance is 1.
float distanceFromSegment(const GLEngineVertex &p, const GLEngineVertex &a, const GLEngineVertex &b)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
    // This is the squared length, which is why one division of the dot product by it gives t as a
    // fraction of the segment.
    const double length = ux * ux + uy * uy + uz * uz;
    // When a and b coincide, t stays 0 instead of dividing by zero, and the result is the distance
    // to a.
    const double t = length > 0 ? std::clamp((wx * ux + wy * uy + wz * uz) / length, 0.0, 1.0) : 0.0;
    return float(std::sqrt(std::pow(wx - t * ux, 2) + std::pow(wy - t * uy, 2) + std::pow(wz - t * uz, 2)));
}

// The reference for both kinds of check below: every vertex of a line, computed straight from the
// geometry functions without any thinning or culling.
std::vector<GLEngineVertex> fullStrip(const Line &line, float distance)
{
    const int steps = connectionSteps(line.latitude1, line.longitude1, line.latitude2, line.longitude2);
    std::vector<GLEngineVertex> strip;
    // The bound is inclusive, since a line of n steps has n + 1 vertices; its last index is
    // therefore the step count.
    for (int i = 0; i <= steps; ++i)
        strip.push_back(connectionPoint(line.latitude1, line.longitude1, line.latitude2, line.longitude2,
                                        steps, i, distance));
    return strip;
}

// The vertex index a drawn vertex stands for, from its texture coordinate.
int indexOf(const MapChartLineStrips::Vertex &v, int tableSize)
{
    // Undoes the half-step offset of vertexTextureCoordinate: index 7 in a table of 8 has s =
    // 15/16, and 15/16 · 8 − 0.5 = 7. Rounding instead of truncating keeps a tiny float error from
    // giving the index below.
    return int(std::lround(v.s * float(tableSize) - 0.5f));
}

TEST(GlobeLineStrips, LeftOutVerticesStayWithinTheToleranceOfTheDrawnChords)
{
    for (const float tolerance : {0.0f, 1e-4f, 1e-3f, 1e-2f}) {
        for (const Line &line : lines) {
            const std::vector<GLEngineVertex> strip = fullStrip(line, 1.0f);
            const std::vector<int> kept = keptStripVertices(strip, tolerance);
            ASSERT_GE(kept.size(), 2u);
            EXPECT_EQ(kept.front(), 0);
            EXPECT_EQ(kept.back(), int(strip.size()) - 1);
            for (std::size_t k = 1; k < kept.size(); ++k) {
                ASSERT_LT(kept[k - 1], kept[k]);
                // Neighbouring kept vertices leave this loop empty. The factor on the tolerance
                // allows for float rounding; being relative, it grants nothing at tolerance 0,
                // where no vertex should be left out anyway.
                for (int i = kept[k - 1] + 1; i < kept[k]; ++i)
                    EXPECT_LE(distanceFromSegment(strip[std::size_t(i)], strip[std::size_t(kept[k - 1])],
                                                  strip[std::size_t(kept[k])]),
                              tolerance * 1.0001f)
                        << "vertex " << i << " of a line from " << line.latitude1 << ", " << line.longitude1;
            }
            if (tolerance == 0.0f) {
                EXPECT_EQ(kept.size(), strip.size()) << "a curved strip keeps every vertex without tolerance";
            }
        }
    }
    // A long line at a tolerance of a pixel or so needs only a part of its vertices.
    const std::vector<GLEngineVertex> strip = fullStrip(lines[0], 1.0f);
    EXPECT_LT(keptStripVertices(strip, 1e-3f).size(), strip.size() / 2);
    // The guarantee of two kept vertices needs a strip of at least two: an empty strip yields no
    // index, and a single vertex yields just index 0.
    EXPECT_EQ(keptStripVertices({}, 1e-3f).size(), 0u);
    EXPECT_EQ(keptStripVertices({{0, 0, 1}}, 1e-3f), std::vector<int>{0});
}

TEST(GlobeLineStrips, TheDrawnVerticesCarryTheirIndexColourAndUnitPosition)
{
    MapChartLineStrips strips;
    strips.build(lines, 1e-3f);
    ASSERT_EQ(strips.lineCount(), int(lines.size()));
    const int table = strips.tableSize();
    int longest = 0;
    for (int l = 0; l < strips.lineCount(); ++l)
        longest = std::max(longest, strips.fullVertexCount(l));
    // The three checks together pin the size down. For a longest strip of 5 vertices, 8 passes, 16
    // fails because it is not below 10, and 6 fails because 6 & 5 is 4. Being at least the longest
    // count also rules out 0, which the bit test alone would let through.
    EXPECT_GE(table, longest);
    EXPECT_LT(table, 2 * longest) << "the smallest power of two";
    EXPECT_EQ(table & (table - 1), 0);

    // The kept vertices of all lines lie back to back in one array, in the order given to build();
    // first is the offset of the current line and moves on by its kept count.
    int first = 0;
    for (int l = 0; l < strips.lineCount(); ++l) {
        const std::vector<GLEngineVertex> full = fullStrip(lines[std::size_t(l)], 1.0f);
        ASSERT_EQ(strips.fullVertexCount(l), int(full.size()));
        for (int k = 0; k < strips.keptVertexCount(l); ++k) {
            const MapChartLineStrips::Vertex &v = strips.keptVertices()[std::size_t(first + k)];
            // Position and colour are both looked up by the index read back from s, so a wrong
            // texture coordinate shows up as a mismatch in either.
            const int i = indexOf(v, table);
            ASSERT_GE(i, 0);
            ASSERT_LT(i, int(full.size()));
            EXPECT_FLOAT_EQ(v.x, full[std::size_t(i)].x);
            EXPECT_FLOAT_EQ(v.y, full[std::size_t(i)].y);
            EXPECT_FLOAT_EQ(v.z, full[std::size_t(i)].z);
            // Times the brightness b this is the colour of vertex i: (colour · b, b).
            const float b = 0.37f;
            // The stored colour has to be free of the brightness, which is multiplied in
            // afterwards, so one buffer serves whatever brightness a frame uses.
            const GLEngineColor expected =
                connectionVertexColor(i, int(full.size()), lines[std::size_t(l)].yearEnds, b);
            EXPECT_NEAR(v.r * b, expected.r, 1e-6f);
            EXPECT_NEAR(v.g * b, expected.g, 1e-6f);
            EXPECT_NEAR(v.b * b, expected.b, 1e-6f);
            EXPECT_NEAR(v.a * b, expected.a, 1e-6f);
        }
        first += strips.keptVertexCount(l);
    }
    // The kept counts must use up the array exactly; a difference would mean that the offsets of
    // later lines are shifted.
    EXPECT_EQ(first, int(strips.keptVertices().size()));
    // The coordinate is (i + 0.5) / size, the centre of a texel: 0.5 / 8 = 1/16 for the first and
    // 7.5 / 8 = 15/16 for the last.
    EXPECT_FLOAT_EQ(MapChartLineStrips::vertexTextureCoordinate(0, 8), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(MapChartLineStrips::vertexTextureCoordinate(7, 8), 15.0f / 16.0f);
}

// The runs of vertices of the full strip at the camera's lift that face the eye, at least two long:
// first and last index.
std::vector<std::pair<int, int>> facingRuns(const Line &line, const GLEngineVertex &eye, float distance)
{
    // The factor 1.1 has to match the one passed to sceneLift() in the frame test, or the two
    // sides would judge vertices at different heights.
    const std::vector<GLEngineVertex> strip = fullStrip(line, 1.1f * distance);
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    // Runs one step past the last vertex, where facing is false, so that a run reaching the end of
    // the strip is closed by the same code as the others.
    for (int i = 0; i <= int(strip.size()); ++i) {
        // The index test comes first and keeps the lambda from reading past the end. A vertex
        // faces the eye when the eye lies beyond the plane through v at right angles to v: for v =
        // (0, 0, 1), an eye at (0, 0, 4) gives 4 > 1. Equality counts as hidden.
        const bool facing = i < int(strip.size()) && [&] {
            const GLEngineVertex &v = strip[std::size_t(i)];
            return v.x * eye.x + v.y * eye.y + v.z * eye.z > v.x * v.x + v.y * v.y + v.z * v.z;
        }();
        if (facing && start < 0)
            start = i;
        if (!facing && start >= 0) {
            // A lone facing vertex makes no line segment and is dropped: a run starting at 5 and
            // ending at i = 6 fails 5 > 5, while i = 7 gives the pair (5, 6).
            if (i - 1 > start)
                runs.emplace_back(start, i - 1);
            start = -1;
        }
    }
    return runs;
}

// Checks frame() against the brute-force facingRuns() for 3 distances, 3 tilts, 10 turns (0 to 333
// in steps of 37) and 7 lines, 630 cases in all.
TEST(GlobeLineStrips, AFrameDrawsTheRunsOfFacingVerticesOfTheFullStrips)
{
    MapChartLineStrips strips;
    strips.build(lines, 1e-3f);
    const int table = strips.tableSize();
    int checkedCuts = 0, checkedWhole = 0, checkedHidden = 0;
    for (const float distance : {4.0f, 1.5f, 1.03f}) {
        for (const float rotationX : {180.0f, 135.0f, 250.0f}) {
            for (float rotationY = 0; rotationY < 360; rotationY += 37) {
                const GLEngineVertex eye = cameraPosition(rotationX, rotationY, distance);
                const float lift = sceneLift(1.1f * distance);
                for (int l = 0; l < strips.lineCount(); ++l) {
                    MapChartLineStrips::Frame frame;
                    // One line per call, so that each run in the frame can be compared with the
                    // runs of that line alone.
                    strips.frame({l}, true, eye, lift, frame);
                    // Every drawn strip as the run of full-strip indices it stands for.
                    std::vector<std::pair<int, int>> drawn;
                    std::vector<std::vector<int>> drawnIndices;
                    // Needs a count of at least 1, since the first and last index of the strip are
                    // read without a check.
                    const auto take = [&](const MapChartLineStrips::Vertex *v, int count) {
                        std::vector<int> indices;
                        for (int k = 0; k < count; ++k)
                            indices.push_back(indexOf(v[k], table));
                        drawn.emplace_back(indices.front(), indices.back());
                        drawnIndices.push_back(indices);
                    };
                    // Uncut strips are offsets into the shared vertex array, cut ones into the
                    // frame's own array, so each loop must pair its offsets with the right base
                    // pointer.
                    for (std::size_t r = 0; r < frame.keptFirsts.size(); ++r)
                        take(strips.keptVertices().data() + frame.keptFirsts[r], frame.keptCounts[r]);
                    for (std::size_t r = 0; r < frame.cutFirsts.size(); ++r)
                        take(frame.cut.data() + frame.cutFirsts[r], frame.cutCounts[r]);
                    // Kept and cut strips were gathered separately, so their order is not that of
                    // the line, whereas facingRuns() lists its runs from the start of the line on.
                    std::sort(drawn.begin(), drawn.end());
                    const std::vector<std::pair<int, int>> expected =
                        facingRuns(lines[std::size_t(l)], eye, distance);
                    ASSERT_EQ(drawn, expected) << "line " << l << " at " << rotationX << ", " << rotationY
                                               << ", distance " << distance;
                    // Inside a run, the kept vertices in order (the line's own kept strip when whole).
                    MapChartLineStrips whole;
                    // Built from a single line, this has a table size of its own, so its indices
                    // must be read with whole.tableSize() and not with the shared table.
                    whole.build({lines[std::size_t(l)]}, 1e-3f);
                    std::vector<int> kept;
                    for (const MapChartLineStrips::Vertex &v : whole.keptVertices())
                        kept.push_back(indexOf(v, whole.tableSize()));
                    for (const std::vector<int> &indices : drawnIndices) {
                        std::vector<int> inside;
                        for (const int i : kept)
                            if (i > indices.front() && i < indices.back())
                                inside.push_back(i);
                        // The two ends are left out of the comparison, as a cut may end at a
                        // vertex that the kept strip lacks. Trimming both is valid because the
                        // runs just matched have at least two vertices.
                        EXPECT_EQ(std::vector<int>(indices.begin() + 1, indices.end() - 1), inside);
                    }
                    if (expected.empty())
                        ++checkedHidden;
                    else if (expected.size() == 1 && expected[0].first == 0 &&
                             expected[0].second == strips.fullVertexCount(l) - 1)
                        ++checkedWhole;
                    else
                        ++checkedCuts;
                }
            }
        }
    }
    // These counts keep the comparison from passing on one kind of case alone, such as views in
    // which nothing is ever cut.
    EXPECT_GT(checkedCuts, 20) << "lines cut at the globe's edge";
    EXPECT_GT(checkedWhole, 20) << "lines wholly in front";
    EXPECT_GT(checkedHidden, 20) << "lines wholly behind";

    // The flat map hides nothing: every line whole, from the buffer.
    MapChartLineStrips::Frame flat;
    std::vector<int> all;
    for (int l = 0; l < strips.lineCount(); ++l)
        all.push_back(l);
    // The lift is that of distance 4, as 1.1 · 4 = 4.4. All lines go into one call here, and the
    // counts must come back in the order of the list.
    strips.frame(all, false, cameraPosition(180, 0, 4), sceneLift(4.4f), flat);
    EXPECT_TRUE(flat.cut.empty());
    ASSERT_EQ(flat.keptCounts.size(), lines.size());
    for (int l = 0; l < strips.lineCount(); ++l)
        EXPECT_EQ(flat.keptCounts[std::size_t(l)], strips.keptVertexCount(l));
}

} // namespace
