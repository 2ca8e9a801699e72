/*
 * Exercises the path helpers with expected values taken from geometry, colour arithmetic and Qt's
 * font metrics, not from stored reference images. Shape tests probe points inside and outside a
 * path or compare its elements; gradient tests fill a path and read single pixels back. For
 * document output, one painting callback goes through a PDF, picture or SVG round trip that
 * replays the result into an image of the same scale, so pixel rows mean the same everywhere. The
 * last test also changes a fill setting that is not tied to a painter, and must set it back before
 * it ends.
 */
#include "drawing/BezierPathAdditions.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPicture>
#include <QPixmap>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// ---- rounded rectangles

// Checks every corner of the path for a quarter circle of the radius: just inside the arc is
// inside the path, just outside it is not; a radius of 0 leaves the corners square.
void expectCornerRadius(const QPainterPath &path, const QRectF &rect, int radius)
{
    const qreal r = radius;
    const struct {
        QPointF centre;
        QPointF towardsCorner;
    } corners[] = {
        {{rect.left() + r, rect.top() + r}, {-1, -1}},
        {{rect.right() - r, rect.top() + r}, {1, -1}},
        {{rect.right() - r, rect.bottom() - r}, {1, 1}},
        {{rect.left() + r, rect.bottom() - r}, {-1, 1}},
    };
    // The direction (1, 1) has length sqrt(2), so dividing by sqrt(2) gives a unit vector and
    // distances along it can be compared with the radius directly.
    for (const auto &corner : corners) {
        const QPointF diagonal = corner.towardsCorner / std::sqrt(2.0);
        // With radius 0 the centre is the corner itself, and the probe lies 0.25 inside both
        // edges. A rounding of radius 1 would already exclude it: its distance from the arc's
        // centre would be 0.75 * sqrt(2), about 1.06.
        if (radius == 0) {
            EXPECT_TRUE(path.contains(corner.centre - 0.25 * corner.towardsCorner));
            continue;
        }
        // For radius 30 the probes lie 29.5 and 30.5 from the centre. A square corner would reach
        // to about 42.4, so the outer probe fails if the rounding is missing, and the inner one
        // fails if the radius is too large.
        EXPECT_TRUE(path.contains(corner.centre + (r - 0.5) * diagonal));
        EXPECT_FALSE(path.contains(corner.centre + (r + 0.5) * diagonal));
    }
}

// The limit is half the shorter side in whole units: a height of 61 gives 30.5, cut to 30, so a
// requested 31 becomes 30. A negative radius counts as 0.
TEST(BezierPathAdditionsRoundedRect, RadiusIsClampedToHalfTheShorterSide)
{
    struct Case {
        const char *name;
        QRectF rect;
        int radius;
        int effectiveRadius;
    };
    const Case cases[] = {
        {"radius larger than the height", {0, 0, 100, 60}, 80, 30},
        {"portrait rectangle", {0, 0, 60, 100}, 80, 30},
        {"half of an odd side is truncated", {10, 20, 100, 61}, 31, 30},
        {"radius equal to the half", {0, 0, 100, 60}, 30, 30},
        {"radius that fits", {5, 5, 100, 60}, 10, 10},
        {"square corners", {5, 5, 40, 40}, 0, 0},
        {"negative radius", {0, 0, 40, 40}, -5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = BezierPathAdditions::pathWithRect(c.rect, c.radius);
        // Equality alone would also hold if both calls rounded the corners wrongly in the same
        // way, so the bounds and the corner probes below check the shape itself.
        EXPECT_EQ(path, BezierPathAdditions::pathWithRect(c.rect, c.effectiveRadius));
        EXPECT_NEAR(path.boundingRect().left(), c.rect.left(), 1e-9);
        EXPECT_NEAR(path.boundingRect().top(), c.rect.top(), 1e-9);
        EXPECT_NEAR(path.boundingRect().width(), c.rect.width(), 1e-9);
        EXPECT_NEAR(path.boundingRect().height(), c.rect.height(), 1e-9);
        expectCornerRadius(path, c.rect, c.effectiveRadius);
        // Closed: the outline ends where it starts.
        const QPainterPath::Element first = path.elementAt(0);
        EXPECT_EQ(path.currentPosition(), QPointF(first.x, first.y));
    }
}

// ---- gradient fill

constexpr int Side = 100;
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
// The mean of 0 and 255 is 127.5, so 128 stands for half-way; the tolerance of the comparison
// absorbs the rounding.
const QColor Blend(128, 0, 128);

// Colours match when every component differs by at most the tolerance.
testing::AssertionResult colourNear(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance &&
                      std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (near)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "colour " << qPrintable(actual.name(QColor::HexArgb))
                                       << ", expected " << qPrintable(expected.name(QColor::HexArgb));
}

QImage whiteImage()
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it has to be filled before anything is painted on
    // it or compared.
    image.fill(Qt::white);
    return image;
}

