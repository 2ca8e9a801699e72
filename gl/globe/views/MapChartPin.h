#pragma once
// A pin of the globe: a place where events of the document happened, at the position of the first
// event that made it, holding those events (each once, in the order added). It pulses while it is
// the focused pin or under the pointer. The view owns its pins; a pin points back at the view.

#include <QList>
#include <QSet>

class Coordinate;
class Event;
class MapChartView;

class MapChartPin final {
public:
    MapChartPin(const Coordinate &coordinate, MapChartView *view);
    // A pin at that position without a coordinate object (tests, benchmarks).
    MapChartPin(float latitude, float longitude, MapChartView *view);

    void addEvent(Event *event);
    const QList<Event *> &events() const { return m_events; }
    // The position of the pin's first event, read once.
    float latitude() const { return m_latitude; }
    float longitude() const { return m_longitude; }

    void setSelected(bool selected) { m_selected = selected; }
    bool selected() const { return m_selected; }
    void setFocused(bool focused) { m_focused = focused; }
    bool focused() const { return m_focused; }

    // Its place in the view's pin order (larger is later); the view keeps it.
    quint64 order() const { return m_order; }
    void setOrder(quint64 order) { m_order = order; }

    // One point in the scene pass, under the globe's camera transform.
    void draw() const;
    // Pins in one go with the state set once, the plain ones first, then the selected, then the
    // focused, so that the highlighted ones come out on top as drawing them one by one would.
    static void drawPins(const MapChartView &view, const QList<const MapChartPin *> &pins);

private:
    float m_latitude = 0;
    float m_longitude = 0;
    MapChartView *m_view;           // not owned
    QList<Event *> m_events;        // the document's
    QSet<const Event *> m_eventSet; // beside a long list of events only
    bool m_selected = false;
    bool m_focused = false;
    quint64 m_order = 0;
};
