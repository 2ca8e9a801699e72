// One frame of the globe, and the Earth and the stars it shows.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/MapChartPictures.h"
#include "gl/globe/views/MapChartDrawing.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPinConnection.h"
#include "gl/globe/views/MapChartPlace.h"
#include "gl/globe/views/MapChartView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace {
constexpr double twoPi = 6.283185308;
constexpr double halfPi = 1.5707963267948966;
} // namespace

void MapChartView::generateGlobeTextures()
{
    for (const auto &texture : m_globeTextures)
        removeTexture(texture);
    m_globeTextures.clear();
    const int n = m_textureSubdivision;
    m_globeTextures.reserve(std::size_t(n) * std::size_t(n / 2));
    const QImage picture = MapChartPictures::physicalMap();
    for (int row = 0; row < n / 2; ++row) {
        for (int column = 0; column < n; ++column) {
            std::shared_ptr<GLEngineTexture> tile = createTextureForImage(
                MapChartPictures::tileOf(picture, row, column, n), GL_TEXTURE_RECTANGLE_EXT);
            if (tile) {
                // Filtering at a tile's edge stays inside the tile: no seams between neighbours.
                tile->setTexture();
                glTexParameteri(tile->textureMode(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(tile->textureMode(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
            m_globeTextures.push_back(std::move(tile));
        }
    }
}

GLEngineVertex MapChartView::pointForIJN(float i, float j, float n) const
{
    return MapChartGeometry::morphedPoint(i, j, n, m_currentFlatChartStatus);
}

void MapChartView::draw()
{
    if (!window())
        return;
    // An opaque black sky: the view is not composed over what lies behind it.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const QSize size = drawingSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(size.width()) / double(std::max(1, size.height())), 0.01, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const auto cameraTransform = [this] {
        glTranslatef(0.0f, 0.0f, -m_currentDistance);
        glRotatef(m_currentRotationX, 1.0f, 0.0f, 0.0f);
        glRotatef(m_currentRotationY, 0.0f, 1.0f, 0.0f);
    };
    glPushMatrix();
    cameraTransform();
    drawGlobe();
    saveModelProjectionAndViewPortMatricesForProjection();
    glPopMatrix();

    if (m_host && m_host->valueForKey(QStringLiteral("showStars")).toInt() != 0) {
        glPushMatrix();
        glRotatef(m_currentRotationX, 1.0f, 0.0f, 0.0f);
        glRotatef(m_currentRotationY + 0.125f * m_additionalStarRotation, 0.0f, 1.0f, 0.0f);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_RECTANGLE_EXT);
        if (m_starsTexture) {
            glEnable(m_starsTexture->textureMode());
            m_starsTexture->setTexture();
            glTexParameteri(m_starsTexture->textureMode(), GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(m_starsTexture->textureMode(), GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        glColor4f(1.0f, 0.95f, 0.9f, 1.0f);
        drawSphereWithRadius(10.0f, 0.0f, 0.0f, 0.0f, 30, 30, 40);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE_EXT);
        glPopMatrix();
    }
    // The globe and the stars rasterise while the lines are prepared.
    glFlush();

    glPushMatrix();
    cameraTransform();
    const int lines = m_host ? m_host->valueForKey(QStringLiteral("showConnectionLines")).toInt() : 0;
    const bool places = m_host && m_host->valueForKey(QStringLiteral("showPlaces")).toBool();
    if (lines == 1 || lines == 2)
        drawLines();
    if (places)
        for (const auto &[name, place] : m_placesDictionary)
            place->draw();
    QList<const MapChartPin *> pins;
    pins.reserve(qsizetype(m_pins.size()));
    for (const auto &pin : m_pins)
        pins.append(pin.get());
    MapChartPin::drawPins(*this, pins);
    glPopMatrix();

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, size.width(), size.height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (places)
        for (const auto &[name, place] : m_placesDictionary)
            place->drawName();
    drawInformationSheet();
    if (isFullScreen())
        drawPressEscToCloseString();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// The strips of the bound vertex arrays as separate segments (a segment of a strip is drawn as the
// same segment alone is): one call costs the software renderer less than a call each. The software
// renderer sets up the segments and sorts them into screen tiles on this thread, and rasterises the
// tiles on its own threads only once they are handed on (glFlush): handed on in parts of
// segmentsPerFlush, the two overlap. A flush keeps the order of what is drawn, and so the picture.
void drawStrips(const std::vector<int> &firsts, const std::vector<int> &counts, std::vector<GLuint> &indices,
                std::size_t segmentsPerFlush)
{
    indices.clear();
    for (std::size_t run = 0; run < firsts.size(); ++run) {
        const auto first = GLuint(firsts[run]);
        for (GLuint k = 0; k + 1 < GLuint(counts[run]); ++k) {
            indices.push_back(first + k);
            indices.push_back(first + k + 1);
        }
    }
    const std::size_t segments = indices.size() / 2;
    if (segments <= segmentsPerFlush) {
        if (segments > 0)
            glDrawElements(GL_LINES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
        return;
    }
    for (std::size_t from = 0; from < segments; from += segmentsPerFlush) {
        const std::size_t count = std::min(segmentsPerFlush, segments - from);
        glDrawElements(GL_LINES, GLsizei(2 * count), GL_UNSIGNED_INT, indices.data() + 2 * from);
        glFlush();
    }
}

// The arrays at base: an address, or an offset into the bound buffer.
void pointArraysAt(std::uintptr_t base)
{
    using Vertex = MapChartLineStrips::Vertex;
    const auto at = [base](std::size_t offset) { return reinterpret_cast<const void *>(base + offset); };
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), at(offsetof(Vertex, x)));
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), at(offsetof(Vertex, r)));
    glTexCoordPointer(1, GL_FLOAT, sizeof(Vertex), at(offsetof(Vertex, s)));
}

// How far (pixels) a line's drawn strip may leave its full one, and the steps of the tolerance
// (powers of √2), so that a zoom makes the strips again only now and then.
constexpr float linePixelTolerance = 0.5f;
constexpr float toleranceStepsPerDoubling = 2.0f;

} // namespace

void MapChartView::drawLines()
{
    const int mode = m_host ? m_host->valueForKey(QStringLiteral("showConnectionLines")).toInt() : 0;
    std::vector<MapChartLineStrips::Line> lines;
    lines.reserve(m_pinConnections.size());
    for (const auto &connection : m_pinConnections)
        lines.push_back({connection->pin1()->latitude(), connection->pin1()->longitude(),
                         connection->pin2()->latitude(), connection->pin2()->longitude(),
                         MapChartGeometry::yearPositions(connection->pin1Year(), connection->pin2Year(),
                                                         m_firstYearOfEvents, m_lastYearOfEvents)});
    // The tolerance in unit-sphere lengths: a pixel spans the least length at the globe's point
    // nearest to the eye.
    const float lift = MapChartGeometry::sceneLift(1.1f * m_currentDistance);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double pixelsPerLength = 0.5 * double(std::max(1, viewport[3])) / std::tan(22.5 / 180.0 * M_PI) /
                                   std::max(1e-4, double(m_currentDistance) - double(lift));
    const int toleranceStep =
        int(std::floor(double(toleranceStepsPerDoubling) *
                       std::log2(double(linePixelTolerance) / pixelsPerLength / double(lift))));
    if (m_lineContext != QOpenGLContext::currentContext()) {
        // Names of another context (or of one that is gone) mean nothing in this one.
        m_lineBuffer = 0;
        m_lineBrightnessTexture = 0;
        m_lineStripsToleranceStep.reset();
        m_lineContext = QOpenGLContext::currentContext();
    }
    if (!m_lineStripsToleranceStep || *m_lineStripsToleranceStep != toleranceStep || lines != m_lineInputs)
        makeLineStrips(std::move(lines), toleranceStep);
    if (!m_lineBuffer || !m_lineBrightnessTexture)
        return;

    // Lines of one age share one table of bead brightness (after a rebuild, all of them).
    m_lineTimes.clear();
    for (auto &group : m_linesOfTime)
        group.clear();
    for (std::size_t i = 0; i < m_pinConnections.size(); ++i) {
        const MapChartPinConnection &connection = *m_pinConnections[i];
        if (!connection.isShownInMode(mode))
            continue;
        const auto found = std::find(m_lineTimes.cbegin(), m_lineTimes.cend(), connection.time());
        const std::size_t group = std::size_t(found - m_lineTimes.cbegin());
        if (found == m_lineTimes.cend())
            m_lineTimes.push_back(connection.time());
        if (m_linesOfTime.size() <= group)
            m_linesOfTime.resize(group + 1);
        m_linesOfTime[group].push_back(int(i));
    }
    if (m_lineTimes.empty())
        return;

    // While the map is a whole globe, the parts of the lines behind it are left out (the globe would
    // hide them); the flat map hides nothing.
    const bool cull = m_currentFlatChartStatus <= 0.0f;
    const GLEngineVertex eye =
        MapChartGeometry::cameraPosition(m_currentRotationX, m_currentRotationY, m_currentDistance);
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    glLineWidth(3.0f);
    // Additive: a line brightens what lies under it.
    MapChartDrawing::beginMarks(true);
    glPushMatrix();
    glScalef(lift, lift, lift);
    // The brightness comes from the table by the vertex index in the texture coordinate, times the
    // vertex's colour: (colour · b, b) as the beads' colours are.
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, m_lineBrightnessTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const int tableSize = m_lineStrips.tableSize();
    m_lineBrightness.resize(std::size_t(tableSize));
    for (std::size_t group = 0; group < m_lineTimes.size(); ++group) {
        for (int i = 0; i < tableSize; ++i) {
            const auto b =
                quint8(std::lround(255.0f * MapChartGeometry::connectionBrightness(i, m_lineTimes[group])));
            m_lineBrightness[std::size_t(i)] = {b, b, b, b};
        }
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, tableSize, GL_RGBA, GL_UNSIGNED_BYTE, m_lineBrightness.data());
        m_lineFrame.clear();
        m_lineStrips.frame(m_linesOfTime[group], cull, eye, lift, m_lineFrame);
        gl->glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
        pointArraysAt(0);
        drawStrips(m_lineFrame.keptFirsts, m_lineFrame.keptCounts, m_lineIndices, m_lineSegmentsPerFlush);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        pointArraysAt(reinterpret_cast<std::uintptr_t>(m_lineFrame.cut.data()));
        drawStrips(m_lineFrame.cutFirsts, m_lineFrame.cutCounts, m_lineIndices, m_lineSegmentsPerFlush);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_1D, 0);
    glDisable(GL_TEXTURE_1D);
    glPopMatrix();
    MapChartDrawing::endMarks();
}

void MapChartView::makeLineStrips(std::vector<MapChartLineStrips::Line> lines, int toleranceStep)
{
    m_lineStrips.build(lines, float(std::exp2(double(toleranceStep) / double(toleranceStepsPerDoubling))));
    m_lineInputs = std::move(lines);
    m_lineStripsToleranceStep = toleranceStep;
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    if (!m_lineBuffer)
        gl->glGenBuffers(1, &m_lineBuffer);
    const std::vector<MapChartLineStrips::Vertex> &kept = m_lineStrips.keptVertices();
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kept.size() * sizeof(MapChartLineStrips::Vertex)),
                     kept.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!m_lineBrightnessTexture)
        glGenTextures(1, &m_lineBrightnessTexture);
    glBindTexture(GL_TEXTURE_1D, m_lineBrightnessTexture);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // Eight bits, which the software renderer samples fastest: a step of the table moves a colour by
    // at most one step of the picture.
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, m_lineStrips.tableSize(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_1D, 0);
}

