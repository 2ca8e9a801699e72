/*
 * Runs a place lookup in two stages: the document search fills m_foundPlaces at once, and the
 * service request appends its cities when the reply finishes. A lookup that is not cancelled ends
 * in report, which tells the delegate; without a request that happens before
 * findCoordinatesForPlaceName returns. Place, country and delegate are members belonging to the
 * one running lookup, so a new one first cancels a request still under way. For the best-guess
 * search the class is its own delegate and stores the first candidate on the remembered event.
 */
#include "editing/maintenance/FindCoordinatesWrapper.h"

#include "model/Coordinate.h"
#include "model/Event.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// The most of a reply that is read: a list of places is a few kilobytes.
constexpr qint64 largestReplySize = qint64(1) << 20;

// Null for a null or empty text; otherwise the text trimmed, which may leave an empty (not null) text.
QString trimmedOrNull(const QString &text)
{
    // Null and empty mean different things to the callers: null is "nothing given", while a text
    // of blanks comes back empty but not null. The literal below makes sure of the latter.
    if (text.isEmpty())
        return {};
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("") : trimmed;
}

// The form of a float that a reader of the candidate's text gets back exactly.
QString degreesText(double degrees)
{
    return QString::number(double(float(degrees)), 'g', 7);
}

// Gives the sort key of a city. Whole numbers are read directly, a text such as "1.2e6" through
// the second attempt as 1200000, and a missing or unreadable value counts as 0, which puts the
// city behind those with a population.
qint64 populationOf(const QVariantMap &city)
{
    const QVariant population = city.value(QStringLiteral("population"));
    bool ok = false;
    const qint64 value = population.toString().trimmed().toLongLong(&ok);
    if (ok)
        return value;
    const double real = population.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(real) ? qint64(real) : 0;
}

} // namespace

FindCoordinatesWrapper::FindCoordinatesWrapper(ObjectContext *context, QObject *parent)
    : QObject(parent), m_context(context), m_network(new QNetworkAccessManager(this))
{
}

FindCoordinatesWrapper::~FindCoordinatesWrapper()
{
    // The reply is disconnected before the members go away; a request still under way ends without
    // a report.
    cancelFindCoordinates();
}

std::optional<double> FindCoordinatesWrapper::strictDegrees(const QVariant &value, double limit)
{
    double degrees = 0;
    bool ok = false;
    // Only numbers and text are accepted. A bool or a nested value would otherwise convert to some
    // number and pass as degrees.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        degrees = value.toDouble(&ok);
        break;
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        // The decimal comma is turned into a point and the C locale reads the result, whatever the
        // user's locale: "48,1372" gives 48.1372. "1,234.5" turns into "1.234.5" and is refused.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        degrees = QLocale::c().toDouble(text, &ok);
        break;
    }
    default:
        return std::nullopt;
    }
    // The limit itself is allowed: with 90, the value 90 passes and 90.5 does not. The finite test
    // is needed for NaN, which no comparison with the limit would catch.
    if (!ok || !std::isfinite(degrees) || std::fabs(degrees) > limit)
        return std::nullopt;
    return degrees;
}

