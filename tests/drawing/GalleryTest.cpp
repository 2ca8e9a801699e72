/*
 * Checks what drawing produces, pixel by pixel. The gallery is drawn, archived, read into a second
 * layer and drawn again, a hidden box must leave no trace, and the two ways of drawing shadows are
 * held against each other at several scales. Each comparison is paired with a check that something
 * was drawn at all, so two blank pictures cannot pass as equal.
 */
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Any alpha above zero counts as painted, however faint. A null image gives 0.
qsizetype paintedPixels(const QImage &image)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

TEST(Gallery, EveryKindOfDrawableLooksTheSameAfterTheArchive)
{
    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    layer.moveAllObjectsToTopLeft();
    const QImage before = layer.pngImage();
    ASSERT_FALSE(before.isNull());
    ASSERT_TRUE(before.save(DrawingTestSupport::screensDirectory() + u"/drawing-gallery.png"_s));
    EXPECT_GT(paintedPixels(before), before.width() * before.height() / 10) << "the gallery draws something";

    Drawplane read;
    const Result<void> result = read.readObjectsFromData(layer.data());
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    const QImage after = read.pngImage();
    // The picture is saved before the comparisons, so both files are there to look at when one of
    // them fails.
    ASSERT_TRUE(after.save(DrawingTestSupport::screensDirectory() + u"/drawing-gallery-read-back.png"_s));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(DrawingTestSupport::differingPixels(before, after), 0);
}

TEST(Gallery, HiddenObjectsDrawNothing)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    layer.addGraphicsObject(box);
    // Shows that the same box does paint while visible, which gives the zero below its meaning.
    EXPECT_GT(paintedPixels(layer.pngImage()), 0);
    box->setPropertyValue(u"hidden"_s, true);
    EXPECT_EQ(paintedPixels(layer.pngImage()), 0);
}

// Shadows of unturned objects come from remembered pictures; a turn of a ten-millionth of a
// degree paints them directly. The two must agree: a picture cut too small, laid down in the
// wrong place or at the wrong scale shows here.
TEST(Gallery, ShadowPicturesLookLikePaintedShadows)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"size"_s, QSizeF(150, 50));
    box->setPropertyValue(u"roundEdges"_s, 8.0);
    // The fractional position makes the remembered shadow land between whole pixels, where wrong
    // placement would show.
    box->moveObjectTo({30.3, 20.6});
    layer.addGraphicsObject(box);
    auto line = GraphicsBaseObject::create<GraphicsLine>(&layer);
    line->moveObjectTo({40, 110});
    line->setPropertyValue(u"destination"_s, QSizeF(140, 60));
    line->setPropertyValue(u"lineType"_s, 1);
    line->setPropertyValue(u"lineWidth"_s, 4.0);
    line->setPropertyValue(u"arrowEnd"_s, 1);
    layer.addGraphicsObject(line);

    for (const qreal scale : {0.256, 1.0, 2.5}) {
        const auto paint = [&](qreal turn) {
            // The size is cut to whole pixels, so scale 0.256 gives 66 by 56 and 2.5 gives 650 by
            // 550.
            QImage image(QSize(int(260 * scale), int(220 * scale)), QImage::Format_ARGB32_Premultiplied);
            // On an opaque background the alpha is the same everywhere, so comparing red, green
            // and blue is enough.
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.rotate(turn);
            layer.drawObjects(painter, QRectF(), nullptr);
            painter.end();
            return image;
        };
        const QImage fromPictures = paint(0);
        // Even at the largest scale this turn shifts the far corner by only about a millionth of a
        // pixel, so differences come from the way of drawing and not from the geometry.
        const QImage painted = paint(1e-7);
        int worst = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb a = fromPictures.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                // Keeps the largest difference in any channel rather than an average, so a small
                // misplaced patch cannot be lost among matching pixels.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Quarter-pixel placement leaves small differences at the soft edges only.
        EXPECT_LE(worst, 24) << "at scale " << scale;
        // Drawing once more without shadows must change the picture. Otherwise both ways could
        // have left the shadows out and still agreed.
        box->setPropertyValue(u"shadow"_s, false);
        line->setPropertyValue(u"shadow"_s, false);
        EXPECT_GT(DrawingTestSupport::differingPixels(fromPictures, paint(0)), 0)
            << "the shadows are drawn at scale " << scale;
        // The shadows come back on because the next scale draws the same two objects.
        box->setPropertyValue(u"shadow"_s, true);
        line->setPropertyValue(u"shadow"_s, true);
    }
}

} // namespace
