// The names of the largest cities in view, asked of the maker's location service as the globe moves.

#include "gl/globe/MapChartPlacesRequest.h"
#include "gl/globe/views/MapChartPlace.h"
#include "gl/globe/views/MapChartView.h"
#include "platform/foundation/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOpenGLContext>
#include <QSet>
#include <QtDebug>

#include <cmath>

// Emits only on a real change, so callers may repeat a value freely.
void MapChartView::setIsCurrentlyUpdatingPlaces(bool updating)
{
    if (m_isCurrentlyUpdatingPlaces == updating)
        return;
    m_isCurrentlyUpdatingPlaces = updating;
    Q_EMIT isCurrentlyUpdatingPlacesChanged(updating);
}

// Waits a little after the globe starts to move before asking for places. m_additionalStarRotation
// serves as the clock, and more than 0.1 of it must pass.
void MapChartView::updatePlacesIfNecessary()
{
    const float zoom = floatSetting("zoom");
    const bool moved = std::fabs(rotationXSetting() - m_lastRotationX) > 0.05f ||
                       std::fabs(rotationYSetting() - m_lastRotationY) > 0.05f ||
                       std::fabs(zoom - m_lastDistance) > 0.002f;
    if (moved && m_host && m_host->valueForKey(QStringLiteral("showPlaces")).toBool()) {
        // Only the first move starts the wait; later ones do not put it off. If the globe starts
        // moving at 5.0 and still turns at 5.05, the request goes out once the clock is past 5.1.
        // The flag must therefore be tested before it is set.
        if (!m_hasBeenMoved)
            m_lastPlacesUpdateDate = m_additionalStarRotation;
        m_hasBeenMoved = true;
    }
    // While a request runs, no second one starts, but m_hasBeenMoved stays set, so a move made
    // meanwhile is answered after the first has ended.
    if (!m_placesConnection && m_hasBeenMoved && m_lastPlacesUpdateDate &&
        m_additionalStarRotation - *m_lastPlacesUpdateDate > 0.1f) {
        updatePlaces();
        m_hasBeenMoved = false;
    }
}

void MapChartView::updatePlaces()
{
    setIsCurrentlyUpdatingPlaces(false);
    if (!m_host)
        return;
    const MapChartPlacesRequest::Box box =
        MapChartPlacesRequest::boxFor(rotationXSetting(), rotationYSetting(), floatSetting("zoom"));
    const QString base = UserDefaults::standard().string(QStringLiteral("WebServiceBaseURL"));
    const QUrl url = MapChartPlacesRequest::urlFor(base, box, intSetting("placeNameCount"));
    // The running request is dropped before the address is checked, so an address that is not
    // valid also ends the old one.
    cancelPlacesRequest();
    if (!url.isValid()) {
        // No service configured: nobody is asked, silently.
        if (!base.trimmed().isEmpty())
            qWarning().noquote() << "Can't open Connection for World Chart";
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_placesConnection = reply;
    m_placesConnectionData.clear();
    // Stays true only until the reply's headers arrive, not until the whole list is read.
    setIsCurrentlyUpdatingPlaces(true);
    // The handlers compare their reply with m_placesConnection, so a signal from a reply that is
    // no longer the current one changes nothing.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == m_placesConnection)
            setIsCurrentlyUpdatingPlaces(false);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_placesConnection)
            return;
        // Reads at most one byte past the limit, which is enough to notice the excess. With a
        // limit of 1000 and 990 bytes held, up to 11 are read, and 1001 trips the test below.
        m_placesConnectionData +=
            reply->read(MapChartPlacesRequest::largestReplySize + 1 - m_placesConnectionData.size());
        // A reply larger than any list of places is no answer: cut off instead of read whole.
        if (m_placesConnectionData.size() > MapChartPlacesRequest::largestReplySize) {
            // Must be set before abort(), which emits finished(): placesReplyFinished() reads this
            // mark to refuse the reply and name the cause.
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { placesReplyFinished(reply); });
}

// A context that is already current is left so afterwards; releasing it would take it from a
// caller in the middle of drawing. Without any context yet, the work simply runs.
void MapChartView::withContextCurrent(const std::function<void()> &work)
{
    const bool current = !context() || context() == QOpenGLContext::currentContext();
    if (!current)
        makeCurrent();
    work();
    if (!current)
        doneCurrent();
}

// Disconnecting comes before abort(), so the finished() it emits does not reach
// placesReplyFinished(). That is why the reply has to be released here.
void MapChartView::cancelPlacesRequest()
{
    QNetworkReply *reply = m_placesConnection;
    m_placesConnection = nullptr;
    m_placesConnectionData.clear();
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void MapChartView::placesReplyFinished(QNetworkReply *reply)
{
    // Released ahead of the test, so a reply that is no longer current is freed too. deleteLater()
    // waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply != m_placesConnection)
        return;
    m_placesConnection = nullptr;
    setIsCurrentlyUpdatingPlaces(false);
    QByteArray body = std::move(m_placesConnectionData);
    m_placesConnectionData.clear();
    // Only a successful, whole reply of a sensible size answers; the places stay as they were otherwise.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool succeeded = reply->error() == QNetworkReply::NoError && status.isValid() &&
                           status.toInt() >= 200 && status.toInt() < 300;
    if (!succeeded || reply->property("tooLarge").toBool()) {
        qWarning().noquote() << "World Chart places request failed:"
                             << (reply->property("tooLarge").toBool() ? QStringLiteral("reply too large")
                                 : status.isValid() ? QStringLiteral("HTTP status %1").arg(status.toInt())
                                                    : reply->errorString());
        return;
    }
    // Fetches what was not read in readyRead, so the size has to be tested once more.
    body += reply->readAll();
    if (body.size() > MapChartPlacesRequest::largestReplySize)
        return;
    mergePlaces(body);
}

// Makes the dictionary match the reply: new names are added, missing ones removed. A reply that
// cannot be parsed leaves it untouched, while an empty list removes every place.
void MapChartView::mergePlaces(const QByteArray &body)
{
    const std::optional<QList<MapChartPlacesRequest::City>> cities = MapChartPlacesRequest::parseReply(body);
    if (!cities) {
        qWarning().noquote() << "World Chart places request: the reply is no list of cities";
        return;
    }
    QSet<QString> kept;
    for (const MapChartPlacesRequest::City &city : *cities) {
        if (kept.contains(city.name))
            continue; // the first of two cities of one name
        // A city already shown keeps its object, along with its textures and selection.
        if (!m_placesDictionary.count(city.name))
            addPlace(std::make_shared<MapChartPlace>(city.name, city.dictionary, city.latitude,
                                                     city.longitude, mapChartPane(), this),
                     city.name);
        kept.insert(city.name);
    }
    // Deleting textures needs the view's context, so the whole sweep runs inside one switch.
    // erase() returns the next entry, which is why only the kept ones advance the iterator.
    withContextCurrent([&] {
        for (auto it = m_placesDictionary.begin(); it != m_placesDictionary.end();) {
            if (kept.contains(it->first)) {
                ++it;
                continue;
            }
            it->second->deleteTextures();
            it = m_placesDictionary.erase(it);
        }
    });
    Q_EMIT placesUpdated();
}
