/*
 * Keeps a position as texts for whole degrees, minutes and seconds plus a hemisphere flag, and
 * converts between these and signed decimal degrees. Writing goes through setSplitValue, which
 * checks the range and splits the value with arcOf; reading joins the texts again, so latitude()
 * and longitude() are computed on each call. Free text comes in through
 * floatValueForCoordinateString, readable text goes out through userReadable. Showing a position
 * builds two URLs and hands them to one opener shared by the whole process, which setUrlOpener can
 * replace.
 */
#include "model/Coordinate.h"

#include "model/NumberFromStringValueTransformer.h"
#include "platform/foundation/LocalizedString.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The one replaceable opener, built on first use. An empty function stands for the desktop's
// handler, which openUrl then calls.
Coordinate::UrlOpener &urlOpener()
{
    static Coordinate::UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url)
{
    const Coordinate::UrlOpener &opener = urlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// Zero becomes the empty text, the stored form of 0; orZero turns it back into "0" for display.
QString wholeText(double value)
{
    return value > 0 ? QString::number(value, 'f', 0) : QString();
}

// The whole seconds and a decimal fraction after "." or "," ("33.3876"): files give positions
// finer than a second of arc, and they come back as given.
double secondsOfText(const QString &text)
{
    const double whole = NumberFromStringValueTransformer::leadingInteger(text);
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The sign and the digits are only skipped here, since leadingInteger has already read them;
    // what matters is whether a decimal separator follows directly.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i >= text.size() || (text[i] != u'.' && text[i] != u','))
        return whole;
    double fraction = 0;
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, scale /= 10)
        fraction += (text[i].unicode() - u'0') * scale;
    // The text is tested for the minus sign as well because a whole part of 0 has lost it: "-0.5"
    // gives whole 0 and fraction 0.5, and must become -0.5, not 0.5.
    return whole < 0 || text.trimmed().startsWith(u'-') ? whole - fraction : whole + fraction;
}

QString orZero(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Only an exact 0 gives nullopt. A tiny position such as 0.0001 is 0.36 seconds of arc and still
// reads 0° 0' 0" with its hemisphere letter.
std::optional<QString> userReadable(float value, QChar positive, QChar negative)
{
    if (value == 0.0f || !std::isfinite(value))
        return std::nullopt;
    const double v = value;
    return orZero(Coordinate::degreesFromFloat(v)) + u"\u00B0 " + orZero(Coordinate::minutesFromFloat(v)) +
           u"' " + orZero(Coordinate::secondsFromFloat(v)) + u"\" " + (v < 0 ? negative : positive);
}

// Six decimals, as the globe's view command had them: well below one second of arc.
QString degreesText(double value)
{
    // QString::number writes a point whatever the user's locale, which matters because geoUrl
    // separates latitude and longitude with a comma.
    return QString::number(value, 'f', 6);
}

QUrl geoUrl(double latitude, double longitude)
{
    QUrl url;
    url.setScheme(QStringLiteral("geo"));
    url.setPath(degreesText(latitude) + u',' + degreesText(longitude));
    return url;
}

QUrl mapPageUrl(double latitude, double longitude)
{
    QUrl url(QStringLiteral("https://www.openstreetmap.org/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mlat"), degreesText(latitude));
    query.addQueryItem(QStringLiteral("mlon"), degreesText(longitude));
    url.setQuery(query);
    // The query places the marker; the fragment sets zoom 15 and centres the map on the same
    // point.
    url.setFragment(QStringLiteral("map=15/") + degreesText(latitude) + u'/' + degreesText(longitude));
    return url;
}

} // namespace

namespace {

struct Arc {
    double degrees = 0;
    double minutes = 0;
    double seconds = 0;
};

// Whole degrees, minutes and seconds of |v|, cut off, not rounded. The count runs in whole seconds
// of arc with a tolerance far below one second, so a value made from degrees, minutes and seconds
// splits back into exactly those (a plain floor of each step loses a second for about half of them
// and can answer 60 minutes).
Arc arcOf(double v)
{
    constexpr double toleranceSeconds = 1e-6;
    const double a = std::fabs(v);
    // The tolerance is added before the floor, so a value a hair below 3 counts as 3 degrees
    // instead of 2 degrees, 59 minutes and 59 seconds.
    const double degrees = std::floor(a + toleranceSeconds / 3600.0);
    // When the tolerance has lifted the degrees, a - degrees is slightly negative, and max keeps
    // the rest at 0. The tolerance is added again for the minutes: 1/60 degree gives about
    // 60.000001 seconds, hence 1 minute and 0 seconds, even if the product falls just short of 60.
    const double seconds = std::max(0.0, (a - degrees) * 3600.0 + toleranceSeconds);
    const double minutes = std::floor(seconds / 60.0);
    return {degrees, minutes, std::floor(seconds - minutes * 60.0)};
}

} // namespace

