/*
 * Sets up the light for a mesh scene and fills the scene with models that share their mesh data.
 * addModel() gets its data through model(), which reads a resource on the first request for a name
 * and afterwards answers from the view's shared data. Objects then carry their own position, scale
 * and colour.
 */
#include "tests/gl/sandbox/SandboxScene.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineModels.h"

SandboxView::SandboxView(QWidget *parent) : GLEngineMeshView(parent) {}

void SandboxView::setupLighting()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    // GL transforms a light position by the modelview matrix in force at the call, so the identity
    // keeps it in eye coordinates.
    glLoadIdentity(); // the light moves with the camera
    // The final 0 makes this a direction, not a place.
    const GLfloat position[4] = {m_lightDirection.x, m_lightDirection.y, m_lightDirection.z, 0.0f};
    const GLfloat ambient[4] = {0.15f, 0.15f, 0.15f, 1.0f};
    const GLfloat diffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glPopMatrix();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}

void SandboxView::draw2DOverlay()
{
    if (isFullScreen())
        drawPressEscToCloseString();
}

std::shared_ptr<GLEngineMeshData> SandboxView::model(const QString &name)
{
    if (std::shared_ptr<GLEngineMeshData> known = meshDataForName(name))
        return known;
    std::shared_ptr<GLEngineMeshData> data =
        GLEngineMesh::meshDataFrom3DSFileInResources(GLEngineModels::folder() + u'/' + name + u".3ds");
    // The plain name, without folder or extension, is what the lookup above searches for next
    // time.
    data->setName(name);
    addSharedMeshData(data);
    return data;
}

std::shared_ptr<GLEngineMeshObject> SandboxView::addModel(const QString &name, GLEngineVertex position,
                                                          GLEngineColor color, float scale)
{
    auto object = std::make_shared<GLEngineMeshObject>(this);
    object->addMesh(std::make_unique<GLEngineMesh>(model(name)));
    object->setPosition(position);
    object->setScale({scale, scale, scale});
    object->setColorForMeshsWithUnassignedColors(color);
    object->invalidateTranslatedBoundingBox();
    addMeshObject(object);
    return object;
}

void SpinningObject::handle(float seconds)
{
    GLEngineVertex turned = rotation();
    // Scaled by the elapsed time, so the speed is independent of the frame rate: 0.5 seconds adds
    // 10.
    turned.y += 20.0f * seconds;
    setRotation(turned);
    invalidateTranslatedBoundingBox();
}