TEST(BezierPathAdditionsGradient, RunsFromTheSmallestYOfThePathBoundsToTheLargest)
{
    struct Case {
        const char *name;
        bool flipped;
        QRectF rect;
        int firstRow;
        int lastRow;
        QColor first;
        QColor last;
    };
    const Case cases[] = {
        {"whole image", false, {0, 0, Side, Side}, 0, Side - 1, Red, Blue},
        {"lower half only", false, {0, 50, Side, 50}, 50, Side - 1, Red, Blue},
        {"flipped painter puts the start at the bottom", true, {0, 0, Side, Side}, 0, Side - 1, Blue, Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = whiteImage();
        {
            QPainter painter(&image);
            if (c.flipped) {
                // Maps y to 100 - y: the path's y = 0 lands on the bottom edge of the image, so
                // the first colour must appear in row 99. The gradient thus follows the path's
                // coordinates, not the device's.
                painter.translate(0, Side);
                painter.scale(1, -1);
            }
            BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect(c.rect, 0), Red, Blue);
        }
        // A pixel is sampled at its centre. In the 50-high case the first row lies at 0.5 / 50 =
        // 1% of the gradient, about 2.6 colour steps from pure red, which just fits the default
        // tolerance of 3.
        EXPECT_TRUE(colourNear(image.pixelColor(50, c.firstRow), c.first));
        EXPECT_TRUE(colourNear(image.pixelColor(50, c.lastRow), c.last));
        // Gives row 50 for the whole image and row 75 for the lower half.
        EXPECT_TRUE(colourNear(image.pixelColor(50, (c.firstRow + c.lastRow + 1) / 2), Blend));
        // Row 49 must stay white: the path limits the painted area as well as setting the
        // gradient's range.
        if (c.firstRow > 0) {
            EXPECT_TRUE(colourNear(image.pixelColor(50, c.firstRow - 1), Qt::white));
        }
    }
}

TEST(BezierPathAdditionsGradient, InterpolatesEachComponentIncludingAlphaOnItsOwn)
{
    // This format stores colours multiplied by alpha, so reading a half-transparent pixel divides
    // them again and adds rounding. The comparison below therefore allows 4 steps instead of 3.
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, Side, Side}, 0), Red,
                                      QColor(0, 0, 255, 0));
    }
    // Half-way between opaque red and transparent blue, component by component; interpolating
    // premultiplied colours would give half-transparent pure red instead.
    EXPECT_TRUE(colourNear(image.pixelColor(50, 50), QColor(128, 0, 128, 128), 4));
}

