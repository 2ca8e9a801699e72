/*
 * Packs every corner of a triangle list into eight words and looks it up in a hash map from corner
 * to index, appending the corner to the output arrays only when it is new.
 */
#include "gl/tree/VirtualTree_IndexedMesh.h"

#include "gl/engine/GLEngineMeshData.h"

#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// A corner's bits: position, normal, texture coordinate (zero without one).
using Corner = std::array<std::uint32_t, 8>;

// Equal hashes cost only time: the map still compares all eight words before it treats two corners
// as one.
struct CornerHash {
    std::size_t operator()(const Corner &c) const
    {
        std::size_t h = 1469598103934665603ull;
        for (const std::uint32_t word : c)
            h = (h ^ word) * 1099511628211ull;
        return h;
    }
};

} // namespace

VirtualTree_IndexedMesh VirtualTree_IndexedMesh::of(const GLEngineMeshData &data)
{
    VirtualTree_IndexedMesh mesh;
    const int count = data.vertexCount();
    if (count == 0 || count % 3 != 0 || data.normalData().size() != data.verticesData().size())
        return mesh;
    // As GLEngineMesh decides: a texture coordinate for every normal, or none at all.
    const bool textured = data.textureCoordinateData().size() / 8 == data.normalData().size() / 12;
    const char *positions = data.verticesData().constData();
    const char *normals = data.normalData().constData();
    const char *coordinates = textured ? data.textureCoordinateData().constData() : nullptr;
    std::unordered_map<Corner, std::uint16_t, CornerHash> known;
    mesh.indices.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Zeroed so that without texture coordinates the last two words match in every corner and
        // never keep two apart.
        Corner corner{};
        std::memcpy(corner.data(), positions + 12 * i, 12);
        std::memcpy(corner.data() + 3, normals + 12 * i, 12);
        if (coordinates)
            std::memcpy(corner.data() + 6, coordinates + 8 * i, 8);
        const std::size_t next = known.size();
        // The cast wraps once `next` is 65536, but the check below then discards the mesh before
        // that index is used; 65535 still fits.
        auto [at, added] = known.try_emplace(corner, std::uint16_t(next));
        if (added) {
            if (next > std::numeric_limits<std::uint16_t>::max())
                return {};
            float values[8];
            std::memcpy(values, corner.data(), sizeof values);
            mesh.positions.insert(mesh.positions.end(), values, values + 3);
            mesh.normals.insert(mesh.normals.end(), values + 3, values + 6);
            if (coordinates)
                mesh.textureCoordinates.insert(mesh.textureCoordinates.end(), values + 6, values + 8);
        }
        // Runs for new and repeated corners alike: A B C, C B D gives 0 1 2, 2 1 3.
        mesh.indices.push_back(at->second);
    }
    return mesh;
}
