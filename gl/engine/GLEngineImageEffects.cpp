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
    return whole + int(value - float(whole) >= 0.5f);
}

} // namespace

void blurShadow(QImage &image, double radius)
{
    // Three box passes of half-width r spread like a Gaussian of about 3r.
    const int r = std::max(1, int(std::lround(radius / 3.0)));
    const int w = image.width(), h = image.height();
    // Only the box around what was drawn, grown by the passes' reach of 3r, can come out
    // non-zero: the passes run there alone. A text texture is mostly empty margin.
    const auto line = [&](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
    const auto drawn = [](QRgb pixel) { return qAlpha(pixel) != 0; };
    const auto rowIsEmpty = [&](int y) { return std::none_of(line(y), line(y) + w, drawn); };
    int top = 0;
    while (top < h && rowIsEmpty(top))
        ++top;
    if (top == h) {
        image.fill(0u);
        return;
    }
    int bottom = h - 1;
    while (rowIsEmpty(bottom))
        --bottom;
    // Each row is searched only outside the columns already known to be drawn in.
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb *pixels = line(y);
        left = int(std::find_if(pixels, pixels + left, drawn) - pixels);
        for (int x = w - 1; x > right; --x)
            if (drawn(pixels[x])) {
                right = x;
                break;
            }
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
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (y < y0 || y > y1) {
            std::fill(out, out + w, 0u);
            continue;
        }
        std::fill(out, out + x0, 0u);
        std::fill(out + x1 + 1, out + w, 0u);
        const float *blurred = alpha.data() + std::size_t(y - y0) * std::size_t(bw);
        // Branch-free, so that the compiler can round several pixels at once.
        for (int x = 0; x < bw; ++x)
            out[x0 + x] = QRgb(roundedAlpha(blurred[x])) << 24;
    }
}

} // namespace GLEngineImageEffects
