#include "gl/engine/GLEngineImageEffects.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace GLEngineImageEffects {

namespace {

// std::lround of an alpha from 0 to 255, halves away from zero, without the library call: the
// whole part and the rest are exact in single precision.
int roundedAlpha(float value)
{
    const int whole = int(value);
    return whole + (value - float(whole) >= 0.5f ? 1 : 0);
}

} // namespace

void blurShadow(QImage &image, double radius)
{
    // Three box passes of half-width r spread like a Gaussian of about 3r.
    const int r = std::max(1, int(std::lround(radius / 3.0)));
    const int w = image.width(), h = image.height();
    // Only the box around what was drawn, grown by the passes' reach of 3r, can come out
    // non-zero: the passes run there alone. A text texture is mostly empty margin.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) {
        image.fill(0u);
        return;
    }
    const int x0 = std::max(0, left - 3 * r), x1 = std::min(w - 1, right + 3 * r);
    const int y0 = std::max(0, top - 3 * r), y1 = std::min(h - 1, bottom + 3 * r);
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<float> alpha(std::size_t(bw) * std::size_t(bh)), scratch(alpha.size());
    for (int y = 0; y < bh; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y0 + y)) + x0;
        for (int x = 0; x < bw; ++x)
            alpha[std::size_t(y * bw + x)] = float(qAlpha(row[x]));
    }
    // The sums run in the same order as over the whole image; a neighbour outside the box is 0 there
    // and adds nothing, so the result is the same to the last bit.
    const float width = float(2 * r + 1);
    // Tap by tap over whole rows, so that the compiler can use vector instructions.
    const auto horizontal = [&] {
        for (int y = 0; y < bh; ++y) {
            const float *in = alpha.data() + std::size_t(y) * std::size_t(bw);
            float *out = scratch.data() + std::size_t(y) * std::size_t(bw);
            std::fill(out, out + bw, 0.0f);
            for (int d = -r; d <= r; ++d) {
                const int first = std::max(0, -d), end = std::min(bw, bw - d);
                for (int x = first; x < end; ++x)
                    out[x] += in[x + d];
            }
            for (int x = 0; x < bw; ++x)
                out[x] /= width;
        }
        alpha.swap(scratch);
    };
    const auto vertical = [&] {
        for (int y = 0; y < bh; ++y) {
            float *out = scratch.data() + std::size_t(y) * std::size_t(bw);
            std::fill(out, out + bw, 0.0f);
            for (int d = -r; d <= r; ++d) {
                if (y + d < 0 || y + d >= bh)
                    continue;
                const float *in = alpha.data() + std::size_t(y + d) * std::size_t(bw);
                for (int x = 0; x < bw; ++x)
                    out[x] += in[x];
            }
            for (int x = 0; x < bw; ++x)
                out[x] /= width;
        }
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        horizontal();
        vertical();
    }
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (y < y0 || y > y1) {
            std::fill(row, row + w, 0u);
            continue;
        }
        const float *blurred = alpha.data() + std::size_t(y - y0) * std::size_t(bw);
        for (int x = 0; x < w; ++x)
            row[x] = x < x0 || x > x1 ? 0u : qRgba(0, 0, 0, roundedAlpha(blurred[x - x0]));
    }
}

} // namespace GLEngineImageEffects
