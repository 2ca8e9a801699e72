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

#include <cmath>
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

void MapChartView::drawLines()
{
    // All lines in one call: the software renderer spends more on a call than on a short strip.
    // While the map is a whole globe, the parts of the lines behind it are left out (the globe
    // would hide them); the flat map hides nothing.
    glLineWidth(3.0f);
    MapChartDrawing::beginMarks(true);
    const int mode = m_host ? m_host->valueForKey(QStringLiteral("showConnectionLines")).toInt() : 0;
    const bool cull = m_currentFlatChartStatus <= 0.0f;
    const GLEngineVertex eye =
        MapChartGeometry::cameraPosition(m_currentRotationX, m_currentRotationY, m_currentDistance);
    m_lineFirsts.clear();
    m_lineCounts.clear();
    std::size_t most = 0;
    for (const auto &connection : m_pinConnections)
        if (connection->isShownInMode(mode))
            most += connection->vertices(1.1f * m_currentDistance).size();
    // Written in place: the arrays keep their size between frames, and only the first `used` count.
    if (m_lineVertices.size() < most) {
        m_lineVertices.resize(most);
        m_lineColours.resize(most);
    }
    std::size_t used = 0;
    const auto endRun = [this, &used](std::size_t start) {
        const std::size_t count = used - start;
        if (count >= 2) {
            m_lineFirsts.push_back(GLint(start));
            m_lineCounts.push_back(GLsizei(count));
        } else {
            used = start;
        }
    };
    // The beads' brightness by vertex index, for lines of one age: the same sines for all of them.
    std::optional<float> tableTime;
    for (const auto &connection : m_pinConnections) {
        if (!connection->isShownInMode(mode))
            continue;
        const std::vector<GLEngineVertex> &vertices = connection->vertices(1.1f * m_currentDistance);
        const int count = int(vertices.size());
        if (tableTime != connection->time()) {
            tableTime = connection->time();
            m_lineBrightness.clear();
        }
        for (int i = int(m_lineBrightness.size()); i < count; ++i)
            m_lineBrightness.push_back(MapChartGeometry::connectionBrightness(i, *tableTime));
        const QPointF ends = MapChartGeometry::yearPositions(connection->pin1Year(), connection->pin2Year(),
                                                             m_firstYearOfEvents, m_lastYearOfEvents);
        std::size_t start = used;
        for (int i = 0; i < count; ++i) {
            const GLEngineVertex &v = vertices[std::size_t(i)];
            if (cull && v.x * eye.x + v.y * eye.y + v.z * eye.z <= v.x * v.x + v.y * v.y + v.z * v.z) {
                endRun(start);
                start = used;
                continue;
            }
            m_lineVertices[used] = v;
            m_lineColours[used] =
                MapChartGeometry::connectionVertexColor(i, count, ends, m_lineBrightness[std::size_t(i)]);
            ++used;
        }
        endRun(start);
    }
    if (!m_lineCounts.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_lineVertices.data());
        glColorPointer(4, GL_FLOAT, 0, m_lineColours.data());
        using MultiDrawArrays = void (*)(GLenum, const GLint *, const GLsizei *, GLsizei);
        const auto multiDraw = reinterpret_cast<MultiDrawArrays>(
            QOpenGLContext::currentContext()
                ? QOpenGLContext::currentContext()->getProcAddress("glMultiDrawArrays")
                : nullptr);
        if (multiDraw) {
            multiDraw(GL_LINE_STRIP, m_lineFirsts.data(), m_lineCounts.data(), GLsizei(m_lineCounts.size()));
        } else {
            for (std::size_t run = 0; run < m_lineCounts.size(); ++run)
                glDrawArrays(GL_LINE_STRIP, m_lineFirsts[run], m_lineCounts[run]);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    MapChartDrawing::endMarks();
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
