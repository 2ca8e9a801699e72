#include "drawing/PngWriter.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRgb>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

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

// Boxes with gradients, soft shadows, lines and antialiased words repeated far apart, on a
// transparent ground, as a chart is drawn: thousands of colours, most pixels in runs.
QImage drawnChart()
{
    QImage image(700, 420, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    for (int box = 0; box < 6; ++box) {
        const QRectF rect(20 + (box % 3) * 230, 30 + (box / 3) * 200, 180, 60);
        painter.setPen(Qt::NoPen);
        for (int spread = 6; spread > 0; --spread) {
            painter.setBrush(QColor(0, 0, 0, 12));
            painter.drawRoundedRect(rect.translated(3, 3).adjusted(-spread, -spread, spread, spread), 8, 8);
        }
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, QColor(140, 180, 230));
        gradient.setColorAt(1, QColor(112, 144, 184));
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect, 8, 8);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("Maria Mustermann\n* 1 May 1901"));
        painter.setPen(QPen(QColor(60, 60, 60, 160), 1.5));
        painter.drawLine(rect.bottomRight(), rect.bottomRight() + QPointF(40, 90));
    }
    painter.end();
    return image;
}

// Bytes in an order without repeats worth a match, their counts falling as the Fibonacci numbers
// do: a plain Huffman code of them would need more than the 15 bits a code may have.
QImage skewedBytes()
{
    std::vector<uchar> bytes;
    for (int value = 0, count = 1, next = 1; value < 24; ++value) {
        bytes.insert(bytes.end(), size_t(count), uchar(value * 10));
        count = std::exchange(next, count + next);
    }
    std::mt19937 random(52);
    std::shuffle(bytes.begin(), bytes.end(), random);
    QImage image(256, int(bytes.size() / 1024), QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(bytes.begin() + y * 1024, 1024, image.scanLine(y));
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random();
    }
    return image;
}

// Columns of colours that repeat only in the row above, which lies more than a match's 32 KiB
// back.
QImage widerThanAMatchReaches()
{
    QImage image(9000, 3, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba(x * 7 % 251, x % 256, x / 256 * 5, 255);
    }
    return image;
}

int colourCount(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<quint32> colours;
    for (int y = 0; y < rgba.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(rgba.constScanLine(y));
        colours.insert(colours.end(), row, row + rgba.width());
    }
    std::sort(colours.begin(), colours.end());
    return int(std::unique(colours.begin(), colours.end()) - colours.begin());
}

TEST(PngWriter, WritesThePixelsQtsConversionGives)
{
    const QImage premultiplied = everyPremultipliedPixel();
    QImage straight(3, 2, QImage::Format_ARGB32);
    straight.fill(qRgba(200, 10, 30, 77));
    straight.setPixel(1, 1, qRgba(0, 255, 0, 0));
    QImage flat(500, 300, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(90, 140, 60));
    const QImage chart = drawnChart();
    ASSERT_GT(colourCount(chart), 256);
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
        {"one flat colour", flat},
        {"a drawn chart", chart},
        {"a chart's strip one pixel wide", chart.copy(350, 0, 1, chart.height())},
        {"noise", noise(300, 200)},
        {"bytes of very different counts", skewedBytes()},
        {"rows wider than a match reaches back", widerThanAMatchReaches()},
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

// Runs of a colour and rows like the one above become matches, not bytes: a flat picture and a
// chart take a small part of their pixels' bytes.
TEST(PngWriter, RepeatedPixelsTakeLittleRoom)
{
    QImage flat(500, 300, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(90, 140, 60));
    EXPECT_LT(PngWriter::pngData(flat).size(), 2'000);
    QImage stripes(500, 300, QImage::Format_ARGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, qRgba(x * 37 % 256, x * 11 % 256, 0, 255));
    EXPECT_LT(PngWriter::pngData(stripes).size(), 10'000) << "rows like the one above";
    EXPECT_LT(PngWriter::pngData(drawnChart()).size(), 700 * 420 * 4 / 10);
}

TEST(PngWriter, ANullImageGivesNoData)
{
    EXPECT_TRUE(PngWriter::pngData(QImage()).isEmpty());
}

} // namespace
