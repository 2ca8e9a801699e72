#pragma once
// The globe of the map pane: the Earth as a textured globe (or melted into a flat world map) before
// a sphere of stars, a pin at every place where an event of the document happened, the places of
// each person's successive events joined by lines coloured by year, the names of the largest
// cities in view (from the maker's place-name service) and a sheet for the pin or city under the
// pointer. Dragging turns the globe, the wheel and the pinch zoom it.
//
// The settings are the pane's, read by key from the host each time they are needed; the view
// writes "rotationX", "rotationY" and "zoom" back when the user moves the globe (a drag writes
// once, when it ends; until then the view turns by the drag's own values). The pane calls
// rebuild, updatePlaces and setIsFlatChart when its settings change; its event list calls
// focusOnEvent.
//
// Ownership: the view owns its pins, lines and places. Lines point at pins, which are emptied
// together. The pin or place under the pointer is shared, so that a rebuild cannot free it while
// the sheet still shows it. Everything runs on the main thread; the place request's reply arrives
// there between frames. Leaving (stopRendering, destruction) cancels a request in flight.
//
// The view's code is split like its parts: MapChartView.cpp (pins, lines, focus, input, the
// frame's state), MapChartView_DrawGlobe.cpp, MapChartView_UpdatePlaces.cpp and
// MapChartView_InformationSheet.cpp.

#include "gl/engine/GLEngineTypes.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GLEngineView.h"
#include "gl/globe/MapChartLineStrips.h"
#include "gl/globe/MapChartPinGrid.h"
#include "platform/store/ObjectContext.h"

#include <QHash>
#include <QNetworkReply>
#include <QPointF>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class Coordinate;
class Event;
class GLEngineString;
class GLEngineTexture;
class MapChartPin;
class MapChartPinConnection;
class MapChartPlace;
class QNetworkAccessManager;
class QOpenGLContext;

// What hosts the view (the pane's main sub view): the pane's settings by key, the document, and
// the pane itself (the places remember it).
class MapChartViewHost {
public:
    virtual ~MapChartViewHost() = default;
    // An invalid value for a key the host does not know.
    virtual QVariant valueForKey(const QString &key) const = 0;
    virtual void setValueForKey(const QVariant &value, const QString &key) = 0;
    virtual ObjectContext *managedObjectContext() const = 0;
    virtual QObject *mapChartPane() const = 0;
};

class MapChartView final : public GLEngineView {
    Q_OBJECT
public:
    // The pin or place under the pointer, or none.
    using SheetObject =
        std::variant<std::monostate, std::shared_ptr<MapChartPin>, std::shared_ptr<MapChartPlace>>;

    explicit MapChartView(QWidget *parent = nullptr);
    ~MapChartView() override;

    // No multisampling, unlike the engine's default.
    static QSurfaceFormat pixelFormat();

    // Connects the view to its host and opens at the stored rotation, flying in from far away; from
    // now on a change of a coordinate in the document rebuilds the pins.
    void setHostSubViewController(MapChartViewHost *host);
    MapChartViewHost *hostSubViewController() const { return m_host; }
    void awakeFromNib();
    QObject *mapChartPane() const;

    // Pins and lines from the document, then a place request; the timing epoch starts again.
    void rebuild();
    // The first pin, in pin order, holding the event; nothing when none does.
    void focusOnEvent(const Event *event);
    // Turns the globe to the pin, marks it focused, moves it to the end of the pins and asks for places.
    void focusOnPin(MapChartPin *pin);
    void setIsFlatChart(bool flat) { m_isFlatChart = flat; }
    bool isFlatChart() const { return m_isFlatChart; }
    int firstYearOfEvents() const { return m_firstYearOfEvents; }
    int lastYearOfEvents() const { return m_lastYearOfEvents; }
    void setFirstYearOfEvents(int year) { m_firstYearOfEvents = year; }
    void setLastYearOfEvents(int year) { m_lastYearOfEvents = year; }
    float currentDistance() const { return m_currentDistance; }
    float currentRotationX() const { return m_currentRotationX; }
    float currentRotationY() const { return m_currentRotationY; }
    float currentFlatChartStatus() const { return m_currentFlatChartStatus; }
    float additionalStarRotation() const { return m_additionalStarRotation; }
    MapChartPin *currentFocusedPin() const { return m_currentFocusedPin; }

