/*
 * Turns lines between two places into vertex strips once, then picks per frame which of them to
 * draw. build() samples each line on the unit sphere, wraps it in a bounding ball and thins it to
 * its kept vertices; frame() tests that ball against the eye and either skips the line, refers to
 * its kept range or writes cut pieces into the caller's Frame. The line numbers given to frame()
 * index the list of the last build().
 */
#include "gl/globe/MapChartLineStrips.h"

#include "gl/globe/MapChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

float dot(const GLEngineVertex &a, const GLEngineVertex &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// frame() only appends, so a Frame used again without this call would still hold the strips of the
// previous picture.
void MapChartLineStrips::Frame::clear()
{
    keptFirsts.clear();
    keptCounts.clear();
    cut.clear();
    cutFirsts.clear();
    cutCounts.clear();
}

float MapChartLineStrips::vertexTextureCoordinate(int i, int tableSize)
{
    return (float(i) + 0.5f) / float(tableSize);
}

void MapChartLineStrips::clear()
{
    m_lines.clear();
    m_full.clear();
    m_kept.clear();
    m_keptIndex.clear();
    // Two entries hold the shortest strip, since a line has at least one step. build() only
    // doubles this value, so it has to start over here.
    m_tableSize = 2;
}

void MapChartLineStrips::build(const std::vector<Line> &lines, float tolerance)
{
    clear();
    m_lines.reserve(lines.size());
    std::vector<GLEngineVertex> strip;
    for (const Line &line : lines) {
        const int steps = MapChartGeometry::connectionSteps(line.latitude1, line.longitude1, line.latitude2,
                                                            line.longitude2);
        strip.resize(std::size_t(steps) + 1);
        // Distance 1 gives a lift of exactly 1, which leaves the points on the unit sphere;
        // frame() applies the real lift itself.
        for (int i = 0; i <= steps; ++i)
            strip[std::size_t(i)] = MapChartGeometry::connectionPoint(
                line.latitude1, line.longitude1, line.latitude2, line.longitude2, steps, i, 1.0f);
        Strip s;
        s.fullFirst = int(m_full.size());
        s.fullCount = int(strip.size());
        s.yearEnds = line.yearEnds;
        GLEngineVertex low = strip.front(), high = strip.front();
        for (const GLEngineVertex &v : strip) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        // The middle of the bounding box, with the distance to the farthest vertex as radius: not
        // the smallest ball possible, but one that holds every vertex, which is what the culling
        // relies on.
        s.centre = {0.5f * (low.x + high.x), 0.5f * (low.y + high.y), 0.5f * (low.z + high.z)};
        for (const GLEngineVertex &v : strip) {
            const GLEngineVertex d{v.x - s.centre.x, v.y - s.centre.y, v.z - s.centre.z};
            s.radius = std::max(s.radius, std::sqrt(dot(d, d)));
        }
        m_full.insert(m_full.end(), strip.cbegin(), strip.cend());
        const std::vector<int> kept = MapChartGeometry::keptStripVertices(strip, tolerance);
        s.keptFirst = int(m_keptIndex.size());
        s.keptCount = int(kept.size());
        m_keptIndex.insert(m_keptIndex.end(), kept.cbegin(), kept.cend());
        // The size grows over all lines and never shrinks within a build: a strip of 181 vertices
        // takes it from 2 to 256.
        while (m_tableSize < s.fullCount)
            m_tableSize *= 2;
        m_lines.push_back(s);
    }
    // The texture coordinates need the table's final size.
    m_kept.reserve(m_keptIndex.size());
    // Filled in the order of m_keptIndex, so that keptFirst and keptCount address both arrays
    // alike.
    for (const Strip &s : m_lines)
        for (int k = 0; k < s.keptCount; ++k)
            m_kept.push_back(vertexOf(s, m_keptIndex[std::size_t(s.keptFirst + k)]));
}

// The index i counts in the full strip, not among the kept vertices. Kept and cut vertices
// therefore get the same colour and texture coordinate for the same point of the line.
MapChartLineStrips::Vertex MapChartLineStrips::vertexOf(const Strip &strip, int i) const
{
    const GLEngineVertex &p = m_full[std::size_t(strip.fullFirst + i)];
    const GLEngineColor c = MapChartGeometry::connectionVertexColor(i, strip.fullCount, strip.yearEnds, 1.0f);
    return {p.x, p.y, p.z, c.r, c.g, c.b, c.a, vertexTextureCoordinate(i, m_tableSize)};
}

void MapChartLineStrips::frame(const std::vector<int> &lines, bool cull, const GLEngineVertex &eye,
                               float lift, Frame &frame) const
{
    const float eyeLength = std::sqrt(dot(eye, eye));
    // What rounding can move in the ball's bounds; a line near them is walked vertex by vertex.
    const float margin = 1e-4f * (eyeLength + lift);
    // A point is seen when the eye lies beyond the plane touching the sphere there. With lift 1
    // and the eye 4 from the centre, the cosine between the two directions must exceed 0.25.
    const auto faces = [&eye, lift](const GLEngineVertex &u) {
        const GLEngineVertex p{lift * u.x, lift * u.y, lift * u.z};
        return dot(p, eye) > dot(p, p);
    };
    for (const int index : lines) {
        const Strip &s = m_lines[std::size_t(index)];
        if (cull) {
            // The ball's points p = lift · u: p · eye within lift (c · eye ± r |eye|), p · p within
            // lift² (|c| ± r)².
            const float centreDot = dot(s.centre, eye);
            const float centreLength = std::sqrt(dot(s.centre, s.centre));
            // When the ball contains the globe's centre the difference is negative, and its square
            // would claim a lower bound that is too high.
            const float nearest = std::max(0.0f, centreLength - s.radius);
            const float farthest = centreLength + s.radius;
            const float towards = lift * (centreDot + s.radius * eyeLength);
            const float away = lift * (centreDot - s.radius * eyeLength);
            // Even the largest possible p · eye stays below the smallest p · p. For an eye at (0,
            // 0, 4), lift 1, centre (0, 0, −0.9) and radius 0.3, that is −2.4 against 0.36.
            if (towards <= lift * lift * nearest * nearest - margin)
                continue; // wholly on the far side
            // If the smallest p · eye exceeds the largest p · p, the whole line faces the eye and
            // falls through to its unchanged kept strip below.
            if (away <= lift * lift * farthest * farthest + margin) {
                // Cut somewhere: the full strip's runs of facing vertices, each with its ends and the
                // kept vertices between them.
                const GLEngineVertex *full = m_full.data() + s.fullFirst;
                const int *kept = m_keptIndex.data() + s.keptFirst;
                const int *keptEnd = kept + s.keptCount;
                int runStart = -1;
                // Runs one step past the last vertex, where facing is false, so that a run
                // reaching the line's end is closed too.
                for (int i = 0; i <= s.fullCount; ++i) {
                    const bool facing = i < s.fullCount && faces(full[i]);
                    if (facing && runStart < 0)
                        runStart = i;
                    if (facing || runStart < 0)
                        continue;
                    const int runEnd = i - 1;
                    if (runEnd > runStart) {
                        // The ball was only a rough test: here all vertices face the eye after
                        // all, and the kept range serves without copying.
                        if (runStart == 0 && runEnd == s.fullCount - 1) {
                            frame.keptFirsts.push_back(s.keptFirst);
                            frame.keptCounts.push_back(s.keptCount);
                        } else {
                            const int first = int(frame.cut.size());
                            frame.cut.push_back(vertexOf(s, runStart));
                            // Runs and kept indices both rise, so the pointer never has to go
                            // back. With kept vertices 0, 10, 25 and 40, a run from 5 to 25 yields
                            // 5, 10 and 25; the two strict bounds keep the run's ends from
                            // appearing twice.
                            while (kept != keptEnd && *kept <= runStart)
                                ++kept;
                            for (; kept != keptEnd && *kept < runEnd; ++kept)
                                frame.cut.push_back(vertexOf(s, *kept));
                            frame.cut.push_back(vertexOf(s, runEnd));
                            frame.cutFirsts.push_back(first);
                            frame.cutCounts.push_back(int(frame.cut.size()) - first);
                        }
                    }
                    runStart = -1;
                }
                continue;
            }
        }
        frame.keptFirsts.push_back(s.keptFirst);
        frame.keptCounts.push_back(s.keptCount);
    }
}
