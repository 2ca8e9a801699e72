/*
 * Builds mesh data as plain triangle lists without an index: a corner shared by several triangles
 * is added again for each of them. The picture box is read from a constant table of corner signs,
 * while both tubes come from one helper that strings hexagonal rings along stations on the x axis.
 * Every generated piece is filled between beginChangingData and endChangingData. build() puts
 * these pieces behind the two model boxes it reads from 3ds files. No state is kept between calls
 * apart from constant tables.
 */
#include "gl/tree/VirtualTree_SharedMeshData.h"

#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"

#include <array>
#include <cmath>
#include <optional>

namespace VirtualTree_SharedMeshData {

namespace {

// Divide degrees by this to get the radians that std::sin and std::cos expect.
constexpr double degreesPerRadian = 57.29577951308232;

// One face of the picture box: six corners (signs of x, y, z) with their texture coordinates.
struct Face {
    // One normal serves all six corners of the face, so the face is lit flat and its edges stay
    // sharp.
    GLEngineVertex normal;
    std::array<std::array<float, 5>, 6> corners; // sx, sy, sz, u, v
};

// Counter-clockwise seen from outside; v = 0 along the upper edge of the side faces.
constexpr std::array<Face, 6> faces{{
    {{0, 0, 1},
     {{{-1, -1, 1, 0, 1},
       {1, -1, 1, 1, 1},
       {1, 1, 1, 1, 0},
       {1, 1, 1, 1, 0},
       {-1, 1, 1, 0, 0},
       {-1, -1, 1, 0, 1}}}},
    {{0, 0, -1},
     {{{1, 1, -1, 0, 0},
       {1, -1, -1, 0, 1},
       {-1, -1, -1, 1, 1},
       {-1, -1, -1, 1, 1},
       {-1, 1, -1, 1, 0},
       {1, 1, -1, 0, 0}}}},
    {{1, 0, 0},
     {{{1, 1, 1, 0, 0},
       {1, -1, 1, 0, 1},
       {1, -1, -1, 1, 1},
       {1, -1, -1, 1, 1},
       {1, 1, -1, 1, 0},
       {1, 1, 1, 0, 0}}}},
    {{-1, 0, 0},
     {{{-1, -1, -1, 0, 1},
       {-1, -1, 1, 1, 1},
       {-1, 1, 1, 1, 0},
       {-1, 1, 1, 1, 0},
       {-1, 1, -1, 0, 0},
       {-1, -1, -1, 0, 1}}}},
    {{0, 1, 0},
     {{{-1, 1, -1, 0, 1},
       {-1, 1, 1, 1, 1},
       {1, 1, 1, 1, 0},
       {1, 1, 1, 1, 0},
       {1, 1, -1, 0, 0},
       {-1, 1, -1, 0, 1}}}},
    {{0, -1, 0},
     {{{1, -1, 1, 1, 0},
       {-1, -1, 1, 1, 1},
       {-1, -1, -1, 0, 1},
       {-1, -1, -1, 0, 1},
       {1, -1, -1, 0, 0},
       {1, -1, 1, 1, 0}}}},
}};

// The six ring points and their normals (tilted by 1.5° and scaled by the radius, as the tubes have
// always been lit).
struct Ring {
    std::array<GLEngineVertex, 6> points;
    std::array<GLEngineVertex, 6> normals;
};

// Angles start at +z and turn towards +y. With r = 1, point 0 is (0, 0, 1) and point 1, at 60°, is
// about (0, 0.87, 0.5). The normals have length r and not 1, so a thicker tube has longer normals.
Ring ring(float r)
{
    Ring ring;
    for (int i = 0; i < 6; ++i) {
        const double a = double(i) * 60.0 / degreesPerRadian, n = (double(i) * 60.0 + 1.5) / degreesPerRadian;
        ring.points[i] = {0.0f, float(std::sin(a)) * r, float(std::cos(a)) * r};
        ring.normals[i] = {0.0f, float(std::sin(n)) * r, float(std::cos(n)) * r};
    }
    return ring;
}

// Segments along x between the given stations; a station's ring is raised in z by its lift.
std::unique_ptr<GLEngineMeshData> tube(const QString &name, float r,
                                       const std::vector<std::pair<float, float>> &stations)
{
    auto data = std::make_unique<GLEngineMeshData>(name);
    // The namespace is spelled out because the new variable already hides the function of the same
    // name here.
    const Ring ring = VirtualTree_SharedMeshData::ring(r);
    data->beginChangingData();
    // Writing s + 1 < size() instead of subtracting from the unsigned size keeps an empty list
    // from wrapping round. Fewer than two stations give a mesh without vertices.
    for (std::size_t s = 0; s + 1 < stations.size(); ++s) {
        const auto [x0, lift0] = stations[s];
        const auto [x1, lift1] = stations[s + 1];
        for (int j = 0; j < 6; ++j) {
            // Side 5 closes the hexagon: its neighbour k is (5 + 1) % 6 = 0.
            const int k = (j + 1) % 6;
            // Two triangles per side, given as (ring point, whether at the far station). Both must
            // keep the same winding, or half of each side would face inwards.
            const std::array<std::pair<int, bool>, 6> corners{
                {{j, false}, {j, true}, {k, false}, {k, false}, {j, true}, {k, true}}};
            for (const auto &[i, far] : corners) {
                const GLEngineVertex &p = ring.points[i];
                // The lift only shifts the ring in z. Rings stay upright across x even where the
                // tube bends, so neighbouring segments meet at the same points without a gap.
                data->addVertexWithXAndYAndZ(far ? x1 : x0, p.y, p.z + (far ? lift1 : lift0));
                // The normal belongs to the ring point, not to the side, so adjoining sides share
                // it and the edges along the tube look rounded.
                data->addNormal(&ring.normals[i]);
            }
        }
    }
    data->endChangingData();
    return data;
}

} // namespace

std::optional<std::pair<QString, QString>> modelFilesForBoxModel(int boxModel)
{
    const auto file = [](const char *name) {
        return QStringLiteral("3D Models/Family3DChart/%1.3ds").arg(QLatin1String(name));
    };
    switch (boxModel) {
    case 0:
        return std::pair(file("Rounded Cube"), file("Rounded Cube"));
    case 1:
        return std::pair(file("Rounded Cube"), file("Sphere"));
    case 2:
        return std::pair(file("Sphere"), file("Sphere"));
    case 3:
        return std::pair(file("Figure Man"), file("Figure Woman"));
    case 4:
        return std::pair(file("Rings"), file("Rings"));
    case 5:
        return std::pair(file("Symbol Man"), file("Symbol Woman"));
    default:
        return std::nullopt;
    }
}

std::unique_ptr<GLEngineMeshData> boxForPicture()
{
    auto data = std::make_unique<GLEngineMeshData>(boxForPictureName);
    data->beginChangingData();
    for (const Face &face : faces) {
        for (const auto &c : face.corners) {
            // The table holds signs, so half of each gives an edge length of 1: (-1, 1, 1) becomes
            // (-0.5, 0.5, 0.5).
            data->addVertexWithXAndYAndZ(c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f);
            data->addNormal(&face.normal);
            const GLEngineTextureCoordinate coordinate{c[3], c[4]};
            data->addTextureCoordinate(&coordinate);
        }
    }
    data->endChangingData();
    return data;
}

std::unique_ptr<GLEngineMeshData> connection(float connectionsThickness)
{
    // The inner rings at -1/3 and 1/3 have no lift, so the tube stays straight and they only
    // divide its length.
    const float third = 1.0f / 3.0f;
    return tube(connectionName, tubeRadius(connectionsThickness),
                {{-1.0f, 0.0f}, {-third, 0.0f}, {third, 0.0f}, {1.0f, 0.0f}});
}

std::unique_ptr<GLEngineMeshData> bendConnection(float connectionsThickness)
{
    return tube(bendConnectionName, tubeRadius(connectionsThickness),
                {{-1.0f, 0.0f}, {0.0f, 40.0f}, {1.0f, 0.0f}});
}

std::span<const GLEngineVertex> connectionAxis()
{
    // Static storage keeps the returned span valid after the function ends. The two ends are
    // enough, as the inner rings of connection() lie on this line.
    static constexpr GLEngineVertex axis[] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    return axis;
}

std::span<const GLEngineVertex> bendConnectionAxis()
{
    // Repeats the stations of bendConnection() with the lift as z. A changed bend has to be
    // entered in both places.
    static constexpr GLEngineVertex axis[] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, {1.0f, 0.0f, 0.0f}};
    return axis;
}

std::vector<std::shared_ptr<GLEngineMeshData>> build(int boxModel, float connectionsThickness)
{
    std::vector<std::shared_ptr<GLEngineMeshData>> all;
    if (const auto files = modelFilesForBoxModel(boxModel)) {
        // Read twice when both use one file: two separate pieces of data.
        std::shared_ptr<GLEngineMeshData> man = GLEngineMesh::meshDataFrom3DSFileInResources(files->first);
        // Both boxes are named after reading, since the file may be the same for the two and
        // cannot tell them apart.
        man->setName(manBoxName);
        std::shared_ptr<GLEngineMeshData> woman = GLEngineMesh::meshDataFrom3DSFileInResources(files->second);
        woman->setName(womanBoxName);
        all.push_back(std::move(man));
        all.push_back(std::move(woman));
    }
    all.push_back(boxForPicture());
    all.push_back(connection(connectionsThickness));
    all.push_back(bendConnection(connectionsThickness));
    return all;
}

} // namespace VirtualTree_SharedMeshData