    // The pin whose first position lies within "PinPrecision" (at least 0.02) of the coordinate, the
    // first in pin order; a new pin appended when none does.
    MapChartPin *pinNearCoordinate(const Coordinate &coordinate);
    void addPin(std::shared_ptr<MapChartPin> pin);
    void flushPins();
    void addPinConnection(std::unique_ptr<MapChartPinConnection> connection);
    void flushPinConnections();
    void addPlace(std::shared_ptr<MapChartPlace> place, const QString &name);
    void removePlace(const MapChartPlace &place);
    void flushPlaces();
    const std::vector<std::shared_ptr<MapChartPin>> &pins() const { return m_pins; }
    const std::vector<std::unique_ptr<MapChartPinConnection>> &pinConnections() const
    {
        return m_pinConnections;
    }
    const std::map<QString, std::shared_ptr<MapChartPlace>> &placesDictionary() const
    {
        return m_placesDictionary;
    }

    // The frame timer stops and a place request in flight is cancelled.
    void stopRendering();
    // How many line segments a frame draws before it hands them on for rasterising (see drawLines);
    // the picture is the same for any count.
    void setLineSegmentsPerFlush(std::size_t count)
    {
        m_lineSegmentsPerFlush = std::max<std::size_t>(1, count);
    }

    // The scene point of a geographic position (degrees) for the camera distance.
    static GLEngineVertex getScreenCoordinatesFromLongitude(float longitude, float latitude, float distance);
    static GLEngineVertex getScreenCoordinatesFromCoordinate(const Coordinate &coordinate, float distance);
    // Where a scene point shows in the 2D overlay: pixels from the top-left corner (the matrices of
    // the last frame's globe).
    QPointF overlayPointForVertex(const GLEngineVertex &vertex) const;

    void handle(float seconds) override;
    void draw() override;

    // DrawGlobe.
    void generateGlobeTextures();
    void drawGlobe();
    void drawGlobeWithPrecision(int precision);
    GLEngineVertex pointForIJN(float i, float j, float n) const;
    static void drawSphereWithRadius(float radius, float centerX, float centerY, float centerZ,
                                     int textureToX, int textureToY, int precision);
    const std::vector<std::shared_ptr<GLEngineTexture>> &globeTextures() const { return m_globeTextures; }
    int textureSubdivision() const { return m_textureSubdivision; }

    // UpdatePlaces.
    void updatePlacesIfNecessary();
    void updatePlaces();
    bool isCurrentlyUpdatingPlaces() const { return m_isCurrentlyUpdatingPlaces; }
    bool isRequestingPlaces() const { return m_placesConnection != nullptr; }
    bool hasBeenMoved() const { return m_hasBeenMoved; }

    // InformationSheet. p in view pixels from the lower-left corner.
    SheetObject objectAtCursorPosition(QPointF p, GLEngineVertex *objectPosition) const;
    void checkInformationSheet(float seconds);
    void drawInformationSheet();
    const SheetObject &currentObjectForInformationSheet() const { return m_currentObjectForInformationSheet; }
    float informationSheetAlpha() const { return m_informationSheetAlpha; }
    GLEngineString *informationSheetString() const { return m_informationSheetString.get(); }
    GLEngineVertex informationSheetCurrentPosition() const { return m_informationSheetCurrentPosition; }
    // The sheet's text of a pin (its first 10 events by date) and of a place.
    static GLEngineAttributedString informationSheetTextForPin(const MapChartPin &pin);
    static GLEngineAttributedString informationSheetTextForPlace(const MapChartPlace &place);

    // Where the pointer is, in view pixels from the top-left corner; nullopt when it is not over
    // the view. Tests put the pointer where they want it.
    using PointerLocation = std::function<std::optional<QPointF>()>;
    void setPointerLocation(PointerLocation location) { m_pointerLocation = std::move(location); }

