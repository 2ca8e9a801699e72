// The place-coordinate lookup: the document's own events, the request the location service gets,
// the strict reading of its replies, the search modes, failures, cancelling and the best guess.

#include "editing/maintenance/FindCoordinatesWrapper.h"

#include "model/Coordinate.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// Keeps each report it receives and then signals it, so a test can wait for an asynchronous answer
// and still inspect earlier ones.
class RecordingDelegate final : public QObject, public CoordinatesFinderDelegate {
    Q_OBJECT
public:
    // Holds copies of the callback's arguments, because the references passed to foundCoordinates
    // need not outlive the call.
    struct Report {
        QList<QVariantMap> places;
        QString place;
        QString country;
        bool didMatch;
    };
    QList<Report> reports;

    void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName,
                          const QString &countryName, bool didMatchCountryName) override
    {
        reports.append({places, placeName, countryName, didMatchCountryName});
        // Signalled after the append, so whoever is woken by it finds the new report already in
        // the list.
        Q_EMIT reported();
    }

Q_SIGNALS:
    void reported();
};

// Values are variants so a test can give a number, text or nothing at all: a latitude of
// QVariant() yields a map with only name, longitude and population.
QVariantMap city(const QVariant &name, const QVariant &latitude, const QVariant &longitude,
                 const QVariant &population)
{
    QVariantMap map;
    const std::pair<QString, QVariant> values[] = {{u"name"_s, name},
                                                   {u"latitude"_s, latitude},
                                                   {u"longitude"_s, longitude},
                                                   {u"population"_s, population}};
    for (const auto &[key, value] : values) {
        if (value.isValid()) // a missing value is a missing key
            map.insert(key, value);
    }
    return map;
}

// Unless a test passes another flag, the reply claims that the country name was found. The flag is
// a variant because the service's value may be tested as a number or as text.
QByteArray replyWith(const QVariantList &cities, const QVariant &didFind = 1)
{
    const QByteArray data =
        PropertyList::toData(QVariantMap{{u"cities"_s, cities}, {u"didfoundcountryname"_s, didFind}});
    EXPECT_FALSE(data.isEmpty()) << "the test's reply must be a property list";
    return data;
}

// A place without a name gives an empty string instead of being skipped, so the result keeps the
// length and order of the input.
QStringList names(const QList<QVariantMap> &places)
{
    QStringList result;
    for (const QVariantMap &place : places)
        result.append(place.value(u"name"_s).toString());
    return result;
}

// Points the finder at a local HTTP server through the user defaults, so lookups run the real
// request and parsing path. Tests choose the service's answer with m_reply or their own handler,
// put events into the document with event(), and collect the result with lookUp().
class FindCoordinatesWrapperTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(m_server.isListening());
        // The handler reads m_reply when a request arrives, so a test can change the reply between
        // lookups without installing a new handler.
        m_server.setHandler([this](const Request &) { return Response{200, {}, m_reply}; });
        UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, m_server.url(u"/service"_s).toString());
    }
    void TearDown() override
    {
        // The defaults are shared by the whole process; left in place, the address would outlive
        // this server and reach later tests.
        UserDefaults::standard().removeValue(u"WebServiceBaseURL"_s);
        DocumentFixture::TearDown();
    }

    // A person's event at the place, with a coordinate when latitude is given.
    PersonEvent *event(const QString &place, const QString &country, std::optional<double> latitude = {},
                       double longitude = 0)
    {
        Person *owner = person(u"Owner"_s);
        auto *event = dynamic_cast<PersonEvent *>(owner->createNewPersonEvent());
        EXPECT_NE(event, nullptr);
        event->setPlace(place);
        // Only a null string leaves the country unset; an empty but non-null one would still be
        // written to the event.
        if (!country.isNull())
            event->setCountry(country);
        if (latitude) {
            auto *coordinate = static_cast<Coordinate *>(event->createCoordinate());
            EXPECT_TRUE(coordinate->setLatitude(*latitude).ok());
            EXPECT_TRUE(coordinate->setLongitude(longitude).ok());
        }
        return event;
    }

    // Runs a lookup and waits for its one report.
    RecordingDelegate::Report lookUp(FindCoordinatesWrapper &finder, const QString &place,
                                     const QString &country, int mode)
    {
        QSignalSpy spy(&m_delegate, &RecordingDelegate::reported);
        // The delegate keeps its reports across lookups in one test, so the new one is recognised
        // by the count growing, not by the list being non-empty.
        const qsizetype before = m_delegate.reports.size();
        finder.findCoordinatesForPlaceName(place, country, &m_delegate, mode);
        // Wait only if nothing has come yet. A lookup answered before the call returns has already
        // signalled, and spy.wait() looks for a further signal, so it would sit out the full ten
        // seconds and fail.
        if (m_delegate.reports.size() == before) {
            EXPECT_TRUE(spy.wait(10000)) << "no report";
        }
        EXPECT_EQ(m_delegate.reports.size(), before + 1);
        // After a timeout the list may be empty, where back() is not allowed, so an empty report
        // stands in. If earlier reports exist, the last of those is returned and the expectation
        // above marks the failure.
        return m_delegate.reports.isEmpty() ? RecordingDelegate::Report{} : m_delegate.reports.back();
    }

    LoopbackHttpServer m_server;
    // The default is a readable reply without cities, so a test that sets nothing gets no places
    // from the service but does get the country flag.
    QByteArray m_reply = replyWith({});
    RecordingDelegate m_delegate;
};

