/*
 * Runs a scene in two steps that share the camera's current values. On each tick, handle eases
 * focus, rotation and distance towards their targets and then advances the objects. For each
 * frame, draw turns those values into matrices, derives the frustum from them and draws the
 * visible objects whose boxes pass the test. calculateFrustum reads the matrices back from OpenGL,
 * so it has to come after the camera calls and before drawMeshObjects.
 */
#include "gl/engine/views/GLEngineMeshView.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/views/GLEngineMeshObject.h"
#include "platform/appearance/ColorAdditions.h"

#include <algorithm>
#include <cmath>

GLEngineMeshView::GLEngineMeshView(QWidget *parent, const QSurfaceFormat &format)
    : GLEngineView(parent, format)
{
}

GLEngineMeshView::~GLEngineMeshView() = default;

void GLEngineMeshView::focusOnMeshObject(std::shared_ptr<GLEngineMeshObject> object)
{
    // The view shares ownership of the focused object, so the camera keeps following it even after
    // removeMeshObject; a null pointer sends the camera back to the origin.
    m_focusedObject = std::move(object);
}

void GLEngineMeshView::setTargetDistance(float distance)
{
    // With the default limits 500 becomes 100. A subclass that changes them must keep the minimum
    // at or below the maximum, as std::clamp requires; a target already stored is not clamped
    // again.
    m_targetDistance = std::clamp(distance, m_minTargetDistance, m_maxTargetDistance);
}

void GLEngineMeshView::addMeshObject(std::shared_ptr<GLEngineMeshObject> object)
{
    m_meshObjects.push_back(std::move(object));
}

void GLEngineMeshView::removeMeshObject(const std::shared_ptr<GLEngineMeshObject> &object)
{
    std::erase(m_meshObjects, object);
}

void GLEngineMeshView::addSharedMeshData(std::shared_ptr<GLEngineMeshData> meshData)
{
    m_sharedMeshDataObjects.push_back(std::move(meshData));
}

std::shared_ptr<GLEngineMeshData> GLEngineMeshView::meshDataForName(const QString &name) const
{
    // The first match wins, so of two entries with the same name the later one is not found.
    const auto it = std::find_if(m_sharedMeshDataObjects.begin(), m_sharedMeshDataObjects.end(),
                                 [&](const auto &data) { return data->name() == name; });
    return it == m_sharedMeshDataObjects.end() ? nullptr : *it;
}

namespace {
// One easing step that never passes its target, however large the step.
void ease(float &current, float target, float factor)
{
    // From 0 towards 10 with factor 0.1 the value becomes 1, then 1.9. Factor 1.5 would give 15,
    // which changes the sign of the difference, so the value is set to 10.
    const float before = target - current;
    current += factor * before;
    const float after = target - current;
    if ((before > 0.0f && after < 0.0f) || (before < 0.0f && after > 0.0f))
        current = target;
}
} // namespace

void GLEngineMeshView::handle(float seconds)
{
    GLEngineView::handle(seconds);
    m_targetFocusedPoint = m_focusedObject ? m_focusedObject->position() : GLEngineVertex{};
    // At speed 1 a tick of 0.02 seconds covers 4% of the way to the focus and 10% of the remaining
    // turn and distance; from 0.2 seconds on, turn and distance arrive in one step.
    const float focus = 2.0f * seconds * m_animationSpeed, turn = 5.0f * seconds * m_animationSpeed;
    ease(m_currentFocusedPoint.x, m_targetFocusedPoint.x, focus);
    ease(m_currentFocusedPoint.y, m_targetFocusedPoint.y, focus);
    ease(m_currentFocusedPoint.z, m_targetFocusedPoint.z, focus);
    // Angles are eased as plain numbers without wrapping at 360: from 350 to 10 the camera turns
    // back through 340 degrees.
    ease(m_currentRotation.x, m_targetRotation.x, turn);
    ease(m_currentRotation.y, m_targetRotation.y, turn);
    ease(m_currentRotation.z, m_targetRotation.z, turn);
    ease(m_currentDistance, m_targetDistance, turn);
    // By index and holding the object: an object's handle may change the scene.
    for (std::size_t i = 0; i < m_meshObjects.size(); ++i) {
        const std::shared_ptr<GLEngineMeshObject> object = m_meshObjects[i];
        object->handle(seconds);
    }
}

QColor GLEngineMeshView::backgroundStartColor() const
{
    const QColor c = ColorAdditions::paneTabHeaderColor().toRgb();
    return QColor::fromRgbF(c.redF() * 0.1f, c.greenF() * 0.1f, c.blueF() * 0.1f, 1.0f);
}

QColor GLEngineMeshView::backgroundEndColor() const
{
    const QColor c = ColorAdditions::paneTabHeaderColor().toRgb();
    return QColor::fromRgbF(c.redF() * 0.5f, c.greenF() * 0.5f, c.blueF() * 0.5f, 1.0f);
}

