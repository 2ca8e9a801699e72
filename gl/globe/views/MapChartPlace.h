#pragma once
// A city of the place-name service shown on the globe: a point and, in the overlay, its name
// centred 5 pixels below it, fading in over half a second after it arrived. The view owns its
// places by name; a place that comes back in a later answer is the same object.

#include "gl/engine/GLEngineTypes.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class GLEngineString;
class MapChartView;
class QObject;

class MapChartPlace final {
public:
    MapChartPlace(const QString &name, const QVariantMap &cityDictionary, float latitude, float longitude,
                  QObject *hostPane, MapChartView *view);
    ~MapChartPlace();

    const QString &name() const { return m_name; }
    // The scene point of its last draw (the hover test reads it).
    GLEngineVertex vertex() const { return m_vertex; }
    const QVariantMap &cityDictionary() const { return m_cityDictionary; }
    float latitude() const { return m_latitude; }
    float longitude() const { return m_longitude; }
    float alpha() const { return m_alpha; }
    void setSelected(bool selected) { m_selected = selected; }
    bool selected() const { return m_selected; }
    GLEngineString *nameString() const { return m_nameString.get(); }
    QObject *hostPane() const { return m_hostPane; }

    void handle(float seconds);
    void draw();
    void drawName();
    // Drops the name's texture (in the current context) and the name string; no label is drawn after.
    void deleteTextures();

private:
    void updateVertex();

    QString m_name;
    GLEngineVertex m_vertex;
    QVariantMap m_cityDictionary;
    QObject *m_hostPane;          // not owned
    MapChartView *m_mapChartView; // not owned
    float m_alpha = 0;
    bool m_selected = false;
    float m_longitude;
    float m_latitude;
    std::unique_ptr<GLEngineString> m_nameString;
};
