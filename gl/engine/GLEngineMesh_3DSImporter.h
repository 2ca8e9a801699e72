#pragma once
// Reads the triangle meshes of a 3D Studio file into one mesh data with smoothed vertex normals.
// The subset read: main chunk (its version chunk skipped), editor 0x3D3D, object block 0x4000,
// triangle mesh 0x4100, vertex list 0x4110, face list 0x4120; every other chunk is skipped whole.
// File coordinates are divided by 100 with y and z swapped, and faces are reversed so that they
// keep their front side. Nothing is read outside the data or outside the chunk it belongs to: a
// list that runs past its end keeps the entries that fit, a face naming a vertex that does not
// exist is dropped, a coordinate that is no number becomes 0, and a chunk whose length cannot be
// right ends the chunk around it. Damaged or
// empty input yields what could be read, possibly empty mesh data; the import reports nothing.

#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineTypes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class GLEngineMesh_3DSImporter final {
public:
    explicit GLEngineMesh_3DSImporter(const QByteArray &data);

    std::unique_ptr<GLEngineMeshData> import();

    // The ids of the chunks read.
    static constexpr std::uint16_t mainChunk = 0x4D4D;
    static constexpr std::uint16_t editorChunk = 0x3D3D;
    static constexpr std::uint16_t objectChunk = 0x4000;
    static constexpr std::uint16_t triangleMeshChunk = 0x4100;
    static constexpr std::uint16_t vertexListChunk = 0x4110;
    static constexpr std::uint16_t faceListChunk = 0x4120;

private:
    struct Chunk {
        std::uint16_t id = 0;
        qsizetype start = 0;
        qsizetype end = 0; // one past the chunk, within its parent
    };

    bool canRead(qsizetype bytes, qsizetype end) const { return m_current >= 0 && end - m_current >= bytes; }
    std::uint8_t readChar();
    std::uint16_t readInt();
    std::uint32_t readLong();
    float readFloat();
    // The header at the read position, its end clamped to `parentEnd`; false when no header fits or
    // its length is shorter than the header itself.
    bool readChunkHeader(qsizetype parentEnd, Chunk *chunk);

    // Each chunk from the read position to `parentEnd`, the position at its end afterwards.
    template <typename Read> void forEachChunk(qsizetype parentEnd, Read read);
    void readMainChunk();
    void readEDIT3DSChunk(const Chunk &chunk);
    void readEDITOBJECTChunk(const Chunk &chunk);
    void readOBJTRIMESHChunk(const Chunk &chunk);
    void readTRIVERTEXLChunk(const Chunk &chunk);
    void readTRIFACEL1Chunk(const Chunk &chunk);
    void readName(qsizetype end);
    void ignoreNextChunkWithType(const Chunk &chunk) { m_current = chunk.end; }
    void generateMeshDataFromVerticesAndFaces(GLEngineMeshData *meshData) const;

    QByteArray m_data;
    qsizetype m_current = 0;
    std::vector<GLEngineVertex> m_vertices;
    std::vector<std::uint32_t> m_faces; // three indices per face
    std::uint32_t m_verticesStartCount = 0;
};
