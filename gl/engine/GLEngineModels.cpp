/*
 * Builds a fixed set of shapes as indexed triangle meshes and turns them into .3ds bytes. mesh()
 * picks the shape by name, lets a Builder add its parts and returns the result centred and scaled
 * by fitted(); file() passes that mesh to the writer. The parts need not care about winding,
 * because triangle() turns each face away from a point inside the part. Reusing a vertex index
 * makes an edge smooth, while adding the vertex again keeps it sharp.
 */
#include "gl/engine/GLEngineModels.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using Vertex = GLEngineVertex;

Vertex operator+(Vertex a, Vertex b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vertex operator-(Vertex a, Vertex b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vertex operator*(Vertex a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
float dot(Vertex a, Vertex b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vertex cross(Vertex a, Vertex b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vertex normalized(Vertex v)
{
    // A zero vector comes back unchanged instead of being divided by zero.
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : v;
}

constexpr float pi = std::numbers::pi_v<float>;

// Collects triangles; each part is convex around a point inside it (or, for a tube, around its
// core circle), and every triangle is turned so that it faces away from that inside.
class Builder {
public:
    using Inside = std::function<Vertex(Vertex)>; // the inside point nearest to a point of the surface

    // Adds a vertex even if an equal one exists; sharing happens only when callers reuse the
    // returned index. The index has 16 bits, so a mesh may hold at most 65536 vertices.
    std::uint16_t vertex(Vertex v)
    {
        m_mesh.vertices.push_back(v);
        return std::uint16_t(m_mesh.vertices.size() - 1);
    }
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, const Inside &inside)
    {
        const Vertex &p = m_mesh.vertices[a], &q = m_mesh.vertices[b], &r = m_mesh.vertices[c];
        const Vertex centre = (p + q + r) * (1.0f / 3.0f);
        // The cross product is the face normal, and a negative dot product means it points inward.
        // With the origin inside, (1,0,0), (0,0,1), (0,1,0) has the normal (-1,-1,-1), so b and c
        // are swapped.
        if (dot(cross(q - p, r - p), centre - inside(centre)) < 0.0f)
            std::swap(b, c);
        m_mesh.faces.push_back({a, b, c});
    }
    // The corners must follow each other around the rim, since the split runs along the diagonal
    // from a to c. Each half is turned outward on its own.
    void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, const Inside &inside)
    {
        triangle(a, b, c, inside);
        triangle(a, c, d, inside);
    }

    // A grid surface over (u, v) in [0, 1]² of `uSteps` + 1 rows, closed around in v.
    void tube(int uSteps, int vSteps, const std::function<Vertex(float, float)> &point, const Inside &inside)
    {
        std::vector<std::uint16_t> grid;
        // u includes both ends, but v stops short of 1, which would repeat the first column. One u
        // step and 8 v steps give 16 vertices.
        for (int i = 0; i <= uSteps; ++i)
            for (int j = 0; j < vSteps; ++j)
                grid.push_back(vertex(point(float(i) / float(uSteps), float(j) / float(vSteps))));
        // The remainder leads the last column back to the first, so the seam shares its vertices
        // and stays smooth.
        auto at = [&](int i, int j) { return grid[std::size_t(i * vSteps + (j % vSteps))]; };
        for (int i = 0; i < uSteps; ++i)
            for (int j = 0; j < vSteps; ++j)
                quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), inside);
    }

    // Two poles with stacks - 1 rings between them, which needs at least 2 stacks. The triangles
    // number 2 * slices * (stacks - 1): 9 stacks of 12 slices make 192.
    void sphere(Vertex centre, float radius, int stacks, int slices)
    {
        const Inside inside = [centre](Vertex) { return centre; };
        const std::uint16_t top = vertex(centre + Vertex{0, radius, 0});
        const std::uint16_t bottom = vertex(centre + Vertex{0, -radius, 0});
        std::vector<std::uint16_t> rings;
        // Steps 0 and stacks are left out because a whole ring would collapse into a pole there.
        for (int i = 1; i < stacks; ++i) {
            const float polar = pi * float(i) / float(stacks);
            for (int j = 0; j < slices; ++j) {
                const float azimuth = 2.0f * pi * float(j) / float(slices);
                rings.push_back(vertex(centre + Vertex{radius * std::sin(polar) * std::cos(azimuth),
                                                       radius * std::cos(polar),
                                                       radius * std::sin(polar) * std::sin(azimuth)}));
            }
        }
        auto at = [&](int ring, int j) { return rings[std::size_t(ring * slices + (j % slices))]; };
        // The poles are closed with fans of single triangles, to the first ring and to the last
        // one, index stacks - 2.
        for (int j = 0; j < slices; ++j) {
            triangle(top, at(0, j), at(0, j + 1), inside);
            triangle(bottom, at(stacks - 2, j), at(stacks - 2, j + 1), inside);
        }
        for (int i = 0; i + 1 < stacks - 1; ++i)
            for (int j = 0; j < slices; ++j)
                quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), inside);
    }

    // A ring around `axis` through `centre`: core radius `major`, tube radius `minor`.
    void torus(Vertex centre, Vertex axis, float major, float minor, int majorSteps, int minorSteps)
    {
        axis = normalized(axis);
        // The helper direction must not be parallel to the axis, or the cross product would
        // vanish; an axis close to y therefore uses x. e1 and e2 then span the plane of the ring.
        const Vertex e1 =
            normalized(std::abs(axis.y) < 0.9f ? cross(axis, {0, 1, 0}) : cross(axis, {1, 0, 0}));
        const Vertex e2 = cross(axis, e1);
        auto core = [=](float angle) {
            return centre + (e1 * std::cos(angle) + e2 * std::sin(angle)) * major;
        };
        // A ring's centre lies outside its body, so it would turn the inner wall the wrong way.
        // The point is projected into the ring's plane instead, and its angle gives the nearest
        // point of the core circle.
        const Inside inside = [=](Vertex p) {
            const Vertex d = p - centre;
            return core(std::atan2(dot(d, e2), dot(d, e1)));
        };
        std::vector<std::uint16_t> grid;
        for (int i = 0; i < majorSteps; ++i) {
            const float a = 2.0f * pi * float(i) / float(majorSteps);
            const Vertex radial = e1 * std::cos(a) + e2 * std::sin(a);
            for (int j = 0; j < minorSteps; ++j) {
                const float b = 2.0f * pi * float(j) / float(minorSteps);
                grid.push_back(
                    vertex(core(a) + radial * (minor * std::cos(b)) + axis * (minor * std::sin(b))));
            }
        }
        // Both directions wrap around, so the surface has no seam either along the ring or around
        // the tube.
        auto at = [&](int i, int j) {
            return grid[std::size_t((i % majorSteps) * minorSteps + (j % minorSteps))];
        };
        for (int i = 0; i < majorSteps; ++i)
            for (int j = 0; j < minorSteps; ++j)
                quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), inside);
    }

    // A box of its own eight corners per face (sharp edges), turned by `angle` about z around `pivot`.
    void box(Vertex from, Vertex to, float angle = 0.0f, Vertex pivot = {})
    {
        auto turn = [=](Vertex v) {
            const Vertex d = v - pivot;
            return pivot + Vertex{d.x * std::cos(angle) - d.y * std::sin(angle),
                                  d.x * std::sin(angle) + d.y * std::cos(angle), d.z};
        };
        // Turned like the corners, so that it stays inside the box.
        const Vertex middle = turn((from + to) * 0.5f);
        const Inside inside = [middle](Vertex) { return middle; };
        // Bit 0 selects x, bit 1 y and bit 2 z: corner 5 is (to.x, from.y, to.z) before turning.
        auto corner = [&](int bits) {
            return turn({bits & 1 ? to.x : from.x, bits & 2 ? to.y : from.y, bits & 4 ? to.z : from.z});
        };
        // Each row runs around the rim of a face. That is why the first ends in 3, 2: the order 0,
        // 1, 2, 3 would cross over itself.
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        // New vertices for each face, 24 in all for 12 triangles, keep the smoothed normals from
        // blending across edges.
        for (const auto &face : faces)
            quad(vertex(corner(face[0])), vertex(corner(face[1])), vertex(corner(face[2])),
                 vertex(corner(face[3])), inside);
    }

    // A pyramid of a square base (half width `half`) at `base` pointing along `direction` by `height`.
    void pyramid(Vertex base, Vertex direction, float half, float height)
    {
        direction = normalized(direction);
        // Needs a direction that is not along z, where this cross product would be zero and the
        // base would lose its width.
        const Vertex side = normalized(cross(direction, {0, 0, 1}));
        const Vertex depth = cross(side, direction);
        const Vertex apex = base + direction * height;
        const Vertex middle = base + direction * (height * 0.25f);
        const Inside inside = [middle](Vertex) { return middle; };
        Vertex corners[4];
        // The signs of side and depth run ++, -+, --, +-, around the square, so corners k and k +
        // 1 share an edge.
        for (int k = 0; k < 4; ++k)
            corners[k] = base + side * (k == 0 || k == 3 ? half : -half) + depth * (k < 2 ? half : -half);
        // The apex is added anew for each side, which keeps the four sides flat.
        for (int k = 0; k < 4; ++k)
            triangle(vertex(apex), vertex(corners[k]), vertex(corners[(k + 1) % 4]), inside);
        quad(vertex(corners[0]), vertex(corners[1]), vertex(corners[2]), vertex(corners[3]), inside);
    }

    // An upright frustum from y0 (radius r0) to y1 (radius r1); the side is smooth, the caps sharp.
    void frustum(float y0, float r0, float y1, float r1, int segments)
    {
        const Vertex middle{0, (y0 + y1) * 0.5f, 0};
        // Used for the caps only. The side takes the axis point at its own height, but for a cap
        // that point lies in the cap's plane: the dot product would be 0 and no triangle would be
        // turned.
        const Inside inside = [middle](Vertex) { return middle; };
        tube(
            1, segments,
            [=](float u, float v) {
                const float r = r0 + (r1 - r0) * u, a = 2.0f * pi * v;
                return Vertex{r * std::cos(a), y0 + (y1 - y0) * u, r * std::sin(a)};
            },
            [=](Vertex p) {
                return Vertex{0, p.y, 0};
            });
        // The caps add their own rim vertices instead of reusing the tube's, which keeps the rim
        // sharp.
        for (const auto &[y, r] : {std::pair{y0, r0}, std::pair{y1, r1}}) {
            const std::uint16_t centre = vertex({0, y, 0});
            for (int j = 0; j < segments; ++j) {
                const float a = 2.0f * pi * float(j) / float(segments),
                            b = 2.0f * pi * float(j + 1) / float(segments);
                triangle(centre, vertex({r * std::cos(a), y, r * std::sin(a)}),
                         vertex({r * std::cos(b), y, r * std::sin(b)}), inside);
            }
        }
    }

    void roundedCube(int steps, float radius)
    {
        // A subdivided cube whose points are pulled onto a box with rounded edges and corners;
        // the faces share their border points, so the whole surface is smooth.
        QHash<QString, std::uint16_t> known;
        const float inner = 1.0f - radius;
        auto point = [&](Vertex p) {
            // The key is the position on the plain cube, before the pull, so a border point
            // reached from two or three faces finds the same vertex. Grid points must lie further
            // apart than the three decimals can tell.
            const QString key = QString::asprintf("%.3f %.3f %.3f", double(p.x), double(p.y), double(p.z));
            if (const auto it = known.constFind(key); it != known.constEnd())
                return *it;
            // The nearest point of the inner cube, from which the surface lies `radius` away. With
            // radius 0.35, (1, 0.5, 1) has the core (0.65, 0.5, 0.65) and moves to about (0.897,
            // 0.5, 0.897), while the face centre (1, 0, 0) stays put.
            const Vertex core{std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                              std::clamp(p.z, -inner, inner)};
            const Vertex d = p - core;
            const std::uint16_t index = vertex(dot(d, d) > 0.0f ? core + normalized(d) * radius : p);
            known.insert(key, index);
            return index;
        };
        const Inside inside = [](Vertex) { return Vertex{}; };
        // Axis and sign select one of six faces. With 4 steps each has 16 quads, 192 triangles
        // altogether over 98 shared vertices.
        for (int axis = 0; axis < 3; ++axis)
            for (const float sign : {-1.0f, 1.0f})
                for (int i = 0; i < steps; ++i)
                    for (int j = 0; j < steps; ++j) {
                        auto at = [&](int a, int b) {
                            const float u = -1.0f + 2.0f * float(a) / float(steps),
                                        v = -1.0f + 2.0f * float(b) / float(steps);
                            return point(axis == 0   ? Vertex{sign, u, v}
                                         : axis == 1 ? Vertex{u, sign, v}
                                                     : Vertex{u, v, sign});
                        };
                        quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), inside);
                    }
    }

    // Centred on the origin, its largest half extent 0.5.
    GLEngine3DSMesh fitted() const
    {
        GLEngine3DSMesh mesh = m_mesh;
        // Needs at least one vertex, and the division below needs an extent above zero in some
        // direction.
        Vertex low = mesh.vertices.front(), high = low;
        for (const Vertex &v : mesh.vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        const Vertex centre = (low + high) * 0.5f, half = (high - low) * 0.5f;
        // One factor for all axes keeps the proportions: half extents 0.25, 0.5 and 1 become
        // 0.125, 0.25 and 0.5.
        const float scale = 0.5f / std::max({half.x, half.y, half.z});
        for (Vertex &v : mesh.vertices)
            v = (v - centre) * scale;
        return mesh;
    }

private:
    GLEngine3DSMesh m_mesh;
};