void MapChartView::deleteLineObjects()
{
    if (m_lineBuffer)
        if (QOpenGLContext *context = QOpenGLContext::currentContext())
            context->functions()->glDeleteBuffers(1, &m_lineBuffer);
    if (m_lineBrightnessTexture)
        glDeleteTextures(1, &m_lineBrightnessTexture);
    m_lineBuffer = 0;
    m_lineBrightnessTexture = 0;
    m_lineStripsToleranceStep.reset();
}

void MapChartView::drawGlobe()
{
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    if (m_host && m_host->valueForKey(QStringLiteral("showLights")).toBool()) {
        const GLEngineVertex p = getScreenCoordinatesFromLongitude(
            20.0f * m_additionalStarRotation, 10.0f * m_additionalStarRotation, m_currentDistance);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat diffuse[] = {1.0f, 0.9f, 0.8f, 1.0f};
        const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f};
        const GLfloat position[] = {-100.0f * p.x, -100.0f * p.y, -100.0f * p.z, 1.0f};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
    } else {
        glDisable(GL_LIGHTING);
    }
    drawGlobeWithPrecision(60);
}

void MapChartView::drawGlobeWithPrecision(int precision)
{
    const int n = std::abs(precision);
    if (n <= 3) {
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glEnd();
        return;
    }
    const int half = n / 2;
    glEnable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float fn = float(n);
    // The quads of one tile together, under one bind: the same quads as one bind per quad gives,
    // with a ninth of the calls.
    std::map<int, std::vector<std::pair<int, int>>> quadsOfTile;
    for (int j = 0; j < half; ++j)
        for (int i = 1; i <= n; ++i)
            quadsOfTile[MapChartGeometry::tileSpan(i, j, precision, m_textureSubdivision).tile].emplace_back(
                i, j);
    for (const auto &[tileIndex, quads] : quadsOfTile) {
        const GLEngineTexture *tile = tileIndex >= 0 && std::size_t(tileIndex) < m_globeTextures.size()
                                          ? m_globeTextures[std::size_t(tileIndex)].get()
                                          : nullptr;
        // Rectangle textures count in pixels, the square fallback from 0 to 1.
        float tw = 1.0f, th = 1.0f;
        if (tile) {
            if (tile->textureMode() == GL_TEXTURE_RECTANGLE_EXT) {
                tw = float(tile->size().width());
                th = float(tile->size().height());
            } else {
                glDisable(GL_TEXTURE_RECTANGLE_EXT);
                glEnable(tile->textureMode());
            }
            tile->setTexture();
        }
        glBegin(GL_QUADS);
        for (const auto &[i, j] : quads) {
            const MapChartGeometry::TileSpan span =
                MapChartGeometry::tileSpan(i, j, precision, m_textureSubdivision);
            const GLEngineVertex corners[4] = {
                pointForIJN(float(i - 1), float(j), fn), pointForIJN(float(i - 1), float(j + 1), fn),
                pointForIJN(float(i), float(j + 1), fn), pointForIJN(float(i), float(j), fn)};
            const float texture[4][2] = {{span.left * tw, span.top * th},
                                         {span.left * tw, span.bottom * th},
                                         {span.right * tw, span.bottom * th},
                                         {span.right * tw, span.top * th}};
            for (int c = 0; c < 4; ++c) {
                glNormal3f(corners[c].x, corners[c].y, corners[c].z);
                glTexCoord2f(texture[c][0], texture[c][1]);
                glVertex3f(corners[c].x, corners[c].y, corners[c].z);
            }
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_EXT);
}

void MapChartView::drawSphereWithRadius(float radius, float cx, float cy, float cz, int tx, int ty,
                                        int precision)
{
    const float r = std::fabs(radius);
    const int n = std::abs(precision);
    if (n <= 3 || r <= 0.0f) {
        glBegin(GL_POINTS);
        glVertex3f(cx, cy, cz);
        glEnd();
        return;
    }
    for (int j = 0; j < n / 2; ++j) {
        const double theta1 = twoPi * j / n - halfPi;
        const double theta2 = twoPi * (j + 1) / n - halfPi;
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= n; ++i) {
            const double phi = twoPi * i / n;
            const float u = float(tx) * float(i) / float(n);
            const float upper[3] = {float(std::cos(theta2) * std::cos(phi)), float(std::sin(theta2)),
                                    float(std::cos(theta2) * std::sin(phi))};
            glNormal3fv(upper);
            glTexCoord2f(u, float(ty) * 2.0f * float(j + 1) / float(n));
            glVertex3f(cx + r * upper[0], cy + r * upper[1], cz + r * upper[2]);
            const float lower[3] = {float(std::cos(theta1) * std::cos(phi)), float(std::sin(theta1)),
                                    float(std::cos(theta1) * std::sin(phi))};
            glNormal3fv(lower);
            glTexCoord2f(u, float(ty) * 2.0f * float(j) / float(n));
            glVertex3f(cx + r * lower[0], cy + r * lower[1], cz + r * lower[2]);
        }
        glEnd();
    }
}
