#pragma once
// The globe's year lines as strips ready for drawing, without OpenGL calls. A line keeps one vertex
// per degree (its full strip, on the unit sphere), and for drawing only those vertices that the
// picture needs: a vertex is left out when it lies within the tolerance of the chord between the
// vertices kept around it, so that on the screen the strip runs where the full one does. The kept
// vertices of all lines sit in one array that stays the same from frame to frame (a buffer of the
// graphics card); the beads' brightness does not live in it, but in the texture coordinate: the
// vertex index, looked up in a brightness table the frame fills (see vertexTextureCoordinate).
//
// Each frame, frame() picks the strips to draw: while the map is a whole globe a vertex whose scene
// point faces away from the eye is left out and splits its line, exactly as in the full strip; a
// line cut so carries the cut parts in a small array of their own.

#include "gl/engine/GLEngineTypes.h"

#include <QPointF>

#include <vector>

class MapChartLineStrips final {
public:
    // What the drawing needs of a vertex: position on the unit sphere (the scene point for the
    // line's lift is this point scaled by the lift), colour at full brightness, and the texture
    // coordinate of its index in the brightness table.
    struct Vertex {
        float x, y, z;
        float r, g, b, a;
        float s;
    };
    // A line as the view knows it: its ends (degrees) and its ends on the year scale.
    struct Line {
        float latitude1, longitude1, latitude2, longitude2;
        QPointF yearEnds;
        friend bool operator==(const Line &, const Line &) = default;
    };
    // Strips as first vertex and vertex count, in the kept array (kept) and in the array of cut
    // parts (cut).
    struct Frame {
        std::vector<int> keptFirsts, keptCounts;
        std::vector<Vertex> cut;
        std::vector<int> cutFirsts, cutCounts;
        void clear();
    };

    // Makes the strips of the lines, each vertex left out where it lies within tolerance (unit
    // sphere lengths) of its kept neighbours' chord; tolerance 0 keeps every vertex.
    void build(const std::vector<Line> &lines, float tolerance);
    void clear();
    // The brightness table's size: a power of two that holds the longest line's vertex indices.
    int tableSize() const { return m_tableSize; }
    // The texture coordinate of vertex index i in a table of tableSize: the middle of its texel, so
    // that a linear lookup between two vertices' coordinates runs from one's brightness to the
    // other's as the full strip's colours run between neighbouring vertices.
    static float vertexTextureCoordinate(int i, int tableSize);

    int lineCount() const { return int(m_lines.size()); }
    // Vertices of the full strip of a line (one per degree) and of its drawn strip.
    int fullVertexCount(int line) const { return m_lines[std::size_t(line)].fullCount; }
    int keptVertexCount(int line) const { return m_lines[std::size_t(line)].keptCount; }
    const std::vector<Vertex> &keptVertices() const { return m_kept; }

    // Adds the strips of those lines to the frame. With cull, for the eye at that scene position
    // and the lines lifted to that scale, every vertex p of a full strip with p · eye ≤ p · p is left
    // out and ends the strip before it; strips of fewer than two vertices are not drawn.
    void frame(const std::vector<int> &lines, bool cull, const GLEngineVertex &eye, float lift,
               Frame &frame) const;

private:
    struct Strip {
        int fullFirst = 0, fullCount = 0; // in m_full
        int keptFirst = 0, keptCount = 0; // in m_kept and m_keptIndex
        QPointF yearEnds;
        GLEngineVertex centre; // a ball holding every vertex of the full strip
        float radius = 0;
    };
    Vertex vertexOf(const Strip &strip, int i) const;

    std::vector<Strip> m_lines;
    std::vector<GLEngineVertex> m_full;
    std::vector<Vertex> m_kept;
    std::vector<int> m_keptIndex; // the full strip's index of each kept vertex
    int m_tableSize = 2;
};
