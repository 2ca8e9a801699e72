#pragma once
// A line of the globe from the pin of a person's later event (pin1) to the pin of the event before
// it (pin2), coloured along the view's year scale from green-blue (the first year) to orange-red
// (the last), with bright beads running along it. It points at its pins, which the view owns and
// keeps at least as long.

#include "gl/engine/GLEngineTypes.h"

#include <vector>

class MapChartPin;
class MapChartView;

class MapChartPinConnection final {
public:
    MapChartPinConnection(MapChartView *view, MapChartPin *pin1, MapChartPin *pin2);

    MapChartPin *pin1() const { return m_pin1; }
    MapChartPin *pin2() const { return m_pin2; }
    void setPin1Year(int year) { m_pin1Year = year; }
    void setPin2Year(int year) { m_pin2Year = year; }
    int pin1Year() const { return m_pin1Year; }
    int pin2Year() const { return m_pin2Year; }
    float time() const { return m_time; }

    void handle(float seconds) { m_time += seconds; }
    // Whether the line is drawn in that mode of "showConnectionLines": 1 all, 2 only with an end
    // at a selected or focused pin, any other none.
    bool isShownInMode(int mode) const;
    // The line strip's vertices for the camera distance: one per degree of the larger difference.
    const std::vector<GLEngineVertex> &vertices(float cameraDistance) const;
    // The colour of vertex i of the strip, for the view's year scale.
    GLEngineColor colorOfVertex(int i, int vertexCount, int firstYear, int lastYear) const;
    // The strip in the scene pass (state included).
    void draw() const;

private:
    MapChartView *m_view; // not owned
    MapChartPin *m_pin1;  // not owned
    MapChartPin *m_pin2;  // not owned
    int m_pin1Year = 0;
    int m_pin2Year = 1;
    float m_time = 0;
    // The strip for the distance it was made for; made again when the camera's distance changes.
    mutable std::vector<GLEngineVertex> m_vertices;
    mutable float m_verticesDistance = -1.0f;
};
