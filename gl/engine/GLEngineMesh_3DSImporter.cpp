/*
 * Walks nested chunks with one shared read position, collects vertices and face indices in
 * members, then expands them into an unindexed triangle list with smoothed normals. Each level
 * passes its own chunk's end down as the limit for its children, so a wrong length inside cannot
 * lead into the parent's neighbours. Meshes are generated after the whole walk, when the final
 * vertex count is known for checking the faces. An object serves one import, since the collected
 * vectors are not cleared.
 */
#include "gl/engine/GLEngineMesh_3DSImporter.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

GLEngineMesh_3DSImporter::GLEngineMesh_3DSImporter(const QByteArray &data) : m_data(data) {}

std::unique_ptr<GLEngineMeshData> GLEngineMesh_3DSImporter::import()
{
    auto meshData = std::make_unique<GLEngineMeshData>();
    readMainChunk();
    generateMeshDataFromVerticesAndFaces(meshData.get());
    return meshData;
}

// Callers check canRead first: the readers trust the position.
std::uint8_t GLEngineMesh_3DSImporter::readChar()
{
    return std::uint8_t(m_data.at(m_current++));
}

std::uint16_t GLEngineMesh_3DSImporter::readInt()
{
    // Assembled from bytes, so neither the host's byte order nor an odd position matters.
    const auto value = qFromLittleEndian<std::uint16_t>(m_data.constData() + m_current);
    m_current += 2;
    return value;
}

std::uint32_t GLEngineMesh_3DSImporter::readLong()
{
    const auto value = qFromLittleEndian<std::uint32_t>(m_data.constData() + m_current);
    m_current += 4;
    return value;
}