// Which painters draw to the screen: everything that paints pixels, not the document recorders.
TEST(BezierPathAdditionsGradient, ScreenIsEveryPixelDeviceButNoDocument)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap(10, 10);
    QPicture picture;
    // Each buffer is declared before the device that writes to it, so it is destroyed after that
    // device.
    QBuffer pdfBuffer;
    pdfBuffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pdfBuffer);
    QBuffer svgBuffer;
    QSvgGenerator svg;
    // The SVG buffer is left closed here; the generator opens its output device itself when
    // painting begins.
    svg.setOutputDevice(&svgBuffer);
    svg.setSize(QSize(10, 10));

    struct Case {
        const char *name;
        QPaintDevice *device;
        bool screen;
    };
    const Case cases[] = {
        {"image", &image, true},     {"pixmap", &pixmap, true},      {"picture recording", &picture, false},
        {"PDF writer", &pdf, false}, {"SVG generator", &svg, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPainter painter(c.device);
        // Without a successful begin the painter has no device, and the answer below would say
        // nothing about this case.
        ASSERT_TRUE(painter.isActive());
        EXPECT_EQ(BezierPathAdditions::isDrawingToScreen(painter), c.screen);
    }
}

// Paints the gradient-filled square on a white page of Side x Side into a document, then reads
// the document back as an image.
QImage fillSquareOnDocument(const std::function<QImage(const std::function<void(QPainter &)> &)> &document)
{
    return document([](QPainter &painter) {
        painter.fillRect(QRectF(0, 0, Side, Side), Qt::white);
        BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, Side, Side}, 0), Red,
                                      Blue);
    });
}

QImage throughPdf(const std::function<void(QPainter &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi one painter unit is one point, so the 100-point page without margins is
        // exactly 100 units wide and high.
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(Side, Side), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        // Declared after the writer, so it is destroyed first: painting ends and the PDF is
        // completed before the buffer is read.
        QPainter painter(&writer);
        paint(painter);
    }
    buffer.seek(0);
    QPdfDocument document;
    document.load(&buffer);
    // A null image reports a document that cannot be read; the caller asserts on it before looking
    // at pixels.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() != 1)
        return {};
    // Rendering 100 points to 100 pixels keeps one pixel per painter unit.
    return document.render(0, QSize(Side, Side)).convertToFormat(QImage::Format_ARGB32);
}

QImage throughPicture(const std::function<void(QPainter &)> &paint)
{
    QPicture picture;
    {
        // The inner scope ends the recording before the picture is replayed.
        QPainter painter(&picture);
        paint(painter);
    }
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.drawPicture(0, 0, picture);
    return image;
}

QImage throughSvg(const std::function<void(QPainter &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(Side, Side));
        // The view box equals the size, so user units and image pixels coincide when the file is
        // rendered.
        generator.setViewBox(QRect(0, 0, Side, Side));
        QPainter painter(&generator);
        paint(painter);
    }
    QSvgRenderer renderer(buffer.data());
    if (!renderer.isValid())
        return {};
    QImage image = whiteImage();
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

TEST(BezierPathAdditionsGradient, DocumentsGetTheHalfWayBlendInsteadOfAGradient)
{
    struct Case {
        const char *name;
        QImage (*document)(const std::function<void(QPainter &)> &);
    };
    const Case cases[] = {
        {"PDF", &throughPdf},
        {"picture recording", &throughPicture},
        {"SVG", &throughSvg},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = fillSquareOnDocument(c.document);
        ASSERT_FALSE(image.isNull());
        // A real gradient would be nearly red in row 2 (2.5% of the way) and nearly blue in row
        // 97. Finding the blend in all three rows proves a single flat colour.
        for (int row : {2, Side / 2, Side - 3})
            EXPECT_TRUE(colourNear(image.pixelColor(Side / 2, row), Blend)) << "row " << row;
    }
}

TEST(BezierPathAdditionsGradient, BlendMixesAlphaToo)
{
    // Alpha 255 and 0 mix to about 128. Replayed on the white image this leaves 255 - 128 = 127 in
    // each colour component, so the opacity can be read as a grey.
    const QImage image = throughPicture([](QPainter &painter) {
        BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, Side, Side}, 0),
                                      QColor(0, 0, 0, 255), QColor(0, 0, 0, 0));
    });
    // Half-transparent black over white.
    EXPECT_TRUE(colourNear(image.pixelColor(50, 50), QColor(127, 127, 127), 3));
}

