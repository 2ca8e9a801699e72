// A frame of the 3D tree: fog, alpha test, lights and background by the settings, the name overlay.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/VirtualTree_Geometry.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Connection.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {
// Draws a frame of the tree: draw() sets fog and alpha test around the base class's drawing,
// setupLighting() places the lamps and drawMeshObjects() puts out boxes and tubes. The latter
// collects the visible objects, splits thin tubes into lines, asks alphasToDraw() what can be
// skipped or merged, and only then issues the drawing calls. m_drawnObjects, m_tubeParts,
// m_wholeTubes and the returned alphas share one index, so they have to be filled in that order
// and kept the same length. Camera and viewport are read back from OpenGL, so they must be set
// beforehand. draw2DOverlay() paints the flat name panel.
constexpr float alphaTestThreshold = 0.01f;

// Where GLEngineMeshObject::draw places the object's meshes.
QMatrix4x4 placementOf(const GLEngineMeshObject &object)
{
    const GLEngineVertex p = object.position(), r = object.rotation(), s = object.scale();
    QMatrix4x4 transform;
    // Each call multiplies on the right, so a vertex is scaled first, then turned about z, y and
    // x, and moved last. Another order would put turned objects elsewhere.
    transform.translate(p.x, p.y, p.z);
    transform.rotate(r.x, 1.0f, 0.0f, 0.0f);
    transform.rotate(r.y, 0.0f, 1.0f, 0.0f);
    transform.rotate(r.z, 0.0f, 0.0f, 1.0f);
    transform.scale(s.x, s.y, s.z);
    return transform;
}

// Pushes the model-view matrix and places the object with the same calls as
// GLEngineMeshObject::draw, so that its fragments come out the same.
void pushPlacement(const GLEngineMeshObject &object)
{
    // The caller has to call glPopMatrix when the object is drawn, or its placement would carry
    // over to the next one.
    glPushMatrix();
    const GLEngineVertex p = object.position(), r = object.rotation(), s = object.scale();
    glTranslatef(p.x, p.y, p.z);
    glRotatef(r.x, 1.0f, 0.0f, 0.0f);
    glRotatef(r.y, 0.0f, 1.0f, 0.0f);
    glRotatef(r.z, 0.0f, 0.0f, 1.0f);
    glScalef(s.x, s.y, s.z);
}

// Reads the camera from the current OpenGL state, so it has to run before any object's placement
// is pushed. The 60 degrees must match the projection's field of view, as the pick in
// checkObjectUnderMouse() also assumes.
VirtualTree_Geometry::Camera frameCamera()
{
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL's matrices are column by column, QMatrix4x4 is filled row by row.
    return VirtualTree_Geometry::cameraOf(QMatrix4x4(modelView).transposed(), float(viewport[3]), 60.0f);
}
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
    // Linear fog leaves colours alone up to the start and covers them fully at the end. With a far
    // distance of 100 it begins at 70, and at 85 half of the colour is fog.
    glFogf(GL_FOG_START, perspectiveFarDistance() * 0.7f);
    glFogf(GL_FOG_END, perspectiveFarDistance());
    glEnable(GL_FOG);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, alphaTestThreshold);

    // An empty frame means that no name panel is shown; draw2DOverlay() stores the real one when
    // it paints it.
    m_lastNameOverlayFrame = QRectF();
    GLEngineMeshView::draw();
    glDisable(GL_FOG);
}