void GLEngineMeshView::setupOverlayProjection()
{
    const QSize size = drawingSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y grows downwards from the upper left corner, one unit
    // per pixel of the drawing size.
    glOrtho(0.0, size.width(), size.height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLEngineMeshView::drawBackground()
{
    const QColor start = backgroundStartColor(), end = backgroundEndColor();
    const QSize size = drawingSize();
    // With the depth test off OpenGL writes no depth either, so the gradient cannot hide the scene
    // drawn after it. Culling is off because the quad's corners run clockwise on screen, which is
    // the back side under OpenGL's default winding.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    const float w = float(size.width()), h = float(size.height());
    glBegin(GL_QUADS);
    glColor4f(float(start.redF()), float(start.greenF()), float(start.blueF()), 1.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glColor4f(float(end.redF()), float(end.greenF()), float(end.blueF()), 1.0f);
    glVertex2f(w, h);
    glVertex2f(0.0f, h);
    glEnd();
}

void GLEngineMeshView::setupPerspective()
{
    const QSize size = drawingSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The lower limit of 1 for the height avoids a division by zero in a collapsed view.
    gluPerspective(60.0, double(size.width()) / double(std::max(1, size.height())), 0.01,
                   perspectiveFarDistance());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLEngineMeshView::calculateFrustum()
{
    float projection[16], modelView[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // clip = projection · model-view, column-major: element (row r, column c) at [c * 4 + r].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * modelView[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    auto row = [&](int r, int c) { return clip[c * 4 + r]; };
    // right, left, bottom, top, far, near: row 4 ∓ rows 1, 2, 3.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    // A point is inside the right plane when its clip x is at most w, so w - x, row 4 minus row 1,
    // is positive inside. As the model-view matrix is part of the product, the planes are in scene
    // coordinates and object boxes need no conversion.
    const float signs[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    for (int p = 0; p < 6; ++p) {
        float *plane = m_frustum[p];
        for (int c = 0; c < 4; ++c)
            plane[c] = row(3, c) + signs[p] * row(rows[p], c);
        // Dividing by the normal's length makes the plane equation give a distance: (0, 0, -2, 8)
        // becomes (0, 0, -1, 4), and a point at z = 1 lies 3 units inside. A zero normal is left
        // undivided.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
            for (int c = 0; c < 4; ++c)
                plane[c] /= length;
    }
}

bool GLEngineMeshView::checkCubeInFrustum(const GLEngineCube *cube) const
{
    for (const auto &plane : m_frustum) {
        bool inFront = false;
        // The three bits of the number choose the corner: 5 is binary 101, so end.x, start.y and
        // end.z. One corner in front settles a plane. A box near an edge of the frustum can pass
        // all six planes while outside, which costs a draw but hides nothing.
        for (int corner = 0; corner < 8 && !inFront; ++corner) {
            const float x = corner & 1 ? cube->end.x : cube->start.x;
            const float y = corner & 2 ? cube->end.y : cube->start.y;
            const float z = corner & 4 ? cube->end.z : cube->start.z;
            inFront = plane[0] * x + plane[1] * y + plane[2] * z + plane[3] > 0.0f;
        }
        if (!inFront)
            return false;
    }
    return true;
}

void GLEngineMeshView::drawMeshObjects()
{
    GLEngineGL::enableBlending();
    // Objects blend over what is already there in list order, without sorting by depth. The loop
    // holds iterators into the list, so an object's draw must not add or remove objects.
    for (const auto &object : m_meshObjects) {
        if (object->visible() && checkCubeInFrustum(object->translatedBoundingBox()))
            object->draw();
    }
    glDisable(GL_BLEND);
}

void GLEngineMeshView::draw()
{
    glDisable(GL_LIGHTING);
    setupOverlayProjection();
    glDisable(GL_CULL_FACE);
    if (!isCurrentlyDrawingToImage())
        drawBackground();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Objects scale themselves with glScalef, which would also change the length of their normals
    // and so the lighting.
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    setupPerspective();

    // Read from the last call up: the focus moves to the origin, the scene turns about it and is
    // pushed away along the negative z axis. At distance 20 the focus ends up at (0, 0, -20)
    // before the eye.
    glTranslatef(0.0f, 0.0f, -m_currentDistance);
    glRotatef(m_currentRotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(m_currentRotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(m_currentRotation.z, 0.0f, 0.0f, 1.0f);
    glTranslatef(-m_currentFocusedPoint.x, -m_currentFocusedPoint.y, -m_currentFocusedPoint.z);
    saveModelProjectionAndViewPortMatricesForProjection();
    calculateFrustum();
    // OpenGL transforms a light position by the model-view matrix current when it is set, so
    // lights placed in this hook stay fixed to the scene, not to the camera.
    setupLighting();

    // The push and pop undo a hook's matrix changes only; other OpenGL state it alters remains for
    // the objects.
    glPushMatrix();
    draw3DUnderlay();
    glPopMatrix();
    drawMeshObjects();

    if (!isCurrentlyDrawingToImage()) {
        glPushMatrix();
        draw3DOverlay();
        glPopMatrix();
        // Saves the model-view matrix, which setupOverlayProjection resets. The projection stays
        // the overlay's after draw, which sets both matrices again in the next frame.
        glPushMatrix();
        setupOverlayProjection();
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        draw2DOverlay();
        glPopMatrix();
    }
}
