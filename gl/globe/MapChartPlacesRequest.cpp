/*
 * Builds the address of a place-name query from the camera's pose and reads the property list that
 * comes back. boxFor() turns the pose into a latitude/longitude box, which urlFor() writes into
 * the path through pathFor(). parseReply() checks the answer and keeps each city's whole
 * dictionary, from which populationOf() reads on demand. Nothing here sends the request or keeps
 * state between calls.
 */
#include "gl/globe/MapChartPlacesRequest.h"

#include "platform/foundation/PropertyList.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace MapChartPlacesRequest {

namespace {

// The text a float prints as: at most seven significant digits, then "," for ".".
QString numberText(float value)
{
    return QString::number(double(value), 'g', 7).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Takes text or a number and refuses other types. Text such as "48,85" reads as 48.85, while
// "1,234.5" turns into "1.234.5" and fails. The limit itself is still accepted.
std::optional<float> strictDegrees(const QVariant &value, double limit)
{
    bool ok = false;
    double degrees = 0;
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        degrees = QLocale::c().toDouble(text, &ok);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ||
               value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        degrees = value.toDouble(&ok);
    }
    if (!ok || !std::isfinite(degrees) || std::fabs(degrees) > limit)
        return std::nullopt;
    return float(degrees);
}

} // namespace

Box boxFor(float rotationX, float rotationY, float zoom)
{
    // Focusing a coordinate beyond the poles can tilt past 90 to 270; the box stays around a
    // latitude that exists.
    const float latitude = std::clamp(rotationX - 180.0f, -90.0f, 90.0f);
    float longitude = rotationY - 270.0f;
    if (std::isfinite(longitude)) {
        // fmod keeps the sign of its argument, hence the two corrections. A rotationY of 60 gives
        // −210 and then 150; one of 500 gives 230 and then −130.
        longitude = std::fmod(longitude, 360.0f);
        if (longitude < 0.0f)
            longitude += 360.0f;
        if (longitude > 180.0f)
            longitude -= 360.0f;
    } else {
        longitude = 0.0f;
    }
    // Zoom 1.25 gives a half size of 10, and from 3.25 on the cap of 90 holds. With rotationX
    // 192.5 and rotationY 273.75 the box runs from 2.5, −6.25 to 22.5, 13.75.
    const float half = std::min(40.0f * (zoom - 1.0f), 90.0f);
    return {latitude - half, longitude - half, latitude + half, longitude + half};
}

QString pathFor(const Box &box, int count)
{
    return QStringLiteral("/location/inbounds/%1;%2;%3;%4/%5")
        .arg(numberText(box.minLatitude), numberText(box.minLongitude), numberText(box.maxLatitude),
             numberText(box.maxLongitude), QString::number(count));
}

QUrl urlFor(const QString &baseUrl, const Box &box, int count)
{
    QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    if (baseUrl.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    QString path = url.path();
    // pathFor() starts with a slash, so a base path of "/api/" must lose its own to avoid a double
    // one.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + pathFor(box, count));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::optional<QList<City>> parseReply(const QByteArray &data)
{
    // Tested before parsing, so that an oversized reply costs no parsing work.
    if (data.size() > largestReplySize)
        return std::nullopt;
    const Result<QVariant> plist = PropertyList::fromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant cities = plist->toMap().value(QStringLiteral("cities"));
    if (cities.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<City> parsed;
    for (const QVariant &entry : cities.toList()) {
        // An unusable entry drops out alone. If none is left the result is an empty list, which
        // callers can tell from nullopt.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap city = entry.toMap();
        const QVariant name = city.value(QStringLiteral("name"));
        const std::optional<float> latitude = strictDegrees(city.value(QStringLiteral("latitude")), 90);
        const std::optional<float> longitude = strictDegrees(city.value(QStringLiteral("longitude")), 180);
        if (name.typeId() != QMetaType::QString || name.toString().isEmpty() || !latitude || !longitude)
            continue;
        parsed.append({name.toString(), *latitude, *longitude, city});
    }
    return parsed;
}

qint64 populationOf(const QVariantMap &city)
{
    // Going through text lets numbers and strings share one path; a missing entry becomes empty
    // text and ends as 0.
    const QVariant population = city.value(QStringLiteral("population"));
    bool ok = false;
    const qint64 value = population.toString().trimmed().toLongLong(&ok);
    if (ok)
        return value;
    // Second attempt for texts such as "1200.0", whose fraction is cut off. The bound of 9e18
    // keeps the conversion within qint64, which ends near 9.22e18.
    const double real = population.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(real) && std::fabs(real) < 9e18 ? qint64(real) : 0;
}

} // namespace MapChartPlacesRequest
