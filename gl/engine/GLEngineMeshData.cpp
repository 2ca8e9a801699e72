/*
 * Appends vertices, normals and texture coordinates as raw structs to separate byte buffers and
 * derives the bounding box from the vertex buffer. The adders leave the box alone, so it lags
 * behind until endChangingData or recalculateBoundingBox runs.
 */
#include "gl/engine/GLEngineMeshData.h"

#include <algorithm>
#include <cstring>

GLEngineMeshData::GLEngineMeshData(const QString &name) : m_name(name) {}

namespace {
template <typename T> void append(QByteArray &buffer, const T &value)
{
    buffer.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof(T)));
}
} // namespace

void GLEngineMeshData::addVertex(const GLEngineVertex *vertex)
{
    append(m_verticesData, *vertex);
}

void GLEngineMeshData::addVertexWithXAndYAndZ(float x, float y, float z)
{
    append(m_verticesData, GLEngineVertex{x, y, z});
}

void GLEngineMeshData::addNormal(const GLEngineVertex *normal)
{
    append(m_normalData, *normal);
}

void GLEngineMeshData::addNormalWithXAndYAndZ(float x, float y, float z)
{
    append(m_normalData, GLEngineVertex{x, y, z});
}

void GLEngineMeshData::addTextureCoordinate(const GLEngineTextureCoordinate *coordinate)
{
    append(m_textureCoordinateData, *coordinate);
}

void GLEngineMeshData::addTextureCoordinateWithWAndUAndZ(float w, float u, float)
{
    append(m_textureCoordinateData, GLEngineTextureCoordinate{w, u});
}

void GLEngineMeshData::recalculateBoundingBox()
{
    const int n = vertexCount();
    if (n == 0)
        return;
    // Seeded with the first vertex rather than with zero: a mesh lying between x 2 and 3 gets a
    // box from 2 to 3, not from 0 to 3.
    GLEngineVertex v;
    std::memcpy(&v, m_verticesData.constData(), sizeof v);
    GLEngineCube box{v, v};
    for (int i = 1; i < n; ++i) {
        // Copied out instead of cast, because a byte buffer holds no vertex objects to point at.
        std::memcpy(&v, m_verticesData.constData() + qsizetype(i) * qsizetype(sizeof v), sizeof v);
        box.start = {std::min(box.start.x, v.x), std::min(box.start.y, v.y), std::min(box.start.z, v.z)};
        box.end = {std::max(box.end.x, v.x), std::max(box.end.y, v.y), std::max(box.end.z, v.z)};
    }
    m_boundingBox = box;
}