    // A drag in progress turns the globe by these rotations until its end writes them.
    bool isDragging() const { return m_dragRotation.has_value(); }

Q_SIGNALS:
    void isCurrentlyUpdatingPlacesChanged(bool updating);
    // After each merge of a reply into the places (tests wait for it).
    void placesUpdated();

protected:
    void initializeGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    float floatSetting(const char *key) const;
    int intSetting(const char *key) const;
    float rotationXSetting() const;
    float rotationYSetting() const;
    void objectsDidChange(const ObjectContext::Changes &changes);
    void observeContext(ObjectContext *context);
    MapChartPin *pinNear(float latitude, float longitude, const Coordinate *coordinate, float precision);
    void setIsCurrentlyUpdatingPlaces(bool updating);
    void placesReplyFinished(QNetworkReply *reply);
    void cancelPlacesRequest();
    void mergePlaces(const QByteArray &body);
    std::optional<QPointF> pointerInView() const;
    // The view's pixels per unit of the 2D overlay (1 while drawing into an image).
    double pixelRatio() const;
    void drawLines();
    void makeLineStrips(std::vector<MapChartLineStrips::Line> lines, int toleranceStep);
    void deleteLineObjects();
    // Runs work with the view's context current (names of textures are deleted in it).
    void withContextCurrent(const std::function<void()> &work);

    MapChartViewHost *m_host = nullptr; // not owned
    std::vector<std::shared_ptr<MapChartPin>> m_pins;
    std::vector<std::unique_ptr<MapChartPinConnection>> m_pinConnections;
    std::map<QString, std::shared_ptr<MapChartPlace>> m_placesDictionary;
    MapChartPinGrid<MapChartPin> m_pinGrid;
    quint64 m_nextPinOrder = 0;
    int m_textureSubdivision = 20;
    std::vector<std::shared_ptr<GLEngineTexture>> m_globeTextures;
    std::shared_ptr<GLEngineTexture> m_starsTexture;
    SheetObject m_currentObjectForInformationSheet;
    float m_informationSheetAlpha = 0;
    GLEngineVertex m_informationSheetCurrentPosition;
    GLEngineVertex m_informationSheetTargetPosition;
    std::unique_ptr<GLEngineString> m_informationSheetString;
    MapChartPin *m_currentFocusedPin = nullptr; // held by m_pins
    float m_additionalStarRotation = 0;
    float m_lastRotationX = 0, m_lastRotationY = 0, m_lastDistance = 0;
    // Scene seconds (m_additionalStarRotation) when the current movement began.
    std::optional<float> m_lastPlacesUpdateDate;
    bool m_hasBeenMoved = false;
    float m_currentRotationX = 220, m_currentRotationY = 270;
    float m_currentDistance = 1000;
    int m_firstYearOfEvents = 0, m_lastYearOfEvents = 0;
    bool m_isCurrentlyUpdatingPlaces = false;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_placesConnection;
    QByteArray m_placesConnectionData;
    bool m_isFlatChart = false;
    float m_currentFlatChartStatus = 0;
    QPointer<ObjectContext> m_observedContext;
    ObjectContext::Token m_observer = 0;
    PointerLocation m_pointerLocation;
    std::optional<QPointF> m_dragRotation; // x: rotationX, y: rotationY
    // The lines' strips, in a buffer of the context, made again when the lines, their year scale or
    // the tolerance of their vertices change; what a frame draws of them, kept to spare allocations.
    MapChartLineStrips m_lineStrips;
    MapChartLineStrips::Frame m_lineFrame;
    std::vector<MapChartLineStrips::Line> m_lineInputs;
    std::optional<int> m_lineStripsToleranceStep;        // none: the buffer is not filled
    QPointer<QOpenGLContext> m_lineContext;              // where the buffer and the texture were made
    unsigned int m_lineBuffer = 0;                       // name in the view's context
    unsigned int m_lineBrightnessTexture = 0;            // name in the view's context
    std::vector<std::array<quint8, 4>> m_lineBrightness; // by vertex index, for one age of the lines
    std::vector<unsigned int> m_lineIndices;
    std::size_t m_lineSegmentsPerFlush = 16384;
    std::vector<float> m_lineTimes;
    std::vector<std::vector<int>> m_linesOfTime;
    QPointF m_lastDragPosition;
};
