/*
 * Composes small icons with QPainter from images fetched by name. Both entry points ask
 * Images::imageNamed for the picture, answer a null image when it is null, and paint layers from
 * back to front on a transparent canvas of the same size. The shadow comes from a blur that works
 * on alpha values alone.
 */
#include "platform/images/ImageEffects.h"

#include "platform/images/Images.h"

#include <QPainter>

#include <vector>

namespace {

QImage blankImageOfSize(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Two passes of a box blur per axis over the alpha channel, close to a Gaussian of that radius.
QImage blurredAlpha(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    std::vector<int> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = qAlpha(line[x]);
    }
    // A pass reads alpha and writes scratch, since averaging in place would feed already blurred
    // neighbours into later sums; the swap makes the result the next pass's input.
    std::vector<int> scratch(alpha.size());
    const auto pass = [&](bool horizontal) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int sx = horizontal ? x + d : x;
                    const int sy = horizontal ? y : y + d;
                    if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                        sum += alpha[size_t(sy) * size_t(width) + size_t(sx)];
                }
                // Pixels outside the image count as transparent while the divisor stays the full
                // window, so shapes fade at the edges: with radius 2 in an opaque row, x = 0 gets
                // 3 * 255 / 5 = 153.
                scratch[size_t(y) * size_t(width) + size_t(x)] = sum / (2 * radius + 1);
            }
        }
        alpha.swap(scratch);
    };
    for (int round = 0; round < 2; ++round) {
        pass(true);
        pass(false);
    }
    QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alpha[size_t(y) * size_t(width) + size_t(x)];
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    return shadow;
}

} // namespace

QImage Images::dotInImage(const QString &imageName, const QColor &color)
{
    const QImage blob = Images::imageNamed(imageName);
    if (blob.isNull())
        return {};
    QImage icon = blankImageOfSize(blob.size());
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Painted last, so the dot shows only where the image is transparent or translucent.
    painter.drawImage(QPointF(0, 0), blob);
    return icon;
}

QImage Images::tintedWithShadow(const QString &imageName, const QColor &color)
{
    const QImage symbol = Images::imageNamed(imageName);
    if (symbol.isNull())
        return {};
    QImage icon = blankImageOfSize(symbol.size());
    {
        // The block ends this painter before icon is copied, cleared and given to a second one.
        QPainter painter(&icon);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, 0), symbol);
        // SourceIn replaces the symbol's colours but multiplies the fill by the alpha already
        // there, so the outline survives.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(icon.rect(), color);
    }
    const QImage tinted = icon.copy();
    const QImage shadow = blurredAlpha(tinted, 2);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(0.5);
    painter.drawImage(QPointF(2, 2), shadow);
    painter.setOpacity(1.0);
    painter.drawImage(QPointF(0, 0), tinted);
    return icon;
}
