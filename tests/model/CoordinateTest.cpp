// Coordinates of event places: splitting decimal degrees into degree, minute and second texts and
// joining them back, readable texts, the coordinate text reader, the two value transformers and
// showing a position through the desktop's handler.

#include "ModelFixture.h"

#include "model/Coordinate.h"
#include "model/CoordinateLatitudeValueTransformer.h"
#include "model/CoordinateLongitudeValueTransformer.h"
#include "model/ModelValueTransformers.h"
#include "platform/foundation/LocalizedString.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks how a decimal position becomes stored degree, minute and second texts plus a sign flag,
// and how those parts become a number or a readable text again. The same cut-off to whole seconds
// runs through the stored values, the readable texts and the position sent to a map. Table-driven
// cases cover the limits, and a full sweep covers the whole seconds. The last fixture swaps the
// URL opener for a recorder, so the tests must run the event loop before they look at what was
// opened.
class CoordinateTest : public ModelFixture {
protected:
    // Inserts a Coordinate with nothing set. A failed insert or cast is recorded and returned as
    // null, so callers assert before they use the pointer.
    Coordinate *newCoordinate()
    {
        auto *coordinate = dynamic_cast<Coordinate *>(insert(QStringLiteral("Coordinate")));
        EXPECT_NE(coordinate, nullptr);
        return coordinate;
    }
};

// One value with the texts it must split into. A part that is 0 is stored as an empty text, and
// the sign stands apart because the texts cannot carry it: -0.1278 has no degree text at all.
struct SplitCase {
    const char *name;
    double value;
    const char *degrees;
    const char *minutes;
    const char *seconds;
    bool negative;
};

// Combines the document fixture with a SplitCase parameter, so each case runs as a separate test
// on a new fixture.
class CoordinateSplitTest : public CoordinateTest, public testing::WithParamInterface<SplitCase> {};

// What the stored texts read back as: whole degrees, minutes and seconds, signed.
double joined(const SplitCase &c)
{
    // toInt() reads an empty text as 0. For LondonWest this gives 0 + 7/60 + 40/3600 = 0.127778,
    // and the flag makes it -0.127778.
    const double value = QString::fromLatin1(c.degrees).toInt() +
                         QString::fromLatin1(c.minutes).toInt() / 60.0 +
                         QString::fromLatin1(c.seconds).toInt() / 3600.0;
    return c.negative ? -value : value;
}

TEST_P(CoordinateSplitTest, LatitudeAndLongitudeStoreTextsAndReadBack)
{
    const SplitCase &c = GetParam();
    // The static splitters are checked first, without an object, so a wrong split can be told from
    // a wrong store.
    EXPECT_EQ(Coordinate::degreesFromFloat(c.value), QString::fromLatin1(c.degrees));
    EXPECT_EQ(Coordinate::minutesFromFloat(c.value), QString::fromLatin1(c.minutes));
    EXPECT_EQ(Coordinate::secondsFromFloat(c.value), QString::fromLatin1(c.seconds));
    EXPECT_EQ(Coordinate::negativeFromFloat(c.value), c.negative);

    Coordinate *coordinate = newCoordinate();
    ASSERT_NE(coordinate, nullptr);
    ASSERT_TRUE(coordinate->setLongitude(c.value).ok());
    EXPECT_EQ(coordinate->longitudeDegrees(), QString::fromLatin1(c.degrees));
    EXPECT_EQ(coordinate->longitudeMinutes(), QString::fromLatin1(c.minutes));
    EXPECT_EQ(coordinate->longitudeSeconds(), QString::fromLatin1(c.seconds));
    EXPECT_EQ(coordinate->longitudeIsWest(), c.negative);
    // The expected number is built from the texts and not from c.value, because the fraction of a
    // second is lost in storing.
    EXPECT_DOUBLE_EQ(coordinate->longitude(), joined(c));
    // Seconds are cut off: what reads back is never further from 0 than the value, and within 1".
    EXPECT_LE(std::fabs(coordinate->longitude()), std::fabs(c.value) + 1e-9);
    // Paris, for example, reads back as 48.856389 instead of 48.8566. The difference of about
    // 0.00021 is below one second, which is about 0.00028 degrees.
    EXPECT_LT(std::fabs(c.value - coordinate->longitude()), 1.0 / 3600.0);

    // Values such as 180 are longitudes only; setLatitude would refuse them, so the latitude half
    // is skipped.
    if (std::fabs(c.value) <= 90.0) {
        ASSERT_TRUE(coordinate->setLatitude(c.value).ok());
        EXPECT_EQ(coordinate->latitudeDegrees(), QString::fromLatin1(c.degrees));
        EXPECT_EQ(coordinate->latitudeMinutes(), QString::fromLatin1(c.minutes));
        EXPECT_EQ(coordinate->latitudeSeconds(), QString::fromLatin1(c.seconds));
        EXPECT_EQ(coordinate->latitudeIsSouth(), c.negative);
        EXPECT_DOUBLE_EQ(coordinate->latitude(), joined(c));
        // Reading through the key must give the same computed number as the accessor.
        EXPECT_DOUBLE_EQ(coordinate->valueForKey(QStringLiteral("latitude")).toDouble(), joined(c));
    }
    // Setting the longitude left the latitude alone and vice versa.
    EXPECT_DOUBLE_EQ(coordinate->longitude(), joined(c));
}

