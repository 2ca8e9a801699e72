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
    for (const auto &corner : corners) {
        const QPointF diagonal = corner.towardsCorner / std::sqrt(2.0);
        if (radius == 0) {
            EXPECT_TRUE(path.contains(corner.centre - 0.25 * corner.towardsCorner));
            continue;
        }
        EXPECT_TRUE(path.contains(corner.centre + (r - 0.5) * diagonal));
        EXPECT_FALSE(path.contains(corner.centre + (r + 0.5) * diagonal));
    }
}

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
                painter.translate(0, Side);
                painter.scale(1, -1);
            }
            BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect(c.rect, 0), Red, Blue);
        }
        EXPECT_TRUE(colourNear(image.pixelColor(50, c.firstRow), c.first));
        EXPECT_TRUE(colourNear(image.pixelColor(50, c.lastRow), c.last));
        EXPECT_TRUE(colourNear(image.pixelColor(50, (c.firstRow + c.lastRow + 1) / 2), Blend));
        if (c.firstRow > 0) {
            EXPECT_TRUE(colourNear(image.pixelColor(50, c.firstRow - 1), Qt::white));
        }
    }
}

TEST(BezierPathAdditionsGradient, InterpolatesEachComponentIncludingAlphaOnItsOwn)
{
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
    QBuffer pdfBuffer;
    pdfBuffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pdfBuffer);
    QBuffer svgBuffer;
    QSvgGenerator svg;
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
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(Side, Side), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        paint(painter);
    }
    buffer.seek(0);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() != 1)
        return {};
    return document.render(0, QSize(Side, Side)).convertToFormat(QImage::Format_ARGB32);
}

QImage throughPicture(const std::function<void(QPainter &)> &paint)
{
    QPicture picture;
    {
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
        for (int row : {2, Side / 2, Side - 3})
            EXPECT_TRUE(colourNear(image.pixelColor(Side / 2, row), Blend)) << "row " << row;
    }
}

TEST(BezierPathAdditionsGradient, BlendMixesAlphaToo)
{
    const QImage image = throughPicture([](QPainter &painter) {
        BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, Side, Side}, 0),
                                      QColor(0, 0, 0, 255), QColor(0, 0, 0, 0));
    });
    // Half-transparent black over white.
    EXPECT_TRUE(colourNear(image.pixelColor(50, 50), QColor(127, 127, 127), 3));
}

TEST(BezierPathAdditionsGradient, InactivePainterDrawsNothing)
{
    QPainter painter;
    BezierPathAdditions::fillPath(painter, BezierPathAdditions::pathWithRect({0, 0, 10, 10}, 2), Red, Blue);
    EXPECT_FALSE(painter.isActive());
}

// ---- glyph outlines

QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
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
    EXPECT_NEAR(two.width(), one.width() + QFontMetricsF(font).horizontalAdvance(QStringLiteral("H")), 1.0);
}

TEST(BezierPathAdditionsString, EmptyStringGivesAnEmptyPath)
{
    const QPainterPath path = BezierPathAdditions::bezierPathForString(QString(), testFont());
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(path.currentPosition(), QPointF(0, 0));
}

} // namespace
