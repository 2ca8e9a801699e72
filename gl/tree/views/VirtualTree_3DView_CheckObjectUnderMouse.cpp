// The box under the pointer, found after every frame with OpenGL's selection mode.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineGeometryUtils.h"
#include "gl/tree/VirtualTree_Geometry.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"

#include <QCursor>

#include <array>

namespace {
// The six faces of a box as corners: bit 0 chooses the end in x, bit 1 in y, bit 2 in z.
constexpr int cubeFaces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                                 {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
} // namespace

QPointF VirtualTree_3DView::pointerLocation() const
{
    if (m_pointerLocation)
        return m_pointerLocation();
    const QPointF local = mapFromGlobal(QCursor::pos());
    return {local.x(), double(height()) - local.y()};
}

void VirtualTree_3DView::clearObjectUnderMouse()
{
    VirtualTree_Person *previous = m_objectUnderMouse;
    if (m_delegate && previous)
        m_delegate->boxHovered(nullptr, previous);
    m_objectUnderMouse = nullptr;
    m_nameOverlayTargetOpacity = 0.0f;
}

void VirtualTree_3DView::checkObjectUnderMouse()
{
    const QPointF pointer = pointerLocation();
    const bool key = isActiveWindow() || isFullScreen();
    if (!key || pointer.x() <= 0.0 || pointer.y() <= 0.0 || pointer.x() >= width() ||
        pointer.y() >= height()) {
        clearObjectUnderMouse();
        return;
    }

    // 16 records of four words: more boxes under the pointer overflow it.
    std::array<GLuint, 64> buffer{};
    GLint viewport[4];
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glGetIntegerv(GL_VIEWPORT, viewport);
    glRenderMode(GL_SELECT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double ratio = devicePixelRatioF();
    gluPickMatrix(pointer.x() * ratio, pointer.y() * ratio, 1.0, 1.0, viewport);
    gluPerspective(60.0, double(width()) / double(std::max(1, height())), 0.01, 500.0);
    glMatrixMode(GL_MODELVIEW);
    // Only the boxes that reach into the pointer's pixel can be hits: the others are left out here
    // rather than by the much slower selection.
    FrustumPlanes underPointer;
    currentFrustumPlanes(underPointer);

    for (std::size_t i = 0; i < m_meshObjects.size(); ++i) {
        auto *box = dynamic_cast<VirtualTree_Person *>(m_meshObjects[i].get());
        if (!box || !box->visible() || !checkCubeInFrustum(box->translatedBoundingBox()))
            continue;
        GLEngineCube c = box->boundingBox();
        GLEngineGeometryUtils::expandCube(&c, 0.25f);
        if (!isCubeInPlanes(&c, underPointer))
            continue;
        glLoadName(GLuint(i));
        const GLEngineVertex corners[2] = {c.start, c.end};
        glBegin(GL_QUADS);
        for (const auto &face : cubeFaces)
            for (const int corner : face)
                glVertex3f(corners[corner & 1].x, corners[(corner >> 1) & 1].y, corners[(corner >> 2) & 1].z);
        glEnd();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    const GLint hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_MODELVIEW);

    VirtualTree_Person *previous = m_objectUnderMouse;
    if (hits == 0) {
        m_objectUnderMouse = nullptr;
        m_nameOverlayTargetOpacity = 0.0f;
    } else if (hits > 0) {
        const auto name = VirtualTree_Geometry::nearestHitName(buffer.data(), int(buffer.size()), hits);
        m_objectUnderMouse = name && *name < m_meshObjects.size()
                                 ? dynamic_cast<VirtualTree_Person *>(m_meshObjects[*name].get())
                                 : nullptr;
        if (!m_objectUnderMouse)
            m_nameOverlayTargetOpacity = 0.0f;
    }
    // An overflow (a negative count) keeps the box of the last frame.
    if (hits != 0 && m_objectUnderMouse) {
        if (m_objectUnderMouse != previous)
            buildNameOverlayString();
        m_nameOverlayTargetPosition = m_objectUnderMouse->position();
        m_nameOverlayTargetOpacity = 1.0f;
    }
    if (m_delegate && m_objectUnderMouse != previous)
        m_delegate->boxHovered(m_objectUnderMouse, previous);
}
