/*
 * Groups meshes under one transform and draws them through OpenGL's matrix stack. The box in scene
 * coordinates is a cached result: the setters and addMesh leave it as it was until
 * invalidateTranslatedBoundingBox runs. GLEngineMeshView tests that box before it calls draw, so
 * an outdated one can hide an object that is in sight.
 */
#include "gl/engine/views/GLEngineMeshObject.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineGeometryUtils.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"

#include <utility>

GLEngineMeshObject::GLEngineMeshObject(GLEngineMeshView *view) : m_view(view) {}

GLEngineMeshObject::~GLEngineMeshObject() = default;

void GLEngineMeshObject::invalidateTranslatedBoundingBox()
{
    GLEngineCube box;
    for (const auto &mesh : m_meshs)
        GLEngineGeometryUtils::unionCube(&box, &mesh->meshData()->boundingBox());
    box.start = {box.start.x * m_scale.x, box.start.y * m_scale.y, box.start.z * m_scale.z};
    box.end = {box.end.x * m_scale.x, box.end.y * m_scale.y, box.end.z * m_scale.z};
    if (m_rotation.x != 0.0f || m_rotation.y != 0.0f || m_rotation.z != 0.0f) {
        box.start = GLEngineGeometryUtils::rotateVector(&box.start, m_rotation);
        box.end = GLEngineGeometryUtils::rotateVector(&box.end, m_rotation);
    }
    // A negative scale or a turn can swap the corners: x from 0 to 2 under scale -1 becomes 0 to
    // -2, reordered here to -2 to 0.
    if (box.start.x > box.end.x)
        std::swap(box.start.x, box.end.x);
    if (box.start.y > box.end.y)
        std::swap(box.start.y, box.end.y);
    if (box.start.z > box.end.z)
        std::swap(box.start.z, box.end.z);
    m_translatedBoundingBox = {
        {box.start.x + m_position.x, box.start.y + m_position.y, box.start.z + m_position.z},
        {box.end.x + m_position.x, box.end.y + m_position.y, box.end.z + m_position.z}};
}

void GLEngineMeshObject::handle(float) {}

void GLEngineMeshObject::addMesh(std::unique_ptr<GLEngineMesh> mesh)
{
    m_meshs.push_back(std::move(mesh));
}

void GLEngineMeshObject::draw()
{
    glPushMatrix();
    // OpenGL applies the last call to the vertices first: scale, then the turns about z, y and x,
    // then the position.
    glTranslatef(m_position.x, m_position.y, m_position.z);
    glRotatef(m_rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(m_rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(m_rotation.z, 0.0f, 0.0f, 1.0f);
    glScalef(m_scale.x, m_scale.y, m_scale.z);
    const GLEngineColor &c = m_colorForMeshsWithUnassignedColors;
    glColor4f(c.r, c.g, c.b, c.a);
    for (const auto &mesh : m_meshs)
        mesh->draw();
    glPopMatrix();
}