TEST(BezierPathAdditionsGradient, InactivePainterDrawsNothing)
{
    // There is no device whose pixels could be inspected, so the test asks that the call returns
    // and leaves the painter inactive.
    QPainter painter;
    BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, 10, 10}, 2), Red, Blue);
    EXPECT_FALSE(painter.isActive());
}

// ---- glyph outlines

QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size makes the glyphs independent of the screen's resolution, and switching hinting
    // off keeps the outlines from being fitted to the pixel grid.
    font.setPixelSize(40);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TEST(BezierPathAdditionsString, OutlinesStartAtTheFirstBaselineOrigin)
{
    const QFont font = testFont();
    const QFontMetricsF metrics(font);
    const QString strings[] = {QStringLiteral("H"), QStringLiteral("Hg"), QStringLiteral("Arborly"),
                               QStringLiteral("j\u00C5")};
    for (const QString &string : strings) {
        SCOPED_TRACE(string.toStdString());
        const QRectF bounds = BezierPathAdditions::bezierPathForString(string, font).boundingRect();
        // The metrics' tight box is measured from the baseline origin of the first glyph (in whole
        // pixels).
        const QRectF expected = metrics.tightBoundingRect(string);
        EXPECT_NEAR(bounds.left(), expected.left(), 2.0);
        EXPECT_NEAR(bounds.top(), expected.top(), 2.0);
        EXPECT_NEAR(bounds.right(), expected.right(), 2.0);
        EXPECT_NEAR(bounds.bottom(), expected.bottom(), 2.0);
        // y grows downwards, so glyphs above the baseline have negative y. Each string contains a
        // capital and must therefore reach at least about the cap height above 0; outlines placed
        // from the top of the line would fail.
        EXPECT_LT(bounds.top(), -metrics.capHeight() + 1);
    }
}

TEST(BezierPathAdditionsString, CapitalsSitOnTheBaselineAndGlyphsAdvanceToTheRight)
{
    const QFont font = testFont();
    const QRectF one = BezierPathAdditions::bezierPathForString(QStringLiteral("H"), font).boundingRect();
    const QRectF two = BezierPathAdditions::bezierPathForString(QStringLiteral("HH"), font).boundingRect();
    EXPECT_NEAR(one.bottom(), 0, 0.5);
    EXPECT_NEAR(one.top(), -QFontMetricsF(font).capHeight(), 1.0);
    EXPECT_GT(one.left(), 0);
    EXPECT_LT(one.left(), 10);
    EXPECT_NEAR(two.left(), one.left(), 1e-6);
    // The second H is shifted by one advance, so the ink widens by exactly that amount; the side
    // bearings at both ends stay outside the bounds.
    EXPECT_NEAR(two.width(), one.width() + QFontMetricsF(font).horizontalAdvance(QStringLiteral("H")), 1.0);
}

TEST(BezierPathAdditionsString, EmptyStringGivesAnEmptyPath)
{
    const QPainterPath path = BezierPathAdditions::bezierPathForString(QString(), testFont());
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(path.currentPosition(), QPointF(0, 0));
}

// ---- lengths, trimming and arrow heads

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// One cubic approximates the arc. For radius 100 a true quarter circle measures 157.08, while the
// tests expect the curve's own length, 157.10.
QPainterPath quarterCircle(qreal r)
{
    QPainterPath path;
    path.moveTo(r, 0);
    path.cubicTo(QPointF(r, 0.5523 * r), QPointF(0.5523 * r, r), QPointF(0, r));
    return path;
}

// A line or move yields one point, a curve three: both control points and the end. Element types
// are lost, so a test that cares about them must check the path itself.
QList<QPointF> pointsOf(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(path.elementAt(i));
    return points;
}

