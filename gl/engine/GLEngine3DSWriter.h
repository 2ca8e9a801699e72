#pragma once
// Writes a triangle mesh as a 3D Studio file of exactly the subset the engine's reader takes: the
// main chunk with its version chunk first, one editor chunk with one object block holding one
// triangle mesh (vertex list, face list). It writes in the reader's conventions, so that reading
// gives the scene coordinates back: each coordinate times 100, the scene's y and z swapped, and
// each face in the reverse of its scene winding. The program that makes our models uses it.

#include "gl/engine/GLEngineTypes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct GLEngine3DSMesh {
    std::vector<GLEngineVertex> vertices;            // scene coordinates
    std::vector<std::array<std::uint16_t, 3>> faces; // counter-clockwise seen from the front
};

namespace GLEngine3DSWriter {

// At most 65535 vertices and faces (the format's 16-bit counts); more are an error of the caller.
QByteArray write(const GLEngine3DSMesh &mesh, const QString &objectName);

} // namespace GLEngine3DSWriter