TEST_F(FindCoordinatesWrapperTest, TheRequestCarriesPlaceAndCountryAsDataNeverAsStructure)
{
    // The first row shows the order of clean-up: leading blanks go, the text is cut at the comma,
    // and the blank before the comma stays, giving "Paris" plus %20. The part after the comma is
    // not promoted to a country.
    const struct {
        const char *place;
        const char *country;
        const char *path;   // decoded by the server
        const char *target; // as sent
        const char *countryQuery;
    } cases[] = {
        {"  Paris , France", nullptr, "/service/location/findbyname2/Paris ",
         "/service/location/findbyname2/Paris%20", nullptr},
        {"A/B&C", "Trinidad & Tobago", "/service/location/findbyname2/A/B&C",
         "/service/location/findbyname2/A%2FB%26C", "Trinidad & Tobago"},
        {"50% Stadt?#", "a+b=c", "/service/location/findbyname2/50% Stadt?#",
         "/service/location/findbyname2/50%25%20Stadt%3F%23", "a+b=c"},
        {"Rønne", "   ", "/service/location/findbyname2/Rønne", "/service/location/findbyname2/R%C3%B8nne",
         nullptr},
    };
    FindCoordinatesWrapper finder(&context());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place);
        m_server.clearRequests();
        // A null pointer becomes a null QString, meaning no country was given; the row with three
        // blanks passes a real string and must still end up without a country.
        lookUp(finder, QString::fromUtf8(c.place), c.country ? QString::fromUtf8(c.country) : QString(), 0);
        ASSERT_EQ(m_server.requests().size(), 1);
        const Request &request = m_server.requests().front();
        EXPECT_EQ(request.method, "GET");
        // A question mark inside a place is sent as %3F, so the first literal one marks the start
        // of the query and the cut is right for "50% Stadt?#" too.
        EXPECT_EQ(request.target.left(request.target.indexOf('?')), QByteArray(c.target));
        // Only the language part is expected, for example "en" from "en_US". It is derived from
        // the running locale so that the test does not depend on the machine's settings.
        EXPECT_EQ(request.query.queryItemValue(u"locale"_s), QLocale().name().section(u'_', 0, 0));
        if (c.countryQuery)
            EXPECT_EQ(request.query.queryItemValue(u"country"_s, QUrl::FullyDecoded),
                      QString::fromUtf8(c.countryQuery));
        else
            EXPECT_FALSE(request.query.hasQueryItem(u"country"_s));
        // Decoding the sent path once must give back the place. Had it been encoded twice, %25
        // would have become %2525 and one pass would leave %25 instead of a percent sign.
        EXPECT_EQ(QUrl::fromPercentEncoding(request.target.left(request.target.indexOf('?'))),
                  QString::fromUtf8(c.path));
    }
}

