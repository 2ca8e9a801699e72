#pragma once
// The place-name request of the globe and the reading of its reply. The request asks the maker's
// location service for the largest places in a latitude/longitude box around the centre of the
// view: GET "<base>/location/inbounds/<min lat>;<min lon>;<max lat>;<max lon>/<count>", each
// number the text of a single-precision float with "," for its decimal point. The reply is a
// property list whose dictionary holds "cities", an array of city dictionaries with "name",
// "latitude" and "longitude" texts ("," or "." decimal mark) and a "population".
//
// The reply is read strictly: anything but a dictionary with an array under "cities" is no answer
// (nullopt), and a city without a text name or with a latitude or longitude that is not a finite
// number within ±90 / ±180 degrees is left out.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace MapChartPlacesRequest {

// The most of a reply that is read: a list of a few hundred places is some tens of kilobytes.
constexpr qint64 largestReplySize = qint64(1) << 20;

struct Box {
    float minLatitude = 0, minLongitude = 0, maxLatitude = 0, maxLongitude = 0;
};

// The box around the point the camera looks at for the pane's rotationX, rotationY and zoom:
// centre latitude rotationX − 180 (brought into ±90), centre longitude rotationY − 270 brought into
// −180 to 180, half size 40 × (zoom − 1), at most 90. Neither clipped nor wrapped.
Box boxFor(float rotationX, float rotationY, float zoom);

// "/location/inbounds/2,5;-6,25;22,5;13,75/30".
QString pathFor(const Box &box, int count);
// The request's address under the base URL (scheme and host, perhaps a path); an invalid URL for an
// empty or unusable base.
QUrl urlFor(const QString &baseUrl, const Box &box, int count);

struct City {
    QString name;
    float latitude = 0;
    float longitude = 0;
    QVariantMap dictionary; // the whole entry, for its "population"
};

// The cities in the service's order, or nullopt for a reply that is no answer.
std::optional<QList<City>> parseReply(const QByteArray &data);

// The "population" of a city entry as an integer (number or text); 0 when it has none.
qint64 populationOf(const QVariantMap &city);

} // namespace MapChartPlacesRequest