TEST(BezierPathAdditionsLength, LinesAndCurves)
{
    EXPECT_EQ(BezierPathAdditions::length(line({0, 0}, {100, 0})), 100);
    EXPECT_NEAR(BezierPathAdditions::length(quarterCircle(100)), 157.10, 0.005);
    // A bound that is not positive counts as the default one, and huge coordinates end.
    for (const qreal bound : {0.0, -1.0, std::nan("")})
        EXPECT_NEAR(BezierPathAdditions::lengthWithMaximumError(quarterCircle(100), bound), 157.10, 0.01);
    // The arc measures about 1.57e30 and its chord only 1.41e30, so the lower limit rejects a
    // result that stops at the chord. Neighbouring doubles are about 1.4e14 apart here, so a small
    // absolute error cannot serve as the only end of a subdivision.
    const qreal huge = BezierPathAdditions::length(quarterCircle(1.0e30));
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 1.5e30);
}

TEST(BezierPathAdditionsTrimming, LinesCurvesAndClosedPaths)
{
    const QPainterPath first = BezierPathAdditions::bezierPathByTrimmingToLength(line({0, 0}, {100, 0}), 40);
    EXPECT_EQ(pointsOf(first), (QList<QPointF>{{0, 0}, {40, 0}}));
    const QPainterPath rest = BezierPathAdditions::bezierPathByTrimmingFromLength(line({0, 0}, {100, 0}), 40);
    // The path's own start move gives way to the move to the cut (Qt joins consecutive moves).
    EXPECT_EQ(pointsOf(rest), (QList<QPointF>{{40, 0}, {100, 0}}));
    EXPECT_TRUE(rest.elementAt(0).isMoveTo());

    QPainterPath square;
    square.moveTo(0, 0);
    square.lineTo(100, 0);
    square.lineTo(100, 100);
    square.lineTo(0, 100);
    square.closeSubpath();
    // Three sides use up 300 of the 350, and the remaining 50 run along the closing edge from (0,
    // 100) towards (0, 0).
    const QPainterPath trimmed = BezierPathAdditions::bezierPathByTrimmingToLength(square, 350);
    EXPECT_EQ(trimmed.currentPosition(), QPointF(0, 50)) << "ends on the closing edge";
    // The perimeter is 400, so a length of 1000 returns the whole path unchanged.
    EXPECT_EQ(pointsOf(BezierPathAdditions::bezierPathByTrimmingToLength(square, 1000)), pointsOf(square));

    // A curve cut at half its length: both pieces measure half.
    const QPainterPath arc = quarterCircle(100);
    const qreal half = BezierPathAdditions::length(arc) / 2;
    EXPECT_NEAR(BezierPathAdditions::length(BezierPathAdditions::bezierPathByTrimmingToLength(arc, half)),
                half, 0.2);
    EXPECT_NEAR(BezierPathAdditions::length(BezierPathAdditions::bezierPathByTrimmingFromLength(arc, half)),
                half, 0.2);
}

