#pragma once
// The drawing library's PNG writer: 8-bit RGBA, unfiltered rows, compressed by a deflate encoder
// of its own. Written here rather than by Qt's image writer, which tries every row filter on every
// row, or zlib, whose general match search is most of the cost: a chart is mostly runs of flat
// colour, whose repeats lie one pixel to the left or one row above. The stripes of a picture are
// compressed on helper threads (parallelFor); the bytes do not depend on how many took part.

#include <QByteArray>

#include <cstddef>

class QImage;

class PngWriter final {
public:
    PngWriter() = delete;

    // The image's pixels as QImage::convertToFormat(QImage::Format_RGBA8888) gives them; an
    // empty array for a null image or when compression fails.
    // maxThreads: the most threads compressing stripes (0: parallelFor's default); 1 where the
    // picture is one of many being written on several threads at once.
    static QByteArray pngData(const QImage &image, std::size_t maxThreads = 0);
};