TEST_F(FindCoordinatesWrapperTest, RepliesAreReadStrictlyAndSortedByFallingPopulation)
{
    // Only Small, Large and Pole can be read. A decimal comma, plain numbers and numbers given as
    // text are accepted, and Pole at -90 and 180 shows that the limits themselves count as valid.
    // An entry without a name, or one that is not a dictionary, is dropped without spoiling the
    // rest.
    const QVariantList cities{
        city(u"Small"_s, u"48,5"_s, u"2.25"_s, 10),      city(u"Large"_s, 48.8566, 2.3522, u"2000000"_s),
        city(u"NoLatitude"_s, QVariant(), u"2"_s, 5),    city(u"Garbage"_s, u"north"_s, u"2"_s, 5),
        city(u"TrailingJunk"_s, u"12abc"_s, u"2"_s, 5),  city(u"TooFarNorth"_s, u"90.5"_s, u"2"_s, 5),
        city(u"TooFarWest"_s, u"10"_s, u"-180.01"_s, 5), city(u"NotFinite"_s, u"nan"_s, u"2"_s, 5),
        city(u"Infinite"_s, u"10"_s, u"inf"_s, 5),       city(QVariant(), u"10"_s, u"10"_s, 5),
        city(u"Pole"_s, u"-90"_s, u"180"_s, 0),          u"not a dictionary"_s,
    };
    const FindCoordinatesWrapper::ServiceReply reply =
        FindCoordinatesWrapper::parseServiceReply(replyWith(cities, u"1"_s));
    // The input order was Small, Large, Pole; populations of 2000000, 10 and 0 put Large first,
    // and a population of 0 is no reason to drop a place.
    EXPECT_EQ(names(reply.cities), (QStringList{u"Large"_s, u"Small"_s, u"Pole"_s}));
    EXPECT_TRUE(reply.didFindCountryName);

    // These are markup, no bytes at all, and a binary property-list header with nothing valid
    // behind it. Each must give an empty list and a cleared flag.
    for (const QByteArray &unreadable :
         {QByteArray("<html>Error</html>"), QByteArray(), QByteArray("bplist00xx")}) {
        const FindCoordinatesWrapper::ServiceReply bad =
            FindCoordinatesWrapper::parseServiceReply(unreadable);
        EXPECT_TRUE(bad.cities.isEmpty());
        EXPECT_FALSE(bad.didFindCountryName);
    }
    // The two keys are read independently: without a cities list the flag still counts.
    const FindCoordinatesWrapper::ServiceReply noCities = FindCoordinatesWrapper::parseServiceReply(
        PropertyList::toData(QVariantMap{{u"didfoundcountryname"_s, 1}}));
    EXPECT_TRUE(noCities.cities.isEmpty());
    EXPECT_TRUE(noCities.didFindCountryName);
}

