// The globe's arithmetic without a display: scene points and facing, the melting map and its
// tiles, lines and pins, the sheet's place, the pin grid, the place request and its reply.

#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/MapChartPictures.h"
#include "gl/globe/MapChartPinGrid.h"
#include "gl/globe/MapChartPlacesRequest.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>

using namespace MapChartGeometry;
using namespace Qt::StringLiterals;

namespace {

// A place comes to the front at the rotations 180 + latitude and 270 + longitude. Its antipode is
// then on the far side, at whatever distance the camera stands.
TEST(GlobeGeometry, APlaceTurnedToTheFrontFacesTheCameraAndItsAntipodeDoesNot)
{
    struct Case {
        float latitude, longitude, zoom;
    };
    // From the far distance of 6 to 1.03, just above the surface, with places on both hemispheres.
    const Case cases[] = {
        {0, 0, 4}, {53.55f, 9.99f, 1.5f}, {-33.9f, 151.2f, 2}, {40.7f, -74.0f, 1.03f}, {-80, -170, 6}};
    for (const Case &c : cases) {
        const GLEngineVertex p = scenePoint(c.longitude, c.latitude, c.zoom);
        EXPECT_TRUE(facesCamera(p, 180 + c.latitude, 270 + c.longitude, c.zoom))
            << c.latitude << " " << c.longitude;
        const GLEngineVertex antipode = scenePoint(c.longitude + 180, -c.latitude, c.zoom);
        EXPECT_FALSE(facesCamera(antipode, 180 + c.latitude, 270 + c.longitude, c.zoom));
    }
    // The camera's place in the scene agrees with the facing test.
    for (const Case &c : cases) {
        // Turned 7 and 20 degrees off the place, so the two calculations are compared away from
        // the centred view as well.
        const GLEngineVertex eye = cameraPosition(180 + c.latitude + 7, 270 + c.longitude - 20, c.zoom);
        EXPECT_NEAR(std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), c.zoom, 1e-4);
        for (float lon = -180; lon < 180; lon += 30)
            for (float lat = -80; lat <= 80; lat += 20) {
                const GLEngineVertex p = scenePoint(lon, lat, c.zoom);
                // A point p is seen when the eye lies beyond the plane that touches the globe at
                // p, that is when p · eye > p · p. On a unit globe with the eye at distance 2 this
                // means cos > 1/2, or less than 60 degrees from the point below the camera.
                const bool seen = p.x * eye.x + p.y * eye.y + p.z * eye.z > p.x * p.x + p.y * p.y + p.z * p.z;
                EXPECT_EQ(seen, facesCamera(p, 180 + c.latitude + 7, 270 + c.longitude - 20, c.zoom))
                    << lat << " " << lon;
            }
    }
    // Lifted by (d − 1) / 500 above the unit globe: 0.01 at zoom 6.
    const GLEngineVertex p = scenePoint(30, 20, 6);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.01, 1e-5);
    // North is −y, longitude −180 lies on +x.
    EXPECT_NEAR(scenePoint(0, 90, 1).y, -1.0f, 1e-6);
    // At distance 1 the lift is (1 - 1) / 500 = 0, so these are coordinates on the unit globe
    // itself.
    EXPECT_NEAR(scenePoint(-180, 0, 1).x, 1.0f, 1e-6);
}