FindCoordinatesWrapper::ServiceReply FindCoordinatesWrapper::parseServiceReply(const QByteArray &data)
{
    ServiceReply reply;
    const Result<QVariant> plist = PropertyList::fromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return reply;
    const QVariantMap root = plist->toMap();
    // The flag may come as a bool, a number or a text: "1" is true, while "0", a word or a missing
    // key is false.
    const QVariant flag = root.value(QStringLiteral("didfoundcountryname"));
    reply.didFindCountryName =
        flag.typeId() == QMetaType::Bool ? flag.toBool() : flag.toString().trimmed().toLongLong() != 0;
    for (const QVariant &entry : root.value(QStringLiteral("cities")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap city = entry.toMap();
        if (!strictDegrees(city.value(QStringLiteral("latitude")), 90) ||
            !strictDegrees(city.value(QStringLiteral("longitude")), 180))
            continue; // never shown, never stored as 0
        if (city.value(QStringLiteral("name")).typeId() != QMetaType::QString)
            continue;
        reply.cities.append(city);
    }
    // The stable sort keeps the service's order among cities of equal population, including those
    // that count as 0 because they name none.
    std::stable_sort(
        reply.cities.begin(), reply.cities.end(),
        [](const QVariantMap &a, const QVariantMap &b) { return populationOf(a) > populationOf(b); });
    return reply;
}

void FindCoordinatesWrapper::findCoordinatesForPlaceName(const QString &place, const QString &country,
                                                         CoordinatesFinderDelegate *delegate, int searchMode)
{
    cancelFindCoordinates(); // one lookup at a time
    m_foundPlaces.clear();
    m_place = trimmedOrNull(place);
    m_country = trimmedOrNull(country);
    m_delegate = delegate;
    // Without a place there is nothing to look up, but the delegate still gets its report, with an
    // empty list.
    if (m_place.isNull()) {
        report();
        return;
    }
    // The text before the first comma is used for the document and the service alike:
    // "Springfield, Illinois" is looked up as "Springfield".
    if (const qsizetype comma = m_place.indexOf(QLatin1Char(',')); comma >= 0)
        m_place = m_place.left(comma);

    // The document is searched first so that its candidates stand ahead of the service's, which
    // are appended later.
    if (searchMode != ServiceOnly)
        searchDocument();
    bool askService = false;
    switch (searchMode) {
    case DocumentThenService:
    case ServiceOnly:
        askService = true;
        break;
    case ServiceWhenDocumentFails:
        // A place of blanks only gets this far as an empty text; it is not worth a request in this
        // mode.
        askService = m_foundPlaces.isEmpty() && !m_place.isEmpty();
        break;
    default:
        break;
    }
    if (askService)
        startRequest();
    else
        report();
}

void FindCoordinatesWrapper::searchDocument()
{
    if (!m_context)
        return;
    // A null country matches events of any country. A country of blanks is empty but not null, so
    // it is compared like any other text.
    const Result<Predicate> predicate =
        m_country.isNull()
            ? Predicate::parse(QStringLiteral("place == %@ AND coordinate != NULL"), {m_place})
            : Predicate::parse(QStringLiteral("place == %@ AND country == %@ AND coordinate != NULL"),
                               {m_place, m_country});
    if (!predicate) {
        qWarning().noquote() << predicate.error();
        return;
    }
    const Result<QList<ManagedObject *>> events =
        m_context->executeFetchRequest(FetchRequest(QStringLiteral("Event"), *predicate));
    if (!events) {
        qWarning().noquote() << events.error();
        return;
    }
    // One candidate per place text is enough: of three events in "Ulm" that carry a coordinate,
    // the first in fetch order gives the candidate and the others are passed over.
    QSet<QString> taken;
    for (ManagedObject *object : *events) {
        auto *event = static_cast<Event *>(object);
        auto *coordinate = static_cast<Coordinate *>(event->coordinate());
        if (!coordinate || taken.contains(event->place()))
            continue;
        taken.insert(event->place());
        QVariantMap candidate{{QStringLiteral("name"), event->place()},
                              {QStringLiteral("latitude"), degreesText(coordinate->latitude())},
                              {QStringLiteral("longitude"), degreesText(coordinate->longitude())},
                              {QStringLiteral("isFromLocalDatabase"), true}};
        // The country key is left out when the event has none, so a reader gets an invalid value
        // rather than an empty text.
        if (!event->country().isNull())
            candidate.insert(QStringLiteral("country"), event->country());
        m_foundPlaces.append(candidate);
    }
}

void FindCoordinatesWrapper::startRequest()
{
    const QString base = UserDefaults::standard().string(QStringLiteral("WebServiceBaseURL"));
    QUrl url(base);
    if (base.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        report(); // no service configured: what the document gave
        return;
    }
    // The place is one path segment: a slash or a percent sign in it is data, never structure.
    QString path = url.path(QUrl::FullyEncoded);
    // The appended part starts with a slash of its own: a base path "/api/" is cut to "/api" so
    // that no double slash arises.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A place "A/B" goes out as "A%2FB". Strict mode below takes the path as already encoded.
    path += QStringLiteral("/location/findbyname2/") + QString::fromLatin1(QUrl::toPercentEncoding(m_place));
    url.setPath(path, QUrl::StrictMode);
    // Every value percent-encoded whole, so "&", "=", "+" or "#" in a country stay inside its value.
    QByteArray query = "locale=" + QUrl::toPercentEncoding(QLocale().name().section(QLatin1Char('_'), 0, 0));
    // An empty country is left out of the query instead of being sent as an empty value.
    if (!m_country.isEmpty())
        query += "&country=" + QUrl::toPercentEncoding(m_country);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    QNetworkRequest request(url);
    m_lastFailure.clear();
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &FindCoordinatesWrapper::requestFinished);
    // A reply larger than any list of places is no answer: it is cut off instead of read whole.
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [reply = m_reply.data()](qint64 received, qint64 total) {
                // The limit is 1048576 bytes. The announced total may be -1 when unknown, so the
                // received bytes are tested as well.
                if (received > largestReplySize || total > largestReplySize) {
                    // The mark is set before the abort, because aborting emits finished and
                    // requestFinished reads the mark to name the reason.
                    reply->setProperty("tooLarge", true);
                    reply->abort();
                }
            });
}