void VirtualTree_3DView::drawMeshObjects()
{
    // Taken while the model-view matrix still holds only the camera.
    const VirtualTree_Geometry::Camera camera = frameCamera();
    m_thinTubeLines.clear();
    m_thinTubesDrawnAsLines = 0;
    // Arrays bound in an earlier frame can't be relied on, so the first indexed mesh binds its
    // own.
    m_boundIndexedMesh = nullptr;
    // A box or tube only beginning to fade in would leave no fragment past the alpha test.
    m_drawnObjects.clear();
    for (const auto &object : m_meshObjects)
        if (object->visible() && object->colorForMeshsWithUnassignedColors()->a > alphaTestThreshold &&
            checkCubeInFrustum(object->translatedBoundingBox()))
            m_drawnObjects.push_back(object.get());
    // Where each tube is thinner than a pixel, in drawing order: those parts become the lines.
    m_tubeParts.assign(m_drawnObjects.size(), VirtualTree_Geometry::TubePart{});
    // Stays true for boxes and for tubes without any line part; alphasToDraw() lets only such
    // objects join a stack.
    m_wholeTubes.assign(m_drawnObjects.size(), true);
    if (m_thinTubesAsLines)
        for (std::size_t i = 0; i < m_drawnObjects.size(); ++i)
            if (const auto *tube = dynamic_cast<const VirtualTree_Connection *>(m_drawnObjects[i])) {
                const GLEngineVertex s = tube->scale();
                const std::size_t before = m_thinTubeLines.size();
                // The larger of the two cross scales stands for the tube's thickness. The result
                // is the part still to be drawn as a mesh, or nothing when the whole tube has
                // become lines.
                m_tubeParts[i] = VirtualTree_Geometry::splitTubeIntoLines(
                    camera, placementOf(*tube), tube->axis(), m_tubeRadius, std::max(s.y, s.z),
                    *tube->colorForMeshsWithUnassignedColors(), m_thinTubeLines);
                // Growth of the shared line list is the sign that at least part of this tube was
                // turned into lines.
                if (m_thinTubeLines.size() != before) {
                    ++m_thinTubesDrawnAsLines;
                    m_wholeTubes[i] = false;
                }
            }
    // Needs the tube parts and whole-tube flags from the loop above, and has to come before any
    // placement is pushed because it reads the matrices too.
    const std::vector<float> alphas = alphasToDraw();
    GLEngineGL::enableBlending();
    for (std::size_t i = 0; i < m_drawnObjects.size(); ++i) {
        // Zero marks an object that is hidden in its stack or whose colour is already contained in
        // another draw of its run.
        if (alphas[i] <= 0.0f)
            continue;
        GLEngineMeshObject *const object = m_drawnObjects[i];
        const std::optional<VirtualTree_Geometry::TubePart> &part = m_tubeParts[i];
        if (!part)
            continue; // all of it a line
        if (part->from > 0.0f || part->to < 1.0f) {
            // The thick part only: the straight tube's rings are the same all along it, so its
            // mesh stretched from −1 to 1 over that part is that part of the tube.
            QMatrix4x4 transform = placementOf(*object);
            // The mesh reaches from −1 to 1, so from + to − 1 is the middle of the part and to −
            // from its half length. For 0.5 to 1 that is middle 0.5 and half length 0.5, which
            // covers 0 to 1, the second half of the tube.
            transform.translate(part->from + part->to - 1.0f, 0.0f, 0.0f);
            transform.scale(part->to - part->from, 1.0f, 1.0f);
            glPushMatrix();
            // constData() is column by column, as OpenGL expects, so no transposing is needed
            // here.
            glMultMatrixf(transform.constData());
            const GLEngineColor &c = *object->colorForMeshsWithUnassignedColors();
            glColor4f(c.r, c.g, c.b, c.a);
            for (const auto &mesh : object->meshs())
                mesh->draw();
            glPopMatrix();
            // mesh->draw() works outside the record of bound arrays, so the next indexed box has
            // to bind its arrays again.
            m_boundIndexedMesh = nullptr;
            continue;
        }
        if (m_indexedBoxes) {
            drawIndexed(*object, alphas[i]);
            continue;
        }
        // An exact comparison is enough: an alpha that was merely copied is bit for bit the
        // object's own, and any other value has to be set by hand.
        if (alphas[i] == object->colorForMeshsWithUnassignedColors()->a) {
            object->draw();
        } else {
            // As GLEngineMeshObject::draw, with the run's alpha.
            pushPlacement(*object);
            const GLEngineColor &c = *object->colorForMeshsWithUnassignedColors();
            glColor4f(c.r, c.g, c.b, alphas[i]);
            for (const auto &mesh : object->meshs())
                mesh->draw();
            glPopMatrix();
        }
        m_boundIndexedMesh = nullptr;
    }
    m_boundIndexedMesh = nullptr;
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
        // LineVertex has no texture coordinates, so an array left enabled by an earlier mesh would
        // be read with a pointer that doesn't fit these vertices.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // The three pointers lead into the vector's own storage, one stride apart, so it must not
        // grow before glDrawArrays has run.
        glVertexPointer(3, GL_FLOAT, stride, &m_thinTubeLines.front().position);
        glNormalPointer(GL_FLOAT, stride, &m_thinTubeLines.front().normal);
        glColorPointer(4, GL_FLOAT, stride, &m_thinTubeLines.front().color);
        glDrawArrays(GL_LINES, 0, GLsizei(m_thinTubeLines.size()));
        // Left on, the colour array would override the glColor4f of whatever is drawn next.
        glDisableClientState(GL_COLOR_ARRAY);
        // The depth mask also governs glClear, so leaving it off would keep the next frame from
        // clearing its depth buffer.
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
}