TEST_F(FindCoordinatesWrapperTest, StrictDegreesAcceptOnlyFiniteNumbersWithinTheLimit)
{
    // A single comma may stand for the decimal point, but "1,234.5" has both and is refused rather
    // than guessed at. With a limit of 90, "90" passes and "90.0001" does not, while "1e400" is
    // beyond the range of a double.
    const struct {
        QVariant value;
        std::optional<double> degrees;
    } cases[] = {
        {u"51,5"_s, 51.5},
        {u" -0.25 "_s, -0.25},
        {u"90"_s, 90.0},
        {u"90.0001"_s, std::nullopt},
        {u"1,234.5"_s, std::nullopt},
        {u"48° 51'"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"1e400"_s, std::nullopt},
        {45, 45.0},
        {-12.5, -12.5},
        {QVariant(), std::nullopt},
        {std::nan(""), std::nullopt},
        {QVariantList{1}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(FindCoordinatesWrapper::strictDegrees(c.value, 90), c.degrees);
    }
}

TEST_F(FindCoordinatesWrapperTest, TheDocumentsOwnEventComesFirstThenTheServiceByPopulation)
{
    // Without a country, two of these events qualify, yet the document contributes one place: the
    // first one, at 55.1. Added to the service's two cities that makes the three expected below.
    event(u"Rønne"_s, u"Denmark"_s, 55.1, 14.7);
    event(u"Rønne"_s, u"Danmark"_s, 10, 10);
    event(u"Rønne"_s, u"Denmark"_s);       // no coordinate
    event(u"rønne"_s, u"Denmark"_s, 1, 1); // another spelling: not the same place
    m_reply = replyWith(
        {city(u"Rønne small"_s, u"55"_s, u"14"_s, 100), city(u"Rønne big"_s, u"55.1"_s, u"14.7"_s, 14000)},
        0);

    FindCoordinatesWrapper finder(&context());
    RecordingDelegate::Report report = lookUp(finder, u" Rønne "_s, QString(), 0);
    ASSERT_EQ(report.places.size(), 3);
    EXPECT_EQ(names(report.places), (QStringList{u"Rønne"_s, u"Rønne big"_s, u"Rønne small"_s}));
    const QVariantMap local = report.places.front();
    EXPECT_TRUE(local.value(u"isFromLocalDatabase"_s).toBool());
    EXPECT_FALSE(report.places[1].contains(u"isFromLocalDatabase"_s));
    // The document's candidate carries its latitude as text, so it is converted back before being
    // compared with a tolerance.
    EXPECT_NEAR(Coordinate::floatValueForCoordinateString(local.value(u"latitude"_s).toString()), 55.1, 1e-4);
    EXPECT_EQ(report.place, u"Rønne"_s);
    EXPECT_TRUE(report.country.isNull());
    // The flag comes from the service's reply, 0 here, and not from whether any place was found.
    EXPECT_FALSE(report.didMatch);

    // Naming the country now selects the second event, at 10 degrees, although the first still
    // matches by place.
    report = lookUp(finder, u"Rønne"_s, u"Danmark"_s, 0);
    ASSERT_FALSE(report.places.isEmpty());
    EXPECT_EQ(report.places.front().value(u"country"_s).toString(), u"Danmark"_s);
    EXPECT_NEAR(report.places.front().value(u"latitude"_s).toString().toDouble(), 10, 1e-4);
}

TEST_F(FindCoordinatesWrapperTest, SearchModesDecideWhoIsAsked)
{
    event(u"Ystad"_s, QString(), 55.4, 13.8);
    m_reply = replyWith({city(u"Web"_s, u"1"_s, u"1"_s, 1)});
    // Mode 0 asks document and service; mode 1 turns to the service only when the document has
    // nothing, as Ystad and Nowhere show; mode 2 asks the service alone and mode 3 the document
    // alone. For Ystad, the unlisted value 7 ends like mode 3. An empty place sends no request,
    // but lookUp() still insists on a report.
    const struct {
        const char *place;
        int mode;
        QStringList names;
        int requests;
    } cases[] = {
        {"Ystad", 0, {u"Ystad"_s, u"Web"_s}, 1},
        {"Ystad", 1, {u"Ystad"_s}, 0},
        {"Nowhere", 1, {u"Web"_s}, 1},
        {"Ystad", 2, {u"Web"_s}, 1},
        {"Ystad", 3, {u"Ystad"_s}, 0},
        {"Ystad", 7, {u"Ystad"_s}, 0},
        {"   ", 0, {u"Web"_s}, 1}, // only blanks: the service is asked for the empty place
        {"", 0, {}, 0},
    };
    FindCoordinatesWrapper finder(&context());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.place) + " mode " + std::to_string(c.mode));
        m_server.clearRequests();
        const RecordingDelegate::Report report =
            lookUp(finder, QString::fromUtf8(c.place), QString(), c.mode);
        EXPECT_EQ(names(report.places), c.names);
        EXPECT_EQ(m_server.requests().size(), c.requests);
    }
    EXPECT_TRUE(lookUp(finder, QString(), QString(), 0).place.isNull());
}

