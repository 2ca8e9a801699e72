/*
 * Gathers the events of one place and draws pins as OpenGL points. addEvent keeps the list free of
 * duplicates, first by scanning it and from 16 events on with a hash set beside it. draw passes
 * its one pin to drawPins, which takes position, colour and size from MapChartGeometry and the
 * time and distance from the view.
 */
#include "gl/globe/views/MapChartPin.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/views/MapChartDrawing.h"
#include "gl/globe/views/MapChartView.h"
#include "model/Coordinate.h"

MapChartPin::MapChartPin(const Coordinate &coordinate, MapChartView *view)
    : MapChartPin(float(coordinate.latitude()), float(coordinate.longitude()), view)
{
}

MapChartPin::MapChartPin(float latitude, float longitude, MapChartView *view)
    : m_latitude(latitude), m_longitude(longitude), m_view(view)
{
}

void MapChartPin::addEvent(Event *event)
{
    if (!event)
        return;
    // Most pins hold a few events: a look through them costs less than a set for every pin.
    constexpr qsizetype fewEvents = 16;
    if (m_events.size() < fewEvents) {
        if (m_events.contains(event))
            return;
    } else {
        // Filled once, on the first call that finds 16 events: the listed ones go in first, and
        // from then on list and set grow together.
        if (m_eventSet.isEmpty())
            m_eventSet = QSet<const Event *>(m_events.cbegin(), m_events.cend());
        if (m_eventSet.contains(event))
            return;
        m_eventSet.insert(event);
    }
    m_events.append(event);
}

void MapChartPin::draw() const
{
    drawPins(*m_view, {this});
}

void MapChartPin::drawPins(const MapChartView &view, const QList<const MapChartPin *> &pins)
{
    if (pins.isEmpty())
        return;
    MapChartDrawing::beginMarks(false);
    const double t = view.totalTimeElapsed();
    const float distance = view.currentDistance();
    // Three passes: plain, selected, focused (a focused pin that is also selected draws as focused).
    for (int pass = 0; pass < 3; ++pass) {
        const bool focused = pass == 2;
        const bool selected = pass >= 1;
        bool begun = false;
        for (const MapChartPin *pin : pins) {
            const int kind = pin->focused() ? 2 : pin->selected() ? 1 : 0;
            if (kind != pass)
                continue;
            // Colour and size are set at the first pin of the pass, because OpenGL takes no
            // glPointSize between glBegin and glEnd. A pass without pins sends nothing at all.
            if (!begun) {
                const GLEngineColor c = MapChartGeometry::pinColor(focused, selected, t);
                glColor4f(c.r, c.g, c.b, c.a);
                glPointSize(MapChartGeometry::pinPointSize(focused, selected));
                glBegin(GL_POINTS);
                begun = true;
            }
            const GLEngineVertex p =
                MapChartGeometry::scenePoint(pin->longitude(), pin->latitude(), distance);
            glVertex3f(p.x, p.y, p.z);
        }
        if (begun)
            glEnd();
    }
    MapChartDrawing::endMarks();
}