void figure(Builder &b, float hemRadius)
{
    // The sphere reaches from y 0.23 to 0.49 and the body ends at 0.2, which leaves a gap of 0.03.
    // Together they have 80 + 32 = 112 triangles.
    b.sphere({0, 0.36f, 0}, 0.13f, 6, 8);
    b.frustum(-0.5f, hemRadius, 0.2f, 0.17f, 8);
}

} // namespace

namespace GLEngineModels {

QStringList names()
{
    // mesh() compares against these exact spellings; a name added here needs a branch there, or
    // its mesh is empty.
    return {QStringLiteral("Rounded Cube"), QStringLiteral("Sphere"), QStringLiteral("Figure Man"),
            QStringLiteral("Figure Woman"), QStringLiteral("Rings"),  QStringLiteral("Symbol Man"),
            QStringLiteral("Symbol Woman")};
}

GLEngine3DSMesh mesh(const QString &name)
{
    Builder b;
    if (name == u"Rounded Cube") {
        b.roundedCube(4, 0.35f);
    } else if (name == u"Sphere") {
        b.sphere({}, 0.5f, 9, 12);
    } else if (name == u"Figure Man") {
        figure(b, 0.11f);
    } else if (name == u"Figure Woman") {
        figure(b, 0.28f);
    } else if (name == u"Rings") {
        // The core circles lie in different planes and each passes through the other's centre, so
        // the rings are linked. Each has 10 * 5 quads, and the two together reach the limit of 200
        // triangles.
        b.torus({-0.15f, 0, 0}, {0, 0, 1}, 0.3f, 0.06f, 10, 5);
        b.torus({0.15f, 0, 0}, {0, 1, 0}, 0.3f, 0.06f, 10, 5);
    } else if (name == u"Symbol Man") {
        // A ring with an arrow up and to the right.
        const Vertex centre{-0.1f, -0.1f, 0};
        b.torus(centre, {0, 0, 1}, 0.25f, 0.05f, 12, 4);
        const float angle = pi / 4.0f;
        // Laid out to the right of the centre, then turned by 45 degrees around it. It starts at
        // 0.28, inside the ring's outer radius of 0.30, so no gap shows, and ends at 0.5, where
        // the pyramid's base sits.
        b.box({centre.x + 0.28f, centre.y - 0.04f, -0.04f}, {centre.x + 0.5f, centre.y + 0.04f, 0.04f}, angle,
              centre);
        const Vertex direction{std::cos(angle), std::sin(angle), 0};
        b.pyramid(centre + direction * 0.5f, direction, 0.1f, 0.16f);
    } else if (name == u"Symbol Woman") {
        // A ring with a cross below it.
        b.torus({0, 0.12f, 0}, {0, 0, 1}, 0.25f, 0.05f, 12, 4);
        // The upright's top at -0.17 reaches into the ring, whose lowest point is 0.12 - 0.30 =
        // -0.18.
        b.box({-0.04f, -0.5f, -0.04f}, {0.04f, -0.17f, 0.04f});
        b.box({-0.14f, -0.36f, -0.04f}, {0.14f, -0.28f, 0.04f});
    } else {
        // Returns before fitted(), which cannot work on a mesh without vertices.
        return {};
    }
    return b.fitted();
}

QByteArray file(const QString &name)
{
    const GLEngine3DSMesh m = mesh(name);
    // An unknown name gives no bytes at all rather than a file without geometry.
    return m.vertices.empty() ? QByteArray() : GLEngine3DSWriter::write(m, name);
}

QString folder()
{
    return QStringLiteral("3D Models/Family3DChart");
}

} // namespace GLEngineModels
