/*
 * Draws triangles from geometry held by shared pointer, so that several meshes can use the same
 * arrays with different textures. draw() points the fixed-function client state at those arrays
 * and lets their sizes decide whether normals and texture take part. It needs a current context.
 */
#include "gl/engine/GLEngineMesh.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineTexture.h"

GLEngineMesh::GLEngineMesh() : m_meshData(std::make_shared<GLEngineMeshData>()) {}

GLEngineMesh::GLEngineMesh(std::shared_ptr<GLEngineMeshData> meshData) : m_meshData(std::move(meshData)) {}

GLEngineMesh::~GLEngineMesh() = default;

void GLEngineMesh::setTexture(std::shared_ptr<GLEngineTexture> texture)
{
    m_texture = std::move(texture);
}

void GLEngineMesh::draw() const
{
    const GLEngineMeshData &data = *m_meshData;
    const int count = data.vertexCount();
    if (count == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, data.verticesData().constData());
    // Normals are used only when there is one for each vertex, since a shorter array would be read
    // past its end.
    if (data.normalData().size() == data.verticesData().size()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, data.normalData().constData());
    } else {
        // Client state outlasts a draw, so an array left enabled earlier has to be switched off.
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    // A coordinate per normal: 8 bytes against 12.
    const bool textured = m_texture && !data.normalData().isEmpty() &&
                          data.textureCoordinateData().size() / 8 == data.normalData().size() / 12;
    // One triangle has 24 bytes of coordinates and 36 of normals, 3 of each, so it is textured;
    // without normals it never is.
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, data.textureCoordinateData().constData());
        glEnable(GL_TEXTURE_2D);
        m_texture->setTexture();
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    // Locked only now, when all the array pointers are set.
    GLEngineGL::lockArrays(0, count);
    glDrawArrays(GL_TRIANGLES, 0, count);
    GLEngineGL::unlockArrays();
    if (textured) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
}