void FindCoordinatesWrapper::requestFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // The member is emptied before any report, so that the delegate finds no request running and
    // may start one. The reply is deleted later because its own signal is being handled.
    m_reply = nullptr;
    reply->deleteLater();
    // Only a successful reply answers: the body of an error status (a server's error page, or a
    // list of places that came with a 500) is no answer, and neither is an oversized reply.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status makes this false too: 204 succeeds, 404 and 500 do not.
    const bool succeeded = status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
    if (reply->property("tooLarge").toBool() || !succeeded) {
        const QString reason = reply->property("tooLarge").toBool()
                                   ? QStringLiteral("a reply larger than %1 bytes").arg(largestReplySize)
                               : status.isValid() ? QStringLiteral("HTTP status %1").arg(status.toInt())
                                                  : reply->errorString();
        qWarning().noquote() << QStringLiteral("Coordinates Lookup failed with error %1").arg(reason);
        // No answer at all means the service is out of reach, for every place after this one too.
        if (!status.isValid())
            m_lastFailure = reason;
        // The failure reports the last reply's flag and clears it for the lookups after.
        report(true);
        return;
    }
    const ServiceReply parsed = parseServiceReply(reply->read(largestReplySize));
    // The service's cities follow the document's candidates; only the cities are sorted by
    // population, so a document candidate stays first.
    m_foundPlaces.append(parsed.cities);
    m_didFindCountryName = parsed.didFindCountryName;
    report();
}

void FindCoordinatesWrapper::report(bool clearCountryFlag)
{
    // The lookup is over before the delegate hears of it, so that the delegate may start the next
    // one from inside its report.
    CoordinatesFinderDelegate *delegate = m_delegate;
    // The results are copied because a lookup started from inside the delegate clears
    // m_foundPlaces and sets place and country anew.
    const QList<QVariantMap> places = m_foundPlaces;
    const QString place = m_place;
    const QString country = m_country;
    const bool didMatchCountryName = m_didFindCountryName;
    m_delegate = nullptr;
    endLookup();
    if (clearCountryFlag)
        m_didFindCountryName = false;
    if (delegate)
        delegate->foundCoordinates(places, place, country, didMatchCountryName);
}

void FindCoordinatesWrapper::endLookup()
{
    // The candidates stay, as foundPlaces also answers for the last lookup.
    m_place.clear();
    m_country.clear();
}

void FindCoordinatesWrapper::cancelFindCoordinates()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnecting has to come before the abort, which emits finished; otherwise the cancelled
    // lookup would still reach requestFinished. The delegate is not told of a cancellation.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    m_delegate = nullptr;
    m_place.clear();
    m_country.clear();
}

void FindCoordinatesWrapper::findBestGuessCoordinateForEvent(Event *event)
{
    // The event is remembered before the lookup starts, since the report can arrive during the
    // call below. A null event gives a null place and so an empty report.
    m_eventForBestGuessSearch = event;
    findCoordinatesForPlaceName(event ? event->place() : QString(), QString(), this,
                                ServiceWhenDocumentFails);
}

bool FindCoordinatesWrapper::bestGuessCoordinateForPlaces(const QList<QVariantMap> &places, double *longitude,
                                                          double *latitude)
{
    if (places.isEmpty())
        return false;
    // Both values are checked before either output is written, so on false the caller's variables
    // keep their contents.
    const std::optional<double> lon = strictDegrees(places.front().value(QStringLiteral("longitude")), 180);
    const std::optional<double> lat = strictDegrees(places.front().value(QStringLiteral("latitude")), 90);
    if (!lon || !lat)
        return false;
    *longitude = *lon;
    *latitude = *lat;
    return true;
}

void FindCoordinatesWrapper::foundCoordinates(const QList<QVariantMap> &places, const QString &,
                                              const QString &, bool)
{
    Event *event = m_eventForBestGuessSearch;
    // The event is forgotten before anything else, so a later report cannot write to it again.
    m_eventForBestGuessSearch = nullptr;
    double longitude = 0;
    double latitude = 0;
    // The coordinate object is created only once both degrees are known, so a failed lookup leaves
    // no empty coordinate on the event.
    if (!event || event->isDeleted() || !bestGuessCoordinateForPlaces(places, &longitude, &latitude))
        return;
    auto *coordinate = static_cast<Coordinate *>(event->createCoordinate());
    if (!coordinate)
        return;
    const Result<void> lat = coordinate->setLatitude(latitude);
    const Result<void> lon = coordinate->setLongitude(longitude);
    if (!lat || !lon)
        qWarning().noquote() << lat.error() << lon.error();
}