TEST(BezierPathAdditionsArrows, HeadsFollowTheLine)
{
    const QPainterPath path = line({0, 0}, {100, 0});
    const QPainterPath head = BezierPathAdditions::bezierPathWithArrowHeadForStartOfLength(path, 10, 30);
    const QList<QPointF> points = pointsOf(head);
    ASSERT_EQ(points.size(), 3);
    // The head is 10 long at 30 degrees to the line, so each barb ends about 8.66 along the line
    // and 5 to its side. The points come as barb, tip, barb.
    const qreal c = 10 * std::cos(M_PI / 6);
    const qreal s = 10 * std::sin(M_PI / 6);
    EXPECT_NEAR(points[0].x(), c, 1e-9);
    // Either barb may come first, so only the size of its offset is fixed here; the last check on
    // the points demands the opposite sign for the other one.
    EXPECT_NEAR(std::fabs(points[0].y()), s, 1e-9);
    EXPECT_NEAR(points[1].x(), 0, 1e-9);
    EXPECT_NEAR(points[1].y(), 0, 1e-9);
    EXPECT_NEAR(points[2].x(), c, 1e-9);
    EXPECT_NEAR(points[2].y(), -points[0].y(), 1e-9) << "the barbs mirror each other";

    const QPainterPath end = BezierPathAdditions::bezierPathWithArrowHeadForEndOfLength(path, 10, 30);
    EXPECT_NEAR(pointsOf(end)[1].x(), 100, 1e-9) << "the tip is the end point";
    EXPECT_EQ(BezierPathAdditions::firstPoint(path), QPointF(0, 0));
    EXPECT_EQ(BezierPathAdditions::firstPoint(QPainterPath()), QPointF(0, 0));

    QPainterPath joined = line({0, 0}, {10, 0});
    // The appended path's move to (50, 50) is dropped, so its line now starts at the current end
    // (10, 0) and leads straight to (20, 0).
    BezierPathAdditions::appendBezierPathRemovingInitialMoveToPoint(joined, line({50, 50}, {20, 0}));
    EXPECT_EQ(pointsOf(joined), (QList<QPointF>{{0, 0}, {10, 0}, {20, 0}}));
}

TEST(BezierPathAdditionsAngles, DegreesOfALine)
{
    // A positive y difference gives a positive angle, and directions with negative y give negative
    // angles instead of values above 180.
    EXPECT_NEAR(BezierPathAdditions::GetDegreesOfLineFromPoint({0, 0}, {0, 10}), 90, 1e-3);
    EXPECT_NEAR(BezierPathAdditions::GetDegreesOfLineFromPoint({0, 0}, {-10, 0}), 180, 1e-9);
    EXPECT_NEAR(BezierPathAdditions::GetDegreesOfLineFromPoint({0, 0}, {0, -10}), -90, 1e-3);
    EXPECT_NEAR(BezierPathAdditions::GetDegreesOfLineFromPoint({0, 0}, {10, 10}), 45, 1e-9);
}

TEST(BezierPathAdditionsGradient, TheFallbackInterpolatesLikeTheGradientAndRunsHorizontally)
{
    // Four components of the start colour are followed by four of the end colour. At t = 0.25 red
    // falls from 1 to 0.75, blue rises to 0.25 and alpha goes from 1 to 1 - 0.25 * 0.5 = 0.875.
    float info[8] = {1, 0, 0, 1, 0, 0, 1, 0.5f};
    const float t = 0.25f;
    float out[4];
    GradientInterpolate(info, &t, out);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_FLOAT_EQ(out[3], 0.875f);

    QPainterPath path;
    path.addRect(0, 0, 100, 10);
    // Both settings must satisfy the same pixel checks, so neither way of filling may differ
    // visibly in direction or colour.
    for (const int method : {1, 0}) {
        BezierPathAdditions::setUseFastNSGradientMethod(method);
        QImage image(100, 10, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The last argument turns the gradient from top-to-bottom to left-to-right.
        BezierPathAdditions::fillPath(painter, path, Qt::red, Qt::blue, true);
        painter.end();
        EXPECT_GT(image.pixelColor(2, 5).red(), 220) << method;
        EXPECT_GT(image.pixelColor(97, 5).blue(), 220) << method;
        // The centre of column 50 lies at 50.5% of the width, where red is about 126 and blue
        // about 129.
        EXPECT_NEAR(image.pixelColor(50, 5).red(), image.pixelColor(50, 5).blue(), 12) << method;
        EXPECT_EQ(image.pixelColor(50, 0), image.pixelColor(50, 9)) << "no change downwards";
    }
    // The setting belongs to no painter or path, so without this call the loop's last value, 0,
    // would carry over to later fills in the same process.
    BezierPathAdditions::setUseFastNSGradientMethod(-1);
}

} // namespace