QString Coordinate::degreesFromFloat(double v)
{
    if (!std::isfinite(v))
        return {};
    const double whole = arcOf(v).degrees;
    return static_cast<float>(whole) > 0 ? wholeText(whole) : QString();
}

QString Coordinate::minutesFromFloat(double v)
{
    if (!std::isfinite(v))
        return {};
    return wholeText(arcOf(v).minutes);
}

QString Coordinate::secondsFromFloat(double v)
{
    if (!std::isfinite(v))
        return {};
    return wholeText(arcOf(v).seconds);
}

bool Coordinate::negativeFromFloat(double v)
{
    return v < 0.0;
}

std::optional<QString> Coordinate::userReadableLatitude(float value)
{
    return userReadable(value, u'N', u'S');
}

std::optional<QString> Coordinate::userReadableLongitude(float value)
{
    return userReadable(value, u'E', u'W');
}

double Coordinate::floatValueForCoordinateString(const QString &text)
{
    const qsizetype length = text.size();
    const auto isDigit = [&](qsizetype i) { return i < length && text[i] >= u'0' && text[i] <= u'9'; };
    const auto isPoint = [&](qsizetype i) { return i < length && (text[i] == u'.' || text[i] == u','); };
    qsizetype i = 0;
    while (i < length && text[i].isSpace())
        ++i;
    QString number;
    if (i < length && (text[i] == u'+' || text[i] == u'-'))
        number.append(text[i++]);
    qsizetype digits = 0;
    for (; isDigit(i); ++i, ++digits)
        number.append(text[i]);
    // A separator without digits before it counts only if a digit follows, so a lone "." is not
    // taken for a number.
    if (isPoint(i) && (digits > 0 || isDigit(i + 1))) {
        number.append(u'.');
        for (++i; isDigit(i); ++i, ++digits)
            number.append(text[i]);
    }
    if (digits == 0)
        return 0.0;
    if (i < length && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < length && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            number.append(text.mid(i, j - i));
            for (; isDigit(j); ++j)
                number.append(text[j]);
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double Coordinate::degreesOfValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return floatValueForCoordinateString(value.toString());
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : 0.0;
    }
    default:
        return floatValueForCoordinateString(value.toString());
    }
}

// The keys of these getters must match those setSplitValue puts together, for example "latitude"
// plus "Degrees".
QString Coordinate::latitudeDegrees() const
{
    return stringForKey(QStringLiteral("latitudeDegrees"));
}

QString Coordinate::latitudeMinutes() const
{
    return stringForKey(QStringLiteral("latitudeMinutes"));
}

QString Coordinate::latitudeSeconds() const
{
    return stringForKey(QStringLiteral("latitudeSeconds"));
}

bool Coordinate::latitudeIsSouth() const
{
    return boolForKey(QStringLiteral("latitudeIsSouth"));
}

QString Coordinate::longitudeDegrees() const
{
    return stringForKey(QStringLiteral("longitudeDegrees"));
}

QString Coordinate::longitudeMinutes() const
{
    return stringForKey(QStringLiteral("longitudeMinutes"));
}

QString Coordinate::longitudeSeconds() const
{
    return stringForKey(QStringLiteral("longitudeSeconds"));
}

bool Coordinate::longitudeIsWest() const
{
    return boolForKey(QStringLiteral("longitudeIsWest"));
}

ManagedObject *Coordinate::object() const
{
    return objectForKey(QStringLiteral("object"));
}

// Degrees and minutes count with their whole part only, while the seconds keep a decimal fraction.
// The texts 48, 51 and 23 give 48 + 0.85 + 0.006389 = 48.856389, negated if the south flag is set.
double Coordinate::latitude() const
{
    const double value = NumberFromStringValueTransformer::leadingInteger(latitudeDegrees()) +
                         NumberFromStringValueTransformer::leadingInteger(latitudeMinutes()) / 60.0 +
                         secondsOfText(latitudeSeconds()) / 60.0 / 60.0;
    return latitudeIsSouth() ? -value : value;
}

