#include "gl/engine/GLEngineImageEffects.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace GLEngineImageEffects {

void blurShadow(QImage &image, double radius)
{
    // Three box passes of half-width r spread like a Gaussian of about 3r.
    const int r = std::max(1, int(std::lround(radius / 3.0)));
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(std::size_t(w) * std::size_t(h)), scratch(alpha.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y * w + x)] = float(qAlpha(row[x]));
    }
    const float width = float(2 * r + 1);
    auto pass = [&](bool horizontal) {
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
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, int(std::lround(alpha[std::size_t(y * w + x)])));
    }
}

} // namespace GLEngineImageEffects
