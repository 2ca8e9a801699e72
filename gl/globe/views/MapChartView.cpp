/*
 * Builds the globe's pins and lines from the document's events, animates the camera and turns
 * mouse, wheel and pinch input into settings. The host has to be set first, then awakeFromNib
 * takes over the stored rotation and starts watching the document; a change to a Coordinate runs
 * rebuild. The settings hold the target rotation and zoom, and handle eases the m_current values
 * towards them frame by frame. During a drag m_dragRotation stands in for the stored rotation
 * until the button is released.
 */
#include "gl/globe/views/MapChartView.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/MapChartPictures.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPinConnection.h"
#include "gl/globe/views/MapChartPlace.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"

#include <QDate>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The lower bound stays above 1 because drag and wheel scale their steps by zoom - 1: at exactly 1
// the wheel could not move the zoom any more.
constexpr float minimumZoom = 1.03f;
constexpr float maximumZoom = 6.0f;

QDateTime firstOfJanuary(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace

MapChartView::MapChartView(QWidget *parent)
    : GLEngineView(parent, pixelFormat()), m_network(new QNetworkAccessManager(this))
{
    setMouseTracking(true);
}

MapChartView::~MapChartView()
{
    // The observer's callback holds this, so it must be removed before the view is gone.
    cancelPlacesRequest();
    if (m_observer && m_observedContext)
        m_observedContext->removeChangeObserver(m_observer);
    // OpenGL objects can be deleted only while their context is current, so this happens here and
    // is not left to the members' own destructors.
    if (context()) {
        makeCurrent();
        for (auto &[name, place] : m_placesDictionary)
            place->deleteTextures();
        m_informationSheetString.reset();
        deleteLineObjects();
        doneCurrent();
    }
}

QSurfaceFormat MapChartView::pixelFormat()
{
    QSurfaceFormat format = GLEngineView::pixelFormat();
    format.setSamples(0);
    return format;
}

void MapChartView::initializeGL()
{
    GLEngineView::initializeGL();
    m_starsTexture = createTextureForImage(MapChartPictures::stars(), GL_TEXTURE_2D);
    generateGlobeTextures();
}

void MapChartView::setHostSubViewController(MapChartViewHost *host)
{
    m_host = host;
    // Only detaching is handled here; a new host's document is observed from awakeFromNib on.
    // Without a host the settings read as 0.
    if (!host)
        observeContext(nullptr);
}

QObject *MapChartView::mapChartPane() const
{
    return m_host ? m_host->mapChartPane() : nullptr;
}

void MapChartView::awakeFromNib()
{
    m_currentRotationX = rotationXSetting();
    m_currentRotationY = rotationYSetting();
    m_isFlatChart = false;
    m_currentFlatChartStatus = 0;
    m_currentFocusedPin = nullptr;
    // Far beyond the zoom range, so handle brings the camera in from a distance to the stored
    // zoom.
    m_currentDistance = 1000.0f;
    // Opening at the stored place is no movement of the globe (rebuild asks for its places).
    m_lastRotationX = m_currentRotationX;
    m_lastRotationY = m_currentRotationY;
    m_lastDistance = floatSetting("zoom");
    observeContext(m_host ? m_host->managedObjectContext() : nullptr);
}

void MapChartView::observeContext(ObjectContext *context)
{
    if (m_observedContext == context)
        return;
    if (m_observer && m_observedContext)
        m_observedContext->removeChangeObserver(m_observer);
    m_observer = 0;
    m_observedContext = context;
    if (context)
        m_observer = context->addChangeObserver(
            [this](const ObjectContext::Changes &changes) { objectsDidChange(changes); });
}

void MapChartView::objectsDidChange(const ObjectContext::Changes &changes)
{
    // The cast picks out Coordinate objects; a set of changes without one leaves pins and lines as
    // they are.
    const auto isCoordinate = [](const ManagedObject *object) {
        return dynamic_cast<const Coordinate *>(object) != nullptr;
    };
    if (std::any_of(changes.inserted.cbegin(), changes.inserted.cend(), isCoordinate) ||
        std::any_of(changes.updated.cbegin(), changes.updated.cend(), isCoordinate) ||
        std::any_of(changes.deleted.cbegin(), changes.deleted.cend(), isCoordinate))
        rebuild();
}

float MapChartView::floatSetting(const char *key) const
{
    return m_host ? m_host->valueForKey(QString::fromLatin1(key)).toFloat() : 0.0f;
}

int MapChartView::intSetting(const char *key) const
{
    return m_host ? m_host->valueForKey(QString::fromLatin1(key)).toInt() : 0;
}

float MapChartView::rotationXSetting() const
{
    // While a drag runs its own value counts, so the globe follows the pointer without a write to
    // the host for every move.
    return m_dragRotation ? float(m_dragRotation->x()) : floatSetting("rotationX");
}

float MapChartView::rotationYSetting() const
{
    return m_dragRotation ? float(m_dragRotation->y()) : floatSetting("rotationY");
}

GLEngineVertex MapChartView::getScreenCoordinatesFromLongitude(float longitude, float latitude,
                                                               float distance)
{
    return MapChartGeometry::scenePoint(longitude, latitude, distance);
}

GLEngineVertex MapChartView::getScreenCoordinatesFromCoordinate(const Coordinate &coordinate, float distance)
{
    return MapChartGeometry::scenePoint(float(coordinate.longitude()), float(coordinate.latitude()),
                                        distance);
}

void MapChartView::rebuild()
{
    // Lines go before pins because they point at them, and the focused pin is a bare pointer to
    // one of the pins dropped here.
    m_currentFocusedPin = nullptr;
    flushPinConnections();
    flushPins();
    flushPlaces();

    const QDateTime minDate = firstOfJanuary(intSetting("minYear"));
    const QDateTime maxDate = firstOfJanuary(intSetting("maxYear"));
    const bool onlyInTimeFrame = intSetting("onlyShowEventsInTimeFrame") != 0;
    // The start values are reversed, so the first dated line replaces both: one from 1850 to 1820
    // leaves 1820 and 1850. If no line gets its years, the view is given 5000 and -5000.
    int smallestYear = 5000;
    int largestYear = -5000;

    ObjectContext *context = m_host ? m_host->managedObjectContext() : nullptr;
    const Result<QList<ManagedObject *>> persons =
        context ? context->executeFetchRequest(FetchRequest(u"Person"_s))
                : Result<QList<ManagedObject *>>(Error{u"No document"_s});
    if (context && persons) {
        // Instants as numbers, each converted once: comparing local date-times converts them every time.
        const qint64 frameStart = minDate.toMSecsSinceEpoch();
        const qint64 frameEnd = maxDate.toMSecsSinceEpoch();
        // Read once for the whole run. A missing setting reads as 0 and becomes 0.02.
        const float precision = std::max(floatSetting("PinPrecision"), 0.02f);
        struct Dated {
            qint64 instant;
            bool hasDate;
            Event *event;
            const Coordinate *coordinate;
        };
        std::vector<Dated> events;
        QHash<const Event *, int> years; // a family event stands in both parents' lists
        const auto yearOf = [&years](const Event *event) {
            auto found = years.constFind(event);
            if (found == years.constEnd())
                found = years.insert(event, Event::yearOfDate(event->dateAsDate()));
            return *found;
        };
        const auto add = [&events](ManagedObject *object) {
            auto *event = static_cast<Event *>(object);
            events.push_back({0, false, event, static_cast<const Coordinate *>(event->coordinate())});
        };
        const auto date = [](Dated &entry) {
            const QDateTime date = entry.event->dateAsDate();
            entry.hasDate = date.isValid();
            entry.instant = entry.hasDate ? date.toMSecsSinceEpoch() : 0;
        };
        // With the frame filter on, an event without a valid date is left out; with it off, a
        // coordinate is enough.
        const auto shown = [&](const Dated &entry) {
            const bool inFrame = entry.hasDate && entry.instant >= frameStart && entry.instant <= frameEnd;
            return entry.coordinate && (inFrame || !onlyInTimeFrame);
        };
        const auto pinOf = [&](const Dated &entry) {
            MapChartPin *pin = pinNear(float(entry.coordinate->latitude()),
                                       float(entry.coordinate->longitude()), nullptr, precision);
            pin->addEvent(entry.event);
            return pin;
        };
        for (ManagedObject *object : *persons) {
            const auto *person = static_cast<const Person *>(object);
            // Family events go in ahead of the person's own, an order that the stable sort below
            // keeps for equal dates.
            events.clear();
            for (const Family *family : person->familiesWithPersonAsParent())
                for (ManagedObject *event : family->events())
                    add(event);
            for (ManagedObject *event : person->events())
                add(event);
            // Most persons have at most one event with a place: it makes a pin and no line, so its
            // date matters only for the time frame, and the other events' dates not at all.
            const auto located = std::count_if(
                events.begin(), events.end(), [](const Dated &entry) { return entry.coordinate != nullptr; });
            if (located < 2) {
                for (Dated &entry : events) {
                    if (!entry.coordinate)
                        continue;
                    // With the filter off hasDate stays false here, which does not matter: shown
                    // then depends on the coordinate alone.
                    if (onlyInTimeFrame)
                        date(entry);
                    if (shown(entry))
                        pinOf(entry);
                }
                continue;
            }
            for (Dated &entry : events)
                date(entry);
            // Latest first; events without a date after all dated ones.
            std::stable_sort(events.begin(), events.end(), [](const Dated &a, const Dated &b) {
                // Undated entries carry instant 0, which is also the real instant of 1 January
                // 1970 UTC, so the flag has to be compared before the instants.
                if (a.hasDate != b.hasDate)
                    return a.hasDate;
                return a.instant > b.instant;
            });
            MapChartPin *previousPin = nullptr;
            const Dated *previousEvent = nullptr;
            for (const Dated &entry : events) {
                if (shown(entry)) {
                    MapChartPin *pin = pinOf(entry);
                    if (!previousPin) {
                        previousPin = pin;
                    } else {
                        auto connection = std::make_unique<MapChartPinConnection>(this, previousPin, pin);
                        if (previousEvent && previousEvent->hasDate && entry.hasDate) {
                            const int pin1Year = yearOf(previousEvent->event);
                            const int pin2Year = yearOf(entry.event);
                            connection->setPin1Year(pin1Year);
                            connection->setPin2Year(pin2Year);
                            smallestYear = std::min({smallestYear, pin1Year, pin2Year});
                            largestYear = std::max({largestYear, pin1Year, pin2Year});
                        }
                        addPinConnection(std::move(connection));
                        previousPin = pin;
                    }
                }
                previousEvent = &entry;
            }
        }
    }
    setFirstYearOfEvents(smallestYear);
    setLastYearOfEvents(largestYear);
    updatePlaces();
    resetTiming();
    update();
}

MapChartPin *MapChartView::pinNearCoordinate(const Coordinate &coordinate)
{
    return pinNear(float(coordinate.latitude()), float(coordinate.longitude()), &coordinate,
                   std::max(floatSetting("PinPrecision"), 0.02f));
}

MapChartPin *MapChartView::pinNear(float latitude, float longitude, const Coordinate *coordinate,
                                   float precision)
{
    // The grid is tied to one precision. When the setting has changed, the pins already there are
    // entered again under their old order numbers before the search.
    if (m_pinGrid.precision() != precision) {
        m_pinGrid.clear(precision);
        for (const auto &pin : m_pins)
            m_pinGrid.insert(pin.get(), pin->latitude(), pin->longitude(), pin->order());
    }
    // A pin found by the grid is used as it stands and keeps its own position; a new one is made
    // only when there is none.
    if (MapChartPin *found = m_pinGrid.find(latitude, longitude))
        return found;
    auto pin = coordinate ? std::make_shared<MapChartPin>(*coordinate, this)
                          : std::make_shared<MapChartPin>(latitude, longitude, this);
    MapChartPin *raw = pin.get();
    addPin(std::move(pin));
    return raw;
}

void MapChartView::addPin(std::shared_ptr<MapChartPin> pin)
{
    // The order number must be set before the grid records it, and the pin must be read before the
    // move empties the pointer.
    pin->setOrder(m_nextPinOrder++);
    m_pinGrid.insert(pin.get(), pin->latitude(), pin->longitude(), pin->order());
    m_pins.push_back(std::move(pin));
}

void MapChartView::flushPins()
{
    m_currentFocusedPin = nullptr;
    m_pins.clear();
    // The grid refers to the pins by bare pointers, so it must be emptied along with them.
    m_pinGrid.clear(m_pinGrid.precision());
    m_nextPinOrder = 0;
}

void MapChartView::addPinConnection(std::unique_ptr<MapChartPinConnection> connection)
{
    m_pinConnections.push_back(std::move(connection));
}

void MapChartView::flushPinConnections()
{
    m_pinConnections.clear();
}

void MapChartView::addPlace(std::shared_ptr<MapChartPlace> place, const QString &name)
{
    m_placesDictionary[name] = std::move(place);
}

void MapChartView::removePlace(const MapChartPlace &place)
{
    const auto found = m_placesDictionary.find(place.name());
    if (found == m_placesDictionary.end())
        return;
    // The texture goes first, while the entry still exists. The erase may destroy the very place
    // passed in, so it is not used afterwards.
    withContextCurrent([&] { found->second->deleteTextures(); });
    m_placesDictionary.erase(found);
}

void MapChartView::flushPlaces()
{
    withContextCurrent([&] {
        for (auto &[name, place] : m_placesDictionary)
            place->deleteTextures();
    });
    m_placesDictionary.clear();
}

void MapChartView::focusOnEvent(const Event *event)
{
    if (!event)
        return;
    MapChartPin *first = nullptr;
    for (const auto &pin : m_pins) {
        // The cast only matches the list's element type; contains compares pointers and changes
        // nothing. The first pin in the list that holds the event wins.
        if (pin->events().contains(const_cast<Event *>(event))) {
            first = pin.get();
            break;
        }
    }
    if (first)
        focusOnPin(first);
}

void MapChartView::focusOnPin(MapChartPin *pin)
{
    if (!pin || !m_host)
        return;
    // Latitudes from -90 to 90 become 90 to 270, the same range a drag is held to. A pin at
    // latitude 48 and longitude 2 gives the rotations 228 and 272. These are targets; handle turns
    // the globe there.
    m_host->setValueForKey(pin->latitude() + 180.0f, u"rotationX"_s);
    m_host->setValueForKey(pin->longitude() + 270.0f, u"rotationY"_s);
    // A zoom of up to 3 stays as it is; a more distant view is brought in to 1.5.
    if (floatSetting("zoom") > 3.0f)
        m_host->setValueForKey(1.5f, u"zoom"_s);
    if (m_currentFocusedPin)
        m_currentFocusedPin->setFocused(false);
    m_currentFocusedPin = pin;
    pin->setFocused(true);
    const auto it =
        std::find_if(m_pins.begin(), m_pins.end(), [pin](const auto &p) { return p.get() == pin; });
    if (it != m_pins.end()) {
        // The pin moves to the end of the list and takes the highest order number, which the grid
        // has to learn too. The owning pointer is taken out before the erase, which could
        // otherwise destroy the pin while it is still in use.
        std::shared_ptr<MapChartPin> moved = std::move(*it);
        m_pins.erase(it);
        moved->setOrder(m_nextPinOrder++);
        m_pinGrid.reorder(pin, pin->latitude(), pin->longitude(), pin->order());
        m_pins.push_back(std::move(moved));
    }
    updatePlaces();
}

void MapChartView::stopRendering()
{
    GLEngineView::stopRendering();
    cancelPlacesRequest();
}

void MapChartView::handle(float dt)
{
    const float zoom = floatSetting("zoom");
    const float rotationX = rotationXSetting();
    const float rotationY = rotationYSetting();
    m_currentDistance = MapChartGeometry::easeTowards(m_currentDistance, zoom, dt, 10.0f);
    m_currentRotationX = MapChartGeometry::easeTowards(m_currentRotationX, rotationX, dt, 10.0f);
    m_currentRotationY = MapChartGeometry::easeTowards(m_currentRotationY, rotationY, dt, 10.0f);
    m_additionalStarRotation += dt;
    // Runs before the m_last values are renewed below, so they still hold the previous frame's
    // targets at this point.
    updatePlacesIfNecessary();
    for (const auto &connection : m_pinConnections)
        connection->handle(dt);
    for (const auto &[name, place] : m_placesDictionary)
        place->handle(dt);
    checkInformationSheet(dt);
    m_lastRotationX = rotationX;
    m_lastRotationY = rotationY;
    m_lastDistance = zoom;
    // Each frame covers the share dt of what is left: with dt = 0.1 the status goes 0, 0.1, 0.19.
    // The clamps keep a long frame from overshooting.
    if (m_isFlatChart)
        m_currentFlatChartStatus =
            std::min(1.0f, m_currentFlatChartStatus + dt * (1.0f - m_currentFlatChartStatus));
    else
        m_currentFlatChartStatus = std::max(0.0f, m_currentFlatChartStatus - dt * m_currentFlatChartStatus);
}

void MapChartView::mousePressEvent(QMouseEvent *event)
{
    // No click action: pins and places are picked by hovering.
    if (event->button() == Qt::LeftButton) {
        m_lastDragPosition = event->position();
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void MapChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_host) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - m_lastDragPosition;
    m_lastDragPosition = event->position();
    // The first move of a drag copies the stored rotation; later moves add to the copy.
    if (!m_dragRotation)
        m_dragRotation = QPointF(floatSetting("rotationX"), floatSetting("rotationY"));
    const float z = floatSetting("zoom");
    // The turn per pixel shrinks as the camera comes nearer: 0.2 at zoom 2, about 0.003 at 1.03.
    // So 10 pixels to the right at zoom 2 lower rotationY by 2.
    const float factor = z * (z - 1.0f) / 10.0f;
    const float rotationY = float(m_dragRotation->y()) - float(delta.x()) * factor;
    const float rotationX = std::clamp(float(m_dragRotation->x()) + float(delta.y()) * factor, 90.0f, 270.0f);
    m_dragRotation = QPointF(rotationX, rotationY);
    setCursor(Qt::OpenHandCursor);
    event->accept();
}

// Taking the value out also ends the drag, so the rotation is read from the host again. A press
// without a move leaves nothing to write.
void MapChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag's one write: the turn, then the tilt.
    if (const std::optional<QPointF> rotation = std::exchange(m_dragRotation, std::nullopt);
        rotation && m_host) {
        m_host->setValueForKey(float(rotation->y()), u"rotationY"_s);
        m_host->setValueForKey(float(rotation->x()), u"rotationX"_s);
    }
    setCursor(Qt::ArrowCursor);
    event->accept();
}

