#pragma once
// A box's triangle list with its repeated corners merged: the shared mesh data holds every corner
// of every triangle on its own (a rounded cube has 576 corners but 98 distinct ones), so a scene of
// thousands of boxes sends the renderer six times the vertices it needs to light. Corners merge only
// when position, normal and texture coordinate are the same bit for bit, so the triangles drawn
// from the indices are the same triangles with the same corners.

#include <cstdint>
#include <vector>

class GLEngineMeshData;

struct VirtualTree_IndexedMesh {
    // The distinct corners, x, y, z (and s, t) one after another.
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> textureCoordinates; // empty when the data has none for every normal
    // Three a triangle, in the data's order.
    std::vector<std::uint16_t> indices;

    // Empty (no indices) for data without normals for every vertex, or with more distinct corners
    // than 16-bit indices reach: such data is drawn as it stands.
    static VirtualTree_IndexedMesh of(const GLEngineMeshData &data);
    bool empty() const { return indices.empty(); }
    int cornerCount() const { return int(positions.size() / 3); }
};