namespace {

// What makes boxes cover the same fragments: the same mesh at the same place, turn and size, bit
// for bit.
struct StackKey {
    // Comparing bits instead of floats keeps equality and hash in step. 0.0 and −0.0 count as
    // different, which only costs a possible saving and never joins two different places.
    std::array<std::uint32_t, 9> transform{}; // position, rotation, scale
    int geometry = -1;
    bool operator==(const StackKey &) const = default;
};

// Mixes the geometry number and the nine words one after another. The multiplication after each
// step makes the order count, so that swapping two coordinates normally gives another hash.
struct StackKeyHash {
    std::size_t operator()(const StackKey &key) const
    {
        std::size_t h = std::size_t(key.geometry);
        for (const std::uint32_t word : key.transform)
            h = (h ^ word) * 1099511628211ull;
        return h;
    }
};

// A quarter of a step of 8 bits.
constexpr float invisibleTransmittance = 1.0f / 1024.0f;

} // namespace

// Returns one alpha for each entry of m_drawnObjects, with 0 for those not to be drawn. Objects at
// exactly the same place form a stack; the stacks' screen areas and depths then decide what is
// hidden and what can be drawn in one go. If there is no stack, or the search is switched off,
// each object keeps its own alpha.
std::vector<float> VirtualTree_3DView::alphasToDraw()
{
    m_boxesHiddenInStacks = 0;
    m_drawsMergedIntoRuns = 0;
    const auto ownAlphas = [&] {
        std::vector<float> alphas;
        alphas.reserve(m_drawnObjects.size());
        for (const GLEngineMeshObject *object : m_drawnObjects)
            alphas.push_back(object->colorForMeshsWithUnassignedColors()->a);
        return alphas;
    };
    if (!m_skipBoxesHiddenInStacks)
        return ownAlphas();
    GLfloat modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    using VirtualTree_Geometry::StackedDraw;
    const QMatrix4x4 eye = QMatrix4x4(modelView).transposed();
    // The model-view matrix stands on the right, so it is applied to a point before the
    // projection.
    const QMatrix4x4 clip = QMatrix4x4(projection).transposed() * eye;
    // Stands for an unknown screen area: an object without computed bounds is taken to overlap
    // everything, so nothing is merged on the strength of a gap that may not exist.
    const QRectF everywhere(-1e9, -1e9, 2e9, 2e9);
    std::unordered_map<StackKey, int, StackKeyHash> stacks;
    std::vector<StackedDraw> stackBounds; // of each stack, its screen and depths
    std::vector<StackedDraw> draws;
    draws.reserve(m_drawnObjects.size());
    // Most frames have no two objects at one place: nothing to look further into.
    std::vector<StackKey> keys(m_drawnObjects.size());
    // keys[i] means something only where plain[i] is true; the other keys keep their default
    // values.
    std::vector<bool> plain(m_drawnObjects.size(), false);
    {
        std::unordered_map<StackKey, int, StackKeyHash> members;
        bool anyStack = false;
        for (std::size_t i = 0; i < m_drawnObjects.size(); ++i) {
            const GLEngineMeshObject *object = m_drawnObjects[i];
            // Only plain boxes and whole tubes: a picture's own alpha would let more through than
            // the box's, and a tube that becomes lines in part is drawn apart from its place.
            const bool tube = dynamic_cast<const VirtualTree_Connection *>(object) != nullptr;
            // The mesh count is tested first, because front() needs at least one mesh.
            if ((!tube && !dynamic_cast<const VirtualTree_Person *>(object)) || object->meshs().size() != 1 ||
                object->meshs().front()->texture() || !m_wholeTubes[i])
                continue;
            plain[i] = true;
            const GLEngineVertex parts[3] = {object->position(), object->rotation(), object->scale()};
            // Copies the nine floats of position, rotation and scale into the nine words of the
            // key, 36 bytes in all. This holds only while GLEngineVertex consists of exactly three
            // floats.
            std::memcpy(keys[i].transform.data(), parts, sizeof parts);
            keys[i].geometry = geometryOf(object->meshs().front()->meshData());
            // A single key that is met twice is enough to make the full search worthwhile.
            anyStack = ++members[keys[i]] > 1 || anyStack;
        }
        if (!anyStack)
            return ownAlphas();
    }
    for (std::size_t i = 0; i < m_drawnObjects.size(); ++i) {
        GLEngineMeshObject *object = m_drawnObjects[i];
        StackedDraw draw{-1, object->colorForMeshsWithUnassignedColors()->a, everywhere};
        if (!m_tubeParts[i])
            draw.screen = QRectF(); // all lines, drawn after everything: over nothing here
        if (!plain[i]) {
            // Objects that can't be stacked are entered too, since draws has to keep the index of
            // m_drawnObjects.
            draws.push_back(draw);
            continue;
        }
        const std::shared_ptr<GLEngineMeshData> &mesh = object->meshs().front()->meshData();
        const StackKey &key = keys[i];
        // Only the first object of a stack computes the bounds. The later ones have the same
        // geometry and placement, so they find the stored index and take over its result.
        const auto [at, added] = stacks.try_emplace(key, -1);
        const QMatrix4x4 transform = added ? placementOf(*object) : QMatrix4x4();
        if (added) {
            at->second = int(stackBounds.size());
            // The corners of the mesh's bounds placed as GLEngineMeshObject::draw places the mesh:
            // the object stays inside them on the screen and in depth.
            const QMatrix4x4 toEye = eye * transform, toScreen = clip * transform;
            const GLEngineCube &bounds = mesh->boundingBox();
            double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
            // Starting at 0 keeps the far depth from going negative when corners lie behind the
            // eye.
            float nearest = std::numeric_limits<float>::infinity(), farthest = 0.0f;
            bool inFront = true;
            for (int corner = 0; corner < 8; ++corner) {
                // The three bits of the corner number choose start or end in x, y and z: corner 5,
                // binary 101, is end.x, start.y, end.z.
                const QVector4D point(corner & 1 ? bounds.end.x : bounds.start.x,
                                      corner & 2 ? bounds.end.y : bounds.start.y,
                                      corner & 4 ? bounds.end.z : bounds.start.z, 1.0f);
                // The camera looks along the negative z axis, so the sign is turned to get a
                // positive distance in front of it.
                const float distance = -(toEye * point).z();
                nearest = std::min(nearest, distance);
                farthest = std::max(farthest, distance);
                const QVector4D c = toScreen * point;
                // One corner at or behind the eye makes the division by w meaningless. The screen
                // area then stays at everywhere instead of using the false corners.
                inFront = inFront && c.w() > 1e-4f;
                // Dividing by w gives −1 to 1 across the viewport, which is mapped to pixels: 0.5
                // on a width of 1600 becomes 1.5 × 0.5 × 1600 = 1200.
                const double x = double(c.x() / c.w() + 1.0f) * 0.5 * viewport[2];
                const double y = double(c.y() / c.w() + 1.0f) * 0.5 * viewport[3];
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
            // Two pixels more on every side and a little more depth: multisampling and the
            // renderer's own rounding.
            StackedDraw placed = draw;
            if (inFront)
                placed.screen = QRectF(left - 2.0, bottom - 2.0, right - left + 4.0, top - bottom + 4.0);
            // Widens the depth range both ways: a box exactly 10 away counts as reaching from
            // 9.989 to 10.011.
            placed.nearest = nearest * 0.999f - 1e-3f;
            placed.farthest = farthest * 1.001f + 1e-3f;
            stackBounds.push_back(placed);
        }
        draw.stack = at->second;
        if (draw.stack < 0) {
            draws.push_back(draw);
            continue;
        }
        const StackedDraw &bounds = stackBounds[std::size_t(draw.stack)];
        draw.screen = bounds.screen;
        draw.nearest = bounds.nearest;
        draw.farthest = bounds.farthest;
        draws.push_back(draw);
    }
    // The limit is the share of light that may still come through. Three layers of alpha 0.9 pass
    // 0.1³ = 0.001, just over 1/1024, while four pass only 0.0001.
    std::vector<bool> hidden =
        VirtualTree_Geometry::hiddenInTheirStacks(draws, int(stackBounds.size()), invisibleTransmittance);
    m_boxesHiddenInStacks = int(std::count(hidden.begin(), hidden.end(), true));
    // Colours go without alpha here, since draws already carries it; the index is again that of
    // m_drawnObjects.
    std::vector<std::array<float, 3>> colours;
    colours.reserve(m_drawnObjects.size());
    for (const GLEngineMeshObject *object : m_drawnObjects) {
        const GLEngineColor &c = *object->colorForMeshsWithUnassignedColors();
        colours.push_back({c.r, c.g, c.b});
    }
    std::vector<float> alphas = VirtualTree_Geometry::alphasOfRuns(draws, hidden, colours);
    // With runs switched off, the hidden objects are still left out, but the others go back to
    // their own alpha and are drawn one by one.
    if (!m_drawRunsOnce)
        for (std::size_t i = 0; i < alphas.size(); ++i)
            alphas[i] = hidden[i] ? 0.0f : m_drawnObjects[i]->colorForMeshsWithUnassignedColors()->a;
    // Own alphas are above the alpha test's threshold, so a zero can only come from hiding or
    // merging. With 12 zeros and 9 hidden objects, 3 draws were merged.
    m_drawsMergedIntoRuns = int(std::count(alphas.begin(), alphas.end(), 0.0f)) - m_boxesHiddenInStacks;
    return alphas;
}

// Gives mesh data with equal vertices the same number, so that boxes with separate data can still
// share a stack. The quick search by pointer comes first, and the vertices are compared only for
// data not met before. New numbers come from the list's length and may leave gaps: two equal
// meshes and a different one get 0, 0 and 2.
int VirtualTree_3DView::geometryOf(const std::shared_ptr<GLEngineMeshData> &data)
{
    for (const auto &[known, geometry] : m_meshGeometries)
        if (known == data)
            return geometry;
    int geometry = int(m_meshGeometries.size());
    for (const auto &[known, other] : m_meshGeometries)
        if (known->verticesData() == data->verticesData()) {
            geometry = other;
            break;
        }
    // Holding the shared pointer keeps the data alive, so its address can't be taken by another
    // mesh while the entry exists.
    m_meshGeometries.emplace_back(data, geometry);
    return geometry;
}

// Converts each mesh data once and keeps the result, even an empty one, so a failed conversion
// isn't tried again for each box. An empty result is returned as null, and drawIndexed() then
// falls back to the mesh's own drawing.
const VirtualTree_IndexedMesh *
VirtualTree_3DView::indexedMeshFor(const std::shared_ptr<GLEngineMeshData> &data)
{
    auto at = m_indexedMeshs.find(data.get());
    if (at == m_indexedMeshs.end())
        at = m_indexedMeshs.try_emplace(data.get(), data, VirtualTree_IndexedMesh::of(*data)).first;
    return at->second.second.empty() ? nullptr : &at->second.second;
}

// Draws a box at its place with the alpha chosen by alphasToDraw(). The arrays stay bound
// afterwards, so a row of boxes with the same mesh needs only a new matrix, colour and draw call
// each.
void VirtualTree_3DView::drawIndexed(const GLEngineMeshObject &box, float alpha)
{
    pushPlacement(box);
    const GLEngineColor &c = *box.colorForMeshsWithUnassignedColors();
    glColor4f(c.r, c.g, c.b, alpha);
    for (const auto &mesh : box.meshs()) {
        const VirtualTree_IndexedMesh *indexed = indexedMeshFor(mesh->meshData());
        if (!indexed) {
            mesh->draw();
            m_boundIndexedMesh = nullptr;
            continue;
        }
        // The same texture rule as GLEngineMesh::draw.
        const bool textured = mesh->texture() && !indexed->textureCoordinates.empty();
        if (indexed != m_boundIndexedMesh) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, indexed->positions.data());
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, indexed->normals.data());
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            // The pointer is set even when this mesh has no texture: a later one with the same
            // data may have one and would skip the binding.
            if (!indexed->textureCoordinates.empty())
                glTexCoordPointer(2, GL_FLOAT, 0, indexed->textureCoordinates.data());
            m_boundIndexedMesh = indexed;
        }
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnable(GL_TEXTURE_2D);
            mesh->texture()->setTexture();
        }
        // The indices are 16 bits wide, so they can reach vertices 0 to 65535 only.
        glDrawElements(GL_TRIANGLES, GLsizei(indexed->indices.size()), GL_UNSIGNED_SHORT,
                       indexed->indices.data());
        // Goes back to the untextured state that the next mesh relies on when it skips the
        // binding.
        if (textured) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
        }
    }
    glPopMatrix();
}

