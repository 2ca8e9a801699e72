/*
 * Changes the colours of a picture pixel by pixel, spreading the rows of large images over
 * threads. Hue and gamma go through mapPixels, which rewrites a copy in place because each result
 * depends on its own pixel alone; noise reduction reads neighbours and so writes to a second
 * image. Both hand their row loops to forRows, which returns only when all strips are done, so the
 * loops may refer to the caller's locals. Each filter returns its input untouched at its start
 * value; otherwise the result is ARGB32.
 */
#include "editing/media/PictureFilters.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Runs work(firstRow, endRow) over the rows, in strips on several threads for large images.
template <typename Work> void forRows(int rows, qsizetype pixels, Work work)
{
    // Below 262144 pixels one strip runs on the calling thread. With 1000 rows and 8 threads the
    // step is 125: seven workers start at rows 125 to 875 and the caller takes rows 0 to 124.
    // Strips never share a row, so the work needs no locks.
    const auto cores = unsigned(ParallelFor::defaultThreadCount());
    const int strips = pixels < 512 * 512 ? 1 : int(std::min<unsigned>(cores, unsigned(std::max(1, rows))));
    if (strips <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(strips - 1));
    const int step = (rows + strips - 1) / strips;
    for (int first = step; first < rows; first += step)
        threads.emplace_back([=] { work(first, std::min(rows, first + step)); });
    work(0, std::min(rows, step));
    for (std::thread &thread : threads)
        thread.join();
}

QImage argb(const QImage &image)
{
    // ARGB32 keeps colours unmultiplied by alpha, which lets the filters change them and copy
    // alpha as it is.
    return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

int clampByte(double value)
{
    // Rounds before limiting: 127.5 gives 128, -85 gives 0 and 300 gives 255.
    return std::clamp(int(std::lround(value)), 0, 255);
}

// Each pixel through its own function of itself.
template <typename Map> QImage mapPixels(const QImage &image, Map map)
{
    QImage out = argb(image);
    // The rows are reached from the one detached buffer: scanLine() on the workers would detach
    // (and count) the shared image from several threads at once.
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const int width = out.width();
    // The map is called from several threads at once and must not change anything shared. The
    // product is formed in qsizetype so that a huge image does not overflow int.
    forRows(out.height(), qsizetype(width) * out.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                line[x] = map(line[x]);
        }
    });
    return out;
}

} // namespace

bool PictureFilterValues::isIdentity() const
{
    // Compared exactly, so even a tiny change runs the filters.
    return hueAngle == 0 && brightness == 1.0 && sharpness == 0 && noiseReduction == 0;
}

QImage PictureFilters::hueAdjust(const QImage &image, double angle)
{
    if (image.isNull() || angle == 0)
        return image;
    // Rodrigues' rotation about the unit grey axis (1, 1, 1) / sqrt(3).
    const double c = std::cos(angle);
    // The division by sqrt(3) is the axis component, already folded into s. d + p + q is always 1,
    // so greys keep their value.
    const double s = std::sin(angle) / std::sqrt(3.0);
    const double t = (1.0 - c) / 3.0;
    const double d = c + t; // diagonal
    const double p = t - s; // above the diagonal, turning forward
    const double q = t + s; // below
    return mapPixels(image, [=](QRgb v) {
        const double r = qRed(v), g = qGreen(v), b = qBlue(v);
        // At an angle of 2π/3, d and p are 0 and q is 1, so pure red turns into pure green. At π/3
        // red gives (170, 170, -85), and the clamp makes the blue 0.
        return qRgba(clampByte(d * r + p * g + q * b), clampByte(q * r + d * g + p * b),
                     clampByte(p * r + q * g + d * b), qAlpha(v));
    });
}

QImage PictureFilters::gammaAdjust(const QImage &image, double power)
{
    if (image.isNull() || power == 1.0)
        return image;
    // One pow for each of 256 levels instead of three for each pixel. With power 2, level 128
    // becomes 64; 0 and 255 stay put for any positive power, while power 0 or less turns every
    // level to 255.
    std::array<uchar, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uchar(clampByte(255.0 * std::pow(i / 255.0, std::max(0.0, power))));
    return mapPixels(image, [&table](QRgb v) {
        return qRgba(table[size_t(qRed(v))], table[size_t(qGreen(v))], table[size_t(qBlue(v))], qAlpha(v));
    });
}

QImage PictureFilters::noiseReduction(const QImage &image, double noiseLevel, double sharpness)
{
    if (image.isNull() || (noiseLevel <= 0 && sharpness == 0))
        return image;
    // The input stays unchanged while strips write to out; working in place would mix filtered
    // neighbours into the means and let threads read rows others are writing.
    const QImage in = argb(image);
    QImage out(in.size(), QImage::Format_ARGB32);
    uchar *bits = out.bits(); // see mapPixels
    const qsizetype stride = out.bytesPerLine();
    const int w = in.width();
    const int h = in.height();
    const double threshold = std::max(0.0, noiseLevel) * 255.0;
    forRows(h, qsizetype(w) * h, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const QRgb *rows[3] = {reinterpret_cast<const QRgb *>(in.constScanLine(std::max(0, y - 1))),
                                   reinterpret_cast<const QRgb *>(in.constScanLine(y)),
                                   reinterpret_cast<const QRgb *>(in.constScanLine(std::min(h - 1, y + 1)))};
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < w; ++x) {
                // Columns, like the rows above, are held at the border, so edge pixels count
                // repeatedly and the divisor stays 9: a corner counts itself four times.
                const int xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
                int sum[3] = {0, 0, 0};
                for (const QRgb *row : rows) {
                    for (const int nx : xs) {
                        const QRgb n = row[nx];
                        sum[0] += qRed(n);
                        sum[1] += qGreen(n);
                        sum[2] += qBlue(n);
                    }
                }
                const QRgb v = rows[1][x];
                const int own[3] = {qRed(v), qGreen(v), qBlue(v)};
                int result[3];
                for (int c = 0; c < 3; ++c) {
                    // Each channel is judged alone. At noise level 0.1 the threshold is 25.5: a
                    // value of 110 over a mean of 100 keeps 10 * 10 / 25.5, about 3.9, and becomes
                    // 104, or 108 with sharpness 1. The factor reaches 1 at the threshold, so
                    // there is no jump there.
                    const double mean = sum[c] / 9.0;
                    double diff = own[c] - mean;
                    // Small differences (noise) shrink towards the mean; edges stay.
                    if (threshold > 0 && std::abs(diff) < threshold)
                        diff *= std::abs(diff) / threshold;
                    // Sharpening pushes what is left away from the mean.
                    result[c] = clampByte(mean + diff * (1.0 + sharpness));
                }
                line[x] = qRgba(result[0], result[1], result[2], qAlpha(v));
            }
        }
    });
    return out;
}

QImage PictureFilters::apply(const QImage &image, const PictureFilterValues &values)
{
    if (image.isNull() || values.isIdentity())
        return image;
    // The order matters, since each step rounds and clamps to bytes; the neighbourhood means are
    // taken from colours already turned and brightened.
    QImage result = hueAdjust(image, values.hueAngle);
    result = gammaAdjust(result, values.brightness);
    return noiseReduction(result, values.noiseReduction, values.sharpness);
}
