#pragma once
// Turns a place name (and an optional country) into candidate coordinates: first the document's
// own events of exactly that place that carry a coordinate, then the maker's location service at
// the address in the setting "WebServiceBaseURL" (an empty address asks nobody). The service's
// reply is read strictly: a candidate whose latitude or longitude is not a finite number within
// ±90 / ±180 degrees is dropped. One lookup at a time; the report arrives on the main thread.
//
// Candidates are maps with "name", "latitude" and "longitude" (decimal degrees as text) and either
// "country" and "isFromLocalDatabase" (true) for the document's own event, or the service's keys
// ("population" …) passed on.

#include "app/ui/CoordinatesFinder.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <optional>

class Event;
class ObjectContext;
class QNetworkAccessManager;

class FindCoordinatesWrapper final : public QObject,
                                     public CoordinatesFinder,
                                     private CoordinatesFinderDelegate {
    Q_OBJECT
public:
    // A finder over the document's context (not owned); no lookup runs yet.
    explicit FindCoordinatesWrapper(ObjectContext *context, QObject *parent = nullptr);
    ~FindCoordinatesWrapper() override;

    void findCoordinatesForPlaceName(const QString &place, const QString &country,
                                     CoordinatesFinderDelegate *delegate, int searchMode) override;
    void findCoordinatesForPlaceName(const QString &place, CoordinatesFinderDelegate *delegate,
                                     int searchMode)
    {
        findCoordinatesForPlaceName(place, QString(), delegate, searchMode);
    }
    void cancelFindCoordinates() override;

    // Looks the event's place up (service only when the document has nothing) and gives the event
    // the best candidate's coordinate; an event without candidates is left as it is.
    void findBestGuessCoordinateForEvent(Event *event);
    // The first candidate's coordinate; false for an empty list or a candidate without a readable one.
    static bool bestGuessCoordinateForPlaces(const QList<QVariantMap> &places, double *longitude,
                                             double *latitude);

    // A reply of the service read strictly: its "cities" with a valid latitude and longitude, by
    // falling population, and its "didfoundcountryname" flag. An unreadable reply gives no city and
    // false.
    struct ServiceReply {
        QList<QVariantMap> cities;
        bool didFindCountryName = false;
    };
    static ServiceReply parseServiceReply(const QByteArray &data);
    // Decimal degrees of a reply's value ("," or "." as separator), when it is a finite number
    // within the limit.
    static std::optional<double> strictDegrees(const QVariant &value, double limit);

    // The candidates of the running or last lookup.
    const QList<QVariantMap> &foundPlaces() const { return m_foundPlaces; }
    bool isRequesting() const { return m_reply != nullptr; }
    // Why the service could not be asked in the last lookup (no network, no such host …); empty
    // when it answered, or when it was not asked.
    const QString &lastFailure() const { return m_lastFailure; }

private:
    void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName,
                          const QString &countryName, bool didMatchCountryName) override;
    void searchDocument();
    void startRequest();
    void requestFinished();
    // Ends the lookup, then tells the delegate (which may start the next lookup from there).
    void report(bool clearCountryFlag = false);
    void endLookup();

    ObjectContext *m_context; // not owned
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QList<QVariantMap> m_foundPlaces;
    CoordinatesFinderDelegate *m_delegate = nullptr; // not owned
    QString m_place;
    QString m_country;
    Event *m_eventForBestGuessSearch = nullptr;
    bool m_didFindCountryName = false;
    QString m_lastFailure;
};
