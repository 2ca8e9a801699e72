/*
 * Draws a city as a point on the globe and its name as text in screen space. Both draw and
 * drawName first recompute the scene point, because it depends on the view's current distance.
 * handle raises m_alpha, which scales the opacity of point and name alike. deleteTextures ends the
 * label: m_nameString is null afterwards and drawName returns early.
 */
#include "gl/globe/views/MapChartPlace.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/views/MapChartDrawing.h"
#include "gl/globe/views/MapChartView.h"

#include <QGuiApplication>

#include <cmath>

MapChartPlace::MapChartPlace(const QString &name, const QVariantMap &cityDictionary, float latitude,
                             float longitude, QObject *hostPane, MapChartView *view)
    : m_name(name), m_cityDictionary(cityDictionary), m_hostPane(hostPane), m_mapChartView(view),
      m_longitude(longitude), m_latitude(latitude)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    m_nameString = std::make_unique<GLEngineString>(name, GLEngineTextAttributes{font, Qt::white, 0.0});
    updateVertex();
}

MapChartPlace::~MapChartPlace()
{
    // Its texture belongs to the view's context, which the view makes current before it lets go
    // of its places; without it the name's texture is left to the context's own end.
    m_nameString.reset();
}

void MapChartPlace::updateVertex()
{
    m_vertex = MapChartGeometry::scenePoint(m_longitude, m_latitude,
                                            m_mapChartView ? m_mapChartView->currentDistance() : 1.0f);
}

void MapChartPlace::handle(float seconds)
{
    // Alpha grows by 2 a second: after 0.25 s it is 0.5, and from 0.5 s on it stays at 1, however
    // long a frame was.
    m_alpha = std::min(1.0f, m_alpha + 2.0f * seconds);
}

void MapChartPlace::draw()
{
    updateVertex();
    MapChartDrawing::beginMarks(false);
    if (m_selected) {
        glColor4f(1.0f, 1.0f, 1.0f, 0.75f * m_alpha);
        glPointSize(7.0f);
    } else {
        glColor4f(0.5f, 1.0f, 0.5f, 0.5f * m_alpha);
        glPointSize(5.0f);
    }
    glBegin(GL_POINTS);
    glVertex3f(m_vertex.x, m_vertex.y, m_vertex.z);
    glEnd();
    MapChartDrawing::endMarks();
}

void MapChartPlace::drawName()
{
    updateVertex();
    if (!m_nameString || !m_mapChartView)
        return;
    glDisable(GL_TEXTURE_2D);
    // The label lies over the scene, so depth must not hide it; the test goes back on at the end.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, m_alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const QPointF screen = m_mapChartView->overlayPointForVertex(m_vertex);
    const double width = m_nameString->frameSize().width();
    // Half the width to the left centres the name: a point at x = 200.7 with a name 50 wide starts
    // at 200 - 25 = 175.
    m_nameString->drawAtPoint(QPointF(std::floor(screen.x()) - width / 2.0, std::floor(screen.y()) + 5.0));
    glEnable(GL_DEPTH_TEST);
}

void MapChartPlace::deleteTextures()
{
    if (m_nameString)
        m_nameString->deleteTexture();
    m_nameString.reset();
}
