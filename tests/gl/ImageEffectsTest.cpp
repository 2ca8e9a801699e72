// The drop shadow's blur: what it makes of pictures whose marks lie in the middle, at the edges and
// corners, fill them or are missing, for the radii the views use, against the plain three box
// passes over every pixel.

#include "gl/engine/GLEngineImageEffects.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// The blur written out over the whole picture, bounds tested at every tap.
QImage plainBlur(QImage image, double radius)
{
    // Each pass reaches about a third of the radius to either side, at least one pixel: radius 3
    // and 4 give r = 1, 9 and 10 give 3, 13 gives 4.
    const int r = std::max(1, int(std::lround(radius / 3.0)));
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(std::size_t(w) * std::size_t(h)), scratch(alpha.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y * w + x)] = float(qAlpha(image.pixel(x, y)));
    // The divisor stays the full width where the box hangs over an edge, so the outside counts as
    // transparent: with r = 1, the first round turns the leftmost pixel of an opaque row from 255
    // into 170.
    const float width = float(2 * r + 1);
    // Even rounds run along rows, odd ones along columns, three of each. Together they carry alpha
    // up to 3r pixels each way: 3 for radius 3, 9 for radius 10, 12 for radius 13.
    for (int i = 0; i < 6; ++i) {
        const bool horizontal = i % 2 == 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int d = -r; d <= r; ++d) {
                    const int px = horizontal ? x + d : x, py = horizontal ? y : y + d;
                    if (px >= 0 && px < w && py >= 0 && py < h)
                        sum += alpha[std::size_t(py * w + px)];
                }
                scratch[std::size_t(y * w + x)] = sum / width;
            }
        // A round may read only the values of the round before, hence the second buffer; after the
        // swap alpha holds the latest result.
        alpha.swap(scratch);
    }
    // Alpha is rounded to whole numbers only here, the rounds keep fractions. The marks' colour is
    // dropped for black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, int(std::lround(alpha[std::size_t(y * w + x)]))));
    return image;
}

struct Case {
    const char *name;
    QSize size;
    double radius;
    std::function<void(QPainter &)> marks;
};

TEST(ImageEffects, TheShadowBlurIsTheThreeBoxPassesOverThePicture)
{
    const Case cases[] = {
        {"a name in the middle",
         {100, 50},
         3.0,
         [](QPainter &p) {
             p.setPen(Qt::white);
             p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
             p.drawText(QRect(0, 10, 100, 30), Qt::AlignCenter, QStringLiteral("Anna Meyer"));
         }},
        {"blocks far from every edge, the blur's whole reach",
         {60, 44},
         3.0,
         [](QPainter &p) {
             p.fillRect(20, 15, 8, 9, Qt::white);
             p.fillRect(40, 30, 2, 2, QColor(255, 255, 255, 128));
         }},
        {"the same, wider", {60, 44}, 9.0, [](QPainter &p) { p.fillRect(24, 18, 8, 9, Qt::white); }},
        {"marks on every edge and corner",
         {37, 23},
         10.0,
         [](QPainter &p) {
             p.fillRect(0, 0, 1, 1, QColor(255, 255, 255, 200));
             p.fillRect(36, 22, 1, 1, Qt::white);
             p.fillRect(10, 0, 5, 2, QColor(10, 20, 30, 90));
             p.fillRect(0, 12, 2, 4, Qt::red);
         }},
        {"marks in rows far apart, each further out than those above it",
         {80, 60},
         3.0,
         [](QPainter &p) {
             p.fillRect(30, 5, 4, 3, Qt::white);
             p.fillRect(70, 20, 3, 1, Qt::white);
             p.fillRect(5, 40, 2, 2, QColor(255, 255, 255, 60));
             p.fillRect(2, 50, 1, 1, Qt::white);
             // Too faint to survive: with r = 1 a lone pixel keeps 7/27 along each axis, and 3 ×
             // 49/729 ≈ 0.2 rounds to 0.
             p.fillRect(75, 55, 1, 1, QColor(255, 255, 255, 3));
         }},
        {"one pixel near a corner, wide blur",
         {12, 9},
         13.0,
         [](QPainter &p) { p.fillRect(1, 7, 1, 1, Qt::white); }},
        {"the picture full", {20, 16}, 4.0, [](QPainter &p) { p.fillRect(0, 0, 20, 16, Qt::white); }},
        {"nothing drawn", {30, 10}, 3.0, [](QPainter &) {}},
        {"a one-pixel picture", {1, 1}, 3.0, [](QPainter &p) { p.fillRect(0, 0, 1, 1, Qt::white); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        // A colour under alpha 0 becomes transparent black as well.
        image.fill(0x00ffffffu);
        {
            QPainter painter(&image);
            c.marks(painter);
        }
        // plainBlur works on its own copy while blurShadow changes the image in place, so the
        // expected picture must be made first.
        const QImage expected = plainBlur(image, c.radius);
        GLEngineImageEffects::blurShadow(image, c.radius);
        ASSERT_EQ(image.size(), expected.size());
        // Whole pixels are compared without tolerance, so colour and rounding must agree too;
        // counting gives one failure for a picture, not one for each pixel.
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += image.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