float GLEngineMesh_3DSImporter::readFloat()
{
    // Read as an integer first so that the byte order is already right when the bits are copied
    // into the float.
    const std::uint32_t bits = readLong();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool GLEngineMesh_3DSImporter::readChunkHeader(qsizetype parentEnd, Chunk *chunk)
{
    if (!canRead(6, parentEnd))
        return false;
    chunk->start = m_current;
    chunk->id = readInt();
    const std::uint32_t length = readLong();
    // A length shorter than its own header would never move on: the rest of the parent is unreadable.
    if (length < 6)
        return false;
    // In a parent ending at 100, a chunk starting at 90 with length 50 ends at 100, and with
    // length 8 at 98.
    chunk->end = qsizetype(length) > parentEnd - chunk->start ? parentEnd : chunk->start + qsizetype(length);
    return true;
}

template <typename Read> void GLEngineMesh_3DSImporter::forEachChunk(qsizetype parentEnd, Read read)
{
    Chunk chunk;
    while (readChunkHeader(parentEnd, &chunk)) {
        read(chunk);
        // Also repairs the position after a nested walk that stopped early at a bad header. The
        // end lies at least 6 bytes past the start, so the loop always advances.
        m_current = chunk.end; // whatever the reader left unread
    }
}

void GLEngineMesh_3DSImporter::readMainChunk()
{
    const qsizetype end = m_data.size();
    m_current = 0;
    // Sixteen bytes must be present: the 6 of the main header and the 10 skipped as the version
    // chunk, whose place and size are taken as fixed. Shorter data leads to empty mesh data.
    if (!canRead(6 + 10, end))
        return;
    readInt();       // the main chunk's id
    readLong();      // and its length, neither of which decides anything
    m_current += 10; // the version chunk
    forEachChunk(end, [this](const Chunk &chunk) {
        if (chunk.id == editorChunk)
            readEDIT3DSChunk(chunk);
    });
}

void GLEngineMesh_3DSImporter::readEDIT3DSChunk(const Chunk &editor)
{
    forEachChunk(editor.end, [this](const Chunk &chunk) {
        if (chunk.id == objectChunk)
            readEDITOBJECTChunk(chunk);
        else
            ignoreNextChunkWithType(chunk);
    });
}

void GLEngineMesh_3DSImporter::readName(qsizetype end)
{
    // The name has no stored length, so it is stepped over up to its zero byte. Without one the
    // position reaches the object's end and no child chunk is found.
    while (canRead(1, end)) {
        if (readChar() == 0)
            return;
    }
}

void GLEngineMesh_3DSImporter::readEDITOBJECTChunk(const Chunk &object)
{
    readName(object.end);
    forEachChunk(object.end, [this](const Chunk &chunk) {
        if (chunk.id == triangleMeshChunk)
            readOBJTRIMESHChunk(chunk);
        else
            ignoreNextChunkWithType(chunk);
    });
}

void GLEngineMesh_3DSImporter::readOBJTRIMESHChunk(const Chunk &mesh)
{
    forEachChunk(mesh.end, [this](const Chunk &chunk) {
        if (chunk.id == vertexListChunk)
            readTRIVERTEXLChunk(chunk);
        else if (chunk.id == faceListChunk)
            readTRIFACEL1Chunk(chunk);
        else
            ignoreNextChunkWithType(chunk);
    });
}

void GLEngineMesh_3DSImporter::readTRIVERTEXLChunk(const Chunk &list)
{
    if (!canRead(2, list.end))
        return;
    const std::uint16_t count = readInt();
    for (std::uint16_t i = 0; i < count && canRead(12, list.end); ++i) {
        // A coordinate that is no number would poison every box and normal around it.
        auto coordinate = [this] {
            const float value = readFloat();
            return std::isfinite(value) ? value / 100.0f : 0.0f;
        };
        // Declarators are initialised from left to right, which keeps the file's order; as
        // arguments of one function call the three reads could run in any order.
        const float x = coordinate(), y = coordinate(), z = coordinate();
        // File coordinates (100, 200, 300) become (1, 3, 2). The swap mirrors the mesh, which the
        // reversed corners in readTRIFACEL1Chunk make up for.
        m_vertices.push_back({x, z, y});
    }
}

void GLEngineMesh_3DSImporter::readTRIFACEL1Chunk(const Chunk &list)
{
    if (canRead(2, list.end)) {
        const std::uint16_t count = readInt();
        for (std::uint16_t i = 0; i < count && canRead(8, list.end); ++i) {
            const std::uint32_t a = readInt(), b = readInt(), c = readInt();
            readInt(); // flags
            // File indices count from the object's own first vertex. If earlier objects brought 8
            // vertices, the face 0, 1, 2 is stored as 10, 9, 8.
            m_faces.insert(m_faces.end(),
                           {c + m_verticesStartCount, b + m_verticesStartCount, a + m_verticesStartCount});
        }
    }
    // The next object's vertices begin here, which relies on a vertex list standing before its
    // face list.
    m_verticesStartCount = std::uint32_t(m_vertices.size());
    // Materials and smoothing groups below the list are not read.
}

void GLEngineMesh_3DSImporter::generateMeshDataFromVerticesAndFaces(GLEngineMeshData *meshData) const
{
    meshData->beginChangingData();
    const std::uint32_t vertexCount = std::uint32_t(m_vertices.size());
    // Summed in double precision: the cross products of large coordinates overflow a float.
    struct Sum {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    std::vector<Sum> sums(m_vertices.size());
    auto valid = [vertexCount](const std::uint32_t *face) {
        return face[0] < vertexCount && face[1] < vertexCount && face[2] < vertexCount;
    };
    for (std::size_t f = 0; f + 2 < m_faces.size(); f += 3) {
        const std::uint32_t *face = &m_faces[f];
        if (!valid(face))
            continue;
        const GLEngineVertex &p = m_vertices[face[0]], &q = m_vertices[face[1]], &r = m_vertices[face[2]];
        // Both edges start at r; their cross product points to the side from which p, q, r run
        // counterclockwise, and its length is twice the triangle's area.
        const Sum u{double(p.x) - r.x, double(p.y) - r.y, double(p.z) - r.z};
        const Sum v{double(q.x) - r.x, double(q.y) - r.y, double(q.z) - r.z};
        // Not normalised: larger faces weigh more in the smoothed normal.
        const Sum n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        for (int k = 0; k < 3; ++k) {
            Sum &sum = sums[face[k]];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        }
    }
    std::vector<GLEngineVertex> normals(m_vertices.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const Sum &n = sums[i];
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A vertex without a usable face, or whose normals cancel out, keeps its default normal
        // instead of being divided by zero.
        if (length > 0.0 && std::isfinite(length))
            normals[i] = {float(n.x / length), float(n.y / length), float(n.z / length)};
    }
    // Shared vertices are written once per use, each time with the same smoothed normal. The
    // validity test must match the first pass, as it also guards the indexing here.
    for (std::size_t f = 0; f + 2 < m_faces.size(); f += 3) {
        const std::uint32_t *face = &m_faces[f];
        if (!valid(face))
            continue;
        for (int k = 0; k < 3; ++k) {
            meshData->addVertex(&m_vertices[face[k]]);
            meshData->addNormal(&normals[face[k]]);
        }
    }
    meshData->endChangingData();
}
