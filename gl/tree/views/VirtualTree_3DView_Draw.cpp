// A frame of the 3D tree: fog, alpha test, lights and background by the settings, the name overlay.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/VirtualTree_Geometry.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Connection.h"
#include "platform/appearance/ColorAdditions.h"

#include <cmath>

namespace {
constexpr float alphaTestThreshold = 0.01f;
} // namespace

void VirtualTree_3DView::draw()
{
    const QColor fog =
        ColorAdditions::blendedColorWithFraction(backgroundStartColor(), 0.5, backgroundEndColor());
    const GLfloat fogColor[4] = {float(fog.redF()), float(fog.greenF()), float(fog.blueF()), 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, perspectiveFarDistance() * 0.7f);
    glFogf(GL_FOG_END, perspectiveFarDistance());
    glEnable(GL_FOG);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, alphaTestThreshold);

    m_lastNameOverlayFrame = QRectF();
    GLEngineMeshView::draw();
    glDisable(GL_FOG);
}

void VirtualTree_3DView::drawMeshObjects()
{
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL's matrices are column by column, QMatrix4x4 is filled row by row.
    const VirtualTree_Geometry::Camera camera =
        VirtualTree_Geometry::cameraOf(QMatrix4x4(modelView).transposed(), float(viewport[3]), 60.0f);
    m_thinTubeLines.clear();
    m_thinTubesDrawnAsLines = 0;
    GLEngineGL::enableBlending();
    for (const auto &object : m_meshObjects) {
        // A box or tube only beginning to fade in would leave no fragment past the alpha test.
        if (!object->visible() || object->colorForMeshsWithUnassignedColors()->a <= alphaTestThreshold ||
            !checkCubeInFrustum(object->translatedBoundingBox()))
            continue;
        if (m_thinTubesAsLines)
            if (const auto *tube = dynamic_cast<const VirtualTree_Connection *>(object.get())) {
                const GLEngineVertex p = tube->position(), r = tube->rotation(), s = tube->scale();
                QMatrix4x4 transform; // as GLEngineMeshObject::draw places the mesh
                transform.translate(p.x, p.y, p.z);
                transform.rotate(r.x, 1.0f, 0.0f, 0.0f);
                transform.rotate(r.y, 0.0f, 1.0f, 0.0f);
                transform.rotate(r.z, 0.0f, 0.0f, 1.0f);
                transform.scale(s.x, s.y, s.z);
                const std::size_t before = m_thinTubeLines.size();
                const std::optional<VirtualTree_Geometry::TubePart> part =
                    VirtualTree_Geometry::splitTubeIntoLines(
                        camera, transform, tube->axis(), m_tubeRadius, std::max(s.y, s.z),
                        *tube->colorForMeshsWithUnassignedColors(), m_thinTubeLines);
                if (m_thinTubeLines.size() != before)
                    ++m_thinTubesDrawnAsLines;
                if (!part)
                    continue;
                if (part->from > 0.0f || part->to < 1.0f) {
                    // The thick part only: the straight tube's rings are the same all along it,
                    // so its mesh stretched from −1 to 1 over that part is that part of the tube.
                    transform.translate(part->from + part->to - 1.0f, 0.0f, 0.0f);
                    transform.scale(part->to - part->from, 1.0f, 1.0f);
                    glPushMatrix();
                    glMultMatrixf(transform.constData());
                    const GLEngineColor &c = *tube->colorForMeshsWithUnassignedColors();
                    glColor4f(c.r, c.g, c.b, c.a);
                    for (const auto &mesh : tube->meshs())
                        mesh->draw();
                    glPopMatrix();
                    continue;
                }
            }
        object->draw();
    }
    if (!m_thinTubeLines.empty()) {
        // Tested against what is drawn but not hiding what comes behind: each line stands for a
        // thread that covers only part of its pixels.
        glDepthMask(GL_FALSE);
        glDisable(GL_TEXTURE_2D);
        glLineWidth(1.0f);
        const auto stride = GLsizei(sizeof(VirtualTree_Geometry::LineVertex));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, &m_thinTubeLines.front().position);
        glNormalPointer(GL_FLOAT, stride, &m_thinTubeLines.front().normal);
        glColorPointer(4, GL_FLOAT, stride, &m_thinTubeLines.front().color);
        glDrawArrays(GL_LINES, 0, GLsizei(m_thinTubeLines.size()));
        glDisableClientState(GL_COLOR_ARRAY);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
}

void VirtualTree_3DView::frameDrawn()
{
    // The pointer belongs to the view on the screen, not to an image of another size. The pick
    // reads its hits back from the renderer: after the frame, so that the wait for the frame's
    // rasterising can fall outside the draw lock.
    checkObjectUnderMouse();
}

QColor VirtualTree_3DView::backgroundStartColor() const
{
    switch (intSetting(QStringLiteral("BackgroundMode"))) {
    case 0:
        return GLEngineMeshView::backgroundStartColor();
    case 1:
        return QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
    case 2:
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f);
    default:
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f); // no colour: black, as the fog then is
    }
}

QColor VirtualTree_3DView::backgroundEndColor() const
{
    switch (intSetting(QStringLiteral("BackgroundMode"))) {
    case 0:
        return GLEngineMeshView::backgroundEndColor();
    case 1:
        return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);
    case 2:
        return QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f);
    default:
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