TEST_F(FindCoordinatesWrapperTest, AFailedRequestReportsWhatTheDocumentGaveAndNoAddressAsksNobody)
{
    event(u"Lund"_s, QString(), 55.7, 13.2);
    m_reply = replyWith({city(u"Web"_s, u"1"_s, u"1"_s, 1)}, 1);
    FindCoordinatesWrapper finder(&context());
    // Mode 2 skips the document and takes the reply's flag of 1, which sets up the state that the
    // failing lookup below is expected to report.
    EXPECT_TRUE(lookUp(finder, u"Lund"_s, u"Sweden"_s, 2).didMatch);

    // A server that is gone: the connection is refused.
    quint16 closedPort = 0;
    {
        // The inner scope destroys this server right after its port is read, which leaves a port
        // number with no listener behind it.
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, u"http://127.0.0.1:%1"_s.arg(closedPort));
    const RecordingDelegate::Report failed = lookUp(finder, u"Lund"_s, QString(), 0);
    EXPECT_EQ(names(failed.places), QStringList{u"Lund"_s});
    EXPECT_TRUE(failed.didMatch) << "a failure reports the flag of the last reply";
    // Mode 3 sends no request, so no new reply can set the flag; false here means that the failed
    // lookup reset it after reporting.
    EXPECT_FALSE(lookUp(finder, u"Lund"_s, QString(), 3).didMatch) << "and clears it afterwards";

    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, u""_s);
    // The first lookup of this test did reach m_server, so its record is cleared before checking
    // that no further request arrives.
    m_server.clearRequests();
    EXPECT_EQ(names(lookUp(finder, u"Lund"_s, QString(), 0).places), QStringList{u"Lund"_s});
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(FindCoordinatesWrapperTest, AnErrorPageIsAnUnreadableReply)
{
    m_server.setHandler([](const Request &) { return Response{500, {}, "<html>Internal error</html>"}; });
    FindCoordinatesWrapper finder(&context());
    // No event exists for Lund here, so the list is empty. The report itself must still arrive, or
    // the caller would wait forever.
    const RecordingDelegate::Report report = lookUp(finder, u"Lund"_s, u"Sweden"_s, 0);
    EXPECT_TRUE(report.places.isEmpty());
    EXPECT_FALSE(report.didMatch);
}

TEST_F(FindCoordinatesWrapperTest, OnlyASuccessfulReplyOfABoundedSizeAnswers)
{
    // The same readable list is used throughout, so only the status or the size can explain a
    // refusal; the last lookup, with status 200, confirms that the list itself is acceptable.
    const QByteArray places = replyWith({city(u"Lund"_s, u"55.7"_s, u"13.2"_s, 90000)}, 1);
    // The same list with a key of its own padding it far beyond any real reply.
    const QByteArray oversized = PropertyList::toData(
        QVariantMap{{u"cities"_s, QVariantList{city(u"Lund"_s, u"55.7"_s, u"13.2"_s, 90000)}},
                    {u"didfoundcountryname"_s, 1},
                    {u"padding"_s, QString(3 << 20, u'x')}});
    // The oversized body carries 3 << 20, that is 3,145,728, padding characters and has status
    // 200, so it differs from the accepted reply by its bulk alone.
    const struct {
        const char *what;
        int status;
        QByteArray body;
    } rows[] = {
        {"a server error carrying places", 500, places},
        {"a missing page carrying places", 404, places},
        {"an oversized reply", 200, oversized},
    };
    FindCoordinatesWrapper finder(&context());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The handler refers to the loop's row, which works because lookUp() waits for the report
        // before the iteration ends and the next one installs a new handler.
        m_server.setHandler([&row](const Request &) { return Response{row.status, {}, row.body}; });
        const RecordingDelegate::Report report = lookUp(finder, u"Lund"_s, u"Sweden"_s, 0);
        EXPECT_TRUE(report.places.isEmpty()) << names(report.places).join(u',').toStdString();
        EXPECT_FALSE(report.didMatch);
    }
    m_server.setHandler([&places](const Request &) { return Response{200, {}, places}; });
    EXPECT_EQ(names(lookUp(finder, u"Lund"_s, u"Sweden"_s, 0).places), QStringList{u"Lund"_s})
        << "the same list answers";
}

TEST_F(FindCoordinatesWrapperTest, ACancelledLookupReportsNothingAndANewOneStartsAtOnce)
{
    m_reply = replyWith({city(u"Web"_s, u"1"_s, u"1"_s, 1)});
    FindCoordinatesWrapper finder(&context());
    finder.findCoordinatesForPlaceName(u"First"_s, QString(), &m_delegate, 0);
    // The event loop has not run since the call, so the reply cannot have been handled yet and the
    // lookup is certain to be still pending when it is cancelled.
    EXPECT_TRUE(finder.isRequesting());
    finder.cancelFindCoordinates();
    EXPECT_FALSE(finder.isRequesting());
    const RecordingDelegate::Report report = lookUp(finder, u"Second"_s, QString(), 0);
    EXPECT_EQ(report.place, u"Second"_s);
    // Gives a late report from the cancelled lookup a chance to be delivered before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_delegate.reports.size(), 1) << "the cancelled lookup never reports";
    finder.cancelFindCoordinates(); // idle: nothing happens
}

