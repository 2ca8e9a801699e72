#include "drawing/PngWriter.h"

#include <QImage>
#include <QRgb>

#include <gtest/gtest.h>

namespace {

// Every premultiplied value a channel can take under every alpha, each channel different.
QImage everyPremultipliedPixel()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int alpha = 0; alpha < 256; ++alpha) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(alpha));
        for (int c = 0; c < 256; ++c) {
            const int value = c % (alpha + 1);
            row[c] = qRgba(value, (value * 7) % (alpha + 1), alpha - value, alpha);
        }
    }
    return image;
}

TEST(PngWriter, WritesThePixelsQtsConversionGives)
{
    const QImage premultiplied = everyPremultipliedPixel();
    QImage straight(3, 2, QImage::Format_ARGB32);
    straight.fill(qRgba(200, 10, 30, 77));
    straight.setPixel(1, 1, qRgba(0, 255, 0, 0));
    const struct {
        const char *name;
        QImage image;
    } cases[] = {
        {"premultiplied", premultiplied},
        {"one pixel", premultiplied.copy(0, 128, 1, 1)},
        {"straight alpha", straight},
        {"RGBA bytes", premultiplied.convertToFormat(QImage::Format_RGBA8888)},
        {"many stripes of rows", premultiplied.scaled(40, 1000)},
        {"a last stripe of one row", premultiplied.scaled(3, 257)},
        {"a colour table", straight.convertToFormat(QImage::Format_Indexed8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = PngWriter::pngData(c.image);
        EXPECT_EQ(PngWriter::pngData(c.image, 1), png) << "the same bytes on one thread";
        QImage decoded;
        if (!decoded.loadFromData(png, "PNG")) {
            ADD_FAILURE() << "not a readable PNG";
            continue;
        }
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGBA8888),
                  c.image.convertToFormat(QImage::Format_RGBA8888));
    }
}

TEST(PngWriter, ANullImageGivesNoData)
{
    EXPECT_TRUE(PngWriter::pngData(QImage()).isEmpty());
}

} // namespace
