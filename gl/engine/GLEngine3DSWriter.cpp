/*
 * Builds the file from the inside out, because a chunk's header holds the length of everything it
 * encloses. The put helpers append little-endian bytes whatever the host's byte order, and chunk()
 * sets a header before finished content, so nested calls give nested blocks. write() gathers the
 * vertex and face lists first, then wraps them outward to the main chunk.
 */
#include "gl/engine/GLEngine3DSWriter.h"

#include "gl/engine/GLEngineMesh_3DSImporter.h"

#include <QtEndian>

#include <cstring>

namespace {

void putInt(QByteArray &out, std::uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void putLong(QByteArray &out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putFloat(QByteArray &out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putLong(out, bits);
}

QByteArray chunk(std::uint16_t id, const QByteArray &content)
{
    QByteArray out;
    putInt(out, id);
    // The length counts the 6 header bytes too, 2 of id and 4 of length: a version chunk with its
    // 4-byte value says 10.
    putLong(out, std::uint32_t(6 + content.size()));
    return out + content;
}

constexpr std::uint16_t versionChunk = 0x0002;
constexpr std::uint16_t meshVersionChunk = 0x3D3E;

} // namespace

QByteArray GLEngine3DSWriter::write(const GLEngine3DSMesh &mesh, const QString &objectName)
{
    using Reader = GLEngineMesh_3DSImporter;
    Q_ASSERT(mesh.vertices.size() <= 0xFFFF && mesh.faces.size() <= 0xFFFF);
    QByteArray vertices;
    putInt(vertices, std::uint16_t(mesh.vertices.size()));
    for (const GLEngineVertex &v : mesh.vertices) {
        putFloat(vertices, v.x * 100.0f);
        putFloat(vertices, v.z * 100.0f); // the file's y is the scene's z
        putFloat(vertices, v.y * 100.0f);
    }
    QByteArray faces;
    putInt(faces, std::uint16_t(mesh.faces.size()));
    for (const auto &face : mesh.faces) {
        // Swapping two axes mirrors the mesh and so turns its winding round; the reversed corners
        // turn it back, counter-clockwise in the file's axes as well.
        putInt(faces, face[2]);
        putInt(faces, face[1]);
        putInt(faces, face[0]);
        putInt(faces, 0x0007); // all three edges visible
    }
    QByteArray version;
    putLong(version, 3);
    // The zero byte ends the name, and the mesh chunk follows it directly.
    const QByteArray object = objectName.toLatin1() + '\0' +
                              chunk(Reader::triangleMeshChunk, chunk(Reader::vertexListChunk, vertices) +
                                                                   chunk(Reader::faceListChunk, faces));
    const QByteArray editor = chunk(meshVersionChunk, version) + chunk(Reader::objectChunk, object);
    return chunk(Reader::mainChunk, chunk(versionChunk, version) + chunk(Reader::editorChunk, editor));
}
