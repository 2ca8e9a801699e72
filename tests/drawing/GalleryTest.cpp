#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

qsizetype paintedPixels(const QImage &image)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

qsizetype differingPixels(const QImage &a, const QImage &b)
{
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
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
    ASSERT_TRUE(after.save(DrawingTestSupport::screensDirectory() + u"/drawing-gallery-read-back.png"_s));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(differingPixels(before, after), 0);
}

TEST(Gallery, HiddenObjectsDrawNothing)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    layer.addGraphicsObject(box);
    EXPECT_GT(paintedPixels(layer.pngImage()), 0);
    box->setPropertyValue(u"hidden"_s, true);
    EXPECT_EQ(paintedPixels(layer.pngImage()), 0);
}

} // namespace