// The last argument of morphedPoint() goes from 0, the globe, to 1, the flat map. The flat map
// lies in the plane y = -1, which touches the globe at the north pole.
TEST(GlobeGeometry, TheGlobeMeltsIntoTheFlatMapAndEachQuadShowsItsTile)
{
    EXPECT_NEAR(morphedPoint(0, 0, 60, 0).y, -1.0f, 1e-6);
    for (float i : {0.0f, 17.0f, 60.0f})
        for (float j : {0.0f, 11.0f, 30.0f})
            EXPECT_FLOAT_EQ(morphedPoint(i, j, 60, 1).y, -1.0f);
    // Step (0, 0) is the north-west corner. On the globe it sits at the pole (0, -1, 0); halfway
    // to the flat map it has moved by 1 towards -x and 0.5 towards +z, while y is the same at both
    // ends.
    const GLEngineVertex half = morphedPoint(0, 0, 60, 0.5f);
    EXPECT_NEAR(half.x, -1.0f, 1e-6);
    EXPECT_NEAR(half.y, -1.0f, 1e-6);
    EXPECT_NEAR(half.z, 0.5f, 1e-6) << "north towards +z";

    // Sixty steps over 20 tile columns put three quads on each tile side, so a quad spans a third
    // of its tile. Tile rows count from the south: the top row is row 9, and 9 * 20 + 0 = 180.
    // Note that the first index starts at 1 and the second at 0.
    const TileSpan first = tileSpan(1, 0, 60, 20);
    EXPECT_EQ(first.tile, 180) << "band 0 at the north pole takes the picture's top-left tile";
    EXPECT_FLOAT_EQ(first.left, 0.0f);
    EXPECT_FLOAT_EQ(first.top, 0.0f);
    EXPECT_FLOAT_EQ(first.right, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(first.bottom, 1.0f / 3.0f);
    // Quad 60 is the third quad of column 19, hence the left edge at 2/3. Band 29 falls into the
    // southernmost row, row 0, giving tile 0 * 20 + 19.
    const TileSpan last = tileSpan(60, 29, 60, 20);
    EXPECT_EQ(last.tile, 19) << "the bottom-right tile";
    EXPECT_NEAR(last.left, 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(last.bottom, 1.0f, 1e-6);
}

GLEngineVertex minus(GLEngineVertex a, GLEngineVertex b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Whether east, north and the direction to the eye make a right-handed turn: a map read the
// right way round, not its mirror image.
bool readsRightWayRound(GLEngineVertex at, GLEngineVertex east, GLEngineVertex north, GLEngineVertex eye)
{
    const GLEngineVertex e = minus(east, at), n = minus(north, at), v = minus(eye, at);
    // The cross product of east and north points to the side from which the map reads correctly;
    // the sign of its product with v tells whether the eye is on that side. East (1, 0, 0) and
    // north (0, 1, 0) give (0, 0, 1), so an eye at +z sees it right and one at -z sees it
    // mirrored.
    const GLEngineVertex c{e.y * n.z - e.z * n.y, e.z * n.x - e.x * n.z, e.x * n.y - e.y * n.x};
    return c.x * v.x + c.y * v.y + c.z * v.z > 0;
}

TEST(GlobeGeometry, TheFlatMapReadsTheRightWayRoundAsTheGlobeDoes)
{
    // A place in tessellation steps of 60 (i east from −180, j south from +90) on the globe and flat.
    const auto onMap = [](float longitude, float latitude, float s) {
        // A step is 360 / 60 = 6 degrees both ways, and fractions are allowed: longitude 0,
        // latitude 20 is i = 30, j = 11.67.
        return morphedPoint((longitude + 180) / 6, (90 - latitude) / 6, 60, s);
    };
    for (const float tilt : {200.0f, 230.0f, 270.0f}) {
        const GLEngineVertex eye = cameraPosition(tilt, 270, 4);
        // A precondition of the checks below: from the other side of the plane y = -1 the flat map
        // would be seen from behind and read as its mirror image.
        ASSERT_LT(eye.y, -1.0f) << "the camera on the north side of the flat map's plane";
        for (const float lon : {-120.0f, 0.0f, 60.0f}) {
            EXPECT_TRUE(readsRightWayRound(onMap(lon, 20, 1), onMap(lon + 5, 20, 1), onMap(lon, 25, 1), eye))
                << tilt << " " << lon;
        }
        // (Just off the pole, where east has a direction.)
        const float facing = std::min(tilt - 180, 80.0f);
        // The point below the camera: rotation 270 puts longitude 0 in front, and tilts of 200 and
        // 230 face latitudes 20 and 50. A tilt of 270 would be the pole itself and is held at 80,
        // so that north, 5 degrees further, stays short of it.
        const GLEngineVertex front = scenePoint(0, facing, 1);
        EXPECT_TRUE(readsRightWayRound(front, scenePoint(5, facing, 1), scenePoint(0, facing + 5, 1), eye))
            << "the globe itself, " << tilt;
    }
}

TEST(GlobeGeometry, LinesHaveAVertexPerDegreeAndRunFromGreenBlueToOrangeRed)
{
    // The larger of the two differences decides: 2.5 and 30 degrees make 30 steps. Ends less than
    // a degree apart, or equal, still get one step.
    EXPECT_EQ(connectionSteps(10, 0, 12.5f, 30), 30);
    EXPECT_EQ(connectionSteps(10, 10, 10.4f, 10.2f), 1);
    EXPECT_EQ(connectionSteps(5, 5, 5, 5), 1);
    // With the scale's first and last year equal there is no span to divide by, so the line takes
    // the full range from 0 to 1.
    EXPECT_EQ(yearPositions(1900, 1950, 1800, 1800), QPointF(0, 1)) << "one year: the whole scale";
    // Positions on the scale from 1900 to 2000: 50 / 100 and 20 / 100. They keep the order of the
    // arguments, even when the later year comes first.
    const QPointF ends = yearPositions(1950, 1920, 1900, 2000);
    EXPECT_FLOAT_EQ(float(ends.x()), 0.5f);
    EXPECT_FLOAT_EQ(float(ends.y()), 0.2f);
    const GLEngineColor early = connectionColor(0, 1);
    EXPECT_FLOAT_EQ(early.r, 0);
    EXPECT_FLOAT_EQ(early.g, 1);
    EXPECT_FLOAT_EQ(early.b, 0.3f);
    // The colour is multiplied by its alpha: the late end (1, 0.3, 0) at alpha 0.5 becomes (0.5,
    // 0.15, 0).
    const GLEngineColor late = connectionColor(1, 0.5f);
    EXPECT_FLOAT_EQ(late.r, 0.5f);
    EXPECT_FLOAT_EQ(late.g, 0.15f);
    EXPECT_FLOAT_EQ(late.b, 0);
    EXPECT_FLOAT_EQ(late.a, 0.5f);
    EXPECT_NEAR(connectionPulse(0, 0), 0.5f, 1e-6);
    // A sine moved into the range from 0 to 1: it starts in the middle at 0.5 and is at about 0.95
    // here.
    EXPECT_NEAR(connectionPulse(1, 0), 0.5f * std::sin(2.0f) + 0.5f, 1e-5);
}

TEST(GlobeGeometry, AFocusedPinDrawsAsFocusedEvenWhenSelected)
{
    // The first flag is focus and the second selection. Focus is decided first, so a pin with both
    // gets 10 and not the 8 of a selected one.
    EXPECT_EQ(pinPointSize(true, true), 10.0f);
    EXPECT_EQ(pinPointSize(false, true), 8.0f);
    EXPECT_EQ(pinPointSize(false, false), 6.0f);
    const GLEngineColor focused = pinColor(true, true, 0);
    EXPECT_FLOAT_EQ(focused.g, 0.75f);
    EXPECT_FLOAT_EQ(focused.b, 0.5f);
    const GLEngineColor plain = pinColor(false, false, 3);
    EXPECT_FLOAT_EQ(plain.g, 0.2f);
    EXPECT_FLOAT_EQ(plain.b, 0.1f);
}

TEST(GlobeGeometry, TheSheetHangsBelowItsObjectAndStaysInTheView)
{
    const QSizeF view(400, 300);
    // 20 below the point (y from the bottom: 200 is 100 from the top), centred.
    EXPECT_EQ(sheetTopLeft(200, 200, QSizeF(100, 50), view), QPointF(150, 120));
    // Centring would put the left edge at 10 - 50 = -40, so the left margin takes over.
    EXPECT_EQ(sheetTopLeft(10, 200, QSizeF(100, 50), view), QPointF(5, 120)) << "5 from the left";
    // Centred it would start at 345 and end at 445; the right margin moves it to 400 - 100 - 10 =
    // 290.
    EXPECT_EQ(sheetTopLeft(395, 200, QSizeF(100, 50), view), QPointF(290, 120)) << "10 from the right";
    // 20 from the bottom is 280 from the top, and 20 further down is 300, outside the view; the
    // lower margin gives 300 - 50 - 10 = 240.
    EXPECT_EQ(sheetTopLeft(200, 20, QSizeF(100, 50), view), QPointF(150, 240)) << "10 from the bottom";
    // Both side margins cannot be kept with a width of 500, and the right one wins: 400 - 500 - 10
    // = -110.
    EXPECT_EQ(sheetTopLeft(200, 200, QSizeF(500, 50), view), QPointF(-110, 120)) << "wider than the view";
    // The square reaches 5 to each side and is half open: 95 still belongs to it, 105 does not.
    EXPECT_TRUE(inHoverSquare(QPointF(100, 100), 95, 104.9f));
    EXPECT_FALSE(inHoverSquare(QPointF(100, 100), 105, 100));
    EXPECT_FALSE(inHoverSquare(QPointF(100, 100), 100, 94.9f));
}

TEST(GlobeGeometry, EasingNeverPassesItsTarget)
{
    // The share of the remaining way is time times speed, here 0.02 * 10 = 0.2, which leads from
    // 1000 to 800.8.
    EXPECT_FLOAT_EQ(easeTowards(1000, 4, 0.02f, 10), 1000 - 996 * 0.2f);
    // 0.2 * 10 = 2 would go twice the way and overshoot, so the share is held at 1.
    EXPECT_FLOAT_EQ(easeTowards(1000, 4, 0.2f, 10), 4) << "a step past the target stops at it";
    EXPECT_FLOAT_EQ(easeTowards(0, 10, 0.5f, 1), 5);
    float distance = 1000;
    for (int frame = 0; frame < 50; ++frame)
        distance = easeTowards(distance, 4, 0.02f, 10);
    // Each frame leaves 0.8 of the distance: 996 * 0.8^50 is about 0.014.
    EXPECT_LT(std::fabs(distance - 4), 0.1f) << "the globe flies in within a second at 50 frames per second";
}

struct Pin {
    int id;
};

TEST(GlobePinGrid, TheFirstPinInOrderWithinThePrecisionWinsStrictly)
{
    MapChartPinGrid<Pin> grid(1.0f);
    Pin a{1}, b{2}, c{3};
    // The grid hands back the very pointers it was given, so the pins must live as long as it is
    // searched. The last argument is the place in the order that settles which of several matches
    // wins.
    grid.insert(&a, 10.0f, 20.0f, 0);
    grid.insert(&b, 10.6f, 20.6f, 1);
    EXPECT_EQ(grid.find(10.5f, 20.5f), &a) << "both match: the first in order";
    // a is 11 - 10 = 1 away and the comparison is strict; b is 0.4 and 0.6 away and matches.
    EXPECT_EQ(grid.find(11.0f, 20.0f), &b) << "exactly the precision apart does not match a";
    EXPECT_EQ(grid.find(9.0f, 20.0f), nullptr);
    grid.reorder(&a, 10.0f, 20.0f, 5);
    // a now has order 5 and b still 1, so b comes first although both match as before.
    EXPECT_EQ(grid.find(10.5f, 20.5f), &b) << "a moved to the end of the order";
    // Across a cell boundary and around zero.
    grid.insert(&c, -0.01f, -0.01f, 6);
    // c is 0.99 and 0.51 away, within the precision on both axes, although it lies on the other
    // side of zero.
    EXPECT_EQ(grid.find(0.98f, 0.5f), &c);
    EXPECT_EQ(grid.find(-0.99f, -1.0f), &c);
    // A comparison with NaN is false, so no pin can count as near; the search must cope with it
    // and return null.
    EXPECT_EQ(grid.find(std::nanf(""), 0.0f), nullptr);
    // Empties the grid and sets a new precision as well: from here on 0.29 matches and 0.31 does
    // not.
    grid.clear(0.3f);
    EXPECT_EQ(grid.find(10.0f, 20.0f), nullptr);
    grid.insert(&a, 10.0f, 20.0f, 0);
    EXPECT_EQ(grid.find(10.29f, 19.71f), &a);
    EXPECT_EQ(grid.find(10.31f, 20.0f), nullptr);
}

TEST(GlobePlacesRequest, TheBoxAroundTheViewIsWrittenWithCommas)
{
    using namespace MapChartPlacesRequest;
    // The centre is latitude 220 - 180 = 40 and longitude 270 - 270 = 0, and the box reaches 40 *
    // (2 - 1) = 40 degrees each way. The path lists the smallest latitude and longitude, then the
    // largest ones.
    EXPECT_EQ(pathFor(boxFor(220, 270, 2.0f), 30), u"/location/inbounds/0;-40;80;40/30"_s);
    // Semicolons part the four numbers because the comma is the decimal sign.
    EXPECT_EQ(pathFor({2.5f, -6.25f, 22.5f, 13.75f}, 30), u"/location/inbounds/2,5;-6,25;22,5;13,75/30"_s);
    struct Case {
        float rotationY;
        float centre;
    };
    // The centre is the rotation minus 270, brought into the range above -180 and up to 180: 90
    // gives -180, written as 180; 630 gives 360, which is 0; -100 gives -370, which is -10.
    for (const Case c : {Case{90, 180}, Case{630, 0}, Case{-100, -10}, Case{270, 0}, Case{449, 179}}) {
        const Box box = boxFor(180, c.rotationY, 2.0f);
        EXPECT_FLOAT_EQ((box.minLongitude + box.maxLongitude) / 2, c.centre) << c.rotationY;
    }
    const Box closest = boxFor(180, 270, 1.03f);
    EXPECT_NEAR(closest.maxLatitude, 1.2f, 1e-4);
    EXPECT_EQ(pathFor(closest, 5), u"/location/inbounds/-1,199999;-1,199999;1,199999;1,199999/5"_s)
        << "the float's own digits";
    // At distance 4 the reach would be 40 * 3 = 120 degrees but is held at 90: latitude 20 - 90 =
    // -70 and longitude 30 + 90 = 120.
    const Box far = boxFor(200, 300, 4.0f);
    EXPECT_FLOAT_EQ(far.minLatitude, -70);
    EXPECT_FLOAT_EQ(far.maxLongitude, 120);

    EXPECT_EQ(urlFor(u"http://127.0.0.1:8080"_s, boxFor(220, 270, 2), 30).toString(),
              u"http://127.0.0.1:8080/location/inbounds/0;-40;80;40/30"_s);
    // The base address keeps its own path, and its closing slash is not doubled.
    EXPECT_EQ(urlFor(u"https://example.org/api/"_s, boxFor(220, 270, 2), 3).path(),
              u"/api/location/inbounds/0;-40;80;40/3"_s);
    // A base that is empty or lacks a scheme yields an invalid URL, which a caller can test before
    // sending anything.
    EXPECT_FALSE(urlFor(QString(), boxFor(220, 270, 2), 3).isValid());
    EXPECT_FALSE(urlFor(u"not a url"_s, boxFor(220, 270, 2), 3).isValid());
}

// Wraps city entries in the smallest reply that parses: a dictionary whose key "cities" holds an
// array.
QByteArray plist(const QByteArray &cities)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>cities</key><array>" +
           cities + "</array></dict></plist>";
}

// Position values are written as strings and the population as an integer, so a test can pass
// malformed coordinates.
QByteArray city(const QByteArray &name, const QByteArray &latitude, const QByteArray &longitude,
                const QByteArray &population = "1000")
{
    return "<dict><key>name</key><string>" + name + "</string><key>latitude</key><string>" + latitude +
           "</string><key>longitude</key><string>" + longitude + "</string><key>population</key><integer>" +
           population + "</integer></dict>";
}

TEST(GlobePlacesRequest, TheReplyIsReadStrictly)
{
    using namespace MapChartPlacesRequest;
    // Five entries, two of them good: 95 is no latitude, "abc" is no number and the fourth has no
    // name. A bad entry costs itself and not the whole reply. Decimal comma and decimal point are
    // both read, as Hamburg's two coordinates show.
    const std::optional<QList<City>> cities = parseReply(plist(
        city("Hamburg", "53,55", "9.99", "1800000") + city("Nowhere", "95", "0") + city("Bad", "abc", "1") +
        "<dict><key>latitude</key><string>1</string><key>longitude</key><string>2</string></dict>" +
        city("Quito", "-0.22", "-78.5")));
    ASSERT_TRUE(cities);
    ASSERT_EQ(cities->size(), 2) << "cities without a name or a valid position are left out";
    EXPECT_EQ(cities->at(0).name, u"Hamburg"_s);
    EXPECT_FLOAT_EQ(cities->at(0).latitude, 53.55f);
    EXPECT_FLOAT_EQ(cities->at(0).longitude, 9.99f);
    EXPECT_EQ(populationOf(cities->at(0).dictionary), 1800000);
    EXPECT_EQ(cities->at(1).name, u"Quito"_s) << "in the service's order";
    EXPECT_EQ(populationOf({}), 0);

    // An empty list is a valid answer and differs from the missing value that the malformed
    // replies below produce.
    EXPECT_TRUE(parseReply(plist(""))->isEmpty()) << "an answer without cities";
    for (const QByteArray &bad :
         {QByteArray("garbage"), QByteArray("<html><body>Internal Server Error</body></html>"),
          QByteArray(
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>towns</key><array/></dict></plist>"),
          QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")})
        EXPECT_FALSE(parseReply(bad)) << bad.constData();
    // The padding alone is as long as the cap, and the wrapper takes the reply over it. Apart from
    // its size this is a valid answer without cities, so the size is what gets it refused.
    QByteArray huge = plist(QByteArray(int(largestReplySize), ' '));
    EXPECT_FALSE(parseReply(huge)) << "larger than the cap";
}

TEST(GlobePictures, TheTilesCoverTheMapOnceAndTheStarsRepeat)
{
    // 101 and 51 do not divide evenly by 20 columns and 10 rows, so a tile size that was simply
    // rounded down would lose the rest. Each pixel's colour holds its own coordinates, which shows
    // where a tile was cut.
    QImage picture(101, 51, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x, y, 0));
    int width = 0;
    for (int column = 0; column < 20; ++column)
        width += MapChartPictures::tileOf(picture, 0, column, 20).width();
    // The widths of a row must add up to the picture's, so the uneven rest is spread over the
    // tiles without loss.
    EXPECT_EQ(width, 101);
    int height = 0;
    for (int row = 0; row < 10; ++row)
        height += MapChartPictures::tileOf(picture, row, 0, 20).height();
    EXPECT_EQ(height, 51);
    // Row 0 is the southernmost strip: its bottom pixel is the picture's last row.
    const QImage south = MapChartPictures::tileOf(picture, 0, 19, 20);
    EXPECT_EQ(south.pixelColor(south.width() - 1, south.height() - 1), QColor(100, 50, 0));
    // Row 9 is the northernmost strip, so its first pixel is the picture's top-left one.
    EXPECT_EQ(MapChartPictures::tileOf(picture, 9, 0, 20).pixelColor(0, 0), QColor(0, 0, 0));

    const QImage stars = MapChartPictures::stars(128);
    EXPECT_EQ(stars, MapChartPictures::stars(128)) << "the same every time";
    int lit = 0;
    for (int y = 0; y < stars.height(); ++y)
        for (int x = 0; x < stars.width(); ++x)
            lit += qGray(stars.pixel(x, y)) > 40 ? 1 : 0;
    EXPECT_GT(lit, 20);
    // At most 1637 of the 16384 pixels may be lit.
    EXPECT_LT(lit, 128 * 128 / 10) << "mostly black sky";
    EXPECT_FALSE(MapChartPictures::physicalMap().isNull());
}

} // namespace