double Coordinate::longitude() const
{
    const double value = NumberFromStringValueTransformer::leadingInteger(longitudeDegrees()) +
                         NumberFromStringValueTransformer::leadingInteger(longitudeMinutes()) / 60.0 +
                         secondsOfText(longitudeSeconds()) / 60.0 / 60.0;
    return longitudeIsWest() ? -value : value;
}

Result<void> Coordinate::setLatitude(double v)
{
    return setSplitValue(v, 90.0, QStringLiteral("latitude"), QStringLiteral("latitudeIsSouth"));
}

Result<void> Coordinate::setLongitude(double v)
{
    return setSplitValue(v, 180.0, QStringLiteral("longitude"), QStringLiteral("longitudeIsWest"));
}

// Shared by both axes. Range and deletion are checked before the first write. The seconds are
// stored cut off, so a fraction of a second held before is gone after a set.
Result<void> Coordinate::setSplitValue(double v, double limit, const QString &prefix, const QString &flagKey)
{
    if (!std::isfinite(v) || std::fabs(v) > limit)
        return Error{QStringLiteral("A %1 of %2 degrees is not a position on the earth (allowed: -%3 to %3).")
                         .arg(prefix, QString::number(v), QString::number(limit))};
    if (isDeleted())
        return Error{QStringLiteral("The coordinate was deleted, so its %1 cannot be set.").arg(prefix)};
    // The sign lives in the flag alone: -0.5 is stored as empty degrees, minutes "30", empty
    // seconds and a true flag. Without the flag, a value between -1 and 0 could not be told from
    // its positive twin.
    const std::pair<QString, QVariant> values[] = {
        {prefix + u"Degrees", degreesFromFloat(v)},
        {prefix + u"Minutes", minutesFromFloat(v)},
        {prefix + u"Seconds", secondsFromFloat(v)},
        {flagKey, negativeFromFloat(v)},
    };
    for (const auto &[key, value] : values) {
        if (Result<void> set = setValueForKey(key, value); !set)
            return set;
    }
    return success();
}

// Compares in float, each bound exclusive. With precision 0 one of the first two tests is true for
// any pair of numbers, so even equal coordinates do not match.
bool Coordinate::equalToCoordinate(const Coordinate &other, float precision) const
{
    const float ownLatitude = static_cast<float>(latitude());
    const float ownLongitude = static_cast<float>(longitude());
    const float otherLatitude = static_cast<float>(other.latitude());
    const float otherLongitude = static_cast<float>(other.longitude());
    if (otherLatitude - precision >= ownLatitude || otherLatitude + precision <= ownLatitude ||
        otherLongitude - precision >= ownLongitude)
        return false;
    return otherLongitude + precision > ownLongitude;
}

void Coordinate::showInGoogleEarthWithWindowForErrorMessage(ErrorPresenter showError) const
{
    const QUrl geo = geoUrl(latitude(), longitude());
    const QUrl mapPage = mapPageUrl(latitude(), longitude());
    // The values are copied: the coordinate may be gone by the time the event loop gets here.
    auto open = [geo, mapPage, showError = std::move(showError)] {
        // The map page is tried only if the geo URL was refused, so at most one of the two opens.
        if (openUrl(geo) || openUrl(mapPage))
            return;
        if (showError)
            showError(localizedString(QStringLiteral("_Coordinate_NoGoogleEarthFoundMessage")),
                      localizedString(QStringLiteral("_Coordinate_NoGoogleEarthFoundInformative")));
    };
    // Queued on the application object, so the call returns before anything opens. Without an
    // application there is no event loop to wait for, and the opening runs at once.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(open), Qt::QueuedConnection);
    else
        open();
}

Coordinate::UrlOpener Coordinate::setUrlOpener(UrlOpener opener)
{
    return std::exchange(urlOpener(), std::move(opener));
}

// The two derived keys are answered here and everything else is left to the base class.
QVariant Coordinate::valueForUndefinedKey(const QString &key) const
{
    if (key == u"latitude")
        return latitude();
    if (key == u"longitude")
        return longitude();
    return ManagedObject::valueForUndefinedKey(key);
}