// The value 10.99999999 shows the cut-off: its fraction gives 59.9999994 minutes, and the rest of
// that gives 59.999964 seconds, so 59 and 59 are stored. TinyNorth is only 0.36 seconds and leaves
// every text empty. The lambda names each test after its case, so those names must be unique and
// contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateSplitTest,
    testing::Values(
        SplitCase{"Paris", 48.8566, "48", "51", "23", false},
        SplitCase{"LondonWest", -0.1278, "", "7", "40", true},
        SplitCase{"HalfDegreeExact", 51.5, "51", "30", "", false},
        // Within a hair of the next degree: cut off, never "60" minutes.
        SplitCase{"AlmostElevenDegrees", 10.99999999, "10", "59", "59", false},
        // 33°52'3" is just below 0.8675 in double precision; the second is kept.
        SplitCase{"SydneySouth", -33.8675, "33", "52", "3", true},
        // 12°34'59.9999" stays at 34 minutes and 59 seconds: nothing is rounded up.
        SplitCase{"AlmostNextMinute", 12.0 + 34.0 / 60.0 + 59.9999 / 3600.0, "12", "34", "59", false},
        SplitCase{"AlmostNextDegree", 1.0 + 59.0 / 60.0 + 59.9999 / 3600.0, "1", "59", "59", false},
        SplitCase{"Zero", 0.0, "", "", "", false}, SplitCase{"TinyNorth", 0.0001, "", "", "", false},
        SplitCase{"NorthPole", 90.0, "90", "", "", false}, SplitCase{"SouthPole", -90.0, "90", "", "", true},
        SplitCase{"DateLineEast", 180.0, "180", "", "", false},
        SplitCase{"DateLineWest", -180.0, "180", "", "", true},
        SplitCase{"OneSecondWest", -1.0 / 3600.0 - 1e-9, "", "", "1", true}),
    [](const testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

// Every whole position of a quadrant, written as degrees, minutes and seconds, read as decimal
// degrees and written back, keeps its texts.
TEST(CoordinateArc, DegreesMinutesSecondsSurviveTheDecimalRoundTrip)
{
    // Failures are counted and reported once at the end, since the loops visit 181 * 60 * 60 =
    // 651600 positions and one message for each would bury the result.
    int changed = 0;
    QString firstChange;
    for (int d = 0; d <= 180; ++d) {
        for (int m = 0; m < 60; ++m) {
            for (int s = 0; s < 60; ++s) {
                // The sum is rarely exact in binary and may lie just below the whole second. A
                // plain cut-off would then lose that second, so the splitters have to allow for
                // it. The value is negative, but the texts must come out unsigned.
                const double value = -(d + m / 60.0 + s / 3600.0);
                // Mirrors the storing rule: 0 becomes an empty text, other numbers their plain
                // digits.
                const auto text = [](int n) { return n > 0 ? QString::number(n) : QString(); };
                if (Coordinate::degreesFromFloat(value) == text(d) &&
                    Coordinate::minutesFromFloat(value) == text(m) &&
                    Coordinate::secondsFromFloat(value) == text(s))
                    continue;
                // The increment happens after the comparison, so only the first mismatch is
                // written down while the count goes on.
                if (changed++ == 0)
                    firstChange = QStringLiteral("%1 %2 %3").arg(d).arg(m).arg(s);
            }
        }
    }
    EXPECT_EQ(changed, 0) << "first changed: " << firstChange.toStdString();
}

TEST_F(CoordinateTest, TextsReadOnlyTheirLeadingWholeNumber)
{
    Coordinate *coordinate = newCoordinate();
    ASSERT_NE(coordinate, nullptr);
    // Writes the stored texts directly by key, past setLatitude, because that setter would never
    // produce texts like these.
    ASSERT_TRUE(coordinate->setValueForKey(QStringLiteral("latitudeDegrees"), QStringLiteral("12abc")).ok());
    ASSERT_TRUE(coordinate->setValueForKey(QStringLiteral("latitudeMinutes"), QStringLiteral("7.5")).ok());
    ASSERT_TRUE(coordinate->setValueForKey(QStringLiteral("latitudeSeconds"), QStringLiteral("north")).ok());
    ASSERT_TRUE(coordinate->setValueForKey(QStringLiteral("latitudeIsSouth"), true).ok());
    // "12abc" counts as 12, "7.5" as 7 and "north" as 0, and the flag turns the sum negative: -(12
    // + 7/60), about -12.1167.
    EXPECT_DOUBLE_EQ(coordinate->latitude(), -(12.0 + 7.0 / 60.0));
    // Nothing stored reads as 0.
    EXPECT_DOUBLE_EQ(coordinate->longitude(), 0.0);
}

TEST_F(CoordinateTest, RefusesValuesOffTheEarthAndChangesNothing)
{
    Coordinate *coordinate = newCoordinate();
    ASSERT_NE(coordinate, nullptr);
    ASSERT_TRUE(coordinate->setLatitude(48.8566).ok());
    ASSERT_TRUE(coordinate->setLongitude(-0.1278).ok());
    // NaN compares false with every number, so a check that only asks whether a value is too large
    // or too small would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The poles themselves are accepted in the split cases, so 90.0001 tests a limit that includes
    // 90.
    for (double bad : {90.0001, -91.0, nan, infinity, -infinity}) {
        const Result<void> refused = coordinate->setLatitude(bad);
        EXPECT_FALSE(refused.ok()) << bad;
        // The message must name the coordinate that was refused, so a caller can tell which of the
        // two was wrong.
        EXPECT_TRUE(refused.error().contains(QStringLiteral("latitude"))) << refused.error().toStdString();
    }
    for (double bad : {180.0001, -200.0, nan, infinity})
        EXPECT_FALSE(coordinate->setLongitude(bad).ok()) << bad;
    // All parts must still be those of the last accepted call; a setter that wrote before checking
    // would fail here.
    EXPECT_EQ(coordinate->latitudeDegrees(), QStringLiteral("48"));
    EXPECT_EQ(coordinate->latitudeMinutes(), QStringLiteral("51"));
    EXPECT_EQ(coordinate->latitudeSeconds(), QStringLiteral("23"));
    EXPECT_FALSE(coordinate->latitudeIsSouth());
    EXPECT_EQ(coordinate->longitudeSeconds(), QStringLiteral("40"));
    EXPECT_TRUE(coordinate->longitudeIsWest());

    ASSERT_TRUE(context().deleteObject(coordinate).ok());
    // 1.0 is a valid latitude, so this refusal can only come from the coordinate having been
    // deleted.
    EXPECT_FALSE(coordinate->setLatitude(1.0).ok());
}

TEST_F(CoordinateTest, BelongsToItsEventThroughObject)
{
    ManagedObject *event = insert(QStringLiteral("PersonEvent"));
    Coordinate *coordinate = newCoordinate();
    ASSERT_NE(event, nullptr);
    ASSERT_NE(coordinate, nullptr);
    // QVariant::fromValue records the static type of its argument. The cast makes it a
    // ManagedObject pointer, where a Coordinate pointer would be stored as a different type.
    const Result<void> set = event->setValueForKey(
        QStringLiteral("coordinate"), QVariant::fromValue(static_cast<ManagedObject *>(coordinate)));
    ASSERT_TRUE(set.ok()) << set.error().toStdString();
    // Only the event's side was set; the coordinate finds its event through the inverse relation.
    EXPECT_EQ(coordinate->object(), event);
}

TEST_F(CoordinateTest, EqualOnlyWithinAStrictTolerance)
{
    Coordinate *paris = newCoordinate();
    Coordinate *nearParis = newCoordinate();
    Coordinate *sameLatitude = newCoordinate();
    ASSERT_TRUE(paris && nearParis && sameLatitude);
    ASSERT_TRUE(paris->setLatitude(48.8566).ok());
    ASSERT_TRUE(paris->setLongitude(2.3522).ok());
    ASSERT_TRUE(nearParis->setLatitude(48.86).ok());
    ASSERT_TRUE(nearParis->setLongitude(2.35).ok());
    ASSERT_TRUE(sameLatitude->setLatitude(48.8566).ok());
    ASSERT_TRUE(sameLatitude->setLongitude(3.3522).ok());

    EXPECT_TRUE(paris->equalToCoordinate(*paris, 0.0001f));
    // Even identical positions are unequal at tolerance 0, since a difference of 0 is not less
    // than 0.
    EXPECT_FALSE(paris->equalToCoordinate(*paris, 0.0f));
    // The two stored positions differ by more than 0.003 degrees in latitude and about 0.0019 in
    // longitude: inside 0.02, outside 0.001.
    EXPECT_TRUE(paris->equalToCoordinate(*nearParis, 0.02f));
    EXPECT_TRUE(nearParis->equalToCoordinate(*paris, 0.02f));
    EXPECT_FALSE(paris->equalToCoordinate(*nearParis, 0.001f));
    // The longitudes alone differ by a degree.
    EXPECT_FALSE(paris->equalToCoordinate(*sameLatitude, 0.5f));
    // Swapping the two sides flips the sign of the difference, so this fails if the comparison
    // forgets to take the absolute value.
    EXPECT_FALSE(sameLatitude->equalToCoordinate(*paris, 0.5f));
    EXPECT_TRUE(paris->equalToCoordinate(*sameLatitude, 1.5f));
}

TEST(CoordinateText, ReadableTextsNameTheHemisphere)
{
    // Exactly 0 counts as no position and gives no text, negative zero included, and so does NaN.
    EXPECT_EQ(Coordinate::userReadableLatitude(0.0f), std::nullopt);
    EXPECT_EQ(Coordinate::userReadableLongitude(-0.0f), std::nullopt);
    EXPECT_EQ(Coordinate::userReadableLatitude(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    // Not exactly 0, so a text is given although each part is 0. Readable texts write these zeros
    // out, where the stored texts would be empty.
    EXPECT_EQ(Coordinate::userReadableLatitude(0.0001f), QStringLiteral("0\u00B0 0' 0\" N"));
    EXPECT_EQ(Coordinate::userReadableLatitude(48.8566f), QStringLiteral("48\u00B0 51' 23\" N"));
    // The float argument of -33.8675 lies just above it, so here the third second survives.
    EXPECT_EQ(Coordinate::userReadableLatitude(-33.8675f), QStringLiteral("33\u00B0 52' 3\" S"));
    // The hemisphere letter replaces the minus sign. 0.1278 degrees are 7.668 minutes, and the
    // remaining 0.668 minutes are 40.08 seconds, cut to 40.
    EXPECT_EQ(Coordinate::userReadableLongitude(-0.1278f), QStringLiteral("0\u00B0 7' 40\" W"));
    EXPECT_EQ(Coordinate::userReadableLongitude(180.0f), QStringLiteral("180\u00B0 0' 0\" E"));
}

// An input text and the number its leading part must be read as.
struct TextCase {
    const char *text;
    double value;
};

TEST(CoordinateText, ReadsTheLeadingDecimalNumberWithCommaOrPoint)
{
    // Reading stops at the first character that does not fit: "1,2,3" ends at the second comma,
    // and "1e" falls back to 1 because no exponent digits follow. A sign must touch its number, so
    // "- 5" gives 0. "1e999" is too large for a double and also gives 0, not infinity.
    const TextCase cases[] = {
        {"48.8566", 48.8566}, {" 12,5abc", 12.5}, {"-7.25", -7.25}, {"+3", 3.0},
        {".5", 0.5},          {"5.", 5.0},        {"1e2", 100.0},   {"2.5E-1x", 0.25},
        {"1e", 1.0},          {"1e+", 1.0},       {"1,2,3", 1.2},   {"12\u00B030'", 12.0},
        {"abc", 0.0},         {"", 0.0},          {"N 12", 0.0},    {"- 5", 0.0},
        {".", 0.0},           {"-", 0.0},         {"1e999", 0.0},   {"inf", 0.0},
    };
    // The texts are narrow literals, one of them with a degree sign, so they are decoded as UTF-8.
    for (const TextCase &c : cases)
        EXPECT_DOUBLE_EQ(Coordinate::floatValueForCoordinateString(QString::fromUtf8(c.text)), c.value)
            << c.text;
}

// Registers before each lookup, so a test does not depend on another having run first. One test
// calls this twice, so registering again must do no harm.
ValueTransformer *transformerNamed(const char *name)
{
    registerModelValueTransformers();
    return ValueTransformer::valueTransformerForName(QString::fromLatin1(name));
}

TEST(CoordinateValueTransformers, AreRegisteredOneWayAndAnswerReadableTexts)
{
    ValueTransformer *latitude = transformerNamed("CoordinateLatitudeValueTransformer");
    ValueTransformer *longitude = transformerNamed("CoordinateLongitudeValueTransformer");
    // The cast covers two faults at once: a name that was not registered and a name registered for
    // the wrong class.
    ASSERT_NE(dynamic_cast<CoordinateLatitudeValueTransformer *>(latitude), nullptr);
    ASSERT_NE(dynamic_cast<CoordinateLongitudeValueTransformer *>(longitude), nullptr);
    EXPECT_FALSE(latitude->allowsReverseTransformation());
    EXPECT_FALSE(longitude->allowsReverseTransformation());
    EXPECT_EQ(CoordinateLatitudeValueTransformer::transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_EQ(CoordinateLongitudeValueTransformer::transformedValueClass(), QMetaType::fromType<QString>());

    // A decimal comma is accepted here just as in the text reader, and the same input differs only
    // in the hemisphere letter between the two transformers.
    EXPECT_EQ(latitude->transformedValue(QStringLiteral("48,8566")).toString(),
              QStringLiteral("48\u00B0 51' 23\" N"));
    EXPECT_EQ(longitude->transformedValue(QStringLiteral("48,8566")).toString(),
              QStringLiteral("48\u00B0 51' 23\" E"));
    EXPECT_EQ(latitude->transformedValue(QStringLiteral("-33.8675")).toString(),
              QStringLiteral("33\u00B0 52' 3\" S"));
    EXPECT_EQ(longitude->transformedValue(QStringLiteral("-0.1278 deg")).toString(),
              QStringLiteral("0\u00B0 7' 40\" W"));
    // A number works as input too, not only a text.
    EXPECT_EQ(latitude->transformedValue(51.5).toString(), QStringLiteral("51\u00B0 30' 0\" N"));
    // nil and texts that read as 0 give nil.
    for (const QVariant &nothing : {QVariant(), QVariant(QStringLiteral("abc")),
                                    QVariant(QStringLiteral("0,0")), QVariant(QString()), QVariant(0)}) {
        // No result is an invalid QVariant, which a view can tell from an empty text.
        EXPECT_FALSE(latitude->transformedValue(nothing).isValid()) << nothing.toString().toStdString();
        EXPECT_FALSE(longitude->transformedValue(nothing).isValid()) << nothing.toString().toStdString();
    }
}

// Records the URLs instead of opening them; refuses those whose scheme is in `refused`.
class CoordinateShowTest : public CoordinateTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the document exists for as long
        // as the recorder is installed.
        CoordinateTest::SetUp();
        // The opener is shared by all coordinates, and setUrlOpener returns the one it replaces,
        // which is kept for TearDown.
        m_previous = Coordinate::setUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
            // The answer stands for whether the desktop took the URL; false sends the code under
            // test on to its next choice. Refused URLs are recorded as well.
            return !m_refused.contains(url.scheme());
        });
    }
    void TearDown() override
    {
        // The recorder refers to this fixture, so the previous opener must be back in place before
        // the fixture is destroyed.
        Coordinate::setUrlOpener(m_previous);
        CoordinateTest::TearDown();
    }

    // Latitude 48.8566 with longitude -0.1278, so the URLs checked below contain a positive and a
    // negative number.
    Coordinate *paris()
    {
        Coordinate *coordinate = newCoordinate();
        EXPECT_TRUE(coordinate && coordinate->setLatitude(48.8566).ok() &&
                    coordinate->setLongitude(-0.1278).ok());
        return coordinate;
    }

    QList<QUrl> m_opened;
    QStringList m_refused;
    int m_errors = 0;
    QString m_message;
    QString m_informative;
    // Stands in for the alert: counts the calls and keeps the last two texts. It refers to the
    // fixture and must not be called after the test ends.
    Coordinate::ErrorPresenter presenter()
    {
        return [this](const QString &message, const QString &informative) {
            ++m_errors;
            m_message = message;
            m_informative = informative;
        };
    }

private:
    Coordinate::UrlOpener m_previous;
};