void VirtualTree_3DView::frameDrawn()
{
    // The pointer belongs to the view on the screen, not to an image of another size. The pick
    // reads its hits back from the renderer: after the frame, so that the wait for the frame's
    // rasterising can fall outside the draw lock.
    checkObjectUnderMouse();
}

// Both ends of the background must know the same modes, because draw() blends them into the fog
// colour and distant boxes would otherwise fade into a colour that isn't behind them.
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
    // Only this end tells mode 2 from the fallback, as both begin with black.
    case 2:
        return QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f);
    default:
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

namespace {

// The values of one OpenGL light. The fourth position value is 1 in every mode, which makes it a
// point in space, so attenuation by distance applies.
struct Light {
    GLfloat diffuse[4];
    GLfloat specular[4];
    GLfloat position[4];
    GLfloat linearAttenuation;
};

// OpenGL transforms the position by the model-view matrix current at this call, so the camera has
// to be in place for the light to stand still in the scene. The lights add no ambient part of
// their own.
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
    // Lets the colours set with glColor4f act as the material of the lit meshes.
    glEnable(GL_COLOR_MATERIAL);
    const float t = m_currentAmbientLightTime;
    const GLEngineVertex f = currentFocusedPoint();
    std::vector<Light> lights;
    switch (intSetting(QStringLiteral("LightingMode"))) {
    case 0:
        // The first light stays near the focused point and moves along with it. At about 3.46
        // units the attenuation is 1 / (1 + 0.01 × 3.46), so 97 percent arrives there. The second
        // is a weak, distant fill light.
        lights = {{{1, 1, 1, 1}, {1, 1, 1, 1}, {f.x - 2.0f, f.y + 2.0f, f.z + 2.0f, 1.0f}, 0.01f},
                  {{0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, {5000, 3000, 4000, 1}, 0.0f}};
        break;
    case 1:
        lights = {{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {5000, 3000, 4000, 1}, 0.0f}};
        break;
    case 2:
        // The near light fades faster here, to about 85 percent at the focused point. The far one
        // swings at different speeds on each axis, and its path repeats once t has grown by 8π.
        lights = {
            {{1, 0.7f, 0.2f, 1}, {1, 0, 0, 1}, {f.x - 2.0f, f.y + 2.0f, f.z + 2.0f, 1.0f}, 0.05f},
            {{0.5f, 0.35f, 0.2f, 1},
             {1, 0.1f, 0, 1},
             {-5000.0f * std::cos(t), -3000.0f * std::sin(0.75f * t), -4000.0f * std::sin(1.5f * t), 1.0f},
             0.0f}};
        break;
    case 3: {
        // The offsets are one and two thirds of a full turn, so the red, green and blue lights
        // circle evenly spaced, each at its own height.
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
        // Two equal lights at opposite ends of the z axis light the fronts and the backs alike.
        lights = {{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 5000, 1}, 0.0f},
                  {{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, -5000, 1}, 0.0f}};
        break;
    default:
        break; // only the scene's global ambient light
    }
    for (std::size_t i = 0; i < lights.size(); ++i)
        setUp(GLenum(GL_LIGHT0 + i), lights[i]);
    // Switches off what an earlier mode may have left on: going from mode 3 to mode 1 leaves light
    // 0 on and turns off 1 to 4.
    for (std::size_t i = lights.size(); i <= 4; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
}

void VirtualTree_3DView::draw2DOverlay()
{
    const float o = m_nameOverlayCurrentOpacity;
    // Below this opacity the panel is as good as invisible and is skipped, which also leaves
    // m_lastNameOverlayFrame as it is.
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
        // The panel lies over the whole scene, so depth must not cut it, and neither fog nor the
        // alpha test may change its faint colours.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        GLEngineGL::enableBlending();
        glBegin(GL_QUADS);
        // The background runs from two thirds black at the first edge to a quarter at the other,
        // both scaled by the fading opacity.
        glColor4f(0.0f, 0.0f, 0.0f, o / 1.5f);
        glVertex2f(left, top);
        glVertex2f(left + w, top);
        glColor4f(0.0f, 0.0f, 0.0f, o * 0.25f);
        glVertex2f(left + w, top + h);
        glVertex2f(left, top + h);
        glEnd();

        // pictureSize is set whenever there is a picture, so it can be read here; the width test
        // guards the division for the height below.
        if (m_nameOverlayPersonPicture && pictureSize->width() > 0.0) {
            const unsigned target = m_nameOverlayPersonPicture->textureMode();
            // Rectangle textures count in texels, square ones from 0 to 1.
            const float pw = target == GL_TEXTURE_RECTANGLE_EXT ? float(pictureSize->width()) : 1.0f;
            const float ph = target == GL_TEXTURE_RECTANGLE_EXT ? float(pictureSize->height()) : 1.0f;
            // The picture is 64 wide, 6 from the panel's right and top edges, with its proportions
            // kept: 200 by 300 becomes 64 by 96.
            const float x0 = left + w - 70.0f, x1 = left + w - 6.0f, y0 = top + 6.0f,
                        y1 = top + 6.0f + 64.0f * float(pictureSize->height() / pictureSize->width());
            glEnable(target);
            m_nameOverlayPersonPicture->setTexture();
            // White leaves the picture's colours unchanged, so only the opacity acts on it and it
            // fades together with the panel.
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
    // Independent of the name panel, so the hint appears in full screen even with no box under the
    // pointer.
    if (isFullScreen())
        drawPressEscToCloseString();
}
