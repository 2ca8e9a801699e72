/*
 * Draws the line between two pins as a strip of coloured vertices. draw asks the host for the line
 * mode and, if the line shows, takes the strip from vertices and a colour for each vertex from
 * colorOfVertex. The strip is cached, while the colours are worked out in each draw because they
 * depend on m_time.
 */
#include "gl/globe/views/MapChartPinConnection.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/views/MapChartDrawing.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartView.h"

MapChartPinConnection::MapChartPinConnection(MapChartView *view, MapChartPin *pin1, MapChartPin *pin2)
    : m_view(view), m_pin1(pin1), m_pin2(pin2)
{
}

bool MapChartPinConnection::isShownInMode(int mode) const
{
    if (mode == 1)
        return true;
    if (mode != 2)
        return false;
    return m_pin1->selected() || m_pin2->selected() || m_pin1->focused() || m_pin2->focused();
}

const std::vector<GLEngineVertex> &MapChartPinConnection::vertices(float distance) const
{
    // The distance is the cache's only key, which is enough because a pin's position never
    // changes. The empty vector forces the first build.
    if (distance == m_verticesDistance && !m_vertices.empty())
        return m_vertices;
    const float lat1 = m_pin1->latitude(), lon1 = m_pin1->longitude();
    const float lat2 = m_pin2->latitude(), lon2 = m_pin2->longitude();
    const int steps = MapChartGeometry::connectionSteps(lat1, lon1, lat2, lon2);
    // The strip has one vertex more than it has steps: 30 steps give 31 vertices, with i running
    // from 0 to 30.
    m_vertices.resize(std::size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i)
        m_vertices[std::size_t(i)] =
            MapChartGeometry::connectionPoint(lat1, lon1, lat2, lon2, steps, i, distance);
    m_verticesDistance = distance;
    return m_vertices;
}

GLEngineColor MapChartPinConnection::colorOfVertex(int i, int vertexCount, int firstYear, int lastYear) const
{
    return MapChartGeometry::connectionVertexColor(
        i, vertexCount, MapChartGeometry::yearPositions(m_pin1Year, m_pin2Year, firstYear, lastYear),
        MapChartGeometry::connectionBrightness(i, m_time));
}

void MapChartPinConnection::draw() const
{
    // The OpenGL state stays untouched until the line is known to show. A missing setting reads as
    // mode 0, which hides it.
    if (!m_view || !m_view->hostSubViewController() ||
        !isShownInMode(
            m_view->hostSubViewController()->valueForKey(QStringLiteral("showConnectionLines")).toInt()))
        return;
    glLineWidth(3.0f);
    // Additive: a line brightens what lies under it.
    MapChartDrawing::beginMarks(true);
    const std::vector<GLEngineVertex> &strip = vertices(1.1f * m_view->currentDistance());
    const int count = int(strip.size());
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i) {
        const GLEngineColor c =
            colorOfVertex(i, count, m_view->firstYearOfEvents(), m_view->lastYearOfEvents());
        glColor4f(c.r, c.g, c.b, c.a);
        glVertex3f(strip[std::size_t(i)].x, strip[std::size_t(i)].y, strip[std::size_t(i)].z);
    }
    glEnd();
    MapChartDrawing::endMarks();
}
