// The 3D Studio reader: the subset it takes, its coordinate and winding conventions, the normals it
// smooths, and what it makes of damaged files; and our models, which its counterpart writes.

#include "gl/engine/GLEngine3DSWriter.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineMesh_3DSImporter.h"
#include "gl/engine/GLEngineModels.h"
#include "platform/foundation/Resources.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Chunks written by hand, to say exactly what a file holds.
QByteArray u16(std::uint16_t v)
{
    // The byte order is fixed whatever the host's: 0x4110 is stored as 10 41.
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
QByteArray u32(std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
QByteArray f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
// The length counts the chunk's own six header bytes, so an empty chunk says 6. The id lies at
// offset 0, the length at 2 and the content at 6; the test of damaged files patches bytes at these
// offsets.
QByteArray chunk(std::uint16_t id, const QByteArray &content)
{
    return u16(id) + u32(std::uint32_t(6 + content.size())) + content;
}
// A 16-bit count, then twelve bytes for each vertex: the cube's eight make a chunk of 6 + 2 + 96 =
// 104 bytes.
QByteArray vertexList(const std::vector<GLEngineVertex> &fileVertices)
{
    QByteArray content = u16(std::uint16_t(fileVertices.size()));
    for (const GLEngineVertex &v : fileVertices)
        content += f32(v.x) + f32(v.y) + f32(v.z);
    return chunk(0x4110, content);
}
// Each face takes eight bytes: three vertex indices and a fourth word that is no index, here 7.
// Sub-chunks follow the faces inside the same chunk, so the chunk may be longer than its count
// accounts for.
QByteArray faceList(const std::vector<std::array<std::uint16_t, 3>> &faces, const QByteArray &subChunks = {})
{
    QByteArray content = u16(std::uint16_t(faces.size()));
    for (const auto &f : faces)
        content += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(7);
    return chunk(0x4120, content + subChunks);
}
// The name ends with a zero byte, and only behind it do the chunks begin. The mesh chunk is
// written last, and also when meshContent is empty.
QByteArray object(const QByteArray &name, const QByteArray &meshContent, const QByteArray &otherChunks = {})
{
    return chunk(0x4000, name + '\0' + otherChunks + chunk(0x4100, meshContent));
}
QByteArray file(const QByteArray &editorContent, const QByteArray &beforeEditor = {})
{
    const QByteArray version = chunk(0x0002, u32(3));
    return chunk(0x4D4D, version + beforeEditor + chunk(0x3D3D, editorContent));
}

std::vector<GLEngineVertex> vertices(const GLEngineMeshData &data)
{
    // The importer's bytes are read back as an array of structs, three floats to an element, so a
    // changed layout of GLEngineVertex changes what these helpers see.
    std::vector<GLEngineVertex> out(std::size_t(data.verticesData().size()) / sizeof(GLEngineVertex));
    std::memcpy(out.data(), data.verticesData().constData(), std::size_t(data.verticesData().size()));
    return out;
}
std::vector<GLEngineVertex> normals(const GLEngineMeshData &data)
{
    std::vector<GLEngineVertex> out(std::size_t(data.normalData().size()) / sizeof(GLEngineVertex));
    std::memcpy(out.data(), data.normalData().constData(), std::size_t(data.normalData().size()));
    return out;
}

std::unique_ptr<GLEngineMeshData> import(const QByteArray &bytes)
{
    return GLEngineMesh_3DSImporter(bytes).import();
}

// A cube of side 2 around (cx, 0, 0) in file coordinates × 100, counter-clockwise from outside in
// the file's own (right-handed) space.
std::vector<GLEngineVertex> cubeVertices(float cx = 0.0f)
{
    // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 is
    // thus (cx + 100, -100, 100). cx is in file units, so 300 becomes 3 after the import.
    std::vector<GLEngineVertex> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({cx + (i & 1 ? 100.0f : -100.0f), i & 2 ? 100.0f : -100.0f, i & 4 ? 100.0f : -100.0f});
    return v;
}
// Two triangles for each side, twelve in all. The first pair is the side z = -100: the edges from
// 0 to 2 and from 0 to 3 have a cross product along -z, which is outwards. Reordering a triple
// would turn its normal round.
const std::vector<std::array<std::uint16_t, 3>> cubeFaces{{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                                          {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                                          {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

TEST(MeshImport, AUnitCubeGivesThirtySixVerticesWithNormalsPointingAwayFromItsCentre)
{
    const auto data = import(file(object("cube", vertexList(cubeVertices()) + faceList(cubeFaces))));
    const auto v = vertices(*data), n = normals(*data);
    ASSERT_EQ(v.size(), 36u);
    ASSERT_EQ(n.size(), 36u);
    EXPECT_TRUE(data->textureCoordinateData().isEmpty());
    // The corners are (±1, ±1, ±1), so a side's own outward normal gives a product of 1, one
    // averaged over three sides about 1.73, and an inward one is negative. The bound of 0.9
    // therefore accepts sharp and smoothed normals alike.
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::sqrt(n[i].x * n[i].x + n[i].y * n[i].y + n[i].z * n[i].z), 1.0f, 1e-5f);
        // At a corner of a cube centred on the origin, pointing away means along the corner itself.
        EXPECT_GT(n[i].x * v[i].x + n[i].y * v[i].y + n[i].z * v[i].z, 0.9f);
    }
    EXPECT_FLOAT_EQ(data->boundingBox().start.x, -1.0f);
    EXPECT_FLOAT_EQ(data->boundingBox().end.z, 1.0f);
}

TEST(MeshImport, CoordinatesAreDividedByAHundredWithYAndZSwappedAndFacesReversed)
{
    // Three different values show which axis went where: (100, 200, 300) must come out as (1, 3,
    // 2). Swapping two axes mirrors the shape, and reversing the faces keeps their outside
    // outside.
    const auto data = import(
        file(object("t", vertexList({{100, 200, 300}, {0, 0, 0}, {0, 0, 100}}) + faceList({{0, 1, 2}}))));
    const auto v = vertices(*data);
    ASSERT_EQ(v.size(), 3u);
    // Face (0, 1, 2) comes out as (2, 1, 0).
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].y, 3.0f);
    EXPECT_FLOAT_EQ(v[2].z, 2.0f);
    EXPECT_FLOAT_EQ(v[1].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f); // the file's (0, 0, 100)
}

TEST(MeshImport, TheSecondObjectsFacesCountFromItsOwnVerticesAndOtherChunksChangeNothing)
{
    // The cubes lie apart on x, from -4 to -2 and from 2 to 4 after the import, so the sign of x
    // tells which object a vertex came from.
    const QByteArray first = object("a", vertexList(cubeVertices(-300)) + faceList(cubeFaces));
    const QByteArray second = object("b", vertexList(cubeVertices(300)) + faceList(cubeFaces));
    const QByteArray plain = file(first + second);
    const auto data = import(plain);
    const auto v = vertices(*data);
    ASSERT_EQ(v.size(), 72u);
    // Every vertex of the second object's faces is one of its own (x > 0), so its indices were offset by 8.
    for (std::size_t i = 36; i < 72; ++i)
        EXPECT_GT(v[i].x, 0.0f) << i;

    // The explicit size of 6 keeps the zero byte that ends the name.
    const QByteArray material =
        chunk(0xAFFF, chunk(0xA000, QByteArray("shiny\0", 6)) + chunk(0xA010, u32(0)));
    // An object without vertices or faces, placed between the two cubes: it must not shift the
    // indices of the one after it.
    const QByteArray camera = object("cam", {}, chunk(0x4700, QByteArray(32, '\x01')));
    const QByteArray keyframes = chunk(0xB000, chunk(0xB00A, QByteArray(12, '\x02')));
    const QByteArray smoothing = chunk(0x4150, QByteArray(48, '\x03'));
    const QByteArray mapping = chunk(0x4140, u16(0));
    // The extra chunks go wherever the reader passes: before the editor chunk, inside it, between
    // vertex and face list, inside the face list and after the main chunk. The output must still
    // match the plain file byte for byte.
    const QByteArray busy =
        file(material +
                 object("a", vertexList(cubeVertices(-300)) + mapping + faceList(cubeFaces, smoothing)) +
                 camera + chunk(0x0100, f32(1.0f)) + second,
             keyframes) +
        keyframes;
    const auto same = import(busy);
    EXPECT_EQ(same->verticesData(), data->verticesData());
    EXPECT_EQ(same->normalData(), data->normalData());
}

TEST(MeshImport, DamagedFilesYieldWhatCanBeReadAndNeverMore)
{
    const QByteArray good = file(object("cube", vertexList(cubeVertices()) + faceList(cubeFaces)));
    struct Case {
        const char *what;
        QByteArray bytes;
        int vertices;
    };
    QByteArray longCount = good;
    // The vertex list claims 60000 vertices in a chunk of eight.
    const qsizetype list = good.indexOf(vertexList(cubeVertices()));
    // Offset 6 is the count, right behind the header. The eight vertices really there must still
    // be read, so all 36 corners are expected.
    qToLittleEndian<std::uint16_t>(60000, longCount.data() + list + 6);
    // The face list, last in the file, claims a length far past the data.
    QByteArray longChunk = good;
    qToLittleEndian<std::uint32_t>(0x7FFFFFFF, longChunk.data() + good.indexOf(faceList(cubeFaces)) + 2);
    QByteArray shortChunk = good;
    // A length of 3 is less than the header itself; a reader that advanced by it would land inside
    // the same header. Without this vertex list the faces have nothing to name, hence 0.
    qToLittleEndian<std::uint32_t>(3, shortChunk.data() + list + 2);
    // The number is that of imported corners, three for each face kept. Cutting 20 bytes leaves 76
    // of the 96 bytes of faces: nine whole ones and half of a tenth, so 27 corners. Of the faces
    // naming missing vertices, only (0, 1, 2) stays within the three that exist.
    const Case cases[] = {
        {"empty", {}, 0},
        {"only a header", good.left(6), 0},
        {"no editor chunk", chunk(0x4D4D, chunk(0x0002, u32(3)) + chunk(0xB000, QByteArray(20, 'x'))), 0},
        {"cut inside the face list", good.left(good.size() - 20), 36 - 3 * 3},
        {"a count past its chunk", longCount, 36},
        {"a length past the data", longChunk, 36},
        {"a length shorter than its header", shortChunk, 0},
        {"faces naming missing vertices",
         file(object("x", vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                              faceList({{0, 1, 2}, {0, 1, 9}, {65535, 0, 1}}))),
         3},
        {"a name without its end", file(chunk(0x4000, QByteArray(40, 'n'))), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = import(c.bytes);
        EXPECT_EQ(data->vertexCount(), c.vertices);
        EXPECT_EQ(data->normalData().size(), data->verticesData().size());
        // With no vertices the bounding box must be zero, not the untouched start values of a
        // search for minimum and maximum.
        if (c.vertices == 0) {
            EXPECT_EQ(data->boundingBox().start.x, 0.0f);
            EXPECT_EQ(data->boundingBox().end.y, 0.0f);
        }
    }
}

TEST(MeshImport, CoordinatesThatAreNoNumberBecomeZeroAndHugeOnesKeepFiniteNormals)
{
    // Near the largest float, about 3.4e38. Even divided by 100, the products in a cross product
    // reach about 9e72, which a float cannot hold, and normalising an infinite vector gives no
    // number.
    const float nan = std::nanf(""), huge = 3e38f;
    const auto data =
        import(file(object("x", vertexList({{nan, 0, 0}, {huge, 0, 0}, {0, huge, 0}, {0, 0, -huge}}) +
                                    faceList({{0, 1, 2}, {1, 2, 3}}))));
    // Both faces stay: the bad coordinate is replaced, and its vertex is not dropped.
    ASSERT_EQ(data->vertexCount(), 6);
    for (const GLEngineVertex &v : vertices(*data))
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    for (const GLEngineVertex &n : normals(*data)) {
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        EXPECT_NEAR(length, 1.0f, 1e-5f);
    }
}

TEST(MeshImport, AMissingFileGivesEmptyMeshData)
{
    const auto data = GLEngineMesh::meshDataFrom3DSFile(QStringLiteral("/nonexistent/None.3ds"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->vertexCount(), 0);
}

TEST(MeshImport, TextureCoordinatesKeepTheirFirstTwoValues)
{
    // Two floats make the eight bytes expected below; the third argument, 9, leaves no trace.
    GLEngineMeshData data;
    data.addTextureCoordinateWithWAndUAndZ(0.5f, 0.25f, 9.0f);
    ASSERT_EQ(data.textureCoordinateData().size(), 8);
    GLEngineTextureCoordinate c;
    std::memcpy(&c, data.textureCoordinateData().constData(), sizeof c);
    EXPECT_EQ(c.s, 0.5f);
    EXPECT_EQ(c.t, 0.25f);
}

// The models: the committed resources are what the program of ours writes, and read back they are
// centred, within ±0.5, small enough to draw by the thousand, and closed around their outside.
TEST(OurModels, TheResourceFilesAreWhatTheGeneratorWrites)
{
    for (const QString &name : GLEngineModels::names()) {
        SCOPED_TRACE(name.toStdString());
        QFile resource(Resources::resourceDirectory() + u'/' + GLEngineModels::folder() + u'/' + name +
                       u".3ds");
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly))
            << "run MakeModels \"resources/3D Models/Family3DChart\"";
        // The comparison is byte for byte, so any change to a model or to the writer's output
        // needs the resource files written anew.
        EXPECT_EQ(resource.readAll(), GLEngineModels::file(name))
            << "run MakeModels to bring the resources up to date";
    }
}

TEST(OurModels, ReadBackEachIsCentredWithinHalfAUnitWithAtMostTwoHundredOutwardTriangles)
{
    for (const QString &name : GLEngineModels::names()) {
        SCOPED_TRACE(name.toStdString());
        const auto data =
            GLEngineMesh::meshDataFrom3DSFileInResources(GLEngineModels::folder() + u'/' + name + u".3ds");
        const int triangles = data->vertexCount() / 3;
        EXPECT_GT(triangles, 20);
        EXPECT_LE(triangles, 200);
        const GLEngineCube box = data->boundingBox();
        for (const float c : {box.start.x, box.start.y, box.start.z})
            EXPECT_GE(c, -0.5f - 1e-5f);
        for (const float c : {box.end.x, box.end.y, box.end.z})
            EXPECT_LE(c, 0.5f + 1e-5f);
        // Opposite bounds that cancel out put the middle of the box at the origin. The check on
        // the maximum then fixes the scale: the longest side is 1, the others may be shorter.
        EXPECT_NEAR(box.start.x + box.end.x, 0.0f, 1e-4f);
        EXPECT_NEAR(box.start.y + box.end.y, 0.0f, 1e-4f);
        EXPECT_NEAR(box.start.z + box.end.z, 0.0f, 1e-4f);
        EXPECT_NEAR(std::max({box.end.x, box.end.y, box.end.z}), 0.5f, 1e-4f);

        // A closed surface facing outwards encloses a positive volume (the divergence theorem over
        // its triangles); faces turned inwards would make it negative.
        const auto v = vertices(*data);
        double volume = 0.0;
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const GLEngineVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
            // The signed volume of the tetrahedron from the origin to the triangle, a · (b × c) /
            // 6. For the corners (1,0,0), (0,1,0), (0,0,1) it is 1/6, with two of them exchanged
            // -1/6.
            volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                      6.0;
        }
        EXPECT_GT(volume, 0.005) << "faces point inwards or the surface is open";
    }
}

TEST(OurModels, SharpEdgesKeepTheirFaceNormalsAndSmoothSurfacesShareThem)
{
    // The sphere is smooth: the normal of every vertex points along the vertex itself.
    const auto sphere =
        GLEngineMesh::meshDataFrom3DSFileInResources(GLEngineModels::folder() + u"/Sphere.3ds");
    const auto sv = vertices(*sphere), sn = normals(*sphere);
    for (std::size_t i = 0; i < sv.size(); ++i) {
        // Dividing by the length leaves the cosine of the angle between normal and vertex; 0.97
        // allows about 14 degrees, as flat triangles only approximate a sphere.
        const float length = std::sqrt(sv[i].x * sv[i].x + sv[i].y * sv[i].y + sv[i].z * sv[i].z);
        EXPECT_GT((sv[i].x * sn[i].x + sv[i].y * sn[i].y + sv[i].z * sn[i].z) / length, 0.97f) << i;
    }
    // The cross of the woman's symbol is made of boxes: their normals are the faces' own, on an axis.
    const GLEngine3DSMesh symbol = GLEngineModels::mesh(QStringLiteral("Symbol Woman"));
    const auto data = import(GLEngine3DSWriter::write(symbol, QStringLiteral("Symbol Woman")));
    const auto n = normals(*data);
    // A box has 12 triangles and so 36 corners. The count is taken from the end, so the two boxes
    // must stay the last parts of the mesh.
    const std::size_t boxNormals = 2 * 36; // the last two parts
    int onAnAxis = 0;
    // A normal shared across a box's edge would have no component above about 0.71, so 0.999 tells
    // a face's own normal from a smoothed one.
    for (std::size_t i = n.size() - boxNormals; i < n.size(); ++i)
        onAnAxis += std::max({std::abs(n[i].x), std::abs(n[i].y), std::abs(n[i].z)}) > 0.999f ? 1 : 0;
    EXPECT_EQ(onAnAxis, int(boxNormals));
}

} // namespace