namespace {

struct Light {
    GLfloat diffuse[4];
    GLfloat specular[4];
    GLfloat position[4];
    GLfloat linearAttenuation;
};

void setUp(GLenum light, const Light &l)
{
    static const GLfloat ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, l.diffuse);
    glLightfv(light, GL_SPECULAR, l.specular);
    glLightfv(light, GL_POSITION, l.position);
    glLightf(light, GL_LINEAR_ATTENUATION, l.linearAttenuation);
    glEnable(light);
}

} // namespace

void VirtualTree_3DView::setupLighting()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    const float t = m_currentAmbientLightTime;
    const GLEngineVertex f = currentFocusedPoint();
    std::vector<Light> lights;
    switch (intSetting(QStringLiteral("LightingMode"))) {
    case 0:
        lights = {{{1, 1, 1, 1}, {1, 1, 1, 1}, {f.x - 2.0f, f.y + 2.0f, f.z + 2.0f, 1.0f}, 0.01f},
                  {{0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, {5000, 3000, 4000, 1}, 0.0f}};
        break;
    case 1:
        lights = {{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {5000, 3000, 4000, 1}, 0.0f}};
        break;
    case 2:
        lights = {
            {{1, 0.7f, 0.2f, 1}, {1, 0, 0, 1}, {f.x - 2.0f, f.y + 2.0f, f.z + 2.0f, 1.0f}, 0.05f},
            {{0.5f, 0.35f, 0.2f, 1},
             {1, 0.1f, 0, 1},
             {-5000.0f * std::cos(t), -3000.0f * std::sin(0.75f * t), -4000.0f * std::sin(1.5f * t), 1.0f},
             0.0f}};
        break;
    case 3: {
        const float a0 = t, a1 = t + 2.0943951648110333f, a2 = t + 4.1887903296220665f;
        lights = {{{1, 0.3f, 0.3f, 1},
                   {1, 0, 0, 1},
                   {-5000.0f * std::cos(a0), -3000, -5000.0f * std::sin(a0), 1},
                   0.0f},
                  {{0.3f, 1, 0.3f, 1},
                   {0, 1, 0, 1},
                   {-5000.0f * std::cos(a1), 0, -5000.0f * std::sin(a1), 1},
                   0.0f},
                  {{0.3f, 0.3f, 1, 1},
                   {0, 0, 1, 1},
                   {-5000.0f * std::cos(a2), 3000, -5000.0f * std::sin(a2), 1},
                   0.0f}};
        break;
    }
    case 4:
        lights = {{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 5000, 1}, 0.0f},
                  {{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, -5000, 1}, 0.0f}};
        break;
    default:
        break; // only the scene's global ambient light
    }
    for (std::size_t i = 0; i < lights.size(); ++i)
        setUp(GLenum(GL_LIGHT0 + i), lights[i]);
    for (std::size_t i = lights.size(); i <= 4; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
}

void VirtualTree_3DView::draw2DOverlay()
{
    const float o = m_nameOverlayCurrentOpacity;
    if (o > 0.01f && m_nameOverlayString) {
        const GLEngineVertex screen = screenCoordinatesForVertex(m_nameOverlayCurrentPosition);
        std::optional<QSizeF> pictureSize;
        if (m_nameOverlayPersonPicture)
            pictureSize = m_nameOverlayPersonPicture->size();
        const QRectF frame = VirtualTree_Geometry::nameOverlayFrame(
            QPointF(screen.x, screen.y), m_nameOverlayString->frameSize(), pictureSize, drawingSize());
        m_lastNameOverlayFrame = frame;
        const float left = float(frame.left()), top = float(frame.top()), w = float(frame.width()),
                    h = float(frame.height());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        GLEngineGL::enableBlending();
        glBegin(GL_QUADS);
        glColor4f(0.0f, 0.0f, 0.0f, o / 1.5f);
        glVertex2f(left, top);
        glVertex2f(left + w, top);
        glColor4f(0.0f, 0.0f, 0.0f, o * 0.25f);
        glVertex2f(left + w, top + h);
        glVertex2f(left, top + h);
        glEnd();

        if (m_nameOverlayPersonPicture && pictureSize->width() > 0.0) {
            const unsigned target = m_nameOverlayPersonPicture->textureMode();
            // Rectangle textures count in texels, square ones from 0 to 1.
            const float pw = target == GL_TEXTURE_RECTANGLE_EXT ? float(pictureSize->width()) : 1.0f;
            const float ph = target == GL_TEXTURE_RECTANGLE_EXT ? float(pictureSize->height()) : 1.0f;
            const float x0 = left + w - 70.0f, x1 = left + w - 6.0f, y0 = top + 6.0f,
                        y1 = top + 6.0f + 64.0f * float(pictureSize->height() / pictureSize->width());
            glEnable(target);
            m_nameOverlayPersonPicture->setTexture();
            glColor4f(1.0f, 1.0f, 1.0f, o);
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, 0.0f);
            glVertex2f(x0, y0);
            glTexCoord2f(pw, 0.0f);
            glVertex2f(x1, y0);
            glTexCoord2f(pw, ph);
            glVertex2f(x1, y1);
            glTexCoord2f(0.0f, ph);
            glVertex2f(x0, y1);
            glEnd();
            glDisable(target);
        }
        glColor4f(1.0f, 1.0f, 1.0f, o);
        m_nameOverlayString->drawAtPoint(QPointF(left + 10.0f, top + 10.0f));
        glDisable(GL_BLEND);
    }
    if (isFullScreen())
        drawPressEscToCloseString();
}