TEST_F(CoordinateShowTest, OpensAGeoUriOnALaterTurnWithoutWaiting)
{
    Coordinate *coordinate = paris();
    ASSERT_NE(coordinate, nullptr);
    coordinate->showInGoogleEarthWithWindowForErrorMessage(presenter());
    // Nothing is opened while the caller still runs.
    EXPECT_TRUE(m_opened.isEmpty());
    // The coordinate may go before the event loop gets to it.
    ASSERT_TRUE(context().deleteObject(coordinate).ok());
    // Runs the queued work. It must already hold its own copy of the position, because the
    // coordinate has been deleted by now.
    QCoreApplication::processEvents();

    ASSERT_EQ(m_opened.size(), 1);
    // The URI carries the stored position with six decimals: 48 + 51/60 + 23/3600 = 48.856389, not
    // the 48.8566 that was set.
    EXPECT_EQ(m_opened[0].toString(), QStringLiteral("geo:48.856389,-0.127778"));
    EXPECT_EQ(m_errors, 0);
}

TEST_F(CoordinateShowTest, FallsBackToAMapPageThenToTheAlert)
{
    // Refusing only geo leaves the web page as the next choice, and that one is accepted.
    m_refused = {QStringLiteral("geo")};
    paris()->showInGoogleEarthWithWindowForErrorMessage(presenter());
    QCoreApplication::processEvents();
    // Both attempts are recorded in order, so index 1 is the page tried after the refused geo URI.
    ASSERT_EQ(m_opened.size(), 2);
    const QUrl page = m_opened[1];
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    // Reads the position by parameter name, so the test does not depend on the host or on the rest
    // of the query.
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("mlat")), QStringLiteral("48.856389"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("mlon")), QStringLiteral("-0.127778"));
    EXPECT_EQ(m_errors, 0);

    // Cleared so that the second round counts only its own URLs. The refused geo scheme stays in
    // force and https joins it.
    m_opened.clear();
    m_refused.append(QStringLiteral("https"));
    paris()->showInGoogleEarthWithWindowForErrorMessage(presenter());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_opened.size(), 2);
    // The alert comes once, after both URLs have been refused, and not once for each refusal.
    EXPECT_EQ(m_errors, 1);
    EXPECT_EQ(m_message, localizedString(QStringLiteral("_Coordinate_NoGoogleEarthFoundMessage")));
    EXPECT_EQ(m_informative, localizedString(QStringLiteral("_Coordinate_NoGoogleEarthFoundInformative")));
}

} // namespace