TEST_F(FindCoordinatesWrapperTest, ABestGuessWritesTheFirstCandidateOnlyWhenThereIsOne)
{
    // Big is listed second but has the larger population, 900 against 1, so it becomes the first
    // candidate. Its decimal comma must be read as -33.5.
    m_reply = replyWith({city(u"Small"_s, u"1"_s, u"1"_s, 1), city(u"Big"_s, u"-33,5"_s, u"-70.25"_s, 900)});
    FindCoordinatesWrapper finder(&context());
    PersonEvent *guessed = event(u"Santiago"_s, QString());
    finder.findBestGuessCoordinateForEvent(guessed);
    ASSERT_TRUE(finder.isRequesting());
    // A best guess is written straight to the event and no delegate is passed, so the end of the
    // request is the only thing to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder.isRequesting(); }, 10000));
    auto *coordinate = static_cast<Coordinate *>(guessed->coordinate());
    ASSERT_NE(coordinate, nullptr);
    // The tolerance is one arc second, 1/3600 of a degree, which leaves room for rounding when the
    // coordinate is stored.
    EXPECT_NEAR(coordinate->latitude(), -33.5, 1.0 / 3600);
    EXPECT_NEAR(coordinate->longitude(), -70.25, 1.0 / 3600);

    m_reply = replyWith({city(u"Broken"_s, u"x"_s, u"1"_s, 1)});
    PersonEvent *untouched = event(u"Atlantis"_s, QString());
    finder.findBestGuessCoordinateForEvent(untouched);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder.isRequesting(); }, 10000));
    EXPECT_EQ(untouched->coordinate(), nullptr) << "nothing readable: no coordinate, certainly not 0, 0";

    // Starting from 7 makes an unwanted write visible: with no places the function returns false
    // and longitude must keep its value.
    double longitude = 7;
    double latitude = 7;
    EXPECT_FALSE(FindCoordinatesWrapper::bestGuessCoordinateForPlaces({}, &longitude, &latitude));
    EXPECT_EQ(longitude, 7);
}

} // namespace

namespace {

// Starts the next lookup from inside the report of the one before, as the missing-coordinates
// sheet does.
class ChainingDelegate final : public QObject, public CoordinatesFinderDelegate {
    Q_OBJECT
public:
    // The finder is held by reference and must outlive this delegate's lookups; the places are
    // taken over and used up from the front.
    ChainingDelegate(FindCoordinatesWrapper &finder, QStringList places)
        : m_finder(finder), m_places(std::move(places))
    {
    }
    // The place is removed before the lookup begins, so m_places holds only those not yet started.
    // The list must not be empty, which foundCoordinates() checks before calling this again.
    void start() { m_finder.findCoordinatesForPlaceName(m_places.takeFirst(), QString(), this, 0); }
    void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName, const QString &,
                          bool) override
    {
        // Recorded before the next lookup starts, which keeps the entries in order. An entry joins
        // place and number of results, such as "Lund:1".
        reported.append(placeName + u':' + QString::number(places.size()));
        if (m_places.isEmpty())
            Q_EMIT done();
        else
            start();
    }
    QStringList reported;

Q_SIGNALS:
    void done();

private:
    FindCoordinatesWrapper &m_finder;
    QStringList m_places;
};

} // namespace

TEST_F(FindCoordinatesWrapperTest, TheNextLookupMayStartFromInsideTheReport)
{
    m_reply = replyWith({city(u"Web"_s, u"1"_s, u"1"_s, 1)});
    FindCoordinatesWrapper finder(&context());
    ChainingDelegate chain(finder, {u"Lund"_s, u"Malmö"_s, u"Ystad"_s});
    // The spy is attached before the chain starts so that the final signal cannot be missed.
    QSignalSpy done(&chain, &ChainingDelegate::done);
    chain.start();
    ASSERT_TRUE(done.wait(10000));
    // Each report names its own place; none was cleared by the teardown of the one before.
    EXPECT_EQ(chain.reported, (QStringList{u"Lund:1"_s, u"Malmö:1"_s, u"Ystad:1"_s}));
    EXPECT_EQ(m_server.requests().size(), 3);
    // By now the last callback has returned, so the finder has finished its own clean-up and must
    // be idle.
    EXPECT_FALSE(finder.isRequesting());
}

#include "FindCoordinatesWrapperTest.moc"