void MapChartView::wheelEvent(QWheelEvent *event)
{
    if (!m_host) {
        event->ignore();
        return;
    }
    // A notch of the wheel counts as three lines, as the desktop scrolls.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 40.0
                                                       : QPointF(event->pixelDelta()) / 10.0;
    // One notch is usually an angle delta of 120 and so 3 here: at zoom 2 a notch up gives 2 - 3 *
    // 1 / 50 = 1.94.
    const float z = floatSetting("zoom");
    const float zoom = std::clamp(z - float(delta.y()) * (z - 1.0f) / 50.0f, minimumZoom, maximumZoom);
    const float rotationY = rotationYSetting() - float(delta.x()) / 10.0f;
    m_host->setValueForKey(zoom, u"zoom"_s);
    // A sideways scroll during a drag goes into the drag's value; written to the host it would be
    // overwritten on release.
    if (m_dragRotation)
        m_dragRotation->setY(rotationY);
    else
        m_host->setValueForKey(rotationY, u"rotationY"_s);
    event->accept();
}

bool MapChartView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && m_host) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The pinch's magnification, in the hundredths the formula counts.
            const float deltaZ = float(gesture->value()) * 100.0f;
            // A magnification of 0.1 becomes 10 and takes zoom 2 to 1.95.
            const float z = floatSetting("zoom");
            m_host->setValueForKey(std::clamp(z - 0.005f * deltaZ, minimumZoom, maximumZoom), u"zoom"_s);
            event->accept();
            return true;
        }
    }
    // Other gestures and events, and a pinch without a host, are left to the base class.
    return GLEngineView::event(event);
}
